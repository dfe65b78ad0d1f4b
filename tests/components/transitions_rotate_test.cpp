#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "transitions_recorder.h"

namespace {

// Odd sizes, so the centre line of the turns about the middle belongs to neither half.
constexpr int W = 101;
constexpr int H = 61;

// The source column a nearest-pixel squeeze of `sourceSize` columns into `targetSize` shows at `offset`.
int Squeezed(int offset, int targetSize, int sourceSize)
{
    return (2 * offset + 1) * sourceSize / (2 * targetSize);
}

constexpr int Old = 0;     // old column x shows as x
constexpr int New = 1000;  // new column x shows as 1000 + x

} // namespace

TEST(RotateTransitions, RunFromOldToNewInTwoColours)
{
    std::vector<int> effects;
    for (int n = fxtRotateFromLeft; n <= fxtFoldVert; ++n)
        effects.push_back(n);
    ExpectSolidRuns(effects);
}

TEST(RotateTransitions, NewPictureCoversTheTurnedPart)
{
    const auto leading = [](int at, int b, int) { return at < b; };
    const auto trailing = [](int at, int b, int size) { return at >= size - b; };
    const auto centre = [](int at, int b, int size) { return at >= size / 2 - b / 2 && at < size / 2 + b / 2; };
    const auto sides = [](int at, int b, int size) { return at < b / 2 || at >= size - b / 2; };
    using Rule = std::function<bool(int at, int b, int size)>;
    struct Case { std::vector<int> columnEffects, rowEffects; Rule isNew; };
    const Case cases[] = {
        {{fxtRotateFromLeft, fxtUnfoldLeft, fxtRotateToRight, fxtFoldRight},
         {fxtRotateFromTop, fxtUnfoldTop, fxtRotateToBottom, fxtFoldBottom}, leading},
        {{fxtRotateFromRight, fxtUnfoldRight, fxtRotateToLeft, fxtFoldLeft},
         {fxtRotateFromBottom, fxtUnfoldBottom, fxtRotateToTop, fxtFoldTop}, trailing},
        {{fxtRotateInHorz, fxtUnfoldHorz, fxtRotSidesOutHorz}, {fxtRotateInVert, fxtUnfoldVert, fxtRotSidesOutVert},
         centre},
        {{fxtRotateOutHorz, fxtFoldHorz, fxtRotSidesInHorz}, {fxtRotateOutVert, fxtFoldVert, fxtRotSidesInVert},
         sides},
    };
    for (const auto& c : cases) {
        for (int effect : c.columnEffects)
            ExpectNewRegion(effect, W, H, W, 1, [&](int x, int, int b) { return c.isNew(x, b, W); });
        for (int effect : c.rowEffects)
            ExpectNewRegion(effect, W, H, H, 1, [&](int, int y, int b) { return c.isNew(y, b, H); });
    }
}

TEST(RotateTransitions, SqueezedAndSlidPicturesShowTheRightColumns)
{
    // What column x of a frame at position b shows, for a control `width` wide.
    using Expected = std::function<int(int x, int b, int width)>;
    struct Case { int effect; int width; Expected expected; };
    const Case cases[] = {
        {fxtRotateFromLeft, W, [](int x, int b, int w) { return x < b ? New + Squeezed(x, b, w) : Old + x; }},
        {fxtUnfoldLeft, W, [](int x, int b, int w) { return x < b ? New + Squeezed(x, b, w) : Old + x - b; }},
        {fxtRotateToLeft, W, [](int x, int b, int w) { return x < w - b ? Old + Squeezed(x, w - b, w) : New + x; }},
        {fxtFoldLeft, W,
         [](int x, int b, int w) { return x < w - b ? Old + Squeezed(x, w - b, w) : New + x - (w - b); }},
        {fxtFoldHorz, W,
         [](int x, int b, int w) {
             const int h = w / 2;
             const int e = b / 2;
             return x < e ? New + h - e + x : x >= w - e ? New + h + x - (w - e) : Old + Squeezed(x - e, w - 2 * e, w);
         }},
        // Both halves hold w / 2 columns: the left ones and the right ones, the middle column of an odd width
        // in neither.
        {fxtRotSidesInHorz, W,
         [](int x, int b, int w) {
             const int h = w / 2;
             const int e = b / 2;
             return x < e ? New + Squeezed(x, e, h) : x >= w - e ? New + w - h + Squeezed(x - (w - e), e, h) : Old + x;
         }},
        {fxtRotSidesInHorz, W - 1,
         [](int x, int b, int w) {
             const int h = w / 2;
             const int e = b / 2;
             return x < e ? New + Squeezed(x, e, h) : x >= w - e ? New + h + Squeezed(x - (w - e), e, h) : Old + x;
         }},
        {fxtRotSidesOutHorz, W,
         [](int x, int b, int w) {
             const int h = w / 2;
             const int e = b / 2;
             return x < h - e  ? Old + Squeezed(x, h - e, h)
                    : x < h + e ? New + x
                                : Old + w - h + Squeezed(x - (h + e), w - h - e, h);
         }},
    };
    for (const auto& c : cases) {
        TransitionRecorder recorder;
        recorder.Run(c.effect, ColumnCoded(c.width, 2, Old), ColumnCoded(c.width, 2, New));
        for (std::size_t k : {recorder.frames.size() / 4, recorder.frames.size() / 2, recorder.frames.size() - 2}) {
            const int b = static_cast<int>(recorder.PositionOfFrame(k, c.width * 5 * 0.25));
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(CodeAt(recorder.frames[k], x), c.expected(x, b, c.width))
                    << "transition " << c.effect << " width " << c.width << " column " << x << " at " << b;
        }
    }
}
