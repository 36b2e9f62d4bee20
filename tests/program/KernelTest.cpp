/*
 * Builds OpenCL programs over a scripted backend double and checks how kernels are created from
 * them, queried, given arguments and refused. A script lists kernels by name, argument layout and
 * properties; it is turned into a binary string, device programs are built from that, and a kernel
 * is then looked up by name. ForwardingDevice objects stand under the tests that need two devices
 * or injected failures, while the query and reflection tests run in a CpuContext. Kernels that
 * were created go back through ReleaseKernel before their program goes out of scope. The
 * reflection tests also pass LLVM bitcode along with the script, because argument names and types
 * are answered from that IR.
 */
#include "ProgramOverDouble.h"

#include "ProgramForLink.h"
#include "ProgramWithBinary.h"
#include "ProgramWithIL.h"
#include "execution_module.h"

#include <CL/cl_ext_zemyx.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace ProgramOverDouble;
using namespace Zemyx::OpenCL::Framework;

// Wraps one argument layout in a script with a single kernel, named "k" unless told otherwise. The
// script is returned by value, so a caller can still change kernels[0].properties before building,
// as the query fixture does.
BackendDouble::ScriptedProgram OneKernel(std::vector<llvm::KernelArgument> arguments,
                                         const char* name = "k")
{
    BackendDouble::ScriptedProgram script;
    script.kernels.push_back(ScriptKernel(name, std::move(arguments)));
    return script;
}

