#pragma once

#include <memory>
#include <vector>

namespace Zemyx::OpenCL::Utils
{

/// A snapshot of the machine as the topology queries of SystemInfo.h see it.
/// Processor numbers are operating-system indices; every list is ascending.
struct TopologyDescription
{
    /// A package or a NUMA node: its operating-system index and its processors.
    struct Object
    {
        unsigned int osIndex = 0;
        std::vector<unsigned int> processors;
    };

    /// Packages in logical order; empty when the topology has no package level.
    std::vector<Object> packages;
    /// Core and hardware-thread counts of the whole machine (not only the
    /// process's share): 0 when the type is absent, -1 when its objects lie at
    /// several depths.
    int coreCount = 0;
    int hardwareThreadCount = 0;
    /// NUMA nodes in logical order; empty when the NUMA level is missing or
    /// ambiguous.
    std::vector<Object> numaNodes;
    /// Processors the process was bound to when the topology was loaded.
    std::vector<unsigned int> processCpuSet;
};

/// Where the topology queries get the machine's description from. The default
/// provider reads the real machine through hwloc; tests install their own to
/// describe machines other than the one they run on.
class ITopologyProvider
{
public:
    virtual ~ITopologyProvider() = default;

    /// Describes the machine; called on the first topology query.
    virtual TopologyDescription Load() = 0;

    /// Number of processors in the process's affinity mask; 0 when unknown.
    virtual unsigned long long GetNumberOfProcessors() = 0;

    /// Releases whatever Load acquired.
    virtual void Release() {}
};

/// The hwloc-backed provider: loads the topology from the operating system
/// with only packages, cores, groups, hardware threads and NUMA nodes kept.
/// The hwloc topology lives only while Load builds the description from it.
class HwlocTopologyProvider : public ITopologyProvider
{
public:
    TopologyDescription Load() override;
    unsigned long long GetNumberOfProcessors() override;
};

/// Replaces the provider the topology queries answer from, dropping every value
/// derived from the previous one; a null provider restores the hwloc-backed
/// one. Meant for tests: call it while no topology query runs.
void SetTopologyProvider(std::unique_ptr<ITopologyProvider> provider);

/// The current description, loaded from the provider on first use. The pointer
/// stays valid for as long as the caller holds it.
std::shared_ptr<const TopologyDescription> GetTopologyDescription();

/// Processor count of the current provider, cached once non-zero.
unsigned long long GetProviderNumberOfProcessors();

/// Drops the description and lets the provider release its resources.
void ReleaseTopology();

} // namespace Zemyx::OpenCL::Utils
