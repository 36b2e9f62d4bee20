// A built kernel recorded in a command buffer: replays run the kernel as it
// was when recorded, and the recorded copy of the kernel holds its program
// (no rebuild) until the command buffer is gone; what recorded kernels print
// and enqueue.

#include "BuildServiceSupport.h"

#include "execution_module.h"

#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace BuildServiceTests;

namespace
{

ExecutionModule& Execution() { return *FrameworkProxy::Instance()->GetExecutionModule(); }

// Reading d checks the whole recorded chain at once: the fill sets a, the launch adds b into c,
// and the copy moves c to d. The Elsewhere buffer shows whether arguments were fixed at recording,
// and the refused BuildProgram near the end shows that the recording counts as a kernel of the
// program.
TEST(RecordedKernelTest, ReplaysRunTheKernelAsRecordedAndItsCopyHoldsTheProgram)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    cl_program program = nullptr;
    cl_kernel kernel = context.BuiltVadd(&program);
    ASSERT_NE(nullptr, kernel);
    cl_command_queue queue = context.InOrderQueue();
    ASSERT_NE(nullptr, queue);
    cl_int error = 1;

    // An odd size: the last work-group is short.
    constexpr size_t kItems = 1001;
    constexpr size_t kBytes = kItems * sizeof(cl_int);
    // A, B and C double as the argument indexes 0 to 2 of vadd, which the argument loop below
    // relies on. D receives the recorded copy, Elsewhere is the decoy output, and kBuffers sizes
    // the array, so new buffers belong between C and kBuffers.
    enum
    {
        A,
        B,
        C,
        D,
        Elsewhere,
        kBuffers
    };
    cl_mem buffers[kBuffers];
    for (cl_mem& buffer : buffers)
    {
        buffer = Module().CreateBuffer(context.handle, CL_MEM_READ_WRITE, kBytes, nullptr, &error);
        ASSERT_EQ(CL_SUCCESS, error);
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(CL_SUCCESS, Module().SetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]));

    // a = 2; c = a + b after it; a barrier; d = c.
    cl_command_buffer_khr recorded = Execution().CreateCommandBufferKHR(1, &queue, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const cl_int two = 2;
    // The sync point orders the launch after the fill inside the command buffer: it is the one
    // entry in the launch's wait list. Without it the launch could read a before it holds 2.
    cl_sync_point_khr filled = 0;
    ASSERT_EQ(CL_SUCCESS,
              Execution().CommandFillBufferKHR(recorded, nullptr, nullptr, buffers[A], &two,
                                               sizeof(two), 0, kBytes, 0, nullptr, &filled,
                                               nullptr));
    const size_t global = kItems;
    ASSERT_EQ(CL_SUCCESS,
              Execution().CommandNDRangeKernelKHR(recorded, nullptr, nullptr, kernel, 1, nullptr,
                                                  &global, nullptr, 1, &filled, nullptr,
                                                  nullptr));
    // An empty wait list makes the barrier cover everything recorded before it, so the copy after
    // it needs no sync point of its own to see the finished c.
    ASSERT_EQ(CL_SUCCESS, Execution().CommandBarrierWithWaitListKHR(
                              recorded, nullptr, nullptr, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS,
              Execution().CommandCopyBufferKHR(recorded, nullptr, nullptr, buffers[C], buffers[D],
                                               0, 0, kBytes, 0, nullptr, nullptr, nullptr));
    // A command buffer can be enqueued only after it is finalized, and nothing more can be
    // recorded into it from here on.
    ASSERT_EQ(CL_SUCCESS, Execution().FinalizeCommandBufferKHR(recorded));
    // Set after recording: the replays still write c.
    ASSERT_EQ(CL_SUCCESS,
              Module().SetKernelArg(kernel, 2, sizeof(cl_mem), &buffers[Elsewhere]));
    // A replay that followed the changed argument would put sums here in place of -7, and the
    // comparison after the loop would fail.
    const std::vector<cl_int> untouched(kItems, -7);
    ASSERT_EQ(CL_SUCCESS, Execution().EnqueueWriteBuffer(queue, buffers[Elsewhere], CL_TRUE, 0,
                                                         kBytes, untouched.data(), 0, nullptr,
                                                         nullptr, nullptr));

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // The host sets a to -1 before each replay, so the recorded fill has to run again every
        // time. If it were skipped, d would come out as b - 1 instead of b + 2. The -1 in d
        // likewise cannot pass for a full result.
        std::vector<cl_int> b(kItems), a(kItems, -1), d(kItems, -1);
        // b shifts with the round, so results left over from an earlier replay do not match. For i
        // = 1 it is 7, -993 and -1993, which makes d 9, -991 and -1991.
        for (size_t i = 0; i < kItems; ++i)
            b[i] = cl_int(i * 7) - round * 1000;
        // The host changes a and b between replays; the in-order queue puts
        // the replay after the writes.
        ASSERT_EQ(CL_SUCCESS, Execution().EnqueueWriteBuffer(queue, buffers[A], CL_TRUE, 0,
                                                             kBytes, a.data(), 0, nullptr,
                                                             nullptr, nullptr));
        ASSERT_EQ(CL_SUCCESS, Execution().EnqueueWriteBuffer(queue, buffers[B], CL_TRUE, 0,
                                                             kBytes, b.data(), 0, nullptr,
                                                             nullptr, nullptr));
        cl_event replay = nullptr;
        // No queues are passed, so the replay goes to the queue the command buffer was created
        // with. The writes above used that same queue, which is what puts them ahead of the
        // replay.
        ASSERT_EQ(CL_SUCCESS,
                  Execution().EnqueueCommandBufferKHR(0, nullptr, recorded, 0, nullptr, &replay));
        ASSERT_EQ(CL_SUCCESS, Execution().WaitForEvents(1, &replay));
        // Starts at 1 because CL_COMPLETE is 0: a query that failed to write the status cannot
        // look like success.
        cl_int status = 1;
        Execution().GetEventInfo(replay, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status),
                                 &status, nullptr);
        EXPECT_EQ(CL_COMPLETE, status);
        Execution().ReleaseEvent(replay);
        ASSERT_EQ(CL_SUCCESS, Execution().EnqueueReadBuffer(queue, buffers[D], CL_TRUE, 0, kBytes,
                                                            d.data(), 0, nullptr, nullptr,
                                                            nullptr));
        // Mismatches are counted and checked once, so a broken replay gives one failure per round
        // rather than up to 1001.
        size_t wrong = 0;
        for (size_t i = 0; i < kItems; ++i)
            wrong += d[i] != 2 + b[i];
        EXPECT_EQ(0u, wrong);
    }
    std::vector<cl_int> elsewhere(kItems);
    ASSERT_EQ(CL_SUCCESS, Execution().EnqueueReadBuffer(queue, buffers[Elsewhere], CL_TRUE, 0,
                                                        kBytes, elsewhere.data(), 0, nullptr,
                                                        nullptr, nullptr));
    EXPECT_EQ(untouched, elsewhere);

    // The application's kernel goes; the recorded copy still holds the
    // program until the command buffer is released and done.
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseKernel(kernel));
    EXPECT_EQ(CL_INVALID_OPERATION,
              Module().BuildProgram(program, 0, nullptr, "-DX=1", nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandBufferKHR(recorded));
    // Finish comes between the release and the rebuild so that work on the queue which might still
    // hold the command buffer is over before the program must be free of kernels.
    EXPECT_EQ(CL_SUCCESS, Execution().Finish(queue));
    EXPECT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "-DX=1", nullptr, nullptr));
    EXPECT_KERNEL(program, "vadd");

    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(queue));
    for (cl_mem buffer : buffers)
        Module().ReleaseMemObject(buffer);
}

