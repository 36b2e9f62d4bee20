//===- HLDDNode.h - HIR nodes with data-reference operands ------*- C++ -*-===//
//
// The base of loops, ifs, switches and instructions. The references sit in
// three consecutive sections: the operands (a slot may be null), the fake
// lvalues, then the fake rvalues. Fake references describe data the node
// writes or reads without an operand slot, such as the memory a call
// touches; the predicate mask is one of the fake rvalues.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLDDNODE_H
#define ZEMYX_LOOPOPT_HLDDNODE_H

#include "HLNode.h"

namespace llvm {
namespace loopopt {

class RegDDRef;

class HLDDNode : public HLNode {
public:
  using RefsTy = SmallVector<RegDDRef *, 5>;

  static bool classof(const HLNode *N) {
    unsigned K = N->getHLNodeID();
    return K >= HLLoopVal && K <= HLInstVal;
  }

  virtual unsigned getNumOperands() const = 0;
  virtual void setDebugLoc(const DebugLoc &Loc);
  virtual bool hasLval() const { return false; }
  virtual bool hasRval() const { return false; }
  virtual bool isLval(const RegDDRef *) const { return false; }
  virtual RegDDRef *getLvalDDRef() { return nullptr; }
  virtual const RegDDRef *getLvalDDRef() const {
    return const_cast<HLDDNode *>(this)->getLvalDDRef();
  }
  virtual void setLvalDDRef(RegDDRef *Ref);
  virtual RegDDRef *removeLvalDDRef();
  virtual RegDDRef *getRvalDDRef() { return nullptr; }
  virtual const RegDDRef *getRvalDDRef() const {
    return const_cast<HLDDNode *>(this)->getRvalDDRef();
  }
  virtual void setRvalDDRef(RegDDRef *Ref);
  virtual RegDDRef *removeRvalDDRef();

  unsigned getNumDDRefs() const { return RegDDRefs.size(); }
  RegDDRef *getDDRef(unsigned Pos) const { return RegDDRefs[Pos]; }
  ArrayRef<RegDDRef *> ddrefs() const { return RegDDRefs; }
  ArrayRef<RegDDRef *> op_ddrefs() const {
    return ArrayRef<RegDDRef *>(RegDDRefs).take_front(getNumOperands());
  }
  ArrayRef<RegDDRef *> fake_ddrefs() const {
    return ArrayRef<RegDDRef *>(RegDDRefs).drop_front(getNumOperands());
  }
  unsigned getNumFakeLvals() const { return NumFakeLvals; }
  RegDDRef *getMaskDDRef() const { return MaskDDRef; }
  bool isDistributePoint() const { return IsDistributePoint; }
  void setDistributePoint(bool V) { IsDistributePoint = V; }

  void setOperandDDRefImpl(RegDDRef *Ref, unsigned Pos);
  RegDDRef *removeOperandDDRef(unsigned Pos);
  void replaceOperandDDRef(RegDDRef *Old, RegDDRef *New);
  unsigned getOperandNum(const RegDDRef *Ref) const;
  bool isFake(const RegDDRef *Ref) const;
  bool isFakeLval(const RegDDRef *Ref) const;
  void addFakeLvalDDRef(RegDDRef *Ref);
  void addFakeRvalDDRef(RegDDRef *Ref);
  void removeFakeDDRef(RegDDRef *Ref);
  void setMaskDDRef(RegDDRef *Mask);
  bool usesTempBlob(unsigned BlobIndex) const;
  /// Live-in (live-out) of the node's lexical parent loop, which must exist.
  bool isLiveIntoParentLoop(unsigned Symbase) const;
  bool isLiveOutOfParentLoop(unsigned Symbase) const;
  /// For an if or a loop (its Ztt as the condition): the nearest proper
  /// ancestor below the region with an equal condition, or null.
  HLDDNode *getParentWithEqualCondition() const;
  /// The condition is decided by an ancestor with an equal one, whose
  /// operands are linear addresses or values; `IsThenChild` says on which
  /// side of it this node lies.
  bool isImpliedByParent(bool *IsThenChild = nullptr) const;

  void verify() const override;

protected:
  HLDDNode(HLNodeUtils &Owner, unsigned Kind) : HLNode(Owner, Kind) {}
  /// Starts with no references and no mask; derived copies fill them.
  HLDDNode(const HLDDNode &Other, int CopyTag)
      : HLNode(Other, CopyTag), NumFakeLvals(0), IsDistributePoint(Other.IsDistributePoint) {}
  /// Makes room for `N` operand slots (null), before any fake reference.
  void resizeOperands(unsigned N);

  RegDDRef *MaskDDRef = nullptr;
  RefsTy RegDDRefs;
  unsigned NumFakeLvals = 0;
  bool IsDistributePoint = false;
};

} // namespace loopopt
} // namespace llvm

#endif
