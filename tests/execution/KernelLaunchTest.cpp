// ND-range and task launches over programs built over the back-end double:
// the launch checks, what the device receives, and kernels that run.

#include "LaunchTestSupport.h"
#include "kernel_commands.h"

#include <limits>
#include <set>

namespace ExecutionTests
{
namespace
{

TEST_F(LaunchTest, AVectorAddRunsOverItsBuffers)
{
    constexpr int kCount = 1000;
    cl_mem a = NewBuffer(kCount * sizeof(int));
    cl_mem b = NewBuffer(kCount * sizeof(int));
    cl_mem c = NewBuffer(kCount * sizeof(int));
    std::vector<int> left(kCount), right(kCount), sum(kCount, 0);
    // Every element gets a different sum, 4 * i + 1: element 10 is 10 + 31 = 41. A shifted or
    // skipped element therefore shows.
    for (int i = 0; i < kCount; ++i)
    {
        left[i] = i;
        right[i] = 3 * i + 1;
    }
    // The write does not block, so the host vectors must stay alive and unchanged until it has
    // run. They last to the end of the test.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, a, CL_FALSE, 0, sizeof(int) * kCount,
                                                     left.data(), 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, b, CL_FALSE, 0, sizeof(int) * kCount,
                                                     right.data(), 0, nullptr, nullptr, nullptr));
    // The last argument is the host function that the back-end double runs as the kernel's body.
    SharedPtr<Kernel> kernel = NewKernel(VectorAddArguments(), {}, VectorAdd);
    ASSERT_TRUE(kernel);
    ASSERT_EQ(CL_SUCCESS, SetBuffer(kernel, 0, a));
    ASSERT_EQ(CL_SUCCESS, SetBuffer(kernel, 1, b));
    ASSERT_EQ(CL_SUCCESS, SetBuffer(kernel, 2, c));
    ASSERT_EQ(CL_SUCCESS, SetInt(kernel, 3, kCount));
    // 1000 items in groups of 64 make 15 full groups and one of 40, so the second pass also covers
    // a shorter last group.
    const size_t local64[1] = {64};
    for (const size_t* local : {static_cast<const size_t*>(nullptr), local64})
    {
        SCOPED_TRACE(local ? "local 64" : "no local size");
        const size_t global[1] = {kCount};
        cl_event launched = nullptr;
        ASSERT_EQ(CL_SUCCESS, module->EnqueueNDRangeKernel(queue, Handle(kernel), 1, nullptr,
                                                           global, local, 0, nullptr, &launched,
                                                           nullptr));
        EXPECT_EQ(CL_COMMAND_NDRANGE_KERNEL, CommandType(launched));
        EXPECT_TRUE(WaitAndRelease(launched));
        // Cleared so that sums left from the first pass cannot satisfy the check if the read
        // brings nothing.
        std::fill(sum.begin(), sum.end(), 0);
        ASSERT_EQ(CL_SUCCESS, module->EnqueueReadBuffer(queue, c, CL_TRUE, 0,
                                                        sizeof(int) * kCount, sum.data(), 0,
                                                        nullptr, nullptr, nullptr));
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(4 * i + 1, sum[i]) << "element " << i;
        // The result buffer is reset for the same reason: the second launch has to write every
        // element itself.
        Fill(c, [](size_t) { return 0; });
    }
}

