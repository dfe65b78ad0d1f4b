#include "components/transitions/band_fold_roll.h"

namespace {

// The new picture reversed, kept in the image's scratch so that a run does not allocate a picture each time.
struct TRollImage {
    QImage Picture;
};

} // namespace

// The new picture rolls out from an edge over the old one: first only the roll travels, showing the back of
// the new picture; from halfway the flat part grows behind it at twice the roll's pace, so the roll shrinks
// to nothing at the far edge, from the variant's side. Scrapes (push) push the old picture ahead of the roll.
void TransRoll(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    QImage& rollImage = run.Scratch().Get<TRollImage>().Picture;
    const int extent = std::max(args.Values[0], 1);
    const TFXVariant& variant = args.Variant;
    const bool fromStart = variant.Side == TFXSide::Start;
    const bool scrape = variant.Manner == TFXManner::Push;
    const fxstrip::TBands bands(run, variant.Axis);
    const int size = bands.Size();

    fxstrip::MirrorInto(rollImage, run.Curr, bands.Columns(), run.Work.format());
    run.RestartClock();

    // A long stall cannot carry the roll further than this; the flat part has passed the far edge by then.
    const int limit = 2 * extent + 2;
    const double rate = fxstrip::Rate(run, extent);
    int c = 0;
    int d = 0;
    int b = -(extent >> 1);
    while (b < extent && !run.Cancelled()) {
        if (scrape) {
            if (fromStart)
                FXCopyRect(run.Work, bands.At(c), run.Work, bands.Band(c - d, size - d));
            else
                FXCopyRect(run.Work, bands.At(0), run.Work, bands.Band(d, size - c + d));
        }
        if (b < 0) {
            if (fromStart)
                bands.Place(0, rollImage, size - 2 * c, size - c);
            else
                bands.Place(size - c, rollImage, c, 2 * c);
        } else if (fromStart) {
            bands.Place(b, rollImage, 0, c - b);
            bands.Fresh(b - 2 * d, b);
        } else {
            bands.Place(size - c, rollImage, size - c + b, size);
            bands.Fresh(size - b, size - b + 2 * d);
        }
        const bool flat = b >= 0;
        run.Flip();
        const int next = fxstrip::Position(run, rate, limit);
        d = next - c;
        c = next;
        b += flat ? 2 * d : d;
    }
}
