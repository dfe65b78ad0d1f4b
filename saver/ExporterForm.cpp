#include "saver/ExporterForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString pickerTitle = QStringLiteral("Export to:");
const QStringList pickerFilters = {QStringLiteral("Screen Savers (*.scr)"), QStringLiteral("All files (*)")};

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// An "allow" box sits under the display box it depends on.
QHBoxLayout* Indented(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->addSpacing(16);
    row->addWidget(widget, 1);
    return row;
}

// Every text of the dialog keeps its size whatever the desktop's font scale, so the fixed layout fits.
QFont DialogFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return font;
}

} // namespace

TExportParams::TExportParams(QWidget* owner, const QString& description, const QString& creator,
                             const QString& fileName, bool useTransitions)
    : QDialog(owner)
{
    ChooseFile = [this](const QString& current) { return ChooseFileWithDialog(current); };
    Warn = [this](const QString& text) { QMessageBox::warning(this, pickerTitle, text); };
    BuildForm();
    DescBox->setText(description);
    CreatorBox->setText(creator);
    FileBox->setText(fileName);
    TransSelection->setCurrentIndex(useTransitions ? tsEnabled : tsDisabled);
    DescType->setCurrentIndex(0);
}

void TExportParams::BuildForm()
{
    setWindowTitle(QStringLiteral("Create Standalone ScreenSaver"));
    setFont(DialogFont());

    auto* fields = new QFrame(this);
    fields->setFrameStyle(QFrame::Panel | QFrame::Raised);
    DescBox = new QLineEdit(fields);
    CreatorBox = new QLineEdit(fields);
    FileBox = new QLineEdit(fields);
    FileBoxButton = new QToolButton(fields);
    FileBoxButton->setText(QStringLiteral("..."));
    FileBoxButton->setToolTip(pickerTitle);
    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(2);
    fileRow->addWidget(FileBox, 1);
    fileRow->addWidget(FileBoxButton);
    auto* fieldGrid = new QGridLayout(fields);
    fieldGrid->setContentsMargins(8, 6, 8, 6);
    fieldGrid->setVerticalSpacing(4);
    fieldGrid->addWidget(BuddyLabel(QStringLiteral("Description:"), DescBox, fields), 0, 0);
    fieldGrid->addWidget(DescBox, 0, 1);
    fieldGrid->addWidget(BuddyLabel(QStringLiteral("Created by:"), CreatorBox, fields), 1, 0);
    fieldGrid->addWidget(CreatorBox, 1, 1);
    fieldGrid->addWidget(BuddyLabel(QStringLiteral("Export to:"), FileBox, fields), 2, 0);
    fieldGrid->addLayout(fileRow, 2, 1);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    DispClock = new QCheckBox(QStringLiteral("Display Clock"), options);
    UserChangeClock = new QCheckBox(QStringLiteral("Allow user to change"), options);
    DispDesc = new QCheckBox(QStringLiteral("Display Descriptions"), options);
    UserChangeDesc = new QCheckBox(QStringLiteral("Allow user to change"), options);
    UserChangeClock->setEnabled(false);
    UserChangeDesc->setEnabled(false);
    TransSelection = new QComboBox(options);
    TransSelection->addItems({QStringLiteral("Use Enabled Transitions"), QStringLiteral("Use All Transitions"),
                              QStringLiteral("Disable Transitions")});
    DescType = new QComboBox(options);
    DescType->addItems({QStringLiteral("Descriptions"), QStringLiteral("Filenames"),
                        QStringLiteral("Sequentially number them")});
    auto* optionGrid = new QGridLayout(options);
    optionGrid->setContentsMargins(8, 4, 8, 6);
    optionGrid->setVerticalSpacing(2);
    optionGrid->addWidget(DispClock, 0, 0);
    optionGrid->addLayout(Indented(UserChangeClock), 1, 0);
    optionGrid->addWidget(DispDesc, 0, 1);
    optionGrid->addLayout(Indented(UserChangeDesc), 1, 1);
    optionGrid->addWidget(
        BuddyLabel(QStringLiteral("Which transitions should be used?"), TransSelection, options), 2, 0);
    optionGrid->addWidget(TransSelection, 3, 0);
    optionGrid->addWidget(BuddyLabel(QStringLiteral("What should be used for descriptions?"), DescType, options), 2, 1);
    optionGrid->addWidget(DescType, 3, 1);
    optionGrid->setRowMinimumHeight(2, 22);
    optionGrid->setColumnStretch(0, 1);
    optionGrid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    CancelBtn = buttons->button(QDialogButtonBox::Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(fields);
    layout->addWidget(options);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setFixedSize(460, 266);

    connect(DispClock, &QCheckBox::clicked, this, [this] { DispClockClick(DispClock); });
    connect(DispDesc, &QCheckBox::clicked, this, [this] { DispClockClick(DispDesc); });
    connect(FileBoxButton, &QToolButton::clicked, this, &TExportParams::FileBoxButtonClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TExportParams::DispClockClick(QObject*)
{
    UserChangeClock->setEnabled(DispClock->isChecked());
    UserChangeDesc->setEnabled(DispDesc->isChecked());
}

void TExportParams::FileBoxButtonClick()
{
    const QString chosen = ChooseFile(FileBox->text());
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // The saver replaces the chosen file, which a read-only file forbids.
    if (info.exists() && !info.isWritable()) {
        Warn(chosen + QStringLiteral("\nThis file is set to read-only.\nTry again with a different file name."));
        return;
    }
    FileBox->setText(chosen);
}

QString TExportParams::ChooseFileWithDialog(const QString& current)
{
    QFileDialog picker(this, pickerTitle);
    picker.setAcceptMode(QFileDialog::AcceptSave);
    picker.setFileMode(QFileDialog::AnyFile);
    picker.setNameFilters(pickerFilters);
    picker.setDefaultSuffix(QStringLiteral("scr"));
    if (!current.isEmpty())
        picker.selectFile(QFileInfo(current).absoluteFilePath());
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return {};
    return picker.selectedFiles().constFirst();
}
