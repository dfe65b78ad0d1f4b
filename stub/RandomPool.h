#pragma once
#include <cstdint>
#include <memory>

struct TRandomPoolImpl;

// Hands out each of its unsigned integers once per round in random order, and never starts a round with the
// item that ended the round before. Copies share one state.
// Not morsk::object_pool, whose item that ends a round also opens the next and whose copies draw apart.
class TRandomPool {
public:
    // No items; the generator takes a fresh seed.
    TRandomPool();
    // Items 0 .. Count - 1, generator seeded with Seed (a seed of 0 is taken as 1).
    TRandomPool(std::uint32_t Count, std::uint32_t Seed);

    // Appends Item; a new round begins with every item available.
    void Add(std::uint32_t Item);
    // Sets every item to its own position.
    void Reset();
    // The next item. Throws std::logic_error when the pool holds no items.
    std::uint32_t Next();

    std::uint32_t Count() const;

private:
    std::shared_ptr<TRandomPoolImpl> impl_;
};
