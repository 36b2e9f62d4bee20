//===- MathTest.cpp - Accuracy of the math built-ins on every tier --------===//
//
// One OpenCL C kernel per function, type and width runs over host buffers on
// every tier this host can run; results are compared in ulps with the C
// library's long double functions. Each case runs with the default MXCSR and
// with FTZ/DAZ set. Each case holds the specials, every binade and the
// neighbourhoods of the function's thresholds (overflow, underflow, poles),
// and samples; ZEMYX_BIF_SWEEP=full takes 2^20 samples per case and every
// float input of the unary functions.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"
#include "FloatCompare.h"
#include "mathlib/KvlmNaming.h"
#include "mathlib/MathLibraryCatalogue.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/Support/SourceMgr.h"

#include "llvm/ADT/Twine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sched.h>
#include <sstream>
#include <string_view>
#include <thread>
#include <xmmintrin.h>

namespace Zemyx::OpenCL::Tests
{
namespace
{

using Ref1 = long double (*)(long double);
using Ref2 = long double (*)(long double, long double);

long double PiReduce(long double x, long double& d)
{
    long double k = rintl(x);
    d = x - k;
    return k;
}
long double SinPi(long double x)
{
    if (std::isinf(x))
        return NAN;
    long double d;
    long double k = PiReduce(x, d);
    long double s = sinl(M_PIl * d);
    if (fmodl(k, 2.0L) != 0)
        s = -s;
    return s == 0 ? copysignl(0.0L, x) : s;
}
long double CosPi(long double x)
{
    if (std::isinf(x))
        return NAN;
    long double d;
    long double k = PiReduce(x, d);
    long double c = fabsl(d) <= 0.25L ? cosl(M_PIl * d) : sinl(M_PIl * (0.5L - fabsl(d)));
    // cospi(n + 1/2) is +0 whatever n.
    if (c == 0)
        return 0.0L;
    return fmodl(k, 2.0L) != 0 ? -c : c;
}
long double TanPi(long double x)
{
    long double s = SinPi(x), c = CosPi(x);
    if (c == 0)
        return copysignl(INFINITY, s);
    return s / c;
}
long double AsinPi(long double x) { return asinl(x) / M_PIl; }
long double AcosPi(long double x) { return acosl(x) / M_PIl; }
long double AtanPi(long double x) { return atanl(x) / M_PIl; }
long double Atan2Pi(long double y, long double x) { return atan2l(y, x) / M_PIl; }
long double Rsqrt(long double x) { return 1.0L / sqrtl(x); }
long double Exp10(long double x) { return exp10l(x); }
long double Fdim(long double x, long double y) { return fdiml(x, y); }
long double Maxmag(long double x, long double y)
{
    if (fabsl(x) > fabsl(y))
        return x;
    if (fabsl(y) > fabsl(x))
        return y;
    return fmaxl(x, y);
}
long double Minmag(long double x, long double y)
{
    if (fabsl(x) < fabsl(y))
        return x;
    if (fabsl(y) < fabsl(x))
        return y;
    return fminl(x, y);
}
long double Logb(long double x) { return logbl(x); }
long double SatInt(long double y)
{
    if (std::isnan(y))
        return 0;
    y = truncl(y);
    return y > 2147483647.0L ? 2147483647.0L : (y < -2147483648.0L ? -2147483648.0L : y);
}
long double Pown(long double x, long double y) { return powl(x, SatInt(y)); }
long double Rootn(long double x, long double y)
{
    long double n = SatInt(y);
    if (n == 0 || std::isnan(x))
        return NAN;
    bool odd = fmodl(n, 2.0L) != 0;
    if (x < 0 && !odd)
        return NAN;
    if (x == 0)
    {
        if (n > 0)
            return odd ? x : 0.0L;
        return odd ? copysignl(INFINITY, x) : INFINITY;
    }
    long double r = powl(fabsl(x), 1.0L / n);
    return x < 0 ? -r : r;
}

/// One row of the limits table: the OpenCL 3.0 ulp bounds per type, -1 for
/// "not checked beyond sane values". Correctly rounded is 0.5, exact 0.
struct MathRow
{
    const char* name;
    Ref1 ref1;
    Ref2 ref2;
    double ulpFloat, ulpDouble, ulpHalf;
    long double lo, hi; ///< range of the in-range inputs
    bool intSecond = false; ///< the second operand is an int (saturated from the input)
    long double tailLo = 0, tailHi = 0; ///< a second range, given every other in-range input
};

const std::vector<MathRow>& MathTable()
{
    static const std::vector<MathRow> rows = {
        {"sin", sinl, nullptr, 4, 4, 2, -1e5L, 1e5L},
        {"cos", cosl, nullptr, 4, 4, 2, -1e5L, 1e5L},
        {"tan", tanl, nullptr, 5, 5, 2, -1e5L, 1e5L},
        {"asin", asinl, nullptr, 4, 4, 2, -1, 1},
        {"acos", acosl, nullptr, 4, 4, 2, -1, 1},
        {"atan", atanl, nullptr, 5, 5, 2, -1e3L, 1e3L},
        {"sinh", sinhl, nullptr, 4, 4, 2, -80, 80},
        {"cosh", coshl, nullptr, 4, 4, 2, -80, 80},
        {"tanh", tanhl, nullptr, 5, 5, 2, -20, 20},
        {"asinh", asinhl, nullptr, 4, 4, 2, -1e6L, 1e6L},
        {"acosh", acoshl, nullptr, 4, 4, 2, 1, 1e6L},
        {"atanh", atanhl, nullptr, 5, 5, 2, -1, 1},
        // Tails: double results that round into the denormals.
        {"exp", expl, nullptr, 3, 3, 2, -100, 100, false, -746, -700},
        {"exp2", exp2l, nullptr, 3, 3, 2, -140, 130, false, -1076, -1000},
        {"exp10", Exp10, nullptr, 3, 3, 2, -40, 40, false, -325, -300},
        {"expm1", expm1l, nullptr, 3, 3, 2, -20, 90},
        {"log", logl, nullptr, 3, 3, 2, 0, 1e30L},
        {"log2", log2l, nullptr, 3, 3, 2, 0, 1e30L},
        {"log10", log10l, nullptr, 3, 3, 2, 0, 1e30L},
        {"log1p", log1pl, nullptr, 2, 2, 2, -1, 1e10L},
        {"cbrt", cbrtl, nullptr, 2, 2, 2, -1e10L, 1e10L},
        {"erf", erfl, nullptr, 16, 16, 4, -6, 6},
        {"erfc", erfcl, nullptr, 16, 16, 4, -6, 30},
        // The tail holds the tiny and denormal results of large negative x.
        {"tgamma", tgammal, nullptr, 16, 16, 4, -30, 30, false, -200, -160},
        {"sinpi", SinPi, nullptr, 4, 4, 2, -1e4L, 1e4L},
        {"cospi", CosPi, nullptr, 4, 4, 2, -1e4L, 1e4L},
        {"tanpi", TanPi, nullptr, 6, 6, 2, -1e4L, 1e4L},
        {"asinpi", AsinPi, nullptr, 5, 5, 2, -1, 1},
        {"acospi", AcosPi, nullptr, 5, 5, 2, -1, 1},
        {"atanpi", AtanPi, nullptr, 5, 5, 2, -1e3L, 1e3L},
        {"sqrt", sqrtl, nullptr, 0.5, 0.5, 0.5, 0, 1e30L},
        {"rsqrt", Rsqrt, nullptr, 2, 2, 1, 0, 1e30L},
        {"ceil", ceill, nullptr, 0, 0, 0, -1e7L, 1e7L},
        {"floor", floorl, nullptr, 0, 0, 0, -1e7L, 1e7L},
        {"rint", rintl, nullptr, 0, 0, 0, -1e7L, 1e7L},
        {"round", roundl, nullptr, 0, 0, 0, -1e7L, 1e7L},
        {"trunc", truncl, nullptr, 0, 0, 0, -1e7L, 1e7L},
        {"fabs", fabsl, nullptr, 0, 0, 0, -1e7L, 1e7L},
        {"logb", Logb, nullptr, 0, 0, 0, -1e7L, 1e7L},
        {"atan2", nullptr, atan2l, 6, 6, 2, -1e3L, 1e3L},
        {"atan2pi", nullptr, Atan2Pi, 6, 6, 2, -1e3L, 1e3L},
        // The tail reaches overflow, underflow and denormal results.
        {"pow", nullptr, powl, 16, 16, 4, 0, 20, false, -250, 250},
        {"powr", nullptr, Powr, 16, 16, 4, 0, 20},
        {"hypot", nullptr, hypotl, 4, 4, 2, -1e20L, 1e20L},
        {"fmod", nullptr, fmodl, 0, 0, 0, -1e6L, 1e6L},
        {"remainder", nullptr, remainderl, 0, 0, 0, -1e6L, 1e6L},
        {"copysign", nullptr, copysignl, 0, 0, 0, -1e6L, 1e6L},
        {"fmax", nullptr, fmaxl, 0, 0, 0, -1e6L, 1e6L},
        {"fmin", nullptr, fminl, 0, 0, 0, -1e6L, 1e6L},
        {"fdim", nullptr, Fdim, 0.5, 0.5, 0.5, -1e6L, 1e6L},
        {"maxmag", nullptr, Maxmag, 0, 0, 0, -1e6L, 1e6L},
        {"minmag", nullptr, Minmag, 0, 0, 0, -1e6L, 1e6L},
        {"nextafter", nullptr, nextafterl, 0, 0, 0, -1e6L, 1e6L},
        {"pown", nullptr, Pown, 16, 16, 4, -20, 20, true},
        {"rootn", nullptr, Rootn, 16, 16, 4, -20, 20, true},
    };
    return rows;
}

const int kWidths[] = {1, 2, 3, 4, 8, 16};

std::string KernelName(const MathRow& row, const std::string& type, int w)
{
    return "k_" + std::string(row.name) + "_" + type + std::to_string(w);
}

/// One kernel per function and width: results[i] = fn(a[i], b[i]) through
/// vloadn/vstoren.
std::string MathSource(const std::string& type)
{
    std::ostringstream s;
    s << "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n";
    for (const MathRow& row : MathTable())
        for (int w : kWidths)
        {
            std::string args = row.ref1 ? "x" : "x, y";
            if (row.intSecond)
                args = "x, convert_int" + (w == 1 ? std::string() : std::to_string(w)) + "_sat(y)";
            s << "kernel void " << KernelName(row, type, w) << "(global const " << type << " *a, global const "
              << type << " *b, global " << type << " *r, uint n) {\n";
            if (w == 1)
                s << "  for (uint i = 0; i < n; ++i) { " << type << " x = a[i], y = b[i]; r[i] = " << row.name
                  << "(" << args << "); }\n";
            else
                s << "  for (uint i = 0; i < n / " << w << "; ++i) { " << type << w << " x = vload" << w
                  << "(i, a), y = vload" << w << "(i, b); vstore" << w << "(" << row.name << "(" << args
                  << "), i, r); }\n";
            s << "}\n";
        }
    return s.str();
}

bool FullSweep()
{
    const char* sweep = getenv("ZEMYX_BIF_SWEEP");
    return sweep && std::string(sweep) == "full";
}

size_t SampleCount() { return FullSweep() ? (size_t(1) << 20) : 3 * 1024; }

/// Whether the every-input sweep takes `name`: ZEMYX_BIF_SWEEP_ROWS, when set,
/// is a comma-separated list of the functions to sweep (to split a run across
/// machines or resume one); unset, every function is swept.
bool SweepTakes(const std::string& name)
{
    const char* rows = getenv("ZEMYX_BIF_SWEEP_ROWS");
    if (!rows)
        return true;
    std::stringstream list(rows);
    for (std::string item; std::getline(list, item, ',');)
        if (item == name)
            return true;
    return false;
}

/// Runs `fn` with FTZ and DAZ set when `ftz`, restoring MXCSR after.
template <typename F> void WithMxcsr(bool ftz, F&& fn)
{
    unsigned saved = _mm_getcsr();
    if (ftz)
        _mm_setcsr(saved | 0x8040);
    fn();
    _mm_setcsr(saved);
}

template <typename T> struct Inputs
{
    std::vector<T> a, b;
};

template <typename T> using BitsOf =
    std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;

template <typename T> BitsOf<T> ToBits(T x)
{
    BitsOf<T> b;
    std::memcpy(&b, &x, sizeof x);
    return b;
}

/// Every binade of T and both signs: its first value, one inside and its
/// last (the denormals count as one binade).
template <typename T> std::vector<T> BinadeSamples(std::mt19937_64& rng)
{
    using Tr = FloatTraits<T>;
    using U = BitsOf<T>;
    const int mantissa = Tr::kMant - 1, exponents = (1 << (Tr::kBits - 1 - mantissa)) - 1;
    const U fraction = (U(1) << mantissa) - 1;
    std::vector<T> out;
    for (U sign : {U(0), U(U(1) << (Tr::kBits - 1))})
        for (int e = 0; e < exponents; ++e)
            for (U m : {U(e == 0 ? 1 : 0), U(rng() & fraction), fraction})
                out.push_back(Tr::FromBits(sign | (U(e) << mantissa) | m));
    return out;
}

/// The x in [lo, hi] where the increasing `f` reaches `level`.
long double Crossing(long double (*f)(long double), long double level, long double lo, long double hi)
{
    for (int i = 0; i < 200; ++i)
    {
        long double mid = lo + (hi - lo) / 2;
        (f(mid) < level ? lo : hi) = mid;
    }
    return lo;
}
long double LgammaOfPositive(long double x) { return lgammal(x); }
long double MinusErfc(long double x) { return -erfcl(x); }

/// Where a function's result crosses overflow, the normal range's bottom or
/// the denormals' end, or has a pole or a zero that OpenCL gives a sign:
/// faults hide in such neighbourhoods (exp just below overflow, tgamma next
/// to its poles), which sampled ranges miss.
template <typename T> std::vector<long double> Thresholds(const std::string& name)
{
    using L = std::numeric_limits<T>;
    const long double top = L::max(), bottom = L::min(), least = L::denorm_min();
    const long double edges[] = {top, bottom, least, least / 2};
    std::vector<long double> t;
    auto each = [&](long double (*f)(long double)) {
        for (long double v : edges)
            t.push_back(f(v));
    };
    const int mantissa = FloatTraits<T>::kMant;
    if (name == "exp" || name == "expm1")
        each(logl);
    else if (name == "exp2")
        each(log2l);
    else if (name == "exp10")
        each(log10l);
    else if (name == "sinh" || name == "cosh")
        t = {logl(top) + M_LN2l, -(logl(top) + M_LN2l)};
    else if (name == "tgamma")
    {
        t.push_back(Crossing(LgammaOfPositive, logl(top), 2, 200));
        // Poles down to where the results vanish.
        for (int k = 0; k <= (mantissa > 24 ? 190 : 50); ++k)
            t.push_back(-k);
    }
    else if (name == "log" || name == "log2" || name == "log10" || name == "sqrt" || name == "rsqrt")
        t = {0, 1, bottom, least};
    else if (name == "log1p")
        t = {-1, 0};
    else if (name == "atanh" || name == "asin" || name == "acos" || name == "asinpi" || name == "acospi")
        t = {-1, 1};
    else if (name == "acosh")
        t = {1};
    else if (name == "erfc")
        t = {Crossing(MinusErfc, -bottom, 0, 30), Crossing(MinusErfc, -least, 0, 30)};
    else if (name == "sinpi" || name == "cospi" || name == "tanpi")
    {
        for (long double v : {0.5L, 1.0L, 1.5L, 2.0L, 2.5L, 3.0L})
        {
            t.push_back(v);
            t.push_back(-v);
        }
        // Where every value is an integer, and where they are all even.
        t.push_back(ldexpl(1, mantissa - 1));
        t.push_back(ldexpl(1, mantissa));
    }
    return t;
}

/// A threshold's neighbours in T: the value itself, 1 to 3 steps away and
/// 2^k steps away for every k up to the mantissa's width, on both sides
/// (windows of millions of wrong inputs show at some distance).
template <typename T> void AddNeighbourhood(long double threshold, std::vector<T>& out)
{
    using U = BitsOf<T>;
    const T x = static_cast<T>(threshold);
    if (!std::isfinite(double(x)))
        return;
    const U b = ToBits(x);
    std::vector<U> steps = {0, 1, 2, 3};
    for (int k = 2; k < FloatTraits<T>::kMant; ++k)
        steps.push_back(U(1) << k);
    for (U d : steps)
        for (U bits : {U(b + d), U(b - d)})
        {
            T y = FloatTraits<T>::FromBits(bits);
            // Stay on the threshold's side of zero and off the NaNs.
            if (std::isfinite(double(y)) && std::signbit(double(y)) == std::signbit(double(x)))
                out.push_back(y);
        }
}

/// Specials paired with each other, then every binade and the
/// neighbourhoods of the row's thresholds, then random bit patterns, then
/// values uniform in the row's range; the count is a multiple of 48 so that
/// every width divides it.
template <typename T> Inputs<T> MakeInputs(const MathRow& row, bool binary, std::mt19937_64& rng)
{
    std::vector<T> specials = FloatTraits<T>::Specials();
    Inputs<T> in;
    if (binary)
    {
        for (T x : specials)
            for (T y : specials)
            {
                in.a.push_back(x);
                in.b.push_back(y);
            }
    }
    else
    {
        in.a = specials;
        in.b = specials;
    }
    std::vector<T> wide = BinadeSamples<T>(rng);
    if (!binary)
        for (long double t : Thresholds<T>(row.name))
            AddNeighbourhood<T>(t, wide);
    std::vector<T> partners = wide;
    std::shuffle(partners.begin(), partners.end(), rng);
    in.a.insert(in.a.end(), wide.begin(), wide.end());
    in.b.insert(in.b.end(), partners.begin(), partners.end());
    size_t n = SampleCount();
    if (FloatTraits<T>::kBits == 16 && !binary)
    {
        // Every half input in the full sweep, every 16th bit pattern otherwise.
        uint32_t step = n >= (size_t(1) << 20) ? 1 : 16;
        for (uint32_t bits = 0; bits < 65536; bits += step)
        {
            in.a.push_back(FloatTraits<T>::FromBits(bits));
            in.b.push_back(FloatTraits<T>::FromBits(bits));
        }
        n = 0;
    }
    std::uniform_real_distribution<long double> range(row.lo, row.hi);
    std::uniform_real_distribution<long double> tail(row.tailLo, row.tailHi);
    bool hasTail = row.tailLo < row.tailHi;
    for (size_t i = 0; i < n; ++i)
    {
        if (i % 2)
        {
            in.a.push_back(FloatTraits<T>::FromBits(rng()));
            in.b.push_back(FloatTraits<T>::FromBits(rng()));
        }
        else if (hasTail && i % 4 == 0)
        {
            in.a.push_back(static_cast<T>(tail(rng)));
            in.b.push_back(static_cast<T>(tail(rng)));
        }
        else
        {
            in.a.push_back(static_cast<T>(range(rng)));
            in.b.push_back(static_cast<T>(range(rng)));
        }
    }
    while (in.a.size() % 48)
    {
        in.a.push_back(T(1));
        in.b.push_back(T(1));
    }
    return in;
}

/// Functions whose zero results may carry either sign when both operands
/// are zeros.
bool ZeroSignFree(const MathRow& row)
{
    const std::string_view name = row.name;
    return name == "fmax" || name == "fmin" || name == "maxmag" || name == "minmag";
}

/// A zero result where the exact one rounds to the zero of the other sign
/// (a negative result below the least denormal is -0, as is the zero of a
/// negative argument that a function keeps).
template <typename T> bool ZeroOfWrongSign(T got, long double ref)
{
    return got == T(0) && static_cast<T>(ref) == T(0) && std::signbit(double(got)) != std::signbit(ref);
}

template <typename T> double SignedUlpError(T got, long double ref)
{
    return ZeroOfWrongSign(got, ref) ? INFINITY : UlpError<T>(got, ref);
}

/// The error of one result against its reference (and, with FTZ/DAZ set,
/// against the reference of the flushed input; a result flushed to a zero of
/// either sign counts then too).
template <typename T> double CaseError(const MathRow& row, T got, long double ref, long double refFlushed, bool ftz)
{
    // fmax(-0, +0) and its kin may give either zero.
    if (ZeroSignFree(row) && got == T(0) && ref == 0)
        return 0;
    double e = SignedUlpError<T>(got, ref);
    if (ftz && FloatTraits<T>::kBits != 16)
    {
        T flushed = FloatTraits<T>::Flush(got);
        e = std::min({e, SignedUlpError<T>(got, refFlushed), SignedUlpError<T>(flushed, ref),
                      SignedUlpError<T>(flushed, refFlushed), FlushedMatches<T>(got, ref) ? 0.0 : e});
    }
    return e;
}

template <typename T> double RowLimit(const MathRow& row)
{
    if constexpr (FloatTraits<T>::kBits == 16)
        return row.ulpHalf;
    else if constexpr (FloatTraits<T>::kBits == 32)
        return row.ulpFloat;
    else
        return row.ulpDouble;
}

template <typename T> void RunMathTable(const char* typeName)
{
    std::string source = MathSource(typeName);
    std::string bitcode = CompileOpenCL(source);
    ASSERT_FALSE(bitcode.empty());
    std::mt19937_64 rng(20251217);
    // Inputs and references are shared by every tier and width.
    struct Prepared
    {
        Inputs<T> in;
        std::vector<long double> ref, refFlushed;
    };
    std::vector<Prepared> prepared;
    for (const MathRow& row : MathTable())
    {
        Prepared p;
        p.in = MakeInputs<T>(row, row.ref2 != nullptr, rng);
        for (size_t i = 0; i < p.in.a.size(); ++i)
        {
            long double x = p.in.a[i], y = p.in.b[i];
            long double fx = FloatTraits<T>::Flush(p.in.a[i]), fy = FloatTraits<T>::Flush(p.in.b[i]);
            if (row.ref2 == nextafterl)
            {
                // The neighbour in T, not in long double.
                p.ref.push_back(NextAfter<T>(p.in.a[i], p.in.b[i]));
                p.refFlushed.push_back(NextAfter<T>(T(fx), T(fy)));
                continue;
            }
            p.ref.push_back(row.ref1 ? row.ref1(x) : row.ref2(x, y));
            p.refFlushed.push_back(row.ref1 ? row.ref1(fx) : row.ref2(fx, fy));
        }
        prepared.push_back(std::move(p));
    }

    for (const BuiltinTier& tier : AllTiers())
    {
        std::string why;
        if (!HostRunsTier(tier, why))
        {
            std::cout << "[ SKIPPED ] " << typeName << " math on " << why << "\n";
            continue;
        }
        TierJIT jit(tier, bitcode);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (size_t r = 0; r < MathTable().size(); ++r)
        {
            const MathRow& row = MathTable()[r];
            const Prepared& p = prepared[r];
            double limit = RowLimit<T>(row);
            double rowWorst = 0;
            for (int w : kWidths)
            {
                auto kernel = reinterpret_cast<void (*)(const T*, const T*, T*, unsigned)>(
                    jit.Lookup(KernelName(row, typeName, w)));
                ASSERT_NE(kernel, nullptr) << jit.Error();
                for (bool ftz : {false, true})
                {
                    std::vector<T> out(p.in.a.size());
                    WithMxcsr(ftz, [&] { kernel(p.in.a.data(), p.in.b.data(), out.data(), unsigned(out.size())); });
                    int failures = 0;
                    for (size_t i = 0; i < out.size() && failures < 3; ++i)
                    {
                        double e = CaseError<T>(row, out[i], p.ref[i], p.refFlushed[i], ftz);
                        if (!(e <= limit))
                        {
                            ++failures;
                            ADD_FAILURE() << tier.suffix << " " << row.name << "(" << typeName << w << ")"
                                          << (ftz ? " FTZ/DAZ" : "") << ": input " << Show(p.in.a[i])
                                          << (row.ref2 ? ", " + Show(p.in.b[i]) : std::string()) << " gives "
                                          << Show(out[i]) << ", reference " << (double)p.ref[i] << ", "
                                          << e << " ulp > " << limit;
                        }
                        if (e > rowWorst && std::isfinite(e))
                            rowWorst = e;
                    }
                }
            }
            // The full sweep reports each function's worst error on the tier
            // (over widths and both MXCSR modes) for comparison with its limit.
            if (SampleCount() > 3 * 1024)
                std::cout << "[  WORST  ] " << tier.suffix << " " << row.name << "(" << typeName
                          << ") " << rowWorst << " ulp, limit " << limit << "\n";
        }
    }
}

// pow(x, y) = e^(y log x) magnifies the error of log x by |y|: with x just
// inside [sqrt(1/2), sqrt(2)] and y near 745 / log x, a log good to 2^-60
// alone is not enough for the double limit.
TEST(MathDouble, PowOfBasesNearOneWithHugeExponentsStaysWithinTheLimit)
{
    std::string bitcode = CompileOpenCL(
        "kernel void k_pow1(global const double *a, global const double *b, global double *r, uint n) {\n"
        "  for (uint i = 0; i < n; ++i) r[i] = pow(a[i], b[i]); }\n"
        "kernel void k_pow8(global const double *a, global const double *b, global double *r, uint n) {\n"
        "  for (uint i = 0; i < n / 8; ++i) vstore8(pow(vload8(i, a), vload8(i, b)), i, r); }\n");
    ASSERT_FALSE(bitcode.empty());
    std::mt19937_64 rng(745);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> x(1 << 16), y(x.size());
    std::vector<long double> ref(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        x[i] = i % 2 ? 1.40 + 0.0142 * unit(rng) : 0.7072 + 0.013 * unit(rng);
        double t = i % 4 >= 2 ? 700 + 9 * unit(rng) : -745 + 40 * unit(rng);
        y[i] = t / std::log(x[i]);
        ref[i] = powl(x[i], y[i]);
    }
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        const BuiltinTier& tier = *runnable;
        TierJIT jit(tier, bitcode);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (const char* name : {"k_pow1", "k_pow8"})
        {
            auto kernel = reinterpret_cast<void (*)(const double*, const double*, double*, unsigned)>(jit.Lookup(name));
            ASSERT_NE(kernel, nullptr) << jit.Error();
            std::vector<double> out(x.size());
            kernel(x.data(), y.data(), out.data(), unsigned(out.size()));
            int failures = 0;
            for (size_t i = 0; i < out.size() && failures < 3; ++i)
            {
                double e = UlpError<double>(out[i], ref[i]);
                if (!(e <= 16))
                {
                    ++failures;
                    ADD_FAILURE() << tier.suffix << " " << name << ": pow(" << Show(x[i]) << ", " << Show(y[i])
                                  << ") gives " << Show(out[i]) << ", " << e << " ulp > 16";
                }
            }
        }
    }
}

// Float pow carries t = y log2 x (up to 150 in magnitude) through a lookup
// of log2 over the mantissa: every part of the mantissa must give a log2
// good to about 2^-30 of itself, or large t shows it. Bases at every 2^11th
// float of [0.5, 2) and their neighbours (so every step of a table of up to
// 4096 entries and both sides of each edge), scaled into several binades, and
// bases within 4096 ulps of 1 (where y reaches 10^9), each with y chosen for
// t anywhere in [-128, 128]: across the edge of normal results too.
TEST(MathFloat, PowOverEveryMantissaStepWithLargeResultsStaysWithinTheLimit)
{
    std::string bitcode = CompileOpenCL(
        "kernel void k_pow1(global const float *a, global const float *b, global float *r, uint n) {\n"
        "  for (uint i = 0; i < n; ++i) r[i] = pow(a[i], b[i]); }\n"
        "kernel void k_pow16(global const float *a, global const float *b, global float *r, uint n) {\n"
        "  for (uint i = 0; i < n / 16; ++i) vstore16(pow(vload16(i, a), vload16(i, b)), i, r); }\n");
    ASSERT_FALSE(bitcode.empty());
    std::mt19937_64 rng(150);
    std::uniform_real_distribution<double> t(-128, 128);
    std::vector<float> x, y;
    auto add = [&](float base) {
        x.push_back(base);
        y.push_back(float(t(rng) / std::log2(double(base))));
    };
    for (uint32_t bits = 0x3f000000; bits < 0x40000000; bits += 1 << 11)
        for (int scale : {-125, -40, -1, 0, 1, 40, 126})
            for (uint32_t near : {bits - 1, bits, bits + 1})
            {
                float m;
                std::memcpy(&m, &near, sizeof m);
                float base = std::ldexp(m, scale);
                if (base != 1 && std::isnormal(base))
                    add(base);
            }
    for (int ulps = 1; ulps <= 4096; ++ulps)
    {
        add(1 + ulps * 0x1p-23f);
        add(1 - ulps * 0x1p-24f);
    }
    while (x.size() % 16)
        add(2);
    std::vector<long double> ref(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ref[i] = powl(x[i], y[i]);
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        const BuiltinTier& tier = *runnable;
        TierJIT jit(tier, bitcode);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (const char* name : {"k_pow1", "k_pow16"})
        {
            auto kernel = reinterpret_cast<void (*)(const float*, const float*, float*, unsigned)>(jit.Lookup(name));
            ASSERT_NE(kernel, nullptr) << jit.Error();
            std::vector<float> out(x.size());
            kernel(x.data(), y.data(), out.data(), unsigned(out.size()));
            int failures = 0;
            double worst = 0;
            for (size_t i = 0; i < out.size() && failures < 3; ++i)
            {
                double e = UlpError<float>(out[i], ref[i]);
                worst = std::max(worst, e);
                if (!(e <= 16))
                {
                    ++failures;
                    ADD_FAILURE() << tier.suffix << " " << name << ": pow(" << Show(x[i]) << ", " << Show(y[i])
                                  << ") gives " << Show(out[i]) << ", " << e << " ulp > 16";
                }
            }
            std::cout << "[  WORST  ] " << tier.suffix << " " << name << " " << worst << " ulp\n";
        }
    }
}

TEST(MathFloat, WithinTheUlpTableOnEveryTier)
{
    RunMathTable<float>("float");
}

/// The processors this process may run on.
unsigned UsableProcessors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

// Every float input of each unary function of the table, on every tier at
// width 1 and at the tier's register width, with the default MXCSR and with
// FTZ/DAZ (ZEMYX_BIF_SWEEP=full only: it takes a processor for hours).
TEST(MathFloat, EveryInputOfTheUnaryFunctionsOnEveryTier)
{
    if (!FullSweep())
        GTEST_SKIP() << "runs with ZEMYX_BIF_SWEEP=full";
    const std::string bitcode = CompileOpenCL(MathSource("float"));
    ASSERT_FALSE(bitcode.empty());
    struct Tier
    {
        const BuiltinTier* tier;
        std::unique_ptr<TierJIT> jit;
    };
    std::vector<Tier> tiers;
    for (const BuiltinTier* tier : RunnableTiers())
    {
        tiers.push_back({tier, std::make_unique<TierJIT>(*tier, bitcode)});
        ASSERT_TRUE(tiers.back().jit->Error().empty()) << tiers.back().jit->Error();
    }
    using Kernel = void (*)(const float*, const float*, float*, unsigned);
    constexpr uint64_t kChunk = uint64_t(1) << 20;
    const unsigned workers = UsableProcessors();
    for (const MathRow& row : MathTable())
    {
        if (!row.ref1 || !SweepTakes(row.name))
            continue;
        const double limit = RowLimit<float>(row);
        // Per tier, width and mode: the kernel, its worst error and failures.
        struct Case
        {
            std::string what;
            Kernel kernel;
            bool ftz;
            double worst = 0;
            uint64_t failures = 0;
            std::string first{};
        };
        std::vector<Case> cases;
        for (const Tier& t : tiers)
            for (int w : {1, int(t.tier->floatsPerVector)})
                for (bool ftz : {false, true})
                {
                    auto kernel = reinterpret_cast<Kernel>(t.jit->Lookup(KernelName(row, "float", w)));
                    ASSERT_NE(kernel, nullptr) << t.jit->Error();
                    cases.push_back({t.tier->suffix + " " + row.name + "(float" + std::to_string(w) + ")" +
                                         (ftz ? " FTZ/DAZ" : ""),
                                     kernel, ftz});
                }
        std::mutex merge;
        std::atomic<uint64_t> next{0};
        auto work = [&] {
            std::vector<float> in(kChunk), out(kChunk), rounded(kChunk);
            std::vector<long double> ref(kChunk), refFlushed(kChunk);
            std::vector<Case> mine(cases);
            for (Case& c : mine)
                c.worst = 0, c.failures = 0, c.first.clear();
            for (uint64_t chunk; (chunk = next.fetch_add(1)) < (uint64_t(1) << 32) / kChunk;)
            {
                for (uint64_t i = 0; i < kChunk; ++i)
                {
                    in[i] = FloatTraits<float>::FromBits(chunk * kChunk + i);
                    ref[i] = row.ref1(in[i]);
                    // Only denormal inputs change under DAZ.
                    const float flushed = FloatTraits<float>::Flush(in[i]);
                    refFlushed[i] = ToBits(flushed) == ToBits(in[i]) ? ref[i] : row.ref1(flushed);
                    rounded[i] = static_cast<float>(ref[i]);
                }
                for (Case& c : mine)
                {
                    WithMxcsr(c.ftz, [&] { c.kernel(in.data(), in.data(), out.data(), unsigned(kChunk)); });
                    for (uint64_t i = 0; i < kChunk; ++i)
                    {
                        // The correctly rounded value (sign of zero included)
                        // is within every row's limit: the exact functions'
                        // references are floats themselves.
                        if (ToBits(out[i]) == ToBits(rounded[i]) && !std::isnan(out[i]))
                            continue;
                        // NaN meets NaN, whatever the bits, in every mode.
                        if (std::isnan(out[i]) && std::isnan(ref[i]))
                            continue;
                        const double e = CaseError<float>(row, out[i], ref[i], refFlushed[i], c.ftz);
                        if (e <= limit)
                        {
                            c.worst = std::max(c.worst, e);
                            continue;
                        }
                        if (!c.failures++)
                            c.first = "input " + Show(in[i]) + " gives " + Show(out[i]) + ", reference " +
                                      Show(double(ref[i])) + ", " + std::to_string(e) + " ulp";
                    }
                }
            }
            std::lock_guard<std::mutex> lock(merge);
            for (size_t k = 0; k < cases.size(); ++k)
            {
                cases[k].worst = std::max(cases[k].worst, mine[k].worst);
                if (mine[k].failures && cases[k].first.empty())
                    cases[k].first = mine[k].first;
                cases[k].failures += mine[k].failures;
            }
        };
        std::vector<std::thread> pool;
        for (unsigned k = 0; k < workers; ++k)
            pool.emplace_back(work);
        for (std::thread& thread : pool)
            thread.join();
        for (const Case& c : cases)
        {
            std::cout << "[  EVERY  ] " << c.what << ": worst " << c.worst
                      << " ulp of the results that are not correctly rounded, limit " << limit << ", "
                      << c.failures << " inputs beyond it\n";
            EXPECT_EQ(c.failures, 0u) << c.what << ": " << c.failures << " inputs beyond " << limit
                                      << " ulp, the first " << c.first;
        }
    }
}

TEST(MathDouble, WithinTheUlpTableOnEveryTier)
{
    RunMathTable<double>("double");
}

TEST(MathHalf, WithinTheUlpTableOnEveryTier)
{
    RunMathTable<_Float16>("half");
}

} // namespace
} // namespace Zemyx::OpenCL::Tests

