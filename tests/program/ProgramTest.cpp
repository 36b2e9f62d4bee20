/*
 * Checks what a program answers after its device programs are built: info queries, kernel
 * creation, finalizing, global variables and the service of sub-devices. KernelsNamed writes a
 * script of kernels, and BuiltForLink or BuiltSourceProgram turns it into a built program. Kernel
 * creation finalizes the program first and then enters the kernel in the program's map, so the
 * tests watch GetNumKernels and the call counters of the device agent. The sub-device tests share
 * a fixture that partitions the CPU and releases the parts afterwards.
 */
#include "ProgramOverDouble.h"

#include "ProgramForLink.h"
#include "SubDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace ProgramOverDouble;
using namespace Zemyx::OpenCL::Framework;

// Each kernel gets a single 4-byte int argument, because these tests depend only on the names and
// their order. An empty list gives a program that builds but has no kernels.
BackendDouble::ScriptedProgram KernelsNamed(std::initializer_list<const char*> names)
{
    BackendDouble::ScriptedProgram script;
    for (const char* name : names)
        script.kernels.push_back(ScriptKernel(name, Layout({{llvm::KARG_INT, 4}})));
    return script;
}

/// A program of the given devices, each device program built from the script.
SharedPtr<Program> BuiltForLink(const SharedPtr<Context>& context,
                                std::vector<SharedPtr<FissionableDevice>> devices,
                                const BackendDouble::ScriptedProgram& script)
{
    cl_int error = 1;
    SharedPtr<Program> program(
        new ProgramForLink(context, static_cast<cl_uint>(devices.size()), devices.data(), &error));
    EXPECT_EQ(CL_SUCCESS, error);
    // A link target starts with its state not set, so this step is what gives the device programs
    // kernels and a binary to answer with.
    BuildOverDouble(*program, Script(script));
    return program;
}

TEST(ProgramTest, KernelNamesJoinTheDevicesOrder)
{
    CpuContext context;
    SharedPtr<Program> program =
        BuiltSourceProgram(context.context, KernelsNamed({"a", "bb", "c"}));
    size_t count = 0;
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_NUM_KERNELS, sizeof(count), &count, &size));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(sizeof(size_t), size);
    char names[16] = {};
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_KERNEL_NAMES, 0, nullptr, &size));
    // "a;bb;c" has 6 characters and the terminator makes 7. That is why a buffer of 6 is refused
    // on the next line although the visible text would fit.
    EXPECT_EQ(7u, size);
    EXPECT_EQ(CL_INVALID_VALUE, program->GetInfo(CL_PROGRAM_KERNEL_NAMES, 6, names, nullptr));
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_KERNEL_NAMES, sizeof(names), names, &size));
    EXPECT_STREQ("a;bb;c", names);

    // Built without kernels: the count succeeds with 0, but asking for the names is an error, so
    // callers cannot treat the two queries alike.
    SharedPtr<Program> empty = BuiltSourceProgram(context.context, KernelsNamed({}));
    EXPECT_EQ(CL_SUCCESS, empty->GetInfo(CL_PROGRAM_NUM_KERNELS, sizeof(count), &count, nullptr));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(CL_INVALID_PROGRAM_EXECUTABLE,
              empty->GetInfo(CL_PROGRAM_KERNEL_NAMES, sizeof(names), names, &size));

    // Not built: no executable to count kernels of.
    const char* source = "kernel void k() {}";
    cl_int error = 1;
    SharedPtr<Program> unbuilt(new ProgramWithSource(context.context, 1, &source, nullptr, &error));
    EXPECT_EQ(CL_INVALID_PROGRAM_EXECUTABLE,
              unbuilt->GetInfo(CL_PROGRAM_NUM_KERNELS, sizeof(count), &count, nullptr));
}

