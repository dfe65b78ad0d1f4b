#pragma once
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace platform {

// QSettings reads and writes the file it is given directly, so it would wait on a FIFO in the file's place
// and read a device without end. The two classes below give it a private copy instead, read through the
// regular-file opener (RegularFile).

// Reads an INI file: the settings of a copy of the file as it is now.
class IniFileSnapshot {
public:
    // No file gives empty settings; raises FileError when the file is there but is no regular file or
    // cannot be read.
    explicit IniFileSnapshot(const QString& path);
    ~IniFileSnapshot();
    IniFileSnapshot(const IniFileSnapshot&) = delete;
    IniFileSnapshot& operator=(const IniFileSnapshot&) = delete;

    const QSettings& Settings() const { return *settings_; }

private:
    QTemporaryDir work_;
    std::unique_ptr<QSettings> settings_;
};

// Changes an INI file through QSettings and puts the result in place through the atomic replace
// (AtomicFile): QSettings works on a private copy of the file, so the file itself is only ever replaced
// whole. Keys the change leaves alone keep their values.
class IniFileUpdate {
public:
    // Takes a copy of the file as it is now (none when it does not exist yet); raises FileError when the
    // file is there but is no regular file or cannot be read.
    explicit IniFileUpdate(const QString& path);
    ~IniFileUpdate();
    IniFileUpdate(const IniFileUpdate&) = delete;
    IniFileUpdate& operator=(const IniFileUpdate&) = delete;

    // The settings of the copy, to be changed.
    QSettings& Settings() { return *settings_; }
    // Replaces the file with the changed copy; raises FileError naming the file and the reason.
    void Commit();

private:
    QString path_;
    QTemporaryDir work_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace platform
