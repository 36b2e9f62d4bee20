//===- ConvertGenerator.cpp - Writes the OpenCL C conversion built-ins ----===//
//
// Prints an OpenCL C file defining every convert_<type><n>[_sat][_<mode>]
// overload for the eleven scalar types and the widths 1, 2, 3, 4, 8 and 16
// (with _sat also for the floating destinations, which OpenCL C lacks),
// and the vectoriser's forms of the scalar conversions on 4, 8 and 16 lanes
// (convert_float(int4), the name kept and the source widened).
//
//   zemyx-bif-convert-gen <output.cl>
//
// Scalar forms carry the rounding and saturation logic; a vector form whose
// mode is what the hardware conversion does anyway (integer results truncate,
// floating results round to nearest, exact widenings) is one
// __builtin_convertvector, the others apply the scalar form per element.
//
//===----------------------------------------------------------------------===//

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ScalarType
{
    const char* name;
    unsigned bits;
    bool isSigned;
    bool isFloat;
};

const std::vector<ScalarType> kTypes = {
    {"char", 8, true, false},   {"uchar", 8, false, false}, {"short", 16, true, false},
    {"ushort", 16, false, false}, {"int", 32, true, false},  {"uint", 32, false, false},
    {"long", 64, true, false},  {"ulong", 64, false, false}, {"half", 16, true, true},
    {"float", 32, true, true},  {"double", 64, true, true},
};

const std::vector<int> kWidths = {1, 2, 3, 4, 8, 16};
const std::vector<int> kVariantLanes = {4, 8, 16};
const std::vector<std::string> kModes = {"", "_rte", "_rtz", "_rtp", "_rtn"};

std::string vecName(const ScalarType& t, int n)
{
    return n == 1 ? std::string(t.name) : std::string(t.name) + std::to_string(n);
}

std::string minLiteral(const ScalarType& t)
{
    if (!t.isSigned)
        return "0";
    switch (t.bits)
    {
    case 8: return "(-128)";
    case 16: return "(-32768)";
    case 32: return "(-2147483647 - 1)";
    default: return "(-9223372036854775807L - 1L)";
    }
}

std::string maxLiteral(const ScalarType& t)
{
    switch (t.bits)
    {
    case 8: return t.isSigned ? "127" : "255";
    case 16: return t.isSigned ? "32767" : "65535";
    case 32: return t.isSigned ? "2147483647" : "4294967295U";
    default: return t.isSigned ? "9223372036854775807L" : "18446744073709551615UL";
    }
}

/// 2^k as a float literal: the first value above the type's maximum.
std::string limitAbove(const ScalarType& t)
{
    unsigned k = t.isSigned ? t.bits - 1 : t.bits;
    return "0x1p" + std::to_string(k);
}

/// Is the vector conversion exactly what __builtin_convertvector does?
bool isNativeMode(const ScalarType& dst, const ScalarType& src, bool sat, const std::string& mode)
{
    if (sat)
        return false;
    if (!dst.isFloat)
        return !src.isFloat || mode.empty() || mode == "_rtz";
    if (!src.isFloat)
        return mode.empty() || mode == "_rte";
    if (dst.bits >= src.bits)
        return true;
    return mode.empty() || mode == "_rte";
}

