// SVM and USM commands of the execution module: copies, fills, maps, frees,
// migrations and advice on pointers. A pointer inside an allocation of the
// queue's context becomes a buffer command on the allocation at the pointer's
// offset; a pointer outside every allocation is system memory, which the host
// handles itself.

#include "execution_module.h"

#include "CheckedArithmetic.h"
#include "ContextModule.h"
#include "Kernel.h"
#include "Program.h"
#include "SharedBuffer.h"
#include "events_manager.h"
#include "kernel_commands.h"
#include "memory_commands.h"
#include "ocl_command_queue_base.h"
#include "svm_commands.h"

#include <cl_device_api.h>

#include <CL/cl_ext_zemyx.h>

#include <cstdint>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

namespace
{

// Distance in bytes from the allocation's start: a start of 0x1000 and a pointer of 0x1040 give
// 64. The pointer must not lie before the start, or the unsigned subtraction wraps to a huge
// offset.
size_t OffsetIn(const SharedBuffer& allocation, const void* pointer)
{
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(pointer) -
                               reinterpret_cast<uintptr_t>(allocation.GetAddress()));
}

/// True when [a, a + size) and [b, b + size) share a byte, without forming
/// sums that could wrap.
bool RangesOverlap(const void* a, const void* b, size_t size)
{
    // An empty range shares no byte with anything, so equal pointers with size 0 pass.
    if (size == 0)
        return false;
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    // Subtracting the smaller address from the larger cannot wrap. Addresses 100 and 108 with size
    // 8 differ by 8, which is not below 8, so they only touch; with size 9 they overlap. Equal
    // addresses differ by 0 and overlap for every nonzero size.
    return x < y ? y - x < size : x - y < size;
}

// Looks at the low 32 bits alone, so a larger value can pass by its low half. Callers pair it with
// an upper limit of 128, which turns such values away.
bool IsPowerOfTwo32(size_t value)
{
    const uint32_t low = static_cast<uint32_t>(value);
    // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, while 12 & 11
    // is 8. Zero needs its own test because it would pass the mask.
    return low != 0 && (low & (low - 1)) == 0;
}

/// The address a blocking USM free of the pointer's allocation looks for:
/// the allocation's start, or the pointer itself outside every allocation.
const void* ListedForm(const SharedPtr<USMBuffer>& allocation, const void* pointer)
{
    // Pointers into the same allocation all give the same entry, so a command that used an inner
    // address is still found by the allocation's start.
    return allocation ? allocation->GetAddress() : pointer;
}

/// True when [pointer, pointer + size) may be used: inside the allocation, or,
/// without one, a system range that does not wrap.
bool RangeIsUsable(const SharedBuffer* allocation, const void* pointer, size_t size)
{
    return allocation ? allocation->Holds(pointer, size) : RangeFitsAddressSpace(pointer, size);
}

/// Attaches, initialises and enqueues a command; destroys it on failure.
cl_int Launch(const SharedPtr<IOclCommandQueueBase>& queue, Command* command, cl_bool blocking,
              cl_uint numEvents, const cl_event* waitList, cl_event* event,
              Utils::ApiLogger* logger, std::vector<const void*> usmPointers = {})
{
    // The queue is attached before Init, and the pointer list is set before the command is
    // enqueued, since from then on it may already be running.
    command->AttachToCommandQueue(queue);
    const cl_int result = command->Init();
    if (result < 0)
    {
        // The command has not been enqueued yet, so this function still owns it and must destroy
        // it itself. After the enqueue call below, the command is no longer touched here.
        Command::Destroy(command);
        return result;
    }
    if (!usmPointers.empty())
        command->SetUsmPtrList(std::move(usmPointers));
    const cl_int enqueued =
        Command::EnqueueOrDestroy(command, blocking, numEvents, waitList, event, logger);
    // Negative codes are errors and pass through; anything else is flattened to CL_SUCCESS, so
    // callers can compare with that one value.
    return enqueued < 0 ? enqueued : CL_SUCCESS;
}

} // namespace

