#include "ThreadUtils.h"

#include <fcntl.h>
#include <linux/ioctl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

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

namespace
{
// The mapping query of the process's mappings file (Linux 6.11 on), as the
// kernel's interface defines it; older kernels refuse the request.
struct MappingQuery
{
    uint64_t size;
    uint64_t queryFlags;
    uint64_t queryAddress;
    uint64_t start;
    uint64_t end;
    uint64_t flags;
    uint64_t pageSize;
    uint64_t offset;
    uint64_t inode;
    uint32_t deviceMajor;
    uint32_t deviceMinor;
    uint32_t nameSize;
    uint32_t buildIdSize;
    uint64_t nameAddress;
    uint64_t buildIdAddress;
};
static_assert(sizeof(MappingQuery) == 104);
constexpr unsigned long MAPPING_QUERY_REQUEST = _IOWR('f', 17, MappingQuery);
constexpr uint64_t MAPPING_WRITABLE = 0x02;

int OpenMappings() { return open("/proc/self/maps", O_RDONLY | O_CLOEXEC); }

/// The mappings file, opened once per process and kept open, with the id of
/// the process that opened it in the same word: a child of fork opens its
/// own, since the file describes the process that opened it.
std::atomic<uint64_t> g_mappings{0};

int MappingsDescriptor()
{
    const uint64_t self = static_cast<uint32_t>(getpid());
    uint64_t known = g_mappings.load(std::memory_order_acquire);
    if (known >> 32 == self)
        return static_cast<int>(known & 0xffffffffu);
    const int opened = OpenMappings();
    if (opened < 0)
        return -1;
    if (g_mappings.compare_exchange_strong(known, self << 32 | static_cast<uint32_t>(opened),
                                           std::memory_order_acq_rel))
        return opened;
    // Another thread of this process published one first.
    close(opened);
    return known >> 32 == self ? static_cast<int>(known & 0xffffffffu) : -1;
}
} // namespace

// Read through a buffer on the stack. Lines are "start-end perms ...", in
// ascending order; a name may be long, so the parse runs on the bytes as they
// come and never needs a whole line at once.
ThreadStackBounds clMappingFromFile(uintptr_t address)
{
    ThreadStackBounds found;
    const int fd = OpenMappings();
    if (fd < 0)
        return found;
    enum class Field { Start, End, Permissions, Rest } field = Field::Start;
    uintptr_t start = 0;
    uintptr_t end = 0;
    unsigned permission = 0;
    bool writable = false;
    bool done = false;
    char buffer[1024];
    while (!done)
    {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count && !done; ++i)
        {
            const char c = buffer[i];
            if (c == '\n')
            {
                if (field == Field::Rest && start <= address && address < end)
                {
                    if (writable)
                    {
                        found.low = start;
                        found.high = end;
                    }
                    done = true;
                }
                else if (start > address)
                    done = true;
                field = Field::Start;
                start = end = 0;
                permission = 0;
                writable = false;
                continue;
            }
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            switch (field)
            {
            case Field::Start:
                if (digit >= 0)
                    start = start << 4 | static_cast<uintptr_t>(digit);
                else
                    field = c == '-' ? Field::End : Field::Rest;
                break;
            case Field::End:
                if (digit >= 0)
                    end = end << 4 | static_cast<uintptr_t>(digit);
                else
                    field = Field::Permissions;
                break;
            case Field::Permissions:
                if (permission == 1)
                    writable = c == 'w';
                if (++permission == 4)
                    field = Field::Rest;
                break;
            case Field::Rest: break;
            }
        }
    }
    close(fd);
    return found;
}

ThreadStackBounds clMappingAt(uintptr_t address)
{
    ThreadStackBounds found;
    const int fd = MappingsDescriptor();
    if (fd >= 0)
    {
        MappingQuery query{};
        query.size = sizeof query;
        query.queryAddress = address;
        if (ioctl(fd, MAPPING_QUERY_REQUEST, &query) == 0)
        {
            // The mapping that covers the address: a query past every
            // mapping, or into a hole, fails.
            if ((query.flags & MAPPING_WRITABLE) && query.start <= address && address < query.end)
            {
                found.low = static_cast<uintptr_t>(query.start);
                found.high = static_cast<uintptr_t>(query.end);
            }
            return found;
        }
        if (errno == ENOENT)
            return found;
    }
    return clMappingFromFile(address);
}

ThreadStackBounds clStackBoundsAt(uintptr_t address)
{
    const ThreadStackBounds& own = clMyStackBounds();
    if (own.Holds(address))
        return own;
    // Not the thread's own stack: each look-up asks the kernel. A per-thread
    // cache of earlier answers would be wrong once a stack it names is
    // unmapped and another mapped over part of it with a higher low end (a
    // scheduler's arena ended and a new one made its stacks), and checking an
    // entry takes the same one query the cache would save.
    return clMappingAt(address);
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
