//===- SubGroupVariantTest.cpp - Masked vector forms of sub-group calls ---===//
//
// The variants the sub-group emulation calls for VL work-items at once,
// called through IR with the passes' types (2048-bit vectors cross calls in
// memory), against a lane-by-lane model, with 1, VL - 1 and VL active lanes.
// Inactive lanes are not compared: they contribute nothing and touch no
// memory (a block access with an all-zero mask on a guard page).
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include "builtin_names/FunctionDescriptor.h"
#include "builtin_names/NameMangleAPI.h"
#include "builtin_names/ParameterType.h"

#include "llvm/ADT/Twine.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{
namespace
{

using namespace llvm::reflection;


// Ties an element type's three spellings together: the label text, the IR type and the mangler's
// primitive. The size and the two flags tell Read and Write how to convert its bytes.
struct Type
{
    const char* name;
    // Carries no signedness: int and uint are both i32 here, and only the primitive in the mangled
    // name tells their variants apart.
    const char* ir;
    TypePrimitiveEnum primitive;
    int bytes;
    // isFloat is tested first, so isSigned matters for integers only.
    bool isFloat, isSigned;
};

const Type kInt{"int", "i32", PRIMITIVE_INT, 4, false, true};
const Type kUint{"uint", "i32", PRIMITIVE_UINT, 4, false, false};
const Type kUchar{"uchar", "i8", PRIMITIVE_UCHAR, 1, false, false};
const Type kLong{"long", "i64", PRIMITIVE_LONG, 8, false, true};
const Type kFloat{"float", "float", PRIMITIVE_FLOAT, 4, true, true};

/// Lane values are held as doubles: every test value is an integer that the
/// type holds exactly (floats stay small integers, so folds are exact).
double Read(const Type& t, const uint8_t* p)
{
    // Handles 4-byte floats only; another floating-point width needs a branch of its own here and
    // in Write.
    if (t.isFloat)
    {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    // Cleared first because the copy fills only the low t.bytes bytes, on a little-endian host.
    uint64_t u = 0;
    std::memcpy(&u, p, t.bytes);
    // Sign-extends narrow values: the int 0xfffffffe has bit 31 set, gets its upper 32 bits filled
    // and reads as -2. The size test keeps 8-byte types away from a shift by 64, which is
    // undefined.
    if (t.isSigned && t.bytes < 8 && (u >> (8 * t.bytes - 1)))
        u |= ~uint64_t(0) << (8 * t.bytes);
    return t.isSigned ? double(int64_t(u)) : double(u);
}

void Write(const Type& t, double v, uint8_t* p)
{
    if (t.isFloat)
    {
        float f = float(v);
        std::memcpy(p, &f, 4);
        return;
    }
    // Goes through int64_t so that negative values keep their two's complement bits; copying the
    // low bytes then truncates to the type, and -1 becomes 255 in a uchar. v must fit in an
    // int64_t.
    int64_t i = int64_t(v);
    std::memcpy(p, &i, t.bytes);
}

// Reduces an integer to what the type would hold by writing and reading it back. For uchar, 200 +
// 100 gives 300, which comes back as 44.
double Wrap(const Type& t, double v)
{
    if (t.isFloat)
        return v;
    uint8_t b[8];
    Write(t, v, b);
    return Read(t, b);
}

RefParamType Prim(TypePrimitiveEnum p) { return RefParamType(new PrimitiveType(p)); }
RefParamType Vec(TypePrimitiveEnum p, unsigned n) { return RefParamType(new VectorType(Prim(p), int(n))); }

// The parameter types are part of the name, so their order and signedness must match the library's
// variant exactly. A wrong type here shows up as a symbol that can't be found, not as a wrong
// result.
std::string Mangle(const std::string& name, std::vector<RefParamType> params)
{
    FunctionDescriptor fd;
    fd.name = name;
    fd.parameters = std::move(params);
    return llvm::NameMangleAPI::mangle(fd);
}

std::string Vty(unsigned n, const std::string& t)
{
    // str() has to run in this same expression: a Twine only refers to its operands, and the
    // temporaries die at the end of the statement.
    return ("<" + llvm::Twine(n) + " x " + t + ">").str();
}

/// One call of a variant: its name, IR types of the parameters before the
/// mask ("u" for a uniform i32), the result's IR type (empty for void).
struct Case
{
    // More than a message: the test searches this text for parts such as "logical", "_all(", "mul"
    // and "ballot" to choose input values and the result's type. Changing a label can change what
    // is tested.
    std::string label;
    std::string name;
    // An entry "c" stands for the varying index vector. Other entries are IR types of data
    // vectors, the first read from x and the second from y.
    std::vector<std::string> params;
    std::string result;
    // Element type of x and y, and of the result too except for ballots, masks and elect, whose
    // results are read as uint.
    const Type* type;
    unsigned vl;
    unsigned width;      ///< elements per lane of x
    // Left unset by the other families; it may be read only when params ends in "u".
    unsigned uniform;    ///< the uniform argument, when the family has one
    /// Expected lane values (width per lane) from x, y, the varying index
    /// and the active count; compared for active lanes only.
    std::function<std::vector<double>(const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<uint32_t>& c, unsigned active)>
        model;
};

using Fold = std::function<double(const Type&, double, double)>;

// The value a fold starts from, and so also what the first lane of an exclusive scan must return.
double Identity(const std::string& op, const Type& t)
{
    if (op == "add" || op == "or" || op == "xor" || op == "logical_or" || op == "logical_xor")
        return 0;
    if (op == "mul" || op == "logical_and")
        return 1;
    // All bits set, as the type reads them: 255 for uchar and -1 for int.
    if (op == "and")
        return Wrap(t, -1);
    // For long, 2^63 - 1 has no exact double and rounds to 2^63. Read rounds the library's
    // LONG_MAX the same way, so the comparison still holds.
    double maxv = t.isFloat ? INFINITY : t.isSigned ? std::ldexp(1.0, 8 * t.bytes - 1) - 1 : std::ldexp(1.0, 8 * t.bytes) - 1;
    double minv = t.isFloat ? -INFINITY : t.isSigned ? -std::ldexp(1.0, 8 * t.bytes - 1) : 0;
    return op == "min" ? maxv : minv;
}

// Returns the step that adds one lane to the accumulator. The op names are those Identity knows,
// and a name that matches none of the tests ends up as logical_xor.
Fold FoldOf(const std::string& op)
{
    auto bits = [](const Type& t, double a, double b, int which) {
        // The detour through int64_t is needed because converting a negative double straight to
        // uint64_t is undefined.
        uint64_t x = uint64_t(int64_t(a)), y = uint64_t(int64_t(b));
        uint64_t r = which == 0 ? (x & y) : which == 1 ? (x | y) : (x ^ y);
        return Wrap(t, double(int64_t(r)));
    };
    if (op == "add")
        return [](const Type& t, double a, double b) { return Wrap(t, a + b); };
    // Wrapping after each step keeps the accumulator within 32 bits. Times a test input between -2
    // and 5, the product is still an exact double, however many lanes are folded.
    if (op == "mul")
        return [](const Type& t, double a, double b) { return Wrap(t, a * b); };
    if (op == "min")
        return [](const Type&, double a, double b) { return std::fmin(a, b); };
    if (op == "max")
        return [](const Type&, double a, double b) { return std::fmax(a, b); };
    if (op == "and")
        return [bits](const Type& t, double a, double b) { return bits(t, a, b, 0); };
    if (op == "or")
        return [bits](const Type& t, double a, double b) { return bits(t, a, b, 1); };
    if (op == "xor")
        return [bits](const Type& t, double a, double b) { return bits(t, a, b, 2); };
    if (op == "logical_and")
        return [](const Type&, double a, double b) { return double(a != 0 && b != 0); };
    if (op == "logical_or")
        return [](const Type&, double a, double b) { return double(a != 0 || b != 0); };
    // Logical xor: the operands' truth values differ. Like the other logical folds it gives 0 or
    // 1, whatever the size of the inputs.
    return [](const Type&, double a, double b) { return double((a != 0) != (b != 0)); };
}

// Builds the whole table, each case with a model that computes the expected lanes on the host. The
// models run long after the loops here have ended, so they capture their settings by value.
std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const TypePrimitiveEnum u = PRIMITIVE_UINT;
    // At 64 lanes a vector of i32 has 2048 bits and a ballot fills both of its low words.
    for (unsigned vl : {4u, 16u, 64u})
    {
        std::string vm = Vty(vl, "i32");
        // Reductions and scans.
        struct Fam
        {
            const char* name;
            const char* op;
            int shape; // 0 reduce, 1 inclusive, 2 exclusive
            std::vector<const Type*> types;
        };
        // sub_group_all and sub_group_any need no model of their own: they are reductions with
        // logical_and and logical_or.
        const std::vector<Fam> folds = {
            {"sub_group_reduce_add", "add", 0, {&kInt, &kFloat, &kUchar}},
            {"sub_group_reduce_min", "min", 0, {&kInt, &kUint, &kFloat}},
            {"sub_group_reduce_max", "max", 0, {&kLong, &kFloat}},
            {"sub_group_reduce_mul", "mul", 0, {&kInt}},
            {"sub_group_scan_inclusive_add", "add", 1, {&kInt, &kFloat}},
            {"sub_group_scan_exclusive_add", "add", 2, {&kInt, &kUchar}},
            {"sub_group_scan_exclusive_min", "min", 2, {&kFloat, &kLong}},
            {"sub_group_scan_inclusive_max", "max", 1, {&kUint}},
            {"sub_group_non_uniform_reduce_and", "and", 0, {&kUchar, &kInt}},
            {"sub_group_non_uniform_scan_inclusive_xor", "xor", 1, {&kInt, &kUchar}},
            {"sub_group_non_uniform_scan_exclusive_or", "or", 2, {&kInt}},
            {"sub_group_non_uniform_reduce_logical_xor", "logical_xor", 0, {&kInt}},
            {"sub_group_non_uniform_scan_inclusive_logical_and", "logical_and", 1, {&kInt}},
            {"sub_group_all", "logical_and", 0, {&kInt}},
            {"sub_group_any", "logical_or", 0, {&kInt}},
        };
        for (const Fam& f : folds)
            for (const Type* t : f.types)
            {
                Case c;
                // The "(" right after the name matters: the test looks for "_all(" and "_any(" in
                // the label.
                c.label = std::string(f.name) + "(" + t->name + ") VL " + std::to_string(vl);
                // The mask is a uint vector and comes last, as it does for every variant in this
                // table.
                c.name = Mangle(f.name, {Vec(t->primitive, vl), Vec(u, vl)});
                c.params = {Vty(vl, t->ir)};
                c.result = Vty(vl, t->ir);
                c.type = t;
                c.vl = vl;
                c.width = 1;
                // Copied out of f, which belongs to a table that is gone when the model runs. The
                // Type pointer may be kept because it points to a constant at namespace scope.
                std::string op = f.op;
                int shape = f.shape;
                const Type* type = t;
                // One pass serves all three shapes. Adding 3, 5, 2 gives 3, 8, 10 for an inclusive
                // scan, 0, 3, 8 for an exclusive one, and 10 in every lane for a reduction.
                c.model = [op, shape, type](const std::vector<double>& x, const std::vector<double>&,
                                            const std::vector<uint32_t>&, unsigned active) {
                    Fold fold = FoldOf(op);
                    double acc = Identity(op, *type);
                    std::vector<double> r(x.size());
                    for (unsigned l = 0; l < active; ++l)
                    {
                        double before = acc;
                        acc = fold(*type, acc, x[l]);
                        r[l] = shape == 2 ? before : acc;
                    }
                    if (shape == 0)
                        std::fill(r.begin(), r.end(), acc);
                    return r;
                };
                cases.push_back(c);
            }
        // Clustered reductions, with valid and invalid cluster sizes.
        for (unsigned cs : {2u, 4u, 3u, 0u, 128u})
        {
            Case c;
            c.label = "sub_group_clustered_reduce_add(int, " + std::to_string(cs) + ") VL " + std::to_string(vl);
            // The cluster size is one scalar for all lanes and sits between the data and the mask.
            c.name = Mangle("sub_group_clustered_reduce_add", {Vec(PRIMITIVE_INT, vl), Prim(u), Vec(u, vl)});
            c.params = {Vty(vl, "i32"), "u"};
            c.result = Vty(vl, "i32");
            c.type = &kInt;
            c.vl = vl;
            c.width = 1;
            c.uniform = cs;
            c.model = [cs, vl](const std::vector<double>& x, const std::vector<double>&, const std::vector<uint32_t>&,
                               unsigned active) {
                // A size counts only if it is a power of two no larger than the VL. For 0, 3 and
                // 128 the model falls back to clusters of one, so each lane gets its own value.
                unsigned size = (cs && !(cs & (cs - 1)) && cs <= vl) ? cs : 1;
                std::vector<double> r(x.size());
                for (unsigned l = 0; l < active; ++l)
                {
                    // First lane of the cluster: lane 5 with size 4 belongs to the cluster that
                    // starts at 4.
                    unsigned start = l - l % size;
                    double s = 0;
                    // The second bound leaves inactive lanes out of the last cluster. With 3
                    // active lanes and size 2, lane 2 sums x[2] alone.
                    for (unsigned k = start; k < start + size && k < active; ++k)
                        s = Wrap(kInt, s + x[k]);
                    r[l] = s;
                }
                return r;
            };
            cases.push_back(c);
        }
        // Broadcasts, at one and at three elements per lane; an index past the
        // sub-group reads the first lane.
        for (unsigned width : {1u, 3u})
            for (unsigned id : {0u, 2u, 70u})
            {
                Case c;
                c.label = "sub_group_broadcast(float" + std::to_string(width) + ", " + std::to_string(id) + ") VL " +
                          std::to_string(vl);
                // A lane's elements lie next to each other in one long vector, so a float3 at VL
                // 16 is passed as 48 floats.
                c.name = Mangle("sub_group_broadcast", {Vec(PRIMITIVE_FLOAT, width * vl), Prim(u), Vec(u, vl)});
                c.params = {Vty(width * vl, "float"), "u"};
                c.result = Vty(width * vl, "float");
                c.type = &kFloat;
                c.vl = vl;
                c.width = width;
                c.uniform = id;
                c.model = [id, width](const std::vector<double>& x, const std::vector<double>&,
                                      const std::vector<uint32_t>&, unsigned active) {
                    // The limit is the active count, not the VL: index 2 reads lane 0 when a
                    // single lane is active. Index 70 is past the end at every VL.
                    unsigned src = id < active ? id : 0;
                    std::vector<double> r(x.size());
                    for (size_t e = 0; e < x.size(); ++e)
                        r[e] = x[src * width + e % width];
                    return r;
                };
                cases.push_back(c);
            }
        // Shuffles with a varying index; a source outside the sub-group gives
        // the lane's own value.
        struct Shuffle
        {
            const char* name;
            // Signed and 64 bits wide, so that an upward shuffle past lane 0 gives a negative
            // source instead of wrapping round to a large one.
            std::function<int64_t(unsigned l, uint32_t c)> source;
            // Whether the variant takes a second data vector, y, that continues the lanes beyond
            // the end of x or before its start.
            bool two;
        };
        const std::vector<Shuffle> shuffles = {
            {"sub_group_shuffle", [](unsigned, uint32_t c) { return int64_t(c); }, false},
            {"sub_group_shuffle_xor", [](unsigned l, uint32_t c) { return int64_t(l ^ c); }, false},
            {"sub_group_shuffle_up", [](unsigned l, uint32_t c) { return int64_t(l) - int64_t(c); }, false},
            {"sub_group_shuffle_down", [](unsigned l, uint32_t c) { return int64_t(l) + int64_t(c); }, false},
            {"zemyx_sub_group_shuffle_up", [](unsigned l, uint32_t c) { return int64_t(l) - int64_t(c); }, true},
            {"zemyx_sub_group_shuffle_down", [](unsigned l, uint32_t c) { return int64_t(l) + int64_t(c); }, true},
        };
        for (const Shuffle& s : shuffles)
        {
            Case c;
            c.label = std::string(s.name) + "(int) VL " + std::to_string(vl);
            std::vector<RefParamType> params = {Vec(PRIMITIVE_INT, vl)};
            c.params = {Vty(vl, "i32")};
            if (s.two)
            {
                params.push_back(Vec(PRIMITIVE_INT, vl));
                c.params.push_back(Vty(vl, "i32"));
            }
            // The first of these two is the index vector and the next one the mask; their types
            // are the same.
            params.push_back(Vec(u, vl));
            params.push_back(Vec(u, vl));
            c.params.push_back("c");
            c.name = Mangle(s.name, params);
            c.result = Vty(vl, "i32");
            c.type = &kInt;
            c.vl = vl;
            c.width = 1;
            auto source = s.source;
            // The direction is taken from the name and used only when there are two operands.
            bool two = s.two, down = std::string(s.name).find("down") != std::string::npos;
            c.model = [source, two, down](const std::vector<double>& x, const std::vector<double>& y,
                                          const std::vector<uint32_t>& idx, unsigned active) {
                std::vector<double> r(x.size());
                for (unsigned l = 0; l < active; ++l)
                {
                    // Sources are counted in active lanes. With 4 active, shifting down by 2 sends
                    // lane 3 to source 5, which is y[1]; shifting up by 3 sends lane 1 to source
                    // -2, which is y[2]. Beyond y, or with one operand, the lane keeps x[l].
                    int64_t src = source(l, idx[l]);
                    int64_t n = active;
                    if (src >= 0 && src < n)
                        r[l] = x[src];
                    else if (two && down && src >= n && src < 2 * n)
                        r[l] = y[src - n];
                    else if (two && !down && src < 0 && src >= -n)
                        r[l] = y[src + n];
                    else
                        r[l] = x[l];
                }
                return r;
            };
            cases.push_back(c);
        }
        // Ballot family and masks: lane results as (low word, high word, 0, 0)
        // or one word per lane.
        {
            Case c;
            c.label = "sub_group_ballot VL " + std::to_string(vl);
            c.name = Mangle("sub_group_ballot", {Vec(PRIMITIVE_INT, vl), Vec(u, vl)});
            c.params = {Vty(vl, "i32")};
            // Each lane gets its own copy of the four-word ballot, so the result has 4 * vl words.
            c.result = Vty(4 * vl, "i32");
            c.type = &kInt;
            c.vl = vl;
            c.width = 1;
            c.model = [](const std::vector<double>& x, const std::vector<double>&, const std::vector<uint32_t>&,
                         unsigned active) {
                // Bit l is set when active lane l has a nonzero value: inputs 3, 0, -1 in three
                // active lanes give binary 101.
                uint64_t b = 0;
                for (unsigned l = 0; l < active; ++l)
                    if (x[l] != 0)
                        b |= uint64_t(1) << l;
                // Elements start at 0, which is also what the third and fourth word of each lane
                // must hold.
                std::vector<double> r(4 * x.size());
                for (size_t l = 0; l < x.size(); ++l)
                {
                    r[4 * l] = double(uint32_t(b));
                    r[4 * l + 1] = double(uint32_t(b >> 32));
                }
                return r;
            };
            cases.push_back(c);
        }
        struct BallotQuery
        {
            const char* name;
            // Gets the lane's ballot, already cut to the active lanes, and the lane number, which
            // only the scans use.
            std::function<uint32_t(uint64_t b, unsigned l)> query;
        };
        // For ballot binary 1011 in lane 1, the inclusive scan counts bits 0 and 1 and gives 2,
        // the exclusive scan counts bit 0 and gives 1. An empty ballot makes both find queries
        // return all bits set.
        const std::vector<BallotQuery> queries = {
            {"sub_group_ballot_bit_count", [](uint64_t b, unsigned) { return uint32_t(__builtin_popcountll(b)); }},
            {"sub_group_ballot_inclusive_scan",
             [](uint64_t b, unsigned l) { return uint32_t(__builtin_popcountll(l == 63 ? b : b & ((2ull << l) - 1))); }},
            {"sub_group_ballot_exclusive_scan",
             [](uint64_t b, unsigned l) { return uint32_t(__builtin_popcountll(b & ((1ull << l) - 1))); }},
            {"sub_group_ballot_find_lsb", [](uint64_t b, unsigned) { return b ? uint32_t(__builtin_ctzll(b)) : ~0u; }},
            {"sub_group_ballot_find_msb", [](uint64_t b, unsigned) { return b ? 63u - __builtin_clzll(b) : ~0u; }},
        };
        for (const BallotQuery& q : queries)
        {
            Case c;
            c.label = std::string(q.name) + " VL " + std::to_string(vl);
            c.name = Mangle(q.name, {Vec(u, 4 * vl), Vec(u, vl)});
            c.params = {Vty(4 * vl, "i32")};
            c.result = Vty(vl, "i32");
            c.type = &kUint;
            c.vl = vl;
            // The input is a ballot per lane, so x holds four words for each lane while the result
            // holds one.
            c.width = 4;
            auto query = q.query;
            c.model = [query](const std::vector<double>& x, const std::vector<double>&, const std::vector<uint32_t>&,
                              unsigned active) {
                std::vector<double> r(x.size() / 4);
                // Keeps the bits of the active lanes: 3 active lanes give 7. All 64 are a case of
                // their own because shifting a 64-bit value by 64 is undefined.
                uint64_t below = active >= 64 ? ~0ull : (1ull << active) - 1;
                for (unsigned l = 0; l < active; ++l)
                {
                    // The test fills all four words with random bits. The model uses the first
                    // two, so a variant that lets the upper two count shows up as a mismatch.
                    uint64_t lo = static_cast<uint32_t>(x[4 * l]), hi = static_cast<uint32_t>(x[4 * l + 1]);
                    // Every lane brings a different ballot, so a variant that answers from one
                    // lane's ballot for all would differ from the model.
                    uint64_t b = (lo | (hi << 32)) & below;
                    r[l] = query(b, l);
                }
                return r;
            };
            cases.push_back(c);
        }
        for (const char* which : {"eq", "lt", "ge"})
        {
            Case c;
            c.label = std::string("get_sub_group_") + which + "_mask VL " + std::to_string(vl);
            // The execution mask is the only argument, so params stays empty and the wrapper
            // passes nothing else.
            c.name = Mangle(std::string("get_sub_group_") + which + "_mask", {Vec(u, vl)});
            c.result = Vty(4 * vl, "i32");
            c.type = &kUint;
            c.vl = vl;
            c.width = 1;
            std::string w = which;
            c.model = [w, vl](const std::vector<double>&, const std::vector<double>&, const std::vector<uint32_t>&,
                              unsigned active) {
                std::vector<double> r(4 * vl);
                uint64_t below = active >= 64 ? ~0ull : (1ull << active) - 1;
                for (unsigned l = 0; l < active; ++l)
                {
                    uint64_t lt = (1ull << l) - 1;
                    // Only ge needs the active lanes, because inverting lt also sets the bits
                    // above them. Lane 2 of 4 active lanes has eq 4, lt 3 and ge 12.
                    uint64_t m = w == "eq" ? (1ull << l) : w == "lt" ? lt : ~lt & below;
                    r[4 * l] = double(uint32_t(m));
                    r[4 * l + 1] = double(uint32_t(m >> 32));
                }
                return r;
            };
            cases.push_back(c);
        }
        {
            Case c;
            c.label = "sub_group_elect VL " + std::to_string(vl);
            c.name = Mangle("sub_group_elect", {Vec(u, vl)});
            c.result = vm;
            c.type = &kInt;
            c.vl = vl;
            c.width = 1;
            c.model = [vl](const std::vector<double>&, const std::vector<double>&, const std::vector<uint32_t>&,
                           unsigned) {
                std::vector<double> r(vl);
                // The active lanes form a prefix, so lane 0 is the first active one at every count
                // the test uses.
                r[0] = 1;
                return r;
            };
            cases.push_back(c);
        }
    }
    return cases;
}

/// A wrapper per case: t<i>(ptr x, ptr y, ptr c, ptr mask, ptr out) loads
/// the vectors, calls the variant and stores its result.
std::string WrapperModule(const std::vector<Case>& cases)
{
    std::ostringstream o;
    o << "target triple = \"spir64\"\n";
    // Several cases share one variant, such as the cluster sizes and broadcast indices, and IR
    // accepts only one declaration of a name.
    std::set<std::string> declared;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        std::string vm = Vty(c.vl, "i32");
        // Both are filled in the same loop as the loads, which keeps the declaration, the call and
        // the loaded values in the same order.
        std::ostringstream decl, call;
        o << "define void @t" << i << "(ptr %x, ptr %y, ptr %c, ptr %mask, ptr %out) {\n";
        // Sends the first data vector to %x and any later one to %y.
        bool firstData = true;
        int n = 0;
        for (const std::string& p : c.params)
        {
            std::string v = "%a" + std::to_string(n++);
            if (p == "u")
            {
                // A uniform value has no pointer of its own: it is the first word behind %c.
                o << "  " << v << " = load i32, ptr %c\n";
                decl << "i32, ";
                call << "i32 " << v << ", ";
            }
            else if (p == "c")
            {
                o << "  " << v << " = load " << vm << ", ptr %c\n";
                decl << vm << ", ";
                call << vm << " " << v << ", ";
            }
            else
            {
                o << "  " << v << " = load " << p << ", ptr " << (firstData ? "%x" : "%y") << "\n";
                firstData = false;
                decl << p << ", ";
                call << p << " " << v << ", ";
            }
        }
        o << "  %m = load " << vm << ", ptr %mask\n";
        // The call repeats spir_func because in LLVM a call whose calling convention differs from
        // the function's is undefined behaviour.
        o << "  %r = call spir_func " << c.result << " @" << c.name << "(" << call.str() << vm << " %m)\n"
          << "  store " << c.result << " %r, ptr %out\n  ret void\n}\n";
        // May follow the call, since IR lets a function be used before it is declared.
        if (declared.insert(c.name).second)
            o << "declare spir_func " << c.result << " @" << c.name << "(" << decl.str() << vm << ")\n";
    }
    return o.str();
}

