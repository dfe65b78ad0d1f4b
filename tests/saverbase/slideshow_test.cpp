// The slide-show controller without a window: orders, grids, failed pictures, groups, keys, the mouse
// rule, the switch guard and loading at the cell's size, for the rules of both savers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/KyvFXImageCore.h"
#include "components/KyvFXPictureCut.h"
#include "morsk/object_pool.h"
#include "platform/RandomSeed.h"
#include "saverbase/SlideShow.h"
#include "saverbase/SlideSource.h"

namespace {

// Flags are given in declaration order. The tests name one of them: PageDownCloses, true for
// Ostrel and false for Slidemere.
const TSlideShowRules Slidemere{false, false, true, false};
const TSlideShowRules Ostrel{true, true, false, true};

// Groups of numbered pictures; a picture listed in `broken` cannot be decoded, and the load of one listed in
// `endRequestedDuring` is where a request to end the program comes: it sets the show's stop flag, and the load
// stops as the picture readers stop on it. Random draws come from an object pool, as the groups of the
// picture list draw theirs.
class FakeSource : public TSlideSource {
public:
    // Pictures are numbered consecutively across groups: {1, 1} gives group 0 = {0} and group 1 =
    // {1}. No group is current (current_ = -1) until NextGroup is called.
    explicit FakeSource(std::vector<int> groupSizes, std::uint32_t seed = 7) : seed_(seed)
    {
        for (int size : groupSizes) {
            std::vector<int> pictures;
            for (int i = 0; i < size; ++i)
                pictures.push_back(next_++);
            groups_.push_back(pictures);
        }
    }

    unsigned GroupCount() const override { return static_cast<unsigned>(groups_.size()); }
    int CurrentGroup() const override { return current_; }
    bool NextGroup() override
    {
        // Scans from the group after the current one, wrapping round and ending at the current
        // group itself, and skips empty groups. With current_ at -1 the scan starts at group 0.
        // With two groups and current 0, it tries 1 and then 0.
        for (std::size_t i = 1; i <= groups_.size(); ++i) {
            const std::size_t candidate = (static_cast<std::size_t>(current_ + 1) + i - 1) % groups_.size();
            if (!groups_[candidate].empty()) {
                current_ = static_cast<int>(candidate);
                // The pool is rebuilt for each new group, so random draws depend only on seed_ and
                // the group's size.
                ResetPool();
                return true;
            }
        }
        current_ = -1;
        return false;
    }
    // With no current group, the count is 0 instead of indexing groups_ with -1.
    unsigned PictureCount() const override { return current_ < 0 ? 0 : static_cast<unsigned>(Group().size()); }
    unsigned RandomPicture() override { return pool_.draw(); }
    QImage LoadPicture(unsigned index, const pictures::PictureTarget& target, const pictures::PicturePart&,
                       const pictures::LoadStopFlag* stop) override
    {
        // Recorded before any stop or failure, so targets counts every load attempt, including
        // those that then throw.
        targets.push_back(target.size);
        const int picture = Group().at(index);
        // The end request is raised during this very load, so the stop check just below stops it.
        if (endRequestedDuring.count(picture))
            endRequest = true;
        // The stop check comes before the broken check, so a stopped load is never reported as
        // broken.
        if (stop && stop->load())
            throw pictures::PictureLoadStopped("the load was stopped");
        if (broken.count(picture))
            throw std::runtime_error("cannot read");
        QImage image(4, 4, QImage::Format_RGB32);
        // The picture number becomes the pixel's RGB value, which CellPicture reads back by
        // masking the low 24 bits.
        image.fill(QColor::fromRgb(static_cast<QRgb>(picture)));
        return image;
    }
    void DropPicture(unsigned index) override
    {
        dropped.push_back(Group().at(index));
        // Erasing shifts later pictures down one index, so the pool is rebuilt for the smaller
        // count.
        groups_[static_cast<std::size_t>(current_)].erase(Group().begin() + index);
        ResetPool();
    }
    std::string Description(unsigned index) const override { return "picture " + std::to_string(Group().at(index)); }