/// A source program over two forwarding devices whose device programs are
/// built from the given scripts (an empty binary leaves one unbuilt).
struct TwoDevicePrograms
{
    // Uses EXPECT_ checks because the ASSERT_ macros return from the function and cannot be used
    // in a constructor. The source text does not decide what "k" looks like: it declares no
    // parameters, yet the tests get kernels with one or two, taken from the scripts.
    TwoDevicePrograms(const std::string& firstBinary, const std::string& secondBinary)
    {
        const char* source = "kernel void k() {}";
        // Starts at 1 because CL_SUCCESS is 0: the check below passes only if the constructor
        // really wrote a result. Other tests here start their error variables the same way.
        cl_int error = 1;
        program = new ProgramWithSource(context.context, 1, &source, nullptr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        EXPECT_EQ(2u, program->GetNumDevices());
        if (!firstBinary.empty())
            BuildDeviceProgram(*program->GetDevicePrograms()[0], firstBinary);
        if (!secondBinary.empty())
            BuildDeviceProgram(*program->GetDevicePrograms()[1], secondBinary);
        // Comes after both build steps, so the mapping is made when each device program has
        // reached the state the test wants, built or left unbuilt.
        program->SetContextDevicesToProgramMappingInternal();
    }

    // Declaration order matters. The devices must exist before the context that lists them, and
    // the constructor body needs the finished context. Destruction runs backwards, so this struct
    // drops its program before the context and the context before the devices.
    SharedPtr<ForwardingDevice> first{new ForwardingDevice()};
    SharedPtr<ForwardingDevice> second{new ForwardingDevice()};
    DeviceContext context{
        {SharedPtr<FissionableDevice>(first), SharedPtr<FissionableDevice>(second)}};
    SharedPtr<Program> program;
};

// The first device always gets the one-int kernel and the second device varies. Argument count,
// kind and size are each changed alone, so a row that fails points at one comparison. For example,
// wideInt keeps KARG_INT but has 8 bytes instead of 4, and that is enough for
// CL_INVALID_KERNEL_DEFINITION.
TEST(KernelTest, DevicesMustAgreeOnTheKernel)
{
    const std::string oneInt = Script(OneKernel(Layout({{llvm::KARG_INT, 4}})));
    const std::string twoInts =
        Script(OneKernel(Layout({{llvm::KARG_INT, 4}, {llvm::KARG_INT, 4}})));
    const std::string oneFloat = Script(OneKernel(Layout({{llvm::KARG_FLOAT, 4}})));
    const std::string wideInt = Script(OneKernel(Layout({{llvm::KARG_INT, 8}})));

    const struct
    {
        const char* what;
        // A reference to one of the strings above, which therefore have to outlive the table.
        const std::string& second;
        cl_int expected;
    } cases[] = {
        {"same kernel", oneInt, CL_SUCCESS},
        {"another argument count", twoInts, CL_INVALID_KERNEL_DEFINITION},
        {"another kind", oneFloat, CL_INVALID_KERNEL_DEFINITION},
        {"another size", wideInt, CL_INVALID_KERNEL_DEFINITION},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // New devices, context and program for each row, so the kernel count checked below starts
        // from zero each time.
        TwoDevicePrograms programs(oneInt, c.second);
        SharedPtr<Kernel> kernel;
        EXPECT_EQ(c.expected, programs.program->CreateKernel("k", &kernel));
        EXPECT_EQ(c.expected == CL_SUCCESS, bool(kernel));
        // A refused kernel must leave no trace in the program: the count stays 0 and the output
        // pointer stays empty. On success there is one kernel, holding one device kernel for each
        // of the two devices.
        EXPECT_EQ(c.expected == CL_SUCCESS ? 1u : 0u, programs.program->GetNumKernels());
        if (kernel)
        {
            EXPECT_EQ(2u, kernel->GetDeviceKernels().size());
            ReleaseKernel(kernel);
        }
    }
}

// An unbuilt device program does not make kernel creation fail. The kernel simply has no device
// kernel for that device, and queries have to cope with the gap.
TEST(KernelTest, UnbuiltDeviceProgramIsSkipped)
{
    TwoDevicePrograms programs(Script(OneKernel(Layout({{llvm::KARG_INT, 4}}))), "");
    SharedPtr<Kernel> kernel = MakeKernel(*programs.program, "k");
    ASSERT_TRUE(kernel);
    // Fatal on purpose: the lookups below mean little unless exactly one of the two devices
    // contributed a device kernel.
    ASSERT_EQ(1u, kernel->GetDeviceKernels().size());
    EXPECT_NE(nullptr, kernel->GetDeviceKernel(programs.first.GetPtr()));
    EXPECT_EQ(nullptr, kernel->GetDeviceKernel(programs.second.GetPtr()));
    size_t size = 0;
    // Two device programs: a query without a device cannot choose.
    EXPECT_EQ(CL_INVALID_DEVICE,
              kernel->GetWorkGroupInfo(SharedPtr<FissionableDevice>(), CL_KERNEL_WORK_GROUP_SIZE,
                                       sizeof(size), &size, nullptr));
    // The second device belongs to the program but has no device kernel, so naming it gives
    // CL_INVALID_KERNEL. That differs from the CL_INVALID_DEVICE above, where no device was named
    // at all.
    EXPECT_EQ(CL_INVALID_KERNEL,
              kernel->GetWorkGroupInfo(SharedPtr<FissionableDevice>(programs.second),
                                       CL_KERNEL_WORK_GROUP_SIZE, sizeof(size), &size, nullptr));
    ReleaseKernel(kernel);
}

// Makes one backend call fail per row and checks which OpenCL error comes out of CreateKernel. An
// unknown name keeps its own error, while another kernel id failure becomes CL_OUT_OF_HOST_MEMORY.
// Among the info queries, the three about work-group sizes end as CL_INVALID_DEVICE and the other
// three as CL_OUT_OF_HOST_MEMORY.
TEST(KernelTest, DeviceRefusalsBecomeOpenCLErrors)
{
    const std::string binary = Script(OneKernel(Layout({{llvm::KARG_INT, 4}})));
    const struct
    {
        const char* what;
        // The first two rows fail here, at the kernel id. The remaining rows succeed here so that
        // creation gets as far as the info query named in failingInfos.
        cl_dev_err_code kernelId;
        std::set<cl_dev_kernel_info> failingInfos;
        cl_int expected;
    } cases[] = {
        {"unknown kernel name", CL_DEV_INVALID_KERNEL_NAME, {}, CL_INVALID_KERNEL_NAME},
        {"other kernel id failure", CL_DEV_INVALID_PROGRAM_EXECUTABLE, {}, CL_OUT_OF_HOST_MEMORY},
        {"argument records", CL_DEV_SUCCESS, {CL_DEV_KERNEL_PROTOTYPE}, CL_OUT_OF_HOST_MEMORY},
        {"argument buffer",
         CL_DEV_SUCCESS,
         {CL_DEV_KERNEL_DISPATCH_BUFFER_PROPERTIES},
         CL_OUT_OF_HOST_MEMORY},
        {"is task", CL_DEV_SUCCESS, {CL_DEV_KERNEL_IS_TASK}, CL_OUT_OF_HOST_MEMORY},
        {"required work-group size",
         CL_DEV_SUCCESS,
         {CL_DEV_KERNEL_WG_SIZE_REQUIRED},
         CL_INVALID_DEVICE},
        {"implicit local size",
         CL_DEV_SUCCESS,
         {CL_DEV_KERNEL_IMPLICIT_LOCAL_SIZE},
         CL_INVALID_DEVICE},
        {"non-uniform support",
         CL_DEV_SUCCESS,
         {CL_DEV_KERNEL_NON_UNIFORM_WG_SIZE_SUPPORT},
         CL_INVALID_DEVICE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A device of its own for each row, so failures set on one agent cannot leak into the next
        // row.
        SharedPtr<ForwardingDevice> device(new ForwardingDevice());
        DeviceContext context({SharedPtr<FissionableDevice>(device)});
        SharedPtr<FissionableDevice> devices[1] = {SharedPtr<FissionableDevice>(device)};
        cl_int error = 1;
        SharedPtr<Program> program(new ProgramForLink(context.context, 1, devices, &error));
        BuildOverDouble(*program, binary);
        // The failures are set after the build and before CreateKernel. The build therefore runs
        // against a cooperative agent, and the error that is checked belongs to kernel creation.
        device->agent.kernelIdResult = c.kernelId;
        device->agent.failingKernelInfos = c.failingInfos;
        SharedPtr<Kernel> kernel;
        EXPECT_EQ(c.expected, program->CreateKernel("k", &kernel));
        EXPECT_FALSE(kernel);
        EXPECT_EQ(0u, program->GetNumKernels());
    }
}

// Supplies one built kernel with an int and two local pointers, plus 64 bytes of implicit local
// memory. GoogleTest makes a new fixture object for each test, so arguments set in one test are
// unset again in the next; the suggested-local-size test depends on that.
class KernelQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BackendDouble::ScriptedProgram script = OneKernel(
            Layout({{llvm::KARG_INT, 4}, {llvm::KARG_LOCAL_PTR, 8}, {llvm::KARG_LOCAL_PTR, 8}}));
        script.kernels[0].properties.implicitLocal = 64;
        // This is only the text returned for CL_KERNEL_ATTRIBUTES. It does not set a required
        // work-group size: WorkGroupInfo still expects 0 from the compile-size query.
        script.kernels[0].properties.attributes = "reqd_work_group_size(1,1,1)";
        script.kernels[0].properties.requiredSubGroupSize = 8;
        program = BuiltSourceProgram(context.context, script);
        kernel = MakeKernel(*program, "k");
        ASSERT_TRUE(kernel);
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp failed, and then there is no kernel to
        // release.
        if (kernel)
            ReleaseKernel(kernel);
    }

