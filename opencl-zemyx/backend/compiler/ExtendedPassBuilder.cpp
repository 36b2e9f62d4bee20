#include "compiler/ExtendedPassBuilder.h"

#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"
#include "andersen/AndersensFunctionAA.h"
#include "andersen/StdContainerAA.h"
#include "DopeVectorTypeInfo.h"
#include "passes/DataPrefetchProfileLoader.h"
#include "passes/UnpredictableProfileLoader.h"
#include "OptReportOptions.h"
#include "UnskippablePasses.h"

#include <llvm/Analysis/BasicAliasAnalysis.h>
#include <llvm/Analysis/GlobalsModRef.h>
#include <llvm/Analysis/ScopedNoAliasAA.h>
#include <llvm/Analysis/TypeBasedAliasAnalysis.h>
#include <llvm/IR/PassManager.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/ErrorHandling.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Coroutines/CoroCleanup.h>
#include <llvm/Transforms/Coroutines/CoroConditionalWrapper.h>
#include <llvm/Transforms/Coroutines/CoroEarly.h>
#include <llvm/Transforms/Coroutines/CoroSplit.h>
#include <llvm/Transforms/IPO/AlwaysInliner.h>
#include <llvm/Transforms/IPO/ArgumentPromotion.h>
#include <llvm/Transforms/IPO/Annotation2Metadata.h>
#include <llvm/Transforms/IPO/ConstantMerge.h>
#include <llvm/Transforms/IPO/ElimAvailExtern.h>
#include <llvm/Transforms/IPO/ForceFunctionAttrs.h>
#include <llvm/Transforms/IPO/FunctionAttrs.h>
#include <llvm/Transforms/IPO/GlobalDCE.h>
#include <llvm/Transforms/IPO/HotColdSplitting.h>
#include <llvm/Transforms/IPO/IROutliner.h>
#include <llvm/Transforms/IPO/Inliner.h>
#include <llvm/Transforms/IPO/MemProfContextDisambiguation.h>
#include <llvm/Transforms/IPO/MergeFunctions.h>
#include <llvm/Transforms/IPO/OpenMPOpt.h>
#include <llvm/Transforms/IPO/PartialInlining.h>
#include <llvm/Transforms/InstCombine/InstCombine.h>
#include <llvm/Transforms/Instrumentation/AllocToken.h>
#include <llvm/Transforms/Instrumentation/CGProfile.h>
#include <llvm/Transforms/Instrumentation/ControlHeightReduction.h>
#include <llvm/Transforms/Scalar/ADCE.h>
#include <llvm/Transforms/Scalar/AlignmentFromAssumptions.h>
#include <llvm/Transforms/Scalar/AnnotationRemarks.h>
#include <llvm/Transforms/Scalar/CorrelatedValuePropagation.h>
#include <llvm/Transforms/Scalar/DeadStoreElimination.h>
#include <llvm/Transforms/Scalar/DivRemPairs.h>
#include <llvm/Transforms/Scalar/DropUnnecessaryAssumes.h>
#include <llvm/Transforms/Scalar/EarlyCSE.h>
#include <llvm/Transforms/Scalar/Float2Int.h>
#include <llvm/Transforms/Scalar/GVN.h>
#include <llvm/Transforms/Scalar/InferAddressSpaces.h>
#include <llvm/Transforms/Scalar/InferAlignment.h>
#include <llvm/Transforms/Scalar/InstSimplifyPass.h>
#include <llvm/Transforms/Scalar/LICM.h>
#include <llvm/Transforms/Scalar/LoopDeletion.h>
#include <llvm/Transforms/Scalar/LoopDistribute.h>
#include <llvm/Transforms/Scalar/LoopLoadElimination.h>
#include <llvm/Transforms/Scalar/LoopPassManager.h>
#include <llvm/Transforms/Scalar/LoopRotation.h>
#include <llvm/Transforms/Scalar/LoopSimplifyCFG.h>
#include <llvm/Transforms/Scalar/LoopSink.h>
#include <llvm/Transforms/Scalar/LoopUnrollAndJamPass.h>
#include <llvm/Transforms/Scalar/LoopUnrollPass.h>
#include <llvm/Transforms/Scalar/LoopVersioningLICM.h>
#include <llvm/Transforms/Scalar/LowerConstantIntrinsics.h>
#include <llvm/Transforms/Scalar/LowerMatrixIntrinsics.h>
#include <llvm/Transforms/Scalar/NaryReassociate.h>
#include <llvm/Transforms/Scalar/SROA.h>
#include <llvm/Transforms/Scalar/SimpleLoopUnswitch.h>
#include <llvm/Transforms/Scalar/SimplifyCFG.h>
#include <llvm/Transforms/Scalar/TailRecursionElimination.h>
#include <llvm/Transforms/Scalar/WarnMissedTransforms.h>
#include <llvm/Transforms/Utils/CanonicalizeAliases.h>
#include <llvm/Transforms/Utils/EntryExitInstrumenter.h>
#include <llvm/Transforms/Utils/ExtraPassManager.h>
#include <llvm/Transforms/Utils/InjectTLIMappings.h>
#include <llvm/Transforms/Utils/LCSSA.h>
#include <llvm/Transforms/Utils/LoopSimplify.h>
#include <llvm/Transforms/Utils/Mem2Reg.h>
#include <llvm/Transforms/Utils/NameAnonGlobals.h>
#include <llvm/Transforms/Utils/RelLookupTableConverter.h>
#include <llvm/Transforms/Vectorize/LoopVectorize.h>
#include <llvm/Transforms/Vectorize/SLPVectorizer.h>
#include <llvm/Transforms/Vectorize/VectorCombine.h>

using namespace llvm;

namespace {

using Point = PipelineInsertionPoint;

// Pre-link output still goes through a link, so the pipelines use this to hold back passes that
// would take away what the link needs. A build without LTO gives false.
bool isLTOPreLink(ThinOrFullLTOPhase Phase) {
  return Phase == ThinOrFullLTOPhase::ThinLTOPreLink ||
         Phase == ThinOrFullLTOPhase::FullLTOPreLink;
}

// A build without LTO is neither pre-link nor post-link, so this is not the opposite of
// isLTOPreLink: for the phase None both give false.
bool isLTOPostLink(ThinOrFullLTOPhase Phase) {
  return Phase == ThinOrFullLTOPhase::ThinLTOPostLink ||
         Phase == ThinOrFullLTOPhase::FullLTOPostLink;
}

/// A boolean option of LLVM's own pipeline file, which LLVM does not export:
/// its value, or `Default` when this LLVM does not have it.
bool llvmPipelineFlag(StringRef Name, bool Default) {
  // The option table belongs to the whole process and is searched by name without the leading
  // dash. The value is read while a pipeline is built, so the command line has to be parsed before
  // that to have an effect.
  const auto& options = cl::getRegisteredOptions();
  auto It = options.find(Name);
  if (It == options.end())
    return Default;
  // Every name read here is a cl::opt<bool> of LLVM's pass builder.
  return static_cast<cl::opt<bool>*>(It->second)->getValue();
}

/// Moves the passes collected in `FPM` into `MPM` through one adaptor and
/// leaves `FPM` empty.
void flush(ModulePassManager &MPM, FunctionPassManager &FPM) {
  // An empty manager adds no adaptor, so callers may flush without looking first.
  if (FPM.isEmpty())
    return;
  MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
  // Callers go on adding to the same variable after a flush, so the moved-from manager is replaced
  // by a new one.
  FPM = FunctionPassManager();
}

/// LoopSimplifyCFG over every loop, each function first put in loop-simplify
/// and LCSSA form.
void addLoopSimplifyCFG(FunctionPassManager &FPM) {
  FPM.addPass(LoopSimplifyPass());
  FPM.addPass(LCSSAPass());
  FPM.addPass(createFunctionToLoopPassAdaptor(LoopSimplifyCFGPass(), /*UseMemorySSA=*/false));
}

} // namespace

