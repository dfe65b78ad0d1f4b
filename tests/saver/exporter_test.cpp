/*
 * Tests the exporter thread directly: each test builds a group of pictures in a temporary folder,
 * runs a TExporter from a stub path to an output path, and reads the saver back as raw bytes. The
 * layout these tests expect is the stub's bytes, then the picture bytes back to back, a settings
 * block, a directory with one entry per exported picture, and a trailer of 24 bytes at the very
 * end. The trailer records the offsets of the data, the settings and the directory, and the
 * picture count. RunExport runs the thread to its end and keeps what ExportDone reported. Other
 * tests cover refusals, failures, size limits, progress signals and the helper functions.
 */
#include "piclib/SMLGroup.h"
#include "piclib/SMReg.h"
#include "saver/mtExporter.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <cstring>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The same bytes the dialog tests write as their stub.
const std::string stubBytes = "#stub program\n";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies sizeof(Record) bytes starting at offset, which avoids unaligned reads from the string.
// The caller must make sure those bytes lie inside the string.
template <typename Record>
Record RecordAt(const std::string& bytes, std::size_t offset)
{
    Record record;
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}

struct ExportResult {
    bool succeeded = false;
    QString error;
};

// The DirectConnection runs the lambda on the exporter's thread. wait() returns only after run()
// has finished, so the result is complete when it is read. If ExportDone is never emitted, the
// result stays false with an empty error.
ExportResult RunExport(TExporter& exporter)
{
    ExportResult result;
    QObject::connect(&exporter, &TExporter::ExportDone, &exporter,
                     [&](bool succeeded, const QString& error) { result = {succeeded, error}; },
                     Qt::DirectConnection);
    exporter.start();
    exporter.wait();
    return result;
}

class ExporterTest : public ::testing::Test {
protected:
    TempDir dir_;
    // Initialised in a member initialiser, which relies on dir_ being declared, and so
    // constructed, first.
    fs::path stub_ = dir_.write("support/ostrel", stubBytes);
    fs::path output_ = dir_.path() / "Holiday.scr";

    fs::path Picture(const std::string& name, const std::string& bytes) { return dir_.write("pics/" + name, bytes); }
};

TEST_F(ExporterTest, WritesStubPicturesBlockDirectoryAndTrailer)
{
    TSMGroup group("Holiday");
    group.AddPicture(TSMPicture(Picture("a.PNG", "first picture").string(), "Beach", ""));
    // The missing picture is skipped. It still takes index 1 in the group, so the third picture
    // keeps index 2.
    group.AddPicture(TSMPicture((dir_.path() / "pics/missing.jpg").string(), "Gone", ""));
    group.AddPicture(TSMPicture(Picture("c.jpeg", "third").string(), "Hill", ""));

    TExporter exporter(output_.string(), group, "The Holiday Screen Saver", "Me", nmDescriptions, stub_.string());
    {
        // The settings block is changed under the exporter's lock before start().
        QMutexLocker locked(&exporter.Lock());
        exporter.GetSettings()->UseTransitions = 1;
        std::memset(exporter.GetSettings()->TransBits, 0xFF, 32);
        exporter.GetSettings()->UserChangeDesc = 1;
    }
    const ExportResult result = RunExport(exporter);
    ASSERT_TRUE(result.succeeded) << result.error.toStdString();

    const std::string file = ReadAll(output_);
    const std::size_t dataStart = stubBytes.size();
    ASSERT_EQ(file.substr(0, dataStart), stubBytes);
    const auto trailer = RecordAt<TSMExportTrailer>(file, file.size() - 24);
    EXPECT_EQ(std::memcmp(trailer.Magic, "SM4XFIL", 8), 0);
    EXPECT_EQ(trailer.DataStart, dataStart);
    EXPECT_EQ(trailer.Count, 2u);
    // Worked example: the stub is 14 bytes, and the pictures add 13 and 5, so the settings start
    // at 32. The directory starts 552 bytes later, at 584, and the file ends at 584 + 2 × 276 + 24
    // = 1160.
    EXPECT_EQ(trailer.SettingsOffset, dataStart + std::strlen("first picture") + std::strlen("third"));
    EXPECT_EQ(trailer.DirectoryOffset, trailer.SettingsOffset + 552);
    EXPECT_EQ(file.size(), trailer.DirectoryOffset + 2 * 276 + 24);

    const auto settings = RecordAt<TSMExportSettings>(file, trailer.SettingsOffset);
    EXPECT_EQ(FieldText(settings.Description), "The Holiday Screen Saver");
    EXPECT_EQ(FieldText(settings.Creator), "Me");
    EXPECT_EQ(settings.UseTransitions, 1);
    EXPECT_EQ(settings.TransBits[31], 0xFF);
    EXPECT_EQ(settings.UserChangeDesc, 1);

    const struct {
        std::uint32_t index;
        std::string bytes, extension, caption;
    } expected[] = {{0, "first picture", ".png", "Beach"}, {2, "third", ".jpeg", "Hill"}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto entry = RecordAt<TSMDirEntry>(file, trailer.DirectoryOffset + i * 276);
        EXPECT_EQ(entry.Index, expected[i].index);
        EXPECT_EQ(file.substr(entry.Offset, entry.Size), expected[i].bytes);
        EXPECT_EQ(FieldText(entry.Extension), expected[i].extension);
        EXPECT_EQ(FieldText(entry.Caption), expected[i].caption);
    }

    const auto permissions = fs::status(output_).permissions();
    EXPECT_NE(permissions & fs::perms::owner_exec, fs::perms::none);
    // Only the finished file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3);
}

