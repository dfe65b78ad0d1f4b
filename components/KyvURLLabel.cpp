#include "components/KyvURLLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

TKyvURLLabel::TKyvURLLabel(QWidget* owner) : QLabel(owner)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    SetFontColor(platform::clBlue);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

void TKyvURLLabel::SetURL(const QString& value)
{
    if (value == url_)
        return;
    url_ = value;
    if (url_.isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

void TKyvURLLabel::SetMouseOverColor(platform::TColor value)
{
    if (value == mouseOverColor_)
        return;
    if (fontColor_ == mouseOverColor_)
        SetFontColor(value);
    mouseOverColor_ = value;
}

void TKyvURLLabel::SetTextColor(platform::TColor value)
{
    if (value == textColor_)
        return;
    if (fontColor_ == textColor_)
        SetFontColor(value);
    textColor_ = value;
}

void TKyvURLLabel::SetFontColor(platform::TColor value)
{
    fontColor_ = value;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, platform::toQColor(value));
    setPalette(colours);
}

void TKyvURLLabel::Click()
{
    emit OnClick();
    if (!url_.isEmpty())
        // Addresses typed without a scheme ("www.example.org") are web addresses, as the system's shell takes them.
        QDesktopServices::openUrl(QUrl::fromUserInput(url_));
}

void TKyvURLLabel::enterEvent(QEnterEvent* event)
{
    if (!url_.isEmpty())
        SetFontColor(mouseOverColor_);
    QLabel::enterEvent(event);
}

void TKyvURLLabel::leaveEvent(QEvent* event)
{
    SetFontColor(textColor_);
    QLabel::leaveEvent(event);
}

void TKyvURLLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TKyvURLLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (clicked)
        Click();
}
