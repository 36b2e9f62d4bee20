//===- ArrayUse.h - Uses of a function's arrays -----------------*- C++ -*-===//
//
// A container of per-array use information over a function's loops and
// scalar evolution, filled on demand by its clients.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_ARRAYUSE_H
#define ZEMYX_IPO_ANALYSES_ARRAYUSE_H

#include "llvm/IR/PassManager.h"
#include "llvm/IR/ValueMap.h"

#include <memory>

namespace llvm {

class LoopInfo;
class ScalarEvolution;

/// What is known of the uses of one array.
class ArrayUseInfo {
public:
  /// The ranges of the array's elements used, by a data-flow over the
  /// function; absent until computed.
  class RangeDataflow {};

  ArrayUseInfo();
  ~ArrayUseInfo();

private:
  std::unique_ptr<RangeDataflow> Dataflow;
};

class ArrayUse {
public:
  ArrayUse(Function &F, LoopInfo &LI, ScalarEvolution &SE);
  ArrayUse(ArrayUse &&) = default;
  ~ArrayUse();

  bool invalidate(Function &F, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &Inv);
  bool empty() const { return Arrays->empty(); }

private:
  [[maybe_unused]] LoopInfo &LI;
  [[maybe_unused]] ScalarEvolution &SE;
  /// Behind a pointer: a value map does not move, a result must.
  std::unique_ptr<ValueMap<Value *, std::unique_ptr<ArrayUseInfo>>> Arrays;
};

/// "array-use"
class ArrayUseAnalysis : public AnalysisInfoMixin<ArrayUseAnalysis> {
  friend AnalysisInfoMixin<ArrayUseAnalysis>;
  static AnalysisKey Key;

public:
  using Result = ArrayUse;
  Result run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_ARRAYUSE_H