TEST_F(HeldLaunchTest, TheDeviceGetsTheKernelTheSizesAndTheArgumentsAsTheyWereAtEnqueue)
{
    cl_mem buffer = NewBuffer(256);
    std::atomic<int> seenValue{0};
    SharedPtr<Kernel> kernel =
        NewKernel(Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}, {llvm::KARG_INT, 4}}), {},
                  [&](const void* arguments, const size_t*) {
                      // The pointer takes bytes 0 to 7 of the argument block, so the int is read
                      // at offset 8.
                      seenValue = SlotOf<int>(arguments, 8);
                  });
    ASSERT_TRUE(kernel);
    ASSERT_EQ(CL_SUCCESS, SetBuffer(kernel, 0, buffer));
    ASSERT_EQ(CL_SUCCESS, SetInt(kernel, 1, 1234));
    const size_t offset[2] = {3, 5};
    const size_t global[2] = {10, 6};
    const size_t local[2] = {4, 3};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueNDRangeKernel(queue, Handle(kernel), 2, offset, global,
                                                       local, 0, nullptr, nullptr, nullptr));
    // The agent keeps the command from running, which leaves its descriptor there to be inspected.
    // The pointers taken from it below are used only while it is held.
    ASSERT_TRUE(Agent().WaitForHeld(1));
    const cl_dev_cmd_desc* descriptor = Agent().Held().front();
    ASSERT_EQ(CL_DEV_CMD_EXEC_KERNEL, descriptor->type);
    const auto* params = static_cast<const cl_dev_cmd_param_kernel*>(descriptor->params);
    // The launch carries the kernel built for this device, not the API handle.
    EXPECT_EQ(kernel->GetDeviceKernel(holdingDevice.GetPtr())->GetId(),
              static_cast<const void*>(params->kernel));
    EXPECT_EQ(2u, params->work_dim);
    // In the first dimension 10 items in groups of 4 leave 2 for the last group. In the second, 6
    // divides evenly by 3, so the last group is a full 3. The unused third dimension is 0.
    const size_t expectedLast[3] = {2, 3, 0};
    for (int i = 0; i < 3; ++i)
    {
        // Dimensions beyond the work dimension must be written as 0, not left with whatever was
        // there.
        EXPECT_EQ(i < 2 ? offset[i] : 0, params->glb_wrk_offs[i]);
        EXPECT_EQ(i < 2 ? global[i] : 0, params->glb_wrk_size[i]);
        EXPECT_EQ(i < 2 ? local[i] : 0, params->lcl_wrk_size[i]);
        EXPECT_EQ(expectedLast[i], params->last_lcl_wrk_size[i]);
    }
    EXPECT_EQ(CL_DEV_CMD_EXEC_KERNEL, params->profilerNameKind);
    ASSERT_NE(nullptr, params->arg_values);
    EXPECT_EQ(kernel->GetArgumentBufferSize(), params->arg_size);
    // The block starts with an 8-byte pointer, so it has to be aligned to 8.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(params->arg_values) % 8);
    IOCLDevMemoryObject* expected = nullptr;
    SharedPtr<OclEvent> ignored;
    ASSERT_EQ(CL_SUCCESS,
              Object(buffer)->GetDeviceDescriptor(holdingDevice, &expected, &ignored));
    // The slot holds the device's descriptor for the buffer, not the cl_mem handle given to the
    // set call.
    EXPECT_EQ(expected, SlotOf<IOCLDevMemoryObject*>(params->arg_values, 0));
    EXPECT_EQ(1234, SlotOf<int>(params->arg_values, 8));

    // A set after the enqueue leaves the enqueued launch alone.
    ASSERT_EQ(CL_SUCCESS, SetInt(kernel, 1, 99));
    Agent().holding = false;
    Agent().Release();
    // The kernel body writes to a local of this test, so the launch has to finish before the test
    // returns.
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(1234, seenValue.load());
}

