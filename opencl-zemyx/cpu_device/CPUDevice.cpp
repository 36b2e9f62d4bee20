/*
 * Runs the host processor as an OpenCL device: it starts and stops the back end, hands out compute
 * units to sub-devices, pins worker threads and passes work to the services that do it. Init
 * builds the program service first, then the memory allocator and the task dispatcher, which are
 * given what came before; Teardown takes all of it down. A command list carries its sub-device,
 * whose first list reserves the units and whose last one returns them. The scoreboard mutex guards
 * the thread and unit tables, and a sub-device's own mutex guards its change between idle and in
 * use.
 */
#include "CPUDevice.h"

#include "ClUtils.h"
#include "ComputeUnitMap.h"
#include "ConfigFile.h"
#include "MemoryAllocator.h"
#include "ProgramConfig.h"
#include "ProgramService.h"
#include "SystemInfo.h"
#include "TaskDispatcher.h"
#include "ThreadUtils.h"

#include <algorithm>
#include <memory>
#include <new>
#include <set>

namespace Zemyx::OpenCL::CPUDevice
{

using namespace TaskExecutor;
using Utils::SharedPtr;

const char* const VENDOR_STRING = "Zemyx(R) Corporation";

namespace
{
/// The one live instance. Creation and the last close are serialised by the
/// framework's device mutex.
std::atomic<CPUDevice*> CPUDeviceInstance{nullptr};

constexpr uint64_t kMiB = 1024ull * 1024ull;
constexpr uint64_t kDefaultLocalMemSize = 0x40000;

CommandListHandle* Handle(cl_dev_cmd_list list) { return static_cast<CommandListHandle*>(list); }
} // namespace

// Built and initialised on the first call, then kept for the life of the process. The object is
// never destroyed, so references to it stay valid even while other statics are being torn down.
CPUDeviceConfig& GetCPUDeviceConfig()
{
    static CPUDeviceConfig* config = [] {
        auto* created = new CPUDeviceConfig();
        created->Initialize(GetConfigFilePath());
        return created;
    }();
    return *config;
}

// Half of global memory, but at least 128 MiB unless the whole memory is smaller. 8 GiB gives 4
// GiB, 200 MiB gives 128 MiB, and 100 MiB gives 100 MiB because of the outer minimum. The two
// branches meet at 256 MiB, where both give 128 MiB.
uint64_t DeriveMaxMemAllocSize(uint64_t globalMemSize)
{
    return std::min(globalMemSize <= 256 * kMiB ? 128 * kMiB : globalMemSize >> 1, globalMemSize);
}

// Zero means that no size is forced. A forced size is cut to global memory: 6 GiB forced on a 4
// GiB device gives 4 GiB.
uint64_t ChooseMaxMemAllocSize(uint64_t forcedMaxMemAllocSize, uint64_t globalMemSize)
{
    return forcedMaxMemAllocSize ? std::min(forcedMaxMemAllocSize, globalMemSize)
                                 : DeriveMaxMemAllocSize(globalMemSize);
}

// The first call fixes the value for the process, so later changes to the configuration have no
// effect. A forced size of zero selects the physical memory size.
uint64_t GetGlobalMemorySize()
{
    static const uint64_t size = [] {
        const uint64_t forced = GetCPUDeviceConfig().GetForcedGlobalMemSize();
        return forced ? forced : Utils::TotalPhysicalSize();
    }();
    return size;
}

uint64_t GetMaxMemAllocSize()
{
    static const uint64_t size = [] {
        return ChooseMaxMemAllocSize(GetCPUDeviceConfig().GetForcedMaxMemAllocSize(), GetGlobalMemorySize());
    }();
    return size;
}

uint64_t GetLocalMemorySize()
{
    static const uint64_t size = [] {
        const uint64_t forced = GetCPUDeviceConfig().GetForcedLocalMemSize();
        return forced ? forced : kDefaultLocalMemSize;
    }();
    return size;
}

// One record shared by the whole process and returned by mutable reference: Init overwrites the
// profiling flag later, so the false set here is only the value before a device is initialised.
ClangFE::CLANG_DEV_INFO& GetCPUDevInfo()
{
    static ClangFE::CLANG_DEV_INFO* info = [] {
        auto* created = new ClangFE::CLANG_DEV_INFO();
        created->sExtensionStrings = CPUDeviceConfig::GetExtensions().c_str();
        created->sOpenCLCFeatureStrings = CPUDeviceConfig::GetOpenCLCFeatures().c_str();
        created->bImageSupport = true;
        created->bHalfSupport = true;
        // Agrees with cl_khr_fp64 and __opencl_c_fp64.
        created->bDoubleSupport = CPUDeviceConfig::IsDoubleSupported();
        created->bEnableSourceLevelProfiling = false;
        return created;
    }();
    return *info;
}

CPUDevice::CPUDevice(cl_uint devId, IOCLFrameworkCallbacks* callbacks, IOCLDevLogDescriptor* logDesc)
    : m_pFrameworkCallBacks(callbacks), m_uiCpuId(devId), m_pLogDescriptor(logDesc)
{
}

CPUDevice::~CPUDevice() = default;

CPUDevice* CPUDevice::GetInstance() { return CPUDeviceInstance.load(); }

// The device is a singleton counted by m_refCount. A later call gets the existing device with its
// count raised; its devId, callbacks and logDesc are ignored and *error is left as it was, so the
// caller presets it. Each successful call needs one clDevCloseDevice.
CPUDevice* CPUDevice::clDevGetInstance(cl_uint devId, IOCLFrameworkCallbacks* callbacks,
                                       IOCLDevLogDescriptor* logDesc, cl_dev_err_code* error)
{
    if (CPUDevice* existing = CPUDeviceInstance.load())
    {
        existing->m_refCount.fetch_add(1);
        return existing;
    }
    auto* device = new (std::nothrow) CPUDevice(devId, callbacks, logDesc);
    if (!device)
    {
        if (error)
            *error = CL_DEV_OUT_OF_MEMORY;
        return nullptr;
    }
    // Published before Init, so GetInstance already returns the device to code that runs during
    // initialisation. Teardown withdraws the pointer again if Init fails.
    CPUDeviceInstance.store(device);
    cl_dev_err_code err = device->Init();
    if (error)
        *error = err;
    if (CL_DEV_FAILED(err))
    {
        device->Teardown();
        return nullptr;
    }
    device->m_refCount.store(1);
    return device;
}

// Brings the parts up in the order of their dependencies and stops at the first failure without
// undoing the earlier steps: clDevGetInstance then calls Teardown, which releases what was made.
cl_dev_err_code CPUDevice::Init()
{
    if (m_pLogDescriptor &&
        m_pLogDescriptor->clLogCreateClient(m_uiCpuId, "CPU Device", &m_iLogHandle) != 0)
    {
        m_iLogHandle = 0;
        return CL_DEV_ERROR_FAIL;
    }
    CPUDeviceConfig& config = GetCPUDeviceConfig();

    {
        // The options object lives only while the back end initialises.
        ProgramConfig options;
        options.InitFromCpuConfig(config);
        if (CL_DEV_FAILED(m_backendWrapper.Init(&options, 0)))
            return CL_DEV_ERROR_FAIL;
    }

    // The record outlives the device, so the flag is written on each Init rather than once.
    GetCPUDevInfo().bEnableSourceLevelProfiling = config.Read<bool>("CL_CONFIG_USE_TESKO", false);
    m_bUseTrapping = config.Read<bool>("CL_CONFIG_USE_TRAPPING", false);
    const uint64_t globalMemSize = GetGlobalMemorySize();
    // The result is not needed here; the call makes the static value be computed now instead of at
    // some later query.
    GetMaxMemAllocSize();

    m_pProgramService = new ProgramService(m_uiCpuId, m_pFrameworkCallBacks, m_pLogDescriptor,
                                           &config, m_backendWrapper.GetBackendFactory());
    if (CL_DEV_FAILED(m_pProgramService->Init()))
        return CL_DEV_ERROR_FAIL;

    QueryHWInfo();

    m_pMemoryAllocator = new MemoryAllocator(m_uiCpuId, m_pLogDescriptor, globalMemSize,
                                             m_pProgramService->GetImageService());
    m_pTaskDispatcher = new TaskDispatcher(static_cast<cl_int>(m_uiCpuId), m_pFrameworkCallBacks,
                                           m_pProgramService, m_pMemoryAllocator, m_pLogDescriptor,
                                           &config, this);
    if (CL_DEV_FAILED(m_pTaskDispatcher->init()))
        return CL_DEV_ERROR_FAIL;
    return CL_DEV_SUCCESS;
}

// Sizes the scoreboard to the processor count and works out which processor each compute unit
// stands for. In m_coreToThread, -1 marks a unit that no thread holds.
cl_dev_err_code CPUDevice::QueryHWInfo()
{
    m_numCores = static_cast<size_t>(Utils::GetNumberOfProcessors());
    {
        std::lock_guard<std::mutex> lock(m_ComputeUnitScoreboardMutex);
        m_threadToCore.reserve(m_numCores);
        m_coreToThread.assign(m_numCores, -1);
        m_coreInUse.assign(m_numCores, false);
    }
    ITaskExecutor* executor = m_pFrameworkCallBacks ? m_pFrameworkCallBacks->clDevGetTaskExecutor() : nullptr;
    const uint32_t maxThreads = executor ? executor->GetMaxNumOfConcurrentThreads() : 1;
    ComputeUnitMapResult result = calculateComputeUnitMap(
        GatherComputeUnitMapInput(static_cast<uint32_t>(m_numCores), maxThreads));
    for (const std::string& warning : result.warnings)
        reportWarning(warning);
    m_pComputeUnitMap.assign(result.map.begin(), result.map.end());
    m_bPinMasterAllowed.store(result.pinMasterAllowed);
    // The processor on which this thread runs now counts as the master's; NotifyAffinity keeps
    // workers off it unless pinning there is allowed.
    m_uiMasterCPUId.store(static_cast<cl_uint>(Utils::GetCpuId()));
    return CL_DEV_SUCCESS;
}

// Ends in delete this, so the object must come from new and no member may be used afterwards. It
// serves both the last close and a failed Init.
void CPUDevice::Teardown()
{
    CPUDevice* self = this;
    CPUDeviceInstance.compare_exchange_strong(self, nullptr);
    // Released while the services still exist, since the release flushes the list.
    if (m_defaultCommandList)
    {
        clDevReleaseCommandList(m_defaultCommandList);
        m_defaultCommandList = nullptr;
    }
    if (m_pLogDescriptor && m_iLogHandle)
        m_pLogDescriptor->clLogReleaseClient(m_iLogHandle);
    m_iLogHandle = 0;
    delete m_pProgramService;
    m_pProgramService = nullptr;
    delete m_pMemoryAllocator;
    m_pMemoryAllocator = nullptr;
    delete m_pTaskDispatcher;
    m_pTaskDispatcher = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_ComputeUnitScoreboardMutex);
        m_pComputeUnitMap.clear();
        m_coreToThread.clear();
        m_coreInUse.clear();
        m_threadToCore.clear();
    }
    m_backendWrapper.Terminate();
    delete this;
}

