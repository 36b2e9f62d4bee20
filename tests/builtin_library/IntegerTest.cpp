//===- IntegerTest.cpp - Integer built-ins against exact arithmetic -------===//
//
// All 8-bit pairs, and random 32- and 64-bit pairs, through the scalar and
// the 16-wide forms, compared with 128-bit host arithmetic.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{
namespace
{

using i128 = __int128;

// An element type by width and signedness, with its limits computed in 128 bits, where those of
// the 64-bit types are exact too. The name serves as the OpenCL type and as part of the kernel
// names.
struct IntType
{
    const char* name;
    int bits;
    bool isSigned;
    i128 Min() const { return isSigned ? -(i128(1) << (bits - 1)) : 0; }
    i128 Max() const { return isSigned ? (i128(1) << (bits - 1)) - 1 : (i128(1) << bits) - 1; }
    /// The value of the low `bits` bits of v in this type.
    i128 Wrap(i128 v) const
    {
        // Masking leaves 0 to 2^bits - 1; for signed types the upper half then moves down by
        // 2^bits. For char 200 becomes 200 - 256 = -56, and for uchar -1 becomes 255.
        i128 m = i128(1) << bits;
        v &= m - 1;
        if (isSigned && v > Max())
            v -= m;
        return v;
    }
    i128 Clamp(i128 v) const { return v < Min() ? Min() : (v > Max() ? Max() : v); }
};

struct IntOp
{
    const char* name;
    const char* call; ///< OpenCL expression over x and y
    std::function<i128(const IntType&, i128, i128)> ref;
};

// Rounds toward minus infinity, where plain division truncates toward zero: -3 gives -(4 / 2) =
// -2, not -1. The halving adds need this for negative sums: hadd(-1, 0) is -1, while rhadd(-1, 0)
// is 0.
i128 FloorDiv2(i128 v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

const std::vector<IntOp>& Ops()
{
    // Source replaces as_T and (T) in the call with the real type. abs and abs_diff return the
    // unsigned type, so as_T reinterprets their bits for the result buffer and the references wrap
    // to match: for char, 127 and -128 differ by 255, stored as -1.
    static const std::vector<IntOp> ops = {
        {"add_sat", "add_sat(x, y)", [](const IntType& t, i128 x, i128 y) { return t.Clamp(x + y); }},
        {"sub_sat", "sub_sat(x, y)", [](const IntType& t, i128 x, i128 y) { return t.Clamp(x - y); }},
        {"hadd", "hadd(x, y)", [](const IntType& t, i128 x, i128 y) { return FloorDiv2(x + y); }},
        {"rhadd", "rhadd(x, y)", [](const IntType& t, i128 x, i128 y) { return FloorDiv2(x + y + 1); }},
        {"abs_diff", "as_T(abs_diff(x, y))", [](const IntType& t, i128 x, i128 y) { return t.Wrap(x > y ? x - y : y - x); }},
        {"mul_hi", "mul_hi(x, y)", [](const IntType& t, i128 x, i128 y) {
             i128 p = x * y;
             return t.Wrap(p >> t.bits); }},
        {"mad_hi", "mad_hi(x, y, x)", [](const IntType& t, i128 x, i128 y) {
             i128 p = x * y;
             return t.Wrap((p >> t.bits) + x); }},
        {"mad_sat", "mad_sat(x, y, x)", [](const IntType& t, i128 x, i128 y) {
             // A 64-bit unsigned product can exceed the signed 128-bit range.
             i128 p;
             // Overflow takes two large ulong operands, neither negative, so the true value lies
             // above the range and Max is the saturated result. The other types rely on the clamp:
             // uchar 20 * 20 + 20 = 420 gives 255.
             if (__builtin_mul_overflow(x, y, &p) || __builtin_add_overflow(p, x, &p))
                 return t.Max();
             return t.Clamp(p); }},
        {"max", "max(x, y)", [](const IntType& t, i128 x, i128 y) { return x > y ? x : y; }},
        {"min", "min(x, y)", [](const IntType& t, i128 x, i128 y) { return x < y ? x : y; }},
        {"rotate", "rotate(x, y)", [](const IntType& t, i128 x, i128 y) {
             i128 m = (i128(1) << t.bits) - 1;
             i128 u = x & m;
             // The count is taken modulo the width, for negative y too: for char, y = -1 turns
             // left by 7. Rotating 0x81 by 1 gives (0x102 | 0x1) & 0xff = 3.
             int s = int(y & (t.bits - 1));
             return t.Wrap(s == 0 ? u : ((u << s) | (u >> (t.bits - s))) & m); }},
        {"clz", "clz(x)", [](const IntType& t, i128 x, i128) {
             i128 u = x & ((i128(1) << t.bits) - 1);
             int n = 0;
             // Starts at the top bit of the type, not of the 128-bit value, so uchar 1 gives 7.
             // For zero the loop runs out and gives the full width, 8.
             for (int b = t.bits - 1; b >= 0 && !((u >> b) & 1); --b)
                 ++n;
             return i128(n); }},
        {"ctz", "ctz(x)", [](const IntType& t, i128 x, i128) {
             i128 u = x & ((i128(1) << t.bits) - 1);
             int n = 0;
             // As with clz, zero gives the full width, 32 for int; an x of 8 gives 3.
             for (int b = 0; b < t.bits && !((u >> b) & 1); ++b)
                 ++n;
             return i128(n); }},
        {"popcount", "popcount(x)", [](const IntType& t, i128 x, i128) {
             i128 u = x & ((i128(1) << t.bits) - 1);
             int n = 0;
             for (int b = 0; b < t.bits; ++b)
                 n += int((u >> b) & 1);
             return i128(n); }},
        {"abs", "as_T(abs(x))", [](const IntType& t, i128 x, i128) { return t.Wrap(x < 0 ? -x : x); }},
        {"clamp", "clamp(x, (T)3, (T)100)", [](const IntType& t, i128 x, i128) {
             // Both limits fit every type in Types, char included, so one reference serves them
             // all.
             return x < 3 ? i128(3) : (x > 100 ? i128(100) : x); }},
    };
    return ops;
}

const std::vector<IntType>& Types()
{
    static const std::vector<IntType> types = {{"char", 8, true},  {"uchar", 8, false}, {"int", 32, true},
                                               {"uint", 32, false}, {"long", 64, true}, {"ulong", 64, false}};
    return types;
}

// Kernels are named by operation, type and width, such as k_add_sat_char1 and k_add_sat_char16,
// and the test rebuilds these names. All share one parameter list, so one pointer type calls them.
std::string Source()
{
    std::ostringstream o;
    for (const IntType& t : Types())
        for (const IntOp& op : Ops())
            for (int w : {1, 16})
            {
                std::string T = std::string(t.name) + (w == 1 ? "" : "16");
                std::string call = op.call;
                // The loop ends because the replacement, such as as_char16, does not contain the
                // pattern itself.
                for (size_t p; (p = call.find("as_T")) != std::string::npos;)
                    call.replace(p, 4, "as_" + T);
                for (size_t p; (p = call.find("(T)")) != std::string::npos;)
                    call.replace(p, 3, "(" + T + ")");
                o << "kernel void k_" << op.name << "_" << t.name << w << "(global const " << t.name
                  << " *a, global const " << t.name << " *b, global " << t.name << " *r, uint n) {";
                if (w == 1)
                    o << " for (uint i = 0; i < n; ++i) { " << t.name << " x = a[i], y = b[i]; r[i] = " << call << "; } }\n";
                else
                    o << " for (uint i = 0; i < n / 16; ++i) { " << T << " x = vload16(i, a), y = vload16(i, b); vstore16("
                      << call << ", i, r); } }\n";
            }
    return o.str();
}

i128 ReadInt(const IntType& t, const uint8_t* p)
{
    // The zero start matters because the copy fills just the low bytes, on a little-endian host.
    // Wrap then restores the sign: byte 0xff reads as -1 for char and 255 for uchar.
    uint64_t u = 0;
    std::memcpy(&u, p, t.bits / 8);
    return t.Wrap(i128(u));
}

TEST(Integers, ExactOnAllBytePairsAndRandomWords)
{
    std::string bc = CompileOpenCL(Source());
    ASSERT_FALSE(bc.empty());
    std::mt19937_64 rng(3);
    for (const BuiltinTier& tier : AllTiers())
    {
        std::string why;
        if (!HostRunsTier(tier, why))
        {
            std::cout << "[ SKIPPED ] integers on " << why << "\n";
            continue;
        }
        TierJIT jit(tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (const IntType& t : Types())
        {
            size_t bytes = t.bits / 8;
            std::vector<uint8_t> a, b;
            // Appends the low bytes of both operands, relying on little-endian order, so the same
            // 64-bit values serve the 32-bit types by truncation.
            auto push = [&](uint64_t x, uint64_t y) {
                a.insert(a.end(), (uint8_t*)&x, (uint8_t*)&x + bytes);
                b.insert(b.end(), (uint8_t*)&y, (uint8_t*)&y + bytes);
            };
            if (t.bits == 8)
            {
                // The 256 * 256 = 65536 pairs are bit patterns, so the same loop covers char and
                // uchar.
                for (unsigned x = 0; x < 256; ++x)
                    for (unsigned y = 0; y < 256; ++y)
                        push(x, y);
            }
            else
            {
                // Nine values give 81 pairs. Cut to 32 bits some coincide, such as 0 and
                // 0x8000000000000000, which merely repeats a pair.
                const uint64_t edges[] = {0, 1, ~0ULL, 0x7fffffffULL, 0x80000000ULL, 0x7fffffffffffffffULL,
                                          0x8000000000000000ULL, 2, 3};
                for (uint64_t x : edges)
                    for (uint64_t y : edges)
                        push(x, y);
                // Fills up to exactly 8192 pairs, a multiple of 16 like the 65536 byte pairs. The
                // wide kernels process n / 16 whole vectors, so with another count the last
                // results would stay zero and be compared all the same.
                while (a.size() / bytes < 8192)
                {
                    // The second operand is drawn first, in a statement of its
                    // own: a call's arguments come in no fixed order.
                    const uint64_t y = rng() >> (rng() % 64);
                    // The random shift varies the operands' length from 64 bits downward;
                    // unshifted draws would nearly all be huge.
                    push(rng() >> (rng() % 64), y);
                }
            }
            size_t n = a.size() / bytes;
            for (const IntOp& op : Ops())
                for (int w : {1, 16})
                {
                    std::string name = std::string("k_") + op.name + "_" + t.name + std::to_string(w);
                    auto k = reinterpret_cast<void (*)(const void*, const void*, void*, unsigned)>(jit.Lookup(name));
                    ASSERT_NE(k, nullptr) << jit.Error();
                    std::vector<uint8_t> r(a.size());
                    k(a.data(), b.data(), r.data(), unsigned(n));
                    int failures = 0;
                    for (size_t i = 0; i < n && failures < 3; ++i)
                    {
                        i128 x = ReadInt(t, &a[i * bytes]), y = ReadInt(t, &b[i * bytes]);
                        // Both sides become 128-bit values of the right sign, so one comparison
                        // fits signed and unsigned types.
                        i128 want = t.Wrap(op.ref(t, x, y)), got = ReadInt(t, &r[i * bytes]);
                        if (got != want)
                        {
                            ++failures;
                            ADD_FAILURE() << tier.suffix << " " << op.name << "(" << t.name << w << ") of "
                                          << (long long)x << ", " << (long long)y << " gives " << (long long)got
                                          << ", expected " << (long long)want;
                        }
                    }
                }
        }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
