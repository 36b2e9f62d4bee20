//===- BarrierPass.cpp - Barriers executable on one thread ----------------===//
//
// The driver of the barrier transformation, the work-item loops that replace
// synchronisation instructions, and the addressing of the special buffer.
//
//===----------------------------------------------------------------------===//

#include "BarrierPass.h"
#include "KernelBarrierImpl.h"
#include "KernelIndirectCallAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "ResolveVarTIDCallPass.h"
#include "Utils/CompilationUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/MemorySSA.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/SSAUpdater.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

using namespace llvm;

static cl::opt<bool> OneStepGroupCopy(
    "sycl-kernel-barrier-one-step-copy", cl::init(true), cl::Hidden,
    cl::desc("Give the vector forms of kernels with barriers a second body for "
             "groups whose size in dimension 0 is the vector width"));

static cl::opt<unsigned> StepGroupCopies(
    "sycl-kernel-barrier-step-copies", cl::init(2), cl::Hidden,
    cl::desc("Largest number of vector steps in dimension 0 whose groups get "
             "a body of their own in the vector forms of kernels with barriers "
             "(1: only groups of one step)"));

static cl::opt<unsigned> OneStepGroupCopyLimit(
    "sycl-kernel-barrier-one-step-copy-limit", cl::init(1500), cl::Hidden,
    cl::desc("Largest vector form, in instructions, that gets the body for "
             "groups of one vector step"));

PreservedAnalyses KernelBarrier::run(Module &M, ModuleAnalysisManager &MAM) {
  auto &DPB = MAM.getResult<DataPerBarrierAnalysis>(M);
  auto &DPV = MAM.getResult<DataPerValueAnalysis>(M);
  auto &ICI = MAM.getResult<KernelIndirectCallAnalysis>(M);
  auto &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  // The function has changed since any tree was cached: compute anew.
  auto getDT = [&FAM](Function &F) -> DominatorTree & {
    FAM.invalidate(F, PreservedAnalyses::none());
    return FAM.getResult<DominatorTreeAnalysis>(F);
  };
  auto getMSSA = [&FAM](Function &F) -> MemorySSA & {
    return FAM.getResult<MemorySSAAnalysis>(F).getMSSA();
  };
  KernelBarrierImpl impl(&DPB, &DPV, &ICI, getDT, getMSSA);
  if (!impl.run(M))
    return PreservedAnalyses::all();
  // The analyses describe the module before the rewrite, which re-signs and
  // erases functions they point to: none is kept. The global-variable alias
  // analysis counts as kept unless abandoned by name, and the rewrite stores
  // values that live across a barrier in the special buffer, addresses of
  // local-memory globals included: a global it took for one whose address
  // is never stored would be answered as apart from every pointer loaded
  // back, and its loads hoisted across the work-item loops.
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.abandon<GlobalsAA>();
  return PA;
}

KernelBarrierImpl::KernelBarrierImpl(DataPerBarrier *DPB, DataPerValue *DPV,
                                     IndirectCallInfo *ICI,
                                     DominatorTreeGetter GetDT,
                                     MemorySSAGetter GetMSSA)
    : DPB(DPB), DPV(DPV), ICI(ICI), GetDT(GetDT), GetMSSA(GetMSSA) {}

//===----------------------------------------------------------------------===//
// Driver
//===----------------------------------------------------------------------===//

/// Reports what the transformation cannot compile; true when anything was
/// reported, and the module is then left as it is.
bool KernelBarrierImpl::reportUnsupported(Module &M,
                                          const BarrierUtils::FuncSet &SyncFuncs) {
  LLVMContext &ctx = M.getContext();
  bool reported = false;

  BarrierUtils::FuncSet recursive = Utils.getRecursiveFunctionsWithSync();
  for (Function *F : Utils.getSyncFunctionsOnCallCycles())
    recursive.insert(F);
  if (!recursive.empty()) {
    std::string message = "Unsupported recursive call in function:";
    for (Function *F : recursive)
      message += "\n  " + F->getName().str();
    ctx.diagnose(OptimizationErrorDiagInfo(message));
    reported = true;
  }

  SetVector<Function *> withVLA;
  for (AllocaInst *alloca : DPV->getVariableLengthAllocas())
    withVLA.insert(alloca->getFunction());
  for (Function *F : withVLA) {
    ctx.diagnose(OptimizationErrorDiagInfo(
        "Function \"" + F->getName() +
        "\": variable-length arrays are not supported in functions with "
        "barriers"));
    reported = true;
  }

  for (Function *F : DPV->getFunctionsWithScalableSlots()) {
    ctx.diagnose(OptimizationErrorDiagInfo(
        "Function \"" + F->getName() +
        "\": values of scalable size are not supported in functions with "
        "barriers"));
    reported = true;
  }

  return reported;
}

