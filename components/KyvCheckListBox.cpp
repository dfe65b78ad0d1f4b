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

void TKyvCheckListBox::MakeCheckable(int first, int last)
{
    m_settingChecks = true;
    for (int row = first; row <= last; ++row) {
        QListWidgetItem* entry = item(row);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        if (!entry->data(Qt::CheckStateRole).isValid())
            entry->setCheckState(Qt::Unchecked);
        entry->setData(kSeenCheckRole, entry->checkState() == Qt::Checked);
    }
    m_settingChecks = false;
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
    m_settingChecks = true;
    entry->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    entry->setData(kSeenCheckRole, value);
    m_settingChecks = false;
}

void TKyvCheckListBox::ItemChanged(QListWidgetItem* entry)
{
    if (m_settingChecks)
        return;
    const bool checked = entry->checkState() == Qt::Checked;
    if (entry->data(kSeenCheckRole).toBool() == checked)
        return;
    m_settingChecks = true;
    entry->setData(kSeenCheckRole, checked);
    m_settingChecks = false;
    emit OnClickCheck(row(entry));
}
