/*
 * Keeps a gradient's colour list and paints the gradient into a 32-bit image. Items are created
 * only by the list's Add. The item's constructor inserts the item, and the list owns it through a
 * unique_ptr. Every change goes through the list's Changed, which calls the handler unless an
 * update is open. TKyvGradient installs its own handler on the list as well, so colour and
 * direction changes reach one handler. Paint turns the colours into QRgb and fills by direction:
 * one solid colour, linear columns or rows, nested ellipses or rectangles from nestedSteps, or two
 * shaded triangles for the diagonals.
 */
#include "components/KyvGradientUtil.h"

#include <algorithm>
#include <stdexcept>
#include <string>

using platform::TColor;

// ---- colour item ----

TKyvGradientColorItem::TKyvGradientColorItem(TKyvGradientColorList* Collection) : collection_(Collection)
{
    // Insert already notifies and Changed notifies again, so outside an update a new item fires
    // the handler twice. AddColor's SetValue fires a third time when the value is not 0.
    collection_->Insert(this);
    Changed();
}

void TKyvGradientColorItem::SetValue(TColor Value)
{
    if (value_ == Value)
        return;
    value_ = Value;
    Changed();
}

void TKyvGradientColorItem::Assign(const TKyvGradientColorItem& Source)
{
    SetValue(Source.value_);
    Changed();
}

void TKyvGradientColorItem::Changed() { collection_->Changed(); }

// ---- colour list ----

TKyvGradientColorList::TKyvGradientColorList(QObject* Owner) : owner_(Owner) {}

void TKyvGradientColorList::Insert(TKyvGradientColorItem* Item)
{
    items_.emplace_back(Item);
    Changed();
}

// The list keeps ownership. A returned pointer dies with Delete or Clear.
TKyvGradientColorItem* TKyvGradientColorList::Add() { return new TKyvGradientColorItem(this); }

TKyvGradientColorItem* TKyvGradientColorList::AddColor(TColor Value)
{
    TKyvGradientColorItem* item = Add();
    item->SetValue(Value);
    return item;
}

TKyvGradientColorItem* TKyvGradientColorList::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    return items_[static_cast<std::size_t>(Index)].get();
}

void TKyvGradientColorList::Delete(int Index)
{
    // GetItem is called for its bounds check: a bad index throws before anything is erased.
    GetItem(Index);
    items_.erase(items_.begin() + Index);
    Changed();
}

void TKyvGradientColorList::Clear()
{
    items_.clear();
    Changed();
}

TColor TKyvGradientColorList::GetColor(int Index) const { return GetItem(Index)->GetValue(); }

void TKyvGradientColorList::SetColor(int Index, TColor Value) { GetItem(Index)->SetValue(Value); }

void TKyvGradientColorList::Assign(const TKyvGradientColorList& Source)
{
    // The colours are copied out first, so assigning a list to itself survives Clear destroying
    // Source's items.
    std::vector<TColor> colors;
    for (const auto& item : Source.items_)
        colors.push_back(item->GetValue());
    // The update bracket turns the clear and re-adds into one notice at EndUpdate. That notice
    // comes even when nothing changed.
    BeginUpdate();
    Clear();
    for (TColor color : colors)
        AddColor(color);
    EndUpdate();
}

void TKyvGradientColorList::BeginUpdate() { ++updateCount_; }

void TKyvGradientColorList::EndUpdate()
{
    // An unmatched EndUpdate is ignored, so the count never drops below zero. With nested brackets
    // only the outermost EndUpdate notifies.
    if (updateCount_ == 0)
        return;
    if (--updateCount_ == 0)
        Changed();
}

void TKyvGradientColorList::Changed()
{
    if (updateCount_ == 0 && onChange_)
        onChange_(this);
}

// ---- gradient ----

namespace {

QRgb plain(TColor color)
{
    const TColor rgb = platform::colorToRGB(color);
    // The resolved value holds red in the low byte, green in the next and blue in the third.
    return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Colour k blended toward colour k + 1 by position / length, per channel in whole numbers.
QRgb blendStep(QRgb from, QRgb to, int position, int length)
{
    // Integer division truncates. Example: from 200 to 100 at position 1 of 4 gives 200 + (-100)/4
    // = 175. Callers keep length above 0 and position below it.
    auto channel = [&](int a, int b) { return a + position * (b - a) / length; };
    return qRgb(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)), channel(qBlue(from), qBlue(to)));
}

struct Step {
    gdi::Rect box;
    QRgb color;
};

