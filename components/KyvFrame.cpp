/*
 * Holds a frame's settings behind TKyvFrameImpl and paints them into a QImage with the gdi
 * helpers, every stroke clipped to the rectangle given. Each setter notifies onChange only after a
 * real change, and Assign copies the drawing settings and then notifies. Paint first lays a solid
 * band frameWidth wide; the raised types then draw depth lines over it, graded between the band
 * colour and the highlight or shadow colour by shadowShade and highlightShade. Raised shades the
 * outer top-left and inner bottom-right light and the other two edges dark, with corner pixels
 * blended; Raised2 draws whole rings instead, light outside and dark inside.
 */
#include "components/KyvFrame.h"

#include <algorithm>
#include <array>

#include "components/KyvStoreIfChanged.h"

using platform::TColor;

// Owner and onChange are not copied by Assign; the rest are the drawing settings.
struct TKyvFrameImpl {
    TKyvFXImage* owner = nullptr;
    int depth = 0;
    bool enabled = false;
    int frameWidth = 1;
    TColor color = platform::clGray;
    TColor highlight = platform::clWhite;
    TColor shadow = platform::clBlack;
    TKyvFrameType type = ftSolid;
    TNotifyEvent onChange;
};

namespace {

// Shading works on the bytes of the stored colour values; system colours are not translated.
struct Channels {
    int red = 0;
    int green = 0;
    int blue = 0;

    // Red is the lowest byte, then green, then blue; 0x0000FF gives red 255, and bits above the
    // third byte are not read.
    static Channels of(TColor color) { return {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF}; }
    // Each channel is clamped into 0..255 before the QRgb is built.
    QRgb rgb() const { return qRgb(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255)); }
};

template <typename Shade>
Channels perChannel(Shade shade, const Channels& a, const Channels& b)
{
    return {shade(a.red, b.red), shade(a.green, b.green), shade(a.blue, b.blue)};
}

// The shadow lines darken from half-way toward the shadow colour back to the band colour.
QRgb shadowShade(const Channels& color, const Channels& shadow, int step, int depth)
{
    return perChannel(
               [&](int c, int sh) {
                   // Half the way to the shadow colour, truncated toward zero: c 128 and shadow 0
                   // give s -64, so with depth 4 the steps 0 to 3 give 64, 80, 96 and 112, darkest
                   // at step 0.
                   const int s = (sh - c) / 2;
                   return c + s - step * s / depth;
               },
               color, shadow)
        .rgb();
}

// The light rises from the band colour toward the middle of the bevel and falls again.
QRgb highlightShade(const Channels& color, const Channels& highlight, int step, int depth)
{
    const int half = depth / 2;
    return perChannel(
               [&](int c, int hi) {
                   const int g = hi - c;
                   // Rises from the band colour until half the depth, then falls: c 128, highlight
                   // 255, depth 4 give 128, 159, 192 and 160.
                   return step < half ? c + step * g / depth : c + g - step * g / depth;
               },
               color, highlight)
        .rgb();
}

QRgb average(QRgb a, QRgb b)
{
    // Mean of each channel; qRgb makes the result opaque.
    return qRgb((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2);
}

void blendCorner(QImage& canvas, const gdi::Rect& clip, QPoint at, QPoint first, QPoint second)
{
    // Only the corner itself is checked against the clip before it is written.
    if (!clip.contains(at.x(), at.y()))
        return;
    gdi::setPixel(canvas, at.x(), at.y(),
                  average(gdi::pixel(canvas, first.x(), first.y()), gdi::pixel(canvas, second.x(), second.y())));
}

// The bevel lines are laid out on the outermost pixel column and row that still belong to the rectangle,
// so the darkest line is seen and nothing lands on the neighbour's pixels.
struct Edges {
    int L, T, R, B;
    // Right and bottom are exclusive, so a rectangle from 0 to 10 gives R 9.
    static Edges of(const gdi::Rect& rect) { return {rect.left, rect.top, rect.right - 1, rect.bottom - 1}; }
};

} // namespace

TKyvFrame::TKyvFrame(TKyvFXImage* Owner) : impl_(std::make_unique<TKyvFrameImpl>()) { impl_->owner = Owner; }

TKyvFrame::~TKyvFrame() = default;

TKyvFXImage* TKyvFrame::GetOwner() const { return impl_->owner; }

