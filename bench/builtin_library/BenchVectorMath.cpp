//===- BenchVectorMath.cpp - Vector math built-ins against scalar libm ----===//
//
// For each of the 20 most used math functions: the float16 and double8
// built-in over 2^14 in-range inputs, JIT-compiled for the widest tier this
// host runs, and a scalar loop of the C library's function (sinf/sin...)
// over the same inputs. Items processed are elements, so the reports compare
// per element. ZEMYX_BENCH_TIER=<suffix> runs a narrower tier instead.
// Where the kernels run at the widest tier, SLEEF's 1-ulp routine of the same
// width (what the full functions are held against) runs over the same
// inputs in the same process, on its own and in alternation with the kernel
// ("<name>/float16_vs_sleef", "<name>/double8_vs_sleef": the "vs_sleef"
// ratio is the figure the 1.25 goal is read from).
//
//===----------------------------------------------------------------------===//

#include "BenchTier.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

// SLEEF's AVX-512 routines; its header declares them only where AVX-512 is
// the compilation target.
#define SLEEF_AVX512(name)                                                     \
    __m512 Sleef_##name##f16_u10avx512f(__m512);                               \
    __m512d Sleef_##name##d8_u10avx512f(__m512d);
#define SLEEF_AVX512_2(name)                                                   \
    __m512 Sleef_##name##f16_u10avx512f(__m512, __m512);                       \
    __m512d Sleef_##name##d8_u10avx512f(__m512d, __m512d);
extern "C"
{
    SLEEF_AVX512(sin) SLEEF_AVX512(cos) SLEEF_AVX512(tan) SLEEF_AVX512(asin) SLEEF_AVX512(acos)
    SLEEF_AVX512(atan) SLEEF_AVX512_2(atan2) SLEEF_AVX512(sinh) SLEEF_AVX512(cosh) SLEEF_AVX512(tanh)
    SLEEF_AVX512(exp) SLEEF_AVX512(exp2) SLEEF_AVX512(exp10) SLEEF_AVX512(expm1) SLEEF_AVX512(log)
    SLEEF_AVX512(log2) SLEEF_AVX512(log10) SLEEF_AVX512(log1p) SLEEF_AVX512_2(pow) SLEEF_AVX512(cbrt)
}

