//===- SubGroupVariantWriter.cpp - Masked vector forms of sub-group calls -===//
//
// Writes, as LLVM IR text, the masked vector variants of the sub-group
// families of BuiltinFamilies.def at VL 4, 8, 16, 32 and 64 (and the
// unmasked ones of the ballot's bit extract). A variant runs
// the built-in for VL work-items at once: varying parameters carry every
// lane's value (n elements become n x VL), uniform ones one value, and the
// trailing mask of VL uints says which lanes take part. The sub-group is the
// active lanes; a lane whose mask is 0 contributes nothing and touches no
// memory. Vectors of pointers are no OpenCL C, hence IR.
//
// Every lane is computed at once where that gives the lane-by-lane fold's
// bits: integer folds and scans (an inactive lane holds the identity), the
// shuffles and broadcasts (one permutation of the elements, or, for vectors
// wider than a 64-byte register, one per pair of register-wide parts), the
// ballot queries, masks, elect and all-equal. Floating-point folds, scans and
// clustered reductions keep the loop over the lanes in lane order, and so
// do the shuffles of more than kMaxPermutedElements elements, whose
// permutation would be one instruction per element.
//
// The register-wide parts are 64 bytes in the file every tier shares. A tier
// with narrower registers gets, in its own file, the shuffles whose vectors
// are wider than its registers again, with parts of its register width: the
// code generator permutes a register by a variable index in a few
// instructions, but a wider vector one element at a time.
//
//===----------------------------------------------------------------------===//

#include "SubGroupVariantWriter.h"

#include "builtin_names/FunctionDescriptor.h"
#include "builtin_names/NameMangleAPI.h"
#include "builtin_names/ParameterType.h"

#include <llvm/ADT/Twine.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

namespace
{

using namespace llvm::reflection;

enum class Kind
{
    Vote, Reduce, ScanInclusive, ScanExclusive, Clustered, AllEqual, Elect, Broadcast, BroadcastFirst, Shuffle,
    ShuffleXor, ShuffleUp, ShuffleDown, TwoShuffleUp, TwoShuffleDown, Ballot, InverseBallot, BallotBitExtract,
    BallotCount, BallotInclusive, BallotExclusive, BallotFindLsb, BallotFindMsb, MaskEq, MaskGe, MaskGt, MaskLe,
    MaskLt
};
enum class Op
{
    None, Add, Mul, Min, Max, And, Or, Xor, LogicalAnd, LogicalOr, LogicalXor
};
enum class Types
{
    ALL, INTEGER, LOGICAL, ALL_WIDTHS, NONE
};

struct Family
{
    const char* name;
    Kind kind;
    Op op;
    Types types;
};

const std::vector<Family>& Families()
{
    static const std::vector<Family> families = {
#define BIF_SG_FAMILY(name, kind, op, types) {#name, Kind::kind, Op::op, Types::types},
#include "BuiltinFamilies.def"
    };
    return families;
}

struct ElemType
{
    const char* name;
    const char* ir;
    TypePrimitiveEnum primitive;
    bool isFloat;
    bool isSigned;
    unsigned bytes;
};

const std::vector<ElemType>& ElemTypes()
{
    static const std::vector<ElemType> types = {
        {"char", "i8", PRIMITIVE_CHAR, false, true, 1},      {"uchar", "i8", PRIMITIVE_UCHAR, false, false, 1},
        {"short", "i16", PRIMITIVE_SHORT, false, true, 2},   {"ushort", "i16", PRIMITIVE_USHORT, false, false, 2},
        {"int", "i32", PRIMITIVE_INT, false, true, 4},       {"uint", "i32", PRIMITIVE_UINT, false, false, 4},
        {"long", "i64", PRIMITIVE_LONG, false, true, 8},     {"ulong", "i64", PRIMITIVE_ULONG, false, false, 8},
        {"half", "half", PRIMITIVE_HALF, true, true, 2},     {"float", "float", PRIMITIVE_FLOAT, true, true, 4},
        {"double", "double", PRIMITIVE_DOUBLE, true, true, 8},
    };
    return types;
}

const ElemType& TypeNamed(const std::string& name)
{
    for (const ElemType& t : ElemTypes())
        if (name == t.name)
            return t;
    return ElemTypes()[4];
}

const unsigned kVLs[] = {4, 8, 16, 32, 64};

/// Above this many elements a shuffle copies lane by lane in a loop.
const unsigned kMaxPermutedElements = 64;

RefParamType Prim(TypePrimitiveEnum p) { return RefParamType(new PrimitiveType(p)); }
RefParamType Vec(TypePrimitiveEnum p, unsigned n) { return RefParamType(new VectorType(Prim(p), int(n))); }

std::string Mangle(const std::string& name, std::vector<RefParamType> params)
{
    FunctionDescriptor fd;
    fd.name = name;
    fd.parameters = std::move(params);
    return llvm::NameMangleAPI::mangle(fd);
}

std::string Vty(unsigned n, const std::string& t)
{
    return ("<" + llvm::Twine(n) + " x " + t + ">").str();
}

/// A constant vector: element e is `element(e)` of type t.
template <typename F> std::string ConstVector(unsigned n, const std::string& t, F element)
{
    std::string v = "<";
    for (unsigned e = 0; e < n; ++e)
        v += (e ? ", " : "") + t + " " + element(e);
    return v + ">";
}

std::string ConstSplat(unsigned n, const std::string& t, const std::string& value)
{
    return ConstVector(n, t, [&](unsigned) { return value; });
}

/// <first, first + 1, ..., first + n - 1> as i32.
std::string Slice(unsigned n, unsigned first)
{
    return ConstVector(n, "i32", [first](unsigned e) { return std::to_string(first + e); });
}

/// <0, 1, ..., n - 1> as i32.
std::string Iota(unsigned n) { return Slice(n, 0); }

/// The lane of each of `elems` elements, n per lane, as i32: <0 (n times),
/// 1 (n times), ...>.
std::string LaneOfElement(unsigned elems, unsigned n)
{
    return ConstVector(elems, "i32", [n](unsigned e) { return std::to_string(e / n); });
}

/// The overload suffix of a vector of n elements of IR type t ("v16i32").
std::string VecSuffix(unsigned n, const std::string& t)
{
    std::string elem = t == "half" ? "f16" : t == "float" ? "f32" : t == "double" ? "f64" : t;
    return ("v" + llvm::Twine(n) + elem).str();
}

/// The fold's identity as an IR constant of the element type.
std::string Identity(Op op, const ElemType& t)
{
    unsigned bits = t.bytes * 8;
    auto intMin = [&] { return bits == 64 ? std::string("-9223372036854775808") : std::to_string(-(1LL << (bits - 1))); };
    auto intMax = [&] { return std::to_string((1ULL << (bits - 1)) - 1); };
    std::string half = std::string(t.ir) == "half" ? "h" : "";
    switch (op)
    {
    case Op::Add: return t.isFloat ? (half.empty() ? "-0.0" : "0xH8000") : "0";
    case Op::Mul: return t.isFloat ? (half.empty() ? "1.0" : "0xH3C00") : "1";
    case Op::Min:
        if (t.isFloat)
            return half.empty() ? "0x7FF0000000000000" : "0xH7C00";
        return t.isSigned ? intMax() : "-1";
    case Op::Max:
        if (t.isFloat)
            return half.empty() ? "0xFFF0000000000000" : "0xHFC00";
        return t.isSigned ? intMin() : "0";
    case Op::And: return "-1";
    case Op::LogicalAnd: return "1";
    default: return "0";
    }
}

/// A tier's own shuffles stop at this many parts: the permutations grow
/// with its square.
const unsigned kMaxTierParts = 4;

/// The attribute that marks a tier file's own form of a shared function.
const char* const kTierFormAttribute = "zemyx-tier-form";

/// Vectors of more elements than a register holds are permuted by parts.
bool PermutesByParts(unsigned elems, unsigned part)
{
    unsigned parts = elems / part;
    // Vectors of three elements per lane give no whole number of parts to
    // join pairwise.
    return elems > part && elems % part == 0 && (parts & (parts - 1)) == 0;
}

class Writer
{
public:
    /// `registerBytes`: the width of the parts of a wide permutation. With
    /// `permutationsOnly` the writer emits only the shuffles permuted by
    /// such parts.
    Writer(unsigned registerBytes, bool permutationsOnly)
        : m_registerBytes(registerBytes), m_permutationsOnly(permutationsOnly)
    {
    }

