#include "platform/X11Windows.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <xcb/xcb.h>

bool RunningOnX11()
{
    return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb");
}

std::optional<QSize> X11WindowSize(WId window)
{
    if (window == 0 || !RunningOnX11())
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    xcb_generic_error_t* error = nullptr;
    const auto cookie = xcb_get_geometry(connection, static_cast<xcb_drawable_t>(window));
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection, cookie, &error);
    std::free(error);
    if (!reply)
        return std::nullopt;
    const QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
}

void SetX11WindowClass(QWindow& window, const QByteArray& className)
{
    if (!RunningOnX11())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    const QStringList arguments = QCoreApplication::arguments();
    const QByteArray instance
        = QFileInfo(arguments.isEmpty() ? QString() : arguments.first()).fileName().toLocal8Bit();
    // Two texts, each ending with its zero byte.
    const QByteArray value = instance + '\0' + className + '\0';
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value.size()),
                        value.constData());
    xcb_flush(x11->connection());
}

namespace {

// A connection the server has set up and answered a request on, or none.
xcb_connection_t* ConnectAndAsk()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        xcb_get_input_focus_reply_t* reply
            = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const bool answered = reply != nullptr;
        std::free(reply);
        if (answered)
            return connection;
    }
    xcb_disconnect(connection);
    return nullptr;
}

} // namespace

X11DisplayConnection::X11DisplayConnection()
{
    // A reset takes some tens of milliseconds; the waits double, about a second and a quarter in all.
    constexpr int attempts = 8;
    auto wait = std::chrono::milliseconds(10);
    for (int attempt = 1; attempt <= attempts && !connection_; ++attempt) {
        connection_ = ConnectAndAsk();
        if (!connection_ && attempt < attempts) {
            std::this_thread::sleep_for(wait);
            wait *= 2;
        }
    }
}

X11DisplayConnection::~X11DisplayConnection()
{
    if (connection_)
        xcb_disconnect(connection_);
}
