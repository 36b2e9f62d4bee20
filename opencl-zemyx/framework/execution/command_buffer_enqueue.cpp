// The execution module's command-buffer operations: creation, counts,
// queries, replays and the recording forms of the enqueue operations.

#include "execution_module.h"

#include "ContextModule.h"
#include "Kernel.h"
#include "SharedBuffer.h"
#include "command_buffer.h"
#include "events_manager.h"
#include "kernel_commands.h"
#include "memory_commands.h"
#include "ocl_command_queue_base.h"
#include "svm_commands.h"

namespace Zemyx::OpenCL::Framework
{

namespace
{

// Undoes the cast in CommandBuffer::GetHandle, which presents the object's handle record as a
// cl_command_buffer_khr. Nothing is read through the pointer here; it only serves as the key for
// the registry lookup.
const _cl_object* AsRecord(cl_command_buffer_khr buffer)
{
    return reinterpret_cast<const _cl_object*>(buffer);
}

/// The recorded form of a launch: it runs a clone of the application's
/// kernel, made at recording, so later argument changes do not reach it. The
/// clone is a registered kernel of the context; it goes when this command
/// does. Replays copy this command as a plain launch of the same kernel.
class RecordedKernelCommand : public NDRangeKernelCommand
{
public:
    // The base class gets the clone's Kernel object, while the clone's API handle is kept beside
    // it for the release in the destructor. The caller passes a clone that nothing else will
    // release, and a context module that outlives this command.
    RecordedKernelCommand(ocl_entry_points* entryPoints, ContextModule& contextModule,
                          cl_kernel clone, const SharedPtr<Kernel>& kernel, cl_uint workDim,
                          const size_t* globalWorkOffset, const size_t* globalWorkSize,
                          const size_t* localWorkSize)
        : NDRangeKernelCommand(entryPoints, kernel, workDim, globalWorkOffset, globalWorkSize,
                               localWorkSize),
          m_contextModule(contextModule), m_clone(clone)
    {
    }
    // Gives the clone's handle back exactly once, when the recorded command goes: with the buffer
    // after recording succeeded, or with RecordCommand's frame when recording was refused.
    ~RecordedKernelCommand() override { m_contextModule.ReleaseKernel(m_clone); }

