#pragma once
#include <QStringList>

#include "components/KyvListBox.h"

// A list box that takes files dropped on it, keeping those whose names match one of its masks.
class TKyvDropListBox : public TKyvListBox {
    Q_OBJECT

public:
    explicit TKyvDropListBox(QWidget* owner = nullptr);

    bool AcceptFiles() const { return acceptFiles_; }
    void SetAcceptFiles(bool value);
    // Wildcard masks separated by semicolons; empty takes every file.
    QString FileMask() const { return fileMask_; }
    void SetFileMask(const QString& value);

    // Takes the dropped local files, in the order given.
    void WMDropFiles(const QStringList& paths);

signals:
    // Asked before a matching file is added; Accept comes in true. Connect directly.
    void OnDroppingFile(const QString& FileName, bool& Accept);
    // Told after a file was added, with its index in the list.
    void OnDroppedFile(const QString& FileName, int Index);

protected:
    virtual void DoOnDroppingFile(const QString& fileName, bool& accept);
    virtual void DoOnDroppedFile(const QString& fileName, int index);

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool MatchesMask(const QString& path) const;
    void AddFile(const QString& path, bool announce);

    bool acceptFiles_ = true;
    QString fileMask_;
};
