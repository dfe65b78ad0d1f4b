/*
 * A list widget that keeps its horizontal scroll range wide enough for its widest item text. It
 * watches its own model's inserts, removals, resets and display edits. From these it tracks
 * widest_, the widest text in pixels, and margin_, the allowance for the frame, scroll bar and
 * check box. While useScrollBar_ is on, the extent is widest_ + margin_. updateGeometries lays
 * that extent over the range the base class computed. Removal takes two steps: before rows go, it
 * notes whether one of them held the widest width, and after they go it rescans. It also offers
 * multi-select helpers, and shows an item's text as a tooltip when the text does not fit.
 */
#include "components/KyvListBox.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

TKyvCustomListBox::TKyvCustomListBox(QWidget* owner) : QListWidget(owner)
{
    // Per-pixel scrolling makes the bar's range match the pixel extent. Without eliding, long text
    // is scrolled to rather than cut short.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    QAbstractItemModel* items = model();
    // The connections are kept so the destructor can cut them, and no handler here runs once
    // teardown has begun.
    modelConnections_ = {
        connect(items, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { ItemsInserted(first, last); }),
        connect(items, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { ItemsAboutToGo(first, last); }),
        connect(items, &QAbstractItemModel::rowsRemoved, this, [this] { ItemsGone(); }),
        connect(items, &QAbstractItemModel::modelReset, this, [this] { ItemsEmptied(); }),
        connect(items, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                    // Only edits that may change the text are remeasured: those naming the display
                    // role, or naming no role at all.
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                        ItemsEdited(topLeft.row(), bottomRight.row());
                }),
    };
}

TKyvCustomListBox::~TKyvCustomListBox()
{
    for (const QMetaObject::Connection& connection : modelConnections_)
        disconnect(connection);
}

int TKyvCustomListBox::TextWidth(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text);
}

int TKyvCustomListBox::ClientWidth() const
{
    // Worked out from the frame and the scroll bar: the viewport's own size lags until the next layout.
    const QScrollBar* bar = verticalScrollBar();
    // The bar's hinted width is subtracted only when the bar would be shown.
    return contentsRect().width() - (bar->isVisibleTo(this) ? bar->sizeHint().width() : 0);
}

int TKyvCustomListBox::ExtentMarginNow() const
{
    // Example: a widget 200 wide with a client width of 180 gives 40 plus the check-box width.
    return 2 * (width() - ClientWidth()) + CheckBoxWidth();
}

int TKyvCustomListBox::WidestNow() const
{
    int widest = 0;
    // This scans every row, so it runs only after a font change or when the widest item is
    // removed.
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, TextWidth(item(row)->text()));
    return widest;
}

void TKyvCustomListBox::SetExtent(int extent)
{
    extent_ = std::max(0, extent);
    updateGeometries();
}

void TKyvCustomListBox::updateGeometries()
{
    QListWidget::updateGeometries();
    // The list's own idea of its width gives way to the extent of the widest item seen.
    QScrollBar* bar = horizontalScrollBar();
    // Example: extent 300 with client width 180 gives a range of 0..120 and a page of 180. An
    // extent of 0 leaves nothing to scroll.
    bar->setRange(0, std::max(0, extent_ - ClientWidth()));
    bar->setPageStep(ClientWidth());
}

void TKyvCustomListBox::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // Widths measured in the old font no longer say what fits.
    widest_ = WidestNow();
    margin_ = ExtentMarginNow();
    if (useScrollBar_)
        SetExtent(widest_ + margin_);
}

void TKyvCustomListBox::ItemsInserted(int first, int last)
{
    // widest_ only grows here. A narrower or shrinking text leaves the extent unchanged.
    for (int row = first; row <= last; ++row) {
        if (!item(row))
            continue;
        const int textWidth = TextWidth(item(row)->text());
        // margin_ is refreshed so the extent uses the current frame and scroll-bar widths.
        margin_ = ExtentMarginNow();
        if (textWidth > widest_) {
            widest_ = textWidth;
            if (useScrollBar_)
                SetExtent(textWidth + margin_);
        }
    }
}

