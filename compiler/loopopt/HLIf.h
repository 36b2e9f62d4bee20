//===- HLIf.h - Two-way branch node of the HIR ------------------*- C++ -*-===//
//
// One child list in two ranges: then [begin, ElseBegin), else [ElseBegin,
// end).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLIF_H
#define ZEMYX_LOOPOPT_HLIF_H

#include "HLDDNode.h"

namespace llvm {
namespace loopopt {

class HLIf final : public HLDDNode {
public:
  using iterator = HLNodeList::iterator;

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
  /// Whether `N`, a child of this if, is in the then range.
  bool isThenChild(const HLNode *N) const;

  /// Non-zero on the guard of a multiversioned loop.
  unsigned getMVTag() const { return MVTag; }
  void setMVTag(unsigned Tag) { MVTag = Tag; }

  unsigned getNumOperands() const override { return 0; }
  void setDebugLoc(const DebugLoc &L) override { Loc = L; }
  DebugLoc getDebugLoc() const override { return Loc; }

  HLNode *cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                    HLNodeMapper *Mapper) const override;
  /// A copy of the node's own fields, with no children.
  HLIf *cloneEmpty() const { return new HLIf(*this); }
  void print(formatted_raw_ostream &, unsigned, bool) const override {}

private:
  friend class HLNodeUtils;
  explicit HLIf(HLNodeUtils &Owner) : HLDDNode(Owner, HLIfVal), ElseBegin(Children.end()) {}
  HLIf(const HLIf &Other)
      : HLDDNode(Other, 0), ElseBegin(Children.end()), MVTag(Other.MVTag), Loc(Other.Loc) {}

  HLNodeList Children;
  iterator ElseBegin;
  unsigned MVTag = 0;
  DebugLoc Loc;
};

} // namespace loopopt
} // namespace llvm

#endif
