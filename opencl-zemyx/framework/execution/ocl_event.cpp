/*
 * Moves an event through its execution states, tells observers about each stage reached, and
 * blocks threads until completion. A state change goes through a compare-exchange, then
 * FireTransition, then a Notify method that takes the observers off the lists and calls them.
 * Since an event is itself an observer, completing one event resolves a dependency of the next,
 * which may become ready or fail in turn. A failure code must be stored before the state becomes
 * complete, because the transition reads it. Completions nested on one thread go through a
 * thread-local queue, and waiters meet the completing thread on a single atomic word.
 */
#include "ocl_event.h"

#include "Context.h"
#include "InfoAnswer.h"
#include "OclOsDependentEvent.h"
#include "ThreadUtils.h"

#include <iterator>
#include <new>

namespace Zemyx::OpenCL::Framework
{

namespace
{

bool InSubmittedRange(OclEventState state)
{
    return state >= EVT_WAITING && state <= EVT_DISPATCHED;
}

bool InRunningRange(OclEventState state)
{
    return state == EVT_RUNNING || state == EVT_ENDING;
}

// Bounds the idle nodes kept for reuse; a node given back beyond this count is deleted.
constexpr size_t kMaxPooledObserverNodes = 4096;

/// Idle observer nodes shared by every event. Never destroyed, so events that
/// outlive static destruction can still free their nodes.
class ObserverNodePool
{
public:
    // The node comes back unlinked and, since FreeNode resets it before pooling, without an
    // observer. An empty pool falls through to an allocation made after the lock is dropped.
    EventObserverList::Node* Take()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (EventObserverList::Node* node = m_free)
            {
                m_free = node->next;
                --m_count;
                node->next = nullptr;
                return node;
            }
        }
        return new EventObserverList::Node();
    }

    void Give(EventObserverList::Node* node)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_count < kMaxPooledObserverNodes)
            {
                node->next = m_free;
                m_free = node;
                ++m_count;
                return;
            }
        }
        delete node;
    }

private:
    std::mutex m_mutex;
    EventObserverList::Node* m_free = nullptr;
    size_t m_count = 0;
};

ObserverNodePool& NodePool()
{
    static ObserverNodePool* pool = new ObserverNodePool();
    return *pool;
}

/// The completions a thread has queued while it was completing an event,
/// oldest first, linked through the events themselves.
struct QueuedCompletions
{
    OclEvent* head = nullptr;
    OclEvent* tail = nullptr;
    /// A completion runs on this thread; new ones wait in the queue.
    bool running = false;
};

// Each thread has its own queue, so its links are read and written without a lock.
thread_local QueuedCompletions t_queuedCompletions;

} // namespace

EventObserverList::Node* EventObserverList::NewNode(const SharedPtr<IEventObserver>& observer)
{
    Node* node = NodePool().Take();
    node->observer = observer;
    return node;
}

void EventObserverList::FreeNode(Node* node)
{
    // Dropping the last reference may destroy an observer, which can free nodes of its own. Doing
    // it before Give means the pool's mutex is not held then; that mutex is not recursive.
    node->observer.Reset();
    NodePool().Give(node);
}

void EventObserverList::Append(Node* node)
{
    node->next = nullptr;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_size;
}

// Relinks instead of copying: splicing a list of 2 onto one of 3 gives size 5 in the old order and
// leaves the source empty, so its nodes are not freed twice.
void EventObserverList::SpliceBack(EventObserverList& other)
{
    if (!other.m_head)
        return;
    if (m_tail)
        m_tail->next = other.m_head;
    else
        m_head = other.m_head;
    m_tail = other.m_tail;
    m_size += other.m_size;
    other.m_head = other.m_tail = nullptr;
    other.m_size = 0;
}

void EventObserverList::Clear()
{
    // Unlinked first: dropping an observer may destroy events whose own
    // lists are cleared meanwhile.
    Node* node = m_head;
    m_head = m_tail = nullptr;
    m_size = 0;
    while (node)
    {
        Node* next = node->next;
        FreeNode(node);
        node = next;
    }
}

OclEvent::OclEvent(const SharedPtr<Context>& context)
    : OCLObject(context ? context->GetHandleRecord() : nullptr, "OclEvent"), m_pContext(context)
{
}