// Chooses by which ends have an allocation: both give a buffer copy, only the source a read into
// dst, only the destination a write from src, and neither a host copy.
Command* NewPointerCopyCommand(ocl_entry_points* entryPoints, SharedBuffer* srcAlloc,
                               SharedBuffer* dstAlloc, void* dst, const void* src, size_t size,
                               bool dependsOnEvents, cl_command_type type)
{
    if (!srcAlloc && !dstAlloc)
        return new RuntimeSVMMemcpyCommand(dst, src, size, dependsOnEvents, type);
    // An end outside every allocation has no origin; its 0 is a filler, because the command chosen
    // below takes that end as a plain pointer.
    const size_t srcOrigin[3] = {srcAlloc ? OffsetIn(*srcAlloc, src) : 0, 0, 0};
    const size_t dstOrigin[3] = {dstAlloc ? OffsetIn(*dstAlloc, dst) : 0, 0, 0};
    // The copy is linear, so it is described as one row in one slice: 256 bytes become {256, 1,
    // 1}.
    const size_t region[3] = {size, 1, 1};
    Command* command = nullptr;
    if (srcAlloc && dstAlloc)
        command = new CopyBufferCommand(entryPoints, srcAlloc, dstAlloc, srcOrigin, dstOrigin,
                                        region);
    else if (srcAlloc)
        command = new ReadBufferCommand(entryPoints, srcAlloc, srcOrigin, region, dst);
    else
        command = new WriteBufferCommand(entryPoints, false, dstAlloc, dstOrigin, region, src);
    // Replaces the buffer command's own type, so that the command reports the pointer operation
    // the application asked for. The host copy above got the type through its constructor.
    command->SetCommandType(type);
    return command;
}

Command* NewPointerFillCommand(ocl_entry_points* entryPoints, SharedBuffer* alloc, void* ptr,
                               const void* pattern, size_t patternSize, size_t size,
                               bool dependsOnEvents, cl_command_type type)
{
    // Without an allocation there is no buffer to fill and no offset to compute, so the host
    // command works on the raw pointer.
    if (!alloc)
        return new RuntimeSVMMemFillCommand(ptr, pattern, patternSize, size, dependsOnEvents,
                                            type);
    Command* command = new FillBufferCommand(entryPoints, alloc, pattern, patternSize,
                                             OffsetIn(*alloc, ptr), size);
    // As with copies, the buffer fill must report the type of the SVM or USM call, not that of a
    // buffer fill.
    command->SetCommandType(type);
    return command;
}

cl_int ExecutionModule::CheckEventList(const SharedPtr<IOclCommandQueueBase>& queue,
                                       cl_uint numEvents, const cl_event* waitList)
{
    (void)queue;
    // Every kind of bad list gives the same error code, which is why callers test against
    // CL_SUCCESS and return that code themselves.
    return m_pEventsManager->IsValidEventList(numEvents, waitList) ? CL_SUCCESS
                                                                   : CL_INVALID_EVENT_WAIT_LIST;
}

// ---------------------------------------------------------------------------
// SVM
// ---------------------------------------------------------------------------

cl_int ExecutionModule::EnqueueSVMFree(cl_command_queue queue, cl_uint numPointers,
                                       void** pointers, SVMFreeCallback callback, void* userData,
                                       cl_uint numEvents, const cl_event* waitList,
                                       cl_event* event, Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    // Count and array must be given together or both left out. A count of 0 with a null array is
    // accepted and enqueues a free of nothing; 0 with an array, or 3 without one, is refused.
    if ((numPointers != 0) != (pointers != nullptr))
        return CL_INVALID_VALUE;
    // The list is copied now because the command runs later, when the application may have reused
    // its array.
    std::vector<void*> list;
    if (numPointers != 0)
        list.assign(pointers, pointers + numPointers);
    // One null entry refuses the whole call before a command exists, so no part of the list is
    // freed.
    for (void* pointer : list)
        if (pointer == nullptr)
            return CL_INVALID_VALUE;
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    // The free never blocks. Whether the pointers belong to the context is not checked here; they
    // go to the command as given.
    return Launch(hostQueue, new SVMFreeCommand(std::move(list), callback, userData, numEvents != 0),
                  CL_FALSE, numEvents, waitList, event, logger);
}

