#include "saver/FolderTree.h"

#include <QDirIterator>
#include <QScrollBar>
#include <QTimer>

#include "saverbase/HandlerGuard.h"

TFolderModel::TFolderModel(QObject* parent) : QFileSystemModel(parent)
{
    // Once a folder is listed its rows answer; a folder listed again may have changed.
    ConnectGuarded(this, &QFileSystemModel::directoryLoaded, this,
                   [this](const QString& path) { holdsFolder_.remove(path); });
}

bool TFolderModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid() || !QFileSystemModel::hasChildren(parent))
        return QFileSystemModel::hasChildren(parent);
    if (!canFetchMore(parent))
        return rowCount(parent) > 0;
    const QString path = filePath(parent);
    const auto known = holdsFolder_.constFind(path);
    if (known != holdsFolder_.cend())
        return *known;
    // The same folders the model lists: no hidden ones, no "." or "..".
    const bool holds = QDirIterator(path, QDir::Dirs | QDir::NoDotAndDotDot).hasNext();
    holdsFolder_.insert(path, holds);
    return holds;
}

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // A scroll bar moved by the user sets the row at the top, once the view has moved.
    ConnectGuarded(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        inView_ = QPersistentModelIndex();
        userScroll_ = true;
        QTimer::singleShot(0, this, [this] { userScroll_ = false; });
    });
    ConnectGuarded(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] {
        if (userScroll_)
            KeepTopRow();
    });
}

void TFolderTree::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    // Connected after the view's own handlers, so the rows are laid out anew when these run: the view is
    // put back before anything can be drawn or asked where a row stands.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        ConnectGuarded(model, signal, this, [this] { Restore(); });
    ConnectGuarded(model, &QAbstractItemModel::layoutChanged, this, [this] { Restore(); });
    ConnectGuarded(model, &QAbstractItemModel::modelReset, this, [this] { Restore(); });
}

void TFolderTree::ChooseFolder(const QModelIndex& folder)
{
    chosen_ = folder;
    hasChoice_ = folder.isValid();
    inView_ = folder;
    restoring_ = true;
    setCurrentIndex(folder);
    restoring_ = false;
    scrollTo(folder);
    KeepTopRow();
}

void TFolderTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (restoring_)
        return;
    if (userInput_) {
        chosen_ = current;
        hasChoice_ = current.isValid();
        if (current.isValid())
            emit FolderChosen(current);
        return;
    }
    // The model moved it while it dropped a row: the folder chosen before stays chosen.
    RestoreLater();
}

template <typename Handler>
void TFolderTree::UserInput(Handler&& handler)
{
    inView_ = QPersistentModelIndex();
    userInput_ = true;
    handler();
    userInput_ = false;
    KeepTopRow();
}

void TFolderTree::mousePressEvent(QMouseEvent* event)
{
    UserInput([&] { QTreeView::mousePressEvent(event); });
}

void TFolderTree::mouseReleaseEvent(QMouseEvent* event)
{
    UserInput([&] { QTreeView::mouseReleaseEvent(event); });
}

void TFolderTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    UserInput([&] { QTreeView::mouseDoubleClickEvent(event); });
}

void TFolderTree::keyPressEvent(QKeyEvent* event)
{
    UserInput([&] { QTreeView::keyPressEvent(event); });
}

void TFolderTree::KeepTopRow()
{
    topRow_ = indexAt(QPoint(1, 1));
}

void TFolderTree::RestoreLater()
{
    if (restorePending_)
        return;
    restorePending_ = true;
    QTimer::singleShot(0, this, [this] { Restore(); });
}

void TFolderTree::Restore()
{
    restorePending_ = false;
    // A chosen folder that is gone leaves no folder chosen, rather than one the user did not choose.
    const QModelIndex current = hasChoice_ ? QModelIndex(chosen_) : currentIndex();
    if (currentIndex() != current) {
        restoring_ = true;
        setCurrentIndex(current);
        restoring_ = false;
    }
    if (topRow_.isValid() && indexAt(QPoint(1, 1)) != topRow_)
        scrollTo(topRow_, QAbstractItemView::PositionAtTop);
    // The dialog's choice moves the tree only when the rows filled in above push it out of view.
    if (inView_.isValid()) {
        scrollTo(inView_);
        KeepTopRow();
    }
}
