/*
 * Builds the Groups page: a check list of groups and one of picture folders in a splitter, with
 * buttons beside them. Each handler changes pictureList and then updates GroupOptList row by row,
 * so a row of the group list is always used as the index of the same group in pictureList. Every
 * signal goes through RunGuarded. The group buttons are enabled only while a group row is chosen.
 * Export works on a group or on a folder and hands the choice to ExportToSaver.
 */
#include "saver/SMConfig.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/KyvCheckListBox.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "saver/SMConfigExport.h"
#include "saver/SMConfigWidgets.h"
#include "saver/mtExporter.h"

namespace {

const QString sameNameWarning = QStringLiteral("A group by that name already exists. Please try again");

// TagOf reads the tag back in the handlers: it tells Copy (1) from Add (0), and it gives the Move
// buttons their step.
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

QWidget* TSMConfigForm::BuildGroupsPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* splitter = new QSplitter(Qt::Vertical, page);
    GroupOptList = new TKyvCheckListBox;
    FoldersOptList = new TKyvCheckListBox;
    splitter->addWidget(LabelledList(QStringLiteral("G&roups:"), GroupOptList));
    splitter->addWidget(LabelledList(QStringLiteral("Picture &folders:"), FoldersOptList));
    layout->addWidget(splitter, 1);

    auto* buttons = new QVBoxLayout;
    CmdAddGroup = GroupButton(page, QStringLiteral("Add Gro&up"), 0);
    CmdCopyGroup = GroupButton(page, QStringLiteral("Cop&y Group"), 1);
    CmdRenameGroup = GroupButton(page, QStringLiteral("Re&name Group"), 0);
    CmdDeleteGroup = GroupButton(page, QStringLiteral("Delete Group"), 0);
    CmdExport = GroupButton(page, QStringLiteral("&Export To Saver"), 0);
    // The Move tags are the step CmdMoveGroupClick adds to the row: -1 moves up and 1 moves down.
    CmdMoveGroupUp = GroupButton(page, QStringLiteral("&Move Up"), -1);
    CmdMoveGroupDown = GroupButton(page, QStringLiteral("Move Do&wn"), 1);
    for (QPushButton* button : {CmdAddGroup, CmdCopyGroup, CmdRenameGroup, CmdDeleteGroup, CmdExport})
        buttons->addWidget(button);
    buttons->addSpacing(24);
    buttons->addWidget(CmdMoveGroupUp);
    buttons->addWidget(CmdMoveGroupDown);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Only Add works without a chosen group; the rest wait for a row.
    for (QPushButton* button :
        {CmdCopyGroup, CmdRenameGroup, CmdDeleteGroup, CmdExport, CmdMoveGroupUp, CmdMoveGroupDown})
        button->setEnabled(false);

    connect(GroupOptList, &QListWidget::currentRowChanged, this,
        [this] { RunGuarded([&] { GroupOptListClick(GroupOptList); }); });
    // Clicking the row that is already current changes no row, so itemClicked is needed as well as
    // currentRowChanged.
    connect(GroupOptList, &QListWidget::itemClicked, this,
        [this] { RunGuarded([&] { GroupOptListClick(GroupOptList); }); });
    // The check handlers read currentRow, so the row of the clicked box must become current first.
    connect(GroupOptList, &TKyvCheckListBox::OnClickCheck, this, [this](int row) {
        GroupOptList->setCurrentRow(row);
        RunGuarded([&] { GroupOptListClickCheck(GroupOptList); });
    });
    connect(FoldersOptList, &QListWidget::itemClicked, this,
        [this] { RunGuarded([&] { FoldersOptListClick(FoldersOptList); }); });
    // Choosing a row with the keys counts as a click, as it does in the group list; a refill choosing no row
    // is no click.
    connect(FoldersOptList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            RunGuarded([&] { FoldersOptListClick(FoldersOptList); });
    });
    connect(FoldersOptList, &TKyvCheckListBox::OnClickCheck, this, [this](int row) {
        FoldersOptList->setCurrentRow(row);
        RunGuarded([&] { FoldersOptListClickCheck(FoldersOptList); });
    });
    connect(CmdAddGroup, &QPushButton::clicked, this, [this] { RunGuarded([&] { CmdAddGroupClick(CmdAddGroup); }); });
    connect(CmdCopyGroup, &QPushButton::clicked, this, [this] { RunGuarded([&] { CmdAddGroupClick(CmdCopyGroup); }); });
    connect(CmdRenameGroup, &QPushButton::clicked, this,
        [this] { RunGuarded([&] { CmdRenameGroupClick(CmdRenameGroup); }); });
    connect(
        CmdDeleteGroup, &QPushButton::clicked, this, [this] { RunGuarded([&] { CmdDelGroupClick(CmdDeleteGroup); }); });
    connect(CmdMoveGroupUp, &QPushButton::clicked, this,
        [this] { RunGuarded([&] { CmdMoveGroupClick(CmdMoveGroupUp); }); });
    connect(CmdMoveGroupDown, &QPushButton::clicked, this,
        [this] { RunGuarded([&] { CmdMoveGroupClick(CmdMoveGroupDown); }); });
    connect(CmdExport, &QPushButton::clicked, this, [this] { RunGuarded([&] { CmdExportClick(CmdExport); }); });
    return page;
}

