//===- Zemyx_TightLoopEmitter.h - Short multiply-add recurrences -*- C++ -*-===//
//
// "tight-loop-emitter" reports, in the loop report of every innermost loop,
// the first short def-use cycle through each floating-point vector PHI of the
// loop's header that passes through a multiply-add: a recurrence whose
// latency bounds the loop's speed. It never changes code.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_TIGHTLOOPEMITTER_H
#define ZEMYX_SCALAR_ZEMYX_TIGHTLOOPEMITTER_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/Value.h"

#include <string>
#include <utility>

namespace llvm {

class LLVMContext;
class Loop;
class LoopInfo;

class TightLoopEmitterPass : public PassInfoMixin<TightLoopEmitterPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

class TightLoopEmitter {
public:
  /// One step of the search: a value and the next of its users to try.
  using PathEntry = std::pair<const Value *, Value::const_user_iterator>;

  TightLoopEmitter(LLVMContext &Context, LoopInfo &LI);

  /// Searches the innermost loops of `L`'s nest, in order.
  void analysisLoopRecursive(const Loop *L);
  void analyzeInnermostLoop(const Loop *L);
  bool isFavorablePhi(const Value *V) const;
  /// Depth-first along def-use edges from `Phi`; reports the first cycle
  /// back to it. Each value is entered at most once.
  void findACycle(const Value *Phi, const Loop *L);
  bool isValidChildToExplore(const Value *V, const Loop *L,
                             const SmallPtrSetImpl<const Value *> &Visited,
                             size_t Depth) const;
  void printCycle(const Loop *L, ArrayRef<PathEntry> Path);
  /// `V` printed as IR text.
  static std::string getOptReportStr(const Value *V);

private:
  LLVMContext &Context;
  LoopInfo &LI;
  unsigned DepthLimit;
};

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_TIGHTLOOPEMITTER_H