    // Declared first and so destroyed last, after the fixture's references to the kernel and
    // program are gone.
    CpuContext context;
    SharedPtr<Program> program;
    SharedPtr<Kernel> kernel;
};

TEST_F(KernelQueryTest, KernelInfo)
{
    char name[8] = {};
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, kernel->GetInfo(CL_KERNEL_FUNCTION_NAME, sizeof(name), name, &size));
    EXPECT_STREQ("k", name);
    // String sizes count the terminator, so "k" takes 2 bytes. This is also why the 1-byte buffer
    // near the end of the test is refused with CL_INVALID_VALUE.
    EXPECT_EQ(2u, size);
    cl_uint number = 0;
    EXPECT_EQ(CL_SUCCESS, kernel->GetInfo(CL_KERNEL_NUM_ARGS, sizeof(number), &number, nullptr));
    EXPECT_EQ(3u, number);
    EXPECT_EQ(CL_SUCCESS,
              kernel->GetInfo(CL_KERNEL_REFERENCE_COUNT, sizeof(number), &number, nullptr));
    EXPECT_EQ(1u, number);
    cl_context owner = nullptr;
    EXPECT_EQ(CL_SUCCESS, kernel->GetInfo(CL_KERNEL_CONTEXT, sizeof(owner), &owner, nullptr));
    EXPECT_EQ(context.handle, owner);
    cl_program from = nullptr;
    EXPECT_EQ(CL_SUCCESS, kernel->GetInfo(CL_KERNEL_PROGRAM, sizeof(from), &from, nullptr));
    EXPECT_EQ(program->GetHandle(), from);
    char attributes[64] = {};
    EXPECT_EQ(CL_SUCCESS,
              kernel->GetInfo(CL_KERNEL_ATTRIBUTES, sizeof(attributes), attributes, &size));
    EXPECT_STREQ("reqd_work_group_size(1,1,1)", attributes);
    EXPECT_EQ(CL_INVALID_VALUE, kernel->GetInfo(CL_KERNEL_FUNCTION_NAME, 1, name, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, kernel->GetInfo(0x1164, sizeof(name), name, nullptr));
}