    std::string Take()
    {
        std::ostringstream o;
        for (const std::string& d : m_declarations)
            o << d << "\n";
        return o.str() + m_body.str();
    }

    void All()
    {
        for (const Family& f : Families())
            for (unsigned vl : kVLs)
                if (!m_permutationsOnly || IsShuffle(f.kind))
                    switch (f.types)
                    {
                    case Types::NONE: Emit(f, nullptr, 1, vl); break;
                    case Types::LOGICAL: Emit(f, &TypeNamed("int"), 1, vl); break;
                    case Types::INTEGER:
                    case Types::ALL:
                        for (const ElemType& t : ElemTypes())
                            if (f.types == Types::ALL || !t.isFloat)
                                Emit(f, &t, 1, vl);
                        break;
                    case Types::ALL_WIDTHS:
                        for (const ElemType& t : ElemTypes())
                            for (unsigned n : {1u, 2u, 3u, 4u, 8u, 16u})
                                Emit(f, &t, n, vl);
                        break;
                    }
        if (!m_permutationsOnly)
            Blocks();
    }

private:
    void Declare(const std::string& d) { m_declarations.insert(d); }

    static bool IsShuffle(Kind kind)
    {
        return kind == Kind::Shuffle || kind == Kind::ShuffleXor || kind == Kind::ShuffleUp ||
               kind == Kind::ShuffleDown || kind == Kind::TwoShuffleUp || kind == Kind::TwoShuffleDown;
    }

    /// Elements of type t in one register-wide part.
    unsigned PartElements(const ElemType& t) const { return std::max(1u, m_registerBytes / t.bytes); }

    /// Function entry: the mask as bits, the active count %S and the first
    /// active lane %first (0 when none is active).
    void Prologue(unsigned vl)
    {
        std::string iv = "i" + std::to_string(vl);
        Declare("declare " + iv + " @llvm.ctpop." + iv + "(" + iv + ")");
        Declare("declare " + iv + " @llvm.cttz." + iv + "(" + iv + ", i1)");
        m_body << "entry:\n"
               << "  %mb = icmp ne " << Vty(vl, "i32") << " %mask, zeroinitializer\n"
               << "  %bits = bitcast " << Vty(vl, "i1") << " %mb to " << iv << "\n"
               << "  %cnt = call " << iv << " @llvm.ctpop." << iv << "(" << iv << " %bits)\n"
               << "  %S = " << Resize(vl, 64) << " " << iv << " %cnt to i64\n"
               << "  %fz = call " << iv << " @llvm.cttz." << iv << "(" << iv << " %bits, i1 false)\n"
               << "  %f0 = " << Resize(vl, 32) << " " << iv << " %fz to i32\n"
               << "  %none = icmp eq i64 %S, 0\n"
               << "  %first = select i1 %none, i32 0, i32 %f0\n"
               << "  %S32 = trunc i64 %S to i32\n"
               // Bits of the lanes below the sub-group size, as 64 bits.
               << "  %sbig = icmp uge i64 %S, 64\n"
               << "  %sone = shl i64 1, %S\n"
               << "  %sm1 = sub i64 %sone, 1\n"
               << "  %below = select i1 %sbig, i64 -1, i64 %sm1\n";
    }

    /// The cast from an integer of `from` bits to one of `to` bits.
    static const char* Resize(unsigned from, unsigned to) { return from < to ? "zext" : from > to ? "trunc" : "bitcast"; }

    /// %name = op(%a, %b) in type ty (logical values are 0/1 i32).
    std::string Combine(Op op, const ElemType& t, const std::string& name, const std::string& a, const std::string& b)
    {
        std::string ty = t.ir;
        auto intrinsic = [&](const char* base) {
            std::string n = std::string("@llvm.") + base + "." + (t.isFloat ? (ty == "half" ? "f16" : ty == "float" ? "f32" : "f64") : ty);
            Declare("declare " + ty + " " + n + "(" + ty + ", " + ty + ")");
            return "  " + name + " = call " + ty + " " + n + "(" + ty + " " + a + ", " + ty + " " + b + ")\n";
        };
        switch (op)
        {
        case Op::Add: return "  " + name + " = " + (t.isFloat ? "fadd " : "add ") + ty + " " + a + ", " + b + "\n";
        case Op::Mul: return "  " + name + " = " + (t.isFloat ? "fmul " : "mul ") + ty + " " + a + ", " + b + "\n";
        case Op::Min:
            return t.isFloat ? FloatMinMax(ty, name, a, b, "olt") : intrinsic(t.isSigned ? "smin" : "umin");
        case Op::Max:
            return t.isFloat ? FloatMinMax(ty, name, a, b, "ogt") : intrinsic(t.isSigned ? "smax" : "umax");
        case Op::And:
        case Op::LogicalAnd: return "  " + name + " = and " + ty + " " + a + ", " + b + "\n";
        case Op::Or:
        case Op::LogicalOr: return "  " + name + " = or " + ty + " " + a + ", " + b + "\n";
        case Op::Xor:
        case Op::LogicalXor: return "  " + name + " = xor " + ty + " " + a + ", " + b + "\n";
        default: return "";
        }
    }

    /// fmin/fmax without a library call (the code generator turns
    /// minnum/maxnum into fminf and fmax calls the JIT does not resolve): a
    /// NaN operand gives the other one.
    static std::string FloatMinMax(const std::string& ty, const std::string& name, const std::string& a,
                                   const std::string& b, const char* order)
    {
        return "  " + name + ".o = fcmp " + order + " " + ty + " " + a + ", " + b + "\n" +
               "  " + name + ".s = select i1 " + name + ".o, " + ty + " " + a + ", " + ty + " " + b + "\n" +
               "  " + name + ".an = fcmp uno " + ty + " " + a + ", " + a + "\n" +
               "  " + name + ".a = select i1 " + name + ".an, " + ty + " " + b + ", " + ty + " " + name + ".s\n" +
               "  " + name + ".bn = fcmp uno " + ty + " " + b + ", " + b + "\n" +
               "  " + name + " = select i1 " + name + ".bn, " + ty + " " + a + ", " + ty + " " + name + ".a\n";
    }

    static bool IsLogical(Op op) { return op == Op::LogicalAnd || op == Op::LogicalOr || op == Op::LogicalXor; }

    /// %name = op(%a, %b) on vectors of vl integers of type t.
    std::string CombineVector(Op op, const ElemType& t, unsigned vl, const std::string& name, const std::string& a,
                              const std::string& b)
    {
        std::string v = Vty(vl, t.ir);
        auto intrinsic = [&](const char* base) {
            std::string fn = std::string("@llvm.") + base + "." + VecSuffix(vl, t.ir);
            Declare("declare " + v + " " + fn + "(" + v + ", " + v + ")");
            return "  " + name + " = call " + v + " " + fn + "(" + v + " " + a + ", " + v + " " + b + ")\n";
        };
        switch (op)
        {
        case Op::Add: return "  " + name + " = add " + v + " " + a + ", " + b + "\n";
        case Op::Mul: return "  " + name + " = mul " + v + " " + a + ", " + b + "\n";
        case Op::Min: return intrinsic(t.isSigned ? "smin" : "umin");
        case Op::Max: return intrinsic(t.isSigned ? "smax" : "umax");
        case Op::And:
        case Op::LogicalAnd: return "  " + name + " = and " + v + " " + a + ", " + b + "\n";
        case Op::Or:
        case Op::LogicalOr: return "  " + name + " = or " + v + " " + a + ", " + b + "\n";
        default: return "  " + name + " = xor " + v + " " + a + ", " + b + "\n";
        }
    }

    /// Entry of an integer fold over all lanes: %mb, and %y0, each active
    /// lane's value (0/1 for logical folds) with the identity in the others.
    void FoldEntry(const Family& f, const ElemType& t, unsigned vl, bool logical)
    {
        std::string v = Vty(vl, t.ir), b = Vty(vl, "i1");
        m_body << "entry:\n  %mb = icmp ne " << Vty(vl, "i32") << " %mask, zeroinitializer\n";
        std::string value = "%x";
        if (logical)
        {
            m_body << "  %x.nz = icmp ne " << v << " %x, zeroinitializer\n  %x.l = zext " << b << " %x.nz to " << v
                   << "\n";
            value = "%x.l";
        }
        m_body << "  %y0 = select " << b << " %mb, " << v << " " << value << ", " << v << " "
               << ConstSplat(vl, t.ir, Identity(f.op, t)) << "\n";
    }

