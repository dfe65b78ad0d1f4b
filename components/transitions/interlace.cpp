/*
 * Copies the new picture into every pixel line over the run: even lines grow from the start, odd
 * lines from the far end at e, and each frame copies only the span between the previous position q
 * and the new one b.
 */
#include "components/transitions/band_fold_roll.h"

// Every pixel line fills at once, alternate lines from opposite sides.
void TransInterlace(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int e = std::max(args.Values[0], 1);
    const int n = std::max(args.Values[1], 0);
    // Lines filling along x are rows.
    const bool rows = args.Variant.Axis == TFXAxis::Columns;
    const double rate = fxstrip::Rate(run, e);
    int b = 0;
    int q = 0;
    while (b < e && !run.Cancelled()) {
        for (int i = 0; i < n; i += 2) {
            if (rows) {
                run.DupCurrToWork(FXRect(q, i, b, i + 1));
                if (i + 1 < n)
                    run.DupCurrToWork(FXRect(e - b, i + 1, e - q, i + 2));
            } else {
                run.DupCurrToWork(FXRect(i, q, i + 1, b));
                run.DupCurrToWork(FXRect(i + 1, e - b, i + 2, e - q));
            }
        }
        run.Flip();
        // Keeping the drawn position means the next frame adds only its own step.
        q = b;
        b = fxstrip::Position(run, rate, e);
    }
}