ExtendedPassBuilder::ExtendedPassBuilder(PassBuilder &PB, const PipelineTuningOptions &PTO,
                                         TargetMachine *TM, const PipelineOptions &Options,
                                         const PipelinePassRegistry &Registry,
                                         PassBuilderExtensionState State, bool EnableExtensions,
                                         raw_ostream *SkipLog)
    : PB(PB), PTO(PTO), TM(TM), Options(Options), Registry(Registry), State(State),
      EnableExtensions(EnableExtensions), SkipLog(SkipLog) {
  // The parameter hides the member of the same name, so `this->` is needed to reach the stored
  // state. Whatever the caller set for DTransEnabled is replaced by the option's value.
  this->State.DTransEnabled = Options.EnableNPMDTrans;
  // The name LLVM gives its extra vector passes is that of its own build
  // of the class; ours may spell the template differently.
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks())
    PIC->addClassToPassName(ExtraFunctionPassManager<ShouldRunExtraVectorPasses>::name(),
                            "extra-vector-passes");
  // Without extensions no callback is registered, and LLVM's simplification pipeline gets nothing
  // from this builder.
  if (!EnableExtensions)
    return;
  // The callbacks registered here capture `this`, so the builder must stay alive and in place as
  // long as PB may build a pipeline.
  PB.registerPipelineEarlySimplificationEPCallback(
      [this](ModulePassManager &MPM, OptimizationLevel Level, ThinOrFullLTOPhase Phase) {
        // buildO0DefaultPipeline calls the same callbacks and adds its extensions itself. Without
        // this test an O0 build would get the set-up and inline passes twice.
        if (Level != OptimizationLevel::O0)
          addModuleSimplificationExtensions(MPM, Level, Phase);
      });
  // Integer remainders of integral values after each instruction combining
  // of the simplification pipeline.
  if (Options.EnableFremIntRem)
    PB.registerPeepholeEPCallback([this](FunctionPassManager &FPM, OptimizationLevel Level) {
      if (Level != OptimizationLevel::O0)
        addFunction(FPM, Point::Anywhere, "frem-to-int-rem", PipelinePassArgs{Level});
    });
  // TBAA propagation belongs at the head of the function simplification
  // pipeline, before the inliner's function passes and as one of them;
  // LLVM 22 opens none of those spots. The early-simplification hook
  // (before the inliner) and this one (a function pass of the inliner
  // pipeline, after its simplification) are the nearest.
  PB.registerCGSCCOptimizerLateEPCallback([this](CGSCCPassManager &CGPM, OptimizationLevel Level) {
    // Leaving at once keeps the manager empty at O0, and buildO0DefaultPipeline then makes no
    // call-graph adaptor on this hook's account.
    if (Level == OptimizationLevel::O0)
      return;
    FunctionPassManager FPM;
    addTbaaPropagation(FPM, Point::InlinerPipeline, Level);
    CGPM.addPass(createCGSCCToFunctionPassAdaptor(std::move(FPM)));
  });
}

// One of the two passes is added on each call: with propagation off, "cleanup-fakeloads" takes its
// place at the same insertion point.
void ExtendedPassBuilder::addTbaaPropagation(FunctionPassManager &FPM, Point P,
                                             OptimizationLevel Level) {
  addFunction(FPM, P, Options.EnableTbaaProp ? "tbaa-prop" : "cleanup-fakeloads",
              PipelinePassArgs{Level});
}

void ExtendedPassBuilder::noteRoad(Point P, StringRef Name) {
  // Each option is known by the passes only it brings in.
  Road road = Road::None;
  if (Name.starts_with("hir-"))
    road = Road::LoopOpt;
  else if (Name.starts_with("vpo-paropt"))
    road = Road::ParOpt;
  else if (BuildingO0 && Options.VecOpt && (Name == "vec-clone" || Name == "vplan-vec"))
    road = Road::VecOpt;
  if (road == Road::None)
    return;
  // The enum value is the index into both mark arrays, so a new road needs a slot in each of them.
  const unsigned index = static_cast<unsigned>(road);
  if (Registry.isStandIn(P, Name))
    RoadHasStandIn[index] = true;
  else
    RoadHasPass[index] = true;
}

// A pipeline that lost one of its passes would build kernels that are
// silently different; the registry is missing an entry, which no input can
// cause.
[[noreturn]] static void reportMissingPass(PipelineInsertionPoint P, StringRef Name) {
  reportFatalInternalError("pipeline pass \"" + Twine(Name) +
                           "\" has neither an entry nor a stand-in in the pass registry "
                           "(insertion point " +
                           Twine(static_cast<unsigned>(P)) + ")");
}

// The registry answers false for a name it cannot place, and that ends the process. Callers
// therefore need no check, and a misspelt name shows up the first time its pipeline is built.
void ExtendedPassBuilder::addModule(ModulePassManager &MPM, Point P, StringRef Name,
                                    const PipelinePassArgs &Args) {
  if (!Registry.addModulePass(MPM, P, Name, Args))
    reportMissingPass(P, Name);
  noteRoad(P, Name);
}

void ExtendedPassBuilder::addFunction(FunctionPassManager &FPM, Point P, StringRef Name,
                                      const PipelinePassArgs &Args) {
  // The caller's arguments are const, so a copy takes this builder's log. A SkipLog that the
  // caller set is overwritten.
  PipelinePassArgs withLog = Args;
  withLog.SkipLog = SkipLog;
  if (!Registry.addFunctionPass(FPM, P, Name, withLog))
    reportMissingPass(P, Name);
  noteRoad(P, Name);
}

// The arguments come by value so that the limiter can be written into them; one that the caller
// had put there is replaced. The insertion point is fixed to LoopOptAndVPO.
void ExtendedPassBuilder::addHIR(FunctionPassManager &FPM, StringRef Name,
                                 LoopOptLimiter Limiter, PipelinePassArgs Args) {
  Args.Limiter = Limiter;
  addFunction(FPM, Point::LoopOptAndVPO, Name, Args);
}

// Call this after the pipelines are built, since the marks it reads are set while passes are
// added.
std::vector<std::string> ExtendedPassBuilder::getInertOptionWarnings() const {
  std::vector<std::string> warnings;
  auto warnIfInert = [&](Road R, StringRef Option, StringRef What) {
    const unsigned index = static_cast<unsigned>(R);
    if (RoadHasStandIn[index] && !RoadHasPass[index])
      warnings.push_back((Twine(Option) + " has no effect yet: " + What + " is not built").str());
  };
  // The framework-only option is named only when the mode is None, because loopOptEnabled accepts
  // either of the two and the message should name the one that asked for the passes.
  warnIfInert(Road::LoopOpt,
              Options.LoopOpt != LoopOptMode::None ? "-loopopt" : "-loopopt-framework-only",
              "the loop optimiser");
  warnIfInert(Road::ParOpt, "-paropt", "parallel-region lowering");
  warnIfInert(Road::VecOpt, "-vecopt", "the O0 vectoriser");
  return warnings;
}

// All three conditions must hold. LLVM gives Os and Oz the speedup level 2, so they pass the level
// test while O1 fails it; addLoopOptPasses looks at the size level later. Other places ask this
// too, so that the passes that serve the loop optimiser come and go with it.
bool ExtendedPassBuilder::loopOptEnabled(OptimizationLevel Level) const {
  return !State.DisableLoopOptAndVPO &&
         (Options.LoopOpt != LoopOptMode::None || Options.LoopOptFrameworkOnly) &&
         Level.getSpeedupLevel() >= 2;
}

//===----------------------------------------------------------------------===//
// LLVM's pipelines with the extensions in place
//===----------------------------------------------------------------------===//

ModulePassManager ExtendedPassBuilder::buildPerModuleDefaultPipeline(OptimizationLevel Level,
                                                                     ThinOrFullLTOPhase Phase) {
  // O0 takes a pipeline of its own, so the steps below may count on a level that optimises.
  if (Level == OptimizationLevel::O0)
    return buildO0DefaultPipeline(Level, Phase);

  ModulePassManager MPM;
  // Outside LTO the memory-profile attributes have no library to serve.
  if (Phase == ThinOrFullLTOPhase::None)
    MPM.addPass(MemProfRemoveInfo());
  // Annotations become instruction metadata at the start, because AnnotationRemarksPass near the
  // end of this pipeline reads that metadata.
  MPM.addPass(Annotation2MetadataPass());
  MPM.addPass(ForceFunctionAttrsPass());
  PB.invokePipelineStartEPCallbacks(MPM, Level);
  // The extensions of module simplification come in through its
  // early-simplification callback (see the constructor).
  MPM.addPass(PB.buildModuleSimplificationPipeline(Level, Phase));
  MPM.addPass(buildModuleOptimizationPipeline(Level, Phase));
  // Both values must be non-zero: ParOpt alone brings in nothing here while VPOOpt is 0.
  if (EnableExtensions && Options.VPOOpt != 0 && Options.ParOpt != 0) {
    addModule(MPM, Point::PerModuleEnd, "vpo-paropt-translate-inst-properties");
  }
  MPM.addPass(createModuleToFunctionPassAdaptor(AnnotationRemarksPass()));
  if (isLTOPreLink(Phase)) {
    // A link finds globals by name, so aliases are made canonical and nameless globals get a name
    // as the last steps before the module is handed on.
    MPM.addPass(CanonicalizeAliasesPass());
    MPM.addPass(NameAnonGlobalPass());
  }
  return MPM;
}