    /// Integer reductions and scans with every lane at once: wrapping
    /// integer operations are associative and commutative, so a tree over
    /// the lanes gives the lane-order fold's result.
    void VectorFold(const Family& f, const ElemType& t, unsigned vl, bool logical)
    {
        std::string v = Vty(vl, t.ir);
        FoldEntry(f, t, vl, logical);
        if (f.kind == Kind::Vote || f.kind == Kind::Reduce)
        {
            static const char* const reduceNames[] = {"", "add", "mul", "min", "max", "and", "or", "xor",
                                                      "and", "or", "xor"};
            std::string base = reduceNames[int(f.op)];
            if (f.op == Op::Min || f.op == Op::Max)
                base = (t.isSigned ? "s" : "u") + base;
            // Halves folded together down to one register of 16 bytes:
            // the code generator reaches the same instructions from the
            // whole-width fold, but only after long work on every one.
            std::string folded = "%y0";
            unsigned width = vl;
            for (unsigned step = 0; width > 2 && width * t.bytes > 16; ++step)
            {
                unsigned half = width / 2;
                std::string k = std::to_string(step), w = Vty(width, t.ir);
                m_body << "  %lo" << k << " = shufflevector " << w << " " << folded << ", " << w << " poison, "
                       << Vty(half, "i32") << " " << Iota(half) << "\n  %hi" << k << " = shufflevector " << w
                       << " " << folded << ", " << w << " poison, " << Vty(half, "i32") << " " << Slice(half, half)
                       << "\n"
                       << CombineVector(f.op, t, half, "%h" + k, "%lo" + k, "%hi" + k);
                folded = "%h" + k;
                width = half;
            }
            std::string vf = Vty(width, t.ir);
            std::string fn = "@llvm.vector.reduce." + base + "." + VecSuffix(width, t.ir);
            Declare("declare " + std::string(t.ir) + " " + fn + "(" + vf + ")");
            m_body << "  %acc = call " << t.ir << " " << fn << "(" << vf << " " << folded << ")\n";
            Splat(vl, t.ir, "%acc");
            return;
        }
        // Inclusive scan in log2(vl) steps: lane l takes lane l - d's value,
        // the identity below d.
        std::string identity = ConstSplat(vl, t.ir, Identity(f.op, t));
        auto shift = [&](unsigned d) {
            return ConstVector(vl, "i32", [&](unsigned l) { return std::to_string(l >= d ? l - d : vl); });
        };
        unsigned step = 0;
        for (unsigned d = 1; d < vl; d *= 2, ++step)
        {
            std::string y = "%y" + std::to_string(step), sh = "%sh" + std::to_string(step);
            m_body << "  " << sh << " = shufflevector " << v << " " << y << ", " << v << " " << identity << ", "
                   << Vty(vl, "i32") << " " << shift(d) << "\n"
                   << CombineVector(f.op, t, vl, "%y" + std::to_string(step + 1), y, sh);
        }
        std::string last = "%y" + std::to_string(step);
        if (f.kind == Kind::ScanExclusive)
        {
            m_body << "  %ex = shufflevector " << v << " " << last << ", " << v << " " << identity << ", "
                   << Vty(vl, "i32") << " " << shift(1) << "\n";
            last = "%ex";
        }
        m_body << "  ret " << v << " " << last << "\n}\n";
    }

    /// Integer clustered reductions with every lane at once: a butterfly
    /// over distances below the cluster size leaves each lane with its
    /// aligned cluster's fold.
    void VectorClustered(const Family& f, const ElemType& t, unsigned vl, bool logical)
    {
        std::string v = Vty(vl, t.ir);
        FoldEntry(f, t, vl, logical);
        // A cluster size that is no power of two in [1, VL] folds nothing.
        m_body << "  %cs.m1 = sub i32 %cs.in, 1\n  %cs.and = and i32 %cs.in, %cs.m1\n"
               << "  %cs.pow = icmp eq i32 %cs.and, 0\n  %cs.nz = icmp ne i32 %cs.in, 0\n"
               << "  %cs.le = icmp ule i32 %cs.in, " << vl << "\n  %cs.ok1 = and i1 %cs.pow, %cs.nz\n"
               << "  %cs.ok = and i1 %cs.ok1, %cs.le\n  %cs = select i1 %cs.ok, i32 %cs.in, i32 1\n";
        unsigned step = 0;
        for (unsigned d = 1; d < vl; d *= 2, ++step)
        {
            std::string k = std::to_string(step), y = "%y" + k;
            m_body << "  %p" << k << " = shufflevector " << v << " " << y << ", " << v << " poison, "
                   << Vty(vl, "i32") << " "
                   << ConstVector(vl, "i32", [d](unsigned l) { return std::to_string(l ^ d); }) << "\n"
                   << CombineVector(f.op, t, vl, "%c" + k, y, "%p" + k) << "  %in" << k << " = icmp ult i32 " << d
                   << ", %cs\n  %y" << step + 1 << " = select i1 %in" << k << ", " << v << " %c" << k << ", " << v
                   << " " << y << "\n";
        }
        m_body << "  ret " << v << " %y" << step << "\n}\n";
    }

    /// The lane loop: %l from 0 to VL - 1, %on for an active lane, %x.l the
    /// lane's value (0/1 for logical folds).
    void LoopHead(unsigned vl, const std::string& phis, const ElemType* t, bool logical)
    {
        m_body << "  br label %loop\nloop:\n"
               << "  %l = phi i32 [ 0, %entry ], [ %l1, %loop ]\n"
               << phis << "  %ml = extractelement " << Vty(vl, "i32") << " %mask, i32 %l\n"
               << "  %on = icmp ne i32 %ml, 0\n";
        if (t)
        {
            m_body << "  %x.raw = extractelement " << Vty(vl, t->ir) << " %x, i32 %l\n";
            if (logical)
                m_body << "  %x.nz = icmp ne i32 %x.raw, 0\n  %x.l = zext i1 %x.nz to i32\n";
            else
                m_body << "  %x.l = bitcast " << t->ir << " %x.raw to " << t->ir << "\n";
        }
    }
    void LoopTail(unsigned vl)
    {
        m_body << "  %l1 = add i32 %l, 1\n  %done = icmp eq i32 %l1, " << vl << "\n"
               << "  br i1 %done, label %exit, label %loop\nexit:\n";
    }

    /// Every variant is inlined where it is called, which the emulation's
    /// speed rests on: marked so, the always-inliner takes the calls without
    /// weighing each one as the cost-driven inliner does.
    void Begin(const std::string& ret, const std::string& name, const std::string& params)
    {
        m_body << "define spir_func " << ret << " @" << name << "(" << params << ") nounwind alwaysinline"
               << (m_permutationsOnly ? std::string(" \"") + kTierFormAttribute + "\"" : std::string()) << " {\n";
    }

