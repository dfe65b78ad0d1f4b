#include "components/transitions/band_fold_roll.h"
#include "components/transitions/Uncovered.h"

namespace {

// One frame of a rotation, unfold or fold: the squeezed picture and the plain copies around it, for the
// position b, its half e, the step d since the previous frame and the centre h.
void DrawRotateFrame(TFXTransitionRun& run, TUncovered& uncovered, bool columns, int b, int e, int d, int h)
{
    const int w = run.Width();
    const int ht = run.Height();
    const int size = columns ? w : ht;
    const auto band = [&](int from, int to) {
        return columns ? fxstrip::Columns(from, to, ht) : fxstrip::Rows(from, to, w);
    };
    const auto place = [&](int at, const QImage& source, int from, int to) {
        FXCopyRect(run.Work, columns ? QPoint(at, 0) : QPoint(0, at), source, band(from, to));
    };
    const auto squeeze = [&](const QImage& source, int from, int to) {
        fxstrip::Squeeze(run.Work, band(from, to), source);
    };
    const auto fresh = [&](int from, int to) { run.DupCurrToWork(band(from, to)); };

    switch (run.TransEffect()) {
    case fxtRotateFromLeft:
    case fxtRotateFromTop:
        squeeze(run.Curr, 0, b);
        break;
    case fxtRotateFromRight:
    case fxtRotateFromBottom:
        squeeze(run.Curr, size - b, size);
        break;
    case fxtUnfoldLeft:
    case fxtUnfoldTop:
        place(b, run.Prev, 0, size - b);
        squeeze(run.Curr, 0, b);
        break;
    case fxtUnfoldRight:
    case fxtUnfoldBottom:
        place(0, run.Prev, b, size);
        squeeze(run.Curr, size - b, size);
        break;
    case fxtRotateToLeft:
    case fxtRotateToTop:
        squeeze(run.Prev, 0, size - b);
        fresh(size - b, size - b + d);
        break;
    case fxtRotateToRight:
    case fxtRotateToBottom:
        squeeze(run.Prev, b, size);
        fresh(b - d, b);
        break;
    case fxtFoldLeft:
    case fxtFoldTop:
        place(size - b, run.Curr, 0, b);
        squeeze(run.Prev, 0, size - b);
        break;
    case fxtFoldRight:
    case fxtFoldBottom:
        place(0, run.Curr, size - b, size);
        squeeze(run.Prev, b, size);
        break;
    case fxtRotateInHorz:
    case fxtRotateInVert:
        squeeze(run.Curr, h - e, h + e);
        break;
    case fxtUnfoldHorz:
    case fxtUnfoldVert:
        place(0, run.Prev, e, h);
        place(h + e, run.Prev, h, size - e);
        squeeze(run.Curr, h - e, h + e);
        break;
    case fxtRotateOutHorz:
    case fxtRotateOutVert:
        squeeze(run.Prev, e, size - e);
        uncovered.Show(run, UnionOf({band(0, e), band(size - e, size)}));
        break;
    case fxtFoldHorz:
    case fxtFoldVert:
        place(0, run.Curr, h - e, h);
        place(size - e, run.Curr, h, h + e);
        squeeze(run.Prev, e, size - e);
        break;
    default:
        break;
    }
}

bool TurnsAboutAColumn(int effect)
{
    switch (effect) {
    case fxtRotateFromLeft: case fxtRotateFromRight: case fxtRotateToLeft: case fxtRotateToRight:
    case fxtRotateInHorz: case fxtRotateOutHorz: case fxtUnfoldLeft: case fxtUnfoldRight: case fxtFoldLeft:
    case fxtFoldRight: case fxtUnfoldHorz: case fxtFoldHorz:
        return true;
    default:
        return false;
    }
}

} // namespace

// The new picture turns in, or the old one turns away, by being squeezed into a growing or shrinking band.
void TransRotate(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int extent = std::max(args.Values[0], 1);
    const bool columns = TurnsAboutAColumn(run.TransEffect());
    FXSnapshot(run.Prev, run.Work);
    run.RestartClock();

    const int h = extent >> 1;
    const double rate = fxstrip::Rate(run, extent);
    int b = 0;
    int d = 0;
    TUncovered uncovered;
    while (b < extent && !run.Cancelled()) {
        DrawRotateFrame(run, uncovered, columns, b, b >> 1, d, h);
        run.Flip();
        const int next = fxstrip::Position(run, rate, extent);
        d = next - b;
        b = next;
    }
}