void CPUDevice::clDevCloseDevice()
{
    if (m_refCount.fetch_sub(1) == 1)
        Teardown();
}

// The old client is released through the old descriptor before that pointer is replaced. A null
// descriptor turns logging off and counts as success. If the new client cannot be created, the
// handle stays 0, so nothing is released for it later.
cl_dev_err_code CPUDevice::clDevSetLogger(IOCLDevLogDescriptor* logDescriptor)
{
    if (m_pLogDescriptor && m_iLogHandle)
        m_pLogDescriptor->clLogReleaseClient(m_iLogHandle);
    m_iLogHandle = 0;
    m_pLogDescriptor = logDescriptor;
    if (m_pLogDescriptor && m_pLogDescriptor->clLogCreateClient(m_uiCpuId, "CPU Device", &m_iLogHandle) != 0)
    {
        m_iLogHandle = 0;
        return CL_DEV_ERROR_FAIL;
    }
    return CL_DEV_SUCCESS;
}

// --- Compute units and pinning ---------------------------------------------

void CPUDevice::clDevGetComputeUnitMap(const cl_uint** map, size_t* count)
{
    if (map)
        *map = m_pComputeUnitMap.data();
    if (count)
        *count = m_numCores;
}

int CPUDevice::GetComputeUnitOfThread(int threadId) const
{
    std::lock_guard<std::mutex> lock(m_ComputeUnitScoreboardMutex);
    auto it = m_threadToCore.find(threadId);
    return it == m_threadToCore.end() ? -1 : it->second;
}

