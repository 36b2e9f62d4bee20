//===- SubGroupVariantWriter.cpp - Masked vector forms of sub-group calls -===//
//
// Writes, as LLVM IR text, the masked vector variants of the sub-group
// families of BuiltinFamilies.def at VL 4, 8, 16, 32 and 64. A variant runs
// the built-in for VL work-items at once: varying parameters carry every
// lane's value (n elements become n x VL), uniform ones one value, and the
// trailing mask of VL uints says which lanes take part. The sub-group is the
// active lanes; a lane whose mask is 0 contributes nothing and touches no
// memory. Vectors of pointers are no OpenCL C, hence IR.
//
//===----------------------------------------------------------------------===//

#include "SubGroupVariantWriter.h"

#include "Utils/FunctionDescriptor.h"
#include "Utils/NameMangleAPI.h"
#include "Utils/ParameterType.h"

#include <set>
#include <sstream>
#include <vector>

namespace
{

using namespace llvm::reflection;

enum class Kind
{
    Vote, Reduce, ScanInclusive, ScanExclusive, Clustered, AllEqual, Elect, Broadcast, BroadcastFirst, Shuffle,
    ShuffleXor, ShuffleUp, ShuffleDown, TwoShuffleUp, TwoShuffleDown, Ballot, InverseBallot, BallotCount,
    BallotInclusive, BallotExclusive, BallotFindLsb, BallotFindMsb, MaskEq, MaskGe, MaskGt, MaskLe, MaskLt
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

RefParamType Prim(TypePrimitiveEnum p) { return RefParamType(new PrimitiveType(p)); }
RefParamType Vec(TypePrimitiveEnum p, unsigned n) { return RefParamType(new VectorType(Prim(p), int(n))); }

std::string Mangle(const std::string& name, std::vector<RefParamType> params)
{
    FunctionDescriptor fd;
    fd.name = name;
    fd.parameters = std::move(params);
    return llvm::NameMangleAPI::mangle(fd);
}

std::string Vty(unsigned n, const std::string& t) { return "<" + std::to_string(n) + " x " + t + ">"; }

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

class Writer
{
public:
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
        Blocks();
    }

private:
    void Declare(const std::string& d) { m_declarations.insert(d); }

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

