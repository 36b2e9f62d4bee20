// The image and pipe operations of the context module.

#include "ContextModule.h"
#include "MemoryObject.h"
#include "pipe.h"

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

cl_mem ContextModule::CreatePipe(cl_context, cl_mem_flags, cl_uint, cl_uint,
                                 const cl_pipe_properties*, void*, size_t*, cl_int* errcodeRet)
{
    return NotBuilt(errcodeRet);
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