bool KernelBarrierImpl::run(Module &M) {
  Utils.init(&M);
  (void)Utils.getAllKernelsWithBarrier();
  LLVMContext &ctx = M.getContext();
  SizeTTy = Utils.getSizeTTy();
  I32Ty = Type::getInt32Ty(ctx);
  LocalIdArrayTy = ArrayType::get(SizeTTy, 3);
  ConstZero = ConstantInt::get(SizeTTy, 0);
  ConstOne = ConstantInt::get(SizeTTy, 1);
  LocalIdsGlobal = M.getGlobalVariable(CompilationUtils::getTLSLocalIdsName(),
                                       /*AllowInternal=*/true);
  UseTLSGlobals = LocalIdsGlobal != nullptr;
  SGConstructionMode = 0;
  Kernels = CompilationUtils::getAllKernels(M);
  for (Function *kernel : Kernels) {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI metadata(kernel);
    if (metadata.SubGroupConstructionMode.hasValue())
      SGConstructionMode = metadata.SubGroupConstructionMode.get();
  }

  BarrierUtils::FuncSet syncFuncs;
  for (Function *F : Utils.getAllFunctionsWithSynchronization())
    if (!F->isDeclaration())
      syncFuncs.insert(F);
  if (reportUnsupported(M, syncFuncs))
    return false;

  for (Function *F : syncFuncs) {
    BasicBlock *entry = &F->getEntryBlock();
    BasicBlock *first = entry->splitBasicBlock(entry->begin(), "FirstBB");
    SplitBlocks[F][entry] = first;
    createBarrierKeyValues(F);
  }
  // A call of a synchronising function runs once per group: per-work-item
  // arguments and results go through the special buffer.
  for (Function *F : syncFuncs) {
    SmallVector<CallInst *, 4> calls;
    for (User *user : F->users())
      if (auto *CI = dyn_cast<CallInst>(user); CI && CI->getCalledOperand() == F)
        calls.push_back(CI);
    for (CallInst *CI : calls)
      fixCallInstruction(CI, F);
    for (CallInst *CI : calls)
      if (!CI->use_empty() && DPV->hasOffset(F))
        reloadCallResult(CI, F);
  }
  MapVector<CallInst *, SmallVector<Function *, 2>> indirect;
  for (Function *F : syncFuncs)
    for (CallBase *site : ICI->isIndirectlyCallable(F) ? ICI->getIndirectCalls(F)
                                                       : SmallVector<CallBase *, 4>())
      if (auto *CI = dyn_cast<CallInst>(site))
        indirect[CI].push_back(F);
  for (auto &[CI, callees] : indirect)
    fixIndirectCallInstruction(CI, callees);
  for (Function *F : syncFuncs)
    fixNonInlineFunction(F);

  for (Function *F : syncFuncs)
    runOnFunction(*F);

  updateStructureStride(M, syncFuncs);
  bool patched = !UseTLSGlobals && fixSynclessTIDUsers(M, syncFuncs);
  bool resolved = fixGetWIIdFunctions(M);
  for (Function *F : syncFuncs)
    copyForOneStepGroups(*F);
  // Kernels are entered by their launches, with their own buffer.
  for (Function *F : syncFuncs)
    if (ICI->isIndirectlyCallable(F) && !Kernels.contains(F))
      failWithoutBarrierState(*F);
  return !syncFuncs.empty() || patched || resolved;
}

SmallVector<unsigned, 3> KernelBarrierImpl::getLatchOrder() const {
  const unsigned dims = CurrKeyValues->NumDims;
  SmallVector<unsigned, 3> order;
  // Sub-group construction modes 1 and 2 exchange the internal dimension 0
  // with the mode's. One work-item per step, the user's dimension 0 goes
  // innermost, so the items run in the user's linear order (collectives
  // fold in that order).
  const int mode = SGConstructionMode;
  if ((mode == 1 || mode == 2) && static_cast<unsigned>(mode) < dims &&
      CurrKeyValues->VectorWidthValue->isOne()) {
    const unsigned exchanged = static_cast<unsigned>(mode);
    for (unsigned user = 0; user < dims; ++user)
      order.push_back(user == 0 ? exchanged : user == exchanged ? 0 : user);
    return order;
  }
  for (unsigned d = 0; d < dims; ++d)
    order.push_back(d);
  return order;
}

unsigned KernelBarrierImpl::computeNumDim(Function *F) {
  SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(F);
  if (!internal.MaxWGDimensions.hasValue())
    return 3;
  int dims = internal.MaxWGDimensions.get();
  return dims < 0 || dims > 3 ? 3 : static_cast<unsigned>(dims);
}

/// A kernel's vector forms run only as entries of its launches: they take
/// the scalar kernel's sizes. Other functions with barriers may run in
/// launches of any kernel that calls them.
std::array<uint64_t, 3> KernelBarrierImpl::computeFixedLocalSizes(Function *F) {
  Function *kernel = F;
  if (!Kernels.contains(F)) {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(F);
    kernel = internal.ScalarKernel.hasValue() ? internal.ScalarKernel.get() : nullptr;
    if (!kernel || !Kernels.contains(kernel) ||
        any_of(F->users(), [](const User *U) { return isa<CallBase>(U); }))
      return {0, 0, 0};
  }
  return getFixedInternalLocalSizes(*kernel);
}

Value *KernelBarrierImpl::getLatchLocalSize(unsigned Dim, Instruction *InsertBefore) {
  if (const uint64_t fixed = CurrKeyValues->FixedLocalSizes[Dim])
    return ConstantInt::get(SizeTTy, fixed);
  return Utils.createGetLocalSize(Dim, InsertBefore);
}