namespace
{

using namespace Zemyx::OpenCL::Tests;

struct SleefPair
{
    void* f;
    void* d;
};
#define SLEEF_PAIR(name)                                                                                               \
    SleefPair                                                                                                          \
    {                                                                                                                  \
        reinterpret_cast<void*>(&Sleef_##name##f16_u10avx512f), reinterpret_cast<void*>(&Sleef_##name##d8_u10avx512f) \
    }

struct Fn
{
    const char* name;
    float (*f)(float);
    double (*d)(double);
    float (*f2)(float, float);
    double (*d2)(double, double);
    double lo, hi;
    SleefPair sleef;
};

float Exp10f(float x) { return std::pow(10.0f, x); }
double Exp10(double x) { return std::pow(10.0, x); }

const Fn kFns[] = {
    {"sin", sinf, sin, nullptr, nullptr, -100, 100, SLEEF_PAIR(sin)},
    {"cos", cosf, cos, nullptr, nullptr, -100, 100, SLEEF_PAIR(cos)},
    {"tan", tanf, tan, nullptr, nullptr, -100, 100, SLEEF_PAIR(tan)},
    {"asin", asinf, asin, nullptr, nullptr, -1, 1, SLEEF_PAIR(asin)},
    {"acos", acosf, acos, nullptr, nullptr, -1, 1, SLEEF_PAIR(acos)},
    {"atan", atanf, atan, nullptr, nullptr, -100, 100, SLEEF_PAIR(atan)},
    {"atan2", nullptr, nullptr, atan2f, atan2, -100, 100, SLEEF_PAIR(atan2)},
    {"sinh", sinhf, sinh, nullptr, nullptr, -80, 80, SLEEF_PAIR(sinh)},
    {"cosh", coshf, cosh, nullptr, nullptr, -80, 80, SLEEF_PAIR(cosh)},
    {"tanh", tanhf, tanh, nullptr, nullptr, -10, 10, SLEEF_PAIR(tanh)},
    {"exp", expf, exp, nullptr, nullptr, -80, 80, SLEEF_PAIR(exp)},
    {"exp2", exp2f, exp2, nullptr, nullptr, -120, 120, SLEEF_PAIR(exp2)},
    {"exp10", Exp10f, Exp10, nullptr, nullptr, -30, 30, SLEEF_PAIR(exp10)},
    {"expm1", expm1f, expm1, nullptr, nullptr, -80, 80, SLEEF_PAIR(expm1)},
    {"log", logf, log, nullptr, nullptr, 0, 1e6, SLEEF_PAIR(log)},
    {"log2", log2f, log2, nullptr, nullptr, 0, 1e6, SLEEF_PAIR(log2)},
    {"log10", log10f, log10, nullptr, nullptr, 0, 1e6, SLEEF_PAIR(log10)},
    {"log1p", log1pf, log1p, nullptr, nullptr, -0.9, 1e6, SLEEF_PAIR(log1p)},
    {"pow", nullptr, nullptr, powf, pow, 0, 10, SLEEF_PAIR(pow)},
    {"cbrt", cbrtf, cbrt, nullptr, nullptr, -1e6, 1e6, SLEEF_PAIR(cbrt)},
};

// 2^14 elements: inputs and results stay in the second-level cache, so the
// routines are measured and not the memory bandwidth (2^20 elements, 12 MB,
// made the cheap forms cost the same).
constexpr size_t kCount = size_t(1) << 14;

std::string Source()
{
    std::ostringstream o;
    for (const Fn& fn : kFns)
    {
        bool two = fn.f2 != nullptr;
        for (auto [type, w] : {std::pair{"float", 16}, std::pair{"double", 8}})
            o << "kernel void k_" << fn.name << "_" << type << "(global const " << type << " *a, global const "
              << type << " *b, global " << type << " *r, uint n) { for (uint i = 0; i < n / " << w
              << "; ++i) vstore" << w << "(" << fn.name << "(vload" << w << "(i, a)"
              << (two ? ", vload" + std::to_string(w) + "(i, b)" : std::string()) << "), i, r); }\n";
    }
    return o.str();
}

BenchTier& Jit()
{
    static BenchTier setup = MakeBenchTier(Source());
    return setup;
}

template <typename T> std::vector<T> Inputs(double lo, double hi, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    std::vector<T> v(kCount);
    for (T& x : v)
        x = T(d(rng));
    return v;
}

/// The JIT-compiled kernel applying `fn` at the vector width of T.
template <typename T> auto KernelFor(const Fn& fn)
{
    std::string name = std::string("k_") + fn.name + (sizeof(T) == 4 ? "_float" : "_double");
    return reinterpret_cast<void (*)(const T*, const T*, T*, unsigned)>(Jit().jit->Lookup(name));
}

template <typename T> void VectorBuiltin(benchmark::State& state, const Fn& fn)
{
    std::vector<T> a = Inputs<T>(fn.lo, fn.hi, 1), b = Inputs<T>(fn.lo, fn.hi, 2), r(kCount);
    auto k = KernelFor<T>(fn);
    if (!k)
    {
        state.SkipWithError("kernel not found");
        return;
    }
    for (auto _ : state)
    {
        k(a.data(), b.data(), r.data(), unsigned(kCount));
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
    state.SetLabel("tier " + Jit().tier);
}

/// SLEEF's 16-float or 8-double routine over the inputs, one register at a
/// time, as a kernel's vector loop calls it.
template <typename T>
__attribute__((target("avx512f"))) void SleefLoop(const T* a, const T* b, T* r, void* fn, bool two)
{
    if constexpr (sizeof(T) == 4)
    {
        for (size_t i = 0; i < kCount; i += 16)
            _mm512_storeu_ps(r + i, two ? reinterpret_cast<__m512 (*)(__m512, __m512)>(fn)(_mm512_loadu_ps(a + i),
                                                                                         _mm512_loadu_ps(b + i))
                                        : reinterpret_cast<__m512 (*)(__m512)>(fn)(_mm512_loadu_ps(a + i)));
    }
    else
    {
        for (size_t i = 0; i < kCount; i += 8)
            _mm512_storeu_pd(r + i, two ? reinterpret_cast<__m512d (*)(__m512d, __m512d)>(fn)(_mm512_loadu_pd(a + i),
                                                                                            _mm512_loadu_pd(b + i))
                                        : reinterpret_cast<__m512d (*)(__m512d)>(fn)(_mm512_loadu_pd(a + i)));
    }
}

template <typename T> void Sleef(benchmark::State& state, const Fn& fn)
{
    std::vector<T> a = Inputs<T>(fn.lo, fn.hi, 1), b = Inputs<T>(fn.lo, fn.hi, 2), r(kCount);
    void* routine = sizeof(T) == 4 ? fn.sleef.f : fn.sleef.d;
    for (auto _ : state)
    {
        SleefLoop<T>(a.data(), b.data(), r.data(), routine, fn.f2 != nullptr);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

/// The kernel and SLEEF's routine over the same inputs, one after the other
/// in every iteration, each timed on its own: "vs_sleef" is the kernel's time
/// over SLEEF's (the goal is at most 1.25). Timed in alternation, the two
/// meet the same clock speed and the same neighbours, which separate runs
/// minutes apart do not.
template <typename T> void AgainstSleef(benchmark::State& state, const Fn& fn)
{
    std::vector<T> a = Inputs<T>(fn.lo, fn.hi, 1), b = Inputs<T>(fn.lo, fn.hi, 2), r(kCount);
    auto k = KernelFor<T>(fn);
    if (!k)
    {
        state.SkipWithError("kernel not found");
        return;
    }
    void* routine = sizeof(T) == 4 ? fn.sleef.f : fn.sleef.d;
    std::chrono::steady_clock::duration kernel{}, sleef{};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        k(a.data(), b.data(), r.data(), unsigned(kCount));
        benchmark::DoNotOptimize(r.data());
        const auto middle = std::chrono::steady_clock::now();
        SleefLoop<T>(a.data(), b.data(), r.data(), routine, fn.f2 != nullptr);
        benchmark::DoNotOptimize(r.data());
        kernel += middle - start;
        sleef += std::chrono::steady_clock::now() - middle;
    }
    state.counters["vs_sleef"] = double(kernel.count()) / double(sleef.count());
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
    state.SetLabel("tier " + Jit().tier);
}

/// SLEEF runs beside the kernels when they run at the widest tier.
bool WidestTier()
{
    const char* wanted = getenv("ZEMYX_BENCH_TIER");
    return __builtin_cpu_supports("avx512f") && (!wanted || !std::strcmp(wanted, "a4") || !std::strcmp(wanted, "a5"));
}

template <typename T> void ScalarLibm(benchmark::State& state, const Fn& fn)
{
    std::vector<T> a = Inputs<T>(fn.lo, fn.hi, 1), b = Inputs<T>(fn.lo, fn.hi, 2), r(kCount);
    for (auto _ : state)
    {
        if constexpr (sizeof(T) == 4)
        {
            if (fn.f2)
                for (size_t i = 0; i < kCount; ++i)
                    r[i] = fn.f2(a[i], b[i]);
            else
                for (size_t i = 0; i < kCount; ++i)
                    r[i] = fn.f(a[i]);
        }
        else
        {
            if (fn.d2)
                for (size_t i = 0; i < kCount; ++i)
                    r[i] = fn.d2(a[i], b[i]);
            else
                for (size_t i = 0; i < kCount; ++i)
                    r[i] = fn.d(a[i]);
        }
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

int Register()
{
    for (const Fn& fn : kFns)
    {
        benchmark::RegisterBenchmark((std::string(fn.name) + "/float16").c_str(),
                                     [&fn](benchmark::State& s) { VectorBuiltin<float>(s, fn); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string(fn.name) + "/libm_float").c_str(),
                                     [&fn](benchmark::State& s) { ScalarLibm<float>(s, fn); })
            ->Unit(benchmark::kMicrosecond);
        if (WidestTier())
            benchmark::RegisterBenchmark((std::string(fn.name) + "/sleef_float16").c_str(),
                                         [&fn](benchmark::State& s) { Sleef<float>(s, fn); })
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string(fn.name) + "/double8").c_str(),
                                     [&fn](benchmark::State& s) { VectorBuiltin<double>(s, fn); })
            ->Unit(benchmark::kMicrosecond);
        if (WidestTier())
            benchmark::RegisterBenchmark((std::string(fn.name) + "/sleef_double8").c_str(),
                                         [&fn](benchmark::State& s) { Sleef<double>(s, fn); })
                ->Unit(benchmark::kMicrosecond);
        if (WidestTier())
        {
            benchmark::RegisterBenchmark((std::string(fn.name) + "/float16_vs_sleef").c_str(),
                                         [&fn](benchmark::State& s) { AgainstSleef<float>(s, fn); })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((std::string(fn.name) + "/double8_vs_sleef").c_str(),
                                         [&fn](benchmark::State& s) { AgainstSleef<double>(s, fn); })
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark((std::string(fn.name) + "/libm_double").c_str(),
                                     [&fn](benchmark::State& s) { ScalarLibm<double>(s, fn); })
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}
const int kRegistered = Register();

} // namespace

BENCHMARK_MAIN();
