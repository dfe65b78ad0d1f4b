#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "components/FXTransitionEngine.h"
#include "components/KyvFXImageCore.h"
#include "components/transitions/RoutineTable.h"
#include "support/SolidImage.h"

using testsupport::Solid;

namespace {

constexpr QRgb OldColor = 0xFF203040;
constexpr QRgb NewColor = 0xFFC0B0A0;
constexpr std::uint32_t FrameStep = 10;

// A picture whose every pixel tells where it came from: red and green carry x and y, blue which picture.
QImage Numbered(int w, int h, int tag)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x, y, tag));
    return image;
}

QRgb OldAt(int x, int y) { return qRgb(x, y, 1); }
QRgb NewAt(int x, int y) { return qRgb(x, y, 2); }

// The transitions that move or uncover the pictures along lines and rectangles.
std::vector<int> StraightTransitions()
{
    const std::pair<int, int> ranges[] = {{6, 21}, {26, 47}, {66, 87}, {91, 96}, {145, 168}, {181, 198}};
    std::vector<int> numbers;
    for (const auto& [first, last] : ranges)
        for (int n = first; n <= last; ++n)
            numbers.push_back(n);
    return numbers;
}

// One transition driven by a clock that moves FrameStep milliseconds per frame; every frame is kept.
struct Recording {
    std::vector<QImage> frames;  // what the screen showed, the engine's final copy included
    std::vector<std::uint32_t> times; // elapsed milliseconds at each frame
    int routineFrames = 0;
    std::uint32_t elapsed = 0;
    QImage work;
};

struct RunOptions {
    int speed = 5;
    int cancelAfter = -1; // frames after which the run is cancelled
    std::uint32_t seed = 1;
    std::uint32_t frameStep = FrameStep; // milliseconds between frames
};

Recording Record(int transition, const QImage& oldImage, const QImage& newImage, const RunOptions& options = {})
{
    Recording rec;
    const std::uint32_t start = 0xFFFFF000u; // the clock wraps during the run
    std::uint32_t now = start;
    bool cancelled = false;
    TFXHost host;
    host.Clock = [&] { return now; };
    host.Sleep = [&](std::uint32_t) { now += options.frameStep; };
    host.ShowFrame = [&](const QImage& frame) {
        rec.frames.push_back(frame.copy());
        rec.times.push_back(now - start);
        if (options.cancelAfter >= 0 && static_cast<int>(rec.frames.size()) >= options.cancelAfter)
            cancelled = true;
    };
    host.ProcessMessages = [] {};
    QImage work = oldImage.copy();
    QImage prev(oldImage.size(), QImage::Format_RGB32);
    prev.fill(0xFF000000);
    TFXGenerator generator(options.seed);
    TFXTransitionRun run(host, work, newImage, prev, transition, options.speed, true, cancelled, generator);
    rec.routineFrames = RunTransition(run, &RoutineFor);
    rec.elapsed = now - start;
    rec.work = work;
    return rec;
}

Recording RecordSolid(int transition, int w, int h, const RunOptions& options = {})
{
    return Record(transition, Solid(w, h, OldColor), Solid(w, h, NewColor), options);
}

struct ColorCount {
    long long fresh = 0;   // pixels of the new colour
    long long foreign = 0; // pixels of neither colour
};

ColorCount CountColors(const QImage& frame)
{
    ColorCount count;
    for (int y = 0; y < frame.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            count.fresh += line[x] == NewColor ? 1 : 0;
            count.foreign += line[x] != NewColor && line[x] != OldColor ? 1 : 0;
        }
    }
    return count;
}

bool IsRandomLines(int transition)
{
    return transition == 197 || transition == 198;
}

} // namespace

