#include "compiler/PipelinePassRegistry.h"

#include "Analysis/WRegionInfo.h"
#include "DTransForceInlineOP.h"
#include "analyses/KeltoOptLevel.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineReportEmitterPass.h"
#include "inline_report/InlineReportSetupPass.h"
#include "passes/AutoCPUClone.h"
#include "passes/DataPrefetchProfileLoader.h"
#include "passes/DataReordering.h"
#include "passes/DopeVectorConstProp.h"
#include "passes/FremToIntRem.h"
#include "passes/UnpredictableProfileLoader.h"
#include "passes/RecursiveFunctionMemoize.h"
#include "passes/ZemyxMathLibrariesDeclaration.h"
#include "passes/ArgNoAliasProp.h"
#include "passes/InlineLists.h"
#include "passes/LoadCoalescing.h"
#include "passes/MathLibraryFunctionsReplacement.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRSSADeconstruction.h"
#include "framework/HIROptReportEmitter.h"
#include "framework/HIRTempCleanup.h"
#include "codegen/HIRCodeGen.h"

#include "LoopOptMarkerPass.h"
#include "OptReportEmitterPass.h"
#include "OptReportSetupPass.h"
#include "PipelinePassStandIns.h"
#include "TbaaMDPropagation.h"
#include "Transforms/PragmaOmpOrderedSimdExtractPass.h"
#include "Transforms/PragmaOmpSimdIfPass.h"
#include "Transforms/TablePickUnswitchPass.h"
#include "Transforms/VPOCFGRestructuringPass.h"
#include "Transforms/VPOCFGSimplifyPass.h"
#include "Transforms/VPODirectiveCleanupPass.h"
#include "VecClone/VecClonePass.h"
#include "Vectorizer/EntityLoweringPrinterPass.h"
#include "Vectorizer/InitialPlanPrinterPass.h"
#include "Vectorizer/LegalityPrinterPass.h"
#include "Vectorizer/PlainCFGPrinterPass.h"
#include "Vectorizer/DivergencePrinterPass.h"
#include "Vectorizer/DriverLLVM.h"
#include "Vectorizer/ScalVecPrinterPass.h"
#include "planner/PlannerTestPass.h"
#include "planner/CostModelPrinterPass.h"
#include "Zemyx_AggressiveSpeculation.h"
#include "Zemyx_AddSubReassociate.h"
#include "Zemyx_DebugPass.h"
#include "Zemyx_FunctionRecognizer.h"
#include "Zemyx_GlobalOpt.h"
#include "Zemyx_LoopAttrs.h"
#include "Zemyx_LoopCarriedCSE.h"
#include "Zemyx_LowerSubscriptIntrinsic.h"
#include "Zemyx_NontemporalStore.h"
#include "Zemyx_StdContainerOpt.h"
#include "Zemyx_TightLoopEmitter.h"

#include <iterator>

using namespace llvm;

// Builds the map key from the point's number and the name. LoopOptAndVPO has the value 3, so
// "lower-subscript" is stored there as "3:lower-subscript" and at Anywhere as "0:lower-subscript".
// The number holds no colon, so the first colon ends the point part; withStandInsFor relies on
// that when it splits keys.
std::string PipelinePassRegistry::key(PipelineInsertionPoint Point, StringRef Name) {
  return std::to_string(static_cast<unsigned>(Point)) + ":" + Name.str();
}

// Returns the entry for the exact point, else the one at Anywhere, else null. For
// "lower-subscript" in the default registry, LoopOptAndVPO finds "3:lower-subscript", while
// ModuleSimplification misses "1:lower-subscript" and falls back to "0:lower-subscript". The
// pointer leads into the map itself, so it must not be used once that entry is erased.
template <typename FactoryT>
const PipelinePassRegistry::Entry<FactoryT> *
PipelinePassRegistry::find(const StringMap<Entry<FactoryT>> &Map, PipelineInsertionPoint Point,
                           StringRef Name) {
  auto It = Map.find(key(Point, Name));
  if (It == Map.end())
    It = Map.find(key(PipelineInsertionPoint::Anywhere, Name));
  return It == Map.end() ? nullptr : &It->second;
}

void PipelinePassRegistry::registerModulePass(StringRef Name, ModulePassFactory Factory,
                                              PipelineInsertionPoint Point, bool IsStandIn) {
  ModulePasses[key(Point, Name)] = {std::move(Factory), IsStandIn};
}

