//===- HLNodeVisitor.h - Visitor over the HIR node tree ---------*- C++ -*-===//
//
// A visitor derives from HLNodeVisitor<Derived> and gives the members it
// wants; the defaults do nothing:
//   void visit(HLRegion *), visit(HLLoop *), visit(HLIf *), visit(HLSwitch *),
//        visit(HLInst *), visit(HLLabel *), visit(HLGoto *);
//   void postVisit(HLRegion *), postVisit(HLLoop *), postVisit(HLIf *),
//        postVisit(HLSwitch *);        after the container's children;
//   bool skipRecursion(const HLNode *); true: the children are not visited;
//   bool isDone() const;               true: the walk stops at once.
// A visitor that overrides some of the overloads brings in the others with
// `using HLNodeVisitor<Derived>::visit;` (and `postVisit`).
// Order: a region's children; for a loop its preheader nodes, the loop, its
// body, postVisit, then its postexit nodes; an if's then and else nodes; a
// switch's cases 1 to N, then the default case. The walk keeps its own
// stack, so deep trees need no native stack.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLNODEVISITOR_H
#define ZEMYX_LOOPOPT_HLNODEVISITOR_H

#include "HLNodeUtils.h"

#include <llvm/ADT/SmallVector.h>

namespace llvm {
namespace loopopt {

template <typename Derived> class HLNodeVisitor {
public:
  void visit(HLRegion *) {}
  void visit(HLLoop *) {}
  void visit(HLIf *) {}
  void visit(HLSwitch *) {}
  void visit(HLInst *) {}
  void visit(HLLabel *) {}
  void visit(HLGoto *) {}
  void postVisit(HLRegion *) {}
  void postVisit(HLLoop *) {}
  void postVisit(HLIf *) {}
  void postVisit(HLSwitch *) {}
  bool skipRecursion(const HLNode *) { return false; }
  bool isDone() const { return false; }

  /// Visits `N` and its descendants.
  void visitRecursively(HLNode *N) {
    enum Step : uint8_t { Expand, VisitOnly, Leave };
    SmallVector<std::pair<HLNode *, Step>, 32> Stack{{N, Expand}};
    auto PushRange = [&](HLNodeList::iterator B, HLNodeList::iterator E) {
      SmallVector<HLNode *, 16> Nodes;
      for (; B != E; ++B)
        Nodes.push_back(&*B);
      for (HLNode *C : reverse(Nodes))
        Stack.push_back({C, Expand});
    };
    while (!Stack.empty() && !self().isDone()) {
      auto [Cur, S] = Stack.pop_back_val();
      if (S == Leave) {
        dispatchPost(Cur);
        continue;
      }
      if (S == VisitOnly || !Cur->isContainer() || self().skipRecursion(Cur)) {
        dispatch(Cur);
        continue;
      }
      if (auto *L = dyn_cast<HLLoop>(Cur)) {
        PushRange(L->post_begin(), L->post_end());
        Stack.push_back({L, Leave});
        PushRange(L->child_begin(), L->child_end());
        Stack.push_back({L, VisitOnly});
        PushRange(L->pre_begin(), L->pre_end());
        continue;
      }
      dispatch(Cur);
      if (self().isDone())
        return;
      Stack.push_back({Cur, Leave});
      if (auto *Sw = dyn_cast<HLSwitch>(Cur)) {
        PushRange(Sw->case_child_begin(0), Sw->case_child_end(0));
        PushRange(Sw->getChildList().begin(), Sw->case_child_begin(0));
      } else {
        HLNodeList &Children = *HLNodeUtils::getChildList(Cur);
        PushRange(Children.begin(), Children.end());
      }
    }
  }

private:
  Derived &self() { return *static_cast<Derived *>(this); }
  void dispatch(HLNode *N) {
    switch (N->getHLNodeID()) {
    case HLNode::HLRegionVal:
      return self().visit(cast<HLRegion>(N));
    case HLNode::HLLoopVal:
      return self().visit(cast<HLLoop>(N));
    case HLNode::HLIfVal:
      return self().visit(cast<HLIf>(N));
    case HLNode::HLSwitchVal:
      return self().visit(cast<HLSwitch>(N));
    case HLNode::HLInstVal:
      return self().visit(cast<HLInst>(N));
    case HLNode::HLLabelVal:
      return self().visit(cast<HLLabel>(N));
    default:
      return self().visit(cast<HLGoto>(N));
    }
  }
  void dispatchPost(HLNode *N) {
    switch (N->getHLNodeID()) {
    case HLNode::HLRegionVal:
      return self().postVisit(cast<HLRegion>(N));
    case HLNode::HLLoopVal:
      return self().postVisit(cast<HLLoop>(N));
    case HLNode::HLIfVal:
      return self().postVisit(cast<HLIf>(N));
    default:
      return self().postVisit(cast<HLSwitch>(N));
    }
  }
};

template <typename VisitorTy> void HLNodeUtils::visit(VisitorTy &V, HLNode *N) {
  V.visitRecursively(N);
}

template <typename VisitorTy> void HLNodeUtils::visitAll(VisitorTy &V) {
  for (HLRegion *R : Regions) {
    if (V.isDone())
      return;
    V.visitRecursively(R);
  }
}

} // namespace loopopt
} // namespace llvm

#endif
