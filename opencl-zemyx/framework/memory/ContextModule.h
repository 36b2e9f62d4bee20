#pragma once

// Stand-in: the mapped-object registry of the context module, the only part
// memory objects reach, until the context module arrives.

#include "SharedPtr.h"

#include <map>
#include <mutex>

namespace Zemyx::OpenCL::Framework
{

class MemoryObject;

class ContextModule
{
public:
    ~ContextModule();

    /// Keeps the object alive while it may hold mappings; registering it again
    /// changes nothing.
    void RegisterMappedMemoryObject(MemoryObject* memObj);
    void UnRegisterMappedMemoryObject(MemoryObject* memObj);
    bool IsMappedMemoryObjectRegistered(const MemoryObject* memObj);
    /// Releases the mappings of every registered object (shutdown order: the
    /// registry mutex, then each object's mapped-region lock) and empties the
    /// registry.
    void RemoveAllMemObjects();

private:
    std::mutex m_mappedMutex;
    std::map<const MemoryObject*, SharedPtr<MemoryObject>> m_mappedObjects;
};

} // namespace Zemyx::OpenCL::Framework
