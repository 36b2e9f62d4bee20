/*
 * Checks the system queries against three kinds of reference: what the operating system itself
 * reports, a machine described by hand, and small files written for the purpose. The topology
 * tests install a provider through SetTopologyProvider, and the query functions then answer from
 * the description it loads. Provider and cached answers are shared by the whole process, so the
 * fixture puts the default back after each test. The hwloc tests pass a null provider to reach the
 * real machine, and the one that narrows the processor binding does so in a child process.
 */
#include "SystemInfo.h"
#include "TopologyProvider.h"

#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace Zemyx::OpenCL::Utils;

namespace
{

// Never called: only its address matters. It lies in the executable's own mapping, so a look-up by
// that address must name the executable.
void FunctionInTestExecutable() {}

std::string ExecutablePath()
{
    char path[4096];
    GetProcessName(path, sizeof(path));
    return path;
}

// Keeps the trailing slash: in "/usr/bin/tool" the last slash is at 8, so the first 9 characters,
// "/usr/bin/", are returned. Without a slash, npos + 1 wraps to 0 and the result is empty.
std::string DirectoryOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

/// A copy of a small system library loaded from a directory whose name holds
/// blanks, so the module-path functions see a path they must not cut.
class LibraryInBlankDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zemyx sysinfo XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = std::string(pattern) + "/lib dir";
        std::filesystem::create_directories(m_directory);
        m_library = m_directory + "/libcopy of z.so";
        // copy_file copies the contents behind a symbolic link, so the copy is a regular file and
        // its canonical path still ends in the directory with blanks.
        std::filesystem::copy_file("/lib/x86_64-linux-gnu/libz.so.1", m_library);
        m_handle = dlopen(m_library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        // Looking the name up through the handle gives the address inside this copy, even if the
        // process has another zlib loaded.
        m_symbol = dlsym(m_handle, "zlibVersion");
        ASSERT_NE(m_symbol, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, so the handle may still be null
        // here.
        if (m_handle != nullptr)
            dlclose(m_handle);
        // m_directory is the inner "lib dir"; its parent is the directory mkdtemp made, and
        // removing that takes both away.
        std::filesystem::remove_all(std::filesystem::path(m_directory).parent_path());
    }

    std::string m_directory;
    std::string m_library;
    void* m_handle = nullptr;
    void* m_symbol = nullptr;
};

} // namespace

TEST(ModulePath, FindsTheExecutableForAnAddressInIt)
{
    std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    char buffer[4096];
    // The returned length does not count the terminator, so it equals the size of the path.
    int length = GetModulePathName(reinterpret_cast<const void*>(&FunctionInTestExecutable), buffer,
                                   sizeof(buffer));
    EXPECT_EQ(std::string(buffer), exe);
    EXPECT_EQ(length, static_cast<int>(exe.size()));

    GetModuleDirectoryImp(reinterpret_cast<const void*>(&FunctionInTestExecutable), buffer,
                          sizeof(buffer));
    EXPECT_EQ(std::string(buffer), DirectoryOf(exe));
}

TEST(ModulePath, FindsTheLibraryHoldingAnAddress)
{
    // Asked of libc itself, so that a sanitizer's interceptor is not found instead.
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libc, nullptr);
    void* function = dlsym(libc, "gnu_get_libc_version");
    // RTLD_NOLOAD only took another reference to a library that was already loaded. Dropping it
    // leaves libc mapped, so the function address stays valid below.
    dlclose(libc);
    ASSERT_NE(function, nullptr);
    char buffer[4096];
    ASSERT_GT(GetModulePathName(function, buffer, sizeof(buffer)), 0);
    EXPECT_NE(std::string(buffer).find("/libc.so"), std::string::npos) << buffer;
}

TEST_F(LibraryInBlankDirectory, KeepsBlanksInThePath)
{
    // canonical resolves symbolic links, so the resolved path is expected even where /tmp is
    // itself a link.
    std::string expected = std::filesystem::canonical(m_library).string();
    char buffer[4096];
    int length = GetModulePathName(m_symbol, buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(length, static_cast<int>(expected.size()));

    GetModuleDirectoryImp(m_symbol, buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer), DirectoryOf(expected));
    EXPECT_EQ(buffer[strlen(buffer) - 1], '/');
}

