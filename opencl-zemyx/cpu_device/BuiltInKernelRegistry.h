#pragma once

#include "cl_dev_backend_api.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::BuiltInKernels
{

/// A kernel made from a name rather than compiled.
class IBuiltInKernel : public DeviceBackend::ICLDevBackendKernel_
{
};

/// A program of named built-in kernels.
class BuiltInProgram : public DeviceBackend::ICLDevBackendProgram_
{
public:
    ~BuiltInProgram() override;
    unsigned long long GetProgramID() const override
    {
        return reinterpret_cast<unsigned long long>(this);
    }
    const char* GetBuildLog() const override { return nullptr; }
    cl_dev_err_code Finalize() override { return CL_DEV_SUCCESS; }
    const DeviceBackend::ICLDevBackendCodeContainer* GetProgramCodeContainer() const override
    {
        return nullptr;
    }
    const DeviceBackend::ICLDevBackendCodeContainer* GetProgramIRCodeContainer() const override
    {
        return nullptr;
    }
    cl_dev_err_code GetKernelByName(const char* name,
                                    const DeviceBackend::ICLDevBackendKernel_** kernel) const override;
    int GetNonBlockKernelsCount() const override { return GetKernelsCount(); }
    int GetKernelsCount() const override { return static_cast<int>(m_kernelMap.size()); }
    cl_dev_err_code GetKernel(int index,
                              const DeviceBackend::ICLDevBackendKernel_** kernel) const override;
    const void* GetProgramJITCodeProperties() const override { return nullptr; }
    size_t GetGlobalVariableTotalSize() const override { return 0; }
    cl_ulong GetFunctionPointerFor(const char*) const override { return 0; }
    void GetGlobalVariablePointers(const cl_prog_gv**, size_t*) const override {}

    /// Fills the program from a ";"-separated list of names.
    cl_dev_err_code ParseFunctionList(const char* list);

private:
    std::map<std::string, IBuiltInKernel*> m_kernelMap;
    std::vector<IBuiltInKernel*> m_kernels;
};

/// Names of built-in kernels and how to make each. Nothing registers one in
/// this system, so the registry stays empty.
class BuiltInKernelRegistry
{
public:
    using Factory = std::function<cl_dev_err_code(IBuiltInKernel** kernel)>;

    static BuiltInKernelRegistry* GetInstance();

    cl_dev_err_code CreateBuiltInKernel(const std::string& name, IBuiltInKernel** kernel) const;
    cl_dev_err_code CreateBuiltInProgram(const char* list,
                                         DeviceBackend::ICLDevBackendProgram_** program) const;
    /// The registered names joined by ";", cut before the first that does not
    /// fit in `size` bytes with its terminator.
    void GetBuiltInKernelList(char* buffer, size_t size) const;
    /// Length of the joined name list, without terminator.
    size_t GetBuiltInKernelListLength() const;

private:
    static BuiltInKernelRegistry* g_pQBLRegistery;
    std::map<std::string, Factory> m_factories;
    [[maybe_unused]] size_t m_totalNameLength = 0;
};

} // namespace Zemyx::OpenCL::BuiltInKernels
