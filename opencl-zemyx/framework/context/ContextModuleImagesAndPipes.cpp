// The image and pipe operations of the context module.

#include "Context.h"
#include "ContextModule.h"
#include "ContextModuleResults.h"
#include "Device.h"
#include "MemoryObject.h"
#include "pipe.h"

#include <algorithm>

namespace Zemyx::OpenCL::Framework
{

namespace
{

/// What a creation that is not built yet answers.
cl_mem NotBuilt(cl_int* errcodeRet)
{
    if (errcodeRet != nullptr)
        *errcodeRet = CL_INVALID_OPERATION;
    return nullptr;
}

} // namespace

cl_mem ContextModule::CreateImage(cl_context, cl_mem_flags, const cl_image_format*,
                                  const cl_image_desc*, void*, cl_int* errcodeRet)
{
    return NotBuilt(errcodeRet);
}

cl_mem ContextModule::CreateImage2D(cl_context, cl_mem_flags, const cl_image_format*, size_t,
                                    size_t, size_t, void*, cl_int* errcodeRet)
{
    return NotBuilt(errcodeRet);
}

cl_mem ContextModule::CreateImage3D(cl_context, cl_mem_flags, const cl_image_format*, size_t,
                                    size_t, size_t, size_t, size_t, void*, cl_int* errcodeRet)
{
    return NotBuilt(errcodeRet);
}

cl_mem ContextModule::CreateImageWithProperties(cl_context, const cl_mem_properties*,
                                                cl_mem_flags, const cl_image_format*,
                                                const cl_image_desc*, void*, cl_int* errcodeRet)
{
    return NotBuilt(errcodeRet);
}

cl_int ContextModule::GetSupportedImageFormats(cl_context, cl_mem_flags, cl_mem_object_type,
                                               cl_uint, cl_image_format*, cl_uint*)
{
    return CL_INVALID_OPERATION;
}

cl_int ContextModule::GetImageInfo(cl_mem image, cl_image_info name, size_t valueSize,
                                   void* value, size_t* sizeRet)
{
    SharedPtr<MemoryObject> object = GetMemoryObject(image);
    if (!object)
        return CL_INVALID_MEM_OBJECT;
    return object->GetImageInfo(name, valueSize, value, sizeRet);
}

namespace
{

/// A pipe takes no access flag or one, with or without
/// CL_MEM_HOST_NO_ACCESS, and nothing about host memory.
bool PipeFlagsAccepted(cl_mem_flags flags)
{
    constexpr cl_mem_flags access = CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY;
    return (flags & ~(access | CL_MEM_HOST_NO_ACCESS)) == 0 &&
           __builtin_popcountll(flags & access) <= 1;
}

} // namespace

cl_mem ContextModule::CreatePipe(cl_context context, cl_mem_flags flags, cl_uint packetSize,
                                 cl_uint maxPackets, const cl_pipe_properties* properties,
                                 void* hostPtr, size_t* sizeRet, cl_int* errcodeRet)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_CONTEXT);
    if (!PipeFlagsAccepted(flags) || properties != nullptr)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_VALUE);

    // The smallest packet limit of the root devices; none allows nothing.
    cl_uint limit = 0;
    bool first = true;
    for (const SharedPtr<Device>& device : found->GetAllRootDevices())
    {
        cl_uint answer = 0;
        const cl_int queried =
            device->GetInfo(CL_DEVICE_PIPE_MAX_PACKET_SIZE, sizeof(answer), &answer, nullptr);
        if (queried < 0)
            return FailWithCode<_cl_mem>(errcodeRet, queried);
        limit = first ? answer : std::min(limit, answer);
        first = false;
    }
    if (packetSize == 0 || maxPackets == 0 || packetSize > limit)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_PIPE_SIZE);

    // Both factors are 32-bit: the product and the header fit in 64 bits.
    const uint64_t size = uint64_t{packetSize} * maxPackets + Pipe::kHeaderSize;
    if (sizeRet != nullptr)
    {
        if (hostPtr == nullptr)
        {
            *sizeRet = size;
            return FailWithCode<_cl_mem>(errcodeRet, CL_SUCCESS);
        }
        if (*sizeRet != size)
            return FailWithCode<_cl_mem>(errcodeRet, CL_OUT_OF_RESOURCES);
    }
    else if (hostPtr != nullptr)
    {
        // Storage of unknown size: nothing tells it is large enough.
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_VALUE);
    }

    SharedPtr<MemoryObject> object;
    cl_int result = found->CreatePipe(flags, packetSize, maxPackets, &object, hostPtr);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    result = m_mapMemObjects.AddObject(object, false);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    return SucceedWith(errcodeRet, object->GetHandle());
}

cl_int ContextModule::GetPipeInfo(cl_mem pipe, cl_pipe_info name, size_t valueSize, void* value,
                                  size_t* sizeRet)
{
    SharedPtr<MemoryObject> object = GetMemoryObject(pipe);
    const auto* asPipe = dynamic_cast<const Pipe*>(object.GetPtr());
    if (asPipe == nullptr)
        return CL_INVALID_MEM_OBJECT;
    return asPipe->GetPipeInfo(name, valueSize, value, sizeRet);
}

} // namespace Zemyx::OpenCL::Framework
