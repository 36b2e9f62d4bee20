//===- Zemyx_AggressiveSpeculation.cpp - Straight code behind unpredictable branches ===//

#include "Zemyx_AggressiveSpeculation.h"

#include "llvm/Analysis/Loads.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Local.h"
#include "llvm/Transforms/Utils/SimplifyCFGOptions.h"

using namespace llvm;

static cl::opt<bool> DisableAggressiveSpeculation("disable-aggressive-speculation",
                                                  cl::init(false), cl::Hidden,
                                                  cl::desc("Do not perform aggressive speculation"));

static cl::opt<bool> UnprofitableAggressiveSpeculation(
    "unprofitable-aggressive-speculation", cl::init(false), cl::Hidden,
    cl::desc("Do not restrict aggressive speculation to profitable cases"));

static cl::opt<bool> RelatedLoads(
    "aggressive-speculation-related-loads", cl::init(true), cl::Hidden,
    cl::desc("Consider one struct element's load to justify speculation of another"));

static cl::opt<bool> DisableSanitization(
    "aggressive-speculation-disable-sanitization", cl::init(false), cl::Hidden,
    cl::desc("Never sanitize for instructions that are unsafe to speculate"));

static cl::opt<bool> AlwaysDoSanitization(
    "aggressive-speculation-always-do-sanitization", cl::init(false), cl::Hidden,
    cl::desc("Always do sanitization for instructions that are unsafe to speculate"));

namespace {

bool isDivision(const Instruction *I) {
  switch (I->getOpcode()) {
  case Instruction::UDiv:
  case Instruction::SDiv:
  case Instruction::URem:
  case Instruction::SRem:
    return true;
  default:
    return false;
  }
}

/// Whether the two calls, both about to call `Callee`, can become one call
/// whose differing operands are selects: same types, conventions and
/// bundles, every differing position open to a variable, and call-site
/// attributes that intersect.
bool callsCanMerge(CallBase *C0, CallBase *C1, Function *Callee) {
  if (C0->getFunctionType() != Callee->getFunctionType() ||
      C1->getFunctionType() != Callee->getFunctionType() ||
      C0->getCallingConv() != C1->getCallingConv() ||
      C0->getNumOperands() != C1->getNumOperands() ||
      !C0->hasIdenticalOperandBundleSchema(*C1))
    return false;
  for (unsigned I = 0, E = C0->getNumOperands() - 1; I < E; ++I) {
    if (C0->getOperand(I) == C1->getOperand(I))
      continue;
    // Selects may not stand where an immediate (immarg), a token or
    // metadata must.
    if (!canReplaceOperandWithVariable(C0, I) || !canReplaceOperandWithVariable(C1, I))
      return false;
    if (I < C0->arg_size() &&
        (C0->paramHasAttr(I, Attribute::InAlloca) || C0->paramHasAttr(I, Attribute::Preallocated) ||
         C1->paramHasAttr(I, Attribute::InAlloca) || C1->paramHasAttr(I, Attribute::Preallocated)))
      return false;
  }
  return C0->getAttributes()
      .intersectWith(C0->getContext(), C1->getAttributes())
      .has_value();
}

/// Makes `C0` (moved before `Branch`) the one call of `Callee` for both
/// sides, selecting each operand in which `C1` differs, and erases `C1`.
void mergeCalls(CallBase *C0, CallBase *C1, Function *Callee, BranchInst *Branch) {
  C0->moveBefore(Branch->getIterator());
  C0->setCalledFunction(Callee);
  IRBuilder<> Builder(C0);
  for (unsigned I = 0, E = C0->getNumOperands() - 1; I < E; ++I) {
    Value *Mine = C0->getOperand(I);
    Value *Theirs = C1->getOperand(I);
    if (Mine != Theirs)
      C0->setOperand(I, Builder.CreateSelect(Branch->getCondition(), Mine, Theirs,
                                             Mine->getName() + ".hoist", Branch));
  }
  C0->setAttributes(
      *C0->getAttributes().intersectWith(C0->getContext(), C1->getAttributes()));
  auto *Call0 = cast<CallInst>(C0);
  auto *Call1 = cast<CallInst>(C1);
  if (Call0->getTailCallKind() != Call1->getTailCallKind())
    Call0->setTailCallKind(Call0->isNoTailCall() || Call1->isNoTailCall() ? CallInst::TCK_NoTail
                                                                          : CallInst::TCK_None);
  C0->applyMergedLocation(C0->getDebugLoc(), C1->getDebugLoc());
  C1->replaceAllUsesWith(C0);
  C1->eraseFromParent();
}

} // namespace

