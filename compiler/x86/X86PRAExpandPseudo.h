//===- X86PRAExpandPseudo.h - Mask constants through a general register -*- C++ -*-===//
//
// "x86-pra-pseudo": before register allocation, the mask-register constants
// of instruction selection become a move of the immediate into a general
// register and a KMOV from it. LLVM 22 selects every all-ones mask (the
// mask of an unmasked gather or scatter, for one) as a KSET1 pseudo, which
// it expands after allocation into KXNOR of an undefined k0 with itself.
// Some processors do not treat that KXNOR as independent of k0's last
// writer, so a loop whose mask work lands in k0 makes each gather wait for
// the previous iteration's masks. A move of an immediate depends on
// nothing.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86PRAEXPANDPSEUDO_H
#define ZEMYX_X86_X86PRAEXPANDPSEUDO_H

#include "llvm/CodeGen/MachinePassManager.h"

namespace llvm {

class FunctionPass;
class PassRegistry;

class X86PRAExpandPseudoPass : public PassInfoMixin<X86PRAExpandPseudoPass> {
public:
  PreservedAnalyses run(MachineFunction &MF, MachineFunctionAnalysisManager &MFAM);
};

FunctionPass *createX86PRAExpandPseudoLegacy();
void initializeX86PRAExpandPseudoLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86PRAEXPANDPSEUDO_H
