#pragma once
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace platform {

// Changes an INI file through QSettings and puts the result in place through the atomic replace
// (AtomicFile): QSettings works on a private copy of the file, so the file itself is only ever replaced
// whole. Keys the change leaves alone keep their values.
class IniFileUpdate {
public:
    // Takes a copy of the file as it is now (none when it does not exist yet); raises FileError when the
    // file is there but cannot be read.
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
    QString copy_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace platform
