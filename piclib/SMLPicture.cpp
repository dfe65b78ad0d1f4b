#include "piclib/SMLPicture.h"

#include "piclib/SMLText.h"
#include "piclib/SMLXml.h"

TSMPicture::TSMPicture(std::string file, std::string description, std::string sound)
    : file_(std::move(file)), description_(std::move(description)), sound_(std::move(sound))
{
}

bool TSMPicture::HasFile() const
{
    return !file_.empty() && PathExists(file_);
}

bool TSMPicture::HasValidSound() const
{
    return sound_.empty() || sound_ == SMRandomSound || PathExists(sound_);
}

void TSMPicture::ReadXML(const morsk::XMLTag& tag)
{
    if (tag.name() != "picture")
        return;
    file_ = tag.attribute("file");
    sound_ = tag.attribute("sound");
    description_ = smxml::TrimmedText(tag);
}

void TSMPicture::WriteXML(morsk::XMLTag& tag) const
{
    tag.setName("picture");
    tag.setAttribute("file", file_);
    tag.setAttribute("sound", sound_);
    // Reading trims the description, so writing it trimmed makes a saved file read back to itself.
    tag.setText(Trim(description_, " \n\r\t"));
}
