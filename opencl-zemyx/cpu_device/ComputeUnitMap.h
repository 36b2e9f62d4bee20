#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zemyx::OpenCL::CPUDevice
{

/// Everything the compute-unit map depends on, gathered from the process and
/// the machine by the device (or written by a test).
struct ComputeUnitMapInput
{
    /// Processor count n of the device.
    uint32_t numProcessors = 0;
    /// Processors of the process affinity mask, ascending.
    std::vector<uint32_t> affinityMask;
    uint32_t sockets = 0;
    uint32_t numaNodes = 0;
    bool hyperThreading = false;
    /// Processor list of each NUMA node; a missing entry is a node whose list
    /// cannot be read.
    std::vector<std::vector<uint32_t>> nodeProcessors;
    std::unordered_map<uint32_t, uint32_t> processorToSocket;
    /// SYCL_CPU_CU_AFFINITY (or its alias), when set.
    bool affinityGiven = false;
    std::string affinity;
    /// SYCL_CPU_PLACES (or its alias), when set.
    bool placesGiven = false;
    std::string places;
    /// The task executor's maximum number of concurrent threads.
    uint32_t maxThreads = 0;
};

struct ComputeUnitMapResult
{
    /// Entry i is the processor compute unit i stands for.
    std::vector<uint32_t> map;
    bool pinMasterAllowed = false;
    /// Texts for reportWarning, in order.
    std::vector<std::string> warnings;
};

/// Decides which processor each compute unit stands for: the affinity mask
/// first, then close, spread or master placement over sockets, NUMA domains,
/// cores or hardware threads. A pure function of its input.
ComputeUnitMapResult calculateComputeUnitMap(const ComputeUnitMapInput& input);

/// Gathers the input from the environment, the process mask and the topology.
ComputeUnitMapInput GatherComputeUnitMapInput(uint32_t numProcessors, uint32_t maxThreads);

} // namespace Zemyx::OpenCL::CPUDevice