// An empty description falls back to the file stem. A name without an extension gives an empty
// extension. File-name mode stores the full path. The unknown mode 9 gives the stem. A long
// caption is cut to 255 bytes, and a long extension is lower-cased and cut to ".abcdef", seven
// bytes with the dot.
TEST_F(ExporterTest, CaptionsAndExtensionsByNameMode)
{
    const std::string photo = Picture("photo.jpeg", "x").string();
    const std::string readme = Picture("README", "x").string();
    const std::string longExtension = Picture("odd.ABCDEFGHIJ", "x").string();
    const struct {
        int nameMode;
        std::string file, description;
        std::string caption, extension;
    } cases[] = {
        {nmDescriptions, photo, "Sunset", "Sunset", ".jpeg"},
        {nmDescriptions, photo, "", "photo", ".jpeg"},
        {nmDescriptions, readme, "", "README", ""},
        {nmFileNames, photo, "Sunset", photo, ".jpeg"},
        {nmSequential, photo, "Sunset", "Picture 0", ".jpeg"},
        {9, photo, "Sunset", "photo", ".jpeg"},
        {nmDescriptions, longExtension, std::string(300, 'd'), std::string(255, 'd'), ".abcdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " mode " + std::to_string(c.nameMode));
        TSMGroup group("g");
        group.AddPicture(TSMPicture(c.file, c.description, ""));
        TExporter exporter(output_.string(), group, "", "", c.nameMode, stub_.string());
        ASSERT_TRUE(RunExport(exporter).succeeded);
        const std::string file = ReadAll(output_);
        const auto trailer = RecordAt<TSMExportTrailer>(file, file.size() - 24);
        const auto entry = RecordAt<TSMDirEntry>(file, trailer.DirectoryOffset);
        EXPECT_EQ(FieldText(entry.Caption), c.caption);
        EXPECT_EQ(FieldText(entry.Extension), c.extension);
    }
}

// Sequential captions count 0, 1, 2 in group order.
TEST_F(ExporterTest, SequentialNamesFollowTheGroupIndex)
{
    TSMGroup group("g");
    for (const char* name : {"a.png", "b.png", "c.png"})
        group.AddPicture(TSMPicture(Picture(name, name).string(), "", ""));
    TExporter exporter(output_.string(), group, "", "", nmSequential, stub_.string());
    ASSERT_TRUE(RunExport(exporter).succeeded);
    const std::string file = ReadAll(output_);
    const auto trailer = RecordAt<TSMExportTrailer>(file, file.size() - 24);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(FieldText(RecordAt<TSMDirEntry>(file, trailer.DirectoryOffset + i * 276).Caption),
                  "Picture " + std::to_string(i));
}

TEST_F(ExporterTest, LongTextsAreCutToTheirFieldsWithoutSplittingCharacters)
{
    const std::string longText(200, 'x');
    // 126 ASCII characters and a two-byte character that would end past the field's 127 bytes.
    const std::string accented = std::string(126, 'y') + "\xC3\xA9";
    TSMGroup group("g");
    TExporter exporter(output_.string(), group, longText, accented, nmDescriptions, stub_.string());
    // Cut to 127 bytes. The creator loses its whole two-byte character and keeps only the 126
    // 'y's.
    EXPECT_EQ(FieldText(exporter.GetSettings()->Description), std::string(127, 'x'));
    EXPECT_EQ(FieldText(exporter.GetSettings()->Creator), std::string(126, 'y'));
}

TEST_F(ExporterTest, FillsTheDisplayValuesOfTheSettings)
{
    TSMRegistry settings;
    settings.GradDir = 3;
    settings.GradientCount = 2;
    settings.GradientColors[1] = 0x123456;
    settings.FontName = "DejaVu Sans";
    settings.FontPos = false;
    settings.ClockPos = true;
    settings.FontStyle = 0x0B;
    settings.FrameType = 2;
    settings.Proportional = true;
    settings.MPRows = 2;
    settings.MPCols = 3;
    settings.StretchMethod = 5;

    TSMExportSettings block;
    // 0xAA everywhere shows which bytes FillExportSettings writes and which it leaves alone.
    std::memset(&block, 0xAA, sizeof block);
    FillExportSettings(&block, settings);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    auto int32At = [&](std::size_t offset) {
        std::int32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    // The tests check these fields at fixed byte offsets of the block, for example the gradient
    // direction at 0, the gradient count at 4, the second gradient colour at 12 and the font name
    // at 40.
    EXPECT_EQ(int32At(0), 3);
    EXPECT_EQ(int32At(4), 2);
    EXPECT_EQ(int32At(12), 0x123456);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 40), "DejaVu Sans");
    EXPECT_EQ(bytes[176], 0);
    EXPECT_EQ(bytes[177], 1);
    EXPECT_EQ(bytes[178], 0);
    EXPECT_EQ(bytes[188], 0x0B);
    EXPECT_EQ(int32At(208), 2);
    EXPECT_EQ(bytes[232], 1);
    EXPECT_EQ(int32At(244), 2);
    EXPECT_EQ(int32At(248), 3);
    EXPECT_EQ(int32At(252), 5);
    // What the export dialog decides is left alone.
    EXPECT_EQ(bytes[256], 0xAA);
    EXPECT_EQ(bytes[294], 0xAA);
}

