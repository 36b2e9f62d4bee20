//===- BenchRepairedBuiltins.cpp - Built-ins with edge-case repairs -------===//
//
// The geometric functions (length, distance, normalize of float4 and
// double4), fract and remquo (float16 and double8) over 2^14 in-range
// inputs, JIT-compiled for the widest tier this host runs: their special
// value handling (NaN components, signed zeros, quotients near the top of
// the range) must not make the ordinary inputs slower. Likewise the float16
// and double8 forms of the math functions whose vector-math routines carry
// repairs of their own (overflow edges, large arguments, tiny divisors,
// zero signs), and relaxed pow; tgamma, lgamma, fmod and remainder also at
// width 1 ("fmod1" ...), where one element fills a register of the layer.
// Items processed are elements of the inputs. The kernel runs in RunKernel
// alone, so that `valgrind --tool=callgrind --toggle-collect='*RunKernel*'`
// counts the instructions of the built-ins and nothing else.
//
//===----------------------------------------------------------------------===//

#include "BenchTier.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Tests
{
namespace
{

constexpr size_t kElements = 1 << 14;

const char* const kSource = R"(
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#define GEOMETRIC(T, T4)                                                                          \
kernel void length_##T(global const T *a, global const T *b, global T *r, uint n) {              \
  for (uint i = 0; i < n / 4; ++i) r[i] = length(vload4(i, a)); }                                \
kernel void distance_##T(global const T *a, global const T *b, global T *r, uint n) {            \
  for (uint i = 0; i < n / 4; ++i) r[i] = distance(vload4(i, a), vload4(i, b)); }                \
kernel void normalize_##T(global const T *a, global const T *b, global T *r, uint n) {           \
  for (uint i = 0; i < n / 4; ++i) vstore4(normalize(vload4(i, a)), i, r); }
GEOMETRIC(float, float4)
GEOMETRIC(double, double4)
#define PARTS(T, W)                                                                               \
kernel void fract_##T(global const T *a, global const T *b, global T *r, uint n) {               \
  for (uint i = 0; i < n / W; ++i) { T##W whole; vstore##W(fract(vload##W(i, a), &whole) + whole, i, r); } } \
kernel void remquo_##T(global const T *a, global const T *b, global T *r, uint n) {              \
  for (uint i = 0; i < n / W; ++i) { int##W q; vstore##W(remquo(vload##W(i, a), vload##W(i, b), &q) + convert_##T##W(q), i, r); } }
PARTS(float, 16)
PARTS(double, 8)
#define UNARY_FN(fn, T, W)                                                                        \
kernel void fn##_##T(global const T *a, global const T *b, global T *r, uint n) {                \
  for (uint i = 0; i < n / W; ++i) vstore##W(fn(vload##W(i, a)), i, r); }
#define BINARY_FN(fn, T, W)                                                                       \
kernel void fn##_##T(global const T *a, global const T *b, global T *r, uint n) {                \
  for (uint i = 0; i < n / W; ++i) vstore##W(fn(vload##W(i, a), vload##W(i, b)), i, r); }
#define LAYER(T, W)                                                                               \
  UNARY_FN(tan, T, W) UNARY_FN(sinh, T, W) UNARY_FN(cosh, T, W) UNARY_FN(asinh, T, W)             \
  UNARY_FN(acosh, T, W) UNARY_FN(log1p, T, W) UNARY_FN(tgamma, T, W) UNARY_FN(lgamma, T, W)       \
  UNARY_FN(sinpi, T, W) UNARY_FN(cospi, T, W) BINARY_FN(fmod, T, W) BINARY_FN(remainder, T, W)
LAYER(float, 16)
LAYER(double, 8)
#define SCALAR_UNARY(fn, T)                                                                       \
kernel void fn##1_##T(global const T *a, global const T *b, global T *r, uint n) {               \
  for (uint i = 0; i < n; ++i) r[i] = fn(a[i]); }
#define SCALAR_BINARY(fn, T)                                                                      \
kernel void fn##1_##T(global const T *a, global const T *b, global T *r, uint n) {               \
  for (uint i = 0; i < n; ++i) r[i] = fn(a[i], b[i]); }
