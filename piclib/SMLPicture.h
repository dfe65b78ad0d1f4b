#pragma once
#include <string>

namespace morsk {
class XMLTag;
}

// The sound of a picture that is drawn from its group's sounds each time the picture is shown.
inline const std::string SMRandomSound = "<Random>";

// One picture of a group: the file, the caption shown with it and the sound played after it appears
// (empty for none, SMRandomSound, or the path of a sound file).
class TSMPicture {
public:
    TSMPicture() = default;
    TSMPicture(std::string file, std::string description, std::string sound);

    const std::string& GetFile() const { return file_; }
    const std::string& GetDescription() const { return description_; }
    void SetDescription(const std::string& description) { description_ = description; }
    const std::string& GetSound() const { return sound_; }
    void SetSound(const std::string& sound) { sound_ = sound; }

    bool HasFile() const;       // the path is not empty and names something on disk
    bool HasValidSound() const; // no sound, the random sound, or an existing sound file

    // Entries are the same picture when their paths are equal, byte for byte.
    bool operator!=(const TSMPicture& other) const { return file_ != other.file_; }

    // The "picture" element; a tag of another name leaves the entry unchanged.
    void ReadXML(const morsk::XMLTag& tag);
    void WriteXML(morsk::XMLTag& tag) const;

private:
    std::string file_;
    std::string description_;
    std::string sound_;
};
