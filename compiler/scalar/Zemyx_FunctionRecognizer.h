//===- Zemyx_FunctionRecognizer.h - Marks of well-known routines -*- C++ -*-===//
//
// FunctionRecognizerPass ("functionrecognizer") recognises a few library
// routines by the exact shape of their IR and marks them with string
// function attributes for later interprocedural work: a floor/ceil rounding
// helper ("is-round-helper") and the pieces of a classic quicksort library
// (comparison callback "is-qsort-compare", median-of-three helper
// "is-qsort-med3", block swap helper "is-qsort-swapfunc", and the sort
// routine "is-qsort-sort-routine", with "must-be-qsort-swapfunc" and
// "must-be-qsort-med3" on the helpers it calls). Calls through the
// comparison argument of a recognised median-of-three helper or sort
// routine get the call-site mark "must-be-qsort-compare". The pass only
// adds attributes.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_FUNCTIONRECOGNIZER_H
#define ZEMYX_SCALAR_ZEMYX_FUNCTIONRECOGNIZER_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class Function;

class FunctionRecognizerPass : public PassInfoMixin<FunctionRecognizerPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
};

namespace zemyx_function_recognizer {

bool isMagickRound(Function &F);
bool isQsortCompare(Function &F);
/// Also marks the helper's calls through its comparison argument.
bool isQsortMed3(Function &F);
bool isQsortSwapFunc(Function &F);
/// The iterative quicksort routine; on success the block swap and
/// median-of-three helpers it calls.
bool isQsortSpecQsort(Function &F, Function **SwapFn, Function **Med3Fn);

} // namespace zemyx_function_recognizer

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_FUNCTIONRECOGNIZER_H
