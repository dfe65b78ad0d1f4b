#include "stub/RandomPool.h"

#include "platform/RandomSeed.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/random/linear_congruential.hpp>
#include <boost/random/uniform_int.hpp>

struct TRandomPoolImpl {
    // The not-yet-drawn items of the round are the first `remaining` entries; the drawn ones follow.
    std::vector<std::uint32_t> items;
    std::uint32_t remaining = 0;
    boost::minstd_rand engine;

    explicit TRandomPoolImpl(std::uint32_t seed) : engine(seed == 0 ? 1 : seed) {}

    std::uint32_t draw()
    {
        if (remaining <= 1)
            return 0;
        boost::uniform_int<std::uint32_t> position(0, remaining - 1);
        return position(engine);
    }
};

TRandomPool::TRandomPool() : FImpl(std::make_shared<TRandomPoolImpl>(platform::NewSeed()))
{
}

TRandomPool::TRandomPool(std::uint32_t Count, std::uint32_t Seed) : FImpl(std::make_shared<TRandomPoolImpl>(Seed))
{
    FImpl->items.resize(Count);
    Reset();
    FImpl->remaining = Count;
}

void TRandomPool::Add(std::uint32_t Item)
{
    FImpl->items.push_back(Item);
    FImpl->remaining = static_cast<std::uint32_t>(FImpl->items.size());
}

void TRandomPool::Reset()
{
    for (std::uint32_t i = 0; i < FImpl->items.size(); ++i)
        FImpl->items[i] = i;
}

std::uint32_t TRandomPool::Count() const { return static_cast<std::uint32_t>(FImpl->items.size()); }

std::uint32_t TRandomPool::Next()
{
    TRandomPoolImpl& pool = *FImpl;
    if (pool.items.empty())
        throw std::logic_error("TRandomPool::Next: the pool holds no items");
    if (pool.items.size() == 1)
        return pool.items.front();
    const bool startsRound = pool.remaining == 0;
    if (startsRound)
        pool.remaining = static_cast<std::uint32_t>(pool.items.size());
    std::uint32_t c = pool.draw();
    // The item that ended the last round sits at index 0; keeping the first draw off it avoids a repeat.
    while (startsRound && pool.remaining >= 2 && c == 0)
        c = pool.draw();
    --pool.remaining;
    std::swap(pool.items[c], pool.items[pool.remaining]);
    return pool.items[pool.remaining];
}
