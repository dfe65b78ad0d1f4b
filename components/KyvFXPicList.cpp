#include "components/KyvFXPicList.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "components/KyvFXPictureCut.h"

void TKyvFXPictureItem::SetPicture(const QImage& picture)
{
    picture_ = picture;
    cut_.reset();
    collection_->Update(this);
}

void TKyvFXPictureItem::SetCut(std::shared_ptr<const TFXPictureCut> cut)
{
    picture_ = QImage();
    cut_ = std::move(cut);
    collection_->Update(this);
}

QSize TKyvFXPictureItem::Size() const
{
    return cut_ ? cut_->FullSize : picture_.size();
}

void TKyvFXPictureItem::Assign(const TKyvFXPictureItem* source)
{
    picture_ = source != nullptr ? source->picture_ : QImage();
    cut_ = source != nullptr ? source->cut_ : nullptr;
    collection_->Update(this);
}

TKyvFXPictureItem& TKyvFXPictureList::Add()
{
    items_.push_back(std::unique_ptr<TKyvFXPictureItem>(new TKyvFXPictureItem(*this)));
    Changed();
    return *items_.back();
}

TKyvFXPictureItem& TKyvFXPictureList::AddPicture(const QImage& picture)
{
    BeginUpdate();
    TKyvFXPictureItem* item = nullptr;
    try {
        item = &Add();
        item->SetPicture(picture);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return *item;
}

TKyvFXPictureItem& TKyvFXPictureList::Items(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *items_[static_cast<std::size_t>(index)];
}

const TKyvFXPictureItem& TKyvFXPictureList::Items(int index) const
{
    return const_cast<TKyvFXPictureList*>(this)->Items(index);
}

void TKyvFXPictureList::Delete(int index)
{
    Items(index);
    items_.erase(items_.begin() + index);
    Changed();
}

void TKyvFXPictureList::Clear()
{
    if (items_.empty())
        return;
    items_.clear();
    Changed();
}

void TKyvFXPictureList::Assign(const TKyvFXPictureList& source)
{
    if (&source == this)
        return;
    // Copy first, so a list assigned from itself through an alias or a failing copy leaves this one intact.
    std::vector<std::pair<QImage, std::shared_ptr<const TFXPictureCut>>> pictures;
    pictures.reserve(source.items_.size());
    for (const auto& item : source.items_)
        pictures.emplace_back(item->Picture(), item->Cut());
    BeginUpdate();
    items_.clear();
    for (auto& [picture, cut] : pictures) {
        items_.push_back(std::unique_ptr<TKyvFXPictureItem>(new TKyvFXPictureItem(*this)));
        items_.back()->picture_ = picture;
        items_.back()->cut_ = std::move(cut);
    }
    EndUpdate();
}

void TKyvFXPictureList::EndUpdate()
{
    if (updateCount_ > 0)
        --updateCount_;
    Changed();
}

void TKyvFXPictureList::Update(TKyvFXPictureItem*)
{
    if (updateCount_ == 0 && OnChange)
        OnChange(*this);
}
