// The execution module's buffer operations: reads, writes, rectangles, fills,
// copies, maps, unmaps and migrations, each checking its arguments in a fixed
// order before it builds one command.
//
// Every size, offset, origin, region and pitch comes from the application and
// ends in a memcpy on a device worker, so every sum and product over them is
// checked without wrap-around before anything is built.

#include "execution_module.h"

#include "CheckedArithmetic.h"
#include "ClErrorCodes.h"
#include "ContextModule.h"
#include "GenericMemObj.h"
#include "Kernel.h"
#include "kernel_commands.h"
#include "events_manager.h"
#include "memory_commands.h"
#include "ocl_command_queue_base.h"
#include "svm_commands.h"

#include <cstdint>

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// A write above this many bytes without a wait list is not staged: a
/// blocking one waits for the device instead of copying the data twice.
constexpr size_t kLargeWriteBytes = 1048576;

/// Below this many bytes a copy is not worth a kernel launch.
constexpr size_t kLibraryCopyMinimumBytes = 512;

// Either bit on the buffer's flags is enough to refuse, and the caller gets CL_INVALID_OPERATION.
// Plain and rectangular reads test the first mask, writes the second; maps use neither and go
// through the object's ValidateMapFlags instead.
constexpr cl_mem_flags kHostReadRefused = CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_NO_ACCESS;
constexpr cl_mem_flags kHostWriteRefused = CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS;

// The pointer and the count must agree: null with 0, or non-null with at least 1. The events
// themselves are not looked at here.
cl_int CheckWaitList(cl_uint numEvents, const cl_event* waitList)
{
    if ((waitList == nullptr && numEvents > 0) || (waitList != nullptr && numEvents == 0))
        return CL_INVALID_EVENT_WAIT_LIST;
    return CL_SUCCESS;
}

/// -13 when a sub-buffer's placement does not suit the queue's device.
cl_int CheckSubBufferPlacement(const MemoryObject& object, const IOclCommandQueueBase& queue)
{
    // A buffer without a parent passes on every device; only a sub-buffer has a placement that can
    // fail to suit one.
    if (object.GetParent() && !object.IsSupportedByDevice(queue.GetDevice()))
        return CL_MISALIGNED_SUB_BUFFER_OFFSET;
    return CL_SUCCESS;
}

/// The pitch rules of a rectangular transfer or copy. Two sides (buffer and
/// host, or source and destination) share one region {bytes, rows, slices};
/// a pitch of 0 was not given. The given pitches are tested in the order
/// first row, second row, first slice, second slice; then each missing pitch
/// takes its default: row = region[0], slice = region[1] × row.
cl_int DefaultRectPitches(const size_t* region, size_t& firstRow, size_t& firstSlice,
                          size_t& secondRow, size_t& secondSlice)
{
    // An empty region is refused whatever the OpenCL version, unlike the plain transfers, which go
    // through CheckZeroSize. Testing it first also means that a default pitch taken from the
    // region below cannot be 0.
    if (region[0] == 0 || region[1] == 0 || region[2] == 0)
        return CL_INVALID_VALUE;
    // Rows may be padded but may not run into each other. With a region of 64 bytes per row, a row
    // pitch of 32 is refused, while 64 and 80 pass; 0 skips the test because it still stands for
    // "not given".
    if ((firstRow != 0 && firstRow < region[0]) || (secondRow != 0 && secondRow < region[0]))
        return CL_INVALID_VALUE;
    // A slice pitch is compared with the row pitch as passed; a product that
    // does not fit in size_t is larger than any slice pitch.
    const size_t rows[2] = {firstRow, secondRow};
    // These are copies of the pitches as passed. They stay unchanged while the loop further down
    // writes the defaults through the references.
    const size_t slices[2] = {firstSlice, secondSlice};
    for (int i = 0; i < 2; ++i)
    {
        size_t minimum = 0;
        // With region[1] = 4 and a row pitch of 64 the minimum is 256, so a slice pitch of 200 is
        // refused and 256 passes. A slice pitch of 0 is skipped and gets its default below.
        if (slices[i] != 0 && (!CheckedMul(region[1], rows[i], minimum) || slices[i] < minimum))
            return CL_INVALID_VALUE;
    }
    // The pointers lead to the caller's own variables, so the defaults reach the bounds checks and
    // the command that the caller builds afterwards.
    size_t* rowPitches[2] = {&firstRow, &secondRow};
    size_t* slicePitches[2] = {&firstSlice, &secondSlice};
    for (int i = 0; i < 2; ++i)
    {
        // The row pitch must be settled before the slice pitch, whose default is computed from it.
        // For region {64, 4, 2} with no pitches given, the row becomes 64 and then the slice 4 ×
        // 64 = 256.
        if (*rowPitches[i] == 0)
            *rowPitches[i] = region[0];
        // A default that does not fit in size_t is an error, not a wrapped value. By then other
        // pitches may already have been overwritten, so after a failure the caller must not use
        // any of them.
        if (*slicePitches[i] == 0 && !CheckedMul(region[1], *rowPitches[i], *slicePitches[i]))
            return CL_INVALID_VALUE;
    }
    return CL_SUCCESS;
}

/// The buffer an object lies in (itself unless it is a sub-buffer) and the
/// object's byte offset there.
const MemoryObject* RootBuffer(const MemoryObject& object, size_t& offset)
{
    // A buffer without a parent answers with itself and offset 0. A sub-buffer and its parent
    // therefore resolve to the same pointer, which is what makes their byte positions comparable.
    // One level of parent is followed.
    offset = object.GetParent() ? object.GetParentOffset() : 0;
    return object.GetParent() ? object.GetParent().GetPtr() : &object;
}