// Records and applies the binding of a thread to a compute unit. computeUnit is an index, and
// m_pComputeUnitMap turns it into the processor number used for pinning. Without relocate the
// thread is simply pinned; with it, a thread already holding the unit trades places with threadId.
// Units out of range are ignored without an error.
void CPUDevice::NotifyAffinity(int threadId, uint32_t computeUnit, bool relocate, bool)
{
    if (computeUnit >= m_numCores || computeUnit >= m_pComputeUnitMap.size())
        return;
    // Workers stay off the master's processor until pinning there is allowed, which clDevPartition
    // does for NUMA partitions.
    if (!m_bPinMasterAllowed.load() && m_pComputeUnitMap[computeUnit] == m_uiMasterCPUId.load())
        return;
    const int unit = static_cast<int>(computeUnit);
    if (!relocate)
    {
        // Always locked: workers entering a sub-device at the same time all
        // insert into the table.
        std::lock_guard<std::mutex> guard(m_ComputeUnitScoreboardMutex);
        // emplace leaves an existing entry alone, so the thread is pinned again only when it is
        // new or its unit changes; a repeated notification for the same unit sets no affinity.
        auto [it, inserted] = m_threadToCore.emplace(threadId, unit);
        if (inserted || it->second != unit)
        {
            it->second = unit;
            clSetThreadAffinityToCore(m_pComputeUnitMap[computeUnit], threadId);
        }
        return;
    }

    std::lock_guard<std::mutex> guard(m_ComputeUnitScoreboardMutex);
    const int current = m_coreToThread[computeUnit];
    if (current == threadId)
        return;
    auto self = m_threadToCore.find(threadId);
    const int oldUnit = self == m_threadToCore.end() ? 0 : self->second;
    // The two tables can disagree, because the path without relocate updates m_threadToCore only.
    // If the recorded holder is no longer bound to this unit, the request is dropped and nothing
    // changes.
    if (current != -1)
    {
        auto other = m_threadToCore.find(current);
        if (other == m_threadToCore.end() || other->second != unit)
            return;
    }
    m_threadToCore[threadId] = unit;
    m_coreToThread[computeUnit] = threadId;
    clSetThreadAffinityToCore(m_pComputeUnitMap[computeUnit], threadId);
    if (current == -1)
    {
        if (oldUnit >= 0 && static_cast<size_t>(oldUnit) < m_coreToThread.size() &&
            m_coreToThread[oldUnit] == threadId)
            m_coreToThread[oldUnit] = -1;
        return;
    }
    // The displaced thread takes over the old unit. With thread 7 on unit 2 and thread 9 on unit
    // 5, moving 7 to 5 leaves 9 on unit 2, and both tables and both affinities change.
    m_threadToCore[current] = oldUnit;
    if (oldUnit == -1)
        clResetThreadAffinityMask(current);
    else
    {
        m_coreToThread[oldUnit] = current;
        clSetThreadAffinityToCore(m_pComputeUnitMap[oldUnit], current);
    }
}

