//===- HIRSCCFormation.h - Phi cycles that carry one scalar ------*- C++ -*-===//
//
// Finds, per region, the strongly connected components of the def-use graph
// that run through loop-header phis: a phi, the instructions that update it
// and the phis that merge its versions. SSA deconstruction ties the members
// of an accepted component to one variable, and scalar symbase assignment
// gives them one symbase, so HIR shows the component as a single temp.
// Computed once before HIR is built; SSA deconstruction updates it in place
// (root copies become substitutable roots).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRSCCFORMATION_H
#define ZEMYX_LOOPOPT_HIRSCCFORMATION_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {

class BasicBlock;
class DominatorTree;
class Instruction;
class Loop;
class LoopInfo;
class PHINode;
class SCEVAddRecExpr;
class Type;
class raw_ostream;

namespace loopopt {

class HIRRegionIdentification;
class IRRegion;
class ScopedScalarEvolution;

class HIRSCCFormation {
public:
  using NodeTy = SmallVector<Instruction *, 8>;

  /// One accepted component.
  struct SCC {
    /// The instruction that names the component: normally the header phi of
    /// the outermost loop among its header phis.
    Instruction *Root;
    /// The value that can stand for every member; null when the members'
    /// value ranges differ from the root's, until SSA deconstruction puts a
    /// root copy here.
    Instruction *SubstitutableRoot;
    /// In the order they left the search stack, intermediate nodes removed.
    NodeTy Nodes;

    SCC(Instruction *Root) : Root(Root), SubstitutableRoot(Root) {}
    bool contains(const Instruction *I) const { return llvm::is_contained(Nodes, I); }
  };

  using RegionSCCTy = SmallVector<SCC, 32>;
  using iterator = RegionSCCTy::iterator;
  using const_iterator = RegionSCCTy::const_iterator;

  HIRSCCFormation(LoopInfo &LI, DominatorTree &DT, HIRRegionIdentification &RI);
  HIRSCCFormation(HIRSCCFormation &&) = default;

  bool invalidate(Function &F, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &Inv);

  /// The components of `R`, contiguous in discovery order.
  iterator begin(const IRRegion *R);
  iterator end(const IRRegion *R);
  const_iterator begin(const IRRegion *R) const;
  const_iterator end(const IRRegion *R) const;

  /// True when a user of `I` lies outside the region's blocks; any user
  /// counts for a region without blocks.
  static bool isRegionLiveOut(const IRRegion *R, const Instruction *I);

  /// An affine add-recurrence (two operands) that HIR can use as an
  /// induction; a pointer header phi stepping unlike its element size is not.
  bool isConsideredLinear(const Instruction *I) const;

  /// Per region: each component's root, substitutable root (or "null") and
  /// members in order.
  void print(raw_ostream &OS) const;

private:
  static constexpr int32_t NO_SCC = -1;

  void runImpl();
  bool isCandidateRootNode(const PHINode *Phi) const;
  bool isCandidateNode(const Instruction *I, const Type *Ty) const;
  bool hasUnconventionalAccess(const PHINode *Phi, const SCEVAddRecExpr *AddRec) const;
  bool hasEarlyExitPredecessor(const PHINode *Phi) const;
  bool isLoopLiveOut(const Instruction *I) const;
  bool dependsOnSameBasicBlockPhi(const PHINode *Phi) const;
  void findSCC(Instruction *Start);
  void formSCC(Instruction *I);
  void updateRoot(SCC &C, Instruction *I) const;
  void removeIntermediateNodes(SCC &C) const;
  void resetUnsafeSubstitutableRoot(SCC &C) const;
  bool isValidSCC(const SCC &C) const;
  bool hasLiveRangeOverlap(const Instruction *I, const SCC &C,
                           const SmallPtrSetImpl<const Instruction *> &Members,
                           const DenseMap<const BasicBlock *, unsigned> &MembersPerBlock) const;
  bool isInvalidSCCEdge(const Instruction *I, const Instruction *U) const;
  bool foundIntermediateSCCNode(const Instruction *I, const Instruction *U,
                                const BasicBlock *StartBB, bool StopAtU,
                                const SmallPtrSetImpl<const Instruction *> &Members,
                                const DenseMap<const BasicBlock *, unsigned> &MembersPerBlock,
                                SmallPtrSetImpl<const BasicBlock *> &VisitedBBs) const;
  void recordSCC(SCC &&C);

  LoopInfo &LI;
  DominatorTree &DT;
  HIRRegionIdentification &RI;
  ScopedScalarEvolution &SE;

  RegionSCCTy RegionSCCs;
  /// Per region: first component, first component of the next region that
  /// has components.
  SmallVector<std::pair<int32_t, int32_t>, 16> RegionIndices;
  /// Search index per instruction; 0 once finished and off the stack.
  SmallDenseMap<const Instruction *, unsigned, 64> VisitedNodes;
  SmallVector<Instruction *, 32> NodeStack;
  /// Members of components rejected in a loop with sub-loops: the inner
  /// headers may search through them again.
  SmallVector<Instruction *, 32> ForgetList;

  const IRRegion *CurRegion = nullptr;
  unsigned CurRegionIndex = 0;
  /// The last region that received a component; -1 for none yet.
  int LastSCCRegionIndex = -1;
  const Loop *CurLoop = nullptr;
  unsigned NextIndex = 1;
  bool IsFirstSCCOfRegion = true;
};

class HIRSCCFormationAnalysis : public AnalysisInfoMixin<HIRSCCFormationAnalysis> {
  friend AnalysisInfoMixin<HIRSCCFormationAnalysis>;
  static AnalysisKey Key;

public:
  using Result = HIRSCCFormation;
  Result run(Function &F, FunctionAnalysisManager &FAM);
};

/// "print<hir-scc-formation>".
class HIRSCCFormationPrinterPass : public PassInfoMixin<HIRSCCFormationPrinterPass> {
public:
  explicit HIRSCCFormationPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_HIRSCCFORMATION_H