/// Body of a vector conversion of `x` (n lanes of src, a floating type) to
/// an integer type in a directed mode or with saturation, lane-parallel:
/// round in the source's precision, clamp into the destination's range (so
/// the conversion instruction is defined), then patch the lanes at or above
/// the limit and the NaN lanes by selects.
std::string vectorFloatToInt(const ScalarType& dst, const ScalarType& src, const std::string& mode, int n)
{
    std::string ft = src.bits == 64 ? "double" : "float";
    std::string fv = ft + std::to_string(n), dv = vecName(dst, n);
    std::string mask = std::string(dst.bits == 8 ? "char" : dst.bits == 16 ? "short" : dst.bits == 32 ? "int" : "long") +
                       std::to_string(n);
    std::string m = mode.empty() ? "_rtz" : mode;
    const char* fn = m == "_rte" ? "__builtin_elementwise_rint" : m == "_rtz" ? "__builtin_elementwise_trunc"
                     : m == "_rtp" ? "__builtin_elementwise_ceil" : "__builtin_elementwise_floor";
    // The largest value of the source's type below the limit (a power of two).
    unsigned k = dst.isSigned ? dst.bits - 1 : dst.bits;
    unsigned digits = src.bits == 64 ? 53 : 24;
    char below[64];
    if (k < digits)
        std::snprintf(below, sizeof below, "0x%llxp0", (1ULL << k) - 1);
    else
        std::snprintf(below, sizeof below, "0x%llxp%d", (1ULL << digits) - 1, int(k) - int(digits));
    // The clamp is two compare-selects (NaN lanes pass and are patched at
    // the end), and the conversion goes through int where every clamped
    // value fits one (uint needs long).
    std::string lo = "(" + fv + ")(" + ft + ")" + minLiteral(dst), hi = "(" + fv + ")(" + ft + ")" + below;
    std::string via = dst.bits == 64 ? "" : dst.bits == 32 && !dst.isSigned ? "long" : dst.bits == 32 ? "" : "int";
    std::ostringstream o;
    o << fv << " r = " << fn << "(__builtin_convertvector(x, " << fv << ")); "
      << fv << " c = r < " << lo << " ? " << lo << " : r; c = c > " << hi << " ? " << hi << " : c; "
      << dv << " i = __builtin_convertvector("
      << (via.empty() ? std::string("c") : "__builtin_convertvector(c, " + via + std::to_string(n) + ")") << ", " << dv
      << "); "
      << mask << " high = __builtin_convertvector(r >= (" << fv << ")(" << ft << ")" << limitAbove(dst) << ", " << mask
      << "); " << mask << " nan = __builtin_convertvector(r != r, " << mask << "); "
      << "i = high ? (" << dv << ")" << maxLiteral(dst) << " : i; "
      << "return nan ? (" << dv << ")0 : i;";
    return o.str();
}

/// The conversion of `x` at width n (1: scalar) rounded to nearest as the
/// language's cast does; double to half goes through the library's helper,
/// whose hardware conversions replace the software routine a direct cast
/// would call.
std::string narrowing(const ScalarType& dst, const ScalarType& src, const std::string& x, int n = 1)
{
    std::ostringstream o;
    if (dst.isFloat && dst.bits == 16 && src.isFloat && src.bits == 64)
        o << "__bif_double_to_half(" << x << ")";
    else if (n == 1)
        o << "(" << dst.name << ")" << x;
    else
        o << "__builtin_convertvector(" << x << ", " << vecName(dst, n) << ")";
    return o.str();
}

/// Body of a vector narrowing of `x` (n lanes of src) to the floating type
/// dst in a directed mode, lane-parallel: round to nearest, then step the
/// lanes whose result lies on the wrong side of the exact value by one unit
/// in the last place, on the bits (zeros step to the least denormal).
std::string vectorFloatNarrow(const ScalarType& dst, const ScalarType& src, const std::string& mode, int n)
{
    std::string dv = vecName(dst, n), sv = vecName(src, n), nv = std::to_string(n);
    bool h = dst.bits == 16;
    std::string ut = (h ? "ushort" : "uint") + nv, it = (h ? "short" : "int") + nv;
    std::string sign = h ? "0x8000" : "0x80000000", mag = h ? "0x7fff" : "0x7fffffff";
    std::ostringstream o;
    o << dv << " r = " << narrowing(dst, src, "x", n) << "; " << sv << " b = __builtin_convertvector(r, " << sv
      << "); " << ut << " u = as_" << ut << "(r); " << it << " neg = (u & (" << ut << ")" << sign << ") != (" << ut
      << ")0; " << it << " zero = (u & (" << ut << ")" << mag << ") == (" << ut << ")0; " << ut
      << " next_up = zero ? (" << ut << ")1 : (neg ? u - (" << ut << ")1 : u + (" << ut << ")1); " << ut
      << " next_down = zero ? (" << ut << ")(" << sign << " | 1) : (neg ? u + (" << ut << ")1 : u - (" << ut
      << ")1); ";
    auto mask = [&](const std::string& cond) { return "__builtin_convertvector(" + cond + ", " + it + ")"; };
    std::string up, down;
    if (mode == "_rtz")
    {
        down = mask("(b > x) & (x >= (" + sv + ")0)");
        up = mask("(b < x) & (x < (" + sv + ")0)");
    }
    else if (mode == "_rtp")
        up = mask("b < x");
    else
        down = mask("b > x");
    if (!down.empty())
        o << "u = " << down << " ? next_down : u; ";
    if (!up.empty())
        o << "u = " << up << " ? next_up : u; ";
    o << "return as_" << dv << "(u);";
    return o.str();
}

