#include "saver/SlidemereMain.h"
#include "platform/NamedMutex.h"
#include "saver/ExceptionBox.h"
#include "saver/SMConfig.h"
#include "saver/SMPictureListInstance.h"
#include "saver/SMSaver.h"
#include "saver/SaverFrm.h"
#include "saver/X11Windows.h"
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <memory>
#include <stdexcept>

namespace {

constexpr int previewBitmap = 100;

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

void PreparePictureList()
{
    GetPictureList();
}

QWidget* CreateConfigForm()
{
    RequireWidgets();
    return new TSMConfigForm;
}

QWidget* CreateSaverForm()
{
    RequireWidgets();
    return new TSMSaverForm;
}

bool CreateModeForm(SaverMode mode)
{
    switch (mode) {
    case SaverMode::Configure:
        return ShowMainForm(CreateConfigForm());
    case SaverMode::ChangePassword:
        ChangePassword();
        return false;
    case SaverMode::Preview:
        // The preview runs its own loop until its window goes; there is nothing left to loop for.
        RunPreview(GetParentWindow(), previewBitmap);
        return false;
    case SaverMode::Run:
        return ShowMainForm(CreateSaverForm());
    case SaverMode::None:
        return false;
    }
    return false;
}

std::string MutexNameFor(SaverMode mode)
{
    switch (mode) {
    case SaverMode::Configure:
        return "kyvSlidemereConfigMutex";
    case SaverMode::Run:
    case SaverMode::None:
        return "kyvSlidemereMutex";
    case SaverMode::ChangePassword:
    case SaverMode::Preview:
        return {};
    }
    return {};
}

int RunSlidemere(int argc, char** argv)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Slidemere"));
    try {
        PreparePictureList();
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        SetSaverArguments(arguments);
        const SaverMode mode = GetSaverMode();
        std::unique_ptr<platform::NamedMutex> mutex;
        if (const std::string name = MutexNameFor(mode); !name.empty()) {
            mutex = platform::NamedMutex::TryAcquire(name);
            if (!mutex)
                return 0;
        }
        RunMode(argc, argv, mode);
    } catch (const std::exception& error) {
        ShowExceptionBox(error);
    }
    return 0;
}
