// Start-up behaviour needs a process in which the framework was never built:
// every case here builds it in a forked child of a parent that never touches
// it. The suite runs only in its own ctest entry (ZEMYX_FRAMEWORK_FRESH_PROCESS).

#include "DeviceAgentEntryPoints.h"
#include "ForkedChild.h"
#include "TaskDoubles.h"
#include "TracingApi.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::TaskExecutor::ITask;
using Zemyx::OpenCL::TaskExecutor::IThreadLibTaskGroup;
using Zemyx::OpenCL::Utils::SharedPtr;

namespace
{
/// Inside a child: report the failed check on standard error and fail.
#define CHILD_CHECK(condition)                                                                     \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "%s:%d: child check failed: %s\n", __FILE__, __LINE__,           \
                         #condition);                                                              \
            return 1;                                                                              \
        }                                                                                          \
    } while (0)

class FreshProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests for presence alone, so even an empty value enables the suite. A skip raised in
        // SetUp keeps the test body from running, and so no child is forked.
        if (std::getenv("ZEMYX_FRAMEWORK_FRESH_PROCESS") == nullptr)
            GTEST_SKIP() << "runs in the framework_tests_fresh_process entry";
    }

    void ExpectChildPasses(ZemyxTest::ForkedChild& child, const std::function<int()>& body)
    {
        // The body returns 0 when it reaches its end and 1 from the first failed CHILD_CHECK. The
        // child's standard error is attached to the failure because gtest assertions made in a
        // child would not reach the parent's results.
        int code = child.Run(body);
        EXPECT_EQ(0, code) << child.Stderr();
    }
};

// Counts the threads of the calling process from the kernel's task directory, which has one entry
// per thread. The result is 0 if the directory cannot be opened.
size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        // Thread entries are numeric names, so the leading dot filters out just "." and "..".
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(tasks);
    }
    return count;
}

std::atomic<int> g_agentInits{0};
// Stands in for the agent's init entry: it counts the call, then forwards to the CPU agent's own
// function so that start-up still gets its normal result. The count is atomic because several
// threads may race into start-up.
cl_dev_err_code CountingInit()
{
    ++g_agentInits;
    return CpuDeviceAgentEntryPoints().InitDeviceAgent();
}

// Holds domain and string names in the order of creation, which the table order test relies on. A
// forked child has its own copy, so names recorded in one case do not show up in another.
std::vector<std::string> g_tracingNames;
__tvq_domain g_domains[2];
__tvq_string_handle g_strings[32];
__tvq_domain* RecordDomain(const char* name)
{
    g_tracingNames.push_back(std::string("domain:") + name);
    // The size is taken after the push, so the first two domains get elements 1 and 0, which are
    // distinct and non-null.
    return &g_domains[g_tracingNames.size() % 2];
}
__tvq_string_handle* RecordString(const char* text)
{
    g_tracingNames.push_back(text);
    // Shares the counter with the domains. Two domains followed by 21 strings end at index 23, so
    // the handles stay distinct without wrapping round.
    return &g_strings[g_tracingNames.size() % 32];
}

/// Records the stack size of the worker that runs it.
class StackProbeTask : public TaskExecutorDoubles::TaskDouble
{
public:
    const char* GetTypeName() const override { return "StackProbeTask"; }
    int GetPriority() const override { return 0; }
    bool IsCompleted() const override { return m_done.load(); }
    bool Execute() override
    {
        pthread_attr_t attributes;
        // Asks for the attributes of the running thread, not the defaults for new ones. If this
        // fails, m_stackSize stays 0 and the caller's minimum is missed. A successful call may
        // allocate, hence the destroy below.
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            size_t size = 0;
            pthread_attr_getstacksize(&attributes, &size);
            m_stackSize = size;
            pthread_attr_destroy(&attributes);
        }
        // Comes after the write to m_stackSize: a thread that sees the flag set can then read the
        // plain size field without a race.
        m_done.store(true);
        return true;
    }
    /// Waits for the task; 60 s only guard against a hang.
    bool WaitDone() const
    {
        // Polls 12000 times at 5 ms each and stops early once the flag is set; a timeout shows as
        // a false result.
        for (int i = 0; i < 12000 && !m_done.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_done.load();
    }

    std::atomic<bool> m_done{false};
    // Not atomic, so it may be read only after WaitDone has returned true.
    size_t m_stackSize = 0;
};

constexpr size_t MiB = 1024 * 1024;
} // namespace

