#include "compiler/OptimizerLTO.h"
#include "compiler/ExtendedPassBuilder.h"
#include "compiler/GenericAddressSpacePasses.h"
#include "compiler/PipelineSession.h"

#include "AddFastMathPass.h"
#include "AddFunctionAttrsPass.h"
#include "AddImplicitArgsPass.h"
#include "AddNTAttrPass.h"
#include "AddTLSGlobalsPass.h"
#include "BarrierInFunctionPass.h"
#include "BarrierPass.h"
#include "BuiltinCallToInstPass.h"
#include "BuiltinImportPass.h"
#include "BuiltinLICMPass.h"
#include "CoerceTypesPass.h"
#include "ExternalizeGlobalVariablesPass.h"
#include "FlushedFMAFixupPass.h"
#include "HalfMadPromotionPass.h"
#include "IndirectCallLowering.h"
#include "InferArgumentAliasPass.h"
#include "InstToFuncCallPass.h"
#include "InternalizeGlobalVariablesPass.h"
#include "InternalizeNonKernelFuncPass.h"
#include "KernelTargetExtTypeLowerPass.h"
#include "PatchCallbackArgsPass.h"
#include "PrivateToHeapPass.h"
#include "ProfilingInfoPass.h"
#include "RemoveDeviceLibAssertFallbackPass.h"
#include "SpecializeConstantPass.h"
#include "Zemyx_NontemporalStore.h"
#include "CPUDetect.h"
#include "CreateSimdVariantPropagation.h"
#include "HandleVPlanMask.h"
#include "SGSizeCollectorPass.h"
#include "SYCLKernelPostVecPass.h"
#include "Transforms/TablePickUnswitchPass.h"
#include "Transforms/UpdateCallAttrs.h"
#include "Transforms/Zemyx_SYCLKernelVecClone.h"
#include "VectorKernelEliminationPass.h"
#include "VectorVariantFillIn.h"
#include "VectorVariantLowering.h"
#include "VectorizationDimensionAnalysis.h"
#include "DeduceMaxWGDimPass.h"
#include "DetectRecursionPass.h"
#include "DuplicateCalledKernelsPass.h"
#include "GroupBuiltinPass.h"
#include "ImplicitGIDPass.h"
#include "KernelIndirectCallAnalysis.h"
#include "KernelPassStandIns.h"
#include "ResolveMatrixFillPass.h"
#include "ResolveMatrixLayoutPass.h"
#include "ResolveMatrixWISlicePass.h"
#include "LinearIdResolverPass.h"
#include "LocalBuffersPass.h"
#include "LoopStridedCodeMotionPass.h"
#include "MathFuncSelectPass.h"
#include "OptimizeIDivAndIRemPass.h"
#include "PrepareKernelArgsPass.h"
#include "PreventDivCrashesPass.h"
#include "ReduceCrossBarrierValuesPass.h"
#include "RelaxedMathPass.h"
#include "RemoveDuplicatedBarrierPass.h"
#include "ReplaceScalarWithMaskPass.h"
#include "ReqdSubGroupSizePass.h"
#include "ResolveSubGroupWICallPass.h"
#include "ResolveVarTIDCallPass.h"
#include "ResolveWICallPass.h"
#include "SetPreferVectorWidthPass.h"
#include "SetVectorizationFactorPass.h"
#include "SinCosFoldPass.h"
#include "passes/MathLibraryFunctionsReplacement.h"
#include "SGBarrierPropagatePass.h"
#include "SGBarrierSimplifyPass.h"
#include "SGBuiltinPass.h"
#include "SGLoopConstructPass.h"
#include "SGRemapWICallPass.h"
#include "SGValueWidenPass.h"
#include "SYCLEqualizerPass.h"
#include "SYCLKernelAnalysisPass.h"
#include "SYCLKernelWGLoopCreatorPass.h"
#include "SplitBBonBarrierPass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/VectorizerUtils.h"
#include "WGLoopBoundariesPass.h"
#include "jit/BackendUtils.h"

