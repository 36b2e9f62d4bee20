//===- BarrierPassValues.cpp - Values and variables across barriers -------===//
//
// After the rewrite a value defined in one region and used in a later one
// would hold only the last work-item's value. A per-work-item value is stored
// into its slot of the current work-item's record right after its
// definition and reloaded at its uses; a value that is the same for the whole
// group either moves to the entry block with its operands, or is kept in one
// stack slot. A private variable lives in its slot of the record.
//
//===----------------------------------------------------------------------===//

#include "KernelBarrierImpl.h"
#include "Utils/CompilationUtils.h"

#include "llvm/Analysis/MemorySSA.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

/// The instruction before which a value defined by `V` is stored: the next
/// one, or the first after the PHI nodes of `V`'s block.
static Instruction *storePointAfter(Instruction *V) {
  Instruction *next = V->getNextNode();
  if (isa<PHINode>(next))
    return &*V->getParent()->getFirstNonPHIIt();
  return next;
}

/// The users of `V` to give a reload: those in other blocks and the PHI
/// nodes, each once, in use-list order.
static SmallVector<Instruction *, 8> usersToRewrite(Instruction *V,
                                                    bool KeepReturns) {
  SetVector<Instruction *> users;
  for (User *user : V->users()) {
    auto *I = cast<Instruction>(user);
    if (KeepReturns && isa<ReturnInst>(I))
      continue;
    if (I->getParent() != V->getParent() || isa<PHINode>(I))
      users.insert(I);
  }
  return SmallVector<Instruction *, 8>(users.begin(), users.end());
}

Value *KernelBarrierImpl::reloadSpecialValue(Instruction *V, Type *SlotTy,
                                             Instruction *Before,
                                             const DebugLoc &Loc) {
  Value *address = getAddressInSpecialBuffer(DPV->getOffset(V), Before, &Loc);
  IRBuilder<> builder(Before);
  builder.SetCurrentDebugLocation(Loc);
  Value *loaded = builder.CreateLoad(SlotTy, address, "loadedValue");
  if (DPV->isOneBitValue(V))
    loaded = builder.CreateTrunc(loaded, V->getType(), "Trunc-i1Toi32");
  return loaded;
}

void KernelBarrierImpl::fixSpecialValues() {
  LLVMContext &ctx = CurrFunction->getContext();
  // A function whose result has no slot of its own returns it from here.
  bool keepReturns = DPV->hasOffset(CurrFunction);
  for (Instruction *V : CurrSpecialValues) {
    if (V->isTerminator())
      continue;
    Type *slotTy = V->getType();
    if (DPV->isOneBitValue(V)) {
      slotTy = Type::getInt32Ty(ctx);
      if (auto *vector = dyn_cast<FixedVectorType>(V->getType()))
        slotTy = FixedVectorType::get(slotTy, vector->getNumElements());
    }

    Instruction *P = storePointAfter(V);
    const DebugLoc &loc = V->getDebugLoc();
    Value *address = getAddressInSpecialBuffer(DPV->getOffset(V), P, &loc);
    IRBuilder<> builder(P);
    builder.SetCurrentDebugLocation(loc);
    Value *stored = V;
    if (DPV->isOneBitValue(V))
      stored = builder.CreateZExt(V, slotTy, "ZEXT-i1Toi32");
    builder.CreateStore(stored, address);

    for (Instruction *U : usersToRewrite(V, keepReturns)) {
      const DebugLoc &userLoc = U->getDebugLoc();
      if (auto *phi = dyn_cast<PHINode>(U)) {
        for (BasicBlock *incoming : Utils.findBasicBlocksOfPhiNode(V, phi)) {
          if (incoming == V->getParent())
            continue;
          Value *loaded =
              reloadSpecialValue(V, slotTy, incoming->getTerminator(), userLoc);
          for (unsigned i = 0; i < phi->getNumIncomingValues(); ++i)
            if (phi->getIncomingBlock(i) == incoming)
              phi->setIncomingValue(i, loaded);
        }
        continue;
      }
      Value *loaded = reloadSpecialValue(V, slotTy, U, userLoc);
      U->replaceUsesOfWith(V, loaded);
      if (CurrSyncInsts.contains(U))
        U->getParent()->splitBasicBlock(U, U->getParent()->getName() + ".BarrierFix");
    }
  }
}