void KernelBarrierImpl::createBarrierKeyValues(Function *F) {
  BarrierKeyValues &keys = FunctionKeyValues[F];
  keys.TheFunction = F;
  keys.NumDims = computeNumDim(F);
  keys.FixedLocalSizes = computeFixedLocalSizes(F);
  Instruction *terminator = F->getEntryBlock().getTerminator();
  const DataLayout &DL = F->getParent()->getDataLayout();
  unsigned allocaAS = DL.getAllocaAddrSpace();
  IRBuilder<> builder(terminator);

  keys.CurrBarrierPtr = builder.CreateAlloca(I32Ty, allocaAS, nullptr, "pCurrBarrier");
  keys.CurrSBIndexPtr = builder.CreateAlloca(SizeTTy, allocaAS, nullptr, "pCurrSBIndex");
  if (!UseTLSGlobals)
    keys.LocalIds =
        builder.CreateAlloca(LocalIdArrayTy, allocaAS, nullptr, "pLocalIds");
  keys.SpecialBufferPtr = Utils.createGetSpecialBuffer(terminator);
  keys.StrideValue = ConstantInt::get(
      SizeTTy, DPV->getSpecialBufferData(F).BufferTotalSize);
  // A width that does not parse reads 0; stepping by 0 would never end.
  unsigned width = std::max(1u, Utils.getFunctionVectorizationWidth(F));
  keys.VectorWidthValue = ConstantInt::get(SizeTTy, width);

  // Ids of the dimensions that are not iterated stay 0, also for callees
  // that read them.
  if (!UseTLSGlobals && keys.NumDims < 3) {
    setCurrentFunction(F);
    Align align = DL.getABITypeAlign(SizeTTy);
    for (unsigned d = keys.NumDims; d < 3; ++d)
      builder.CreateAlignedStore(ConstZero, createGetPtrToLocalId(d), align);
  }
}

void KernelBarrierImpl::setCurrentFunction(Function *F) {
  CurrFunction = F;
  auto found = FunctionKeyValues.find(F);
  CurrKeyValues = found == FunctionKeyValues.end() ? nullptr : &found->second;
}

void KernelBarrierImpl::runOnFunction(Function &F) {
  setCurrentFunction(&F);
  const DataPerBarrier::InstSet &sync = DPB->getSyncInstructions(&F);
  CurrSyncInsts.clear();
  CurrSyncInsts.insert(sync.begin(), sync.end());
  CurrSpecialValues.assign(DPV->getSpecialValues(&F).begin(),
                           DPV->getSpecialValues(&F).end());
  CurrAllocaValues.assign(DPV->getAllocaValues(&F).begin(),
                          DPV->getAllocaValues(&F).end());
  CurrUniformValues.assign(DPV->getUniformValues(&F).begin(),
                           DPV->getUniformValues(&F).end());
  InstsToRemove.clear();
  SyncBlockPred.clear();
  AllocaUseBlocks.clear();

  fixSpecialValues();
  fixAllocaAndDbg(F);
  fixCrossBarrierValues(F);
  replaceSyncInstructions();
  deduplicateCurrSBIndexInsts(F);
  eraseAllToRemoveInstructions();
  moveLeftOverAllocasToEntry(F);
}

/// Allocas the analysis left on the stack belong to the region that runs
/// once per group at the start of the function; outside the entry block they
/// would be allocated again at every entry into that region.
void KernelBarrierImpl::moveLeftOverAllocasToEntry(Function &F) {
  BasicBlock &entry = F.getEntryBlock();
  SmallVector<AllocaInst *, 4> toMove;
  for (BasicBlock &BB : F) {
    if (&BB == &entry)
      continue;
    for (Instruction &I : BB)
      if (auto *alloca = dyn_cast<AllocaInst>(&I);
          alloca && isa<ConstantInt>(alloca->getArraySize()))
        toMove.push_back(alloca);
  }
  for (AllocaInst *alloca : toMove)
    alloca->moveBefore(entry.getFirstInsertionPt());
}

/// The dimension of a size query of an iterated dimension, or none.
static std::optional<unsigned> queriedDimension(const Instruction &I, const Function *SizeQuery,
                                                unsigned Dims) {
  auto *call = dyn_cast<CallInst>(&I);
  if (!call || !SizeQuery || call->getCalledOperand() != SizeQuery || call->arg_size() != 1 ||
      !call->getType()->isIntegerTy())
    return std::nullopt;
  auto *dim = dyn_cast<ConstantInt>(call->getArgOperand(0));
  if (!dim || dim->getValue().uge(Dims))
    return std::nullopt;
  return unsigned(dim->getZExtValue());
}

