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

#include "BarrierRegionInfo.h"

#include "llvm/Analysis/DominanceFrontier.h"
#include "llvm/Analysis/MemorySSA.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/Analysis/RegionInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/DebugInfo.h"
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

/// A debugger reads a private variable through its cell: where only a
/// pointer cast from the variable is used, nothing would set the cell for
/// the running work-item.
void KernelBarrierImpl::recordDerivedAllocaUses(Instruction *V) {
  auto *A = dyn_cast<AllocaInst>(V->stripPointerCasts());
  if (!A || A == V || !is_contained(CurrAllocaValues, A) || AllocaUseBlocks.contains(A))
    return;
  SetVector<BasicBlock *> blocks;
  for (User *user : V->users())
    blocks.insert(cast<Instruction>(user)->getParent());
  for (User *user : A->users())
    if (auto *I = dyn_cast<Instruction>(user))
      blocks.remove(I->getParent());
  if (!blocks.empty())
    AllocaUseBlocks[A].assign(blocks.begin(), blocks.end());
}

void KernelBarrierImpl::fixSpecialValues() {
  LLVMContext &ctx = CurrFunction->getContext();
  // A function whose result has no slot of its own returns it from here.
  bool keepReturns = DPV->hasOffset(CurrFunction);
  for (Instruction *V : CurrSpecialValues) {
    recordDerivedAllocaUses(V);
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
          SlotReloads[CurrFunction].push_back({V, loaded});
          for (unsigned i = 0; i < phi->getNumIncomingValues(); ++i)
            if (phi->getIncomingBlock(i) == incoming)
              phi->setIncomingValue(i, loaded);
        }
        continue;
      }
      Value *loaded = reloadSpecialValue(V, slotTy, U, userLoc);
      SlotReloads[CurrFunction].push_back({V, loaded});
      U->replaceUsesOfWith(V, loaded);
      if (CurrSyncInsts.contains(U))
        U->getParent()->splitBasicBlock(U, U->getParent()->getName() + ".BarrierFix");
    }
  }
}

namespace {

/// The debug records to move to the entry: those of `FirstBB` whose
/// locations are all arguments without a special-buffer slot, or that have
/// none.
SmallVector<DbgVariableRecord *, 8> uniformArgumentRecords(BasicBlock *FirstBB,
                                                           DataPerValue &DPV) {
  SmallVector<DbgVariableRecord *, 8> records;
  for (Instruction &I : *FirstBB)
    for (DbgVariableRecord &record : filterDbgVars(I.getDbgRecordRange())) {
      bool uniform = true;
      for (Value *location : record.location_ops()) {
        auto *arg = dyn_cast_or_null<Argument>(location);
        if (!arg || DPV.hasOffset(arg)) {
          uniform = false;
          break;
        }
      }
      if (uniform)
        records.push_back(&record);
    }
  return records;
}

} // namespace

/// The point where a group of users of a private variable takes its
/// address: the start of the block that dominates them in their region.
Instruction *KernelBarrierImpl::addressPointFor(const VariablePlacement &Place,
                                                Value *V, BasicBlock *Header,
                                                ArrayRef<Instruction *> Users) {
  Function &F = *Header->getParent();
  auto afterSync = [&](BasicBlock *BB) -> Instruction * {
    auto sync = Place.SyncBegins.find(BB);
    if (sync != Place.SyncBegins.end() && sync->second->getNextNode())
      return sync->second->getNextNode();
    return &*BB->getFirstNonPHIIt();
  };
  if (Header == &F.getEntryBlock())
    return Header->getTerminator();
  if (auto *alloca = dyn_cast<AllocaInst>(V); alloca && alloca->getParent() == Header)
    return alloca;

  SmallVector<PHINode *, 4> phis;
  for (Instruction *user : Users)
    if (auto *phi = dyn_cast<PHINode>(user))
      phis.push_back(phi);

  if (Place.Regions && Place.Regions->Valid) {
    Region *common = nullptr;
    for (Instruction *user : Users) {
      Region *R = Place.SESE->getRegionFor(user->getParent());
      common = common ? Place.SESE->getCommonRegion(common, R) : R;
    }
    SmallPtrSet<Region *, 4> seen;
    BasicBlock *dominating = nullptr;
    for (Instruction *user : Users) {
      BasicBlock *BB = user->getParent();
      Region *R = Place.SESE->getRegionFor(BB);
      BasicBlock *candidate = BB;
      if (R != common) {
        // The outermost region below the common one that holds the user.
        while (R->getParent() && R->getParent() != common)
          R = R->getParent();
        if (!seen.insert(R).second)
          continue;
        candidate = R->getEntry();
      }
      dominating = dominating ? Place.DT->findNearestCommonDominator(dominating, candidate)
                              : candidate;
    }
    bool phiInDominating = any_of(phis, [&](PHINode *phi) { return phi->getParent() == dominating; });
    if (dominating && !phiInDominating &&
        Place.Regions->getRegionHeaderFor(dominating) == Header)
      return afterSync(dominating);
  }

  if (!phis.empty()) {
    SmallPtrSet<BasicBlock *, 4> headers;
    BasicBlock *incomingDominator = nullptr;
    for (PHINode *phi : phis)
      for (unsigned i = 0; i < phi->getNumIncomingValues(); ++i) {
        if (phi->getIncomingValue(i) != V)
          continue;
        BasicBlock *incoming = phi->getIncomingBlock(i);
        headers.insert(Place.Regions ? Place.Regions->getRegionHeaderFor(incoming) : incoming);
        incomingDominator = incomingDominator
                                ? Place.DT->findNearestCommonDominator(incomingDominator, incoming)
                                : incoming;
      }
    if (headers.size() > 1 && incomingDominator)
      return incomingDominator->getTerminator();
  }
  return afterSync(Header);
}

