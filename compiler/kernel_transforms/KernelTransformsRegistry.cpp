//===- KernelTransformsRegistry.cpp - Registering the kernel passes -------===//

#include "KernelTransformsRegistry.h"
#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"
#include "inline_heuristics/ZemyxInlineAdvisor.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineReportBuilder.h"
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
#include "BuiltinLibInfoAnalysis.h"
#include "CoerceTypesPass.h"
#include "CollapseKernelStubsPass.h"
#include "DataPerBarrierPass.h"
#include "DataPerValuePass.h"
#include "DeduceMaxWGDimPass.h"
#include "DetectRecursionPass.h"
#include "DuplicateCalledKernelsPass.h"
#include "ExternalizeGlobalVariablesPass.h"
#include "FlushedFMAFixupPass.h"
#include "GroupBuiltinPass.h"
#include "ImplicitArgsAnalysis.h"
#include "HalfMadPromotionPass.h"
#include "ImplicitGIDPass.h"
#include "InferArgumentAliasPass.h"
#include "InstToFuncCallPass.h"
#include "InternalizeGlobalVariablesPass.h"
#include "InternalizeNonKernelFuncPass.h"
#include "KernelIndirectCallAnalysis.h"
#include "KernelPassStandIns.h"
#include "PipelinePassStandIns.h"
#include "UnskippablePasses.h"
#include "KernelTargetExtTypeLowerPass.h"
#include "LinearIdResolverPass.h"
#include "LocalBufferAnalysis.h"
#include "LocalBuffersPass.h"
#include "LoopStridedCodeMotionPass.h"
#include "LoopWIAnalysis.h"
#include "OptimizeIDivAndIRemPass.h"
#include "MathFuncSelectPass.h"
#include "PatchCallbackArgsPass.h"
#include "PrepareKernelArgsPass.h"
#include "ReduceCrossBarrierValuesPass.h"
#include "RelaxedMathPass.h"
#include "PreventDivCrashesPass.h"
#include "PrivateToHeapPass.h"
#include "ProfilingInfoPass.h"
#include "RemoveDeviceLibAssertFallbackPass.h"
#include "RemoveDuplicatedBarrierPass.h"
#include "ReplaceScalarWithMaskPass.h"
#include "ReqdSubGroupSizePass.h"
#include "MatrixLoadPairCombinePass.h"
#include "ResolveMatrixFillPass.h"
#include "ResolveMatrixLayoutPass.h"
#include "ResolveMatrixWISlicePass.h"
#include "ResolveSubGroupWICallPass.h"
#include "ResolveVarTIDCallPass.h"
#include "ResolveWICallPass.h"
#include "SGBarrierPropagatePass.h"
#include "SGBarrierSimplifyPass.h"
#include "SGBuiltinPass.h"
#include "SGLoopConstructPass.h"
#include "SGRemapWICallPass.h"
#include "CreateSimdVariantPropagation.h"
#include "HandleVPlanMask.h"
#include "IndirectCallLowering.h"
#include "SGSizeAnalysis.h"
#include "SGSizeCollectorPass.h"
#include "SGValueWidenPass.h"
#include "SetPreferVectorWidthPass.h"
#include "SetVectorizationFactorPass.h"
#include "SoaAllocaAnalysis.h"
#include "VFAnalysis.h"
#include "VectorKernelEliminationPass.h"
#include "VectorVariantFillIn.h"
#include "VectorVariantLowering.h"
#include "VectorizationDimensionAnalysis.h"
#include "WeightedInstCountAnalysis.h"
#include "WorkItemAnalysis.h"
#include "SYCLAliasAnalysis.h"
#include "SYCLEqualizerPass.h"
#include "SYCLKernelAnalysisPass.h"
#include "SYCLKernelPostVecPass.h"
#include "SYCLKernelWGLoopCreatorPass.h"
#include "WGLoopBoundariesPass.h"
#include "SinCosFoldPass.h"
#include "SpecializeConstantPass.h"
#include "SplitBBonBarrierPass.h"
#include "WIRelatedValuePass.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/CGSCCPassManager.h"
#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Binds the kernel passes and analyses to pipeline names in a PassBuilder, and runs a textual
// pipeline over a module with those names known. The pass lists are .def files included several
// times; the macros defined before an include decide whether its entries become printed names,
// analysis registrations or parser branches. registerKernelTransforms mostly stores callbacks,
// which the builder calls later: the analysis ones when its managers are filled, the parsing ones
// when a pipeline string is read. runKernelPassPipeline therefore registers first, fills and links
// the four analysis managers next, then parses, runs the passes and resets the inline reports.
void llvm::registerKernelTransforms(PassBuilder &PB,
                                    const KernelTransformsOptions &Options) {
  // Pipelines print the passes by these names.
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks()) {
// decltype leaves CREATE_PASS unevaluated, so naming a pass constructs nothing. name() gives the
// class name, which the instrumentation maps to the pipeline name.
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define LOOP_PASS(NAME, CREATE_PASS)                                           \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define LOOP_ANALYSIS(NAME, CREATE_PASS)                                       \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS)                                   \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#include "KernelTransformsPassRegistry.def"
// CLASS##StandIn pastes the class name together: an entry (Foo, "foo") records FooStandIn::name()
// under "foo".
#define STAND_IN(CLASS, NAME) PIC->addClassToPassName(CLASS##StandIn::name(), NAME);
// These aliases are expanded when an entry of the list is read, not here, so STAND_IN has to stay
// defined until the include below is done.
#define MODULE_NO_OP_STAND_IN STAND_IN
#define FUNCTION_NO_OP_STAND_IN STAND_IN
#define LOOP_NO_OP_STAND_IN STAND_IN
#define MODULE_STAND_IN STAND_IN
#define MODULE_ANALYSIS_STAND_IN STAND_IN
#include "KernelPassStandIns.def"
#undef STAND_IN
// The pipeline list's entries carry a third argument, FAMILY, which naming does not need; the
// macro takes it just to match their form.
#define PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                                 \
  PIC->addClassToPassName(CLASS##StandIn::name(), NAME);
#define MODULE_PIPELINE_STAND_IN PIPELINE_STAND_IN
#define FUNCTION_PIPELINE_STAND_IN PIPELINE_STAND_IN
#define LOOP_PIPELINE_STAND_IN PIPELINE_STAND_IN
#define MODULE_ANALYSIS_PIPELINE_STAND_IN PIPELINE_STAND_IN
#include "PipelinePassStandIns.def"
#undef PIPELINE_STAND_IN
    // These two passes are named directly rather than through a list macro. Naming serves printing
    // and instrumentation; it does not by itself let a pipeline string create the pass.
    PIC->addClassToPassName(LowerSwitchUnskippablePass::name(),
                            "lower-switch-unskippable");
    PIC->addClassToPassName(LoopSimplifyUnskippablePass::name(),
                            "loop-simplify-unskippable");
  }

  // The callback outlives this call, and Options may be a temporary made from the default
  // argument, so it is captured by value. The copy is shallow for the library modules, the alias
  // pairs and LibraryInfo: what they point to must live as long as the builder's callbacks and the
  // passes made from them.
  PB.registerAnalysisRegistrationCallback(
      [Options](ModuleAnalysisManager &MAM) {
// registerPass runs the inner lambda at once, or not at all when the analysis is already
// registered, so capturing by reference is fine here. CREATE_PASS may name Options, which then
// means the outer lambda's copy.
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  MAM.registerPass([&] { return CREATE_PASS; });
#include "KernelTransformsPassRegistry.def"
#define MODULE_ANALYSIS_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                 \
  MAM.registerPass([] { return CLASS##StandIn(); });
#include "PipelinePassStandIns.def"
#define MODULE_ANALYSIS_STAND_IN(CLASS, NAME)                                  \
  MAM.registerPass([] { return CLASS##StandIn(); });
#include "KernelPassStandIns.def"
      });

  // Nothing is captured, so a loop analysis entry of the list cannot use Options in its
  // construction expression. Capture it here, as the module and function callbacks do, before
  // adding one that needs it.
  PB.registerAnalysisRegistrationCallback([](LoopAnalysisManager &LAM) {
#define LOOP_ANALYSIS(NAME, CREATE_PASS)                                       \
  LAM.registerPass([&] { return CREATE_PASS; });
#include "KernelTransformsPassRegistry.def"
  });
  PB.registerAnalysisRegistrationCallback([Options](FunctionAnalysisManager &FAM) {
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS)                                   \
  FAM.registerPass([&] { return CREATE_PASS; });
#include "KernelTransformsPassRegistry.def"
  });
  // "-aa-pipeline=...,sycl-kernel-aa" adds the address-space alias analysis.
  PB.registerParseAACallback([](StringRef Name, AAManager &AA) {
    // Returning false passes the name on to other alias-analysis parsers; a name none of them
    // knows makes the whole alias pipeline fail to parse.
    if (Name != "sycl-kernel-aa")
      return false;
    // The manager stores the analysis type and asks the function analysis manager for its result
    // later, so SYCLAliasAnalysis must be registered there as well. Alias analyses are queried in
    // the order in which the string names them.
    AA.registerFunctionAnalysis<SYCLAliasAnalysis>();
    return true;
  });

  // The builder also calls such callbacks with a throwaway pass manager, to find out whether the
  // first name of a pipeline is a module, function or loop pass. A branch must therefore do
  // nothing beyond adding its pass. The unnamed last parameter is the nested pipeline in
  // parentheses, which these passes do not take.
  PB.registerPipelineParsingCallback(
      [Options](StringRef Name, ModulePassManager &MPM,
                ArrayRef<PassBuilder::PipelineElement>) {
// Each list entry becomes one if statement in a chain, so the first match wins when two entries
// share a name. The comparison is exact: "name<x>" does not match an entry called "name".
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  if (Name == NAME) {                                                          \
    MPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
// The names are joined as adjacent string literals, so NAME must be a literal: "foo" yields
// "require<foo>" and "invalidate<foo>". The first computes and caches the result, the second drops
// it. remove_reference_t is there because decltype of an lvalue expression is a reference, which
// the two pass templates cannot take as an analysis type.
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  if (Name == "require<" NAME ">") {                                           \
    MPM.addPass(                                                               \
        RequireAnalysisPass<std::remove_reference_t<decltype(CREATE_PASS)>,    \
                            Module>());                                        \
    return true;                                                               \
  }                                                                            \
  if (Name == "invalidate<" NAME ">") {                                        \
    MPM.addPass(InvalidateAnalysisPass<                                        \
                std::remove_reference_t<decltype(CREATE_PASS)>>());            \
    return true;                                                               \
  }
#include "KernelTransformsPassRegistry.def"
#define PARSE_MODULE_STAND_IN(CLASS, NAME)                                     \
  if (isStandInPipelineName(Name, NAME)) {                                     \
    MPM.addPass(CLASS##StandIn());                                             \
    return true;                                                               \
  }
#define MODULE_NO_OP_STAND_IN PARSE_MODULE_STAND_IN
#define MODULE_STAND_IN PARSE_MODULE_STAND_IN
#define MODULE_ANALYSIS_STAND_IN(CLASS, NAME)                                  \
  if (Name == "require<" NAME ">") {                                           \
    MPM.addPass(RequireAnalysisPass<CLASS##StandIn, Module>());                \
    return true;                                                               \
  }                                                                            \
  if (Name == "invalidate<" NAME ">") {                                        \
    MPM.addPass(InvalidateAnalysisPass<CLASS##StandIn>());                     \
    return true;                                                               \
  }
#include "KernelPassStandIns.def"
#undef PARSE_MODULE_STAND_IN
#define MODULE_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                          \
  if (isStandInPipelineName(Name, NAME)) {                                     \
    MPM.addPass(CLASS##StandIn());                                             \
    return true;                                                               \
  }
#include "PipelinePassStandIns.def"
        // False means the name is unknown here, and the builder goes on to the next callback.
        // Returning true without adding a pass would silently drop the name from the pipeline.
        return false;
      });

  // A pipeline that starts with a bare function pass name is wrapped by the builder as
  // "function(...)", which it can do because this callback recognises the name. It captures
  // nothing, so function pass entries cannot be built from Options.
  PB.registerPipelineParsingCallback(
      [](StringRef Name, FunctionPassManager &FPM,
         ArrayRef<PassBuilder::PipelineElement>) {
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  if (Name == NAME) {                                                          \
    FPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "KernelTransformsPassRegistry.def"
#define FUNCTION_NO_OP_STAND_IN(CLASS, NAME)                                   \
  if (isStandInPipelineName(Name, NAME)) {                                     \
    FPM.addPass(CLASS##StandIn());                                             \
    return true;                                                               \
  }
#include "KernelPassStandIns.def"
#define FUNCTION_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                        \
  if (isStandInPipelineName(Name, NAME)) {                                     \
    FPM.addPass(CLASS##StandIn());                                             \
    return true;                                                               \
  }
#include "PipelinePassStandIns.def"
        return false;
      });

  // Loop passes run inside a function-to-loop adaptor, which the builder adds when it meets
  // "loop(...)" or a pipeline that starts with a bare loop pass name.
  PB.registerPipelineParsingCallback(
      [](StringRef Name, LoopPassManager &LPM,
         ArrayRef<PassBuilder::PipelineElement>) {
#define LOOP_PASS(NAME, CREATE_PASS)                                           \
  if (Name == NAME) {                                                          \
    LPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "KernelTransformsPassRegistry.def"
#define LOOP_NO_OP_STAND_IN(CLASS, NAME)                                       \
  if (isStandInPipelineName(Name, NAME)) {                                     \
    LPM.addPass(CLASS##StandIn());                                             \
    return true;                                                               \
  }
#include "KernelPassStandIns.def"
        return false;
      });
}

Error llvm::runKernelPassPipeline(Module &M, StringRef Pipeline,
                                  const KernelTransformsOptions &Options,
                                  TargetMachine *TM, bool DebugPassManager,
                                  function_ref<void(PassBuilder &)> RegisterMore) {
  // The order of these declarations matters: they are destroyed in reverse, the module manager
  // first. Its cached proxy results clear the inner managers as they die, so those must still be
  // alive then.
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassInstrumentationCallbacks PIC;
  // The callbacks put into PIC refer back to this object, so it has to stay alive until the run
  // has ended.
  StandardInstrumentations SI(M.getContext(), DebugPassManager);
  SI.registerCallbacks(PIC, &MAM);

  // Passing PIC makes getPassInstrumentationCallbacks non-null, which turns on the naming block of
  // registerKernelTransforms. TM may be null; target queries then get generic answers.
  PassBuilder PB(TM, PipelineTuningOptions(), std::nullopt, &PIC);
  // The first parser that knows a name wins: a pass built in a later
  // library goes before the stand-in registered here under its name.
  if (RegisterMore)
    RegisterMore(PB);
  // This must precede parseAAPipeline, which needs the "sycl-kernel-aa" parser, and the
  // register...Analyses calls, which run the callbacks stored so far.
  registerKernelTransforms(PB, Options);
  // Every inliner of the pipeline asks the system's advisor. The advisor
  // reads the build's settings and the whole-program decision through the
  // module proxy, which may only ask for registered analyses; where the
  // build registered none, the default settings and a kernel build's
  // decision.
  PB.registerAnalysisRegistrationCallback([](ModuleAnalysisManager &MAM) {
    // Callbacks run in the order they were added and the first registration of an analysis is
    // kept, so one that RegisterMore supplied stays in place of these.
    MAM.registerPass([] { return PluginInlineAdvisorAnalysis(createZemyxInlineAdvisor); });
    MAM.registerPass([] { return TargetSettingsAnalysis(); });
    MAM.registerPass([] { return WholeProgramAnalysis(); });
  });
  if (!Options.AAPipeline.empty()) {
    AAManager AA;
    // A bad alias string is reported before any pass has run, so the module is still untouched.
    if (Error error = PB.parseAAPipeline(AA, Options.AAPipeline))
      return error;
    // Registered ahead of registerFunctionAnalyses, whose default alias manager is then ignored.
    // The lambda runs inside this call, so moving from the local AA is sound.
    FAM.registerPass([&] { return std::move(AA); });
  }
  // Before the builder's own, which would otherwise be the one kept.
  if (Options.LibraryInfo)
    FAM.registerPass([&] { return TargetLibraryAnalysis(*Options.LibraryInfo); });
  // The four calls add LLVM's own analyses and then run the callbacks collected above; a callback
  // added after them would have no effect on these managers.
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  // The proxies let a pass at one level reach analyses of another, and carry invalidation between
  // the levels. Without them a module pass could not ask for a function analysis.
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);

  ModulePassManager MPM;
  // Parsing builds the complete pass manager first, so an unknown name in the last position still
  // returns before the first pass runs.
  if (Error error = PB.parsePassPipeline(MPM, Pipeline))
    return error;
  // The returned set of preserved analyses is not needed, as the managers and their caches end
  // with this function.
  MPM.run(M, MAM);
  // Both forms of the inline report of this module end with its pipeline.
  resetInlineReport();
  resetMDInlineReport();
  return Error::success();
}