/// A group of one vector step (its size is the width in dimension 0 and 1 in
/// the other dimensions iterated) leaves every work-item latch at its first
/// test: each region runs once, and a value that crosses a barrier is, where
/// it is reloaded, the value its definition computed last. Where the launch
/// leaves the size to run time, the vector form gets a copy of its body for
/// such groups, entered when the group's size is that: in the copy the
/// latches go straight on, the size queries are those constants, and the
/// reloads of a value whose definition dominates them are the value itself.
/// Groups of a few whole steps get a body each as well (copyForSteps).
/// Other groups run the body as it was.
bool KernelBarrierImpl::copyForOneStepGroups(Function &F) {
  auto found = FunctionKeyValues.find(&F);
  if (!OneStepGroupCopy || found == FunctionKeyValues.end() || LatchBranches[&F].empty())
    return false;
  const BarrierKeyValues &keys = found->second;
  const uint64_t width = keys.VectorWidthValue->getZExtValue();
  const unsigned dims = keys.NumDims;
  // Only an entry of its launches sees the group's own size (a function
  // other code calls may run for its caller's), and only without a
  // sub-group construction mode are the internal sizes the user's.
  if (width < 2 || dims == 0 || keys.FixedLocalSizes[0] != 0 || UseTLSGlobals ||
      SGConstructionMode != 0 || F.hasOptNone() || F.getSubprogram() ||
      F.getInstructionCount() > OneStepGroupCopyLimit ||
      any_of(F.users(), [](const User *U) { return isa<CallBase>(U); }) ||
      ICI->isIndirectlyCallable(&F))
    return false;
  Function *kernel = &F;
  if (!Kernels.contains(&F)) {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(&F);
    kernel = internal.ScalarKernel.hasValue() ? internal.ScalarKernel.get() : nullptr;
    if (!kernel || !Kernels.contains(kernel))
      return false;
  }
  // Sub-group code (its emulation, joint matrices lowered per function)
  // keeps one body.
  auto hasSubGroups = [](Function *G) {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(G);
    return internal.KernelHasSubgroups.hasValue() && internal.KernelHasSubgroups.get();
  };
  if (hasSubGroups(&F) || hasSubGroups(kernel) ||
      any_of(instructions(F), [](const Instruction &I) {
        const auto *call = dyn_cast<CallBase>(&I);
        const Function *callee = call ? call->getCalledFunction() : nullptr;
        return callee && callee->getName().starts_with("llvm.experimental.matrix.");
      }))
    return false;
  Function *sizeQuery = F.getParent()->getFunction(CompilationUtils::mangledGetLocalSize());

  // The allocas stay in the entry block, shared by all bodies; the rest of
  // it (the special buffer, values hoisted there) goes with each body.
  BasicBlock &entry = F.getEntryBlock();
  SmallVector<AllocaInst *, 8> allocas;
  for (Instruction &I : entry)
    if (auto *alloca = dyn_cast<AllocaInst>(&I)) {
      if (!isa<ConstantInt>(alloca->getArraySize()))
        return false;
      allocas.push_back(alloca);
    }
  for (AllocaInst *alloca : reverse(allocas))
    alloca->moveBefore(entry.begin());
  BasicBlock *body = entry.splitBasicBlock(
      allocas.empty() ? entry.begin() : std::next(allocas.back()->getIterator()), "GroupBody");

  SmallVector<BasicBlock *, 32> blocks;
  for (BasicBlock &BB : F)
    if (&BB != &entry)
      blocks.push_back(&BB);
  ValueToValueMapTy map;
  SmallVector<BasicBlock *, 32> copies;
  for (BasicBlock *BB : blocks) {
    BasicBlock *copy = CloneBasicBlock(BB, map, ".one_step", &F);
    map[BB] = copy;
    copies.push_back(copy);
  }
  remapInstructionsInBlocks(copies, map);

  for (BasicBlock *copy : copies)
    for (Instruction &I : make_early_inc_range(*copy))
      if (std::optional<unsigned> d = queriedDimension(I, sizeQuery, dims)) {
        I.replaceAllUsesWith(ConstantInt::get(I.getType(), *d ? 1 : width));
        I.eraseFromParent();
      }
  for (auto &[latch, dim] : LatchBranches[&F])
    if (latch)
      if (auto *copy = dyn_cast_or_null<BranchInst>(map.lookup(latch))) {
        BranchInst::Create(copy->getSuccessor(1), copy->getIterator());
        copy->eraseFromParent();
      }
  // The dispatches and what only they reach.
  SmallPtrSet<BasicBlock *, 32> reached;
  SmallVector<BasicBlock *, 32> work{cast<BasicBlock>(map[body])};
  while (!work.empty()) {
    BasicBlock *BB = work.pop_back_val();
    if (reached.insert(BB).second)
      append_range(work, successors(BB));
  }
  SmallVector<BasicBlock *, 8> dead;
  for (BasicBlock *copy : copies)
    if (!reached.contains(copy))
      dead.push_back(copy);
  DeleteDeadBlocks(dead);

  // The bodies for more steps, each cloned from the body as it was.
  SmallVector<std::pair<unsigned, BasicBlock *>, 3> stepBodies;
  for (unsigned steps = 2; steps <= StepGroupCopies; ++steps)
    if (BasicBlock *stepBody = copyForSteps(F, blocks, body, steps))
      stepBodies.push_back({steps, stepBody});

  // The group's size: 1 in every iterated dimension but 0, and there a
  // whole number of steps that has a body.
  Instruction *toBody = entry.getTerminator();
  IRBuilder<> builder(toBody);
  Value *size0 = Utils.createGetLocalSize(0, toBody);
  Value *isOne = builder.CreateICmpEQ(size0, ConstantInt::get(size0->getType(), width));
  Value *rest = nullptr;
  for (unsigned d = 1; d < dims; ++d) {
    Value *size = Utils.createGetLocalSize(d, toBody);
    Value *is = builder.CreateICmpEQ(size, ConstantInt::get(size->getType(), 1));
    rest = rest ? builder.CreateAnd(rest, is) : is;
  }
  Value *oneStep = rest ? builder.CreateAnd(isOne, rest) : isOne;
  oneStep->setName("one.step.group");
  BasicBlock *otherSizes = body;
  if (!stepBodies.empty())
    otherSizes = BasicBlock::Create(F.getContext(), "GroupSteps", &F, body);
  builder.CreateCondBr(oneStep, cast<BasicBlock>(map[body]), otherSizes);
  toBody->eraseFromParent();
  if (!stepBodies.empty()) {
    builder.SetInsertPoint(otherSizes);
    Value *chosen = size0;
    if (rest)
      chosen = builder.CreateSelect(rest, size0, ConstantInt::get(size0->getType(), 0),
                                    "steps.group.size");
    SwitchInst *toSteps = builder.CreateSwitch(chosen, body, stepBodies.size());
    for (auto &[steps, stepBody] : stepBodies)
      toSteps->addCase(cast<ConstantInt>(ConstantInt::get(size0->getType(), steps * width)),
                       stepBody);
  }

  DominatorTree DT(F);
  for (auto &[value, reload] : SlotReloads[&F]) {
    if (!value || !reload)
      continue;
    auto *V = dyn_cast_or_null<Instruction>(map.lookup(value));
    auto *R = dyn_cast_or_null<Instruction>(map.lookup(reload));
    if (V && R && V->getType() == R->getType() && DT.dominates(V, R))
      R->replaceAllUsesWith(V);
  }
  return true;
}

