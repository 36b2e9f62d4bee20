//===- VectorizationDimensionAnalysis.h - Dimension the lanes follow -*- C++ -*-===//
//
// A kernel is vectorised along work-item dimension 0 unless its memory
// accesses are consecutive along dimension 1 or 2 instead: the lanes of one
// vector call are then work-items neighbouring in that dimension. The
// analysis also says whether the work-groups of a kernel may be united into
// one range.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_VECTORIZATIONDIMENSIONANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_VECTORIZATIONDIMENSIONANALYSIS_H

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class Function;
class WorkItemInfo;
class raw_ostream;

class VectorizeDimInfo {
public:
  /// Kernels that must stay on dimension 0 whatever their accesses: they
  /// synchronise, use local memory or ask for ids and sizes of the
  /// work-group.
  using FuncSet = SetVector<Function *>;

  /// True when the decision is final (dimension 0) without computing any
  /// dependency. `Fixed` holds the functions that reach a work-group query.
  bool preCheckDimZero(Function &Kernel, const FuncSet &Fixed);
  /// `Kernel` calls get_global_id with the constant dimension `Dim`.
  static bool hasDim(Function &Kernel, unsigned Dim);
  /// Chooses the dimension from the accesses' dependencies along each
  /// dimension; leaves `WI` computed for dimension 2.
  void compute(Function &Kernel, WorkItemInfo &WI);

  unsigned getVectorizeDim() const { return m_dim; }
  bool getCanUniteWorkgroups() const { return m_canUniteWorkgroups; }

private:
  bool canSwitchDimension(Function &Kernel, const FuncSet &Fixed) const;

  unsigned m_dim = 0;
  bool m_canUniteWorkgroups = true;
  bool m_dimUsed[3] = {false, false, false};
  bool m_candidate[3] = {false, false, false};
  bool m_better[3] = {false, false, false};
  unsigned m_score[3] = {0, 0, 0};
  unsigned m_candidateCount = 0;
};

/// "sycl-kernel-vec-dim-analysis": one entry per kernel of "sycl.kernels",
/// in order.
class VectorizationDimensionAnalysis
    : public AnalysisInfoMixin<VectorizationDimensionAnalysis> {
  friend AnalysisInfoMixin<VectorizationDimensionAnalysis>;
  static AnalysisKey Key;

public:
  using Result = MapVector<Function *, VectorizeDimInfo>;
  Result run(Module &M, ModuleAnalysisManager &MAM);
};

/// "print<sycl-kernel-vec-dim-analysis>".
class VectorizationDimensionAnalysisPrinter
    : public PassInfoMixin<VectorizationDimensionAnalysisPrinter> {
public:
  explicit VectorizationDimensionAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_VECTORIZATIONDIMENSIONANALYSIS_H
