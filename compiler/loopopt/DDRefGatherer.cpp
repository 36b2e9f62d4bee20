//===- DDRefGatherer.cpp - Collecting and grouping references -------------===//

#include "DDRefGatherer.h"

#include "BlobDDRef.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeVisitor.h"
#include "RegDDRef.h"

#include "llvm/ADT/DenseMap.h"

using namespace llvm;
using namespace llvm::loopopt;

// Collects the data references below a node and sorts them into groups. One collector lists memory
// references only, another files references and their blob references under their symbase for
// dependence testing, and a separate step splits a list of memory references by base pointer.
// Results are appended to containers the caller owns, in visiting order, and nothing is cleared
// first.
static void addMemRefs(HLNode *N, SmallVectorImpl<RegDDRef *> &Refs) {
  auto *DDNode = dyn_cast<HLDDNode>(N);
  if (!DDNode)
    return;
  for (RegDDRef *Ref : DDNode->ddrefs())
    if (Ref && Ref->isMemRef())
      Refs.push_back(Ref);
}

void DDRefGatherer::gatherMemRefs(HLNode *Root, SmallVectorImpl<RegDDRef *> &Refs) {
  addMemRefs(Root, Refs);
  HLNodeList *Children = HLNodeUtils::getChildList(Root);
  if (!Children)
    return;
  HLNodeUtils::walkRange(Root, Children->begin(), Children->end(), [&](HLNode *N) {
    addMemRefs(N, Refs);
    return true;
  });
}

namespace {
class DependenceRefGatherer : public HLNodeVisitor<DependenceRefGatherer> {
public:
  explicit DependenceRefGatherer(DDRefGatherer::SymbaseGroups &Groups) : Groups(Groups) {}

  void visit(HLRegion *) {}
  void visit(HLLoop *L) { addNode(L); }
  void visit(HLIf *I) { addNode(I); }
  void visit(HLSwitch *S) { addNode(S); }
  void visit(HLInst *I) { addNode(I); }
  void visit(HLLabel *) {}
  void visit(HLGoto *) {}

private:
  void addRef(RegDDRef *Ref) {
    if (!Ref)
      return;
    const unsigned Symbase = Ref->getSymbase();
    if (Symbase != ConstantSymbase && Symbase != GenericRvalSymbase && !Ref->isAddressOf())
      Groups[Symbase].push_back(Ref);
    // This runs even when the reference itself was left out above: the address &A[i] is no
    // dependence candidate, yet the temps it reads are.
    for (auto It = Ref->blob_begin(), E = Ref->blob_end(); It != E; ++It)
      Groups[(*It)->getSymbase()].push_back(*It);
  }
  void addNode(HLDDNode *N) {
    ArrayRef<RegDDRef *> Ops = N->op_ddrefs();
    // The lval, when there is one, is the first operand. It is held back so that reads precede the
    // write, as in t = t + 1.
    RegDDRef *Lval = N->hasLval() && !Ops.empty() ? Ops.front() : nullptr;
    for (RegDDRef *Ref : Lval ? Ops.drop_front() : Ops)
      addRef(Ref);
    addRef(Lval);
    for (RegDDRef *Ref : N->fake_ddrefs())
      addRef(Ref);
  }

  DDRefGatherer::SymbaseGroups &Groups;
};
} // namespace

void DDRefGatherer::gatherDDRefs(HLNode *Root, bool BodyOnly, SymbaseGroups &Groups) {
  DependenceRefGatherer V(Groups);
  auto *L = dyn_cast<HLLoop>(Root);
  if (!BodyOnly || !L) {
    V.visitRecursively(Root);
    return;
  }
  for (auto It = L->child_begin(), E = L->child_end(); It != E; ++It)
    V.visitRecursively(&*It);
}

void DDRefIndexGrouping::groupByBasePtr(ArrayRef<RegDDRef *> Refs,
                                        SmallVectorImpl<Group> &Groups) {
  // A reference without a base blob (a computed base) is a group of its own.
  DenseMap<unsigned, unsigned> GroupOfBase;
  for (RegDDRef *Ref : Refs) {
    const unsigned Base = Ref->getBasePtrBlobIndex();
    if (Base) {
      // The current size of Groups is the index the new group receives below, so nothing may be
      // appended in between. Groups already present on entry are never joined, because the map
      // starts empty.
      auto [It, Inserted] = GroupOfBase.try_emplace(Base, Groups.size());
      if (!Inserted) {
        Groups[It->second].push_back(Ref);
        continue;
      }
    }
    Groups.emplace_back();
    Groups.back().push_back(Ref);
  }
}
