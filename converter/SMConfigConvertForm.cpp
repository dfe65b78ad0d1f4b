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

#include <algorithm>
#include <memory>

#include "components/KyvUserInformation.h"
#include "platform/StepGate.h"
#include "platform/TerminationSignals.h"

namespace {

const char* const Introduction =
    "The Slidemere Installer has detected a previous installation of Slidemere.  The configuration file will "
    "now be upgraded.  A backup of the previous configuration file will be made in your %1 folder.";

// The message box's height, the button's top and the window's height while the message fits the box.
constexpr int messageHeight = 95;
constexpr int buttonTop = 120;
constexpr int formHeight = 161;

// A path may break anywhere, as a long one has no other place to: in every word that holds a '/', a
// zero-width space follows each character. Other words break only between them.
QString BreakablePaths(const QString& text)
{
    QString result;
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace())
            continue;
        const QString word = text.mid(wordStart, i - wordStart);
        if (word.contains(QLatin1Char('/'))) {
            for (const QChar c : word)
                result += QString(c) + QChar(0x200B);
        } else {
            result += word;
        }
        if (i < text.size())
            result += text[i];
        wordStart = i + 1;
    }
    return result;
}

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
    ShowMessage(tr(Introduction).arg(QString::fromStdString(paths_.backupFolder)));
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

void TConvertForm::ShowMessage(const QString& message)
{
    UserMsg->setText(BreakablePaths(message));
    // A message longer than the box makes the box taller, and the window with it.
    const int extra = std::max(0, UserMsg->heightForWidth(UserMsg->width()) - messageHeight);
    UserMsg->resize(UserMsg->width(), messageHeight + extra);
    Panel1->resize(Panel1->width(), messageHeight + 2 + extra);
    ContBtn->move(ContBtn->x(), buttonTop + extra);
    setFixedSize(width(), formHeight + extra);
}

void TConvertForm::ShowProgress(const QString& message)
{
    ShowMessage(message);
    QCoreApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(stepPause_));
}

void TConvertForm::Finish(const QString& message)
{
    converting_ = false;
    ShowMessage(message);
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
    platform::PassStep("converting");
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
        Finish(tr("Complete.  The new configuration file is %1; the previous one was moved to %2.")
                   .arg(QString::fromStdString(paths_.userXmlFile), QString::fromStdString(conversion.BackupFile())));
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
