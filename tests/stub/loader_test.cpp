/*
 * Tests TLoader, which reads the pictures, names, description, creator and settings block back out
 * of an exported saver file, along with the helpers that apply the loaded looks to the display
 * components. Files come from ExportSaver. Tests then patch the trailer, directory entries or
 * settings block in place through RecordAt and PutRecord to damage them in known ways. The checks
 * cover a faithful round trip, defaults when no data is found, bounded reads of damaged files,
 * texts kept inside their fields, choosing a reader by extension, in-place reading under a memory
 * cap, clamping of values that would cost unbounded work, and identical drawing by the show and
 * the exported saver.
 */
#include "SaverFiles.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "piclib/SMReg.h"
#include "pictures/PictureReaders.h"
#include "saver/ExportBlock.h"
#include "saverbase/DisplayLooks.h"
#include "stub/Loader.h"
#include "support/MemoryCap.h"
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace saverfiles;
using testsupport::TempDir;

bool SamePixels(const QImage& a, const QImage& b)
{
    // PNG, BMP and PPM readers may return different pixel formats, so both sides are converted and
    // only pixel values are compared.
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

class LoaderTest : public ::testing::Test {
protected:
    TempDir dir_;
    const std::vector<Picture> pictures_ = {
        {"red.png", Qt::red, "Red Rock"}, {"blue.bmp", Qt::blue, ""}, {"green.ppm", Qt::green, "Meadow"}};

    fs::path Saver() { return ExportSaver(dir_, "Saver.scr", pictures_); }
};

TEST_F(LoaderTest, ReadsBackWhatTheExporterWrote)
{
    TSMRegistry settings;
    settings.FontName = "DejaVu Sans";
    settings.GradientCount = 2;
    settings.GradientColors[1] = 0x00FF00;
    settings.FrameType = 3;
    settings.MPRows = 2;
    TSMExportSettings written{};
    const fs::path saver = ExportSaver(dir_, "Saver.scr", pictures_, [&](TSMExportSettings& block) {
        FillExportSettings(&block, settings);
        block.UseTransitions = 1;
        block.TransBits[0] = 0x05;
        block.DispClock = 1;
        block.UserChangeDesc = 1;
        // Copies the block as it was after filling, for the byte comparison with what the loader
        // reads back.
        written = block;
    }, {}, "The Saver", "Someone");

    TLoader loader;
    loader.Load(saver.string());
    ASSERT_EQ(loader.Count(), 3);
    QStringList names;
    loader.GetNames(names);
    // With the description empty, the name falls back to the file stem, "blue".
    EXPECT_EQ(names, (QStringList{"Red Rock", "blue", "Meadow"}));
    // Indices outside 0 to Count()-1, on either side, give an empty name.
    EXPECT_EQ(loader.GetName(3), "");
    EXPECT_EQ(loader.GetName(-1), "");
    EXPECT_EQ(loader.GetDescription(), "The Saver");
    EXPECT_EQ(loader.GetCreator(), "Someone");
    EXPECT_EQ(std::memcmp(&loader.Settings(), &written, 294), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(pictures_[std::size_t(i)].fileName);
        EXPECT_TRUE(SamePixels(loader.LoadPictureImage(i), MakePicture(pictures_[std::size_t(i)].color)));
    }
}

TEST_F(LoaderTest, StubWithoutDataKeepsTheDefaults)
{
    // 4000 bytes with no trailer, so the loader finds no data.
    const fs::path stub = dir_.write("ostrel", std::string(4000, '\x7f'));
    TLoader loader;
    loader.Load(stub.string());
    EXPECT_EQ(loader.Count(), 0);
    EXPECT_EQ(loader.GetName(0), "");
    EXPECT_EQ(loader.GetDescription(), "");
    const TSMExportSettings defaults = DefaultExportSettings();
    EXPECT_EQ(std::memcmp(&loader.Settings(), &defaults, sizeof defaults), 0);
    EXPECT_EQ(defaults.StretchMethod, 7);
    EXPECT_EQ(defaults.FrameColor, 0x808000);
    EXPECT_TRUE(loader.LoadPictureImage(0).isNull());
}

// Damage done to a good three-picture saver file, and what the loader makes of it.
struct Damage {
    const char* name;
    // Changes a copy of the good file's bytes in place.
    std::function<void(std::string&)> damage;
    int count;           // entries read
    bool settingsRead;   // the file's block replaced the defaults
};

TEST_F(LoaderTest, DamagedFilesAreRefusedCleanly)
{
    const std::string good = ReadAll(Saver());
    const TSMExportTrailer trailer = TrailerOf(good);
    // Reads the trailer from the end of the bytes being damaged, passes in the file size for
    // offsets relative to it, and writes the trailer back.
    auto withTrailer = [](auto change) {
        return [change](std::string& bytes) {
            TSMExportTrailer t = TrailerOf(bytes);
            change(t, bytes.size());
            PutTrailer(bytes, t);
        };
    };
    // Offsets come from the good file's trailer, captured when the lambda is made, so an entry is
    // found at DirectoryOffset plus index times the entry size.
    auto withEntry = [&](std::size_t index, auto change) {
        return [=](std::string& bytes) {
            const std::size_t at = trailer.DirectoryOffset + index * sizeof(TSMDirEntry);
            TSMDirEntry entry = RecordAt<TSMDirEntry>(bytes, at);
            change(entry, bytes.size());
            PutRecord(bytes, at, entry);
        };
    };
    // When the trailer or settings are unreadable, nothing is read. A directory past the end still
    // keeps the settings. A count is capped by the entries present: 5 and 0xFFFFFFFF give 3, while
    // 1 gives 1. An entry whose data runs past the end is dropped, leaving 2.
    const Damage cases[] = {
        {"intact", [](std::string&) {}, 3, true},
        {"empty", [](std::string& b) { b.clear(); }, 0, false},
        {"shorter than a trailer", [](std::string& b) { b.resize(10); }, 0, false},
        {"truncated", [](std::string& b) { b.resize(b.size() - 10); }, 0, false},
        {"bad magic", [](std::string& b) { b[b.size() - 2] = 'X'; }, 0, false},
        {"magic without its zero byte", [](std::string& b) { b.back() = '!'; }, 0, false},
        {"settings past the end", withTrailer([](TSMExportTrailer& t, std::size_t size) {
             t.SettingsOffset = std::uint32_t(size - 100); }), 0, false},
        {"settings offset huge", withTrailer([](TSMExportTrailer& t, std::size_t) { t.SettingsOffset = 0xFFFFFFF0u; }),
         0, false},
        {"directory past the end", withTrailer([](TSMExportTrailer& t, std::size_t size) {
             t.DirectoryOffset = std::uint32_t(size + 1000); }), 0, true},
        {"count larger than the entries", withTrailer([](TSMExportTrailer& t, std::size_t) { t.Count = 5; }), 3, true},
        {"absurd count", withTrailer([](TSMExportTrailer& t, std::size_t) { t.Count = 0xFFFFFFFFu; }), 3, true},
        {"count smaller", withTrailer([](TSMExportTrailer& t, std::size_t) { t.Count = 1; }), 1, true},
        {"picture data past the end", withEntry(1, [](TSMDirEntry& e, std::size_t size) {
             e.Offset = std::uint32_t(size - 10); }), 2, true},
        {"picture size wraps around", withEntry(0, [](TSMDirEntry& e, std::size_t) { e.Size = 0xFFFFFFFFu; }), 2,
         true},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        const fs::path file = dir_.path() / "damaged.scr";
        WriteAll(file, bytes);
        TLoader loader;
        loader.Load(file.string());
        EXPECT_EQ(loader.Count(), c.count);
        // "Saver" is ExportSaver's default description, so it appears only when the file's block
        // was read.
        EXPECT_EQ(loader.GetDescription(), c.settingsRead ? "Saver" : "");
        // Every entry the loader keeps must still decode.
        for (int i = 0; i < loader.Count(); ++i)
            EXPECT_FALSE(loader.LoadPictureImage(i).isNull());
    }
    // A missing file gives no entries.
    TLoader missing;
    missing.Load((dir_.path() / "none.scr").string());
    EXPECT_EQ(missing.Count(), 0);
}

TEST_F(LoaderTest, TextsNeverRunPastTheirFields)
{
    std::string bytes = ReadAll(Saver());
    const TSMExportTrailer trailer = TrailerOf(bytes);
    TSMDirEntry entry = RecordAt<TSMDirEntry>(bytes, trailer.DirectoryOffset);
    // Fills each text field to its last byte with no terminating zero. The loader must stop inside
    // the field, giving 255 characters for the caption and 127 for the description and the
    // creator.
    std::memset(entry.Caption, 'a', sizeof entry.Caption);
    PutRecord(bytes, trailer.DirectoryOffset, entry);
    TSMExportSettings block = RecordAt<TSMExportSettings>(bytes, trailer.SettingsOffset);
    std::memset(block.Description, 'd', sizeof block.Description);
    std::memset(block.Creator, 'c', sizeof block.Creator);
    PutRecord(bytes, trailer.SettingsOffset, block);
    WriteAll(dir_.path() / "long.scr", bytes);

    TLoader loader;
    loader.Load((dir_.path() / "long.scr").string());
    EXPECT_EQ(loader.GetName(0), QString(255, 'a'));
    EXPECT_EQ(loader.GetDescription(), QString(127, 'd'));
    EXPECT_EQ(loader.GetCreator(), QString(127, 'c'));
}

TEST_F(LoaderTest, PicturesByExtension)
{
    // Qt cannot write .wav, so that entry holds bytes that are not a picture, and no reader
    // matches its extension either.
    const fs::path saver = ExportSaver(dir_, "Mixed.scr", {{"upper.JPG", Qt::red, ""}, {"sound.wav", Qt::red, ""}});
    // The exporter writes lower case; an entry written in upper case matches no reader.
    std::string bytes = ReadAll(saver);
    const TSMExportTrailer trailer = TrailerOf(bytes);
    TSMDirEntry first = RecordAt<TSMDirEntry>(bytes, trailer.DirectoryOffset);
    ASSERT_EQ(FieldText(first.Extension), ".jpg");
    SetFieldText(first.Extension, ".JPG");
    PutRecord(bytes, trailer.DirectoryOffset, first);
    WriteAll(saver, bytes);

    TLoader loader;
    loader.Load(saver.string());
    ASSERT_EQ(loader.Count(), 2);
    // Both give a null image rather than an error: one has an extension in upper case, the other
    // has no reader.
    EXPECT_TRUE(loader.LoadPictureImage(0).isNull());
    EXPECT_TRUE(loader.LoadPictureImage(1).isNull());

    TKyvFXImageCore image;
    // A default image core has one cell. It is given a picture first so that the two calls below
    // can show whether they clear it.
    ASSERT_EQ(image.GetPictureList().Count(), 1);
    image.GetPictureList().SetPicture(0, MakePicture(Qt::blue));
    const TKyvFXPictureItem& item = image.GetPictureList().Items(0);
    loader.LoadPicture(7, image);
    EXPECT_TRUE(item.HasGraphic()) << "an index out of range leaves the picture";
    loader.LoadPicture(0, image);
    EXPECT_FALSE(item.HasGraphic()) << "no reader empties the cell";
}

TEST_F(LoaderTest, UndecodablePictureRaisesTheReadersError)
{
    // A picture that the exporter copies as it is, but that no reader can decode.
    const fs::path bad = dir_.write("pictures/bad.png", "\x89PNG but not really");
    TSMGroup group("g");
    group.AddPicture(TSMPicture(bad.string(), "", ""));
    const fs::path stub = dir_.write("support/ostrel", "#stub\n");
    TExporter exporter((dir_.path() / "Bad.scr").string(), group, "", "", nmDescriptions, stub.string());
    exporter.start();
    exporter.wait();
    TLoader loader;
    loader.Load((dir_.path() / "Bad.scr").string());
    ASSERT_EQ(loader.Count(), 1);
    // Unlike an extension with no reader, a reader that fails raises its error out of
    // LoadPictureImage.
    EXPECT_THROW(loader.LoadPictureImage(0), pictures::PictureLoadError);
}

// A picture is read from its place in the saver file a piece at a time: loading a 36 MB picture for a small
// cell takes far less room than the picture's bytes.
TEST_F(LoaderTest, PicturesAreReadInPlaceNotCopiedOut)
{
#ifdef SLIDEMERE_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with the address sanitizer";
#endif
    QImage grey(6000, 6000, QImage::Format_Grayscale8);
    grey.fill(0x80);
    const fs::path picture = dir_.path() / "pictures" / "large.tif";
    fs::create_directories(picture.parent_path());
    ASSERT_TRUE(grey.save(QString::fromStdString(picture.string()), "tif"));
    // The file must really be larger than 36,000,000 bytes for the cap below to mean anything.
    ASSERT_GT(fs::file_size(picture), std::uintmax_t(36'000'000));
    // Frees the 36,000,000-pixel buffer before the capped run.
    grey = QImage();
    TSMGroup group("g");
    group.AddPicture(TSMPicture(picture.string(), "", ""));
    const fs::path stub = dir_.write("support/ostrel", "#stub\n");
    TExporter exporter((dir_.path() / "Large.scr").string(), group, "", "", nmDescriptions, stub.string());
    exporter.start();
    exporter.wait();
    TLoader loader;
    loader.Load((dir_.path() / "Large.scr").string());
    ASSERT_EQ(loader.Count(), 1);
    const std::string loaded = testsupport::RunWithinMemory(24, [&] {
        // Asks for a 100 by 100 result. Under the cap this succeeds only if the picture is decoded
        // from its place in the file and not first copied into memory whole.
        const QImage image = loader.LoadPictureImage(0, QSize(100, 100));
        return std::to_string(image.width()) + "x" + std::to_string(image.height());
    });
    EXPECT_EQ(loaded, "100x100");
}

TEST_F(LoaderTest, AppliesTheSnapshotLimitingOnlyWhatWouldCostUnboundedWork)
{
    const fs::path saver = ExportSaver(dir_, "Looks.scr", {{"a.png", Qt::red, ""}}, [](TSMExportSettings& block) {
        block.GradDir = 2;
        block.GradientCount = 12;
        for (int i = 0; i < 8; ++i)
            block.GradientColors[i] = i;
        SetFieldText(block.FontName, "DejaVu Sans");
        block.FontSize = 30;
        block.FontStyle = 0x0F;
        block.FontShadowPos = 0;
        block.FontShadowSize = 5;
        block.FrameType = 2;
        block.FrameWidth = 9;
        block.FrameDepth = 4;
        block.StretchType = 99;
        block.StretchPercent = 50;
        block.PicturePosition = 1;
        block.MPRows = 100000;
        block.MPCols = -3;
        block.StretchMethod = 2;
        block.Proportional = 0;
    });
    TLoader loader;
    loader.Load(saver.string());

    TKyvFXImageCore image;
    TKyv3DLabel caption;
    ApplyPictureBox(image, loader.Looks(), true);
    ApplyLabelLooks(loader.Looks(), &caption, nullptr);
    // GradientCount 12 is cut to the 8 colours stored, and colour 7 keeps its value.
    EXPECT_EQ(image.GetGradient().GetColors().Count(), 8);
    EXPECT_EQ(image.GetGradient().GetColors().GetColor(7), 7);
    EXPECT_EQ(image.GetGradient().GetDirection(), gtVertical);
    EXPECT_TRUE(image.GetFrame().GetEnabled());
    EXPECT_EQ(image.GetFrame().GetType(), ftRaised);
    EXPECT_EQ(image.GetFrame().GetFrameWidth(), 9);
    EXPECT_EQ(image.GetFrame().GetDepth(), 4);
    // A stretch type of 99 is passed through as it is, since it costs no extra work.
    EXPECT_EQ(static_cast<int>(image.GetStretch()), 99) << "taken as the show takes it";
    EXPECT_EQ(image.GetStretchPercent(), 50);
    EXPECT_EQ(image.GetStretchFilter(), filtHermite);
    EXPECT_EQ(image.GetPosition(), fxTopRight);
    EXPECT_FALSE(image.GetKeepAspect());
    // 100000 rows are clamped to the setting's maximum, and -3 columns are raised to 1.
    EXPECT_EQ(image.GetPictureRows(), smsettings::MPRows.Limit.Maximum);
    EXPECT_EQ(image.GetPictureCols(), 1);
    EXPECT_TRUE(caption.Font().bold() && caption.Font().italic() && caption.Font().underline());
    EXPECT_TRUE(caption.Transparent());
    // A shadow size of 5 with shadow position 0 gives no depth.
    EXPECT_EQ(caption.DepthSize(), 0) << "no shadow position, no depth";

    TKyvFXImageCore withoutGrid;
    // With the grid flag false, the rows from the block are ignored and only one row is used.
    ApplyPictureBox(withoutGrid, loader.Looks(), false);
    EXPECT_EQ(withoutGrid.GetPictureRows(), 1);
}

TEST_F(LoaderTest, TheShowAndTheExportedSaverDrawTheSameSettingsAlike)
{
    TSMRegistry settings;
    settings.GradDir = gtVertical;
    settings.GradientCount = 2;
    // Two gradient colours; the six zeros only fill the array.
    settings.GradientColors = {0x203040, 0x80A0C0, 0, 0, 0, 0, 0, 0};
    settings.FrameType = 2;
    settings.FrameWidth = 9;
    settings.FrameDepth = 3;
    settings.FrameColor = 0x336699;
    settings.FrameOverlap = 0; // an exported saver applies no overlap
    settings.StretchType = 3;
    settings.Proportional = true;
    settings.StretchPercent = 80;
    settings.PicturePosition = 1;
    settings.StretchMethod = 2;
    settings.MPCols = 2;
    settings.FontName = "DejaVu Sans";
    settings.FontSize = 20;
    settings.FontColor = 0x00FFFF;
    settings.FontStyle = 1;
    settings.FontShadowPos = 4;
    settings.FontShadowSize = 3;
    settings.FontShadowColor = 0x112233;
    const fs::path saver = ExportSaver(dir_, "Same.scr", {{"a.png", Qt::red, "A"}},
                                       [&](TSMExportSettings& block) { FillExportSettings(&block, settings); });
    TLoader loader;
    loader.Load(saver.string());
    const QImage picture = loader.LoadPictureImage(0);
    ASSERT_FALSE(picture.isNull());

    const auto draw = [&](const TDisplayLooks& looks) {
        // Each side draws on a fresh core at 160 by 120, with every cell filled between
        // BeginUpdate and EndUpdate.
        TKyvFXImageCore image;
        image.Resize(160, 120);
        ApplyPictureBox(image, looks, true);
        image.BeginUpdate();
        for (int cell = 0; cell < image.GetPictureList().Count(); ++cell)
            image.GetPictureList().SetPicture(cell, picture);
        image.EndUpdate();
        TKyv3DLabel caption;
        caption.SetCaption(QStringLiteral("Caption"));
        ApplyLabelLooks(looks, &caption, nullptr);
        return std::pair(image.Work(), caption.grab().toImage());
    };
    // One drawing uses the looks built straight from the registry settings, the other the looks
    // the loader read from the exported file; they must match pixel for pixel.
    const auto [shownPictures, shownCaption] = draw(LooksOf(settings));
    const auto [exportedPictures, exportedCaption] = draw(loader.Looks());
    EXPECT_EQ(shownPictures.size(), QSize(160, 120));
    // Pictures, frames and gradient are drawn, not just a background.
    std::set<QRgb> colours;
    for (int y = 0; y < shownPictures.height(); ++y)
        for (int x = 0; x < shownPictures.width(); ++x)
            colours.insert(shownPictures.pixel(x, y));
    // A plain background and a single picture would give few colours, so more than 8 shows that
    // the frame and gradient were drawn too.
    EXPECT_GT(colours.size(), 8u);
    EXPECT_TRUE(colours.count(QColor(Qt::red).rgb()));
    EXPECT_EQ(shownPictures, exportedPictures);
    EXPECT_EQ(shownCaption, exportedCaption);
}

} // namespace
