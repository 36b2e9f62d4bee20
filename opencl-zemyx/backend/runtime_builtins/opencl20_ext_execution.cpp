/*
 * Carries out the enqueue, event and block-size calls of kernels by handing them to the command
 * manager or to the block's kernel. The four enqueue entry points feed one helper, which turns the
 * block's invoke address into a kernel through the mapper, reads the literal's size and calls the
 * manager. The two size queries share that lookup but need no manager. Marker and event calls go
 * straight to the manager. No state is kept here: a missing manager or mapper becomes an error
 * code, null, false or zero, and profiling capture then does nothing.
 */
#include "GroupExit.h"
#include "RuntimeBuiltins.h"
#include "DeviceLimits.h"

#include <cstring>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace
{
/// CLK_ENQUEUE_FAILURE: what a kernel sees when its block has no kernel, or
/// when the run has no mapper or command manager to enqueue with.
constexpr int ENQUEUE_FAILURE = -101;
/// CL_INVALID_EVENT: an event operation without a command manager.
constexpr int INVALID_EVENT = -58;
/// Private-memory budget (bytes) of the size queries, the same the device
/// uses for its own queries.
constexpr size_t PRIVATE_MEMORY_BUDGET = Zemyx::OpenCL::Utils::kWorkGroupPrivateMemoryBudget;

/// The block's kernel, or null when there is no mapper. A block the mapper
/// does not know is no block of the program (a forged invoke address): the
/// running work-group ends there and its command fails; only outside a group
/// run the kernel gets null. The mapper reports an unknown key by throwing;
/// compiled kernels are nounwind, so nothing may propagate into them.
const ICLDevBackendKernel_* mapBlock(const CPUBlockToKernelMapper* mapper, const void* blockInvoke)
{
    // Leaves before failCurrentGroup: a run without a mapper is no fault of the block, so the
    // group goes on and the caller turns null into its own failure value.
    if (mapper == nullptr)
        return nullptr;
    const ICLDevBackendKernel_* kernel = nullptr;
    try
    {
        kernel = mapper->Map(blockInvoke);
    }
    catch (...)
    {
        kernel = nullptr;
    }
    // Reached both when Map threw and when it returned null. The call stands after the handler, so
    // the caught exception is already finished with if control does not come back from here.
    if (kernel == nullptr)
        failCurrentGroup();
    return kernel;
}

/// The literal's first field is its total size, a signed 32-bit integer.
size_t blockLiteralSize(const void* blockLiteral)
{
    // memcpy reads the four bytes without asking for any alignment or type of the literal; the
    // pointer must not be null.
    int32_t size;
    std::memcpy(&size, blockLiteral, sizeof(size));
    return size_t(int64_t(size));
}

// Common path of the four enqueue forms; a form without events or local sizes passes zero counts
// and null pointers. The manager's result goes back to the kernel unchanged.
int enqueueBlock(void* queue, int flags, const _ndrange_t* ndrange, uint32_t numEvents,
                 void* const* waitList, void** retEvent, const void* blockInvoke,
                 const void* blockLiteral, uint32_t localSizeCount, const size_t* localSizes,
                 IDeviceCommandManager* manager, const CPUBlockToKernelMapper* mapper,
                 const void* runtimeHandle)
{
    // The lookup runs before the manager is checked, so an unknown block ends the group even in a
    // run that has no manager.
    const ICLDevBackendKernel_* kernel = mapBlock(mapper, blockInvoke);
    if (kernel == nullptr || manager == nullptr)
        return ENQUEUE_FAILURE;
    // The literal is first read here, after both checks, so a failed enqueue never touches it.
    // Mind the manager's parameter order: events come before the kernel, and the local sizes
    // before their count and the ND-range.
    return manager->EnqueueKernel(queue, flags, numEvents, waitList, retEvent, kernel, blockLiteral,
                                  blockLiteralSize(blockLiteral), localSizes,
                                  size_t(localSizeCount), ndrange, runtimeHandle);
}

// Shares mapBlock with the enqueue path, so a mere size query on an unknown block also ends the
// running group.
const ICLDevBackendKernelProporties* blockProperties(const void* blockInvoke,
                                                     const CPUBlockToKernelMapper* mapper)
{
    const ICLDevBackendKernel_* kernel = mapBlock(mapper, blockInvoke);
    return kernel == nullptr ? nullptr : kernel->GetKernelProporties();
}
} // namespace

