#include "piclib/SMLPicList.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include "morsk/object_pool.h"
#include "platform/RandomSeed.h"
#include "morsk/xmlparser.h"
#include "piclib/SMLConfigFile.h"
#include "piclib/SMLConfigTree.h"
#include "piclib/SMLEventLog.h"
#include "piclib/SMLXml.h"
#include "platform/AtomicFile.h"
#include "platform/ShellFolders.h"

namespace {

// Every pool of its own seed, so that pools made a moment apart draw differently from the first draw on.
std::int32_t NowSeed()
{
    return static_cast<std::int32_t>(platform::NewSeed());
}

std::string UserConfigFolder(const std::string& dataDir)
{
    return platform::JoinPath(dataDir, SMConfigFolderName);
}

std::string ConfigFileIn(const std::string& dataDir)
{
    return platform::JoinPath(UserConfigFolder(dataDir), SMConfigFileName);
}

// Reads every child element of the given name into a new item appended to list.
template <typename Item, typename List>
void AppendElements(const morsk::XMLTag& listTag, const char* itemName, List& list)
{
    smxml::ForEachChild(listTag, [&](const morsk::XMLTag& tag) {
        if (tag.name() != itemName)
            return;
        auto item = std::make_shared<Item>();
        item->ReadXML(tag);
        list.push_back(std::move(item));
    });
}

void ReportUnreadable(const std::string& path)
{
    ReportErrorEvent(SMEventSource, SMEventErrorReadingFile, SMEventCategoryGeneral, path.c_str());
}

// Why reading a configuration failed, in words for the user.
std::string DescribeReadFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const morsk::XMLExceptionAt& error) {
        return "it is no valid XML (line " + std::to_string(error.line + 1) + ", column " + std::to_string(error.column)
            + ")";
    } catch (const morsk::XNestingError& error) {
        if (error.expected.empty())
            return "it is no valid XML (the end tag </" + error.found + "> closes no open element)";
        return "it is no valid XML (the end tag </" + error.found + "> where </" + error.expected + "> belongs)";
    } catch (const morsk::XUnexpectedEOF&) {
        return "it is no valid XML (it ends inside an element)";
    } catch (const morsk::XMLException&) {
        return "it is no valid XML";
    } catch (const XSMInvalidConfigFile&) {
        return "its outermost element is not \"config\"";
    } catch (const boost::bad_lexical_cast&) {
        return "a number in it is not valid";
    } catch (const std::bad_alloc&) {
        return "a list in it is too long";
    } catch (const std::length_error&) {
        return "a list in it is too long";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "it cannot be read";
    }
}

} // namespace

struct TSMPictureList::TSMPictureListImpl {
    TSMPictureListImpl() : groupPool(NowSeed()) {}

    std::vector<std::shared_ptr<TSMPicFolder>> picFolders;
    TPictGroupDList groups;
    TStrList favDirs;
    morsk::object_pool<unsigned> groupPool;
    std::string userDataDir;
    std::string commonDataDir;
    std::string configPath;
    bool loaded = false;
    // Configuration files that are there but could not be read; each is kept aside before a save replaces it.
    std::set<std::string> unreadableFiles;
    TSMUnreadableConfig unreadable;
    // Where a save writes while nothing was loaded, when not the user's file.
    std::string fallbackPath;
    std::string saveFailure;
    // What the loads saw at each place they looked, and the saves left there: a save replaces only that.
    std::map<std::string, smconfig::TFileSeen> seenFiles;
    // Where the last save kept a file that another program had written in its place.
    std::string otherKeptAs;
};

TSMPictureList::TSMPictureList() : impl_(std::make_shared<TSMPictureListImpl>()) {}

TSMPictureList::~TSMPictureList() = default;

bool TSMPictureList::IsLoaded() const
{
    return impl_->loaded;
}

const std::string& TSMPictureList::ConfigPath() const
{
    return impl_->configPath;
}

const TSMUnreadableConfig& TSMPictureList::UnreadableConfig() const
{
    return impl_->unreadable;
}

const std::string& TSMPictureList::SaveFailure() const
{
    return impl_->saveFailure;
}

const std::string& TSMPictureList::OtherConfigKeptAs() const
{
    return impl_->otherKeptAs;
}

// The machine-wide configuration is read by every user and written by none: each saves a copy of their own.
bool TSMPictureList::LoadedMachineWideFile() const
{
    return impl_->loaded && impl_->configPath == ConfigFileIn(impl_->commonDataDir)
        && impl_->configPath != ConfigFileIn(impl_->userDataDir);
}