// Same replacement rule as for module passes, but in the function map. One name may be in both
// maps without a clash; the add method called decides which map is searched.
void PipelinePassRegistry::registerFunctionPass(StringRef Name, FunctionPassFactory Factory,
                                                PipelineInsertionPoint Point, bool IsStandIn) {
  FunctionPasses[key(Point, Name)] = {std::move(Factory), IsStandIn};
}

bool PipelinePassRegistry::addModulePass(ModulePassManager &MPM, PipelineInsertionPoint Point,
                                         StringRef Name, const PipelinePassArgs &Args) const {
  const auto *E = find(ModulePasses, Point, Name);
  if (!E)
    return false;
  E->Factory(MPM, Args);
  return true;
}

bool PipelinePassRegistry::addFunctionPass(FunctionPassManager &FPM,
                                           PipelineInsertionPoint Point, StringRef Name,
                                           const PipelinePassArgs &Args) const {
  const auto *E = find(FunctionPasses, Point, Name);
  if (!E)
    return false;
  E->Factory(FPM, Args);
  return true;
}

// Uses the same fallback as the add methods, so the answer fits what they would add at this point.
// The module map is searched first: for a name held in both maps, the module entry decides.
bool PipelinePassRegistry::isStandIn(PipelineInsertionPoint Point, StringRef Name) const {
  if (const auto *E = find(ModulePasses, Point, Name))
    return E->IsStandIn;
  if (const auto *E = find(FunctionPasses, Point, Name))
    return E->IsStandIn;
  return true;
}

