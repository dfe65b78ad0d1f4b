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

    QString URL() const { return m_url; }
    void SetURL(const QString& value);
    platform::TColor MouseOverColor() const { return m_mouseOverColor; }
    void SetMouseOverColor(platform::TColor value);
    platform::TColor TextColor() const { return m_textColor; }
    void SetTextColor(platform::TColor value);

    // The colour the text is drawn in now.
    platform::TColor FontColor() const { return m_fontColor; }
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
    QString m_url;
    platform::TColor m_mouseOverColor = platform::clRed;
    platform::TColor m_textColor = platform::clBlue;
    platform::TColor m_fontColor = platform::clWindowText;
    bool m_pressed = false;
};
