#include "compiler/Optimizer.h"

#include "CPUDetect.h"
#include "DTransRegistry.h"
#include "IPORegistry.h"
#include "analyses/TargetSettings.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineReportBuilder.h"
#include "KernelTransformsRegistry.h"
#include "LoopOptRegistry.h"
#include "OptimizationDiagInfo.h"
#include "OptReport.h"
#include "SYCLAliasAnalysis.h"
#include "ScalarRegistry.h"
#include "mathlib/KvlmVectorFunctions.h"
#include "VPORegistry.h"
#include "compiler/PipelinePassRegistry.h"
#include "compiler/BuiltinVariantTables.h"
#include "compiler/ExtendedPassBuilder.h"
#include "compiler/PipelineOptions.h"
#include "compiler/PipelineSession.h"
#include "Utils/CompilationUtils.h"
#include "Utils/IndirectCallInfo.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VPOUtils.h"
#include "Utils/VectorizerUtils.h"
#include "Utils/ZemyxIntrinsics.h"
#include "compiler/BuiltinLibrary.h"
#include "CreateSimdVariantPropagation.h"
#include "ReqdSubGroupSizePass.h"
#include "SGSizeCollectorPass.h"
#include "SetVectorizationFactorPass.h"
#include "Transforms/UpdateCallAttrs.h"
#include "Transforms/Zemyx_SYCLKernelVecClone.h"
#include "VectorVariantFillIn.h"
#include "VectorVariantLowering.h"
#include "VectorizationDimensionAnalysis.h"

#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/DiagnosticPrinter.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/raw_ostream.h>

#include <mutex>

using namespace llvm;

namespace {

enum class DebugLogging : unsigned { None, Normal, Quiet, Verbose };

cl::opt<DebugLogging> DebugPM(
    "debug-pass-manager", cl::Hidden, cl::ValueOptional, cl::init(DebugLogging::None),
    cl::desc("Print pass management debugging information"),
    cl::values(clEnumValN(DebugLogging::Normal, "", ""),
               clEnumValN(DebugLogging::Quiet, "quiet", "Skip printing info about analyses"),
               clEnumValN(DebugLogging::Verbose, "verbose",
                          "Print extra information about adaptors and pass managers")));
cl::opt<bool> DisableVPlanCostModel("disable-ocl-vplan-cost-model", cl::Hidden,
                                    cl::desc("Disable cost model for VPlan vectorizer"));
cl::opt<bool> VerifyEachPass("verify-each-pass", cl::Hidden,
                             cl::desc("Verify IR after each pass"));

std::once_flag optionsOnce;

/// A function of the program may be called through a pointer, or the
/// program calls through one (directly or through a table). Such a pointer
/// may come from, or go to, another program, whose code passes and expects
/// the implicit arguments as parameters. Kernels (enqueued blocks among
/// them) do not count: they are entered through their wrapper, whose
/// signature is the same in both modes.
bool callsThroughPointers(Module& M) {
  IndirectCallInfo calls(M);
  for (Function& F : M) {
    if (F.isDeclaration()) {
      if (VectorizerUtils::isIndirectCallFunction(F.getName()) && !F.use_empty())
        return true;
      continue;
    }
    if (calls.hasIndirectCallInFunc(&F) ||
        (calls.isIndirectlyCallable(&F) && F.getCallingConv() != CallingConv::SPIR_KERNEL))
      return true;
  }
  return false;
}

} // namespace

