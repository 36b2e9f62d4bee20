/*
 * Sets up TBB for the process, creates and tracks the root devices, and runs single commands for
 * the task lists. Init fixes the worker count, stack size and NUMA nodes, and root devices are
 * then checked against that count; Finalize shuts the devices down and clears the count, so that
 * Init can take effect again. Queries about the calling thread read its thread record, which may
 * be absent. The barrier at the end suspends TBB tasks instead of blocking threads, grouping
 * arrivals by a per-thread ND-range key.
 */
#include "TBBTaskExecutor.h"

#include "CommandLists.h"
#include "ConfigFile.h"
#include "FrameworkUserLogger.h"
#include "Logger.h"
#include "ShutdownState.h"
#include "SystemInfo.h"
#include "TBB_ExecutionSchedulers.h"
#include "TEDevice.h"
#include "TsanAnnotations.h"
#include "TaskGroups.h"

#include <oneapi/tbb/info.h>
#include <oneapi/tbb/task.h>
#include <oneapi/tbb/version.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <unistd.h>

namespace Zemyx::OpenCL::TaskExecutor
{

// Worker count in force, 0 while not initialised. Init changes nothing but the logger client while
// this is nonzero; at 0, AdjustRootDeviceParam rejects every root device.
unsigned int gWorker_threads = 0;

namespace
{
constexpr unsigned int kAutoWorkers = 0xFFFFFFFFu;
constexpr int kMinimalTbbInterfaceVersion = 7000;
/// Thread records beyond the worker count, for application threads.
constexpr unsigned int kExtraThreadRecords = 8;

thread_local const void* t_currentNDRangeKey = nullptr;

void printUserError(const std::string& text)
{
    Utils::FrameworkUserLogger* userLogger = Utils::FrameworkUserLogger::GetInstance();
    if (userLogger && userLogger->IsErrorLoggingEnabled())
        userLogger->PrintError(text);
}
} // namespace

// The processor count caps the request, and the floor is applied last, so it wins. With
// parallelism 8 and 8 processors, a request for 64 gives 8 and a request for 1 gives 2. A result
// of 1 needs an active parallelism below 2.
unsigned int ComputeWorkerCount(unsigned int requested, size_t activeParallelism,
                                unsigned long long processors)
{
    unsigned long long workers = requested;
    if (requested == kAutoWorkers)
        workers = std::min<unsigned long long>(activeParallelism, processors);
    const unsigned long long floor = activeParallelism < 2 ? 1 : 2;
    return static_cast<unsigned int>(std::max(floor, std::min(workers, processors)));
}

// Rounds up to a multiple of 4, so 4097 becomes 4100. The addition wraps for the 3 largest values,
// which WorkerStackSizeControlValue keeps away from it.
size_t RoundWorkerStackSize(size_t stackSize) { return (stackSize + 3) & ~size_t(3); }

// Answers 0 for a request of 0, which makes Init install no stack size control at all. Other
// requests are rounded up and raised to the system's minimum thread stack, or to 16384 when
// sysconf reports none.
size_t WorkerStackSizeControlValue(size_t requested)
{
    if (requested == 0)
        return 0;
    // Rounding up would wrap to 0 here, so these values are rounded down instead.
    if (requested > std::numeric_limits<size_t>::max() - 3)
        return requested & ~size_t(3);
    const long minimum = sysconf(_SC_THREAD_STACK_MIN);
    const size_t floor = RoundWorkerStackSize(minimum > 0 ? static_cast<size_t>(minimum) : 16384);
    return std::max(RoundWorkerStackSize(requested), floor);
}

bool IsNumaDomainsPlacement(const char* value)
{
    if (!value)
        return false;
    std::string lower(value);
    // Going through unsigned char matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "numa_domains";
}

// Replaces automatic thread counts with real ones and accepts the result only if the product over
// the levels is between 1 and `workers`. An explicit count at a single level is only checked. On
// false the record may already have been changed, so CreateRootDevice passes a copy.
bool AdjustRootDeviceParam(RootDeviceCreationParam& p, unsigned int workers, size_t numaNodeCount)
{
    unsigned int levels = p.uiNumOfLevels;
    if (p.uiThreadsPerLevel[0] == RootDeviceCreationParam::AUTO_THREADS && p.uiNumOfLevels == 1)
    {
        if (p.mastersJoiningDisabled)
        {
            // Signed arithmetic, since more slots may be reserved than there are workers. With 8
            // workers and 1 reserved slot this gives 7; with 1 and 1 it gives 0, raised to 1
            // below.
            const long long threads =
                static_cast<long long>(workers) - static_cast<long long>(p.uiNumOfReservedMasterSlots);
            p.uiThreadsPerLevel[0] = static_cast<unsigned int>(std::max(1LL, threads));
        }
        else
        {
            p.uiThreadsPerLevel[0] = workers;
        }
    }
    else if (p.uiNumOfLevels == 2)
    {
        if (numaNodeCount == 0 || numaNodeCount > RootDeviceCreationParam::AUTO_THREADS - 1)
            return false;
        const unsigned int nodes = static_cast<unsigned int>(numaNodeCount);
        const unsigned int reserved = p.mastersJoiningDisabled ? p.uiNumOfReservedMasterSlots : 0;
        if (reserved >= workers)
            return false;
        p.uiThreadsPerLevel[0] = nodes;
        // The remainder of the division stays unused: 16 workers, 1 reserved slot and 2 nodes give
        // 7 threads per node, 14 in all. More nodes than available workers give 0, which the loop
        // below rejects.
        p.uiThreadsPerLevel[1] = (workers - reserved) / nodes;
    }
    else if (p.uiNumOfLevels != 1)
    {
        return false;
    }

    // The product is formed in 64 bits: two large counts must not wrap into a
    // small accepted one.
    unsigned long long product = 1;
    for (unsigned int level = 0; level < levels; ++level)
    {
        const unsigned int threads = p.uiThreadsPerLevel[level];
        if (threads == 0 || threads == RootDeviceCreationParam::AUTO_THREADS)
            return false;
        product *= threads;
        // Checking at every level keeps the running product within 32 bits before the next
        // multiplication, so the 64-bit value cannot overflow.
        if (product > workers)
            return false;
    }
    return product >= 1;
}

TBBTaskExecutor::TBBTaskExecutor(NumaNodeSource numaNodes)
    : m_numaNodeSource(std::move(numaNodes))
{
}

// Devices stop before the scheduler handle goes. The handle is released rather than finalized, so
// this path does not wait for the TBB workers to leave, unlike Finalize.
TBBTaskExecutor::~TBBTaskExecutor()
{
    m_pLoggerClient.reset();
    m_tbbNumaNodes.clear();
    ShutDownDevices();
    if (m_schedulerHandle)
        m_schedulerHandle->release();
    m_schedulerHandle.reset();
    m_pGlobalStackSize.reset();
    m_pGlobalParallelism.reset();
    m_threadManager.MarkGone();
}

unsigned int TBBTaskExecutor::Init(unsigned int uiNumOfThreads, ocl_prof_data* pProfData,
                                   size_t ulAdditionalRequiredStackSize)
{
    m_pLoggerClient.reset();
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_unique<Utils::LoggerClient>("TBBTaskExecutor", Utils::LL_INFO);

    if (gWorker_threads != 0)
        return gWorker_threads;
    m_pProfData = pProfData;

    if (m_err != 0)
    {
        printUserError("Failed to load TBB library.");
        return 0;
    }

    auto handle = std::make_unique<tbb::task_scheduler_handle>(tbb::attach{});
    if (m_schedulerHandle)
        m_schedulerHandle->release();
    m_schedulerHandle = std::move(handle);

    const int version = TBB_runtime_interface_version();
    if (version <= kMinimalTbbInterfaceVersion)
    {
        const std::string text = "TBB version doesn't match. Required MINIMAL_TBB_INTERFACE_VERSION, loaded " +
                                 std::to_string(version) + ".";
        printUserError(text);
        ZEMYX_LOG_ERROR(m_pLoggerClient.get(), "%s", text.c_str());
        return 0;
    }

    const size_t parallelism =
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    gWorker_threads = ComputeWorkerCount(uiNumOfThreads, parallelism, Utils::GetNumberOfProcessors());
    if (gWorker_threads != parallelism)
    {
        m_pGlobalParallelism.reset();
        m_pGlobalParallelism = std::make_unique<tbb::global_control>(
            tbb::global_control::max_allowed_parallelism, gWorker_threads);
        // TBB applies the smallest limit among the live controls, so another control in the
        // process may hold the value below the one just requested. The count in force is what gets
        // recorded and returned.
        const size_t active =
            tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
        if (active != gWorker_threads)
            gWorker_threads = static_cast<unsigned int>(active);
    }

    m_pGlobalStackSize.reset();
    if (const size_t stackSize = WorkerStackSizeControlValue(ulAdditionalRequiredStackSize))
        m_pGlobalStackSize = std::make_unique<tbb::global_control>(tbb::global_control::thread_stack_size, stackSize);

    if (!m_threadManager.Exists())
        m_threadManager.Init(static_cast<uint64_t>(static_cast<unsigned int>(gWorker_threads + kExtraThreadRecords)));

    ZEMYX_LOG_INFO(m_pLoggerClient.get(), "TBB task executor initialised with %u workers", gWorker_threads);
    if (gWorker_threads < 2)
        return gWorker_threads;
    InitTBBNuma();
    return gWorker_threads;
}

void TBBTaskExecutor::InitTBBNuma()
{
    // Environment only, and not at all in a set-user-id process.
    std::string placesText;
    // The second variable is consulted only when the first one is not set, so a first variable
    // with some other value turns NUMA off whatever the second one says.
    const bool set = Utils::getEnvVar(placesText, "SYCL_CPU_PLACES") ||
                     Utils::getEnvVar(placesText, "MORVA_CPU_PLACES");
    const char* places = set ? placesText.c_str() : nullptr;
    if (!IsNumaDomainsPlacement(places))
    {
        m_tbbNumaEnabled = false;
        return;
    }
    std::vector<int> nodes;
    if (m_numaNodeSource)
    {
        nodes = m_numaNodeSource();
    }
    else
    {
        for (tbb::numa_node_id id : tbb::info::numa_nodes())
            nodes.push_back(id);
    }
    m_tbbNumaNodes = std::move(nodes);
    // One node leaves nothing to split over, so the flag stays false, though the list is still
    // stored.
    m_tbbNumaEnabled = m_tbbNumaNodes.size() >= 2;
}

void TBBTaskExecutor::Finalize()
{
    gWorker_threads = 0;
    ShutDownDevices();
    if (m_schedulerHandle)
    {
        // Waits for the workers to leave; never called from the unload path.
        // When TBB cannot finish now (threads still inside), it is left running.
        (void)tbb::finalize(*m_schedulerHandle, std::nothrow);
        m_schedulerHandle.reset();
    }
}

SharedPtr<ITEDevice> TBBTaskExecutor::CreateRootDevice(const RootDeviceCreationParam& device_desc,
                                                       void* user_data,
                                                       ITaskExecutorObserver* my_observer)
{
    RootDeviceCreationParam param = device_desc;
    if (!AdjustRootDeviceParam(param, gWorker_threads, GetTBBNumaNodesCount()))
        return nullptr;
    return TEDevice::Create(param, user_data, my_observer, *this, nullptr);
}

void TBBTaskExecutor::AddDevice(const SharedPtr<TEDevice>& device)
{
    std::lock_guard<std::mutex> guard(m_devicesLock);
    m_devices.insert(device);
}

void TBBTaskExecutor::RemoveDevice(TEDevice& device)
{
    // Declared before the guard, so it is destroyed after the guard has unlocked; a device
    // destructor then never runs under m_devicesLock.
    SharedPtr<TEDevice> leaving;
    std::lock_guard<std::mutex> guard(m_devicesLock);
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it)
        if (it->GetPtr() == &device)
        {
            // The last reference may be the set's: it goes after the lock.
            leaving = *it;
            m_devices.erase(it);
            break;
        }
}

