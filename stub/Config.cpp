#include "stub/Config.h"
#include "components/KyvFXImage.h"
#include "components/KyvGradientUtil.h"
#include "components/KyvListBox.h"
#include "piclib/SMSettings.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/HandlerGuard.h"
#include "stub/About.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int okTag = 1;
const char* const tagProperty = "Tag";

} // namespace

TConfigForm::TConfigForm(QWidget* owner, const std::string& saverFile, const QString& optionsFile)
    : QDialog(owner), options_(optionsFile.isEmpty() ? TSaverOptions() : TSaverOptions(optionsFile))
{
    setWindowTitle(QStringLiteral("Settings"));
    // A fixed pixel size, so the laid-out dialog keeps its proportions whatever the desktop's font scale.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    BuildControls();

    if (saverFile.empty())
        loader_.Load();
    else
        loader_.Load(saverFile);
    QStringList names;
    loader_.GetNames(names);
    PListBox->addItems(names);
    ApplyPictureBox(*PicPreview, loader_.Looks(), false);

    const TSMExportSettings& snapshot = loader_.Settings();
    TakeSnapshotDefaults(options_, snapshot);
    options_.Load();

    // The spin box keeps the value in its range; the options follow what it shows.
    DisplayTimeBox->setValue(options_.DisplayTime);
    options_.DisplayTime = DisplayTimeBox->value();

    DescDisplayBox->setVisible(snapshot.UserChangeDesc != 0);
    ClockDisplayBox->setVisible(snapshot.UserChangeClock != 0);
    EnforceSnapshot(options_, snapshot);
    DescDisplayBox->setChecked(options_.DisplayDescription);
    ClockDisplayBox->setChecked(options_.DisplayClock);
    TransEnableBox->setChecked(options_.UseTransitions);

    // An order no button stands for leaves the random button down, as the form was laid out.
    for (QToolButton* button : DisplayOrderBox->findChildren<QToolButton*>()) {
        if (button->property(tagProperty).toInt() == options_.DisplayOrder) {
            PutDown(button);
            break;
        }
    }

    connect(PListBox, &QListWidget::itemSelectionChanged, this, &TConfigForm::PListBoxClick);
    connect(DisplayTimeBox, &QSpinBox::valueChanged, this, &TConfigForm::DisplayTimeBoxChange);
    connect(DescDisplayBox, &QCheckBox::clicked, this, &TConfigForm::DescDisplayBoxClick);
    connect(ClockDisplayBox, &QCheckBox::clicked, this, &TConfigForm::ClockDisplayBoxClick);
    connect(TransEnableBox, &QCheckBox::clicked, this, &TConfigForm::TransEnableBoxClick);
    connect(CmdOk, &QPushButton::clicked, this, [this] { CmdOkClick(CmdOk); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdOkClick(CmdCancel); });
    connect(CmdAbout, &QPushButton::clicked, this, &TConfigForm::CmdAboutClick);
}

QToolButton* TConfigForm::AddOrderButton(int order, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(DisplayOrderBox);
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setProperty(tagProperty, order);
    connect(button, &QToolButton::clicked, this, [this, button] { SpeedButton1Click(button); });
    return button;
}

