#include "converter/SMConfigConvertForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <memory>

#include "components/KyvUserInformation.h"
#include "platform/TerminationSignals.h"

namespace {

const char* const Introduction =
    "The Slidemere Installer has detected a previous installation of Slidemere.  The configuration file will "
    "now be upgraded.  A backup of the previous configuration file will be made in your %1 folder.";

} // namespace

TConvertForm::TConvertForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , Panel1(new QFrame(this))
    , UserMsg(new QLabel(Panel1))
    , ContBtn(new QPushButton(tr("&Continue"), this))
    , User(new TKyvUserInformation(this))
{
    setObjectName("ConvertForm");
    setWindowTitle(tr("Convert Previous Configuration"));
    setFixedSize(313, 161);
    QFont formFont("MS Sans Serif");
    formFont.setPixelSize(11);
    setFont(formFont);

    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(8, 8, 297, 97);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    UserMsg->setObjectName("UserMsg");
    UserMsg->setGeometry(1, 1, 295, 95);
    UserMsg->setAlignment(Qt::AlignCenter);
    UserMsg->setWordWrap(true);

    ContBtn->setObjectName("ContBtn");
    ContBtn->setGeometry(119, 120, 75, 25);
    ContBtn->setDefault(true);
    setTabOrder(Panel1, ContBtn);
    connect(ContBtn, &QPushButton::clicked, this, &TConvertForm::ContBtnClick);

    paths_ = ConvertPathsFor(User->AppDataDir().toStdString(), User->CommonAppDataDir().toStdString(),
                             User->WinDir().toStdString(), User->MyDocuments().toStdString());
    UserMsg->setText(tr(Introduction).arg(QString::fromStdString(paths_.backupFolder)));
    needed_ = ConversionNeeded(paths_);
    if (!needed_)
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void TConvertForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TConvertForm::ShowProgress(const QString& message)
{
    UserMsg->setText(message);
    QCoreApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(stepPause_));
}

void TConvertForm::Finish(const QString& message)
{
    converting_ = false;
    UserMsg->setText(message);
    ContBtn->setText(tr("Exit"));
    ContBtn->setEnabled(true);
    disconnect(ContBtn, &QPushButton::clicked, this, &TConvertForm::ContBtnClick);
    connect(ContBtn, &QPushButton::clicked, this, &TConvertForm::ExitClick);
}

void TConvertForm::ContBtnClick()
{
    if (converting_)
        return;
    converting_ = true;
    ContBtn->setEnabled(false);
    // A request to end the program waits for the conversion: no configuration is left half moved.
    std::unique_ptr<platform::TerminationSignals> requestsToEnd;
    try {
        requestsToEnd = std::make_unique<platform::TerminationSignals>();
    } catch (const std::exception&) {
        // Requests then end the program as they do before and after the conversion.
    }
    Convert();
    if (requestsToEnd && requestsToEnd->Requested())
        close();
}

void TConvertForm::Convert()
{
    try {
        TLegacyConversion conversion(paths_);
        ShowProgress(tr("Creating backup..."));
        if (!conversion.MakeBackup()) {
            Finish(QString::fromStdString(conversion.Error()));
            return;
        }
        ShowProgress(tr("Creating New Configuration..."));
        if (!conversion.WriteNewConfiguration()) {
            Finish(QString::fromStdString(conversion.Error()));
            return;
        }
        Finish(tr("Complete."));
    } catch (const std::exception& failure) {
        Finish(tr("The conversion failed: %1").arg(QString::fromLocal8Bit(failure.what())));
    }
}

void TConvertForm::ExitClick()
{
    close();
}

void TConvertForm::closeEvent(QCloseEvent* event)
{
    // Half a conversion is never left behind: the window stays until the step at hand has ended.
    if (converting_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TConvertForm::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the window; its button is the way out.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        QDialog::keyPressEvent(event);
}