#define SCALAR(T) SCALAR_UNARY(tgamma, T) SCALAR_UNARY(lgamma, T) SCALAR_BINARY(fmod, T) SCALAR_BINARY(remainder, T)
SCALAR(float)
SCALAR(double)
__attribute__((overloadable)) float16 native_pow(float16, float16);
BINARY_FN(native_pow, float, 16)
)";

BenchTier& Jit()
{
    static BenchTier setup = MakeBenchTier(kSource);
    return setup;
}

template <typename T> using Kernel = void (*)(const T*, const T*, T*, unsigned);

/// One run of a kernel over the inputs, out of line for callgrind's
/// --toggle-collect.
template <typename T>
__attribute__((noinline)) void RunKernel(Kernel<T> k, const std::vector<T>& a, const std::vector<T>& b,
                                         std::vector<T>& r)
{
    k(a.data(), b.data(), r.data(), unsigned(r.size()));
}

template <typename T> void Repaired(benchmark::State& state, const std::string& name, double lo, double hi)
{
    std::mt19937 rng(68);
    std::uniform_real_distribution<double> value(lo, hi);
    std::vector<T> a(kElements), b(kElements), r(kElements);
    for (size_t i = 0; i < kElements; ++i)
    {
        a[i] = T(value(rng));
        b[i] = T(value(rng)) * T(0.01) + T(0.5);
    }
    auto k = reinterpret_cast<Kernel<T>>(Jit().jit->Lookup(name + (sizeof(T) == 4 ? "_float" : "_double")));
    if (!k)
    {
        state.SkipWithError("kernel not found");
        return;
    }
    for (auto _ : state)
    {
        RunKernel<T>(k, a, b, r);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kElements));
    state.SetLabel("tier " + Jit().tier);
}

int Register()
{
    for (const char* name : {"length", "distance", "normalize", "fract", "remquo"})
    {
        const double lo = std::string(name) == "remquo" ? -1e4 : -100, hi = -lo;
        benchmark::RegisterBenchmark((std::string(name) + "/float").c_str(),
                                     [=](benchmark::State& s) { Repaired<float>(s, name, lo, hi); });
        benchmark::RegisterBenchmark((std::string(name) + "/double").c_str(),
                                     [=](benchmark::State& s) { Repaired<double>(s, name, lo, hi); });
    }
    // Routines of the vector-math layer with repairs of their own, at
    // ordinary inputs.
    struct Range
    {
        const char* name;
        double lo, hi;
    };
    for (Range f : {Range{"tan", -100, 100}, Range{"sinh", -80, 80}, Range{"cosh", -80, 80},
                    Range{"asinh", -100, 100}, Range{"acosh", 1, 100}, Range{"log1p", 0, 100},
                    Range{"tgamma", 0.5, 30}, Range{"lgamma", 0.5, 100}, Range{"sinpi", -100, 100},
                    Range{"cospi", -100, 100}, Range{"fmod", -1e4, 1e4}, Range{"remainder", -1e4, 1e4},
                    Range{"native_pow", 0.5, 100}, Range{"tgamma1", 0.5, 30}, Range{"lgamma1", 0.5, 100},
                    Range{"fmod1", -1e4, 1e4}, Range{"remainder1", -1e4, 1e4}})
    {
        benchmark::RegisterBenchmark((std::string(f.name) + "/float").c_str(),
                                     [=](benchmark::State& s) { Repaired<float>(s, f.name, f.lo, f.hi); });
        if (std::string(f.name) != "native_pow")
            benchmark::RegisterBenchmark((std::string(f.name) + "/double").c_str(),
                                         [=](benchmark::State& s) { Repaired<double>(s, f.name, f.lo, f.hi); });
    }
    return 0;
}

const int kRegistered = Register();

} // namespace
} // namespace Zemyx::OpenCL::Tests
