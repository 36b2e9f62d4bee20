/*
 * Drives real programs, made from source text and from SPIR-V, through the same module and
 * execution calls an application would make. Each test owns a CpuContext, creates a program in it,
 * and builds it before asking for kernels or touching a program-scope variable. Return codes are
 * checked along with results, so a refused call counts as expected behaviour where the rules
 * demand refusal. The bulk-creation test depends on the compiler and skips without it.
 */
#include "BuildServiceSupport.h"

#include "ProgramWithIL.h"
#include "execution_module.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace BuildServiceTests;

namespace
{

// A path that cannot be opened yields an empty string instead of an error, so the caller has to
// test for emptiness before using the bytes.
std::string ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ProgramThroughServiceTest, BulkCreationMakesEveryKernelOfARealBuild)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    // The two kernels differ in their argument count, one against two, so name and signature can
    // be checked as a pair.
    cl_program program = context.Source("kernel void first(global int* p) { p[0] = 1; }\n"
                                        "kernel void second(global int* p, int v) { p[0] = v; }\n");
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));
    cl_uint count = 0;
    // With zero entries and a null array the call reports just the count; the second call fills an
    // array of that size.
    ASSERT_EQ(CL_SUCCESS, Module().CreateKernelsInProgram(program, 0, nullptr, &count));
    ASSERT_EQ(2u, count);
    cl_kernel kernels[2] = {};
    ASSERT_EQ(CL_SUCCESS, Module().CreateKernelsInProgram(program, 2, kernels, &count));
    std::vector<std::string> names;
    for (cl_kernel kernel : kernels)
    {
        char name[32] = {};
        EXPECT_EQ(CL_SUCCESS, Module().GetKernelInfo(kernel, CL_KERNEL_FUNCTION_NAME, sizeof(name),
                                                     name, nullptr));
        names.push_back(name);
        cl_uint arguments = 0;
        EXPECT_EQ(CL_SUCCESS, Module().GetKernelInfo(kernel, CL_KERNEL_NUM_ARGS, sizeof(arguments),
                                                     &arguments, nullptr));
        // The expected count is picked by name, not by position, because the order in which
        // kernels come back is not assumed. The names are sorted below for the same reason.
        EXPECT_EQ(names.back() == "first" ? 1u : 2u, arguments) << names.back();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), names);
    // Kernels exist: the program no longer builds.
    EXPECT_EQ(CL_INVALID_OPERATION,
              Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));
    for (cl_kernel kernel : kernels)
        EXPECT_EQ(CL_SUCCESS, Module().ReleaseKernel(kernel));
}

