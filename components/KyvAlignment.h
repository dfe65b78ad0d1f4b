#pragma once

// Horizontal text alignment, in the order stored values number it; shared by the components that lay out text.
enum TAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
