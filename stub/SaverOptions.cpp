#include "stub/SaverOptions.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "piclib/SMSettings.h"
#include "saverbase/SaverFileFormat.h"
#include <QByteArray>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr const char* section = "Settings";

int ReadInteger(const platform::IniFile& file, const char* key, int readDefault)
{
    const std::optional<std::string> text = file.Value(section, key);
    bool ok = false;
    const int value = text ? QByteArray::fromStdString(*text).toInt(&ok) : 0;
    return ok ? value : readDefault;
}

bool ReadBool(const platform::IniFile& file, const char* key, bool readDefault)
{
    return ReadInteger(file, key, readDefault ? 1 : 0) != 0;
}

void WriteInteger(platform::IniFile& file, const char* key, int value)
{
    file.SetValue(section, key, std::to_string(value));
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
    platform::IniFile file;
    try {
        file = platform::IniFile::Read(fileName_.toStdString());
    } catch (const platform::FileError&) {
    }
    DisplayTime = smsettings::DisplayTime.Clamp(ReadInteger(file, "DisplayTime", smsettings::DisplayTime.Default));
    DisplayDescription = ReadBool(file, "DisplayDescription", DisplayDescription);
    DisplayClock = ReadBool(file, "DisplayClock", DisplayClock);
    DisplayOrder = smsettings::DisplaySequence.Clamp(ReadInteger(file, "DisplayOrder", smsettings::DisplaySequence.Default));
    UseTransitions = ReadBool(file, "UseTransitions", UseTransitions);
    LastDisplayed = ReadInteger(file, "LastDisplayed", -1);
}

void TSaverOptions::Save() const
{
    platform::IniFile::Update(fileName_.toStdString(), [this](platform::IniFile& file) {
        WriteInteger(file, "DisplayTime", DisplayTime);
        WriteInteger(file, "DisplayDescription", DisplayDescription ? 1 : 0);
        WriteInteger(file, "DisplayClock", DisplayClock ? 1 : 0);
        WriteInteger(file, "DisplayOrder", DisplayOrder);
        WriteInteger(file, "UseTransitions", UseTransitions ? 1 : 0);
    });
}

void TSaverOptions::SaveLastDisplayed() const
{
    platform::IniFile::Update(fileName_.toStdString(),
                              [this](platform::IniFile& file) { WriteInteger(file, "LastDisplayed", LastDisplayed); });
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
