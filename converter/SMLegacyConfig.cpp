#include "converter/SMLegacyConfig.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include <boost/tokenizer.hpp>

#include "piclib/SMLConfigFile.h"
#include "platform/CodePage.h"
#include "platform/ShellFolders.h"

namespace {

using TFields = std::vector<std::string>;

// Version numbers of the earlier releases, searched in this order: "2.0.0 PRO" before its prefix.
struct TVersionText {
    const char* text;
    int number;
};
constexpr TVersionText VersionTexts[] = {{"4.2", 6}, {"4.1", 5},         {"4.0", 4},
                                        {"3.0", 3}, {"2.0.0 PRO", 2}, {"2.0.0", 1}};

constexpr int FirstVersionWithGroups = 1;
constexpr int VersionWithGroupMusic = 2;
constexpr int FirstVersionWithPictureSounds = 2;
constexpr int FirstVersionWithSections = 3;

enum TSection { secPictures = 0, secSounds = 1, secMusic = 2, secFavorites = 3, secPicFolders = 4 };

struct TSectionLine {
    const char* text;
    TSection section;
};
constexpr TSectionLine SectionLines[] = {{"[[Pictures]]", secPictures},   {"[[Sounds]]", secSounds},
                                         {"[[Midi]]", secMusic},          {"[[Favorites]]", secFavorites},
                                         {"[[PicFolders]]", secPicFolders}};

const std::string LineBlanks = " \n\r\t";

// ';' alone separates; empty fields count and nothing is quoted.
TFields SplitFields(const std::string& text)
{
    const boost::char_separator<char> separator(";", "", boost::keep_empty_tokens);
    const boost::tokenizer<boost::char_separator<char>> tokens(text, separator);
    return TFields(tokens.begin(), tokens.end());
}

// A field past the last one of the line reads as empty.
std::string Field(const TFields& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

// Text files hold no control characters but tabs: a line with one is the rest of a damaged file.
bool IsDamaged(const std::string& line)
{
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

class TLegacyReader {
public:
    explicit TLegacyReader(TSMPictureList& list) : list_(list)
    {
        for (unsigned index = 0; index < list_.GroupCount(); ++index)
            groupNames_.insert(list_.GetGroup(index).GetName());
    }

    void ReadLine(const std::string& line)
    {
        if (line.find('=') != std::string::npos)
            ReadSetting(line);
        else if (version_ >= FirstVersionWithSections && line.find("[[") != std::string::npos)
            ReadSection(line);
        else if (version_ >= FirstVersionWithGroups && line.front() == '[')
            ReadGroupHeader(line);
        else
            ReadEntry(line);
    }

private:
    void ReadSetting(const std::string& line)
    {
        if (line.find("Version") == std::string::npos)
            return;
        const std::size_t equals = line.find('=');
        for (const TVersionText& version : VersionTexts) {
            if (line.find(version.text, equals) != std::string::npos) {
                version_ = version.number;
                return;
            }
        }
    }

    void ReadSection(const std::string& line)
    {
        for (const TSectionLine& section : SectionLines)
            if (line == section.text)
                section_ = section.section;
    }

    void ReadGroupHeader(const std::string& line)
    {
        // The closing character is dropped whatever it is.
        const std::string inner = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
        const TFields fields = SplitFields(inner);
        const std::string name = Field(fields, 0);
        bool on = true;
        std::string music;
        if (fields.size() >= 2) {
            if (version_ == VersionWithGroupMusic)
                music = fields[1];
            else
                on = fields[1] == "On";
        }
        AddGroup(name, on);
        section_ = secPictures;
        // A header that adds no group before any group exists leaves its music without a group to go to.
        if (!music.empty() && currentGroup_ >= 0 && static_cast<unsigned>(currentGroup_) < list_.GroupCount())
            list_.GetGroup(static_cast<unsigned>(currentGroup_)).AddMusic(music);
    }

    void ReadEntry(const std::string& line)
    {
        // A picture line that names no file is what is left of a damaged line.
        if (section_ == secPictures && line.front() == ';')
            return;
        if (list_.GroupCount() == 0 && section_ != secFavorites && section_ != secPicFolders)
            AddGroup("Default", true);
        switch (section_) {
        case secPictures:
            CurrentGroup().AddPicture(PictureOf(SplitFields(line)));
            break;
        case secSounds:
            CurrentGroup().AddSound(line);
            break;
        case secMusic:
            CurrentGroup().AddMusic(line);
            break;
        case secFavorites:
            list_.AppendFavDir(line);
            break;
        case secPicFolders:
            ReadPicFolder(SplitFields(line));
            break;
        }
    }

    TSMPicture PictureOf(const TFields& fields) const
    {
        const std::string file = Field(fields, 0);
        if (fields.size() <= 1)
            return TSMPicture(file, LegacyFileTitle(file), "");
        if (version_ >= FirstVersionWithPictureSounds)
            return TSMPicture(file, Field(fields, 2), fields[1]);
        return TSMPicture(file, fields[1], "");
    }

    void ReadPicFolder(const TFields& fields)
    {
        const std::string path = Field(fields, 0);
        // An empty path would have the slide show scan whatever its current folder is. A folder listed twice
        // stays twice, each line with its own settings.
        if (path.empty())
            return;
        TSMPicFolder& folder = list_.AppendPicFolder(path);
        if (fields.size() < 2)
            return;
        folder.SetOn(fields[1] != "off");
        if (fields.size() < 3)
            return;
        folder.SetSoundFolder(fields[2]);
        folder.SetMusicFolder(Field(fields, 3));
        folder.SetSubdirGroups(Field(fields, 4) == "yes");
    }

    TSMGroup& CurrentGroup() { return list_.GetGroup(static_cast<unsigned>(currentGroup_)); }

    // As the list's AddGroup: a new name becomes the current group, an empty or known one adds nothing.
    void AddGroup(const std::string& name, bool on)
    {
        if (name.empty())
            return;
        const auto [entry, added] = groupNames_.insert(name);
        if (!added)
            return;
        try {
            currentGroup_ = static_cast<int>(list_.AppendNewGroup(name, on));
        } catch (...) {
            groupNames_.erase(entry);
            throw;
        }
    }

    TSMPictureList& list_;
    // The list's group names, so that a file of many groups is read in linear time.
    std::unordered_set<std::string> groupNames_;
    int version_ = 0;
    TSection section_ = secPictures;
    int currentGroup_ = 0;
};

} // namespace

std::string LegacyFileTitle(const std::string& path)
{
    // A colon ends a drive letter only; elsewhere it is part of the name, as in "12:30.jpg".
    std::size_t start = path.find_last_of("\\/");
    start = start != std::string::npos ? start + 1 : (path.size() >= 2 && path[1] == ':' ? 2 : 0);
    std::string name = path.substr(start);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

void ImportLegacyText(TSMPictureList& list, const std::string& bytes)
{
    const std::string text = platform::AnsiTextToUtf8(bytes);
    TLegacyReader reader(list);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(text.substr(start, end - start), LineBlanks);
        start = end + 1;
        if (!line.empty() && !IsDamaged(line))
            reader.ReadLine(line);
    }
}

bool ImportLegacyConfig(TSMPictureList& list, const std::string& folder, const TStrList& fileNames)
{
    for (const std::string& name : fileNames) {
        std::string text;
        if (smconfig::ReadTextFile(platform::JoinPath(folder, name), text) == smconfig::ReadResult::Read) {
            ImportLegacyText(list, text);
            return true;
        }
    }
    return false;
}
