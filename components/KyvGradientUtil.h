#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QImage>

#include "components/GdiDraw.h"
#include "platform/TColor.h"

class QObject;

// A change handler; the sender is the object that changed.
using TNotifyEvent = std::function<void(void* Sender)>;

// A stored direction may be one no name stands for; the int underneath lets it through.
enum TKyvGradientType : int {
    gtNone = 0, gtHorizontal = 1, gtVertical = 2, gtCenter = 3, gtRectangular = 4, gtDiagTopLeft = 5,
    gtDiagBotLeft = 6
};

class TKyvGradientColorList;

// One colour of a gradient; made by its list's Add.
class TKyvGradientColorItem {
public:
    TKyvGradientColorItem(const TKyvGradientColorItem&) = delete;
    TKyvGradientColorItem& operator=(const TKyvGradientColorItem&) = delete;

    platform::TColor GetValue() const { return value_; }
    void SetValue(platform::TColor Value);
    // Copies the value through the writer and reports a change in any case.
    void Assign(const TKyvGradientColorItem& Source);

private:
    friend class TKyvGradientColorList;
    // Joins the list and reports a change of itself.
    explicit TKyvGradientColorItem(TKyvGradientColorList* Collection);
    void Changed();

    TKyvGradientColorList* collection_;
    platform::TColor value_ = 0;
};

// The colours of a gradient. OnChange fires after every add, delete, clear and item change, except between
// BeginUpdate and EndUpdate, after which one notice follows.
class TKyvGradientColorList {
public:
    explicit TKyvGradientColorList(QObject* Owner = nullptr);
    TKyvGradientColorList(const TKyvGradientColorList&) = delete;
    TKyvGradientColorList& operator=(const TKyvGradientColorList&) = delete;

    QObject* GetOwner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TKyvGradientColorItem* Add();
    TKyvGradientColorItem* AddColor(platform::TColor Value);
    void Delete(int Index);
    void Clear();
    TKyvGradientColorItem* GetItem(int Index) const;
    // A bad index throws std::out_of_range.
    platform::TColor GetColor(int Index) const;
    void SetColor(int Index, platform::TColor Value);
    void Assign(const TKyvGradientColorList& Source);

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateCount_ > 0; }

    const TNotifyEvent& GetOnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }

private:
    friend class TKyvGradientColorItem;
    void Insert(TKyvGradientColorItem* Item);
    void Changed();

    QObject* owner_;
    std::vector<std::unique_ptr<TKyvGradientColorItem>> items_;
    int updateCount_ = 0;
    TNotifyEvent onChange_;
};

// A background of one or more colours, painted in one of seven ways.
class TKyvGradient {
public:
    explicit TKyvGradient(QObject* Owner = nullptr);
    virtual ~TKyvGradient();
    TKyvGradient(const TKyvGradient&) = delete;
    TKyvGradient& operator=(const TKyvGradient&) = delete;

    virtual void AssignTo(TKyvGradient& Dest) const;
    virtual void Assign(const TKyvGradient& Source);
    // Paints on Rect of Canvas (clipped to the canvas); an empty colour list or one being updated paints nothing.
    virtual void Paint(QImage& Canvas, const gdi::Rect& Rect) const;

    QObject* GetOwner() const { return owner_; }
    TKyvGradientColorList& GetColors() const { return *colors_; }
    void SetColors(const TKyvGradientColorList& Value) { colors_->Assign(Value); }
    TKyvGradientType GetDirection() const { return direction_; }
    void SetDirection(TKyvGradientType Value);
    const TNotifyEvent& GetOnChange() const { return onChange_; }
    // Installs the handler on the colour list too.
    void SetOnChange(TNotifyEvent Value);

private:
    QObject* owner_;
    std::unique_ptr<TKyvGradientColorList> colors_;
    TKyvGradientType direction_ = gtHorizontal;
    TNotifyEvent onChange_;
};
