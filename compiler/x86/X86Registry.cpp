//===- X86Registry.cpp - Registering the X86 IR passes --------------------===//

#include "X86Registry.h"

#include "FoldLoadsToGather.h"
#include "UnknownIntrinsicCallCheck.h"
#include "X86Gather2LoadPermute.h"
#include "X86LowerMatrixIntrinsics.h"
#include "X86MaskedRunSpecialization.h"
#include "X86PreISelIntrinsicLowering.h"
#include "Zemyx_X86InstCombine.h"

#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"

using namespace llvm;

// Makes the IR passes listed in X86PassRegistry.def known to a PassBuilder by including that list
// three times under different macros. The first expansion, made only when the builder has
// instrumentation callbacks, ties pass classes to their textual names. The other two become chains
// of name comparisons inside a module callback and a function callback, each of which adds the
// matching pass to the manager it was handed.
void llvm::registerX86Passes(PassBuilder &PB, TargetMachine *TM) {
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks()) {
// decltype leaves the creating expression unevaluated, so no pass is built for this mapping.
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#include "X86PassRegistry.def"
  }
  PB.registerPipelineParsingCallback(
      [](StringRef Name, ModulePassManager &MPM, ArrayRef<PassBuilder::PipelineElement>) {
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  if (Name == NAME) {                                                          \
    MPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "X86PassRegistry.def"
        // False tells the parser that the name is not in this list, so it can go on to other
        // callbacks.
        return false;
      });
  // The pointer itself is captured, so a non-null machine must outlive the pipeline parsing done
  // through `PB`.
  PB.registerPipelineParsingCallback(
      [TM](StringRef Name, FunctionPassManager &FPM, ArrayRef<PassBuilder::PipelineElement>) {
#define FUNCTION_PASS(NAME, CREATE_PASS)                                       \
  if (Name == NAME) {                                                          \
    FPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#include "X86PassRegistry.def"
        return false;
      });
}
