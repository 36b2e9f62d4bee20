//===- GeometricTest.cpp - Geometric built-ins against long double --------===//
//
// length, distance, normalize, dot, cross and fast_length of float and double
// vectors of 1 to 4 components, on every tier this host runs, within OpenCL
// C 3.0's bounds: inputs spread over the exponent range, with vectors whose
// squares overflow or underflow although the result does not.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"
#include "FloatCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{
namespace
{

// Generates OpenCL source with a kernel per function and width, compiles it once per element type
// and runs the result on each runnable tier through a TierJIT. The table in Rows is shared:
// Kernels writes kernels from it, and RunGeometric walks the same rows and widths to look them up,
// so the two must agree on names, combinations and output layout. Results are compared with long
// double references, by ulps or by an absolute tolerance. RunGeometricSpecials is a separate path
// with kernels of its own, which checks NaN, infinity and signed zero without a tolerance.
enum class Geo
{
    Length, Distance, Normalize, Dot, Cross, FastLength
};

struct GeoRow
{
    Geo fn;
    const char* name;
    /// The bound for n components: ulps (a + b n), or for dot and cross a
    /// multiple of max^2 epsilon.
    double floatA, floatB, doubleA, doubleB;
};

const std::vector<GeoRow>& Rows()
{
    // RunGeometric evaluates a + b n: length of a float4 gets 2.75 + 0.5 * 4 = 4.75 ulps, of a
    // double4 5.5 + 1 * 4 = 9.5.
    static const std::vector<GeoRow> rows = {
        {Geo::Length, "length", 2.75, 0.5, 5.5, 1},
        {Geo::Distance, "distance", 2.5, 2, 5.5, 2},
        {Geo::Normalize, "normalize", 2, 1, 4.5, 1},
        {Geo::Dot, "dot", -1, 2, -1, 2},
        {Geo::Cross, "cross", 3, 0, 3, 0},
        {Geo::FastLength, "fast_length", 8191.5, 1, 8191.5, 1},
    };
    return rows;
}

std::vector<int> Widths(Geo fn)
{
    // OpenCL C declares cross for 3 and 4 components only; another width would fail to compile,
    // and with it the one program that holds all the kernels.
    if (fn == Geo::Cross)
        return {3, 4};
    return {1, 2, 3, 4};
}

/// fast_length is declared for float only.
bool Applies(const GeoRow& row, const std::string& type) { return row.fn != Geo::FastLength || type == "float"; }

std::string VecType(const char* t, int n) { return n == 1 ? std::string(t) : std::string(t) + std::to_string(n); }

// A kernel is named k_ + function + width, such as k_length3, and RunGeometric rebuilds that
// string for its lookup. The one-operand functions take b as well, so a single function pointer
// type serves every kernel.
std::string Kernels(const char* t)
{
    std::ostringstream o;
    o << "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n";
    for (const GeoRow& row : Rows())
        for (int n : Widths(row.fn))
        {
            if (!Applies(row, t))
                continue;
            std::string vt = VecType(t, n);
            // vloadn(i, p) reads from p + i * n, so 3-component vectors lie three elements apart
            // in memory, although a float3 variable takes the space of four.
            auto load = [&](const char* p) {
                return n == 1 ? std::string(p) + "[i]" : "vload" + std::to_string(n) + "(i, " + p + ")";
            };
            o << "kernel void k_" << row.name << n << "(global const " << t << " *a, global const " << t
              << " *b, global " << t << " *o, uint cnt) { for (uint i = 0; i < cnt; ++i) { " << vt
              << " x = " << load("a") << ", y = " << load("b") << "; ";
            bool vectorResult = row.fn == Geo::Normalize || row.fn == Geo::Cross;
            std::string call = std::string(row.name) + (row.fn == Geo::Distance || row.fn == Geo::Dot ||
                                                                 row.fn == Geo::Cross
                                                             ? "(x, y)"
                                                             : "(x)");
            // A scalar result goes to the first slot of its group of n, so the results of vector i
            // start at o[i * n] for every function. For dot at width 4, vector 2 writes o[8] and
            // leaves o[9] to o[11] alone. At n = 1 normalize takes the scalar branch, as there is
            // no vstore1.
            if (vectorResult && n > 1)
                o << "vstore" << n << "(" << call << ", i, o); } }\n";
            else
                o << "o[i * " << n << "] = " << call << "; } }\n";
        }
    return o.str();
}

template <typename T> std::vector<T> Inputs(size_t count, int n, std::mt19937_64& rng)
{
    using L = std::numeric_limits<T>;
    std::vector<T> v(count * n);
    std::uniform_real_distribution<double> mant(-1, 1);
    int emax = L::max_exponent, emin = L::min_exponent;
    for (size_t i = 0; i < count; ++i)
    {
        // One exponent per vector, near it for every component: results stay
        // meaningful; every tenth vector spreads its components widely.
        int e = int(rng() % unsigned(emax - emin)) + emin;
        if (i % 4 == 0)
            e = int(rng() % 20) - 10;
        // For float these are exponents 125 to 127: a component near 2^126 squares to 2^252, past
        // the range, while a length near 2^126 is still representable.
        if (i % 16 == 1)
            e = emax - 1 - int(rng() % 3); // squares overflow
        // For float digits / 2 is 12, giving exponents -113 to -111. Squares near 2^-224 vanish
        // below the least denormal 2^-149, yet a length near 2^-112 is a normal number.
        if (i % 16 == 2)
            e = emin + int(rng() % 3) + L::digits / 2; // squares underflow
        for (int k = 0; k < n; ++k)
        {
            // The spread lowers each component by 0 to 39 binary places on its own. The clamp to
            // emin below still lets denormals through: the least normal number is 2^(emin - 1), so
            // a mantissa under one half falls below it.
            int ek = i % 10 == 3 ? e - int(rng() % 40) : e;
            v[i * n + k] = T(std::ldexp(mant(rng), std::max(ek, emin)));
        }
    }
    return v;
}

template <typename T> void RunGeometric(const char* typeName)
{
    std::string bc = CompileOpenCL(Kernels(typeName));
    ASSERT_FALSE(bc.empty());
    const size_t count = 4096;
    // The fixed seed makes runs repeatable, but the generator is not restarted per tier: tiers see
    // different inputs, and a changed row or an extra draw in Inputs shifts all the data after it.
    std::mt19937_64 rng(38038);
    const long double eps = std::numeric_limits<T>::epsilon();
    const bool isFloat = sizeof(T) == 4;
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        const BuiltinTier& tier = *runnable;
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (const GeoRow& row : Rows())
            for (int n : Widths(row.fn))
            {
                if (!Applies(row, typeName))
                    continue;
                // This type must match the signature Kernels writes, two inputs, the output and a
                // 32-bit count. The cast hides a mismatch from the compiler, so change both
                // together.
                auto k = reinterpret_cast<void (*)(const T*, const T*, T*, unsigned)>(
                    jit.Lookup("k_" + std::string(row.name) + std::to_string(n)));
                ASSERT_NE(k, nullptr) << jit.Error();
                std::vector<T> a = Inputs<T>(count, n, rng), b = Inputs<T>(count, n, rng);
                // distance: b near a in half the cases, so the difference cancels.
                for (size_t i = 0; i < count; i += 2)
                    for (int c = 0; c < n; ++c)
                        b[i * n + c] = a[i * n + c] * T(1 + (c + 1) * 1e-3);
                // Fresh and zeroed for each kernel, so results of the previous one cannot pass for
                // this one's.
                std::vector<T> o(count * n);
                k(a.data(), b.data(), o.data(), unsigned(count));
                double bound = isFloat ? row.floatA + row.floatB * n : row.doubleA + row.doubleB * n;
                int failures = 0;
                // Three recorded failures end the check of a kernel. The count is tested once per
                // vector, so a single vector can still add one failure per component.
                for (size_t i = 0; i < count && failures < 3; ++i)
                {
                    const T* x = &a[i * n];
                    const T* y = &b[i * n];
                    // These sums need a long double with a wider exponent range than T. Squares of
                    // large doubles reach about 2^2046, which overflows double but fits the 80-bit
                    // x87 format.
                    long double sx = 0, sd = 0, dotv = 0, maxAbs = 0;
                    for (int c = 0; c < n; ++c)
                    {
                        sx += (long double)x[c] * x[c];
                        long double d = (long double)x[c] - y[c];
                        sd += d * d;
                        dotv += (long double)x[c] * y[c];
                        maxAbs = std::max({maxAbs, fabsl(x[c]), fabsl(y[c])});
                    }
                    std::vector<long double> want;
                    std::vector<double> limit;
                    switch (row.fn)
                    {
                    case Geo::Length:
                    case Geo::FastLength:
                        want = {sqrtl(sx)};
                        limit = {bound};
                        break;
                    case Geo::Distance:
                        want = {sqrtl(sd)};
                        limit = {bound};
                        break;
                    case Geo::Normalize:
                        // A zero vector is its own reference, which avoids 0 / 0 and demands that
                        // normalize return zeros.
                        for (int c = 0; c < n; ++c)
                            want.push_back(sx == 0 ? (long double)x[c] : x[c] / sqrtl(sx));
                        limit.assign(n, bound);
                        break;
                    case Geo::Dot:
                    // Products can cancel, which makes ulps of the result a poor measure: (1, 1)
                    // dot (1, -1) is 0 though each product has magnitude 1. The tolerance
                    // therefore scales with the largest component. For a float4 dot with maxAbs =
                    // 2 it is 4 * 7 * 2^-23, about 3.3e-6, plus 12 least denormals.
                    case Geo::Cross: {
                        // Each rounding may also lose what lies below the
                        // least denormal.
                        long double abs = maxAbs * maxAbs * (row.fn == Geo::Dot ? (2 * n - 1) : 3) * eps +
                                          3 * n * (long double)std::numeric_limits<T>::denorm_min();
                        if (row.fn == Geo::Dot)
                            want = {dotv};
                        else
                        {
                            want = {(long double)x[1] * y[2] - (long double)x[2] * y[1],
                                    (long double)x[2] * y[0] - (long double)x[0] * y[2],
                                    (long double)x[0] * y[1] - (long double)x[1] * y[0]};
                            // The fourth component of a 4-wide cross is defined as 0, so it is
                            // checked like the others.
                            if (n == 4)
                                want.push_back(0);
                        }
                        // An absolute bound: -1 marks it below.
                        limit.assign(want.size(), -double(abs));
                        break;
                    }
                    }
                    for (size_t c = 0; c < want.size(); ++c)
                    {
                        T got = o[i * n + c];
                        bool ok;
                        double err;
                        // The sign of a limit tells its kind: ulp limits are positive, while dot
                        // and cross store their absolute tolerance negated, 0.5 as -0.5.
                        if (limit[c] < 0 || (limit[c] == 0 && row.fn == Geo::Cross))
                        {
                            // For float components near 2^126 the tolerance is around 2^230, far
                            // past the largest float, so such dot and cross results are skipped.
                            // For double it may already have become infinite in the limit, which
                            // the finite test catches.
                            long double allowed = -limit[c];
                            // A bound past the range is not checked.
                            if (!std::isfinite((double)allowed) || allowed > std::numeric_limits<T>::max())
                                continue;
                            err = double(fabsl((long double)got - want[c]));
                            // An infinite result passes where the reference itself exceeds the
                            // range of T. Otherwise an infinity has an infinite error and a NaN
                            // compares false, so both fail.
                            ok = err <= allowed || (std::isinf(got) && fabsl(want[c]) > std::numeric_limits<T>::max());
                            // For the message the error becomes a multiple of the tolerance, 2
                            // meaning twice what is allowed; the verdict must be taken before
                            // this.
                            err /= double(allowed ? allowed : 1);
                        }
                        else
                        {
                            err = UlpError<T>(got, want[c]);
                            ok = err <= limit[c];
                        }
                        if (!ok)
                        {
                            ++failures;
                            std::ostringstream in;
                            for (int j = 0; j < n; ++j)
                                in << (j ? ", " : "") << Show(x[j]);
                            in << " | ";
                            for (int j = 0; j < n; ++j)
                                in << (j ? ", " : "") << Show(y[j]);
                            ADD_FAILURE() << tier.suffix << " " << row.name << "(" << typeName << n << ") of " << in.str()
                                          << ": component " << c << " is " << Show(got) << ", reference "
                                          << (double)want[c] << " (error " << err << ", bound " << limit[c] << ")";
                        }
                    }
                }
            }
    }
}

