#pragma once

// Counts the calls of the global operator new (every form, the aligned ones
// too) in a benchmark process: linking the counter replaces the operators
// for the whole executable, and the libraries it loads call them as well.
// Deletes are not counted.

#include <cstdint>

namespace BenchSupport
{

/// Allocations through operator new since the process started.
uint64_t AllocationCount();

/// Marks the calling thread as inside or outside a phase whose allocations
/// are counted apart (a kernel's group phase, for instance).
void SetThreadInCountedPhase(bool inside);
/// Allocations made by threads inside their counted phase.
uint64_t CountedPhaseAllocationCount();

} // namespace BenchSupport
