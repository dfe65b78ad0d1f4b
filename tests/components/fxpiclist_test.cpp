#include <stdexcept>

#include <gtest/gtest.h>

#include "components/KyvFXPicList.h"
#include "components/KyvFXPictureCut.h"
#include "support/SolidImage.h"

using testsupport::Solid;

namespace {

struct CountingList {
    TKyvFXPictureList list;
    int notices = 0;
    CountingList()
    {
        list.OnChange = [this](TKyvFXPictureList& sender) {
            EXPECT_EQ(&sender, &list);
            ++notices;
        };
    }
};

} // namespace

TEST(FXPictureList, EachChangeNotifiesOnce)
{
    CountingList c;
    auto& item = c.list.Add();
    EXPECT_EQ(c.notices, 1);
    EXPECT_FALSE(item.HasGraphic());
    item.SetPicture(Solid(2, 3, 0xFF0000FF));
    EXPECT_EQ(c.notices, 2);
    c.list.AddPicture(Solid(4, 4, 0xFF00FF00));
    EXPECT_EQ(c.notices, 3);
    c.list.Delete(0);
    EXPECT_EQ(c.notices, 4);
    EXPECT_EQ(c.list.GetPicture(0).size(), QSize(4, 4));
    c.list.Items(0).Assign(nullptr);
    EXPECT_EQ(c.notices, 5);
    EXPECT_FALSE(c.list.Items(0).HasGraphic());
    c.list.Clear();
    EXPECT_EQ(c.notices, 6);
    c.list.Clear(); // nothing to clear
    EXPECT_EQ(c.notices, 6);
}

TEST(FXPictureList, UpdateBracketsGiveOneNotice)
{
    CountingList c;
    c.list.BeginUpdate();
    c.list.BeginUpdate();
    for (int i = 0; i < 3; ++i)
        c.list.Add().SetPicture(Solid(1, 1, 0xFFFFFFFF));
    c.list.EndUpdate();
    EXPECT_EQ(c.notices, 0);
    c.list.EndUpdate();
    EXPECT_EQ(c.notices, 1);
    EXPECT_EQ(c.list.Count(), 3);
}

TEST(FXPictureList, AssignCopiesPicturesWithOneNotice)
{
    TKyvFXPictureList source;
    for (QRgb color : {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u})
        source.AddPicture(Solid(1, 1, color));
    CountingList c;
    c.list.Add();
    c.notices = 0;
    c.list.Assign(source);
    EXPECT_EQ(c.notices, 1);
    ASSERT_EQ(c.list.Count(), 4);
    EXPECT_EQ(c.list.GetPicture(3).pixel(0, 0), 0xFF000004u);
    source.SetPicture(3, Solid(1, 1, 0xFF0000AA));
    EXPECT_EQ(c.list.GetPicture(3).pixel(0, 0), 0xFF000004u);
    c.list.Assign(c.list);
    EXPECT_EQ(c.list.Count(), 4);
}

TEST(FXPictureList, AnItemHoldsEitherAWholePictureOrACutOfIt)
{
    auto cut = std::make_shared<TFXPictureCut>();
    cut->FullSize = QSize(5000, 4000);
    CountingList c;
    auto& item = c.list.Add();
    item.SetPicture(Solid(2, 3, 0xFF0000FF));
    item.SetCut(cut);
    EXPECT_EQ(c.notices, 3);
    EXPECT_TRUE(item.HasGraphic()) << "even a cut with nothing left to show";
    EXPECT_TRUE(item.Picture().isNull());
    EXPECT_EQ(item.Size(), QSize(5000, 4000));

    TKyvFXPictureList copy;
    copy.Assign(c.list);
    c.list.Add().Assign(&item);
    for (const TKyvFXPictureItem* other : {&copy.Items(0), &c.list.Items(1)})
        EXPECT_EQ(other->Cut(), cut);

    item.SetPicture(Solid(2, 3, 0xFF0000FF));
    EXPECT_EQ(item.Cut(), nullptr);
    EXPECT_EQ(item.Size(), QSize(2, 3));
}

TEST(FXPictureList, BadIndexThrows)
{
    TKyvFXPictureList list;
    list.Add();
    EXPECT_THROW(list.GetPicture(1), std::out_of_range);
    EXPECT_THROW(list.GetPicture(-1), std::out_of_range);
    EXPECT_THROW(list.Delete(5), std::out_of_range);
    EXPECT_EQ(list.Count(), 1);
}
