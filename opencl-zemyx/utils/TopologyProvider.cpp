#include "TopologyProvider.h"

#include <hwloc.h>

#include <atomic>
#include <mutex>
#include <sched.h>
#include <unistd.h>

namespace Zemyx::OpenCL::Utils
{

namespace
{

std::vector<unsigned int> ToList(hwloc_const_bitmap_t set)
{
    std::vector<unsigned int> list;
    if (set == nullptr || hwloc_bitmap_weight(set) < 0) // infinite sets describe no processors
        return list;
    for (int i = hwloc_bitmap_first(set); i != -1; i = hwloc_bitmap_next(set, i))
        list.push_back(static_cast<unsigned int>(i));
    return list;
}

/// Owns the topology for the time the description is built from it.
class HwlocTopology
{
public:
    HwlocTopology()
    {
        if (hwloc_topology_init(&m_topology) != 0)
        {
            m_topology = nullptr;
            return;
        }
        // Only the levels the queries read: packages and cores, groups for the
        // structure; hardware threads and NUMA nodes are always kept.
        hwloc_topology_set_all_types_filter(m_topology, HWLOC_TYPE_FILTER_KEEP_NONE);
        hwloc_topology_set_type_filter(m_topology, HWLOC_OBJ_GROUP,
                                       HWLOC_TYPE_FILTER_KEEP_STRUCTURE);
        hwloc_topology_set_type_filter(m_topology, HWLOC_OBJ_PACKAGE, HWLOC_TYPE_FILTER_KEEP_ALL);
        hwloc_topology_set_type_filter(m_topology, HWLOC_OBJ_CORE, HWLOC_TYPE_FILTER_KEEP_ALL);
        hwloc_topology_set_flags(m_topology, HWLOC_TOPOLOGY_FLAG_NO_DISTANCES |
                                                 HWLOC_TOPOLOGY_FLAG_NO_MEMATTRS |
                                                 HWLOC_TOPOLOGY_FLAG_NO_CPUKINDS);
        // Discovery from the running system: the components that read a
        // description from a file or a text are excluded. So is the
        // processor-instruction component: it moves the calling thread onto
        // every hardware thread in turn to ask each one (tens of milliseconds
        // apiece on a loaded machine), for cache and core details that the
        // operating system's description gives as well.
        hwloc_topology_set_components(m_topology, HWLOC_TOPOLOGY_COMPONENTS_FLAG_BLACKLIST, "x86");
        hwloc_topology_set_components(m_topology, HWLOC_TOPOLOGY_COMPONENTS_FLAG_BLACKLIST, "xml");
        hwloc_topology_set_components(m_topology, HWLOC_TOPOLOGY_COMPONENTS_FLAG_BLACKLIST,
                                      "synthetic");
        if (hwloc_topology_load(m_topology) != 0)
        {
            hwloc_topology_destroy(m_topology);
            m_topology = nullptr;
        }
    }
    ~HwlocTopology()
    {
        if (m_topology != nullptr)
            hwloc_topology_destroy(m_topology);
    }
    HwlocTopology(const HwlocTopology&) = delete;
    HwlocTopology& operator=(const HwlocTopology&) = delete;

    hwloc_topology_t Get() const { return m_topology; }

private:
    hwloc_topology_t m_topology = nullptr;
};

std::vector<TopologyDescription::Object> ObjectsOfType(hwloc_topology_t topology,
                                                       hwloc_obj_type_t type)
{
    std::vector<TopologyDescription::Object> entries;
    int count = hwloc_get_nbobjs_by_type(topology, type);
    for (int i = 0; i < count; ++i)
    {
        hwloc_obj_t object = hwloc_get_obj_by_type(topology, type, static_cast<unsigned>(i));
        if (object == nullptr)
            continue;
        entries.push_back({object->os_index, ToList(object->cpuset)});
    }
    return entries;
}

struct TopologyState
{
    std::mutex mutex;
    std::unique_ptr<ITopologyProvider> provider;
    std::shared_ptr<const TopologyDescription> description;
    std::atomic<unsigned long long> processorCount{0};

    /// Called with the mutex held.
    ITopologyProvider& Provider()
    {
        if (!provider)
            provider = std::make_unique<HwlocTopologyProvider>();
        return *provider;
    }
};

/// Never destroyed, so that queries from threads still running at exit find it.
TopologyState& State()
{
    static TopologyState* state = new TopologyState;
    return *state;
}

} // namespace

TopologyDescription HwlocTopologyProvider::Load()
{
    TopologyDescription description;
    HwlocTopology topology;
    hwloc_topology_t topo = topology.Get();
    if (topo == nullptr)
        return description;

    hwloc_bitmap_t processSet = hwloc_bitmap_alloc();
    if (processSet != nullptr)
    {
        if (hwloc_get_cpubind(topo, processSet, HWLOC_CPUBIND_PROCESS) != 0)
            hwloc_bitmap_copy(processSet, hwloc_topology_get_allowed_cpuset(topo));
        description.processCpuSet = ToList(processSet);
        hwloc_bitmap_free(processSet);
    }

    description.packages = ObjectsOfType(topo, HWLOC_OBJ_PACKAGE);
    description.coreCount = hwloc_get_nbobjs_by_type(topo, HWLOC_OBJ_CORE);
    description.hardwareThreadCount = hwloc_get_nbobjs_by_type(topo, HWLOC_OBJ_PU);
    description.numaNodes = ObjectsOfType(topo, HWLOC_OBJ_NUMANODE);
    return description;
}

unsigned long long HwlocTopologyProvider::GetNumberOfProcessors()
{
    cpu_set_t mask; // 1024 processors
    CPU_ZERO(&mask);
    if (sched_getaffinity(getpid(), sizeof(mask), &mask) != 0)
        return 0;
    return static_cast<unsigned long long>(CPU_COUNT(&mask));
}

void SetTopologyProvider(std::unique_ptr<ITopologyProvider> provider)
{
    TopologyState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.provider)
        state.provider->Release();
    state.provider = std::move(provider);
    state.description.reset();
    state.processorCount.store(0, std::memory_order_relaxed);
}

std::shared_ptr<const TopologyDescription> GetTopologyDescription()
{
    TopologyState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.description)
        state.description = std::make_shared<const TopologyDescription>(state.Provider().Load());
    return state.description;
}

unsigned long long GetProviderNumberOfProcessors()
{
    TopologyState& state = State();
    unsigned long long count = state.processorCount.load(std::memory_order_relaxed);
    if (count != 0)
        return count;
    std::lock_guard<std::mutex> lock(state.mutex);
    count = state.Provider().GetNumberOfProcessors();
    state.processorCount.store(count, std::memory_order_relaxed);
    return count;
}

void ReleaseTopology()
{
    TopologyState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.description.reset();
    if (state.provider)
        state.provider->Release();
}

} // namespace Zemyx::OpenCL::Utils