// Checks a copy and hands back the allocation of each end through the last two parameters. A null
// allocation on success means system memory. The outputs are set only once the pointers, queue and
// overlap have passed.
cl_int ExecutionModule::CheckSVMMemcpyParams(const SharedPtr<IOclCommandQueueBase>& queue,
                                             void* dst, const void* src, size_t size,
                                             SharedPtr<SVMBuffer>& dstAlloc,
                                             SharedPtr<SVMBuffer>& srcAlloc)
{
    // Null pointers are tested before the queue, so a call with both wrong reports
    // CL_INVALID_VALUE.
    if (dst == nullptr || src == nullptr)
        return CL_INVALID_VALUE;
    if (!queue)
        return CL_INVALID_COMMAND_QUEUE;
    if (RangesOverlap(dst, src, size))
        return CL_MEM_COPY_OVERLAP;
    const SharedPtr<Context>& context = queue->GetContext();
    // The lookup uses the first address alone, so a range that starts inside an allocation can
    // still run past its end; the range test below catches that.
    dstAlloc = context->GetSVMBufferContainingAddr(dst);
    srcAlloc = context->GetSVMBufferContainingAddr(src);
    if (!RangeIsUsable(dstAlloc.GetPtr(), dst, size) ||
        !RangeIsUsable(srcAlloc.GetPtr(), src, size))
        return CL_INVALID_VALUE;
    return CL_SUCCESS;
}

cl_int ExecutionModule::EnqueueSVMMemcpy(cl_command_queue queue, cl_bool blocking, void* dst,
                                         const void* src, size_t size, cl_uint numEvents,
                                         const cl_event* waitList, cl_event* event,
                                         Utils::ApiLogger* logger)
{
    // A null result is not tested here because the parameter check does it, after its test for
    // null pointers.
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    SharedPtr<SVMBuffer> dstAlloc;
    SharedPtr<SVMBuffer> srcAlloc;
    cl_int result = CheckSVMMemcpyParams(hostQueue, dst, src, size, dstAlloc, srcAlloc);
    if (result < 0)
        return result;
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    // The library kernel is tried first. Whatever makes it fail is not reported: the call goes on
    // to the ordinary command, which must therefore be able to do every copy that passed the
    // checks.
    if (m_bEnableParallelCopy &&
        EnqueueLibraryCopy(hostQueue, dst, src, size, true, false, true, false, blocking,
                           numEvents, waitList, event, logger, CL_COMMAND_SVM_MEMCPY) == CL_SUCCESS)
        return CL_SUCCESS;

    // The type is the same as on the library path, so the event looks alike whichever way the copy
    // is done.
    Command* command = NewPointerCopyCommand(m_pOclEntryPoints, srcAlloc.GetPtr(),
                                             dstAlloc.GetPtr(), dst, src, size, numEvents != 0,
                                             CL_COMMAND_SVM_MEMCPY);
    return Launch(hostQueue, command, blocking, numEvents, waitList, event, logger);
}

// Tries to fill with a library kernel, which can only repeat a single byte. Any failure, including
// a fill that does not suit the kernel, is an ordinary outcome: both callers then use a pointer
// fill command. They have already checked pointer, pattern and range.
cl_int ExecutionModule::EnqueueLibrarySet(const SharedPtr<IOclCommandQueueBase>& queue, void* ptr,
                                          const void* pattern, size_t patternSize, size_t size,
                                          bool isSvm, bool isUsm, cl_uint numEvents,
                                          const cl_event* waitList, cl_event* event,
                                          Utils::ApiLogger* logger, cl_command_type type)
{
    // Fills under 512 bytes are left to the caller's other path: 511 is refused, 512 goes on.
    if (size < 512)
        return CL_INVALID_VALUE;
    const auto* bytes = static_cast<const unsigned char*>(pattern);
    // The pattern must be one byte repeated: {7, 7, 7, 7} passes with the value 7, while {1, 0, 0,
    // 0} is refused at its second byte. A pattern of one byte skips the loop.
    for (size_t i = 1; i < patternSize; ++i)
        if (bytes[i] != bytes[0])
            return CL_INVALID_VALUE;
    const unsigned char value = bytes[0];
    const SharedPtr<Context>& context = queue->GetContext();
    // Zero has a kernel of its own, so the byte picks the kernel by name.
    SharedPtr<Kernel> kernel =
        m_pContextModule->GetLibraryKernel(context.GetPtr(), value != 0 ? "set" : "set_zero");
    if (!kernel)
        return CL_OUT_OF_RESOURCES;
    // A kernel from another context must not run on this queue, so the two context ids have to
    // match.
    if (!kernel->GetContext() || kernel->GetContext()->GetId() != queue->GetContextId())
        return CL_INVALID_CONTEXT;
    // The flags tell the kernel argument whether the pointer is SVM or USM; each caller sets
    // exactly one of them.
    if (kernel->SetKernelArg(0, sizeof(void*), ptr, isSvm, isUsm) < 0)
        return CL_INVALID_VALUE;
    // The byte is passed only to a kernel that takes a second argument, so one with the
    // destination alone works without it.
    if (kernel->GetKernelArgsCount() == 2 && kernel->SetKernelArg(1, 1, &value, false, false) < 0)
        return CL_INVALID_VALUE;

    // The range has one work item per byte to fill: a fill of 4096 bytes runs 4096 items.
    const size_t globalSize[1] = {size};
    auto* command =
        NDRangeKernelCommand::Create(m_pOclEntryPoints, kernel, 1, nullptr, globalSize, nullptr);
    // Follows the same order as Launch: attach, initialise, list the USM pointers, enqueue. The
    // type is set before Init.
    command->AttachToCommandQueue(queue);
    command->SetCommandType(type);
    cl_int result = command->Init();
    if (result < 0)
    {
        // Nothing has been enqueued, so destroying the command here lets the caller enqueue its
        // own fill without the work being done twice.
        Command::Destroy(command);
        return result;
    }
    // Lists the pointer so that a blocking USM free can find this command. The allocation is
    // looked up again because only the raw pointer was passed in; SVM fills list nothing.
    if (isUsm)
        command->SetUsmPtrList({ListedForm(context->GetUSMBufferContainingAddr(ptr), ptr)});
    result = Command::EnqueueOrDestroy(command, CL_FALSE, numEvents, waitList, event, logger);
    return result < 0 ? result : CL_SUCCESS;
}

