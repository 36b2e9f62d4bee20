//===- X86GlobalFMA.h - Global FMA on X86 machine code ----------*- C++ -*-===//
//
// "global-fma" (legacy) / "x86-global-fma": for functions whose add,
// subtract, multiply and FMA instructions carry all fast-math flags,
// rewrites each block's trees of them into the cheapest equivalent DAG of
// the pattern table, in machine SSA form after machine sinking.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86GLOBALFMA_H
#define ZEMYX_X86_X86GLOBALFMA_H

#include "llvm/CodeGen/MachinePassManager.h"

namespace llvm {

class FunctionPass;
class PassRegistry;

class X86GlobalFMAPass : public PassInfoMixin<X86GlobalFMAPass> {
public:
  PreservedAnalyses run(MachineFunction &MF, MachineFunctionAnalysisManager &MFAM);
};

FunctionPass *createX86GlobalFMALegacyPass();
void initializeX86GlobalFMALegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86GLOBALFMA_H
