#include "converter/RavelinMain.h"

#include <QApplication>
#include <cstdio>
#include <memory>

#include "converter/SMConfigConversion.h"
#include "converter/SMConfigConvertForm.h"
#include "platform/ShellFolders.h"
#include "platform/StepGate.h"
#include "saverbase/SaverApplication.h"

namespace {

bool ConversionWaits()
{
    return ConversionNeeded(ConvertPathsFor(platform::ApplicationDataFolder(), platform::CommonApplicationDataFolder(),
                                            platform::WindowsFolder(), platform::MyDocumentsFolder()));
}

void SayNoDisplay()
{
    std::fprintf(stderr, "Ravelin: no display to show the conversion dialog on; the previous configuration was "
                         "left as it is.\n");
}

} // namespace

int RunRavelin(int argc, char** argv)
{
    // Most starts find nothing to do; they need no display.
    if (!ConversionWaits())
        return 0;
    if (!DisplayNamed()) {
        SayNoDisplay();
        return 0;
    }
    RunWithApplication(argc, argv, [] {
        // The display named may not be reached.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            SayNoDisplay();
            return false;
        }
        auto form = std::make_unique<TConvertForm>();
        platform::PassStep("form");
        return form->Needed() && ShowMainForm(form.release());
    });
    return 0;
}
