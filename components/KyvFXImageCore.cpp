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
#include "platform/Resampler.h"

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
    explicit TChangeScope(TKyvFXImageCore& image) : FImage(image) { FImage.FChanging = true; }
    ~TChangeScope() { FImage.FChanging = false; }
    TChangeScope(const TChangeScope&) = delete;
    TChangeScope& operator=(const TChangeScope&) = delete;

private:
    TKyvFXImageCore& FImage;
};

// One shown change: TransInProgress from just before the start event until just after the stop event,
// which fires exactly once however the change ends.
class TKyvFXImageCore::TShowScope {
public:
    explicit TShowScope(TKyvFXImageCore& image) : FImage(image)
    {
        FImage.FTransInProgress = true;
        try {
            FImage.DoTransitionStart();
        } catch (...) {
            StopQuietly();
            throw;
        }
    }
    ~TShowScope()
    {
        if (!FStopped)
            StopQuietly();
    }
    TShowScope(const TShowScope&) = delete;
    TShowScope& operator=(const TShowScope&) = delete;

    void Finish()
    {
        FStopped = true;
        try {
            FImage.DoTransitionStop();
        } catch (...) {
            FImage.FTransInProgress = false;
            throw;
        }
        FImage.FTransInProgress = false;
    }

private:
    // On the way out of a failure the first error is the one that reaches the caller.
    void StopQuietly() noexcept
    {
        FStopped = true;
        try {
            FImage.DoTransitionStop();
        } catch (...) {
        }
        FImage.FTransInProgress = false;
    }

    TKyvFXImageCore& FImage;
    bool FStopped = false;
};

TKyvFXImageCore::TKyvFXImageCore(TKyvFXImage* owner, QObject* gradientOwner)
    : FHost(DefaultFXHost()), FRoutineLookup(&RoutineFor), FGradient(std::make_unique<TKyvGradient>(gradientOwner)),
      FFrame(std::make_unique<TKyvFrame>(owner)), FPictureList(std::make_unique<TKyvFXPictureList>(this)),
      FGenerator(platform::NewSeed() | 1u)
{
    FFrame->SetOnChange([this](void* sender) { PictureChanged(sender); });
    FGradient->SetOnChange([this](void* sender) { PictureChanged(sender); });
    FGradient->GetColors().AddColor(platform::clBtnFace);
    FPictureList->Add();
    FPictureList->OnChange = [this](TKyvFXPictureList& sender) { PictureChanged(&sender); };
    Resize(105, 105);
}

TKyvFXImageCore::~TKyvFXImageCore()
{
    // The parts report changes to this object; silence them before they go.
    FPictureList->OnChange = nullptr;
    FFrame->SetOnChange(nullptr);
    FGradient->SetOnChange(nullptr);
}

bool TKyvFXImageCore::Resize(int width, int height)
{
    const QSize size(std::max(width, 0), std::max(height, 0));
    if (FTransInProgress) {
        FPendingSize = size;
        return false;
    }
    FPendingSize.reset();
    if (size == FSize)
        return true;
    SetSize(size);
    if (FChanging) // the change in progress renders for the new size itself
        return true;
    if (PictureLoaded())
        LoadBitmap(FWork);
    else
        FillBackground(FWork);
    Invalidate();
    return true;
}

void TKyvFXImageCore::SetSize(QSize size)
{
    FSize = size;
    // Keep what is shown where it still fits, so a change that follows starts from the old view.
    QImage work = NewImage(size);
    if (!work.isNull() && !FWork.isNull())
        FXCopyRect(work, QPoint(0, 0), FWork, FWork.rect());
    FWork = work;
}

void TKyvFXImageCore::ApplyPendingSize()
{
    if (!FPendingSize)
        return;
    const QSize size = *FPendingSize;
    Resize(size.width(), size.height());
    if (OnSizeChanged)
        OnSizeChanged(Width(), Height());
}

void TKyvFXImageCore::SetOption(int index, bool value)
{
    switch (index) {
    case 0:
        FAutoSize = value;
        break;
    case 1:
        FKeepAspect = value;
        break;
    case 2:
        FProcessMessages = value;
        return;
    default:
        return;
    }
    ReRenderIfLoaded();
}

