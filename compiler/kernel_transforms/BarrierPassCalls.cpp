//===- BarrierPassCalls.cpp - Calls, work-item ids and buffer sizes -------===//
//
// Calls of functions with barriers, which run once per work-group: each
// work-item's arguments and result travel through the special buffer. Then
// the last steps over the whole module: the special-buffer and
// private-memory sizes of every kernel, local ids passed down to functions
// without barriers that ask for them, and the work-item id calls resolved to
// the ids the work-item loops keep.
//
//===----------------------------------------------------------------------===//

#include "KernelBarrierImpl.h"
#include "Utils/CompilationUtils.h"
#include "Utils/IndirectCallInfo.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

/// `F` now reads the local ids through memory (an array it is given, or a
/// thread-local one): facts that it reads none, inferred before, no longer
/// hold, for it or for the calls that carry them.
static void allowReadingMemory(Function *F) {
  MemoryEffects reads = MemoryEffects::readOnly();
  if (F->hasFnAttribute(Attribute::Memory))
    F->setMemoryEffects(F->getMemoryEffects() | reads);
  for (User *user : F->users())
    if (auto *call = dyn_cast<CallBase>(user);
        call && call->getCalledOperand() == F &&
        call->hasFnAttr(Attribute::Memory))
      call->setMemoryEffects(call->getMemoryEffects() | reads);
}

//===----------------------------------------------------------------------===//
// Calls of functions with barriers
//===----------------------------------------------------------------------===//

Instruction *KernelBarrierImpl::getAfterCallPoint(CallInst *CI) {
  // The call's block ends in a branch to the block that the dummy barrier
  // after the call begins.
  BasicBlock *next = CI->getParent()->getTerminator()->getSuccessor(0);
  assert(isa<CallInst>(next->front()) &&
         BarrierUtils::isBarrierOrDummyBarrierCall(&next->front()) &&
         "a call of a function with barriers is not followed by its dummy barrier");
  return next->front().getNextNode();
}

void KernelBarrierImpl::fixCallInstruction(CallInst *CI, Function *Callee) {
  setCurrentFunction(CI->getFunction());
  Instruction *storePoint = nullptr;
  const DebugLoc &loc = CI->getDebugLoc();
  for (Argument &formal : Callee->args()) {
    if (!DPV->hasOffset(&formal) || formal.getArgNo() >= CI->arg_size())
      continue;
    if (!storePoint) {
      // The stores run for every work-item, in the region that ends at the
      // barrier before the call.
      BasicBlock *old = CI->getParent();
      BasicBlock *callBB = old->splitBasicBlock(old->begin(), "CallBB");
      SplitBlocks[CurrFunction][old] = callBB;
      storePoint = old->getTerminator();
    }
    Value *address = getAddressInSpecialBuffer(DPV->getOffset(&formal), storePoint, &loc);
    IRBuilder<> builder(storePoint);
    builder.SetCurrentDebugLocation(loc);
    builder.CreateStore(CI->getArgOperand(formal.getArgNo()), address);
  }
}

void KernelBarrierImpl::reloadCallResult(CallInst *CI, Function *Callee) {
  setCurrentFunction(CI->getFunction());
  Instruction *after = getAfterCallPoint(CI);
  const DebugLoc &loc = CI->getDebugLoc();
  Value *address = getAddressInSpecialBuffer(DPV->getOffset(Callee), after, &loc);
  IRBuilder<> builder(after);
  builder.SetCurrentDebugLocation(loc);
  Value *loaded = builder.CreateLoad(CI->getType(), address, "loadedValue");
  if (DPV->hasOffset(CI)) {
    // The result crosses another barrier of the caller: its own slot holds
    // it, and the uses reload it from there.
    Value *own = getAddressInSpecialBuffer(DPV->getOffset(CI), after, &loc);
    builder.CreateStore(loaded, own);
    return;
  }
  CI->replaceAllUsesWith(loaded);
}