Expected<bool> llvm::parseAggressiveSpeculationOptions(StringRef Params) {
  if (Params.empty())
    return false;
  if (Params == "sanitize")
    return true;
  return make_error<StringError>("invalid aggressive-speculation parameter '" + Params + "'",
                                 inconvertibleErrorCode());
}

BasicBlock *llvm::getConvergencePoint(BasicBlock *BB, SmallVector<BasicBlock *, 2> &Succs) {
  Succs.clear();
  auto *Branch = dyn_cast<BranchInst>(BB->getTerminator());
  if (!Branch || !Branch->isConditional())
    return nullptr;
  BasicBlock *S0 = Branch->getSuccessor(0);
  BasicBlock *S1 = Branch->getSuccessor(1);
  if (S0 == S1)
    return nullptr;
  BasicBlock *U0 = S0->getUniqueSuccessor();
  BasicBlock *U1 = S1->getUniqueSuccessor();
  if (U0 && U1 && U0 == U1) {
    Succs = {S0, S1};
    return U0;
  }
  if (S1 == U0) {
    Succs = {S0};
    return S1;
  }
  if (S0 == U1) {
    Succs = {S1};
    return S0;
  }
  return nullptr;
}

bool llvm::accessesAreRelated(Value *Ptr1, Value *Ptr2, AAMDNodes &AA1, AAMDNodes &AA2,
                              const DataLayout &) {
  auto *G1 = dyn_cast<GEPOperator>(Ptr1);
  auto *G2 = dyn_cast<GEPOperator>(Ptr2);
  if (!G1 || !G2 || !G1->isInBounds() || !G2->isInBounds() || !G1->hasAllConstantIndices() ||
      !G2->hasAllConstantIndices() || G1->getPointerOperand() != G2->getPointerOperand() ||
      G1->getSourceElementType() != G2->getSourceElementType() ||
      !isa<StructType>(G1->getSourceElementType()) || G1->getNumIndices() == 0 ||
      G2->getNumIndices() == 0)
    return false;
  // Fields of one object: a different first index is another object.
  if (*G1->idx_begin() != *G2->idx_begin())
    return false;
  MDNode *T1 = AA1.TBAA;
  MDNode *T2 = AA2.TBAA;
  return T1 && T2 && T1->getNumOperands() > 2 && T2->getNumOperands() > 2 &&
         T1->getOperand(0) == T2->getOperand(0);
}

bool llvm::loadHasSafeRelatedAccess(LoadInst *Load, Type *Ty, Align Alignment,
                                    Instruction *ScanFrom, const DataLayout &DL) {
  const TypeSize Size = DL.getTypeStoreSize(Ty);
  if (Size.isScalable())
    return false;
  Value *Ptr = Load->getPointerOperand();
  AAMDNodes LoadAA = Load->getAAMetadata();
  for (Instruction &I : make_range(std::next(ScanFrom->getReverseIterator()),
                                   ScanFrom->getParent()->rend())) {
    if (auto *Call = dyn_cast<CallBase>(&I)) {
      if (Call->mayWriteToMemory() && !Call->isLifetimeStartOrEnd() &&
          !isa<DbgInfoIntrinsic>(Call))
        return false;
      continue;
    }
    Value *Other = nullptr;
    Type *OtherTy = nullptr;
    Align OtherAlign;
    if (auto *L = dyn_cast<LoadInst>(&I); L && !L->isVolatile()) {
      Other = L->getPointerOperand();
      OtherTy = L->getType();
      OtherAlign = L->getAlign();
    } else if (auto *S = dyn_cast<StoreInst>(&I); S && !S->isVolatile()) {
      Other = S->getPointerOperand();
      OtherTy = S->getValueOperand()->getType();
      OtherAlign = S->getAlign();
    } else {
      continue;
    }
    const TypeSize OtherSize = DL.getTypeStoreSize(OtherTy);
    if (OtherSize.isScalable() || OtherAlign < Alignment ||
        OtherSize.getFixedValue() < Size.getFixedValue())
      continue;
    AAMDNodes OtherAA = I.getAAMetadata();
    if (Other == Ptr || accessesAreRelated(Other, Ptr, OtherAA, LoadAA, DL))
      return true;
  }
  return false;
}

