/*
 * Shows one list at a time in a single list box: the pictures, sounds or music of the group on the
 * current tab, or the picture folders, with listKind_ choosing which. Row i of the list box stands
 * for item i of that list in dialog_.Pictures(). So each add, remove, move, sort and edit changes
 * the model and the rows together, or refills the rows from the model. The tab bar holds one tab
 * per group in group order, and dialog_.groupIndex follows the shown tab. The Copy To Group and
 * Move To Group submenus hold one entry per group, with the shown group's entry disabled.
 */
#include "saver/PictureLists.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "components/KyvDropListBox.h"
#include "piclib/SMLPicList.h"
#include "saver/BusyCursor.h"
#include "saver/PicturePreview.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"
#include "saver/SortOptions.h"

namespace {

// SetListCaption-style lookup: SetListKind indexes this by the list kind, so its order must follow
// the values of the list-kind constants.
const char* const listCaptions[] = {"Pictures", "Sounds", "Music", "PicFolders"};

// Makes an edit and its browse button, handing the button back through browse. The tag tells
// SoundFileBoxChange which field the edit sets. The caller places both widgets in a layout.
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

TPictureLists::TPictureLists(TSMConfigFormImpl& dialog, TPicturePreview& preview)
    : dialog_(dialog)
    , preview_(preview)
{
    // Actions come first because Build puts them into the tool bar and the menu. Keys come last
    // because they are bound to lbImageList, which Build creates.
    MakeActions();
    Build();
    MakeKeys();
}

void TPictureLists::MakeActions()
{
    const auto move = [this](QObject* sender) { CmdMovePicClick(sender); };
    const auto select = [this](QObject* sender) { sbSelectPicsClick(sender); };
    ActGotoDirectory = MakeAction(this,
        {"Go to folder", 0, "", "Change to selected item's folder", QStyle::SP_DirLinkIcon},
        [this](QObject* sender) { CmdGotoClick(sender); });
    // The tags 1, 10, 11 and 2 tell CmdMovePicClick top, up, down and bottom, and 60 to 62 tell
    // sbSelectPicsClick all, none and invert. A non-zero tag also makes SMListActionUpdater attach
    // the copy menu.
    ActMoveToTop = MakeAction(this,
        {"Top", 1, "ListMoveControl", "Move selected item(s) to top", QStyle::SP_MediaSkipBackward}, move);
    ActMoveUp = MakeAction(this, {"Up", 10, "ListMoveControl", "Move selected item(s) up", QStyle::SP_ArrowUp}, move);
    ActMoveDown = MakeAction(this,
        {"Down", 11, "ListMoveControl", "Move selected item(s) down", QStyle::SP_ArrowDown}, move);
    ActMoveToBottom = MakeAction(this,
        {"Bottom", 2, "ListMoveControl", "Move selected item(s) to bottom", QStyle::SP_MediaSkipForward}, move);
    ActListSelectAll = MakeAction(this,
        {"All", 60, "ListSelectControl", "Select all items in list", QStyle::SP_DialogYesButton}, select);
    ActListSelectNone = MakeAction(this,
        {"None", 61, "ListSelectControl", "Clear list selections", QStyle::SP_DialogNoButton}, select);
    ActListSelectInv = MakeAction(this,
        {"Invert", 62, "ListSelectControl", "Invert list selections", QStyle::SP_BrowserReload}, select);
    ActRemove = MakeAction(this, {"Remove", 1, "", "Remove selected item(s) from list", QStyle::SP_ArrowLeft},
        [this](QObject* sender) { CmdRemovePicClick(sender); });
    ActSortList = MakeAction(this, {"Sort", 0, "ListMoveControl", "Sort the list", QStyle::SP_FileDialogDetailedView},
        [this](QObject* sender) { ActSortListExecute(sender); });
    // These act on selected rows, and no row is selected yet; UpdateActions enables them later
    // from the selection.
    for (QAction* action : {ActGotoDirectory, ActMoveToTop, ActMoveUp, ActMoveDown, ActMoveToBottom, ActRemove})
        action->setEnabled(false);
}

void TPictureLists::MakeKeys()
{
    // The list's actions act on its rows: their keys work while the list has the focus.
    const std::pair<QAction*, QKeySequence> keys[] = {
        {ActGotoDirectory, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {ActMoveToTop, QKeySequence(Qt::ALT | Qt::Key_Home)},
        {ActMoveUp, QKeySequence(Qt::ALT | Qt::Key_Up)},
        {ActMoveDown, QKeySequence(Qt::ALT | Qt::Key_Down)},
        {ActMoveToBottom, QKeySequence(Qt::ALT | Qt::Key_End)},
        {ActListSelectAll, QKeySequence(QKeySequence::SelectAll)},
        {ActListSelectNone, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {ActListSelectInv, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {ActRemove, QKeySequence(QKeySequence::Delete)},
    };
    for (const auto& [action, key] : keys)
        GiveKey(action, key, lbImageList, Qt::WidgetShortcut);
}

void TPictureLists::Build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    ListPanel = new QLabel(QStringLiteral("Pictures"), this);
    QFont headerFont(QStringLiteral("Arial"));
    headerFont.setPixelSize(19);
    headerFont.setBold(true);
    headerFont.setItalic(true);
    ListPanel->setFont(headerFont);
    header->addWidget(ListPanel, 1);
    // Each view button is given the list kind it shows.
    CmdShowFolders = StyleButton(this, QStringLiteral("Folders"), QStringLiteral("Show picture list"), ltPicFolders);
    CmdShowPics = StyleButton(this, QStringLiteral("Pictures"), QStringLiteral("Show picture list"), ltPictures);
    CmdShowMidi = StyleButton(this, QStringLiteral("Music"), QStringLiteral("Show midi list"), ltMusic);
    CmdShowSounds = StyleButton(this, QStringLiteral("Sounds"), QStringLiteral("Show sound list"), ltSounds);
    CmdShowPics->setChecked(true);
    // In one button group, checking one view button unchecks the others.
    auto* views = new QButtonGroup(this);
    for (QToolButton* button : {CmdShowFolders, CmdShowPics, CmdShowMidi, CmdShowSounds}) {
        button->setAutoRaise(true);
        views->addButton(button);
        header->addWidget(button);
    }
    layout->addLayout(header);

    tbImageGroups = new QTabBar(this);
    tbImageGroups->setExpanding(false);
    tbImageGroups->setUsesScrollButtons(true);
    ConnectGuarded(tbImageGroups, &QTabBar::currentChanged, this, [this](int index) {
        // Removing the last tab reports index -1, and there is then no group to show.
        if (index < 0)
            return;
        // The order matters. Changing re-enables the submenu entry of the group being left while
        // dialog_.groupIndex still names it. Change then moves groupIndex to the new tab.
        tbImageGroupsChanging();
        tbImageGroupsChange();
    });
    layout->addWidget(tbImageGroups);

    auto* listRow = new QHBoxLayout;
    lbImageList = new TKyvDropListBox(this);
    lbImageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ConnectGuarded(lbImageList, &QListWidget::itemClicked, this, [this] { lbImageListClick(lbImageList); });
    // A double click removes the selected rows, as the Remove action does.
    ConnectGuarded(lbImageList, &QListWidget::itemDoubleClicked, this, [this] { CmdRemovePicClick(lbImageList); });
    // The connection is direct, so the handler runs and writes accept before the drop goes on. The
    // handler adds the row itself, and only when the group takes the file.
    ConnectGuarded(
        lbImageList, &TKyvDropListBox::OnDroppingFile, this,
        [this](const QString& file, bool& accept) { lbImageListDroppingFile(lbImageList, file, accept); },
        ShowInExceptionBox(), Qt::DirectConnection);
    listRow->addWidget(lbImageList, 1);
    auto* tools = new QToolBar(this);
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

    FolderOptsPanel = new QWidget(this);
    auto* folderLayout = new QGridLayout(FolderOptsPanel);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    SubfolderGroups = new QCheckBox(QStringLiteral("Subfolders as separate groups?"), FolderOptsPanel);
    ConnectGuarded(SubfolderGroups, &QCheckBox::clicked, this, [this] { SubfolderGroupsClick(SubfolderGroups); });
    SFolderLabel = new QLabel(QStringLiteral("&Sound Folder:"), FolderOptsPanel);
    // Tags 2 and 3 send SoundFileBoxChange to the folder's sound folder or its music folder.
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

    OptPanel = new QWidget(this);
    auto* optLayout = new QGridLayout(OptPanel);
    optLayout->setContentsMargins(0, 0, 0, 0);
    // Alt+D belongs to the Descriptions page.
    DescLabel = new QLabel(QStringLiteral("D&escription:"), OptPanel);
    edDisplayText = new QLineEdit(OptPanel);
    edDisplayText->setToolTip(QStringLiteral("Enter a description for the selected picture(s)"));
    ConnectGuarded(edDisplayText, &QLineEdit::textChanged, this, [this] { edDisplayTextChange(edDisplayText); });
    SFileLabel = new QLabel(QStringLiteral("&Sound File:"), OptPanel);
    // An edit with a history list that offers "<Random>".
    SoundFileBox = new QComboBox(OptPanel);
    SoundFileBox->setEditable(true);
    SoundFileBox->setInsertPolicy(QComboBox::NoInsert);
    SoundFileBox->addItem(QString::fromStdString(SMRandomSound));
    SoundFileBox->setCurrentIndex(-1);
    // Tag 1 sends SoundFileBoxChange to the selected pictures' sound.
    SetTag(SoundFileBox->lineEdit(), 1);
    SoundFileBrowse = new QToolButton(OptPanel);
    SoundFileBrowse->setText(QStringLiteral("..."));
    // Choosing from the history is the user's change, as typing is.
    ConnectGuarded(SoundFileBox, &QComboBox::activated, this, [this] {
            SoundFileBox->lineEdit()->setModified(true);
            SoundFileBoxChange(SoundFileBox->lineEdit());
        });
    SoundFileBox->setToolTip(QStringLiteral("Select a sound file to play when this picture is displayed,\n"
                                            "or enter <Random> to play a random sound from the sound\nlist"));
    CmdRandSound = new QToolButton(OptPanel);
    CmdRandSound->setText(QStringLiteral("?"));
    CmdRandSound->setToolTip(
        QStringLiteral("Play a random sound from this group's Sound List\nwhenever this picture is displayed"));
    ConnectGuarded(CmdRandSound, &QToolButton::clicked, this, [this] { CmdRandSoundClick(CmdRandSound); });
    optLayout->addWidget(DescLabel, 0, 0);
    optLayout->addWidget(edDisplayText, 0, 1, 1, 3);
    optLayout->addWidget(SFileLabel, 1, 0);
    optLayout->addWidget(SoundFileBox, 1, 1);
    optLayout->addWidget(SoundFileBrowse, 1, 2);
    optLayout->addWidget(CmdRandSound, 1, 3);
    layout->addWidget(OptPanel);

    DescLabel->setBuddy(edDisplayText);
    SFileLabel->setBuddy(SoundFileBox);
    SFolderLabel->setBuddy(SoundFolderBox);
    MFolderLabel->setBuddy(MusicFolderBox);
    // All three edits share one handler, which reads the edit's tag to pick the field and skips
    // text the user did not change.
    for (QLineEdit* box : {SoundFileBox->lineEdit(), SoundFolderBox, MusicFolderBox})
        ConnectGuarded(box, &QLineEdit::textChanged, this, [this, box] { SoundFileBoxChange(box); });
    // A chosen file is set into the edit by code, which leaves the edit unmodified.
    // SoundFileBoxAfterDialog raises the tag by 10 first, so the change is still stored. A
    // cancelled dialog, or a path that is not a file, changes nothing.
    connect(SoundFileBrowse, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), SoundFileBox->currentText(),
            QStringLiteral("Sound Files (*.wav);;Midi Files (*.mid *.rmi);;All Files (*)"));
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        SoundFileBoxAfterDialog(SoundFileBox->lineEdit());
        SoundFileBox->setEditText(file);
    });
    // The folder edits work the same way; when BrowseFolder returns false, nothing changes.
    for (const auto& boxBrowse :
        {std::pair {SoundFolderBox, SoundFolderBrowse}, std::pair {MusicFolderBox, MusicFolderBrowse}})
        connect(boxBrowse.second, &QToolButton::clicked, this, [this, box = boxBrowse.first] {
            QString folder;
            if (!dialog_.Prompts().BrowseFolder(box->text(), folder))
                return;
            SoundFileBoxAfterDialog(box);
            box->setText(folder);
        });
    // The detail edits stay disabled until a row is chosen.
    for (QWidget* control : {static_cast<QWidget*>(edDisplayText), static_cast<QWidget*>(SoundFileBox),
             static_cast<QWidget*>(SoundFileBrowse), static_cast<QWidget*>(CmdRandSound),
             static_cast<QWidget*>(SubfolderGroups), static_cast<QWidget*>(SoundFolderBox),
             static_cast<QWidget*>(SoundFolderBrowse), static_cast<QWidget*>(MusicFolderBox),
             static_cast<QWidget*>(MusicFolderBrowse)})
        control->setEnabled(false);

