#include "saverbase/SaverApplication.h"

#include "saverbase/ExceptionBox.h"
#include "platform/X11Windows.h"

#include <QApplication>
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

void RunWithApplication(int argc, char** argv, const std::function<bool()>& createModeForm)
{
    std::unique_ptr<QCoreApplication> application;
    if (DisplayAvailable())
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    try {
        if (createModeForm())
            QCoreApplication::exec();
    } catch (const std::exception& error) {
        ShowExceptionBox(error);
    }
    if (qobject_cast<QApplication*>(application.get()))
        qDeleteAll(QApplication::topLevelWidgets());
}
