//===- BuiltinHarness.cpp - Runs OpenCL C test kernels over the built-ins -===//

#include "BuiltinHarness.h"

#include "ZemyxCodeGenExtension.h"
#include "codegen/ZemyxCodeGenOptions.h"

#include "CPUDetect.h"
#include "cpu_builtin_functions.h"

#include "KernelTargetExtTypeLowerPass.h"

#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/ExecutionEngine/Orc/AbsoluteSymbols.h"
#include "llvm/ExecutionEngine/Orc/CompileUtils.h"
#include "llvm/ExecutionEngine/Orc/ExecutionUtils.h"
#include "llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Linker/Linker.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/TargetParser/Host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{

using Zemyx::OpenCL::Utils::CPUDetect;
using Zemyx::OpenCL::Utils::ECPU;

// The table is built once and never changes, so the pointers RunnableTiers returns stay valid. A
// row's suffix picks the library files and renames the vector-math functions, and its CPU number
// is turned into a target name and features by CPUDetect.
const std::vector<BuiltinTier>& AllTiers()
{
    static const std::vector<BuiltinTier> tiers = {
        {"a1", 1, 77, 4}, {"a2", 2, 216, 8}, {"a3", 3, 216, 8}, {"a4", 4, 217, 16}, {"a5", 8, 217, 16},
    };
    return tiers;
}

std::vector<const BuiltinTier*> RunnableTiers()
{
    std::vector<const BuiltinTier*> tiers;
    for (const BuiltinTier& t : AllTiers())
    {
        std::string why;
        if (HostRunsTier(t, why))
            tiers.push_back(&t);
    }
    return tiers;
}

// Takes the earliest row the host supports, not the last, and gives null when there is none, so
// callers must test the result.
const BuiltinTier* FirstRunnableTier()
{
    std::vector<const BuiltinTier*> tiers = RunnableTiers();
    return tiers.empty() ? nullptr : tiers.front();
}

AddressRanges& ThreadAddressRanges()
{
    // One object per thread: ranges must be set on the same thread that will call the kernel.
    thread_local AddressRanges ranges;
    return ranges;
}

namespace
{

// Build binds this function to __zemyx_address_space_ranges. As it is evaluated at each call,
// compiled code gets the ranges of the calling thread, which a fixed data address could not
// provide.
const AddressRanges* PublishedAddressRanges() { return &ThreadAddressRanges(); }

/// Features each generic x86-64 level implies, beyond the explicit ones.
std::vector<std::string> ImpliedFeatures(const std::string& cpu)
{
    // The levels build on each other and each return cuts the list off: x86-64 yields nothing, v2
    // six names, v3 fourteen. Any other name falls through to all nineteen, so an unknown CPU
    // counts as needing AVX-512.
    std::vector<std::string> f;
    if (cpu == "x86-64")
        return f;
    f = {"sse3", "ssse3", "sse4.1", "sse4.2", "popcnt", "cx16"};
    if (cpu == "x86-64-v2")
        return f;
    for (const char* name : {"avx", "avx2", "bmi", "bmi2", "f16c", "fma", "lzcnt", "movbe"})
        f.push_back(name);
    if (cpu == "x86-64-v3")
        return f;
    for (const char* name : {"avx512f", "avx512bw", "avx512cd", "avx512dq", "avx512vl"})
        f.push_back(name);
    return f;
}

void InitTargets()
{
    // Each constructor calls this, but the registration must run once per process; call_once also
    // makes other threads wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] {
        llvm::InitializeNativeTarget();
        llvm::InitializeNativeTargetAsmPrinter();
        // The run-time built-ins (compiler-rt's half conversions among them)
        // become visible to process-wide symbol lookup.
        llvm::consumeError(Zemyx::OpenCL::DeviceBackend::RegisterCPUBIFunctions(nullptr));
    });
}

} // namespace

