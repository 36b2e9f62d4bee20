#pragma once

#include "Context.h"
#include "DeviceProgram.h"
#include "FissionableDevice.h"
#include "KernelPrototype.h"
#include "Logger.h"
#include "OCLObject.h"
#include "OCLObjectsMap.h"
#include "SharedPtr.h"
#include "ocl_entry_points.h"

#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// The API handle record of a program; the cl_program given to applications
/// is the address of this record inside the program.
struct _cl_program_int
{
    ocl_entry_points entryPoints;
    void* object;
};

namespace Zemyx::OpenCL::Framework
{

class Kernel;

/// The object behind a cl_program: one DeviceProgram per device it was made
/// for, the map from each device of its context to the device program that
/// serves it, and the kernels made from it. The six program kinds derive
/// from it and decide how the device programs start; the build service moves
/// them through their states.
///
/// Kernels hold their program, and the program's kernel map holds its
/// kernels until their API count reaches 0 (ReleaseObject of the map).
///
/// Locks: the device-map mutex guards the device map and the binary queries;
/// the finalize mutex serializes Finalize and ClearFinalizedFlag; the kernel
/// map has its own. None is held while another is taken, except that
/// Finalize calls into the context under the finalize mutex.
class Program : public OCLObject<_cl_program_int, _cl_context_int>
{
public:
    using KernelsMap = OCLObjectsMap<_cl_kernel_int, _cl_context_int>;

    explicit Program(const SharedPtr<Context>& context);

    cl_int GetInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const override;
    const char* GetTypeName() const override { return "Program"; }

    /// Makes and registers one kernel of a built program. `out` may be null;
    /// the kernel's API count (1) belongs to the caller's handle.
    virtual cl_int CreateKernel(const char* name, SharedPtr<Kernel>* out);
    /// clCreateKernelsInProgram: every kernel of the first device program.
    virtual cl_int CreateAllKernels(cl_uint capacity, cl_kernel* kernels, cl_uint* countOut);
    /// Appends every registered kernel.
    virtual void GetKernels(std::vector<SharedPtr<Kernel>>& out);
    /// Takes a kernel out of the kernel map: 0, or CL_ERR_KEY_NOT_FOUND.
    virtual cl_int RemoveKernel(cl_kernel kernel);
    /// The source text or IL bytes the compile reads; null for other kinds.
    virtual const char* GetSourceInternal() const { return nullptr; }

    cl_program GetHandle() const { return reinterpret_cast<cl_program>(GetHandleRecord()); }
    static Program* FromHandle(cl_program handle)
    {
        return static_cast<Program*>(
            FromHandleRecord(reinterpret_cast<const _cl_program_int*>(handle)));
    }
    const SharedPtr<Context>& GetContext() const { return m_context; }

    /// clGetProgramBuildInfo: the device program that serves the device.
    cl_int GetBuildInfo(cl_device_id device, cl_program_build_info param, size_t valueSize,
                        void* value, size_t* sizeOut) const;
    /// The device program made for that device handle, or null.
    DeviceProgram* GetDeviceProgram(cl_device_id device) const;
    cl_uint GetNumDevices() const { return m_deviceCount; }
    const std::vector<std::unique_ptr<DeviceProgram>>& GetDevicePrograms() const
    {
        return m_devicePrograms;
    }

    std::vector<char> GetBinaryInternal(cl_device_id device) const;
    size_t GetBinarySizeInternal(cl_device_id device) const;
    cl_program_binary_type GetBinaryTypeInternal(cl_device_id device) const;

    /// The argument records of a kernel on one device: 0,
    /// CL_KERNEL_ARG_INFO_NOT_AVAILABLE, or CL_INVALID_DEVICE when the
    /// program has no device program for it.
    cl_int queryKernelArgsInfo(cl_device_id device, const std::string& kernelName,
                               std::vector<SKernelArgumentInfo>& out) const;

