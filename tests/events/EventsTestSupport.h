/*
 * Lets event tests run without a device by replacing the objects around an event.
 * MakeQueuedCommand joins a QueueEvent to a FakeQueue and a FakeCommand; a test then drives the
 * event by reporting a status to the command, which sets the event's state, and the queue records
 * the changes it is told of. Records are guarded by mutexes and handed out as copies, so a test
 * may read them while other threads still report. A CallLog shared by the queue and observers
 * shows the order in which they were called.
 */
#pragma once

// Test doubles for what events reach: a queue and a command that record the
// calls they receive, an observer that records its notifications, and a
// context with no devices whose OS-event pool the tests count.

#include "Context.h"
#include "IEventCommand.h"
#include "IEventQueue.h"
#include "ocl_event.h"
#include "ocl_prof_data.h"
#include "queue_event.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace EventsTests
{
using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

inline SharedPtr<Context> MakeContext()
{
    return SharedPtr<Context>(new Context(nullptr, {}));
}

/// Writes what happened, in order, from any thread.
class CallLog
{
public:
    void Add(std::string entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

/// An observer of one stage; records every status it receives.
class RecordingObserver : public IEventObserver
{
public:
    // The log is borrowed and must outlive the observer; with a null log only the statuses are
    // kept.
    RecordingObserver(cl_int expected, CallLog* log = nullptr, std::string name = "observer")
        : m_expected(expected), m_log(log), m_name(std::move(name))
    {
    }
    const char* GetTypeName() const override { return "RecordingObserver"; }
    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>&, cl_int status) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statuses.push_back(status);
        // The log takes its own lock while this observer's lock is held. That cannot deadlock,
        // because CallLog calls nothing back while locked.
        if (m_log)
            m_log->Add(m_name);
        return CL_SUCCESS;
    }
    cl_int GetExpectedExecState() const override { return m_expected; }

    std::vector<cl_int> Statuses()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statuses;
    }

private:
    cl_int m_expected;
    CallLog* m_log;
    std::string m_name;
    std::mutex m_mutex;
    std::vector<cl_int> m_statuses;
};

/// An event whose dependency resolution and stage notifications are counted.
class CountingEvent : public OclEvent
{
public:
    using OclEvent::OclEvent;
    const char* GetTypeName() const override { return "CountingEvent"; }
    cl_int GetInfo(cl_int, size_t, void*, size_t*) const override { return CL_INVALID_VALUE; }

    // These overrides count first and then forward to the base class, so the event still behaves
    // as a plain OclEvent and its state moves on.
    void DoneWithDependencies(const SharedPtr<OclEvent>& lastEvent) override
    {
        ++doneWithDependencies;
        OclEvent::DoneWithDependencies(lastEvent);
    }
    void NotifySubmitted() override
    {
        ++submitted;
        OclEvent::NotifySubmitted();
    }
    void NotifyComplete(cl_int returnCode) override
    {
        ++completed;
        OclEvent::NotifyComplete(returnCode);
    }

    // Atomic, because notifications may come from a thread other than the one that reads the
    // counts.
    std::atomic<int> doneWithDependencies{0};
    std::atomic<int> submitted{0};
    std::atomic<int> completed{0};
};

struct StateChange
{
    // A plain pointer for comparing identity; it does not keep the event alive, so it should not
    // be followed once the event may be gone.
    QueueEvent* event;
    OclEventState oldState;
    OclEventState newState;
    /// Whether waiters had been released when the queue heard of it.
    bool waitersReleased;
};

/// A host queue as the event sees it.
class FakeQueue : public IEventQueue
{
public:
    FakeQueue(SharedPtr<Context> context, uint32_t id, bool outOfOrder = false,
              bool profiling = false)
        : m_context(std::move(context)), m_id(id), m_outOfOrder(outOfOrder),
          m_profiling(profiling)
    {
    }
    const char* GetTypeName() const override { return "FakeQueue"; }

    cl_command_queue GetQueueHandle() const override
    {
        // The fake's own address serves as a unique handle. It is good for comparison only, and
        // must never reach a real OpenCL call.
        return reinterpret_cast<cl_command_queue>(const_cast<FakeQueue*>(this));
    }
    uint32_t GetQueueId() const override { return m_id; }
    SharedPtr<Context> GetQueueContext() const override { return m_context; }
    bool IsOutOfOrderQueue() const override { return m_outOfOrder; }
    bool IsProfilingEnabled() const override { return m_profiling; }
    const ocl_prof_data* GetQueueProfData() const override { return profData; }

