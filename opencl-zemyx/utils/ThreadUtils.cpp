#include "ThreadUtils.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

void hw_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

void clSleep(unsigned ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

int clMyThreadId()
{
    static thread_local int t_threadId = -1;
    if (t_threadId == -1)
        t_threadId = static_cast<int>(syscall(SYS_gettid));
    return t_threadId;
}

const ThreadStackBounds& clMyStackBounds()
{
    static thread_local const ThreadStackBounds t_bounds = [] {
        ThreadStackBounds found;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return found;
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0)
        {
            found.low = reinterpret_cast<uintptr_t>(address);
            found.high = found.low + size;
        }
        pthread_attr_destroy(&attributes);
        return found;
    }();
    return t_bounds;
}

int clMyParentThreadId() { return static_cast<int>(getpid()); }

unsigned getCpuNodeId()
{
    unsigned node = 0;
    syscall(SYS_getcpu, nullptr, &node, nullptr);
    return node;
}

unsigned getHWThreadId()
{
    unsigned cpu = 0;
    syscall(SYS_getcpu, &cpu, nullptr, nullptr);
    return cpu;
}
