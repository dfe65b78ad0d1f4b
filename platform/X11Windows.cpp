#include "platform/X11Windows.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdint>
#include <cstdlib>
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

bool X11DisplayReachable()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}
