//===- NameCheckTest.cpp - Which functions the bitcode files define -------===//
//
// Every function of this library's families that Clang 22's OpenCL C header
// declares for spir64 (CL1.2 and CL3.0, all features) is defined by the tier
// file or the shared file; neither defines a run-time built-in or a
// work-item query; every external definition is a declared built-in, an
// entry of the keeper's name table or carries the internal prefix; every name survives the demangler; and the
// attributes the runtime-service queries read are there.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include "builtin_names/NameMangleAPI.h"
#include "CPUDeviceConfig.h"
#include "reflection/BuiltinKeeper.h"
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

/// Families the library leaves to others, or defines only in the forms
/// Clang calls: images and samplers, pipes, printf, device-side enqueue and
/// events, and the header's work-group collectives (the barrier passes
/// rewrite every call into the per-item forms).
bool OutsideTheLibrary(llvm::StringRef base)
{
    static const std::set<std::string> names = {
        "printf", "enqueue_kernel", "enqueue_marker", "retain_event", "release_event", "create_user_event",
        "is_valid_event", "set_user_event_status", "capture_event_profiling_info", "get_default_queue",
        "is_valid_reserve_id", "get_kernel_work_group_size", "get_kernel_preferred_work_group_size_multiple",
        "get_kernel_sub_group_count_for_ndrange", "get_kernel_max_sub_group_size_for_ndrange"};
    return names.count(base.str()) || base.contains("pipe") ||
           (base.starts_with("work_group_") && base != "work_group_barrier");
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

/// Base names the relaxed-math pass renames: to "native_" + base for OpenCL
/// 1.x modules, to base + "_rm" from OpenCL 2.0 on.
const std::vector<std::string>& RelaxedNativeBases()
{
    static const std::vector<std::string> names = {
        "cos",   "exp",   "exp10",  "exp2",  "fdim",  "fmax",   "fmin", "fmod",    "fract",  "hypot",
        "ilogb", "log",   "log10",  "log2",  "logb",  "powr",   "rsqrt", "sin",    "sqrt",   "tan",
        "acos",  "acosh", "acospi", "asin",  "asinh", "asinpi", "atan", "atanh",   "atanpi", "atan2",
        "atan2pi", "cbrt", "cospi", "erfc",  "erf",   "expm1",  "log1p", "pow",    "sinpi",  "tanpi"};
    return names;
}
const std::vector<std::string>& RelaxedRmBases()
{
    static const std::vector<std::string> names = {"cos", "exp", "exp2", "exp10", "log", "log2",
                                                   "pow", "sincos", "sin", "tan", "divide"};
    return names;
}
/// Base names math selection by accuracy may give a "native_" prefix.
const std::vector<std::string>& AccuracyNativeBases()
{
    static const std::vector<std::string> names = {
        "acos",  "acosh", "acospi", "asin", "asinh", "asinpi", "atan", "atan2", "atan2pi", "atanh",
        "atanpi", "cbrt", "cos",    "cosh", "cospi", "divide", "erf",  "erfc",  "exp",     "exp10",
        "exp2",  "expm1", "fdim",   "fmax", "fmin",  "fmod",   "fract", "hypot", "ilogb",  "log",
        "log10", "log1p", "log2",   "logb", "pow",   "pown",   "powr", "rcbrt", "recip",   "rootn",
        "rsqrt", "sin",   "sincos", "sinh", "sinpi", "sqrt",   "tan",  "tanh",  "tanpi"};
    return names;
}

/// "_Z" <length> <base> <parameters> with another base.
std::string Rename(llvm::StringRef mangled, llvm::StringRef base, const std::string& to)
{
    std::string prefix = "_Z" + std::to_string(base.size()) + base.str();
    return "_Z" + std::to_string(to.size()) + to + mangled.substr(prefix.size()).str();
}

/// The functions Clang calls for enqueue_kernel without local-memory
/// arguments and for the block queries.
bool IsEnqueueCall(llvm::StringRef name)
{
    return name == "__enqueue_kernel_basic" || name == "__enqueue_kernel_basic_events" ||
           name == "__get_kernel_work_group_size_impl" ||
           name == "__get_kernel_preferred_work_group_size_multiple_impl";
}

/// Device-side enqueue and its events: calls into the running kernel's
/// command manager.
bool IsDeviceEnqueueFamily(const llvm::Function& f)
{
    static const std::set<std::string> names = {
        "get_default_queue", "enqueue_marker", "retain_event", "release_event", "create_user_event",
        "is_valid_event", "set_user_event_status", "capture_event_profiling_info"};
    return IsEnqueueCall(f.getName()) ||
           (llvm::NameMangleAPI::isMangledName(f.getName()) &&
            names.count(llvm::NameMangleAPI::stripName(f.getName()).str()));
}

/// The functions Clang calls for the work-item and work-group pipe built-ins.
bool IsPipeCall(llvm::StringRef name)
{
    static const std::set<std::string> names = {
        "__read_pipe_2",        "__write_pipe_2",       "__read_pipe_4",
        "__write_pipe_4",       "__reserve_read_pipe",  "__reserve_write_pipe",
        "__commit_read_pipe",   "__commit_write_pipe",  "__get_pipe_num_packets_ro",
        "__get_pipe_num_packets_wo", "__get_pipe_max_packets_ro", "__get_pipe_max_packets_wo",
        "__work_group_reserve_read_pipe", "__work_group_reserve_write_pipe",
        "__work_group_commit_read_pipe", "__work_group_commit_write_pipe"};
    return names.count(name.str()) != 0;
}

/// Names the kernel passes derive from built-ins and call by name: the
/// native_ and _rm twins, the per-item work-group collectives and their
/// finalisation, the vector integer divisions, and the functions Clang calls
/// for the generic-address casts and for the pipe built-ins.
bool IsDerivedName(llvm::StringRef name)
{
    // The compiler's own call for the samplers a program declares.
    if (name == "__to_global" || name == "__to_local" || name == "__to_private" ||
        name == "__translate_sampler_initializer" || IsPipeCall(name) || IsEnqueueCall(name))
        return true;
    if (!llvm::NameMangleAPI::isMangledName(name))
        return false;
    llvm::StringRef base = llvm::NameMangleAPI::stripName(name);
    // The half stores as Clang's builtin tables declare them, with an
    // atomic_half value.
    if (base.starts_with("atomic_store") && name.contains("VU7_AtomicDhS_"))
        return true;
    if (base.consume_front("native_"))
        return true;
    if (base.ends_with("_rm"))
        return true;
    // The vectoriser's forms of the scalar conversions: the name without a
    // length, the source a vector of 4, 8 or 16.
    if (base.starts_with("convert_") && base.find_first_of("0123456789") == llvm::StringRef::npos &&
        (name.contains("Dv4_") || name.contains("Dv8_") || name.contains("Dv16_")))
        return true;
    // The joint-matrix layout transforms under the names the layout
    // resolution calls.
    if (base.starts_with("matrix_layout_transform_"))
        return true;
    // The vector variants of 2D reads without a sampler and of 2D writes:
    // the coordinates of 4, 8 or 16 items one after the other.
    if ((base == "read_imagef" || base == "write_imagef") &&
        (name.contains("Dv8_i") || name.contains("Dv16_i") || name.contains("Dv32_i")))
        return true;
    // Sub-group forms: the canonical names the alias table maps other
    // spellings to, and the masked vector variants of every family.
    return base == "idiv" || base == "udiv" || base == "irem" || base == "urem" ||
           base == "__finalize_work_group_identity" || base.starts_with("work_group_") ||
           base.starts_with("sub_group_") || base.starts_with("zemyx_sub_group_") ||
           base.starts_with("get_sub_group_");
}

/// Signatures of the keeper's name table: the library defines those that
/// no mark leaves to other work, OpenCL C overloads or not.
bool IsNameTableEntry(llvm::StringRef name)
{
    static const std::set<std::string, std::less<>> entries(Reflection::mangledNames,
                                                            Reflection::mangledNames + Reflection::mangledNamesCount);
    return entries.count(name) != 0;
}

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

/// The corpus as the device compiles: Clang's header at CL1.2, CL2.0 and
/// CL3.0 with exactly the device's extensions and OpenCL C features, and our
/// extension header.
std::vector<std::string> DeviceCorpus()
{
    std::string list = CPUDevice::CPUDeviceConfig::GetExtensions() + " " +
                       CPUDevice::CPUDeviceConfig::GetOpenCLCFeatures();
    std::string csv;
    for (llvm::StringRef rest = list; !rest.empty();)
    {
        auto [word, tail] = rest.split(' ');
        rest = tail;
        if (word.trim().empty())
            continue;
        csv += (csv.empty() ? "" : ",") + word.trim().str();
    }
    return RunCorpusTool("--cl-std=CL1.2 --cl-std=CL2.0 --cl-std=CL3.0 --extensions=" + csv + " --header=" +
                         ZEMYX_EXTENSION_HEADER);
}

/// An extension the device advertises without bodies fails here.
TEST(BuiltinNames, EveryFunctionTheDeviceDeclaresIsDefined)
{
    std::vector<std::string> corpus = DeviceCorpus();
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
            llvm::StringRef base = llvm::NameMangleAPI::stripName(name);
            if (OutsideTheLibrary(base) || IsWorkItemQuery(base))
                continue;
            if (!tier.count(name) && !shared.count(name) && ++missing <= 20)
                ADD_FAILURE() << name << " is defined by neither vexabif" << t.suffix << ".rtl nor vexabifshared.rtl";
        }
        EXPECT_EQ(missing, 0) << "functions missing for tier " << t.suffix;
    }
}