OclEvent::~OclEvent()
{
    m_completeObservers.Clear();
    m_runningObservers.Clear();
    m_submittedObservers.Clear();
    std::uintptr_t word = m_osEvent.load();
    // Only a value other than 0 and the sentinel is a real pointer. With a context the OS event
    // goes back to it, otherwise it is deleted.
    if (word != 0 && word != kCompletedSentinel)
    {
        auto* osEvent = reinterpret_cast<Utils::OclOsDependentEvent*>(word);
        if (m_pContext)
            m_pContext->RecycleOSEvent(osEvent);
        else
            delete osEvent;
    }
}

long OclEvent::Release()
{
    long left = DropApiReference();
    // Only the call that reaches 0 sets the mark; a surplus release returns -1 and does not set it
    // again.
    if (left == 0)
        m_bInvisiblePending.store(true);
    return left;
}

cl_int OclEvent::GetInfo(cl_int name, size_t valueSize, void* value, size_t* valueSizeRet) const
{
    switch (name)
    {
    case CL_EVENT_REFERENCE_COUNT: {
        cl_uint count = static_cast<cl_uint>(GetApiRefCount());
        return AnswerInfoValue(&count, sizeof(count), valueSize, value, valueSizeRet);
    }
    case CL_EVENT_CONTEXT: {
        cl_context context = reinterpret_cast<cl_context>(GetParentHandle());
        return AnswerInfoValue(&context, sizeof(context), valueSize, value, valueSizeRet);
    }
    default:
        if (valueSizeRet)
            *valueSizeRet = 0;
        return CL_INVALID_VALUE;
    }
}

// The state indexes the table: 3 (dispatched) gives CL_SUBMITTED and 5 (ending) gives CL_RUNNING.
// State 6 lies past its six entries and gives CL_COMPLETE, also for a failed event, whose error is
// found only through GetReturnCode.
cl_int OclEvent::GetEventExecState() const
{
    static constexpr cl_int kStatusOfState[] = {CL_QUEUED,    CL_SUBMITTED, CL_SUBMITTED,
                                                CL_SUBMITTED, CL_RUNNING,   CL_RUNNING};
    OclEventState state = m_state.load();
    if (state < EVT_CREATED || static_cast<size_t>(state) >= std::size(kStatusOfState))
        return CL_COMPLETE;
    return kStatusOfState[state];
}

OclEventState OclEvent::SetEventState(OclEventState newState)
{
    OclEventState oldState = m_state.load();
    do
    {
        // A failed exchange reloads oldState, so finality is checked again on every retry and a
        // completion by another thread is not overwritten.
        if (oldState >= EVT_COMPLETE)
            return oldState;
    } while (!m_state.compare_exchange_weak(oldState, newState));
    FireTransition(oldState, newState);
    return oldState;
}

bool OclEvent::CompareAndSetEventState(OclEventState expected, OclEventState desired)
{
    if (expected >= EVT_COMPLETE || !m_state.compare_exchange_strong(expected, desired))
        return false;
    FireTransition(expected, desired);
    return true;
}

// Compares ranges, not single states: 1 to 2 notifies no observers, while 0 to 4 calls
// NotifyRunning alone, which also serves the observers still waiting for the submitted stage.
void OclEvent::FireTransition(OclEventState oldState, OclEventState newState)
{
    if (InSubmittedRange(newState))
    {
        if (!InSubmittedRange(oldState))
            NotifySubmitted();
    }
    else if (InRunningRange(newState))
    {
        if (!InRunningRange(oldState))
            NotifyRunning();
    }
    else if (newState >= EVT_COMPLETE)
    {
        // Only the one caller whose exchange left a state below 6 gets here.
        Complete(GetReturnCode());
    }
    // Runs for every stored transition. When Complete only queued the completion, this hook runs
    // before NotifyComplete does.
    OnEventStateChanged(oldState, newState);
}

void OclEvent::Complete(cl_int returnCode)
{
    QueuedCompletions& queue = t_queuedCompletions;
    if (queue.running)
    {
        // An observer of a completion that runs further up this thread's
        // stack completed this event: run it after that one returns, so a
        // dependency chain is walked iteratively.
        m_queuedCompletionHold = SharedPtr<OclEvent>(this);
        // The reference taken above keeps the event alive while it is queued, and the code is
        // saved for the later call.
        m_queuedCompletionCode = returnCode;
        m_pNextQueuedCompletion = nullptr;
        if (queue.tail)
            queue.tail->m_pNextQueuedCompletion = this;
        else
            queue.head = this;
        queue.tail = this;
        return;
    }
    queue.running = true;
    struct StopRunning
    {
        // The destructor clears the flag on every way out, including an exception; a flag left set
        // would make later completions on this thread queue up with nothing running them.
        QueuedCompletions& queue;
        ~StopRunning() { queue.running = false; }
    } stop{queue};
    NotifyComplete(returnCode);
    RunQueuedCompletions();
}

