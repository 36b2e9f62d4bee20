//===- FremToIntRem.h - Integer remainders of integral values ---*- C++ -*-===//
//
// A floating-point remainder of two integral values whose ranges fit in
// 64-bit signed integers, cannot be NaN or infinite and whose divisor cannot
// be zero is computed exactly by the integer remainder of the converted
// values. The sign of a zero result is restored from the dividend unless
// the remainder ignores signed zeros.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_FREMTOINTREM_H
#define ZEMYX_IPO_PASSES_FREMTOINTREM_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "frem-to-int-rem"
class FremToIntRemPass : public PassInfoMixin<FremToIntRemPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_FREMTOINTREM_H
