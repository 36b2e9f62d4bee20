//===- WRegionUtils.h - Queries over region trees ---------------*- C++ -*-===//
//
// The region factory and graph builder steps, and the questions the
// consumers of a region graph ask of its regions. None keeps state; only
// `collectNonPointerValuesToBeUsedInOutlinedRegion` writes, into the region
// it is given. The clause queries read a clause list without asking the
// `canHave*` predicates: callers pass only regions whose kind holds it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_WREGIONINFO_WREGIONUTILS_H
#define ZEMYX_VPO_WREGIONINFO_WREGIONUTILS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace llvm {

class BasicBlock;
class CallInst;
class ConstantExpr;
class DominatorTree;
class Function;
class Instruction;
class IntrinsicInst;
class LoopInfo;
class Module;
class Twine;
class Value;
template <typename PtrType> class SmallPtrSetImpl;

namespace loopopt {
class HIRFramework;
class HLNode;
} // namespace loopopt

namespace vpo {

class FirstprivateItem;
class ItemBase;
class ItemScan;
class ItemTyped;
class LastprivateItem;
class MapItem;
class PrivateItem;
class ReductionItem;
class AllocateItem;
class SharedItem;
class WRNScanNode;
class WRNVecLoopNode;
class WRegionNode;
template <typename T> class WRStack;

/// "vpo-paropt-parse-tile-as-interchange".
bool parseTileAsInterchange();

class WRegionUtils {
public:
  using WRegionListTy = SmallVectorImpl<WRegionNode *>;
  /// The list of top-level regions of a graph.
  using WRContainerImpl = SmallVector<WRegionNode *, 4>;

  // Graph construction.
  /// A new region of directive `DirId` entered at `BB` by `Call`, nested
  /// `NestingLevel` deep, its clauses parsed; null for a directive that
  /// makes no region.
  static WRegionNode *createWRegion(int DirId, BasicBlock *BB, LoopInfo *LI,
                                    unsigned NestingLevel, CallInst *Call);
  /// A new region of directive `DirId` over the loop optimiser's form,
  /// entered at the HIR instruction `H` that holds `Call`, its clauses and
  /// their HIR references parsed; null for every directive but
  /// "DIR.OMP.PARALLEL.LOOP", "DIR.OMP.SIMD", "DIR.VPO.AUTO.VEC",
  /// "DIR.VPO.SLP.ANALYZE" and "DIR.VPO.GUARD.MEM.MOTION".
  static WRegionNode *createWRegionHIR(int DirId, loopopt::HLNode *H, unsigned NestingLevel,
                                       IntrinsicInst *Call);
  /// Feeds one intrinsic call to the graph being built: a begin opens a
  /// region (appended to `Graph` or to the open region), an end closes the
  /// open region, finalising it over LLVM IR or, over the loop optimiser's
  /// form (`H` is the call's HIR instruction; `LI`, `DT` and `BB` are
  /// null), recording `H` as its exit node. False, with an error reported,
  /// when the nesting is broken (an end with no open region, or one that
  /// does not close the open region). Over HIR, the end of a directive
  /// that makes no HIR region closes nothing.
  static bool updateWRGraph(IntrinsicInst *Call, WRegionListTy *Graph,
                            WRStack<WRegionNode *> &Stack, LoopInfo *LI, DominatorTree *DT,
                            BasicBlock *BB, loopopt::HLNode *H);
  /// The graph of every HIR region of `HIRF`, walked in program order; a
  /// region also gets the first loop met inside it (its SIMD length from
  /// the loop's vectorisation width). A broken nesting is reported and
  /// gives an empty list.
  static std::unique_ptr<WRContainerImpl> buildWRGraphFromHIR(loopopt::HIRFramework &HIRF);
  /// Whether the taskwait begin first in `BB` carries a nowait clause that
  /// turns it into a task: without an operand, or with the constant 1. A
  /// non-constant operand is reported and reads as false.
  static bool nowaitLookahead(BasicBlock *BB);
  /// Clauses whose items may carry the loop optimiser's references.
  static bool supportsRegDDRefs(int ClauseId);

  /// An error diagnostic for the function of `Directive`, at its location.
  static void reportError(const Instruction *Directive, const Twine &Message);
  static void reportError(const Function &F, const Twine &Message);
  /// Reports that the begin directive of `W`, left open, has no end.
  static void reportUnclosedRegion(const WRegionNode &W);
  /// Deletes every node of `Graph` (children go with their parents) and
  /// empties it: what a failed build leaves.
  static void clearGraph(WRContainerImpl &Graph);

  // Address spaces.
  /// 4 for a 32- or 64-bit SPIR module, 0 otherwise.
  static unsigned getDefaultAS(const Module *M);

