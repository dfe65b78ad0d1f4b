#include "saver/mtExporter.h"
#include "piclib/SMLGroup.h"
#include "piclib/SMLText.h"
#include "piclib/SMReg.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 copyPieceSize = 32768;

// A failure that ends the export; the partial file is dropped.
class ExportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return text;
}

// The extension of the file's name with its dot; empty when the name has no dot.
std::string ExtensionOf(const std::string& path)
{
    const std::string name = FileNamePart(path);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string CaptionFor(const TSMPicture& picture, unsigned index, int nameMode)
{
    std::string caption;
    switch (nameMode) {
    case nmDescriptions:
        caption = picture.GetDescription();
        break;
    case nmFileNames:
        caption = picture.GetFile();
        break;
    case nmSequential:
        caption = "Picture " + std::to_string(index);
        break;
    default:
        break;
    }
    caption = CutUtf8(caption, sizeof(TSMDirEntry::Caption) - 1);
    return caption.empty() ? StripExtension(picture.GetFile()) : caption;
}

QString FromPath(const std::string& path) { return QString::fromStdString(path); }

// Picture files and the stub must be plain files: a device or a pipe would never end.
bool IsPlainFile(const std::string& path)
{
    const QFileInfo info(FromPath(path));
    return info.exists() && info.isFile();
}

} // namespace

struct TExporterImpl {
    std::string outputFile;
    TSMGroup group;
    TSMExportSettings settings{};
    std::string stubPath;
    int nameMode = nmDescriptions;
    bool succeeded = false;
    QString errorText;
    std::vector<char> buffer;

    TExporterImpl(std::string output, const TSMGroup& source, std::string stub, int mode)
        : outputFile(std::move(output)), group(source), stubPath(std::move(stub)), nameMode(mode)
    {
    }
};

std::string FindStubPath(const std::string& supportDir)
{
    const std::string inSupport = JoinFolder(supportDir, SMStubFileName);
    if (IsPlainFile(inSupport) || !QCoreApplication::instance())
        return inSupport;
    const std::string besideProgram =
        JoinFolder(QCoreApplication::applicationDirPath().toStdString(), SMStubFileName);
    return IsPlainFile(besideProgram) ? besideProgram : inSupport;
}

TSMExportSettings* FillExportSettings(TSMExportSettings* block, const TSMRegistry& settings)
{
    block->GradDir = settings.GradDir;
    block->GradientCount = settings.GradientCount;
    std::copy(settings.GradientColors.begin(), settings.GradientColors.end(), block->GradientColors);
    SetFieldText(block->FontName, settings.FontName);
    block->FontSize = settings.FontSize;
    block->FontColor = settings.FontColor;
    block->FontPos = settings.FontPos ? 1 : 0;
    block->ClockPos = settings.ClockPos ? 1 : 0;
    std::memset(block->Padding1, 0, sizeof block->Padding1);
    block->DescHorz = settings.DescHorz;
    block->ClockHorz = settings.ClockHorz;
    block->FontStyle = settings.FontStyle;
    std::memset(block->Padding2, 0, sizeof block->Padding2);
    block->FontShadowPos = settings.FontShadowPos;
    block->FontShadowColor = settings.FontShadowColor;
    block->FontShadowSize = settings.FontShadowSize;
    block->Font3DType = settings.Font3DType;
    block->FrameType = settings.FrameType;
    block->FrameWidth = settings.FrameWidth;
    block->FrameDepth = settings.FrameDepth;
    block->FrameColor = settings.FrameColor;
    block->FrameOverlap = settings.FrameOverlap;
    block->StretchType = settings.StretchType;
    block->Proportional = settings.Proportional ? 1 : 0;
    std::memset(block->Padding3, 0, sizeof block->Padding3);
    block->StretchPercent = settings.StretchPercent;
    block->PicturePosition = settings.PicturePosition;
    block->MPRows = settings.MPRows;
    block->MPCols = settings.MPCols;
    block->StretchMethod = settings.StretchMethod;
    return block;
}

TExporter::TExporter(const std::string& outputFile, const TSMGroup& group, const std::string& description,
                     const std::string& creator, int nameMode, const std::string& stubPath)
    : impl(std::make_shared<TExporterImpl>(outputFile, group, stubPath, nameMode))
{
    SetFieldText(impl->settings.Description, description);
    SetFieldText(impl->settings.Creator, creator);
}

TExporter::~TExporter()
{
    // A caller that deletes a running exporter would pull the file and the group from under it.
    wait();
}

TSMExportSettings* TExporter::GetSettings() { return &impl->settings; }

bool TExporter::Succeeded() const { return impl->succeeded; }

QString TExporter::ErrorText() const { return impl->errorText; }

