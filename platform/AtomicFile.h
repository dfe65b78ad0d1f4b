#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A file that could not be written or put in place. The text names the file, what failed and the system's
// reason: "/home/ann/Holiday.scr: cannot write: No space left on device".
class FileError : public std::runtime_error {
public:
    FileError(const std::string& path, const std::string& failure, int systemError);
    FileError(const std::string& path, const std::string& failure);
    // The system's error number, 0 when the failure is none of the system's.
    int SystemError() const noexcept { return systemError_; }

private:
    int systemError_ = 0;
};

// Replaces a whole file so that the old contents stay until the new ones are complete: readers, and a crash
// at any moment, see either the old file or the new one. The new contents go into a temporary file beside
// the target, made exclusively and never through a link, and written only through the descriptor that made
// it; Commit flushes it to disk, renames it over the target and syncs the folder, so the rename outlives a
// power cut. A temporary file that is never committed is removed; one that a process left when it died is
// removed when the next file is made in the same folder.
class AtomicFile {
public:
    // Makes the temporary file for path. A symbolic link at path is kept: the file it points to is the one
    // replaced, or made when it is not there yet; a link into a folder that is not there is refused, saying
    // so. A path that exists and is not a plain file (a folder, a device, a pipe, a socket) is refused.
    // newFileMode gives the rights of a file that does not exist yet (the umask applies); an existing file's
    // rights are kept. Raises FileError.
    explicit AtomicFile(const std::string& path, mode_t newFileMode = 0666);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends to the new contents; raises FileError naming the target and the reason.
    void Write(const void* data, std::size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Bytes written so far.
    std::uint64_t Size() const { return size_; }

    // The rights the file will have.
    mode_t Permissions() const;
    void SetPermissions(mode_t mode);

    // Puts the new contents in place of the old; raises FileError and leaves the old file when it cannot.
    void Commit();
    // Puts the new file in place only when nothing has taken its name meanwhile; raises FileError (the
    // system error "File exists" when the name is taken) and leaves what is there.
    void CommitAsNew();

    // Says what becomes of the file a commit finds in the target's place, looking at it at the path given:
    // "" drops it, a mark keeps it under the target's name and the mark (KeepAside).
    using ReplacedFileJudge = std::function<std::string(const std::string& replaced)>;
    // Puts the new contents in place of whatever is there, which judge decides on; returns the name a kept
    // file took ("" when none was kept). Where the file system can swap two names in one step, the new file
    // takes the target's place so, and judge looks at the file it replaced afterwards: nothing written there
    // before the swap is lost. Elsewhere judge looks at the target after the flush, right before the rename.
    // Judge is not asked when nothing is there. Raises FileError, leaving the target as it was, when the new
    // file cannot be put in place or the old one kept.
    std::string CommitJudging(const ReplacedFileJudge& judge);

    // The file that Commit replaces: path, or the file a link at path points to.
    const std::string& Target() const { return target_; }

private:
    void Discard();
    void Flush();
    void PutInPlace(bool replacing);
    // The file the swap took out of the target's place is at the temporary name.
    std::string JudgeSwappedOut(const ReplacedFileJudge& judge);
    void SwapBack();
    void Placed();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Replaces path with bytes through an AtomicFile; raises FileError.
void ReplaceFileContents(const std::string& path, std::string_view bytes, mode_t newFileMode = 0666);

// Tests only: runs before every new file takes its target's place, after its flush, with the target's name,
// so that a test can write there as another program would at that moment; an empty hook runs nothing.
void SetBeforePutInPlaceForTesting(std::function<void(const std::string& target)> hook);
// Tests only: commits as on a file system that cannot swap two names in one step.
void SetNameSwapAvailableForTesting(bool available);

// Makes a write past the process's file-size limit fail with an error that the saves report, instead of the
// signal that would end the program in the middle of a save. Programs call it once at their start.
void ReportFileSizeLimitAsError();

} // namespace platform
