#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QFile>
#include <gtest/gtest.h>

#include "pictures/PictureReaders.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureSource.h"
#include "pictures/SourceReader.h"
#include "support/PictureLoadErrorOf.h"
#include "support/TempDir.h"

// Readers get their bytes from a source read in pieces: a file, a range of one, or bytes in memory. Each
// gives the same bytes through the same checks.
namespace {

namespace fs = std::filesystem;
using pictures::FormatError;
using pictures::PictureSource;
using pictures::SourceReader;
using testsupport::PictureLoadErrorOf;

const fs::path kFixtures = fs::path(SLIDEMERE_FIXTURES) / "pictures";

std::string ReasonOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const FormatError& error) {
        return error.what();
    }
    return "no error";
}

// Bytes whose value tells their place, beyond one piece so that reads cross pieces.
std::string Numbered(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

TEST(PictureSource, FilesRangesAndMemoryGiveTheSameBytesThroughTheSameChecks)
{
    testsupport::TempDir dir;
    const std::size_t size = 3 * SourceReader::kPiece + 123;
    const std::string bytes = Numbered(size);
    const std::string path = dir.write("numbered.bin", "head" + bytes + "tail").string();
    const PictureSource memory(QByteArray::fromStdString("head" + bytes + "tail"));
    const PictureSource sources[] = {
        PictureSource(QByteArray::fromStdString(bytes)),
        PictureSource::OpenFileRange(path, 4, size),
        // Ranges of another source, and of a range of one; a range keeps the bytes it shows.
        PictureSource(QByteArray::fromStdString("head" + bytes + "tail")).range(4, size),
        memory.range(2, size + 4).range(2, size),
        PictureSource::OpenFile(path).range(4, size),
        PictureSource::OpenFileRange(path, 2, size + 4).range(2, size),
    };
    for (const PictureSource& source : sources) {
        ASSERT_EQ(source.size(), size);
        SourceReader in(source);
        EXPECT_EQ(in.u32le(), std::uint32_t(std::uint8_t(bytes[0])) | std::uint32_t(std::uint8_t(bytes[1])) << 8
                                  | std::uint32_t(std::uint8_t(bytes[2])) << 16
                                  | std::uint32_t(std::uint8_t(bytes[3])) << 24);
        // A take across the end of a piece, one larger than a piece, and a step back.
        in.seek(SourceReader::kPiece - 2);
        EXPECT_EQ(std::memcmp(in.take(5), bytes.data() + SourceReader::kPiece - 2, 5), 0);
        in.seek(10);
        EXPECT_EQ(std::memcmp(in.take(2 * SourceReader::kPiece), bytes.data() + 10, 2 * SourceReader::kPiece), 0);
        in.seek(3);
        EXPECT_EQ(in.u8(), std::uint8_t(bytes[3]));
        QByteArray copied(64, '\0');
        in.seek(size - 64);
        in.read(copied.data(), 64);
        EXPECT_EQ(copied.toStdString(), bytes.substr(size - 64));
        EXPECT_TRUE(in.atEnd());

        SourceReader range = SourceReader(source).takeReader(100);
        range.skip(98);
        EXPECT_EQ(range.u16be(), std::uint16_t(std::uint8_t(bytes[98]) << 8 | std::uint8_t(bytes[99])));
        EXPECT_EQ(ReasonOf([&] { range.u8(); }), "truncated data");
        EXPECT_EQ(ReasonOf([&] { range.seek(101); }), "offset beyond the end of the file");
        EXPECT_EQ(ReasonOf([&] { SourceReader(source).take(size + 1); }), "truncated data");
        EXPECT_EQ(ReasonOf([&] { SourceReader(source, size - 1, 2); }), "truncated data");
        EXPECT_EQ(source.head(6).toStdString(), bytes.substr(0, 6));
        EXPECT_EQ(source.all(size).toStdString(), bytes);
        EXPECT_EQ(ReasonOf([&] { source.all(size - 1); }), "the file is too large");
    }
    EXPECT_EQ(ReasonOf([&] { PictureSource::OpenFileRange(path, 9, size); }), "truncated data");
    EXPECT_EQ(ReasonOf([&] { memory.range(9, size); }), "truncated data");
    EXPECT_EQ(ReasonOf([&] { memory.range(size + 9, 0); }), "truncated data");
    EXPECT_EQ(ReasonOf([&] { PictureSource::OpenFile(path).range(4, size).range(1, size); }), "truncated data");
    EXPECT_EQ(ReasonOf([&] { PictureSource::OpenFile(dir.str() + "/missing.bin"); }), "No such file or directory");
}

// The size is taken when the file is opened; a file cut shorter meanwhile is not read as if it held zeros.
TEST(PictureSource, AFileCutShortWhileItIsReadIsRefused)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("shrinking.bin", Numbered(1000)).string();
    const PictureSource source = PictureSource::OpenFile(path);
    fs::resize_file(path, 500);
    char byte = 0;
    EXPECT_EQ(ReasonOf([&] { source.read(600, &byte, 1); }), "the file changed while it was read");
}