    void Emit(const Family& f, const ElemType* t, unsigned n, unsigned vl)
    {
        TypePrimitiveEnum uintP = PRIMITIVE_UINT;
        std::string mask = Vty(vl, "i32") + " %mask";
        std::string vmask = Vty(vl, "i32");
        switch (f.kind)
        {
        case Kind::Vote:
        case Kind::Reduce:
        case Kind::ScanInclusive:
        case Kind::ScanExclusive: {
            bool logical = f.kind == Kind::Vote || IsLogical(f.op);
            const ElemType& et = logical ? TypeNamed("int") : *t;
            std::string ty = et.ir, v = Vty(vl, ty);
            std::string name = Mangle(f.name, {Vec(t->primitive, vl), Vec(uintP, vl)});
            Begin(v, name, v + " %x, " + mask);
            if (!et.isFloat)
            {
                VectorFold(f, et, vl, logical);
                return;
            }
            Prologue(vl);
            LoopHead(vl,
                     "  %acc = phi " + ty + " [ " + Identity(f.op, et) + ", %entry ], [ %acc1, %loop ]\n" +
                         "  %res = phi " + v + " [ zeroinitializer, %entry ], [ %res1, %loop ]\n",
                     t, logical);
            m_body << Combine(f.op, et, "%c", "%acc", "%x.l") << "  %acc1 = select i1 %on, " << ty << " %c, " << ty
                   << " %acc\n  %res1 = insertelement " << v << " %res, " << ty << " "
                   << (f.kind == Kind::ScanExclusive ? "%acc" : "%acc1") << ", i32 %l\n";
            LoopTail(vl);
            if (f.kind == Kind::ScanInclusive || f.kind == Kind::ScanExclusive)
                m_body << "  ret " << v << " %res1\n}\n";
            else
                Splat(vl, ty, "%acc1");
            return;
        }
        case Kind::Clustered: {
            bool logical = IsLogical(f.op);
            const ElemType& et = logical ? TypeNamed("int") : *t;
            std::string ty = et.ir, v = Vty(vl, ty);
            std::string name = Mangle(f.name, {Vec(t->primitive, vl), Prim(uintP), Vec(uintP, vl)});
            Begin(v, name, v + " %x, i32 %cs.in, " + mask);
            if (!et.isFloat)
            {
                VectorClustered(f, et, vl, logical);
                return;
            }
            Prologue(vl);
            // A cluster size that is no power of two in [1, VL] folds nothing.
            m_body << "  %cs.m1 = sub i32 %cs.in, 1\n  %cs.and = and i32 %cs.in, %cs.m1\n"
                   << "  %cs.pow = icmp eq i32 %cs.and, 0\n  %cs.nz = icmp ne i32 %cs.in, 0\n"
                   << "  %cs.le = icmp ule i32 %cs.in, " << vl << "\n  %cs.ok1 = and i1 %cs.pow, %cs.nz\n"
                   << "  %cs.ok = and i1 %cs.ok1, %cs.le\n  %cs = select i1 %cs.ok, i32 %cs.in, i32 1\n"
                   << "  %cs.low = sub i32 %cs, 1\n  %cs.neg = sub i32 0, %cs\n"
                   << "  %buf = alloca [" << vl << " x " << ty << "]\n";
            LoopHead(vl, "  %acc = phi " + ty + " [ " + Identity(f.op, et) + ", %entry ], [ %acc1, %loop ]\n", t,
                     logical);
            m_body << "  %pos = and i32 %l, %cs.low\n  %start = icmp eq i32 %pos, 0\n"
                   << "  %acc.in = select i1 %start, " << ty << " " << Identity(f.op, et) << ", " << ty << " %acc\n"
                   << Combine(f.op, et, "%c", "%acc.in", "%x.l") << "  %acc1 = select i1 %on, " << ty << " %c, "
                   << ty << " %acc.in\n  %base = and i32 %l, %cs.neg\n"
                   << "  %slot = getelementptr " << ty << ", ptr %buf, i32 %base\n"
                   << "  store " << ty << " %acc1, ptr %slot\n";
            LoopTail(vl);
            m_body << "  br label %out\nout:\n  %k = phi i32 [ 0, %exit ], [ %k1, %out ]\n"
                   << "  %res = phi " << v << " [ zeroinitializer, %exit ], [ %res1, %out ]\n"
                   << "  %kb = and i32 %k, %cs.neg\n  %kslot = getelementptr " << ty << ", ptr %buf, i32 %kb\n"
                   << "  %kv = load " << ty << ", ptr %kslot\n  %res1 = insertelement " << v << " %res, " << ty
                   << " %kv, i32 %k\n  %k1 = add i32 %k, 1\n  %kdone = icmp eq i32 %k1, " << vl << "\n"
                   << "  br i1 %kdone, label %fin, label %out\nfin:\n  ret " << v << " %res1\n}\n";
            return;
        }
        case Kind::AllEqual:
        case Kind::BroadcastFirst: {
            std::string ty = t->ir, v = Vty(vl, ty);
            bool eq = f.kind == Kind::AllEqual;
            std::string name = Mangle(f.name, {Vec(t->primitive, vl), Vec(uintP, vl)});
            Begin(eq ? Vty(vl, "i32") : v, name, v + " %x, " + mask);
            Prologue(vl);
            m_body << "  %xf = extractelement " << v << " %x, i32 %first\n";
            if (!eq)
            {
                Splat(vl, ty, "%xf");
                return;
            }
            std::string b = Vty(vl, "i1");
            Declare("declare i1 @llvm.vector.reduce.and." + VecSuffix(vl, "i1") + "(" + b + ")");
            m_body << "  %xf0 = insertelement " << v << " poison, " << ty << " %xf, i32 0\n"
                   << "  %xfs = shufflevector " << v << " %xf0, " << v << " poison, " << Vty(vl, "i32")
                   << " zeroinitializer\n"
                   << "  %same = " << (t->isFloat ? "fcmp oeq " : "icmp eq ") << v << " %x, %xfs\n"
                   << "  %off = xor " << b << " %mb, " << ConstSplat(vl, "i1", "true") << "\n"
                   << "  %ok = or " << b << " %off, %same\n"
                   << "  %all = call i1 @llvm.vector.reduce.and." << VecSuffix(vl, "i1") << "(" << b << " %ok)\n"
                   << "  %allw = zext i1 %all to i32\n";
            Splat(vl, "i32", "%allw");
            return;
        }
        case Kind::Elect: {
            std::string name = Mangle(f.name, {Vec(uintP, vl)});
            Begin(vmask, name, mask);
            Prologue(vl);
            std::string b = Vty(vl, "i1");
            m_body << "  %fe.0 = insertelement " << vmask << " poison, i32 %first, i32 0\n"
                   << "  %fs = shufflevector " << vmask << " %fe.0, " << vmask << " poison, " << vmask
                   << " zeroinitializer\n"
                   << "  %isf = icmp eq " << vmask << " " << Iota(vl) << ", %fs\n"
                   << "  %el = and " << b << " %isf, %mb\n  %res = zext " << b << " %el to " << vmask << "\n"
                   << "  ret " << vmask << " %res\n}\n";
            return;
        }
        case Kind::Broadcast:
        case Kind::Shuffle:
        case Kind::ShuffleXor:
        case Kind::ShuffleUp:
        case Kind::ShuffleDown:
        case Kind::TwoShuffleUp:
        case Kind::TwoShuffleDown:
            LaneCopy(f, *t, n, vl);
            return;
        case Kind::Ballot: {
            std::string name = Mangle(f.name, {Vec(PRIMITIVE_INT, vl), Vec(uintP, vl)});
            std::string iv = "i" + std::to_string(vl);
            Begin(Vty(4 * vl, "i32"), name, Vty(vl, "i32") + " %x, " + mask);
            Prologue(vl);
            m_body << "  %xb = icmp ne " << Vty(vl, "i32") << " %x, zeroinitializer\n"
                   << "  %both = and " << Vty(vl, "i1") << " %xb, %mb\n"
                   << "  %bb = bitcast " << Vty(vl, "i1") << " %both to " << iv << "\n";
            if (vl < 64)
                m_body << "  %b64 = zext " << iv << " %bb to i64\n";
            else
                m_body << "  %b64 = bitcast i64 %bb to i64\n";
            m_body << "  %lo = trunc i64 %b64 to i32\n  %hs = lshr i64 %b64, 32\n  %hi = trunc i64 %hs to i32\n"
                   << "  %w0 = insertelement <4 x i32> zeroinitializer, i32 %lo, i32 0\n"
                   << "  %w1 = insertelement <4 x i32> %w0, i32 %hi, i32 1\n"
                   << "  %r = shufflevector <4 x i32> %w1, <4 x i32> poison, <" << 4 * vl << " x i32> <";
            for (unsigned i = 0; i < 4 * vl; ++i)
                m_body << (i ? ", " : "") << "i32 " << i % 4;
            m_body << ">\n  ret " << Vty(4 * vl, "i32") << " %r\n}\n";
            return;
        }
        case Kind::BallotBitExtract:
            BitExtract(f, vl, true);
            BitExtract(f, vl, false);
            return;
        case Kind::InverseBallot:
        case Kind::BallotCount:
        case Kind::BallotInclusive:
        case Kind::BallotExclusive:
        case Kind::BallotFindLsb:
        case Kind::BallotFindMsb: {
            std::string wide = Vty(4 * vl, "i32");
            std::string name = Mangle(f.name, {Vec(uintP, 4 * vl), Vec(uintP, vl)});
            Begin(vmask, name, wide + " %v, " + mask);
            Prologue(vl);
            Declare("declare i64 @llvm.ctpop.i64(i64)");
            Declare("declare i64 @llvm.cttz.i64(i64, i1)");
            Declare("declare i64 @llvm.ctlz.i64(i64, i1)");
            // Every lane's ballot as 64 bits (words 4l and 4l + 1), limited to
            // the sub-group.
            std::string q = Vty(vl, "i64"), sq = VecSuffix(vl, "i64");
            std::string i32s = Vty(vl, "i32");
            m_body << "  %lw0 = shufflevector " << wide << " %v, " << wide << " poison, " << i32s << " "
                   << ConstVector(vl, "i32", [](unsigned l) { return std::to_string(4 * l); }) << "\n"
                   << "  %lw1 = shufflevector " << wide << " %v, " << wide << " poison, " << i32s << " "
                   << ConstVector(vl, "i32", [](unsigned l) { return std::to_string(4 * l + 1); }) << "\n"
                   << "  %z0 = zext " << i32s << " %lw0 to " << q << "\n  %z1 = zext " << i32s << " %lw1 to " << q
                   << "\n  %s1 = shl " << q << " %z1, " << ConstSplat(vl, "i64", "32") << "\n"
                   << "  %ball = or " << q << " %s1, %z0\n"
                   << "  %bw0 = insertelement " << q << " poison, i64 %below, i32 0\n"
                   << "  %bw = shufflevector " << q << " %bw0, " << q << " poison, " << i32s << " zeroinitializer\n"
                   << "  %b = and " << q << " %ball, %bw\n"
                   << "  %l64 = zext " << i32s << " " << Iota(vl) << " to " << q << "\n"
                   << "  %one.l = shl " << q << " " << ConstSplat(vl, "i64", "1") << ", %l64\n"
                   << "  %lt = sub " << q << " %one.l, " << ConstSplat(vl, "i64", "1") << "\n"
                   << "  %two.l = shl " << q << " " << ConstSplat(vl, "i64", "2") << ", %l64\n"
                   << "  %le = sub " << q << " %two.l, " << ConstSplat(vl, "i64", "1") << "\n";
            std::string none = ConstSplat(vl, "i32", "-1"), zero64 = "zeroinitializer";
            auto count = [&](const char* what, const std::string& operand) {
                std::string fn = std::string("@llvm.") + what + "." + sq;
                bool ctpop = std::string(what) == "ctpop";
                Declare("declare " + q + " " + fn + "(" + q + (ctpop ? "" : ", i1") + ")");
                return "call " + q + " " + fn + "(" + q + " " + operand + (ctpop ? "" : ", i1 false") + ")";
            };
            switch (f.kind)
            {
            case Kind::InverseBallot:
                m_body << "  %bit = lshr " << q << " %ball, %l64\n  %bit1 = and " << q << " %bit, "
                       << ConstSplat(vl, "i64", "1") << "\n  %val = trunc " << q << " %bit1 to " << i32s << "\n";
                break;
            case Kind::BallotCount:
                m_body << "  %pc = " << count("ctpop", "%b") << "\n  %val = trunc " << q << " %pc to " << i32s
                       << "\n";
                break;
            case Kind::BallotInclusive:
            case Kind::BallotExclusive:
                m_body << "  %bs = and " << q << " %b, " << (f.kind == Kind::BallotInclusive ? "%le" : "%lt") << "\n"
                       << "  %pc = " << count("ctpop", "%bs") << "\n  %val = trunc " << q << " %pc to " << i32s
                       << "\n";
                break;
            case Kind::BallotFindLsb:
                m_body << "  %tz = " << count("cttz", "%b") << "\n  %tz32 = trunc " << q << " %tz to " << i32s
                       << "\n  %empty = icmp eq " << q << " %b, " << zero64 << "\n  %val = select "
                       << Vty(vl, "i1") << " %empty, " << i32s << " " << none << ", " << i32s << " %tz32\n";
                break;
            default:
                m_body << "  %lz = " << count("ctlz", "%b") << "\n  %lz32 = trunc " << q << " %lz to " << i32s
                       << "\n  %msb = sub " << i32s << " " << ConstSplat(vl, "i32", "63") << ", %lz32\n"
                       << "  %empty = icmp eq " << q << " %b, " << zero64 << "\n  %val = select " << Vty(vl, "i1")
                       << " %empty, " << i32s << " " << none << ", " << i32s << " %msb\n";
                break;
            }
            m_body << "  ret " << vmask << " %val\n}\n";
            return;
        }
        default: {
            // The sub-group masks of each lane, as (low word, high word, 0, 0).
            std::string wide = Vty(4 * vl, "i32");
            std::string name = Mangle(f.name, {Vec(uintP, vl)});
            Begin(wide, name, mask);
            Prologue(vl);
            std::string q = Vty(vl, "i64"), i32s = Vty(vl, "i32"), ones = ConstSplat(vl, "i64", "-1");
            m_body << "  %l64 = zext " << i32s << " " << Iota(vl) << " to " << q << "\n"
                   << "  %one.l = shl " << q << " " << ConstSplat(vl, "i64", "1") << ", %l64\n"
                   << "  %lt = sub " << q << " %one.l, " << ConstSplat(vl, "i64", "1") << "\n"
                   << "  %two.l = shl " << q << " " << ConstSplat(vl, "i64", "2") << ", %l64\n"
                   << "  %le = sub " << q << " %two.l, " << ConstSplat(vl, "i64", "1") << "\n"
                   << "  %bw0 = insertelement " << q << " poison, i64 %below, i32 0\n"
                   << "  %bw = shufflevector " << q << " %bw0, " << q << " poison, " << i32s << " zeroinitializer\n";
            switch (f.kind)
            {
            case Kind::MaskEq: m_body << "  %mv = and " << q << " %one.l, %bw\n"; break;
            case Kind::MaskGe:
                m_body << "  %nlt = xor " << q << " %lt, " << ones << "\n  %mv = and " << q << " %nlt, %bw\n";
                break;
            case Kind::MaskGt:
                m_body << "  %nle = xor " << q << " %le, " << ones << "\n  %mv = and " << q << " %nle, %bw\n";
                break;
            case Kind::MaskLe: m_body << "  %mv = and " << q << " %le, %bw\n"; break;
            default: m_body << "  %mv = and " << q << " %lt, %bw\n"; break;
            }
            // Lane l's words at 4l (low) and 4l + 1 (high), zeros after them.
            m_body << "  %mlo = trunc " << q << " %mv to " << i32s << "\n  %mhs = lshr " << q << " %mv, "
                   << ConstSplat(vl, "i64", "32") << "\n  %mhi = trunc " << q << " %mhs to " << i32s << "\n"
                   << "  %words = shufflevector " << i32s << " %mlo, " << i32s << " %mhi, " << Vty(2 * vl, "i32")
                   << " " << Iota(2 * vl) << "\n"
                   << "  %res = shufflevector " << Vty(2 * vl, "i32") << " %words, " << Vty(2 * vl, "i32")
                   << " zeroinitializer, " << wide << " " << ConstVector(4 * vl, "i32", [vl](unsigned e) {
                          unsigned l = e / 4, k = e % 4;
                          return std::to_string(k == 0 ? l : k == 1 ? vl + l : 2 * vl);
                      })
                   << "\n  ret " << wide << " %res\n}\n";
            return;
        }
        }
    }

