#include <vector>

#include <gtest/gtest.h>

#include "transitions_recorder.h"

TEST(RotateTransitions, RunFromOldToNewInTwoColours)
{
    std::vector<int> effects;
    for (int n = fxtRotateFromLeft; n <= fxtFoldVert; ++n)
        effects.push_back(n);
    ExpectSolidRuns(effects);
}