TEST(PictureSource, APromiseIsCheckedAgainstTheGreatestCompression)
{
    using pictures::CheckCompression;
    EXPECT_EQ(ReasonOf([] { CheckCompression(1000, 10, 100); }), "no error");
    EXPECT_EQ(ReasonOf([] { CheckCompression(1001, 10, 100); }), "truncated data");
    EXPECT_EQ(ReasonOf([] { CheckCompression(~std::uint64_t(0), 1000, 1032); }), "truncated data");
    EXPECT_EQ(ReasonOf([] { CheckCompression(0, 0, 64); }), "no error");
}

// A saver file carries its pictures one after another: a picture is read from its range alone.
TEST(PictureLoading, APictureIsReadFromARangeOfAFile)
{
    QFile fixture(QString::fromStdString((kFixtures / "quad.png").string()));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const std::string png = fixture.readAll().toStdString();
    testsupport::TempDir dir;
    const std::string path = dir.write("carrier.bin", "\x89PNG before" + png + "after").string();
    const std::uint64_t offset = 11;

    EXPECT_EQ(pictures::LoadPictureAt(path, offset, png.size(), ".png", "quad").size(), QSize(32, 16));
    EXPECT_EQ(pictures::LoadPictureAt(path, offset, png.size(), "png", "quad", QSize(8, 4)).size(), QSize(8, 4));
    EXPECT_EQ(PictureLoadErrorOf([&] { pictures::LoadPictureAt(path, offset, png.size() + 6, "png", "quad"); }),
              "quad: cannot read: truncated data");
    EXPECT_EQ(PictureLoadErrorOf([&] { pictures::LoadPictureAt(path, offset, 0, "png", "quad"); }),
              "quad: cannot read: the file is empty");
}

// A picture read smaller than it is still tells its own size.
TEST(PictureLoading, TellsThePicturesOwnSizeWhateverSizeItIsReadAt)
{
    const std::string path = (kFixtures / "quad.png").string();
    QSize size;
    EXPECT_EQ(pictures::LoadPicture(path, QSize(8, 4), {}, &size).size(), QSize(8, 4));
    EXPECT_EQ(size, QSize(32, 16));
    EXPECT_EQ(pictures::LoadPicture((kFixtures / "quad_24.pcx").string(), QSize(8, 4), {}, &size).size(), QSize(8, 4));
    EXPECT_EQ(size, QSize(32, 16));
}

} // namespace

namespace {

// A load from a file whose flag is set stops at its first piece, and says so apart from a broken picture;
// without the flag the same file loads.
TEST(PictureSource, AStoppedLoadFromAFileRaisesItsOwnError)
{
    const std::string path = std::string(SLIDEMERE_FIXTURES) + "/pictures/quad.png";
    pictures::LoadStopFlag stop{true};
    try {
        pictures::LoadPicture(path, QSize(), {}, nullptr, &stop);
        ADD_FAILURE() << "a stopped load gave a picture";
    } catch (const pictures::PictureLoadStopped& error) {
        EXPECT_EQ(std::string(error.what()), path + ": the load was stopped");
    }
    stop = false;
    EXPECT_FALSE(pictures::LoadPicture(path, QSize(), {}, nullptr, &stop).isNull());
}

} // namespace