namespace Zemyx::OpenCL::DeviceBackend {

bool OCLDiagnosticHandler::handleDiagnostics(const DiagnosticInfo& info) {
  // LLVM's optimisation remarks reach the log only when "-pass-remarks"
  // and its siblings ask for them; the loop vectoriser alone would remark
  // on every loop.
  if (auto* remark = dyn_cast<DiagnosticInfoOptimizationBase>(&info))
    if (!remark->isEnabled())
      return true;
  // Every error fails the build, not only the kernel passes' own kind: an
  // error another pass reports leaves code that cannot be trusted.
  if (info.getSeverity() == DS_Error)
    m_owner.m_HasFatalError = true;
  m_log << LLVMContext::getDiagnosticMessagePrefix(info.getSeverity()) << ": ";
  DiagnosticPrinterRawOStream printer(m_log);
  info.print(printer);
  m_log << "\n";
  return true;
}

Optimizer::Optimizer(Module& M, SmallVectorImpl<Module*>& RtlModules,
                     const zemyx::OptimizerConfig& Config)
    : m_M(M), m_RtlModules(RtlModules.begin(), RtlModules.end()), m_ISA(VFISAKind::SSE),
      m_Config(Config) {
  m_IsSYCL = CompilationUtils::isGeneratedFromOCLCPP(M);
  if (Config.m_CPU) {
    m_ISA = getCPUIdISA(Config.m_CPU);
    m_CPUPrefix = GetBuiltinTierSuffix(*Config.m_CPU);
  }
  m_HasOcl20 = CompilationUtils::hasOcl20Support(M);
  // The implicit values live in thread-local globals for the debugger,
  // which then sees the functions' own signatures; a program that calls or
  // hands out function pointers passes them as parameters, as every
  // program without debug information does, so that the two ends of a call
  // across programs agree.
  m_ThreadLocalValues = !M.debug_compile_units().empty() && !callsThroughPointers(M);
  std::call_once(optionsOnce, &Optimizer::initOptimizerOptions);
}

Optimizer::~Optimizer() { restoreDiagnosticHandler(); }

void Optimizer::initOptimizerOptions() {
  // The options are registered when this unit is loaded; calling here keeps
  // the unit in every program that sets the command line.
}

unsigned Optimizer::getDebugPM() { return static_cast<unsigned>(DebugPM.getValue()); }
bool Optimizer::getDisableVPlanCM() { return DisableVPlanCostModel; }
bool Optimizer::getVerifyEachPass() { return VerifyEachPass; }

ArrayRef<VectorVariantRow> Optimizer::getVectInfos() {
  return Zemyx::OpenCL::DeviceBackend::vectorVariantTable();
}

ArrayRef<std::pair<const char*, const char*>> Optimizer::getBuiltinAliases() {
  return Zemyx::OpenCL::DeviceBackend::builtinAliasTable();
}

const StringSet<>* Optimizer::getVPlanMaskedFuncs() {
  // Built once, under the guard of the static's initialisation; destroyed at
  // process exit.
  static const StringSet<> masked = [] {
    StringSet<> names;
    for (const char* name : Zemyx::OpenCL::DeviceBackend::maskedVectorBuiltinTable())
      names.insert(name);
    return names;
  }();
  return &masked;
}

VFISAKind Optimizer::getCPUIdISA(const Utils::CPUDetect* cpu) {
  if (std::optional<VFISAKind> isa = CompilationUtils::getVectorVariantISAOverride())
    return *isa;
  if (cpu->IsFeatureSupported(Utils::CFS_AVX512F))
    return VFISAKind::AVX512;
  if (cpu->IsFeatureSupported(Utils::CFS_AVX2))
    return VFISAKind::AVX2;
  if (cpu->IsFeatureSupported(Utils::CFS_AVX))
    return VFISAKind::AVX;
  return VFISAKind::SSE;
}

void Optimizer::setDiagnosticHandler(raw_ostream& LogStream) {
  LLVMContext& context = m_M.getContext();
  if (!m_HandlerInstalled) {
    m_SavedHandler = context.getDiagnosticHandler();
    m_HandlerInstalled = true;
  }
  context.setDiagnosticHandler(std::make_unique<OCLDiagnosticHandler>(LogStream, *this));
}

PipelineTuningOptions Optimizer::kernelTuningOptions() {
  PipelineTuningOptions PTO;
  PTO.LoopInterleaving = false;
  PTO.LoopVectorization = false;
  PTO.SLPVectorization = false;
  PTO.LoopUnrolling = true;
  PTO.CallGraphProfile = true;
  PTO.MergeFunctions = false;
  return PTO;
}

void Optimizer::initSession(PipelineSession& S,
                            std::unique_ptr<TargetLibraryInfoImpl>& TLII) {
  const unsigned debugPM = getDebugPM();
  PrintPassOptions printOptions;
  printOptions.Verbose = debugPM == 3;
  printOptions.SkipAnalyses = debugPM == 2;
  S.SI = std::make_unique<StandardInstrumentations>(m_M.getContext(), debugPM != 0,
                                                    getVerifyEachPass(), printOptions);
  S.SI->registerCallbacks(S.PIC);

  S.PB = std::make_unique<PassBuilder>(m_Config.m_TargetMachine, kernelTuningOptions(),
                                       std::nullopt, &S.PIC);
  PassBuilder& PB = *S.PB;

  // Ours first: the builder's own registrations do not replace them.
  // With the expensive memory optimisations the address-space alias
  // analysis joins the default ones.
  S.FAM.registerPass([TM = m_Config.m_TargetMachine, enableOCLAA = m_Config.EnableOCLAA(),
                      options = PipelineOptions::fromCommandLine()] {
    AAManager AA = ExtendedPassBuilder::buildDefaultAAPipeline(TM, options);
    if (enableOCLAA)
      AA.registerFunctionAnalysis<SYCLAliasAnalysis>();
    return AA;
  });
  TLII = std::make_unique<TargetLibraryInfoImpl>(m_M.getTargetTriple());
  // OpenCL printf is not the C function: no library-call simplification may
  // turn it into puts or putchar.
  TLII->setUnavailable(LibFunc_printf);
  // The vectoriser's library calls (a sine and a cosine paired into one
  // sincos, the built-in sincos a kernel's pair was folded into, the C math
  // functions) go to the tier's vector-math library.
  addKvlmVectorizableFunctions(*TLII, m_CPUPrefix, /*WithIntrinsics=*/false);
  S.FAM.registerPass([Impl = TLII.get()] { return TargetLibraryAnalysis(*Impl); });

  // The built-in library analysis over this build's modules, and the names
  // the pipelines print.
  KernelTransformsOptions options;
  options.BuiltinModules.assign(m_RtlModules.begin(), m_RtlModules.end());
  options.CPUPrefix = m_CPUPrefix.str();
  options.ISA = m_ISA;
  registerKernelTransforms(PB, options);
  registerVPOPasses(PB, m_Config.m_TargetMachine, m_ISA);
  TargetSettings settings;
  settings.LibVHQAllowed = m_Config.m_LibVHQAllowed;
  settings.AdvancedOptLevels = m_Config.m_AdvancedOptLevels;
  settings.ZemyxLibMAllowed = m_Config.m_ZemyxLibMAllowed;
  settings.AdvancedOptim = m_Config.m_AdvancedOptim;
  registerIPOPasses(PB, m_Config.m_TargetMachine, settings);
  registerDTransPasses(PB);
  registerScalarPasses(PB, m_Config.m_TargetMachine);
  registerLoopOptPasses(PB, m_Config.m_TargetMachine);

  PB.registerModuleAnalyses(S.MAM);
  PB.registerCGSCCAnalyses(S.CGAM);
  PB.registerFunctionAnalyses(S.FAM);
  PB.registerLoopAnalyses(S.LAM);
  PB.crossRegisterProxies(S.LAM, S.FAM, S.CGAM, S.MAM);
}

void Optimizer::runSession(PipelineSession& S, raw_ostream& LogStream,
                           ArrayRef<std::string> Warnings) {
  setDiagnosticHandler(LogStream);
  // The thread's inline report holds handles on this module's values; the
  // module may be freed on another thread, so the report ends with the
  // pipeline however it ends (the emitter has printed it by then).
  struct Restore {
    Optimizer& self;
    ~Restore() {
      self.restoreDiagnosticHandler();
      resetInlineReport();
      resetMDInlineReport();
    }
  } restore{*this};
  for (const std::string& warning : Warnings)
    m_M.getContext().diagnose(OptimizationWarningDiagInfo(warning));
  // None of our steps before the optimiser writes reports: any report here
  // came with the module from outside, and its links cannot be trusted.
  OptReport::eraseAllOptReports(m_M);
  // The build's target settings are cached before any pass runs, so that
  // the passes that can only read cached module results (the inline
  // advisor) see them too.
  S.MAM.getResult<TargetSettingsAnalysis>(m_M);
  S.MPM.run(m_M, S.MAM);
  // Code generation cannot lower directive calls, nor any other of our
  // llvm.zemyx calls: a build that kept one fails here, naming the function.
  vpo::VPOUtils::diagnoseRemainingDirectives(m_M);
  diagnoseRemainingZemyxCalls(m_M);
}

const PipelinePassRegistry& Optimizer::passRegistry() const {
  return m_Config.m_PassRegistry ? *m_Config.m_PassRegistry : PipelinePassRegistry::getDefault();
}

void Optimizer::addVectorCloningPasses(ModulePassManager& MPM) const {
  MPM.addPass(ReqdSubGroupSizePass());
  MPM.addPass(SetVectorizationFactorPass(m_ISA));
  MPM.addPass(VectorVariantLowering(m_ISA));
  MPM.addPass(CreateSimdVariantPropagation());
  MPM.addPass(SGSizeCollectorPass(m_ISA));
  MPM.addPass(SGSizeCollectorIndirectPass(m_ISA));
  if (!m_IsSYCL)
    MPM.addPass(RequireAnalysisPass<VectorizationDimensionAnalysis, Module>());
  MPM.addPass(SYCLKernelVecClonePass(getVectInfos(), m_ISA));
  MPM.addPass(VectorVariantFillIn());
  MPM.addPass(UpdateCallAttrs());
}

std::string Optimizer::describeSession(PipelineSession& S) {
  std::string text;
  raw_string_ostream stream(text);
  S.MPM.printPipeline(stream, [&S](StringRef className) {
    StringRef name = S.PIC.getPassNameForClassName(className);
    return name.empty() ? className : name;
  });
  return text;
}

VectorizerSettings Optimizer::createVectorizerSettings(bool RunForO0) const {
  VectorizerSettings settings;
  settings.RunForSycl = m_IsSYCL;
  settings.RunForO0 = RunForO0;
  settings.VecErrorHandler = [](Function& F, unsigned Kind) {
    F.addFnAttr("vector-variant-failure", Kind == 0 ? "Bailout" : "Fatal");
  };
  return settings;
}

void Optimizer::restoreDiagnosticHandler() {
  if (!m_HandlerInstalled)
    return;
  m_M.getContext().setDiagnosticHandler(std::move(m_SavedHandler));
  m_HandlerInstalled = false;
}

} // namespace Zemyx::OpenCL::DeviceBackend
