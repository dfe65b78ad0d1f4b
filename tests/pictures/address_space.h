#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <string>

#include "pictures/PictureReaders.h"
#include "support/MemoryCap.h"

// Picture loads in a child process whose address space may grow by no more than a given amount beyond what
// the test already uses, so a reader that allocates what a file merely promises runs out of memory there.
namespace pictures_address_space {

// The child's account of the load: "<width>x<height>" of the picture, or the refusal's text.
inline std::string LoadWithinMemory(const QByteArray& bytes, const std::string& name, QSize target, long megabytes)
{
    return testsupport::RunWithinMemory(megabytes, [&] {
        const QImage image = pictures::LoadPictureData(bytes, name.substr(name.find_last_of('.') + 1), name, target);
        return std::to_string(image.width()) + "x" + std::to_string(image.height());
    });
}

} // namespace pictures_address_space
