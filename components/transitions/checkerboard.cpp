#include "components/transitions/band_fold_roll.h"

// Strips sweep across a checkerboard of cells: during the first half they fill every other cell, during
// the second half they carry on into the neighbouring cells in the direction of travel.
void TransCheckerboard(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int cw = std::max(args.Values[0], 1);
    const int ch = std::max(args.Values[1], 1);
    const int e = std::max(args.Values[2], 1);
    const bool columns = args.Variant.Axis == TFXAxis::Columns;
    const bool fromStart = args.Variant.Side == TFXSide::Start;

    // The strip of cell (j, r) swept between positions P - d and P, from the variant's side.
    const auto strip = [&](int j, int r, int P, int d) {
        if (columns && fromStart)
            return FXRect(j * cw + P - d, r * ch, j * cw + P, (r + 1) * ch);
        if (columns)
            return FXRect((j + 1) * cw - P, r * ch, (j + 1) * cw - P + d, (r + 1) * ch);
        if (fromStart)
            return FXRect(j * cw, r * ch + P - d, (j + 1) * cw, r * ch + P);
        return FXRect(j * cw, (r + 1) * ch - P, (j + 1) * cw, (r + 1) * ch - P + d);
    };
    const double rate = fxstrip::Rate(run, e, 2.0);
    int P = 0;
    int d = 0;
    while (P < 2 * e && !run.Cancelled()) {
        // Rows and columns one beyond the board on either side carry strips into the visible cells.
        for (int r = -1; r <= 8; ++r)
            for (int j = r % 2 - 1; j <= 8; j += 2)
                run.DupCurrToWork(strip(j, r, P, d));
        run.Flip();
        const int next = fxstrip::Position(run, rate, 2 * e);
        d = next - P;
        P = next;
    }
}