TEST(StraightTransitions, GoFromTheOldPictureToTheNewOneWithoutOtherColours)
{
    struct Size { int w, h; };
    const Size sizes[] = {{64, 48}, {47, 13}, {1, 1}, {1, 300}, {300, 1}};
    for (int transition : StraightTransitions()) {
        const TFXDispatchRow* row = DispatchRowFor(transition);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(RoutineFor(row->Routine), nullptr) << transition;
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(transition) + " at " + std::to_string(size.w) + "x" +
                         std::to_string(size.h));
            const Recording rec = RecordSolid(transition, size.w, size.h);
            const long long all = static_cast<long long>(size.w) * size.h;
            ASSERT_EQ(rec.frames.size(), static_cast<std::size_t>(rec.routineFrames) + 1);
            long long before = 0;
            bool mixed = false;
            for (std::size_t i = 0; i < rec.frames.size(); ++i) {
                const ColorCount count = CountColors(rec.frames[i]);
                ASSERT_EQ(count.foreign, 0) << "frame " << i;
                ASSERT_GE(count.fresh, before) << "frame " << i;
                before = count.fresh;
                mixed = mixed || (count.fresh > 0 && count.fresh < all);
            }
            const ColorCount first = CountColors(rec.frames.front());
            if (rec.routineFrames > 0 && IsRandomLines(transition)) {
                EXPECT_LE(first.fresh, 6LL * (transition == 197 ? size.w : size.h)) << "one line at most";
            } else if (rec.routineFrames > 0) {
                EXPECT_EQ(first.fresh, 0) << "the first frame shows the old picture";
            }
            EXPECT_EQ(CountColors(rec.frames.back()).fresh, all);
            EXPECT_EQ(rec.work, Solid(size.w, size.h, NewColor));
            if (size.w == 64) {
                EXPECT_TRUE(mixed) << "the change is animated";
            }
        }
    }
}

// Called directly on an image without area (the engine never does so), a routine returns at once.
TEST(StraightTransitions, ImagesWithoutAreaEndAtOnce)
{
    struct Size { int w, h; };
    for (int transition : StraightTransitions()) {
        for (const Size size : {Size{0, 0}, Size{0, 10}, Size{10, 0}}) {
            std::uint32_t now = 0;
            int frames = 0;
            bool cancelled = false;
            TFXHost host;
            host.Clock = [&] { return now; };
            host.Sleep = [&](std::uint32_t) { now += FrameStep; };
            host.ShowFrame = [&](const QImage&) { cancelled = ++frames > 1000; };
            QImage work = Solid(size.w, size.h, OldColor);
            const QImage curr = Solid(size.w, size.h, NewColor);
            QImage prev = work.copy();
            TFXGenerator generator(1);
            TFXTransitionRun run(host, work, curr, prev, transition, 5, false, cancelled, generator);
            const TFXDispatchRow* row = DispatchRowFor(transition);
            RoutineFor(row->Routine)(run, EvaluateArgs(*row, size.w, size.h));
            EXPECT_EQ(frames, 0) << transition << " at " << size.w << "x" << size.h;
        }
    }
}

TEST(StraightTransitions, CancelKeepsThePartialFrame)
{
    for (int transition : StraightTransitions()) {
        SCOPED_TRACE(transition);
        RunOptions options;
        options.cancelAfter = 4;
        const Recording rec = RecordSolid(transition, 64, 48, options);
        // The frame in progress is finished (a slat is completed), then the routine returns.
        EXPECT_LE(rec.frames.size(), 5u);
        EXPECT_EQ(rec.work, rec.frames.back());
        EXPECT_NE(rec.work, Solid(64, 48, NewColor));
    }
}

