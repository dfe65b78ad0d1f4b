#include "saverbase/DisplayLooks.h"

#include <QFont>
#include <QString>

#include "components/Kyv3DLabel.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "components/KyvUpdateScope.h"
#include "piclib/SMSettings.h"
#include "saverbase/SaverFileFormat.h"

namespace {

namespace S = smsettings;

static_assert(S::FontShadowSize.Maximum == TKyvCustom3DLabel::kMaxDepthSize, "the labels take every declared depth");

QFont LabelFont(const TSMExportSettings& looks)
{
    QFont font(QString::fromStdString(FieldText(looks.FontName)));
    font.setPointSize(S::FontSize.Clamp(looks.FontSize));
    font.setBold((looks.FontStyle & fsBold) != 0);
    font.setItalic((looks.FontStyle & fsItalic) != 0);
    font.setUnderline((looks.FontStyle & fsUnderline) != 0);
    return font;
}

} // namespace

void ApplyGradient(TKyvFXImageCore& image, const TSMExportSettings& looks)
{
    TKyvUpdateScope update(image);
    TKyvGradient& gradient = image.GetGradient();
    TKyvUpdateScope colorUpdate(gradient.GetColors());
    TKyvGradientColorList& colors = gradient.GetColors();
    colors.Clear();
    const int count = S::GradientCount.Clamp(looks.GradientCount);
    for (int i = 0; i < count; ++i)
        colors.AddColor(static_cast<platform::TColor>(looks.GradientColors[i]));
    gradient.SetDirection(static_cast<TKyvGradientType>(S::GradDir.Clamp(looks.GradDir)));
}

void ApplyFrame(TKyvFXImageCore& image, const TSMExportSettings& looks, const TLooksRules& rules)
{
    TKyvUpdateScope update(image);
    TKyvFrame& frame = image.GetFrame();
    const int frameType = S::FrameType.Clamp(looks.FrameType);
    frame.SetEnabled(frameType != 0);
    if (rules.FrameOverlap)
        image.SetFrameOverlap(S::FrameOverlap.Clamp(looks.FrameOverlap));
    if (frameType == 0)
        return;
    frame.SetType(static_cast<TKyvFrameType>(frameType - 1));
    if (frame.GetType() != ftSolid)
        frame.SetDepth(S::FrameDepth.Clamp(looks.FrameDepth));
    frame.SetFrameWidth(S::FrameWidth.Clamp(looks.FrameWidth));
    frame.SetColor(static_cast<platform::TColor>(looks.FrameColor));
}

void ApplyStretch(TKyvFXImageCore& image, const TSMExportSettings& looks)
{
    TKyvUpdateScope update(image);
    image.SetKeepAspect(looks.Proportional != 0);
    image.SetStretch(static_cast<TKyvFXImageStretch>(S::StretchType.Clamp(looks.StretchType)));
    image.SetStretchPercent(S::StretchPercent.Clamp(looks.StretchPercent));
    image.SetPosition(static_cast<TKyvFXImagePosition>(S::PicturePosition.Clamp(looks.PicturePosition)));
    image.SetStretchFilter(static_cast<TKyvFXStretchFilter>(S::StretchMethod.Clamp(looks.StretchMethod)));
}

void ApplyPictureBox(TKyvFXImageCore& image, const TSMExportSettings& looks, const TLooksRules& rules,
                     bool withGrid)
{
    TKyvUpdateScope update(image);
    ApplyStretch(image, looks);
    ApplyGradient(image, looks);
    ApplyFrame(image, looks, rules);
    if (withGrid) {
        image.SetPictureRows(S::MPRows.Clamp(looks.MPRows));
        image.SetPictureCols(S::MPCols.Clamp(looks.MPCols));
    }
}

void ApplyLabelLooks(const TSMExportSettings& looks, TKyvCustom3DLabel* caption, TKyvCustom3DLabel* clock)
{
    const int shadowPosition = S::FontShadowPos.Clamp(looks.FontShadowPos);
    for (TKyvCustom3DLabel* label : {caption, clock}) {
        if (!label)
            continue;
        label->SetFont(LabelFont(looks));
        label->SetFontColor(static_cast<platform::TColor>(looks.FontColor));
        label->SetColor(static_cast<platform::TColor>(looks.GradientColors[0]));
        label->SetTransparent((looks.FontStyle & fsTransparent) != 0);
        label->SetDepthColor(static_cast<platform::TColor>(looks.FontShadowColor));
        label->SetDepthSize(S::FontShadowSize.Clamp(looks.FontShadowSize));
        label->SetDepthType(static_cast<TKyv3DType>(S::Font3DType.Clamp(looks.Font3DType)));
        // Without a direction there is no depth; the direction stays as it was.
        if (shadowPosition != 0)
            label->SetDepthDir(static_cast<TKyv3DDirection>(shadowPosition - 1));
        else
            label->SetDepthSize(0);
    }
}
