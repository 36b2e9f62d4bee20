#include "BuildServiceSupport.h"

#include "elf/ElfTypes.h"

#include <cstring>
#include <regex>

using namespace BuildServiceTests;

namespace
{

/// The framework's part of a successful source build with these options.
std::string FrameworkLog(const std::string& options)
{
    return "Compilation started\nCompilation done\nLinking started\nLinking done\n"
           "Device build started\nOptions used by backend compiler: " +
           options + "\nDevice build done\n";
}

uint16_t ElfType(const std::vector<unsigned char>& image)
{
    uint16_t type = 0;
    if (image.size() >= 18)
        std::memcpy(&type, image.data() + 16, sizeof(type));
    return type;
}

TEST(BuildEndToEndTest, SourceBuildsWithTheLogOfEveryStep)
{
    struct Case
    {
        const char* options;
        std::string expectedOptions;
    };
    const Case cases[] = {{"", ""}, {nullptr, ""}, {"-DX=1", "-DX=1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options ? c.options : "(null)");
        CpuContext context;
        cl_program program = context.Source(kVaddSource);
        ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, c.options, nullptr,
                                                    nullptr));
        EXPECT_EQ(CL_BUILD_SUCCESS, BuildStatus(program));
        EXPECT_EQ(static_cast<cl_program_binary_type>(CL_PROGRAM_BINARY_TYPE_EXECUTABLE),
                  BinaryType(program));
        const std::string log = BuildLog(program);
        const std::string framework = FrameworkLog(c.expectedOptions);
        ASSERT_EQ(0u, log.find(framework)) << log;
        const std::string device = log.substr(framework.size());
        if (BackEndMakesKernels())
            EXPECT_EQ(0u, device.find("Kernel \"vadd\" ")) << log;
        EXPECT_EQ("Done.", device.substr(device.size() >= 5 ? device.size() - 5 : 0)) << log;
        EXPECT_EQ(c.expectedOptions, BuildOptions(program));
        EXPECT_KERNEL(program, "vadd");
    }
}

TEST(BuildEndToEndTest, ProgramBinaryReloadsWithoutCompiling)
{
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));
    const std::vector<unsigned char> binary = ProgramBinary(program);
    EXPECT_EQ(CLElfLib::EH_TYPE_OPENCL_EXECUTABLE, ElfType(binary));

    cl_int status = 1;
    cl_program reloaded = context.Binary(binary, &status);
    ASSERT_NE(nullptr, reloaded);
    EXPECT_EQ(CL_SUCCESS, status);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(reloaded, 0, nullptr, "", nullptr, nullptr));
    const std::string log = BuildLog(reloaded);
    const std::string tail = "Reload Program Binary Object.";
    ASSERT_GE(log.size(), tail.size()) << log;
    EXPECT_EQ(tail, log.substr(log.size() - tail.size())) << log;
    EXPECT_EQ(std::string::npos, log.find("Compilation")) << log;
    EXPECT_KERNEL(reloaded, "vadd");
}

TEST(BuildEndToEndTest, FailedBuildRebuildsWithOtherOptions)
{
    CpuContext context;
    cl_program program = context.Source(kGuardedSource);
    EXPECT_EQ(CL_BUILD_PROGRAM_FAILURE,
              Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));
    EXPECT_EQ(CL_BUILD_ERROR, BuildStatus(program));
    EXPECT_EQ(DEVICE_PROGRAM_COMPILE_FAILED, StateOf(context, program));
    const std::string log = BuildLog(program);
    // Clang's error line with its position, then the framework's failure and
    // nothing of the later steps.
    EXPECT_TRUE(std::regex_search(log, std::regex(":2:2: error: ")))
        << log;
    const std::string failed = "Compilation failed\n";
    ASSERT_GE(log.size(), failed.size());
    EXPECT_EQ(failed, log.substr(log.size() - failed.size())) << log;
    EXPECT_EQ(0u, log.find("Compilation started\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("Linking")) << log;
    EXPECT_EQ(std::string::npos, log.find("Device build")) << log;
    EXPECT_EQ(CL_INVALID_PROGRAM_EXECUTABLE, KernelCreation(program, "vadd"));

    // A failed program builds again, and a second failing option set fails
    // by compiling, not by refusing.
    EXPECT_EQ(CL_BUILD_PROGRAM_FAILURE,
              Module().BuildProgram(program, 0, nullptr, "-DY", nullptr, nullptr));
    EXPECT_NE(std::string::npos, BuildLog(program).find("error: ")) << BuildLog(program);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "-DX", nullptr, nullptr));
    EXPECT_EQ(CL_BUILD_SUCCESS, BuildStatus(program));
    EXPECT_EQ(0u, BuildLog(program).find(FrameworkLog("-DX"))) << BuildLog(program);
    EXPECT_KERNEL(program, "vadd");
}