    /// Bit i of each lane's own 128-bit value, 0 for an index of 128 or
    /// more, as the one-lane form gives. A lane reads nothing of another
    /// lane, so every lane is computed and the mask only chooses the name:
    /// the bits of lanes outside the sub-group are read as they stand, and
    /// a call whose arguments are the same in every lane gives its value in
    /// every lane, also in lanes the mask leaves off.
    void BitExtract(const Family& f, unsigned vl, bool masked)
    {
        std::string wide = Vty(4 * vl, "i32"), vi = Vty(vl, "i32"), b = Vty(vl, "i1");
        std::vector<RefParamType> params = {Vec(PRIMITIVE_UINT, 4 * vl), Vec(PRIMITIVE_UINT, vl)};
        if (masked)
            params.push_back(Vec(PRIMITIVE_UINT, vl));
        Begin(vi, Mangle(f.name, params), wide + " %v, " + vi + " %i" + (masked ? ", " + vi + " %mask" : ""));
        m_body << "entry:\n";
        for (unsigned w = 0; w < 4; ++w)
            m_body << "  %w" << w << " = shufflevector " << wide << " %v, " << wide << " poison, " << vi << " "
                   << ConstVector(vl, "i32", [w](unsigned l) { return std::to_string(4 * l + w); }) << "\n";
        m_body << "  %word = lshr " << vi << " %i, " << ConstSplat(vl, "i32", "5") << "\n"
               << "  %is1 = icmp eq " << vi << " %word, " << ConstSplat(vl, "i32", "1") << "\n"
               << "  %is2 = icmp eq " << vi << " %word, " << ConstSplat(vl, "i32", "2") << "\n"
               << "  %is3 = icmp eq " << vi << " %word, " << ConstSplat(vl, "i32", "3") << "\n"
               << "  %s1 = select " << b << " %is1, " << vi << " %w1, " << vi << " %w0\n"
               << "  %s2 = select " << b << " %is2, " << vi << " %w2, " << vi << " %s1\n"
               << "  %s3 = select " << b << " %is3, " << vi << " %w3, " << vi << " %s2\n"
               << "  %pos = and " << vi << " %i, " << ConstSplat(vl, "i32", "31") << "\n"
               << "  %sh = lshr " << vi << " %s3, %pos\n"
               << "  %bit = and " << vi << " %sh, " << ConstSplat(vl, "i32", "1") << "\n"
               << "  %in = icmp ult " << vi << " %i, " << ConstSplat(vl, "i32", "128") << "\n"
               << "  %res = select " << b << " %in, " << vi << " %bit, " << vi << " zeroinitializer\n"
               << "  ret " << vi << " %res\n}\n";
    }

