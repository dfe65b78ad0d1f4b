#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include "components/KyvCheckListBox.h"
#include "components/KyvDropListBox.h"
#include "components/KyvListBox.h"

namespace {

int textWidth(const TKyvCustomListBox& list, const QString& text)
{
    return QFontMetrics(list.font()).horizontalAdvance(text);
}

// Twice the width the frame takes, while no vertical scroll bar shows.
int margin(const TKyvCustomListBox& list)
{
    return 2 * (list.width() - list.contentsRect().width());
}

const QString kShort = QStringLiteral("short");
const QString kWide = QStringLiteral("a much, much wider item that does not fit into the list at all");

QList<int> selectedRows(const QListWidget& list)
{
    QList<int> rows;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->isSelected())
            rows.append(row);
    return rows;
}

} // namespace

TEST(ListBox, ScrollRangeFollowsTheWidestItem)
{
    TKyvListBox list;
    list.resize(150, 100);
    list.addItem(kShort);
    EXPECT_EQ(list.HorizontalExtent(), textWidth(list, kShort) + margin(list));
    list.addItem(kWide);
    list.addItem(kShort + "x");
    const int wideExtent = textWidth(list, kWide) + margin(list);
    EXPECT_EQ(list.HorizontalExtent(), wideExtent);
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), wideExtent - list.contentsRect().width());

    delete list.takeItem(0);
    EXPECT_EQ(list.HorizontalExtent(), wideExtent) << "removing a narrower item leaves the range";
    delete list.takeItem(0);
    EXPECT_EQ(list.HorizontalExtent(), textWidth(list, kShort + "x") + margin(list));

    list.SetUseScrollBar(false);
    EXPECT_EQ(list.HorizontalExtent(), 0);
    list.addItem(kWide);
    EXPECT_EQ(list.HorizontalExtent(), 0);
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
    list.SetUseScrollBar(true);
    EXPECT_EQ(list.HorizontalExtent(), wideExtent);

    list.clear();
    EXPECT_EQ(list.HorizontalExtent(), 0);
    list.addItem(kShort);
    EXPECT_EQ(list.HorizontalExtent(), textWidth(list, kShort) + margin(list));

    list.addItem(kWide);
    list.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), list.HorizontalExtent() - list.viewport()->width())
        << "the list's own layout keeps the range";
}

TEST(ListBox, CheckListCountsTheCheckBox)
{
    TKyvCheckListBox list;
    list.resize(150, 100);
    list.addItem(kWide);
    EXPECT_GT(list.HorizontalExtent(), textWidth(list, kWide) + margin(list));
    EXPECT_FALSE(list.Checked(0));

    int clicked = -1;
    QObject::connect(&list, &TKyvCheckListBox::OnClickCheck, [&](int index) { clicked = index; });
    list.SetChecked(0, true);
    EXPECT_TRUE(list.Checked(0));
    EXPECT_EQ(clicked, -1) << "setting a check from code is no click";
    list.item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(clicked, 0);
    EXPECT_FALSE(list.Checked(0));
}

TEST(ListBox, SelectionOperations)
{
    struct Case {
        QAbstractItemView::SelectionMode mode;
        int items;
        QList<int> selected;
        QList<int> inverted;
    };
    const Case cases[] = {
        {QAbstractItemView::ExtendedSelection, 6, {1, 2, 4}, {0, 3, 5}},
        {QAbstractItemView::MultiSelection, 4, {}, {0, 1, 2, 3}},
        {QAbstractItemView::MultiSelection, 3, {0, 1, 2}, {}},
        {QAbstractItemView::SingleSelection, 3, {1}, {1}},
        {QAbstractItemView::ExtendedSelection, 0, {}, {}},
    };
    for (const Case& c : cases) {
        TKyvListBox list;
        list.setSelectionMode(c.mode);
        for (int i = 0; i < c.items; ++i)
            list.addItem(QString::number(i));
        for (int row : c.selected)
            list.item(row)->setSelected(true);
        list.InvertSelection();
        EXPECT_EQ(selectedRows(list), c.inverted);
        list.SelectAll();
        const bool multi = c.mode != QAbstractItemView::SingleSelection;
        EXPECT_EQ(selectedRows(list).size(), multi ? c.items : c.inverted.size());
        list.UnselectAll();
        EXPECT_EQ(selectedRows(list).isEmpty(), multi || c.inverted.isEmpty());
    }
}

