// Sub-group built-ins of kernels that are not vectorised (emulated sub-groups),
// through the ICD loader with the library's real back end on all workers:
// 2^24 ints in groups of 256, at the tier's default sub-group size and at
// required sizes 8 and 32. Run as
//   OCL_ICD_VENDORS=<build>/icd api_sub_groups_bench
// and compare, per size:
//   Kernel/sg_<k>/<size> against Kernel/local_<k>/<size> ("items_per_second"),
//     the same results from __local memory and work_group_barrier: >= 1.5x
//     for reduce, scan, butterfly (sub_group_shuffle_xor rounds) and ballot;
//   Kernel/sg_reduce/<size> against Kernel/copy/<size>, a kernel that only
//     loads and stores: >= 0.5x;
//   "allocations_per_launch" of Launch/sg_reduce/<size> against Launch/copy:
//     no more (operator new calls in the process per launch);
//   "build_ms" of Build/sub_group_calls against Build/plain_calls (one kernel
//     of 64 sub-group calls, and the same kernel with plain arithmetic in
//     their place): <= 2x.
// Every kernel's results are checked against the host once, untimed.

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// 2^24 is a multiple of the group size and of the power-of-two sub-group sizes, so 65536 full
// groups run and the host check needs no code for a shorter last sub-group.
constexpr size_t kCount = size_t(1) << 24;
// Must equal the length of the local arrays t[256] in kLocalSource, which are indexed by local id.
// Changing one without the other breaks the twins.
constexpr size_t kLocal = 256;

// REQD, when defined, asks for that sub-group size.
const char* kSubGroupSource = R"(
#ifdef REQD
#define ATTR __attribute__((zemyx_reqd_sub_group_size(REQD)))
#else
#define ATTR
#endif
kernel ATTR void sg_reduce(global const int* in, global int* out) {
  size_t g = get_global_id(0);
  out[g] = sub_group_reduce_add(in[g]);
}
kernel ATTR void sg_scan(global const int* in, global int* out) {
  size_t g = get_global_id(0);
  out[g] = sub_group_scan_inclusive_add(in[g]);
}
kernel ATTR void sg_butterfly(global const int* in, global int* out) {
  size_t g = get_global_id(0);
  int x = in[g];
  for (uint m = 1; m < get_sub_group_size(); m <<= 1)
    x += sub_group_shuffle_xor(x, m);
  out[g] = x;
}
kernel ATTR void sg_ballot(global const int* in, global int* out) {
  size_t g = get_global_id(0);
  out[g] = sub_group_ballot_bit_count(sub_group_ballot(in[g] & 1));
}
kernel void copy(global const int* in, global int* out) {
  size_t g = get_global_id(0);
  out[g] = in[g];
}
)";

// The same results from __local memory, for sub-groups of S items.
const char* kLocalSource = R"(
kernel void local_reduce(global const int* in, global int* out) {
  local int t[256];
  size_t g = get_global_id(0), l = get_local_id(0), first = l / S * S;
  t[l] = in[g];
  work_group_barrier(CLK_LOCAL_MEM_FENCE);
  int sum = 0;
  for (size_t k = 0; k < S; ++k)
    sum += t[first + k];
  out[g] = sum;
}
kernel void local_scan(global const int* in, global int* out) {
  local int t[256];
  size_t g = get_global_id(0), l = get_local_id(0), first = l / S * S;
  t[l] = in[g];
  work_group_barrier(CLK_LOCAL_MEM_FENCE);
  int sum = 0;
  for (size_t k = first; k <= l; ++k)
    sum += t[k];
  out[g] = sum;
}
kernel void local_butterfly(global const int* in, global int* out) {
  local int t[256];
  size_t g = get_global_id(0), l = get_local_id(0);
  int x = in[g];
  for (uint m = 1; m < S; m <<= 1) {
    t[l] = x;
    work_group_barrier(CLK_LOCAL_MEM_FENCE);
    x += t[l ^ m];
    work_group_barrier(CLK_LOCAL_MEM_FENCE);
  }
  out[g] = x;
}
kernel void local_ballot(global const int* in, global int* out) {
  local int t[256];
  size_t g = get_global_id(0), l = get_local_id(0), first = l / S * S;
  t[l] = in[g] & 1;
  work_group_barrier(CLK_LOCAL_MEM_FENCE);
  int count = 0;
  for (size_t k = 0; k < S; ++k)
    count += t[first + k];
  out[g] = count;
}
)";

