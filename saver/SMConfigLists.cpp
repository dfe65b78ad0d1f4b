/*
 * Builds and drives the list panel of the Pictures page: the action table, the header with its
 * list-kind toggle buttons, the group tabs, the list with its side tool bar, and the option rows
 * for a picture or a picture folder. impl->listKind selects which list lbImageList mirrors: 0
 * pictures, 1 sounds, 2 music and 3 picture folders, the last taken from pictureList rather than
 * from the current group. The handlers keep the widget's rows and pictureList's entries in the
 * same order, so a row number also indexes the group's list or the folder list. Tags on widgets
 * and actions tell a shared handler which control called it, and every connected handler runs
 * inside RunGuarded.
 */
#include "saver/SMConfig.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "components/KyvDropListBox.h"
#include "components/KyvFXImage.h"
#include "piclib/SMLPicList.h"
#include "saver/BusyCursor.h"
#include "saver/SMConfigWidgets.h"
#include "saver/SMSoundKit.h"
#include "saver/SortOptions.h"

namespace {

// Indexed by list kind, in the same order as the toggle buttons' tags.
const char* const listCaptions[] = {"Pictures", "Sounds", "Music", "PicFolders"};

// The tag is the list kind, which CmdShowListClick reads back from the clicked button.
QToolButton* ToggleButton(QWidget* parent, const QString& caption, const QString& hint, int tag)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(true);
    button->setAutoRaise(true);
    SetTag(button, tag);
    return button;
}

// Hands back the "..." button through browse; the caller lays out and connects both. The edit's
// tag later tells SoundFileBoxChange which folder setting to write.
QLineEdit* EditWithBrowse(QWidget* parent, int tag, QToolButton*& browse)
{
    auto* edit = new QLineEdit(parent);
    SetTag(edit, tag);
    browse = new QToolButton(parent);
    browse->setText(QStringLiteral("..."));
    return edit;
}

std::string Std(const QString& text)
{
    return text.toStdString();
}

} // namespace

void TSMConfigForm::MakeActions()
{
    // Each row makes one action. member receives it, tag tells apart the rows that share a
    // handler, and category becomes the action's "Category" property.
    struct Row {
        QAction* TSMConfigForm::*member;
        const char* caption;
        int tag;
        const char* category;
        const char* hint;
        QStyle::StandardPixmap icon;
        void (TSMConfigForm::*execute)(QObject*);
    };
    // The tags are what the handlers switch on: 1, 2, 10 and 11 select top, bottom, up and down in
    // CmdMovePicClick, and 60 to 62 select all, none and invert in sbSelectPicsClick.
    static const Row rows[] = {
        {&TSMConfigForm::ActGotoDirectory, "Go to folder", 0, "", "Change to selected item's folder",
            QStyle::SP_DirLinkIcon, &TSMConfigForm::CmdGotoClick},
        {&TSMConfigForm::ActMoveToTop, "Top", 1, "ListMoveControl", "Move selected item(s) to top",
            QStyle::SP_MediaSkipBackward, &TSMConfigForm::CmdMovePicClick},
        {&TSMConfigForm::ActMoveUp, "Up", 10, "ListMoveControl", "Move selected item(s) up", QStyle::SP_ArrowUp,
            &TSMConfigForm::CmdMovePicClick},
        {&TSMConfigForm::ActMoveDown, "Down", 11, "ListMoveControl", "Move selected item(s) down", QStyle::SP_ArrowDown,
            &TSMConfigForm::CmdMovePicClick},
        {&TSMConfigForm::ActMoveToBottom, "Bottom", 2, "ListMoveControl", "Move selected item(s) to bottom",
            QStyle::SP_MediaSkipForward, &TSMConfigForm::CmdMovePicClick},
        {&TSMConfigForm::ActListSelectAll, "All", 60, "ListSelectControl", "Select all items in list",
            QStyle::SP_DialogYesButton, &TSMConfigForm::sbSelectPicsClick},
        {&TSMConfigForm::ActListSelectNone, "None", 61, "ListSelectControl", "Clear list selections",
            QStyle::SP_DialogNoButton, &TSMConfigForm::sbSelectPicsClick},
        {&TSMConfigForm::ActListSelectInv, "Invert", 62, "ListSelectControl", "Invert list selections",
            QStyle::SP_BrowserReload, &TSMConfigForm::sbSelectPicsClick},
        {&TSMConfigForm::ActAdd, "Add", 0, "", "Add selected file(s) to list", QStyle::SP_ArrowRight,
            &TSMConfigForm::CmdAddPicClick},
        {&TSMConfigForm::ActRemove, "Remove", 1, "", "Remove selected item(s) from list", QStyle::SP_ArrowLeft,
            &TSMConfigForm::CmdRemovePicClick},
        {&TSMConfigForm::ActFileSelectAll, "All", 50, "ListSelectControl", "Select all files",
            QStyle::SP_DialogYesButton, &TSMConfigForm::sbSelectFilesClick},
        {&TSMConfigForm::ActFileSelectNone, "None", 51, "ListSelectControl", "Clear file selections",
            QStyle::SP_DialogNoButton, &TSMConfigForm::sbSelectFilesClick},
        {&TSMConfigForm::ActFileSelectInv, "Invert", 52, "ListSelectControl", "Invert file selections",
            QStyle::SP_BrowserReload, &TSMConfigForm::sbSelectFilesClick},
        {&TSMConfigForm::ActSearch, "Search", 0, "", "Search for files", QStyle::SP_FileDialogContentsView,
            &TSMConfigForm::CmdFindFilesClick},
        {&TSMConfigForm::ActPlay, "Play", 0, "SoundControl", "", QStyle::SP_MediaPlay, &TSMConfigForm::ActPlayExecute},
        {&TSMConfigForm::ActStop, "Stop", 0, "SoundControl", "Stop", QStyle::SP_MediaStop,
            &TSMConfigForm::ActStopExecute},
        {&TSMConfigForm::ActSortList, "Sort", 0, "ListMoveControl", "Sort the list", QStyle::SP_FileDialogDetailedView,
            &TSMConfigForm::ActSortListExecute},
    };
    for (const Row& row : rows) {
        auto* action = new QAction(style()->standardIcon(row.icon), QString::fromLatin1(row.caption), this);
        action->setToolTip(QString::fromLatin1(row.hint));
        action->setProperty("Category", QString::fromLatin1(row.category));
        SetTag(action, row.tag);
        // The handler and the action are captured by value, so each action calls its own row's
        // handler with itself as sender.
        const auto execute = row.execute;
        connect(action, &QAction::triggered, this,
            [this, action, execute] { RunGuarded([&] { (this->*execute)(action); }); });
        // Writes through the member pointer: the first row stores its action in ActGotoDirectory.
        this->*row.member = action;
    }
    // Play and Stop appear only for the sound and music lists, through ShowListControls.
    ActPlay->setVisible(false);
    ActStop->setVisible(false);
    // These start disabled; the timer below turns them on as the dialog's state allows.
    for (QAction* action : {ActPlay, ActStop, ActGotoDirectory, ActMoveToTop, ActMoveUp, ActMoveDown, ActMoveToBottom,
             ActAdd, ActRemove})
        action->setEnabled(false);

    // The actions' enabled states follow the dialog's state while the user works, as idle updates do.
    auto* idle = new QTimer(this);
    // The enabled states are refreshed every 150 ms for as long as the form lives.
    idle->setInterval(150);
    connect(idle, &QTimer::timeout, this, [this] { RunGuarded([&] { UpdateActions(); }); });
    idle->start();
}

