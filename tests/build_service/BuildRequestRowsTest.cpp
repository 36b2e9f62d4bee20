#include "BuildServiceSupport.h"

#include "FrameworkUserLogger.h"
#include "Kernel.h"
#include "ProgramForLink.h"
#include "ProgramWithBuiltInKernels.h"
#include "elf/ElfTypes.h"

#include <cstring>
#include <sstream>

using namespace BuildServiceTests;

namespace
{

struct CallbackRecord
{
    int calls = 0;
    cl_program program = nullptr;
    void* userData = nullptr;
};

void CL_CALLBACK RecordCallback(cl_program program, void* userData)
{
    auto* record = static_cast<CallbackRecord*>(userData);
    ++record->calls;
    record->program = program;
    record->userData = userData;
}

/// The empty link-result program of a context, for requests handed to the
/// context directly.
SharedPtr<Program> LinkTarget(CpuContext& context)
{
    cl_device_id device = CpuDeviceId();
    SharedPtr<Program> target;
    EXPECT_EQ(CL_SUCCESS, context.context->CreateProgramForLink(1, &device, &target));
    return target;
}

TEST(BuildRequestRowsTest, RequestsRefusedBeforeAnyWork)
{
    CpuContext context;
    cl_device_id device = CpuDeviceId();
    cl_program built = context.Source(kVaddSource);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(built, 0, nullptr, "", nullptr, nullptr));
    cl_program source = context.Source(kVaddSource);
    cl_program binary = context.Binary(ProgramBinary(built));
    int local = 0;
    cl_device_id bogus = reinterpret_cast<cl_device_id>(&local);

    struct Case
    {
        const char* name;
        cl_program program;
        cl_uint count;
        const cl_device_id* devices;
        cl_int expected;
    };
    const Case cases[] = {
        {"devices without a list", source, 1, nullptr, CL_INVALID_VALUE},
        {"a list without devices", source, 0, &device, CL_INVALID_VALUE},
        {"a device without device program", source, 1, &bogus, CL_INVALID_DEVICE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, context.context->BuildProgram(c.program, c.count, c.devices, "",
                                                            nullptr, nullptr));
        EXPECT_EQ(c.expected,
                  context.context->CompileProgram(c.program, c.count, c.devices, 0, nullptr,
                                                  nullptr, "", nullptr, nullptr));
    }
    EXPECT_EQ(DEVICE_PROGRAM_SOURCE, StateOf(context, source));
    EXPECT_EQ("", BuildLog(source));

    // A header program without source.
    const char* names[] = {"h.h"};
    EXPECT_EQ(CL_INVALID_OPERATION, context.context->CompileProgram(
                                        source, 0, nullptr, 1, &binary, names, "", nullptr,
                                        nullptr));
    EXPECT_EQ(DEVICE_PROGRAM_SOURCE, StateOf(context, source));

    // A built-in kernels program never builds, whatever its devices.
    SharedPtr<FissionableDevice> cpu = context.context->GetDevice(device);
    cl_int made = 1;
    SharedPtr<Program> builtIns(
        new ProgramWithBuiltInKernels(context.context, 1, &cpu, "no_such_kernel", &made));
    ProgramService service(*context.context);
    EXPECT_EQ(CL_INVALID_OPERATION,
              service.BuildProgram(builtIns, 0, nullptr, "", nullptr, nullptr));
    builtIns.Reset();

    // Each device program was given back: the source still builds.
    EXPECT_EQ(CL_SUCCESS, Module().BuildProgram(source, 0, nullptr, "", nullptr, nullptr));

    // A program with kernels neither compiles nor builds again.
    if (BackEndMakesKernels())
    {
        cl_int error = 1;
        cl_kernel kernel = Module().CreateKernel(built, "vadd", &error);
        ASSERT_NE(nullptr, kernel);
        EXPECT_EQ(CL_INVALID_OPERATION,
                  Module().BuildProgram(built, 0, nullptr, "-DZ", nullptr, nullptr));
        EXPECT_EQ(CL_INVALID_OPERATION, Module().CompileProgram(built, 0, nullptr, "", 0, nullptr,
                                                                nullptr, nullptr, nullptr));
        EXPECT_EQ("", BuildOptions(built));
        EXPECT_EQ(CL_SUCCESS, Module().ReleaseKernel(kernel));
    }
}

