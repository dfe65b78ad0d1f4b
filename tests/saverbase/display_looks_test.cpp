/*
 * Tests the functions that carry display settings onto the components. LooksOf turns an exported
 * settings block into a TDisplayLooks, clamping some fields to the smsettings limits.
 * ApplyGradient, ApplyFrame, ApplyStretch, ApplyPictureBox and ApplyLabelLooks then copy those
 * looks onto a TKyvFXImageCore or onto labels. Each test sets fields on the fixture's looks, calls
 * one or more appliers, and reads the result back through the component getters, so each
 * expectation names the exact value an applier must leave behind.
 */
#include "saverbase/DisplayLooks.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "components/Kyv3DLabel.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "piclib/SMSettings.h"
#include "saverbase/SaverFileFormat.h"

namespace {

// Pure colours with red in the lowest byte and blue in the highest; three distinct non-zero values
// let a gradient's order be checked colour by colour.
constexpr int Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

class DisplayLooks : public ::testing::Test {
protected:
    // Reads the image's gradient colour list back in order, so a test can compare it with a plain
    // vector.
    std::vector<int> GradientColours()
    {
        std::vector<int> colours;
        const auto& list = image_.GetGradient().GetColors();
        for (int i = 0; i < list.Count(); ++i)
            colours.push_back(static_cast<int>(list.GetColor(i)));
        return colours;
    }

    // Default looks for each test, which sets only the fields it checks.
    TDisplayLooks looks_;
    TKyvFXImageCore image_;
};

TEST_F(DisplayLooks, GradientTakesExactlyTheCountedColoursOfTheBlockAndTheDirection)
{
    struct Case {
        int count;
        std::vector<int> expected;
    };
    // Counts of zero or below give an empty list; 12 gives eight entries, the last five zero from
    // the value-initialised block.
    const Case cases[] = {
        {3, {Red, Green, Blue}},
        {1, {Red}},
        {0, {}},
        {-2, {}},
        {12, {Red, Green, Blue, 0, 0, 0, 0, 0}}, // no more than the block holds
    };
    TSMExportSettings block{};
    block.GradientColors[0] = Red;
    block.GradientColors[1] = Green;
    block.GradientColors[2] = Blue;
    block.GradDir = gtVertical;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A stray colour added before each apply must be gone afterwards, so the applier replaces
        // the list rather than appending to it.
        image_.GetGradient().GetColors().AddColor(0x123456);
        block.GradientCount = c.count;
        ApplyGradient(image_, LooksOf(block));
        EXPECT_EQ(GradientColours(), c.expected);
        EXPECT_EQ(image_.GetGradient().GetDirection(), gtVertical);
    }
}

// Rows, font size, frame width and frame depth are clamped to the smsettings limits: INT_MAX gives
// the maximum and INT_MIN the minimum. Columns, picture position, stretch percent and shadow
// position pass through as given.
TEST_F(DisplayLooks, TheBlockLimitsOnlyWhatWouldCostUnboundedMemoryOrTime)
{
    TSMExportSettings block{};
    block.MPRows = INT_MAX;
    block.MPCols = 9;
    block.FontSize = INT_MAX;
    block.FrameWidth = INT_MIN;
    block.FrameDepth = INT_MAX;
    block.FrameOverlap = 30;
    block.PicturePosition = 8;
    block.StretchPercent = 500;
    block.FontShadowPos = 12;
    const TDisplayLooks looks = LooksOf(block);
    EXPECT_EQ(looks.MPRows, smsettings::MPRows.Limit.Maximum);
    EXPECT_EQ(looks.MPCols, 9);
    EXPECT_EQ(looks.FontSize, smsettings::FontSize.Limit.Maximum);
    EXPECT_EQ(looks.FrameWidth, smsettings::FrameWidth.Limit.Minimum);
    EXPECT_EQ(looks.FrameDepth, smsettings::FrameDepth.Limit.Maximum);
    // An exported saver applies no frame overlap.
    EXPECT_EQ(looks.FrameOverlap, std::nullopt);
    EXPECT_EQ(looks.PicturePosition, 8);
    EXPECT_EQ(looks.StretchPercent, 500);
    EXPECT_EQ(looks.FontShadowPos, 12);

    // Whatever stands in the looks, the components take it.
    TKyv3DLabel caption;
    ApplyPictureBox(image_, looks, true);
    ApplyLabelLooks(looks, &caption, nullptr);
    // A size and a picture make the image lay out, so the extreme values reach the component
    // itself.
    image_.Resize(64, 48);
    image_.SetPicture(QImage(8, 8, QImage::Format_RGB32));
    EXPECT_EQ(image_.GetPictureRows(), smsettings::MPRows.Limit.Maximum);
    // The looks carry 500, but the image keeps 100.
    EXPECT_EQ(image_.GetStretchPercent(), 100);
}

