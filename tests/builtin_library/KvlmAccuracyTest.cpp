//===- KvlmAccuracyTest.cpp - Vector-math entry points within their limits ===//
//
// The exported routines of every runnable tier's vector-math library, called
// directly (the vectoriser binds them so, without the bitcode's bodies
// around them), against long double references: each meets the OpenCL limit
// of the built-in it implements, or its own accuracy class for the relaxed
// entries, over samples of every binade, dense walks over the windows where
// such routines tend to fail (overflow edges, large arguments, the smallest
// divisors) and the special values of OpenCL C's edge-case lists. A zero
// result must carry the sign of the exact result, and no result overflows
// where the exact one rounds to a finite value.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"
#include "FloatCompare.h"
#include "MathReference.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{
namespace
{

using Ref = long double (*)(long double, long double);

long double Tgamma(long double x, long double)
{
    // tgammal of a negative integer is NaN in glibc, as OpenCL wants.
    return tgammal(x);
}
long double Lgamma(long double x, long double) { return lgammal(x); }
long double Remainder(long double x, long double y) { return remainderl(x, y); }

/// How a routine is judged: OpenCL's full-profile limit in ulp, or a relaxed
/// class.
enum class Bound
{
    Ulp,     ///< within `limit` ulp
    Exp10,   ///< 3 + floor(|2x|) ulp
    Log,     ///< 2^-21 absolute on [0.5, 2], else 3 ulp
    Trig,    ///< `limit` ulp up to |x| = 2^16 (beyond it the full routine runs)
    Derived, ///< 8192 ulp for x > 0 (pow derived as exp2(y log2 x))
};

struct Range
{
    long double lo, hi;
};

struct Routine
{
    const char* name;
    int arity;
    Ref ref;
    double limitF, limitD;
    Bound bound;
    std::vector<Range> rangesF, rangesD; ///< dense walks (x; y from the pairs below)
    std::vector<std::pair<long double, long double>> pairs; ///< edge cases, both types
    bool floatOnly = false;
};

constexpr long double kMaxF = 0x1.fffffep+127L, kMaxD = 0x1.fffffffffffffp+1023L;

const std::vector<Routine>& Routines()
{
    using B = Bound;
    static const std::vector<Routine> table = {
        {"sin", 1, Sin, 4, 4, B::Ulp, {{-1e5L, 1e5L}, {-4, 4}}, {{-1e5L, 1e5L}, {-4, 4}}, {}},
        {"cos", 1, Cos, 4, 4, B::Ulp, {{-1e5L, 1e5L}, {-4, 4}}, {{-1e5L, 1e5L}, {-4, 4}}, {}},
        {"asin", 1, Asin, 4, 4, B::Ulp, {{-1, 1}}, {{-1, 1}}, {}},
        {"acos", 1, Acos, 4, 4, B::Ulp, {{-1, 1}}, {{-1, 1}}, {}},
        {"atan", 1, Atan, 5, 5, B::Ulp, {{-1e3L, 1e3L}}, {{-1e3L, 1e3L}}, {}},
        {"tanh", 1, Tanh, 5, 5, B::Ulp, {{-20, 20}}, {{-20, 20}}, {}},
        {"atanh", 1, Atanh, 5, 5, B::Ulp, {{-1, 1}}, {{-1, 1}}, {}},
        {"exp", 1, Exp, 3, 3, B::Ulp, {{-104, 89}}, {{-746, 710}}, {}},
        {"exp2", 1, Exp2, 3, 3, B::Ulp, {{-151, 129}}, {{-1076, 1025}}, {}},
        {"exp10", 1, Exp10, 3, 3, B::Ulp, {{-46, 39}}, {{-324, 309}}, {}},
        {"expm1", 1, Expm1, 3, 3, B::Ulp, {{-20, 89}}, {{-40, 710}}, {}},
        {"log", 1, Log, 3, 3, B::Ulp, {{0x1p-149L, kMaxF}, {0.5L, 2}}, {{0x1p-1074L, kMaxD}, {0.5L, 2}}, {}},
        {"log2", 1, Log2, 3, 3, B::Ulp, {{0x1p-149L, kMaxF}, {0.5L, 2}}, {{0x1p-1074L, kMaxD}, {0.5L, 2}}, {}},
        {"log10", 1, Log10, 3, 3, B::Ulp, {{0x1p-149L, kMaxF}, {0.5L, 2}}, {{0x1p-1074L, kMaxD}, {0.5L, 2}}, {}},
        {"cbrt", 1, Cbrt, 2, 2, B::Ulp, {{-1e10L, 1e10L}}, {{-1e10L, 1e10L}}, {}},
        {"erf", 1, Erf, 16, 16, B::Ulp, {{-6, 6}}, {{-6, 6}}, {}},
        {"erfc", 1, Erfc, 16, 16, B::Ulp, {{-6, 30}}, {{-6, 30}}, {}},
        {"atan2", 2, Atan2, 6, 6, B::Ulp, {}, {}, {{0, -1}, {-0.0L, -1}, {1, 0}, {-1, -0.0L}}},
        {"hypot", 2, Hypot, 4, 4, B::Ulp, {}, {}, {{kMaxF, kMaxF}, {kMaxD, 1}, {0x1p-149L, 0x1p-149L}}},
        {"pow", 2, Pow, 16, 16, B::Ulp, {}, {},
         {{kMaxF, 1}, {kMaxD, 1}, {2, 127.99L}, {2, -149}, {0.5L, 1074}, {-2, 3}, {-0.0L, -3}}},
        {"native_sin", 1, Sin, 4, 0, B::Trig, {{-3.5L, 3.5L}, {-0x1p16L, 0x1p16L}}, {}, {}, true},
        {"native_cos", 1, Cos, 4, 0, B::Trig, {{-3.5L, 3.5L}, {-0x1p16L, 0x1p16L}}, {}, {}, true},
        {"native_tan", 1, Tan, 5, 0, B::Trig, {{-3.5L, 3.5L}, {-0x1p16L, 0x1p16L}}, {}, {}, true},
        {"native_exp10", 1, Exp10, 0, 0, B::Exp10, {{-46, 39}}, {}, {}, true},
        {"native_log", 1, Log, 0, 0, B::Log, {{0x1p-126L, kMaxF}, {0.5L, 2}}, {}, {}, true},
        {"native_log2", 1, Log2, 0, 0, B::Log, {{0x1p-126L, kMaxF}, {0.5L, 2}}, {}, {}, true},
        {"tan", 1, Tan, 5, 5, B::Ulp, {{-1e5L, 1e5L}}, {{-1e5L, 1e5L}}, {{-0x1p-149L, 0}, {-0x1p-1074L, 0}}},
        {"sinh", 1, Sinh, 4, 4, B::Ulp, {{-89.5L, -88.0L}, {88.0L, 89.5L}, {-10, 10}},
         {{-711, -700}, {700, 711}, {-10, 10}}, {{-0x1p-149L, 0}}},
        {"cosh", 1, Cosh, 4, 4, B::Ulp, {{-89.5L, -88.0L}, {88.0L, 89.5L}, {-10, 10}},
         {{-711, -700}, {700, 711}, {-10, 10}}, {}},
        {"asinh", 1, Asinh, 4, 4, B::Ulp, {{-1e6L, 1e6L}, {1e30L, kMaxF}}, {{-1e6L, 1e6L}, {1e300L, kMaxD}},
         {{-0x1p-149L, 0}, {-0x1p-1074L, 0}, {kMaxF, 0}, {-kMaxF, 0}, {kMaxD, 0}, {-kMaxD, 0}}},
        {"acosh", 1, Acosh, 4, 4, B::Ulp, {{1, 1e6L}, {1e30L, kMaxF}}, {{1, 1e6L}, {1e300L, kMaxD}},
         {{kMaxF, 0}, {kMaxD, 0}}},
        {"log1p", 1, Log1p, 2, 2, B::Ulp, {{-1, 1e10L}, {1e30L, kMaxF}}, {{-1, 1e10L}, {1e300L, kMaxD}},
         {{-0x1p-149L, 0}, {-0x1p-1074L, 0}, {kMaxF, 0}, {kMaxD, 0}, {-1, 0}, {-2, 0}}},
        {"tgamma", 1, Tgamma, 16, 16, B::Ulp, {{-47.99L, -16.01L}, {-30, 30}, {30, 36}},
         {{-200, -160}, {-30, 30}, {160, 172}, {171, 0x1.573fae561f647p+7L}},
         // The last double whose tgamma is finite.
         {{-46.5L, 0}, {-0x1.27fffep+5L, 0}, {-38.5L, 0}, {-1, 0}, {-2, 0}, {0x1.573fae561f647p+7L, 0}}},
        {"lgamma", 1, Lgamma, 16, 16, B::Ulp, {{3, 1e6L}, {0x1.84c274p+121L, 4.08e36L}, {1e37L, kMaxF}},
         {{3, 1e6L}, {1e300L, 1e305L}}, {{0x1.85p+121L, 0}, {kMaxF, 0}}},
        {"sinpi", 1, Sinpi, 4, 4, B::Ulp, {{-1e4L, 1e4L}, {1e4L, 0x1p22L}, {0x1p22L, 0x1p24L}, {-0x1p24L, -0x1p22L}},
         {{-1e4L, 1e4L}, {1e4L, 0x1p51L}, {0x1p51L, 0x1p53L}, {-0x1p53L, -0x1p51L}},
         {{-0x1.f8d3d6p+22L, 0}, {0x1.f8d3d6p+22L, 0}, {1, 0}, {-1, 0}, {-5, 0}, {8388609, 0}, {-8388609, 0},
          {9007199254740991.0L, 0}, {-4503599627370497.5L, 0}}},
        {"cospi", 1, Cospi, 4, 4, B::Ulp, {{-1e4L, 1e4L}, {1e4L, 0x1p22L}, {0x1p22L, 0x1p24L}, {-0x1p24L, -0x1p22L}},
         {{-1e4L, 1e4L}, {1e4L, 0x1p51L}, {0x1p51L, 0x1p53L}, {-0x1p53L, -0x1p51L}},
         {{-0x1.f8d3d6p+22L, 0}, {0x1.f8d3d7p+22L, 0}, {0.5L, 0}, {-1.5L, 0}, {2.5L, 0},
          {4503599627370497.5L, 0}}},
        {"fmod", 2, Fmod, 0, 0, B::Ulp, {}, {},
         {{kMaxF, 0x1p-149L}, {kMaxF, 0x1.8p-140L}, {-kMaxF, 3e-39L}, {kMaxF, 1.5L}, {0x1p-149L, kMaxF},
          {kMaxD, 0x1p-1074L}, {kMaxD, 0x1.8p-1060L}, {-kMaxD, 3e-310L}, {kMaxD, 1.5L}, {0x1.2p+100L, 0x1.1p-100L}}},
        {"remainder", 2, Remainder, 0, 0, B::Ulp, {}, {},
         {{kMaxF, 0x1p-149L}, {kMaxF, 0x1.8p-140L}, {-kMaxF, 3e-39L}, {kMaxF, 1.5L}, {0x1p-149L, kMaxF},
          {kMaxD, 0x1p-1074L}, {kMaxD, 0x1.8p-1060L}, {-kMaxD, 3e-310L}, {kMaxD, 1.5L}, {0x1.2p+100L, 0x1.1p-100L}}},
        {"native_pow", 2, Pow, 8192, 0, B::Derived, {}, {},
         {{kMaxF, 1}, {0x1.fffffcp+127L, 1}, {2, 127.99L}, {0x1.fffffep+63L, 2}, {0x1.6a09e6p+63L, 2}, {4, 63.999L},
          {0.5L, 149}, {2, -149}, {2, -127.5L}},
         true},
    };
    return table;
}

/// The vector types of one entry point.
std::string VectorType(bool isFloat, unsigned lanes)
{
    std::ostringstream o;
    o << "<" << lanes << " x " << (isFloat ? "float" : "double") << ">";
    return o.str();
}

/// run(a, b, r, n): r[i] = entry(a[i], b[i]) for the n vectors of a, b.
std::string DriverIR(const std::string& entry, const std::string& driver, const std::string& vty, int arity,
                     unsigned cc)
{
    std::ostringstream o;
    std::string params = arity == 1 ? vty : vty + ", " + vty;
    o << "declare cc" << cc << " " << vty << " @" << entry << "(" << params << ")\n"
      << "define void @" << driver << "(ptr %a, ptr %b, ptr %r, i64 %n) {\n"
      << "entry:\n  br label %loop\nloop:\n"
      << "  %i = phi i64 [ 0, %entry ], [ %i1, %loop ]\n"
      << "  %pa = getelementptr " << vty << ", ptr %a, i64 %i\n"
      << "  %pb = getelementptr " << vty << ", ptr %b, i64 %i\n"
      << "  %pr = getelementptr " << vty << ", ptr %r, i64 %i\n"
      << "  %x = load " << vty << ", ptr %pa, align 4\n"
      << "  %y = load " << vty << ", ptr %pb, align 4\n"
      << "  %v = call cc" << cc << " " << vty << " @" << entry << "(" << vty << " %x"
      << (arity == 2 ? ", " + vty + " %y" : std::string()) << ")\n"
      << "  store " << vty << " %v, ptr %pr, align 4\n"
      << "  %i1 = add i64 %i, 1\n  %c = icmp ult i64 %i1, %n\n"
      << "  br i1 %c, label %loop, label %exit\nexit:\n  ret void\n}\n";
    return o.str();
}

template <typename T> std::vector<Range> RangesOf(const Routine& r)
{
    return sizeof(T) == 4 ? r.rangesF : r.rangesD;
}

/// The inputs of one routine in T: the common specials, the edge pairs that
/// T holds, the dense walks, and values uniform in bits. The second operand
/// of a binary routine pairs each x with specials, tiny and huge divisors.
template <typename T> void Inputs(const Routine& r, std::vector<T>& a, std::vector<T>& b)
{
    using Tr = FloatTraits<T>;
    using L = std::numeric_limits<T>;
    std::mt19937_64 rng(0x6b766c6d + sizeof(T) + std::hash<std::string>()(r.name));
    std::vector<T> specials = Tr::Specials();
    auto push = [&](long double x, long double y) {
        a.push_back(static_cast<T>(x));
        b.push_back(static_cast<T>(y));
    };
    for (auto [x, y] : r.pairs)
        if (fabsl(x) <= (long double)L::max() && fabsl(y) <= (long double)L::max() &&
            (x == 0 || fabsl(x) >= (long double)L::denorm_min()) &&
            (y == 0 || fabsl(y) >= (long double)L::denorm_min()))
            push(x, y);
    for (T x : specials)
        for (T y : r.arity == 2 ? specials : std::vector<T>{T(1)})
            push(x, y);
    for (const Range& range : RangesOf<T>(r))
        for (int k = 0; k < 2048; ++k)
        {
            long double u = (long double)(rng() >> 11) * 0x1p-53L;
            // Ranges spanning many binades are walked in the logarithm.
            long double x = range.lo > 0 && range.hi / range.lo > 1e3L
                                ? expl(logl(range.lo) + u * (logl(range.hi) - logl(range.lo)))
                                : range.lo + u * (range.hi - range.lo);
            push(x, 1);
        }
    for (int k = 0; k < 8192; ++k)
    {
        T x = Tr::FromBits(rng()), y = Tr::FromBits(rng());
        if (r.arity == 2 && k % 2)
        {
            // Quotients across the whole range: a huge dividend over a tiny
            // divisor, denormal divisors included.
            // Each exponent is drawn before its mantissa, in a statement of its
            // own: a call's arguments come in no fixed order.
            const int xExponent = L::max_exponent - 1 - int(rng() % 8);
            x = std::ldexp(T(1) + T(rng() % (1u << 20)) / T(1u << 20), xExponent);
            const int yExponent = L::min_exponent - 1 - int(rng() % (Tr::kMant - 1));
            y = std::ldexp(T(1) + T(rng() % 1024) / T(1024), yExponent);
            x = rng() % 2 ? -x : x;
        }
        push(x, y);
    }
}

/// The error of `got` for the exact `want` under the routine's bound; a
/// result the bound accepts gives 0.
template <typename T> double Excess(const Routine& r, T x, T got, long double want)
{
    // A zero result has the sign of the exact result (no rounding turns a
    // negative value into +0).
    if (got == T(0) && !std::isnan(want) && std::signbit(double(got)) != std::signbit(want))
        return INFINITY;
    // Nor does a result overflow where the exact one rounds to a finite
    // value (the ulp distance counts infinity as the next power of two).
    if (std::isinf(got) && std::isfinite((long double)static_cast<T>(want)))
        return INFINITY;
    const double e = UlpError<T>(got, want);
    const double limit = sizeof(T) == 4 ? r.limitF : r.limitD;
    switch (r.bound)
    {
    case Bound::Ulp:
        return e <= limit ? 0 : e;
    case Bound::Exp10:
        return e <= 3 + std::floor(std::fabs(2.0 * x)) ? 0 : e;
    case Bound::Log:
        if (x >= T(0.5) && x <= T(2))
            return fabsl((long double)got - want) <= 0x1p-21L ? 0 : e;
        return e <= 3 ? 0 : e;
    case Bound::Trig:
        return std::fabs(x) > T(0x1p16) || e <= limit ? 0 : e;
    case Bound::Derived:
        return e <= limit ? 0 : e;
    }
    return e;
}

template <typename T>
void CheckRoutine(TierJIT& jit, const BuiltinTier& tier, const Routine& r, const std::string& driver, unsigned lanes)
{
    auto run = reinterpret_cast<void (*)(const T*, const T*, T*, int64_t)>(jit.Lookup(driver));
    ASSERT_NE(run, nullptr) << jit.Error();
    std::vector<T> a, b;
    Inputs<T>(r, a, b);
    // Each case fills every lane of its register, so no register mixes a
    // case with the others' values and takes another path for them.
    std::vector<T> va, vb;
    for (size_t i = 0; i < a.size(); ++i)
        for (unsigned l = 0; l < lanes; ++l)
        {
            va.push_back(a[i]);
            vb.push_back(b[i]);
        }
    // And once more packed, neighbours sharing registers.
    va.insert(va.end(), a.begin(), a.end());
    vb.insert(vb.end(), b.begin(), b.end());
    while (va.size() % lanes)
    {
        va.push_back(T(1));
        vb.push_back(T(1));
    }
    std::vector<T> out(va.size());
    run(va.data(), vb.data(), out.data(), int64_t(va.size() / lanes));
    const bool isFloat = sizeof(T) == 4;
    const size_t everyLane = a.size() * lanes;
    int failures = 0;
    for (size_t i = 0; i < va.size() && failures < 4; ++i)
    {
        T x = va[i], y = vb[i];
        if (r.bound == Bound::Derived && !(x > T(0) && std::isfinite(x) && std::isfinite(y)))
            continue;
        long double want = r.ref(x, y);
        if (r.bound == Bound::Derived && !std::isfinite((long double)static_cast<T>(want)))
            continue;
        double e = Excess<T>(r, x, out[i], want);
        if (e == 0)
            continue;
        ++failures;
        ADD_FAILURE() << tier.suffix << " " << r.name << (isFloat ? "f" : "d") << lanes << "(" << Show(x)
                      << (r.arity == 2 ? ", " + Show(y) : std::string()) << ") = " << Show(out[i])
                      << ", reference " << Show(want) << ": " << e << " ulp"
                      << (i < everyLane ? " (in every lane)" : " (beside other cases)");
        // One report per case.
        if (i < everyLane)
            i = (i / lanes + 1) * lanes - 1;
    }
}

TEST(KvlmAccuracy, EveryRoutineMeetsItsLimitOnEveryTier)
{
    for (const BuiltinTier* tier : RunnableTiers())
    {
        const unsigned nf = tier->floatsPerVector, nd = nf / 2;
        std::string ir;
        for (const Routine& r : Routines())
        {
            const std::string stem = "__ocl_kvlm_" + tier->suffix + "_" + r.name;
            ir += DriverIR(stem + "f" + std::to_string(nf), std::string("run_") + r.name + "_f",
                           VectorType(true, nf), r.arity, tier->callingConv);
            if (!r.floatOnly)
                ir += DriverIR(stem + "d" + std::to_string(nd), std::string("run_") + r.name + "_d",
                               VectorType(false, nd), r.arity, tier->callingConv);
        }
        auto ctx = std::make_unique<llvm::LLVMContext>();
        llvm::SMDiagnostic err;
        auto module = llvm::parseAssemblyString(ir, err, *ctx);
        ASSERT_TRUE(module) << err.getMessage().str();
        TierJIT jit(*tier, std::move(module), std::move(ctx));
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (const Routine& r : Routines())
        {
            SCOPED_TRACE(tier->suffix + " " + r.name);
            CheckRoutine<float>(jit, *tier, r, std::string("run_") + r.name + "_f", nf);
            if (!r.floatOnly)
                CheckRoutine<double>(jit, *tier, r, std::string("run_") + r.name + "_d", nd);
        }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