    /// Kernels made from the program and still registered.
    size_t GetNumKernels() const { return m_kernels.Count(); }
    KernelsMap& GetKernelsMap() { return m_kernels; }

    /// Finalizes every device program on its device once, and registers the
    /// global variables with the context; false when a device or a
    /// registration refused (a later call tries again).
    bool Finalize();
    /// The next Finalize runs again (after a rebuild).
    void ClearFinalizedFlag();

    cl_int GetDeviceFunctionPointer(cl_device_id device, const char* name, cl_ulong* address);
    /// The record of a global variable by its name or host-access name; `out`
    /// may be null.
    cl_int GetDeviceGlobalVariablePointer(cl_device_id device, const char* name, cl_prog_gv* out);
    /// Drops the context's registrations of the global variables.
    void FreeUSMForGVPointers();

    /// Gives back the device program a build acquired.
    void Unacquire(cl_device_id device);

    /// Maps each device of the context to the device program that serves it:
    /// its own, or that of its nearest ancestor in the context.
    void SetContextDevicesToProgramMappingInternal();
    /// Whether a device program serves the device; its device's object id in
    /// `id` when one does.
    bool GetMyRelatedProgramDeviceIDInternal(cl_device_id device, uint32_t* id) const;

    /// Names of the kernels whose argument information survives linking;
    /// written by the link, read when kernels are made.
    void SetLinkedKernelNames(std::vector<std::string> names);
    /// Appends to them (each device's link adds its inputs' names).
    void AppendLinkedKernelNames(const std::vector<std::string>& names);
    bool HasLinkedKernelName(const std::string& name) const;
    std::vector<std::string> GetLinkedKernelNames() const;

    /// Set when the compile or build options held "-x spir".
    void SetSpirFlag(bool spir) { m_spir.store(spir); }
    bool IsSpir() const { return m_spir.load(); }

    /// The logger client every kernel of the program gets.
    const std::shared_ptr<Utils::LoggerClient>& GetKernelLoggerClient() const
    {
        return m_kernelLoggerClient;
    }

protected:
    ~Program() override;

    /// Appends a device program for the device, with the program's and
    /// context's handles, in state 0.
    DeviceProgram* AddDeviceProgram(const SharedPtr<FissionableDevice>& device);
    /// Makes one device program per device whose record the agent creates
    /// (`create` asks it), in `state`, then maps the context's devices. No
    /// devices, or the first device refusing: CL_INVALID_VALUE; a later
    /// device refusing: CL_OUT_OF_RESOURCES, with the records made so far
    /// released.
    cl_int CreateAgentDevicePrograms(
        cl_uint count, const SharedPtr<FissionableDevice>* devices, EDeviceProgramState state,
        const std::function<cl_dev_err_code(IOCLDeviceAgent&, cl_dev_program*)>& create);

    std::shared_ptr<Utils::LoggerClient> m_kernelLoggerClient;
    SharedPtr<Context> m_context;
    std::vector<std::unique_ptr<DeviceProgram>> m_devicePrograms;
    cl_uint m_deviceCount = 0;

private:
    /// The device program that answers for `device`: its mapped one, else its
    /// own; null when none. Under m_deviceMapMutex.
    DeviceProgram* ServingDeviceProgram(cl_device_id device) const;
    cl_int GetBinariesInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const;
    cl_int GetKernelNamesInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const;
    /// The names of the first device program's kernels, in the agent's order.
    cl_int ReadKernelNames(const DeviceProgram& program, cl_uint count,
                           std::vector<std::string>& names) const;

    mutable KernelsMap m_kernels;
    std::map<cl_device_id, DeviceProgram*> m_deviceMap;
    mutable std::mutex m_linkedNamesMutex;
    std::vector<std::string> m_linkedKernelNames;
    mutable std::mutex m_deviceMapMutex;
    std::atomic<bool> m_finalized{false};
    std::mutex m_finalizeMutex;
    std::atomic<bool> m_spir{false};
};

} // namespace Zemyx::OpenCL::Framework
