//===- HLLoop.h - Loop node of the HIR --------------------------*- C++ -*-===//
//
// One child list in three ranges: preheader [begin, ChildBegin), body
// [ChildBegin, PostexitBegin), postexit [PostexitBegin, end). An empty range
// begins where the next one begins. Preheader and postexit nodes lexically
// belong outside the loop; they are numbered before and after its body.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLLOOP_H
#define ZEMYX_LOOPOPT_HLLOOP_H

#include "HLDDNode.h"

namespace llvm {
namespace loopopt {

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

  /// Lower, upper (inclusive) and stride slots.
  unsigned getNumOperands() const override { return 3; }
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
  void print(formatted_raw_ostream &, unsigned, bool) const override {}
  void verify() const override;

private:
  friend class HLNodeUtils;
  HLLoop(HLNodeUtils &Owner, bool IsUnknown);
  HLLoop(const HLLoop &Other);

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
};

} // namespace loopopt
} // namespace llvm

#endif
