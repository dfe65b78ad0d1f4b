#include "converter/SMConfigConvertForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"
#include "converter/RavelinMain.h"

using convertertest::ReadBytes;
using convertertest::Sandbox;
using convertertest::WriteBytes;

namespace {

const std::string Legacy = "Version=4.2\n[Trips;On]\n/pics/a.jpg;;Alps\n";

// The message as the user reads it, without the invisible marks where a path may break.
QString Shown(const TConvertForm& form)
{
    return form.UserMsg->text().remove(QChar(0x200B));
}

TEST(ConvertForm, ShowsTheIntroductionAndItsOneButton)
{
    Sandbox sandbox;
    sandbox.PlaceLegacyFile(Legacy);
    TConvertForm form;
    EXPECT_TRUE(form.Needed());
    EXPECT_EQ(form.windowTitle(), "Convert Previous Configuration");
    EXPECT_EQ(form.size(), QSize(313, 161));
    EXPECT_EQ(form.Panel1->geometry(), QRect(8, 8, 297, 97));
    EXPECT_EQ(form.ContBtn->geometry(), QRect(119, 120, 75, 25));
    EXPECT_EQ(form.ContBtn->text(), "&Continue");
    EXPECT_TRUE(form.UserMsg->wordWrap());
    EXPECT_EQ(Shown(form),
              "The Slidemere Installer has detected a previous installation of Slidemere.  The configuration file "
              "will now be upgraded.  A backup of the previous configuration file will be made in your "
              + QString::fromStdString(sandbox.paths.backupFolder) + " folder.");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(ConvertForm, TheButtonConvertsAndThenEndsTheDialog)
{
    Sandbox sandbox;
    sandbox.PlaceLegacyFile(Legacy);
    TConvertForm form;
    form.SetStepPause(0);
    form.show();
    form.ContBtn->click();
    // Where the new file is, and where the old one went.
    EXPECT_EQ(Shown(form), "Complete.  The new configuration file is "
                               + QString::fromStdString(sandbox.paths.userXmlFile) + "; the previous one was moved to "
                               + QString::fromStdString(sandbox.BackupFile().string()) + ".");
    EXPECT_EQ(form.ContBtn->text(), "Exit");
    EXPECT_TRUE(form.ContBtn->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(sandbox.paths.userXmlFile));
    EXPECT_FALSE(std::filesystem::exists(sandbox.paths.legacyFile));

    form.ContBtn->click();
    EXPECT_FALSE(form.isVisible());
}

// A request to end the program (kill, a closed terminal) that comes during the conversion waits for it: the
// configuration is converted whole, and then the dialog closes by itself.
TEST(ConvertForm, ASignalDuringTheConversionEndsTheDialogOnceTheConversionIsDone)
{
    Sandbox sandbox;
    sandbox.PlaceLegacyFile(Legacy);
    TConvertForm form;
    form.SetStepPause(0);
    form.show();
    // Comes in the conversion's first pause for its progress message.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    form.ContBtn->click();
    EXPECT_TRUE(std::filesystem::exists(sandbox.paths.userXmlFile));
    EXPECT_FALSE(std::filesystem::exists(sandbox.paths.legacyFile));
    EXPECT_FALSE(form.isVisible());
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << "the request is handed back once the conversion is done";
}

TEST(ConvertForm, AFailureIsShownAndTheButtonStillLeadsOut)
{
    Sandbox sandbox;
    sandbox.PlaceLegacyFile(Legacy);
    WriteBytes(sandbox.paths.backupFolder, "not a folder");
    TConvertForm form;
    form.SetStepPause(0);
    form.show();
    form.ContBtn->click();
    EXPECT_TRUE(Shown(form).contains(QString::fromStdString(sandbox.paths.backupFolder)))
        << form.UserMsg->text().toStdString();
    EXPECT_EQ(form.ContBtn->text(), "Exit");
    EXPECT_TRUE(form.ContBtn->isEnabled());
    EXPECT_EQ(ReadBytes(sandbox.paths.legacyFile), Legacy);
    form.ContBtn->click();
    EXPECT_FALSE(form.isVisible());

    // A save that fails leaves no backup folder behind.
    std::filesystem::remove(sandbox.paths.backupFolder);
    WriteBytes(std::filesystem::path(sandbox.paths.userXmlFile).parent_path(), "not a folder");
    TConvertForm again;
    again.SetStepPause(0);
    again.show();
    again.ContBtn->click();
    EXPECT_TRUE(again.UserMsg->text().contains("could not be created")) << again.UserMsg->text().toStdString();
    EXPECT_EQ(ReadBytes(sandbox.paths.legacyFile), Legacy);
    EXPECT_FALSE(std::filesystem::exists(sandbox.paths.backupFolder));
}

// Sets or clears environment variables for the life of the object.
class ScopedEnvironment {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Ravelin, WithNothingToConvertSaysWhyInOneLineAndNeedsNoDisplay)
{
    struct Case {
        bool legacy, userXml, commonXml;
        std::string because; // what the line says; empty: the conversion waits, but no display shows it
    };
    for (const Case& c : {Case{false, false, false, "no previous configuration at"},
                          Case{true, true, false, "a configuration already exists at"},
                          Case{true, false, true, "a configuration already exists at"},
                          Case{true, false, false, "no display"}}) {
        Sandbox sandbox;
        if (c.legacy)
            sandbox.PlaceLegacyFile(Legacy);
        if (c.userXml)
            WriteBytes(sandbox.paths.userXmlFile, "<config />");
        if (c.commonXml)
            WriteBytes(sandbox.paths.commonXmlFile, "<config />");
        SCOPED_TRACE(c.because);
        ScopedEnvironment environment;
        environment.Set("QT_QPA_PLATFORM", "xcb");
        environment.Set("DISPLAY", nullptr);
        environment.Set("WAYLAND_DISPLAY", nullptr);
        char name[] = "ravelin";
        char* argv[] = {name, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunRavelin(1, argv), 0);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(message.rfind("Ravelin: " + c.because, 0), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        const std::string& existing = c.userXml ? sandbox.paths.userXmlFile : sandbox.paths.commonXmlFile;
        if (c.userXml || c.commonXml) {
            EXPECT_NE(message.find(existing), std::string::npos) << message;
            EXPECT_NE(message.find(sandbox.paths.legacyFile), std::string::npos) << message;
        }
        EXPECT_EQ(std::filesystem::exists(sandbox.paths.userXmlFile), c.userXml);
        EXPECT_EQ(std::filesystem::exists(sandbox.paths.legacyFile), c.legacy);
    }
}

TEST(Ravelin, HelpPrintsTheUsageWithThePathsAndConvertsNothing)
{
    Sandbox sandbox;
    sandbox.PlaceLegacyFile(Legacy);
    // Asking for help needs no display.
    ScopedEnvironment environment;
    environment.Set("QT_QPA_PLATFORM", "xcb");
    environment.Set("DISPLAY", nullptr);
    environment.Set("WAYLAND_DISPLAY", nullptr);
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        char name[] = "ravelin";
        std::string argument = option;
        char* argv[] = {name, argument.data(), nullptr};
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunRavelin(2, argv), 0);
        const std::string usage = testing::internal::GetCapturedStdout();
        EXPECT_EQ(usage.rfind("Usage: ravelin", 0), 0u) << usage;
        for (const std::string& path : {sandbox.paths.legacyFile, sandbox.paths.userXmlFile,
                                        sandbox.paths.commonXmlFile, sandbox.paths.backupFolder})
            EXPECT_NE(usage.find(path), std::string::npos) << path;
        EXPECT_EQ(ReadBytes(sandbox.paths.legacyFile), Legacy);
        EXPECT_FALSE(std::filesystem::exists(sandbox.paths.userXmlFile));
    }
}

TEST(ConvertForm, ALongDocumentsPathWrapsInsideTheBoxWhichGrowsToHoldIt)
{
    Sandbox sandbox;
    ScopedEnvironment environment;
    const std::string documents = platform::HomeFolder() + "/Documents of somebody who keeps things/"
        + std::string(70, 'x') + "/OneFolderNameMuchLongerThanTheBoxIsWideWithoutAnySpaceInIt";
    environment.Set("XDG_DOCUMENTS_DIR", documents.c_str());
    sandbox.paths = ConvertPathsFor(platform::ApplicationDataFolder(), platform::CommonApplicationDataFolder(),
                                    platform::WindowsFolder(), platform::MyDocumentsFolder());
    sandbox.PlaceLegacyFile(Legacy);
    TConvertForm form;
    form.SetStepPause(0);
    form.show();
    const auto fits = [&form] {
        const QLabel& message = *form.UserMsg;
        const QRect needed = QFontMetrics(message.font())
                                 .boundingRect(QRect(0, 0, message.width(), 100000),
                                               Qt::TextWordWrap | Qt::AlignHCenter, message.text());
        EXPECT_LE(needed.width(), message.width()) << Shown(form).toStdString();
        EXPECT_LE(needed.height(), message.height()) << Shown(form).toStdString();
        EXPECT_TRUE(form.Panel1->rect().contains(message.geometry()));
        EXPECT_GE(form.ContBtn->y(), form.Panel1->geometry().bottom());
        EXPECT_TRUE(form.rect().contains(form.ContBtn->geometry()));
    };
    ASSERT_TRUE(Shown(form).contains(QString::fromStdString(documents)));
    fits();
    EXPECT_GT(form.height(), 161) << "the window grew to hold the message";
    form.ContBtn->click();
    ASSERT_TRUE(Shown(form).startsWith("Complete.")) << Shown(form).toStdString();
    fits();
}

} // namespace
