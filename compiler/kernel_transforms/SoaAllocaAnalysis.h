//===- SoaAllocaAnalysis.h - Interleavable private arrays -------*- C++ -*-===//
//
// A vectorised kernel needs one copy of every private array per lane. An
// array that is only read and written element by element can hold those
// copies as a structure of arrays: the same element of neighbouring lanes
// side by side. This analysis finds such allocas and every value derived
// from them.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SOAALLOCAANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_SOAALLOCAANALYSIS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class AllocaInst;
class CallInst;
class Function;
class Value;
class raw_ostream;

class SoaAllocaInfo {
public:
  explicit SoaAllocaInfo(const Function &F) : m_function(F) { compute(); }

  /// Recomputes the map from the function's allocas, in instruction order.
  void compute();

  /// `V` belongs to a supported alloca whose base type is a scalar.
  bool isSoaAllocaScalarRelated(const Value *V) const;
  /// `V` belongs to a supported alloca of any base type.
  bool isSoaAllocaRelated(const Value *V) const { return m_width.count(V) != 0; }

  /// Every use reached from `Alloca` allows the interleaved layout; the
  /// values reached are added to `Visited`. `ArrayDepth` is the number of
  /// array levels above the base type.
  bool isSupportedAlloca(const AllocaInst *Alloca, bool IsBaseVector,
                         unsigned ArrayDepth,
                         SmallPtrSetImpl<const Value *> &Visited) const;
  /// A memset whose fill value is a constant.
  static bool isSupportedMemset(const CallInst *Call);

  /// Every value of the map, in instruction order, with its width.
  void print(raw_ostream &OS) const;

private:
  const Function &m_function;
  /// Value of a supported alloca -> element count of a vector base type, 0
  /// for a scalar base type.
  DenseMap<const Value *, unsigned> m_width;
};

/// "sycl-kernel-soa-alloca-analysis".
class SoaAllocaAnalysis : public AnalysisInfoMixin<SoaAllocaAnalysis> {
  friend AnalysisInfoMixin<SoaAllocaAnalysis>;
  static AnalysisKey Key;

public:
  using Result = SoaAllocaInfo;
  Result run(Function &F, FunctionAnalysisManager &) { return SoaAllocaInfo(F); }
};

/// "print<sycl-kernel-soa-alloca-analysis>": per function, "<width>:" and
/// the instruction, for every instruction of a supported alloca.
class SoaAllocaAnalysisPrinter : public PassInfoMixin<SoaAllocaAnalysisPrinter> {
public:
  explicit SoaAllocaAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SOAALLOCAANALYSIS_H