// The application releases its kernel and the command buffer while a replay
// runs, then waits for the replay: by the time the wait returns, the buffer
// and its recorded copy of the kernel are gone. Before, the replay's last
// reference went on a worker after the wait had returned, so a process that
// exited right after its clFinish raced the buffer's destruction.
TEST(RecordedKernelTest, ABufferReleasedDuringItsReplayIsGoneWhenTheReplayCompletes)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));
    // Keeps the program object at hand so the test can read its kernel count directly, without
    // inferring it from whether a rebuild is refused.
    const SharedPtr<Program> programObject = Module().GetProgram(program);
    ASSERT_TRUE(programObject);
    cl_int error = 1;
    cl_command_queue queue = Execution().CreateCommandQueue(context.handle, CpuDeviceId(),
                                                            nullptr, false, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    constexpr size_t kItems = 4096;
    cl_mem buffers[3];
    for (cl_mem& buffer : buffers)
    {
        buffer = Module().CreateBuffer(context.handle, CL_MEM_READ_WRITE, kItems * sizeof(cl_int),
                                       nullptr, &error);
        ASSERT_EQ(CL_SUCCESS, error);
    }

    // Whether the release lands before, during or after the replay depends on timing, so the
    // sequence is repeated many times. Program, queue and buffers are shared by the rounds; kernel
    // and command buffer are new in each, so the count has to return to zero every time.
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        cl_kernel kernel = Module().CreateKernel(program, "vadd", &error);
        ASSERT_EQ(CL_SUCCESS, error);
        for (cl_uint i = 0; i < 3; ++i)
            ASSERT_EQ(CL_SUCCESS, Module().SetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]));
        cl_command_buffer_khr recorded =
            Execution().CreateCommandBufferKHR(1, &queue, nullptr, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        const size_t global = kItems;
        ASSERT_EQ(CL_SUCCESS,
                  Execution().CommandNDRangeKernelKHR(recorded, nullptr, nullptr, kernel, 1,
                                                      nullptr, &global, nullptr, 0, nullptr,
                                                      nullptr, nullptr));
        ASSERT_EQ(CL_SUCCESS, Execution().FinalizeCommandBufferKHR(recorded));
        // From here the recorded copy is the one kernel of this round that can still count against
        // the program.
        ASSERT_EQ(CL_SUCCESS, Module().ReleaseKernel(kernel));
        cl_event replay = nullptr;
        ASSERT_EQ(CL_SUCCESS,
                  Execution().EnqueueCommandBufferKHR(0, nullptr, recorded, 0, nullptr, &replay));
        // Released without waiting for the replay, which may be queued, running or done at this
        // point. A pending replay has to keep the command buffer alive by itself.
        ASSERT_EQ(CL_SUCCESS, Execution().ReleaseCommandBufferKHR(recorded));
        ASSERT_EQ(CL_SUCCESS, Execution().WaitForEvents(1, &replay));
        // Read straight after the wait, with no Finish in between, because the kernel must be gone
        // by the time the wait returns. The event is still held here, so an event that kept the
        // command buffer alive would show up as a count of 1.
        EXPECT_EQ(0u, programObject->GetNumKernels());
        Execution().ReleaseEvent(replay);
    }

    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(queue));
    for (cl_mem buffer : buffers)
        Module().ReleaseMemObject(buffer);
}

