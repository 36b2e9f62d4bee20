//===- zemyx-opt.cpp - Runs kernel passes over an IR file -----------------===//
//
// zemyx-opt [options] <input .ll/.bc> -passes=<pipeline> [-S] [-o <file>]
//
// With -mcpu=<cpu> (an LLVM processor or a tier name, "tarvo1" ...) or
// -mattr=<features> the passes get a target machine for the module's triple,
// that processor and those features, and the vector instruction set they
// imply; without either they get none, and the instruction set is SSE4.2.
//
// Diagnostics print as "error: ...", "warning: ..." or "remark: ...";
// an error diagnostic makes the exit status 1.
//
//===----------------------------------------------------------------------===//

#include "CPUDetect.h"
#include "DTransRegistry.h"
#include "IPORegistry.h"
#include "analyses/TargetSettings.h"
#include "KernelTransformsRegistry.h"
#include "LoopOptRegistry.h"
#include "OptReportTestPass.h"
#include "OptReportVerifier.h"
#include "OptimizationDiagInfo.h"
#include "ScalarRegistry.h"
#include "VPORegistry.h"
#include "Vectorizer/DriverLLVM.h"
#include "X86Registry.h"
#include "codegen/VectorMathTiers.h"
#include "mathlib/KvlmVectorFunctions.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/MC/MCSubtargetInfo.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"
#include "llvm/Support/ToolOutputFile.h"
#include "llvm/Support/WithColor.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Reads one IR module, runs a textual pass pipeline over it and writes the result as text or
// bitcode. Command-line options are turned into a target machine, target settings and library
// information, which the pipeline callback hands to the pass registration functions. The input is
// verified before the passes and the result after them, unless verification is disabled. A failing
// stage returns 1 at once, so nothing is written after it. Error diagnostics raised through the
// context are instead collected in a flag that only decides the exit status at the end.
static cl::opt<std::string> InputFilename(cl::Positional,
                                          cl::desc("<input file>"),
                                          cl::init("-"));
static cl::opt<std::string> OutputFilename("o", cl::desc("Output file"),
                                           cl::value_desc("filename"),
                                           cl::init("-"));
static cl::opt<bool> OutputAssembly("S", cl::desc("Write IR as text"));
static cl::opt<bool> NoOutput("disable-output",
                              cl::desc("Do not write the result"));
static cl::opt<std::string>
    Passes("passes", cl::desc("The pipeline, as for opt's -passes"));
static cl::opt<std::string>
    AAPipeline("aa-pipeline",
               cl::desc("The alias analyses, as for opt's -aa-pipeline"));
static cl::opt<bool> DisableVerify("disable-verify",
                                   cl::desc("Do not verify the input and result"));
static cl::opt<bool> DebugPassManager("debug-pass-manager",
                                      cl::desc("Print each pass as it runs"));
static cl::opt<std::string>
    TargetCPU("mcpu", cl::desc("Give the passes a target machine for the "
                               "module's triple and this processor (an LLVM "
                               "processor or a tier name)"));
static cl::opt<std::string>
    TargetFeatures("mattr", cl::desc("Features of the target machine, as "
                                     "\"+avx2,-fma\""));

// The per-build target settings a kernel build takes from its configuration.
static cl::opt<bool> TargetLibVHQAllowed(
    "target-libvhq-allowed", cl::Hidden,
    cl::desc("The passes may introduce calls into the compiler support library"));
static cl::list<unsigned> TargetAdvancedOptLevels(
    "target-advanced-opt-levels", cl::Hidden, cl::CommaSeparated,
    cl::desc("The advanced-optimisation levels (0 to 4) the target enables"));
static cl::opt<bool> TargetZemyxLibMAllowed("target-zemyx-libm-allowed", cl::Hidden,
                                            cl::desc("The passes may use the system's math library"));
static cl::opt<bool> TargetAdvancedOptim("target-advanced-optim", cl::Hidden,
                                         cl::desc("Advanced optimisation is on"));
static cl::opt<std::string> TargetVectorMath(
    "target-vector-math", cl::Hidden, cl::value_desc("tier"),
    cl::desc("Give the passes a build's library information: the vector forms of this "
             "vector-math tier's library (\"a3\"), in the tier's calling convention"));
static cl::opt<bool> VPlanVecMarkFailures(
    "vplan-vec-mark-failures", cl::Hidden,
    cl::desc("Give vplan-vec the back end's error hook: a function the vectoriser gives up "
             "on or fails in gets \"vector-variant-failure\""));

namespace {

// Prints each diagnostic and records whether an error was among them. The context owns the
// handler, but the flag belongs to main, which reads it after the passes have run.
class DriverDiagnosticHandler : public DiagnosticHandler {
public:
  explicit DriverDiagnosticHandler(bool &SawError) : m_sawError(SawError) {}

