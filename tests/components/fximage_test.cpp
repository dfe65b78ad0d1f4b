#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "components/KyvFXImage.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "support/SolidImage.h"

using testsupport::Solid;

namespace {

constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Green = 0xFF00FF00;
constexpr QRgb Yellow = 0xFFFFFF00;

// Reveals the new image from the left at width x speed / 4 pixels per second, one frame per Flip.
void TestWipe(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int extent = args.Values[0];
    const double rate = extent * run.TransSpeed() * 0.25;
    for (std::int64_t p = 0; p < extent && !run.Cancelled(); p = run.Progress(rate)) {
        run.DupCurrToWork(FXRect(0, 0, static_cast<int>(p), run.Height()));
        run.Flip();
    }
}

void ThrowingRoutine(TFXTransitionRun& run, const TFXRoutineArgs&)
{
    run.Flip();
    throw std::runtime_error("routine failed");
}

// Drives the image with a clock that moves 10 ms per frame and records frames, events and repaints.
struct Harness {
    TKyvFXImageCore image;
    std::uint32_t now = 5000;
    std::vector<QImage> frames;
    std::vector<std::string> events;
    int invalidations = 0;
    std::function<void()> duringFrame;
    TFXRoutine edgeRoutine = &TestWipe;

    explicit Harness(int width = 40, int height = 30)
    {
        image.Host().Clock = [this] { return now; };
        image.Host().Sleep = [this](std::uint32_t) { now += 10; };
        image.Host().ShowFrame = [this](const QImage& frame) {
            frames.push_back(frame.copy());
            if (duringFrame)
                duringFrame();
        };
        image.OnInvalidate = [this] { ++invalidations; };
        image.OnTransitionStart = [this](TKyvFXImageCore& sender) {
            EXPECT_TRUE(sender.GetTransInProgress());
            events.push_back("start");
        };
        image.OnTransitionStop = [this](TKyvFXImageCore& sender) {
            EXPECT_TRUE(sender.GetTransInProgress());
            events.push_back("stop");
        };
        image.SetRoutineLookup([this](TFXRoutineId id) { return id == TFXRoutineId::Edge ? edgeRoutine : nullptr; });
        image.SetColor(platform::clBlue);
        image.Resize(width, height);
        Reset();
    }

    void Reset()
    {
        frames.clear();
        events.clear();
        invalidations = 0;
    }
};

int CountPixels(const QImage& image, QRgb color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == color ? 1 : 0;
    return count;
}

const std::vector<std::string> StartStop = {"start", "stop"};

} // namespace

TEST(FXImage, WritersClampAndIgnore)
{
    Harness h;
    auto& image = h.image;
    struct IntCase { const char* what; std::function<void(int)> set; std::function<int()> get; int before, write, after; };
    const IntCase cases[] = {
        {"percent low", [&](int v) { image.SetStretchPercent(v); }, [&] { return image.GetStretchPercent(); }, 100, 0, 1},
        {"percent high", [&](int v) { image.SetStretchPercent(v); }, [&] { return image.GetStretchPercent(); }, 50, 250, 100},
        {"speed low", [&](int v) { image.SetTransSpeed(v); }, [&] { return image.GetTransSpeed(); }, 5, 0, 1},
        {"speed high", [&](int v) { image.SetTransSpeed(v); }, [&] { return image.GetTransSpeed(); }, 5, 20, 10},
        {"overlap negative", [&](int v) { image.SetFrameOverlap(v); }, [&] { return image.GetFrameOverlap(); }, 3, -1, 3},
        {"rows zero", [&](int v) { image.SetPictureRows(v); }, [&] { return image.GetPictureRows(); }, 2, 0, 2},
        {"rows negative", [&](int v) { image.SetPictureRows(v); }, [&] { return image.GetPictureRows(); }, 2, -4, 2},
        {"cols zero", [&](int v) { image.SetPictureCols(v); }, [&] { return image.GetPictureCols(); }, 1, 0, 1},
    };
    for (const auto& c : cases) {
        c.set(c.before);
        c.set(c.write);
        EXPECT_EQ(c.get(), c.after) << c.what;
    }
    image.SetStretchRadius(1.5f);
    image.SetStretchRadius(-0.5f);
    EXPECT_EQ(image.GetStretchRadius(), 1.5f);
    EXPECT_EQ(image.GetPictureList().Count(), 2);
}

