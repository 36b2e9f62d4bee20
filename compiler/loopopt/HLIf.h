//===- HLIf.h - Two-way branch node of the HIR ------------------*- C++ -*-===//
//
// A conjunction of predicates and one child list in two ranges: then
// [begin, ElseBegin), else [ElseBegin, end). Predicate k has its left
// operand in slot 2k and its right operand in slot 2k + 1.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLIF_H
#define ZEMYX_LOOPOPT_HLIF_H

#include "HLDDNode.h"
#include "HLPredicate.h"

namespace llvm {
namespace loopopt {

class HLIf final : public HLDDNode {
public:
  using iterator = HLNodeList::iterator;
  using const_pred_iterator = const HLPredicate *;

  static bool classof(const HLNode *N) { return N->getHLNodeID() == HLIfVal; }

  HLNodeList &getChildList() { return Children; }
  const HLNodeList &getChildList() const { return Children; }
  iterator then_begin() { return Children.begin(); }
  iterator then_end() { return ElseBegin; }
  iterator else_begin() { return ElseBegin; }
  iterator else_end() { return Children.end(); }
  bool hasThenChildren() const {
    return Children.begin() != HLNodeList::const_iterator(ElseBegin);
  }
  bool hasElseChildren() const { return HLNodeList::const_iterator(ElseBegin) != Children.end(); }
  HLNode *getFirstThenChild() { return hasThenChildren() ? &Children.front() : nullptr; }
  HLNode *getLastThenChild() { return hasThenChildren() ? &*std::prev(ElseBegin) : nullptr; }
  HLNode *getFirstElseChild() { return hasElseChildren() ? &*ElseBegin : nullptr; }
  HLNode *getLastElseChild() { return hasElseChildren() ? &Children.back() : nullptr; }
  /// Whether `N`, a descendant of this if, is in the then (else) range.
  bool isThenChild(const HLNode *N) const;
  bool isElseChild(const HLNode *N) const;

  // Predicates.
  unsigned getNumPredicates() const { return Predicates.size(); }
  const_pred_iterator pred_begin() const { return Predicates.begin(); }
  const_pred_iterator pred_end() const { return Predicates.end(); }
  ArrayRef<HLPredicate> predicates() const { return Predicates; }
  void addPredicate(const HLPredicate &Pred, RegDDRef *LHS, RegDDRef *RHS);
  /// Takes out both operands (not destroyed) and the predicate; returns the
  /// position after it.
  const_pred_iterator removePredicate(const_pred_iterator Pos);
  void replacePredicate(const_pred_iterator Pos, const HLPredicate &New);
  void replacePredicate(const_pred_iterator Pos, CmpInst::Predicate Kind);
  /// The inverse kind; profile weights are swapped with it.
  void invertPredicate(const_pred_iterator Pos);
  /// Inverts the first predicate and exchanges the branches.
  void invertPredAndReverse();
  unsigned getPredicateOperandDDRefOffset(const_pred_iterator Pos, bool IsLHS) const {
    return 2 * unsigned(Pos - Predicates.begin()) + (IsLHS ? 0 : 1);
  }
  RegDDRef *getPredicateOperandDDRef(const_pred_iterator Pos, bool IsLHS) const {
    return getDDRef(getPredicateOperandDDRefOffset(Pos, IsLHS));
  }
  void setPredicateOperandDDRef(RegDDRef *Ref, const_pred_iterator Pos, bool IsLHS) {
    setOperandDDRefImpl(Ref, getPredicateOperandDDRefOffset(Pos, IsLHS));
  }
  /// Null for an empty slot.
  RegDDRef *removePredicateOperandDDRef(const_pred_iterator Pos, bool IsLHS) {
    return removeOperandDDRef(getPredicateOperandDDRefOffset(Pos, IsLHS));
  }
  RegDDRef *removeLHSPredicateOperandDDRef(const_pred_iterator Pos) {
    return removePredicateOperandDDRef(Pos, true);
  }
  RegDDRef *removeRHSPredicateOperandDDRef(const_pred_iterator Pos) {
    return removePredicateOperandDDRef(Pos, false);
  }
  unsigned getNumOperandsInternal() const { return 2 * Predicates.size(); }
  /// The parent is an unknown loop and this if is its bottom test.
  bool isUnknownLoopBottomTest() const;
  bool isUnswitchVisited() const { return IsUnswitchVisited; }
  void setUnswitchVisited(bool V) { IsUnswitchVisited = V; }

  /// Non-zero on the guard of a multiversioned loop.
  unsigned getMVTag() const { return MVTag; }
  void setMVTag(unsigned Tag) { MVTag = Tag; }

  unsigned getNumOperands() const override { return getNumOperandsInternal(); }
  void setDebugLoc(const DebugLoc &L) override { Loc = L; }
  DebugLoc getDebugLoc() const override { return Loc; }

  HLNode *cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                    HLNodeMapper *Mapper) const override;
  /// A copy of the node's own fields, with no children.
  HLIf *cloneEmpty() const { return new HLIf(*this); }
  void print(formatted_raw_ostream &, unsigned, bool) const override {}

private:
  friend class HLNodeUtils;
  HLIf(HLNodeUtils &Owner, const HLPredicate &Pred, RegDDRef *LHS, RegDDRef *RHS);
  HLIf(const HLIf &Other);
  /// Whether the ancestor of `N` that is a child of this if lies in
  /// [First, Last).
  bool holdsInRange(const HLNode *N, iterator First, iterator Last) const;

  SmallVector<HLPredicate, 2> Predicates;
  HLNodeList Children;
  iterator ElseBegin;
  bool IsUnswitchVisited = false;
  unsigned MVTag = 0;
  DebugLoc Loc;
};

} // namespace loopopt
} // namespace llvm

#endif
