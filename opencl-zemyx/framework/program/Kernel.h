#pragma once

#include <atomic>

#include "Context.h"
#include "DeviceKernel.h"
#include "DeviceProgram.h"
#include "KernelArg.h"
#include "KernelPrototype.h"
#include "OCLObject.h"
#include "OclReaderWriterLock.h"
#include "SharedBuffer.h"
#include "SharedPtr.h"
#include "ocl_entry_points.h"

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// The API handle record of a kernel; the cl_kernel given to applications is
/// the address of this record inside the kernel.
struct _cl_kernel_int
{
    ocl_entry_points entryPoints;
    void* object;
};

namespace Zemyx::OpenCL::Framework
{

class Program;

/// The object behind a cl_kernel: one DeviceKernel per device whose device
/// program is built, the prototype they agree on, the host argument buffer
/// and one KernelArg per explicit argument. Made by Program::CreateKernel;
/// keeps its program (and so the device kernels' ids) and context alive.
///
/// What a launch reads:
/// - GetDeviceKernel(device): the device kernel for the queue's device (its
///   GetId() is the agent's kernel id), null when the kernel has none there;
/// - GetArgumentBuffer(), GetArgumentBufferSize() and
///   GetArgumentBufferAlignment(): the explicit arguments at the offsets of
///   the prototype, then room for the uniform work-info record;
/// - GetKernelArgsCount(), GetKernelArg(i), AreAllArgsSet(): the arguments;
///   GetPrototype().memoryObjectArgumentIndices lists those the device takes
///   as memory objects; a buffer or image slot holds a cl_mem to resolve
///   through the context, a pointer argument's GetPointerArg() is a
///   MemoryObject whose GetDeviceDescriptor describes it;
/// - GetTotalLocalArgsSize(), the USM-argument map, the non-argument SVM and
///   USM lists and the exec-info flags.
/// The layout is fixed after CreateDeviceKernels. Argument values are not
/// locked: one kernel object is set from one thread at a time (OpenCL's
/// rule), and a launch copies the buffer.
class Kernel : public OCLObject<_cl_kernel_int, _cl_context_int>
{
public:
    Kernel(const SharedPtr<Program>& program, const char* name, size_t deviceCount);

    cl_int GetInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const override;
    const char* GetTypeName() const override { return "Kernel"; }

    /// Makes one device kernel per built device program, checks that they
    /// define the same kernel, and lays out the prototype, argument buffer,
    /// arguments and reflection records. On failure the kernel has no device
    /// kernels.
    cl_int CreateDeviceKernels(const std::vector<std::unique_ptr<DeviceProgram>>& programs);

    cl_int GetWorkGroupInfo(const SharedPtr<FissionableDevice>& device, cl_int param,
                            size_t valueSize, void* value, size_t* sizeOut) const;
    cl_int GetSubGroupInfo(const SharedPtr<FissionableDevice>& device, cl_int param,
                           size_t valueSize, size_t inputSize, const void* input, void* value,
                           size_t* sizeOut) const;
    cl_int GetKernelSuggestedLocalWorkSizeKHR(cl_command_queue queue, cl_uint workDim,
                                              const size_t* globalOffset, const size_t* globalSize,
                                              size_t* suggestedLocalSize) const;
    /// How many work-groups of the kernel run side by side on its device.
    size_t MaxConcurrentWorkGroups() const { return 32; }
    cl_int GetKernelMaxConcurrentWorkGroupCount(cl_command_queue queue, cl_uint workDim,
                                                const size_t* globalOffset, const size_t* localSize,
                                                size_t* count) const;

    /// The device kernel serving the device (its own, or the one of the
    /// device whose program serves it), or null.
    const DeviceKernel* GetDeviceKernel(const FissionableDevice* device) const;
    const std::vector<DeviceKernel*>& GetDeviceKernels() const { return m_deviceKernels; }

    /// Lays out the argument buffer (size bytes, zeroed) and the arguments
    /// from a prototype; CL_INVALID_KERNEL_DEFINITION when an argument does
    /// not lie inside the buffer.
    cl_int SetKernelPrototype(const SKernelPrototype& prototype, size_t size, size_t alignment);
    /// Fills the reflection records from the program's IR, else from the
    /// device kernel's answer.
    cl_int SetKernelArgumentInfo(const DeviceKernel* deviceKernel);

    // ---- arguments ---------------------------------------------------------

    /// clSetKernelArg (svm and usm false; `value` points to the value or to
    /// a handle), clSetKernelArgSVMPointer (svm true) and the USM pointer call
    /// (usm true; `value` is the pointer itself, size 8). A failed set leaves
    /// the argument as it was.
    cl_int SetKernelArg(cl_uint index, size_t size, const void* value, bool svm = false,
                        bool usm = false);
    /// Copies a set argument of a kernel of the same prototype (a clone).
    cl_int SetKernelArgInternal(cl_uint index, const KernelArg* source);
    cl_int GetKernelArgInfo(cl_uint index, cl_kernel_arg_info param, size_t valueSize, void* value,
                            size_t* sizeOut) const;