// The first missing feature ends the search and is named in why, which is left untouched when the
// answer is true.
bool HostRunsTier(const BuiltinTier& tier, std::string& why)
{
    auto target = CPUDetect::GetLLVMTargetCPU(static_cast<ECPU>(tier.cpu));
    llvm::StringMap<bool> host = llvm::sys::getHostCPUFeatures();
    std::vector<std::string> needed = ImpliedFeatures(target.cpu);
    // Cuts off the leading sign, as in "+avx2", because the host map is keyed by the bare name.
    for (const std::string& f : target.features)
        needed.push_back(f.substr(1));
    for (const std::string& f : needed)
    {
        auto it = host.find(f);
        if (it == host.end() || !it->second)
        {
            why = "tier " + tier.suffix + " needs " + f + ", which this host lacks";
            return false;
        }
    }
    return true;
}

std::string BuiltinLibraryDir()
{
    return ZEMYX_BUILTIN_LIBRARY_DIR;
}

std::string CompileOpenCL(const std::string& source, const std::string& extraFlags)
{
    llvm::SmallString<128> dir;
    // The call returns an error code, so true means failure. A folder of its own keeps tests
    // running at the same time from overwriting each other's files.
    if (llvm::sys::fs::createUniqueDirectory("zemyx-bif-test", dir))
    {
        ADD_FAILURE() << "cannot create a temporary folder";
        return {};
    }
    std::string in = std::string(dir) + "/test.cl";
    std::string out = std::string(dir) + "/test.bc";
    std::string log = std::string(dir) + "/log.txt";
    {
        // The enclosing block closes the stream, which writes out the buffered source before clang
        // opens the file.
        std::ofstream f(in);
        f << source;
    }
    // -cc1 calls the front end without the driver. The spir64 triple gives the code SPIR calling
    // conventions, which RewriteForTier later replaces.
    std::vector<std::string> args = {ZEMYX_CLANG22, "-cc1", "-triple", "spir64", "-cl-std=CL3.0",
                                     "-finclude-default-header", "-cl-ext=+all", "-O2", "-emit-llvm-bc",
                                     "-o", out, in};
    std::istringstream extra(extraFlags);
    // Each flag goes in ahead of the last three entries, so "-a -b" ends up as -a -b -o out in, in
    // the order given. Splitting is at white space, so a flag cannot contain a space.
    for (std::string flag; extra >> flag;)
        args.insert(args.end() - 3, flag);
    std::vector<llvm::StringRef> argRefs(args.begin(), args.end());
    std::optional<llvm::StringRef> redirects[] = {std::nullopt, llvm::StringRef(log), llvm::StringRef(log)};
    int rc = llvm::sys::ExecuteAndWait(ZEMYX_CLANG22, argRefs, std::nullopt, redirects);
    std::string bytes;
    // A failure is recorded in the running test and yields an empty string, which callers must
    // check for. The folder is removed on either path.
    if (rc != 0)
    {
        std::ifstream l(log);
        std::stringstream ss;
        ss << l.rdbuf();
        ADD_FAILURE() << "clang-22 failed on the test kernel:\n" << ss.str();
    }
    else
    {
        std::ifstream b(out, std::ios::binary);
        std::stringstream ss;
        ss << b.rdbuf();
        bytes = ss.str();
    }
    llvm::sys::fs::remove_directories(dir);
    return bytes;
}

std::unique_ptr<llvm::Module> LoadBitcodeFile(const std::string& path, llvm::LLVMContext& ctx)
{
    llvm::SMDiagnostic err;
    // The lazy reader leaves function bodies unread until they are needed, which saves work when
    // the linker takes few of them. The context must outlive the module.
    auto m = llvm::getLazyIRFileModule(path, err, ctx);
    if (!m)
        ADD_FAILURE() << "cannot read " << path << ": " << err.getMessage().str();
    return m;
}