// The nested shapes of the centre and rectangular gradients: one per pixel of half the width, each blended
// within its colour segment. Segments without width have no steps, so nothing divides by zero however many
// colours a narrow rectangle gets.
std::vector<Step> nestedSteps(const std::vector<QRgb>& colors, const gdi::Rect& rect)
{
    // The step count is half the width. Each step insets x columns from the sides and x*H/W rows
    // from top and bottom, so every shape keeps the rectangle's proportions.
    const int W = rect.width();
    const int H = rect.height();
    const int half = W / 2;
    const int segments = static_cast<int>(colors.size()) - 1;
    std::vector<Step> steps;
    if (half <= 0 || segments <= 0)
        return steps;
    steps.reserve(static_cast<std::size_t>(half));
    for (int k = 0; k < segments; ++k) {
        // Example: width 100, height 50 and three colours give half 50. Segment 0 covers steps
        // 0..24 and segment 1 covers 25..49. Step 10 has box {10,5,90,45}.
        const int start = k * half / segments;
        const int end = (k + 1) * half / segments;
        for (int x = start; x < end; ++x) {
            // The product is computed in long long so that x*H cannot overflow on large
            // rectangles.
            const int y = static_cast<int>(static_cast<long long>(x) * H / W);
            steps.push_back({{rect.left + x, rect.top + y, rect.right - x, rect.bottom - y},
                             blendStep(colors[static_cast<std::size_t>(k)], colors[static_cast<std::size_t>(k) + 1],
                                       x - start, end - start)});
        }
    }
    return steps;
}

// Each ellipse is painted only where the next, smaller one does not cover it, so the whole picture costs
// one pass over its rows instead of one fill per ellipse.
void paintEllipses(QImage& canvas, const std::vector<Step>& steps, const gdi::Rect& clip)
{
    // This runs per row, walking from the outermost ellipse inward. Since the ellipses nest, the
    // first one for which ellipseSpan reports no span ends the walk for that row.
    for (int y = clip.top; y < clip.bottom; ++y) {
        int outerFirst = 0;
        int outerLast = 0;
        for (std::size_t s = 0; s < steps.size(); ++s) {
            if (!gdi::ellipseSpan(steps[s].box, y, outerFirst, outerLast))
                break;
            int innerFirst = outerLast;
            int innerLast = outerLast;
            const bool inner = s + 1 < steps.size() && gdi::ellipseSpan(steps[s + 1].box, y, innerFirst, innerLast);
            // The innermost ellipse crossing this row fills its whole span.
            if (!inner) {
                gdi::fillRect(canvas, {outerFirst, y, outerLast, y + 1}, steps[s].color);
                break;
            }
            // The inner span is clamped inside the outer one, so the two side pieces never run
            // backwards or overlap.
            innerFirst = std::clamp(innerFirst, outerFirst, outerLast);
            innerLast = std::clamp(innerLast, innerFirst, outerLast);
            gdi::fillRect(canvas, {outerFirst, y, innerFirst, y + 1}, steps[s].color);
            gdi::fillRect(canvas, {innerLast, y, outerLast, y + 1}, steps[s].color);
        }
    }
}

// Step x fills the rectangle of step x - 1 (the whole one at step 0); only the ring that no later step
// covers is painted.
void paintRectangles(QImage& canvas, const std::vector<Step>& steps, const gdi::Rect& rect)
{
    for (std::size_t s = 0; s < steps.size(); ++s) {
        // Step 0's box equals the whole rectangle, so its ring is empty. Each later step colours
        // the band between the previous box and its own.
        const gdi::Rect outer = s == 0 ? rect : steps[s - 1].box;
        if (s + 1 == steps.size()) {
            gdi::fillRect(canvas, outer, steps[s].color);
            break;
        }
        // Intersecting keeps the hole inside the outer box. The top and bottom bands then take the
        // full width, and the side bands only the rows between them.
        const gdi::Rect inner = steps[s].box.intersected(outer);
        const QRgb color = steps[s].color;
        gdi::fillRect(canvas, {outer.left, outer.top, outer.right, inner.top}, color);
        gdi::fillRect(canvas, {outer.left, inner.bottom, outer.right, outer.bottom}, color);
        gdi::fillRect(canvas, {outer.left, inner.top, inner.left, inner.bottom}, color);
        gdi::fillRect(canvas, {inner.right, inner.top, outer.right, inner.bottom}, color);
    }
}

// The colours stand at equal distances from the first pixel to the last, so the first and the last column
// (row) always show the first and the last colour, however narrow the rectangle and however many colours.
void paintLinear(QImage& canvas, const std::vector<QRgb>& colors, const gdi::Rect& rect, bool horizontal)
{
    const gdi::Rect area = rect.intersected(gdi::bounds(canvas));
    if (area.isEmpty())
        return;
    // Positions are measured from the unclipped rectangle, so a clipped part still shows its own
    // part of the gradient.
    const int from = horizontal ? rect.left : rect.top;
    const long long span = (horizontal ? rect.width() : rect.height()) - 1;
    const long long segments = static_cast<long long>(colors.size()) - 1;
    auto colorAt = [&](int position) {
        if (span <= 0)
            return colors.front();
        // Example: a width of 11 gives span 10, and with three colours that is 2 segments. x=3
        // blends 6/10 from colour 0 to 1. x=5 is exactly colour 1. x=10 is colour 2. A one-pixel
        // span uses the first colour.
        const long long scaled = (position - from) * segments;
        const auto k = static_cast<std::size_t>(scaled / span);
        if (k + 1 >= colors.size())
            return colors.back();
        return blendStep(colors[k], colors[k + 1], static_cast<int>(scaled % span), static_cast<int>(span));
    };
    if (horizontal) {
        // One row of colours is computed once and copied into every scanline. This relies on Paint
        // having made the canvas 32-bit.
        std::vector<QRgb> line(static_cast<std::size_t>(area.width()));
        for (int x = area.left; x < area.right; ++x)
            line[static_cast<std::size_t>(x - area.left)] = colorAt(x);
        for (int y = area.top; y < area.bottom; ++y)
            std::copy(line.begin(), line.end(), reinterpret_cast<QRgb*>(canvas.scanLine(y)) + area.left);
    } else {
        for (int y = area.top; y < area.bottom; ++y)
            gdi::fillRect(canvas, {area.left, y, area.right, y + 1}, colorAt(y));
    }
}

} // namespace