/// Private variables that live across a barrier move to the special buffer.
/// Each gets a stack cell "<name>.addr" that holds the current work-item's
/// address; the address is computed once per region that uses the variable,
/// stored into the cell and read back, and the variable's debug record moves
/// onto the cell with one more dereference. The variables' lifetime markers
/// go: they may only name an alloca. Special arguments with debug records
/// are read through a cell the same way.
void KernelBarrierImpl::fixAllocaAndDbg(Function &F) {
  Module &M = *F.getParent();
  LLVMContext &ctx = F.getContext();
  const DataLayout &DL = M.getDataLayout();
  DIBuilder DIB(M, /*AllowUnresolved=*/false);
  DISubprogram *SP = F.getSubprogram();
  DebugLoc artificial;
  if (SP) {
    DIFile *file = DIB.createFile("CPU_DEVICE_RT", "/");
    DILexicalBlockFile *scope = DIB.createLexicalBlockFile(SP, file, 0);
    artificial = DILocation::get(ctx, 0, 0, scope);
  }
  BasicBlock &entry = F.getEntryBlock();

  // Debug records of arguments that every work-item shares describe the
  // function from its entry.
  if (SP) {
    auto first = SplitBlocks[&F].find(&entry);
    if (first != SplitBlocks[&F].end())
      for (DbgVariableRecord *record : uniformArgumentRecords(first->second, *DPV)) {
        record->removeFromParent();
        entry.insertDbgRecordBefore(record, entry.getFirstInsertionPt());
      }
  }

  SmallVector<Value *, 16> candidates(CurrAllocaValues.begin(), CurrAllocaValues.end());
  for (Argument &arg : F.args())
    if (!arg.use_empty() && DPV->hasOffset(&arg))
      candidates.push_back(&arg);
  if (candidates.empty()) {
    DIB.finalize();
    return;
  }

  VariablePlacement place;
  for (Instruction *sync : CurrSyncInsts)
    if (sync->getFunction() == &F)
      place.SyncBegins[sync->getParent()] = sync;
  DominatorTree DT(F);
  DominanceFrontier DF;
  DF.analyze(DT);
  BarrierRegionInfo regions(&F, &DF, &DT);
  PostDominatorTree PDT;
  RegionInfo SESE;
  place.DT = &DT;
  place.Regions = &regions;
  if (regions.Valid) {
    PDT.recalculate(F);
    SESE.recalculate(F, &DT, &PDT, &DF);
    place.SESE = &SESE;
  }

  Type *ptrTy = PointerType::get(ctx, 0);
  Align ptrAlign = DL.getABITypeAlign(ptrTy);
  uint64_t cellSize = DL.getTypeAllocSize(ptrTy);
  const DebugLoc *emitLoc = SP ? &artificial : nullptr;

  for (Value *V : candidates) {
    auto *alloca = dyn_cast<AllocaInst>(V);
    // The debugger's global-id variables are stored again after every
    // synchronisation point: they stay on the thread's stack.
    if (SP && alloca && CompilationUtils::isImplicitGID(alloca)) {
      alloca->moveBefore(entry.getFirstInsertionPt());
      continue;
    }
    SmallVector<DbgVariableRecord *, 4> records;
    if (SP)
      records = CompilationUtils::findDbgUses(V);
    DbgVariableRecord *R = records.empty() ? nullptr : records.front();
    if (!alloca && !R)
      continue;

    auto *cell = new AllocaInst(ptrTy, DL.getAllocaAddrSpace(), nullptr,
                                Align(cellSize < 1 ? 1 : cellSize), V->getName() + ".addr",
                                entry.getFirstNonPHIIt());
    AddedPrivateSize[&F] += cellSize;
    if (alloca)
      cell->setDebugLoc(alloca->getDebugLoc());
    if (R) {
      DIExpression *expr = DIExpression::prepend(R->getExpression(), DIExpression::DerefBefore);
      if (auto *arg = dyn_cast<Argument>(V); arg && arg->hasByValAttr())
        expr = DIExpression::prepend(expr, DIExpression::DerefBefore);
      auto where = alloca ? std::next(alloca->getIterator()) : std::next(cell->getIterator());
      if (R->isDbgValue())
        DIB.insertDbgValueIntrinsic(cell, R->getVariable(), expr, R->getDebugLoc().get(), where);
      else
        DIB.insertDeclare(cell, R->getVariable(), expr, R->getDebugLoc().get(), where);
    }
    uint64_t offset = DPV->getOffset(V);

    // Blocks that reach the variable only through a pointer cast from it
    // set the cell for the running work-item at their start.
    if (alloca && R)
      if (auto found = AllocaUseBlocks.find(alloca); found != AllocaUseBlocks.end())
        for (BasicBlock *BB : found->second) {
          Instruction *at = &*BB->getFirstNonPHIIt();
          if (BarrierUtils::isBarrierOrDummyBarrierCall(at) && at->getNextNode())
            at = at->getNextNode();
          Value *address = getAddressInSpecialBuffer(offset, at, emitLoc);
          IRBuilder<> builder(at);
          builder.SetCurrentDebugLocation(artificial);
          builder.CreateAlignedStore(address, cell, ptrAlign);
        }

    MapVector<BasicBlock *, SmallVector<Instruction *, 4>> groups;
    for (User *user : make_early_inc_range(V->users())) {
      auto *I = cast<Instruction>(user);
      if (auto *intrinsic = dyn_cast<IntrinsicInst>(I); intrinsic && intrinsic->isLifetimeStartOrEnd()) {
        InstsToRemove.push_back(intrinsic);
        continue;
      }
      BasicBlock *key = regions.Valid ? regions.getRegionHeaderFor(I->getParent()) : I->getParent();
      if (!is_contained(groups[key], I))
        groups[key].push_back(I);
    }

    auto addressAt = [&](Instruction *P) -> Value * {
      Value *address = getAddressInSpecialBuffer(offset, P, emitLoc);
      IRBuilder<> builder(P);
      builder.SetCurrentDebugLocation(SP ? artificial : DebugLoc());
      builder.CreateAlignedStore(address, cell, ptrAlign);
      Value *reloaded = builder.CreateAlignedLoad(ptrTy, cell, ptrAlign);
      if (!alloca)
        reloaded = builder.CreateLoad(V->getType(), reloaded, "loadedValue");
      return reloaded;
    };

    for (auto &[header, users] : groups) {
      Instruction *P = addressPointFor(place, V, header, users);
      Value *replacement = nullptr;
      auto groupAddress = [&] {
        if (!replacement)
          replacement = addressAt(P);
        return replacement;
      };
      for (Instruction *user : users) {
        auto *phi = dyn_cast<PHINode>(user);
        if (!phi) {
          user->replaceUsesOfWith(V, groupAddress());
          continue;
        }
        // An incoming edge the group's point does not dominate takes its
        // own address at the end of the incoming block.
        for (unsigned i = 0; i < phi->getNumIncomingValues(); ++i) {
          if (phi->getIncomingValue(i) != V)
            continue;
          Instruction *end = phi->getIncomingBlock(i)->getTerminator();
          phi->setIncomingValue(i, P == end || DT.dominates(P, end) ? groupAddress()
                                                                   : addressAt(end));
        }
      }
    }
    if (alloca)
      InstsToRemove.push_back(alloca);
    for (DbgVariableRecord *record : records)
      record->eraseFromParent();
  }
  DIB.finalize();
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
