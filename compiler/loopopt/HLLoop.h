//===- HLLoop.h - Loop node of the HIR --------------------------*- C++ -*-===//
//
// DO i = Lower, Upper (inclusive), Stride; or an unknown (do-while) loop
// whose body starts with its header label and ends with its bottom test.
// One child list in three ranges: preheader [begin, ChildBegin), body
// [ChildBegin, PostexitBegin), postexit [PostexitBegin, end). An empty range
// begins where the next one begins. Preheader and postexit nodes lexically
// belong outside the loop; they are numbered before and after its body.
//
// Operands: 0 lower, 1 upper, 2 stride, then the two operands of each
// predicate of the attached zero-trip test (Ztt), which guards preheader,
// loop and postexit together. An attached Ztt has the loop as parent, is in
// no child list and keeps its operand slots empty.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLLOOP_H
#define ZEMYX_LOOPOPT_HLLOOP_H

#include "HLDDNode.h"
#include "HLPredicate.h"

#include "OptReport.h"

#include <optional>

namespace llvm {

class Loop;

namespace loopopt {

class CanonExpr;
class HLGoto;
class HLIf;
class HLInst;
class HLLabel;

/// The blocking pragma of a loop: (level, factor) pairs in pragma order and
/// the private variables.
struct BlockingPragmaInfo {
  SmallVector<std::pair<int, RegDDRef *>, 9> LevelsAndFactors;
  SmallVector<RegDDRef *, 4> Privates;
};

/// One prefetch request of a loop.
struct PrefetchingPragmaInfo {
  const RegDDRef *Var = nullptr;
  int Hint = 0;
  int Distance = 0;
};

class HLLoop final : public HLDDNode {
public:
  using iterator = HLNodeList::iterator;
  using LiveSetTy = SmallVector<unsigned, 8>;

  static bool classof(const HLNode *N) { return N->getHLNodeID() == HLLoopVal; }

  HLNodeList &getChildList() { return Children; }
  const HLNodeList &getChildList() const { return Children; }
  iterator pre_begin() { return Children.begin(); }
  iterator pre_end() { return ChildBegin; }
  iterator child_begin() { return ChildBegin; }
  iterator child_end() { return PostexitBegin; }
  iterator post_begin() { return PostexitBegin; }
  iterator post_end() { return Children.end(); }
  bool hasPreheader() const { return Children.begin() != HLNodeList::const_iterator(ChildBegin); }
  bool hasChildren() const { return ChildBegin != PostexitBegin; }
  bool hasPostexit() const {
    return HLNodeList::const_iterator(PostexitBegin) != Children.end();
  }
  HLNode *getFirstChild() { return hasChildren() ? &*ChildBegin : nullptr; }
  HLNode *getLastChild() { return hasChildren() ? &*std::prev(PostexitBegin) : nullptr; }
  HLNode *getFirstPreheaderNode() { return hasPreheader() ? &Children.front() : nullptr; }
  HLNode *getLastPreheaderNode() { return hasPreheader() ? &*std::prev(ChildBegin) : nullptr; }
  HLNode *getFirstPostexitNode() { return hasPostexit() ? &*PostexitBegin : nullptr; }
  HLNode *getLastPostexitNode() { return hasPostexit() ? &Children.back() : nullptr; }
  /// Whether `N`, a child of this loop, sits in the preheader or postexit.
  bool isPreheaderOrPostexitNode(const HLNode *N) const;

  unsigned getNestingLevel() const { return NestingLevel; }
  bool isInnermost() const { return IsInnermost; }
  unsigned getNumExits() const { return NumExits; }
  void setNumExits(unsigned N) { NumExits = N; }
  bool isNSW() const { return IsNSW; }
  void setNSW(bool V) { IsNSW = V; }
  bool isUnknown() const { return IsUnknown; }
  /// Loop formation decides which loops of the source are counted.
  void setUnknown(bool V) { IsUnknown = V; }

  // Live sets: sorted symbases without duplicates.
  ArrayRef<unsigned> live_in() const { return LiveIns; }
  ArrayRef<unsigned> live_out() const { return LiveOuts; }
  bool isLiveIn(unsigned Symbase) const;
  bool isLiveOut(unsigned Symbase) const;
  void addLiveInTemp(unsigned Symbase);
  void addLiveOutTemp(unsigned Symbase);
  void removeLiveInTemp(unsigned Symbase);
  void removeLiveOutTemp(unsigned Symbase);
  void clearLiveInTemp() { LiveIns.clear(); }
  void clearLiveOutTemp() { LiveOuts.clear(); }