TEST_F(LibraryInBlankDirectory, CutsALongPathToTheBuffer)
{
    char buffer[8];
    // With the buffer full of non-null bytes, a terminator found in it afterwards must have been
    // written by the call.
    memset(buffer, 'x', sizeof(buffer));
    // Eight bytes hold seven characters and the terminator. The result is the number of characters
    // stored, not the length of the full path.
    EXPECT_EQ(GetModulePathName(m_symbol, buffer, sizeof(buffer)), 7);
    EXPECT_EQ(std::string(buffer), std::filesystem::canonical(m_library).string().substr(0, 7));
}

TEST(ModulePath, RefusesUnusableBuffersAndUnmappedAddresses)
{
    char buffer[64];
    const void* address = reinterpret_cast<const void*>(&FunctionInTestExecutable);
    EXPECT_EQ(GetModulePathName(address, nullptr, 64), 0);

    // The mark shows that size 0 means the buffer is not touched at all: not even a terminator is
    // written.
    buffer[0] = 'x';
    EXPECT_EQ(GetModulePathName(address, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'x');
    GetModuleDirectoryImp(address, buffer, 0);
    EXPECT_EQ(buffer[0], 'x');
    // There is no result to compare; the call only has to return without writing through the null
    // pointer.
    GetModuleDirectoryImp(address, nullptr, 64);

    // Size 1 leaves room only for the terminator.
    GetModuleDirectoryImp(address, buffer, 1);
    EXPECT_EQ(buffer[0], '\0');

    // Page 0 is never mapped.
    buffer[0] = 'x';
    // A failed look-up returns 0 and also empties the buffer, so a caller that ignores the result
    // does not read old text.
    EXPECT_EQ(GetModulePathName(reinterpret_cast<const void*>(16), buffer, sizeof(buffer)), 0);
    EXPECT_EQ(buffer[0], '\0');
    // The call before has already emptied the buffer, so the mark is set again to show that this
    // function empties it too.
    buffer[0] = 'x';
    GetModuleDirectoryImp(reinterpret_cast<const void*>(16), buffer, sizeof(buffer));
    EXPECT_EQ(buffer[0], '\0');
}

TEST(ModulePath, ClangRuntimePathUsesTheBuildsLlvmMajor)
{
    std::string path = GetClangRuntimePath();
    // The test executable links the utilities statically, so the "library
    // directory" is the executable's.
    std::string exeDirectory = DirectoryOf(ExecutablePath());
    // Calling rfind with position 0 tries only the start of the string, so this is a prefix test.
    // The directory's trailing slash is cut off first because the appended part begins with one:
    // "/opt/t/" gives "/opt/t/clang/22/lib/". The number must follow the LLVM major of the build.
    EXPECT_EQ(path.rfind(exeDirectory.substr(0, exeDirectory.size() - 1) + "/clang/22/lib/", 0), 0u)
        << path;
    EXPECT_NE(path.find("x86_64"), std::string::npos) << path;
}

// ---------------------------------------------------------------------------
// Topology queries over a described machine

namespace
{

using Description = TopologyDescription;

// The second argument is a count, not an end: Range(8, 8) is 8 to 15.
std::vector<unsigned int> Range(unsigned int first, unsigned int count)
{
    std::vector<unsigned int> list;
    for (unsigned int i = 0; i < count; ++i)
        list.push_back(first + i);
    return list;
}

// Stands in for the real machine. The processor count is handed over apart from the description,
// so a test can set it without regard to the processor lists. Load returns a copy, so repeated
// loads see the same machine.
class DescribedTopology : public ITopologyProvider
{
public:
    DescribedTopology(Description description, unsigned long long processors)
        : m_description(std::move(description)), m_processors(processors)
    {
    }
    Description Load() override { return m_description; }
    unsigned long long GetNumberOfProcessors() override { return m_processors; }

private:
    Description m_description;
    unsigned long long m_processors;
};

/// Two packages of four cores with two hardware threads each; one NUMA node
/// per package. Processors 0-7 on package 0, 8-15 on package 1.
Description TwoSocketMachine(std::vector<unsigned int> processCpuSet)
{
    Description d;
    // Each entry pairs an operating-system index with the processors that belong to it.
    d.packages = {{0, Range(0, 8)}, {1, Range(8, 8)}};
    // Counts for the whole machine: 2 packages of 4 cores make 8 cores, and 2 threads on each make
    // 16. They do not shrink with the binding.
    d.coreCount = 8;
    d.hardwareThreadCount = 16;
    d.numaNodes = {{0, Range(0, 8)}, {1, Range(8, 8)}};
    // The binding is stored beside the full package and node lists and does not trim them, so
    // narrowing the answers is left to the queries under test.
    d.processCpuSet = std::move(processCpuSet);
    return d;
}

class TopologyQueries : public ::testing::Test
{
protected:
    // May be called several times in one test; each call replaces the machine. The default of 2
    // processors serves tests that do not look at GetNumberOfProcessors.
    void Use(Description description, unsigned long long processors = 2)
    {
        SetTopologyProvider(
            std::make_unique<DescribedTopology>(std::move(description), processors));
    }
    // A null provider brings back the default one, so later tests do not see a described machine.
    void TearDown() override { SetTopologyProvider(nullptr); }
};

} // namespace

TEST_F(TopologyQueries, TwoSocketsWithHyperThreadingAndTwoNumaNodes)
{
    Use(TwoSocketMachine(Range(0, 16)), 16);
    EXPECT_EQ(GetNumberOfProcessors(), 16u);
    EXPECT_EQ(GetNumberOfCpuSockets(), 2u);
    EXPECT_TRUE(IsHyperThreadingEnabled());
    // The answer is a number of nodes, not the highest index: nodes 0 and 1 give 2.
    EXPECT_EQ(GetMaxNumaNode(), 2u);

    // The 99 must be gone afterwards, which shows that the vector is replaced and not appended to.
    std::vector<unsigned int> processors{99};
    ASSERT_TRUE(GetProcessorIndexFromNumaNode(1, processors));
    EXPECT_EQ(processors, Range(8, 8));

    auto map = GetProcessorToSocketMap();
    ASSERT_EQ(map.size(), 16u);
    for (unsigned int cpu = 0; cpu < 16; ++cpu)
        EXPECT_EQ(map.at(cpu), cpu < 8 ? 0u : 1u) << cpu;
}

TEST_F(TopologyQueries, ProcessBindingLimitsEveryAnswer)
{
    // Bound to two processors of each package.
    Use(TwoSocketMachine({2, 3, 12, 13}));
    // Both packages still hold a bound processor (2 and 3, 12 and 13), so both count.
    EXPECT_EQ(GetNumberOfCpuSockets(), 2u);
    EXPECT_EQ(GetMaxNumaNode(), 2u);
    std::vector<unsigned int> processors;
    ASSERT_TRUE(GetProcessorIndexFromNumaNode(1, processors));
    // Node 1 owns 8 to 15; of the bound processors 2, 3, 12 and 13, only 12 and 13 lie in it.
    EXPECT_EQ(processors, (std::vector<unsigned int>{12, 13}));
    auto map = GetProcessorToSocketMap();
    // Processors outside the binding have no entry, so the map has 4 keys and not 16.
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.at(3), 0u);
    EXPECT_EQ(map.at(12), 1u);
    // Hyper-threading looks at the whole machine, not at the binding.
    EXPECT_TRUE(IsHyperThreadingEnabled());
}

