// Page faults of a benchmark's loop, reported per iteration. A run whose
// heap went back to the system at an analysis' teardown faults it in again
// at the next iteration: that shows here as thousands of faults instead of
// a few, and explains a time that jumps with an unchanged instruction count.

#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

/// Minor page faults of the process so far.
inline long MinorPageFaults()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

/// Counts from its making to `report`, which sets the row's "page_faults"
/// counter to the faults per iteration.
class PageFaultCount {
public:
  PageFaultCount() : start_(MinorPageFaults()) {}
  void report(benchmark::State& state) const
  {
    state.counters["page_faults"] = benchmark::Counter(
        static_cast<double>(MinorPageFaults() - start_), benchmark::Counter::kAvgIterations);
  }

private:
  long start_;
};