// --- Partitioning -------------------------------------------------------------

namespace
{
SubdeviceDesc* NewDescriptor(uint32_t units)
{
    auto* desc = new SubdeviceDesc();
    desc->uiNumComputeUnits = units;
    return desc;
}

// Deletes the records only. Executor devices already created for them must be shut down by the
// caller first.
void FreeDescriptors(std::vector<SubdeviceDesc*>& descs)
{
    for (SubdeviceDesc* desc : descs)
        delete desc;
    descs.clear();
}
} // namespace

// Works in two modes. With subdevices null it only checks the request and, for equal and NUMA
// partitions, reports the number of sub-devices; otherwise it creates them. *count is both input
// and output: the capacity for equal partitions, the number of entries in param for counts and
// names. Descriptors are gathered in created and reach the caller only once every one has an
// executor device.
cl_dev_err_code CPUDevice::clDevPartition(cl_dev_partition_prop props, cl_uint num_entries,
                                          cl_dev_subdevice_id parentId, cl_uint* count,
                                          void* param, cl_dev_subdevice_id* subdevices)
{
    if (!count || props < CL_DEV_PARTITION_EQUALLY || props > CL_DEV_PARTITION_AFFINITY_NEXT)
        return CL_DEV_INVALID_VALUE;
    if (props != CL_DEV_PARTITION_EQUALLY && props != CL_DEV_PARTITION_BY_COUNTS &&
        props != CL_DEV_PARTITION_BY_NAMES && props != CL_DEV_PARTITION_AFFINITY_NUMA)
        return CL_DEV_INVALID_PROPERTIES;
    auto* parent = static_cast<SubdeviceDesc*>(parentId);
    const size_t avail = parent ? parent->uiNumComputeUnits : m_numCores;
    cl_uint& q = *count;
    std::vector<SubdeviceDesc*> created;

    switch (props)
    {
    case CL_DEV_PARTITION_EQUALLY:
    {
        if (!param)
            return CL_DEV_INVALID_VALUE;
        const size_t u = *static_cast<const size_t*>(param);
        if (u == 0 || u >= avail)
            return CL_DEV_INVALID_VALUE;
        // The remainder stays unused: 10 units in groups of 4 give 2 sub-devices and leave 2 units
        // over.
        const size_t k = avail / u;
        if (!subdevices)
        {
            q = static_cast<cl_uint>(k);
            return CL_DEV_SUCCESS;
        }
        if (k > q)
            return CL_DEV_INVALID_VALUE;
        q = static_cast<cl_uint>(k);
        if (parent && parent->bNamed)
            return CL_DEV_NOT_POSSIBLE_IN_STATE;
        for (size_t i = 0; i < std::min<size_t>(k, num_entries); ++i)
            created.push_back(NewDescriptor(static_cast<uint32_t>(u)));
        break;
    }
    case CL_DEV_PARTITION_BY_COUNTS:
    {
        if (!param)
            return CL_DEV_INVALID_VALUE;
        const size_t* counts = static_cast<const size_t*>(param);
        size_t total = 0;
        for (cl_uint i = 0; i < q; ++i)
        {
            // Compared with what is left rather than by adding first, so a huge count cannot
            // overflow the sum; total never exceeds avail. With 8 units and counts 4, 3, 2 the
            // third is refused, as 2 is more than the 1 left.
            if (counts[i] == 0 || counts[i] > avail - total)
                return CL_DEV_INVALID_VALUE;
            total += counts[i];
        }
        if (!subdevices)
            return CL_DEV_SUCCESS;
        if (parent && parent->bNamed)
            return CL_DEV_NOT_POSSIBLE_IN_STATE;
        for (cl_uint i = 0; i < std::min(q, num_entries); ++i)
            created.push_back(NewDescriptor(static_cast<uint32_t>(counts[i])));
        break;
    }
    case CL_DEV_PARTITION_BY_NAMES:
    {
        const size_t m = q;
        if (!param || m == 0 || m >= avail)
            return CL_DEV_INVALID_VALUE;
        if (!subdevices)
            return CL_DEV_SUCCESS;
        if (parent)
            return CL_DEV_NOT_POSSIBLE_IN_STATE;
        if (num_entries < 1)
            return CL_DEV_INVALID_VALUE;
        const size_t* ids = static_cast<const size_t*>(param);
        std::unique_ptr<SubdeviceDesc> desc(NewDescriptor(static_cast<uint32_t>(m)));
        desc->bNamed = 1;
        desc->pComputeUnits = new uint32_t[m];
        std::set<uint32_t> seen;
        for (size_t j = 0; j < m; ++j)
        {
            // The caller passes processor numbers, while the record stores their positions in the
            // map: with the map 4, 6, 8, id 6 becomes unit 1.
            auto it = std::find(m_pComputeUnitMap.begin(), m_pComputeUnitMap.end(), ids[j]);
            if (it == m_pComputeUnitMap.end())
                return CL_DEV_INVALID_VALUE;
            const uint32_t unit = static_cast<uint32_t>(it - m_pComputeUnitMap.begin());
            // A repeated id would make every list on the sub-device fail.
            if (!seen.insert(unit).second)
                return CL_DEV_INVALID_VALUE;
            desc->pComputeUnits[j] = unit;
        }
        created.push_back(desc.release());
        q = 1;
        break;
    }
    case CL_DEV_PARTITION_AFFINITY_NUMA:
    {
        const uint32_t nodes = Utils::GetMaxNumaNode();
        if (!subdevices)
        {
            q = nodes;
            return CL_DEV_SUCCESS;
        }
        if (!param)
            return CL_DEV_INVALID_VALUE;
        if (parent || nodes < 2)
            return CL_DEV_NOT_POSSIBLE_IN_STATE;
        // One descriptor per node: a shorter output array is refused before
        // anything is written.
        if (num_entries < nodes)
            return CL_DEV_INVALID_VALUE;
        // In this mode param is an output array, one element per node. The counts are collected
        // aside and copied after the loop, so a node that fails leaves the caller's array as it
        // was.
        size_t* unitCounts = static_cast<size_t*>(param);
        std::vector<size_t> countsOut(nodes);
        for (uint32_t k = 0; k < nodes; ++k)
        {
            std::vector<unsigned int> processors;
            if (!Utils::GetProcessorIndexFromNumaNode(k, processors))
            {
                FreeDescriptors(created);
                return CL_DEV_NOT_POSSIBLE_IN_STATE;
            }
            SubdeviceDesc* desc = NewDescriptor(static_cast<uint32_t>(processors.size()));
            created.push_back(desc);
            desc->bNamed = 1;
            desc->bNuma = 1;
            desc->pComputeUnits = new uint32_t[processors.size()];
            for (size_t j = 0; j < processors.size(); ++j)
            {
                auto it = std::find(m_pComputeUnitMap.begin(), m_pComputeUnitMap.end(), processors[j]);
                if (it == m_pComputeUnitMap.end())
                {
                    FreeDescriptors(created);
                    return CL_DEV_INVALID_VALUE;
                }
                desc->pComputeUnits[j] = static_cast<uint32_t>(it - m_pComputeUnitMap.begin());
            }
            countsOut[k] = processors.size();
        }
        std::copy(countsOut.begin(), countsOut.end(), unitCounts);
        q = nodes;
        // A node's sub-device lists every processor of the node, so the master's may be among
        // them; without this, NotifyAffinity could refuse to pin a worker there. The flag belongs
        // to the whole device and is not reset here.
        m_bPinMasterAllowed.store(true);
        break;
    }
    default:
        return CL_DEV_INVALID_PROPERTIES;
    }

    const SharedPtr<ITEDevice>& root = m_pTaskDispatcher->GetRootDevice();
    for (size_t i = 0; i < created.size(); ++i)
    {
        SubdeviceDesc* desc = created[i];
        desc->teDevice = root ? root->CreateSubDevice(desc->uiNumComputeUnits, desc, i > 0) : nullptr;
        if (!desc->teDevice)
        {
            // The devices before i exist and are shut down; record i has none. Then all records
            // go, and the caller's array of sub-devices has not been written.
            for (size_t j = 0; j < i; ++j)
                created[j]->teDevice->ShutDown();
            FreeDescriptors(created);
            return CL_DEV_OUT_OF_MEMORY;
        }
    }
    for (size_t i = 0; i < created.size(); ++i)
        subdevices[i] = created[i];
    return CL_DEV_SUCCESS;
}

