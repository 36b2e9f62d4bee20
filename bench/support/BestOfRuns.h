// The best time of a benchmark's runs of one blocking action, each timed by
// hand (the benchmark uses manual time), after one untimed run that pays for
// lazy set-up.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

/// Times `launch` (one blocking run that returns false on failure) over the
/// state's iterations and returns the best; 0 after a failure, which the
/// state then reports.
template <class Launch> double TimeRuns(benchmark::State& state, Launch launch)
{
    if (!launch())
    {
        state.SkipWithError("launch failed");
        return 0;
    }
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!launch())
        {
            state.SkipWithError("launch failed");
            return 0;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    return best;
}
