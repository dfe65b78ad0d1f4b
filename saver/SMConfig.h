#pragma once
#include <QDialog>
#include <QFileIconProvider>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QStyle>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "saver/BackgroundPage.h"
#include "saver/DescriptionsPage.h"
#include "saver/GroupsPage.h"
#include "saver/LayoutPage.h"
#include "saver/SMConfigImpl.h"
#include "saver/TransitionsPage.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TColorButton;
class TFileFind;
class TFileListFilter;
class TFolderModel;
class TFolderTree;
class TKyv3DClockLabel;
class TKyv3DLabel;
class TKyvCheckListBox;
class TKyvCustom3DLabel;
class TKyvDropListBox;
class TKyvFXImage;
class TKyvFontComboBox;
class TKyvListBox;
class TKyvUserInformation;
class TSMPictureList;
class TSMRegistry;
class TSMSoundKit;
class TSortOptsForm;

// Slidemere's settings dialog: loads the picture list and the display settings it is given, edits them in
// place and writes both only on OK.
class TSMConfigForm : public QDialog {
    Q_OBJECT

public:
    TSMConfigForm(TSMRegistry& settings, TSMPictureList& pictures, QWidget* owner = nullptr);
    ~TSMConfigForm() override;

    TSMConfigFormImpl& Impl() { return *impl; }
    TSMConfigPrompts Prompts;
    // The help context the help button opens: the form's own until the first page change.
    int HelpContext() const { return helpContext; }
    bool Closed() const { return closed; }

    // Frame, pages, load and save.
    void tabImagesShow(QObject* sender);
    void tabImagesEveryShow(QObject* sender);
    void pcMainChange(QObject* sender);
    void sbOkClick(QObject* sender);
    void CmdHelpClick();
    static QAction* MakeGroupMenuItem(QMenu* menu, const QString& caption, int tag,
                                      const std::function<void(QAction*)>& handler);

    // Lists.
    void CmdShowListClick(QObject* sender);
    void tbImageGroupsChanging();
    void tbImageGroupsChange();
    void lbImageListClick(QObject* sender);
    void edDisplayTextChange(QObject* sender);
    void SoundFileBoxAfterDialog(QObject* sender);
    void SoundFileBoxChange(QObject* sender);
    void CmdRandSoundClick(QObject* sender);
    void SubfolderGroupsClick(QObject* sender);
    void DescLabelClick(QObject* sender);
    void CmdAddPicClick(QObject* sender);
    void lbImageListDroppingFile(QObject* sender, const QString& fileName, bool& accept);
    void CmdRemovePicClick(QObject* sender);
    void CmdMovePicClick(QObject* sender);
    void ActSortListExecute(QObject* sender);
    void sbSelectPicsClick(QObject* sender);
    void ItemMoveClick(QObject* sender);
    void CmdGotoClick(QObject* sender);
    void SMListActionUpdater(QObject* sender);
    void ActAddUpdate(QObject* sender);
    void ActSoundUpdate(QObject* sender);
    void ActPlayExecute(QObject* sender);
    void ActStopExecute(QObject* sender);
    void AddFileToList(const QString& path);
    void ShowListControls(bool play, bool pictureOptions, bool finder, bool groupTabs, bool folderOptions);
    // Follows a group moved on the Groups page: outside the picture-folder view its tab moves along.
    void MoveGroupTab(int from, int to);
    // Runs the action updaters, as the idle time of the event loop does.
    void UpdateActions();

    // File browser, favourite folders, finder, preview and wallpaper.
    void CmdFavoriteDirClick(QObject* sender);
    void AddDirItemClick(QObject* sender);
    void DelDirItemClick(QObject* sender);
    void SetStartDirClick(QObject* sender);
    void ItemFavDirClick(QObject* sender);
    void FillFavDirMenu();
    // Appends the menu entry of one favourite folder.
    void AddFavDirEntry(const QString& folder);
    void lvFileListClick(QObject* sender);
    void lvFileListKeyUp(QObject* sender, int key);
    void sbSelectFilesClick(QObject* sender);
    void CmdFindFilesClick(QObject* sender);
    void ActSearchUpdate(QObject* sender);
    void BrowserPagesChange(QObject* sender);
    void FoundFilesBoxClick(QObject* sender);
    void WallpaperBtnClick(QObject* sender);
    void StopSearch();
    void SearchTerminated();
    void PreviewFile(const QString& path);
    // Keeps the dialog responsive while a picture decodes for the preview.
    void PreviewProgress();
    void ClearPreview();
    // The wallpaper button works while a picture of the picture view is previewed.
    void EnableWallpaperButton();
    QString SelectedFolder() const;
    void SetSelectedFolder(const QString& folder);
    // The selected files of the file list, full paths in list order.
    QStringList SelectedFiles() const;