/// Body of the scalar conversion of `x` (type src) to dst.
std::string scalarBody(const ScalarType& dst, const ScalarType& src, bool sat, const std::string& mode)
{
    std::ostringstream o;
    if (sat && dst.isFloat)
    {
        // Saturation to a floating type (no OpenCL C overload): a finite
        // value beyond the largest finite result gives that value, of its
        // sign, instead of an infinity.
        const char* largest = dst.bits == 16 ? "HALF_MAX" : dst.bits == 32 ? "FLT_MAX" : "DBL_MAX";
        o << dst.name << " r = convert_" << dst.name << mode << "(x); ";
        o << "return isinf(r)" << (src.isFloat ? " && !isinf(x)" : "") << " ? copysign((" << dst.name << ")"
          << largest << ", r) : r;";
        return o.str();
    }
    if (isNativeMode(dst, src, sat, mode))
    {
        o << "return " << narrowing(dst, src, "x") << ";";
        return o.str();
    }
    if (!dst.isFloat && !src.isFloat)
    {
        // Integer to integer with saturation; rounding modes do not apply.
        bool wider = src.bits > dst.bits;
        if (src.isSigned && !dst.isSigned)
        {
            o << "if (x < 0) return 0; ";
            if (wider)
                o << "if (x > (" << src.name << ")" << maxLiteral(dst) << ") return " << maxLiteral(dst) << "; ";
        }
        else if (!src.isSigned && dst.isSigned)
        {
            if (src.bits >= dst.bits)
                o << "if (x > (" << src.name << ")" << maxLiteral(dst) << ") return " << maxLiteral(dst) << "; ";
        }
        else if (wider)
        {
            o << "if (x > (" << src.name << ")" << maxLiteral(dst) << ") return " << maxLiteral(dst) << "; ";
            if (src.isSigned)
                o << "if (x < (" << src.name << ")" << minLiteral(dst) << ") return " << minLiteral(dst) << "; ";
        }
        o << "return (" << dst.name << ")x;";
        return o.str();
    }
    if (!dst.isFloat && src.isFloat)
    {
        // Round in the source's precision (half widens exactly to float),
        // then saturate against exact powers of two.
        std::string ft = src.bits == 64 ? "double" : "float";
        std::string m = mode.empty() ? "_rtz" : mode;
        const char* fn = m == "_rte" ? "__builtin_elementwise_rint" : m == "_rtz" ? "__builtin_elementwise_trunc"
                         : m == "_rtp" ? "__builtin_elementwise_ceil" : "__builtin_elementwise_floor";
        o << ft << " r = " << fn << "((" << ft << ")x); ";
        if (sat)
        {
            o << "if (r != r) return 0; ";
            o << "if (r >= (" << ft << ")" << limitAbove(dst) << ") return " << maxLiteral(dst) << "; ";
            o << "if (r <= (" << ft << ")" << minLiteral(dst) << ") return " << minLiteral(dst) << "; ";
        }
        o << "return (" << dst.name << ")r;";
        return o.str();
    }
    if (dst.isFloat && !src.isFloat)
    {
        // Directed rounding of an integer: magnitude rounded up or down.
        if (src.isSigned)
            o << "int neg = x < 0; ulong m = neg ? -(ulong)(long)x : (ulong)(long)x; ";
        else
            o << "int neg = 0; ulong m = (ulong)x; ";
        if (mode == "_rtz")
            o << "int up = 0; ";
        else if (mode == "_rtp")
            o << "int up = !neg; ";
        else
            o << "int up = neg; ";
        o << dst.name << " r = __bif_u64_to_" << dst.name << "(m, up); return neg ? -r : r;";
        return o.str();
    }
    // Floating narrowing with a directed mode: round to nearest, then step
    // one value toward the wanted direction when the result lies on the
    // wrong side of the exact value.
    o << dst.name << " r = " << narrowing(dst, src, "x") << "; if (x != x) return r; " << src.name << " b = (" << src.name
      << ")r; ";
    if (mode == "_rtz")
        o << "if (b > x && x >= 0) r = __bif_next_down(r); else if (b < x && x < 0) r = __bif_next_up(r); ";
    else if (mode == "_rtp")
        o << "if (b < x) r = __bif_next_up(r); ";
    else
        o << "if (b > x) r = __bif_next_down(r); ";
    o << "return r;";
    return o.str();
}

