//===- Zemyx_GlobalOpt.h - Function-local globals to stack slots -*- C++ -*-===//
//
// NonLTOGlobalOptPass ("nonltoglobalopt") turns an internal global that only
// one function accesses, and whose every read that function's own writes
// precede, into a stack slot of that function, so that memory-to-register
// promotion can keep it in a register. The points-to analysis must say the
// global does not escape (without its cached result nothing is promoted),
// and the function must not be re-entered while the value lives in the
// slot.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_GLOBALOPT_H
#define ZEMYX_SCALAR_ZEMYX_GLOBALOPT_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class NonLTOGlobalOptPass : public PassInfoMixin<NonLTOGlobalOptPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
};

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_GLOBALOPT_H
