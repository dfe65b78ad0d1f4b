#include "saver/FileBrowser.h"

#include <QAction>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "components/KyvListBox.h"
#include "piclib/SMLGroup.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "saver/DelDirFrm.h"
#include "saver/FolderTree.h"
#include "saver/PicturePreview.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"
#include "saver/mtFileFind.h"

namespace {

constexpr int finderBatchSize = 5;
constexpr int fixedFavouriteItems = 4;
// The page of BrowserPages that holds the finder.
constexpr int finderPage = 1;

} // namespace

TFileBrowser::TFileBrowser(TSMConfigFormImpl& dialog, TPicturePreview& preview)
    : dialog_(dialog)
    , preview_(preview)
{
    MakeActions();
    Build();
}

TFileBrowser::~TFileBrowser()
{
    // A search still running must not reach the browser once it is gone.
    if (TFileFind* finder = dialog_.fileFinder) {
        finder->disconnect(this);
        finder->Stop();
        finder->wait();
        delete finder;
        dialog_.fileFinder = nullptr;
    }
    // The file models read their icons from a member, so they go before the members do.
    delete folderModel;
    delete fileModel;
}

void TFileBrowser::MakeActions()
{
    const auto selectFiles = [this](QObject* sender) { sbSelectFilesClick(sender); };
    ActFileSelectAll = MakeAction(this, {"All", 50, "ListSelectControl", "Select all files", QStyle::SP_DialogYesButton},
        selectFiles);
    ActFileSelectNone = MakeAction(this,
        {"None", 51, "ListSelectControl", "Clear file selections", QStyle::SP_DialogNoButton}, selectFiles);
    ActFileSelectInv = MakeAction(this,
        {"Invert", 52, "ListSelectControl", "Invert file selections", QStyle::SP_BrowserReload}, selectFiles);
    ActSearch = MakeAction(this, {"Search", 0, "", "Search for files", QStyle::SP_FileDialogContentsView},
        [this](QObject* sender) { CmdFindFilesClick(sender); });
}

