#include "components/Kyv3DClockLabel.h"

#include <QTimer>

namespace {

constexpr int kFirstInterval = 100;
constexpr int kTickInterval = 1000;

// Drops the time-zone fields ('t') of a time format, leaving quoted literals alone.
QString withoutZoneName(const QString& format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.trimmed();
}

} // namespace

TKyv3DClockLabel::TKyv3DClockLabel(QWidget* owner) : TKyvCustom3DLabel(owner), timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, &TKyv3DClockLabel::TimerFunc);
    timer_->setInterval(kFirstInterval);
    timer_->start();
    TimerFunc();
}

TKyv3DClockLabel::~TKyv3DClockLabel()
{
    delete timer_;
}

QString TKyv3DClockLabel::TimeText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, withoutZoneName(locale.timeFormat(QLocale::LongFormat))).trimmed();
}

void TKyv3DClockLabel::TimerFunc()
{
    const QString text = TimeText(CurrentTime());
    if (text == Caption())
        return;
    if (timer_->interval() != kTickInterval)
        timer_->setInterval(kTickInterval);
    SetCaption(text);
}
