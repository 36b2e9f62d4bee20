//===- KvlmAbiTest.cpp - Vector-math entry points under the tier convention ===//
//
// Every exported entry point of every runnable tier's vector-math library is
// called from JIT code with the tier's calling convention while eight vector
// values stay live across the call (under convention 77 the caller keeps
// them in xmm8-15). The call's result and the live values must both be right.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include "llvm/ADT/Twine.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/Object/ELFObjectFile.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{
namespace
{

// Builds a small LLVM IR caller for each exported routine, compiles it for the tier, and checks
// the returned lanes and the kLive other vectors carried over the call. Exports lists the entry
// points, and the test cuts prefix and width suffix off each name to find routine and element
// type. CheckEntry then joins CallerIR, which writes the caller, with Routines, which gives arity
// and reference. Both buffers have a fixed layout that CallerIR and CheckEntry share: kLive + 2
// input vectors with the two argument slots first, and kLive + 1 output vectors with the result
// first.
constexpr int kLive = 8;

struct Routine
{
    // Number of vector arguments, 1 or 2. It shapes the IR signature, so a wrong value would break
    // the call itself and not just the reference.
    int arity;
    std::function<double(double, double)> ref;
};

// Keys must equal the exported names without prefix and width suffix. The test also derives the
// expected number of exports from this table, so a routine added to the libraries needs a row
// here.
const std::map<std::string, Routine>& Routines()
{
    static const std::map<std::string, Routine> r = {
        {"sin", {1, [](double x, double) { return std::sin(x); }}},
        {"cos", {1, [](double x, double) { return std::cos(x); }}},
        {"tan", {1, [](double x, double) { return std::tan(x); }}},
        {"asin", {1, [](double x, double) { return std::asin(x); }}},
        {"acos", {1, [](double x, double) { return std::acos(x); }}},
        {"atan", {1, [](double x, double) { return std::atan(x); }}},
        {"sinh", {1, [](double x, double) { return std::sinh(x); }}},
        {"cosh", {1, [](double x, double) { return std::cosh(x); }}},
        {"tanh", {1, [](double x, double) { return std::tanh(x); }}},
        {"asinh", {1, [](double x, double) { return std::asinh(x); }}},
        {"acosh", {1, [](double x, double) { return std::acosh(x); }}},
        {"atanh", {1, [](double x, double) { return std::atanh(x); }}},
        {"exp", {1, [](double x, double) { return std::exp(x); }}},
        {"exp2", {1, [](double x, double) { return std::exp2(x); }}},
        {"exp10", {1, [](double x, double) { return std::pow(10.0, x); }}},
        {"expm1", {1, [](double x, double) { return std::expm1(x); }}},
        {"log", {1, [](double x, double) { return std::log(x); }}},
        {"log2", {1, [](double x, double) { return std::log2(x); }}},
        {"log10", {1, [](double x, double) { return std::log10(x); }}},
        {"log1p", {1, [](double x, double) { return std::log1p(x); }}},
        {"cbrt", {1, [](double x, double) { return std::cbrt(x); }}},
        {"erf", {1, [](double x, double) { return std::erf(x); }}},
        {"erfc", {1, [](double x, double) { return std::erfc(x); }}},
        {"tgamma", {1, [](double x, double) { return std::tgamma(x); }}},
        {"lgamma", {1, [](double x, double) { return std::lgamma(x); }}},
        {"sinpi", {1, [](double x, double) { return std::sin(M_PI * x); }}},
        {"cospi", {1, [](double x, double) { return std::cos(M_PI * x); }}},
        {"atan2", {2, [](double x, double y) { return std::atan2(x, y); }}},
        {"pow", {2, [](double x, double y) { return std::pow(x, y); }}},
        {"hypot", {2, [](double x, double y) { return std::hypot(x, y); }}},
        {"fmod", {2, [](double x, double y) { return std::fmod(x, y); }}},
        {"remainder", {2, [](double x, double y) { return std::remainder(x, y); }}},
        {"native_sin", {1, [](double x, double) { return std::sin(x); }}},
        {"native_cos", {1, [](double x, double) { return std::cos(x); }}},
        {"native_tan", {1, [](double x, double) { return std::tan(x); }}},
        {"native_exp10", {1, [](double x, double) { return std::pow(10.0, x); }}},
        {"native_log", {1, [](double x, double) { return std::log(x); }}},
        {"native_log2", {1, [](double x, double) { return std::log2(x); }}},
        {"native_pow", {2, [](double x, double y) { return std::pow(x, y); }}},
    };
    return r;
}

/// Routines with a float entry only (the relaxed forms).
bool FloatOnly(const std::string& routine) { return routine.rfind("native_", 0) == 0; }

/// Entry points the library exports, from its dynamic symbol table.
std::vector<std::string> Exports(const std::string& path)
{
    std::vector<std::string> names;
    auto file = llvm::object::ObjectFile::createObjectFile(path);
    if (!file)
    {
        // The empty list returned here also makes the caller's count check fail, which ends the
        // test.
        ADD_FAILURE() << llvm::toString(file.takeError());
        return names;
    }
    auto* elf = llvm::dyn_cast<llvm::object::ELFObjectFileBase>(file->getBinary());
    for (const llvm::object::ELFSymbolRef& sym : elf->getDynamicSymbolIterators())
    {
        auto name = sym.getName();
        auto flags = sym.getFlags();
        // Undefined symbols are the library's own imports, not entries. The name is copied because
        // it points into the file's buffer, which is released on return.
        if (name && flags && !(*flags & llvm::object::SymbolRef::SF_Undefined))
            names.push_back(name->str());
        else
        {
            // An LLVM Expected that holds an error must have it consumed, even for a symbol that
            // is skipped; builds with error checking abort otherwise.
            if (!name)
                llvm::consumeError(name.takeError());
            if (!flags)
                llvm::consumeError(flags.takeError());
        }
    }
    return names;
}

/// IR of a caller: loads the argument vectors and kLive live vectors, calls
/// the entry with convention `cc`, then stores the result and twice each
/// live vector.
std::string CallerIR(const std::string& entry, const std::string& vty, int arity, unsigned cc)
{
    std::ostringstream o;
    std::string params = arity == 1 ? vty : vty + ", " + vty;
    // The convention is written on the declaration and again on the call below. LLVM treats a call
    // whose convention differs from its callee's as undefined behaviour, so the two must match.
    o << "declare cc" << cc << " " << vty << " @" << entry << "(" << params << ")\n";
    o << "define void @call(ptr %in, ptr %out) {\n";
    // All loads precede the call, and the callee carries no memory attributes, so LLVM must assume
    // it may write to %in and cannot delay the loads past it. The buffers need not be aligned to
    // the vector size, hence align 1.
    for (int i = 0; i < kLive + 2; ++i)
        o << "  %p" << i << " = getelementptr " << vty << ", ptr %in, i64 " << i << "\n  %v" << i << " = load "
          << vty << ", ptr %p" << i << ", align 1\n";
    o << "  %r = call cc" << cc << " " << vty << " @" << entry << "(" << vty << " %v0"
      << (arity == 2 ? ", " + vty + " %v1" : std::string()) << ")\n";
    o << "  store " << vty << " %r, ptr %out, align 1\n";
    // These uses after the call are what keep v2 to v9 live across it. Vector i goes to output
    // slot i - 1, so v2 lands in slot 1 and v9 in slot 8. Doubling is exact in binary floating
    // point, which lets the check demand equality.
    for (int i = 2; i < kLive + 2; ++i)
        o << "  %q" << i << " = getelementptr " << vty << ", ptr %out, i64 " << i - 1 << "\n  %d" << i << " = fadd "
          << vty << " %v" << i << ", %v" << i << "\n  store " << vty << " %d" << i << ", ptr %q" << i << ", align 1\n";
    o << "  ret void\n}\n";
    return o.str();
}

template <typename T>
void CheckEntry(const BuiltinTier& tier, const std::string& entry, const std::string& routine, unsigned lanes)
{
    // at throws for a name without a row in the table, so an unknown routine cannot slip through.
    const Routine& r = Routines().at(routine);
    const std::string vty =
        ("<" + llvm::Twine(lanes) + " x " + (sizeof(T) == 4 ? "float" : "double") + ">").str();
    auto ctx = std::make_unique<llvm::LLVMContext>();
    llvm::SMDiagnostic err;
    auto module = llvm::parseAssemblyString(CallerIR(entry, vty, r.arity, tier.callingConv), err, *ctx);
    ASSERT_TRUE(module) << err.getMessage().str();
    TierJIT jit(tier, std::move(module), std::move(ctx));
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    auto call = reinterpret_cast<void (*)(const T*, T*)>(jit.Lookup("call"));
    ASSERT_NE(call, nullptr) << jit.Error();

    std::vector<T> in(lanes * (kLive + 2)), out(lanes * (kLive + 1));
    // Inside every routine's domain: [0.25, 0.74], or above 1 for acosh.
    double base = routine == "acosh" ? 1.05 : 0.25;
    // Values step by 0.01 and restart every 50 elements. With 4 lanes x holds 0.25 to 0.28, y 0.29
    // to 0.32, and the first live vector starts at 0.33, so mixed-up registers show as wrong
    // numbers.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = T(base + 0.01 * double(i % 50));
    call(in.data(), out.data());
    // The margin is absolute for results up to 1 and relative above: a float result of 5 may be
    // off by 5e-5. It tells a right result from a wrong register and does not measure accuracy in
    // ulps.
    double tol = sizeof(T) == 4 ? 1e-5 : 1e-12;
    for (unsigned l = 0; l < lanes; ++l)
    {
        // Operands are read back after rounding to T, so the reference sees exactly the values the
        // routine received.
        double x = in[l], y = in[lanes + l];
        double want = r.arity == 1 ? r.ref(x, 0) : r.ref(x, y);
        EXPECT_NEAR(out[l], want, tol * std::max(1.0, std::fabs(want))) << tier.suffix << " " << entry << " lane " << l;
    }
    // Live value v was input vector v + 2 and returns in output vector v + 1, behind the call's
    // result in slot 0.
    for (int v = 0; v < kLive; ++v)
        for (unsigned l = 0; l < lanes; ++l)
            ASSERT_EQ(out[(v + 1) * lanes + l], 2 * in[(v + 2) * lanes + l])
                << tier.suffix << " " << entry << ": live value " << v << " lane " << l << " changed across the call";
}

TEST(KvlmAbi, EveryEntryKeepsLiveVectorsUnderTheTierConvention)
{
    for (const BuiltinTier& tier : AllTiers())
    {
        std::string why;
        if (!HostRunsTier(tier, why))
        {
            std::cout << "[ SKIPPED ] vector-math ABI on " << why << "\n";
            continue;
        }
        std::string prefix = "__ocl_kvlm_" + tier.suffix + "_";
        // The built-in library's entry points; the "__kvlm_" ones of the
        // math-library mapping have their own suite (KvlmEntryTest.cpp).
        std::vector<std::string> exports;
        for (std::string& name : Exports(BuiltinLibraryDir() + "/libocl_kvlm_" + tier.suffix + ".so"))
            if (name.rfind("__kvlm_", 0) != 0)
                exports.push_back(std::move(name));
        size_t entries = 0;
        // An ordinary routine has a float and a double entry, a native_ one just the float: 32 * 2
        // + 7 = 71 for this table.
        for (const auto& [routine, _] : Routines())
            entries += FloatOnly(routine) ? 1 : 2;
        // The loop below visits just the names that are exported, so without this count a missing
        // entry would go unnoticed.
        ASSERT_EQ(exports.size(), entries) << tier.suffix;
        // A tier with 8 floats per vector has the suffixes f8 and d4, as half as many doubles fit.
        const std::string fl = ("f" + llvm::Twine(tier.floatsPerVector)).str();
        const std::string dl = ("d" + llvm::Twine(tier.floatsPerVector / 2)).str();
        for (const std::string& name : exports)
        {
            ASSERT_EQ(name.rfind(prefix, 0), 0u) << "exported " << name;
            std::string rest = name.substr(prefix.size());
            // The suffix is cut from the end because routine names can themselves hold digits or
            // end in f: with f8, log2f8 gives log2 and erff8 gives erf. The size test keeps the
            // routine name from being empty.
            if (rest.size() > fl.size() && rest.compare(rest.size() - fl.size(), fl.size(), fl) == 0)
                CheckEntry<float>(tier, name, rest.substr(0, rest.size() - fl.size()), tier.floatsPerVector);
            else if (rest.size() > dl.size() && rest.compare(rest.size() - dl.size(), dl.size(), dl) == 0)
                CheckEntry<double>(tier, name, rest.substr(0, rest.size() - dl.size()), tier.floatsPerVector / 2);
            else
                ADD_FAILURE() << name << " has neither the float nor the double width of tier " << tier.suffix;
        }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
