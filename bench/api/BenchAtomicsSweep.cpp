// A sweep of the C11 atomic operations as a conformance-style test runs it,
// through the ICD loader with the library's real back end, beside the peer
// implementation (PoCL) when it is installed, in the same process on the same
// cores (run pinned: taskset -c 0-3 api_atomics_sweep_bench).
//
// A case is one operation on one type with one memory order and scope, on a
// global or a local location, with plain buffers or SVM: a program of its
// own, built, then run over 4 groups of 1,024 work-items, each work-item
// doing 16 operations; every case's result is checked (the final count and
// every returned old value, or the run fails).
//  - BM_AtomicCaseBuild: the build of one case (clCreateProgramWithSource,
//    clBuildProgram, clCreateKernel), each iteration a new source;
//  - BM_AtomicCaseFirstRun: the first launch of a freshly built case, which
//    pays for what a build leaves to the first launch;
//  - BM_AtomicCaseRun: a launch of a case already run;
//  - BM_AtomicSweep: every case of the sweep in turn (build, first run,
//    check, release): "seconds" and "ms_per_case" (ZEMYX_ATOMICS_SWEEP_LOG=1
//    prints each case's build and run times).
// The sweep's cases are fetch_add and a compare_exchange_strong increment
// on int and long (ZEMYX_ATOMICS_SWEEP=full: also uint, ulong, float
// fetch_add, exchange and fetch_max), each under the implicit order and
// every explicit order (relaxed, acquire, release, acq_rel, seq_cst) with
// the scopes work_group, device and all_svm_devices (a scope or type that
// one device cannot build is left out for all). Every row of ours
// carries "vs_peer", its rate over the peer's same row (above 1 is faster).

#include "PeerPlatforms.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr size_t kLocal = 1024;
constexpr size_t kGroups = 4;
constexpr size_t kItems = kLocal * kGroups;
constexpr unsigned kPerItem = 16;

struct AtomicCase
{
    std::string op;    ///< "fetch_add", "cas_inc", "exchange", "fetch_max"
    std::string type;  ///< "int", "uint", "long", "ulong", "float"
    std::string order; ///< "" for the implicit form
    std::string scope; ///< "" for the order-only form
    bool local = false;
    bool svm = false;
};

std::string CaseName(const AtomicCase& c)
{
    return c.op + "_" + c.type + "_" + (c.order.empty() ? "implicit" : c.order) + "_" +
           (c.scope.empty() ? "implicit" : c.scope) + (c.local ? "_local" : "_global") +
           (c.svm ? "_svm" : "");
}

size_t TypeBytes(const std::string& type)
{
    return type == "long" || type == "ulong" ? 8 : 4;
}

/// The value work-item `item` gives its `k`th operation (exchange and max).
uint64_t Operand(size_t item, unsigned k)
{
    return uint64_t(item) * kPerItem + k + 1;
}

/// The operation's call on `p` with operand `v`.
std::string Call(const AtomicCase& c, const std::string& p, const std::string& v)
{
    std::string order;
    if (!c.order.empty())
        order = ", memory_order_" + c.order + (c.scope.empty() ? "" : ", memory_scope_" + c.scope);
    const std::string suffix = c.order.empty() ? "" : "_explicit";
    if (c.op == "cas_inc")
    {
        // The failure order may not be release or acq_rel; relaxed is always
        // allowed.
        std::string fail;
        if (!c.order.empty())
            fail = ", memory_order_" + c.order + ", memory_order_relaxed" +
                   (c.scope.empty() ? "" : ", memory_scope_" + c.scope);
        return "({ " + c.type + " e = atomic_load_explicit(" + p +
               ", memory_order_relaxed, memory_scope_work_group); while (!atomic_compare_exchange_strong" +
               suffix + "(" + p + ", &e, e + (" + c.type + ")1" + fail + ")) {} e; })";
    }
    return "atomic_" + c.op + suffix + "(" + p + ", " + v + order + ")";
}

