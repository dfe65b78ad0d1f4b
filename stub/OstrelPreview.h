#pragma once
#include <QWindow>

namespace ostrel {

// The stand-alone saver's preview: the bitmap resource stretched over a child of the parent window,
// drawn at once and taking no mouse or keyboard input, until the parent window goes away. Returns at
// once when the parent window is 0, does not exist or cannot be reached (not on X11).
void RunPreview(WId parentWindow, int bitmapResource);

} // namespace ostrel
