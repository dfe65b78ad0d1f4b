#include "saverbase/SlideLabels.h"

#include "components/Kyv3DLabel.h"

namespace {

constexpr int labelMargin = 8;
constexpr int leftMargin = 2;

// Half of a length, rounded down: a label wider than the form leans one pixel to the left, not the right.
int HalfRoundedDown(int length)
{
    return length / 2 - (length < 0 && length % 2 != 0 ? 1 : 0);
}

} // namespace

TLabelPlacement PlaceOnForm(QSize form, QSize label, bool atTop, int place, int currentLeft)
{
    const int top = atTop ? labelMargin : form.height() - label.height() - labelMargin;
    switch (place) {
    case 0:
        return {QPoint(leftMargin, top), taLeftJustify};
    case 1:
        return {QPoint(HalfRoundedDown(form.width() - label.width()), top), taCenter};
    case 2:
        return {QPoint(form.width() - label.width(), top), taRightJustify};
    default:
        return {QPoint(currentLeft, top), std::nullopt};
    }
}

int LeftForCaption(int formWidth, int labelWidth, int place, int currentLeft)
{
    if (place == 1)
        return HalfRoundedDown(formWidth - labelWidth);
    if (place == 2)
        return formWidth - labelWidth;
    return currentLeft;
}

void PlaceLabel(TKyvCustom3DLabel& label, QSize form, bool atTop, int place)
{
    const TLabelPlacement placement = PlaceOnForm(form, label.size(), atTop, place, label.x());
    if (placement.Alignment)
        label.SetAlignment(*placement.Alignment);
    label.move(placement.Position);
}

void ShowCaption(TKyvCustom3DLabel& label, const QString& caption, int place, int formWidth)
{
    if (caption.isEmpty()) {
        label.hide();
        return;
    }
    label.SetCaption(caption);
    label.move(LeftForCaption(formWidth, label.width(), place, label.x()), label.y());
    label.show();
    label.raise();
    label.repaint();
}
