#include "ThreadUtils.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

std::string MapsOf(pid_t process) { return "/proc/" + std::to_string(process) + "/maps"; }

/// The descriptors of this process that name `path`.
std::vector<int> DescriptorsNaming(const std::string& path)
{
    std::vector<int> found;
    DIR* directory = opendir("/proc/self/fd");
    if (!directory)
        return found;
    while (dirent* entry = readdir(directory))
    {
        char link[256];
        const std::string name = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(name.c_str(), link, sizeof link - 1);
        if (length <= 0)
            continue;
        link[length] = '\0';
        const int number = std::atoi(entry->d_name);
        if (path == link && number != dirfd(directory))
            found.push_back(number);
    }
    closedir(directory);
    return found;
}

/// Whether descriptor `number` names `path`, read without allocating (in a
/// child of fork).
bool NumberNames(int number, const char* path)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", number);
    char link[256];
    const ssize_t length = readlink(name, link, sizeof link - 1);
    if (length <= 0)
        return false;
    link[length] = '\0';
    return std::string_view(link) == path;
}

/// A page of a process forked from this one, mapped there after the fork and
/// so nowhere here; the child stays until Release.
class ChildWithAPageOfItsOwn
{
public:
    ChildWithAPageOfItsOwn()
    {
        int toParent[2], toChild[2];
        if (pipe(toParent) != 0 || pipe(toChild) != 0)
            return;
        m_child = fork();
        if (m_child == 0)
        {
            close(toParent[0]);
            close(toChild[1]);
            void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            const uintptr_t address = page == MAP_FAILED ? 0 : reinterpret_cast<uintptr_t>(page);
            char done = 0;
            if (write(toParent[1], &address, sizeof address) != sizeof address || read(toChild[0], &done, 1) < 0)
                _exit(1);
            _exit(0);
        }
        close(toParent[1]);
        close(toChild[0]);
        m_release = toChild[1];
        if (m_child < 0 || read(toParent[0], &m_page, sizeof m_page) != sizeof m_page)
            m_page = 0;
        close(toParent[0]);
    }
    ~ChildWithAPageOfItsOwn() { Release(); }
    void Release()
    {
        if (m_release >= 0)
            close(m_release);
        m_release = -1;
        if (m_child > 0)
            waitpid(m_child, nullptr, 0);
        m_child = -1;
    }
    pid_t Child() const { return m_child; }
    uintptr_t Page() const { return m_page; }

private:
    pid_t m_child = -1;
    int m_release = -1;
    uintptr_t m_page = 0;
};

/// A writable page between two unwritable ones: a mapping of its own,
/// whatever this process maps beside it.
uintptr_t GuardedPage()
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* at = mmap(nullptr, 3 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return 0;
    char* middle = static_cast<char*>(at) + page;
    if (mprotect(middle, page, PROT_READ | PROT_WRITE) != 0)
        return 0;
    return reinterpret_cast<uintptr_t>(middle);
}

void ReleaseGuardedPage(uintptr_t middle)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    munmap(reinterpret_cast<void*>(middle - page), 3 * page);
}

uintptr_t HeapAddress()
{
    static std::vector<char> block(1 << 16);
    return reinterpret_cast<uintptr_t>(block.data());
}

} // namespace