TEST_F(KernelQueryTest, WorkGroupInfo)
{
    SharedPtr<FissionableDevice> none;
    size_t value = 0;
    // One device program: no device means that one.
    EXPECT_EQ(CL_SUCCESS, kernel->GetWorkGroupInfo(none, CL_KERNEL_WORK_GROUP_SIZE, sizeof(value),
                                                   &value, nullptr));
    EXPECT_GT(value, 0u);
    EXPECT_EQ(CL_SUCCESS, kernel->GetWorkGroupInfo(none, CL_KERNEL_LOCAL_MEM_SIZE, sizeof(value),
                                                   &value, nullptr));
    // Local pointer arguments that are not set yet add nothing, which leaves the 64 implicit bytes
    // from SetUp.
    EXPECT_EQ(64u, value);
    // A local argument is given as a size with a null value. The two sizes are added to the
    // implicit part: 64 + 100 + 28 = 192.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(1, 100, nullptr));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(2, 28, nullptr));
    EXPECT_EQ(CL_SUCCESS, kernel->GetWorkGroupInfo(none, CL_KERNEL_LOCAL_MEM_SIZE, sizeof(value),
                                                   &value, nullptr));
    EXPECT_EQ(64u + 128u, value);

    // Starts away from the expected 0, so that the check proves the query wrote its answer. The
    // sizes array below starts at 9 for the same reason.
    size_t spill = 99;
    EXPECT_EQ(CL_SUCCESS, kernel->GetWorkGroupInfo(none, CL_KERNEL_SPILL_MEM_SIZE_ZEMYX,
                                                   sizeof(spill), &spill, nullptr));
    EXPECT_EQ(0u, spill);
    size_t sizes[3] = {9, 9, 9};
    EXPECT_EQ(CL_SUCCESS, kernel->GetWorkGroupInfo(none, CL_KERNEL_COMPILE_WORK_GROUP_SIZE,
                                                   sizeof(sizes), sizes, nullptr));
    EXPECT_EQ(0u, sizes[0]);
    EXPECT_EQ(CL_INVALID_VALUE, kernel->GetWorkGroupInfo(none, CL_KERNEL_GLOBAL_WORK_SIZE,
                                                         sizeof(sizes), sizes, nullptr));
    // Four bytes are too few for a size_t result on a 64-bit host, so the call is refused rather
    // than the value cut short.
    EXPECT_EQ(CL_INVALID_VALUE,
              kernel->GetWorkGroupInfo(none, CL_KERNEL_WORK_GROUP_SIZE, 4, &value, nullptr));
    // A device the program was not made for.
    SharedPtr<FissionableDevice> stranger(new ForwardingDevice());
    EXPECT_EQ(CL_INVALID_KERNEL, kernel->GetWorkGroupInfo(stranger, CL_KERNEL_WORK_GROUP_SIZE,
                                                          sizeof(value), &value, nullptr));
}

