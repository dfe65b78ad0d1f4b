#include "stub/OstrelMain.h"
#include "saver/ExceptionBox.h"
#include "saver/X11Windows.h"
#include "stub/Config.h"
#include "stub/ExpSaver.h"
#include "stub/OstrelPreview.h"
#include <QApplication>
#include <memory>
#include <stdexcept>

namespace ostrel {
namespace {

constexpr int previewBitmap = 100;

void RequireWidgets()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("cannot connect to a display");
}

bool ShowMainForm(QWidget* form)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QObject::destroyed, QCoreApplication::instance(), &QCoreApplication::quit);
    form->show();
    form->raise();
    form->activateWindow();
    return true;
}

// The toolkit aborts when it cannot reach its display, so that is found out before it starts.
bool DisplayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return X11DisplayReachable();
    return platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void RunMode(int argc, char** argv, SaverMode mode)
{
    std::unique_ptr<QCoreApplication> application;
    if (DisplayAvailable())
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    try {
        if (CreateModeForm(mode))
            QCoreApplication::exec();
    } catch (const std::exception& error) {
        ShowExceptionBox(error);
    }
    if (qobject_cast<QApplication*>(application.get()))
        qDeleteAll(QApplication::topLevelWidgets());
}

} // namespace

bool CreateModeForm(SaverMode mode)
{
    switch (mode) {
    case SaverMode::Configure:
        RequireWidgets();
        return ShowMainForm(new TConfigForm);
    case SaverMode::ChangePassword:
        ChangePassword();
        return false;
    case SaverMode::Preview:
        ostrel::RunPreview(GetParentWindow(), previewBitmap);
        return false;
    case SaverMode::Run:
        RequireWidgets();
        return ShowMainForm(new TExpSaverForm);
    case SaverMode::None:
        return false;
    }
    return false;
}

int RunOstrel(int argc, char** argv)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Exported SM4 Module"));
    try {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        SetSaverArguments(arguments);
        RunMode(argc, argv, GetSaverMode());
    } catch (const std::exception& error) {
        ShowExceptionBox(error);
    }
    return 0;
}

} // namespace ostrel