void TConfigForm::BuildControls()
{
    PListBox = new TKyvListBox(this);
    PicPreview = new TKyvFXImage(this);
    PicPreview->setFixedSize(280, 210);
    // The image takes its fixed size at once, not at the first show: pictures are loaded for the size shown.
    PicPreview->Resize(280, 210);
    PicPreview->SetPosition(fxCentered);
    PicPreview->SetStretch(fxShrinkStretch);
    PicPreview->GetGradient().GetColors().Clear();
    PicPreview->GetGradient().GetColors().AddColor(platform::clBtnFace);
    if (PicPreview->GetPictureList().Count() == 0)
        PicPreview->GetPictureList().Add();

    DisplayTimeBox = new QSpinBox(this);
    DisplayTimeBox->setRange(smsettings::DisplayTime.Minimum, smsettings::DisplayTime.Maximum);
    DisplayTimeBox->setValue(10);
    DescDisplayBox = new QCheckBox(QStringLiteral("Display Descriptions?"), this);
    ClockDisplayBox = new QCheckBox(QStringLiteral("Display Clock?"), this);
    TransEnableBox = new QCheckBox(QStringLiteral("Enable Transitions?"), this);

    DisplayOrderBox = new QGroupBox(QStringLiteral("Display Order"), this);
    auto* orderButtons = new QButtonGroup(this);
    // Clicking the button that is down raises it again, so all four may be up.
    orderButtons->setExclusive(false);
    auto* orderRow = new QHBoxLayout(DisplayOrderBox);
    const struct {
        const char* caption;
        const char* hint;
    } orders[] = {{"?", "Display pictures randomly"},
                  {"123", "Display pictures in order"},
                  {"789", "Display pictures starting from the last displayed"},
                  {"???", "Display pictures in order from a random picture"}};
    for (int order = 0; order < 4; ++order) {
        QToolButton* button = AddOrderButton(order, QString::fromLatin1(orders[order].caption),
                                             QString::fromLatin1(orders[order].hint));
        button->setChecked(order == 0);
        orderButtons->addButton(button);
        orderRow->addWidget(button);
    }

    CmdOk = new QPushButton(QStringLiteral("&OK"), this);
    CmdOk->setProperty(tagProperty, okTag);
    CmdOk->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdAbout = new QPushButton(QStringLiteral("&About"), this);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("Display pictures for:"), this));
    timeRow->addWidget(DisplayTimeBox);
    timeRow->addWidget(new QLabel(QStringLiteral("seconds"), this));
    timeRow->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(PicPreview);
    left->addLayout(timeRow);
    left->addWidget(DescDisplayBox);
    left->addWidget(ClockDisplayBox);
    left->addWidget(TransEnableBox);
    left->addWidget(DisplayOrderBox);
    left->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CmdAbout);
    buttons->addStretch();
    buttons->addWidget(CmdOk);
    buttons->addWidget(CmdCancel);

    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addWidget(PListBox, 0, 1);
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setSizeGripEnabled(false);
}

void TConfigForm::PListBoxClick()
{
    const int index = PListBox->currentRow();
    if (index < 0 || !PListBox->currentItem() || !PListBox->currentItem()->isSelected())
        return;
    RunGuarded([&] { loader_.LoadPicture(index, *PicPreview); });
}

void TConfigForm::PutDown(QToolButton* down)
{
    // The buttons act as one group: only one of them may be down.
    for (QToolButton* button : DisplayOrderBox->findChildren<QToolButton*>())
        button->setChecked(button == down);
}

void TConfigForm::SpeedButton1Click(QToolButton* sender)
{
    // A click on the button that is down raises it, so all four may be up.
    const bool down = sender->isChecked();
    PutDown(down ? sender : nullptr);
    options_.DisplayOrder = sender->property(tagProperty).toInt();
}

void TConfigForm::DescDisplayBoxClick() { options_.DisplayDescription = DescDisplayBox->isChecked(); }

void TConfigForm::ClockDisplayBoxClick() { options_.DisplayClock = ClockDisplayBox->isChecked(); }

void TConfigForm::TransEnableBoxClick() { options_.UseTransitions = TransEnableBox->isChecked(); }

void TConfigForm::DisplayTimeBoxChange(int value) { options_.DisplayTime = value; }

void TConfigForm::CmdOkClick(QPushButton* sender)
{
    if (sender->property(tagProperty).toInt() == okTag) {
        // A failed save leaves the dialog open, so the user can still leave with Cancel.
        if (RunGuarded([this] { options_.Save(); }))
            accept();
    } else {
        reject();
    }
}

void TConfigForm::CmdAboutClick()
{
    TAboutForm about(this, loader_.GetDescription(), loader_.GetCreator());
    about.exec();
}
