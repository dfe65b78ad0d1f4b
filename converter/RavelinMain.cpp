#include "converter/RavelinMain.h"

#include <QApplication>
#include <cstdio>
#include <exception>

#include "converter/SMConfigConversion.h"
#include "converter/SMConfigConvertForm.h"
#include "platform/ShellFolders.h"
#include "saverbase/ExceptionBox.h"
#include "saverbase/SaverApplication.h"

namespace {

bool ConversionWaits()
{
    return ConversionNeeded(ConvertPathsFor(platform::ApplicationDataFolder(), platform::CommonApplicationDataFolder(),
                                            platform::WindowsFolder(), platform::MyDocumentsFolder()));
}

} // namespace

int RunRavelin(int argc, char** argv)
{
    // Most starts find nothing to do; they need no display.
    if (!ConversionWaits())
        return 0;
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "Ravelin: no display to show the conversion dialog on; the previous configuration "
                             "was left as it is.\n");
        return 0;
    }
    QApplication application(argc, argv);
    try {
        TConvertForm form;
        if (!form.Needed())
            return 0;
        form.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        ShowExceptionBox(error);
    }
    return 0;
}
