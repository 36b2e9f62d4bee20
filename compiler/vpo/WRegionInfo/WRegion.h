//===- WRegion.h - Work-region node -----------------------------*- C++ -*-===//
//
// A work region is one construct of a function: the blocks between a
// "llvm.directive.region.entry" call and its exit call, with the clauses of
// the entry call. Regions form a tree per function. `WRegionNode` holds what
// every construct has and declares the accessors of every clause member any
// construct can hold (WRegionMembers.def); a kind overrides those it holds,
// and reaching any other is a fatal internal error naming the clause. Ask
// the `canHave*` predicates first.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_WREGIONINFO_WREGION_H
#define ZEMYX_VPO_WREGIONINFO_WREGION_H

#include "WRegionInfo/WRNLoopInfo.h"
#include "WRegionInfo/WRegionClause.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <array>
#include <atomic>
#include <bit>
#include <initializer_list>
#include <cstdint>

namespace llvm {

class AllocaInst;
class BasicBlock;
class CallInst;
class DominatorTree;
class Instruction;
class LoopInfo;
class Type;
class Value;
class IntrinsicInst;
class Use;
class formatted_raw_ostream;

namespace loopopt {
class HLInst;
class HLLoop;
class HLNode;
class RegDDRef;
} // namespace loopopt

namespace vpo {

class ClauseSpecifier;

/// Argument positions of a dispatched call, in first-insertion order.
using PositionSetTy = SmallSetVector<unsigned, 8>;

class WRegionNode {
public:
  /// The kinds, numbered as WRegionKinds.def numbers them.
  enum WRegionNodeKind : unsigned {
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS) WRN_KIND_##CLASS = ID,
#include "WRegionInfo/WRegionKinds.def"
    WRN_KIND_COUNT
  };

  /// The attribute bits of a kind.
  enum WRegionNodeAttributes : uint16_t {
    IsDistribute = 0x1, IsPar = 0x2, IsOmpLoop = 0x4, IsSections = 0x8, IsTarget = 0x10,
    IsTask = 0x20, IsTeams = 0x40, IsInterop = 0x80, IsOmpLoopTransform = 0x100
  };

  // Types of the clause members.
#define WRN_REF(NAME, TYPE, CLAUSE) using NAME##Ty = TYPE;
#define WRN_SCALAR(NAME, TYPE, CLAUSE) using NAME##Ty = TYPE;
#define WRN_VECTOR(NAME, ELEM, ADD, CLAUSE) using NAME##Ty = SmallVector<ELEM, 2>;
#include "WRegionInfo/WRegionMembers.def"

  WRegionNode(const WRegionNode &) = delete;
  WRegionNode &operator=(const WRegionNode &) = delete;
  /// Deletes the children.
  virtual ~WRegionNode();

  unsigned getNumber() const { return Number; }
  unsigned getWRegionKindID() const { return KindID; }
  /// The class name of a kind ("WRNParallelNode"); empty for an unknown id.
  static StringRef getKindName(unsigned KindID);
  uint16_t getAttributes() const { return Attributes; }
  int getDirID() const { return DirID; }
  void setDirID(int Id) { DirID = Id; }
  unsigned getLevel() const { return Level; }
  void setLevel(unsigned L) { Level = L; }
  unsigned getMapAggrCounter() const { return MapAggrCounter; }
  /// The counter's next value, for the next map-chain link with an explicit
  /// map type.
  unsigned takeMapAggrNumber() { return ++MapAggrCounter; }

  BasicBlock *getEntryBBlock() const { return EntryBBlock; }
  BasicBlock *getExitBBlock() const { return ExitBBlock; }
  void setExitBBlock(BasicBlock *BB) { ExitBBlock = BB; }
  Instruction *getEntryDirective() const { return EntryDirective; }
  void setEntryDirective(Instruction *I) { EntryDirective = I; }
  Instruction *getExitDirective() const { return ExitDirective; }
  void setExitDirective(Instruction *I) { ExitDirective = I; }
  SmallVectorImpl<BasicBlock *> &getBBSet() { return BBlockSet; }

