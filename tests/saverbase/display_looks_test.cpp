#include "saverbase/DisplayLooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "components/Kyv3DLabel.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "piclib/SMReg.h"
#include "saverbase/ExportBlock.h"
#include "saverbase/SaverFileFormat.h"

namespace {

constexpr int Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

class DisplayLooks : public ::testing::Test {
protected:
    std::vector<int> GradientColours()
    {
        std::vector<int> colours;
        const auto& list = image_.GetGradient().GetColors();
        for (int i = 0; i < list.Count(); ++i)
            colours.push_back(static_cast<int>(list.GetColor(i)));
        return colours;
    }

    TSMRegistry settings_;
    TKyvFXImageCore image_;
};

TEST_F(DisplayLooks, GradientTakesExactlyTheCountedColoursAndTheDirection)
{
    struct Case {
        int count;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {3, {Red, Green, Blue}},
        {1, {Red}},
        {0, {Red}}, // a count out of range is brought into it
        {-2, {Red}},
        {12, {Red, Green, Blue, 0, 0, 0, 0, 0}},
    };
    TSMExportSettings looks{};
    looks.GradientColors[0] = Red;
    looks.GradientColors[1] = Green;
    looks.GradientColors[2] = Blue;
    looks.GradDir = gtVertical;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        image_.GetGradient().GetColors().AddColor(0x123456);
        looks.GradientCount = c.count;
        ApplyGradient(image_, looks);
        EXPECT_EQ(GradientColours(), c.expected);
        EXPECT_EQ(image_.GetGradient().GetDirection(), gtVertical);
    }
}

TEST_F(DisplayLooks, FrameSetsWhatItsTypeUsesAndOnlySlidemereOverlapsThePictures)
{
    struct Case {
        int frameType;
        bool enabled;
        bool depthSet;
        bool widthAndColourSet;
    };
    const Case cases[] = {
        {0, false, false, false}, // no frame: only the overlap
        {1, true, false, true},   // solid
        {2, true, true, true},    // raised
        {3, true, true, true},    // double raised
    };
    for (const TLooksRules* rules : {&SlidemereLooks, &OstrelLooks}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.frameType);
            TKyvFXImageCore fresh;
            TKyvFrame& frame = fresh.GetFrame();
            frame.SetDepth(2);
            frame.SetFrameWidth(3);
            frame.SetColor(0x010101);
            settings_.FrameType = c.frameType;
            settings_.FrameDepth = 9;
            settings_.FrameWidth = 17;
            settings_.FrameColor = Blue;
            settings_.FrameOverlap = 4;
            ApplyFrame(fresh, LooksOf(settings_), *rules);
            EXPECT_EQ(frame.GetEnabled(), c.enabled);
            EXPECT_EQ(fresh.GetFrameOverlap(), rules->FrameOverlap ? 4 : 0);
            if (c.enabled) {
                EXPECT_EQ(static_cast<int>(frame.GetType()), c.frameType - 1);
            }
            EXPECT_EQ(frame.GetDepth(), c.depthSet ? 9 : 2);
            EXPECT_EQ(frame.GetFrameWidth(), c.widthAndColourSet ? 17 : 3);
            EXPECT_EQ(static_cast<int>(frame.GetColor()), c.widthAndColourSet ? Blue : 0x010101);
        }
    }
}

TEST_F(DisplayLooks, StretchCopiesEveryPlacementSettingInItsRange)
{
    settings_.Proportional = true;
    settings_.StretchType = fxShrinkStretch;
    settings_.StretchPercent = 150;
    settings_.PicturePosition = fxBottomRight;
    settings_.StretchMethod = filtLanczos;
    image_.SetOption(1, false);
    ApplyStretch(image_, LooksOf(settings_));
    EXPECT_TRUE(image_.GetKeepAspect());
    EXPECT_EQ(image_.GetStretch(), fxShrinkStretch);
    EXPECT_EQ(image_.GetStretchPercent(), 100);
    EXPECT_EQ(image_.GetPosition(), fxBottomRight);
    EXPECT_EQ(image_.GetStretchFilter(), filtLanczos);

    settings_.Proportional = false;
    settings_.StretchPercent = 40;
    ApplyStretch(image_, LooksOf(settings_));
    EXPECT_FALSE(image_.GetKeepAspect());
    EXPECT_EQ(image_.GetStretchPercent(), 40);
}

TEST_F(DisplayLooks, AppliersRenderOnceAtTheEnd)
{
    image_.Resize(20, 20);
    image_.SetPicture(QImage(4, 4, QImage::Format_RGB32));
    int shown = 0;
    image_.OnTransitionStop = [&](TKyvFXImageCore&) { ++shown; };
    settings_.FrameType = 2;
    ApplyFrame(image_, LooksOf(settings_), SlidemereLooks);
    EXPECT_EQ(shown, 1);
    settings_.StretchType = fxStretchOnly;
    settings_.PicturePosition = fxTopRight;
    ApplyStretch(image_, LooksOf(settings_));
    EXPECT_EQ(shown, 2);
    settings_.MPRows = 2;
    settings_.GradientCount = 2;
    ApplyPictureBox(image_, LooksOf(settings_), SlidemereLooks, true);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(image_.GetPictureRows(), 2);
}

TEST_F(DisplayLooks, LabelLooksFollowTheSettings)
{
    TKyv3DLabel description;
    TKyv3DLabel clock;
    settings_.FontName = "DejaVu Sans";
    settings_.FontSize = 18;
    settings_.FontColor = 0x0000FF;
    settings_.FontStyle = fsBold | fsUnderline | fsTransparent;
    settings_.GradientColors[0] = 0x112233;
    settings_.FontShadowColor = 0x445566;
    settings_.FontShadowSize = 8;
    settings_.Font3DType = 1;
    settings_.FontShadowPos = 3;
    ApplyLabelLooks(LooksOf(settings_), &description, &clock);
    for (TKyvCustom3DLabel* label : {static_cast<TKyvCustom3DLabel*>(&description), static_cast<TKyvCustom3DLabel*>(&clock)}) {
        EXPECT_EQ(label->Font().family(), "DejaVu Sans");
        EXPECT_EQ(label->Font().pointSize(), 18);
        EXPECT_TRUE(label->Font().bold());
        EXPECT_FALSE(label->Font().italic());
        EXPECT_TRUE(label->Font().underline());
        EXPECT_EQ(label->FontColor(), 0x0000FF);
        EXPECT_EQ(label->Color(), 0x112233);
        EXPECT_TRUE(label->Transparent());
        EXPECT_EQ(label->DepthColor(), 0x445566);
        EXPECT_EQ(label->DepthSize(), 8);
        EXPECT_EQ(label->DepthType(), dtBlock);
        EXPECT_EQ(label->DepthDir(), dirRightBottom);
    }

    settings_.FontShadowPos = 0;
    settings_.FontStyle = fsItalic;
    ApplyLabelLooks(LooksOf(settings_), &description, &clock);
    EXPECT_EQ(description.DepthSize(), 0);
    EXPECT_EQ(clock.DepthSize(), 0);
    EXPECT_EQ(clock.DepthDir(), dirRightBottom);
    EXPECT_TRUE(clock.Font().italic());
    EXPECT_FALSE(clock.Transparent());
    ApplyLabelLooks(LooksOf(settings_), nullptr, &clock);
    ApplyLabelLooks(LooksOf(settings_), &description, nullptr);
}

} // namespace
