#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "components/Kyv3DLabel.h"
#include "components/KyvFontCommon.h"

using namespace platform;

namespace {

constexpr TColor kBack = rgbColor(255, 255, 200);
constexpr TColor kFace = rgbColor(200, 0, 0);
constexpr TColor kDepth = rgbColor(0, 0, 255);

// Crisp glyphs, so every pixel is exactly the face, the depth or the background colour.
QFont crispFont(int pixelSize = 30)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

struct Boxes {
    QRect face;
    QRect depth;
};

QRect boxOf(const QImage& image, TColor color)
{
    const QRgb wanted = toQColor(color).rgb();
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

QImage render(TKyvCustom3DLabel& label)
{
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

Boxes boxesOf(TKyvCustom3DLabel& label)
{
    const QImage image = render(label);
    return {boxOf(image, kFace), boxOf(image, kDepth)};
}

// A period of a bold face is a small filled square: copies 8 pixels away never touch the face.
void setUp(TKyv3DLabel& label, TKyv3DDirection dir, TKyv3DType type, int size, const QString& caption = ".")
{
    label.SetFont(crispFont());
    label.SetColor(kBack);
    label.SetFontColor(kFace);
    label.SetDepthColor(kDepth);
    label.SetDepthType(type);
    label.SetDepthDir(dir);
    label.SetDepthSize(size);
    label.SetCaption(caption);
}

struct Step {
    int dx;
    int dy;
};
constexpr Step kSteps[] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};

QPoint centreOf(const QRect& r) { return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2); }

} // namespace

TEST(Label3D, EveryDirectionAndTypePlacesFaceAndCopies)
{
    constexpr int depth = 8;
    for (int dir = dirLeftTop; dir <= dirBottom; ++dir) {
        for (TKyv3DType type : {dtShadow, dtBlock}) {
            SCOPED_TRACE(testing::Message() << "direction " << dir << " type " << type);
            const Step s = kSteps[dir];
            TKyv3DLabel plain;
            setUp(plain, TKyv3DDirection(dir), type, 0);
            TKyv3DLabel label;
            setUp(label, TKyv3DDirection(dir), type, depth);

            const QRect plainFace = boxesOf(plain).face;
            const Boxes b = boxesOf(label);
            ASSERT_FALSE(plainFace.isEmpty());
            EXPECT_TRUE(boxesOf(plain).depth.isEmpty());
            // The face makes room for a depth that goes left or up.
            EXPECT_EQ(b.face.topLeft() - plainFace.topLeft(), QPoint(s.dx < 0 ? depth : 0, s.dy < 0 ? depth : 0));
            EXPECT_EQ(b.face.size(), plainFace.size());
            // The farthest copy is exactly depth pixels away from the face.
            ASSERT_FALSE(b.depth.isEmpty());
            if (s.dx > 0) {
                EXPECT_EQ(b.depth.right(), b.face.right() + depth);
            }
            if (s.dx < 0) {
                EXPECT_EQ(b.depth.left(), b.face.left() - depth);
            }
            if (s.dx == 0) {
                EXPECT_EQ(b.depth.left(), b.face.left());
            }
            if (s.dy > 0) {
                EXPECT_EQ(b.depth.bottom(), b.face.bottom() + depth);
            }
            if (s.dy < 0) {
                EXPECT_EQ(b.depth.top(), b.face.top() - depth);
            }
            if (s.dy == 0) {
                EXPECT_EQ(b.depth.top(), b.face.top());
            }
            // Just beyond the face a block is solid, a shadow leaves a gap.
            const QImage image = render(label);
            const QPoint c = centreOf(b.face);
            const QPoint beyond(s.dx > 0 ? b.face.right() + 1 : s.dx < 0 ? b.face.left() - 1 : c.x(),
                                s.dy > 0 ? b.face.bottom() + 1 : s.dy < 0 ? b.face.top() - 1 : c.y());
            const TColor expected = type == dtBlock ? kDepth : kBack;
            EXPECT_EQ(image.pixel(beyond) & 0xFFFFFF, toQColor(expected).rgb() & 0xFFFFFF);
            EXPECT_EQ(image.pixel(c) & 0xFFFFFF, toQColor(kFace).rgb() & 0xFFFFFF);
            // Auto size covers the face and the deepest copy.
            EXPECT_EQ(label.size() - plain.size(), QSize(depth * std::abs(s.dx), depth * std::abs(s.dy)));
        }
    }
}

TEST(Label3D, DepthSizesMeasureAndDraw)
{
    struct Case {
        int size;
        QPoint faceShift; // against a plain label, dirLeftTop
        bool copies;
    };
    const Case cases[] = {{0, {0, 0}, false}, {1, {1, 1}, true}, {3, {3, 3}, true}, {-2, {-2, -2}, false}};
    TKyv3DLabel plain;
    // A leading blank keeps the face clear of the left edge when it moves left.
    setUp(plain, dirLeftTop, dtBlock, 0, "  Hi");
    plain.SetAutoSize(false);
    plain.resize(120, 60);
    const QRect plainFace = boxesOf(plain).face;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TKyv3DLabel label;
        setUp(label, dirLeftTop, dtBlock, c.size, "  Hi");
        label.SetAutoSize(false);
        label.resize(120, 60);
        const Boxes b = boxesOf(label);
        EXPECT_EQ(b.face.topLeft() - plainFace.topLeft(), c.faceShift);
        EXPECT_EQ(!b.depth.isEmpty(), c.copies);
    }
}

