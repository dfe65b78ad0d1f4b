#include "components/transitions/band_fold_roll.h"

// The old picture is peeled back from an edge: the flap between the edge and the fold line lies reversed on
// the far side of the fold. Peels uncover the new picture in place; scrapes slide it in behind the fold.
void TransPeel(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int extent = std::max(args.Values[0], 1);
    const int effect = run.TransEffect();
    const bool columns = effect == fxtPeelFromLeft || effect == fxtPeelFromRight || effect == fxtScrapeOffLeft ||
                         effect == fxtScrapeOffRight;
    const bool fromStart = effect == fxtPeelFromLeft || effect == fxtPeelFromTop || effect == fxtScrapeOffLeft ||
                           effect == fxtScrapeOffTop;
    const bool scrape = effect >= fxtScrapeOffLeft && effect <= fxtScrapeOffBottom;
    const int w = run.Width();
    const int ht = run.Height();
    const int size = columns ? w : ht;
    const auto band = [&](int from, int to) {
        return columns ? fxstrip::Columns(from, to, ht) : fxstrip::Rows(from, to, w);
    };
    const auto place = [&](int at, const QImage& source, int from, int to) {
        FXCopyRect(run.Work, columns ? QPoint(at, 0) : QPoint(0, at), source, band(from, to));
    };

    // The back of the flap: the old picture reversed across the direction of the peel.
    fxstrip::MirrorInto(run.Prev, run.Work, columns, run.Work.format());
    run.RestartClock();

    const double rate = fxstrip::Rate(run, extent);
    int c = 0;
    int d = 0;
    while (c < extent && !run.Cancelled()) {
        if (fromStart) {
            place(c, run.Prev, size - c, size);
            if (scrape)
                place(0, run.Curr, size - c, size);
            else
                run.DupCurrToWork(band(c - d, c));
        } else {
            place(size - 2 * c, run.Prev, 0, c);
            if (scrape)
                place(size - c, run.Curr, 0, c);
            else
                run.DupCurrToWork(band(size - c, size - c + d));
        }
        run.Flip();
        const int next = fxstrip::Position(run, rate, extent);
        d = next - c;
        c = next;
    }
}