  WRegionNode *getParent() const { return Parent; }
  void setParent(WRegionNode *P) { Parent = P; }
  SmallVectorImpl<WRegionNode *> &getChildren() { return Children; }
  const SmallVectorImpl<WRegionNode *> &getChildren() const { return Children; }
  /// Appends `W` to the children and becomes its parent; owns it from now.
  void addChild(WRegionNode *W);
  WRegionNode *getFirstChild() const { return Children.empty() ? nullptr : Children.front(); }

  DominatorTree *getDomTree() const { return DomTree; }
  void setDomTree(DominatorTree *DT) { DomTree = DT; }
  Instruction *getVlaAllocaInsertPt() const { return VlaAllocaInsertPt; }
  void setVlaAllocaInsertPt(Instruction *I) { VlaAllocaInsertPt = I; }
  SmallVectorImpl<ItemBase *> &getMallocPrivItems() { return MallocPrivItems; }

  bool getIsImplicit() const { return IsImplicit; }
  void setIsImplicit(bool B) { IsImplicit = B; }
  bool getIsPerfectlyNested() const { return IsPerfectlyNested; }
  void setIsPerfectlyNested(bool B) { IsPerfectlyNested = B; }
  bool getIsFromHIR() const { return IsFromHIR; }
  SmallVectorImpl<loopopt::RegDDRef *> &getBundleDDRefs() { return BundleDDRefs; }

  /// The construct in source terms ("parallel for"); C family names for
  /// regions without an entry block.
  StringRef getSourceName() const;
  StringRef getName() const { return getSourceName(); }
  /// The clause's short family name, for messages.
  static StringRef errorClause(int ClauseId);

  /// Whether the region has loop information.
  bool hasLoopInfo() const { return Attributes & (IsOmpLoop | IsOmpLoopTransform); }

  // Kind predicates: each reads its own byte of the node's trait answers,
  // copied from the kind's row at construction. One predicate is one byte
  // load (a compare with memory in a branch); a series of them touches the
  // same one or two cache lines and needs no bit extraction.
#define WRN_PREDICATE(NAME) bool NAME() const { return Traits[traitIndex(Pred_##NAME)]; }
  WRN_PREDICATE(canHavePrivate)
  WRN_PREDICATE(canHaveFirstprivate)
  WRN_PREDICATE(canHaveLastprivate)
  WRN_PREDICATE(canHaveShared)
  WRN_PREDICATE(canHaveReduction)
  WRN_PREDICATE(canHaveReductionTask)
  WRN_PREDICATE(canHaveReductionInscan)
  WRN_PREDICATE(canHaveInReduction)
  WRN_PREDICATE(canHaveCopyin)
  WRN_PREDICATE(canHaveLinear)
  WRN_PREDICATE(canHaveSchedule)
  WRN_PREDICATE(canHaveDistSchedule)
  WRN_PREDICATE(canHaveCollapse)
  WRN_PREDICATE(canHaveOrderedTripCounts)
  WRN_PREDICATE(canHaveLivein)
  WRN_PREDICATE(canHaveMap)
  WRN_PREDICATE(canHaveUseDevicePtr)
  WRN_PREDICATE(canHaveIsDevicePtr)
  WRN_PREDICATE(canHaveSubdevice)
  WRN_PREDICATE(canHaveDepend)
  WRN_PREDICATE(canHaveAffinity)
  WRN_PREDICATE(canHaveIf)
  /// A task answers true only once it is a target task.
  WRN_PREDICATE(canHaveNowait)
  WRN_PREDICATE(canHaveCancellationPoints)
  WRN_PREDICATE(canHaveInclusive)
  WRN_PREDICATE(canHaveExclusive)
  WRN_PREDICATE(canHaveData)
  WRN_PREDICATE(needsOutlining)
  WRN_PREDICATE(canHaveAllocate)
#undef WRN_PREDICATE

