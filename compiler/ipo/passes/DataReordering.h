//===- DataReordering.h - Sections named by data heat -----------*- C++ -*-===//
//
// Places global variables in sections whose names encode their profile heat
// (accesses per byte) in fixed-width hexadecimal, so that a linker sorting
// sections by name groups hot data together.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_DATAREORDERING_H
#define ZEMYX_IPO_PASSES_DATAREORDERING_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class DataReorderingPass : public PassInfoMixin<DataReorderingPass> {
public:
  /// `GlobalMode`: globals of every linkage, not only internal ones.
  explicit DataReorderingPass(bool GlobalMode = false) : GlobalMode(GlobalMode) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  bool GlobalMode;
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_DATAREORDERING_H
