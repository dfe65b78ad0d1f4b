/*
 * Gives QSettings a private copy of an INI file in a temporary folder instead of the file itself.
 * The constructors copy the file through ReadRegularFile; Commit flushes QSettings to the copy,
 * reads the copy's bytes back and replaces the original with them whole, so changes reach the file
 * only through Commit.
 */
#include "platform/IniFileUpdate.h"

#include <QFile>

#include <optional>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace platform {

namespace {

QByteArray ReadWhole(const QString& path, bool& ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    if (!ok)
        return {};
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself, so the device's error state tells whether the whole file
    // came in.
    ok = file.error() == QFileDevice::NoError;
    return bytes;
}

// Copies the file at path into the private folder and returns the settings of the copy.
std::unique_ptr<QSettings> SettingsOfCopy(const QString& path, const QTemporaryDir& work)
{
    if (!work.isValid())
        throw FileError(path.toStdString(), "cannot make a private working folder: " + work.errorString().toStdString());
    const QString copyPath = work.filePath(QStringLiteral("settings.ini"));
    // With no file there, no copy is made and QSettings starts with empty settings.
    if (const std::optional<std::string> bytes = ReadRegularFile(path.toStdString())) {
        QFile copy(copyPath);
        if (!copy.open(QIODevice::WriteOnly)
            || copy.write(bytes->data(), static_cast<qint64>(bytes->size())) != static_cast<qint64>(bytes->size()))
            throw FileError(path.toStdString(), "cannot copy: " + copy.errorString().toStdString());
    }
    return std::make_unique<QSettings>(copyPath, QSettings::IniFormat);
}

} // namespace

// work_ is declared before settings_, so the temporary folder already exists when SettingsOfCopy
// uses it.
IniFileSnapshot::IniFileSnapshot(const QString& path) : settings_(SettingsOfCopy(path, work_)) {}

IniFileSnapshot::~IniFileSnapshot() = default;

IniFileUpdate::IniFileUpdate(const QString& path) : path_(path), settings_(SettingsOfCopy(path, work_)) {}

IniFileUpdate::~IniFileUpdate() = default;

void IniFileUpdate::Commit()
{
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw FileError(path_.toStdString(), "cannot write the settings");
    bool ok = false;
    const QByteArray bytes = ReadWhole(settings_->fileName(), ok);
    if (!ok)
        throw FileError(path_.toStdString(), "cannot write the settings");
    ReplaceFileContents(path_.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace platform