  // Clause members: fatal unless the kind holds them.
#define WRN_REF(NAME, TYPE, CLAUSE)                                            \
  virtual NAME##Ty &get##NAME() { fatalMember("get" #NAME, CLAUSE); }          \
  virtual const NAME##Ty &get##NAME() const { fatalMember("get" #NAME, CLAUSE); }
#define WRN_SCALAR(NAME, TYPE, CLAUSE)                                         \
  virtual void set##NAME(NAME##Ty) { fatalMember("set" #NAME, CLAUSE); }       \
  virtual NAME##Ty get##NAME() const { fatalMember("get" #NAME, CLAUSE); }
#define WRN_VECTOR(NAME, ELEM, ADD, CLAUSE)                                    \
  virtual void add##ADD(ELEM) { fatalMember("add" #ADD, CLAUSE); }             \
  virtual NAME##Ty &get##NAME() { fatalMember("get" #NAME, CLAUSE); }          \
  virtual const NAME##Ty &get##NAME() const { fatalMember("get" #NAME, CLAUSE); }
#include "WRegionInfo/WRegionMembers.def"

  virtual bool isNowaitConstantTrue(bool = false) const {
    fatalMember("isNowaitConstantTrue", QUAL_OMP_NOWAIT);
  }
  virtual void setDefaultmap(WRNDefaultmapCategory, WRNDefaultmapBehavior) {
    fatalMember("setDefaultmap", -1);
  }
  virtual WRNDefaultmapBehavior getDefaultmap(WRNDefaultmapCategory) const {
    fatalMember("getDefaultmap", -1);
  }
  virtual void setUncollapsedNDRangeDimensions(ArrayRef<Value *>) {
    fatalMember("setUncollapsedNDRangeDimensions", -1);
  }
  virtual void setUncollapsedNDRangeTypes(ArrayRef<Type *>) {
    fatalMember("setUncollapsedNDRangeTypes", -1);
  }
  virtual ArrayRef<Value *> getUncollapsedNDRangeDimensions() const {
    fatalMember("getUncollapsedNDRangeDimensions", -1);
  }
  virtual ArrayRef<Type *> getUncollapsedNDRangeTypes() const {
    fatalMember("getUncollapsedNDRangeTypes", -1);
  }
  virtual void setHasTeamsReduction() { fatalMember("setHasTeamsReduction", -1); }
  virtual bool getHasTeamsReduction() const { fatalMember("getHasTeamsReduction", -1); }
  virtual void setUserLockName(StringRef) { fatalMember("setUserLockName", QUAL_OMP_NAME); }
  virtual StringRef getUserLockName() const { fatalMember("getUserLockName", QUAL_OMP_NAME); }
  virtual WRNLoopInfo &getWRNLoopInfo() { fatalMember("getWRNLoopInfo", -1); }
  virtual const WRNLoopInfo &getWRNLoopInfo() const { fatalMember("getWRNLoopInfo", -1); }
  virtual unsigned getOmpLoopDepth() const { fatalMember("getOmpLoopDepth", -1); }

  // Clause parsing: each clause bundle of the entry directive (bundles 1
  // on) in bundle order. A clause the kind does not hold, an unknown tag or
  // an operand list of the wrong shape is reported as an error diagnostic
  // at the entry directive and skipped; no reader goes past its operands.
  /// Parses the entry directive, the first instruction of the entry block.
  void getClausesFromOperandBundles();
  /// Parses `Call`; `H` (the loop optimiser's form) is not available and
  /// must be null.
  void getClausesFromOperandBundles(IntrinsicInst *Call, loopopt::HLInst *H);
  void parseClause(const ClauseSpecifier &Spec, const Use *Args, unsigned N);
  void handleQual(const ClauseSpecifier &Spec);
  void handleQualOpnd(const ClauseSpecifier &Spec, Value *V);
  void handleQualOpndList(const Use *Args, unsigned N, const ClauseSpecifier &Spec);
  /// Reads the TYPED operands after an item (`N` of them remain at
  /// `Args`); how many it consumed: 0, 2 or 3.
  unsigned parseTypeNumElementsSourceInfoFromArgs(const Use *Args, unsigned N, ItemTyped *I);

