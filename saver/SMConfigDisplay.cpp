#include "saver/SMConfig.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "components/KyvFontComboBox.h"
#include "piclib/SMReg.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/ExportBlock.h"
#include "saverbase/SaverFileFormat.h"
#include "saver/SMConfigWidgets.h"

namespace {

void CheckButton(QButtonGroup* group, int id)
{
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

} // namespace

QWidget* TSMConfigForm::BuildDescriptionPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    cbDisplayFilename = new QCheckBox(QStringLiteral("Display picture descriptions?"), page);
    SetTag(cbDisplayFilename, 100);
    cbDisplayClock = new QCheckBox(QStringLiteral("Display clock?"), page);
    SetTag(cbDisplayClock, 101);
    layout->addWidget(cbDisplayFilename, 0, 0);
    layout->addWidget(cbDisplayClock, 1, 0);

    auto* fontBox = new QGroupBox(QStringLiteral("Font Properties"), page);
    auto* fontLayout = new QGridLayout(fontBox);
    cbFontName = new TKyvFontComboBox(fontBox);
    cbFontName->SetUseFont(true);
    sbFontSize = SpinEdit(fontBox, smsettings::FontSize);
    cbFontColor = new TColorButton(fontBox);
    sbBold = StyleButton(fontBox, QStringLiteral("B"), QStringLiteral("Bold"));
    sbItalic = StyleButton(fontBox, QStringLiteral("I"), QStringLiteral("Italic"));
    sbUnderline = StyleButton(fontBox, QStringLiteral("U"), QStringLiteral("Underline"));
    sbTransparent = StyleButton(fontBox, QStringLiteral("T"), QStringLiteral("Transparent Background"));
    // Each style button shows the style it stands for.
    for (auto [button, style] : {std::pair{sbBold, 0}, std::pair{sbItalic, 1}, std::pair{sbUnderline, 2}}) {
        QFont look = button->font();
        look.setBold(style == 0);
        look.setItalic(style == 1);
        look.setUnderline(style == 2);
        button->setFont(look);
    }
    fontLayout->addWidget(cbFontName, 0, 0, 1, 4);
    fontLayout->addWidget(sbFontSize, 0, 4);
    fontLayout->addWidget(cbFontColor, 0, 5);
    fontLayout->addWidget(sbBold, 1, 0);
    fontLayout->addWidget(sbItalic, 1, 1);
    fontLayout->addWidget(sbUnderline, 1, 2);
    fontLayout->addWidget(sbTransparent, 1, 3);
    layout->addWidget(fontBox, 2, 0);

    auto* placeBox = new QGroupBox(QStringLiteral("Placement"), page);
    auto* placeLayout = new QGridLayout(placeBox);
    sbDescTop = StyleButton(placeBox, QStringLiteral("Top"), QStringLiteral("Top"));
    sbDescBottom = StyleButton(placeBox, QStringLiteral("Bottom"), QStringLiteral("Bottom"));
    sbDescLeft = StyleButton(placeBox, QStringLiteral("Left"), QStringLiteral("Left"), 0);
    sbDescCenter = StyleButton(placeBox, QStringLiteral("Center"), QStringLiteral("Center"), 1);
    sbDescRight = StyleButton(placeBox, QStringLiteral("Right"), QStringLiteral("Right"), 2);
    sbClockTop = StyleButton(placeBox, QStringLiteral("Top"), QStringLiteral("Top"));
    sbClockBottom = StyleButton(placeBox, QStringLiteral("Bottom"), QStringLiteral("Bottom"));
    sbClockLeft = StyleButton(placeBox, QStringLiteral("Left"), QStringLiteral("Left"), 0);
    sbClockCenter = StyleButton(placeBox, QStringLiteral("Center"), QStringLiteral("Center"), 1);
    sbClockRight = StyleButton(placeBox, QStringLiteral("Right"), QStringLiteral("Right"), 2);
    auto exclusive = [placeBox](std::initializer_list<QToolButton*> buttons) {
        auto* group = new QButtonGroup(placeBox);
        for (QToolButton* button : buttons)
            group->addButton(button, TagOf(button));
        return group;
    };
    exclusive({sbDescTop, sbDescBottom});
    exclusive({sbClockTop, sbClockBottom});
    descHorzGroup = exclusive({sbDescLeft, sbDescCenter, sbDescRight});
    clockHorzGroup = exclusive({sbClockLeft, sbClockCenter, sbClockRight});
    placeLayout->addWidget(new QLabel(QStringLiteral("Description Vertical"), placeBox), 0, 0);
    placeLayout->addWidget(sbDescTop, 0, 1);
    placeLayout->addWidget(sbDescBottom, 0, 2);
    placeLayout->addWidget(new QLabel(QStringLiteral("Description Horizontal:"), placeBox), 1, 0);
    placeLayout->addWidget(sbDescLeft, 1, 1);
    placeLayout->addWidget(sbDescCenter, 1, 2);
    placeLayout->addWidget(sbDescRight, 1, 3);
    placeLayout->addWidget(new QLabel(QStringLiteral("Clock Vertical"), placeBox), 2, 0);
    placeLayout->addWidget(sbClockTop, 2, 1);
    placeLayout->addWidget(sbClockBottom, 2, 2);
    placeLayout->addWidget(new QLabel(QStringLiteral("Clock Horizontal:"), placeBox), 3, 0);
    placeLayout->addWidget(sbClockLeft, 3, 1);
    placeLayout->addWidget(sbClockCenter, 3, 2);
    placeLayout->addWidget(sbClockRight, 3, 3);
    layout->addWidget(placeBox, 3, 0);

