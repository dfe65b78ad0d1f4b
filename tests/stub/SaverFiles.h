#pragma once
#include "piclib/SMLGroup.h"
#include "saver/mtExporter.h"
#include "support/TempDir.h"
#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Standalone saver files for the stub's tests, written by the real exporter from generated pictures.
namespace saverfiles {

namespace fs = std::filesystem;

struct Picture {
    std::string fileName; // its extension chooses the format it is saved in
    QColor color;
    std::string description;
};

inline QImage MakePicture(const QColor& color, int width = 24, int height = 16)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    // A mark in one corner, so that a picture turned or mirrored would not compare equal.
    image.setPixelColor(0, 0, Qt::white);
    return image;
}

inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Exports the pictures (saved into the folder first) behind the given stub; fill sets the block.
inline fs::path ExportSaver(const testsupport::TempDir& dir, const std::string& saverName,
                            const std::vector<Picture>& pictures,
                            const std::function<void(TSMExportSettings&)>& fill = {},
                            const std::string& stubPath = {}, const std::string& description = "Saver",
                            const std::string& creator = "Tester")
{
    TSMGroup group("g");
    for (const Picture& picture : pictures) {
        const fs::path path = dir.path() / "pictures" / picture.fileName;
        fs::create_directories(path.parent_path());
        const std::string extension = path.extension().string().substr(1);
        // An invalid colour, or a format Qt cannot write, makes a file that is no picture.
        if (!picture.color.isValid() ||
            !MakePicture(picture.color).save(QString::fromStdString(path.string()), extension.c_str()))
            WriteAll(path, "not a picture");
        group.AddPicture(TSMPicture(path.string(), picture.description, ""));
    }
    const fs::path stub = stubPath.empty() ? dir.write("support/ostrel", "#stub\n") : fs::path(stubPath);
    const fs::path output = dir.path() / saverName;
    TExporter exporter(output.string(), group, description, creator, nmDescriptions, stub.string());
    if (fill) {
        QMutexLocker locked(&exporter.Lock());
        fill(*exporter.GetSettings());
    }
    exporter.start();
    exporter.wait();
    if (!exporter.Succeeded())
        throw std::runtime_error(exporter.ErrorText().toStdString());
    return output;
}

template <typename Record>
Record RecordAt(const std::string& bytes, std::size_t offset)
{
    Record record;
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}

template <typename Record>
void PutRecord(std::string& bytes, std::size_t offset, const Record& record)
{
    std::memcpy(bytes.data() + offset, &record, sizeof record);
}

inline TSMExportTrailer TrailerOf(const std::string& bytes)
{
    return RecordAt<TSMExportTrailer>(bytes, bytes.size() - sizeof(TSMExportTrailer));
}

inline void PutTrailer(std::string& bytes, const TSMExportTrailer& trailer)
{
    PutRecord(bytes, bytes.size() - sizeof trailer, trailer);
}

} // namespace saverfiles
