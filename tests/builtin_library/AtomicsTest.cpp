//===- AtomicsTest.cpp - Atomics from several threads on one location -----===//
//
// One compiled kernel runs on several threads at once, each calling an atomic
// on the same location; the final value and the set of returned old values
// must be exact. Global and local pointers, the 1.x and the C11 forms.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Linker/Linker.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/AtomicOrdering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <thread>

namespace Zemyx::OpenCL::Tests
{
namespace
{

// Each kernel makes n updates to *p and stores the value seen before each one in old[i], so single
// updates can be checked as well as their sum. The two compare-exchange loops retry differently:
// atomic_compare_exchange_weak writes the current value into e when it fails, while atomic_cmpxchg
// returns it and the loop copies it to e. The plain read in cmpxchg_local is only a first guess,
// as a stale value merely costs another round.
const char* kSource = R"(
kernel void add_global(global int *p, global int *old, uint n) { for (uint i = 0; i < n; ++i) old[i] = atom_add(p, 1); }
kernel void inc_local(local int *p, global int *old, uint n) { for (uint i = 0; i < n; ++i) old[i] = atomic_inc(p); }
kernel void c11_global(global atomic_int *p, global int *old, uint n) { for (uint i = 0; i < n; ++i) old[i] = atomic_fetch_add(p, 1); }
kernel void c11_local(local atomic_int *p, global int *old, uint n) {
  for (uint i = 0; i < n; ++i) old[i] = atomic_fetch_add_explicit(p, 1, memory_order_relaxed, memory_scope_work_group); }
kernel void cas_global(global atomic_long *p, global long *old, uint n) {
  for (uint i = 0; i < n; ++i) { long e = atomic_load(p); while (!atomic_compare_exchange_weak(p, &e, e + 1)) {} old[i] = e; } }
kernel void cmpxchg_local(local uint *p, global uint *old, uint n) {
  for (uint i = 0; i < n; ++i) { uint e = *p, s; while ((s = atomic_cmpxchg(p, e, e + 1)) != e) e = s; old[i] = e; } }
kernel void float_add(global atomic_float *p, global float *old, uint n) { for (uint i = 0; i < n; ++i) old[i] = atomic_fetch_add(p, 1.0f); }
kernel void max_global(global atomic_uint *p, global uint *old, uint n, uint base) {
  for (uint i = 0; i < n; ++i) old[i] = atomic_fetch_max(p, base + i); }
)";

// Together 4 * 20000 = 80000 updates, below 2^24, so a float counter still holds each step of 1
// exactly.
constexpr unsigned kThreads = 4;
constexpr unsigned kPerThread = 20000;

/// Runs `kernel(location, old + t * n, n)` on every thread; returns all the
/// old values, sorted.
template <typename T, typename L>
std::vector<T> RunShared(void* fn, L* location)
{
    // Sized before any thread starts, so the storage does not move under the kernels. Thread 2
    // fills 40000 to 59999, and no two threads write the same element.
    std::vector<T> old(kThreads * kPerThread);
    // RewriteForTier has given the kernel the C convention, so it can be called directly, with
    // global and local pointers passed as ordinary host pointers. The cast checks nothing: L and T
    // must match the kernel's element sizes.
    auto kernel = reinterpret_cast<void (*)(L*, T*, unsigned)>(fn);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while earlier threads may still need it.
    // The references stay valid because the joins come before the return.
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { kernel(location, old.data() + t * kPerThread, kPerThread); });
    for (auto& th : threads)
        th.join();
    // Which thread receives which old value depends on timing, so only the sorted whole can be
    // compared.
    std::sort(old.begin(), old.end());
    return old;
}

