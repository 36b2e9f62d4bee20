//===- LoopWIAnalysis.h - How loop values change per iteration -*- C++ -*-===//
//
// Classifies the values computed in one loop: uniform (the same in every
// iteration, and in every lane of a vector), strided (a fixed step per
// iteration, lanes consecutive) or random. A constant step is recorded with
// the value. The strided code motion moves strided values out of work-item
// loops and advances them by one addition per iteration.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_LOOPWIANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_LOOPWIANALYSIS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Transforms/Scalar/LoopPassManager.h"

#include <cstdint>

namespace llvm {

class Constant;
class Instruction;
class Loop;
class LoopInfo;
class PHINode;
class raw_ostream;

class LoopWIInfo {
public:
  enum Dependency : uint32_t { UNIFORM = 0, STRIDED = 1, RANDOM = 2 };

  /// Classifies the values of `L`; a loop not in loop-simplify form leaves
  /// the result empty, and queries then answer from loop invariance alone.
  void run(Loop *L, DominatorTree *DT, LoopInfo *LI);

  /// The stored dependency; for a value never classified, loop invariance
  /// decides (and a loop-invariant value is stored as uniform or random).
  Dependency getDependency(Value *V);
  bool isUniform(Value *V) { return getDependency(V) == UNIFORM; }
  /// Classified as strided (nothing is computed).
  bool isStrided(Value *V) const;
  bool isStridedIntermediate(Value *V) const { return m_stridedIntermediates.contains(V); }
  /// The step per iteration when it is a constant, else null.
  Constant *getConstStride(Value *V) const { return m_constStrides.lookup(V); }
  /// Records a value made by a transformation as strided.
  void setValStrided(Value *V, Constant *Stride);

  /// Every instruction of the loop with its dependency and constant step.
  void print(raw_ostream &OS);

private:
  void getHeaderPhiStride();
  void scanLoop(DomTreeNode *Node);
  void calculateDep(Instruction *I);
  Dependency calculateDepBinary(Instruction *I);
  Dependency calculateDepCast(Instruction *I);
  Dependency calculateDepShuffle(Instruction *I);
  bool isSequentialVector(Instruction *I);
  void updateConstStride(Value *V, Value *Src, bool Negate);

  Loop *m_loop = nullptr;
  DominatorTree *m_DT = nullptr;
  LoopInfo *m_LI = nullptr;
  SmallPtrSet<PHINode *, 4> m_headerPhis;
  SetVector<Value *> m_stridedIntermediates;
  DenseMap<Value *, Dependency> m_deps;
  MapVector<Value *, Constant *> m_constStrides;
};

/// "sycl-kernel-loop-wi-analysis".
class LoopWIAnalysis : public AnalysisInfoMixin<LoopWIAnalysis> {
  friend AnalysisInfoMixin<LoopWIAnalysis>;
  static AnalysisKey Key;

public:
  using Result = LoopWIInfo;
  Result run(Loop &L, LoopAnalysisManager &LAM, LoopStandardAnalysisResults &AR);
};

/// "print<sycl-kernel-loop-wi-analysis>".
class LoopWIAnalysisPrinter : public PassInfoMixin<LoopWIAnalysisPrinter> {
public:
  explicit LoopWIAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Loop &L, LoopAnalysisManager &LAM,
                        LoopStandardAnalysisResults &AR, LPMUpdater &U);

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_LOOPWIANALYSIS_H