TEST(StraightTransitions, DurationFollowsTheSpeed)
{
    struct Case { int transition; int w, h; int speed; std::uint32_t ms; };
    const Case cases[] = {
        // From an edge, from the centre line and in opposite bands: 4 / speed seconds whatever the size.
        {6, 800, 2, 1, 4000}, {9, 2, 600, 10, 400}, {18, 37, 3, 5, 800}, {20, 3, 5000, 5, 800},
        {26, 800, 2, 5, 800}, {29, 2, 601, 2, 2000}, {40, 33, 2, 10, 400}, {145, 80, 60, 4, 1000},
        {152, 3, 999, 5, 800},
        // Along the diagonal: 6 / speed seconds per diagonal for one corner, 8 / speed for all four.
        {66, 80, 60, 5, 960}, {85, 60, 80, 5, 720}, {95, 300, 1, 10, 600}, {42, 80, 60, 5, 640},
        {96, 80, 60, 1, 3200},
        // Slats: 1 / speed seconds each, one after the other.
        {161, 64, 48, 1, 8000}, {168, 40, 30, 5, 1600},
        // Staircases: 8 / speed seconds, the closing ones 4 / speed.
        {181, 96, 48, 5, 1600}, {184, 2, 600, 10, 800}, {189, 96, 48, 5, 800}, {181, 5, 40, 5, 1600},
        // Snake: 8 bands of 1 / (2 x speed) seconds, one after the other, and a frame showing the last.
        {195, 80, 64, 5, 800}, {193, 30, 600, 1, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        RunOptions options;
        options.speed = c.speed;
        const Recording rec = RecordSolid(c.transition, c.w, c.h, options);
        EXPECT_GE(rec.elapsed, c.ms);
        EXPECT_LT(rec.elapsed, c.ms + 2 * FrameStep);
    }
}

// At 100 pixels per second along an 80-pixel lane the new picture has come in i pixels in frame i; each
// column (or row) of every frame shows exactly the pixel the manner of movement puts there.
TEST(StraightTransitions, EdgeMannersPlaceEachPixel)
{
    enum Manner { Wipe, SlideIn, SlideOut, Push };
    struct Case { int transition; Manner manner; bool rows; bool fromEnd; };
    const Case cases[] = {
        {6, Wipe, false, false},     {7, Wipe, false, true},       {8, Wipe, true, false},
        {9, Wipe, true, true},       {10, SlideIn, false, false},  {11, SlideIn, false, true},
        {12, SlideIn, true, false},  {13, SlideIn, true, true},    {14, SlideOut, false, true},
        {15, SlideOut, false, false}, {16, SlideOut, true, true},  {17, SlideOut, true, false},
        {18, Push, false, true},     {19, Push, false, false},     {20, Push, true, true},
        {21, Push, true, false},
    };
    constexpr int Length = 80;
    constexpr int Across = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        const int w = c.rows ? Across : Length;
        const int h = c.rows ? Length : Across;
        const Recording rec = Record(c.transition, Numbered(w, h, 1), Numbered(w, h, 2));
        ASSERT_EQ(rec.routineFrames, 80);
        for (int p = 0; p < rec.routineFrames; p += 7) {
            const QImage& frame = rec.frames[static_cast<std::size_t>(p)];
            for (int along = 0; along < Length; ++along) {
                // Positions counted from the edge at which the new picture enters.
                const int a = c.fromEnd ? Length - 1 - along : along;
                const bool isNew = a < p;
                int source = a;
                if (isNew && (c.manner == SlideIn || c.manner == Push))
                    source = Length - p + a;
                if (!isNew && (c.manner == SlideOut || c.manner == Push))
                    source = a - p;
                source = c.fromEnd ? Length - 1 - source : source;
                for (int k = 0; k < Across; ++k) {
                    const int x = c.rows ? k : along;
                    const int y = c.rows ? along : k;
                    const QRgb expected = c.rows ? (isNew ? NewAt(k, source) : OldAt(k, source))
                                                 : (isNew ? NewAt(source, k) : OldAt(source, k));
                    ASSERT_EQ(frame.pixel(x, y), expected) << "frame " << p << " at " << x << "," << y;
                }
            }
        }
    }
}

