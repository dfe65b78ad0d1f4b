#include <vector>

#include <gtest/gtest.h>

#include "components/KyvGradientPanel.h"
#include "components/KyvGradientUtil.h"

using namespace platform;

namespace {

constexpr QRgb kUnpainted = 0xFF00FF00u;
constexpr TKyvGradientType kDirections[] = {gtNone,       gtHorizontal,  gtVertical,   gtCenter,
                                            gtRectangular, gtDiagTopLeft, gtDiagBotLeft};

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kUnpainted);
    return image;
}

QRgb rgbOf(TColor color) { return toQColor(color).rgb(); }

void setColors(TKyvGradient& gradient, const std::vector<TColor>& colors)
{
    gradient.GetColors().BeginUpdate();
    gradient.GetColors().Clear();
    for (TColor c : colors)
        gradient.GetColors().AddColor(c);
    gradient.GetColors().EndUpdate();
}

std::vector<TColor> grays(int count)
{
    std::vector<TColor> colors;
    for (int i = 0; i < count; ++i)
        colors.push_back(rgbColor(255 * i / (count - 1), 255 * i / (count - 1), 255 * i / (count - 1)));
    return colors;
}

TEST(KyvGradient, EveryDirectionCoversExactlyItsRectangleWhateverTheSizeAndColourCount)
{
    struct Case {
        gdi::Rect rect;
        int colors;
    };
    const Case cases[] = {
        {{3, 2, 4, 3}, 2},   {{3, 2, 3, 9}, 2},     {{3, 2, 6, 9}, 8},  {{2, 1, 5, 12}, 20},
        {{1, 1, 30, 4}, 8},  {{0, 0, 40, 30}, 3},   {{5, 4, 7, 25}, 5}, {{-10, -5, 50, 40}, 4},
        {{4, 4, 4, 4}, 8},   {{9, 9, 3, 3}, 2},
    };
    for (TKyvGradientType direction : kDirections) {
        for (const Case& c : cases) {
            TKyvGradient gradient;
            setColors(gradient, grays(c.colors));
            gradient.SetDirection(direction);
            QImage image = canvas(40, 30);
            gradient.Paint(image, c.rect);
            const gdi::Rect area = c.rect.intersected(gdi::bounds(image));
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(image.pixel(x, y) != kUnpainted, area.contains(x, y))
                        << "direction " << direction << " colours " << c.colors << " rect " << c.rect.left << ","
                        << c.rect.top << "," << c.rect.right << "," << c.rect.bottom << " at " << x << "," << y;
        }
    }
}

TEST(KyvGradient, OneColourFillsTheRectangleInEveryDirection)
{
    for (TKyvGradientType direction : kDirections) {
        TKyvGradient gradient;
        setColors(gradient, {clTeal});
        gradient.SetDirection(direction);
        QImage image = canvas(20, 10);
        gradient.Paint(image, {0, 0, 20, 10});
        QImage expected = canvas(20, 10);
        expected.fill(rgbOf(clTeal));
        EXPECT_EQ(image, expected) << direction;
    }
}

TEST(KyvGradient, LinearGradientsRunFromFirstToLastColourMonotonically)
{
    for (TKyvGradientType direction : {gtHorizontal, gtVertical}) {
        for (int length : {2, 3, 7, 101, 640}) {
            for (int count : {2, 3, 8}) {
                const bool horizontal = direction == gtHorizontal;
                TKyvGradient gradient;
                setColors(gradient, grays(count));
                gradient.SetDirection(direction);
                QImage image = horizontal ? canvas(length, 3) : canvas(3, length);
                gradient.Paint(image, gdi::bounds(image));
                auto at = [&](int i) { return qRed(horizontal ? image.pixel(i, 1) : image.pixel(1, i)); };
                EXPECT_EQ(at(0), 0) << direction << " " << length << " " << count;
                EXPECT_EQ(at(length - 1), 255) << direction << " " << length << " " << count;
                for (int i = 1; i < length; ++i)
                    ASSERT_GE(at(i), at(i - 1)) << direction << " " << length << " " << count << " at " << i;
            }
        }
    }
}

TEST(KyvGradient, ThreeColoursSplitOneHundredAndOnePixelsAtFifty)
{
    TKyvGradient gradient;
    setColors(gradient, {clRed, clLime, clBlue});
    QImage image = canvas(101, 2);
    gradient.Paint(image, {0, 0, 101, 2});
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(49, 0), qRgb(255 - 255 * 49 / 50, 255 * 49 / 50, 0));
    EXPECT_EQ(image.pixel(50, 0), qRgb(0, 255, 0));
    EXPECT_EQ(qBlue(image.pixel(51, 0)), 5);
    EXPECT_EQ(image.pixel(100, 0), qRgb(0, 0, 255));
}

TEST(KyvGradient, CentreAndRectangularGradientsBlendFromTheEdgeInward)
{
    for (TKyvGradientType direction : {gtCenter, gtRectangular}) {
        TKyvGradient gradient;
        setColors(gradient, {clBlack, clWhite});
        gradient.SetDirection(direction);
        QImage image = canvas(200, 100);
        gradient.Paint(image, {0, 0, 200, 100});
        // The outermost ring carries the first colour or, for rectangles, the first step beyond it.
        EXPECT_LE(qRed(image.pixel(0, 0)), 255 / 100) << direction;
        EXPECT_EQ(image.pixel(0, 50), image.pixel(0, 0)) << direction;
        EXPECT_GT(qRed(image.pixel(100, 50)), 240) << direction;
        for (int x = 1; x <= 100; ++x)
            ASSERT_GE(qRed(image.pixel(x, 50)), qRed(image.pixel(x - 1, 50))) << direction << " at " << x;
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(image.pixel(x, 50), image.pixel(199 - x, 50)) << direction << " symmetric at " << x;
    }
}

