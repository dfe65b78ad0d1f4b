#include "saverbase/SaverApplication.h"

#include "platform/StepGate.h"
#include "platform/X11Windows.h"
#include "saverbase/HandlerGuard.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>
#include <memory>
#include <stdexcept>

void RequireWidgets()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("cannot connect to a display");
}

bool ShowMainForm(QWidget* form)
{
    if (!form)
        return false;
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QObject::destroyed, QCoreApplication::instance(), &QCoreApplication::quit);
    form->show();
    form->raise();
    form->activateWindow();
    return true;
}

namespace {

enum class TDisplayKind { None, X11, Other };

// The display the environment names for the toolkit. Named platforms other than X11 are taken as they are;
// without any, a Wayland session is one too.
TDisplayKind NamedDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool xcb = platform.isEmpty() || platform.startsWith("xcb");
    if (xcb && !qEnvironmentVariableIsEmpty("DISPLAY"))
        return TDisplayKind::X11;
    if (!xcb || (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
        return TDisplayKind::Other;
    return TDisplayKind::None;
}

// The toolkit aborts when it cannot reach its display, so that is found out before it starts. The X display
// can still go between the probe and the toolkit's own connection, and the toolkit ends the program when its
// platform does not start. With the offscreen platform named as its way out it always starts; one that came
// up there instead of on the display has no display, and gives way to a plain application.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    switch (NamedDisplay()) {
    case TDisplayKind::None:
        return std::make_unique<QCoreApplication>(argc, argv);
    case TDisplayKind::Other:
        return std::make_unique<QApplication>(argc, argv);
    case TDisplayKind::X11:
        break;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Held until the toolkit has its own connection, so that the server cannot reset in between.
    const X11DisplayConnection probe;
    if (!probe.Established())
        return std::make_unique<QCoreApplication>(argc, argv);
    platform::PassStep("display");
    qputenv("QT_QPA_PLATFORM", (platform.isEmpty() ? QByteArray("xcb") : platform) + ";offscreen");
    // The toolkit's own account of the failed connection would come before the program's one line.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));
    auto application = std::make_unique<QApplication>(argc, argv);
    QLoggingCategory::setFilterRules(QString());
    if (platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", platform);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return application;
    const QString name = QGuiApplication::applicationDisplayName();
    application.reset();
    QGuiApplication::setApplicationDisplayName(name);
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

bool DisplayNamed()
{
    return NamedDisplay() != TDisplayKind::None;
}

void RunWithApplication(int argc, char** argv, const std::function<bool()>& createModeForm)
{
    std::unique_ptr<QCoreApplication> application = MakeApplication(argc, argv);
    platform::PassStep("application");
    RunGuarded([&] {
        if (createModeForm())
            QCoreApplication::exec();
    });
    if (qobject_cast<QApplication*>(application.get()))
        qDeleteAll(QApplication::topLevelWidgets());
}