void TExporter::run()
{
    try {
        Execute();
        impl->succeeded = true;
    } catch (const std::exception& error) {
        impl->succeeded = false;
        impl->errorText = QString::fromStdString(error.what());
    }
    emit ExportDone(impl->succeeded, impl->errorText);
}

namespace {

class SaverWriter {
public:
    SaverWriter(QSaveFile& output, std::vector<char>& buffer) : output(output), buffer(buffer)
    {
        buffer.resize(copyPieceSize);
    }

    quint64 Position() const { return position; }

    void Write(const void* data, qint64 size)
    {
        // The settings dialog gives an export up when the user leaves it; the unfinished file is dropped.
        if (QThread::currentThread()->isInterruptionRequested())
            throw ExportFailure("The export was stopped.");
        Reserve(static_cast<quint64>(size));
        if (output.write(static_cast<const char*>(data), size) != size)
            throw ExportFailure("Cannot write " + output.fileName().toStdString() + ": " +
                                output.errorString().toStdString());
        position += static_cast<quint64>(size);
    }

    // Copies the whole of input; returns the number of bytes copied.
    quint64 Copy(QFile& input)
    {
        quint64 copied = 0;
        for (;;) {
            const qint64 read = input.read(buffer.data(), copyPieceSize);
            if (read < 0)
                throw ExportFailure("Cannot read " + input.fileName().toStdString() + ": " +
                                    input.errorString().toStdString());
            if (read == 0)
                return copied;
            Write(buffer.data(), read);
            copied += static_cast<quint64>(read);
        }
    }

private:
    // Every offset of the file is a 32-bit field.
    void Reserve(quint64 size) const
    {
        if (position + size + sizeof(TSMExportTrailer) > SMMaxSaverFileSize)
            throw ExportFailure("The saver would be larger than 4 GB: " + output.fileName().toStdString());
    }

    QSaveFile& output;
    std::vector<char>& buffer;
    quint64 position = 0;
};

} // namespace

void TExporter::Execute()
{
    QSaveFile output(FromPath(impl->outputFile));
    if (!output.open(QIODevice::WriteOnly))
        throw ExportFailure("Cannot create " + impl->outputFile + ": " + output.errorString().toStdString());
    SaverWriter writer(output, impl->buffer);

    // Without the stub the file could not run at all, so there is no saver to write.
    QFile stub(FromPath(impl->stubPath));
    if (!IsPlainFile(impl->stubPath) || !stub.open(QIODevice::ReadOnly))
        throw ExportFailure("Cannot find " + impl->stubPath + ".");
    writer.Copy(stub);
    stub.close();

    TSMExportTrailer trailer{};
    std::memcpy(trailer.Magic, SMExportMagic, sizeof trailer.Magic);
    trailer.DataStart = static_cast<std::uint32_t>(writer.Position());

    std::vector<TSMDirEntry> directory;
    const unsigned count = impl->group.Count(ltPictures);
    for (unsigned i = 0; i < count; ++i) {
        const TSMPicture& picture = impl->group.GetPicture(i);
        QFile input(FromPath(picture.GetFile()));
        if (IsPlainFile(picture.GetFile()) && input.open(QIODevice::ReadOnly)) {
            TSMDirEntry entry{};
            entry.Index = i;
            entry.Offset = static_cast<std::uint32_t>(writer.Position());
            SetFieldText(entry.Extension, LowerAscii(ExtensionOf(picture.GetFile())));
            SetFieldText(entry.Caption, CaptionFor(picture, i, impl->nameMode));
            // The bytes actually copied, in case the file changed since it was listed.
            entry.Size = static_cast<std::uint32_t>(writer.Copy(input));
            directory.push_back(entry);
        }
        emit Progress(static_cast<int>(i + 1), static_cast<int>(count));
    }

    trailer.SettingsOffset = static_cast<std::uint32_t>(writer.Position());
    TSMExportSettings settings;
    {
        QMutexLocker locked(&lock);
        settings = impl->settings;
    }
    writer.Write(&settings, sizeof settings);

    trailer.DirectoryOffset = static_cast<std::uint32_t>(writer.Position());
    for (const TSMDirEntry& entry : directory)
        writer.Write(&entry, sizeof entry);
    trailer.Count = static_cast<std::uint32_t>(directory.size());
    writer.Write(&trailer, sizeof trailer);

    if (!output.commit())
        throw ExportFailure("Cannot write " + impl->outputFile + ": " + output.errorString().toStdString());
    // The saver is a program of its own.
    QFile::Permissions permissions = QFile::permissions(output.fileName()) | QFile::ExeOwner | QFile::ExeUser;
    if (permissions & QFile::ReadGroup)
        permissions |= QFile::ExeGroup;
    if (permissions & QFile::ReadOther)
        permissions |= QFile::ExeOther;
    QFile::setPermissions(output.fileName(), permissions);
}
