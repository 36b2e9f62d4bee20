#include "GroupExit.h"
#include "JitSupport.h"
#include "RuntimeBuiltins.h"
#include "TBBTaskExecutor.h"
#include "cpu_builtin_functions.h"

#include "llvm/Support/Error.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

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
/// the group under an exit context, then calls `after` (when given) from the
/// runner's frame, on the stack the group ended on.
void runLaunches(std::vector<Launch*> launches, const std::function<int(Launch&, unsigned)>& group,
                 const std::function<void(Launch&, unsigned)>& after = nullptr)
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
                            [launch, g, &group, &after]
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
                                if (after)
                                    after(*launch, g);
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

#if defined(__SANITIZE_ADDRESS__)
/// Writes every byte: instrumented accesses, which the sanitizer checks.
[[gnu::noinline]] void writeEveryByte(char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        static_cast<volatile char*>(bytes)[i] = static_cast<char>(i);
}

/// Group code that ends its group (exits, or fails it) from an instrumented
/// frame holding a stack array, whose poisoned edges the jump leaves behind
/// unless it cleans them. The array's size is known only at run time, so it
/// lies on the thread's stack and not in the sanitizer's own frames.
[[gnu::noinline]] void endGroupBesideStackArray(size_t bytes, bool fail)
{
    char* array = static_cast<char*>(__builtin_alloca(bytes));
    writeEveryByte(array, bytes);
    if (fail)
        failCurrentGroup();
    exitCurrentGroup();
}

/// A frame as compiled kernel code lays out a private array: not
/// instrumented, so it leaves the stack's shadow as it finds it. Answers the
/// offset of the array's first byte held poisoned, or -1; then hands the
/// array to an instrumented writer, as a kernel hands one to a built-in.
/// Byte by byte: the sanitizer's region query aborts when other threads'
/// stack clean-ups change the shadow under it.
[[gnu::noinline]] __attribute__((no_sanitize_address)) long firstPoisonedByteOfFreshFrame()
{
    char area[16384];
    for (size_t i = 0; i < sizeof area; ++i)
        if (__asan_address_is_poisoned(area + i))
            return static_cast<long>(i);
    writeEveryByte(area, sizeof area);
    return -1;
}
#endif

// A group resumed from a device barrier runs on a stack the sanitizer does
// not know as its thread's, so the sanitizer cleans none of the frames an exit
// jumps over; the exit itself must, or the next uninstrumented frame there
// (the next group's kernel code) meets stale redzones.
TEST(GroupExitStack, ExitAfterResumingLeavesNoRedzoneBehind)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "checks the AddressSanitizer's shadow";
#else
    Launch launch(16);
    std::vector<long> poisoned(16, -2);
    runLaunches(
        {&launch},
        [](Launch& l, unsigned g)
        {
            zemyx_device_barrier(l.groupCount);
            static volatile size_t bytes = 256;
            endGroupBesideStackArray(bytes, g % 2 == 1);
            return 0;
        },
        [&](Launch&, unsigned g) { poisoned[g] = firstPoisonedByteOfFreshFrame(); });
    for (unsigned g = 0; g < 16; ++g)
    {
        SCOPED_TRACE(g);
        EXPECT_EQ(launch.statuses[g], g % 2 == 1 ? GroupRunStatus::Failed : GroupRunStatus::Exited);
        EXPECT_EQ(poisoned[g], -1);
    }
#endif
}

#if defined(__SANITIZE_ADDRESS__)
/// Sequences of two groups, as a worker runs a chunk: each even group meets
/// the other sequences' even groups at a device barrier and exits; the odd
/// group after it checks the stack its code now runs on.
struct PairedGroups
{
    unsigned pairs;
    std::vector<long> poisoned;
};

void pairedGroup(const void* argumentBuffer, const size_t* groupRecord, void*)
{
    auto* run = static_cast<PairedGroups*>(const_cast<void*>(argumentBuffer));
    if (groupRecord[0] % 2 == 0)
    {
        zemyx_device_barrier(run->pairs);
        static volatile size_t bytes = 256;
        endGroupBesideStackArray(bytes, false);
    }
    run->poisoned[groupRecord[0] / 2] = firstPoisonedByteOfFreshFrame();
}
#endif

TEST(GroupExitStack, ExitInASequenceLeavesNoRedzoneForTheNextGroup)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "checks the AddressSanitizer's shadow";
#else
    PairedGroups run{8, std::vector<long>(8, -2)};
    std::vector<GroupRunStatus> statuses(run.pairs, GroupRunStatus::Failed);
    tbb::task_arena arena(2);
    arena.execute(
        [&]
        {
            tbb::task_group tasks;
            for (unsigned p = 0; p < run.pairs; ++p)
                tasks.run(
                    [&, p]
                    {
                        Zemyx::OpenCL::TaskExecutor::SetCurrentNDRangeKey(&run);
                        size_t record[4] = {};
                        size_t first[3] = {2 * p, 0, 0};
                        size_t end[3] = {2 * p + 2, 1, 1};
                        size_t next[3] = {2 * p, 0, 0};
                        GroupSequence groups;
                        groups.regularEntry = pairedGroup;
                        groups.tailX = ~size_t(0);
                        groups.argumentBuffer = &run;
                        groups.groupRecord = record;
                        groups.first = first;
                        groups.end = end;
                        groups.next = next;
                        statuses[p] = runGroupSequence(currentGroupExitSlot(), groups);
                        Zemyx::OpenCL::TaskExecutor::SetCurrentNDRangeKey(nullptr);
                    });
            tasks.wait();
        });
    for (unsigned p = 0; p < run.pairs; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(statuses[p], GroupRunStatus::Completed);
        EXPECT_EQ(run.poisoned[p], -1);
    }
#endif
}

} // namespace
