#include "components/FXTransitionEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

#include <QPainter>

TFXHost DefaultFXHost()
{
    TFXHost host;
    host.Clock = [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
    host.Sleep = [](std::uint32_t milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    };
    host.ShowFrame = [](const QImage&) {};
    host.ProcessMessages = [] {};
    return host;
}

namespace {

// A copy clipped to both images: `From` of the source lands with its top left on `To` of the target.
struct TClippedCopy {
    QPoint To;
    QRect From;
};

// Clips the source rectangle to the source, then the placed rectangle to the target; nothing when no pixel
// of the copy falls on both.
std::optional<TClippedCopy> ClipCopy(const QImage& target, QPoint to, const QImage& source, const QRect& from)
{
    if (target.isNull() || source.isNull() || from.isEmpty())
        return std::nullopt;
    QRect src = from.intersected(source.rect());
    QPoint dst = to + (src.topLeft() - from.topLeft());
    const QRect placed = QRect(dst, src.size()).intersected(target.rect());
    if (placed.isEmpty())
        return std::nullopt;
    src = QRect(src.topLeft() + (placed.topLeft() - dst), placed.size());
    return TClippedCopy{placed.topLeft(), src};
}

// Rows can be copied pixel for pixel between the two.
bool CopiesRows(const QImage& target, const QImage& source)
{
    return target.format() == source.format() && target.depth() == 32;
}

// How many rows ahead of a copy its source is fetched into the caches: a rectangle narrower than the image
// reads its rows far apart in memory, which the processor does not foresee on its own.
constexpr int PrefetchRows = 3;

void Prefetch(const uchar* from, std::size_t bytes)
{
    constexpr std::size_t CacheLine = 64;
    for (std::size_t offset = 0; offset < bytes; offset += CacheLine)
        __builtin_prefetch(from + offset);
}

// Copies between two places that do not overlap. Where the target lies a few bytes after the source within
// a 4 KiB page, each load of a forward copy waits on the store just made at the same page offset, which
// slows the copy tenfold; copying from the end keeps every load ahead of the stores it could meet.
void CopyBytes(uchar* out, const uchar* in, std::size_t bytes)
{
    constexpr std::uintptr_t Page = 4096;
    constexpr std::size_t Block = 64;
    const std::uintptr_t ahead = (reinterpret_cast<std::uintptr_t>(out) - reinterpret_cast<std::uintptr_t>(in)) % Page;
    if (ahead == 0 || ahead >= Block) {
        std::memcpy(out, in, bytes);
        return;
    }
    std::size_t left = bytes;
    for (; left >= Block; left -= Block)
        std::memcpy(out + left - Block, in + left - Block, Block);
    std::memcpy(out, in, left);
}

} // namespace

void FXCopyRect(QImage& target, QPoint to, const QImage& source, const QRect& from)
{
    const std::optional<TClippedCopy> copy = ClipCopy(target, to, source, from);
    if (!copy)
        return;
    const QRect src = copy->From;
    const QPoint dst = copy->To;
    const bool sameImage = &target == &source;
    if (CopiesRows(target, source)) {
        const auto bytes = static_cast<std::size_t>(src.width()) * 4;
        // Within one image, rows moving down are copied from the bottom up so none is overwritten before
        // it is read; memmove takes care of overlap within a row.
        const bool bottomUp = sameImage && dst.y() > src.y();
        for (int i = 0; i < src.height(); ++i) {
            const int row = bottomUp ? src.height() - 1 - i : i;
            auto* out = target.scanLine(dst.y() + row) + static_cast<std::ptrdiff_t>(dst.x()) * 4;
            const auto* in = source.constScanLine(src.y() + row) + static_cast<std::ptrdiff_t>(src.x()) * 4;
            if (sameImage) {
                std::memmove(out, in, bytes);
                continue;
            }
            if (i + PrefetchRows < src.height())
                Prefetch(in + PrefetchRows * source.bytesPerLine(), bytes);
            CopyBytes(out, in, bytes);
        }
        return;
    }
    if (sameImage) {
        const QImage part = source.copy(src);
        FXCopyRect(target, dst, part, part.rect());
        return;
    }
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(dst, source, src);
}

void FXSnapshot(QImage& snapshot, const QImage& source)
{
    constexpr std::uintptr_t Page = 4096;
    const auto pageOffset = [](const uchar* pixels) { return reinterpret_cast<std::uintptr_t>(pixels) % Page; };
    if (source.isNull()) {
        snapshot = QImage();
        return;
    }
    const std::uintptr_t wanted = (pageOffset(source.constBits()) + Page / 2) % Page;
    const bool fits = snapshot.size() == source.size() && snapshot.format() == source.format() &&
                      snapshot.bytesPerLine() == source.bytesPerLine() && snapshot.isDetached() &&
                      pageOffset(snapshot.constBits()) == wanted;
    if (!fits) {
        const auto bytes = static_cast<std::size_t>(source.sizeInBytes());
        auto* block = static_cast<uchar*>(std::malloc(bytes + Page));
        if (block == nullptr)
            throw std::bad_alloc();
        uchar* const pixels = block + (wanted + Page - pageOffset(block)) % Page;
        snapshot = QImage(pixels, source.width(), source.height(), source.bytesPerLine(), source.format(),
                          [](void* memory) { std::free(memory); }, block);
    }
    std::memcpy(snapshot.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
}

void TFXRowCopies::Add(QImage& target, QPoint to, const QImage& source, const QRect& from)
{
    if (target_ != &target)
        Run();
    const bool within = &target == &source;
    if (!CopiesRows(target, source)) {
        Run();
        FXCopyRect(target, to, source, from);
        return;
    }
    const std::optional<TClippedCopy> copy = ClipCopy(target, to, source, from);
    if (!copy)
        return;
    const QRect& src = copy->From;
    if (within && copy->To.y() != src.y()) {
        Run();
        FXCopyRect(target, copy->To, target, src);
        return;
    }
    target_ = &target;
    // A move within the target points into the target's own pixels, which bits() first makes unshared.
    const uchar* const first =
        within ? target.bits() + src.y() * target.bytesPerLine() : source.constScanLine(src.y());
    copies_.push_back({copy->To.x(), copy->To.y(), src.width(), src.height(),
                       first + static_cast<std::ptrdiff_t>(src.x()) * 4, source.bytesPerLine(), within});
}

void TFXRowCopies::Run()
{
    if (copies_.empty() || target_ == nullptr) {
        copies_.clear();
        return;
    }
    int top = copies_.front().Y;
    int bottom = top;
    for (const TCopy& c : copies_) {
        top = std::min(top, c.Y);
        bottom = std::max(bottom, c.Y + c.Height);
    }
    uchar* const pixels = target_->bits();
    const qsizetype stride = target_->bytesPerLine();
    for (int y = top; y < bottom; ++y) {
        uchar* const row = pixels + y * stride;
        for (const TCopy& c : copies_) {
            const int line = y - c.Y;
            const auto bytes = static_cast<std::size_t>(c.Width) * 4;
            // Whole rows follow each other in memory, which the processor foresees on its own.
            if (!c.Within && static_cast<qsizetype>(bytes) < c.SourceStride && line + PrefetchRows >= 0 &&
                line + PrefetchRows < c.Height)
                Prefetch(c.Source + (line + PrefetchRows) * c.SourceStride, bytes);
            if (line < 0 || line >= c.Height)
                continue;
            uchar* const out = row + static_cast<std::ptrdiff_t>(c.X) * 4;
            const uchar* const in = c.Source + line * c.SourceStride;
            if (c.Within)
                std::memmove(out, in, bytes);
            else
                CopyBytes(out, in, bytes);
        }
    }
    copies_.clear();
}

TFXTransitionRun::TFXTransitionRun(const TFXHost& host, QImage& work, const QImage& curr, QImage& prev,
                                   int transEffect, int transSpeed, bool processMessages, const bool& cancelled,
                                   TFXGenerator& generator, TFXScratch* scratch)
    : Work(work), Curr(curr), Prev(prev), Generator(generator), host_(host),
      ownScratch_(scratch == nullptr ? std::make_unique<TFXScratch>() : nullptr),
      scratch_(scratch == nullptr ? *ownScratch_ : *scratch), transEffect_(transEffect),
      transSpeed_(transSpeed), processMessages_(processMessages), cancelled_(cancelled)
{
}

void TFXTransitionRun::RestartClock()
{
    startTime_ = host_.Clock();
    frameTime_ = startTime_;
}

std::int64_t TFXTransitionRun::Progress(double ratePerSecond) const
{
    return static_cast<std::int64_t>(static_cast<double>(Elapsed()) * ratePerSecond / 1000.0);
}

// Frames are paced to one per timer tick: routines that count frames rather than time then last as long
// as a 1 ms sleep made them last where the sleep took a whole tick, and no frame is drawn that the
// screen cannot show anyway.
constexpr std::uint32_t FramePeriodMs = 10;

void TFXTransitionRun::Flip()
{
    ++frames_;
    host_.ShowFrame(Work);
    if (processMessages_ && host_.ProcessMessages)
        host_.ProcessMessages();
    const std::uint32_t spent = host_.Clock() - frameTime_;
    host_.Sleep(spent < FramePeriodMs ? FramePeriodMs - spent : 1);
    frameTime_ = host_.Clock();
}

void TFXTransitionRun::HoldUntilElapsed(std::uint32_t ms)
{
    while (!cancelled_ && Elapsed() < ms) {
        if (processMessages_ && host_.ProcessMessages)
            host_.ProcessMessages();
        // Sleeping no further than the end keeps the hold from overshooting by a frame period, and no
        // longer than a period keeps input flowing.
        host_.Sleep(std::min(ms - Elapsed(), FramePeriodMs));
        const std::uint32_t before = frameTime_;
        frameTime_ = host_.Clock();
        // A clock that stands still ends the hold rather than keeping the frame forever.
        if (frameTime_ == before)
            return;
    }
}

void TFXTransitionRun::ShowWork()
{
    host_.ShowFrame(Work);
}

void TFXTransitionRun::DupCurrToWork(const QRect& r)
{
    FXCopyRect(Work, r.topLeft(), Curr, r);
}

int RunTransition(TFXTransitionRun& run, const TFXRoutineLookup& lookup)
{
    run.RestartClock();
    const TFXDispatchRow* row = DispatchRowFor(run.TransEffect());
    const TFXRoutine routine = row != nullptr && lookup ? lookup(row->Routine) : nullptr;
    // An image without area has nothing to animate; the final copy still completes it.
    if (routine != nullptr && run.Width() > 0 && run.Height() > 0)
        routine(run, EvaluateArgs(*row, run.Width(), run.Height()));
    if (!run.Cancelled()) {
        run.DupCurrToWork(run.Curr.rect());
        if (run.Width() > 0 && run.Height() > 0)
            run.ShowWork();
    }
    return run.Frames();
}

void TSlideTransition::SetBitmaps(QImage& work, const QImage& newImage, const QImage& oldImage)
{
    work_ = &work;
    new_ = &newImage;
    old_ = &oldImage;
}

void TSlideTransition::DrawFrame(const QRect& oldDest, const QRect& oldSource, const QRect& newDest,
                                 const QRect& newSource, const QRect& reveal)
{
    if (work_ == nullptr)
        return;
    using enum TFXManner;
    if (manner_ == SlideOut || manner_ == Push)
        Copy(oldDest, *old_, oldSource);
    if (manner_ == SlideIn || manner_ == Push)
        Copy(newDest, *new_, newSource);
    if (manner_ == Wipe || manner_ == SlideOut)
        Copy(reveal, *new_, reveal);
}

void TSlideTransition::EndFrame()
{
    frame_.Run();
    gathering_ = false;
}

void TSlideTransition::Copy(const QRect& to, const QImage& source, const QRect& from)
{
    if (gathering_)
        frame_.Add(*work_, to.topLeft(), source, from);
    else
        FXCopyRect(*work_, to.topLeft(), source, from);
}
