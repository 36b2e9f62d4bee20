#pragma once

// Kernels for the launch entry points: programs built over the back-end
// double in a context made through the exported functions, their kernels
// registered with the context module as clCreateKernel registers them.

#include "EntryPointSupport.h"
#include "ProgramOverDouble.h"
#include "cl_dev_backend_api.h"

#include <cstring>
#include <vector>

namespace EntryPointTests
{

namespace Double = ProgramOverDouble;

/// The explicit arguments of the scripted kernels end here, so the uniform
/// record that follows them is aligned.
constexpr size_t kExplicitBytes = 64;

/// A kernel without arguments whose groups do nothing.
inline BackendDouble::ScriptedKernel KernelScript(const char* name)
{
    BackendDouble::ScriptedKernel kernel = Double::ScriptKernel(name);
    kernel.explicitArgSize = kExplicitBytes;
    return kernel;
}

/// "vector_add(global int* a, global int* b, global int* c, int n)":
/// c[i] = a[i] + b[i] for every i below n, group by group.
inline BackendDouble::ScriptedKernel VectorAddScript()
{
    BackendDouble::ScriptedKernel kernel = Double::ScriptKernel(
        "vector_add", Double::Layout({{llvm::KARG_GLOBAL_PTR, 8},
                                      {llvm::KARG_GLOBAL_PTR, 8},
                                      {llvm::KARG_GLOBAL_PTR, 8},
                                      {llvm::KARG_INT, 4}}));
    kernel.explicitArgSize = kExplicitBytes;
    kernel.onRunGroup = [](const void* arguments, const size_t* groupId) {
        auto slot = [&](size_t offset, auto value) {
            std::memcpy(&value, static_cast<const char*>(arguments) + offset, sizeof(value));
            return value;
        };
        Zemyx::OpenCL::DeviceBackend::UniformKernelArgs uniform;
        std::memcpy(&uniform, static_cast<const char*>(arguments) + kExplicitBytes,
                    sizeof(uniform));
        const int* a = slot(0, static_cast<const int*>(nullptr));
        const int* b = slot(8, static_cast<const int*>(nullptr));
        int* c = slot(16, static_cast<int*>(nullptr));
        const size_t n = static_cast<size_t>(slot(24, int{0}));
        const size_t local = uniform.InternalLocalSize_[0][0];
        const size_t begin = groupId[0] * local;
        for (size_t i = begin; i < begin + local && i < n; ++i)
            c[i] = a[i] + b[i];
    };
    return kernel;
}

class KernelRunFixture : public ContextFixture
{
protected:
    void SetUp() override
    {
        Double::CpuDevice();
        ContextFixture::SetUp();
    }
    void TearDown() override
    {
        if (queue != nullptr)
            clFinish(queue);
        // As clReleaseKernel's last release: out of the module's map and the
        // program's.
        auto* module = Zemyx::OpenCL::Framework::FrameworkProxy::Instance()->GetContextModule();
        while (!m_kernels.empty())
        {
            module->GetKernelsMap().RemoveObject(
                reinterpret_cast<_cl_kernel_int*>(m_kernels.back()->GetHandle()));
            Double::ReleaseKernel(m_kernels.back());
            m_kernels.pop_back();
        }
        for (cl_program program : m_programs)
            EXPECT_EQ(CL_SUCCESS, module->ReleaseProgram(program));
        m_programs.clear();
        ContextFixture::TearDown();
    }

    /// A kernel of a program of the fixture's context built over the double,
    /// registered with the context module.
    cl_kernel NewKernel(BackendDouble::ScriptedKernel script)
    {
        auto* module = Zemyx::OpenCL::Framework::FrameworkProxy::Instance()->GetContextModule();
        BackendDouble::ScriptedProgram program;
        const std::string name = script.name;
        program.kernels.push_back(std::move(script));
        auto built = Double::BuiltSourceProgram(module->GetContext(context), std::move(program));
        auto kernel = Double::MakeKernel(*built, name.c_str());
        if (!kernel)
            return nullptr;
        EXPECT_NE(nullptr, module->GetKernelsMap().AddObject(kernel));
        m_kernels.push_back(kernel);
        return kernel->GetHandle();
    }

    /// A source program of the fixture's context, made and registered by the
    /// context module (no log line) and built over the double from
    /// `kernels`; released by the fixture.
    cl_program NewBuiltProgram(std::vector<BackendDouble::ScriptedKernel> kernels)
    {
        auto* module = Zemyx::OpenCL::Framework::FrameworkProxy::Instance()->GetContextModule();
        const char* source = "kernel void k() {}";
        cl_int error = CL_INVALID_VALUE;
        cl_program program = module->CreateProgramWithSource(context, 1, &source, nullptr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        if (program == nullptr)
            return nullptr;
        m_programs.push_back(program);
        BackendDouble::ScriptedProgram script;
        script.kernels = std::move(kernels);
        Double::BuildOverDouble(*module->GetProgram(program), Double::Script(std::move(script)));
        return program;
    }

private:
    std::vector<Zemyx::OpenCL::Utils::SharedPtr<Zemyx::OpenCL::Framework::Kernel>> m_kernels;
    std::vector<cl_program> m_programs;
};

} // namespace EntryPointTests
