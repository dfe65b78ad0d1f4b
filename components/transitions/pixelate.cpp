#include <algorithm>
#include <vector>

#include <boost/random/uniform_int_distribution.hpp>

#include "components/transitions/MaskedReveal.h"

namespace {

constexpr int CellSize = 8;

// The cell order is kept in the image's scratch and only ever grows, so a run allocates nothing once the
// largest control has been seen.
struct TPixelateOrder {
    std::vector<int> Cells;
};

} // namespace

void TransPixelate(TFXTransitionRun& run, const TFXRoutineArgs&)
{
    const int cols = (run.Width() >> 3) + 1;
    const int rows = (run.Height() >> 3) + 1;
    const int cells = cols * rows;
    // About 125 - 10 x speed frames; a control with fewer cells than that shows one cell per frame.
    const int frameTarget = 125 - 10 * RevealSpeed(run);
    const int perFrame = std::max(1, cells / frameTarget);
    const int frames = cells / perFrame;

    std::vector<int>& order = run.Scratch().Get<TPixelateOrder>().Cells;
    if (order.size() < static_cast<std::size_t>(cells))
        order.resize(static_cast<std::size_t>(cells));
    for (int c = 0; c < cells; ++c)
        order[static_cast<std::size_t>(c)] = c;

    int remaining = cells;
    for (int frame = 0; frame < frames && !run.Cancelled(); ++frame) {
        for (int k = 0; k < perFrame && remaining > 0 && !run.Cancelled(); ++k) {
            const int i = remaining == 1
                              ? 0
                              : boost::random::uniform_int_distribution<int>(0, remaining - 1)(run.Generator);
            const int cell = order[static_cast<std::size_t>(i)];
            --remaining;
            std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(remaining)]);
            run.DupCurrToWork(QRect((cell % cols) * CellSize, (cell / cols) * CellSize, CellSize, CellSize));
        }
        run.Flip();
    }
}