TEST(ProgramTest, GeneralInfo)
{
    CpuContext context;
    SharedPtr<Program> program = BuiltSourceProgram(context.context, KernelsNamed({"k"}));
    cl_uint number = 0;
    EXPECT_EQ(CL_SUCCESS,
              program->GetInfo(CL_PROGRAM_REFERENCE_COUNT, sizeof(number), &number, nullptr));
    EXPECT_EQ(1u, number);
    EXPECT_EQ(CL_SUCCESS,
              program->GetInfo(CL_PROGRAM_NUM_DEVICES, sizeof(number), &number, nullptr));
    EXPECT_EQ(1u, number);
    cl_context owner = nullptr;
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_CONTEXT, sizeof(owner), &owner, nullptr));
    EXPECT_EQ(context.handle, owner);
    cl_device_id device = nullptr;
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_DEVICES, sizeof(device), &device, nullptr));
    EXPECT_EQ(CpuDevice()->GetHandle(), device);
    // Preset to 99, so the 0 must come from the query: a program made from source has no IL, which
    // counts as success.
    size_t size = 99;
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_IL, 0, nullptr, &size));
    EXPECT_EQ(0u, size);
    cl_bool flag = CL_TRUE;
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_SCOPE_GLOBAL_CTORS_PRESENT, sizeof(flag),
                                           &flag, nullptr));
    EXPECT_EQ(CL_FALSE, flag);
    // Four bytes are too few for a context handle, which is a pointer of 8 bytes on a 64-bit host.
    EXPECT_EQ(CL_INVALID_VALUE, program->GetInfo(CL_PROGRAM_CONTEXT, 4, &owner, nullptr));
    // The buffer is large enough here, so the query name itself is what gets refused.
    EXPECT_EQ(CL_INVALID_VALUE, program->GetInfo(0x1190, sizeof(owner), &owner, nullptr));
}

TEST(ProgramTest, BinarySizesAndBinariesPerDevice)
{
    // Two separate devices give two device programs, and so one array entry for each in the
    // queries below.
    SharedPtr<FissionableDevice> first(new ForwardingDevice());
    SharedPtr<FissionableDevice> second(new ForwardingDevice());
    DeviceContext context({first, second});
    SharedPtr<Program> program =
        BuiltForLink(context.context, {first, second}, KernelsNamed({"k"}));

    size_t sizes[2] = {};
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_BINARY_SIZES, 0, nullptr, &size));
    // Two entries of 8 bytes each on a 64-bit host. One byte less is refused as a whole; the query
    // does not fill just the first entry.
    EXPECT_EQ(16u, size);
    EXPECT_EQ(CL_INVALID_VALUE, program->GetInfo(CL_PROGRAM_BINARY_SIZES, 15, sizes, nullptr));
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_BINARY_SIZES, sizeof(sizes), sizes, &size));
    // The size of the "ZEMYXBIN" binary that is read back below, 8 characters without a
    // terminator.
    EXPECT_EQ(8u, sizes[0]);
    EXPECT_EQ(8u, sizes[1]);

    // A null entry is skipped; the others are filled.
    unsigned char binary[8] = {};
    unsigned char* binaries[2] = {nullptr, binary};
    // The caller owns the target buffers, and the size passed covers only the array of pointers to
    // them. Each buffer must already have the length reported by CL_PROGRAM_BINARY_SIZES.
    EXPECT_EQ(CL_SUCCESS, program->GetInfo(CL_PROGRAM_BINARIES, sizeof(binaries), binaries, &size));
    EXPECT_EQ(0, std::memcmp("ZEMYXBIN", binary, 8));

    // A program with no device programs has no devices to list.
    cl_int error = 1;
    SharedPtr<Program> none(new ProgramForLink(context.context, 0, nullptr, &error));
    EXPECT_EQ(CL_SUCCESS, none->GetInfo(CL_PROGRAM_DEVICES, 0, nullptr, &size));
    EXPECT_EQ(0u, size);
    // With no device program there is no executable, so creating and counting kernels fails in the
    // same way as for an unbuilt program.
    EXPECT_EQ(CL_INVALID_PROGRAM_EXECUTABLE, none->CreateKernel("k", nullptr));
    cl_uint count = 0;
    EXPECT_EQ(CL_INVALID_PROGRAM_EXECUTABLE, none->CreateAllKernels(0, nullptr, &count));
    EXPECT_EQ(CL_INVALID_PROGRAM_EXECUTABLE,
              none->GetInfo(CL_PROGRAM_NUM_KERNELS, sizeof(size), &size, nullptr));
    // Finalize still reports success, since there is no device program that could fail.
    EXPECT_TRUE(none->Finalize());
}

