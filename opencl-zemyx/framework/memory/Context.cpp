/*
 * Sets up a context with its devices, heap and pool of reusable OS events, and keeps the module's
 * registry of mapped memory objects. Events leave through GetOSEvent and return through
 * RecycleOSEvent; the pool deletes only those it holds when the context ends. Pool and registry
 * are guarded by separate mutexes.
 */
#include "Context.h"

#include "ContextModule.h"
#include "MemoryObject.h"

#include <atomic>

namespace Zemyx::OpenCL::Framework
{

namespace
{
std::atomic<uint32_t> g_nextContextId{1};
}

Context::Context(ContextModule* module, std::vector<SharedPtr<FissionableDevice>> devices,
                 size_t heapLimit)
    : m_handle{},
      m_id(g_nextContextId.fetch_add(1)),
      m_pModule(module),
      m_devices(std::move(devices))
{
    // The first device supplies the entry points; without devices they stay zeroed.
    if (!m_devices.empty())
        m_handle.entryPoints = m_devices.front()->GetEntryPoints();
    m_handle.object = this;
    Utils::clCreateHeap(0, heapLimit, &m_heap);
}

Context::~Context()
{
    m_devices.clear();
    Utils::clDeleteHeap(m_heap);
    for (Utils::OclOsDependentEvent* event : m_osEventPool)
        delete event;
}

Utils::OclOsDependentEvent* Context::GetOSEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_osEventPoolMutex);
        if (!m_osEventPool.empty())
        {
            Utils::OclOsDependentEvent* event = m_osEventPool.front();
            m_osEventPool.pop_front();
            return event;
        }
    }
    auto* event = new Utils::OclOsDependentEvent();
    event->Init(false);
    m_osEventsCreated.fetch_add(1, std::memory_order_relaxed);
    return event;
}

void Context::RecycleOSEvent(Utils::OclOsDependentEvent* event)
{
    if (!event)
        return;
    // Reset comes before the event enters the pool, since another thread may take it as soon as it
    // is there.
    event->Reset();
    std::lock_guard<std::mutex> lock(m_osEventPoolMutex);
    m_osEventPool.push_back(event);
}

SharedPtr<FissionableDevice>* Context::GetDevices(cl_uint* count)
{
    if (count)
        *count = static_cast<cl_uint>(m_devices.size());
    return m_devices.data();
}

ContextModule::~ContextModule()
{
    std::map<const MemoryObject*, SharedPtr<MemoryObject>> objects;
    {
        std::lock_guard<std::mutex> lock(m_mappedMutex);
        objects.swap(m_mappedObjects);
    }
}

void ContextModule::RegisterMappedMemoryObject(MemoryObject* memObj)
{
    std::lock_guard<std::mutex> lock(m_mappedMutex);
    // Registering an object twice keeps the one entry, so a single unregister removes it.
    m_mappedObjects.emplace(memObj, SharedPtr<MemoryObject>(memObj));
}

void ContextModule::UnRegisterMappedMemoryObject(MemoryObject* memObj)
{
    // Declared before the lock and so destroyed after it: if this was the last reference, the
    // object's destructor runs with the mutex free.
    SharedPtr<MemoryObject> dropped;
    std::lock_guard<std::mutex> lock(m_mappedMutex);
    auto it = m_mappedObjects.find(memObj);
    if (it == m_mappedObjects.end())
        return;
    dropped = it->second;
    m_mappedObjects.erase(it);
}

bool ContextModule::IsMappedMemoryObjectRegistered(const MemoryObject* memObj)
{
    std::lock_guard<std::mutex> lock(m_mappedMutex);
    return m_mappedObjects.count(memObj) != 0;
}

void ContextModule::RemoveAllMemObjects()
{
    std::map<const MemoryObject*, SharedPtr<MemoryObject>> objects;
    std::lock_guard<std::mutex> lock(m_mappedMutex);
    // Regions are released while the mutex is held, but the references swapped into `objects` are
    // dropped after it is unlocked.
    for (auto& entry : m_mappedObjects)
        entry.second->ReleaseAllMappedRegions();
    objects.swap(m_mappedObjects);
}

} // namespace Zemyx::OpenCL::Framework
