#include "components/KyvFrame.h"

#include <algorithm>
#include <array>

#include "components/KyvStoreIfChanged.h"

using platform::TColor;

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

    static Channels of(TColor color) { return {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF}; }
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
                   return step < half ? c + step * g / depth : c + g - step * g / depth;
               },
               color, highlight)
        .rgb();
}

QRgb average(QRgb a, QRgb b)
{
    return qRgb((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2);
}

void blendCorner(QImage& canvas, const gdi::Rect& clip, QPoint at, QPoint first, QPoint second)
{
    if (!clip.contains(at.x(), at.y()))
        return;
    gdi::setPixel(canvas, at.x(), at.y(),
                  average(gdi::pixel(canvas, first.x(), first.y()), gdi::pixel(canvas, second.x(), second.y())));
}

// The bevel lines are laid out on the outermost pixel column and row that still belong to the rectangle,
// so the darkest line is seen and nothing lands on the neighbour's pixels.
struct Edges {
    int L, T, R, B;
    static Edges of(const gdi::Rect& rect) { return {rect.left, rect.top, rect.right - 1, rect.bottom - 1}; }
};

} // namespace

TKyvFrame::TKyvFrame(TKyvFXImage* Owner) : FImpl(std::make_unique<TKyvFrameImpl>()) { FImpl->owner = Owner; }

TKyvFrame::~TKyvFrame() = default;

TKyvFXImage* TKyvFrame::GetOwner() const { return FImpl->owner; }

void TKyvFrame::Changed()
{
    if (FImpl->onChange)
        FImpl->onChange(this);
}

int TKyvFrame::GetDepth() const { return FImpl->depth; }
void TKyvFrame::SetDepth(int Value)
{
    if (StoreIfChanged(FImpl->depth, Value))
        Changed();
}
bool TKyvFrame::GetEnabled() const { return FImpl->enabled; }
void TKyvFrame::SetEnabled(bool Value)
{
    if (StoreIfChanged(FImpl->enabled, Value))
        Changed();
}
int TKyvFrame::GetFrameWidth() const { return FImpl->frameWidth; }
void TKyvFrame::SetFrameWidth(int Value)
{
    if (StoreIfChanged(FImpl->frameWidth, Value))
        Changed();
}
TColor TKyvFrame::GetColor() const { return FImpl->color; }
void TKyvFrame::SetColor(TColor Value)
{
    if (StoreIfChanged(FImpl->color, Value))
        Changed();
}
TColor TKyvFrame::GetHighlight() const { return FImpl->highlight; }
void TKyvFrame::SetHighlight(TColor Value)
{
    if (StoreIfChanged(FImpl->highlight, Value))
        Changed();
}
TColor TKyvFrame::GetShadow() const { return FImpl->shadow; }
void TKyvFrame::SetShadow(TColor Value)
{
    if (StoreIfChanged(FImpl->shadow, Value))
        Changed();
}
TKyvFrameType TKyvFrame::GetType() const { return FImpl->type; }
void TKyvFrame::SetType(TKyvFrameType Value)
{
    if (StoreIfChanged(FImpl->type, Value))
        Changed();
}
const TNotifyEvent& TKyvFrame::GetOnChange() const { return FImpl->onChange; }
void TKyvFrame::SetOnChange(TNotifyEvent Value) { FImpl->onChange = std::move(Value); }

void TKyvFrame::Assign(const TKyvFrame& Source)
{
    if (&Source == this) {
        Changed();
        return;
    }
    FImpl->depth = Source.FImpl->depth;
    FImpl->enabled = Source.FImpl->enabled;
    FImpl->frameWidth = Source.FImpl->frameWidth;
    FImpl->color = Source.FImpl->color;
    FImpl->highlight = Source.FImpl->highlight;
    FImpl->shadow = Source.FImpl->shadow;
    FImpl->type = Source.FImpl->type;
    Changed();
}

void TKyvFrame::Paint(QImage& Canvas, const gdi::Rect& Rect) const
{
    if (!FImpl->enabled || Canvas.isNull() || Rect.isEmpty())
        return;
    switch (FImpl->type) {
    case ftSolid: PaintSolid(Canvas, Rect); break;
    case ftRaised: PaintRaised(Canvas, Rect); break;
    case ftRaised2: PaintRaised2(Canvas, Rect); break;
    }
}

void TKyvFrame::PaintSolid(QImage& Canvas, const gdi::Rect& Rect) const
{
    // A pen never draws thinner than one pixel.
    const int fw = std::max(1, FImpl->frameWidth);
    const QRgb color = platform::toQColor(FImpl->color).rgb();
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
    PaintSolid(Canvas, Rect);
    const int D = FImpl->depth;
    if (D <= 0)
        return;
    const auto [L, T, R, B] = Edges::of(Rect);
    const int FW = FImpl->frameWidth;
    const Channels color = Channels::of(FImpl->color);
    const Channels shadow = Channels::of(FImpl->shadow);
    const Channels highlight = Channels::of(FImpl->highlight);

    for (int i = 0; i < D; ++i) {
        const QRgb shade = shadowShade(color, shadow, i, D);
        const std::array<QPoint, 3> innerTopLeft{QPoint(L + FW - i, B - FW + i), QPoint(L + FW - i, T + FW - i),
                                                 QPoint(R - FW + i, T + FW - i)};
        const std::array<QPoint, 3> outerBottomRight{QPoint(R - i, T + i), QPoint(R - i, B - i), QPoint(L + i, B - i)};
        gdi::drawPolyline(Canvas, innerTopLeft, shade, Rect);
        gdi::drawPolyline(Canvas, outerBottomRight, shade, Rect);
    }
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
        for (const QPoint& p : {bottomLeftOuter, bottomLeftInner})
            blendCorner(Canvas, Rect, p, p + QPoint(1, 0), p + QPoint(0, -1));
        for (const QPoint& p : {topRightOuter, topRightInner})
            blendCorner(Canvas, Rect, p, p + QPoint(-1, 0), p + QPoint(0, 1));
    }
}

void TKyvFrame::PaintRaised2(QImage& Canvas, const gdi::Rect& Rect) const
{
    PaintSolid(Canvas, Rect);
    const int D = FImpl->depth;
    if (D <= 0)
        return;
    const auto [L, T, R, B] = Edges::of(Rect);
    const int FW = FImpl->frameWidth;
    const Channels color = Channels::of(FImpl->color);

    for (int i = 0; i < D; ++i) {
        const QRgb shade = highlightShade(color, Channels::of(FImpl->highlight), i, D);
        const std::array<QPoint, 5> ring{QPoint(L + i, B - i), QPoint(L + i, T + i), QPoint(R - i, T + i),
                                         QPoint(R - i, B - i), QPoint(L + i, B - i)};
        gdi::drawPolyline(Canvas, ring, shade, Rect);
    }
    for (int j = 0; j < D; ++j) {
        const QRgb shade = shadowShade(color, Channels::of(FImpl->shadow), j, D);
        const std::array<QPoint, 5> ring{QPoint(L + FW - j, B - FW + j), QPoint(L + FW - j, T + FW - j),
                                         QPoint(R - FW + j, T + FW - j), QPoint(R - FW + j, B - FW + j),
                                         QPoint(L + FW - j, B - FW + j)};
        gdi::drawPolyline(Canvas, ring, shade, Rect);
    }
}