/// The case's source; `salt` makes each build's text its own.
std::string CaseSource(const AtomicCase& c, unsigned salt)
{
    const std::string t = c.type;
    // A kernel of its own, not a comment: a cache may key on the text
    // without its comments.
    std::string s = "kernel void salt_" + std::to_string(salt) + "(void) {}\n";
    if (t == "long" || t == "ulong")
        s += "#pragma OPENCL EXTENSION cl_khr_int64_base_atomics : enable\n"
             "#pragma OPENCL EXTENSION cl_khr_int64_extended_atomics : enable\n";
    const std::string value = c.op == "fetch_add" || c.op == "cas_inc"
                                  ? "(" + t + ")1"
                                  : "(" + t + ")(gid * " + std::to_string(kPerItem) + " + k + 1)";
    if (c.local)
    {
        s += "kernel void atomic_case(global " + t + "* finals, global " + t + "* old) {\n"
             "  local atomic_" + t + " dest;\n"
             "  size_t gid = get_global_id(0);\n"
             "  if (get_local_id(0) == 0) atomic_init(&dest, (" + t + ")0);\n"
             "  barrier(CLK_LOCAL_MEM_FENCE);\n"
             "  for (uint k = 0; k < " + std::to_string(kPerItem) + "; ++k)\n"
             "    old[gid * " + std::to_string(kPerItem) + " + k] = " + Call(c, "&dest", value) + ";\n"
             "  barrier(CLK_LOCAL_MEM_FENCE);\n"
             "  if (get_local_id(0) == 0) finals[get_group_id(0)] = atomic_load_explicit(&dest, "
             "memory_order_relaxed, memory_scope_work_group);\n"
             "}\n";
    }
    else
    {
        s += "kernel void atomic_case(volatile global atomic_" + t + "* dest, global " + t + "* old) {\n"
             "  size_t gid = get_global_id(0);\n"
             "  for (uint k = 0; k < " + std::to_string(kPerItem) + "; ++k)\n"
             "    old[gid * " + std::to_string(kPerItem) + " + k] = " + Call(c, "dest", value) + ";\n"
             "}\n";
    }
    return s;
}

/// Whether the old values and the finals are what the operation must give:
/// per location (one for global, one per group for local) the count reached
/// and each count returned once (add, increment), every operand but one
/// returned once beside the initial 0 (exchange), the maximum (max).
bool Check(const AtomicCase& c, const std::vector<uint64_t>& old, const std::vector<uint64_t>& finals)
{
    const size_t locations = c.local ? kGroups : 1;
    const size_t perLocation = old.size() / locations;
    for (size_t l = 0; l < locations; ++l)
    {
        std::vector<uint64_t> seen(old.begin() + l * perLocation, old.begin() + (l + 1) * perLocation);
        std::sort(seen.begin(), seen.end());
        const uint64_t final = finals[l];
        if (c.op == "fetch_add" || c.op == "cas_inc")
        {
            if (final != perLocation)
                return false;
            for (size_t i = 0; i < seen.size(); ++i)
                if (seen[i] != i)
                    return false;
        }
        else if (c.op == "exchange")
        {
            // The initial 0 and all operands but the final one.
            std::vector<uint64_t> expected{0};
            for (size_t item = l * (perLocation / kPerItem); item < (l + 1) * (perLocation / kPerItem); ++item)
                for (unsigned k = 0; k < kPerItem; ++k)
                    if (Operand(item, k) != final)
                        expected.push_back(Operand(item, k));
            std::sort(expected.begin(), expected.end());
            if (expected != seen)
                return false;
        }
        else if (c.op == "fetch_max")
        {
            const size_t lastItem = (l + 1) * (perLocation / kPerItem) - 1;
            if (final != Operand(lastItem, kPerItem - 1) || seen.front() != 0)
                return false;
        }
    }
    return true;
}

/// One case on one device: its buffers (plain or SVM), its program and kernel.
class CaseRunner
{
public:
    CaseRunner(const PeerDevice& device, PeerSession& session, const AtomicCase& c)
        : m_device(device), m_session(session), m_case(c), m_bytes(TypeBytes(c.type))
    {
        const size_t oldBytes = kItems * kPerItem * m_bytes;
        const size_t destBytes = (c.local ? kGroups : 1) * m_bytes;
        if (c.svm)
        {
            m_oldSvm = clSVMAlloc(session.context, CL_MEM_READ_WRITE, oldBytes, 0);
            m_destSvm = clSVMAlloc(session.context, CL_MEM_READ_WRITE, destBytes, 0);
        }
        else
        {
            m_old = clCreateBuffer(session.context, CL_MEM_READ_WRITE, oldBytes, nullptr, nullptr);
            m_dest = clCreateBuffer(session.context, CL_MEM_READ_WRITE, destBytes, nullptr, nullptr);
        }
    }
    ~CaseRunner()
    {
        Release();
        if (m_old != nullptr)
            clReleaseMemObject(m_old);
        if (m_dest != nullptr)
            clReleaseMemObject(m_dest);
        if (m_oldSvm != nullptr)
            clSVMFree(m_session.context, m_oldSvm);
        if (m_destSvm != nullptr)
            clSVMFree(m_session.context, m_destSvm);
    }
    CaseRunner(const CaseRunner&) = delete;
    CaseRunner& operator=(const CaseRunner&) = delete;