TEST_F(HeldLaunchTest, ATaskIsOneWorkItemAndANullGlobalSizeIsZeros)
{
    SharedPtr<Kernel> kernel = NewKernel({});
    ASSERT_TRUE(kernel);
    cl_event task = nullptr;
    ASSERT_EQ(CL_SUCCESS,
              module->EnqueueTask(queue, Handle(kernel), 0, nullptr, &task, nullptr));
    EXPECT_EQ(CL_COMMAND_TASK, CommandType(task));
    // Three dimensions without a global size are accepted. This launch is queued behind the task.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueNDRangeKernel(queue, Handle(kernel), 3, nullptr, nullptr,
                                                       nullptr, 0, nullptr, nullptr, nullptr));
    // Only the first held command is waited for and inspected, and that is the task; the second
    // launch may not have arrived yet.
    ASSERT_TRUE(Agent().WaitForHeld(1));
    std::vector<cl_dev_cmd_desc*> held = Agent().Held();
    const auto* taskParams = static_cast<const cl_dev_cmd_param_kernel*>(held[0]->params);
    // The device sees a task as an ordinary kernel launch. Only the event still tells the
    // application that it was a task.
    EXPECT_EQ(CL_DEV_CMD_EXEC_KERNEL, held[0]->type);
    EXPECT_EQ(1u, taskParams->work_dim);
    EXPECT_EQ(1u, taskParams->glb_wrk_size[0]);
    EXPECT_EQ(1u, taskParams->lcl_wrk_size[0]);
    EXPECT_EQ(1u, taskParams->last_lcl_wrk_size[0]);
    // Holding is switched off before the release, so that the second launch is not caught when it
    // arrives later and Finish can return.
    Agent().holding = false;
    Agent().Release();
    EXPECT_TRUE(WaitAndRelease(task));
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
}

