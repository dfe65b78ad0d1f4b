#pragma once
#include <QWidget>

#include <memory>

#include "saver/FileBrowser.h"
#include "saver/PictureLists.h"
#include "saver/PicturePreview.h"
#include "saver/SettingLinks.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QSpinBox;
class QToolButton;
class TSMConfigFormImpl;
class TSMSoundKit;

// The settings dialog's Pictures page: the file browser on the left, the lists of the picture list on the
// right, and between them the preview, the buttons that add and remove entries and play sounds, and the
// slide show's display options. The page switches all three between the list kinds it shows.
class TPicturesPage : public QWidget {
    Q_OBJECT

public:
    explicit TPicturesPage(TSMConfigFormImpl& dialog);
    ~TPicturesPage() override;

    TFileBrowser& Browser() const { return *browser_; }
    TPictureLists& Lists() const { return *lists_; }
    TPicturePreview& Preview() const { return *preview_; }

    void tabImagesShow(QObject* sender);
    void tabImagesEveryShow(QObject* sender);
    // The view switch: the sender's tag is the list kind to show.
    void CmdShowListClick(QObject* sender);
    // Shows or hides, by list kind, the play controls, the picture options, the finder, the group tabs and
    // the folder options.
    void ShowListControls(bool play, bool pictureOptions, bool finder, bool groupTabs, bool folderOptions);
    // Stores the display options unless the page is being filled.
    void ChangeDisplayOpt(QObject* sender);
    void SoundOnBoxClick(QObject* sender);
    void CmdAddPicClick(QObject* sender);
    void ActAddUpdate(QObject* sender);
    void ActSoundUpdate(QObject* sender);
    void ActPlayExecute(QObject* sender);
    void ActStopExecute(QObject* sender);
    // Runs the page's action updaters, as the idle time of the event loop does.
    void UpdateActions();
    // What the dialog asks of the page's parts: the list edits by the current row when the page changes, a
    // group's tab to follow its group, and the search to end when the dialog closes.
    void EnableEditsForCurrentRow();
    void MoveGroupTab(int from, int to);
    void StopSearch();

    QToolButton* CmdPlay;
    QToolButton* CmdStop;
    QCheckBox* cbPreview;
    QToolButton* CmdAddPic;
    QSpinBox* sbTime;
    QCheckBox* SwitchGroupsBox;
    QSpinBox* SwitchGroupsTime;
    QCheckBox* SetLastBox;
    QGroupBox* gbDispOrder;
    // The four buttons of "Display Order", by position.
    QButtonGroup* dispOrderGroup;
    QToolButton* CmdDORandom;
    QToolButton* CmdDOInOrder;
    QToolButton* CmdDOFromLast;
    QToolButton* CmdDOFromRand;
    QCheckBox* SoundOnBox;
    QAction* ActAdd;
    QAction* ActPlay;
    QAction* ActStop;

private:
    void MakeActions();
    // Lays out the preview, the buttons and the display options on the panel between browser and lists.
    void BuildMiddlePanel(QWidget* panel);
    void Connect();
    // Without a startup folder the browser starts in the user's pictures, which becomes the startup folder.
    void ShowStartupFolder();

    TSMConfigFormImpl& dialog_;
    std::unique_ptr<TSMSoundKit> sound_;
    TPicturePreview* preview_;
    TFileBrowser* browser_;
    TPictureLists* lists_;
    TSettingLinks options_;
    TSettingLinks soundOn_;
};