cl_dev_err_code CPUDevice::clDevReleaseSubdevice(cl_dev_subdevice_id subdevice)
{
    if (!subdevice)
        return CL_DEV_INVALID_VALUE;
    auto* desc = static_cast<SubdeviceDesc*>(subdevice);
    {
        // The lock ends with this block because the mutex lives in the record, and destroying a
        // locked mutex is undefined.
        std::lock_guard<std::mutex> ready(desc->readyMutex);
        if (desc->userCount.load() != 0)
            return CL_DEV_NOT_POSSIBLE_IN_STATE;
    }
    // The executor device (its arenas and observers) leaves the executor
    // with the record.
    if (desc->teDevice)
        desc->teDevice->ShutDown();
    delete desc;
    return CL_DEV_SUCCESS;
}

// --- Command lists --------------------------------------------------------------

bool CPUDevice::ReserveComputeUnits(SubdeviceDesc* desc)
{
    // Only a sub-device made by names owns its units exclusively. One made by size or counts has
    // no unit list, and a NUMA one does not claim its units; both succeed without a reservation.
    if (!desc->pComputeUnits || desc->bNuma)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_ComputeUnitScoreboardMutex);
        for (uint32_t i = 0; i < desc->uiNumComputeUnits; ++i)
        {
            const uint32_t unit = desc->pComputeUnits[i];
            // The claim is all or nothing: on the first unit that is taken, the units already
            // marked by this call are given back. For units 3, 5, 6 with 6 in use, 3 and 5 are
            // freed again.
            if (unit >= m_coreInUse.size() || m_coreInUse[unit])
            {
                for (uint32_t j = 0; j < i; ++j)
                    m_coreInUse[desc->pComputeUnits[j]] = false;
                return false;
            }
            m_coreInUse[unit] = true;
        }
    }
    // Runs after the scoreboard lock is dropped, since NotifyAffinity takes the same mutex and a
    // worker calling it would otherwise wait on this thread. If the workers cannot be had, the
    // marks are undone under a new lock.
    if (m_bUseTrapping && desc->teDevice && !desc->teDevice->AcquireWorkerThreads(-1, -1))
    {
        std::lock_guard<std::mutex> lock(m_ComputeUnitScoreboardMutex);
        for (uint32_t i = 0; i < desc->uiNumComputeUnits; ++i)
            m_coreInUse[desc->pComputeUnits[i]] = false;
        return false;
    }
    return true;
}