/// A command buffer of one launch of `kernel` over `global` items on
/// `queue`, finalized.
cl_command_buffer_khr RecordOneLaunch(cl_command_queue queue, cl_kernel kernel, size_t global)
{
    cl_int error = 1;
    cl_command_buffer_khr recorded = Execution().CreateCommandBufferKHR(1, &queue, nullptr, &error);
    // Failures are noted with EXPECT because the ASSERT macros return without a value and do not
    // compile in a function that returns one. After a failure the function still goes on and
    // returns whatever handle it has.
    EXPECT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(CL_SUCCESS, Execution().CommandNDRangeKernelKHR(recorded, nullptr, nullptr, kernel,
                                                              1, nullptr, &global, nullptr, 0,
                                                              nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, Execution().FinalizeCommandBufferKHR(recorded));
    // The caller takes over the reference and has to release the command buffer.
    return recorded;
}

// The application releases a buffer argument of a recorded launch once the
// launch is recorded: every replay still reads that buffer, not whatever the
// context holds under its handle now (a buffer made since may sit at the same
// address), and a recording whose argument was released before is refused.
TEST(RecordedKernelTest, ABufferArgumentReleasedAfterRecordingStillServesEveryReplay)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    cl_program program = nullptr;
    cl_kernel kernel = context.BuiltVadd(&program);
    ASSERT_NE(nullptr, kernel);
    cl_command_queue queue = context.InOrderQueue();
    ASSERT_NE(nullptr, queue);
    cl_int error = 1;
    constexpr size_t kItems = 256;
    constexpr size_t kBytes = kItems * sizeof(cl_int);
    // Makes a buffer with every item set to one value. The write blocks, so the local vector can
    // go out of scope as soon as the lambda returns.
    auto newBuffer = [&](cl_int value) {
        cl_mem buffer =
            Module().CreateBuffer(context.handle, CL_MEM_READ_WRITE, kBytes, nullptr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        const std::vector<cl_int> values(kItems, value);
        EXPECT_EQ(CL_SUCCESS, Execution().EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, kBytes,
                                                             values.data(), 0, nullptr, nullptr,
                                                             nullptr));
        return buffer;
    };
    // Chosen so that the right sum is easy to recognise: 40 + 2 gives 42, while c starts at 0 and
    // would show a replay that did not write.
    cl_mem a = newBuffer(40);
    cl_mem b = newBuffer(2);
    cl_mem c = newBuffer(0);
    cl_mem args[3] = {a, b, c};
    for (cl_uint i = 0; i < 3; ++i)
        ASSERT_EQ(CL_SUCCESS, Module().SetKernelArg(kernel, i, sizeof(cl_mem), &args[i]));
    cl_command_buffer_khr recorded = RecordOneLaunch(queue, kernel, kItems);
    // Drops the application's reference while both the kernel's argument and the recording still
    // refer to a. From here the recording has to keep the buffer's contents by itself.
    ASSERT_EQ(CL_SUCCESS, Module().ReleaseMemObject(a));
    // The kernel's argument a is released now: recording it again is refused
    // (before any memory object is made that could take a's handle).
    cl_command_buffer_khr refused = Execution().CreateCommandBufferKHR(1, &queue, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const size_t global = kItems;
    // Nothing is recorded in this command buffer, so it is released below without being finalized
    // or enqueued.
    EXPECT_EQ(CL_INVALID_KERNEL_ARGS,
              Execution().CommandNDRangeKernelKHR(refused, nullptr, nullptr, kernel, 1, nullptr,
                                                  &global, nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandBufferKHR(refused));
    // Made after the release, perhaps where a was: the replays leave them
    // alone.
    std::vector<cl_mem> since;
    // Several buffers of the same size raise the chance that one takes over a's old address. A
    // replay reading such a buffer as its first argument would give -7 + 2 = -5 instead of 42.
    for (int i = 0; i < 4; ++i)
        since.push_back(newBuffer(-7));

    // The second round shows that the first replay did not use up the recording's hold on a.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        cl_event replay = nullptr;
        ASSERT_EQ(CL_SUCCESS,
                  Execution().EnqueueCommandBufferKHR(0, nullptr, recorded, 0, nullptr, &replay));
        ASSERT_EQ(CL_SUCCESS, Execution().WaitForEvents(1, &replay));
        cl_int status = 1;
        Execution().GetEventInfo(replay, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status),
                                 &status, nullptr);
        EXPECT_EQ(CL_COMPLETE, status);
        Execution().ReleaseEvent(replay);
        std::vector<cl_int> sums(kItems, -1);
        ASSERT_EQ(CL_SUCCESS, Execution().EnqueueReadBuffer(queue, c, CL_TRUE, 0, kBytes,
                                                            sums.data(), 0, nullptr, nullptr,
                                                            nullptr));
        EXPECT_EQ(std::vector<cl_int>(kItems, 42), sums);
    }
    // The sums above show what the replays read; this loop shows that they did not write into the
    // newer buffers either.
    for (cl_mem buffer : since)
    {
        std::vector<cl_int> values(kItems);
        ASSERT_EQ(CL_SUCCESS, Execution().EnqueueReadBuffer(queue, buffer, CL_TRUE, 0, kBytes,
                                                            values.data(), 0, nullptr, nullptr,
                                                            nullptr));
        EXPECT_EQ(std::vector<cl_int>(kItems, -7), values);
    }

    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandBufferKHR(recorded));
    EXPECT_EQ(CL_SUCCESS, Execution().Finish(queue));
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseKernel(kernel));
    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(queue));
    for (cl_mem buffer : since)
        Module().ReleaseMemObject(buffer);
    // The application's reference to a is already gone, so just b and c are left to release.
    Module().ReleaseMemObject(b);
    Module().ReleaseMemObject(c);
}

