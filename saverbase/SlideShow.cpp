#include "saverbase/SlideShow.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>

#include <boost/random/uniform_int_distribution.hpp>

#include "components/FXTransitionCatalogue.h"
#include "components/KyvFXImageCore.h"
#include "components/KyvFXImageLayout.h"
#include "components/KyvFXPictureCut.h"
#include "components/KyvUpdateScope.h"
#include "platform/RandomSeed.h"
#include "saverbase/SlideSource.h"

namespace {

constexpr int orderRandom = 0;
constexpr int orderFromLast = 2;
constexpr int orderFromRandom = 3;

// The pools' generators take a seed of 0 as 1; the seed's sign does not matter to them.
std::int32_t PoolSeed(std::uint32_t seed)
{
    return static_cast<std::int32_t>(seed);
}

} // namespace

TSlideShow::TSlideShow(TSlideSource& source, TKyvFXImageCore& image, const TSlideShowRules& rules, std::uint32_t seed)
    : source_(source), image_(image), rules_(rules), transitionPool_(PoolSeed(seed)),
      cellGenerator_(platform::DeriveSeed(seed, 1) | 1u), cellIndices_(1, 0)
{
    switchTimer_.setInterval(5000);
}

void TSlideShow::Setup(const TSlideShowOptions& options)
{
    options_ = options;
    // Whole seconds as milliseconds, computed wide and kept to what a timer takes.
    switchTimer_.setInterval(static_cast<int>(std::clamp<std::int64_t>(std::int64_t{options.DisplayTime} * 1000, 0, INT_MAX)));
    const int cells = std::max(1, image_.GetPictureRows()) * std::max(1, image_.GetPictureCols());
    cellIndices_.assign(static_cast<std::size_t>(cells), 0);
    // A caption names one picture: a grid shows none.
    options_.ShowCaption = options.ShowCaption && cells == 1;
    if (options_.UseTransitions) {
        for (int n = 1; n <= FXLastTransition; ++n)
            if ((options_.TransBits[static_cast<std::size_t>((n - 1) / 8)] >> ((n - 1) % 8)) & 1u)
                transitionPool_.push(static_cast<unsigned>(n));
        options_.UseTransitions = transitionPool_.size() > 0;
    }
    armed_ = !rules_.MouseWaitsForFirstPicture;
    NextGroup();
    ChooseStartPicture();
}

void TSlideShow::ChooseStartPicture()
{
    if (!usable_) {
        armed_ = true;
        return;
    }
    switch (options_.DisplayOrder) {
    case orderFromLast:
        // One before the last shown when it is to be shown again; the arithmetic wraps like the index
        // arithmetic of the switch.
        lastIndex_ = rules_.FromLastShowsItAgain
            ? static_cast<int>(static_cast<std::uint32_t>(options_.LastDisplayed) - 1u)
            : options_.LastDisplayed;
        break;
    case orderFromRandom:
        if (source_.PictureCount() > 0) {
            lastIndex_ = static_cast<int>(source_.RandomPicture());
        } else {
            lastIndex_ = -1;
            armed_ = true;
        }
        break;
    default:
        lastIndex_ = -1;
        break;
    }
}

void TSlideShow::NextGroup()
{
    if (!usable_)
        return;
    usable_ = source_.NextGroup();
    if (usable_ && options_.DisplayOrder == orderRandom)
        lastIndex_ = -1;
    if (OnGroupChanged)
        OnGroupChanged();
}

// A group can lose every picture to load failures; the show then goes on with another group that still
// has pictures. When none has, no group is usable any more.
bool TSlideShow::EnsureGroupWithPictures()
{
    const unsigned attempts = 2 * source_.GroupCount() + 1;
    for (unsigned i = 0; i < attempts && usable_ && source_.PictureCount() == 0; ++i)
        NextGroup();
    if (usable_ && source_.PictureCount() == 0)
        usable_ = false;
    return usable_;
}

bool TSlideShow::Start()
{
    if (started_ || closing_)
        return false;
    started_ = true;
    SetTimerOn(true);
    return true;
}

TSlideShow::TSwitchResult TSlideShow::NoPictures()
{
    switchTimer_.stop();
    armed_ = true;
    if (OnNoPictures)
        OnNoPictures();
    return TSwitchResult::NoPictures;
}

TSlideShow::TSwitchResult TSlideShow::Switch()
{
    if (!usable_)
        return NoPictures();
    if (image_.GetTransInProgress() || closing_ || switching_)
        return TSwitchResult::Busy;
    switching_ = true;
    struct SwitchEnd {
        bool& flag;
        ~SwitchEnd() { flag = false; }
    } switchEnd{switching_};

    if (OnSwitchStart)
        OnSwitchStart();
    if (OnBeforeLoad)
        OnBeforeLoad();
    TKyvUpdateScope update(image_.GetPictureList());
    bool loaded = false;
    try {
        loaded = LoadCells();
    } catch (...) {
        image_.SetTransEffect(fxtNone);
        throw;
    }
    if (!loaded) {
        // Nothing new to show: the update ends without a transition over the old pictures.
        image_.SetTransEffect(fxtNone);
        update.End();
        return usable_ ? TSwitchResult::Interrupted : NoPictures();
    }
    if (options_.UseTransitions)
        image_.SetTransEffect(static_cast<TFXTransition>(transitionPool_.draw()));
    if (options_.ShowCaption)
        caption_ = source_.Description(static_cast<unsigned>(cellIndices_[0]));
    else
        caption_.clear();
    if (OnLoaded)
        OnLoaded();
    // The change notice renders the new pictures and plays the transition.
    update.End();
    return TSwitchResult::Switched;
}

