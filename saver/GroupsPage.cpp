/*
 * Builds the Groups page: a group check list and a picture-folder check list in a vertical
 * splitter, beside a column of buttons. The rows mirror the dialog's picture list by index: each
 * check mark turns the matching group or folder on or off, and the buttons add, copy, rename,
 * delete and move groups or export one to a saver. Which list was clicked last decides which
 * buttons are enabled. Button tags pick copy against add and the move's direction. An event filter
 * remembers the last list that had the focus, so the export still knows its source after its
 * button takes the focus.
 */
#include "saver/GroupsPage.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "components/KyvCheckListBox.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "saver/SMConfigExport.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"
#include "saver/mtExporter.h"

namespace {

// Shown both when adding or copying fails and when a rename finds the name already taken.
const QString sameNameWarning = QStringLiteral("A group by that name already exists. Please try again");

// The tag is read back with TagOf: CmdAddGroupClick copies when it is 1, and CmdMoveGroupClick
// uses it as the step, -1 or +1.
QPushButton* GroupButton(QWidget* parent, const QString& caption, int tag)
{
    auto* button = new QPushButton(caption, parent);
    SetTag(button, tag);
    return button;
}

// A list under a label that names it; the label's key moves the focus into the list.
QWidget* LabelledList(const QString& caption, QWidget* list)
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, panel);
    label->setBuddy(list);
    layout->addWidget(label);
    layout->addWidget(list, 1);
    return panel;
}

} // namespace

TGroupsPage::TGroupsPage(TSMConfigFormImpl& dialog)
    : dialog_(dialog)
{
    Build();
}

void TGroupsPage::Build()
{
    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    GroupOptList = new TKyvCheckListBox;
    FoldersOptList = new TKyvCheckListBox;
    splitter->addWidget(LabelledList(QStringLiteral("G&roups:"), GroupOptList));
    splitter->addWidget(LabelledList(QStringLiteral("Picture &folders:"), FoldersOptList));
    layout->addWidget(splitter, 1);

    auto* buttons = new QVBoxLayout;
    CmdAddGroup = GroupButton(this, QStringLiteral("Add Gro&up"), 0);
    CmdCopyGroup = GroupButton(this, QStringLiteral("Cop&y Group"), 1);
    CmdRenameGroup = GroupButton(this, QStringLiteral("Re&name Group"), 0);
    CmdDeleteGroup = GroupButton(this, QStringLiteral("Delete Group"), 0);
    CmdExport = GroupButton(this, QStringLiteral("&Export To Saver"), 0);
    CmdMoveGroupUp = GroupButton(this, QStringLiteral("&Move Up"), -1);
    CmdMoveGroupDown = GroupButton(this, QStringLiteral("Move Do&wn"), 1);
    for (QPushButton* button : {CmdAddGroup, CmdCopyGroup, CmdRenameGroup, CmdDeleteGroup, CmdExport})
        buttons->addWidget(button);
    buttons->addSpacing(24);
    buttons->addWidget(CmdMoveGroupUp);
    buttons->addWidget(CmdMoveGroupDown);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Only Add starts enabled; the others wait until GroupOptListClick sees a group row.
    for (QPushButton* button :
        {CmdCopyGroup, CmdRenameGroup, CmdDeleteGroup, CmdExport, CmdMoveGroupUp, CmdMoveGroupDown})
        button->setEnabled(false);

    // A refill that clears the list moves the current row to -1, which disables the group buttons
    // again.
    ConnectGuarded(GroupOptList, &QListWidget::currentRowChanged, this, [this] { GroupOptListClick(GroupOptList); });
    ConnectGuarded(GroupOptList, &QListWidget::itemClicked, this, [this] { GroupOptListClick(GroupOptList); });
    // The check handlers read the current row, so the row whose box was clicked is made current
    // first.
    ConnectGuarded(GroupOptList, &TKyvCheckListBox::OnClickCheck, this, [this](int row) {
        GroupOptList->setCurrentRow(row);
        GroupOptListClickCheck(GroupOptList);
    });
    ConnectGuarded(FoldersOptList, &QListWidget::itemClicked, this, [this] { FoldersOptListClick(FoldersOptList); });
    // Choosing a row with the keys counts as a click, as it does in the group list; a refill choosing no row
    // is no click.
    ConnectGuarded(FoldersOptList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            FoldersOptListClick(FoldersOptList);
    });
    ConnectGuarded(FoldersOptList, &TKyvCheckListBox::OnClickCheck, this, [this](int row) {
        FoldersOptList->setCurrentRow(row);
        FoldersOptListClickCheck(FoldersOptList);
    });
    ConnectGuarded(CmdAddGroup, &QPushButton::clicked, this, [this] { CmdAddGroupClick(CmdAddGroup); });
    ConnectGuarded(CmdCopyGroup, &QPushButton::clicked, this, [this] { CmdAddGroupClick(CmdCopyGroup); });
    ConnectGuarded(CmdRenameGroup, &QPushButton::clicked, this, [this] { CmdRenameGroupClick(CmdRenameGroup); });
    ConnectGuarded(CmdDeleteGroup, &QPushButton::clicked, this, [this] { CmdDelGroupClick(CmdDeleteGroup); });
    ConnectGuarded(CmdMoveGroupUp, &QPushButton::clicked, this, [this] { CmdMoveGroupClick(CmdMoveGroupUp); });
    ConnectGuarded(CmdMoveGroupDown, &QPushButton::clicked, this, [this] { CmdMoveGroupClick(CmdMoveGroupDown); });
    ConnectGuarded(CmdExport, &QPushButton::clicked, this, [this] { CmdExportClick(CmdExport); });
    // The filter records focus for the export and turns the Delete key in the group list into the
    // Delete button.
    for (QWidget* list : {GroupOptList, FoldersOptList})
        list->installEventFilter(this);
}

