#include "components/transitions/band_fold_roll.h"

namespace {

enum class TBlindEntry { FromEnd, FromStart }; // where, within each blind, the new picture comes in

struct TBlindStyle {
    bool Wipe, SlideIn, SlideOut, Push;
    bool Columns;     // blinds are columns (else rows)
    TBlindEntry Entry;
};

TBlindStyle StyleOf(int effect)
{
    // Each manner takes four consecutive numbers: left, right, up, down.
    struct TManner { int First; bool Wipe, SlideIn, SlideOut, Push; };
    constexpr TManner manners[] = {
        {fxtBlindsLeft, true, false, false, false},
        {fxtCloseBlindsLeft, false, true, false, false},
        {fxtOpenBlindsLeft, false, false, true, false},
        {fxtPushBlindsLeft, false, false, false, true},
    };
    for (const auto& m : manners)
        if (effect >= m.First && effect < m.First + 4) {
            const int direction = effect - m.First;
            return {m.Wipe, m.SlideIn, m.SlideOut, m.Push, direction < 2,
                    direction % 2 == 0 ? TBlindEntry::FromEnd : TBlindEntry::FromStart};
        }
    return {true, false, false, false, true, TBlindEntry::FromEnd};
}

} // namespace

// Twelve blinds of `BlindSize` pixels each move the new picture in at the same time.
void TransBlinds(TFXTransitionRun& run, const TFXRoutineArgs& args)
{
    const int a = std::max(args.Values[0], 1);
    const TBlindStyle style = StyleOf(run.TransEffect());
    FXSnapshot(run.Prev, run.Work);
    TSlideTransition slide(style.Wipe, style.SlideIn, style.SlideOut, style.Push);
    slide.SetBitmaps(run.Work, run.Curr, run.Prev);

    const auto band = [&](int from, int to) {
        return style.Columns ? fxstrip::Columns(from, to, run.Height()) : fxstrip::Rows(from, to, run.Width());
    };
    const double rate = fxstrip::Rate(run, a);
    int d = 0;
    // What earlier frames uncovered in place stays uncovered (nothing moves over it), so a frame uncovers
    // only the strip it adds to each blind.
    int shown = 0;
    while (d < a && !run.Cancelled()) {
        // Blinds side by side are made row by row, each row at once, rather than one narrow column at a time.
        slide.BeginFrame();
        for (int i = 0; i < 12; ++i) {
            const int start = i * a;
            const int end = start + a;
            if (style.Entry == TBlindEntry::FromEnd)
                slide.DrawFrame(band(start, end - d), band(start + d, end), band(end - d, end), band(start, start + d),
                                band(end - d, end - shown));
            else
                slide.DrawFrame(band(start + d, end), band(start, end - d), band(start, start + d), band(end - d, end),
                                band(start + shown, start + d));
        }
        slide.EndFrame();
        run.Flip();
        shown = d;
        d = fxstrip::Position(run, rate, a);
    }
}
