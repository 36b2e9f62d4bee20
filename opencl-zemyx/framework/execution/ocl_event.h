#pragma once

// The event core: execution states, dependencies, observers and the blocking
// wait. Every event of the runtime (queued commands, user events, data-copy
// events of memory objects, program-build events) is an OclEvent.

#include "OCLObject.h"
#include "ReferenceCountedObject.h"
#include "SharedPtr.h"
#include "ocl_entry_points.h"

#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <mutex>

/// The API handle record of an event: the handle given to applications is the
/// address of this record inside the event.
struct _cl_event_int
{
    ocl_entry_points entryPoints;
    void* object;
};

struct _cl_context_int;

namespace Zemyx::OpenCL::Utils
{
class OclOsDependentEvent;
}

namespace Zemyx::OpenCL::Framework
{

using Utils::SharedPtr;

class Context;
class OclEvent;

/// Execution states of every event. Statuses decrease as states increase;
/// GetEventExecState maps them to OpenCL execution statuses.
enum OclEventState : int32_t
{
    EVT_CREATED = 0,    ///< CL_QUEUED
    EVT_WAITING = 1,    ///< CL_SUBMITTED: dependencies outstanding
    EVT_READY = 2,      ///< CL_SUBMITTED: dependencies resolved
    EVT_DISPATCHED = 3, ///< CL_SUBMITTED: handed to the device or started
    EVT_RUNNING = 4,    ///< CL_RUNNING
    EVT_ENDING = 5,     ///< CL_RUNNING: ended, completion not yet processed
    EVT_COMPLETE = 6,   ///< CL_COMPLETE, successfully or with an error; final
};

/// What hears about an event reaching a stage. Observers are held by SharedPtr
/// in the observed event's lists and are notified at most once.
class IEventObserver : public virtual Utils::ReferenceCountedObject
{
public:
    const char* GetTypeName() const override { return "IEventObserver"; }

    /// The observed event reached the stage this observer waits for. `status`
    /// is CL_SUBMITTED, CL_RUNNING, CL_COMPLETE, or the event's negative error
    /// when it failed. Called outside every lock of the observed event.
    virtual cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status) = 0;

    /// The execution status this observer waits for: CL_COMPLETE (0),
    /// CL_RUNNING (1) or CL_SUBMITTED (2).
    virtual cl_int GetExpectedExecState() const = 0;
};

/// An order-keeping list of observers for one stage of an event. Its nodes
/// come from a process-wide pool, so registering and notifying observers does
/// not allocate once the pool is warm; moving a whole list onto the end of
/// another is constant time. The owning event guards it.
class EventObserverList
{
public:
    struct Node
    {
        SharedPtr<IEventObserver> observer;
        Node* next = nullptr;
    };

    EventObserverList() = default;
    ~EventObserverList() { Clear(); }
    EventObserverList(const EventObserverList&) = delete;
    EventObserverList& operator=(const EventObserverList&) = delete;

    /// A pooled node holding `observer`, in no list yet. Taken before the
    /// owner locks its lists, so that the pool's lock nests in nothing.
    static Node* NewNode(const SharedPtr<IEventObserver>& observer);
    /// Drops the node's observer (which may destroy it) and pools the node.
    static void FreeNode(Node* node);

    void Append(Node* node);
    /// Moves every node of `other` to the end of this list.
    void SpliceBack(EventObserverList& other);
    bool Empty() const { return m_head == nullptr; }
    size_t Size() const { return m_size; }
    template <class F> void ForEach(F&& f) const
    {
        for (const Node* node = m_head; node; node = node->next)
            f(node->observer);
    }
    /// Frees every node.
    void Clear();

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    size_t m_size = 0;
};