namespace Zemyx::OpenCL::Tests
{
namespace
{

/// Inputs where the first cut was wrong: windows sampled across every binade
/// they span (ranges given by their ends) and single points, each with the
/// row's limit and the sign of zero results checked.
struct RepairRow
{
    const char* fn;
    Ref1 ref;
    double lo, hi; ///< a window sampled between its ends, or lo == hi: one point
    double limit;
};

template <typename T> std::vector<T> RepairInputs(const RepairRow& row, std::mt19937_64& rng)
{
    std::vector<T> in;
    if (row.lo == row.hi)
        in.push_back(T(row.lo));
    else
    {
        // Ends, then uniform samples in the value and in the representation.
        T lo = T(row.lo), hi = T(row.hi);
        in.push_back(lo);
        in.push_back(hi);
        std::uniform_real_distribution<double> value(row.lo, row.hi);
        for (int i = 0; i < 2048; ++i)
            in.push_back(T(value(rng)));
        for (int i = 0; i < 2048; ++i)
        {
            T a = lo, b = hi;
            double t = std::uniform_real_distribution<double>(0, 1)(rng);
            in.push_back(T(std::exp2(std::log2(std::fabs(double(a))) * (1 - t) + std::log2(std::fabs(double(b))) * t)) *
                         (a < 0 ? T(-1) : T(1)));
        }
    }
    while (in.size() % 16)
        in.push_back(in.front());
    return in;
}

template <typename T> void RunRepairs(const char* typeName, const std::vector<RepairRow>& rows)
{
    std::ostringstream src;
    src << "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n";
    for (size_t r = 0; r < rows.size(); ++r)
        for (int w : {1, 16})
        {
            std::string vt = std::string(typeName) + (w == 1 ? "" : "16");
            src << "kernel void k" << r << "_" << w << "(global const " << typeName << " *a, global " << typeName
                << " *o, uint n) { for (uint i = 0; i < n / " << w << "; ++i) ";
            if (w == 1)
                src << "o[i] = " << rows[r].fn << "(a[i]); }\n";
            else
                src << "vstore16(" << rows[r].fn << "(vload16(i, a)), i, o); }\n";
        }
    std::string bc = CompileOpenCL(src.str());
    ASSERT_FALSE(bc.empty());
    std::mt19937_64 rng(38);
    std::vector<std::vector<T>> inputs;
    for (const RepairRow& row : rows)
        inputs.push_back(RepairInputs<T>(row, rng));
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        const BuiltinTier& tier = *runnable;
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (size_t r = 0; r < rows.size(); ++r)
            for (int w : {1, 16})
            {
                auto k = reinterpret_cast<void (*)(const T*, T*, unsigned)>(
                    jit.Lookup(("k" + llvm::Twine(r) + "_" + llvm::Twine(w)).str()));
                ASSERT_NE(k, nullptr) << jit.Error();
                const std::vector<T>& in = inputs[r];
                std::vector<T> out(in.size());
                k(in.data(), out.data(), unsigned(in.size()));
                int failures = 0;
                for (size_t i = 0; i < in.size() && failures < 3; ++i)
                {
                    long double ref = rows[r].ref(in[i]);
                    double e = SignedUlpError<T>(out[i], ref);
                    if (!(e <= rows[r].limit))
                    {
                        ++failures;
                        ADD_FAILURE() << tier.suffix << " " << rows[r].fn << "(" << typeName << w << ") of "
                                      << Show(in[i]) << " gives " << Show(out[i]) << ", reference "
                                      << Show(T(ref)) << ": " << e << " ulp > " << rows[r].limit;
                    }
                }
            }
    }
}

long double Tan(long double x) { return tanl(x); }
long double Asinh(long double x) { return asinhl(x); }
long double Log1p(long double x) { return log1pl(x); }
long double Tgamma(long double x) { return tgammal(x); }
long double Lgamma(long double x) { return lgammal(x); }
long double Exp(long double x) { return expl(x); }

TEST(MathRepairs, FloatWindowsAndZeroSigns)
{
    RunRepairs<float>("float", {
        {"tgamma", Tgamma, -47.99, -16.01, 16},
        {"tgamma", Tgamma, -0x1.27fffep+5, -0x1.27fffep+5, 16},
        {"lgamma", Lgamma, 0x1.84c274p+121, 4.08e36, 16},
        {"sinpi", SinPi, 1, 1, 0}, {"sinpi", SinPi, 3, 3, 0}, {"sinpi", SinPi, 8388609, 8388609, 0},
        {"sinpi", SinPi, -5, -5, 0}, {"sinpi", SinPi, -0.0, -0.0, 0},
        {"cospi", CosPi, 0.5, 0.5, 0}, {"cospi", CosPi, -1.5, -1.5, 0}, {"cospi", CosPi, 2.5, 2.5, 0},
        {"tanpi", TanPi, -0.0, -0.0, 0}, {"tanpi", TanPi, 1, 1, 0}, {"tanpi", TanPi, -2, -2, 0},
        {"tanpi", TanPi, 2, 2, 0}, {"tanpi", TanPi, -3, -3, 0},
        // A tiny argument is its own result: +0 is within one ulp of it but
        // has the wrong sign.
        {"tan", Tan, -0x1p-149, -0x1p-149, 0.5}, {"asinh", Asinh, -0x1p-149, -0x1p-149, 0.5},
        {"log1p", Log1p, -0x1p-149, -0x1p-149, 0.5},
        // Negative results below the least denormal are -0.
        {"tgamma", Tgamma, -46.5, -46.5, 16}, {"tgamma", Tgamma, -47.99, -42.01, 16},
    });
}

TEST(MathRepairs, DoubleWindowsAndZeroSigns)
{
    RunRepairs<double>("double", {
        {"exp", Exp, 0x1.62e42fe102c84p+9, 0x1.62e42fefa39efp+9, 3},
        {"exp", Exp, 0x1.62e42fefa39f0p+9, 0x1.62e42fefa39f0p+9, 0},
        {"tgamma", Tgamma, 0x1.573fae561f647p+7, 0x1.573fae561f647p+7, 16},
        {"tgamma", Tgamma, 171.0, 0x1.573fae561f647p+7, 16},
        {"sinpi", SinPi, 1, 1, 0}, {"sinpi", SinPi, 9007199254740991.0, 9007199254740991.0, 0},
        {"cospi", CosPi, 0.5, 0.5, 0}, {"cospi", CosPi, -1.5, -1.5, 0},
        {"tanpi", TanPi, -0.0, -0.0, 0}, {"tanpi", TanPi, 1, 1, 0}, {"tanpi", TanPi, -2, -2, 0},
        {"tanpi", TanPi, -3, -3, 0},
        {"tan", Tan, -0x1p-1074, -0x1p-1074, 0.5}, {"asinh", Asinh, -0x1p-1074, -0x1p-1074, 0.5},
        {"log1p", Log1p, -0x1p-1074, -0x1p-1074, 0.5},
    });
}

/// remquo's quotient bits against an exact reference for operands near the
/// top of the range (where x - remainder overflows), with the sign of x / y,
/// and fract's signed zeros and infinities, at every width.
template <typename T> void RunRemquoAndFract(const char* typeName)
{
    const std::vector<int> widths = {1, 2, 3, 4, 8, 16};
    std::ostringstream src;
    src << "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n";
    for (int w : widths)
    {
        const std::string vt = std::string(typeName) + (w == 1 ? "" : std::to_string(w));
        const std::string it = std::string("int") + (w == 1 ? "" : std::to_string(w));
        auto load = [&](const char* p) {
            return w == 1 ? std::string(p) + "[i]" : "vload" + std::to_string(w) + "(i, " + p + ")";
        };
        auto store = [&](const std::string& v, const char* p) {
            return w == 1 ? std::string(p) + "[i] = " + v : "vstore" + std::to_string(w) + "(" + v + ", i, " + p + ")";
        };
        src << "kernel void rq" << w << "(global const " << typeName << " *x, global const " << typeName
            << " *y, global " << typeName << " *r, global int *q, global " << typeName << " *f, global "
            << typeName << " *ip, uint n) { for (uint i = 0; i < n / " << w << "; ++i) { " << it << " k; " << vt
            << " whole; " << store("remquo(" + load("x") + ", " + load("y") + ", &k)", "r") << "; "
            << store("k", "q") << "; " << store("fract(" + load("x") + ", &whole)", "f") << "; "
            << store("whole", "ip") << "; } }\n";
    }
    std::string bc = CompileOpenCL(src.str());
    ASSERT_FALSE(bc.empty());

    using L = std::numeric_limits<T>;
    std::vector<T> x, y;
    const T top = L::max();
    std::mt19937_64 rng(68);
    std::uniform_real_distribution<double> high(0.5, 1.0), ratio(1.0 / 128, 1.0);
    x.push_back(T(0x1.f0679ep+127));
    y.push_back(T(0x1.1d5688p+127));
    for (int i = 0; i < 94; ++i)
    {
        T a = T(double(top) * high(rng)), b = T(double(a) * ratio(rng));
        x.push_back((i & 1) ? -a : a);
        y.push_back((i & 2) ? -b : b);
    }
    // fract's edge cases ride along (their remquo is checked too).
    for (T v : {T(-0.0), T(0.0), -L::infinity(), L::infinity(), L::quiet_NaN()})
    {
        x.push_back(v);
        y.push_back(T(3));
    }
    while (x.size() % 48)
    {
        x.push_back(x.front());
        y.push_back(y.front());
    }
    const size_t count = x.size();
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        TierJIT jit(*runnable, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (int w : widths)
        {
            auto k = reinterpret_cast<void (*)(const T*, const T*, T*, int*, T*, T*, unsigned)>(
                jit.Lookup((llvm::Twine("rq") + llvm::Twine(w)).str()));
            ASSERT_NE(k, nullptr) << jit.Error();
            std::vector<T> r(count), f(count), ip(count);
            std::vector<int> q(count);
            k(x.data(), y.data(), r.data(), q.data(), f.data(), ip.data(), unsigned(count));
            int failures = 0;
            for (size_t i = 0; i < count && failures < 4; ++i)
            {
                std::ostringstream where;
                where << runnable->suffix << " " << typeName << w << " x=" << Show(x[i]) << " y=" << Show(y[i]);
                const T remainder = std::remainder(x[i], y[i]);
                if (std::isfinite(x[i]))
                {
                    // Exact in long double: the quotient is below 2^8 here.
                    const long double quotient = ((long double)x[i] - remainder) / y[i];
                    const long long n = std::llrint(std::fabs(quotient));
                    const int want = int(n & 127) * (std::signbit(x[i]) != std::signbit(y[i]) ? -1 : 1);
                    if (q[i] != want || !(r[i] == remainder || (std::isnan(r[i]) && std::isnan(remainder))))
                    {
                        ++failures;
                        ADD_FAILURE() << where.str() << ": remquo gives " << Show(r[i]) << " and " << q[i]
                                      << ", not " << Show(remainder) << " and " << want;
                    }
                }
                const T whole = std::floor(x[i]);
                const T fraction = std::isnan(x[i]) ? x[i]
                                   : std::isinf(x[i]) || x[i] == 0 ? std::copysign(T(0), x[i])
                                                                   : std::fmin(x[i] - whole, std::nextafter(T(1), T(0)));
                const bool fractOk = std::isnan(fraction)
                                         ? std::isnan(f[i])
                                         : f[i] == fraction && std::signbit(f[i]) == std::signbit(fraction) &&
                                               (std::isnan(whole) ? std::isnan(ip[i]) : ip[i] == whole && std::signbit(ip[i]) == std::signbit(whole));
                if (!fractOk)
                {
                    ++failures;
                    ADD_FAILURE() << where.str() << ": fract gives " << Show(f[i]) << " and " << Show(ip[i])
                                  << ", not " << Show(fraction) << " and " << Show(whole);
                }
            }
        }
    }
}

TEST(MathRepairs, FloatRemquoQuotientNearTheTopAndFractEdgeCases) { RunRemquoAndFract<float>("float"); }
TEST(MathRepairs, DoubleRemquoQuotientNearTheTopAndFractEdgeCases) { RunRemquoAndFract<double>("double"); }

/// fmod and remainder are exact for every quotient: huge dividends over tiny
/// and denormal divisors, quotients on both sides of where a routine that
/// forms x / y overflows (2^120 in float, 2^1000 in double), denormal
/// operands, remainder's ties to the even quotient and the signs of zero
/// results, at every width and with each case beside the others.
template <typename T> void RunExactRemainders(const char* typeName)
{
    const std::vector<int> widths = {1, 2, 3, 4, 8, 16};
    std::ostringstream src;
    src << "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n";
    for (int w : widths)
    {
        const std::string n = std::to_string(w);
        if (w == 1)
            src << "kernel void rem1(global const " << typeName << " *x, global const " << typeName << " *y, global "
                << typeName << " *f, global " << typeName << " *r, uint n) { for (uint i = 0; i < n; ++i) { "
                << "f[i] = fmod(x[i], y[i]); r[i] = remainder(x[i], y[i]); } }\n";
        else
            src << "kernel void rem" << n << "(global const " << typeName << " *x, global const " << typeName
                << " *y, global " << typeName << " *f, global " << typeName << " *r, uint n) { for (uint i = 0; i < n / "
                << n << "; ++i) { vstore" << n << "(fmod(vload" << n << "(i, x), vload" << n << "(i, y)), i, f); vstore"
                << n << "(remainder(vload" << n << "(i, x), vload" << n << "(i, y)), i, r); } }\n";
    }
    std::string bc = CompileOpenCL(src.str());
    ASSERT_FALSE(bc.empty());

    using L = std::numeric_limits<T>;
    const T top = L::max(), least = L::denorm_min(), bottom = L::min();
    std::vector<T> x, y;
    auto add = [&](T a, T b) {
        for (T sa : {T(1), T(-1)})
            for (T sb : {T(1), T(-1)})
            {
                x.push_back(sa * a);
                y.push_back(sb * b);
            }
    };
    add(top, least);
    add(top, bottom);
    add(top, bottom - least);
    add(top, T(1.5));
    add(top, T(0.1));
    add(least, top);
    add(T(3) * least, T(2) * least);
    add(bottom, T(3) * least);
    add(bottom - least, T(7) * least);
    add(T(1e-3), T(5) * least);
    // Ties: 5 = 2.5 * 2 keeps the even quotient 2, 7 = 3.5 * 2 takes 4; the
    // zero results of 4 / 2 carry the dividend's sign.
    add(T(5), T(2));
    add(T(7), T(2));
    add(T(4), T(2));
    add(T(0), T(3));
    // Quotients of 2^(e + j) around the edge e, over ordinary, small normal
    // and denormal divisors.
    const int edge = sizeof(T) == 4 ? 120 : 1000;
    for (T divisor : {T(1.0625), T(bottom * T(1.5)), T(least * T(5)), std::ldexp(T(1.375), L::min_exponent + 12)})
        for (int j = -2; j <= 2; ++j)
        {
            const T dividend = std::ldexp(T(1.2345), std::ilogb(divisor) + edge + j);
            if (std::isfinite(dividend))
                add(dividend, divisor);
        }
    // Random operands across the whole range, each sign.
    std::mt19937_64 rng(1000);
    const int lowest = L::min_exponent - L::digits, highest = L::max_exponent - 1;
    std::uniform_int_distribution<int> exponent(lowest, highest);
    std::uniform_real_distribution<double> mantissa(1, 2);
    for (int i = 0; i < 256; ++i)
    {
        // The divisor first, each exponent before its mantissa, one draw a
        // statement: a call's arguments come in no fixed order.
        const int divisorExponent = exponent(rng);
        const T divisor = std::ldexp(T(mantissa(rng)), divisorExponent);
        const int dividendExponent = exponent(rng);
        add(std::ldexp(T(mantissa(rng)), dividendExponent), divisor);
    }
    while (x.size() % 48)
    {
        x.push_back(T(5));
        y.push_back(T(3));
    }
    const size_t count = x.size();
    auto same = [](T got, long double want) {
        return std::isnan(want) ? std::isnan(got)
                                : (long double)got == want && std::signbit(got) == std::signbit(want);
    };
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        TierJIT jit(*runnable, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (int w : widths)
        {
            auto k = reinterpret_cast<void (*)(const T*, const T*, T*, T*, unsigned)>(
                jit.Lookup((llvm::Twine("rem") + llvm::Twine(w)).str()));
            ASSERT_NE(k, nullptr) << jit.Error();
            std::vector<T> f(count), r(count);
            k(x.data(), y.data(), f.data(), r.data(), unsigned(count));
            int failures = 0;
            for (size_t i = 0; i < count && failures < 4; ++i)
            {
                // Exact in long double, which holds every T.
                const long double wantF = fmodl(x[i], y[i]), wantR = remainderl(x[i], y[i]);
                if (same(f[i], wantF) && same(r[i], wantR))
                    continue;
                ++failures;
                ADD_FAILURE() << runnable->suffix << " " << typeName << w << " x=" << Show(x[i]) << " y=" << Show(y[i])
                              << ": fmod gives " << Show(f[i]) << " (exact " << Show(T(wantF)) << "), remainder "
                              << Show(r[i]) << " (exact " << Show(T(wantR)) << ")";
            }
        }
    }
}

TEST(MathRepairs, FloatFmodAndRemainderAreExactForEveryQuotient) { RunExactRemainders<float>("float"); }
TEST(MathRepairs, DoubleFmodAndRemainderAreExactForEveryQuotient) { RunExactRemainders<double>("double"); }

//===-- The "__kvlm_" entry points -----------------------------------------===//
//
// The vector-math libraries' entry points the math-library mapping binds
// calls to (kvlm/KvlmEntries.def): the column-0 entry of every catalogue row
// a tier this host runs exports, called from JIT code with its IR signature
// and the tier's convention, over the inputs of its function's math row,
// within the row's claim (default MXCSR: the claims are SLEEF's). Masked
// entries run again with lanes off that hold NaN or garbage: those lanes
// return the source (512-bit entries) or the first argument. Every other
// name the tier exports for the row runs once on the first inputs.

struct KvlmEntry
{
    const libuvk_attr::FunctionDescriptionType* row;
    std::string stem; ///< "sin"
    bool isFloat;
    unsigned lanes;
    bool masked;
    bool pair;   ///< sine and cosine in one result
    bool binary;
    unsigned WidthBits() const { return lanes * (isFloat ? 32 : 64); }
};

const MathRow* FindMathRow(const std::string& name)
{
    for (const MathRow& row : MathTable())
        if (row.name == name)
            return &row;
    return nullptr;
}

std::vector<KvlmEntry> KvlmEntries()
{
    std::vector<KvlmEntry> entries;
    for (const libuvk_attr::FunctionDescriptionType& row :
         libuvk_attr::MathLibraryCatalogue::generated().table(libuvk_attr::CatalogueTable::Kvlm64))
    {
        std::string rest = std::string(row.base_name).substr(7);
        KvlmEntry e{&row, "", row.precision == libuvk_attr::PrecisionSingle, 0, false, false, false};
        if (rest.size() > 5 && rest.compare(rest.size() - 5, 5, "_mask") == 0)
        {
            e.masked = true;
            rest.resize(rest.size() - 5);
        }
        // Float lengths follow the "f"; double lengths are one digit, after
        // stems that may end in digits themselves ("exp2", "expm1").
        size_t digits = e.isFloat ? rest.rfind('f') + 1 : rest.size() - 1;
        e.lanes = unsigned(std::stoul(rest.substr(digits)));
        e.stem = rest.substr(0, digits - (e.isFloat ? 1 : 0));
        e.pair = e.stem == "sincos" || e.stem == "sincospi";
        const MathRow* math = FindMathRow(e.pair ? (e.stem == "sincos" ? "sin" : "sinpi") : e.stem);
        e.binary = math && math->ref2;
        entries.push_back(e);
    }
    return entries;
}

/// The math rows whose references the entry's results meet: one, or sine
/// and cosine.
std::vector<const MathRow*> KvlmReferenceRows(const KvlmEntry& e)
{
    if (e.stem == "sincos")
        return {FindMathRow("sin"), FindMathRow("cos")};
    if (e.stem == "sincospi")
        return {FindMathRow("sinpi"), FindMathRow("cospi")};
    return {FindMathRow(e.stem)};
}

/// void @<wrapper>(ptr a, ptr b, ptr src, ptr mask, ptr out, ptr out2):
/// loads one vector of each argument (the mask as i64 lanes), calls `name`
/// under `cc`, stores the result (a pair's members to out and out2).
std::string KvlmWrapperIR(const KvlmEntry& e, const std::string& wrapper, const std::string& name, unsigned cc)
{
    const std::string T = e.isFloat ? "float" : "double", L = std::to_string(e.lanes);
    const std::string V = "<" + L + " x " + T + ">", R = e.pair ? "{ " + V + ", " + V + " }" : V;
    const std::string IK = e.isFloat ? "i32" : "i64";
    const bool wide = e.WidthBits() >= 512;
    std::ostringstream o;
    o << "define void @" << wrapper << "(ptr %a, ptr %b, ptr %src, ptr %mask, ptr %out, ptr %out2) {\n";
    o << "  %x0 = load " << V << ", ptr %a, align 1\n";
    if (e.binary)
        o << "  %x1 = load " << V << ", ptr %b, align 1\n";
    std::string args;
    if (e.masked)
    {
        o << "  %m64 = load <" << L << " x i64>, ptr %mask, align 1\n";
        if (wide)
        {
            o << "  %m = icmp ne <" << L << " x i64> %m64, zeroinitializer\n";
            o << "  %s0 = load " << V << ", ptr %src, align 1\n";
            if (e.pair)
            {
                o << "  %src1 = getelementptr " << T << ", ptr %src, i64 " << L << "\n";
                o << "  %s1 = load " << V << ", ptr %src1, align 1\n";
                o << "  %sp0 = insertvalue " << R << " poison, " << V << " %s0, 0\n";
                o << "  %s = insertvalue " << R << " %sp0, " << V << " %s1, 1\n";
            }
            args = R + (e.pair ? " %s" : " %s0") + ", <" + L + " x i1> %m, ";
        }
        else if (e.isFloat)
        {
            o << "  %m = trunc <" << L << " x i64> %m64 to <" << L << " x i32>\n";
        }
    }
    args += V + " %x0";
    if (e.binary)
        args += ", " + V + " %x1";
    if (e.masked && !wide)
        args += ", <" + L + " x " + IK + "> " + (e.isFloat ? "%m" : "%m64");
    o << "  %r = call cc" << cc << " " << R << " @" << name << "(" << args << ")\n";
    if (e.pair)
    {
        o << "  %r0 = extractvalue " << R << " %r, 0\n  %r1 = extractvalue " << R << " %r, 1\n";
        o << "  store " << V << " %r0, ptr %out, align 1\n  store " << V << " %r1, ptr %out2, align 1\n";
    }
    else
    {
        o << "  store " << V << " %r, ptr %out, align 1\n";
    }
    o << "  ret void\n}\n";
    o << "declare cc" << cc << " " << R << " @" << name << "(";
    std::string types;
    if (e.masked && wide)
        types = R + ", <" + L + " x i1>, ";
    types += V;
    if (e.binary)
        types += ", " + V;
    if (e.masked && !wide)
        types += ", <" + L + " x " + IK + ">";
    o << types << ")\n";
    return o.str();
}

using KvlmWrapper = void (*)(const void*, const void*, const void*, const int64_t*, void*, void*);

/// Calls the wrapper over whole vectors of the inputs.
template <typename T>
void RunKvlmWrapper(KvlmWrapper w, const KvlmEntry& e, const std::vector<T>& a, const std::vector<T>& b,
                    const std::vector<T>& src, const std::vector<int64_t>& mask, std::vector<T>& out,
                    std::vector<T>& out2, size_t count)
{
    std::vector<T> pairSource(2 * e.lanes);
    for (size_t i = 0; i + e.lanes <= count; i += e.lanes)
    {
        const T* s = src.data() + i;
        if (e.pair)
        {
            // Both members of the source: the same values.
            std::copy(s, s + e.lanes, pairSource.begin());
            std::copy(s, s + e.lanes, pairSource.begin() + e.lanes);
            s = pairSource.data();
        }
        w(a.data() + i, b.data() + i, s, mask.data() + i, out.data() + i, out2.data() + i);
    }
}

template <typename T>
long double KvlmReference(const MathRow& row, T x, T y)
{
    if (row.ref2 == nextafterl)
        return NextAfter<T>(x, y);
    return row.ref1 ? row.ref1(x) : row.ref2(x, y);
}

/// Checks one entry's results against its rows; returns the failures.
/// `worst` gets the largest error seen.
template <typename T>
int CheckKvlmResults(const std::string& what, const KvlmEntry& e, const std::vector<T>& a,
                     const std::vector<T>& b, const std::vector<int64_t>& mask, const std::vector<T>& out,
                     const std::vector<T>& out2, size_t count, int failures, double& worst)
{
    std::vector<const MathRow*> rows = KvlmReferenceRows(e);
    for (size_t k = 0; k < rows.size(); ++k)
        for (size_t i = 0; i < count; ++i)
        {
            if (!mask[i])
                continue;
            const T got = k ? out2[i] : out[i];
            const long double ref = KvlmReference<T>(*rows[k], a[i], b[i]);
            double err = CaseError<T>(*rows[k], got, ref, ref, false);
            worst = std::max(worst, std::isnan(err) ? INFINITY : err);
            if (!(err <= e.row->max_error) && failures < 3)
            {
                ++failures;
                ADD_FAILURE() << what << (rows.size() > 1 ? (k ? " (cosine)" : " (sine)") : "") << ": input "
                              << Show(a[i]) << (e.binary ? ", " + Show(b[i]) : std::string()) << " gives "
                              << Show(got) << ", reference " << (double)ref << ", " << err << " ulp > claim "
                              << e.row->max_error;
            }
        }
    return failures;
}

template <typename T> void RunKvlmEntries(bool isFloat)
{
    std::vector<KvlmEntry> entries;
    for (const KvlmEntry& e : KvlmEntries())
        if (e.isFloat == isFloat)
            entries.push_back(e);
    ASSERT_FALSE(entries.empty());
    std::mt19937_64 rng(20260101);
    // Inputs per stem, shared by its widths and tiers.
    std::map<std::string, Inputs<T>> inputs;
    for (const KvlmEntry& e : entries)
        if (!inputs.count(e.stem))
        {
            const MathRow* row = KvlmReferenceRows(e).front();
            ASSERT_NE(row, nullptr) << "no math row for " << e.stem;
            inputs[e.stem] = MakeInputs<T>(*row, e.binary, rng);
        }

    for (const BuiltinTier& tier : AllTiers())
    {
        std::string why;
        if (!HostRunsTier(tier, why))
        {
            std::cout << "[ SKIPPED ] __kvlm_ " << (isFloat ? "float" : "double") << " entries on " << why << "\n";
            continue;
        }
        // One wrapper per exported name of every row.
        struct Call
        {
            const KvlmEntry* entry;
            std::string name, wrapper;
            bool generic;
        };
        std::vector<Call> calls;
        std::string ir = "target triple = \"x86_64-unknown-linux-gnu\"\n";
        for (const KvlmEntry& e : entries)
            for (int column = 0; column < libuvk_attr::kvlm_naming::NumColumns; ++column)
            {
                if (!libuvk_attr::kvlm_naming::tierExportsColumn(tier.suffix, column, e.WidthBits()))
                    continue;
                std::string name = e.row->variants[column];
                bool seen = false;
                for (const Call& c : calls)
                    seen |= c.name == name;
                if (seen)
                    continue;
                std::string wrapper = std::string("w").append(std::to_string(calls.size()));
                ir += KvlmWrapperIR(e, wrapper, name, tier.callingConv);
                calls.push_back({&e, name, wrapper, column == 0});
            }
        auto ctx = std::make_unique<llvm::LLVMContext>();
        llvm::SMDiagnostic err;
        auto module = llvm::parseAssemblyString(ir, err, *ctx);
        ASSERT_TRUE(module) << err.getMessage().str();
        TierJIT jit(tier, std::move(module), std::move(ctx));
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (const Call& c : calls)
        {
            const KvlmEntry& e = *c.entry;
            const std::string what = tier.suffix + " " + c.name;
            auto w = reinterpret_cast<KvlmWrapper>(jit.Lookup(c.wrapper));
            ASSERT_NE(w, nullptr) << what << ": " << jit.Error();
            const Inputs<T>& in = inputs.at(e.stem);
            // Aliases of an entry once, on the first inputs.
            const size_t count = c.generic ? in.a.size() : 48;
            std::vector<T> out(in.a.size()), out2(in.a.size()), src(in.a.size(), T(42));
            std::vector<int64_t> allOn(in.a.size(), -1);
            RunKvlmWrapper<T>(w, e, in.a, in.b, src, allOn, out, out2, count);
            double worst = 0;
            int failures = CheckKvlmResults<T>(what, e, in.a, in.b, allOn, out, out2, count, 0, worst);
            // The full sweep reports each entry's worst error beside its claim.
            if (c.generic && SampleCount() > 3 * 1024)
                std::cout << "[  WORST  ] " << what << " " << worst << " ulp, claim " << e.row->max_error << "\n";
            if (!e.masked || !c.generic)
                continue;
            // Lanes off hold NaN or garbage and return the pass-through.
            std::vector<T> a = in.a, b = in.b;
            std::vector<int64_t> mask(a.size());
            for (size_t i = 0; i < a.size(); ++i)
            {
                mask[i] = i % 3 == 1 ? 0 : -1;
                src[i] = T(i % 97) + T(0.5);
                if (!mask[i])
                {
                    a[i] = i % 2 ? std::numeric_limits<T>::quiet_NaN() : FloatTraits<T>::FromBits(rng());
                    b[i] = FloatTraits<T>::FromBits(rng());
                }
            }
            RunKvlmWrapper<T>(w, e, a, b, src, mask, out, out2, a.size());
            failures = CheckKvlmResults<T>(what + " masked", e, a, b, mask, out, out2, a.size(), failures, worst);
            const bool wide = e.WidthBits() >= 512;
            for (size_t i = 0; i < a.size() && failures < 3; ++i)
            {
                if (mask[i])
                    continue;
                const T through = wide ? src[i] : a[i];
                for (const T got : {out[i], e.pair ? out2[i] : out[i]})
                    if (ToBits(got) != ToBits(through))
                    {
                        ++failures;
                        ADD_FAILURE() << what << ": off lane " << i << " gives " << Show(got)
                                      << ", not the pass-through " << Show(through);
                    }
            }
        }
    }
}

TEST(MathKvlmEntries, FloatEntriesMeetTheirClaims) { RunKvlmEntries<float>(true); }

TEST(MathKvlmEntries, DoubleEntriesMeetTheirClaims) { RunKvlmEntries<double>(false); }

/// a * b + c of halves rounded once to half (to nearest, ties to even): the
/// product is exact in double, the sum's error is kept by two-sum and breaks
/// the ties of the rounded sum.
_Float16 ExactHalfFma(_Float16 a, _Float16 b, _Float16 c)
{
    const double p = double(a) * double(b), q = double(c);
    const double sum = p + q;
    if (!std::isfinite(sum))
        return _Float16(sum);
    const double bp = sum - q, error = (p - bp) + (q - (sum - bp));
    _Float16 h = _Float16(sum);
    if (error == 0 || double(h) == sum || !std::isfinite(double(h)))
        return h;
    // The half on the other side of the sum: one step of the representation.
    uint16_t bits;
    std::memcpy(&bits, &h, 2);
    const bool away = (double(h) < sum) == (double(h) >= 0);
    bits = uint16_t(away ? bits + 1 : bits - 1);
    _Float16 other;
    std::memcpy(&other, &bits, 2);
    // Only a sum just at the midpoint of two halves can round the other way.
    if ((double(h) + double(other)) / 2 != sum)
        return h;
    return (error > 0) == (double(other) > double(h)) ? other : h;
}

// Products of random halves of every binade (normal and subnormal) with
// addends near their negation, where a second rounding would show, at width
// 1 and 16: fma rounds once, mad (computed in float) stays within one ulp.
TEST(MathHalf, FmaRoundsOnceAndMadStaysWithinAnUlpOfIt)
{
    std::string bc = CompileOpenCL(
        "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
        "kernel void f1(global const half *a, global const half *b, global const half *c, global half *o, uint n)"
        " { for (uint i = 0; i < n; ++i) o[i] = fma(a[i], b[i], c[i]); }\n"
        "kernel void m1(global const half *a, global const half *b, global const half *c, global half *o, uint n)"
        " { for (uint i = 0; i < n; ++i) o[i] = mad(a[i], b[i], c[i]); }\n"
        "kernel void f16(global const half *a, global const half *b, global const half *c, global half *o, uint n)"
        " { for (uint i = 0; i < n / 16; ++i) vstore16(fma(vload16(i, a), vload16(i, b), vload16(i, c)), i, o); }\n"
        "kernel void m16(global const half *a, global const half *b, global const half *c, global half *o, uint n)"
        " { for (uint i = 0; i < n / 16; ++i) vstore16(mad(vload16(i, a), vload16(i, b), vload16(i, c)), i, o); }\n");
    ASSERT_FALSE(bc.empty());
    std::mt19937 rng(16);
    auto random = [&] {
        uint16_t bits = uint16_t(rng());
        while ((bits & 0x7C00) == 0x7C00) // no infinities or NaNs
            bits = uint16_t(rng());
        _Float16 h;
        std::memcpy(&h, &bits, 2);
        return h;
    };
    std::vector<_Float16> a, b, c;
    // Sums just off a midpoint of two halves, whose float rounding lands on
    // the midpoint: (1 + 2^-10) 2^-12 * (1 - 2^-10) 2^-13 = 2^-25 - 2^-45,
    // added to 513 2^-24 (half's subnormal range) and to 1 + 2^-10 (the
    // product scaled up to the normal range), each sign.
    for (double scale : {1.0, 0x1p14})
        for (double sign : {1.0, -1.0})
        {
            a.push_back(_Float16(sign * (1 + 0x1p-10) * 0x1p-12 * scale));
            b.push_back(_Float16((1 - 0x1p-10) * 0x1p-13));
            c.push_back(_Float16(sign * (scale == 1 ? 513 * 0x1p-24 : 1 + 0x1p-10)));
        }
    for (int i = int(a.size()); i < 1 << 15; ++i)
    {
        a.push_back(random());
        b.push_back(random());
        // Every other addend cancels most of the product.
        c.push_back(i % 2 ? _Float16(-(double(a.back()) * double(b.back()))) : random());
    }
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        const BuiltinTier& tier = *runnable;
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (const char* name : {"f1", "m1", "f16", "m16"})
        {
            using Kernel = void (*)(const _Float16*, const _Float16*, const _Float16*, _Float16*, unsigned);
            auto k = reinterpret_cast<Kernel>(jit.Lookup(name));
            ASSERT_NE(k, nullptr) << jit.Error();
            std::vector<_Float16> out(a.size());
            k(a.data(), b.data(), c.data(), out.data(), unsigned(a.size()));
            const bool exact = name[0] == 'f';
            int failures = 0;
            for (size_t i = 0; i < a.size() && failures < 3; ++i)
            {
                const _Float16 ref = ExactHalfFma(a[i], b[i], c[i]);
                bool ok = out[i] == ref || (std::isnan(float(ref)) && std::isnan(float(out[i])));
                // One ulp of half at the reference: 2^(exponent - 10), at
                // least the subnormal step 2^-24.
                const double halfUlp =
                    std::ldexp(1.0, std::max(std::ilogb(std::fabs(double(ref)) + 0x1p-30), -14) - 10);
                if (!exact && !ok && std::isfinite(float(ref)))
                    ok = std::fabs(double(out[i]) - double(ref)) <= halfUlp;
                if (!ok)
                {
                    ++failures;
                    ADD_FAILURE() << tier.suffix << " " << name << "(" << double(a[i]) << ", " << double(b[i])
                                  << ", " << double(c[i]) << ") = " << double(out[i]) << ", exact " << double(ref);
                }
            }
        }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
