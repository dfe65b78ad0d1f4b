#include "stub/SlideOrder.h"

namespace {

constexpr int orderRandom = 0;
constexpr int orderFromLast = 2;
constexpr int orderFromRandom = 3;

} // namespace

TSlideOrder::TSlideOrder(int count, int displayOrder, int lastDisplayed, std::uint32_t seed)
    : FCount(count > 0 ? static_cast<std::uint32_t>(count) : 0u),
      FDisplayOrder(displayOrder),
      FCurrent(-1),
      FPool(FCount, seed)
{
    // One before the last shown, so that the show starts with it again; the arithmetic wraps like the
    // unsigned index arithmetic below.
    if (displayOrder == orderFromLast)
        FCurrent = static_cast<std::int32_t>(static_cast<std::uint32_t>(lastDisplayed) - 1u);
}

int TSlideOrder::Next()
{
    if (FCount == 0)
        return -1;
    if (!FStarted) {
        FStarted = true;
        if (FDisplayOrder == orderFromRandom && FCurrent == -1)
            FCurrent = static_cast<std::int32_t>(FPool.Next());
    }
    if (FDisplayOrder == orderRandom)
        FCurrent = static_cast<std::int32_t>(FPool.Next());
    else
        FCurrent = static_cast<std::int32_t>((static_cast<std::uint32_t>(FCurrent) + 1u) % FCount);
    return FCurrent;
}
