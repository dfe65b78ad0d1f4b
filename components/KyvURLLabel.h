#pragma once
#include <QLabel>
#include <QString>

#include "platform/TColor.h"

// A plain-text label that works as a hyperlink: underlined, recoloured while the mouse is over it,
// and on a click it hands its URL to the desktop (never to a shell).
class TKyvURLLabel : public QLabel {
    Q_OBJECT

public:
    explicit TKyvURLLabel(QWidget* owner = nullptr);

    QString URL() const { return url_; }
    void SetURL(const QString& value);
    platform::TColor MouseOverColor() const { return mouseOverColor_; }
    void SetMouseOverColor(platform::TColor value);
    platform::TColor TextColor() const { return textColor_; }
    void SetTextColor(platform::TColor value);

    // The colour the text is drawn in now.
    platform::TColor FontColor() const { return fontColor_; }
    void SetFontColor(platform::TColor value);

    // The label's click: OnClick first, then the URL is opened when there is one.
    virtual void Click();

signals:
    void OnClick();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString url_;
    platform::TColor mouseOverColor_ = platform::clRed;
    platform::TColor textColor_ = platform::clBlue;
    platform::TColor fontColor_ = platform::clWindowText;
    bool pressed_ = false;
};
