#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "components/KyvFXImageLayout.h"
#include "components/KyvFXImageTypes.h"
#include "components/KyvFXPicList.h"
#include "pictures/PictureReaders.h"

// A picture of the FX image kept as only what can reach the screen: drawn once for its cell as the image
// draws a whole picture, with the drawing cut to the parts that can be seen. A slide show loads its cells
// this way, so a cell never holds more than about its own area, however large the picture; a picture shown
// at its own size is even read only as far as it can be seen.

// How the image places, frames and draws each of its pictures.
struct TFXPictureStyle {
    TFXPlacement Placement;
    bool Framed = false;
    int FrameWidth = 0;
    int FrameOverlap = 0;
    TKyvFXStretchFilter Filter = filtOriginal;
    float Radius = 0;

    // The radius compares by its bits, so that a style always equals itself.
    bool operator==(const TFXPictureStyle& other) const;
};

// Everything that decides where the image puts a picture and how it draws it there.
struct TFXCellLayout {
    QSize Area; // the image's size, over which the grid lies
    QRect Cell;
    TFXPictureStyle Style; // the frame's width and overlap count only where there is a frame

    bool operator==(const TFXCellLayout& other) const = default;
};

// What of the image decides every cell's layout: its size, its grid and its pictures' style.
struct TFXImageLayout {
    QSize Area;
    int Rows = 1;
    int Cols = 1;
    TFXPictureStyle Style;

    // The layout of a picture in `cell`, and in the cell of item `index`.
    TFXCellLayout ForCell(const QRect& cell) const;
    TFXCellLayout OfItem(int index) const;
};

// Part of a drawn picture: its pixels as the image draws them, at `At` in the image.
struct TFXCutPiece {
    QPoint At;
    QImage Pixels;

    QRect Rect() const { return QRect(At, Pixels.size()); }
};

struct TFXPictureCut {
    QSize FullSize;       // the picture's own size
    TFXCellLayout Layout; // what it was drawn for
    QRect Dest;           // where it was placed (also a random place is chosen once, when it is drawn)
    bool Opaque = true;   // its pixels hide whatever lies under them
    std::vector<TFXCutPiece> Pieces;
};

// Draws a cut into `bitmap` and returns the rectangle its frame goes round. Under the layout it was drawn
// for, the pieces land exactly as the whole picture would have; under another (the image took a new size
// since), the pieces are stretched from the area they were drawn for to the present one, which is what
// can be shown without the whole picture.
QRect DrawPictureCut(QImage& bitmap, const TFXPictureCut& cut, const TFXCellLayout& now);
// The rectangle the frame of a cut goes round under the layout `now`.
QRect CutDest(const TFXPictureCut& cut, const TFXCellLayout& now);

class TFXCellCutter;

// A cell's picture about to be loaded. Where the stretch mode may show the picture at its own size, its place
// is chosen once its reader knows its size, and where it is shown at that size only the part that can be
// seen is asked of the reader. A reader that can draw a picture at any size (a metafile) asks the size it is
// shown at, which chooses its place too, and draws it at that size: the cell shows it as it would show the
// picture at its own size, without enlarging or shrinking its pixels. Random places are drawn then, as
// placing the whole picture would draw them; a plan that places no picture gives the generator back its
// draws.
class TFXCellPlan {
public:
    TFXCellPlan(TFXCellPlan&&) = default;
    TFXCellPlan& operator=(TFXCellPlan&&) = delete;
    ~TFXCellPlan();

    // For the reader: from the picture's upright size to the rectangle of it to keep (a null rectangle for
    // the whole picture). Empty where the picture is loaded at the size the stretch mode shrinks it to.
    const std::function<QRect(QSize)>& Part() const { return part_; }
    // For the reader, the one rule for the size the picture is read at: the size it is shown no larger than,
    // so that it may be read shrunk to it (an invalid size where the picture may be shown at its own size:
    // then Part() chooses what is read), and the size a picture of a given size is shown at.
    pictures::PictureTarget Target() const;

private:
    friend class TFXCellCutter;
    struct TState;
    TFXCellPlan(std::shared_ptr<TState> state, std::function<QRect(QSize)> part);

    std::shared_ptr<TState> state_;
    std::function<QRect(QSize)> part_;
};

// Puts the pictures of one switch into the cells of an image as cuts. Each picture is cut to the part of
// its drawing inside the image, and the cells placed before it in the same round lose what its opaque
// drawing covers, since the image draws the cells in index order. That is sound because a round places
// its cells in index order and starts again from the first: a cell placed again always follows a new
// placing of every cell before it. Callers bracket a round with the picture list's update.
class TFXCellCutter {
public:
    // The image's pictures, and the generator that chooses its random places.
    TFXCellCutter(TKyvFXPictureList& pictures, TFXGenerator& generator) : pictures_(pictures), generator_(generator)
    {
    }

    // Puts `picture` into cell `index` as the image laid out by `layout` draws it, or empties the cell for a
    // null picture; the cells from `index` on leave the round. Where no room can be found to draw it, the
    // cell keeps the whole picture.
    void Place(int index, const QImage& picture, const TFXImageLayout& layout);
    // The plan for loading the picture of cell `index` of the image laid out by `layout`.
    TFXCellPlan Plan(int index, const TFXImageLayout& layout);
    // Puts the picture loaded by `plan` into its cell: the whole picture, or the part the plan asked for; a
    // null picture empties the cell.
    void Place(TFXCellPlan& plan, const QImage& picture);
    // True when a cell of the round does not have under `now` the layout its cut was drawn for (the image
    // was resized or its settings changed meanwhile): the round must start again to show the pictures
    // exactly.
    bool Stale(const TFXImageLayout& now) const;

private:
    void Hide(const QRect& cover);
    void ForgetFrom(int index);
    void PlaceWhole(int index, const QImage& picture, const TFXCellLayout& cell);
    void PlaceCut(int index, const QImage& picture, std::shared_ptr<const TFXPictureCut> cut);

    TKyvFXPictureList& pictures_;
    TFXGenerator& generator_;
    std::vector<int> round_; // the cells placed in this round, in order
};
