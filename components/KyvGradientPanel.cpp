/*
 * Draws a panel widget in software. Each paint renders the whole widget into an RGB32 image and
 * copies that image to the screen. Paint runs the border, background and caption steps in that
 * order on one shared rectangle, and each step narrows the rectangle for the next. The constructor
 * routes the gradient's change notices to a repaint. Each setter repaints only when its stored
 * value actually changes.
 */
#include "components/KyvGradientPanel.h"

#include <array>

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include "components/KyvStoreIfChanged.h"

using platform::TColor;

namespace {

QRgb rgbOf(TColor color) { return platform::toQColor(color).rgb(); }

// A 3-D frame of the given width: top and left edges in one colour, bottom and right in the other; the
// rectangle shrinks by the width.
void frame3D(QImage& canvas, gdi::Rect& r, TColor topColor, TColor bottomColor, int width)
{
    const QRgb top = rgbOf(topColor);
    const QRgb bottom = rgbOf(bottomColor);
    // Each pass draws a one-pixel ring and insets r by one on every side. Example: r {0,0,10,6}
    // with width 2 ends as {2,2,8,4}. The loop stops once r is empty, so a width larger than half
    // the rectangle does no harm.
    for (int i = 0; i < width && !r.isEmpty(); ++i) {
        // Right and bottom are exclusive, so the last column and row drawn are one less than them.
        const int right = r.right - 1;
        const int lowest = r.bottom - 1;
        const std::array<QPoint, 3> topLeft{QPoint(r.left, lowest), QPoint(r.left, r.top), QPoint(right, r.top)};
        const std::array<QPoint, 3> bottomRight{QPoint(right, r.top), QPoint(right, lowest),
                                                QPoint(r.left - 1, lowest)};
        gdi::drawPolyline(canvas, topLeft, top);
        gdi::drawPolyline(canvas, bottomRight, bottom);
        r = r.inflated(-1, -1);
    }
}

void bevel(QImage& canvas, gdi::Rect& r, TPanelBevel kind, int width)
{
    // bvLowered puts the shadow at the top-left. Every other non-None kind, bvSpace included, is
    // drawn raised.
    if (kind == bvNone)
        return;
    if (kind == bvLowered)
        frame3D(canvas, r, platform::clBtnShadow, platform::clBtnHighlight, width);
    else
        frame3D(canvas, r, platform::clBtnHighlight, platform::clBtnShadow, width);
}

} // namespace

TKyvCustomGradientPanel::TKyvCustomGradientPanel(QWidget* Owner)
    : QWidget(Owner), gradient_(std::make_unique<TKyvGradient>(this))
{
    // The gradient passes this handler on to its colour list, so colour edits also trigger a
    // repaint.
    gradient_->SetOnChange([this](void*) { GradientChanged(); });
}

TKyvCustomGradientPanel::~TKyvCustomGradientPanel() = default;

void TKyvCustomGradientPanel::GradientChanged() { update(); }

void TKyvCustomGradientPanel::SetDefaultColor(TColor Value)
{
    if (defaultColor_ == Value)
        return;
    defaultColor_ = Value;
    // The default colour is the background only while the gradient has no colours, so otherwise
    // nothing visible changes.
    if (gradient_->GetColors().Count() == 0)
        update();
}

TColor TKyvCustomGradientPanel::GetColor() const
{
    const TKyvGradientColorList& colors = gradient_->GetColors();
    // GetColor also colours the flat border band drawn by PaintBorder.
    return colors.Count() > 0 ? colors.GetColor(0) : defaultColor_;
}

void TKyvCustomGradientPanel::SetColor(TColor Value)
{
    TKyvGradientColorList& colors = gradient_->GetColors();
    if (colors.Count() > 0) {
        if (colors.GetColor(0) == Value)
            return;
        colors.SetColor(0, Value);
    } else {
        // With no colours, the given colour becomes the gradient's first and only one, which
        // paints as a solid fill.
        colors.AddColor(Value);
    }
    GradientChanged();
}