TEST_F(KernelQueryTest, SubGroupInfo)
{
    SharedPtr<FissionableDevice> none;
    const size_t local[2] = {32, 2};
    size_t value = 0;
    // This query needs its input, and each half is left out in turn: first a size of 0 with a
    // valid pointer, then a valid size with a null pointer.
    EXPECT_EQ(CL_INVALID_VALUE, kernel->GetSubGroupInfo(none, CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE,
                                                        sizeof(value), 0, local, &value, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE,
              kernel->GetSubGroupInfo(none, CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE, sizeof(value),
                                      sizeof(local), nullptr, &value, nullptr));
    EXPECT_EQ(CL_SUCCESS,
              kernel->GetSubGroupInfo(none, CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE, sizeof(value),
                                      sizeof(local), local, &value, nullptr));
    // A local size of 32 by 2 is 64 work-items, and 4 sub-groups means 16 in each. The reverse
    // query below agrees: asking for 2 sub-groups gives a local size of 2 * 16 = 32.
    EXPECT_EQ(4u, value);
    // Inputs are ignored where the query takes none.
    EXPECT_EQ(CL_SUCCESS, kernel->GetSubGroupInfo(none, CL_KERNEL_MAX_NUM_SUB_GROUPS, sizeof(value),
                                                  sizeof(local), local, &value, nullptr));
    EXPECT_EQ(CL_SUCCESS, kernel->GetSubGroupInfo(none, CL_KERNEL_COMPILE_SUB_GROUP_SIZE_ZEMYX,
                                                  sizeof(value), 0, nullptr, &value, nullptr));
    // This is the requiredSubGroupSize put into the script by SetUp.
    EXPECT_EQ(8u, value);
    const size_t count = 2;
    size_t sizes[3] = {};
    EXPECT_EQ(CL_SUCCESS,
              kernel->GetSubGroupInfo(none, CL_KERNEL_LOCAL_SIZE_FOR_SUB_GROUP_COUNT, sizeof(sizes),
                                      sizeof(count), &count, sizes, nullptr));
    EXPECT_EQ(32u, sizes[0]);
    EXPECT_EQ(CL_INVALID_VALUE,
              kernel->GetSubGroupInfo(none, 0x11B5, sizeof(value), 0, nullptr, &value, nullptr));
}

// Pins down the order of the checks: queue handle, then context, then arguments, and only then the
// work dimension. Arguments are set step by step, so the statements here cannot be reordered
// freely.
TEST_F(KernelQueryTest, SuggestedLocalSizeChecksInOrder)
{
    ExecutionModule* execution = FrameworkProxy::Instance()->GetExecutionModule();
    cl_int error = 1;
    cl_command_queue queue = execution->CreateCommandQueue(context.handle, CpuDevice()->GetHandle(),
                                                           nullptr, false, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    CpuContext other;
    // Uses the same device as the first queue but another context, so the context is the only
    // thing that can be wrong with it.
    cl_command_queue foreign = execution->CreateCommandQueue(other.handle, CpuDevice()->GetHandle(),
                                                             nullptr, false, &error);
    ASSERT_EQ(CL_SUCCESS, error);

    const size_t global[3] = {10, 3, 1};
    size_t local[3] = {};
    const cl_command_queue bogus = reinterpret_cast<cl_command_queue>(uintptr_t{0x1000});
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              kernel->GetKernelSuggestedLocalWorkSizeKHR(bogus, 2, nullptr, global, local));
    EXPECT_EQ(CL_INVALID_CONTEXT,
              kernel->GetKernelSuggestedLocalWorkSizeKHR(foreign, 2, nullptr, global, local));
    // An unset argument is reported before the work dimension is looked at.
    EXPECT_EQ(CL_INVALID_KERNEL_ARGS,
              kernel->GetKernelSuggestedLocalWorkSizeKHR(queue, 0, nullptr, global, local));
    const int32_t number = 1;
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(0, 4, &number));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(1, 16, nullptr));
    // Two of the three arguments are set and the call still fails. Setting index 2 below is what
    // lets the table get past the argument check.
    EXPECT_EQ(CL_INVALID_KERNEL_ARGS,
              kernel->GetKernelSuggestedLocalWorkSizeKHR(queue, 2, nullptr, global, local));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(2, 16, nullptr));

    // The 0 is at index 1, inside the two dimensions used by its row.
    const size_t zero[3] = {10, 0, 1};
    // From here the queue and arguments are valid and each failing row has one thing wrong. The
    // "answered" row comes last because the checks after the loop read what it wrote to local.
    const struct
    {
        const char* what;
        cl_uint dim;
        const size_t* global;
        size_t* out;
        cl_int expected;
    } cases[] = {
        {"work dimension 0", 0, global, local, CL_INVALID_WORK_DIMENSION},
        {"work dimension 4", 4, global, local, CL_INVALID_WORK_DIMENSION},
        {"no global size", 2, nullptr, local, CL_INVALID_GLOBAL_WORK_SIZE},
        {"a global size of 0", 2, zero, local, CL_INVALID_GLOBAL_WORK_SIZE},
        {"no output", 2, global, nullptr, CL_INVALID_VALUE},
        {"answered", 2, global, local, CL_SUCCESS},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, kernel->GetKernelSuggestedLocalWorkSizeKHR(queue, c.dim, nullptr,
                                                                         c.global, c.out));
    }
    // The suggestion need not divide the global size: 10 work-items in groups of 4 leave a last
    // group of 2. In the second dimension 3 fits exactly. The third is not checked, since the
    // query used two dimensions.
    EXPECT_EQ(4u, local[0]);
    EXPECT_EQ(3u, local[1]);

    size_t groups = 0;
    const size_t localSize[3] = {4, 4, 4};
    const size_t noLocal[3] = {4, 0, 4};
    EXPECT_EQ(CL_SUCCESS,
              kernel->GetKernelMaxConcurrentWorkGroupCount(queue, 3, nullptr, localSize, &groups));
    EXPECT_EQ(32u, groups);
    // The zero at index 1 counts because two dimensions are in use, and a zero local size is
    // refused as a work-group size error.
    EXPECT_EQ(CL_INVALID_WORK_GROUP_SIZE,
              kernel->GetKernelMaxConcurrentWorkGroupCount(queue, 2, nullptr, noLocal, &groups));
    EXPECT_EQ(CL_INVALID_WORK_DIMENSION,
              kernel->GetKernelMaxConcurrentWorkGroupCount(queue, 4, nullptr, localSize, &groups));
    EXPECT_EQ(CL_INVALID_VALUE,
              kernel->GetKernelMaxConcurrentWorkGroupCount(queue, 3, nullptr, localSize, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              kernel->GetKernelMaxConcurrentWorkGroupCount(bogus, 3, nullptr, localSize, &groups));

    // The queues are plain handles that no SharedPtr owns, so they are released by hand, while
    // both contexts are still alive.
    execution->ReleaseCommandQueue(queue);
    execution->ReleaseCommandQueue(foreign);
}

