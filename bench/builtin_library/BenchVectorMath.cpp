//===- BenchVectorMath.cpp - Vector math built-ins against scalar libm ----===//
//
// For each of the 20 most used math functions: the float16 and double8
// built-in over 2^20 in-range inputs, JIT-compiled for the widest tier this
// host runs, and a scalar loop of the C library's function (sinf/sin...)
// over the same inputs. Items processed are elements, so the reports compare
// per element. ZEMYX_BENCH_TIER=<suffix> runs a narrower tier instead.
//
//===----------------------------------------------------------------------===//

#include "BenchTier.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

namespace
{

using namespace Zemyx::OpenCL::Tests;

struct Fn
{
    const char* name;
    float (*f)(float);
    double (*d)(double);
    float (*f2)(float, float);
    double (*d2)(double, double);
    double lo, hi;
};

float Exp10f(float x) { return std::pow(10.0f, x); }
double Exp10(double x) { return std::pow(10.0, x); }

const Fn kFns[] = {
    {"sin", sinf, sin, nullptr, nullptr, -100, 100},     {"cos", cosf, cos, nullptr, nullptr, -100, 100},
    {"tan", tanf, tan, nullptr, nullptr, -100, 100},     {"asin", asinf, asin, nullptr, nullptr, -1, 1},
    {"acos", acosf, acos, nullptr, nullptr, -1, 1},      {"atan", atanf, atan, nullptr, nullptr, -100, 100},
    {"atan2", nullptr, nullptr, atan2f, atan2, -100, 100}, {"sinh", sinhf, sinh, nullptr, nullptr, -80, 80},
    {"cosh", coshf, cosh, nullptr, nullptr, -80, 80},    {"tanh", tanhf, tanh, nullptr, nullptr, -10, 10},
    {"exp", expf, exp, nullptr, nullptr, -80, 80},       {"exp2", exp2f, exp2, nullptr, nullptr, -120, 120},
    {"exp10", Exp10f, Exp10, nullptr, nullptr, -30, 30}, {"expm1", expm1f, expm1, nullptr, nullptr, -80, 80},
    {"log", logf, log, nullptr, nullptr, 0, 1e6},        {"log2", log2f, log2, nullptr, nullptr, 0, 1e6},
    {"log10", log10f, log10, nullptr, nullptr, 0, 1e6},  {"log1p", log1pf, log1p, nullptr, nullptr, -0.9, 1e6},
    {"pow", nullptr, nullptr, powf, pow, 0, 10},         {"cbrt", cbrtf, cbrt, nullptr, nullptr, -1e6, 1e6},
};

constexpr size_t kCount = size_t(1) << 20;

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

template <typename T> void VectorBuiltin(benchmark::State& state, const Fn& fn)
{
    std::vector<T> a = Inputs<T>(fn.lo, fn.hi, 1), b = Inputs<T>(fn.lo, fn.hi, 2), r(kCount);
    std::string name = std::string("k_") + fn.name + (sizeof(T) == 4 ? "_float" : "_double");
    auto k = reinterpret_cast<void (*)(const T*, const T*, T*, unsigned)>(Jit().jit->Lookup(name));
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
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(fn.name) + "/libm_float").c_str(),
                                     [&fn](benchmark::State& s) { ScalarLibm<float>(s, fn); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(fn.name) + "/double8").c_str(),
                                     [&fn](benchmark::State& s) { VectorBuiltin<double>(s, fn); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(fn.name) + "/libm_double").c_str(),
                                     [&fn](benchmark::State& s) { ScalarLibm<double>(s, fn); })
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}
const int kRegistered = Register();

} // namespace

BENCHMARK_MAIN();
