/*
 * Answers questions about the host: processor topology, memory, clock frequency, time, and the
 * paths of the process and its modules. The socket and NUMA queries narrow the description from
 * GetTopologyDescription to the process CPU set, while the hyper-threading test uses its overall
 * counts. Total RAM and the clock frequency are cached in function-local atomics where 0 means not
 * known yet, so a failed read is tried again on the next call. The path functions form a chain:
 * GetClangRuntimePath needs GetModuleDirectoryImp, which cuts the result of GetModulePathName,
 * which searches the process map before it asks the dynamic linker.
 */
#include "SystemInfo.h"

#include "TopologyProvider.h"

#include <llvm/ADT/SmallString.h>
#include <llvm/Config/llvm-config.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/Valgrind.h>
#include <llvm/TargetParser/Host.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cpuid.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <set>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

namespace Zemyx::OpenCL::Utils
{

namespace
{

// Only `sorted` has to be ascending, because it is the one searched by halving; `other` may come
// in any order. An empty list on either side gives false.
bool Intersects(const std::vector<unsigned int>& sorted, const std::vector<unsigned int>& other)
{
    return std::any_of(other.begin(), other.end(),
                       [&](unsigned int cpu)
                       { return std::binary_search(sorted.begin(), sorted.end(), cpu); });
}

// Both lists must be ascending, as std::set_intersection requires, and the result is ascending
// too: {0,1,2,3} and {2,3,8} give {2,3}.
std::vector<unsigned int> Intersection(const std::vector<unsigned int>& a,
                                       const std::vector<unsigned int>& b)
{
    std::vector<unsigned int> result;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

/// Number of distinct operating-system indices among the objects that hold a
/// processor of the process CPU set.
unsigned int CountMeetingProcessSet(const std::vector<TopologyDescription::Object>& objects,
                                    const std::vector<unsigned int>& processCpuSet)
{
    // A set rather than a counter, so objects that share an operating-system index count once:
    // indices 0, 0 and 1 give 2.
    std::set<unsigned int> indices;
    for (const auto& object : objects)
        if (Intersects(processCpuSet, object.processors))
            indices.insert(object.osIndex);
    return static_cast<unsigned int>(indices.size());
}

unsigned long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before the multiplication so the product is formed in 64 bits: 3 s and 5
    // ns give 3000000005.
    return static_cast<unsigned long long>(now.tv_sec) * 1000000000ULL +
           static_cast<unsigned long long>(now.tv_nsec);
}

// Accepts bare hexadecimal digits of either case, without a prefix. `value` is written only on
// success; an empty range, a foreign character or an overflow leaves it as it was.
bool ParseHex(const char* begin, const char* end, uintptr_t& value)
{
    if (begin == end)
        return false;
    uintptr_t result = 0;
    for (const char* p = begin; p != end; ++p)
    {
        unsigned int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            return false;
        // Tested before the shift, which would otherwise push the top four bits out unnoticed.
        // With 64-bit addresses, sixteen significant digits pass and a seventeenth fails.
        if (result > (UINTPTR_MAX >> 4))
            return false;
        result = (result << 4) | digit;
    }
    value = result;
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// Stops at the terminator as well as at a blank, so on a line with too few fields repeated calls
// stay at the end instead of running past it.
const char* SkipField(const char* p)
{
    while (*p != '\0' && !IsBlank(*p))
        ++p;
    return p;
}

/// Copies `text` into the buffer, cut to size - 1 characters; returns the
/// number of characters written.
int CopyCut(const char* text, size_t length, char* buffer, size_t size)
{
    // `size` must be at least 1, since 0 would wrap around to a huge limit; GetModulePathName
    // turns a zero size away before it gets here.
    size_t count = std::min(length, size - 1);
    memcpy(buffer, text, count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

/// Looks `address` up in /proc/self/maps. A line reads
///   start-end perms offset dev inode   path
/// and the path is the whole rest of the line, since a path may hold blanks.
/// Returns -1 when the maps cannot be read or no mapping holds the address.
int PathFromProcessMaps(uintptr_t address, char* buffer, size_t size)
{
    // The "e" mode closes the descriptor on exec, so a program started meanwhile by another thread
    // does not inherit it.
    FILE* maps = fopen("/proc/self/maps", "re");
    if (maps == nullptr)
        return -1;

    constexpr size_t kMaxLine = 5120;
    char line[kMaxLine];
    int result = -1;
    while (fgets(line, sizeof(line), maps) != nullptr)
    {
        size_t length = strlen(line);
        // A last line without a newline is still accepted. A line that overfills the buffer ends
        // the search with -1, because its tail would otherwise be parsed as a line of its own.
        if (length > 0 && line[length - 1] == '\n')
            line[--length] = '\0';
        else if (!feof(maps))
            break; // longer than any line this reader accepts

        const char* range = SkipBlanks(line);
        const char* rangeEnd = SkipField(range);
        if (range == rangeEnd)
            continue;
        const char* p = rangeEnd;
        // For "7f00-7f10 r-xp 0 08:01 42   /lib/a b.so" the four steps end just after 42, and
        // skipping the blanks leaves "/lib/a b.so" whole.
        for (int field = 0; field < 4; ++field) // perms, offset, device, inode
            p = SkipField(SkipBlanks(p));
        const char* path = SkipBlanks(p);
        // Anonymous mappings have no name, so an address inside one ends in -1.
        if (*path == '\0')
            continue;

        const char* dash = std::find(range, rangeEnd, '-');
        uintptr_t start = 0;
        uintptr_t end = 0;
        if (dash == rangeEnd || !ParseHex(range, dash, start) || !ParseHex(dash + 1, rangeEnd, end))
            continue;
        // The end of a range is the first address past the mapping.
        if (start <= address && address < end)
        {
            result = CopyCut(path, strlen(path), buffer, size);
            break;
        }
    }
    fclose(maps);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// Topology

unsigned int GetNumberOfCpuSockets()
{
    auto topology = GetTopologyDescription();
    return CountMeetingProcessSet(topology->packages, topology->processCpuSet);
}

// The test is for equality over all cores: 8 cores with 16 threads pass, but 8 cores with two
// threads plus 8 with one make 24 threads against 32, which gives false.
bool IsHyperThreadingEnabled()
{
    auto topology = GetTopologyDescription();
    // A count of -1 (objects at several depths) never matches: -2 cores against
    // -1 threads.
    return topology->hardwareThreadCount == 2 * topology->coreCount;
}

// Node numbers may have gaps, so the result is no upper bound for them: usable nodes 0 and 2 give
// 2, yet node 2 is valid.
unsigned int GetMaxNumaNode()
{
    auto topology = GetTopologyDescription();
    return CountMeetingProcessSet(topology->numaNodes, topology->processCpuSet);
}

bool GetProcessorIndexFromNumaNode(unsigned int node, std::vector<unsigned int>& processors)
{
    auto topology = GetTopologyDescription();
    auto found = std::find_if(topology->numaNodes.begin(), topology->numaNodes.end(),
                              [node](const auto& n) { return n.osIndex == node; });
    if (found == topology->numaNodes.end())
        return false;
    // Replaces whatever the caller had in the list. It can be empty although the function returns
    // true, when the node exists but the process may use none of its processors.
    processors = Intersection(found->processors, topology->processCpuSet);
    return true;
}

std::unordered_map<unsigned int, unsigned int> GetProcessorToSocketMap()
{
    auto topology = GetTopologyDescription();
    // Socket numbers count only the packages that hold processors of the
    // process, in logical order, so a process bound to a later package maps
    // its processors to socket 0 as GetNumberOfCpuSockets counts them.
    std::unordered_map<unsigned int, unsigned int> socketOfPackage;
    std::unordered_map<unsigned int, unsigned int> map;
    for (const auto& package : topology->packages)
    {
        std::vector<unsigned int> processors =
            Intersection(package.processors, topology->processCpuSet);
        // Must come before the emplace below, or a package the process cannot use would take up a
        // socket number.
        if (processors.empty())
            continue;
        // The next number is the map's size before insertion. If the package index is already
        // present, emplace keeps the old number, so packages 3, 5, 3 get sockets 0, 1, 0.
        const unsigned int socket =
            socketOfPackage
                .emplace(package.osIndex, static_cast<unsigned int>(socketOfPackage.size()))
                .first->second;
        for (unsigned int cpu : processors)
            map[cpu] = socket;
    }
    return map;
}

void DestroyHwloc()
{
    ReleaseTopology();
}

// ---------------------------------------------------------------------------
// Processors, memory, frequency

unsigned long long GetNumberOfProcessors()
{
    return GetProviderNumberOfProcessors();
}

int GetCpuId()
{
    if (llvm::sys::RunningOnValgrind())
        return 0;
    // A snapshot only: the scheduler may move the thread right after the call. A failure is
    // reported as processor 0, so callers never see a negative number.
    int cpu = sched_getcpu();
    return cpu < 0 ? 0 : cpu;
}

unsigned long long TotalPhysicalSize()
{
    // Relaxed order is enough because no other data depends on this value; threads that race here
    // each do the read themselves.
    static std::atomic<unsigned long long> cached{0};
    unsigned long long size = cached.load(std::memory_order_relaxed);
    if (size != 0)
        return size;
    // The `struct` keyword is required, since the function of the same name hides the type.
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes: 4194304 units of 4096 bytes are 17179869184 bytes.
    size = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    cached.store(size, std::memory_order_relaxed);
    return size;
}

unsigned long long ParseMaxClockFrequency(const char* brandString)
{
    if (brandString == nullptr)
        return 0;
    size_t length = strlen(brandString);
    // The length test comes first because both the suffix comparison and the unit letter at length
    // - 3 would otherwise read before the text.
    if (length < 3 || strcmp(brandString + length - 2, "Hz") != 0)
        return 0;
    double factor;
    switch (brandString[length - 3])
    {
    case 'T':
        factor = 1000000.0;
        break;
    case 'G':
        factor = 1000.0;
        break;
    case 'M':
        factor = 1.0;
        break;
    default:
        return 0;
    }
    // The number must follow the last blank and touch its unit. In "@ 2.40GHz" strtod skips the
    // blank, reads 2.40 and stops at G, giving 2400; in "2.40 GHz" it finds no number and the
    // result is 0.
    const char* blank = strrchr(brandString, ' ');
    if (blank == nullptr)
        return 0;
    // strtod also accepts "nan" and "inf". The negated comparison below catches NaN, and the
    // finiteness test keeps infinity away from llround.
    double value = strtod(blank, nullptr) * factor;
    // Rounded, so that "4.35GHz" gives 4350 although 4.35 * 1000 falls just short.
    if (!(value > 0.0) || !std::isfinite(value))
        return 0;
    return static_cast<unsigned long long>(std::llround(value));
}

unsigned long long MaxClockFrequency()
{
    static std::atomic<unsigned long long> cached{0};
    unsigned long long frequency = cached.load(std::memory_order_relaxed);
    if (frequency != 0)
        return frequency;

    // Leaf 0x80000000 returns the highest extended leaf in EAX; the brand string occupies leaves
    // 0x80000002 to 0x80000004.
    unsigned long long highest[4] = {0x80000000ULL, 0, 0, 0};
    cl_hw_cpuid(highest);
    if (highest[0] < 0x80000004ULL)
        return 0;

    char brand[49] = {};
    // Three leaves of four registers with four characters each fill 48 bytes. ECX of the second
    // leaf, for example, lands at 1 * 16 + 2 * 4 = 24.
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
    {
        unsigned long long regs[4] = {0x80000002ULL + leaf, 0, 0, 0};
        cl_hw_cpuid(regs);
        for (unsigned int r = 0; r < 4; ++r)
        {
            uint32_t value = static_cast<uint32_t>(regs[r]);
            memcpy(brand + leaf * 16 + r * 4, &value, 4);
        }
    }
    brand[48] = '\0';
    frequency = ParseMaxClockFrequency(brand);
    // Reached when the brand string names no frequency.
    if (frequency == 0)
        frequency = KernelReportedMaxFrequency("/sys/devices/system/cpu", "/proc/cpuinfo");
    if (frequency != 0)
        cached.store(frequency, std::memory_order_relaxed);
    return frequency;
}

unsigned long long KernelReportedMaxFrequency(const std::string& cpuDirectory, const std::string& cpuinfoPath)
{
    unsigned long long highest = 0;
    // With the error code, a directory that cannot be opened gives an empty loop instead of an
    // exception, and the cpuinfo file is tried next.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cpuDirectory, error))
    {
        const std::string name = entry.path().filename().string();
        // Lets "cpu0" and "cpu12" through, but not "cpufreq", "cpuidle" or a bare "cpu".
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "cpufreq" / "cpuinfo_max_freq");
        unsigned long long kilohertz = 0;
        // Rounds to the nearest MHz: 3599999 kHz gives 3600. A processor without a readable file
        // is passed over.
        if (file >> kilohertz)
            highest = std::max(highest, (kilohertz + 500) / 1000);
    }
    if (highest != 0)
        return highest;

    std::ifstream cpuinfo(cpuinfoPath);
    std::string line;
    while (std::getline(cpuinfo, line))
    {
        // A line shorter than seven characters simply compares unequal.
        if (line.compare(0, 7, "cpu MHz") != 0)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Parsing starts after the colon, so "cpu MHz : 2399.998" is rounded to 2400. The upper
        // bound below keeps the value well within what llround can return.
        const double megahertz = strtod(line.c_str() + colon + 1, nullptr);
        if (megahertz > 0.0 && std::isfinite(megahertz) && megahertz < 1e9)
            highest = std::max(highest, static_cast<unsigned long long>(std::llround(megahertz)));
    }
    return highest;
}

// ---------------------------------------------------------------------------
// Host clocks

unsigned long long HostTime()
{
    return MonotonicNanoseconds();
}

// Same clock as HostTime, so values from the two can be compared and subtracted.
unsigned long long AccurateHostTime()
{
    return MonotonicNanoseconds();
}

unsigned long long ProfilingTimerResolution()
{
    timespec resolution{};
    clock_getres(CLOCK_MONOTONIC, &resolution);
    return static_cast<unsigned long long>(resolution.tv_nsec);
}

// ---------------------------------------------------------------------------
// Process and module paths

int GetProcessId()
{
    return getpid();
}

void GetProcessName(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    // readlink writes no terminator, so one byte is held back for it and it is placed at the
    // returned length. A longer path is cut without notice.
    ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    buffer[length < 0 ? 0 : length] = '\0';
}

int GetModulePathName(const void* address, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    // Only -1 moves on to the dynamic linker; a length of 0, as with a one-byte buffer, is a final
    // answer.
    int length = PathFromProcessMaps(reinterpret_cast<uintptr_t>(address), buffer, size);
    if (length >= 0)
        return length;

    // Without a readable process map, the dynamic linker still knows the file
    // of a loaded object; its name is only trusted when it is absolute.
    Dl_info info{};
    if (dladdr(address, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/')
        return CopyCut(info.dli_fname, strlen(info.dli_fname), buffer, size);
    buffer[0] = '\0';
    return 0;
}

void GetModuleDirectoryImp(const void* address, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    buffer[0] = '\0';
    // With `size` 1 this passes 0, which GetModulePathName refuses with 0, and the branch then
    // leaves an empty text.
    if (GetModulePathName(address, buffer, size - 1) <= 0)
    {
        buffer[0] = '\0';
        return;
    }
    // Ends the text just after the last slash: "/opt/x/lib.so" becomes "/opt/x/". A mapping name
    // without a slash, such as "[stack]", gives an empty text.
    char* lastSlash = strrchr(buffer, '/');
    if (lastSlash == nullptr)
        buffer[0] = '\0';
    else
        lastSlash[1] = '\0';
}

std::string GetClangRuntimePath()
{
    char directory[4095];
    // The function's own address identifies the module this code was linked into, so the result
    // follows the library wherever it is installed.
    GetModuleDirectoryImp(reinterpret_cast<const void*>(&GetClangRuntimePath), directory,
                          sizeof(directory));
    // The directory ends in a slash, so parent_path only strips that: "/opt/x/" gives "/opt/x". If
    // no directory was found, the result is a relative path starting with "clang".
    llvm::SmallString<256> path(llvm::sys::path::parent_path(directory));
    llvm::sys::path::append(path, "clang", std::to_string(LLVM_VERSION_MAJOR), "lib",
                            llvm::sys::getDefaultTargetTriple());
    return std::string(path.str());
}

const char* GetModuleProductVersion()
{
    // A string literal, so callers must not free it.
    return "2025.20.12.0.09_233955.kelto-hotfix";
}

} // namespace Zemyx::OpenCL::Utils

extern "C" void cl_hw_cpuid(unsigned long long regs[4])
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    // Both inputs are cut to 32 bits, and regs[1] and regs[3] are ignored on entry. All four
    // elements are overwritten afterwards, so a caller has to set leaf and sub-leaf again before
    // each call.
    __cpuid_count(static_cast<unsigned int>(regs[0]), static_cast<unsigned int>(regs[2]), eax, ebx,
                  ecx, edx);
    regs[0] = eax;
    regs[1] = ebx;
    regs[2] = ecx;
    regs[3] = edx;
}
