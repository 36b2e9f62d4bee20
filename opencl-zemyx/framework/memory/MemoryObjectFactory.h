#pragma once

#include "MemoryObject.h"

#include <CL/cl.h>

#include <map>
#include <tuple>

namespace Zemyx::OpenCL::Framework
{

/// Creates memory objects by type. Creators are registered while the library
/// loads, before any lookup; afterwards the table is only read, so it has no
/// lock. The singleton is never destroyed: no lookup can meet a freed table.
class MemoryObjectFactory
{
public:
    using Creator = SharedPtr<MemoryObject> (*)(SharedPtr<Context> context,
                                                cl_mem_object_type type);

    static MemoryObjectFactory* GetInstance();

    /// The last registration of a key wins.
    void RegisterMemoryObjectCreator(cl_device_type deviceType, int firstSelector,
                                     cl_mem_object_type type, int secondSelector, Creator creator);
    /// Looks up the exact key, then the same key for every device type.
    /// -2800 without a creator, CL_OUT_OF_HOST_MEMORY when it returns null.
    cl_int CreateMemoryObject(cl_device_type deviceType, cl_mem_object_type type,
                              int firstSelector, SharedPtr<Context> context,
                              SharedPtr<MemoryObject>* out, int secondSelector);

private:
    MemoryObjectFactory() = default;
    ~MemoryObjectFactory() = default;

    /// (type, device type, first selector, second selector), compared in order.
    using Key = std::tuple<cl_mem_object_type, cl_device_type, int32_t, int32_t>;
    std::map<Key, Creator> m_creators;
};

} // namespace Zemyx::OpenCL::Framework