TEST_F(TopologyQueries, BindingToALaterPackageMapsItsProcessorsFromSocketZero)
{
    // One socket is counted, and it is the package that holds the binding.
    Use(TwoSocketMachine(Range(8, 8)));
    EXPECT_EQ(GetNumberOfCpuSockets(), 1u);
    auto map = GetProcessorToSocketMap();
    ASSERT_EQ(map.size(), 8u);
    for (unsigned int cpu = 8; cpu < 16; ++cpu)
        EXPECT_EQ(map.at(cpu), 0u) << cpu;
    EXPECT_EQ(GetMaxNumaNode(), 1u);

    // A node outside the binding exists but holds none of the process's
    // processors.
    std::vector<unsigned int> processors{7};
    // A known node without bound processors succeeds and empties the vector. An unknown node
    // returns false and leaves the vector as it was, so callers can tell the two apart.
    EXPECT_TRUE(GetProcessorIndexFromNumaNode(0, processors));
    EXPECT_TRUE(processors.empty());

    // Three packages: the sockets are numbered in package order over the
    // packages that hold bound processors only.
    Description three = TwoSocketMachine({5, 9, 10, 16, 17});
    three.packages.push_back({2, Range(16, 2)});
    // Use takes its argument by value, so the description can be changed further on, but a change
    // takes effect only through another call of Use.
    Use(three);
    EXPECT_EQ(GetNumberOfCpuSockets(), 3u);
    EXPECT_EQ(GetProcessorToSocketMap(), (std::unordered_map<unsigned int, unsigned int>{
                                             {5, 0}, {9, 1}, {10, 1}, {16, 2}, {17, 2}}));
    // Without processor 5, package 0 holds nothing bound and gets no number, so package 1 becomes
    // socket 0 and package 2 becomes socket 1.
    three.processCpuSet = {9, 16, 17};
    Use(three);
    EXPECT_EQ(GetNumberOfCpuSockets(), 2u);
    EXPECT_EQ(GetProcessorToSocketMap(),
              (std::unordered_map<unsigned int, unsigned int>{{9, 0}, {16, 1}, {17, 1}}));
}