    bool Ready() const { return m_case.svm ? m_oldSvm != nullptr && m_destSvm != nullptr : m_old && m_dest; }

    /// Builds the case's program (a fresh one) and makes its kernel.
    bool Build(unsigned salt)
    {
        Release();
        const std::string source = CaseSource(m_case, salt);
        const char* text = source.c_str();
        m_program = clCreateProgramWithSource(m_session.context, 1, &text, nullptr, nullptr);
        if (clBuildProgram(m_program, 1, &m_device.device, "-cl-std=CL3.0", nullptr, nullptr) != CL_SUCCESS)
        {
            std::string log(1 << 16, '\0');
            clGetProgramBuildInfo(m_program, m_device.device, CL_PROGRAM_BUILD_LOG, log.size() - 1, log.data(),
                                  nullptr);
            std::fprintf(stderr, "%s: %s: build failed:\n%s\n%s\n", m_device.label.c_str(),
                         CaseName(m_case).c_str(), log.c_str(), source.c_str());
            return false;
        }
        m_kernel = clCreateKernel(m_program, "atomic_case", nullptr);
        if (m_kernel == nullptr)
            return false;
        if (m_case.svm)
            return clSetKernelArgSVMPointer(m_kernel, 0, m_destSvm) == CL_SUCCESS &&
                   clSetKernelArgSVMPointer(m_kernel, 1, m_oldSvm) == CL_SUCCESS;
        return clSetKernelArg(m_kernel, 0, sizeof(cl_mem), &m_dest) == CL_SUCCESS &&
               clSetKernelArg(m_kernel, 1, sizeof(cl_mem), &m_old) == CL_SUCCESS;
    }

    /// Zeroes the location, runs the kernel and waits.
    bool Run()
    {
        const size_t destBytes = (m_case.local ? kGroups : 1) * m_bytes;
        const uint64_t zero = 0;
        cl_int status = m_case.svm
                            ? clEnqueueSVMMemFill(m_session.queue, m_destSvm, &zero, m_bytes, destBytes, 0, nullptr,
                                                  nullptr)
                            : clEnqueueFillBuffer(m_session.queue, m_dest, &zero, m_bytes, 0, destBytes, 0, nullptr,
                                                  nullptr);
        const size_t global = kItems, local = kLocal;
        return status == CL_SUCCESS &&
               clEnqueueNDRangeKernel(m_session.queue, m_kernel, 1, nullptr, &global, &local, 0, nullptr,
                                      nullptr) == CL_SUCCESS &&
               clFinish(m_session.queue) == CL_SUCCESS;
    }

    /// Reads the results back and checks them.
    bool Verify()
    {
        std::vector<uint64_t> old(kItems * kPerItem), finals(m_case.local ? kGroups : 1);
        std::vector<unsigned char> oldBytes(old.size() * m_bytes), finalBytes(finals.size() * m_bytes);
        if (!Read(m_old, m_oldSvm, oldBytes) || !Read(m_dest, m_destSvm, finalBytes))
            return false;
        auto widen = [&](const std::vector<unsigned char>& from, std::vector<uint64_t>& to) {
            for (size_t i = 0; i < to.size(); ++i)
            {
                if (m_bytes == 8)
                    std::memcpy(&to[i], &from[i * 8], 8);
                else if (m_case.type == "float")
                {
                    float f;
                    std::memcpy(&f, &from[i * 4], 4);
                    to[i] = uint64_t(f);
                }
                else
                {
                    uint32_t u;
                    std::memcpy(&u, &from[i * 4], 4);
                    to[i] = u;
                }
            }
        };
        widen(oldBytes, old);
        widen(finalBytes, finals);
        return Check(m_case, old, finals);
    }

private:
    bool Read(cl_mem buffer, void* svm, std::vector<unsigned char>& bytes)
    {
        if (svm == nullptr)
            return clEnqueueReadBuffer(m_session.queue, buffer, CL_TRUE, 0, bytes.size(), bytes.data(), 0, nullptr,
                                       nullptr) == CL_SUCCESS;
        if (clEnqueueSVMMap(m_session.queue, CL_TRUE, CL_MAP_READ, svm, bytes.size(), 0, nullptr, nullptr) !=
            CL_SUCCESS)
            return false;
        std::memcpy(bytes.data(), svm, bytes.size());
        return clEnqueueSVMUnmap(m_session.queue, svm, 0, nullptr, nullptr) == CL_SUCCESS &&
               clFinish(m_session.queue) == CL_SUCCESS;
    }

