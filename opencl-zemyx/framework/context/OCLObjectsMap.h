#pragma once

#include "ClErrorCodes.h"
#include "OCLObjectBase.h"
#include "ReferenceCountedObject.h"
#include "SharedPtr.h"

#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

struct _cl_context_int;
struct _cl_mem_int;
struct _cl_device_id_int;
struct _cl_platform_id_int;
struct _cl_program_int;
struct _cl_kernel_int;
struct _cl_sampler_int;

namespace Zemyx::OpenCL::Framework
{

using Utils::SharedPtr;

class Context;
class MemoryObject;
class FissionableDevice;

/// The runtime class behind one API handle kind. A map's entries hold
/// SharedPtr<OCLObjectClass<H>::type>, so look-ups need no down-cast; the
/// class answers GetHandle() and Release(). Classes on OCLObject also answer
/// SetId, SetKeepMemory and SetTerminate; the map calls them whenever the
/// class has them, so kinds whose class keeps its own handle record still
/// register. Modules that register other kinds (events, queues) specialise
/// this for their handle records.
template <class H> struct OCLObjectClass;
template <> struct OCLObjectClass<_cl_context_int>
{
    using type = Context;
};
template <> struct OCLObjectClass<_cl_mem_int>
{
    using type = MemoryObject;
};
template <> struct OCLObjectClass<_cl_device_id_int>
{
    using type = FissionableDevice;
};
// Programs, kernels and samplers have no runtime class yet: nothing registers
// in their maps, which only close and empty at shutdown.
template <> struct OCLObjectClass<_cl_program_int>
{
    using type = Utils::ReferenceCountedObject;
};
template <> struct OCLObjectClass<_cl_kernel_int>
{
    using type = Utils::ReferenceCountedObject;
};
template <> struct OCLObjectClass<_cl_sampler_int>
{
    using type = Utils::ReferenceCountedObject;
};

/// The registry of the live API handles of one kind. A handle that is not in
/// the map is invalid whatever it points to: look-ups compare addresses only
/// and never read through a handle. The mutex is held for the search and the
/// reference copy; RemoveObject and ReleaseObject drop their last reference
/// after unlocking, so an object's clean-up never runs under the lock on those
/// paths. ReleaseAllObjects and the destructor do drop references under it.
template <class H, class P> class OCLObjectsMap : public OCLObjectBase
{
public:
    using Object = typename OCLObjectClass<H>::type;
    using ObjectPtr = SharedPtr<Object>;

    OCLObjectsMap() : OCLObjectBase("OCLObjectsMap") {}
    ~OCLObjectsMap() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_objects.clear();
    }

