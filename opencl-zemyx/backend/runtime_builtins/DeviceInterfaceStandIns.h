#pragma once

// The least of the device and back-end interfaces that the run-time built-ins
// forward to. Their owners define them in the shared device-interface headers;
// until those exist, these declarations stand in under the same names and
// slot orders, and this header is replaced by includes of the real ones.

#include <cstddef>
#include <cstdint>

/// OpenCL C `ndrange_t` as compiled kernels lay it out.
struct _ndrange_t
{
    uint32_t workDimension;
    uint64_t globalWorkOffset[3];
    uint64_t globalWorkSize[3];
    uint64_t localWorkSize[3]; ///< 0 where not given
};
static_assert(offsetof(_ndrange_t, globalWorkOffset) == 8 &&
                  offsetof(_ndrange_t, globalWorkSize) == 32 &&
                  offsetof(_ndrange_t, localWorkSize) == 56 && sizeof(_ndrange_t) == 80,
              "compiled kernels pass ndrange_t in this layout");

/// OpenCL C `clk_profiling_info`: 1 is the command's execution time.
using clk_profiling_info = uint32_t;

namespace Zemyx::OpenCL::DeviceBackend
{

class KernelProperties
{
public:
    virtual ~KernelProperties() = default;
    /// Largest work-group size within maxSize that fits privateBudget bytes of
    /// private memory.
    virtual size_t GetMaxWorkGroupSize(size_t maxSize, size_t privateBudget) const = 0;
    /// Number of work-items the compiled kernel runs together.
    virtual unsigned int GetKernelPackCount() const = 0;
};

class ICLDevBackendKernel_
{
public:
    virtual ~ICLDevBackendKernel_() = default;
    virtual const KernelProperties* GetKernelProporties() const = 0;
};

/// Maps a block's invoke address to the program's kernel for that block.
/// Map throws for a key that is not in the map.
class CPUBlockToKernelMapper
{
public:
    virtual ~CPUBlockToKernelMapper() = default;
    virtual const ICLDevBackendKernel_* Map(const void* key) const = 0;
};

/// The running ND-range's interface for device-side enqueue and events, in
/// virtual-slot order.
class IDeviceCommandManager
{
public:
    virtual int EnqueueKernel(void* queue, int flags, unsigned int numEvents, void* const* waitList,
                              void** retEvent, const ICLDevBackendKernel_* kernel,
                              const void* blockLiteral, size_t blockLiteralSize,
                              const size_t* localSizes, size_t numLocalSizes,
                              const _ndrange_t* ndrange, const void* runtimeHandle) = 0;
    virtual int EnqueueMarker(void* queue, unsigned int numEvents, void* const* waitList,
                              void** retEvent) = 0;
    virtual int RetainEvent(void* event) = 0;
    virtual int ReleaseEvent(void* event) = 0;
    virtual bool IsValidEvent(void* event) = 0;
    virtual void* CreateUserEvent(int* errcode) = 0;
    virtual int SetEventStatus(void* event, int status) = 0;
    virtual void WaitForEvents(unsigned int numEvents, void* const* eventList) = 0;
    virtual void CaptureEventProfilingInfo(void* event, clk_profiling_info name,
                                           volatile void* value) = 0;
    virtual void* GetDefaultQueueForDevice() = 0;
    virtual void* GetTaskSeqQueueForDevice() = 0;
    virtual ~IDeviceCommandManager() = default;
};

/// Source-level debugger service; the hooks use its first six slots.
class ICLDebuggingService
{
public:
    virtual void Stoppoint(uint64_t a) = 0;
    virtual void EnterFunction(uint64_t a) = 0;
    virtual void ExitFunction(uint64_t a) = 0;
    virtual void DeclareLocal(void* address, uint64_t a, uint64_t b) = 0;
    virtual void DeclareGlobal(void* address, uint64_t a) = 0;
    virtual bool IsSelected(uint32_t x, uint32_t y, uint32_t z) = 0;

protected:
    ~ICLDebuggingService() = default;
};

class ServiceFactory
{
public:
    /// The back end's factory; null before back-end initialisation. The
    /// stand-in definition is weak and answers null.
    static ServiceFactory* GetInstanceInternal();
    /// 0 and the service, or 0x80000000 and null.
    virtual uint64_t GetDebuggingService(ICLDebuggingService** service) = 0;

protected:
    virtual ~ServiceFactory() = default;
};

} // namespace Zemyx::OpenCL::DeviceBackend