void TBBTaskExecutor::ShutDownDevices()
{
    // The set is emptied under the lock, but the devices are shut down outside it, so a
    // RemoveDevice call arriving meanwhile can take the lock and simply finds nothing. The local
    // set keeps each device alive through its ShutDown.
    std::set<SharedPtr<TEDevice>> devices;
    {
        std::lock_guard<std::mutex> guard(m_devicesLock);
        devices.swap(m_devices);
    }
    for (const SharedPtr<TEDevice>& device : devices)
        device->ShutDown();
}

std::pair<void*, void*> TBBTaskExecutor::GetCurrentDevice() const
{
    const TBB_PerActiveThreadData* record = TBB_ThreadManager::GetCurrentThreadDescriptor();
    if (!record || !record->device)
        return {nullptr, nullptr};
    // The cast to ITEDevice comes before the conversion to void*, because the address of that base
    // may differ from the address of the TEDevice object. A caller must cast the pointer back to
    // ITEDevice and nothing else.
    return {static_cast<ITEDevice*>(record->device), record->device->GetUserData()};
}

bool TBBTaskExecutor::IsMaster() const
{
    const TBB_PerActiveThreadData* record = TBB_ThreadManager::GetCurrentThreadDescriptor();
    return !record || record->is_master;
}

unsigned int TBBTaskExecutor::GetPosition(unsigned int level) const
{
    constexpr unsigned int kNoPosition = 0xFFFFFFFFu;
    // This first check bounds the index into the position array; the later one rejects levels that
    // the thread's own device does not have.
    if (level >= TBB_PerActiveThreadData::MAX_LEVELS)
        return kNoPosition;
    const TBB_PerActiveThreadData* record = TBB_ThreadManager::GetCurrentThreadDescriptor();
    if (!record || !record->device || level >= record->device->GetNumOfLevels())
        return kNoPosition;
    return record->position[level];
}

