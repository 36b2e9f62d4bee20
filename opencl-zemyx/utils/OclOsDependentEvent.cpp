#include "OclOsDependentEvent.h"

namespace Zemyx::OpenCL::Utils
{

OclOsDependentEvent::~OclOsDependentEvent()
{
    if (!m_bInitialized)
        return;
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

bool OclOsDependentEvent::Init(bool bAutoReset)
{
    if (m_bInitialized)
    {
        // A second Init only changes the mode; the objects already exist and
        // may have waiters.
        pthread_mutex_lock(&m_mutex);
        m_bAutoReset = bAutoReset;
        m_bSignalled = false;
        pthread_mutex_unlock(&m_mutex);
        return true;
    }
    m_bAutoReset = bAutoReset;
    m_bSignalled = false;
    if (pthread_mutex_init(&m_mutex, nullptr) != 0)
        return false;
    if (pthread_cond_init(&m_condition, nullptr) != 0)
    {
        pthread_mutex_destroy(&m_mutex);
        return false;
    }
    m_bInitialized = true;
    return true;
}

bool OclOsDependentEvent::Wait()
{
    int err = 0;
    pthread_mutex_lock(&m_mutex);
    while (!m_bSignalled)
    {
        err = pthread_cond_wait(&m_condition, &m_mutex);
        if (err != 0)
            break;
    }
    if (err == 0 && m_bAutoReset)
        m_bSignalled = false;
    pthread_mutex_unlock(&m_mutex);
    return err == 0;
}

void OclOsDependentEvent::Signal()
{
    pthread_mutex_lock(&m_mutex);
    m_bSignalled = true;
    // Broadcast in both modes: in auto-reset mode the first waiter to get the
    // mutex clears the signal and the others wait again.
    pthread_cond_broadcast(&m_condition);
    pthread_mutex_unlock(&m_mutex);
}

void OclOsDependentEvent::Reset()
{
    pthread_mutex_lock(&m_mutex);
    m_bSignalled = false;
    pthread_mutex_unlock(&m_mutex);
}

} // namespace Zemyx::OpenCL::Utils