TEST_F(TopologyQueries, UnknownNumaNodeLeavesTheVectorAlone)
{
    Use(TwoSocketMachine(Range(0, 16)));
    std::vector<unsigned int> processors{1, 2, 3};
    // The nodes are 0 and 1, so 2 is the first index that names none.
    EXPECT_FALSE(GetProcessorIndexFromNumaNode(2, processors));
    EXPECT_EQ(processors, (std::vector<unsigned int>{1, 2, 3}));

    Description noNuma = TwoSocketMachine(Range(0, 16));
    // With no nodes described, the count is 0 and even node 0 is unknown; no single node is made
    // up to cover the machine.
    noNuma.numaNodes.clear();
    Use(noNuma);
    EXPECT_EQ(GetMaxNumaNode(), 0u);
    EXPECT_FALSE(GetProcessorIndexFromNumaNode(0, processors));
    EXPECT_EQ(processors, (std::vector<unsigned int>{1, 2, 3}));
}

TEST_F(TopologyQueries, NoPackageLevelGivesNoSockets)
{
    Description d = TwoSocketMachine(Range(0, 16));
    // The 16 processors are still bound, but without packages there is no socket to give them, so
    // the map stays empty.
    d.packages.clear();
    Use(d);
    EXPECT_EQ(GetNumberOfCpuSockets(), 0u);
    EXPECT_TRUE(GetProcessorToSocketMap().empty());
}

TEST_F(TopologyQueries, SocketsAreCountedByOperatingSystemIndex)
{
    // Two package objects carrying the same operating-system index count once.
    Description d = TwoSocketMachine(Range(0, 16));
    // The processor lists still differ, so only the equal index can make the two packages count as
    // one.
    d.packages[1].osIndex = 0;
    Use(d);
    EXPECT_EQ(GetNumberOfCpuSockets(), 1u);
}

TEST_F(TopologyQueries, HyperThreadingNeedsExactlyTwoThreadsPerCore)
{
    struct Case
    {
        int cores;
        int threads;
        bool expected;
    };
    // True is expected only where threads are exactly twice the cores, as with 8 and 16. The mix
    // of 12 could be four cores with two threads and four with one, and it does not count as
    // enabled.
    const Case cases[] = {
        {8, 16, true},   // two per core
        {8, 8, false},   // one per core
        {8, 12, false},  // a mix
        {8, 32, false},  // four per core
        {-1, -1, false}, // cores and threads at several depths
        {4, -1, false},
    };
    for (const Case& c : cases)
    {
        Description d = TwoSocketMachine(Range(0, 16));
        d.coreCount = c.cores;
        d.hardwareThreadCount = c.threads;
        Use(d);
        EXPECT_EQ(IsHyperThreadingEnabled(), c.expected)
            << c.cores << " cores, " << c.threads << " threads";
    }
}

TEST_F(TopologyQueries, ReplacingTheProviderDropsCachedAnswers)
{
    Use(TwoSocketMachine(Range(0, 16)), 16);
    EXPECT_EQ(GetNumberOfProcessors(), 16u);
    EXPECT_EQ(GetNumberOfCpuSockets(), 2u);
    // Processors 0 to 3 all lie on package 0, so 4 processors and 1 socket are expected. Answers
    // kept from the first machine would still be 16 and 2.
    Use(TwoSocketMachine(Range(0, 4)), 4);
    EXPECT_EQ(GetNumberOfProcessors(), 4u);
    EXPECT_EQ(GetNumberOfCpuSockets(), 1u);
}

