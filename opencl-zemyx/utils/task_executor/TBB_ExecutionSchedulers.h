#pragma once

#include "ITaskExecutor.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Zemyx::OpenCL::TaskExecutor
{

class base_command_list;

/// An executor runs a TBB parallel loop over work-groups [begin, end) of a
/// task set, with one range class, body and partitioner.
using ExecutorFunction = void (*)(const size_t* begin, const size_t* end, size_t grain, ITaskSet& taskSet,
                                  base_command_list& list);

/// Indexed by scheduler * 4 + shape, then by dimension count - 1; entries 12
/// to 15 are null.
extern const ExecutorFunction* const g_executor[16];

/// The NUMA split: the highest dimension with more than one group is cut into
/// one contiguous slice per node when it has more groups than there are
/// nodes. False when no split happens.
bool ComputeNumaSlices(const size_t* counts, unsigned int dims, size_t nodes,
                       std::vector<std::array<size_t, 3>>& begin, std::vector<std::array<size_t, 3>>& end);

namespace TBB_ExecutionSchedulers
{
/// Runs a task set on a list: Init, the parallel loop (split over NUMA nodes
/// when enabled and allowed), Finish. Answers Finish's answer, or false when
/// the task set did not start (then Finish(1) was called).
bool parallel_execute(base_command_list& list, const SharedPtr<ITaskSet>& taskSet);
} // namespace TBB_ExecutionSchedulers

} // namespace Zemyx::OpenCL::TaskExecutor