bool llvm::canSanitize(Instruction *I) {
  if (isDivision(I))
    return true;
  if (!isa<LoadInst, StoreInst>(I))
    return false;
  if (auto *Load = dyn_cast<LoadInst>(I); Load && !Load->isSimple())
    return false;
  if (auto *Store = dyn_cast<StoreInst>(I); Store && !Store->isSimple())
    return false;
  const DataLayout &DL = I->getDataLayout();
  const MaybeAlign Stack = DL.getStackAlignment();
  return getLoadStorePointerOperand(I)->getType()->getPointerAddressSpace() ==
             DL.getAllocaAddrSpace() &&
         getLoadStoreType(I)->isSized() && Stack && getLoadStoreAlignment(I) <= *Stack;
}

Value *llvm::createUnpredictableSelect(IRBuilderBase &Builder, Value *C, Value *T, Value *F,
                                       const Twine &Name) {
  Value *Select = Builder.CreateSelect(C, T, F, Name);
  if (auto *Instruction = dyn_cast<SelectInst>(Select))
    Instruction->setMetadata(LLVMContext::MD_unpredictable,
                             MDNode::get(Builder.getContext(), {}));
  return Select;
}

void llvm::sanitizeInstruction(Instruction *I, Value *Cond,
                               DenseMap<Type *, AllocaInst *> &Slots) {
  IRBuilder<> Builder(I);
  if (isDivision(I)) {
    Value *Divisor = I->getOperand(1);
    I->setOperand(1, createUnpredictableSelect(Builder, Cond, Divisor,
                                               ConstantInt::get(I->getType(), 1),
                                               Divisor->getName() + ".div.sanitize"));
    return;
  }
  Type *AccessTy = getLoadStoreType(I);
  const Align Alignment = getLoadStoreAlignment(I);
  AllocaInst *&Slot = Slots[AccessTy];
  if (!Slot) {
    BasicBlock &Entry = I->getFunction()->getEntryBlock();
    IRBuilder<> EntryBuilder(&Entry, Entry.getFirstInsertionPt());
    Slot = EntryBuilder.CreateAlloca(AccessTy, I->getDataLayout().getAllocaAddrSpace(), nullptr,
                                     "temp.for.memop");
    Slot->setAlignment(Alignment);
  }
  if (Slot->getAlign() < Alignment)
    Slot->setAlignment(Alignment);
  Value *Pointer = getLoadStorePointerOperand(I);
  Value *Safe = createUnpredictableSelect(Builder, Cond, Pointer, Slot,
                                          Pointer->getName() + ".memop.sanitize");
  I->setOperand(isa<LoadInst>(I) ? LoadInst::getPointerOperandIndex()
                                 : StoreInst::getPointerOperandIndex(),
                Safe);
}

Function *llvm::getTrivialCallSiteFunction(Function *F) {
  // A definition the linker may replace need not forward at all.
  if (F->isDeclaration() || !F->hasExactDefinition() || F->getInstructionCount() != 2)
    return nullptr;
  auto *Call = dyn_cast<CallBase>(&F->getEntryBlock().front());
  if (!Call)
    return nullptr;
  Function *Callee = Call->getCalledFunction();
  if (!Callee || Callee->getFunctionType() != Call->getFunctionType() ||
      Call->arg_size() != F->arg_size() || Call->getCallingConv() != F->getCallingConv())
    return nullptr;
  for (unsigned I = 0; I < F->arg_size(); ++I)
    if (Call->getArgOperand(I) != F->getArg(I))
      return nullptr;
  const Instruction *Next = Call->getNextNode();
  if (!Next)
    for (BasicBlock &BB : *F)
      if (&BB != &F->getEntryBlock() && !BB.empty())
        Next = &BB.front();
  auto *Return = dyn_cast_or_null<ReturnInst>(Next);
  if (!Return)
    return nullptr;
  const bool Forwards = Call->getType()->isVoidTy() ? !Return->getReturnValue()
                                                    : Return->getReturnValue() == Call;
  return Forwards ? Callee : nullptr;
}