std::string TSMPictureList::SavePath() const
{
    if (impl_->loaded && !LoadedMachineWideFile())
        return impl_->configPath;
    if (!impl_->loaded && !impl_->fallbackPath.empty())
        return impl_->fallbackPath;
    return ConfigFileIn(impl_->userDataDir);
}

TSMFileOptions TSMPictureList::Load(const std::string& userDataDir, const std::string& commonDataDir,
                                    const std::string& defaultFolder)
{
    TSMFileOptions options;
    impl_->userDataDir = userDataDir;
    impl_->commonDataDir = commonDataDir;
    impl_->unreadable = {};
    impl_->fallbackPath.clear();
    try {
        ReadConfig(options);
        return options;
    } catch (...) {
        // every failure to read leads to the same fallback below
    }
    TSMUnreadableConfig& unreadable = impl_->unreadable;
    unreadable.saveTo = SavePath();
    if (!unreadable.path.empty() && unreadable.path == unreadable.saveTo)
        unreadable.keptAs = smconfig::AsideName(unreadable.path);
    try {
        AddGroup("Default", false);
        AddPicFolder(defaultFolder);
    } catch (...) {
        // Load never fails; without memory for two entries the list simply stays as it is
    }
    return options;
}

void TSMPictureList::ReadConfig(TSMFileOptions& options)
{
    const std::string places[] = {SMConfigFileName, ConfigFileIn(impl_->userDataDir), ConfigFileIn(impl_->commonDataDir)};
    std::string text;
    bool found = false;
    for (const std::string& place : places) {
        impl_->configPath = place;
        std::string reason;
        const smconfig::ReadResult result
            = smconfig::ReadTextFile(place, text, &reason, &impl_->seenFiles[place]);
        if (result == smconfig::ReadResult::Read) {
            found = true;
            break;
        }
        if (result == smconfig::ReadResult::Unreadable) {
            impl_->unreadable = {place, reason, "", "", ""};
            if (impl_->unreadableFiles.insert(place).second)
                ReportUnreadable(place);
        }
    }
    if (!found)
        throw XSMFileNotFound();

    try {
        morsk::XMLTree tree;
        {
            std::istringstream input(std::move(text));
            TSMConfigTreeBuilder builder(tree);
            morsk::XMLParser parser;
            parser.parse(&builder, input);
        }
        const auto root = tree.root();
        if (!root || root->name() != "config")
            throw XSMInvalidConfigFile();

        auto impl = std::make_shared<TSMPictureListImpl>();
        smxml::ForEachChild(*root, [&](const morsk::XMLTag& child) {
            const std::string name = child.name();
            if (name == "global_options") {
                options.Read(child);
            } else if (name == "groups") {
                AppendElements<TSMGroup>(child, "group", impl->groups);
            } else if (name == "picfolders") {
                AppendElements<TSMPicFolder>(child, "picfolder", impl->picFolders);
            }
        });
        impl->configPath = impl_->configPath;
        impl->userDataDir = impl_->userDataDir;
        impl->commonDataDir = impl_->commonDataDir;
        impl->unreadableFiles = impl_->unreadableFiles;
        impl->unreadableFiles.erase(impl->configPath);
        impl->seenFiles = impl_->seenFiles;
        impl->loaded = true;
        // A file of the user's that could not be read, in front of the machine-wide one that was, is where
        // the next save goes: the user is told.
        const std::string saveTo = ConfigFileIn(impl->userDataDir);
        if (impl_->unreadable.path == saveTo && impl->configPath != saveTo) {
            impl->unreadable = impl_->unreadable;
            impl->unreadable.keptAs = smconfig::AsideName(saveTo);
            impl->unreadable.saveTo = saveTo;
            impl->unreadable.shownFrom = impl->configPath;
        }
        impl_ = std::move(impl);
    } catch (...) {
        impl_->unreadable = {impl_->configPath, DescribeReadFailure(std::current_exception()), "", "", ""};
        // A file here that every later load reads first is where the user's configuration is now.
        if (impl_->configPath == SMConfigFileName)
            impl_->fallbackPath = SMConfigFileName;
        if (impl_->unreadableFiles.insert(impl_->configPath).second)
            ReportUnreadable(impl_->configPath);
        throw;
    }
}

void TSMPictureList::MakeConfigFolder(const std::string& dataDir)
{
    std::error_code error;
    const std::string folder = UserConfigFolder(dataDir);
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        impl_->saveFailure = folder + ": cannot make the folder: " + error.message();
        throw XSMCannotCreateFolder();
    }
}

void TSMPictureList::Save()
{
    impl_->saveFailure.clear();
    impl_->otherKeptAs.clear();
    const std::string path = SavePath();
    if (path == ConfigFileIn(impl_->userDataDir))
        MakeConfigFolder(impl_->userDataDir);
    impl_->configPath = path;
    WriteConfig(path);
}

