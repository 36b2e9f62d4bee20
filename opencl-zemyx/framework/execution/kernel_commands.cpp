#include "kernel_commands.h"

#include <cstring>
#include <new>

namespace Zemyx::OpenCL::Framework
{

NativeKernelCommand::NativeKernelCommand(ocl_entry_points*, void(CL_CALLBACK* function)(void*),
                                         void* args, size_t argsSize, cl_uint numMemObjects,
                                         SharedPtr<MemoryObject>* memObjects,
                                         const void** memLocations)
    : m_function(function), m_args(args), m_argsSize(argsSize), m_numMemObjects(numMemObjects),
      m_memObjects(memObjects), m_memLocations(memLocations)
{
    m_commandType = CL_COMMAND_NATIVE_KERNEL;
}

NativeKernelCommand::~NativeKernelCommand()
{
    FreeArgumentCopy();
    delete[] m_memObjects;
}

void NativeKernelCommand::FreeArgumentCopy()
{
    delete[] m_argsCopy;
    m_argsCopy = nullptr;
    delete[] m_memOffsets;
    m_memOffsets = nullptr;
}

cl_int NativeKernelCommand::Init()
{
    if (m_argsSize != 0)
    {
        m_argsCopy = new (std::nothrow) char[m_argsSize];
        if (m_argsCopy == nullptr)
            return CL_OUT_OF_HOST_MEMORY;
        std::memcpy(m_argsCopy, m_args, m_argsSize);
    }
    if (m_numMemObjects != 0)
    {
        m_memOffsets = new (std::nothrow) uint64_t[m_numMemObjects];
        if (m_memOffsets == nullptr)
        {
            FreeArgumentCopy();
            return CL_OUT_OF_HOST_MEMORY;
        }
    }
    const uintptr_t blockStart = reinterpret_cast<uintptr_t>(m_args);
    for (cl_uint i = 0; i < m_numMemObjects; ++i)
    {
        // The descriptor's address replaces the handle in the copy: the whole
        // pointer has to lie inside the block.
        const uintptr_t location = reinterpret_cast<uintptr_t>(m_memLocations[i]);
        if (m_argsSize < sizeof(void*) || location < blockStart ||
            location - blockStart > m_argsSize - sizeof(void*))
        {
            FreeArgumentCopy();
            return CL_INVALID_VALUE;
        }
        const SharedPtr<MemoryObject>& object = m_memObjects[i];
        cl_int result = object->CreateDeviceResource(m_pDevice);
        IOCLDevMemoryObject* descriptor = nullptr;
        if (result >= 0)
        {
            SharedPtr<OclEvent> ignored;
            result = object->GetDeviceDescriptor(m_pDevice, &descriptor, &ignored);
        }
        if (result < 0)
        {
            FreeArgumentCopy();
            return result;
        }
        const uint64_t offset = location - blockStart;
        std::memcpy(m_argsCopy + offset, &descriptor, sizeof(descriptor));
        m_memOffsets[i] = offset;
        AddToMemoryObjectArgList(m_MemOclObjects, object.GetPtr(),
                                 MemoryObject::MEMOBJ_READ_WRITE);
    }
    m_nativeParams.func_ptr = m_function;
    m_nativeParams.args = m_argsSize;
    m_nativeParams.argv = m_argsCopy;
    m_nativeParams.mem_num = m_numMemObjects;
    m_nativeParams.mem_offset = m_memOffsets;
    return CL_SUCCESS;
}

cl_int NativeKernelCommand::Execute()
{
    cl_int result = AcquireMemoryObjects(m_MemOclObjects);
    if (result != CL_SUCCESS)
        return result;
    return SubmitToDevice(CL_DEV_CMD_EXEC_NATIVE, &m_nativeParams, sizeof(m_nativeParams));
}

cl_int NativeKernelCommand::CommandDone()
{
    FreeArgumentCopy();
    RelinquishMemoryObjects(m_MemOclObjects);
    delete[] m_memObjects;
    m_memObjects = nullptr;
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
