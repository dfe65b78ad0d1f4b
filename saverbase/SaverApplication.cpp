#include "saverbase/SaverApplication.h"

#include "saverbase/ExceptionBox.h"
#include "platform/X11Windows.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>
#include <memory>
#include <stdexcept>

bool DisplayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return X11DisplayReachable();
    return platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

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

// The X display can go between the probe and the toolkit's own connection, and the toolkit ends the program
// when its platform does not start. With the offscreen platform named as its way out it always starts; one
// that came up there instead of on the display has no display, and gives way to a plain application.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    if (!DisplayAvailable())
        return std::make_unique<QCoreApplication>(argc, argv);
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool onX = !qEnvironmentVariableIsEmpty("DISPLAY") && (platform.isEmpty() || platform.startsWith("xcb"));
    if (!onX)
        return std::make_unique<QApplication>(argc, argv);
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

void RunWithApplication(int argc, char** argv, const std::function<bool()>& createModeForm)
{
    std::unique_ptr<QCoreApplication> application = MakeApplication(argc, argv);
    try {
        if (createModeForm())
            QCoreApplication::exec();
    } catch (const std::exception& error) {
        ShowExceptionBox(error);
    }
    if (qobject_cast<QApplication*>(application.get()))
        qDeleteAll(QApplication::topLevelWidgets());
}