/// Every use of a private variable takes the current work-item's address in
/// the special buffer, computed right before the use (for a PHI node, at the
/// end of the incoming block). The variable's lifetime markers go with it:
/// they may only name an alloca. Its debug records lose their location.
void KernelBarrierImpl::fixAllocas() {
  for (AllocaInst *A : CurrAllocaValues) {
    // The debugger's global-id variables are stored again after every
    // synchronisation point: they stay on the thread's stack.
    if (CurrFunction->getSubprogram() && CompilationUtils::isImplicitGID(A)) {
      A->moveBefore(CurrFunction->getEntryBlock().getFirstInsertionPt());
      continue;
    }
    SmallVector<Use *, 8> uses;
    for (Use &use : A->uses()) {
      if (auto *intrinsic = dyn_cast<IntrinsicInst>(use.getUser());
          intrinsic && intrinsic->isLifetimeStartOrEnd())
        InstsToRemove.push_back(intrinsic);
      else
        uses.push_back(&use);
    }
    for (DbgVariableRecord *record : CompilationUtils::findDbgUses(A))
      record->setKillLocation();

    uint64_t offset = DPV->getOffset(A);
    for (Use *use : uses) {
      auto *user = cast<Instruction>(use->getUser());
      Instruction *before = user;
      if (auto *phi = dyn_cast<PHINode>(user))
        before = phi->getIncomingBlock(*use)->getTerminator();
      use->set(getAddressInSpecialBuffer(offset, before, nullptr));
    }
    InstsToRemove.push_back(A);
  }
}

namespace {

/// The work-item queries whose result is the same wherever they run.
bool isSpeculatableWorkItemQuery(const Instruction *I) {
  const auto *call = dyn_cast<CallInst>(I);
  if (!call)
    return false;
  const Function *callee = call->getCalledFunction();
  if (!callee)
    return false;
  StringRef name = callee->getName();
  return CompilationUtils::isGetGlobalSize(name) ||
         CompilationUtils::isGetGroupId(name) ||
         CompilationUtils::isGetLocalSize(name) ||
         CompilationUtils::isGetNumGroups(name) ||
         CompilationUtils::isGetWorkDim(name);
}

/// No store can have changed what `X` reads between the start of the
/// function and `X`: memory SSA has no access for it, or its clobber is the
/// state on entry or the entry's dummy barrier.
bool hasSafeMemoryAccess(Instruction *X, MemorySSA &MSSA) {
  MemoryUseOrDef *access = MSSA.getMemoryAccess(X);
  if (!access)
    return true;
  MemoryAccess *def = access->getDefiningAccess();
  if (MSSA.isLiveOnEntryDef(def))
    return true;
  auto *memoryDef = dyn_cast<MemoryDef>(def);
  if (!memoryDef)
    return false;
  auto *call = dyn_cast_or_null<CallInst>(memoryDef->getMemoryInst());
  Function *callee = call ? call->getCalledFunction() : nullptr;
  return callee && callee->getName() == DummyBarrierName;
}

} // namespace

