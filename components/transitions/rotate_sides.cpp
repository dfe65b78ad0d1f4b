#include "components/transitions/band_fold_roll.h"
#include "components/transitions/Uncovered.h"

namespace {

// The two halves, kept in the image's scratch so that a run does not allocate two pictures each time.
struct TRotateHalves {
    QImage First;
    QImage Second;
};

// Holds `from` of `source` in `half`, in `format`, reusing its memory when the size and format still fit.
void Fill(QImage& half, const QImage& source, const QRect& from, QImage::Format format)
{
    const QSize size = from.intersected(source.rect()).size();
    if (half.size() != size || half.format() != format)
        half = QImage(size, format);
    FXCopyRect(half, QPoint(0, 0), source, from);
}

} // namespace

// Both halves turn at once: the new halves in from the sides over the old picture, or the old halves away
// to the sides while the new picture opens from the centre.
void TransRotateSides(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    TRotateHalves& halves = run.Scratch().Get<TRotateHalves>();
    const int extent = std::max(args.Values[0], 1);
    const bool turningIn = args.Variant.Manner == TFXManner::TurnIn;
    const fxstrip::TBands bands(run, args.Variant.Axis);

    // The halves either side of the centre line; with an odd size the middle line goes into neither.
    const int h = extent >> 1;
    const QImage& source = turningIn ? run.Curr : run.Work;
    Fill(halves.First, source, bands.Band(0, h), run.Work.format());
    Fill(halves.Second, source, bands.Band(extent - h, extent), run.Work.format());
    run.RestartClock();

    const double rate = fxstrip::Rate(run, extent);
    int b = 0;
    TUncovered uncovered;
    while (b < extent && !run.Cancelled()) {
        const int e = b >> 1;
        if (turningIn) {
            fxstrip::Squeeze(run.Work, bands.Band(0, e), halves.First);
            fxstrip::Squeeze(run.Work, bands.Band(extent - e, extent), halves.Second);
        } else {
            fxstrip::Squeeze(run.Work, bands.Band(0, h - e), halves.First);
            fxstrip::Squeeze(run.Work, bands.Band(h + e, extent), halves.Second);
            uncovered.Show(run, bands.Band(h - e, h + e));
        }
        run.Flip();
        b = fxstrip::Position(run, rate, extent);
    }
}