QWidget* TSMConfigForm::BuildListPanel()
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    // The header label shows the caption of the current list kind, which CmdShowListClick
    // replaces.
    ListPanel = new QLabel(QStringLiteral("Pictures"), panel);
    QFont headerFont(QStringLiteral("Arial"));
    headerFont.setPixelSize(19);
    headerFont.setBold(true);
    headerFont.setItalic(true);
    ListPanel->setFont(headerFont);
    header->addWidget(ListPanel, 1);
    CmdShowFolders = ToggleButton(panel, QStringLiteral("Folders"), QStringLiteral("Show picture list"), 3);
    CmdShowPics = ToggleButton(panel, QStringLiteral("Pictures"), QStringLiteral("Show picture list"), 0);
    CmdShowMidi = ToggleButton(panel, QStringLiteral("Music"), QStringLiteral("Show midi list"), 2);
    CmdShowSounds = ToggleButton(panel, QStringLiteral("Sounds"), QStringLiteral("Show sound list"), 1);
    CmdShowPics->setChecked(true);
    // A QButtonGroup is exclusive by default, so checking one view button unchecks the other
    // three.
    auto* views = new QButtonGroup(panel);
    for (QToolButton* button : {CmdShowFolders, CmdShowPics, CmdShowMidi, CmdShowSounds}) {
        views->addButton(button);
        header->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, button] { RunGuarded([&] { CmdShowListClick(button); }); });
    }
    layout->addLayout(header);

    tbImageGroups = new QTabBar(panel);
    tbImageGroups->setExpanding(false);
    tbImageGroups->setUsesScrollButtons(true);
    connect(tbImageGroups, &QTabBar::currentChanged, this, [this](int index) {
        // The tab bar reports -1 once its last tab is removed, and there is then no group to show.
        if (index < 0)
            return;
        RunGuarded([&] {
            // Changing runs first while impl->groupIndex still names the group being left, so its
            // submenu entries are enabled again before Change stores the new group.
            tbImageGroupsChanging();
            tbImageGroupsChange();
        });
    });
    layout->addWidget(tbImageGroups);

    auto* listRow = new QHBoxLayout;
    lbImageList = new TKyvDropListBox(panel);
    lbImageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(
        lbImageList, &QListWidget::itemClicked, this, [this] { RunGuarded([&] { lbImageListClick(lbImageList); }); });
    // A double click removes the item, as the Remove action does.
    connect(lbImageList, &QListWidget::itemDoubleClicked, this,
        [this] { RunGuarded([&] { CmdRemovePicClick(lbImageList); }); });
    // A direct connection lets the handler write accept before the emitting list box reads it; a
    // queued call could not hand the reference back.
    connect(
        lbImageList, &TKyvDropListBox::OnDroppingFile, this,
        [this](const QString& file, bool& accept) {
            RunGuarded([&] { lbImageListDroppingFile(lbImageList, file, accept); });
        },
        Qt::DirectConnection);
    listRow->addWidget(lbImageList, 1);
    auto* tools = new QToolBar(panel);
    tools->setOrientation(Qt::Vertical);
    tools->setIconSize(QSize(16, 16));
    tools->addAction(ActGotoDirectory);
    tools->addSeparator();
    tools->addAction(ActMoveToTop);
    tools->addAction(ActMoveUp);
    tools->addAction(ActSortList);
    tools->addAction(ActMoveDown);
    tools->addAction(ActMoveToBottom);
    tools->addSeparator();
    tools->addAction(ActListSelectAll);
    tools->addAction(ActListSelectNone);
    tools->addAction(ActListSelectInv);
    listRow->addWidget(tools);
    layout->addLayout(listRow, 1);

    FolderOptsPanel = new QWidget(panel);
    auto* folderLayout = new QGridLayout(FolderOptsPanel);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    SubfolderGroups = new QCheckBox(QStringLiteral("Subfolders as separate groups?"), FolderOptsPanel);
    connect(SubfolderGroups, &QCheckBox::clicked, this,
        [this] { RunGuarded([&] { SubfolderGroupsClick(SubfolderGroups); }); });
    SFolderLabel = new QLabel(QStringLiteral("&Sound Folder:"), FolderOptsPanel);
    // Tags 2 and 3 select the sound folder and the music folder in SoundFileBoxChange, and tag 1
    // (set below) selects the picture's sound file.
    SoundFolderBox = EditWithBrowse(FolderOptsPanel, 2, SoundFolderBrowse);
    MFolderLabel = new QLabel(QStringLiteral("&Music Folder:"), FolderOptsPanel);
    MusicFolderBox = EditWithBrowse(FolderOptsPanel, 3, MusicFolderBrowse);
    folderLayout->addWidget(SubfolderGroups, 0, 0, 1, 3);
    folderLayout->addWidget(SFolderLabel, 1, 0);
    folderLayout->addWidget(SoundFolderBox, 1, 1);
    folderLayout->addWidget(SoundFolderBrowse, 1, 2);
    folderLayout->addWidget(MFolderLabel, 2, 0);
    folderLayout->addWidget(MusicFolderBox, 2, 1);
    folderLayout->addWidget(MusicFolderBrowse, 2, 2);
    FolderOptsPanel->hide();
    layout->addWidget(FolderOptsPanel);

    OptPanel = new QWidget(panel);
    auto* optLayout = new QGridLayout(OptPanel);
    optLayout->setContentsMargins(0, 0, 0, 0);
    // Alt+D belongs to the Descriptions page.
    DescLabel = new QLabel(QStringLiteral("D&escription:"), OptPanel);
    edDisplayText = new QLineEdit(OptPanel);
    edDisplayText->setToolTip(QStringLiteral("Enter a description for the selected picture(s)"));
    connect(edDisplayText, &QLineEdit::textChanged, this,
        [this] { RunGuarded([&] { edDisplayTextChange(edDisplayText); }); });
    SFileLabel = new QLabel(QStringLiteral("&Sound File:"), OptPanel);
    // An edit with a history list that offers "<Random>".
    SoundFileBox = new QComboBox(OptPanel);
    SoundFileBox->setEditable(true);
    SoundFileBox->setInsertPolicy(QComboBox::NoInsert);
    // SMRandomSound is the history's only entry, and index -1 leaves the edit empty instead of
    // showing it.
    SoundFileBox->addItem(QString::fromStdString(SMRandomSound));
    SoundFileBox->setCurrentIndex(-1);
    SetTag(SoundFileBox->lineEdit(), 1);
    SoundFileBrowse = new QToolButton(OptPanel);
    SoundFileBrowse->setText(QStringLiteral("..."));
    // Choosing from the history is the user's change, as typing is.
    connect(SoundFileBox, &QComboBox::activated, this, [this] {
        RunGuarded([&] {
            // Without the modified mark, SoundFileBoxChange would treat the chosen text as set by
            // code and write nothing.
            SoundFileBox->lineEdit()->setModified(true);
            SoundFileBoxChange(SoundFileBox->lineEdit());
        });
    });
    SoundFileBox->setToolTip(QStringLiteral("Select a sound file to play when this picture is displayed,\n"
                                            "or enter <Random> to play a random sound from the sound\nlist"));
    CmdRandSound = new QToolButton(OptPanel);
    CmdRandSound->setText(QStringLiteral("?"));
    CmdRandSound->setToolTip(
        QStringLiteral("Play a random sound from this group's Sound List\nwhenever this picture is displayed"));
    connect(
        CmdRandSound, &QToolButton::clicked, this, [this] { RunGuarded([&] { CmdRandSoundClick(CmdRandSound); }); });
    optLayout->addWidget(DescLabel, 0, 0);
    optLayout->addWidget(edDisplayText, 0, 1, 1, 3);
    optLayout->addWidget(SFileLabel, 1, 0);
    optLayout->addWidget(SoundFileBox, 1, 1);
    optLayout->addWidget(SoundFileBrowse, 1, 2);
    optLayout->addWidget(CmdRandSound, 1, 3);
    layout->addWidget(OptPanel);

    // The buddies take focus on a label's mnemonic, and DescLabelClick finds its edit through
    // them.
    DescLabel->setBuddy(edDisplayText);
    SFileLabel->setBuddy(SoundFileBox);
    SFolderLabel->setBuddy(SoundFolderBox);
    MFolderLabel->setBuddy(MusicFolderBox);
    // All three edits share SoundFileBoxChange, which uses the edit's tag to choose the setting it
    // writes.
    for (QLineEdit* box : {SoundFileBox->lineEdit(), SoundFolderBox, MusicFolderBox})
        connect(box, &QLineEdit::textChanged, this, [this, box] { RunGuarded([&] { SoundFileBoxChange(box); }); });
    connect(SoundFileBrowse, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), SoundFileBox->currentText(),
            QStringLiteral("Sound Files (*.wav);;Midi Files (*.mid *.rmi);;All Files (*)"));
        // A cancelled file dialog gives an empty name.
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        // setEditText does not mark the edit as modified, so the tag is raised by 10 first: that
        // lets SoundFileBoxChange pass this change through once and then lower the tag again.
        SoundFileBoxAfterDialog(SoundFileBox->lineEdit());
        SoundFileBox->setEditText(file);
    });
    for (const auto& boxBrowse :
        {std::pair {SoundFolderBox, SoundFolderBrowse}, std::pair {MusicFolderBox, MusicFolderBrowse}})
        connect(boxBrowse.second, &QToolButton::clicked, this, [this, box = boxBrowse.first] {
            QString folder;
            // BrowseFolder returns false when the user cancels, and the edit then keeps its text.
            if (!Prompts.BrowseFolder(box->text(), folder))
                return;
            SoundFileBoxAfterDialog(box);
            box->setText(folder);
        });
    // Every option control stays disabled until a row is chosen, so no edit applies to an empty
    // selection.
    for (QWidget* control : {static_cast<QWidget*>(edDisplayText), static_cast<QWidget*>(SoundFileBox),
             static_cast<QWidget*>(SoundFileBrowse), static_cast<QWidget*>(CmdRandSound),
             static_cast<QWidget*>(SubfolderGroups), static_cast<QWidget*>(SoundFolderBox),
             static_cast<QWidget*>(SoundFolderBrowse), static_cast<QWidget*>(MusicFolderBox),
             static_cast<QWidget*>(MusicFolderBrowse)})
        control->setEnabled(false);

    // The menu drops down from CmdRemovePic, with Remove as its default. The entries of both
    // submenus are indexed by group, as SetSubmenuEntryEnabled and ItemMoveClick expect.
    CopyMenu = new QMenu(this);
    CopyMenu->addAction(ActRemove);
    CopyMenu->setDefaultAction(ActRemove);
    CopyMenu->addSeparator();
    ItemCopy = CopyMenu->addMenu(QStringLiteral("Copy To Group"));
    ItemMove = CopyMenu->addMenu(QStringLiteral("Move To Group"));
    return panel;
}

