#include "piclib/SMLGroup.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "morsk/object_pool.h"
#include "platform/RandomSeed.h"
#include "piclib/SMLEventLog.h"
#include "piclib/SMLXml.h"

namespace {

using IndexPool = morsk::object_pool<unsigned>;

// Every pool of its own seed, so that pools made a moment apart draw differently from the first draw on.
std::int32_t NowSeed()
{
    return static_cast<std::int32_t>(platform::NewSeed());
}

unsigned char FoldCapital(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Orders two keys by their first differing character, capitals folded; the direction applies to that
// character only, so a key that starts the other comes first either way.
bool FoldedBefore(const std::string& a, const std::string& b, bool ascending)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldCapital(a[i]);
        const unsigned char y = FoldCapital(b[i]);
        if (x != y)
            return ascending ? x < y : x > y;
    }
    return a.size() < b.size();
}

std::string PictureKey(const TSMPicture& picture, TSMSortKey key)
{
    if (key == skFullPath)
        return picture.GetFile();
    if (key == skDescription)
        return picture.GetDescription();
    return FileNamePart(picture.GetFile());
}

// Sorts list by a key computed once per entry, so long lists do not recompute keys in every comparison.
template <typename List, typename KeyOf, typename Before>
void SortByKey(List& list, KeyOf keyOf, Before before)
{
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        keys.emplace_back(keyOf(list[i]), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    List sorted;
    sorted.reserve(list.size());
    for (const auto& entry : keys)
        sorted.push_back(std::move(list[entry.second]));
    list = std::move(sorted);
}

template <typename List>
bool MoveEntry(List& list, unsigned from, unsigned to)
{
    if (from == to)
        return true;
    auto entry = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(entry));
    return true;
}

template <typename List>
void ReserveForCount(const morsk::XMLTag& listTag, List& list)
{
    const std::uint32_t count = smxml::CountAttribute(listTag);
    if (count == 0)
        return;
    // The count is a hint from the file: never reserve more than the entries that are really there.
    const auto children = static_cast<std::size_t>(std::distance(listTag.childrenBegin(), listTag.childrenEnd()));
    list.reserve(list.size() + std::min<std::size_t>(count, children));
}

void ReadFileList(const morsk::XMLTag& tag, TStrList& list, const char* entryName)
{
    ReserveForCount(tag, list);
    smxml::ForEachChild(tag, [&](const morsk::XMLTag& child) {
        if (child.name() == entryName)
            list.push_back(child.attribute("file"));
    });
}

void WriteFileList(morsk::XMLTag& group, const TStrList& list, const char* listName, const char* entryName)
{
    if (list.empty())
        return;
    morsk::XMLTag& listTag = smxml::AddChild(group, listName);
    listTag.setAttribute("count", std::to_string(list.size()));
    for (const std::string& path : list)
        smxml::AddChild(listTag, entryName).setAttribute("file", path);
}

void ReportMissing(const std::string& path)
{
    ReportErrorEvent(SMEventSource, SMEventFileNotFound, SMEventCategoryGeneral, path.c_str());
}

} // namespace

struct TSMGroup::TSMGroupImpl {
    TSMGroupImpl(std::string groupName, bool groupOn) : name_(std::move(groupName)), on_(groupOn) {}

    std::string name_;
    bool on_;
    TPictDList pictures_;
    TStrList sounds_;
    TStrList music_;
    // Pools are made by the first draw of their list and rebuilt when the list's length has changed.
    std::optional<IndexPool> picturePool_;
    std::optional<IndexPool> soundPool_;
    std::optional<IndexPool> musicPool_;
    // The paths of each list, built by its first add so that filling a large group stays linear; dropped by
    // every removal and rebuilt by the next add.
    std::optional<std::unordered_set<std::string>> pictureFiles_;
    std::optional<std::unordered_set<std::string>> soundFiles_;
    std::optional<std::unordered_set<std::string>> musicFiles_;

    template <typename List>
    unsigned Draw(const List& list, std::optional<IndexPool>& pool)
    {
        if (list.empty())
            throw XSMEmptyList();
        if (!pool || static_cast<std::size_t>(pool->size()) != list.size()) {
            pool.emplace(NowSeed());
            for (unsigned i = 0; i < list.size(); ++i)
                pool->push(i);
            pool->seed(NowSeed());
        }
        return pool->draw();
    }

    std::unordered_set<std::string>& PictureFiles()
    {
        if (!pictureFiles_) {
            pictureFiles_.emplace();
            pictureFiles_->reserve(pictures_.size());
            for (const TSMPicture& picture : pictures_)
                pictureFiles_->insert(picture.GetFile());
        }
        return *pictureFiles_;
    }