// Which columns of row 0 (or rows of column 0) are new in each frame, for the split and the opposite bands.
TEST(StraightTransitions, SplitsAndOppositeBandsMirrorTheirHalves)
{
    struct Case { int transition; int w, h; };
    const Case cases[] = {{26, 81, 2}, {28, 81, 2}, {27, 2, 81}, {29, 2, 81}, {145, 80, 4}, {146, 4, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        const Recording rec = RecordSolid(c.transition, c.w, c.h);
        const bool rows = c.h > c.w;
        const int length = rows ? c.h : c.w;
        const int half = length / 2;
        ASSERT_GT(rec.routineFrames, 10);
        for (int i = 0; i < rec.routineFrames; ++i) {
            const QImage& frame = rec.frames[static_cast<std::size_t>(i)];
            const int p = static_cast<int>(rec.times[static_cast<std::size_t>(i)] * half * 5 / 4 / 1000);
            for (int a = 0; a < length; ++a) {
                const QRgb first = rows ? frame.pixel(0, a) : frame.pixel(a, 0);
                const QRgb last = rows ? frame.pixel(c.w - 1, a) : frame.pixel(a, c.h - 1);
                switch (c.transition) {
                case 26: case 27: // from the centre line outwards; the wider second half ends a line short
                    ASSERT_EQ(first == NewColor, a >= half - p && a < half + p) << i << " " << a;
                    break;
                case 28: case 29: // from both edges inwards, equally wide
                    ASSERT_EQ(first == NewColor, a < p || a >= length - p) << i << " " << a;
                    break;
                default: { // the first band from the start, the second from the end, at the pace of the extent
                    const int q = static_cast<int>(rec.times[static_cast<std::size_t>(i)] * length * 5 / 4 / 1000);
                    ASSERT_EQ(first == NewColor, a < q) << i << " " << a;
                    ASSERT_EQ(last == NewColor, a >= length - q) << i << " " << a;
                }
                }
                if (c.transition < 145) {
                    ASSERT_EQ(first, last) << "halves move across the whole image";
                }
            }
        }
    }
}

namespace {

// Positions of the corner routines in a frame shown `ms` after the start.
struct Diagonal {
    int c, d;
};

Diagonal DiagonalAt(std::uint32_t ms, int w, int h, double divisor)
{
    const double rate = std::sqrt(static_cast<double>(w * w + h * h)) * 5 / divisor;
    const int c = static_cast<int>(ms * rate / 1000);
    return {c, c * h / w};
}

bool In(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

bool IsAllCorners(int transition)
{
    return (transition >= 42 && transition <= 47) || transition == 82 || transition == 87 || transition == 91 ||
           transition == 96;
}

} // namespace

// Which pixels show the new picture in each frame: c x d at a corner, all but what the old picture keeps,
// four corners, a cross, the centre or a border.
TEST(StraightTransitions, CornerShapesFollowTheDiagonal)
{
    using Shape = std::function<bool(int x, int y, int c, int d, int w, int h)>;
    const auto corner = [](bool right, bool bottom) -> Shape {
        return [=](int x, int y, int c, int d, int w, int h) {
            return In(x, y, right ? w - c : 0, bottom ? h - d : 0, right ? w : c, bottom ? h : d);
        };
    };
    const auto closingOn = [](bool right, bool bottom) -> Shape {
        return [=](int x, int y, int c, int d, int w, int h) {
            return !In(x, y, right ? c : 0, bottom ? d : 0, right ? w : w - c, bottom ? h : h - d);
        };
    };
    const Shape corners = [](int x, int y, int c, int d, int w, int h) {
        return (x < c || x >= w - c) && (y < d || y >= h - d);
    };
    const Shape cross = [](int x, int y, int c, int d, int w, int h) {
        return (x >= w / 2 - c && x < w / 2 + c) || (y >= h / 2 - d && y < h / 2 + d);
    };
    const Shape centre = [](int x, int y, int c, int d, int w, int h) {
        return In(x, y, w / 2 - c, h / 2 - d, w / 2 + c, h / 2 + d);
    };
    const Shape border = [](int x, int y, int c, int d, int w, int h) {
        return !In(x, y, c, d, w - c, h - d);
    };
    struct Case { int transition; Shape shape; };
    std::vector<Case> cases = {{42, corners}, {44, corners}, {43, cross}, {45, cross}, {46, centre},
                               {91, centre}, {96, centre}, {47, border}, {82, border}, {87, border}};
    for (int i = 0; i < 4; ++i) {
        const bool right = (i & 1) != 0;
        const bool bottom = (i & 2) != 0;
        for (int first : {66, 74, 92})
            cases.push_back({first + i, corner(right, bottom)});
        for (int first : {70, 78, 83})
            cases.push_back({first + i, closingOn(right, bottom)});
    }
    struct Size { int w, h; };
    for (const Size size : {Size{40, 30}, Size{23, 37}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.transition) + " at " + std::to_string(size.w));
            const Recording rec = RecordSolid(c.transition, size.w, size.h);
            ASSERT_GT(rec.routineFrames, 10);
            for (int i = 0; i < rec.routineFrames; ++i) {
                const auto at = static_cast<std::size_t>(i);
                const Diagonal p = DiagonalAt(rec.times[at], size.w, size.h, IsAllCorners(c.transition) ? 8 : 6);
                for (int y = 0; y < size.h; ++y)
                    for (int x = 0; x < size.w; ++x)
                        ASSERT_EQ(rec.frames[at].pixel(x, y) == NewColor, c.shape(x, y, p.c, p.d, size.w, size.h))
                            << "frame " << i << " at " << x << "," << y << " c=" << p.c << " d=" << p.d;
            }
        }
    }
}

