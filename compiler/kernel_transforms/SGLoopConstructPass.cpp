//===- SGLoopConstructPass.cpp - Lane loops of emulated sub-groups --------===//

#include "SGLoopConstructPass.h"

#include "OptimizationDiagInfo.h"
#include "SGSizeAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/PromoteMemToReg.h"

using namespace llvm;

PreservedAnalyses SGLoopConstructPass::run(Module &M, ModuleAnalysisManager &MAM) {
  const SGSizeInfo &Info = MAM.getResult<SGSizeAnalysisPass>(M);
  if (!runImpl(M, &Info))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<SGSizeAnalysisPass>();
  return PA;
}

bool SGLoopConstructPass::runImpl(Module &M, const SGSizeInfo *Info) {
  Helper.initialize(M);
  FunctionsToEmulate = Helper.getAllFunctionsNeedEmulation();
  if (FunctionsToEmulate.empty())
    return false;
  SizeInfo = Info;
  collectSyncInsts();
  if (!createSGLoop())
    return true;
  updateTIDCalls(M);
  hoistSGLIdCalls(M);
  resolveSGLIdCalls(M);
  promoteLaneCounters();
  updateMetadata(M);
  return true;
}

void SGLoopConstructPass::collectSyncInsts() {
  for (Function *F : FunctionsToEmulate) {
    SetVector<Instruction *> &Barriers = FuncBarriers[F];
    Barriers = Helper.getBarriersForFunction(F);
    unsigned Id = 0;
    auto Split = [&](Instruction *I, const char *Name) {
      BasicBlock *Old = I->getParent();
      BasicBlock *New = Old->splitBasicBlock(I, Name);
      SplitPreds[New] = Old;
      SyncIds[I] = Id++;
    };
    for (Instruction *B : Barriers)
      Split(B, "sg.barrier.split.");
    for (Instruction *D : Helper.getDummyBarriersForFunction(F))
      Split(D, "sg.dummy.split.");
  }
}

SetVector<Instruction *> SGLoopConstructPass::findSyncPredecessors(Instruction *I) {
  SetVector<Instruction *> Result;
  SmallVector<BasicBlock *, 16> Work{I->getParent()};
  SmallPtrSet<BasicBlock *, 16> Visited;
  while (!Work.empty()) {
    BasicBlock *X = Work.pop_back_val();
    for (User *U : X->users()) {
      auto *Term = dyn_cast<Instruction>(U);
      if (!Term || !Term->isTerminator())
        continue;
      BasicBlock *P = Term->getParent();
      if (!Visited.insert(P).second)
        continue;
      if (SGHelper::isSyncCall(&P->front()))
        Result.insert(&P->front());
      else
        Work.push_back(P);
    }
  }
  return Result;
}

