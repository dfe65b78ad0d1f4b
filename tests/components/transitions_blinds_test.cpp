#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "transitions_recorder.h"

namespace {

std::vector<int> Range(int first, int last)
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

} // namespace

TEST(BandTransitions, RunFromOldToNewInTwoColours)
{
    std::vector<int> effects = Range(fxtBlindsLeft, fxtHorzInterlace + 1);
    const auto blinds = Range(fxtCloseBlindsLeft, fxtPushBlindsBottom);
    effects.insert(effects.end(), blinds.begin(), blinds.end());
    ExpectSolidRuns(effects);
}