int TSMConfigForm::CurrentGroupIndex() const
{
    return tbImageGroups->currentIndex();
}

void TSMConfigForm::RefillGroupTabs()
{
    // The blocker keeps the removals and additions from firing currentChanged, which would
    // otherwise run tbImageGroupsChange for each tab.
    const QSignalBlocker blocker(tbImageGroups);
    while (tbImageGroups->count() > 0)
        tbImageGroups->removeTab(0);
    TStrList names;
    pictureList.GetGroupNames(&names);
    for (const std::string& name : names)
        tbImageGroups->addTab(QString::fromStdString(name));
}

void TSMConfigForm::RefillImageList()
{
    // Updates stay off while the list is rebuilt, so it repaints once at the end.
    lbImageList->setUpdatesEnabled(false);
    lbImageList->clear();
    TStrList rows;
    // The folder view lists pictureList's folder paths. Any other kind fills from the current
    // group, and a group index of -1 or past the end leaves the list empty.
    if (impl->listKind == 3) {
        for (unsigned i = 0; i < pictureList.PicFolderCount(); ++i)
            rows.push_back(pictureList.GetPicFolder(i).GetPath());
    } else if (const int group = CurrentGroupIndex();
               group >= 0 && static_cast<unsigned>(group) < pictureList.GroupCount()) {
        pictureList.GetGroup(static_cast<unsigned>(group)).FillStrings(&rows, static_cast<TSMListType>(impl->listKind));
    }
    for (const std::string& row : rows)
        lbImageList->addItem(QString::fromStdString(row));
    lbImageList->setUpdatesEnabled(true);
}

