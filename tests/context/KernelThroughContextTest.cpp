/*
 * Tests kernels through the context module's handle-based calls: creating, cloning and releasing
 * them, setting arguments and execution info, and querying them. The fixture supplies a context,
 * programs built from scripted kernels and a queue made on first use; the tests release the
 * kernels they create. Many checks compare two records that must agree, the module's map of kernel
 * handles and the program's own kernel count, because a failed or repeated call may leave neither
 * with a stale entry. The later tests follow SVM and USM allocations that kernels refer to after
 * the application has freed them.
 */
#include "ProgramContextSupport.h"

#include "BlockBuffer.h"
#include "SharedBuffer.h"
#include "SharedPointerArg.h"
#include "execution_module.h"

#include <atomic>
#include <functional>
#include <set>
#include <thread>

using namespace ProgramContextTests;

namespace
{

/// A context of the framework's module with a command queue on the CPU
/// device, a program built over the double and its kernels' handles.
struct KernelThroughContextTest : ::testing::Test
{
    // Runs before the fixture's members are destroyed, so the context is still there while the
    // queue and the programs made in it are released. Kernels are not handled here; a test that
    // creates one releases it itself.
    void TearDown() override
    {
        if (queue)
            Execution().ReleaseCommandQueue(queue);
        for (cl_program program : programs)
            module.ReleaseProgram(program);
    }

    static ExecutionModule& Execution()
    {
        return *FrameworkProxy::Instance()->GetExecutionModule();
    }

