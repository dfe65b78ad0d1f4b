#include "stub/RandomPool.h"

#include "platform/RandomSeed.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/random/linear_congruential.hpp>
#include <boost/random/uniform_int.hpp>

struct TRandomPoolImpl {
    // The not-yet-drawn items of the round are the first `remaining_` entries; the drawn ones follow.
    std::vector<std::uint32_t> items_;
    std::uint32_t remaining_ = 0;
    boost::minstd_rand engine_;

    explicit TRandomPoolImpl(std::uint32_t seed) : engine_(seed == 0 ? 1 : seed) {}

    std::uint32_t draw()
    {
        if (remaining_ <= 1)
            return 0;
        boost::uniform_int<std::uint32_t> position(0, remaining_ - 1);
        return position(engine_);
    }
};

TRandomPool::TRandomPool() : impl_(std::make_shared<TRandomPoolImpl>(platform::NewSeed()))
{
}

TRandomPool::TRandomPool(std::uint32_t Count, std::uint32_t Seed) : impl_(std::make_shared<TRandomPoolImpl>(Seed))
{
    impl_->items_.resize(Count);
    Reset();
    impl_->remaining_ = Count;
}

void TRandomPool::Add(std::uint32_t Item)
{
    impl_->items_.push_back(Item);
    impl_->remaining_ = static_cast<std::uint32_t>(impl_->items_.size());
}

void TRandomPool::Reset()
{
    for (std::uint32_t i = 0; i < impl_->items_.size(); ++i)
        impl_->items_[i] = i;
}

std::uint32_t TRandomPool::Count() const { return static_cast<std::uint32_t>(impl_->items_.size()); }

std::uint32_t TRandomPool::Next()
{
    TRandomPoolImpl& pool = *impl_;
    if (pool.items_.empty())
        throw std::logic_error("TRandomPool::Next: the pool holds no items");
    if (pool.items_.size() == 1)
        return pool.items_.front();
    const bool startsRound = pool.remaining_ == 0;
    if (startsRound)
        pool.remaining_ = static_cast<std::uint32_t>(pool.items_.size());
    std::uint32_t c = pool.draw();
    // The item that ended the last round sits at index 0; keeping the first draw off it avoids a repeat.
    while (startsRound && pool.remaining_ >= 2 && c == 0)
        c = pool.draw();
    --pool.remaining_;
    std::swap(pool.items_[c], pool.items_[pool.remaining_]);
    return pool.items_[pool.remaining_];
}