// Runs inside LLVM's early-simplification callback, so its passes come before the main inliner.
// Report set-up and inline hints come first, then the function passes gathered in one manager. The
// parallel-region lowering either joins those or follows an extra inliner, as VPOOpt decides.
void ExtendedPassBuilder::addModuleSimplificationExtensions(ModulePassManager &MPM,
                                                            OptimizationLevel Level,
                                                            ThinOrFullLTOPhase Phase) {
  const bool vpo = Options.VPOOpt != 0;
  const bool paropt = Options.ParOpt != 0;
  const PipelinePassArgs levelArgs{Level};
  // The report tree's skeleton belongs after function-attribute inference;
  // LLVM 22 opens no spot there, and the head of early simplification is
  // the nearest, before any pass that writes remarks.
  addModule(MPM, Point::ModuleSimplification, "zemyx-opt-report-setup", levelArgs);
  // The descriptor table belongs after function-attribute inference,
  // which LLVM 22 opens no spot after; cached here, it serves the
  // descriptor passes of the function pipelines.
  MPM.addPass(RequireAnalysisPass<DopeVectorTypeAnalysis, Module>());
  // The metadata inline report names every call before any inliner runs.
  addModule(MPM, Point::ModuleSimplification, "inlinereportsetup", levelArgs);
  // The data-layout class shapes' hints, before any inliner reads them.
  if (State.DTransEnabled && State.DTransForceInline)
    addModule(MPM, Point::ModuleSimplification, "dtrans-force-inline-op", levelArgs);
  // Inlining forced by hints, then by the lists, before any inliner.
  addModule(MPM, Point::ModuleSimplification, "inlineforceinline", levelArgs);
  addModule(MPM, Point::ModuleSimplification, "inlinelists", levelArgs);
  // Right after LLVM's early function simplification, without
  // sanitization: an adaptor of its own.
  {
    FunctionPassManager SpeculationFPM;
    addFunction(SpeculationFPM, Point::ModuleSimplification, "aggressive-speculation", levelArgs);
    flush(MPM, SpeculationFPM);
  }
  if (vpo && paropt)
    addModule(MPM, Point::ModuleSimplification, "vpo-paropt-config", levelArgs);
  // Also under "vpoopt": with it 0 no parallel-region pass runs at all.
  if (vpo && paropt && Options.EnableVPOParoptTargetInline)
    addModule(MPM, Point::ModuleSimplification, "vpo-paropt-target-inline", levelArgs);
  // The passes added from here on share one adaptor up to the flush below, unless addVPOPasses
  // flushes earlier to place its module pass.
  FunctionPassManager FPM;
  // The data-layout road's marks of well-known routines for the link. They
  // belong after the early scalar replacement of aggregates and before early
  // CSE; LLVM 22 opens no spot there, and the early-simplification hook
  // before them is the nearest (the shapes are those the front end writes).
  const bool dtransPreLink =
      State.DTransEnabled && isLTOPreLink(Phase) && Level.getSpeedupLevel() >= 2;
  if (dtransPreLink)
    addFunction(FPM, Point::ModuleSimplification, "functionrecognizer", levelArgs);
  addTbaaPropagation(FPM, Point::ModuleSimplification, Level);
  // Exactly one of the two is added. At O1, for example, loopOptEnabled is false and
  // "lower-subscript" runs here; with the loop optimiser on it is left to addLoopOptCleanupPasses,
  // after the loop passes.
  addFunction(FPM, Point::ModuleSimplification,
              loopOptEnabled(Level) ? "loop-opt-marker" : "lower-subscript", levelArgs);
  // The thin post-link phase alone goes without this pass; a build without LTO, both pre-link
  // phases and the full post-link phase get it.
  if (Phase != ThinOrFullLTOPhase::ThinLTOPostLink)
    addFunction(FPM, Point::ModuleSimplification, "dopevector-constprop", levelArgs);
  // Progress facts for the link; LLVM 22 has no call-site splitting in
  // module simplification to follow, so they come with the other
  // early-simplification extensions.
  if (dtransPreLink) {
    PipelinePassArgs loopAttrsArgs{Level};
    loopAttrsArgs.Flag = true;
    addFunction(FPM, Point::ModuleSimplification, "zemyx-loop-attrs", loopAttrsArgs);
  }
  if (vpo && paropt) {
    addVPOPreparePasses(FPM);
    // VPOOpt chooses where the lowering goes. With 1 it follows the prepare passes here; with 2 it
    // waits for the block below; with another non-zero value this method adds the prepare passes
    // alone.
    if (Options.VPOOpt == 1)
      addVPOPasses(MPM, FPM, Level, /*IsO0=*/false, /*CleanupFirst=*/false);
  }
  flush(MPM, FPM);

  // Lowering after an extra early inliner, ahead of the main inliner.
  if (paropt && Options.VPOOpt == 2) {
    // MandatoryFirst deals with always-inline calls before the inliner weighs costs for the
    // others. The thresholds follow the speed and size levels, so Os inlines less than O2.
    MPM.addPass(ModuleInlinerWrapperPass(
        getInlineParams(Level.getSpeedupLevel(), Level.getSizeLevel()),
        /*MandatoryFirst=*/true, InlineContext{Phase, InlinePass::CGSCCInliner}));
    FunctionPassManager InlinerFPM;
    // CleanupFirst asks for SROA and CFG simplification ahead of the lowering, since the inliner
    // has just copied stack slots and blocks into the callers.
    addVPOPasses(MPM, InlinerFPM, Level, /*IsO0=*/false, /*CleanupFirst=*/true);
    flush(MPM, InlinerFPM);
  }
  // Unpredictable branches belong after the sample-profile loader, which
  // kernel builds never run: the pass comes only with its hints profile, at
  // the end of the early-simplification hook, the nearest spot.
  if (UnpredictableProfileLoaderPass::hasHintsProfile())
    addModule(MPM, Point::ModuleSimplification, "unpredictable-profile-loader", levelArgs);
  // Memoisation belongs before interprocedural constant propagation; LLVM
  // 22's simplification pipeline cannot be patched, and the end of the
  // early-simplification hook, just before it, is the nearest spot.
  if (Level == OptimizationLevel::O3)
    addModule(MPM, Point::ModuleSimplification, "recursive-function-memoize", levelArgs);
}