// Where the moving pictures come from: the new one slides in from the far side, the old one keeps its
// content while it moves by the frame's own step, also where source and target overlap.
TEST(StraightTransitions, CornerSlidesCarryThePictures)
{
    constexpr int W = 80;
    constexpr int H = 60;
    constexpr int HW = W / 2;
    constexpr int HH = H / 2;
    using Source = std::function<QRgb(int x, int y, int c, int d)>; // 0: not checked
    struct Case { int transition; Source source; };
    const Case cases[] = {
        {74, [](int x, int y, int c, int d) { return x < c && y < d ? NewAt(W - c + x, H - d + y) : 0; }},
        {77, [](int x, int y, int c, int d) { return x >= W - c && y >= H - d ? NewAt(x - W + c, y - H + d) : 0; }},
        {78, [](int x, int y, int c, int d) { return x < W - c && y < H - d ? OldAt(x + c, y + d) : 0; }},
        {81, [](int x, int y, int c, int d) { return x >= c && y >= d ? OldAt(x - c, y - d) : 0; }},
        {44, [](int x, int y, int c, int d) { return x < c && y < d ? NewAt(HW - c + x, HH - d + y) : 0; }},
        {45, [](int x, int y, int c, int d) { return x >= HW + c && y >= HH + d ? OldAt(x - c, y - d) : 0; }},
        {46, [](int x, int y, int c, int d) {
             return In(x, y, HW, HH, HW + c, HH + d) ? NewAt(x + HW - c, y + HH - d) : 0;
         }},
        {47, [](int x, int y, int c, int d) { return In(x, y, c, d, HW, HH) ? OldAt(x - c, y - d) : 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        const Recording rec = Record(c.transition, Numbered(W, H, 1), Numbered(W, H, 2));
        for (int i = 0; i < rec.routineFrames; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const Diagonal p = DiagonalAt(rec.times[at], W, H, IsAllCorners(c.transition) ? 8 : 6);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const QRgb expected = c.source(x, y, p.c, p.d);
                    if (expected != 0) {
                        ASSERT_EQ(rec.frames[at].pixel(x, y), expected) << "frame " << i << " at " << x << "," << y;
                    }
                }
        }
    }
}

// The squeezing corners show, at every pixel of the squeezed rectangle, the pixel of the whole picture under
// its centre: column (2 x offset + 1) x width / (2 x rectangle width), and alike for rows.
TEST(StraightTransitions, CornerSqueezesTakeThePixelUnderEachCentre)
{
    // A size at which rounding the scale to a fixed-point step picks a neighbouring pixel now and then.
    constexpr int W = 120;
    constexpr int H = 90;
    using Area = std::function<QRect(int c, int d)>;
    struct Case { int transition; bool squeezesOld; Area area; };
    const Case cases[] = {
        {92, false, [](int c, int d) { return FXRect(0, 0, c, d); }},
        {95, false, [](int c, int d) { return FXRect(W - c, H - d, W, H); }},
        {91, false, [](int c, int d) { return FXRect(W / 2 - c, H / 2 - d, W / 2 + c, H / 2 + d); }},
        {83, true, [](int c, int d) { return FXRect(0, 0, W - c, H - d); }},
        {86, true, [](int c, int d) { return FXRect(c, d, W, H); }},
        {82, true, [](int c, int d) { return FXRect(c, d, W - c, H - d); }},
    };
    const auto squeezed = [](int offset, int size, int whole) {
        return (2 * offset + 1) * whole / (2 * size);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        const Recording rec = Record(c.transition, Numbered(W, H, 1), Numbered(W, H, 2));
        ASSERT_GT(rec.routineFrames, 10);
        for (int i = 0; i < rec.routineFrames; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const Diagonal p = DiagonalAt(rec.times[at], W, H, IsAllCorners(c.transition) ? 8 : 6);
            const QRect area = c.area(p.c, p.d);
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const int sx = squeezed(x - area.left(), area.width(), W);
                    const int sy = squeezed(y - area.top(), area.height(), H);
                    const QRgb expected = c.squeezesOld ? OldAt(sx, sy) : NewAt(sx, sy);
                    ASSERT_EQ(rec.frames[at].pixel(x, y), expected) << "frame " << i << " at " << x << "," << y;
                }
        }
    }
}

