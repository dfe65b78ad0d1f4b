#include "stub/OstrelMain.h"
#include "saverbase/HandlerGuard.h"
#include "saverbase/SaverApplication.h"
#include "stub/Config.h"
#include "stub/ExpSaver.h"
#include "stub/OstrelPreview.h"
#include <QApplication>
#include <memory>

namespace ostrel {
namespace {

constexpr int previewBitmap = 100;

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
    RunGuarded([&] {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        SetSaverArguments(arguments);
        RunWithApplication(argc, argv, [] { return CreateModeForm(GetSaverMode()); });
    });
    return 0;
}

} // namespace ostrel
