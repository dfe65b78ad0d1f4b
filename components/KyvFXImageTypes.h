#pragma once

// Enumerations of the FX image, stored and exchanged as their numbers. A stored number may be one that no
// name stands for; the int underneath lets it through to the code that gives such a number its meaning.

// Placement of a picture in its cell.
enum TKyvFXImagePosition : int {
    fxTopLeft = 0,
    fxTopRight = 1,
    fxBottomLeft = 2,
    fxBottomRight = 3,
    fxCentered = 4,
    fxRandomCorner = 5,
    fxRandomPixel = 6,
};

enum TKyvFXImageStretch : int {
    fxNone = 0,
    fxShrinkOnly = 1,
    fxStretchOnly = 2,
    fxShrinkStretch = 3,
};

// 0 to 6 are the resampler's filters in its order; filtOriginal draws with a plain stretch.
enum TKyvFXStretchFilter : int {
    filtBox = 0,
    filtTriangle = 1,
    filtHermite = 2,
    filtBell = 3,
    filtSpline = 4,
    filtLanczos = 5,
    filtMitchell = 6,
    filtOriginal = 7,
};