/// Two different objects that are windows of one buffer overlap when their
/// byte spans there do. `srcStart`/`srcEnd` and `dstStart`/`dstEnd` are in
/// each object's own bytes.
bool RelatedObjectsOverlap(const MemoryObject& source, size_t srcStart, size_t srcEnd,
                           const MemoryObject& destination, size_t dstStart, size_t dstEnd)
{
    // Both spans are moved into the root buffer's bytes before they are compared. Bytes 4000 to
    // 4100 of a buffer and bytes 0 to 16 of its sub-buffer at offset 4096 become 4000–4100 and
    // 4096–4112: 4000 < 4112 and 4096 < 4100, so they overlap.
    size_t srcOffset = 0;
    size_t dstOffset = 0;
    // Identity of the root is decided by address. Objects with different roots have no common byte
    // positions to compare, so the offsets mean nothing together and the answer is no overlap.
    if (RootBuffer(source, srcOffset) != RootBuffer(destination, dstOffset))
        return false;
    // An empty span shares no byte with anything, but the comparison below would not see that: an
    // empty span at 10 against 0–20 gives 10 < 20 and 0 < 10, which reads as an overlap.
    if (srcStart == srcEnd || dstStart == dstEnd)
        return false;
    // Both spans were bounded by their objects, which lie inside the root
    // buffer: the sums cannot wrap.
    return srcOffset + srcStart < dstOffset + dstEnd && dstOffset + dstStart < srcOffset + srcEnd;
}
} // namespace

// ---------------------------------------------------------------------------
// Common steps
// ---------------------------------------------------------------------------

cl_int ExecutionModule::ResolveQueueAndBuffer(cl_command_queue queue, cl_mem buffer,
                                              SharedPtr<IOclCommandQueueBase>& queueOut,
                                              SharedPtr<MemoryObject>& bufferOut)
{
    // The queue is resolved before the buffer, so when both handles are bad the queue's error is
    // reported. The outputs may already be filled when a later step fails; callers use them only
    // after CL_SUCCESS.
    queueOut = GetHostCommandQueue(queue);
    if (!queueOut)
        return CL_INVALID_COMMAND_QUEUE;
    bufferOut = m_pContextModule->GetMemoryObject(buffer);
    // A handle that resolves to an image is refused just like one that resolves to nothing,
    // because everything after this step treats the object as a linear range of bytes.
    if (!bufferOut || bufferOut->GetType() != CL_MEM_OBJECT_BUFFER)
        return CL_INVALID_MEM_OBJECT;
    // Queue and buffer must belong to one context, compared by id. An object without a context
    // fails here too, which also keeps the id from being read through an empty pointer.
    if (!bufferOut->GetContext() || bufferOut->GetContext()->GetId() != queueOut->GetContextId())
        return CL_INVALID_CONTEXT;
    return CL_SUCCESS;
}

// A size of 0 is an error up to version value 4 and accepted above it. Callers only test for
// success and return CL_INVALID_VALUE themselves.
cl_int ExecutionModule::CheckZeroSize(size_t size) const
{
    return size == 0 && m_iOpenCLVersion <= 4 ? CL_INVALID_VALUE : CL_SUCCESS;
}

// The last stretch for most operations: attach the queue, initialise, enqueue. It takes over the
// command, so callers hand in a fresh object and must not touch or destroy it afterwards, whatever
// is returned.
cl_int ExecutionModule::SubmitCommand(const SharedPtr<IOclCommandQueueBase>& queue,
                                      Command* command, cl_bool blocking, cl_uint numEvents,
                                      const cl_event* waitList, cl_event* event,
                                      Utils::ApiLogger* logger)
{
    command->AttachToCommandQueue(queue);
    cl_int result = command->Init();
    // Only negative codes count as failure. The command has not been enqueued yet, so it has to be
    // destroyed here or it would leak.
    if (result < 0)
    {
        Command::Destroy(command);
        return result;
    }
    return Command::EnqueueOrDestroy(command, blocking, numEvents, waitList, event, logger);
}