namespace {

// How far the new colour reaches into a band: the pixels of [from, to) across and [0, length) along, with
// along positions counted from `fromEnd`'s side. -1 when the new pixels are not one run from that side.
int RunFrom(const QImage& frame, bool alongRows, int from, int to, int length, bool fromEnd)
{
    int reach = -1;
    for (int across = from; across < to; ++across) {
        int run = 0;
        while (run < length) {
            const int along = fromEnd ? length - 1 - run : run;
            const QRgb pixel = alongRows ? frame.pixel(across, along) : frame.pixel(along, across);
            if (pixel != NewColor)
                break;
            ++run;
        }
        for (int rest = run; rest < length; ++rest) {
            const int along = fromEnd ? length - 1 - rest : rest;
            const QRgb pixel = alongRows ? frame.pixel(across, along) : frame.pixel(along, across);
            if (pixel == NewColor)
                return -1;
        }
        if (reach >= 0 && run != reach)
            return -1;
        reach = run;
    }
    return reach;
}

} // namespace

// The slats are taken one after the other: those before the moving one are complete, those after untouched.
TEST(StraightTransitions, SlatsMoveOneAfterTheOther)
{
    for (int transition = 153; transition <= 168; ++transition) {
        SCOPED_TRACE(transition);
        const bool sideways = ((transition - 153) % 4) < 2;
        const int w = 64;
        const int h = 48;
        const int across = sideways ? h : w;
        const Recording rec = RecordSolid(transition, w, h);
        int active = 0;
        for (const QImage& frame : rec.frames) {
            int complete = 0;
            bool untouchedAfter = true;
            for (int slat = 0; slat < 8; ++slat) {
                QRect area = sideways ? FXRect(0, slat * across / 8, w, (slat + 1) * across / 8)
                                      : FXRect(slat * across / 8, 0, (slat + 1) * across / 8, h);
                const ColorCount count = CountColors(frame.copy(area));
                const long long all = static_cast<long long>(area.width()) * area.height();
                if (slat == complete && count.fresh == all)
                    ++complete;
                else if (slat > complete && count.fresh > 0)
                    untouchedAfter = false;
            }
            ASSERT_TRUE(untouchedAfter);
            ASSERT_GE(complete, active);
            active = complete;
        }
        EXPECT_EQ(active, 8);
    }
}

