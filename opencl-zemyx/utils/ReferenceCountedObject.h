#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Zemyx::OpenCL::Utils
{

/// How an object is told that only zombie references are left.
enum EnterZombieStateLevel
{
    /// Called from the release that left only zombie references.
    ENTER_ZOMBIE_STATE_FROM_RELEASE = 0,
};

/// The intrusive reference count every long-lived runtime object carries, used
/// as a virtual base. The count starts at 0; every SharedPtr or ConstSharedPtr
/// that holds the object counts 1, and the release that brings it to 0 calls
/// Cleanup(false).
///
/// Zombie references: a holder may declare its reference a zombie reference
/// (IncZombieCnt). The object is then told once, through EnterZombieState, at
/// the first moment when every reference left is a zombie reference.
class ReferenceCountedObject
{
public:
    ReferenceCountedObject() = default;
    ReferenceCountedObject(const ReferenceCountedObject&) = delete;
    ReferenceCountedObject& operator=(const ReferenceCountedObject&) = delete;

    virtual ~ReferenceCountedObject() = default;

    /// Runs when the count reaches 0; the reference-count path always passes
    /// false. The base deletes the object; classes that own resources of their
    /// own override it.
    virtual void Cleanup(bool bIsTerminate) { delete this; }

    /// The name of the concrete class, for logs and diagnostics.
    virtual const char* GetTypeName() const = 0;

    /// Called once, outside every lock of this class, when only zombie
    /// references are left; the call may release references itself.
    virtual void EnterZombieState(EnterZombieStateLevel level) {}

    /// Adds 1 to the count; returns the new count.
    long IncRefCnt() const { return m_refCnt.fetch_add(1) + 1; }

    /// Drops one reference and returns the new count. The caller that sees 0
    /// owns the clean-up.
    long DecRefCnt() const
    {
        if (m_bZombieCounting.load())
            return DriveEnterZombieState();
        return m_refCnt.fetch_sub(1) - 1;
    }

    long GetRefCnt() const { return m_refCnt.load(); }

    /// Declares one reference, held or about to be held by the caller, a zombie
    /// reference. The zombie count never goes down.
    void IncZombieCnt() const;

    /// The release path while zombie counting is on; returns the new count.
    long DriveEnterZombieState() const;

    bool IsInZombieState() const { return m_zombieState.load() != 0; }

private:
    mutable std::atomic<long> m_refCnt{0};
    /// Serialises the zombie bookkeeping; never held across EnterZombieState.
    mutable std::mutex m_zombieLock;
    mutable long m_zombieCnt = 0;
    /// Read without the lock by every release to pick the path.
    mutable std::atomic<bool> m_bZombieCounting{false};
    mutable std::atomic<int32_t> m_zombieState{0};
};

} // namespace Zemyx::OpenCL::Utils
