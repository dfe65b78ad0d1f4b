#pragma once
#include <memory>
#include <string>

#include "piclib/SMLGroup.h"
#include "piclib/SMLText.h"

namespace morsk {
class XMLTag;
}

// A picture folder: scanned into groups when the slide show starts instead of being stored as groups. The
// folder becomes one group, and with sub-folder groups on each sub-folder becomes a group of its own; the
// files of the sound and music folders are given to every group the scan builds.
class TSMPicFolder {
public:
    TSMPicFolder();
    TSMPicFolder(const std::string& path, bool on);
    TSMPicFolder(const TSMPicFolder&) = delete;
    TSMPicFolder& operator=(const TSMPicFolder&) = delete;
    ~TSMPicFolder();

    const std::string& GetPath() const;
    bool IsOn() const;
    void SetOn(bool on);
    bool GetSubdirGroups() const;
    void SetSubdirGroups(bool subdirGroups);
    const std::string& GetSoundFolder() const;
    void SetSoundFolder(const std::string& folder);
    const std::string& GetMusicFolder() const;
    void SetMusicFolder(const std::string& folder);

    // Folders order by their paths as byte strings.
    bool operator<(const TSMPicFolder& other) const { return GetPath() < other.GetPath(); }

    // The "picfolder" element; a tag of another name leaves the folder unchanged.
    void ReadXML(const morsk::XMLTag& tag);
    void WriteXML(morsk::XMLTag& tag) const;

    // Scans the folder and appends the groups it builds to groups: the folder's own group first, then (with
    // sub-folder groups) one per sub-folder in pre-order. Masks are one per entry; the sound and music masks
    // may be absent, which skips their files and their folder's pass. The on flag is not consulted.
    void BuildGroups(TPictGroupDList& groups, const TStrList& pictureMasks, const TStrList* soundMasks,
                     const TStrList* musicMasks) const;

private:
    struct TSMPicFolderImpl;
    std::shared_ptr<TSMPicFolderImpl> impl_;
};

// The masks of the three kinds of file that the scans and lists take, one "*.ext" per entry.
struct TSMFileMasks {
    TStrList Pictures; // one per extension of the picture readers but "eps", in the readers' order
    TStrList Sounds;
    TStrList Music;
};

TSMFileMasks BuildFileMasks();
// The masks as one ';'-separated text, as the file lists and the file boxes take them.
std::string JoinMasks(const TStrList& masks);

// What a scan adds for a matching file: a picture described by its name without extension and with a
// random sound, or a sound or music path. Paths already in the group are not added again.
void AddPictureFile(TSMGroup& group, const std::string& path);
void AddSoundFile(TSMGroup& group, const std::string& path);
void AddMusicFile(TSMGroup& group, const std::string& path);

// One file mask of a scan with the function that adds a matching file to a group, and the list it adds to.
struct MaskEntry {
    std::string mask;
    void (*add)(TSMGroup& group, const std::string& path);
    TSMListType kind;
};
