#include "ChildProcess.h"
#include "GroupExit.h"
#include "RuntimeBuiltins.h"
#include "cpu_builtin_functions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace
{

bool abortedBySignal(const ChildResult& child)
{
    return WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGABRT;
}

TEST(Assert, ReportsOneLineAndAborts)
{
    ChildResult child = runInChild(
        [] { __devicelib_assert_fail_opencl("x % 2", "f.cl", 7, "k", 1, 2, 3, 4, 5, 6); });
    EXPECT_TRUE(abortedBySignal(child));
    EXPECT_EQ(child.err,
              "f.cl:7: k: global id: [1,2,3], local id: [4,5,6] Assertion `x % 2` failed.\n");
}

TEST(Assert, ConcurrentFailuresGiveOneLine)
{
    ChildResult child = runInChild(
        []
        {
            std::latch start(2);
            auto fail = [&start](const char* expr)
            {
                start.arrive_and_wait();
                __devicelib_assert_fail_opencl(expr, "f.cl", 1, "k", 0, 0, 0, 0, 0, 0);
            };
            std::thread a(fail, "a"), b(fail, "b");
            a.join();
            b.join();
        });
    EXPECT_TRUE(abortedBySignal(child));
    EXPECT_EQ(std::count(child.err.begin(), child.err.end(), '\n'), 1) << child.err;
    EXPECT_EQ(child.err.rfind("f.cl:1: k: global id: [0,0,0], local id: [0,0,0] Assertion `", 0),
              0u);
}

TEST(Assert, UnreachableReportsAndAborts)
{
    ChildResult child = runInChild([] { __opencl_unreachable("bad switch"); });
    EXPECT_TRUE(abortedBySignal(child));
    EXPECT_EQ(child.err, "Compiler Error! UNREACHABLE executed: bad switch\n");
}

// Without a group run there is nothing to jump back to: exit reaches the
// caller of the compiled code as an error, and the process goes on.
TEST(Assert, ExitOutsideAGroupRunFailsTheCallerNotTheProcess)
{
    try
    {
        __devicelib_exit();
        ADD_FAILURE() << "exit returned";
    }
    catch (const GroupExitWithoutRun& error)
    {
        EXPECT_NE(std::string(error.what()).find("outside a work-group"), std::string::npos);
    }
    // A later group run still ends at its own exit.
    EXPECT_EQ(runGroupWithExitContext([](void*) -> int { __devicelib_exit(); }, nullptr),
              GroupRunStatus::Exited);
}

// A function with barriers entered without its barrier state fails its group:
// the run reports the failure, and nothing after the call runs. Outside a
// group run the call returns, so that the caller returns without writing.
TEST(Assert, FailingTheGroupEndsItsRunAsFailed)
{
    static int after = 0;
    EXPECT_EQ(runGroupWithExitContext(
                  [](void*) -> int {
                      __opencl_fail_work_group();
                      ++after;
                      return 0;
                  },
                  nullptr),
              GroupRunStatus::Failed);
    EXPECT_EQ(after, 0);
    __opencl_fail_work_group();
    // The failed run left no context behind: exit still has none to end.
    EXPECT_THROW(__devicelib_exit(), GroupExitWithoutRun);
}

TEST(Assert, InertEntriesDoNothing)
{
    __devicelib_assert_read_opencl(nullptr);
    static bool called = false;
    EXPECT_EQ(__opencl_atexit([] { called = true; }), 0);
    EXPECT_FALSE(called);
}

TEST(Assert, DebugPrintWritesToStandardOutput)
{
    ChildResult child = runInChild(
        []
        {
            __cpu_dbg_print("%s=%d\n", "v", 5);
            __cpu_dbg_print(nullptr);
        });
    EXPECT_EQ(child.out, "v=5\n");
}

TEST(ProcessorServices, PrefetchLineCounts)
{
    const uint64_t most = GetMaxPrefetchLines();
    ASSERT_GE(most, 2u);
    struct Case
    {
        uint64_t count, size, lines;
    };
    const Case cases[] = {
        {0, 4, 0},
        {4, 0, 0},
        {1, 1, 1},
        {64, 1, 1},
        {16, 4, 1},
        {65, 1, 2},
        {1, 65, 2},
        {3, 64, 3},
        {~0ull, ~0ull, most},                         // wraps
        {uint64_t(1) << 40, uint64_t(1) << 40, most}, // wraps to 0
        {1, ~0ull, most},                             // huge, no wrap
        {0, ~0ull, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrefetchLineCount(c.count, c.size), c.lines) << c.count << " x " << c.size;
}

TEST(ProcessorServices, PrefetchOfHugeRangeIsBoundedAndHarmless)
{
    char small[8] = {};
    __cpu_lprefetch(small, ~0ull, 8);
    __cpu_lprefetch(reinterpret_cast<const char*>(~uintptr_t(0) - 10), 1000, 1);
    __cpu_lprefetch(nullptr, 0, 0);
    SUCCEED();
}

TEST(ProcessorServices, TimeCounterNeverDecreases)
{
    uint64_t previous = __cpu_get_time_counter();
    for (int i = 0; i < 10000; ++i)
    {
        uint64_t now = __cpu_get_time_counter();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(ProcessorServices, NodeAndProcessorMatchGetcpu)
{
    std::thread(
        []
        {
            // Pin to the current processor so that the answers cannot change.
            unsigned cpu = 0, node = 0;
            ASSERT_EQ(syscall(SYS_getcpu, &cpu, &node, nullptr), 0);
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            ASSERT_EQ(sched_setaffinity(0, sizeof(set), &set), 0);
            ASSERT_EQ(syscall(SYS_getcpu, &cpu, &node, nullptr), 0);
            EXPECT_EQ(__opencl_get_hw_thread_id(), cpu);
            EXPECT_EQ(__opencl_get_cpu_node_id(), node);
        })
        .join();
}

TEST(ProcessorServices, NoTileDataPermissionWithoutAmx)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string text((std::istreambuf_iterator<char>(cpuinfo)), std::istreambuf_iterator<char>());
    if (text.find("amx_tile") != std::string::npos)
        GTEST_SKIP() << "this processor has AMX";
    EXPECT_FALSE(Zemyx::OpenCL::Utils::requestPermXtileData());
}

} // namespace