void KernelBarrierImpl::fixIndirectCallInstruction(CallInst *CI,
                                                   ArrayRef<Function *> Callees) {
  for (Function *callee : Callees)
    fixCallInstruction(CI, callee);
  if (CI->use_empty() ||
      none_of(Callees, [&](Function *F) { return DPV->hasOffset(F); }))
    return;

  setCurrentFunction(CI->getFunction());
  SmallVector<Use *, 4> uses;
  for (Use &use : CI->uses())
    uses.push_back(&use);
  Instruction *after = getAfterCallPoint(CI);
  const DebugLoc &loc = CI->getDebugLoc();
  IRBuilder<> builder(after);
  builder.SetCurrentDebugLocation(loc);
  Value *called = builder.CreatePointerBitCastOrAddrSpaceCast(CI->getCalledOperand(),
                                                              Callees.front()->getType());
  Value *result = UndefValue::get(CI->getType());
  for (Function *callee : Callees) {
    BasicBlock *head = after->getParent();
    builder.SetInsertPoint(after);
    Value *isCallee = builder.CreateICmpEQ(called, callee);
    Instruction *then = SplitBlockAndInsertIfThen(isCallee, after->getIterator(), false);
    // A callee without a return-value slot of its own has its result in
    // none: it gets the result of the others' layout, which the analysis
    // gives every callee of a site that needs one.
    Value *loaded = UndefValue::get(CI->getType());
    if (DPV->hasOffset(callee)) {
      Value *address = getAddressInSpecialBuffer(DPV->getOffset(callee), then, &loc);
      IRBuilder<> thenBuilder(then);
      thenBuilder.SetCurrentDebugLocation(loc);
      loaded = thenBuilder.CreateLoad(CI->getType(), address, "loadedValue");
    }
    builder.SetInsertPoint(after);
    PHINode *phi = builder.CreatePHI(CI->getType(), 2, "loadedValue");
    phi->addIncoming(loaded, then->getParent());
    phi->addIncoming(result, head);
    result = phi;
  }
  if (DPV->hasOffset(CI)) {
    Value *own = getAddressInSpecialBuffer(DPV->getOffset(CI), after, &loc);
    builder.SetInsertPoint(after);
    builder.CreateStore(result, own);
    return;
  }
  for (Use *use : uses)
    use->set(result);
}

/// The result of a direct call of a built-in that is the same for the whole
/// work-group.
static bool isWorkGroupUniformCall(Value *V) {
  auto *call = dyn_cast<CallInst>(V);
  Function *callee = call ? call->getCalledFunction() : nullptr;
  if (!callee)
    return false;
  StringRef name = callee->getName();
  std::string plain = CompilationUtils::hasWorkGroupFinalizePrefix(name)
                          ? CompilationUtils::removeWorkGroupFinalizePrefix(name)
                          : name.str();
  return CompilationUtils::isWorkGroupUniform(plain);
}

void KernelBarrierImpl::fixNonInlineFunction(Function *F) {
  setCurrentFunction(F);
  // The returns as they are before the arguments are rewritten: a special
  // argument returned as it is must be read per work-item.
  SmallVector<ReturnInst *, 4> returns;
  if (DPV->hasOffset(F))
    for (BasicBlock &BB : *F)
      if (auto *ret = dyn_cast<ReturnInst>(BB.getTerminator()); ret && ret->getReturnValue())
        returns.push_back(ret);
  SmallVector<Value *, 4> returned;
  for (ReturnInst *ret : returns)
    returned.push_back(ret->getReturnValue());

  for (Argument &arg : F->args())
    if (DPV->hasOffset(&arg))
      fixArgumentUsage(&arg);
  if (!DPV->hasOffset(F))
    return;

  const uint64_t offset = DPV->getOffset(F);
  for (auto [ret, RV] : zip(returns, returned)) {
    auto *special = dyn_cast<Argument>(RV);
    if (special && !DPV->hasOffset(special))
      special = nullptr;
    Instruction *insertPoint = nullptr;
    if (!isa<Instruction>(RV) || isWorkGroupUniformCall(RV)) {
      // One value for the whole group, or a special argument: stored into
      // every work-item's slot by a loop over the work-items at the return.
      BasicBlock *loopBB = ret->getParent()->splitBasicBlock(ret, "LoopBB");
      BasicBlock *retBB = loopBB->splitBasicBlock(loopBB->begin(), "RetBB");
      SyncList list{{ConstantInt::get(I32Ty, 0), loopBB}};
      createBarrierLatch(loopBB, retBB, list, nullptr, ret->getDebugLoc());
      insertPoint = &*loopBB->getFirstNonPHIIt();
      if (special) {
        Value *address = getAddressInSpecialBuffer(DPV->getOffset(special), insertPoint,
                                                   nullptr);
        RV = IRBuilder<>(insertPoint).CreateLoad(special->getType(), address, "loadedValue");
      }
    } else {
      auto *I = cast<Instruction>(RV);
      insertPoint = I->getNextNode();
      if (isa<PHINode>(insertPoint))
        insertPoint = &*I->getParent()->getFirstNonPHIIt();
    }
    fixReturnValue(RV, offset, insertPoint);
  }
}

