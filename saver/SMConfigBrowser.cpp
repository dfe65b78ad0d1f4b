/*
 * Builds and handles the pictures side of the settings dialog: a folder tree with a filtered file
 * list, a file finder that runs on its own thread, the favorites menu, the preview with its
 * display options, and setting the previewed picture as wallpaper. Every folder change goes
 * through SetSelectedFolder, whether it comes from the tree, a favorite or the startup folder;
 * that keeps the tree, the file model's root and the list's root in step. Clicks and keys in the
 * file list, the found files and the picture list lead to PreviewFile, which decodes on another
 * thread while events keep running and shows only the file asked for last. impl->fileFinder is set
 * while a search runs and cleared by SearchTerminated, and impl->listKind decides which files are
 * previewed and which masks the finder uses.
 */
#include "saver/SMConfig.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <QPointer>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "components/KyvCheckListBox.h"
#include "components/KyvFXImage.h"
#include "components/KyvDropListBox.h"
#include "components/KyvListBox.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/ExportBlock.h"
#include "saverbase/SaverFileFormat.h"
#include "platform/PictureReaders.h"
#include "platform/SaverServices.h"
#include "platform/ShellFolders.h"
#include "saver/BusyCursor.h"
#include "saver/DelDirFrm.h"
#include "saver/FolderTree.h"
#include "saver/SMConfigWidgets.h"
#include "saver/mtFileFind.h"

namespace {

// Passed to each TFileFind as its third argument, the batch size.
constexpr int finderBatchSize = 5;
// The favorites menu starts with four fixed entries, three actions and a separator, so favourite
// folder i of the picture list is menu entry i + 4.
constexpr int fixedFavouriteItems = 4;
// Written into the folder platform::WindowsFolder returns, and that file then becomes the desktop
// wallpaper.
const char* const wallpaperFileName = "Slidemere Wallpaper.bmp";

QCheckBox* OptionBox(QWidget* parent, const QString& caption)
{
    return new QCheckBox(caption, parent);
}

QToolButton* OrderButton(QWidget* parent, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(true);
    return button;
}

} // namespace

// Lays out the favorites button above a vertical splitter that holds the folder tree and the
// browser tabs. The tabs show the file list and the finder's results, with the select and search
// actions beside them. ActFileSelectAll, ActFileSelectInv, ActFileSelectNone and ActSearch must
// exist before this runs.
QWidget* TSMConfigForm::BuildBrowserPanel()
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    CmdFavoriteDir = new QToolButton(panel);
    CmdFavoriteDir->setText(QStringLiteral("Favorites"));
    CmdFavoriteDir->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    CmdFavoriteDir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CmdFavoriteDir->setToolTip(QStringLiteral("Click the folder to return to Slidemere's folder,\nor click the arrow "
                                              "to select one of your favorite folders"));
    // With MenuButtonPopup, the button's face runs CmdFavoriteDirClick and its arrow opens the
    // menu.
    CmdFavoriteDir->setPopupMode(QToolButton::MenuButtonPopup);
    FavDirMenu = new QMenu(CmdFavoriteDir);
    AddDirItem = FavDirMenu->addAction(QStringLiteral("Add folder..."));
    DelDirItem = FavDirMenu->addAction(QStringLiteral("Delete folder..."));
    SetStartDir = FavDirMenu->addAction(QStringLiteral("Set startup folder..."));
    FavDirMenu->addSeparator();
    CmdFavoriteDir->setMenu(FavDirMenu);
    connect(CmdFavoriteDir, &QToolButton::clicked, this,
        [this] { RunGuarded([&] { CmdFavoriteDirClick(CmdFavoriteDir); }); });
    connect(AddDirItem, &QAction::triggered, this, [this] { RunGuarded([&] { AddDirItemClick(AddDirItem); }); });
    connect(DelDirItem, &QAction::triggered, this, [this] { RunGuarded([&] { DelDirItemClick(DelDirItem); }); });
    connect(SetStartDir, &QAction::triggered, this, [this] { RunGuarded([&] { SetStartDirClick(SetStartDir); }); });
    layout->addWidget(CmdFavoriteDir, 0, Qt::AlignLeft);

    auto* splitter = new QSplitter(Qt::Vertical, panel);
    // The folder model lists directories only, starting from the file system root.
    folderModel = new TFolderModel(this);
    folderModel->setIconProvider(&fileIcons);
    folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folderModel->setRootPath(QStringLiteral("/"));
    tvDirectory = new TFolderTree(splitter);
    tvDirectory->setModel(folderModel);
    // Only the name column stays; the other columns the file system model adds are hidden.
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
    // With setNameFilterDisables(false), files that fail the name filters are hidden instead of
    // greyed out.
    fileModel = new QFileSystemModel(this);
    fileModel->setIconProvider(&fileIcons);
    fileModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    fileModel->setNameFilterDisables(false);
    // The list view reads through TFileListFilter, so its rows must be mapped back to fileModel
    // before their paths can be read.
    fileListFilter = new TFileListFilter(this);
    fileListFilter->setSourceModel(fileModel);
    lvFileList = new QListView(BrowserTab);
    lvFileList->setModel(fileListFilter);
    lvFileList->setIconSize(QSize(16, 16));
    lvFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(lvFileList, &QListView::clicked, this, [this] { RunGuarded([&] { lvFileListClick(lvFileList); }); });
    connect(lvFileList, &QListView::doubleClicked, this, [this] { RunGuarded([&] { CmdAddPicClick(lvFileList); }); });
    browserLayout->addWidget(lvFileList);
    FinderTab = new QWidget;
    auto* finderLayout = new QVBoxLayout(FinderTab);
    finderLayout->setContentsMargins(0, 0, 0, 0);
    FoundFilesBox = new TKyvListBox(FinderTab);
    FoundFilesBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(FoundFilesBox, &QListWidget::itemClicked, this,
        [this] { RunGuarded([&] { FoundFilesBoxClick(FoundFilesBox); }); });
    // Choosing a row with the keys counts as a click; clearing the list chooses no row and is none.
    connect(FoundFilesBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            RunGuarded([&] { FoundFilesBoxClick(FoundFilesBox); });
    });
    connect(FoundFilesBox, &QListWidget::itemDoubleClicked, this,
        [this] { RunGuarded([&] { CmdAddPicClick(FoundFilesBox); }); });
    finderLayout->addWidget(FoundFilesBox);
    BrowserPages->addTab(BrowserTab, QStringLiteral("File Browser"));
    BrowserPages->addTab(FinderTab, QStringLiteral("File Finder"));
    // Switching between the browser and the finder stops a running search.
    connect(BrowserPages, &QTabWidget::currentChanged, this,
        [this] { RunGuarded([&] { BrowserPagesChange(BrowserPages); }); });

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
    return panel;
}