TEST_F(TopologyQueries, ConcurrentFirstQueriesLoadOnce)
{
    // The counter lives in the test because the provider is handed over in a unique_ptr and cannot
    // be asked afterwards. It is atomic so that loads running at the same time would each be
    // counted.
    struct CountingTopology : DescribedTopology
    {
        explicit CountingTopology(std::atomic<int>& loads)
            : DescribedTopology(TwoSocketMachine(Range(0, 16)), 16), m_loads(loads)
        {
        }
        Description Load() override
        {
            ++m_loads;
            return DescribedTopology::Load();
        }
        std::atomic<int>& m_loads;
    };
    std::atomic<int> loads{0};
    SetTopologyProvider(std::make_unique<CountingTopology>(loads));

    // No topology query is made before the threads start, so the first load falls among them. They
    // add to this counter, and the check is made once after the join.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&wrong, t]
            {
                std::vector<unsigned int> processors;
                for (int i = 0; i < 50; ++i)
                {
                    // With t % 2, threads 0 and 2 ask for node 0 and threads 1 and 3 for node 1.
                    // Both nodes hold 8 processors, so one expected size fits all four.
                    bool ok = GetNumberOfCpuSockets() == 2 && GetMaxNumaNode() == 2 &&
                              GetProcessorIndexFromNumaNode(t % 2, processors) &&
                              processors.size() == 8 && GetProcessorToSocketMap().size() == 16 &&
                              GetNumberOfProcessors() == 16;
                    if (!ok)
                        ++wrong;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Four threads run 50 rounds of several queries each, yet the provider may be asked for its
    // description only once.
    EXPECT_EQ(loads.load(), 1);
}

// ---------------------------------------------------------------------------
// The hwloc-backed provider on the machine the tests run on

namespace
{

// Lists the processors in ascending order, which the comparisons with processCpuSet depend on. The
// 0 passed to sched_getaffinity stands for the calling thread.
std::vector<unsigned int> AffinityOfProcess()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    EXPECT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
    std::vector<unsigned int> list;
    for (unsigned int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask))
            list.push_back(cpu);
    return list;
}

} // namespace

TEST(HwlocTopology, DescribesThisMachine)
{
    // Makes sure the answers come from the real machine and not from a description installed
    // earlier.
    SetTopologyProvider(nullptr);
    auto affinity = AffinityOfProcess();
    auto topology = GetTopologyDescription();
    EXPECT_EQ(topology->processCpuSet, affinity);
    EXPECT_EQ(GetNumberOfProcessors(), affinity.size());
    EXPECT_GE(GetNumberOfCpuSockets(), 1u);
    EXPECT_GE(GetMaxNumaNode(), 1u);
    EXPECT_GT(topology->coreCount, 0);
    EXPECT_GE(topology->hardwareThreadCount, topology->coreCount);

    // Every processor of the process is on some socket and some NUMA node.
    auto map = GetProcessorToSocketMap();
    std::vector<unsigned int> onNodes;
    for (const auto& node : topology->numaNodes)
    {
        std::vector<unsigned int> processors;
        // Nodes are asked for by operating-system index, not by their position in the list, since
        // the indexes need not be consecutive.
        ASSERT_TRUE(GetProcessorIndexFromNumaNode(node.osIndex, processors));
        onNodes.insert(onNodes.end(), processors.begin(), processors.end());
    }
    // Nodes may interleave their processors, so the joined list is sorted before the comparison. A
    // processor found on two nodes would appear twice and make it fail.
    std::sort(onNodes.begin(), onNodes.end());
    EXPECT_EQ(onNodes, affinity);
    if (GetNumberOfCpuSockets() == 1 && topology->packages.size() == 1)
    {
        EXPECT_EQ(map.size(), affinity.size());
    }

    DestroyHwloc();
    SetTopologyProvider(nullptr);
}

