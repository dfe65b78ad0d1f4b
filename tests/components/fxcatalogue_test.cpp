#include <array>
#include <set>
#include <string>

#include <QTreeWidget>
#include <gtest/gtest.h>

#include "components/FXTransitionCatalogue.h"
#include "components/FXTransitionDispatch.h"
#include "components/FXTransitionTree.h"

TEST(FXCatalogue, EveryTransitionHasOneCategoryAndOneDispatchRow)
{
    std::array<int, FXLastCategory + 1> perCategory{};
    for (int n = 1; n <= FXLastTransition; ++n) {
        const auto& info = FXTransitions[static_cast<std::size_t>(n)];
        EXPECT_EQ(info.Number, n);
        EXPECT_GE(info.Category, 1) << n;
        EXPECT_LE(info.Category, FXLastCategory) << n;
        EXPECT_FALSE(info.Name.empty()) << n;
        ++perCategory[info.Category];
        const TFXDispatchRow* row = DispatchRowFor(n);
        ASSERT_NE(row, nullptr) << n;
        EXPECT_EQ(row->Number, n);
        EXPECT_NE(row->Routine, TFXRoutineId::None) << n;
    }
    EXPECT_EQ(DispatchRowFor(0), nullptr);
    EXPECT_EQ(DispatchRowFor(203), nullptr);

    const std::array<int, FXLastCategory + 1> expected = {0, 7, 12, 8, 8, 4, 16, 6, 4, 4, 4, 6, 6, 16, 8,
                                                          4, 2, 10, 10, 4, 1, 12, 4, 12, 16, 12, 4, 2};
    EXPECT_EQ(perCategory, expected);
    for (int c = 0; c <= FXLastCategory; ++c)
        EXPECT_EQ(FXCategories[static_cast<std::size_t>(c)].Number, c);
}

TEST(FXCatalogue, NamesAndCategoriesOfNotableTransitions)
{
    struct Case { int number; const char* name; const char* category; };
    const Case cases[] = {
        {1, "Dissolve", "Miscellaneous"},
        {6, "Wipe from left", "1-way wipe"},
        {30, "Doors open horizontal", "2-way slide out"},
        {104, "Puzzle", "Cutout"},
        {146, "Wipe opposities vertical", "2-way wipe"},
        {190, "Inverted horizontal steps close", "Steps"},
        {201, "Closing Jaws", "Implode"},
        {202, "Opening Jaws", "Explode"},
    };
    for (const auto& c : cases) {
        const auto& info = FXTransitions[static_cast<std::size_t>(c.number)];
        EXPECT_EQ(info.Name, c.name);
        EXPECT_EQ(FXCategories[info.Category].Name, c.category) << c.number;
    }
    EXPECT_EQ(TransitionName(0), "None");
    EXPECT_EQ(TransitionName(250), "None");
}

TEST(FXCatalogue, DispatchArgumentsFollowTheControlSize)
{
    struct Case { int number; TFXRoutineId routine; std::array<int, 3> args; const char* resource; };
    // A 100 x 61 control.
    const Case cases[] = {
        {1, TFXRoutineId::Bitmask, {0, 0, 0}, "BRUSH"},
        {200, TFXRoutineId::Bitmask, {0, 0, 0}, "HOLES"},
        {6, TFXRoutineId::Edge, {100, 0, 0}, ""},
        {9, TFXRoutineId::Edge, {61, 0, 0}, ""},
        {27, TFXRoutineId::Split, {30, 0, 0}, ""},
        {42, TFXRoutineId::AllCorners, {1, 0, 0}, ""},
        {44, TFXRoutineId::AllCorners, {0, 0, 0}, ""},
        {50, TFXRoutineId::Blinds, {6, 0, 0}, ""},
        {52, TFXRoutineId::Gate, {6, 100, 0}, ""},
        {62, TFXRoutineId::Checkerboard, {13, 8, 8}, ""},
        {65, TFXRoutineId::Interlace, {61, 100, 0}, ""},
        {84, TFXRoutineId::Corners, {1, 0, 0}, ""},
        {146, TFXRoutineId::SplitOpposites, {50, 61, 0}, ""},
        {197, TFXRoutineId::Lines, {61, 0, 0}, ""},
        {198, TFXRoutineId::Lines, {100, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        const auto* row = DispatchRowFor(c.number);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Routine, c.routine) << c.number;
        const auto args = EvaluateArgs(*row, 100, 61);
        EXPECT_EQ(args.Values, c.args) << c.number;
        EXPECT_EQ(args.Resource, c.resource) << c.number;
    }
}

TEST(FXCatalogue, EveryRowNamesAVariantNoOtherRowOfItsRoutineShares)
{
    for (int n = 1; n <= FXLastTransition; ++n) {
        const TFXDispatchRow& row = *DispatchRowFor(n);
        EXPECT_NE(row.Variant.Manner, TFXManner::None) << n;
        for (int other = 1; other < n; ++other) {
            const TFXDispatchRow& earlier = *DispatchRowFor(other);
            const bool same = earlier.Routine == row.Routine && earlier.Variant == row.Variant &&
                              earlier.Resource == row.Resource;
            EXPECT_FALSE(same) << other << " and " << n << " draw the same";
        }
    }
}

TEST(FXCatalogue, BitSetLayout)
{
    TFXTransitionBits bits{};
    SetTransitionEnabled(bits, 1, true);
    EXPECT_EQ(bits[0], 0x01);
    SetTransitionEnabled(bits, 202, true);
    EXPECT_EQ(bits[25], 0x02);
    SetTransitionEnabled(bits, 203, true); // no such transition: ignored
    SetTransitionEnabled(bits, 0, true);
    int enabled = 0;
    for (int n = 0; n <= 260; ++n)
        enabled += IsTransitionEnabled(bits, n) ? 1 : 0;
    EXPECT_EQ(enabled, 2);
    SetTransitionEnabled(bits, 1, false);
    EXPECT_EQ(bits[0], 0x00);
    EXPECT_TRUE(IsTransitionEnabled(bits, 202));
}

TEST(FXCatalogue, TreeListsCategoriesWithTheirTransitions)
{
    QTreeWidget tree;
    FillTransitionTree(&tree);
    FillTransitionTree(nullptr);
    ASSERT_EQ(tree.topLevelItemCount(), 27);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Lines");
    EXPECT_EQ(tree.topLevelItem(26)->text(0), "Miscellaneous");
    std::set<int> numbers;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const auto* root = tree.topLevelItem(i);
        EXPECT_FALSE(root->data(0, Qt::UserRole).isValid());
        for (int j = 0; j < root->childCount(); ++j)
            numbers.insert(root->child(j)->data(0, Qt::UserRole).toInt());
        if (root->text(0) == "Cutout") {
            ASSERT_EQ(root->childCount(), 1);
            EXPECT_EQ(root->child(0)->text(0), "Puzzle");
            EXPECT_EQ(root->child(0)->data(0, Qt::UserRole).toInt(), 104);
        }
    }
    EXPECT_EQ(numbers.size(), 202u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 202);
}
