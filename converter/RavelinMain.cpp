#include "converter/RavelinMain.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "converter/SMConfigConversion.h"
#include "converter/SMConfigConvertForm.h"
#include "piclib/SMLText.h"
#include "platform/ShellFolders.h"
#include "platform/StepGate.h"
#include "saverbase/SaverApplication.h"

namespace {

TConvertPaths UserPaths()
{
    return ConvertPathsFor(platform::ApplicationDataFolder(), platform::CommonApplicationDataFolder(),
                           platform::WindowsFolder(), platform::MyDocumentsFolder());
}

// Why there is nothing to convert, in one line; the previous configuration always stays as it is then.
void SayWhyNothingIsConverted(const TConvertPaths& paths)
{
    if (!PathExists(paths.legacyFile))
        std::fprintf(stderr, "Ravelin: no previous configuration at %s; nothing to convert.\n",
                     paths.legacyFile.c_str());
    else
        std::fprintf(stderr, "Ravelin: a configuration already exists at %s; %s was left as it is.\n",
                     (PathExists(paths.userXmlFile) ? paths.userXmlFile : paths.commonXmlFile).c_str(),
                     paths.legacyFile.c_str());
}

bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "/?") == 0)
            return true;
    return false;
}

void PrintUsage(const TConvertPaths& paths)
{
    std::printf("Usage: ravelin\n"
                "Converts the configuration file of an earlier Slidemere into the configuration Slidemere reads.\n"
                "When %s exists and no configuration does yet (neither %s nor %s),\n"
                "a dialog moves the old file into %s and writes %s.\n"
                "Otherwise it ends at once and says why. It takes no arguments.\n",
                paths.legacyFile.c_str(), paths.userXmlFile.c_str(), paths.commonXmlFile.c_str(),
                paths.backupFolder.c_str(), paths.userXmlFile.c_str());
}

void SayNoDisplay()
{
    std::fprintf(stderr, "Ravelin: no display to show the conversion dialog on; the previous configuration was "
                         "left as it is.\n");
}

} // namespace

int RunRavelin(int argc, char** argv)
{
    const TConvertPaths paths = UserPaths();
    if (AsksForHelp(argc, argv)) {
        PrintUsage(paths);
        return 0;
    }
    // Most starts find nothing to do; they need no display.
    if (!ConversionNeeded(paths)) {
        SayWhyNothingIsConverted(paths);
        return 0;
    }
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
