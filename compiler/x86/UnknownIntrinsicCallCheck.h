//===- UnknownIntrinsicCallCheck.h - llvm.* calls no pass lowered -*- C++ -*-===//
//
// LLVM's verifier accepts a declaration of any "llvm." name, and its code
// generator selects a call of a name it does not know as a call of that
// literal symbol, which fails only when the JIT links. Our lowerings match
// such names (complex, matrix and core-type intrinsics); the last IR pass
// before instruction selection fails the build for every call of an
// "llvm." name that LLVM does not know and that is still there, naming it
// and its function.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_UNKNOWNINTRINSICCALLCHECK_H
#define ZEMYX_X86_UNKNOWNINTRINSICCALLCHECK_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class FunctionPass;
class PassRegistry;

class UnknownIntrinsicCallCheckPass : public PassInfoMixin<UnknownIntrinsicCallCheckPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

  /// Reports every such call of `F`; returns how many there were.
  static unsigned check(const Function &F);
};

FunctionPass *createUnknownIntrinsicCallCheckPass();
void initializeUnknownIntrinsicCallCheckLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_UNKNOWNINTRINSICCALLCHECK_H