std::string ToBitcode(const std::string& ir, std::string& error)
{
    // Lives only as long as this function, and the module can't outlive it. The result therefore
    // leaves as bitcode, which carries no tie to the context.
    llvm::LLVMContext ctx;
    llvm::SMDiagnostic diag;
    auto m = llvm::parseAssemblyString(ir, diag, ctx);
    if (!m)
    {
        // Puts the parser's message, with its position in the IR text, into error; the empty
        // return value is what tells the caller that parsing failed.
        llvm::raw_string_ostream os(error);
        diag.print("variants", os);
        return {};
    }
    std::string bc;
    llvm::raw_string_ostream os(bc);
    llvm::WriteBitcodeToFile(*m, os);
    os.flush();
    return bc;
}

// All wrappers go into one module that is compiled once. Each case then runs at three active
// counts with fresh random data, and its output is compared with the model's.
TEST(SubGroupVariants, MatchALaneByLaneModelAtOneSomeAndAllLanes)
{
    const BuiltinTier* tier = FirstRunnableTier();
    if (!tier)
        GTEST_SKIP() << "no tier runs on this host";
    std::vector<Case> cases = Cases();
    std::string error;
    std::string bc = ToBitcode(WrapperModule(cases), error);
    ASSERT_FALSE(bc.empty()) << error;
    TierJIT jit(*tier, bc);
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    // The fixed seed makes every run use the same inputs. All cases draw from this one stream, so
    // adding or moving a case changes the data of those after it.
    std::mt19937 rng(21);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        auto fn = reinterpret_cast<void (*)(const void*, const void*, const void*, const void*, void*)>(
            jit.Lookup(("t" + llvm::Twine(i)).str()));
        ASSERT_NE(fn, nullptr) << c.label << ": " << jit.Error();
        // With VL - 1 only the last lane is off, which shows whether it leaks into a reduction,
        // ballot or shuffle.
        for (unsigned active : {1u, c.vl - 1, c.vl})
        {
            unsigned elems = c.width * c.vl;
            std::vector<double> x(elems), y(elems);
            for (unsigned e = 0; e < elems; ++e)
            {
                // The inputs are chosen by label so that each family gets values that tell right
                // from wrong. Only the plain ballot matches "ballot VL"; the queries have more
                // text after "ballot".
                bool logical = c.label.find("logical") != std::string::npos || c.label.find("_all(") != std::string::npos ||
                               c.label.find("_any(") != std::string::npos || c.label.find("ballot VL") != std::string::npos;
                // Zero comes up in about three of seven elements, so the logical operations see
                // both truth values often.
                if (logical)
                    x[e] = rng() % 3 == 0 ? 0 : double(int(rng() % 7) - 3);
                else if (c.label.find("ballot") != std::string::npos)
                    x[e] = double(rng());
                else if (c.type->isFloat || c.label.find("mul") != std::string::npos)
                {
                    // Values from -2 to 5 only. Sums over 64 lanes stay below 321 in size, so the
                    // order in which a float variant adds them can't change the result.
                    x[e] = 1;
                    if (double(int(rng() % 9) - 4) != 0)
                    {
                        // One draw a statement where two would meet in one
                        // expression: the operands of `+` and `-` come in no
                        // fixed order.
                        const int small = int(rng() % 5) - 2;
                        x[e] = double(small + (rng() % 2 ? 3 : 0));
                    }
                }
                else
                {
                    const int64_t minuend = int64_t(rng());
                    // The difference of two 32-bit draws takes either sign, and Wrap cuts it to
                    // the type, so integer folds overflow regularly.
                    x[e] = Wrap(*c.type, double(minuend - int64_t(rng())));
                }
                // Only the two-operand shuffles read y. It is filled for every case all the same,
                // which keeps the random stream independent of the family.
                y[e] = Wrap(*c.type, double(int(rng() % 1000)));
            }
            if (c.type == &kUint && c.label.find("ballot") == std::string::npos &&
                c.label.find("mask") == std::string::npos)
                for (double& v : x)
                    v = double(uint32_t(int64_t(v)));
            std::vector<uint32_t> idx(c.vl), mask(c.vl);
            for (unsigned l = 0; l < c.vl; ++l)
            {
                // Runs up to VL + 2, so that even a plain shuffle meets sources outside the
                // sub-group.
                idx[l] = rng() % (c.vl + 3);
                // A lane is on for any nonzero mask word, and active lanes mix 1 and all bits set
                // to hold the variants to that.
                mask[l] = l < active ? (rng() % 2 ? 1u : ~0u) : 0u;
            }
            std::vector<uint8_t> xb(elems * c.type->bytes), yb(elems * c.type->bytes);
            for (unsigned e = 0; e < elems; ++e)
            {
                Write(*c.type, x[e], &xb[e * c.type->bytes]);
                Write(*c.type, y[e], &yb[e * c.type->bytes]);
            }
            std::vector<uint32_t> uniformOrIndex = idx;
            // The wrapper reads a uniform from the first word behind %c, so this replaces the
            // indices there. The model does not need it: it captured the same value.
            if (c.params.size() > 1 && c.params.back() == "u")
                uniformOrIndex.assign(c.vl, c.uniform);
            // Four words per lane, as in ballots and masks. At VL 4 this looks for "16 x i32" in
            // the result type.
            bool wideResult = c.result.find(std::to_string(4 * c.vl) + " x i32") != std::string::npos;
            // Read as uint because the models give unsigned words: a find query on an empty ballot
            // expects 4294967295, which would read as -1 through kInt.
            const Type& rt = wideResult || c.label.find("ballot_") != std::string::npos ||
                                     c.label.find("elect") != std::string::npos
                                 ? kUint
                                 : *c.type;
            // Sized for four 8-byte values per element of x, more than any result in the table
            // takes.
            std::vector<uint8_t> out(4 * elems * 8 + 64);
            fn(xb.data(), yb.data(), uniformOrIndex.data(), mask.data(), out.data());
            std::vector<double> want = c.model(x, y, idx, active);
            // Taken from the model's answer because it can differ from c.width: a ballot has width
            // 1 and four result words, a ballot query width 4 and one.
            unsigned perLane = unsigned(want.size() / c.vl);
            // Stops at the end of the lane that brings the count to three or more, so one broken
            // variant does not flood the log.
            int failures = 0;
            for (unsigned l = 0; l < active && failures < 3; ++l)
                for (unsigned k = 0; k < perLane; ++k)
                {
                    unsigned e = l * perLane + k;
                    double got = Read(rt, &out[e * rt.bytes]);
                    // NaN compares unequal to itself, so two NaNs are accepted explicitly.
                    if (!(got == want[e] || (std::isnan(got) && std::isnan(want[e]))))
                    {
                        ++failures;
                        ADD_FAILURE() << c.label << ", " << active << " active lanes, lane " << l << " element " << k
                                      << ": " << got << ", expected " << want[e];
                    }
                }
        }
    }
}