/// A group of `Steps` vector steps runs each region that many times, the
/// latch of dimension 0 stepping the id by the width and the record index
/// by the stride, and its dispatch returning to the region's start: the
/// start the group came in by. In the body for such groups every region is
/// cloned once per start and step. A step's latch goes on to the next
/// step's clone of the same start (stepping the record index), the last
/// step's leaves the loop, and a start reached without a latch (a region
/// that begins without a loop) is its first step's clone; no dispatch
/// remains. The sizes are constants and the ids of each clone follow from
/// the latch stores. A value reloaded from its slot in one step is the value
/// the same step's clones of its definition computed last, so the reloads
/// are replaced by SSA values built from those clones. A body whose regions
/// do not take this form (a latch outside any region, a value used across
/// regions without its slot) is given up.
BasicBlock *KernelBarrierImpl::copyForSteps(Function &F, ArrayRef<BasicBlock *> Blocks,
                                            BasicBlock *Body, unsigned Steps) {
  const BarrierKeyValues &keys = FunctionKeyValues.find(&F)->second;
  const uint64_t width = keys.VectorWidthValue->getZExtValue();
  const unsigned dims = keys.NumDims;
  Function *sizeQuery = F.getParent()->getFunction(CompilationUtils::mangledGetLocalSize());
  const std::string suffix = (".steps" + Twine(Steps)).str();

  ValueToValueMapTy map;
  SmallVector<BasicBlock *, 32> base;
  for (BasicBlock *BB : Blocks) {
    BasicBlock *copy = CloneBasicBlock(BB, map, suffix, &F);
    map[BB] = copy;
    base.push_back(copy);
  }
  remapInstructionsInBlocks(base, map);
  auto *baseEntry = cast<BasicBlock>(map[Body]);
  auto giveUp = [&base]() -> BasicBlock * {
    DeleteDeadBlocks(base);
    return nullptr;
  };

  for (BasicBlock *BB : base)
    for (Instruction &I : make_early_inc_range(*BB))
      if (std::optional<unsigned> d = queriedDimension(I, sizeQuery, dims)) {
        I.replaceAllUsesWith(ConstantInt::get(I.getType(), *d ? 1 : Steps * width));
        I.eraseFromParent();
      }
  // The latches of dimension 0 step through the group; the others go
  // straight on. Kept in the order they were made: the regions, and so the
  // clones' blocks, follow it.
  SmallSetVector<Instruction *, 8> latches;
  for (auto &[latch, dim] : LatchBranches[&F])
    if (latch)
      if (auto *copy = dyn_cast_or_null<BranchInst>(map.lookup(latch))) {
        if (dim == 0) {
          latches.insert(copy);
          continue;
        }
        BranchInst::Create(copy->getSuccessor(1), copy->getIterator());
        copy->eraseFromParent();
      }
  if (latches.empty())
    return giveUp();

  // The starts of the regions: where the dispatches return to.
  SetVector<BasicBlock *> heads;
  SmallPtrSet<BasicBlock *, 8> dispatches;
  for (Instruction *latch : latches) {
    BasicBlock *dispatch = latch->getSuccessor(0);
    dispatches.insert(dispatch);
    for (BasicBlock *head : successors(dispatch))
      heads.insert(head);
  }
  for (BasicBlock *head : heads)
    if (isa<PHINode>(head->begin()) || dispatches.contains(head) || head == baseEntry)
      return giveUp();

  // Each start's region: what it reaches up to the latches and the other
  // starts. Only a region that ends at a start may set the barrier id.
  struct Region {
    BasicBlock *Head;
    SmallVector<BasicBlock *, 16> Blocks;
    SmallPtrSet<BasicBlock *, 16> Members;
  };
  SmallVector<Region, 8> regions;
  DenseMap<BasicBlock *, unsigned> regionOfHead;
  SmallPtrSet<BasicBlock *, 32> inRegions;
  size_t instructions = 0;
  for (BasicBlock *head : heads) {
    regionOfHead[head] = regions.size();
    Region &R = regions.emplace_back();
    R.Head = head;
    SmallVector<BasicBlock *, 16> work{head};
    while (!work.empty()) {
      BasicBlock *BB = work.pop_back_val();
      if (!R.Members.insert(BB).second)
        continue;
      R.Blocks.push_back(BB);
      inRegions.insert(BB);
      instructions += BB->size();
      if (latches.contains(BB->getTerminator()))
        continue;
      const bool setsBarrier = any_of(*BB, [&keys](const Instruction &I) {
        const auto *store = dyn_cast<StoreInst>(&I);
        return store && store->getPointerOperand() == keys.CurrBarrierPtr;
      });
      for (BasicBlock *succ : successors(BB)) {
        if (dispatches.contains(succ) || (setsBarrier && !heads.contains(succ)))
          return giveUp();
        if (!heads.contains(succ))
          work.push_back(succ);
      }
    }
  }
  if (instructions * Steps > OneStepGroupCopyLimit)
    return giveUp();
  // What runs once per group: the entry up to the first start, and each
  // loop's exit up to the next start.
  SmallPtrSet<BasicBlock *, 16> shared;
  SmallVector<BasicBlock *, 16> work{baseEntry};
  for (Instruction *latch : latches)
    work.push_back(latch->getSuccessor(1));
  while (!work.empty()) {
    BasicBlock *BB = work.pop_back_val();
    if (heads.contains(BB) || !shared.insert(BB).second)
      continue;
    if (inRegions.contains(BB) || dispatches.contains(BB))
      return giveUp();
    append_range(work, successors(BB));
  }
  // Every value a region uses from a region is its own.
  for (BasicBlock *BB : shared)
    for (Instruction &I : *BB) {
      if (auto *phi = dyn_cast<PHINode>(&I))
        if (any_of(phi->blocks(), [&](BasicBlock *in) { return inRegions.contains(in); }))
          return giveUp();
      for (Value *op : I.operands())
        if (auto *def = dyn_cast<Instruction>(op); def && inRegions.contains(def->getParent()))
          return giveUp();
    }
  for (Region &R : regions)
    for (BasicBlock *BB : R.Blocks)
      for (Instruction &I : *BB) {
        auto *phi = dyn_cast<PHINode>(&I);
        for (unsigned i = 0; i < I.getNumOperands(); ++i) {
          // An edge from outside the region is not in its clones.
          if (phi && !R.Members.contains(phi->getIncomingBlock(i)))
            continue;
          auto *def = dyn_cast<Instruction>(I.getOperand(i));
          if (def && inRegions.contains(def->getParent()) &&
              !R.Members.contains(def->getParent()))
            return giveUp();
        }
      }

  // The clones, per region and step.
  SmallVector<SmallVector<std::unique_ptr<ValueToValueMapTy>, 4>, 8> clones(regions.size());
  SmallVector<BasicBlock *, 64> cloned;
  for (unsigned r = 0; r < regions.size(); ++r)
    for (unsigned step = 0; step < Steps; ++step) {
      auto &vm = clones[r].emplace_back(std::make_unique<ValueToValueMapTy>());
      SmallVector<BasicBlock *, 16> made;
      for (BasicBlock *BB : regions[r].Blocks) {
        BasicBlock *copy = CloneBasicBlock(BB, *vm, ".s" + Twine(step), &F);
        (*vm)[BB] = copy;
        made.push_back(copy);
      }
      remapInstructionsInBlocks(made, *vm);
      append_range(cloned, made);
    }
  auto cloneOf = [&clones](unsigned r, unsigned step, Value *V) {
    return (*clones[r][step]).lookup(V);
  };
  auto firstStep = [&](BasicBlock *head) {
    return cast<BasicBlock>(cloneOf(regionOfHead[head], 0, head));
  };
  for (unsigned r = 0; r < regions.size(); ++r)
    for (unsigned step = 0; step < Steps; ++step)
      for (BasicBlock *BB : regions[r].Blocks) {
        Instruction *original = BB->getTerminator();
        Instruction *term = cast<BasicBlock>(cloneOf(r, step, BB))->getTerminator();
        if (latches.contains(original)) {
          IRBuilder<> builder(term);
          if (step + 1 < Steps) {
            Value *index = builder.CreateLoad(SizeTTy, keys.CurrSBIndexPtr, "SBIndex");
            builder.CreateStore(builder.CreateAdd(index, keys.StrideValue, "", /*HasNUW=*/true),
                                keys.CurrSBIndexPtr);
            builder.CreateBr(cast<BasicBlock>(cloneOf(r, step + 1, regions[r].Head)));
          } else {
            builder.CreateBr(original->getSuccessor(1));
          }
          term->eraseFromParent();
          continue;
        }
        for (unsigned i = 0; i < original->getNumSuccessors(); ++i)
          if (heads.contains(original->getSuccessor(i)))
            term->setSuccessor(i, firstStep(original->getSuccessor(i)));
      }
  for (BasicBlock *BB : shared) {
    Instruction *term = BB->getTerminator();
    for (unsigned i = 0; i < term->getNumSuccessors(); ++i)
      if (heads.contains(term->getSuccessor(i)))
        term->setSuccessor(i, firstStep(term->getSuccessor(i)));
  }
  // A block shared by regions keeps, in each clone, the edges of its own
  // region.
  for (BasicBlock *copy : cloned) {
    SmallPtrSet<BasicBlock *, 4> preds(pred_begin(copy), pred_end(copy));
    for (PHINode &phi : copy->phis())
      for (int i = int(phi.getNumIncomingValues()) - 1; i >= 0; --i)
        if (!preds.contains(phi.getIncomingBlock(i)))
          phi.removeIncomingValue(unsigned(i), /*DeletePHIIfEmpty=*/false);
  }

  // What the new entry no longer reaches is cut off before the values are
  // rebuilt, and deleted after.
  SmallPtrSet<BasicBlock *, 32> live;
  work.assign({baseEntry});
  while (!work.empty()) {
    BasicBlock *BB = work.pop_back_val();
    if (live.insert(BB).second)
      append_range(work, successors(BB));
  }
  SmallVector<BasicBlock *, 64> dead;
  for (BasicBlock *BB : concat<BasicBlock *>(base, cloned))
    if (!live.contains(BB))
      dead.push_back(BB);
  for (BasicBlock *BB : dead) {
    for (BasicBlock *succ : successors(BB))
      if (live.contains(succ))
        succ->removePredecessor(BB);
    Instruction *term = BB->getTerminator();
    new UnreachableInst(F.getContext(), term->getIterator());
    term->eraseFromParent();
  }

  // The reloads, per value and step.
  MapVector<Instruction *, SmallVector<Instruction *, 4>> reloadsOf;
  for (auto &[value, reload] : SlotReloads[&F]) {
    if (!value || !reload)
      continue;
    auto *V = dyn_cast_or_null<Instruction>(map.lookup(value));
    auto *R = dyn_cast_or_null<Instruction>(map.lookup(reload));
    if (V && R && V->getType() == R->getType() && V->getParent() != R->getParent() &&
        inRegions.contains(V->getParent()) && inRegions.contains(R->getParent()))
      reloadsOf[V].push_back(R);
  }
  for (auto &[V, reloads] : reloadsOf)
    for (unsigned step = 0; step < Steps; ++step) {
      SSAUpdater ssa;
      ssa.Initialize(V->getType(), V->getName());
      bool available = false;
      for (unsigned r = 0; r < regions.size(); ++r)
        if (regions[r].Members.contains(V->getParent())) {
          auto *def = cast<Instruction>(cloneOf(r, step, V));
          if (live.contains(def->getParent())) {
            ssa.AddAvailableValue(def->getParent(), def);
            available = true;
          }
        }
      if (!available)
        continue;
      for (Instruction *R : reloads)
        for (unsigned r = 0; r < regions.size(); ++r)
          if (regions[r].Members.contains(R->getParent())) {
            auto *reload = cast<Instruction>(cloneOf(r, step, R));
            if (live.contains(reload->getParent()))
              reload->replaceAllUsesWith(ssa.GetValueInMiddleOfBlock(reload->getParent()));
          }
    }
  DeleteDeadBlocks(dead);
  return baseEntry;
}

