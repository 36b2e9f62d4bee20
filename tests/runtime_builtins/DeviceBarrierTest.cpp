#include "GroupExit.h"
#include "JitSupport.h"
#include "RuntimeBuiltins.h"
#include "TBBTaskExecutor.h"
#include "cpu_builtin_functions.h"

#include "llvm/Support/Error.h"

#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace
{

/// One ND-range launch of G groups; its address is its ND-range key.
struct Launch
{
    explicit Launch(unsigned groups) : groupCount(groups), statuses(groups, GroupRunStatus::Failed)
    {
    }
    unsigned groupCount;
    std::vector<GroupRunStatus> statuses;
};

/// Runs every group of the launches as its own task on a 2-thread arena, as the
/// ND-range schedulers do: each task installs its launch's ND-range key and runs
/// the group under an exit context.
void runLaunches(std::vector<Launch*> launches, const std::function<int(Launch&, unsigned)>& group)
{
    tbb::task_arena arena(2);
    arena.execute(
        [&]
        {
            tbb::task_group tasks;
            unsigned most = 0;
            for (Launch* launch : launches)
                most = std::max(most, launch->groupCount);
            // Interleave the launches' groups so that they run at the same time.
            for (unsigned g = 0; g < most; ++g)
                for (Launch* launch : launches)
                    if (g < launch->groupCount)
                        tasks.run(
                            [launch, g, &group]
                            {
                                Zemyx::OpenCL::TaskExecutor::SetCurrentNDRangeKey(launch);
                                struct Call
                                {
                                    Launch* launch;
                                    unsigned g;
                                    const std::function<int(Launch&, unsigned)>* group;
                                } call{launch, g, &group};
                                launch->statuses[g] = runGroupWithExitContext(
                                    [](void* argument)
                                    {
                                        auto* c = static_cast<Call*>(argument);
                                        return (*c->group)(*c->launch, c->g);
                                    },
                                    &call);
                                Zemyx::OpenCL::TaskExecutor::SetCurrentNDRangeKey(nullptr);
                            });
            tasks.wait();
        });
}

TEST(DeviceBarrier, IsValid)
{
    EXPECT_TRUE(zemyx_is_device_barrier_valid());
}

TEST(DeviceBarrier, ManyGroupsOnTwoThreadsPassTwice)
{
    Launch launch(64);
    std::atomic<unsigned> firstPhase{0}, secondPhase{0}, early{0};
    runLaunches({&launch},
                [&](Launch& l, unsigned)
                {
                    ++firstPhase;
                    zemyx_device_barrier(l.groupCount);
                    if (firstPhase.load() != l.groupCount)
                        ++early;
                    ++secondPhase;
                    zemyx_device_barrier(l.groupCount);
                    if (secondPhase.load() != l.groupCount)
                        ++early;
                    return 0;
                });
    EXPECT_EQ(early.load(), 0u);
    for (GroupRunStatus status : launch.statuses)
        EXPECT_EQ(status, GroupRunStatus::Completed);
}

TEST(DeviceBarrier, ConcurrentLaunchesMeetSeparately)
{
    Launch small(8), large(24);
    std::atomic<unsigned> passed{0};
    auto group = [&](Launch& l, unsigned)
    {
        zemyx_device_barrier(l.groupCount);
        zemyx_device_barrier(l.groupCount);
        ++passed;
        return 0;
    };
    runLaunches({&small, &large}, group);
    EXPECT_EQ(passed.load(), 32u);

    Launch later(5);
    runLaunches({&later}, group);
    EXPECT_EQ(passed.load(), 37u);
}

TEST(DeviceBarrier, ZeroAndOneGroupReturnAtOnce)
{
    Launch launch(3);
    runLaunches({&launch},
                [](Launch& l, unsigned)
                {
                    zemyx_device_barrier(0);
                    zemyx_device_barrier(1);
                    zemyx_device_barrier(l.groupCount); // later barriers still work
                    return 0;
                });
    for (GroupRunStatus status : launch.statuses)
        EXPECT_EQ(status, GroupRunStatus::Completed);
}

TEST(DeviceBarrier, ArrivalsBeyondCountStartTheNextCycle)
{
    // Four groups at a barrier of two: two cycles, all released.
    Launch launch(4);
    runLaunches({&launch},
                [](Launch&, unsigned)
                {
                    zemyx_device_barrier(2);
                    return 0;
                });
    for (GroupRunStatus status : launch.statuses)
        EXPECT_EQ(status, GroupRunStatus::Completed);
}

// Group code as Clang emits it: every function nounwind; exit is called from a
// function the group calls. marks[3g .. 3g+2] record how far group g got.
const char* const GROUP_IR = R"(
declare void @__devicelib_exit() #0
declare void @_Z20zemyx_device_barrierj(i32) #0

define internal void @maybe_exit(i32 %g, i32 %which) #0 {
entry:
  %c = icmp eq i32 %g, %which
  br i1 %c, label %bye, label %done
bye:
  call void @__devicelib_exit() #0
  unreachable
done:
  ret void
}

