/*
 * Assembles one fixed sequence of LLVM and kernel passes for a module and either runs it or prints
 * it. The constructors settle the switches and the optimisation level; buildSession then creates
 * the vectoriser settings and the session and lets three methods append to its module pass
 * manager. Level, ISA and configuration tests are made while passes are being added, so the
 * finished manager already reflects them and nothing executes until the session runs. Append order
 * is execution order, and many steps rely on what an earlier one left behind: built-ins are
 * resolved before import, and sub-group barriers outlive sub-group emulation.
 */
#include "compiler/OptimizerOCL.h"
#include "compiler/GenericAddressSpacePasses.h"
#include "compiler/PipelinePassRegistry.h"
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
#include "CPUDetect.h"
#include "CoerceTypesPass.h"
#include "DeduceMaxWGDimPass.h"
#include "DetectRecursionPass.h"
#include "DuplicateCalledKernelsPass.h"
#include "ExternalizeGlobalVariablesPass.h"
#include "FlushedFMAFixupPass.h"
#include "GroupBuiltinPass.h"
#include "HalfMadPromotionPass.h"
#include "ImplicitArgsAnalysis.h"
#include "ImplicitGIDPass.h"
#include "InferArgumentAliasPass.h"
#include "InstToFuncCallPass.h"
#include "InternalizeGlobalVariablesPass.h"
#include "InternalizeNonKernelFuncPass.h"
#include "KernelIndirectCallAnalysis.h"
#include "KernelPassStandIns.h"
#include "ResolveMatrixFillPass.h"
#include "ResolveMatrixLayoutPass.h"
#include "ResolveMatrixWISlicePass.h"
#include "KernelTargetExtTypeLowerPass.h"
#include "LinearIdResolverPass.h"
#include "LocalBuffersPass.h"
#include "LoopStridedCodeMotionPass.h"
#include "MathFuncSelectPass.h"
#include "OptimizeIDivAndIRemPass.h"
#include "PipelinePassStandIns.h"
#include "PatchCallbackArgsPass.h"
#include "PrepareKernelArgsPass.h"
#include "PreventDivCrashesPass.h"
#include "PrivateToHeapPass.h"
#include "ProfilingInfoPass.h"
#include "ReduceCrossBarrierValuesPass.h"
#include "RelaxedMathPass.h"
#include "RemoveDeviceLibAssertFallbackPass.h"
#include "RemoveDuplicatedBarrierPass.h"
#include "ReplaceScalarWithMaskPass.h"
#include "ReqdSubGroupSizePass.h"
#include "ResolveSubGroupWICallPass.h"
#include "ResolveVarTIDCallPass.h"
#include "ResolveWICallPass.h"
#include "SetPreferVectorWidthPass.h"
#include "CreateSimdVariantPropagation.h"
#include "HandleVPlanMask.h"
#include "IndirectCallLowering.h"
#include "SGSizeCollectorPass.h"
#include "SYCLKernelPostVecPass.h"
#include "SetVectorizationFactorPass.h"
#include "VectorKernelEliminationPass.h"
#include "VectorizationDimensionAnalysis.h"
#include "SGBarrierPropagatePass.h"
#include "SGBarrierSimplifyPass.h"
#include "SGBuiltinPass.h"
#include "SGLoopConstructPass.h"
#include "SGRemapWICallPass.h"
#include "SGValueWidenPass.h"
#include "SYCLEqualizerPass.h"
#include "SYCLKernelAnalysisPass.h"
#include "SYCLKernelWGLoopCreatorPass.h"
#include "SinCosFoldPass.h"
#include "passes/MathLibraryFunctionsReplacement.h"
#include "SplitBBonBarrierPass.h"
#include "Transforms/VPOCFGRestructuringPass.h"
#include "Transforms/VPODirectiveCleanupPass.h"
#include "Transforms/UpdateCallAttrs.h"
#include "Transforms/Zemyx_SYCLKernelVecClone.h"
#include "VectorVariantFillIn.h"
#include "VectorVariantLowering.h"
#include "Utils/VectorizerUtils.h"
#include "WGLoopBoundariesPass.h"
#include "Zemyx_DebugPass.h"
#include "jit/BackendUtils.h"

