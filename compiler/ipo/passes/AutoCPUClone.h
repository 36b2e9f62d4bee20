//===- AutoCPUClone.h - Processor-dispatch multiversioning ------*- C++ -*-===//
//
// Functions that request processor dispatch in their metadata get one clone
// per requested processor and one "generic" clone; the function becomes a
// dispatcher (an ifunc, or a pointer filled by a constructor) that picks
// the best clone for the processor the program runs on.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_AUTOCPUCLONE_H
#define ZEMYX_IPO_PASSES_AUTOCPUCLONE_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class AutoCPUClonePass : public PassInfoMixin<AutoCPUClonePass> {
public:
  /// `GenerateVectorVariants`: requests come from the SIMD variants'
  /// "llvm.vec.auto.cpu.dispatch" instead of "llvm.auto.cpu.dispatch".
  /// `DispatchPointerOnly`: every dispatcher takes the dispatch-pointer form
  /// (the form code loaded by the JIT can use).
  explicit AutoCPUClonePass(bool GenerateVectorVariants = false,
                            bool DispatchPointerOnly = false);

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  bool GenerateVectorVariants;
  bool DispatchPointerOnly;
};

class Function;

/// A clone that processor dispatch made for a processor other than
/// "generic": it must keep its processor attributes through code generation,
/// since the dispatcher chooses it only where the processor has them.
bool isTargetSpecificClone(const Function &F);

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_AUTOCPUCLONE_H
