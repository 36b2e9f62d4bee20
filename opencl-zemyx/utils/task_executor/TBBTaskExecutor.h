#pragma once

#include "ITaskExecutor.h"
#include "TBB_ThreadManager.h"

#include <oneapi/tbb/global_control.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace Zemyx::OpenCL::Utils
{
class LoggerClient;
}

namespace Zemyx::OpenCL::TaskExecutor
{

class TEDevice;
class base_command_list;

/// The worker count fixed by Init; 0 before Init and after Finalize.
extern unsigned int gWorker_threads;

/// The worker count Init settles on, as a pure function of the request
/// (all-ones: automatic), TBB's active parallelism P and the processor count.
/// At least 1, at least 2 when P allows 2, at most the processor count.
unsigned int ComputeWorkerCount(unsigned int requested, size_t activeParallelism,
                                unsigned long long processors);

/// The worker stack size TBB is given: rounded up to a multiple of 4.
size_t RoundWorkerStackSize(size_t stackSize);

/// The value of the worker stack-size control Init makes for a requested
/// size, or 0 for none (TBB's own default then holds). A control of 0 leaves
/// TBB's workers unable to take spawned work (only enqueued tasks reach
/// them), and one below the system's thread-stack minimum makes TBB throw
/// from a worker it cannot start: 0 asks for no control, a small size is
/// raised to that minimum, and a size that rounding would wrap is rounded
/// down instead.
size_t WorkerStackSizeControlValue(size_t requested);

/// True when a placement value asks for NUMA domains (any letter case).
bool IsNumaDomainsPlacement(const char* value);

/// Adjusts root-device parameters in place (automatic thread counts, the
/// per-node split of two-level devices) and checks them. False: rejected.
bool AdjustRootDeviceParam(RootDeviceCreationParam& param, unsigned int workers,
                           size_t numaNodeCount);

/// Where the NUMA node list comes from; the default asks TBB.
using NumaNodeSource = std::function<std::vector<int>()>;

/// The process-wide executor over TBB.
class TBBTaskExecutor : public ITaskExecutor
{
public:
    /// An executor whose NUMA node list comes from `numaNodes` (TBB's list
    /// when empty).
    explicit TBBTaskExecutor(NumaNodeSource numaNodes = {});
    ~TBBTaskExecutor() override;

    unsigned int Init(unsigned int uiNumOfThreads, ocl_prof_data* pProfData,
                      size_t ulAdditionalRequiredStackSize) override;
    void Finalize() override;
    unsigned int GetMaxNumOfConcurrentThreads() const override { return gWorker_threads; }
    SharedPtr<ITEDevice> CreateRootDevice(const RootDeviceCreationParam& device_desc,
                                          void* user_data,
                                          ITaskExecutorObserver* my_observer) override;
    ocl_prof_data* GetProfData() const override { return m_pProfData; }
    std::pair<void*, void*> GetCurrentDevice() const override;
    bool IsMaster() const override;
    unsigned int GetPosition(unsigned int level) const override;
    bool IsTBBNumaEnabled() const override { return m_tbbNumaEnabled; }
    size_t GetTBBNumaNodesCount() const override { return m_tbbNumaNodes.size(); }
    const std::vector<int>& GetTBBNumaNodes() const override { return m_tbbNumaNodes; }
    SharedPtr<IThreadLibTaskGroup> CreateTaskGroup(const SharedPtr<ITEDevice>& device) override;
    int GetErrorCode() const override { return m_err; }

    /// Reads the placement variables and the NUMA node list; NUMA is enabled
    /// for "numa_domains" with at least two nodes.
    void InitTBBNuma();

    TBB_ThreadManager& GetThreadManager() { return m_threadManager; }

    /// Called by the device constructor.
    void AddDevice(const SharedPtr<TEDevice>& device);
    /// Called by a device once it is shut down; the set's reference may be
    /// its last.
    void RemoveDevice(TEDevice& device);

private:
    /// Shuts down every device still in the set, which then lets them go.
    void ShutDownDevices();

    ocl_prof_data* m_pProfData = nullptr;
    std::unique_ptr<tbb::global_control> m_pGlobalParallelism;
    std::unique_ptr<tbb::global_control> m_pGlobalStackSize;
    std::unique_ptr<tbb::task_scheduler_handle> m_schedulerHandle;
    std::mutex m_devicesLock;
    std::set<SharedPtr<TEDevice>> m_devices;
    TBB_ThreadManager m_threadManager;
    bool m_tbbNumaEnabled = false;
    std::vector<int> m_tbbNumaNodes;
    const NumaNodeSource m_numaNodeSource;
    std::unique_ptr<Utils::LoggerClient> m_pLoggerClient;
    int m_err = 0;
};

/// Runs one task for a list; true means: go on with the next task. False when
/// the task failed or was a sync point.
bool execute_command(const SharedPtr<ITaskBase>& pCmd, base_command_list& cmdList);

/// Barrier over TBB suspend and resume for `count` arrivals of one ND-range:
/// the first arrival arms a cycle with its count, the last one resumes the
/// others and leaves the cycle idle. Arrivals of different ND-ranges never
/// meet. Called by the device-wide barrier built-in of kernels.
void launchResumableTask(unsigned int count);

/// The ND-range that the calling thread runs a work-group of now (set by the
/// schedulers around every chunk, and by launchResumableTask on the thread an
/// arrival resumes on); keys launchResumableTask.
const void* GetCurrentNDRangeKey();
void SetCurrentNDRangeKey(const void* key);

} // namespace Zemyx::OpenCL::TaskExecutor
