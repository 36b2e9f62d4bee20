#pragma once

#include "CommandLists.h"
#include "ITaskExecutor.h"
#include "TBBTaskExecutor.h"
#include "TEDevice.h"
#include "TaskDoubles.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zemyx::OpenCL::TaskExecutor::Test
{

/// The executor as the test environment initialised it.
TBBTaskExecutor& Executor();
/// Worker count in force for this process.
unsigned int Workers();
/// Stack size the environment passed to Init.
size_t RequestedStack();
bool EnvSet(const char* name);

/// How long a test waits for an event before it calls the wait hung. Only a
/// guard: no verdict depends on how much of it passes.
constexpr std::chrono::seconds kHangGuard{60};

/// Spins (yielding) until pred holds; false only when the hang guard ran out.
template <class Pred> bool WaitFor(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

inline TEDevice* AsTEDevice(const SharedPtr<ITEDevice>& device) { return dynamic_cast<TEDevice*>(device.GetPtr()); }
inline base_command_list* AsList(const SharedPtr<ITaskList>& list)
{
    return dynamic_cast<base_command_list*>(list.GetPtr());
}

/// How long AcquireWorkerThreads may wait for workers to come, in
/// milliseconds. TBB may send none while other arenas hold workers, so no
/// verdict depends on whether they came.
constexpr int kTrapWaitMs = 1;

SharedPtr<ITEDevice> MakeDevice(unsigned int threads, unsigned int reserved = 1, bool masterJoinDisabled = false,
                                ITaskExecutorObserver* observer = nullptr);

/// A serial task that runs a function and records what happened to it.
class RecordingTask : public TaskExecutorDoubles::TaskDouble
{
public:
    explicit RecordingTask(std::function<bool()> body = nullptr) : m_body(std::move(body)) {}
    const char* GetTypeName() const override { return "RecordingTask"; }
    bool CompleteAndCheckSyncPoint() override
    {
        m_completed.store(true);
        return m_syncPoint.load();
    }
    bool SetAsSyncPoint() override { return !m_syncPoint.exchange(true); }
    bool IsCompleted() const override { return m_completed.load(); }
    void Cancel() override
    {
        m_cancels.fetch_add(1);
    }
    bool Execute() override
    {
        m_thread = std::this_thread::get_id();
        m_executions.fetch_add(1);
        return m_body ? m_body() : true;
    }

    std::function<bool()> m_body;
    std::atomic<bool> m_completed{false};
    std::atomic<bool> m_syncPoint{false};
    std::atomic<int> m_cancels{0};
    std::atomic<int> m_executions{0};
    std::thread::id m_thread;
};

} // namespace Zemyx::OpenCL::TaskExecutor::Test