    void Splat(unsigned vl, const std::string& ty, const std::string& value)
    {
        m_body << "  %sp0 = insertelement " << Vty(vl, ty) << " poison, " << ty << " " << value << ", i32 0\n"
               << "  %sp = shufflevector " << Vty(vl, ty) << " %sp0, " << Vty(vl, ty) << " poison, " << Vty(vl, "i32")
               << " zeroinitializer\n  ret " << Vty(vl, ty) << " %sp\n}\n";
    }

    /// Broadcasts and shuffles: every active lane copies the n elements of a
    /// source lane; a source outside the sub-group gives the lane's own value.
    void LaneCopy(const Family& f, const ElemType& t, unsigned n, unsigned vl)
    {
        // A tier's file holds only the shuffles it permutes by its own parts
        // (All() passes no broadcasts there).
        if (m_permutationsOnly && (n * vl > kMaxPermutedElements || !PermutesByParts(n * vl, PartElements(t)) ||
                                   n * vl / PartElements(t) > kMaxTierParts))
            return;
        std::string v = Vty(n * vl, t.ir);
        std::string vmask = Vty(vl, "i32");
        std::vector<RefParamType> params = {Vec(t.primitive, n * vl)};
        std::string list = v + " %x, ";
        bool two = f.kind == Kind::TwoShuffleUp || f.kind == Kind::TwoShuffleDown;
        if (two)
        {
            params.push_back(Vec(t.primitive, n * vl));
            list += v + " %y, ";
        }
        if (f.kind == Kind::Broadcast)
        {
            params.push_back(Prim(PRIMITIVE_UINT));
            list += "i32 %c.u, ";
        }
        else
        {
            params.push_back(Vec(PRIMITIVE_UINT, vl));
            list += vmask + " %c.v, ";
        }
        params.push_back(Vec(PRIMITIVE_UINT, vl));
        Begin(v, Mangle(f.name, params), list + vmask + " %mask");
        Prologue(vl);
        if (n * vl <= kMaxPermutedElements)
        {
            if (f.kind == Kind::Broadcast)
                BroadcastLanes(t, n, vl);
            else
                Permutation(f, t, n, vl);
            return;
        }
        Declare("declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)");
        unsigned bytes = n * t.bytes;
        m_body << "  %in = alloca " << v << "\n  store " << v << " %x, ptr %in\n"
               << "  %in2 = alloca " << v << "\n  store " << v << " " << (two ? "%y" : "%x") << ", ptr %in2\n"
               << "  %out = alloca " << v << "\n  store " << v << " %x, ptr %out\n"
               << "  br label %loop\nloop:\n  %l = phi i32 [ 0, %entry ], [ %l1, %latch ]\n"
               << "  %ml = extractelement " << vmask << " %mask, i32 %l\n  %on = icmp ne i32 %ml, 0\n";
        // A broadcast's value is the same for every lane, so the vector code
        // may read it from any lane, an inactive one too: every lane copies.
        if (f.kind == Kind::Broadcast)
            m_body << "  br label %body\nbody:\n";
        else
            m_body << "  br i1 %on, label %body, label %latch\nbody:\n";
        if (f.kind == Kind::Broadcast)
            m_body << "  %c = bitcast i32 %c.u to i32\n";
        else
            m_body << "  %c = extractelement " << vmask << " %c.v, i32 %l\n";
        // %src: the source lane; %from: the buffer it is read from.
        switch (f.kind)
        {
        case Kind::Broadcast:
        case Kind::Shuffle: m_body << "  %idx = bitcast i32 %c to i32\n"; break;
        case Kind::ShuffleXor: m_body << "  %idx = xor i32 %l, %c\n"; break;
        case Kind::ShuffleDown:
        case Kind::TwoShuffleDown: m_body << "  %idx = add i32 %l, %c\n"; break;
        default: m_body << "  %idx = sub i32 %l, %c\n"; break;
        }
        if (f.kind == Kind::Broadcast)
            BroadcastSourceIsActive(vl, "%idx");
        else
            m_body << "  %inside = icmp ult i32 %idx, %S32\n";
        if (f.kind == Kind::Broadcast)
            m_body << "  %src = select i1 %inside, i32 %idx, i32 %first\n  %from = bitcast ptr %in to ptr\n";
        else if (f.kind == Kind::TwoShuffleDown)
            // Past the current lanes, the next ones: lane idx - S of y.
            m_body << "  %idx2 = sub i32 %idx, %S32\n  %inside2 = icmp ult i32 %idx2, %S32\n"
                   << "  %src1 = select i1 %inside2, i32 %idx2, i32 %l\n"
                   << "  %src = select i1 %inside, i32 %idx, i32 %src1\n"
                   << "  %use2 = and i1 %inside2, true\n  %not1 = xor i1 %inside, true\n  %y.used = and i1 %not1, %use2\n"
                   << "  %from = select i1 %y.used, ptr %in2, ptr %in\n";
        else if (f.kind == Kind::TwoShuffleUp)
            // Before the current lanes, the previous ones: lane S + idx of y.
            m_body << "  %idx2 = add i32 %idx, %S32\n  %neg = icmp ugt i32 %c, %l\n"
                   << "  %inside2 = icmp ult i32 %idx2, %S32\n  %prev = and i1 %neg, %inside2\n"
                   << "  %src1 = select i1 %prev, i32 %idx2, i32 %l\n"
                   << "  %src = select i1 %inside, i32 %idx, i32 %src1\n"
                   << "  %not1 = xor i1 %inside, true\n  %y.used = and i1 %not1, %prev\n"
                   << "  %from = select i1 %y.used, ptr %in2, ptr %in\n";
        else
            m_body << "  %src = select i1 %inside, i32 %idx, i32 %l\n  %from = bitcast ptr %in to ptr\n";
        m_body << "  %so = mul i32 %src, " << n << "\n  %do = mul i32 %l, " << n << "\n"
               << "  %sp = getelementptr " << t.ir << ", ptr %from, i32 %so\n"
               << "  %dp = getelementptr " << t.ir << ", ptr %out, i32 %do\n"
               << "  call void @llvm.memcpy.p0.p0.i64(ptr %dp, ptr %sp, i64 " << bytes << ", i1 false)\n"
               << "  br label %latch\nlatch:\n  %l1 = add i32 %l, 1\n  %done = icmp eq i32 %l1, " << vl << "\n"
               << "  br i1 %done, label %exit, label %loop\nexit:\n  %r = load " << v << ", ptr %out\n  ret " << v
               << " %r\n}\n";
    }

    /// %inside: whether `index` names a lane of the sub-group, the first %S
    /// lanes, or an active lane: under a condition the active lanes need
    /// not be the first ones, so their count alone is no bound.
    void BroadcastSourceIsActive(unsigned vl, const std::string& index)
    {
        std::string bits = Vty(vl, "i1");
        m_body << "  %counted = icmp ult i32 " << index << ", %S32\n"
               << "  %inrange = icmp ult i32 " << index << ", " << vl << "\n"
               << "  %srcon.v = extractelement " << bits << " %mb, i32 " << index << "\n"
               << "  %srcon = select i1 %inrange, i1 %srcon.v, i1 false\n"
               << "  %inside = or i1 %counted, %srcon\n";
    }

