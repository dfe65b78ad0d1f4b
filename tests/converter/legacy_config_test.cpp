#include "converter/SMLegacyConfig.h"

#include <gtest/gtest.h>

TEST(LegacyFileTitle, KeepsTheNameWithoutFolderAndExtension)
{
    EXPECT_EQ(LegacyFileTitle("C:\\Pics\\Sea.jpg"), "Sea");
}
