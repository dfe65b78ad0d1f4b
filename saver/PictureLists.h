#pragma once
#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QToolButton;
class TKyvDropListBox;
class TPicturePreview;
class TSMConfigFormImpl;

// The Pictures page's lists: one list at a time, the pictures, sounds or music of a group (chosen by its tab)
// or the picture folders, with the edits for the chosen entries, the toolbar that moves, sorts and selects
// them, and the menu that copies or moves them to another group.
class TPictureLists : public QWidget {
    Q_OBJECT

public:
    TPictureLists(TSMConfigFormImpl& dialog, TPicturePreview& preview);

    // The list shown: ltPictures, ltSounds, ltMusic or ltPicFolders.
    int ListKind() const { return listKind_; }
    // Shows the list of another kind in the header and takes its file mask; the rows follow with
    // RefillImageList.
    void SetListKind(int listKind);
    // The list box offers dropped files by the mask of the list kind.
    void ApplyFileMask();
    // Shows the description and sound edits, the group tabs and the folder edits, or hides them.
    void ShowListPanels(bool pictureOptions, bool groupTabs, bool folderOptions);
    // Rebuilds the group entries of the copy and move menus and, outside the folder view, the group tabs
    // and the list: the groups may have changed on the Groups page.
    void ShowGroups();
    // Enables the edits of the list kind while the list has a current row, else disables them.
    void EnableEditsForCurrentRow();
    // Follows a group moved on the Groups page: outside the picture-folder view its tab moves along.
    void MoveGroupTab(int from, int to);
    void RefillImageList();
    // Adds files to the list shown, each at most once, and the folder in the folder view.
    void AddFiles(const QStringList& paths);
    void AddFolder(const QString& folder);
    void AddFileToList(const QString& path);
    // Enables the picture edits and the folder edits, or disables them and empties them.
    void SetListEditsEnabled(bool pictureEdits, bool folderEdits);
    bool HasSelectedRows() const;
    // The text of the current row; empty when there is none.
    QString CurrentRowText() const;
    // Runs the list's action updaters, as the idle time of the event loop does.
    void UpdateActions();
    // A menu entry owned by the menu, with the caption, tag and click handler; the caller inserts it.
    static QAction* MakeGroupMenuItem(QMenu* menu, const QString& caption, int tag,
                                      const std::function<void(QAction*)>& handler);

    void tbImageGroupsChanging();
    void tbImageGroupsChange();
    void lbImageListClick(QObject* sender);
    void edDisplayTextChange(QObject* sender);
    void SoundFileBoxAfterDialog(QObject* sender);
    void SoundFileBoxChange(QObject* sender);
    void CmdRandSoundClick(QObject* sender);
    void SubfolderGroupsClick(QObject* sender);
    void DescLabelClick(QObject* sender);
    void lbImageListDroppingFile(QObject* sender, const QString& fileName, bool& accept);
    void CmdRemovePicClick(QObject* sender);
    void CmdMovePicClick(QObject* sender);
    void ActSortListExecute(QObject* sender);
    void sbSelectPicsClick(QObject* sender);
    void ItemMoveClick(QObject* sender);
    void CmdGotoClick(QObject* sender);
    void SMListActionUpdater(QObject* sender);

    QLabel* ListPanel;
    QToolButton* CmdShowFolders;
    QToolButton* CmdShowPics;
    QToolButton* CmdShowMidi;
    QToolButton* CmdShowSounds;
    QTabBar* tbImageGroups;
    TKyvDropListBox* lbImageList;
    QWidget* OptPanel;
    QLabel* DescLabel;
    QLineEdit* edDisplayText;
    QLabel* SFileLabel;
    QComboBox* SoundFileBox;
    QToolButton* SoundFileBrowse;
    QToolButton* CmdRandSound;
    QWidget* FolderOptsPanel;
    QCheckBox* SubfolderGroups;
    QLabel* SFolderLabel;
    QLineEdit* SoundFolderBox;
    QToolButton* SoundFolderBrowse;
    QLabel* MFolderLabel;
    QLineEdit* MusicFolderBox;
    QToolButton* MusicFolderBrowse;
    // The remove button with its drop-down menu; the page lays it out beside its add button.
    QToolButton* CmdRemovePic;
    QMenu* CopyMenu;
    QMenu* ItemCopy;
    QMenu* ItemMove;
    QAction* ActGotoDirectory;
    QAction* ActMoveToTop;
    QAction* ActMoveUp;
    QAction* ActMoveDown;
    QAction* ActMoveToBottom;
    QAction* ActListSelectAll;
    QAction* ActListSelectNone;
    QAction* ActListSelectInv;
    QAction* ActRemove;
    QAction* ActSortList;

signals:
    // "Change to selected item's folder": the browser is to show this folder.
    void GoToFolder(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeActions();
    void Build();
    void MakeKeys();
    void RefillGroupTabs();
    void SetSubmenuEntryEnabled(int index, bool enabled);
    int CurrentGroupIndex() const;
    QList<int> SelectedRows() const;

    TSMConfigFormImpl& dialog_;
    TPicturePreview& preview_;
    int listKind_ = 0;
};