    // CommandBuffer::enqueue calls this once per replay, then attaches the copy to the queue and
    // initialises it. The recorded command itself is never enqueued.
    Command* clone() const override
    {
        // The cast picks the base class's copy constructor, so the copy has no m_clone and
        // releases nothing. A copy of the full type would release the same handle again: three
        // replays would make four releases for one clone.
        return new NDRangeKernelCommand(static_cast<const NDRangeKernelCommand&>(*this));
    }

private:
    // Borrowed, not owned; it is needed only so that the destructor can release the clone.
    ContextModule& m_contextModule;
    // The registered handle of the cloned kernel, owned by this command.
    cl_kernel m_clone;
};

} // namespace

// Finds the object behind an API handle; callers test the result and answer
// CL_INVALID_COMMAND_BUFFER_KHR when it is empty. The returned SharedPtr keeps the buffer alive
// for the rest of the call, even if another thread releases the handle meanwhile.
SharedPtr<CommandBuffer> ExecutionModule::getCommandBuffer(cl_command_buffer_khr buffer)
{
    return m_pOclCommandBufferMap->GetOCLObject(AsRecord(buffer));
}

// Resolves the queues, checks them against what their device demands of command buffers, parses
// the properties, and only then builds and registers the buffer. Every failure before the
// registration therefore leaves nothing behind to undo.
cl_command_buffer_khr ExecutionModule::CreateCommandBufferKHR(
    cl_uint numQueues, const cl_command_queue* queues,
    const cl_command_buffer_properties_khr* properties, cl_int* errcodeRet)
{
    // Gives the failing returns one form: the code goes out through errcodeRet when the caller
    // supplied it, and the handle is null.
    auto fail = [errcodeRet](cl_int code) -> cl_command_buffer_khr {
        if (errcodeRet != nullptr)
            *errcodeRet = code;
        return nullptr;
    };
    // Exactly one queue is accepted. Other code relies on this: CheckCommandBufferBeforeRecord
    // takes the front queue without testing for an empty list, and the CommandBuffer constructor
    // derives the in-order rule from that queue alone.
    if (numQueues != 1 || queues == nullptr)
        return fail(CL_INVALID_VALUE);
    std::vector<SharedPtr<IOclCommandQueueBase>> queueObjects;
    for (cl_uint i = 0; i < numQueues; ++i)
    {
        SharedPtr<IOclCommandQueueBase> queue = GetHostCommandQueue(queues[i]);
        if (!queue)
            return fail(CL_INVALID_COMMAND_QUEUE);
        queueObjects.push_back(queue);
    }
    for (const SharedPtr<IOclCommandQueueBase>& queue : queueObjects)
    {
        // A bit mask of queue properties that the device requires; it starts at 0 and is filled by
        // the GetInfo call below.
        cl_command_queue_properties required = 0;
        const SharedPtr<FissionableDevice>& device = queue->GetDevice();
        if (!device || device->GetInfo(CL_DEVICE_COMMAND_BUFFER_REQUIRED_QUEUE_PROPERTIES_KHR,
                                       sizeof(required), &required, nullptr) < 0)
            return fail(CL_INVALID_COMMAND_QUEUE);
        if (required == 0)
            continue;
        // The queue must support all of the mask's properties, otherwise it is incompatible with
        // command buffers on this device, which is a different error from an invalid queue.
        if (!queue->IsPropertiesSupported(required))
            return fail(CL_INCOMPATIBLE_COMMAND_QUEUE_KHR);
        if (queue->IsOutOfOrderEnabled())
        {
            // An out-of-order queue makes the buffer drop its implicit chain from each command to
            // the one before, so the device has to announce that it can handle such buffers.
            cl_device_command_buffer_capabilities_khr capabilities = 0;
            if (device->GetInfo(CL_DEVICE_COMMAND_BUFFER_CAPABILITIES_KHR, sizeof(capabilities),
                                &capabilities, nullptr) < 0)
                return fail(CL_INVALID_COMMAND_QUEUE);
            if ((capabilities & CL_COMMAND_BUFFER_CAPABILITY_OUT_OF_ORDER_KHR) == 0)
                return fail(CL_INCOMPATIBLE_COMMAND_QUEUE_KHR);
        }
    }
    std::unordered_map<cl_ulong, cl_ulong> parsed;
    cl_int error = CL_SUCCESS;
    // On failure the reason is in `error`. On success the map goes to the CommandBuffer
    // constructor, which reads CL_COMMAND_BUFFER_FLAGS_KHR from it to decide whether a replay may
    // start while another is pending; GetInfo later reports the same pairs.
    if (!parseProperties<cl_ulong>(properties, parsed, {CL_COMMAND_BUFFER_FLAGS_KHR}, {4}, &error,
                                   CL_INVALID_VALUE))
        return fail(error);
    // The buffer belongs to the context of its queue. EnqueueCommandBufferKHR later compares the
    // context of each wait-list event with this one.
    SharedPtr<CommandBuffer> buffer(
        new CommandBuffer(queueObjects.front()->GetContext(), queueObjects, parsed));
    // During shutdown the registry takes no new buffer.
    if (m_pOclCommandBufferMap->AddObject(buffer) == nullptr)
        return fail(CL_OUT_OF_RESOURCES);
    // Success is written only after the registry accepted the buffer, so a caller never sees
    // CL_SUCCESS together with a null handle.
    if (errcodeRet != nullptr)
        *errcodeRet = CL_SUCCESS;
    return buffer->GetHandle();
}

// Adds one application reference, to be matched by one ReleaseCommandBufferKHR. The SharedPtr
// taken for the lookup ends with this call and does not count as that reference.
cl_int ExecutionModule::RetainCommandBufferKHR(cl_command_buffer_khr buffer)
{
    SharedPtr<CommandBuffer> object = getCommandBuffer(buffer);
    if (!object)
        return CL_INVALID_COMMAND_BUFFER_KHR;
    object->Retain();
    return CL_SUCCESS;
}

cl_int ExecutionModule::ReleaseCommandBufferKHR(cl_command_buffer_khr buffer)
{
    // The registry drops its reference at the last release; replays still
    // running keep the buffer through their end markers.
    return m_pOclCommandBufferMap->ReleaseObject(AsRecord(buffer)) < 0
               ? CL_INVALID_COMMAND_BUFFER_KHR
               : CL_SUCCESS;
}

// Ends recording. A second call finds the buffer no longer in the recording state and gets
// CL_INVALID_OPERATION from finalize().
cl_int ExecutionModule::FinalizeCommandBufferKHR(cl_command_buffer_khr buffer)
{
    SharedPtr<CommandBuffer> object = getCommandBuffer(buffer);
    if (!object)
        return CL_INVALID_COMMAND_BUFFER_KHR;
    return object->finalize();
}

// The buffer answers the query itself; a name outside its switch comes back as CL_INVALID_VALUE.
cl_int ExecutionModule::GetCommandBufferInfoKHR(cl_command_buffer_khr buffer,
                                                cl_command_buffer_info_khr name,
                                                size_t valueSize, void* value, size_t* sizeRet)
{
    SharedPtr<CommandBuffer> object = getCommandBuffer(buffer);
    if (!object)
        return CL_INVALID_COMMAND_BUFFER_KHR;
    return object->GetInfo(static_cast<cl_int>(name), valueSize, value, sizeRet);
}

// Checks the arguments that need the module's lookups, then hands over to CommandBuffer::enqueue,
// which checks the buffer's state and takes the pending count. All returns before that hand-over
// leave the buffer's state untouched.
cl_int ExecutionModule::EnqueueCommandBufferKHR(cl_uint numQueues, cl_command_queue* queues,
                                                cl_command_buffer_khr buffer, cl_uint numEvents,
                                                const cl_event* waitList, cl_event* event)
{
    SharedPtr<CommandBuffer> object = getCommandBuffer(buffer);
    if (!object)
        return CL_INVALID_COMMAND_BUFFER_KHR;
    // The list and its count must agree: both given, or both absent. Both absent means a replay on
    // the buffer's own queue.
    if ((queues == nullptr) != (numQueues == 0))
        return CL_INVALID_VALUE;
    if ((waitList == nullptr) != (numEvents == 0))
        return CL_INVALID_EVENT_WAIT_LIST;
    if (numEvents != 0)
    {
        // The context all events of the wait list must share with the buffer, compared by handle.
        const cl_context own = object->GetContext() ? object->GetContext()->GetHandle() : nullptr;
        for (cl_uint i = 0; i < numEvents; ++i)
        {
            cl_context context = nullptr;
            // The query does two jobs: its failure exposes a handle that is no valid event, and
            // its answer gives the context to compare. An invalid event and an event of a foreign
            // context thus get different error codes.
            if (GetEventInfo(waitList[i], CL_EVENT_CONTEXT, sizeof(context), &context, nullptr) !=
                CL_SUCCESS)
                return CL_INVALID_EVENT_WAIT_LIST;
            if (context != own)
                return CL_INVALID_CONTEXT;
        }
    }
    // Without replacement queues, the overload taking no queue list copies the buffer's own list
    // and continues on the common path.
    if (queues == nullptr)
        return object->enqueue(numEvents, waitList, event);
    // Only the handles are resolved here. Whether the list fits is checked in
    // CommandBuffer::enqueue: two queues for a buffer made with one give CL_INVALID_VALUE, and a
    // queue of another context gives CL_INVALID_CONTEXT.
    std::vector<SharedPtr<IOclCommandQueueBase>> queueObjects;
    for (cl_uint i = 0; i < numQueues; ++i)
    {
        SharedPtr<IOclCommandQueueBase> queue = GetHostCommandQueue(queues[i]);
        if (!queue)
            return CL_INVALID_COMMAND_QUEUE;
        queueObjects.push_back(queue);
    }
    return object->enqueue(queueObjects, numEvents, waitList, event);
}

// The common entry check of the recording operations. `queue` is both input and output: it must
// arrive null, and on success it holds the handle of the buffer's own queue, so that the parameter
// checks that follow have a queue to check against.
cl_int ExecutionModule::CheckCommandBufferBeforeRecord(cl_command_buffer_khr buffer,
                                                       cl_command_queue& queue,
                                                       cl_mutable_command_khr* mutableHandle)
{
    SharedPtr<CommandBuffer> object = getCommandBuffer(buffer);
    if (!object)
        return CL_INVALID_COMMAND_BUFFER_KHR;
    if (queue != nullptr)
        return CL_INVALID_COMMAND_QUEUE;
    // An early answer only, as the lock is dropped again when GetState returns. Another thread may
    // finalize the buffer before the command is appended, so record() and recordBarrier() test the
    // state once more under the lock they append with.
    if (object->GetState() != CL_COMMAND_BUFFER_STATE_RECORDING_KHR)
        return CL_INVALID_OPERATION;
    // No handle for later changes is given out, so asking for one is an error rather than being
    // silently ignored.
    if (mutableHandle != nullptr)
        return CL_INVALID_VALUE;
    // The front queue exists because creation insists on exactly one.
    queue = object->GetQueues().front()->GetHandle();
    return CL_SUCCESS;
}

// Takes ownership of the command whatever the outcome. record() moves it into the buffer only on
// success, after checking the sync-point list and the state, so callers need no clean-up on either
// path.
cl_int ExecutionModule::RecordCommand(cl_command_buffer_khr buffer,
                                      std::unique_ptr<Command> command, cl_uint numSyncPoints,
                                      const cl_sync_point_khr* syncPointList,
                                      cl_sync_point_khr* syncPoint)
{
    SharedPtr<CommandBuffer> object = getCommandBuffer(buffer);
    if (!object)
        return CL_INVALID_COMMAND_BUFFER_KHR;
    // A refused command stays here and goes with this frame.
    return object->record(command, numSyncPoints, syncPointList, syncPoint);
}

// Goes to recordBarrier instead of RecordCommand because an absent list means something else for a
// barrier. With three commands recorded and no list, the barrier depends on entries 0, 1 and 2,
// whereas an ordinary command would depend on entry 2 alone, and only in an in-order buffer.
cl_int ExecutionModule::CommandBarrierWithWaitListKHR(
    cl_command_buffer_khr buffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, cl_uint numSyncPoints,
    const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(buffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    // The check above returns only a status, so the buffer is looked up again, and the handle may
    // have been released in between.
    SharedPtr<CommandBuffer> object = getCommandBuffer(buffer);
    if (!object)
        return CL_INVALID_COMMAND_BUFFER_KHR;
    return object->recordBarrier(numSyncPoints, syncPointList, syncPoint);
}

cl_int ExecutionModule::CommandFillBufferKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, cl_mem buffer, const void* pattern,
    size_t patternSize, size_t offset, size_t size, cl_uint numSyncPoints,
    const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    // `queue` is no longer the caller's null here but the buffer's own queue, put there by the
    // check above. The other recording operations depend on the same order of calls.
    result = CheckFillBufferParams(queue, buffer, pattern, patternSize, offset, size);
    if (result != CL_SUCCESS)
        return result;
    // The command is built on the object, not on the cl_mem handle, so the handle is resolved now,
    // at recording.
    SharedPtr<MemoryObject> object = m_pContextModule->GetMemoryObject(buffer);
    if (!object)
        return CL_INVALID_MEM_OBJECT;
    return RecordCommand(commandBuffer,
                         std::make_unique<FillBufferCommand>(m_pOclEntryPoints, object, pattern,
                                                             patternSize, offset, size),
                         numSyncPoints, syncPointList, syncPoint);
}

cl_int ExecutionModule::CommandCopyBufferKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, cl_mem srcBuffer, cl_mem dstBuffer,
    size_t srcOffset, size_t dstOffset, size_t size, cl_uint numSyncPoints,
    const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    result = CheckCopyBufferParams(queue, srcBuffer, dstBuffer, srcOffset, dstOffset, size);
    if (result != CL_SUCCESS)
        return result;
    SharedPtr<MemoryObject> source = m_pContextModule->GetMemoryObject(srcBuffer);
    SharedPtr<MemoryObject> destination = m_pContextModule->GetMemoryObject(dstBuffer);
    if (!source || !destination)
        return CL_INVALID_MEM_OBJECT;
    // The copy command takes three-dimensional origins and a region, so a linear copy is expressed
    // as a single row. Copying 64 bytes from offset 16 becomes origin {16, 0, 0} with region {64,
    // 1, 1}.
    const size_t srcOrigin[3] = {srcOffset, 0, 0};
    const size_t dstOrigin[3] = {dstOffset, 0, 0};
    // Height and depth are 1, not 0: a zero in either would describe a region with no bytes in it.
    const size_t region[3] = {size, 1, 1};
    return RecordCommand(commandBuffer,
                         std::make_unique<CopyBufferCommand>(m_pOclEntryPoints, source,
                                                             destination, srcOrigin, dstOrigin,
                                                             region),
                         numSyncPoints, syncPointList, syncPoint);
}