// Lays out the preview, play and stop, the preview and wallpaper controls, add and remove, and the
// display options, then connects each option to ChangeDisplayOpt. ActPlay, ActStop, ActAdd and
// ActRemove must exist before this runs.
QWidget* TSMConfigForm::BuildMiddlePanel()
{
    auto* panel = new QWidget;
    panel->setFixedWidth(250);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    imgPreview = new TKyvFXImage(panel);
    imgPreview->setFixedSize(200, 150);
    imgPreview->SetPosition(fxCentered);
    imgPreview->SetStretch(fxShrinkOnly);
    imgPreview->SetProcessMessages(true);
    imgPreview->SetColor(platform::clBtnFace);
    layout->addWidget(imgPreview, 0, Qt::AlignHCenter);
    auto* playRow = new QHBoxLayout;
    CmdPlay = new QToolButton(panel);
    CmdPlay->setDefaultAction(ActPlay);
    CmdStop = new QToolButton(panel);
    CmdStop->setDefaultAction(ActStop);
    // A button follows its action's enabled state by itself, but not whether the action is shown.
    for (const auto& buttonAction : {std::pair{CmdPlay, ActPlay}, std::pair{CmdStop, ActStop}}) {
        QToolButton* button = buttonAction.first;
        QAction* action = buttonAction.second;
        button->setVisible(action->isVisible());
        connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
    }
    playRow->addStretch(1);
    playRow->addWidget(CmdPlay);
    playRow->addWidget(CmdStop);
    playRow->addStretch(1);
    layout->addLayout(playRow);

    cbPreview = OptionBox(panel, QStringLiteral("Preview selected picture"));
    // This default, and Random as the order below, are set before the option signals are connected
    // at the end, so setting them stores nothing.
    cbPreview->setChecked(true);
    layout->addWidget(cbPreview);
    lblSize = new QLabel(panel);
    lblSize->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblSize);
    WallpaperBtn = new QPushButton(QStringLiteral("Set as Wallpaper"), panel);
    WallpaperBtn->setToolTip(QStringLiteral("Set your wallpaper to the selected picture"));
    connect(
        WallpaperBtn, &QPushButton::clicked, this, [this] { RunGuarded([&] { WallpaperBtnClick(WallpaperBtn); }); });
    layout->addWidget(WallpaperBtn);

    auto* addRow = new QHBoxLayout;
    CmdAddPic = new QToolButton(panel);
    CmdAddPic->setDefaultAction(ActAdd);
    CmdAddPic->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CmdRemovePic = new QToolButton(panel);
    CmdRemovePic->setDefaultAction(ActRemove);
    CmdRemovePic->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CmdRemovePic->setPopupMode(QToolButton::MenuButtonPopup);
    addRow->addWidget(CmdAddPic);
    addRow->addWidget(CmdRemovePic);
    layout->addLayout(addRow);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("Display pictures for"), panel));
    sbTime = new QSpinBox(panel);
    // The spin box ranges come from the shared settings limits, so the spin boxes clamp entries to
    // what the settings accept.
    sbTime->setRange(smsettings::DisplayTime.Minimum, smsettings::DisplayTime.Maximum);
    sbTime->setValue(10);
    timeRow->addWidget(sbTime);
    timeRow->addWidget(new QLabel(QStringLiteral("secs"), panel));
    layout->addLayout(timeRow);
    auto* switchRow = new QHBoxLayout;
    SwitchGroupsBox = OptionBox(panel, QStringLiteral("Change groups after"));
    SwitchGroupsTime = new QSpinBox(panel);
    SwitchGroupsTime->setRange(smsettings::GroupSwitchTime.Minimum, smsettings::GroupSwitchTime.Maximum);
    switchRow->addWidget(SwitchGroupsBox);
    switchRow->addWidget(SwitchGroupsTime);
    switchRow->addWidget(new QLabel(QStringLiteral("mins"), panel));
    layout->addLayout(switchRow);
    SetLastBox = OptionBox(panel, QStringLiteral("Set last displayed as wallpaper?"));
    layout->addWidget(SetLastBox);

    gbDispOrder = new QGroupBox(QStringLiteral("Display Order"), panel);
    auto* orderRow = new QHBoxLayout(gbDispOrder);
    CmdDORandom = OrderButton(gbDispOrder, QStringLiteral("?"), QStringLiteral("Random"));
    CmdDOInOrder = OrderButton(gbDispOrder, QStringLiteral("123"), QStringLiteral("In order"));
    CmdDOFromLast = OrderButton(gbDispOrder, QStringLiteral("789"), QStringLiteral("In order from the last displayed"));
    CmdDOFromRand = OrderButton(gbDispOrder, QStringLiteral("???"), QStringLiteral("In order from a random picture"));
    // QButtonGroup is exclusive by default, so checking one order button unchecks the last; the
    // buttons get ids 0 to 3 in the order listed.
    dispOrderGroup = new QButtonGroup(gbDispOrder);
    int position = 0;
    for (QToolButton* button : {CmdDORandom, CmdDOInOrder, CmdDOFromLast, CmdDOFromRand}) {
        dispOrderGroup->addButton(button, position++);
        orderRow->addWidget(button);
    }
    CmdDORandom->setChecked(true);
    layout->addWidget(gbDispOrder);
    SoundOnBox = OptionBox(panel, QStringLiteral("Enable Sound and Music?"));
    layout->addWidget(SoundOnBox);
    layout->addStretch(1);

    for (QCheckBox* box : {cbPreview, SwitchGroupsBox, SetLastBox})
        connect(box, &QCheckBox::toggled, this, [this, box] { RunGuarded([&] { ChangeDisplayOpt(box); }); });
    for (QSpinBox* box : {sbTime, SwitchGroupsTime})
        connect(box, &QSpinBox::valueChanged, this, [this, box] { RunGuarded([&] { ChangeDisplayOpt(box); }); });
    // An exclusive group toggles twice per change, off for the old button and on for the new one;
    // only the button turned on is passed on.
    connect(dispOrderGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool checked) {
        if (checked)
            ChangeDisplayOpt(button);
    });
    connect(SoundOnBox, &QCheckBox::toggled, this, [this] { RunGuarded([&] { SoundOnBoxClick(SoundOnBox); }); });
    return panel;
}

