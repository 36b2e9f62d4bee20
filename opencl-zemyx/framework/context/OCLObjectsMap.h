#pragma once

#include "ClErrorCodes.h"
#include "OCLObjectBase.h"
#include "ReferenceCountedObject.h"
#include "SharedPtr.h"

#include <CL/cl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <utility>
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
class Program;
class Kernel;
class Sampler;

/// The runtime class behind one API handle kind. A map's entries hold
/// SharedPtr<OCLObjectClass<H>::type>, so look-ups need no down-cast. The
/// class is an OCLObject<H, P>: the map uses its typed GetHandle() as the key
/// and calls Release, SetId, SetKeepMemory and SetTerminate of the template.
/// Modules that register other kinds (events, queues) specialise this for
/// their handle records.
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
template <> struct OCLObjectClass<_cl_program_int>
{
    using type = Program;
};
template <> struct OCLObjectClass<_cl_kernel_int>
{
    using type = Kernel;
};
template <> struct OCLObjectClass<_cl_sampler_int>
{
    using type = Sampler;
};

/// Idle node storage of one OCLObjectsMap: nodes its map erased are handed
/// out again to the next insertion, so a registration that follows a release
/// allocates nothing. Touched only under the owning map's mutex, so it has no
/// lock of its own. It recycles blocks of one size (a std::map allocates only
/// its nodes) and keeps at most kMaxIdleNodes of them; everything else goes
/// straight to the global allocator.
class MapNodeFreeList
{
public:
    static constexpr size_t kMaxIdleNodes = 1024;

    MapNodeFreeList() = default;
    ~MapNodeFreeList()
    {
        while (IdleBlock* block = m_idle)
        {
            m_idle = block->next;
            ::operator delete(block);
        }
    }
    MapNodeFreeList(const MapNodeFreeList&) = delete;
    MapNodeFreeList& operator=(const MapNodeFreeList&) = delete;

    void* Allocate(size_t size)
    {
        if (size == m_blockSize && m_idle != nullptr)
        {
            IdleBlock* block = m_idle;
            m_idle = block->next;
            --m_idleCount;
            return block;
        }
        return ::operator new(size);
    }

    void Deallocate(void* storage, size_t size) noexcept
    {
        if (m_blockSize == 0 && size >= sizeof(IdleBlock))
            m_blockSize = size;
        if (m_blockSize == 0 || size != m_blockSize || m_idleCount >= kMaxIdleNodes)
        {
            ::operator delete(storage);
            return;
        }
        m_idle = ::new (storage) IdleBlock{m_idle};
        ++m_idleCount;
    }

    size_t IdleCount() const { return m_idleCount; }

private:
    struct IdleBlock
    {
        IdleBlock* next;
    };

    IdleBlock* m_idle = nullptr;
    size_t m_idleCount = 0;
    /// The size of the blocks kept; 0 until the first one comes back.
    size_t m_blockSize = 0;
};

/// The allocator of an OCLObjectsMap's std::map, drawing on the map's
/// MapNodeFreeList. Blocks come from the global operator new, whose
/// alignment covers a map node.
template <class T> class RecyclingNodeAllocator
{
    template <class U> friend class RecyclingNodeAllocator;

public:
    using value_type = T;

    explicit RecyclingNodeAllocator(MapNodeFreeList& freeList) noexcept : m_pFreeList(&freeList) {}
    template <class U>
    RecyclingNodeAllocator(const RecyclingNodeAllocator<U>& other) noexcept
        : m_pFreeList(other.m_pFreeList)
    {
    }

    T* allocate(size_t count)
    {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(m_pFreeList->Allocate(count * sizeof(T)));
    }
    void deallocate(T* storage, size_t count) noexcept
    {
        m_pFreeList->Deallocate(storage, count * sizeof(T));
    }

    bool operator==(const RecyclingNodeAllocator& other) const noexcept
    {
        return m_pFreeList == other.m_pFreeList;
    }

private:
    MapNodeFreeList* m_pFreeList;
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

    OCLObjectsMap()
        : OCLObjectBase("OCLObjectsMap"),
          m_objects(std::less<H*>(), NodeAllocator(m_freeNodes))
    {
    }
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
            object->SetId(NextId());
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
        object->SetId(NextId());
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
                held->SetKeepMemory(true);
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
                it->second->SetKeepMemory(true);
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
                entry.second->SetKeepMemory(true);
            entry.second->SetTerminate(terminate);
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
    /// For objects of the kind that live and die without entering the map:
    /// whether the map refuses new entries, and whether a leaving object keeps
    /// its storage. Read without the lock.
    bool IsClosedForAdding() const { return m_closed.load(); }
    bool KeepsStorage() const { return m_keepStorage.load(); }

    /// The id the next registration of this kind gets.
    static uint64_t PeekNextId() { return m_iNextGenKey.load(); }
    /// The kind's next id, for an object the map does not hold.
    static uint32_t NextId() { return static_cast<uint32_t>(m_iNextGenKey.fetch_add(1)); }

private:
    static H* HandleOf(Object& object)
    {
        return reinterpret_cast<H*>(object.GetHandle());
    }
    using NodeAllocator = RecyclingNodeAllocator<std::pair<H* const, ObjectPtr>>;

    /// Declared before the map, which returns its nodes here when destroyed.
    MapNodeFreeList m_freeNodes;
    std::map<H*, ObjectPtr, std::less<H*>, NodeAllocator> m_objects;
    mutable std::mutex m_lock;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_keepStorage{false};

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