/// What the process writes to its standard output while `run` runs.
template <class Run> std::string StandardOutputOf(Run run)
{
    // Text still waiting in the stdio buffer belongs to the time before the run; unflushed, it
    // would end up in the captured file.
    std::fflush(stdout);
    // A writable array, not a pointer to a literal, because mkstemp replaces the X characters in
    // place.
    char path[] = "/tmp/zemyx-recorded-output-XXXXXX";
    const int file = mkstemp(path);
    const int saved = dup(STDOUT_FILENO);
    // Redirecting the descriptor, not the FILE object, also catches output written by other
    // threads or straight to the descriptor. The effect covers the whole process, so anything
    // printed by unrelated code during the run is captured too.
    dup2(file, STDOUT_FILENO);
    run();
    // This flush has to come before the descriptor is restored; otherwise buffered output of the
    // run would go to the real standard output and be missing from the result.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::ostringstream text;
    // Inserting an empty file sets the stream's fail bit, but str() still returns an empty string,
    // so a run that prints nothing needs no special case.
    text << in.rdbuf();
    unlink(path);
    return text.str();
}

// The command-buffer capabilities of recorded kernels: a recorded kernel
// prints once per replay, with the arguments it was recorded with; a
// recorded parent's children run on every replay once the device says so.
TEST(RecordedKernelTest, ARecordedKernelPrintsOncePerReplay)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    // The launch covers four items but just the one with id 1 prints, so a replay gives a single
    // line whatever order the items run in.
    cl_program program = context.Source(
        "kernel void say(int tag) { if (get_global_id(0) == 1) printf(\"replay of %d\\n\", tag); }\n");
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));
    cl_int error = 1;
    cl_kernel kernel = Module().CreateKernel(program, "say", &error);
    ASSERT_EQ(CL_SUCCESS, error);
    cl_command_queue queue = Execution().CreateCommandQueue(context.handle, CpuDeviceId(),
                                                            nullptr, false, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const cl_int tag = 46;
    ASSERT_EQ(CL_SUCCESS, Module().SetKernelArg(kernel, 0, sizeof(tag), &tag));
    cl_command_buffer_khr recorded = RecordOneLaunch(queue, kernel, 4);
    // Set after recording: a replay that looked up the kernel's current argument would print 7
    // instead of 46.
    const cl_int later = 7;
    ASSERT_EQ(CL_SUCCESS, Module().SetKernelArg(kernel, 0, sizeof(later), &later));

    // Results are stored during the run and checked after it, because a failure message from the
    // test framework also goes to standard output and would get mixed into the captured text.
    cl_int results[3] = {1, 1, 1};
    const std::string printed = StandardOutputOf([&] {
        for (cl_int& result : results)
        {
            result = Execution().EnqueueCommandBufferKHR(0, nullptr, recorded, 0, nullptr,
                                                         nullptr);
            // The printed text has to arrive while output is still redirected, so each replay is
            // finished before the lambda moves on.
            Execution().Finish(queue);
        }
    });
    for (cl_int result : results)
        EXPECT_EQ(CL_SUCCESS, result);
    EXPECT_EQ("replay of 46\nreplay of 46\nreplay of 46\n", printed);

    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandBufferKHR(recorded));
    EXPECT_EQ(CL_SUCCESS, Execution().Finish(queue));
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseKernel(kernel));
    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(queue));
}

