/*
 * Turns a list box into a check list. Each row inserted into the model is made user-checkable and
 * starts unchecked unless it already has a check state. A per-item role records the last check
 * state seen. ItemChanged compares every item change with that role, so only a real turn of a
 * check box emits OnClickCheck. Changes the class makes itself are fenced by settingChecks_ and
 * are never reported.
 */
#include "components/KyvCheckListBox.h"

#include <QScrollBar>
#include <QStyle>

namespace {

// The check state last seen, so that only a turned check box counts as a click on it.
constexpr int kSeenCheckRole = Qt::UserRole + 0x4B1;

} // namespace

TKyvCheckListBox::TKyvCheckListBox(QWidget* owner) : TKyvCustomListBox(owner)
{
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { MakeCheckable(first, last); });
    connect(this, &QListWidget::itemChanged, this, &TKyvCheckListBox::ItemChanged);
    // Check boxes are drawn relative to the scrolled text; repaint whole so none is left half drawn.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

int TKyvCheckListBox::CheckBoxWidth() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 2;
}

// Setting the flags and check state fires itemChanged for each row, and the fence keeps
// ItemChanged from reporting these as user clicks.
void TKyvCheckListBox::MakeCheckable(int first, int last)
{
    settingChecks_ = true;
    for (int row = first; row <= last; ++row) {
        QListWidgetItem* entry = item(row);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        if (!entry->data(Qt::CheckStateRole).isValid())
            entry->setCheckState(Qt::Unchecked);
        entry->setData(kSeenCheckRole, entry->checkState() == Qt::Checked);
    }
    settingChecks_ = false;
}

bool TKyvCheckListBox::Checked(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry && entry->checkState() == Qt::Checked;
}

void TKyvCheckListBox::SetChecked(int index, bool value)
{
    QListWidgetItem* entry = item(index);
    if (!entry)
        return;
    settingChecks_ = true;
    entry->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    entry->setData(kSeenCheckRole, value);
    settingChecks_ = false;
}

void TKyvCheckListBox::ItemChanged(QListWidgetItem* entry)
{
    if (settingChecks_)
        return;
    const bool checked = entry->checkState() == Qt::Checked;
    // Any item edit, such as new text, also fires itemChanged; when the check state equals the one
    // last seen, nothing was clicked.
    if (entry->data(kSeenCheckRole).toBool() == checked)
        return;
    // Writing the role fires itemChanged again, so the fence must be up around it, or the write
    // would re-enter this method.
    settingChecks_ = true;
    entry->setData(kSeenCheckRole, checked);
    settingChecks_ = false;
    emit OnClickCheck(row(entry));
}