    auto* depthBox = new QGroupBox(QStringLiteral("Direction"), page);
    auto* depthLayout = new QGridLayout(depthBox);
    shadowPosGroup = new QButtonGroup(depthBox);
    struct Direction {
        const char* caption;
        const char* hint;
        int row, column;
    };
    static const Direction directions[] = {
        {"o", "No 3D", 1, 1},
        {"\u2196", "3D to upper-left", 0, 0},
        {"\u2199", "3D to bottom-left", 2, 0},
        {"\u2198", "3D to bottom-right", 2, 2},
        {"\u2197", "3D to upper-right", 0, 2},
        {"\u2190", "3D to left", 1, 0},
        {"\u2191", "3D to top", 0, 1},
        {"\u2192", "3D to right", 1, 2},
        {"\u2193", "3D to bottom", 2, 1},
    };
    for (int tag = 0; tag < 9; ++tag) {
        const Direction& direction = directions[tag];
        QToolButton* button
            = StyleButton(depthBox, QString::fromUtf8(direction.caption), QString::fromLatin1(direction.hint), tag);
        shadowPosGroup->addButton(button, tag);
        depthLayout->addWidget(button, direction.row, direction.column);
        connect(button, &QToolButton::clicked, this, [this, button] { RunGuarded([&] { ShadowPosClick(button); }); });
    }
    ShadowColor = new TColorButton(depthBox);
    ShadowSize = SpinEdit(depthBox, smsettings::FontShadowSize);
    DepthEffect = new QComboBox(depthBox);
    DepthEffect->addItems({QStringLiteral("Shadow"), QStringLiteral("Block")});
    depthLayout->addWidget(new QLabel(QStringLiteral("Depth Color:"), depthBox), 0, 3);
    depthLayout->addWidget(ShadowColor, 0, 4);
    depthLayout->addWidget(new QLabel(QStringLiteral("Depth Size:"), depthBox), 1, 3);
    depthLayout->addWidget(ShadowSize, 1, 4);
    depthLayout->addWidget(DepthEffect, 2, 3, 1, 2);
    layout->addWidget(depthBox, 0, 1, 3, 1);

    // The sample takes the room the page has under its controls, so that large text shows as it is.
    SampleBack = PagePreview(page);
    SampleBack->setMinimumSize(300, 120);
    SampleBack->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    SampleBack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    SampleBack->installEventFilter(this);
    FontSample = new TKyv3DLabel(SampleBack);
    FontSample->SetAutoSize(true);
    FontSample->SetCaption(QStringLiteral("Sample Text"));
    ClockSample = new TKyv3DClockLabel(SampleBack);
    ClockSample->SetAutoSize(true);
    layout->addWidget(SampleBack, 4, 0, 1, 2);
    layout->setRowStretch(4, 1);

    for (QCheckBox* box : {cbDisplayFilename, cbDisplayClock})
        connect(box, &QCheckBox::toggled, this, [this, box] { RunGuarded([&] { FontChange(box); }); });
    connect(cbFontName, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([&] { FontChange(cbFontName); }); });
    connect(sbFontSize, &QSpinBox::valueChanged, this, [this] { RunGuarded([&] { FontChange(sbFontSize); }); });
    connect(ShadowSize, &QSpinBox::valueChanged, this, [this] { RunGuarded([&] { FontChange(ShadowSize); }); });
    connect(
        DepthEffect, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([&] { FontChange(DepthEffect); }); });
    for (TColorButton* button : {cbFontColor, ShadowColor})
        connect(button, &TColorButton::ColorChanged, this, [this, button] { RunGuarded([&] { FontChange(button); }); });
    for (QToolButton* button : {sbBold, sbItalic, sbUnderline, sbTransparent, sbDescTop, sbDescBottom, sbDescLeft,
             sbDescCenter, sbDescRight, sbClockTop, sbClockBottom, sbClockLeft, sbClockCenter, sbClockRight})
        connect(button, &QToolButton::clicked, this, [this, button] { RunGuarded([&] { FontChange(button); }); });
    return page;
}