void TSMPictureList::SaveToFolder(const std::string& dataDir)
{
    impl_->saveFailure.clear();
    impl_->otherKeptAs.clear();
    MakeConfigFolder(dataDir);
    impl_->configPath = ConfigFileIn(dataDir);
    WriteConfig(impl_->configPath);
}

void TSMPictureList::WriteConfig(const std::string& path)
{
    morsk::XMLTree tree;
    const auto root = tree.root();
    root->setName("config");
    if (!impl_->groups.empty()) {
        morsk::XMLTag& groups = smxml::AddChild(*root, "groups");
        for (const auto& group : impl_->groups)
            group->WriteXML(smxml::AddChild(groups, "group"));
    }
    if (!impl_->picFolders.empty()) {
        morsk::XMLTag& folders = smxml::AddChild(*root, "picfolders");
        for (const auto& folder : impl_->picFolders)
            folder->WriteXML(smxml::AddChild(folders, "picfolder"));
    }

    // A file that could not be read may still hold the user's work, and one that another program wrote
    // since the load is the newer configuration: both are moved aside, never overwritten.
    const bool damaged = impl_->unreadableFiles.count(path) > 0;
    const auto found = impl_->seenFiles.find(path);
    const smconfig::TFileSeen seen = found == impl_->seenFiles.end() ? smconfig::TFileSeen() : found->second;
    smconfig::TSaveOutcome outcome;
    try {
        outcome = smconfig::SaveDocument(path, tree, seen, damaged);
    } catch (const platform::FileError& error) {
        impl_->saveFailure = error.what();
        throw XSMCannotSaveFile();
    }
    impl_->seenFiles[path] = outcome.written;
    impl_->otherKeptAs = outcome.otherKeptAs;
    impl_->unreadableFiles.erase(path);
    if (!outcome.damagedKeptAs.empty() && impl_->unreadable.path == path)
        impl_->unreadable.keptAs = outcome.damagedKeptAs;
}

unsigned TSMPictureList::GroupCount() const
{
    return static_cast<unsigned>(impl_->groups.size());
}

void TSMPictureList::GetGroupNames(TStrList* names) const
{
    if (!names)
        return;
    names->clear();
    for (const auto& group : impl_->groups)
        names->push_back(group->GetName());
}

void TSMPictureList::CheckGroupIndex(unsigned index) const
{
    if (index >= impl_->groups.size())
        throw XSMOutOfRange();
}

TSMGroup& TSMPictureList::GetGroup(unsigned index)
{
    CheckGroupIndex(index);
    return *impl_->groups[index];
}

int TSMPictureList::FindGroup(const std::string& name) const
{
    for (std::size_t i = 0; i < impl_->groups.size(); ++i)
        if (impl_->groups[i]->GetName() == name)
            return static_cast<int>(i);
    return -1;
}

bool TSMPictureList::AddGroup(const std::string& name, bool on, int* newIndex)
{
    if (name.empty() || FindGroup(name) >= 0)
        return false;
    if (newIndex)
        *newIndex = static_cast<int>(impl_->groups.size());
    impl_->groups.push_back(std::make_shared<TSMGroup>(name, on));
    return true;
}

unsigned TSMPictureList::AppendNewGroup(const std::string& name, bool on)
{
    impl_->groups.push_back(std::make_shared<TSMGroup>(name, on));
    return static_cast<unsigned>(impl_->groups.size() - 1);
}

bool TSMPictureList::CopyGroup(unsigned index, const std::string& newName)
{
    if (index >= impl_->groups.size() || newName.empty() || FindGroup(newName) >= 0)
        return false;
    auto copy = std::make_shared<TSMGroup>(*impl_->groups[index]);
    copy->SetName(newName);
    impl_->groups.push_back(std::move(copy));
    return true;
}

void TSMPictureList::DeleteGroup(unsigned index)
{
    CheckGroupIndex(index);
    if (impl_->groups.size() >= 2)
        impl_->groups.erase(impl_->groups.begin() + index);
}

bool TSMPictureList::MoveGroup(unsigned index, signed char direction)
{
    const std::size_t count = impl_->groups.size();
    if (index >= count)
        return false;
    if (direction == -1 && index > 0) {
        std::swap(impl_->groups[index], impl_->groups[index - 1]);
        return true;
    }
    if (direction == 1 && index + 1 < count) {
        std::swap(impl_->groups[index], impl_->groups[index + 1]);
        return true;
    }
    return false;
}

