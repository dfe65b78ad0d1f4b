// What the settings dialog tells about its two stores: a configuration it could not read, and a save that
// did not happen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "piclib/SMReg.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "saverbase/ExceptionBox.h"
#include "saver/SMConfig.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ConfigDialogStores : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetRegistry()->RestoreDefaults();
        SetExceptionBoxForTesting([this](const QString& message) { exceptions << message; });
    }

    void TearDown() override
    {
        form.reset();
        SetExceptionBoxForTesting({});
    }

    static fs::path ConfigPath() { return fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml"; }
    static fs::path Hive() { return fs::path(platform::ApplicationDataFolder()) / "slidemere" / "user.reg"; }

    static void WriteConfig(const std::string& bytes)
    {
        fs::create_directories(ConfigPath().parent_path());
        std::ofstream(ConfigPath(), std::ios::binary) << bytes;
    }

    TSMConfigForm& Open()
    {
        form = std::make_unique<TSMConfigForm>();
        form->Prompts.Ask = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        };
        form->show();
        QApplication::processEvents();
        return *form;
    }

    testsupport::ScopedUserFolders folders;
    std::unique_ptr<TSMConfigForm> form;
    QStringList messages;
    QStringList exceptions;
};

TEST_F(ConfigDialogStores, AConfigurationThatCannotBeReadIsToldWithWhereTheOldFileIsKept)
{
    const std::string damaged = "<config><groups><group name=\"Holiday\"></groups></config>";
    WriteConfig(damaged);
    TSMConfigForm& dialog = Open();
    const QString file = QString::fromStdString(ConfigPath().string());
    EXPECT_EQ(messages, QStringList{"The configuration file " + file
                                    + " could not be read: it is no valid XML (the end tag </groups> where </group> "
                                      "belongs).\n\nThe groups shown are the defaults. When you press OK, the old "
                                      "file is kept as "
                                    + file + ".damaged."});
    dialog.CmdOk->click();
    EXPECT_TRUE(dialog.Closed());
    EXPECT_EQ(ReadFile(ConfigPath().string() + ".damaged"), damaged);
    EXPECT_NE(ReadFile(ConfigPath()).find("Default"), std::string::npos);

    WriteConfig("<config/>");
    Open();
    EXPECT_EQ(messages.size(), 1) << "a readable configuration is not mentioned";
}

TEST_F(ConfigDialogStores, AFailedSaveNamesTheFileAndTheReasonAndChangesNeitherStore)
{
    const std::string config = "<config><groups><group name=\"Cats\" on=\"true\" /></groups></config>";
    WriteConfig(config);
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.OpenKey(SMRegistryKey, true));
        registry.WriteInteger("DisplayTime", 8);
    }
    const std::string hive = ReadFile(Hive());
    TSMConfigForm& dialog = Open();
    dialog.sbTime->setValue(55);
    // The file has turned into a folder: the new file cannot take its place.
    fs::remove(ConfigPath());
    fs::create_directories(ConfigPath() / "kept");
    dialog.CmdOk->click();
    EXPECT_EQ(exceptions, QStringList{"The configuration file could not be saved: "
                                      + QString::fromStdString(ConfigPath().string()) + ": not a plain file"});
    EXPECT_FALSE(dialog.Closed());
    EXPECT_EQ(ReadFile(Hive()), hive) << "the registry is put back as it was";

    dialog.CmdCancel->click();
    EXPECT_TRUE(dialog.Closed());
    EXPECT_EQ(ReadFile(Hive()), hive);
    EXPECT_TRUE(fs::is_directory(ConfigPath() / "kept"));
}

} // namespace
