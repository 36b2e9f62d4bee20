//===- NameCheckTest.cpp - Which functions the bitcode files define -------===//
//
// Every function of this library's families that Clang 22's OpenCL C header
// declares for spir64 (CL1.2 and CL3.0, all features) is defined by the tier
// file or the shared file; neither defines a run-time built-in or a
// work-item query; every external definition is a declared built-in or
// carries the internal prefix; every name survives the demangler; and the
// attributes the runtime-service queries read are there.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include "Utils/NameMangleAPI.h"
#include "cpu_builtin_functions.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace Zemyx::OpenCL::Tests
{
namespace
{

/// Functions of this cut, by their unmangled names; conversions and vector
/// loads and stores by prefix.
const std::set<std::string>& FamilyNames()
{
    static const std::set<std::string> names = {
        // math
        "acos", "acosh", "acospi", "asin", "asinh", "asinpi", "atan", "atan2", "atanh", "atanpi", "atan2pi", "cbrt",
        "ceil", "copysign", "cos", "cosh", "cospi", "erfc", "erf", "exp", "exp2", "exp10", "expm1", "fabs", "fdim",
        "floor", "fma", "fmax", "fmin", "fmod", "fract", "frexp", "hypot", "ilogb", "ldexp", "lgamma", "lgamma_r",
        "log", "log2", "log10", "log1p", "logb", "mad", "maxmag", "minmag", "modf", "nan", "nextafter", "pow", "pown",
        "powr", "remainder", "remquo", "rint", "rootn", "round", "rsqrt", "sin", "sincos", "sinh", "sinpi", "sqrt",
        "tan", "tanh", "tanpi", "tgamma", "trunc", "half_cos", "half_divide", "half_exp", "half_exp2", "half_exp10",
        "half_log", "half_log2", "half_log10", "half_powr", "half_recip", "half_rsqrt", "half_sin", "half_sqrt",
        "half_tan", "native_cos", "native_divide", "native_exp", "native_exp2", "native_exp10", "native_log",
        "native_log2", "native_log10", "native_powr", "native_recip", "native_rsqrt", "native_sin", "native_sqrt",
        "native_tan",
        // integer
        "abs", "abs_diff", "add_sat", "hadd", "rhadd", "clamp", "clz", "ctz", "mad_hi", "mad_sat", "max", "min",
        "mul_hi", "rotate", "sub_sat", "upsample", "popcount", "mad24", "mul24", "bit_reverse", "bitfield_insert",
        "bitfield_extract_signed", "bitfield_extract_unsigned", "dot", "dot_acc_sat", "dot_4x8packed_uu_uint",
        "dot_4x8packed_ss_int", "dot_4x8packed_us_int", "dot_4x8packed_su_int", "dot_acc_sat_4x8packed_uu_uint",
        "dot_acc_sat_4x8packed_ss_int", "dot_acc_sat_4x8packed_us_int", "dot_acc_sat_4x8packed_su_int",
        // common and geometric
        "degrees", "mix", "radians", "step", "smoothstep", "sign", "cross", "distance", "length", "normalize",
        "fast_distance", "fast_length", "fast_normalize",
        // relational
        "isequal", "isnotequal", "isgreater", "isgreaterequal", "isless", "islessequal", "islessgreater", "isfinite",
        "isinf", "isnan", "isnormal", "isordered", "isunordered", "signbit", "any", "all", "bitselect", "select",
        // shuffles
        "shuffle", "shuffle2",
        // synchronisation, copies and prefetch
        "barrier", "work_group_barrier", "mem_fence", "read_mem_fence", "write_mem_fence", "atomic_work_item_fence",
        "async_work_group_copy", "async_work_group_strided_copy", "wait_group_events", "prefetch",
        // atomics
        "atom_add", "atom_sub", "atom_xchg", "atom_inc", "atom_dec", "atom_cmpxchg", "atom_min", "atom_max",
        "atom_and", "atom_or", "atom_xor", "atomic_add", "atomic_sub", "atomic_xchg", "atomic_inc", "atomic_dec",
        "atomic_cmpxchg", "atomic_min", "atomic_max", "atomic_and", "atomic_or", "atomic_xor", "atomic_init",
        "atomic_store", "atomic_store_explicit", "atomic_load", "atomic_load_explicit", "atomic_exchange",
        "atomic_exchange_explicit", "atomic_compare_exchange_strong", "atomic_compare_exchange_strong_explicit",
        "atomic_compare_exchange_weak", "atomic_compare_exchange_weak_explicit", "atomic_fetch_add",
        "atomic_fetch_add_explicit", "atomic_fetch_sub", "atomic_fetch_sub_explicit", "atomic_fetch_or",
        "atomic_fetch_or_explicit", "atomic_fetch_xor", "atomic_fetch_xor_explicit", "atomic_fetch_and",
        "atomic_fetch_and_explicit", "atomic_fetch_min", "atomic_fetch_min_explicit", "atomic_fetch_max",
        "atomic_fetch_max_explicit", "atomic_flag_test_and_set", "atomic_flag_test_and_set_explicit",
        "atomic_flag_clear", "atomic_flag_clear_explicit",
    };
    return names;
}

bool InFamilies(llvm::StringRef base)
{
    return FamilyNames().count(base.str()) || base.starts_with("convert_") || base.starts_with("vload") ||
           base.starts_with("vstore");
}

/// Work-item queries: resolved by the kernel passes, never by the library.
bool IsWorkItemQuery(llvm::StringRef base)
{
    static const std::set<std::string> names = {
        "get_global_id", "get_local_id", "get_local_size", "get_global_size", "get_group_id", "get_work_dim",
        "get_global_offset", "get_num_groups", "get_enqueued_local_size", "get_global_linear_id",
        "get_local_linear_id", "get_sub_group_id", "get_sub_group_local_id", "get_sub_group_size",
        "get_max_sub_group_size", "get_num_sub_groups", "get_enqueued_num_sub_groups"};
    return names.count(base.str()) != 0;
}

constexpr llvm::StringLiteral kInternalPrefix = "__bif_";

std::vector<std::string> RunCorpusTool(const std::string& args)
{
    std::vector<std::string> names;
    std::string command = std::string(ZEMYX_BUILTIN_CORPUS_TOOL) + " " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[4096];
    while (fgets(line, sizeof(line), pipe))
    {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        if (!s.empty())
            names.push_back(s);
    }
    pclose(pipe);
    return names;
}

struct LoadedLibrary
{
    llvm::LLVMContext ctx;
    std::map<std::string, std::unique_ptr<llvm::Module>> modules; ///< by file stem
};

LoadedLibrary& Library()
{
    static LoadedLibrary* lib = [] {
        auto* l = new LoadedLibrary;
        std::vector<std::string> stems = {"vexabifshared"};
        for (const BuiltinTier& t : AllTiers())
            stems.push_back("vexabif" + t.suffix);
        for (const std::string& stem : stems)
        {
            auto buffer = llvm::MemoryBuffer::getFile(BuiltinLibraryDir() + "/" + stem + ".rtl");
            if (!buffer)
                continue;
            auto m = llvm::parseBitcodeFile((*buffer)->getMemBufferRef(), l->ctx);
            if (!m)
            {
                llvm::consumeError(m.takeError());
                continue;
            }
            l->modules[stem] = std::move(*m);
        }
        return l;
    }();
    return *lib;
}

std::set<std::string> ExternalDefinitions(const llvm::Module& m)
{
    std::set<std::string> names;
    for (const llvm::Function& f : m)
        if (!f.isDeclaration() && !f.hasLocalLinkage())
            names.insert(f.getName().str());
    return names;
}

TEST(BuiltinFiles, AreLlvm22BitcodeForSpir64)
{
    LoadedLibrary& lib = Library();
    ASSERT_EQ(lib.modules.size(), 1 + AllTiers().size()) << "a library file is missing or not bitcode";
    for (auto& [stem, m] : lib.modules)
        EXPECT_EQ(m->getTargetTriple().str(), "spir64") << stem;
    for (const BuiltinTier& t : AllTiers())
        EXPECT_TRUE(llvm::sys::fs::exists(BuiltinLibraryDir() + "/libocl_kvlm_" + t.suffix + ".so")) << t.suffix;
}

TEST(BuiltinNames, EveryDeclaredFunctionOfTheFamiliesIsDefined)
{
    std::vector<std::string> corpus = RunCorpusTool("");
    ASSERT_GT(corpus.size(), 10000u);
    LoadedLibrary& lib = Library();
    ASSERT_TRUE(lib.modules.count("vexabifshared"));
    std::set<std::string> shared = ExternalDefinitions(*lib.modules["vexabifshared"]);
    for (const BuiltinTier& t : AllTiers())
    {
        ASSERT_TRUE(lib.modules.count("vexabif" + t.suffix)) << t.suffix;
        std::set<std::string> tier = ExternalDefinitions(*lib.modules["vexabif" + t.suffix]);
        int missing = 0;
        for (const std::string& name : corpus)
        {
            if (!InFamilies(llvm::NameMangleAPI::stripName(name)))
                continue;
            if (!tier.count(name) && !shared.count(name) && ++missing <= 20)
                ADD_FAILURE() << name << " is defined by neither vexabif" << t.suffix << ".rtl nor vexabifshared.rtl";
        }
        EXPECT_EQ(missing, 0) << "functions missing for tier " << t.suffix;
    }
}

TEST(BuiltinNames, NoFileDefinesRunTimeNamesWorkItemQueriesOrStrangers)
{
    std::vector<std::string> corpusList = RunCorpusTool("");
    std::set<std::string> corpus(corpusList.begin(), corpusList.end());
    std::set<std::string> runtime;
    for (const auto& entry : Zemyx::OpenCL::DeviceBackend::GetCPUBuiltinEntries())
        runtime.insert(entry.name);
    ASSERT_EQ(runtime.size(), 177u);
    for (auto& [stem, m] : Library().modules)
        for (const std::string& name : ExternalDefinitions(*m))
        {
            EXPECT_FALSE(runtime.count(name)) << stem << " defines the run-time name " << name;
            llvm::StringRef ref(name);
            bool mangled = llvm::NameMangleAPI::isMangledName(ref);
            EXPECT_FALSE(mangled && IsWorkItemQuery(llvm::NameMangleAPI::stripName(ref)))
                << stem << " defines the work-item query " << name;
            EXPECT_TRUE(corpus.count(name) || ref.starts_with(kInternalPrefix))
                << stem << " defines " << name << ", which is no declared built-in";
        }
}

TEST(BuiltinNames, EveryDefinedNameRoundTripsThroughTheDemangler)
{
    for (auto& [stem, m] : Library().modules)
    {
        int failures = 0;
        for (const std::string& name : ExternalDefinitions(*m))
        {
            if (!llvm::NameMangleAPI::isMangledName(name))
                continue;
            auto fd = llvm::NameMangleAPI::demangle(name);
            std::string again = fd.isNull() ? "<null>" : llvm::NameMangleAPI::mangle(fd);
            if (again != name && ++failures <= 10)
                ADD_FAILURE() << stem << ": " << name << " demangles and mangles back as " << again;
        }
    }
}

/// Calls compiled in both declaration modes resolve to defined functions:
/// named address spaces (CL1.2) and generic pointers (CL3.0).
TEST(BuiltinNames, CallsInBothDeclarationModesResolve)
{
    const char* named = R"(
kernel void k(global float *f, global int *i, local int *l, global uint *u) {
  float ip; f[0] = fract(f[1], f + 2) + modf(f[3], &ip) + vload4(0, f).y;
  atomic_add(i, 1); atom_inc(l); atomic_cmpxchg(u, 1u, 2u);
  vstore_half_rtz(f[4], 0, (global half *)(f + 5));
  barrier(CLK_LOCAL_MEM_FENCE); mem_fence(CLK_GLOBAL_MEM_FENCE);
})";
    const char* generic = R"(
kernel void k(global atomic_int *a, global float *f, global int *p, local float *lf) {
  atomic_fetch_add(a, 1); atomic_fetch_add_explicit(a, 1, memory_order_relaxed, memory_scope_device);
  int e = 0; atomic_compare_exchange_strong(a, &e, 2);
  f[0] = frexp(f[1], p) + sincos(f[2], f + 3);
  event_t ev = async_work_group_copy(lf, f, 0, 0); wait_group_events(1, &ev);
  work_group_barrier(CLK_GLOBAL_MEM_FENCE, memory_scope_work_group);
  atomic_work_item_fence(CLK_GLOBAL_MEM_FENCE, memory_order_seq_cst, memory_scope_device);
})";
    LoadedLibrary& lib = Library();
    std::set<std::string> defined = ExternalDefinitions(*lib.modules["vexabifshared"]);
    for (const std::string& n : ExternalDefinitions(*lib.modules["vexabifa1"]))
        defined.insert(n);
    for (auto [source, flags] : {std::pair{named, "-cl-std=CL1.2"}, std::pair{generic, ""}})
    {
        std::string bc = CompileOpenCL(source, flags);
        ASSERT_FALSE(bc.empty());
        llvm::LLVMContext ctx;
        auto m = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bc, "calls"), ctx);
        ASSERT_TRUE(bool(m));
        int calls = 0;
        for (const llvm::Function& f : **m)
            if (f.isDeclaration() && !f.isIntrinsic())
            {
                ++calls;
                EXPECT_TRUE(defined.count(f.getName().str())) << f.getName().str() << " (" << (*flags ? flags : "CL3.0")
                                                              << ") has no definition";
            }
        EXPECT_GT(calls, 5);
    }
}