TEST_F(DeviceQueueLaunchTest, LaunchChecksRunInTheirOrder)
{
    cl_mem buffer = NewBuffer(64);
    BackendDouble::PropertiesValues uniformOnly;
    // A global size of 10 with groups of 4 leaves a group of 2, which this kernel may not have.
    // The same sizes succeed with the default properties.
    uniformOnly.nonUniform = false;
    BackendDouble::PropertiesValues required;
    // The kernel demands groups of 4 by 1 by 1. A launch without a local size takes this one, and
    // 10 items still end in a group of 2.
    required.requiredWG[0] = 4;
    required.requiredWG[1] = 1;
    required.requiredWG[2] = 1;
    BackendDouble::PropertiesValues noOffset;
    noOffset.canUseGlobalWorkOffset = false;
    SharedPtr<Kernel> plain = NewKernel({});
    SharedPtr<Kernel> uniform = NewKernel({}, uniformOnly);
    SharedPtr<Kernel> withRequired = NewKernel({}, required);
    SharedPtr<Kernel> withoutOffset = NewKernel({}, noOffset);
    // Its one argument is never set, which is what the unset cases need.
    SharedPtr<Kernel> unset = NewKernel(Double::Layout({{llvm::KARG_INT, 4}}));
    SharedPtr<Kernel> local = NewKernel(Double::Layout({{llvm::KARG_LOCAL_PTR, 8}}));
    SharedPtr<Kernel> withBuffer = NewKernel(Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}}));
    ASSERT_TRUE(plain && uniform && withRequired && withoutOffset && unset && local &&
                withBuffer);
    // One byte more than the device has. The set accepts it, and only the launch refuses it, with
    // CL_OUT_OF_RESOURCES.
    ASSERT_EQ(CL_SUCCESS, local->SetKernelArg(
                              0, OpenCpuDevice()->GetMaxLocalMemorySize() + 1, nullptr));
    ASSERT_EQ(CL_SUCCESS, SetBuffer(withBuffer, 0, buffer));
    // The buffer goes after the set: the launch finds no such object.
    cl_mem released = NewBuffer(64);
    SharedPtr<Kernel> withReleased = NewKernel(Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}}));
    ASSERT_EQ(CL_SUCCESS, SetBuffer(withReleased, 0, released));
    // Takes the buffer just created off the fixture's list, so that it is not released a second
    // time at the end. This relies on no other buffer being created in between.
    buffers.pop_back();
    ASSERT_EQ(CL_SUCCESS, contextModule->ReleaseMemObject(released));

    // The address of a local stands for handles that the module never registered.
    cl_command_queue badQueue = reinterpret_cast<cl_command_queue>(&buffer);
    cl_kernel badKernel = reinterpret_cast<cl_kernel>(&buffer);
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    const size_t g10[3] = {10, 1, 1};
    const size_t l4[3] = {4, 1, 1};
    const size_t l0[3] = {0, 1, 1};
    // A group of 64 * 64 * 4 = 16384 items. It divides the 256 by 256 by 4 range evenly, so its
    // size is the only reason for refusal.
    const size_t big[3] = {64, 64, 4};
    const size_t g256[3] = {256, 256, 4};
    const size_t offset1[3] = {1, 0, 0};
    // Adding the global size of 10 passes the maximum by 5 and would wrap to 4, so a check that
    // only adds and compares would miss it.
    const size_t offsetNearMax[3] = {kMax - 5, 0, 0};
    // The overflow sits in the third dimension only: the maximum plus 2 wraps to 1. It shows that
    // every used dimension is checked, not just the first.
    const size_t offsetNearMaxLast[3] = {0, 0, kMax};
    // Used with one work dimension, so the two huge values must be ignored.
    const size_t offsetInUnusedDimensions[3] = {0, kMax, kMax};
    const size_t g112[3] = {1, 1, 2};
    // The product is 2 to the 64th, which wraps to 0 in a 64-bit size_t, although each size fits
    // on its own.
    const size_t g2to32[3] = {size_t{1} << 32, size_t{1} << 32, 1};
    // The product here is 2 to the 34th and fits, so the launch passes the global size check. It
    // is the local size, 2 to the 32nd twice, whose product wraps to 0 and would look smaller than
    // any limit.
    const size_t g2to32by4[3] = {size_t{1} << 32, 4, 1};
    // One launch per row, with the fields in the order of the call's arguments. A row with several
    // wrong arguments expects the error of the check that comes first: a bad work dimension wins
    // over an unknown queue and an unknown kernel.
    struct Case
    {
        const char* name;
        cl_command_queue queue;
        cl_kernel kernel;
        cl_uint workDim;
        const size_t* offset;
        const size_t* global;
        const size_t* local;
        cl_int expected;
    } cases[] = {
        {"work dimension 0", badQueue, badKernel, 0, nullptr, g10, nullptr,
         CL_INVALID_WORK_DIMENSION},
        {"work dimension 4", badQueue, badKernel, 4, nullptr, g10, nullptr,
         CL_INVALID_WORK_DIMENSION},
        {"unknown queue", badQueue, Handle(plain), 1, nullptr, g10, nullptr,
         CL_INVALID_COMMAND_QUEUE},
        {"unknown kernel", queue, badKernel, 1, nullptr, g10, nullptr, CL_INVALID_KERNEL},
        {"an unset argument", queue, Handle(unset), 1, nullptr, g10, nullptr,
         CL_INVALID_KERNEL_ARGS},
        {"local size 0", queue, Handle(plain), 1, nullptr, g10, l0, CL_INVALID_WORK_GROUP_SIZE},
        {"non-uniform groups", queue, Handle(plain), 1, nullptr, g10, l4, CL_SUCCESS},
        {"non-uniform groups without support", queue, Handle(uniform), 1, nullptr, g10, l4,
         CL_INVALID_WORK_GROUP_SIZE},
        {"a required size stands in for no local size", queue, Handle(withRequired), 1, nullptr,
         g10, nullptr, CL_SUCCESS},
        {"the required size", queue, Handle(withRequired), 1, nullptr, g10, l4, CL_SUCCESS},
        {"a group above the device's largest", queue, Handle(plain), 3, nullptr, g256, big,
         CL_INVALID_WORK_GROUP_SIZE},
        {"an offset the kernel cannot take", queue, Handle(withoutOffset), 1, offset1, g10,
         nullptr, CL_INVALID_GLOBAL_OFFSET},
        {"offset and size past SIZE_MAX", queue, Handle(plain), 1, offsetNearMax, g10, nullptr,
         CL_INVALID_GLOBAL_OFFSET},
        {"offset and size past SIZE_MAX in the last dimension", queue, Handle(plain), 3,
         offsetNearMaxLast, g112, nullptr, CL_INVALID_GLOBAL_OFFSET},
        {"offsets in unused dimensions", queue, Handle(plain), 1, offsetInUnusedDimensions, g10,
         nullptr, CL_SUCCESS},
        {"global sizes whose product wraps", queue, Handle(plain), 2, nullptr, g2to32, nullptr,
         CL_INVALID_GLOBAL_WORK_SIZE},
        {"a group size whose product wraps", queue, Handle(plain), 2, nullptr, g2to32by4, g2to32,
         CL_INVALID_WORK_GROUP_SIZE},
        {"local memory above the device's", queue, Handle(local), 1, nullptr, g10, nullptr,
         CL_OUT_OF_RESOURCES},
        {"a buffer argument released after its set", queue, Handle(withReleased), 1, nullptr,
         g10, nullptr, CL_INVALID_KERNEL_ARGS},
        {"a buffer argument", queue, Handle(withBuffer), 1, nullptr, g10, nullptr, CL_SUCCESS},
        {"no global size", queue, Handle(plain), 2, nullptr, nullptr, nullptr, CL_SUCCESS},
    };
    for (const Case& c : cases)
    {
        // Puts the row's name into any failure message, since all rows share one check.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected,
                  module->EnqueueNDRangeKernel(c.queue, c.kernel, c.workDim, c.offset, c.global,
                                               c.local, 0, nullptr, nullptr, nullptr));
    }
    // The rows that succeed really enqueue work, so the queue is emptied before the task checks
    // start.
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));

    // Tasks check the queue, the kernel, the context and the arguments.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueTask(badQueue, Handle(plain), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_KERNEL,
              module->EnqueueTask(queue, badKernel, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_KERNEL_ARGS,
              module->EnqueueTask(queue, Handle(unset), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, module->EnqueueTask(queue, Handle(plain), 0, nullptr, nullptr, nullptr));

    // A device queue is no host queue for a launch.
    cl_command_queue deviceQueue =
        NewQueue(CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    // The handle is a valid queue, yet it gets the same error as an unknown one.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueNDRangeKernel(deviceQueue, Handle(plain), 1, nullptr, g10, nullptr,
                                           0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueTask(deviceQueue, Handle(plain), 0, nullptr, nullptr, nullptr));
}