// Keeps to the order of LLVM's own module optimisation, with the extensions set between its steps.
// It follows module simplification and expects its result. In a pre-link phase several passes are
// left out, since the link still has to see what they would remove or lower.
ModulePassManager ExtendedPassBuilder::buildModuleOptimizationPipeline(OptimizationLevel Level,
                                                                       ThinOrFullLTOPhase Phase) {
  const bool LTOPreLink = isLTOPreLink(Phase);
  ModulePassManager MPM;

  if (llvmPipelineFlag("enable-partial-inlining", false))
    MPM.addPass(PartialInlinerPass());
  // Available-externally definitions stay for link-time inlining only.
  if (!LTOPreLink)
    MPM.addPass(EliminateAvailableExternallyPass());
  // Processor dispatch in plain mode where LLVM's pipeline has its
  // profile-instrumentation passes, which the kernel pipelines never add.
  if (EnableExtensions && Options.EnableAX && Phase != ThinOrFullLTOPhase::ThinLTOPreLink &&
      Level.getSpeedupLevel() >= 2 && !State.SkipLoopOptAndVPOBlock)
    addModule(MPM, Point::Anywhere, "auto-cpu-clone");
  // Goes through the call graph from callers to callees, because a fact such as norecurse can
  // follow from what is known of a function's callers.
  MPM.addPass(ReversePostOrderFunctionAttrsPass());
  // Function passes can use the globals analysis only while its result is cached, and they cannot
  // compute a module analysis themselves. It is therefore computed again here, ahead of the
  // function pipeline.
  if (llvmPipelineFlag("enable-global-analyses", true))
    MPM.addPass(RecomputeGlobalsAAPass());

  PB.invokeOptimizerEarlyEPCallbacks(MPM, Level, Phase);
  // Prefetch regions from cache-miss profiles belong right after the
  // inliner, which LLVM 22's simplification pipeline does not let a pipeline
  // extend; the head of module optimisation follows it. Loops are
  // simplified first.
  if (EnableExtensions && DataPrefetchProfileLoaderPass::checkNeedToRun()) {
    FunctionPassManager LoopFPM;
    addLoopSimplifyCFG(LoopFPM);
    // Without this flush the loop passes would still wait in LoopFPM, and the module pass below
    // would see loops that are not simplified.
    flush(MPM, LoopFPM);
    addModule(MPM, Point::Anywhere, "data-prefetch-profile-loader");
  }
  // Argument noalias belongs after the module inliner, which LLVM 22 does
  // not let a pipeline extend; the head of module optimisation follows it.
  if (EnableExtensions && Options.EnableArgNoAliasProp && Level.getSpeedupLevel() >= 2) {
    // Promotion turns pointer arguments into values where it can, and SROA splits the stack slots
    // this leaves. The noalias pass then has only the remaining pointer arguments to deal with.
    MPM.addPass(createModuleToPostOrderCGSCCPassAdaptor(ArgumentPromotionPass()));
    MPM.addPass(createModuleToFunctionPassAdaptor(SROAPass(SROAOptions::ModifyCFG)));
    addModule(MPM, Point::Anywhere, "arg-noalias-prop", PipelinePassArgs{Level});
  }
  // The streaming-store buffering reads the build's target settings from
  // the cache.
  if (EnableExtensions && loopOptEnabled(Level))
    MPM.addPass(RequireAnalysisPass<TargetSettingsAnalysis, Module>());
  // Cached for the function passes that follow; the points-to analysis
  // reads the whole-program decision only when it is already cached.
  if (EnableExtensions && Options.EnableAndersen) {
    MPM.addPass(RequireAnalysisPass<WholeProgramAnalysis, Module>());
    MPM.addPass(RequireAndersensAAPass());
    // Globals that one function alone uses become its registers.
    if (Options.EnableNonLTOGlobalVarOpt && Level.getSpeedupLevel() >= 2) {
      FunctionPassManager GlobalFPM;
      addFunction(GlobalFPM, Point::Anywhere, "nonltoglobalopt", PipelinePassArgs{Level});
      // Promotion moves stack slots into registers, and ADCE then drops the instructions that
      // nothing uses any more.
      GlobalFPM.addPass(PromotePass());
      GlobalFPM.addPass(ADCEPass());
      flush(MPM, GlobalFPM);
    }
  }

  FunctionPassManager OptimizePM;
  // No fake load reaches code generation. Container markers become alias
  // cliques, or are only removed when that analysis is off; in the pre-link
  // phases they wait for the link.
  if (EnableExtensions && LTOPreLink) {
    FunctionPassManager CleanupFPM;
    addFunction(CleanupFPM, Point::Anywhere, "cleanup-fakeloads");
    flush(MPM, CleanupFPM);
  } else if (EnableExtensions) {
    addFunction(OptimizePM, Point::Anywhere, "cleanup-fakeloads");
    PipelinePassArgs containerArgs{Level};
    containerArgs.Flag = Options.EnableStdContainerOpt;
    addFunction(OptimizePM, Point::Anywhere, "std-container-opt", containerArgs);
  }
  if (!LTOPreLink)
    OptimizePM.addPass(DropUnnecessaryAssumesPass());
  if (llvmPipelineFlag("enable-loop-versioning-licm", false)) {
    OptimizePM.addPass(createFunctionToLoopPassAdaptor(LoopVersioningLICMPass()));
    // LICM has to follow the versioning: the loop copy that assumes no aliasing gains only when
    // invariant loads and stores are really moved out of it. It needs MemorySSA for that.
    OptimizePM.addPass(createFunctionToLoopPassAdaptor(
        LICMPass(PTO.LicmMssaOptCap, PTO.LicmMssaNoAccForPromotionCap,
                 /*AllowSpeculation=*/true),
        /*UseMemorySSA=*/true));
  }
  OptimizePM.addPass(Float2IntPass());
  OptimizePM.addPass(LowerConstantIntrinsicsPass());
  if (llvmPipelineFlag("enable-matrix", false)) {
    OptimizePM.addPass(LowerMatrixIntrinsicsPass());
    // Matrix lowering writes much repeated address arithmetic, which this pass folds.
    OptimizePM.addPass(EarlyCSEPass());
  }
  if (llvmPipelineFlag("enable-chr", true) && Level == OptimizationLevel::O3)
    OptimizePM.addPass(ControlHeightReductionPass());

  PB.invokeVectorizerStartEPCallbacks(OptimizePM, Level);

  LoopPassManager LPM;
  // The first argument allows header duplication. At O2 it is true whatever the option says; at Oz
  // it is the option's value, because copying the header makes the code larger. The second tells
  // the pass that a link follows.
  LPM.addPass(LoopRotatePass(llvmPipelineFlag("enable-loop-header-duplication", false) ||
                                 Level != OptimizationLevel::Oz,
                             LTOPreLink));
  LPM.addPass(LoopDeletionPass());
  OptimizePM.addPass(createFunctionToLoopPassAdaptor(std::move(LPM), /*UseMemorySSA=*/false));

  // The vectoriser block and the loop optimiser; their flushes split the
  // function pipeline.
  if (EnableExtensions && State.PrepareForLTO) {
    // The declarations pass is a module pass, so the gathered function passes go ahead of it.
    // PrepareForLTO is tested first and keeps the loop-optimiser block out, whatever
    // SkipLoopOptAndVPOBlock says.
    flush(MPM, OptimizePM);
    addModule(MPM, Point::Anywhere, "zemyx-math-libraries-decl");
  } else if (EnableExtensions && !State.SkipLoopOptAndVPOBlock)
    addLoopOptAndAssociatedVPOPasses(MPM, OptimizePM, Level, /*ExtendedMode=*/false);

  // Splitting a loop can part the statements that block vectorising from those that do not, so
  // this has to come before the vectoriser.
  OptimizePM.addPass(LoopDistributePass());
  addVectorPasses(Level, OptimizePM, Phase);
  PB.invokeVectorizerEndEPCallbacks(OptimizePM, Level);

  // LICM in addVectorPasses hoists invariant code into preheaders. Where profile data shows a
  // block in the loop to run less often than the preheader, this pass moves such code back down.
  OptimizePM.addPass(LoopSinkPass());
  if (EnableExtensions && !LTOPreLink) {
    PipelinePassArgs speculationArgs{Level};
    // This is the second run of the pass in an optimised build; Flag sets it apart from the one in
    // module simplification, which passes only the level.
    speculationArgs.Flag = true;
    addFunction(OptimizePM, Point::Anywhere, "aggressive-speculation", speculationArgs);
  }
  // Folds the single-input phis that LCSSA form leaves behind; the loop passes are done and
  // nothing needs them now.
  OptimizePM.addPass(InstSimplifyPass());
  // Comes after the sinking, which could part a division from its remainder again, and before
  // SimplifyCFG, which can then fold a block that the move has emptied.
  OptimizePM.addPass(DivRemPairsPass());
  OptimizePM.addPass(TailCallElimPass());
  OptimizePM.addPass(SimplifyCFGPass(SimplifyCFGOptions()
                                         .convertSwitchRangeToICmp(true)
                                         .convertSwitchToArithmetic(true)
                                         .speculateUnpredictables(true)
                                         .hoistLoadsStoresWithCondFaulting(true)));
  MPM.addPass(createModuleToFunctionPassAdaptor(std::move(OptimizePM),
                                                PTO.EagerlyInvalidateAnalyses));
  // The function pipelines above are the points-to result's last readers;
  // it stays cached through passes that do not preserve it.
  if (EnableExtensions && Options.EnableAndersen)
    MPM.addPass(InvalidateAnalysisPass<AndersensAA>());
  if (!LTOPreLink)
    MPM.addPass(AllocTokenPass());

  PB.invokeOptimizerLastEPCallbacks(MPM, Level, Phase);

  if (llvmPipelineFlag("hot-cold-split", false) && !LTOPreLink)
    MPM.addPass(HotColdSplittingPass());
  if (llvmPipelineFlag("ir-outliner", false))
    MPM.addPass(IROutlinerPass());
  // Unused globals go first, so that the merge below does not spend time on constants whose last
  // user is gone.
  MPM.addPass(GlobalDCEPass());
  MPM.addPass(ConstantMergePass());
  if (PTO.MergeFunctions)
    MPM.addPass(MergeFunctionsPass());
  if (PTO.CallGraphProfile && !LTOPreLink)
    MPM.addPass(CGProfilePass(isLTOPostLink(Phase)));
  if (!LTOPreLink)
    MPM.addPass(RelLookupTableConverterPass());

  if (EnableExtensions && Options.EnableLocalDataReordering)
    addModule(MPM, Point::Anywhere, "datareordering");
  // The emitters stand at the end, so that the reports can cover the passes above. Only the thin
  // pre-link phase sets their flag; the full one does not.
  if (EnableExtensions)
    addOptReportEmitterPasses(MPM, Level, Phase == ThinOrFullLTOPhase::ThinLTOPreLink);
  return MPM;
}