    void Release()
    {
        if (m_kernel != nullptr)
            clReleaseKernel(m_kernel);
        if (m_program != nullptr)
            clReleaseProgram(m_program);
        m_kernel = nullptr;
        m_program = nullptr;
    }

    const PeerDevice& m_device;
    PeerSession& m_session;
    AtomicCase m_case;
    size_t m_bytes;
    cl_mem m_old = nullptr, m_dest = nullptr;
    void* m_oldSvm = nullptr;
    void* m_destSvm = nullptr;
    cl_program m_program = nullptr;
    cl_kernel m_kernel = nullptr;
};

/// Whether every device the sweep runs on has memory_scope_all_svm_devices,
/// and float atomics; the cases with them are left out for all when one
/// lacks them, so that every device runs the same sweep.
bool& AllDevicesScope()
{
    static bool all = true;
    return all;
}
bool& FloatAtomics()
{
    static bool all = true;
    return all;
}

std::vector<AtomicCase> SweepCases()
{
    const char* mode = std::getenv("ZEMYX_ATOMICS_SWEEP");
    const bool full = mode != nullptr && std::strcmp(mode, "full") == 0;
    std::vector<std::string> types{"int", "long"}, ops{"fetch_add", "cas_inc"};
    if (full)
    {
        types = {"int", "uint", "long", "ulong", "float"};
        ops = {"fetch_add", "cas_inc", "exchange", "fetch_max"};
    }
    std::vector<std::pair<std::string, std::string>> orders{{"", ""}};
    for (const char* order : {"relaxed", "acquire", "release", "acq_rel", "seq_cst"})
        for (const char* scope : {"work_group", "device", "all_svm_devices"})
            if (AllDevicesScope() || std::strcmp(scope, "all_svm_devices") != 0)
                orders.emplace_back(order, scope);
    std::vector<AtomicCase> cases;
    for (const std::string& op : ops)
        for (const std::string& type : types)
        {
            if (type == "float" && (op != "fetch_add" || !FloatAtomics()))
                continue;
            for (const auto& [order, scope] : orders)
                for (bool local : {false, true})
                    for (bool svm : {false, true})
                        cases.push_back({op, type, order, scope, local, svm});
        }
    return cases;
}

/// Best rate per row key, for the ratios of later rows.
std::map<std::string, double>& BestRates()
{
    static std::map<std::string, double> rates;
    return rates;
}