    static bool AddUnique(TStrList& list, std::optional<std::unordered_set<std::string>>& index, const std::string& path)
    {
        if (!index)
            index.emplace(list.begin(), list.end());
        if (!index->insert(path).second)
            return false;
        list.push_back(path);
        return true;
    }
};

TSMGroup::TSMGroup() : TSMGroup("Default", true) {}

TSMGroup::TSMGroup(const std::string& name) : TSMGroup(name, true) {}

TSMGroup::TSMGroup(const std::string& name, bool on) : impl_(std::make_shared<TSMGroupImpl>(name, on)) {}

TSMGroup::TSMGroup(const TSMGroup& other) : impl_(std::make_shared<TSMGroupImpl>(other.impl_->name_, other.impl_->on_))
{
    impl_->pictures_ = other.impl_->pictures_;
    impl_->sounds_ = other.impl_->sounds_;
    impl_->music_ = other.impl_->music_;
}

TSMGroup::~TSMGroup() = default;

const std::string& TSMGroup::GetName() const
{
    return impl_->name_;
}

void TSMGroup::SetName(const std::string& name)
{
    impl_->name_ = name;
}

bool TSMGroup::IsOn() const
{
    return impl_->on_;
}

void TSMGroup::SetOn(bool on)
{
    impl_->on_ = on;
}

unsigned TSMGroup::Count(TSMListType kind) const
{
    switch (kind) {
    case ltPictures:
        return static_cast<unsigned>(impl_->pictures_.size());
    case ltSounds:
        return static_cast<unsigned>(impl_->sounds_.size());
    case ltMusic:
        return static_cast<unsigned>(impl_->music_.size());
    default:
        return 0;
    }
}

bool TSMGroup::IsEmpty(TSMListType kind) const
{
    return Count(kind) == 0;
}

bool TSMGroup::IsValidIndex(unsigned index, TSMListType kind) const
{
    return index < Count(kind);
}

void TSMGroup::FillStrings(TStrList* target, TSMListType kind) const
{
    if (!target)
        return;
    target->clear();
    switch (kind) {
    case ltPictures:
        target->reserve(impl_->pictures_.size());
        for (const TSMPicture& picture : impl_->pictures_)
            target->push_back(picture.GetFile());
        break;
    case ltSounds:
        *target = impl_->sounds_;
        break;
    case ltMusic:
        *target = impl_->music_;
        break;
    default:
        break;
    }
}

void TSMGroup::RemoveItem(unsigned index, TSMListType kind)
{
    if (!IsValidIndex(index, kind))
        throw XSMOutOfRange();
    switch (kind) {
    case ltPictures:
        impl_->pictures_.erase(impl_->pictures_.begin() + index);
        impl_->pictureFiles_.reset();
        break;
    case ltSounds:
        impl_->sounds_.erase(impl_->sounds_.begin() + index);
        impl_->soundFiles_.reset();
        break;
    default:
        impl_->music_.erase(impl_->music_.begin() + index);
        impl_->musicFiles_.reset();
        break;
    }
}

bool TSMGroup::MoveItem(unsigned from, unsigned to, TSMListType kind)
{
    if (!IsValidIndex(from, kind) || !IsValidIndex(to, kind))
        return false;
    switch (kind) {
    case ltPictures:
        return MoveEntry(impl_->pictures_, from, to);
    case ltSounds:
        return MoveEntry(impl_->sounds_, from, to);
    default:
        return MoveEntry(impl_->music_, from, to);
    }
}

void TSMGroup::Sort(TSMListType kind, bool ascending, TSMSortKey key)
{
    if (kind == ltPictures) {
        if (key > skDescription)
            return;
        SortByKey(
            impl_->pictures_, [&](const TSMPicture& picture) { return PictureKey(picture, key); },
            [&](const std::string& a, const std::string& b) { return FoldedBefore(a, b, ascending); });
        return;
    }
    if (kind != ltSounds && kind != ltMusic)
        return;
    TStrList& list = kind == ltSounds ? impl_->sounds_ : impl_->music_;
    if (key == skFileName) {
        SortByKey(
            list, [](const std::string& path) { return FileNamePart(path); },
            [&](const std::string& a, const std::string& b) { return FoldedBefore(a, b, ascending); });
    } else if (key == skFullPath) {
        if (ascending)
            std::sort(list.begin(), list.end(), std::less<std::string>());
        else
            std::sort(list.begin(), list.end(), std::greater<std::string>());
    }
}

bool TSMGroup::AddPicture(const TSMPicture& picture)
{
    if (!impl_->PictureFiles().insert(picture.GetFile()).second)
        return false;
    impl_->pictures_.push_back(picture);
    return true;
}

namespace {

template <typename List>
auto& EntryAt(List& list, unsigned index)
{
    if (index >= list.size())
        throw XSMOutOfRange();
    return list[index];
}

} // namespace

