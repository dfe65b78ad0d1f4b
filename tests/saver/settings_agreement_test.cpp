// Every declared setting has one range that the settings dialogs offer, and one limit past which the programs
// cannot take a stored value: the settings record and the standalone saver take a value alike, whatever a
// registry or a saver file holds, so that the show and an exported saver show the same.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "components/Kyv3DLabel.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "piclib/SMSettings.h"
#include "platform/Registry.h"
#include "saver/ExportBlock.h"
#include "saver/SMConfig.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/SaverFileFormat.h"
#include "stub/Config.h"
#include "stub/Loader.h"
#include "stub/SaverOptions.h"
#include "support/TempDir.h"

namespace {

namespace S = smsettings;

// A saver file without pictures that carries the given settings block.
void WriteSaverFile(const std::filesystem::path& path, const TSMExportSettings& block)
{
    // The file is laid out as the stub text, then the block, then the trailer. DataStart and
    // SettingsOffset are both 6, the length of the stub text. DirectoryOffset is 6 plus the size
    // of the block, so the directory is empty and the trailer follows the block directly.
    const std::string stub = "#stub\n";
    TSMExportTrailer trailer{};
    trailer.DataStart = static_cast<std::uint32_t>(stub.size());
    trailer.SettingsOffset = trailer.DataStart;
    trailer.DirectoryOffset = trailer.SettingsOffset + sizeof block;
    // The loader needs the magic in the trailer to recognise the file.
    std::copy(std::begin(SMExportMagic), std::end(SMExportMagic), trailer.Magic);
    std::ofstream out(path, std::ios::binary);
    out << stub;
    out.write(reinterpret_cast<const char*>(&block), sizeof block);
    out.write(reinterpret_cast<const char*>(&trailer), sizeof trailer);
}

// Inclusive bounds: a list of 3 choices gives 0..2.
struct Range {
    int minimum, maximum;
};

// One row per setting: the declared setting, its field in the record through a member pointer, and
// optional checks. When toBlock is empty, the saver-file comparison is skipped for that row.
struct Row {
    const TSMSetting& setting;
    int TSMRegistry::*field;
    // The range the settings dialog offers; none where no control edits the value.
    std::function<std::optional<Range>(TSMConfigForm&)> dialog;
    // Puts a value into the saver file's block and reads back what the stub applied; none where the stub
    // applies no such value.
    std::function<void(TSMExportSettings&, int)> toBlock;
    std::function<int(TKyvFXImageCore&, TKyvCustom3DLabel&)> applied;
};

// The range of the spin box or slider that control finds in the dialog.
template <typename Find>
std::function<std::optional<Range>(TSMConfigForm&)> Control_(Find control)
{
    // The finder is called at the moment the range is asked for, so it reads the control of the
    // dialog that is passed in.
    return [control](TSMConfigForm& form) {
        return std::optional<Range>(Range{control(form)->minimum(), control(form)->maximum()});
    };
}

// The choices of the list that box finds in the dialog.
template <typename Find>
std::function<std::optional<Range>(TSMConfigForm&)> Choices(Find box)
{
    // A box with 3 items gives Range{0, 2}.
    return [box](TSMConfigForm& form) { return std::optional<Range>(Range{0, box(form)->count() - 1}); };
}

// The control of that name on the page of the dialog.
#define ON_PAGE(page, control) [](TSMConfigForm& form) { return form.page->control; }

// nullopt skips the comparison with the dialog's range.
const std::function<std::optional<Range>(TSMConfigForm&)> NoControl = [](TSMConfigForm&) { return std::nullopt; };

// Writes only the named field, and leaves the rest of the default block as it is.
#define BLOCK(field) [](TSMExportSettings& block, int value) { block.field = value; }

// folders_ supplies the temporary root under which the saver file is written. settings_ is the
// record that the test mutates and validates.
class SettingsAgreement : public ::testing::Test {
protected:
    testsupport::ScopedUserFolders folders_;
    TSMRegistry settings_;
};

TEST_F(SettingsAgreement, TheDialogOffersTheDeclaredRangeAndTheRecordAndTheStubTakeAValueAlike)
{
    const Row rows[] = {
        {S::DisplayTime, &TSMRegistry::DisplayTime, Control_(ON_PAGE(tabImages, sbTime)), {}, {}},
        {S::DisplaySequence, &TSMRegistry::DisplaySequence, NoControl, {}, {}},
        {S::GroupSwitchTime, &TSMRegistry::GroupSwitchTime, Control_(ON_PAGE(tabImages, SwitchGroupsTime)), {}, {}},
        {S::FontSize, &TSMRegistry::FontSize, Control_(ON_PAGE(tabDescription, sbFontSize)), BLOCK(FontSize),
         [](TKyvFXImageCore&, TKyvCustom3DLabel& label) { return label.Font().pointSize(); }},
        {S::DescHorz, &TSMRegistry::DescHorz, NoControl, {}, {}},
        {S::ClockHorz, &TSMRegistry::ClockHorz, NoControl, {}, {}},
        {S::FontShadowPos, &TSMRegistry::FontShadowPos, NoControl, {}, {}},
        {S::FontShadowSize, &TSMRegistry::FontShadowSize, Control_(ON_PAGE(tabDescription, ShadowSize)),
         [](TSMExportSettings& block, int value) {
             // The shadow position is set to 1 along with the size. The record later copies the
             // same position, so the stub and the record are compared with the shadow in the same
             // place.
             block.FontShadowSize = value;
             block.FontShadowPos = 1;
         },
         [](TKyvFXImageCore&, TKyvCustom3DLabel& label) { return label.DepthSize(); }},
        {S::Font3DType, &TSMRegistry::Font3DType, Choices(ON_PAGE(tabDescription, DepthEffect)), BLOCK(Font3DType),
         [](TKyvFXImageCore&, TKyvCustom3DLabel& label) { return static_cast<int>(label.DepthType()); }},
        {S::GradDir, &TSMRegistry::GradDir, NoControl, BLOCK(GradDir),
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return static_cast<int>(image.GetGradient().GetDirection()); }},
        {S::GradientCount, &TSMRegistry::GradientCount, NoControl, BLOCK(GradientCount),
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return image.GetGradient().GetColors().Count(); }},
        {S::FrameType, &TSMRegistry::FrameType, Choices(ON_PAGE(tabColors, FrameTypeBox)), BLOCK(FrameType),
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) {
             // A disabled frame reads as 0 and an enabled one as its type plus one, so both paths
             // reduce to one number.
             return image.GetFrame().GetEnabled() ? static_cast<int>(image.GetFrame().GetType()) + 1 : 0;
         }},
        {S::FrameWidth, &TSMRegistry::FrameWidth, Control_(ON_PAGE(tabColors, RaisedFrameWidth)),
         [](TSMExportSettings& block, int value) {
             // Frame type 2 is set with the width, and the record copies it, so both paths use the
             // same frame kind when the width is compared.
             block.FrameType = 2;
             block.FrameWidth = value;
         },
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return image.GetFrame().GetFrameWidth(); }},
        {S::FrameDepth, &TSMRegistry::FrameDepth, Control_(ON_PAGE(tabColors, RaisedFrameDepth)),
         [](TSMExportSettings& block, int value) {
             block.FrameType = 2;
             block.FrameDepth = value;
         },
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return image.GetFrame().GetDepth(); }},
        {S::FrameOverlap, &TSMRegistry::FrameOverlap, Control_(ON_PAGE(tabColors, OverlapBox)), {}, {}},
        {S::StretchType, &TSMRegistry::StretchType, NoControl, BLOCK(StretchType),
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return static_cast<int>(image.GetStretch()); }},
        {S::StretchPercent, &TSMRegistry::StretchPercent, Control_(ON_PAGE(tabSize, StretchSlider)),
         BLOCK(StretchPercent), [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return image.GetStretchPercent(); }},
        {S::StretchMethod, &TSMRegistry::StretchMethod, Choices(ON_PAGE(tabSize, cbStretchMethod)), BLOCK(StretchMethod),
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return static_cast<int>(image.GetStretchFilter()); }},
        {S::PicturePosition, &TSMRegistry::PicturePosition, NoControl, BLOCK(PicturePosition),
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return static_cast<int>(image.GetPosition()); }},
        {S::MPRows, &TSMRegistry::MPRows, Control_(ON_PAGE(tabSize, PRowBox)), BLOCK(MPRows),
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return image.GetPictureRows(); }},
        {S::MPCols, &TSMRegistry::MPCols, Control_(ON_PAGE(tabSize, PColBox)), BLOCK(MPCols),
         [](TKyvFXImageCore& image, TKyvCustom3DLabel&) { return image.GetPictureCols(); }},
        {S::TransSpeed, &TSMRegistry::TransSpeed, Control_(ON_PAGE(tabTransition, TransSpeedBar)), {}, {}},
    };
    TSMPictureList pictures;
    // The dialog is built once from the record at its defaults. Only its controls' ranges are
    // read.
    TSMConfigForm dialog(settings_, pictures);
    for (const Row& row : rows) {
        const TSMSetting& s = row.setting;
        SCOPED_TRACE(s.Name);
        // A Free rule would have no bounds for Limited to enforce, so such a setting cannot belong
        // in this table.
        ASSERT_NE(s.Rule, TSMRangeRule::Free);
        EXPECT_TRUE(s.InRange(s.Default));
        if (const std::optional<Range> offered = row.dialog(dialog)) {
            EXPECT_EQ(offered->minimum, s.Minimum);
            EXPECT_EQ(offered->maximum, s.Maximum);
        }
        // The values probe both ends: the int extremes, one past each bound, and each bound
        // itself.
        for (const int value : {INT_MIN, s.Minimum - 1, s.Minimum, s.Maximum, s.Maximum + 1, INT_MAX}) {
            SCOPED_TRACE(value);
            // Both the record and the block are reset each round, so an earlier value cannot leak
            // into the next.
            settings_.RestoreDefaults();
            TSMExportSettings block = DefaultExportSettings();
            if (row.toBlock) {
                // The record holds what the block holds besides the value, such as the frame type it needs.
                row.toBlock(block, value);
                // For rows with a block, the record takes the frame type and shadow position the
                // block holds. For other rows, these stay at their defaults.
                settings_.FrameType = block.FrameType;
                settings_.FontShadowPos = block.FontShadowPos;
            }
            settings_.*row.field = value;
            settings_.Validate();
            // For DisplayTime, MPRows and MPCols, any value of 0 or less becomes 1 instead of the
            // Limited value. INT_MIN for MPRows therefore gives 1, while other settings take
            // s.Limited(value).
            const bool count = row.field == &TSMRegistry::DisplayTime || row.field == &TSMRegistry::MPRows
                || row.field == &TSMRegistry::MPCols;
            EXPECT_EQ(settings_.*row.field, count && value <= 0 ? 1 : s.Limited(value));
            if (row.toBlock) {
                // The same raw value, unvalidated, goes through the saver file and the stub's
                // loader. The validated record goes through LooksOf. The two image-and-caption
                // pairs must then apply the same number, so the stub limits a stored value as the
                // record does.
                const std::filesystem::path file = folders_.root().path() / "saver.scr";
                WriteSaverFile(file, block);
                TLoader loader;
                loader.Load(file.string());
                TKyvFXImageCore image;
                TKyv3DLabel caption;
                ApplyPictureBox(image, loader.Looks(), true);
                ApplyLabelLooks(loader.Looks(), &caption, nullptr);
                TKyvFXImageCore shown;
                TKyv3DLabel shownCaption;
                const TDisplayLooks looks = LooksOf(settings_);
                ApplyPictureBox(shown, looks, true);
                ApplyLabelLooks(looks, &shownCaption, nullptr);
                EXPECT_EQ(row.applied(image, caption), row.applied(shown, shownCaption));
            }
        }
    }
}

