#pragma once
#include <functional>
#include <string>

#include "pictures/PictureReaders.h"

namespace testsupport {

// The message of the PictureLoadError that `load` throws, or "no error".
inline std::string PictureLoadErrorOf(const std::function<void()>& load)
{
    try {
        load();
    } catch (const pictures::PictureLoadError& error) {
        return error.what();
    }
    return "no error";
}

} // namespace testsupport