  // Clause membership: the first item whose original is `V`, else null.
  static PrivateItem *wrnSeenAsPrivate(WRegionNode *W, Value *V);
  static FirstprivateItem *wrnSeenAsFirstprivate(WRegionNode *W, Value *V);
  static LastprivateItem *wrnSeenAsLastprivate(WRegionNode *W, Value *V);
  static SharedItem *wrnSeenAsShared(WRegionNode *W, Value *V);
  static ReductionItem *wrnSeenAsReduction(WRegionNode *W, Value *V);
  /// Also an item without original whose map chain has a link based at V.
  static MapItem *wrnSeenAsMap(WRegionNode *W, Value *V);

  /// Whether an instruction of W's block list (populated by the caller)
  /// uses `V`, directly or through constant expressions (added to
  /// `ConstantExprs` when given). Without `Users` it stops at the first;
  /// with it, every user is appended once per use.
  static bool findUsersInRegion(WRegionNode *W, Value *V,
                                SmallVectorImpl<Instruction *> *Users = nullptr,
                                bool ExcludeEntryDirective = true,
                                SmallPtrSetImpl<ConstantExpr *> *ConstantExprs = nullptr);

  static bool needsDestructors(WRegionNode *W);
  static bool needsImplicitBarrier(WRegionNode *W);
  static bool hasCancelConstruct(WRegionNode *W);
  /// The children of `W` that are parallel kinds or generic loops; adds
  /// the generic loops to `GenericLoops` and those with a reduction to
  /// `GenericLoopsWithReduction`. With `Recursive`, each child's subtree
  /// counts after the child.
  static int countParallelOrGenericLoop(const WRegionNode *W, int &GenericLoops,
                                        int &GenericLoopsWithReduction, bool Recursive);

  // Ancestors and descendants.
  static WRegionNode *getParentRegion(const WRegionNode *W, unsigned Kind);
  /// The nearest ancestor that satisfies `Pred`; the walk stops at the
  /// first ancestor that satisfies neither `Pred` nor `Continue`.
  static WRegionNode *getParentRegion(const WRegionNode *W,
                                      std::function<bool(const WRegionNode *)> Pred,
                                      std::function<bool(const WRegionNode *)> Continue);
  static bool hasLexicalParentTarget(const WRegionNode *W);
  /// Also true inside a function declared for the target.
  static bool hasParentTarget(const WRegionNode *W);
  /// Whether a descendant (only a child unless `Recursive`) satisfies
  /// `Pred`; `W` itself is never tested.
  static bool containsWRNsWith(WRegionNode *W, std::function<bool(WRegionNode *)> Pred,
                               bool Recursive = true);
  static bool hasAncestorWRNWith(WRegionNode *W, std::function<bool(WRegionNode *)> Pred);
  static bool isOrHasAncestorWRNWith(WRegionNode *W, std::function<bool(WRegionNode *)> Pred);
  /// The first SIMD child whose loop, `Depth` first-sub-loop steps down,
  /// is W's loop taken the same way.
  static WRNVecLoopNode *getEnclosedSimdForSameLoop(WRegionNode *W, unsigned Depth);
  /// The SIMD regions of the trees rooted at `Roots`, in pre-order.
  static void collectVecLoopRegions(ArrayRef<WRegionNode *> Roots,
                                    SmallVectorImpl<WRNVecLoopNode *> &Out);

  /// Records in W the scalar values its outlined function receives by
  /// value.
  static void collectNonPointerValuesToBeUsedInOutlinedRegion(WRegionNode *W);
  static AllocateItem *getAllocateItem(ItemTyped *I);
  static bool isDistributeNode(const WRegionNode *W);
  static bool isDistributeParLoopNode(const WRegionNode *W);

  // Scan regions.
  /// The first reduction, inclusive or exclusive item of `W` (each list
  /// only when the kind can hold it) whose inscan id is `Idx`; null if none.
  static ItemBase *getClauseItemForInscanIdx(const WRegionNode *W, uint64_t Idx);
  /// The reduction item of the scan's parent that pairs with `I`.
  static ReductionItem *getReductionItemForInclusiveExclusiveItem(const WRNScanNode *S,
                                                                  const ItemScan *I);
  /// The scan item of the first scan region among the children of `W`
  /// that pairs with the inscan reduction `R`; null otherwise.
  static ItemScan *getInclusiveExclusiveItemForReductionItem(const WRegionNode *W,
                                                             const ReductionItem *R);

  static bool supportsLocalAtomicFreeReduction(const WRegionNode *W);
  static bool supportsGlobalAtomicFreeReduction(const WRegionNode *W);
  /// A parallel loop inside another parallel loop of the same target region.
  static bool skipOCLParLoopPartitioning(const WRegionNode *W);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_WREGIONINFO_WREGIONUTILS_H