/// The abstract base of every event: an API object (handle record, id, API
/// count, parent context handle, marks) and an observer of the events it
/// depends on.
///
/// Threads: every operation may run on any thread. The observer lists are
/// guarded by m_observersLock, which is never held while an observer runs.
/// The state, the return code, the dependency counter and the completion word
/// are atomics. The completed state is final: once EVT_COMPLETE is stored no
/// state change takes effect, so each stage's notification fires once.
///
/// Completion does not recurse: an event that completes while the same thread
/// is already running a completion (an observer completing its command, which
/// completes the next observer, and so on down a dependency chain) is queued
/// on that thread and completed when the running one returns. A chain of any
/// length therefore costs the completing thread a constant amount of stack.
/// Wait runs the calling thread's queued completions before it blocks, so a
/// thread never sleeps on a completion that only it would run.
class OclEvent : public OCLObject<_cl_event_int, _cl_context_int>, public IEventObserver
{
    static constexpr std::uintptr_t kCompletedSentinel = ~std::uintptr_t(0);

public:
    /// `context` may be empty (no context: waits poll instead of sleeping).
    explicit OclEvent(const SharedPtr<Context>& context);
    ~OclEvent() override;

    /// The stored type name; both bases declare one.
    const char* GetTypeName() const override { return OCLObject::GetTypeName(); }

    // ---- API object part ------------------------------------------------

    cl_event GetHandle() const { return reinterpret_cast<cl_event>(GetHandleRecord()); }
    const SharedPtr<Context>& GetContext() const { return m_pContext; }

    /// One API reference less. Returns the count left, or -1 (count
    /// unchanged) when it was already 0. Reaching 0 only marks the event
    /// invisible: the caller then runs NotifyInvisible once through
    /// TakeInvisibleNotification, after it released its own locks, because
    /// NotifyInvisible may complete the event and run application callbacks.
    long Release() override;
    /// True exactly once after Release brought the API count to 0.
    bool TakeInvisibleNotification() { return m_bInvisiblePending.exchange(false); }

    /// Answers the queries every event shares (reference count, context); -30
    /// for a short value buffer, and -30 with the size out set to 0 for any
    /// other name. Event kinds answer their own names and pass the rest here.
    cl_int GetInfo(cl_int name, size_t valueSize, void* value,
                   size_t* valueSizeRet) const override;

    // ---- execution state ------------------------------------------------

    /// Stores the state and fires the stage notification of the transition:
    /// NotifySubmitted on entering 1..3 from outside it, NotifyRunning on
    /// entering 4..5 from outside it, NotifyComplete on entering 6. Returns
    /// the previous state. Once EVT_COMPLETE is stored, later calls change
    /// nothing and return EVT_COMPLETE.
    OclEventState SetEventState(OclEventState newState);
    OclEventState GetEventState() const { return m_state.load(); }
    /// CL_QUEUED, CL_SUBMITTED, CL_RUNNING or CL_COMPLETE; never negative.
    cl_int GetEventExecState() const;
    bool IsComplete() const { return m_state.load() >= EVT_COMPLETE; }
    /// Completion was published before any thread slept on the event: a Wait
    /// returns at once. (After a thread slept, false even when complete.)
    bool IsMarkedComplete() const { return m_osEvent.load() == kCompletedSentinel; }

    /// The event's error code: 0, or negative after a failure.
    virtual cl_int GetReturnCode() const { return m_returnCode.load(); }

    // ---- observers and dependencies -------------------------------------

    /// Registers an observer for the stage it expects. When the event already
    /// reached or passed that stage the observer runs at once on this thread,
    /// with the expected status, or with the negative return code on failure.
    void AddObserver(const SharedPtr<IEventObserver>& observer);

    /// This event depends on `event` (null: already resolved).
    void AddDependentOn(const SharedPtr<OclEvent>& event);
    /// This event depends on `count` events; null entries count as resolved.
    /// Moves the event to EVT_WAITING; DoneWithDependencies runs once, on the
    /// thread that resolves the last one. Ignored by a complete event.
    void AddDependentOnMulti(cl_uint count, const SharedPtr<OclEvent>* events);
    /// Drops one dependency that was added without an event (a floating
    /// dependence); the one that resolves the last calls DoneWithDependencies.
    void RemoveFloatingDependence();
    /// Adds one floating dependence; see RemoveFloatingDependence.
    void AddFloatingDependence() { m_pendingDependencies.fetch_add(1); }
    int64_t GetPendingDependencies() const { return m_pendingDependencies.load(); }