    // The remove button runs Remove on a click and opens this menu from its arrow. ShowGroups
    // fills the two submenus.
    CopyMenu = new QMenu(this);
    CopyMenu->addAction(ActRemove);
    CopyMenu->setDefaultAction(ActRemove);
    CopyMenu->addSeparator();
    ItemCopy = CopyMenu->addMenu(QStringLiteral("Copy To Group"));
    ItemMove = CopyMenu->addMenu(QStringLiteral("Move To Group"));
    CmdRemovePic = new QToolButton(this);
    CmdRemovePic->setDefaultAction(ActRemove);
    CmdRemovePic->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CmdRemovePic->setPopupMode(QToolButton::MenuButtonPopup);
    new TMenuKeys(CmdRemovePic);
    MakeTabStops(tools);
    // Walking the list with the keyboard shows each row as a click does; a click on a label goes to its edit.
    for (QObject* watched : std::initializer_list<QObject*>{lbImageList, DescLabel, SFileLabel, SFolderLabel,
             MFolderLabel})
        watched->installEventFilter(this);
}


bool TPictureLists::eventFilter(QObject* watched, QEvent* event)
{
    // Of the watched objects, only the labels pass this check, and a click on one moves the focus
    // to its edit.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched))
        DescLabelClick(watched);
    // On key release the current row has already moved, so the row shown is the one the key
    // reached.
    if (watched == lbImageList && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End
            || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            RunGuarded([this] { lbImageListClick(lbImageList); });
    }
    // Nothing is consumed: the list still handles its keys and the labels their clicks.
    return QWidget::eventFilter(watched, event);
}

