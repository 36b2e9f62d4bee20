#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zemyx::OpenCL::Utils
{

// Topology. Every query answers from the current topology provider
// (TopologyProvider.h), which is hwloc unless a test installed another one.

/// Number of distinct packages whose processors meet the process CPU set; 0
/// when the topology has no package level.
unsigned int GetNumberOfCpuSockets();

/// True when the whole topology has exactly two hardware threads per core.
bool IsHyperThreadingEnabled();

/// Number of NUMA nodes holding at least one processor of the process CPU set
/// (a count, not a highest index).
unsigned int GetMaxNumaNode();

/// Fills `processors` with the ascending indices of the processors of NUMA node
/// `node` (operating-system numbering) that the process may use. Returns false
/// and leaves `processors` untouched when there is no such node.
bool GetProcessorIndexFromNumaNode(unsigned int node, std::vector<unsigned int>& processors);

/// Maps each processor of the process CPU set to its socket: the rank, in
/// logical order, of its package among the packages that hold processors of
/// the process (so socket numbers run below GetNumberOfCpuSockets()).
std::unordered_map<unsigned int, unsigned int> GetProcessorToSocketMap();

/// Releases the topology; the library's unload routine calls it once.
void DestroyHwloc();

// Processors, memory, frequency.

/// Number of processors in the process's affinity mask, cached once known.
unsigned long long GetNumberOfProcessors();

/// Processor the calling thread runs on; 0 under Valgrind.
int GetCpuId();

/// Total RAM in bytes; 0 when it cannot be read.
unsigned long long TotalPhysicalSize();

/// Maximum clock frequency in MHz: from the processor brand string when it
/// names one, else as the kernel reports it (KernelReportedMaxFrequency on
/// the real files); 0 when neither knows.
unsigned long long MaxClockFrequency();

/// The highest frequency in MHz the kernel reports: the largest cpufreq
/// "cpuinfo_max_freq" (in kHz) of the processors under `cpuDirectory`
/// ("cpu<N>/cpufreq/cpuinfo_max_freq"), else the largest "cpu MHz" line of
/// the cpuinfo file; 0 when neither has one.
unsigned long long KernelReportedMaxFrequency(const std::string& cpuDirectory, const std::string& cpuinfoPath);

/// Frequency in MHz written at the end of a brand string such as
/// "... @ 2.40GHz"; 0 for a text that does not end in a number with a Hz unit.
unsigned long long ParseMaxClockFrequency(const char* brandString);

// Host clocks, CLOCK_MONOTONIC in nanoseconds.

unsigned long long HostTime();
unsigned long long AccurateHostTime();

/// Nanosecond part of the resolution of CLOCK_MONOTONIC.
unsigned long long ProfilingTimerResolution();

// Process and module paths.

int GetProcessId();

/// Full path of the executable, terminated; an empty text on failure.
void GetProcessName(char* buffer, size_t size);

/// Writes the path of the file mapped at `address` and returns its length. A
/// path longer than `size` - 1 is cut to `size` - 1 characters. Returns 0 (and
/// writes an empty text when `buffer` is usable) when nothing is mapped there.
int GetModulePathName(const void* address, char* buffer, size_t size);

/// Writes the directory of the file mapped at `address`, with its trailing
/// "/"; an empty text when it cannot be found. Called with an address inside
/// the library, it yields the library's own directory.
void GetModuleDirectoryImp(const void* address, char* buffer, size_t size);

/// Directory under which the compiler runtime libraries of the front end are
/// looked for: <library dir>/clang/<LLVM major>/lib/<default target triple>.
std::string GetClangRuntimePath();

/// The driver version reported as the device driver version.
const char* GetModuleProductVersion();

} // namespace Zemyx::OpenCL::Utils

/// Executes CPUID with EAX = regs[0] and ECX = regs[2]; stores EAX, EBX, ECX and
/// EDX, zero-extended, into regs[0..3].
extern "C" void cl_hw_cpuid(unsigned long long regs[4]);