bool TSMGroup::AddSound(const std::string& path)
{
    return TSMGroupImpl::AddUnique(impl_->sounds_, impl_->soundFiles_, path);
}

bool TSMGroup::AddMusic(const std::string& path)
{
    return TSMGroupImpl::AddUnique(impl_->music_, impl_->musicFiles_, path);
}

void TSMGroup::AppendNewPicture(TSMPicture picture)
{
    if (impl_->pictureFiles_)
        impl_->pictureFiles_->insert(picture.GetFile());
    impl_->pictures_.push_back(std::move(picture));
}

void TSMGroup::AppendNewPath(TSMListType kind, std::string path)
{
    auto append = [&](TStrList& list, std::optional<std::unordered_set<std::string>>& index) {
        if (index)
            index->insert(path);
        list.push_back(std::move(path));
    };
    if (kind == ltSounds)
        append(impl_->sounds_, impl_->soundFiles_);
    else if (kind == ltMusic)
        append(impl_->music_, impl_->musicFiles_);
}

TSMPicture& TSMGroup::GetPicture(unsigned index)
{
    return EntryAt(impl_->pictures_, index);
}

const TSMPicture& TSMGroup::GetPicture(unsigned index) const
{
    return EntryAt(impl_->pictures_, index);
}

std::string& TSMGroup::GetSound(unsigned index)
{
    return EntryAt(impl_->sounds_, index);
}

const std::string& TSMGroup::GetSound(unsigned index) const
{
    return EntryAt(impl_->sounds_, index);
}

std::string& TSMGroup::GetMusic(unsigned index)
{
    return EntryAt(impl_->music_, index);
}

const std::string& TSMGroup::GetMusic(unsigned index) const
{
    return EntryAt(impl_->music_, index);
}

unsigned TSMGroup::RandomPicture()
{
    return impl_->Draw(impl_->pictures_, impl_->picturePool_);
}

unsigned TSMGroup::RandomSound()
{
    return impl_->Draw(impl_->sounds_, impl_->soundPool_);
}

unsigned TSMGroup::RandomMusic()
{
    return impl_->Draw(impl_->music_, impl_->musicPool_);
}

namespace {

// Returns whether anything was removed.
bool RemoveMissingFiles(TStrList& list)
{
    return std::erase_if(list, [](const std::string& path) {
        if (PathExists(path))
            return false;
        ReportMissing(path);
        return true;
    }) != 0;
}

} // namespace

void TSMGroup::Validate()
{
    const std::size_t before = impl_->pictures_.size();
    std::erase_if(impl_->pictures_, [](TSMPicture& picture) {
        if (!picture.HasFile()) {
            ReportMissing(picture.GetFile());
            return true;
        }
        if (!picture.HasValidSound()) {
            ReportMissing(picture.GetSound());
            picture.SetSound(std::string());
        }
        return false;
    });
    if (impl_->pictures_.size() != before)
        impl_->pictureFiles_.reset();
    if (RemoveMissingFiles(impl_->sounds_))
        impl_->soundFiles_.reset();
    if (RemoveMissingFiles(impl_->music_))
        impl_->musicFiles_.reset();
}

void TSMGroup::ReadXML(const morsk::XMLTag& tag)
{
    if (tag.name() != "group")
        return;
    auto impl = std::make_shared<TSMGroupImpl>(tag.attribute("name"), smxml::IsExactly(tag, "on", "true"));
    smxml::ForEachChild(tag, [&](const morsk::XMLTag& child) {
        const std::string name = child.name();
        if (name == "pictures") {
            ReserveForCount(child, impl->pictures_);
            smxml::ForEachChild(child, [&](const morsk::XMLTag& entry) {
                if (entry.name() != "picture")
                    return;
                impl->pictures_.emplace_back();
                impl->pictures_.back().ReadXML(entry);
            });
        } else if (name == "sounds") {
            ReadFileList(child, impl->sounds_, "soundfile");
        } else if (name == "music") {
            ReadFileList(child, impl->music_, "musicfile");
        }
    });
    impl_ = std::move(impl);
}

void TSMGroup::WriteXML(morsk::XMLTag& tag) const
{
    tag.setName("group");
    tag.setAttribute("name", impl_->name_);
    tag.setAttribute("on", impl_->on_ ? "true" : "false");
    if (!impl_->pictures_.empty()) {
        morsk::XMLTag& pictures = smxml::AddChild(tag, "pictures");
        pictures.setAttribute("count", std::to_string(impl_->pictures_.size()));
        for (const TSMPicture& picture : impl_->pictures_)
            picture.WriteXML(smxml::AddChild(pictures, "picture"));
    }
    WriteFileList(tag, impl_->sounds_, "sounds", "soundfile");
    WriteFileList(tag, impl_->music_, "music", "musicfile");
}