TEST_F(LaunchTest, AKernelOfAnotherContextIsRefused)
{
    SharedPtr<FissionableDevice> cpu = OpenCpuDevice();
    cl_int outcome = 1;
    // The second context uses the same kind of CPU device, so that the context is what sets this
    // kernel apart.
    SharedPtr<Context> other(new Context(nullptr, 1, &cpu, nullptr, nullptr, &outcome, nullptr,
                                         nullptr, *contextModule));
    ASSERT_EQ(CL_SUCCESS, outcome);
    BackendDouble::ScriptedProgram script;
    script.kernels.push_back(Double::ScriptKernel("k"));
    SharedPtr<Program> program = Double::BuiltSourceProgram(other, std::move(script));
    SharedPtr<Kernel> foreign = Double::MakeKernel(*program, "k");
    ASSERT_TRUE(foreign);
    // The kernel is registered by hand so that its handle is found. Otherwise the launch would
    // stop at CL_INVALID_KERNEL and never compare the contexts.
    ASSERT_NE(nullptr, contextModule->GetKernelsMap().AddObject(foreign));
    const size_t global[1] = {4};
    EXPECT_EQ(CL_INVALID_CONTEXT,
              module->EnqueueNDRangeKernel(queue, foreign->GetHandle(), 1, nullptr, global,
                                           nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_CONTEXT,
              module->EnqueueTask(queue, foreign->GetHandle(), 0, nullptr, nullptr, nullptr));
    // Taken out of the map before the kernel is released, so that the map does not keep an entry
    // for it.
    contextModule->GetKernelsMap().RemoveObject(
        reinterpret_cast<const _cl_kernel_int*>(foreign->GetHandle()));
    Double::ReleaseKernel(foreign);
}

TEST_F(HeldLaunchTest, ForcedWorkGroupSizeWinsOverTheCallersLocalSize)
{
    // The forced size belongs to the context's configuration and cannot be set from here, so a run
    // without it skips the test.
    if (context->GetForcedWGSize().empty())
        GTEST_SKIP() << "CL_CONFIG_CPU_FORCE_WORK_GROUP_SIZE is not set in this run";
    ASSERT_EQ(16u, context->GetForcedWGSize()[0]);
    BackendDouble::PropertiesValues uniformOnly;
    uniformOnly.nonUniform = false;
    SharedPtr<Kernel> kernel = NewKernel({});
    SharedPtr<Kernel> uniform = NewKernel({}, uniformOnly);
    ASSERT_TRUE(kernel && uniform);
    // 20 items in the forced groups of 16 leave 4. The caller's size of 5 would divide 20 evenly
    // and give 5 for both, so the two outcomes cannot be confused.
    const size_t g20[1] = {20};
    // Smaller than the forced group of 16, so the launch is refused although the caller gave no
    // local size.
    const size_t g8[1] = {8};
    const size_t l5[1] = {5};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueNDRangeKernel(queue, Handle(kernel), 1, nullptr, g20,
                                                       l5, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(Agent().WaitForHeld(1));
    const auto* params =
        static_cast<const cl_dev_cmd_param_kernel*>(Agent().Held().front()->params);
    EXPECT_EQ(16u, params->lcl_wrk_size[0]);
    EXPECT_EQ(4u, params->last_lcl_wrk_size[0]);
    Agent().holding = false;
    Agent().Release();
    EXPECT_EQ(CL_INVALID_WORK_GROUP_SIZE,
              module->EnqueueNDRangeKernel(queue, Handle(kernel), 1, nullptr, g8, nullptr, 0,
                                           nullptr, nullptr, nullptr));
    // Here the range is large enough, but 20 leaves a rest of 4 and this kernel takes uniform
    // groups only. The forced size goes through the same checks as a caller's.
    EXPECT_EQ(CL_INVALID_WORK_GROUP_SIZE,
              module->EnqueueNDRangeKernel(queue, Handle(uniform), 1, nullptr, g20, nullptr, 0,
                                           nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
}

TEST(ParsePropertiesTest, NamesValuesAndRepeats)
{
    const std::vector<cl_ulong> allowed = {0x1000};
    // This is the highest flag, not the highest value: 7 is 4 + 2 + 1 and passes, while 8 is the
    // next flag up and is refused.
    const std::vector<cl_ulong> highest = {4};
    // The lists are pairs of name and value closed by a 0. Besides the flag limit, the rows cover
    // a repeated name and an unknown name, both refused, and a list with nothing but its end,
    // which is accepted.
    struct Case
    {
        std::vector<cl_ulong> list;
        bool expected;
    } cases[] = {
        {{0x1000, 7, 0}, true},       {{0x1000, 8, 0}, false}, {{0x1000, 1, 0x1000, 1, 0}, false},
        {{0x2000, 0, 0}, false},      {{0}, true},
    };
    for (const Case& c : cases)
    {
        // A fresh map for each row, so that names stored by an earlier row cannot affect the next.
        std::unordered_map<cl_ulong, cl_ulong> out;
        cl_int error = 0;
        EXPECT_EQ(c.expected, ExecutionModule::parseProperties(c.list.data(), out, allowed,
                                                               highest, &error, -30));
        // The error code is the caller's choice, here -30. It is written on failure only; on
        // success the 0 set above remains.
        EXPECT_EQ(c.expected ? 0 : -30, error);
    }
    std::unordered_map<cl_ulong, cl_ulong> out;
    // A null list counts as an empty one, and no error pointer is needed. The type is spelled out
    // because it cannot be deduced from nullptr.
    EXPECT_TRUE(ExecutionModule::parseProperties<cl_ulong>(nullptr, out, {}, {}, nullptr, -30));
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace ExecutionTests
