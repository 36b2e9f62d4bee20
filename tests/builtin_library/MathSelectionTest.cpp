//===- MathSelectionTest.cpp - native_ forms chosen by accepted error -----===//
//
// Calls of the math built-ins accepting 4096 ulp (float) or 67108896 ulp
// (double) through "fpbuiltin-max-error" are redirected by the math selection
// pass to their native_ forms; those forms, JIT-compiled with each tier's
// library files, stay within that error over the whole domain: every binade
// of both signs, the specials, and sin/cos/tan near multiples of pi far
// beyond [-pi, pi].
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"
#include "FloatCompare.h"
#include "MathReference.h"

#include "MathFuncSelectPass.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/DiagnosticPrinter.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{
namespace
{

enum class Shape
{
    Unary,     ///< f(x)
    Binary,    ///< f(x, y)
    IntSecond, ///< f(x, n), n an int
    IntResult, ///< int f(x)
    PointerOut ///< f(x, &o): o is a second result
};

struct Selected
{
    const char* name;
    Shape shape;
    long double (*ref)(long double, long double);
    long double (*second)(long double) = nullptr; ///< what f(x, &o) leaves in o
};

/// Every base name the selection sends to a native_ form at these errors
/// (rcbrt and recip have no full-precision error and stay).
const std::vector<Selected>& Table()
{
    static const std::vector<Selected> table = {
        {"acos", Shape::Unary, Acos},        {"acosh", Shape::Unary, Acosh},
        {"acospi", Shape::Unary, Acospi},    {"asin", Shape::Unary, Asin},
        {"asinh", Shape::Unary, Asinh},      {"asinpi", Shape::Unary, Asinpi},
        {"atan", Shape::Unary, Atan},        {"atan2", Shape::Binary, Atan2},
        {"atan2pi", Shape::Binary, Atan2pi}, {"atanh", Shape::Unary, Atanh},
        {"atanpi", Shape::Unary, Atanpi},    {"cbrt", Shape::Unary, Cbrt},
        {"cos", Shape::Unary, Cos},          {"cosh", Shape::Unary, Cosh},
        {"cospi", Shape::Unary, Cospi},      {"divide", Shape::Binary, Divide},
        {"erf", Shape::Unary, Erf},          {"erfc", Shape::Unary, Erfc},
        {"exp", Shape::Unary, Exp},          {"exp10", Shape::Unary, Exp10},
        {"exp2", Shape::Unary, Exp2},        {"expm1", Shape::Unary, Expm1},
        {"fdim", Shape::Binary, Fdim},       {"fmax", Shape::Binary, Fmax},
        {"fmin", Shape::Binary, Fmin},       {"fmod", Shape::Binary, Fmod},
        {"fract", Shape::PointerOut, Fract, FloorOf},
        {"hypot", Shape::Binary, Hypot},     {"ilogb", Shape::IntResult, Ilogb},
        {"log", Shape::Unary, Log},          {"log10", Shape::Unary, Log10},
        {"log1p", Shape::Unary, Log1p},      {"log2", Shape::Unary, Log2},
        {"logb", Shape::Unary, Logb},        {"pow", Shape::Binary, Pow},
        {"pown", Shape::IntSecond, Pown},    {"powr", Shape::Binary, PowrRef},
        {"rootn", Shape::IntSecond, Rootn},  {"rsqrt", Shape::Unary, Rsqrt},
        {"sin", Shape::Unary, Sin},          {"sincos", Shape::PointerOut, Sin, CosOf},
        {"sinh", Shape::Unary, Sinh},        {"sinpi", Shape::Unary, Sinpi},
        {"sqrt", Shape::Unary, Sqrt},        {"tan", Shape::Unary, Tan},
        {"tanh", Shape::Unary, Tanh},        {"tanpi", Shape::Unary, Tanpi},
    };
    return table;
}

/// The OpenCL C test kernels: k_<name>_<type>(a, b, r, r2, n) over vectors
/// of `width`. divide has no full-precision form a program can name: it is
/// declared, as application bitcode would call it.
std::string Source(const char* type, int width)
{
    std::ostringstream src;
    const std::string v = std::string(type) + std::to_string(width), w = std::to_string(width);
    src << "__attribute__((overloadable)) " << v << " divide(" << v << ", " << v << ");\n";
    for (const Selected& f : Table())
    {
        src << "kernel void k_" << f.name << "_" << type << "(global const " << type << " *a, global const "
            << type << " *b, global " << type << " *r, global " << type << " *r2, uint n) {"
            << " for (uint i = 0; i < n / " << w << "; ++i) { " << v << " x = vload" << w << "(i, a), y = vload"
            << w << "(i, b), o = 0; ";
        switch (f.shape)
        {
        case Shape::Unary:
            src << "vstore" << w << "(" << f.name << "(x), i, r);";
            break;
        case Shape::Binary:
            src << "vstore" << w << "(" << f.name << "(x, y), i, r);";
            break;
        case Shape::IntSecond:
            src << "vstore" << w << "(" << f.name << "(x, convert_int" << w << "(y)), i, r);";
            break;
        case Shape::IntResult:
            src << "vstore" << w << "(convert_" << v << "(" << f.name << "(x)), i, r);";
            break;
        case Shape::PointerOut:
            src << "vstore" << w << "(" << f.name << "(x, &o), i, r); vstore" << w << "(o, i, r2);";
            break;
        }
        src << " } }\n";
    }
    return src.str();
}

/// Every binade of both signs (a few mantissas each), the specials, a dense
/// walk over [-pi, pi], and multiples of pi/2 with their neighbours up to
/// 2^20 pi.
template <typename T> std::vector<T> Inputs(std::mt19937_64& rng)
{
    using Tr = FloatTraits<T>;
    std::vector<T> v = Tr::Specials();
    for (int e = Tr::kEmin - (Tr::kMant - 1); e <= Tr::kEmax; ++e)
        for (int k = 0; k < 6; ++k)
        {
            const long double m = 1.0L + (long double)(rng() >> 11) * 0x1p-53L;
            const T x = static_cast<T>(ldexpl(m, e));
            v.push_back(k % 2 ? x : -x);
        }
    for (int k = 0; k < 2048; ++k)
        v.push_back(static_cast<T>(-M_PIl + 2 * M_PIl * (k + 0.5L) / 2048));
    for (long double k : {1.0L, 2.0L, 3.0L, 4.0L, 7.0L, 64.0L, 1000.0L, 12345.0L, 65536.0L, 1048576.0L})
    {
        const T x = static_cast<T>(k * M_PIl / 2);
        for (T y : {x, NextAfter(x, T(0)), NextAfter(x, T(INFINITY)), T(-x)})
            v.push_back(y);
    }
    return v;
}

/// The module of `source` with every call of a table function accepting
/// `ulps`, after the selection pass; calls that were not redirected to the
/// native_ form are reported.
std::string SelectAt(const std::string& bitcode, const char* ulps)
{
    llvm::LLVMContext ctx;
    auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "test"), ctx);
    if (!parsed)
    {
        ADD_FAILURE() << llvm::toString(parsed.takeError());
        return {};
    }
    llvm::Module& module = **parsed;
    auto tableBase = [](llvm::StringRef callee) -> const Selected* {
        for (const Selected& f : Table())
        {
            const std::string base = std::string(f.name);
            // The length in the mangled name tells sin from sincos.
            if (callee.starts_with("_Z" + std::to_string(base.size()) + base))
                return &f;
        }
        return nullptr;
    };
    std::vector<llvm::CallInst*> marked;
    for (llvm::Function& function : module)
        for (llvm::BasicBlock& block : function)
            for (llvm::Instruction& inst : block)
                if (auto* call = llvm::dyn_cast<llvm::CallInst>(&inst))
                    if (llvm::Function* callee = call->getCalledFunction(); callee && tableBase(callee->getName()))
                    {
                        call->addFnAttr(llvm::Attribute::get(ctx, "fpbuiltin-max-error", ulps));
                        marked.push_back(call);
                    }
    std::set<const Selected*> called;
    for (llvm::CallInst* call : marked)
        called.insert(tableBase(call->getCalledFunction()->getName()));
    EXPECT_EQ(called.size(), Table().size()) << "functions of the table the kernels call";
    std::string warnings;
    ctx.setDiagnosticHandlerCallBack(
        [](const llvm::DiagnosticInfo* info, void* out) {
            llvm::raw_string_ostream stream(*static_cast<std::string*>(out));
            llvm::DiagnosticPrinterRawOStream printer(stream);
            info->print(printer);
            stream << "\n";
        },
        &warnings);
    llvm::ModuleAnalysisManager analyses;
    llvm::MathFuncSelectPass().run(module, analyses);
    EXPECT_EQ(warnings, "") << "at " << ulps << " ulp";
    for (llvm::CallInst* call : marked)
    {
        const llvm::StringRef callee = call->getCalledFunction()->getName();
        EXPECT_TRUE(callee.contains("native_"))
            << call->getFunction()->getName().str() << " calls " << callee.str() << " at " << ulps << " ulp";
    }
    std::string out;
    llvm::raw_string_ostream stream(out);
    llvm::WriteBitcodeToFile(module, stream);
    stream.flush();
    return out;
}