TEST_F(FreshProcessTest, ConcurrentFirstCallsBuildOneProxyAndInitialiseTheAgentOnce)
{
    ZemyxTest::ForkedChild child;
    ExpectChildPasses(child, [] {
        DeviceAgentEntryPoints counting = CpuDeviceAgentEntryPoints();
        counting.InitDeviceAgent = &CountingInit;
        // The counting table has to be in place before the first Instance call, since the init
        // under test happens while the proxy is built.
        SetDeviceAgentEntryPoints(counting);
        std::vector<FrameworkProxy*> seen(8, nullptr);
        std::vector<std::thread> threads;
        // Each thread writes its own element and the vector is not resized, so no lock is needed.
        // The index is captured by value because the loop changes it.
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&seen, i] { seen[i] = FrameworkProxy::Instance(); });
        // All threads are joined before the results are read. The checks also have to wait until
        // here because CHILD_CHECK returns from the function it stands in, which must be the child
        // body.
        for (std::thread& thread : threads)
            thread.join();
        for (FrameworkProxy* proxy : seen)
            CHILD_CHECK(proxy != nullptr && proxy == seen[0]);
        CHILD_CHECK(g_agentInits.load() == 1);
        return 0;
    });
}

TEST_F(FreshProcessTest, PlatformAndDeviceQueriesStartNoThread)
{
    ZemyxTest::ForkedChild child;
    ExpectChildPasses(child, [] {
        // Taken before the first Instance call, so a thread started while the framework is being
        // built would fail the final comparison just as one started by a query would.
        size_t before = ThreadCount();
        PlatformModule& platform = *FrameworkProxy::Instance()->GetPlatformModule();
        char name[64];
        CHILD_CHECK(platform.GetPlatformInfo(nullptr, CL_PLATFORM_NAME, sizeof(name), name,
                                             nullptr) == CL_SUCCESS);
        cl_device_id device = nullptr;
        CHILD_CHECK(platform.GetDeviceIDs(nullptr, CL_DEVICE_TYPE_ALL, 1, &device, nullptr) ==
                    CL_SUCCESS);
        cl_uint units = 0;
        CHILD_CHECK(platform.GetDeviceInfo(device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units),
                                           &units, nullptr) == CL_SUCCESS);
        char deviceName[256];
        CHILD_CHECK(platform.GetDeviceInfo(device, CL_DEVICE_NAME, sizeof(deviceName), deviceName,
                                           nullptr) == CL_SUCCESS);
        CHILD_CHECK(ThreadCount() == before);
        return 0;
    });
}

TEST_F(FreshProcessTest, LogFileNameCarriesTheProcessIdAndStartsWithTheTitle)
{
    struct Case
    {
        const char* configured;
        const char* prefix;
        const char* suffix;
    };
    // The process id goes before the last dot, or at the end if there is none. With id 123,
    // "out.txt" gives out_123.txt, "log" gives log_123 and "a.b.c" gives a.b_123.c.
    const Case cases[] = {{"out.txt", "out_", ".txt"}, {"log", "log_", ""}, {"a.b.c", "a.b_", ".c"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.configured);
        ZemyxTest::ForkedChild child;
        child.Env("CL_CONFIG_LOG_FILE", std::string(c.configured));
        ExpectChildPasses(child, [] {
            FrameworkProxy* proxy = FrameworkProxy::Instance();
            // The parent needs the child's id to work out the log name. The temporary stream is
            // closed at the end of this statement, so the file is complete before the child goes
            // on.
            std::ofstream("pid.txt") << getpid();
            CHILD_CHECK(Zemyx::OpenCL::Utils::Logger::GetInstance().IsActive());
            proxy->Release(false);
            return 0;
        });
        std::string pid = child.ReadFile("pid.txt");
        ASSERT_FALSE(pid.empty());
        std::string log = child.ReadFile(std::string(c.prefix) + pid + c.suffix);
        ASSERT_FALSE(log.empty()) << "no log file " << c.prefix << pid << c.suffix;
        std::string title = log.substr(0, log.find('\n'));
        // The title line opens with 33 dashes and "> ", and closes with " <" and 35 dashes.
        EXPECT_EQ(0u, title.find(std::string(33, '-') + "> "));
        // The frame alone takes 33 + 2 + 2 + 35 = 72 characters, so a longer line means there is
        // text between the two ends.
        EXPECT_GT(title.size(), 33u + 2u + 2u + 35u);
        // The closing part is 2 + 35 = 37 characters long, so finding it at size - 37 proves that
        // nothing follows it on the line.
        EXPECT_EQ(title.size() - 37, title.rfind(" <" + std::string(35, '-')));
        EXPECT_EQ(std::string::npos, title.find("-> <"));
    }
}

