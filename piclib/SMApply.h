#pragma once

// Copies groups of the display settings (GetRegistry) onto an FX image. Each applier brackets its work in
// one update of the image, so the image is drawn once at the end.

class TKyvFXImageCore;

// Gradient colours (the first GradientCount of GradientColors, none for a count of 0 or less) and direction.
void ApplyGradient(TKyvFXImageCore& image);
// Frame on or off, frame overlap, and for a solid or raised frame its depth, width and colour.
void ApplyFrame(TKyvFXImageCore& image);
// Aspect keeping, stretch mode, stretch percentage, position and resampling filter.
void ApplyStretch(TKyvFXImageCore& image);