void TSMConfigForm::GroupOptListClick(QObject*)
{
    // A group row enables every group button, Export included.
    const bool hasRow = GroupOptList->currentRow() >= 0;
    for (QPushButton* button :
        {CmdCopyGroup, CmdRenameGroup, CmdDeleteGroup, CmdMoveGroupUp, CmdMoveGroupDown, CmdExport})
        button->setEnabled(hasRow);
}

void TSMConfigForm::FoldersOptListClick(QObject*)
{
    // Choosing a folder disables the group-only buttons, while Export stays usable for the folder.
    for (QPushButton* button : {CmdCopyGroup, CmdRenameGroup, CmdDeleteGroup, CmdMoveGroupUp, CmdMoveGroupDown})
        button->setEnabled(false);
    CmdExport->setEnabled(FoldersOptList->currentRow() >= 0);
}

void TSMConfigForm::GroupOptListClickCheck(QObject*)
{
    const int row = GroupOptList->currentRow();
    if (row >= 0)
        pictureList.GetGroup(static_cast<unsigned>(row)).SetOn(GroupOptList->Checked(row));
}

void TSMConfigForm::FoldersOptListClickCheck(QObject*)
{
    const int row = FoldersOptList->currentRow();
    if (row >= 0)
        pictureList.GetPicFolder(static_cast<unsigned>(row)).SetOn(FoldersOptList->Checked(row));
}

void TSMConfigForm::CmdAddGroupClick(QObject* sender)
{
    const bool copy = TagOf(sender) == 1;
    const int source = GroupOptList->currentRow();
    // A copy needs a chosen group as its source.
    if (copy && source < 0)
        return;
    QString name = QStringLiteral("New Group");
    // If the user cancels or enters an empty name, nothing is added.
    if (!Prompts.InputQuery(copy ? QStringLiteral("Copy Group") : QStringLiteral("Add Blank Group"),
            QStringLiteral("Enter the name of the new group"), name)
        || name.isEmpty())
        return;
    // A false result means the name is taken; nothing is added then.
    const bool added = copy ? pictureList.CopyGroup(static_cast<unsigned>(source), name.toStdString())
                            : pictureList.AddGroup(name.toStdString(), true);
    if (!added) {
        Ask(QMessageBox::Warning, sameNameWarning);
        return;
    }
    // The new group is appended, so its index is the old row count: with 3 groups it is row 3.
    const int row = GroupOptList->count();
    GroupOptList->addItem(name);
    // The box follows the group's own on state instead of a fixed value.
    GroupOptList->SetChecked(row, pictureList.GetGroup(static_cast<unsigned>(row)).IsOn());
    impl->groupIndex = row;
    // The new group is the one the buttons then work on.
    GroupOptList->setCurrentRow(row);
    GroupOptListClick(GroupOptList);
}