void TSMConfigForm::SetSubmenuEntryEnabled(int index, bool enabled)
{
    for (QMenu* submenu : {ItemCopy, ItemMove}) {
        const QList<QAction*> entries = submenu->actions();
        // The same index is set in the Copy and Move submenus alike; an index outside either one,
        // such as -1 with no tabs, is ignored there.
        if (index >= 0 && index < entries.size())
            entries[index]->setEnabled(enabled);
    }
}

void TSMConfigForm::SetListEditsEnabled(bool pictureEdits, bool folderEdits)
{
    // A disabled edit speaks for no entry: what it showed of the entry chosen before goes.
    if (!pictureEdits) {
        // The blockers keep the clearing from running the change handlers, so no empty value is
        // written to the entries still selected.
        const QSignalBlocker description(edDisplayText), sound(SoundFileBox);
        edDisplayText->clear();
        SoundFileBox->setEditText(QString());
    }
    if (!folderEdits) {
        const QSignalBlocker subfolders(SubfolderGroups), soundFolder(SoundFolderBox), musicFolder(MusicFolderBox);
        SubfolderGroups->setChecked(false);
        SoundFolderBox->clear();
        MusicFolderBox->clear();
    }
    for (QWidget* control : {static_cast<QWidget*>(edDisplayText), static_cast<QWidget*>(SoundFileBox),
             static_cast<QWidget*>(SoundFileBrowse), static_cast<QWidget*>(CmdRandSound)})
        control->setEnabled(pictureEdits);
    for (QWidget* control : {static_cast<QWidget*>(SubfolderGroups), static_cast<QWidget*>(SoundFolderBox),
             static_cast<QWidget*>(SoundFolderBrowse), static_cast<QWidget*>(MusicFolderBox),
             static_cast<QWidget*>(MusicFolderBrowse)})
        control->setEnabled(folderEdits);
}

// Rows come out in ascending order, which CmdRemovePicClick relies on when it walks them
// backwards.
QList<int> TSMConfigForm::SelectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < lbImageList->count(); ++i)
        if (lbImageList->item(i)->isSelected())
            rows << i;
    return rows;
}