// Adds the loop vectoriser with its clean-up, then the SLP vectoriser, then unrolling with a last
// clean-up. Unrolling comes late on purpose: a loop that is already unrolled is harder for the
// loop vectoriser to widen.
void ExtendedPassBuilder::addVectorPasses(OptimizationLevel Level, FunctionPassManager &FPM,
                                          ThinOrFullLTOPhase Phase) {
  const bool extraVectorizerPasses = llvmPipelineFlag("extra-vectorizer-passes", false);
  // The vectoriser replaces a library call only by a vector routine that is recorded on the call,
  // so the mappings must be there first.
  FPM.addPass(InjectTLIMappings());
  // The two options mean "only when forced", hence the negations. With PTO.LoopVectorization off
  // the pass still runs, but it touches only loops whose metadata demands vectorising.
  FPM.addPass(LoopVectorizePass(
      LoopVectorizeOptions(!PTO.LoopInterleaving, !PTO.LoopVectorization)));
  // Dereferenceability assumptions served the vectoriser and now only hold
  // other passes back.
  if (!isLTOPreLink(Phase))
    FPM.addPass(DropUnnecessaryAssumesPass(/*DropDereferenceable=*/true));
  FPM.addPass(InferAlignmentPass());
  // Passes a value stored in one iteration straight to the load of a later one, for loops the
  // vectoriser has left with such a dependence.
  FPM.addPass(LoopLoadEliminationPass());
  FPM.addPass(InstCombinePass());

  if (Level.getSpeedupLevel() > 1 && extraVectorizerPasses) {
    // This manager runs its passes on a function only when the marker analysis
    // ShouldRunExtraVectorPasses is cached for it. The loop vectoriser leaves that marker when it
    // has changed the function's control flow, so other functions pay nothing.
    ExtraFunctionPassManager<ShouldRunExtraVectorPasses> ExtraPasses;
    ExtraPasses.addPass(EarlyCSEPass());
    ExtraPasses.addPass(CorrelatedValuePropagationPass());
    ExtraPasses.addPass(InstCombinePass());
    LoopPassManager LPM;
    LPM.addPass(LICMPass(PTO.LicmMssaOptCap, PTO.LicmMssaNoAccForPromotionCap,
                         /*AllowSpeculation=*/true));
    // Non-trivial unswitching copies the loop body for each side of a condition, so it is kept to
    // O3.
    LPM.addPass(SimpleLoopUnswitchPass(/*NonTrivial=*/Level == OptimizationLevel::O3));
    ExtraPasses.addPass(createFunctionToLoopPassAdaptor(std::move(LPM), /*UseMemorySSA=*/true));
    ExtraPasses.addPass(SimplifyCFGPass(SimplifyCFGOptions().convertSwitchRangeToICmp(true)));
    ExtraPasses.addPass(InstCombinePass());
    FPM.addPass(std::move(ExtraPasses));
  }

  // The loop vectoriser has had its turn, so loops need no longer stay in canonical form and
  // switches may become lookup tables. Done earlier, both would hide the control flow from the
  // loop passes.
  FPM.addPass(SimplifyCFGPass(SimplifyCFGOptions()
                                  .forwardSwitchCondToPhi(true)
                                  .convertSwitchRangeToICmp(true)
                                  .convertSwitchToArithmetic(true)
                                  .convertSwitchToLookupTable(true)
                                  .needCanonicalLoops(false)
                                  .hoistCommonInsts(true)
                                  .sinkCommonInsts(true)));
  if (PTO.SLPVectorization) {
    FPM.addPass(SLPVectorizerPass());
    if (EnableExtensions && Options.EnableLoadCoalescing)
      addFunction(FPM, Point::Anywhere, "load-coalescing", PipelinePassArgs{Level});
    if (Level.getSpeedupLevel() > 1 && extraVectorizerPasses)
      FPM.addPass(EarlyCSEPass());
  }
  FPM.addPass(VectorCombinePass());
  FPM.addPass(InstCombinePass());
  // Must come before plain unrolling, because it needs the outer and the inner loop still whole.
  // Both the option and PTO.LoopUnrolling have to be on.
  if (llvmPipelineFlag("enable-unroll-and-jam", false) && PTO.LoopUnrolling)
    FPM.addPass(createFunctionToLoopPassAdaptor(LoopUnrollAndJamPass(Level.getSpeedupLevel())));
  // With PTO.LoopUnrolling off the pass stays in the pipeline but unrolls only loops whose
  // metadata demands it.
  FPM.addPass(LoopUnrollPass(LoopUnrollOptions(
      Level.getSpeedupLevel(), /*OnlyWhenForced=*/!PTO.LoopUnrolling,
      PTO.ForgetAllSCEVInLoopUnroll)));
  // Warns of transformations that loop metadata demanded and that are still pending, so it has to
  // follow distribution, vectorising and unrolling.
  FPM.addPass(WarnMissedTransformationsPass());
  // Unrolling can turn variable indices into constants, after which a stack array can be split.
  // PreserveCFG keeps the pass from adding blocks this late.
  FPM.addPass(SROAPass(SROAOptions::PreserveCFG));
  FPM.addPass(InferAlignmentPass());
  // Streaming stores the target cannot emit well go through stack buffers,
  // once alignments are final.
  if (EnableExtensions && loopOptEnabled(Level))
    addFunction(FPM, Point::Anywhere, "unaligned-nontemporal", PipelinePassArgs{Level});
  FPM.addPass(InstCombinePass());
  // Vectorising and unrolling write new code into loops; this run hoists what is invariant in it.
  FPM.addPass(createFunctionToLoopPassAdaptor(
      LICMPass(PTO.LicmMssaOptCap, PTO.LicmMssaNoAccForPromotionCap, /*AllowSpeculation=*/true),
      /*UseMemorySSA=*/true));
  FPM.addPass(AlignmentFromAssumptionsPass());
}

// Calls the PassBuilder's callbacks one extension point after another and sets the few passes O0
// needs between them. Of the inliners only the always-inliner runs, unless the SYCL framework
// option adds a whole inliner pipeline at the end.
ModulePassManager ExtendedPassBuilder::buildO0DefaultPipeline(OptimizationLevel Level,
                                                              ThinOrFullLTOPhase Phase) {
  // noteRoad reads this, so that "vec-clone" and "vplan-vec" count for -vecopt only while this
  // method runs. The destructor of `done` clears it on each way out.
  BuildingO0 = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{BuildingO0};
  ModulePassManager MPM;
  // Functions are instrumented before the always-inliner, so a function that is inlined still
  // reports its own entry and exit.
  MPM.addPass(createModuleToFunctionPassAdaptor(EntryExitInstrumenterPass(/*PostInlining=*/false)));
  PB.invokePipelineStartEPCallbacks(MPM, Level);
  PB.invokePipelineEarlySimplificationEPCallbacks(MPM, Level, Phase);

  const bool vpo = Options.VPOOpt != 0;
  const bool paropt = Options.ParOpt != 0;
  if (EnableExtensions) {
    // The nearest point to function-attribute inference at O0 too.
    addModule(MPM, Point::O0Pipeline, "zemyx-opt-report-setup");
    addModule(MPM, Point::O0Pipeline, "inlinereportsetup");
    addModule(MPM, Point::O0Pipeline, "inlineforceinline");
    addModule(MPM, Point::O0Pipeline, "inlinelists");
    if (vpo && paropt) {
      RunForO0 = Options.EnableO0Vectorization;
      addModule(MPM, Point::O0Pipeline, "kelto-opt-level-analysis-init", PipelinePassArgs{Level});
      addModule(MPM, Point::O0Pipeline, "vpo-paropt-config");
    }
    FunctionPassManager FPM;
    // Nothing of ours reaches code generation at O0 either.
    addFunction(FPM, Point::O0Pipeline, "lower-subscript");
    addFunction(FPM, Point::O0Pipeline, "cleanup-fakeloads");
    addFunction(FPM, Point::O0Pipeline, "std-container-opt");
    if (vpo && paropt)
      addVPOPreparePasses(FPM);
    flush(MPM, FPM);
  }

  // Always-inline only; no lifetime markers, which would invite further
  // optimisation in code generation.
  MPM.addPass(AlwaysInlinerPass(/*InsertLifetimeIntrinsics=*/false));
  if (PTO.MergeFunctions)
    MPM.addPass(MergeFunctionsPass());
  if (llvmPipelineFlag("enable-matrix", false))
    MPM.addPass(createModuleToFunctionPassAdaptor(LowerMatrixIntrinsicsPass(/*Minimal=*/true)));

  {
    // A callback may add nothing at O0, so this and the similar blocks below fill a fresh manager
    // and make an adaptor only when it is not empty. That spares the build a walk over the module
    // for no work.
    CGSCCPassManager CGPM;
    PB.invokeCGSCCOptimizerLateEPCallbacks(CGPM, Level);
    if (!CGPM.isEmpty())
      MPM.addPass(createModuleToPostOrderCGSCCPassAdaptor(std::move(CGPM)));
  }
  {
    LoopPassManager LPM;
    PB.invokeLateLoopOptimizationsEPCallbacks(LPM, Level);
    if (!LPM.isEmpty())
      MPM.addPass(createModuleToFunctionPassAdaptor(createFunctionToLoopPassAdaptor(std::move(LPM))));
  }
  {
    LoopPassManager LPM;
    PB.invokeLoopOptimizerEndEPCallbacks(LPM, Level);
    if (!LPM.isEmpty())
      MPM.addPass(createModuleToFunctionPassAdaptor(createFunctionToLoopPassAdaptor(std::move(LPM))));
  }
  {
    FunctionPassManager FPM;
    PB.invokeScalarOptimizerLateEPCallbacks(FPM, Level);
    if (!FPM.isEmpty())
      MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
  }

  PB.invokeOptimizerEarlyEPCallbacks(MPM, Level, Phase);
  {
    FunctionPassManager FPM;
    PB.invokeVectorizerStartEPCallbacks(FPM, Level);
    if (!FPM.isEmpty())
      MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
  }

  if (EnableExtensions && vpo) {
    // At O0 EnableVecClone alone is not enough: VecOpt has to be on as well. The optimising
    // pipeline asks for no VecOpt at the same step.
    if (Options.EnableVecClone && Options.VecOpt) {
      addModule(MPM, Point::O0Pipeline, "vec-clone");
      PipelinePassArgs autoCPU;
      autoCPU.Flag = true;
      addModule(MPM, Point::O0Pipeline, "auto-cpu-clone", autoCPU);
    }
    FunctionPassManager FPM;
    // addVPOPasses adds the O0 vectoriser itself after its lowering, so the direct call belongs to
    // the other branch; in both together it would run twice.
    if (paropt) {
      addVPOPasses(MPM, FPM, Level, /*IsO0=*/true, /*CleanupFirst=*/false);
    } else {
      addVectozerAtO0(MPM, FPM, Level);
    }
    flush(MPM, FPM);
  }

  {
    FunctionPassManager FPM;
    PB.invokeVectorizerEndEPCallbacks(FPM, Level);
    if (!FPM.isEmpty())
      MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
  }

  ModulePassManager CoroPM;
  CoroPM.addPass(CoroEarlyPass());
  CGSCCPassManager CoroCGPM;
  CoroCGPM.addPass(CoroSplitPass());
  CoroPM.addPass(createModuleToPostOrderCGSCCPassAdaptor(std::move(CoroCGPM)));
  CoroPM.addPass(CoroCleanupPass());
  CoroPM.addPass(GlobalDCEPass());
  // Code generation cannot deal with coroutine intrinsics, so they are lowered at O0 too. The
  // wrapper runs the group only on a module that declares such intrinsics, and other modules pay
  // just for the test.
  MPM.addPass(CoroConditionalWrapper(std::move(CoroPM)));

  if (!isLTOPreLink(Phase))
    MPM.addPass(AllocTokenPass());
  PB.invokeOptimizerLastEPCallbacks(MPM, Level, Phase);
  if (isLTOPreLink(Phase)) {
    MPM.addPass(CanonicalizeAliasesPass());
    MPM.addPass(NameAnonGlobalPass());
  }
  MPM.addPass(createModuleToFunctionPassAdaptor(AnnotationRemarksPass()));

  if (EnableExtensions) {
    if (State.OptimizeSYCLFramework)
      addDefaultSYCLFrameworkOptimizationPipeline(MPM);
    PipelinePassArgs debugArgs;
    // The target machine is handed on as it stands. It may be null, as the tests of TM elsewhere
    // in this builder show.
    debugArgs.TM = TM;
    addModule(MPM, Point::O0Pipeline, "zemyx-debug", debugArgs);
    addOptReportEmitterPasses(MPM, Level, Phase == ThinOrFullLTOPhase::ThinLTOPreLink);
  }
  return MPM;
}