    /// A broadcast's lanes all at once: one source lane (the index, or the
    /// first active lane where the index names none of the sub-group), its n
    /// elements read once and repeated in every lane, an inactive one too:
    /// the vector code may read the uniform result from any lane.
    void BroadcastLanes(const ElemType& t, unsigned n, unsigned vl)
    {
        unsigned elems = n * vl;
        std::string v = Vty(elems, t.ir), vn = Vty(n, t.ir);
        BroadcastSourceIsActive(vl, "%c.u");
        m_body << "  %src = select i1 %inside, i32 %c.u, i32 %first\n";
        if (n > 1)
            m_body << "  %base = mul i32 %src, " << n << "\n";
        std::string lane = "poison";
        for (unsigned k = 0; k < n; ++k)
        {
            // Element k of the source lane.
            std::string ks = std::to_string(k), at = n == 1 ? "%src" : "%base";
            if (n > 1 && k > 0)
            {
                at = "%at" + ks;
                m_body << "  " << at << " = add i32 %base, " << ks << "\n";
            }
            m_body << "  %e" << ks << " = extractelement " << v << " %x, i32 " << at << "\n  %l" << ks
                   << " = insertelement " << vn << " " << lane << ", " << t.ir << " %e" << ks << ", i32 " << ks
                   << "\n";
            lane = "%l" + ks;
        }
        m_body << "  %all = shufflevector " << vn << " " << lane << ", " << vn << " poison, " << Vty(elems, "i32")
               << " " << ConstVector(elems, "i32", [n](unsigned e) { return std::to_string(e % n); }) << "\n"
               << "  ret " << v << " %all\n}\n";
    }

    /// LaneCopy's lanes all at once: the source lane of every lane as one
    /// vector (the same selections, lane by lane), then each element read
    /// from its source by index, which code generators turn into one
    /// permutation where the vector fits a register (wider vectors go by
    /// register-wide parts).
    void Permutation(const Family& f, const ElemType& t, unsigned n, unsigned vl)
    {
        unsigned elems = n * vl;
        std::string v = Vty(elems, t.ir), vm = Vty(vl, "i32"), b = Vty(vl, "i1");
        std::string iota = Iota(vl), yes = ConstSplat(vl, "i1", "true");
        auto splat = [&](const std::string& name, const std::string& scalar) {
            m_body << "  " << name << ".0 = insertelement " << vm << " poison, i32 " << scalar << ", i32 0\n  "
                   << name << " = shufflevector " << vm << " " << name << ".0, " << vm << " poison, " << vm
                   << " zeroinitializer\n";
        };
        std::string c = "%c.v";
        splat("%sv", "%S32");
        switch (f.kind)
        {
        case Kind::Shuffle: m_body << "  %idx = add " << vm << " " << c << ", zeroinitializer\n"; break;
        case Kind::ShuffleXor: m_body << "  %idx = xor " << vm << " " << iota << ", " << c << "\n"; break;
        case Kind::ShuffleDown:
        case Kind::TwoShuffleDown: m_body << "  %idx = add " << vm << " " << iota << ", " << c << "\n"; break;
        default: m_body << "  %idx = sub " << vm << " " << iota << ", " << c << "\n"; break;
        }
        m_body << "  %inside = icmp ult " << vm << " %idx, %sv\n";
        bool two = f.kind == Kind::TwoShuffleUp || f.kind == Kind::TwoShuffleDown;
        if (f.kind == Kind::TwoShuffleDown)
            m_body << "  %idx2 = sub " << vm << " %idx, %sv\n  %inside2 = icmp ult " << vm << " %idx2, %sv\n"
                   << "  %src1 = select " << b << " %inside2, " << vm << " %idx2, " << vm << " " << iota << "\n"
                   << "  %src = select " << b << " %inside, " << vm << " %idx, " << vm << " %src1\n"
                   << "  %not1 = xor " << b << " %inside, " << yes << "\n  %y.used = and " << b
                   << " %not1, %inside2\n";
        else if (f.kind == Kind::TwoShuffleUp)
            m_body << "  %idx2 = add " << vm << " %idx, %sv\n  %neg = icmp ugt " << vm << " " << c << ", " << iota
                   << "\n  %inside2 = icmp ult " << vm << " %idx2, %sv\n  %prev = and " << b << " %neg, %inside2\n"
                   << "  %src1 = select " << b << " %prev, " << vm << " %idx2, " << vm << " " << iota << "\n"
                   << "  %src = select " << b << " %inside, " << vm << " %idx, " << vm << " %src1\n"
                   << "  %not1 = xor " << b << " %inside, " << yes << "\n  %y.used = and " << b << " %not1, %prev\n";
        // A one-source shuffle reads every lane's index wrapped into the
        // vector and keeps its own value where the index falls outside the
        // sub-group or the lane is inactive: with a constant index (a xor
        // by 1, a shift by 2) the reads fold into one constant shuffle.
        const bool wrapped = !two;
        if (wrapped)
            m_body << "  %keep = and " << b << " %mb, %inside\n  %src.on = and " << vm << " %idx, "
                   << ConstSplat(vl, "i32", std::to_string(vl - 1)) << "\n";
        else
            // An inactive lane keeps its own value.
            m_body << "  %src.on = select " << b << " %mb, " << vm << " %src, " << vm << " " << iota << "\n";
        std::string index = "%src.on";
        if (n > 1)
        {
            std::string ve = Vty(elems, "i32");
            m_body << "  %src.e = shufflevector " << vm << " %src.on, " << vm << " poison, " << ve << " "
                   << LaneOfElement(elems, n) << "\n  %src.n = mul " << ve << " %src.e, "
                   << ConstSplat(elems, "i32", std::to_string(n)) << "\n  %index = add " << ve << " %src.n, "
                   << ConstVector(elems, "i32", [n](unsigned e) { return std::to_string(e % n); }) << "\n";
            index = "%index";
        }
        // Element e of the result is element idx[e] of `from`, `count`
        // elements read one by one by index.
        auto readByIndex = [&](unsigned count, const std::string& from, const std::string& idx,
                               const std::string& prefix) {
            std::string vt = Vty(count, t.ir), previous = "poison";
            for (unsigned e = 0; e < count; ++e)
            {
                std::string k = std::to_string(e);
                m_body << "  %" << prefix << "i" << k << " = extractelement " << Vty(count, "i32") << " " << idx
                       << ", i32 " << k << "\n  %" << prefix << "e" << k << " = extractelement " << vt << " " << from
                       << ", i32 %" << prefix << "i" << k << "\n  %" << prefix << "r" << k << " = insertelement "
                       << vt << " " << previous << ", " << t.ir << " %" << prefix << "e" << k << ", i32 " << k
                       << "\n";
                previous = "%" + prefix + "r" + k;
            }
            return previous;
        };
        // A vector wider than a register read by a variable index is
        // spilled once per element: then each part of the result that fills
        // a register takes its elements from each such part of the source by
        // one in-register permutation and keeps those whose index falls in
        // that part.
        const unsigned part = PartElements(t);
        auto permute = [&](const std::string& from, const std::string& prefix) {
            unsigned parts = elems / part, shift = 0;
            if (!PermutesByParts(elems, part))
                return readByIndex(elems, from, index, prefix);
            while ((1u << shift) < part)
                ++shift;
            std::string vp = Vty(part, t.ir), vpi = Vty(part, "i32"), vi = Vty(elems, "i32");
            auto slice = [part](unsigned first) { return Slice(part, first); };
            for (unsigned j = 0; j < parts; ++j)
                m_body << "  %" << prefix << "s" << j << " = shufflevector " << v << " " << from << ", " << v
                       << " poison, " << vpi << " " << slice(j * part) << "\n";
            std::vector<std::string> chunks;
            for (unsigned c = 0; c < parts; ++c)
            {
                std::string pc = prefix + "c" + std::to_string(c) + ".";
                m_body << "  %" << pc << "idx = shufflevector " << vi << " " << index << ", " << vi << " poison, "
                       << vpi << " " << slice(c * part) << "\n  %" << pc << "low = and " << vpi << " %" << pc
                       << "idx, " << ConstSplat(part, "i32", std::to_string(part - 1)) << "\n  %" << pc
                       << "part = lshr " << vpi << " %" << pc << "idx, "
                       << ConstSplat(part, "i32", std::to_string(shift)) << "\n";
                std::string acc;
                for (unsigned j = 0; j < parts; ++j)
                {
                    std::string pj = pc + "p" + std::to_string(j) + ".";
                    std::string perm =
                        readByIndex(part, "%" + prefix + "s" + std::to_string(j), "%" + pc + "low", pj);
                    if (j == 0)
                    {
                        acc = perm;
                        continue;
                    }
                    m_body << "  %" << pj << "on = icmp eq " << vpi << " %" << pc << "part, "
                           << ConstSplat(part, "i32", std::to_string(j)) << "\n  %" << pj << "sel = select "
                           << Vty(part, "i1") << " %" << pj << "on, " << vp << " " << perm << ", " << vp << " "
                           << acc << "\n";
                    acc = "%" + pj + "sel";
                }
                chunks.push_back(acc);
            }
            // The result parts joined pairwise.
            for (unsigned width = part, round = 0; chunks.size() > 1; width *= 2, ++round)
            {
                std::vector<std::string> joined;
                for (size_t k = 0; k < chunks.size(); k += 2)
                {
                    std::string name = "%" + prefix + "j" + std::to_string(round) + "." + std::to_string(k / 2);
                    m_body << "  " << name << " = shufflevector " << Vty(width, t.ir) << " " << chunks[k] << ", "
                           << Vty(width, t.ir) << " " << chunks[k + 1] << ", " << Vty(2 * width, "i32") << " "
                           << Iota(2 * width) << "\n";
                    joined.push_back(name);
                }
                chunks = joined;
            }
            return chunks.front();
        };
        std::string result = permute("%x", "x.");
        if (wrapped)
        {
            std::string keep = "%keep";
            if (n > 1)
            {
                m_body << "  %keep.e = shufflevector " << b << " %keep, " << b << " poison, " << Vty(elems, "i32")
                       << " " << LaneOfElement(elems, n) << "\n";
                keep = "%keep.e";
            }
            m_body << "  %kept = select " << Vty(elems, "i1") << " " << keep << ", " << v << " " << result << ", "
                   << v << " %x\n";
            result = "%kept";
        }
        if (two)
        {
            std::string fromY = permute("%y", "y.");
            std::string used = "%y.on";
            m_body << "  %y.on = and " << b << " %mb, %y.used\n";
            if (n > 1)
            {
                m_body << "  %y.on.e = shufflevector " << b << " %y.on, " << b << " poison, " << Vty(elems, "i32")
                       << " " << LaneOfElement(elems, n) << "\n";
                used = "%y.on.e";
            }
            m_body << "  %res = select " << Vty(elems, "i1") << " " << used << ", " << v << " " << fromY << ", " << v
                   << " " << result << "\n";
            result = "%res";
        }
        // A permutation within one register returns its result as it is: a
        // freeze there is pushed up by the optimiser and the code generator
        // through every scan and permutation before it, working out known
        // bits again at each step, and keeps the optimiser from folding calls
        // made on uniform values. One by register-wide parts keeps it: without
        // it the code generator builds the joined parts element by element.
        if (elems > PartElements(t))
        {
            m_body << "  %frozen = freeze " << v << " " << result << "\n";
            result = "%frozen";
        }
        m_body << "  ret " << v << " " << result << "\n}\n";
    }