QString TSMConfigForm::SelectedFolder() const
{
    // Before any folder is chosen the file model reports "." as its root; that counts as no
    // folder, so callers get an empty string.
    return fileModel->rootPath() == QLatin1String(".") ? QString() : fileModel->rootPath();
}

void TSMConfigForm::SetSelectedFolder(const QString& folder)
{
    // Ignores empty paths and paths that are not folders. The list is re-rooted only when the
    // folder changes, and its selection is cleared first so no rows of the old folder stay
    // selected. The tree follows whenever its current node differs.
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

QStringList TSMConfigForm::SelectedFiles() const
{
    QModelIndexList rows = lvFileList->selectionModel()->selectedIndexes();
    // The selection model gives rows in no fixed order; sorting by row makes the first file the
    // topmost one selected, which is the one previewed.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList files;
    for (const QModelIndex& row : rows)
        if (row.column() == 0)
            files << fileModel->filePath(fileListFilter->mapToSource(row));
    return files;
}

void TSMConfigForm::CmdFavoriteDirClick(QObject*)
{
    // The button's face goes back to the startup folder; SetSelectedFolder ignores it when it is
    // empty or not a folder.
    SetSelectedFolder(QString::fromStdString(settings.StartupDirectory));
}

void TSMConfigForm::AddDirItemClick(QObject*)
{
    QString folder;
    if (!Prompts.BrowseFolder(SelectedFolder(), folder))
        return;
    // The menu gains an entry only when the picture list accepted the folder.
    if (pictureList.AddFavDir(folder.toStdString()))
        AddFavDirEntry(folder);
}

void TSMConfigForm::DelDirItemClick(QObject*)
{
    TDelFavDirForm dialog(pictureList, this);
    dialog.FormActivate();
    if (Prompts.ExecDialog(dialog) != QDialog::Accepted)
        return;
    const int row = dialog.SelectedRow();
    if (row < 0)
        return;
    pictureList.DeleteFavDir(dialog.DirBox->item(row)->text().toStdString());
    const QList<QAction*> entries = FavDirMenu->actions();
    // Menu entry row + fixedFavouriteItems is removed, which relies on the dialog listing
    // favourites in the menu's order; a row past the menu's end leaves the menu as it is.
    if (row + fixedFavouriteItems < entries.size()) {
        QAction* entry = entries[row + fixedFavouriteItems];
        FavDirMenu->removeAction(entry);
        delete entry;
    }
}

void TSMConfigForm::SetStartDirClick(QObject*)
{
    QString folder;
    // Only the setting changes; the folder on show stays where it is.
    if (Prompts.BrowseFolder(SelectedFolder(), folder))
        settings.StartupDirectory = folder.toStdString();
}

void TSMConfigForm::ItemFavDirClick(QObject* sender)
{
    if (auto* entry = qobject_cast<QAction*>(sender))
        SetSelectedFolder(entry->data().toString());
}

// Rebuilds the favourites part of the menu from the picture list, deleting every entry after the
// fixed four before adding one per stored folder.
void TSMConfigForm::FillFavDirMenu()
{
    const QList<QAction*> entries = FavDirMenu->actions();
    for (int i = fixedFavouriteItems; i < entries.size(); ++i) {
        FavDirMenu->removeAction(entries[i]);
        delete entries[i];
    }
    for (unsigned i = 0; i < pictureList.FavDirCount(); ++i)
        AddFavDirEntry(QString::fromStdString(pictureList.GetFavDir(i)));
}

void TSMConfigForm::AddFavDirEntry(const QString& folder)
{
    // The caption is the path as it stands: a doubled ampersand shows as one instead of marking a hotkey.
    QAction* entry = FavDirMenu->addAction(QString(folder).replace('&', QStringLiteral("&&")));
    // The data keeps the unescaped path, which ItemFavDirClick opens.
    entry->setData(folder);
    connect(entry, &QAction::triggered, this, [this, entry] { RunGuarded([&] { ItemFavDirClick(entry); }); });
}

void TSMConfigForm::lvFileListClick(QObject*)
{
    const QStringList files = SelectedFiles();
    // For list kind 3, a file whose extension appears in mask lists 1 or 2 clears the preview
    // instead; for song.Wav the extension tested is ".wav", found by a plain substring test on the
    // joined masks.
    if (impl->listKind == 3 && !files.isEmpty()) {
        const QString extension = QLatin1Char('.') + QFileInfo(files.first()).suffix().toLower();
        const QString soundAndMusic = QString::fromStdString(impl->fileMasks[1] + ";" + impl->fileMasks[2]);
        // "." alone would be found in any mask list; a file without an extension is no sound either.
        if (extension.size() > 1 && soundAndMusic.contains(extension)) {
            ClearPreview();
            return;
        }
    }
    // Previews only for list kinds 0 and 3, and not while a preview transition is running.
    if ((impl->listKind == 0 || impl->listKind == 3) && !imgPreview->GetTransInProgress() && !files.isEmpty())
        PreviewFile(files.first());
}

void TSMConfigForm::lvFileListKeyUp(QObject*, int key)
{
    // Arrow keys in the file list preview the new first selected file, only for list kind 0.
    if (impl->listKind != 0 || (key != Qt::Key_Up && key != Qt::Key_Down))
        return;
    const QStringList files = SelectedFiles();
    if (!files.isEmpty())
        PreviewFile(files.first());
}

// Handles events of the dialog's watched children. A dialog key press that DialogKeyPress handles
// is consumed. Otherwise label releases, keyboard moves in the picture list, and the file list's
// key and focus events get their handling, and everything then falls through to QDialog.
bool TSMConfigForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && DialogKeyPress(watched, *static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched))
        DescLabelClick(watched);
    // Walking the list with the keyboard shows each row as a click does.
    if (watched == lbImageList && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End
            || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            RunGuarded([this] { lbImageListClick(lbImageList); });
    }
    if (watched == lvFileList) {
        if (event->type() == QEvent::KeyRelease)
            RunGuarded([this, event] { lvFileListKeyUp(lvFileList, static_cast<QKeyEvent*>(event)->key()); });
        else if (event->type() == QEvent::FocusIn && !lvFileList->selectionModel()->hasSelection()) {
            const QModelIndex first = fileListFilter->index(0, 0, lvFileList->rootIndex());
            if (first.isValid())
                lvFileList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSMConfigForm::sbSelectFilesClick(QObject* sender)
{
    // The sender's tag picks the command: 50 selects all, 51 selects none, 52 inverts. On the
    // finder tab it acts on the found files; otherwise it acts on the file list rows of the
    // current folder and then gives the list focus.
    const int tag = TagOf(sender);
    if (BrowserPages->currentIndex() == 1) {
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
    // An empty folder has no range to select, and returning here avoids building one ending at row
    // -1.
    if (rows == 0)
        return;
    // A range over column 0 only: that is the column SelectedFiles reads.
    const QItemSelection all(fileListFilter->index(0, 0, root), fileListFilter->index(rows - 1, 0, root));
    if (tag == 50)
        selection->select(all, QItemSelectionModel::Select);
    else if (tag == 51)
        selection->clearSelection();
    else if (tag == 52)
        selection->select(all, QItemSelectionModel::Toggle);
    lvFileList->setFocus();
}

void TSMConfigForm::ActSearchUpdate(QObject*)
{
    // Search is enabled only on the finder tab, index 1.
    ActSearch->setEnabled(BrowserPages->currentIndex() == 1);
}

void TSMConfigForm::CmdFindFilesClick(QObject*)
{
    // The search button toggles: while a search runs it asks the finder to stop; otherwise it
    // starts one in the selected folder with the current list kind's masks in upper case.
    if (impl->fileFinder) {
        StopSearch();
        return;
    }
    if (SelectedFolder().isEmpty())
        return;
    FoundFilesBox->clear();
    SearchAnim->show();
    const QString masks = QString::fromStdString(impl->fileMasks[static_cast<std::size_t>(impl->listKind)]).toUpper();
    // Results and the end of the thread come through queued connections, so FoundFiles and
    // SearchTerminated run on the dialog's thread, not the finder's.
    auto* finder = new TFileFind(SelectedFolder(), masks, finderBatchSize);
    impl->fileFinder = finder;
    connect(finder, &TFileFind::Found, this, &TSMConfigForm::FoundFiles, Qt::QueuedConnection);
    connect(finder, &QThread::finished, this, &TSMConfigForm::SearchTerminated, Qt::QueuedConnection);
    finder->start(QThread::LowPriority);
}

void TSMConfigForm::BrowserPagesChange(QObject*)
{
    if (impl->fileFinder)
        StopSearch();
}

void TSMConfigForm::StopSearch()
{
    // Stop only asks the thread to end; impl->fileFinder stays set until SearchTerminated clears
    // it.
    if (impl->fileFinder)
        impl->fileFinder->Stop();
}

void TSMConfigForm::SearchTerminated()
{
    SearchAnim->hide();
    // Clearing fileFinder lets a new search start; a second call finds it null and only hides the
    // bar.
    if (TFileFind* finder = impl->fileFinder) {
        impl->fileFinder = nullptr;
        // finished is sent just before the thread leaves; the object goes once it has.
        finder->wait();
        finder->deleteLater();
    }
}

void TSMConfigForm::FoundFilesBoxClick(QObject*)
{
    // Found files are previewed only for list kind 0 and when no transition is running.
    if (impl->listKind == 0 && !imgPreview->GetTransInProgress() && FoundFilesBox->currentItem())
        PreviewFile(FoundFilesBox->currentItem()->text());
}

void TSMConfigForm::ClearPreview()
{
    imgPreview->SetPicture(QImage());
    // The size belongs to the picture that was shown; left alone it would describe the empty preview.
    lblSize->clear();
    impl->previewedFile.clear();
    EnableWallpaperButton();
}

void TSMConfigForm::EnableWallpaperButton()
{
    // Only a picture on show can become the wallpaper; the empty preview is no picture.
    WallpaperBtn->setEnabled(impl->listKind == ltPictures && !imgPreview->GetPicture().isNull());
}

void TSMConfigForm::PreviewFile(const QString& path)
{
    // Does nothing when previews are off or the file is the one already previewed. The file is
    // recorded first, then decoded on another thread while events keep being processed, so clicks
    // during a slow decode reach the dialog and can ask for another file.
    if (!settings.Preview || path.toStdString() == impl->previewedFile)
        return;
    const BusyCursor busy;
    const std::string file = path.toStdString();
    impl->previewedFile = file;
    std::future<QImage> decoding = std::async(std::launch::async, [file] { return platform::LoadPicture(file); });
    // The dialog can close and be destroyed inside processEvents; the QPointer then ends the loop
    // before any member is touched.
    const QPointer<TSMConfigForm> alive(this);
    while (decoding.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        PreviewProgress();
        if (!alive)
            return;
    }
    // Another file was pointed at while this one decoded; the preview shows that one.
    if (impl->previewedFile != file)
        return;
    try {
        // get rethrows whatever the decoder threw; any failure leaves an empty preview and an
        // error message where the size goes.
        const QImage picture = decoding.get();
        // A 1920 by 1080 picture shows "1920 X 1080".
        lblSize->setText(QStringLiteral("%1 X %2").arg(picture.width()).arg(picture.height()));
        imgPreview->SetPicture(picture);
    } catch (...) {
        imgPreview->SetPicture(QImage());
        lblSize->setText(QStringLiteral("Error loading picture"));
    }
    EnableWallpaperButton();
}

void TSMConfigForm::PreviewProgress()
{
    // Runs pending events, then sleeps 10 ms, so the wait loop in PreviewFile does not spin at
    // full speed.
    QCoreApplication::processEvents();
    QThread::msleep(10);
}

void TSMConfigForm::WallpaperBtnClick(QObject*)
{
    // Renders the previewed picture on a screen-sized canvas with the saved stretch, gradient and
    // frame settings, saves it to a file and makes that file the desktop wallpaper. Any failure
    // ends in one message, which carries the exception's text when there is one.
    const BusyCursor busy;
    try {
        TKyvFXImageCore wallpaper;
        wallpaper.BeginUpdate();
        // Without a primary screen the canvas is 1024 by 768.
        const QSize screen
            = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
        wallpaper.Resize(screen.width(), screen.height());
        wallpaper.SetStretchPercent(settings.StretchPercent);
        wallpaper.SetStretchFilter(static_cast<TKyvFXStretchFilter>(settings.StretchMethod));
        wallpaper.SetStretch(static_cast<TKyvFXImageStretch>(settings.StretchType));
        wallpaper.SetKeepAspect(settings.Proportional);
        wallpaper.SetPosition(fxCentered);
        const TSMExportSettings looks = LooksOf(settings);
        ApplyGradient(wallpaper, looks);
        ApplyFrame(wallpaper, looks, SlidemereLooks);
        wallpaper.SetFrameOverlap(settings.FrameOverlap);
        wallpaper.SetPicture(imgPreview->GetPicture());
        wallpaper.EndUpdate();
        const std::string path = platform::JoinPath(platform::WindowsFolder(), wallpaperFileName);
        // The folder is created first if missing, so saving does not fail on an absent folder.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        wallpaper.SaveToFile(QString::fromStdString(path));
        platform::SetDesktopWallpaper(path);
    } catch (const std::exception& error) {
        Ask(QMessageBox::Critical, QStringLiteral("Unable to set the picture as your wallpaper\n\n%1.")
                                       .arg(QString::fromStdString(error.what())));
    } catch (...) {
        Ask(QMessageBox::Critical, QStringLiteral("Unable to set the picture as your wallpaper"));
    }
}