#include <llvm/Analysis/CGSCCPassManager.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/TargetParser/Triple.h>
#include <llvm/Transforms/IPO/AlwaysInliner.h>
#include <llvm/Transforms/IPO/ArgumentPromotion.h>
#include <llvm/Transforms/IPO/ConstantMerge.h>
#include <llvm/Transforms/IPO/DeadArgumentElimination.h>
#include <llvm/Transforms/IPO/GlobalDCE.h>
#include <llvm/Transforms/IPO/GlobalOpt.h>
#include <llvm/Transforms/IPO/InferFunctionAttrs.h>
#include <llvm/Transforms/IPO/Inliner.h>
#include <llvm/Transforms/IPO/SCCP.h>
#include <llvm/Transforms/IPO/StripDeadPrototypes.h>
#include <llvm/Transforms/InstCombine/InstCombine.h>
#include <llvm/Transforms/Scalar/ADCE.h>
#include <llvm/Transforms/Scalar/CorrelatedValuePropagation.h>
#include <llvm/Transforms/Scalar/DCE.h>
#include <llvm/Transforms/Scalar/DeadStoreElimination.h>
#include <llvm/Transforms/Scalar/EarlyCSE.h>
#include <llvm/Transforms/Scalar/GVN.h>
#include <llvm/Transforms/Scalar/IndVarSimplify.h>
#include <llvm/Transforms/Scalar/InferAddressSpaces.h>
#include <llvm/Transforms/Scalar/InstSimplifyPass.h>
#include <llvm/Transforms/Scalar/JumpThreading.h>
#include <llvm/Transforms/Scalar/LICM.h>
#include <llvm/Transforms/Scalar/LoopDeletion.h>
#include <llvm/Transforms/Scalar/LoopIdiomRecognize.h>
#include <llvm/Transforms/Scalar/LoopPassManager.h>
#include <llvm/Transforms/Scalar/LoopRotation.h>
#include <llvm/Transforms/Scalar/LoopUnrollPass.h>
#include <llvm/Transforms/Scalar/MemCpyOptimizer.h>
#include <llvm/Transforms/Scalar/Reassociate.h>
#include <llvm/Transforms/Scalar/SCCP.h>
#include <llvm/Transforms/Scalar/SROA.h>
#include <llvm/Transforms/Scalar/SimplifyCFG.h>
#include <llvm/Transforms/Scalar/TailRecursionElimination.h>
#include <llvm/Transforms/Utils/LCSSA.h>
#include <llvm/Transforms/Utils/LoopSimplify.h>
#include <llvm/Transforms/Utils/LowerSwitch.h>
#include <llvm/Transforms/Utils/Mem2Reg.h>
#include <llvm/Transforms/Utils/NameAnonGlobals.h>
#include <llvm/Transforms/Utils/UnifyFunctionExitNodes.h>
#include <llvm/Transforms/Vectorize/VectorCombine.h>

using namespace llvm;

namespace {

/// A function group: the passes `add` puts into one function pass manager,
/// added through one module-to-function adaptor; nothing when it adds none.
template <class Add> void addFunctionGroup(ModulePassManager& MPM, Add add) {
  FunctionPassManager FPM;
  // The adaptor takes one function through the whole group before it turns to the next function.
  // Splitting a group in two therefore changes the order of work: the first half then finishes on
  // every function before the second half starts.
  add(FPM);
  if (!FPM.isEmpty())
    MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
}

/// A function pass as a group of its own.
template <class Pass> void addFunctionPass(ModulePassManager& MPM, Pass pass) {
  MPM.addPass(createModuleToFunctionPassAdaptor(std::move(pass)));
}

/// A loop group: the loop passes over memory SSA.
template <class Add> void addLoopGroup(FunctionPassManager& FPM, Add add) {
  LoopPassManager LPM;
  add(LPM);
  // LICM refuses to run without memory SSA, so it is requested for every loop group. The adaptor
  // also brings loops into simplified, loop-closed form before the loop passes see them.
  FPM.addPass(createFunctionToLoopPassAdaptor(std::move(LPM), /*UseMemorySSA=*/true));
}

LICMPass makeLICM() { return LICMPass(LICMOptions()); }

InstCombinePass makeInstCombine() {
  // One sweep per run, and no check that it reached a fixpoint: a function that could still be
  // simplified is accepted as it stands instead of raising an error. What one run leaves over is
  // picked up by the later ones.
  return InstCombinePass(InstCombineOptions().setMaxIterations(1).setVerifyFixpoint(false));
}

/// LLVM 22's unrolling options carry no threshold: every unroll pass keeps
/// the library's own, whatever the threshold the pipeline would give it.
LoopUnrollPass makeUnroll(OptimizationLevel Level, bool Runtime) {
  // With partial unrolling off, a loop whose constant trip count is too large to unroll whole is
  // not unrolled by a smaller factor on the pass's own choice. Runtime governs loops whose trip
  // count is known only when the kernel runs.
  return LoopUnrollPass(LoopUnrollOptions(static_cast<int>(Level.getSpeedupLevel()))
                            .setPartial(false)
                            .setRuntime(Runtime));
}

// What SYCLKernelAnalysisPass is told about the processor's matrix support. AMXFP16 is never true
// unless AMX is, and both stay false when no processor is given.
struct MatrixFeatures {
  bool AMX = false;
  bool AMXFP16 = false;
};

MatrixFeatures matrixFeatures(const Zemyx::OpenCL::Utils::CPUDetect* cpu) {
  using namespace Zemyx::OpenCL::Utils;
  auto has = [cpu](ECPUFeatureSupport feature) {
    // A null processor answers false for every feature, so the pipeline can be built without one.
    return cpu && cpu->IsFeatureSupported(feature);
  };
  MatrixFeatures features;
  // All three features must be present together. A processor with CFS_AMXTILE and CFS_AMXINT8 but
  // without CFS_AMXBF16 gives AMX = false, and that forces AMXFP16 to false as well, whatever its
  // own two features say.
  features.AMX = has(CFS_AMXTILE) && has(CFS_AMXINT8) && has(CFS_AMXBF16);
  features.AMXFP16 = features.AMX && has(CFS_AMXFP16) && has(CFS_PREFETCHI);
  return features;
}

} // namespace