    /// Block reads and writes: element k of lane l is element k * S + l of
    /// the block at the first active lane's pointer; inactive lanes read and
    /// write nothing, and a read of theirs gives 0.
    void Blocks()
    {
        struct Row
        {
            std::string suffix;
            const ElemType* type;
        };
        std::vector<Row> rows;
#define BIF_SG_BLOCK(suffix, type) rows.push_back({#suffix, &TypeNamed(#type)});
#include "BuiltinFamilies.def"
        for (const Row& row : rows)
            for (unsigned len : {1u, 2u, 4u, 8u, 16u})
            {
                if (len == 16 && row.suffix != "_uc")
                    continue;
                for (unsigned vl : kVLs)
                    for (bool local : {false, true})
                        for (bool write : {false, true})
                            Block(row.suffix, *row.type, len, vl, local, write);
            }
    }

    void Block(const std::string& suffix, const ElemType& t, unsigned len, unsigned vl, bool local, bool write)
    {
        std::string base = std::string(write ? "zemyx_sub_group_block_write" : "zemyx_sub_group_block_read") + suffix;
        std::string scalarName = len == 1 ? base : base + std::to_string(len);
        std::vector<TypeAttributeEnum> attrs = {local ? ATTR_LOCAL : ATTR_GLOBAL};
        if (!write)
            attrs.push_back(ATTR_CONST);
        RefParamType pointer(new PointerType(Prim(t.primitive), std::move(attrs)));
        std::vector<RefParamType> params = {RefParamType(new VectorType(pointer, int(vl)))};
        if (write)
            params.push_back(len == 1 ? Vec(t.primitive, vl) : Vec(t.primitive, len * vl));
        params.push_back(Vec(PRIMITIVE_UINT, vl));
        std::string byRule = Mangle(scalarName, params);
        std::string byTable = Mangle(base + std::to_string(len) + "_" + std::to_string(vl), params);
        std::string as = local ? "addrspace(3)" : "addrspace(1)";
        std::string pv = "<" + std::to_string(vl) + " x ptr " + as + ">";
        std::string data = Vty(len * vl, t.ir), vmask = Vty(vl, "i32");
        std::string ret = write ? "void" : data;
        std::string list = pv + " %p, " + (write ? data + " %d, " : "") + vmask + " %mask";
        Begin(ret, byTable, list);
        Prologue(vl);
        m_body << "  br i1 %none, label %exit, label %go\ngo:\n"
               << "  %base = extractelement " << pv << " %p, i32 %first\n";
        if (!write)
            m_body << "  %out = alloca " << data << "\n  store " << data << " zeroinitializer, ptr %out\n";
        else
            m_body << "  %in = alloca " << data << "\n  store " << data << " %d, ptr %in\n";
        m_body << "  br label %loop\nloop:\n  %e = phi i32 [ 0, %go ], [ %e1, %latch ]\n"
               << "  %l = udiv i32 %e, " << len << "\n  %k = urem i32 %e, " << len << "\n"
               << "  %ml = extractelement " << vmask << " %mask, i32 %l\n  %on = icmp ne i32 %ml, 0\n"
               << "  br i1 %on, label %body, label %latch\nbody:\n"
               << "  %ks = mul i32 %k, %S32\n  %idx = add i32 %ks, %l\n  %idx64 = zext i32 %idx to i64\n"
               << "  %mp = getelementptr " << t.ir << ", ptr " << as << " %base, i64 %idx64\n";
        if (write)
            m_body << "  %sp = getelementptr " << t.ir << ", ptr %in, i32 %e\n  %v = load " << t.ir << ", ptr %sp\n"
                   << "  store " << t.ir << " %v, ptr " << as << " %mp\n";
        else
            m_body << "  %v = load " << t.ir << ", ptr " << as << " %mp\n"
                   << "  %dp = getelementptr " << t.ir << ", ptr %out, i32 %e\n  store " << t.ir << " %v, ptr %dp\n";
        m_body << "  br label %latch\nlatch:\n  %e1 = add i32 %e, 1\n  %done = icmp eq i32 %e1, " << len * vl << "\n"
               << "  br i1 %done, label %fin, label %loop\nfin:\n";
        if (write)
            m_body << "  br label %exit\nexit:\n  ret void\n}\n";
        else
            m_body << "  %r = load " << data << ", ptr %out\n  br label %exit\nexit:\n"
                   << "  %res = phi " << data << " [ zeroinitializer, %entry ], [ %r, %fin ]\n  ret " << data
                   << " %res\n}\n";
        // The same function under the name the variant rule gives.
        if (byRule == byTable)
            return;
        Begin(ret, byRule, list);
        m_body << "entry:\n  " << (write ? "" : "%r = ") << "call spir_func " << ret << " @" << byTable << "(" << pv
               << " %p, " << (write ? data + " %d, " : "") << vmask << " %mask)\n  ret "
               << (write ? "void" : data + " %r") << "\n}\n";
    }

    const unsigned m_registerBytes;
    const bool m_permutationsOnly;
    std::set<std::string> m_declarations;
    std::ostringstream m_body;
};

} // namespace

std::string WriteSubGroupVariants()
{
    Writer w(64, false);
    w.All();
    return w.Take();
}

std::string WriteSubGroupPermutations(unsigned registerBytes)
{
    Writer w(registerBytes, true);
    w.All();
    return w.Take();
}