TEST(Label3D, BadSettingsValuesAreBounded)
{
    TKyv3DLabel label;
    setUp(label, TKyv3DDirection(42), dtBlock, 5);
    EXPECT_TRUE(boxesOf(label).depth.isEmpty()) << "an unknown direction draws no depth";
    EXPECT_FALSE(boxesOf(label).face.isEmpty());

    label.SetDepthDir(dirRight);
    label.SetDepthSize(1'000'000'000);
    EXPECT_EQ(label.DepthSize(), TKyvCustom3DLabel::kMaxDepthSize);
    label.SetDepthSize(-1'000'000'000);
    EXPECT_EQ(label.DepthSize(), -TKyvCustom3DLabel::kMaxDepthSize);
}

TEST(Label3D, FontNamesFromSettings)
{
    TKyv3DLabel label;
    setUp(label, dirRightBottom, dtShadow, 2, "Ab");

    QFont stored = crispFont();
    stored.setFamily(QStringLiteral("Arial"));
    label.SetFont(stored);
    EXPECT_EQ(label.Font().family(), QStringLiteral("Arial")) << "a missing family keeps its stored name";
    EXPECT_FALSE(QFontInfo(label.Font()).family().isEmpty());
    EXPECT_FALSE(boxesOf(label).face.isEmpty()) << "drawn with the substitute";

    for (const QString& bad : {QString(), QStringLiteral("\x01\x02"), QString(4000, QLatin1Char('x'))}) {
        QFont broken = crispFont();
        broken.setFamily(bad);
        label.SetFont(broken);
        EXPECT_TRUE(IsUsableFontName(label.Font().family()));
    }
}

TEST(Label3D, TransparentLabelLeavesTheBackground)
{
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        QWidget parent;
        parent.resize(200, 100);
        parent.setAutoFillBackground(true);
        QPalette green = parent.palette();
        green.setColor(QPalette::Window, QColor(0, 255, 0));
        parent.setPalette(green);
        TKyv3DLabel label(&parent);
        setUp(label, dirRightBottom, dtShadow, 2, ".");
        label.SetAutoSize(false);
        label.setGeometry(10, 10, 100, 60);
        label.SetTransparent(transparent);
        const QImage image = parent.grab().toImage();
        const QRgb corner = image.pixel(label.x() + label.width() - 2, label.y() + label.height() - 2) & 0xFFFFFF;
        EXPECT_EQ(corner, (transparent ? QColor(0, 255, 0) : toQColor(kBack)).rgb() & 0xFFFFFF);
        EXPECT_FALSE(boxOf(image, kFace).isEmpty());
    }
}

TEST(Label3D, AlignmentLayoutAndWordWrap)
{
    struct Case {
        TAlignment alignment;
        TTextLayout layout;
        Qt::LayoutDirection direction;
        bool nearLeft, nearRight, nearTop, nearBottom;
    };
    const Case cases[] = {
        {taLeftJustify, tlTop, Qt::LeftToRight, true, false, true, false},
        {taRightJustify, tlBottom, Qt::LeftToRight, false, true, false, true},
        {taCenter, tlCenter, Qt::LeftToRight, false, false, false, false},
        {taLeftJustify, tlTop, Qt::RightToLeft, false, true, true, false},
        {taRightJustify, tlTop, Qt::RightToLeft, true, false, true, false},
        {taCenter, tlCenter, Qt::RightToLeft, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << int(c.alignment) << " direction " << int(c.direction));
        TKyv3DLabel label;
        label.setLayoutDirection(c.direction);
        setUp(label, dirRightBottom, dtShadow, 0, "X");
        label.SetAutoSize(false);
        label.resize(300, 200);
        label.SetAlignment(c.alignment);
        label.SetLayout(c.layout);
        const QRect face = boxesOf(label).face;
        EXPECT_EQ(face.left() < 20, c.nearLeft);
        EXPECT_EQ(face.right() > 280, c.nearRight);
        EXPECT_EQ(face.top() < 20, c.nearTop);
        EXPECT_EQ(face.bottom() > 180, c.nearBottom);
        if (c.alignment == taCenter) {
            EXPECT_NEAR(face.center().x(), 150, 3);
            EXPECT_NEAR(face.center().y(), 100, 8);
        }
    }

    TKyv3DLabel wrapped;
    setUp(wrapped, dirRightBottom, dtShadow, 0, "word word word word");
    wrapped.SetAutoSize(false);
    wrapped.resize(120, 200);
    const int oneLine = boxesOf(wrapped).face.height();
    wrapped.SetWordWrap(true);
    EXPECT_GT(boxesOf(wrapped).face.height(), 2 * oneLine);
    wrapped.SetAutoSize(true);
    EXPECT_LE(wrapped.width(), 120);
    EXPECT_GT(wrapped.height(), 3 * QFontMetrics(crispFont()).height() - 1);
}

// A word wider than the line is broken where it reaches the edge, as the system's word break does; the other
// words still break between them, and an accelerator's '&' takes no room and is never parted from its letter.
TEST(Label3D, WordWrapBreaksAWordWiderThanTheLineAtItsEdge)
{
    const QString word(40, QLatin1Char('W'));
    struct Case {
        QString caption;
        bool accelerators;
    };
    const Case cases[] = {
        {word, false},
        {"Trip to " + word + " and back", false},
        {"Trip to " + word.left(7) + "&" + word.mid(7) + " and back", true},
    };
    const int lineHeight = QFontMetrics(crispFont()).height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        TKyv3DLabel label;
        setUp(label, dirRightBottom, dtShadow, 0, c.caption);
        label.SetShowAccelChar(c.accelerators);
        label.SetAutoSize(false);
        label.resize(200, 400);
        label.SetWordWrap(true);
        label.SetAutoSize(true);
        EXPECT_LE(label.width(), 200);
        EXPECT_GE(label.height(), 5 * lineHeight) << "forty W are more than five lines of 200 pixels";
        const QRect face = boxesOf(label).face;
        EXPECT_LE(face.right(), label.width() - 1);
        EXPECT_GT(face.width(), 150) << "the broken word fills its lines up to the edge";

        if (c.accelerators) {
            TKyv3DLabel plain;
            setUp(plain, dirRightBottom, dtShadow, 0, QString(c.caption).remove(QLatin1Char('&')));
            plain.SetShowAccelChar(false);
            plain.SetAutoSize(false);
            plain.resize(200, 400);
            plain.SetWordWrap(true);
            plain.SetAutoSize(true);
            EXPECT_EQ(label.size(), plain.size());
        }
    }
}