    std::set<int> broken;
    std::set<int> endRequestedDuring;
    std::atomic<bool> endRequest{false};
    std::vector<int> dropped;
    std::vector<QSize> targets;

private:
    std::vector<int>& Group() { return groups_[static_cast<std::size_t>(current_)]; }
    const std::vector<int>& Group() const { return groups_[static_cast<std::size_t>(current_)]; }
    void ResetPool()
    {
        // Reseeded from seed_ every time, then filled with indices 0 to size-1.
        pool_ = morsk::object_pool<unsigned>(static_cast<std::int32_t>(seed_));
        for (unsigned i = 0; i < Group().size(); ++i)
            pool_.push(i);
    }

    std::uint32_t seed_;
    std::vector<std::vector<int>> groups_;
    int current_ = -1;
    int next_ = 0;
    // Replaced by ResetPool as soon as a group becomes current.
    morsk::object_pool<unsigned> pool_{1};
};

// The picture a cell shows, by the number its colour encodes; -1 for an empty cell.
int CellPicture(TKyvFXImageCore& image, int cell)
{
    const TKyvFXPictureItem& item = image.GetPictureList().Items(cell);
    // A cell with no cut, or a cut with no pieces, counts as empty.
    if (!item.Cut() || item.Cut()->Pieces.empty())
        return -1;
    // Every fake picture is one flat colour, so one pixel identifies it.
    return static_cast<int>(item.Cut()->Pieces.front().Pixels.pixel(0, 0) & 0xFFFFFF);
}

struct Show {
    // A 120x90 image with shrink-and-stretch and show seed 99. Setup runs here, so each test
    // begins before the first switch.
    Show(std::vector<int> groups, const TSlideShowRules& rules, TSlideShowOptions options, int rows = 1, int cols = 1)
        : source(std::move(groups))
    {
        image.Resize(120, 90);
        image.SetPictureRows(rows);
        image.SetPictureCols(cols);
        image.SetStretch(fxShrinkStretch);
        show = std::make_unique<TSlideShow>(source, image, rules, 99);
        show->Setup(options);
    }
    // The pictures of the cells after one switch.
    std::vector<int> Next()
    {
        // The switch result is ignored. Callers see only the cells.
        show->Switch();
        std::vector<int> cells;
        for (int i = 0; i < image.GetPictureList().Count(); ++i)
            cells.push_back(CellPicture(image, i));
        return cells;
    }
    std::vector<int> Shown(int switches)
    {
        std::vector<int> shown;
        // Keeps only the last cell of each switch, which is the single cell in one-cell shows.
        for (int i = 0; i < switches; ++i)
            shown.push_back(Next().back());
        return shown;
    }