#include <llvm/Analysis/CGSCCPassManager.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/TargetParser/Triple.h>
#include <llvm/Transforms/IPO/AlwaysInliner.h>
#include <llvm/Transforms/IPO/ArgumentPromotion.h>
#include <llvm/Transforms/IPO/DeadArgumentElimination.h>
#include <llvm/Transforms/IPO/GlobalDCE.h>
#include <llvm/Transforms/IPO/GlobalOpt.h>
#include <llvm/Transforms/IPO/Inliner.h>
#include <llvm/Transforms/IPO/SCCP.h>
#include <llvm/Transforms/InstCombine/InstCombine.h>
#include <llvm/Transforms/Instrumentation/GCOVProfiler.h>
#include <llvm/Transforms/Scalar/ADCE.h>
#include <llvm/Transforms/Scalar/DCE.h>
#include <llvm/Transforms/Scalar/DeadStoreElimination.h>
#include <llvm/Transforms/Scalar/EarlyCSE.h>
#include <llvm/Transforms/Scalar/GVN.h>
#include <llvm/Transforms/Scalar/InferAddressSpaces.h>
#include <llvm/Transforms/Scalar/InstSimplifyPass.h>
#include <llvm/Transforms/Scalar/JumpThreading.h>
#include <llvm/Transforms/Scalar/LICM.h>
#include <llvm/Transforms/Scalar/LoopDeletion.h>
#include <llvm/Transforms/Scalar/LoopIdiomRecognize.h>
#include <llvm/Transforms/Scalar/LoopPassManager.h>
#include <llvm/Transforms/Scalar/LoopUnrollPass.h>
#include <llvm/Transforms/Scalar/Reassociate.h>
#include <llvm/Transforms/Scalar/SROA.h>
#include <llvm/Transforms/Scalar/SimplifyCFG.h>
#include <llvm/Transforms/Utils/LoopSimplify.h>
#include <llvm/Transforms/Utils/Mem2Reg.h>
#include <llvm/Transforms/Utils/NameAnonGlobals.h>
#include <llvm/Transforms/Utils/UnifyFunctionExitNodes.h>
#include <llvm/Transforms/Vectorize/LoopVectorize.h>
#include <llvm/Transforms/Vectorize/VectorCombine.h>

using namespace llvm;

// Options of kernel passes that are not built yet, registered so that the
// back end's command line accepts them.
namespace {

cl::opt<bool> ForcedVectorLoopsOnly(
    "late-loop-vectorize-forced-loops-only", cl::init(true), cl::Hidden,
    cl::desc("Run the last loop vectoriser and its clean-up only on functions with a loop "
             "whose metadata forces vectorisation"));

cl::opt<bool> InferASRewriteBuiltins("infer-as-rewrite-opencl-bis", cl::Hidden,
                                     cl::desc("Rewrite generic-address built-in calls to the "
                                              "inferred address space"));

/// A function group: the passes `add` puts into one function pass manager,
/// added through one module-to-function adaptor; nothing when it adds none.
template <class Add> void addFunctionGroup(ModulePassManager& MPM, Add add) {
  FunctionPassManager FPM;
  add(FPM);
  if (!FPM.isEmpty())
    MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
}

LICMPass makeLICM() { return LICMPass(LICMOptions()); }

/// Whether a loop of `F` asks for vectorisation by its metadata
/// ("llvm.loop.vectorize.enable" true): the only loops that a loop
/// vectoriser for forced loops alone takes.
bool hasForcedVectorLoop(const Function& F) {
  for (const BasicBlock& BB : F) {
    const Instruction* terminator = BB.getTerminator();
    MDNode* loopID = terminator ? terminator->getMetadata(LLVMContext::MD_loop) : nullptr;
    const MDNode* property =
        loopID ? findOptionMDForLoopID(loopID, "llvm.loop.vectorize.enable") : nullptr;
    if (!property || property->getNumOperands() != 2)
      continue;
    const auto* enable = mdconst::dyn_extract<ConstantInt>(property->getOperand(1));
    if (enable && !enable->isZero())
      return true;
  }
  return false;
}

/// Runs its passes only on functions with a loop that asks for
/// vectorisation. The forced loop vectoriser changes nothing in other
/// functions but the shape of their loops (preheaders, exits, LCSSA values),
/// which the clean-up after it takes out again: there the group would only
/// cost the time of going once more through every inlined built-in.
class ForcedVectorLoopsGroup : public PassInfoMixin<ForcedVectorLoopsGroup> {
public:
  explicit ForcedVectorLoopsGroup(FunctionPassManager Passes) : m_Passes(std::move(Passes)) {}

