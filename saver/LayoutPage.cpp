/*
 * Builds the Layout page's widgets and keeps them in step with the dialog's settings through three
 * TSettingLinks: stretching, picture position, and the grid of rows and columns. Each user change
 * reaches a handler that stores the changed widget's value unless dialog_.filling is set, and then
 * redraws SizePreview from the settings. tabSizeShow loads all three links into the widgets inside
 * a TFilling scope and then redraws the preview. tabSizeEveryShow only reapplies the gradient on
 * each showing.
 */
#include "saver/LayoutPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "components/KyvFXImage.h"
#include "piclib/SMReg.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/SaverFileFormat.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"

TLayoutPage::TLayoutPage(TSMConfigFormImpl& dialog)
    : dialog_(dialog)
    , stretch_(dialog.Settings())
    , position_(dialog.Settings())
    , grid_(dialog.Settings())
{
    // Build must run first, because the links below take the widgets it creates.
    Build();
    namespace S = smsettings;
    // Each Add pairs a widget with the setting it shows. The handlers in Build hand the changed
    // widget to Store as its sender.
    stretch_.Add(rgStretchOpts, S::StretchType)
        .Add(cbProportional, S::Proportional)
        .Add(StretchSlider, S::StretchPercent)
        .Add(cbStretchMethod, S::StretchMethod);
    position_.Add(picPosGroup, S::PicturePosition);
    grid_.Add(PRowBox, S::MPRows).Add(PColBox, S::MPCols);
}

void TLayoutPage::Build()
{
    auto* layout = new QGridLayout(this);
    auto* stretchBox = new QGroupBox(QStringLiteral("Picture Stretching"), this);
    rgStretchOpts = RadioGroup(stretchBox,
        {QStringLiteral("Do not shrink or stretch pictures"), QStringLiteral("Shrink pictures to fit screen"),
            QStringLiteral("Stretch pictures to fill screen"),
            QStringLiteral("Shrink and stretch pictures to fill screen")});
    cbProportional
        = new QCheckBox(QStringLiteral("Maintain aspect ratio when shrinking and/or stretching?"), stretchBox);
    stretchBox->layout()->addWidget(cbProportional);
    StretchSlider = new QSlider(Qt::Horizontal, stretchBox);
    // The slider's range comes from the setting's own bounds, so it cannot offer a value outside
    // them.
    StretchSlider->setRange(smsettings::StretchPercent.Minimum, smsettings::StretchPercent.Maximum);
    StretchSlider->setPageStep(10);
    StretchLabel = new QLabel(stretchBox);
    cbStretchMethod = new QComboBox(stretchBox);
    cbStretchMethod->addItems({QStringLiteral("Box"), QStringLiteral("Triangle"), QStringLiteral("Hermite"),
        QStringLiteral("Bell"), QStringLiteral("Spline"), QStringLiteral("Lanczos"), QStringLiteral("Mitchell"),
        QStringLiteral("Original")});
    stretchBox->layout()->addWidget(StretchLabel);
    stretchBox->layout()->addWidget(StretchSlider);
    stretchBox->layout()->addWidget(cbStretchMethod);
    layout->addWidget(stretchBox, 0, 0, 2, 1);

    auto* positionBox = new QGroupBox(QStringLiteral("Picture Position"), this);
    auto* positionLayout = new QGridLayout(positionBox);
    // Each entry gives a button's text, its name, and its row and column in a 3×3 grid. The
    // corners sit at the corners, Center in the middle, and the two random choices above and below
    // it.
    picPosGroup = ChoiceGrid(positionBox, positionLayout,
        {
            {"\u2196", "Top Left", 0, 0},
            {"\u2197", "Top Right", 0, 2},
            {"\u2199", "Bottom Left", 2, 0},
            {"\u2198", "Bottom Right", 2, 2},
            {"o", "Center", 1, 1},
            {"?", "Random Corner or Center", 0, 1},
            {"??", "Random Pixel", 2, 1},
        },
        [this](QObject* sender) { PicPosClick(sender); });
    layout->addWidget(positionBox, 0, 1);

    auto* gridBox = new QGroupBox(QStringLiteral("Picture Layout"), this);
    auto* gridLayout = new QGridLayout(gridBox);
    PRowBox = SpinEdit(gridBox, smsettings::MPRows);
    PColBox = SpinEdit(gridBox, smsettings::MPCols);
    gridLayout->addWidget(new QLabel(QStringLiteral("Rows:"), gridBox), 0, 0);
    gridLayout->addWidget(PRowBox, 0, 1);
    gridLayout->addWidget(new QLabel(QStringLiteral("Columns:"), gridBox), 1, 0);
    gridLayout->addWidget(PColBox, 1, 1);
    layout->addWidget(gridBox, 1, 1);

    SizePreview = PagePreview(this);
    layout->addWidget(SizePreview, 2, 0, 1, 2, Qt::AlignCenter);
    layout->setRowStretch(3, 1);

    // Every handler passes on the widget that changed, so Store receives exactly that widget.
    ConnectGuarded(rgStretchOpts, &QButtonGroup::idClicked, this, [this] { StretchOptsChange(rgStretchOpts); });
    ConnectGuarded(cbProportional, &QCheckBox::toggled, this, [this] { StretchOptsChange(cbProportional); });
    ConnectGuarded(StretchSlider, &QSlider::valueChanged, this, [this] { StretchOptsChange(StretchSlider); });
    ConnectGuarded(cbStretchMethod, &QComboBox::currentIndexChanged, this,
        [this] { StretchOptsChange(cbStretchMethod); });
    for (QSpinBox* box : {PRowBox, PColBox})
        ConnectGuarded(box, &QSpinBox::valueChanged, this, [this, box] { PicLayoutChange(box); });
}

