#pragma once
#include <QRect>
#include <QSize>

#include "components/FXTransitionEngine.h"
#include "components/KyvFXImageTypes.h"

// Geometry of the FX image: grid cells and where a picture goes in its cell. Rectangles have their usual
// Qt meaning (x, y, width, height); the right edge is x + width, exclusive.

// The cell of item `index` in a rows x cols grid over width x height. Cells of one row or column may differ
// by a pixel and together cover the area exactly; items beyond the grid lie outside it.
QRect CellRect(int index, int rows, int cols, int width, int height);

struct TFXPlacement {
    TKyvFXImageStretch Stretch = fxNone;
    int StretchPercent = 100;
    bool KeepAspect = true;
    TKyvFXImagePosition Position = fxTopLeft;

    bool operator==(const TFXPlacement&) const = default;
};

// The rectangle a picture of size `picture` takes in `cell`: scaled by the stretch mode into the fit box
// (StretchPercent of the cell, aspect kept on request), then placed. Random placements draw from
// `generator`; nothing clips the result to the cell.
QRect PlacePicture(const QRect& cell, QSize picture, const TFXPlacement& placement, TFXGenerator& generator);

// The picture rectangle inside a frame of width frameWidth that overlaps the picture by `overlap` pixels.
QRect InsetForFrame(const QRect& dest, int frameWidth, int overlap);
