//===- HLGoto.h - Unstructured jump inside or out of a region ---*- C++ -*-===//

#ifndef ZEMYX_LOOPOPT_HLGOTO_H
#define ZEMYX_LOOPOPT_HLGOTO_H

#include "HLNode.h"

namespace llvm {

class BasicBlock;

namespace loopopt {

class HLLabel;

class HLGoto final : public HLNode {
public:
  static bool classof(const HLNode *N) { return N->getHLNodeID() == HLGotoVal; }

  BasicBlock *getSrcBBlock() const { return SrcBBlock; }
  BasicBlock *getTargetBBlock() const { return TargetBBlock; }
  void setSrcBBlock(BasicBlock *BB) { SrcBBlock = BB; }
  void setTargetBBlock(BasicBlock *BB) { TargetBBlock = BB; }
  HLLabel *getTargetLabel() const { return TargetLabel; }
  void setTargetLabel(HLLabel *L) { TargetLabel = L; }
  /// A goto without a target label leaves the region.
  bool isExternal() const { return TargetLabel == nullptr; }
  DebugLoc getDebugLoc() const override { return Loc; }
  void setDebugLoc(const DebugLoc &L) { Loc = L; }

  /// True when the goto leaves the region or jumps lexically past `Loop`.
  bool isEarlyExit(const HLLoop *Loop) const;

  HLNode *cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                    HLNodeMapper *Mapper) const override;
  HLNode *clone(HLNodeMapper *Mapper = nullptr) const override;
  void print(formatted_raw_ostream &, unsigned, bool) const override {}

private:
  friend class HLNodeUtils;
  HLGoto(HLNodeUtils &Owner, BasicBlock *SrcBB, BasicBlock *TargetBB)
      : HLNode(Owner, HLGotoVal), SrcBBlock(SrcBB), TargetBBlock(TargetBB) {}
  HLGoto(HLNodeUtils &Owner, HLLabel *Target) : HLNode(Owner, HLGotoVal), TargetLabel(Target) {}
  HLGoto(const HLGoto &Other)
      : HLNode(Other, 0), SrcBBlock(Other.SrcBBlock), TargetBBlock(Other.TargetBBlock),
        TargetLabel(Other.TargetLabel) {}

  BasicBlock *SrcBBlock = nullptr;
  BasicBlock *TargetBBlock = nullptr;
  HLLabel *TargetLabel = nullptr;
  DebugLoc Loc;
};

} // namespace loopopt
} // namespace llvm

#endif