TEST(ProgramTest, CreateAllKernelsMakesOnePerNameOrNone)
{
    SharedPtr<ForwardingDevice> device(new ForwardingDevice());
    DeviceContext context({SharedPtr<FissionableDevice>(device)});
    SharedPtr<Program> program = BuiltForLink(
        context.context, {SharedPtr<FissionableDevice>(device)}, KernelsNamed({"a", "bb", "c"}));
    cl_uint count = 0;
    // With a null array the call only counts: it reports 3 and registers no kernel.
    EXPECT_EQ(CL_SUCCESS, program->CreateAllKernels(0, nullptr, &count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(0u, program->GetNumKernels());

    cl_kernel kernels[3] = {};
    // Room for 2 of the 3 kernels is refused outright instead of filling the first two.
    EXPECT_EQ(CL_INVALID_VALUE, program->CreateAllKernels(2, kernels, &count));
    EXPECT_EQ(0u, program->GetNumKernels());

    // A kernel the device refuses undoes the ones made before it.
    device->agent.kernelIdResult = CL_DEV_INVALID_KERNEL_NAME;
    // "bb" is the second of three names, so "a" has been made by the time the refusal comes. The
    // map must be empty again afterwards and the caller must not receive a handle to the undone
    // kernel.
    device->agent.refusedKernelName = "bb";
    EXPECT_EQ(CL_INVALID_KERNEL_NAME, program->CreateAllKernels(3, kernels, &count));
    EXPECT_EQ(nullptr, kernels[0]);
    EXPECT_EQ(0u, program->GetNumKernels());

    // The refused call leaves nothing behind that gets in the way, so the same call succeeds once
    // the device accepts.
    device->agent.kernelIdResult = CL_DEV_SUCCESS;
    ASSERT_EQ(CL_SUCCESS, program->CreateAllKernels(3, kernels, &count));
    EXPECT_EQ(3u, program->GetNumKernels());
    std::vector<std::string> names;
    for (cl_kernel handle : kernels)
    {
        // A handle counts as valid only if the program's map finds it, so each one is looked up
        // there and not cast to a kernel directly.
        SharedPtr<Kernel> kernel =
            program->GetKernelsMap().GetOCLObject(reinterpret_cast<_cl_kernel_int*>(handle));
        ASSERT_TRUE(kernel);
        names.push_back(kernel->GetName());
    }
    EXPECT_EQ((std::vector<std::string>{"a", "bb", "c"}), names);
    // The loop above took references without removing anything. Releasing through the map is what
    // brings the number of kernels back to 0.
    for (cl_kernel handle : kernels)
        EXPECT_EQ(CL_SUCCESS, program->GetKernelsMap().ReleaseObject(
                                  reinterpret_cast<_cl_kernel_int*>(handle)));
    EXPECT_EQ(0u, program->GetNumKernels());
}

TEST(ProgramTest, CreateKernelRefusesWithoutRegisteringAnything)
{
    CpuContext context;
    SharedPtr<Program> program = BuiltSourceProgram(context.context, KernelsNamed({"k"}));
    SharedPtr<Kernel> kernel;
    EXPECT_EQ(CL_INVALID_VALUE, program->CreateKernel(nullptr, &kernel));
    // The output pointer must stay empty on failure, and the map must not keep an entry for a
    // kernel that was never made.
    EXPECT_EQ(CL_INVALID_KERNEL_NAME, program->CreateKernel("missing", &kernel));
    EXPECT_FALSE(kernel);
    EXPECT_EQ(0u, program->GetNumKernels());

    ASSERT_EQ(CL_SUCCESS, program->CreateKernel("k", &kernel));
    EXPECT_EQ(1u, program->GetNumKernels());
    EXPECT_NE(0u, kernel->GetId());
    // The program's own address serves as a handle that is not a key of the kernel map. The
    // unknown key is reported and the registered kernel stays.
    EXPECT_EQ(CL_ERR_KEY_NOT_FOUND,
              program->RemoveKernel(reinterpret_cast<cl_kernel>(program.GetPtr())));
    // Removal ends the registration, not the object: the local pointer still holds the kernel
    // while the count drops to 0.
    EXPECT_EQ(CL_SUCCESS, program->RemoveKernel(kernel->GetHandle()));
    EXPECT_EQ(0u, program->GetNumKernels());

    // A map closed to additions never hands out an untracked kernel.
    program->GetKernelsMap().CloseForAdding();
    SharedPtr<Kernel> untracked;
    // The name was accepted a moment ago, so only the closed map can cause this refusal. A kernel
    // that cannot be registered is dropped, and the caller's pointer stays empty.
    EXPECT_EQ(CL_OUT_OF_RESOURCES, program->CreateKernel("k", &untracked));
    EXPECT_FALSE(untracked);
}

TEST(ProgramTest, FinalizeRunsOnceUntilCleared)
{
    SharedPtr<ForwardingDevice> device(new ForwardingDevice());
    DeviceContext context({SharedPtr<FissionableDevice>(device)});
    SharedPtr<Program> program =
        BuiltForLink(context.context, {SharedPtr<FissionableDevice>(device)}, KernelsNamed({"k"}));
    // The program is built, but its device refuses to finalize it, and without that no kernel can
    // be made.
    device->agent.finalizeResult = CL_DEV_ERROR_FAIL;
    EXPECT_FALSE(program->Finalize());
    SharedPtr<Kernel> kernel;
    EXPECT_EQ(CL_INVALID_PROGRAM_EXECUTABLE, program->CreateKernel("k", &kernel));
    const int refused = device->agent.finalizeCalls.load();
    // One call came from Finalize and one from CreateKernel. A failure is not remembered, so every
    // attempt asks the device again.
    EXPECT_EQ(2, refused);

    // From here the device accepts. Two Finalize calls and one CreateKernel add a single device
    // call, 2 + 1 = 3, because a success is remembered.
    device->agent.finalizeResult = CL_DEV_SUCCESS;
    EXPECT_TRUE(program->Finalize());
    EXPECT_TRUE(program->Finalize());
    ASSERT_EQ(CL_SUCCESS, program->CreateKernel("k", &kernel));
    EXPECT_EQ(refused + 1, device->agent.finalizeCalls.load());
    // Clearing the flag makes the next Finalize go to the device again, which brings the total to
    // 4.
    program->ClearFinalizedFlag();
    EXPECT_TRUE(program->Finalize());
    EXPECT_EQ(refused + 2, device->agent.finalizeCalls.load());
    ReleaseKernel(kernel);
}

TEST(ProgramTest, GlobalVariablesAndFunctionPointers)
{
    // The addresses of these two ints stand for the variables on the device, so a lookup can be
    // checked by comparing pointers.
    static int storage[2];
    BackendDouble::ScriptedProgram script = KernelsNamed({"k"});
    // The second string is the host name. "plain" has none, while "counter" can be found under
    // either of its names.
    script.globals = {{"plain", "", 0, 0, 4, &storage[0]},
                      {"counter", "host_counter", 1, 0, 4, &storage[1]}};
    CpuContext context;
    cl_device_id cpu = CpuDevice()->GetHandle();
    SharedPtr<Program> program = BuiltSourceProgram(context.context, script);

    cl_prog_gv byName{};
    cl_prog_gv byHostName{};
    ASSERT_EQ(CL_SUCCESS, program->GetDeviceGlobalVariablePointer(cpu, "counter", &byName));
    ASSERT_EQ(CL_SUCCESS,
              program->GetDeviceGlobalVariablePointer(cpu, "host_counter", &byHostName));
    EXPECT_EQ(&storage[1], byName.pointer);
    EXPECT_EQ(&storage[1], byHostName.pointer);
    // The output may be null, which makes the call a plain test of whether the variable exists.
    EXPECT_EQ(CL_SUCCESS, program->GetDeviceGlobalVariablePointer(cpu, "plain", nullptr));
    // An unknown variable and an unknown device give different codes, so a caller can tell which
    // argument was wrong.
    EXPECT_EQ(CL_INVALID_ARG_VALUE, program->GetDeviceGlobalVariablePointer(cpu, "none", &byName));
    EXPECT_EQ(CL_INVALID_DEVICE,
              program->GetDeviceGlobalVariablePointer(nullptr, "plain", &byName));

    cl_ulong address = 0;
    EXPECT_EQ(CL_SUCCESS, program->GetDeviceFunctionPointer(cpu, "f", &address));
    EXPECT_EQ(0x1000u, address);
    EXPECT_EQ(CL_INVALID_DEVICE, program->GetDeviceFunctionPointer(nullptr, "f", &address));

    // Finalizing registered both variables with the context once each; the
    // program's end drops them again.
    program.Reset();
    // An address that the context still had registered could be freed here. The error shows that
    // the program took its entries with it when it ended.
    EXPECT_EQ(CL_INVALID_VALUE, context.context->USMFree(&storage[0]));
    EXPECT_EQ(CL_INVALID_VALUE, context.context->USMFree(&storage[1]));

    // An unbuilt program has no executable to point into.
    const char* source = "kernel void k() {}";
    cl_int error = 1;
    SharedPtr<Program> unbuilt(new ProgramWithSource(context.context, 1, &source, nullptr, &error));
    EXPECT_EQ(CL_INVALID_PROGRAM_EXECUTABLE, unbuilt->GetDeviceFunctionPointer(cpu, "f", &address));
}

// Splits the CPU into sub-devices of one compute unit each and offers the first two to the tests.
// It keeps every handle it created, because a CPU with 8 units yields 8 sub-devices and all of
// them have to be released.
class SubDeviceProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cl_uint units = 0;
        ASSERT_EQ(CL_SUCCESS, CpuDevice()->GetInfo(CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units),
                                                   &units, nullptr));
        // One unit per part means that two parts need at least 2 units. GoogleTest still runs
        // TearDown after a skip, which then finds both lists empty.
        if (units < 2)
            GTEST_SKIP() << "needs 2 compute units";
        // The property list is the partition kind, its value and a closing 0. The first call below
        // passes no array and only learns how many parts there will be.
        const cl_device_partition_property equally[] = {CL_DEVICE_PARTITION_EQUALLY, 1, 0};
        cl_device_id handles[2] = {};
        cl_uint count = 0;
        ASSERT_EQ(CL_SUCCESS, Platform().clCreateSubDevices(CpuDevice()->GetHandle(), equally, 0,
                                                            nullptr, &count));
        std::vector<cl_device_id> all(count);
        ASSERT_EQ(CL_SUCCESS, Platform().clCreateSubDevices(CpuDevice()->GetHandle(), equally,
                                                            count, all.data(), &count));
        // Stored as soon as the handles exist, so TearDown can release them even if a later step
        // fails.
        m_created = all;
        handles[0] = all[0];
        handles[1] = all[1];
        for (cl_device_id handle : handles)
            subDevices.push_back(Platform().GetDevice(handle));
    }
    void TearDown() override
    {
        // The fixture's own references go first, and the handles are released after them.
        subDevices.clear();
        for (cl_device_id handle : m_created)
            Platform().clReleaseDevice(handle);
    }
    static PlatformModule& Platform() { return *FrameworkProxy::Instance()->GetPlatformModule(); }

    std::vector<SharedPtr<FissionableDevice>> subDevices;
    std::vector<cl_device_id> m_created;
};