Function *llvm::calleesAreEquivalent(CallBase *C0, CallBase *C1) {
  Function *F0 = C0->getCalledFunction();
  Function *F1 = C1->getCalledFunction();
  if (!F0 || !F1 || F0->getFunctionType() != C0->getFunctionType() ||
      F1->getFunctionType() != C1->getFunctionType() || F0->isVarArg() || F1->isVarArg() ||
      F0->getCallingConv() != F1->getCallingConv())
    return nullptr;
  if (F0 == F1)
    return F0;
  if (!C0->isNoInline() && getTrivialCallSiteFunction(F0) == F1)
    return F1;
  if (!C1->isNoInline() && getTrivialCallSiteFunction(F1) == F0)
    return F0;
  return nullptr;
}

Value *llvm::getPredicateForSucc(BasicBlock *Succ, BasicBlock *BB) {
  auto *Branch = cast<BranchInst>(BB->getTerminator());
  if (Branch->getSuccessor(0) == Succ)
    return Branch->getCondition();
  IRBuilder<> Builder(Branch);
  return Builder.CreateNot(Branch->getCondition(), Branch->getCondition()->getName() + ".not");
}

bool llvm::speculateSuccessors(BasicBlock *BB, const DominatorTree *DT, bool Sanitize,
                               DenseMap<Type *, AllocaInst *> &Slots) {
  SmallVector<BasicBlock *, 2> Succs;
  if (!getConvergencePoint(BB, Succs))
    return false;
  for (BasicBlock *Succ : Succs)
    if (Succ == BB || Succ->getSinglePredecessor() != BB)
      return false;
  auto *Branch = cast<BranchInst>(BB->getTerminator());
  const DataLayout &DL = BB->getDataLayout();

  SmallVector<Instruction *, 8> ToSanitize;
  SmallVector<CallBase *, 2> Calls;
  bool Movable = false;
  for (BasicBlock *Succ : Succs)
    for (Instruction &I : make_range(Succ->begin(), Succ->getTerminator()->getIterator())) {
      Movable = true;
      // Single-entry PHIs are folded before the block is hoisted.
      if (isa<PHINode>(I) || I.isDebugOrPseudoInst() || isSafeToSpeculativelyExecute(&I))
        continue;
      if (auto *Load = dyn_cast<LoadInst>(&I)) {
        if (mustSuppressSpeculation(*Load))
          return false;
        if (isSafeToLoadUnconditionally(Load->getPointerOperand(), Load->getType(),
                                        Load->getAlign(), DL, Branch, nullptr, DT) ||
            (RelatedLoads && loadHasSafeRelatedAccess(Load, Load->getType(), Load->getAlign(),
                                                      Branch, DL)))
          continue;
      }
      if (!DisableSanitization && Sanitize && canSanitize(&I)) {
        ToSanitize.push_back(&I);
        continue;
      }
      if (auto *Call = dyn_cast<CallBase>(&I)) {
        Calls.push_back(Call);
        continue;
      }
      return false;
    }
  if (!Movable)
    return false;

  Function *Callee = nullptr;
  if (!Calls.empty()) {
    if (Calls.size() != 2 || Calls[0]->getParent() == Calls[1]->getParent())
      return false;
    for (CallBase *Call : Calls) {
      if (Call->isInlineAsm() || Call->cannotMerge() || Call->isConvergent() ||
          !Call->getCalledFunction() || Call->isMustTailCall())
        return false;
      for (const Use &Operand : Call->operands())
        if (Operand->getType()->isTokenTy())
          return false;
    }
    Callee = calleesAreEquivalent(Calls[0], Calls[1]);
    if (!Callee || !callsCanMerge(Calls[0], Calls[1], Callee))
      return false;
  }

  for (BasicBlock *Succ : Succs)
    FoldSingleEntryPHINodes(Succ);
  DenseMap<BasicBlock *, Value *> Predicates;
  for (Instruction *I : ToSanitize) {
    Value *&Predicate = Predicates[I->getParent()];
    if (!Predicate)
      Predicate = getPredicateForSucc(I->getParent(), BB);
    sanitizeInstruction(I, Predicate, Slots);
  }
  // Hoisting drops metadata that could make the moved code undefined;
  // the sanitizing selects get theirs back afterwards.
  SmallVector<Instruction *, 8> SanitizingSelects;
  for (Instruction *I : ToSanitize) {
    const unsigned Operand = isa<LoadInst>(I) ? LoadInst::getPointerOperandIndex()
                             : isa<StoreInst>(I) ? StoreInst::getPointerOperandIndex()
                                                 : 1;
    if (auto *Select = dyn_cast<SelectInst>(I->getOperand(Operand)))
      SanitizingSelects.push_back(Select);
  }
  SmallVector<BasicBlock *, 2> AfterCalls;
  for (unsigned I = 0; I < Succs.size(); ++I) {
    if (Callee)
      AfterCalls.push_back(SplitBlock(Succs[I], Calls[I]->getIterator(),
                                      static_cast<DominatorTree *>(nullptr), nullptr, nullptr,
                                      "call.split"));
    hoistAllInstructionsInto(BB, Branch, Succs[I]);
  }
  if (Callee) {
    mergeCalls(Calls[0], Calls[1], Callee, Branch);
    for (BasicBlock *Rest : AfterCalls) {
      hoistAllInstructionsInto(BB, Branch, Rest);
      MergeBlockIntoPredecessor(Rest);
    }
  }
  for (Instruction *Select : SanitizingSelects)
    Select->setMetadata(LLVMContext::MD_unpredictable, MDNode::get(BB->getContext(), {}));
  return true;
}