void Record(benchmark::State& state, const PeerDevice& device, const std::string& row, double rate)
{
    BestRates()[device.label + row] = rate;
    if (device.label == "ours")
    {
        auto peer = BestRates().find("peer" + row);
        if (peer != BestRates().end() && peer->second > 0)
            state.counters["vs_peer"] = rate / peer->second;
    }
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// Each build's text is its own, so that no cache of an earlier process
/// answers it; ZEMYX_ATOMICS_SWEEP_SALT=fixed gives every process the same
/// texts, as a conformance harness does run after run.
unsigned NextSalt()
{
    const char* mode = std::getenv("ZEMYX_ATOMICS_SWEEP_SALT");
    static unsigned salt = mode != nullptr && std::strcmp(mode, "fixed") == 0
                               ? 0
                               : unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    return ++salt;
}

const AtomicCase kOneCase{"fetch_add", "int", "acq_rel", "device", true, false};

/// Phase 0: build; 1: first run after a build; 2: a later run.
void BM_AtomicCase(benchmark::State& state, PeerDevice device, int phase)
{
    PeerSession session(device);
    CaseRunner runner(device, session, kOneCase);
    if (!runner.Ready() || !runner.Build(NextSalt()) || !runner.Run() || !runner.Verify())
    {
        state.SkipWithError("the case failed");
        return;
    }
    std::vector<double> times;
    for (auto _ : state)
    {
        if (phase == 1 && !runner.Build(NextSalt()))
        {
            state.SkipWithError("build failed");
            return;
        }
        auto start = std::chrono::steady_clock::now();
        if (phase == 0 ? !runner.Build(NextSalt()) : !runner.Run())
        {
            state.SkipWithError("the case failed");
            return;
        }
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["ms_median"] = median * 1e3;
    Record(state, device, "case" + std::to_string(phase), 1.0 / median);
}

void BM_AtomicSweep(benchmark::State& state, PeerDevice device)
{
    const std::vector<AtomicCase> cases = SweepCases();
    PeerSession session(device);
    const bool log = std::getenv("ZEMYX_ATOMICS_SWEEP_LOG") != nullptr;
    double total = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const AtomicCase& c : cases)
        {
            const auto caseStart = std::chrono::steady_clock::now();
            CaseRunner runner(device, session, c);
            if (!runner.Ready() || !runner.Build(NextSalt()))
            {
                state.SkipWithError(("case " + CaseName(c) + " failed to build").c_str());
                return;
            }
            const double built = Seconds(caseStart);
            if (!runner.Run() || !runner.Verify())
            {
                state.SkipWithError(("case " + CaseName(c) + " failed").c_str());
                return;
            }
            if (log)
                std::fprintf(stderr, "%s %s build %.2f ms, run %.2f ms\n", device.label.c_str(), CaseName(c).c_str(),
                             built * 1e3, (Seconds(caseStart) - built) * 1e3);
        }
        total = Seconds(start);
        state.SetIterationTime(total);
    }
    state.counters["cases"] = double(cases.size());
    state.counters["seconds"] = total;
    state.counters["ms_per_case"] = total / double(cases.size()) * 1e3;
    Record(state, device, "sweep", 1.0 / total);
}

} // namespace

int main(int argc, char** argv)
{
    std::string only;
    if (const char* which = std::getenv("ZEMYX_PEER_ONLY"))
        only = which;
    std::vector<PeerDevice> devices = FindPeerDevices(ZEMYX_ICD_FILE, only);
    if (devices.empty())
    {
        std::fprintf(stderr, "no CPU device through the loader\n");
        return 1;
    }
    for (const PeerDevice& device : devices)
    {
        // A device may list a feature in its capabilities and still lack
        // its names in the language: a build decides.
        PeerSession session(device);
        auto builds = [&](const char* source) {
            cl_program program = clCreateProgramWithSource(session.context, 1, &source, nullptr, nullptr);
            const bool built = clBuildProgram(program, 1, &device.device, "-cl-std=CL3.0", nullptr, nullptr) ==
                               CL_SUCCESS;
            clReleaseProgram(program);
            return built;
        };
        if (!builds("kernel void probe(volatile global atomic_int* p) {\n"
                    "  atomic_fetch_add_explicit(p, 1, memory_order_relaxed, memory_scope_all_svm_devices); }\n"))
        {
            std::fprintf(stderr, "%s: no memory_scope_all_svm_devices; the sweep leaves it out\n",
                         device.label.c_str());
            AllDevicesScope() = false;
        }
        if (!builds("kernel void probe(volatile global atomic_float* p) { atomic_fetch_add(p, 1.0f); }\n"))
        {
            std::fprintf(stderr, "%s: no float atomics; the sweep leaves them out\n", device.label.c_str());
            FloatAtomics() = false;
        }
    }
    // The peer's rows first, so that ours can show the ratio.
    for (auto it = devices.rbegin(); it != devices.rend(); ++it)
    {
        const char* phases[] = {"BM_AtomicCaseBuild/", "BM_AtomicCaseFirstRun/", "BM_AtomicCaseRun/"};
        for (int phase = 0; phase < 3; ++phase)
            benchmark::RegisterBenchmark((phases[phase] + it->label).c_str(), BM_AtomicCase, *it, phase)
                ->UseManualTime()
                ->Iterations(phase == 2 ? 21 : 7)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_AtomicSweep/" + it->label).c_str(), BM_AtomicSweep, *it)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