bool TSMPictureList::CopyGroupItem(unsigned srcGroup, unsigned item, unsigned dstGroup, TSMListType kind)
{
    CheckGroupIndex(srcGroup);
    CheckGroupIndex(dstGroup);
    TSMGroup& source = *impl_->groups[srcGroup];
    TSMGroup& destination = *impl_->groups[dstGroup];
    switch (kind) {
    case ltPictures:
        return destination.AddPicture(source.GetPicture(item));
    case ltSounds:
        return destination.AddSound(source.GetSound(item));
    case ltMusic:
        return destination.AddMusic(source.GetMusic(item));
    default:
        return false;
    }
}

void TSMPictureList::MoveGroupItem(unsigned srcGroup, unsigned item, unsigned dstGroup, TSMListType kind)
{
    // Within one group a copy adds nothing and the removal would lose the entry.
    if (srcGroup == dstGroup) {
        CheckGroupIndex(srcGroup);
        if (!impl_->groups[srcGroup]->IsValidIndex(item, kind))
            throw XSMOutOfRange();
        return;
    }
    CopyGroupItem(srcGroup, item, dstGroup, kind);
    impl_->groups[srcGroup]->RemoveItem(item, kind);
}

bool TSMPictureList::AddFavDir(const std::string& path)
{
    if (std::find(impl_->favDirs.begin(), impl_->favDirs.end(), path) != impl_->favDirs.end())
        return false;
    impl_->favDirs.push_back(path);
    return true;
}

void TSMPictureList::AppendFavDir(const std::string& path)
{
    impl_->favDirs.push_back(path);
}

void TSMPictureList::DeleteFavDir(const std::string& path)
{
    const auto found = std::find(impl_->favDirs.begin(), impl_->favDirs.end(), path);
    if (found != impl_->favDirs.end())
        impl_->favDirs.erase(found);
}

unsigned TSMPictureList::FavDirCount() const
{
    return static_cast<unsigned>(impl_->favDirs.size());
}

const std::string& TSMPictureList::GetFavDir(unsigned index) const
{
    if (index >= impl_->favDirs.size())
        throw XSMOutOfRange();
    return impl_->favDirs[index];
}

bool TSMPictureList::AddPicFolder(const std::string& path)
{
    for (const auto& folder : impl_->picFolders)
        if (folder->GetPath() == path)
            return false;
    impl_->picFolders.push_back(std::make_shared<TSMPicFolder>(path, true));
    return true;
}

TSMPicFolder& TSMPictureList::AppendPicFolder(const std::string& path)
{
    impl_->picFolders.push_back(std::make_shared<TSMPicFolder>(path, true));
    return *impl_->picFolders.back();
}

bool TSMPictureList::RemovePicFolder(const std::string& path)
{
    auto& folders = impl_->picFolders;
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f->GetPath() == path; });
    if (found == folders.end())
        return false;
    folders.erase(found);
    return true;
}

unsigned TSMPictureList::PicFolderCount() const
{
    return static_cast<unsigned>(impl_->picFolders.size());
}

TSMPicFolder& TSMPictureList::GetPicFolder(unsigned index)
{
    if (index >= impl_->picFolders.size())
        throw XSMOutOfRange();
    return *impl_->picFolders[index];
}

bool TSMPictureList::MovePicFolder(unsigned from, unsigned to)
{
    auto& folders = impl_->picFolders;
    if (from >= folders.size() || to >= folders.size())
        return false;
    auto folder = std::move(folders[from]);
    folders.erase(folders.begin() + from);
    folders.insert(folders.begin() + to, std::move(folder));
    return true;
}

void TSMPictureList::SortPicFolders(bool ascending)
{
    auto& folders = impl_->picFolders;
    std::sort(folders.begin(), folders.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? *a < *b : *b < *a;
    });
}

void TSMPictureList::AddFolderGroups(unsigned folderIndex, const TSMFileMasks& masks)
{
    if (folderIndex >= impl_->picFolders.size())
        return;
    TPictGroupDList built;
    impl_->picFolders[folderIndex]->BuildGroups(built, masks.Pictures, &masks.Sounds, &masks.Music);
    for (auto& group : built)
        if (group->Count(ltPictures) != 0)
            impl_->groups.push_back(std::move(group));
}

void TSMPictureList::ValidateGroups()
{
    for (const auto& group : impl_->groups)
        group->Validate();
}

unsigned TSMPictureList::NextGroupIndex()
{
    auto& pool = impl_->groupPool;
    if (pool.size() == 0) {
        for (std::size_t i = 0; i < impl_->groups.size(); ++i) {
            const TSMGroup& group = *impl_->groups[i];
            if (group.IsOn() && group.Count(ltPictures) != 0)
                pool.push(static_cast<unsigned>(i));
        }
        if (pool.size() == 0)
            throw XSMNoGroups();
        pool.seed(NowSeed());
    }
    return pool.draw();
}
