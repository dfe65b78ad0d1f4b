#pragma once
#include "components/KyvListBox.h"

// A list box with a check box on every item; the check box counts in the item's width.
class TKyvCheckListBox : public TKyvCustomListBox {
    Q_OBJECT

public:
    explicit TKyvCheckListBox(QWidget* owner = nullptr);

    bool Checked(int index) const;
    void SetChecked(int index, bool value);

signals:
    // The user turned the check box of an item.
    void OnClickCheck(int index);

protected:
    int CheckBoxWidth() const override;

private:
    void MakeCheckable(int first, int last);
    void ItemChanged(QListWidgetItem* item);

    bool settingChecks_ = false;
};
