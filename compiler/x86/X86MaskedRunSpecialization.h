//===- X86MaskedRunSpecialization.h - Masked runs chosen at run time -*- C++ -*-===//
//
// A masked store to local memory in a loop does not forward its data to a
// later load: a tree reduction whose rounds halve the active lanes waits on
// every round's store. Where the mask is known, the X86 instruction combine
// makes such accesses plain accesses of their run of lanes; this pass does
// the same where the mask is a run-time value. The stretch of a block from
// the first to the last masked access under one run-time mask (holding a
// store to local memory) runs in one copy per mask value that sets a leading
// run of a power of two lanes, the mask a constant there and each access
// plain, and in the original copy for every other value. Lanes outside the
// mask are never touched in any copy.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86MASKEDRUNSPECIALIZATION_H
#define ZEMYX_X86_X86MASKEDRUNSPECIALIZATION_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class FunctionPass;
class LoopInfo;
class PassRegistry;

/// Specialises the stretches of `F` as described above; whether it changed
/// anything (then the CFG changed too).
bool specializeMaskedRuns(Function &F, const LoopInfo &LI);

class X86MaskedRunSpecializationPass : public PassInfoMixin<X86MaskedRunSpecializationPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
};

FunctionPass *createX86MaskedRunSpecializationLegacyPass();
void initializeX86MaskedRunSpecializationLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86MASKEDRUNSPECIALIZATION_H
