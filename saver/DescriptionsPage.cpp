#include "saver/DescriptionsPage.h"

#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "components/KyvFontComboBox.h"
#include "piclib/SMReg.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/SaverFileFormat.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"

namespace {

// Tags of the two display boxes: a change of any other control is a change of the looks.
constexpr int displayDescriptionTag = 100;
constexpr int displayClockTag = 101;
// The button of a horizontal place that stands for a place outside the three.
constexpr int centredPlace = 1;

} // namespace

TDescriptionsPage::TDescriptionsPage(TSMConfigFormImpl& dialog)
    : dialog_(dialog)
    , looks_(dialog.Settings())
    , descHorz_(dialog.Settings())
    , clockHorz_(dialog.Settings())
    , shadowPos_(dialog.Settings())
{
    Build();
    namespace S = smsettings;
    looks_.Add(cbDisplayFilename, S::ShowDescription)
        .Add(cbDisplayClock, S::ShowClock)
        .Add(sbFontSize, S::FontSize)
        .Add(cbFontColor, S::FontColor)
        .Add(sbDescTop, sbDescBottom, S::FontPos)
        .Add(sbClockTop, sbClockBottom, S::ClockPos)
        .Add(ShadowColor, S::FontShadowColor)
        .Add(ShadowSize, S::FontShadowSize)
        .Add(DepthEffect, S::Font3DType);
    // A place outside the three, only possible in a hand-edited registry, shows as centred.
    descHorz_.Add(descHorzGroup, S::DescHorz, centredPlace);
    clockHorz_.Add(clockHorzGroup, S::ClockHorz, centredPlace);
    shadowPos_.Add(shadowPosGroup, S::FontShadowPos);
}

void TDescriptionsPage::Build()
{
    auto* layout = new QGridLayout(this);
    cbDisplayFilename = new QCheckBox(QStringLiteral("Display picture descriptions?"), this);
    SetTag(cbDisplayFilename, displayDescriptionTag);
    cbDisplayClock = new QCheckBox(QStringLiteral("Display clock?"), this);
    SetTag(cbDisplayClock, displayClockTag);
    layout->addWidget(cbDisplayFilename, 0, 0);
    layout->addWidget(cbDisplayClock, 1, 0);

    auto* fontBox = new QGroupBox(QStringLiteral("Font Properties"), this);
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

    auto* placeBox = new QGroupBox(QStringLiteral("Placement"), this);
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

    auto* depthBox = new QGroupBox(QStringLiteral("Direction"), this);
    auto* depthLayout = new QGridLayout(depthBox);
    shadowPosGroup = ChoiceGrid(depthBox, depthLayout,
        {
            {"o", "No 3D", 1, 1},
            {"\u2196", "3D to upper-left", 0, 0},
            {"\u2199", "3D to bottom-left", 2, 0},
            {"\u2198", "3D to bottom-right", 2, 2},
            {"\u2197", "3D to upper-right", 0, 2},
            {"\u2190", "3D to left", 1, 0},
            {"\u2191", "3D to top", 0, 1},
            {"\u2192", "3D to right", 1, 2},
            {"\u2193", "3D to bottom", 2, 1},
        },
        [this](QObject* sender) { ShadowPosClick(sender); });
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

    // The sample takes the room the this has under its controls, so that large text shows as it is.
    SampleBack = PagePreview(this);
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
        ConnectGuarded(box, &QCheckBox::toggled, this, [this, box] { FontChange(box); });
    ConnectGuarded(cbFontName, &QComboBox::currentIndexChanged, this, [this] { FontChange(cbFontName); });
    ConnectGuarded(sbFontSize, &QSpinBox::valueChanged, this, [this] { FontChange(sbFontSize); });
    ConnectGuarded(ShadowSize, &QSpinBox::valueChanged, this, [this] { FontChange(ShadowSize); });
    ConnectGuarded(DepthEffect, &QComboBox::currentIndexChanged, this, [this] { FontChange(DepthEffect); });
    for (TColorButton* button : {cbFontColor, ShadowColor})
        ConnectGuarded(button, &TColorButton::ColorChanged, this, [this, button] { FontChange(button); });
    for (QToolButton* button : {sbBold, sbItalic, sbUnderline, sbTransparent, sbDescTop, sbDescBottom, sbDescLeft,
             sbDescCenter, sbDescRight, sbClockTop, sbClockBottom, sbClockLeft, sbClockCenter, sbClockRight})
        ConnectGuarded(button, &QToolButton::clicked, this, [this, button] { FontChange(button); });
}

bool TDescriptionsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The sample area takes its size from the page; the samples follow it once the page was shown.
    if (watched == SampleBack && event->type() == QEvent::Resize && filled_)
        RefreshLabelSamples();
    return QWidget::eventFilter(watched, event);
}