// The binding is process-wide, so it is narrowed in a child.
TEST(HwlocTopology, FollowsTheProcessBinding)
{
    auto affinity = AffinityOfProcess();
    ASSERT_FALSE(affinity.empty());
    // The child reports through its exit code: 0 for right answers, 1 for a wrong one, 2 if a
    // thread could not be bound. The affinity list is read beforehand, so the child still has the
    // highest allowed processor from it.
    int code = ZemyxTest::ExitCodeOfChild(
        [&affinity]
        {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            CPU_SET(affinity.back(), &mask);
            // The process binding covers every thread: a runtime may have
            // started one of its own in the child (a sanitizer does).
            for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
                if (sched_setaffinity(std::stoi(task.path().filename().string()), sizeof(mask),
                                      &mask) != 0)
                    return 2;
            // Must come after the binding is narrowed: it drops any description the child
            // inherited from its parent, so the next query loads one under the new binding.
            SetTopologyProvider(nullptr);
            bool ok = GetNumberOfProcessors() == 1 && GetNumberOfCpuSockets() == 1 &&
                      GetMaxNumaNode() == 1 &&
                      GetTopologyDescription()->processCpuSet ==
                          std::vector<unsigned int>{affinity.back()};
            return ok ? 0 : 1;
        });
    EXPECT_EQ(code, 0);
}

// ---------------------------------------------------------------------------
// Frequency, memory, clocks, identity

TEST(SystemInfo, ParsesTheFrequencyAtTheEndOfTheBrandString)
{
    struct Case
    {
        const char* brand;
        unsigned long long mhz;
    };
    // Results are in MHz: M, G and T scale by 1, 1000 and 1000000, so 1.5THz gives 1500000. The
    // number needs a blank before it, and the text must end exactly in the unit, upper and lower
    // case included; otherwise the result is 0.
    const Case cases[] = {
        {"Zemyx(R) Vask(TM) CPU @ 2.40GHz", 2400},
        {"Zemyx(R) Vask(TM) CPU @ 3.00GHz", 3000},
        {"Some CPU 4.35GHz", 4350}, // 4.35 * 1000 is just below 4350 in binary
        {"Some CPU 800MHz", 800},
        {"Some CPU 1.5THz", 1500000},
        {"   leading blanks 2.0GHz", 2000},
        {"Some CPU", 0}, // no frequency at all
        {"", 0},
        {"2.40GHz", 0},           // no blank before the number
        {"Some CPU 2.40kHz", 0},  // unknown unit prefix
        {"Some CPU 2.40GHz ", 0}, // does not end in Hz
        {"Some CPU 2.40Ghz", 0},
        {"Hz", 0},
        {"Some CPU -2.0GHz", 0}, // negative numbers are no frequency
        {"Some CPU GHz", 0},     // no number
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseMaxClockFrequency(c.brand), c.mhz) << '"' << c.brand << '"';
    // A null string is treated like one without a frequency.
    EXPECT_EQ(ParseMaxClockFrequency(nullptr), 0u);
}

// Where the brand string names no frequency (virtual machines, many recent
// processors), the kernel's report is the answer.
TEST(SystemInfo, KernelReportedFrequencyFromCpufreqThenCpuinfo)
{
    // The process id in the name keeps test runs that overlap in separate directories.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zemyx-freq-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left, since stray files would
    // change the answers.
    std::filesystem::remove_all(root);
    // Creates the parent directories first, as ofstream does not. The stream is a temporary,
    // closed at the end of its statement, so the text is in the file before the next query reads
    // it.
    auto write = [](const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    };
    const std::filesystem::path cpus = root / "cpu";
    const std::string cpuinfo = (root / "cpuinfo").string();
    write(root / "cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2994.374\nprocessor\t: 1\n"
                            "cpu MHz\t\t: 3100.6\nflags\t\t: fpu\n");
    std::filesystem::create_directories(cpus / "cpuidle");
    // The larger of the two values wins and is rounded, not cut: 3100.6 gives 3101. The directory
    // "cpuidle" begins like a processor's but holds no frequency, so it must not get in the way of
    // cpuinfo.
    EXPECT_EQ(KernelReportedMaxFrequency(cpus.string(), cpuinfo), 3101u) << "cpuinfo alone";

    // These files hold kHz, so 2400000 is 2400 MHz.
    write(cpus / "cpu0" / "cpufreq" / "cpuinfo_max_freq", "2400000\n");
    write(cpus / "cpu1" / "cpufreq" / "cpuinfo_max_freq", "3500000\n");
    // Not a processor, and a processor whose file holds no number.
    write(cpus / "cpufreq" / "cpufreq" / "cpuinfo_max_freq", "9900000\n");
    write(cpus / "cpu2" / "cpufreq" / "cpuinfo_max_freq", "unknown\n");
    // The highest valid entry is 3500000 kHz, or 3500 MHz. Counting the directory "cpufreq" as a
    // processor would give 9900, and the file without a number is passed over without spoiling the
    // rest.
    EXPECT_EQ(KernelReportedMaxFrequency(cpus.string(), cpuinfo), 3500u) << "cpufreq first";

    EXPECT_EQ(KernelReportedMaxFrequency((root / "none").string(), (root / "none").string()), 0u);
    // One line has a negative value and the other has no colon or value; neither counts as a
    // frequency.
    write(root / "odd", "cpu MHz : -5\ncpu MHz\n");
    EXPECT_EQ(KernelReportedMaxFrequency((root / "none").string(), (root / "odd").string()), 0u);
    std::filesystem::remove_all(root);

    // This machine: Linux reports a frequency for every x86 processor.
    EXPECT_GT(MaxClockFrequency(), 0u);
}

