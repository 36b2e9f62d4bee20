//===- ScalarRegistry.cpp - Registering the scalar passes -----------------===//

#include "ScalarRegistry.h"

#include "LoopOptMarkerPass.h"
#include "OptReportEmitterPass.h"
#include "OptReportSetupPass.h"
#include "TbaaMDPropagation.h"
#include "Zemyx_AddSubReassociate.h"
#include "Zemyx_AggressiveSpeculation.h"
#include "Zemyx_CloneUtils.h"
#include "Zemyx_FunctionRecognizer.h"
#include "Zemyx_GlobalOpt.h"
#include "Zemyx_IVSplit.h"
#include "Zemyx_LoopAttrs.h"
#include "Zemyx_LoopCarriedCSE.h"
#include "Zemyx_LowerSubscriptIntrinsic.h"
#include "Zemyx_NontemporalStore.h"
#include "Zemyx_StdContainerOpt.h"
#include "Zemyx_TightLoopEmitter.h"
#include "codegen/ExpandComplex.h"
#include "mathlib/FPBuiltinFnSelection.h"
#include "mathlib/MapIntrinToUvk.h"
#include "mathlib/MathLibraryCatalogue.h"
#include "mathlib/UnloweredMathCallCheck.h"
#include "mathlib/Zemyx_X86TransformToLibmSinCosCall.h"

#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Expands one list of passes, ScalarPassRegistry.def, three times under different macros, so that
// the names for printing and for parsing come from the same entries. The first expansion maps
// class names to pass names. The other two sit inside callbacks that PB keeps and calls later,
// when it has to resolve a name in a pipeline string; registration itself adds nothing to a
// pipeline.
void llvm::registerScalarPasses(PassBuilder &PB, TargetMachine *TM) {
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks()) {
// CREATE_PASS stands inside decltype and is not evaluated: only its type is needed, and no pass is
// built.
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_PASS_WITH_PARAMS(NAME, CLASS, CREATE_PASS, PARSER, PARAMS)    \
  PIC->addClassToPassName(decltype(CREATE_PASS(false))::name(), NAME);
#include "ScalarPassRegistry.def"
    PIC->addClassToPassName(LoopOptMarkerPass::name(), "loop-opt-marker");
    registerRecProgressionTailCallSkip(*PIC);
  }
  // TM is captured by value because the callback runs after this function has returned.
  PB.registerPipelineParsingCallback(
      [TM](StringRef Name, ModulePassManager &MPM, ArrayRef<PassBuilder::PipelineElement>) {
        (void)TM;
        (void)MPM;
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  if (Name == NAME) {                                                          \
    MPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "ScalarPassRegistry.def"
        // No entry matched: false lets PassBuilder try other callbacks before it rejects the name.
        return false;
      });
  PB.registerPipelineParsingCallback(
      [TM](StringRef Name, FunctionPassManager &FPM, ArrayRef<PassBuilder::PipelineElement>) {
        (void)TM;
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  if (Name == NAME) {                                                          \
    FPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
// Accepts the bare name as well as one with parameters: for a NAME of foo, foo followed by x in
// angle brackets hands x to PARSER, and plain foo hands it an empty string. On failure toString
// consumes the error, which LLVM requires of an Error before it is destroyed, and the text is
// printed because the callback can return only a bool.
#define FUNCTION_PASS_WITH_PARAMS(NAME, CLASS, CREATE_PASS, PARSER, PARAMS)    \
  if (PassBuilder::checkParametrizedPassName(Name, NAME)) {                    \
    auto Params = PassBuilder::parsePassParameters(PARSER, Name, NAME);        \
    if (!Params) {                                                             \
      errs() << toString(Params.takeError()) << "\n";                          \
      return false;                                                            \
    }                                                                          \
    FPM.addPass(CREATE_PASS(*Params));                                         \
    return true;                                                               \
  }
#include "ScalarPassRegistry.def"
        return false;
      });
}
