#include "converter/SMConfigConvertForm.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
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
    EXPECT_EQ(form.UserMsg->text(),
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
    EXPECT_EQ(form.UserMsg->text(), "Complete.");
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
    EXPECT_TRUE(form.UserMsg->text().contains(QString::fromStdString(sandbox.paths.backupFolder)))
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

TEST(Ravelin, EndsQuietlyWithNothingToConvertAndSaysSoWithoutADisplay)
{
    struct Case {
        bool legacy;
        bool messageExpected;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        Sandbox sandbox;
        if (c.legacy)
            sandbox.PlaceLegacyFile(Legacy);
        ScopedEnvironment environment;
        environment.Set("QT_QPA_PLATFORM", "xcb");
        environment.Set("DISPLAY", nullptr);
        environment.Set("WAYLAND_DISPLAY", nullptr);
        char name[] = "ravelin";
        char* argv[] = {name, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunRavelin(1, argv), 0);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!message.empty(), c.messageExpected) << message;
        EXPECT_FALSE(std::filesystem::exists(sandbox.paths.userXmlFile));
        EXPECT_EQ(std::filesystem::exists(sandbox.paths.legacyFile), c.legacy);
    }
}

} // namespace
