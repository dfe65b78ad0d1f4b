#include "platform/SaverServices.h"

#include <atomic>
#include <charconv>
#include <stdexcept>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "platform/Registry.h"

namespace platform {

namespace {

std::atomic<PlatformFamily> g_family{PlatformFamily::NT};
std::atomic<PasswordVerifier*> g_verifier{nullptr};
std::atomic<bool> g_screenSaverRunning{false};

const char* const kScreenSaversKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";

// A DWORD, or a string holding a plain decimal number as some systems store these; anything else is 0.
int readNonNegative(const Registry& registry, const std::string& name)
{
    try {
        int value = 0;
        switch (registry.GetDataType(name)) {
        case ValueType::DWord:
            value = registry.ReadInteger(name);
            break;
        case ValueType::String: {
            const std::string text = registry.ReadString(name);
            const char* end = text.data() + text.size();
            if (text.empty() || std::from_chars(text.data(), end, value).ptr != end)
                value = 0;
            break;
        }
        default:
            break;
        }
        return value < 0 ? 0 : value;
    } catch (const RegistryError&) {
        return 0;
    }
}

// Runs one program with an argument list (never a shell); returns its standard output, or raises.
QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        throw std::runtime_error("cannot start " + program.toStdString());
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(1000);
        throw std::runtime_error(program.toStdString() + " did not finish");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        const std::string detail = error.isEmpty() ? std::string() : ": " + error.toStdString();
        throw std::runtime_error(program.toStdString() + " failed" + detail);
    }
    return process.readAllStandardOutput();
}

bool desktopIs(const QStringList& names)
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts);
    for (const QString& desktop : desktops)
        for (const QString& name : names)
            if (desktop.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

void setGnomeWallpaper(const QString& gsettings, const QString& path)
{
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    runTool(gsettings, {"set", "org.gnome.desktop.background", "picture-uri", uri});
    // The dark-style variant exists only on newer desktops; where it is missing the plain key is enough.
    try {
        runTool(gsettings, {"set", "org.gnome.desktop.background", "picture-uri-dark", uri});
    } catch (const std::runtime_error&) {
    }
}

// Xfce keeps one image per monitor and workspace; every one of them is set.
void setXfceWallpaper(const QString& xfconf, const QString& path)
{
    const QStringList properties = QString::fromUtf8(runTool(xfconf, {"-c", "xfce4-desktop", "-l"}))
                                       .split('\n', Qt::SkipEmptyParts);
    int set = 0;
    for (const QString& line : properties) {
        const QString property = line.trimmed();
        if (!property.startsWith("/backdrop/") || !property.endsWith("/last-image"))
            continue;
        runTool(xfconf, {"-c", "xfce4-desktop", "-p", property, "-s", path});
        ++set;
    }
    if (set == 0)
        throw std::runtime_error("the Xfce desktop has no background image setting");
}

} // namespace

PlatformFamily GetPlatformFamily() { return g_family.load(); }
void SetPlatformFamilyForTesting(PlatformFamily family) { g_family.store(family); }

PasswordVerifier* GetPasswordVerifier() { return g_verifier.load(); }
void SetPasswordVerifier(PasswordVerifier* verifier) { g_verifier.store(verifier); }

bool ChangePassword(std::uintptr_t) { return false; }

bool SetScreenSaverRunning(bool running) { return g_screenSaverRunning.exchange(running); }

ScreenSaverSettings ReadScreenSaverSettings()
{
    ScreenSaverSettings settings;
    try {
        Registry registry(RootKey::CurrentUser);
        if (!registry.OpenKey(kScreenSaversKey, false))
            return settings;
        settings.passwordDelay = readNonNegative(registry, "Password Delay");
        settings.mouseThreshold = readNonNegative(registry, "Mouse Threshold");
    } catch (const RegistryError&) {
    }
    return settings;
}

void SetDesktopWallpaper(const std::string& bitmapPath)
{
    const QString path = QFileInfo(QString::fromStdString(bitmapPath)).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("cannot set the desktop wallpaper: " + bitmapPath + " does not exist");
    try {
        if (desktopIs({"GNOME", "Unity", "Budgie", "Pantheon"})) {
            const QString gsettings = QStandardPaths::findExecutable("gsettings");
            if (!gsettings.isEmpty())
                return setGnomeWallpaper(gsettings, path);
        }
        if (desktopIs({"XFCE"})) {
            const QString xfconf = QStandardPaths::findExecutable("xfconf-query");
            if (!xfconf.isEmpty())
                return setXfceWallpaper(xfconf, path);
        }
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("cannot set the desktop wallpaper: ") + error.what());
    }
    throw std::runtime_error("cannot set the desktop wallpaper: no known desktop (GNOME or Xfce) found");
}

} // namespace platform