// The device claims device-side enqueue (its capabilities and the OpenCL C
// feature) exactly when a kernel that enqueues a kernel builds, in OpenCL C
// 2.0 where the language always has it and in 3.0 where the feature gates it.
TEST(DeviceSideEnqueueTest, TheDeviceClaimsItExactlyWhenSuchKernelsBuild)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    const SharedPtr<FissionableDevice>& device = context.context->GetDevice(CpuDeviceId());
    cl_device_device_enqueue_capabilities capabilities = 99;
    ASSERT_EQ(CL_SUCCESS, device->GetInfo(CL_DEVICE_DEVICE_ENQUEUE_CAPABILITIES,
                                          sizeof(capabilities), &capabilities, nullptr));
    size_t size = 0;
    // The first query asks for the size in bytes; dividing by the entry size gives the number of
    // features to make room for.
    ASSERT_EQ(CL_SUCCESS, device->GetInfo(CL_DEVICE_OPENCL_C_FEATURES, 0, nullptr, &size));
    std::vector<cl_name_version> features(size / sizeof(cl_name_version));
    ASSERT_EQ(CL_SUCCESS,
              device->GetInfo(CL_DEVICE_OPENCL_C_FEATURES, size, features.data(), nullptr));
    const bool feature = std::any_of(features.begin(), features.end(), [](const cl_name_version& f) {
        // The name is a character array inside the struct, so it is turned into a string to
        // compare text rather than addresses.
        return std::string(f.name) == "__opencl_c_device_enqueue";
    });
    EXPECT_EQ(capabilities != 0, feature);

    const char* source =
        "kernel void parent(global int* counter) {\n"
        "  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(4),\n"
        "                 ^{ atomic_inc(counter); });\n"
        "}\n";
    for (const char* options : {"-cl-std=CL2.0", "-cl-std=CL3.0"})
    {
        cl_program program = context.Source(source);
        const cl_int built =
            Module().BuildProgram(program, 0, nullptr, options, nullptr, nullptr);
        // Both sides are reduced to a yes or no, so a device without the capability passes too, as
        // long as the build fails: false equals false. A claim without a working build, or a
        // working build without the claim, fails the test.
        EXPECT_EQ(capabilities != 0, built == CL_SUCCESS) << options << ": " << built;
        // A refused build says why and leaves the platform working.
        if (built != CL_SUCCESS)
        {
            size_t logSize = 0;
            EXPECT_EQ(CL_SUCCESS, Module().GetProgramBuildInfo(program, CpuDeviceId(),
                                                               CL_PROGRAM_BUILD_LOG, 0, nullptr,
                                                               &logSize));
            // The reported size includes the terminating null, so an empty log has size 1 and
            // anything above that means there is some text.
            EXPECT_GT(logSize, 1u) << options;
        }
        EXPECT_EQ(CL_SUCCESS, Module().ReleaseProgram(program));
    }
    cl_program plain = context.Source("kernel void k(global int* p) { *p = 1; }\n");
    EXPECT_EQ(CL_SUCCESS, Module().BuildProgram(plain, 0, nullptr, "", nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseProgram(plain));
}

