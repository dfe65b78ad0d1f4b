#include "components/transitions/band_fold_roll.h"
#include "components/transitions/Uncovered.h"

namespace {

// One frame of a rotation, unfold or fold: the squeezed picture and the plain copies around it, for the
// position b, its half e, the step d since the previous frame and the centre h. The variant's side is the
// edge (or the centre line) the turning picture is hinged on.
void DrawRotateFrame(TFXTransitionRun& run, TUncovered& uncovered, const TFXVariant& variant,
                     const fxstrip::TBands& bands, int b, int e, int d, int h)
{
    const int size = bands.Size();
    const auto squeeze = [&](const QImage& source, int from, int to) {
        fxstrip::Squeeze(run.Work, bands.Band(from, to), source);
    };

    switch (variant.Manner) {
    case TFXManner::TurnIn:
        if (variant.Side == TFXSide::Start)
            squeeze(run.Curr, 0, b);
        else if (variant.Side == TFXSide::End)
            squeeze(run.Curr, size - b, size);
        else
            squeeze(run.Curr, h - e, h + e);
        break;
    case TFXManner::Unfold:
        if (variant.Side == TFXSide::Start) {
            bands.Place(b, run.Prev, 0, size - b);
            squeeze(run.Curr, 0, b);
        } else if (variant.Side == TFXSide::End) {
            bands.Place(0, run.Prev, b, size);
            squeeze(run.Curr, size - b, size);
        } else {
            bands.Place(0, run.Prev, e, h);
            bands.Place(h + e, run.Prev, h, size - e);
            squeeze(run.Curr, h - e, h + e);
        }
        break;
    case TFXManner::TurnOut:
        if (variant.Side == TFXSide::Start) {
            squeeze(run.Prev, 0, size - b);
            bands.Fresh(size - b, size - b + d);
        } else if (variant.Side == TFXSide::End) {
            squeeze(run.Prev, b, size);
            bands.Fresh(b - d, b);
        } else {
            squeeze(run.Prev, e, size - e);
            uncovered.Show(run, UnionOf({bands.Band(0, e), bands.Band(size - e, size)}));
        }
        break;
    case TFXManner::Fold:
        if (variant.Side == TFXSide::Start) {
            bands.Place(size - b, run.Curr, 0, b);
            squeeze(run.Prev, 0, size - b);
        } else if (variant.Side == TFXSide::End) {
            bands.Place(0, run.Curr, size - b, size);
            squeeze(run.Prev, b, size);
        } else {
            bands.Place(0, run.Curr, h - e, h);
            bands.Place(size - e, run.Curr, h, h + e);
            squeeze(run.Prev, e, size - e);
        }
        break;
    default:
        break;
    }
}

} // namespace

// The new picture turns in (turn in, unfold), or the old one turns away (turn out, fold), by being squeezed
// into a growing or shrinking band; unfolds and folds move the other picture along.
void TransRotate(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int extent = std::max(args.Values[0], 1);
    const fxstrip::TBands bands(run, args.Variant.Axis);
    FXSnapshot(run.Prev, run.Work);
    run.RestartClock();

    const int h = extent >> 1;
    const double rate = fxstrip::Rate(run, extent);
    int b = 0;
    int d = 0;
    TUncovered uncovered;
    while (b < extent && !run.Cancelled()) {
        DrawRotateFrame(run, uncovered, args.Variant, bands, b, b >> 1, d, h);
        run.Flip();
        const int next = fxstrip::Position(run, rate, extent);
        d = next - b;
        b = next;
    }
}