TEST_F(FreshProcessTest, UnopenableLogFileLeavesStartUpGoing)
{
    ZemyxTest::ForkedChild child;
    child.Env("CL_CONFIG_LOG_FILE", std::string("/nonexistent-zemyx-dir/cl.log"));
    ExpectChildPasses(child, [] {
        PlatformModule& platform = *FrameworkProxy::Instance()->GetPlatformModule();
        // The logger is expected to report itself active even though its file cannot be opened,
        // and the device query after it shows that start-up finished.
        CHILD_CHECK(Zemyx::OpenCL::Utils::Logger::GetInstance().IsActive());
        cl_device_id device = nullptr;
        CHILD_CHECK(platform.GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) ==
                    CL_SUCCESS);
        return 0;
    });
}

TEST_F(FreshProcessTest, LogFileIsNotFollowedThroughASymlink)
{
    ZemyxTest::ForkedChild child;
    child.WriteFile("victim.txt", "keep me");
    child.Env("CL_CONFIG_LOG_FILE", std::string("link.txt"));
    ExpectChildPasses(child, [] {
        // Builds the name the logger will derive from "link.txt". It contains the child's own id,
        // so the link can be made only inside the child, and it must exist before Instance opens
        // the log.
        std::string linkName = "link_" + std::to_string(getpid()) + ".txt";
        CHILD_CHECK(symlink("victim.txt", linkName.c_str()) == 0);
        FrameworkProxy::Instance();
        return 0;
    });
    // Writing or truncating through the link would have changed this content.
    EXPECT_EQ("keep me", child.ReadFile("victim.txt"));
}

TEST_F(FreshProcessTest, TracingOffLeavesMarkersAndHandlesEmpty)
{
    ZemyxTest::ForkedChild child;
    // Two markers are requested although tracing is off, which shows that the main switch
    // overrides the marker keys.
    child.Env("CL_CONFIG_USE_TVQ_API", std::string("0"))
        .Env("CL_TVQ_CONFIG_SHOW_SUBMITTED_MARKER", std::string("1"))
        .Env("CL_TVQ_CONFIG_SHOW_RUNNING_MARKER", std::string("1"));
    ExpectChildPasses(child, [] {
        // The hooks are set before the first Instance call because domains and handles are created
        // while the framework is built. An empty name list then proves that neither hook was
        // called.
        __tvq_domain_create_ptr__3_0 = &RecordDomain;
        __tvq_string_handle_create_ptr__3_0 = &RecordString;
        const ocl_prof_data& prof = FrameworkProxy::Instance()->GetProfData();
        CHILD_CHECK(!prof.bUseTracingApi);
        CHILD_CHECK(prof.cStatusMarkerFlags == 0);
        CHILD_CHECK(prof.pDeviceDomain == nullptr && prof.pApiDomain == nullptr);
        CHILD_CHECK(prof.pNDRangeHandle == nullptr && prof.pNumEventsHandle == nullptr);
        CHILD_CHECK(g_tracingNames.empty());
        return 0;
    });
}

TEST_F(FreshProcessTest, TracingOnWithoutMarkerKeysShowsQueuedAndCompleted)
{
    ZemyxTest::ForkedChild child;
    child.Env("CL_CONFIG_USE_TVQ_API", std::string("1"));
    ExpectChildPasses(child, [] {
        const ocl_prof_data& prof = FrameworkProxy::Instance()->GetProfData();
        CHILD_CHECK(prof.bUseTracingApi);
        // 9 is 1 | 8, the queued and completed bits that apply when no marker key is set.
        CHILD_CHECK(prof.cStatusMarkerFlags == 9);
        // No creation hooks are installed here, so the handles stay null even with tracing on.
        CHILD_CHECK(prof.pDeviceDomain == nullptr && prof.pMarkerHandle == nullptr);
        return 0;
    });
}

