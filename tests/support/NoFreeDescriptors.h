// Test support: the process's descriptor limit lowered to the lowest free
// descriptor, so that nothing new can be opened, for as long as the object
// lives.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

class NoFreeDescriptors
{
public:
    NoFreeDescriptors()
    {
        if (getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        const int lowestFree = dup(0);
        if (lowestFree < 0)
            return;
        close(lowestFree);
        rlimit none = m_saved;
        none.rlim_cur = static_cast<rlim_t>(lowestFree);
        m_lowered = setrlimit(RLIMIT_NOFILE, &none) == 0;
    }
    ~NoFreeDescriptors() { Restore(); }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

    /// Whether the limit was lowered.
    bool Lowered() const { return m_lowered; }
    /// Puts the limit back; true when it is back.
    bool Restore()
    {
        if (m_lowered)
            m_lowered = setrlimit(RLIMIT_NOFILE, &m_saved) != 0;
        return !m_lowered;
    }

private:
    rlimit m_saved{};
    bool m_lowered = false;
};