TEST_F(DisplayLooks, FrameSetsWhatItsTypeUsesAndTheOverlapWhereTheLooksGiveOne)
{
    struct Case {
        int frameType;
        bool enabled;
        bool depthSet;
        bool widthAndColourSet;
    };
    // A type n above zero enables the frame with frame type n-1. Depth is set only for types 2 and
    // 3, and width and colour only for types 1 to 3.
    const Case cases[] = {
        {0, false, false, false}, // no frame: only the overlap
        {1, true, false, true},   // solid
        {2, true, true, true},    // raised
        {3, true, true, true},    // double raised
        {7, true, false, false},  // a type beyond the raised ones sets nothing more
    };
    // With no overlap in the looks, the image's overlap reads 0.
    for (const std::optional<int> overlap : {std::optional<int>(4), std::optional<int>()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.frameType);
            // A fresh image per case, preset to depth 2, width 3 and colour 0x010101, shows which
            // fields the applier leaves untouched.
            TKyvFXImageCore fresh;
            TKyvFrame& frame = fresh.GetFrame();
            frame.SetDepth(2);
            frame.SetFrameWidth(3);
            frame.SetColor(0x010101);
            looks_.FrameType = c.frameType;
            looks_.FrameDepth = 9;
            looks_.FrameWidth = 17;
            looks_.FrameColor = Blue;
            looks_.FrameOverlap = overlap;
            ApplyFrame(fresh, looks_);
            EXPECT_EQ(frame.GetEnabled(), c.enabled);
            EXPECT_EQ(fresh.GetFrameOverlap(), overlap.value_or(0));
            if (c.enabled) {
                EXPECT_EQ(static_cast<int>(frame.GetType()), c.frameType - 1);
            }
            EXPECT_EQ(frame.GetDepth(), c.depthSet ? 9 : 2);
            EXPECT_EQ(frame.GetFrameWidth(), c.widthAndColourSet ? 17 : 3);
            EXPECT_EQ(static_cast<int>(frame.GetColor()), c.widthAndColourSet ? Blue : 0x010101);
        }
    }
}

TEST_F(DisplayLooks, StretchCopiesEveryPlacementSettingAndTheImageKeepsThePercentInItsRange)
{
    looks_.Proportional = true;
    looks_.StretchType = fxShrinkStretch;
    looks_.StretchPercent = 150;
    looks_.PicturePosition = fxBottomRight;
    looks_.StretchMethod = filtLanczos;
    image_.SetOption(1, false);
    ApplyStretch(image_, looks_);
    EXPECT_TRUE(image_.GetKeepAspect());
    EXPECT_EQ(image_.GetStretch(), fxShrinkStretch);
    // 150 is stored as 100, while the 40 below is kept as it is.
    EXPECT_EQ(image_.GetStretchPercent(), 100);
    EXPECT_EQ(image_.GetPosition(), fxBottomRight);
    EXPECT_EQ(image_.GetStretchFilter(), filtLanczos);

    looks_.Proportional = false;
    looks_.StretchPercent = 40;
    ApplyStretch(image_, looks_);
    EXPECT_FALSE(image_.GetKeepAspect());
    EXPECT_EQ(image_.GetStretchPercent(), 40);
}

// Each applier fires OnTransitionStop exactly once, however many properties it sets; the size and
// the picture are needed for anything to render.
TEST_F(DisplayLooks, AppliersRenderOnceAtTheEnd)
{
    image_.Resize(20, 20);
    image_.SetPicture(QImage(4, 4, QImage::Format_RGB32));
    int shown = 0;
    image_.OnTransitionStop = [&](TKyvFXImageCore&) { ++shown; };
    looks_.FrameType = 2;
    ApplyFrame(image_, looks_);
    EXPECT_EQ(shown, 1);
    looks_.StretchType = fxStretchOnly;
    looks_.PicturePosition = fxTopRight;
    ApplyStretch(image_, looks_);
    EXPECT_EQ(shown, 2);
    looks_.MPRows = 2;
    looks_.GradientCount = 2;
    ApplyPictureBox(image_, looks_, true);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(image_.GetPictureRows(), 2);
}

TEST_F(DisplayLooks, LabelLooksFollowTheLooks)
{
    TKyv3DLabel description;
    TKyv3DLabel clock;
    looks_.FontName = "DejaVu Sans";
    looks_.FontSize = 18;
    looks_.FontColor = 0x0000FF;
    // These bits give a bold, underlined, transparent font, and GradientColors[0] becomes the
    // label's background.
    looks_.FontStyle = fsBold | fsUnderline | fsTransparent;
    looks_.GradientColors[0] = 0x112233;
    looks_.FontShadowColor = 0x445566;
    looks_.FontShadowSize = 8;
    looks_.Font3DType = 1;
    looks_.FontShadowPos = 3;
    ApplyLabelLooks(looks_, &description, &clock);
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

    // A shadow position of 0 zeroes the depth size but leaves the earlier direction in place.
    looks_.FontShadowPos = 0;
    looks_.FontStyle = fsItalic;
    ApplyLabelLooks(looks_, &description, &clock);
    EXPECT_EQ(description.DepthSize(), 0);
    EXPECT_EQ(clock.DepthSize(), 0);
    EXPECT_EQ(clock.DepthDir(), dirRightBottom);
    EXPECT_TRUE(clock.Font().italic());
    EXPECT_FALSE(clock.Transparent());
    // A null label pointer is skipped, and the other label is still set.
    ApplyLabelLooks(looks_, nullptr, &clock);
    ApplyLabelLooks(looks_, &description, nullptr);
}

} // namespace
