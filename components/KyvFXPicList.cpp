#include "components/KyvFXPicList.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "components/KyvFXPictureCut.h"

void TKyvFXPictureItem::SetPicture(const QImage& picture)
{
    FPicture = picture;
    FCut.reset();
    FCollection->Update(this);
}

void TKyvFXPictureItem::SetCut(std::shared_ptr<const TFXPictureCut> cut)
{
    FPicture = QImage();
    FCut = std::move(cut);
    FCollection->Update(this);
}

QSize TKyvFXPictureItem::Size() const
{
    return FCut ? FCut->FullSize : FPicture.size();
}

void TKyvFXPictureItem::Assign(const TKyvFXPictureItem* source)
{
    FPicture = source != nullptr ? source->FPicture : QImage();
    FCut = source != nullptr ? source->FCut : nullptr;
    FCollection->Update(this);
}

TKyvFXPictureItem& TKyvFXPictureList::Add()
{
    FItems.push_back(std::unique_ptr<TKyvFXPictureItem>(new TKyvFXPictureItem(*this)));
    Changed();
    return *FItems.back();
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
    return *FItems[static_cast<std::size_t>(index)];
}

const TKyvFXPictureItem& TKyvFXPictureList::Items(int index) const
{
    return const_cast<TKyvFXPictureList*>(this)->Items(index);
}

void TKyvFXPictureList::Delete(int index)
{
    Items(index);
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TKyvFXPictureList::Clear()
{
    if (FItems.empty())
        return;
    FItems.clear();
    Changed();
}

void TKyvFXPictureList::Assign(const TKyvFXPictureList& source)
{
    if (&source == this)
        return;
    // Copy first, so a list assigned from itself through an alias or a failing copy leaves this one intact.
    std::vector<std::pair<QImage, std::shared_ptr<const TFXPictureCut>>> pictures;
    pictures.reserve(source.FItems.size());
    for (const auto& item : source.FItems)
        pictures.emplace_back(item->Picture(), item->Cut());
    BeginUpdate();
    FItems.clear();
    for (auto& [picture, cut] : pictures) {
        FItems.push_back(std::unique_ptr<TKyvFXPictureItem>(new TKyvFXPictureItem(*this)));
        FItems.back()->FPicture = picture;
        FItems.back()->FCut = std::move(cut);
    }
    EndUpdate();
}

void TKyvFXPictureList::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TKyvFXPictureList::Update(TKyvFXPictureItem*)
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(*this);
}