void CPUDevice::ReleaseComputeUnits(SubdeviceDesc* desc)
{
    if (!desc->pComputeUnits)
        return;
    if (m_bUseTrapping && desc->teDevice)
        desc->teDevice->RelinquishWorkerThreads();
    // NUMA-node sub-devices never reserved their units; clearing them would
    // free units a named sub-device holds.
    if (desc->bNuma)
        return;
    std::lock_guard<std::mutex> lock(m_ComputeUnitScoreboardMutex);
    for (uint32_t i = 0; i < desc->uiNumComputeUnits; ++i)
        if (desc->pComputeUnits[i] < m_coreInUse.size())
            m_coreInUse[desc->pComputeUnits[i]] = false;
}

// Makes a list for the whole device or, with subdevice set, for that sub-device. The first list on
// a sub-device reserves its units; later ones share the reservation, and clDevReleaseCommandList
// gives it back with the last. The handle belongs to the caller until it is released there.
cl_dev_err_code CPUDevice::clDevCreateCommandList(cl_dev_cmd_list_props props,
                                                  cl_dev_subdevice_id subdevice,
                                                  cl_dev_cmd_list* list)
{
    if (!list)
        return CL_DEV_INVALID_VALUE;
    auto handle = std::make_unique<CommandListHandle>();
    auto* desc = static_cast<SubdeviceDesc*>(subdevice);
    handle->subdevice = desc;
    if (!desc)
    {
        cl_dev_err_code err = m_pTaskDispatcher->createCommandList(props, nullptr, &handle->list);
        if (CL_DEV_FAILED(err))
            return err;
        *list = handle.release();
        return CL_DEV_SUCCESS;
    }

    // Held to the end of the function, so that two threads creating the first list cannot both
    // reserve, and a release cannot return the units between the test and the increment.
    std::lock_guard<std::mutex> ready(desc->readyMutex);
    const bool first = desc->userCount.load() == 0;
    if (first)
    {
        if (!ReserveComputeUnits(desc))
            return CL_DEV_ERROR_FAIL;
        desc->ready.store(1);
    }
    cl_dev_err_code err = m_pTaskDispatcher->createCommandList(props, desc->teDevice, &handle->list);
    if (CL_DEV_FAILED(err))
    {
        // Only the call that made the reservation undoes it; otherwise the units would be taken
        // from lists still in use.
        if (first)
        {
            ReleaseComputeUnits(desc);
            desc->ready.store(0);
        }
        return err;
    }
    desc->userCount.fetch_add(1);
    *list = handle.release();
    return CL_DEV_SUCCESS;
}

TaskExecutor::ITaskList* CPUDevice::clDevGetCommandListPtr(cl_dev_cmd_list list)
{
    return list ? Handle(list)->list.GetPtr() : nullptr;
}

cl_dev_err_code CPUDevice::clDevFlushCommandList(cl_dev_cmd_list list)
{
    if (!list)
        return CL_DEV_INVALID_VALUE;
    Handle(list)->list->Flush();
    return CL_DEV_SUCCESS;
}

// Takes the handle back and destroys it, so list must not be used again. Pending commands are
// flushed first, and the last list on a sub-device returns its units under the same mutex that
// creation uses.
cl_dev_err_code CPUDevice::clDevReleaseCommandList(cl_dev_cmd_list list)
{
    if (!list)
        return CL_DEV_INVALID_VALUE;
    std::unique_ptr<CommandListHandle> handle(Handle(list));
    if (handle->list)
        handle->list->Flush();
    if (SubdeviceDesc* desc = handle->subdevice)
    {
        std::lock_guard<std::mutex> ready(desc->readyMutex);
        if (desc->userCount.fetch_sub(1) == 1)
        {
            ReleaseComputeUnits(desc);
            desc->ready.store(0);
        }
    }
    handle->list.Reset();
    return CL_DEV_SUCCESS;
}

// Sets the dispatcher's default list, passing an empty pointer for null. This is separate from
// m_defaultCommandList, which clDevCommandListExecute makes for itself.
cl_dev_err_code CPUDevice::clDevSetDefaultCommandList(cl_dev_cmd_list list)
{
    return m_pTaskDispatcher->SetDefaultCommandList(list ? Handle(list)->list
                                                         : SharedPtr<ITaskList>());
}

// Commands for a given list are handed over without a flush, which is left to the caller. With a
// null list they go to an out-of-order list owned by the device, created on first use, flushed
// after each successful call and released in Teardown.
cl_dev_err_code CPUDevice::clDevCommandListExecute(cl_dev_cmd_list list, cl_dev_cmd_desc** cmds,
                                                   cl_uint count)
{
    if (list)
        return m_pTaskDispatcher->commandListExecute(Handle(list)->list, cmds, count);
    if (!m_defaultCommandList)
    {
        cl_dev_cmd_list created = nullptr;
        cl_dev_err_code err = clDevCreateCommandList(CL_DEV_LIST_OUT_OF_ORDER, nullptr, &created);
        if (CL_DEV_FAILED(err))
            return err;
        m_defaultCommandList = Handle(created);
    }
    cl_dev_err_code err = m_pTaskDispatcher->commandListExecute(m_defaultCommandList->list, cmds, count);
    if (CL_DEV_FAILED(err))
        return err;
    m_defaultCommandList->list->Flush();
    return CL_DEV_SUCCESS;
}