TEST_F(SubDeviceProgramTest, SubDeviceIsServedByItsParentsDeviceProgram)
{
    SharedPtr<FissionableDevice> root(CpuDevice());
    // The context knows the root and one sub-device, but the program is made for the root alone.
    // The second sub-device stays outside the context as the counterexample.
    DeviceContext context({root, subDevices[0]});
    SharedPtr<Program> program = BuiltForLink(context.context, {root}, KernelsNamed({"k"}));

    cl_build_status status = CL_BUILD_NONE;
    EXPECT_EQ(CL_SUCCESS, program->GetBuildInfo(subDevices[0]->GetHandle(), CL_PROGRAM_BUILD_STATUS,
                                                sizeof(status), &status, nullptr));
    EXPECT_EQ(CL_BUILD_SUCCESS, status);
    uint32_t servingId = 0;
    // The id that comes back is the root's and not that of the sub-device asked about: the
    // parent's device program serves it.
    EXPECT_TRUE(
        program->GetMyRelatedProgramDeviceIDInternal(subDevices[0]->GetHandle(), &servingId));
    EXPECT_EQ(root->GetId(), servingId);
    // Not a device of the context: nobody serves it.
    EXPECT_EQ(CL_INVALID_DEVICE,
              program->GetBuildInfo(subDevices[1]->GetHandle(), CL_PROGRAM_BUILD_STATUS,
                                    sizeof(status), &status, nullptr));

    // The kernel made on the root answers for the sub-device too.
    SharedPtr<Kernel> kernel = MakeKernel(*program, "k");
    ASSERT_TRUE(kernel);
    // Both lookups give the same device kernel, so no second one is made for the sub-device.
    EXPECT_EQ(kernel->GetDeviceKernel(root.GetPtr()),
              kernel->GetDeviceKernel(subDevices[0].GetPtr()));
    EXPECT_EQ(nullptr, kernel->GetDeviceKernel(subDevices[1].GetPtr()));
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, kernel->GetWorkGroupInfo(subDevices[0], CL_KERNEL_WORK_GROUP_SIZE,
                                                   sizeof(size), &size, nullptr));
    // For a device outside the context the kernel query answers CL_INVALID_KERNEL, whereas the
    // build query above answers CL_INVALID_DEVICE.
    EXPECT_EQ(CL_INVALID_KERNEL, kernel->GetWorkGroupInfo(subDevices[1], CL_KERNEL_WORK_GROUP_SIZE,
                                                          sizeof(size), &size, nullptr));
    ReleaseKernel(kernel);
}

