#pragma once
#include <memory>
#include <string>

#include "piclib/SMFileOptions.h"
#include "piclib/SMLExceptions.h"
#include "piclib/SMLGroup.h"
#include "piclib/SMLPicFolder.h"
#include "piclib/SMLText.h"
#include "piclib/SMUnreadableConfig.h"

// The configuration file's name, and the folder below the application-data folders that holds it.
inline const std::string SMConfigFileName = "Slidemere.xml";
inline const std::string SMConfigFolderName = "Slidemere";

// The picture list of a program: its groups, picture folders and favourite folders (the latter only while
// the program runs), loaded from and saved to the XML configuration file, with the random rotation of
// groups for the slide show.
class TSMPictureList {
public:
    TSMPictureList();
    TSMPictureList(const TSMPictureList&) = delete;
    TSMPictureList& operator=(const TSMPictureList&) = delete;
    ~TSMPictureList();

    // Reads "Slidemere.xml" from the current folder, else from userDataDir/Slidemere, else from
    // commonDataDir/Slidemere (the machine-wide configuration). When none can be read the list keeps its
    // content and gains a group "Default" (off) and the picture folder defaultFolder. A file that exists but
    // cannot be read is reported to the event log and in UnreadableConfig, and kept aside (renamed) before a
    // save would replace it. Never throws.
    // After such a fall-back the next save writes the file that the next load reads first: a file in the
    // current folder that could not be understood is replaced (once kept aside), as it would hide the user's
    // file, which was never read; otherwise the user's file.
    // Returns the display settings of the file's "global_options", for the caller to give its settings
    // record: those read before a failure too.
    TSMFileOptions Load(const std::string& userDataDir, const std::string& commonDataDir,
                        const std::string& defaultFolder);
    // Writes the file back where it was read from; the machine-wide configuration is never written: its
    // groups go to the user's own file, which the next load reads first. When nothing was read, it writes
    // where UnreadableConfig().saveTo says. The old file is replaced only by a complete new one, and only when
    // it is the one the load read: a file that another program wrote there since is kept aside
    // (OtherConfigKeptAs). XSMCannotCreateFolder, XSMCannotSaveFile, with the reason in SaveFailure.
    void Save();
    // Writes the file to dataDir/Slidemere/Slidemere.xml, making that folder when missing, whatever was
    // loaded; a file there that the load did not read is kept aside. XSMCannotCreateFolder,
    // XSMCannotSaveFile, with the reason in SaveFailure.
    void SaveToFolder(const std::string& dataDir);
    // Set by a load that fell back because a configuration file was there but could not be read, or that read
    // the machine-wide file because the user's could not be read.
    const TSMUnreadableConfig& UnreadableConfig() const;
    // Why the last save failed: the file or folder and the system's reason ("" after a save that worked).
    const std::string& SaveFailure() const;
    // Where the last save kept the file that another program had written in its place since the load ("" when
    // there was none).
    const std::string& OtherConfigKeptAs() const;
    bool IsLoaded() const;
    // The file that the last load opened or the last save wrote.
    const std::string& ConfigPath() const;

    unsigned GroupCount() const;
    void GetGroupNames(TStrList* names) const;
    TSMGroup& GetGroup(unsigned index); // XSMOutOfRange
    int FindGroup(const std::string& name) const;
    bool AddGroup(const std::string& name, bool on, int* newIndex = nullptr);
    // Appends a group without looking for its name, for a reader that keeps its own index of the names and so
    // reads many groups in linear time. Returns the new group's index.
    unsigned AppendNewGroup(const std::string& name, bool on);
    bool CopyGroup(unsigned index, const std::string& newName);
    void DeleteGroup(unsigned index); // XSMOutOfRange; the last group stays
    bool MoveGroup(unsigned index, signed char direction);
    bool CopyGroupItem(unsigned srcGroup, unsigned item, unsigned dstGroup, TSMListType kind);
    void MoveGroupItem(unsigned srcGroup, unsigned item, unsigned dstGroup, TSMListType kind);

    bool AddFavDir(const std::string& path);
    // Appends without looking for the path: a legacy file's favourites are taken as they were listed.
    void AppendFavDir(const std::string& path);
    void DeleteFavDir(const std::string& path);
    unsigned FavDirCount() const;
    const std::string& GetFavDir(unsigned index) const; // XSMOutOfRange

    bool AddPicFolder(const std::string& path);
    // Appends a picture folder (on) without looking for its path: a legacy file's folders are taken as they
    // were listed. Returns the new folder.
    TSMPicFolder& AppendPicFolder(const std::string& path);
    bool RemovePicFolder(const std::string& path);
    unsigned PicFolderCount() const;
    TSMPicFolder& GetPicFolder(unsigned index); // XSMOutOfRange
    bool MovePicFolder(unsigned from, unsigned to);
    void SortPicFolders(bool ascending);

    // Scans picture folder folderIndex with the masks and appends its groups that have pictures; an index
    // past the end does nothing.
    void AddFolderGroups(unsigned folderIndex, const TSMFileMasks& masks);
    // Validates every group against the disk (missing files are dropped and reported).
    void ValidateGroups();
    // The next group, in random order among the groups that were on and had pictures at the first call
    // after a load; XSMNoGroups when there is none.
    unsigned NextGroupIndex();

private:
    void WriteConfig(const std::string& path);
    void MakeConfigFolder(const std::string& dataDir);
    std::string SavePath() const;
    bool LoadedMachineWideFile() const;
    struct TSMPictureListImpl;
    void ReadConfig(TSMFileOptions& options);
    void CheckGroupIndex(unsigned index) const;
    std::shared_ptr<TSMPictureListImpl> impl_;
};
