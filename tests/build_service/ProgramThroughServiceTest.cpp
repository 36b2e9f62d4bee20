#include "BuildServiceSupport.h"

#include "ProgramWithIL.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace BuildServiceTests;

namespace
{

std::string ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ProgramThroughServiceTest, BulkCreationMakesEveryKernelOfARealBuild)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    cl_program program = context.Source("kernel void first(global int* p) { p[0] = 1; }\n"
                                        "kernel void second(global int* p, int v) { p[0] = v; }\n");
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));
    cl_uint count = 0;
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