TEST(KyvGradient, DiagonalGradientsPutTheFirstColourOnTheirDiagonal)
{
    struct Case {
        TKyvGradientType direction;
        bool firstOnMainDiagonal;
    };
    for (const Case c : {Case{gtDiagTopLeft, true}, Case{gtDiagBotLeft, false}}) {
        TKyvGradient gradient;
        setColors(gradient, {clRed, clBlue});
        gradient.SetDirection(c.direction);
        QImage image = canvas(60, 40);
        gradient.Paint(image, {0, 0, 60, 40});
        const QPoint mainCorners[] = {{0, 0}, {59, 39}};
        const QPoint otherCorners[] = {{59, 0}, {0, 39}};
        for (QPoint p : mainCorners) {
            const QRgb px = image.pixel(p);
            EXPECT_EQ(qRed(px) > 200, c.firstOnMainDiagonal) << c.direction << " " << p.x() << "," << p.y();
            EXPECT_EQ(qBlue(px) > 200, !c.firstOnMainDiagonal) << c.direction << " " << p.x() << "," << p.y();
        }
        for (QPoint p : otherCorners) {
            const QRgb px = image.pixel(p);
            EXPECT_EQ(qRed(px) > 200, !c.firstOnMainDiagonal) << c.direction << " " << p.x() << "," << p.y();
            EXPECT_EQ(qBlue(px) > 200, c.firstOnMainDiagonal) << c.direction << " " << p.x() << "," << p.y();
        }
    }
}

TEST(KyvGradient, NothingIsPaintedWithoutColoursDuringAnUpdateOrForAnUnknownDirection)
{
    TKyvGradient gradient;
    QImage image = canvas(10, 10);
    gradient.Paint(image, {0, 0, 10, 10});
    EXPECT_EQ(image, canvas(10, 10));

    setColors(gradient, {clRed, clBlue});
    gradient.GetColors().BeginUpdate();
    gradient.Paint(image, {0, 0, 10, 10});
    EXPECT_EQ(image, canvas(10, 10));
    gradient.GetColors().EndUpdate();

    gradient.SetDirection(static_cast<TKyvGradientType>(7));
    gradient.Paint(image, {0, 0, 10, 10});
    EXPECT_EQ(image, canvas(10, 10));
}

TEST(KyvGradient, ChangeNoticesFollowTheListRules)
{
    TKyvGradient gradient;
    std::vector<void*> senders;
    gradient.SetOnChange([&](void* sender) { senders.push_back(sender); });

    gradient.GetColors().AddColor(clRed);
    EXPECT_EQ(senders.size(), 3u);
    senders.clear();
    gradient.GetColors().AddColor(clBlack);
    EXPECT_EQ(senders, (std::vector<void*>{&gradient.GetColors(), &gradient.GetColors()}));
    senders.clear();

    gradient.GetColors().BeginUpdate();
    gradient.GetColors().AddColor(clBlue);
    gradient.GetColors().SetColor(0, clLime);
    gradient.GetColors().Delete(1);
    EXPECT_TRUE(senders.empty());
    gradient.GetColors().EndUpdate();
    EXPECT_EQ(senders.size(), 1u);
    senders.clear();

    gradient.SetDirection(gtHorizontal);
    EXPECT_TRUE(senders.empty());
    gradient.SetDirection(gtCenter);
    EXPECT_EQ(senders, std::vector<void*>{&gradient});
    senders.clear();

    TKyvGradient source;
    setColors(source, {clAqua, clNavy, clMaroon});
    source.SetDirection(gtDiagBotLeft);
    gradient.Assign(source);
    EXPECT_EQ(senders.size(), 1u);
    EXPECT_EQ(gradient.GetDirection(), gtDiagBotLeft);
    ASSERT_EQ(gradient.GetColors().Count(), 3);
    EXPECT_EQ(gradient.GetColors().GetColor(2), clMaroon);
    EXPECT_THROW(gradient.GetColors().GetColor(3), std::out_of_range);
}

TEST(KyvGradientPanel, ShowsDefaultColourUntilTheGradientHasColours)
{
    TKyvGradientPanel panel;
    panel.resize(40, 20);
    panel.SetBevelOuter(bvNone);
    EXPECT_EQ(panel.GetColor(), clBtnFace);
    EXPECT_EQ(panel.Render().pixel(20, 10), rgbOf(clBtnFace));
    panel.SetDefaultColor(clYellow);
    EXPECT_EQ(panel.Render().pixel(20, 10), rgbOf(clYellow));

    panel.SetColor(clRed);
    EXPECT_EQ(panel.GetColor(), clRed);
    EXPECT_EQ(panel.GetGradient().GetColors().Count(), 1);
    EXPECT_EQ(panel.Render().pixel(20, 10), qRgb(255, 0, 0));

    panel.GetGradient().GetColors().AddColor(clBlue);
    const QImage image = panel.Render();
    EXPECT_EQ(image.pixel(0, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(39, 10), qRgb(0, 0, 255));

    panel.SetBevelOuter(bvRaised);
    panel.SetBevelWidth(2);
    const QImage bevelled = panel.Render();
    EXPECT_EQ(bevelled.pixel(0, 10), rgbOf(clBtnHighlight));
    EXPECT_EQ(bevelled.pixel(39, 10), rgbOf(clBtnShadow));
    EXPECT_EQ(bevelled.pixel(2, 10), qRgb(255, 0, 0));
}

} // namespace
