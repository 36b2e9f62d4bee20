//===- WorkItemAnalysis.h - How values vary across work-items ---*- C++ -*-===//
//
// Classifies every value of a function by how it varies between neighbouring
// work-items of one dimension: the same for all (uniform), increasing by one
// (consecutive), addresses of consecutive elements, a fixed stride, or
// anything else (random); and finds the blocks whose execution depends on a
// branch that is not uniform. The values form a fixed point: an instruction
// is recomputed only when an operand changed, and a random one never again.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_WORKITEMANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_WORKITEMANALYSIS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"

#include <deque>

namespace llvm {

class BasicBlock;
class BinaryOperator;
class BranchInst;
class CallInst;
class CastInst;
class DominatorTree;
class GetElementPtrInst;
class Instruction;
class LoopInfo;
class PHINode;
class PostDominatorTree;
class RuntimeService;
class SelectInst;
class SoaAllocaInfo;
class Value;
class raw_ostream;

class WorkItemInfo {
public:
  /// Ordered by loss of information; RANDOM is final.
  enum Dependency : unsigned {
    UNIFORM = 0,
    CONSECUTIVE = 1,
    PTR_CONSECUTIVE = 2,
    STRIDED = 3,
    RANDOM = 4,
  };

  /// Without `RTS` (no built-in library information) nothing can be proven:
  /// every instruction is random.
  WorkItemInfo(const Function &F, const RuntimeService *RTS, const DominatorTree &DT,
               const PostDominatorTree &PDT, const LoopInfo &LI, const SoaAllocaInfo &SoA);

  /// Forgets everything and classifies every value for dimension `Dim`.
  void compute(unsigned Dim);

  /// A value never classified is uniform when it is not an instruction
  /// (constants, arguments, globals) and random when it is one.
  Dependency whichDepend(const Value *V) const;
  /// `BB` lies in the region of some branch that is not uniform.
  bool isDivergentBlock(const BasicBlock *BB) const { return m_divergentBlocks.contains(BB); }
  unsigned getDimension() const { return m_dimension; }

  /// What the fixed point cost: computations of an instruction by its
  /// kind's rule, and the most times one branch's region was processed.
  struct Counters {
    unsigned Computations = 0;
    unsigned MaxBranchProcessing = 0;
  };
  const Counters &getCounters() const { return m_counters; }

  /// Every instruction with its dependency, then the divergent blocks.
  void print(raw_ostream &OS) const;

  /// Dropped with any of the analyses it refers to.
  bool invalidate(Function &F, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &Inv);

private:
  void calculateDep(const Instruction *I);
  Dependency calculateDepByKind(const Instruction *I, Dependency Current);
  Dependency calculateDep(const BinaryOperator *I);
  Dependency calculateDep(const CallInst *I);
  Dependency calculateDep(const GetElementPtrInst *I);
  Dependency calculateDep(const CastInst *I);
  Dependency calculateDep(const PHINode *I);
  Dependency calculateDep(const SelectInst *I);
  /// Random when any operand is not uniform, else uniform.
  Dependency calculateDepSimple(const Instruction *I);
  void updateDepMap(const Instruction *I, Dependency D);
  void updateDeps();
  void updateCfDependency(const BranchInst *Branch);
  void calcInfoForBranch(const BranchInst *Branch);
  void findDivergePartialJoins(const BranchInst *Branch);
  void markDependentPhiRandom();
  /// The dependency of an operand: its entry, uniform for a value that is
  /// not an instruction and has none.
  Dependency operandDep(const Value *V) const;

  const Function &m_function;
  const RuntimeService *m_RTS;
  const DominatorTree &m_DT;
  const PostDominatorTree &m_PDT;
  const LoopInfo &m_LI;
  const SoaAllocaInfo &m_soa;
  unsigned m_dimension = 0;

  /// The worklist: instructions whose operands changed, in two lists, one
  /// filled while the other is computed. An index, not a pointer: the
  /// result is moved into the analysis manager.
  SetVector<const Instruction *> m_changed[2];
  unsigned m_current = 0;
  DenseMap<const Value *, Dependency> m_deps;
  DenseSet<const BasicBlock *> m_divergentBlocks;
  std::deque<const BranchInst *> m_branchQueue;

  // The region of the branch being processed.
  const BasicBlock *m_fullJoin = nullptr;
  SetVector<const BasicBlock *> m_influenceRegion;
  SetVector<const BasicBlock *> m_partialJoins;
  SetVector<const BasicBlock *> m_divergentPartialJoins;

  Counters m_counters;
  DenseMap<const BranchInst *, unsigned> m_branchProcessing;
};

/// "sycl-kernel-work-item-analysis": the dependencies for dimension 0. The
/// built-in library information must already be in the module's analysis
/// manager; without it every instruction is random.
class WorkItemAnalysis : public AnalysisInfoMixin<WorkItemAnalysis> {
  friend AnalysisInfoMixin<WorkItemAnalysis>;
  static AnalysisKey Key;

public:
  using Result = WorkItemInfo;
  Result run(Function &F, FunctionAnalysisManager &FAM);
};

/// "print<sycl-kernel-work-item-analysis>": every instruction with its
/// dependency for dimension 0, the divergent blocks, and with
/// "sycl-kernel-work-item-analysis-counters" the fixed point's counters.
class WorkItemAnalysisPrinter : public PassInfoMixin<WorkItemAnalysisPrinter> {
public:
  explicit WorkItemAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_WORKITEMANALYSIS_H