bool SGLoopConstructPass::createSGLoop() {
  LLVMContext &Ctx = Helper.getConstZero()->getContext();
  IntegerType *I32 = Type::getInt32Ty(Ctx);
  for (auto &[F, Barriers] : FuncBarriers) {
    Instruction *First = Helper.getFirstDummyBarrier(F);
    BasicBlock *Split = First ? First->getParent()->getSinglePredecessor() : nullptr;
    BasicBlock *Holder = Split ? Split->getSinglePredecessor() : nullptr;
    if (!Holder) {
      F->getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + F->getName() +
          "\": sub-group emulation found no block for its lane counter"));
      return false;
    }
    IRBuilder<> Builder(Holder->getTerminator());
    AllocaInst *LId = Builder.CreateAlloca(I32, nullptr, "sg.lid.ptr");
    AllocaInst *Src = Builder.CreateAlloca(I32, nullptr, "sg.loop.src.ptr");
    FuncAllocas[F] = {LId, Src};
    for (Instruction *B : Barriers)
      SyncPreds[B] = findSyncPredecessors(B);
  }

  for (auto &[I, Id] : SyncIds) {
    BasicBlock *Prev = SplitPreds[I->getParent()];
    auto [LId, Src] = FuncAllocas[I->getFunction()];
    IRBuilder<> Builder(Prev->getTerminator());
    if (SGHelper::isDummyBarrier(I)) {
      Builder.CreateStore(ConstantInt::get(I32, 0), LId);
      Builder.CreateStore(ConstantInt::get(I32, Id), Src);
      continue;
    }
    Function *F = I->getFunction();
    BasicBlock *Block = I->getParent();
    Prev->setName("sg.loop.exiting.");
    LoadInst *Lane = Builder.CreateLoad(I32, LId, "sg.lid.");
    // A lane stays below the sub-group size, at most 64: the increment
    // never wraps, which lets the lane loops' trip counts be computed.
    Value *Next = Builder.CreateAdd(Lane, ConstantInt::get(I32, 1), "sg.lid.inc.",
                                    /*HasNUW=*/true, /*HasNSW=*/true);
    Builder.CreateStore(Next, LId);
    BasicBlock *Latch = BasicBlock::Create(Ctx, "sg.loop.latch.", F, Block);
    BasicBlock *Exit = BasicBlock::Create(Ctx, "sg.loop.exit.", F, Block);
    Value *Size = Helper.createGetSubGroupSize(Lane);
    Instruction *OldTerm = Prev->getTerminator();
    Builder.SetInsertPoint(OldTerm);
    // Every sub-group the work-item loops run has a lane: counting up from
    // 1, the next lane meets the size. An equality exit gives the trip count
    // without the loop-entry guards an unsigned bound needs proven, which
    // scalar evolution sought again through every earlier lane loop.
    Builder.CreateCondBr(Builder.CreateICmpNE(Next, Size), Latch, Exit);
    OldTerm->eraseFromParent();

    IRBuilder<> AtLatch(Latch);
    AtLatch.SetCurrentDebugLocation(I->getDebugLoc());
    const SetVector<Instruction *> &Preds = SyncPreds[I];
    if (Preds.empty()) {
      // No region ends here (unreachable code): leave the loop at once.
      AtLatch.CreateBr(Exit);
    } else {
      BasicBlock *Header = Preds.front()->getParent();
      Header->setName("sg.loop.header.");
      if (Preds.size() == 1) {
        AtLatch.CreateBr(Header);
      } else {
        Value *From = AtLatch.CreateLoad(I32, Src, "sg.loop.src.");
        SwitchInst *Switch = AtLatch.CreateSwitch(From, Header, Preds.size() - 1);
        for (Instruction *P : drop_begin(Preds)) {
          P->getParent()->setName("sg.loop.header.");
          Switch->addCase(ConstantInt::get(I32, SyncIds[P]), P->getParent());
        }
      }
    }
    IRBuilder<> AtExit(Exit);
    AtExit.CreateStore(ConstantInt::get(I32, 0), LId);
    AtExit.CreateStore(ConstantInt::get(I32, Id), Src);
    AtExit.CreateBr(Block);
  }

  for (auto &[I, Id] : SyncIds)
    I->eraseFromParent();
  return true;
}

void SGLoopConstructPass::updateTIDCalls(Module &M) {
  static const std::string GID = CompilationUtils::mangledGetGID();
  static const std::string LID = CompilationUtils::mangledGetLID();
  SmallVector<Instruction *, 16> Ids;
  for (const std::string &Name : {GID, LID})
    if (Function *F = M.getFunction(Name))
      for (User *U : F->users())
        if (auto *Call = dyn_cast<CallInst>(U))
          if (Call->getCalledOperand() == F && SizeInfo->hasEmuSize(Call->getFunction()))
            if (auto *Dim = dyn_cast<ConstantInt>(Call->getArgOperand(0)); Dim && Dim->isZero())
              Ids.push_back(Call);
  // The local ids of the work-item loops as a global (debug builds): only
  // dimension 0 is read straight from the global, in emulated code only.
  if (GlobalVariable *LocalIds =
          M.getGlobalVariable(CompilationUtils::getTLSLocalIdsName(), /*AllowInternal=*/true))
    for (User *U : LocalIds->users())
      if (auto *Load = dyn_cast<LoadInst>(U))
        if (Load->getPointerOperand() == LocalIds && SizeInfo->hasEmuSize(Load->getFunction()))
          Ids.push_back(Load);

  for (Instruction *X : Ids) {
    Value *Lane = Helper.createGetSubGroupLId(X);
    IRBuilder<> Builder(X->getNextNode());
    Builder.SetCurrentDebugLocation(X->getDebugLoc());
    Value *Extended = X->getType()->isIntegerTy() ? Builder.CreateZExtOrTrunc(Lane, X->getType())
                                                  : Builder.CreateBitCast(Lane, X->getType());
    Value *Sum = Builder.CreateAdd(Extended, X);
    X->replaceUsesWithIf(Sum, [&](Use &U) { return U.getUser() != Sum; });
  }
}