  bool handleDiagnostics(const DiagnosticInfo &DI) override {
    // Or-ing keeps the flag set once an error was seen; a later warning or remark does not clear
    // it.
    m_sawError |= DI.getSeverity() == DS_Error;
    errs() << formatDiagnostic(DI) << "\n";
    // True tells LLVMContext that the diagnostic is dealt with. Otherwise the context would print
    // it itself and, for an error, exit the process, so the driver could not carry on to its own
    // end.
    return true;
  }

private:
  bool &m_sawError;
};

/// The LLVM processor and features of -mcpu and -mattr; a tier name stands
/// for its generic processor and the features the tier adds.
std::pair<std::string, std::string> targetProcessor() {
  using namespace Zemyx::OpenCL::Utils;
  std::string CPU = TargetCPU;
  std::string Features;
  // A name that is not a tier leaves CPU as it was given, so ordinary LLVM processor names pass
  // straight through with no added features.
  const ECPU Tier = CPUDetect::GetCPUByName(TargetCPU.c_str());
  if (Tier != CPU_NONE) {
    const LLVMTargetCPU Target = CPUDetect::GetLLVMTargetCPU(Tier);
    CPU = Target.cpu;
    Features = Target.FeatureString();
  }
  // The user's features go last because LLVM applies a feature string from left to right. If a
  // tier supplies "+avx2" and -mattr is "-avx2", the result is "+avx2,-avx2" and AVX2 ends up off.
  // The comma is added only when there is something before it.
  if (!TargetFeatures.empty())
    Features += (Features.empty() ? "" : ",") + TargetFeatures;
  return {CPU, Features};
}

/// The widest vector instruction set the target machine has. The sets are
/// x86 features, which another target does not know: it keeps the default.
VFISAKind vectorISAOf(const TargetMachine &Machine) {
  if (!Machine.getTargetTriple().isX86())
    return VFISAKind::SSE;
  const MCSubtargetInfo *Info = Machine.getMCSubtargetInfo();
  // The widest set has to be asked for first: an AVX-512 machine also has AVX2 and AVX, so the
  // reverse order would stop at AVX for it. A machine with AVX2 but no AVX-512 fails this test and
  // returns at the next one.
  if (Info->checkFeatures("+avx512f"))
    return VFISAKind::AVX512;
  if (Info->checkFeatures("+avx2"))
    return VFISAKind::AVX2;
  if (Info->checkFeatures("+avx"))
    return VFISAKind::AVX;
  return VFISAKind::SSE;
}

} // namespace

