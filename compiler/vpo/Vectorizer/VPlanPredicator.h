//===- VPlanPredicator.h - Masks for divergent control flow -----*- C++ -*-===//
//
// Gives every block of a vector plan a predicate: the lanes for which the
// block would have run in scalar code. Divergent branches are straightened
// into a chain, the predicates become mask instructions, join PHIs become
// blends, and inner loops that run under a mask leave once no lane is left.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANPREDICATOR_H
#define ZEMYX_VPO_VECTORIZER_VPLANPREDICATOR_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <list>
#include <map>
#include <tuple>
#include <utility>

namespace llvm {
namespace vpo {

class VPBasicBlock;
class VPBuilder;
class VPDominatorTree;
class VPInstruction;
class VPLoopInfo;
class VPPHINode;
class VPValue;
class VPlanVector;

/// Appends to `IDF` the blocks of `LiveIns` in the iterated dominance
/// frontier of `DefBlocks`, where only such blocks carry the frontier on
/// (the placement of pruned PHIs), each once and in the order found. The
/// cost is that of the live-in region, whatever the definitions dominate.
void calculateLiveInIDF(const VPDominatorTree &DT, ArrayRef<VPBasicBlock *> DefBlocks,
                        ArrayRef<VPBasicBlock *> LiveIns,
                        SmallVectorImpl<VPBasicBlock *> &IDF);

/// The hint byte that marks a block the all-zero bypass must consider.
constexpr unsigned char BypassEnforced = 1;

class VPlanPredicator {
public:
  /// One way into a block: `OriginBlock` runs and, unless `Condition` is
  /// null (an inherited term), its branch goes the `Negate` way.
  struct PredicateTerm {
    VPBasicBlock *OriginBlock = nullptr;
    VPValue *Condition = nullptr;
    bool Negate = false;

    bool operator<(const PredicateTerm &O) const {
      return std::make_tuple(reinterpret_cast<uintptr_t>(OriginBlock),
                             reinterpret_cast<uintptr_t>(Condition), Negate) <
             std::make_tuple(reinterpret_cast<uintptr_t>(O.OriginBlock),
                             reinterpret_cast<uintptr_t>(O.Condition), O.Negate);
    }
  };

  explicit VPlanPredicator(VPlanVector &Plan);

  /// Predicates, linearises and blends the whole plan in place. The plan's
  /// dominator trees and divergence analysis must be current.
  void predicate();

private:
  using TermList = SmallVector<PredicateTerm, 4>;
  using LiveInSet = SmallSetVector<VPBasicBlock *, 16>;

  void calculatePredicateTerms(VPBasicBlock *B);
  void emitPredicates();
  VPValue *genPredicateTree(std::list<VPValue *> &Values, VPBuilder &Builder);
  VPValue *getOrCreateValueForPredicateTerm(PredicateTerm T, VPBasicBlock *UseBlock);
  VPValue *createDefiningValueForPredicateTerm(PredicateTerm T);
  void computeLiveInsForIDF(PredicateTerm T, LiveInSet &LiveIns);
  VPValue *getOrCreateNot(VPValue *V);

  void linearizeRegion();
  bool shouldPreserveOutgoingEdges(VPBasicBlock *B);

  void transformPhisToBlends();
  void fixupUniformInnerLoops();

  /// Inner-loop masks (a header PHI the header branches on) and the
  /// preheaders they are entered from.
  void collectLoopMaskEntries();
  /// A loop mask entered under a masked preheader starts with the lanes of
  /// that mask only.
  void restrictLoopMaskEntries();
  /// Fills RPOT: post-order from the entry, successors in operand order.
  void computeRPOT();
  bool isUniformBlock(VPBasicBlock *B) const;

  VPlanVector &Plan;
  VPLoopInfo *VPLI;
  /// Post-order; walked backwards it is the reverse post-order.
  SmallVector<VPBasicBlock *, 8> RPOT;
  DenseMap<VPBasicBlock *, std::pair<TermList, bool>> Block2PredTerms;
  std::map<PredicateTerm, SmallVector<VPBasicBlock *, 4>> PredTerm2Blocks;
  std::map<PredicateTerm, DenseMap<VPBasicBlock *, VPValue *>> PredTermValues;
  DenseMap<VPValue *, VPValue *> NotCache;
  /// Origin block to the first term-defining select made in it, in the
  /// order made: split blocks take numbered names in this order.
  MapVector<VPBasicBlock *, VPInstruction *> BlocksToSplit;
  DenseMap<VPBasicBlock *, VPValue *> BlockPredicateValues;
  /// Join blocks whose incoming edges linearisation changed, with their
  /// PHIs as they were.
  DenseMap<VPBasicBlock *, SmallVector<VPPHINode *, 8>> BlocksWithPhisToBlend;
  SmallVector<std::pair<VPPHINode *, VPBasicBlock *>, 4> LoopMaskEntries;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANPREDICATOR_H
