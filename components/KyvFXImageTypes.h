#pragma once

// Enumerations of the FX image, stored and exchanged as their numbers.

// Placement of a picture in its cell.
enum TKyvFXImagePosition {
    fxTopLeft = 0,
    fxTopRight = 1,
    fxBottomLeft = 2,
    fxBottomRight = 3,
    fxCentered = 4,
    fxRandomCorner = 5,
    fxRandomPixel = 6,
};

enum TKyvFXImageStretch {
    fxNone = 0,
    fxShrinkOnly = 1,
    fxStretchOnly = 2,
    fxShrinkStretch = 3,
};

// 0 to 6 are the resampler's filters in its order; filtOriginal draws with a plain stretch.
enum TKyvFXStretchFilter {
    filtBox = 0,
    filtTriangle = 1,
    filtHermite = 2,
    filtBell = 3,
    filtSpline = 4,
    filtLanczos = 5,
    filtMitchell = 6,
    filtOriginal = 7,
};
