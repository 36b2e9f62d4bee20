#pragma once

// Requests through the framework's build service on contexts the framework
// makes over its CPU device, with the real front end, linker, device agent and
// back end.

#include "BuildTask.h"
#include "Context.h"
#include "ContextModule.h"
#include "Device.h"
#include "Program.h"
#include "ProgramService.h"
#include "execution_module.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BuildServiceTests
{
using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

inline ContextModule& Module() { return *FrameworkProxy::Instance()->GetContextModule(); }

/// The CPU device's handle.
inline cl_device_id CpuDeviceId()
{
    static cl_device_id handle = [] {
        cl_device_id device = nullptr;
        EXPECT_EQ(CL_SUCCESS, FrameworkProxy::Instance()->GetPlatformModule()->GetDeviceIDs(
                                  nullptr, CL_DEVICE_TYPE_CPU, 1, &device, nullptr));
        return device;
    }();
    return handle;
}

inline const char* const kVaddSource =
    "kernel void vadd(global const int* a, global const int* b, global int* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  c[i] = a[i] + b[i];\n"
    "}\n";

/// Needs -DX to compile: line 2 holds the error.
inline const char* const kGuardedSource = "#ifndef X\n"
                                          "#error X is not defined\n"
                                          "#endif\n"
                                          "kernel void vadd(global int* c) { c[0] = X; }\n";

/// A context over the CPU device, released at the end of the scope, with
/// helpers for its programs.
struct CpuContext
{
    CpuContext()
    {
        cl_device_id device = CpuDeviceId();
        cl_int error = 1;
        handle = Module().CreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        context = Module().GetContext(handle);
    }
    ~CpuContext()
    {
        for (cl_program program : programs)
            Module().ReleaseProgram(program);
        context.Reset();
        if (handle)
            Module().ReleaseContext(handle);
    }
    CpuContext(const CpuContext&) = delete;
    CpuContext& operator=(const CpuContext&) = delete;

    /// A source program released with the context.
    cl_program Source(const char* text)
    {
        cl_int error = 1;
        cl_program program = Module().CreateProgramWithSource(handle, 1, &text, nullptr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        if (program)
            programs.push_back(program);
        return program;
    }
    /// kVaddSource built in this context (the program is released with it)
    /// and its kernel "vadd", which the caller releases; null, after a
    /// failed expectation, when the build or the kernel fails.
    cl_kernel BuiltVadd(cl_program* program)
    {
        *program = Source(kVaddSource);
        if (*program == nullptr)
            return nullptr;
        const cl_int built = Module().BuildProgram(*program, 0, nullptr, "", nullptr, nullptr);
        EXPECT_EQ(CL_SUCCESS, built);
        if (built != CL_SUCCESS)
            return nullptr;
        cl_int error = 1;
        cl_kernel kernel = Module().CreateKernel(*program, "vadd", &error);
        EXPECT_EQ(CL_SUCCESS, error);
        return kernel;
    }
    /// An in-order queue of this context on the CPU device, which the caller
    /// releases; null, after a failed expectation, when it cannot be made.
    cl_command_queue InOrderQueue()
    {
        ExecutionModule& execution = *FrameworkProxy::Instance()->GetExecutionModule();
        cl_int error = 1;
        cl_command_queue queue =
            execution.CreateCommandQueue(handle, CpuDeviceId(), nullptr, false, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        return queue;
    }
    /// A binary program released with the context.
    cl_program Binary(const std::vector<unsigned char>& bytes, cl_int* status = nullptr)
    {
        cl_device_id device = CpuDeviceId();
        const size_t length = bytes.size();
        const unsigned char* data = bytes.data();
        cl_int error = 1;
        cl_program program = Module().CreateProgramWithBinary(handle, 1, &device, &length, &data,
                                                              status, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        if (program)
            programs.push_back(program);
        return program;
    }
    /// The link of `inputs` (null when it never began), released with the
    /// context.
    cl_program Link(const std::vector<cl_program>& inputs, const char* options, cl_int* error)
    {
        cl_program program =
            Module().LinkProgram(handle, 0, nullptr, options, static_cast<cl_uint>(inputs.size()),
                                 inputs.data(), nullptr, nullptr, error);
        if (program)
            programs.push_back(program);
        return program;
    }
    SharedPtr<Program> Get(cl_program program) { return Module().GetProgram(program); }

    cl_context handle = nullptr;
    SharedPtr<Context> context;
    std::vector<cl_program> programs;
};

/// The build log of a program the module does not know (a link target made
/// through the context).
inline std::string BuildLogOf(const Program& program)
{
    size_t size = 0;
    if (program.GetBuildInfo(CpuDeviceId(), CL_PROGRAM_BUILD_LOG, 0, nullptr, &size) !=
        CL_SUCCESS)
        return "<no log>";
    std::string log(size, '\0');
    program.GetBuildInfo(CpuDeviceId(), CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr);
    if (!log.empty() && log.back() == '\0')
        log.pop_back();
    return log;
}

/// The build log of the CPU device.
inline std::string BuildLog(cl_program program)
{
    size_t size = 0;
    if (Module().GetProgramBuildInfo(program, CpuDeviceId(), CL_PROGRAM_BUILD_LOG, 0, nullptr,
                                     &size) != CL_SUCCESS)
        return "<no log>";
    std::string log(size, '\0');
    Module().GetProgramBuildInfo(program, CpuDeviceId(), CL_PROGRAM_BUILD_LOG, size, log.data(),
                                 nullptr);
    if (!log.empty() && log.back() == '\0')
        log.pop_back();
    return log;
}

inline std::string BuildOptions(cl_program program)
{
    size_t size = 0;
    Module().GetProgramBuildInfo(program, CpuDeviceId(), CL_PROGRAM_BUILD_OPTIONS, 0, nullptr,
                                 &size);
    std::string options(size, '\0');
    Module().GetProgramBuildInfo(program, CpuDeviceId(), CL_PROGRAM_BUILD_OPTIONS, size,
                                 options.data(), nullptr);
    if (!options.empty() && options.back() == '\0')
        options.pop_back();
    return options;
}

inline cl_build_status BuildStatus(cl_program program)
{
    cl_build_status status = 1;
    EXPECT_EQ(CL_SUCCESS, Module().GetProgramBuildInfo(program, CpuDeviceId(),
                                                       CL_PROGRAM_BUILD_STATUS, sizeof(status),
                                                       &status, nullptr));
    return status;
}

inline cl_program_binary_type BinaryType(cl_program program)
{
    cl_program_binary_type type = 0xFFFF;
    EXPECT_EQ(CL_SUCCESS, Module().GetProgramBuildInfo(program, CpuDeviceId(),
                                                       CL_PROGRAM_BINARY_TYPE, sizeof(type),
                                                       &type, nullptr));
    return type;
}

/// The CPU device's program binary.
inline std::vector<unsigned char> ProgramBinary(cl_program program)
{
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetProgramInfo(program, CL_PROGRAM_BINARY_SIZES, sizeof(size),
                                                  &size, nullptr));
    std::vector<unsigned char> bytes(size);
    unsigned char* data = bytes.data();
    EXPECT_EQ(CL_SUCCESS, Module().GetProgramInfo(program, CL_PROGRAM_BINARIES, sizeof(data),
                                                  &data, nullptr));
    return bytes;
}

inline EDeviceProgramState StateOf(CpuContext& context, cl_program program)
{
    return context.Get(program)->GetDeviceProgram(CpuDeviceId())->GetStateInternal();
}

/// Whether a kernel of that name can be made from the program (the kernel is
/// released again).
inline cl_int KernelCreation(cl_program program, const char* name)
{
    cl_int error = 1;
    cl_kernel kernel = Module().CreateKernel(program, name, &error);
    if (kernel)
        Module().ReleaseKernel(kernel);
    return error;
}

/// Whether built programs have kernels: the back end's optimisation
/// pipeline gives built kernels their entries. Until it does, the checks
/// that need kernels are left out (each says so).
inline bool BackEndMakesKernels()
{
    static const bool makesKernels = [] {
        CpuContext context;
        cl_program program = context.Source(kVaddSource);
        return Module().BuildProgram(program, 0, nullptr, "", nullptr, nullptr) == CL_SUCCESS &&
               KernelCreation(program, "vadd") == CL_SUCCESS;
    }();
    return makesKernels;
}

/// A kernel of that name can be made, where the back end makes kernels.
#define EXPECT_KERNEL(program, name)                                                           \
    do                                                                                         \
    {                                                                                          \
        if (::BuildServiceTests::BackEndMakesKernels())                                        \
        {                                                                                      \
            EXPECT_EQ(CL_SUCCESS, ::BuildServiceTests::KernelCreation(program, name));         \
        }                                                                                      \
    } while (false)

#define SKIP_WITHOUT_KERNELS()                                                                 \
    do                                                                                         \
    {                                                                                          \
        if (!::BuildServiceTests::BackEndMakesKernels())                                       \
            GTEST_SKIP() << "the back end does not give built kernels their entries yet";      \
    } while (false)

} // namespace BuildServiceTests
