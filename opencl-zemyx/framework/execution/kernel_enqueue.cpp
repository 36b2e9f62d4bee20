// The execution module's launches: native functions.

#include "execution_module.h"

#include "ContextModule.h"
#include "kernel_commands.h"
#include "ocl_command_queue_base.h"

#include <new>

namespace Zemyx::OpenCL::Framework
{

cl_int ExecutionModule::EnqueueNativeKernel(cl_command_queue queue,
                                            void(CL_CALLBACK* function)(void*), void* args,
                                            size_t argsSize, cl_uint numMemObjects,
                                            const cl_mem* memObjects, const void** memLocations,
                                            cl_uint numEvents, const cl_event* waitList,
                                            cl_event* event, Utils::ApiLogger* logger)
{
    if (function == nullptr)
        return CL_INVALID_VALUE;
    if (args != nullptr)
    {
        if (argsSize == 0)
            return CL_INVALID_VALUE;
        const bool listsGiven = memObjects != nullptr && memLocations != nullptr;
        const bool listsAbsent = memObjects == nullptr && memLocations == nullptr;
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
            objects[i] = m_pContextModule->GetMemoryObject(memObjects[i]);
            if (!objects[i])
            {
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