namespace Zemyx::OpenCL::DeviceBackend {

// Takes a snapshot of the global options, so a later change to them does not reach an optimiser
// that is already constructed. TransposeSize is not read here and keeps its default until the
// caller sets it.
OCLPipelineSwitches OCLPipelineSwitches::fromCommandLine() {
  OCLPipelineSwitches switches;
  switches.EnableO0Vectorization = SYCLEnableO0Vectorization;
  switches.EnableSubGroupEmulation = SYCLEnableSubGroupEmulation;
  switches.DisableVPlanCostModel = Optimizer::getDisableVPlanCM();
  return switches;
}

// Delegates to the constructor below with the command-line switches plus the configuration's
// TransposeSize. The lambda is called on the spot, so holding Config by reference is fine. The
// other constructor takes its switches as given and does not look at Config.m_TransposeSize.
OptimizerOCL::OptimizerOCL(Module& M, SmallVectorImpl<Module*>& RtlModules,
                           const zemyx::OptimizerConfig& Config)
    : OptimizerOCL(M, RtlModules, Config, [&Config] {
        OCLPipelineSwitches switches = OCLPipelineSwitches::fromCommandLine();
        switches.TransposeSize = Config.m_TransposeSize;
        return switches;
      }()) {}

OptimizerOCL::OptimizerOCL(Module& M, SmallVectorImpl<Module*>& RtlModules,
                           const zemyx::OptimizerConfig& Config,
                           const OCLPipelineSwitches& Switches)
    : Optimizer(M, RtlModules, Config), m_Switches(Switches) {
  // The level depends on the module as well as on the disable flag. It has to be known before
  // buildSession, because the level decides which passes are added at all.
  m_Level = BackendUtils::getOptLevel(Config.m_DisableOpt, M);
}

OptimizerOCL::~OptimizerOCL() {
  // The handler refers to this object; the library information to the
  // module's triple only.
  restoreDiagnosticHandler();
  m_TLII.reset();
}

bool OptimizerOCL::skipsVectorizer() const {
  // TransposeSize 1 skips the vectoriser at every level, O3 included. Otherwise only O0 without
  // its switch does: TransposeSize 8 at O0 with EnableO0Vectorization set still vectorises.
  return m_Switches.TransposeSize == 1 || (isO0() && !m_Switches.EnableO0Vectorization);
}

std::unique_ptr<Optimizer::PipelineSession> OptimizerOCL::buildSession() {
  // m_VecSettings must be filled before the passes are added: populatePassesPostFailCheck copies
  // its flags and error handler into the arguments of "vplan-vec" while building, not while
  // running.
  auto S = std::make_unique<PipelineSession>();
  // This build's own: a build at O2 on another thread never sees O0 here.
  m_VecSettings = createVectorizerSettings(m_Switches.EnableO0Vectorization && isO0());
  initSession(*S, m_TLII);
  // Before anything else runs, subscript intrinsics are lowered, fake loads
  // and container markers removed (this pipeline has no use for either),
  // and directive regions, which no pass of this pipeline lowers, refused.
  addFunctionGroup(S->MPM, [this](FunctionPassManager& FPM) {
    for (const char* name : {"lower-subscript", "cleanup-fakeloads", "std-container-opt"})
      passRegistry().addFunctionPass(FPM, PipelineInsertionPoint::Anywhere, name);
  });
  // These three calls only append to the same manager. Swapping them would swap the execution
  // order, for instance optimising before argument types have been coerced.
  materializerPM(S->MPM);
  populatePassesPreFailCheck(S->MPM);
  populatePassesPostFailCheck(S->MPM);
  return S;
}

// The temporary session lives until the end of the full expression, so the managers it owns
// outlast the run.
void OptimizerOCL::Optimize(raw_ostream& LogStream) { runSession(*buildSession(), LogStream); }

// Builds the session exactly as Optimize does, so the text matches what would run. It also has the
// side effects of building, such as replacing m_VecSettings.
std::string OptimizerOCL::describePipeline() { return describeSession(*buildSession()); }

void OptimizerOCL::materializerPM(ModulePassManager& MPM) const {
  MPM.addPass(KernelTargetExtTypeLowerPass());
  if (m_IsSYCL) {
    MPM.addPass(SPIRVToOCL20PassStandIn());
    MPM.addPass(RemoveDeviceLibAssertFallbackPass());
  }
  // Unnamed globals get names before ExternalizeGlobalVariablesPass, since a symbol can be
  // referred to from outside its module only by name.
  MPM.addPass(NameAnonGlobalPass());
  MPM.addPass(SYCLEqualizerPass(getBuiltinAliases()));
  MPM.addPass(ExternalizeGlobalVariablesPass());
  const Triple& triple = m_M.getTargetTriple();
  // The coercion follows the 64-bit calling convention of the operating system. A 64-bit Linux
  // triple gets CoerceTypesPass and a 64-bit Windows triple gets CoerceWin64TypesPass; a 32-bit
  // triple or another system gets neither.
  if (triple.isArch64Bit()) {
    if (triple.isOSLinux())
      MPM.addPass(CoerceTypesPass());
    else if (triple.isOSWindows())
      MPM.addPass(CoerceWin64TypesPass());
  }
}

void OptimizerOCL::populatePassesPreFailCheck(ModulePassManager& MPM) const {
  MPM.addPass(SetPreferVectorWidthPass(m_ISA));
  // Placed ahead of the first InstCombine so that its folds can already use the fast-math flags.
  // This step is for SYCL only; RelaxedMathPass, much later, is added for every module with
  // relaxed math.
  if (m_IsSYCL && m_Config.m_RelaxedMath)
    addFunctionPass(MPM, AddFastMathPass());
  // Passes such as dead-argument elimination and global DCE may change or delete a function only
  // if nothing outside the module can call it, so helpers are made internal before them.
  if (!isO0())
    MPM.addPass(InternalizeNonKernelFuncPass());
  if (m_HasOcl20)
    MPM.addPass(LinearIdResolverPass());
  MPM.addPass(AddFunctionAttrsPass());
  if (!isO0())
    addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
      FPM.addPass(SimplifyCFGPass());
      // O1 only turns whole scalar stack slots into registers. O2 and O3 use SROA, which also
      // splits arrays and structs into parts first and may change the control flow to do so.
      if (m_Level == OptimizationLevel::O1)
        FPM.addPass(PromotePass());
      else
        FPM.addPass(SROAPass(SROAOptions::ModifyCFG));
      FPM.addPass(makeInstCombine());
      FPM.addPass(InstSimplifyPass());
    });
  MPM.addPass(ResolveVarTIDCallPass());
  MPM.addPass(SGRemapWICallPass(
      static_cast<SubGroupConstructionMode>(m_Config.m_SubGroupConstructionMode)));
  if (m_HasOcl20 && !isO0())
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      // Promotion comes first: a pointer kept in a stack slot hides where it came from, and as a
      // register value it can be traced back to a specific address space.
      FPM.addPass(PromotePass());
      FPM.addPass(InferAddressSpacesPass(4));
    });
  addFunctionPass(MPM, BuiltinCallToInstPass());
  createStandardLLVMPasses(MPM);
  // Above O0, tail-call elimination has run by now, so a self-recursive tail call that became a
  // loop no longer appears as recursion. At O0 the calls are seen as they were written.
  MPM.addPass(DetectRecursionPass());
}