    // Takes the script by value and moves it on, and records the handle so that TearDown releases
    // it. Tests must not release a program obtained here themselves.
    cl_program Build(BackendDouble::ScriptedProgram script)
    {
        programs.push_back(BuiltProgram(module, context.handle, std::move(script)));
        return programs.back();
    }
    // Creates the queue on the first call and returns the same one afterwards, so tests that need
    // no queue never create one. The failure check does not stop the test.
    cl_command_queue Queue()
    {
        if (!queue)
        {
            cl_int error = 1;
            queue = Execution().CreateCommandQueue(context.handle, CpuDevice()->GetHandle(),
                                                   nullptr, false, &error);
            EXPECT_EQ(CL_SUCCESS, error);
        }
        return queue;
    }
    // Counts the entries under this context's handle in the module's kernel map. Tests expect 0
    // after their last release.
    size_t RegisteredKernels() { return CountOf(module.GetKernelsMap(), context.handle); }
    // This member hides the class of the same name inside the fixture and its tests, which is why
    // they spell out Zemyx::OpenCL::Framework::Kernel for the type. A failed creation is reported,
    // but the handle is still returned, so callers that depend on it check it themselves.
    cl_kernel Kernel(cl_program program, const char* name)
    {
        cl_int error = 1;
        cl_kernel kernel = module.CreateKernel(program, name, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        return kernel;
    }
    // Returns a copy of the raw argument bytes, so a snapshot taken now can be compared after
    // later calls. The kernel must be registered: the pointer from the lookup is a temporary, and
    // it is the registration that keeps the object alive while the bytes are copied.
    std::vector<char> Arguments(cl_kernel kernel)
    {
        const Zemyx::OpenCL::Framework::Kernel& object = *module.GetKernel(kernel);
        return {object.GetArgumentBuffer(),
                object.GetArgumentBuffer() + object.GetArgumentBufferSize()};
    }

    NotifyingContext context;
    // Refers into the context member, which is declared first and therefore already constructed
    // when this reference is bound.
    ContextModule& module = context.module;
    std::vector<cl_program> programs;
    cl_command_queue queue = nullptr;
    // Its address serves as a handle that is not null but belongs to no object. A lookup has to
    // reject it without reading through it.
    int local = 0;
};

// Runs the failing creations first and checks after each that neither the module nor the program
// counts a kernel, then follows one good kernel from creation to its second release.
TEST_F(KernelThroughContextTest, CreateKernelRegistersOnlyWhatItMade)
{
    cl_program built = Build(KernelsScript({{"k", {}}}));
    cl_program unbuilt = SourceProgram(module, context.handle);
    programs.push_back(unbuilt);
    cl_int error = 1;

    // A context handle passed as a program is a real handle of the wrong kind, so it must be
    // refused by lookup and not by a null test. A missing name, an unknown name and a program that
    // is not built give three different codes.
    struct Case
    {
        const char* name;
        cl_program program;
        const char* kernel;
        cl_int expected;
    };
    const Case cases[] = {
        {"no program", reinterpret_cast<cl_program>(&local), "k", CL_INVALID_PROGRAM},
        {"a context handle as program", reinterpret_cast<cl_program>(context.handle), "k",
         CL_INVALID_PROGRAM},
        {"null name", built, nullptr, CL_INVALID_VALUE},
        {"unknown name", built, "nope", CL_INVALID_KERNEL_NAME},
        {"program not built", unbuilt, "k", CL_INVALID_PROGRAM_EXECUTABLE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        error = 1;
        EXPECT_EQ(nullptr, module.CreateKernel(c.program, c.kernel, &error));
        EXPECT_EQ(c.expected, error);
        // Repeats the call without an error pointer, which must neither crash nor register
        // anything.
        EXPECT_EQ(nullptr, module.CreateKernel(c.program, c.kernel, nullptr));
        EXPECT_EQ(0u, RegisteredKernels());
        EXPECT_EQ(0u, module.GetProgram(built)->GetNumKernels());
    }
    cl_kernel kernel = Kernel(built, "k");
    ASSERT_NE(nullptr, kernel);
    EXPECT_EQ(1u, RegisteredKernels());
    EXPECT_EQ(1u, module.GetProgram(built)->GetNumKernels());
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
    // The first release dropped the last reference and removed the handle, so the second finds no
    // kernel and must not lower a count again.
    EXPECT_EQ(CL_INVALID_KERNEL, module.ReleaseKernel(kernel));
    EXPECT_EQ(0u, RegisteredKernels());
    EXPECT_EQ(0u, module.GetProgram(built)->GetNumKernels());
    // None of the refusals above may reach the context's notification callback.
    EXPECT_TRUE(context.notifications.Take().empty());
}

// Crosses a list of calls with a list of bad handles, so that each entry point in the list refuses
// each kind of handle with the same code.
TEST_F(KernelThroughContextTest, HandlesThatAreNoLiveKernelAreRefused)
{
    cl_program program = Build(KernelsScript({{"k", Layout({{llvm::KARG_INT, 4}})}}));
    cl_kernel released = Kernel(program, "k");
    ASSERT_EQ(CL_SUCCESS, module.RetainKernel(released));
    ASSERT_EQ(CL_SUCCESS, module.ReleaseKernel(released));
    // Creation and the retain make two references; the first release leaves one, and this second
    // one ends the kernel.
    ASSERT_EQ(CL_SUCCESS, module.ReleaseKernel(released));
    // A valid queue, so that in the calls that need one the kernel is the only wrong argument.
    cl_command_queue commandQueue = Queue();

    const int32_t value = 1;
    size_t sizes[3] = {4, 1, 1};
    size_t answer = 0;
    cl_int error = 1;
    using Call = std::function<cl_int(cl_kernel)>;
    // Each entry turns one entry point into a function of the kernel handle. The remaining
    // arguments are plausible, which leaves the handle as the reason for a refusal.
    const Call calls[] = {
        [&](cl_kernel k) { return module.RetainKernel(k); },
        [&](cl_kernel k) { return module.ReleaseKernel(k); },
        [&](cl_kernel k) { return module.SetKernelArg(k, 0, sizeof(value), &value); },
        [&](cl_kernel k)
        { return module.GetKernelInfo(k, CL_KERNEL_NUM_ARGS, sizeof(answer), &answer, nullptr); },
        [&](cl_kernel k)
        {
            return module.GetKernelWorkGroupInfo(k, nullptr, CL_KERNEL_WORK_GROUP_SIZE,
                                                 sizeof(answer), &answer, nullptr);
        },
        [&](cl_kernel k)
        {
            return module.GetKernelSubGroupInfo(k, nullptr, CL_KERNEL_MAX_NUM_SUB_GROUPS, 0,
                                                nullptr, sizeof(answer), &answer, nullptr);
        },
        [&](cl_kernel k) {
            return module.GetKernelArgInfo(k, 0, CL_KERNEL_ARG_NAME, sizeof(answer), &answer,
                                           nullptr);
        },
        [&](cl_kernel k)
        {
            return module.GetKernelMaxConcurrentWorkGroupCount(commandQueue, k, 1, nullptr, sizes,
                                                               &answer);
        },
        [&](cl_kernel k) {
            return module.GetKernelSuggestedLocalWorkSizeKHR(commandQueue, k, 1, nullptr, sizes,
                                                             sizes);
        },
        [&](cl_kernel k)
        {
            // CloneKernel returns a handle, so the code it writes is returned in its place to fit
            // the common signature.
            module.CloneKernel(k, &error);
            return error;
        },
    };
    // A handle released before, null, an address that is no object, and live handles of a program
    // and a context. Casting instead of looking the handle up would accept the last two.
    const cl_kernel handles[] = {released, nullptr, reinterpret_cast<cl_kernel>(&local),
                                 reinterpret_cast<cl_kernel>(program),
                                 reinterpret_cast<cl_kernel>(context.handle)};
    for (cl_kernel handle : handles)
        for (const Call& call : calls)
            EXPECT_EQ(CL_INVALID_KERNEL, call(handle));
    EXPECT_EQ(0u, RegisteredKernels());
}

// Sets part of the source's state, clones it, compares the clone field by field and then changes
// each kernel in turn to show that their arguments are separate.
TEST_F(KernelThroughContextTest, CloneHoldsTheSetArgumentsAndStaysIndependent)
{
    cl_program program = Build(KernelsScript(
        {{"k", Layout({{llvm::KARG_INT, 4}, {llvm::KARG_INT, 4}, {llvm::KARG_LOCAL_PTR, 8}})}}));
    cl_kernel source = Kernel(program, "k");
    const int32_t first = 0x11223344;
    ASSERT_EQ(CL_SUCCESS, module.SetKernelArg(source, 0, sizeof(first), &first));
    // A local memory argument takes a size and a null value. Argument 1 is left unset so that the
    // clone can be seen to copy the gap as well.
    ASSERT_EQ(CL_SUCCESS, module.SetKernelArg(source, 2, 256, nullptr));

    SharedPtr<Zemyx::OpenCL::Framework::Kernel> sourceObject = module.GetKernel(source);
    char svmBlock[16] = {};
    char usmBlock[16] = {};
    // These buffers wrap blocks on the stack and are put into the source object directly, without
    // going through the module's allocation calls.
    SharedPtr<SVMBuffer> svm(new BlockBuffer(svmBlock));
    SharedPtr<USMBuffer> usm(new UsmBlockBuffer(usmBlock));
    sourceObject->SetSvmFineGrainSystem(true);
    sourceObject->SetNonArgSvmBuffers({svm});
    // The three flags stand for host, device and shared access. The mixed values would show two
    // neighbouring flags being swapped in the clone.
    sourceObject->SetUsmIndirectAccess(true, false, true);
    sourceObject->SetNonArgUsmBuffers({usm});

    cl_int error = 1;
    cl_kernel clone = module.CloneKernel(source, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_NE(source, clone);
    EXPECT_EQ(2u, RegisteredKernels());
    SharedPtr<Zemyx::OpenCL::Framework::Kernel> cloneObject = module.GetKernel(clone);
    // The whole raw argument buffers are compared, so offsets and padding have to match along with
    // the values.
    EXPECT_EQ(Arguments(source), Arguments(clone));
    EXPECT_TRUE(cloneObject->GetKernelArg(0).IsSet());
    EXPECT_FALSE(cloneObject->GetKernelArg(1).IsSet());
    EXPECT_TRUE(cloneObject->GetKernelArg(2).IsSet());
    EXPECT_FALSE(cloneObject->AreAllArgsSet());
    // Comes from the 256 bytes set for the local argument, which must be carried over with it.
    EXPECT_EQ(256u, cloneObject->GetTotalLocalArgsSize());
    EXPECT_TRUE(cloneObject->IsSvmFineGrainSystem());
    EXPECT_TRUE(cloneObject->IsUsmIndirectHost());
    EXPECT_FALSE(cloneObject->IsUsmIndirectDevice());
    EXPECT_TRUE(cloneObject->IsUsmIndirectShared());
    std::vector<SharedPtr<SVMBuffer>> svmList;
    cloneObject->GetNonArgSvmBuffers(svmList);
    // The lists must hold the same buffer that was given to the source, not a new buffer over the
    // same memory.
    EXPECT_EQ((std::vector<SharedPtr<SVMBuffer>>{svm}), svmList);
    std::vector<SharedPtr<USMBuffer>> usmList;
    cloneObject->GetNonArgUsmBuffers(usmList);
    EXPECT_EQ((std::vector<SharedPtr<USMBuffer>>{usm}), usmList);

    // Argument 1 is unset in the clone until it is set there.
    size_t global[1] = {64};
    size_t suggested[1] = {0};
    // The suggestion is refused while an argument is missing, which makes it a test of the unset
    // state from outside the kernel object.
    EXPECT_EQ(CL_INVALID_KERNEL_ARGS, module.GetKernelSuggestedLocalWorkSizeKHR(
                                          Queue(), clone, 1, nullptr, global, suggested));
    const int32_t second = 5;
    ASSERT_EQ(CL_SUCCESS, module.SetKernelArg(clone, 1, sizeof(second), &second));
    EXPECT_EQ(CL_SUCCESS, module.GetKernelSuggestedLocalWorkSizeKHR(Queue(), clone, 1, nullptr,
                                                                    global, suggested));
    // Setting argument 1 in the clone must not complete the source.
    EXPECT_EQ(CL_INVALID_KERNEL_ARGS, module.GetKernelSuggestedLocalWorkSizeKHR(
                                          Queue(), source, 1, nullptr, global, suggested));

    // Setting one never changes the other.
    const std::vector<char> cloneBefore = Arguments(clone);
    const int32_t changed = -1;
    ASSERT_EQ(CL_SUCCESS, module.SetKernelArg(source, 0, sizeof(changed), &changed));
    EXPECT_EQ(cloneBefore, Arguments(clone));
    int32_t held = 0;
    // Copied out as bytes because the argument is stored as raw memory. The clone must still hold
    // the value set before cloning, not -1.
    std::memcpy(&held, cloneObject->GetKernelArg(0).GetValuePtr(), sizeof(held));
    EXPECT_EQ(first, held);

    // Drops the test's own references, so the releases below leave no outside owner of the two
    // kernels.
    sourceObject.Reset();
    cloneObject.Reset();
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(source));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(clone));
    EXPECT_EQ(0u, RegisteredKernels());
}

// A clone can fail after its kernel object has been started. The source then has to stay the only
// kernel, both in the module's map and in the program.
TEST_F(KernelThroughContextTest, FailedCloneLeavesNoKernelBehind)
{
    cl_program program =
        Build(KernelsScript({{"k", Layout({{llvm::KARG_INT, 4}, {llvm::KARG_GLOBAL_PTR, 8}})}}));
    cl_kernel source = Kernel(program, "k");
    cl_int error = 1;
    cl_mem buffer = module.CreateBuffer(context.handle, CL_MEM_READ_WRITE, 64, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const int32_t value = 3;
    ASSERT_EQ(CL_SUCCESS, module.SetKernelArg(source, 0, sizeof(value), &value));
    ASSERT_EQ(CL_SUCCESS, module.SetKernelArg(source, 1, sizeof(buffer), &buffer));
    // The source keeps its argument, but the buffer's handle is no longer live, and with it in
    // that state cloning is expected to fail.
    ASSERT_EQ(CL_SUCCESS, module.ReleaseMemObject(buffer));

    error = 1;
    EXPECT_EQ(nullptr, module.CloneKernel(source, &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);
    // The one entry is the source; a half-made clone would make it two.
    EXPECT_EQ(1u, RegisteredKernels());
    Program& object = *module.GetProgram(program);
    EXPECT_EQ(1u, object.GetNumKernels());

    // With its only kernel released, the program has no kernel object left:
    // a build would be accepted again.
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(source));
    EXPECT_EQ(0u, object.GetNumKernels());
    // Reads the program's list of kernel objects in addition to the count, since an object left in
    // the list would not show in a count of handles.
    std::vector<SharedPtr<Zemyx::OpenCL::Framework::Kernel>> kernels;
    object.GetKernels(kernels);
    EXPECT_TRUE(kernels.empty());
}

// Covers counting, a refused array, a filled array and the release of the handles that the bulk
// call made.
TEST_F(KernelThroughContextTest, CreateKernelsInProgramRegistersTheKernelsItMade)
{
    cl_program program = Build(KernelsScript({{"first", {}}, {"second", {}}}));
    cl_program unbuiltProgram = SourceProgram(module, context.handle);
    programs.push_back(unbuiltProgram);
    cl_uint count = 0;
    EXPECT_EQ(CL_INVALID_PROGRAM, module.CreateKernelsInProgram(
                                      reinterpret_cast<cl_program>(&local), 0, nullptr, &count));
    EXPECT_EQ(CL_INVALID_PROGRAM_EXECUTABLE,
              module.CreateKernelsInProgram(unbuiltProgram, 0, nullptr, &count));

    // With 0 entries and no array the call only reports the number of kernels and creates none.
    EXPECT_EQ(CL_SUCCESS, module.CreateKernelsInProgram(program, 0, nullptr, &count));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(0u, RegisteredKernels());
    cl_kernel tooFew[1] = {};
    // Room for one of two kernels refuses the whole call: nothing is written to the array and
    // nothing is registered, so the caller has nothing to clean up.
    EXPECT_EQ(CL_INVALID_VALUE, module.CreateKernelsInProgram(program, 1, tooFew, &count));
    EXPECT_EQ(nullptr, tooFew[0]);
    EXPECT_EQ(0u, RegisteredKernels());
    EXPECT_EQ(0u, module.GetProgram(program)->GetNumKernels());

    cl_kernel made = Kernel(program, "second");
    // The third slot holds a marker. The call is told there is far more room than the array has,
    // so writing past the program's two kernels would overwrite it.
    cl_kernel kernels[3] = {nullptr, nullptr, reinterpret_cast<cl_kernel>(&local)};
    count = 0;
    // Room for every count: only the program's kernels are written.
    EXPECT_EQ(CL_SUCCESS, module.CreateKernelsInProgram(program, UINT32_MAX, kernels, &count));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(reinterpret_cast<cl_kernel>(&local), kernels[2]);
    // The kernel made beforehand plus the two from this call.
    EXPECT_EQ(3u, RegisteredKernels());
    const char* expectedNames[] = {"first", "second"};
    for (int i = 0; i < 2; ++i)
    {
        char name[16] = {};
        EXPECT_EQ(CL_SUCCESS, module.GetKernelInfo(kernels[i], CL_KERNEL_FUNCTION_NAME,
                                                   sizeof(name), name, nullptr));
        EXPECT_STREQ(expectedNames[i], name);
    }
    // The bulk call makes new kernels even for a name that already has one, so each handle needs
    // its own release.
    EXPECT_NE(made, kernels[1]);
    // Released on their own: every handle was registered once.
    for (cl_kernel kernel : {made, kernels[0], kernels[1]})
    {
        // Retaining first shows that the count started at 1: one release brings it back there, the
        // next ends the kernel, and a third is refused.
        EXPECT_EQ(CL_SUCCESS, module.RetainKernel(kernel));
        EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
        EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
        EXPECT_EQ(CL_INVALID_KERNEL, module.ReleaseKernel(kernel));
    }
    EXPECT_EQ(0u, RegisteredKernels());
    // The count pointer is optional when the array is given.
    EXPECT_EQ(CL_SUCCESS, module.CreateKernelsInProgram(program, 2, kernels, nullptr));
    EXPECT_EQ(2u, RegisteredKernels());
    for (cl_kernel kernel : {kernels[0], kernels[1]})
        EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
}

// Checks which device handles the work-group and sub-group queries accept.
TEST_F(KernelThroughContextTest, DeviceQueriesResolveTheDevice)
{
    cl_program program = Build(KernelsScript({{"k", {}}}));
    cl_kernel kernel = Kernel(program, "k");
    static SharedPtr<ForwardingDevice> foreign(new ForwardingDevice);
    size_t size = 0;
    // A device that does not belong to the context, an address that is no object and a handle of
    // another kind must all get the same code.
    for (cl_device_id device : {foreign->GetHandle(), reinterpret_cast<cl_device_id>(&local),
                                reinterpret_cast<cl_device_id>(context.handle)})
    {
        EXPECT_EQ(CL_INVALID_DEVICE,
                  module.GetKernelWorkGroupInfo(kernel, device, CL_KERNEL_WORK_GROUP_SIZE,
                                                sizeof(size), &size, nullptr));
        EXPECT_EQ(CL_INVALID_DEVICE,
                  module.GetKernelSubGroupInfo(kernel, device, CL_KERNEL_MAX_NUM_SUB_GROUPS, 0,
                                               nullptr, sizeof(size), &size, nullptr));
    }
    // Null stands for the context's device and must be answered like that device's own handle.
    for (cl_device_id device : {static_cast<cl_device_id>(nullptr), CpuDevice()->GetHandle()})
    {
        // Reset for each pass, so that an answer from the previous device cannot satisfy the check
        // below.
        size = 0;
        EXPECT_EQ(CL_SUCCESS,
                  module.GetKernelWorkGroupInfo(kernel, device, CL_KERNEL_WORK_GROUP_SIZE,
                                                sizeof(size), &size, nullptr));
        EXPECT_NE(0u, size);
    }
    EXPECT_EQ(CL_INVALID_VALUE,
              module.GetKernelWorkGroupInfo(kernel, nullptr, 0x4242, sizeof(size), &size, nullptr));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
}

// Checks the fixed answer of 32 and the validation of the local size and the queue.
TEST_F(KernelThroughContextTest, MaxConcurrentWorkGroupCountIs32ForValidRequests)
{
    cl_program program = Build(KernelsScript({{"k", {}}}));
    cl_kernel kernel = Kernel(program, "k");
    size_t count = 0;
    const size_t local3[3] = {4, 2, 1};
    EXPECT_EQ(CL_SUCCESS, module.GetKernelMaxConcurrentWorkGroupCount(Queue(), kernel, 3, nullptr,
                                                                      local3, &count));
    EXPECT_EQ(32u, count);
    // The zero sits in the second dimension. With two dimensions it is read and refused; with one
    // dimension only the 4 counts and the call succeeds.
    const size_t zero[3] = {4, 0, 1};
    EXPECT_EQ(CL_INVALID_WORK_GROUP_SIZE, module.GetKernelMaxConcurrentWorkGroupCount(
                                              Queue(), kernel, 2, nullptr, zero, &count));
    EXPECT_EQ(CL_SUCCESS, module.GetKernelMaxConcurrentWorkGroupCount(Queue(), kernel, 1, nullptr,
                                                                      zero, &count));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module.GetKernelMaxConcurrentWorkGroupCount(
                  reinterpret_cast<cl_command_queue>(&local), kernel, 1, nullptr, local3, &count));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
}

// Fixes the order of the checks: missing names and outputs come before the program, and the
// program before the device. The first calls pass a bad program on purpose, and an invalid value
// code shows that the outputs were looked at earlier.
TEST_F(KernelThroughContextTest, PointerQueriesCheckTheirOutputsFirst)
{
    static char storage[32];
    BackendDouble::ScriptedProgram script = KernelsScript({{"k", {}}});
    // The global's address points at static storage, so the queries below can compare the pointer
    // and the 32 bytes of size exactly.
    script.globals.push_back(cl_prog_gv{"gv", "", 0, 0, sizeof(storage), storage});
    cl_program program = Build(std::move(script));
    cl_device_id cpu = CpuDevice()->GetHandle();
    static SharedPtr<ForwardingDevice> foreign(new ForwardingDevice);
    cl_program bogus = reinterpret_cast<cl_program>(&local);

    cl_ulong function = 0;
    EXPECT_EQ(CL_INVALID_VALUE, module.GetDeviceFunctionPointer(cpu, bogus, nullptr, &function));
    EXPECT_EQ(CL_INVALID_VALUE, module.GetDeviceFunctionPointer(cpu, bogus, "f", nullptr));
    EXPECT_EQ(CL_INVALID_PROGRAM, module.GetDeviceFunctionPointer(cpu, bogus, "f", &function));
    EXPECT_EQ(CL_INVALID_DEVICE,
              module.GetDeviceFunctionPointer(foreign->GetHandle(), program, "f", &function));
    EXPECT_EQ(CL_SUCCESS, module.GetDeviceFunctionPointer(cpu, program, "f", &function));
    EXPECT_NE(0u, function);

    // No size in this test is 999, so the variable shows whether a call wrote to it.
    constexpr size_t kUntouched = 999;
    size_t size = kUntouched;
    void* address = nullptr;
    cl_prog_gv record{};
    // With neither an address nor a record to fill, the call has no place for its result and is
    // refused, even though a size pointer was given.
    EXPECT_EQ(CL_INVALID_VALUE,
              module.GetDeviceGlobalVariablePointer(cpu, bogus, "gv", &size, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE,
              module.GetDeviceGlobalVariablePointer(cpu, bogus, nullptr, &size, &address, nullptr));
    EXPECT_EQ(CL_INVALID_PROGRAM,
              module.GetDeviceGlobalVariablePointer(cpu, bogus, "gv", &size, &address, nullptr));
    EXPECT_EQ(CL_INVALID_DEVICE,
              module.GetDeviceGlobalVariablePointer(foreign->GetHandle(), program, "gv", &size,
                                                    &address, nullptr));
    // The program and device are valid here and only the name is unknown, which has a code of its
    // own.
    EXPECT_EQ(CL_INVALID_ARG_VALUE, module.GetDeviceGlobalVariablePointer(
                                        cpu, program, "other", &size, &address, nullptr));
    // None of the refused calls above may have stored a size.
    EXPECT_EQ(kUntouched, size);

    // The size pointer is optional; the address alone is a complete request.
    EXPECT_EQ(CL_SUCCESS, module.GetDeviceGlobalVariablePointer(cpu, program, "gv", nullptr,
                                                                &address, nullptr));
    EXPECT_EQ(static_cast<void*>(storage), address);
    EXPECT_EQ(kUntouched, size);
    address = nullptr;
    EXPECT_EQ(CL_SUCCESS,
              module.GetDeviceGlobalVariablePointer(cpu, program, "gv", &size, &address, nullptr));
    EXPECT_EQ(sizeof(storage), size);
    EXPECT_EQ(static_cast<void*>(storage), address);

    // With a record asked for, only the record is written.
    size = kUntouched;
    address = nullptr;
    EXPECT_EQ(CL_SUCCESS,
              module.GetDeviceGlobalVariablePointer(cpu, program, "gv", &size, &address, &record));
    EXPECT_EQ(sizeof(storage), record.size);
    EXPECT_EQ(static_cast<void*>(storage), record.pointer);
    EXPECT_STREQ("gv", record.name);
    EXPECT_EQ(kUntouched, size);
    EXPECT_EQ(nullptr, address);
}

// Checks that argument errors and query errors come back through the module unchanged for a kernel
// with one 4-byte argument: index 1 is out of range, 2 bytes are too few, and an integer cannot be
// set from null.
TEST_F(KernelThroughContextTest, ArgumentsAndInfoPassThroughTheKernel)
{
    cl_program program = Build(KernelsScript({{"k", Layout({{llvm::KARG_INT, 4}})}}));
    cl_kernel kernel = Kernel(program, "k");
    const int32_t value = 9;
    EXPECT_EQ(CL_INVALID_ARG_INDEX, module.SetKernelArg(kernel, 1, sizeof(value), &value));
    EXPECT_EQ(CL_INVALID_ARG_SIZE, module.SetKernelArg(kernel, 0, 2, &value));
    EXPECT_EQ(CL_INVALID_ARG_VALUE, module.SetKernelArg(kernel, 0, sizeof(value), nullptr));
    EXPECT_EQ(CL_SUCCESS, module.SetKernelArg(kernel, 0, sizeof(value), &value));
    cl_uint args = 0;
    EXPECT_EQ(CL_SUCCESS,
              module.GetKernelInfo(kernel, CL_KERNEL_NUM_ARGS, sizeof(args), &args, nullptr));
    EXPECT_EQ(1u, args);
    cl_context owner = nullptr;
    // One byte is too small for a context handle, so the query is refused before the full-size one
    // succeeds.
    EXPECT_EQ(CL_INVALID_VALUE,
              module.GetKernelInfo(kernel, CL_KERNEL_CONTEXT, 1, &owner, nullptr));
    EXPECT_EQ(CL_SUCCESS,
              module.GetKernelInfo(kernel, CL_KERNEL_CONTEXT, sizeof(owner), &owner, nullptr));
    EXPECT_EQ(context.handle, owner);
    size_t size = 0;
    // Without a buffer the call only reports the size that the name needs.
    EXPECT_EQ(CL_SUCCESS,
              module.GetKernelArgInfo(kernel, 0, CL_KERNEL_ARG_NAME, 0, nullptr, &size));
    EXPECT_EQ(CL_INVALID_ARG_INDEX,
              module.GetKernelArgInfo(kernel, 1, CL_KERNEL_ARG_NAME, 0, nullptr, &size));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
}

// Four threads create, clone and release kernels while another one creates and releases the whole
// set, and afterwards both records must be empty. A lost or doubled update of the map or the
// program's count would show there.
TEST_F(KernelThroughContextTest, ConcurrentKernelsOfOneProgram)
{
    cl_program program = Build(KernelsScript(
        {{"a", Layout({{llvm::KARG_INT, 4}})}, {"b", Layout({{llvm::KARG_INT, 4}})}}));
    constexpr int kRounds = 100;
    // Set by the main thread and polled by the bulk thread, so it has to be atomic.
    std::atomic<bool> workersDone{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    cl_int error = 1;
                    cl_kernel kernel = module.CreateKernel(program, t % 2 ? "a" : "b", &error);
                    // A fatal check inside a thread only leaves that thread's function; the main
                    // thread still joins it.
                    ASSERT_EQ(CL_SUCCESS, error);
                    // Gives each pass its own value: thread 2 in round 5 stores 205. An argument
                    // leaking between kernels would therefore be noticed.
                    const int32_t value = t * kRounds + i;
                    EXPECT_EQ(CL_SUCCESS, module.SetKernelArg(kernel, 0, sizeof(value), &value));
                    cl_kernel clone = module.CloneKernel(kernel, &error);
                    ASSERT_EQ(CL_SUCCESS, error);
                    // Released before the clone is read, so the value below must come from the
                    // clone's own copy.
                    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
                    int32_t held = 0;
                    // The argument is the only one in the layout, so its value is compared with
                    // the first four bytes of the buffer.
                    std::memcpy(&held, module.GetKernel(clone)->GetArgumentBuffer(), sizeof(held));
                    EXPECT_EQ(value, held);
                    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(clone));
                }
            });
    // Keeps creating and releasing until the workers are finished, so its calls overlap theirs. It
    // must release what it made in each pass, or the final counts would not return to 0.
    std::thread bulk(
        [&]
        {
            while (!workersDone.load())
            {
                cl_kernel kernels[2] = {};
                cl_uint count = 0;
                ASSERT_EQ(CL_SUCCESS, module.CreateKernelsInProgram(program, 2, kernels, &count));
                ASSERT_EQ(2u, count);
                for (cl_kernel kernel : kernels)
                    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
            }
        });
    // The workers are joined before the flag is set. Setting it earlier would end the bulk thread
    // while workers were still running, and the counts below may be read only after both joins.
    for (std::thread& worker : workers)
        worker.join();
    workersDone.store(true);
    bulk.join();
    // No released kernel came back into a map.
    EXPECT_EQ(0u, RegisteredKernels());
    EXPECT_EQ(0u, module.GetProgram(program)->GetNumKernels());
}

} // namespace

