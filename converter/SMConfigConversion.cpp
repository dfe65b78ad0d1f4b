#include "converter/SMConfigConversion.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "converter/FileMove.h"
#include "converter/SMConfigSave.h"
#include "converter/SMLegacyConfig.h"
#include "piclib/SMLPicture.h"
#include "platform/ShellFolders.h"

namespace {

const std::string LegacyFileName = "Slidemere.cfg";
const std::string BackupFolderName = "Slidemere Backup";

std::string FileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

TConvertPaths ConvertPathsFor(const std::string& appDataDir, const std::string& commonAppDataDir,
                              const std::string& winDir, const std::string& myDocuments)
{
    TConvertPaths paths;
    paths.userDataDir = appDataDir;
    paths.userXmlFile = ConfigFileInFolder(appDataDir);
    paths.commonXmlFile = ConfigFileInFolder(commonAppDataDir);
    paths.legacyFile = platform::JoinPath(winDir, LegacyFileName);
    paths.backupFolder = platform::JoinPath(myDocuments, BackupFolderName);
    return paths;
}

bool ConversionNeeded(const TConvertPaths& paths)
{
    return !PathExists(paths.userXmlFile) && !PathExists(paths.commonXmlFile) && PathExists(paths.legacyFile);
}

void CorrectRandomSounds(TSMPictureList& list)
{
    for (unsigned g = 0; g < list.GroupCount(); ++g) {
        TSMGroup& group = list.GetGroup(g);
        for (unsigned p = 0; p < group.Count(ltPictures); ++p) {
            TSMPicture& picture = group.GetPicture(p);
            if (picture.GetDescription() == SMRandomSound) {
                picture.SetDescription(picture.GetSound());
                picture.SetSound(SMRandomSound);
            }
        }
    }
}

TLegacyConversion::TLegacyConversion(TConvertPaths paths) : paths_(std::move(paths)) {}

bool TLegacyConversion::Fail(const std::string& error)
{
    error_ = error;
    return false;
}

bool TLegacyConversion::MakeBackup()
{
    // The dialog may have waited long: a configuration written meanwhile is not to be replaced.
    if (!ConversionNeeded(paths_))
        return Fail("A configuration file already exists, or the previous one is gone.  Nothing was changed.");
    std::error_code error;
    std::filesystem::create_directories(paths_.backupFolder, error);
    if (error || !std::filesystem::is_directory(paths_.backupFolder, error))
        return Fail("The backup folder " + paths_.backupFolder + " could not be created" +
                    (error ? ": " + error.message() : std::string()) + ".  Nothing was changed.");
    backupFile_ = MoveToFreeName(paths_.legacyFile, paths_.backupFolder, LegacyFileName, error);
    if (backupFile_.empty())
        return Fail("The configuration file " + paths_.legacyFile + " could not be moved to " + paths_.backupFolder +
                    ": " + error.message() + ".  Nothing was changed.");
    return true;
}

bool TLegacyConversion::WriteNewConfiguration()
{
    if (backupFile_.empty())
        return Fail("No backup was made.  Nothing was changed.");
    const std::string notConverted = ".  Nothing was converted.";
    try {
        TSMPictureList list;
        const TStrList names = {FileNameOf(backupFile_), "TessiloPro.cfg", "Tessilo.cfg"};
        if (!ImportLegacyConfig(list, paths_.backupFolder, names))
            return FailAndRestore("The previous configuration file could not be read" + notConverted);
        CorrectRandomSounds(list);
        // Written while this conversion ran, e.g. by the settings dialog: it is the newer configuration.
        if (PathExists(paths_.userXmlFile))
            return FailAndRestore("The configuration file " + paths_.userXmlFile + " appeared meanwhile" +
                                  notConverted);
        list.SaveToFolder(paths_.userDataDir);
    } catch (const XSMCannotCreateFolder&) {
        return FailAndRestore("The folder of " + paths_.userXmlFile + " could not be created" + notConverted);
    } catch (const XSMCannotSaveFile&) {
        return FailAndRestore("The configuration file " + paths_.userXmlFile + " could not be written" + notConverted);
    } catch (const std::exception& failure) {
        return FailAndRestore(std::string("The conversion failed: ") + failure.what() + notConverted);
    }
    return true;
}

bool TLegacyConversion::FailAndRestore(const std::string& error)
{
    // Back where it was, the file is converted by the next run; a file that came back to the Windows
    // folder meanwhile is not replaced, and the backup then stays where it is.
    if (!MoveWithoutReplacing(backupFile_, paths_.legacyFile)) {
        backupFile_.clear();
        return Fail(error);
    }
    return Fail(error + "  The previous configuration is kept in " + backupFile_ + ".");
}
