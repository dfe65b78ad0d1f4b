#pragma once
#include <QSize>
#include <QWindow>
#include <optional>

// The little the saver needs to know about windows of other programs on an X server.

// True when the application runs on the X11 platform.
bool RunningOnX11();
// The size of a window of the X server the application is connected to; nothing when the window
// does not exist or the application is not on X11.
std::optional<QSize> X11WindowSize(WId window);
// Whether the X server named by DISPLAY accepts a connection; asked before any application object
// exists, because the toolkit aborts when it cannot reach its display.
bool X11DisplayReachable();
