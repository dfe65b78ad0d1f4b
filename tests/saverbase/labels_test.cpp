// The caption over a full-screen form: placed by the settings, and kept inside the form when its text is
// wider than the form.
#include <gtest/gtest.h>

#include <QFont>
#include <QWidget>

#include "components/Kyv3DLabel.h"
#include "saverbase/SlideLabels.h"
#include "saverbase/SlideShow.h"

namespace {

const QString kShort = QStringLiteral("Beach");
const QString kLong = QStringLiteral("A long description to see whether it gets cut off at the edge of the screen");
// A word wider than the form: broken where it reaches the form's edge.
const QString kLongWord = QStringLiteral("Panorama_") + QString(60, QLatin1Char('W')) + QStringLiteral(" at dusk");

TEST(SlideLabels, ACaptionWiderThanTheFormIsWrappedAndPlacedInsideIt)
{
    struct Case {
        QString caption;
        bool atTop;
        int place;
    };
    const Case cases[] = {{kLong, false, 0},     {kLong, false, 1},     {kLong, false, 2},     {kLong, true, 1},
                          {kLongWord, false, 0}, {kLongWord, false, 1}, {kLongWord, false, 2}, {kLongWord, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.left(12).toStdString() + " " + std::to_string(c.atTop) + " " + std::to_string(c.place));
        QWidget form;
        form.resize(300, 200);
        TKyv3DLabel label(&form);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(20);
        label.SetFont(font);
        ShowCaption(label, kShort, form.size(), {c.atTop, c.place});
        const int oneLine = label.height();

        ShowCaption(label, c.caption, form.size(), {c.atTop, c.place});
        EXPECT_GE(label.x(), 0);
        EXPECT_LE(label.geometry().right(), form.width() - 1);
        EXPECT_GE(label.height(), 2 * oneLine - 2) << "the text takes more than one line";
        EXPECT_EQ(c.atTop ? label.y() : form.height() - label.geometry().bottom() - 1, 8);

        // The next caption that fits takes one line again, at its place.
        ShowCaption(label, kShort, form.size(), {c.atTop, c.place});
        EXPECT_EQ(label.height(), oneLine);
        EXPECT_EQ(c.atTop ? label.y() : form.height() - label.geometry().bottom() - 1, 8);
        // And a long one after it wraps to the form, not to the short one's width.
        ShowCaption(label, c.caption, form.size(), {c.atTop, c.place});
        EXPECT_GT(label.width(), form.width() / 2);
        EXPECT_LE(label.geometry().right(), form.width() - 1);
    }
}

TEST(SlideLabels, AnEmptyCaptionHidesTheLabel)
{
    QWidget form;
    form.resize(300, 200);
    TKyv3DLabel label(&form);
    ShowCaption(label, kShort, form.size(), {true, 1});
    EXPECT_TRUE(label.isVisibleTo(&form));
    ShowCaption(label, QString(), form.size(), {true, 1});
    EXPECT_FALSE(label.isVisibleTo(&form));
}

// Both savers take the labels away while a change is shown and bring them back after it as far as the run
// shows them; only what a transition does to the caption is each saver's own.
TEST(SlideLabels, TheLabelsFollowTheChangeAndATransitionTreatsTheCaptionByTheRule)
{
    struct Case {
        const char* saver;
        bool transitionHidesCaption;
        bool showCaption;
        bool captionShownInTransition;
        QString captionInTransition;
    };
    const Case cases[] = {
        {"Slidemere", false, true, true, QString()},
        {"exported saver", true, true, false, kShort},
        {"no caption in the run", false, false, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saver);
        QWidget form;
        form.resize(300, 200);
        TKyv3DLabel caption(&form);
        TKyv3DLabel clock(&form);
        caption.hide();
        clock.hide();
        TSlideShowRules rules;
        rules.TransitionHidesCaption = c.transitionHidesCaption;
        TSlideLabels labels(caption, clock, rules);
        TSlideShowOptions run;
        run.ShowCaption = c.showCaption;
        run.ShowClock = true;
        labels.Setup(TDisplayLooks(), run);

        labels.ChangeShown(kShort, form.size());
        EXPECT_EQ(caption.isVisibleTo(&form), c.showCaption);
        EXPECT_TRUE(clock.isVisibleTo(&form));

        labels.TransitionStarts();
        EXPECT_EQ(caption.isVisibleTo(&form), c.captionShownInTransition);
        if (c.showCaption) {
            EXPECT_EQ(caption.Caption(), c.captionInTransition);
        }
        EXPECT_FALSE(clock.isVisibleTo(&form));

        labels.ChangeShown(QString(), form.size());
        EXPECT_FALSE(caption.isVisibleTo(&form)) << "an empty description hides the caption";
        EXPECT_TRUE(clock.isVisibleTo(&form));

        labels.ChangeShown(kShort, form.size());
        labels.SwitchStarts();
        EXPECT_FALSE(caption.isVisibleTo(&form));
        EXPECT_FALSE(clock.isVisibleTo(&form));
    }
}

} // namespace
