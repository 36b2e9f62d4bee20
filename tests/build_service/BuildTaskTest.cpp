/*
 * Exercises the build tasks and the service that chains them, first as single objects and then
 * under contention. The early tests create tasks by hand and launch or cancel them directly, or
 * give a ProgramService a launcher that refuses, and look at what is returned and given back. The
 * later ones go through Module() from several threads and rely on a device program being held by
 * one build at a time, a competing request getting CL_INVALID_OPERATION. Results that cross
 * threads are atomics or are read only after the writing thread is joined.
 */
#include "BuildServiceSupport.h"
#include "TsanAnnotations.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace BuildServiceTests;

namespace
{

// A launcher that takes no task. A service given it fails with CL_OUT_OF_RESOURCES, and tasks
// given it can be completed only by a cancel.
bool RefuseLaunch(const SharedPtr<Zemyx::OpenCL::TaskExecutor::ITaskBase>&) { return false; }

/// Where the concurrency test states TBB's hand-offs to ThreadSanitizer.
int g_roundsLaunched = 0;
// Only the addresses of these two ints are used: one marks the way into a round, the other the way
// out.
int g_roundsDone = 0;

// userData must point to a std::atomic<int> that outlives the build, since the callback may come
// from a worker thread.
void CL_CALLBACK CountCallback(cl_program, void* userData)
{
    ++*static_cast<std::atomic<int>*>(userData);
}

TEST(BuildTaskTest, TaskEventAnswersNoQueryAndIgnoresTheEventRelease)
{
    // Declared first so that it is destroyed last: the task and the program reference below go
    // before the context is released.
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    SharedPtr<Program> object = context.Get(program);
    DeviceProgram* deviceProgram = object->GetDeviceProgram(CpuDeviceId());
    SharedPtr<DeviceBuildTask> task(
        new DeviceBuildTask(context.context, object, deviceProgram, "", LaunchOnImmediateList));
    for (cl_int name : {CL_EVENT_REFERENCE_COUNT, CL_EVENT_CONTEXT,
                        CL_EVENT_COMMAND_EXECUTION_STATUS, 0})
    {
        cl_uint value = 0;
        size_t size = 7;
        EXPECT_EQ(CL_INVALID_VALUE, task->GetInfo(name, sizeof(value), &value, &size));
    }
    const long apiCount = task->GetApiRefCount();
    // Releasing the task as an event reports zero but must leave the API count as it was, so an
    // application cannot end a task the service still owns.
    EXPECT_EQ(0, task->Release());
    EXPECT_EQ(apiCount, task->GetApiRefCount());
    EXPECT_FALSE(task->IsComplete());
    EXPECT_STREQ("DeviceBuildTask", task->GetTypeName());
    // A source program has no executable: the task completes without work.
    EXPECT_TRUE(task->Launch());
    EXPECT_TRUE(task->IsComplete());
    EXPECT_EQ(CL_SUCCESS, task->GetReturnCode());
    EXPECT_EQ("", BuildLog(program));
}

TEST(BuildTaskTest, CancelledCompileCompletesTheChainWithoutRunningIt)
{
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    SharedPtr<Program> object = context.Get(program);
    DeviceProgram* deviceProgram = object->GetDeviceProgram(CpuDeviceId());
    ConstSharedPtr<FrontEndCompiler> frontEnd = ProgramService::DeviceFrontEnd(*deviceProgram);
    // Stops here on a null front end, because the compile and link tasks below are constructed
    // with it.
    ASSERT_TRUE(frontEnd);
    std::atomic<int> callbacks{0};

    SharedPtr<CompileTask> compile(new CompileTask(context.context, object, frontEnd,
                                                   deviceProgram, 0, nullptr, nullptr, "",
                                                   LaunchOnImmediateList));
    SharedPtr<LinkTask> link(new LinkTask(context.context, object, frontEnd, deviceProgram,
                                          nullptr, 0, "", LaunchOnImmediateList));
    SharedPtr<DeviceBuildTask> build(
        new DeviceBuildTask(context.context, object, deviceProgram, "", LaunchOnImmediateList));
    SharedPtr<PostBuildTask> post(new PostBuildTask(
        context.context, object, BuildRequestKind::Build, {deviceProgram}, {}, 0, nullptr, 0,
        nullptr, CountCallback, &callbacks, LaunchOnImmediateList));
    // The chain is compile, link, build, post. Each task waits on the one before it, so completing
    // the head reaches all four.
    link->AddDependentOn(SharedPtr<OclEvent>(compile.GetPtr()));
    build->AddDependentOn(SharedPtr<OclEvent>(link.GetPtr()));
    post->AddDependentOn(SharedPtr<OclEvent>(build.GetPtr()));

    // No task has been launched yet, so the cancel alone completes the chain, and its
    // CL_DEVICE_NOT_AVAILABLE is passed down to the post-build task.
    compile->Cancel();
    for (const SharedPtr<BuildTask>& task :
         {SharedPtr<BuildTask>(compile.GetPtr()), SharedPtr<BuildTask>(link.GetPtr()),
          SharedPtr<BuildTask>(build.GetPtr()), SharedPtr<BuildTask>(post.GetPtr())})
    {
        SCOPED_TRACE(task->GetTypeName());
        EXPECT_TRUE(task->IsComplete());
        EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, task->GetReturnCode());
    }
    // Completed is not the same as run: the post-build task is complete, yet its callback was not
    // called and the device program kept its source state and empty log.
    EXPECT_FALSE(post->HasRun());
    EXPECT_EQ(0, callbacks.load());
    EXPECT_EQ(DEVICE_PROGRAM_SOURCE, deviceProgram->GetStateInternal());
    EXPECT_EQ("", BuildLog(program));
}

