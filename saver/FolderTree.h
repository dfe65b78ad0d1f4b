#pragma once
#include <QFileSystemModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QTreeView>

// The folders of the file system for the settings dialog's tree: a folder offers to expand only when it
// holds a folder.
class TFolderModel : public QFileSystemModel {
    Q_OBJECT

public:
    explicit TFolderModel(QObject* parent = nullptr);

    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

private:
    // Whether a folder not listed yet holds a folder, asked of the disk once until it is listed.
    mutable QHash<QString, bool> holdsFolder_;
};

// The settings dialog's folder tree. It moves only when the user moves it or the dialog chooses a folder:
// the rows the model adds, removes or sorts while it lists folders leave the row at the top where it was
// and the chosen folder chosen.
class TFolderTree : public QTreeView {
    Q_OBJECT

public:
    explicit TFolderTree(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // The dialog's choice: the folder becomes the current one and stays in view while the tree fills in,
    // until the user moves in the tree. Announces nothing.
    void ChooseFolder(const QModelIndex& folder);

signals:
    // The user made a folder the current one, with the mouse or the keys.
    void FolderChosen(const QModelIndex& folder);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs the user's input: what it moves is the user's; the row then at the top stays there.
    template <typename Handler>
    void UserInput(Handler&& handler);
    void KeepTopRow();
    // Puts back what the model's changes moved, once the view has laid out its rows again.
    void RestoreLater();
    void Restore();

    QPersistentModelIndex chosen_;
    QPersistentModelIndex inView_;
    QPersistentModelIndex topRow_;
    bool hasChoice_ = false;
    bool userInput_ = false;
    bool userScroll_ = false;
    bool restoring_ = false;
    bool restorePending_ = false;
};
