#pragma once

// Included by path so that components below the framework (the front-end
// compiler) can derive from the template without the framework's include
// directories.
#include "../platform/ocl_entry_points.h"

#include "Logger.h"
#include "ReferenceCountedObject.h"

#include <CL/cl.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/// The handle record of API objects that have no handle kind of their own
/// (command buffers, the front-end compiler).
struct _cl_object
{
    ocl_entry_points entryPoints;
    void* object;
};

namespace Zemyx::OpenCL::Framework
{

/// The base of every API-visible framework object.
///
/// The application's handle is the address of a three-word record inside the
/// object: the ICD dispatch-table pointer (the loader reads it), the second
/// dispatch-table pointer and a pointer back to the object's OCLObject part.
/// The record is readable for as long as the object's storage exists, which
/// teardown extends on purpose through the keep-storage mark.
///
/// Two counts: the API reference count (here) belongs to the application and
/// only takes the object out of its maps when it reaches 0; the internal count
/// of ReferenceCountedObject (SharedPtr holders) destroys it through Cleanup.
///
/// A class on this template provides:
/// - a handle record type H that is standard layout and starts with
///   `ocl_entry_points entryPoints`, followed by `void* object`; P is the
///   parent's record type, read only for its entry points;
/// - `GetInfo` (its queries) and usually `GetTypeName`;
/// - a typed `GetHandle()` returning its API handle type (built on
///   GetHandleRecord()), which OCLObjectsMap uses as the key;
/// - `Cleanup` only when the class must do more than delete itself; an
///   override ends in DestroyObject() so that the keep-storage mark holds;
/// - a `Release` override built on DropApiReference() when NotifyInvisible
///   must wait until the caller (a map, under its mutex) has unlocked;
/// - an `OCLObjectClass<H>` specialisation naming the class, for the maps.
/// The maps call SetId, SetKeepMemory and SetTerminate, which this template
/// provides. GetParentHandle answers the parent's record (P*); a class whose
/// callers want the API handle type converts it (reinterpret_cast to
/// cl_context, as GetHandle does for the object's own record).
template <class H, class P> class OCLObject : public virtual Utils::ReferenceCountedObject
{
    static_assert(offsetof(H, entryPoints) == 0, "the loader reads the first word of a handle");
    static_assert(sizeof(H) == 3 * sizeof(void*), "a handle record is three words");

public:
    using HandleType = H;
    using ParentHandleType = P;

    /// Copies the parent's two dispatch pointers when there is a parent; an
    /// object without one fills them in later (SetEntryPoints).
    OCLObject(P* parentHandle, const char* typeName)
        : m_handle{}, m_pParentHandle(parentHandle), m_typeName(typeName)
    {
        // Every record starts with the entry points; P may be incomplete here.
        if (parentHandle != nullptr)
            m_handle.entryPoints = *reinterpret_cast<const ocl_entry_points*>(parentHandle);
        m_handle.object = this;
    }
    ~OCLObject() override = default;

    /// Runs when the application's last reference goes; nothing by default.
    virtual void NotifyInvisible() {}

    /// Drops one API reference: -1 (count unchanged) when none was left, 0
    /// when this was the last (after NotifyInvisible), else the count left.
    /// The internal count is not touched.
    virtual long Release()
    {
        long left = DropApiReference();
        if (left == 0)
            NotifyInvisible();
        return left;
    }

    /// Adds one API reference; always 0.
    virtual long Retain()
    {
        m_apiRefCount.fetch_add(1);
        return 0;
    }

    virtual cl_int GetInfo(cl_int name, size_t valueSize, void* value,
                           size_t* valueSizeRet) const = 0;

    const char* GetTypeName() const override { return m_typeName.c_str(); }

    /// The internal count reached 0: destroy the object (DestroyObject).
    void Cleanup(bool /*bIsTerminate*/) override { DestroyObject(); }

    /// The address the application holds.
    H* GetHandleRecord() const { return const_cast<H*>(&m_handle); }
    /// The object behind a handle record; only for records a map has found.
    static OCLObject* FromHandleRecord(const H* record)
    {
        return record != nullptr ? static_cast<OCLObject*>(record->object) : nullptr;
    }
    const ocl_entry_points& GetEntryPoints() const { return m_handle.entryPoints; }
    P* GetParentHandle() const { return m_pParentHandle; }

    /// 0 until a map registers the object with a new id. Log lines of other
    /// threads may read it while a map re-registers the object.
    uint32_t GetId() const { return m_id.load(std::memory_order_relaxed); }
    void SetId(uint32_t id) { m_id.store(id, std::memory_order_relaxed); }
    long GetApiRefCount() const { return static_cast<long>(m_apiRefCount.load()); }

    /// Set by teardown: the object's destruction skips calls into components
    /// that may already be gone.
    bool IsTerminating() const { return m_bTerminate.load(std::memory_order_relaxed); }
    void SetTerminate(bool terminate) { m_bTerminate.store(terminate, std::memory_order_relaxed); }
    /// Set by the maps during teardown: destruction leaves the storage
    /// allocated, so a handle the application kept stays readable. The drop
    /// of the last internal reference orders the mark before DestroyObject.
    bool IsKeepMemory() const { return m_bKeepMemory.load(std::memory_order_relaxed); }
    void SetKeepMemory(bool keepMemory)
    {
        m_bKeepMemory.store(keepMemory, std::memory_order_relaxed);
    }

protected:
    /// The count change of Release without NotifyInvisible, for classes whose
    /// notification must wait until the caller dropped its locks: -1 (count
    /// unchanged) when none was left, else the count left.
    long DropApiReference()
    {
        int64_t count = m_apiRefCount.load();
        do
        {
            if (count <= 0)
                return -1;
        } while (!m_apiRefCount.compare_exchange_weak(count, count - 1));
        return static_cast<long>(count - 1);
    }

    /// For objects whose dispatch pointers are known only after construction.
    void SetEntryPoints(const ocl_entry_points& entryPoints) { m_handle.entryPoints = entryPoints; }
    void SetParentHandle(P* parentHandle) { m_pParentHandle = parentHandle; }

    /// Runs the destructor of the complete object; its storage goes back to
    /// the allocator unless the keep-storage mark is set (an intentional
    /// leak at teardown). Objects are allocated with plain new.
    void DestroyObject()
    {
        if (IsKeepMemory())
        {
#if defined(__SANITIZE_ADDRESS__)
            // Kept on purpose: not a leak for the leak checker.
            __lsan_ignore_object(dynamic_cast<void*>(this));
#endif
            this->~OCLObject();
            return;
        }
        delete this;
    }

private:
    H m_handle;
    std::atomic<uint32_t> m_id{0};
    std::atomic<int64_t> m_apiRefCount{1};
    P* m_pParentHandle;
    std::atomic<bool> m_bTerminate{false};
    std::atomic<bool> m_bKeepMemory{false};
    std::string m_typeName;

protected:
    /// Set by the derived class when logging is on; empty otherwise.
    std::shared_ptr<Utils::LoggerClient> m_pLoggerClient;
};

} // namespace Zemyx::OpenCL::Framework