// Called from Complete with the flag set, or from Wait with it possibly clear, hence the restore
// at the end. If A completes B and B completes C, B is queued during A's notification and C during
// B's, and this loop runs both without nesting.
void OclEvent::RunQueuedCompletions()
{
    QueuedCompletions& queue = t_queuedCompletions;
    const bool wasRunning = queue.running;
    queue.running = true;
    while (OclEvent* event = queue.head)
    {
        // The event is fully unlinked before it is notified, because its observers may append to
        // this queue or, through Wait, enter this loop again.
        queue.head = event->m_pNextQueuedCompletion;
        if (!queue.head)
            queue.tail = nullptr;
        event->m_pNextQueuedCompletion = nullptr;
        // The local reference keeps the event alive through its own notification; it may be
        // destroyed at the end of this pass.
        SharedPtr<OclEvent> hold = std::move(event->m_queuedCompletionHold);
        event->NotifyComplete(event->m_queuedCompletionCode);
    }
    queue.running = wasRunning;
}

// The first error wins: after -5 is stored, a later -14 returns false and changes nothing.
bool OclEvent::SetFailureCode(cl_int error)
{
    cl_int expected = 0;
    return m_returnCode.compare_exchange_strong(expected, error);
}

void OclEvent::AddObserver(const SharedPtr<IEventObserver>& observer)
{
    if (!observer)
        return;
    // Asked before the lock is taken, so no observer code runs under it.
    cl_int expected = observer->GetExpectedExecState();
    EventObserverList::Node* node = EventObserverList::NewNode(observer);
    bool reached;
    {
        std::lock_guard<std::mutex> lock(m_observersLock);
        // Counted before the state is read: see m_observerCount.
        m_observerCount.fetch_add(1);
        // Statuses decrease as the event progresses.
        reached = expected >= GetEventExecState();
        // With the event running (1), an observer expecting CL_SUBMITTED has 2 >= 1 and is told at
        // once, while one expecting CL_COMPLETE has 0 >= 1 false and is listed.
        if (!reached)
        {
            switch (expected)
            {
            case CL_COMPLETE:
                m_completeObservers.Append(node);
                return;
            case CL_RUNNING:
                m_runningObservers.Append(node);
                return;
            case CL_SUBMITTED:
                m_submittedObservers.Append(node);
                return;
            default:
                break;
            }
        }
        // The node entered no list, so its early count is taken back.
        m_observerCount.fetch_sub(1);
    }
    EventObserverList::FreeNode(node);
    if (!reached)
        return; // a stage no event reports: never called
    // The stage is reached already: tell the observer now, on this thread.
    SharedPtr<OclEvent> self(this);
    cl_int returnCode = GetReturnCode();
    observer->ObservedEventStateChanged(self, returnCode < 0 ? returnCode : expected);
}

void OclEvent::AddDependentOn(const SharedPtr<OclEvent>& event)
{
    SharedPtr<OclEvent> entry(event);
    AddDependentOnMulti(1, &entry);
}

void OclEvent::AddDependentOnMulti(cl_uint count, const SharedPtr<OclEvent>* events)
{
    if (count == 0)
        return;
    if (m_osEvent.load() == kCompletedSentinel || IsComplete())
        return;
    // The whole count is added before any registration, since AddObserver may call back
    // immediately. With three events of which the first is complete, the counter goes 3 to 2;
    // counting one by one would reach 0 and make the event ready too early.
    m_pendingDependencies.fetch_add(count);
    // Must precede the registrations: DoneWithDependencies moves the event on only from
    // EVT_WAITING.
    SetEventState(EVT_WAITING);

    bool resolved = false;
    SharedPtr<IEventObserver> self(this);
    for (cl_uint i = 0; i < count; ++i)
    {
        // A null array makes every entry count as resolved.
        if (!events || !events[i])
        {
            if (m_pendingDependencies.fetch_sub(1) - 1 == 0)
                resolved = true;
            continue;
        }
        events[i]->AddObserver(self);
    }
    if (resolved)
        DoneWithDependencies(SharedPtr<OclEvent>());
}

void OclEvent::RemoveFloatingDependence()
{
    if (m_pendingDependencies.fetch_sub(1) - 1 == 0)
        DoneWithDependencies(SharedPtr<OclEvent>());
}

