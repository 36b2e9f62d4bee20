//===- VPlanAllZeroBypass.h - Branches around regions of empty masks -*- C++ -*-===//
//
// After predication every block of a vector plan runs under a mask, and a
// linearised region runs even when no lane of its mask is active. The
// bypass finds regions whose blocks all run under one mask and puts a
// branch in front of each that skips the region when the mask is all
// zero. Collection leaves the plan untouched; only insertAllZeroBypasses
// changes it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANALLZEROBYPASS_H
#define ZEMYX_VPO_VECTORIZER_VPLANALLZEROBYPASS_H

#include "Vectorizer/VPlan/VPBuilder.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"

#include <map>
#include <optional>
#include <utility>

namespace llvm {
namespace vpo {

class VPBasicBlock;
class VPBlendInst;
class VPDominatorTree;
class VPLoop;
class VPLoopInfo;
class VPPostDominatorTree;
class VPValue;
class VPlanCostModelInterface;
class VPlanVector;

class VPlanAllZeroBypass {
public:
  /// (first block, last block) of one region, inserted in list order.
  using AllZeroBypassRegionsTy = SmallVector<std::pair<VPBasicBlock *, VPBasicBlock *>, 8>;
  using RegionBlocksTy = SetVector<VPBasicBlock *>;
  /// The regions already formed, by the predicate they were formed under.
  using RegionsCollectedTy = std::multimap<VPValue *, RegionBlocksTy>;
  /// Memoised answers of isStricterOrEqualPred.
  using PredicateCacheTy = std::map<std::pair<VPValue *, VPValue *>, bool>;
  using LiveOutUsersMapTy = MapVector<VPValue *, SmallVector<VPUser *, 4>>;

  explicit VPlanAllZeroBypass(VPlanVector &Plan);

  /// Regions from the preheader of each loop up to its exit, extended by
  /// the following blocks under the same predicate. Never costed.
  void collectAllZeroBypassLoopRegions(AllZeroBypassRegionsTy &Regions,
                                       RegionsCollectedTy &RegionsCollected);
  /// Regions of blocks under one predicate outside the loop regions; with
  /// `OnlyEnforced` only the enforced ones. `CM` (may be null) prices a
  /// region against the threshold, which `VF` (may be absent) scales.
  void collectAllZeroBypassNonLoopRegions(AllZeroBypassRegionsTy &Regions,
                                          RegionsCollectedTy &RegionsCollected,
                                          bool OnlyEnforced, VPlanCostModelInterface *CM,
                                          std::optional<unsigned> VF);
  /// Inserts one bypass per region, in list order.
  void insertAllZeroBypasses(AllZeroBypassRegionsTy &Regions);

  /// Every lane active in `P1` is active in `P2` (false when unknown).
  bool isStricterOrEqualPred(VPValue *P1, VPValue *P2, PredicateCacheTy &Cache);
  bool regionFoundForBlock(VPBasicBlock *Block, VPValue *Pred,
                           const RegionsCollectedTy &RegionsCollected) const;
  /// The blocks of the single-entry single-exit walk from `First` bounded
  /// by `Last` (included), in visit order.
  void getRegionBlocks(VPBasicBlock *First, VPBasicBlock *Last, RegionBlocksTy &Blocks);
  void getBypassRegionCandidates(const RegionsCollectedTy &RegionsCollected, VPLoopInfo &LI,
                                 std::optional<unsigned> VF,
                                 ArrayRef<VPBasicBlock *> RPO,
                                 SmallVectorImpl<VPBasicBlock *> &Candidates);
  /// The last block of the region that starts at `First`; `Region` gets
  /// its blocks.
  VPBasicBlock *formNonLoopRegion(VPBasicBlock *First, VPValue *Pred, VPLoopInfo &LI,
                                  ArrayRef<VPBasicBlock *> RPO, PredicateCacheTy &Cache,
                                  RegionBlocksTy &Region);
  bool endRegionAtBlock(VPBasicBlock *Block, VPValue *Pred, const RegionBlocksTy &Region,
                        PredicateCacheTy &Cache);
  bool blendTerminatesRegion(const VPBlendInst &Blend, VPValue *Pred, PredicateCacheTy &Cache);
  /// The mask of the all-zero check that ends a loop made uniform, or null.
  VPValue *loopWasMadeUniform(const VPLoop *L) const;
  bool checkRegionEnforced(VPBasicBlock *First, const RegionBlocksTy &Region) const;
  /// Whether the region stores and its mask `P` compares a strided value
  /// (an id) with a uniform one.
  bool isIdBoundStoreRegion(VPValue *P, const RegionBlocksTy &Region) const;
  void insertBypassForRegion(VPBasicBlock *First, VPBasicBlock *Last, VPDominatorTree *DT,
                             VPPostDominatorTree *PDT, VPLoopInfo *LI,
                             SmallVectorImpl<std::pair<VPBasicBlock *, VPBasicBlock *>> &Inserted);
  /// Ends `Test` with a branch to `Join` when no lane of `Mask` is on and
  /// to `Body` otherwise, where `Body` .. `RegionEnd` is a single-entry
  /// region that `Join` follows. Values of the region used past it reach
  /// their users through PHIs in `Join`, zero on the bypass. With
  /// `UpdateDomTrees` the plan's trees learn the new edge.
  void insertAllZeroBranch(VPBasicBlock *Test, VPBasicBlock *Body, VPBasicBlock *RegionEnd,
                           VPBasicBlock *Join, VPValue *Mask, bool UpdateDomTrees);
  void collectRegionLiveOuts(VPBasicBlock *First, VPBasicBlock *Last,
                             LiveOutUsersMapTy &LiveOuts);
  void createLiveOutPhisAndReplaceUsers(VPBasicBlock *RegionEnd, VPBasicBlock *First,
                                        VPBasicBlock *Join, LiveOutUsersMapTy &LiveOuts);

private:
  VPlanVector &Plan;
  VPBuilder Builder;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANALLZEROBYPASS_H
