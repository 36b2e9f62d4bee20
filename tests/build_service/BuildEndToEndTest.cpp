#include "BuildServiceSupport.h"

#include "ProgramContainer.h"
#include "elf/CElfReader.h"
#include "elf/CacheBinaryWriter.h"
#include "elf/ElfTypes.h"

#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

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
        {
            EXPECT_EQ(0u, device.find("Kernel \"vadd\" ")) << log;
        }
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

/// Bitcode that LLVM's reader dies on: a module of the back end's fixtures
/// with one byte of its metadata changed.
std::string BitcodeTheReaderDiesOn()
{
    std::ifstream file(ZEMYX_BACKEND_FIXTURES_DIR "/build_road.ll");
    std::stringstream text;
    text << file.rdbuf();
    llvm::LLVMContext context;
    llvm::SMDiagnostic diagnostic;
    std::unique_ptr<llvm::Module> module =
        llvm::parseAssemblyString(text.str(), diagnostic, context);
    EXPECT_TRUE(module);
    if (!module)
        return std::string();
    std::string bitcode;
    llvm::raw_string_ostream stream(bitcode);
    llvm::WriteBitcodeToFile(*module, stream);
    stream.flush();
    EXPECT_GT(bitcode.size(), 1322u);
    if (bitcode.size() > 1322)
        bitcode[1322] = static_cast<char>(bitcode[1322] ^ 0xA5);
    return bitcode;
}

/// The cached executable with its bitcode replaced, summed again.
std::vector<unsigned char> WithBitcode(const std::vector<unsigned char>& executable,
                                       const std::string& bitcode)
{
    const char* data = reinterpret_cast<const char*>(executable.data());
    CLElfLib::CElfReader* reader = CLElfLib::CElfReader::Create(data, executable.size());
    EXPECT_NE(nullptr, reader);
    if (!reader)
        return {};
    const CLElfLib::SElf64Header* header = reader->GetElfHeader();
    Zemyx::OpenCL::ELFUtils::CacheBinaryWriter writer(
        static_cast<CLElfLib::E_EH_MACHINE>(header->Machine),
        static_cast<CLElfLib::E_EH_FLAGS>(header->Flags));
    for (unsigned i = 1; i + 1 < header->NumSectionHeaderEntries; ++i)
    {
        const char* section = nullptr;
        size_t size = 0;
        const char* name = reader->GetSectionName(i);
        if (name == nullptr || reader->GetSectionData(i, section, size) != 0)
            continue;
        if (std::strcmp(name, ".ocl.ir") == 0)
            EXPECT_TRUE(writer.AddSection(name, bitcode.data(), bitcode.size()));
        else
            EXPECT_TRUE(writer.AddSection(name, section, size));
    }
    CLElfLib::CElfReader::Delete(reader);
    std::vector<unsigned char> image(writer.GetBinarySize());
    EXPECT_TRUE(writer.GetBinary(reinterpret_cast<char*>(image.data())));
    return image;
}

// A container's checksum says its bytes did not change by accident, not who
// wrote them: an application can hand over any bitcode in a well-summed
// container. Such bitcode is parsed first in a bounded child; what the child
// cannot parse and verify is refused at creation (CL_INVALID_BINARY) before
// this process, or the device, reads it. Containers of each kind that holds
// bitcode, with bitcode the reader dies on, cut short or no bitcode at all.
TEST(BuildEndToEndTest, ContainersWhoseBitcodeABoundedChildRefusesAreRefusedAtCreation)
{
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));
    const std::vector<unsigned char> executable = ProgramBinary(program);
    const std::string fatal = BitcodeTheReaderDiesOn();
    const std::string cut = fatal.substr(0, fatal.size() / 2);
    const std::string notBitcode = "BC not really bitcode";
    auto container = [](CLElfLib::E_EH_TYPE type, const std::string& ir)
    {
        const std::string image = ProgramContainer(type, ir);
        return std::vector<unsigned char>(image.begin(), image.end());
    };
    struct Case
    {
        const char* what;
        std::vector<unsigned char> binary;
    } cases[] = {
        {"cached executable, fatal bitcode", WithBitcode(executable, fatal)},
        {"cached executable, bitcode cut short", WithBitcode(executable, cut)},
        {"linked executable, fatal bitcode",
         container(CLElfLib::EH_TYPE_OPENCL_LINKED_OBJECTS, fatal)},
        {"compiled object, fatal bitcode", container(CLElfLib::EH_TYPE_OPENCL_OBJECTS, fatal)},
        {"library, no bitcode", container(CLElfLib::EH_TYPE_OPENCL_LIBRARY, notBitcode)},
    };
    cl_device_id device = CpuDeviceId();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(CLElfLib::EChecksumState::Verified,
                  CLElfLib::CElfReader::CheckChecksum(
                      reinterpret_cast<const char*>(c.binary.data()), c.binary.size()));
        const size_t length = c.binary.size();
        const unsigned char* data = c.binary.data();
        cl_int status = 1;
        cl_int error = 1;
        cl_program refused = Module().CreateProgramWithBinary(context.handle, 1, &device, &length,
                                                              &data, &status, &error);
        EXPECT_EQ(nullptr, refused);
        EXPECT_EQ(CL_INVALID_BINARY, error);
        EXPECT_EQ(CL_INVALID_BINARY, status);
        if (refused)
        {
            // Before the check: the build is where the process died.
            Module().BuildProgram(refused, 0, nullptr, "", nullptr, nullptr);
            Module().ReleaseProgram(refused);
        }
    }
    // The intact executable passes the child and reloads.
    cl_int status = 1;
    cl_program reloaded = context.Binary(executable, &status);
    ASSERT_NE(nullptr, reloaded);
    EXPECT_EQ(CL_SUCCESS, status);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(reloaded, 0, nullptr, "", nullptr, nullptr));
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
