#pragma once
#include <functional>
#include <string>

#include "piclib/SMLPicList.h"

// Where the conversion looks and writes, from the user's folders.
struct TConvertPaths {
    std::string userDataDir;  // the XML file is written below it
    std::string userXmlFile;
    std::string commonXmlFile;
    std::string legacyFile;   // in the Windows folder
    std::string backupFolder; // below My Documents
};

TConvertPaths ConvertPathsFor(const std::string& appDataDir, const std::string& commonAppDataDir,
                              const std::string& winDir, const std::string& myDocuments);

// A legacy file waits in the Windows folder and no XML configuration exists yet, neither the user's nor
// the common one.
bool ConversionNeeded(const TConvertPaths& paths);

// The sound of a legacy picture whose description field says "<Random>" stood in the wrong field: the
// other field is its description and the sound is the random one.
void CorrectRandomSounds(TSMPictureList& list);

// The points a conversion passes, in this order. Until ConfigurationWritten the legacy file stays in the
// Windows folder; from then on the complete XML file is in place. So a conversion cut off at any moment
// leaves the one or the other, and the next start either converts again or has nothing to do.
enum class TConversionStep {
    BackupFolderMade,     // the backup folder exists
    BackupMade,           // the legacy file also has its name in the backup folder
    ConfigurationWritten, // the user's XML file is complete and in place
    LegacyFileRemoved,    // the legacy file's name in the Windows folder is gone: the move is complete
};

// The conversion, in the two steps the dialog shows. Each returns false on failure, with Error() saying
// why and what was left as it was; a failed conversion leaves the legacy file in the Windows folder, writes
// no XML file and leaves no backup folder it made.
class TLegacyConversion {
public:
    explicit TLegacyConversion(TConvertPaths paths);

    // Gives the legacy file a second name in the backup folder (made when missing): a backup of an earlier
    // run keeps its name, this file then takes the first free numbered name beside it. The file stays in
    // the Windows folder until the new configuration is in place.
    bool MakeBackup();
    // Reads the backed-up file (else "TessiloPro.cfg" or "Tessilo.cfg" there), writes the user's XML file
    // and then removes the legacy file from the Windows folder, which completes its move into the backup.
    bool WriteNewConfiguration();

    const std::string& Error() const { return error_; }
    // The file the legacy file was moved to; empty before the backup.
    const std::string& BackupFile() const { return backupFile_; }

    // Called as each step is done.
    std::function<void(TConversionStep)> AfterStep;

private:
    bool Fail(const std::string& error);
    // Fail, with the backup and a backup folder of this run removed again.
    bool FailAndUndo(const std::string& error);
    void Done(TConversionStep step);

    TConvertPaths paths_;
    std::string backupFile_;
    bool madeBackupFolder_ = false;
    std::string error_;
};
