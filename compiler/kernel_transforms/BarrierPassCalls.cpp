//===- BarrierPassCalls.cpp - Work-item ids and buffer sizes --------------===//
//
// The last steps of the barrier transformation over the whole module: the
// special-buffer and private-memory sizes of every kernel, local ids passed
// down to functions without barriers that ask for them, and the work-item
// id calls resolved to the ids the work-item loops keep.
//
//===----------------------------------------------------------------------===//

#include "KernelBarrierImpl.h"
#include "Utils/CompilationUtils.h"
#include "Utils/IndirectCallInfo.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Module.h"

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

  SmallVector<Instruction *, 8> calls;
  for (const std::string &name :
       {CompilationUtils::mangledGetLID(), CompilationUtils::mangledGetGID()})
    for (CallInst *call : CompilationUtils::getCallInstUsersOfFunc(M, name))
      if (!roots.contains(call->getFunction()))
        calls.push_back(call);
  if (calls.empty())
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
    for (unsigned d = 0; d < computeNumDim(caller); ++d)
      builder.CreateStore(Utils.createGetLocalId(d, builder),
                          CompilationUtils::createGetPtrToLocalId(ids, LocalIdArrayTy,
                                                                  builder.getInt32(d),
                                                                  builder));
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
