//===- WRegionKinds.h - The 41 region kinds ---------------------*- C++ -*-===//
//
// Each construct is one class over `WRegionNode`. What a kind holds comes
// from its row of WRegionKinds.def: the row generates a `<Kind>Members`
// class with the members and their overrides, and the kind class adds its
// constructors and the behaviour of its own.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_WREGIONINFO_WREGIONKINDS_H
#define ZEMYX_VPO_WREGIONINFO_WREGIONKINDS_H

#include "WRegionInfo/WRegion.h"

#include "llvm/ADT/SmallString.h"

namespace llvm {
namespace vpo {

/// A constant integer equal to 1.
bool isConstantIntOne(const Value *V);

// Members with accessors of their own.
#define WRN_SPECIAL_WRNLoopInfo                                                \
protected:                                                                     \
  WRNLoopInfo WRNLI{nullptr};                                                  \
                                                                               \
public:                                                                        \
  WRNLoopInfo &getWRNLoopInfo() override { return WRNLI; }                     \
  const WRNLoopInfo &getWRNLoopInfo() const override { return WRNLI; }

// The expression is stored as given and may be null. `isNowaitConstantTrue` ignores its argument
// and is true only for the constant 1, so a condition known at run time is reported as false.
#define WRN_SPECIAL_NowaitExpr                                                 \
protected:                                                                     \
  Value *NowaitExpr = nullptr;                                                 \
                                                                               \
public:                                                                        \
  void setNowaitExpr(Value *V) override { NowaitExpr = V; }                    \
  Value *getNowaitExpr() const override { return NowaitExpr; }                 \
  bool isNowaitConstantTrue(bool = false) const override {                     \
    return isConstantIntOne(NowaitExpr);                                       \
  }

// One behaviour for each category, indexed by the enumerator. An index at or beyond
// `WRNDefaultmapCategorySize` is ignored by the setter and read as absent by the getter, so
// neither touches memory outside the array.
#define WRN_SPECIAL_Defaultmap                                                 \
protected:                                                                     \
  WRNDefaultmapBehavior Defaultmap[WRNDefaultmapCategorySize] = {};            \
                                                                               \
public:                                                                        \
  void setDefaultmap(WRNDefaultmapCategory C, WRNDefaultmapBehavior B) override { \
    if (C < WRNDefaultmapCategorySize)                                         \
      Defaultmap[C] = B;                                                       \
  }                                                                            \
  WRNDefaultmapBehavior getDefaultmap(WRNDefaultmapCategory C) const override { \
    return C < WRNDefaultmapCategorySize ? Defaultmap[C] : WRNDefaultmapAbsent; \
  }

// The two lists are set separately and nothing here compares their lengths. Each setter inserts at
// the front: one call keeps the order given, while a second puts its elements before the earlier
// ones, so {X, Y} followed by {Z} gives {Z, X, Y}. The getters return views that a later set call
// can invalidate.
#define WRN_SPECIAL_UncollapsedNDRange                                         \
protected:                                                                     \
  SmallVector<Value *, 3> UncollapsedNDRangeDimensions;                        \
  SmallVector<Type *, 3> UncollapsedNDRangeTypes;                              \
                                                                               \
public:                                                                        \
  void setUncollapsedNDRangeDimensions(ArrayRef<Value *> Dims) override {      \
    UncollapsedNDRangeDimensions.insert(UncollapsedNDRangeDimensions.begin(), Dims.begin(), \
                                        Dims.end());                           \
  }                                                                            \
  void setUncollapsedNDRangeTypes(ArrayRef<Type *> Types) override {           \
    UncollapsedNDRangeTypes.insert(UncollapsedNDRangeTypes.begin(), Types.begin(), Types.end()); \
  }                                                                            \
  ArrayRef<Value *> getUncollapsedNDRangeDimensions() const override {         \
    return UncollapsedNDRangeDimensions;                                       \
  }                                                                            \
  ArrayRef<Type *> getUncollapsedNDRangeTypes() const override { return UncollapsedNDRangeTypes; }

// The flag can only be raised: the setter takes no argument and nothing here lowers it.
#define WRN_SPECIAL_HasTeamsReduction                                          \
protected:                                                                     \
  bool HasTeamsReduction = false;                                              \
                                                                               \
public:                                                                        \
  void setHasTeamsReduction() override { HasTeamsReduction = true; }           \
  bool getHasTeamsReduction() const override { return HasTeamsReduction; }

// The name is copied into the node, so the caller's string need not live on. The returned
// reference points into the node and holds only until the name is set again or the node is
// destroyed.
#define WRN_SPECIAL_UserLockName                                               \
protected:                                                                     \
  SmallString<64> UserLockName;                                                \
                                                                               \
public:                                                                        \
  void setUserLockName(StringRef Name) override { UserLockName = Name; }       \
  StringRef getUserLockName() const override { return UserLockName; }

// The getters combine the two flags with `IsDoacross`, which the kind's row must supply. Neither
// flag set reads as threads; SIMD alone reads as SIMD only; both set read as both. For a doacross
// ordered both getters return false, whatever was stored.
#define WRN_SPECIAL_OrderedFlags                                               \
protected:                                                                     \
  bool IsSIMD = false;                                                         \
  bool IsThreads = false;                                                      \
                                                                               \
public:                                                                        \
  void setIsSIMD(bool B) override { IsSIMD = B; }                              \
  bool getIsSIMD() const override { return IsSIMD && !IsDoacross; }            \
  void setIsThreads(bool B) override { IsThreads = B; }                        \
  bool getIsThreads() const override { return !IsDoacross && (!IsSIMD || IsThreads); }

// Declares the setter only; the body is in WRegionKinds.cpp, because a task reduces the expression
// to a flag and does not store it.
#define WRN_SPECIAL_TaskNowait                                                 \
public:                                                                        \
  void setNowaitExpr(Value *V) override;

// For members that are objects in their own right, such as clause lists. There is no setter:
// callers change the member through the non-const getter, which returns the node's own object and
// not a copy.
#define WRN_R(NAME)                                                            \
protected:                                                                     \
  NAME##Ty NAME;                                                               \
                                                                               \
public:                                                                        \
  NAME##Ty &get##NAME() override { return NAME; }                              \
  const NAME##Ty &get##NAME() const override { return NAME; }
// For plain values, handled by copy. `INIT` is what the getter returns until the setter is called,
// so it has to stand for an absent clause.
#define WRN_S(NAME, INIT)                                                      \
protected:                                                                     \
  NAME##Ty NAME = INIT;                                                        \
                                                                               \
public:                                                                        \
  void set##NAME(NAME##Ty V) override { NAME = V; }                            \
  NAME##Ty get##NAME() const override { return NAME; }
// For lists filled one element at a time. `ADD` is separate from `NAME` so that the adding method
// can be named differently from the list; elements are kept in the order added and duplicates are
// not filtered.
#define WRN_V(NAME, ADD)                                                       \
protected:                                                                     \
  NAME##Ty NAME;                                                               \
                                                                               \
public:                                                                        \
  void add##ADD(NAME##Ty::value_type V) override { NAME.push_back(V); }        \
  NAME##Ty &get##NAME() override { return NAME; }                              \
  const NAME##Ty &get##NAME() const override { return NAME; }
// Pastes the name onto the prefix to pick one of the hand-written blocks above, so a row that uses
// it for a new name needs a matching block.
#define WRN_H(NAME) WRN_SPECIAL_##NAME
// Builds the class that holds a row's members. The constructor forwards the kind id and, if there
// is one, the entry block to the base, then adds the row's attributes with an OR so that bits set
// by the base survive. It is protected, as only the kind classes are meant to be created. The
// members arrive as variadic arguments because their expanded text contains commas, as in
// `SmallVector<Value *, 3>`, which would otherwise split them over several parameters.
#define WRN_GENERATE_MEMBERS(ID, CLASS, BASE, ATTR, ...)                       \
  class CLASS##Members : public BASE {                                         \
  protected:                                                                   \
    template <typename... ArgTys>                                              \
    explicit CLASS##Members(unsigned Kind, ArgTys... Args) : BASE(Kind, Args...) { \
      Attributes |= (ATTR);                                                    \
    }                                                                          \
    __VA_ARGS__                                                                \
  };