cl_dev_err_code CPUDevice::clDevCommandListWaitCompletion(cl_dev_cmd_list list, cl_dev_cmd_desc* cmd)
{
    if (!list)
        return CL_DEV_INVALID_VALUE;
    SharedPtr<ITaskBase> task;
    if (cmd)
    {
        if (!cmd->device_agent_data)
            return CL_DEV_NOT_POSSIBLE_IN_STATE;
        task = static_cast<ITaskBase*>(cmd->device_agent_data);
    }
    ITaskList* taskList = Handle(list)->list.GetPtr();
    const WaitResult result = taskList->WaitForCompletion(task);
    // The wait can end before the awaited task is complete. The list is then flushed and 1 is
    // returned. When waiting for the whole list there is no task, so a blocked master thread ends
    // in the state error below instead.
    if (task && ((result == TE_WAIT_COMPLETED && !task->IsCompleted()) ||
                 result == TE_WAIT_MASTER_THREAD_BLOCKING))
    {
        taskList->Flush();
        return 1;
    }
    if (result == TE_WAIT_COMPLETED || result == TE_WAIT_MASTER_THREAD_ALREADY_JOINED)
        return result;
    return CL_DEV_NOT_POSSIBLE_IN_STATE;
}

cl_dev_err_code CPUDevice::clDevCommandListCancel(cl_dev_cmd_list list)
{
    if (!list)
        return CL_DEV_INVALID_VALUE;
    Handle(list)->list->Cancel();
    Handle(list)->list->Flush();
    return CL_DEV_SUCCESS;
}

// Drops the reference that the command holds on its task; the last one triggers Cleanup. The field
// is cleared, so a second release finds nothing and succeeds.
cl_dev_err_code CPUDevice::clDevReleaseCommand(cl_dev_cmd_desc* cmd)
{
    if (!cmd || !cmd->device_agent_data)
        return CL_DEV_SUCCESS;
    auto* task = static_cast<ITaskBase*>(cmd->device_agent_data);
    cmd->device_agent_data = nullptr;
    if (task->DecRefCnt() == 0)
        task->Cleanup(false);
    return CL_DEV_SUCCESS;
}

// --- Forwarders ----------------------------------------------------------------

cl_dev_err_code CPUDevice::clDevGetSupportedImageFormats(cl_mem_flags flags, cl_mem_object_type imageType,
                                                         cl_uint numEntries, cl_image_format* formats,
                                                         cl_uint* numEntriesRet)
{
    // The forwarders add no checks of their own: arguments and results pass unchanged to and from
    // the service, which exists from Init until Teardown.
    return m_pProgramService->GetSupportedImageFormats(flags, imageType, numEntries, formats,
                                                       numEntriesRet);
}

cl_dev_err_code CPUDevice::clDevGetMemoryAllocProperties(cl_mem_object_type memObjType,
                                                         cl_dev_alloc_prop* props)
{
    return m_pMemoryAllocator->GetAllocProperties(memObjType, props);
}

cl_dev_err_code CPUDevice::clDevCreateMemoryObject(cl_dev_subdevice_id node, cl_mem_flags flags,
                                                   const cl_image_format* format, size_t dimCount,
                                                   const size_t* dims,
                                                   IOCLDevRTMemObjectService* service,
                                                   IOCLDevMemoryObject** memObj)
{
    return m_pMemoryAllocator->CreateObject(node, flags, format, dimCount, dims, service, memObj);
}