TEST_F(ExporterTest, FailuresLeaveNoFileAndSayWhy)
{
    TSMGroup group("g");
    group.AddPicture(TSMPicture(Picture("a.png", "x").string(), "", ""));
    // An existing saver that a failed export must leave with its old content.
    const fs::path existing = dir_.write("Old.scr", "old saver");
    const struct {
        std::string name;
        fs::path output, stub;
        std::string expectedError;
    } cases[] = {
        {"output folder missing", dir_.path() / "nowhere/Holiday.scr", stub_,
         (dir_.path() / "nowhere/Holiday.scr").string() + ": cannot create: No such file or directory"},
        {"stub missing", output_, dir_.path() / "support/none", "Cannot find"},
        {"stub is a folder", output_, dir_.path() / "support", "Cannot find"},
        {"stub missing, old file kept", existing, dir_.path() / "support/none", "Cannot find"},
    };
    // An output folder that is missing fails when the file is created, with the system's reason. A
    // stub that is missing or is a folder fails with "Cannot find". In each case no output exists,
    // or the old file is unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExporter exporter(c.output.string(), group, "", "", nmDescriptions, c.stub.string());
        const ExportResult result = RunExport(exporter);
        EXPECT_FALSE(result.succeeded);
        EXPECT_TRUE(result.error.startsWith(QString::fromStdString(c.expectedError))) << result.error.toStdString();
        EXPECT_FALSE(exporter.Succeeded());
        if (c.output == existing)
            EXPECT_EQ(ReadAll(existing), "old saver");
        else
            EXPECT_FALSE(fs::exists(c.output));
    }
}

// Each output is refused before any byte is written. A link is judged by what it points to, so the
// link to hill.jpg counts as a picture. A pipe and a link to a device are not plain files.
TEST_F(ExporterTest, AnOutputThatIsAnInputOrNoPlainFileIsRefusedBeforeAnythingIsWritten)
{
    const fs::path beach = Picture("beach.jpg", "beach bytes");
    const fs::path hill = Picture("hill.jpg", "hill bytes");
    TSMGroup group("g");
    group.AddPicture(TSMPicture(beach.string(), "", ""));
    group.AddPicture(TSMPicture(hill.string(), "", ""));
    const fs::path linkToHill = dir_.path() / "out/link.scr";
    fs::create_directories(linkToHill.parent_path());
    fs::create_symlink(hill, linkToHill);
    const fs::path pipe = dir_.path() / "out/pipe.scr";
    // 0600: read and write for the owner only.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path device = dir_.path() / "out/device.scr";
    fs::create_symlink("/dev/null", device);
    const struct {
        const char* what;
        fs::path output;
        std::string reason;
    } cases[] = {
        {"one of the pictures", beach, "this is one of the pictures of the saver"},
        {"a link to a picture", linkToHill, "this is one of the pictures of the saver"},
        {"the stub", stub_, "this is the stub program"},
        {"a pipe", pipe, "not a plain file"},
        {"a device", device, "not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TExporter exporter(c.output.string(), group, "", "", nmDescriptions, stub_.string());
        const ExportResult result = RunExport(exporter);
        EXPECT_FALSE(result.succeeded);
        EXPECT_TRUE(result.error.startsWith(QString::fromStdString(c.output.string() + ": " + c.reason)))
            << result.error.toStdString();
    }
    EXPECT_EQ(ReadAll(beach), "beach bytes");
    EXPECT_EQ(ReadAll(hill), "hill bytes");
    EXPECT_TRUE(fs::is_symlink(linkToHill));
    EXPECT_EQ(ReadAll(stub_), stubBytes);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_character_file(device));
    // Nothing was added anywhere: out still holds the link, the pipe and the device link, pics its
    // two pictures, and support the stub alone.
    for (const fs::path& folder : {dir_.path() / "pics", dir_.path() / "out", dir_.path() / "support"})
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  folder == dir_.path() / "out" ? 3 : folder == dir_.path() / "pics" ? 2 : 1)
            << folder;
}

