//===- RecursiveFunctionMemoize.h - Caches for tree recursion ---*- C++ -*-===//
//
// Small pure functions of one integer argument that call themselves at
// least twice get a per-call cache of results: each top-level call clears a
// direct-mapped cache on its stack and runs a copy of the body that looks
// every argument up before computing it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_RECURSIVEFUNCTIONMEMOIZE_H
#define ZEMYX_IPO_PASSES_RECURSIVEFUNCTIONMEMOIZE_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class RecursiveFunctionMemoizePass : public PassInfoMixin<RecursiveFunctionMemoizePass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_RECURSIVEFUNCTIONMEMOIZE_H
