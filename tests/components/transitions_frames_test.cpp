// Every frame of every transition, at a few sizes and speeds, against the hashes kept in
// fixtures/components/transition_frames.txt: a change to a routine or to the engine that alters a single
// pixel of a single frame shows up here. A deliberate change of the frames writes the file anew with
//   SLIDEMERE_WRITE_FRAME_HASHES=<path> build/tests/components_tests --gtest_filter='TransitionFrames.*'
// and the difference is reviewed line by line.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <QImage>
#include <gtest/gtest.h>

#include "components/FXTransitionEngine.h"
#include "components/transitions/RoutineTable.h"

namespace {

// A picture in which neighbouring pixels differ, so a frame shifted by one pixel hashes apart.
QImage Pattern(int w, int h, std::uint32_t seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | ((static_cast<std::uint32_t>(x * 31 + y * 17) * 2654435761u) ^ seed);
    }
    return image;
}

// FNV-1a over the visible pixels, row by row, so padding at the end of a row does not count.
struct TFrameHash {
    std::uint64_t Value = 1469598103934665603ull;

    void Add(const QImage& frame)
    {
        const QImage pixels = frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                Value ^= row[x] & 0xFFFFFFu;
                Value *= 1099511628211ull;
            }
        }
    }
};

struct TRunCase {
    int Width;
    int Height;
    int Speed;
};

// Runs a transition as the engine does; returns the frames the routine drew.
using TDriver = std::function<int(TFXTransitionRun& run)>;

// The frames a run shows, as one line: "transition WxH speed frames hash". The run carries `runNumber` as
// its transition number and is driven by `drive`.
std::string RunLine(int effect, const TRunCase& c, int runNumber, const TDriver& drive)
{
    const QImage old = Pattern(c.Width, c.Height, 0x12345678);
    const QImage fresh = Pattern(c.Width, c.Height, 0x9ABCDEF0);
    std::uint32_t now = 5000;
    bool cancelled = false;
    TFrameHash hash;
    int shown = 0;
    TFXHost host;
    host.Clock = [&] { return now; };
    host.Sleep = [&](std::uint32_t ms) { now += ms; };
    host.ShowFrame = [&](const QImage& frame) {
        hash.Add(frame);
        // A run that never ends is stopped, and its line differs.
        if (++shown > 5000)
            cancelled = true;
    };
    host.ProcessMessages = [] {};
    QImage work = old.copy();
    QImage prev(old.size(), old.format());
    prev.fill(0xFF00FF00);
    TFXGenerator generator(static_cast<std::uint32_t>(effect));
    TFXTransitionRun run(host, work, fresh, prev, runNumber, c.Speed, false, cancelled, generator);
    const int frames = drive(run);
    std::ostringstream line;
    line << effect << ' ' << c.Width << 'x' << c.Height << ' ' << c.Speed << ' ' << frames << ' ' << std::hex
         << hash.Value;
    return line.str();
}

std::string RunLine(int effect, const TRunCase& c)
{
    return RunLine(effect, c, effect, [](TFXTransitionRun& run) { return RunTransition(run, &RoutineFor); });
}

std::string KeyOf(const std::string& line)
{
    std::istringstream in(line);
    std::string effect, size, speed;
    in >> effect >> size >> speed;
    return effect + ' ' + size + ' ' + speed;
}

} // namespace

TEST(TransitionFrames, EveryFrameOfEveryTransitionIsAsKept)
{
    // Small and odd sizes, wide and tall, slow and fast, so every routine meets remainders and both axes.
    const TRunCase cases[] = {{64, 48, 1}, {97, 61, 5}, {61, 97, 10}, {203, 117, 7}, {640, 360, 10}};
    const std::string kept = std::string(SLIDEMERE_FIXTURES) + "/components/transition_frames.txt";

    std::map<std::string, std::string> expected;
    std::ifstream in(kept);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            expected[KeyOf(line)] = line;

    const char* writeTo = std::getenv("SLIDEMERE_WRITE_FRAME_HASHES");
    std::ofstream out;
    if (writeTo != nullptr) {
        out.open(writeTo);
        out << "# transition WxH speed frames hash-of-every-frame; written by transitions_frames_test.cpp\n";
    }
    int differing = 0;
    for (int effect = 1; effect <= FXLastTransition; ++effect) {
        for (const TRunCase& c : cases) {
            const std::string line = RunLine(effect, c);
            if (out.is_open())
                out << line << '\n';
            const auto found = expected.find(KeyOf(line));
            if (found == expected.end() || found->second != line) {
                if (++differing <= 20)
                    ADD_FAILURE() << "frames differ: now \"" << line << "\", kept \""
                                  << (found == expected.end() ? std::string("nothing") : found->second) << '"';
            }
        }
    }
    EXPECT_EQ(differing, 0) << "runs whose frames differ from " << kept;
}

TEST(TransitionFrames, RoutinesDrawTheVariantTheirRowNamesWhateverTheRunsNumber)
{
    // Each routine is given its row's arguments and variant by hand, on a run that carries another
    // transition's number: a routine that told its variants apart by the number would draw another one.
    const TRunCase c{97, 61, 5};
    for (int effect = 1; effect <= FXLastTransition; ++effect) {
        const TFXDispatchRow& row = *DispatchRowFor(effect);
        const int otherNumber = effect == FXLastTransition ? 1 : effect + 1;
        const auto byRowAlone = [&row](TFXTransitionRun& run) {
            run.RestartClock();
            RoutineFor(row.Routine)(run, EvaluateArgs(row, run.Width(), run.Height()));
            run.DupCurrToWork(run.Curr.rect());
            run.ShowWork();
            return run.Frames();
        };
        EXPECT_EQ(RunLine(effect, c, otherNumber, byRowAlone), RunLine(effect, c)) << effect;
    }
}
