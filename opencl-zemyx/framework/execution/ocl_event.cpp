#include "ocl_event.h"

#include "Context.h"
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

} // namespace

OclEvent::OclEvent(const SharedPtr<Context>& context)
    : m_handle{},
      m_parentHandle(context ? context->GetHandle() : nullptr),
      m_pContext(context)
{
    if (context)
        m_handle.entryPoints = context->GetEntryPoints();
    m_handle.object = this;
}

OclEvent::~OclEvent()
{
    m_completeObservers.clear();
    m_runningObservers.clear();
    m_submittedObservers.clear();
    std::uintptr_t word = m_osEvent.load();
    if (word != 0 && word != kCompletedSentinel)
    {
        auto* osEvent = reinterpret_cast<Utils::OclOsDependentEvent*>(word);
        if (m_pContext)
            m_pContext->RecycleOSEvent(osEvent);
        else
            delete osEvent;
    }
}

void OclEvent::Cleanup(bool bIsTerminate)
{
    if (m_bKeepMemory.load())
    {
        // The library is being unloaded: the object is destroyed but its
        // storage stays, so that a late access through a stale handle reads
        // memory that is still mapped.
        this->~OclEvent();
        return;
    }
    delete this;
}

long OclEvent::Retain()
{
    m_apiRefCount.fetch_add(1);
    return 0;
}

long OclEvent::Release()
{
    long left = m_apiRefCount.fetch_sub(1) - 1;
    if (left < 0)
    {
        m_apiRefCount.fetch_add(1);
        return -1;
    }
    if (left == 0)
        m_bInvisiblePending.store(true);
    return left;
}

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
        NotifyComplete(GetReturnCode());
    }
    OnEventStateChanged(oldState, newState);
}

bool OclEvent::SetFailureCode(cl_int error)
{
    cl_int expected = 0;
    return m_returnCode.compare_exchange_strong(expected, error);
}

void OclEvent::AddObserver(const SharedPtr<IEventObserver>& observer)
{
    if (!observer)
        return;
    cl_int expected = observer->GetExpectedExecState();
    {
        std::lock_guard<std::mutex> lock(m_observersLock);
        cl_int current = GetEventExecState();
        if (expected < current)
        {
            switch (expected)
            {
            case CL_COMPLETE:
                m_completeObservers.push_back(observer);
                break;
            case CL_RUNNING:
                m_runningObservers.push_back(observer);
                break;
            case CL_SUBMITTED:
                m_submittedObservers.push_back(observer);
                break;
            default:
                break;
            }
            return;
        }
    }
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
    m_pendingDependencies.fetch_add(count);
    SetEventState(EVT_WAITING);

    bool resolved = false;
    SharedPtr<IEventObserver> self(this);
    for (cl_uint i = 0; i < count; ++i)
    {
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
    SetEventState(EVT_COMPLETE);
    return CL_SUCCESS;
}

void OclEvent::DoneWithDependencies(const SharedPtr<OclEvent>&)
{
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
    MarkAsComplete();
    NotifyObservers(returnCode);
}

void OclEvent::NotifyObservers(cl_int status)
{
    std::list<SharedPtr<IEventObserver>> observers;
    {
        std::lock_guard<std::mutex> lock(m_observersLock);
        cl_int stage = status < 0 ? CL_COMPLETE : status;
        switch (stage)
        {
        case CL_COMPLETE:
            observers.splice(observers.end(), m_completeObservers);
            [[fallthrough]];
        case CL_RUNNING:
            observers.splice(observers.end(), m_runningObservers);
            [[fallthrough]];
        case CL_SUBMITTED:
            observers.splice(observers.end(), m_submittedObservers);
            break;
        default:
            break;
        }
    }
    if (observers.empty())
        return;
    SharedPtr<OclEvent> self(this);
    for (const SharedPtr<IEventObserver>& observer : observers)
        observer->ObservedEventStateChanged(self, status);
}

void OclEvent::MarkAsComplete()
{
    std::uintptr_t expected = 0;
    if (m_osEvent.compare_exchange_strong(expected, kCompletedSentinel))
        return;
    if (expected != kCompletedSentinel)
        reinterpret_cast<Utils::OclOsDependentEvent*>(expected)->Signal();
}

void OclEvent::Wait()
{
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
