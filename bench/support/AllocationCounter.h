#pragma once

// Counts the calls of the global operator new (every form) in a benchmark
// process: linking the counter replaces the operators for the whole
// executable. Deletes are not counted.

#include <cstdint>

namespace BenchSupport
{

/// Allocations through operator new since the process started.
uint64_t AllocationCount();

} // namespace BenchSupport