template <typename T> void CheckNativeForms(const char* type, int width, const char* ulps, double bound)
{
    const std::string selected = SelectAt(CompileOpenCL(Source(type, width)), ulps);
    ASSERT_FALSE(selected.empty());
    std::mt19937_64 rng(67108896);
    std::vector<T> a = Inputs<T>(rng), b(a.size()), ints(a.size());
    while (a.size() % width)
        a.push_back(T(1));
    b.resize(a.size());
    ints.resize(a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        b[i] = a[(i * 7919) % a.size()];
        ints[i] = T(int(i % 17) - 8);
    }
    for (const BuiltinTier* tier : RunnableTiers())
    {
        TierJIT jit(*tier, selected);
        ASSERT_TRUE(jit.Error().empty()) << jit.Error();
        for (const Selected& f : Table())
        {
            const std::vector<T>& second = f.shape == Shape::IntSecond ? ints : b;
            std::vector<T> r(a.size()), r2(a.size());
            const std::string kernel = std::string("k_") + f.name + "_" + type;
            auto k = reinterpret_cast<void (*)(const T*, const T*, T*, T*, unsigned)>(jit.Lookup(kernel));
            if (!k)
            {
                ADD_FAILURE() << tier->suffix << " " << kernel << ": " << jit.Error();
                continue;
            }
            k(a.data(), second.data(), r.data(), r2.data(), unsigned(a.size()));
            int failures = 0;
            auto judge = [&](const char* what, T got, long double want, size_t i) {
                double e = UlpError<T>(got, want);
                // Zeros of either sign, and results below the normal range
                // that come back flushed, are as good as the exact one.
                if (got == T(0) && want == 0)
                    e = 0;
                if (fabsl(want) < ldexpl(1.0L, FloatTraits<T>::kEmin) &&
                    std::fabs(got) < std::numeric_limits<T>::min())
                    e = 0;
                if (e <= bound || ++failures > 3)
                    return;
                ADD_FAILURE() << tier->suffix << " native_" << f.name << what << "(" << Show(a[i])
                              << (f.shape == Shape::Binary || f.shape == Shape::IntSecond ? ", " + Show(second[i])
                                                                                          : std::string())
                              << ") = " << Show(got) << ", reference " << (double)want << ": " << e << " ulp > "
                              << bound;
            };
            for (size_t i = 0; i < a.size(); ++i)
            {
                long double want = f.ref(a[i], second[i]);
                if (f.shape == Shape::IntResult)
                    want = static_cast<T>(want);
                judge("", r[i], want, i);
                if (f.second)
                    judge(" (second result)", r2[i], f.second(a[i]), i);
            }
        }
    }
}

TEST(MathSelection, FloatNativeFormsChosenAt4096UlpStayWithinIt)
{
    CheckNativeForms<float>("float", 16, "4096", 4096);
}

TEST(MathSelection, DoubleNativeFormsChosenAt67108896UlpStayWithinIt)
{
    CheckNativeForms<double>("double", 8, "67108896", 67108896);
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
