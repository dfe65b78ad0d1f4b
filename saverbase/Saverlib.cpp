/*
 * Reads the screen-saver protocol from the command line: the mode from the first argument's
 * letter, and the parent window from a colon suffix of that argument or from a second argument.
 * GetSaverMode and GetParentWindow parse once and keep the result, but only a result other than
 * None or 0 is kept, so an unusable command line is parsed again on each call. The arguments come
 * from SetSaverArguments when it was called, else from the application object, else there are
 * none. RunPreview draws a bitmap inside another program's X11 window and runs its own event loop
 * until that window disappears.
 */
#include "saverbase/Saverlib.h"
#include "platform/SaverServices.h"
#include "saverbase/PreviewWindow.h"
#include "platform/X11Windows.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <optional>

namespace {

std::optional<QStringList>& StoredArguments()
{
    // Empty until SetSaverArguments is called; an empty list set on purpose still counts as set.
    static std::optional<QStringList> arguments;
    return arguments;
}

QStringList SaverArguments()
{
    if (StoredArguments())
        return *StoredArguments();
    if (QCoreApplication::instance())
        return QCoreApplication::arguments().mid(1);
    return {};
}

SaverMode cachedMode = SaverMode::None;
WId cachedParentWindow = 0;

} // namespace

void SetSaverArguments(const QStringList& arguments)
{
    StoredArguments() = arguments;
}

SaverMode ParseSaverMode(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return SaverMode::Configure;
    QString text = arguments.first();
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    if (text.isEmpty())
        return SaverMode::Configure;
    // Only the first letter counts, in either case: "/S", "-s" and "start" all mean Run.
    switch (text.at(0).toLower().unicode()) {
    case 'c': return SaverMode::Configure;
    case 'a': return SaverMode::ChangePassword;
    case 'p': return SaverMode::Preview;
    case 's': return SaverMode::Run;
    default: return SaverMode::None;
    }
}

WId WindowNumberFromText(const QString& text)
{
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const bool negative = !hex && text.startsWith(QLatin1Char('-'));
    const QString digits = text.mid(hex ? 2 : negative ? 1 : 0);
    const bool wellFormed = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [hex](QChar c) {
        return hex ? c.unicode() < 128 && isxdigit(c.unicode()) != 0 : c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    bool ok = false;
    // The negative branch passes the minus sign to toLongLong, so "-1" reads as -1 and returns
    // 0xFFFFFFFF.
    const qint64 value = wellFormed ? text.mid(hex ? 2 : 0).toLongLong(&ok, hex ? 16 : 10) : 0;
    // Window numbers are 32 bits wide; a negative number is read as its 32-bit pattern.
    if (!ok || value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
        throw ConvertError("'" + text.toStdString() + "' is not a valid integer value");
    return static_cast<std::uint32_t>(value);
}

WId ParseParentWindow(const QStringList& arguments, const std::function<bool(WId)>& windowExists)
{
    // "/p:123" gives 123 without an existence check; a single argument with no colon gives 0.
    if (arguments.size() == 1) {
        const qsizetype colon = arguments.first().indexOf(QLatin1Char(':'));
        if (colon < 0)
            return 0;
        return WindowNumberFromText(arguments.first().mid(colon + 1));
    }
    if (arguments.size() == 2) {
        const WId window = WindowNumberFromText(arguments.at(1));
        // The two-argument form is kept only when the window exists; a missing window gives 0, as
        // if none were named.
        return window != 0 && windowExists(window) ? window : 0;
    }
    return 0;
}

SaverMode GetSaverMode()
{
    if (cachedMode == SaverMode::None)
        cachedMode = ParseSaverMode(SaverArguments());
    return cachedMode;
}

WId GetParentWindow()
{
    // A result of 0 is not cached, so the window check runs again on the next call.
    if (cachedParentWindow == 0)
        cachedParentWindow = ParseParentWindow(SaverArguments(), [](WId window) {
            return X11WindowSize(window).has_value();
        });
    return cachedParentWindow;
}

void ChangePassword()
{
    platform::ChangePassword(GetParentWindow());
}

void RunPreview(WId parentWindow, int bitmapResource, bool passInput)
{
    const std::optional<QSize> parentSize = X11WindowSize(parentWindow);
    if (!parentSize)
        return;
    // The preview below is declared after this wrapper, so it is destroyed first and never
    // outlives its parent's wrapper.
    const std::unique_ptr<QWindow> parent(QWindow::fromWinId(parentWindow));
    if (!parent)
        return;
    PreviewWindow preview(QImage(QStringLiteral(":/bitmaps/%1").arg(bitmapResource)));
    preview.setParent(parent.get());
    preview.setTitle(QStringLiteral("KyvSaverLibSaver"));
    preview.setFlag(Qt::WindowTransparentForInput, passInput);
    preview.setGeometry(QRect(QPoint(0, 0), *parentSize));
    preview.create();
    SetX11WindowClass(preview, "PreviewWindowClass");
    preview.show();
    preview.requestUpdate();

    // The X server destroys our child with its parent without telling us, so the parent is watched.
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(100);
    // Every 100 ms the preview follows the parent's size; once the parent is gone, the loop ends
    // and RunPreview returns.
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const std::optional<QSize> size = X11WindowSize(parentWindow);
        if (!size)
            loop.quit();
        else if (*size != preview.size())
            preview.resize(*size);
    });
    watch.start();
    loop.exec();
}

Platform GetPlatform()
{
    return platform::GetPlatformFamily() == platform::PlatformFamily::NT ? Platform::NT : Platform::Other;
}
