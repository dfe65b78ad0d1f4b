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
// Gives a window of this application the X11 class name (the second part of WM_CLASS); its instance
// name stays the program's. Does nothing off X11.
void SetX11WindowClass(QWindow& window, const QByteArray& className);
// Whether the X server named by DISPLAY accepts a connection; asked before any application object
// exists, because the toolkit aborts when it cannot reach its display.
bool X11DisplayReachable();
