//===- BenchNativeRoots.cpp - native_ functions against their full forms --===//
//
// Per element, at the widest tier this host runs (ZEMYX_BENCH_TIER picks
// another): each of the fourteen native_ functions of float (the roots and
// divisions, and sin, cos, tan, exp, exp2, exp10, log, log2, log10 and powr)
// at widths 1, 2, 4, 8 and 16, beside its full form. The native_ rows carry
// "vs_full", the full form's time over theirs: at least 1 at every width.
// The exponentials and powr take a hundredth of the input as their exponent,
// so that results stay finite.
//
//===----------------------------------------------------------------------===//

#include "BenchTier.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace
{

using namespace Zemyx::OpenCL::Tests;

// Inputs and results stay in the second-level cache.
constexpr size_t kElems = size_t(1) << 14;

const char* const kForms[][3] = {
    // name, full expression, native expression
    {"sqrt", "sqrt(x)", "native_sqrt(x)"},
    {"rsqrt", "rsqrt(x)", "native_rsqrt(x)"},
    {"recip", "1.0f / x", "native_recip(x)"},
    {"divide", "x / y", "native_divide(x, y)"},
    {"sin", "sin(x)", "native_sin(x)"},
    {"cos", "cos(x)", "native_cos(x)"},
    {"tan", "tan(x)", "native_tan(x)"},
    {"exp", "exp(x * 0.01f)", "native_exp(x * 0.01f)"},
    {"exp2", "exp2(x * 0.01f)", "native_exp2(x * 0.01f)"},
    {"exp10", "exp10(x * 0.01f)", "native_exp10(x * 0.01f)"},
    {"log", "log(x)", "native_log(x)"},
    {"log2", "log2(x)", "native_log2(x)"},
    {"log10", "log10(x)", "native_log10(x)"},
    {"powr", "powr(x, y * 0.01f)", "native_powr(x, y * 0.01f)"},
};
const int kWidths[] = {1, 2, 4, 8, 16};

std::string Suffix(int width) { return width == 1 ? "" : std::to_string(width); }

std::string Source()
{
    std::ostringstream o;
    for (const auto& form : kForms)
        for (int width : kWidths)
            for (int native = 0; native < 2; ++native)
            {
                const std::string type = "float" + Suffix(width);
                const std::string load = width == 1 ? "a[i]" : "vload" + Suffix(width) + "(i, a)";
                const std::string loadB = width == 1 ? "b[i]" : "vload" + Suffix(width) + "(i, b)";
                o << "kernel void r_" << form[0] << (native ? "_native" : "_full") << width
                  << "(global const float *a, global const float *b, global float *r, uint n) {"
                  << " for (uint i = 0; i < n / " << width << "; ++i) { " << type << " x = " << load
                  << ", y = " << loadB << "; " << type << " v = " << form[native + 1] << ";";
                if (width == 1)
                    o << " r[i] = v; } }\n";
                else
                    o << " vstore" << width << "(v, i, r); } }\n";
            }
    return o.str();
}

BenchTier& Jit()
{
    static BenchTier setup = MakeBenchTier(Source());
    return setup;
}

/// Best seconds per run of each kernel, for the native_ rows' ratio.
std::map<std::string, double>& Best()
{
    static std::map<std::string, double> best;
    return best;
}

void Run(benchmark::State& state, const std::string& form, int width, bool native)
{
    const std::string name =
        "r_" + form + (native ? "_native" : "_full") + std::to_string(width);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d{0.001f, 1000.0f};
    std::vector<float> a(kElems), b(kElems), r(kElems);
    for (size_t i = 0; i < kElems; ++i)
    {
        a[i] = d(rng);
        b[i] = d(rng);
    }
    auto k = reinterpret_cast<void (*)(const float*, const float*, float*, unsigned)>(
        Jit().jit->Lookup(name));
    if (!k)
    {
        state.SkipWithError("kernel not found");
        return;
    }
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        k(a.data(), b.data(), r.data(), unsigned(kElems));
        benchmark::DoNotOptimize(r.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                            start)
                                  .count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElems);
    state.SetLabel("tier " + Jit().tier);
    const std::string key = form + std::to_string(width);
    if (!native)
        Best()[key] = best;
    else if (Best().count(key))
        state.counters["vs_full"] = Best()[key] / best;
}

int Register()
{
    for (const auto& form : kForms)
        for (int width : kWidths)
            for (bool native : {false, true})
            {
                std::string label = std::string("roots/") + form[0] + "/" +
                                    (native ? "native" : "full") + "/" + std::to_string(width);
                const std::string name = form[0];
                benchmark::RegisterBenchmark(label.c_str(), [=](benchmark::State& s) {
                    Run(s, name, width, native);
                })->Unit(benchmark::kMicrosecond);
            }
    return 0;
}
const int kRegistered = Register();

} // namespace