  // Finalisation and block sets.
  /// Completes the region at its exit directive: exit block, links between
  /// items of the same variable, the region's loop, the taskloop's
  /// scheduling code, privatised pipe buffers of a SIMD loop.
  void finalize(Instruction *ExitDir, DominatorTree *DT);
  /// When `Always` or the block list is empty: rebuilds it from the entry
  /// block to the exit block (entry first, exit last) and returns true.
  bool populateBBSet(bool Always = false);
  /// After `OrigBB` was split with its tail moved into `NewBB`: whether
  /// this region or a descendant accounted for the split.
  bool updateBBsAfterSplit(BasicBlock *OrigBB, BasicBlock *NewBB);

  // Region dumps: twice `Depth` spaces of indentation; `Verbosity` 0 prints
  // what is present, 1 absent values too, 2 whole blocks, 3 the block
  // list by name, 4 and more the listed blocks in full.
  virtual void print(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity = 1) const;
  void printBegin(formatted_raw_ostream &OS, unsigned Depth) const;
  void printBody(formatted_raw_ostream &OS, bool PrintChildren, unsigned Depth,
                 unsigned Verbosity) const;
  void printEnd(formatted_raw_ostream &OS, unsigned Depth) const;
  void printClauses(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const;
  void printEntryExitBB(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const;

  /// Kind-specific lines of a region dump; nothing in the base.
  virtual void printExtra(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const {}
  /// The HIR form of a region dump; nothing in the base.
  virtual void printHIR(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const {}

  /// The traits bit set of a kind (the predicate bits below) as a fresh
  /// node of the kind starts with; 0 for an unknown id.
  static uint32_t getKindTraits(unsigned KindID);
  /// The attribute bits of a kind; 0 for an unknown id.
  static uint16_t getKindAttributes(unsigned KindID);

  enum KindTrait : uint32_t {
    Pred_canHavePrivate = 1u << 0, Pred_canHaveFirstprivate = 1u << 1,
    Pred_canHaveLastprivate = 1u << 2, Pred_canHaveShared = 1u << 3,
    Pred_canHaveReduction = 1u << 4, Pred_canHaveReductionTask = 1u << 5,
    Pred_canHaveReductionInscan = 1u << 6, Pred_canHaveInReduction = 1u << 7,
    Pred_canHaveCopyin = 1u << 8, Pred_canHaveLinear = 1u << 9,
    Pred_canHaveSchedule = 1u << 10, Pred_canHaveCollapse = 1u << 11,
    Pred_canHaveOrderedTripCounts = 1u << 12, Pred_canHaveLivein = 1u << 13,
    Pred_canHaveUseDevicePtr = 1u << 14, Pred_canHaveIsDevicePtr = 1u << 15,
    Pred_canHaveSubdevice = 1u << 16, Pred_canHaveDepend = 1u << 17,
    Pred_canHaveAffinity = 1u << 18, Pred_canHaveIf = 1u << 19,
    Pred_canHaveCancellationPoints = 1u << 20, Pred_canHaveInclusive = 1u << 21,
    Pred_canHaveExclusive = 1u << 22, Pred_canHaveData = 1u << 23,
    Pred_needsOutlining = 1u << 24, Pred_canHaveAllocate = 1u << 25,
    /// A task holds it while it is a target task (`setIsTargetTask`).
    Pred_canHaveNowait = 1u << 26,
    /// The kinds with the distribute attribute.
    Pred_canHaveDistSchedule = 1u << 27,
    /// The kinds with the target attribute.
    Pred_canHaveMap = 1u << 28
  };

  /// One answer per trait bit, at the bit's position.
  using TraitAnswers = std::array<bool, 32>;
  static constexpr unsigned traitIndex(KindTrait Trait) { return std::countr_zero(uint32_t(Trait)); }

protected:
  /// A region over LLVM IR.
  WRegionNode(unsigned KindID, BasicBlock *EntryBB);
  /// A region over the loop optimiser's form.
  explicit WRegionNode(unsigned KindID);

  [[noreturn]] void fatalMember(const char *Member, int ClauseId) const;
  /// Sets one of the node's trait answers, for a predicate whose answer
  /// depends on the node's state.
  void setTrait(KindTrait Trait, bool On) { Traits[traitIndex(Trait)] = On; }

  uint16_t Attributes = 0;

private:
  static std::atomic<unsigned> UniqueNum;

  unsigned Number;
  unsigned MapAggrCounter = 0;
  unsigned Level = 0;
  unsigned KindID;
  /// The kind's trait answers, then the state-dependent ones.
  TraitAnswers Traits;
  int DirID = -1;
  BasicBlock *EntryBBlock = nullptr;
  BasicBlock *ExitBBlock = nullptr;
  Instruction *EntryDirective = nullptr;
  Instruction *ExitDirective = nullptr;
  SmallVector<BasicBlock *, 32> BBlockSet;
  WRegionNode *Parent = nullptr;
  SmallVector<WRegionNode *, 4> Children;
  DominatorTree *DomTree = nullptr;
  Instruction *VlaAllocaInsertPt = nullptr;
  SmallVector<ItemBase *, 16> MallocPrivItems;
  bool IsImplicit = false;
  bool IsPerfectlyNested = false;
  bool IsFromHIR = false;
  SmallVector<loopopt::RegDDRef *, 4> BundleDDRefs;
};

namespace wregion_traits {
using K = WRegionNode;

struct TraitRow {
  uint32_t Trait;
  uint64_t Kinds;
};

inline constexpr uint64_t kinds(std::initializer_list<unsigned> List) {
  uint64_t Mask = 0;
  for (unsigned Kind : List)
    Mask |= uint64_t(1) << Kind;
  return Mask;
}

/// The kinds each predicate answers true for.
inline constexpr TraitRow TraitRows[] = {
    {K::Pred_canHavePrivate,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode,
      K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNWksLoopNode, K::WRN_KIND_WRNSectionsNode,
      K::WRN_KIND_WRNDistributeNode, K::WRN_KIND_WRNSingleNode, K::WRN_KIND_WRNScopeNode})},
    {K::Pred_canHaveFirstprivate,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode,
      K::WRN_KIND_WRNWksLoopNode, K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNDistributeNode,
      K::WRN_KIND_WRNSingleNode, K::WRN_KIND_WRNScopeNode, K::WRN_KIND_WRNTileNode,
      K::WRN_KIND_WRNStripeNode})},
    {K::Pred_canHaveLastprivate,
     kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNParallelSectionsNode,
      K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTaskloopNode,
      K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNDistributeNode})},
    {K::Pred_canHaveShared,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTaskNode,
      K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode})},
    {K::Pred_canHaveReduction,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode,
      K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode,
      K::WRN_KIND_WRNWksLoopNode, K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNTaskgroupNode,
      K::WRN_KIND_WRNScopeNode})},
    {K::Pred_canHaveReductionTask,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNScopeNode})},
    {K::Pred_canHaveReductionInscan, kinds({K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode})},
    {K::Pred_canHaveInReduction, kinds({K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode})},
    {K::Pred_canHaveCopyin,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNDistributeParLoopNode})},
    {K::Pred_canHaveLinear,
     kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNDistributeParLoopNode,
      K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNWksLoopNode})},
    {K::Pred_canHaveSchedule,
     kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNDistributeParLoopNode,
      K::WRN_KIND_WRNWksLoopNode})},
    {K::Pred_canHaveCollapse,
     kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNDistributeParLoopNode,
      K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode,
      K::WRN_KIND_WRNWksLoopNode, K::WRN_KIND_WRNDistributeNode})},
    {K::Pred_canHaveOrderedTripCounts, kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNWksLoopNode})},
    {K::Pred_canHaveLivein,
     kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTaskNode,
      K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNInterchangeNode, K::WRN_KIND_WRNTileNode, K::WRN_KIND_WRNStripeNode,
      K::WRN_KIND_WRNGuardMemMotionNode})},
    {K::Pred_canHaveUseDevicePtr, kinds({K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTargetVariantNode})},
    {K::Pred_canHaveIsDevicePtr, kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNDispatchNode})},
    {K::Pred_canHaveSubdevice,
     kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTargetEnterDataNode,
      K::WRN_KIND_WRNTargetExitDataNode, K::WRN_KIND_WRNTargetUpdateNode,
      K::WRN_KIND_WRNTargetVariantNode, K::WRN_KIND_WRNDispatchNode})},
    {K::Pred_canHaveDepend,
     kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNTargetEnterDataNode,
      K::WRN_KIND_WRNTargetExitDataNode, K::WRN_KIND_WRNTargetUpdateNode, K::WRN_KIND_WRNTaskNode,
      K::WRN_KIND_WRNTaskwaitNode, K::WRN_KIND_WRNInteropNode})},
    {K::Pred_canHaveAffinity, kinds({K::WRN_KIND_WRNTaskNode})},
    {K::Pred_canHaveIf,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTargetEnterDataNode,
      K::WRN_KIND_WRNTargetExitDataNode, K::WRN_KIND_WRNTargetUpdateNode, K::WRN_KIND_WRNTaskNode,
      K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNCancelNode})},
    {K::Pred_canHaveNowait,
     kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNTargetEnterDataNode,
      K::WRN_KIND_WRNTargetExitDataNode, K::WRN_KIND_WRNTargetUpdateNode,
      K::WRN_KIND_WRNTargetVariantNode, K::WRN_KIND_WRNDispatchNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNWorkshareNode, K::WRN_KIND_WRNSingleNode,
      K::WRN_KIND_WRNScopeNode})},
    {K::Pred_canHaveCancellationPoints,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode})},
    {K::Pred_canHaveInclusive, kinds({K::WRN_KIND_WRNScanNode})},
    {K::Pred_canHaveExclusive, kinds({K::WRN_KIND_WRNScanNode})},
    {K::Pred_canHaveData, kinds({K::WRN_KIND_WRNPrefetchNode})},
    {K::Pred_needsOutlining,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode})},
    {K::Pred_canHaveAllocate,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNDistributeNode, K::WRN_KIND_WRNSingleNode,
      K::WRN_KIND_WRNTaskgroupNode, K::WRN_KIND_WRNScopeNode})},
};

