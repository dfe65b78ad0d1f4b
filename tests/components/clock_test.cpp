#include <gtest/gtest.h>

#include <QTimer>

#include "components/Kyv3DClockLabel.h"

namespace {

// A clock whose time the test sets.
class SteeredClock : public TKyv3DClockLabel {
public:
    QTime now = QTime(9, 30, 0);

protected:
    QTime CurrentTime() const override { return now; }
};

} // namespace

TEST(ClockLabel, ShowsTheTimeRightAfterConstruction)
{
    const QString before = TKyv3DClockLabel::TimeText(QTime::currentTime());
    TKyv3DClockLabel clock;
    const QString after = TKyv3DClockLabel::TimeText(QTime::currentTime());
    EXPECT_TRUE(clock.Caption() == before || clock.Caption() == after) << clock.Caption().toStdString();
    EXPECT_EQ(clock.Timer()->interval(), 1000);
    EXPECT_TRUE(clock.Timer()->isActive());
}

TEST(ClockLabel, TicksReplaceForeignCaptionsAndKeepEqualOnes)
{
    SteeredClock clock;
    clock.TimerFunc();
    EXPECT_EQ(clock.Caption(), TKyv3DClockLabel::TimeText(QTime(9, 30, 0)));
    const QSize size = clock.size();

    clock.TimerFunc();
    EXPECT_EQ(clock.size(), size) << "a tick within the same second changes nothing";

    clock.SetCaption(QStringLiteral("set from outside"));
    EXPECT_GT(clock.width(), size.width());
    clock.TimerFunc();
    EXPECT_EQ(clock.Caption(), TKyv3DClockLabel::TimeText(QTime(9, 30, 0)));
    EXPECT_EQ(clock.size(), size);

    clock.now = QTime(9, 30, 1);
    clock.TimerFunc();
    EXPECT_EQ(clock.Caption(), TKyv3DClockLabel::TimeText(QTime(9, 30, 1)));
}

TEST(ClockLabel, TimeTextUsesTheLocaleWithoutAZoneName)
{
    struct Case {
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {
        {"C", "13:05:07"},
        {"en_US", "1:05:07\u202fPM"},
        {"de_DE", "13:05:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        const QString text = TKyv3DClockLabel::TimeText(QTime(13, 5, 7), locale);
        const QString withoutNarrowSpace = QString(text).replace(QChar(0x202F), QLatin1Char(' '));
        const QString expected = QString::fromUtf8(c.expected).replace(QChar(0x202F), QLatin1Char(' '));
        EXPECT_EQ(withoutNarrowSpace, expected);
    }
}
