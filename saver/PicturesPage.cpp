/*
 * Builds the Pictures page from three parts made here: the file browser on the left, a fixed-width
 * middle panel of preview and display options, and the picture lists on the right. The page joins
 * these parts by forwarding calls between them. Show-list button clicks pass the list kind to
 * lists, browser and preview; the Add action takes the browser's selection into the lists;
 * UpdateActions runs the enable rules of all three. The option widgets are bound to settings
 * through options_ and soundOn_. Widgets are filled when the tab is shown and stored as they
 * change, except while the dialog is filling. Sound and music previews play through the sound kit
 * held in sound_.
 */
#include "saver/PicturesPage.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/KyvFXImage.h"
#include "components/KyvListBox.h"
#include "components/KyvUserInformation.h"
#include "piclib/SMLGroup.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "saver/BusyCursor.h"
#include "saver/FileBrowser.h"
#include "saver/PictureLists.h"
#include "saver/PicturePreview.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"
#include "saver/SMSoundKit.h"

TPicturesPage::TPicturesPage(TSMConfigFormImpl& dialog)
    : dialog_(dialog)
    , sound_(MakeSystemSoundKit())
    , options_(dialog.Settings())
    , soundOn_(dialog.Settings())
{
    auto* middle = new QWidget;
    // The preview is made first because the browser and the lists take a reference to it.
    preview_ = new TPicturePreview(dialog, middle);
    browser_ = new TFileBrowser(dialog, *preview_);
    lists_ = new TPictureLists(dialog, *preview_);
    // The actions must exist before the middle panel, whose buttons take them as default actions.
    // They also need browser_, whose pages receive the Insert key of the add action.
    MakeActions();
    BuildMiddlePanel(middle);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The stretch factors 3 and 4 split the spare width between browser and lists; the middle
    // panel keeps its fixed 250 pixels.
    layout->addWidget(browser_, 3);
    layout->addWidget(middle, 0);
    layout->addWidget(lists_, 4);
    Connect();

    namespace S = smsettings;
    // Each pair ties a widget to its setting, so the later Fill and Store calls know which setting
    // a widget stands for. The display-order group goes by its button ids, 0 to 3 in the order
    // given in BuildMiddlePanel.
    options_.Add(cbPreview, S::Preview)
        .Add(sbTime, S::DisplayTime)
        .Add(SwitchGroupsBox, S::SwitchGroups)
        .Add(SwitchGroupsTime, S::GroupSwitchTime)
        .Add(SetLastBox, S::LastAsWP)
        .Add(dispOrderGroup, S::DisplaySequence);
    // The sound checkbox has its own binding, filled in tabImagesShow before the filling scope
    // opens and stored only through SoundOnBoxClick.
    soundOn_.Add(SoundOnBox, S::SoundEnabled);
    // When the kit reports the end of a MIDI piece, the page runs the same stop path as the Stop
    // button.
    sound_->OnMidiNotify = [this] { ActStopExecute(nullptr); };
    sound_->SetupMp3();
}

TPicturesPage::~TPicturesPage()
{
    // The MP3 player is released only when it is usable, matching what SetupMp3 made available.
    if (sound_->Mp3Usable())
        sound_->ReleaseMp3();
}

void TPicturesPage::MakeActions()
{
    ActAdd = MakeAction(this, {"Add", 0, "", "Add selected file(s) to list", QStyle::SP_ArrowRight},
        [this](QObject* sender) { CmdAddPicClick(sender); });
    ActPlay = MakeAction(this, {"Play", 0, "SoundControl", "", QStyle::SP_MediaPlay},
        [this](QObject* sender) { ActPlayExecute(sender); });
    ActStop = MakeAction(this, {"Stop", 0, "SoundControl", "Stop", QStyle::SP_MediaStop},
        [this](QObject* sender) { ActStopExecute(sender); });
    // Play and Stop stay hidden until ShowListControls shows them for the sound and music lists.
    // All three actions start disabled; the updaters in UpdateActions then decide.
    ActPlay->setVisible(false);
    ActStop->setVisible(false);
    for (QAction* action : {ActPlay, ActStop, ActAdd})
        action->setEnabled(false);
    // The add action takes the files of the browser, whichever of its pages is in front.
    GiveKey(ActAdd, QKeySequence(Qt::Key_Insert), browser_->BrowserPages, Qt::WidgetWithChildrenShortcut);
}

