#pragma once
#include <QPointer>
#include <QWidget>

class QPushButton;
class TKyvCheckListBox;
class TSMConfigFormImpl;

// The settings dialog's Groups page: the groups and the picture folders of the picture list, each switched on
// or off for the slide show, with the buttons that add, copy, rename, delete and move groups and that export
// a group or a folder as a standalone saver.
class TGroupsPage : public QWidget {
    Q_OBJECT

public:
    explicit TGroupsPage(TSMConfigFormImpl& dialog);

    void tabGroupsShow(QObject* sender);
    void tabGroupsEveryShow(QObject* sender);
    void GroupOptListClick(QObject* sender);
    void GroupOptListClickCheck(QObject* sender);
    void FoldersOptListClick(QObject* sender);
    void FoldersOptListClickCheck(QObject* sender);
    void CmdAddGroupClick(QObject* sender);
    void CmdRenameGroupClick(QObject* sender);
    void CmdDelGroupClick(QObject* sender);
    void CmdMoveGroupClick(QObject* sender);
    void CmdExportClick(QObject* sender);

    TKyvCheckListBox* GroupOptList;
    TKyvCheckListBox* FoldersOptList;
    QPushButton* CmdAddGroup;
    QPushButton* CmdCopyGroup;
    QPushButton* CmdRenameGroup;
    QPushButton* CmdDeleteGroup;
    QPushButton* CmdExport;
    QPushButton* CmdMoveGroupUp;
    QPushButton* CmdMoveGroupDown;

signals:
    // A group moved from one place in the list to another.
    void GroupMoved(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();

    TSMConfigFormImpl& dialog_;
    // Of the two lists, the one that had the focus last: the one an export takes.
    QPointer<QWidget> lastFocusedExportList_;
};
