#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/AtomicFile.h"

namespace testsupport {

// Another program (an editor) that writes a file at the worst moment of a save: after the new file is
// flushed, right before it takes the file's place. It writes once, into the first file of the given name
// that a save replaces. The file system can swap two names in one step or not, as chosen, for every save
// meanwhile.
class WriteBeforeSwap {
public:
    WriteBeforeSwap(std::string fileName, std::string bytes, bool nameSwap = true)
    {
        platform::SetNameSwapAvailableForTesting(nameSwap);
        platform::SetBeforePutInPlaceForTesting(
            [this, fileName = std::move(fileName), bytes = std::move(bytes)](const std::string& target) {
                if (written_ || std::filesystem::path(target).filename() != fileName)
                    return;
                written_ = true;
                std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
            });
    }
    ~WriteBeforeSwap()
    {
        platform::SetBeforePutInPlaceForTesting({});
        platform::SetNameSwapAvailableForTesting(true);
    }
    WriteBeforeSwap(const WriteBeforeSwap&) = delete;
    WriteBeforeSwap& operator=(const WriteBeforeSwap&) = delete;

    bool Written() const { return written_; }

private:
    bool written_ = false;
};

} // namespace testsupport
