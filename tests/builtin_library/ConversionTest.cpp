//===- ConversionTest.cpp - convert_<type>[_sat][_mode] are exact ---------===//
//
// Every source and destination type, with and without saturation, in every
// rounding mode, scalar and 4-wide, against a host reference that rounds the
// exact value in the asked direction. Runs on the narrowest and the widest
// tier this host has (the conversions live in the shared file).
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"
#include "FloatCompare.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{
namespace
{

// One OpenCL scalar type. `name` is spliced into the kernel source and the kernel names; `size`,
// in bytes, and the flags tell Read, Reference and Inputs how to treat raw element bytes. isSigned
// is consulted only once isFloat has been ruled out.
struct ScalarType
{
    const char* name;
    unsigned size;
    bool isFloat;
    bool isSigned;
};

// The order matters to the test: it builds one input buffer per entry and later finds a source
// type's buffer by the same index.
const std::vector<ScalarType>& Types()
{
    static const std::vector<ScalarType> types = {
        {"char", 1, false, true},  {"uchar", 1, false, false}, {"short", 2, false, true},
        {"ushort", 2, false, false}, {"int", 4, false, true},  {"uint", 4, false, false},
        {"long", 8, false, true},  {"ulong", 8, false, false}, {"half", 2, true, true},
        {"float", 4, true, true},  {"double", 8, true, true},
    };
    return types;
}

// Indexed by the mode number that also appears in the kernel names. The empty suffix means
// truncation for floating to integer and rounding to nearest when the destination is floating, and
// Reference handles it that way.
const char* const kModes[] = {"", "_rte", "_rtz", "_rtp", "_rtn"};

// Decodes one element into long double, whose 64-bit significand on x86 holds each of these types
// exactly, 64-bit integers included, so the comparisons lose nothing.
long double Read(const ScalarType& t, const uint8_t* p)
{
    if (t.isFloat)
    {
        if (t.size == 2)
        {
            _Float16 h;
            std::memcpy(&h, p, 2);
            return h;
        }
        if (t.size == 4)
        {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    uint64_t u = 0;
    std::memcpy(&u, p, t.size);
    // Sign-extends a narrow integer by hand: the char byte 0x80 is read as u = 0x80, its top bit
    // is set, and filling bits 8 to 63 gives -128. The size test keeps the shift below 64, which
    // would be undefined.
    if (t.isSigned && t.size < 8 && (u >> (t.size * 8 - 1)))
        u |= ~uint64_t(0) << (t.size * 8);
    return t.isSigned ? (long double)(int64_t)u : (long double)u;
}

/// v rounded to floating type T in `mode` (rounding to nearest, then one step
/// toward the asked side when the result lies on the wrong one).
template <typename T> long double RoundTo(long double v, const std::string& mode)
{
    if (std::isnan(v))
        return v;
    T r = static_cast<T>(v);
    if constexpr (sizeof(T) == 2)
    {
        // The host converts long double to half through float, which can
        // round twice: pick the nearest neighbour (ties to even) exactly.
        // Infinity stands for 2^16, the next power past the largest half.
        auto value = [](T x) { return std::isinf((float)x) ? copysignl(65536.0L, (float)x) : (long double)x; };
        // Both neighbours are taken from the initial cast before the loop may change r, while dr
        // is recomputed on each pass. For v = 65520 the cast gives infinity, counted as 65536;
        // 65504 is equally far (16), but its last bit is odd, so infinity stays.
        for (T c : {NextAfter<T>(r, T(-INFINITY)), NextAfter<T>(r, T(INFINITY))})
        {
            long double dc = fabsl(value(c) - v), dr = fabsl(value(r) - v);
            uint16_t cb;
            std::memcpy(&cb, &c, 2);
            if (dc < dr || (dc == dr && (cb & 1) == 0))
                r = c;
        }
    }
    // A step is taken only if the nearest value overshot the asked side, so exact values stay put.
    // 16777217 as float first gives the tie 16777216: _rtp moves up to 16777218, while _rtn and
    // _rtz keep it. An overflow to infinity under _rtz steps back to the largest finite value.
    long double b = static_cast<long double>(r);
    if (mode == "_rtz" && fabsl(b) > fabsl(v))
        r = NextAfter<T>(r, T(0));
    else if (mode == "_rtp" && b < v)
        r = NextAfter<T>(r, T(INFINITY));
    else if (mode == "_rtn" && b > v)
        r = NextAfter<T>(r, T(-INFINITY));
    return static_cast<long double>(r);
}

/// The exact result, or false when the conversion is undefined for v.
bool Reference(const ScalarType& dst, const ScalarType& src, bool sat, const std::string& mode, long double v,
               long double& out)
{
    if (dst.isFloat)
    {
        out = dst.size == 2 ? RoundTo<_Float16>(v, mode) : dst.size == 4 ? RoundTo<float>(v, mode)
                                                                         : RoundTo<double>(v, mode);
        return true;
    }
    long double lo = dst.isSigned ? -ldexpl(1, dst.size * 8 - 1) : 0;
    // The widest bound, 2^64 - 1, needs all 64 significand bits of long double; in double it would
    // round up to 2^64.
    long double hi = dst.isSigned ? ldexpl(1, dst.size * 8 - 1) - 1 : ldexpl(1, dst.size * 8) - 1;
    if (src.isFloat)
    {
        // NaN to integer has a defined result, zero, only with saturation; otherwise the caller is
        // told to skip the element.
        if (std::isnan(v))
        {
            out = 0;
            return sat;
        }
        // Floating to integer truncates by default, unlike the roundings to a floating type.
        // nearbyintl follows the host's current rounding mode, so _rte relies on the default, ties
        // to even: 2.5 gives 2.
        std::string m = mode.empty() ? "_rtz" : mode;
        v = m == "_rte" ? nearbyintl(v) : m == "_rtz" ? truncl(v) : m == "_rtp" ? ceill(v) : floorl(v);
    }
    // The range is tested after rounding, because the mode can decide it: 127.5 to char is 127
    // under _rtz but 128, out of range, under _rtp. Infinities also arrive here and clamp to a
    // bound when saturating.
    if (v < lo || v > hi)
    {
        if (!sat)
        {
            if (src.isFloat)
                return false;
            // Integer to integer wraps.
            long double m = ldexpl(1, dst.size * 8);
            // fmodl keeps the sign of v, so one correction in either direction is enough. To char,
            // -129 is below -128 and becomes 127, and 255 is above 127 and becomes -1.
            v = fmodl(v, m);
            if (v < lo)
                v += m;
            if (v > hi)
                v -= m;
        }
        else
            v = v < lo ? lo : hi;
    }
    out = v;
    return true;
}

/// Vector widths tested: the default mode (one vector conversion) and one
/// directed mode at width 4; floating to integer and floating narrowing,
/// whose vector forms work lane-parallel, in every mode at widths 3, 4 and 16.
std::vector<int> VectorWidths(const ScalarType& d, const ScalarType& s, int mode)
{
    if (s.isFloat && (!d.isFloat || d.size < s.size))
        return {3, 4, 16};
    if (mode == 0 || mode == 4)
        return {4};
    return {};
}

// Source defines the kernels under these names and the test looks them up by them, so both must
// pass the same arguments. The mode goes in as its index and the width is spelled out even for
// scalars.
std::string KernelName(const ScalarType& d, const ScalarType& s, bool sat, int mode, int w)
{
    return std::string("k_") + d.name + "_" + s.name + (sat ? "_sat" : "") + "_m" + std::to_string(mode) + "_w" +
           std::to_string(w);
}

// Writes a single program with a scalar kernel for each valid combination, plus the vector ones
// VectorWidths asks for. Each kernel converts a whole buffer, so one call covers all inputs of a
// type.
std::string Source()
{
    std::ostringstream o;
    o << "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n";
    for (const ScalarType& d : Types())
        for (const ScalarType& s : Types())
            for (bool sat : {false, true})
                for (int m = 0; m < 5; ++m)
                {
                    // OpenCL has no saturating conversion to a floating type; the test loop skips
                    // the same combinations.
                    if (sat && d.isFloat)
                        continue;
                    std::string fn = std::string("convert_") + d.name;
                    std::string suffix = std::string(sat ? "_sat" : "") + kModes[m];
                    o << "kernel void " << KernelName(d, s, sat, m, 1) << "(global const " << s.name
                      << " *a, global " << d.name << " *r, uint n) { for (uint i = 0; i < n; ++i) r[i] = " << fn
                      << suffix << "(a[i]); }\n";
                    // vload and vstore address packed elements, for width 3 too, so a vector
                    // kernel's output has the scalar layout and is checked by the same loop. Only
                    // n / w whole vectors are converted.
                    for (int w : VectorWidths(d, s, m))
                        o << "kernel void " << KernelName(d, s, sat, m, w) << "(global const " << s.name
                          << " *a, global " << d.name << " *r, uint n) { for (uint i = 0; i < n / " << w
                          << "; ++i) vstore" << w << "(" << fn << w << suffix << "(vload" << w << "(i, a)), i, r); }\n";
                }
    return o.str();
}

// Returns packed elements of type t: fixed edge values, rounding cases, then random ones. Values
// that do not fit t are still useful, as they turn into other bit patterns or infinities.
std::vector<uint8_t> Inputs(const ScalarType& t, std::mt19937_64& rng)
{
    std::vector<long double> values = {0, 1, -1, 0.5L, -0.5L, 1.5L, -1.5L, 2.5L, -2.5L, 127, 128, -128, -129, 255,
                                       256, 32767, 32768, -32769, 65504, 65519, 65520, 2147483647.0L,
                                       2147483648.0L, -2147483649.0L, 4294967295.0L, 4294967296.0L, 16777217,
                                       9007199254740993.0L, 9.2233720368547758e18L, 1.8446744073709552e19L, 1e30L,
                                       -1e30L};
    std::vector<uint8_t> bytes;
    // Copies the first t.size bytes, which on a little-endian host are the low ones: an integer is
    // truncated to its type, so 128 pushed as char is -128.
    auto push = [&](const void* p) { bytes.insert(bytes.end(), (const uint8_t*)p, (const uint8_t*)p + t.size); };
    for (long double v : values)
    {
        if (t.isFloat)
        {
            if (t.size == 2)
            {
                _Float16 h = (_Float16)v;
                push(&h);
            }
            else if (t.size == 4)
            {
                float f = (float)v;
                push(&f);
            }
            else
            {
                double d = (double)v;
                push(&d);
            }
        }
        else
        {
            // Values from 2^64 up become all ones, since casting them to uint64_t would be
            // undefined.
            uint64_t u = v < 0 ? (uint64_t)(int64_t)v : (v >= ldexpl(1, 64) ? ~0ULL : (uint64_t)v);
            push(&u);
        }
    }
    if (t.isFloat && t.size == 8)
    {
        // Doubles just off a midpoint of two halves (normal, subnormal, at
        // the overflow threshold): rounded to float first, they land on the
        // midpoint itself, and a second rounding to nearest goes the wrong
        // way. Also the midpoints and the halves next to them.
        for (double base : {1.0, 1.0 + 0x1p-10, 0x1p-24, 3 * 0x1p-24, 0x1p-14, 65504.0, 2048.0})
        {
            // Spacing of halves at base: 2^-24 below the normal range, otherwise 2^(exponent -
            // 10). For base 1 the midpoint is 1 + 2^-11; adding about 2^-40 must round up to 1 +
            // 2^-10, but going through float drops the excess and the tie then falls to 1.
            const double ulp = base >= 0x1p-14 ? std::ldexp(1.0, std::ilogb(base) - 10) : 0x1p-24;
            const double mid = base + ulp / 2;
            for (double v : {mid, mid + std::ldexp(mid, -40), mid - std::ldexp(mid, -40),
                             mid + std::ldexp(mid, -26), mid - std::ldexp(mid, -26), base + ulp})
                for (double d : {v, -v})
                    push(&d);
        }
        // 2^-25 is halfway between zero and the smallest half, 2^-24, and ties to zero, while
        // 2^-25 + 2^-60 must round up. The values around 65520 do the same at the overflow edge.
        for (double d : {0x1p-26, 0x1p-25, 0x1p-25 + 0x1p-60, 0x1.8p-25, 1e-300, 65519.99999999, 65520.0,
                         65520.00000001, 3.4028235677973366e38, 3.402823669209385e38, 1e300})
            for (double v : {d, -d})
                push(&v);
    }
    if (t.isFloat)
    {
        for (long double v : {(long double)INFINITY, -(long double)INFINITY, (long double)NAN})
        {
            double d = (double)v;
            float f = (float)v;
            _Float16 h = (_Float16)f;
            push(t.size == 8 ? (const void*)&d : t.size == 4 ? (const void*)&f : (const void*)&h);
        }
    }
    // One-byte types are covered exhaustively.
    if (t.size == 1)
        for (int v = 0; v < 256; ++v)
            bytes.push_back(uint8_t(v));
    size_t random = getenv("ZEMYX_BIF_SWEEP") && std::string(getenv("ZEMYX_BIF_SWEEP")) == "full" ? (1 << 20) : 1024;
    for (size_t i = 0; i < random; ++i)
    {
        uint64_t u = rng();
        // Half the random values are small, so rounding cases are frequent.
        if (t.isFloat && i % 2)
        {
            // Multiples of 1/8 from -125000 to 125000, so exact ties at .5 come up often. Dividing
            // by 4 for half keeps the values within its finite range.
            double d = (double)(int64_t)(u % 2000001) / 8.0 - 125000.0;
            float f = (float)d;
            _Float16 h = (_Float16)(f / 4);
            push(t.size == 8 ? (const void*)&d : t.size == 4 ? (const void*)&f : (const void*)&h);
        }
        else
            push(&u);
    }
    // Pads with zeros to a multiple of 48, which 3, 4 and 16 all divide. Otherwise a vector kernel
    // would leave a tail unwritten and the check would report it as wrong.
    while ((bytes.size() / t.size) % 48)
        bytes.insert(bytes.end(), t.size, 0);
    return bytes;
}

TEST(Conversions, ExactInEveryModeAndSaturation)
{
    std::string bc = CompileOpenCL(Source());
    ASSERT_FALSE(bc.empty());
    // The fixed seed makes runs repeatable. The generator is shared across types, so changing the
    // type list or a type's draw count changes the random inputs of the types after it.
    std::mt19937_64 rng(7);
    std::vector<std::vector<uint8_t>> inputs;
    for (const ScalarType& t : Types())
        inputs.push_back(Inputs(t, rng));

    // The widest tier this host runs; the full sweep adds the narrowest.
    std::vector<const BuiltinTier*> tiers;
    // Walks the table from its end and stops at the first tier the host can run.
    for (auto it = AllTiers().rbegin(); it != AllTiers().rend(); ++it)
    {
        std::string why;
        if (HostRunsTier(*it, why))
        {
            tiers.push_back(&*it);
            break;
        }
    }
    if (getenv("ZEMYX_BIF_SWEEP") && std::string(getenv("ZEMYX_BIF_SWEEP")) == "full" && tiers[0] != &AllTiers()[0])
        tiers.push_back(&AllTiers()[0]);
    for (const BuiltinTier* tier : tiers)
    {
        TierJIT jit(*tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        // Counted per tier: after 20 mismatches, elements are no longer compared, though the
        // remaining kernels are still looked up and called.
        int failures = 0;
        for (size_t di = 0; di < Types().size(); ++di)
            for (size_t si = 0; si < Types().size(); ++si)
                for (bool sat : {false, true})
                    for (int m = 0; m < 5; ++m)
                    {
                        const ScalarType &d = Types()[di], &s = Types()[si];
                        if (sat && d.isFloat)
                            continue;
                        const std::vector<uint8_t>& in = inputs[si];
                        size_t n = in.size() / s.size;
                        std::vector<int> widths = VectorWidths(d, s, m);
                        widths.insert(widths.begin(), 1);
                        for (int w : widths)
                        {
                            // The signature must match the parameters written by Source: source
                            // buffer, destination buffer, element count. The code belongs to
                            // `jit`, so the pointer must not outlive it.
                            auto k = reinterpret_cast<void (*)(const void*, void*, unsigned)>(
                                jit.Lookup(KernelName(d, s, sat, m, w)));
                            ASSERT_NE(k, nullptr) << jit.Error();
                            std::vector<uint8_t> out(n * d.size);
                            k(in.data(), out.data(), unsigned(n));
                            for (size_t i = 0; i < n && failures < 20; ++i)
                            {
                                long double v = Read(s, &in[i * s.size]), want;
                                // Undefined conversions, such as an out-of-range float to integer
                                // without saturation, may give anything and are not compared.
                                if (!Reference(d, s, sat, kModes[m], v, want))
                                    continue;
                                long double got = Read(d, &out[i * d.size]);
                                // NaNs match whatever their payload. The sign of zero counts only
                                // for floating destinations: truncating -0.5 to int makes the
                                // reference -0.0, while the integer result reads back as +0.
                                bool same = (std::isnan(want) && std::isnan(got)) ||
                                            (got == want && (!d.isFloat || std::signbit(got) == std::signbit(want)));
                                if (!same)
                                {
                                    ++failures;
                                    ADD_FAILURE() << tier->suffix << " convert_" << d.name << (w == 4 ? "4" : "")
                                                  << (sat ? "_sat" : "") << kModes[m] << "(" << s.name << " "
                                                  << (double)v << ") gives " << (double)got << ", expected "
                                                  << (double)want;
                                }
                            }
                        }
                    }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
