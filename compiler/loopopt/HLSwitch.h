//===- HLSwitch.h - Multi-way branch node of the HIR ------------*- C++ -*-===//
//
// One child list in ranges: case 1 .. case N, then the default case last.
// Case number 0 denotes the default case.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLSWITCH_H
#define ZEMYX_LOOPOPT_HLSWITCH_H

#include "HLDDNode.h"

namespace llvm {
namespace loopopt {

class HLSwitch final : public HLDDNode {
public:
  using iterator = HLNodeList::iterator;

  static bool classof(const HLNode *N) { return N->getHLNodeID() == HLSwitchVal; }

  HLNodeList &getChildList() { return Children; }
  const HLNodeList &getChildList() const { return Children; }
  unsigned getNumCases() const { return CaseBegins.size(); }
  /// Case `CaseNum` (0: default) as a half-open range.
  iterator case_child_begin(unsigned CaseNum) {
    return CaseNum == 0 ? DefaultCaseBegin : CaseBegins[CaseNum - 1];
  }
  iterator case_child_end(unsigned CaseNum) {
    if (CaseNum == 0)
      return Children.end();
    return CaseNum == CaseBegins.size() ? DefaultCaseBegin : CaseBegins[CaseNum];
  }
  /// The case that holds `N`, a descendant of this switch: 0 for the
  /// default case, N + 1 when no case does.
  unsigned getChildCaseNum(const HLNode *N) const;
  bool hasCaseChildrenInternal(unsigned CaseNum) {
    return case_child_begin(CaseNum) != case_child_end(CaseNum);
  }
  HLNode *getFirstCaseChildInternal(unsigned CaseNum) {
    return hasCaseChildrenInternal(CaseNum) ? &*case_child_begin(CaseNum) : nullptr;
  }
  HLNode *getLastCaseChildInternal(unsigned CaseNum) {
    return hasCaseChildrenInternal(CaseNum) ? &*std::prev(case_child_end(CaseNum)) : nullptr;
  }

  /// Appends case N + 1, empty, whose value is `Value`.
  void addCase(RegDDRef *Value);
  RegDDRef *getConditionDDRef() const { return getDDRef(0); }
  void setConditionDDRef(RegDDRef *Ref) { setOperandDDRefImpl(Ref, 0); }
  RegDDRef *getCaseValueDDRef(unsigned CaseNum) const { return getDDRef(CaseNum); }
  void setCaseValueDDRef(RegDDRef *Ref, unsigned CaseNum) { setOperandDDRefImpl(Ref, CaseNum); }
  /// The value of case `CaseNum`, which must be an integer constant.
  int64_t getConstCaseValue(unsigned CaseNum) const;

  /// The condition, then one value slot per case.
  unsigned getNumOperands() const override { return 1 + CaseBegins.size(); }
  void setDebugLoc(const DebugLoc &L) override { Loc = L; }
  DebugLoc getDebugLoc() const override { return Loc; }

  HLNode *cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                    HLNodeMapper *Mapper) const override;
  /// A copy of the node's own fields, with no children.
  HLSwitch *cloneEmpty() const { return new HLSwitch(*this); }
  void print(formatted_raw_ostream &, unsigned, bool) const override {}

private:
  friend class HLNodeUtils;
  HLSwitch(HLNodeUtils &Owner, unsigned NumCases);
  HLSwitch(HLNodeUtils &Owner, RegDDRef *Condition);
  HLSwitch(const HLSwitch &Other);

  HLNodeList Children;
  SmallVector<iterator, 4> CaseBegins;
  iterator DefaultCaseBegin;
  DebugLoc Loc;
};

} // namespace loopopt
} // namespace llvm

#endif