const char* kPreamble = R"(// Generated by zemyx-bif-convert-gen. Do not edit.
#include "bif.h"

// Neighbours of a floating value, by its bits (no floating environment).
#define BIF_NEXT(T, U, AS_U, AS_T, TINY)                                      \
static inline OVL T __bif_next_up(T r) {                                      \
    U b = AS_U(r);                                                            \
    if (r != r || (r > 0 && r * 0 != 0)) return r;                            \
    if (r == 0) return AS_T((U)TINY);                                         \
    U nb = r > 0 ? (U)(b + 1) : (U)(b - 1); return AS_T(nb);                     \
}                                                                             \
static inline OVL T __bif_next_down(T r) { return -__bif_next_up(-r); }
BIF_NEXT(half, ushort, as_ushort, as_half, 1)
BIF_NEXT(float, uint, as_uint, as_float, 1)
BIF_NEXT(double, ulong, as_ulong, as_double, 1)

// An unsigned 64-bit magnitude rounded down (toward zero) or up.
static inline float __bif_u64_to_float(ulong m, int up) {
    float r = (float)m;
    int cmp;
    if (r >= 0x1p64f) cmp = 1;
    else { ulong v = (ulong)r; cmp = v > m ? 1 : (v < m ? -1 : 0); }
    if (up && cmp < 0) r = __bif_next_up(r);
    if (!up && cmp > 0) r = __bif_next_down(r);
    return r;
}
static inline double __bif_u64_to_double(ulong m, int up) {
    double r = (double)m;
    int cmp;
    if (r >= 0x1p64) cmp = 1;
    else { ulong v = (ulong)r; cmp = v > m ? 1 : (v < m ? -1 : 0); }
    if (up && cmp < 0) r = __bif_next_up(r);
    if (!up && cmp > 0) r = __bif_next_down(r);
    return r;
}
// Rounding twice in the same direction is rounding once in it.
static inline half __bif_u64_to_half(ulong m, int up) {
    float f = __bif_u64_to_float(m, up);
    half r = (half)f;
    float b = (float)r;
    if (up && b < f) r = __bif_next_up(r);
    if (!up && b > f) r = __bif_next_down(r);
    return r;
}

)";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <output.cl>\n";
        return 2;
    }
    std::ostringstream out;
    out << kPreamble;
    for (const ScalarType& dst : kTypes)
        for (bool sat : {false, true})
        {
            for (const std::string& mode : kModes)
                for (const ScalarType& src : kTypes)
                {
                    std::string base = std::string("convert_") + dst.name;
                    std::string suffix = std::string(sat ? "_sat" : "") + mode;
                    out << "OVL " << dst.name << " " << base << suffix << "(" << src.name << " x) { "
                        << scalarBody(dst, src, sat, mode) << " }\n";
                    for (int n : kWidths)
                    {
                        if (n == 1)
                            continue;
                        std::string dv = vecName(dst, n), sv = vecName(src, n);
                        out << "OVL " << dv << " " << base << n << suffix << "(" << sv << " x) { ";
                        if (isNativeMode(dst, src, sat, mode))
                            out << "return " << narrowing(dst, src, "x", n) << ";";
                        else if (!dst.isFloat && src.isFloat)
                            out << vectorFloatToInt(dst, src, mode, n);
                        else if (dst.isFloat && src.isFloat && !sat)
                            out << vectorFloatNarrow(dst, src, mode, n);
                        else
                            out << dv << " r; for (int i = 0; i < " << n << "; ++i) r[i] = " << base << suffix
                                << "(x[i]); return r;";
                        out << " }\n";
                    }
                    // The vectoriser's forms of a scalar conversion on 4, 8
                    // and 16 lanes keep its name and widen its source.
                    if (sat && dst.isFloat)
                        continue;
                    for (int n : kVariantLanes)
                        out << "OVL " << vecName(dst, n) << " " << base << suffix << "(" << vecName(src, n)
                            << " x) { return " << base << n << suffix << "(x); }\n";
                }
        }
    std::ofstream file(argv[1]);
    file << out.str();
    if (!file)
    {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
