#pragma once
#include <cstdint>

#include "stub/RandomPool.h"

// The order in which the slide show goes through the saver's pictures: at random without repeats, in
// order, in order from the picture shown last, or in order from a random picture.
class TSlideOrder {
public:
    TSlideOrder(int count, int displayOrder, int lastDisplayed, std::uint32_t seed);

    // The index of the next picture; -1 when there are no pictures.
    int Next();
    // The index shown last (before the first Next, where the order starts from).
    int Current() const { return FCurrent; }

private:
    std::uint32_t FCount;
    int FDisplayOrder;
    std::int32_t FCurrent;
    bool FStarted = false;
    TRandomPool FPool;
};