void TKyvCustomListBox::ItemsAboutToGo(int first, int last)
{
    widestGoing_ = false;
    for (int row = first; row <= last; ++row) {
        margin_ = ExtentMarginNow();
        // Only an exact match with widest_ marks the widest item as going.
        if (TextWidth(item(row)->text()) == widest_)
            widestGoing_ = true;
    }
}

void TKyvCustomListBox::ItemsGone()
{
    if (!widestGoing_)
        return;
    widestGoing_ = false;
    // rowsRemoved arrives after the items are gone, so the rescan sees only the rows that remain.
    widest_ = WidestNow();
    if (useScrollBar_)
        SetExtent(widest_ + margin_);
}

void TKyvCustomListBox::ItemsEmptied()
{
    // A reset empties the extent whether or not the scroll bar is in use.
    widest_ = 0;
    SetExtent(0);
}

void TKyvCustomListBox::ItemsEdited(int first, int last)
{
    // An item whose text grows in place widens the range like a newly added one.
    ItemsInserted(first, last);
}

void TKyvCustomListBox::SetUseScrollBar(bool value)
{
    if (value == useScrollBar_)
        return;
    useScrollBar_ = value;
    // widest_ is tracked even while off, so turning the bar on restores the right extent at once.
    SetExtent(value ? widest_ + margin_ : 0);
}

bool TKyvCustomListBox::IsMultiSelect() const
{
    return selectionMode() == QAbstractItemView::MultiSelection
        || selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TKyvCustomListBox::SelectRange(int first, int last, bool select)
{
    // The selection covers rows first..last inclusive.
    const QItemSelection range(model()->index(first, 0), model()->index(last, 0));
    selectionModel()->select(range, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void TKyvCustomListBox::SelectAll()
{
    if (IsMultiSelect() && count() > 0)
        SelectRange(0, count() - 1, true);
}

void TKyvCustomListBox::UnselectAll()
{
    if (IsMultiSelect() && count() > 0)
        SelectRange(0, count() - 1, false);
}

void TKyvCustomListBox::InvertSelection()
{
    if (!IsMultiSelect() || count() == 0)
        return;
    QList<int> selected;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selected.append(index.row());
    // Sorting lets consecutive selected rows be grouped into runs below.
    std::sort(selected.begin(), selected.end());
    if (selected.isEmpty()) {
        SelectAll();
        return;
    }
    if (selected.size() == count()) {
        UnselectAll();
        return;
    }
    // Everything is selected, then each run of selected rows is deselected. Example: six rows with
    // {1,2,4} selected deselects 1..2 and then 4..4, leaving {0,3,5}.
    SelectAll();
    for (qsizetype start = 0; start < selected.size();) {
        qsizetype end = start;
        while (end + 1 < selected.size() && selected[end + 1] == selected[end] + 1)
            ++end;
        SelectRange(selected[start], selected[end], false);
        start = end + 1;
    }
}

bool TKyvCustomListBox::ShowItemHint(int index) const
{
    // The check-box width is added because it takes room beside the text.
    return TextWidth(item(index)->text()) + CheckBoxWidth() > ClientWidth();
}

QString TKyvCustomListBox::ItemHintText(int index) const
{
    return item(index)->text();
}

QString TKyvCustomListBox::ItemHint(const QPoint& position, QRect* area) const
{
    // The position is in viewport coordinates, because viewportEvent passes the help event's
    // position.
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) {
        if (area)
            *area = QRect();
        return QString();
    }
    if (area)
        *area = visualRect(index);
    return ShowItemHint(index.row()) ? ItemHintText(index.row()) : QString();
}

bool TKyvCustomListBox::viewportEvent(QEvent* event)
{
    // A tooltip set on the widget itself takes precedence, and only tooltip events without one are
    // handled here.
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty())
        return QListWidget::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QRect area;
    const QString hint = ItemHint(help->pos(), &area);
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), hint, viewport(), area);
    // The event counts as handled, whether a tip was shown or hidden.
    return true;
}
