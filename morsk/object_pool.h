#pragma once
// Random draws without repetition: every item once per round, in random order.

#include <boost/random/linear_congruential.hpp>
#include <boost/random/uniform_int.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace morsk {

// Thrown by value when a pool without items is asked for one.
struct exception_empty_pool {};

// Hands out the items put into it in random order, each once per round, and starts the next round
// by itself. The item drawn last in a round counts as the first draw of the next one, so the same
// entry never comes twice in a row.
// Not the stub's TRandomPool: here the item that ends a round also opens the next, and copies draw apart.
template <class T>
class object_pool {
public:
    // Every caller passes the current time in seconds.
    explicit object_pool(std::int32_t seedValue)
        : engine_(1)
    {
        seed(seedValue);
    }

    int size() const { return static_cast<int>(items_.size()); }

    // Appends the item; the round starts again over all items, those already drawn included.
    void push(const T& item)
    {
        items_.push_back(item);
        remaining_ = static_cast<int>(items_.size());
    }

    // A seed of 0 is outside the contract; the generator turns it into 1.
    void seed(std::int32_t value) { engine_.seed(static_cast<std::uint32_t>(value)); }

    // Returns a reference into the pool that stays valid until the next push. Constant time, no
    // allocation, at most one random number per draw.
    T& draw()
    {
        const int count = size();
        if (count == 0)
            throw exception_empty_pool();
        if (count == 1)
            return items_.front();

        int pick = 0;
        if (remaining_ == 1) {
            // The last undrawn item ends this round and opens the next one.
            remaining_ = count;
        } else {
            boost::uniform_int<int> position(0, remaining_ - 1);
            pick = position(engine_);
        }
        --remaining_;
        std::swap(items_[pick], items_[remaining_]);
        return items_[remaining_];
    }

private:
    std::vector<T> items_;
    int remaining_ = 0; // items_[0 .. remaining_-1] are still undrawn in this round
    // The distribution takes the engine by reference at each draw, so a copied or assigned pool
    // always draws from its own engine and never from the one it was copied from.
    boost::random::minstd_rand engine_;
};

} // namespace morsk