cl_int ExecutionModule::CommandCopyBufferRectKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, cl_mem srcBuffer, cl_mem dstBuffer,
    const size_t* srcOrigin, const size_t* dstOrigin, const size_t* region, size_t srcRowPitch,
    size_t srcSlicePitch, size_t dstRowPitch, size_t dstSlicePitch, cl_uint numSyncPoints,
    const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    // Origins, region and pitches are checked and then passed on exactly as the application gave
    // them; nothing is normalised in between.
    result = CheckCopyBufferRectParams(queue, srcBuffer, dstBuffer, srcOrigin, dstOrigin, region,
                                       srcRowPitch, srcSlicePitch, dstRowPitch, dstSlicePitch);
    if (result != CL_SUCCESS)
        return result;
    SharedPtr<MemoryObject> source = m_pContextModule->GetMemoryObject(srcBuffer);
    SharedPtr<MemoryObject> destination = m_pContextModule->GetMemoryObject(dstBuffer);
    if (!source || !destination)
        return CL_INVALID_MEM_OBJECT;
    return RecordCommand(commandBuffer,
                         std::make_unique<CopyBufferRectCommand>(
                             m_pOclEntryPoints, source, destination, srcOrigin, dstOrigin, region,
                             srcRowPitch, srcSlicePitch, dstRowPitch, dstSlicePitch),
                         numSyncPoints, syncPointList, syncPoint);
}