    // Display and caption options.
    void ChangeDisplayOpt(QObject* sender);
    void SoundOnBoxClick(QObject* sender);

    // Controls, by their names.
    QTabWidget* pcMain;
    QWidget* tabImages;
    TDescriptionsPage* tabDescription;
    TBackgroundPage* tabColors;
    TLayoutPage* tabSize;
    TTransitionsPage* tabTransition;
    TGroupsPage* tabGroups;
    QWidget* tabAbout;
    QPushButton* CmdOk;
    QPushButton* CmdCancel;
    QPushButton* CmdHelp;
    QProgressBar* SearchAnim;

    // Pictures page: browser.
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

    // Pictures page: middle.
    TKyvFXImage* imgPreview;
    QToolButton* CmdPlay;
    QToolButton* CmdStop;
    QCheckBox* cbPreview;
    QLabel* lblSize;
    QPushButton* WallpaperBtn;
    QToolButton* CmdAddPic;
    QToolButton* CmdRemovePic;
    QSpinBox* sbTime;
    QCheckBox* SwitchGroupsBox;
    QSpinBox* SwitchGroupsTime;
    QCheckBox* SetLastBox;
    QGroupBox* gbDispOrder;
    QButtonGroup* dispOrderGroup;
    QToolButton* CmdDORandom;
    QToolButton* CmdDOInOrder;
    QToolButton* CmdDOFromLast;
    QToolButton* CmdDOFromRand;
    QCheckBox* SoundOnBox;

    // Pictures page: lists.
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
    QMenu* CopyMenu;
    QMenu* ItemCopy;
    QMenu* ItemMove;

    // Actions.
    QAction* ActGotoDirectory;
    QAction* ActMoveToTop;
    QAction* ActMoveUp;
    QAction* ActMoveDown;
    QAction* ActMoveToBottom;
    QAction* ActListSelectAll;
    QAction* ActListSelectNone;
    QAction* ActListSelectInv;
    QAction* ActAdd;
    QAction* ActRemove;
    QAction* ActFileSelectAll;
    QAction* ActFileSelectNone;
    QAction* ActFileSelectInv;
    QAction* ActSearch;
    QAction* ActPlay;
    QAction* ActStop;
    QAction* ActSortList;

    TKyvUserInformation* UserInfo;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    QWidget* BuildPicturesPage();
    QWidget* BuildBrowserPanel();
    QWidget* BuildMiddlePanel();
    QWidget* BuildListPanel();
    QWidget* BuildAboutPage();
    void MakeActions();
    // Keys for the actions and a Tab stop for every button; needs every control built.
    void MakeKeys();
    // The dialog's own keys in the controls it watches; true when the key was used.
    bool DialogKeyPress(QObject* watched, const QKeyEvent& key);
    void LoadConfiguration();
    // Adds a page to pcMain with its first-show and every-show handlers.
    void AddPage(QWidget* page, const QString& caption, QStyle::StandardPixmap icon, std::function<void()> firstShow,
                 std::function<void()> everyShow);
    // Runs a page's show handler: the first-show handler once, then the every-show handler.
    void ShowPage(int index);
    void RefillImageList();
    void RefillGroupTabs();
    void SetListEditsEnabled(bool pictureEdits, bool folderEdits);
    QList<int> SelectedRows() const;
    QListWidget* ActiveFileBox() const;
    void FoundFiles(const QStringList& paths);
    void SetSubmenuEntryEnabled(int index, bool enabled);
    int CurrentGroupIndex() const;
    void ApplyFolderEdit(QObject* box);
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // With an export running, asks whether to leave anyway and stops the export if so; true when the
    // dialog may close.
    bool MayCloseDuringExport();

    std::shared_ptr<TSMConfigFormImpl> impl;
    TSMPictureList& pictureList;
    TSMRegistry& settings;
    std::unique_ptr<TSMSoundKit> sound;
    // The show handlers of each page, in page order, and whether it was shown.
    struct TPageShow {
        std::function<void()> FirstShow;
        std::function<void()> EveryShow;
        bool Shown = false;
    };
    std::vector<TPageShow> pageShows_;
    // The small icons of the folder tree and the file list; the two models use it until they go.
    QFileIconProvider fileIcons;
    int helpContext = 10;
    bool closed = false;
    // The help context of each page, in page order.
    static constexpr std::array<int, 7> pageHelpContexts = {100, 200, 300, 400, 500, 600, 700};
};