/// Moves `I` and its operand tree before `InsertPoint` in the entry block
/// when all of it may run there unconditionally; true when `I` needs no stack
/// slot.
static bool hoistUniformCrossBarrierInstToEntryBlock(Instruction *I,
                                                     Instruction *InsertPoint,
                                                     MemorySSA &MSSA,
                                                     DominatorTree &DT) {
  BasicBlock *entry = InsertPoint->getParent();
  if (I->getParent() == entry)
    return true;
  if (isa<CallBase>(I) || I->use_empty())
    return false;
  if (!hasSafeMemoryAccess(I, MSSA))
    return false;

  SetVector<Instruction *> toMove;
  SmallPtrSet<Value *, 16> visited;
  // Post-order over the operand tree, `I` last.
  SmallVector<std::pair<Value *, bool>, 16> stack{{I, false}};
  while (!stack.empty()) {
    auto [X, expanded] = stack.pop_back_val();
    if (!expanded) {
      if (!visited.insert(X).second)
        continue;
      stack.push_back({X, true});
      if (auto *inst = dyn_cast<Instruction>(X); inst && inst->getParent() != entry)
        for (Value *op : inst->operands())
          stack.push_back({op, false});
      continue;
    }
    if (isa<GlobalVariable>(X) || isa<ConstantExpr>(X) ||
        isa<ConstantAggregate>(X) || isa<ConstantDataSequential>(X))
      return false;
    auto *inst = dyn_cast<Instruction>(X);
    if (!inst)
      continue;
    if (inst->getParent() == entry)
      continue;
    bool query = isSpeculatableWorkItemQuery(inst);
    if (isa<CallBase>(inst) && !query)
      return false;
    if (!hasSafeMemoryAccess(inst, MSSA))
      return false;
    // Only what may run on any path: no division that could trap, no load
    // the entry cannot dereference.
    if (!query &&
        !isSafeToSpeculativelyExecute(inst, InsertPoint->getIterator(), nullptr, &DT))
      return false;
    toMove.insert(inst);
  }
  for (Instruction *inst : toMove) {
    inst->moveBefore(InsertPoint->getIterator());
    inst->setDebugLoc(DebugLoc());
    // Facts that held only where it was (non-null, ranges) no longer do.
    inst->dropUBImplyingAttrsAndMetadata();
  }
  return true;
}

void KernelBarrierImpl::fixCrossBarrierValues(Function &F) {
  if (CurrUniformValues.empty())
    return;
  SmallVector<Instruction *, 16> candidates;
  if (F.hasOptNone()) {
    candidates.assign(CurrUniformValues.begin(), CurrUniformValues.end());
  } else {
    DominatorTree &DT = GetDT(F);
    MemorySSA &MSSA = GetMSSA(F);
    MSSA.ensureOptimizedUses();
    BasicBlock &entry = F.getEntryBlock();
    Instruction *insertPoint = nullptr;
    for (Instruction &I : entry)
      if (!isa<PHINode>(I) && !isa<AllocaInst>(I)) {
        insertPoint = &I;
        break;
      }
    for (Instruction *V : reverse(CurrUniformValues))
      if (!hoistUniformCrossBarrierInstToEntryBlock(V, insertPoint, MSSA, DT))
        candidates.push_back(V);
  }

  const DataLayout &DL = F.getParent()->getDataLayout();
  BasicBlock &entry = F.getEntryBlock();
  for (Instruction *V : candidates) {
    if (V->isTerminator())
      continue;
    Instruction *P = storePointAfter(V);
    auto *slot = new AllocaInst(V->getType(), DL.getAllocaAddrSpace(),
                                V->getName(), entry.begin());
    IRBuilder<> builder(P);
    builder.SetCurrentDebugLocation(V->getDebugLoc());
    builder.CreateStore(V, slot);

    for (Instruction *U : usersToRewrite(V, /*KeepReturns=*/false)) {
      if (auto *phi = dyn_cast<PHINode>(U)) {
        for (BasicBlock *incoming : Utils.findBasicBlocksOfPhiNode(V, phi)) {
          if (incoming == V->getParent())
            continue;
          IRBuilder<> atEnd(incoming->getTerminator());
          atEnd.SetCurrentDebugLocation(U->getDebugLoc());
          Value *loaded = atEnd.CreateLoad(V->getType(), slot, "loadedValue");
          for (unsigned i = 0; i < phi->getNumIncomingValues(); ++i)
            if (phi->getIncomingBlock(i) == incoming)
              phi->setIncomingValue(i, loaded);
        }
        continue;
      }
      IRBuilder<> atUse(U);
      atUse.SetCurrentDebugLocation(U->getDebugLoc());
      U->replaceUsesOfWith(V, atUse.CreateLoad(V->getType(), slot, "loadedValue"));
    }
  }
}
