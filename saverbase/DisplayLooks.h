#pragma once

// The display looks of both savers, given to a picture box and to the caption and clock labels from one
// value that holds them all: the display part of a saver file's settings block (offsets 0 to 255), which
// Slidemere makes from its settings record (LooksOf) and an exported saver reads from its own file. A value
// out of its declared range is brought into it first. Each applier of the picture box brackets its work in
// one update of the image, so that the image is drawn once, at the end.

struct TSMExportSettings;
class TKyvFXImageCore;
class TKyvCustom3DLabel;

// Where the two savers give the looks differently.
struct TLooksRules {
    // The pictures are overlapped by the frame as the looks say; otherwise the box keeps its own overlap.
    bool FrameOverlap;
};

// Slidemere's show and the previews of its settings dialog.
inline constexpr TLooksRules SlidemereLooks{true};
// The exported saver, which applies no frame overlap.
inline constexpr TLooksRules OstrelLooks{false};

// Gradient colours (the counted ones, at most the eight the looks hold) and direction.
void ApplyGradient(TKyvFXImageCore& image, const TSMExportSettings& looks);
// Frame on or off and, for a frame, its type, width, colour and (raised) depth; the overlap by the rules.
// Without a frame, width, depth and colour keep what they were.
void ApplyFrame(TKyvFXImageCore& image, const TSMExportSettings& looks, const TLooksRules& rules);
// Aspect keeping, stretch mode, stretch percentage, position and resampling filter.
void ApplyStretch(TKyvFXImageCore& image, const TSMExportSettings& looks);
// Stretch, gradient and frame, and with withGrid the rows and columns of the picture grid, in one update.
void ApplyPictureBox(TKyvFXImageCore& image, const TSMExportSettings& looks, const TLooksRules& rules,
                     bool withGrid);
// Font, font colour, background colour, transparency and 3D depth of each label given; a null one is skipped.
void ApplyLabelLooks(const TSMExportSettings& looks, TKyvCustom3DLabel* caption, TKyvCustom3DLabel* clock);