    void Begin(const std::string& ret, const std::string& name, const std::string& params)
    {
        m_body << "define spir_func " << ret << " @" << name << "(" << params << ") nounwind {\n";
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
            LoopHead(vl, "  %all = phi i1 [ true, %entry ], [ %all1, %loop ]\n", t, false);
            m_body << "  %same = " << (t->isFloat ? "fcmp oeq " : "icmp eq ") << ty << " %x.l, %xf\n"
                   << "  %off = xor i1 %on, true\n  %ok = or i1 %off, %same\n  %all1 = and i1 %all, %ok\n";
            LoopTail(vl);
            m_body << "  %allw = zext i1 %all1 to i32\n";
            Splat(vl, "i32", "%allw");
            return;
        }
        case Kind::Elect: {
            std::string name = Mangle(f.name, {Vec(uintP, vl)});
            Begin(vmask, name, mask);
            Prologue(vl);
            LoopHead(vl, "  %res = phi " + vmask + " [ zeroinitializer, %entry ], [ %res1, %loop ]\n", nullptr, false);
            m_body << "  %isf = icmp eq i32 %l, %first\n  %el = and i1 %isf, %on\n  %elw = zext i1 %el to i32\n"
                   << "  %res1 = insertelement " << vmask << " %res, i32 %elw, i32 %l\n";
            LoopTail(vl);
            m_body << "  ret " << vmask << " %res1\n}\n";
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
            LoopHead(vl, "  %res = phi " + vmask + " [ zeroinitializer, %entry ], [ %res1, %loop ]\n", nullptr, false);
            // The lane's ballot as 64 bits, limited to the sub-group.
            m_body << "  %i0 = mul i32 %l, 4\n  %i1 = add i32 %i0, 1\n"
                   << "  %lw0 = extractelement " << wide << " %v, i32 %i0\n"
                   << "  %lw1 = extractelement " << wide << " %v, i32 %i1\n"
                   << "  %z0 = zext i32 %lw0 to i64\n  %z1 = zext i32 %lw1 to i64\n  %s1 = shl i64 %z1, 32\n"
                   << "  %ball = or i64 %s1, %z0\n  %b = and i64 %ball, %below\n"
                   << "  %l64 = zext i32 %l to i64\n  %one.l = shl i64 1, %l64\n  %lt = sub i64 %one.l, 1\n"
                   << "  %two.l = shl i64 2, %l64\n  %le = sub i64 %two.l, 1\n";
            switch (f.kind)
            {
            case Kind::InverseBallot:
                m_body << "  %bit = lshr i64 %ball, %l64\n  %bit1 = and i64 %bit, 1\n  %val = trunc i64 %bit1 to i32\n";
                break;
            case Kind::BallotCount:
                m_body << "  %pc = call i64 @llvm.ctpop.i64(i64 %b)\n  %val = trunc i64 %pc to i32\n";
                break;
            case Kind::BallotInclusive:
            case Kind::BallotExclusive:
                m_body << "  %bs = and i64 %b, " << (f.kind == Kind::BallotInclusive ? "%le" : "%lt") << "\n"
                       << "  %pc = call i64 @llvm.ctpop.i64(i64 %bs)\n  %val = trunc i64 %pc to i32\n";
                break;
            case Kind::BallotFindLsb:
                m_body << "  %tz = call i64 @llvm.cttz.i64(i64 %b, i1 false)\n  %tz32 = trunc i64 %tz to i32\n"
                       << "  %empty = icmp eq i64 %b, 0\n  %val = select i1 %empty, i32 -1, i32 %tz32\n";
                break;
            default:
                m_body << "  %lz = call i64 @llvm.ctlz.i64(i64 %b, i1 false)\n  %lz32 = trunc i64 %lz to i32\n"
                       << "  %msb = sub i32 63, %lz32\n  %empty = icmp eq i64 %b, 0\n"
                       << "  %val = select i1 %empty, i32 -1, i32 %msb\n";
                break;
            }
            m_body << "  %res1 = insertelement " << vmask << " %res, i32 %val, i32 %l\n";
            LoopTail(vl);
            m_body << "  ret " << vmask << " %res1\n}\n";
            return;
        }
        default: {
            // The sub-group masks of each lane, as (low word, high word, 0, 0).
            std::string wide = Vty(4 * vl, "i32");
            std::string name = Mangle(f.name, {Vec(uintP, vl)});
            Begin(wide, name, mask);
            Prologue(vl);
            LoopHead(vl, "  %res = phi " + wide + " [ zeroinitializer, %entry ], [ %res2, %loop ]\n", nullptr, false);
            m_body << "  %l64 = zext i32 %l to i64\n  %one.l = shl i64 1, %l64\n  %lt = sub i64 %one.l, 1\n"
                   << "  %two.l = shl i64 2, %l64\n  %le = sub i64 %two.l, 1\n";
            switch (f.kind)
            {
            case Kind::MaskEq: m_body << "  %mv = and i64 %one.l, %below\n"; break;
            case Kind::MaskGe: m_body << "  %nlt = xor i64 %lt, -1\n  %mv = and i64 %nlt, %below\n"; break;
            case Kind::MaskGt: m_body << "  %nle = xor i64 %le, -1\n  %mv = and i64 %nle, %below\n"; break;
            case Kind::MaskLe: m_body << "  %mv = and i64 %le, %below\n"; break;
            default: m_body << "  %mv = and i64 %lt, %below\n"; break;
            }
            m_body << "  %mlo = trunc i64 %mv to i32\n  %mhs = lshr i64 %mv, 32\n  %mhi = trunc i64 %mhs to i32\n"
                   << "  %i0 = mul i32 %l, 4\n  %i1 = add i32 %i0, 1\n"
                   << "  %res0 = insertelement " << wide << " %res, i32 %mlo, i32 %i0\n"
                   << "  %res2 = insertelement " << wide << " %res0, i32 %mhi, i32 %i1\n";
            LoopTail(vl);
            m_body << "  ret " << wide << " %res2\n}\n";
            return;
        }
        }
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
        Declare("declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)");
        unsigned bytes = n * t.bytes;
        m_body << "  %in = alloca " << v << "\n  store " << v << " %x, ptr %in\n"
               << "  %in2 = alloca " << v << "\n  store " << v << " " << (two ? "%y" : "%x") << ", ptr %in2\n"
               << "  %out = alloca " << v << "\n  store " << v << " %x, ptr %out\n"
               << "  br label %loop\nloop:\n  %l = phi i32 [ 0, %entry ], [ %l1, %latch ]\n"
               << "  %ml = extractelement " << vmask << " %mask, i32 %l\n  %on = icmp ne i32 %ml, 0\n"
               << "  br i1 %on, label %body, label %latch\nbody:\n";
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

    std::set<std::string> m_declarations;
    std::ostringstream m_body;
};

} // namespace

std::string WriteSubGroupVariants()
{
    Writer w;
    w.All();
    return w.Take();
}
