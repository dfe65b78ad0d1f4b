/*
 * Tests that the saver picks a single-instance mutex name for each mode, and that CreateModeForm
 * builds and shows a top-level window only for Configure and Run. Each test finds the window that
 * was created through QApplication::topLevelWidgets and takes it into a unique_ptr. Deleting it
 * must leave no top-level widgets, so every test starts with an empty application.
 */
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "saver/SMConfig.h"
#include "saverbase/SaverFrm.h"
#include "saver/SlidemereMain.h"
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

#include "support/TempDir.h"

namespace {

TEST(SlidemereModes, MutexPerMode)
{
    // Configure gets a mutex name of its own, Run and None share one, and ChangePassword and
    // Preview get an empty name.
    EXPECT_EQ(MutexNameFor(SaverMode::Configure), "kyvSlidemereConfigMutex");
    EXPECT_EQ(MutexNameFor(SaverMode::Run), "kyvSlidemereMutex");
    EXPECT_EQ(MutexNameFor(SaverMode::None), "kyvSlidemereMutex");
    EXPECT_EQ(MutexNameFor(SaverMode::ChangePassword), "");
    EXPECT_EQ(MutexNameFor(SaverMode::Preview), "");
}

TEST(SlidemereModes, ConfigureShowsTheSettingsDialog)
{
    testsupport::ScopedUserFolders folders;
    TSMRegistry settings;
    TSMPictureList pictures;
    ASSERT_TRUE(CreateModeForm(SaverMode::Configure, settings, pictures));
    // Its menus are windows of their own, owned by the dialog.
    std::unique_ptr<TSMConfigForm> form;
    // Taking the dialog into the unique_ptr makes deleting it remove its menu windows too, which
    // the empty check below depends on.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TSMConfigForm*>(window))
            form.reset(dialog);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    form.reset();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(SlidemereModes, OnlyRunAndConfigureShowAForm)
{
    TSMRegistry settings;
    TSMPictureList pictures;
    // Preview is handed arguments as it would be launched with, yet it must still create no
    // window.
    SetSaverArguments({"/p", "1234"});
    for (const SaverMode mode : {SaverMode::ChangePassword, SaverMode::Preview, SaverMode::None}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_FALSE(CreateModeForm(mode, settings, pictures));
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }

    ASSERT_TRUE(CreateModeForm(SaverMode::Run, settings, pictures));
    const QWidgetList forms = QApplication::topLevelWidgets();
    ASSERT_EQ(forms.size(), 1);
    // Run makes exactly one window, and owning it here deletes it when the test ends.
    const std::unique_ptr<QWidget> form(forms.first());
    EXPECT_TRUE(qobject_cast<TSaverForm*>(form.get()));
    EXPECT_TRUE(form->isVisible());
    // The run form's window background is black.
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::black));
}

} // namespace
