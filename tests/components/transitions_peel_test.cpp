#include <vector>

#include <gtest/gtest.h>

#include "transitions_recorder.h"

TEST(PeelTransitions, RunFromOldToNewInTwoColours)
{
    std::vector<int> effects{fxtPeelFromLeft, fxtPeelFromRight, fxtPeelFromTop, fxtPeelFromBottom};
    for (int n = fxtRollOnLeft; n <= fxtScrapeOffBottom; ++n)
        effects.push_back(n);
    ExpectSolidRuns(effects);
}