void TSMConfigForm::CmdShowListClick(QObject* sender)
{
    // Clicking the kind already shown does nothing.
    if (!sender || TagOf(sender) == impl->listKind)
        return;
    // Any playing sound is stopped, since the list it came from is being replaced.
    ActStopExecute(nullptr);
    const int kind = TagOf(sender);
    impl->listKind = static_cast<signed char>(kind);
    ListPanel->setText(QString::fromLatin1(listCaptions[kind]));
    if (auto* button = qobject_cast<QToolButton*>(sender))
        button->setChecked(true);
    const QString mask = QString::fromStdString(impl->fileMasks[static_cast<std::size_t>(kind)]);
    lbImageList->SetFileMask(mask);
    // Empty parts are dropped: "*.wav;;*.mid" gives the two filters "*.wav" and "*.mid".
    fileModel->setNameFilters(mask.split(';', Qt::SkipEmptyParts));
    // Pictures get the option row, the finder and the group tabs; folders get only the folder
    // options; sounds and music get Play and Stop, the finder and the tabs.
    switch (kind) {
    case 0:
        ShowListControls(false, true, true, true, false);
        break;
    case 3:
        ShowListControls(false, false, false, false, true);
        break;
    default:
        ShowListControls(true, false, true, true, false);
        break;
    }
    RefillImageList();
    // The found files matched the previous kind's mask.
    FoundFilesBox->clear();
    // The refill left nothing selected, so both edit sets are cleared and disabled.
    SetListEditsEnabled(false, false);
}

void TSMConfigForm::ShowListControls(bool play, bool pictureOptions, bool finder, bool groupTabs, bool folderOptions)
{
    ActPlay->setVisible(play);
    ActStop->setVisible(play);
    OptPanel->setVisible(pictureOptions);
    // Only the picture list has a preview.
    if (!pictureOptions)
        ClearPreview();
    EnableWallpaperButton();
    // Page 1 of BrowserPages holds the found files. When it is hidden, page 0 is brought to the
    // front so that no hidden page stays current.
    BrowserPages->setTabVisible(1, finder);
    if (!finder)
        BrowserPages->setCurrentIndex(0);
    if (groupTabs) {
        // The tabs are rebuilt only when they are missing, which happens after the folder view
        // removed them; switching between sounds and music keeps them.
        if (tbImageGroups->count() == 0) {
            RefillGroupTabs();
            const QSignalBlocker blocker(tbImageGroups);
            const int last = tbImageGroups->count() - 1;
            // The stored group is clamped to the tabs that exist. With 3 tabs, a groupIndex of 5
            // becomes 2. With no tabs, the range is 0 to 0, currentIndex stays -1 and 0 is stored.
            // The blocker means tbImageGroupsChange does not run, so groupIndex is set here
            // directly.
            tbImageGroups->setCurrentIndex(std::clamp(impl->groupIndex, 0, std::max(0, last)));
            impl->groupIndex = std::max(0, tbImageGroups->currentIndex());
            // The submenus may have been rebuilt in the folder view, where no group is shown.
            SetSubmenuEntryEnabled(impl->groupIndex, false);
        }
    } else {
        // The folder view shows no groups, so its tabs are removed without signalling a group
        // change.
        const QSignalBlocker blocker(tbImageGroups);
        while (tbImageGroups->count() > 0)
            tbImageGroups->removeTab(0);
    }
    tbImageGroups->setVisible(groupTabs);
    FolderOptsPanel->setVisible(folderOptions);
}

void TSMConfigForm::MoveGroupTab(int from, int to)
{
    // In the folder view there are no tabs to move.
    if (!CmdShowFolders->isChecked() && from < tbImageGroups->count() && to < tbImageGroups->count()) {
        const QSignalBlocker blocker(tbImageGroups);
        tbImageGroups->moveTab(from, to);
    }
}

void TSMConfigForm::tbImageGroupsChanging()
{
    SetSubmenuEntryEnabled(impl->groupIndex, true);
}

void TSMConfigForm::tbImageGroupsChange()
{
    impl->groupIndex = CurrentGroupIndex();
    RefillImageList();
    // The picture edits are cleared. The folder edits keep whatever enabled state they have, which
    // is on only in the folder view.
    SetListEditsEnabled(false, SubfolderGroups->isEnabled());
    SetSubmenuEntryEnabled(impl->groupIndex, false);
}

void TSMConfigForm::lbImageListClick(QObject*)
{
    // Clicks are ignored while the preview is in a transition.
    if (imgPreview->GetTransInProgress())
        return;
    const int row = lbImageList->currentRow();
    const QList<int> selected = SelectedRows();
    // A click that leaves no row selected leaves the edits nothing to stand for.
    if (selected.isEmpty())
        SetListEditsEnabled(false, false);
    // In the picture list, the current row is previewed, but the edits are filled only when
    // exactly one row is selected.
    if (impl->listKind == 0 && row >= 0) {
        const int group = CurrentGroupIndex();
        if (group < 0)
            return;
        TSMGroup& shown = pictureList.GetGroup(static_cast<unsigned>(group));
        // The row must also exist in the group's picture list before that list is read.
        if (!shown.IsValidIndex(static_cast<unsigned>(row), ltPictures))
            return;
        if (selected.size() == 1) {
            const TSMPicture& picture
                = pictureList.GetGroup(static_cast<unsigned>(group)).GetPicture(static_cast<unsigned>(row));
            SetListEditsEnabled(true, false);
            edDisplayText->setText(QString::fromStdString(picture.GetDescription()));
            SoundFileBox->setEditText(QString::fromStdString(picture.GetSound()));
        }
        PreviewFile(lbImageList->item(row)->text());
    } else if (impl->listKind == 3 && selected.size() == 1) {
        // The selected row is checked against the folder count before that folder is read.
        if (static_cast<unsigned>(selected.first()) >= pictureList.PicFolderCount())
            return;
        TSMPicFolder& folder = pictureList.GetPicFolder(static_cast<unsigned>(selected.first()));
        // The edits are enabled before they are filled. setText leaves the edits unmodified, so
        // SoundFileBoxChange writes nothing back. setChecked does not emit clicked, so
        // SubfolderGroupsClick does not run either.
        SetListEditsEnabled(false, true);
        SubfolderGroups->setChecked(folder.GetSubdirGroups());
        SoundFolderBox->setText(QString::fromStdString(folder.GetSoundFolder()));
        MusicFolderBox->setText(QString::fromStdString(folder.GetMusicFolder()));
    }
}