TEST_F(FreshProcessTest, TracingOnCreatesDomainsAndHandlesInTableOrder)
{
    ZemyxTest::ForkedChild child;
    child.Env("CL_CONFIG_USE_TVQ_API", std::string("1"))
        .Env("CL_TVQ_CONFIG_SHOW_QUEUED_MARKER", std::string("0"))
        .Env("CL_TVQ_CONFIG_SHOW_RUNNING_MARKER", std::string("1"));
    ExpectChildPasses(child, [] {
        __tvq_domain_create_ptr__3_0 = &RecordDomain;
        __tvq_string_handle_create_ptr__3_0 = &RecordString;
        const ocl_prof_data& prof = FrameworkProxy::Instance()->GetProfData();
        // Turning queued off removes bit 1 and turning running on adds bit 4, while completed
        // keeps its default bit 8, giving 12.
        CHILD_CHECK(prof.cStatusMarkerFlags == (4 | 8));
        CHILD_CHECK(prof.pDeviceDomain != nullptr && prof.pApiDomain != nullptr);
        CHILD_CHECK(prof.pNDRangeHandle != nullptr && prof.pNumEventsHandle != nullptr);
        CHILD_CHECK(prof.pReserved0 == nullptr && prof.pReserved1[0] == nullptr);
        // The recorded names live in the child's memory, so they go to the parent through a file.
        // The comparison there shows the whole list on a mismatch, where CHILD_CHECK would print
        // just its condition.
        std::ofstream names("names.txt");
        for (const std::string& name : g_tracingNames)
            names << name << "\n";
        return 0;
    });
    EXPECT_EQ("domain:OpenCL.Device\ndomain:OpenCL.API\nNDRange\nRead MemoryObject\n"
              "Write MemoryObject\nCopy MemoryObject\nFill MemoryObject\nMap MemoryObject\n"
              "Unmap MemoryObject\nSync Data\nSize W/H/D\nWork Group Size\n"
              "Number of Work Groups\nWork Group Range\nMarker\nWork Dimension\n"
              "Global Work Size W/H/D\nLocal Work Size W/H/D\nGlobal Work Offset\nStart W/H/D\n"
              "End W/H/D\nBlocking\n#Events in Wait List\n",
              child.ReadFile("names.txt"));
}

TEST_F(FreshProcessTest, TasksRunOnlyAfterActivationOnWorkersWithTheConfiguredStack)
{
    struct Case
    {
        const char* environment;
        const char* configFile;
        size_t minimum;
    };
    // With no setting the stack is at least 8 MiB. In the second case the environment's 16MB wins
    // over the file's 12MB, and in the third the file's value applies because the environment
    // gives none.
    const Case cases[] = {{nullptr, nullptr, 8 * MiB},
                          {"16MB", "CL_CONFIG_STACK_DEFAULT_SIZE = 12MB\n", 16 * MiB},
                          {nullptr, "CL_CONFIG_STACK_DEFAULT_SIZE = 12MB\n", 12 * MiB}};
    for (const Case& c : cases)
    {
        ZemyxTest::ForkedChild child;
        if (c.environment != nullptr)
            child.Env("CL_CONFIG_STACK_DEFAULT_SIZE", std::string(c.environment));
        else
            child.Env("CL_CONFIG_STACK_DEFAULT_SIZE", std::nullopt);
        if (c.configFile != nullptr)
            child.WriteFile("cl.cfg", c.configFile);
        size_t minimum = c.minimum;
        ExpectChildPasses(child, [minimum] {
            FrameworkProxy* proxy = FrameworkProxy::Instance();
            // Both ways of submitting must refuse work before activation. This task is not
            // submitted again; a separate one is used afterwards, so its completion can come only
            // from the accepted call.
            SharedPtr<StackProbeTask> early(new StackProbeTask());
            CHILD_CHECK(!proxy->Execute(early));
            CHILD_CHECK(!proxy->ExecuteImmediate(early));
            CHILD_CHECK(!early->m_done.load());

            CHILD_CHECK(proxy->ActivateTaskExecutor());
            SharedPtr<StackProbeTask> task(new StackProbeTask());
            CHILD_CHECK(proxy->Execute(task));
            CHILD_CHECK(task->WaitDone());
            // Prints the measured size because CHILD_CHECK reports the text of its condition and
            // not the values.
            if (task->m_stackSize < minimum)
                std::fprintf(stderr, "stack %zu below %zu\n", task->m_stackSize, minimum);
            // A lower bound, not an exact match, so a worker whose stack is larger than configured
            // also passes.
            CHILD_CHECK(task->m_stackSize >= minimum);
            proxy->CancelAllTasks(true);
            return 0;
        });
    }
}