    /// A dependency completed: a status of 0 or more resolves one dependency;
    /// a negative status completes this event with that error.
    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status) override;
    /// An event observes its dependencies until they complete.
    cl_int GetExpectedExecState() const override { return CL_COMPLETE; }

    /// Blocks until the event is complete. After completion this is one atomic
    /// load; an OS event is taken from the context's pool only when the thread
    /// really has to sleep.
    virtual void Wait();

    /// All dependencies resolved; `lastEvent` is the one that resolved last
    /// (null for a null entry or a floating dependence). The base moves
    /// EVT_WAITING to EVT_READY.
    virtual void DoneWithDependencies(const SharedPtr<OclEvent>& lastEvent);
    /// The event entered EVT_COMPLETE (exactly once): wakes waiters, then
    /// notifies every observer with the return code.
    virtual void NotifyComplete(cl_int returnCode);
    virtual void NotifySubmitted();
    virtual void NotifyRunning();
    /// Runs after SetEventState stored a new state and fired its notification.

protected:
    virtual void OnEventStateChanged(OclEventState oldState, OclEventState newState) {}

    /// Moves `expected` to `desired` only when the state still is `expected`,
    /// firing the notification of the transition. True when it moved.
    bool CompareAndSetEventState(OclEventState expected, OclEventState desired);
    /// Removes the floating dependence without resolving the event: true
    /// when it was the last dependence, and the caller then does what
    /// DoneWithDependencies would.
    bool DropFloatingDependence() { return m_pendingDependencies.fetch_sub(1) - 1 == 0; }

    /// Completion handshake, writer side: releases waiters.
    void MarkAsComplete();
    /// Calls every observer registered for `status`'s stage and the stages
    /// before it (all of them for CL_COMPLETE or a failure), each once,
    /// outside the lock.
    void NotifyObservers(cl_int status);

    /// Stores a failure code unless one is stored already; true when stored.
    bool SetFailureCode(cl_int error);

    std::atomic<cl_int> m_returnCode{0};

private:
    void FireTransition(OclEventState oldState, OclEventState newState);
    /// NotifyComplete now, or, when this thread is already completing an
    /// event, once that completion returns.
    void Complete(cl_int returnCode);
    /// Runs the completions queued on this thread until none is left.
    static void RunQueuedCompletions();

    /// The next event in this thread's queue of completions; set only while
    /// this event is queued, together with the reference below.
    OclEvent* m_pNextQueuedCompletion = nullptr;
    SharedPtr<OclEvent> m_queuedCompletionHold;
    cl_int m_queuedCompletionCode = CL_SUCCESS;

    std::atomic<bool> m_bInvisiblePending{false};

    EventObserverList m_completeObservers;
    EventObserverList m_runningObservers;
    EventObserverList m_submittedObservers;
    /// Guards the three lists only; never held while an observer runs.
    std::mutex m_observersLock;
    /// Observers in the three lists, and those being added. Raised before
    /// AddObserver reads the state and lowered under the lock, so a
    /// notification that finds it 0 after storing its state knows that every
    /// observer added since sees that state and is told at once.
    std::atomic<size_t> m_observerCount{0};

    std::atomic<int64_t> m_pendingDependencies{0};
    /// 0: nobody waits yet; kCompletedSentinel: completed before any waiter
    /// slept; otherwise the OclOsDependentEvent a waiter sleeps on, owned by
    /// this event until its destruction.
    std::atomic<std::uintptr_t> m_osEvent{0};
    std::atomic<OclEventState> m_state{EVT_CREATED};
    SharedPtr<Context> m_pContext;
};

} // namespace Zemyx::OpenCL::Framework