//===----------------------------------------------------------------------===//
// Work-item loops
//===----------------------------------------------------------------------===//

void KernelBarrierImpl::replaceSyncInstructions() {
  unsigned j = 0;
  for (Instruction *I : CurrSyncInsts) {
    BasicBlock *old = I->getParent();
    BasicBlock *syncBB = old->splitBasicBlock(I, "SyncBB" + Twine(j++));
    SyncBlockPred[syncBB] = old;
    InstsToRemove.push_back(I);
  }

  Align align = CurrFunction->getParent()->getDataLayout().getABITypeAlign(SizeTTy);
  for (Instruction *I : CurrSyncInsts) {
    const DataPerBarrier::BarrierData &data = DPB->getBarrierData(I);
    ConstantInt *id = ConstantInt::get(I32Ty, data.Id);
    BasicBlock *pre = SyncBlockPred[I->getParent()];
    const DebugLoc &loc = I->getDebugLoc();
    if (data.Type == SyncType::DummyBarrier) {
      IRBuilder<> builder(pre->getTerminator());
      builder.SetCurrentDebugLocation(loc);
      for (unsigned d = 0; d < CurrKeyValues->NumDims; ++d)
        builder.CreateAlignedStore(ConstZero, createGetPtrToLocalId(d), align);
      builder.CreateStore(ConstZero, CurrKeyValues->CurrSBIndexPtr);
      builder.CreateStore(id, CurrKeyValues->CurrBarrierPtr);
      continue;
    }
    SyncList list;
    for (Instruction *pred : DPB->getBarrierPredecessors(I))
      list.push_back({ConstantInt::get(I32Ty, DPB->getBarrierData(pred).Id),
                      pred->getParent()});
    createBarrierLatch(pre, I->getParent(), list, id, loc);
  }
}