TEST(StraightTransitions, CancelledSlatsEndWithTheSlatInProgress)
{
    // 20 frames per slat at 64 pixels: cancelling in the 70th frame stops in slat 3 of 0 to 7, which is
    // completed in one more frame.
    RunOptions options;
    options.cancelAfter = 70;
    const Recording rec = RecordSolid(161, 64, 48, options);
    EXPECT_EQ(rec.frames.size(), 71u);
    EXPECT_EQ(CountColors(rec.work.copy(0, 0, 64, 24)).fresh, 64 * 24);
    EXPECT_EQ(CountColors(rec.work.copy(0, 24, 64, 24)).fresh, 0);
}

// Band k of a staircase shows P - k x (step width) pixels of the new picture once P has passed k + 1 step
// widths, the first band from the start; the closing variants add a mirrored staircase from the other side.
// Slow frames that move P by more than a step width at a time change nothing of that.
TEST(StraightTransitions, StepsFormAStaircase)
{
    struct Stair { bool mirrored, fromEnd; };
    struct Case { int transition; bool alongRows; std::vector<Stair> stairs; };
    const Case cases[] = {
        {181, false, {{false, false}}},
        {182, false, {{false, true}}},
        {183, true, {{false, false}}},
        {186, false, {{true, true}}},
        {187, true, {{true, false}}},
        {189, false, {{false, false}, {true, true}}},
        {192, true, {{false, true}, {true, false}}},
    };
    constexpr int E = 96;
    constexpr int A = 48;
    constexpr int StepWidth = E / 12;
    struct Pace { int speed; std::uint32_t frameStep; };
    for (const Pace pace : {Pace{5, 10}, Pace{10, 70}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.transition) + " every " + std::to_string(pace.frameStep) + " ms");
            const int w = c.alongRows ? A : E;
            const int h = c.alongRows ? E : A;
            RunOptions options;
            options.speed = pace.speed;
            options.frameStep = pace.frameStep;
            const Recording rec = RecordSolid(c.transition, w, h, options);
            ASSERT_GT(rec.routineFrames, 5);
            for (int i = 0; i < rec.routineFrames; ++i) {
                const auto at = static_cast<std::size_t>(i);
                const int p = static_cast<int>(rec.times[at] * E * static_cast<std::uint32_t>(pace.speed) / 4 / 1000);
                QImage expected = Solid(w, h, OldColor);
                for (int band = 0; band < 12; ++band) {
                    const bool started = band == 0 || p / StepWidth > band;
                    const int reach = started ? std::clamp(p - band * StepWidth, 0, E) : 0;
                    for (const Stair& stair : c.stairs) {
                        const int y0 = band * A / 12;
                        const int y1 = (band + 1) * A / 12;
                        const int from = stair.mirrored ? A - y1 : y0;
                        const int to = stair.mirrored ? A - y0 : y1;
                        const int a0 = stair.fromEnd ? E - reach : 0;
                        const QRect r =
                            c.alongRows ? FXRect(from, a0, to, a0 + reach) : FXRect(a0, from, a0 + reach, to);
                        FXCopyRect(expected, r.topLeft(), Solid(w, h, NewColor), r);
                    }
                }
                ASSERT_EQ(rec.frames[at], expected) << "frame " << i << " at P = " << p;
            }
        }
    }
}