void TSMConfigForm::CmdRenameGroupClick(QObject*)
{
    const int row = GroupOptList->currentRow();
    if (row < 0)
        return;
    const QString oldName = GroupOptList->item(row)->text();
    // The check state is read before the rename and set again afterwards, so the row keeps
    // matching the group.
    const bool checked = GroupOptList->Checked(row);
    QString name = oldName;
    if (!Prompts.InputQuery(QStringLiteral("Rename Group"), QStringLiteral("Enter a new name for the group"), name))
        return;
    // An unchanged name returns here; otherwise FindGroup would find the group itself and report a
    // duplicate.
    if (name.isEmpty() || name == oldName)
        return;
    if (pictureList.FindGroup(name.toStdString()) != -1) {
        Ask(QMessageBox::Warning, sameNameWarning);
        return;
    }
    pictureList.GetGroup(static_cast<unsigned>(row)).SetName(name.toStdString());
    GroupOptList->item(row)->setText(name);
    GroupOptList->SetChecked(row, checked);
}

void TSMConfigForm::CmdDelGroupClick(QObject*)
{
    const int row = GroupOptList->currentRow();
    if (row < 0)
        return;
    // The last group cannot be deleted.
    if (GroupOptList->count() == 1) {
        Ask(QMessageBox::Critical, QStringLiteral("At least one picture group is required. Operation aborted."));
        return;
    }
    if (Ask(QMessageBox::Question, QStringLiteral("Are you sure you want to delete the selected group?"),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The group and its row are removed together so that rows and indexes stay in step.
    pictureList.DeleteGroup(static_cast<unsigned>(row));
    delete GroupOptList->takeItem(row);
    // The new current row comes from impl->groupIndex, not from the deleted row. For example, 2
    // becomes 1, and 0 stays 0.
    impl->groupIndex = std::max(0, impl->groupIndex - 1);
    GroupOptList->setCurrentRow(impl->groupIndex);
}

void TSMConfigForm::CmdMoveGroupClick(QObject* sender)
{
    const int row = GroupOptList->currentRow();
    const int direction = TagOf(sender);
    // If MoveGroup refuses, for example at either end of the list, the list is left as it is.
    if (row < 0 || !pictureList.MoveGroup(static_cast<unsigned>(row), static_cast<signed char>(direction)))
        return;
    // For example, row 2 moved up goes to 1.
    const int target = row + direction;
    QListWidgetItem* item = GroupOptList->takeItem(row);
    GroupOptList->insertItem(target, item);
    // Taking the item out and putting it back in could lose its check state, so it is set again
    // from the group.
    GroupOptList->SetChecked(target, pictureList.GetGroup(static_cast<unsigned>(target)).IsOn());
    GroupOptList->setCurrentRow(target);
    // The image tabs follow the groups only while folders are not shown and both indexes are real
    // tabs. The blocker keeps the move from firing the tab bar's change signal.
    if (!CmdShowFolders->isChecked() && row < tbImageGroups->count() && target < tbImageGroups->count()) {
        const QSignalBlocker blocker(tbImageGroups);
        tbImageGroups->moveTab(row, target);
    }
}

void TSMConfigForm::CmdExportClick(QObject*)
{
    TSMExportRequest request;
    // The stub must exist as a file before the export dialog is opened.
    request.stubPath = QString::fromStdString(FindStubPath(settings.SupportDir));
    if (!QFileInfo(request.stubPath).isFile()) {
        Ask(QMessageBox::NoIcon, QStringLiteral("Cannot find ") + request.stubPath + QStringLiteral(". Aborting."));
        return;
    }
    // The list the user last worked in decides. When the focus is elsewhere, lastFocusedExportList
    // stands in.
    QWidget* focus = focusWidget();
    if (focus != GroupOptList && focus != FoldersOptList)
        focus = lastFocusedExportList;
    if (focus == FoldersOptList && FoldersOptList->currentItem()) {
        const QString path = FoldersOptList->currentItem()->text();
        // The name is the text after the last "/", so "/pics/cats" gives "cats". A trailing "/"
        // leaves it empty, and ProposedName then takes the name from the folder's path.
        request.name = path.mid(path.lastIndexOf('/') + 1);
        request.isFolder = true;
        request.index = FoldersOptList->currentRow();
    } else {
        // Without group focus the name stays empty, and ProposedName takes the group's own name
        // from the index.
        if (focus == GroupOptList && GroupOptList->currentItem())
            request.name = GroupOptList->currentItem()->text();
        request.index = GroupOptList->currentRow();
    }
    // A group export needs a chosen group row. A folder request always has one, because it
    // required a current item.
    if (!request.isFolder && request.index < 0)
        return;
    ExportToSaver(*impl, request);
}
