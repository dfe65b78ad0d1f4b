#include "stub/SaverOptions.h"
#include "platform/AtomicFile.h"
#include "platform/IniFileUpdate.h"
#include "piclib/SMSettings.h"
#include "saverbase/SaverFileFormat.h"
#include <QFileInfo>
#include <QSettings>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace {

const QString section = QStringLiteral("Settings/");

// Without settings every key reads as missing.
int ReadInteger(const QSettings* file, const QString& key, int readDefault)
{
    bool ok = false;
    const int value = file ? file->value(section + key).toString().trimmed().toInt(&ok) : 0;
    return ok ? value : readDefault;
}

bool ReadBool(const QSettings* file, const QString& key, bool readDefault)
{
    return ReadInteger(file, key, readDefault ? 1 : 0) != 0;
}

} // namespace

TSaverOptions::TSaverOptions() : TSaverOptions(OptionsFileNameFor(OwnFileName())) {}

TSaverOptions::TSaverOptions(QString fileName) : fileName_(std::move(fileName)) {}

QString TSaverOptions::OwnFileName()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : QString::fromStdString(self.string());
}

QString TSaverOptions::OptionsFileNameFor(const QString& saverFile)
{
    // Only a dot in the file's own name starts its extension, never one in a folder name.
    const qsizetype slash = saverFile.lastIndexOf(u'/');
    const qsizetype dot = saverFile.lastIndexOf(u'.');
    const QString stem = dot > slash ? saverFile.left(dot) : saverFile;
    return stem + QStringLiteral(".ini");
}

void TSaverOptions::Load()
{
    // A file that is no regular file, or cannot be read, is as good as none: every key takes its default.
    std::unique_ptr<platform::IniFileSnapshot> snapshot;
    try {
        snapshot = std::make_unique<platform::IniFileSnapshot>(fileName_);
    } catch (const platform::FileError&) {
    }
    const QSettings* file = snapshot ? &snapshot->Settings() : nullptr;
    DisplayTime = smsettings::DisplayTime.Clamp(ReadInteger(file, QStringLiteral("DisplayTime"), smsettings::DisplayTime.Default));
    DisplayDescription = ReadBool(file, QStringLiteral("DisplayDescription"), DisplayDescription);
    DisplayClock = ReadBool(file, QStringLiteral("DisplayClock"), DisplayClock);
    DisplayOrder = smsettings::DisplaySequence.Clamp(ReadInteger(file, QStringLiteral("DisplayOrder"), smsettings::DisplaySequence.Default));
    UseTransitions = ReadBool(file, QStringLiteral("UseTransitions"), UseTransitions);
    LastDisplayed = ReadInteger(file, QStringLiteral("LastDisplayed"), -1);
}

void TSaverOptions::Save() const
{
    platform::IniFileUpdate update(fileName_);
    QSettings& file = update.Settings();
    file.setValue(section + QStringLiteral("DisplayTime"), DisplayTime);
    file.setValue(section + QStringLiteral("DisplayDescription"), DisplayDescription ? 1 : 0);
    file.setValue(section + QStringLiteral("DisplayClock"), DisplayClock ? 1 : 0);
    file.setValue(section + QStringLiteral("DisplayOrder"), DisplayOrder);
    file.setValue(section + QStringLiteral("UseTransitions"), UseTransitions ? 1 : 0);
    update.Commit();
}

void TSaverOptions::SaveLastDisplayed() const
{
    platform::IniFileUpdate update(fileName_);
    QSettings& file = update.Settings();
    file.setValue(section + QStringLiteral("LastDisplayed"), LastDisplayed);
    update.Commit();
}

void TakeSnapshotDefaults(TSaverOptions& options, const TSMExportSettings& snapshot)
{
    options.DisplayDescription = snapshot.DispDesc != 0;
    options.DisplayClock = snapshot.DispClock != 0;
    options.UseTransitions = snapshot.UseTransitions != 0;
}

void EnforceSnapshot(TSaverOptions& options, const TSMExportSettings& snapshot)
{
    if (snapshot.UserChangeDesc == 0)
        options.DisplayDescription = snapshot.DispDesc != 0;
    if (snapshot.UserChangeClock == 0)
        options.DisplayClock = snapshot.DispClock != 0;
}