void RewriteForTier(llvm::Module& module, const BuiltinTier& tier)
{
    // 17 characters: 11 for "__ocl_kvlm_" and 6 for "shared". The replace below swaps those 6 for
    // the suffix, so with a3 the name __ocl_kvlm_shared_x becomes __ocl_kvlm_a3_x.
    static constexpr llvm::StringLiteral kShared = "__ocl_kvlm_shared";
    for (llvm::Function& f : module)
    {
        // Vector-math entry points: the tier's names and convention.
        if (f.getName().starts_with(kShared) && f.getName().size() > kShared.size())
        {
            std::string name = f.getName().str();
            name.replace(11, 6, tier.suffix);
            f.setName(name);
            f.setCallingConv(tier.callingConv);
            // A call whose convention differs from its callee's is undefined behaviour in LLVM, so
            // the calls must change together with the function.
            for (llvm::User* u : f.users())
                if (auto* call = llvm::dyn_cast<llvm::CallBase>(u))
                    call->setCallingConv(tier.callingConv);
            continue;
        }
        // Function-level CPU settings would override the target machine's. Without them the tier
        // decides, and a feature mismatch cannot block inlining.
        f.removeFnAttr("target-cpu");
        f.removeFnAttr("target-features");
        if (tier.floatsPerVector == 16 && !f.isDeclaration())
            f.addFnAttr("prefer-vector-width", "512");
        // SPIR conventions become the C convention on x86-64.
        if (f.getCallingConv() == llvm::CallingConv::SPIR_FUNC ||
            f.getCallingConv() == llvm::CallingConv::SPIR_KERNEL)
            f.setCallingConv(llvm::CallingConv::C);
        // The order of functions does not matter for vector-math calls: those already visited no
        // longer carry SPIR_FUNC, and the others are set when the outer loop reaches their callee.
        for (llvm::BasicBlock& bb : f)
            for (llvm::Instruction& inst : bb)
                if (auto* call = llvm::dyn_cast<llvm::CallBase>(&inst))
                    if (call->getCallingConv() == llvm::CallingConv::SPIR_FUNC)
                        call->setCallingConv(llvm::CallingConv::C);
    }
}

// Each failure sets m_error and leaves m_jit null, so Error() must be checked before the kernels
// are used.
TierJIT::TierJIT(const BuiltinTier& tier, const std::string& bitcode, bool optimize)
{
    InitTargets();
    auto ctx = std::make_unique<llvm::LLVMContext>();
    auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "test"), *ctx);
    if (!parsed)
    {
        m_error = llvm::toString(parsed.takeError());
        return;
    }
    std::unique_ptr<llvm::Module> module = std::move(*parsed);
    // The library files hold no target extension types: the program's are
    // lowered first, as the kernel compiler's pipeline does before the import.
    llvm::KernelTargetExtTypeLowerPass::runImpl(*module);
    std::set<std::string> own;
    for (const llvm::Function& f : *module)
        if (!f.isDeclaration())
            own.insert(f.getName().str());
    std::string dir = BuiltinLibraryDir();
    // LinkOnlyNeeded fills in only what the module still declares. With the tier's file first, a
    // function found in both comes from the tier, and the shared file then also serves what the
    // tier's bodies call.
    for (const std::string& file : {dir + "/vexabif" + tier.suffix + ".rtl", dir + "/vexabifshared.rtl"})
    {
        std::unique_ptr<llvm::Module> lib = LoadBitcodeFile(file, *ctx);
        if (!lib)
        {
            m_error = "cannot load " + file;
            return;
        }
        // Makes the two modules agree for the linker; Build sets the final x86-64 values
        // afterwards.
        lib->setTargetTriple(module->getTargetTriple());
        lib->setDataLayout(module->getDataLayout());
        if (llvm::Linker::linkModules(*module, std::move(lib), llvm::Linker::LinkOnlyNeeded))
        {
            m_error = "linking " + file + " failed";
            return;
        }
    }
    // Imported bodies become internal, as the import makes them.
    for (llvm::Function& f : *module)
        if (!f.isDeclaration() && !own.count(f.getName().str()))
        {
            // Internal linkage lets the optimiser drop a body once it is inlined. The test's own
            // kernels stay external, or Lookup could not find them.
            f.setLinkage(llvm::GlobalValue::InternalLinkage);
            f.setDSOLocal(true);
        }
    // Must follow linking, so that imported functions and the calls to them are rewritten too.
    RewriteForTier(*module, tier);
    Build(tier, std::move(module), std::move(ctx), optimize, !optimize);
}

