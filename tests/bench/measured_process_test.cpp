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

} // namespace
