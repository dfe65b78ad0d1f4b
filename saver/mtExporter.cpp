#include "saver/mtExporter.h"
#include "saver/ExportBlock.h"
#include "piclib/SMLGroup.h"
#include "piclib/SMLText.h"
#include "piclib/SMReg.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

// Opens the file only when it is a plain one, checked on the open file itself: a FIFO put in its place
// after the check would keep the export waiting for a writer.
bool OpenPlainFile(QFile& file, const std::string& path)
{
    const int fd = platform::OpenRegularFile(path);
    if (fd < 0)
        return false;
    file.setFileName(FromPath(path));
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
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
    FillExportBlock(*block, LooksOf(settings));
    return block;
}

TExporter::TExporter(const std::string& outputFile, const TSMGroup& group, const std::string& description,
                     const std::string& creator, int nameMode, const std::string& stubPath)
    : impl_(std::make_shared<TExporterImpl>(outputFile, group, stubPath, nameMode))
{
    SetFieldText(impl_->settings.Description, description);
    SetFieldText(impl_->settings.Creator, creator);
}

TExporter::~TExporter()
{
    // A caller that deletes a running exporter would pull the file and the group from under it.
    wait();
}

TSMExportSettings* TExporter::GetSettings() { return &impl_->settings; }

bool TExporter::Succeeded() const { return impl_->succeeded; }

QString TExporter::ErrorText() const { return impl_->errorText; }

void TExporter::run()
{
    try {
        Execute();
        impl_->succeeded = true;
    } catch (const std::exception& error) {
        impl_->succeeded = false;
        impl_->errorText = QString::fromStdString(error.what());
    }
    emit ExportDone(impl_->succeeded, impl_->errorText);
}

namespace {

class SaverWriter {
public:
    SaverWriter(platform::AtomicFile& output, std::vector<char>& buffer) : output_(output), buffer_(buffer)
    {
        buffer.resize(copyPieceSize);
    }

    quint64 Position() const { return output_.Size(); }

    void Write(const void* data, qint64 size)
    {
        // The settings dialog gives an export up when the user leaves it; the unfinished file is dropped.
        if (QThread::currentThread()->isInterruptionRequested())
            throw ExportFailure("The export was stopped.");
        Reserve(static_cast<quint64>(size));
        output_.Write(data, static_cast<std::size_t>(size));
    }

    // Copies the whole of input; returns the number of bytes copied.
    quint64 Copy(QFile& input)
    {
        quint64 copied = 0;
        for (;;) {
            const qint64 read = input.read(buffer_.data(), copyPieceSize);
            if (read < 0)
                throw ExportFailure(input.fileName().toStdString() + ": cannot read: " +
                                    input.errorString().toStdString());
            if (read == 0)
                return copied;
            Write(buffer_.data(), read);
            copied += static_cast<quint64>(read);
        }
    }

private:
    // Files that grew since their sizes were added up must not push an offset past its 32 bits either.
    void Reserve(quint64 size) const
    {
        if (Position() + size + sizeof(TSMExportTrailer) > SMMaxSaverFileSize)
            throw ExportFailure(output_.Target() + ": the saver would be larger than 4 GB");
    }

    platform::AtomicFile& output_;
    std::vector<char>& buffer_;
};

struct FileIdentity {
    bool exists = false;
    struct stat info {};
};

FileIdentity IdentityOf(const std::string& path)
{
    FileIdentity identity;
    identity.exists = ::stat(path.c_str(), &identity.info) == 0;
    return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.exists && b.exists && a.info.st_dev == b.info.st_dev && a.info.st_ino == b.info.st_ino;
}

// The saver replaces its output file, so the output must not be what the saver is made of, nor anything
// but a plain file: a link to a picture, the stub program or a device would be destroyed. Every offset of
// the file is a 32-bit field, so what does not fit is refused from the sizes before anything is written.
void CheckBeforeWriting(const std::string& output, const std::string& stubPath, const TSMGroup& group)
{
    const FileIdentity target = IdentityOf(output);
    if (target.exists && !S_ISREG(target.info.st_mode))
        throw ExportFailure(output + ": not a plain file");
    const FileIdentity stub = IdentityOf(stubPath);
    if (SameFile(target, stub))
        throw ExportFailure(output + ": this is the stub program that every saver is made from");
    std::uint64_t size = static_cast<std::uint64_t>(stub.info.st_size);
    const unsigned count = group.Count(ltPictures);
    for (unsigned i = 0; i < count; ++i) {
        const std::string& file = group.GetPicture(i).GetFile();
        const FileIdentity picture = IdentityOf(file);
        if (SameFile(target, picture))
            throw ExportFailure(output + ": this is one of the pictures of the saver (" + file + ")");
        if (picture.exists && S_ISREG(picture.info.st_mode))
            size += static_cast<std::uint64_t>(picture.info.st_size) + sizeof(TSMDirEntry);
    }
    size += sizeof(TSMExportSettings) + sizeof(TSMExportTrailer);
    if (size > SMMaxSaverFileSize)
        throw ExportFailure(output + ": the saver would be larger than 4 GB (" + std::to_string(size >> 20) + " MB)");
}

// The saver is a program of its own: whoever may read it may run it.
mode_t WithExecute(mode_t mode)
{
    return mode | S_IXUSR | ((mode & S_IRGRP) ? S_IXGRP : 0) | ((mode & S_IROTH) ? S_IXOTH : 0);
}

} // namespace

void TExporter::Execute()
{
    // Without the stub the file could not run at all, so there is no saver to write.
    QFile stub;
    if (!OpenPlainFile(stub, impl_->stubPath))
        throw ExportFailure("Cannot find " + impl_->stubPath + ".");
    CheckBeforeWriting(impl_->outputFile, impl_->stubPath, impl_->group);

    platform::AtomicFile output(impl_->outputFile);
    SaverWriter writer(output, impl_->buffer);
    writer.Copy(stub);
    stub.close();

    TSMExportTrailer trailer{};
    std::memcpy(trailer.Magic, SMExportMagic, sizeof trailer.Magic);
    trailer.DataStart = static_cast<std::uint32_t>(writer.Position());

    std::vector<TSMDirEntry> directory;
    const unsigned count = impl_->group.Count(ltPictures);
    for (unsigned i = 0; i < count; ++i) {
        const TSMPicture& picture = impl_->group.GetPicture(i);
        QFile input;
        if (OpenPlainFile(input, picture.GetFile())) {
            TSMDirEntry entry{};
            entry.Index = i;
            entry.Offset = static_cast<std::uint32_t>(writer.Position());
            SetFieldText(entry.Extension, LowerAscii(ExtensionOf(picture.GetFile())));
            SetFieldText(entry.Caption, CaptionFor(picture, i, impl_->nameMode));
            // The bytes actually copied, in case the file changed since it was listed.
            entry.Size = static_cast<std::uint32_t>(writer.Copy(input));
            directory.push_back(entry);
        }
        emit Progress(static_cast<int>(i + 1), static_cast<int>(count));
    }

    trailer.SettingsOffset = static_cast<std::uint32_t>(writer.Position());
    TSMExportSettings settings;
    {
        QMutexLocker locked(&lock_);
        settings = impl_->settings;
    }
    writer.Write(&settings, sizeof settings);

    trailer.DirectoryOffset = static_cast<std::uint32_t>(writer.Position());
    for (const TSMDirEntry& entry : directory)
        writer.Write(&entry, sizeof entry);
    trailer.Count = static_cast<std::uint32_t>(directory.size());
    writer.Write(&trailer, sizeof trailer);

    output.SetPermissions(WithExecute(output.Permissions()));
    output.Commit();
}
