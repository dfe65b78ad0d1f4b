/*
 * Keeps the picture an FX image shows: a work bitmap rendered from a list of pictures laid out in
 * a rows-by-columns grid over a gradient background, optionally framed. Property setters and the
 * change callbacks of the picture list, frame and gradient end in PictureChanged. That method
 * auto-sizes, then either loads the pictures straight into work_ or renders them into curr_ and
 * runs a transition from the old view. updateCount_ batches changes, Resize defers sizes requested
 * during a transition, and two scopes keep the busy flag and the start and stop events balanced
 * even when a step throws.
 */
#include "components/KyvFXImageCore.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <QPainter>

#include "components/GdiDraw.h"
#include "components/KyvFXImageLayout.h"
#include "components/KyvFXPictureCut.h"
#include "components/KyvFXPictureDraw.h"
#include "components/KyvFrame.h"
#include "components/KyvGradientUtil.h"
#include "components/transitions/RoutineTable.h"
#include "platform/ImageFile.h"
#include "platform/RandomSeed.h"
#include "pictures/Resampler.h"

namespace {

constexpr QImage::Format WorkFormat = QImage::Format_RGB32;
constexpr QRgb BlankPixel = 0xFF000000;

// Qt leaves the pixels of a new image undefined, so every image is filled as it is made.
QImage NewImage(QSize size)
{
    QImage image(size, WorkFormat);
    if (!image.isNull())
        image.fill(BlankPixel);
    return image;
}

} // namespace

// Marks the re-render entry busy for its whole run, so requests arriving meanwhile are dropped, and
// clears the mark on every way out.
class TKyvFXImageCore::TChangeScope {
public:
    explicit TChangeScope(TKyvFXImageCore& image) : image_(image) { image_.changing_ = true; }
    ~TChangeScope() { image_.changing_ = false; }
    TChangeScope(const TChangeScope&) = delete;
    TChangeScope& operator=(const TChangeScope&) = delete;

private:
    TKyvFXImageCore& image_;
};

// One shown change: TransInProgress from just before the start event until just after the stop event,
// which fires exactly once however the change ends.
class TKyvFXImageCore::TShowScope {
public:
    explicit TShowScope(TKyvFXImageCore& image) : image_(image)
    {
        image_.transInProgress_ = true;
        // If the start handler throws, the stop event still fires and the flag is cleared before
        // the error propagates, so listeners never see a start without a stop.
        try {
            image_.DoTransitionStart();
        } catch (...) {
            StopQuietly();
            throw;
        }
    }
    ~TShowScope()
    {
        // Reached when the scope is left by an exception before Finish.
        if (!stopped_)
            StopQuietly();
    }
    TShowScope(const TShowScope&) = delete;
    TShowScope& operator=(const TShowScope&) = delete;

    void Finish()
    {
        // Marked stopped before the handler runs, so the destructor does not call a throwing stop
        // handler a second time.
        stopped_ = true;
        try {
            image_.DoTransitionStop();
        } catch (...) {
            image_.transInProgress_ = false;
            throw;
        }
        image_.transInProgress_ = false;
    }

private:
    // On the way out of a failure the first error is the one that reaches the caller.
    void StopQuietly() noexcept
    {
        stopped_ = true;
        try {
            image_.DoTransitionStop();
        } catch (...) {
        }
        image_.transInProgress_ = false;
    }

    TKyvFXImageCore& image_;
    bool stopped_ = false;
};

// ORing with 1 makes the seed odd, and so never zero.
TKyvFXImageCore::TKyvFXImageCore(TKyvFXImage* owner, QObject* gradientOwner)
    : host_(DefaultFXHost()), routineLookup_(&RoutineFor), gradient_(std::make_unique<TKyvGradient>(gradientOwner)),
      frame_(std::make_unique<TKyvFrame>(owner)), pictureList_(std::make_unique<TKyvFXPictureList>(this)),
      generator_(platform::NewSeed() | 1u)
{
    frame_->SetOnChange([this](void* sender) { PictureChanged(sender); });
    gradient_->SetOnChange([this](void* sender) { PictureChanged(sender); });
    gradient_->GetColors().AddColor(platform::clBtnFace);
    // The list starts with one empty item, which GetPicture and SetPicture address as item 0.
    pictureList_->Add();
    pictureList_->OnChange = [this](TKyvFXPictureList& sender) { PictureChanged(&sender); };
    Resize(105, 105);
}

