/*
 * Keeps a table from object type, device type and two selectors to creator functions, and builds
 * memory objects through it. Registration fills the table of the one shared instance; creation
 * looks a key up and runs the creator found.
 */
#include "MemoryObjectFactory.h"

#include "ClErrorCodes.h"

#include <new>

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// The device-type key of creators that serve every device type.
constexpr cl_device_type kAllDeviceTypes = 0xFFFFFFFF;
} // namespace

MemoryObjectFactory* MemoryObjectFactory::GetInstance()
{
    // Constructed in place and never destroyed.
    alignas(MemoryObjectFactory) static unsigned char storage[sizeof(MemoryObjectFactory)];
    // The language runs this initialiser once, even when threads race here.
    static MemoryObjectFactory* instance = new (storage) MemoryObjectFactory();
    return instance;
}

void MemoryObjectFactory::RegisterMemoryObjectCreator(cl_device_type deviceType,
                                                      int firstSelector, cl_mem_object_type type,
                                                      int secondSelector, Creator creator)
{
    // The key puts the type first, unlike the parameter order; all four are integers, so a swap
    // would still compile.
    m_creators[Key(type, deviceType, firstSelector, secondSelector)] = creator;
}

cl_int MemoryObjectFactory::CreateMemoryObject(cl_device_type deviceType, cl_mem_object_type type,
                                               int firstSelector, SharedPtr<Context> context,
                                               SharedPtr<MemoryObject>* out, int secondSelector)
{
    if (m_creators.empty())
        return CL_ERR_FAILURE;
    auto it = m_creators.find(Key(type, deviceType, firstSelector, secondSelector));
    // A creator registered for the exact device type takes precedence over one for all types.
    if (it == m_creators.end())
        it = m_creators.find(Key(type, kAllDeviceTypes, firstSelector, secondSelector));
    if (it == m_creators.end())
        return CL_ERR_FAILURE;
    SharedPtr<MemoryObject> created = it->second(std::move(context), type);
    if (!created)
        return CL_OUT_OF_HOST_MEMORY;
    *out = created;
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