void TPictureLists::SetListKind(int listKind)
{
    // Only the caption and the file mask change here; the rows are not refilled.
    listKind_ = listKind;
    ListPanel->setText(QString::fromLatin1(listCaptions[listKind]));
    ApplyFileMask();
}

void TPictureLists::ApplyFileMask()
{
    // fileMasks is indexed by list kind, like listCaptions.
    lbImageList->SetFileMask(QString::fromStdString(dialog_.fileMasks[static_cast<std::size_t>(listKind_)]));
}

void TPictureLists::ShowListPanels(bool pictureOptions, bool groupTabs, bool folderOptions)
{
    OptPanel->setVisible(pictureOptions);
    if (groupTabs) {
        // Tabs are rebuilt only when absent, as after the folder view cleared them. Signals stay
        // blocked, so choosing the tab does not run tbImageGroupsChange. The stored group index is
        // clamped to the tabs: 5 with three tabs gives 2, and with no tabs the index becomes 0.
        if (tbImageGroups->count() == 0) {
            RefillGroupTabs();
            const QSignalBlocker blocker(tbImageGroups);
            const int last = tbImageGroups->count() - 1;
            tbImageGroups->setCurrentIndex(std::clamp(dialog_.groupIndex, 0, std::max(0, last)));
            dialog_.groupIndex = std::max(0, tbImageGroups->currentIndex());
            // The submenus may have been rebuilt in the folder view, where no group is shown.
            SetSubmenuEntryEnabled(dialog_.groupIndex, false);
        }
    } else {
        // The folder view shows no groups, so the tabs are removed; the next group view rebuilds
        // them.
        const QSignalBlocker blocker(tbImageGroups);
        while (tbImageGroups->count() > 0)
            tbImageGroups->removeTab(0);
    }
    tbImageGroups->setVisible(groupTabs);
    FolderOptsPanel->setVisible(folderOptions);
}