/// The host's result of kernel `name` for sub-groups of s items.
std::vector<int32_t> Expected(const std::string& name, const std::vector<int32_t>& in, size_t s)
{
    // Sub-groups are taken as runs of s consecutive global ids, so s must be non-zero and divide
    // in.size(). For the values 1, 2, 3, 4 with s = 4, reduce gives 10 everywhere, scan gives 1,
    // 3, 6, 10 and ballot gives 2, the count of odd values.
    std::vector<int32_t> out(in.size());
    for (size_t first = 0; first < in.size(); first += s)
    {
        int32_t sum = 0, bits = 0;
        for (size_t k = 0; k < s; ++k)
        {
            sum += in[first + k];
            bits += in[first + k] & 1;
        }
        // A second pass is needed because the first item of a sub-group already receives the total
        // of the whole sub-group; only the scan can use the running prefix.
        int32_t prefix = 0;
        for (size_t k = 0; k < s; ++k)
        {
            prefix += in[first + k];
            // Matching on a part of the name serves the sg_ and local_ twins alike. What falls
            // through to the sum is reduce and butterfly: at size 4 the values 1, 2, 3, 4 become
            // 3, 3, 7, 7 after the round m = 1 and 10 in each item after m = 2.
            if (name.find("scan") != std::string::npos)
                out[first + k] = prefix;
            else if (name.find("ballot") != std::string::npos)
                out[first + k] = bits;
            else if (name == "copy")
                out[first + k] = in[first + k];
            else
                out[first + k] = sum;
        }
    }
    return out;
}

cl_device_id g_device;
cl_context g_context;
cl_command_queue g_queue;
// All kernels read g_in and overwrite g_out, so a result has to be read back before the next
// launch.
cl_mem g_in, g_out;
// Kept after the upload to g_in because Expected computes the host's results from it.
std::vector<int32_t> g_input;

// Has to succeed before any benchmark runs, as the functions below use the globals unchecked. The
// handles made after the device query are tested together in the final return.
bool Setup()
{
    cl_platform_id platform = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &g_device, nullptr) != CL_SUCCESS)
        return false;
    g_context = clCreateContext(nullptr, 1, &g_device, nullptr, nullptr, nullptr);
    // No properties means an in-order queue without profiling; times are taken on the host around
    // launches that wait for completion.
    g_queue = clCreateCommandQueueWithProperties(g_context, g_device, nullptr, nullptr);
    g_input.resize(kCount);
    for (size_t i = 0; i < kCount; ++i)
        g_input[i] = static_cast<int32_t>((i * 2654435761u) >> 20) - 2048;
    g_in = clCreateBuffer(g_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, kCount * sizeof(int32_t),
                          g_input.data(), nullptr);
    g_out = clCreateBuffer(g_context, CL_MEM_READ_WRITE, kCount * sizeof(int32_t), nullptr, nullptr);
    return g_context && g_queue && g_in && g_out;
}

// Returns only built programs: on a build error it prints the log and ends the process, so callers
// need no check of their own.
cl_program Build(const char* source, const std::string& options)
{
    cl_program program = clCreateProgramWithSource(g_context, 1, &source, nullptr, nullptr);
    if (clBuildProgram(program, 1, &g_device, options.c_str(), nullptr, nullptr) != CL_SUCCESS)
    {
        // Static storage keeps 64 KiB off the stack and starts zeroed, so printing it as a string
        // stays well defined even when the query writes nothing.
        static char log[65536];
        clGetProgramBuildInfo(program, g_device, CL_PROGRAM_BUILD_LOG, sizeof(log), log, nullptr);
        std::fprintf(stderr, "build with \"%s\" failed:\n%s\n", options.c_str(), log);
        std::exit(1);
    }
    return program;
}