// Nothing is linked or rewritten here: the module must arrive with the tier's function names and
// calling conventions in place.
TierJIT::TierJIT(const BuiltinTier& tier, std::unique_ptr<llvm::Module> module, std::unique_ptr<llvm::LLVMContext> ctx)
{
    InitTargets();
    // Full code generation, so that values live across calls sit in the
    // registers the convention preserves.
    Build(tier, std::move(module), std::move(ctx), false, false);
}

// The tag argument only selects this overload, which makes Build compile through
// CodeGenLayerCompiler.
TierJIT::TierJIT(const BuiltinTier& tier, std::unique_ptr<llvm::Module> module, std::unique_ptr<llvm::LLVMContext> ctx,
                 WithCodeGenLayer)
{
    InitTargets();
    Build(tier, std::move(module), std::move(ctx), false, false, true);
}

namespace
{

/// Compiles with its own machine while the code-generation layer acts on
/// it, as the kernel compiler's JIT does.
class CodeGenLayerCompiler : public llvm::orc::IRCompileLayer::IRCompiler
{
public:
    // The base class is initialised first, so machine->Options is read before machine is moved
    // into the member.
    CodeGenLayerCompiler(std::unique_ptr<llvm::TargetMachine> machine, llvm::ZemyxCodeGenOptions options)
        : IRCompiler(llvm::orc::irManglingOptionsFromTargetOptions(machine->Options)), m_machine(std::move(machine)),
          m_options(std::move(options))
    {
    }

    llvm::Expected<std::unique_ptr<llvm::MemoryBuffer>> operator()(llvm::Module& module) override
    {
        // Must stay alive until the compile call on the next line has returned.
        llvm::ZemyxCodeGenMachines::Scope scope(*m_machine, m_options);
        return llvm::orc::SimpleCompiler(*m_machine)(module);
    }

private:
    std::unique_ptr<llvm::TargetMachine> m_machine;
    llvm::ZemyxCodeGenOptions m_options;
};

} // namespace