PreservedAnalyses AggressiveSpeculationPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (DisableAggressiveSpeculation)
    return PreservedAnalyses::all();
  // Most functions have no candidate: the dominator tree only for one that
  // has (speculating moves code into dominating blocks, the CFG stays).
  const DominatorTree *DT = nullptr;
  const bool Sanitize = SanitizationAllowed || AlwaysDoSanitization;
  DenseMap<Type *, AllocaInst *> Slots;
  // Each block once, in order; blocks a speculation makes are not visited.
  SmallVector<BasicBlock *, 32> Blocks;
  for (BasicBlock &BB : F)
    Blocks.push_back(&BB);
  // Per speculated region: its branch block, the blocks emptied, the join.
  SmallVector<SmallVector<WeakVH, 4>, 8> Speculated;
  for (BasicBlock *BB : Blocks) {
    auto *Branch = dyn_cast<BranchInst>(BB->getTerminator());
    if (!Branch || !Branch->isConditional())
      continue;
    if (!UnprofitableAggressiveSpeculation &&
        !Branch->getMetadata(LLVMContext::MD_unpredictable))
      continue;
    if (!DT)
      DT = &AM.getResult<DominatorTreeAnalysis>(F);
    if (!DT->isReachableFromEntry(BB))
      continue;
    SmallVector<WeakVH, 4> Region{BB};
    SmallVector<BasicBlock *, 2> Succs;
    if (BasicBlock *Join = getConvergencePoint(BB, Succs)) {
      Region.append(Succs.begin(), Succs.end());
      Region.emplace_back(Join);
    }
    if (speculateSuccessors(BB, DT, Sanitize, Slots))
      Speculated.push_back(std::move(Region));
  }
  if (Speculated.empty())
    return PreservedAnalyses::all();
  const TargetTransformInfo &TTI = AM.getResult<TargetIRAnalysis>(F);
  // The branch block, the emptied blocks (gone once their branch can
  // forward), the join (merged into its one predecessor), and the branch
  // block again, where a branch left then folds.
  auto Simplify = [&TTI](WeakVH &Block) {
    if (auto *BB = cast_or_null<BasicBlock>(Block))
      simplifyCFG(BB, TTI, nullptr, SimplifyCFGOptions());
  };
  for (SmallVector<WeakVH, 4> &Region : Speculated) {
    for (WeakVH &Block : Region)
      Simplify(Block);
    Simplify(Region.front());
  }
  removeUnreachableBlocks(F);
  return PreservedAnalyses::none();
}