TEST_F(SubDeviceProgramTest, KernelOnTwoSubDevicesNeedsADeviceForItsQueries)
{
    DeviceContext context(subDevices);
    // The root is not in this context, so each sub-device gets its own device program and the
    // kernel has two device kernels.
    SharedPtr<Program> program = BuiltForLink(context.context, subDevices, KernelsNamed({"k"}));
    SharedPtr<Kernel> kernel = MakeKernel(*program, "k");
    ASSERT_TRUE(kernel);
    EXPECT_EQ(2u, kernel->GetDeviceKernels().size());
    size_t size = 0;
    // With two device kernels a null device does not say which one is meant, so both queries
    // refuse it instead of picking the first.
    EXPECT_EQ(CL_INVALID_DEVICE,
              kernel->GetWorkGroupInfo(SharedPtr<FissionableDevice>(), CL_KERNEL_WORK_GROUP_SIZE,
                                       sizeof(size), &size, nullptr));
    EXPECT_EQ(CL_INVALID_DEVICE,
              kernel->GetSubGroupInfo(SharedPtr<FissionableDevice>(), CL_KERNEL_MAX_NUM_SUB_GROUPS,
                                      sizeof(size), 0, nullptr, &size, nullptr));
    // Naming one of the two devices settles the choice, and the same query succeeds.
    EXPECT_EQ(CL_SUCCESS, kernel->GetWorkGroupInfo(subDevices[1], CL_KERNEL_WORK_GROUP_SIZE,
                                                   sizeof(size), &size, nullptr));
    ReleaseKernel(kernel);
}

} // namespace
