#include "platform/TColor.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(TColor, PlainColoursAreStoredInBlueGreenRedOrderBothWays)
{
    struct Case {
        int red, green, blue;
        TColor stored;
    };
    const Case cases[] = {
        {0x12, 0x34, 0x56, 0x00563412}, {255, 0, 0, 0x000000FF}, {0, 0, 255, 0x00FF0000},
        {255, 255, 255, 0x00FFFFFF},    {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rgbColor(c.red, c.green, c.blue), c.stored);
        EXPECT_EQ(fromQColor(QColor(c.red, c.green, c.blue)), c.stored);
        EXPECT_EQ(toQColor(c.stored), QColor(c.red, c.green, c.blue));
        EXPECT_FALSE(isSystemColor(c.stored));
    }
    EXPECT_EQ(clRed, 0x0000FF);
    EXPECT_EQ(clNavy, 0x800000);
    EXPECT_EQ(fromQColor(QColor(1, 2, 3, 4)), 0x030201) << "alpha is dropped";
}

TEST(TColor, SystemColoursKeepTheirEncodingAndResolveThroughThePalette)
{
    EXPECT_EQ(static_cast<std::uint32_t>(clBtnFace), 0x8000000Fu);
    EXPECT_EQ(static_cast<std::uint32_t>(clWindowText), 0x80000008u);
    EXPECT_EQ(static_cast<std::uint32_t>(clInfoBk), 0x80000018u);
    EXPECT_TRUE(isSystemColor(clBtnFace));
    EXPECT_FALSE(isSystemColor(static_cast<TColor>(0x1FFFFFFF)));

    const QColor button = QApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(toQColor(clBtnFace), QColor(button.rgb()));
    EXPECT_EQ(colorToRGB(clBtnFace), fromQColor(button));
    EXPECT_EQ(colorToRGB(clScrollBar), rgbColor(200, 200, 200)) << "no palette role: the classic value";
    EXPECT_EQ(colorToRGB(systemColor(200)), clBlack) << "an index beyond the table";
}

} // namespace
