// Group sort on 2^20 elements: ascending and descending must cost about the
// same (descending within 1.2x of ascending), for keys alone and for
// int keys with float values.

#include "opencl_sort_impl.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

// 1,048,576 elements.
constexpr uint32_t COUNT = 1u << 20;

std::vector<float> randomFloats()
{
    // The fixed seed gives both directions the same input, so their times can be compared.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> distribution(-1000.0f, 1000.0f);
    std::vector<float> values(COUNT);
    for (float& v : values)
        v = distribution(random);
    return values;
}

std::vector<int32_t> randomInts()
{
    std::mt19937 random(2);
    std::vector<int32_t> values(COUNT);
    // Keys lie in 0 to 99999, so over 2^20 elements each value occurs about ten times and the sort
    // meets many equal keys.
    for (int32_t& v : values)
        v = int32_t(random() % 100000);
    return values;
}

void SortFloatKeys(benchmark::State& state)
{
    const bool descending = state.range(0) != 0;
    const std::vector<float> input = randomFloats();
    std::vector<float> keys;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The sort works in place, so the unsorted input is restored before each run; otherwise
        // later iterations would sort sorted data. The copy is kept out of the timing.
        keys = input;
        state.ResumeTiming();
        __ocl_sort_float(keys.data(), COUNT, descending);
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * COUNT);
}
BENCHMARK(SortFloatKeys)->Arg(0)->Arg(1)->ArgName("descending")->Unit(benchmark::kMillisecond);

void SortIntFloatPairs(benchmark::State& state)
{
    const bool descending = state.range(0) != 0;
    const std::vector<int32_t> inputKeys = randomInts();
    const std::vector<float> inputValues = randomFloats();
    std::vector<int32_t> keys;
    std::vector<float> values;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Keys and values are both restored, because the sort reorders the values along with their
        // keys.
        keys = inputKeys;
        values = inputValues;
        state.ResumeTiming();
        __ocl_sort_int_float(keys.data(), values.data(), COUNT, descending);
        benchmark::DoNotOptimize(keys.data());
        benchmark::DoNotOptimize(values.data());
    }
    // Counts one item per key/value pair, so the rate compares with that of the keys-only sort.
    state.SetItemsProcessed(int64_t(state.iterations()) * COUNT);
}
BENCHMARK(SortIntFloatPairs)->Arg(0)->Arg(1)->ArgName("descending")->Unit(benchmark::kMillisecond);

} // namespace
