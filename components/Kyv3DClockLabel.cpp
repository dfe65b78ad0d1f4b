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

TKyv3DClockLabel::TKyv3DClockLabel(QWidget* owner) : TKyvCustom3DLabel(owner), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &TKyv3DClockLabel::TimerFunc);
    m_timer->setInterval(kFirstInterval);
    m_timer->start();
    TimerFunc();
}

TKyv3DClockLabel::~TKyv3DClockLabel()
{
    delete m_timer;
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
    if (m_timer->interval() != kTickInterval)
        m_timer->setInterval(kTickInterval);
    SetCaption(text);
}
