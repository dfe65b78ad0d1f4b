#include "components/KyvFXPictureCut.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include <QPainter>
#include <QRegion>

#include "components/KyvFXPictureDraw.h"

namespace {

int ScaledEdge(int edge, int from, int to)
{
    return static_cast<int>(static_cast<std::int64_t>(edge) * to / from);
}

// Where a rectangle of an area of size `from` falls when that area is stretched to size `to`.
QRect Stretched(const QRect& r, QSize from, QSize to)
{
    if (from.isEmpty())
        return r;
    const int left = ScaledEdge(r.left(), from.width(), to.width());
    const int top = ScaledEdge(r.top(), from.height(), to.height());
    return QRect(left, top, ScaledEdge(r.left() + r.width(), from.width(), to.width()) - left,
                 ScaledEdge(r.top() + r.height(), from.height(), to.height()) - top);
}

// The picture drawn for `layout` as the image draws it, cut to the part inside the image; null when there
// is no room to draw it.
std::shared_ptr<const TFXPictureCut> MakeCut(TFXGenerator& generator, const TFXCellLayout& layout,
                                             const QImage& picture)
{
    auto cut = std::make_shared<TFXPictureCut>();
    cut->FullSize = picture.size();
    cut->Layout = layout;
    cut->Opaque = !picture.hasAlphaChannel();
    const TFXPictureStyle& style = layout.Style;
    cut->Dest = PlacePicture(layout.Cell, picture.size(), style.Placement, generator);
    const QRect target = style.Framed ? InsetForFrame(cut->Dest, style.FrameWidth, style.FrameOverlap) : cut->Dest;
    const QRect visible = target & QRect(QPoint(0, 0), layout.Area);
    if (visible.isEmpty())
        return cut;
    // Drawn into an image of the whole area, so every coordinate is the one the image itself uses.
    QImage drawing(layout.Area, cut->Opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (drawing.isNull())
        return nullptr;
    drawing.fill(Qt::transparent);
    DrawFXPicture(drawing, picture, target, style.Filter, style.Radius);
    QImage pixels = drawing.copy(visible);
    if (pixels.isNull())
        return nullptr;
    cut->Pieces.push_back({visible.topLeft(), std::move(pixels)});
    return cut;
}

// The cut without the part under `cover`; the same cut when nothing of it lies there.
std::shared_ptr<const TFXPictureCut> Uncovered(const std::shared_ptr<const TFXPictureCut>& cut, const QRect& cover)
{
    const bool hidden = std::any_of(cut->Pieces.begin(), cut->Pieces.end(),
                                    [&](const TFXCutPiece& piece) { return piece.Rect().intersects(cover); });
    if (!hidden)
        return cut;
    auto rest = std::make_shared<TFXPictureCut>(*cut);
    rest->Pieces.clear();
    for (const TFXCutPiece& piece : cut->Pieces) {
        for (const QRect& part : QRegion(piece.Rect()).subtracted(QRegion(cover)))
            rest->Pieces.push_back({part.topLeft(), piece.Pixels.copy(part.translated(-piece.At))});
    }
    return rest;
}

} // namespace

bool TFXPictureStyle::operator==(const TFXPictureStyle& other) const
{
    return Placement == other.Placement && Framed == other.Framed && FrameWidth == other.FrameWidth &&
           FrameOverlap == other.FrameOverlap && Filter == other.Filter &&
           std::bit_cast<std::uint32_t>(Radius) == std::bit_cast<std::uint32_t>(other.Radius);
}

TFXCellLayout TFXImageLayout::ForCell(const QRect& cell) const
{
    TFXCellLayout layout{Area, cell, Style};
    if (!Style.Framed) {
        layout.Style.FrameWidth = 0;
        layout.Style.FrameOverlap = 0;
    }
    return layout;
}

TFXCellLayout TFXImageLayout::OfItem(int index) const
{
    return ForCell(CellRect(index, Rows, Cols, Area.width(), Area.height()));
}

QRect CutDest(const TFXPictureCut& cut, const TFXCellLayout& now)
{
    return cut.Layout == now ? cut.Dest : Stretched(cut.Dest, cut.Layout.Area, now.Area);
}

QRect DrawPictureCut(QImage& bitmap, const TFXPictureCut& cut, const TFXCellLayout& now)
{
    QPainter painter(&bitmap);
    const bool asDrawn = cut.Layout == now;
    for (const TFXCutPiece& piece : cut.Pieces) {
        if (asDrawn)
            painter.drawImage(piece.At, piece.Pixels);
        else
            painter.drawImage(Stretched(piece.Rect(), cut.Layout.Area, now.Area), piece.Pixels);
    }
    return CutDest(cut, now);
}

void TFXCellCutter::Place(int index, const QImage& picture, const TFXImageLayout& layout)
{
    round_.erase(std::remove_if(round_.begin(), round_.end(), [&](int cell) { return cell >= index; }),
                 round_.end());
    TKyvFXPictureItem& item = pictures_.Items(index);
    if (picture.isNull()) {
        item.SetPicture(QImage());
    } else if (auto cut = MakeCut(generator_, layout.OfItem(index), picture)) {
        item.SetCut(cut);
        if (cut->Opaque && !cut->Pieces.empty())
            Hide(cut->Pieces.front().Rect());
    } else {
        item.SetPicture(picture);
    }
    round_.push_back(index);
}

// The cells placed before lose what an opaque picture just placed covers: it is drawn after them.
void TFXCellCutter::Hide(const QRect& cover)
{
    for (int cell : round_) {
        if (cell >= pictures_.Count())
            continue;
        TKyvFXPictureItem& item = pictures_.Items(cell);
        if (!item.Cut())
            continue;
        auto rest = Uncovered(item.Cut(), cover);
        if (rest != item.Cut())
            item.SetCut(std::move(rest));
    }
}

bool TFXCellCutter::Stale(const TFXImageLayout& now) const
{
    for (int cell : round_) {
        if (cell >= pictures_.Count())
            return true;
        const auto& cut = pictures_.Items(cell).Cut();
        if (cut && !(cut->Layout == now.OfItem(cell)))
            return true;
    }
    return false;
}