cl_dev_err_code CPUDevice::clDevCheckProgramBinary(size_t binSize, const void* bin)
{
    return m_pProgramService->CheckProgramBinary(binSize, bin);
}
cl_dev_err_code CPUDevice::clDevCreateProgram(size_t binSize, const void* bin, cl_dev_binary_prop prop,
                                              cl_dev_program* prog)
{
    return m_pProgramService->CreateProgram(binSize, bin, prop, prog);
}
cl_dev_err_code CPUDevice::clDevCreateBuiltInKernelProgram(const char* names, cl_dev_program* prog)
{
    return m_pProgramService->CreateBuiltInKernelProgram(names, prog);
}
cl_dev_err_code CPUDevice::clDevCreateLibraryKernelProgram(cl_dev_program* prog, const char** names)
{
    return m_pProgramService->CreateLibraryKernelProgram(prog, names);
}
cl_dev_err_code CPUDevice::clDevBuildProgram(cl_dev_program prog, const char* options,
                                             cl_build_status* status)
{
    return m_pProgramService->BuildProgram(prog, options, status);
}
cl_dev_err_code CPUDevice::clDevFinalizeProgram(cl_dev_program prog)
{
    return m_pProgramService->FinalizeProgram(prog);
}
cl_dev_err_code CPUDevice::clDevReleaseProgram(cl_dev_program prog)
{
    return m_pProgramService->ReleaseProgram(prog);
}
cl_dev_err_code CPUDevice::clDevUnloadCompiler() { return m_pProgramService->UnloadCompiler(); }
cl_dev_err_code CPUDevice::clDevGetProgramBinary(cl_dev_program prog, size_t size, void* binary,
                                                 size_t* sizeRet)
{
    return m_pProgramService->GetProgramBinary(prog, size, binary, sizeRet);
}
cl_dev_err_code CPUDevice::clDevGetBuildLog(cl_dev_program prog, size_t size, char* log, size_t* sizeRet)
{
    return m_pProgramService->GetBuildLog(prog, size, log, sizeRet);
}
cl_dev_err_code CPUDevice::clDevGetSupportedBinaries(size_t size, void* types, size_t* sizeRet)
{
    return m_pProgramService->GetSupportedBinaries(size, types, sizeRet);
}
cl_dev_err_code CPUDevice::clDevGetKernelId(cl_dev_program prog, const char* name, cl_dev_kernel* id)
{
    return m_pProgramService->GetKernelId(prog, name, id);
}
cl_dev_err_code CPUDevice::clDevGetProgramKernels(cl_dev_program prog, cl_uint numKernels,
                                                  cl_dev_kernel* kernels, cl_uint* numKernelsRet)
{
    return m_pProgramService->GetProgramKernels(prog, numKernels, kernels, numKernelsRet);
}
cl_dev_err_code CPUDevice::clDevGetGlobalVariableTotalSize(cl_dev_program prog, size_t* size)
{
    return m_pProgramService->GetGlobalVariableTotalSize(prog, size);
}
cl_dev_err_code CPUDevice::clDevGetKernelInfo(cl_dev_kernel kernel, cl_dev_kernel_info param,
                                              size_t inputSize, const void* input, size_t valueSize,
                                              void* value, size_t* valueSizeRet)
{
    return m_pProgramService->GetKernelInfo(kernel, param, inputSize, input, valueSize, value,
                                            valueSizeRet);
}
cl_dev_err_code CPUDevice::clDevGetKernelSuggestedLocalWorkSizeKHR(cl_dev_kernel kernel, cl_uint workDim,
                                                                   const size_t* globalOffset,
                                                                   const size_t* globalSize,
                                                                   size_t* localSize)
{
    return m_pProgramService->GetKernelSuggestedLocalWorkSizeKHR(kernel, workDim, globalOffset,
                                                                 globalSize, localSize);
}
// The same clock as clDevGetDeviceTimer, so values from both can be compared.
cl_ulong CPUDevice::clDevGetPerformanceCounter() { return Utils::HostTime(); }
cl_dev_err_code CPUDevice::clDevGetFunctionPointerFor(cl_dev_program prog, const char* name,
                                                      cl_ulong* address)
{
    return m_pProgramService->GetFunctionPointerFor(prog, name, address);
}
cl_dev_err_code CPUDevice::clDevGetGlobalVariablePointers(cl_dev_program prog, const cl_prog_gv** gvs,
                                                          size_t* count)
{
    return m_pProgramService->GetGlobalVariablePointers(prog, gvs, count);
}

} // namespace Zemyx::OpenCL::CPUDevice

// --- C entry points --------------------------------------------------------------

using Zemyx::OpenCL::CPUDevice::CPUDevice;

extern "C" cl_dev_err_code clDevInitDeviceAgent() { return CL_DEV_SUCCESS; }

// With ids null this is a size query and count is required; with ids set, count is optional and a
// short array is refused before anything is written. Two devices give the ids 0 and 1.
extern "C" cl_dev_err_code clDevGetAvailableDeviceList(size_t capacity, cl_uint* ids, size_t* count)
{
    const size_t n = Zemyx::OpenCL::CPUDevice::GetCPUDeviceConfig().GetNumDevices();
    if (ids)
    {
        if (capacity < n)
            return CL_DEV_ERROR_FAIL;
        for (size_t i = 0; i < n; ++i)
            ids[i] = static_cast<cl_uint>(i);
        if (count)
            *count = n;
        return CL_DEV_SUCCESS;
    }
    if (!count)
        return CL_DEV_ERROR_FAIL;
    *count = n;
    return CL_DEV_SUCCESS;
}

extern "C" cl_dev_err_code clDevCreateDeviceInstance(cl_uint devId, IOCLFrameworkCallbacks* callbacks,
                                                     IOCLDevLogDescriptor* logDesc,
                                                     IOCLDeviceAgent** device)
{
    if (!callbacks || !device)
        return CL_DEV_INVALID_OPERATION;
    // Preset because clDevGetInstance does not write it when the device already exists.
    cl_dev_err_code err = CL_DEV_SUCCESS;
    CPUDevice* instance = CPUDevice::clDevGetInstance(devId, callbacks, logDesc, &err);
    if (instance)
        *device = instance;
    return err;
}

extern "C" cl_dev_err_code clDevGetDeviceInfo(cl_uint devId, cl_uint param, size_t valueSize,
                                              void* value, size_t* valueSizeRet)
{
    return CPUDevice::clDevGetDeviceInfo(devId, param, valueSize, value, valueSizeRet);
}

extern "C" cl_ulong clDevGetDeviceTimer() { return Zemyx::OpenCL::Utils::HostTime(); }