TKyvFXImageCore::~TKyvFXImageCore()
{
    // The parts report changes to this object; silence them before they go.
    pictureList_->OnChange = nullptr;
    frame_->SetOnChange(nullptr);
    gradient_->SetOnChange(nullptr);
}

bool TKyvFXImageCore::Resize(int width, int height)
{
    const QSize size(std::max(width, 0), std::max(height, 0));
    // While a transition runs, the size waits in pendingSize_ until ApplyPendingSize runs at the
    // end of PictureChanged; false tells the caller nothing has changed yet.
    if (transInProgress_) {
        pendingSize_ = size;
        return false;
    }
    pendingSize_.reset();
    if (size == size_)
        return true;
    SetSize(size);
    if (changing_) // the change in progress renders for the new size itself
        return true;
    if (PictureLoaded())
        LoadBitmap(work_);
    else
        FillBackground(work_);
    Invalidate();
    return true;
}

void TKyvFXImageCore::SetSize(QSize size)
{
    size_ = size;
    // Keep what is shown where it still fits, so a change that follows starts from the old view.
    QImage work = NewImage(size);
    if (!work.isNull() && !work_.isNull())
        FXCopyRect(work, QPoint(0, 0), work_, work_.rect());
    work_ = work;
}

void TKyvFXImageCore::ApplyPendingSize()
{
    if (!pendingSize_)
        return;
    // Copied out because Resize clears pendingSize_.
    const QSize size = *pendingSize_;
    Resize(size.width(), size.height());
    // Resize does not report the size, so this tells the widget, which can then match its own
    // geometry.
    if (OnSizeChanged)
        OnSizeChanged(Width(), Height());
}

void TKyvFXImageCore::SetOption(int index, bool value)
{
    // Options 0 and 1 change the layout and re-render. Option 2 only affects how a later
    // transition runs, so it returns before rendering. Other indexes are ignored.
    switch (index) {
    case 0:
        autoSize_ = value;
        break;
    case 1:
        keepAspect_ = value;
        break;
    case 2:
        processMessages_ = value;
        return;
    default:
        return;
    }
    ReRenderIfLoaded();
}

platform::TColor TKyvFXImageCore::GetColor() const
{
    const auto& colors = gradient_->GetColors();
    // The first gradient colour is the image's Color; an empty gradient reads as clBtnFace.
    return colors.Count() > 0 ? colors.GetColor(0) : platform::clBtnFace;
}

void TKyvFXImageCore::SetColor(platform::TColor value)
{
    auto& colors = gradient_->GetColors();
    if (colors.Count() > 0) {
        if (colors.GetColor(0) == value)
            return;
        colors.SetColor(0, value);
    } else {
        colors.AddColor(value);
    }
    PictureChanged(this);
}

const QImage& TKyvFXImageCore::GetPicture()
{
    if (pictureList_->Count() == 0)
        pictureList_->Add();
    return pictureList_->GetPicture(0);
}

void TKyvFXImageCore::SetPicture(const QImage& value)
{
    if (pictureList_->Count() == 0)
        pictureList_->Add();
    pictureList_->SetPicture(0, value);
}