TEST(BuildTaskTest, CompletionsRacingOnOneTaskDropItsProgramReferenceOnce)
{
    // Cancels from several threads at once complete each task once: only the
    // winning completion gives back the task's program reference.
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    SharedPtr<Program> object = context.Get(program);
    DeviceProgram* deviceProgram = object->GetDeviceProgram(CpuDeviceId());
    constexpr int kTasks = 64;
    constexpr int kThreads = 8;
    // Spare references keep the program alive should it be over-released.
    std::vector<SharedPtr<Program>> spare(kTasks * kThreads, object);
    // Taken after the 64 * 8 = 512 spare references, so it includes them. Even if every cancel
    // dropped one reference, the program would survive to be counted.
    const long before = object->GetRefCnt();

    std::vector<SharedPtr<DeviceBuildTask>> tasks;
    for (int i = 0; i < kTasks; ++i)
        tasks.emplace_back(
            new DeviceBuildTask(context.context, object, deviceProgram, "", RefuseLaunch));
    // Each task holds one program reference, so 64 tasks raise the count by exactly 64.
    EXPECT_EQ(before + kTasks, object->GetRefCnt());
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                // A start gate: no thread cancels until all eight have arrived, and they then walk
                // the tasks in the same order so that their cancels collide.
                ++ready;
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                for (const SharedPtr<DeviceBuildTask>& task : tasks)
                    task->Cancel();
            });
    for (std::thread& thread : threads)
        thread.join();
    for (const SharedPtr<DeviceBuildTask>& task : tasks)
        EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, task->GetReturnCode());
    // The tasks are still alive in the vector, so the count can return to its start only through
    // completion, not destruction. A second drop for one task would leave it below that start.
    EXPECT_EQ(before, object->GetRefCnt());
}

TEST(BuildTaskTest, RequestWhoseTasksCannotLaunchGivesEverythingBack)
{
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    SharedPtr<Program> object = context.Get(program);
    ProgramService service(*context.context, RefuseLaunch);
    std::atomic<int> callbacks{0};
    EXPECT_EQ(CL_OUT_OF_RESOURCES,
              service.BuildProgram(object, 0, nullptr, "", CountCallback, &callbacks));
    EXPECT_EQ(0, callbacks.load());
    // Had the failed build kept the device program, this would be refused with
    // CL_INVALID_OPERATION; getting CL_OUT_OF_RESOURCES shows that it reached the launch again.
    EXPECT_EQ(CL_OUT_OF_RESOURCES, service.CompileProgram(object, 0, nullptr, 0, nullptr, nullptr,
                                                          "", nullptr, nullptr));
    // Nothing is left running or held: the real service builds it.
    EXPECT_NE(CL_BUILD_IN_PROGRESS, BuildStatus(program));
    EXPECT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));
    // A request with nothing to run launches only its post-build task.
    EXPECT_EQ(CL_OUT_OF_RESOURCES,
              service.BuildProgram(object, 0, nullptr, "", CountCallback, &callbacks));
    // The failed request leaves the earlier successful build in place, with its kernel.
    EXPECT_EQ(CL_BUILD_SUCCESS, BuildStatus(program));
    EXPECT_KERNEL(program, "vadd");
}

