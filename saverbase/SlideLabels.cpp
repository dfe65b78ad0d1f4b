/*
 * Places the caption and the clock of a running show on the full-screen form and shows or hides
 * them at each stage of a switch. Placement is computed by PlaceOnForm from sizes alone; the other
 * functions move the real labels.
 */
#include "saverbase/SlideLabels.h"

#include "components/Kyv3DLabel.h"
#include "saverbase/SlideShow.h"

namespace {

constexpr int labelMargin = 8;
constexpr int leftMargin = 2;

// Half of a length, rounded down: a label wider than the form leans one pixel to the left, not the right.
int HalfRoundedDown(int length)
{
    // Integer division truncates toward zero, so odd negatives are moved down by one: -5 gives -2
    // - 1 = -3.
    return length / 2 - (length < 0 && length % 2 != 0 ? 1 : 0);
}

// A label that sizes itself to its text takes one line unless that is wider than the room it has; then it
// breaks its text at word boundaries within that room.
void WrapToWidth(TKyvCustom3DLabel& label, int room)
{
    // Turning wrapping off first lets the label take its single-line width before it is compared
    // with the room.
    label.SetWordWrap(false);
    if (label.width() <= room)
        return;
    label.resize(room, label.height());
    label.SetWordWrap(true);
}

} // namespace

TLabelPlacement PlaceOnForm(QSize form, QSize label, const TLabelPlace& place, int currentLeft)
{
    // For the bottom, the label's own height is subtracted: a 30-pixel label on a 768-pixel form
    // stands at 768 - 30 - 8 = 730.
    const int top = place.AtTop ? labelMargin : form.height() - label.height() - labelMargin;
    switch (place.Place) {
    case 0:
        return {QPoint(leftMargin, top), taLeftJustify};
    case 1:
        // For example, a 200-pixel label on a 1024-pixel form stands at (1024 - 200) / 2 = 412.
        return {QPoint(HalfRoundedDown(form.width() - label.width()), top), taCenter};
    case 2:
        return {QPoint(form.width() - label.width(), top), taRightJustify};
    default:
        return {QPoint(currentLeft, top), std::nullopt};
    }
}

void PlaceLabel(TKyvCustom3DLabel& label, QSize form, const TLabelPlace& place)
{
    const TLabelPlacement placement = PlaceOnForm(form, label.size(), place, label.x());
    if (placement.Alignment)
        label.SetAlignment(*placement.Alignment);
    label.move(placement.Position);
}

void ShowCaption(TKyvCustom3DLabel& label, const QString& caption, QSize form, const TLabelPlace& place)
{
    if (caption.isEmpty()) {
        label.hide();
        return;
    }
    label.SetCaption(caption);
    // The room leaves leftMargin on both sides: a 1024-pixel form gives 1020.
    WrapToWidth(label, form.width() - 2 * leftMargin);
    // Only the position is taken; the alignment stays as PlaceLabel last set it.
    const TLabelPlacement placement = PlaceOnForm(form, label.size(), place, label.x());
    label.move(placement.Position);
    label.show();
    // Raising keeps the caption above the image it was placed over.
    label.raise();
    label.repaint();
}

TSlideLabels::TSlideLabels(TKyvCustom3DLabel& caption, TKyvCustom3DLabel& clock, const TSlideShowRules& rules)
    : caption_(caption), clock_(clock), transitionHidesCaption_(rules.TransitionHidesCaption)
{
}

void TSlideLabels::Setup(const TDisplayLooks& looks, const TSlideShowOptions& options)
{
    captionPlace_ = looks.CaptionPlace();
    clockPlace_ = looks.ClockPlace();
    showCaption_ = options.ShowCaption;
    showClock_ = options.ShowClock;
}

void TSlideLabels::Place(QSize form)
{
    PlaceLabel(caption_, form, captionPlace_);
    PlaceLabel(clock_, form, clockPlace_);
}

void TSlideLabels::SwitchStarts()
{
    caption_.hide();
    clock_.hide();
}

void TSlideLabels::TransitionStarts()
{
    if (transitionHidesCaption_)
        caption_.hide();
    else if (showCaption_)
        caption_.SetCaption(QString());
    clock_.hide();
}

void TSlideLabels::ChangeShown(const QString& caption, QSize form)
{
    if (showCaption_)
        ShowCaption(caption_, caption, form, captionPlace_);
    // The clock follows the run's option at each change, after SwitchStarts or TransitionStarts
    // hid it.
    clock_.setVisible(showClock_);
}