// Two boxes share an element only if their ranges meet in every dimension. A plain buffer copy
// arrives with region {size, 1, 1} and origins {offset, 0, 0}, so the second and third dimensions
// always meet and the byte range alone decides.
bool ExecutionModule::CopyRegionsOverlap(cl_mem_object_type type, const size_t* srcOrigin,
                                         const size_t* dstOrigin, const size_t* region)
{
    cl_uint dims = 0;
    switch (type)
    {
    // Layers of an array are one more dimension: regions in different
    // layers never share an element.
    case CL_MEM_OBJECT_BUFFER:
    case CL_MEM_OBJECT_IMAGE3D:
    case CL_MEM_OBJECT_IMAGE2D_ARRAY:
        dims = 3;
        break;
    case CL_MEM_OBJECT_IMAGE2D:
    case CL_MEM_OBJECT_IMAGE1D_ARRAY:
        dims = 2;
        break;
    case CL_MEM_OBJECT_IMAGE1D:
    case CL_MEM_OBJECT_IMAGE1D_BUFFER:
        dims = 1;
        break;
    // A type with no known number of dimensions is reported as overlapping, so that a copy which
    // cannot be judged is refused, not let through.
    default:
        return true;
    }
    for (cl_uint i = 0; i < dims; ++i)
    {
        // The ends are compared as origin + region without forming the sum:
        // s < d + r and d < s + r, each side known not to wrap once the other
        // is smaller.
        if (region[i] == 0)
            return false;
        const size_t s = srcOrigin[i];
        const size_t d = dstOrigin[i];
        // The first test of each line guards its subtraction, which can therefore not go below 0.
        // With s = 100, d = 160 and a region of 50, s lies before the destination's end because
        // 100 < 160, but d - s = 60 is not below 50, so the ranges are apart.
        const bool sBeforeDstEnd = s < d || s - d < region[i];
        const bool dBeforeSrcEnd = d < s || d - s < region[i];
        // One dimension in which the ranges are apart separates the whole boxes, so the remaining
        // dimensions need no look. Ranges that merely touch count as apart: 0–100 and 100–200 do
        // not overlap.
        if (!sBeforeDstEnd || !dBeforeSrcEnd)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Copies as library kernels
// ---------------------------------------------------------------------------

cl_int ExecutionModule::EnqueueLibraryCopy(const SharedPtr<IOclCommandQueueBase>& queue,
                                           const void* dst, const void* src, size_t size,
                                           bool dstIsSvm, bool dstIsUsm, bool srcIsSvm,
                                           bool srcIsUsm, cl_bool blocking, cl_uint numEvents,
                                           const cl_event* waitList, cl_event* event,
                                           Utils::ApiLogger* logger, cl_command_type commandType)
{
    // The read, write and copy methods treat a result other than CL_SUCCESS as "use the ordinary
    // command instead", so the codes returned here do not reach the application through them. A
    // size of 511 takes that way, and 512 is the first to launch a kernel.
    if (size < kLibraryCopyMinimumBytes)
        return CL_INVALID_VALUE;
    const SharedPtr<Context>& context = queue->GetContext();
    // The kernel is fetched for the queue's own context, and the comparison of context ids below
    // confirms it before any argument is set.
    SharedPtr<Kernel> kernel = m_pContextModule->GetLibraryKernel(context.GetPtr(), "copy");
    if (!kernel)
        return CL_OUT_OF_RESOURCES;
    if (!kernel->GetContext() || kernel->GetContext()->GetId() != queue->GetContextId())
        return CL_INVALID_CONTEXT;
    // What dst and src point to depends on the flags. For a buffer they are the address of the
    // cl_mem handle, as clSetKernelArg expects; for host memory the callers pass the pointer
    // itself and set the USM flag. A wrong flag would make an address be read as a handle, or the
    // reverse.
    if (kernel->SetKernelArg(0, sizeof(void*), dst, dstIsSvm, dstIsUsm) < 0 ||
        kernel->SetKernelArg(1, sizeof(void*), src, srcIsSvm, srcIsUsm) < 0)
        return CL_INVALID_VALUE;

    // The launch is one-dimensional and its global size is the byte count, so a copy of 4096 bytes
    // has a global size of 4096.
    const size_t globalSize[1] = {size};
    auto* command =
        NDRangeKernelCommand::Create(m_pOclEntryPoints, kernel, 1, nullptr, globalSize, nullptr);
    command->AttachToCommandQueue(queue);
    // The command carries the type of the API call it stands in for, read, write or copy, not that
    // of a kernel launch.
    command->SetCommandType(commandType);
    cl_int result = command->Init();
    if (result < 0)
    {
        // The command was not handed over yet, so this path still owns it. The caller can then go
        // on to its ordinary command.
        Command::Destroy(command);
        return result;
    }
    // A blocking free of a USM allocation waits for the copies that use it,
    // by the allocation's base address (the pointer itself in none).
    if (!blocking)
    {
        std::vector<const void*> usmPointers;
        // A pointer 256 bytes into an allocation is listed as that allocation's base. Host memory
        // that belongs to no USM allocation of the context is listed as it stands.
        auto listed = [&](const void* pointer) {
            SharedPtr<USMBuffer> allocation = context->GetUSMBufferContainingAddr(pointer);
            return allocation ? static_cast<const void*>(allocation->GetBackingStoreData(nullptr))
                              : pointer;
        };
        // Only the sides flagged as USM are listed. On a buffer side, src or dst is the address of
        // a handle variable and not of the data, so it would be meaningless in the list.
        if (srcIsUsm)
            usmPointers.push_back(listed(src));
        if (dstIsUsm)
            usmPointers.push_back(listed(dst));
        // The list has to be in place before the enqueue, because after that call the command is
        // no longer this method's to change.
        command->SetUsmPtrList(std::move(usmPointers));
    }
    result = Command::EnqueueOrDestroy(command, blocking, numEvents, waitList, event, logger);
    // Positive results are folded into CL_SUCCESS. The callers compare with exactly that value,
    // and any other one would make them enqueue the same transfer a second time through the
    // ordinary command.
    return result < 0 ? result : CL_SUCCESS;
}

// ---------------------------------------------------------------------------
// Reads and writes
// ---------------------------------------------------------------------------

cl_int ExecutionModule::CheckHostTransfer(cl_command_queue queue, cl_mem buffer, size_t offset,
                                          size_t size, const void* ptr,
                                          cl_mem_flags refusedFlags, cl_uint numEvents,
                                          const cl_event* waitList,
                                          SharedPtr<IOclCommandQueueBase>& queueOut,
                                          SharedPtr<MemoryObject>& bufferOut)
{
    // The host range is not an object the runtime can bound, but it must be
    // memory at all: it may not run past the top of the address space.
    if (ptr == nullptr || CheckZeroSize(size) != CL_SUCCESS || !RangeFitsAddressSpace(ptr, size))
        return CL_INVALID_VALUE;
    // The pointer and size tests come before the handles are looked up, so a null pointer together
    // with a bad queue reports CL_INVALID_VALUE.
    cl_int result = ResolveQueueAndBuffer(queue, buffer, queueOut, bufferOut);
    if (result != CL_SUCCESS)
        return result;
    // This has to follow the lookup, since the flags are the buffer's. The caller chooses the
    // direction through the mask: the host-read mask for a read, the host-write mask for a write.
    if ((bufferOut->GetFlags() & refusedFlags) != 0)
        return CL_INVALID_OPERATION;
    // A linear range is written as a box one row high and one slice deep. The unused extents are 1
    // and not 0, since a 0 would describe an empty box.
    const size_t origin[3] = {offset, 0, 0};
    const size_t region[3] = {size, 1, 1};
    result = bufferOut->CheckBounds(origin, region);
    if (result != CL_SUCCESS)
        return result;
    // The wait list comes last, so a range outside the buffer is reported ahead of a bad list.
    return CheckWaitList(numEvents, waitList);
}

// The four pitches are both input and output. On success they hold the given or default values,
// and the caller must build its command from these, not from what the application passed.
cl_int ExecutionModule::CheckHostRectTransfer(
    cl_command_queue queue, cl_mem buffer, const size_t* bufferOrigin, const size_t* hostOrigin,
    const size_t* region, size_t& bufferRowPitch, size_t& bufferSlicePitch,
    size_t& hostRowPitch, size_t& hostSlicePitch, const void* ptr, cl_mem_flags refusedFlags,
    SharedPtr<IOclCommandQueueBase>& queueOut, SharedPtr<MemoryObject>& bufferOut)
{
    if (ptr == nullptr || bufferOrigin == nullptr || hostOrigin == nullptr || region == nullptr)
        return CL_INVALID_VALUE;
    cl_int result = ResolveQueueAndBuffer(queue, buffer, queueOut, bufferOut);
    if (result != CL_SUCCESS)
        return result;
    if ((bufferOut->GetFlags() & refusedFlags) != 0)
        return CL_INVALID_OPERATION;
    // The defaults are filled in before the host rectangle is measured; a pitch still at 0 would
    // put all rows at the same address. The buffer's pitches go first and the host's second, which
    // is also the order in which they are tested.
    if (DefaultRectPitches(region, bufferRowPitch, bufferSlicePitch, hostRowPitch,
                           hostSlicePitch) != CL_SUCCESS ||
        !HostRectangleFits(ptr, hostOrigin, region, hostRowPitch, hostSlicePitch))
        return CL_INVALID_VALUE;
    // These are the completed pitches as well. The code from the bounds check is passed on
    // unchanged, where the copy checks turn it into CL_INVALID_VALUE.
    result = bufferOut->CheckBoundsRect(bufferOrigin, region, bufferRowPitch, bufferSlicePitch);
    if (result != CL_SUCCESS)
        return result;
    return CheckSubBufferPlacement(*bufferOut, *queueOut);
}

cl_int ExecutionModule::EnqueueReadBuffer(cl_command_queue queue, cl_mem buffer,
                                          cl_bool blocking, size_t offset, size_t size, void* ptr,
                                          cl_uint numEvents, const cl_event* waitList,
                                          cl_event* event, Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    cl_int result = CheckHostTransfer(queue, buffer, offset, size, ptr, kHostReadRefused,
                                      numEvents, waitList, hostQueue, object);
    if (result != CL_SUCCESS)
        return result;
    // The library path is limited to offset 0 because the kernel receives only the buffer handle
    // and no offset. The host pointer goes in as the USM side. If this attempt does not succeed,
    // the read carries on with the ordinary command.
    if (m_bEnableParallelCopy && offset == 0 &&
        EnqueueLibraryCopy(hostQueue, ptr, &buffer, size, false, true, false, false, blocking,
                           numEvents, waitList, event, logger,
                           CL_COMMAND_READ_BUFFER) == CL_SUCCESS)
        return CL_SUCCESS;
    const size_t origin[3] = {offset, 0, 0};
    const size_t region[3] = {size, 1, 1};
    // A blocking read waits in the enqueue step. For a non-blocking one the application must keep
    // ptr valid until the command has completed, as the data arrives there only then.
    return SubmitCommand(hostQueue,
                         new ReadBufferCommand(m_pOclEntryPoints, object, origin, region, ptr),
                         blocking, numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueWriteBuffer(cl_command_queue queue, cl_mem buffer,
                                           cl_bool blocking, size_t offset, size_t size,
                                           const void* ptr, cl_uint numEvents,
                                           const cl_event* waitList, cl_event* event,
                                           Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    cl_int result = CheckHostTransfer(queue, buffer, offset, size, ptr, kHostWriteRefused,
                                      numEvents, waitList, hostQueue, object);
    if (result != CL_SUCCESS)
        return result;
    // The roles are the reverse of the read's: the buffer handle is the destination and the host
    // pointer the USM source. Offset 0 is required for the same reason, as the kernel is given no
    // offset.
    if (m_bEnableParallelCopy && offset == 0 &&
        EnqueueLibraryCopy(hostQueue, &buffer, ptr, size, false, false, false, true, blocking,
                           numEvents, waitList, event, logger,
                           CL_COMMAND_WRITE_BUFFER) == CL_SUCCESS)
        return CL_SUCCESS;
    const size_t origin[3] = {offset, 0, 0};
    const size_t region[3] = {size, 1, 1};
    // A blocking write is staged and returns at once, unless it is large and
    // waits for nothing: then it waits for the device rather than copying
    // the data twice.
    const bool large = numEvents == 0 && size > kLargeWriteBytes;
    // A blocking write of 4096 bytes is staged and sent without waiting. One of 2097152 bytes with
    // no wait list is not staged and waits; with a wait list it is staged. A size of exactly
    // 1048576 is not yet large. A non-blocking write is never staged, so the application's memory
    // must stay unchanged until it completes.
    const bool staging = !large && blocking;
    return SubmitCommand(hostQueue,
                         new WriteBufferCommand(m_pOclEntryPoints, staging, object, origin,
                                                region, ptr),
                         large ? blocking : CL_FALSE, numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueReadBufferRect(
    cl_command_queue queue, cl_mem buffer, cl_bool blocking, const size_t* bufferOrigin,
    const size_t* hostOrigin, const size_t* region, size_t bufferRowPitch,
    size_t bufferSlicePitch, size_t hostRowPitch, size_t hostSlicePitch, void* ptr,
    cl_uint numEvents, const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    // The pitch parameters are this method's own copies and are passed by reference, so the
    // defaults land in them and the command below gets complete values.
    cl_int result = CheckHostRectTransfer(queue, buffer, bufferOrigin, hostOrigin, region,
                                          bufferRowPitch, bufferSlicePitch, hostRowPitch,
                                          hostSlicePitch, ptr, kHostReadRefused, hostQueue,
                                          object);
    if (result != CL_SUCCESS)
        return result;
    return SubmitCommand(hostQueue,
                         new ReadBufferRectCommand(m_pOclEntryPoints, object, bufferOrigin,
                                                   hostOrigin, region, bufferRowPitch,
                                                   bufferSlicePitch, hostRowPitch,
                                                   hostSlicePitch, ptr),
                         blocking, numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueWriteBufferRect(
    cl_command_queue queue, cl_mem buffer, cl_bool blocking, const size_t* bufferOrigin,
    const size_t* hostOrigin, const size_t* region, size_t bufferRowPitch,
    size_t bufferSlicePitch, size_t hostRowPitch, size_t hostSlicePitch, const void* ptr,
    cl_uint numEvents, const cl_event* waitList, cl_event* event, Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    // The same checks as for the rectangular read, with the mask for host writes.
    cl_int result = CheckHostRectTransfer(queue, buffer, bufferOrigin, hostOrigin, region,
                                          bufferRowPitch, bufferSlicePitch, hostRowPitch,
                                          hostSlicePitch, ptr, kHostWriteRefused, hostQueue,
                                          object);
    if (result != CL_SUCCESS)
        return result;
    // A blocking rectangular write always stages its data and never waits.
    return SubmitCommand(hostQueue,
                         new WriteBufferRectCommand(m_pOclEntryPoints, blocking != CL_FALSE,
                                                    object, bufferOrigin, hostOrigin, region,
                                                    bufferRowPitch, bufferSlicePitch,
                                                    hostRowPitch, hostSlicePitch, ptr),
                         CL_FALSE, numEvents, waitList, event, logger);
}

// ---------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------

cl_int ExecutionModule::CheckFillBufferParams(cl_command_queue queue, cl_mem buffer,
                                              const void* pattern, size_t patternSize,
                                              size_t offset, size_t size)
{
    // The zero test must stand before the remainders, which would otherwise divide by zero. The
    // power-of-two test clears the lowest set bit: 16 & 15 is 0 and passes, 48 & 47 is 32 and is
    // refused. With a 16-byte pattern an offset of 24 fails, as 24 % 16 is 8. A size of 0 passes
    // here and is left to the bounds check.
    if (pattern == nullptr || patternSize == 0 || patternSize > 128 ||
        (patternSize & (patternSize - 1)) != 0 || offset % patternSize != 0 ||
        size % patternSize != 0)
        return CL_INVALID_VALUE;
    // These references are local to the check and are dropped on return. That is why
    // EnqueueFillBuffer looks both handles up again.
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    cl_int result = ResolveQueueAndBuffer(queue, buffer, hostQueue, object);
    if (result != CL_SUCCESS)
        return result;
    const size_t origin[3] = {offset, 0, 0};
    const size_t region[3] = {size, 1, 1};
    // Every failure of the bounds check is reported as CL_INVALID_VALUE, whereas CheckHostTransfer
    // passes its code on.
    if (object->CheckBounds(origin, region) != CL_SUCCESS)
        return CL_INVALID_VALUE;
    // A sub-buffer is tested here by the actual address of its bytes, not through
    // CheckSubBufferPlacement.
    if (object->GetParent())
    {
        cl_uint alignBits = 0;
        result = hostQueue->GetDevice()->GetInfo(CL_DEVICE_MEM_BASE_ADDR_ALIGN, sizeof(alignBits),
                                                 &alignBits, nullptr);
        if (result != CL_SUCCESS)
            return result;
        // OpenCL reports this alignment in bits, so 1024 means 128 bytes. The division is needed
        // before it can be compared with an address.
        const uintptr_t alignBytes = alignBits / 8;
        const auto data = reinterpret_cast<uintptr_t>(object->GetBackingStoreData(nullptr));
        // With no backing address yet there is nothing to test. The zero test on the alignment
        // guards the remainder, since a reported value below 8 bits becomes 0 bytes.
        if (data != 0 && alignBytes != 0 && data % alignBytes != 0)
            return CL_MISALIGNED_SUB_BUFFER_OFFSET;
    }
    return CL_SUCCESS;
}

cl_int ExecutionModule::EnqueueFillBuffer(cl_command_queue queue, cl_mem buffer,
                                          const void* pattern, size_t patternSize, size_t offset,
                                          size_t size, cl_uint numEvents,
                                          const cl_event* waitList, cl_event* event,
                                          Utils::ApiLogger* logger)
{
    cl_int result = CheckFillBufferParams(queue, buffer, pattern, patternSize, offset, size);
    if (result != CL_SUCCESS)
        return result;
    // The wait list is tested after the fill parameters, so a bad pattern or range is reported
    // first.
    result = CheckWaitList(numEvents, waitList);
    if (result != CL_SUCCESS)
        return result;
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    SharedPtr<MemoryObject> object = m_pContextModule->GetMemoryObject(buffer);
    // Released by another thread since the checks.
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    if (!object)
        return CL_INVALID_MEM_OBJECT;
    // A fill has no blocking form in the API, so the enqueue is always told not to wait.
    return SubmitCommand(hostQueue,
                         new FillBufferCommand(m_pOclEntryPoints, object, pattern, patternSize,
                                               offset, size),
                         CL_FALSE, numEvents, waitList, event, logger);
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

cl_int ExecutionModule::CheckCopyBufferParams(cl_command_queue queue, cl_mem srcBuffer,
                                              cl_mem dstBuffer, size_t srcOffset,
                                              size_t dstOffset, size_t size)
{
    // The lookups are written out here because the zero-size test lies between the queue and the
    // buffers. The order decides which error is reported: queue, size, source, destination,
    // context, bounds, overlap.
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    if (CheckZeroSize(size) != CL_SUCCESS)
        return CL_INVALID_VALUE;
    SharedPtr<MemoryObject> source = m_pContextModule->GetMemoryObject(srcBuffer);
    if (!source || source->GetType() != CL_MEM_OBJECT_BUFFER)
        return CL_INVALID_MEM_OBJECT;
    SharedPtr<MemoryObject> destination = m_pContextModule->GetMemoryObject(dstBuffer);
    if (!destination || destination->GetType() != CL_MEM_OBJECT_BUFFER)
        return CL_INVALID_MEM_OBJECT;
    const uint32_t contextId = hostQueue->GetContextId();
    // Both buffers must share the queue's context. Testing each context pointer before its id
    // keeps an object without a context from being dereferenced.
    if (!source->GetContext() || source->GetContext()->GetId() != contextId ||
        !destination->GetContext() || destination->GetContext()->GetId() != contextId)
        return CL_INVALID_CONTEXT;
    const size_t srcOrigin[3] = {srcOffset, 0, 0};
    const size_t dstOrigin[3] = {dstOffset, 0, 0};
    const size_t region[3] = {size, 1, 1};
    // The bounds must be settled before the overlap tests below, which add offset and size without
    // a check and rely on the sums lying inside the objects.
    if (source->CheckBounds(srcOrigin, region) != CL_SUCCESS ||
        destination->CheckBounds(dstOrigin, region) != CL_SUCCESS)
        return CL_INVALID_VALUE;
    // With one handle on both sides the offsets already count from the same start. Copying 100
    // bytes from 0 to 100 only touches and is allowed; 101 bytes would share byte 100 and are
    // refused.
    if (srcBuffer == dstBuffer)
    {
        if (CopyRegionsOverlap(source->GetType(), srcOrigin, dstOrigin, region))
            return CL_MEM_COPY_OVERLAP;
    }
    // Sub-buffers of one buffer, or a sub-buffer and its buffer, share bytes
    // that the device would copy onto themselves.
    else if (RelatedObjectsOverlap(*source, srcOffset, srcOffset + size, *destination, dstOffset,
                                   dstOffset + size))
        return CL_MEM_COPY_OVERLAP;
    return CL_SUCCESS;
}

cl_int ExecutionModule::EnqueueCopyBuffer(cl_command_queue queue, cl_mem srcBuffer,
                                          cl_mem dstBuffer, size_t srcOffset, size_t dstOffset,
                                          size_t size, cl_uint numEvents,
                                          const cl_event* waitList, cl_event* event,
                                          Utils::ApiLogger* logger)
{
    cl_int result = CheckCopyBufferParams(queue, srcBuffer, dstBuffer, srcOffset, dstOffset, size);
    if (result != CL_SUCCESS)
        return result;
    // The check kept no references, so the handles are resolved again. Another thread may have
    // released one in between, hence the second round of tests.
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    SharedPtr<MemoryObject> source = m_pContextModule->GetMemoryObject(srcBuffer);
    SharedPtr<MemoryObject> destination = m_pContextModule->GetMemoryObject(dstBuffer);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    if (!source || !destination)
        return CL_INVALID_MEM_OBJECT;
    // The kernel gets two handles and no offsets, so both offsets must be 0. Neither side is
    // flagged as USM, and the list of USM pointers stays empty. Without success the ordinary copy
    // command below does the work.
    if (m_bEnableParallelCopy && srcOffset == 0 && dstOffset == 0 &&
        EnqueueLibraryCopy(hostQueue, &dstBuffer, &srcBuffer, size, false, false, false, false,
                           CL_FALSE, numEvents, waitList, event, logger,
                           CL_COMMAND_COPY_BUFFER) == CL_SUCCESS)
        return CL_SUCCESS;
    const size_t srcOrigin[3] = {srcOffset, 0, 0};
    const size_t dstOrigin[3] = {dstOffset, 0, 0};
    const size_t region[3] = {size, 1, 1};
    return SubmitCommand(hostQueue,
                         new CopyBufferCommand(m_pOclEntryPoints, source, destination, srcOrigin,
                                               dstOrigin, region),
                         CL_FALSE, numEvents, waitList, event, logger);
}

// As in the host rectangle check, the pitches are completed in place and the caller builds its
// command from them.
cl_int ExecutionModule::CheckCopyBufferRectParams(cl_command_queue queue, cl_mem srcBuffer,
                                                  cl_mem dstBuffer, const size_t* srcOrigin,
                                                  const size_t* dstOrigin, const size_t* region,
                                                  size_t& srcRowPitch, size_t& srcSlicePitch,
                                                  size_t& dstRowPitch, size_t& dstSlicePitch)
{
    // The arrays are tested before the queue, so a null array is reported ahead of a bad queue.
    // They are read only further down, when the pitches and bounds are worked out.
    if (srcOrigin == nullptr || dstOrigin == nullptr || region == nullptr)
        return CL_INVALID_VALUE;
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    SharedPtr<MemoryObject> source = m_pContextModule->GetMemoryObject(srcBuffer);
    if (!source || source->GetType() != CL_MEM_OBJECT_BUFFER)
        return CL_INVALID_MEM_OBJECT;
    SharedPtr<MemoryObject> destination = m_pContextModule->GetMemoryObject(dstBuffer);
    if (!destination || destination->GetType() != CL_MEM_OBJECT_BUFFER)
        return CL_INVALID_MEM_OBJECT;
    const uint32_t contextId = hostQueue->GetContextId();
    if (!source->GetContext() || source->GetContext()->GetId() != contextId ||
        !destination->GetContext() || destination->GetContext()->GetId() != contextId)
        return CL_INVALID_CONTEXT;
    // The source takes the first pair of pitches and the destination the second, so a bad source
    // row pitch is found before a bad destination one. Everything after this line needs the
    // completed values.
    if (DefaultRectPitches(region, srcRowPitch, srcSlicePitch, dstRowPitch, dstSlicePitch) !=
        CL_SUCCESS)
        return CL_INVALID_VALUE;
    if (source->CheckBoundsRect(srcOrigin, region, srcRowPitch, srcSlicePitch) != CL_SUCCESS ||
        destination->CheckBoundsRect(dstOrigin, region, dstRowPitch, dstSlicePitch) !=
            CL_SUCCESS)
        return CL_INVALID_VALUE;
    // The source's placement is tested first; the destination is looked at only if the source
    // passes.
    cl_int result = CheckSubBufferPlacement(*source, *hostQueue);
    if (result == CL_SUCCESS)
        result = CheckSubBufferPlacement(*destination, *hostQueue);
    if (result != CL_SUCCESS)
        return result;
    if (srcBuffer == dstBuffer)
    {
        if (CopyRegionsOverlap(source->GetType(), srcOrigin, dstOrigin, region))
            return CL_MEM_COPY_OVERLAP;
        return CL_SUCCESS;
    }
    // Windows of one buffer are compared by the byte spans their rectangles
    // cover there; both were bounded above, so the spans are exact.
    size_t srcStart = 0;
    size_t srcEnd = 0;
    size_t dstStart = 0;
    size_t dstEnd = 0;
    // For origin {8, 2, 0}, region {16, 3, 1} and a row pitch of 64, the span starts at 2 × 64 + 8
    // = 136 and ends after the last row's bytes, at 136 + 2 × 64 + 16 = 280. The gaps between rows
    // belong to the span, so two windows are refused as soon as their spans meet.
    PitchedRectangleEnd(srcOrigin, region, srcRowPitch, srcSlicePitch, srcStart, srcEnd);
    PitchedRectangleEnd(dstOrigin, region, dstRowPitch, dstSlicePitch, dstStart, dstEnd);
    if (RelatedObjectsOverlap(*source, srcStart, srcEnd, *destination, dstStart, dstEnd))
        return CL_MEM_COPY_OVERLAP;
    return CL_SUCCESS;
}

cl_int ExecutionModule::EnqueueCopyBufferRect(
    cl_command_queue queue, cl_mem srcBuffer, cl_mem dstBuffer, const size_t* srcOrigin,
    const size_t* dstOrigin, const size_t* region, size_t srcRowPitch, size_t srcSlicePitch,
    size_t dstRowPitch, size_t dstSlicePitch, cl_uint numEvents, const cl_event* waitList,
    cl_event* event, Utils::ApiLogger* logger)
{
    // The check writes the default pitches into this method's parameters, and the command below is
    // built from those.
    cl_int result =
        CheckCopyBufferRectParams(queue, srcBuffer, dstBuffer, srcOrigin, dstOrigin, region,
                                  srcRowPitch, srcSlicePitch, dstRowPitch, dstSlicePitch);
    if (result != CL_SUCCESS)
        return result;
    SharedPtr<MemoryObject> source = m_pContextModule->GetMemoryObject(srcBuffer);
    SharedPtr<MemoryObject> destination = m_pContextModule->GetMemoryObject(dstBuffer);
    if (!source || !destination)
        return CL_INVALID_MEM_OBJECT;
    // Here the command is built before the queue is looked up again. Until SubmitCommand takes it
    // over, this method owns it and must destroy it on every early return.
    auto* command = new CopyBufferRectCommand(m_pOclEntryPoints, source, destination, srcOrigin,
                                              dstOrigin, region, srcRowPitch, srcSlicePitch,
                                              dstRowPitch, dstSlicePitch);
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
    {
        // The queue was released after the checks. Nothing has taken over the command yet, so
        // leaving without this call would leak it.
        Command::Destroy(command);
        return CL_INVALID_COMMAND_QUEUE;
    }
    return SubmitCommand(hostQueue, command, CL_FALSE, numEvents, waitList, event, logger);
}

// ---------------------------------------------------------------------------
// Maps, unmaps and migrations
// ---------------------------------------------------------------------------

void* ExecutionModule::EnqueueMapBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blocking,
                                        cl_map_flags mapFlags, size_t offset, size_t size,
                                        cl_uint numEvents, const cl_event* waitList,
                                        cl_event* event, cl_int* errcodeRet,
                                        Utils::ApiLogger* logger)
{
    // Every exit goes through this helper, so the error code and the returned pointer cannot
    // disagree. The application may pass a null errcodeRet, in which case the code is dropped.
    auto answer = [errcodeRet](cl_int code, void* mapped) {
        if (errcodeRet != nullptr)
            *errcodeRet = code;
        return mapped;
    };
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    cl_int result = ResolveQueueAndBuffer(queue, buffer, hostQueue, object);
    if (result != CL_SUCCESS)
        return answer(result, nullptr);
    // Whether the map is allowed is the object's own decision, made from the requested map flags;
    // the two host-access masks above are not used here.
    result = object->ValidateMapFlags(mapFlags);
    if (result != CL_SUCCESS)
        return answer(result, nullptr);
    result = CheckSubBufferPlacement(*object, *hostQueue);
    if (result != CL_SUCCESS)
        return answer(result, nullptr);
    // A map of 0 bytes is refused in every version, without asking CheckZeroSize. In a buffer of
    // 4096 bytes, offset 4095 with size 1 fits and offset 4096 with size 1 does not.
    if (size == 0 || !RangeFits(offset, size, object->GetSize()))
        return answer(CL_INVALID_VALUE, nullptr);
    // The list goes to the queue's events manager here, not to CheckWaitList. It is tested before
    // the command exists, so a bad list leaves nothing to clean up.
    if (!hostQueue->GetEventsManager()->IsValidEventList(numEvents, waitList))
        return answer(CL_INVALID_EVENT_WAIT_LIST, nullptr);

    // The steps of SubmitCommand are written out because the mapped pointer has to be read between
    // Init and the enqueue.
    auto* command = new MapBufferCommand(m_pOclEntryPoints, object, mapFlags, offset, size);
    command->AttachToCommandQueue(hostQueue);
    result = command->Init();
    if (result < 0)
    {
        Command::Destroy(command);
        return answer(result, nullptr);
    }
    // The pointer is fetched while the command is still owned here. Once it has been handed over
    // it may be destroyed, and reading from it would touch freed memory.
    void* mapped = command->GetMappedPtr();
    result = Command::EnqueueOrDestroy(command, blocking, numEvents, waitList, event, logger);
    // A pointer is returned only if the enqueue succeeded. After a non-blocking map the
    // application must still wait for the command to complete before it uses the memory.
    return result < 0 ? answer(result, nullptr) : answer(CL_SUCCESS, mapped);
}

cl_int ExecutionModule::EnqueueUnmapMemObject(cl_command_queue queue, cl_mem memObj,
                                              void* mappedPtr, cl_uint numEvents,
                                              const cl_event* waitList, cl_event* event,
                                              Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    // There is no test of the object's type, because an unmap applies to images as well as
    // buffers.
    SharedPtr<MemoryObject> object = m_pContextModule->GetMemoryObject(memObj);
    if (!object)
        return CL_INVALID_MEM_OBJECT;
    if (!object->GetContext() || object->GetContext()->GetId() != hostQueue->GetContextId())
        return CL_INVALID_CONTEXT;
    // Unmapping has no blocking form; the application follows its completion through the event or
    // the queue.
    return SubmitCommand(hostQueue,
                         new UnmapMemObjectCommand(m_pOclEntryPoints, object, mappedPtr),
                         CL_FALSE, numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueMigrateMemObjects(cl_command_queue queue, cl_uint numMemObjects,
                                                 const cl_mem* memObjects,
                                                 cl_mem_migration_flags flags,
                                                 cl_uint numEvents, const cl_event* waitList,
                                                 cl_event* event, Utils::ApiLogger* logger)
{
    // Here the wait list is the first thing tested, so a bad list is reported ahead of every other
    // error, unlike in the transfers and fills above.
    cl_int result = CheckWaitList(numEvents, waitList);
    if (result != CL_SUCCESS)
        return result;
    // The mask clears the two defined migration flags, and any bit left over is refused. Flags of
    // 0 pass, which in OpenCL asks for a migration to the queue's device.
    if (numMemObjects == 0 || memObjects == nullptr ||
        (flags & ~cl_mem_migration_flags(CL_MIGRATE_MEM_OBJECT_HOST |
                                         CL_MIGRATE_MEM_OBJECT_CONTENT_UNDEFINED)) != 0)
        return CL_INVALID_VALUE;
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    // Every handle is resolved and compared with the queue's context, although the command
    // receives none of them. The first bad entry decides the error, and nothing has been built at
    // that point.
    for (cl_uint i = 0; i < numMemObjects; ++i)
    {
        SharedPtr<MemoryObject> object = m_pContextModule->GetMemoryObject(memObjects[i]);
        if (!object)
            return CL_INVALID_MEM_OBJECT;
        if (!object->GetContext() || object->GetContext()->GetId() != hostQueue->GetContextId())
            return CL_INVALID_CONTEXT;
    }
    // The device's memory is the host's: a migration moves nothing and
    // completes in queue order.
    return SubmitCommand(hostQueue,
                         new RuntimeNoopCommand(CL_COMMAND_MIGRATE_MEM_OBJECTS, numEvents != 0),
                         CL_FALSE, numEvents, waitList, event, logger);
}

} // namespace Zemyx::OpenCL::Framework