void TSMConfigForm::edDisplayTextChange(QObject*)
{
    // Only text the user typed is applied, and only in the picture list.
    if (!edDisplayText->isModified() || impl->listKind != 0)
        return;
    const int group = CurrentGroupIndex();
    if (group < 0)
        return;
    // The text goes to every selected row, so three selected pictures all get the same
    // description.
    for (int row : SelectedRows())
        pictureList.GetGroup(static_cast<unsigned>(group))
            .GetPicture(static_cast<unsigned>(row))
            .SetDescription(Std(edDisplayText->text()));
}

void TSMConfigForm::SoundFileBoxAfterDialog(QObject* sender)
{
    // A tag already above 10 is left as it is: 1 becomes 11, and 11 stays 11.
    if (TagOf(sender) < 10)
        SetTag(sender, TagOf(sender) + 10);
}

void TSMConfigForm::SoundFileBoxChange(QObject* sender)
{
    auto* box = qobject_cast<QLineEdit*>(sender);
    if (!box)
        return;
    // A change to an unmodified edit comes from code and is ignored, unless its tag was raised
    // above 10 by SoundFileBoxAfterDialog.
    if (TagOf(box) <= 10 && !box->isModified())
        return;
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // The tag is lowered before the switch, so a raised 11 is handled as case 1 and lets only this
    // one change through.
    if (TagOf(box) > 10)
        SetTag(box, TagOf(box) - 10);
    const std::string text = Std(box->text());
    // The text is written to each selected row; the picture case applies only in the picture list
    // and the folder cases only in the folder view.
    for (int row : rows) {
        const auto index = static_cast<unsigned>(row);
        switch (TagOf(box)) {
        case 1:
            if (impl->listKind == 0 && CurrentGroupIndex() >= 0)
                pictureList.GetGroup(static_cast<unsigned>(CurrentGroupIndex())).GetPicture(index).SetSound(text);
            break;
        case 2:
            if (impl->listKind == 3)
                pictureList.GetPicFolder(index).SetSoundFolder(text);
            break;
        case 3:
            if (impl->listKind == 3)
                pictureList.GetPicFolder(index).SetMusicFolder(text);
            break;
        default:
            break;
        }
    }
}

void TSMConfigForm::CmdRandSoundClick(QObject*)
{
    SoundFileBox->setEditText(QString::fromStdString(SMRandomSound));
    // setEditText left the edit unmodified, so its own change call wrote nothing; marking it and
    // calling again writes SMRandomSound to the selected pictures.
    SoundFileBox->lineEdit()->setModified(true);
    SoundFileBoxChange(SoundFileBox->lineEdit());
}

void TSMConfigForm::SubfolderGroupsClick(QObject*)
{
    // The checkbox writes only to folder entries, and its state goes to every selected folder.
    if (impl->listKind != 3)
        return;
    for (int row : SelectedRows())
        pictureList.GetPicFolder(static_cast<unsigned>(row)).SetSubdirGroups(SubfolderGroups->isChecked());
}

void TSMConfigForm::DescLabelClick(QObject* sender)
{
    auto* label = qobject_cast<QLabel*>(sender);
    QWidget* buddy = label ? label->buddy() : nullptr;
    auto* edit = qobject_cast<QLineEdit*>(buddy);
    // A combo box buddy passes the focus to its line edit.
    if (auto* box = qobject_cast<QComboBox*>(buddy))
        edit = box->lineEdit();
    if (!edit || !edit->isEnabled())
        return;
    edit->setFocus();
    edit->selectAll();
}

void TSMConfigForm::CmdAddPicClick(QObject*)
{
    const BusyCursor busy;
    lbImageList->setUpdatesEnabled(false);
    // The rows to add come from the found files when page 1 is in front, from the selected folder
    // in the folder view, or else from the files selected in the browser.
    if (BrowserPages->currentIndex() == 1) {
        for (int i = 0; i < FoundFilesBox->count(); ++i)
            if (FoundFilesBox->item(i)->isSelected())
                AddFileToList(FoundFilesBox->item(i)->text());
    } else if (impl->listKind == 3) {
        const QString folder = SelectedFolder();
        // MatchFixedString compares without regard to case, so "/Pics" is not added when "/pics"
        // is already listed.
        if (!folder.isEmpty() && lbImageList->findItems(folder, Qt::MatchFixedString).isEmpty()) {
            lbImageList->addItem(folder);
            pictureList.AddPicFolder(Std(folder));
        }
    } else {
        for (const QString& file : SelectedFiles())
            AddFileToList(file);
    }
    lbImageList->setUpdatesEnabled(true);
}