//===----------------------------------------------------------------------===//
// Insertion functions
//===----------------------------------------------------------------------===//

void ExtendedPassBuilder::addOptReportEmitterPasses(ModulePassManager &MPM,
                                                    OptimizationLevel Level,
                                                    bool IsThinPreLink) {
  const Point P = Point::OptReportEmitters;
  // The IR emitter, in either form of the report, at O0 as at O1-O3: once,
  // at the end. The legacy form's two points (after the vectoriser, after
  // the SYCL passes) would print the same report twice.
  if (ZemyxOptReportEmitter == OptReportOptions::IR)
    addModule(MPM, P, "zemyx-ir-optreport-emitter");
  FunctionPassManager FPM;
  addFunction(FPM, P, "inlinereportmakecurrent");
  // The emitter is a module pass; without the flush it would be placed ahead of the function pass
  // it should follow.
  flush(MPM, FPM);
  PipelinePassArgs emitter{Level};
  emitter.Flag = IsThinPreLink;
  addModule(MPM, P, "inlinereportemitter", emitter);
  // The profile-guided report emitter needs profile options, which the
  // kernel pipelines never give.
}

// Adds LLVM's O2 inliner pipeline, function simplification included, to a build that is O0
// otherwise. Since the level passed on is O2, hooks that hold back at O0 do add their passes
// inside it.
void ExtendedPassBuilder::addDefaultSYCLFrameworkOptimizationPipeline(ModulePassManager &MPM) {
  MPM.addPass(PB.buildInlinerPipeline(OptimizationLevel::O2, ThinOrFullLTOPhase::None));
}

// The order is vector clones, an optional vectoriser run, the loop passes, a second optional
// vectoriser run and a final directive clean-up. MPM receives the finished parts, while FPM may
// come in filled and goes out with passes the caller still has to place.
void ExtendedPassBuilder::addLoopOptAndAssociatedVPOPasses(ModulePassManager &MPM,
                                                           FunctionPassManager &FPM,
                                                           OptimizationLevel Level,
                                                           bool ExtendedMode) {
  const Point P = Point::LoopOptAndVPO;
  const PipelinePassArgs levelArgs{Level};
  if (State.DisableLoopOptAndVPO) {
    // Directive regions still have to go when the block is disabled, so these two passes are added
    // by themselves, whatever VPOOpt says.
    addFunction(FPM, P, "vpo-cfg-restructuring");
    addFunction(FPM, P, "vpo-directive-cleanup");
    return;
  }
  const bool vpo = Options.VPOOpt != 0;
  bool vectorizerRan = false;
  if (vpo && Options.EnableVecClone) {
    // "vec-clone" is a module pass, so the caller's function passes are placed first; the two
    // passes added after it then see the clones as well.
    flush(MPM, FPM);
    PipelinePassArgs autoCPU;
    autoCPU.Flag = true;
    addModule(MPM, P, "vec-clone");
    addModule(MPM, P, "auto-cpu-clone", autoCPU);
    FPM.addPass(EarlyCSEPass(/*UseMemorySSA=*/false));
    FPM.addPass(AlignmentFromAssumptionsPass());
  }
  // Any one of the three options brings in the operand restore, but only VPlanDriver opens the
  // steps inside.
  if (vpo && (Options.VPlanDriver || Options.VPlanDriverHIR || Options.ParOpt != 0)) {
    addFunction(FPM, P, "vpo-restore-operands");
    if (Options.VPlanDriver) {
      addFunction(FPM, P, "vpo-cfg-restructuring");
      addFunction(FPM, P, "pragma-omp-simd-if");
      // The options before and after the loop passes are independent. With both set and
      // VPlanDriver on, the vectoriser is added twice; with neither, vectorizerRan stays false and
      // the clean-up at the end of this method does the work.
      if (Options.PreLoopOptVPOPasses) {
        addVPlanVectorizer(MPM, FPM, Level);
        vectorizerRan = true;
      }
    }
  }
  {
    addLoopOptPasses(MPM, FPM, Level, ExtendedMode);
  }
  if (vpo && Options.VPlanDriver && Options.PostLoopOptVPOPasses) {
    if (Level.getSpeedupLevel() != 0)
      FPM.addPass(LoopSimplifyPass());
    addVPlanVectorizer(MPM, FPM, Level);
    vectorizerRan = true;
  }
  addFunction(FPM, P, "tight-loop-emitter", levelArgs);
  // No directive region may outlive the block.
  if (vpo && !vectorizerRan) {
    addFunction(FPM, P, "vpo-cfg-restructuring");
    addFunction(FPM, P, "vpo-directive-cleanup");
  }
}

// Sets "vplan-vec" between the passes that prepare loops and regions and those that remove the
// directives. It flushes twice, because two module passes lie on the way. On return the vectoriser
// is in MPM and the last two clean-up passes still wait in FPM, so the caller must flush or go on
// adding there.
void ExtendedPassBuilder::addVPlanVectorizer(ModulePassManager &MPM, FunctionPassManager &FPM,
                                             OptimizationLevel Level) {
  const Point P = Point::LoopOptAndVPO;
  // At speed 0 both math-library passes are left out, and loops get loop-simplify form only,
  // without LCSSA form or LoopSimplifyCFG. The other steps are the same at each level.
  const bool optimize = Level.getSpeedupLevel() != 0;
  FPM.addPass(LowerSwitchUnskippablePass());
  if (optimize)
    addLoopSimplifyCFG(FPM);
  else
    FPM.addPass(LoopSimplifyUnskippablePass());
  addFunction(FPM, P, "vpo-cfg-restructuring");
  flush(MPM, FPM);
  addModule(MPM, P, "pragma-omp-ordered-simd-extract");
  addFunction(FPM, P, "vpo-cfg-restructuring");
  if (optimize)
    addFunction(FPM, P, "replace-with-math-library-functions");
  // The pass takes 4 as the flat address space and rewrites such pointers to a more specific one
  // where it can prove which they belong to.
  if (Options.EnableDeviceSIMD)
    FPM.addPass(InferAddressSpacesPass(/*AddressSpace=*/4));
  FPM.addPass(InjectTLIMappings());
  // A copy is changed, so that the O0 choice does not stay in the member. RunForO0 can turn
  // SecondFlag on but not off, and while it is unset the member's value stands.
  PipelinePassArgs vecArgs = VectorizerArgs;
  if (RunForO0)
    vecArgs.SecondFlag = vecArgs.SecondFlag || *RunForO0;
  addFunction(FPM, P, "vplan-vec", vecArgs);
  if (optimize)
    addFunction(FPM, P, "replace-with-math-library-functions");
  flush(MPM, FPM);
  MPM.addPass(AlwaysInlinerPass(/*InsertLifetimeIntrinsics=*/false));
  addFunction(FPM, P, "vpo-cfg-restructuring");
  addFunction(FPM, P, "vpo-directive-cleanup");
}

// Any one of the three options is enough. The result says whether the vectoriser came in:
// addVPOPasses needs to know, because addVPlanVectorizer brings its own directive clean-up.
bool ExtendedPassBuilder::addVectozerAtO0(ModulePassManager &MPM, FunctionPassManager &FPM,
                                          OptimizationLevel Level) {
  if (!Options.EnableDeviceSIMD && !Options.VecOpt && !Options.EnableO0Vectorization)
    return false;
  addFunction(FPM, Point::O0Pipeline, "pragma-omp-simd-if");
  addVPlanVectorizer(MPM, FPM, Level);
  return true;
}