// The bands fill in order, each from the end opposite to the one before.
TEST(StraightTransitions, SnakeTurnsAtEveryBand)
{
    struct Case { int transition; bool columns; bool reversed; bool firstFromEnd; };
    const Case cases[] = {
        {193, true, false, true},   // columns left to right, the first from the bottom up
        {194, true, true, false},   // right to left, the first from the top down
        {195, false, false, true},  // rows top to bottom, the first from the right
        {196, false, true, false},  // bottom to top, the first from the left
    };
    constexpr int W = 64;
    constexpr int H = 48;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        const Recording rec = RecordSolid(c.transition, W, H);
        const int span = c.columns ? W : H;
        const int length = c.columns ? H : W;
        int reached = 0;
        for (int i = 0; i < rec.routineFrames; ++i) {
            const QImage& frame = rec.frames[static_cast<std::size_t>(i)];
            int complete = 0;
            for (int order = 0; order < 8; ++order) {
                const int slot = c.reversed ? 7 - order : order;
                const bool fromEnd = c.firstFromEnd == (order % 2 == 0);
                const int reach = RunFrom(frame, c.columns, slot * span / 8, (slot + 1) * span / 8, length, fromEnd);
                ASSERT_GE(reach, 0) << "frame " << i << " band " << order;
                if (order > complete) {
                    ASSERT_EQ(reach, 0) << "frame " << i << " band " << order;
                }
                complete += reach == length && order == complete ? 1 : 0;
            }
            ASSERT_GE(complete, reached);
            reached = complete;
        }
        EXPECT_EQ(reached, 8);
    }
}

TEST(StraightTransitions, RandomLinesShowOneLinePerFrameAtAnySpeed)
{
    for (int transition : {197, 198}) {
        SCOPED_TRACE(transition);
        const bool rows = transition == 197;
        const int w = 64;
        const int h = 48;
        const int lineLength = rows ? w : h;
        RunOptions slow;
        slow.speed = 1;
        slow.seed = 7;
        RunOptions fast = slow;
        fast.speed = 10;
        const Recording rec = RecordSolid(transition, w, h, slow);
        long long before = 0;
        for (int i = 0; i < rec.routineFrames; ++i) {
            const long long now = CountColors(rec.frames[static_cast<std::size_t>(i)]).fresh;
            const long long added = now - before;
            ASSERT_EQ(added % lineLength, 0);
            ASSERT_GE(added / lineLength, 1);
            ASSERT_LE(added / lineLength, 6);
            before = now;
        }
        EXPECT_LE(static_cast<long long>(w) * h - before, 6LL * lineLength) << "one line is left";
        EXPECT_EQ(RecordSolid(transition, w, h, fast).frames, rec.frames) << "the pace is the frames'";
        RunOptions otherSeed = slow;
        otherSeed.seed = 8;
        EXPECT_NE(RecordSolid(transition, w, h, otherSeed).frames, rec.frames);
    }
    // One pixel is one line, left to the final copy.
    EXPECT_EQ(RecordSolid(197, 10, 1).routineFrames, 0);
    EXPECT_EQ(RecordSolid(198, 1, 10).routineFrames, 0);
}

// The FX image finds every family through its own routine table and animates the change.
TEST(StraightTransitions, TheImageRunsThemThroughItsRoutineTable)
{
    for (int transition : {6, 26, 145, 42, 66, 153, 181, 193, 197}) {
        SCOPED_TRACE(transition);
        TKyvFXImageCore image;
        std::uint32_t now = 0;
        std::vector<QImage> frames;
        image.Host().Clock = [&] { return now; };
        image.Host().Sleep = [&](std::uint32_t) { now += FrameStep; };
        image.Host().ShowFrame = [&](const QImage& frame) { frames.push_back(frame.copy()); };
        image.Resize(64, 48);
        image.SetPicture(Solid(64, 48, OldColor));
        image.SetTransEffect(static_cast<TFXTransition>(transition));
        frames.clear();
        image.SetPicture(Solid(64, 48, NewColor));
        ASSERT_GT(frames.size(), 5u);
        EXPECT_LE(CountColors(frames[1]).fresh * 8, 64 * 48) << "the first frame is mostly old";
        EXPECT_EQ(image.Work(), Solid(64, 48, NewColor));
    }
}