void TFileBrowser::Build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    CmdFavoriteDir = new QToolButton(this);
    CmdFavoriteDir->setText(QStringLiteral("Favorites"));
    CmdFavoriteDir->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    CmdFavoriteDir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CmdFavoriteDir->setToolTip(QStringLiteral("Click the folder to return to Slidemere's folder,\nor click the arrow "
                                              "to select one of your favorite folders"));
    CmdFavoriteDir->setPopupMode(QToolButton::MenuButtonPopup);
    FavDirMenu = new QMenu(CmdFavoriteDir);
    AddDirItem = FavDirMenu->addAction(QStringLiteral("Add folder..."));
    DelDirItem = FavDirMenu->addAction(QStringLiteral("Delete folder..."));
    SetStartDir = FavDirMenu->addAction(QStringLiteral("Set startup folder..."));
    FavDirMenu->addSeparator();
    CmdFavoriteDir->setMenu(FavDirMenu);
    ConnectGuarded(CmdFavoriteDir, &QToolButton::clicked, this, [this] { CmdFavoriteDirClick(CmdFavoriteDir); });
    ConnectGuarded(AddDirItem, &QAction::triggered, this, [this] { AddDirItemClick(AddDirItem); });
    ConnectGuarded(DelDirItem, &QAction::triggered, this, [this] { DelDirItemClick(DelDirItem); });
    ConnectGuarded(SetStartDir, &QAction::triggered, this, [this] { SetStartDirClick(SetStartDir); });
    layout->addWidget(CmdFavoriteDir, 0, Qt::AlignLeft);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    folderModel = new TFolderModel(this);
    folderModel->setIconProvider(&fileIcons_);
    folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folderModel->setRootPath(QStringLiteral("/"));
    tvDirectory = new TFolderTree(splitter);
    tvDirectory->setModel(folderModel);
    for (int column = 1; column < folderModel->columnCount(); ++column)
        tvDirectory->hideColumn(column);
    tvDirectory->header()->hide();
    connect(tvDirectory, &TFolderTree::FolderChosen, this,
        [this](const QModelIndex& folder) { SetSelectedFolder(folderModel->filePath(folder)); });

    BrowserPages = new QTabWidget(splitter);
    BrowserPages->setTabPosition(QTabWidget::South);
    BrowserTab = new QWidget;
    auto* browserLayout = new QVBoxLayout(BrowserTab);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    fileModel = new QFileSystemModel(this);
    fileModel->setIconProvider(&fileIcons_);
    fileModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    fileModel->setNameFilterDisables(false);
    fileListFilter = new TFileListFilter(this);
    fileListFilter->setSourceModel(fileModel);
    lvFileList = new QListView(BrowserTab);
    lvFileList->setModel(fileListFilter);
    lvFileList->setIconSize(QSize(16, 16));
    lvFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ConnectGuarded(lvFileList, &QListView::clicked, this, [this] { lvFileListClick(lvFileList); });
    browserLayout->addWidget(lvFileList);
    FinderTab = new QWidget;
    auto* finderLayout = new QVBoxLayout(FinderTab);
    finderLayout->setContentsMargins(0, 0, 0, 0);
    FoundFilesBox = new TKyvListBox(FinderTab);
    FoundFilesBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ConnectGuarded(FoundFilesBox, &QListWidget::itemClicked, this, [this] { FoundFilesBoxClick(FoundFilesBox); });
    // Choosing a row with the keys counts as a click; clearing the list chooses no row and is none.
    ConnectGuarded(FoundFilesBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            FoundFilesBoxClick(FoundFilesBox);
    });
    finderLayout->addWidget(FoundFilesBox);
    BrowserPages->addTab(BrowserTab, QStringLiteral("File Browser"));
    BrowserPages->addTab(FinderTab, QStringLiteral("File Finder"));
    ConnectGuarded(BrowserPages, &QTabWidget::currentChanged, this, [this] { BrowserPagesChange(BrowserPages); });

    auto* lower = new QWidget(splitter);
    auto* lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(BrowserPages, 1);
    auto* tools = new QToolBar(lower);
    tools->setOrientation(Qt::Vertical);
    tools->setIconSize(QSize(16, 16));
    tools->addAction(ActFileSelectAll);
    tools->addAction(ActFileSelectInv);
    tools->addAction(ActFileSelectNone);
    tools->addSeparator();
    tools->addAction(ActSearch);
    lowerLayout->addWidget(tools);
    splitter->addWidget(tvDirectory);
    splitter->addWidget(lower);
    layout->addWidget(splitter, 1);
    MakeTabStops(tools);
    new TMenuKeys(CmdFavoriteDir);
    lvFileList->installEventFilter(this);
    // The file actions act on the file list or the found files, whichever page is in front.
    const std::pair<QAction*, QKeySequence> keys[] = {
        {ActFileSelectAll, QKeySequence(QKeySequence::SelectAll)},
        {ActFileSelectNone, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {ActFileSelectInv, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {ActSearch, QKeySequence(QKeySequence::Find)},
    };
    for (const auto& [action, key] : keys)
        GiveKey(action, key, BrowserPages, Qt::WidgetWithChildrenShortcut);
}


QString TFileBrowser::SelectedFolder() const
{
    return fileModel->rootPath() == QLatin1String(".") ? QString() : fileModel->rootPath();
}

void TFileBrowser::SetSelectedFolder(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString path = QFileInfo(folder).absoluteFilePath();
    if (fileModel->rootPath() != path) {
        lvFileList->clearSelection();
        const QModelIndex shown = fileModel->setRootPath(path);
        fileListFilter->SetShownFolder(path);
        lvFileList->setRootIndex(fileListFilter->mapFromSource(shown));
    }
    const QModelIndex node = folderModel->index(path);
    if (node.isValid() && tvDirectory->currentIndex() != node)
        tvDirectory->ChooseFolder(node);
}

QStringList TFileBrowser::SelectedFiles() const
{
    QModelIndexList rows = lvFileList->selectionModel()->selectedIndexes();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList files;
    for (const QModelIndex& row : rows)
        if (row.column() == 0)
            files << fileModel->filePath(fileListFilter->mapToSource(row));
    return files;
}

void TFileBrowser::CmdFavoriteDirClick(QObject*)
{
    SetSelectedFolder(QString::fromStdString(dialog_.Settings().StartupDirectory));
}

void TFileBrowser::AddDirItemClick(QObject*)
{
    QString folder;
    if (!dialog_.Prompts().BrowseFolder(SelectedFolder(), folder))
        return;
    if (dialog_.Pictures().AddFavDir(folder.toStdString()))
        AddFavDirEntry(folder);
}

void TFileBrowser::DelDirItemClick(QObject*)
{
    TDelFavDirForm remove(dialog_.Pictures(), this);
    remove.FormActivate();
    if (dialog_.Prompts().ExecDialog(remove) != QDialog::Accepted)
        return;
    const int row = remove.SelectedRow();
    if (row < 0)
        return;
    dialog_.Pictures().DeleteFavDir(remove.DirBox->item(row)->text().toStdString());
    const QList<QAction*> entries = FavDirMenu->actions();
    if (row + fixedFavouriteItems < entries.size()) {
        QAction* entry = entries[row + fixedFavouriteItems];
        FavDirMenu->removeAction(entry);
        delete entry;
    }
}

void TFileBrowser::SetStartDirClick(QObject*)
{
    QString folder;
    if (dialog_.Prompts().BrowseFolder(SelectedFolder(), folder))
        dialog_.Settings().StartupDirectory = folder.toStdString();
}

void TFileBrowser::ItemFavDirClick(QObject* sender)
{
    if (auto* entry = qobject_cast<QAction*>(sender))
        SetSelectedFolder(entry->data().toString());
}

void TFileBrowser::FillFavDirMenu()
{
    const QList<QAction*> entries = FavDirMenu->actions();
    for (int i = fixedFavouriteItems; i < entries.size(); ++i) {
        FavDirMenu->removeAction(entries[i]);
        delete entries[i];
    }
    for (unsigned i = 0; i < dialog_.Pictures().FavDirCount(); ++i)
        AddFavDirEntry(QString::fromStdString(dialog_.Pictures().GetFavDir(i)));
}

void TFileBrowser::AddFavDirEntry(const QString& folder)
{
    // The caption is the path as it stands: a doubled ampersand shows as one instead of marking a hotkey.
    QAction* entry = FavDirMenu->addAction(QString(folder).replace('&', QStringLiteral("&&")));
    entry->setData(folder);
    ConnectGuarded(entry, &QAction::triggered, this, [this, entry] { ItemFavDirClick(entry); });
}

void TFileBrowser::lvFileListClick(QObject*)
{
    const QStringList files = SelectedFiles();
    if (listKind_ == ltPicFolders && !files.isEmpty()) {
        const QString extension = QLatin1Char('.') + QFileInfo(files.first()).suffix().toLower();
        const QString soundAndMusic = QString::fromStdString(dialog_.fileMasks[1] + ";" + dialog_.fileMasks[2]);
        // "." alone would be found in any mask list; a file without an extension is no sound either.
        if (extension.size() > 1 && soundAndMusic.contains(extension)) {
            preview_.ClearPreview();
            return;
        }
    }
    if ((listKind_ == ltPictures || listKind_ == ltPicFolders) && !preview_.InTransition() && !files.isEmpty())
        preview_.PreviewFile(files.first());
}

void TFileBrowser::lvFileListKeyUp(QObject*, int key)
{
    if (listKind_ != ltPictures || (key != Qt::Key_Up && key != Qt::Key_Down))
        return;
    const QStringList files = SelectedFiles();
    if (!files.isEmpty())
        preview_.PreviewFile(files.first());
}

void TFileBrowser::sbSelectFilesClick(QObject* sender)
{
    const int tag = TagOf(sender);
    if (FinderInFront()) {
        if (tag == 50)
            FoundFilesBox->SelectAll();
        else if (tag == 51)
            FoundFilesBox->UnselectAll();
        else if (tag == 52)
            FoundFilesBox->InvertSelection();
        return;
    }
    QItemSelectionModel* selection = lvFileList->selectionModel();
    const QModelIndex root = lvFileList->rootIndex();
    const int rows = fileListFilter->rowCount(root);
    if (rows == 0)
        return;
    const QItemSelection all(fileListFilter->index(0, 0, root), fileListFilter->index(rows - 1, 0, root));
    if (tag == 50)
        selection->select(all, QItemSelectionModel::Select);
    else if (tag == 51)
        selection->clearSelection();
    else if (tag == 52)
        selection->select(all, QItemSelectionModel::Toggle);
    lvFileList->setFocus();
}

void TFileBrowser::ActSearchUpdate(QObject*)
{
    ActSearch->setEnabled(FinderInFront());
}

void TFileBrowser::CmdFindFilesClick(QObject*)
{
    if (dialog_.fileFinder) {
        StopSearch();
        return;
    }
    if (SelectedFolder().isEmpty())
        return;
    FoundFilesBox->clear();
    dialog_.SearchAnim().show();
    const QString masks = QString::fromStdString(dialog_.fileMasks[static_cast<std::size_t>(listKind_)]).toUpper();
    auto* finder = new TFileFind(SelectedFolder(), masks, finderBatchSize);
    dialog_.fileFinder = finder;
    connect(finder, &TFileFind::Found, this, &TFileBrowser::FoundFiles, Qt::QueuedConnection);
    connect(finder, &QThread::finished, this, &TFileBrowser::SearchTerminated, Qt::QueuedConnection);
    finder->start(QThread::LowPriority);
}

void TFileBrowser::BrowserPagesChange(QObject*)
{
    if (dialog_.fileFinder)
        StopSearch();
}

void TFileBrowser::StopSearch()
{
    if (dialog_.fileFinder)
        dialog_.fileFinder->Stop();
}

void TFileBrowser::SearchTerminated()
{
    dialog_.SearchAnim().hide();
    if (TFileFind* finder = dialog_.fileFinder) {
        dialog_.fileFinder = nullptr;
        // finished is sent just before the thread leaves; the object goes once it has.
        finder->wait();
        finder->deleteLater();
    }
}

void TFileBrowser::FoundFilesBoxClick(QObject*)
{
    if (listKind_ == ltPictures && !preview_.InTransition() && FoundFilesBox->currentItem())
        preview_.PreviewFile(FoundFilesBox->currentItem()->text());
}

void TFileBrowser::FoundFiles(const QStringList& paths)
{
    FoundFilesBox->setUpdatesEnabled(false);
    FoundFilesBox->addItems(paths);
    FoundFilesBox->setUpdatesEnabled(true);
}

void TFileBrowser::ShowFilesOf(int listKind)
{
    listKind_ = listKind;
    fileModel->setNameFilters(
        QString::fromStdString(dialog_.fileMasks[static_cast<std::size_t>(listKind)]).split(';', Qt::SkipEmptyParts));
}

void TFileBrowser::ShowFinder(bool shown)
{
    BrowserPages->setTabVisible(finderPage, shown);
    if (!shown)
        BrowserPages->setCurrentIndex(0);
}

bool TFileBrowser::FinderInFront() const
{
    return BrowserPages->currentIndex() == finderPage;
}

QStringList TFileBrowser::SelectedFoundFiles() const
{
    QStringList files;
    for (int i = 0; i < FoundFilesBox->count(); ++i)
        if (FoundFilesBox->item(i)->isSelected())
            files << FoundFilesBox->item(i)->text();
    return files;
}

bool TFileBrowser::HasSelection() const
{
    return FinderInFront() ? !FoundFilesBox->selectedItems().isEmpty() : !SelectedFiles().isEmpty();
}

void TFileBrowser::UpdateActions()
{
    ActSearchUpdate(ActSearch);
}

bool TFileBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvFileList) {
        if (event->type() == QEvent::KeyRelease)
            RunGuarded([this, event] { lvFileListKeyUp(lvFileList, static_cast<QKeyEvent*>(event)->key()); });
        else if (event->type() == QEvent::FocusIn)
            lvFileListEnter(lvFileList);
    }
    return QWidget::eventFilter(watched, event);
}

void TFileBrowser::lvFileListEnter(QObject*)
{
    if (lvFileList->selectionModel()->hasSelection())
        return;
    const QModelIndex first = fileListFilter->index(0, 0, lvFileList->rootIndex());
    if (first.isValid())
        lvFileList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}
