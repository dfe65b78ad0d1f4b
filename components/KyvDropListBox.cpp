/*
 * Lets a list box take files dragged onto it. The drag handlers pass drags that carry no URLs to
 * the base list box, and accept or ignore file drags by AcceptFiles. On a drop, local URLs become
 * paths for WMDropFiles. With an empty FileMask every path is added silently. Otherwise a path
 * must match one of the semicolon-separated masks by its file name, OnDroppingFile may then veto
 * it, and each added file is reported through OnDroppedFile with its row.
 */
#include "components/KyvDropListBox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "components/WildcardMatch.h"

namespace {

bool carriesFiles(const QMimeData* data)
{
    return data && data->hasUrls();
}

} // namespace

TKyvDropListBox::TKyvDropListBox(QWidget* owner) : TKyvListBox(owner)
{
    // Both the widget and its viewport must accept drops, since in a scroll area the drag events
    // arrive at the viewport.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void TKyvDropListBox::SetAcceptFiles(bool value)
{
    if (value == acceptFiles_)
        return;
    acceptFiles_ = value;
    setAcceptDrops(value);
    viewport()->setAcceptDrops(value);
}

void TKyvDropListBox::SetFileMask(const QString& value)
{
    if (value != fileMask_)
        fileMask_ = value;
}

void TKyvDropListBox::DoOnDroppingFile(const QString& fileName, bool& accept)
{
    accept = true;
    emit OnDroppingFile(fileName, accept);
}

void TKyvDropListBox::DoOnDroppedFile(const QString& fileName, int index)
{
    emit OnDroppedFile(fileName, index);
}

bool TKyvDropListBox::MatchesMask(const QString& path) const
{
    // Only the file name is matched, not the directory, so a mask of *.txt fits /docs/a.txt.
    const QString name = QFileInfo(path).fileName();
    // Every mask is tried, from the last to the first; an empty piece between two separators is skipped.
    const QStringList masks = fileMask_.split(QLatin1Char(';'));
    for (auto mask = masks.crbegin(); mask != masks.crend(); ++mask) {
        const QString trimmed = mask->trimmed();
        if (!trimmed.isEmpty() && WildcardMatch(name, trimmed))
            return true;
    }
    return false;
}

void TKyvDropListBox::AddFile(const QString& path, bool announce)
{
    auto* entry = new QListWidgetItem(path);
    addItem(entry);
    if (announce)
        DoOnDroppedFile(path, row(entry));
}

void TKyvDropListBox::WMDropFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // An empty mask adds the file without asking or announcing, so neither signal fires for
        // these files.
        if (fileMask_.isEmpty()) {
            AddFile(path, false);
            continue;
        }
        if (!MatchesMask(path))
            continue;
        bool accept = true;
        DoOnDroppingFile(path, accept);
        if (accept)
            AddFile(path, true);
    }
}

void TKyvDropListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (!carriesFiles(event->mimeData())) {
        TKyvListBox::dragEnterEvent(event);
        return;
    }
    if (acceptFiles_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKyvDropListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (!carriesFiles(event->mimeData())) {
        TKyvListBox::dragMoveEvent(event);
        return;
    }
    if (acceptFiles_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKyvDropListBox::dropEvent(QDropEvent* event)
{
    if (!carriesFiles(event->mimeData())) {
        TKyvListBox::dropEvent(event);
        return;
    }
    if (!acceptFiles_) {
        event->ignore();
        return;
    }
    // Only files on this machine can be listed; web addresses and other remote URLs are left out.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    WMDropFiles(paths);
}