TEST(ListBox, ClippedItemsHintTheirText)
{
    TKyvListBox list;
    list.resize(150, 200);
    list.addItem(kShort);
    list.addItem(kWide);
    QRect area;
    EXPECT_EQ(list.ItemHint(list.visualItemRect(list.item(1)).center(), &area), kWide);
    EXPECT_EQ(area, list.visualItemRect(list.item(1)));
    EXPECT_EQ(list.ItemHint(list.visualItemRect(list.item(0)).center(), &area), QString());
    EXPECT_EQ(area, list.visualItemRect(list.item(0)));
    EXPECT_EQ(list.ItemHint(QPoint(5, 190), &area), QString());
    EXPECT_TRUE(area.isEmpty());
}

namespace {

void drop(QAbstractScrollArea& target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.viewport(), &drop);
}

QStringList itemsOf(const QListWidget& list)
{
    QStringList items;
    for (int row = 0; row < list.count(); ++row)
        items.append(list.item(row)->text());
    return items;
}

} // namespace

TEST(DropListBox, DropKeepsOnlyLocalFilesMatchingAMask)
{
    const QList<QUrl> urls = {
        QUrl::fromLocalFile("/pics/A.JPG"),          QUrl::fromLocalFile("/pics/readme.txt"),
        QUrl::fromLocalFile("/pics/both.jpg.png"),   QUrl("https://example.org/remote.jpg"),
        QUrl::fromLocalFile("/pics/jpg/photo.jpeg"), QUrl::fromLocalFile("/pics/b.png"),
    };
    struct Case {
        QString mask;
        QStringList offered;
    };
    const Case cases[] = {
        {"*.jpg; *.png", {"/pics/A.JPG", "/pics/both.jpg.png", "/pics/b.png"}},
        {"*.jpg;;*.png", {"/pics/A.JPG", "/pics/both.jpg.png", "/pics/b.png"}},
        {"*.png; b*", {"/pics/both.jpg.png", "/pics/b.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.toStdString());
        TKyvDropListBox list;
        list.SetFileMask(c.mask);
        QStringList offered;
        QList<int> announced;
        QObject::connect(&list, &TKyvDropListBox::OnDroppingFile,
                         [&](const QString& name, bool& accept) {
                             EXPECT_TRUE(accept);
                             offered.append(name);
                         });
        QObject::connect(&list, &TKyvDropListBox::OnDroppedFile, [&](const QString& name, int index) {
            EXPECT_EQ(list.item(index)->text(), name);
            announced.append(index);
        });
        drop(list, urls);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(itemsOf(list), c.offered);
        EXPECT_EQ(announced.size(), c.offered.size());
    }
}

TEST(DropListBox, RefusedFilesAndNoMask)
{
    TKyvDropListBox list;
    list.SetFileMask("*.jpg");
    QObject::connect(&list, &TKyvDropListBox::OnDroppingFile,
                     [](const QString& name, bool& accept) { accept = !name.contains("secret"); });
    int announced = 0;
    QObject::connect(&list, &TKyvDropListBox::OnDroppedFile, [&](const QString&, int) { ++announced; });
    drop(list, {QUrl::fromLocalFile("/a/secret.jpg"), QUrl::fromLocalFile("/a/open.jpg")});
    EXPECT_EQ(itemsOf(list), QStringList{"/a/open.jpg"});
    EXPECT_EQ(announced, 1);

    list.SetFileMask(QString());
    drop(list, {QUrl::fromLocalFile("/a/notes.txt"), QUrl("ftp://host/x.jpg")});
    EXPECT_EQ(itemsOf(list), (QStringList{"/a/open.jpg", "/a/notes.txt"}));
    EXPECT_EQ(announced, 1) << "without masks nothing is announced";

    list.SetAcceptFiles(false);
    drop(list, {QUrl::fromLocalFile("/a/late.txt")});
    EXPECT_EQ(list.count(), 2);
}