    cl_int NotifyStateChange(const SharedPtr<QueueEvent>& event, OclEventState oldState,
                             OclEventState newState) override
    {
        {
            // The completion mark is sampled at the moment of the call, since it may change
            // afterwards. The inner block ends the lock before the log is written.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_changes.push_back({event.GetPtr(), oldState, newState, event->IsMarkedComplete()});
        }
        if (log)
            log->Add("queue");
        return CL_SUCCESS;
    }

    cl_int WaitForCompletion(const SharedPtr<QueueEvent>& event) override
    {
        // Counted before the handler runs, so a thread polling the counter can go on while the
        // handler is still busy. Without a handler the answer is CL_SUCCESS and the event is left
        // as it was.
        ++waitForCompletionCalls;
        return onWaitForCompletion ? onWaitForCompletion(event) : CL_SUCCESS;
    }

    std::vector<StateChange> Changes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_changes;
    }

    const ocl_prof_data* profData = nullptr;
    CallLog* log = nullptr;
    std::function<cl_int(const SharedPtr<QueueEvent>&)> onWaitForCompletion;
    std::atomic<int> waitForCompletionCalls{0};

private:
    SharedPtr<Context> m_context;
    uint32_t m_id;
    bool m_outOfOrder;
    bool m_profiling;
    std::mutex m_mutex;
    std::vector<StateChange> m_changes;
};

struct StatusReport
{
    cl_uint status;
    cl_int result;
    cl_ulong time;
};

/// A command as its event sees it. A complete report stores the result and
/// completes the event, as the real command does; it does not guard against a
/// second report, so the tests see every report that reaches it.
class FakeCommand : public IEventCommand
{
public:
    FakeCommand(QueueEvent* event, cl_command_type type, int executionType = 1,
                std::atomic<int>* destroyed = nullptr)
        : m_event(event), m_type(type), m_executionType(executionType), m_destroyed(destroyed)
    {
        // The event learns of its command here, so it must be built first. The link back is a
        // plain pointer, so the event must be alive whenever a complete report arrives.
        event->SetCommand(this);
    }
    ~FakeCommand() override
    {
        m_beingDestroyed = true;
        // The counter belongs to the test and has to outlive the command.
        if (m_destroyed)
            ++*m_destroyed;
    }

    cl_command_type GetCommandType() const override { return m_type; }
    const char* GetCommandName() const override { return name; }
    cl_int GetReturnCode() const override { return m_result.load(); }
    int GetExecutionType() const override { return m_executionType; }
    bool IsMarkerCommand() const override { return marker; }
    bool IsBeingDestroyed() const override { return m_beingDestroyed; }

    // Every report is recorded, but only CL_COMPLETE acts on the event. The lock is released
    // before that, so code run by the state change may call Reports() or report again without
    // deadlock.
    void NotifyCmdStatusChanged(cl_uint status, cl_int result, cl_ulong time) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back({status, result, time});
        }
        if (status != CL_COMPLETE)
            return;
        if (m_event->IsProfilingEnabled())
        {
            // The end and complete times are written before the event completes, so a waiter it
            // wakes finds them set.
            m_event->SetProfilingInfo(CL_PROFILING_COMMAND_END, time);
            m_event->SetProfilingInfo(CL_PROFILING_COMMAND_COMPLETE, time);
        }
        // The result must be stored before the state changes. With -5, whoever reads GetReturnCode
        // on completion gets -5; in the opposite order it could still read the initial 0, which
        // means success.
        m_result.store(result);
        m_event->SetEventState(EVT_COMPLETE);
    }

    std::vector<StatusReport> Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

    const char* name = "CL_COMMAND_READ_BUFFER";
    bool marker = false;

private:
    QueueEvent* m_event;
    cl_command_type m_type;
    int m_executionType;
    std::atomic<int>* m_destroyed;
    bool m_beingDestroyed = false;
    std::atomic<cl_int> m_result{0};
    std::mutex m_mutex;
    std::vector<StatusReport> m_reports;
};

/// A queue event with its command, on a fake queue.
struct QueuedCommand
{
    // The event is held by a counted reference, the command by a plain pointer that does not
    // extend its life.
    SharedPtr<QueueEvent> event;
    FakeCommand* command;
};

inline QueuedCommand MakeQueuedCommand(const SharedPtr<FakeQueue>& queue,
                                       cl_command_type type = CL_COMMAND_READ_BUFFER,
                                       int executionType = 1,
                                       std::atomic<int>* destroyed = nullptr)
{
    // The same queue can be passed for several commands, which then share its id and its record of
    // changes.
    SharedPtr<QueueEvent> event(new QueueEvent(SharedPtr<IEventQueue>(queue)));
    auto* command = new FakeCommand(event.GetPtr(), type, executionType, destroyed);
    return {event, command};
}

} // namespace EventsTests
