//===- LoweringFormsTest.cpp - Forms the kernel passes call by name -------===//
//
// Per-item work-group collectives run as the barrier passes run them (one
// call per work-item in linear order, then the finalisation), the vector
// integer divisions the division pass calls, against host models, and the
// sincos forms the sin/cos folding calls, against the separate calls.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include "KernelTransformsRegistry.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <tuple>
#include <type_traits>

namespace Zemyx::OpenCL::Tests
{
namespace
{


// One row drives both sides of a test: name is spliced into the generated OpenCL source and the
// kernel names, bytes sets every copy size and the wrap width, and kind chooses which half of a
// Value counts.
struct ElemType
{
    const char* name;
    int bytes;
    enum Kind { Signed, Unsigned, Floating } kind;
};

// The kernels are generated from this table and the tests loop over it, so a new row is declared,
// compiled and checked without further edits. Rows may be at most 8 bytes wide, because Store,
// Load and Round work through 64-bit buffers.
const std::vector<ElemType>& AllTypes()
{
    static const std::vector<ElemType> types = {
        {"uchar", 1, ElemType::Unsigned}, {"char", 1, ElemType::Signed},    {"ushort", 2, ElemType::Unsigned},
        {"short", 2, ElemType::Signed},   {"uint", 4, ElemType::Unsigned},  {"int", 4, ElemType::Signed},
        {"ulong", 8, ElemType::Unsigned}, {"long", 8, ElemType::Signed},    {"half", 2, ElemType::Floating},
        {"float", 4, ElemType::Floating}, {"double", 8, ElemType::Floating},
    };
    return types;
}

/// Values are kept as doubles for floating types and as 128-bit integers
/// wrapped to the type for integer ones.
struct Value
{
    // 128 bits hold the ranges of both long and ulong, so min and max can compare values directly,
    // whatever the signedness of the type.
    __int128 i = 0;
    double f = 0;
};

// Reduces v modulo 2^(8 * bytes), then moves the upper half of a signed type below zero. For char,
// 200 stays 200 under the mask, is at least 128 and becomes -56; for uchar, -1 becomes 255.
__int128 Wrap(const ElemType& t, __int128 v)
{
    // A shift by 128 bits would be undefined, and a value of that width is already wrapped.
    if (t.bytes == 16)
        return v;
    __int128 m = __int128(1) << (8 * t.bytes);
    // The mask turns negative values into their non-negative residue first, so the sign test below
    // sees a number from 0 to m - 1.
    v &= m - 1;
    if (t.kind == ElemType::Signed && v >= m / 2)
        v -= m;
    return v;
}

_Float16 ToHalf(double d) { return static_cast<_Float16>(d); }

// Writes exactly t.bytes bytes. The copies through memcpy let p have any alignment, which byte
// vectors indexed by element offset need.
void Store(const ElemType& t, const Value& v, uint8_t* p)
{
    if (t.kind == ElemType::Floating)
    {
        if (t.bytes == 2)
        {
            // The conversion goes from double to half in one step; passing through float could
            // round twice.
            _Float16 h = ToHalf(v.f);
            std::memcpy(p, &h, 2);
        }
        else if (t.bytes == 4)
        {
            float f = float(v.f);
            std::memcpy(p, &f, 4);
        }
        else
            std::memcpy(p, &v.f, 8);
        return;
    }
    // The conversion is modulo 2^64 and so keeps the two's complement bits of a negative value.
    // The copy then takes the lowest bytes, which come first on a little-endian host: -2 as short
    // is stored as FE FF.
    uint64_t u = uint64_t(v.i);
    std::memcpy(p, &u, t.bytes);
}

// Inverse of Store for every value that the type can represent. It sets only the half of Value
// that the kind selects and leaves the other at zero.
Value Load(const ElemType& t, const uint8_t* p)
{
    Value v;
    if (t.kind == ElemType::Floating)
    {
        if (t.bytes == 2)
        {
            _Float16 h;
            std::memcpy(&h, p, 2);
            v.f = double(h);
        }
        else if (t.bytes == 4)
        {
            float f;
            std::memcpy(&f, p, 4);
            v.f = f;
        }
        else
            std::memcpy(&v.f, p, 8);
        return v;
    }
    // The copy fills only t.bytes of the eight, so the rest must be zero beforehand. Wrap then
    // restores the sign: the char byte FE reads as 254 and becomes -2.
    uint64_t u = 0;
    std::memcpy(&u, p, t.bytes);
    v.i = Wrap(t, __int128(u));
    return v;
}

/// Rounds a host value to the type, as a store and a load would.
Value Round(const ElemType& t, Value v)
{
    // Eight bytes fit the widest type. They need no initial value, since Load reads back just the
    // bytes that Store wrote.
    uint8_t bytes[8];
    Store(t, v, bytes);
    return Load(t, bytes);
}

// Floating values compare as numbers, not bits: any NaN matches any other NaN, and +0 matches -0.
// Integers compare exactly and must both be wrapped to the type already.
bool Same(const ElemType& t, const Value& a, const Value& b)
{
    if (t.kind != ElemType::Floating)
        return a.i == b.i;
    return a.f == b.f || (std::isnan(a.f) && std::isnan(b.f));
}

std::string Show(const ElemType& t, const Value& v)
{
    std::ostringstream o;
    if (t.kind == ElemType::Floating)
        o << v.f;
    else
        o << (long long)v.i;
    return o.str();
}

/// One collective: its OpenCL name, the types it takes, whether its result
/// is per item (scan), the identity the passes start the accumulator at, and
/// the fold.
struct Collective
{
    // Used verbatim as the function the generated kernel calls, and again as part of that kernel's
    // name.
    std::string name;
    enum Types { All, Integer, Logical } types;
    enum Shape { Reduce, Inclusive, Exclusive } shape;
    // Takes the type because some identities depend on it: min starts at 127 for char, 65535 for
    // ushort and infinity for floating types.
    std::function<Value(const ElemType&)> identity;
    // Receives the accumulator first and the item second, and must return a value already wrapped
    // or rounded to the type, since the result is compared as it is and fed into the next step.
    std::function<Value(const ElemType&, Value, Value)> fold;
};

// Fills both halves so that one constant serves integer and floating types. With i alone, the
// identity of mul would reach a float kernel as 0.0 and every product would be zero.
Value Int(__int128 i)
{
    Value v;
    v.i = i;
    v.f = double(i);
    return v;
}

// Leaves i at zero, so the result is meaningful for floating types only.
Value Fp(double f)
{
    Value v;
    v.f = f;
    return v;
}

// For char this gives -128, for any unsigned type 0. MaxOf is its counterpart, and both start the
// accumulators of max and min.
__int128 MinOf(const ElemType& t) { return t.kind == ElemType::Signed ? -(__int128(1) << (8 * t.bytes - 1)) : 0; }
__int128 MaxOf(const ElemType& t)
{
    // The shift is done in 128 bits because 1 << 64, needed for the ulong maximum, does not fit in
    // 64.
    return t.kind == ElemType::Signed ? (__int128(1) << (8 * t.bytes - 1)) - 1 : (__int128(1) << (8 * t.bytes)) - 1;
}

// Builds the table of host models. The source generator and the fold test both walk it, so a
// collective added here gets its kernels and its checks together.
std::vector<Collective> Collectives()
{
    using F = ElemType::Kind;
    // Expands one operation into its reduction and two scans, which share identity and fold and
    // differ only in which accumulator value is expected. The All given here is a placeholder that
    // add overwrites.
    auto arith = [](const char* op, std::function<Value(const ElemType&)> id,
                    std::function<Value(const ElemType&, Value, Value)> fold) {
        std::vector<Collective> c;
        c.push_back({std::string("work_group_reduce_") + op, Collective::All, Collective::Reduce, id, fold});
        c.push_back({std::string("work_group_scan_inclusive_") + op, Collective::All, Collective::Inclusive, id, fold});
        c.push_back({std::string("work_group_scan_exclusive_") + op, Collective::All, Collective::Exclusive, id, fold});
        return c;
    };
    std::vector<Collective> all;
    auto add = [&](std::vector<Collective> c, Collective::Types types) {
        for (Collective& x : c)
        {
            x.types = types;
            all.push_back(x);
        }
    };
    add(arith("add", [](const ElemType&) { return Int(0); },
              [](const ElemType& t, Value a, Value x) {
                  // The sum is rounded to the type after every step, as an accumulator of that
                  // type would be. Keeping full double precision until the end would give other
                  // bits for half and float.
                  return t.kind == F::Floating ? Round(t, Fp(a.f + x.f)) : Int(Wrap(t, a.i + x.i)); }),
        Collective::All);
    add(arith("mul", [](const ElemType&) { return Int(1); },
              [](const ElemType& t, Value a, Value x) {
                  // The product of two ulong values can exceed the signed 128-bit range, whose
                  // overflow is undefined. Unsigned arithmetic wraps instead and keeps the low
                  // bits right: for uchar, 200 * 2 = 400 wraps to 144.
                  return t.kind == F::Floating ? Round(t, Fp(a.f * x.f))
                                               : Int(Wrap(t, __int128((unsigned __int128)a.i * (unsigned __int128)x.i))); }),
        Collective::All);
    add(arith("min",
              [](const ElemType& t) { return t.kind == F::Floating ? Fp(INFINITY) : Int(MaxOf(t)); },
              [](const ElemType& t, Value a, Value x) {
                  // fmin returns the other operand when one is NaN, so a NaN item leaves the
                  // accumulator as it was.
                  return t.kind == F::Floating ? Fp(std::fmin(a.f, x.f)) : Int(x.i < a.i ? x.i : a.i); }),
        Collective::All);
    add(arith("max",
              [](const ElemType& t) { return t.kind == F::Floating ? Fp(-INFINITY) : Int(MinOf(t)); },
              [](const ElemType& t, Value a, Value x) {
                  return t.kind == F::Floating ? Fp(std::fmax(a.f, x.f)) : Int(x.i > a.i ? x.i : a.i); }),
        Collective::All);
    // The identity has all bits set: Wrap turns -1 into 255 for uchar and leaves it at -1 for
    // signed types.
    add(arith("bitwise_and", [](const ElemType& t) { return Int(Wrap(t, -1)); },
              [](const ElemType& t, Value a, Value x) { return Int(Wrap(t, a.i & x.i)); }),
        Collective::Integer);
    add(arith("bitwise_or", [](const ElemType&) { return Int(0); },
              [](const ElemType& t, Value a, Value x) { return Int(Wrap(t, a.i | x.i)); }),
        Collective::Integer);
    add(arith("bitwise_xor", [](const ElemType&) { return Int(0); },
              [](const ElemType& t, Value a, Value x) { return Int(Wrap(t, a.i ^ x.i)); }),
        Collective::Integer);
    // The logical folds look only at whether an operand is zero and return 0 or 1, so an item of
    // -2 counts the same as 1.
    all.push_back({"work_group_reduce_logical_and", Collective::Logical, Collective::Reduce,
                   [](const ElemType&) { return Int(1); },
                   [](const ElemType&, Value a, Value x) { return Int(a.i != 0 && x.i != 0); }});
    all.push_back({"work_group_reduce_logical_or", Collective::Logical, Collective::Reduce,
                   [](const ElemType&) { return Int(0); },
                   [](const ElemType&, Value a, Value x) { return Int(a.i != 0 || x.i != 0); }});
    // Compares truth values, not bits: 2 and -1 are both true and give 0, where a bitwise xor
    // would give a non-zero value.
    all.push_back({"work_group_reduce_logical_xor", Collective::Logical, Collective::Reduce,
                   [](const ElemType&) { return Int(0); },
                   [](const ElemType&, Value a, Value x) { return Int((a.i != 0) != (x.i != 0)); }});
    // Shares its fold with the logical and, yet stays a separate row because the library exposes
    // it under a name of its own that has to be called.
    all.push_back({"work_group_all", Collective::Logical, Collective::Reduce, [](const ElemType&) { return Int(1); },
                   [](const ElemType&, Value a, Value x) { return Int(a.i != 0 && x.i != 0); }});
    all.push_back({"work_group_any", Collective::Logical, Collective::Reduce, [](const ElemType&) { return Int(0); },
                   [](const ElemType&, Value a, Value x) { return Int(a.i != 0 || x.i != 0); }});
    return all;
}

// The generator and the fold test both filter with this, so a kernel exists for exactly the pairs
// that the test looks up. If the two sides differed, a lookup would fail or a kernel would go
// unchecked.
bool Takes(const Collective& c, const ElemType& t)
{
    switch (c.types)
    {
    case Collective::All: return true;
    case Collective::Integer: return t.kind != ElemType::Floating;
    // Converts to std::string to compare the text; comparing the char pointers would test
    // addresses.
    case Collective::Logical: return std::string(t.name) == "int";
    }
    return false;
}

// The generator and the lookups must both build names here. A reduction by add over int is called
// k_work_group_reduce_add_int.
std::string KernelName(const std::string& op, const ElemType& t) { return "k_" + op + "_" + t.name; }

/// Each kernel runs the group as the barrier passes lay it out: the
/// accumulator starts at the identity, every item calls the per-item form in
/// linear order, and the uniform result goes through the identity finalize.
std::string CollectiveSource()
{
    std::ostringstream o;
    // The extension is required before half can be used as a value type, and overloadable lets one
    // name be declared once per element type.
    o << "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n#define OVL __attribute__((overloadable))\n";
    for (const ElemType& t : AllTypes())
    {
        std::string T = t.name;
        o << "OVL " << T << " __finalize_work_group_identity(" << T << ");\n";
        o << "OVL " << T << " work_group_broadcast(" << T << ", size_t, size_t, __private " << T << " *);\n";
        for (const Collective& c : Collectives())
        {
            if (!Takes(c, t))
                continue;
            o << "OVL " << T << " " << c.name << "(" << T << ", __private " << T << " *);\n";
            // Every call's return value goes to out[i], which is what the scans are checked by. A
            // reduction also writes out[n], so the caller's buffer needs n + 1 elements.
            o << "kernel void " << KernelName(c.name, t) << "(global const " << T << " *in, global " << T
              << " *out, uint n, " << T << " identity) { " << T << " acc = identity; "
              << "for (uint i = 0; i < n; ++i) out[i] = " << c.name << "(in[i], &acc); ";
            if (c.shape == Collective::Reduce)
                o << "out[n] = __finalize_work_group_identity(acc); ";
            o << "}\n";
        }
        // The return value of each call is dropped and only the accumulator counts. It starts at
        // 0, so when no item's index equals source, 0 is what reaches out[0].
        o << "kernel void " << KernelName("broadcast", t) << "(global const " << T << " *in, global " << T
          << " *out, uint n, ulong source) { " << T << " acc = 0; "
          << "for (uint i = 0; i < n; ++i) work_group_broadcast(in[i], source, (size_t)i, &acc); "
          << "out[0] = __finalize_work_group_identity(acc); }\n";
    }
    return o.str();
}

/// Inputs for one group: small values that keep sums and products in range
/// for floating types, and full-range bytes for integers (they wrap).
std::vector<Value> Inputs(const ElemType& t, size_t n, bool logical, std::mt19937& rng)
{
    std::vector<Value> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Logical items run from -2 to 2, with about two in five zero. Floating items are whole
        // numbers from -4 to 4, every fifth one halved; 256 of them sum to less than 1024 in
        // magnitude, where half still represents steps of 0.5 exactly. Integer items are a 32-bit
        // draw times a 32-bit constant, which reaches the upper bytes of the 64-bit types.
        if (logical)
            v[i] = Int(rng() % 4 == 0 ? 0 : __int128(rng() % 5) - 2);
        else if (t.kind == ElemType::Floating)
            v[i] = Round(t, Fp(double(int(rng() % 9) - 4) * (i % 5 == 0 ? 0.5 : 1.0)));
        else
            v[i] = Int(Wrap(t, __int128(rng()) * 2654435761u));
    }
    // A NaN among floating inputs shows that min and max keep the number.
    if (!logical && t.kind == ElemType::Floating && n > 3)
        v[n / 2] = Fp(NAN);
    // Products of a long group stay small: mostly ones.
    return v;
}

template <typename Kernel>
Kernel Find(TierJIT& jit, const std::string& name)
{
    // The cast is unchecked: Kernel must be written to match the parameter list in the generated
    // source. Callers test the result for null before calling it.
    return reinterpret_cast<Kernel>(jit.Lookup(name));
}

// Each kernel runs a whole group in one call, then the host folds the same inputs in the same
// order and compares either every item or the final value.
TEST(WorkGroupPerItem, FoldsEachItemInLinearOrderAndFinalizes)
{
    const BuiltinTier* tier = FirstRunnableTier();
    if (!tier)
        GTEST_SKIP() << "no tier runs on this host";
    std::string bc = CompileOpenCL(CollectiveSource());
    ASSERT_FALSE(bc.empty());
    TierJIT jit(*tier, bc);
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    // The fixed seed makes runs repeatable. One generator serves all the loops, so adding a type,
    // a collective or a group size changes the inputs of everything after it.
    std::mt19937 rng(7);
    for (const ElemType& t : AllTypes())
        for (const Collective& c : Collectives())
        {
            if (!Takes(c, t))
                continue;
            std::string name = KernelName(c.name, t);
            void* k = jit.Lookup(name);
            ASSERT_NE(k, nullptr) << name << ": " << jit.Error();
            // A group of one shows an exclusive scan returning the bare identity. Inputs adds its
            // NaN only to groups of more than three.
            for (size_t n : {1u, 7u, 256u})
            {
                std::vector<Value> in = Inputs(t, n, c.types == Collective::Logical, rng);
                // Only the first eight factors vary. Their product is at most 2 * 4 * 4 * 4 * 4 *
                // 2 * 4 * 4 = 16384, below the half maximum of 65504. For 256 items this also
                // replaces the NaN at index 128, while a group of seven keeps its NaN at index 3.
                if (c.name.find("mul") != std::string::npos && t.kind == ElemType::Floating)
                    for (size_t i = 8; i < n; ++i)
                        in[i] = Fp(1.0);
                // The extra element holds the reduction's result; the scans leave it untouched.
                std::vector<uint8_t> inBytes(n * t.bytes), out((n + 1) * t.bytes);
                for (size_t i = 0; i < n; ++i)
                    Store(t, in[i], &inBytes[i * t.bytes]);
                Value identity = c.identity(t);
                // Store fills only t.bytes of this, so the upper bytes must start at zero.
                uint64_t idBits = 0;
                Store(t, identity, reinterpret_cast<uint8_t*>(&idBits));
                // Scalar kernel arguments of up to 64 bits travel in one integer
                // or floating register by their type.
                if (t.kind == ElemType::Floating && t.bytes == 8)
                    reinterpret_cast<void (*)(const void*, void*, unsigned, double)>(k)(inBytes.data(), out.data(),
                                                                                        unsigned(n), identity.f);
                else if (t.kind == ElemType::Floating && t.bytes == 4)
                    reinterpret_cast<void (*)(const void*, void*, unsigned, float)>(k)(inBytes.data(), out.data(),
                                                                                       unsigned(n), float(identity.f));
                else if (t.kind == ElemType::Floating)
                    reinterpret_cast<void (*)(const void*, void*, unsigned, _Float16)>(k)(
                        inBytes.data(), out.data(), unsigned(n), ToHalf(identity.f));
                else
                    reinterpret_cast<void (*)(const void*, void*, unsigned, uint64_t)>(k)(inBytes.data(), out.data(),
                                                                                          unsigned(n), idBits);
                Value acc = Round(t, identity);
                int failures = 0;
                // Only scans raise failures inside the loop, so the early stop cannot cut a
                // reduction's fold short.
                for (size_t i = 0; i < n && failures < 3; ++i)
                {
                    // An exclusive scan expects the accumulator from before its own item. Adding
                    // 3, 1, 4 gives 3, 4, 8 inclusive and 0, 3, 4 exclusive.
                    Value before = acc;
                    acc = c.fold(t, acc, in[i]);
                    if (c.shape == Collective::Reduce)
                        continue;
                    Value want = c.shape == Collective::Inclusive ? acc : before;
                    Value got = Load(t, &out[i * t.bytes]);
                    if (!Same(t, want, got))
                    {
                        ++failures;
                        ADD_FAILURE() << c.name << "(" << t.name << "), group of " << n << ", item " << i << ": "
                                      << Show(t, got) << ", expected " << Show(t, want);
                    }
                }
                if (c.shape == Collective::Reduce)
                {
                    Value got = Load(t, &out[n * t.bytes]);
                    EXPECT_TRUE(Same(t, acc, got)) << c.name << "(" << t.name << "), group of " << n << ": "
                                                   << Show(t, got) << ", expected " << Show(t, acc);
                }
            }
        }
}

TEST(WorkGroupPerItem, BroadcastTakesTheSourceItemsValueAndOutOfRangeGivesTheIdentity)
{
    const BuiltinTier* tier = FirstRunnableTier();
    if (!tier)
        GTEST_SKIP() << "no tier runs on this host";
    std::string bc = CompileOpenCL(CollectiveSource());
    ASSERT_FALSE(bc.empty());
    TierJIT jit(*tier, bc);
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    std::mt19937 rng(11);
    for (const ElemType& t : AllTypes())
    {
        // This kernel takes no identity argument, so one signature fits every element type and no
        // split by register class is needed.
        auto k = Find<void (*)(const void*, void*, unsigned, uint64_t)>(jit, KernelName("broadcast", t));
        ASSERT_NE(k, nullptr) << jit.Error();
        for (size_t n : {1u, 7u, 256u})
        {
            std::vector<Value> in = Inputs(t, n, false, rng);
            std::vector<uint8_t> inBytes(n * t.bytes), out(t.bytes);
            for (size_t i = 0; i < n; ++i)
                Store(t, in[i], &inBytes[i * t.bytes]);
            // First, last, middle, one past the end and the largest value, which a signed
            // comparison would take for -1. In a group of one the first three coincide. The middle
            // item of a larger floating group is NaN, so its broadcast has to deliver a NaN.
            for (uint64_t source : {uint64_t(0), uint64_t(n - 1), uint64_t(n / 2), uint64_t(n), ~uint64_t(0)})
            {
                k(inBytes.data(), out.data(), unsigned(n), source);
                // The range test comes first because in[source] would read outside the vector for
                // the last two sources.
                Value want = source < n ? in[source] : Int(0);
                if (source >= n && t.kind == ElemType::Floating)
                    want = Fp(0);
                EXPECT_TRUE(Same(t, want, Load(t, out.data())))
                    << "broadcast(" << t.name << ") from " << source << " in a group of " << n << ": "
                    << Show(t, Load(t, out.data())) << ", expected " << Show(t, want);
            }
        }
    }
}

/// idiv, udiv, irem and urem never trap: a zero divisor and the signed pair
/// (minimum, -1) divide by one. Every form the passes and the vectoriser
/// call (the scalar one and 4 to 64 lanes, two and three lanes as well), in
/// the library of every tier the host runs.
TEST(VectorDivision, MatchesGuardedDivisionLaneByLane)
{
    const std::vector<const BuiltinTier*> tiers = RunnableTiers();
    if (tiers.empty())
        GTEST_SKIP() << "no tier runs on this host";
    // The input length below is a multiple of 192 so that all of these divide it, 3 and 64
    // included.
    const int widths[] = {1, 2, 3, 4, 8, 16, 32, 64};
    std::ostringstream src;
    // OpenCL C has no types of 32 and 64 lanes: Clang's vectors of them
    // mangle as the library's Dv32_ and Dv64_ forms. Element alignment, as
    // the host's arrays have no more.
    src << "#define OVL __attribute__((overloadable))\n";
    for (const char* S : {"int", "uint"})
        for (int w : {32, 64})
            src << "typedef " << S << " " << S << "_x" << w << " __attribute__((ext_vector_type(" << w
                << "), aligned(4)));\n";
    for (int w : widths)
        for (const char* op : {"idiv", "irem", "udiv", "urem"})
        {
            std::string S = op[0] == 'i' ? "int" : "uint";
            std::string n = std::to_string(w);
            // Gives int for one lane, int4 for four and the typedef int_x32 for thirty-two.
            std::string T = S + (w == 1 ? "" : w > 16 ? "_x" + n : n);
            // The parameter n counts vectors, not elements, so the host divides its array length
            // by the width.
            src << "OVL " << T << " " << op << "(" << T << ", " << T << ");\n"
                << "kernel void k_" << op << w << "(global const " << S << " *a, global const " << S << " *b, global "
                << S << " *r, uint n) { for (uint i = 0; i < n; ++i) ";
            // Up to 16 lanes, vload and vstore need only element alignment and step three lanes by
            // three elements, where an int3 pointer would step by four. The wider types have no
            // such functions and go through pointer casts, which their aligned(4) typedefs permit.
            if (w == 1)
                src << "r[i] = " << op << "(a[i], b[i]); }\n";
            else if (w > 16)
                src << "((global " << T << "*)r)[i] = " << op << "(((global const " << T << "*)a)[i], ((global const "
                    << T << "*)b)[i]); }\n";
            else
                src << "vstore" << n << "(" << op << "(vload" << n << "(i, a), vload" << n << "(i, b)), i, r); }\n";
        }
    std::string bc = CompileOpenCL(src.str());
    ASSERT_FALSE(bc.empty());

    // Every pair of edges; random pairs up to a multiple of every width, so
    // that each edge pair meets every lane of the wide forms.
    const uint32_t edges[] = {0, 1, 2, 3, 7, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffffe, 100, 0x80000001};
    std::vector<uint32_t> a, b;
    for (uint32_t x : edges)
        for (uint32_t y : edges)
        {
            a.push_back(x);
            b.push_back(y);
        }
    std::mt19937 rng(5);
    // The 11 edges give 121 pairs, and the loop fills up to 4224, the first multiple of 192 that
    // is not below 4096.
    while (a.size() % 192 || a.size() < 4096)
    {
        // The random shift spreads the magnitudes from full 32-bit values down to single bits, so
        // quotients are not mostly 0 or 1. At least one divisor in eight, on average, is zero.
        a.push_back(rng() >> (rng() % 32));
        b.push_back(rng() % 8 == 0 ? 0 : rng() >> (rng() % 32));
    }
    // Pair i moves from lane i % w to lane (i - 37) % w, and 37 is a multiple of no width but 1:
    // at four lanes, pair 40 goes from lane 0 to lane 3. The first 37 pairs take part in the
    // unshifted run only.
    const std::vector<uint32_t> shiftedA(a.begin() + 37, a.end()), shiftedB(b.begin() + 37, b.end());
    for (const BuiltinTier* tier : tiers)
    {
        TierJIT jit(*tier, bc);
        ASSERT_TRUE(jit.Error().empty()) << tier->suffix << ": " << jit.Error();
        for (int w : widths)
            for (const char* op : {"idiv", "irem", "udiv", "urem"})
            {
                auto k = Find<void (*)(const void*, const void*, void*, unsigned)>(jit, "k_" + std::string(op) +
                                                                                            std::to_string(w));
                ASSERT_NE(k, nullptr) << jit.Error();
                // Once as laid out, once moved by 37 elements so that every
                // edge pair reaches other lanes.
                for (bool shifted : {false, true})
                {
                    const std::vector<uint32_t>& x = shifted ? shiftedA : a;
                    const std::vector<uint32_t>& y = shifted ? shiftedB : b;
                    std::vector<uint32_t> r(x.size());
                    k(x.data(), y.data(), r.data(), unsigned(x.size() / w));
                    // The operation is read from its letters: the first is i for signed, the
                    // second is d for a division and r for a remainder.
                    const bool isSigned = op[0] == 'i', isDiv = op[1] == 'd';
                    int failures = 0;
                    // The shifted arrays hold 4187 elements, not a multiple of most widths. The
                    // kernel handles whole vectors only, so at 64 lanes the check ends at 4160 and
                    // skips the unwritten tail.
                    for (size_t i = 0; i < x.size() / w * w && failures < 5; ++i)
                    {
                        uint32_t want;
                        if (isSigned)
                        {
                            // Signed operands are widened to 64 bits and the divisor is replaced
                            // before dividing. INT32_MIN by -1 then gives INT32_MIN with remainder
                            // 0, and 7 by 0 gives 7 with remainder 0. Division truncates toward
                            // zero, so -7 by 2 is -3 with remainder -1.
                            int64_t p = int32_t(x[i]), q = int32_t(y[i]);
                            if (q == 0 || (p == INT32_MIN && q == -1))
                                q = 1;
                            want = uint32_t(isDiv ? p / q : p % q);
                        }
                        else
                        {
                            uint32_t q = y[i] == 0 ? 1 : y[i];
                            want = isDiv ? x[i] / q : x[i] % q;
                        }
                        // The increment runs only after a mismatch and never yields zero here, so
                        // it counts failures without affecting the condition.
                        if (r[i] != want && ++failures)
                            ADD_FAILURE() << tier->suffix << " " << op << w << " lane " << i % w << " (" << x[i] << ", "
                                          << y[i] << ") = " << r[i] << ", expected " << want;
                    }
                }
            }
    }
}

/// `bitcode` after the sin/cos folding with the shared and `tier`'s library
/// files as its built-in library; `folds` counts the sincos calls it made.
std::string FoldSinCos(const std::string& bitcode, const BuiltinTier& tier, unsigned& folds)
{
    // All three modules live in this context, so it is declared first and destroyed last. The
    // result leaves as bitcode text, which depends on no context.
    llvm::LLVMContext ctx;
    auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "kernels"), ctx);
    if (!parsed)
    {
        // An LLVM Expected that holds an error must have it taken, or its destructor aborts in
        // checked builds. Every failure path returns an empty string, which the caller asserts
        // against.
        ADD_FAILURE() << llvm::toString(parsed.takeError());
        return {};
    }
    llvm::Module& module = **parsed;
    std::unique_ptr<llvm::Module> shared = LoadBitcodeFile(BuiltinLibraryDir() + "/vexabifshared.rtl", ctx);
    std::unique_ptr<llvm::Module> own = LoadBitcodeFile(BuiltinLibraryDir() + "/vexabif" + tier.suffix + ".rtl", ctx);
    if (!shared || !own)
        return {};
    llvm::KernelTransformsOptions options;
    // These are plain pointers; own and shared keep ownership and must outlive the pipeline run.
    options.BuiltinModules = {own.get(), shared.get()};
    // In LLVM's pass manager a function pass can only read a module analysis that is already
    // cached, hence the require step ahead of the fold.
    if (llvm::Error error = llvm::runKernelPassPipeline(
            module, "require<sycl-kernel-builtin-info-analysis>,function(sycl-kernel-sin-cos-fold)", options))
    {
        ADD_FAILURE() << llvm::toString(std::move(error));
        return {};
    }
    // Counts by names: the callee must contain sincos and the call's value must start with
    // sin.val, the name the fold gives it. Renaming that value in the pass would bring the count
    // to zero. Indirect calls have no callee and are skipped.
    folds = 0;
    for (llvm::Function& function : module)
        for (llvm::BasicBlock& block : function)
            for (llvm::Instruction& inst : block)
                if (auto* call = llvm::dyn_cast<llvm::CallInst>(&inst))
                    if (llvm::Function* callee = call->getCalledFunction();
                        callee && callee->getName().contains("sincos") && call->getName().starts_with("sin.val"))
                        ++folds;
    std::string out;
    llvm::raw_string_ostream stream(out);
    llvm::WriteBitcodeToFile(module, stream);
    stream.flush();
    return out;
}