  PreservedAnalyses run(Function& F, FunctionAnalysisManager& FAM) {
    if (ForcedVectorLoopsOnly && !hasForcedVectorLoop(F))
      return PreservedAnalyses::all();
    return m_Passes.run(F, FAM);
  }

  void printPipeline(raw_ostream& OS, function_ref<StringRef(StringRef)> MapClassName2PassName) {
    OS << "forced-vector-loops(";
    m_Passes.printPipeline(OS, MapClassName2PassName);
    OS << ")";
  }

private:
  FunctionPassManager m_Passes;
};

} // namespace

namespace Zemyx::OpenCL::DeviceBackend {

/// The shared session and the builder of the extended pipelines, which
/// refers to its pass builder.
struct OptimizerLTO::Session : PipelineSession {
  std::unique_ptr<ExtendedPassBuilder> Builder;
};

OptimizerLTO::OptimizerLTO(Module& M, SmallVectorImpl<Module*>& RtlModules,
                           const zemyx::OptimizerConfig& Config)
    : Optimizer(M, RtlModules, Config) {}

OptimizerLTO::~OptimizerLTO() {
  // The handler refers to this object; the library information to the
  // module's triple only.
  restoreDiagnosticHandler();
  m_TLII.reset();
}

bool OptimizerLTO::isVectorizationOff(OptimizationLevel Level) const {
  // Mode 1 is the scalar road at every level; O0 has its own condition.
  (void)Level;
  if (m_Config.m_TransposeSize == 1)
    return true;
  // The kernels' vector clones are lane loops in directive regions that only
  // "vplan-vec" takes apart: without it in the optimisation pipeline
  // ("-vpoopt=0", "-vplan-driver=false", no VPO passes before or after the
  // loop optimiser) the regions would reach code generation.
  const PipelineOptions options = PipelineOptions::fromCommandLine();
  return options.VPOOpt == 0 || !options.VPlanDriver ||
         !(options.PreLoopOptVPOPasses || options.PostLoopOptVPOPasses);
}

bool OptimizerLTO::isO0WithoutVectorization(OptimizationLevel Level) {
  return Level == OptimizationLevel::O0 && !SYCLEnableO0Vectorization;
}

std::unique_ptr<OptimizerLTO::Session> OptimizerLTO::buildSession() {
  auto S = std::make_unique<Session>();
  m_VecSettings = createVectorizerSettings(SYCLEnableO0Vectorization);
  initSession(*S, m_TLII);
  PassBuilder& PB = *S->PB;

  S->Builder = std::make_unique<ExtendedPassBuilder>(
      PB, kernelTuningOptions(), m_Config.m_TargetMachine, PipelineOptions::fromCommandLine(),
      passRegistry(), PassBuilderExtensionState{},
      /*EnableExtensions=*/true, getDebugPM() == 3 ? &errs() : nullptr);
  {
    PipelinePassArgs vecArgs;
    vecArgs.Flag = m_VecSettings.RunForSycl;
    vecArgs.SecondFlag = m_VecSettings.RunForO0;
    vecArgs.VecErrorHandler = m_VecSettings.VecErrorHandler;
    S->Builder->setVectorizerArgs(vecArgs);
  }

  registerPipelineStartCallback(PB);
  registerOptimizerEarlyCallback(PB);
  registerVectorizerStartCallback(PB);
  registerOptimizerLastCallback(PB);

  const OptimizationLevel level = BackendUtils::getOptLevel(m_Config.m_DisableOpt, m_M);
  S->MPM = level == OptimizationLevel::O0
               ? S->Builder->buildO0DefaultPipeline(level, ThinOrFullLTOPhase::None)
               : S->Builder->buildPerModuleDefaultPipeline(level, ThinOrFullLTOPhase::None);
  if (std::optional<bool> runForO0 = S->Builder->getRunForO0())
    m_VecSettings.RunForO0 = *runForO0;
  return S;
}

void OptimizerLTO::Optimize(raw_ostream& LogStream) {
  std::unique_ptr<Session> S = buildSession();
  runSession(*S, LogStream, S->Builder->getInertOptionWarnings());
}

std::string OptimizerLTO::describePipeline() { return describeSession(*buildSession()); }

void OptimizerLTO::registerPipelineStartCallback(PassBuilder& PB) {
  PB.registerPipelineStartEPCallback(
      [this](ModulePassManager& MPM, OptimizationLevel Level) {
        addPipelineStartPasses(MPM, Level);
      });
}

void OptimizerLTO::registerOptimizerEarlyCallback(PassBuilder& PB) {
  PB.registerOptimizerEarlyEPCallback(
      [this](ModulePassManager& MPM, OptimizationLevel Level, ThinOrFullLTOPhase) {
        addOptimizerEarlyPasses(MPM, Level);
      });
}

void OptimizerLTO::registerVectorizerStartCallback(PassBuilder& PB) {
  PB.registerVectorizerStartEPCallback(
      [this](FunctionPassManager& FPM, OptimizationLevel Level) {
        addVectorizerStartPasses(FPM, Level);
      });
}

void OptimizerLTO::registerOptimizerLastCallback(PassBuilder& PB) {
  PB.registerOptimizerLastEPCallback(
      [this](ModulePassManager& MPM, OptimizationLevel Level, ThinOrFullLTOPhase) {
        addOptimizerLastPasses(MPM, Level);
      });
}

void OptimizerLTO::addPipelineStartPasses(ModulePassManager& MPM, OptimizationLevel Level) {
  const bool optimize = Level != OptimizationLevel::O0;
  if (m_IsSYCL) {
    if (!CompilationUtils::generatedFromSPIRV(m_M))
      MPM.addPass(SPIRVLowerConstExprPassStandIn());
    MPM.addPass(RemoveDeviceLibAssertFallbackPass());
  }
  MPM.addPass(KernelTargetExtTypeLowerPass());
  MPM.addPass(SPIRVToOCL20PassStandIn());
  MPM.addPass(NameAnonGlobalPass());
  MPM.addPass(SpecializeConstantPass());
  MPM.addPass(SYCLEqualizerPass(getBuiltinAliases()));
  MPM.addPass(ExternalizeGlobalVariablesPass());
  if (m_Config.m_Coverage)
    MPM.addPass(GCOVProfilerPass(GCOVOptions::getDefault()));
  const Triple& triple = m_M.getTargetTriple();
  if (triple.isArch64Bit()) {
    if (triple.isOSWindows())
      MPM.addPass(CoerceWin64TypesPass());
    else if (triple.isOSLinux())
      MPM.addPass(CoerceTypesPass());
  }
  MPM.addPass(SetPreferVectorWidthPass(m_ISA));
  if (m_IsSYCL && m_Config.m_RelaxedMath)
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) { FPM.addPass(AddFastMathPass()); });
  if (optimize)
    MPM.addPass(InternalizeNonKernelFuncPass());
  if (m_HasOcl20)
    MPM.addPass(LinearIdResolverPass());
  MPM.addPass(AddFunctionAttrsPass());
  if (optimize)
    addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
      FPM.addPass(SimplifyCFGPass());
      if (Level == OptimizationLevel::O1)
        FPM.addPass(PromotePass());
      else
        FPM.addPass(SROAPass(SROAOptions::ModifyCFG));
      FPM.addPass(InstCombinePass());
      FPM.addPass(InstSimplifyPass());
    });
  MPM.addPass(ResolveVarTIDCallPass());
  MPM.addPass(SGRemapWICallPass(
      static_cast<SubGroupConstructionMode>(m_Config.m_SubGroupConstructionMode)));
  if (optimize && m_HasOcl20)
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(PromotePass());
      FPM.addPass(InferAddressSpacesPass(4));
    });
  addFunctionGroup(MPM,
                   [](FunctionPassManager& FPM) { FPM.addPass(BuiltinCallToInstPass()); });
  if (optimize)
    MPM.addPass(IPSCCPPass());
}