// ---- argument reflection ------------------------------------------------------

const char* const kReflectedModule = R"(
target triple = "spir64-unknown-unknown"

define spir_kernel void @k(ptr addrspace(1) %out, ptr addrspace(3) %scratch, i32 %n)
    !kernel_arg_addr_space !0 !kernel_arg_access_qual !1 !kernel_arg_type !2
    !kernel_arg_type_qual !3 !kernel_arg_name !4 !local_mem_size !5 {
  ret void
}

define spir_kernel void @partial(ptr addrspace(1) %out, i32 %n) {
  ret void
}

!0 = !{i32 1, i32 3, i32 0}
!1 = !{!"none", !"none", !"none"}
!2 = !{!"float*", !"float*", !"int"}
!3 = !{!"restrict", !"", !"const"}
!4 = !{!"out", !"scratch", !"n"}
!5 = !{i32 0, i32 64, i32 0}
)";

// Scripts the two kernels that kReflectedModule defines. "k" matches its IR in count and order and
// has metadata for all three arguments. "partial" has three arguments here but two in the IR,
// which also carries no argument metadata for it.
BackendDouble::ScriptedProgram ReflectedScript()
{
    BackendDouble::ScriptedProgram script;
    script.kernels.push_back(ScriptKernel(
        "k", Layout({{llvm::KARG_GLOBAL_PTR, 8}, {llvm::KARG_LOCAL_PTR, 8}, {llvm::KARG_INT, 4}})));
    // More arguments than the IR's kernel of that name has.
    script.kernels.push_back(ScriptKernel(
        "partial", Layout({{llvm::KARG_GLOBAL_PTR, 8}, {llvm::KARG_INT, 4}, {llvm::KARG_INT, 4}})));
    return script;
}

