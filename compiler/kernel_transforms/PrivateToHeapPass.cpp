//===- PrivateToHeapPass.cpp - Large private arrays in the heap block -----===//

#include "PrivateToHeapPass.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

namespace {

constexpr uint64_t Granule = 128;

struct Allocation {
  AllocaInst *Alloca;
  uint64_t Size;
};

/// The allocations to move, by function in order of discovery. Sizes known
/// only at run time are never chosen: the runner's block counts them as a
/// fixed size, which a larger count would overrun.
MapVector<Function *, SmallVector<AllocaInst *, 4>>
allocasToHandle(const DataLayout &DL, uint64_t Max, CallGraph &CG, CallGraphNode *Root,
                CompilationUtils::PointerCallTargets &Targets) {
  SmallVector<Allocation, 16> found;
  SmallPtrSet<CallGraphNode *, 16> visited;
  SmallVector<CallGraphNode *, 16> stack{Root};
  while (!stack.empty()) {
    CallGraphNode *node = stack.pop_back_val();
    if (!visited.insert(node).second)
      continue;
    Function *F = node->getFunction();
    if (F && !F->isDeclaration())
      for (Instruction &I : instructions(*F))
        if (auto *alloca = dyn_cast<AllocaInst>(&I))
          if (std::optional<TypeSize> size = alloca->getAllocationSize(DL);
              size && !size->isScalable())
            found.push_back({alloca, size->getFixedValue()});
    // Depth first, callees in call order. A call through a pointer is
    // handed the block past its caller's part whichever function it
    // reaches, so all of them are walked.
    SmallVector<CallGraphNode *, 8> callees;
    for (const CallGraphNode::CallRecord &record : *node) {
      callees.push_back(record.second);
      if (record.second == CG.getCallsExternalNode())
        if (CallBase *call = CompilationUtils::getCallSite(record))
          for (Function *target : Targets.of(*call))
            callees.push_back(CG[target]);
    }
    for (CallGraphNode *callee : reverse(callees))
      stack.push_back(callee);
  }
  SmallVector<Allocation, 16> bySize(found);
  std::stable_sort(bySize.begin(), bySize.end(),
                   [](const Allocation &A, const Allocation &B) { return A.Size > B.Size; });
  // From the smallest up: the allocation at which the total reaches the
  // maximum, and every larger one, move; all move when it never does.
  size_t chosen = bySize.size();
  uint64_t total = 0;
  for (size_t i = bySize.size(); i-- > 0;) {
    total = SaturatingAdd(total, bySize[i].Size);
    if (total >= Max) {
      chosen = i + 1;
      break;
    }
  }
  SmallPtrSet<AllocaInst *, 16> selected;
  for (size_t i = 0; i < chosen; ++i)
    selected.insert(bySize[i].Alloca);
  MapVector<Function *, SmallVector<AllocaInst *, 4>> result;
  for (const Allocation &allocation : found)
    if (selected.contains(allocation.Alloca))
      result[allocation.Alloca->getFunction()].push_back(allocation.Alloca);
  return result;
}

/// The heap block and the calls that receive the rest of it.
struct HeapAccess {
  Value *Heap = nullptr;
  GlobalVariable *Global = nullptr; ///< thread-local form
  SmallVector<CallInst *, 8> Calls;
};

/// Each allocation's granules, in order; empty when the function's part of
/// the block does not fit in a signed pointer-width offset (the block could
/// not exist, and the offsets would wrap onto each other).
SmallVector<uint64_t, 4> heapSizes(const DataLayout &DL, ArrayRef<AllocaInst *> Allocas) {
  SmallVector<uint64_t, 4> sizes;
  const uint64_t limit = uint64_t(INT64_MAX);
  uint64_t total = 0;
  for (AllocaInst *alloca : Allocas) {
    const uint64_t bytes = alloca->getAllocationSize(DL)->getFixedValue();
    if (bytes > limit - (Granule - 1))
      return {};
    const uint64_t size = alignTo(bytes, Granule);
    if (size > limit - total)
      return {};
    total += size;
    sizes.push_back(size);
  }
  return sizes;
}

bool moveToHeap(Function &F, ArrayRef<AllocaInst *> Allocas, bool UseTLS) {
  Module &M = *F.getParent();
  const DataLayout &DL = M.getDataLayout();
  LLVMContext &ctx = M.getContext();
  Type *intPtr = DL.getIntPtrType(ctx, 0);
  const SmallVector<uint64_t, 4> sizes = heapSizes(DL, Allocas);
  if (sizes.size() != Allocas.size()) {
    ctx.diagnose(OptimizationErrorDiagInfo("Function \"" + F.getName() +
                                           "\": its private memory exceeds the address space"));
    return false;
  }
  HeapAccess access;
  if (UseTLS) {
    access.Global = CompilationUtils::getTLSGlobal(&M, ImplicitArgsUtils::IA_PRIVATE_HEAP);
    if (!access.Global)
      return false;
    // A call through a pointer may reach a function that advances the
    // global as well.
    for (Instruction &I : instructions(F))
      if (auto *call = dyn_cast<CallInst>(&I)) {
        auto *callee = dyn_cast<Function>(call->getCalledOperand()->stripPointerCasts());
        if (call->isIndirectCall() || (callee && ImplicitArgsUtils::needImplicitArgs(callee)))
          access.Calls.push_back(call);
      }
  } else {
    CompilationUtils::getImplicitArgs(&F, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, &access.Heap);
    if (!access.Heap)
      return false;
    for (Instruction &I : instructions(F))
      if (auto *call = dyn_cast<CallInst>(&I); call && is_contained(call->args(), access.Heap))
        access.Calls.push_back(call);
  }

  // No call that receives the block stays in the entry block, so the
  // allocations and the block pointer all come before the first of them.
  BasicBlock *entry = &F.getEntryBlock();
  for (CallInst *call : access.Calls)
    if (call->getParent() == entry)
      entry->splitBasicBlock(call);

  for (AllocaInst *alloca : Allocas)
    if (alloca->getParent() != entry)
      alloca->moveBefore(entry->getTerminator()->getIterator());

  IRBuilder<> setup(entry, entry->getFirstInsertionPt());
  Value *heap = access.Heap;
  if (UseTLS)
    heap = setup.CreateLoad(access.Global->getValueType(), access.Global, "pPrivateHeapMem");
  Value *null = ConstantPointerNull::get(cast<PointerType>(heap->getType()));
  Value *isNull = setup.CreateICmpEQ(heap, null);

  uint64_t offset = 0;
  for (auto [alloca, size] : zip_equal(Allocas, sizes)) {
    IRBuilder<> builder(alloca);
    builder.SetCurrentDebugLocation(alloca->getDebugLoc());
    Value *address = CompilationUtils::allocaArrayForLocalPrivateBuffer(
        builder, {heap, isNull}, DL, ConstantInt::get(intPtr, size),
        alloca->getAlign().value(), ConstantInt::get(intPtr, offset));
    offset += size;
    address = builder.CreatePointerBitCastOrAddrSpaceCast(address, alloca->getType());
    address->takeName(alloca);
    // Lifetime markers take only an alloca; the heap address has none.
    for (User *user : make_early_inc_range(alloca->users()))
      if (auto *marker = dyn_cast<IntrinsicInst>(user); marker && marker->isLifetimeStartOrEnd())
        marker->eraseFromParent();
    alloca->replaceAllUsesWith(address);
    alloca->eraseFromParent();
  }

  // Callees get the block past this function's part.
  IRBuilder<> tail(entry->getTerminator());
  Value *rest = tail.CreateSelect(
      isNull, null, tail.CreateGEP(tail.getInt8Ty(), heap, ConstantInt::get(intPtr, offset)));
  const Align alignment = DL.getABITypeAlign(heap->getType());
  if (UseTLS) {
    tail.CreateAlignedStore(rest, access.Global, alignment);
    // A callee may advance the global for its own callees.
    for (CallInst *call : access.Calls)
      new StoreInst(rest, access.Global, false, alignment,
                    std::next(call->getIterator()));
  } else {
    for (CallInst *call : access.Calls)
      call->replaceUsesOfWith(heap, rest);
  }
  return true;
}

} // namespace

