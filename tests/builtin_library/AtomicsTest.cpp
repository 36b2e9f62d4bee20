//===- AtomicsTest.cpp - Atomics from several threads on one location -----===//
//
// One compiled kernel runs on several threads at once, each calling an atomic
// on the same location; the final value and the set of returned old values
// must be exact. Global and local pointers, the 1.x and the C11 forms.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace Zemyx::OpenCL::Tests
{
namespace
{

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

constexpr unsigned kThreads = 4;
constexpr unsigned kPerThread = 20000;

/// Runs `kernel(location, old + t * n, n)` on every thread; returns all the
/// old values, sorted.
template <typename T, typename L>
std::vector<T> RunShared(void* fn, L* location)
{
    std::vector<T> old(kThreads * kPerThread);
    auto kernel = reinterpret_cast<void (*)(L*, T*, unsigned)>(fn);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { kernel(location, old.data() + t * kPerThread, kPerThread); });
    for (auto& th : threads)
        th.join();
    std::sort(old.begin(), old.end());
    return old;
}

TEST(Atomics, TotalsAndReturnedOldValuesAreExactAcrossThreads)
{
    std::string bc = CompileOpenCL(kSource);
    ASSERT_FALSE(bc.empty());
    for (const BuiltinTier& tier : AllTiers())
    {
        std::string why;
        if (!HostRunsTier(tier, why))
        {
            std::cout << "[ SKIPPED ] atomics on " << why << "\n";
            continue;
        }
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        const unsigned total = kThreads * kPerThread;
        for (const char* name : {"add_global", "inc_local", "c11_global", "c11_local", "cmpxchg_local"})
        {
            void* fn = jit.Lookup(name);
            ASSERT_NE(fn, nullptr) << jit.Error();
            int location = 0;
            std::vector<int> old = RunShared<int>(fn, &location);
            EXPECT_EQ(location, int(total)) << tier.suffix << " " << name;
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
            for (unsigned t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] { kernel(&location, old.data() + t * kPerThread, kPerThread, t * kPerThread); });
            for (auto& th : threads)
                th.join();
            EXPECT_EQ(location, total - 1) << tier.suffix;
            EXPECT_LE(*std::max_element(old.begin(), old.end()), total - 1);
        }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