void TPicturesPage::BuildMiddlePanel(QWidget* panel)
{
    panel->setFixedWidth(250);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    layout->addWidget(preview_->imgPreview, 0, Qt::AlignHCenter);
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
        // The button is the connection's context, so the connection ends with the button.
        connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
    }
    playRow->addStretch(1);
    playRow->addWidget(CmdPlay);
    playRow->addWidget(CmdStop);
    playRow->addStretch(1);
    layout->addLayout(playRow);

    cbPreview = new QCheckBox(QStringLiteral("Preview selected picture"), panel);
    // Checked is only the state before options_.Fill replaces it from the settings.
    cbPreview->setChecked(true);
    layout->addWidget(cbPreview);
    layout->addWidget(preview_->lblSize);
    layout->addWidget(preview_->WallpaperBtn);

    auto* addRow = new QHBoxLayout;
    CmdAddPic = new QToolButton(panel);
    CmdAddPic->setDefaultAction(ActAdd);
    CmdAddPic->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addRow->addWidget(CmdAddPic);
    addRow->addWidget(lists_->CmdRemovePic);
    layout->addLayout(addRow);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("Display pictures for"), panel));
    sbTime = SpinEdit(panel, smsettings::DisplayTime);
    // The spin box shows the setting's default until the settings are filled in.
    sbTime->setValue(smsettings::DisplayTime.Default);
    timeRow->addWidget(sbTime);
    timeRow->addWidget(new QLabel(QStringLiteral("secs"), panel));
    layout->addLayout(timeRow);
    auto* switchRow = new QHBoxLayout;
    SwitchGroupsBox = new QCheckBox(QStringLiteral("Change groups after"), panel);
    SwitchGroupsTime = SpinEdit(panel, smsettings::GroupSwitchTime);
    switchRow->addWidget(SwitchGroupsBox);
    switchRow->addWidget(SwitchGroupsTime);
    switchRow->addWidget(new QLabel(QStringLiteral("mins"), panel));
    layout->addLayout(switchRow);
    SetLastBox = new QCheckBox(QStringLiteral("Set last displayed as wallpaper?"), panel);
    layout->addWidget(SetLastBox);

    gbDispOrder = new QGroupBox(QStringLiteral("Display Order"), panel);
    auto* orderRow = new QHBoxLayout(gbDispOrder);
    CmdDORandom = StyleButton(gbDispOrder, QStringLiteral("?"), QStringLiteral("Random"));
    CmdDOInOrder = StyleButton(gbDispOrder, QStringLiteral("123"), QStringLiteral("In order"));
    CmdDOFromLast
        = StyleButton(gbDispOrder, QStringLiteral("789"), QStringLiteral("In order from the last displayed"));
    CmdDOFromRand
        = StyleButton(gbDispOrder, QStringLiteral("???"), QStringLiteral("In order from a random picture"));
    dispOrderGroup = new QButtonGroup(gbDispOrder);
    // Button ids count from 0, so Random is 0 and "In order from a random picture" is 3.
    int position = 0;
    for (QToolButton* button : {CmdDORandom, CmdDOInOrder, CmdDOFromLast, CmdDOFromRand}) {
        dispOrderGroup->addButton(button, position++);
        orderRow->addWidget(button);
    }
    // Random is checked only until the stored display sequence is filled in.
    CmdDORandom->setChecked(true);
    layout->addWidget(gbDispOrder);
    SoundOnBox = new QCheckBox(QStringLiteral("Enable Sound and Music?"), panel);
    layout->addWidget(SoundOnBox);
    layout->addStretch(1);
}

void TPicturesPage::Connect()
{
    // Each widget passes itself as the sender, which tells options_.Store which setting to write.
    for (QCheckBox* box : {cbPreview, SwitchGroupsBox, SetLastBox})
        ConnectGuarded(box, &QCheckBox::toggled, this, [this, box] { ChangeDisplayOpt(box); });
    for (QSpinBox* box : {sbTime, SwitchGroupsTime})
        ConnectGuarded(box, &QSpinBox::valueChanged, this, [this, box] { ChangeDisplayOpt(box); });
    // In an exclusive group one click toggles two buttons: the old one off and the new one on.
    // Only the checked one is stored, so each change is written once.
    ConnectGuarded(dispOrderGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool checked) {
        if (checked)
            ChangeDisplayOpt(button);
    });
    ConnectGuarded(SoundOnBox, &QCheckBox::toggled, this, [this] { SoundOnBoxClick(SoundOnBox); });

    for (QToolButton* button : {lists_->CmdShowFolders, lists_->CmdShowPics, lists_->CmdShowMidi, lists_->CmdShowSounds})
        ConnectGuarded(button, &QToolButton::clicked, this, [this, button] { CmdShowListClick(button); });
    // A double-click in the file list or in the found files adds, just like the Add action.
    ConnectGuarded(browser_->lvFileList, &QListView::doubleClicked, this,
        [this] { CmdAddPicClick(browser_->lvFileList); });
    ConnectGuarded(browser_->FoundFilesBox, &QListWidget::itemDoubleClicked, this,
        [this] { CmdAddPicClick(browser_->FoundFilesBox); });
    // The lists' "go to folder" entry moves the browser to that folder.
    connect(lists_, &TPictureLists::GoToFolder, browser_, &TFileBrowser::SetSelectedFolder);
}