// Checks a fill and returns the allocation through the last parameter, null for system memory. The
// queue is used without a test, so the caller must have checked it.
cl_int ExecutionModule::CheckSVMMemFillParams(const SharedPtr<IOclCommandQueueBase>& queue,
                                              void* ptr, const void* pattern, size_t patternSize,
                                              size_t size, SharedPtr<SVMBuffer>& alloc)
{
    // The order matters: the power of two test turns away a pattern size of 0 before it can divide
    // the size. It also makes the mask valid: for 16 the mask is 15, so an address ending in 0x8
    // is misaligned. A size of 40 leaves 8 over and is refused.
    if (ptr == nullptr || pattern == nullptr || !IsPowerOfTwo32(patternSize) ||
        patternSize > 128 || size % patternSize != 0 ||
        (reinterpret_cast<uintptr_t>(ptr) & (patternSize - 1)) != 0)
        return CL_INVALID_VALUE;
    alloc = queue->GetContext()->GetSVMBufferContainingAddr(ptr);
    // Covers the whole range, since the lookup above only proved where its first byte lies.
    if (!RangeIsUsable(alloc.GetPtr(), ptr, size))
        return CL_INVALID_VALUE;
    return CL_SUCCESS;
}

cl_int ExecutionModule::EnqueueSVMMemFill(cl_command_queue queue, void* ptr, const void* pattern,
                                          size_t patternSize, size_t size, cl_uint numEvents,
                                          const cl_event* waitList, cl_event* event,
                                          Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    // The wait list is checked before the fill's own parameters, so when both are wrong the wait
    // list error is returned. The SVM copy does it the other way round.
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    SharedPtr<SVMBuffer> alloc;
    const cl_int result = CheckSVMMemFillParams(hostQueue, ptr, pattern, patternSize, size, alloc);
    if (result < 0)
        return result;
    // The fill never blocks. If the kernel does not take it, for instance because the pattern
    // mixes bytes, the pointer fill below does the work.
    if (m_bEnableParallelCopy &&
        EnqueueLibrarySet(hostQueue, ptr, pattern, patternSize, size, true, false, numEvents,
                          waitList, event, logger, CL_COMMAND_SVM_MEMFILL) == CL_SUCCESS)
        return CL_SUCCESS;
    Command* command = NewPointerFillCommand(m_pOclEntryPoints, alloc.GetPtr(), ptr, pattern,
                                             patternSize, size, numEvents != 0,
                                             CL_COMMAND_SVM_MEMFILL);
    return Launch(hostQueue, command, CL_FALSE, numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueSVMMap(cl_command_queue queue, cl_bool blocking,
                                      cl_map_flags flags, void* ptr, size_t size,
                                      cl_uint numEvents, const cl_event* waitList,
                                      cl_event* event, Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    // Unlike copies and fills, a map of zero bytes is an error.
    if (ptr == nullptr || size == 0 || !MemoryObject::MapFlagsWellFormed(flags))
        return CL_INVALID_VALUE;
    SharedPtr<SVMBuffer> alloc = hostQueue->GetContext()->GetSVMBufferContainingAddr(ptr);
    Command* command = nullptr;
    if (alloc)
    {
        // A range that starts in the allocation but leaves it is refused, not treated as system
        // memory.
        if (!alloc->Holds(ptr, size))
            return CL_INVALID_VALUE;
        // The map command works on the buffer, so the pointer is turned into an offset within the
        // allocation.
        command = new MapBufferCommand(m_pOclEntryPoints, alloc.GetPtr(), flags,
                                       OffsetIn(*alloc, ptr), size);
        command->SetCommandType(CL_COMMAND_SVM_MAP);
    }
    else
        command = new RuntimeNoopCommand(CL_COMMAND_SVM_MAP, numEvents != 0);
    // For system memory the command does no work, yet it still goes through the queue, so the wait
    // list, the event and blocking behave as for a real map.
    return Launch(hostQueue, command, blocking, numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueSVMUnmap(cl_command_queue queue, void* ptr, cl_uint numEvents,
                                        const cl_event* waitList, cl_event* event,
                                        Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    if (ptr == nullptr)
        return CL_INVALID_VALUE;
    // Any address inside the allocation finds it. No size is passed to an unmap, so there is no
    // range to check.
    SharedPtr<SVMBuffer> alloc = hostQueue->GetContext()->GetSVMBufferContainingAddr(ptr);
    Command* command = nullptr;
    if (alloc)
    {
        // The command gets the pointer itself, not an offset, along with the allocation it belongs
        // to.
        command = new UnmapMemObjectCommand(m_pOclEntryPoints, alloc.GetPtr(), ptr);
        command->SetCommandType(CL_COMMAND_SVM_UNMAP);
    }
    else
        command = new RuntimeNoopCommand(CL_COMMAND_SVM_UNMAP, numEvents != 0);
    return Launch(hostQueue, command, CL_FALSE, numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueSVMMigrateMem(cl_command_queue queue, cl_uint numPointers,
                                             const void** pointers, const size_t* sizes,
                                             cl_mem_migration_flags flags, cl_uint numEvents,
                                             const cl_event* waitList, cl_event* event,
                                             Utils::ApiLogger* logger)
{
    // The list and its count must agree before anything else is looked at, even the queue. The
    // entries themselves are checked at the end.
    if ((waitList == nullptr) != (numEvents == 0))
        return CL_INVALID_EVENT_WAIT_LIST;
    if (numPointers == 0 || pointers == nullptr)
        return CL_INVALID_VALUE;
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    // Only the two standard migration flags may be set, alone or together. No flag at all is
    // accepted too.
    if ((flags & ~cl_mem_migration_flags(CL_MIGRATE_MEM_OBJECT_HOST |
                                         CL_MIGRATE_MEM_OBJECT_CONTENT_UNDEFINED)) != 0)
        return CL_INVALID_VALUE;
    // Every range must lie in an SVM allocation of the queue's context; all
    // memory is the host's, so nothing moves.
    const SharedPtr<Context>& context = hostQueue->GetContext();
    for (cl_uint i = 0; i < numPointers; ++i)
    {
        // Without sizes it is enough that the pointer lies in an allocation; with sizes, each
        // range must fit in its own. System memory is refused here, unlike in copies, fills and
        // maps.
        SharedPtr<SVMBuffer> alloc = context->GetSVMBufferContainingAddr(pointers[i]);
        if (!alloc || (sizes != nullptr && !alloc->Holds(pointers[i], sizes[i])))
            return CL_INVALID_VALUE;
    }
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    // Once the ranges are proved, the command only carries the wait list and the event through the
    // queue.
    return Launch(hostQueue, new RuntimeNoopCommand(CL_COMMAND_SVM_MIGRATE_MEM, numEvents != 0),
                  CL_FALSE, numEvents, waitList, event, logger);
}

// ---------------------------------------------------------------------------
// USM
// ---------------------------------------------------------------------------

bool ExecutionModule::CanAccessUSM(const SharedPtr<IOclCommandQueueBase>& queue,
                                   const SharedPtr<USMBuffer>& alloc)
{
    // Decides whether the queue's device may use the memory. A null allocation stands for system
    // memory and needs the device's system memory capability.
    const SharedPtr<FissionableDevice>& device = queue->GetDevice();
    if (!device)
        return false;
    if (alloc)
    {
        // An allocation is open to its own device, to every device when it has no owner, and to
        // any device that reports the cross-device capability. With owner A, a queue on device B
        // passes only through that capability.
        const cl_device_id owner = alloc->GetDevice();
        return device->GetUSMCapabilities(CL_DEVICE_CROSS_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX) !=
                   0 ||
               owner == nullptr || owner == device->GetHandle();
    }
    return device->GetUSMCapabilities(CL_DEVICE_SHARED_SYSTEM_MEM_CAPABILITIES_ZEMYX) != 0;
}

// The shared path of memset and pattern fill. Callers have already refused a null destination and
// a malformed pattern; queue, wait list, range and device access are checked here.
cl_int ExecutionModule::EnqueueUSMFillCommon(cl_command_queue queue, void* dst,
                                             const void* pattern, size_t patternSize, size_t size,
                                             cl_uint numEvents, const cl_event* waitList,
                                             cl_event* event, Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    SharedPtr<USMBuffer> alloc = hostQueue->GetContext()->GetUSMBufferContainingAddr(dst);
    if (!RangeIsUsable(alloc.GetPtr(), dst, size))
        return CL_INVALID_VALUE;
    // A null allocation is passed on too, so filling system memory needs the device's capability
    // for it.
    if (!CanAccessUSM(hostQueue, alloc))
        return CL_INVALID_VALUE;
    // A fill of nothing that asked for an event still reports one.
    if (size == 0)
        return Launch(hostQueue, new RuntimeNoopCommand(CL_COMMAND_MEMFILL_ZEMYX, numEvents != 0),
                      CL_FALSE, numEvents, waitList, event, logger);
    // The kernel path lists the destination for a blocking free by itself, so returning at once
    // loses nothing.
    if (m_bEnableParallelCopy &&
        EnqueueLibrarySet(hostQueue, dst, pattern, patternSize, size, false, true, numEvents,
                          waitList, event, logger, CL_COMMAND_MEMFILL_ZEMYX) == CL_SUCCESS)
        return CL_SUCCESS;
    Command* command = NewPointerFillCommand(m_pOclEntryPoints, alloc.GetPtr(), dst, pattern,
                                             patternSize, size, numEvents != 0,
                                             CL_COMMAND_MEMFILL_ZEMYX);
    // The destination is listed as its allocation's start, or as the pointer itself for system
    // memory, for a blocking free to look up.
    return Launch(hostQueue, command, CL_FALSE, numEvents, waitList, event, logger,
                  {ListedForm(alloc, dst)});
}

cl_int ExecutionModule::EnqueueUSMMemset(cl_command_queue queue, void* dst, cl_int value,
                                         size_t size, cl_uint numEvents, const cl_event* waitList,
                                         cl_event* event, Utils::ApiLogger* logger)
{
    if (dst == nullptr)
        return CL_INVALID_VALUE;
    // With nothing to fill and no event to report there is nothing to enqueue. With an event the
    // call goes on and gets a command without work.
    if (size == 0 && event == nullptr)
        return CL_SUCCESS;
    // Only the low byte of the value counts, as with the C memset: 0x1FF fills with 0xFF.
    const unsigned char byte = static_cast<unsigned char>(value);
    return EnqueueUSMFillCommon(queue, dst, &byte, 1, size, numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueUSMMemFill(cl_command_queue queue, void* dst, const void* pattern,
                                          size_t patternSize, size_t size, cl_uint numEvents,
                                          const cl_event* waitList, cl_event* event,
                                          Utils::ApiLogger* logger)
{
    // The test for 0 comes first, because a pattern size of 0 would break both the mask and the
    // division. A size of 3 may pass those two by chance but fails as no power of two: 3 & 2 is 2.
    if (dst == nullptr || patternSize == 0 ||
        (reinterpret_cast<uintptr_t>(dst) & (patternSize - 1)) != 0 || pattern == nullptr ||
        size % patternSize != 0 || !IsPowerOfTwo32(patternSize) || patternSize > 128)
        return CL_INVALID_VALUE;
    if (size == 0 && event == nullptr)
        return CL_SUCCESS;
    return EnqueueUSMFillCommon(queue, dst, pattern, patternSize, size, numEvents, waitList, event,
                                logger);
}

cl_int ExecutionModule::EnqueueUSMMemcpy(cl_command_queue queue, cl_bool blocking, void* dst,
                                         const void* src, size_t size, cl_uint numEvents,
                                         const cl_event* waitList, cl_event* event,
                                         Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    // A null pointer gives CL_INVALID_MEM_OBJECT here, where the SVM copy gives CL_INVALID_VALUE.
    if (dst == nullptr || src == nullptr)
        return CL_INVALID_MEM_OBJECT;
    if (RangesOverlap(dst, src, size))
        return CL_MEM_COPY_OVERLAP;
    const SharedPtr<Context>& context = hostQueue->GetContext();
    // Each end is looked up by itself, so one may be in an allocation and the other in system
    // memory.
    SharedPtr<USMBuffer> srcAlloc = context->GetUSMBufferContainingAddr(src);
    SharedPtr<USMBuffer> dstAlloc = context->GetUSMBufferContainingAddr(dst);
    if (!RangeIsUsable(srcAlloc.GetPtr(), src, size) ||
        !RangeIsUsable(dstAlloc.GetPtr(), dst, size))
        return CL_INVALID_VALUE;
    // Device access is tested only for ends that lie in an allocation. An end in system memory
    // passes without the system memory capability, which a USM fill does demand.
    if ((srcAlloc && !CanAccessUSM(hostQueue, srcAlloc)) ||
        (dstAlloc && !CanAccessUSM(hostQueue, dstAlloc)))
        return CL_INVALID_VALUE;
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    // As in the SVM copy, a failure of the library kernel is dropped and the ordinary command is
    // enqueued in its place.
    if (m_bEnableParallelCopy &&
        EnqueueLibraryCopy(hostQueue, dst, src, size, false, true, false, true, blocking,
                           numEvents, waitList, event, logger,
                           CL_COMMAND_MEMCPY_ZEMYX) == CL_SUCCESS)
        return CL_SUCCESS;

    Command* command = NewPointerCopyCommand(m_pOclEntryPoints, srcAlloc.GetPtr(),
                                             dstAlloc.GetPtr(), dst, src, size, numEvents != 0,
                                             CL_COMMAND_MEMCPY_ZEMYX);
    // Only a copy that may still be running after the call lists its two ends for a blocking free.
    // A blocking copy leaves the list empty, and Launch then sets none.
    std::vector<const void*> listed;
    if (!blocking)
        listed = {ListedForm(srcAlloc, src), ListedForm(dstAlloc, dst)};
    return Launch(hostQueue, command, blocking, numEvents, waitList, event, logger,
                  std::move(listed));
}

cl_int ExecutionModule::EnqueueUSMMigrateMem(cl_command_queue queue, const void* ptr, size_t size,
                                             cl_mem_migration_flags flags, cl_uint numEvents,
                                             const cl_event* waitList, cl_event* event,
                                             Utils::ApiLogger* logger)
{
    // The flags are unsigned, so one comparison accepts exactly 1 to 3: 3 gives 2 and passes, 4
    // gives 3 and fails, and 0 wraps to the largest value and fails.
    if (ptr == nullptr || size == 0 || flags - 1 > 2)
        return CL_INVALID_VALUE;
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    SharedPtr<USMBuffer> alloc = hostQueue->GetContext()->GetUSMBufferContainingAddr(ptr);
    // Runs before the allocation is tested for null, so system memory is first measured against
    // the device's capability and then refused below in any case.
    if (!CanAccessUSM(hostQueue, alloc))
        return CL_INVALID_VALUE;
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    // Only a shared allocation migrates, and all of the range must lie in it.
    if (!alloc || !alloc->Holds(ptr, size) || alloc->GetAllocType() != CL_MEM_TYPE_SHARED_ZEMYX)
        return CL_INVALID_VALUE;
    // Nothing is moved, but the command is listed under its allocation, so a blocking free can
    // find it while it is pending.
    return Launch(hostQueue, new RuntimeNoopCommand(CL_COMMAND_MIGRATEMEM_ZEMYX, numEvents != 0),
                  CL_FALSE, numEvents, waitList, event, logger, {ListedForm(alloc, ptr)});
}

cl_int ExecutionModule::EnqueueUSMMemAdvise(cl_command_queue queue, const void* ptr, size_t size,
                                            cl_mem_advice_zemyx advice, cl_uint numEvents,
                                            const cl_event* waitList, cl_event* event,
                                            Utils::ApiLogger* logger)
{
    if (ptr == nullptr || size == 0)
        return CL_INVALID_VALUE;
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    SharedPtr<USMBuffer> alloc = hostQueue->GetContext()->GetUSMBufferContainingAddr(ptr);
    if (!CanAccessUSM(hostQueue, alloc))
        return CL_INVALID_VALUE;
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    // Advice of 0 is refused only after queue, access and wait list have passed, so their errors
    // are reported first. Other values are not told apart.
    if (advice == 0)
        return CL_INVALID_VALUE;
    // The range must lie in one allocation, but unlike migration any allocation type will do.
    if (!alloc || !alloc->Holds(ptr, size))
        return CL_INVALID_VALUE;
    // The advice itself is not handed to the command, which only takes part in ordering and
    // reports its type.
    return Launch(hostQueue, new RuntimeNoopCommand(CL_COMMAND_MEMADVISE_ZEMYX, numEvents != 0),
                  CL_FALSE, numEvents, waitList, event, logger, {ListedForm(alloc, ptr)});
}

// ---------------------------------------------------------------------------
// Program global variables
// ---------------------------------------------------------------------------

cl_int ExecutionModule::EnqueueGlobalVariableCopy(cl_command_queue queue, cl_program program,
                                                  const char* name, bool blocking, size_t size,
                                                  size_t offset, void* hostPtr, bool read,
                                                  cl_uint numEvents, const cl_event* waitList,
                                                  cl_event* event, Utils::ApiLogger* logger)
{
    if (name == nullptr || hostPtr == nullptr)
        return CL_INVALID_VALUE;
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    if (CheckEventList(hostQueue, numEvents, waitList) != CL_SUCCESS)
        return CL_INVALID_EVENT_WAIT_LIST;
    cl_prog_gv record{};
    // Fills the record with the variable's storage address, size and access mode on this queue's
    // device. The checks below depend on it, so a failed lookup must return first.
    cl_int result = m_pContextModule->GetDeviceGlobalVariablePointer(
        hostQueue->GetDevice()->GetHandle(), program, name, nullptr, nullptr, &record);
    if (result < 0)
        return result;
    // Of the modes 0 to 3, mode 1 allows reading only, 2 writing only, 3 both and 0 neither. For a
    // read, clearing bit 2 leaves 0 for modes 0 and 2; for a write, 2 and 3 reach the limit.
    const bool allowed = read ? (record.host_access_mode & ~2u) != 0 : record.host_access_mode >= 2;
    if (!allowed)
        return CL_INVALID_OPERATION;
    // Both ends are checked: offset and size against the variable's own size, and the host range
    // against the address space. The address below may be formed only after this.
    if (!RangeFits(offset, size, record.size) || !RangeFitsAddressSpace(hostPtr, size))
        return CL_INVALID_VALUE;
    char* variable = static_cast<char*>(record.pointer) + offset;
    // The command shares ownership of the program, because the variable's storage must outlast a
    // copy that runs after this call returns.
    const SharedPtr<Program> owner = m_pContextModule->GetProgram(program);
    // The direction decides which pointer is the destination: a read copies from the variable to
    // host memory, a write the other way, each with its own type.
    Command* command =
        read ? new GlobalVariableCopyCommand(owner, hostPtr, variable, size, numEvents != 0,
                                             CL_COMMAND_READ_GLOBAL_VARIABLE_ZEMYX)
             : new GlobalVariableCopyCommand(owner, variable, hostPtr, size, numEvents != 0,
                                             CL_COMMAND_WRITE_GLOBAL_VARIABLE_ZEMYX);
    return Launch(hostQueue, command, blocking ? CL_TRUE : CL_FALSE, numEvents, waitList, event,
                  logger);
}

cl_int ExecutionModule::EnqueueReadGlobalVariable(cl_command_queue queue, cl_program program,
                                                  const char* name, bool blocking, size_t size,
                                                  size_t offset, void* ptr, cl_uint numEvents,
                                                  const cl_event* waitList, cl_event* event,
                                                  Utils::ApiLogger* logger)
{
    // Passes true for a read, which makes ptr the destination and asks for read access to the
    // variable.
    return EnqueueGlobalVariableCopy(queue, program, name, blocking, size, offset, ptr, true,
                                     numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueWriteGlobalVariable(cl_command_queue queue, cl_program program,
                                                   const char* name, bool blocking, size_t size,
                                                   size_t offset, const void* ptr,
                                                   cl_uint numEvents, const cl_event* waitList,
                                                   cl_event* event, Utils::ApiLogger* logger)
{
    // Dropping const is needed only to share the signature. With read false the pointer becomes
    // the source of the copy, so the application's memory is not written.
    return EnqueueGlobalVariableCopy(queue, program, name, blocking, size, offset,
                                     const_cast<void*>(ptr), false, numEvents, waitList, event,
                                     logger);
}

} // namespace Zemyx::OpenCL::Framework