// Adds function passes only and flushes nothing, so they share an adaptor with what the caller
// gathered before. The restructuring pass returns between the region passes; a new pass that
// changes blocks needs another run of it behind.
void ExtendedPassBuilder::addVPOPreparePasses(FunctionPassManager &FPM) {
  const Point P = Point::ModuleSimplification;
  addFunction(FPM, P, "vpo-cfg-restructuring");
  addFunction(FPM, P, "vpo-paropt-apply-config");
  addFunction(FPM, P, "vpo-paropt-loop-transform");
  addFunction(FPM, P, "vpo-cfg-restructuring");
  if (Options.EnableVPOParoptLoopFuseCollapse)
    addFunction(FPM, P, "vpo-paropt-loop-fuse-collapse");
  addFunction(FPM, P, "vpo-paropt-loop-collapse");
  addFunction(FPM, P, "vpo-cfg-restructuring");
  FPM.addPass(LoopSimplifyUnskippablePass());
  addFunction(FPM, P, "vpo-cfg-restructuring");
  PipelinePassArgs guard;
  guard.Flag = true;
  addFunction(FPM, P, "vpo-paropt-guard-memory-motion", guard);
  addFunction(FPM, P, "vpo-cfg-restructuring");
  PipelinePassArgs prepare;
  // Lets bits 0 and 5 of ParOpt through: 0x3f gives 0x21 and 0x02 gives 0.
  prepare.Value = Options.ParOpt & 0x21;
  addFunction(FPM, P, "vpo-paropt-prepare", prepare);
}

// Lowers parallel regions at one of three places, and the two flags choose the insertion point:
// IsO0 wins, then CleanupFirst means after the early inliner, and neither means module
// simplification. Passes may be left in FPM on return, so the callers flush it.
void ExtendedPassBuilder::addVPOPasses(ModulePassManager &MPM, FunctionPassManager &FPM,
                                       OptimizationLevel Level, bool IsO0, bool CleanupFirst) {
  if (Options.ParOpt == 0)
    return;
  const Point P = IsO0 ? Point::O0Pipeline
                       : (CleanupFirst ? Point::InlinerPipeline : Point::ModuleSimplification);
  const unsigned speed = Level.getSpeedupLevel();
  if (CleanupFirst) {
    FPM.addPass(SROAPass(SROAOptions::ModifyCFG));
    FPM.addPass(SimplifyCFGPass());
  }
  addFunction(FPM, P, "vpo-restore-operands");
  addFunction(FPM, P, "vpo-cfg-restructuring");
  if (speed >= 2 && Options.EnableVPOParoptSharedPrivatization) {
    PipelinePassArgs mode;
    // Only bit 5 of ParOpt reaches this pass, so the value is either 0x20 or 0.
    mode.Value = Options.ParOpt & 0x20;
    addFunction(FPM, P, "vpo-paropt-shared-privatization", mode);
  }
  addFunction(FPM, P, "vpo-paropt-optimize-data-sharing");
  FPM.addPass(LoopSimplifyUnskippablePass());
  // "vpo-paropt" below is a module pass, and all function passes gathered so far, the caller's
  // prepare passes included, have to run before it.
  flush(MPM, FPM);
  PipelinePassArgs lowering;
  // Lets bits 1 to 5 and bit 8 through and drops bit 0, which the prepare pass does get: 0x3f
  // gives 0x3e here and 0x21 gives 0x20.
  lowering.Value = Options.ParOpt & 0x13e;
  addModule(MPM, P, "vpo-paropt", lowering);
  if (IsO0) {
    // When the vectoriser is added, its sequence already ends with the directive clean-up; only
    // without it must the two passes be added here.
    if (!addVectozerAtO0(MPM, FPM, Level)) {
      addFunction(FPM, P, "vpo-cfg-restructuring");
      addFunction(FPM, P, "vpo-directive-cleanup");
    }
    addFunction(FPM, P, "vpo-cfg-simplify");
  } else {
    addFunction(FPM, P, "vpo-cfg-simplify");
    addFunction(FPM, P, "vpo-cfg-restructuring");
    addFunction(FPM, P, "vpo-paropt-guard-memory-motion");
    addFunction(FPM, P, "vpo-cfg-restructuring");
    addFunction(FPM, P, "vpo-rename-operands");
  }
  // Only with VPOOpt 2 does always-inlining follow the lowering. Above speed 0 global DCE then
  // removes functions that inlining has left without a caller.
  if (Options.VPOOpt == 2) {
    flush(MPM, FPM);
    MPM.addPass(AlwaysInlinerPass(/*InsertLifetimeIntrinsics=*/false));
    if (speed != 0) {
      if (!IsO0)
        MPM.addPass(OpenMPOptPass());
      MPM.addPass(GlobalDCEPass());
    }
  }
}

