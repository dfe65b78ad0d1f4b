#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pictures/PictureReaders.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureFormat.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using pictures::LoadPicture;
using pictures::PictureLoadError;
using pictures::FormatError;
using pictures::ReadPictureFile;

const fs::path kFixtures = fs::path(SLIDEMERE_FIXTURES) / "pictures";

std::string RefusalOf(const std::function<void()>& load)
{
    try {
        load();
    } catch (const PictureLoadError& error) {
        return error.what();
    } catch (const FormatError& error) {
        return error.what();
    }
    return "no error";
}

// A listening socket bound to path; closed when the object goes.
class BoundSocket {
public:
    explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        bound_ = fd_ >= 0 && text.size() < sizeof address.sun_path;
        if (bound_) {
            text.copy(address.sun_path, text.size());
            bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        }
    }
    ~BoundSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

// Things that are no regular file, named like pictures: a FIFO would block an open for reading until a
// writer comes, /dev/zero never ends, and a folder or socket has no bytes to give. Each is refused at
// once, without reading from it.
TEST(PictureFile, OnlyRegularFilesAreRead)
{
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero.png");
    fs::create_symlink("/dev/null", dir.path() / "null.bmp");
    fs::create_directory(dir.path() / "folder.tga");
    fs::create_symlink(dir.path() / "pipe.jpg", dir.path() / "link to pipe.jpg");
    const BoundSocket socket(dir.path() / "socket.pcx");
    ASSERT_TRUE(socket.Bound());

    for (const char* name : {"pipe.jpg", "zero.png", "null.bmp", "folder.tga", "link to pipe.jpg", "socket.pcx"}) {
        const std::string path = (dir.path() / name).string();
        EXPECT_EQ(RefusalOf([&] { LoadPicture(path); }), path + ": cannot read: not a regular file") << name;
    }
}

TEST(PictureFile, LinksToPicturesAreFollowed)
{
    testsupport::TempDir dir;
    fs::create_symlink(kFixtures / "quad.png", dir.path() / "linked.png");
    EXPECT_EQ(LoadPicture((dir.path() / "linked.png").string()).size(), QSize(32, 16));
}

TEST(PictureFile, ReadsTheWholeFileUpToTheLimit)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("bytes.bin", std::string(100, 'x')).string();
    EXPECT_EQ(ReadPictureFile(path, 100), QByteArray(100, 'x'));
    EXPECT_EQ(RefusalOf([&] { ReadPictureFile(path, 99); }), "the file is too large");
    EXPECT_TRUE(ReadPictureFile(dir.write("empty.bin", "").string(), 10).isEmpty());
    EXPECT_EQ(RefusalOf([&] { ReadPictureFile(dir.str() + "/missing.bin", 10); }), "No such file or directory");

    // Files of the kernel's own report a size of 0 and still have bytes to give: those are read as well.
    EXPECT_FALSE(ReadPictureFile("/proc/self/status", 1 << 20).isEmpty());
}

// The palette beside a picture is read the same way: one that is no regular file is passed over, and the
// picture shows its grey ramp.
TEST(PictureFile, APaletteThatIsNoRegularFileIsPassedOver)
{
    testsupport::TempDir dir;
    fs::copy_file(kFixtures / "quad.cut", dir.path() / "quad.cut");
    ASSERT_EQ(::mkfifo((dir.path() / "quad.pal").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path() / "quad.PAL");
    const std::string copy = (dir.path() / "quad.cut").string();
    QByteArray bytes = ReadPictureFile(copy, 1 << 20);
    const QImage greyRamp = pictures::LoadPictureData(bytes, "cut", "quad.cut");
    EXPECT_EQ(LoadPicture(copy), greyRamp);

    fs::copy_file(kFixtures / "quad.pal", dir.path() / "quad.Pal");
    const QImage coloured = LoadPicture(copy);
    EXPECT_NE(coloured, greyRamp);
    EXPECT_EQ(coloured, LoadPicture((kFixtures / "quad.cut").string()));
}

} // namespace
