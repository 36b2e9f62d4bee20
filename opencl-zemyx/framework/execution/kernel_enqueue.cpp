// The execution module's launches: kernels over ND-ranges, tasks and native
// functions.

#include "execution_module.h"

#include "CheckedArithmetic.h"
#include "ContextModule.h"
#include "Kernel.h"
#include "kernel_commands.h"
#include "ocl_command_queue_base.h"

#include <new>
#include <type_traits>

namespace Zemyx::OpenCL::Framework
{

// The context's forced work-group sizes stand in for a local-size array.
static_assert(std::is_same_v<uint64_t, size_t>);

// A null global size points here, so later steps read 0 for each dimension instead of testing for
// null. Three entries cover the largest work dimension the check accepts.
const size_t ExecutionModule::ZeroSize[3] = {0, 0, 0};

// Validates a launch in a fixed order, so the first failing test decides the error code. The
// global and local size pointers are references: the check may redirect the caller's own variables
// to ZeroSize or to the context's forced sizes, and the caller must build its command from the
// redirected values.
cl_int ExecutionModule::CheckNDRangeKernelParams(cl_command_queue queue, cl_kernel kernel,
                                                 cl_uint workDim, const size_t* globalWorkOffset,
                                                 const size_t*& globalWorkSize,
                                                 const size_t*& localWorkSize,
                                                 SharedPtr<OclCommandQueue>* queueOut,
                                                 SharedPtr<Kernel>* kernelOut)
{
    // This comes first because the loops below index the size arrays by dimension, and those hold
    // three values at most.
    if (workDim == 0 || workDim > 3)
        return CL_INVALID_WORK_DIMENSION;
    if (globalWorkSize == nullptr)
        globalWorkSize = ZeroSize;
    SharedPtr<OclCommandQueue> queueObject = GetCommandQueue(queue);
    if (!queueObject)
        return CL_INVALID_COMMAND_QUEUE;
    SharedPtr<Kernel> kernelObject = m_pContextModule->GetKernel(kernel);
    if (!kernelObject)
        return CL_INVALID_KERNEL;
    // Kernel and queue must belong to the same context; the ids are compared, not the objects.
    if (!kernelObject->GetContext() ||
        kernelObject->GetContext()->GetId() != queueObject->GetContextId())
        return CL_INVALID_CONTEXT;
    if (!kernelObject->AreAllArgsSet())
        return CL_INVALID_KERNEL_ARGS;

    // This is a reference into the context, and localWorkSize may later point at its data without
    // a copy. The pointer is good only while the context lives and the list stays unchanged.
    const std::vector<uint64_t>& forced = queueObject->GetContext()->GetForcedWGSize();
    if (!forced.empty())
    {
        const DeviceKernel* deviceKernel =
            kernelObject->GetDeviceKernel(queueObject->GetDevice().GetPtr());
        if (deviceKernel == nullptr)
            return CL_INVALID_PROGRAM_EXECUTABLE;
        for (cl_uint i = 0; i < workDim && i < forced.size(); ++i)
        {
            const uint64_t size = forced[i];
            // With a global size of 1000, a forced size of 64 leaves 1000 % 64 = 40 work-items
            // over, which passes only if the device kernel supports non-uniform groups. A forced
            // size of 128 with a global size of 100 fails either way. A global size of 0 fails for
            // any forced size.
            if (size == 0 || size > globalWorkSize[i] || size > m_deviceMaxWGSize ||
                (!deviceKernel->IsNonUniformWorkGroupSupported() && globalWorkSize[i] % size != 0))
                return CL_INVALID_WORK_GROUP_SIZE;
        }
        // The forced sizes win over the caller's.
        localWorkSize = forced.data();
    }
    // Null remains legal and means that no local size was chosen; an array that is given must have
    // no zero in the dimensions used.
    if (localWorkSize != nullptr)
        for (cl_uint i = 0; i < workDim; ++i)
            if (localWorkSize[i] == 0)
                return CL_INVALID_WORK_GROUP_SIZE;
    // The work-items must be countable, and every work-item's global id must
    // exist.
    size_t items = 1;
    // Two dimensions of 2^32 give 2^64, one more than size_t holds, and are refused. A zero
    // dimension brings the running product to 0, but an overflow in an earlier dimension has
    // already failed by then.
    for (cl_uint i = 0; i < workDim; ++i)
        if (__builtin_mul_overflow(items, globalWorkSize[i], &items))
            return CL_INVALID_GLOBAL_WORK_SIZE;
    // An offset of SIZE_MAX - 10 with a global size of 20 would wrap the ids, so it is refused. A
    // null offset means 0 and needs no test.
    if (globalWorkOffset != nullptr)
        for (cl_uint i = 0; i < workDim; ++i)
            if (!RangeFits(globalWorkOffset[i], globalWorkSize[i], SIZE_MAX))
                return CL_INVALID_GLOBAL_OFFSET;
    // The outputs are written only after every check has passed, and either may be null when the
    // caller wants just the verdict.
    if (queueOut != nullptr)
        *queueOut = std::move(queueObject);
    if (kernelOut != nullptr)
        *kernelOut = std::move(kernelObject);
    return CL_SUCCESS;
}

cl_int ExecutionModule::EnqueueNDRangeKernel(cl_command_queue queue, cl_kernel kernel,
                                             cl_uint workDim, const size_t* globalWorkOffset,
                                             const size_t* globalWorkSize,
                                             const size_t* localWorkSize, cl_uint numEvents,
                                             const cl_event* waitList, cl_event* event,
                                             Utils::ApiLogger* logger)
{
    SharedPtr<OclCommandQueue> queueObject;
    SharedPtr<Kernel> kernelObject;
    // The local copies of the two size pointers are passed by reference, so Create below receives
    // the sizes as the check left them.
    cl_int result = CheckNDRangeKernelParams(queue, kernel, workDim, globalWorkOffset,
                                             globalWorkSize, localWorkSize, &queueObject,
                                             &kernelObject);
    if (result < 0)
        return result;
    // A valid queue handle is not enough: a queue that is not an IOclCommandQueueBase cannot take
    // this command.
    SharedPtr<IOclCommandQueueBase> hostQueue = queueObject.DynamicCast<IOclCommandQueueBase>();
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;

    auto* command = NDRangeKernelCommand::Create(m_pOclEntryPoints, kernelObject, workDim,
                                             globalWorkOffset, globalWorkSize, localWorkSize);
    // A blocking free of a USM allocation waits for the launches that use
    // it: every use, argument or not, by the allocation's base address.
    std::vector<const void*> usmPointers;
    // A USM argument slot may hold no allocation; such slots add nothing to the list.
    for (const auto& [index, allocation] : kernelObject->GetUsmArgs())
        if (allocation != nullptr)
            usmPointers.push_back(allocation->GetBackingStoreData(nullptr));
    std::vector<SharedPtr<USMBuffer>> nonArgUsm;
    kernelObject->GetNonArgUsmBuffers(nonArgUsm);
    for (const SharedPtr<USMBuffer>& allocation : nonArgUsm)
        usmPointers.push_back(allocation->GetBackingStoreData(nullptr));
    // The list must be in place before submission, since the command may start as soon as the
    // queue has it.
    command->SetUsmPtrList(std::move(usmPointers));
    return SubmitCommand(hostQueue, command, CL_FALSE, numEvents, waitList, event, logger);
}

// A task does not pass through CheckNDRangeKernelParams: its geometry is fixed, so there are no
// sizes to check and the context's forced work-group sizes are not consulted. A missing device
// kernel is reported before unset arguments.
cl_int ExecutionModule::EnqueueTask(cl_command_queue queue, cl_kernel kernel, cl_uint numEvents,
                                    const cl_event* waitList, cl_event* event,
                                    Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    SharedPtr<Kernel> kernelObject = m_pContextModule->GetKernel(kernel);
    if (!kernelObject)
        return CL_INVALID_KERNEL;
    if (!kernelObject->GetContext() ||
        kernelObject->GetContext()->GetId() != hostQueue->GetContextId())
        return CL_INVALID_CONTEXT;
    if (kernelObject->GetDeviceKernel(hostQueue->GetDevice().GetPtr()) == nullptr)
        return CL_INVALID_PROGRAM_EXECUTABLE;
    if (!kernelObject->AreAllArgsSet())
        return CL_INVALID_KERNEL_ARGS;
    return SubmitCommand(hostQueue, TaskCommand::Create(m_pOclEntryPoints, kernelObject), CL_FALSE,
                         numEvents, waitList, event, logger);
}

// Checks the shape of the argument block before looking up the queue, then turns the memory
// handles into references that the command keeps.
cl_int ExecutionModule::EnqueueNativeKernel(cl_command_queue queue,
                                            void(CL_CALLBACK* function)(void*), void* args,
                                            size_t argsSize, cl_uint numMemObjects,
                                            const cl_mem* memObjects, const void** memLocations,
                                            cl_uint numEvents, const cl_event* waitList,
                                            cl_event* event, Utils::ApiLogger* logger)
{
    if (function == nullptr)
        return CL_INVALID_VALUE;
    // Without an argument block everything that describes it must be absent too: size 0, no
    // objects and no lists.
    if (args != nullptr)
    {
        if (argsSize == 0)
            return CL_INVALID_VALUE;
        const bool listsGiven = memObjects != nullptr && memLocations != nullptr;
        const bool listsAbsent = memObjects == nullptr && memLocations == nullptr;
        // A count above 0 needs both lists, and a count of 0 needs both to be null. One list given
        // with a count of 0 is therefore refused.
        if (numMemObjects > 0 ? !listsGiven : !listsAbsent)
            return CL_INVALID_VALUE;
    }
    else if (argsSize != 0 || numMemObjects > 0 || memObjects != nullptr ||
             memLocations != nullptr)
        return CL_INVALID_VALUE;
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;

    SharedPtr<MemoryObject>* objects = nullptr;
    if (numMemObjects > 0)
    {
        objects = new (std::nothrow) SharedPtr<MemoryObject>[numMemObjects];
        if (objects == nullptr)
            return CL_OUT_OF_HOST_MEMORY;
        for (cl_uint i = 0; i < numMemObjects; ++i)
        {
            // The function receives each object as a plain data pointer.
            objects[i] = m_pContextModule->GetMemoryObject(memObjects[i]);
            if (!objects[i] || objects[i]->GetType() != CL_MEM_OBJECT_BUFFER)
            {
                // No command exists yet to own the array, so it is freed here, along with the
                // references gathered for the earlier handles.
                delete[] objects;
                return CL_INVALID_MEM_OBJECT;
            }
        }
    }

    // The command owns the array from here.
    return SubmitCommand(hostQueue,
                         new NativeKernelCommand(m_pOclEntryPoints, function, args, argsSize,
                                                 numMemObjects, objects, memLocations),
                         CL_FALSE, numEvents, waitList, event, logger);
}

} // namespace Zemyx::OpenCL::Framework