void TKyvFrame::Changed()
{
    if (impl_->onChange)
        impl_->onChange(this);
}

int TKyvFrame::GetDepth() const { return impl_->depth; }
void TKyvFrame::SetDepth(int Value)
{
    // The notification is sent only when StoreIfChanged reports that it stored the value; the
    // other setters follow the same rule.
    if (StoreIfChanged(impl_->depth, Value))
        Changed();
}
bool TKyvFrame::GetEnabled() const { return impl_->enabled; }
void TKyvFrame::SetEnabled(bool Value)
{
    if (StoreIfChanged(impl_->enabled, Value))
        Changed();
}
int TKyvFrame::GetFrameWidth() const { return impl_->frameWidth; }
void TKyvFrame::SetFrameWidth(int Value)
{
    if (StoreIfChanged(impl_->frameWidth, Value))
        Changed();
}
TColor TKyvFrame::GetColor() const { return impl_->color; }
void TKyvFrame::SetColor(TColor Value)
{
    if (StoreIfChanged(impl_->color, Value))
        Changed();
}
TColor TKyvFrame::GetHighlight() const { return impl_->highlight; }
void TKyvFrame::SetHighlight(TColor Value)
{
    if (StoreIfChanged(impl_->highlight, Value))
        Changed();
}
TColor TKyvFrame::GetShadow() const { return impl_->shadow; }
void TKyvFrame::SetShadow(TColor Value)
{
    if (StoreIfChanged(impl_->shadow, Value))
        Changed();
}
TKyvFrameType TKyvFrame::GetType() const { return impl_->type; }
void TKyvFrame::SetType(TKyvFrameType Value)
{
    if (StoreIfChanged(impl_->type, Value))
        Changed();
}
const TNotifyEvent& TKyvFrame::GetOnChange() const { return impl_->onChange; }
void TKyvFrame::SetOnChange(TNotifyEvent Value) { impl_->onChange = std::move(Value); }

void TKyvFrame::Assign(const TKyvFrame& Source)
{
    // Assigning a frame to itself copies nothing but still notifies.
    if (&Source == this) {
        Changed();
        return;
    }
    // Owner and onChange stay as they are.
    impl_->depth = Source.impl_->depth;
    impl_->enabled = Source.impl_->enabled;
    impl_->frameWidth = Source.impl_->frameWidth;
    impl_->color = Source.impl_->color;
    impl_->highlight = Source.impl_->highlight;
    impl_->shadow = Source.impl_->shadow;
    impl_->type = Source.impl_->type;
    Changed();
}

void TKyvFrame::Paint(QImage& Canvas, const gdi::Rect& Rect) const
{
    // A disabled frame, a null canvas or an empty rectangle draws nothing.
    if (!impl_->enabled || Canvas.isNull() || Rect.isEmpty())
        return;
    switch (impl_->type) {
    case ftSolid: PaintSolid(Canvas, Rect); break;
    case ftRaised: PaintRaised(Canvas, Rect); break;
    case ftRaised2: PaintRaised2(Canvas, Rect); break;
    }
}

void TKyvFrame::PaintSolid(QImage& Canvas, const gdi::Rect& Rect) const
{
    // A pen never draws thinner than one pixel.
    const int fw = std::max(1, impl_->frameWidth);
    const QRgb color = platform::toQColor(impl_->color).rgb();
    // Top, bottom, left and right bands overlap at the corners; intersecting each with Rect keeps
    // a width larger than half the rectangle inside it.
    const gdi::Rect bands[] = {
        {Rect.left, Rect.top, Rect.right, Rect.top + fw},
        {Rect.left, Rect.bottom - fw, Rect.right, Rect.bottom},
        {Rect.left, Rect.top, Rect.left + fw, Rect.bottom},
        {Rect.right - fw, Rect.top, Rect.right, Rect.bottom},
    };
    for (const gdi::Rect& band : bands)
        gdi::fillRect(Canvas, band.intersected(Rect), color);
}

