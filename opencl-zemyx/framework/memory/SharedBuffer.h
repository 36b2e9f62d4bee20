#pragma once

#include "GenericMemObj.h"

#include <CL/cl_ext_zemyx.h>

namespace Zemyx::OpenCL::Framework
{

/// A pointer-addressed allocation of a context: a one-dimensional buffer whose
/// backing store is the memory the application addresses directly. A buffer
/// made over it may use that memory (CL_MEM_USE_HOST_PTR).
class SharedBuffer : public GenericMemObject
{
public:
    explicit SharedBuffer(SharedPtr<Context> context)
        : GenericMemObject(std::move(context), CL_MEM_OBJECT_BUFFER)
    {
    }

    cl_int ValidateChildFlags(cl_mem_flags childFlags) const override
    {
        return MemoryObject::ValidateChildFlags(childFlags & ~cl_mem_flags(CL_MEM_USE_HOST_PTR));
    }

    /// The address the application sees: the start of the backing store.
    void* GetAddress() const { return GetBackingStoreData(nullptr); }
    /// True when [address, address + size) lies inside the allocation,
    /// compared without wrap-around.
    bool Holds(const void* address, size_t size) const;
};

/// An allocation of clSVMAlloc.
class SVMBuffer : public SharedBuffer
{
public:
    using SharedBuffer::SharedBuffer;
    const char* GetTypeName() const override { return "SVMBuffer"; }
};

/// An allocation of the unified-shared-memory calls, or the storage of a
/// program's global variable.
class USMBuffer : public SharedBuffer
{
public:
    using SharedBuffer::SharedBuffer;
    const char* GetTypeName() const override { return "USMBuffer"; }

    /// Null for host allocations and for those made without a device.
    cl_device_id GetDevice() const { return m_device; }
    cl_mem_alloc_flags_zemyx GetAllocFlags() const { return m_allocFlags; }
    cl_unified_shared_memory_type_zemyx GetAllocType() const { return m_allocType; }

    void SetDevice(cl_device_id device) { m_device = device; }
    void SetAllocFlags(cl_mem_alloc_flags_zemyx flags) { m_allocFlags = flags; }
    void SetAllocType(cl_unified_shared_memory_type_zemyx type) { m_allocType = type; }

private:
    cl_device_id m_device = nullptr;
    cl_mem_alloc_flags_zemyx m_allocFlags = 0;
    cl_unified_shared_memory_type_zemyx m_allocType = CL_MEM_TYPE_UNKNOWN_ZEMYX;
};

} // namespace Zemyx::OpenCL::Framework
