//===- HIRRegionQueries.cpp - Questions later phases ask of the regions ---===//
//
// Header phis and their operands, the header phi a condition depends on, the
// element type a pointer phi steps through, reachability without back edges
// and region membership. The walks use explicit stacks: functions of many
// thousand blocks reach them.
//
//===----------------------------------------------------------------------===//

#include "HIRRegionIdentification.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;
using namespace llvm::loopopt;

// Answers questions about phis, address computations and blocks by reading the loop info, the
// dominator tree and the region block sets, none of which it changes. `isHeaderPhi` states the
// precondition of `getHeaderPhiOperand`, and `findPhiElementType` reads its type off the address
// that `tracebackToGEPOp` finds. Two of the searches mark nodes in a set the caller owns, so a set
// reused between calls makes the later search skip what the earlier one saw. A back edge is
// recognised by its target dominating its source.
bool HIRRegionIdentification::isHeaderPhi(const PHINode *Phi) const {
  const Loop *L = LI->getLoopFor(Phi->getParent());
  return L && L->getHeader() == Phi->getParent();
}

// With exactly two inputs, finding the latch's index also gives that of the initial value: when
// the latch is input 1, `IsInit` reads input 0, otherwise input 1 is read. More inputs would break
// the `1 - LatchIndex` step.
Value *HIRRegionIdentification::getHeaderPhiOperand(const PHINode *Phi, bool IsInit) const {
  assert(isHeaderPhi(Phi) && Phi->getNumIncomingValues() == 2 && "a two-input header phi");
  const Loop *L = LI->getLoopFor(Phi->getParent());
  const bool LatchFirst = Phi->getIncomingBlock(0) == L->getLoopLatch();
  const unsigned LatchIndex = LatchFirst ? 0 : 1;
  return Phi->getIncomingValue(IsInit ? 1 - LatchIndex : LatchIndex);
}

const Instruction *
HIRRegionIdentification::findIVDefInHeader(const Loop &L, const Instruction *I,
                                           SmallPtrSetImpl<const Instruction *> &Visited) const {
  // The depth-first search over operands, with the recursion's order kept.
  struct Frame {
    const Instruction *I;
    unsigned Next;
  };
  auto isHeaderPhiOfL = [&](const Instruction *X) {
    return isa<PHINode>(X) && X->getParent() == L.getHeader();
  };
  if (isHeaderPhiOfL(I))
    return I;
  if (!Visited.insert(I).second)
    return nullptr;
  SmallVector<Frame, 16> Stack;
  Stack.push_back({I, 0});
  while (!Stack.empty()) {
    Frame &F = Stack.back();
    if (F.Next == F.I->getNumOperands()) {
      Stack.pop_back();
      continue;
    }
    const Instruction *Current = F.I;
    const auto *Op = dyn_cast<Instruction>(Current->getOperand(F.Next++));
    if (!Op || !L.contains(Op->getParent()))
      continue;
    // An operand dominated by its own user arrives round a back edge, so following it would leave
    // the current iteration.
    if (DT->dominates(Current, Op))
      continue;
    if (isHeaderPhiOfL(Op))
      return Op;
    if (!Visited.insert(Op).second)
      continue;
    Stack.push_back({Op, 0});
  }
  return nullptr;
}

const GEPOperator *
HIRRegionIdentification::tracebackToGEPOp(const Value *V,
                                          SmallPtrSetImpl<const Value *> &Visited) const {
  // Merge phis try their incoming values in order; the stack keeps the
  // values still to try, the first found wins.
  SmallVector<const Value *, 8> Pending;
  Pending.push_back(V);
  while (!Pending.empty()) {
    const Value *Current = Pending.pop_back_val();
    while (Current) {
      if (const auto *Phi = dyn_cast<PHINode>(Current)) {
        if (!Visited.insert(Phi).second)
          break;
        const Loop *L = LI->getLoopFor(Phi->getParent());
        // At a header phi only the latch value is followed: for p = phi [base], [p.next], where
        // p.next steps p by a `getelementptr`, that step is the answer and not whatever computed
        // the base. Without a single latch this trail ends.
        if (L && L->getHeader() == Phi->getParent()) {
          const BasicBlock *Latch = L->getLoopLatch();
          int Index = Latch ? Phi->getBasicBlockIndex(Latch) : -1;
          if (Index < 0)
            break;
          Current = Phi->getIncomingValue(Index);
          continue;
        }
        // Pushed last to first, since the stack hands back its newest entry first.
        for (unsigned I = Phi->getNumIncomingValues(); I-- > 0;)
          Pending.push_back(Phi->getIncomingValue(I));
        break;
      }
      if (const auto *Cast = dyn_cast<BitCastInst>(Current)) {
        if (Cast->getType() != Cast->getOperand(0)->getType())
          break;
        Current = Cast->getOperand(0);
        continue;
      }
      if (const auto *GEP = dyn_cast<GEPOperator>(Current))
        return GEP;
      break;
    }
  }
  return nullptr;
}

Type *HIRRegionIdentification::findPhiElementType(const PHINode *Phi) const {
  SmallPtrSet<const Value *, 16> Visited;
  const GEPOperator *G = tracebackToGEPOp(Phi, Visited);
  if (!G)
    return nullptr;
  Type *Result = nullptr;
  Type *Previous = nullptr;
  for (gep_type_iterator It = gep_type_begin(G), E = gep_type_end(G); It != E; ++It) {
    Type *Selected = It.getIndexedType();
    // The type picked right after a struct is a field and does not replace the result: stepping S
    // by i and then taking field 1 gives S. If that field is [4 x i32] and a further index selects
    // an element, the result becomes i32.
    if (!Previous || !Previous->isStructTy())
      Result = Selected;
    Previous = Selected;
  }
  return Result;
}

bool HIRRegionIdentification::isReachableFrom(
    const BasicBlock *BB, const SmallPtrSetImpl<const BasicBlock *> &EndBBs,
    const SmallPtrSetImpl<const BasicBlock *> &FromBBs) const {
  // The backward walk over predecessors, skipping back edges.
  SmallPtrSet<const BasicBlock *, 32> Visited;
  SmallVector<const BasicBlock *, 32> Stack;
  Stack.push_back(BB);
  while (!Stack.empty()) {
    const BasicBlock *Current = Stack.pop_back_val();
    // Tested before `EndBBs`, so a block in both sets counts as reached, and so does `BB` itself
    // if it is in `FromBBs`.
    if (FromBBs.contains(Current))
      return true;
    if (EndBBs.contains(Current) || !Visited.insert(Current).second)
      continue;
    SmallVector<const BasicBlock *, 4> Preds;
    for (const User *U : Current->users()) {
      const auto *Term = dyn_cast<Instruction>(U);
      if (!Term || !Term->isTerminator())
        continue;
      const BasicBlock *P = Term->getParent();
      if (DT->dominates(Current, P))
        continue;
      Preds.push_back(P);
    }
    // Pushed in reverse, so the first predecessor is tried first.
    Stack.append(Preds.rbegin(), Preds.rend());
  }
  return false;
}

bool HIRRegionIdentification::isRegionBBlock(const BasicBlock *BB) const {
  if (RegionBBlocks.contains(BB) || MaterializationBBlocks.contains(BB))
    return true;
  // A function-level region covers every block but the entry, whether or not the block is in one
  // of the two sets.
  return BB != &Func->getEntryBlock() && !IRRegions.empty() && IRRegions.front().isFunctionLevel();
}
