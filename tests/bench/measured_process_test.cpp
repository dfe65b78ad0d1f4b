#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include <unistd.h>

#include "bench/MeasuredProcess.h"

namespace {

// A child's peak is its own: memory this process once held, and has given back, does not count towards it.
TEST(RunProcess, ChildsPeakLeavesOutTheCallersEarlierPeak)
{
    if (::access("/proc/self/clear_refs", W_OK) != 0)
        GTEST_SKIP() << "this kernel lets no process reset its memory high-water mark";
    {
        constexpr std::size_t kBytes = std::size_t(300) << 20;
        const std::unique_ptr<char[]> held(new char[kBytes]);
        volatile char* pages = held.get();
        for (std::size_t at = 0; at < kBytes; at += 4096)
            pages[at] = 1;
    }
    const ProcessRun run = RunProcess({"/bin/true"});
    ASSERT_TRUE(run.succeeded);
    EXPECT_LT(run.peakMegabytes, 100);
}

// A child's processor time is what it spent working, not the time that passed: a sleeping child spends
// next to none, a busy one some, and never more than passed on its one thread.
TEST(RunProcess, ChildsProcessorTimeIsItsWorkNotItsWait)
{
    const ProcessRun sleeping = RunProcess({"/bin/sleep", "0.3"});
    ASSERT_TRUE(sleeping.succeeded);
    EXPECT_GE(sleeping.milliseconds, 300);
    EXPECT_LT(sleeping.cpuMilliseconds, 100);

    const ProcessRun busy = RunProcess({"/bin/sh", "-c", "i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done"});
    ASSERT_TRUE(busy.succeeded);
    EXPECT_GT(busy.cpuMilliseconds, 20);
    EXPECT_LE(busy.cpuMilliseconds, busy.milliseconds + 10);
}

} // namespace
