#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "transitions_recorder.h"

namespace {

constexpr int W = 90;
constexpr int H = 50;
constexpr int Old = 0;    // old column x shows as x
constexpr int New = 1000; // new column x shows as 1000 + x

// A picture in which every pixel differs, so a frame and its mirror image are told apart.
QImage PixelCoded(int base)
{
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixel(x, y, 0xFF000000u | static_cast<QRgb>(base + y * W + x));
    return image;
}

// The flat position of a roll in each frame: it waits half the extent behind the roll, then grows at twice
// the roll's pace.
std::vector<int> RollFlatPositions(const TransitionRecorder& recorder, int extent)
{
    const double rate = extent * recorder.speed * 0.25;
    std::vector<int> flat;
    int b = -(extent / 2);
    for (std::size_t k = 0; k < recorder.frames.size(); ++k) {
        flat.push_back(b);
        const auto d = static_cast<int>(recorder.PositionOfFrame(k + 1, rate) - recorder.PositionOfFrame(k, rate));
        b += b < 0 ? d : 2 * d;
    }
    return flat;
}

} // namespace

TEST(PeelTransitions, RunFromOldToNewInTwoColours)
{
    std::vector<int> effects{fxtPeelFromLeft, fxtPeelFromRight, fxtPeelFromTop, fxtPeelFromBottom};
    for (int n = fxtRollOnLeft; n <= fxtScrapeOffBottom; ++n)
        effects.push_back(n);
    ExpectSolidRuns(effects);
}

TEST(PeelTransitions, NewPictureCoversWhatThePeelOrRollHasPassed)
{
    struct Case { std::vector<int> effects; int extent; NewRegionRule isNew; };
    const Case cases[] = {
        {{fxtPeelFromLeft, fxtScrapeOffLeft, fxtRollOnLeft, fxtScrapeOnLeft}, W,
         [](int x, int, int c) { return x < c; }},
        {{fxtPeelFromRight, fxtScrapeOffRight, fxtRollOnRight, fxtScrapeOnRight}, W,
         [](int x, int, int c) { return x >= W - c; }},
        {{fxtPeelFromTop, fxtScrapeOffTop, fxtRollOnTop, fxtScrapeOnTop}, H, [](int, int y, int c) { return y < c; }},
        {{fxtPeelFromBottom, fxtScrapeOffBottom, fxtRollOnBottom, fxtScrapeOnBottom}, H,
         [](int, int y, int c) { return y >= H - c; }},
    };
    for (const auto& c : cases)
        for (int effect : c.effects)
            ExpectNewRegion(effect, W, H, c.extent, 1, c.isNew);
}

TEST(PeelTransitions, FlapsAndRollsShowTheirPictureReversed)
{
    // What column x of a frame shows, at position c with the roll's flat part at b.
    using Expected = std::function<int(int x, int c, int b)>;
    const auto flap = [](int x, int c) { return Old + 2 * c - 1 - x; };
    const auto roll = [](int x, int c, int b) {
        if (b < 0)
            return New + 2 * c - 1 - x;
        return x < b ? New + x : New + W - 1 - (x - b);
    };
    struct Case { int effect; Expected expected; };
    const Case cases[] = {
        {fxtPeelFromLeft, [=](int x, int c, int) { return x < c ? New + x : x < 2 * c ? flap(x, c) : Old + x; }},
        {fxtScrapeOffLeft,
         [=](int x, int c, int) { return x < c ? New + W - c + x : x < 2 * c ? flap(x, c) : Old + x; }},
        {fxtRollOnLeft, [=](int x, int c, int b) { return x < c ? roll(x, c, b) : Old + x; }},
        {fxtScrapeOnLeft, [=](int x, int c, int b) { return x < c ? roll(x, c, b) : Old + x - c; }},
    };
    for (const auto& k : cases) {
        TransitionRecorder recorder;
        recorder.Run(k.effect, ColumnCoded(W, 2, Old), ColumnCoded(W, 2, New));
        const auto flat = RollFlatPositions(recorder, W);
        const double rate = W * recorder.speed * 0.25;
        for (std::size_t f = 0; f + 1 < recorder.frames.size(); f += 7) {
            const int c = static_cast<int>(recorder.PositionOfFrame(f, rate));
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(CodeAt(recorder.frames[f], x), k.expected(x, c, flat[f]))
                    << "transition " << k.effect << " frame " << f << " column " << x << " at " << c << ","
                    << flat[f];
        }
    }
}

TEST(PeelTransitions, OppositeEdgesAreMirrorImages)
{
    struct Case { int effect, mirror; bool leftRight; };
    const Case cases[] = {
        {fxtPeelFromLeft, fxtPeelFromRight, true},     {fxtPeelFromTop, fxtPeelFromBottom, false},
        {fxtScrapeOffLeft, fxtScrapeOffRight, true},   {fxtScrapeOffTop, fxtScrapeOffBottom, false},
        {fxtRollOnLeft, fxtRollOnRight, true},         {fxtRollOnTop, fxtRollOnBottom, false},
        {fxtScrapeOnLeft, fxtScrapeOnRight, true},     {fxtScrapeOnTop, fxtScrapeOnBottom, false},
    };
    const QImage old = PixelCoded(0);
    const QImage fresh = PixelCoded(W * H);
    for (const auto& c : cases) {
        TransitionRecorder straight;
        straight.Run(c.effect, old, fresh);
        TransitionRecorder mirrored;
        mirrored.Run(c.mirror, old.mirrored(c.leftRight, !c.leftRight), fresh.mirrored(c.leftRight, !c.leftRight));
        ASSERT_EQ(straight.frames.size(), mirrored.frames.size()) << c.effect;
        for (std::size_t k = 0; k < straight.frames.size(); ++k)
            ASSERT_EQ(straight.frames[k].mirrored(c.leftRight, !c.leftRight), mirrored.frames[k])
                << c.effect << " frame " << k;
    }
}