bool PrivateToHeapPass::runImpl(Module &M, CallGraph &CG) {
  SmallSetVector<unsigned, 8> implicitArgs;
  ImplicitArgsUtils::getImplicitArgEnums(implicitArgs, &M);
  if (!implicitArgs.contains(ImplicitArgsUtils::IA_PRIVATE_HEAP))
    return false;
  const uint64_t max = ImplicitArgsUtils::getMaxPrivateMemorySize();
  const bool useTLS = CompilationUtils::hasTLSGlobals(M);
  const DataLayout &DL = M.getDataLayout();
  // A function reached from several kernels is changed once, for every
  // allocation any of them chose: changing it again per kernel would start
  // the second kernel's allocations at offset 0 again, on top of the first's.
  MapVector<Function *, SmallSetVector<AllocaInst *, 4>> chosen;
  CompilationUtils::PointerCallTargets targets(M);
  bool changed = false;
  for (Function *kernel : KernelList(&M).getList()) {
    if (!kernel || kernel->isDeclaration())
      continue;
    KernelInternalMetadataAPI internal(kernel);
    if (!internal.NoBarrierPath.hasValue() || !internal.NoBarrierPath.get() ||
        !internal.PrivateMemorySize.hasValue() || internal.PrivateMemorySize.get() <= max)
      continue;
    for (auto &[F, allocas] : allocasToHandle(DL, max, CG, CG[kernel], targets))
      chosen[F].insert(allocas.begin(), allocas.end());
    changed = true;
  }
  for (auto &[F, set] : chosen) {
    SmallVector<AllocaInst *, 4> inOrder;
    for (Instruction &I : instructions(*F))
      if (auto *alloca = dyn_cast<AllocaInst>(&I); alloca && set.contains(alloca))
        inOrder.push_back(alloca);
    moveToHeap(*F, inOrder, useTLS);
  }
  return changed;
}

PreservedAnalyses PrivateToHeapPass::run(Module &M, ModuleAnalysisManager &MAM) {
  CallGraph &CG = MAM.getResult<CallGraphAnalysis>(M);
  return runImpl(M, CG) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
