//===- VPORegistry.cpp - Registering the directive-model passes -----------===//

#include "VPORegistry.h"

#include "Zemyx_DebugPass.h"
#include "Transforms/VPOCFGRestructuringPass.h"
#include "Transforms/VPOCFGSimplifyPass.h"
#include "Transforms/VPODirectiveCleanupPass.h"
#include "VecClone/VecClonePass.h"

#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"

using namespace llvm;

void llvm::registerVPOPasses(PassBuilder &PB, TargetMachine *TM) {
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks()) {
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#include "VPOPassRegistry.def"
  }
  PB.registerPipelineParsingCallback(
      [TM](StringRef Name, ModulePassManager &MPM,
           ArrayRef<PassBuilder::PipelineElement>) {
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  if (Name == NAME) {                                                          \
    MPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "VPOPassRegistry.def"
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
#include "VPOPassRegistry.def"
        return false;
      });
}
