#include "saver/SMConfigWidgets.h"

#include <QColorDialog>
#include <QPixmap>

#include <exception>

#include "saverbase/ExceptionBox.h"

void RunGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowExceptionBox(error);
    } catch (...) {
        ShowExceptionBox(QStringLiteral("An unexpected error occurred."));
    }
}

void SetTag(QObject* object, int tag)
{
    object->setProperty("Tag", tag);
}

int TagOf(const QObject* object)
{
    return object ? object->property("Tag").toInt() : 0;
}

TColorButton::TColorButton(QWidget* parent)
    : QPushButton(parent)
{
    setIconSize(QSize(32, 12));
    ShowSwatch();
    connect(this, &QPushButton::clicked, this, &TColorButton::ChooseColor);
}

void TColorButton::SetColor(platform::TColor color)
{
    m_color = color;
    ShowSwatch();
}

void TColorButton::PickColor(platform::TColor color)
{
    SetColor(color);
    emit ColorChanged();
}

void TColorButton::ChooseColor()
{
    const QColor chosen = QColorDialog::getColor(platform::toQColor(m_color), this);
    if (chosen.isValid())
        PickColor(platform::fromQColor(chosen));
}

void TColorButton::ShowSwatch()
{
    QPixmap swatch(iconSize());
    swatch.fill(platform::toQColor(m_color));
    setIcon(QIcon(swatch));
}