TEST(RecordedKernelTest, ARecordedParentsChildrenRunOnEveryReplayWhenTheDeviceAdvertisesIt)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    cl_program program = context.Source(
        "kernel void parent(global int* counter, int children) {\n"
        "  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(children),\n"
        "                 ^{ atomic_add(counter, 1 + (int)get_global_id(0)); });\n"
        "}\n");
    cl_device_command_buffer_capabilities_khr capabilities = 0;
    ASSERT_EQ(CL_SUCCESS, context.context->GetDevice(CpuDeviceId())
                              ->GetInfo(CL_DEVICE_COMMAND_BUFFER_CAPABILITIES_KHR,
                                        sizeof(capabilities), &capabilities, nullptr));
    const bool advertised = (capabilities & CL_COMMAND_BUFFER_CAPABILITY_DEVICE_SIDE_ENQUEUE_KHR) != 0;
    // The bit is set exactly when kernels that enqueue kernels build.
    const cl_int built =
        Module().BuildProgram(program, 0, nullptr, "-cl-std=CL2.0", nullptr, nullptr);
    if (built != CL_SUCCESS)
    {
        // Without compiler support the test still checks that the device does not claim the
        // capability, then skips before any queue or buffer is made.
        EXPECT_FALSE(advertised);
        GTEST_SKIP() << "kernels that enqueue kernels do not build yet (" << built << ")";
    }
    ASSERT_TRUE(advertised);
    cl_int error = 1;
    cl_kernel kernel = Module().CreateKernel(program, "parent", &error);
    ASSERT_EQ(CL_SUCCESS, error);
    cl_command_queue queue = Execution().CreateCommandQueue(context.handle, CpuDeviceId(),
                                                            nullptr, false, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // The kernel's get_default_queue() needs a default on-device queue in the context. OpenCL
    // requires such a queue to be out-of-order as well, and the property list ends with 0.
    const cl_queue_properties onDevice[] = {
        CL_QUEUE_PROPERTIES,
        CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE | CL_QUEUE_ON_DEVICE | CL_QUEUE_ON_DEVICE_DEFAULT,
        0};
    // No launch names this queue: the parents reach it from inside the kernel, so it has to stay
    // alive until the last replay is done.
    cl_command_queue deviceQueue = Execution().CreateCommandQueue(context.handle, CpuDeviceId(),
                                                                  onDevice, true, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    cl_mem counter = Module().CreateBuffer(context.handle, CL_MEM_READ_WRITE, sizeof(cl_int),
                                           nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // Child i adds 1 + i, so ten children add 1 + 2 + ... + 10 = 55. With the two parents launched
    // below, a replay adds 110.
    const cl_int children = 10;
    ASSERT_EQ(CL_SUCCESS, Module().SetKernelArg(kernel, 0, sizeof(counter), &counter));
    ASSERT_EQ(CL_SUCCESS, Module().SetKernelArg(kernel, 1, sizeof(children), &children));
    cl_command_buffer_khr recorded = RecordOneLaunch(queue, kernel, 2);

    // The counter is cleared once, before the loop, and then accumulates: 110, 220 and 330 after
    // the three replays. A replay whose children did not run, or ran twice, shows in its own
    // round.
    const cl_int zero = 0;
    ASSERT_EQ(CL_SUCCESS, Execution().EnqueueWriteBuffer(queue, counter, CL_TRUE, 0, sizeof(zero),
                                                         &zero, 0, nullptr, nullptr, nullptr));
    for (int round = 1; round <= 3; ++round)
    {
        cl_event replay = nullptr;
        ASSERT_EQ(CL_SUCCESS,
                  Execution().EnqueueCommandBufferKHR(0, nullptr, recorded, 0, nullptr, &replay));
        // The replay ends once the parents' children have.
        ASSERT_EQ(CL_SUCCESS, Execution().WaitForEvents(1, &replay));
        Execution().ReleaseEvent(replay);
        cl_int sum = 0;
        ASSERT_EQ(CL_SUCCESS, Execution().EnqueueReadBuffer(queue, counter, CL_TRUE, 0,
                                                            sizeof(sum), &sum, 0, nullptr,
                                                            nullptr, nullptr));
        // Two parents, each with children adding 1 .. 10.
        EXPECT_EQ(round * 2 * 55, sum) << "replay " << round;
    }

    // The command buffer goes first and the queue is drained before the kernel, the counter and
    // both queues are released, so no replay is left that could still use them.
    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandBufferKHR(recorded));
    EXPECT_EQ(CL_SUCCESS, Execution().Finish(queue));
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseKernel(kernel));
    Module().ReleaseMemObject(counter);
    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(deviceQueue));
    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(queue));
}

} // namespace
