#pragma once

#include "GenericMemObj.h"

#include <CL/cl.h>

#include <cstddef>

namespace Zemyx::OpenCL::Framework
{

/// A memory object made of equal parts: the image arrays.
class IMemoryObjectArray
{
public:
    virtual ~IMemoryObjectArray() = default;
    /// How many parts the object holds.
    virtual size_t GetNumObjects() const = 0;
};

/// An array of 1-D or 2-D images, laid out like an image of one more
/// dimension: {width, array size} or {width, height, array size}.
template <unsigned ImageDimensions>
class GenericImageArray : public GenericMemObject, public IMemoryObjectArray
{
    static_assert(ImageDimensions == 1 || ImageDimensions == 2);

public:
    /// `type` is the array type; the object is built as the image of one more
    /// dimension and then takes the array type.
    GenericImageArray(SharedPtr<Context> context, cl_mem_object_type type)
        : GenericMemObject(std::move(context), LayoutType(type))
    {
        m_objectType = type;
    }

    const char* GetTypeName() const override { return "GenericImageArray"; }

    /// The array size; 0 before the object is initialised.
    size_t GetNumObjects() const override
    {
        const IOCLDevBackingStore* store = nullptr;
        if (GetBackingStore(1, &store) != 0 || store == nullptr)
            return 0;
        return store->GetDimentions()[ImageDimensions];
    }

private:
    static cl_mem_object_type LayoutType(cl_mem_object_type type)
    {
        if (type == CL_MEM_OBJECT_IMAGE1D_ARRAY)
            return CL_MEM_OBJECT_IMAGE2D;
        if (type == CL_MEM_OBJECT_IMAGE2D_ARRAY)
            return CL_MEM_OBJECT_IMAGE3D;
        return 0;
    }
};

} // namespace Zemyx::OpenCL::Framework
