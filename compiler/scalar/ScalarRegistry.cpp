//===- ScalarRegistry.cpp - Registering the scalar passes -----------------===//

#include "ScalarRegistry.h"

#include "mathlib/FPBuiltinFnSelection.h"
#include "mathlib/MapIntrinToUvk.h"
#include "mathlib/MathLibraryCatalogue.h"
#include "mathlib/UnloweredMathCallCheck.h"
#include "mathlib/Zemyx_X86TransformToLibmSinCosCall.h"

#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"

using namespace llvm;

void llvm::registerScalarPasses(PassBuilder &PB, TargetMachine *TM) {
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks()) {
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#include "ScalarPassRegistry.def"
  }
  PB.registerPipelineParsingCallback(
      [TM](StringRef Name, ModulePassManager &MPM,
           ArrayRef<PassBuilder::PipelineElement>) {
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  if (Name == NAME) {                                                          \
    MPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "ScalarPassRegistry.def"
        return false;
      });
  PB.registerPipelineParsingCallback(
      [TM](StringRef Name, FunctionPassManager &FPM,
           ArrayRef<PassBuilder::PipelineElement>) {
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  if (Name == NAME) {                                                          \
    FPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "ScalarPassRegistry.def"
        return false;
      });
}