// The kept mappings file is the application's number too: closed, or made to
// name another process's mappings (dup2), it must be found out before use,
// never asked, never closed by the look-ups, and a file of this process's
// own kept in its place.
TEST(MappingsFile, ANumberTheApplicationTookOverIsNeitherAskedNorClosed)
{
    const std::string mine = MapsOf(getpid());
    const ThreadStackBounds heap = clMappingAt(HeapAddress());
    ASSERT_NE(heap.low, 0u);
    const std::vector<int> kept = DescriptorsNaming(mine);
    ASSERT_EQ(kept.size(), 1u) << "one file kept for the look-ups";
    const int number = kept[0];

    ChildWithAPageOfItsOwn child;
    ASSERT_GT(child.Child(), 0);
    ASSERT_NE(child.Page(), 0u);
    const int theirs = open(MapsOf(child.Child()).c_str(), O_RDONLY | O_CLOEXEC);
    if (theirs < 0)
        GTEST_SKIP() << "another process's mappings cannot be read here";
    ASSERT_EQ(dup2(theirs, number), number);
    close(theirs);

    // Asked through that number, the child's page would be found here.
    EXPECT_EQ(clMappingAt(child.Page()).low, 0u) << "the look-up read another process's mappings";
    EXPECT_EQ(clMappingAt(child.Page()).low, clMappingFromFile(child.Page()).low);
    EXPECT_EQ(clMappingAt(HeapAddress()).low, heap.low);
    EXPECT_TRUE(NumberNames(number, MapsOf(child.Child()).c_str())) << "the application's number was closed";
    EXPECT_EQ(DescriptorsNaming(mine).size(), 1u) << "no file of this process's own kept in its place";
    close(number);
    child.Release();

    // Closed: the next look-up keeps another.
    for (const int other : DescriptorsNaming(mine))
        close(other);
    EXPECT_EQ(clMappingAt(HeapAddress()).low, heap.low);
    EXPECT_EQ(DescriptorsNaming(mine).size(), 1u);
}

// Threads that find the kept file closed at once each open one, and one of
// those is kept: no descriptor is left over.
TEST(MappingsFile, ThreadsFindingItClosedKeepOneFileInItsPlace)
{
    const std::string mine = MapsOf(getpid());
    const ThreadStackBounds heap = clMappingAt(HeapAddress());
    ASSERT_NE(heap.low, 0u);
    for (int round = 0; round < 20; ++round)
    {
        for (const int kept : DescriptorsNaming(mine))
            close(kept);
        std::vector<std::thread> threads;
        std::atomic<int> wrong{0};
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i)
                    wrong += clMappingAt(HeapAddress()).low != heap.low;
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0);
        ASSERT_EQ(DescriptorsNaming(mine).size(), 1u) << "round " << round;
    }
}

// A child of fork neither holds the file its parent kept nor asks it: it
// answers for its own mappings.
TEST(MappingsFile, AForkedChildNeitherHoldsNorAsksItsParentsFile)
{
    const std::string parents = MapsOf(getpid());
    const uintptr_t sharedPage = GuardedPage();
    ASSERT_NE(sharedPage, 0u);
    ASSERT_EQ(clMappingAt(sharedPage).low, sharedPage);
    const std::vector<int> kept = DescriptorsNaming(parents);
    ASSERT_EQ(kept.size(), 1u);
    const int number = kept[0];

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        int failures = 0;
        if (NumberNames(number, parents.c_str()))
            failures |= 1;
        ReleaseGuardedPage(sharedPage);
        const uintptr_t ownPage = GuardedPage();
        if (ownPage == 0 || clMappingAt(ownPage).low != ownPage)
            failures |= 2;
        if (ownPage != 0 && ownPage != sharedPage && clMappingAt(sharedPage).low != 0)
            failures |= 4;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ReleaseGuardedPage(sharedPage);
    ASSERT_TRUE(WIFEXITED(status));
    const int failures = WEXITSTATUS(status);
    EXPECT_FALSE(failures & 1) << "the child holds its parent's mappings file";
    EXPECT_FALSE(failures & 2) << "the child did not find a page of its own";
    EXPECT_FALSE(failures & 4) << "the child found a page only its parent has";
    EXPECT_EQ(DescriptorsNaming(parents).size(), 1u) << "the parent's file stays the parent's";
}

// A group that ran on the process's first thread may go on, after a barrier
// wait, on another thread: that thread must find the first thread's stack as
// large as the first thread itself sees it, not only the part the kernel has
// mapped so far (that stack grows down on use).
TEST(StackBounds, TheFirstThreadsStackLooksTheSameFromAnotherThread)
{
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const ThreadStackBounds own = clMyStackBounds();
    ASSERT_TRUE(own.Holds(here)) << "the tests run on the first thread";
    ThreadStackBounds seen;
    std::thread other([&] { seen = clStackBoundsAt(here); });
    other.join();
    ASSERT_TRUE(seen.Holds(here));
    EXPECT_GE(seen.high, own.high);
    EXPECT_EQ(seen.low, own.low) << "found only " << (here - seen.low) << " bytes below the frame";
}