cl_int ExecutionModule::CommandCopyImageKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, cl_mem srcImage, cl_mem dstImage,
    const size_t* srcOrigin, const size_t* dstOrigin, const size_t* region,
    cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    // Filled in by the check below, which resolves the handles as it validates them, so no
    // separate lookup follows. The queue object is not needed afterwards, since a recorded command
    // gets its queue only at replay.
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> source;
    SharedPtr<MemoryObject> destination;
    result = CheckCopyImageParams(queue, srcImage, dstImage, srcOrigin, dstOrigin, region,
                                  hostQueue, source, destination);
    if (result != CL_SUCCESS)
        return result;
    return RecordCommand(commandBuffer,
                         std::make_unique<CopyImageCommand>(m_pOclEntryPoints, source,
                                                            destination, srcOrigin, dstOrigin,
                                                            region),
                         numSyncPoints, syncPointList, syncPoint);
}

cl_int ExecutionModule::CommandCopyImageToBufferKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, cl_mem srcImage, cl_mem dstBuffer,
    const size_t* srcOrigin, const size_t* region, size_t dstOffset, cl_uint numSyncPoints,
    const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> buffer;
    SharedPtr<MemoryObject> image;
    // One check serves both directions. The memory arguments go in as source and then destination,
    // and the flag is true when the image is the source; the resolved objects come back as buffer
    // and then image in either direction.
    result = CheckCopyBetweenBufferAndImageParams(queue, srcImage, dstBuffer, dstOffset, srcOrigin,
                                                  region, true, hostQueue, buffer, image);
    if (result != CL_SUCCESS)
        return result;
    // The linear buffer offset becomes the x component of an origin, as in CommandCopyBufferKHR.
    const size_t dstOrigin[3] = {dstOffset, 0, 0};
    return RecordCommand(commandBuffer,
                         std::make_unique<CopyImageToBufferCommand>(
                             m_pOclEntryPoints, image, buffer, srcOrigin, region, dstOrigin),
                         numSyncPoints, syncPointList, syncPoint);
}