void SGLoopConstructPass::hoistSGLIdCalls(Module &M) {
  Function *L = M.getFunction(CompilationUtils::mangledGetSubGroupLocalId());
  if (!L)
    return;
  SmallVector<CallInst *, 16> LIdCalls, CallsToPatch;
  SetVector<Function *> ToPatch;
  SmallVector<Function *, 8> Work;
  for (User *U : L->users())
    if (auto *C = dyn_cast<CallInst>(U)) {
      Function *G = C->getFunction();
      if (FunctionsToEmulate.contains(G) || !SizeInfo->hasEmuSize(G))
        continue;
      LIdCalls.push_back(C);
      if (ToPatch.insert(G))
        Work.push_back(G);
    }
  while (!Work.empty()) {
    Function *G = Work.pop_back_val();
    for (User *U : G->users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call)
        continue;
      CallsToPatch.push_back(Call);
      Function *H = Call->getFunction();
      if (FunctionsToEmulate.contains(H))
        continue;
      if (SizeInfo->hasEmuSize(H) && ToPatch.insert(H))
        Work.push_back(H);
    }
  }

  IntegerType *I32 = Type::getInt32Ty(M.getContext());
  DenseMap<Function *, Function *> OldToNew;
  for (Function *G : ToPatch)
    OldToNew[G] = CompilationUtils::AddMoreArgsToFunc(G, {I32}, {"sg.lid"}, {}, "SGLoopConstruct");
  for (CallInst *C : LIdCalls) {
    Function *Holder = C->getFunction();
    C->replaceAllUsesWith(Holder->getArg(Holder->arg_size() - 1));
    C->eraseFromParent();
  }
  SmallPtrSet<Function *, 8> NewFuncs;
  for (auto &[Old, New] : OldToNew)
    NewFuncs.insert(New);
  for (CallInst *U : CallsToPatch) {
    Function *Callee = U->getCalledFunction();
    Function *New = OldToNew.lookup(Callee);
    if (!New) {
      // The callee is reached through another value (a pointer or a cast):
      // no lane can be handed to it.
      U->getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + U->getFunction()->getName() +
          "\": a sub-group function is called indirectly"));
      continue;
    }
    Function *Caller = U->getFunction();
    Value *Lane;
    if (NewFuncs.contains(Caller))
      Lane = Caller->getArg(Caller->arg_size() - 1);
    else if (FunctionsToEmulate.contains(Caller))
      Lane = Helper.createGetSubGroupLId(U);
    else
      Lane = Helper.getConstZero();
    CompilationUtils::AddMoreArgsToCall(U, {Lane}, New);
    U->eraseFromParent();
  }
}

void SGLoopConstructPass::resolveSGLIdCalls(Module &M) {
  Function *L = M.getFunction(CompilationUtils::mangledGetSubGroupLocalId());
  if (!L)
    return;
  MapVector<BasicBlock *, SmallVector<CallInst *, 4>> ByBlock;
  for (User *U : L->users())
    if (auto *C = dyn_cast<CallInst>(U))
      if (FuncAllocas.count(C->getFunction()))
        ByBlock[C->getParent()].push_back(C);
  for (auto &[BB, Calls] : ByBlock) {
    AllocaInst *LId = FuncAllocas[BB->getParent()].first;
    Instruction *At = &*BB->getFirstNonPHIIt();
    // In the block that holds the counter, after it.
    if (LId->getParent() == BB)
      At = LId->getNextNode();
    auto *Lane = new LoadInst(LId->getAllocatedType(), LId, "sg.lid.", At->getIterator());
    for (CallInst *C : Calls) {
      C->replaceAllUsesWith(Lane);
      C->eraseFromParent();
    }
  }
}

void SGLoopConstructPass::promoteLaneCounters() {
  for (auto &[F, Allocas] : FuncAllocas) {
    auto [LId, Src] = Allocas;
    SmallVector<AllocaInst *, 2> Promotable;
    for (AllocaInst *A : {LId, Src})
      if (isAllocaPromotable(A))
        Promotable.push_back(A);
    // The values take the names of what they hold ("sg.lid.<n>").
    LId->setName("sg.lid");
    Src->setName("sg.loop.src");
    if (Promotable.empty())
      continue;
    DominatorTree DT(*F);
    PromoteMemToReg(Promotable, DT);
  }
  // The promoted objects are gone.
  FuncAllocas.clear();
}

void SGLoopConstructPass::updateMetadata(Module &M) {
  SetVector<Function *> Kernels = CompilationUtils::getAllKernels(M);
  for (auto &[F, Barriers] : FuncBarriers) {
    const SGSizeInfo::SizeSet &Sizes = SizeInfo->getEmuSizes(F);
    if (Sizes.empty())
      continue;
    unsigned S = *Sizes.begin();
    if (!Kernels.contains(F)) {
      F->addFnAttr("widened-size", std::to_string(S));
      continue;
    }
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI KIMD(F);
    KIMD.VectorizedWidth.set(S);
    KIMD.VectorizationDimension.set(0);
    F->setMetadata("sg_emu_size", nullptr);
  }
}