void TierJIT::Build(const BuiltinTier& tier, std::unique_ptr<llvm::Module> module,
                    std::unique_ptr<llvm::LLVMContext> ctx, bool optimize, bool quickCodegen, bool codeGenLayer)
{
    std::string dir = BuiltinLibraryDir();
    auto target = CPUDetect::GetLLVMTargetCPU(static_cast<ECPU>(tier.cpu));
    llvm::orc::JITTargetMachineBuilder jtmb{llvm::Triple("x86_64-unknown-linux-gnu")};
    jtmb.setCPU(target.cpu);
    jtmb.addFeatures(target.features);
    jtmb.setCodeModel(llvm::CodeModel::Small);
    // Tests compile hundreds of small kernels: the quick instruction
    // selector keeps that short; the benchmarks generate code as the kernel
    // compiler does.
    jtmb.setCodeGenOptLevel(quickCodegen ? llvm::CodeGenOptLevel::None : llvm::CodeGenOptLevel::Default);
    auto dl = jtmb.getDefaultDataLayoutForTarget();
    if (!dl)
    {
        m_error = llvm::toString(dl.takeError());
        return;
    }
    module->setTargetTriple(jtmb.getTargetTriple());
    module->setDataLayout(*dl);

    // The optimiser runs after the import, as the kernel compiler's does, so
    // the imported bodies are inlined and simplified for the tier.
    auto tm = jtmb.createTargetMachine();
    if (!tm)
    {
        m_error = llvm::toString(tm.takeError());
        return;
    }
    if (optimize)
    {
        llvm::LoopAnalysisManager lam;
        llvm::FunctionAnalysisManager fam;
        llvm::CGSCCAnalysisManager cgam;
        llvm::ModuleAnalysisManager mam;
        // With the target machine, the passes can judge costs, such as vector widths, for this
        // tier's CPU.
        llvm::PassBuilder pb(tm->get());
        pb.registerModuleAnalyses(mam);
        pb.registerCGSCCAnalyses(cgam);
        pb.registerFunctionAnalyses(fam);
        pb.registerLoopAnalyses(lam);
        pb.crossRegisterProxies(lam, fam, cgam, mam);
        pb.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2).run(*module, mam);
    }

    llvm::orc::LLJITBuilder builder;
    builder.setJITTargetMachineBuilder(std::move(jtmb));
    if (codeGenLayer)
    {
        llvm::installZemyxCodeGenExtension();
        llvm::ZemyxCodeGenOptions options = llvm::ZemyxCodeGenOptions::fromCommandLine();
        options.VectorMathTier = tier.suffix;
        // options is captured by value because builder.create() calls this function after the
        // block that holds the local has ended.
        builder.setCompileFunctionCreator(
            [options](llvm::orc::JITTargetMachineBuilder machineBuilder)
                -> llvm::Expected<std::unique_ptr<llvm::orc::IRCompileLayer::IRCompiler>> {
                auto machine = machineBuilder.createTargetMachine();
                if (!machine)
                    return machine.takeError();
                return std::make_unique<CodeGenLayerCompiler>(std::move(*machine), options);
            });
    }
    auto jit = builder.create();
    if (!jit)
    {
        m_error = llvm::toString(jit.takeError());
        return;
    }
    m_jit = std::move(*jit);
    // Vector-math functions that are still declarations, under the names RewriteForTier gave them,
    // are resolved from this tier's shared library.
    std::string kvlm = dir + "/libocl_kvlm_" + tier.suffix + ".so";
    auto gen = llvm::orc::DynamicLibrarySearchGenerator::Load(kvlm.c_str(), m_jit->getDataLayout().getGlobalPrefix());
    if (!gen)
    {
        m_error = llvm::toString(gen.takeError());
        // Dropping the half-built JIT makes Lookup return null, while m_error keeps the cause.
        m_jit.reset();
        return;
    }
    m_jit->getMainJITDylib().addGenerator(std::move(*gen));
    if (auto err = Zemyx::OpenCL::DeviceBackend::RegisterCPUBIFunctions(m_jit.get()))
    {
        m_error = llvm::toString(std::move(err));
        m_jit.reset();
        return;
    }
    llvm::orc::SymbolMap ranges;
    ranges[m_jit->mangleAndIntern("__zemyx_address_space_ranges")] = {
        llvm::orc::ExecutorAddr::fromPtr(&PublishedAddressRanges), llvm::JITSymbolFlags::Exported};
    if (auto err = m_jit->getMainJITDylib().define(llvm::orc::absoluteSymbols(std::move(ranges))))
    {
        m_error = llvm::toString(std::move(err));
        m_jit.reset();
        return;
    }
    // This only hands over the module and its context. Code is generated at the first lookup, so a
    // missing symbol or code-generation error appears in Lookup and not here.
    if (auto err = m_jit->addIRModule(llvm::orc::ThreadSafeModule(std::move(module), std::move(ctx))))
    {
        m_error = llvm::toString(std::move(err));
        m_jit.reset();
    }
}

TierJIT::~TierJIT() = default;

void* TierJIT::Lookup(const std::string& name)
{
    // After a failed build, the error already stored is kept.
    if (!m_jit)
        return nullptr;
    auto sym = m_jit->lookup(name);
    if (!sym)
    {
        m_error = llvm::toString(sym.takeError());
        return nullptr;
    }
    // The address points into memory the JIT owns, so it is valid only while this object lives.
    return sym->toPtr<void*>();
}

} // namespace Zemyx::OpenCL::Tests
