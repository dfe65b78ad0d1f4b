#include "stub/Loader.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFXPictureCut.h"
#include "pictures/PictureReaders.h"
#include "platform/TColor.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

namespace {

constexpr const char* ownProgramFile = "/proc/self/exe";

constexpr std::array<std::string_view, 29> knownExtensions = {
    ".bmp", ".jpg", ".jpeg", ".cel", ".pic", ".cut", ".pcd", ".pcx", ".pcc", ".png",
    ".pbm", ".pgm", ".ppm", ".psd", ".pdd", ".psp", ".rla", ".rpf", ".bw",  ".rgb",
    ".rgba", ".sgi", ".tga", ".vst", ".vda", ".win", ".icb", ".tif", ".tiff"};

std::optional<std::uint64_t> FileSize(std::ifstream& file)
{
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (!file || size < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

template <typename Record>
bool ReadAt(std::ifstream& file, std::uint64_t offset, Record& record)
{
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(&record), sizeof record);
    return file.gcount() == static_cast<std::streamsize>(sizeof record) && file.good();
}

// True when [offset, offset + size) lies inside the first `end` bytes.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t end)
{
    return offset <= end && size <= end - offset;
}

} // namespace

TSMExportSettings DefaultExportSettings()
{
    TSMExportSettings block{};
    // One colour, the one the picture box shows without any.
    block.GradientCount = 1;
    block.GradientColors[0] = static_cast<std::int32_t>(platform::clBtnFace);
    block.FontSize = 12;
    block.FontColor = 0xFFFFFF;
    block.FontPos = 1;
    block.ClockPos = 0;
    block.DescHorz = 1;
    block.ClockHorz = 1;
    block.FontShadowColor = 0x808080;
    block.FrameColor = 0x808000;
    block.Proportional = 1;
    block.StretchPercent = 100;
    block.MPRows = 1;
    block.MPCols = 1;
    block.StretchMethod = filtOriginal;
    return block;
}

TLoader::TLoader() { Clear(); }

void TLoader::Clear()
{
    settings_ = DefaultExportSettings();
    looks_ = LooksOf(settings_);
    trailer_ = TSMExportTrailer{};
    directory_.clear();
}

void TLoader::Load() { Load(ownProgramFile); }

void TLoader::Load(const std::string& saverFile)
{
    Clear();
    fileName_ = saverFile;
    std::ifstream file(saverFile, std::ios::binary);
    if (!file)
        return;
    const std::optional<std::uint64_t> size = FileSize(file);
    if (!size || *size < sizeof(TSMExportTrailer))
        return;
    TSMExportTrailer trailer;
    if (!ReadAt(file, *size - sizeof trailer, trailer) ||
        std::memcmp(trailer.Magic, SMExportMagic, sizeof SMExportMagic) != 0)
        return;

    // Everything the trailer points at lies before it.
    const std::uint64_t dataEnd = *size - sizeof trailer;
    TSMExportSettings settings;
    if (!Inside(trailer.SettingsOffset, sizeof settings, dataEnd) || !ReadAt(file, trailer.SettingsOffset, settings))
        return;
    trailer_ = trailer;
    settings_ = settings;
    settings_.FontName[sizeof settings_.FontName - 1] = '\0';
    settings_.Description[sizeof settings_.Description - 1] = '\0';
    settings_.Creator[sizeof settings_.Creator - 1] = '\0';
    looks_ = LooksOf(settings_);
    // A directory that is not there leaves the saver without pictures; its settings still hold.
    if (trailer.DirectoryOffset > dataEnd)
        return;

    // A count larger than the entries present reads those present; a huge count reserves nothing for them.
    const std::uint64_t present = (dataEnd - trailer.DirectoryOffset) / sizeof(TSMDirEntry);
    const std::uint64_t count = std::min<std::uint64_t>(trailer.Count, present);
    directory_.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        TSMDirEntry entry;
        if (!ReadAt(file, trailer.DirectoryOffset + i * sizeof entry, entry))
            break;
        if (!Inside(entry.Offset, entry.Size, dataEnd))
            continue;
        // Texts end inside their fields whatever the file says.
        entry.Extension[sizeof entry.Extension - 1] = '\0';
        entry.Caption[sizeof entry.Caption - 1] = '\0';
        directory_.push_back(entry);
    }
}

void TLoader::GetNames(QStringList& strings) const
{
    for (const TSMDirEntry& entry : directory_)
        strings << QString::fromStdString(FieldText(entry.Caption));
}

QString TLoader::GetName(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return QString::fromStdString(FieldText(directory_[static_cast<std::size_t>(index)].Caption));
}

QString TLoader::GetDescription() const { return QString::fromStdString(FieldText(settings_.Description)); }

QString TLoader::GetCreator() const { return QString::fromStdString(FieldText(settings_.Creator)); }

bool TLoader::KnownExtension(const std::string& extension)
{
    return std::find(knownExtensions.begin(), knownExtensions.end(), extension) != knownExtensions.end();
}

namespace {

// True when the file opens and still holds the entry's bytes: it may have changed since it was loaded.
bool EntryInFile(const std::string& fileName, const TSMDirEntry& entry)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return false;
    const std::optional<std::uint64_t> size = FileSize(file);
    return size && Inside(entry.Offset, entry.Size, *size);
}

} // namespace

std::optional<QImage> TLoader::DecodeEntry(int index, const pictures::PictureTarget& target,
                                           const pictures::PicturePart& part, const pictures::LoadStopFlag* stop) const
{
    if (index < 0 || index >= Count())
        return std::nullopt;
    const TSMDirEntry& entry = directory_[static_cast<std::size_t>(index)];
    const std::string extension = FieldText(entry.Extension);
    // No reader: the cell stays empty rather than showing the picture before.
    if (!KnownExtension(extension))
        return QImage();
    if (!EntryInFile(fileName_, entry))
        return std::nullopt;
    // Read in place, a piece at a time: a picture is never copied out of the saver file whole.
    return pictures::LoadPictureAt(fileName_, entry.Offset, entry.Size, extension, FieldText(entry.Caption), target,
                                   part, stop);
}

QImage TLoader::LoadPictureImage(int index, const pictures::PictureTarget& target, const pictures::PicturePart& part,
                                 const pictures::LoadStopFlag* stop) const
{
    return DecodeEntry(index, target, part, stop).value_or(QImage());
}

void TLoader::LoadPicture(int index, TKyvFXImageCore& image) const
{
    if (image.GetPictureList().Count() == 0)
        image.GetPictureList().Add();
    TFXCellCutter cutter(image.GetPictureList(), image.Generator());
    TFXCellPlan plan = cutter.Plan(0, image.Layout());
    if (std::optional<QImage> picture = DecodeEntry(index, plan.Target(), plan.Part()))
        cutter.Place(plan, *picture);
}
