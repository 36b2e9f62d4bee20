// The memory-object creators, registered while the library loads. The
// framework component is linked whole into the library; a test executable that
// links the static archive must reference RegisteredMemoryObjectCreators() so
// that this file is not dropped.

#include "MemoryObjectCreators.h"

#include "GenericImageArray.h"
#include "GenericMemObj.h"
#include "MemoryObjectFactory.h"
#include "pipe.h"

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// Creators serve every device type.
constexpr cl_device_type kAllDeviceTypes = CL_DEVICE_TYPE_ALL;

template <class T> SharedPtr<MemoryObject> Create(SharedPtr<Context> context, cl_mem_object_type type)
{
    return SharedPtr<MemoryObject>(new T(std::move(context), type));
}

struct Registration
{
    cl_mem_object_type type;
    int overExistingMemory;
    MemoryObjectFactory::Creator creator;
};

const Registration kRegistrations[] = {
    {CL_MEM_OBJECT_BUFFER, 0, &Create<GenericMemObject>},
    {CL_MEM_OBJECT_IMAGE1D, 0, &Create<GenericMemObject>},
    {CL_MEM_OBJECT_IMAGE1D_BUFFER, 0, &Create<GenericMemObject>},
    {CL_MEM_OBJECT_IMAGE1D_BUFFER, 1, &Create<GenericMemObject>},
    {CL_MEM_OBJECT_IMAGE2D, 0, &Create<GenericMemObject>},
    {CL_MEM_OBJECT_IMAGE2D, 1, &Create<GenericMemObject>},
    {CL_MEM_OBJECT_IMAGE3D, 0, &Create<GenericMemObject>},
    {CL_MEM_OBJECT_IMAGE1D_ARRAY, 0, &Create<GenericImageArray<1>>},
    {CL_MEM_OBJECT_IMAGE2D_ARRAY, 0, &Create<GenericImageArray<2>>},
    {CL_MEM_OBJECT_PIPE, 0, &Create<Pipe>},
};

size_t RegisterAll()
{
    MemoryObjectFactory* factory = MemoryObjectFactory::GetInstance();
    for (const Registration& r : kRegistrations)
        factory->RegisterMemoryObjectCreator(kAllDeviceTypes, 0, r.type, r.overExistingMemory,
                                             r.creator);
    return std::size(kRegistrations);
}

const size_t g_registeredCreators = RegisterAll();
} // namespace

size_t RegisteredMemoryObjectCreators() { return g_registeredCreators; }

} // namespace Zemyx::OpenCL::Framework
