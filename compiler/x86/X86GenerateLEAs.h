//===- X86GenerateLEAs.h - LEAs for addresses differing in displacement -*- C++ -*-===//
//
// "x86-generate-lea-opt": in a block, memory instructions whose addresses
// share base, scale, index and segment and differ only in displacement get
// an LEA of their full address each when the group is large enough to save
// code bytes or address-generation port pressure; LLVM's LEA optimisation,
// which runs next, merges the LEAs into one, so the members address one
// register plus a small displacement.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86GENERATELEAS_H
#define ZEMYX_X86_X86GENERATELEAS_H

#include "llvm/CodeGen/MachinePassManager.h"

namespace llvm {

class FunctionPass;
class PassRegistry;

class GenerateLEAPass : public PassInfoMixin<GenerateLEAPass> {
public:
  PreservedAnalyses run(MachineFunction &MF, MachineFunctionAnalysisManager &MFAM);
};

FunctionPass *createX86GenerateLEAsLegacy();
void initializeGenerateLEALegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86GENERATELEAS_H