// Reads names, types and qualifiers that come from the IR metadata, then shows that the IR also
// limits local arguments and what happens when it describes fewer arguments than the kernel has.
TEST(KernelArgInfoTest, SourceProgramsAnswerFromTheirIR)
{
    CpuContext context;
    SharedPtr<Program> program =
        BuiltSourceProgram(context.context, ReflectedScript(), Bitcode(kReflectedModule));
    SharedPtr<Kernel> kernel = MakeKernel(*program, "k");
    ASSERT_TRUE(kernel);

    char text[16] = {};
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS,
              kernel->GetKernelArgInfo(0, CL_KERNEL_ARG_NAME, sizeof(text), text, &size));
    EXPECT_STREQ("out", text);
    // Three letters and the terminator. The 2-byte buffer tried further down is too small for this
    // name and gives CL_INVALID_VALUE.
    EXPECT_EQ(4u, size);
    EXPECT_EQ(CL_SUCCESS,
              kernel->GetKernelArgInfo(2, CL_KERNEL_ARG_TYPE_NAME, sizeof(text), text, &size));
    EXPECT_STREQ("int", text);
    cl_kernel_arg_address_qualifier address = 0;
    EXPECT_EQ(CL_SUCCESS, kernel->GetKernelArgInfo(1, CL_KERNEL_ARG_ADDRESS_QUALIFIER,
                                                   sizeof(address), &address, nullptr));
    EXPECT_EQ(static_cast<cl_kernel_arg_address_qualifier>(CL_KERNEL_ARG_ADDRESS_LOCAL), address);
    cl_kernel_arg_access_qualifier access = 0;
    EXPECT_EQ(CL_SUCCESS, kernel->GetKernelArgInfo(1, CL_KERNEL_ARG_ACCESS_QUALIFIER,
                                                   sizeof(access), &access, nullptr));
    EXPECT_EQ(static_cast<cl_kernel_arg_access_qualifier>(CL_KERNEL_ARG_ACCESS_NONE), access);
    cl_kernel_arg_type_qualifier qualifier = 0;
    EXPECT_EQ(CL_SUCCESS, kernel->GetKernelArgInfo(0, CL_KERNEL_ARG_TYPE_QUALIFIER,
                                                   sizeof(qualifier), &qualifier, nullptr));
    EXPECT_EQ(static_cast<cl_kernel_arg_type_qualifier>(CL_KERNEL_ARG_TYPE_RESTRICT), qualifier);

    // Valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(CL_INVALID_ARG_INDEX,
              kernel->GetKernelArgInfo(3, CL_KERNEL_ARG_NAME, sizeof(text), text, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, kernel->GetKernelArgInfo(0, CL_KERNEL_ARG_NAME, 2, text, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, kernel->GetKernelArgInfo(0, 0x1190, sizeof(text), text, nullptr));

    // The IR's local limit holds for the argument.
    EXPECT_EQ(CL_INVALID_ARG_SIZE, kernel->SetKernelArg(1, 65, nullptr));
    // The limit is inclusive: the local_mem_size entry for argument 1 is 64, so 64 bytes pass
    // where 65 did not.
    EXPECT_EQ(CL_SUCCESS, kernel->SetKernelArg(1, 64, nullptr));
    ReleaseKernel(kernel);

    // Fewer records than arguments: the missing one has no information.
    SharedPtr<Kernel> partial = MakeKernel(*program, "partial");
    ASSERT_TRUE(partial);
    EXPECT_EQ(CL_SUCCESS,
              partial->GetKernelArgInfo(1, CL_KERNEL_ARG_TYPE_NAME, sizeof(text), text, nullptr));
    // With no type metadata, the name falls back to the LLVM spelling "i32". For "k", whose
    // metadata names the type, the same kind of argument was reported as "int".
    EXPECT_STREQ("i32", text);
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE,
              partial->GetKernelArgInfo(2, CL_KERNEL_ARG_TYPE_NAME, sizeof(text), text, nullptr));
    const int32_t number = 3;
    // Missing information affects only the queries; the argument itself can still be set.
    EXPECT_EQ(CL_SUCCESS, partial->SetKernelArg(2, 4, &number));
    ReleaseKernel(partial);
}

