#include <utility>
#include <vector>

#include <boost/random/uniform_int_distribution.hpp>

#include "components/transitions/StraightTransitions.h"

namespace {

struct TLine {
    int Start;
    int Thickness;
};

int Draw(TFXGenerator& generator, int low, int high)
{
    return boost::random::uniform_int_distribution<int>(low, high)(generator);
}

} // namespace

// Lines of random thickness across the image, shown one per frame in random order. The pace is that of the
// frames, not of the clock; the line left over is shown by the final copy.
void TransLines(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    if (!fxstraight::HasArea(run))
        return;
    const int extent = args.Values[0];
    const bool rows = args.Variant.Axis == TFXAxis::Rows;
    std::vector<TLine> lines;
    for (int sum = 0; sum < extent;) {
        const int thickness = Draw(run.Generator, 1, 6);
        lines.push_back({sum, thickness});
        sum += thickness;
    }
    const std::size_t n = lines.size();
    for (std::size_t k = 0; k + 1 < n && !run.Cancelled(); ++k) {
        // The lines not shown yet stand at the front of the list.
        const std::size_t last = n - k - 1;
        const std::size_t pick =
            last > 1 ? static_cast<std::size_t>(Draw(run.Generator, 0, static_cast<int>(last))) : 0;
        const TLine& line = lines[pick];
        if (rows)
            run.DupCurrToWork(FXRect(0, line.Start, run.Width(), line.Start + line.Thickness));
        else
            run.DupCurrToWork(FXRect(line.Start, 0, line.Start + line.Thickness, run.Height()));
        std::swap(lines[pick], lines[last]);
        run.Flip();
    }
}