// sin(x) and cos(x) folded into one sincos call give the bits the two calls
// give, on every tier the host runs: float, float4 (each lane its own input),
// double and the native forms, over small and huge arguments and multiples
// of pi/2.
TEST(SinCosFold, TheFoldedCallGivesTheSeparateCallsBits)
{
    // Each kernel loads its input into a local so that both calls share one operand. pair_double
    // calls cos before sin, which covers the other order.
    const std::string source = R"(
kernel void pair_float(global const float* x, global float* s, global float* c, uint n) {
  for (uint i = 0; i < n; ++i) { float v = x[i]; s[i] = sin(v); c[i] = cos(v); }
}
kernel void pair_float4(global const float4* x, global float4* s, global float4* c, uint n) {
  for (uint i = 0; i < n; ++i) { float4 v = x[i]; s[i] = sin(v); c[i] = cos(v); }
}
kernel void pair_double(global const double* x, global double* s, global double* c, uint n) {
  for (uint i = 0; i < n; ++i) { double v = x[i]; c[i] = cos(v); s[i] = sin(v); }
}
kernel void pair_native(global const float* x, global float* s, global float* c, uint n) {
  for (uint i = 0; i < n; ++i) { float v = x[i]; s[i] = native_sin(v); c[i] = native_cos(v); }
}
)";
    const std::string bitcode = CompileOpenCL(source);
    ASSERT_FALSE(bitcode.empty());
    // Every value stays finite as a float, -1e37 included, since one list feeds both precisions.
    // The -0.0 shows whether the sign of a zero survives.
    std::vector<double> inputs = {0.0, -0.0, 1e-30, 0.5, 1.0, -2.5, 3.0, 100.0, 1e5, 1e10, 1e30, -1e37};
    for (int k = -64; k <= 64; ++k)
        inputs.push_back(k * M_PI / 2);
    std::mt19937_64 rng(1166);
    std::uniform_real_distribution<double> spread(-1e4, 1e4);
    // The 12 fixed values and 129 multiples make 141, and random ones fill up to 1024. The count
    // must be divisible by four for pair_float4 to cover the whole array.
    while (inputs.size() % 4 || inputs.size() < 1024)
        inputs.push_back(spread(rng));
    const unsigned n = unsigned(inputs.size());
    std::vector<float> xf(inputs.begin(), inputs.end());
    for (const BuiltinTier* tier : RunnableTiers())
    {
        SCOPED_TRACE(tier->suffix);
        unsigned folds = 0;
        const std::string folded = FoldSinCos(bitcode, *tier, folds);
        ASSERT_FALSE(folded.empty());
        // Clang keeps each kernel twice (the kernel and its callable body).
        EXPECT_EQ(folds, 8u) << "one sincos per kernel body";
        // Both run against the same tier's library, so the fold is the only difference between
        // them.
        TierJIT plain(*tier, bitcode), fused(*tier, folded);
        ASSERT_TRUE(plain.Error().empty()) << plain.Error();
        ASSERT_TRUE(fused.Error().empty()) << fused.Error();
        // Here items is the number of kernel iterations, while buffers and checks span all n
        // scalars: pair_float4 gets 256 items and still writes 1024 floats.
        auto compare = [&](const char* kernel, const auto* x, unsigned items) {
            using T = std::remove_const_t<std::remove_pointer_t<decltype(x)>>;
            std::vector<T> s0(n), c0(n), s1(n), c1(n);
            auto k0 = Find<void (*)(const void*, void*, void*, unsigned)>(plain, kernel);
            auto k1 = Find<void (*)(const void*, void*, void*, unsigned)>(fused, kernel);
            // A fatal assertion in a lambda leaves only the lambda, so the remaining kernels are
            // still compared.
            ASSERT_TRUE(k0 && k1) << kernel;
            k0(x, s0.data(), c0.data(), items);
            k1(x, s1.data(), c1.data(), items);
            int reported = 0;
            // The results are compared by memcmp, so a zero of the other sign or a NaN with other
            // bits counts as a difference, which == could not show.
            for (unsigned i = 0; i < n && reported < 3; ++i)
                for (auto [what, a, b] : {std::tuple{"sin", s0[i], s1[i]}, std::tuple{"cos", c0[i], c1[i]}})
                    if (std::memcmp(&a, &b, sizeof a) != 0 && reported++ < 3)
                        ADD_FAILURE() << kernel << " " << what << "(" << std::hexfloat << double(x[i])
                                      << "): separate " << double(a) << ", folded " << double(b);
        };
        compare("pair_float", xf.data(), n);
        compare("pair_float4", xf.data(), n / 4);
        compare("pair_double", inputs.data(), n);
        compare("pair_native", xf.data(), n);
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