void TKyvCustomGradientPanel::SetBevelOuter(TPanelBevel Value)
{
    if (StoreIfChanged(bevelOuter_, Value))
        update();
}
void TKyvCustomGradientPanel::SetBevelInner(TPanelBevel Value)
{
    if (StoreIfChanged(bevelInner_, Value))
        update();
}
void TKyvCustomGradientPanel::SetBevelWidth(int Value)
{
    // Bevel width is kept at 1 or more, and border width at 0 or more.
    if (StoreIfChanged(bevelWidth_, std::max(1, Value)))
        update();
}
void TKyvCustomGradientPanel::SetBorderWidth(int Value)
{
    if (StoreIfChanged(borderWidth_, std::max(0, Value)))
        update();
}
void TKyvCustomGradientPanel::SetAlignment(TAlignment Value)
{
    if (StoreIfChanged(alignment_, Value))
        update();
}
void TKyvCustomGradientPanel::SetCaption(const QString& Value)
{
    if (StoreIfChanged(caption_, Value))
        update();
}

void TKyvCustomGradientPanel::PaintBorder(QImage& Canvas, gdi::Rect& r) const
{
    // Example: a 100x40 panel with a raised outer bevel, border width 2, a lowered inner bevel and
    // bevel width 1 leaves r at {4,4,96,36}.
    bevel(Canvas, r, bevelOuter_, bevelWidth_);
    // Both edges use the same colour, so the band looks flat.
    frame3D(Canvas, r, GetColor(), GetColor(), borderWidth_);
    bevel(Canvas, r, bevelInner_, bevelWidth_);
}

void TKyvCustomGradientPanel::PaintBackground(QImage& Canvas, gdi::Rect& r) const
{
    if (gradient_->GetColors().Count() > 0)
        gradient_->Paint(Canvas, r);
    else
        gdi::fillRect(Canvas, r, rgbOf(defaultColor_));
}

void TKyvCustomGradientPanel::PaintCaption(QImage& Canvas, gdi::Rect& r) const
{
    if (caption_.isEmpty())
        return;
    const QFontMetrics metrics(font());
    const int h = metrics.height();
    // The rectangle shrinks to one line height, centred vertically. Example: top 10, bottom 50,
    // height 16 gives 22..38.
    r.top = (r.top + r.bottom - h) / 2;
    r.bottom = r.top + h;
    Qt::Alignment horizontal = Qt::AlignHCenter;
    // Any alignment other than left or right justify is centred. visualAlignment mirrors left and
    // right for right-to-left layouts.
    if (alignment_ == taLeftJustify)
        horizontal = Qt::AlignLeft;
    else if (alignment_ == taRightJustify)
        horizontal = Qt::AlignRight;
    QPainter painter(&Canvas);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Wide borders can push r past itself, so negative sizes are clamped to an empty box.
    const QRect box(r.left, r.top, std::max(0, r.width()), std::max(0, r.height()));
    painter.drawText(box, static_cast<int>(QStyle::visualAlignment(layoutDirection(), horizontal | Qt::AlignVCenter)) |
                              Qt::TextExpandTabs,
                     caption_);
}

void TKyvCustomGradientPanel::Paint(QImage& Canvas) const
{
    gdi::Rect r = gdi::bounds(Canvas);
    PaintBorder(Canvas, r);
    PaintBackground(Canvas, r);
    PaintCaption(Canvas, r);
}

QImage TKyvCustomGradientPanel::Render() const
{
    // A zero-sized widget yields a null image, and paintEvent then draws nothing.
    QImage canvas(size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return canvas;
    // The default colour is filled first, so anything the steps leave unpainted shows it. An
    // example is a gradient skipped mid-update.
    canvas.fill(rgbOf(defaultColor_));
    Paint(canvas);
    return canvas;
}

void TKyvCustomGradientPanel::paintEvent(QPaintEvent*)
{
    // The whole widget is rendered on every paint, whatever region the event names.
    const QImage canvas = Render();
    if (canvas.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, canvas);
}
