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

struct TSlideShowOptions;
struct TSlideShowRules;

// The caption and the clock of a running show on its full-screen form. Both go when a switch begins, and
// come back once the change has been shown as far as the run shows them: the caption (of a single cell
// only) with the picture's description, the clock. What becomes of the caption when a transition starts
// is the saver's rule.
class TSlideLabels {
public:
    TSlideLabels(TKyvCustom3DLabel& caption, TKyvCustom3DLabel& clock, const TSlideShowRules& rules);

    // The run's places, and which labels it shows (as the show took its options).
    void Setup(const TDisplayLooks& looks, const TSlideShowOptions& options);
    TLabelPlace CaptionPlace() const { return captionPlace_; }
    TLabelPlace ClockPlace() const { return clockPlace_; }

    // Both labels to their places on a form of the given size; their visibility stays as it is.
    void Place(QSize form);
    // A switch begins: the caption and the clock of the pictures before go, whatever the switch shows.
    void SwitchStarts();
    // The clock goes; the caption goes or keeps its place with no text, by the rule.
    void TransitionStarts();
    // The change is on the screen: the caption with the text given where the run shows one, and the clock.
    void ChangeShown(const QString& caption, QSize form);

private:
    TKyvCustom3DLabel& caption_;
    TKyvCustom3DLabel& clock_;
    const bool transitionHidesCaption_;
    TLabelPlace captionPlace_;
    TLabelPlace clockPlace_;
    bool showCaption_ = false;
    bool showClock_ = false;
};