// Fills every cell; false when the show closes meanwhile or no group with pictures is left.
bool TSlideShow::LoadCells()
{
    const int cells = image_.GetPictureList().Count();
    cellIndices_.resize(static_cast<std::size_t>(std::max(cells, 1)), 0);
    TFXCellCutter cutter(image_.GetPictureList(), image_.Generator());
    int i = 0;
    int chosen = 0; // the cells before this one have their picture of this switch
    while (i < cells) {
        if (closing_ || !EnsureGroupWithPictures())
            return false;
        const int group = source_.CurrentGroup();
        if (i >= chosen) {
            ChooseCell(i);
            chosen = i + 1;
        }
        if (LoadCell(i, cutter))
            ++i;
        else if (LoadsStopped())
            return false; // the close the request asked for comes next
        else
            i = chosen = 0;
        armed_ = true;
        QCoreApplication::processEvents();
        if (source_.CurrentGroup() != group) {
            // A key or a timer changed the group meanwhile: the cells start again from it.
            i = chosen = 0;
        } else if (cutter.Stale(image_.Layout())) {
            // The image took a new size: the cells are cut again for it, with the same pictures.
            i = 0;
        }
    }
    return !closing_;
}

void TSlideShow::ChooseCell(int cell)
{
    const unsigned index = NextIndex();
    cellIndices_[static_cast<std::size_t>(cell)] = static_cast<int>(index);
    lastIndex_ = static_cast<int>(index);
}

// Only what the cell shows of the picture stays, so the decoded picture is given up before the next one.
bool TSlideShow::LoadCell(int cell, TFXCellCutter& cutter)
{
    const auto index = static_cast<unsigned>(cellIndices_[static_cast<std::size_t>(cell)]);
    TFXCellPlan plan = cutter.Plan(cell, image_.Layout());
    QImage picture;
    try {
        picture = source_.LoadPicture(index, plan.Target(), plan.Part(), loadStop_);
    } catch (const pictures::PictureLoadStopped&) {
        return false;
    } catch (const std::exception&) {
        if (!rules_.FailedPictureLeavesCellEmpty) {
            source_.DropPicture(index);
            // The next picture has moved into the dropped one's place; in order, it is the one to come.
            if (options_.DisplayOrder != orderRandom)
                lastIndex_ = static_cast<int>(index) - 1;
            return false;
        }
    }
    cutter.Place(plan, picture);
    return true;
}

bool TSlideShow::LoadsStopped() const
{
    return loadStop_ && loadStop_->load(std::memory_order_relaxed);
}

unsigned TSlideShow::NextIndex()
{
    if (options_.DisplayOrder != orderRandom)
        return (static_cast<std::uint32_t>(lastIndex_) + 1u) % source_.PictureCount();
    return source_.RandomPicture();
}

// Where the picture is only ever shrunk into its cell, it is decoded no larger than the cell needs.
TSlideShow::TKeyResult TSlideShow::Key(int key)
{
    switch (key) {
    case Qt::Key_Space:
        SetTimerOn(paused_);
        paused_ = !paused_;
        if (!paused_)
            Switch();
        return TKeyResult::Handled;
    case Qt::Key_PageDown:
        if (rules_.PageDownCloses)
            return TKeyResult::Close;
        if (OnPageDown)
            OnPageDown();
        [[fallthrough]];
    case Qt::Key_Right:
    case Qt::Key_Down:
        // A step sets the show going again, also after a pause; the pause flag is the Space key's alone.
        switchTimer_.stop();
        Switch();
        SetTimerOn(true);
        return TKeyResult::Handled;
    default:
        return TKeyResult::Close;
    }
}

bool TSlideShow::MouseMoveCloses(QPoint moved, int threshold, bool passwordDialogShowing) const
{
    return armed_ && !passwordDialogShowing && std::abs(moved.x()) + std::abs(moved.y()) > threshold;
}

void TSlideShow::Close()
{
    closing_ = true;
    switchTimer_.stop();
    image_.Cancel();
}

int TSlideShow::RandomCell()
{
    const int cells = static_cast<int>(cellIndices_.size());
    return boost::random::uniform_int_distribution<int>(0, cells - 1)(cellGenerator_);
}

void TSlideShow::SetTimerOn(bool on)
{
    // A timer of interval 0 would fire at every turn of the event loop.
    if (on && !closing_ && usable_ && switchTimer_.interval() > 0)
        switchTimer_.start();
    else
        switchTimer_.stop();
}
