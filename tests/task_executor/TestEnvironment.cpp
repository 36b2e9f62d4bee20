#include "TestSupport.h"

#include "SystemInfo.h"
#include "TopologyProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace Zemyx::OpenCL::TaskExecutor::Test
{

namespace
{
unsigned int g_workers = 0;
size_t g_stack = 8u << 20;

unsigned long envNumber(const char* name, unsigned long fallback)
{
    const char* value = getenv(name);
    return value ? std::strtoul(value, nullptr, 0) : fallback;
}

/// A machine of a given processor count, for worker-count variants.
class FixedProcessorsTopology : public Utils::ITopologyProvider
{
public:
    explicit FixedProcessorsTopology(unsigned n) : m_n(n) {}
    Utils::TopologyDescription Load() override
    {
        Utils::TopologyDescription d;
        for (unsigned i = 0; i < m_n; ++i)
            d.processCpuSet.push_back(i);
        d.coreCount = d.hardwareThreadCount = static_cast<int>(m_n);
        return d;
    }
    unsigned long long GetNumberOfProcessors() override { return m_n; }

private:
    unsigned m_n;
};

class ExecutorEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (EnvSet("ZEMYX_TE_TEST_PROCESSORS"))
            Utils::SetTopologyProvider(std::make_unique<FixedProcessorsTopology>(
                static_cast<unsigned>(envNumber("ZEMYX_TE_TEST_PROCESSORS", 1))));
        g_stack = envNumber("ZEMYX_TE_TEST_STACK", 8u << 20);
        const auto requested = static_cast<unsigned>(envNumber("ZEMYX_TE_TEST_WORKERS", 0xFFFFFFFFu));
        g_workers = Executor().Init(requested, nullptr, g_stack);
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ExecutorEnvironment);

/// A test that hangs is named and ends the process, long before the ctest
/// timeout would kill it without a word: these tests wait on workers, and a
/// wait that never ends should say which case it was. The watch lives as long
/// as the process (its thread never ends); gtest deletes only the listener.
struct HangWatchState
{
    static constexpr std::chrono::minutes kLimit{5};

    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    std::chrono::steady_clock::time_point deadline;
    bool running = false;

    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            if (!running)
            {
                changed.wait(lock);
                continue;
            }
            const auto until = deadline;
            if (changed.wait_until(lock, until) == std::cv_status::timeout && running &&
                deadline == until)
            {
                fprintf(stderr, "%s has run for %lld minutes: it hangs\n", name.c_str(),
                        static_cast<long long>(kLimit.count()));
                fflush(stderr);
                std::abort();
            }
        }
    }
};

class HangWatch : public ::testing::EmptyTestEventListener
{
public:
    explicit HangWatch(HangWatchState& state) : m_state(state) {}

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_state.mutex);
        m_state.name = std::string(info.test_suite_name()) + "." + info.name();
        m_state.deadline = std::chrono::steady_clock::now() + HangWatchState::kLimit;
        m_state.running = true;
        m_state.changed.notify_one();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_state.mutex);
        m_state.running = false;
        m_state.changed.notify_one();
    }

    // The executor and TBB end after the last test; their end is watched too.
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        std::lock_guard<std::mutex> lock(m_state.mutex);
        m_state.name = "the process's exit after the last test";
        m_state.deadline = std::chrono::steady_clock::now() + HangWatchState::kLimit;
        m_state.running = true;
        m_state.changed.notify_one();
    }

private:
    HangWatchState& m_state;
};

HangWatchState* const g_hangWatchState = new HangWatchState;

[[maybe_unused]] const bool g_hangWatch = [] {
    std::thread([] { g_hangWatchState->Watch(); }).detach();
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangWatch(*g_hangWatchState));
    return true;
}();
} // namespace

TBBTaskExecutor& Executor()
{
    // The tests' own executor; the NUMA variant gives it two nodes: two ids
    // TBB accepts on any machine, the first real node and "automatic". Asking
    // for real nodes loads TBB's topology library with RTLD_DEEPBIND, which
    // the sanitizer runtimes refuse. Never destroyed, like the library's.
    static TBBTaskExecutor* executor = [] {
        NumaNodeSource nodes;
        if (EnvSet("ZEMYX_TE_TEST_NUMA_NODES"))
            nodes = [] {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
                const int real = tbb::task_arena::automatic;
#else
                const int real = tbb::info::numa_nodes().front();
#endif
                return std::vector<int>{real, tbb::task_arena::automatic};
            };
        return new TBBTaskExecutor(std::move(nodes));
    }();
    return *executor;
}
unsigned int Workers() { return g_workers; }
size_t RequestedStack() { return g_stack; }
bool EnvSet(const char* name) { return getenv(name) != nullptr; }

SharedPtr<ITEDevice> MakeDevice(unsigned int threads, unsigned int reserved, bool masterJoinDisabled,
                                ITaskExecutorObserver* observer)
{
    RootDeviceCreationParam param;
    param.uiNumOfLevels = 1;
    param.uiThreadsPerLevel[0] = threads;
    param.uiNumOfReservedMasterSlots = reserved;
    param.mastersJoiningDisabled = masterJoinDisabled ? 1 : 0;
    return Executor().CreateRootDevice(param, nullptr, observer);
}

} // namespace Zemyx::OpenCL::TaskExecutor::Test