void OptimizerLTO::addOptimizerEarlyPasses(ModulePassManager& MPM, OptimizationLevel Level) {
  const bool optimize = Level != OptimizationLevel::O0;
  // The indirect-call record the argument coercion computed follows the
  // calls LLVM's passes delete, not those they copy: the inliners and
  // function specialisation put calls through pointers in new places, and
  // the barrier paths read from the record would miss them.
  MPM.addPass(InvalidateAnalysisPass<KernelIndirectCallAnalysis>());
  MPM.addPass(DetectRecursionPass());
  if (optimize)
    addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
      FPM.addPass(ReassociatePass());
      FPM.addPass(UnifyFunctionExitNodesPass());
      if (m_HasOcl20)
        addGenericAddressSpacePasses(FPM);
      if (!isVectorizationOff(Level)) {
        FPM.addPass(SinCosFoldPass());
        FPM.addPass(MathLibraryFunctionsReplacementPass(/*ReplaceDivRem=*/true));
        FPM.addPass(SimplifyCFGPass(SimplifyCFGOptions().sinkCommonInsts(true)));
        FPM.addPass(InstCombinePass());
        FPM.addPass(GVNHoistPass());
        FPM.addPass(DCEPass());
      }
    });
  if (m_IsSYCL) {
    MPM.addPass(ResolveMatrixFillPass());
    MPM.addPass(ResolveMatrixWISlicePass());
  }
  if (optimize)
    MPM.addPass(InferArgumentAliasPass());
  MPM.addPass(DuplicateCalledKernelsPass());
  {
    const Utils::CPUDetect* cpu = m_Config.m_CPU;
    auto has = [cpu](Utils::ECPUFeatureSupport feature) {
      return cpu && cpu->IsFeatureSupported(feature);
    };
    const bool amx = has(Utils::CFS_AMXTILE) && has(Utils::CFS_AMXINT8) &&
                     has(Utils::CFS_AMXBF16);
    const bool amxFP16 = amx && has(Utils::CFS_AMXFP16) && has(Utils::CFS_PREFETCHI);
    MPM.addPass(SYCLKernelAnalysisPass(amx, amxFP16));
  }
  if (optimize) {
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) { FPM.addPass(SimplifyCFGPass()); });
    MPM.addPass(WGLoopBoundariesPass());
    addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
      FPM.addPass(DCEPass());
      FPM.addPass(SimplifyCFGPass());
      FPM.addPass(
          LoopUnrollPass(LoopUnrollOptions(static_cast<int>(Level.getSpeedupLevel())).setPartial(true)));
    });
    MPM.addPass(DeduceMaxWGDimPass());
  }
  MPM.addPass(InstToFuncCallPass(m_ISA));
  MPM.addPass(MathFuncSelectPass());
  // Before the roads part: the vector and the scalar kernel compute alike.
  if (optimize)
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) { FPM.addPass(HalfMadPromotionPass()); });
  if (isVectorizationOff(Level) || isO0WithoutVectorization(Level))
    return;
  // The vectorisation preparation: vector variants and the kernels' vector
  // clones, whose lane loops "vplan-vec" takes in the optimisation
  // function pipeline.
  if (m_Config.m_Profiling)
    MPM.addPass(ProfilingInfoPass());
  addVectorCloningPasses(MPM);
}