TEST(FXImage, GridWriterResizesTheListWithOneRender)
{
    Harness h;
    auto& image = h.image;
    image.SetPictureRows(2);
    image.SetPictureCols(2);
    for (int i = 0; i < 4; ++i)
        image.GetPictureList().SetPicture(i, Solid(3, 3, 0xFF000000u + static_cast<QRgb>(i)));
    h.Reset();
    image.SetPictureCols(3);
    EXPECT_EQ(image.GetPictureList().Count(), 6);
    EXPECT_EQ(h.events, StartStop);
    h.Reset();
    image.SetPictureRows(1);
    ASSERT_EQ(image.GetPictureList().Count(), 3);
    EXPECT_EQ(h.events, StartStop);
    EXPECT_EQ(image.GetPictureList().GetPicture(2).pixel(0, 0), 0xFF000002u);
    h.Reset();
    image.SetPictureRows(1);
    EXPECT_TRUE(h.events.empty());
}

TEST(FXImage, UpdateBracketsGiveOneRender)
{
    Harness h;
    auto& image = h.image;
    image.BeginUpdate();
    image.BeginUpdate();
    image.SetPicture(Solid(10, 10, Red));
    image.SetPosition(fxCentered);
    image.SetStretch(fxShrinkStretch);
    image.EndUpdate();
    EXPECT_TRUE(h.events.empty());
    EXPECT_EQ(h.invalidations, 0);
    image.EndUpdate();
    EXPECT_EQ(h.events, StartStop);
    EXPECT_EQ(h.invalidations, 1);

    // A paint renders pending updates first.
    h.Reset();
    image.BeginUpdate();
    image.SetPicture(Solid(10, 10, Green));
    QImage screen(40, 30, QImage::Format_RGB32);
    QPainter painter(&screen);
    image.Paint(painter, screen.rect());
    EXPECT_EQ(h.events, StartStop);
    EXPECT_EQ(screen.pixel(20, 15), Green);
}

TEST(FXImage, EventsFireOnceInOrderAroundEveryChange)
{
    struct Case { const char* what; TFXTransition effect; bool loaded; std::vector<std::string> events; };
    const Case cases[] = {
        {"no transition", fxtNone, true, StartStop},
        {"animated", fxtWipeLeft, true, StartStop},
        {"routine not present", fxtDissolve, true, StartStop},
        {"number above the catalogue", static_cast<TFXTransition>(230), true, StartStop},
        {"nothing to show", fxtWipeLeft, false, {}},
    };
    for (const auto& c : cases) {
        Harness h;
        h.image.SetTransEffect(c.effect);
        h.image.SetPicture(c.loaded ? Solid(40, 30, Red) : QImage());
        EXPECT_EQ(h.events, c.events) << c.what;
        EXPECT_FALSE(h.image.GetTransInProgress()) << c.what;
        if (c.loaded)
            EXPECT_EQ(CountPixels(h.image.Work(), Red), 40 * 30) << c.what;
        else
            EXPECT_EQ(CountPixels(h.image.Work(), Blue), 40 * 30) << c.what;
    }
}

TEST(FXImage, TransitionAnimatesFromOldToNewAndDropsRequestsMeanwhile)
{
    Harness h(80, 10);
    h.image.SetPicture(Solid(80, 10, Red));
    h.image.SetTransEffect(fxtWipeLeft);
    h.image.SetTransSpeed(10);
    h.image.SetProcessMessages(true);
    int processed = 0;
    h.image.Host().ProcessMessages = [&] {
        ++processed;
        h.image.SetPicture(Solid(80, 10, Blue)); // a timer trying to switch pictures mid-transition
    };
    h.Reset();
    h.image.GetPictureList().SetPicture(0, Solid(80, 10, Green));
    EXPECT_EQ(h.events, StartStop);
    ASSERT_GE(h.frames.size(), 3u);
    EXPECT_EQ(CountPixels(h.frames.front(), Red), 800) << "the screen shows the old view first";
    for (std::size_t i = 1; i < h.frames.size(); ++i)
        ASSERT_GE(CountPixels(h.frames[i], Green), CountPixels(h.frames[i - 1], Green));
    EXPECT_GT(processed, 0);
    // The picture list took the request, but the image went on with the change it was showing.
    EXPECT_EQ(CountPixels(h.frames.back(), Green), 800);
}

