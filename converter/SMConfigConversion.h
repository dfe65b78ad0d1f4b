#pragma once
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

// The conversion, in the two steps the dialog shows. Each returns false on failure, with Error() saying
// why and what was left as it was; a failed conversion leaves the legacy file in the Windows folder and
// writes no XML file.
class TLegacyConversion {
public:
    explicit TLegacyConversion(TConvertPaths paths);

    // Moves the legacy file into the backup folder (made when missing). A backup of an earlier run keeps
    // its name; this file then takes the first free numbered name beside it.
    bool MakeBackup();
    // Reads the backed-up file (else "TessiloPro.cfg" or "Tessilo.cfg" there) and writes the user's XML
    // file. On failure the legacy file goes back to the Windows folder.
    bool WriteNewConfiguration();

    const std::string& Error() const { return error_; }
    // The file the legacy file was moved to; empty before the backup.
    const std::string& BackupFile() const { return backupFile_; }

private:
    bool Fail(const std::string& error);
    bool FailAndRestore(const std::string& error);

    TConvertPaths paths_;
    std::string backupFile_;
    std::string error_;
};