void KernelBarrierImpl::fixReturnValue(Value *RV, uint64_t Offset, Instruction *Before) {
  Value *address = getAddressInSpecialBuffer(Offset, Before, nullptr);
  IRBuilder<> builder(Before);
  builder.SetCurrentDebugLocation(Before->getDebugLoc());
  builder.CreateStore(RV, address);
}

void KernelBarrierImpl::fixArgumentUsage(Argument *Arg) {
  if (UseTLSGlobals && !CompilationUtils::findDbgUses(Arg).empty())
    return;
  const uint64_t offset = DPV->getOffset(Arg);
  SetVector<User *> users(Arg->user_begin(), Arg->user_end());
  for (User *user : users) {
    auto *U = cast<Instruction>(user);
    const DebugLoc &loc = U->getDebugLoc();
    if (auto *phi = dyn_cast<PHINode>(U)) {
      for (BasicBlock *incoming : Utils.findBasicBlocksOfPhiNode(Arg, phi)) {
        Instruction *end = incoming->getTerminator();
        Value *address = getAddressInSpecialBuffer(offset, end, &loc);
        IRBuilder<> builder(end);
        builder.SetCurrentDebugLocation(loc);
        Value *loaded = builder.CreateLoad(Arg->getType(), address, "loadedValue");
        for (unsigned i = 0; i < phi->getNumIncomingValues(); ++i)
          if (phi->getIncomingBlock(i) == incoming && phi->getIncomingValue(i) == Arg)
            phi->setIncomingValue(i, loaded);
      }
      continue;
    }
    Value *address = getAddressInSpecialBuffer(offset, U, &loc);
    IRBuilder<> builder(U);
    builder.SetCurrentDebugLocation(loc);
    U->replaceUsesOfWith(Arg, builder.CreateLoad(Arg->getType(), address, "loadedValue"));
  }
}

/// A caller of this program that may reach `F` through a pointer runs the
/// call once per group and shares `F`'s record layout, which is never empty
/// (DataPerValue), so it always hands a buffer over. A kernel of another
/// program knows nothing of `F`'s barriers: it calls `F` for each work-item,
/// and a call through a pointer hands its buffer only to its own program's
/// functions with barriers (AddImplicitArgs): `F` gets null. That call cannot
/// run: it ends the group, and the launch fails, before `F` writes anything.
void KernelBarrierImpl::failWithoutBarrierState(Function &F) {
  if (DPV->getSpecialBufferData(&F).BufferTotalSize == 0)
    return;
  Instruction *end = F.getEntryBlock().getTerminator();
  IRBuilder<> builder(end);
  Value *none = builder.CreateIsNull(Utils.createGetSpecialBuffer(end), "NoBarrierState");
  Instruction *unreachable = SplitBlockAndInsertIfThen(
      none, end->getIterator(), /*Unreachable=*/true,
      MDBuilder(F.getContext()).createUnlikelyBranchWeights());
  BasicBlock *fail = unreachable->getParent();
  fail->setName("NoBarrierStateBB");
  builder.SetInsertPoint(unreachable);
  builder.CreateCall(CompilationUtils::getOrInsertFailWorkGroup(*F.getParent()));
  // Outside a group run the failure returns: nothing is written.
  Type *result = F.getReturnType();
  if (result->isVoidTy())
    builder.CreateRetVoid();
  else
    builder.CreateRet(Constant::getNullValue(result));
  unreachable->eraseFromParent();
}

//===----------------------------------------------------------------------===//
// Buffer sizes
//===----------------------------------------------------------------------===//

void KernelBarrierImpl::calculateDirectPrivateSize(
    Module &M, const BarrierUtils::FuncSet &SyncFuncs,
    DenseMap<Function *, size_t> &Direct) {
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    size_t size = AddedPrivateSize.lookup(&F);
    // The variables of a function with barriers live in the special buffer,
    // the others on the stack.
    if (!SyncFuncs.contains(&F))
      size += DPV->getSpecialBufferData(&F).BufferTotalSize;
    Direct[&F] = size;
  }
}

void KernelBarrierImpl::calculatePrivateSize(
    Module &M, const BarrierUtils::FuncSet &SyncFuncs,
    DenseMap<Function *, size_t> &Total) {
  DenseMap<Function *, size_t> direct;
  calculateDirectPrivateSize(M, SyncFuncs, direct);
  CallGraph CG(M);
  // A call through a pointer runs on the caller's stack, or in its part of
  // the private heap, whichever function it reaches.
  CompilationUtils::PointerCallTargets targets(M);
  CompilationUtils::addPointerCallEdges(CG, targets);
  CompilationUtils::calculateMemorySizeWithPostOrderTraversal(CG, direct, Total);
}