cl_int OclEvent::ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status)
{
    if (status >= 0)
    {
        if (m_pendingDependencies.fetch_sub(1) - 1 == 0)
            DoneWithDependencies(event);
        return CL_SUCCESS;
    }
    // A failed dependency: this event never becomes ready and completes with
    // the first error it received.
    SetFailureCode(status);
    // The failed dependency is not subtracted from the counter. The code is stored first because
    // the transition to complete passes it on to the observers.
    SetEventState(EVT_COMPLETE);
    return CL_SUCCESS;
}

void OclEvent::DoneWithDependencies(const SharedPtr<OclEvent>&)
{
    // Conditional, so an event that already completed with an error is not brought back to ready.
    CompareAndSetEventState(EVT_WAITING, EVT_READY);
}

void OclEvent::NotifySubmitted()
{
    NotifyObservers(CL_SUBMITTED);
}

void OclEvent::NotifyRunning()
{
    NotifyObservers(CL_RUNNING);
}

void OclEvent::NotifyComplete(cl_int returnCode)
{
    // Has to come first: an observer that waits on this same event would otherwise block on a
    // release that happens only after it returns.
    MarkAsComplete();
    NotifyObservers(returnCode);
}

void OclEvent::NotifyObservers(cl_int status)
{
    // Most events are never observed: no lock for them. The state this
    // notification reports was stored before this read, so an observer not
    // counted yet finds it when it is added.
    if (m_observerCount.load() == 0)
        return;
    EventObserverList observers;
    {
        std::lock_guard<std::mutex> lock(m_observersLock);
        // A failure counts as the final stage, and the cases fall through, so observers of earlier
        // stages are not left behind. Complete observers are called first, then running, then
        // submitted, and all receive the same status.
        cl_int stage = status < 0 ? CL_COMPLETE : status;
        switch (stage)
        {
        case CL_COMPLETE:
            observers.SpliceBack(m_completeObservers);
            [[fallthrough]];
        case CL_RUNNING:
            observers.SpliceBack(m_runningObservers);
            [[fallthrough]];
        case CL_SUBMITTED:
            observers.SpliceBack(m_submittedObservers);
            break;
        default:
            break;
        }
        m_observerCount.fetch_sub(observers.Size());
    }
    if (observers.Empty())
        return;
    // Keeps the event alive if an observer drops what was otherwise the last reference.
    SharedPtr<OclEvent> self(this);
    observers.ForEach([&](const SharedPtr<IEventObserver>& observer) {
        observer->ObservedEventStateChanged(self, status);
    });
}

void OclEvent::MarkAsComplete()
{
    std::uintptr_t expected = 0;
    if (m_osEvent.compare_exchange_strong(expected, kCompletedSentinel))
        return;
    // A failed exchange leaves the current word in expected; if it is not the sentinel, it is the
    // OS event a waiter installed.
    if (expected != kCompletedSentinel)
        reinterpret_cast<Utils::OclOsDependentEvent*>(expected)->Signal();
}

void OclEvent::Wait()
{
    // This event's completion may be queued on this very thread (a wait from
    // an observer or callback): run what is queued before sleeping.
    if (t_queuedCompletions.head)
        RunQueuedCompletions();
    std::uintptr_t word = m_osEvent.load();
    if (word == kCompletedSentinel)
        return;
    if (word == 0)
    {
        if (!m_pContext)
        {
            // Without a context no OS event can ever be attached, so the word
            // only goes from 0 to the sentinel.
            while (m_osEvent.load() != kCompletedSentinel)
                clSleep(0);
            return;
        }
        // Obtained before the exchange, which can lose in two ways: the event completed meanwhile,
        // and the wait is over, or another waiter installed its OS event first, and this thread
        // sleeps on that one. In both cases the unused OS event is given back.
        Utils::OclOsDependentEvent* osEvent = m_pContext->GetOSEvent();
        std::uintptr_t expected = 0;
        if (m_osEvent.compare_exchange_strong(expected,
                                              reinterpret_cast<std::uintptr_t>(osEvent)))
        {
            osEvent->Wait();
            return;
        }
        m_pContext->RecycleOSEvent(osEvent);
        if (expected == kCompletedSentinel)
            return;
        word = expected;
    }
    reinterpret_cast<Utils::OclOsDependentEvent*>(word)->Wait();
}

} // namespace Zemyx::OpenCL::Framework