// A size known in advance to be over the limit is refused before copying. A write that fails
// partway is reported with the system's reason. Either way the old saver stays whole.
TEST_F(ExporterTest, ASaverTooLargeOrAFullDiskIsReportedWithItsReasonAndChangesNothing)
{
    const fs::path existing = dir_.write("Holiday.scr", "old saver");
    // A sparse picture of 5 GB: refused from its size before a byte is copied.
    const fs::path huge = dir_.path() / "pics/huge.tif";
    fs::create_directories(huge.parent_path());
    std::ofstream(huge).close();
    // 5 << 30 bytes is 5 × 1024 MB, which the message reports as 5120 MB. resize_file extends the
    // empty file without writing any data.
    fs::resize_file(huge, std::uintmax_t(5) << 30);
    TSMGroup tooLarge("g");
    tooLarge.AddPicture(TSMPicture(huge.string(), "", ""));
    TExporter large(existing.string(), tooLarge, "", "", nmDescriptions, stub_.string());
    const ExportResult refused = RunExport(large);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.error.toStdString(), existing.string() + ": the saver would be larger than 4 GB (5120 MB)");

    TSMGroup group("g");
    group.AddPicture(TSMPicture(Picture("a.png", std::string(20000, 'p')).string(), "", ""));
    TExporter exporter(existing.string(), group, "", "", nmDescriptions, stub_.string());
    ExportResult full;
    {
        // The limit of 8192 bytes is smaller than the 20000-byte picture, so a write fails with
        // "File too large" while the limit is in force.
        const testsupport::ScopedFileSizeLimit fullDisk(8192);
        full = RunExport(exporter);
    }
    EXPECT_FALSE(full.succeeded);
    EXPECT_EQ(full.error.toStdString(), existing.string() + ": cannot write: File too large");

    EXPECT_EQ(ReadAll(existing), "old saver");
    // support, pics and the old Holiday.scr; no partial output is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3);
}

// Progress and ExportDone reach a receiver that lives on the test's thread, in order, and
// deleteLater frees the exporter when its thread finishes. The destroyed signal ends the local
// event loop, and the QPointer turns null at that moment.
TEST_F(ExporterTest, DialogSeesProgressAndTheEndOnItsOwnThreadAndFreesTheExporter)
{
    TSMGroup group("g");
    for (const char* name : {"a.png", "b.png", "c.png"})
        group.AddPicture(TSMPicture(Picture(name, name).string(), "", ""));
    QPointer<TExporter> exporter =
        new TExporter(output_.string(), group, "", "", nmDescriptions, stub_.string());
    std::vector<std::pair<int, int>> progress;
    bool succeeded = false;
    bool onMainThread = true;
    QObject receiver;
    // The receiver lives on the main thread, so the slot is queued there rather than run on the
    // exporter's thread.
    QObject::connect(exporter, &TExporter::Progress, &receiver, [&](int done, int total) {
        progress.emplace_back(done, total);
        onMainThread = onMainThread && QThread::currentThread() == receiver.thread();
    });
    QObject::connect(exporter, &TExporter::ExportDone, &receiver, [&](bool ok, const QString&) { succeeded = ok; });
    QObject::connect(exporter, &QThread::finished, exporter, &QObject::deleteLater);
    QEventLoop loop;
    QObject::connect(exporter, &QObject::destroyed, &loop, &QEventLoop::quit);
    exporter->start();
    loop.exec();

    EXPECT_TRUE(exporter.isNull());
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(onMainThread);
    // One call after each of the three pictures, each with the total.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(ExporterTest, StubIsFoundInTheSupportFolder)
{
    // Both spellings of the folder, with and without a trailing slash, give the same stub path.
    EXPECT_EQ(FindStubPath((dir_.path() / "support").string()), stub_.string());
    EXPECT_EQ(FindStubPath((dir_.path() / "support/").string()), stub_.string());
}

} // namespace