// Adding 1 from 0 must hand out 0, 1, 2 up to 79999 once each. If two threads both read 5 and both
// stored 6, then 5 would appear twice and the location would end one short.
TEST(Atomics, TotalsAndReturnedOldValuesAreExactAcrossThreads)
{
    std::string bc = CompileOpenCL(kSource);
    ASSERT_FALSE(bc.empty());
    for (const BuiltinTier& tier : AllTiers())
    {
        std::string why;
        // An unsupported tier is passed over because its code could stop the process with an
        // illegal instruction.
        if (!HostRunsTier(tier, why))
        {
            std::cout << "[ SKIPPED ] atomics on " << why << "\n";
            continue;
        }
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        const unsigned total = kThreads * kPerThread;
        // These five share one shape: a 32-bit location, 32-bit old values and a count. int serves
        // the uint kernel too, as the values stay far below 2^31.
        for (const char* name : {"add_global", "inc_local", "c11_global", "c11_local", "cmpxchg_local"})
        {
            void* fn = jit.Lookup(name);
            ASSERT_NE(fn, nullptr) << jit.Error();
            int location = 0;
            std::vector<int> old = RunShared<int>(fn, &location);
            EXPECT_EQ(location, int(total)) << tier.suffix << " " << name;
            // After sorting, position i must hold i. The loop stops at the first mismatch, since
            // one lost update can shift thousands of later entries.
            for (unsigned i = 0; i < total; ++i)
                if (old[i] != int(i))
                {
                    ADD_FAILURE() << tier.suffix << " " << name << ": old values are not 0.." << total - 1;
                    break;
                }
        }
        {
            int64_t location = 0;
            std::vector<int64_t> old = RunShared<int64_t>(jit.Lookup("cas_global"), &location);
            EXPECT_EQ(location, int64_t(total)) << tier.suffix;
            // The vector has 80000 entries. With smallest 0, largest 79999 and no equal neighbours
            // after sorting, it must hold each number exactly once.
            EXPECT_EQ(old.front(), 0);
            EXPECT_EQ(old.back(), int64_t(total) - 1);
            EXPECT_EQ(std::adjacent_find(old.begin(), old.end()), old.end()) << "a value was returned twice";
        }
        {
            // Small integers are exact in float, so the sum and the old
            // values are too.
            float location = 0;
            std::vector<float> old = RunShared<float>(jit.Lookup("float_add"), &location);
            EXPECT_EQ(location, float(total)) << tier.suffix;
            for (unsigned i = 0; i < total; ++i)
                if (old[i] != float(i))
                {
                    ADD_FAILURE() << tier.suffix << " float_add: old values are not 0.." << total - 1;
                    break;
                }
        }
        {
            uint32_t location = 0;
            auto kernel = reinterpret_cast<void (*)(uint32_t*, uint32_t*, unsigned, unsigned)>(jit.Lookup("max_global"));
            std::vector<uint32_t> old(total);
            std::vector<std::thread> threads;
            // Thread t offers t * 20000 up to t * 20000 + 19999. Thread 3 therefore ends with
            // 79999, which must win whatever the interleaving.
            for (unsigned t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] { kernel(&location, old.data() + t * kPerThread, kPerThread, t * kPerThread); });
            for (auto& th : threads)
                th.join();
            EXPECT_EQ(location, total - 1) << tier.suffix;
            // Old values of a maximum depend on timing and may repeat, so only their upper bound
            // is checked.
            EXPECT_LE(*std::max_element(old.begin(), old.end()), total - 1);
        }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests

namespace Zemyx::OpenCL::Tests
{
namespace
{

// ord_add takes order and scope as run-time ints, so the compiler cannot settle them in the
// kernel. flag_lock guards a plain increment, which makes an overlap show as a lost count. fminmax
// puts the starting value back between its halves, so minimum and maximum work from the same
// input.
const char* kFloatSource = R"(
kernel void fadd_global(global atomic_float *p, uint n) { for (uint i = 0; i < n; ++i) atomic_fetch_add(p, 1.0f); }
kernel void fsub_local(local atomic_float *p, uint n) {
  for (uint i = 0; i < n; ++i) atomic_fetch_sub_explicit(p, 1.0f, memory_order_relaxed, memory_scope_work_group); }
kernel void fadd_generic(global atomic_float *p, uint n) {
  volatile generic atomic_float *q = p; for (uint i = 0; i < n; ++i) atomic_fetch_add(q, 2.0f); }
kernel void dadd_global(global atomic_double *p, uint n) { for (uint i = 0; i < n; ++i) atomic_fetch_add(p, 1.0); }
kernel void ord_add(global atomic_int *p, uint n, int o, int s) {
  for (uint i = 0; i < n; ++i) atomic_fetch_add_explicit(p, 1, (memory_order)o, (memory_scope)s); }
kernel void flag_lock(global atomic_flag *f, global int *count, uint n) {
  for (uint i = 0; i < n; ++i) {
    while (atomic_flag_test_and_set_explicit(f, memory_order_acquire, memory_scope_device)) {}
    *count = *count + 1;
    atomic_flag_clear_explicit(f, memory_order_release, memory_scope_device);
  } }
kernel void fminmax(global atomic_float *p, global const float *v, global float *o) {
  float before = atomic_load(p);
  o[0] = atomic_fetch_min(p, v[0]); o[1] = atomic_load(p); o[2] = fmin(before, v[0]);
  atomic_store(p, before);
  o[3] = atomic_fetch_max(p, v[0]); o[4] = atomic_load(p); o[5] = fmax(before, v[0]);
}
)";

// 8 * 100000 = 800000 steps, and the steps of 2 in fadd_generic reach 1600000. Both stay below
// 2^24 = 16777216, up to which float holds every integer; far larger counts would round additions
// away and break the exact comparisons.
constexpr unsigned kFloatThreads = 8;
constexpr unsigned kFloatPerThread = 100000;

// Returns after all threads have finished. The function pointer's type is built from the deduced
// argument types, so callers must pass the kernel's own types: 1000u for a uint, plain ints for
// order and scope.
template <typename L, typename... Args> void OnThreads(void* fn, L* location, Args... args)
{
    auto kernel = reinterpret_cast<void (*)(L*, Args...)>(fn);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kFloatThreads; ++t)
        threads.emplace_back([=] { kernel(location, args...); });
    for (auto& th : threads)
        th.join();
}

TEST(Atomics, FloatAddsAreExactInEverySpaceAndRunTimeOrdersStayAtomic)
{
    std::string bc = CompileOpenCL(kFloatSource);
    ASSERT_FALSE(bc.empty());
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        const BuiltinTier& tier = *runnable;
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        const float total = float(kFloatThreads * kFloatPerThread);
        float f = 0;
        OnThreads(jit.Lookup("fadd_global"), &f, kFloatPerThread);
        EXPECT_EQ(f, total) << tier.suffix << " global float add";
        f = total;
        OnThreads(jit.Lookup("fsub_local"), &f, kFloatPerThread);
        EXPECT_EQ(f, 0.0f) << tier.suffix << " local float sub";
        f = 0;
        OnThreads(jit.Lookup("fadd_generic"), &f, kFloatPerThread);
        EXPECT_EQ(f, 2 * total) << tier.suffix << " generic float add";
        double d = 0;
        OnThreads(jit.Lookup("dadd_global"), &d, kFloatPerThread);
        EXPECT_EQ(d, double(total)) << tier.suffix << " global double add";

        // Every order and scope, also values outside the enumerations.
        for (int o : {0, 2, 3, 4, 5, 1, 7, -1})
            for (int s : {0, 1, 2, 3, 4, 9})
            {
                int count = 0;
                // Eight orders times six scopes give 48 runs per tier, so the count per thread is
                // kept small. Whatever the order, each run must reach 8 * 1000 = 8000.
                OnThreads(jit.Lookup("ord_add"), &count, 1000u, o, s);
                EXPECT_EQ(count, int(kFloatThreads * 1000)) << tier.suffix << " order " << o << ", scope " << s;
            }

        // counted is changed only while the flag is held, and the release on clearing makes one
        // holder's increment visible to the next one's acquire. Two threads inside at once could
        // lose an increment and fall short of 8 * 20000 = 160000.
        int flag = 0, counted = 0;
        auto lock = reinterpret_cast<void (*)(int*, int*, unsigned)>(jit.Lookup("flag_lock"));
        ASSERT_NE(lock, nullptr);
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < kFloatThreads; ++t)
            threads.emplace_back([&] { lock(&flag, &counted, 20000u); });
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(counted, int(kFloatThreads * 20000)) << tier.suffix << ": atomic_flag did not exclude";
        EXPECT_EQ(flag, 0);

        // min and max agree with fmin and fmax, NaN and signed zeros included.
        auto mm = reinterpret_cast<void (*)(float*, const float*, float*)>(jit.Lookup("fminmax"));
        ASSERT_NE(mm, nullptr);
        // The first number is the location's starting value, the second the operand. With -2 and
        // 3, the minimum leaves -2, the start is restored, and the maximum leaves 3.
        const float cases[][2] = {{NAN, 1.0f}, {1.0f, NAN}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {-2.0f, 3.0f}, {NAN, NAN}};
        for (const auto& c : cases)
        {
            float location = c[0], out[6];
            mm(&location, &c[1], out);
            // Compares bits, because == treats -0.0 and 0.0 as equal and would hide a wrong sign.
            // Any two NaNs match, since their payload bits may differ.
            auto same = [](float a, float b) {
                return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
            };
            EXPECT_TRUE(same(out[0], c[0])) << "fetch_min returns the old value";
            EXPECT_TRUE(same(out[1], out[2])) << tier.suffix << " atomic min of " << c[0] << " and " << c[1]
                                              << " is " << out[1] << ", fmin gives " << out[2];
            EXPECT_TRUE(same(out[4], out[5])) << tier.suffix << " atomic max of " << c[0] << " and " << c[1]
                                              << " is " << out[4] << ", fmax gives " << out[5];
        }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests

namespace Zemyx::OpenCL::Tests
{
namespace
{

/// The kernels' IR once the shared library is linked in and optimised, as
/// the kernel compiler imports it: fences are counted by their ordering.
std::map<std::string, std::vector<std::string>> FenceOrderings(const std::string& source)
{
    // Stays empty when compiling, parsing, loading or linking fails, which the caller checks.
    std::map<std::string, std::vector<std::string>> result;
    std::string bc = CompileOpenCL(source);
    llvm::LLVMContext ctx;
    auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bc, "fences"), ctx);
    if (!parsed)
    {
        llvm::consumeError(parsed.takeError());
        return result;
    }
    std::unique_ptr<llvm::Module> m = std::move(*parsed);
    // Taken before linking, while the definitions present are still the test's own; afterwards
    // library code could not be told apart.
    std::set<std::string> own;
    for (const llvm::Function& f : *m)
        if (!f.isDeclaration())
            own.insert(f.getName().str());
    auto lib = LoadBitcodeFile(BuiltinLibraryDir() + "/vexabifshared.rtl", ctx);
    if (!lib || llvm::Linker::linkModules(*m, std::move(lib), llvm::Linker::LinkOnlyNeeded))
        return result;
    // Inlining brings the library's fences into the kernels, where the count below looks for them.
    // Internal linkage lets the emptied-out library functions be dropped.
    for (llvm::Function& f : *m)
        if (!f.isDeclaration() && !own.count(f.getName().str()))
            f.setLinkage(llvm::GlobalValue::InternalLinkage);
    // The managers refer to one another through the proxies registered below. Destruction runs in
    // reverse, so this order of declaration lets the module manager go first.
    llvm::LoopAnalysisManager lam;
    llvm::FunctionAnalysisManager fam;
    llvm::CGSCCAnalysisManager cgam;
    llvm::ModuleAnalysisManager mam;
    llvm::PassBuilder pb;
    pb.registerModuleAnalyses(mam);
    pb.registerCGSCCAnalyses(cgam);
    pb.registerFunctionAnalyses(fam);
    pb.registerLoopAnalyses(lam);
    pb.crossRegisterProxies(lam, fam, cgam, mam);
    pb.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2).run(*m, mam);
    for (const llvm::Function& f : *m)
    {
        if (!own.count(f.getName().str()) || f.getName().starts_with("__clang"))
            continue;
        // Creates the entry even for a kernel without a fence, so an empty list differs from a
        // failed build.
        std::vector<std::string>& orderings = result[f.getName().str()];
        for (const llvm::BasicBlock& bb : f)
            for (const llvm::Instruction& inst : bb)
            {
                if (auto* fence = llvm::dyn_cast<llvm::FenceInst>(&inst))
                    orderings.push_back(llvm::toIRString(fence->getOrdering()));
                // The prefix separates a store that orders by itself, "store release", from a
                // fence followed by a weaker store, which would give "release" and "store
                // monotonic".
                if (auto* store = llvm::dyn_cast<llvm::StoreInst>(&inst); store && store->isAtomic())
                    orderings.push_back(std::string("store ") + llvm::toIRString(store->getOrdering()));
            }
    }
    return result;
}