TEST(BuildConcurrencyTest, BuildOfAProgramWhoseBuildIsInsideItsCompileIsRefused)
{
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    cl_int first = 1;
    // Holding the compile mutex stops the first build inside its compile, which keeps the program
    // busy for as long as the checks below need.
    std::unique_lock<std::mutex> compiles(CompileTask::m_compileMtx);
    std::thread builder([&] {
        first = Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr);
    });
    // The first build holds the device program once its chain is made.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Leaving the source state is the sign that the builder has claimed the program; the deadline
    // bounds the wait if it never does.
    while (StateOf(context, program) == DEVICE_PROGRAM_SOURCE &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The refusal has to come before any compile, as this thread holds the compile mutex. The
    // differing option lets the last check tell whose options were kept.
    EXPECT_EQ(CL_INVALID_OPERATION,
              Module().BuildProgram(program, 0, nullptr, "-DX", nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_OPERATION, Module().CompileProgram(program, 0, nullptr, "", 0, nullptr,
                                                            nullptr, nullptr, nullptr));
    // Must come before the join: the builder cannot finish while the mutex is held.
    compiles.unlock();
    builder.join();
    EXPECT_EQ(CL_SUCCESS, first);
    EXPECT_EQ(CL_BUILD_SUCCESS, BuildStatus(program));
    EXPECT_EQ("", BuildOptions(program));
}

TEST(BuildConcurrencyTest, ProgramsOfOneContextBuildOnManyThreads)
{
    CpuContext context;
    constexpr int kThreads = 8;
    std::vector<cl_program> programs;
    // The programs are made on this thread because Source appends to the context's unguarded
    // vector; only the builds run in parallel.
    for (int i = 0; i < kThreads; ++i)
        programs.push_back(context.Source(kVaddSource));
    // Starts at 1, which is neither CL_SUCCESS nor an OpenCL error code, so a slot that was never
    // written fails the check.
    std::vector<cl_int> results(kThreads, 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            results[i] = Module().BuildProgram(programs[i], 0, nullptr, "", nullptr, nullptr);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
    {
        EXPECT_EQ(CL_SUCCESS, results[i]) << i;
        EXPECT_KERNEL(programs[i], "vadd");
    }
}

TEST(BuildConcurrencyTest, WorkersBuildShareAndReleasePrograms)
{
    CpuContext context;
    constexpr int kRounds = 24;
    // Every other round builds the shared program: each such build either
    // wins it or is refused while another holds it.
    cl_program shared = context.Source(kGuardedSource);
    std::atomic<int> sharedWins{0};
    std::atomic<int> refused{0};
    std::atomic<int> failures{0};
    std::atomic<int> callbacks{0};
    const auto runRound = [&](int round)
    {
        if (round % 2 == 0)
        {
            const cl_int result =
                Module().BuildProgram(shared, 0, nullptr, "-DX=2", CountCallback, &callbacks);
            if (result == CL_SUCCESS)
                ++sharedWins;
            else if (result == CL_INVALID_OPERATION)
                ++refused;
            else
                ++failures;
            return;
        }
        // Of the 24 rounds, 12 are even and share a program; 1, 5, 9 and so on build the valid
        // source, while 3, 7, 11 and so on build the guarded source without X and must fail.
        const char* text = round % 4 == 1 ? kVaddSource : kGuardedSource;
        cl_int error = 1;
        // Made through the module rather than Source, whose vector is not guarded against
        // concurrent rounds; the round therefore releases the program itself, also after a failed
        // build.
        cl_program program =
            Module().CreateProgramWithSource(context.handle, 1, &text, nullptr, &error);
        if (program == nullptr)
        {
            ++failures;
            return;
        }
        const cl_int result = Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr);
        const cl_int expected = round % 4 == 1 ? CL_SUCCESS : CL_BUILD_PROGRAM_FAILURE;
        if (result != expected)
            ++failures;
        if (result == CL_SUCCESS && BackEndMakesKernels() &&
            KernelCreation(program, "vadd") != CL_SUCCESS)
            ++failures;
        if (Module().ReleaseProgram(program) != CL_SUCCESS)
            ++failures;
    };
    // TBB hands the rounds to its workers without ThreadSanitizer seeing it:
    // stated on globals, which a round reaches without reading a capture.
    tbb::task_arena arena(8);
    // parallel_for returns only after the last round, so the captured references stay valid and
    // the counters are final below.
    arena.execute(
        [&]
        {
            const auto body = [&](int round)
            {
                ZEMYX_TSAN_ACQUIRE(&g_roundsLaunched);
                runRound(round);
                ZEMYX_TSAN_RELEASE(&g_roundsDone);
            };
            ZEMYX_TSAN_RELEASE(&g_roundsLaunched);
            tbb::parallel_for(0, kRounds, body);
        });
    ZEMYX_TSAN_ACQUIRE(&g_roundsDone);
    EXPECT_EQ(0, failures.load());
    EXPECT_GE(sharedWins.load(), 1);
    // The 12 shared rounds each end as a win or a refusal, and only wins call back: 9 wins and 3
    // refusals must give 9 callbacks.
    EXPECT_EQ(kRounds / 2, sharedWins.load() + refused.load());
    EXPECT_EQ(sharedWins.load(), callbacks.load());
    EXPECT_EQ(CL_BUILD_SUCCESS, BuildStatus(shared));
    EXPECT_KERNEL(shared, "vadd");
}

} // namespace