TEST(BuildRequestRowsTest, UnrecognizedOptionsFailEveryDeviceProgramAndGiveItBack)
{
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    EXPECT_EQ(CL_INVALID_BUILD_OPTIONS,
              Module().BuildProgram(program, 0, nullptr, "-foo", nullptr, nullptr));
    EXPECT_EQ("Compilation failed\nUnrecognized build options: -foo\n", BuildLog(program));
    EXPECT_EQ(DEVICE_PROGRAM_COMPILE_FAILED, StateOf(context, program));
    EXPECT_EQ(CL_BUILD_ERROR, BuildStatus(program));
    // Given back: the next good build acquires it.
    EXPECT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr));

    cl_program compiled = context.Source(kVaddSource);
    EXPECT_EQ(CL_INVALID_COMPILER_OPTIONS,
              Module().CompileProgram(compiled, 0, nullptr, "-w -foo", 0, nullptr, nullptr,
                                      nullptr, nullptr));
    EXPECT_NE(std::string::npos, BuildLog(compiled).find("Unrecognized build options: ")) << BuildLog(compiled);
    EXPECT_EQ(DEVICE_PROGRAM_COMPILE_FAILED, StateOf(context, compiled));
    ASSERT_EQ(CL_SUCCESS, Module().CompileProgram(compiled, 0, nullptr, "", 0, nullptr, nullptr,
                                                  nullptr, nullptr));

    SharedPtr<Program> target = LinkTarget(context);
    cl_program input = compiled;
    EXPECT_EQ(CL_INVALID_LINKER_OPTIONS,
              context.context->LinkProgram(target->GetHandle(), 0, nullptr, 1, &input, "-foo",
                                           nullptr, nullptr));
    const std::string linkLog = BuildLogOf(*target);
    EXPECT_EQ(0u, linkLog.find("Linking failed\nUnrecognized link options: ")) << linkLog;
    EXPECT_EQ(DEVICE_PROGRAM_LINK_FAILED,
              target->GetDeviceProgram(CpuDeviceId())->GetStateInternal());
    // The input was given back too.
    EXPECT_TRUE(context.Get(compiled)->GetDeviceProgram(CpuDeviceId())->Acquire());
    context.Get(compiled)->GetDeviceProgram(CpuDeviceId())->Unacquire();
    // The context's map holds the target, which holds the context: take it
    // out as the module's last release of a program does.
    EXPECT_EQ(CL_SUCCESS, context.context->RemoveProgram(target->GetHandle()));
}

TEST(BuildRequestRowsTest, SpirInOptionsMarksTheProgram)
{
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    EXPECT_FALSE(context.Get(program)->IsSpir());
    Module().CompileProgram(program, 0, nullptr, "-w -x spir -DX=1", 0, nullptr, nullptr, nullptr,
                            nullptr);
    EXPECT_TRUE(context.Get(program)->IsSpir());
}

