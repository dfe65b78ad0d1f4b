// The links between the settings dialog's controls and the declared settings they show.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include "piclib/SMReg.h"
#include "saver/SMConfigWidgets.h"
#include "saver/SettingLinks.h"

namespace {

namespace S = smsettings;

// One control of each kind, linked to a setting of the record.
struct Controls {
    // The ranges are set before any link exists, so Fill meets the clamping of Qt's spin box and
    // slider, with 1..300 and 1..10. Each group gets radio buttons with ids 0, 1 and 2, parented
    // to the page. The two tool buttons are checkable and share an exclusive group, so exactly one
    // of them is down.
    explicit Controls(TSMRegistry& settings)
        : links(settings)
    {
        time.setRange(1, 300);
        speed.setRange(1, 10);
        depth.addItems({"Shadow", "Block"});
        for (int id = 0; id < 3; ++id) {
            places.addButton(new QRadioButton(&page), id);
            orders.addButton(new QRadioButton(&page), id);
        }
        top.setCheckable(true);
        bottom.setCheckable(true);
        pair.addButton(&top);
        pair.addButton(&bottom);
        // Add returns the links, so the calls chain. FontPos is shown by a pair of buttons: true
        // presses top and false presses bottom. DescHorz gets 1 as its fallback button id, and
        // DisplaySequence gets none.
        links.Add(&time, S::DisplayTime)
            .Add(&speed, S::TransSpeed)
            .Add(&preview, S::Preview)
            .Add(&top, &bottom, S::FontPos)
            .Add(&depth, S::Font3DType)
            .Add(&colour, S::FontColor)
            .Add(&places, S::DescHorz, 1)
            .Add(&orders, S::DisplaySequence);
    }

    // The page is declared first, so it is destroyed after the button groups that hold its radio
    // buttons. Members are destroyed in reverse order.
    QWidget page;
    QSpinBox time;
    QSlider speed;
    QCheckBox preview;
    QToolButton top, bottom;
    QButtonGroup pair;
    QComboBox depth;
    TColorButton colour;
    QButtonGroup places, orders;
    // The links are declared last, so they are destroyed before every control they refer to.
    TSettingLinks links;
};

// Every value lies inside its control's range and differs from the value stored afterwards, so a
// control that is not filled or not stored fails.
TEST(SettingLinks, FillShowsEverySettingInItsControlAndStoreWritesThemBack)
{
    TSMRegistry settings;
    settings.DisplayTime = 42;
    settings.TransSpeed = 8;
    settings.Preview = true;
    settings.FontPos = false;
    settings.Font3DType = 1;
    settings.FontColor = 0x123456;
    settings.DescHorz = 2;
    settings.DisplaySequence = 1;
    Controls controls(settings);
    controls.links.Fill();
    EXPECT_EQ(controls.time.value(), 42);
    EXPECT_EQ(controls.speed.value(), 8);
    EXPECT_TRUE(controls.preview.isChecked());
    EXPECT_TRUE(controls.bottom.isChecked());
    EXPECT_EQ(controls.depth.currentIndex(), 1);
    EXPECT_EQ(controls.colour.Color(), 0x123456);
    EXPECT_EQ(controls.places.checkedId(), 2);
    EXPECT_EQ(controls.orders.checkedId(), 1);

    controls.time.setValue(7);
    controls.speed.setValue(3);
    controls.preview.setChecked(false);
    controls.top.setChecked(true);
    controls.depth.setCurrentIndex(0);
    controls.colour.SetColor(0x654321);
    controls.places.button(0)->setChecked(true);
    controls.orders.button(2)->setChecked(true);
    controls.links.Store();
    EXPECT_EQ(settings.DisplayTime, 7);
    EXPECT_EQ(settings.TransSpeed, 3);
    EXPECT_FALSE(settings.Preview);
    EXPECT_TRUE(settings.FontPos);
    EXPECT_EQ(settings.Font3DType, 0);
    EXPECT_EQ(settings.FontColor, 0x654321);
    EXPECT_EQ(settings.DescHorz, 0);
    EXPECT_EQ(settings.DisplaySequence, 2);
}

// With DescHorz 7 there is no such button, so the fallback id 1 is shown. With DisplaySequence -3
// there is neither a button nor a fallback, so checkedId gives -1. In both cases Store keeps the
// stored number.
TEST(SettingLinks, AChoiceWithoutAButtonPressesTheFallbackOrNoneAndStaysUntilTheUserPressesOne)
{
    struct Case {
        const char* name;
        int descHorz, sequence;
        int placeShown, orderShown;
    };
    const Case cases[] = {
        {"both offered", 2, 1, 2, 1},
        {"neither offered", 7, -3, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSMRegistry settings;
        settings.DescHorz = c.descHorz;
        settings.DisplaySequence = c.sequence;
        Controls controls(settings);
        controls.links.Fill();
        EXPECT_EQ(controls.places.checkedId(), c.placeShown);
        EXPECT_EQ(controls.orders.checkedId(), c.orderShown);
        controls.links.Store();
        EXPECT_EQ(settings.DescHorz, c.descHorz);
        EXPECT_EQ(settings.DisplaySequence, c.sequence) << "a choice with no button down is left as it is";
        // Pressing the button that is down already chooses it.
        QAbstractButton* shown = controls.places.button(c.placeShown);
        // Clicking a checked button in an exclusive group leaves it checked. Passing that button
        // to Store still writes its id.
        shown->click();
        controls.links.Store(shown);
        EXPECT_EQ(settings.DescHorz, c.placeShown);
    }
}

// Each stored value is past its control: 500 exceeds 300, 40 exceeds 10, and 7 exceeds the combo
// box's last index of 1. Fill clamps what the controls show. Storing only for the preview box must
// leave all three untouched.
TEST(SettingLinks, AValueItsControlCannotShowStaysUntilTheUserSetsThatControl)
{
    TSMRegistry settings;
    settings.DisplayTime = 500;
    settings.TransSpeed = 40;
    settings.Font3DType = 7;
    Controls controls(settings);
    controls.links.Fill();
    controls.preview.click();
    controls.links.Store(&controls.preview);
    EXPECT_TRUE(settings.Preview);
    EXPECT_EQ(settings.DisplayTime, 500);
    EXPECT_EQ(settings.TransSpeed, 40);
    EXPECT_EQ(settings.Font3DType, 7);
    controls.time.setValue(299);
    controls.links.Store(&controls.time);
    EXPECT_EQ(settings.DisplayTime, 299);
    // 300 is what the clamped spin box already showed after Fill. Setting it and storing for that
    // control must still write it, and the slider's 40 stays.
    controls.time.setValue(300);
    controls.links.Store(&controls.time);
    EXPECT_EQ(settings.DisplayTime, 300);
    EXPECT_EQ(settings.TransSpeed, 40);
}

} // namespace