TEST(SystemInfo, CpuidReportsTheVendorOfThisMachine)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::string vendor;
    while (std::getline(cpuinfo, line))
        if (line.rfind("vendor_id", 0) == 0)
        {
            // Skips the colon and the blank after it. The first processor's entry is enough, so
            // the loop stops there.
            vendor = line.substr(line.find(':') + 2);
            break;
        }
    if (vendor.empty())
        GTEST_SKIP() << "no vendor in /proc/cpuinfo";

    // The array carries the request in and the registers out. Element 0 holds the leaf number, and
    // leaf 0 returns the highest basic leaf there and the vendor text in the other three.
    unsigned long long regs[4] = {0, 0, 0, 0};
    cl_hw_cpuid(regs);
    EXPECT_GE(regs[0], 1u);
    // Twelve characters from three registers, with a zero byte left over as the terminator.
    char text[13] = {};
    for (int i = 0; i < 3; ++i)
    {
        // The elements are in the order EAX, EBX, ECX, EDX, but the vendor text runs EBX, EDX,
        // ECX, hence indexes 1, 3, 2. Each element is narrowed to 32 bits so that exactly four
        // characters are copied.
        uint32_t word = static_cast<uint32_t>(regs[i == 0 ? 1 : (i == 1 ? 3 : 2)]); // EBX EDX ECX
        memcpy(text + 4 * i, &word, 4);
    }
    EXPECT_EQ(std::string(text), vendor);
    // The frequency is stable from call to call, whatever the brand says.
    EXPECT_EQ(MaxClockFrequency(), MaxClockFrequency());
}

TEST(SystemInfo, MemoryClocksAndIdentity)
{
    EXPECT_EQ(TotalPhysicalSize(), static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) *
                                       static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)));

    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds on the monotonic clock. The three readings are taken in this order and must not
    // be swapped, since the checks below expect each to be no smaller than the one before.
    unsigned long long before = now.tv_sec * 1000000000ULL + now.tv_nsec;
    unsigned long long host = HostTime();
    unsigned long long accurate = AccurateHostTime();
    EXPECT_LE(before, host);
    EXPECT_LE(host, accurate);
    // Only a guard against a clock gone wrong: the two reads are adjacent.
    EXPECT_LT(accurate - before, 60ULL * 1000000000ULL);
    EXPECT_GT(ProfilingTimerResolution(), 0u);
    EXPECT_LT(ProfilingTimerResolution(), 1000000000u);

    EXPECT_EQ(GetProcessId(), getpid());
    // The thread may move to another processor between these calls, so only the range is checked
    // and not that both give the same number.
    EXPECT_GE(GetCpuId(), 0);
    EXPECT_LT(GetCpuId(), CPU_SETSIZE);
    // The whole string is compared, so it has to change together with the one the library returns.
    EXPECT_STREQ(GetModuleProductVersion(), "2025.20.12.0.09_233955.kelto-hotfix");

    char name[4096];
    GetProcessName(name, sizeof(name));
    EXPECT_EQ(name[0], '/');
    // Room for three characters and the terminator: a path such as "/usr/bin/x" is cut to "/us".
    char small[4];
    GetProcessName(small, sizeof(small));
    EXPECT_EQ(std::string(small), std::string(name).substr(0, 3));
}
