#include "platform/IniFileUpdate.h"

#include <QFile>
#include <QFileInfo>

#include "platform/AtomicFile.h"

namespace platform {

namespace {

QByteArray ReadWhole(const QString& path, bool& ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    if (!ok)
        return {};
    QByteArray bytes = file.readAll();
    ok = file.error() == QFileDevice::NoError;
    return bytes;
}

} // namespace

IniFileUpdate::IniFileUpdate(const QString& path) : path_(path)
{
    if (!work_.isValid())
        throw FileError(path.toStdString(), "cannot make a private working folder: " + work_.errorString().toStdString());
    copy_ = work_.filePath(QStringLiteral("settings.ini"));
    const QFileInfo info(path);
    if (info.exists()) {
        bool ok = false;
        const QByteArray bytes = info.isFile() ? ReadWhole(path, ok) : QByteArray();
        if (!ok)
            throw FileError(path.toStdString(), info.isFile() ? "cannot read" : "not a plain file");
        QFile copy(copy_);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
            throw FileError(path.toStdString(), "cannot copy: " + copy.errorString().toStdString());
    }
    settings_ = std::make_unique<QSettings>(copy_, QSettings::IniFormat);
}

IniFileUpdate::~IniFileUpdate() = default;

void IniFileUpdate::Commit()
{
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw FileError(path_.toStdString(), "cannot write the settings");
    bool ok = false;
    const QByteArray bytes = ReadWhole(copy_, ok);
    if (!ok)
        throw FileError(path_.toStdString(), "cannot write the settings");
    ReplaceFileContents(path_.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace platform