TKyvGradient::TKyvGradient(QObject* Owner) : owner_(Owner), colors_(std::make_unique<TKyvGradientColorList>(Owner)) {}

TKyvGradient::~TKyvGradient() = default;

void TKyvGradient::SetDirection(TKyvGradientType Value)
{
    if (direction_ == Value)
        return;
    direction_ = Value;
    // Direction is not stored in the list, so it reports its change here directly.
    if (onChange_)
        onChange_(this);
}

void TKyvGradient::SetOnChange(TNotifyEvent Value)
{
    onChange_ = std::move(Value);
    // The list gets a copy of the handler. The sender is the list for colour changes and the
    // gradient for direction changes.
    colors_->SetOnChange(onChange_);
}

void TKyvGradient::Assign(const TKyvGradient& Source)
{
    direction_ = Source.direction_;
    // The direction is set without a notice of its own. The list's Assign always sends one notice
    // at its EndUpdate.
    colors_->Assign(*Source.colors_);
}

void TKyvGradient::AssignTo(TKyvGradient& Dest) const { Dest.Assign(*this); }

void TKyvGradient::Paint(QImage& Canvas, const gdi::Rect& Rect) const
{
    const int n = colors_->Count();
    if (Canvas.isNull() || Rect.isEmpty() || colors_->Updating() || n == 0)
        return;
    // Other formats are converted because the painters write QRgb values straight into scanlines.
    if (Canvas.format() != QImage::Format_RGB32 && Canvas.format() != QImage::Format_ARGB32 &&
        Canvas.format() != QImage::Format_ARGB32_Premultiplied)
        Canvas.convertTo(Canvas.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<QRgb> colors;
    colors.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        colors.push_back(plain(colors_->GetColor(i)));
    // A single colour is always a solid fill. A direction value outside the named ones matches no
    // case and paints nothing.
    const TKyvGradientType direction = n < 2 ? gtNone : direction_;
    const gdi::Rect clip = gdi::bounds(Canvas);
    const int L = Rect.left;
    const int T = Rect.top;
    const int R = Rect.right;
    const int B = Rect.bottom;

    switch (direction) {
    case gtNone:
        gdi::fillRect(Canvas, Rect, colors[0]);
        break;
    case gtHorizontal:
        paintLinear(Canvas, colors, Rect, true);
        break;
    case gtVertical:
        paintLinear(Canvas, colors, Rect, false);
        break;
    case gtCenter: {
        // The corners outside the outermost ellipse keep this first colour.
        gdi::fillRect(Canvas, Rect, colors[0]);
        paintEllipses(Canvas, nestedSteps(colors, Rect), Rect.intersected(clip));
        break;
    }
    case gtRectangular: {
        const std::vector<Step> steps = nestedSteps(colors, Rect);
        if (steps.empty())
            gdi::fillRect(Canvas, Rect, colors[0]);
        else
            paintRectangles(Canvas, steps, Rect);
        break;
    }
    case gtDiagTopLeft: {
        // Only the first two colours are used. Opposite corners share a colour, and the rectangle
        // is split along its top-left to bottom-right diagonal.
        const gdi::TriVertex tl = gdi::vertex(L, T, colors[0]);
        const gdi::TriVertex tr = gdi::vertex(R, T, colors[1]);
        const gdi::TriVertex br = gdi::vertex(R, B, colors[0]);
        const gdi::TriVertex bl = gdi::vertex(L, B, colors[1]);
        gdi::gradientFillTriangle(Canvas, tl, tr, br);
        gdi::gradientFillTriangle(Canvas, br, bl, tl);
        break;
    }
    case gtDiagBotLeft: {
        // The corner colours are swapped, and the split runs from bottom-left to top-right.
        const gdi::TriVertex tl = gdi::vertex(L, T, colors[1]);
        const gdi::TriVertex tr = gdi::vertex(R, T, colors[0]);
        const gdi::TriVertex br = gdi::vertex(R, B, colors[1]);
        const gdi::TriVertex bl = gdi::vertex(L, B, colors[0]);
        gdi::gradientFillTriangle(Canvas, bl, tl, tr);
        gdi::gradientFillTriangle(Canvas, bl, tr, br);
        break;
    }
    }
}
