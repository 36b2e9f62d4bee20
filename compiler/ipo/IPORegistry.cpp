//===- IPORegistry.cpp - Registering the interprocedural passes -----------===//

#include "IPORegistry.h"

#include "DTransWholeProgramAnswers.h"
#include "andersen/AndersensAA.h"
#include "andersen/AndersensFunctionAA.h"
#include "andersen/StdContainerAA.h"
#include "DopeVectorTypeInfo.h"
#include "analyses/ArrayUse.h"
#include "analyses/FPValueRange.h"
#include "analyses/IPCloningAnalysis.h"
#include "analyses/KeltoOptLevel.h"
#include "analyses/PartialInlineCandidates.h"
#include "analyses/PtrElementTypeInference.h"
#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"
#include "inline_heuristics/ZemyxInlineAdvisor.h"
#include "inline_report/InlineOptReport.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineReportEmitterPass.h"
#include "inline_report/InlineReportSetupPass.h"
#include "passes/AutoCPUClone.h"
#include "passes/DataPrefetchProfileLoader.h"
#include "passes/DataReordering.h"
#include "passes/DopeVectorConstProp.h"
#include "passes/FremToIntRem.h"
#include "passes/RecursiveFunctionMemoize.h"
#include "passes/UnpredictableProfileLoader.h"
#include "passes/ZemyxMathLibrariesDeclaration.h"
#include "passes/ArgNoAliasProp.h"
#include "passes/InlineLists.h"
#include "passes/LoadCoalescing.h"
#include "passes/MathLibraryFunctionsReplacement.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/InlineAdvisor.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"

using namespace llvm;

void llvm::registerIPOPasses(PassBuilder &PB, TargetMachine *TM) {
  registerIPOPasses(PB, TM, TargetSettings());
}