void TSMConfigForm::AddFileToList(const QString& path)
{
    const int group = CurrentGroupIndex();
    // A group lists files; a folder dropped or chosen is no picture, sound or music.
    if (group < 0 || impl->listKind == 3 || QFileInfo(path).isDir())
        return;
    TSMGroup& target = pictureList.GetGroup(static_cast<unsigned>(group));
    const std::string file = Std(path);
    bool added = false;
    switch (impl->listKind) {
    case 0:
        // A new picture gets StripExtension of its path as its description and SMRandomSound as
        // its sound.
        added = target.AddPicture(TSMPicture(file, StripExtension(file), SMRandomSound));
        break;
    case 1:
        added = target.AddSound(file);
        break;
    case 2:
        added = target.AddMusic(file);
        break;
    default:
        break;
    }
    // The row is added only when the group reports that it took the file, which keeps rows and
    // entries aligned.
    if (added)
        lbImageList->addItem(path);
}

void TSMConfigForm::lbImageListDroppingFile(QObject*, const QString& fileName, bool& accept)
{
    // accept is left false; AddFileToList adds the row itself when the group takes the file.
    accept = false;
    AddFileToList(fileName);
}

void TSMConfigForm::CmdRemovePicClick(QObject*)
{
    const BusyCursor busy;
    lbImageList->setUpdatesEnabled(false);
    const QList<int> rows = SelectedRows();
    // Rows are removed from the bottom up, so earlier indexes stay valid: with rows 2 and 5
    // selected, removing 5 first leaves 2 where it was.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Folders are removed by their path text, and group items by their row index.
        if (impl->listKind == 3)
            pictureList.RemovePicFolder(Std(lbImageList->item(*row)->text()));
        else if (CurrentGroupIndex() >= 0)
            pictureList.GetGroup(static_cast<unsigned>(CurrentGroupIndex()))
                .RemoveItem(static_cast<unsigned>(*row), static_cast<TSMListType>(impl->listKind));
        // takeItem hands the item over, so it is deleted here.
        delete lbImageList->takeItem(*row);
    }
    lbImageList->setUpdatesEnabled(true);
}

void TSMConfigForm::CmdMovePicClick(QObject* sender)
{
    const int tag = TagOf(sender);
    if (tag != 1 && tag != 2 && tag != 10 && tag != 11)
        return;
    const int count = lbImageList->count();
    if (count == 0)
        return;
    // Top and Up walk the list from row 0 with step 1. Bottom and Down walk it from the last row
    // with step -1, and a target of i - step is then i + 1.
    const bool forward = tag == 1 || tag == 10;
    const int step = forward ? 1 : -1;
    int edge = forward ? 0 : count - 1;
    const bool toEdge = tag == 1 || tag == 2;
    lbImageList->setUpdatesEnabled(false);
    for (int i = forward ? 0 : count - 1; forward ? i < count : i >= 0; i += step) {
        if (!lbImageList->item(i)->isSelected())
            continue;
        // For Top and Bottom each moved row takes the next edge slot: Top with rows 2 and 4
        // selected moves 2 to 0 and 4 to 1.
        const int target = toEdge ? edge : i - step;
        // A selected row already at the edge stays there and pushes the edge inward, so a selected
        // block at the top does not move on Up. With rows 0 and 3 selected, Up leaves row 0 in
        // place, makes the edge 1 and moves row 3 to 2.
        if (i == edge) {
            edge += step;
            continue;
        }
        bool moved = false;
        if (impl->listKind == 3)
            moved = pictureList.MovePicFolder(static_cast<unsigned>(i), static_cast<unsigned>(target));
        else if (CurrentGroupIndex() >= 0)
            moved = pictureList.GetGroup(static_cast<unsigned>(CurrentGroupIndex()))
                        .MoveItem(static_cast<unsigned>(i), static_cast<unsigned>(target),
                            static_cast<TSMListType>(impl->listKind));
        // A move that pictureList refuses leaves the row where it is, and the edge does not
        // advance.
        if (!moved)
            continue;
        QListWidgetItem* item = lbImageList->takeItem(i);
        lbImageList->insertItem(target, item);
        // The row is selected again after being reinserted at its target.
        item->setSelected(true);
        if (toEdge)
            edge += step;
    }
    lbImageList->setUpdatesEnabled(true);
}

void TSMConfigForm::ActSortListExecute(QObject*)
{
    TSortOptsForm dialog(this);
    dialog.AdaptToListKind(impl->listKind);
    // Nothing is sorted unless the user accepts the dialog.
    if (Prompts.ExecDialog(dialog) != QDialog::Accepted)
        return;
    if (impl->listKind == 3)
        pictureList.SortPicFolders(dialog.Ascending());
    else if (CurrentGroupIndex() >= 0)
        pictureList.GetGroup(static_cast<unsigned>(CurrentGroupIndex()))
            .Sort(static_cast<TSMListType>(impl->listKind), dialog.Ascending(),
                static_cast<TSMSortKey>(dialog.SortKey()));
    // The list is rebuilt because the sort reordered the entries behind its rows.
    RefillImageList();
}

void TSMConfigForm::sbSelectPicsClick(QObject* sender)
{
    switch (TagOf(sender)) {
    case 60:
        lbImageList->SelectAll();
        break;
    case 61:
        lbImageList->UnselectAll();
        break;
    case 62:
        lbImageList->InvertSelection();
        break;
    default:
        return;
    }
    const bool any = !SelectedRows().isEmpty();
    // Both edit sets are enabled when any row is selected afterwards, and cleared and disabled
    // when none is.
    SetListEditsEnabled(any, any);
}