cl_int ExecutionModule::CommandCopyBufferToImageKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, cl_mem srcBuffer, cl_mem dstImage,
    size_t srcOffset, const size_t* dstOrigin, const size_t* region, cl_uint numSyncPoints,
    const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> buffer;
    SharedPtr<MemoryObject> image;
    // The same check as for image to buffer, with the flag false: the source handle is now the
    // buffer, and the origin passed is the destination's, because it describes the image side.
    result = CheckCopyBetweenBufferAndImageParams(queue, srcBuffer, dstImage, srcOffset, dstOrigin,
                                                  region, false, hostQueue, buffer, image);
    if (result != CL_SUCCESS)
        return result;
    const size_t srcOrigin[3] = {srcOffset, 0, 0};
    return RecordCommand(commandBuffer,
                         std::make_unique<CopyBufferToImageCommand>(
                             m_pOclEntryPoints, buffer, image, srcOrigin, dstOrigin, region),
                         numSyncPoints, syncPointList, syncPoint);
}

cl_int ExecutionModule::CommandFillImageKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, cl_mem image, const void* fillColor,
    const size_t* origin, const size_t* region, cl_uint numSyncPoints,
    const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    result = CheckFillImageParams(queue, image, fillColor, origin, region, hostQueue, object);
    if (result != CL_SUCCESS)
        return result;
    // Room for the largest OpenCL pixel, four channels of 32 bits each, which makes 16 bytes.
    // `elementSize` tells how many of them are used.
    unsigned char element[16] = {};
    size_t elementSize = 0;
    cl_uint dimCount = 0;
    // The fill colour is turned into a pixel of this image's format while recording, so the
    // command is made from the finished element and not from the application's colour pointer.
    result = MakeFillImageElement(*object, fillColor, element, elementSize, dimCount);
    if (result != CL_SUCCESS)
        return result;
    return RecordCommand(commandBuffer,
                         std::make_unique<FillImageCommand>(m_pOclEntryPoints, object, element,
                                                            elementSize, dimCount, origin,
                                                            region),
                         numSyncPoints, syncPointList, syncPoint);
}