// A read or write of a program's global variable copies from or into the
// program's own storage: the command holds the program, so the application
// may release it as soon as the copy is enqueued.
TEST(ProgramThroughServiceTest, AGlobalVariableCopyHoldsItsProgram)
{
    CpuContext context;
    ExecutionModule& execution = *FrameworkProxy::Instance()->GetExecutionModule();
    // The kernel k is not created here; the program is built so that g gets storage. Program-scope
    // variables are not part of OpenCL C 1.2, hence the explicit CL3.0 option.
    const char* source = "global int g[2];\n"
                         "kernel void k(global int* out) { out[0] = g[0]; }\n";
    cl_int error = 1;
    cl_program program =
        Module().CreateProgramWithSource(context.handle, 1, &source, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_EQ(CL_SUCCESS,
              Module().BuildProgram(program, 0, nullptr, "-cl-std=CL3.0", nullptr, nullptr));
    cl_command_queue queue =
        execution.CreateCommandQueue(context.handle, CpuDeviceId(), nullptr, false, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // The gate keeps both copies pending until the program has been released; without it they
    // might finish first and the test would show nothing.
    cl_event gate = execution.CreateUserEvent(context.handle, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const int written[2] = {5, 6};
    int read[2] = {0, 0};
    cl_event events[2] = {};
    // This must be non-blocking: the thread opens the gate itself further down, so a blocking
    // write would wait forever.
    ASSERT_EQ(CL_SUCCESS,
              execution.EnqueueWriteGlobalVariable(queue, program, "g", false, sizeof(written), 0,
                                                   written, 1, &gate, &events[0], nullptr));
    // Waiting on the write's event chains gate, write and read, so the read has to see 5 and 6 and
    // not the initial zeros.
    ASSERT_EQ(CL_SUCCESS,
              execution.EnqueueReadGlobalVariable(queue, program, "g", false, sizeof(read), 0, read,
                                                  1, &events[0], &events[1], nullptr));
    ASSERT_EQ(CL_SUCCESS, Module().ReleaseProgram(program));
    ASSERT_EQ(CL_SUCCESS, execution.SetUserEventStatus(gate, CL_COMPLETE));
    ASSERT_EQ(CL_SUCCESS, execution.WaitForEvents(2, events));
    for (cl_event event : events)
    {
        cl_int status = 1;
        EXPECT_EQ(CL_SUCCESS, execution.GetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                                     sizeof(status), &status, nullptr));
        EXPECT_EQ(CL_COMPLETE, status);
        execution.ReleaseEvent(event);
    }
    EXPECT_EQ(5, read[0]);
    EXPECT_EQ(6, read[1]);
    execution.ReleaseEvent(gate);
    EXPECT_EQ(CL_SUCCESS, execution.ReleaseCommandQueue(queue));
}

TEST(ProgramThroughServiceTest, SpecializationConstantsThroughTheService)
{
    const std::string spirv = ReadFile(ZEMYX_SPEC_CONST_SPIRV);
    ASSERT_FALSE(spirv.empty()) << ZEMYX_SPEC_CONST_SPIRV;
    CpuContext context;
    cl_int error = 1;
    cl_program program =
        Module().CreateProgramWithIL(context.handle, spirv.data(), spirv.size(), &error);
    ASSERT_EQ(CL_SUCCESS, error);
    context.programs.push_back(program);
    cl_program source = context.Source(kVaddSource);

    const cl_uint value = 42;
    const cl_uint last = 9;
    const cl_ulong wide = 1;
    // Four refusals: a program without IL, an id the module lacks, eight bytes for a four-byte
    // constant, and a null value. The single entry read back below shows that none of them stored
    // anything.
    EXPECT_EQ(CL_INVALID_PROGRAM,
              Module().clSetProgramSpecializationConstant(source, 7, sizeof(value), &value));
    EXPECT_EQ(CL_INVALID_SPEC_ID,
              Module().clSetProgramSpecializationConstant(program, 8, sizeof(value), &value));
    EXPECT_EQ(CL_INVALID_VALUE,
              Module().clSetProgramSpecializationConstant(program, 7, sizeof(wide), &wide));
    EXPECT_EQ(CL_INVALID_VALUE,
              Module().clSetProgramSpecializationConstant(program, 7, sizeof(value), nullptr));
    EXPECT_EQ(CL_SUCCESS,
              Module().clSetProgramSpecializationConstant(program, 7, sizeof(value), &value));
    // Setting id 7 again replaces 42 with 9; it must not add a second entry.
    EXPECT_EQ(CL_SUCCESS,
              Module().clSetProgramSpecializationConstant(program, 7, sizeof(last), &last));

    auto* il = dynamic_cast<ProgramWithIL*>(context.Get(program).GetPtr());
    ASSERT_NE(nullptr, il);
    std::vector<uint32_t> ids;
    std::vector<uint64_t> values;
    il->GetSpecConsts(ids, values);
    EXPECT_EQ(std::vector<uint32_t>{7}, ids);
    EXPECT_EQ(std::vector<uint64_t>{9}, values);

    // The SPIR-V builds with the values set.
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr))
        << BuildLog(program);
    EXPECT_KERNEL(program, "spec_kernel");
}

} // namespace
