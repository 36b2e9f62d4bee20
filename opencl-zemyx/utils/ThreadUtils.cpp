#include "ThreadUtils.h"

#include <fcntl.h>
#include <linux/ioctl.h>
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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

/// The mappings file kept open for the kernel's query: its descriptor, the
/// process that opened it (a child of fork must open its own: the file
/// describes the process that opened it) and which file it is, so that a
/// number the application closed, or made name another file, is found out
/// before use. `sequence` is odd while a thread replaces the record; readers
/// take the fields as one without a lock and retry when it moved.
struct KeptMappings
{
    std::atomic<uint64_t> sequence{0};
    std::atomic<int> descriptor{-1};
    std::atomic<int> owner{0};
    std::atomic<uint64_t> device{0};
    std::atomic<uint64_t> inode{0};
};
KeptMappings g_mappings;

struct MappingsRecord
{
    int descriptor;
    int owner;
    uint64_t device;
    uint64_t inode;
};

/// False while another thread replaces the record.
bool ReadKeptMappings(MappingsRecord& record, uint64_t& sequence)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const uint64_t before = g_mappings.sequence.load(std::memory_order_acquire);
        if (before & 1)
        {
            hw_pause();
            continue;
        }
        record.descriptor = g_mappings.descriptor.load(std::memory_order_relaxed);
        record.owner = g_mappings.owner.load(std::memory_order_relaxed);
        record.device = g_mappings.device.load(std::memory_order_relaxed);
        record.inode = g_mappings.inode.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (g_mappings.sequence.load(std::memory_order_relaxed) == before)
        {
            sequence = before;
            return true;
        }
    }
    return false;
}

/// Whether `record`'s descriptor still names the file it was opened as.
bool StillNamesItsFile(const MappingsRecord& record)
{
    struct stat status;
    return record.descriptor >= 0 && fstat(record.descriptor, &status) == 0 &&
           static_cast<uint64_t>(status.st_dev) == record.device &&
           static_cast<uint64_t>(status.st_ino) == record.inode;
}

/// In the child of fork: the kept file is the parent's, and closed there if
/// the number still names it.
void ForgetParentsMappings()
{
    MappingsRecord record;
    record.descriptor = g_mappings.descriptor.load(std::memory_order_relaxed);
    record.device = g_mappings.device.load(std::memory_order_relaxed);
    record.inode = g_mappings.inode.load(std::memory_order_relaxed);
    const uint64_t sequence = g_mappings.sequence.load(std::memory_order_relaxed);
    // Odd: the thread that replaced it is not in the child; the fields may
    // be half written and are not trusted.
    if (!(sequence & 1) && StillNamesItsFile(record))
        close(record.descriptor);
    g_mappings.descriptor.store(-1, std::memory_order_relaxed);
    g_mappings.owner.store(0, std::memory_order_relaxed);
    g_mappings.sequence.store((sequence | 1) + 1, std::memory_order_release);
}

struct ForkHandler
{
    ForkHandler() { pthread_atfork(nullptr, nullptr, &ForgetParentsMappings); }
};
const ForkHandler g_forkHandler;

int MappingsDescriptor()
{
    const int self = static_cast<int>(getpid());
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        MappingsRecord kept;
        uint64_t sequence = 0;
        if (!ReadKeptMappings(kept, sequence))
            return -1;
        if (kept.owner == self && StillNamesItsFile(kept))
            return kept.descriptor;
        // None yet, or another process's, or the number no longer names it:
        // that number is not this record's to close.
        const int opened = OpenMappings();
        if (opened < 0)
            return -1;
        struct stat status;
        if (fstat(opened, &status) != 0)
        {
            close(opened);
            return -1;
        }
        if (!g_mappings.sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_acq_rel))
        {
            // Another thread replaced it first.
            close(opened);
            continue;
        }
        // A reader that sees any field below sees the odd count after it.
        std::atomic_thread_fence(std::memory_order_release);
        g_mappings.descriptor.store(opened, std::memory_order_relaxed);
        g_mappings.owner.store(self, std::memory_order_relaxed);
        g_mappings.device.store(static_cast<uint64_t>(status.st_dev), std::memory_order_relaxed);
        g_mappings.inode.store(static_cast<uint64_t>(status.st_ino), std::memory_order_relaxed);
        g_mappings.sequence.store(sequence + 2, std::memory_order_release);
        return opened;
    }
    return -1;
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
    ThreadStackBounds found = clMappingAt(address);
    // The process's first thread: its stack grows down as it is used, so the
    // mapping is only the part touched so far, while that thread itself sees
    // the whole of its limit. The kernel keeps the limit below the stack's top
    // free of other mappings. The first thread's stack holds the words the
    // kernel gave the process at its start.
    const uintptr_t start = static_cast<uintptr_t>(getauxval(AT_RANDOM));
    rlimit limit{};
    if (start != 0 && found.Holds(start) && getrlimit(RLIMIT_STACK, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < found.high)
        found.low = std::min(found.low, static_cast<uintptr_t>(found.high - limit.rlim_cur));
    return found;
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
