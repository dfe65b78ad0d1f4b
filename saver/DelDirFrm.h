#pragma once
#include <QDialog>

class TKyvListBox;
class TSMPictureList;

// "Remove Favorite Directory": picks one favourite folder to remove.
class TDelFavDirForm : public QDialog {
    Q_OBJECT

public:
    TDelFavDirForm(TSMPictureList& pictureList, QWidget* owner = nullptr);

    // Refills the list with the favourite folders, as every activation does.
    void FormActivate();
    // The chosen row, -1 for none.
    int SelectedRow() const;

    TKyvListBox* DirBox;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSMPictureList& pictureList_;
};
