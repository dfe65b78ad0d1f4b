/*
 * Finds or claims free names path+mark, then path+mark+".1" through ".1000", for files moved out
 * of another file's way. AsideName only looks for a name; KeepAside claims one with a rename that
 * refuses to replace, skipping to the next number when one is taken meanwhile.
 */
#include "platform/KeepAside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr int kMaxNames = 1000;

std::string numberedName(const std::string& path, const std::string& mark, int number)
{
    // With mark ".old", number 0 gives "a.ini.old" and number 2 gives "a.ini.old.2".
    return number == 0 ? path + mark : path + mark + "." + std::to_string(number);
}

} // namespace

std::string AsideName(const std::string& path, const std::string& mark)
{
    struct stat info {};
    for (int number = 0; number <= kMaxNames; ++number) {
        const std::string name = numberedName(path, mark, number);
        if (::lstat(name.c_str(), &info) != 0)
            return name;
    }
    return {};
}

std::string KeepAside(const std::string& path, const std::string& mark)
{
    return KeepAside(path, path, mark);
}

std::string KeepAside(const std::string& from, const std::string& path, const std::string& mark)
{
    for (int number = 0; number <= kMaxNames; ++number) {
        const std::string name = numberedName(path, mark, number);
        const int error = RenameWithoutReplacing(from, name);
        if (error == 0)
            return name;
        // Only a taken name moves on to the next number; any other error stops the search and is
        // handed back through errno.
        if (error != EEXIST) {
            errno = error;
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

bool PutBack(const std::string& aside, const std::string& path)
{
    return RenameWithoutReplacing(aside, path) == 0;
}

// A file system without an exclusive rename gets a second name and loses the first, which also never
// replaces what is there.
int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // link fails on an existing target as well, so it keeps the no-replace rule; the old name is
    // removed only afterwards.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace platform