void OptimizerLTO::addVectorizerStartPasses(FunctionPassManager& FPM, OptimizationLevel Level) {
  if (isO0WithoutVectorization(Level) || isVectorizationOff(Level))
    return;
  FPM.addPass(PromotePass());
  FPM.addPass(LoopSimplifyPass());
  FPM.addPass(createFunctionToLoopPassAdaptor(makeLICM(), /*UseMemorySSA=*/true));
}

void OptimizerLTO::addOptimizerLastPasses(ModulePassManager& MPM, OptimizationLevel Level) {
  const bool optimize = Level != OptimizationLevel::O0;
  if (isVectorizationOff(Level) || isO0WithoutVectorization(Level)) {
    MPM.addPass(ReqdSubGroupSizePass());
    MPM.addPass(SetVectorizationFactorPass(m_ISA, /*ScalarRoad=*/true));
  } else {
    // The vector road's end: the vectorised clones back as kernels, the
    // choice between vector and scalar kernel, the vector masks.
    MPM.addPass(SYCLKernelPostVecPass());
    if (optimize)
      addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
        FPM.addPass(LoopVectorizePass());
        FPM.addPass(InstCombinePass());
        FPM.addPass(SimplifyCFGPass());
        FPM.addPass(PromotePass());
        FPM.addPass(ADCEPass());
      });
    if (!m_IsSYCL && !getDisableVPlanCM() && m_Config.m_TransposeSize == -1)
      MPM.addPass(VectorKernelEliminationPass());
    MPM.addPass(HandleVPlanMask(getVPlanMaskedFuncs()));
    MPM.addPass(InvalidateAnalysisPass<KernelIndirectCallAnalysis>());
  }
  if (m_IsSYCL) {
    // This LLVM can lower neither in-register transposition nor paired
    // tile loads: the layouts are resolved by copies on every processor.
    MPM.addPass(ResolveMatrixLayoutPass(/*HasQTX=*/false));
  }
  MPM.addPass(ResolveSubGroupWICallPass(/*ResolveSGBarrier=*/false));
  if (optimize)
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(OptimizeIDivAndIRemPass());
      FPM.addPass(InstCombinePass());
      FPM.addPass(GVNPass());
      FPM.addPass(VectorCombinePass());
      FPM.addPass(JumpThreadingPass());
    });
  if (m_Config.m_Profiling)
    MPM.addPass(ProfilingInfoPass());
  if (optimize && m_Config.m_StreamingAlways) {
    // Stores marked here inside loops take the streaming-store buffering's
    // road too when the loop optimiser's options bring it in.
    const PipelineOptions options = PipelineOptions::fromCommandLine();
    const bool buffering = Level.getSpeedupLevel() >= 2 &&
                           (options.LoopOpt != LoopOptMode::None || options.LoopOptFrameworkOnly);
    addFunctionGroup(MPM, [buffering](FunctionPassManager& FPM) {
      FPM.addPass(AddNTAttrPass());
      if (buffering)
        FPM.addPass(NontemporalStorePass());
    });
  }
  MPM.addPass(ImplicitGIDPass(/*HandleBarrier=*/false));
  MPM.addPass(SYCLKernelWGLoopCreatorPass(m_ThreadLocalValues));
  MPM.addPass(InvalidateAnalysisPass<KernelIndirectCallAnalysis>());
  if (optimize && !isVectorizationOff(Level) && m_Config.m_RTLoopUnrollFactor >= 2)
    addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
      // LLVM 22's unrolling options carry no threshold: the pass keeps its
      // default instead of 16 times the factor.
      FPM.addPass(LoopUnrollPass(LoopUnrollOptions(static_cast<int>(Level.getSpeedupLevel()))
                                     .setPartial(false)
                                     .setRuntime(true)));
    });
  MPM.addPass(IndirectCallLowering());
  addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
    if (optimize) {
      FPM.addPass(DCEPass());
      FPM.addPass(SimplifyCFGPass());
    }
    FPM.addPass(UnifyFunctionExitNodesPass());
  });
  addBarrierPasses(MPM, Level);
  if (optimize)
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      // SROA rather than mem2reg: it also splits the local-id array of the
      // work-item loops into registers, which LICM would otherwise promote
      // loop by loop, each promotion updating memory SSA for the whole
      // function (quadratic in the number of barriers).
      FPM.addPass(SROAPass(SROAOptions::PreserveCFG));
      // The sub-group calls' sizes and lane masks, one per call until the
      // work-item loops join their regions, become one before the variants
      // are inlined and the inliner and InstCombine go through them all.
      FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
      FPM.addPass(LoopSimplifyPass());
      LoopPassManager LPM;
      LPM.addPass(makeLICM());
      LPM.addPass(BuiltinLICMPass());
      LPM.addPass(LoopStridedCodeMotionPass());
      FPM.addPass(createFunctionToLoopPassAdaptor(std::move(LPM), /*UseMemorySSA=*/true));
    });
  if (m_Config.m_RelaxedMath)
    MPM.addPass(RelaxedMathPass());
  if (m_ThreadLocalValues)
    MPM.addPass(AddTLSGlobalsPass());
  else
    MPM.addPass(AddImplicitArgsPass());
  MPM.addPass(ResolveWICallPass());
  MPM.addPass(LocalBuffersPass());
  MPM.addPass(PrivateToHeapPass());
  MPM.addPass(BuiltinImportPass(m_CPUPrefix));
  if (optimize)
    MPM.addPass(InternalizeGlobalVariablesPass());
  addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
    FPM.addPass(BuiltinCallToInstPass());
    FPM.addPass(PreventDivCrashesPass());
  });
  MPM.addPass(AlwaysInlinerPass(/*InsertLifetimeIntrinsics=*/true));
  if (optimize)
    MPM.addPass(ModuleInlinerWrapperPass(getInlineParams(4096), /*MandatoryFirst=*/false));
  if (m_HasOcl20)
    MPM.addPass(PatchCallbackArgsPass());
  if (optimize) {
    MPM.addPass(DeadArgumentEliminationPass(/*ShouldHackArguments=*/false));
    MPM.addPass(createModuleToPostOrderCGSCCPassAdaptor(ArgumentPromotionPass(3)));
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(SROAPass(SROAOptions::ModifyCFG));
      FPM.addPass(LoopSimplifyPass());
      LoopPassManager LPM;
      LPM.addPass(makeLICM());
      LPM.addPass(LoopIdiomRecognizePass());
      LPM.addPass(LoopDeletionPass());
      FPM.addPass(createFunctionToLoopPassAdaptor(std::move(LPM), /*UseMemorySSA=*/true));
      // Once LICM has taken the index of a table pick out of the loop.
      FPM.addPass(vpo::TablePickUnswitchPass());
      FPM.addPass(SimplifyCFGPass());
    });
  }
  MPM.addPass(PrepareKernelArgsPass());
  if (optimize) {
    MPM.addPass(GlobalOptPass());
    MPM.addPass(GlobalDCEPass());
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(SROAPass(SROAOptions::PreserveCFG));
      FPM.addPass(InstCombinePass());
      FPM.addPass(SimplifyCFGPass());
      FPM.addPass(GVNPass());
      FPM.addPass(DSEPass());
      FPM.addPass(ADCEPass());
      FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
      FPM.addPass(InstCombinePass());
      // The lane loops of emulated sub-groups ask for vectorisation; no
      // other loop does after the kernel passes.
      FunctionPassManager forced;
      forced.addPass(LoopVectorizePass(LoopVectorizeOptions(/*InterleaveOnlyWhenForced=*/true,
                                                            /*VectorizeOnlyWhenForced=*/true)));
      forced.addPass(InstCombinePass());
      forced.addPass(SimplifyCFGPass());
      FPM.addPass(ForcedVectorLoopsGroup(std::move(forced)));
    });
  }
  // Last, so that it sees the fma of every inlined built-in and vector form.
  if (m_Config.m_DenormalsZero)
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) { FPM.addPass(FlushedFMAFixupPass()); });
}