SharedPtr<IThreadLibTaskGroup> TBBTaskExecutor::CreateTaskGroup(const SharedPtr<ITEDevice>&)
{
    return SharedPtr<IThreadLibTaskGroup>(new TbbTaskGroup());
}

ITaskExecutor* GetTaskExecutor()
{
    // Never destroyed: worker threads may still look at it while the process
    // ends.
    static TBBTaskExecutor* executor = new TBBTaskExecutor();
    return executor;
}

// Runs or cancels one command and answers whether the caller may go on with the next. The command
// is marked completed in either case, even after a failed run, so that a sync point on it is
// always noticed.
bool execute_command(const SharedPtr<ITaskBase>& pCmd, base_command_list& cmdList)
{
    const bool canceled = cmdList.IsCanceled();
    bool runResult = true;
    if (canceled || Utils::IsShuttingDown())
    {
        pCmd->Cancel();
    }
    else if (pCmd->IsTaskSet())
    {
        SharedPtr<ITaskSet> taskSet(static_cast<ITaskSet*>(pCmd.GetPtr()));
        runResult = TBB_ExecutionSchedulers::parallel_execute(cmdList, taskSet);
    }
    else
    {
        runResult = static_cast<ITask*>(pCmd.GetPtr())->Execute();
    }
    const bool syncPoint = pCmd->CompleteAndCheckSyncPoint();
    // A canceled list answers true even at a sync point or after a failure, so the commands behind
    // this one get canceled too. The flag was sampled before the run, so a cancellation during it
    // does not affect this answer.
    return canceled || (runResult && !syncPoint);
}

