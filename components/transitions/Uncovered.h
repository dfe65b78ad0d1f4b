#pragma once
#include <initializer_list>

#include <QRect>
#include <QRegion>

#include "components/FXTransitionEngine.h"

// The part of the new picture a routine has uncovered in place. When each frame's uncovered area holds the
// last one's and nothing draws over it again, a frame need copy only what it adds.
class TUncovered {
public:
    // Shows the new picture over `area`, copying only what earlier frames have not shown.
    void Show(TFXTransitionRun& run, const QRegion& area)
    {
        for (const QRect& added : area.subtracted(shown_))
            run.DupCurrToWork(added);
        shown_ = area;
    }

private:
    QRegion shown_;
};

// The union of `rects`, which may overlap.
inline QRegion UnionOf(std::initializer_list<QRect> rects)
{
    QRegion region;
    for (const QRect& r : rects)
        region += r;
    return region;
}
