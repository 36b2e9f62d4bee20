//===- SGLaneDivergence.cpp - Lane-varying values of emulated code --------===//

#include "Utils/SGLaneDivergence.h"

#include "Utils/CompilationUtils.h"

#include "llvm/Analysis/PostDominators.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

// Finds the values that can differ between lanes, then the blocks that only some lanes may enter.
// laneVaryingValues grows a set from its seeds, through operands and memory objects, until nothing
// changes. laneDivergentBlocks takes that set, picks the branches and switches whose condition is
// in it, and walks from each one to the join that branchJoin reports. The post-dominator tree
// passed in must describe the function as it stands now.
SmallPtrSet<const Value *, 32> llvm::laneVaryingValues(Function &F, bool IsKernel) {
  SmallPtrSet<const Value *, 32> Varying;
  if (!IsKernel)
    for (Argument &Arg : F.args())
      Varying.insert(&Arg);
  auto isSeed = [](const CallBase &Call) {
    const Function *Callee = Call.getCalledFunction();
    if (!Callee)
      return true;
    if (!Callee->isDeclaration())
      return true;
    StringRef Name = Callee->getName();
    if (Name == CompilationUtils::mangledGetSubGroupLocalId() ||
        CompilationUtils::isSubGroupUniformFlowNonUniformRet(Name) ||
        CompilationUtils::isSubGroupNonUniformFlow(Name) ||
        CompilationUtils::isSubGroupClusteredReduce(Name) ||
        CompilationUtils::isSubGroupLaneMaskOrElect(Name))
      return true;
    // An id query with the constant 1 is no seed, while a dimension that is not a constant might
    // be 0 and so counts as varying.
    if (Name == CompilationUtils::mangledGetLID() || Name == CompilationUtils::mangledGetGID()) {
      auto *Dim = dyn_cast<ConstantInt>(Call.getArgOperand(0));
      return !Dim || Dim->isZero();
    }
    return false;
  };
  // Private objects that hold a varying value somewhere.
  SmallPtrSet<const Value *, 8> VaryingObjects;
  bool Grew = true;
  // One pass is not enough: a loop can load from an object above the store that marks it. The sets
  // only grow, so the loop ends.
  while (Grew) {
    Grew = false;
    for (Instruction &I : instructions(F)) {
      if (Varying.contains(&I))
        continue;
      bool IsVarying = false;
      if (auto *Call = dyn_cast<CallBase>(&I))
        IsVarying = isSeed(*Call);
      if (auto *Load = dyn_cast<LoadInst>(&I))
        IsVarying = VaryingObjects.contains(getUnderlyingObject(Load->getPointerOperand()));
      // A varying address marks the object even when the stored value is uniform, because the
      // lanes then write different places.
      if (auto *Store = dyn_cast<StoreInst>(&I)) {
        if (Varying.contains(Store->getValueOperand()) || Varying.contains(Store->getPointerOperand()))
          Grew |= VaryingObjects.insert(getUnderlyingObject(Store->getPointerOperand())).second;
        continue;
      }
      for (const Use &Op : I.operands())
        IsVarying |= Varying.contains(Op.get());
      if (IsVarying && !I.getType()->isVoidTy())
        Grew |= Varying.insert(&I).second;
    }
  }
  return Varying;
}

SmallPtrSet<const BasicBlock *, 16>
llvm::laneDivergentBlocks(Function &F, const SmallPtrSetImpl<const Value *> &Varying,
                          const PostDominatorTree &PDT) {
  SmallPtrSet<const BasicBlock *, 16> Divergent;
  for (BasicBlock &BB : F) {
    Instruction *Term = BB.getTerminator();
    Value *Condition = nullptr;
    if (auto *Br = dyn_cast<BranchInst>(Term); Br && Br->isConditional())
      Condition = Br->getCondition();
    else if (auto *Switch = dyn_cast<SwitchInst>(Term))
      Condition = Switch->getCondition();
    if (!Condition || !Varying.contains(Condition))
      continue;
    // Returning false keeps the walk going to the join. The branching block itself is added only
    // when a loop leads back to it first.
    anyBlockBeforeJoin(BB, branchJoin(PDT, BB), [&](const BasicBlock &X) {
      Divergent.insert(&X);
      return false;
    });
  }
  return Divergent;
}

BasicBlock *llvm::branchJoin(const PostDominatorTree &PDT, const BasicBlock &BB) {
  // The parent can be the tree's virtual root, which has no block, so paths ending in different
  // exits also give null.
  DomTreeNode *Node = PDT.getNode(&BB);
  return Node && Node->getIDom() ? Node->getIDom()->getBlock() : nullptr;
}

bool llvm::anyBlockBeforeJoin(const BasicBlock &BB, const BasicBlock *Join,
                              function_ref<bool(const BasicBlock &)> Visit, unsigned Limit) {
  SmallVector<const BasicBlock *, 8> Work(successors(&BB));
  SmallPtrSet<const BasicBlock *, 16> Seen;
  // Reaching the limit returns false too, so with a limit a false answer does not prove that no
  // block matches.
  while (!Work.empty() && Seen.size() < Limit) {
    const BasicBlock *X = Work.pop_back_val();
    if (X == Join || !Seen.insert(X).second)
      continue;
    if (Visit(*X))
      return true;
    append_range(Work, successors(X));
  }
  return false;
}