    FakeSource source;
    TKyvFXImageCore image;
    std::unique_ptr<TSlideShow> show;
};

// lastDisplayed -1 means no index is stored.
TSlideShowOptions Order(int order, int lastDisplayed = -1)
{
    TSlideShowOptions options;
    options.DisplayOrder = order;
    options.LastDisplayed = lastDisplayed;
    return options;
}

TEST(SlideShow, OrdersInSequence)
{
    struct Case {
        const char* what;
        TSlideShowRules rules;
        int order, lastDisplayed;
        std::vector<int> shown;
    };
    // Order 1 starts at 0 whatever is stored. Order 2 resumes: Slidemere starts after the stored
    // index ((1+1) mod 3 = 2), while Ostrel shows it again (7 mod 3 = 1). -1 read as 2^32-1 gives
    // 0 mod 3. (40+1) mod 3 = 2, and (2+1) mod 3 = 0. An unknown order such as 5 runs in order
    // from 0.
    const Case cases[] = {
        {"in order", Slidemere, 1, 2, {0, 1, 2, 0, 1}},
        {"in order, Ostrel", Ostrel, 1, 2, {0, 1, 2, 0, 1}},
        {"Slidemere goes on after the last displayed", Slidemere, 2, 1, {2, 0, 1}},
        {"Ostrel shows the last displayed again", Ostrel, 2, 1, {1, 2, 0, 1}},
        {"a stored index past the end wraps", Ostrel, 2, 7, {1, 2, 0}},
        {"nothing stored, Slidemere", Slidemere, 2, -1, {0, 1, 2}},
        {"nothing stored, Ostrel: (2^32 - 2 + 1) mod 3", Ostrel, 2, -1, {0, 1, 2}},
        {"after the last picture comes the first", Slidemere, 2, 2, {0, 1}},
        {"a stale index wraps round the group", Slidemere, 2, 40, {2, 0}},
        {"an unknown order goes in order", Slidemere, 5, 0, {0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show show({3}, c.rules, Order(c.order, c.lastDisplayed));
        EXPECT_EQ(show.Shown(static_cast<int>(c.shown.size())), c.shown);
        // LastIndex holds the index of the picture shown last.
        EXPECT_EQ(show.show->LastIndex(), c.shown.back());
    }
}

TEST(SlideShow, FromARandomPictureGoesOnInOrderAfterIt)
{
    std::set<int> starts;
    // Twenty distinct seeds. Order 3 draws a random start in Setup, which LastIndex shows before
    // any switch, and the first switch shows the picture after it.
    for (std::uint32_t start = 1; start <= 20; ++start) {
        const std::uint32_t seed = platform::DeriveSeed(start, 0);
        FakeSource source({4}, seed);
        TKyvFXImageCore image;
        image.Resize(40, 30);
        TSlideShow show(source, image, Slidemere, seed);
        show.Setup(Order(3));
        const int drawn = show.LastIndex();
        ASSERT_GE(drawn, 0);
        show.Switch();
        EXPECT_EQ(CellPicture(image, 0), (drawn + 1) % 4);
        starts.insert(drawn);
    }
    // Across 20 seeds, at least two different starts must appear.
    EXPECT_GT(starts.size(), 1u);
}

TEST(SlideShow, RandomOrderShowsEveryPictureBeforeAnyRepeats)
{
    for (const TSlideShowRules& rules : {Slidemere, Ostrel}) {
        Show show({5}, rules, Order(0));
        const std::vector<int> shown = show.Shown(15);
        // Each run of 5 covers every picture, and no picture follows itself, even across the
        // boundary between runs.
        EXPECT_EQ(std::set<int>(shown.begin(), shown.begin() + 5).size(), 5u);
        for (std::size_t i = 1; i < shown.size(); ++i)
            EXPECT_NE(shown[i], shown[i - 1]) << i;
    }
}

TEST(SlideShow, GridCellsTakeConsecutivePicturesAndNoCaption)
{
    TSlideShowOptions options = Order(1);
    options.ShowCaption = true;
    // In a 2x2 grid the caption option is turned off at Setup, and Caption stays empty.
    Show grid({5}, Slidemere, options, 2, 2);
    EXPECT_FALSE(grid.show->Options().ShowCaption);
    EXPECT_EQ(grid.Next(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(grid.show->CellIndices(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(grid.show->Caption(), "");
    // The grid goes on in order, wrapping from 4 to 0. LastIndex is the last cell's picture, 2.
    EXPECT_EQ(grid.Next(), (std::vector<int>{4, 0, 1, 2}));
    EXPECT_EQ(grid.show->LastIndex(), 2);

    Show single({5}, Slidemere, options);
    EXPECT_TRUE(single.show->Options().ShowCaption);
    single.Next();
    // With one cell, the caption is the source's Description of the picture shown.
    EXPECT_EQ(single.show->Caption(), "picture 0");
}

TEST(SlideShow, PicturesAreDecodedAtTheirCellsSizeOnlyWhereTheyAreShrunk)
{
    struct Case {
        TKyvFXImageStretch stretch;
        QSize target;
    };
    // A 2x3 grid of a 120x90 image gives 40x45 cells. Modes that shrink decode at that size; the
    // others ask for an empty QSize, that is, the picture's own size.
    const Case cases[] = {
        {fxShrinkOnly, QSize(40, 45)},
        {fxShrinkStretch, QSize(40, 45)},
        {fxStretchOnly, QSize()},
        {fxNone, QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stretch);
        Show show({6}, Ostrel, Order(1), 2, 3);
        // Changed after Setup but before the first switch, and it still governs the loads.
        show.image.SetStretch(c.stretch);
        show.Next();
        // One load per cell, 6 in all.
        ASSERT_EQ(show.source.targets.size(), 6u);
        for (const QSize& target : show.source.targets)
            EXPECT_EQ(target, c.target);
    }
}

TEST(SlideShow, APictureThatCannotBeDecodedFollowsTheRules)
{
    // Slidemere: the picture leaves its group and every cell is chosen again.
    Show slidemere({4}, Slidemere, Order(1), 1, 2);
    slidemere.source.broken = {1};
    // Picture 1 fails in the first switch. It is dropped from the group and both cells are chosen
    // again, giving 2 and 3. The next switch wraps to 0 and 2.
    EXPECT_EQ(slidemere.Next(), (std::vector<int>{2, 3}));
    EXPECT_EQ(slidemere.source.dropped, (std::vector<int>{1}));
    EXPECT_EQ(slidemere.Next(), (std::vector<int>{0, 2}));
    // The failure path still ends the update it began on the picture list.
    EXPECT_FALSE(slidemere.image.GetPictureList().Updating());

    // In order, the picture after a dropped one comes next.
    Show inOrder({4}, Slidemere, Order(1));
    inOrder.source.broken = {1};
    // The broken picture is skipped in order: 0, 2, 3, then back to 0.
    EXPECT_EQ(inOrder.Shown(4), (std::vector<int>{0, 2, 3, 0}));

    // Ostrel: the cell stays empty and the show goes on.
    Show ostrel({3}, Ostrel, Order(1));
    ostrel.source.broken = {1};
    // Under Ostrel, picture 1 stays in the group and its turn leaves the cell empty (-1) each time
    // round.
    EXPECT_EQ(ostrel.Shown(4), (std::vector<int>{0, -1, 2, 0}));
    EXPECT_TRUE(ostrel.source.dropped.empty());
}

// A load stopped by a request to end is no broken picture: it is neither dropped nor reported, and the switch
// loads no further cell; a later switch's load stops at once.
TEST(SlideShow, ALoadStoppedByARequestToEndEndsTheSwitchAndDropsNothing)
{
    for (const TSlideShowRules& rules : {Slidemere, Ostrel}) {
        Show show({6}, rules, Order(1), 1, 3);
        // The show passes this atomic as the stop flag to every load. It stays true once set, so
        // later switches stop too.
        show.show->StopLoadsWhen(&show.source.endRequest);
        EXPECT_EQ(show.Next(), (std::vector<int>{0, 1, 2}));
        // The second switch loads 3, 4 and 5, and the request comes during the load of 4.
        show.source.endRequestedDuring = {4};
        show.source.targets.clear();
        EXPECT_EQ(show.show->Switch(), TSlideShow::TSwitchResult::Interrupted);
        // Loads 3 and 4 were attempted; 4 stopped, so 5 was never tried.
        EXPECT_EQ(show.source.targets.size(), 2u); // pictures 3 and 4, not 5
        EXPECT_TRUE(show.source.dropped.empty());
        EXPECT_FALSE(show.image.GetPictureList().Updating());
        // The flag is still set, so this switch's first load stops at once and adds one target.
        EXPECT_EQ(show.show->Switch(), TSlideShow::TSwitchResult::Interrupted);
        EXPECT_EQ(show.source.targets.size(), 3u);
        EXPECT_TRUE(show.source.dropped.empty());
    }
}

TEST(SlideShow, AGroupWhosePicturesAllFailGivesWayAndNoneLeftStopsTheShow)
{
    // Groups {0} and {1}. Slidemere drops the broken 0, group 0 becomes empty, and NextGroup then
    // always lands on group 1.
    Show show({1, 1}, Slidemere, Order(1));
    show.source.broken = {0};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(show.Next(), (std::vector<int>{1}));
    EXPECT_TRUE(show.show->Usable());

    Show hopeless({1}, Slidemere, Order(1));
    hopeless.source.broken = {0};
    int noPictures = 0;
    hopeless.show->OnNoPictures = [&] { ++noPictures; };
    // Start succeeds while a picture still exists. The switch then finds none, reports NoPictures,
    // calls OnNoPictures once and stops the timer, though the show stays armed.
    ASSERT_TRUE(hopeless.show->Start());
    EXPECT_EQ(hopeless.show->Switch(), TSlideShow::TSwitchResult::NoPictures);
    EXPECT_FALSE(hopeless.show->Usable());
    EXPECT_TRUE(hopeless.show->Armed());
    EXPECT_FALSE(hopeless.show->SwitchTimer().isActive());
    EXPECT_EQ(noPictures, 1);
    EXPECT_FALSE(hopeless.image.GetPictureList().Updating());
}

TEST(SlideShow, WithoutPicturesNothingStartsAndNothingSwitches)
{
    for (const TSlideShowRules& rules : {Slidemere, Ostrel}) {
        // With no groups, keys are handled but never switch, the timer never runs and LastIndex
        // stays -1.
        Show show({}, rules, Order(1));
        EXPECT_FALSE(show.show->Usable());
        EXPECT_TRUE(show.show->Armed());
        show.show->Start();
        EXPECT_EQ(show.show->Key(Qt::Key_Right), TSlideShow::TKeyResult::Handled);
        EXPECT_EQ(show.show->Key(Qt::Key_Space), TSlideShow::TKeyResult::Handled);
        EXPECT_EQ(show.show->Key(Qt::Key_Space), TSlideShow::TKeyResult::Handled);
        EXPECT_FALSE(show.show->SwitchTimer().isActive());
        EXPECT_EQ(show.show->LastIndex(), -1);
    }
}

TEST(SlideShow, KeysPauseStepAndClose)
{
    for (const TSlideShowRules& rules : {Slidemere, Ostrel}) {
        SCOPED_TRACE(rules.PageDownCloses ? "Ostrel" : "Slidemere");
        Show show({6}, rules, Order(1));
        int pageDowns = 0;
        show.show->OnPageDown = [&] { ++pageDowns; };
        ASSERT_TRUE(show.show->Start());
        show.show->Switch();
        EXPECT_TRUE(show.show->SwitchTimer().isActive());
        EXPECT_EQ(show.show->LastIndex(), 0);

        struct Step {
            int key;
            TSlideShow::TKeyResult result;
            int lastIndex;
            bool paused, timerOn;
        };
        // Space toggles the pause. Right and Down step once and start the timer even while paused.
        // Resuming switches at once, so the index jumps by one at each resume.
        const Step steps[] = {
            {Qt::Key_Space, TSlideShow::TKeyResult::Handled, 0, true, false},
            // A step while paused sets the timer going again; only Space changes the pause flag.
            {Qt::Key_Right, TSlideShow::TKeyResult::Handled, 1, true, true},
            {Qt::Key_Space, TSlideShow::TKeyResult::Handled, 2, false, true}, // resuming switches at once
            {Qt::Key_Space, TSlideShow::TKeyResult::Handled, 2, true, false},
            {Qt::Key_Down, TSlideShow::TKeyResult::Handled, 3, true, true},
            {Qt::Key_Space, TSlideShow::TKeyResult::Handled, 4, false, true},
            {Qt::Key_Right, TSlideShow::TKeyResult::Handled, 5, false, true},
        };
        for (const Step& step : steps) {
            EXPECT_EQ(show.show->Key(step.key), step.result) << step.key;
            EXPECT_EQ(show.show->LastIndex(), step.lastIndex) << step.key;
            EXPECT_EQ(show.show->Paused(), step.paused) << step.key;
            EXPECT_EQ(show.show->SwitchTimer().isActive(), step.timerOn) << step.key;
        }

        // Under Ostrel's rules Page Down closes without the callback. Otherwise it calls
        // OnPageDown and steps as Right does, wrapping from 5 to 0.
        if (rules.PageDownCloses) {
            EXPECT_EQ(show.show->Key(Qt::Key_PageDown), TSlideShow::TKeyResult::Close);
            EXPECT_EQ(pageDowns, 0);
        } else {
            EXPECT_EQ(show.show->Key(Qt::Key_PageDown), TSlideShow::TKeyResult::Handled);
            EXPECT_EQ(pageDowns, 1);
            EXPECT_EQ(show.show->LastIndex(), 0) << "Page Down steps on as Right does";
        }
        // Left closes rather than stepping back.
        for (int key : {Qt::Key_A, Qt::Key_Escape, Qt::Key_Return, Qt::Key_Left})
            EXPECT_EQ(show.show->Key(key), TSlideShow::TKeyResult::Close) << key;
    }
}

TEST(SlideShow, MouseMovementClosesBeyondTheThresholdByTheRules)
{
    struct Case {
        QPoint moved;
        bool passwordDialog;
        bool closes;
    };
    // With threshold 5 the cases fit a sum of absolute moves that must exceed it: 3+2 = 5 and 5+0
    // = 5 stay, while 3+3 = 6 and 6+0 = 6 close. An open password dialog blocks closing.
    const Case cases[] = {
        {{3, 2}, false, false}, {{5, 0}, false, false}, {{0, -5}, false, false},
        {{3, 3}, false, true},  {{-6, 0}, false, true}, {{-6, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.moved.x()) + "," + std::to_string(c.moved.y()));
        Show slidemere({2}, Slidemere, Order(1));
        // Slidemere ignores movement until a picture is shown, while Ostrel applies the rule from
        // the start.
        EXPECT_FALSE(slidemere.show->MouseMoveCloses(c.moved, 5, c.passwordDialog)) << "before the first picture";
        slidemere.Next();
        EXPECT_EQ(slidemere.show->MouseMoveCloses(c.moved, 5, c.passwordDialog), c.closes);

        Show ostrel({2}, Ostrel, Order(1));
        EXPECT_EQ(ostrel.show->MouseMoveCloses(c.moved, 5, c.passwordDialog), c.closes) << "from the first movement";
    }
}

TEST(SlideShow, NoSwitchRunsInsideAnotherOrAfterTheClose)
{
    Show show({3}, Slidemere, Order(1), 1, 2);
    TSlideShow::TSwitchResult nested = TSlideShow::TSwitchResult::Switched;
    // Arrives while the switch processes messages after its first cell.
    QTimer::singleShot(0, [&] { nested = show.show->Switch(); });
    EXPECT_EQ(show.show->Switch(), TSlideShow::TSwitchResult::Switched);
    EXPECT_EQ(nested, TSlideShow::TSwitchResult::Busy);
    EXPECT_EQ(show.show->LastIndex(), 1);

    // A close while the cells load ends the switch with the old pictures.
    QTimer::singleShot(0, [&] { show.show->Close(); });
    EXPECT_EQ(show.show->Switch(), TSlideShow::TSwitchResult::Interrupted);
    EXPECT_EQ(CellPicture(show.image, 1), 1);
    EXPECT_FALSE(show.image.GetPictureList().Updating());
    EXPECT_EQ(show.show->Switch(), TSlideShow::TSwitchResult::Busy);
    EXPECT_FALSE(show.show->Start());
}

TEST(SlideShow, AnImageResizedWhileTheCellsLoadGetsThemCutAgainWithTheSamePictures)
{
    // The resize arrives after the first cell loaded, so that cell is loaded again at the new
    // size.
    Show show({6}, Ostrel, Order(1), 2, 2);
    // Arrives while the switch processes messages after its first cell.
    QTimer::singleShot(0, [&] { show.image.Resize(200, 150); });
    EXPECT_EQ(show.Next(), (std::vector<int>{0, 1, 2, 3}));
    // 4 cells plus the first cell's reload make 5 loads. The last is a quarter cell of 200x150,
    // that is, 100x75.
    EXPECT_EQ(show.source.targets.size(), 5u) << "the first cell twice";
    EXPECT_EQ(show.source.targets.back(), QSize(100, 75));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(show.image.GetPictureList().Items(i).Cut()->Layout.Area, QSize(200, 150)) << i;
    EXPECT_EQ(show.show->LastIndex(), 3);
    // The pictures kept were 0 to 3, so the next switch goes on at 4.
    EXPECT_EQ(show.Next(), (std::vector<int>{4, 5, 0, 1}));
}

TEST(SlideShow, TransitionsComeFromTheEnabledOnesOnly)
{
    TSlideShowOptions options = Order(1);
    options.UseTransitions = true;
    Show none({2}, Slidemere, options);
    EXPECT_FALSE(none.show->UseTransitions()) << "no transition enabled";

    // Bit k of byte n enables transition 8n+k+1: 0x05 sets bits 0 and 2, giving 1 and 3, and bit 1
    // of byte 25 gives 8*25+2 = 202.
    options.TransBits[0] = 0x05; // transitions 1 and 3
    options.TransBits[25] = 0x02; // transition 202
    Show some({2}, Slidemere, options);
    EXPECT_TRUE(some.show->UseTransitions());
    std::set<int> drawn;
    some.image.OnTransitionStart = [&](TKyvFXImageCore& image) { drawn.insert(image.GetTransEffect()); };
    // The lookup returns no routine. The test records only which effect each transition starts
    // with.
    some.image.SetRoutineLookup([](TFXRoutineId) { return nullptr; });
    for (int i = 0; i < 6; ++i)
        some.show->Switch();
    // Six switches drew every enabled transition and no other.
    EXPECT_EQ(drawn, (std::set<int>{1, 3, 202}));
}

TEST(SlideShow, TimerIntervalFollowsTheDisplayTime)
{
    struct Case {
        int displayTime;
        int interval;
    };
    // Seconds become milliseconds, and zero or negative values give 0. INT_MAX stays INT_MAX
    // rather than being multiplied by 1000.
    const Case cases[] = {{1, 1000}, {300, 300000}, {0, 0}, {-5, 0}, {INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        TSlideShowOptions options = Order(1);
        options.DisplayTime = c.displayTime;
        Show show({2}, Ostrel, options);
        EXPECT_EQ(show.show->SwitchTimer().interval(), c.interval);
        show.show->Start();
        // A zero interval leaves the timer stopped after Start.
        EXPECT_EQ(show.show->SwitchTimer().isActive(), c.interval > 0) << "a timer without an interval never runs";
    }
}

// Seeds made a second apart, with the same entropy, start random shows on different pictures.
TEST(SlideShow, ShowsStartedASecondApartBeginDifferently)
{
    // Times are given in nanoseconds, so start * second spaces the seeds a second apart.
    constexpr std::uint64_t second = 1000000000ull;
    for (std::uint64_t entropy : {0ull, 42ull, 0x0123456789ABCDEFull}) {
        std::set<int> firsts;
        for (int start = 0; start < 5; ++start) {
            // The same entropy mixed with times one second apart gives this run's source seed. The
            // show's seed is derived from it again.
            const std::uint32_t seed = platform::MixSeed(entropy, 1765000000ull * second + start * second);
            FakeSource source({8}, seed);
            TKyvFXImageCore image;
            image.Resize(40, 30);
            TSlideShow show(source, image, Slidemere, platform::DeriveSeed(seed, 1));
            show.Setup(Order(0));
            show.Switch();
            firsts.insert(CellPicture(image, 0));
        }
        // Five starts must give at least three different first pictures.
        EXPECT_GE(firsts.size(), 3u) << entropy;
    }
}

} // namespace
