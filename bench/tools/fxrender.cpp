// Renders the FX image offscreen, optionally runs one transition with a real clock and reports the
// compose time of every frame against a full-frame copy measured in the same run. A frame is composed from
// the clock read that starts it to its arrival at the screen; the copy is timed after the same pause as a
// frame's, so both start from the same state of the caches. Both are the thread's processor time.
//
// fxrender [--size WxH] [--grid RxC] [--stretch N] [--keep-aspect 0|1] [--filter N] [--position N]
//          [--frame TYPE,WIDTH,DEPTH,COLOR] [--gradient DIR,COLOR,...] [--out FILE.bmp|.png]
//          [--transition N --speed S [--from PICTURE]] PICTURE...
// Colours are stored colour values (0x00BBGGRR, decimal or 0x-hex) or #RRGGBB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QStringList>

#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"

#include "../ThreadClock.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes time points of either steady_clock or ThreadClock, and keeps fractions of a millisecond as
// a double.
template <class TimePoint>
double MillisecondsBetween(TimePoint from, TimePoint to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Defaults apply to any option left out: 800x600, a single cell, no frame, and no gradient change.
struct Options {
    int width = 800;
    int height = 600;
    int rows = 1;
    int cols = 1;
    int stretch = fxNone;
    bool keepAspect = true;
    int filter = filtOriginal;
    int position = fxTopLeft;
    bool frame = false;
    int frameType = ftSolid;
    int frameWidth = 1;
    int frameDepth = 0;
    platform::TColor frameColor = platform::clGray;
    int gradientDirection = gtNone;
    std::vector<platform::TColor> gradientColors;
    QString out;
    // A negative transition means none: main renders once and times that instead.
    int transition = -1;
    int speed = 5;
    QString from;
    QStringList pictures;
};

// Never returns, so a parser that calls it on bad input never goes on with an unparsed value;
// every argument error exits with 2.
[[noreturn]] void Usage(const std::string& problem)
{
    std::fprintf(stderr,
                 "fxrender: %s\n"
                 "usage: fxrender [--size WxH] [--grid RxC] [--stretch N] [--keep-aspect 0|1] [--filter N]\n"
                 "                [--position N] [--frame TYPE,WIDTH,DEPTH,COLOR] [--gradient DIR,COLOR,...]\n"
                 "                [--out FILE.bmp|.png] [--transition N --speed S [--from PICTURE]] PICTURE...\n",
                 problem.c_str());
    std::exit(2);
}

int ToInt(const QString& text, const char* what)
{
    bool ok = false;
    // Base 0 takes decimal, "0x" hex and leading-zero octal, so "0x10" gives 16 and "010" gives 8.
    const int value = text.trimmed().toInt(&ok, 0);
    if (!ok)
        Usage(std::string("not a number for ") + what + ": " + text.toStdString());
    return value;
}

platform::TColor ToColor(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith('#')) {
        bool ok = false;
        // The text after '#' is read as one hex number and must make exactly seven characters in
        // all, so "#FFF" is refused.
        const unsigned rgb = t.mid(1).toUInt(&ok, 16);
        if (!ok || t.size() != 7)
            Usage("not a colour: " + t.toStdString());
        return platform::rgbColor(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8), static_cast<int>(rgb));
    }
    bool ok = false;
    // Any other text is taken as a stored colour value as it stands, for example 0x0000FF for pure
    // red.
    const auto value = static_cast<platform::TColor>(t.toUInt(&ok, 0));
    if (!ok)
        Usage("not a colour: " + t.toStdString());
    return value;
}

// Exactly two parts are required: "800x600" gives {800, 600}, while "800" or "1x2x3" is refused.
std::pair<int, int> ToPair(const QString& text, QChar separator, const char* what)
{
    const QStringList parts = text.split(separator);
    if (parts.size() != 2)
        Usage(std::string("expected two numbers for ") + what + ": " + text.toStdString());
    return {ToInt(parts[0], what), ToInt(parts[1], what)};
}

