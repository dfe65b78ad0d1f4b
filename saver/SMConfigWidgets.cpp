#include "saver/SMConfigWidgets.h"

#include <QColorDialog>
#include <QFileSystemModel>
#include <QPixmap>

#include <exception>

#include "saver/ExceptionBox.h"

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

void TFileListFilter::SetShownFolder(const QString& folder)
{
    shownFolder = folder;
    invalidateFilter();
}

bool TFileListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
    const QModelIndex entry = files->index(sourceRow, 0, sourceParent);
    if (!files->isDir(entry))
        return true;
    const QString path = files->filePath(entry);
    return shownFolder == path
        || shownFolder.startsWith(path.endsWith('/') ? path : path + QLatin1Char('/'));
}