/// The attribute bits of each kind, from the kind table.
inline constexpr uint16_t KindAttributeBits[] = {
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS) ATTR,
#include "WRegionInfo/WRegionKinds.def"
};
static_assert(std::size(KindAttributeBits) == K::WRN_KIND_COUNT);

inline constexpr std::array<uint32_t, K::WRN_KIND_COUNT> buildKindTraits() {
  std::array<uint32_t, K::WRN_KIND_COUNT> Traits{};
  for (const TraitRow &Row : TraitRows)
    for (unsigned Kind = 0; Kind < K::WRN_KIND_COUNT; ++Kind)
      if (Row.Kinds & (uint64_t(1) << Kind))
        Traits[Kind] |= Row.Trait;
  for (unsigned Kind = 0; Kind < K::WRN_KIND_COUNT; ++Kind) {
    if (KindAttributeBits[Kind] & K::IsDistribute)
      Traits[Kind] |= K::Pred_canHaveDistSchedule;
    if (KindAttributeBits[Kind] & K::IsTarget)
      Traits[Kind] |= K::Pred_canHaveMap;
  }
  return Traits;
}

inline constexpr std::array<uint32_t, K::WRN_KIND_COUNT> KindTraitBits = buildKindTraits();

/// The trait answers a fresh node of each kind starts with.
inline constexpr std::array<K::TraitAnswers, K::WRN_KIND_COUNT> buildKindTraitAnswers() {
  std::array<K::TraitAnswers, K::WRN_KIND_COUNT> Answers{};
  for (unsigned Kind = 0; Kind < K::WRN_KIND_COUNT; ++Kind)
    for (unsigned Bit = 0; Bit < 32; ++Bit)
      Answers[Kind][Bit] = KindTraitBits[Kind] >> Bit & 1;
  return Answers;
}
inline constexpr std::array<K::TraitAnswers, K::WRN_KIND_COUNT> KindTraitAnswers =
    buildKindTraitAnswers();
} // namespace wregion_traits

inline uint32_t WRegionNode::getKindTraits(unsigned KindID) {
  return KindID < WRN_KIND_COUNT ? wregion_traits::KindTraitBits[KindID] : 0;
}

inline uint16_t WRegionNode::getKindAttributes(unsigned KindID) {
  return KindID < WRN_KIND_COUNT ? wregion_traits::KindAttributeBits[KindID] : 0;
}

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_WREGIONINFO_WREGION_H