// Each case writes a fresh options file. DisplayTime is clamped to the declared bounds: 0 and
// INT_MIN give the minimum, and 100000 gives the maximum. DisplayOrder -1 and 4 both come back as
// 1, while 0, 2 and 3 stay as stored.
TEST_F(SettingsAgreement, TheStubsOptionsAndItsDialogKeepTheDeclaredRanges)
{
    const std::filesystem::path options = folders_.root().path() / "Saver.ini";
    const QString optionsFile = QString::fromStdString(options.string());
    struct Case {
        const char* text;
        int displayTime, displayOrder;
    };
    const Case cases[] = {
        // Every order but 0 means in order, also one outside the list.
        {"DisplayTime=0\nDisplayOrder=-1\n", S::DisplayTime.Minimum, 1},
        {"DisplayTime=100000\nDisplayOrder=4\n", S::DisplayTime.Maximum, 1},
        {"DisplayTime=5\nDisplayOrder=0\n", 5, 0},
        {"DisplayTime=-2147483648\nDisplayOrder=3\n", S::DisplayTime.Minimum, 3},
        {"DisplayTime=300\nDisplayOrder=2\n", 300, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Removing the file first keeps one case's text from being left in the next. The temporary
        // ofstream is closed at the end of its statement, before Load reads the file.
        std::filesystem::remove(options);
        std::ofstream(options) << "[Settings]\n" << c.text;
        TSaverOptions saverOptions(optionsFile);
        saverOptions.Load();
        EXPECT_EQ(saverOptions.DisplayTime, c.displayTime);
        EXPECT_EQ(saverOptions.DisplayOrder, c.displayOrder);
    }
    // The dialog is built with no parent and a saver path that does not exist. Only its
    // display-time box's range is checked against the declaration.
    TConfigForm dialog(nullptr, "/nonexistent saver", optionsFile);
    EXPECT_EQ(dialog.DisplayTimeBox->minimum(), S::DisplayTime.Minimum);
    EXPECT_EQ(dialog.DisplayTimeBox->maximum(), S::DisplayTime.Maximum);
}

// Values of the older keys map as shown: Sequential 1 with StartImage 3 gives 4, StartImage 2
// gives 3, and Sequential 0 gives 0 whatever StartImage holds.
TEST_F(SettingsAgreement, AStoredDisplayOrderOutsideTheListIsKeptAsStored)
{
    struct Case {
        std::vector<std::pair<const char*, int>> values;
        int expected;
    };
    const Case cases[] = {
        {{{"DisplaySequence", 4}}, 4},
        {{{"DisplaySequence", -3}}, -3},
        {{{"DisplaySequence", 0}}, 0},
        {{{"DisplaySequence", 3}}, 3},
        // Earlier versions stored in order and where it starts; the sum can lie beyond the list.
        {{{"Sequential", 1}, {"StartImage", 3}}, 4},
        {{{"Sequential", 1}, {"StartImage", 2}}, 3},
        {{{"Sequential", 0}, {"StartImage", 3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.front().first + std::string("=") + std::to_string(c.values.front().second));
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        // All three names are deleted before each case, so only that case's values are in the key
        // when Load reads it.
        for (const char* name : {"DisplaySequence", "Sequential", "StartImage"})
            registry.DeleteValue(name);
        for (const auto& [name, value] : c.values)
            registry.WriteInteger(name, value);
        registry.CloseKey();
        // RestoreDefaults comes first, so a value Load does not find shows the default instead of
        // the previous case's number.
        settings_.RestoreDefaults();
        settings_.Load();
        EXPECT_EQ(settings_.DisplaySequence, c.expected);
    }
}

// A number at an offset of the block, of one or four bytes.
int BlockNumber(const TSMExportSettings& block, std::size_t offset, std::size_t size)
{
    // A one-byte field is read unsigned, giving 0..255. A four-byte field is copied through
    // memcpy, because the offset need not be aligned for int32_t, and it is read in host byte
    // order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block) + offset;
    if (size == 1)
        return bytes[0];
    std::int32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

TEST_F(SettingsAgreement, EveryLookGoesFromTheRecordThroughTheSaverFileBackToTheLooksAlone)
{
    // The numbers of the settings block as the saver file's format places them; every other setting is
    // no look.
    struct BlockLook {
        const TSMSetting& setting;
        std::size_t offset, size;
    };
    // Each entry is the offset and width of a setting's number in the settings block. For example,
    // FontPos is one byte at 176 and the four-byte FontSize is at 168.
    const BlockLook blockLooks[] = {
        {S::GradDir, 0, 4},          {S::GradientCount, 4, 4},   {S::FontSize, 168, 4},
        {S::FontColor, 172, 4},      {S::FontPos, 176, 1},       {S::ClockPos, 177, 1},
        {S::DescHorz, 180, 4},       {S::ClockHorz, 184, 4},     {S::FontStyle, 188, 1},
        {S::FontShadowPos, 192, 4},  {S::FontShadowColor, 196, 4}, {S::FontShadowSize, 200, 4},
        {S::Font3DType, 204, 4},     {S::FrameType, 208, 4},     {S::FrameWidth, 212, 4},
        {S::FrameDepth, 216, 4},     {S::FrameColor, 220, 4},    {S::FrameOverlap, 224, 4},
        {S::StretchType, 228, 4},    {S::Proportional, 232, 1},  {S::StretchPercent, 236, 4},
        {S::PicturePosition, 240, 4}, {S::MPRows, 244, 4},       {S::MPCols, 248, 4},
        {S::StretchMethod, 252, 4},
    };
    const TSMRegistry defaults;
    const TDisplayLooks defaultLooks = LooksOf(defaults);
    TDisplayLooks declared;
    // A default-constructed looks has no frame overlap, so the declared default is set before
    // comparing with the looks built from a default record.
    declared.FrameOverlap = S::FrameOverlap.Default;
    EXPECT_EQ(declared, defaultLooks) << "the looks' defaults are the declared ones";

    const auto throughTheBlock = [](const TDisplayLooks& looks) {
        TSMExportSettings block;
        // Filling with 0xAA first makes any byte that FillExportBlock leaves unwritten show as
        // non-zero. The padding check below depends on this.
        std::memset(&block, 0xAA, sizeof block);
        FillExportBlock(block, looks);
        return block;
    };
    const TSMExportSettings defaultBlock = throughTheBlock(defaultLooks);
    for (const TSMSetting* setting : S::All) {
        // Strings, colour lists and bit sets are not single numbers, so they are skipped.
        if (setting->Type == TSMSettingType::String || setting->Type == TSMSettingType::Colours
            || setting->Type == TSMSettingType::Bits)
            continue;
        SCOPED_TRACE(setting->Name);
        // A Bool is flipped as 1 minus its default, so 0 becomes 1 and 1 becomes 0. Any other
        // setting is moved by 3, so a default of 10 becomes 13.
        const int value = setting->Type == TSMSettingType::Bool ? 1 - setting->Default : setting->Default + 3;
        settings_.RestoreDefaults();
        settings_.SetNumber(*setting, value);
        const TDisplayLooks looks = LooksOf(settings_);
        const auto look = std::find_if(std::begin(blockLooks), std::end(blockLooks),
                                       [&](const BlockLook& entry) { return &entry.setting == setting; });
        // A setting with no place in the block must leave the looks exactly at their defaults.
        if (look == std::end(blockLooks)) {
            EXPECT_EQ(looks, defaultLooks);
            continue;
        }
        EXPECT_NE(looks, defaultLooks);
        const TSMExportSettings block = throughTheBlock(looks);
        EXPECT_EQ(BlockNumber(block, look->offset, look->size), value);
        // Nothing else of the block changed.
        TSMExportSettings rest = block;
        std::memcpy(reinterpret_cast<char*>(&rest) + look->offset,
                    reinterpret_cast<const char*>(&defaultBlock) + look->offset, look->size);
        EXPECT_EQ(std::memcmp(&rest, &defaultBlock, sizeof rest), 0);
        // Reading the block back gives the looks an exported saver applies. Frame overlap is
        // absent there, so the record's overlap is copied in before the full comparison.
        TDisplayLooks stubLooks = LooksOf(block);
        // An exported saver applies no frame overlap.
        EXPECT_EQ(stubLooks.FrameOverlap, std::nullopt);
        stubLooks.FrameOverlap = looks.FrameOverlap;
        EXPECT_EQ(stubLooks, looks);
    }

    settings_.RestoreDefaults();
    // The gradient colours start at offset 8, four bytes each, so colour 7 sits at 8 + 28 = 36.
    settings_.FontName = "DejaVu Sans";
    settings_.GradientColors[7] = 0x123456;
    const TDisplayLooks looks = LooksOf(settings_);
    const TSMExportSettings block = throughTheBlock(looks);
    EXPECT_EQ(FieldText(block.FontName), "DejaVu Sans");
    EXPECT_EQ(BlockNumber(block, 8 + 7 * 4, 4), 0x123456);
    // These are the bytes between fields: 178–179 after FontPos and ClockPos, 189–191 after
    // FontStyle, and 233–235 after Proportional. They started as 0xAA and must be written as 0.
    for (const std::size_t padding : {178, 179, 189, 190, 191, 233, 234, 235})
        EXPECT_EQ(BlockNumber(block, padding, 1), 0) << padding;
    TDisplayLooks stubLooks = LooksOf(block);
    stubLooks.FrameOverlap = looks.FrameOverlap;
    EXPECT_EQ(stubLooks, looks);
}

TEST_F(SettingsAgreement, EverySettingIsDeclaredOnceInTheRegistryOrder)
{
    const char* const registryOrder[] = {
        "Preview", "DisplayTime", "DisplaySequence", "SwitchGroups", "GroupSwitchTime", "StartupDirectory",
        "LastAsWP", "SoundEnabled", "ShowDescription", "ShowClock", "FontName", "FontSize", "FontColor", "FontPos",
        "ClockPos", "DescHorz", "ClockHorz", "FontStyle", "FontShadowPos", "FontShadowColor", "FontShadowSize",
        "Font3DType", "GradDir", "GradientCount", "GradientColors", "FrameType", "FrameWidth", "FrameDepth",
        "FrameColor", "FrameOverlap", "StretchType", "Proportional", "StretchPercent", "StretchMethod",
        "PicturePosition", "MPRows", "MPCols", "UseTransitions", "TransBits", "TransSpeed"};
    std::vector<std::string> saved;
    // S::All lists the saved settings in exactly this registry order, with none missing or extra.
    for (const TSMSetting* setting : S::All)
        if (setting->Saved)
            saved.push_back(setting->Name);
    EXPECT_EQ(saved, std::vector<std::string>(std::begin(registryOrder), std::end(registryOrder)));

    // The configuration file's reading order holds every setting that has a name in the file, once.
    std::vector<const TSMSetting*> inFile;
    for (const TSMSetting* setting : S::All)
        if (setting->Xml.Element)
            inFile.push_back(setting);
    std::vector<const TSMSetting*> read(S::XmlOrder.begin(), S::XmlOrder.end());
    // Sorting the pointers compares XmlOrder and the file settings as sets. On the sorted list,
    // adjacent_find finds any setting that XmlOrder reads twice.
    std::sort(inFile.begin(), inFile.end());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, inFile);
    EXPECT_EQ(std::adjacent_find(read.begin(), read.end()), read.end());
}

} // namespace
