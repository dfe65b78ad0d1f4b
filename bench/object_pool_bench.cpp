// Drawing from the object pool costs the same whatever the pool's size: 10 million draws each.

#include "morsk/object_pool.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_Draw(benchmark::State& state)
{
    morsk::object_pool<std::uint32_t> pool(12345);
    for (std::int64_t i = 0; i < state.range(0); ++i)
        pool.push(static_cast<std::uint32_t>(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(pool.draw());
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Draw)->Arg(2)->Arg(100)->Arg(10000)->Arg(1000000)->Iterations(10000000);

} // namespace