// Arguments start at 1 to skip the program name; options and pictures may come in any order. A
// repeated option overwrites its value, except --gradient, whose colours accumulate.
Options Parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Advances i past the value, so an option's value is never also taken as a picture.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                Usage("missing value for " + arg.toStdString());
            return args[++i];
        };
        if (arg == "--size") {
            std::tie(o.width, o.height) = ToPair(value(), 'x', "--size");
        } else if (arg == "--grid") {
            std::tie(o.rows, o.cols) = ToPair(value(), 'x', "--grid");
        } else if (arg == "--stretch") {
            o.stretch = ToInt(value(), "--stretch");
        } else if (arg == "--keep-aspect") {
            o.keepAspect = ToInt(value(), "--keep-aspect") != 0;
        } else if (arg == "--filter") {
            o.filter = ToInt(value(), "--filter");
        } else if (arg == "--position") {
            o.position = ToInt(value(), "--position");
        } else if (arg == "--frame") {
            const QStringList parts = value().split(',');
            if (parts.size() != 4)
                Usage("--frame takes TYPE,WIDTH,DEPTH,COLOR");
            o.frame = true;
            o.frameType = ToInt(parts[0], "frame type");
            o.frameWidth = ToInt(parts[1], "frame width");
            o.frameDepth = ToInt(parts[2], "frame depth");
            o.frameColor = ToColor(parts[3]);
        } else if (arg == "--gradient") {
            const QStringList parts = value().split(',');
            if (parts.size() < 2)
                Usage("--gradient takes DIR,COLOR,...");
            o.gradientDirection = ToInt(parts[0], "gradient direction");
            for (int c = 1; c < parts.size(); ++c)
                o.gradientColors.push_back(ToColor(parts[c]));
        } else if (arg == "--out") {
            o.out = value();
        } else if (arg == "--transition") {
            o.transition = ToInt(value(), "--transition");
        } else if (arg == "--speed") {
            o.speed = ToInt(value(), "--speed");
        } else if (arg == "--from") {
            o.from = value();
        } else if (arg.startsWith("--")) {
            Usage("unknown option " + arg.toStdString());
        } else {
            o.pictures.push_back(arg);
        }
    }
    if (o.pictures.isEmpty())
        Usage("no picture given");
    // --transition alone is enough; --speed then keeps its default of 5.
    if (o.transition < 0 && !o.from.isEmpty())
        Usage("--from needs --transition");
    return o;
}

QImage Load(const QString& path)
{
    QImage picture(path);
    if (picture.isNull())
        throw std::runtime_error(path.toStdString() + ": cannot read");
    return picture;
}

// Frame settings are applied even when no --frame was given, with the defaults. The gradient,
// direction included, is replaced only when colours were given; otherwise the image keeps its own.
void Configure(TKyvFXImageCore& image, const Options& o)
{
    image.BeginUpdate();
    image.Resize(o.width, o.height);
    image.SetPictureRows(o.rows);
    image.SetPictureCols(o.cols);
    image.SetStretch(static_cast<TKyvFXImageStretch>(o.stretch));
    image.SetKeepAspect(o.keepAspect);
    image.SetStretchFilter(static_cast<TKyvFXStretchFilter>(o.filter));
    image.SetPosition(static_cast<TKyvFXImagePosition>(o.position));
    auto& frame = image.GetFrame();
    frame.SetEnabled(o.frame);
    frame.SetType(static_cast<TKyvFrameType>(o.frameType));
    frame.SetFrameWidth(o.frameWidth);
    frame.SetDepth(o.frameDepth);
    frame.SetColor(o.frameColor);
    if (!o.gradientColors.empty()) {
        auto& colors = image.GetGradient().GetColors();
        colors.BeginUpdate();
        colors.Clear();
        for (auto color : o.gradientColors)
            colors.AddColor(color);
        colors.EndUpdate();
        image.GetGradient().SetDirection(static_cast<TKyvGradientType>(o.gradientDirection));
    }
    image.EndUpdate();
}

std::vector<QImage> LoadAll(const QStringList& paths)
{
    std::vector<QImage> pictures;
    for (const auto& path : paths)
        pictures.push_back(Load(path));
    return pictures;
}

// One change for all cells, as the slide shows load them.
void ShowPictures(TKyvFXImageCore& image, const std::vector<QImage>& pictures)
{
    // Existing cells are reused and a cell is added only once the index reaches the count, so
    // cells past the last given picture stay as they were. This is how the pictures replace the
    // --from picture in cell 0.
    auto& list = image.GetPictureList();
    list.BeginUpdate();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index >= list.Count())
            list.Add();
        list.SetPicture(index, pictures[i]);
    }
    list.EndUpdate();
}