void TPictureLists::ShowGroups()
{
    // Each group gets one copy entry (tag 1) and one move entry (tag 2), in group order, so an
    // entry's position is its group's index.
    ItemCopy->clear();
    ItemMove->clear();
    TStrList names;
    dialog_.Pictures().GetGroupNames(&names);
    for (const std::string& name : names) {
        const QString caption = QString::fromStdString(name);
        ItemCopy->addAction(MakeGroupMenuItem(CopyMenu, caption, 1, [this](QAction* item) { ItemMoveClick(item); }));
        ItemMove->addAction(MakeGroupMenuItem(CopyMenu, caption, 2, [this](QAction* item) { ItemMoveClick(item); }));
    }
    // In the folder view there are no tabs to refill; ShowListPanels rebuilds them when the group
    // view returns.
    if (!CmdShowFolders->isChecked()) {
        SetSubmenuEntryEnabled(dialog_.groupIndex, false);
        RefillGroupTabs();
        // The change signal is blocked, so the rows are refilled here by hand.
        const QSignalBlocker blocker(tbImageGroups);
        tbImageGroups->setCurrentIndex(dialog_.groupIndex);
        RefillImageList();
    }
}

void TPictureLists::EnableEditsForCurrentRow()
{
    // Unlike SetListEditsEnabled, this goes by the current row rather than the selection, and it
    // leaves the edits' text as it is.
    const bool hasRow = lbImageList->currentRow() >= 0;
    const bool pictureEdits = listKind_ == ltPictures && hasRow;
    edDisplayText->setEnabled(pictureEdits);
    SoundFileBox->setEnabled(pictureEdits);
    SoundFileBrowse->setEnabled(pictureEdits);
    CmdRandSound->setEnabled(pictureEdits);
    const bool folderEdits = listKind_ == ltPicFolders && hasRow;
    SubfolderGroups->setEnabled(folderEdits);
    SoundFolderBox->setEnabled(folderEdits);
    SoundFolderBrowse->setEnabled(folderEdits);
    MusicFolderBox->setEnabled(folderEdits);
    MusicFolderBrowse->setEnabled(folderEdits);
}

void TPictureLists::AddFiles(const QStringList& paths)
{
    // Painting is off during the batch and back on at the end.
    lbImageList->setUpdatesEnabled(false);
    for (const QString& path : paths)
        AddFileToList(path);
    lbImageList->setUpdatesEnabled(true);
}