  /// The temps of a self-blob reference and of its blob references.
  void addLiveInTemp(const RegDDRef *Ref);
  /// The same; with `OnlyNonLinear` only temps at the non-linear level.
  void addLiveOutTemp(const RegDDRef *Ref, bool OnlyNonLinear);

  /// Lower, upper (inclusive) and stride slots, then the Ztt operands.
  unsigned getNumOperands() const override;
  RegDDRef *removeLowerDDRef() { return removeOperandDDRef(0); }
  RegDDRef *removeUpperDDRef() { return removeOperandDDRef(1); }
  /// Lower 0 and stride 1 as integer constants; unknown loops count too.
  bool isNormalized() const;
  /// A bound or Ztt operand depends on an outer loop's IV.
  bool isTriangularLoop() const;

  // Zero-trip test.
  HLIf *getZtt() const { return Ztt; }
  bool hasZtt() const { return Ztt != nullptr; }
  /// Attaches `Z` (nothing for null); its operands move to the loop.
  void setZtt(HLIf *Z);
  /// Detaches the Ztt, giving its operands back; null without one.
  HLIf *removeZtt();
  /// Puts the Ztt in front of the loop with the loop as its first then
  /// node; its operands get level `NewLevel` (10: the loop's level - 1).
  HLIf *extractZtt(unsigned NewLevel = 10);
  void addZttPredicate(const HLPredicate &Pred, RegDDRef *LHS, RegDDRef *RHS);
  void replaceZttPredicate(const HLPredicate *Pos, const HLPredicate &New);
  RegDDRef *getZttPredicateOperandDDRef(const HLPredicate *Pos, bool IsLHS) const;
  void setZttPredicateOperandDDRef(RegDDRef *Ref, const HLPredicate *Pos, bool IsLHS);
  void setLHSZttPredicateOperandDDRef(RegDDRef *Ref, const HLPredicate *Pos) {
    setZttPredicateOperandDDRef(Ref, Pos, true);
  }
  void setRHSZttPredicateOperandDDRef(RegDDRef *Ref, const HLPredicate *Pos) {
    setZttPredicateOperandDDRef(Ref, Pos, false);
  }
  RegDDRef *removeZttPredicateOperandDDRef(const HLPredicate *Pos, bool IsLHS);

  // Child ranges of the loop as a whole.
  /// The first (last) body node of an unknown loop; null for a known one.
  HLLabel *getHeaderLabel();
  HLIf *getBottomTest();
  /// Detach every preheader (postexit) node; the nodes stay alive.
  void removePreheader();
  void removePostexit();
  /// Moves the preheader nodes in front of the loop, the Ztt first.
  void extractPreheader();
  /// Moves the postexit nodes behind the loop, the Ztt first.
  void extractPostexit();
  void extractZttPreheaderAndPostexit();

  // Loop metadata: a tuple whose operand 0 is the tuple itself.
  MDNode *getLoopMetadata() const { return LoopMetadata; }
  void setLoopMetadata(MDNode *MD) { LoopMetadata = MD; }
  /// The first property named `Name`, or null.
  MDNode *getLoopStringMetadata(StringRef Name) const;
  /// Replaces the properties named like `NewMDs` by them, or with no
  /// `NewMDs` drops those named `RemoveName`; works on `*ExternalLoopID`
  /// when given.
  void addRemoveLoopMetadataImpl(ArrayRef<MDNode *> NewMDs, StringRef RemoveName,
                                 MDNode **ExternalLoopID = nullptr);

  // Trip counts.
  /// The constant number of iterations, computed in the IV's width: a
  /// negative distance is 0 iterations for an IV without signed wrap and
  /// no constant count otherwise.
  bool isConstTripLoop(uint64_t *TripCount = nullptr, bool = false) const;
  /// A new expression of the trip count, or null (unknown loop, a stride
  /// that is not a positive constant, overflow).
  CanonExpr *getTripCountCanonExpr() const;
  /// The same as a scalar reference made consistent at `NestingLevel`
  /// (10: this loop's level - 1).
  RegDDRef *getTripCountDDRef(unsigned NestingLevel = 10) const;
  /// Threshold 0 stands for "hir-loop-small-trip-count-threshold".
  bool hasLikelySmallTripCount(unsigned Threshold = 0) const;
  bool hasLikelyTripCountGreaterThan(unsigned N) const;
  bool canStripmine(unsigned StripmineSize, bool AllowExplicitBoundInst) const;
  bool isStripmineRequired(unsigned StripmineSize) const;
  /// Whether the body's IV uses can take `LowerCE` (default the lower
  /// bound) plus the IV.
  bool canNormalize(const CanonExpr *LowerCE = nullptr, bool AllowExplicitBoundInst = false) const;
  /// Whether the loop may run 2^n times for its n-bit IV, so that a trip
  /// count computed in the IV's type wraps to 0.
  bool canTripCountEqualIVTypeRangeSize() const;