define internal void @mark(ptr %marks, i32 %g, i32 %step) #0 {
  %base = mul i32 %g, 3
  %i = add i32 %base, %step
  %p = getelementptr i32, ptr %marks, i32 %i
  store i32 1, ptr %p
  ret void
}

define i32 @group(ptr %marks, i32 %g, i32 %count, i32 %exitBefore, i32 %exitAfter, i32 %fail) #0 {
entry:
  call void @mark(ptr %marks, i32 %g, i32 0) #0
  call void @maybe_exit(i32 %g, i32 %exitBefore) #0
  call void @_Z20zemyx_device_barrierj(i32 %count) #0
  call void @mark(ptr %marks, i32 %g, i32 1) #0
  call void @maybe_exit(i32 %g, i32 %exitAfter) #0
  call void @mark(ptr %marks, i32 %g, i32 2) #0
  %f = icmp eq i32 %g, %fail
  %r = zext i1 %f to i32
  ret i32 %r
}

attributes #0 = { nounwind }
)";

using GroupFunction = int(int32_t* marks, int32_t g, int32_t count, int32_t exitBefore,
                          int32_t exitAfter, int32_t fail);

class GroupExit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_jit = createDefaultJit();
        ASSERT_TRUE(m_jit);
        ASSERT_FALSE(llvm::errorToBool(RegisterCPUBIFunctions(m_jit.get())));
        ASSERT_EQ(addModule(*m_jit, GROUP_IR), "");
        m_group = lookupFunction<GroupFunction>(*m_jit, "group");
        ASSERT_NE(m_group, nullptr);
    }

    std::unique_ptr<llvm::orc::LLJIT> m_jit;
    GroupFunction* m_group = nullptr;
};

TEST_F(GroupExit, ExitEndsOnlyItsGroup)
{
    Launch launch(6);
    std::vector<int32_t> marks(3 * 6, 0);
    runLaunches({&launch},
                [&](Launch&, unsigned g)
                {
                    // Barrier count 1: no waiting; group 2 exits, group 4 fails.
                    return m_group(marks.data(), int32_t(g), 1, 2, -1, 4);
                });
    for (unsigned g = 0; g < 6; ++g)
    {
        SCOPED_TRACE(g);
        GroupRunStatus expected = g == 2   ? GroupRunStatus::Exited
                                  : g == 4 ? GroupRunStatus::Failed
                                           : GroupRunStatus::Completed;
        EXPECT_EQ(launch.statuses[g], expected);
        EXPECT_EQ(marks[3 * g], 1);
        EXPECT_EQ(marks[3 * g + 2], g == 2 ? 0 : 1);
    }
}

TEST_F(GroupExit, ExitAfterResumingFromDeviceBarrier)
{
    Launch launch(16);
    std::vector<int32_t> marks(3 * 16, 0);
    runLaunches({&launch}, [&](Launch& l, unsigned g)
                { return m_group(marks.data(), int32_t(g), int32_t(l.groupCount), -1, 5, -1); });
    for (unsigned g = 0; g < 16; ++g)
    {
        SCOPED_TRACE(g);
        EXPECT_EQ(launch.statuses[g], g == 5 ? GroupRunStatus::Exited : GroupRunStatus::Completed);
        EXPECT_EQ(marks[3 * g + 1], 1);
        EXPECT_EQ(marks[3 * g + 2], g == 5 ? 0 : 1);
    }
}

} // namespace
