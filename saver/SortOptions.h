#pragma once
#include <QDialog>

class QGroupBox;
class QRadioButton;

// "Sort Options": the order and the key by which a list is sorted.
class TSortOptsForm : public QDialog {
    Q_OBJECT

public:
    explicit TSortOptsForm(QWidget* owner = nullptr);

    // Fits the choices to the list: 0 pictures (all keys), 1 and 2 sounds and music (no description),
    // 3 picture folders (the order only).
    void AdaptToListKind(int listKind);
    bool Ascending() const;
    // 0 file name, 1 full path, 2 description.
    int SortKey() const;

    QGroupBox* rgSortOrder;
    QRadioButton* Ascend;
    QRadioButton* Descend;
    QGroupBox* rgSortBy;
    QRadioButton* ByFileName;
    QRadioButton* ByFullPath;
    QRadioButton* ByDescription;
};