extern "C"
{

    void* __ocl20_get_default_queue(IDeviceCommandManager* manager)
    {
        return manager == nullptr ? nullptr : manager->GetDefaultQueueForDevice();
    }

    int __ocl20_enqueue_kernel_basic(void* queue, int flags, const _ndrange_t* ndrange,
                                     const void* blockInvoke, const void* blockLiteral,
                                     IDeviceCommandManager* manager,
                                     const CPUBlockToKernelMapper* mapper,
                                     const void* runtimeHandle)
    {
        // Zero events with null pointers: the command waits for nothing and hands no event back.
        return enqueueBlock(queue, flags, ndrange, 0, nullptr, nullptr, blockInvoke, blockLiteral,
                            0, nullptr, manager, mapper, runtimeHandle);
    }

    int __ocl20_enqueue_kernel_localmem(void* queue, int flags, const _ndrange_t* ndrange,
                                        const void* blockInvoke, const void* blockLiteral,
                                        uint32_t localSizeCount, const size_t* localSizes,
                                        IDeviceCommandManager* manager,
                                        const CPUBlockToKernelMapper* mapper,
                                        const void* runtimeHandle)
    {
        // The sizes belong to the block's local-memory arguments, one each: a block with two such
        // arguments comes with a count of 2.
        return enqueueBlock(queue, flags, ndrange, 0, nullptr, nullptr, blockInvoke, blockLiteral,
                            localSizeCount, localSizes, manager, mapper, runtimeHandle);
    }

    int __ocl20_enqueue_kernel_events(void* queue, int flags, const _ndrange_t* ndrange,
                                      uint32_t numEvents, void* const* waitList, void** retEvent,
                                      const void* blockInvoke, const void* blockLiteral,
                                      IDeviceCommandManager* manager,
                                      const CPUBlockToKernelMapper* mapper,
                                      const void* runtimeHandle)
    {
        return enqueueBlock(queue, flags, ndrange, numEvents, waitList, retEvent, blockInvoke,
                            blockLiteral, 0, nullptr, manager, mapper, runtimeHandle);
    }

    int __ocl20_enqueue_kernel_events_localmem(
        void* queue, int flags, const _ndrange_t* ndrange, uint32_t numEvents,
        void* const* waitList, void** retEvent, const void* blockInvoke, const void* blockLiteral,
        uint32_t localSizeCount, const size_t* localSizes, IDeviceCommandManager* manager,
        const CPUBlockToKernelMapper* mapper, const void* runtimeHandle)
    {
        return enqueueBlock(queue, flags, ndrange, numEvents, waitList, retEvent, blockInvoke,
                            blockLiteral, localSizeCount, localSizes, manager, mapper,
                            runtimeHandle);
    }

    int __ocl20_enqueue_marker(void* queue, uint32_t numEvents, void* const* waitList,
                               void** retEvent, IDeviceCommandManager* manager)
    {
        // A marker has no block, so no mapper is involved and the only failure decided here is the
        // missing manager.
        return manager == nullptr ? ENQUEUE_FAILURE
                                  : manager->EnqueueMarker(queue, numEvents, waitList, retEvent);
    }

    int __ocl20_retain_event(void* event, IDeviceCommandManager* manager)
    {
        return manager == nullptr ? INVALID_EVENT : manager->RetainEvent(event);
    }

    int __ocl20_release_event(void* event, IDeviceCommandManager* manager)
    {
        return manager == nullptr ? INVALID_EVENT : manager->ReleaseEvent(event);
    }

    bool __ocl20_is_valid_event(void* event, IDeviceCommandManager* manager)
    {
        // Short-circuits: without a manager no event counts as valid, and the handle is not looked
        // at.
        return manager != nullptr && manager->IsValidEvent(event);
    }

    void* __ocl20_create_user_event(IDeviceCommandManager* manager)
    {
        // Only receives the manager's error code, which is not passed on; the kernel sees nothing
        // but the returned handle.
        int error = 0;
        return manager == nullptr ? nullptr : manager->CreateUserEvent(&error);
    }

    int __ocl20_set_user_event_status(void* event, int status, IDeviceCommandManager* manager)
    {
        return manager == nullptr ? INVALID_EVENT : manager->SetEventStatus(event, status);
    }

    void __ocl20_capture_event_profiling_info(void* event, clk_profiling_info name, void* value,
                                              IDeviceCommandManager* manager)
    {
        // Without a manager, value stays unwritten, and the void return gives the kernel no sign
        // of it.
        if (manager != nullptr)
            manager->CaptureEventProfilingInfo(event, name, value);
    }

    size_t __ocl20_get_kernel_wg_size(const void* blockInvoke, const void*, IDeviceCommandManager*,
                                      const CPUBlockToKernelMapper* mapper)
    {
        // The literal and the manager are part of the call's signature but unnamed, since the
        // invoke address alone finds the kernel.
        const ICLDevBackendKernelProporties* properties = blockProperties(blockInvoke, mapper);
        // The limit is worked out from the device's maximum group size and the private-memory
        // budget; 0 stands for a block without a kernel.
        return properties == nullptr
                   ? 0
                   : properties->GetMaxWorkGroupSize(properties->GetDeviceMaxWGSize(),
                                                     PRIVATE_MEMORY_BUDGET);
    }

    size_t __ocl20_get_kernel_preferred_wg_size_multiple(const void* blockInvoke, const void*,
                                                         IDeviceCommandManager*,
                                                         const CPUBlockToKernelMapper* mapper)
    {
        const ICLDevBackendKernelProporties* properties = blockProperties(blockInvoke, mapper);
        // The preferred multiple is the kernel's pack count, or 0 when the lookup gave no kernel.
        return properties == nullptr ? 0 : properties->GetKernelPackCount();
    }

} // extern "C"