/// OpenCL C's special values of the geometric functions at every width:
/// a NaN component makes length and distance NaN unless another component
/// is infinite (then +inf), and normalize all NaN; an infinite component
/// normalizes to a unit vector of its signs; zero vectors stay as they are.
template <typename T> void RunGeometricSpecials(const std::string& t)
{
    // Kernels s1 to s4 each handle one vector and pack all results into o: the length, the
    // distance from the origin, which must equal it, and from o[2] on the normalized vector.
    std::ostringstream o;
    o << "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n";
    for (int n : {1, 2, 3, 4})
    {
        std::string vt = VecType(t.c_str(), n);
        std::string load = n == 1 ? "a[0]" : "vload" + std::to_string(n) + "(0, a)";
        o << "kernel void s" << n << "(global const " << t << " *a, global " << t << " *o) { " << vt << " x = " << load
          << "; o[0] = length(x); o[1] = distance(x, (" << vt << ")(0)); " << vt << " u = normalize(x); ";
        if (n == 1)
            o << "o[2] = u; }\n";
        else
            o << "vstore" << n << "(u, 0, o + 2); }\n";
    }
    std::string bc = CompileOpenCL(o.str());
    ASSERT_FALSE(bc.empty());
    const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
    struct Case
    {
        std::vector<T> x; // the first n components are used
        T length;         // NaN for NaN
        // For the infinite case the signs of the infinities, still to be divided by the square
        // root of their number; otherwise the exact expected vector.
        std::vector<T> unit;
    };
    const std::vector<Case> cases = {
        {{nan, 0, 0, 0}, nan, {nan, nan, nan, nan}},
        {{0, nan, 1, 2}, nan, {nan, nan, nan, nan}},
        {{nan, -inf, 0, 0}, inf, {nan, nan, nan, nan}},
        {{-inf, 3, inf, 0}, inf, {-1, 0, 1, 0}},
        {{-0.0, 0, -0.0, 0}, 0, {-0.0, 0, -0.0, 0}},
    };
    for (const BuiltinTier* runnable : RunnableTiers())
    {
        TierJIT jit(*runnable, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (int n : {1, 2, 3, 4})
        {
            auto k = reinterpret_cast<void (*)(const T*, T*)>(jit.Lookup((llvm::Twine("s") + llvm::Twine(n)).str()));
            ASSERT_NE(k, nullptr) << jit.Error();
            for (const Case& c : cases)
            {
                // The components that decide the case must be among the n used.
                bool hasNaN = false, hasInf = false;
                for (int i = 0; i < n; ++i)
                {
                    hasNaN |= std::isnan(c.x[i]);
                    hasInf |= std::isinf(c.x[i]);
                }
                const bool nanCase = std::isnan(c.length), infCase = std::isinf(c.length);
                // A case applies at width n only if its first n components already give the listed
                // length. {0, nan, 1, 2} is skipped at n = 1, where just the 0 is used, and so is
                // {nan, -inf, 0, 0}, where the NaN alone would not give inf.
                if (nanCase != (hasNaN && !hasInf) || infCase != hasInf)
                    continue;
                // Two scalar results and up to four components; a narrower kernel leaves the tail
                // unset, and the checks read no further than out[1 + n].
                T out[6];
                k(c.x.data(), out);
                std::ostringstream where;
                where << runnable->suffix << " " << t << n << " case " << (&c - cases.data());
                for (int r : {0, 1})
                {
                    if (nanCase)
                        EXPECT_TRUE(std::isnan(out[r])) << where.str() << " result " << r << " " << out[r];
                    else
                        EXPECT_EQ(out[r], c.length) << where.str() << " result " << r;
                }
                // Infinite components become a unit vector of their signs,
                // which is then normalized as any other.
                T infinities = 0;
                for (int i = 0; i < n; ++i)
                    infinities += std::isinf(c.x[i]) ? 1 : 0;
                for (int i = 0; i < n; ++i)
                {
                    // NaN is tested first because in normalize it outranks infinity, unlike in
                    // length. {-inf, 3, inf, 0} at n = 3 holds two infinities, so (-1/sqrt(2), 0,
                    // 1/sqrt(2)) is expected; at n = 1 it is -1.
                    const T want = hasNaN ? nan : hasInf ? c.unit[i] / std::sqrt(infinities) : c.unit[i];
                    // NaN equals nothing, itself included, so it needs a test of its own. The
                    // other branch also compares sign bits, since -0.0 == 0 holds and would hide a
                    // lost sign.
                    if (std::isnan(want))
                        EXPECT_TRUE(std::isnan(out[2 + i])) << where.str() << " component " << i;
                    else
                        EXPECT_TRUE(out[2 + i] == want && std::signbit(out[2 + i]) == std::signbit(want))
                            << where.str() << " component " << i << " " << out[2 + i];
                }
            }
        }
    }
}

TEST(Geometric, FloatNaNsAndInfinitiesFollowTheEdgeCases) { RunGeometricSpecials<float>("float"); }
TEST(Geometric, DoubleNaNsAndInfinitiesFollowTheEdgeCases) { RunGeometricSpecials<double>("double"); }

TEST(Geometric, FloatWithinTheOpenCLBoundsWithoutSpuriousOverflow) { RunGeometric<float>("float"); }
TEST(Geometric, DoubleWithinTheOpenCLBoundsWithoutSpuriousOverflow) { RunGeometric<double>("double"); }

} // namespace
} // namespace Zemyx::OpenCL::Tests