void TLayoutPage::tabSizeShow(QObject* sender)
{
    // The preview starts from the first sample picture; PicLayoutChange may replace it with a grid
    // below.
    SizePreview->SetPicture(dialog_.sampleBitmaps[0]);
    {
        // The TFilling guard lives only for the three Fill calls. The change handlers that the
        // loaded values fire check dialog_.filling, so they do not store those values back.
        const TFilling filling(dialog_);
        stretch_.Fill();
        position_.Fill();
        grid_.Fill();
    }
    // Runs after the guard is gone, and lays out the preview grid from the rows and columns just
    // loaded.
    PicLayoutChange(nullptr);
    ApplyStretch(*SizePreview, LooksOf(dialog_.Settings()));
    ShowStretchPercent();
    tabSizeEveryShow(sender);
}

void TLayoutPage::tabSizeEveryShow(QObject*)
{
    // Runs on every showing of the page, and once more from tabSizeShow.
    ApplyGradient(*SizePreview, LooksOf(dialog_.Settings()));
}

void TLayoutPage::StretchOptsChange(QObject* sender)
{
    // While the page is being filled, widget changes only mirror the settings, so nothing is
    // stored or redrawn.
    if (dialog_.filling)
        return;
    stretch_.Store(sender);
    ApplyStretch(*SizePreview, LooksOf(dialog_.Settings()));
    ShowStretchPercent();
}

void TLayoutPage::ShowStretchPercent()
{
    // Reads the stored setting rather than the slider, so the label shows the value that was kept.
    StretchLabel->setText(QStringLiteral("Stretch Percent = %1%").arg(dialog_.Settings().StretchPercent));
}

void TLayoutPage::PicPosClick(QObject* sender)
{
    // A null sender has no widget to store from.
    if (!sender || dialog_.filling)
        return;
    position_.Store(sender);
    ApplyStretch(*SizePreview, LooksOf(dialog_.Settings()));
}

void TLayoutPage::PicLayoutChange(QObject* sender)
{
    // The grid is stored only outside filling, but the preview is redrawn either way, as
    // tabSizeShow needs.
    if (!dialog_.filling)
        grid_.Store(sender);
    SizePreview->BeginUpdate();
    SizePreview->SetPictureRows(PRowBox->value());
    SizePreview->SetPictureCols(PColBox->value());
    TKyvFXPictureList& cells = SizePreview->GetPictureList();
    // With fewer than two cells, one picture fills the preview. Otherwise the cells alternate the
    // two sample pictures by index: a 2×3 grid gets 0,1,0,1,0,1. This needs sampleBitmaps to hold
    // at least two pictures.
    if (cells.Count() < 2) {
        SizePreview->SetPicture(dialog_.sampleBitmaps[0]);
    } else {
        for (int i = 0; i < cells.Count(); ++i)
            cells.SetPicture(i, dialog_.sampleBitmaps[static_cast<std::size_t>(i % 2)]);
    }
    SizePreview->EndUpdate();
}