void TPicturesPage::tabImagesShow(QObject* sender)
{
    TSMPictureList& pictures = dialog_.Pictures();
    // The combined mask is built before ApplyFileMask and ShowFilesOf, so both filter by the
    // current extensions.
    dialog_.BuildCombinedMask();
    soundOn_.Fill();
    lists_->ApplyFileMask();
    browser_->ShowFilesOf(lists_->ListKind());
    dialog_.LoadSampleBitmaps();
    // For example, a single group that is off together with two picture folders opens the folder
    // list instead of the pictures.
    if (pictures.GroupCount() == 1 && pictures.PicFolderCount() >= 1 && !pictures.GetGroup(0).IsOn()) {
        lists_->CmdShowFolders->setChecked(true);
        CmdShowListClick(lists_->CmdShowFolders);
    }
    browser_->FillFavDirMenu();
    {
        // The startup folder and the option widgets are set inside one TFilling scope, which ends
        // before the every-show refresh.
        const TFilling filling(dialog_);
        ShowStartupFolder();
        options_.Fill();
    }
    tabImagesEveryShow(sender);
}

void TPicturesPage::ShowStartupFolder()
{
    TSMRegistry& settings = dialog_.Settings();
    // The program's own folder is only the record's stand-in for none.
    browser_->SetSelectedFolder(QDir::homePath());
    browser_->SetSelectedFolder(dialog_.UserInfo().MyPictures());
    // An empty value, or one equal to a default-constructed record's value, counts as unset; the
    // folder now on show is then recorded as the startup directory.
    if (settings.StartupDirectory.empty() || settings.StartupDirectory == TSMRegistry().StartupDirectory)
        settings.StartupDirectory = browser_->SelectedFolder().toStdString();
    else
        browser_->SetSelectedFolder(QString::fromStdString(settings.StartupDirectory));
}

void TPicturesPage::tabImagesEveryShow(QObject*)
{
    // The groups are rebuilt each time the page is shown, and the preview is emptied and restyled
    // from the current settings.
    lists_->ShowGroups();
    preview_->ClearPreview();
    preview_->ShowLooks();
}

void TPicturesPage::CmdShowListClick(QObject* sender)
{
    // A missing sender, or a click on the kind already shown, changes nothing.
    if (!sender || TagOf(sender) == lists_->ListKind())
        return;
    // Any playing sound stops before the list it came from is replaced.
    ActStopExecute(nullptr);
    const int kind = TagOf(sender);
    lists_->SetListKind(kind);
    if (auto* button = qobject_cast<QToolButton*>(sender))
        button->setChecked(true);
    browser_->ShowFilesOf(kind);
    preview_->SetPictureView(kind == ltPictures);
    // Pictures get the picture options, finder and tabs; folders get only the folder options;
    // sounds and music get Play/Stop, finder and tabs.
    switch (kind) {
    case ltPictures:
        ShowListControls(false, true, true, true, false);
        break;
    case ltPicFolders:
        ShowListControls(false, false, false, false, true);
        break;
    default:
        ShowListControls(true, false, true, true, false);
        break;
    }
    // Rows are refilled after the panels change. Found files from the old mask are dropped, and
    // the edits stay off until a row is chosen.
    lists_->RefillImageList();
    browser_->FoundFilesBox->clear();
    lists_->SetListEditsEnabled(false, false);
}

void TPicturesPage::ShowListControls(bool play, bool pictureOptions, bool finder, bool groupTabs, bool folderOptions)
{
    ActPlay->setVisible(play);
    ActStop->setVisible(play);
    // The preview is cleared only when the picture options are hidden. The wallpaper button is
    // then reevaluated, using the picture view that CmdShowListClick has just set.
    if (!pictureOptions)
        preview_->ClearPreview();
    preview_->EnableWallpaperButton();
    browser_->ShowFinder(finder);
    lists_->ShowListPanels(pictureOptions, groupTabs, folderOptions);
}

