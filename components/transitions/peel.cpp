#include "components/transitions/band_fold_roll.h"

// The old picture is peeled back from the variant's side: the flap between that edge and the fold line lies
// reversed on the far side of the fold. Peels (wipe) uncover the new picture in place; scrapes (slide in)
// slide it in behind the fold.
void TransPeel(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int extent = std::max(args.Values[0], 1);
    const TFXVariant& variant = args.Variant;
    const bool fromStart = variant.Side == TFXSide::Start;
    const bool scrape = variant.Manner == TFXManner::SlideIn;
    const fxstrip::TBands bands(run, variant.Axis);
    const int size = bands.Size();

    // The back of the flap: the old picture reversed across the direction of the peel.
    fxstrip::MirrorInto(run.Prev, run.Work, bands.Columns(), run.Work.format());
    run.RestartClock();

    const double rate = fxstrip::Rate(run, extent);
    int c = 0;
    int d = 0;
    while (c < extent && !run.Cancelled()) {
        if (fromStart) {
            bands.Place(c, run.Prev, size - c, size);
            if (scrape)
                bands.Place(0, run.Curr, size - c, size);
            else
                bands.Fresh(c - d, c);
        } else {
            bands.Place(size - 2 * c, run.Prev, 0, c);
            if (scrape)
                bands.Place(size - c, run.Curr, 0, c);
            else
                bands.Fresh(size - c, size - c + d);
        }
        run.Flip();
        const int next = fxstrip::Position(run, rate, extent);
        d = next - c;
        c = next;
    }
}
