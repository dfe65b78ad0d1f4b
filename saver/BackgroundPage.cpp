#include "saver/BackgroundPage.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

#include "components/KyvFXImage.h"
#include "piclib/SMReg.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/SaverFileFormat.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"

TBackgroundPage::TBackgroundPage(TSMConfigFormImpl& dialog)
    : dialog_(dialog)
    , gradient_(dialog.Settings())
    , solidFrame_(dialog.Settings())
    , raisedFrame_(dialog.Settings())
    , frameType_(dialog.Settings())
    , overlap_(dialog.Settings())
{
    Build();
    namespace S = smsettings;
    // The two diagonal types are not offered: a stored one shows as the last choice and stays stored until
    // the user chooses a type.
    gradient_.Add(rgGradDir, S::GradDir, static_cast<int>(rgGradDir->buttons().size()) - 1);
    solidFrame_.Add(SolidFrameWidth, S::FrameWidth).Add(SolidFrameColor, S::FrameColor);
    raisedFrame_.Add(RaisedFrameWidth, S::FrameWidth).Add(RaisedFrameDepth, S::FrameDepth).Add(RaisedFrameColor, S::FrameColor);
    frameType_.Add(FrameTypeBox, S::FrameType);
    overlap_.Add(OverlapBox, S::FrameOverlap);
}

