#pragma once
#include <QLocale>
#include <QTime>

#include "components/Kyv3DLabel.h"

class QTimer;

// A 3D label whose caption is the current time of day, refreshed by its own timer; whatever else is
// put into the caption is replaced at the next tick.
class TKyv3DClockLabel : public TKyvCustom3DLabel {
    Q_OBJECT

public:
    explicit TKyv3DClockLabel(QWidget* owner = nullptr);
    ~TKyv3DClockLabel() override;

    // One tick: shows the time when its text changed, then ticks once a second.
    void TimerFunc();

    const QTimer* Timer() const { return timer_; }

    // The time in the locale's long time format, without a time-zone name.
    static QString TimeText(const QTime& time, const QLocale& locale = QLocale());

protected:
    virtual QTime CurrentTime() const { return QTime::currentTime(); }

private:
    QTimer* timer_;
};
