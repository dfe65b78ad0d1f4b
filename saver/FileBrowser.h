#pragma once
#include <QFileIconProvider>
#include <QStringList>
#include <QWidget>

class QAction;
class QFileSystemModel;
class QListView;
class QMenu;
class QTabWidget;
class QToolButton;
class TFileListFilter;
class TFolderModel;
class TFolderTree;
class TKyvListBox;
class TPicturePreview;
class TSMConfigFormImpl;

// The Pictures page's file browser: the folder tree under the favourite folders' button, the files of the
// chosen folder, and the file finder that searches the folder's tree; the files the user points at are
// previewed.
class TFileBrowser : public QWidget {
    Q_OBJECT

public:
    TFileBrowser(TSMConfigFormImpl& dialog, TPicturePreview& preview);
    // A search still running ends before the browser goes.
    ~TFileBrowser() override;

    // Favourite folders and the startup folder.
    void CmdFavoriteDirClick(QObject* sender);
    void AddDirItemClick(QObject* sender);
    void DelDirItemClick(QObject* sender);
    void SetStartDirClick(QObject* sender);
    void ItemFavDirClick(QObject* sender);
    void FillFavDirMenu();
    // Appends the menu entry of one favourite folder.
    void AddFavDirEntry(const QString& folder);

    // File list.
    void lvFileListClick(QObject* sender);
    void lvFileListKeyUp(QObject* sender, int key);
    void lvFileListEnter(QObject* sender);
    void sbSelectFilesClick(QObject* sender);

    // File finder.
    void CmdFindFilesClick(QObject* sender);
    void ActSearchUpdate(QObject* sender);
    void BrowserPagesChange(QObject* sender);
    void FoundFilesBoxClick(QObject* sender);
    // Asks the running search to end.
    void StopSearch();
    // The search's thread has ended.
    void SearchTerminated();

    // Shows the files of a list kind of the Pictures page: its masks, and which of them the browser previews.
    void ShowFilesOf(int listKind);
    // Shows or hides the "File Finder" page; hidden, the "File Browser" page is in front.
    void ShowFinder(bool shown);
    bool FinderInFront() const;
    QString SelectedFolder() const;
    void SetSelectedFolder(const QString& folder);
    // The selected files of the file list, full paths in list order.
    QStringList SelectedFiles() const;
    // The selected rows of the found files, top to bottom.
    QStringList SelectedFoundFiles() const;
    // Whether the list of the page in front has a selected row.
    bool HasSelection() const;
    // Runs the browser's action updaters, as the idle time of the event loop does.
    void UpdateActions();

    QToolButton* CmdFavoriteDir;
    QMenu* FavDirMenu;
    QAction* AddDirItem;
    QAction* DelDirItem;
    QAction* SetStartDir;
    TFolderTree* tvDirectory;
    TFolderModel* folderModel;
    QTabWidget* BrowserPages;
    QWidget* BrowserTab;
    QWidget* FinderTab;
    QListView* lvFileList;
    QFileSystemModel* fileModel;
    // What lvFileList shows of fileModel.
    TFileListFilter* fileListFilter;
    TKyvListBox* FoundFilesBox;
    QAction* ActFileSelectAll;
    QAction* ActFileSelectNone;
    QAction* ActFileSelectInv;
    QAction* ActSearch;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void MakeActions();
    void FoundFiles(const QStringList& paths);

    TSMConfigFormImpl& dialog_;
    TPicturePreview& preview_;
    // The small icons of the folder tree and the file list; the two models use it until they go.
    QFileIconProvider fileIcons_;
    int listKind_ = 0;
};