// Inspects IR, because a fence of the wrong strength rarely shows in run-time results. Lists are
// compared whole, so an extra fence fails as surely as a missing one.
TEST(Fences, CostWhatTheyOrderAndUnknownOrdersAreSequentiallyConsistent)
{
    const char* source = R"(
#define F(name, order) kernel void name(global int *p) { atomic_work_item_fence(CLK_GLOBAL_MEM_FENCE, order, memory_scope_device); }
F(relaxed, memory_order_relaxed) F(acquire, memory_order_acquire) F(release, memory_order_release)
F(acq_rel, memory_order_acq_rel) F(seq_cst, memory_order_seq_cst) F(unknown, (memory_order)42)
kernel void store_unknown(global atomic_int *p) { atomic_store_explicit(p, 1, (memory_order)42, (memory_scope)17); }
kernel void store_release(global atomic_int *p) { atomic_store_explicit(p, 1, memory_order_release, memory_scope_device); }
kernel void mem(global int *p) { mem_fence(CLK_GLOBAL_MEM_FENCE); }
kernel void read_mem(global int *p) { read_mem_fence(CLK_LOCAL_MEM_FENCE); }
kernel void write_mem(global int *p) { write_mem_fence(CLK_GLOBAL_MEM_FENCE); }
)";
    auto orderings = FenceOrderings(source);
    ASSERT_FALSE(orderings.empty());
    using V = std::vector<std::string>;
    EXPECT_EQ(orderings["relaxed"], V{});
    EXPECT_EQ(orderings["acquire"], V{"acquire"});
    EXPECT_EQ(orderings["release"], V{"release"});
    EXPECT_EQ(orderings["acq_rel"], V{"acq_rel"});
    EXPECT_EQ(orderings["seq_cst"], V{"seq_cst"});
    // An unknown order falls back to the strongest one, which may cost time but drops no ordering
    // the kernel relies on.
    EXPECT_EQ(orderings["unknown"], V{"seq_cst"});
    EXPECT_EQ(orderings["store_unknown"], V{"store seq_cst"});
    EXPECT_EQ(orderings["store_release"], V{"store release"});
    EXPECT_EQ(orderings["mem"], V{"acq_rel"});
    EXPECT_EQ(orderings["read_mem"], V{"acquire"});
    EXPECT_EQ(orderings["write_mem"], V{"release"});
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