// Adds the loop optimiser as a long run of "hir-" passes from "hir-ssa-deconstruction" to
// "hir-cg", then a scalar clean-up. It adds nothing when loopOptEnabled is false, so callers need
// no test of their own. The order of the passes is part of the design; several come more than once
// with other arguments.
void ExtendedPassBuilder::addLoopOptPasses(ModulePassManager &MPM, FunctionPassManager &FPM,
                                           OptimizationLevel Level, bool ExtendedMode) {
  if (!loopOptEnabled(Level))
    return;
  // L is 2 or 3 from here on. S is 0 at O2 and O3, 1 at Os and 2 at Oz, so Os arrives with L 2 and
  // S 1 and skips each group under S == 0.
  const unsigned L = Level.getSpeedupLevel();
  const unsigned S = Level.getSizeLevel();
  // Extended mode adds two clean-up passes at the start and, at O3 only, some costlier loop
  // passes. The module optimisation pipeline passes false.
  const bool E = ExtendedMode;
  const bool FW = Options.LoopOptFrameworkOnly;
  const bool VH = Options.VPOOpt != 0 && Options.VPlanDriverHIR;
  const bool VD = Options.VPOOpt != 0 && Options.VPlanDriver;
  // In single-job mode T1 leaves out "hir-cond-ldst-motion" and "hir-nontemporal-marking" and
  // clears SecondFlag for array contraction and loop blocking.
  const bool T1 = Options.Throughput == ThroughputMode::SingleJob;
  const bool noUnroll = !PTO.LoopUnrolling;
  // The code generation level cut to two bits, so it lies between 0 and 3: Default gives 2 and
  // Aggressive gives 3. Without a target machine it is 0.
  const uint32_t targetCode = TM ? static_cast<uint32_t>(TM->getOptLevel()) & 3 : 0;
  // A limiter does not decide here whether a pass is added. It travels in the pass's arguments
  // through addHIR, while L, S and the options do the choosing.
  const auto None = LoopOptLimiter::None;
  const auto Full = LoopOptLimiter::FullLoopOpt;
  const auto Light = LoopOptLimiter::LightLoopOpt;
  const auto Any = LoopOptLimiter::LoopOpt;
  // Loop-optimiser passes are verified after they run.
  auto verified = [](uint32_t Value = 0, bool SecondFlag = false) {
    // Flag asks for the check. Value and SecondFlag mean something else for each pass:
    // "hir-loop-blocking" gets the target code as its Value, "hir-pre-vec-complete-unroll" gets L.
    PipelinePassArgs Args;
    Args.Flag = true;
    Args.Value = Value;
    Args.SecondFlag = SecondFlag;
    return Args;
  };
  auto hir = [&](StringRef Name, LoopOptLimiter Limiter, PipelinePassArgs Args) {
    addHIR(FPM, Name, Limiter, Args);
  };

  // Set-up.
  if (E) {
    FPM.addPass(SimplifyCFGPass());
    FPM.addPass(ADCEPass());
  }
  addLoopSimplifyCFG(FPM);
  if (Options.VPlanDriverHIR) {
    addFunction(FPM, Point::LoopOptAndVPO, "vpo-cfg-restructuring");
    flush(MPM, FPM);
    addModule(MPM, Point::LoopOptAndVPO, "pragma-omp-ordered-simd-extract");
    addFunction(FPM, Point::LoopOptAndVPO, "pragma-omp-simd-if");
    FPM.addPass(InjectTLIMappings());
  }
  if (Options.ConvertToSubsBeforeLoopOpt)
    addFunction(FPM, Point::LoopOptAndVPO, "convert-to-subscript");
  // Nothing is flushed between here and the end of the method, so one function goes through the
  // whole loop optimiser before the next one starts. A module pass put in between would split that
  // run.
  hir("hir-ssa-deconstruction", None, {});
  hir("hir-temp-cleanup", None, verified());

  // Framework-only mode skips all the transformations; the function still goes through the set-up,
  // "hir-cg" and the clean-up.
  if (!FW) {
    hir("hir-normalize-casts", None, verified());
    hir("hir-propagate-casted-iv", None, verified());
    if (L == 3) {
      hir("hir-loop-concatenation", Full, verified());
      hir("hir-pm-symbolic-tripcount-completeunroll", Full, verified());
      hir("hir-array-transpose", None, verified());
    }
    if (S == 0) {
      hir("hir-conditional-temp-sinking", None, verified());
      hir("hir-loop-peeling", None, verified());
      hir("hir-early-opt-predicate", None, verified(0, L == 3));
      if (L == 3) {
        // The first of up to three runs of "hir-lmm"; this is the one with SecondFlag set and the
        // Full limiter, and it comes at O3 only.
        hir("hir-lmm", Full, verified(0, true));
        hir("hir-store-result-into-temp-array", Full, verified());
      }
      hir("hir-aos-to-soa", Full, verified());
      if (L == 3 && E)
        hir("hir-inter-loop-blocking", Full, verified());
      hir("hir-backward-temp-dependencies-resolver", None, verified());
      hir("hir-runtime-dd", None, verified());
      hir("hir-mv-const-ub", None, verified());
      if (L == 3 && E && State.DTransEnabled)
        hir("hir-rowwise-mv", Full, verified());
      if (L == 3 && E)
        hir("hir-sum-window-reuse", Full, verified());
    }
    // Paired with "hir-undo-sinking-for-perfect-loopnest" further down. Interchange and blocking
    // stand between the two because they work on perfect nests, so keep such passes inside the
    // pair.
    hir("hir-sinking-for-perfect-loopnest", None, verified());
    hir("hir-non-zero-sinking-for-perfect-loopnest", None, verified());
    hir("hir-pragma-loop-blocking", None, verified());
    hir("hir-loop-distribute-loopnest", Full, verified());
    if (L == 3 && E)
      hir("hir-cross-loop-array-contraction", Full, verified(0, !T1));
    hir("hir-loop-interchange", Full, verified());
    hir("hir-generate-qbl-call", None, verified());
    // With an Aggressive target machine and no single-job mode the pass gets Value 3 and
    // SecondFlag true; without a target machine Value is 0.
    hir("hir-loop-blocking", Full, verified(targetCode, !T1));
    hir("hir-undo-sinking-for-perfect-loopnest", None, verified());
    hir("hir-dead-store-elimination", None, verified());
    hir("hir-minmax-recognition", None, verified());
    hir("hir-identity-matrix-idiom-recognition", None, verified());
    if (S == 0) {
      hir("hir-lower-small-memset-memcpy", None, verified());
      // The unrolling passes stay in the pipeline when PTO.LoopUnrolling is off, and SecondFlag
      // tells them so. Value is L here, 2 or 3, while the complete unroll after the vectoriser
      // gets 1.
      hir("hir-pre-vec-complete-unroll", None, verified(L, noUnroll));
    }
    if (!T1)
      hir("hir-cond-ldst-motion", None, verified());
    hir("hir-dead-store-elimination", None, verified());
    if (S == 0)
      hir("hir-memory-reduction-sinking", None, verified(0, false));
    hir("hir-lmm", None, verified(0, false));
    hir("hir-min-max-blob-to-select", None, verified());
    hir("hir-last-value-computation", None, verified());
    hir("hir-loop-reroll", None, verified());
    hir("hir-loop-collapse", None, verified(targetCode));
    hir("hir-loop-fusion", None, verified());
    hir("hir-dead-store-elimination", None, verified());
    hir("hir-loop-independent-scalar-repl", None, verified());
    if (S == 0) {
      hir("hir-opt-var-predicate", None, verified());
      hir("hir-temp-array-transpose", None, verified());
      hir("hir-loop-distribute-memrec", Full, verified());
    }
    hir("hir-loop-reversal", None, verified());
    hir("hir-loop-rematerialize", None, verified());
    hir("hir-multi-exit-loop-reroll", None, verified());
    if (L == 3 && E)
      hir("hir-non-perfect-nest-loop-blocking", None, verified());
    hir("hir-idiom", None, verified());
    hir("hir-if-reversal", None, verified());
    // The HIR vectoriser and the general unroller lie inside this group, so Os and Oz go without
    // them.
    if (S == 0) {
      hir("hir-unroll-and-jam", Full, verified(0, noUnroll));
      hir("hir-mv-variable-stride", Full, verified());
      hir("hir-opt-predicate", None, verified(0, L == 3));
      hir("hir-special-opt-predicate", None, verified());
      hir("hir-lmm", None, verified(0, false));
      hir("hir-memory-reduction-sinking", None, verified(0, true));
      if (VH) {
        // True when addLoopOptAndAssociatedVPOPasses will add its vectoriser after the loop
        // passes, so both runs below learn that another one follows. The condition has to match
        // the one used there.
        const bool afterLoopOpt = Options.PostLoopOptVPOPasses && Options.VPlanDriver;
        hir("hir-loop-independent-scalar-repl", None, verified());
        hir("hir-vec-dir-insert", Any, verified(0, L == 3));
        // "hir-vplan-vec" is added twice: with Flag true under the Light limiter, then with Flag
        // false under Full.
        PipelinePassArgs light;
        light.Flag = true;
        light.SecondFlag = afterLoopOpt;
        hir("hir-vplan-vec", Light, light);
        PipelinePassArgs full;
        full.Flag = false;
        full.SecondFlag = afterLoopOpt;
        hir("hir-vplan-vec", Full, full);
      }
      hir("hir-post-vec-complete-unroll", None, verified(1, noUnroll));
      hir("hir-general-unroll", None, verified(0, noUnroll));
    }
    hir("hir-scalarrepl-array", None, verified());
    if (L == 3 && !T1)
      hir("hir-nontemporal-marking", Full, verified());
    if (L == 3)
      hir("hir-prefetching", Full, verified());
  }

  // Tail.
  if (ZemyxOptReportEmitter == OptReportOptions::HIR)
    hir("hir-optreport-emitter", None, verified());
  hir("hir-cg", None, {});
  // The rename goes before the scalar clean-up and the restore after it. Both depend on VD alone,
  // so a rename does not come without its restore.
  if (VD) {
    addFunction(FPM, Point::LoopOptAndVPO, "vpo-cfg-restructuring");
    addFunction(FPM, Point::LoopOptAndVPO, "vpo-rename-operands");
  }
  addLoopOptCleanupPasses(FPM, Level);
  if (VD)
    addFunction(FPM, Point::LoopOptAndVPO, "vpo-restore-operands");
}

// Tidies the IR that the loop passes leave. It only adds to FPM, so it stays in the same adaptor
// as those passes.
void ExtendedPassBuilder::addLoopOptCleanupPasses(FunctionPassManager &FPM,
                                                  OptimizationLevel Level) {
  const Point P = Point::LoopOptAndVPO;
  const unsigned speed = Level.getSpeedupLevel();
  FPM.addPass(SimplifyCFGPass());
  // Has to come before SROA and GVN, which work on ordinary address computations.
  addFunction(FPM, P, "lower-subscript");
  FPM.addPass(SROAPass(SROAOptions::ModifyCFG));
  // Regrouping operands exposes common subexpressions, so at O3 this goes ahead of GVN, which
  // finds and removes them.
  if (speed == 3)
    FPM.addPass(NaryReassociatePass());
  FPM.addPass(GVNPass());
  // GVN may have removed loads that kept a stack slot in memory, so SROA gets a second chance.
  FPM.addPass(SROAPass(SROAOptions::ModifyCFG));
  FPM.addPass(SimplifyCFGPass());
  addInstCombinePass(FPM, /*EnableUpCasting=*/!State.DTransEnabled,
                     /*EnableCanonicalizeSwap=*/true);
  addFunction(FPM, P, "loop-carried-cse");
  FPM.addPass(DSEPass());
  if (speed == 3)
    addFunction(FPM, P, "addsub-reassoc");
}

void ExtendedPassBuilder::addInstCombinePass(FunctionPassManager &FPM, bool EnableUpCasting,
                                             bool EnableCanonicalizeSwap) {
  // LLVM 22's instruction combiner has neither switch; it runs with its
  // defaults.
  (void)EnableUpCasting;
  (void)EnableCanonicalizeSwap;
  // ParOpt alone decides here, whatever VPOOpt is; with ParOpt 0 the method adds the combiner and
  // nothing else.
  if (Options.ParOpt != 0)
    addFunction(FPM, Point::LoopOptAndVPO, "vpo-cfg-restructuring");
  FPM.addPass(InstCombinePass());
}

// The order of registration is the order of the queries: the manager asks one analysis after
// another until one gives a definite answer. The target's early analyses therefore come first, and
// the cheap local ones stand before the points-to analysis. A null TM leaves out the target's
// analyses.
AAManager ExtendedPassBuilder::buildDefaultAAPipeline(TargetMachine *TM,
                                                      const PipelineOptions &Options) {
  AAManager AA;
  if (TM)
    TM->registerEarlyDefaultAliasAnalyses(AA);
  AA.registerFunctionAnalysis<BasicAA>();
  AA.registerFunctionAnalysis<ScopedNoAliasAA>();
  AA.registerFunctionAnalysis<TypeBasedAA>();
  // Registered without a condition, unlike the points-to analysis below; EnableStdContainerOpt
  // reaches only the "std-container-opt" pass.
  AA.registerFunctionAnalysis<StdContainerAA>();
  if (Options.EnableAndersen)
    registerAndersensAliasAnalysis(AA);
  // Reads the same option with the same default as the recompute step in
  // buildModuleOptimizationPipeline. Change both together, or the result is computed for nobody or
  // asked for without being refreshed.
  if (llvmPipelineFlag("enable-global-analyses", true))
    AA.registerModuleAnalysis<GlobalsAA>();
  if (TM)
    TM->registerDefaultAliasAnalyses(AA);
  return AA;
}