/// Block reads and writes move element k * S + l for lane l; with no active
/// lane they touch nothing, shown on a page that faults on any access.
TEST(SubGroupVariants, BlockReadsAndWritesUseTheActiveLanesAndAllZeroMasksTouchNothing)
{
    const BuiltinTier* tier = FirstRunnableTier();
    if (!tier)
        GTEST_SKIP() << "no tier runs on this host";
    const unsigned vl = 8;
    // The address space and const are part of the mangled name: the reads take a const global
    // pointer, the writes a plain global one.
    RefParamType rp(new PointerType(Prim(PRIMITIVE_UINT), {ATTR_GLOBAL, ATTR_CONST}));
    RefParamType wp(new PointerType(Prim(PRIMITIVE_UINT), {ATTR_GLOBAL}));
    std::string read2 = Mangle("zemyx_sub_group_block_read2",
                               {RefParamType(new VectorType(rp, vl)), Vec(PRIMITIVE_UINT, vl)});
    // A second name for the same read, with the same parameter types. The wrapper's last argument
    // selects between the two, and both must give the same elements.
    std::string read2Table = Mangle("zemyx_sub_group_block_read2_8",
                                    {RefParamType(new VectorType(rp, vl)), Vec(PRIMITIVE_UINT, vl)});
    std::string write2 = Mangle("zemyx_sub_group_block_write2", {RefParamType(new VectorType(wp, vl)),
                                                                  Vec(PRIMITIVE_UINT, 2 * vl), Vec(PRIMITIVE_UINT, vl)});
    // Block variants take one pointer per lane. The wrappers get a single pointer and copy it into
    // all eight lanes with insertelement and a shufflevector whose indices are all 0.
    std::ostringstream ir;
    ir << "target triple = \"spir64\"\n"
       << "declare spir_func <16 x i32> @" << read2 << "(<8 x ptr addrspace(1)>, <8 x i32>)\n"
       << "declare spir_func <16 x i32> @" << read2Table << "(<8 x ptr addrspace(1)>, <8 x i32>)\n"
       << "declare spir_func void @" << write2 << "(<8 x ptr addrspace(1)>, <16 x i32>, <8 x i32>)\n"
       << "define void @rd(ptr addrspace(1) %p, ptr %mask, ptr %out, i32 %table) {\n"
       << "  %i = insertelement <8 x ptr addrspace(1)> poison, ptr addrspace(1) %p, i32 0\n"
       << "  %ps = shufflevector <8 x ptr addrspace(1)> %i, <8 x ptr addrspace(1)> poison, <8 x i32> zeroinitializer\n"
       << "  %m = load <8 x i32>, ptr %mask\n  %t = icmp ne i32 %table, 0\n  br i1 %t, label %b, label %a\n"
       << "a:\n  %r = call spir_func <16 x i32> @" << read2 << "(<8 x ptr addrspace(1)> %ps, <8 x i32> %m)\n"
       << "  store <16 x i32> %r, ptr %out\n  ret void\n"
       << "b:\n  %r2 = call spir_func <16 x i32> @" << read2Table << "(<8 x ptr addrspace(1)> %ps, <8 x i32> %m)\n"
       << "  store <16 x i32> %r2, ptr %out\n  ret void\n}\n"
       << "define void @wr(ptr addrspace(1) %p, ptr %mask, ptr %data) {\n"
       << "  %i = insertelement <8 x ptr addrspace(1)> poison, ptr addrspace(1) %p, i32 0\n"
       << "  %ps = shufflevector <8 x ptr addrspace(1)> %i, <8 x ptr addrspace(1)> poison, <8 x i32> zeroinitializer\n"
       << "  %m = load <8 x i32>, ptr %mask\n  %d = load <16 x i32>, ptr %data\n"
       << "  call spir_func void @" << write2 << "(<8 x ptr addrspace(1)> %ps, <16 x i32> %d, <8 x i32> %m)\n"
       << "  ret void\n}\n";
    std::string error;
    std::string bc = ToBitcode(ir.str(), error);
    ASSERT_FALSE(bc.empty()) << error;
    TierJIT jit(*tier, bc);
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    auto rd = reinterpret_cast<void (*)(const uint32_t*, const uint32_t*, uint32_t*, int)>(jit.Lookup("rd"));
    auto wr = reinterpret_cast<void (*)(uint32_t*, const uint32_t*, const uint32_t*)>(jit.Lookup("wr"));
    ASSERT_TRUE(rd && wr) << jit.Error();

    // Each value tells its own position, so a wrong result shows which element was read instead.
    uint32_t block[32];
    for (uint32_t i = 0; i < 32; ++i)
        block[i] = 100 + i;
    for (unsigned active : {1u, 5u, 8u})
        for (int table : {0, 1})
        {
            uint32_t mask[vl], out[2 * vl];
            for (unsigned l = 0; l < vl; ++l)
                mask[l] = l < active ? 1 : 0;
            rd(block, mask, out, table);
            // The stride S is the active count, not the VL. With 5 active lanes, lane 2 reads its
            // second element from block[1 * 5 + 2], which is 107, and the result holds it at
            // out[5], lane by lane.
            for (unsigned l = 0; l < active; ++l)
                for (unsigned k = 0; k < 2; ++k)
                    EXPECT_EQ(out[l * 2 + k], block[k * active + l])
                        << "read, " << active << " active, lane " << l << ", element " << k;
            // Zeroed so that a write outside the block can be seen; data holds no zeros.
            uint32_t target[32] = {}, data[2 * vl];
            for (unsigned e = 0; e < 2 * vl; ++e)
                data[e] = 500 + e;
            wr(target, mask, data);
            for (unsigned i = 0; i < 32; ++i)
            {
                // Turns a memory position back into lane and element. With 5 active lanes,
                // position 7 is lane 2, element 1 and holds data[5], which is 505; position 10
                // would be element 2, so it must still be 0.
                unsigned l = i % active, k = i / active;
                uint32_t want = (k < 2) ? data[l * 2 + k] : 0;
                EXPECT_EQ(target[i], want) << "write, " << active << " active, element " << i;
            }
        }

    long page = sysconf(_SC_PAGESIZE);
    // PROT_NONE forbids reads and writes alike, so one access ends the process with a signal.
    void* guard = mmap(nullptr, size_t(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guard, MAP_FAILED);
    uint32_t none[vl] = {}, out[2 * vl], data[2 * vl] = {};
    // Nothing is compared here: getting past both calls is the result. The values in out have no
    // meaning, since no lane is active.
    rd(static_cast<uint32_t*>(guard), none, out, 0);
    wr(static_cast<uint32_t*>(guard), none, data);
    munmap(guard, size_t(page));
}

/// The ballot's bit extract at every width the tiers use, masked and
/// unmasked, gives every lane (those its mask leaves off included) what the
/// one-lane form gives for the lane's own ballot and index: the bits past a
/// sub-group's lanes as they stand, 0 from index 128 on.
TEST(SubGroupVariants, BallotBitExtractGivesEveryLaneTheOneLaneFormsBit)
{
    const BuiltinTier* tier = FirstRunnableTier();
    if (!tier)
        GTEST_SKIP() << "no tier runs on this host";
    // The one-lane form: a vector of four uints and a uint index, with no mask.
    const std::string scalar = "_Z28sub_group_ballot_bit_extractDv4_jj";
    const unsigned vls[] = {4, 8, 16, 32, 64};
    std::ostringstream ir;
    ir << "target triple = \"spir64\"\n"
       << "declare spir_func i32 @" << scalar << "(<4 x i32>, i32)\n"
       << "define i32 @one(ptr %v, i32 %i) {\n  %b = load <4 x i32>, ptr %v\n"
       << "  %r = call spir_func i32 @" << scalar << "(<4 x i32> %b, i32 %i)\n  ret i32 %r\n}\n";
    // Makes two wrappers per width, named for example x16n without a mask and x16m with one.
    for (unsigned vl : vls)
        for (bool masked : {false, true})
        {
            std::vector<RefParamType> params = {Vec(PRIMITIVE_UINT, 4 * vl), Vec(PRIMITIVE_UINT, vl)};
            if (masked)
                params.push_back(Vec(PRIMITIVE_UINT, vl));
            const std::string name = Mangle("sub_group_ballot_bit_extract", params), vm = Vty(vl, "i32"),
                              wide = Vty(4 * vl, "i32");
            // Empty for the unmasked form, so one template writes both declarations. Both wrappers
            // still take and load %mask, which lets the host call them through the same signature.
            const std::string maskParam = masked ? ", " + vm : "";
            ir << "declare spir_func " << vm << " @" << name << "(" << wide << ", " << vm << maskParam << ")\n"
               << "define void @x" << vl << (masked ? "m" : "n") << "(ptr %v, ptr %i, ptr %mask, ptr %out) {\n"
               << "  %b = load " << wide << ", ptr %v\n  %c = load " << vm << ", ptr %i\n"
               << "  %m = load " << vm << ", ptr %mask\n"
               << "  %r = call spir_func " << vm << " @" << name << "(" << wide << " %b, " << vm << " %c"
               << (masked ? ", " + vm + " %m" : "") << ")\n  store " << vm << " %r, ptr %out\n  ret void\n}\n";
        }
    std::string error;
    std::string bc = ToBitcode(ir.str(), error);
    ASSERT_FALSE(bc.empty()) << error;
    TierJIT jit(*tier, bc);
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    // Checked alongside the vector forms, so that both are held to the same expected bit rather
    // than only to each other.
    auto one = reinterpret_cast<uint32_t (*)(const uint32_t*, uint32_t)>(jit.Lookup("one"));
    ASSERT_NE(one, nullptr) << jit.Error();

    // Indices at the words' edges, past the sub-group's 64 lanes, from 128
    // on, and the largest ones.
    const uint32_t edges[] = {0, 1, 31, 32, 33, 63, 64, 95, 96, 127, 128, 129, 200, 0x7fffffffu, 0x80000000u,
                              0xffffffffu};
    std::mt19937 rng(77);
    for (unsigned vl : vls)
        for (bool masked : {false, true})
        {
            auto fn = reinterpret_cast<void (*)(const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*)>(
                jit.Lookup("x" + std::to_string(vl) + (masked ? "m" : "n")));
            ASSERT_NE(fn, nullptr) << jit.Error();
            // Even rounds draw indices below 160, so some fall at 128 or above. Odd rounds walk
            // through the edge list, shifted by the round so that narrow widths reach different
            // entries.
            for (unsigned round = 0; round < 8; ++round)
            {
                // out starts with a value that is neither 0 nor 1, so a lane the variant leaves
                // unwritten fails.
                std::vector<uint32_t> v(4 * vl), idx(vl), mask(vl), out(vl, 0xdeadbeefu);
                for (uint32_t& w : v)
                    w = uint32_t(rng());
                for (unsigned l = 0; l < vl; ++l)
                {
                    idx[l] = round % 2 ? edges[(l + round) % std::size(edges)] : uint32_t(rng() % 160);
                    // Lane 0 off, the others on and off by turns; all off
                    // in the last round.
                    mask[l] = round == 7 || l == 0 || (l + round) % 3 == 0 ? 0u : ~0u;
                }
                fn(v.data(), idx.data(), mask.data(), out.data());
                // Runs over all lanes, unlike the other tests here: this variant has to answer in
                // lanes that are off as well.
                for (unsigned l = 0; l < vl; ++l)
                {
                    const uint32_t i = idx[l];
                    // Index 37 picks bit 5 of the lane's second word. Bits for lanes beyond the VL
                    // are returned unchanged, so the expected value does not depend on vl.
                    const uint32_t want = i < 128 ? v[4 * l + i / 32] >> (i % 32) & 1 : 0;
                    EXPECT_EQ(one(&v[4 * l], i), want) << "one-lane form, index " << i;
                    EXPECT_EQ(out[l], want) << (masked ? "masked" : "unmasked") << " VL " << vl << ", lane " << l
                                            << (mask[l] ? " (on)" : " (off)") << ", index " << i;
                }
            }
        }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