// The taskloop's members derive from the task, which must be complete:
// the rows over `WRegionNode` expand first, those over the task after it.
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS)                               \
  WRN_MEMBERS_OVER_##BASE(ID, CLASS, BASE, ATTR, MEMBERS)
// In this first pass a row over `WRegionNode` becomes a class.
#define WRN_MEMBERS_OVER_WRegionNode WRN_GENERATE_MEMBERS
// Rows over the task expand to nothing here; they are generated in the second pass, once
// `WRNTaskNode` is complete.
#define WRN_MEMBERS_OVER_WRNTaskNode(...)
#include "WRegionInfo/WRegionKinds.def"

// Carries no loop information, so it is built from its entry block alone and has no loop depth of
// its own.
class WRNParallelNode : public WRNParallelNodeMembers {
public:
  explicit WRNParallelNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Exists in two forms: over LLVM IR, with an entry block and loop information, and over the loop
// optimiser's nodes. `printHIR` writes only for the second form.
class WRNParallelLoopNode : public WRNParallelLoopNodeMembers {
public:
  WRNParallelLoopNode(BasicBlock *BB, LoopInfo *LI);
  // Leaves the entry block unset, so block-based work such as `finalize` does not fit a region
  // built this way.
  explicit WRNParallelLoopNode(loopopt::HLNode *EntryHLNode);
  unsigned getOmpLoopDepth() const override;
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
  void printHIR(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNParallelSectionsNode : public WRNParallelSectionsNodeMembers {
public:
  WRNParallelSectionsNode(BasicBlock *BB, LoopInfo *LI);
  // Fixed at 1, as neither collapse nor ordered is consulted for sections.
  unsigned getOmpLoopDepth() const override { return 1; }
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNParallelWorkshareNode : public WRNParallelWorkshareNodeMembers {
public:
  WRNParallelWorkshareNode(BasicBlock *BB, LoopInfo *LI);
  // Also fixed: a workshare region is handled as a single loop.
  unsigned getOmpLoopDepth() const override { return 1; }
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Its kind matters to the generic loops directly inside: it is the parent for which their mapping
// weighs distribute against distribute parallel loop.
class WRNTeamsNode : public WRNTeamsNodeMembers {
public:
  explicit WRNTeamsNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Combines the distribute and parallel loop clauses. It is also one of the two results
// `mapLoopTeams` can choose for a generic loop.
class WRNDistributeParLoopNode : public WRNDistributeParLoopNodeMembers {
public:
  WRNDistributeParLoopNode(BasicBlock *BB, LoopInfo *LI);
  unsigned getOmpLoopDepth() const override;
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// The fullest of the target kinds: it is the only one for which the shared printer goes on to
// default maps, offload entry and device type.
class WRNTargetNode : public WRNTargetNodeMembers {
public:
  explicit WRNTargetNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Prints the condition and the device, and no nowait line, unlike the other target data kinds.
class WRNTargetDataNode : public WRNTargetDataNodeMembers {
public:
  explicit WRNTargetDataNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Shares its printed form with target exit data and target update: condition, device and nowait.
class WRNTargetEnterDataNode : public WRNTargetEnterDataNodeMembers {
public:
  explicit WRNTargetEnterDataNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNTargetExitDataNode : public WRNTargetExitDataNodeMembers {
public:
  explicit WRNTargetExitDataNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNTargetUpdateNode : public WRNTargetUpdateNodeMembers {
public:
  explicit WRNTargetUpdateNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Holds the argument positions that need a device pointer, with those that are pointers to
// pointers kept in a set of their own.
class WRNTargetVariantNode : public WRNTargetVariantNodeMembers {
public:
  explicit WRNTargetVariantNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Adds to the two device pointer sets of the variant kind a third, for arguments given as device
// pointers by position.
class WRNDispatchNode : public WRNDispatchNodeMembers {
public:
  explicit WRNDispatchNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Both a kind and the base of `WRNTaskloopNode`. Code in its methods therefore has to test the
// kind id wherever a task and a taskloop differ, as `setIsTargetTask` and `printExtra` do.
class WRNTaskNode : public WRNTaskNodeMembers {
public:
  explicit WRNTaskNode(BasicBlock *BB);
  /// A task can have nowait while it is a target task; a taskloop never.
  void setIsTargetTask(bool B) override;
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;

protected:
  /// The taskloop's construction.
  WRNTaskNode(unsigned Kind, BasicBlock *BB) : WRNTaskNodeMembers(Kind, BB) {}
};

#undef WRN_MEMBERS_OVER_WRegionNode
#undef WRN_MEMBERS_OVER_WRNTaskNode
// The roles are swapped for the second pass: rows over `WRegionNode` already have their classes
// and must expand to nothing, or those classes would be defined twice.
#define WRN_MEMBERS_OVER_WRegionNode(...)
// `WRNTaskNode` is complete at this point and can serve as a base class.
#define WRN_MEMBERS_OVER_WRNTaskNode WRN_GENERATE_MEMBERS
// The same text as in the first pass; only the two helper macros it selects have changed. Since
// the .def file is included twice, it must not have an include guard.
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS)                               \
  WRN_MEMBERS_OVER_##BASE(ID, CLASS, BASE, ATTR, MEMBERS)
#include "WRegionInfo/WRegionKinds.def"
#undef WRN_MEMBERS_OVER_WRegionNode
#undef WRN_MEMBERS_OVER_WRNTaskNode

// Inherits printing and the target task flag from the task and adds the loop. Only collapse sets
// its depth, as there is no ordered clause to weigh.
class WRNTaskloopNode : public WRNTaskloopNodeMembers {
public:
  WRNTaskloopNode(BasicBlock *BB, LoopInfo *LI);
  unsigned getOmpLoopDepth() const override;
};

// A loop construct that leaves its execution open. `mapLoop` settles it once the region tree
// exists, using the bind clause, the parent and, in scheme 1 under teams, the constructs inside.
class WRNGenericLoopNode : public WRNGenericLoopNodeMembers {
public:
  WRNGenericLoopNode(BasicBlock *BB, LoopInfo *LI);
  unsigned getOmpLoopDepth() const override;
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;

  /// Decides the construct the lowering treats this loop as: scheme 0 or,
  /// for any other value, scheme 1. Parents are mapped before children.
  void mapLoop(unsigned Scheme);
  /// The directive id the loop maps to; -1 before `mapLoop`.
  int getMappedDir() const { return MappedDir; }
  // Stores a directive directly, without the checks of `mapLoop`. Children mapped afterwards under
  // scheme 1 see this value as their parent's directive.
  void setMappedDir(int Dir) { MappedDir = Dir; }

private:
  // Looks at the bind clause and the immediate parent's kind only, so its result does not depend
  // on the order in which loops are mapped.
  void mapLoopScheme0();
  // Reads the mapped directive of a generic loop parent, which is why the order of mapping
  // matters.
  void mapLoopScheme1();
  // Returns its choice without storing it; `mapLoopScheme1` assigns the result.
  int mapLoopTeams() const;

  // A result and not a clause, so it is kept here and not in the kind's row.
  int MappedDir = -1;
};

// Comes from a simd directive or from automatic vectorisation, told apart by `IsAutoVec`, and
// exists over LLVM IR or the loop optimiser's nodes. Its region gets an extra step in `finalize`,
// which can add private items.
class WRNVecLoopNode : public WRNVecLoopNodeMembers {
public:
  WRNVecLoopNode(BasicBlock *BB, LoopInfo *LI, bool IsAutoVec);
  WRNVecLoopNode(loopopt::HLNode *EntryHLNode, bool IsAutoVec);
  unsigned getOmpLoopDepth() const override;
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
  void printHIR(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
  /// The region's loop: `Loop` (the LLVM loop of its loop information) or
  /// the loop optimiser's loop.
  template <typename LoopTy> LoopTy *getTheLoop() const;
};

// Null when `finalize` found no loop for the region. Only this and the next specialisation are
// defined, so using another loop type fails to link.
template <> inline Loop *WRNVecLoopNode::getTheLoop<Loop>() const { return WRNLI.getLoop(); }
// Meant for a region built from a loop optimiser node. It is independent of the LLVM loop: neither
// accessor falls back on the other.
template <> inline loopopt::HLLoop *WRNVecLoopNode::getTheLoop<loopopt::HLLoop>() const {
  return HLLoop;
}

// Here ordered with a number sets the loop depth ahead of collapse, as it does for the two
// combined parallel loop kinds.
class WRNWksLoopNode : public WRNWksLoopNodeMembers {
public:
  WRNWksLoopNode(BasicBlock *BB, LoopInfo *LI);
  unsigned getOmpLoopDepth() const override;
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNSectionsNode : public WRNSectionsNodeMembers {
public:
  WRNSectionsNode(BasicBlock *BB, LoopInfo *LI);
  // Sections count as one loop whether or not they are combined with parallel.
  unsigned getOmpLoopDepth() const override { return 1; }
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNWorkshareNode : public WRNWorkshareNodeMembers {
public:
  WRNWorkshareNode(BasicBlock *BB, LoopInfo *LI);
  unsigned getOmpLoopDepth() const override { return 1; }
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// The other result `mapLoopTeams` can give. A generic loop nested in one mapped to distribute
// becomes a parallel loop under scheme 1.
class WRNDistributeNode : public WRNDistributeNodeMembers {
public:
  WRNDistributeNode(BasicBlock *BB, LoopInfo *LI);
  unsigned getOmpLoopDepth() const override;
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNInterchangeNode : public WRNInterchangeNodeMembers {
public:
  WRNInterchangeNode(BasicBlock *BB, LoopInfo *LI);
  // One loop for each entry of the permutation: reordering three loops gives depth 3. An empty
  // list gives 0, unlike the collapse-based kinds, which give at least 1.
  unsigned getOmpLoopDepth() const override { return Permutation.size(); }
};

class WRNTileNode : public WRNTileNodeMembers {
public:
  WRNTileNode(BasicBlock *BB, LoopInfo *LI);
  // Each size tiles one loop, so sizes 4 and 8 mean a nest of depth 2. The count of sizes matters
  // here, not their values.
  unsigned getOmpLoopDepth() const override { return Sizes.size(); }
};

class WRNUnrollNode : public WRNUnrollNodeMembers {
public:
  WRNUnrollNode(BasicBlock *BB, LoopInfo *LI);
  // Unrolling concerns a single loop, whatever the factor.
  unsigned getOmpLoopDepth() const override { return 1; }
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNStripeNode : public WRNStripeNodeMembers {
public:
  WRNStripeNode(BasicBlock *BB, LoopInfo *LI);
  // Counted like tiling, one loop for each size.
  unsigned getOmpLoopDepth() const override { return Sizes.size(); }
};

// A stand-alone kind without loop information; its printout gives the kind of atomic and whether
// seq_cst was present.
class WRNAtomicNode : public WRNAtomicNodeMembers {
public:
  explicit WRNAtomicNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Adds nothing to its generated members but the constructor.
class WRNBarrierNode : public WRNBarrierNodeMembers {
public:
  explicit WRNBarrierNode(BasicBlock *BB);
};

// Serves two directives, cancel and cancellation point, which share a kind id; code that treats
// them differently has to ask `getIsCancellationPoint`.
class WRNCancelNode : public WRNCancelNodeMembers {
public:
  /// `IsCancellationPoint`: a cancellation point rather than a cancel.
  WRNCancelNode(BasicBlock *BB, bool IsCancellationPoint);
  bool getIsCancellationPoint() const { return IsCancellationPoint; }
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;

private:
  // Has no default value, so a new constructor must set it; it cannot change after construction.
  bool IsCancellationPoint;
};

// The lock name is a copy owned by the node, and an empty one means the region is unnamed.
class WRNCriticalNode : public WRNCriticalNodeMembers {
public:
  explicit WRNCriticalNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNFlushNode : public WRNFlushNodeMembers {
public:
  explicit WRNFlushNode(BasicBlock *BB);
};

class WRNPrefetchNode : public WRNPrefetchNodeMembers {
public:
  explicit WRNPrefetchNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// For a doacross ordered the threads and SIMD getters are both false, so test for doacross before
// choosing between them.
class WRNOrderedNode : public WRNOrderedNodeMembers {
public:
  explicit WRNOrderedNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNMaskedNode : public WRNMaskedNodeMembers {
public:
  explicit WRNMaskedNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNSingleNode : public WRNSingleNodeMembers {
public:
  explicit WRNSingleNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNTaskgroupNode : public WRNTaskgroupNodeMembers {
public:
  explicit WRNTaskgroupNode(BasicBlock *BB);
};

class WRNTaskwaitNode : public WRNTaskwaitNodeMembers {
public:
  explicit WRNTaskwaitNode(BasicBlock *BB);
};

class WRNTaskyieldNode : public WRNTaskyieldNodeMembers {
public:
  explicit WRNTaskyieldNode(BasicBlock *BB);
};

// Prints its device and nowait expressions and nothing further.
class WRNInteropNode : public WRNInteropNodeMembers {
public:
  explicit WRNInteropNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

class WRNScopeNode : public WRNScopeNodeMembers {
public:
  explicit WRNScopeNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

// Can be built from either representation, but holds no loop information in either form.
class WRNGuardMemMotionNode : public WRNGuardMemMotionNodeMembers {
public:
  explicit WRNGuardMemMotionNode(BasicBlock *BB);
  explicit WRNGuardMemMotionNode(loopopt::HLNode *EntryHLNode);
};

// Lists the inclusive and exclusive items of a scan. They are matched with the reductions of a
// simd loop through the lookups in `WRegionUtils`, which both printers use.
class WRNScanNode : public WRNScanNodeMembers {
public:
  explicit WRNScanNode(BasicBlock *BB);
  void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const override;
};

#undef WRN_R
#undef WRN_S
#undef WRN_V
#undef WRN_H
#undef WRN_GENERATE_MEMBERS

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_WREGIONINFO_WREGIONKINDS_H
