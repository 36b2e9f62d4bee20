#pragma once

#include "ArenaHandler.h"
#include "ITaskExecutor.h"
#include "OclReaderWriterLock.h"
#include "TaskGroups.h"
#include "TsanAnnotations.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Zemyx::OpenCL::Utils
{
class LoggerClient;
}

namespace Zemyx::OpenCL::TaskExecutor
{

class TBBTaskExecutor;
struct TBB_PerActiveThreadData;
namespace Harness
{
class TbbWorkersTrapper;
}

/// A task-executor device: a main arena of fixed concurrency, optionally one
/// nested arena per NUMA node below it, the thread positions in them and the
/// observer told as threads come and go.
class TEDevice : public ITEDevice
{
public:
    enum State
    {
        UNDER_CONSTRUCTION = 0,
        READY = 1,
        SHUTTING_DOWN = 2,
        DRAINING_FINISHED = 3,
        SHUT_DOWN = 4,
    };

    /// Builds the device from already adjusted parameters and registers it with
    /// the executor, which holds it until the device is shut down (or until
    /// Finalize shuts it down).
    static SharedPtr<TEDevice> Create(const RootDeviceCreationParam& param, void* userData,
                                      ITaskExecutorObserver* observer, TBBTaskExecutor& executor,
                                      const SharedPtr<TEDevice>& parent);
    ~TEDevice() override;

    const char* GetTypeName() const override { return "TEDevice"; }

    SharedPtr<ITEDevice> CreateSubDevice(unsigned int uiNumSubdevComputeUnits, void* userData,
                                         bool disableMasterJoin) override;
    void ResetObserver() override;
    void SetObserver(ITaskExecutorObserver* pObserver) override;
    SharedPtr<ITaskList> CreateTaskList(const CommandListCreationParam& param) override;
    unsigned int GetConcurrency() const override { return m_totalConcurrency; }
    bool AcquireWorkerThreads(int count, int timeoutMs) override;
    void RelinquishWorkerThreads() override;
    void ShutDown() override;

    /// True when the calling thread's record names this device.
    bool IsCurrentThreadInArena() const;

    void on_scheduler_entry(bool isWorker, ArenaHandler& arena);
    void on_scheduler_exit(bool isWorker, ArenaHandler& arena);

    /// Hands an executor task to the device: enqueued into the main arena (run
    /// by a worker), or, while workers are trapped, run at once by the calling
    /// thread inside the arena within the device task group.
    template <class F> void Enqueue(F&& runner)
    {
        if (m_hasTrapper.load())
        {
            GetMainArena().Execute([&] { m_deviceTaskGroup.run_and_wait(runner); });
            return;
        }
        ArenaHandler& arena = GetMainArena();
        arena.EnsureInitialized();
        arena.GetArena().enqueue(tsan_handoff<std::decay_t<F>>(std::forward<F>(runner), this));
    }

    ArenaHandler& GetMainArena() { return *m_mainArena; }
    /// Nested arena of the second level (one per NUMA node); null when absent.
    ArenaHandler* GetNestedArena(unsigned int index);
    unsigned int GetNumOfLevels() const { return m_param.uiNumOfLevels; }
    const RootDeviceCreationParam& GetParams() const { return m_param; }
    bool IsMasterJoinDisabled() const { return m_masterJoinDisabled.load(); }
    void SetMasterJoinDisabled() { m_masterJoinDisabled.store(true); }
    void* GetUserData() const { return m_userData.load(); }
    int GetState() const { return m_state.load(); }
    long long GetThreadsInside() const { return m_threadsInside.load(); }
    TBBTaskExecutor& GetExecutor() { return m_executor; }
    bool HasTrappedWorkers() const { return m_hasTrapper.load(); }

private:
    TEDevice(const RootDeviceCreationParam& param, void* userData, ITaskExecutorObserver* observer,
             TBBTaskExecutor& executor, const SharedPtr<TEDevice>& parent);

    void BuildLevel(unsigned int level, unsigned int* levelPositions);
    /// Frees the record's positions from `fromLevel` down and forgets their arenas.
    void FreePositions(TBB_PerActiveThreadData& record, unsigned int fromLevel);
    /// Whether the calling thread's `record` is bound to this device. A
    /// record can outlive the device it names (a worker still in the arena
    /// when observation stopped never gets its exit call), and a later device
    /// can be made at the same address: the binding is also stamped with the
    /// device's serial, kept per thread beside the record.
    bool BindsCurrentThread(const TBB_PerActiveThreadData* record) const;
    void ThreadExit(TBB_PerActiveThreadData& record);
    /// Spins until at most `limit` threads are inside, or more than the
    /// device's concurrency (threads that will not leave soon).
    void SpinWhileThreadsInside(long long limit) const;
    /// Uninstalls `trapper` when it is still the installed one; answers
    /// whether it was.
    bool RemoveTrapper(const Harness::TbbWorkersTrapper* trapper);

    std::atomic<int> m_state{UNDER_CONSTRUCTION};
    Utils::OclReaderWriterLock m_stateLock;
    RootDeviceCreationParam m_param;
    std::atomic<bool> m_masterJoinDisabled{false};
    TBBTaskExecutor& m_executor;
    std::atomic<void*> m_userData;
    std::atomic<ITaskExecutorObserver*> m_observer;
    SharedPtr<TEDevice> m_parent;
    std::unique_ptr<ArenaHandler> m_mainArena;
    std::vector<std::unique_ptr<ArenaHandler>> m_nestedArenas;
    task_group_with_reference m_deviceTaskGroup;
    std::atomic<long long> m_threadsInside{0};
    unsigned int m_totalConcurrency = 1;
    std::unique_ptr<Utils::LoggerClient> m_pLoggerClient;
    /// The installed trapper. Installing and removing it happen under the
    /// lock, and whoever removes it releases it and gives its workers back;
    /// each user holds a reference, so a trapper removed while another thread
    /// still waits in Trap is freed by the last of them.
    std::mutex m_trapperLock;
    std::shared_ptr<Harness::TbbWorkersTrapper> m_trapper;
    std::atomic<bool> m_hasTrapper{false};
    /// Unique among the devices of the process, never reused.
    const uint64_t m_serial;
};

} // namespace Zemyx::OpenCL::TaskExecutor