void TPicturesPage::ChangeDisplayOpt(QObject* sender)
{
    // Filling the widgets fires their change signals; returning here keeps those signals from
    // writing back to the settings.
    if (dialog_.filling)
        return;
    options_.Store(sender);
    // Turning the preview off also empties it, so no stale picture stays on show.
    if (!cbPreview->isChecked())
        preview_->ClearPreview();
}

void TPicturesPage::SoundOnBoxClick(QObject* sender)
{
    if (!dialog_.filling)
        soundOn_.Store(sender);
}

void TPicturesPage::CmdAddPicClick(QObject*)
{
    const BusyCursor busy;
    // A finder in front wins. Otherwise the folder view adds the browser's selected folder, and
    // any other view adds the browser's selected files.
    if (browser_->FinderInFront())
        lists_->AddFiles(browser_->SelectedFoundFiles());
    else if (lists_->ListKind() == ltPicFolders)
        lists_->AddFolder(browser_->SelectedFolder());
    else
        lists_->AddFiles(browser_->SelectedFiles());
}

void TPicturesPage::ActAddUpdate(QObject*)
{
    // The folder view always has a selected folder to add, so Add is enabled there regardless of
    // file selection.
    ActAdd->setEnabled(lists_->ListKind() == ltPicFolders || browser_->HasSelection());
}

void TPicturesPage::ActSoundUpdate(QObject* sender)
{
    auto* action = qobject_cast<QAction*>(sender);
    if (!action)
        return;
    const bool fileSelected = !browser_->SelectedFiles().isEmpty();
    // In the folder view the action follows the browser's file selection and is hidden when
    // nothing is selected. With the file list focused it also follows that selection. Otherwise it
    // needs selected rows in a sound or music list, never in the pictures list.
    if (lists_->ListKind() == ltPicFolders) {
        action->setEnabled(fileSelected);
        if (!fileSelected)
            action->setVisible(false);
    } else if (browser_->lvFileList->hasFocus()) {
        action->setEnabled(fileSelected);
    } else {
        action->setEnabled(lists_->ListKind() != ltPictures && lists_->HasSelectedRows());
    }
}

void TPicturesPage::ActPlayExecute(QObject*)
{
    QString file;
    // The file comes from the browser in the folder view or when the file list has focus, else
    // from the list's current row.
    if (lists_->ListKind() == ltPicFolders || browser_->lvFileList->hasFocus()) {
        const QStringList files = browser_->SelectedFiles();
        if (!files.isEmpty())
            file = files.first();
    } else {
        file = lists_->CurrentRowText();
    }
    // A missing or nonexistent file leaves whatever is playing untouched.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    ActStopExecute(nullptr);
    QCoreApplication::processEvents();
    // The lower-cased suffix picks the player: wav, mp3 only when usable, mid or rmi. Any other
    // suffix plays nothing.
    const QString extension = QFileInfo(file).suffix().toLower();
    const std::string path = file.toStdString();
    try {
        if (extension == QLatin1String("wav")) {
            sound_->PlaySound(path);
        } else if (extension == QLatin1String("mp3")) {
            if (sound_->Mp3Usable()) {
                sound_->OpenMp3(path);
                sound_->PlayMp3();
            }
        } else if (extension == QLatin1String("mid") || extension == QLatin1String("rmi")) {
            sound_->SetMidiNotify(true);
            sound_->OpenMidi(path);
            sound_->PlayMidi();
        }
    } catch (const std::exception&) {
        // A file the players cannot open simply does not play.
    }
}

void TPicturesPage::ActStopExecute(QObject*)
{
    // Only one player is stopped: MP3 if it plays, else MIDI, else the wave sounds.
    if (sound_->Mp3Usable() && sound_->Mp3Playing()) {
        sound_->StopMp3();
        sound_->CloseMp3();
    } else if (sound_->MidiPlaying()) {
        // Notification is turned off before stopping, since OnMidiNotify leads back into this
        // method.
        sound_->SetMidiNotify(false);
        sound_->StopMidi();
        sound_->CloseMidi();
    } else {
        sound_->StopSounds();
    }
}

void TPicturesPage::UpdateActions()
{
    // The list's updaters run first, then the page's with each action as its own sender, then the
    // browser's.
    lists_->UpdateActions();
    ActAddUpdate(ActAdd);
    ActSoundUpdate(ActPlay);
    ActSoundUpdate(ActStop);
    browser_->UpdateActions();
}

void TPicturesPage::EnableEditsForCurrentRow()
{
    lists_->EnableEditsForCurrentRow();
}

void TPicturesPage::MoveGroupTab(int from, int to)
{
    lists_->MoveGroupTab(from, to);
}

void TPicturesPage::StopSearch()
{
    browser_->StopSearch();
}