void OptimizerOCL::createStandardLLVMPasses(ModulePassManager& MPM) const {
  if (isO0())
    return;
  // Ranges from 1 to 3 here, as O0 has returned. At 2, GVN and constant merging join in; at 3,
  // argument promotion and global DCE as well.
  const unsigned speed = m_Level.getSpeedupLevel();
  const int32_t factor = m_Config.m_RTLoopUnrollFactor;

  MPM.addPass(DeadArgumentEliminationPass());
  MPM.addPass(GlobalOptPass());
  MPM.addPass(IPSCCPPass());
  // Constants that IPSCCP carried across calls leave foldable instructions and decided branches;
  // this group folds them and drops the unreachable blocks.
  addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
    FPM.addPass(InstSimplifyPass());
    FPM.addPass(makeInstCombine());
    FPM.addPass(SimplifyCFGPass());
  });
  MPM.addPass(InferFunctionAttrsPass());
  if (speed >= 3)
    MPM.addPass(createModuleToPostOrderCGSCCPassAdaptor(ArgumentPromotionPass(3)));
  addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
    FPM.addPass(SROAPass(SROAOptions::ModifyCFG));
    FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
    FPM.addPass(InstSimplifyPass());
    FPM.addPass(makeInstCombine());
    FPM.addPass(JumpThreadingPass());
    FPM.addPass(CorrelatedValuePropagationPass());
    FPM.addPass(SimplifyCFGPass());
    FPM.addPass(makeInstCombine());
    FPM.addPass(TailCallElimPass(/*UpdateFunctionEntryCount=*/false));
    FPM.addPass(SimplifyCFGPass());
    // Reassociation gathers the operands of long sums and products so that loop-invariant parts
    // sit together, ready for the LICM that follows.
    FPM.addPass(ReassociatePass());
    addLoopGroup(FPM, [](LoopPassManager& LPM) {
      // Rotation comes before LICM: once the exit test is at the bottom, the body is known to run
      // whenever the loop is entered, and more instructions may be hoisted out of it.
      LPM.addPass(LoopRotatePass(/*EnableHeaderDuplication=*/true, /*PrepareForLTO=*/false));
      LPM.addPass(makeLICM());
    });
    FPM.addPass(makeInstCombine());
    FPM.addPass(InstSimplifyPass());
    addLoopGroup(FPM, [](LoopPassManager& LPM) {
      // Rewriting uses of a loop's results as computed exit values can leave the loop without any
      // effect, and LoopDeletionPass then removes it.
      LPM.addPass(IndVarSimplifyPass(/*WidenIndVars=*/true));
      LPM.addPass(LoopDeletionPass());
    });
  });
  InlineParams inlineParams = getInlineParams();
  // Only the default threshold is raised; the other inlining parameters keep the library's values.
  // Functions marked always-inline are handled first.
  inlineParams.DefaultThreshold = 16384;
  MPM.addPass(ModuleInlinerWrapperPass(inlineParams, /*MandatoryFirst=*/true));
  addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
    // Unrolling follows inlining because a trip count passed as an argument may only now be a
    // constant. The SROA after it profits in turn: array indices that were loop counters have
    // become constants, so the array can be split.
    FPM.addPass(makeUnroll(m_Level, /*Runtime=*/false));
    // The factor serves only as a switch and is not handed on: 2 and 8 give the same pipeline, 0
    // and 1 give no runtime unrolling.
    if (factor >= 2)
      FPM.addPass(makeUnroll(m_Level, /*Runtime=*/true));
    FPM.addPass(SROAPass(SROAOptions::ModifyCFG));
    FPM.addPass(makeInstCombine());
    FPM.addPass(InstSimplifyPass());
    if (speed >= 2)
      FPM.addPass(GVNPass());
    FPM.addPass(MemCpyOptPass());
    FPM.addPass(SCCPPass());
    FPM.addPass(makeInstCombine());
    FPM.addPass(JumpThreadingPass());
    FPM.addPass(CorrelatedValuePropagationPass());
    FPM.addPass(DSEPass());
    FPM.addPass(ADCEPass());
    FPM.addPass(SimplifyCFGPass());
    FPM.addPass(makeInstCombine());
  });
  MPM.addPass(StripDeadPrototypesPass());
  if (speed >= 3)
    MPM.addPass(GlobalDCEPass(/*InLTOPostLink=*/false));
  if (speed >= 2)
    MPM.addPass(ConstantMergePass());
  addFunctionPass(MPM, UnifyFunctionExitNodesPass());
}