TEST(Label3D, AutoSizeKeepsTheRightEdgeOfARightOrCentredLabel)
{
    for (TAlignment alignment : {taLeftJustify, taRightJustify, taCenter}) {
        TKyv3DLabel label;
        setUp(label, dirRightBottom, dtShadow, 0, "a");
        label.SetAlignment(alignment);
        label.move(100, 10);
        const QRect before = label.geometry();
        label.SetCaption("a much longer caption");
        if (alignment == taLeftJustify)
            EXPECT_EQ(label.geometry().left(), before.left());
        else
            EXPECT_EQ(label.geometry().right(), before.right());
        EXPECT_GT(label.width(), before.width());
    }
}

TEST(Label3D, EmptyCaptionMeasuresOneLineAndDisabledLooks)
{
    TKyv3DLabel label;
    label.SetFont(crispFont());
    label.SetCaption("x");
    label.SetCaption("");
    EXPECT_EQ(label.height(), QFontMetrics(crispFont()).height() + 1) << "a blank line plus the depth";

    TKyv3DLabel engraved;
    setUp(engraved, dirLeftTop, dtShadow, 0, ".");
    engraved.setEnabled(false);
    const QImage image = render(engraved);
    const QRect shadow = boxOf(image, clBtnShadow);
    ASSERT_FALSE(shadow.isEmpty());
    EXPECT_EQ(image.pixel(shadow.bottomRight() + QPoint(1, 1)) & 0xFFFFFF,
              toQColor(clBtnHighlight).rgb() & 0xFFFFFF);

    TKyv3DLabel disabledDepth;
    setUp(disabledDepth, dirRight, dtShadow, 8, ".");
    disabledDepth.setEnabled(false);
    const QImage image2 = render(disabledDepth);
    EXPECT_FALSE(boxOf(image2, kDepth).isEmpty());
    EXPECT_FALSE(boxOf(image2, clBtnShadow).isEmpty());
    EXPECT_TRUE(boxOf(image2, kFace).isEmpty());
}

TEST(Label3D, AcceleratorsAndFocusControl)
{
    TKyv3DLabel label;
    setUp(label, dirRightBottom, dtShadow, 0, "&&");
    const int escaped = label.width();
    label.SetShowAccelChar(false);
    label.Loaded();
    EXPECT_GT(label.width(), escaped) << "without prefix processing both ampersands are drawn";

    auto* edit = new QLineEdit;
    label.SetFocusControl(edit);
    EXPECT_EQ(label.FocusControl(), edit);
    delete edit;
    EXPECT_EQ(label.FocusControl(), nullptr);
}

TEST(Label3D, MouseEventsGoToReceiversOrOnToTheParent)
{
    // Records the presses that reach it.
    struct Parent : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } parent;
    TKyv3DLabel label(&parent);
    label.SetCaption("x");
    auto press = [&label] {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &up);
    };
    press();
    EXPECT_EQ(parent.presses, 1);

    int downs = 0;
    int clicks = 0;
    QObject::connect(&label, &TKyv3DLabel::OnMouseDown, [&](QMouseEvent*) { ++downs; });
    QObject::connect(&label, &TKyv3DLabel::OnClick, [&] { ++clicks; });
    press();
    EXPECT_EQ(parent.presses, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 1);
}
