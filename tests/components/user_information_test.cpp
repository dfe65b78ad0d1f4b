#include "components/KyvUserInformation.h"

#include <QMetaProperty>
#include <gtest/gtest.h>

#include "platform/ShellFolders.h"
#include "support/TempDir.h"

namespace {

TEST(KyvUserInformation, PropertiesHoldTheUserAndFoldersFoundWhenMade)
{
    testsupport::ScopedUserFolders folders;
    setenv("XDG_PICTURES_DIR", "/srv/photos", 1);
    TKyvUserInformation info;
    unsetenv("XDG_PICTURES_DIR");
    const QString root = QString::fromStdString(folders.root().str());

    struct Case {
        const char* property;
        QString expected;
    };
    const Case cases[] = {
        {"Username", QString::fromStdString(platform::UserName())},
        {"AppDataDir", root + "/config"},
        {"CommonAppDataDir", root + "/xdg"},
        {"WinDir", root + "/data"},
        {"MyDocuments", QString::fromStdString(platform::MyDocumentsFolder())},
        {"MyPictures", "/srv/photos"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(info.property(c.property).toString(), c.expected) << c.property;
        EXPECT_FALSE(info.property(c.property).toString().isEmpty()) << c.property;
        EXPECT_FALSE(info.setProperty(c.property, "changed")) << c.property;
        EXPECT_EQ(info.property(c.property).toString(), c.expected) << c.property << " keeps its value";
        const QMetaObject* meta = info.metaObject();
        const QMetaProperty property = meta->property(meta->indexOfProperty(c.property));
        EXPECT_FALSE(property.isWritable()) << c.property;
        EXPECT_FALSE(property.isStored()) << c.property;
    }
    EXPECT_EQ(info.MyPictures(), "/srv/photos") << "filled once: later changes of the folders do not reach it";
}

} // namespace