cl_int ExecutionModule::CommandSVMMemcpyKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, void* dst, const void* src, size_t size,
    cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    SharedPtr<SVMBuffer> dstAlloc;
    SharedPtr<SVMBuffer> srcAlloc;
    result = CheckSVMMemcpyParams(GetHostCommandQueue(queue), dst, src, size, dstAlloc, srcAlloc);
    if (result != CL_SUCCESS)
        return result;
    // The factory returns a raw pointer, which is wrapped at once so that a refused recording
    // destroys the command.
    return RecordCommand(commandBuffer,
                         std::unique_ptr<Command>(NewPointerCopyCommand(
                             m_pOclEntryPoints, srcAlloc.GetPtr(), dstAlloc.GetPtr(), dst, src,
                             size, numSyncPoints != 0, CL_COMMAND_SVM_MEMCPY)),
                         numSyncPoints, syncPointList, syncPoint);
}

cl_int ExecutionModule::CommandSVMMemFillKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* /*properties*/, void* ptr, const void* pattern,
    size_t patternSize, size_t size, cl_uint numSyncPoints,
    const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    // Unlike the buffer operations, the fill check takes the queue object rather than its handle,
    // so the handle is resolved first.
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    SharedPtr<SVMBuffer> alloc;
    result = CheckSVMMemFillParams(hostQueue, ptr, pattern, patternSize, size, alloc);
    if (result != CL_SUCCESS)
        return result;
    return RecordCommand(commandBuffer,
                         std::unique_ptr<Command>(NewPointerFillCommand(
                             m_pOclEntryPoints, alloc.GetPtr(), ptr, pattern, patternSize, size,
                             numSyncPoints != 0, CL_COMMAND_SVM_MEMFILL)),
                         numSyncPoints, syncPointList, syncPoint);
}