// Gives the same script and IR to three other kinds of program. The IR is supplied each time, so a
// CL_KERNEL_ARG_INFO_NOT_AVAILABLE answer comes from the program's own rule and not from absent
// data.
TEST(KernelArgInfoTest, OtherProgramKindsAnswerOnlyWhenTheirIRIsKept)
{
    CpuContext context;
    SharedPtr<FissionableDevice> cpu(CpuDevice());
    const std::string ir = Bitcode(kReflectedModule);
    const std::string binary = Script(ReflectedScript());
    char name[16] = {};

    // IL programs never have argument information; nor have their kernels
    // attributes.
    const unsigned char spirv[] = {0x03, 0x02, 0x23, 0x07, 0x00};
    cl_int error = 1;
    SharedPtr<Program> fromIL(new ProgramWithIL(context.context, spirv, sizeof(spirv), &error));
    BuildOverDouble(*fromIL, binary, ir);
    SharedPtr<Kernel> kernel = MakeKernel(*fromIL, "k");
    ASSERT_TRUE(kernel);
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE,
              kernel->GetKernelArgInfo(0, CL_KERNEL_ARG_NAME, sizeof(name), name, nullptr));
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, kernel->GetInfo(CL_KERNEL_ATTRIBUTES, sizeof(name), name, &size));
    // Success with a size of 1 means an empty string: just the terminator, not an error.
    EXPECT_EQ(1u, size);
    ReleaseKernel(kernel);

    // Binary programs only when built from SPIR.
    const size_t length = ir.size();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(ir.data());
    // The bitcode itself serves as the program binary here. The device, length and byte pointer
    // are passed by address as lists with one entry.
    SharedPtr<Program> fromBinary(
        new ProgramWithBinary(context.context, 1, &cpu, &length, &bytes, nullptr, &error));
    ASSERT_EQ(CL_SUCCESS, error);
    BuildOverDouble(*fromBinary, binary, ir);
    kernel = MakeKernel(*fromBinary, "k");
    ASSERT_TRUE(kernel);
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE,
              kernel->GetKernelArgInfo(0, CL_KERNEL_ARG_NAME, sizeof(name), name, nullptr));
    ReleaseKernel(kernel);
    fromBinary->SetSpirFlag(true);
    // A new kernel is made after the flag is set, so both its creation and its query see the
    // program as built from SPIR. The first kernel was released before the change.
    kernel = MakeKernel(*fromBinary, "k");
    EXPECT_EQ(CL_SUCCESS,
              kernel->GetKernelArgInfo(0, CL_KERNEL_ARG_NAME, sizeof(name), name, nullptr));
    EXPECT_STREQ("out", name);
    ReleaseKernel(kernel);

    // Link results only for the kernels the link kept it for.
    SharedPtr<Program> linked(new ProgramForLink(context.context, 1, &cpu, &error));
    BuildOverDouble(*linked, binary, ir);
    // The names are set before either kernel is made. "partial" is left out, so it has no
    // information even for argument 0, which the IR does describe.
    linked->SetLinkedKernelNames({"k"});
    kernel = MakeKernel(*linked, "k");
    EXPECT_EQ(CL_SUCCESS,
              kernel->GetKernelArgInfo(0, CL_KERNEL_ARG_NAME, sizeof(name), name, nullptr));
    ReleaseKernel(kernel);
    kernel = MakeKernel(*linked, "partial");
    EXPECT_EQ(CL_KERNEL_ARG_INFO_NOT_AVAILABLE,
              kernel->GetKernelArgInfo(0, CL_KERNEL_ARG_NAME, sizeof(name), name, nullptr));
    ReleaseKernel(kernel);
}

} // namespace
