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

// The rectangle the picture itself is drawn on, inside its frame if it has one.
QRect PictureTarget(const TFXCellLayout& layout, const QRect& dest)
{
    const TFXPictureStyle& style = layout.Style;
    return style.Framed ? InsetForFrame(dest, style.FrameWidth, style.FrameOverlap) : dest;
}

QRect VisibleTarget(const TFXCellLayout& layout, const QRect& dest)
{
    return PictureTarget(layout, dest) & QRect(QPoint(0, 0), layout.Area);
}

std::shared_ptr<TFXPictureCut> EmptyCut(const TFXCellLayout& layout, QSize fullSize, const QRect& dest, bool opaque)
{
    auto cut = std::make_shared<TFXPictureCut>();
    cut->FullSize = fullSize;
    cut->Layout = layout;
    cut->Dest = dest;
    cut->Opaque = opaque;
    return cut;
}

// The picture of its own size `fullSize` drawn for `layout` at `dest` as the image draws it, cut to the part
// inside the image; null when there is no room to draw it.
std::shared_ptr<const TFXPictureCut> MakeCut(const TFXCellLayout& layout, QSize fullSize, const QRect& dest,
                                             const QImage& picture)
{
    auto cut = EmptyCut(layout, fullSize, dest, !picture.hasAlphaChannel());
    const TFXPictureStyle& style = layout.Style;
    const QRect target = PictureTarget(layout, dest);
    const QRect visible = VisibleTarget(layout, dest);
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

// The cut of a picture of size `fullSize` shown at that size at `dest`, made from the part `part` of it. The
// picture is drawn at its own size, so its pixels land where they would from the whole picture.
std::shared_ptr<const TFXPictureCut> MakePartCut(const TFXCellLayout& layout, QSize fullSize, const QRect& dest,
                                                 const QRect& part, const QImage& picture)
{
    auto cut = EmptyCut(layout, fullSize, dest, !picture.hasAlphaChannel());
    const QRect target = PictureTarget(layout, dest);
    const QRect visible = VisibleTarget(layout, dest) & part.translated(target.topLeft());
    if (visible.isEmpty())
        return cut;
    QImage drawing(visible.size(), cut->Opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    const QRect shown = visible.translated(-target.topLeft() - part.topLeft()); // in the part
    if (drawing.isNull()) {
        // Without room to draw it, what shows of the part is kept as it came.
        cut->Pieces.push_back({visible.topLeft(), shown == picture.rect() ? picture : picture.copy(shown)});
        return cut;
    }
    drawing.fill(Qt::transparent);
    const TFXPictureStyle& style = layout.Style;
    DrawFXPicture(drawing, picture, QRect(-shown.topLeft(), picture.size()), style.Filter, style.Radius);
    cut->Pieces.push_back({visible.topLeft(), std::move(drawing)});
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

struct TFXCellPlan::TState {
    int index_ = 0;
    TFXCellLayout layout_;
    TFXGenerator* generator_ = nullptr;
    TFXGenerator before_; // the generator before the place was drawn
    bool readsParts_ = false; // the stretch mode may show the picture at its own size
    bool chosen_ = false; // the place is chosen, for a picture of size size_
    bool placed_ = false;
    QSize size_;
    QRect dest_;
    QSize shown_; // the size the picture is drawn at in its frame
    QRect part_;  // null for the whole picture

    // Draws the place again from where the generator stood, so a reader asking twice draws as once.
    void Choose(QSize size)
    {
        if (!chosen_)
            before_ = *generator_;
        *generator_ = before_;
        chosen_ = true;
        size_ = size;
        dest_ = PlacePicture(layout_.Cell, size, layout_.Style.Placement, *generator_);
        const QRect target = PictureTarget(layout_, dest_);
        shown_ = target.size();
        if (!readsParts_ || target.size() != size) {
            part_ = QRect(); // drawn scaled: the whole picture is needed
            return;
        }
        const QRect visible = VisibleTarget(layout_, dest_);
        // Nothing of it shows: the least that still reads the picture.
        part_ = visible.isEmpty() ? QRect(0, 0, 1, 1) : visible.translated(-target.topLeft());
    }
    void GiveBackDraws()
    {
        if (chosen_)
            *generator_ = before_;
        chosen_ = false;
    }
};

TFXCellPlan::TFXCellPlan(std::shared_ptr<TState> state, std::function<QRect(QSize)> part)
    : state_(std::move(state)), part_(std::move(part))
{
}

pictures::PictureTarget TFXCellPlan::Target() const
{
    auto shown = [state = state_](QSize size) {
        state->Choose(size);
        return state->shown_;
    };
    return pictures::PictureTarget(part_ ? QSize() : state_->layout_.Cell.size(), std::move(shown));
}

TFXCellPlan::~TFXCellPlan()
{
    if (state_ && !state_->placed_)
        state_->GiveBackDraws();
}

TFXCellPlan TFXCellCutter::Plan(int index, const TFXImageLayout& layout)
{
    auto state = std::make_shared<TFXCellPlan::TState>();
    state->index_ = index;
    state->layout_ = layout.OfItem(index);
    state->generator_ = &generator_;
    // Only these stretch modes may show a picture at its own size, and they load it at that size.
    const TKyvFXImageStretch stretch = state->layout_.Style.Placement.Stretch;
    state->readsParts_ = stretch == fxNone || stretch == fxStretchOnly;
    std::function<QRect(QSize)> part;
    if (state->readsParts_)
        part = [state](QSize size) {
            state->Choose(size);
            return state->part_;
        };
    return TFXCellPlan(state, std::move(part));
}

void TFXCellCutter::Place(TFXCellPlan& plan, const QImage& picture)
{
    TFXCellPlan::TState& state = *plan.state_;
    const bool drawnAsShown = !picture.isNull() && picture.size() == state.shown_;
    const bool partLoaded = !state.part_.isNull() && picture.size() == state.part_.size() && !drawnAsShown;
    const bool asPlanned
        = state.chosen_ && !picture.isNull() && (picture.size() == state.size_ || partLoaded || drawnAsShown);
    if (!asPlanned) {
        // Not loaded as planned (no picture, or a source that reads whole pictures only): placed afresh.
        state.GiveBackDraws();
        state.placed_ = true;
        PlaceWhole(state.index_, picture, state.layout_);
        return;
    }
    state.placed_ = true;
    ForgetFrom(state.index_);
    const auto cut = partLoaded ? MakePartCut(state.layout_, state.size_, state.dest_, state.part_, picture)
                                : MakeCut(state.layout_, state.size_, state.dest_, picture);
    PlaceCut(state.index_, picture, cut);
    round_.push_back(state.index_);
}

void TFXCellCutter::Place(int index, const QImage& picture, const TFXImageLayout& layout)
{
    PlaceWhole(index, picture, layout.OfItem(index));
}

void TFXCellCutter::PlaceWhole(int index, const QImage& picture, const TFXCellLayout& cell)
{
    ForgetFrom(index);
    if (picture.isNull()) {
        pictures_.Items(index).SetPicture(QImage());
    } else {
        const QRect dest = PlacePicture(cell.Cell, picture.size(), cell.Style.Placement, generator_);
        PlaceCut(index, picture, MakeCut(cell, picture.size(), dest, picture));
    }
    round_.push_back(index);
}

// Cells from `index` on leave the round.
void TFXCellCutter::ForgetFrom(int index)
{
    round_.erase(std::remove_if(round_.begin(), round_.end(), [&](int cell) { return cell >= index; }),
                 round_.end());
}

// Where no cut could be made, the cell keeps the whole picture.
void TFXCellCutter::PlaceCut(int index, const QImage& picture, std::shared_ptr<const TFXPictureCut> cut)
{
    TKyvFXPictureItem& item = pictures_.Items(index);
    if (!cut) {
        item.SetPicture(picture);
        return;
    }
    item.SetCut(cut);
    if (cut->Opaque && !cut->Pieces.empty())
        Hide(cut->Pieces.front().Rect());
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
