/*
 * Builds display looks from a saver file's settings block and applies looks to a picture box and
 * to labels. The defaults and the copy from the block both walk the lookfields table, so a numeric
 * look added there reaches both; the font name and the gradient colours are handled by hand.
 * ApplyPictureBox wraps the other three picture-box appliers, whose own update scopes nest inside
 * its one.
 */
#include "saverbase/DisplayLooks.h"

#include <algorithm>

#include <QFont>
#include <QString>

#include "components/Kyv3DLabel.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "components/KyvUpdateScope.h"
#include "piclib/SMSettings.h"
#include "saverbase/LookFields.h"
#include "saverbase/SaverFileFormat.h"

namespace {

namespace S = smsettings;

// LooksOf moves the block's gradient colours with a plain copy, which relies on the block and the
// looks holding the same number of them.
static_assert(std::size(TSMExportSettings{}.GradientColors) == S::MaxGradientColors,
              "the block holds every colour of the looks");

QFont LabelFont(const TDisplayLooks& looks)
{
    QFont font(QString::fromStdString(looks.FontName));
    // A size of 0 or less is no size; the font keeps its own.
    if (looks.FontSize > 0)
        font.setPointSize(looks.FontSize);
    font.setBold((looks.FontStyle & fsBold) != 0);
    font.setItalic((looks.FontStyle & fsItalic) != 0);
    font.setUnderline((looks.FontStyle & fsUnderline) != 0);
    return font;
}

} // namespace

TDisplayLooks::TDisplayLooks() : FontName(S::DefaultFontName)
{
    for (const TLookNumber& look : lookfields::Numbers)
        lookfields::Set(*this, look.Looks, look.Setting->Default);
    // Every gradient slot starts with the one default colour, whether it is counted or not.
    GradientColors.fill(S::GradientColors.Default);
}

TDisplayLooks LooksOf(const TSMExportSettings& block)
{
    TDisplayLooks looks;
    for (const TLookNumber& look : lookfields::Numbers)
        lookfields::Set(looks, look.Looks, look.Setting->Limited(lookfields::Get(block, look.Block)));
    looks.FontName = FieldText(block.FontName);
    std::copy(std::begin(block.GradientColors), std::end(block.GradientColors), looks.GradientColors.begin());
    // The frame overlap stays none: an exported saver applies none.
    return looks;
}

void ApplyGradient(TKyvFXImageCore& image, const TDisplayLooks& looks)
{
    TKyvUpdateScope update(image);
    TKyvGradient& gradient = image.GetGradient();
    // The colour list gets its own update scope inside the image's, covering both the clear and
    // the refill.
    TKyvUpdateScope colorUpdate(gradient.GetColors());
    TKyvGradientColorList& colors = gradient.GetColors();
    colors.Clear();
    // Only the first GradientCount colours are added; a count of 0 leaves the list empty.
    for (int i = 0; i < looks.GradientCount; ++i)
        colors.AddColor(looks.GradientColors[static_cast<std::size_t>(i)]);
    gradient.SetDirection(static_cast<TKyvGradientType>(looks.GradDir));
}

void ApplyFrame(TKyvFXImageCore& image, const TDisplayLooks& looks)
{
    TKyvUpdateScope update(image);
    TKyvFrame& frame = image.GetFrame();
    frame.SetEnabled(looks.FrameType != 0);
    // Set before the early return, so a given overlap takes effect even without a frame.
    if (looks.FrameOverlap)
        image.SetFrameOverlap(*looks.FrameOverlap);
    if (looks.FrameType == 0)
        return;
    // A stored type below none stands for no type the frame knows, as one beyond the raised ones does.
    frame.SetType(static_cast<TKyvFrameType>(looks.FrameType > 0 ? looks.FrameType - 1 : -1));
    switch (frame.GetType()) {
    // Raised types take a depth and then fall through to the width and colour that a solid frame
    // takes too.
    case ftRaised:
    case ftRaised2:
        frame.SetDepth(looks.FrameDepth);
        [[fallthrough]];
    case ftSolid:
        frame.SetFrameWidth(looks.FrameWidth);
        frame.SetColor(looks.FrameColor);
        break;
    default:
        break;
    }
}

void ApplyStretch(TKyvFXImageCore& image, const TDisplayLooks& looks)
{
    TKyvUpdateScope update(image);
    image.SetKeepAspect(looks.Proportional);
    image.SetStretch(static_cast<TKyvFXImageStretch>(looks.StretchType));
    image.SetStretchPercent(looks.StretchPercent);
    image.SetPosition(static_cast<TKyvFXImagePosition>(looks.PicturePosition));
    image.SetStretchFilter(static_cast<TKyvFXStretchFilter>(looks.StretchMethod));
}

void ApplyPictureBox(TKyvFXImageCore& image, const TDisplayLooks& looks, bool withGrid)
{
    TKyvUpdateScope update(image);
    ApplyStretch(image, looks);
    ApplyGradient(image, looks);
    ApplyFrame(image, looks);
    if (withGrid) {
        image.SetPictureRows(looks.MPRows);
        image.SetPictureCols(looks.MPCols);
    }
}

void ApplyLabelLooks(const TDisplayLooks& looks, TKyvCustom3DLabel* caption, TKyvCustom3DLabel* clock)
{
    // Both labels take the same looks; only their places differ, and those are not set here.
    for (TKyvCustom3DLabel* label : {caption, clock}) {
        if (!label)
            continue;
        label->SetFont(LabelFont(looks));
        label->SetFontColor(looks.FontColor);
        // Colour 0 is used here whatever GradientCount is, even when it is 0.
        label->SetColor(looks.GradientColors[0]);
        label->SetTransparent((looks.FontStyle & fsTransparent) != 0);
        label->SetDepthColor(looks.FontShadowColor);
        label->SetDepthSize(looks.FontShadowSize);
        label->SetDepthType(static_cast<TKyv3DType>(looks.Font3DType));
        // Without a direction there is no depth; the direction stays as it was.
        if (looks.FontShadowPos != 0)
            label->SetDepthDir(static_cast<TKyv3DDirection>(looks.FontShadowPos > 0 ? looks.FontShadowPos - 1 : -1));
        else
            label->SetDepthSize(0);
    }
}
