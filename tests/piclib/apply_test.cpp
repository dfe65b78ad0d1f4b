#include <gtest/gtest.h>

#include <vector>

#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "piclib/SMApply.h"
#include "piclib/SMSoundSetup.h"
#include "piclib/SMReg.h"
#include "platform/Sound.h"

namespace {

constexpr int Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

class ApplyTest : public ::testing::Test {
protected:
    void SetUp() override { GetRegistry()->RestoreDefaults(); }
    void TearDown() override { GetRegistry()->RestoreDefaults(); }

    std::vector<int> GradientColours()
    {
        std::vector<int> colours;
        const auto& list = image.GetGradient().GetColors();
        for (int i = 0; i < list.Count(); ++i)
            colours.push_back(static_cast<int>(list.GetColor(i)));
        return colours;
    }

    TSMRegistry& settings = *GetRegistry();
    TKyvFXImageCore image;
};

TEST_F(ApplyTest, GradientTakesExactlyTheCountedColoursAndTheDirection)
{
    struct Case {
        int count;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {3, {Red, Green, Blue}},
        {1, {Red}},
        {0, {}},
        {-2, {}},
        {12, {Red, Green, Blue, 0, 0, 0, 0, 0}},
    };
    settings.GradientColors = {Red, Green, Blue};
    settings.GradDir = gtVertical;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        image.GetGradient().GetColors().AddColor(0x123456);
        settings.GradientCount = c.count;
        ApplyGradient(image);
        EXPECT_EQ(GradientColours(), c.expected);
        EXPECT_EQ(image.GetGradient().GetDirection(), gtVertical);
    }
}

TEST_F(ApplyTest, FrameSetsWhatItsTypeUsesAndKeepsTheRest)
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameType);
        TKyvFXImageCore fresh;
        TKyvFrame& frame = fresh.GetFrame();
        frame.SetDepth(2);
        frame.SetFrameWidth(3);
        frame.SetColor(0x010101);
        settings.FrameType = c.frameType;
        settings.FrameDepth = 9;
        settings.FrameWidth = 17;
        settings.FrameColor = Blue;
        settings.FrameOverlap = 4;
        ApplyFrame(fresh);
        EXPECT_EQ(frame.GetEnabled(), c.enabled);
        EXPECT_EQ(fresh.GetFrameOverlap(), 4);
        if (c.enabled) {
            EXPECT_EQ(static_cast<int>(frame.GetType()), c.frameType - 1);
        }
        EXPECT_EQ(frame.GetDepth(), c.depthSet ? 9 : 2);
        EXPECT_EQ(frame.GetFrameWidth(), c.widthAndColourSet ? 17 : 3);
        EXPECT_EQ(static_cast<int>(frame.GetColor()), c.widthAndColourSet ? Blue : 0x010101);
    }
}

TEST_F(ApplyTest, StretchCopiesEveryPlacementSettingAndTheImageLimitsThePercentage)
{
    settings.Proportional = true;
    settings.StretchType = fxShrinkStretch;
    settings.StretchPercent = 150;
    settings.PicturePosition = fxBottomRight;
    settings.StretchMethod = filtLanczos;
    image.SetOption(1, false);
    ApplyStretch(image);
    EXPECT_TRUE(image.GetKeepAspect());
    EXPECT_EQ(image.GetStretch(), fxShrinkStretch);
    EXPECT_EQ(image.GetStretchPercent(), 100);
    EXPECT_EQ(image.GetPosition(), fxBottomRight);
    EXPECT_EQ(image.GetStretchFilter(), filtLanczos);

    settings.Proportional = false;
    settings.StretchPercent = 40;
    ApplyStretch(image);
    EXPECT_FALSE(image.GetKeepAspect());
    EXPECT_EQ(image.GetStretchPercent(), 40);
}

TEST_F(ApplyTest, AppliersRenderOnceAtTheEnd)
{
    image.Resize(20, 20);
    image.SetPicture(QImage(4, 4, QImage::Format_RGB32));
    int shown = 0;
    image.OnTransitionStop = [&](TKyvFXImageCore&) { ++shown; };
    settings.FrameType = 2;
    ApplyFrame(image);
    EXPECT_EQ(shown, 1);
    settings.StretchType = fxStretchOnly;
    settings.PicturePosition = fxTopRight;
    ApplyStretch(image);
    EXPECT_EQ(shown, 2);
}

TEST_F(ApplyTest, SoundPlayerIsUsableExactlyWhenTheDecoderStarts)
{
    platform::Mp3Player player;
    ASSERT_FALSE(player.Initialised());
    SetupSoundPlayer(player);
    platform::Mp3Player reference;
    EXPECT_EQ(player.Initialised(), reference.Init());
}

} // namespace
