//===- VPORegistry.cpp - Registering the directive-model passes -----------===//

#include "VPORegistry.h"

#include "Zemyx_DebugPass.h"
#include "Analysis/WRegionCollection.h"
#include "Analysis/WRegionInfo.h"
#include "Transforms/PragmaOmpOrderedSimdExtractPass.h"
#include "Transforms/PragmaOmpSimdIfPass.h"
#include "Transforms/TablePickUnswitchPass.h"
#include "Transforms/VPOCFGRestructuringPass.h"
#include "Transforms/VPOCFGSimplifyPass.h"
#include "Transforms/VPODirectiveCleanupPass.h"
#include "Transforms/UpdateCallAttrs.h"
#include "Transforms/Zemyx_SYCLKernelVecClone.h"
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

#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Makes passes reachable by name in `PB`. The list VPOPassRegistry.def is included once for each
// purpose, with its macros defined to suit: class-to-name mapping, analysis registration, and the
// parsing of module and of function pipelines. The two SYCL kernel passes are added by hand, so
// their name strings appear both in the mapping and in the module parser. No pass runs here: the
// callbacks are kept by `PB` and called later, which is why they hold copies of `TM` and `ISA`.
void llvm::registerVPOPasses(PassBuilder &PB, TargetMachine *TM, VFISAKind ISA) {
  // Without instrumentation callbacks only the name mapping is skipped; the registrations further
  // down happen either way.
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks()) {
// `decltype` reads the class off the creating expression without evaluating it, so no pass is
// built just to learn its name.
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS)                                   \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#include "VPOPassRegistry.def"
    PIC->addClassToPassName(SYCLKernelVecClonePass::name(), "sycl-kernel-vec-clone");
    PIC->addClassToPassName(UpdateCallAttrs::name(), "sycl-kernel-update-call-attrs");
  }
  PB.registerAnalysisRegistrationCallback([](FunctionAnalysisManager &FAM) {
// The builder lambda lets the manager create the analysis only when none of that class is
// registered yet. Neither lambda captures anything, so an analysis entry's creating expression
// cannot use `TM`.
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS) FAM.registerPass([] { return CREATE_PASS; });
#include "VPOPassRegistry.def"
  });
  PB.registerPipelineParsingCallback(
      [TM, ISA](StringRef Name, ModulePassManager &MPM,
           ArrayRef<PassBuilder::PipelineElement>) {
        // The kernel cloner: the built-in table comes from "sycl-vect-info".
        if (Name == "sycl-kernel-vec-clone") {
          MPM.addPass(SYCLKernelVecClonePass({}, ISA));
          return true;
        }
        if (Name == "sycl-kernel-update-call-attrs") {
          MPM.addPass(UpdateCallAttrs());
          return true;
        }
// Each list entry becomes one name test, tried in list order; returning true tells the pass
// builder that the name was handled.
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  if (Name == NAME) {                                                          \
    MPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "VPOPassRegistry.def"
        // False leaves the name to the other parsing callbacks.
        return false;
      });
  PB.registerPipelineParsingCallback(
      [TM](StringRef Name, FunctionPassManager &FPM,
           ArrayRef<PassBuilder::PipelineElement>) {
        (void)TM;
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  if (Name == NAME) {                                                          \
    FPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
// Adjacent string literals join, so an analysis listed as "x" answers to "require<x>", which
// computes it, and to "invalidate<x>", which drops its cached result.
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS)                                   \
  if (Name == "require<" NAME ">") {                                           \
    FPM.addPass(RequireAnalysisPass<decltype(CREATE_PASS), Function>());       \
    return true;                                                               \
  }                                                                            \
  if (Name == "invalidate<" NAME ">") {                                        \
    FPM.addPass(InvalidateAnalysisPass<decltype(CREATE_PASS)>());              \
    return true;                                                               \
  }
#include "VPOPassRegistry.def"
        return false;
      });
}