// Row i is group i of the picture list; the click, rename, delete and move handlers all rely on
// this order.
void TGroupsPage::tabGroupsShow(QObject* sender)
{
    TSMPictureList& pictures = dialog_.Pictures();
    TStrList names;
    pictures.GetGroupNames(&names);
    GroupOptList->clear();
    for (unsigned i = 0; i < names.size(); ++i) {
        GroupOptList->addItem(QString::fromStdString(names[i]));
        GroupOptList->SetChecked(static_cast<int>(i), pictures.GetGroup(i).IsOn());
    }
    tabGroupsEveryShow(sender);
}

// Only the folder list is refilled here; folder row i is GetPicFolder(i), as the check handler and
// the export expect.
void TGroupsPage::tabGroupsEveryShow(QObject*)
{
    TSMPictureList& pictures = dialog_.Pictures();
    FoldersOptList->clear();
    for (unsigned i = 0; i < pictures.PicFolderCount(); ++i) {
        TSMPicFolder& folder = pictures.GetPicFolder(i);
        FoldersOptList->addItem(QString::fromStdString(folder.GetPath()));
        FoldersOptList->SetChecked(static_cast<int>(i), folder.IsOn());
    }
}

bool TGroupsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The export takes the list the user was in last, also when its button has taken the focus since.
    if (event->type() == QEvent::FocusIn)
        lastFocusedExportList_ = static_cast<QWidget*>(watched);
    // The key is consumed even when the button is disabled, so the list never handles Delete
    // itself.
    if (watched == GroupOptList && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
        if (CmdDeleteGroup->isEnabled())
            CmdDeleteGroup->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TGroupsPage::GroupOptListClick(QObject*)
{
    const bool hasRow = GroupOptList->currentRow() >= 0;
    for (QPushButton* button :
        {CmdCopyGroup, CmdRenameGroup, CmdDeleteGroup, CmdMoveGroupUp, CmdMoveGroupDown, CmdExport})
        button->setEnabled(hasRow);
}

// A folder row gives the group buttons nothing to work on; only the export stays possible.
void TGroupsPage::FoldersOptListClick(QObject*)
{
    for (QPushButton* button : {CmdCopyGroup, CmdRenameGroup, CmdDeleteGroup, CmdMoveGroupUp, CmdMoveGroupDown})
        button->setEnabled(false);
    CmdExport->setEnabled(FoldersOptList->currentRow() >= 0);
}

void TGroupsPage::GroupOptListClickCheck(QObject*)
{
    const int row = GroupOptList->currentRow();
    if (row >= 0)
        dialog_.Pictures().GetGroup(static_cast<unsigned>(row)).SetOn(GroupOptList->Checked(row));
}

void TGroupsPage::FoldersOptListClickCheck(QObject*)
{
    const int row = FoldersOptList->currentRow();
    if (row >= 0)
        dialog_.Pictures().GetPicFolder(static_cast<unsigned>(row)).SetOn(FoldersOptList->Checked(row));
}

void TGroupsPage::CmdAddGroupClick(QObject* sender)
{
    // Add carries tag 0 and Copy tag 1; a copy needs a source row and does nothing without one.
    const bool copy = TagOf(sender) == 1;
    const int source = GroupOptList->currentRow();
    if (copy && source < 0)
        return;
    QString name = QStringLiteral("New Group");
    // Cancelling or clearing the name ends with no change.
    if (!dialog_.Prompts().InputQuery(copy ? QStringLiteral("Copy Group") : QStringLiteral("Add Blank Group"),
            QStringLiteral("Enter the name of the new group"), name)
        || name.isEmpty())
        return;
    const bool added = copy ? dialog_.Pictures().CopyGroup(static_cast<unsigned>(source), name.toStdString())
                            : dialog_.Pictures().AddGroup(name.toStdString(), true);
    if (!added) {
        dialog_.Ask(QMessageBox::Warning, sameNameWarning);
        return;
    }
    // The row count taken before addItem is the new row's index: with 3 groups the new one is row
    // 3, and its check mark is read from GetGroup(3).
    const int row = GroupOptList->count();
    GroupOptList->addItem(name);
    GroupOptList->SetChecked(row, dialog_.Pictures().GetGroup(static_cast<unsigned>(row)).IsOn());
    dialog_.groupIndex = row;
    // The new group is the one the buttons then work on.
    GroupOptList->setCurrentRow(row);
    GroupOptListClick(GroupOptList);
}

void TGroupsPage::CmdRenameGroupClick(QObject*)
{
    const int row = GroupOptList->currentRow();
    if (row < 0)
        return;
    const QString oldName = GroupOptList->item(row)->text();
    // The check mark is read before the prompt and set again once the text has changed.
    const bool checked = GroupOptList->Checked(row);
    QString name = oldName;
    if (!dialog_.Prompts().InputQuery(QStringLiteral("Rename Group"), QStringLiteral("Enter a new name for the group"), name))
        return;
    // An unchanged name has to return here, since FindGroup would otherwise find the group itself
    // and show the warning.
    if (name.isEmpty() || name == oldName)
        return;
    if (dialog_.Pictures().FindGroup(name.toStdString()) != -1) {
        dialog_.Ask(QMessageBox::Warning, sameNameWarning);
        return;
    }
    dialog_.Pictures().GetGroup(static_cast<unsigned>(row)).SetName(name.toStdString());
    GroupOptList->item(row)->setText(name);
    GroupOptList->SetChecked(row, checked);
}

void TGroupsPage::CmdDelGroupClick(QObject*)
{
    const int row = GroupOptList->currentRow();
    if (row < 0)
        return;
    // The last group cannot be deleted.
    if (GroupOptList->count() == 1) {
        dialog_.Ask(QMessageBox::Critical, QStringLiteral("At least one picture group is required. Operation aborted."));
        return;
    }
    if (dialog_.Ask(QMessageBox::Question, QStringLiteral("Are you sure you want to delete the selected group?"),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    dialog_.Pictures().DeleteGroup(static_cast<unsigned>(row));
    // takeItem hands the item over without freeing it, so it is deleted here.
    delete GroupOptList->takeItem(row);
    // groupIndex goes down by one but not below 0 (2 becomes 1, 0 stays 0), and that row becomes
    // the current one.
    dialog_.groupIndex = std::max(0, dialog_.groupIndex - 1);
    GroupOptList->setCurrentRow(dialog_.groupIndex);
}

void TGroupsPage::CmdMoveGroupClick(QObject* sender)
{
    const int row = GroupOptList->currentRow();
    // Move Up carries tag -1 and Move Down +1; when MoveGroup refuses, the list is left as it is.
    const int direction = TagOf(sender);
    if (row < 0 || !dialog_.Pictures().MoveGroup(static_cast<unsigned>(row), static_cast<signed char>(direction)))
        return;
    // For example, row 2 moving up gives target 1: the item is taken from row 2 and put back at
    // row 1, then its check mark is read from the group now at 1.
    const int target = row + direction;
    QListWidgetItem* item = GroupOptList->takeItem(row);
    GroupOptList->insertItem(target, item);
    GroupOptList->SetChecked(target, dialog_.Pictures().GetGroup(static_cast<unsigned>(target)).IsOn());
    GroupOptList->setCurrentRow(target);
    emit GroupMoved(row, target);
}

void TGroupsPage::CmdExportClick(QObject*)
{
    TSMExportRequest request;
    // The export needs the stub file in the support folder and stops with a message when it is
    // missing.
    request.stubPath = QString::fromStdString(FindStubPath(dialog_.Settings().SupportDir));
    if (!QFileInfo(request.stubPath).isFile()) {
        dialog_.Ask(QMessageBox::NoIcon, QStringLiteral("Cannot find ") + request.stubPath + QStringLiteral(". Aborting."));
        return;
    }
    QWidget* focus = dialog_.Dialog().focusWidget();
    // A click on Export usually leaves the focus on the button, so the last list that had the
    // focus is used.
    if (focus != GroupOptList && focus != FoldersOptList)
        focus = lastFocusedExportList_;
    if (focus == FoldersOptList && FoldersOptList->currentItem()) {
        const QString path = FoldersOptList->currentItem()->text();
        // The name is the path after its last '/': "/pics/cats" gives "cats", and a path without
        // '/' gives lastIndexOf -1, so the whole path.
        request.name = path.mid(path.lastIndexOf('/') + 1);
        request.isFolder = true;
        request.index = FoldersOptList->currentRow();
    } else {
        // The name is set only when the group list had the focus, but the index always comes from
        // the group list's current row.
        if (focus == GroupOptList && GroupOptList->currentItem())
            request.name = GroupOptList->currentItem()->text();
        request.index = GroupOptList->currentRow();
    }
    // A group export without a current row ends here; a folder request always has a row, since its
    // current item exists.
    if (!request.isFolder && request.index < 0)
        return;
    ExportToSaver(dialog_, request);
}
