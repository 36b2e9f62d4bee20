#pragma once

// "A program built over the double": programs whose device programs stand as a
// finished build leaves them, made over the CPU device agent from the back-end
// double's scripted programs. For the tests of programs, kernels and of what
// launches kernels. Link the test with zemyx_framework and
// cpu_device_backend_double (-Wl,--no-as-needed).

#include "BackendDouble.h"
#include "Context.h"
#include "ContextModule.h"
#include "Device.h"
#include "FakeFrameworkDevice.h"
#include "ForwardingAgent.h"
#include "Kernel.h"
#include "OpenCpuDevice.h"
#include "Program.h"
#include "ProgramWithSource.h"
#include "kernel_abi/TypeAlignment.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ProgramOverDouble
{
using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

/// The process's CPU device, its agent instance open (once per process),
/// and the double told to accept bitcode binaries.
inline SharedPtr<Device> CpuDevice()
{
    SharedPtr<Device> device = FrameworkTests::OpenCpuDevice();
    static const bool acceptsBitcode = [] {
        BackendDouble::State* state = BackendDoubleGetState();
        std::lock_guard<std::mutex> lock(state->scriptsMutex);
        state->acceptedBinaryPrefixes.push_back("BC");
        return true;
    }();
    (void)acceptsBitcode;
    return device;
}

/// The kinds that the device treats as memory objects.
inline bool IsMemoryObjectKind(uint32_t kind)
{
    return kind == llvm::KARG_GLOBAL_PTR || kind == llvm::KARG_CONSTANT_PTR ||
           (kind >= llvm::KARG_IMAGE_2D && kind <= llvm::KARG_IMAGE_1D_BUFFER) ||
           kind == llvm::KARG_PIPE;
}

/// Argument records for (kind, size) pairs, one after another, each at a
/// multiple of 8 bytes. Sizes of the vector kinds are given packed.
inline std::vector<llvm::KernelArgument>
Layout(std::initializer_list<std::pair<uint32_t, uint32_t>> arguments)
{
    std::vector<llvm::KernelArgument> records;
    uint32_t offset = 0;
    for (const auto& [kind, size] : arguments)
    {
        llvm::KernelArgument record;
        record.Kind = kind;
        record.Size = size;
        record.Offset = offset;
        record.IsMemoryObject = IsMemoryObjectKind(kind);
        records.push_back(record);
        const size_t bytes =
            (kind == llvm::KARG_VECTOR || kind == llvm::KARG_VECTOR_BYREF) && size >= 0x10000
                ? size_t(size >> 16) * (size & 0xFFFF)
                : size;
        offset += static_cast<uint32_t>((bytes + 7) / 8 * 8);
    }
    return records;
}

/// One scripted kernel over the given records, with every reflection record
/// empty (the device then answers zeroed records).
inline BackendDouble::ScriptedKernel ScriptKernel(const std::string& name,
                                                  std::vector<llvm::KernelArgument> arguments = {})
{
    BackendDouble::ScriptedKernel kernel;
    kernel.name = name;
    kernel.arguments = std::move(arguments);
    for (size_t i = 0; i < kernel.arguments.size(); ++i)
        if (kernel.arguments[i].IsMemoryObject)
            kernel.memoryObjectIndexes.push_back(static_cast<unsigned>(i));
    return kernel;
}

/// Registers a script with the double under a fresh name; the binary
/// returned makes its program.
inline std::string Script(BackendDouble::ScriptedProgram script)
{
    static std::atomic<int> next{0};
    const std::string name = "fixture" + std::to_string(next.fetch_add(1));
    BackendDouble::State* state = BackendDoubleGetState();
    std::lock_guard<std::mutex> lock(state->scriptsMutex);
    state->scripts[name] = std::move(script);
    return "script:" + name;
}

/// LLVM bitcode of an IR text.
inline std::string Bitcode(const char* ir)
{
    llvm::LLVMContext context;
    llvm::SMDiagnostic diagnostic;
    std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(ir, diagnostic, context);
    if (!module)
    {
        std::string text;
        llvm::raw_string_ostream stream(text);
        diagnostic.print("fixture", stream);
        ADD_FAILURE() << text;
        return {};
    }
    std::string bitcode;
    llvm::raw_string_ostream stream(bitcode);
    llvm::WriteBitcodeToFile(*module, stream);
    stream.flush();
    return bitcode;
}

/// Builds one device program as a finished build leaves it: the device's
/// record made from `binary` and built, its handle stored, `ir` stored as
/// the executable binary, the state BUILT (BUILD_FAILED when the device's
/// build failed).
inline void BuildDeviceProgram(DeviceProgram& program, const std::string& binary,
                               const std::string& ir = {})
{
    IOCLDeviceAgent* agent = program.GetDevice()->GetDeviceAgent();
    ASSERT_NE(nullptr, agent);
    cl_dev_program handle = nullptr;
    ASSERT_EQ(CL_DEV_SUCCESS, agent->clDevCreateProgram(binary.size(), binary.data(), 1, &handle));
    cl_build_status status = CL_BUILD_ERROR;
    ASSERT_EQ(CL_DEV_SUCCESS, agent->clDevBuildProgram(handle, "", &status));
    program.SetDeviceHandleInternal(handle);
    program.SetBinaryInternal(ir.size(), ir.data(), CL_PROGRAM_BINARY_TYPE_EXECUTABLE);
    program.SetStateInternal(status == CL_BUILD_SUCCESS ? DEVICE_PROGRAM_BUILT
                                                        : DEVICE_PROGRAM_BUILD_FAILED);
}

/// BuildDeviceProgram for every device program, then the context's devices
/// mapped to them (as the post-build step does).
inline void BuildOverDouble(Program& program, const std::string& binary, const std::string& ir = {})
{
    for (const auto& deviceProgram : program.GetDevicePrograms())
        BuildDeviceProgram(*deviceProgram, binary, ir);
    program.SetContextDevicesToProgramMappingInternal();
}

/// A context over the CPU device, registered with the context module and
/// released at the end of the scope.
struct CpuContext
{
    CpuContext()
    {
        cl_device_id device = CpuDevice()->GetHandle();
        cl_int error = 1;
        handle = Module().CreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        context = Module().GetContext(handle);
    }
    ~CpuContext()
    {
        context.Reset();
        if (handle)
            Module().ReleaseContext(handle);
    }
    CpuContext(const CpuContext&) = delete;
    CpuContext& operator=(const CpuContext&) = delete;

    static ContextModule& Module() { return *FrameworkProxy::Instance()->GetContextModule(); }

    cl_context handle = nullptr;
    SharedPtr<Context> context;
};

/// A source program of the context built over the double from a script.
inline SharedPtr<Program> BuiltSourceProgram(const SharedPtr<Context>& context,
                                             BackendDouble::ScriptedProgram script,
                                             const std::string& ir = {})
{
    const char* source = "kernel void k() {}";
    cl_int error = 1;
    SharedPtr<Program> program(new ProgramWithSource(context, 1, &source, nullptr, &error));
    EXPECT_EQ(CL_SUCCESS, error);
    BuildOverDouble(*program, Script(std::move(script)), ir);
    return program;
}

/// One kernel of a built program; null (with a test failure) when refused.
inline SharedPtr<Kernel> MakeKernel(Program& program, const char* name)
{
    SharedPtr<Kernel> kernel;
    EXPECT_EQ(CL_SUCCESS, program.CreateKernel(name, &kernel));
    return kernel;
}

/// clReleaseKernel's effect on the program: the kernel's API reference
/// goes, and with it the program's entry.
inline void ReleaseKernel(const SharedPtr<Kernel>& kernel)
{
    kernel->GetProgram()->GetKernelsMap().ReleaseObject(
        reinterpret_cast<_cl_kernel_int*>(kernel->GetHandle()));
}

/// A root-level device that shares the CPU device's agent through a
/// ForwardingAgent, so that a context can hold several devices.
class ForwardingDevice : public FakeFrameworkDevice<ForwardingAgent>
{
public:
    ForwardingDevice() : FakeFrameworkDevice(CpuDevice()->GetEntryPoints())
    {
        agent.target = CpuDevice()->GetDeviceAgent();
        static std::atomic<uint32_t> nextId{0x10000};
        SetId(nextId.fetch_add(1));
    }
};

/// A context of its own module over the given devices (not opened or
/// registered anywhere).
struct DeviceContext
{
    explicit DeviceContext(std::vector<SharedPtr<FissionableDevice>> devices)
        : context(new Context(&module, std::move(devices)))
    {
    }
    ~DeviceContext() { module.RemoveAllMemObjects(false); }

    ContextModule module{FrameworkProxy::Instance()->GetPlatformModule()};
    SharedPtr<Context> context;
};

} // namespace ProgramOverDouble
