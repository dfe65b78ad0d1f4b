#include "saver/SaverFrm.h"
#include "saver/SlidemereMain.h"
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(SlidemereModes, MutexPerMode)
{
    EXPECT_EQ(MutexNameFor(SaverMode::Configure), "kyvSlidemereConfigMutex");
    EXPECT_EQ(MutexNameFor(SaverMode::Run), "kyvSlidemereMutex");
    EXPECT_EQ(MutexNameFor(SaverMode::None), "kyvSlidemereMutex");
    EXPECT_EQ(MutexNameFor(SaverMode::ChangePassword), "");
    EXPECT_EQ(MutexNameFor(SaverMode::Preview), "");
}

TEST(SlidemereModes, OnlyRunModeShowsAFormForNow)
{
    SetSaverArguments({"/p", "1234"});
    for (const SaverMode mode : {SaverMode::Configure, SaverMode::ChangePassword, SaverMode::Preview, SaverMode::None}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_FALSE(CreateModeForm(mode));
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }

    ASSERT_TRUE(CreateModeForm(SaverMode::Run));
    const QWidgetList forms = QApplication::topLevelWidgets();
    ASSERT_EQ(forms.size(), 1);
    const std::unique_ptr<QWidget> form(forms.first());
    EXPECT_TRUE(qobject_cast<TSaverForm*>(form.get()));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::black));
}

} // namespace
