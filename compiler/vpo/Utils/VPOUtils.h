//===- VPOUtils.h - Editing directive regions -------------------*- C++ -*-===//
//
// Bundle edits on directive calls (each builds a new call; callers continue
// with the returned one), creation and removal of directives, the block
// shape the region graph needs, and the regions around a point.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_UTILS_VPOUTILS_H
#define ZEMYX_VPO_UTILS_VPOUTILS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <functional>
#include <utility>

namespace llvm {

class BasicBlock;
class CallBase;
class CallInst;
class DominatorTree;
class Function;
class IRBuilderBase;
class Instruction;
class Loop;
class LoopInfo;
class Module;
class TargetLibraryInfo;
class Value;

namespace vpo {

class VPOUtils {
public:
  using BundleRequest = std::pair<StringRef, ArrayRef<Value *>>;

  /// Appends `Bundles` after `CI`'s own.
  static CallInst *addOperandBundlesInCall(CallInst *CI, ArrayRef<BundleRequest> Bundles);
  /// Drops the bundles whose tag is one of `Tags`.
  static CallInst *removeOperandBundlesFromCall(CallInst *CI, ArrayRef<StringRef> Tags);
  /// Drops the clause bundles whose clause id is one of `ClauseIds`,
  /// whatever their modifiers.
  static CallInst *removeOpenMPClausesFromCall(CallInst *CI, ArrayRef<int> ClauseIds);
  /// Adds to `Dst`, in order, each bundle of `Src` whose tag `Select`
  /// accepts, under the tag `Rename` gives.
  static CallInst *copyAndTransformOperandBundlesIf(CallInst *Dst, CallInst *Src,
                                                    std::function<bool(StringRef)> Select,
                                                    std::function<StringRef(StringRef)> Rename);

  /// The "DIR.VPO.GUARD.MEM.MOTION" begin at the top of `L`'s header,
  /// created (with its end before the latch compare) when missing.
  static CallInst *getOrCreateLoopGuardForMemMotion(Loop *L);
  /// The guard regions before and after the scan directive of a scan loop;
  /// their begins, pre-scan first. `L` must hold a "DIR.OMP.SCAN" and its
  /// latch must have a single predecessor.
  static std::pair<CallInst *, CallInst *> createInscanLoopGuardForMemMotion(Loop *L);

  /// Erases the directive calls (those with a directive id in `Ids`; every
  /// call of the two directive functions when `Ids` is empty). The uses of
  /// an erased entry's token become poison. Whether anything was erased.
  static bool stripDirectives(BasicBlock &BB, ArrayRef<int> Ids = {});
  static bool stripDirectives(Function &F, ArrayRef<int> Ids = {});

  /// Sets "may-have-openmp-directive" to "false" where it says otherwise;
  /// whether it did.
  static bool unsetMayHaveOpenmpDirectiveAttribute(Function &F);

  /// The begin directive of the innermost region open at `I`, walking back
  /// through the dominator tree; regions closed on the way are skipped.
  static Instruction *enclosingBeginDirective(Instruction *I, DominatorTree *DT);
  /// The same for a block, searching its predecessors depth-first.
  static Instruction *enclosingBeginDirective(BasicBlock *BB);

  /// Some clause bundle (bundle 1 onward) of `Dir` has clause id `ClauseId`.
  static bool hasOpenMPClause(const CallBase *Dir, int ClauseId);

  /// Gives every directive call of `F` the start of a block of its own;
  /// whether anything changed. `DT` and `LI` are kept up to date.
  static bool CFGRestructuring(Function &F, DominatorTree *DT, LoopInfo *LI);

  /// Removes the "QUAL.OMP.JUMP.TO.END.IF" branches from region entries to
  /// their ends; `DT` may be null.
  static bool removeBranchesFromBeginToEndDirective(Function &F, const TargetLibraryInfo *TLI,
                                                    DominatorTree *DT);

  /// Reports, as an optimisation error naming the function, each function
  /// of `M` that still calls a directive function or the element-size
  /// marker. Whether there was one.
  static bool diagnoseRemainingDirectives(Module &M);

  /// Splits the region from `Entry` to `Exit` (the block of its end
  /// directive) off the code around it, collecting its blocks into `Blocks`
  /// when that is empty, and clones it (`VMap` maps each region value to
  /// its copy): the block before the region branches on `Cond` to the
  /// region (true) or the copy (false), both join at the block after the
  /// region, with PHI nodes for region values used after it. `DT` and `LI`
  /// are recomputed.
  static void singleRegionMultiVersioning(BasicBlock *Entry, BasicBlock *Exit,
                                          SmallVectorImpl<BasicBlock *> &Blocks,
                                          ValueToValueMapTy &VMap, Value *Cond,
                                          DominatorTree *DT, LoopInfo *LI);

  /// A masked store of the vector `Val` through `Ptr` under `Mask`, at the
  /// builder's position, aligned to `Align` bytes (0: unknown, taken as 1).
  static CallInst *createMaskedStoreCall(Value *Ptr, Value *Val, IRBuilderBase &B,
                                         unsigned Align, Value *Mask);
  /// A masked scatter of the vector `Vals` to the vector of pointers `Ptrs`
  /// under `Mask`, at the builder's position, aligned to `Align` bytes (0:
  /// unknown, taken as 1).
  static CallInst *createMaskedScatterCall(Value *Ptrs, Value *Vals, IRBuilderBase &B,
                                           unsigned Align, Value *Mask);
};

/// A volatile or atomic memory instruction.
bool isVolatileOrAtomic(const Instruction *I);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_UTILS_VPOUTILS_H
