#include <vector>

#include <gtest/gtest.h>

#include "transitions_recorder.h"

namespace {

std::vector<int> Range(int first, int last)
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

// A control whose width and height are no multiples of the band counts, so the last band reaches past it.
constexpr int W = 100;
constexpr int H = 60;

} // namespace

TEST(BandTransitions, RunFromOldToNewInTwoColours)
{
    std::vector<int> effects = Range(fxtBlindsLeft, fxtVertInterlace);
    const auto blinds = Range(fxtCloseBlindsLeft, fxtPushBlindsBottom);
    effects.insert(effects.end(), blinds.begin(), blinds.end());
    ExpectSolidRuns(effects);
}

TEST(BandTransitions, NewPictureCoversTheSweptPartOfEveryBand)
{
    const int aw = W / 12 + 1; // blinds and gate bands that are columns
    const int ah = H / 12 + 1; // ... that are rows
    const int cw = W / 8 + 1;
    const int ch = H / 8 + 1;
    // In the second half of a checkerboard the strips carry on into the cells of the other colour.
    const auto board = [](int j, int r, int offset, int size, int P, bool fromEnd) {
        const int swept = (j + r) % 2 == 1 ? P : P - size;
        return fromEnd ? offset >= size - swept : offset < swept;
    };
    struct Case {
        std::vector<int> effects;
        int extent;
        double factor;
        NewRegionRule isNew;
        QRect checked = {};
    };
    // The last blind reaches past the edge: the parts that move in from beyond it arrive late there.
    const QRect fullColumnBlinds(0, 0, 11 * aw, H);
    const QRect fullRowBlinds(0, 0, W, 11 * ah);
    const Case cases[] = {
        {{fxtBlindsLeft, fxtCloseBlindsLeft, fxtOpenBlindsLeft, fxtPushBlindsLeft}, aw, 1,
         [=](int x, int, int d) { return x % aw >= aw - d; }, fullColumnBlinds},
        {{fxtBlindsRight, fxtCloseBlindsRight, fxtOpenBlindsRight, fxtPushBlindsRight}, aw, 1,
         [=](int x, int, int d) { return x % aw < d; }, fullColumnBlinds},
        {{fxtBlindsUp, fxtCloseBlindsTop, fxtOpenBlindsTop, fxtPushBlindsTop}, ah, 1,
         [=](int, int y, int d) { return y % ah >= ah - d; }, fullRowBlinds},
        {{fxtBlindsDown, fxtCloseBlindsBottom, fxtOpenBlindsBottom, fxtPushBlindsBottom}, ah, 1,
         [=](int, int y, int d) { return y % ah < d; }, fullRowBlinds},
        {{fxtGateWipeHorz, fxtGateSlideHorz, fxtGateSlideOutHorz, fxtGatePushHorz}, W, 1,
         [=](int x, int y, int p) { return (y / ah) % 2 == 0 ? x < p : x >= W - p; }},
        {{fxtGateWipeVert, fxtGateSlideVert, fxtGateSlideOutVert, fxtGatePushVert}, H, 1,
         [=](int x, int y, int p) { return (x / aw) % 2 == 0 ? y < p : y >= H - p; }},
        {{fxtCheckRight}, cw, 2, [=](int x, int y, int P) { return board(x / cw, y / ch, x % cw, cw, P, false); }},
        {{fxtCheckLeft}, cw, 2, [=](int x, int y, int P) { return board(x / cw, y / ch, x % cw, cw, P, true); }},
        {{fxtCheckDown}, ch, 2, [=](int x, int y, int P) { return board(x / cw, y / ch, y % ch, ch, P, false); }},
        {{fxtCheckUp}, ch, 2, [=](int x, int y, int P) { return board(x / cw, y / ch, y % ch, ch, P, true); }},
        {{fxtHorzInterlace}, W, 1, [=](int x, int y, int b) { return y % 2 == 0 ? x < b : x >= W - b; }},
        {{fxtVertInterlace}, H, 1, [=](int x, int y, int b) { return x % 2 == 0 ? y < b : y >= H - b; }},
    };
    for (const auto& c : cases)
        for (int effect : c.effects)
            ExpectNewRegion(effect, W, H, c.extent, c.factor, c.isNew, c.checked);
}

TEST(BandTransitions, SlidingBlindsMoveThePicturesWithinEachBlind)
{
    // Column-coded pictures: old column x is x, new column x is 1000 + x.
    QImage old(W, 4, QImage::Format_RGB32);
    QImage fresh(W, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < W; ++x) {
            old.setPixel(x, y, 0xFF000000u | static_cast<QRgb>(x));
            fresh.setPixel(x, y, 0xFF000000u | static_cast<QRgb>(1000 + x));
        }
    const int a = W / 12 + 1;
    // What column x of a frame at position d shows, within the blind that starts at s.
    struct Case { int effect; std::function<int(int x, int s, int d)> expected; };
    const Case cases[] = {
        {fxtBlindsLeft, [=](int x, int s, int d) { return x >= s + a - d ? 1000 + x : x; }},
        {fxtCloseBlindsLeft, [=](int x, int s, int d) { return x >= s + a - d ? 1000 + x - (a - d) : x; }},
        {fxtOpenBlindsLeft, [=](int x, int s, int d) { return x >= s + a - d ? 1000 + x : x + d; }},
        {fxtPushBlindsLeft, [=](int x, int s, int d) { return x >= s + a - d ? 1000 + x - (a - d) : x + d; }},
        {fxtPushBlindsRight, [=](int x, int s, int d) { return x < s + d ? 1000 + x + (a - d) : x - d; }},
    };
    for (const auto& c : cases) {
        TransitionRecorder recorder;
        recorder.Run(c.effect, old, fresh);
        const std::size_t k = recorder.frames.size() / 3;
        const int d = static_cast<int>(recorder.PositionOfFrame(k, a * 5 * 0.25));
        ASSERT_GT(d, 0);
        // The last blind reaches past the edge, where its moving parts are cut off; the full ones are exact.
        for (int x = 0; x < 11 * a; ++x)
            ASSERT_EQ(static_cast<int>(recorder.frames[k].pixel(x, 0) & 0xFFFFFF), c.expected(x, x / a * a, d))
                << "transition " << c.effect << " column " << x << " at " << d;
    }
}
