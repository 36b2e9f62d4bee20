//===- HLLabel.h - Goto target inside an HIR region -------------*- C++ -*-===//

#ifndef ZEMYX_LOOPOPT_HLLABEL_H
#define ZEMYX_LOOPOPT_HLLABEL_H

#include "HLNode.h"

namespace llvm {

class BasicBlock;

namespace loopopt {

class HLLabel final : public HLNode {
public:
  static bool classof(const HLNode *N) { return N->getHLNodeID() == HLLabelVal; }

  /// The IR block the label stands for; null for a named label and a copy.
  BasicBlock *getSrcBBlock() const { return SrcBBlock; }
  /// The parent is an unknown loop and this label is its header label.
  bool isUnknownLoopHeaderLabel() const;

  HLNode *cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                    HLNodeMapper *Mapper) const override;
  HLNode *clone(HLNodeMapper *Mapper = nullptr) const override;
  void print(formatted_raw_ostream &, unsigned, bool) const override {}

private:
  friend class HLNodeUtils;
  HLLabel(HLNodeUtils &Owner, BasicBlock *SrcBB) : HLNode(Owner, HLLabelVal), SrcBBlock(SrcBB) {}
  HLLabel(const HLLabel &Other) : HLNode(Other, 0) {}

  BasicBlock *SrcBBlock = nullptr;
};

/// Orders labels by their unique node number.
struct LabelNumberCompareLess {
  bool operator()(const HLLabel *A, const HLLabel *B) const {
    return A->getNumber() < B->getNumber();
  }
};

} // namespace loopopt
} // namespace llvm

#endif