void KernelBarrierImpl::createBarrierLatch(BasicBlock *Pre, BasicBlock *Next,
                                           const SyncList &List, ConstantInt *Id,
                                           const DebugLoc &Loc) {
  Pre->getTerminator()->eraseFromParent();
  LLVMContext &ctx = Pre->getContext();
  BasicBlock *dispatch =
      BasicBlock::Create(ctx, "Dispatch", Pre->getParent(), Next);

  BasicBlock *B = Pre;
  for (unsigned d : getLatchOrder())
    B = createLatchNesting(d, B, dispatch,
                           d == 0 ? CurrKeyValues->VectorWidthValue : ConstOne,
                           Loc);

  IRBuilder<> builder(dispatch);
  builder.SetCurrentDebugLocation(Loc);
  Value *index = builder.CreateLoad(SizeTTy, CurrKeyValues->CurrSBIndexPtr, "SBIndex");
  builder.CreateStore(
      builder.CreateAdd(index, CurrKeyValues->StrideValue, "", /*HasNUW=*/true),
      CurrKeyValues->CurrSBIndexPtr);
  if (List.empty()) {
    // An unreachable barrier: no synchronisation point leads to it.
    builder.CreateUnreachable();
  } else if (List.size() == 1) {
    builder.CreateBr(List.front().second);
  } else {
    Value *current =
        builder.CreateLoad(I32Ty, CurrKeyValues->CurrBarrierPtr, "CurrBarrierId");
    SwitchInst *dispatchSwitch =
        builder.CreateSwitch(current, List.front().second, List.size() - 1);
    for (const auto &[caseId, block] : drop_begin(List))
      dispatchSwitch->addCase(caseId, block);
  }

  builder.SetInsertPoint(B);
  builder.SetCurrentDebugLocation(Loc);
  builder.CreateStore(ConstZero, CurrKeyValues->CurrSBIndexPtr);
  if (Id)
    builder.CreateStore(Id, CurrKeyValues->CurrBarrierPtr);
  builder.CreateBr(Next);
}