// Blocks until the kernel has finished, so a timed iteration covers enqueue, execution and wait.
// The kernel's arguments must already be set; KernelsFor does that.
bool Launch(cl_kernel kernel)
{
    const size_t global = kCount, local = kLocal;
    return clEnqueueNDRangeKernel(g_queue, kernel, 1, nullptr, &global, &local, 0, nullptr, nullptr) ==
               CL_SUCCESS &&
           clFinish(g_queue) == CL_SUCCESS;
}

/// The kernels of one sub-group size (0: the tier's default), built once and
/// checked against the host once.
struct SizeKernels
{
    // The size the device reports, not the one asked for. It sets S for the local twins and the
    // sub-group length for the host check.
    size_t size = 0;
    std::map<std::string, cl_kernel> kernels;
};

// The first call for a size builds two programs and launches nine kernels to check them. Callers
// make it ahead of their timed loop, and the static cache spares the repeat when the benchmark
// library calls a function again with more iterations.
const SizeKernels& KernelsFor(unsigned required)
{
    static std::map<unsigned, std::unique_ptr<SizeKernels>> cache;
    // Indexing inserts an empty pointer for a new size; the reference stays valid because map
    // nodes do not move.
    std::unique_ptr<SizeKernels>& entry = cache[required];
    if (entry)
        return *entry;
    entry = std::make_unique<SizeKernels>();
    std::string options = "-cl-std=CL3.0";
    // With 0 the macro stays undefined and the kernels carry no attribute; 8 appends " -DREQD=8".
    // The copy kernel has no attribute at any size.
    if (required)
        options += " -DREQD=" + std::to_string(required);
    cl_program sg = Build(kSubGroupSource, options);
    for (const char* name : {"sg_reduce", "sg_scan", "sg_butterfly", "sg_ballot", "copy"})
        entry->kernels[name] = clCreateKernel(sg, name, nullptr);
    // The query takes the local range as input, here one dimension of 256 items. The answer for
    // sg_reduce stands for all kernels of this entry.
    clGetKernelSubGroupInfo(entry->kernels["sg_reduce"], g_device, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE,
                            sizeof(kLocal), &kLocal, sizeof(entry->size), &entry->size, nullptr);
    // Built second because S is known only after the query. With S = 16, local id 37 gives first =
    // 37 / 16 * 16 = 32, so that item sums t[32] to t[47].
    cl_program local = Build(kLocalSource, "-cl-std=CL3.0 -DS=" + std::to_string(entry->size));
    for (const char* name : {"local_reduce", "local_scan", "local_butterfly", "local_ballot"})
        entry->kernels[name] = clCreateKernel(local, name, nullptr);
    std::vector<int32_t> results(kCount);
    for (auto& [name, kernel] : entry->kernels)
    {
        // These arguments stay set on the kernel objects, and the benchmarks later launch them
        // without setting any.
        clSetKernelArg(kernel, 0, sizeof(cl_mem), &g_in);
        clSetKernelArg(kernel, 1, sizeof(cl_mem), &g_out);
        // The order matters: the blocking read fills results only after a successful launch, and
        // the comparison is reached only when both succeeded.
        if (!Launch(kernel) || clEnqueueReadBuffer(g_queue, g_out, CL_TRUE, 0, kCount * sizeof(int32_t),
                                                   results.data(), 0, nullptr, nullptr) != CL_SUCCESS ||
            results != Expected(name, g_input, entry->size))
        {
            std::fprintf(stderr, "%s at sub-group size %zu gives wrong results\n", name.c_str(), entry->size);
            std::exit(1);
        }
    }
    return *entry;
}

