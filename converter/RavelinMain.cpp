#include "converter/RavelinMain.h"

#include <QApplication>
#include <cstdio>
#include <memory>

#include "converter/SMConfigConversion.h"
#include "converter/SMConfigConvertForm.h"
#include "platform/ShellFolders.h"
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
    if (!DisplayAvailable()) {
        SayNoDisplay();
        return 0;
    }
    RunWithApplication(argc, argv, [] {
        // The display can be gone by the time the toolkit connects to it.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            SayNoDisplay();
            return false;
        }
        auto form = std::make_unique<TConvertForm>();
        return form->Needed() && ShowMainForm(form.release());
    });
    return 0;
}