int main(int argc, char **argv) {
  InitLLVM init(argc, argv);
  cl::ParseCommandLineOptions(argc, argv, "kernel pass driver\n");

  // Declared before the module, which refers to it, so that the module is destroyed first.
  LLVMContext context;
  bool sawError = false;
  // Installed before parsing, so diagnostics raised while the input is read are counted too.
  context.setDiagnosticHandler(
      std::make_unique<DriverDiagnosticHandler>(sawError));

  SMDiagnostic parseError;
  std::unique_ptr<Module> module = parseIRFile(InputFilename, parseError, context);
  if (!module) {
    parseError.print(argv[0], errs());
    return 1;
  }
  // The verifier returns true for a broken module and writes its findings to stderr.
  if (!DisableVerify && verifyModuleWithOptReports(*module, &errs())) {
    WithColor::error(errs(), argv[0]) << "input module is broken\n";
    return 1;
  }

  // Stays null when neither -mcpu nor -mattr is given; the registration calls below then receive a
  // null machine. It is declared at this level because the passes use the raw pointer after the
  // block that creates it has ended.
  std::unique_ptr<TargetMachine> targetMachine;
  KernelTransformsOptions options;
  if (!TargetCPU.empty() || !TargetFeatures.empty()) {
    // Registration has to come before the lookup, since the registry knows no targets until they
    // are initialised. The MC part supplies the subtarget information that the instruction set is
    // later read from.
    InitializeAllTargets();
    InitializeAllTargetMCs();
    std::string error;
    const Triple &triple = module->getTargetTriple();
    const Target *target = TargetRegistry::lookupTarget(triple, error);
    if (!target) {
      WithColor::error(errs(), argv[0]) << error << "\n";
      return 1;
    }
    const auto [cpu, features] = targetProcessor();
    targetMachine.reset(target->createTargetMachine(triple, cpu, features, TargetOptions(),
                                                    std::nullopt));
    if (!targetMachine) {
      WithColor::error(errs(), argv[0]) << "no target machine for " << triple.str() << "\n";
      return 1;
    }
    options.ISA = vectorISAOf(*targetMachine);
  }

  TargetSettings settings;
  settings.LibVHQAllowed = TargetLibVHQAllowed;
  for (unsigned level : TargetAdvancedOptLevels) {
    // The range check also guards the shift below, where each level becomes one bit. Levels 1 and
    // 3 set bits 1 and 3, which is 2 | 8 = 10; repeating a level changes nothing.
    if (level >= TargetSettings::NumAdvancedOptLevels) {
      WithColor::error(errs(), argv[0]) << "advanced-optimisation level " << level
                                        << " is not in 0 to 4\n";
      return 1;
    }
    settings.AdvancedOptLevels |= 1u << level;
  }
  settings.ZemyxLibMAllowed = TargetZemyxLibMAllowed;
  settings.AdvancedOptim = TargetAdvancedOptim;

  options.AAPipeline = AAPipeline;
  // Owned here and not inside the block below, because options keeps only a raw pointer to it and
  // the pipeline runs later.
  std::unique_ptr<TargetLibraryInfoImpl> libraryInfo;
  if (!TargetVectorMath.empty()) {
    // A register width of zero marks an unknown tier name, which is rejected before any library
    // information is built.
    if (getVectorMathRegisterBits(TargetVectorMath) == 0) {
      WithColor::error(errs(), argv[0]) << "no vector-math tier " << TargetVectorMath << "\n";
      return 1;
    }
    libraryInfo = std::make_unique<TargetLibraryInfoImpl>(module->getTargetTriple());
    addKvlmVectorizableFunctions(*libraryInfo, TargetVectorMath, /*WithIntrinsics=*/false);
    options.LibraryInfo = libraryInfo.get();
  }
  // The callback registers the project's pass names with the PassBuilder, which are needed to
  // parse the text in Passes. An error returned from here ends the run before the output file is
  // opened.
  if (Error error = runKernelPassPipeline(
          *module, Passes, options, targetMachine.get(), DebugPassManager,
          [&](PassBuilder &PB) {
            // This must stay ahead of registerVPOPasses. PassBuilder asks the parsing callbacks in
            // the order they were registered and stops at the first that returns true, so
            // "vplan-vec" resolves to the pass with the hook.
            if (VPlanVecMarkFailures)
              PB.registerPipelineParsingCallback(
                  [](StringRef Name, FunctionPassManager &FPM,
                     ArrayRef<PassBuilder::PipelineElement>) {
                    if (Name != "vplan-vec")
                      return false;
                    FPM.addPass(vpo::VPlanDriverLLVMPass(
                        /*RunForSycl=*/false, /*RunForO0=*/false,
                        [](Function *F, vpo::VecErrorKind Kind) {
                          // Only a bailout is marked as such; any other error kind becomes
                          // "Fatal". The mark is a string attribute on the function, so it is
                          // visible in the printed IR.
                          F->addFnAttr("vector-variant-failure",
                                       Kind == vpo::VecErrorKind::Bailout ? "Bailout" : "Fatal");
                        }));
                    return true;
                  });
            // By now options.ISA holds the set derived from the target machine, or its default if
            // there is none.
            registerVPOPasses(PB, targetMachine.get(), options.ISA);
            registerIPOPasses(PB, targetMachine.get(), settings);
            registerDTransPasses(PB);
            registerOptReportTestPass(PB);
            registerScalarPasses(PB, targetMachine.get());
            registerX86Passes(PB, targetMachine.get());
            registerLoopOptPasses(PB, targetMachine.get());
          })) {
    WithColor::error(errs(), argv[0]) << toString(std::move(error)) << "\n";
    return 1;
  }
  if (!DisableVerify && verifyModuleWithOptReports(*module, &errs())) {
    WithColor::error(errs(), argv[0]) << "the passes left a broken module\n";
    return 1;
  }

  if (!NoOutput) {
    std::error_code ec;
    // ToolOutputFile deletes the file on destruction unless keep() is called, so a run that ends
    // before the write is complete leaves no partial file. The text flag matters only on systems
    // that translate line ends; bitcode has to be written untranslated.
    ToolOutputFile out(OutputFilename, ec,
                       OutputAssembly ? sys::fs::OF_TextWithCRLF : sys::fs::OF_None);
    if (ec) {
      WithColor::error(errs(), argv[0]) << ec.message() << "\n";
      return 1;
    }
    if (OutputAssembly)
      module->print(out.os(), nullptr);
    else
      WriteBitcodeToFile(*module, out.os());
    out.keep();
  }
  // An error diagnostic does not stop the run: the module is still verified and written, and only
  // the exit status tells the caller about it.
  return sawError ? 1 : 0;
}