void OptimizerOCL::populatePassesPostFailCheck(ModulePassManager& MPM) const {
  // Stage 1: kernel analysis and preparation. The indirect-call record the
  // argument coercion computed follows the calls LLVM's passes delete, not
  // those they copy (the inliner, unrolling, function specialisation): the
  // barrier paths are read from a record computed anew.
  MPM.addPass(InvalidateAnalysisPass<KernelIndirectCallAnalysis>());
  // Computed up front, since a function pass can read a module analysis only if its result is
  // already cached.
  MPM.addPass(RequireAnalysisPass<ImplicitArgsAnalysis, Module>());
  if (m_HasOcl20 && !isO0())
    addFunctionGroup(MPM, addGenericAddressSpacePasses);
  // Fills and work-item slices are resolved before vectorisation; the matrix layouts wait until
  // stage 3.
  if (m_IsSYCL) {
    MPM.addPass(ResolveMatrixFillPass());
    MPM.addPass(ResolveMatrixWISlicePass());
  }
  if (!isO0())
    MPM.addPass(InferArgumentAliasPass());
  addFunctionPass(MPM, UnifyFunctionExitNodesPass());
  MPM.addPass(InstToFuncCallPass(m_ISA));
  MPM.addPass(MathFuncSelectPass());
  // Before the roads part: the vector and the scalar kernel compute alike.
  if (!isO0())
    addFunctionPass(MPM, HalfMadPromotionPass());
  MPM.addPass(DuplicateCalledKernelsPass());
  const MatrixFeatures matrix = matrixFeatures(m_Config.m_CPU);
  MPM.addPass(SYCLKernelAnalysisPass(matrix.AMX, matrix.AMXFP16));
  if (!isO0()) {
    addFunctionPass(MPM, SimplifyCFGPass());
    MPM.addPass(WGLoopBoundariesPass());
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      // Dead instructions go first, so that blocks they leave empty can be merged away by
      // SimplifyCFG.
      FPM.addPass(DCEPass());
      FPM.addPass(SimplifyCFGPass());
    });
    MPM.addPass(DeduceMaxWGDimPass());
  }

  // Stage 2: vectorisation.
  if (skipsVectorizer()) {
    // The scalar road: no cloning, no "vplan-vec" and no mask handling, so the kernel enters stage
    // 3 unwidened. No kernel has been copied here, which is why only the other branch drops the
    // indirect-call record.
    MPM.addPass(ReqdSubGroupSizePass());
    MPM.addPass(SetVectorizationFactorPass(m_ISA, /*ScalarRoad=*/true));
  } else {
    if (!isO0() && m_Config.m_Profiling)
      MPM.addPass(ProfilingInfoPass());
    if (!isO0())
      addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
        FPM.addPass(SinCosFoldPass());
        FPM.addPass(MathLibraryFunctionsReplacementPass(/*ReplaceDivRem=*/true));
        FPM.addPass(UnifyFunctionExitNodesPass());
        // Sinking merges equal instructions at the ends of two branches, and GVNHoistPass below
        // lifts equal computations above them. Either way the work is vectorised once rather than
        // once per branch.
        FPM.addPass(SimplifyCFGPass(SimplifyCFGOptions().sinkCommonInsts(true)));
        FPM.addPass(makeInstCombine());
        FPM.addPass(GVNHoistPass());
        FPM.addPass(DCEPass());
      });
    addVectorCloningPasses(MPM);
    addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
      if (!isO0()) {
        FPM.addPass(PromotePass());
        // Leaves only two-way branches, then the next passes put loops into simplified,
        // loop-closed form for the vectoriser. A vectorising O0 build skips all this and gets only
        // the restructuring below.
        FPM.addPass(LowerSwitchPass());
        FPM.addPass(LoopSimplifyPass());
        FPM.addPass(LCSSAPass());
        addLoopGroup(FPM, [](LoopPassManager& LPM) { LPM.addPass(makeLICM()); });
      }
      FPM.addPass(vpo::VPOCFGRestructuringPass());
      PipelinePassArgs vecArgs;
      // The registry takes one generic argument record, so meaning depends on position: Flag
      // carries the SYCL setting and SecondFlag the O0 setting. Exchanging them would still
      // compile.
      vecArgs.Flag = m_VecSettings.RunForSycl;
      vecArgs.SecondFlag = m_VecSettings.RunForO0;
      vecArgs.VecErrorHandler = m_VecSettings.VecErrorHandler;
      passRegistry().addFunctionPass(FPM, PipelineInsertionPoint::LoopOptAndVPO, "vplan-vec",
                                     vecArgs);
    });
    MPM.addPass(SYCLKernelPostVecPass());
    addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
      // Outside the O0 test because vectorisation directives have served their purpose here at any
      // level; only the tidying after it is optional.
      FPM.addPass(vpo::VPODirectiveCleanupPass());
      if (!isO0()) {
        FPM.addPass(makeInstCombine());
        FPM.addPass(SimplifyCFGPass());
        FPM.addPass(PromotePass());
        FPM.addPass(ADCEPass());
      }
    });
    // Needs all three conditions. A TransposeSize other than -1, such as 8, leaves this pass out,
    // as does a SYCL module or a disabled cost model.
    if (!m_IsSYCL && !m_Switches.DisableVPlanCostModel && m_Switches.TransposeSize == -1)
      MPM.addPass(VectorKernelEliminationPass());
    MPM.addPass(HandleVPlanMask(getVPlanMaskedFuncs()));
    // The vector kernels are copies of kernels, calls through pointers
    // included: the work-group loops read a record that holds them.
    MPM.addPass(InvalidateAnalysisPass<KernelIndirectCallAnalysis>());
  }

  // Stage 3: lowering and the kernel ABI.
  if (m_IsSYCL) {
    // This LLVM can lower neither in-register transposition nor paired
    // tile loads: the layouts are resolved by copies on every processor.
    MPM.addPass(ResolveMatrixLayoutPass(/*HasQTX=*/false));
  }
  // Sub-group barriers are deliberately left unresolved here and in the first such pass of
  // addBarrierPasses, because the emulation passes still have to see them. The last run there,
  // with true, resolves them.
  MPM.addPass(ResolveSubGroupWICallPass(/*ResolveSGBarrier=*/false));
  addFunctionGroup(MPM, [&](FunctionPassManager& FPM) {
    if (!isO0()) {
      FPM.addPass(makeUnroll(m_Level, /*Runtime=*/false));
      FPM.addPass(OptimizeIDivAndIRemPass());
    }
    // Needed at O0 too, as a zero divisor traps at any level. It runs after vectorisation, so
    // vector divisions are covered, and after OptimizeIDivAndIRemPass, so divisions that pass has
    // replaced need no guard.
    FPM.addPass(PreventDivCrashesPass());
    if (!isO0()) {
      FPM.addPass(makeInstCombine());
      FPM.addPass(GVNPass());
      FPM.addPass(VectorCombinePass(/*TryEarlyFoldsOnly=*/false));
      FPM.addPass(JumpThreadingPass(-1));
    }
  });
  // Added at every level. With profiling on, a vectorised O2 build thus holds this pass twice,
  // once before cloning and once here; O0 and the scalar road hold it once.
  if (m_Config.m_Profiling)
    MPM.addPass(ProfilingInfoPass());
  if (!isO0() && m_Config.m_StreamingAlways)
    addFunctionPass(MPM, AddNTAttrPass());
  MPM.addPass(ImplicitGIDPass(/*HandleBarrier=*/false));
  MPM.addPass(SYCLKernelWGLoopCreatorPass(m_ThreadLocalValues));
  MPM.addPass(InvalidateAnalysisPass<KernelIndirectCallAnalysis>());
  MPM.addPass(IndirectCallLowering());
  if (!isO0())
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(DCEPass());
      FPM.addPass(SimplifyCFGPass());
    });
  // Repeated because SimplifyCFG and the lowering since the last run may have left a function with
  // several returns again.
  addFunctionPass(MPM, UnifyFunctionExitNodesPass());
  addBarrierPasses(MPM);
  if (!isO0())
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(LoopSimplifyPass());
      addLoopGroup(FPM, [](LoopPassManager& LPM) {
        LPM.addPass(makeLICM());
        LPM.addPass(BuiltinLICMPass());
        LPM.addPass(LoopStridedCodeMotionPass());
      });
    });
  if (m_Config.m_RelaxedMath)
    MPM.addPass(RelaxedMathPass());
  // The same flag was given to SYCLKernelWGLoopCreatorPass above, and the two must agree on
  // whether work-item state lives in thread-local globals or in extra arguments. ResolveWICallPass
  // follows because it needs that state to be in place.
  if (m_ThreadLocalValues)
    MPM.addPass(AddTLSGlobalsPass());
  else
    MPM.addPass(AddImplicitArgsPass());
  MPM.addPass(ResolveWICallPass());
  MPM.addPass(LocalBuffersPass());
  MPM.addPass(PrivateToHeapPass());
  // With no library modules there is nothing to import, and the second round of division guards is
  // left out with it.
  if (!m_RtlModules.empty()) {
    MPM.addPass(BuiltinImportPass(m_CPUPrefix));
    if (!isO0())
      MPM.addPass(InternalizeGlobalVariablesPass());
    // The imported division helpers become division instructions again:
    // they are guarded like the kernel's own, or a zero divisor traps.
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(BuiltinCallToInstPass());
      FPM.addPass(PreventDivCrashesPass());
    });
  }
  // O0 inlines only functions marked always-inline, and only when m_HasOcl20 is set. Other levels
  // run a full inliner with threshold 4096, a quarter of the 16384 used before vectorisation, now
  // that built-in bodies are present.
  if (isO0()) {
    if (m_HasOcl20)
      MPM.addPass(AlwaysInlinerPass(/*InsertLifetimeIntrinsics=*/true));
  } else {
    MPM.addPass(ModuleInlinerWrapperPass(getInlineParams(4096), /*MandatoryFirst=*/true));
  }
  if (m_HasOcl20)
    MPM.addPass(PatchCallbackArgsPass());
  if (!isO0()) {
    MPM.addPass(DeadArgumentEliminationPass());
    MPM.addPass(createModuleToPostOrderCGSCCPassAdaptor(ArgumentPromotionPass(3)));
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(makeInstCombine());
      // Removing a dead store can leave the value it stored unused, so ADCE comes after DSE.
      FPM.addPass(DSEPass());
      FPM.addPass(ADCEPass());
      FPM.addPass(SimplifyCFGPass());
      FPM.addPass(makeInstCombine());
      FPM.addPass(PromotePass());
    });
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      addLoopGroup(FPM, [](LoopPassManager& LPM) {
        LPM.addPass(makeLICM());
        // A loop that only fills or copies memory becomes a memset or memcpy, and LoopDeletionPass
        // removes the empty loop that remains.
        LPM.addPass(LoopIdiomRecognizePass());
        LPM.addPass(LoopDeletionPass());
      });
    });
  }
  // Comes after dead-argument elimination and argument promotion, both of which change function
  // signatures.
  MPM.addPass(PrepareKernelArgsPass());
  if (!isO0()) {
    // Inlining leaves internal functions and globals without users; they are dropped first, so the
    // function passes below spend no time on them.
    MPM.addPass(GlobalOptPass());
    MPM.addPass(GlobalDCEPass());
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(DCEPass());
      FPM.addPass(SimplifyCFGPass());
      FPM.addPass(makeInstCombine());
      FPM.addPass(DSEPass());
      FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
      FPM.addPass(GVNPass());
    });
    addFunctionPass(MPM, makeUnroll(m_Level, /*Runtime=*/false));
  }
  // Last, so that it sees the fma of every inlined built-in and vector form.
  if (m_Config.m_DenormalsZero)
    addFunctionPass(MPM, FlushedFMAFixupPass());
  MPM.addPass(Zemyx_DebugPass(m_Config.m_TargetMachine));
}