BasicBlock *KernelBarrierImpl::createLatchNesting(unsigned Dim, BasicBlock *B,
                                                  BasicBlock *Dispatch,
                                                  Value *Step,
                                                  const DebugLoc &Loc) {
  LLVMContext &ctx = B->getContext();
  BasicBlock *loopEnd = BasicBlock::Create(ctx, "LoopEnd_" + Twine(Dim),
                                           B->getParent(), Dispatch);
  Align align = B->getModule()->getDataLayout().getABITypeAlign(SizeTTy);
  IRBuilder<> builder(B);
  builder.SetCurrentDebugLocation(Loc);
  Value *id = createGetLocalId(Dim, builder);
  Value *next = builder.CreateAdd(id, Step, "", /*HasNUW=*/true);
  StoreInst *store = builder.CreateAlignedStore(next, createGetPtrToLocalId(Dim), align);
  // Each latch asks the size itself: loops that all test one value make
  // the trip-count analysis merge every earlier loop's exit test into each
  // later loop's bound, quadratic in the number of barriers. Every loop
  // starts at id 0 and a group has at least one item, so a loop stepping by
  // 1 meets its size exactly; an equality test gives the analysis a trip
  // count without proving, for each loop, a guard through all earlier ones.
  // A size every launch fixes lets a group of one vector step run its
  // regions straight through.
  Value *size = getLatchLocalSize(Dim, store);
  auto *constantStep = dyn_cast<ConstantInt>(Step);
  Value *more = constantStep && constantStep->isOne() ? builder.CreateICmpNE(next, size)
                                                      : builder.CreateICmpULT(next, size);
  LatchBranches[B->getParent()].push_back({builder.CreateCondBr(more, Dispatch, loopEnd), Dim});

  builder.SetInsertPoint(loopEnd);
  builder.CreateAlignedStore(ConstZero, createGetPtrToLocalId(Dim), align);
  return loopEnd;
}

Value *KernelBarrierImpl::createGetPtrToLocalId(unsigned Dim) {
  if (UseTLSGlobals) {
    if (!TLSLocalIdPtrs[Dim]) {
      IRBuilder<> builder(CurrFunction->getContext());
      TLSLocalIdPtrs[Dim] = CompilationUtils::createGetPtrToLocalId(
          LocalIdsGlobal, LocalIdsGlobal->getValueType(), builder.getInt32(Dim),
          builder);
    }
    return TLSLocalIdPtrs[Dim];
  }
  Value *&cached = CurrKeyValues->LocalIdPtrs[Dim];
  if (cached)
    return cached;
  BasicBlock &entry = CurrKeyValues->TheFunction->getEntryBlock();
  Instruction *before = isa<Argument>(CurrKeyValues->LocalIds)
                            ? &*entry.getFirstInsertionPt()
                            : entry.getTerminator();
  IRBuilder<> builder(before);
  cached = CompilationUtils::createGetPtrToLocalId(
      CurrKeyValues->LocalIds, LocalIdArrayTy, builder.getInt32(Dim), builder);
  return cached;
}

Value *KernelBarrierImpl::createGetLocalId(unsigned Dim, IRBuilderBase &Builder) {
  return Builder.CreateAlignedLoad(
      SizeTTy, createGetPtrToLocalId(Dim),
      Builder.GetInsertBlock()->getModule()->getDataLayout().getABITypeAlign(SizeTTy),
      CompilationUtils::AppendWithDimension("LocalId_", int(Dim)));
}

//===----------------------------------------------------------------------===//
// Special-buffer addressing
//===----------------------------------------------------------------------===//

Value *KernelBarrierImpl::getAddressInSpecialBuffer(uint64_t Offset,
                                                    Instruction *Before,
                                                    const DebugLoc *Loc) {
  IRBuilder<> builder(Before);
  if (Loc)
    builder.SetCurrentDebugLocation(*Loc);
  else
    builder.SetCurrentDebugLocation(DebugLoc());
  auto *index = builder.CreateLoad(SizeTTy, CurrKeyValues->CurrSBIndexPtr, "SBIndex");
  SBIndexLoads[CurrFunction].push_back(index);
  Value *offset = builder.CreateAdd(index, ConstantInt::get(SizeTTy, Offset),
                                    "SB_LocalId_Offset", /*HasNUW=*/true);
  return builder.CreateInBoundsGEP(builder.getInt8Ty(),
                                   CurrKeyValues->SpecialBufferPtr, offset,
                                   "pSB_LocalId");
}

void KernelBarrierImpl::deduplicateCurrSBIndexInsts(Function &F) {
  MapVector<BasicBlock *, Instruction *> firstInBlock;
  SmallVector<Instruction *, 16> loads = SBIndexLoads[&F];
  for (Instruction *load : loads) {
    auto [it, inserted] = firstInBlock.insert({load->getParent(), load});
    if (!inserted && load->comesBefore(it->second))
      it->second = load;
  }
  for (Instruction *load : loads) {
    Instruction *first = firstInBlock[load->getParent()];
    if (first == load)
      continue;
    load->replaceAllUsesWith(first);
    InstsToRemove.push_back(load);
  }
}

bool KernelBarrierImpl::eraseAllToRemoveInstructions() {
  for (Instruction *I : InstsToRemove)
    I->eraseFromParent();
  bool erased = !InstsToRemove.empty();
  InstsToRemove.clear();
  return erased;
}
