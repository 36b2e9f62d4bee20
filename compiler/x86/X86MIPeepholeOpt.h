//===- X86MIPeepholeOpt.h - Narrowing stack loads for store forwarding -*- C++ -*-===//
//
// "x86-mi-peephole-opt": a 32- or 64-bit load from a stack slot that reads
// past the end of a narrower earlier store to the slot defeats store-to-load
// forwarding. When every use of the loaded value needs only its low 16
// bits, the load becomes a zero-extending 16-bit load of the same address,
// which the store covers.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86MIPEEPHOLEOPT_H
#define ZEMYX_X86_X86MIPEEPHOLEOPT_H

#include "llvm/CodeGen/MachinePassManager.h"

namespace llvm {

class FunctionPass;
class PassRegistry;

class X86MIPeepholeOptPass : public PassInfoMixin<X86MIPeepholeOptPass> {
public:
  PreservedAnalyses run(MachineFunction &MF, MachineFunctionAnalysisManager &MFAM);
};

FunctionPass *createX86MIPeepholeOptLegacyPass();
void initializeX86MIPeepholeOptLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86MIPEEPHOLEOPT_H