TEST(FXImage, CancelLeavesTheFrameAndTheNextChangeShowsNormally)
{
    Harness h(100, 4);
    h.image.SetPicture(Solid(100, 4, Red));
    h.image.SetTransEffect(fxtWipeLeft);
    h.image.Cancel(); // between changes: no effect on the next one
    h.Reset();
    h.image.SetPicture(Solid(100, 4, Green));
    EXPECT_EQ(CountPixels(h.image.Work(), Green), 400);

    h.duringFrame = [&] {
        if (h.frames.size() == 6)
            h.image.Cancel();
    };
    h.Reset();
    h.image.SetPicture(Solid(100, 4, Yellow));
    EXPECT_EQ(h.events, StartStop);
    EXPECT_EQ(h.image.Work(), h.frames.back());
    const int shown = CountPixels(h.image.Work(), Yellow);
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 400);

    h.duringFrame = nullptr;
    h.image.SetPicture(Solid(100, 4, Red));
    EXPECT_EQ(CountPixels(h.image.Work(), Red), 400);
}

TEST(FXImage, FailuresNeverLeaveTheImageStuck)
{
    struct Case { const char* what; bool routineThrows, startThrows, stopThrows; TFXTransition effect; };
    const Case cases[] = {
        {"routine", true, false, false, fxtWipeLeft},
        {"start handler with transition", false, true, false, fxtWipeLeft},
        {"stop handler with transition", false, false, true, fxtWipeLeft},
        {"start handler without transition", false, true, false, fxtNone},
        {"stop handler without transition", false, false, true, fxtNone},
    };
    for (const auto& c : cases) {
        Harness h;
        if (c.routineThrows)
            h.edgeRoutine = &ThrowingRoutine;
        h.image.OnTransitionStart = [&](TKyvFXImageCore&) {
            h.events.push_back("start");
            if (c.startThrows)
                throw std::runtime_error("start failed");
        };
        h.image.OnTransitionStop = [&](TKyvFXImageCore&) {
            h.events.push_back("stop");
            if (c.stopThrows)
                throw std::runtime_error("stop failed");
        };
        h.duringFrame = [&] { h.image.Resize(44, 33); };
        h.image.SetTransEffect(c.effect);
        EXPECT_THROW(h.image.SetPicture(Solid(40, 30, Red)), std::runtime_error) << c.what;
        EXPECT_EQ(h.events, StartStop) << c.what;
        EXPECT_FALSE(h.image.GetTransInProgress()) << c.what;
        if (!h.frames.empty()) {
            EXPECT_EQ(h.image.Work().size(), QSize(44, 33)) << c.what << ": a size asked for meanwhile is taken";
        }
        h.duringFrame = nullptr;
        h.image.Resize(40, 30);

        h.edgeRoutine = &TestWipe;
        h.image.OnTransitionStart = nullptr;
        h.image.OnTransitionStop = nullptr;
        h.image.SetPicture(Solid(40, 30, Green));
        EXPECT_EQ(CountPixels(h.image.Work(), Green), 40 * 30) << c.what << ": the next change is shown";
    }
}