enum class Family
{
    Pure,
    PointerArgs,
    SyncOrAtomic,
    Other
};

Family Classify(const llvm::Function& f)
{
    llvm::StringRef base = llvm::NameMangleAPI::stripName(f.getName());
    static const std::set<std::string> sync = {"barrier", "work_group_barrier", "mem_fence", "read_mem_fence",
                                               "write_mem_fence", "atomic_work_item_fence"};
    if (sync.count(base.str()) || base.starts_with("atom"))
        return Family::SyncOrAtomic;
    if (base.starts_with("vload") || base.starts_with("vstore") || base.starts_with("async_") ||
        base == "wait_group_events" || base == "prefetch")
        return Family::Other;
    bool pointer = false;
    for (const llvm::Argument& a : f.args())
        pointer |= a.getType()->isPointerTy();
    return pointer ? Family::PointerArgs : Family::Pure;
}

TEST(BuiltinAttributes, PureFunctionsReadNoMemoryAndPointerFormsOnlyTheirArguments)
{
    for (auto& [stem, m] : Library().modules)
    {
        int failures = 0;
        int syncSeen = 0;
        for (const llvm::Function& f : *m)
        {
            if (f.isDeclaration() || f.hasLocalLinkage())
                continue;
            std::string what;
            switch (Classify(f))
            {
            case Family::Pure:
                if (!f.doesNotAccessMemory())
                    what = "accesses memory";
                else if (!f.doesNotThrow())
                    what = "is not nounwind";
                else if (f.isConvergent())
                    what = "is convergent";
                break;
            case Family::PointerArgs:
                if (!f.onlyAccessesArgMemory())
                    what = "touches memory beyond its arguments";
                else if (!f.doesNotThrow())
                    what = "is not nounwind";
                break;
            case Family::SyncOrAtomic:
                ++syncSeen;
                if (f.doesNotAccessMemory())
                    what = "claims to access no memory";
                break;
            case Family::Other:
                break;
            }
            if (!what.empty() && ++failures <= 10)
                ADD_FAILURE() << stem << ": " << f.getName().str() << " " << what;
        }
        if (stem == "vexabifshared")
        {
            EXPECT_GT(syncSeen, 100);
            for (const char* name : {"_Z7barrierj", "_Z18work_group_barrierj", "_Z18work_group_barrierj12memory_scope",
                                     "_Z9mem_fencej", "_Z14read_mem_fencej", "_Z15write_mem_fencej"})
            {
                const llvm::Function* f = m->getFunction(name);
                EXPECT_TRUE(f && !f->isDeclaration()) << name << " is not defined";
            }
        }
    }
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