namespace
{

// Sets pointer lists, booleans and the dispatch type, checks what is refused and that a refusal
// changes nothing, and then follows the listed allocations through cloning and freeing.
TEST_F(KernelThroughContextTest, ExecInfoNamesAllocationsAndChecksItsValues)
{
    cl_program program = Build(KernelsScript({{"k", Layout({{llvm::KARG_GLOBAL_PTR, 8}})}}));
    cl_kernel kernel = Kernel(program, "k");
    SharedPtr<Zemyx::OpenCL::Framework::Kernel> object = module.GetKernel(kernel);
    auto* a = static_cast<char*>(module.SVMAlloc(context.handle, 0, 512, 0));
    auto* b = static_cast<char*>(module.SVMAlloc(context.handle, 0, 512, 0));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    SharedPtr<Context> owner = module.GetContext(context.handle);

    // An address 300 bytes into the first block names the whole block. The list below must
    // therefore hold the buffer that starts at a, not one for the offset.
    const void* middle[2] = {a + 300, b};
    ASSERT_EQ(CL_SUCCESS, module.SetKernelExecInfo(kernel, CL_KERNEL_EXEC_INFO_SVM_PTRS,
                                                   sizeof(middle), middle));
    std::vector<SharedPtr<SVMBuffer>> list;
    object->GetNonArgSvmBuffers(list);
    EXPECT_EQ((std::vector<SharedPtr<SVMBuffer>>{owner->GetSVMBufferContainingAddr(a),
                                                 owner->GetSVMBufferContainingAddr(b)}),
              list);
    char system[8] = {};
    // One good pointer and one outside the SVM allocations: the bad one has to refuse the whole
    // list, not just its own entry.
    const void* stray[2] = {a, system};
    // The block is 512 bytes long, so this address is its end and no longer belongs to it.
    const void* pastTheEnd[1] = {b + 512};
    // The first four bytes hold 1 on a little-endian machine, while the full 64-bit value is not
    // 1. That tells a four-byte read from an eight-byte one.
    uint64_t wide = 0xFFFFFFFF00000001ull;
    const cl_uint one = 1;
    const cl_uint two = 2;
    // With 8-byte pointers a size of 12 is one and a half entries. A boolean or dispatch type of 2
    // bytes is too short. The value 2 as a dispatch type has the right size but is no accepted
    // choice, which is why it gets an invalid operation code.
    struct Case
    {
        const char* name;
        cl_kernel_exec_info param;
        size_t size;
        const void* value;
        cl_int expected;
    } cases[] = {
        {"a stray pointer", CL_KERNEL_EXEC_INFO_SVM_PTRS, sizeof(stray), stray, CL_INVALID_VALUE},
        {"one past the end", CL_KERNEL_EXEC_INFO_SVM_PTRS, sizeof(pastTheEnd), pastTheEnd,
         CL_INVALID_VALUE},
        {"list size 12", CL_KERNEL_EXEC_INFO_SVM_PTRS, 12, middle, CL_INVALID_VALUE},
        {"list size 0", CL_KERNEL_EXEC_INFO_SVM_PTRS, 0, middle, CL_INVALID_VALUE},
        {"null value", CL_KERNEL_EXEC_INFO_SVM_PTRS, sizeof(middle), nullptr, CL_INVALID_VALUE},
        {"boolean size 2", CL_KERNEL_EXEC_INFO_SVM_FINE_GRAIN_SYSTEM, 2, &one, CL_INVALID_VALUE},
        {"unknown name", 0x1234, sizeof(one), &one, CL_INVALID_VALUE},
        {"dispatch type 2", CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_ZEMYX, sizeof(two), &two,
         CL_INVALID_OPERATION},
        {"dispatch type size 2", CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_ZEMYX, 2, &one,
         CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, module.SetKernelExecInfo(kernel, c.param, c.size, c.value));
    }
    // Refused calls left the list as it was.
    std::vector<SharedPtr<SVMBuffer>> after;
    object->GetNonArgSvmBuffers(after);
    EXPECT_EQ(list, after);
    EXPECT_EQ(CL_INVALID_KERNEL, module.SetKernelExecInfo(reinterpret_cast<cl_kernel>(a),
                                                          CL_KERNEL_EXEC_INFO_SVM_PTRS,
                                                          sizeof(middle), middle));

    // Booleans read their first four bytes; only 1 is true.
    ASSERT_EQ(CL_SUCCESS, module.SetKernelExecInfo(kernel, CL_KERNEL_EXEC_INFO_SVM_FINE_GRAIN_SYSTEM,
                                                   sizeof(wide), &wide));
    EXPECT_TRUE(object->IsSvmFineGrainSystem());
    // 2 is accepted as a value but turns the flag off again, so a test for non-zero would give the
    // wrong result here.
    ASSERT_EQ(CL_SUCCESS, module.SetKernelExecInfo(kernel, CL_KERNEL_EXEC_INFO_SVM_FINE_GRAIN_SYSTEM,
                                                   sizeof(two), &two));
    EXPECT_FALSE(object->IsSvmFineGrainSystem());
    for (cl_kernel_exec_info name : {CL_KERNEL_EXEC_INFO_INDIRECT_HOST_ACCESS_ZEMYX,
                                     CL_KERNEL_EXEC_INFO_INDIRECT_DEVICE_ACCESS_ZEMYX,
                                     CL_KERNEL_EXEC_INFO_INDIRECT_SHARED_ACCESS_ZEMYX})
        ASSERT_EQ(CL_SUCCESS, module.SetKernelExecInfo(kernel, name, sizeof(one), &one));
    EXPECT_TRUE(object->IsUsmIndirectHost() && object->IsUsmIndirectDevice() &&
                object->IsUsmIndirectShared());
    ASSERT_EQ(CL_SUCCESS, module.SetKernelExecInfo(kernel, CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_ZEMYX,
                                                   sizeof(one), &one));
    EXPECT_EQ(1u, object->GetDispatchType());

    // USM lists name allocations; system memory stays unregistered.
    auto* usm = static_cast<char*>(
        module.USMSharedAlloc(context.handle, nullptr, nullptr, 256, 0, nullptr));
    ASSERT_NE(nullptr, usm);
    // Unlike the SVM list, a USM list may hold a pointer outside the allocations. The call
    // succeeds, and the pointer adds no entry to the kernel's list.
    const void* usmList[2] = {usm + 8, system};
    ASSERT_EQ(CL_SUCCESS, module.SetKernelExecInfo(kernel, CL_KERNEL_EXEC_INFO_USM_PTRS_ZEMYX,
                                                   sizeof(usmList), usmList));
    std::vector<SharedPtr<USMBuffer>> usmBuffers;
    object->GetNonArgUsmBuffers(usmBuffers);
    EXPECT_EQ((std::vector<SharedPtr<USMBuffer>>{owner->GetUSMBufferContainingAddr(usm)}),
              usmBuffers);
    // The shared allocation is the one address on record; passing the stack pointer must not have
    // added another.
    EXPECT_EQ(1u, owner->GetUSMAddresses().size());
    cl_uint type = 0;
    EXPECT_EQ(CL_SUCCESS, module.GetMemAllocInfoZEMYX(context.handle, system,
                                                      CL_MEM_ALLOC_TYPE_ZEMYX, sizeof(type),
                                                      &type, nullptr));
    EXPECT_EQ(cl_uint(CL_MEM_TYPE_UNKNOWN_ZEMYX), type);

    // A clone copies the flags and both lists.
    cl_int error = 1;
    cl_kernel clone = module.CloneKernel(kernel, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    SharedPtr<Zemyx::OpenCL::Framework::Kernel> cloneObject = module.GetKernel(clone);
    std::vector<SharedPtr<SVMBuffer>> cloneList;
    cloneObject->GetNonArgSvmBuffers(cloneList);
    EXPECT_EQ(list, cloneList);
    EXPECT_TRUE(cloneObject->IsUsmIndirectShared());

    // The lists keep their allocations after the application frees them.
    module.SVMFree(context.handle, a);
    EXPECT_EQ(CL_SUCCESS, module.USMFree(context.handle, usm));
    // Writes each block in full after the application has freed it. If the free calls had given
    // the memory back while buffer references remained, these writes would hit released memory.
    std::memset(list[0]->GetAddress(), 1, 512);
    std::memset(usmBuffers[0]->GetAddress(), 1, 256);
    module.SVMFree(context.handle, b);
    // Gives up the test's own kernel references before the handles are released, so no outside
    // pointer keeps the kernel objects alive.
    cloneObject.Reset();
    object.Reset();
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(clone));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
}

// Sets pointer arguments of both kinds, frees the memory behind them and writes to it through the
// kernel, then replaces the SVM argument with system memory and with null.
TEST_F(KernelThroughContextTest, PointerArgumentsHoldTheirAllocation)
{
    cl_program program = Build(KernelsScript(
        {{"k", Layout({{llvm::KARG_GLOBAL_PTR, 8}, {llvm::KARG_GLOBAL_PTR, 8}})}}));
    cl_kernel kernel = Kernel(program, "k");
    SharedPtr<Zemyx::OpenCL::Framework::Kernel> object = module.GetKernel(kernel);
    auto* svm = static_cast<char*>(module.SVMAlloc(context.handle, 0, 1024, 0));
    auto* usm = static_cast<char*>(
        module.USMDeviceAlloc(context.handle, CpuDevice()->GetHandle(), nullptr, 1024, 0, nullptr));
    ASSERT_NE(nullptr, svm);
    ASSERT_NE(nullptr, usm);

    EXPECT_EQ(CL_INVALID_KERNEL, module.SetKernelArgSVMPointer(nullptr, 0, svm));
    // The layout has two arguments, so 2 is the first index out of range.
    EXPECT_EQ(CL_INVALID_ARG_INDEX, module.SetKernelArgSVMPointer(kernel, 2, svm));
    EXPECT_EQ(CL_INVALID_ARG_INDEX, module.SetKernelArgUSMPointer(kernel, 2, usm));

    ASSERT_EQ(CL_SUCCESS, module.SetKernelArgSVMPointer(kernel, 0, svm + 256));
    const SharedPtr<SharedPointerArg>& svmArg = object->GetKernelArg(0).GetSvmObject();
    ASSERT_TRUE(svmArg);
    EXPECT_STREQ("BufferPointerArg", svmArg->GetTypeName());
    // The argument keeps the exact address that was set, 256 bytes into the block, and not the
    // block's start.
    EXPECT_EQ(static_cast<void*>(svm + 256), svmArg->GetBackingStoreData(nullptr));
    // The argument object stands for a pointer only, so reading, writing and cutting sub-buffers
    // are refused, even with null arguments.
    EXPECT_EQ(CL_INVALID_OPERATION, svmArg->ReadData(nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(CL_INVALID_OPERATION, svmArg->WriteData(nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(CL_INVALID_OPERATION,
              svmArg->CreateSubBuffer(0, CL_BUFFER_CREATE_TYPE_REGION, nullptr, nullptr, false));

    ASSERT_EQ(CL_SUCCESS, module.SetKernelArgUSMPointer(kernel, 1, usm + 8));
    const auto& usmArgs = object->GetUsmArgs();
    ASSERT_EQ(1u, usmArgs.count(1));
    // The table of USM arguments is keyed by argument index and names the allocation, so it gives
    // the block's start although the pointer set was 8 bytes further on.
    EXPECT_EQ(static_cast<void*>(usm), usmArgs.at(1)->GetAddress());

    // The arguments keep the memory after the application frees it.
    module.SVMFree(context.handle, svm);
    EXPECT_EQ(CL_SUCCESS, module.USMFree(context.handle, usm));
    // From offset 256 of 1024 bytes 768 are left, and from offset 8 there are 1016, so both writes
    // reach exactly to the end of their blocks.
    std::memset(svmArg->GetBackingStoreData(nullptr), 7, 768);
    std::memset(object->GetKernelArg(1).GetUsmObject()->GetBackingStoreData(nullptr), 7, 1016);

    // A pointer outside every allocation is system memory; null stays null.
    char system[16] = {};
    // A plain stack address is accepted here, whereas a list of SVM pointers refuses one.
    ASSERT_EQ(CL_SUCCESS, module.SetKernelArgSVMPointer(kernel, 0, system));
    EXPECT_STREQ("SystemPointerArg", object->GetKernelArg(0).GetSvmObject()->GetTypeName());
    ASSERT_EQ(CL_SUCCESS, module.SetKernelArgSVMPointer(kernel, 0, nullptr));
    EXPECT_FALSE(object->GetKernelArg(0).GetSvmObject());
    // Starts at 1, so the zero checked below must have been read from the argument's bytes.
    uint64_t stored = 1;
    std::memcpy(&stored, object->GetKernelArg(0).GetValuePtr(), sizeof(stored));
    EXPECT_EQ(0u, stored);
    // Released before the handle, so the final release is not outlived by the test's own pointer
    // to the kernel.
    object.Reset();
    EXPECT_EQ(CL_SUCCESS, module.ReleaseKernel(kernel));
}

} // namespace
