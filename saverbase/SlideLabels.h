#pragma once
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

#include "components/KyvAlignment.h"
#include "saverbase/DisplayLooks.h"

class TKyvCustom3DLabel;

// Where the caption and the clock stand on the full-screen form: 8 pixels from the top or the bottom, and
// at the left (place 0), centred (1, half the spare width rounded down) or at the right (2).

struct TLabelPlacement {
    QPoint Position;
    // The text alignment that goes with the place; none for a place outside the three.
    std::optional<TAlignment> Alignment;
};

// The label's place on a form of the given size; a place outside the three keeps the label's left.
TLabelPlacement PlaceOnForm(QSize form, QSize label, const TLabelPlace& place, int currentLeft);

// Moves the label to its place on the form and aligns its text; its visibility stays as it is.
void PlaceLabel(TKyvCustom3DLabel& label, QSize form, const TLabelPlace& place);
// Shows the caption once a change has been shown, placed again by its size; an empty caption hides it. A
// caption wider than the form is wrapped at word boundaries to the form's width first.
void ShowCaption(TKyvCustom3DLabel& label, const QString& caption, QSize form, const TLabelPlace& place);
