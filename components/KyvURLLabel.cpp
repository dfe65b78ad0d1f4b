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
    if (value == m_url)
        return;
    m_url = value;
    if (m_url.isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

void TKyvURLLabel::SetMouseOverColor(platform::TColor value)
{
    if (value == m_mouseOverColor)
        return;
    if (m_fontColor == m_mouseOverColor)
        SetFontColor(value);
    m_mouseOverColor = value;
}

void TKyvURLLabel::SetTextColor(platform::TColor value)
{
    if (value == m_textColor)
        return;
    if (m_fontColor == m_textColor)
        SetFontColor(value);
    m_textColor = value;
}

void TKyvURLLabel::SetFontColor(platform::TColor value)
{
    m_fontColor = value;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, platform::toQColor(value));
    setPalette(colours);
}

void TKyvURLLabel::Click()
{
    emit OnClick();
    if (!m_url.isEmpty())
        // Addresses typed without a scheme ("www.example.org") are web addresses, as the system's shell takes them.
        QDesktopServices::openUrl(QUrl::fromUserInput(m_url));
}

void TKyvURLLabel::enterEvent(QEnterEvent* event)
{
    if (!m_url.isEmpty())
        SetFontColor(m_mouseOverColor);
    QLabel::enterEvent(event);
}

void TKyvURLLabel::leaveEvent(QEvent* event)
{
    SetFontColor(m_textColor);
    QLabel::leaveEvent(event);
}

void TKyvURLLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TKyvURLLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (clicked)
        Click();
}
