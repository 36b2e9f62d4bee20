#pragma once

#include "ocl_command_queue_base.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Zemyx::OpenCL::Framework
{

/// The host queue of CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE. It keeps no
/// command list: a command starts on whichever thread makes its event ready,
/// and all ordering is event dependencies.
///
/// Two hidden links carry what OpenCL orders on such a queue:
/// - the depend-on-all marker, an invisible marker whose event depends on
///   every command enqueued since the last synchronisation point (a marker
///   or barrier without a wait list); it holds one floating dependence until
///   such a point replaces it, so it cannot complete early;
/// - the last barrier, on which every later command depends.
///
/// Lock order: m_lastBarrierLock is taken before any event's lock and is
/// never taken by code an event notification runs, except NotifyStateChange,
/// which may re-enter it on the same thread (it is recursive). Floating
/// dependences are removed after the lock is released, so completions that
/// follow from them run without it.
class OutOfOrderCommandQueue : public IOclCommandQueueBase
{
public:
    OutOfOrderCommandQueue(const SharedPtr<Context>& context, cl_device_id device,
                           cl_command_queue_properties properties, EventsManager* eventsManager);

    const char* GetTypeName() const override { return "OutOfOrderCommandQueue"; }

    /// Creates the out-of-order device list (-5 when refused) and the first
    /// depend-on-all marker.
    cl_int Initialize() override;
    /// The API count only: the application's last release is finished by
    /// NotifyInvisible, which the caller runs after dropping its own locks.
    long Release() override;
    /// After the last API release: drops the last barrier and lets the last
    /// depend-on-all marker complete once everything enqueued before it has;
    /// runs once.
    void NotifyInvisible() override;

    cl_int Enqueue(Command* command) override;
    cl_int EnqueueWaitForEvents(Command* command) override;
    cl_int EnqueueMarkerWaitForEvents(Command* command) override;
    cl_int EnqueueBarrierWaitForEvents(Command* command) override;
    /// A synchronisation point: `command` waits for everything enqueued
    /// before it; a new depend-on-all marker collects what follows.
    virtual cl_int AddDependentOnAll(Command* command);

    /// EVT_READY starts the command; every other change is ignored.
    cl_int NotifyStateChange(const SharedPtr<QueueEvent>& event, OclEventState prevState,
                             OclEventState newState) override;
    /// Flushes the device list when device commands were sent since the last
    /// flush.
    cl_int Flush(bool blocking) override;
    cl_int SendCommandsToDevice() override { return CL_SUCCESS; }

protected:
    ~OutOfOrderCommandQueue() override;

private:
    /// An invisible marker attached to this queue, held back by one floating
    /// dependence.
    SharedPtr<QueueEvent> NewDependOnAllMarker();
    /// Under m_lastBarrierLock: replaces the depend-on-all marker and makes
    /// `event` and the new marker depend on the old one, which is returned
    /// for the caller to let go (RemoveFloatingDependence) after unlocking.
    SharedPtr<QueueEvent> ReplaceDependOnAll(QueueEvent& event);
    /// Hands a ready device command to the device list.
    void Submit(Command* command);

    /// The current depend-on-all marker's event; empty after the last API
    /// release. Guarded by m_lastBarrierLock.
    SharedPtr<QueueEvent> m_depOnAll;
    /// The event of the last barrier or wait-for-events command that has not
    /// run yet; empty after the last API release. Guarded by m_lastBarrierLock.
    SharedPtr<OclEvent> m_lastBarrier;
    std::recursive_mutex m_lastBarrierLock;
    /// Device commands sent since the last flush.
    std::atomic<int64_t> m_unflushedCommands{0};
    /// Set when the API count reached 0, taken by NotifyInvisible.
    std::atomic<bool> m_bInvisiblePending{false};
};

} // namespace Zemyx::OpenCL::Framework