// Turns barriers into work-item loops, a step order that matters throughout: group built-ins and
// barriers inside called functions come first, sub-group emulation next, and KernelBarrier works
// on what remains.
void OptimizerOCL::addBarrierPasses(ModulePassManager& MPM) const {
  if (!isO0()) {
    MPM.addPass(ReplaceScalarWithMaskPass());
    MPM.addPass(ResolveSubGroupWICallPass(/*ResolveSGBarrier=*/false));
    addFunctionGroup(MPM, [](FunctionPassManager& FPM) {
      FPM.addPass(DCEPass());
      FPM.addPass(SimplifyCFGPass());
      FPM.addPass(PromotePass());
    });
  }
  MPM.addPass(GroupBuiltinPass());
  MPM.addPass(BarrierInFunction());
  // Done before blocks are split, since every barrier that remains adds another boundary to the
  // kernel.
  if (!isO0())
    MPM.addPass(RemoveDuplicatedBarrierPass());
  // Without emulation, sub-group barriers go straight to the resolving pass below. With it,
  // barriers are propagated and simplified before values are widened, and the sub-group loops are
  // built last.
  if (m_Switches.EnableSubGroupEmulation) {
    MPM.addPass(SGBuiltinPass(getVectInfos()));
    MPM.addPass(SGBarrierPropagatePass());
    MPM.addPass(SGBarrierSimplifyPass());
    MPM.addPass(ImplicitGIDPass(/*HandleBarrier=*/true));
    MPM.addPass(SGValueWidenPass());
    MPM.addPass(SGLoopConstructPass());
  }
  MPM.addPass(ResolveSubGroupWICallPass(/*ResolveSGBarrier=*/true));
  // Puts barriers at block boundaries, so that KernelBarrier can treat the code between two of
  // them as whole blocks.
  MPM.addPass(SplitBBonBarrier());
  // A value live across a barrier has to be kept for each work-item, so their number is cut before
  // KernelBarrier lays out that storage.
  if (!isO0())
    MPM.addPass(ReduceCrossBarrierValuesPass());
  MPM.addPass(KernelBarrier());
  // SROA rather than mem2reg: it also splits the local-id array of the
  // work-item loops into registers, which the LICM group that follows would
  // otherwise promote loop by loop, each promotion updating memory SSA for
  // the whole function (quadratic in the number of barriers).
  if (!isO0())
    addFunctionPass(MPM, SROAPass(SROAOptions::PreserveCFG));
}

} // namespace Zemyx::OpenCL::DeviceBackend