TEST(BuiltinNames, NoFileDefinesRunTimeNamesWorkItemQueriesOrStrangers)
{
    std::vector<std::string> corpusList = RunCorpusTool(std::string("--header=") + ZEMYX_EXTENSION_HEADER);
    std::set<std::string> corpus(corpusList.begin(), corpusList.end());
    std::set<std::string> runtime;
    for (const auto& entry : Zemyx::OpenCL::DeviceBackend::GetCPUBuiltinEntries())
        runtime.insert(entry.name);
    ASSERT_EQ(runtime.size(), 185u);
    for (auto& [stem, m] : Library().modules)
        for (const std::string& name : ExternalDefinitions(*m))
        {
            EXPECT_FALSE(runtime.count(name)) << stem << " defines the run-time name " << name;
            llvm::StringRef ref(name);
            bool mangled = llvm::NameMangleAPI::isMangledName(ref);
            EXPECT_FALSE(mangled && IsWorkItemQuery(llvm::NameMangleAPI::stripName(ref)))
                << stem << " defines the work-item query " << name;
            EXPECT_TRUE(corpus.count(name) || ref.starts_with(kInternalPrefix) || IsDerivedName(ref) ||
                        IsNameTableEntry(ref))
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

/// Every header overload of a relaxed or accuracy-selected base name has the
/// renamed form the lowering passes call, with the same parameter codes.
TEST(BuiltinNames, RenamedFormsOfEveryHeaderOverloadAreDefined)
{
    std::vector<std::string> corpus = RunCorpusTool("");
    LoadedLibrary& lib = Library();
    ASSERT_TRUE(lib.modules.count("vexabifshared"));
    std::set<std::string> shared = ExternalDefinitions(*lib.modules["vexabifshared"]);
    std::set<std::string> relaxedNative(RelaxedNativeBases().begin(), RelaxedNativeBases().end());
    std::set<std::string> relaxedRm(RelaxedRmBases().begin(), RelaxedRmBases().end());
    std::set<std::string> accuracy(AccuracyNativeBases().begin(), AccuracyNativeBases().end());
    for (const BuiltinTier& t : AllTiers())
    {
        ASSERT_TRUE(lib.modules.count("vexabif" + t.suffix)) << t.suffix;
        std::set<std::string> defined = ExternalDefinitions(*lib.modules["vexabif" + t.suffix]);
        defined.insert(shared.begin(), shared.end());
        std::vector<std::string> wanted;
        for (const std::string& name : corpus)
        {
            llvm::StringRef base = llvm::NameMangleAPI::stripName(name);
            if (relaxedNative.count(base.str()))
                wanted.push_back(Rename(name, base, "native_" + base.str()));
            if (relaxedRm.count(base.str()))
                wanted.push_back(Rename(name, base, base.str() + "_rm"));
            // Accuracy selection handles float and double calls.
            auto fd = llvm::NameMangleAPI::demangle(name);
            if (accuracy.count(base.str()) && !fd.isNull() && name.find_first_of("fd", 2 + base.size()) != std::string::npos &&
                name.find("Dh") == std::string::npos)
                wanted.push_back(Rename(name, base, "native_" + base.str()));
        }
        // Forms no header overload names: the lowering passes build them.
        for (const char* w : {"", "Dv2_", "Dv3_", "Dv4_", "Dv8_", "Dv16_"})
        {
            std::string f = std::string(w) + "f", d = std::string(w) + "d";
            std::string sf = *w ? "S_" : "f", sd = *w ? "S_" : "d";
            wanted.push_back("_Z9divide_rm" + f + sf);
            wanted.push_back("_Z12native_rcbrt" + f);
            wanted.push_back("_Z12native_rcbrt" + d);
            wanted.push_back("_Z12native_recip" + d);
            wanted.push_back("_Z13native_divide" + d + sd);
            wanted.push_back("_Z13native_sincos" + f + (*w ? "PS_" : "Pf"));
            wanted.push_back("_Z13native_sincos" + d + (*w ? "PS_" : "Pd"));
            wanted.push_back("_Z6sincos" + f + (*w ? "PS_" : "Pf"));
        }
        int missing = 0;
        for (const std::string& name : wanted)
            if (!defined.count(name) && ++missing <= 20)
                ADD_FAILURE() << name << " is not defined for tier " << t.suffix;
        EXPECT_EQ(missing, 0) << "renamed forms missing for tier " << t.suffix;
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
    static const std::set<std::string> sync = {"barrier", "work_group_barrier", "sub_group_barrier", "mem_fence", "read_mem_fence",
                                               "write_mem_fence", "atomic_work_item_fence"};
    // Pipe calls synchronise with the other side through the pipe's header.
    if (sync.count(base.str()) || base.starts_with("atom") || IsPipeCall(f.getName()))
        return Family::SyncOrAtomic;
    // The address-space casts and get_fence read the ranges the kernel runner
    // publishes; ndrange_t is returned through memory.
    if (base.starts_with("vload") || base.starts_with("vstore") || base.starts_with("async_") ||
        base == "wait_group_events" || base == "prefetch" || base.starts_with("zemyx_sub_group_block_") || f.getName().starts_with("__to_") || base == "get_fence" ||
        base.starts_with("ndrange_") || IsDeviceEnqueueFamily(f))
        return Family::Other;
    // Image built-ins read and write pixels through the callbacks of the
    // image's record.
    if (base.contains("image"))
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