void TKyvFXImageCore::SetPosition(TKyvFXImagePosition value)
{
    if (value == position_)
        return;
    position_ = value;
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetStretch(TKyvFXImageStretch value)
{
    if (value == stretch_)
        return;
    stretch_ = value;
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetStretchPercent(int value)
{
    if (value == stretchPercent_)
        return;
    // Clamped to 1..100; setting 0 stores 1.
    stretchPercent_ = std::clamp(value, 1, 100);
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetStretchFilter(TKyvFXStretchFilter value)
{
    if (value == stretchFilter_)
        return;
    stretchFilter_ = value;
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetStretchRadius(float value)
{
    if (value == stretchRadius_ || value < 0)
        return;
    stretchRadius_ = value;
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetTransSpeed(int value)
{
    // Clamped to 1..10. Unlike the layout setters this never re-renders, because speed only
    // matters to the next transition.
    if (value != transSpeed_)
        transSpeed_ = std::clamp(value, 1, 10);
}

void TKyvFXImageCore::SetFrameOverlap(int value)
{
    if (value == frameOverlap_ || value < 0)
        return;
    frameOverlap_ = value;
    PictureChanged(this);
}

void TKyvFXImageCore::SetPictureGrid(int index, int value)
{
    // Index 0 selects rows and any other index selects cols, but only 0 and 1 get past the check
    // below.
    int& stored = index == 0 ? pictureRows_ : pictureCols_;
    if ((index != 0 && index != 1) || value < 1 || value == stored)
        return;
    stored = value;
    // The list is trimmed from the end or padded with empty items to one item per cell; 2 rows by
    // 3 cols gives 6 items. The batch turns the many list changes into one re-render.
    const int cells = pictureRows_ * pictureCols_;
    BeginUpdate();
    while (pictureList_->Count() > cells)
        pictureList_->Delete(pictureList_->Count() - 1);
    while (pictureList_->Count() < cells)
        pictureList_->Add();
    EndUpdate();
}

void TKyvFXImageCore::ReRenderIfLoaded()
{
    if (PictureLoaded())
        PictureChanged(this);
}

void TKyvFXImageCore::EndUpdate()
{
    // Clamped at zero so an extra EndUpdate cannot push the count negative; the re-render runs
    // when the outermost batch closes.
    if (--updateCount_ <= 0) {
        updateCount_ = 0;
        PictureChanged(this);
    }
}

bool TKyvFXImageCore::PictureLoaded() const
{
    for (int i = 0; i < pictureList_->Count(); ++i) {
        // An item with a positive width and height counts as loaded; an all-empty list draws only
        // the background.
        const QSize size = pictureList_->Items(i).Size();
        if (size.width() > 0 && size.height() > 0)
            return true;
    }
    return false;
}

void TKyvFXImageCore::PictureChanged(void*)
{
    // Dropped while a change is rendering or a batch is open; EndUpdate calls back here when the
    // batch closes.
    if (changing_ || updateCount_ != 0)
        return;
    try {
        TChangeScope changing(*this);
        cancelled_ = false;
        const bool loaded = PictureLoaded();

        // Auto-size applies only to a single-cell grid, where the image takes the size of its one
        // picture.
        if (autoSize_ && pictureRows_ == 1 && pictureCols_ == 1 && loaded) {
            // An empty first item has no size to give; shrinking to nothing would hide the other items.
            const QSize size = pictureList_->Items(0).Size();
            if (!size.isEmpty() && size != size_ && Resize(size.width(), size.height()) && OnSizeChanged)
                OnSizeChanged(Width(), Height());
        }

        // With a transition, the new view is rendered into curr_ and the routine moves it into
        // work_ frame by frame; prev_ is passed along at the same size.
        if (loaded && transEffect_ != fxtNone) {
            InitBitmap(curr_);
            InitBitmap(prev_);
            LoadBitmap(curr_);
            DoTransition();
        } else if (loaded) {
            // Without a transition, the start and stop events still fire around the direct load.
            TShowScope showing(*this);
            LoadBitmap(work_);
            Invalidate();
            showing.Finish();
        } else {
            FillBackground(work_);
            Invalidate();
        }
    } catch (...) {
        // A size asked for during the failed change still reaches the image.
        try {
            ApplyPendingSize();
        } catch (...) {
        }
        throw;
    }
    // A Resize that arrived during the change, for example from events processed during a
    // transition, is applied only now.
    ApplyPendingSize();
}

void TKyvFXImageCore::DoTransition()
{
    TShowScope showing(*this);
    // The screen must show the old view before the first frame replaces it.
    host_.ShowFrame(work_);
    TFXTransitionRun run(host_, work_, curr_, prev_, transEffect_, transSpeed_, processMessages_, cancelled_,
                         generator_, &scratch_);
    RunTransition(run, routineLookup_);
    showing.Finish();
}

void TKyvFXImageCore::DoTransitionStart()
{
    if (OnTransitionStart)
        OnTransitionStart(*this);
}

void TKyvFXImageCore::DoTransitionStop()
{
    if (OnTransitionStop)
        OnTransitionStop(*this);
}

void TKyvFXImageCore::SaveToFile(const QString& fileName)
{
    // Closes any open batch at once, so the saved file shows the pending changes.
    if (updateCount_ > 0) {
        updateCount_ = 1;
        EndUpdate();
    }
    // Saved as a 24-bit BMP; a failed conversion throws with the file name.
    const QImage picture = work_.convertToFormat(QImage::Format_RGB888);
    if (picture.isNull())
        throw std::runtime_error(fileName.toStdString() + ": cannot save the picture");
    platform::SaveImageFile(picture, fileName.toStdString(), "BMP");
}

void TKyvFXImageCore::DupCurrToWork(const QRect& r)
{
    FXCopyRect(work_, r.topLeft(), curr_, r);
}

void TKyvFXImageCore::Paint(QPainter& painter, const QRect& clip)
{
    const bool wasDrawing = drawing_;
    drawing_ = true;
    // Every open batch is flushed before drawing, so a paint shows the latest state; drawing_ is
    // restored on both exits.
    try {
        while (updateCount_ != 0)
            EndUpdate();
    } catch (...) {
        drawing_ = wasDrawing;
        throw;
    }
    if (!work_.isNull())
        painter.drawImage(clip.topLeft(), work_, clip);
    drawing_ = wasDrawing;
}

void TKyvFXImageCore::Invalidate()
{
    if (OnInvalidate)
        OnInvalidate();
}

void TKyvFXImageCore::FillBackground(QImage& bitmap) const
{
    if (bitmap.isNull())
        return;
    gradient_->Paint(bitmap, gdi::bounds(bitmap));
}

void TKyvFXImageCore::InitBitmap(QImage& bitmap) const
{
    // Reused when it already has the work size and format; otherwise replaced by a new blank
    // image.
    if (bitmap.size() == size_ && bitmap.format() == WorkFormat)
        return;
    bitmap = NewImage(size_);
}

QRect TKyvFXImageCore::DestRect(const QRect& cell, int index)
{
    // An index out of range, or an item with no graphic, gives an empty rectangle.
    if (index < 0 || index >= pictureList_->Count() || !pictureList_->Items(index).HasGraphic())
        return QRect(0, 0, 0, 0);
    const auto& item = pictureList_->Items(index);
    if (item.Cut())
        return CutDest(*item.Cut(), Layout().ForCell(cell));
    const TFXPlacement placement{stretch_, stretchPercent_, keepAspect_, position_};
    return PlacePicture(cell, item.Size(), placement, generator_);
}

void TKyvFXImageCore::LoadBitmap(QImage& bitmap)
{
    FillBackground(bitmap);
    if (bitmap.isNull())
        return;
    const bool framed = frame_->GetEnabled();
    const TFXImageLayout layout = Layout();
    for (int i = 0; i < pictureList_->Count(); ++i) {
        const auto& item = pictureList_->Items(i);
        if (!item.HasGraphic())
            continue;
        const QRect cell = CellRect(i, pictureRows_, pictureCols_, Width(), Height());
        QRect dest;
        // Cut items are placed and drawn through the layout for their cell.
        if (item.Cut()) {
            dest = DrawPictureCut(bitmap, *item.Cut(), layout.ForCell(cell));
        } else {
            dest = DestRect(cell, i);
            // With a frame, the picture is drawn inset by the frame width and overlap, while the
            // frame is painted around the full destination rectangle.
            const QRect target = framed ? InsetForFrame(dest, frame_->GetFrameWidth(), frameOverlap_) : dest;
            DrawPicture(bitmap, item.Picture(), target);
        }
        if (framed)
            frame_->Paint(bitmap, gdi::Rect::fromQRect(dest));
    }
}

TFXImageLayout TKyvFXImageCore::Layout() const
{
    TFXImageLayout layout;
    layout.Area = size_;
    layout.Rows = pictureRows_;
    layout.Cols = pictureCols_;
    layout.Style.Placement = {stretch_, stretchPercent_, keepAspect_, position_};
    layout.Style.Framed = frame_->GetEnabled();
    layout.Style.FrameWidth = frame_->GetFrameWidth();
    layout.Style.FrameOverlap = frameOverlap_;
    layout.Style.Filter = stretchFilter_;
    layout.Style.Radius = stretchRadius_;
    return layout;
}

void TKyvFXImageCore::DrawPicture(QImage& bitmap, const QImage& picture, const QRect& target)
{
    DrawFXPicture(bitmap, picture, target, stretchFilter_, stretchRadius_);
}