TEST(FXImage, ResizeDuringATransitionIsTakenWhenItEnds)
{
    Harness h(40, 30);
    h.image.SetPosition(fxBottomRight);
    h.image.SetPicture(Solid(10, 10, Red));
    h.image.SetTransEffect(fxtWipeLeft);
    bool refused = false;
    h.duringFrame = [&] {
        if (h.frames.size() == 2)
            refused = !h.image.Resize(60, 50);
    };
    h.image.SetPicture(Solid(10, 10, Green));
    EXPECT_TRUE(refused);
    EXPECT_EQ(h.image.Width(), 60);
    EXPECT_EQ(h.image.Height(), 50);
    ASSERT_EQ(h.image.Work().size(), QSize(60, 50));
    EXPECT_EQ(h.image.Work().pixel(55, 45), Green) << "laid out over the new size";
    EXPECT_EQ(h.image.Work().pixel(35, 25), Blue);
}

TEST(FXImage, RenderingPlacesFramesAndKeepsTransparency)
{
    Harness h(50, 40);
    auto& image = h.image;
    image.SetPicture(Solid(10, 8, Red));
    EXPECT_EQ(image.Work().pixel(9, 7), Red);
    EXPECT_EQ(image.Work().pixel(10, 7), Blue);
    EXPECT_EQ(CountPixels(image.Work(), Red), 80);

    image.BeginUpdate();
    image.GetFrame().SetEnabled(true);
    image.GetFrame().SetFrameWidth(2);
    image.GetFrame().SetColor(platform::clLime);
    image.EndUpdate();
    EXPECT_EQ(image.Work().pixel(0, 0), Green);
    EXPECT_EQ(image.Work().pixel(2, 2), Red);
    EXPECT_EQ(CountPixels(image.Work(), Red), 6 * 4);

    QImage seeThrough(10, 10, QImage::Format_ARGB32);
    seeThrough.fill(Qt::transparent);
    seeThrough.setPixel(0, 0, Red);
    image.GetFrame().SetEnabled(false);
    for (auto filter : {filtOriginal, filtBox}) {
        image.SetStretchFilter(filter);
        image.SetStretch(fxShrinkStretch); // 40 x 40
        image.SetPicture(seeThrough);
        EXPECT_EQ(image.Work().pixel(39, 39), Blue) << filter;
        EXPECT_EQ(image.Work().pixel(0, 0), Red) << filter;
    }
}

TEST(FXImage, ResampledPicturesFillTheirRectangle)
{
    Harness h(60, 60);
    h.image.SetStretch(fxShrinkStretch);
    h.image.SetKeepAspect(false);
    for (int filter = filtBox; filter <= filtOriginal; ++filter) {
        h.image.SetStretchFilter(static_cast<TKyvFXStretchFilter>(filter));
        h.image.SetPicture(Solid(7, 13, Red));
        EXPECT_EQ(CountPixels(h.image.Work(), Red), 3600) << filter;
    }
}

TEST(FXImage, TinyAndEmptySizesRenderAndTransition)
{
    const QSize sizes[] = {{0, 0}, {0, 20}, {20, 0}, {1, 1}, {1, 300}, {300, 1}};
    const QSize pictures[] = {{1, 1}, {1, 500}, {500, 1}};
    for (auto size : sizes) {
        for (auto picture : pictures) {
            for (auto stretch : {fxNone, fxShrinkStretch}) {
                Harness h(size.width(), size.height());
                h.image.SetStretch(stretch);
                h.image.SetStretchFilter(filtLanczos);
                h.image.SetPosition(fxRandomPixel);
                h.image.SetPictureRows(2);
                h.image.SetTransEffect(fxtWipeLeft);
                h.image.SetTransSpeed(10);
                h.Reset();
                h.image.GetPictureList().SetPicture(1, Solid(picture.width(), picture.height(), Red));
                EXPECT_EQ(h.events, StartStop);
                EXPECT_EQ(h.image.Work().size(), size.isEmpty() ? QSize(0, 0) : size);
                EXPECT_LE(h.frames.size(), 50u);
            }
        }
    }
}

