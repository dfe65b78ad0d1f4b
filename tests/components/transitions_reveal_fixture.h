#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>

#include "components/FXTransitionEngine.h"
#include "components/transitions/RoutineTable.h"
#include "support/SolidImage.h"

using testsupport::Solid;

// Runs one transition between two solid pictures with a clock that moves only when the engine sleeps,
// and keeps every frame put on the screen.
namespace reveal_test {

constexpr QRgb OldColor = 0xFF204060;
constexpr QRgb NewColor = 0xFFE0C0A0;

struct TRecordedRun {
    std::uint32_t now = 1000;
    std::uint32_t step = 10;
    bool sleepsAsAsked = false; // the clock moves by what the engine asks to sleep, not by `step`
    int cancelAfter = -1; // frames shown before the run is cancelled; -1 never
    bool cancelled = false;
    std::vector<QImage> frames;
    bool keepFrames = true;                         // off for large controls: use onFrame instead
    std::function<void(const QImage&)> onFrame;     // sees every frame shown, the engine's last one included
    int shown = 0;
    QImage work, curr, prev;
    TFXGenerator generator{7};
    int drawn = 0;

    TRecordedRun(int w, int h, QRgb oldColor = OldColor, QRgb newColor = NewColor)
        : work(Solid(w, h, oldColor)), curr(Solid(w, h, newColor)), prev(Solid(w, h, 0xFF000000))
    {
    }

    // Runs `effect` at `speed` through the real routine table.
    void Run(int effect, int speed)
    {
        TFXHost host;
        host.Clock = [this] { return now; };
        host.Sleep = [this](std::uint32_t ms) { now += sleepsAsAsked ? ms : step; };
        host.ShowFrame = [this](const QImage& frame) {
            ++shown;
            if (keepFrames)
                frames.push_back(frame.copy());
            if (onFrame)
                onFrame(frame);
            if (cancelAfter >= 0 && shown >= cancelAfter)
                cancelled = true;
        };
        host.ProcessMessages = [] {};
        TFXTransitionRun run(host, work, curr, prev, effect, speed, false, cancelled, generator);
        drawn = RunTransition(run, &RoutineFor);
    }
};

// How many pixels of `image` have `color`.
inline int Count(const QImage& image, QRgb color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += row[x] == color ? 1 : 0;
    }
    return n;
}

} // namespace reveal_test