void TDescriptionsPage::tabDescriptionShow(QObject* sender)
{
    const TSMRegistry& settings = dialog_.Settings();
    filled_ = true;
    {
        const TFilling filling(dialog_);
        looks_.Fill();
        cbFontName->SetFontName(QString::fromStdString(settings.FontName));
        descHorz_.Fill();
        clockHorz_.Fill();
        sbBold->setChecked(settings.FontStyle & fsBold);
        sbItalic->setChecked(settings.FontStyle & fsItalic);
        sbUnderline->setChecked(settings.FontStyle & fsUnderline);
        sbTransparent->setChecked(settings.FontStyle & fsTransparent);
        shadowPos_.Fill();
    }
    RefreshLabelSamples();
    tabDescriptionEveryShow(sender);
}

void TDescriptionsPage::tabDescriptionEveryShow(QObject*)
{
    ApplyGradient(*SampleBack, LooksOf(dialog_.Settings()));
}

void TDescriptionsPage::FontChange(QObject* sender)
{
    if (!sender || dialog_.filling)
        return;
    TSMRegistry& settings = dialog_.Settings();
    const int tag = TagOf(sender);
    if (tag != displayDescriptionTag && tag != displayClockTag && !cbDisplayFilename->isChecked()
        && !cbDisplayClock->isChecked()) {
        const TFilling filling(dialog_);
        cbDisplayFilename->setChecked(true);
    }
    if (descHorzGroup->buttons().contains(qobject_cast<QAbstractButton*>(sender)))
        descHorz_.Store(sender);
    else if (clockHorzGroup->buttons().contains(qobject_cast<QAbstractButton*>(sender)))
        clockHorz_.Store(sender);
    looks_.Store(sender);
    // The font and each style bit change only when the user sets them: a stored font that the list lacks,
    // and the bits no button shows, stay as they are.
    if (sender == cbFontName && cbFontName->currentIndex() >= 0)
        settings.FontName = cbFontName->FontName().toStdString();
    for (auto [button, bit] : {std::pair{sbBold, fsBold}, std::pair{sbItalic, fsItalic},
             std::pair{sbUnderline, fsUnderline}, std::pair{sbTransparent, fsTransparent}}) {
        if (sender == button)
            settings.FontStyle = static_cast<std::uint8_t>(
                button->isChecked() ? settings.FontStyle | bit : settings.FontStyle & ~bit);
    }
    RefreshLabelSamples();
}

void TDescriptionsPage::ShadowPosClick(QObject* sender)
{
    if (!sender || dialog_.filling)
        return;
    shadowPos_.Store(sender);
    RefreshLabelSamples();
}

void TDescriptionsPage::PlaceSampleLabel(
    TKyvCustom3DLabel* label, int areaWidth, int areaHeight, const TLabelPlace& place, bool visible)
{
    const int top = place.AtTop ? 2 : areaHeight - label->height();
    int left = label->x();
    switch (place.Place) {
    case 0:
        left = 2;
        label->SetAlignment(taLeftJustify);
        break;
    case 1:
        left = (areaWidth - label->width()) >> 1;
        label->SetAlignment(taCenter);
        break;
    case 2:
        left = areaWidth - label->width() - 2;
        label->SetAlignment(taRightJustify);
        break;
    default:
        break;
    }
    label->move(left, top);
    label->setVisible(visible);
}

void TDescriptionsPage::RefreshLabelSamples()
{
    const TSMRegistry& settings = dialog_.Settings();
    const TDisplayLooks looks = LooksOf(settings);
    ApplyLabelLooks(looks, FontSample, ClockSample);
    FitLabelSamples();
    const int width = SampleBack->width();
    const int height = SampleBack->height();
    PlaceSampleLabel(FontSample, width, height, looks.CaptionPlace(), settings.ShowDescription);
    PlaceSampleLabel(ClockSample, width, height, looks.ClockPlace(), settings.ShowClock);
}

void TDescriptionsPage::FitLabelSamples()
{
    // Text too large for the sample shows its looks smaller rather than cut off.
    const QSize room(SampleBack->width() - 4, (SampleBack->height() - 2) / 2);
    double scale = 1.0;
    for (const TKyvCustom3DLabel* label : {static_cast<TKyvCustom3DLabel*>(FontSample),
             static_cast<TKyvCustom3DLabel*>(ClockSample)})
        if (label->width() > 0 && label->height() > 0)
            scale = std::min({scale, double(room.width()) / label->width(), double(room.height()) / label->height()});
    if (scale >= 1.0)
        return;
    QFont smaller = FontSample->Font();
    smaller.setPointSizeF(std::max(1.0, smaller.pointSizeF() * scale));
    FontSample->SetFont(smaller);
    ClockSample->SetFont(smaller);
}