void TBackgroundPage::Build()
{
    ActAddColor = MakeAction(this, {"Add", 0, "ColorControl", "Add a new color", QStyle::SP_FileDialogNewFolder},
        [this](QObject* sender) { ActAddColorExecute(sender); });
    ActDelColor = MakeAction(this, {"Remove", 0, "ColorControl", "Remove selected color", QStyle::SP_TrashIcon},
        [this](QObject* sender) { ActDelColorExecute(sender); });
    ActDelColor->setEnabled(false);
    auto* layout = new QGridLayout(this);
    auto* gradBox = new QGroupBox(QStringLiteral("Gradient Type"), this);
    rgGradDir = RadioGroup(gradBox,
        {QStringLiteral("None"), QStringLiteral("Horizontal"), QStringLiteral("Vertical"), QStringLiteral("Center"),
            QStringLiteral("Rectangular")});
    layout->addWidget(gradBox, 0, 0, 2, 1);

    auto* colourBox = new QGroupBox(QStringLiteral("Colors"), this);
    auto* colourLayout = new QGridLayout(colourBox);
    ColPickBox = new QListWidget(colourBox);
    ColPickBox->addItem(QStringLiteral("Background Color"));
    cbColor = new TColorButton(colourBox);
    BtnAddColor = new QToolButton(colourBox);
    BtnAddColor->setDefaultAction(ActAddColor);
    BtnRemoveColor = new QToolButton(colourBox);
    BtnRemoveColor->setDefaultAction(ActDelColor);
    colourLayout->addWidget(ColPickBox, 0, 0, 3, 1);
    colourLayout->addWidget(new QLabel(QStringLiteral("Set color to:"), colourBox), 0, 1);
    colourLayout->addWidget(cbColor, 0, 2);
    colourLayout->addWidget(BtnAddColor, 1, 1);
    colourLayout->addWidget(BtnRemoveColor, 1, 2);
    layout->addWidget(colourBox, 0, 1, 2, 1);

    auto* frameBox = new QGroupBox(QStringLiteral("Frame"), this);
    auto* frameLayout = new QGridLayout(frameBox);
    FrameTypeBox = new QComboBox(frameBox);
    FrameTypeBox->addItems(
        {QStringLiteral("None"), QStringLiteral("Solid"), QStringLiteral("Raised"), QStringLiteral("Raised 2")});
    FrameOptPages = new QStackedWidget(frameBox);
    SolidFramePage = new QWidget;
    auto* solidLayout = new QGridLayout(SolidFramePage);
    SolidFrameWidth = SpinEdit(SolidFramePage, smsettings::FrameWidth.Minimum, smsettings::MaxSolidFrameWidth);
    SolidFrameColor = new TColorButton(SolidFramePage);
    solidLayout->addWidget(new QLabel(QStringLiteral("Width:"), SolidFramePage), 0, 0);
    solidLayout->addWidget(SolidFrameWidth, 0, 1);
    solidLayout->addWidget(new QLabel(QStringLiteral("Color:"), SolidFramePage), 1, 0);
    solidLayout->addWidget(SolidFrameColor, 1, 1);
    RaisedFramePage = new QWidget;
    auto* raisedLayout = new QGridLayout(RaisedFramePage);
    RaisedFrameWidth = SpinEdit(RaisedFramePage, smsettings::FrameWidth);
    RaisedFrameDepth = SpinEdit(RaisedFramePage, smsettings::FrameDepth);
    RaisedFrameColor = new TColorButton(RaisedFramePage);
    raisedLayout->addWidget(new QLabel(QStringLiteral("Width:"), RaisedFramePage), 0, 0);
    raisedLayout->addWidget(RaisedFrameWidth, 0, 1);
    raisedLayout->addWidget(new QLabel(QStringLiteral("Depth:"), RaisedFramePage), 1, 0);
    raisedLayout->addWidget(RaisedFrameDepth, 1, 1);
    raisedLayout->addWidget(new QLabel(QStringLiteral("Color:"), RaisedFramePage), 2, 0);
    raisedLayout->addWidget(RaisedFrameColor, 2, 1);
    FrameOptPages->addWidget(SolidFramePage);
    FrameOptPages->addWidget(RaisedFramePage);
    OverlapBox = SpinEdit(frameBox, smsettings::FrameOverlap);
    frameLayout->addWidget(FrameTypeBox, 0, 0, 1, 2);
    frameLayout->addWidget(FrameOptPages, 1, 0, 1, 2);
    frameLayout->addWidget(new QLabel(QStringLiteral("Overlap picture:"), frameBox), 2, 0);
    frameLayout->addWidget(OverlapBox, 2, 1);
    layout->addWidget(frameBox, 2, 0);

    ColorPreview = PagePreview(this);
    layout->addWidget(ColorPreview, 2, 1, Qt::AlignCenter);
    layout->setRowStretch(3, 1);

    ConnectGuarded(rgGradDir, &QButtonGroup::idClicked, this, [this] { ColorChange(rgGradDir); });
    ConnectGuarded(cbColor, &TColorButton::ColorChanged, this, [this] { ColorChange(cbColor); });
    ConnectGuarded(ColPickBox, &QListWidget::currentRowChanged, this, [this] { ColPickBoxClick(ColPickBox); });
    ConnectGuarded(FrameTypeBox, &QComboBox::currentIndexChanged, this, [this] { FrameTypeBoxChange(FrameTypeBox); });
    ConnectGuarded(OverlapBox, &QSpinBox::valueChanged, this, [this] { OverlapBoxChange(OverlapBox); });
    // A width bounds depth and overlap, so it counts once entered, not at each digit of a number being typed.
    for (QSpinBox* box : {SolidFrameWidth, RaisedFrameWidth})
        box->setKeyboardTracking(false);
    for (QSpinBox* box : {SolidFrameWidth, RaisedFrameWidth, RaisedFrameDepth})
        ConnectGuarded(box, &QSpinBox::valueChanged, this, [this, box] { FrameOptionsChange(box); });
    for (TColorButton* button : {SolidFrameColor, RaisedFrameColor})
        ConnectGuarded(button, &TColorButton::ColorChanged, this, [this, button] { FrameOptionsChange(button); });
    GiveKey(ActDelColor, QKeySequence(QKeySequence::Delete), ColPickBox, Qt::WidgetShortcut);
}

void TBackgroundPage::tabColorsShow(QObject* sender)
{
    const TSMRegistry& settings = dialog_.Settings();
    RefreshPreviewGradient();
    for (int k = 1; k < settings.GradientCount; ++k)
        ColPickBox->addItem(QStringLiteral("Gradient Color %1").arg(k));
    {
        const TFilling filling(dialog_);
        gradient_.Fill();
        ColPickBox->setCurrentRow(0);
        cbColor->SetColor(settings.GradientColors[0]);
        solidFrame_.Fill();
        raisedFrame_.Fill();
        frameType_.Fill();
        overlap_.Fill();
    }
    FrameTypeBoxChange(FrameTypeBox);
    tabColorsEveryShow(sender);
}

void TBackgroundPage::tabColorsEveryShow(QObject*)
{
}

void TBackgroundPage::RefreshPreviewGradient()
{
    ApplyGradient(*ColorPreview, LooksOf(dialog_.Settings()));
}

void TBackgroundPage::RefreshPreviewFrame()
{
    ApplyFrame(*ColorPreview, LooksOf(dialog_.Settings()));
}