// The median time of a full-frame copy made right after a pause of one frame period, as frames are.
double MeasureCopyAfterPauseMs(const QImage& work)
{
    // A null work image gives 0, which later prints the ratio as 0.
    if (work.isNull())
        return 0;
    QImage target(work.size(), work.format());
    // An odd count gives a true middle: after sorting, the median is at index 10 of 21.
    constexpr int copies = 21;
    std::vector<double> ms;
    for (int i = 0; i < copies; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto start = ThreadClock::now();
        std::memcpy(target.bits(), work.constBits(), static_cast<std::size_t>(work.sizeInBytes()));
        ms.push_back(MillisecondsBetween(start, ThreadClock::now()));
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// One untimed copy first touches the target's memory; then the mean of 20 copies is taken on the
// steady clock, with no pause, for the still render's report.
double MeasureCopyMs(const QImage& work)
{
    if (work.isNull())
        return 0;
    QImage target(work.size(), work.format());
    constexpr int copies = 20;
    std::memcpy(target.bits(), work.constBits(), static_cast<std::size_t>(work.sizeInBytes()));
    const auto start = Clock::now();
    for (int i = 0; i < copies; ++i)
        std::memcpy(target.bits(), work.constBits(), static_cast<std::size_t>(work.sizeInBytes()));
    return MillisecondsBetween(start, Clock::now()) / copies;
}

// Rounds to the nearest rank: for 20 values and 0.95, 0.95 * 19 + 0.5 = 18.55 gives index 18, the
// nineteenth smallest. Empty input gives 0, and the min keeps fractions above 1 in range.
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void RunTransition(TKyvFXImageCore& image, const Options& o)
{
    // The --from picture is shown before the hooks and effect are set, so it becomes the old view
    // without being measured.
    if (!o.from.isEmpty())
        ShowPictures(image, {Load(o.from)});
    // All pictures are decoded before any timing starts, so decoding counts neither in frames nor
    // in total_ms.
    const std::vector<QImage> pictures = LoadAll(o.pictures);
    const double copyMs = MeasureCopyAfterPauseMs(image.Work());

    // The first frame shown after the start event is the old view, put up before the routine runs, and the
    // last one is the engine's final copy: neither is a frame of the routine.
    std::vector<double> composeMs;
    // Both start at the current time, so setup_ms has a base even before the old view appears.
    ThreadClock::time_point lastClockRead = ThreadClock::now();
    ThreadClock::time_point start = lastClockRead;
    double setupMs = 0;
    bool oldView = false;
    // The wrapper still calls the original clock, so the transition runs on real time; it only
    // records the thread time of each read, which starts a frame.
    const auto clock = image.Host().Clock;
    image.Host().Clock = [&] {
        lastClockRead = ThreadClock::now();
        return clock();
    };
    // A frame's compose time runs from the last clock read to its arrival here; the first arrival
    // after the start event only resets the start time.
    image.Host().ShowFrame = [&](const QImage&) {
        const auto shown = ThreadClock::now();
        if (oldView) {
            oldView = false;
            start = shown;
            return;
        }
        // setup_ms is the span from the old view to the clock read that begins the first composed
        // frame.
        if (composeMs.empty())
            setupMs = MillisecondsBetween(start, lastClockRead);
        composeMs.push_back(MillisecondsBetween(lastClockRead, shown));
    };
    image.OnTransitionStart = [&](TKyvFXImageCore&) { oldView = true; };
    image.OnTransitionStop = [&](TKyvFXImageCore& sender) {
        // The last entry, the engine's final copy, is dropped unless the transition was cancelled.
        if (!composeMs.empty() && !sender.Cancelled())
            composeMs.pop_back();
        for (std::size_t i = 0; i < composeMs.size(); ++i)
            std::printf("frame %zu compose_ms=%.3f\n", i + 1, composeMs[i]);
    };

    image.SetTransSpeed(o.speed);
    // Clamping keeps any number within 0 to 255, so 300 becomes 255 and -1 is never passed here.
    image.SetTransEffect(static_cast<TFXTransition>(std::clamp(o.transition, 0, 255)));
    const auto started = Clock::now();
    ShowPictures(image, pictures);
    // The frames the summary reads are those collected while this call ran.
    const double totalMs = MillisecondsBetween(started, Clock::now());

    double sum = 0;
    for (double ms : composeMs)
        sum += ms;
    // Ratio example: a mean of 6 ms against a copy of 2 ms prints 3.00; without a measured copy it
    // prints 0.
    const double mean = composeMs.empty() ? 0 : sum / static_cast<double>(composeMs.size());
    std::printf("frames=%zu mean_ms=%.3f p95_ms=%.3f copy_ms=%.3f ratio=%.2f setup_ms=%.3f total_ms=%.1f\n",
                composeMs.size(), mean, Percentile(composeMs, 0.95), copyMs, copyMs > 0 ? mean / copyMs : 0,
                setupMs, totalMs);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used unless QT_QPA_PLATFORM is already set, so no display is
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const Options o = Parse(QGuiApplication::arguments());
    try {
        TKyvFXImageCore image;
        Configure(image, o);
        // Without a transition, a single render of all pictures is timed on the steady clock
        // against the mean copy.
        if (o.transition >= 0) {
            RunTransition(image, o);
        } else {
            const std::vector<QImage> pictures = LoadAll(o.pictures);
            const auto start = Clock::now();
            ShowPictures(image, pictures);
            std::printf("render_ms=%.3f copy_ms=%.3f\n", MillisecondsBetween(start, Clock::now()),
                        MeasureCopyMs(image.Work()));
        }
        if (!o.out.isEmpty()) {
            // .bmp goes through the image's own SaveToFile; other names go to QImage::save, where
            // a failure exits with 1, as load errors do.
            if (o.out.endsWith(".bmp", Qt::CaseInsensitive))
                image.SaveToFile(o.out);
            else if (!image.Work().save(o.out))
                throw std::runtime_error(o.out.toStdString() + ": cannot save");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fxrender: %s\n", error.what());
        return 1;
    }
    return 0;
}