TEST(BuildEndToEndTest, FailedCompileCompilesAgainAndAnUnchangedOneKeepsItsResult)
{
    CpuContext context;
    cl_program program = context.Source(kGuardedSource);
    auto compile = [&](const char* options) {
        return Module().CompileProgram(program, 0, nullptr, options, 0, nullptr, nullptr, nullptr,
                                       nullptr);
    };
    EXPECT_EQ(CL_COMPILE_PROGRAM_FAILURE, compile(""));
    EXPECT_EQ(DEVICE_PROGRAM_COMPILE_FAILED, StateOf(context, program));
    EXPECT_EQ(CL_COMPILE_PROGRAM_FAILURE, compile("-DY"));

    ASSERT_EQ(CL_SUCCESS, compile("-DX"));
    EXPECT_EQ(DEVICE_PROGRAM_COMPILED, StateOf(context, program));
    EXPECT_EQ(static_cast<cl_program_binary_type>(CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT),
              BinaryType(program));
    const std::vector<unsigned char> compiled = ProgramBinary(program);
    EXPECT_EQ(CLElfLib::EH_TYPE_OPENCL_OBJECTS, ElfType(compiled));
    const std::string log = BuildLog(program);
    EXPECT_EQ("Compilation started\nCompilation done\n", log);

    // The same options again: no compile task runs, nothing changes.
    ASSERT_EQ(CL_SUCCESS, compile("-DX"));
    EXPECT_EQ(DEVICE_PROGRAM_COMPILED, StateOf(context, program));
    EXPECT_EQ(compiled, ProgramBinary(program));
    EXPECT_EQ(log, BuildLog(program));
    EXPECT_EQ("-DX", BuildOptions(program));

    // Built from the compiled object: link and device build only.
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "-DX", nullptr, nullptr));
    EXPECT_EQ(0u, BuildLog(program).find("Linking started\nLinking done\nDevice build started\n"))
        << BuildLog(program);
}

TEST(BuildEndToEndTest, CompiledObjectBinaryBuildsWithoutTheFrontEnd)
{
    CpuContext context;
    cl_program source = context.Source(kVaddSource);
    ASSERT_EQ(CL_SUCCESS, Module().CompileProgram(source, 0, nullptr, "", 0, nullptr, nullptr,
                                                  nullptr, nullptr));
    cl_program object = context.Binary(ProgramBinary(source));
    ASSERT_NE(nullptr, object);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(object, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, BuildLog(object).find("Compilation started\nCompilation done\nLinking started\n"))
        << BuildLog(object);
    EXPECT_KERNEL(object, "vadd");
}

TEST(BuildEndToEndTest, RebuildWithSameOptionsRunsNothingAndOtherOptionsRunTheChain)
{
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "-DA", nullptr, nullptr));
    const std::string first = BuildLog(program);
    const std::vector<unsigned char> binary = ProgramBinary(program);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "-DA", nullptr, nullptr));
    EXPECT_EQ(first, BuildLog(program));
    EXPECT_EQ(binary, ProgramBinary(program));

    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "-DB", nullptr, nullptr));
    EXPECT_EQ(0u, BuildLog(program).find(FrameworkLog("-DB"))) << BuildLog(program);
    EXPECT_EQ("-DB", BuildOptions(program));
    EXPECT_KERNEL(program, "vadd");
}

} // namespace
