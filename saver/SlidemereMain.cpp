#include "saver/SlidemereMain.h"
#include "platform/NamedMutex.h"
#include "platform/StepGate.h"
#include "saverbase/HandlerGuard.h"
#include "saver/SMConfig.h"
#include "saverbase/SaverApplication.h"
#include "saver/SMSaver.h"
#include "saverbase/SaverFrm.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include <QApplication>
#include <memory>

namespace {

constexpr int previewBitmap = 100;

} // namespace

QWidget* CreateConfigForm(TSMRegistry& settings, TSMPictureList& pictures)
{
    RequireWidgets();
    return new TSMConfigForm(settings, pictures);
}

QWidget* CreateSaverForm(TSMRegistry& settings, TSMPictureList& pictures)
{
    RequireWidgets();
    return new TSMSaverForm(settings, pictures);
}

bool CreateModeForm(SaverMode mode, TSMRegistry& settings, TSMPictureList& pictures)
{
    switch (mode) {
    case SaverMode::Configure:
        return ShowMainForm(CreateConfigForm(settings, pictures));
    case SaverMode::ChangePassword:
        ChangePassword();
        return false;
    case SaverMode::Preview:
        // The preview runs its own loop until its window goes; there is nothing left to loop for.
        RunPreview(GetParentWindow(), previewBitmap);
        return false;
    case SaverMode::Run:
        return ShowMainForm(CreateSaverForm(settings, pictures));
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
    RunGuarded([&] {
        // The form of the mode edits or shows these; they outlive it.
        TSMRegistry settings;
        TSMPictureList pictures;
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        SetSaverArguments(arguments);
        const SaverMode mode = GetSaverMode();
        std::unique_ptr<platform::NamedMutex> mutex;
        if (const std::string name = MutexNameFor(mode); !name.empty()) {
            mutex = platform::NamedMutex::TryAcquire(name);
            if (!mutex)
                return;
            platform::PassStep("locked");
        }
        RunWithApplication(argc, argv, [&] { return CreateModeForm(mode, settings, pictures); });
    });
    return 0;
}