platform::TColor TKyvFXImageCore::GetColor() const
{
    const auto& colors = FGradient->GetColors();
    return colors.Count() > 0 ? colors.GetColor(0) : platform::clBtnFace;
}

void TKyvFXImageCore::SetColor(platform::TColor value)
{
    auto& colors = FGradient->GetColors();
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
    if (FPictureList->Count() == 0)
        FPictureList->Add();
    return FPictureList->GetPicture(0);
}

void TKyvFXImageCore::SetPicture(const QImage& value)
{
    if (FPictureList->Count() == 0)
        FPictureList->Add();
    FPictureList->SetPicture(0, value);
}

void TKyvFXImageCore::SetPosition(TKyvFXImagePosition value)
{
    if (value == FPosition)
        return;
    FPosition = value;
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetStretch(TKyvFXImageStretch value)
{
    if (value == FStretch)
        return;
    FStretch = value;
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetStretchPercent(int value)
{
    if (value == FStretchPercent)
        return;
    FStretchPercent = std::clamp(value, 1, 100);
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetStretchFilter(TKyvFXStretchFilter value)
{
    if (value == FStretchFilter)
        return;
    FStretchFilter = value;
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetStretchRadius(float value)
{
    if (value == FStretchRadius || value < 0)
        return;
    FStretchRadius = value;
    ReRenderIfLoaded();
}

void TKyvFXImageCore::SetTransSpeed(int value)
{
    if (value != FTransSpeed)
        FTransSpeed = std::clamp(value, 1, 10);
}

void TKyvFXImageCore::SetFrameOverlap(int value)
{
    if (value == FFrameOverlap || value < 0)
        return;
    FFrameOverlap = value;
    PictureChanged(this);
}

void TKyvFXImageCore::SetPictureGrid(int index, int value)
{
    int& stored = index == 0 ? FPictureRows : FPictureCols;
    if ((index != 0 && index != 1) || value < 1 || value == stored)
        return;
    stored = value;
    const int cells = FPictureRows * FPictureCols;
    BeginUpdate();
    while (FPictureList->Count() > cells)
        FPictureList->Delete(FPictureList->Count() - 1);
    while (FPictureList->Count() < cells)
        FPictureList->Add();
    EndUpdate();
}

void TKyvFXImageCore::ReRenderIfLoaded()
{
    if (PictureLoaded())
        PictureChanged(this);
}

void TKyvFXImageCore::EndUpdate()
{
    if (--FUpdateCount <= 0) {
        FUpdateCount = 0;
        PictureChanged(this);
    }
}

bool TKyvFXImageCore::PictureLoaded() const
{
    for (int i = 0; i < FPictureList->Count(); ++i) {
        const QSize size = FPictureList->Items(i).Size();
        if (size.width() > 0 && size.height() > 0)
            return true;
    }
    return false;
}

void TKyvFXImageCore::PictureChanged(void*)
{
    if (FChanging || FUpdateCount != 0)
        return;
    try {
        TChangeScope changing(*this);
        FCancelled = false;
        const bool loaded = PictureLoaded();

        if (FAutoSize && FPictureRows == 1 && FPictureCols == 1 && loaded) {
            // An empty first item has no size to give; shrinking to nothing would hide the other items.
            const QSize size = FPictureList->Items(0).Size();
            if (!size.isEmpty() && size != FSize && Resize(size.width(), size.height()) && OnSizeChanged)
                OnSizeChanged(Width(), Height());
        }

        if (loaded && FTransEffect != fxtNone) {
            InitBitmap(FCurr);
            InitBitmap(FPrev);
            LoadBitmap(FCurr);
            DoTransition();
        } else if (loaded) {
            TShowScope showing(*this);
            LoadBitmap(FWork);
            Invalidate();
            showing.Finish();
        } else {
            FillBackground(FWork);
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
    ApplyPendingSize();
}

void TKyvFXImageCore::DoTransition()
{
    TShowScope showing(*this);
    // The screen must show the old view before the first frame replaces it.
    FHost.ShowFrame(FWork);
    TFXTransitionRun run(FHost, FWork, FCurr, FPrev, FTransEffect, FTransSpeed, FProcessMessages, FCancelled,
                         FGenerator, &FScratch);
    RunTransition(run, FRoutineLookup);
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
    if (FUpdateCount > 0) {
        FUpdateCount = 1;
        EndUpdate();
    }
    const QImage picture = FWork.convertToFormat(QImage::Format_RGB888);
    if (picture.isNull())
        throw std::runtime_error(fileName.toStdString() + ": cannot save the picture");
    platform::SaveImageFile(picture, fileName.toStdString(), "BMP");
}

void TKyvFXImageCore::DupCurrToWork(const QRect& r)
{
    FXCopyRect(FWork, r.topLeft(), FCurr, r);
}

void TKyvFXImageCore::Paint(QPainter& painter, const QRect& clip)
{
    const bool wasDrawing = FDrawing;
    FDrawing = true;
    try {
        while (FUpdateCount != 0)
            EndUpdate();
    } catch (...) {
        FDrawing = wasDrawing;
        throw;
    }
    if (!FWork.isNull())
        painter.drawImage(clip.topLeft(), FWork, clip);
    FDrawing = wasDrawing;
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
    FGradient->Paint(bitmap, gdi::bounds(bitmap));
}

void TKyvFXImageCore::InitBitmap(QImage& bitmap) const
{
    if (bitmap.size() == FSize && bitmap.format() == WorkFormat)
        return;
    bitmap = NewImage(FSize);
}

QRect TKyvFXImageCore::DestRect(const QRect& cell, int index)
{
    if (index < 0 || index >= FPictureList->Count() || !FPictureList->Items(index).HasGraphic())
        return QRect(0, 0, 0, 0);
    const auto& item = FPictureList->Items(index);
    if (item.Cut())
        return CutDest(*item.Cut(), Layout().ForCell(cell));
    const TFXPlacement placement{FStretch, FStretchPercent, FKeepAspect, FPosition};
    return PlacePicture(cell, item.Size(), placement, FGenerator);
}

void TKyvFXImageCore::LoadBitmap(QImage& bitmap)
{
    FillBackground(bitmap);
    if (bitmap.isNull())
        return;
    const bool framed = FFrame->GetEnabled();
    const TFXImageLayout layout = Layout();
    for (int i = 0; i < FPictureList->Count(); ++i) {
        const auto& item = FPictureList->Items(i);
        if (!item.HasGraphic())
            continue;
        const QRect cell = CellRect(i, FPictureRows, FPictureCols, Width(), Height());
        QRect dest;
        if (item.Cut()) {
            dest = DrawPictureCut(bitmap, *item.Cut(), layout.ForCell(cell));
        } else {
            dest = DestRect(cell, i);
            const QRect target = framed ? InsetForFrame(dest, FFrame->GetFrameWidth(), FFrameOverlap) : dest;
            DrawPicture(bitmap, item.Picture(), target);
        }
        if (framed)
            FFrame->Paint(bitmap, gdi::Rect::fromQRect(dest));
    }
}

TFXImageLayout TKyvFXImageCore::Layout() const
{
    TFXImageLayout layout;
    layout.Area = FSize;
    layout.Rows = FPictureRows;
    layout.Cols = FPictureCols;
    layout.Style.Placement = {FStretch, FStretchPercent, FKeepAspect, FPosition};
    layout.Style.Framed = FFrame->GetEnabled();
    layout.Style.FrameWidth = FFrame->GetFrameWidth();
    layout.Style.FrameOverlap = FFrameOverlap;
    layout.Style.Filter = FStretchFilter;
    layout.Style.Radius = FStretchRadius;
    return layout;
}

void TKyvFXImageCore::DrawPicture(QImage& bitmap, const QImage& picture, const QRect& target)
{
    DrawFXPicture(bitmap, picture, target, FStretchFilter, FStretchRadius);
}