TEST(BuildRequestRowsTest, LinkReportsKernelNamesInInputOrderAndMakesLibraries)
{
    CpuContext context;
    cl_program first = context.Source("kernel void a(global int* p) { p[0] = 1; }\n"
                                      "kernel void b(global int* p) { p[0] = 2; }\n");
    cl_program second = context.Source("kernel void c(global int* p) { p[0] = 3; }\n");
    for (cl_program program : {first, second})
        ASSERT_EQ(CL_SUCCESS, Module().CompileProgram(program, 0, nullptr, "", 0, nullptr,
                                                      nullptr, nullptr, nullptr));

    cl_int error = 1;
    cl_program linked = context.Link({first, second}, "", &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, linked);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}),
              context.Get(linked)->GetLinkedKernelNames());
    EXPECT_EQ(CL_BUILD_SUCCESS, BuildStatus(linked));
    EXPECT_KERNEL(linked, "c");

    cl_program library = context.Link({first}, "-create-library", &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(static_cast<cl_program_binary_type>(CL_PROGRAM_BINARY_TYPE_LIBRARY),
              BinaryType(library));
    EXPECT_EQ(DEVICE_PROGRAM_LINKED, StateOf(context, library));
    const std::string log = BuildLog(library);
    EXPECT_EQ("Linking started\nLinking done\n", log);
    const std::vector<unsigned char> image = ProgramBinary(library);
    ASSERT_GE(image.size(), 18u);
    uint16_t type = 0;
    std::memcpy(&type, image.data() + 16, sizeof(type));
    EXPECT_EQ(CLElfLib::EH_TYPE_OPENCL_LIBRARY, type);

    // The library links into a program like any compiled object.
    cl_program fromLibrary = context.Link({library, second}, "", &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_KERNEL(fromLibrary, "a");
}

TEST(BuildRequestRowsTest, LinkRefusesMixedInputsAndFailsWithoutCompiledOnes)
{
    CpuContext context;
    cl_program compiled = context.Source(kVaddSource);
    ASSERT_EQ(CL_SUCCESS, Module().CompileProgram(compiled, 0, nullptr, "", 0, nullptr, nullptr,
                                                  nullptr, nullptr));
    cl_program plain = context.Source("kernel void k(global int* p) { p[0] = 0; }\n");

    cl_int error = 1;
    EXPECT_EQ(nullptr, context.Link({compiled, plain}, "", &error));
    EXPECT_EQ(CL_INVALID_OPERATION, error);

    // No compiled input for the first device: nothing is linked.
    cl_program none = context.Link({plain}, "", &error);
    EXPECT_EQ(CL_LINK_PROGRAM_FAILURE, error);
    if (none != nullptr)
    {
        EXPECT_NE(CL_BUILD_SUCCESS, BuildStatus(none));
    }

    // An input held by another request.
    DeviceProgram* held = context.Get(compiled)->GetDeviceProgram(CpuDeviceId());
    ASSERT_TRUE(held->Acquire());
    EXPECT_EQ(nullptr, context.Link({compiled}, "", &error));
    EXPECT_EQ(CL_INVALID_OPERATION, error);
    held->Unacquire();
    EXPECT_NE(nullptr, context.Link({compiled}, "", &error));
    EXPECT_EQ(CL_SUCCESS, error);
}

TEST(BuildRequestRowsTest, CallbackHasRunWhenTheCallReturns)
{
    CpuContext context;
    cl_program good = context.Source(kVaddSource);
    cl_program bad = context.Source(kGuardedSource);
    for (cl_program program : {good, bad})
    {
        CallbackRecord record;
        EXPECT_EQ(CL_SUCCESS,
                  Module().BuildProgram(program, 0, nullptr, "", RecordCallback, &record));
        EXPECT_EQ(1, record.calls);
        EXPECT_EQ(program, record.program);
        EXPECT_EQ(&record, record.userData);
    }
    EXPECT_EQ(CL_BUILD_ERROR, BuildStatus(bad));

    CallbackRecord compiled;
    cl_program other = context.Source(kVaddSource);
    EXPECT_EQ(CL_SUCCESS, Module().CompileProgram(other, 0, nullptr, "", 0, nullptr, nullptr,
                                                  RecordCallback, &compiled));
    EXPECT_EQ(1, compiled.calls);
}

TEST(BuildServiceUserLogTest, CallbackLineGoesToTheUserLogger)
{
    auto* userLogger = Zemyx::OpenCL::Utils::FrameworkUserLogger::GetInstance();
    if (!userLogger->IsApiLoggingEnabled())
        GTEST_SKIP() << "runs in the build_service_tests_user_log variant";
    CpuContext context;
    cl_program program = context.Source(kVaddSource);
    CallbackRecord record;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "", RecordCallback, &record));
    userLogger->Flush();
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::ostringstream expected;
    expected << "BuildProgram callback(" << static_cast<const void*>(program) << ", "
             << static_cast<void*>(&record) << ")\n";
    EXPECT_NE(std::string::npos, out.find(expected.str())) << out;
    EXPECT_EQ(1, record.calls);
}

} // namespace