// Never inlined: an arrival that launchResumableTask suspends may go on on
// another thread, and within one function a compiler may keep the address of
// a thread-local across the suspension, writing the first thread's key.
[[gnu::noinline]] const void* GetCurrentNDRangeKey() { return t_currentNDRangeKey; }
[[gnu::noinline]] void SetCurrentNDRangeKey(const void* key) { t_currentNDRangeKey = key; }

// Holds each arrival until `count` groups with the same ND-range key have come. With a count of 3,
// the first two arrivals lower the remainder to 2 and 1 and suspend; the third reaches 0 and
// resumes both. Below 2 there is nobody to wait for.
void launchResumableTask(unsigned int count)
{
    // One cycle per ND-range, armed by its first arrival with that call's
    // count and removed at its release.
    struct Cycle
    {
        unsigned long long remaining;
        std::vector<tbb::task::suspend_point> suspended;
    };
    static std::mutex lock;
    static std::map<const void*, Cycle>* cycles = new std::map<const void*, Cycle>;

    if (count < 2 || count > (1u << 31))
        return;
    const void* key = GetCurrentNDRangeKey();
    // Locked and unlocked by hand: the suspended arrival may continue on
    // another thread, so no lock object may live across the suspension.
    lock.lock();
    // For a later arrival the cycle already exists and try_emplace leaves it alone, so only the
    // first arrival's count matters.
    auto found = cycles->try_emplace(key, Cycle{count, {}}).first;
    Cycle& cycle = found->second;
    if (--cycle.remaining > 0)
    {
        // The lock is released only once the suspend point is in the list; otherwise the last
        // arrival could release the cycle without this group, which would then never resume. The
        // captured reference stays valid while other keys come and go, since std::map does not
        // move its elements.
        tbb::task::suspend([&cycle](tbb::task::suspend_point point) {
            cycle.suspended.push_back(point);
            lock.unlock();
        });
        ZEMYX_TSAN_ACQUIRE(&lock);
        // The arrival may go on on another thread: that thread now runs a
        // group of this ND-range.
        SetCurrentNDRangeKey(key);
        return;
    }
    // The points are moved out because erasing destroys the cycle. Erasing and unlocking come
    // before the resumes: a resumed group may reach its next barrier at once, and must find the
    // lock free and a new cycle to arm under the same key.
    std::vector<tbb::task::suspend_point> toResume = std::move(cycle.suspended);
    cycles->erase(found);
    lock.unlock();
    ZEMYX_TSAN_RELEASE(&lock);
    for (tbb::task::suspend_point point : toResume)
        tbb::task::resume(point);
}

} // namespace Zemyx::OpenCL::TaskExecutor