TEST(FXImage, NewAndResizedImagesAreFilled)
{
    Harness h(10, 10);
    h.image.GetGradient().GetColors().Clear(); // an empty gradient paints nothing
    h.image.Resize(30, 20);
    EXPECT_EQ(CountPixels(h.image.Work(), 0xFF000000) + CountPixels(h.image.Work(), Blue), 600);
    h.image.SetTransEffect(fxtWipeLeft);
    h.image.SetPicture(Solid(5, 5, Red));
    EXPECT_EQ(CountPixels(h.image.Curr(), 0xFF000000) + CountPixels(h.image.Curr(), Blue) +
                  CountPixels(h.image.Curr(), Red), 600);
}

TEST(FXImage, AutoSizeTakesThePictureSize)
{
    Harness h(40, 30);
    QSize told;
    h.image.OnSizeChanged = [&](int w, int height) { told = QSize(w, height); };
    h.image.SetAutoSize(true);
    h.image.SetPicture(Solid(17, 9, Red));
    EXPECT_EQ(QSize(h.image.Width(), h.image.Height()), QSize(17, 9));
    EXPECT_EQ(told, QSize(17, 9));
    EXPECT_EQ(CountPixels(h.image.Work(), Red), 17 * 9);

    // An empty first item proposes no size, even while another item shows a picture.
    h.image.GetPictureList().AddPicture(Solid(5, 5, Green));
    h.image.SetPicture(QImage());
    EXPECT_EQ(QSize(h.image.Width(), h.image.Height()), QSize(17, 9));
    EXPECT_EQ(h.image.Work().size(), QSize(17, 9));
}

TEST(FXImage, SaveToFileWritesWorkAs24BitBitmap)
{
    testsupport::TempDir dir;
    Harness h(13, 7);
    h.image.BeginUpdate();
    h.image.SetPicture(Solid(5, 3, Red)); // pending until the save renders it
    const QString path = QString::fromStdString(dir.str() + "/shown.bmp");
    h.image.SaveToFile(path);
    EXPECT_EQ(h.events, StartStop);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 30);
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(static_cast<int>(bytes[28]), 24) << "bits per pixel";
    const QImage saved(path);
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), h.image.Work());

    EXPECT_THROW(h.image.SaveToFile(QString::fromStdString(dir.str() + "/missing/folder/x.bmp")),
                 std::runtime_error);
}

TEST(FXImage, WidgetShowsWorkAndReportsInput)
{
    TKyvFXImage widget;
    widget.resize(30, 20);
    widget.show();
    widget.SetColor(platform::clBlue);
    widget.SetPicture(Solid(10, 10, Red));
    EXPECT_EQ(QSize(widget.Width(), widget.Height()), QSize(30, 20));
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(5, 5), Red);
    EXPECT_EQ(shown.pixel(25, 15), Blue);

    std::vector<std::string> input;
    widget.OnMouseDown = [&](TKyvFXImage&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        input.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    widget.OnClick = [&](TKyvFXImage&) { input.push_back("click"); };
    widget.OnMouseUp = [&](TKyvFXImage&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { input.push_back("up"); };
    widget.OnMouseMove = [&](TKyvFXImage&, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
        throw std::runtime_error("a handler that fails must not escape the event loop");
    };
    const QPointF at(4, 6);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, {}, {});
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
    QCoreApplication::sendEvent(&widget, &move);
    const std::vector<std::string> expected = {"down 4,6", "click", "up"};
    EXPECT_EQ(input, expected);
}

TEST(FXImage, EmptyItemsHaveNoPlaceAndPictureReadsItemZero)
{
    Harness h(40, 30);
    auto& image = h.image;
    image.SetPictureCols(2);
    image.GetPictureList().SetPicture(1, Solid(5, 5, Red));
    const QRect cell(0, 0, 20, 30);
    EXPECT_EQ(image.DestRect(cell, 0), QRect(0, 0, 0, 0)) << "an empty item";
    EXPECT_EQ(image.DestRect(cell, 2), QRect(0, 0, 0, 0)) << "beyond the list";
    EXPECT_EQ(image.DestRect(QRect(20, 0, 20, 30), 1), QRect(20, 0, 5, 5));

    image.GetPictureList().Clear();
    EXPECT_TRUE(image.GetPicture().isNull());
    EXPECT_EQ(image.GetPictureList().Count(), 1);
}
