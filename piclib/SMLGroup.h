#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "piclib/SMLExceptions.h"
#include "piclib/SMLPicture.h"
#include "piclib/SMLText.h"

namespace morsk {
class XMLTag;
}

using TPictDList = std::vector<TSMPicture>;

// Which list of a group an operation works on; other values are unknown kinds.
using TSMListType = std::uint8_t;
constexpr TSMListType ltPictures = 0;
constexpr TSMListType ltSounds = 1;
constexpr TSMListType ltMusic = 2;

// Sort keys; skDescription applies to pictures only.
using TSMSortKey = std::uint8_t;
constexpr TSMSortKey skFileName = 0;
constexpr TSMSortKey skFullPath = 1;
constexpr TSMSortKey skDescription = 2;

// A named group of pictures with its sounds and music. Each list has a random pool that hands out every
// index once per round. Copying makes a deep copy whose pools start a new round.
class TSMGroup {
public:
    TSMGroup();
    explicit TSMGroup(const std::string& name);
    TSMGroup(const std::string& name, bool on);
    TSMGroup(const TSMGroup& other);
    TSMGroup& operator=(const TSMGroup&) = delete;
    ~TSMGroup();

    const std::string& GetName() const;
    void SetName(const std::string& name);
    bool IsOn() const;
    void SetOn(bool on);

    // Operations by list kind; an unknown kind counts as an empty list.
    unsigned Count(TSMListType kind) const;
    bool IsEmpty(TSMListType kind) const;
    bool IsValidIndex(unsigned index, TSMListType kind) const;
    // Clears target and adds one path per entry; nothing when target is null.
    void FillStrings(TStrList* target, TSMListType kind) const;
    void RemoveItem(unsigned index, TSMListType kind); // XSMOutOfRange
    bool MoveItem(unsigned from, unsigned to, TSMListType kind);
    void Sort(TSMListType kind, bool ascending, TSMSortKey key);

    // Adds unless an entry with exactly the same path is there; returns whether it was added.
    bool AddPicture(const TSMPicture& picture);
    bool AddSound(const std::string& path);
    bool AddMusic(const std::string& path);

    // Appends an entry that the caller knows is not in its list yet (a folder scan lists each file once),
    // without the duplicate test of the adds above.
    void AppendNewPicture(TSMPicture picture);
    void AppendNewPath(TSMListType kind, std::string path); // sounds or music

    TSMPicture& GetPicture(unsigned index); // XSMOutOfRange
    const TSMPicture& GetPicture(unsigned index) const;
    std::string& GetSound(unsigned index);
    const std::string& GetSound(unsigned index) const;
    std::string& GetMusic(unsigned index);
    const std::string& GetMusic(unsigned index) const;

    // An index drawn without repetition within a round; XSMEmptyList for an empty list.
    unsigned RandomPicture();
    unsigned RandomSound();
    unsigned RandomMusic();

    // Drops pictures, sounds and music missing on disk, clears missing picture sounds, and reports each to
    // the event log.
    void Validate();

    // The "group" element. A failed read raises and leaves the group as it was.
    void ReadXML(const morsk::XMLTag& tag);
    void WriteXML(morsk::XMLTag& tag) const;

private:
    struct TSMGroupImpl;
    std::shared_ptr<TSMGroupImpl> impl_;
};

using TPictGroupDList = std::vector<std::shared_ptr<TSMGroup>>;