void TSMConfigForm::ChangeDisplayOpt(QObject*)
{
    if (impl->filling)
        return;
    settings.Preview = cbPreview->isChecked();
    settings.DisplayTime = sbTime->value();
    settings.SwitchGroups = SwitchGroupsBox->isChecked();
    settings.GroupSwitchTime = SwitchGroupsTime->value();
    settings.LastAsWP = SetLastBox->isChecked();
    if (dispOrderGroup->checkedId() >= 0)
        settings.DisplaySequence = dispOrderGroup->checkedId();
    if (!cbPreview->isChecked()) {
        lblSize->clear();
        ClearPreview();
    }
}

void TSMConfigForm::SoundOnBoxClick(QObject*)
{
    if (!impl->filling)
        settings.SoundEnabled = SoundOnBox->isChecked();
}

void TSMConfigForm::tabDescriptionShow(QObject* sender)
{
    impl->filling = true;
    cbDisplayFilename->setChecked(settings.ShowDescription);
    cbDisplayClock->setChecked(settings.ShowClock);
    cbFontName->SetFontName(QString::fromStdString(settings.FontName));
    sbFontSize->setValue(settings.FontSize);
    cbFontColor->SetColor(settings.FontColor);
    (settings.FontPos ? sbDescTop : sbDescBottom)->setChecked(true);
    (settings.ClockPos ? sbClockTop : sbClockBottom)->setChecked(true);
    DepthEffect->setCurrentIndex(settings.Font3DType);
    // A place outside the three, only possible in a hand-edited registry, shows as centred.
    CheckButton(descHorzGroup, settings.DescHorz >= 0 && settings.DescHorz <= 2 ? settings.DescHorz : 1);
    CheckButton(clockHorzGroup, settings.ClockHorz >= 0 && settings.ClockHorz <= 2 ? settings.ClockHorz : 1);
    sbBold->setChecked(settings.FontStyle & fsBold);
    sbItalic->setChecked(settings.FontStyle & fsItalic);
    sbUnderline->setChecked(settings.FontStyle & fsUnderline);
    sbTransparent->setChecked(settings.FontStyle & fsTransparent);
    CheckButton(shadowPosGroup, settings.FontShadowPos);
    ShadowColor->SetColor(settings.FontShadowColor);
    ShadowSize->setValue(settings.FontShadowSize);
    impl->filling = false;
    RefreshLabelSamples();
    tabDescriptionEveryShow(sender);
}

void TSMConfigForm::tabDescriptionEveryShow(QObject*)
{
    ApplyGradient(*SampleBack, LooksOf(settings));
}

void TSMConfigForm::FontChange(QObject* sender)
{
    if (!sender || impl->filling)
        return;
    const int tag = TagOf(sender);
    if (tag != 100 && tag != 101 && !cbDisplayFilename->isChecked() && !cbDisplayClock->isChecked()) {
        impl->filling = true;
        cbDisplayFilename->setChecked(true);
        impl->filling = false;
    }
    if (descHorzGroup->buttons().contains(qobject_cast<QAbstractButton*>(sender)))
        settings.DescHorz = tag;
    else if (clockHorzGroup->buttons().contains(qobject_cast<QAbstractButton*>(sender)))
        settings.ClockHorz = tag;
    settings.ShowDescription = cbDisplayFilename->isChecked();
    settings.ShowClock = cbDisplayClock->isChecked();
    settings.FontName = cbFontName->currentIndex() >= 0 ? cbFontName->FontName().toStdString() : std::string();
    settings.FontSize = sbFontSize->value();
    settings.FontColor = cbFontColor->Color();
    settings.FontPos = sbDescTop->isChecked();
    settings.ClockPos = sbClockTop->isChecked();
    settings.FontShadowColor = ShadowColor->Color();
    settings.FontShadowSize = ShadowSize->value();
    settings.Font3DType = DepthEffect->currentIndex();
    settings.FontStyle = static_cast<std::uint8_t>((sbBold->isChecked() ? fsBold : 0)
        | (sbItalic->isChecked() ? fsItalic : 0) | (sbUnderline->isChecked() ? fsUnderline : 0)
        | (sbTransparent->isChecked() ? fsTransparent : 0));
    RefreshLabelSamples();
}

void TSMConfigForm::ShadowPosClick(QObject* sender)
{
    if (!sender || impl->filling)
        return;
    settings.FontShadowPos = TagOf(sender);
    RefreshLabelSamples();
}

