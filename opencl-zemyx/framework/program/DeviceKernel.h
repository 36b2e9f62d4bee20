#pragma once

#include "FissionableDevice.h"
#include "KernelPrototype.h"
#include "Logger.h"
#include "OCLObjectBase.h"
#include "SharedPtr.h"
#include "cl_device_api.h"

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Zemyx::OpenCL::Framework
{

class Kernel;

/// One compiled kernel on one device: the device agent's kernel id and what
/// the agent answered about it once, at construction. Fixed afterwards, so
/// it is read without a lock.
class DeviceKernel : public OCLObjectBase
{
public:
    /// Asks the agent for the kernel of the kernel's name in the device
    /// program; `error` receives 0 or the OpenCL error (the object is then
    /// to be destroyed).
    DeviceKernel(Kernel* kernel, const SharedPtr<FissionableDevice>& device,
                 cl_dev_program deviceProgram, const std::shared_ptr<Utils::LoggerClient>& logger,
                 cl_int* error);

    /// Both define the same kernel: equal names, argument counts, and kind
    /// and size of every argument.
    bool CheckKernelDefinition(const DeviceKernel* other) const;

    /// The agent's id of the compiled kernel, valid while its device program
    /// lives (the kernel's program keeps it).
    cl_dev_kernel GetId() const { return m_id; }
    const SKernelPrototype& GetPrototype() const { return m_prototype; }
    const SharedPtr<FissionableDevice>& GetDevice() const { return m_device; }
    IOCLDeviceAgent* GetDeviceAgent() const { return m_device->GetDeviceAgent(); }
    /// Three sizes; 0 when the kernel requires none.
    const size_t* GetRequiredWorkGroupSize() const { return m_requiredWorkGroupSize; }
    size_t GetImplicitLocalMemorySize() const { return m_implicitLocalMemorySize; }
    bool IsNonUniformWorkGroupSupported() const { return m_nonUniformSupported != 0; }
    bool IsTask() const { return m_isTask != 0; }
    bool CanUseGlobalWorkOffset() const { return m_canUseGlobalWorkOffset != 0; }

private:
    /// The prototype queries; a device status, 0 on success.
    cl_dev_err_code ReadPrototype(IOCLDeviceAgent& agent);

    cl_dev_kernel m_id = nullptr;
    SKernelPrototype m_prototype;
    [[maybe_unused]] Kernel* m_kernel;
    SharedPtr<FissionableDevice> m_device;
    size_t m_requiredWorkGroupSize[3] = {0, 0, 0};
    size_t m_implicitLocalMemorySize = 0;
    uint32_t m_nonUniformSupported = 0;
    uint32_t m_isTask = 0;
    uint32_t m_canUseGlobalWorkOffset = 1;
    uint32_t m_needsSerializedWorkGroups = 0;
    std::shared_ptr<Utils::LoggerClient> m_pLoggerClient;
};

} // namespace Zemyx::OpenCL::Framework