size_t KernelBarrierImpl::getCalculatedPrivateSize(
    Function *F, DenseMap<Function *, size_t> &Total) {
  if (F->isDeclaration())
    return 0;
  return Total.lookup(F);
}

void KernelBarrierImpl::updateStructureStride(
    Module &M, const BarrierUtils::FuncSet &SyncFuncs) {
  SmallVector<Function *, 8> kernels =
      BarrierUtils::getAllKernelsAndVectorizedCounterparts(KernelList(&M).getList());
  DenseMap<Function *, size_t> total;
  calculatePrivateSize(M, SyncFuncs, total);
  bool syncCalledIndirectly = any_of(SyncFuncs, [this](Function *F) {
    return ICI->isIndirectlyCallable(F);
  });

  for (Function *K : kernels) {
    KernelInternalMetadataAPI internal(K);
    uint64_t recordSize = DPV->getSpecialBufferData(K).BufferTotalSize;
    uint64_t stride = recordSize;
    // One record serves a vector iteration of W work-items, unless an
    // indirect call may reach a function with barriers, which runs scalar.
    if (!(ICI->hasIndirectCallInFunc(K) && syncCalledIndirectly)) {
      int width = internal.VectorizedWidth.hasValue()
                      ? internal.VectorizedWidth.get()
                      : 1;
      uint64_t W = width > 0 ? static_cast<uint64_t>(width) : 1;
      stride = stride / W + (stride % W != 0);
    }
    uint64_t P = getCalculatedPrivateSize(K, total);
    if (internal.NoBarrierPath.hasValue() && internal.NoBarrierPath.get()) {
      internal.BarrierBufferSize.set(0);
      uint64_t withStride = P + stride;
      internal.PrivateMemorySize.set(withStride > recordSize ? withStride - recordSize
                                                             : 0);
    } else {
      internal.BarrierBufferSize.set(stride);
      internal.PrivateMemorySize.set(P + stride);
    }
  }
}

//===----------------------------------------------------------------------===//
// Local ids for functions without barriers
//===----------------------------------------------------------------------===//