void TSMConfigForm::ItemMoveClick(QObject* sender)
{
    auto* entry = qobject_cast<QAction*>(sender);
    const int source = CurrentGroupIndex();
    if (!entry || source < 0 || impl->listKind == 3)
        return;
    // An entry with tag 1 copies and any other tag moves. Its position in its submenu is the
    // destination group's index.
    QMenu* submenu = TagOf(entry) == 1 ? ItemCopy : ItemMove;
    const int destination = static_cast<int>(submenu->actions().indexOf(entry));
    if (destination < 0 || destination == source)
        return;
    const auto kind = static_cast<TSMListType>(impl->listKind);
    // A copy leaves the row and steps past it. A move deletes the row, so the next row slides into
    // the same index and the loop examines that index again.
    for (int row = 0; row < lbImageList->count();) {
        if (!lbImageList->item(row)->isSelected()) {
            ++row;
            continue;
        }
        if (TagOf(entry) == 1) {
            pictureList.CopyGroupItem(
                static_cast<unsigned>(source), static_cast<unsigned>(row), static_cast<unsigned>(destination), kind);
            ++row;
        } else {
            pictureList.MoveGroupItem(
                static_cast<unsigned>(source), static_cast<unsigned>(row), static_cast<unsigned>(destination), kind);
            delete lbImageList->takeItem(row);
        }
    }
}

void TSMConfigForm::CmdGotoClick(QObject*)
{
    const QListWidgetItem* item = lbImageList->currentItem();
    if (!item)
        return;
    const QString text = item->text();
    // The folder is the text before the last '/': "/pics/sea/a.jpg" gives "/pics/sea" and "/a.jpg"
    // gives "/". Text without a '/' changes nothing.
    const int cut = static_cast<int>(text.lastIndexOf('/'));
    if (cut >= 0)
        SetSelectedFolder(cut == 0 ? QStringLiteral("/") : text.left(cut));
}

void TSMConfigForm::SMListActionUpdater(QObject* sender)
{
    auto* action = qobject_cast<QAction*>(sender);
    if (!action)
        return;
    // The action is enabled while any list row is selected.
    action->setEnabled(!lbImageList->selectedItems().isEmpty());
    // An action with a nonzero tag also sets the drop-down of CmdRemovePic: CopyMenu for a group
    // list, none in the folder view.
    if (TagOf(action) != 0)
        CmdRemovePic->setMenu(impl->listKind == 3 ? nullptr : CopyMenu);
}

void TSMConfigForm::ActAddUpdate(QObject*)
{
    // In the folder view Add is always enabled, because the folder chosen in the browser is
    // checked only when Add runs.
    bool enabled = impl->listKind == 3;
    if (!enabled)
        enabled = BrowserPages->currentIndex() == 1 ? !FoundFilesBox->selectedItems().isEmpty()
                                                    : !SelectedFiles().isEmpty();
    ActAdd->setEnabled(enabled);
}

void TSMConfigForm::ActSoundUpdate(QObject* sender)
{
    auto* action = qobject_cast<QAction*>(sender);
    if (!action)
        return;
    const bool fileSelected = !SelectedFiles().isEmpty();
    // In the folder view, the action follows the files selected in the browser and is hidden when
    // none is selected.
    if (impl->listKind == 3) {
        action->setEnabled(fileSelected);
        if (!fileSelected)
            action->setVisible(false);
    } else if (lvFileList->hasFocus()) {
        action->setEnabled(fileSelected);
    } else {
        // Outside the file browser, the action follows the list: it needs a sound or music list
        // with a row selected.
        action->setEnabled(impl->listKind != 0 && !lbImageList->selectedItems().isEmpty());
    }
}

void TSMConfigForm::ActPlayExecute(QObject*)
{
    QString file;
    // The file comes from the browser in the folder view or when the browser has the focus, and
    // otherwise from the list's current row.
    if (impl->listKind == 3 || lvFileList->hasFocus()) {
        const QStringList files = SelectedFiles();
        if (!files.isEmpty())
            file = files.first();
    } else if (const QListWidgetItem* item = lbImageList->currentItem()) {
        file = item->text();
    }
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    ActStopExecute(nullptr);
    QCoreApplication::processEvents();
    // Playback is chosen by lower-case suffix, so "A.WAV" plays as a wave file. Other suffixes
    // play nothing.
    const QString extension = QFileInfo(file).suffix().toLower();
    try {
        if (extension == QLatin1String("wav")) {
            sound->PlaySound(Std(file));
        } else if (extension == QLatin1String("mp3")) {
            // An mp3 plays only when sound reports mp3 playback usable.
            if (sound->Mp3Usable()) {
                sound->OpenMp3(Std(file));
                sound->PlayMp3();
            }
        } else if (extension == QLatin1String("mid") || extension == QLatin1String("rmi")) {
            // MIDI notification is switched on for playback here and off again in ActStopExecute.
            sound->SetMidiNotify(true);
            sound->OpenMidi(Std(file));
            sound->PlayMidi();
        }
    } catch (const std::exception&) {
        // A file the players cannot open simply does not play.
    }
}

void TSMConfigForm::ActStopExecute(QObject*)
{
    // Only one kind is stopped per call: mp3 when it is playing, otherwise MIDI when it is
    // playing, otherwise the plain sounds.
    if (sound->Mp3Usable() && sound->Mp3Playing()) {
        sound->StopMp3();
        sound->CloseMp3();
    } else if (sound->MidiPlaying()) {
        sound->SetMidiNotify(false);
        sound->StopMidi();
        sound->CloseMidi();
    } else {
        sound->StopSounds();
    }
}
