//===- LoopOptRegistry.cpp - Registering the loop-optimiser passes --------===//

#include "LoopOptRegistry.h"

#include "codegen/HIRCodeGen.h"
#include "dd/HIRDDAnalysis.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIROptReportEmitter.h"
#include "framework/HIRTempCleanup.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRSSADeconstruction.h"

#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"
#include "llvm/Support/Debug.h"

using namespace llvm;
using namespace llvm::loopopt;

// Hooks the passes listed in LoopOptPassRegistry.def into a PassBuilder by expanding that list
// several times under different macro definitions. The first expansion maps class names to
// pipeline names, the second registers the analyses with a function analysis manager, and the
// third matches names in a pipeline string. The last two run later, inside callbacks.
void llvm::registerLoopOptPasses(PassBuilder &PB, TargetMachine *TM) {
  (void)TM;
  // A builder may have no instrumentation callbacks; then just the class-to-name mapping is
  // skipped.
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks()) {
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS)                                   \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#include "LoopOptPassRegistry.def"
  }
  PB.registerAnalysisRegistrationCallback([](FunctionAnalysisManager &FAM) {
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS)                                   \
  FAM.registerPass([] { return CREATE_PASS; });
#include "LoopOptPassRegistry.def"
  });
  PB.registerPipelineParsingCallback(
      [](StringRef Name, FunctionPassManager &FPM, ArrayRef<PassBuilder::PipelineElement>) {
// An analysis is not added to a pipeline itself; its name is accepted here only in the form that
// invalidates its cached result.
#define FUNCTION_ANALYSIS(NAME, CREATE_PASS)                                   \
  if (Name == "invalidate<" NAME ">") {                                        \
    FPM.addPass(InvalidateAnalysisPass<std::remove_reference_t<decltype(CREATE_PASS)>>()); \
    return true;                                                               \
  }
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  if (Name == NAME) {                                                          \
    FPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "LoopOptPassRegistry.def"
        // False means that the name is not one of these passes, which leaves the builder free to
        // try other parsers.
        return false;
      });
}