    void SetNonArgSvmBuffers(const std::vector<SharedPtr<SVMBuffer>>& buffers);
    void GetNonArgSvmBuffers(std::vector<SharedPtr<SVMBuffer>>& out) const;
    void SetNonArgUsmBuffers(const std::vector<SharedPtr<USMBuffer>>& buffers);
    void GetNonArgUsmBuffers(std::vector<SharedPtr<USMBuffer>>& out) const;
    /// Argument index to the USM allocation its pointer lies in (null when
    /// none does), for the arguments set with a USM pointer.
    const std::map<unsigned, USMBuffer*>& GetUsmArgs() const { return m_usmArgs; }

    void SetSvmFineGrainSystem(bool enabled) { m_svmFineGrainSystem = enabled; }
    bool IsSvmFineGrainSystem() const { return m_svmFineGrainSystem; }
    void SetUsmIndirectAccess(bool host, bool device, bool shared)
    {
        m_usmIndirectHost = host;
        m_usmIndirectDevice = device;
        m_usmIndirectShared = shared;
    }
    bool IsUsmIndirectHost() const { return m_usmIndirectHost; }
    bool IsUsmIndirectDevice() const { return m_usmIndirectDevice; }
    bool IsUsmIndirectShared() const { return m_usmIndirectShared; }
    /// 0 default, 1 concurrent (CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_ZEMYX).
    void SetDispatchType(cl_uint type) { m_dispatchType = type; }
    cl_uint GetDispatchType() const { return m_dispatchType; }

    // ---- layout ------------------------------------------------------------

    cl_kernel GetHandle() const { return reinterpret_cast<cl_kernel>(GetHandleRecord()); }
    static Kernel* FromHandle(cl_kernel handle)
    {
        return static_cast<Kernel*>(
            FromHandleRecord(reinterpret_cast<const _cl_kernel_int*>(handle)));
    }
    const std::string& GetName() const { return m_name; }
    const SharedPtr<Program>& GetProgram() const { return m_program; }
    const SharedPtr<Context>& GetContext() const { return m_context; }
    const SKernelPrototype& GetPrototype() const { return m_prototype; }
    const char* GetArgumentBuffer() const { return m_argumentBuffer.get(); }
    size_t GetArgumentBufferSize() const { return m_prototype.argumentBuffer.size; }
    size_t GetArgumentBufferAlignment() const { return m_prototype.argumentBuffer.alignment; }
    size_t GetKernelArgsCount() const { return m_args.size(); }
    const KernelArg& GetKernelArg(size_t index) const { return m_args[index]; }
    bool AreAllArgsSet() const { return m_setArgsCount == m_args.size(); }
    /// The local-memory sizes of the local arguments added up (SIZE_MAX when
    /// they add up past it).
    size_t GetTotalLocalArgsSize() const;

private:
    ~Kernel() override;

    /// The device kernel built for exactly that device; GetDeviceKernel also
    /// takes the one of the device whose program serves it.
    const DeviceKernel* FindDeviceKernel(const FissionableDevice* device) const;
    /// The device kernel a work-group or sub-group query answers for: the
    /// device's, or with no device the only one; null with the error.
    const DeviceKernel* DeviceKernelForQuery(const SharedPtr<FissionableDevice>& device,
                                             cl_int* error) const;
    /// The reflection record of argument i, or null when the program gave
    /// fewer than the kernel has.
    const SKernelArgumentInfo* ArgumentInfo(cl_uint index) const;
    void MarkSet(KernelArg& arg);

    cl_int SetPointerArg(cl_uint index, KernelArg& arg, size_t size, const void* value, bool svm,
                         bool usm);
    cl_int SetImageArg(cl_uint index, KernelArg& arg, size_t size, const void* value);
    cl_int SetSamplerArg(KernelArg& arg, size_t size, const void* value);
    cl_int SetLocalArg(cl_uint index, KernelArg& arg, size_t size, const void* value);
    cl_int SetQueueArg(KernelArg& arg, size_t size, const void* value);
    cl_int SetByValueArg(cl_uint index, KernelArg& arg, size_t size, const void* value);

    std::string m_name;
    SKernelPrototype m_prototype;
    SharedPtr<Program> m_program;
    SharedPtr<Context> m_context;
    size_t m_deviceCount;
    std::vector<KernelArg> m_args;
    std::unique_ptr<char[]> m_argumentBuffer;
    std::vector<DeviceKernel*> m_deviceKernels;
    size_t m_setArgsCount = 0;
    /// Wide enough that no number of local arguments of any size wraps it.
    unsigned __int128 m_totalLocalArgsSize = 0;
    std::vector<SKernelArgumentInfo> m_argumentInfo;
    bool m_svmFineGrainSystem = false;
    mutable Utils::OclReaderWriterLock m_nonArgSvmLock;
    std::vector<SharedPtr<SVMBuffer>> m_nonArgSvmBuffers;
    /// Whether m_nonArgSvmBuffers has entries, readable without its lock: a
    /// launch of a kernel without such buffers takes no lock for them.
    std::atomic<bool> m_hasNonArgSvmBuffers{false};
    bool m_usmIndirectHost = false;
    bool m_usmIndirectDevice = false;
    bool m_usmIndirectShared = false;
    cl_uint m_dispatchType = 0;
    mutable Utils::OclReaderWriterLock m_nonArgUsmLock;
    std::vector<SharedPtr<USMBuffer>> m_nonArgUsmBuffers;
    std::atomic<bool> m_hasNonArgUsmBuffers{false};
    std::map<unsigned, USMBuffer*> m_usmArgs;
    bool m_argumentInfoKeptAfterLinking = false;
};

} // namespace Zemyx::OpenCL::Framework