void llvm::registerIPOPasses(PassBuilder &PB, TargetMachine *TM,
                             const TargetSettings &Settings) {
  (void)TM;
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks()) {
    PIC->addClassToPassName(TargetSettingsAnalysis::name(), "zemyx-target-settings");
    PIC->addClassToPassName(InlineReportMakeCurrentPass::name(), "inlinereportmakecurrent");
    PIC->addClassToPassName(InlineReportEmitterPass::name(), "inlinereportemitter");
    PIC->addClassToPassName(PtrElementTypePrinterPass::name(), "print<zemyx-ptr-element-type>");
    PIC->addClassToPassName(PartialInlineCandidatesPrinterPass::name(),
                            "print<partial-inline-candidates>");
    PIC->addClassToPassName(IPCloningCandidatesPrinterPass::name(),
                            "print<ip-cloning-candidates>");
    PIC->addClassToPassName(InlineReportSetupPass::name(), "inlinereportsetup");
    PIC->addClassToPassName(AutoCPUClonePass::name(), "auto-cpu-clone");
    PIC->addClassToPassName(RecursiveFunctionMemoizePass::name(), "recursive-function-memoize");
    PIC->addClassToPassName(DataReorderingPass::name(), "datareordering");
    PIC->addClassToPassName(ZemyxMathLibrariesDeclarationPass::name(),
                            "zemyx-math-libraries-decl");
    PIC->addClassToPassName(MathLibraryFunctionsReplacementPass::name(),
                            "replace-with-math-library-functions");
    PIC->addClassToPassName(LoadCoalescingPass::name(), "load-coalescing");
    PIC->addClassToPassName(ArgNoAliasPropPass::name(), "arg-noalias-prop");
    PIC->addClassToPassName(InlineListsPass::name(), "inlinelists");
    PIC->addClassToPassName(InlineForceInlinePass::name(), "inlineforceinline");
    PIC->addClassToPassName(FremToIntRemPass::name(), "frem-to-int-rem");
    PIC->addClassToPassName(DopeVectorConstPropPass::name(), "dopevectorconstprop");
    PIC->addClassToPassName(DataPrefetchProfileLoaderPass::name(),
                            "data-prefetch-profile-loader");
    PIC->addClassToPassName(UnpredictableProfileLoaderPass::name(),
                            "unpredictable-profile-loader");
    PIC->addClassToPassName(FPValueRangePrinterPass::name(), "print<fp-value-range>");
    registerAlwaysInlinerLoopReportGuard(*PIC);
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS)                                   \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#include "IPOPassRegistry.def"
  }

  PB.registerAnalysisRegistrationCallback([Settings](ModuleAnalysisManager &MAM) {
    MAM.registerPass([Settings] { return TargetSettingsAnalysis(Settings); });
    // Every inliner of the pipelines asks our advisor.
    MAM.registerPass([] { return PluginInlineAdvisorAnalysis(createZemyxInlineAdvisor); });
    // The data-layout safety analysis reads its two whole-program answers
    // from ours.
    MAM.registerPass([] {
      return dtransOP::DTransWholeProgramAnswersAnalysis(
          WholeProgramAnalysis::ID(), [](Module &M, ModuleAnalysisManager &MAM) {
            const WholeProgramInfo &WP = MAM.getResult<WholeProgramAnalysis>(M);
            return dtransOP::WholeProgramAnswers{WP.isWholeProgramSafe(),
                                                 WP.isLibVHQAllowedEverywhere()};
          });
    });
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  MAM.registerPass([] { return CREATE_PASS; });
#include "IPOPassRegistry.def"
  });
  PB.registerAnalysisRegistrationCallback([](FunctionAnalysisManager &FAM) {
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS)                                   \
  FAM.registerPass([] { return CREATE_PASS; });
#include "IPOPassRegistry.def"
  });

  // "-aa-pipeline=...,anders-aa": the module result joins while cached;
  // "std-container-alias" is a function result.
  PB.registerParseAACallback([](StringRef Name, AAManager &AA) {
    if (Name == "std-container-alias") {
      AA.registerFunctionAnalysis<StdContainerAA>();
      return true;
    }
    if (Name != "anders-aa")
      return false;
    registerAndersensAliasAnalysis(AA);
    return true;
  });

  PB.registerPipelineParsingCallback(
      [](StringRef Name, ModulePassManager &MPM, ArrayRef<PassBuilder::PipelineElement>) {
        if (Name == "inlinereportemitter") {
          MPM.addPass(InlineReportEmitterPass());
          return true;
        }
        if (Name == "inlinereportsetup") {
          MPM.addPass(InlineReportSetupPass());
          return true;
        }
        if (Name == "inlinelists") {
          MPM.addPass(InlineListsPass());
          return true;
        }
        if (Name == "inlineforceinline") {
          MPM.addPass(InlineForceInlinePass());
          return true;
        }
        if (Name == "arg-noalias-prop") {
          MPM.addPass(ArgNoAliasPropPass());
          return true;
        }
        if (Name == "require<anders-aa>") {
          MPM.addPass(RequireAndersensAAPass());
          return true;
        }
        // The initialisation pass keeps the level of a pipeline string: 2.
        // The pipeline extensions name it "kelto-opt-level-analysis-init".
        if (Name == "kxq-module-opt-level-init" || Name == "kxq-opt-level-init" ||
            Name == "kelto-opt-level-analysis-init") {
          MPM.addPass(KeltoOptLevelAnalysisInit(2));
          return true;
        }
        if (Name == "require<kxq-module-opt-level>") {
          MPM.addPass(RequireAnalysisPass<KeltoOptLevelAnalysis, Module>());
          return true;
        }
        if (Name == "invalidate<anders-aa>") {
          MPM.addPass(InvalidateAnalysisPass<AndersensAA>());
          return true;
        }
        if (Name == "print<zemyx-ptr-element-type>") {
          MPM.addPass(PtrElementTypePrinterPass(errs()));
          return true;
        }
        if (Name == "print<partial-inline-candidates>") {
          MPM.addPass(PartialInlineCandidatesPrinterPass(errs()));
          return true;
        }
        if (Name == "print<ip-cloning-candidates>") {
          MPM.addPass(IPCloningCandidatesPrinterPass(errs()));
          return true;
        }
        if (Name == "require<zemyx-target-settings>") {
          MPM.addPass(RequireAnalysisPass<TargetSettingsAnalysis, Module>());
          return true;
        }
        // "auto-cpu-clone<vector-variants;dispatch-pointer>": the mode and
        // the dispatcher form code loaded by the JIT needs.
        if (Name.consume_front("auto-cpu-clone")) {
          bool VectorVariants = false;
          bool DispatchPointer = false;
          if (!Name.empty()) {
            if (!Name.consume_front("<") || !Name.consume_back(">"))
              return false;
            SmallVector<StringRef, 2> Params;
            Name.split(Params, ';');
            for (StringRef Param : Params) {
              if (Param == "vector-variants")
                VectorVariants = true;
              else if (Param == "dispatch-pointer")
                DispatchPointer = true;
              else
                return false;
            }
          }
          MPM.addPass(AutoCPUClonePass(VectorVariants, DispatchPointer));
          return true;
        }
        if (Name == "zemyx-math-libraries-decl") {
          MPM.addPass(ZemyxMathLibrariesDeclarationPass());
          return true;
        }
        if (Name == "data-prefetch-profile-loader") {
          MPM.addPass(DataPrefetchProfileLoaderPass());
          return true;
        }
        if (Name == "unpredictable-profile-loader") {
          MPM.addPass(UnpredictableProfileLoaderPass());
          return true;
        }
        if (Name == "datareordering") {
          MPM.addPass(DataReorderingPass());
          return true;
        }
        if (Name == "recursive-function-memoize") {
          MPM.addPass(RecursiveFunctionMemoizePass());
          return true;
        }
        if (Name == "require<dopevectortype>") {
          MPM.addPass(RequireAnalysisPass<DopeVectorTypeAnalysis, Module>());
          return true;
        }
        if (Name == "require<wholeprogram>") {
          MPM.addPass(RequireAnalysisPass<WholeProgramAnalysis, Module>());
          return true;
        }
        if (Name == "invalidate<wholeprogram>") {
          MPM.addPass(InvalidateAnalysisPass<WholeProgramAnalysis>());
          return true;
        }
        return false;
      });
  PB.registerPipelineParsingCallback(
      [](StringRef Name, FunctionPassManager &FPM, ArrayRef<PassBuilder::PipelineElement>) {
        // The kernel pipelines' form, with the division rewrite; the
        // vectoriser road's form has it off.
        if (Name == "replace-with-math-library-functions") {
          FPM.addPass(MathLibraryFunctionsReplacementPass(/*ReplaceDivRem=*/true));
          return true;
        }
        if (Name == "load-coalescing") {
          FPM.addPass(LoadCoalescingPass());
          return true;
        }
        // Also under the name the kernel pipelines give it, which would
        // otherwise parse as its stand-in.
        if (Name == "dopevectorconstprop" || Name == "dopevector-constprop") {
          FPM.addPass(DopeVectorConstPropPass());
          return true;
        }
        if (Name == "frem-to-int-rem") {
          FPM.addPass(FremToIntRemPass());
          return true;
        }
        if (Name == "print<fp-value-range>") {
          FPM.addPass(FPValueRangePrinterPass(errs()));
          return true;
        }
        if (Name == "replace-with-math-library-functions<no-div-rem>") {
          FPM.addPass(MathLibraryFunctionsReplacementPass(/*ReplaceDivRem=*/false));
          return true;
        }
        if (Name != "inlinereportmakecurrent")
          return false;
        FPM.addPass(InlineReportMakeCurrentPass());
        return true;
      });
}