void TPictureLists::AddFolder(const QString& folder)
{
    // Empty paths and folders already listed are skipped. MatchFixedString compares without regard
    // to case, so a folder that differs only in case counts as listed.
    if (!folder.isEmpty() && lbImageList->findItems(folder, Qt::MatchFixedString).isEmpty()) {
        lbImageList->addItem(folder);
        dialog_.Pictures().AddPicFolder(Std(folder));
    }
}

bool TPictureLists::HasSelectedRows() const
{
    return !lbImageList->selectedItems().isEmpty();
}

QString TPictureLists::CurrentRowText() const
{
    const QListWidgetItem* item = lbImageList->currentItem();
    return item ? item->text() : QString();
}

void TPictureLists::UpdateActions()
{
    for (QAction* action : {ActGotoDirectory, ActMoveToTop, ActMoveUp, ActMoveDown, ActMoveToBottom, ActRemove})
        SMListActionUpdater(action);
}

QAction* TPictureLists::MakeGroupMenuItem(
    QMenu* menu, const QString& caption, int tag, const std::function<void(QAction*)>& handler)
{
    // The menu owns the action. The connection's context is the action, so the connection ends
    // when the action is deleted. The handler gets the action to tell which entry was chosen.
    auto* item = new QAction(caption, menu);
    SetTag(item, tag);
    ConnectGuarded(item, &QAction::triggered, item, [item, handler] { handler(item); });
    return item;
}

int TPictureLists::CurrentGroupIndex() const
{
    // Returns -1 when the bar has no tabs, as in the folder view.
    return tbImageGroups->currentIndex();
}

void TPictureLists::RefillGroupTabs()
{
    // Signals are blocked so the removing and adding do not fire tbImageGroupsChange. Tab order
    // follows group order, so a tab's index is its group's index.
    const QSignalBlocker blocker(tbImageGroups);
    while (tbImageGroups->count() > 0)
        tbImageGroups->removeTab(0);
    TStrList names;
    dialog_.Pictures().GetGroupNames(&names);
    for (const std::string& name : names)
        tbImageGroups->addTab(QString::fromStdString(name));
}

void TPictureLists::RefillImageList()
{
    lbImageList->setUpdatesEnabled(false);
    lbImageList->clear();
    TStrList rows;
    // The folder view lists every folder's path. A group view lists the current group's items of
    // listKind_, and a group index out of range leaves the list empty.
    if (listKind_ == ltPicFolders) {
        for (unsigned i = 0; i < dialog_.Pictures().PicFolderCount(); ++i)
            rows.push_back(dialog_.Pictures().GetPicFolder(i).GetPath());
    } else if (const int group = CurrentGroupIndex();
               group >= 0 && static_cast<unsigned>(group) < dialog_.Pictures().GroupCount()) {
        dialog_.Pictures().GetGroup(static_cast<unsigned>(group)).FillStrings(&rows, static_cast<TSMListType>(listKind_));
    }
    for (const std::string& row : rows)
        lbImageList->addItem(QString::fromStdString(row));
    lbImageList->setUpdatesEnabled(true);
}

void TPictureLists::SetSubmenuEntryEnabled(int index, bool enabled)
{
    for (QMenu* submenu : {ItemCopy, ItemMove}) {
        const QList<QAction*> entries = submenu->actions();
        // Out-of-range indices, such as -1 when no group is shown, are ignored.
        if (index >= 0 && index < entries.size())
            entries[index]->setEnabled(enabled);
    }
}