    /// Registers the object under its handle. With `assignId` the object gets
    /// the kind's next id first. -30 for an empty pointer, -2800 when the map
    /// is closed, -2810 (first entry kept) when the handle is already present.
    cl_int AddObject(const ObjectPtr& object, bool assignId)
    {
        if (!object)
            return CL_INVALID_VALUE;
        if (assignId)
            SetIdOf(*object, NextId());
        H* handle = HandleOf(*object);
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed)
            return CL_ERR_FAILURE;
        if (!m_objects.emplace(handle, object).second)
            return CL_ERR_KEY_ALLREADY_EXISTS;
        return CL_SUCCESS;
    }

    /// Registers the object with a new id; returns its handle, or null when the
    /// map is closed (or the pointer empty). A present handle is re-pointed.
    H* AddObject(const ObjectPtr& object)
    {
        if (!object)
            return nullptr;
        SetIdOf(*object, NextId());
        H* handle = HandleOf(*object);
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed)
            return nullptr;
        m_objects[handle] = object;
        return handle;
    }

    /// Takes an entry out; -2809 when absent. The object's clean-up, when this
    /// was its last reference, runs after the lock is released.
    cl_int RemoveObject(const H* handle)
    {
        ObjectPtr held;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_objects.find(const_cast<H*>(handle));
            if (it == m_objects.end())
                return CL_ERR_KEY_NOT_FOUND;
            held = std::move(it->second);
            if (m_keepStorage)
                SetKeepMemoryOf(*held);
            m_objects.erase(it);
        }
        return CL_SUCCESS;
    }

    /// One API release through the map: -2809 when absent, -2800 when the
    /// object's count was already 0, else 0; the entry goes when the count
    /// reaches 0.
    cl_int ReleaseObject(const H* handle)
    {
        ObjectPtr held;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_objects.find(const_cast<H*>(handle));
            if (it == m_objects.end())
                return CL_ERR_KEY_NOT_FOUND;
            if (m_keepStorage)
                SetKeepMemoryOf(*it->second);
            long left = it->second->Release();
            if (left < 0)
                return CL_ERR_FAILURE;
            if (left > 0)
                return CL_SUCCESS;
            held = std::move(it->second);
            m_objects.erase(it);
        }
        return CL_SUCCESS;
    }

    /// One API release of every entry in key order, each marked terminating
    /// as asked, then empties the map; references drop under the lock.
    void ReleaseAllObjects(bool terminate)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& entry : m_objects)
        {
            if (m_keepStorage)
                SetKeepMemoryOf(*entry.second);
            SetTerminateOf(*entry.second, terminate);
            entry.second->Release();
        }
        m_objects.clear();
    }

    /// Appends a reference to every object, in key order.
    void GetObjects(std::vector<ObjectPtr>& out)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        out.reserve(out.size() + m_objects.size());
        for (auto& entry : m_objects)
            out.push_back(entry.second);
    }

    /// Calls filter(entry) for each entry in key order under the lock, stopping
    /// at the first false.
    template <class Filter> void ForEach(Filter&& filter)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& entry : m_objects)
            if (!filter(entry.second))
                return;
    }

    /// The registered object, or empty. The handle is only compared.
    ObjectPtr GetOCLObject(const H* handle)
    {
        if (!handle)
            return ObjectPtr();
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_objects.find(const_cast<H*>(handle));
        return it == m_objects.end() ? ObjectPtr() : it->second;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_objects.size();
    }

    /// Nothing can be added afterwards; for good.
    void CloseForAdding()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
    }
    /// Every object that leaves the map afterwards keeps its storage.
    void SetKeepStorage()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_keepStorage = true;
    }
    bool IsKeepStorage()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_keepStorage;
    }

    /// The id the next registration of this kind gets.
    static uint64_t PeekNextId() { return m_iNextGenKey.load(); }

private:
    static uint32_t NextId() { return static_cast<uint32_t>(m_iNextGenKey.fetch_add(1)); }

    static H* HandleOf(Object& object)
    {
        return reinterpret_cast<H*>(object.GetHandle());
    }
    static void SetIdOf(Object& object, uint32_t id)
    {
        if constexpr (requires { object.SetId(id); })
            object.SetId(id);
    }
    static void SetKeepMemoryOf(Object& object)
    {
        if constexpr (requires { object.SetKeepMemory(true); })
            object.SetKeepMemory(true);
    }
    static void SetTerminateOf(Object& object, bool terminate)
    {
        if constexpr (requires { object.SetTerminate(terminate); })
            object.SetTerminate(terminate);
    }

    std::map<H*, ObjectPtr> m_objects;
    mutable std::mutex m_lock;
    bool m_closed = false;
    bool m_keepStorage = false;

    /// Shared by every map of the kind; ids start at 1 and are never reused.
    static inline std::atomic<uint64_t> m_iNextGenKey{1};
};

/// Collects the entries of a map walk that are of class T, skipping the rest;
/// always answers true so the walk visits every entry.
template <class T> class AllObjectsFilter
{
public:
    explicit AllObjectsFilter(std::vector<SharedPtr<T>>& out) : m_out(out) {}

    template <class U> bool operator()(const SharedPtr<U>& object) const
    {
        if (!object)
            return true;
        if (T* typed = dynamic_cast<T*>(object.GetPtr()))
            m_out.push_back(SharedPtr<T>(typed));
        return true;
    }

private:
    std::vector<SharedPtr<T>>& m_out;
};

} // namespace Zemyx::OpenCL::Framework
