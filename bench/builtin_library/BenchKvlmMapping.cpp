//===- BenchKvlmMapping.cpp - Vector-math calls through the mapping -------===//
//
// Loops of the vectorisers' generic 16-lane calls (__kvlm_sinf16,
// __kvlm_expf16, __kvlm_powf16) over 2^14 floats, JIT-compiled through the
// code generator the kernel compiler runs, at tiers a3 and a4, against the
// same loops under "kvlm-trans-stress-mode" (every call scalarised): goal,
// the mapped loop at least 4 times the elements per second. Beside them,
// SLEEF's routine of the entry the mapping chose, called directly over the
// same inputs (a3: two 8-lane AVX2 calls per 16 elements): goal, the mapped
// loop within 1.1 times its time ("<fn>/a3/sleef" beside "<fn>/a3/mapped").
// Tiers this host cannot run are skipped with a message.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C"
{
    __m256 Sleef_sinf8_u35avx2(__m256);
    __m256 Sleef_expf8_u10avx2(__m256);
    __m256 Sleef_powf8_u10avx2(__m256, __m256);
}

namespace
{

using namespace Zemyx::OpenCL::Tests;

constexpr size_t kCount = size_t(1) << 14;

struct Function
{
    const char* name;
    const char* bound; ///< OpenCL's, as the vectorisers attach it
    bool binary;
    float lo, hi;
};

const Function kFunctions[] = {
    {"sinf", "4", false, -100, 100},
    {"expf", "3", false, -80, 80},
    {"powf", "16", true, 0, 10},
};

/// void @loop(ptr a, ptr b, ptr r, i64 n): r[i..i+15] = f(a[i..], b[i..]).
std::string LoopIR(const Function& fn, bool wide)
{
    const std::string call = std::string("__kvlm_") + fn.name + "16";
    std::string args = fn.binary ? "<16 x float> %x, <16 x float> %y" : "<16 x float> %x";
    return std::string("target triple = \"x86_64-unknown-linux-gnu\"\n") + "declare <16 x float> @" + call + "(" +
           (fn.binary ? "<16 x float>, <16 x float>" : "<16 x float>") +
           ")\n"
           "define void @loop(ptr %a, ptr %b, ptr %r, i64 %n)" + (wide ? " #0" : "") + " {\n"
           "entry:\n  br label %body\n"
           "body:\n"
           "  %i = phi i64 [ 0, %entry ], [ %next, %body ]\n"
           "  %pa = getelementptr float, ptr %a, i64 %i\n"
           "  %pb = getelementptr float, ptr %b, i64 %i\n"
           "  %pr = getelementptr float, ptr %r, i64 %i\n"
           "  %x = load <16 x float>, ptr %pa, align 4\n"
           "  %y = load <16 x float>, ptr %pb, align 4\n"
           "  %v = call <16 x float> @" +
           call + "(" + args +
           ") #1\n"
           "  store <16 x float> %v, ptr %pr, align 4\n"
           "  %next = add i64 %i, 16\n"
           "  %more = icmp ult i64 %next, %n\n"
           "  br i1 %more, label %body, label %done\n"
           "done:\n  ret void\n}\n"
           "attributes #0 = { \"prefer-vector-width\"=\"512\" }\n"
           "attributes #1 = { \"zor-max-error\"=\"" +
           fn.bound + "\" \"zor-use-kvlm\"=\"true\" }\n";
}

using Loop = void (*)(const float*, const float*, float*, int64_t);

const BuiltinTier& TierOf(const std::string& suffix)
{
    for (const BuiltinTier& tier : AllTiers())
        if (tier.suffix == suffix)
            return tier;
    return AllTiers().front();
}

/// The JIT of one loop, kept for the process.
struct CompiledLoop
{
    std::unique_ptr<TierJIT> jit;
    Loop loop = nullptr;
    std::string error;
};

CompiledLoop& Compiled(const Function& fn, const std::string& tier, bool stress)
{
    static std::map<std::string, CompiledLoop> loops;
    CompiledLoop& c = loops[std::string(fn.name) + tier + (stress ? "s" : "")];
    if (c.jit || !c.error.empty())
        return c;
    auto* stressMode =
        static_cast<llvm::cl::opt<bool>*>(llvm::cl::getRegisteredOptions().lookup("kvlm-trans-stress-mode"));
    if (!stressMode)
    {
        c.error = "no kvlm-trans-stress-mode option";
        return c;
    }
    auto ctx = std::make_unique<llvm::LLVMContext>();
    llvm::SMDiagnostic err;
    auto module = llvm::parseAssemblyString(LoopIR(fn, TierOf(tier).floatsPerVector == 16), err, *ctx);
    if (!module)
    {
        c.error = err.getMessage().str();
        return c;
    }
    // The JIT compiles on lookup: the option holds until then.
    stressMode->setValue(stress);
    c.jit = std::make_unique<TierJIT>(TierOf(tier), std::move(module), std::move(ctx), TierJIT::WithCodeGenLayer{});
    c.loop = reinterpret_cast<Loop>(c.jit->Lookup("loop"));
    stressMode->setValue(false);
    if (!c.loop)
        c.error = c.jit->Error();
    return c;
}

struct Data
{
    std::vector<float> a, b, r;
};

Data& DataFor(const Function& fn)
{
    static std::map<std::string, Data> data;
    Data& d = data[fn.name];
    if (d.a.empty())
    {
        std::mt19937 rng(16);
        std::uniform_real_distribution<float> in(fn.lo, fn.hi), exponent(-4, 4);
        for (size_t i = 0; i < kCount; ++i)
        {
            d.a.push_back(in(rng));
            d.b.push_back(exponent(rng));
        }
        d.r.resize(kCount);
    }
    return d;
}

void RunLoop(benchmark::State& state, const Function& fn, const std::string& tier, bool stress)
{
    // Compiled at every tier; run where this host can.
    CompiledLoop& c = Compiled(fn, tier, stress);
    if (!c.loop)
    {
        state.SkipWithError(c.error.c_str());
        return;
    }
    std::string why;
    if (!HostRunsTier(TierOf(tier), why))
    {
        state.SkipWithError(("compiled, not run: " + why).c_str());
        return;
    }
    Data& d = DataFor(fn);
    for (auto _ : state)
    {
        c.loop(d.a.data(), d.b.data(), d.r.data(), int64_t(kCount));
        benchmark::DoNotOptimize(d.r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

/// SLEEF's 8-lane AVX2 routine over the same inputs, two calls per 16.
template <__m256 (*Routine)(__m256)> __attribute__((target("avx2,fma"))) void SleefLoop(const Data& d, float* r)
{
    for (size_t i = 0; i < kCount; i += 8)
        _mm256_storeu_ps(r + i, Routine(_mm256_loadu_ps(d.a.data() + i)));
}

template <__m256 (*Routine)(__m256, __m256)>
__attribute__((target("avx2,fma"))) void SleefLoop2(const Data& d, float* r)
{
    for (size_t i = 0; i < kCount; i += 8)
        _mm256_storeu_ps(r + i, Routine(_mm256_loadu_ps(d.a.data() + i), _mm256_loadu_ps(d.b.data() + i)));
}

using SleefFn = void (*)(const Data&, float*);

SleefFn SleefLoopOf(const Function& fn)
{
    const std::string name = fn.name;
    if (name == "sinf")
        return &SleefLoop<Sleef_sinf8_u35avx2>;
    if (name == "expf")
        return &SleefLoop<Sleef_expf8_u10avx2>;
    return &SleefLoop2<Sleef_powf8_u10avx2>;
}

void RunSleef(benchmark::State& state, const Function& fn)
{
    std::string why;
    if (!HostRunsTier(TierOf("a3"), why))
    {
        state.SkipWithError(("skipped: " + why).c_str());
        return;
    }
    Data& d = DataFor(fn);
    const SleefFn loop = SleefLoopOf(fn);
    for (auto _ : state)
    {
        loop(d, d.r.data());
        benchmark::DoNotOptimize(d.r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

const bool kRegistered = [] {
    for (const Function& fn : kFunctions)
    {
        for (const char* tier : {"a3", "a4"})
        {
            benchmark::RegisterBenchmark((std::string(fn.name) + "16/" + tier + "/mapped").c_str(),
                                         [&fn, tier](benchmark::State& s) { RunLoop(s, fn, tier, false); });
            benchmark::RegisterBenchmark((std::string(fn.name) + "16/" + tier + "/stress").c_str(),
                                         [&fn, tier](benchmark::State& s) { RunLoop(s, fn, tier, true); });
        }
        benchmark::RegisterBenchmark((std::string(fn.name) + "16/a3/sleef").c_str(),
                                     [&fn](benchmark::State& s) { RunSleef(s, fn); });
    }
    return true;
}();

} // namespace
