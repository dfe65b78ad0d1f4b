#include "converter/SMConfigConversion.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "converter/BackupFile.h"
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

void TLegacyConversion::Done(TConversionStep step)
{
    if (AfterStep)
        AfterStep(step);
}

bool TLegacyConversion::MakeBackup()
{
    // The dialog may have waited long: a configuration written meanwhile is not to be replaced.
    if (!ConversionNeeded(paths_))
        return Fail("A configuration file already exists, or the previous one is gone.  Nothing was changed.");
    std::error_code error;
    madeBackupFolder_ = !std::filesystem::exists(paths_.backupFolder, error);
    std::filesystem::create_directories(paths_.backupFolder, error);
    if (error || !std::filesystem::is_directory(paths_.backupFolder, error))
        return FailAndUndo("The backup folder " + paths_.backupFolder + " could not be created" +
                           (error ? ": " + error.message() : std::string()) + ".  Nothing was changed.");
    Done(TConversionStep::BackupFolderMade);
    backupFile_ = MakeBackupName(paths_.legacyFile, paths_.backupFolder, LegacyFileName, error);
    if (backupFile_.empty())
        return FailAndUndo("The configuration file " + paths_.legacyFile + " could not be backed up in " +
                           paths_.backupFolder + ": " + error.message() + ".  Nothing was changed.");
    Done(TConversionStep::BackupMade);
    return true;
}

bool TLegacyConversion::WriteNewConfiguration()
{
    if (backupFile_.empty())
        return Fail("No backup was made.  Nothing was changed.");
    const std::string notConverted = ".  Nothing was converted.";
    TSMPictureList list;
    try {
        const TStrList names = {FileNameOf(backupFile_), "TessiloPro.cfg", "Tessilo.cfg"};
        if (!ImportLegacyConfig(list, paths_.backupFolder, names))
            return FailAndUndo("The previous configuration file could not be read" + notConverted);
        CorrectRandomSounds(list);
        // Written while this conversion ran, e.g. by the settings dialog: it is the newer configuration.
        if (PathExists(paths_.userXmlFile))
            return FailAndUndo("The configuration file " + paths_.userXmlFile + " appeared meanwhile" + notConverted);
        list.SaveToFolder(paths_.userDataDir);
    } catch (const XSMCannotCreateFolder&) {
        return FailAndUndo("The configuration folder could not be created: " + list.SaveFailure() + notConverted);
    } catch (const XSMCannotSaveFile&) {
        return FailAndUndo("The configuration file could not be written: " + list.SaveFailure() + notConverted);
    } catch (const std::exception& failure) {
        return FailAndUndo(std::string("The conversion failed: ") + failure.what() + notConverted);
    }
    Done(TConversionStep::ConfigurationWritten);
    // Only now that the new configuration is in place does the legacy file leave the Windows folder.
    if (::unlink(paths_.legacyFile.c_str()) != 0 && errno != ENOENT) {
        const std::string reason = std::error_code(errno, std::generic_category()).message();
        ::unlink(paths_.userXmlFile.c_str());
        return FailAndUndo("The configuration file " + paths_.legacyFile + " could not be moved: " + reason +
                           notConverted);
    }
    Done(TConversionStep::LegacyFileRemoved);
    return true;
}

bool TLegacyConversion::FailAndUndo(const std::string& error)
{
    // The legacy file is still in the Windows folder, so its second name goes, and with it a folder that
    // this run made and that holds nothing else.
    if (!backupFile_.empty())
        ::unlink(backupFile_.c_str());
    backupFile_.clear();
    if (madeBackupFolder_) {
        std::error_code ignored;
        std::filesystem::remove(paths_.backupFolder, ignored);
    }
    return Fail(error);
}
