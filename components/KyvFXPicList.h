#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <boost/noncopyable.hpp>

class TKyvFXImageCore;
class TKyvFXPictureList;
struct TFXPictureCut;

// One cell's picture: the whole picture, or only the parts of it that reach the screen (a cut, see
// KyvFXPictureCut.h). An item "holds a graphic" when it has either; every change of it is reported to the
// owning list.
class TKyvFXPictureItem : boost::noncopyable {
public:
    // The whole picture; null for an empty item and for one that holds a cut.
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    // The cut the item holds instead of a whole picture, or null.
    const std::shared_ptr<const TFXPictureCut>& Cut() const { return cut_; }
    void SetCut(std::shared_ptr<const TFXPictureCut> cut);
    // The picture's own size, also when only a cut of it is held; the layout goes by it.
    QSize Size() const;
    // Copies the picture of `source`; a null source empties this item. Reports a change either way.
    void Assign(const TKyvFXPictureItem* source);
    bool HasGraphic() const { return !picture_.isNull() || cut_ != nullptr; }
    TKyvFXPictureList& Collection() const { return *collection_; }

private:
    friend class TKyvFXPictureList;
    explicit TKyvFXPictureItem(TKyvFXPictureList& collection) : collection_(&collection) {}

    TKyvFXPictureList* collection_;
    QImage picture_;
    std::shared_ptr<const TFXPictureCut> cut_;
};

// The pictures of one FX image, one item per grid cell in row-major order. Adding, deleting, clearing and
// changing an item fire OnChange once, or once at the outermost EndUpdate when inside an update bracket.
class TKyvFXPictureList : boost::noncopyable {
public:
    explicit TKyvFXPictureList(TKyvFXImageCore* owner = nullptr) : owner_(owner) {}

    TKyvFXImageCore* Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }

    // Appends an empty item.
    TKyvFXPictureItem& Add();
    // Appends an item holding a copy of `picture`.
    TKyvFXPictureItem& AddPicture(const QImage& picture);
    // The item or picture at `index`; std::out_of_range outside the list.
    TKyvFXPictureItem& Items(int index);
    const TKyvFXPictureItem& Items(int index) const;
    const QImage& GetPicture(int index) const { return Items(index).Picture(); }
    void SetPicture(int index, const QImage& picture) { Items(index).SetPicture(picture); }

    // std::out_of_range outside the list.
    void Delete(int index);
    void Clear();
    // Makes this list hold copies of the source's pictures (and cuts), in order, with one change notice.
    void Assign(const TKyvFXPictureList& source);

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    bool Updating() const { return updateCount_ > 0; }
    // The list's update step: fires OnChange unless inside an update bracket.
    void Update(TKyvFXPictureItem* item);

    std::function<void(TKyvFXPictureList& sender)> OnChange;

private:
    void Changed() { Update(nullptr); }

    TKyvFXImageCore* owner_;
    std::vector<std::unique_ptr<TKyvFXPictureItem>> items_;
    int updateCount_ = 0;
};
