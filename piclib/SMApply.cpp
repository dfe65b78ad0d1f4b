#include "piclib/SMApply.h"

#include <algorithm>

#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "piclib/SMReg.h"

namespace {

// Keeps the image's update bracket balanced whatever a setter throws.
class ImageUpdate {
public:
    explicit ImageUpdate(TKyvFXImageCore& image) : image_(image) { image_.BeginUpdate(); }
    ~ImageUpdate() { image_.EndUpdate(); }
    ImageUpdate(const ImageUpdate&) = delete;
    ImageUpdate& operator=(const ImageUpdate&) = delete;

private:
    TKyvFXImageCore& image_;
};

class ColorListUpdate {
public:
    explicit ColorListUpdate(TKyvGradientColorList& colors) : colors_(colors) { colors_.BeginUpdate(); }
    ~ColorListUpdate() { colors_.EndUpdate(); }
    ColorListUpdate(const ColorListUpdate&) = delete;
    ColorListUpdate& operator=(const ColorListUpdate&) = delete;

private:
    TKyvGradientColorList& colors_;
};

} // namespace

void ApplyGradient(TKyvFXImageCore& image)
{
    const TSMRegistry& settings = *GetRegistry();
    ImageUpdate update(image);
    TKyvGradient& gradient = image.GetGradient();
    {
        ColorListUpdate colorUpdate(gradient.GetColors());
        TKyvGradientColorList& colors = gradient.GetColors();
        colors.Clear();
        // The record holds only MaxGradientColors colours; a larger count cannot name more.
        const int count = std::min(settings.GradientCount, TSMRegistry::MaxGradientColors);
        for (int i = 0; colors.Count() < count; ++i)
            colors.AddColor(static_cast<platform::TColor>(settings.GradientColors[static_cast<std::size_t>(i)]));
        gradient.SetDirection(static_cast<TKyvGradientType>(settings.GradDir));
    }
}

void ApplyFrame(TKyvFXImageCore& image)
{
    const TSMRegistry& settings = *GetRegistry();
    ImageUpdate update(image);
    TKyvFrame& frame = image.GetFrame();
    frame.SetEnabled(settings.FrameType != 0);
    image.SetFrameOverlap(settings.FrameOverlap);
    if (!frame.GetEnabled())
        return;
    frame.SetType(static_cast<TKyvFrameType>(settings.FrameType - 1));
    switch (frame.GetType()) {
    case ftSolid:
        frame.SetFrameWidth(settings.FrameWidth);
        frame.SetColor(static_cast<platform::TColor>(settings.FrameColor));
        break;
    case ftRaised:
    case ftRaised2:
        frame.SetDepth(settings.FrameDepth);
        frame.SetFrameWidth(settings.FrameWidth);
        frame.SetColor(static_cast<platform::TColor>(settings.FrameColor));
        break;
    default:
        break;
    }
}

void ApplyStretch(TKyvFXImageCore& image)
{
    const TSMRegistry& settings = *GetRegistry();
    ImageUpdate update(image);
    image.SetOption(1, settings.Proportional);
    image.SetStretch(static_cast<TKyvFXImageStretch>(settings.StretchType));
    image.SetStretchPercent(settings.StretchPercent);
    image.SetPosition(static_cast<TKyvFXImagePosition>(settings.PicturePosition));
    image.SetStretchFilter(static_cast<TKyvFXStretchFilter>(settings.StretchMethod));
}