void TBackgroundPage::ColorChange(QObject* sender)
{
    if (dialog_.filling)
        return;
    const int slot = ColPickBox->currentRow();
    if (sender == cbColor && slot >= 0 && slot < smsettings::MaxGradientColors)
        dialog_.Settings().GradientColors[static_cast<std::size_t>(slot)] = cbColor->Color();
    gradient_.Store(sender);
    RefreshPreviewGradient();
}

void TBackgroundPage::ColPickBoxClick(QObject*)
{
    const int slot = ColPickBox->currentRow();
    if (slot >= 0 && slot < smsettings::MaxGradientColors)
        cbColor->SetColor(dialog_.Settings().GradientColors[static_cast<std::size_t>(slot)]);
}

void TBackgroundPage::ActAddColorExecute(QObject*)
{
    TSMRegistry& settings = dialog_.Settings();
    const int entries = ColPickBox->count();
    if (entries >= smsettings::MaxGradientColors)
        return;
    ColPickBox->addItem(QStringLiteral("Gradient Color %1").arg(entries));
    ColPickBox->setCurrentRow(entries);
    cbColor->SetColor(settings.GradientColors[static_cast<std::size_t>(entries)]);
    settings.GradientCount = entries + 1;
    RefreshPreviewGradient();
}

void TBackgroundPage::ActDelColorExecute(QObject*)
{
    TSMRegistry& settings = dialog_.Settings();
    const int entries = ColPickBox->count();
    if (entries <= 1)
        return;
    const int chosen = std::max(0, ColPickBox->currentRow());
    // The list always shows exactly the colours in use, so the count follows the list. The last slot keeps
    // its colour, which a colour added again shows.
    settings.GradientCount = entries - 1;
    for (int slot = chosen; slot + 1 < entries; ++slot)
        settings.GradientColors[static_cast<std::size_t>(slot)]
            = settings.GradientColors[static_cast<std::size_t>(slot) + 1];
    {
        const QSignalBlocker blocker(ColPickBox);
        delete ColPickBox->takeItem(entries - 1);
        if (ColPickBox->currentRow() < 0 || chosen >= ColPickBox->count())
            ColPickBox->setCurrentRow(ColPickBox->count() - 1);
        else
            ColPickBox->setCurrentRow(chosen);
    }
    cbColor->SetColor(settings.GradientColors[static_cast<std::size_t>(ColPickBox->currentRow())]);
    RefreshPreviewGradient();
}

void TBackgroundPage::ActDelColorUpdate(QObject*)
{
    ActDelColor->setEnabled(ColPickBox->count() > 1);
}

void TBackgroundPage::ActAddColorUpdate(QObject*)
{
    ActAddColor->setEnabled(ColPickBox->count() < smsettings::MaxGradientColors);
}

void TBackgroundPage::UpdateActions()
{
    ActDelColorUpdate(ActDelColor);
    ActAddColorUpdate(ActAddColor);
}

void TBackgroundPage::FrameTypeBoxChange(QObject* sender)
{
    const int type = FrameTypeBox->currentIndex();
    FrameOptPages->setVisible(type > 0);
    if (type > 0)
        FrameOptPages->setCurrentWidget(type == 1 ? SolidFramePage : RaisedFramePage);
    if (dialog_.filling)
        return;
    frameType_.Store(sender);
    RefreshPreviewFrame();
    // The picture in its frame takes part of the preview, so that the background shows around it.
    const QImage& sample = dialog_.sampleBitmaps[0];
    const QImage framed = sample.isNull()
        ? QImage()
        : sample.scaled(ColorPreview->size() * 3 / 5, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    ColorPreview->SetPicture(type > 0 ? framed : QImage());
}

void TBackgroundPage::OverlapBoxChange(QObject* sender)
{
    if (dialog_.filling)
        return;
    overlap_.Store(sender);
    RefreshPreviewFrame();
}

void TBackgroundPage::FrameOptionsChange(QObject* sender)
{
    if (dialog_.filling)
        return;
    if (FrameOptPages->currentWidget() == SolidFramePage) {
        solidFrame_.Store(sender);
        OverlapBox->setMaximum(SolidFrameWidth->value());
    } else {
        // A raised frame is at most half its width deep and overlaps the picture by at most its width.
        RaisedFrameDepth->setMaximum(std::max(1, RaisedFrameWidth->value() / 2));
        OverlapBox->setMaximum(RaisedFrameWidth->value());
        raisedFrame_.Store(sender);
    }
    RefreshPreviewFrame();
}