  // Rewrites. Each leaves the loop unchanged when it declines.
  /// DO i = L, U, S becomes DO i = 0, (U - L) / S, 1 with every use of i in
  /// the body rewritten as L + S * i. False (nothing changed) when a body
  /// expression cannot take that form. In explicit mode a lower bound that
  /// is not one blob is copied into a preheader instruction "lb" (stored
  /// through `LBInst`, or reused from it when it points to one).
  bool normalize(bool AllowExplicitBoundInst = false, HLInst **LBInst = nullptr);
  /// i at this loop's level becomes i + `Amount` in every body reference.
  void shiftLoopBodyRegDDRefs(int64_t Amount);
  /// The body moves one level deeper: IVs and temps defined at `Level` or
  /// deeper move in by one. False (nothing changed) when that would pass
  /// the deepest level.
  bool promoteNestingLevel(unsigned Level);
  /// A loop in front of this one that runs the iterations before `Ref`
  /// (an access of this loop) is aligned to `VF` elements; this loop then
  /// starts behind them. Null (nothing changed) when it cannot be built.
  HLLoop *generatePeelLoop(const RegDDRef *Ref, unsigned VF);
  bool canPeelFirstIteration() const;
  /// A copy of the loop in front of it that runs its first iteration; with
  /// `UpdateMainLoop` this loop runs the others. Null when it cannot.
  HLLoop *peelFirstIteration(bool UpdateMainLoop);
  /// The body takes the loop's place with the IV replaced by the lower
  /// bound; for a loop known to run once.
  void replaceByFirstIteration(bool ExtractPostexit, bool UpdateOptReport);
  /// Temps live out of the loop and not live into it that the body always
  /// defines get an undef definition in front of the loop, so every path
  /// into a copy of the loop defines them.
  void undefInitializeUnconditionalLiveoutTemps();
  /// Multiplies the duplication factor of the locations of the loop and of
  /// the body's varying parts, for sample-profile discriminators.
  void encodeDuplicationFactor(unsigned Factor);

  /// A Ztt Lower < Upper + 1 for a loop without a constant trip count; an
  /// existing Ztt is detached first.
  void createZtt(bool IsOverwrite, bool IsSigned);
  void createZtt(RegDDRef *LHS, CmpInst::Predicate Pred, RegDDRef *RHS, bool);
  /// Whether the Ztt's outcome is known, from its predicates or from an
  /// equal condition above; the outcome goes to `IsTrue`.
  bool isKnownZttPredicate(bool *IsTrue = nullptr) const;

  // Pragmas of the loop ID.
  void addInt32LoopMetadata(StringRef Name, unsigned Value);
  unsigned getUnrollPragmaCount() const;
  unsigned getUnrollAndJamPragmaCount() const;
  bool hasGeneralUnrollEnablingPragma() const;
  bool hasUnrollEnablingPragma() const;
  bool hasGeneralUnrollDisablingPragma() const;
  bool hasCompleteUnrollEnablingPragma() const;
  bool hasCompleteUnrollDisablingPragma() const;
  bool hasUnrollAndJamEnablingPragma() const;
  bool hasUnrollAndJamDisablingPragma() const;
  bool hasVectorizeDisablingPragma() const;
  bool hasVectorizeEnablingPragma() const;
  bool hasVectorizeIVDepPragma() const;
  bool hasFusionDisablingPragma() const;
  void markDoNotUnroll();
  /// `markDoNotUnroll` on the loop ID of the source loop.
  void markLLVMLoopDoNotUnroll();
  /// A blocking pragma of the one pair (level 1, factor 0).
  void markDoNotBlock();
  void markDoNotUnrollAndJam();
  void markDoNotVectorize();
  void markIVDepBack();
  void setPragmaBasedMinimumTripCount(unsigned N);
  void setPragmaBasedMaximumTripCount(unsigned N);
  void setPragmaBasedAverageTripCount(unsigned N);
  bool getPragmaBasedMinimumTripCount(unsigned &N) const;
  bool getPragmaBasedMaximumTripCount(unsigned &N) const;
  bool getPragmaBasedAverageTripCount(unsigned &N) const;
  /// Each pragma trip count that exists becomes value / Factor.
  void dividePragmaBasedTripCount(unsigned Factor);

