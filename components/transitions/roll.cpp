#include "components/transitions/band_fold_roll.h"

namespace {

// The new picture reversed, kept in the image's scratch so that a run does not allocate a picture each time.
struct TRollImage {
    QImage Picture;
};

} // namespace

// The new picture rolls out from an edge over the old one: first only the roll travels, showing the back of
// the new picture; from halfway the flat part grows behind it at twice the roll's pace, so the roll shrinks
// to nothing at the far edge. Scrapes push the old picture ahead of the roll.
void TransRoll(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    QImage& rollImage = run.Scratch().Get<TRollImage>().Picture;
    const int extent = std::max(args.Values[0], 1);
    const int effect = run.TransEffect();
    const bool columns = effect == fxtRollOnLeft || effect == fxtRollOnRight || effect == fxtScrapeOnLeft ||
                         effect == fxtScrapeOnRight;
    const bool fromStart = effect == fxtRollOnLeft || effect == fxtRollOnTop || effect == fxtScrapeOnLeft ||
                           effect == fxtScrapeOnTop;
    const bool scrape = effect >= fxtScrapeOnLeft && effect <= fxtScrapeOnBottom;
    const int w = run.Width();
    const int ht = run.Height();
    const int size = columns ? w : ht;
    const auto band = [&](int from, int to) {
        return columns ? fxstrip::Columns(from, to, ht) : fxstrip::Rows(from, to, w);
    };
    const auto at = [&](int position) { return columns ? QPoint(position, 0) : QPoint(0, position); };
    const auto place = [&](int position, int from, int to) {
        FXCopyRect(run.Work, at(position), rollImage, band(from, to));
    };

    fxstrip::MirrorInto(rollImage, run.Curr, columns, run.Work.format());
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
                fxstrip::Shift(run.Work, at(c), band(c - d, size - d));
            else
                fxstrip::Shift(run.Work, at(0), band(d, size - c + d));
        }
        if (b < 0) {
            if (fromStart)
                place(0, size - 2 * c, size - c);
            else
                place(size - c, c, 2 * c);
        } else if (fromStart) {
            place(b, 0, c - b);
            run.DupCurrToWork(band(b - 2 * d, b));
        } else {
            place(size - c, size - c + b, size);
            run.DupCurrToWork(band(size - b, size - b + 2 * d));
        }
        const bool flat = b >= 0;
        run.Flip();
        const int next = fxstrip::Position(run, rate, limit);
        d = next - c;
        c = next;
        b += flat ? 2 * d : d;
    }
}
