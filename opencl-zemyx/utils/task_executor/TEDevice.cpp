#include "TEDevice.h"

#include "CommandLists.h"
#include "FrameworkUserLogger.h"
#include "Logger.h"
#include "ShutdownState.h"
#include "TBBTaskExecutor.h"
#include "TBB_ThreadManager.h"
#include "TbbWorkersTrapper.h"
#include "ThreadUtils.h"

#include <algorithm>

namespace Zemyx::OpenCL::TaskExecutor
{

namespace
{
/// How long AcquireWorkerThreads waits for the workers to come when the caller
/// gives no bound.
constexpr int kDefaultTrapTimeoutMs = 1000;

/// Workers held by the trappers of all devices together.
std::atomic<unsigned int> g_trappedWorkers{0};

/// Claims up to `wanted` of the pool's workers that no trapper holds yet.
unsigned int ReserveTrappedWorkers(unsigned int wanted)
{
    const unsigned int pool = gWorker_threads > 0 ? gWorker_threads - 1 : 0;
    unsigned int held = g_trappedWorkers.load();
    for (;;)
    {
        const unsigned int granted = std::min(wanted, held < pool ? pool - held : 0u);
        if (g_trappedWorkers.compare_exchange_weak(held, held + granted))
            return granted;
    }
}

void ReturnTrappedWorkers(unsigned int count) { g_trappedWorkers.fetch_sub(count); }
} // namespace

SharedPtr<TEDevice> TEDevice::Create(const RootDeviceCreationParam& param, void* userData,
                                     ITaskExecutorObserver* observer, TBBTaskExecutor& executor,
                                     const SharedPtr<TEDevice>& parent)
{
    SharedPtr<TEDevice> device(new TEDevice(param, userData, observer, executor, parent));
    executor.AddDevice(device);
    device->m_state.store(READY);
    return device;
}

namespace
{
std::atomic<uint64_t> g_nextDeviceSerial{1};
/// The serial of the device the calling thread's record was bound to.
thread_local uint64_t t_boundSerial = 0;
} // namespace

TEDevice::TEDevice(const RootDeviceCreationParam& param, void* userData, ITaskExecutorObserver* observer,
                   TBBTaskExecutor& executor, const SharedPtr<TEDevice>& parent)
    : m_param(param), m_executor(executor), m_userData(userData), m_observer(observer), m_parent(parent),
      m_mainArena(std::make_unique<ArenaHandler>()), m_serial(g_nextDeviceSerial.fetch_add(1))
{
    m_masterJoinDisabled.store(param.mastersJoiningDisabled != 0);
    if (Utils::Logger::GetInstance().IsActive() || Utils::FrameworkUserLogger::GetInstance()->IsErrorLoggingEnabled())
        m_pLoggerClient = std::make_unique<Utils::LoggerClient>("TEDevice", Utils::LL_INFO);

    m_totalConcurrency = 1;
    for (unsigned int level = 0; level < m_param.uiNumOfLevels; ++level)
        m_totalConcurrency *= m_param.uiThreadsPerLevel[level];

    unsigned int reserved = 0;
    if (!m_param.mastersJoiningDisabled)
    {
        m_param.uiNumOfReservedMasterSlots =
            std::min(m_param.uiNumOfReservedMasterSlots, m_param.uiThreadsPerLevel[0]);
        reserved = m_param.uiNumOfReservedMasterSlots;
    }
    else if (m_param.uiThreadsPerLevel[0] == 1)
    {
        reserved = m_param.uiNumOfReservedMasterSlots;
    }
    else
    {
        m_param.uiNumOfReservedMasterSlots = 0;
    }

    unsigned int levelPositions[TBB_PerActiveThreadData::MAX_LEVELS] = {0, 0};
    m_mainArena->Init(m_totalConcurrency, reserved, 0, levelPositions, this, tbb::task_arena::automatic);
    if (m_param.uiNumOfLevels > 1)
        BuildLevel(1, levelPositions);
}

void TEDevice::BuildLevel(unsigned int level, unsigned int* levelPositions)
{
    const unsigned int count = m_param.uiThreadsPerLevel[level - 1];
    const unsigned int threads = m_param.uiThreadsPerLevel[level];
    const std::vector<int>& nodes = m_executor.GetTBBNumaNodes();
    m_nestedArenas.clear();
    for (unsigned int j = 0; j < count; ++j)
        m_nestedArenas.push_back(std::make_unique<ArenaHandler>());
    for (unsigned int j = 0; j < count; ++j)
    {
        levelPositions[level - 1] = j;
        const int node = j < nodes.size() ? nodes[j] : tbb::task_arena::automatic;
        m_nestedArenas[j]->Init(threads, 1, level, levelPositions, this, node);
    }
    levelPositions[level - 1] = 0;
}

TEDevice::~TEDevice()
{
    ShutDown();
    RelinquishWorkerThreads();
    m_nestedArenas.clear();
    m_pLoggerClient.reset();
    m_deviceTaskGroup.wait();
    m_mainArena.reset();
    m_parent.Reset();
}

ArenaHandler* TEDevice::GetNestedArena(unsigned int index)
{
    return index < m_nestedArenas.size() ? m_nestedArenas[index].get() : nullptr;
}

SharedPtr<ITEDevice> TEDevice::CreateSubDevice(unsigned int uiNumSubdevComputeUnits, void* userData,
                                               bool disableMasterJoin)
{
    RootDeviceCreationParam param = m_param;
    param.mastersJoiningDisabled = m_masterJoinDisabled.load() ? 1 : 0;
    if (uiNumSubdevComputeUnits != 0 && uiNumSubdevComputeUnits < param.uiThreadsPerLevel[0])
        param.uiThreadsPerLevel[0] = uiNumSubdevComputeUnits;
    if (disableMasterJoin)
    {
        param.mastersJoiningDisabled = 1;
        param.uiNumOfReservedMasterSlots = 0;
    }
    return Create(param, userData, m_observer.load(), m_executor, SharedPtr<TEDevice>(this));
}

void TEDevice::ResetObserver() { m_observer.store(nullptr); }

void TEDevice::SetObserver(ITaskExecutorObserver* pObserver)
{
    if (pObserver || !m_observer.load())
    {
        m_observer.store(pObserver);
        m_mainArena->observe(true);
        return;
    }
    m_mainArena->StopObserving();
    m_threadsInside.store(0);
    m_observer.store(nullptr);
}

bool TEDevice::BindsCurrentThread(const TBB_PerActiveThreadData* record) const
{
    return record && record->device == this && t_boundSerial == m_serial;
}

bool TEDevice::IsCurrentThreadInArena() const
{
    return BindsCurrentThread(TBB_ThreadManager::GetCurrentThreadDescriptor());
}

void TEDevice::on_scheduler_entry(bool isWorker, ArenaHandler& arena)
{
    const unsigned int level = arena.GetLevel();
    bool created = false;
    TBB_PerActiveThreadData* record = m_executor.GetThreadManager().RegisterAndGetCurrentThreadDescriptor(&created);
    if (!record)
        return;
    // A record bound elsewhere, or left by a device gone since (whose arenas
    // it must not touch), starts again.
    if (record->device && !BindsCurrentThread(record))
        record->reset();
    if (!record->device)
    {
        // Counted before the state is read: a shutdown that stores its
        // drained state and then waits for the count either sees this thread
        // inside, or this thread sees the state and backs out. Read first,
        // a thread could pass the check, be counted after the wait and stay
        // counted for ever.
        m_threadsInside.fetch_add(1);
        if (m_state.load() > SHUTTING_DOWN)
        {
            m_threadsInside.fetch_sub(1);
            return;
        }
        record->device = this;
        t_boundSerial = m_serial;
        record->level = static_cast<int>(level);
        if (level != 0)
        {
            record->position[0] = arena.GetLevelPositions()[0];
            record->position[1] = arena.GetLevelPositions()[1];
            record->is_master = false;
        }
        else
        {
            record->is_master = !isWorker;
        }
    }
    // A thread bound at a lower level, or to another arena of this level,
    // comes into this nested arena to wait for work it handed there (a
    // launch waiting for its node's slice), and TBB lets it in only into a
    // free slot. A node of one thread has a slot more than it has positions
    // (TBB gives an arena with a reserved slot two at least), so its one
    // position may be held by the node's worker: such a visitor goes in
    // without a position rather than wait, inside TBB's entry and unable to
    // help, until that worker leaves the arena.
    const bool otherArena = record->arena[level] && record->arena[level] != &arena;
    const bool visitor = level != 0 && (record->level < static_cast<int>(level) || otherArena);
    auto allocate = [&] { return visitor ? arena.TryAllocateThreadPosition() : arena.AllocateThreadPosition(); };
    if (!record->arena[level])
    {
        record->position[level] = allocate();
        record->arena[level] = &arena;
    }
    else if (record->arena[level] != &arena && level < m_param.uiNumOfLevels)
    {
        FreePositions(*record, level);
        record->position[level] = allocate();
        record->arena[level] = &arena;
    }
    if (!record->observer_called)
    {
        record->observer_called = true;
        ITaskExecutorObserver* observer = m_observer.load();
        if (observer)
        {
            record->user_data = observer->OnThreadEntry(created);
            record->observer_entered = true;
        }
    }
}

void TEDevice::FreePositions(TBB_PerActiveThreadData& record, unsigned int fromLevel)
{
    for (unsigned int level = fromLevel; level < m_param.uiNumOfLevels && level < TBB_PerActiveThreadData::MAX_LEVELS;
         ++level)
    {
        if (record.arena[level])
            record.arena[level]->FreeThreadPosition(record.position[level]);
        record.arena[level] = nullptr;
    }
}

void TEDevice::on_scheduler_exit(bool isWorker, ArenaHandler& arena)
{
    TBB_PerActiveThreadData* record = TBB_ThreadManager::GetCurrentThreadDescriptor();
    if (!BindsCurrentThread(record))
        return;
    const unsigned int level = arena.GetLevel();
    if (record->level != static_cast<int>(level))
    {
        // A thread of the main arena leaving a nested one: it stays bound to the
        // device and only gives its nested position back, so the nested
        // arena's positions never run out.
        if (level > 0 && level < TBB_PerActiveThreadData::MAX_LEVELS && record->arena[level] == &arena)
            FreePositions(*record, level);
        return;
    }
    ThreadExit(*record);
}

void TEDevice::ThreadExit(TBB_PerActiveThreadData& record)
{
    ITaskExecutorObserver* observer = m_observer.load();
    if (record.observer_entered && observer)
        observer->OnThreadExit(record.user_data);
    FreePositions(record, static_cast<unsigned int>(std::max(record.level, 0)));
    record.reset();
    if (m_threadsInside.fetch_sub(1) - 1 < 0)
        m_threadsInside.fetch_add(1);
}

bool TEDevice::AcquireWorkerThreads(int count, int timeoutMs)
{
    if (count < -1)
        return false;
    unsigned long long workers = count == -1   ? GetConcurrency()
                                 : count == 0 ? static_cast<unsigned long long>(std::max(0LL, m_threadsInside.load()))
                                              : static_cast<unsigned long long>(count);
    // TBB never puts a worker in a slot reserved for application threads, and
    // the pool has one worker less than the parallelism, shared by every
    // device: trap only what fits, or the wait would never end. One slot
    // always stays free: while workers are trapped, submitters run their work
    // inside the arena themselves, and trapped workers never take work handed
    // to a full arena.
    const unsigned int keptFree = std::max(m_mainArena->GetReservedSlots(), 1u);
    const unsigned int maxConcurrency = m_mainArena->GetMaxConcurrency();
    const unsigned int arenaRoom = maxConcurrency > keptFree ? maxConcurrency - keptFree : 0;
    workers = std::min<unsigned long long>(workers, arenaRoom);

    std::shared_ptr<Harness::TbbWorkersTrapper> trapper;
    {
        std::lock_guard<std::mutex> guard(m_trapperLock);
        if (m_trapper)
            return false;
        trapper = std::make_shared<Harness::TbbWorkersTrapper>(
            *m_mainArena, ReserveTrappedWorkers(static_cast<unsigned int>(workers)));
        m_trapper = trapper;
        m_hasTrapper.store(true);
    }
    // Trapping waits for TBB, so it runs unlocked; a concurrent relinquish
    // releases the trapper, which ends the wait. Workers that did not come in
    // time are trapped when they come: the device works either way (while it
    // holds a trapper, submitters run their work in the arena themselves).
    const std::chrono::milliseconds timeout(timeoutMs > 0 ? timeoutMs : kDefaultTrapTimeoutMs);
    trapper->Trap(timeout);
    std::lock_guard<std::mutex> guard(m_trapperLock);
    return m_trapper == trapper;
}

bool TEDevice::RemoveTrapper(const Harness::TbbWorkersTrapper* expected)
{
    std::shared_ptr<Harness::TbbWorkersTrapper> trapper;
    {
        std::lock_guard<std::mutex> guard(m_trapperLock);
        if (!m_trapper || (expected && m_trapper.get() != expected))
            return false;
        trapper = std::move(m_trapper);
        m_hasTrapper.store(false);
    }
    trapper->Release();
    ReturnTrappedWorkers(trapper->GetNumWorkers());
    return true;
}

void TEDevice::RelinquishWorkerThreads() { RemoveTrapper(nullptr); }

void TEDevice::SpinWhileThreadsInside(long long limit) const
{
    for (;;)
    {
        const long long inside = m_threadsInside.load();
        if (inside <= limit || inside > static_cast<long long>(m_totalConcurrency))
            return;
        hw_pause();
    }
}

void TEDevice::ShutDown()
{
    if (m_state.load() >= SHUTTING_DOWN)
        return;
    m_stateLock.EnterWrite();
    if (m_state.load() > READY)
    {
        m_stateLock.LeaveWrite();
        return;
    }
    m_state.store(SHUTTING_DOWN);
    m_stateLock.LeaveWrite();

    // Trapped workers never leave by themselves, and the arena must still be
    // alive to release them.
    RemoveTrapper(nullptr);

    const bool shuttingDown = Utils::IsShuttingDown();
    const bool callerInside = IsCurrentThreadInArena();
    if (!shuttingDown)
    {
        SpinWhileThreadsInside(callerInside ? 1 : 0);
        if (callerInside)
            ThreadExit(*TBB_ThreadManager::GetCurrentThreadDescriptor());
    }
    m_state.store(DRAINING_FINISHED);
    if (!shuttingDown)
    {
        SpinWhileThreadsInside(0);
        for (auto it = m_nestedArenas.rbegin(); it != m_nestedArenas.rend(); ++it)
            (*it)->StopObserving();
        m_mainArena->StopObserving();
    }
    m_userData.store(nullptr);
    for (auto& arena : m_nestedArenas)
        arena->Terminate();
    m_mainArena->Terminate();
    m_state.store(SHUT_DOWN);
    m_executor.RemoveDevice(*this);
}

} // namespace Zemyx::OpenCL::TaskExecutor