// Records a launch in an order that keeps clean-up small: everything that can be refused without a
// clone comes first, then the kernel is cloned, and last the clone passes to a command that
// releases it.
cl_int ExecutionModule::CommandNDRangeKernelKHR(
    cl_command_buffer_khr commandBuffer, cl_command_queue queue,
    const cl_command_properties_khr* properties, cl_kernel kernel, cl_uint workDim,
    const size_t* globalWorkOffset, const size_t* globalWorkSize, const size_t* localWorkSize,
    cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPoint,
    cl_mutable_command_khr* mutableHandle)
{
    cl_int result = CheckCommandBufferBeforeRecord(commandBuffer, queue, mutableHandle);
    if (result != CL_SUCCESS)
        return result;
    // The properties are parsed against empty lists of accepted names. The parsed map is not used
    // afterwards; only the verdict and the error in `result` matter.
    std::unordered_map<cl_ulong, cl_ulong> parsed;
    if (!parseProperties<cl_ulong>(properties, parsed, {}, {}, &result, CL_INVALID_VALUE))
        return result;
    // The application's kernel is checked as it stands now, so an unusable launch is reported to
    // the recording call instead of surfacing in a later replay.
    result = CheckNDRangeKernelParams(queue, kernel, workDim, globalWorkOffset, globalWorkSize,
                                      localWorkSize);
    if (result != CL_SUCCESS)
        return result;
    // The replays come after the application may have released or reused
    // the handles the arguments name: the recording holds their objects.
    const SharedPtr<Kernel> kernelObject = m_pContextModule->GetKernel(kernel);
    if (!kernelObject)
        return CL_INVALID_KERNEL;
    std::vector<SharedPtr<MemoryObject>> arguments;
    // Collected from the original kernel before cloning, so a failure here has no clone to give
    // back.
    result = NDRangeKernelCommand::ResolveMemoryArguments(*kernelObject, arguments);
    if (result != CL_SUCCESS)
        return result;
    cl_kernel clone = m_pContextModule->CloneKernel(kernel, &result);
    // A null clone must not be reported as success, even if `result` holds no error;
    // CL_OUT_OF_RESOURCES stands in then.
    if (clone == nullptr)
        return result < 0 ? result : CL_OUT_OF_RESOURCES;
    SharedPtr<Kernel> cloneObject = m_pContextModule->GetKernel(clone);
    if (!cloneObject)
    {
        // No command owns the clone yet, so this path has to release it by hand. Once the
        // RecordedKernelCommand below exists, its destructor does that, and a second release here
        // would be one too many.
        m_pContextModule->ReleaseKernel(clone);
        return CL_INVALID_KERNEL;
    }
    auto command = std::make_unique<RecordedKernelCommand>(
        m_pOclEntryPoints, *m_pContextModule, clone, cloneObject, workDim, globalWorkOffset,
        globalWorkSize, localWorkSize);
    // The clone's arguments are copies of the kernel's, in the same order.
    command->HoldMemoryArguments(std::move(arguments));
    return RecordCommand(commandBuffer, std::move(command), numSyncPoints, syncPointList,
                         syncPoint);
}

} // namespace Zemyx::OpenCL::Framework