void OptimizerLTO::addBarrierPasses(ModulePassManager& MPM, OptimizationLevel Level) {
  const bool optimize = Level != OptimizationLevel::O0;
  if (!isO0WithoutVectorization(Level)) {
    MPM.addPass(ReplaceScalarWithMaskPass());
    MPM.addPass(ResolveSubGroupWICallPass(/*ResolveSGBarrier=*/false));
  }
  if (optimize)
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(DCEPass());
      FPM.addPass(SimplifyCFGPass());
      FPM.addPass(PromotePass());
    });
  MPM.addPass(GroupBuiltinPass());
  MPM.addPass(BarrierInFunction());
  if (optimize)
    MPM.addPass(RemoveDuplicatedBarrierPass());
  if (SYCLEnableSubGroupEmulation) {
    MPM.addPass(SGBuiltinPass(getVectInfos()));
    MPM.addPass(SGBarrierPropagatePass());
    MPM.addPass(SGBarrierSimplifyPass());
    MPM.addPass(ImplicitGIDPass(/*HandleBarrier=*/true));
    MPM.addPass(SGValueWidenPass());
    MPM.addPass(SGLoopConstructPass());
  }
  MPM.addPass(ResolveSubGroupWICallPass(/*ResolveSGBarrier=*/true));
  MPM.addPass(SplitBBonBarrier());
  if (optimize)
    MPM.addPass(ReduceCrossBarrierValuesPass());
  MPM.addPass(KernelBarrier());
}

} // namespace Zemyx::OpenCL::DeviceBackend