void Kernel(benchmark::State& state, std::string name, unsigned required)
{
    const SizeKernels& sizes = KernelsFor(required);
    cl_kernel kernel = sizes.kernels.at(name);
    for (auto _ : state)
        if (!Launch(kernel))
            state.SkipWithError("launch failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
    // Shows which size "default" turned out to be.
    state.counters["sub_group_size"] = double(sizes.size);
}

void LaunchAllocations(benchmark::State& state, std::string name, unsigned required)
{
    cl_kernel kernel = KernelsFor(required).kernels.at(name);
    // Launched once before counting, so that what a first launch allocates is not charged to the
    // measured ones.
    Launch(kernel);
    // Read after KernelsFor and the extra launch, as the counter would otherwise include the
    // builds and the host check.
    const uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
        if (!Launch(kernel))
            state.SkipWithError("launch failed");
    state.counters["allocations_per_launch"] =
        double(BenchSupport::AllocationCount() - before) / double(state.iterations());
}

/// One kernel of 64 dependent operations: sub-group calls of four families,
/// or plain arithmetic in their place.
std::string BuildSource(bool subGroups, uint64_t serial)
{
    std::string source = "// " + std::to_string(serial) + "\nkernel void k(global int* p) {\n"
                         "  size_t g = get_global_id(0);\n  int x = p[g];\n";
    // Both tables need four entries, since i % 4 indexes either. For i = 5 the line is x =
    // sub_group_scan_inclusive_add(x) + 5, or x = (x + 7) + 5 in the plain kernel.
    static const char* const calls[] = {"sub_group_reduce_add(x)", "sub_group_scan_inclusive_add(x)",
                                        "sub_group_shuffle_xor(x, 1u)", "sub_group_broadcast(x, 0u)"};
    static const char* const plain[] = {"(x * 3)", "(x + 7)", "(x ^ 1)", "(x >> 1)"};
    for (int i = 0; i < 64; ++i)
        source += std::string("  x = ") + (subGroups ? calls[i % 4] : plain[i % 4]) + " + " +
                  std::to_string(i) + ";\n";
    // Storing x keeps the whole chain live; without it the compiler could drop all 64 operations.
    return source + "  p[g] = x;\n}\n";
}

void BuildTime(benchmark::State& state, bool subGroups)
{
    // Static, so numbering continues across repeated calls and across both variants, and no source
    // text recurs within the process.
    static uint64_t serial = 0;
    double seconds = 0;
    for (auto _ : state)
    {
        // A source of its own each time: nothing may come from a cache.
        const std::string source = BuildSource(subGroups, ++serial);
        const char* text = source.c_str();
        cl_program program = clCreateProgramWithSource(g_context, 1, &text, nullptr, nullptr);
        // The clock covers clBuildProgram alone; build_ms leaves out generating the text and
        // creating the program, which the library's own time column includes.
        const auto start = std::chrono::steady_clock::now();
        const cl_int built = clBuildProgram(program, 1, &g_device, "-cl-std=CL3.0", nullptr, nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Released before the result is tested, so a failed build frees its program too.
        clReleaseProgram(program);
        if (built != CL_SUCCESS)
            state.SkipWithError("build failed");
    }
    state.counters["build_ms"] = 1e3 * seconds / double(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    if (!Setup())
    {
        std::fprintf(stderr, "no CPU device through the loader (set OCL_ICD_VENDORS)\n");
        return 1;
    }
    // Registering builds nothing: a size is compiled when its first selected benchmark runs, so a
    // filter on the command line also saves the builds of the sizes it leaves out.
    for (unsigned required : {0u, 8u, 32u})
    {
        const std::string size = required ? std::to_string(required) : "default";
        // Twins are listed side by side so that their rows can be compared, as in Kernel/sg_scan/8
        // and Kernel/local_scan/8. Real time is used because the launching thread mostly waits for
        // the workers, and its CPU time would inflate the rates.
        for (const char* name : {"sg_reduce", "local_reduce", "sg_scan", "local_scan", "sg_butterfly",
                                 "local_butterfly", "sg_ballot", "local_ballot", "copy"})
            benchmark::RegisterBenchmark(("Kernel/" + std::string(name) + "/" + size).c_str(), Kernel, name,
                                         required)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        for (const char* name : {"sg_reduce", "copy"})
            benchmark::RegisterBenchmark(("Launch/" + std::string(name) + "/" + size).c_str(),
                                         LaunchAllocations, name, required)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::RegisterBenchmark("Build/sub_group_calls", BuildTime, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Build/plain_calls", BuildTime, false)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