void TPictureLists::SetListEditsEnabled(bool pictureEdits, bool folderEdits)
{
    // A disabled edit speaks for no entry: what it showed of the entry chosen before goes.
    if (!pictureEdits) {
        // The blockers silence these widgets' own change signals while their text is cleared.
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

QList<int> TPictureLists::SelectedRows() const
{
    // Rows come out in ascending order, which CmdRemovePicClick relies on when it removes from the
    // bottom up.
    QList<int> rows;
    for (int i = 0; i < lbImageList->count(); ++i)
        if (lbImageList->item(i)->isSelected())
            rows << i;
    return rows;
}

void TPictureLists::MoveGroupTab(int from, int to)
{
    // Moves the tab only when tabs are shown; the folder view has none and rebuilds them in the
    // new order. The signal is blocked so the move does not count as choosing another group.
    if (!CmdShowFolders->isChecked() && from < tbImageGroups->count() && to < tbImageGroups->count()) {
        const QSignalBlocker blocker(tbImageGroups);
        tbImageGroups->moveTab(from, to);
    }
}

void TPictureLists::tbImageGroupsChanging()
{
    // Runs before the switch, while dialog_.groupIndex still names the group being left, so that
    // group's submenu entry can be used again.
    SetSubmenuEntryEnabled(dialog_.groupIndex, true);
}

void TPictureLists::tbImageGroupsChange()
{
    // Refills the rows for the new group and clears the picture edits, which spoke for a row of
    // the old group. The folder edits keep their state.
    dialog_.groupIndex = CurrentGroupIndex();
    RefillImageList();
    SetListEditsEnabled(false, SubfolderGroups->isEnabled());
    SetSubmenuEntryEnabled(dialog_.groupIndex, false);
}

void TPictureLists::lbImageListClick(QObject*)
{
    // A click during the preview's transition is ignored.
    if (preview_.InTransition())
        return;
    const int row = lbImageList->currentRow();
    const QList<int> selected = SelectedRows();
    // A click that leaves no row selected leaves the edits nothing to stand for.
    if (selected.isEmpty())
        SetListEditsEnabled(false, false);
    if (listKind_ == ltPictures && row >= 0) {
        const int group = CurrentGroupIndex();
        if (group < 0)
            return;
        TSMGroup& shown = dialog_.Pictures().GetGroup(static_cast<unsigned>(group));
        if (!shown.IsValidIndex(static_cast<unsigned>(row), ltPictures))
            return;
        // Only a single selection loads the edits. With several rows selected, the edits keep
        // their text, and a change to them is written into all those rows. setText leaves the
        // edits unmodified, so loading them writes nothing back.
        if (selected.size() == 1) {
            const TSMPicture& picture
                = dialog_.Pictures().GetGroup(static_cast<unsigned>(group)).GetPicture(static_cast<unsigned>(row));
            SetListEditsEnabled(true, false);
            edDisplayText->setText(QString::fromStdString(picture.GetDescription()));
            SoundFileBox->setEditText(QString::fromStdString(picture.GetSound()));
        }
        // The current row is previewed even when several rows are selected.
        preview_.PreviewFile(lbImageList->item(row)->text());
    } else if (listKind_ == ltPicFolders && selected.size() == 1) {
        // The folder edits load only when exactly one row is selected, and only if that row is
        // within the model's folders.
        if (static_cast<unsigned>(selected.first()) >= dialog_.Pictures().PicFolderCount())
            return;
        TSMPicFolder& folder = dialog_.Pictures().GetPicFolder(static_cast<unsigned>(selected.first()));
        SetListEditsEnabled(false, true);
        SubfolderGroups->setChecked(folder.GetSubdirGroups());
        SoundFolderBox->setText(QString::fromStdString(folder.GetSoundFolder()));
        MusicFolderBox->setText(QString::fromStdString(folder.GetMusicFolder()));
    }
}

void TPictureLists::edDisplayTextChange(QObject*)
{
    // Only typed text counts: setText from lbImageListClick leaves the edit unmodified.
    if (!edDisplayText->isModified() || listKind_ != ltPictures)
        return;
    const int group = CurrentGroupIndex();
    if (group < 0)
        return;
    // The one description goes into every selected picture of the shown group.
    for (int row : SelectedRows())
        dialog_.Pictures().GetGroup(static_cast<unsigned>(group))
            .GetPicture(static_cast<unsigned>(row))
            .SetDescription(Std(edDisplayText->text()));
}

void TPictureLists::SoundFileBoxAfterDialog(QObject* sender)
{
    // Raises the tag by 10 so that text a dialog sets by code, which leaves the edit unmodified,
    // still gets stored. SoundFileBoxChange lowers the tag again. For example, the sound folder
    // edit goes from 2 to 12 and back to 2.
    if (TagOf(sender) < 10)
        SetTag(sender, TagOf(sender) + 10);
}

void TPictureLists::SoundFileBoxChange(QObject* sender)
{
    auto* box = qobject_cast<QLineEdit*>(sender);
    if (!box)
        return;
    // Text set by code is skipped unless SoundFileBoxAfterDialog raised the tag.
    if (TagOf(box) <= 10 && !box->isModified())
        return;
    // With no row selected, there is nothing to store.
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    if (TagOf(box) > 10)
        SetTag(box, TagOf(box) - 10);
    const std::string text = Std(box->text());
    for (int row : rows) {
        const auto index = static_cast<unsigned>(row);
        // The tag picks the field: 1 is the picture's sound, 2 the folder's sound folder and 3 its
        // music folder. Each is stored only in its own list kind.
        switch (TagOf(box)) {
        case 1:
            if (listKind_ == ltPictures && CurrentGroupIndex() >= 0)
                dialog_.Pictures().GetGroup(static_cast<unsigned>(CurrentGroupIndex())).GetPicture(index).SetSound(text);
            break;
        case 2:
            if (listKind_ == ltPicFolders)
                dialog_.Pictures().GetPicFolder(index).SetSoundFolder(text);
            break;
        case 3:
            if (listKind_ == ltPicFolders)
                dialog_.Pictures().GetPicFolder(index).SetMusicFolder(text);
            break;
        default:
            break;
        }
    }
}

void TPictureLists::CmdRandSoundClick(QObject*)
{
    // The edit is marked modified so SoundFileBoxChange stores the random-sound entry into every
    // selected picture.
    SoundFileBox->setEditText(QString::fromStdString(SMRandomSound));
    SoundFileBox->lineEdit()->setModified(true);
    SoundFileBoxChange(SoundFileBox->lineEdit());
}

void TPictureLists::SubfolderGroupsClick(QObject*)
{
    // This runs from clicked, which setChecked does not emit, so loading a folder's options in
    // lbImageListClick writes nothing back. The new state goes into every selected folder.
    if (listKind_ != ltPicFolders)
        return;
    for (int row : SelectedRows())
        dialog_.Pictures().GetPicFolder(static_cast<unsigned>(row)).SetSubdirGroups(SubfolderGroups->isChecked());
}

void TPictureLists::DescLabelClick(QObject* sender)
{
    auto* label = qobject_cast<QLabel*>(sender);
    // A combo box buddy is edited through its line edit, and a disabled edit takes no focus.
    QWidget* buddy = label ? label->buddy() : nullptr;
    auto* edit = qobject_cast<QLineEdit*>(buddy);
    if (auto* box = qobject_cast<QComboBox*>(buddy))
        edit = box->lineEdit();
    if (!edit || !edit->isEnabled())
        return;
    edit->setFocus();
    edit->selectAll();
}

void TPictureLists::AddFileToList(const QString& path)
{
    const int group = CurrentGroupIndex();
    // A group lists files; a folder dropped or chosen is no picture, sound or music.
    if (group < 0 || listKind_ == ltPicFolders || QFileInfo(path).isDir())
        return;
    TSMGroup& target = dialog_.Pictures().GetGroup(static_cast<unsigned>(group));
    const std::string file = Std(path);
    // The group is asked first, and the row is added only if the group took the item, so the rows
    // keep matching the group.
    bool added = false;
    switch (listKind_) {
    case ltPictures:
        // A new picture gets the path with its extension stripped as its description, and the
        // random-sound entry as its sound.
        added = target.AddPicture(TSMPicture(file, StripExtension(file), SMRandomSound));
        break;
    case ltSounds:
        added = target.AddSound(file);
        break;
    case ltMusic:
        added = target.AddMusic(file);
        break;
    default:
        break;
    }
    if (added)
        lbImageList->addItem(path);
}

void TPictureLists::lbImageListDroppingFile(QObject*, const QString& fileName, bool& accept)
{
    // The answer is always false; any row is added by AddFileToList.
    accept = false;
    AddFileToList(fileName);
}

void TPictureLists::CmdRemovePicClick(QObject*)
{
    const BusyCursor busy;
    lbImageList->setUpdatesEnabled(false);
    const QList<int> rows = SelectedRows();
    // Removal goes from the bottom up, so a removal never shifts the rows still to go. With rows 2
    // and 5 selected, 5 goes first and 2 still names the same item.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Folders are removed by path and group items by row index. The list row is deleted in
        // either case.
        if (listKind_ == ltPicFolders)
            dialog_.Pictures().RemovePicFolder(Std(lbImageList->item(*row)->text()));
        else if (CurrentGroupIndex() >= 0)
            dialog_.Pictures().GetGroup(static_cast<unsigned>(CurrentGroupIndex()))
                .RemoveItem(static_cast<unsigned>(*row), static_cast<TSMListType>(listKind_));
        delete lbImageList->takeItem(*row);
    }
    lbImageList->setUpdatesEnabled(true);
}

void TPictureLists::CmdMovePicClick(QObject* sender)
{
    const int tag = TagOf(sender);
    if (tag != 1 && tag != 2 && tag != 10 && tag != 11)
        return;
    const int count = lbImageList->count();
    if (count == 0)
        return;
    // forward walks from the top and moves rows up (Top, Up); otherwise the walk starts at the
    // bottom and moves rows down. edge is the next free slot at the end the rows move toward.
    const bool forward = tag == 1 || tag == 10;
    const int step = forward ? 1 : -1;
    int edge = forward ? 0 : count - 1;
    const bool toEdge = tag == 1 || tag == 2;
    lbImageList->setUpdatesEnabled(false);
    for (int i = forward ? 0 : count - 1; forward ? i < count : i >= 0; i += step) {
        if (!lbImageList->item(i)->isSelected())
            continue;
        // Top and Bottom move a row to edge; Up and Down move it one row, to i-1 or i+1.
        const int target = toEdge ? edge : i - step;
        // A selected row already at edge stays, and edge moves past it, so a selected block at the
        // end keeps its place. With rows 0, 1 and 3 selected, Up leaves 0 and 1 and moves 3 to 2.
        if (i == edge) {
            edge += step;
            continue;
        }
        bool moved = false;
        if (listKind_ == ltPicFolders)
            moved = dialog_.Pictures().MovePicFolder(static_cast<unsigned>(i), static_cast<unsigned>(target));
        else if (CurrentGroupIndex() >= 0)
            moved = dialog_.Pictures().GetGroup(static_cast<unsigned>(CurrentGroupIndex()))
                        .MoveItem(static_cast<unsigned>(i), static_cast<unsigned>(target),
                            static_cast<TSMListType>(listKind_));
        // The model moves first. If it refuses, the row stays and edge does not advance.
        if (!moved)
            continue;
        QListWidgetItem* item = lbImageList->takeItem(i);
        lbImageList->insertItem(target, item);
        // Keeps the moved row selected, so a repeated Up or Down moves the same rows again.
        item->setSelected(true);
        // For example, Top with rows 2 and 4 selected moves 2 to 0 and edge becomes 1. Row 4 then
        // goes to 1, and the two keep their order.
        if (toEdge)
            edge += step;
    }
    lbImageList->setUpdatesEnabled(true);
}

void TPictureLists::ActSortListExecute(QObject*)
{
    TSortOptsForm sortOptions(this);
    sortOptions.AdaptToListKind(listKind_);
    // A cancelled dialog sorts nothing.
    if (dialog_.Prompts().ExecDialog(sortOptions) != QDialog::Accepted)
        return;
    // Folders take only the direction, while group lists also take a sort key. The rows are then
    // refilled from the model.
    if (listKind_ == ltPicFolders)
        dialog_.Pictures().SortPicFolders(sortOptions.Ascending());
    else if (CurrentGroupIndex() >= 0)
        dialog_.Pictures().GetGroup(static_cast<unsigned>(CurrentGroupIndex()))
            .Sort(static_cast<TSMListType>(listKind_), sortOptions.Ascending(),
                static_cast<TSMSortKey>(sortOptions.SortKey()));
    RefillImageList();
}

void TPictureLists::sbSelectPicsClick(QObject* sender)
{
    // Tags 60, 61 and 62 are All, None and Invert; any other sender changes nothing.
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
    // Both edit sets are enabled whenever any row is selected, and the panel shown decides which
    // set is seen. They are not loaded from a row, and with no selection they are cleared.
    const bool any = !SelectedRows().isEmpty();
    SetListEditsEnabled(any, any);
}

void TPictureLists::ItemMoveClick(QObject* sender)
{
    auto* entry = qobject_cast<QAction*>(sender);
    const int source = CurrentGroupIndex();
    // Folders belong to no group, so they are not copied or moved.
    if (!entry || source < 0 || listKind_ == ltPicFolders)
        return;
    QMenu* submenu = TagOf(entry) == 1 ? ItemCopy : ItemMove;
    // An entry's position in its submenu is the destination group's index. The shown group is
    // skipped, and its entry is disabled anyway.
    const int destination = static_cast<int>(submenu->actions().indexOf(entry));
    if (destination < 0 || destination == source)
        return;
    const auto kind = static_cast<TSMListType>(listKind_);
    for (int row = 0; row < lbImageList->count();) {
        if (!lbImageList->item(row)->isSelected()) {
            ++row;
            continue;
        }
        // A copy keeps the row, so row advances. A move takes the row out, so the next row slides
        // into the same index and is checked there. With rows 1 and 2 selected, both moves pass
        // index 1, which needs the group to shift its items the same way.
        if (TagOf(entry) == 1) {
            dialog_.Pictures().CopyGroupItem(
                static_cast<unsigned>(source), static_cast<unsigned>(row), static_cast<unsigned>(destination), kind);
            ++row;
        } else {
            dialog_.Pictures().MoveGroupItem(
                static_cast<unsigned>(source), static_cast<unsigned>(row), static_cast<unsigned>(destination), kind);
            delete lbImageList->takeItem(row);
        }
    }
}

void TPictureLists::CmdGotoClick(QObject*)
{
    const QListWidgetItem* item = lbImageList->currentItem();
    if (!item)
        return;
    const QString text = item->text();
    // The folder is the text before the last '/': "/pics/a.jpg" gives "/pics" and "/a.jpg" gives
    // "/". Text with no '/' emits nothing.
    const int cut = static_cast<int>(text.lastIndexOf('/'));
    if (cut >= 0)
        emit GoToFolder(cut == 0 ? QStringLiteral("/") : text.left(cut));
}

void TPictureLists::SMListActionUpdater(QObject* sender)
{
    auto* action = qobject_cast<QAction*>(sender);
    if (!action)
        return;
    // The action is enabled only while some row is selected.
    action->setEnabled(!lbImageList->selectedItems().isEmpty());
    // The non-zero tags are the move actions and Remove. The copy and move menu goes on the remove
    // button except in the folder view, where folders have no group.
    if (TagOf(action) != 0)
        CmdRemovePic->setMenu(listKind_ == ltPicFolders ? nullptr : CopyMenu);
}

