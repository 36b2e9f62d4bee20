#pragma once

#include <pthread.h>

namespace Zemyx::OpenCL::Utils
{

/// A blocking event over a mutex and a condition variable, in manual-reset or
/// auto-reset mode. Init must succeed before any other operation.
class OclOsDependentEvent
{
public:
    OclOsDependentEvent() = default;
    OclOsDependentEvent(const OclOsDependentEvent&) = delete;
    OclOsDependentEvent& operator=(const OclOsDependentEvent&) = delete;
    ~OclOsDependentEvent();

    /// Creates the mutex and the condition and clears the signal. On failure
    /// nothing stays created and the result is false.
    bool Init(bool bAutoReset);

    /// Blocks until the event is signalled. In auto-reset mode the wait that
    /// returns clears the signal, so one Signal releases one waiter. False when
    /// the condition wait failed.
    bool Wait();

    /// Sets the signal and wakes every waiter.
    void Signal();

    /// Clears the signal.
    void Reset();

private:
    bool m_bAutoReset = false;
    bool m_bInitialized = false;
    pthread_mutex_t m_mutex;
    pthread_cond_t m_condition;
    bool m_bSignalled = false;
};

} // namespace Zemyx::OpenCL::Utils