bool KernelBarrierImpl::fixSynclessTIDUsers(Module &M,
                                            const BarrierUtils::FuncSet &SyncFuncs) {
  DenseMap<Function *, Value *> localIdsOf;
  for (auto &[F, keys] : FunctionKeyValues)
    localIdsOf[F] = keys.LocalIds;

  // A kernel is never re-signed: its parameters are the entry ABI. Kernels
  // that run in work-group loops resolve their own ids.
  BarrierUtils::FuncSet roots = SyncFuncs;
  SmallVector<Function *, 8> kernels =
      BarrierUtils::getAllKernelsAndVectorizedCounterparts(KernelList(&M).getList());
  for (Function *K : kernels)
    roots.insert(K);
  // A function in the fixed form of calls through pointers takes its
  // caller's ids as its last parameter already; another one would break the
  // form its callers in other programs use.
  bool pointerCallable = false;
  for (Function &F : M)
    if (F.hasFnAttribute(CompilationUtils::PointerCallFormAttr) && !F.isDeclaration() &&
        !SyncFuncs.contains(&F) && F.arg_size() > 0) {
      roots.insert(&F);
      localIdsOf[&F] = F.getArg(F.arg_size() - 1);
      pointerCallable = true;
    }

  SmallVector<Instruction *, 8> calls;
  for (const std::string &name :
       {CompilationUtils::mangledGetLID(), CompilationUtils::mangledGetGID()})
    for (CallInst *call : CompilationUtils::getCallInstUsersOfFunc(M, name))
      if (!roots.contains(call->getFunction()))
        calls.push_back(call);
  if (calls.empty() && !pointerCallable)
    return false;

  // A caller that keeps no local ids is a kernel of the work-group loops:
  // before each call it fills an array of its own with its `get_local_id`
  // results, which the work-group loops resolve like any other.
  DenseMap<Function *, AllocaInst *> ownIds;
  auto idsOfCaller = [&](CallInst *call) -> Value * {
    Function *caller = call->getFunction();
    AllocaInst *&ids = ownIds[caller];
    if (!ids) {
      IRBuilder<> entry(&*caller->getEntryBlock().getFirstInsertionPt());
      ids = entry.CreateAlloca(LocalIdArrayTy,
                               caller->getParent()->getDataLayout().getAllocaAddrSpace(),
                               nullptr, "local.ids");
    }
    IRBuilder<> builder(call);
    // Two statements: as arguments of one call, the order of the slot and
    // the id in the output would be the host compiler's choice.
    for (unsigned d = 0; d < computeNumDim(caller); ++d) {
      Value *slot = CompilationUtils::createGetPtrToLocalId(ids, LocalIdArrayTy,
                                                            builder.getInt32(d), builder);
      builder.CreateStore(Utils.createGetLocalId(d, builder), slot);
    }
    return ids;
  };
  IRBuilder<> builder(M.getContext());
  CompilationUtils::patchNotInlinedTIDUserFunc(
      M, ICI, builder, roots, calls, localIdsOf,
      PointerType::get(M.getContext(), 0), idsOfCaller);

  for (auto &[F, localIds] : localIdsOf) {
    if (!localIds)
      continue;
    allowReadingMemory(F);
    BarrierKeyValues &keys = FunctionKeyValues[F];
    keys.TheFunction = F;
    keys.LocalIds = localIds;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Work-item ids
//===----------------------------------------------------------------------===//

bool KernelBarrierImpl::setCurrentForIds(Function *F) {
  CurrFunction = F;
  auto found = FunctionKeyValues.find(F);
  CurrKeyValues = found == FunctionKeyValues.end() ? nullptr : &found->second;
  return UseTLSGlobals || (CurrKeyValues && CurrKeyValues->LocalIds);
}

Value *KernelBarrierImpl::resolveGetLocalIDCall(CallInst *C) {
  IRBuilder<> builder(C);
  builder.SetCurrentDebugLocation(C->getDebugLoc());
  unsigned numDims = CurrKeyValues ? CurrKeyValues->NumDims : 3;
  Value *dimArg = C->getArgOperand(0);
  if (auto *dim = dyn_cast<ConstantInt>(dimArg)) {
    // Ids of dimensions that are not iterated are 0.
    if (dim->getValue().uge(numDims))
      return ConstZero;
    return createGetLocalId(dim->getZExtValue(), builder);
  }
  // A dimension only known at run time reads the array, within bounds.
  Value *inRange = builder.CreateICmpULT(
      dimArg, ConstantInt::get(dimArg->getType(), numDims));
  Value *index = builder.CreateSelect(
      inRange, dimArg, ConstantInt::get(dimArg->getType(), 0));
  Value *base = UseTLSGlobals ? static_cast<Value *>(LocalIdsGlobal)
                              : CurrKeyValues->LocalIds;
  Value *pointer = CompilationUtils::createGetPtrToLocalId(base, LocalIdArrayTy,
                                                          index, builder);
  Value *id = builder.CreateLoad(SizeTTy, pointer, "LocalId_var");
  return builder.CreateSelect(inRange, id, ConstZero);
}

bool KernelBarrierImpl::fixGetWIIdFunctions(Module &M) {
  InstsToRemove.clear();
  SetVector<Function *> resolvedIn;
  for (CallInst *C : Utils.getAllGetLocalId()) {
    if (C->arg_size() != 1 || !setCurrentForIds(C->getFunction()))
      continue;
    C->replaceAllUsesWith(resolveGetLocalIDCall(C));
    InstsToRemove.push_back(C);
    resolvedIn.insert(CurrFunction);
  }

  DenseMap<std::pair<Function *, uint64_t>, Value *> bases;
  for (CallInst *C : Utils.getAllGetGlobalId()) {
    if (C->arg_size() != 1)
      continue;
    Function *F = C->getFunction();
    KernelInternalMetadataAPI internal(F);
    bool noBarrierPath =
        internal.NoBarrierPath.hasValue() && internal.NoBarrierPath.get();
    bool hasIds = setCurrentForIds(F);
    if (!noBarrierPath && !hasIds)
      continue;

    Value *dim = C->getArgOperand(0);
    Value *base = nullptr;
    if (auto *constant = dyn_cast<ConstantInt>(dim)) {
      Value *&shared = bases[{F, constant->getZExtValue()}];
      if (!shared)
        shared = Utils.createGetBaseGlobalId(dim, &*F->getEntryBlock().begin());
      base = shared;
    } else {
      base = Utils.createGetBaseGlobalId(dim, C);
    }

    Value *replacement = base;
    if (!noBarrierPath) {
      IRBuilder<> builder(C);
      builder.SetCurrentDebugLocation(C->getDebugLoc());
      replacement = builder.CreateAdd(
          resolveGetLocalIDCall(C), base,
          CompilationUtils::AppendWithDimension("GlobalID_", dim));
    }
    C->replaceAllUsesWith(replacement);
    InstsToRemove.push_back(C);
    if (!noBarrierPath)
      resolvedIn.insert(F);
  }
  for (Function *F : resolvedIn)
    allowReadingMemory(F);
  return eraseAllToRemoveInstructions();
}
