#pragma once

// Stand-in: the members of the context that memory objects use, under the
// context's real name, until the context of the context module arrives. It
// holds its devices in context order, the memory heap, its handle and id, the
// module's mapped-object registry and the SVM question.

#include "ClHeap.h"
#include "OclOsDependentEvent.h"
#include "FissionableDevice.h"
#include "ReferenceCountedObject.h"
#include "SharedPtr.h"
#include "ocl_entry_points.h"

#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

/// The API handle record of a context.
struct _cl_context_int
{
    ocl_entry_points entryPoints;
    void* object;
};

namespace Zemyx::OpenCL::Framework
{

class ContextModule;

class Context : public virtual Utils::ReferenceCountedObject
{
public:
    /// A heap limit of 0 means none.
    Context(ContextModule* module, std::vector<SharedPtr<FissionableDevice>> devices,
            size_t heapLimit = 0);
    ~Context() override;

    const char* GetTypeName() const override { return "Context"; }

    /// The context's devices in context order.
    SharedPtr<FissionableDevice>* GetDevices(cl_uint* count);
    Utils::ClHeap GetMemoryHeap() const { return m_heap; }
    cl_context GetHandle() const
    {
        return reinterpret_cast<cl_context>(const_cast<_cl_context_int*>(&m_handle));
    }
    const ocl_entry_points& GetEntryPoints() const { return m_handle.entryPoints; }
    uint32_t GetId() const { return m_id; }
    ContextModule* GetContextModule() const { return m_pModule; }
    /// True when the address lies in an SVM allocation of the context; this
    /// context holds none.
    bool IsSVMPointer(const void* ptr) const { return false; }

    /// An idle OS event from the context's pool, oldest first, or a new one
    /// in manual-reset mode when the pool is empty; never null.
    Utils::OclOsDependentEvent* GetOSEvent();
    /// Resets the event and appends it to the pool.
    void RecycleOSEvent(Utils::OclOsDependentEvent* event);
    /// How many OS events the pool has created so far.
    uint64_t GetCreatedOSEventCount() const { return m_osEventsCreated.load(std::memory_order_relaxed); }

private:
    _cl_context_int m_handle;
    uint32_t m_id;
    ContextModule* m_pModule;
    std::vector<SharedPtr<FissionableDevice>> m_devices;
    Utils::ClHeap m_heap = nullptr;
    std::mutex m_osEventPoolMutex;
    std::deque<Utils::OclOsDependentEvent*> m_osEventPool;
    std::atomic<uint64_t> m_osEventsCreated{0};
};

} // namespace Zemyx::OpenCL::Framework