void TKyvFrame::PaintRaised(QImage& Canvas, const gdi::Rect& Rect) const
{
    // The bevel lines are drawn over the solid band, so a frame of depth 0 or less looks solid.
    PaintSolid(Canvas, Rect);
    const int D = impl_->depth;
    if (D <= 0)
        return;
    const auto [L, T, R, B] = Edges::of(Rect);
    // Unlike PaintSolid, the width is not raised to at least 1 here.
    const int FW = impl_->frameWidth;
    const Channels color = Channels::of(impl_->color);
    const Channels shadow = Channels::of(impl_->shadow);
    const Channels highlight = Channels::of(impl_->highlight);

    // Step 0 gives the darkest line at the inner top-left edge (inset by FW) and the outer
    // bottom-right edge; each later step moves one pixel toward the other side of the band.
    for (int i = 0; i < D; ++i) {
        const QRgb shade = shadowShade(color, shadow, i, D);
        const std::array<QPoint, 3> innerTopLeft{QPoint(L + FW - i, B - FW + i), QPoint(L + FW - i, T + FW - i),
                                                 QPoint(R - FW + i, T + FW - i)};
        const std::array<QPoint, 3> outerBottomRight{QPoint(R - i, T + i), QPoint(R - i, B - i), QPoint(L + i, B - i)};
        gdi::drawPolyline(Canvas, innerTopLeft, shade, Rect);
        gdi::drawPolyline(Canvas, outerBottomRight, shade, Rect);
    }
    // Light lines come after the dark ones and cover them where they cross.
    for (int j = 0; j < D; ++j) {
        const QRgb shade = highlightShade(color, highlight, j, D);
        const std::array<QPoint, 3> outerTopLeft{QPoint(L + j, B - j), QPoint(L + j, T + j), QPoint(R - j, T + j)};
        const std::array<QPoint, 3> innerBottomRight{QPoint(R - FW + j, T + FW - j), QPoint(R - FW + j, B - FW + j),
                                                     QPoint(L + FW - j, B - FW + j)};
        gdi::drawPolyline(Canvas, outerTopLeft, shade, Rect);
        gdi::drawPolyline(Canvas, innerBottomRight, shade, Rect);

        // Where a light edge meets a dark one, the corner pixel takes the middle of its two neighbours.
        const QPoint bottomLeftOuter(L + j, B - j);
        const QPoint bottomLeftInner(L + FW - j, B - FW + j);
        const QPoint topRightOuter(R - j, T + j);
        const QPoint topRightInner(R - FW + j, T + FW - j);
        // A bottom-left corner averages its right and upper neighbours, a top-right corner its
        // left and lower ones.
        for (const QPoint& p : {bottomLeftOuter, bottomLeftInner})
            blendCorner(Canvas, Rect, p, p + QPoint(1, 0), p + QPoint(0, -1));
        for (const QPoint& p : {topRightOuter, topRightInner})
            blendCorner(Canvas, Rect, p, p + QPoint(-1, 0), p + QPoint(0, 1));
    }
}

void TKyvFrame::PaintRaised2(QImage& Canvas, const gdi::Rect& Rect) const
{
    // Raised2 draws closed rings: highlight-shaded ones stepping inward from the outer edge, then
    // shadow-shaded ones stepping outward from the inner edge.
    PaintSolid(Canvas, Rect);
    const int D = impl_->depth;
    if (D <= 0)
        return;
    const auto [L, T, R, B] = Edges::of(Rect);
    const int FW = impl_->frameWidth;
    const Channels color = Channels::of(impl_->color);

    for (int i = 0; i < D; ++i) {
        const QRgb shade = highlightShade(color, Channels::of(impl_->highlight), i, D);
        // The fifth point repeats the first so the ring closes.
        const std::array<QPoint, 5> ring{QPoint(L + i, B - i), QPoint(L + i, T + i), QPoint(R - i, T + i),
                                         QPoint(R - i, B - i), QPoint(L + i, B - i)};
        gdi::drawPolyline(Canvas, ring, shade, Rect);
    }
    // The inner rings are drawn last, so where the two sets meet within a narrow band the dark
    // ones show.
    for (int j = 0; j < D; ++j) {
        const QRgb shade = shadowShade(color, Channels::of(impl_->shadow), j, D);
        const std::array<QPoint, 5> ring{QPoint(L + FW - j, B - FW + j), QPoint(L + FW - j, T + FW - j),
                                         QPoint(R - FW + j, T + FW - j), QPoint(R - FW + j, B - FW + j),
                                         QPoint(L + FW - j, B - FW + j)};
        gdi::drawPolyline(Canvas, ring, shade, Rect);
    }
}
