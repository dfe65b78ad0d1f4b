#pragma once
#include <QListWidget>
#include <QString>

// A list box whose horizontal scroll range follows its widest item, whose clipped items show their full
// text as a hint, and whose multi-selection lists can select all, none or the inverse.
class TKyvCustomListBox : public QListWidget {
    Q_OBJECT

public:
    explicit TKyvCustomListBox(QWidget* owner = nullptr);
    ~TKyvCustomListBox() override;

    bool UseScrollBar() const { return useScrollBar_; }
    void SetUseScrollBar(bool value);

    void SelectAll();
    void UnselectAll();
    void InvertSelection();

    virtual bool ShowItemHint(int index) const;
    virtual QString ItemHintText(int index) const;

    // The width the list scrolls over horizontally; 0 keeps the list from scrolling sideways.
    int HorizontalExtent() const { return extent_; }
    // The hint a hint request at a viewport point finds: empty for none. area gets the rectangle the
    // answer holds for (empty when no item is there, so every move asks again).
    QString ItemHint(const QPoint& position, QRect* area = nullptr) const;

protected:
    // Extra width each item takes besides its text (the check box of a check list).
    virtual int CheckBoxWidth() const { return 0; }
    int TextWidth(const QString& text) const;
    // The width inside the frame and beside the vertical scroll bar.
    int ClientWidth() const;

    void updateGeometries() override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool IsMultiSelect() const;
    void SelectRange(int first, int last, bool select);
    int ExtentMarginNow() const;
    void SetExtent(int extent);
    int WidestNow() const;
    void ItemsInserted(int first, int last);
    void ItemsAboutToGo(int first, int last);
    void ItemsGone();
    void ItemsEmptied();
    void ItemsEdited(int first, int last);

    // The model outlives this part of the object: the base class deletes it and it signals meanwhile.
    QList<QMetaObject::Connection> modelConnections_;
    bool useScrollBar_ = true;
    int widest_ = 0;
    int margin_ = 0;
    int extent_ = 0;
    bool widestGoing_ = false;
};

// The published list box.
class TKyvListBox : public TKyvCustomListBox {
    Q_OBJECT

public:
    explicit TKyvListBox(QWidget* owner = nullptr) : TKyvCustomListBox(owner) {}
};
