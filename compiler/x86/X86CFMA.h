//===- X86CFMA.h - Splitting chains of complex half FMAs ---------*- C++ -*-===//
//
// "x86-cfma": a serial chain of half-precision complex multiply-adds, each
// accumulating into the previous one, becomes two interleaved chains (the
// odd links start from zero) joined by one packed half add, halving the
// chain's latency. It reassociates, so only links with every fast-math flag
// take part.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86CFMA_H
#define ZEMYX_X86_X86CFMA_H

#include "llvm/CodeGen/MachinePassManager.h"

namespace llvm {

class FunctionPass;
class PassRegistry;

class X86CFMAPass : public PassInfoMixin<X86CFMAPass> {
public:
  PreservedAnalyses run(MachineFunction &MF, MachineFunctionAnalysisManager &MFAM);
};

FunctionPass *createX86CFMALegacyPass();
void initializeX86CFMALegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86CFMA_H
