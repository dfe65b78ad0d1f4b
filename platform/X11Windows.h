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
// A connection to the X server named by DISPLAY, held while the object lives. It is made before any
// application object exists, because the toolkit aborts when it cannot reach its display, and kept until
// the toolkit has its own: an X server resets when its last client leaves and drops every connection that
// comes meanwhile, so a probe that left first could take the toolkit's connection with it. A server in
// the middle of such a reset is tried again for a moment before the display counts as unreachable.
struct xcb_connection_t;

class X11DisplayConnection {
public:
    X11DisplayConnection();
    ~X11DisplayConnection();
    X11DisplayConnection(const X11DisplayConnection&) = delete;
    X11DisplayConnection& operator=(const X11DisplayConnection&) = delete;

    // Whether the server accepted the connection and answered on it.
    bool Established() const { return connection_ != nullptr; }

private:
    xcb_connection_t* connection_ = nullptr;
};
