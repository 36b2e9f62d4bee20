#pragma once

// Kernels of programs built over the back-end double for the launch tests:
// a fixture that makes and registers them, and helpers that read what a
// group receives.

#include "TransferTestSupport.h"

#include "ProgramOverDouble.h"
#include "cl_dev_backend_api.h"

#include <algorithm>

namespace ExecutionTests
{

using Zemyx::OpenCL::DeviceBackend::UniformKernelArgs;
namespace Double = ProgramOverDouble;

/// The explicit arguments of every scripted kernel here end at this offset,
/// so the uniform record that follows them is aligned.
constexpr size_t kExplicitBytes = 64;

inline UniformKernelArgs UniformOf(const void* arguments)
{
    UniformKernelArgs uniform;
    std::memcpy(&uniform, static_cast<const char*>(arguments) + kExplicitBytes, sizeof(uniform));
    return uniform;
}

template <class T> inline T SlotOf(const void* arguments, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(arguments) + offset, sizeof(value));
    return value;
}

/// Kernels of programs built over the double, in the fixture's context and
/// registered with its context module.
template <class Base> class LaunchFixtureOf : public Base
{
protected:
    void SetUp() override
    {
        Double::CpuDevice();
        Base::SetUp();
    }
    void TearDown() override
    {
        Base::module->FinishAllActiveQueues();
        while (!m_kernels.empty())
            ReleaseKernel(m_kernels.back());
        Base::TearDown();
    }

    /// A kernel "k" over the records, with the given properties and group
    /// behaviour.
    SharedPtr<Kernel> NewKernel(std::vector<llvm::KernelArgument> arguments,
                                BackendDouble::PropertiesValues properties = {},
                                std::function<void(const void*, const size_t*)> onRunGroup = {})
    {
        BackendDouble::ScriptedProgram script;
        BackendDouble::ScriptedKernel kernel = Double::ScriptKernel("k", std::move(arguments));
        kernel.explicitArgSize = kExplicitBytes;
        kernel.properties = properties;
        kernel.onRunGroup = std::move(onRunGroup);
        script.kernels.push_back(std::move(kernel));
        SharedPtr<Program> program = Double::BuiltSourceProgram(Base::context, std::move(script));
        SharedPtr<Kernel> made = Double::MakeKernel(*program, "k");
        if (made)
        {
            EXPECT_NE(nullptr, Base::contextModule->GetKernelsMap().AddObject(made));
            m_kernels.push_back(made);
        }
        return made;
    }
    /// clReleaseKernel's last release: the handle is gone from the context
    /// module and the program.
    void ReleaseKernel(SharedPtr<Kernel> kernel)
    {
        Base::contextModule->GetKernelsMap().RemoveObject(
            reinterpret_cast<const _cl_kernel_int*>(kernel->GetHandle()));
        Double::ReleaseKernel(kernel);
        m_kernels.erase(std::remove(m_kernels.begin(), m_kernels.end(), kernel), m_kernels.end());
    }
    static cl_kernel Handle(const SharedPtr<Kernel>& kernel) { return kernel->GetHandle(); }
    cl_int SetInt(const SharedPtr<Kernel>& kernel, cl_uint index, int value)
    {
        return kernel->SetKernelArg(index, sizeof(value), &value);
    }
    cl_int SetBuffer(const SharedPtr<Kernel>& kernel, cl_uint index, cl_mem buffer)
    {
        return kernel->SetKernelArg(index, sizeof(buffer), &buffer);
    }

private:
    std::vector<SharedPtr<Kernel>> m_kernels;
};

using LaunchTest = LaunchFixtureOf<TransferFixture>;
using DeviceQueueLaunchTest = LaunchFixtureOf<DeviceQueueTransferFixture>;
using HeldLaunchTest = LaunchFixtureOf<HoldingTransferFixture>;

/// c[i] = a[i] + b[i] over n ints, group by group.
inline void VectorAdd(const void* arguments, const size_t* groupId)
{
    const UniformKernelArgs uniform = UniformOf(arguments);
    const auto* a = SlotOf<const int*>(arguments, 0);
    const auto* b = SlotOf<const int*>(arguments, 8);
    auto* c = SlotOf<int*>(arguments, 16);
    const size_t n = static_cast<size_t>(SlotOf<int>(arguments, 24));
    const size_t local = uniform.InternalLocalSize_[0][0];
    const size_t begin = groupId[0] * local;
    for (size_t i = begin; i < begin + local && i < n; ++i)
        c[i] = a[i] + b[i];
}

inline std::vector<llvm::KernelArgument> VectorAddArguments()
{
    return Double::Layout({{llvm::KARG_GLOBAL_PTR, 8},
                           {llvm::KARG_GLOBAL_PTR, 8},
                           {llvm::KARG_GLOBAL_PTR, 8},
                           {llvm::KARG_INT, 4}});
}

} // namespace ExecutionTests