  // Plain fields.
  const Loop *getOrigLoop() const { return OrigLoop; }
  unsigned getMVTag() const { return MVTag; }
  void setMVTag(unsigned Tag) { MVTag = Tag; }
  ArrayRef<unsigned> getIndepBasePtrBlobs() const { return IndepBasePtrBlobs; }
  void addIndepBasePtrBlob(unsigned Index) { IndepBasePtrBlobs.push_back(Index); }
  bool isDistributed() const { return IsDistributed; }
  void setDistributed(bool V) { IsDistributed = V; }
  uint64_t getLegalMaxTripCount() const { return LegalMaxTripCount; }
  void setLegalMaxTripCount(uint64_t N) { LegalMaxTripCount = N; }
  uint64_t getMaxTripCountEstimate() const { return MaxTripCountEstimate; }
  void setMaxTripCountEstimate(uint64_t N) { MaxTripCountEstimate = N; }
  const DebugLoc &getCmpTestDebugLoc() const { return CmpTestDebugLoc; }
  void setCmpTestDebugLoc(const DebugLoc &L) { CmpTestDebugLoc = L; }
  const DebugLoc &getBranchDebugLoc() const { return BranchDebugLoc; }
  void setBranchDebugLoc(const DebugLoc &L) { BranchDebugLoc = L; }
  /// The blocking pragma; null when the loop has none.
  const BlockingPragmaInfo *getBlockingPragmaInfo() const {
    return Blocking ? &*Blocking : nullptr;
  }
  void addBlockingPragmaLevelAndFactor(int Level, RegDDRef *Factor);
  void addBlockingPragmaPrivate(RegDDRef *Private);
  ArrayRef<PrefetchingPragmaInfo> getPrefetchingPragmaInfo() const { return Prefetching; }
  void addPrefetchingPragmaInfo(const PrefetchingPragmaInfo &Info) {
    Prefetching.push_back(Info);
  }
  /// The scope lists of the noalias scope declarations inside the loop.
  ArrayRef<MDNode *> getNoAliasScopeDecls() const { return NoAliasScopeDecls; }
  void addNoAliasScopeDecl(MDNode *ScopeList) { NoAliasScopeDecls.push_back(ScopeList); }
  /// For each list, the scope `ScopeMap` maps its first scope to (when not
  /// null) gets a declaration: a new list of that scope alone.
  void addMappedNoAliasScopes(ArrayRef<MDNode *> ScopeLists,
                              DenseMap<MDNode *, MDNode *> &ScopeMap);

  bool hasDistributePoint() const { return HasDistributePoint; }
  void setHasDistributePoint(bool V) { HasDistributePoint = V; }
  bool hasPerfectNestSinking() const { return HasPerfectNestSinking; }
  void setHasPerfectNestSinking(bool V) { HasPerfectNestSinking = V; }
  bool isBlocked() const { return IsBlocked; }
  void setBlocked(bool V) { IsBlocked = V; }
  unsigned getVecLoopKind() const { return VecLoopKind; }
  void setVecLoopKind(unsigned K) { VecLoopKind = K; }
  /// The "DIR.OMP.SIMD" directive in front of the loop (in the preheader,
  /// then among the siblings before the loop and before a parent if), with
  /// only instructions between; null when none or an end directive comes
  /// first.
  HLInst *getSIMDEntryIntrinsic() const;
  /// The mirror image: the "DIR.OMP.END.SIMD" directive behind the loop.
  HLInst *getSIMDExitIntrinsic() const;
  /// This loop or an enclosing one has a SIMD entry directive.
  bool isInSIMDRegion() const;
  /// Appends the body's gotos that leave the loop (no target label, or a
  /// label after the loop); nothing for a loop of one exit.
  void populateEarlyExits(SmallVectorImpl<HLGoto *> &Gotos);
  void populateEarlyExits(SmallVectorImpl<const HLGoto *> &Gotos) const;

