#include <gtest/gtest.h>

#include "components/KyvFrame.h"

namespace {

constexpr QRgb kOutside = 0xFF00FF00u;

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kOutside);
    return image;
}

QRgb gray(int level) { return qRgb(level, level, level); }

void configure(TKyvFrame& frame, TKyvFrameType type, int width, int depth)
{
    frame.SetEnabled(true);
    frame.SetType(type);
    frame.SetFrameWidth(width);
    frame.SetDepth(depth);
}

TEST(KyvFrame, PaintsOnlyInsideItsRectangle)
{
    struct Case {
        TKyvFrameType type;
        int width;
        int depth;
    };
    const Case cases[] = {
        {ftSolid, 1, 0},   {ftSolid, 40, 0},  {ftRaised, 4, 4},   {ftRaised, 2, 9},
        {ftRaised, 6, 30}, {ftRaised2, 4, 4}, {ftRaised2, 3, 12}, {ftRaised2, 1, 1},
    };
    const gdi::Rect rect{5, 6, 65, 46};
    for (const Case& c : cases) {
        TKyvFrame frame;
        configure(frame, c.type, c.width, c.depth);
        QImage image = canvas(70, 52);
        frame.Paint(image, rect);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (!rect.contains(x, y)) {
                    ASSERT_EQ(image.pixel(x, y), kOutside) << "type " << c.type << " depth " << c.depth << " at " << x
                                                           << "," << y;
                }
                painted += image.pixel(x, y) != kOutside;
            }
        EXPECT_GT(painted, 0);
    }
}

TEST(KyvFrame, DisabledFramePaintsNothing)
{
    for (TKyvFrameType type : {ftSolid, ftRaised, ftRaised2}) {
        TKyvFrame frame;
        configure(frame, type, 4, 4);
        frame.SetEnabled(false);
        QImage image = canvas(40, 30);
        frame.Paint(image, {0, 0, 40, 30});
        EXPECT_EQ(image, canvas(40, 30));
    }
}

TEST(KyvFrame, SolidFrameIsABandInsideTheRectangle)
{
    TKyvFrame frame;
    configure(frame, ftSolid, 3, 0);
    QImage image = canvas(110, 90);
    frame.Paint(image, {0, 0, 100, 80});
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 110; ++x) {
            const bool inRect = x < 100 && y < 80;
            const bool inBand = inRect && (x < 3 || y < 3 || x >= 97 || y >= 77);
            ASSERT_EQ(image.pixel(x, y), inBand ? gray(128) : kOutside) << x << "," << y;
        }
}

TEST(KyvFrame, RaisedFrameWithoutDepthLooksLikeTheSolidFrame)
{
    TKyvFrame solid;
    configure(solid, ftSolid, 5, 0);
    TKyvFrame raised;
    configure(raised, ftRaised, 5, 0);
    QImage a = canvas(50, 40);
    QImage b = canvas(50, 40);
    solid.Paint(a, {2, 2, 48, 38});
    raised.Paint(b, {2, 2, 48, 38});
    EXPECT_EQ(a, b);
}

TEST(KyvFrame, RaisedFrameShadesLightTopLeftAndDarkBottomRight)
{
    TKyvFrame frame;
    configure(frame, ftRaised, 8, 4);
    QImage image = canvas(100, 80);
    frame.Paint(image, {0, 0, 100, 80});
    // Outermost lines: band colour at the top and left, half-way to black at the right and bottom.
    EXPECT_EQ(image.pixel(50, 0), gray(128));
    EXPECT_EQ(image.pixel(0, 40), gray(128));
    EXPECT_EQ(image.pixel(99, 40), gray(64));
    EXPECT_EQ(image.pixel(50, 79), gray(64));
    // One step in, the light rises and the shadow eases toward the band colour.
    EXPECT_EQ(image.pixel(50, 1), gray(128 + 127 / 4));
    EXPECT_EQ(image.pixel(98, 40), gray(128 - 64 + 64 / 4));
    // The inner edges swap light and dark.
    EXPECT_EQ(image.pixel(50, 8), gray(64));
    EXPECT_EQ(image.pixel(91, 40), gray(128));
    // Where light meets dark at a corner the pixel lies between them.
    const int corner = qRed(image.pixel(0, 79));
    EXPECT_GT(corner, 64);
    EXPECT_LT(corner, 128);
}

TEST(KyvFrame, DoubleRaisedFrameHasALightOuterAndADarkInnerRingOnAllSides)
{
    TKyvFrame frame;
    configure(frame, ftRaised2, 8, 4);
    QImage image = canvas(100, 80);
    frame.Paint(image, {0, 0, 100, 80});
    const QRgb light = gray(128 + 127 / 4);
    for (QPoint p : {QPoint(50, 1), QPoint(1, 40), QPoint(98, 40), QPoint(50, 78)})
        EXPECT_EQ(image.pixel(p), light) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(50, 8), QPoint(8, 40), QPoint(91, 40), QPoint(50, 71)})
        EXPECT_EQ(image.pixel(p), gray(64)) << p.x() << "," << p.y();
}

TEST(KyvFrame, ChangeNoticesFireOnlyForRealChanges)
{
    TKyvFrame frame;
    int notices = 0;
    void* sender = nullptr;
    frame.SetOnChange([&](void* s) {
        ++notices;
        sender = s;
    });
    frame.SetDepth(0);
    frame.SetEnabled(false);
    frame.SetFrameWidth(1);
    frame.SetColor(platform::clGray);
    frame.SetType(ftSolid);
    EXPECT_EQ(notices, 0);
    frame.SetColor(platform::clRed);
    frame.SetType(ftRaised2);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(sender, &frame);

    TKyvFrame other;
    configure(other, ftRaised, 7, 3);
    other.SetShadow(platform::clNavy);
    notices = 0;
    frame.Assign(other);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(frame.GetFrameWidth(), 7);
    EXPECT_EQ(frame.GetShadow(), platform::clNavy);
    EXPECT_EQ(frame.GetType(), ftRaised);
    EXPECT_FALSE(other.GetOnChange());
}

} // namespace