PipelinePassRegistry PipelinePassRegistry::withStandIns() {
  PipelinePassRegistry Registry;
  const auto Anywhere = PipelineInsertionPoint::Anywhere;
// CLASS is pasted onto the suffix: a line whose CLASS is Foo adds FooStandIn().
#define MODULE_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                                         \
  Registry.registerModulePass(                                                                \
      NAME, [](ModulePassManager &MPM, const PipelinePassArgs &) { MPM.addPass(CLASS##StandIn()); }, \
      Anywhere, /*IsStandIn=*/true);
#define FUNCTION_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                                       \
  Registry.registerFunctionPass(                                                              \
      NAME, limitedFunctionPassFactory([](const PipelinePassArgs &) { return CLASS##StandIn(); }), \
      Anywhere, /*IsStandIn=*/true);
// The vectoriser's stand-in declines every SIMD loop through the build's
// error hook, as the vectoriser does with a loop it cannot take.
#define FUNCTION_PIPELINE_DECLINING_STAND_IN(CLASS, NAME, FAMILY)                             \
  Registry.registerFunctionPass(                                                              \
      NAME, limitedFunctionPassFactory([](const PipelinePassArgs &Args) {                     \
        return CLASS##StandIn(Args.VecErrorHandler);                                          \
      }),                                                                                     \
      Anywhere, /*IsStandIn=*/true);
// An analysis is not added to a pass manager directly; RequireAnalysisPass makes the pipeline
// compute it at this place. The analysis must be registered with the module analysis manager
// before the pipeline runs.
#define MODULE_ANALYSIS_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                                \
  Registry.registerModulePass(                                                                \
      NAME,                                                                                   \
      [](ModulePassManager &MPM, const PipelinePassArgs &) {                                  \
        MPM.addPass(RequireAnalysisPass<CLASS##StandIn, Module>());                           \
      },                                                                                      \
      Anywhere, /*IsStandIn=*/true);
#include "PipelinePassStandIns.def"
  return Registry;
}

PipelinePassRegistry PipelinePassRegistry::withStandInsFor(ArrayRef<StringRef> Names) {
  static const PipelinePassRegistry StandIns = withStandIns();
  PipelinePassRegistry Registry = getDefault();
  auto replace = [](auto &Map, const auto &StandInMap, StringRef Name) {
    const auto *StandIn = find(StandInMap, PipelineInsertionPoint::Anywhere, Name);
    if (!StandIn)
      return;
    for (auto It = Map.begin(); It != Map.end();) {
      // The successor is taken first because erasing invalidates the iterator to the erased entry.
      // StringMap does not rehash on erase, so Next stays usable.
      auto Next = std::next(It);
      // Drops the name at every point, not just at Anywhere. A remaining "3:lower-subscript" would
      // win over the fallback in find and bring the built pass back for LoopOptAndVPO. The split
      // turns that key into "lower-subscript" for the comparison.
      if (It->getKey().split(':').second == Name)
        Map.erase(It);
      It = Next;
    }
    // Copies the whole entry, mark included, so isStandIn answers true for this name again.
    Map[key(PipelineInsertionPoint::Anywhere, Name)] = *StandIn;
  };
  for (StringRef Name : Names) {
    replace(Registry.ModulePasses, StandIns.ModulePasses, Name);
    replace(Registry.FunctionPasses, StandIns.FunctionPasses, Name);
  }
  return Registry;
}

// The spelling must match the registered names exactly, since withStandInsFor skips a name it does
// not find. The array is static because the returned ArrayRef does not own its elements.
ArrayRef<StringRef> PipelinePassRegistry::getScalarPassNames() {
  static const StringRef Names[] = {"aggressive-speculation", "tbaa-prop",
                                    "cleanup-fakeloads",      "std-container-opt",
                                    "convert-to-subscript",   "lower-subscript",
                                    "loop-opt-marker"};
  return Names;
}

// The lambda runs on the first call, under the thread-safe initialisation C++ gives local statics;
// later calls return the same object. Nothing inside the lambda may call getDefault or
// withStandInsFor, because re-entering the initialisation of a static is undefined behaviour.
const PipelinePassRegistry &PipelinePassRegistry::getDefault() {
  // The passes built so far register here, over their stand-ins: those of
  // the directive-model library by their registered names.
  static const PipelinePassRegistry Registry = [] {
    PipelinePassRegistry Built = withStandIns();
// CREATE_PASS is an expression evaluated each time the factory runs, so it can use TM and Args.
// The void cast avoids an unused-variable warning for entries that do not mention TM, which is
// null unless the caller sets it.
#define MODULE_PASS(NAME, CREATE_PASS)                                                        \
  Built.registerModulePass(NAME, [](ModulePassManager &MPM, const PipelinePassArgs &Args) {   \
    TargetMachine *TM = Args.TM;                                                              \
    (void)TM;                                                                                 \
    MPM.addPass(CREATE_PASS);                                                                 \
  });
// The expression is the return value here, so the lambda's return type is the pass's own type, and
// the wrapper adds that pass under the limiter. The module variant has no limiter step.
#define FUNCTION_PASS(NAME, CREATE_PASS)                                                      \
  Built.registerFunctionPass(NAME, limitedFunctionPassFactory([](const PipelinePassArgs &Args) { \
                               TargetMachine *TM = Args.TM;                                   \
                               (void)TM;                                                      \
                               return CREATE_PASS;                                            \
                             }));
#include "VPOPassRegistry.def"
    // The vectoriser takes what the build tells it: the first flag is
    // OpenCL C++, the second vectorisation at O0 (either makes it required).
    Built.registerFunctionPass("vplan-vec", [](FunctionPassManager &FPM,
                                               const PipelinePassArgs &Args) {
      vpo::VecErrorHandlerTy Hook;
      // The hook stays empty when the build gave no handler. Wrapping an empty handler would yield
      // a hook that tests as set but fails when called. The lambda keeps its own copy of the
      // handler, so it does not depend on the lifetime of Args.
      if (Args.VecErrorHandler)
        Hook = [Mark = Args.VecErrorHandler](Function *F, vpo::VecErrorKind Kind) {
          Mark(*F, static_cast<unsigned>(Kind));
        };
      // The pass is added in one of two ways, which is why this entry does not use
      // limitedFunctionPassFactory: a restricting limiter needs the pass object itself for
      // addLimitedPass, otherwise the vectoriser's own helper adds it. Both ways take the same
      // flags and hook, so a change to these arguments belongs in both branches.
      if (isRestrictingLimiter(Args.Limiter))
        addLimitedPass(FPM, vpo::VPlanDriverLLVMPass(Args.Flag, Args.SecondFlag, Hook),
                       Args.Limiter, Args.SkipLog);
      else
        vpo::addVPlanDriverLLVMPass(FPM, Args.Flag, Args.SecondFlag, Hook);
    });
    // The scalar passes of the default road; the two with a parameter
    // take the pass's flag.
    Built.registerFunctionPass("aggressive-speculation",
                               limitedFunctionPassFactory([](const PipelinePassArgs &Args) {
                                 return AggressiveSpeculationPass(Args.Flag);
                               }));
    // Reads the same Flag field as "aggressive-speculation", although the flag means something
    // different to each pass. A caller that reuses one PipelinePassArgs for both must set the
    // field again in between if the values differ.
    Built.registerFunctionPass("std-container-opt",
                               limitedFunctionPassFactory([](const PipelinePassArgs &Args) {
                                 return StdContainerOptPass(Args.Flag);
                               }));
    // The lambda ignores its arguments, but they still matter: the wrapper takes Limiter and
    // SkipLog from them.
    Built.registerFunctionPass("tbaa-prop", limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return TbaaMDPropagationPass();
                               }));
    Built.registerFunctionPass("cleanup-fakeloads",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return CleanupFakeLoadsPass();
                               }));
    // Its flag switches the region-preference part on.
    Built.registerFunctionPass("zemyx-loop-attrs",
                               limitedFunctionPassFactory([](const PipelinePassArgs &Args) {
                                 return ZemyxLoopAttrsPass(Args.Flag);
                               }));
    // With no point given, the key starts with "0:", and the entry serves each point that has none
    // of its own for this name.
    Built.registerFunctionPass("functionrecognizer",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return FunctionRecognizerPass();
                               }));
    Built.registerFunctionPass("nonltoglobalopt",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return NonLTOGlobalOptPass();
                               }));
    Built.registerFunctionPass("unaligned-nontemporal",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return NontemporalStorePass();
                               }));
    Built.registerFunctionPass("convert-to-subscript",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return ConvertGEPToSubscriptIntrinsicPass();
                               }));
    // The clean-up passes after the loop optimiser.
    Built.registerFunctionPass("loop-carried-cse",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return LoopCarriedCSEPass();
                               }));
    // The order of registration does not set the order of execution. Passes run in the order in
    // which the pipeline builder asks for them by name.
    Built.registerFunctionPass("addsub-reassoc",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return AddSubReassociatePass();
                               }));
    // Directive regions stay refused where the refusing stand-ins refused
    // them: beside the first subscript lowering of every road, or the
    // loop-optimiser marker in its place. The lowering after the loop
    // optimiser follows the marker, which has refused them already.
    auto withDirectiveRefusal = [](auto MakePass) -> FunctionPassFactory {
      // MakePass is captured by value because the returned factory outlives this call. It is
      // invoked anew on each add, so every pipeline gets its own pass object.
      return [MakePass](FunctionPassManager &FPM, const PipelinePassArgs &Args) {
        addLimitedPass(FPM, MakePass(), Args.Limiter, Args.SkipLog);
        // Follows the main pass with the same limiter and log, so both are set to cover the same
        // functions.
        addLimitedPass(FPM, DirectiveRegionLoweringStandIn(), Args.Limiter, Args.SkipLog);
      };
    };
    // Stored as "0:lower-subscript": a request from any point except LoopOptAndVPO gets the
    // lowering and the refusal.
    Built.registerFunctionPass("lower-subscript",
                               withDirectiveRefusal([] { return LowerSubscriptIntrinsicPass(); }));
    Built.registerFunctionPass(
        "lower-subscript",
        limitedFunctionPassFactory([](const PipelinePassArgs &) {
          return LowerSubscriptIntrinsicPass();
        }),
        PipelineInsertionPoint::LoopOptAndVPO);
    // The marker has no entry of its own for LoopOptAndVPO, so a request from there also gets the
    // marker and the refusal as a pair.
    Built.registerFunctionPass("loop-opt-marker",
                               withDirectiveRefusal([] { return LoopOptMarkerPass(); }));
    // The report passes: each returns after an option read while reports
    // are off.
    Built.registerModulePass("zemyx-opt-report-setup",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(OptReportSetupPass());
                             });
    Built.registerModulePass("zemyx-ir-optreport-emitter",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(OptReportEmitterPass());
                             });
    Built.registerModulePass("inlinereportsetup",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(InlineReportSetupPass());
                             });
    // Added directly, without limitedFunctionPassFactory, so Limiter and SkipLog have no effect on
    // it, unlike on most function passes here.
    Built.registerFunctionPass("inlinereportmakecurrent",
                               [](FunctionPassManager &FPM, const PipelinePassArgs &) {
                                 FPM.addPass(InlineReportMakeCurrentPass());
                               });
    Built.registerModulePass("inlinereportemitter",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(InlineReportEmitterPass());
                             });
    // Code the JIT loads dispatches through pointers: it runs no ifunc
    // resolvers.
    Built.registerModulePass("auto-cpu-clone",
                             [](ModulePassManager &MPM, const PipelinePassArgs &Args) {
                               MPM.addPass(AutoCPUClonePass(Args.Flag,
                                                            /*DispatchPointerOnly=*/true));
                             });
    Built.registerModulePass("zemyx-math-libraries-decl",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(ZemyxMathLibrariesDeclarationPass());
                             });
    Built.registerModulePass("data-prefetch-profile-loader",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(DataPrefetchProfileLoaderPass());
                             });
    Built.registerModulePass("unpredictable-profile-loader",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(UnpredictableProfileLoaderPass());
                             });
    // Flag is read when the factory runs, not at registration, so this one entry serves pipelines
    // with different settings.
    Built.registerModulePass("datareordering",
                             [](ModulePassManager &MPM, const PipelinePassArgs &Args) {
                               MPM.addPass(DataReorderingPass(Args.Flag));
                             });
    Built.registerModulePass("recursive-function-memoize",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(RecursiveFunctionMemoizePass());
                             });
    // A function pass among module passes: it has to be requested through addFunctionPass, because
    // addModulePass searches the other map.
    Built.registerFunctionPass("tight-loop-emitter",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return TightLoopEmitterPass();
                               }));
    // The O0 pipeline's level for the passes that ask for it.
    Built.registerModulePass("kelto-opt-level-analysis-init",
                             [](ModulePassManager &MPM, const PipelinePassArgs &Args) {
                               // This name adds two passes, and their order counts: the
                               // initialiser, given the level, runs before the analysis is
                               // required. getSpeedupLevel turns O0 into 0 and O3 into 3, while Os
                               // and Oz both give 2, so the size preference is lost here.
                               MPM.addPass(
                                   KeltoOptLevelAnalysisInit(Args.Level.getSpeedupLevel()));
                               // Forces the analysis to be computed now, so that its result is
                               // cached for later passes until something invalidates it.
                               MPM.addPass(RequireAnalysisPass<KeltoOptLevelAnalysis, Module>());
                             });
    // The flag is the division rewrite; the vectoriser road's instances
    // leave it off.
    Built.registerFunctionPass("replace-with-math-library-functions",
                               limitedFunctionPassFactory([](const PipelinePassArgs &Args) {
                                 return MathLibraryFunctionsReplacementPass(Args.Flag);
                               }));
    Built.registerModulePass("inlineforceinline",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(InlineForceInlinePass());
                             });
    Built.registerModulePass("inlinelists",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(InlineListsPass());
                             });
    // The data-layout road's inlining hints, read by the inliner that
    // follows module simplification's head.
    Built.registerModulePass(
        "dtrans-force-inline-op",
        [](ModulePassManager &MPM, const PipelinePassArgs &) {
          // The key is "1:dtrans-force-inline-op", so this pass answers at ModuleSimplification
          // alone. Other points still fall back to whatever Anywhere holds, which this
          // registration leaves as it was.
          MPM.addPass(dtransOP::DTransForceInlineOPPass());
        },
        PipelineInsertionPoint::ModuleSimplification);
    Built.registerModulePass("arg-noalias-prop",
                             [](ModulePassManager &MPM, const PipelinePassArgs &) {
                               MPM.addPass(ArgNoAliasPropPass());
                             });
    Built.registerFunctionPass("dopevector-constprop",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return DopeVectorConstPropPass();
                               }));
    Built.registerFunctionPass("frem-to-int-rem",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return FremToIntRemPass();
                               }));
    Built.registerFunctionPass("load-coalescing",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return LoadCoalescingPass();
                               }));
    // None of the HIR entries from here on brings another along. The pipeline builder must request
    // each by name, in the order the loop optimiser needs.
    Built.registerFunctionPass("hir-ssa-deconstruction",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return loopopt::HIRSSADeconstructionPass();
                               }));
    Built.registerFunctionPass("hir-temp-cleanup",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return loopopt::HIRTempCleanupPass();
                               }));
    Built.registerFunctionPass("hir-optreport-emitter",
                               limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return loopopt::HIROptReportEmitterPass();
                               }));
    Built.registerFunctionPass("hir-cg", limitedFunctionPassFactory([](const PipelinePassArgs &) {
                                 return loopopt::HIRCodeGenPass();
                               }));
    // Last point at which entries can change. Afterwards the registry is reached through a const
    // reference, and different entries need a copy, as in withStandInsFor.
    return Built;
  }();
  return Registry;
}