  /// The loop's optimisation report, or null.
  OptReport getOptReport() const { return Report; }
  void setOptReport(OptReport R) { Report = R; }
  RegDDRef *getLowerDDRef() const { return getDDRef(0); }
  RegDDRef *getUpperDDRef() const { return getDDRef(1); }
  RegDDRef *getStrideDDRef() const { return getDDRef(2); }
  void setLowerDDRef(RegDDRef *Ref) { setOperandDDRefImpl(Ref, 0); }
  void setUpperDDRef(RegDDRef *Ref) { setOperandDDRefImpl(Ref, 1); }
  void setStrideDDRef(RegDDRef *Ref) { setOperandDDRefImpl(Ref, 2); }
  Type *getIVType() const { return IVType; }
  void setIVType(Type *Ty) { IVType = Ty; }
  void setDebugLoc(const DebugLoc &L) override { Loc = L; }
  DebugLoc getDebugLoc() const override { return Loc; }

  HLNode *cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                    HLNodeMapper *Mapper) const override;
  /// A copy of the loop's own fields, with no children.
  HLLoop *cloneEmpty() const;
  /// Takes over the source's loop-level fields, its Ztt and its bounds;
  /// children, live sets, exits, levels and locations stay as they were.
  HLLoop &operator=(HLLoop &&Other);
  void print(formatted_raw_ostream &, unsigned, bool) const override {}
  void verify() const override;

private:
  friend class HLNodeUtils;
  HLLoop(HLNodeUtils &Owner, bool IsUnknown);
  /// An unknown loop for `L`, with its exits and loop ID.
  HLLoop(HLNodeUtils &Owner, const Loop *L);
  HLLoop(HLNodeUtils &Owner, HLIf *Ztt, RegDDRef *Lower, RegDDRef *Upper, RegDDRef *Stride,
         unsigned NumExits);
  HLLoop(const HLLoop &Other);
  /// Operand slots for 3 + `NumZttOperands`, keeping the fake references.
  void resizeZttSlots(unsigned NumZttOperands);

  HLNodeList Children;
  iterator ChildBegin;
  iterator PostexitBegin;
  unsigned NestingLevel = 0;
  bool IsInnermost = true;
  bool IsNSW = false;
  bool IsUnknown = false;
  unsigned NumExits = 1;
  LiveSetTy LiveIns;
  LiveSetTy LiveOuts;
  DebugLoc Loc;
  Type *IVType = nullptr;
  const Loop *OrigLoop = nullptr;
  HLIf *Ztt = nullptr;
  unsigned MVTag = 0;
  SmallVector<unsigned, 0> IndepBasePtrBlobs;
  bool IsDistributed = false;
  MDNode *LoopMetadata = nullptr;
  uint64_t LegalMaxTripCount = 0;
  uint64_t MaxTripCountEstimate = 0;
  DebugLoc CmpTestDebugLoc;
  DebugLoc BranchDebugLoc;
  bool HasDistributePoint = false;
  std::optional<BlockingPragmaInfo> Blocking;
  SmallVector<PrefetchingPragmaInfo, 1> Prefetching;
  SmallVector<MDNode *, 2> NoAliasScopeDecls;
  bool HasPerfectNestSinking = false;
  bool IsBlocked = false;
  unsigned VecLoopKind = 0;
  OptReport Report;
};

} // namespace loopopt

class OptReportBuilder;
template <typename T> struct OptReportTraits;

/// An HIR loop's report is kept in the loop. Its parent is the enclosing
/// loop's report, else the region's (created titled "HIR"); the report
/// before it is that of the nearest loop lexically before it in the
/// parent's body.
template <> struct OptReportTraits<loopopt::HLLoop> {
  using ObjectHandleTy = loopopt::HLLoop &;
  static OptReport getOptReport(const loopopt::HLLoop &L) { return L.getOptReport(); }
  static void setOptReport(loopopt::HLLoop &L, OptReport R) { L.setOptReport(R); }
  static void eraseOptReport(loopopt::HLLoop &L) { L.setOptReport(OptReport()); }
  static DILocation *getDebugLoc(const loopopt::HLLoop &L) { return L.getDebugLoc().get(); }
  static std::optional<StringRef> getOptReportTitle(const loopopt::HLLoop &) {
    return std::nullopt;
  }
  static std::optional<StringRef> getOptReportName(const loopopt::HLLoop &) {
    return std::nullopt;
  }
  static OptReport getOrCreateParentOptReport(loopopt::HLLoop &L, const OptReportBuilder &B);
  static OptReport getOrCreatePrevOptReport(loopopt::HLLoop &L, const OptReportBuilder &B);
  /// The loops of L's body, also inside its ifs and switches but not inside
  /// other loops, in backward lexical order.
  static void traverseChildNodesBackward(loopopt::HLLoop &L,
                                         function_ref<void(loopopt::HLLoop &)> Visit);
};

} // namespace llvm

#endif
