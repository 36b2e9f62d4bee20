//===- SGValueWidenPass.cpp - Per-lane storage for emulated sub-groups ----===//

#include "SGValueWidenPass.h"

#include "KernelIndirectCallAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "SGSizeAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VectorizerUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

using namespace llvm;

namespace {

// Marks an original kernel whose name its widened variant has taken. The clean-up at the end of
// run finds the functions to erase by this suffix.
constexpr const char *AfterValueWidenSuffix = "_after_value_widen";

// Gives null for an indirect call and also for a call whose function type differs from the
// callee's own, so callers may rely on the arguments matching the callee's parameters.
Function *directCallee(const Instruction *I) {
  const auto *Call = dyn_cast<CallInst>(I);
  if (!Call)
    return nullptr;
  auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
  return Callee && Callee->getFunctionType() == Call->getFunctionType() ? Callee : nullptr;
}

/// A query of the work-item's place (ids, sizes, offsets, its sub-group's
/// size and id) with constant arguments. Calling it again in a later region,
/// for that region's lane, gives what a lane slot would have kept: dimension-0
/// ids gain the lane like the first call, the other queries are the same in
/// every lane.
bool isWorkItemQuery(const Instruction *I) {
  Function *Callee = directCallee(I);
  // Constant arguments let recomputeAtUses clone the call into another region without carrying an
  // operand across a barrier.
  if (!Callee || !all_of(cast<CallInst>(I)->args(), [](const Use &A) { return isa<Constant>(A); }))
    return false;
  StringRef Name = Callee->getName();
  return CompilationUtils::isGetGlobalId(Name) || CompilationUtils::isGetLocalId(Name) ||
         CompilationUtils::isGetGroupId(Name) || CompilationUtils::isGetGlobalSize(Name) ||
         CompilationUtils::isGetLocalSize(Name) || CompilationUtils::isGetEnqueuedLocalSize(Name) ||
         CompilationUtils::isGetNumGroups(Name) || CompilationUtils::isGlobalOffset(Name) ||
         CompilationUtils::isGetWorkDim(Name) || CompilationUtils::isGetSubGroupSize(Name) ||
         CompilationUtils::isGetSubGroupId(Name);
}

/// The name the program gave the function a widened copy `F` was made from
/// (kernels take it back at the end), for the messages that name it.
std::string sourceName(const Function &F) {
  if (std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(F.getName()))
    return Info->ScalarName;
  return F.getName().str();
}

/// "_ZGVbN" + size + one code per parameter + "_" + name.
std::string variantName(const Function &F, unsigned Size, bool IsKernel) {
  // For size 16, a kernel k with two parameters becomes "_ZGVbN16uu_k" and an ordinary function f
  // with two becomes "_ZGVbN16vv_f". Kernel arguments are marked uniform, the same for every lane,
  // and function arguments are marked as vectors.
  return "_ZGVbN" + std::to_string(Size) + std::string(F.arg_size(), IsKernel ? 'u' : 'v') +
         "_" + F.getName().str();
}

/// The element type of a lane slot: vectors of integers promoted.
Type *promoted(Type *T) { return SGHelper::getPromotedIntVecType(T); }

/// S times the preferred alignment of `Elem`, lowered to a power of two.
Align arrayAlign(const DataLayout &DL, Type *Elem, unsigned Size) {
  // Align accepts powers of two only, and the product need not be one: 4 bytes times 6 lanes is
  // 24, lowered to 16. Size must not be zero.
  uint64_t Bytes = DL.getPrefTypeAlign(Elem).value() * Size;
  return Align(llvm::bit_floor(Bytes));
}

/// The storage of `Count` lane slots of `T` ("w." objects), before `InsertPt`.
AllocaInst *createLaneStorage(Type *T, unsigned Count, unsigned AddrSpace,
                              const Twine &Name, Instruction *InsertPt) {
  const DataLayout &DL = InsertPt->getDataLayout();
  Type *StorageTy;
  Align Alignment;
  // A scalar type gets a vector with one element per slot, which a wide call can load or store
  // whole. LLVM has no vectors of vectors or of aggregates, so other types get an array of slots.
  if (T->isIntegerTy() || T->isFloatingPointTy() || T->isPointerTy()) {
    StorageTy = SGHelper::getVectorType(T, Count);
    Alignment = DL.getPrefTypeAlign(StorageTy);
  } else {
    Type *Elem = promoted(T);
    StorageTy = ArrayType::get(Elem, Count);
    Alignment = arrayAlign(DL, Elem, Count);
  }
  return new AllocaInst(StorageTy, AddrSpace, nullptr, Alignment, Name, InsertPt->getIterator());
}

/// The element type of a lane slot of `Storage`.
Type *slotType(Value *Storage) {
  // The slot type can differ from the type of the value kept in it, because integers may be
  // promoted. Code that loads from a slot has to convert back.
  Type *T = cast<AllocaInst>(Storage)->getAllocatedType();
  if (auto *Vec = dyn_cast<VectorType>(T))
    return Vec->getElementType();
  return cast<ArrayType>(T)->getElementType();
}

} // namespace

//===----------------------------------------------------------------------===//
// Driver
//===----------------------------------------------------------------------===//

PreservedAnalyses SGValueWidenPass::run(Module &M, ModuleAnalysisManager &MAM) {
  const SGSizeInfo &SizeInfo = MAM.getResult<SGSizeAnalysisPass>(M);
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  Helper.initialize(M);
  FuncsToWiden = Helper.getAllFunctionsNeedEmulation();
  if (FuncsToWiden.empty())
    return PreservedAnalyses::all();
  Zero = Helper.getConstZero();

  SetVector<Function *> Kernels = CompilationUtils::getAllKernels(M);
  for (Function *F : FuncsToWiden) {
    // Without a size no variant can be named, so one function lacking sizes ends the pass with an
    // error.
    const SGSizeInfo::SizeSet &Sizes = SizeInfo.getEmuSizes(F);
    if (Sizes.empty()) {
      M.getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + F->getName() + "\": sub-group emulation size is unknown"));
      return PreservedAnalyses::all();
    }
    SmallVector<std::string, 4> Entries;
    for (unsigned Size : Sizes)
      Entries.push_back(variantName(*F, Size, Kernels.contains(F)));
    // The attribute carries the sizes onward: the variants are named by it, and
    // selectVariantAndEmuSize later picks a callee's variant from the same list.
    F->addFnAttr("vector-variants", join(Entries, ","));
  }
  // Sub-group functions that are only declared join after the loop above, so the variant list they
  // already carry is not overwritten. They have no body to widen, but their calls inside variants
  // must still be collected and replaced.
  for (Function &F : M)
    if (F.isDeclaration() && F.getName().contains("sub_group") &&
        F.hasFnAttribute("vector-variants"))
      FuncsToWiden.insert(&F);

  FunctionWidener Widener;
  if (!Widener.run(FuncsToWiden, WidenedFuncs, ParamLaneValues))
    return PreservedAnalyses::none();
  Utils.init(&M);
  for (auto &[F, Variants] : WidenedFuncs)
    for (Function *Variant : Variants)
      if (!Variant->isDeclaration())
        prepareBlocks(*Variant);
  // The calls are gathered before any variant is widened, because widening treats a wide call
  // differently from other instructions: its operands are left alone and its result is stored by
  // widenCalls.
  collectWideCalls(M);

  // The variants have been created since the first initialization, and runOnFunction asks the
  // helper for the synchronizing instructions of each of them.
  Helper.initialize(M);
  SmallVector<Function *, 8> KernelList = SYCLKernelMetadataAPI::KernelList(&M).getList();
  SmallVector<Function *, 4> Replaced;
  for (Function *F : FuncsToWiden) {
    bool Swapped = false;
    for (Function *Variant : WidenedFuncs[F]) {
      if (Variant->isDeclaration())
        continue;
      // The width is read back from the mangled name, so "_ZGVbN16u_k" gives 16. This has to come
      // before the renaming below, which gives a kernel variant its plain name.
      std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Variant->getName());
      unsigned Size = VectorizerUtils::getVFLength(*Info);
      DominatorTree &DT = FAM.getResult<DominatorTreeAnalysis>(*Variant);
      runOnFunction(*Variant, Size, DT);
      // One variant takes the kernel's place; a kernel has one size.
      if (Kernels.contains(F) && !Swapped) {
        Swapped = true;
        llvm::erase(KernelList, F);
        KernelList.push_back(Variant);
        // The name is copied because renaming F invalidates the string it points to. F must give
        // the name up first, or LLVM would append a number to the variant's name to keep the two
        // distinct.
        std::string Name = F->getName().str();
        F->setName(Name + AfterValueWidenSuffix);
        Variant->setName(Name);
      }
    }
  }
  SYCLKernelMetadataAPI::KernelList(&M).set(KernelList);

  Utils.init(&M);
  // Calls are replaced after the loop over all variants, when the lane and uniform storage that
  // their arguments and results use has been created.
  bool CallsOk = widenCalls();

  // This clears barriers from the original functions, not from their variants, whose barriers stay
  // in place.
  for (Function *F : FuncsToWiden) {
    for (Instruction &I : instructions(*F))
      if (SGHelper::isBarrier(&I) || SGHelper::isDummyBarrier(&I))
        ToErase.push_back(&I);
    if (F->getName().ends_with(AfterValueWidenSuffix))
      Replaced.push_back(F);
  }
  // Erasure was put off until here because the maps and wide calls still referred to these
  // instructions. Replacing leftover uses with poison makes the order of the list irrelevant, such
  // as an alloca coming before one of its users.
  for (Instruction *I : ToErase) {
    I->replaceAllUsesWith(PoisonValue::get(I->getType()));
    I->eraseFromParent();
  }
  // The functions go after the instructions in ToErase, since some of those instructions lie
  // inside these functions and would otherwise be dangling pointers.
  for (Function *F : Replaced) {
    // Cached analyses are keyed by the function's address, so they must be dropped while the
    // function still exists.
    FAM.clear(*F, F->getName());
    F->replaceAllUsesWith(PoisonValue::get(F->getType()));
    F->eraseFromParent();
  }
  (void)CallsOk;
  // Values kept per lane in memory may be addresses of globals: the
  // global-variable alias analysis, kept unless abandoned by name, would
  // take those globals for ones whose address is never stored.
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.abandon<GlobalsAA>();
  // The kernels replaced by their widened forms took their indirect calls
  // with them: the record of those calls, kept unless abandoned, would
  // name erased instructions.
  PA.abandon<KernelIndirectCallAnalysis>();
  return PA;
}

// Decides where a variant's storage goes. By default that is the entry block; if a work-group
// region is found, the entry is split into an excluded block and a storage block. runOnFunction
// gives no slots to values defined in either, so they must hold nothing that differs between
// lanes.
void SGValueWidenPass::prepareBlocks(Function &C) {
  BasicBlock *E = &C.getEntryBlock();
  StorageBlock[&C] = E;
  BasicBlock *B = E->getSingleSuccessor();
  if (!B)
    return;
  Instruction *I = &B->front();
  if (!Utils.isDummyBarrierCall(I))
    return;
  BarrierUtils::InstRange R = Utils.findDummyRegion(C);
  // An empty region needs no block of its own. Moving the dummy barrier to the head of the entry
  // block is enough.
  if (R.first == R.second) {
    I->moveBefore(E->begin());
    return;
  }
  // The work-group dummy region runs once per group: it moves into its own
  // entry block, ahead of the lane storage.
  std::string Name = E->getName().str();
  E->setName("wg.loop.exclude");
  // Splitting at the first instruction leaves E with just a branch, while the former contents and
  // the old name go to the new block.
  BasicBlock *NewSB = E->splitBasicBlock(E->begin(), Name);
  StorageBlock[&C] = NewSB;
  ExcludedBlock[&C] = E;
  // The region is copied to a list first. Moving an instruction while iterating would carry the
  // iterator along into E, and the rest of the region would be missed.
  SmallVector<Instruction *, 16> Region;
  for (inst_iterator It = R.first; It != R.second; ++It)
    Region.push_back(&*It);
  for (Instruction *X : Region)
    X->moveBefore(E->getTerminator()->getIterator());
  // The moves above put this instruction last in E; it has to lead the block instead. The dummy
  // barrier found at the start of the successor likewise becomes the head of the storage block.
  Region.back()->moveBefore(E->begin());
  I->moveBefore(NewSB->begin());
}

//===----------------------------------------------------------------------===//
// Widening one variant
//===----------------------------------------------------------------------===//

void SGValueWidenPass::runOnFunction(Function &C, const unsigned &Size, DominatorTree &DT) {
  // Rewrites a variant so that values living across a barrier go through memory. Stack objects get
  // slots per lane, work-item queries are called again where needed, per-lane values get "w."
  // storage and uniform ones a single "u." variable. Arguments and results of wide calls are left
  // to widenCalls.
  SetVector<Instruction *> SyncInsts = Helper.getSyncInstsForFunction(&C);
  // Debug pointers belong to the current variant and start afresh. WideStorage and UniformStorage
  // are kept across variants because widenCalls reads them after the last one.
  DebugPtrAllocas.clear();
  BasicBlock *EB = ExcludedBlock.lookup(&C);
  BasicBlock *SB = StorageBlock.lookup(&C);
  Instruction *InsertPt = SB->getTerminator();

  // Widening inserts instructions and splits blocks, so the work list is fixed beforehand. The
  // loads, stores and allocas added on the way are not widened themselves.
  SmallVector<Instruction *, 64> Snapshot;
  for (Instruction &I : instructions(C))
    if (!I.use_empty() && I.getParent() != EB && I.getParent() != SB)
      Snapshot.push_back(&I);

  for (Instruction *I : Snapshot) {
    // A stack object gets slots even if no barrier separates it from its users, since each lane
    // needs its own copy of the object.
    if (isa<AllocaInst>(I)) {
      widenAlloca(I, InsertPt, Size, DT);
      continue;
    }
    if (!isCrossBarrier(I, SyncInsts))
      continue;
    // A query passed to a wide call cannot be recomputed: the vector call needs every lane's value
    // at once, which getVectorValue reads from lane slots. Such a query goes on to the cases
    // below.
    if (isWorkItemQuery(I) && none_of(I->users(), [&](User *U) {
          return isWideCall(cast<Instruction>(U));
        })) {
      recomputeAtUses(cast<CallInst>(I), DT);
      continue;
    }
    if (isWIRelated(I)) {
      widenValue(I, InsertPt, Size, DT);
      continue;
    }
    // Uniform storage normally sits in the storage block. For a work-group uniform result it goes
    // into the excluded block, when the variant has one.
    Instruction *P = InsertPt;
    if (Function *Callee = directCallee(I)) {
      std::string Name = Callee->getName().str();
      if (CompilationUtils::hasWorkGroupFinalizePrefix(Name))
        Name = CompilationUtils::removeWorkGroupFinalizePrefix(Name);
      if (CompilationUtils::isWorkGroupUniform(Name) && EB)
        P = EB->getTerminator();
    }
    hoistUniformValue(I, P, DT);
  }
  writeDebugPointers(SyncInsts);
}

// A value whose uses all lie on its own side of the barriers can stay a plain SSA value. One use
// beyond a barrier is enough to need storage, because by then other lanes have run through the
// defining region.
bool SGValueWidenPass::isCrossBarrier(Instruction *I,
                                      const SetVector<Instruction *> &SyncInsts) {
  for (Use &U : I->uses()) {
    auto *UI = dyn_cast<Instruction>(U.getUser());
    if (!UI)
      continue;
    // A PHI node takes its operand at the end of the incoming block, in the
    // same lane's pass through the region.
    auto *Phi = dyn_cast<PHINode>(UI);
    BasicBlock *At = Phi ? Phi->getIncomingBlock(U) : UI->getParent();
    if (BarrierUtils::isCrossedByBarrier(SyncInsts, At, I->getParent()))
      return true;
  }
  return false;
}

// Errs towards per-lane storage: a load, an addition, an indirect call or an unknown function
// counts as different in each lane. The result of a direct call to a function known as uniform is
// what yields false.
bool SGValueWidenPass::isWIRelated(Value *V) {
  auto *I = dyn_cast<Instruction>(V);
  Function *Callee = I ? directCallee(I) : nullptr;
  if (!Callee)
    return true;
  std::string Name = Callee->getName().str();
  if (CompilationUtils::hasWorkGroupFinalizePrefix(Name))
    Name = CompilationUtils::removeWorkGroupFinalizePrefix(Name);
  // A clustered reduction gives each cluster its own result: one value per
  // lane, although the built-in tables count it among the uniform ones.
  if (CompilationUtils::isSubGroupClusteredReduce(Name))
    return true;
  return !CompilationUtils::isSubGroupUniformFlowUniformRet(Name) &&
         !CompilationUtils::isWorkGroupUniform(Name);
}

// Finds where code that supplies V to U can go. The result may lie in an earlier block than U, and
// the function may be changed on the way by a new barrier or a split block, with DT kept up to
// date by the split.
Instruction *SGValueWidenPass::getInsertPoint(Instruction *U, Value *V, DominatorTree &DT) {
  // Per-lane code cannot stand directly before a wide call or a return. The point moves up to the
  // barrier in front, and one is inserted if there is none.
  while (isWideCall(U) || isa<ReturnInst>(U)) {
    Instruction *Prev = U->getPrevNode();
    U = Prev && SGHelper::isBarrier(Prev) ? Prev : Helper.insertBarrierBefore(U);
  }
  // The block is split so that the barrier stays first in its block and the new code ends the
  // region before it. The part with the barrier keeps the old name, and the part ahead of it gets
  // the "pre." prefix.
  if (SGHelper::isSyncCall(U)) {
    BasicBlock *BB = U->getParent();
    std::string Name = BB->getName().str();
    BB->setName("pre." + Name);
    SplitBlock(BB, U, &DT, /*LI=*/nullptr, /*MSSAU=*/nullptr, Name);
    return BB->getTerminator();
  }
  if (auto *Phi = dyn_cast<PHINode>(U)) {
    // Nothing but PHI nodes may precede a PHI, so the code goes to the end of a predecessor. If V
    // arrives over several edges, replaceUsesOfWith swaps them all for one value, which must
    // therefore be placed in a block dominating each of those predecessors.
    BasicBlock *Common = nullptr;
    for (unsigned I = 0, E = Phi->getNumIncomingValues(); I < E; ++I)
      if (Phi->getIncomingValue(I) == V)
        Common = Common ? DT.findNearestCommonDominator(Common, Phi->getIncomingBlock(I))
                        : Phi->getIncomingBlock(I);
    if (Common)
      return Common->getTerminator();
  }
  return U;
}

// The lane id is fetched anew at each insertion point, because an id read in one region does not
// hold for the lane running through another.
Value *SGValueWidenPass::getWIOffset(Instruction *InsertPt, Value *Storage) {
  IRBuilder<> Builder(InsertPt);
  Value *Lane = Helper.createGetSubGroupLId(InsertPt);
  auto *A = cast<AllocaInst>(Storage);
  return Builder.CreateGEP(A->getAllocatedType(), A, {Zero, Lane});
}

Value *SGValueWidenPass::getWIValue(Instruction *U, Value *V, DominatorTree &DT) {
  auto *I = cast<Instruction>(V);
  // In the defining block the SSA value is still at hand and saves a reload. A wide call's result
  // is not, since the call itself is replaced and its lanes are written to storage.
  if (U->getParent() == I->getParent() && !isWideCall(I))
    return V;
  Instruction *P = getInsertPoint(U, V, DT);
  Value *Storage = WideStorage[V];
  Value *Slot = getWIOffset(P, Storage);
  IRBuilder<> Builder(P);
  Value *Loaded = Builder.CreateLoad(slotType(Storage), Slot);
  return SGHelper::createZExtOrTruncProxy(Loaded, V->getType(), Builder);
}

// Stores V right after its definition, ahead of the loads already placed for its users in the same
// block.
void SGValueWidenPass::setWIValue(Value *V) {
  auto *I = cast<Instruction>(V);
  Instruction *After = I->getNextNode();
  // A store may not stand between PHI nodes, so it goes after the last one.
  if (isa<PHINode>(After))
    After = &*I->getParent()->getFirstNonPHIIt();
  IRBuilder<> Builder(After);
  // A uniform value has one variable rather than a slot per lane; each lane writes the same value
  // to it.
  if (Value *Uniform = UniformStorage.lookup(V)) {
    Builder.CreateStore(V, Uniform);
    return;
  }
  Value *Storage = WideStorage[V];
  Value *Slot = getWIOffset(After, Storage);
  Builder.CreateStore(SGHelper::createZExtOrTruncProxy(V, slotType(Storage), Builder), Slot);
}

void SGValueWidenPass::widenValue(Instruction *V, Instruction *InsertPt, unsigned Size,
                                  DominatorTree &DT) {
  if (V->use_empty())
    return;
  WideStorage[V] = createLaneStorage(V->getType(), Size, 0, "w." + V->getName(), InsertPt);
  // Users are listed first because replacing operands changes the use list, and once each because
  // one replacement covers all operands of a user. Wide calls keep V as their operand: widenCalls
  // uses it as the key to find the storage.
  SmallVector<Instruction *, 8> Users;
  for (User *U : V->users())
    if (auto *UI = dyn_cast<Instruction>(U))
      if (!isWideCall(UI) && !isa<ReturnInst>(UI) && !is_contained(Users, UI))
        Users.push_back(UI);
  for (Instruction *U : Users)
    U->replaceUsesOfWith(V, getWIValue(U, V, DT));
  // For a wide call there is no scalar result to store; setVectorValue later fills all the lanes
  // from the vector call.
  if (!isWideCall(V))
    setWIValue(V);
}

// Gives each user outside the query's block its own copy of the call, so no lane storage is
// needed. Users in the same block keep the original.
void SGValueWidenPass::recomputeAtUses(CallInst *Query, DominatorTree &DT) {
  SmallVector<Instruction *, 8> Users;
  for (User *U : Query->users())
    if (auto *UI = dyn_cast<Instruction>(U))
      if (UI->getParent() != Query->getParent() && !is_contained(Users, UI))
        Users.push_back(UI);
  for (Instruction *U : Users) {
    Instruction *Again = Query->clone();
    Again->insertBefore(getInsertPoint(U, Query, DT)->getIterator());
    Again->setName(Query->getName());
    U->replaceUsesOfWith(Query, Again);
  }
}

// Replaces a stack object by one holding a copy for each lane, and gives each user the address of
// its lane's part. Unlike getWIValue, this has no shortcut for users in the same block, because
// the original object is erased.
void SGValueWidenPass::widenAlloca(Instruction *I, Instruction *InsertPt, unsigned Size,
                                   DominatorTree &DT) {
  auto *A = cast<AllocaInst>(I);
  if (A->use_empty())
    return;
  auto *Count = dyn_cast<ConstantInt>(A->getArraySize());
  if (!Count) {
    A->getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + sourceName(*A->getFunction()) +
        "\": a stack object of non-constant size is not supported with sub-group "
        "emulation"));
    return;
  }
  unsigned N = Count->getZExtValue();
  // Each lane owns N consecutive slots. An alloca of 4 i32 at size 8 becomes 32 slots, and lane 3
  // starts at slot 3 * 4 = 12.
  AllocaInst *Storage =
      createLaneStorage(A->getAllocatedType(), Size * N, A->getAddressSpace(),
                        "w." + A->getName(), InsertPt);
  WideStorage[A] = Storage;

  TinyPtrVector<DbgVariableRecord *> Declares = findDVRDeclares(A);
  if (!Declares.empty()) {
    // A debugger can follow one address, while the object now has one per lane. This variable
    // holds the address of the running lane's copy, and the dereference put in front of the
    // expression leads through it. writeDebugPointers keeps it current.
    auto *D = new AllocaInst(A->getType(), InsertPt->getDataLayout().getAllocaAddrSpace(),
                             nullptr, "dbg." + A->getName(), InsertPt->getIterator());
    DIBuilder DIB(*A->getModule(), /*AllowUnresolved=*/false);
    DbgVariableRecord *First = Declares.front();
    DIB.insertDeclare(D, First->getVariable(),
                      DIExpression::prepend(First->getExpression(), DIExpression::DerefBefore),
                      First->getDebugLoc().get(), std::next(D->getIterator()));
    DebugPtrAllocas[A] = D;
    for (DbgVariableRecord *Declare : Declares)
      Declare->eraseFromParent();
  }

  SmallVector<Instruction *, 8> Users;
  for (User *U : A->users())
    if (auto *UI = dyn_cast<Instruction>(U))
      if (!isWideCall(UI) && !isa<ReturnInst>(UI) && !is_contained(Users, UI))
        Users.push_back(UI);
  for (Instruction *U : Users) {
    // Lifetime markers name the object itself; the slots live as long as the
    // variant.
    if (auto *II = dyn_cast<IntrinsicInst>(U); II && II->isLifetimeStartOrEnd()) {
      ToErase.push_back(II);
      continue;
    }
    Instruction *P = getInsertPoint(U, A, DT);
    IRBuilder<> Builder(P);
    Value *Lane = Helper.createGetSubGroupLId(P);
    if (N > 1)
      Lane = Builder.CreateMul(Lane, Builder.getInt32(N));
    Value *Slot = Builder.CreateGEP(Storage->getAllocatedType(), Storage, {Zero, Lane});
    U->replaceUsesOfWith(A, Builder.CreatePointerCast(Slot, A->getType()));
  }
  // The object is not erased yet: wide calls may still name it as an argument, and
  // writeDebugPointers and getVectorValuePtr read its element count.
  ToErase.push_back(A);
}

// Keeps a single copy of a value that is the same in every lane. Each user loads it, even in the
// defining block, and the store is added afterwards directly behind the definition, so it precedes
// those loads.
void SGValueWidenPass::hoistUniformValue(Instruction *V, Instruction *P, DominatorTree &DT) {
  auto *Storage = new AllocaInst(V->getType(), P->getDataLayout().getAllocaAddrSpace(),
                                 "u." + V->getName(), P->getIterator());
  UniformStorage[V] = Storage;
  SmallVector<Instruction *, 8> Users;
  for (User *U : V->users())
    if (auto *UI = dyn_cast<Instruction>(U))
      if (!isWideCall(UI) && !isa<ReturnInst>(UI) && !is_contained(Users, UI))
        Users.push_back(UI);
  for (Instruction *U : Users) {
    Instruction *At = getInsertPoint(U, V, DT);
    U->replaceUsesOfWith(V, new LoadInst(V->getType(), Storage, "", At->getIterator()));
  }
  if (!isWideCall(V))
    setWIValue(V);
}

// Must run after widenAlloca has filled DebugPtrAllocas. Past a barrier another lane may be
// running, so the address is stored again at the start of each region.
void SGValueWidenPass::writeDebugPointers(const SetVector<Instruction *> &SyncInsts) {
  for (auto &[A, D] : DebugPtrAllocas) {
    unsigned N = cast<ConstantInt>(A->getArraySize())->getZExtValue();
    auto *Storage = cast<AllocaInst>(WideStorage[A]);
    for (Instruction *Y : SyncInsts) {
      Instruction *Q = Y->getNextNode();
      // Between such a barrier and the wide call or return behind it there is no per-lane code to
      // debug.
      if (!Q || isWideCall(Q) || isa<ReturnInst>(Q))
        continue;
      IRBuilder<> Builder(Q);
      Value *Lane = Helper.createGetSubGroupLId(Q);
      if (N > 1)
        Lane = Builder.CreateMul(Lane, Builder.getInt32(N));
      Builder.CreateStore(Builder.CreateGEP(Storage->getAllocatedType(), Storage, {Zero, Lane}),
                          D);
    }
  }
}

//===----------------------------------------------------------------------===//
// Wide calls
//===----------------------------------------------------------------------===//

namespace {

StringRef getCallSiteOrFuncAttrSG(CallInst *Call, const char *Name) {
  // An attribute on the call site takes precedence over the callee's. With neither, the result is
  // empty, and splitting it gives no variant that can be demangled.
  if (Call->hasFnAttr(Name) && Call->getFnAttr(Name).isStringAttribute())
    return Call->getFnAttr(Name).getValueAsString();
  if (Function *Callee = Call->getCalledFunction())
    return Callee->getFnAttribute(Name).getValueAsString();
  return {};
}

/// The variant of `Call`'s callee whose length is the emulation size of the
/// caller, and that size; an empty name when there is none.
std::pair<std::string, unsigned> selectVariantAndEmuSize(CallInst *Call) {
  Function *Caller = Call->getFunction();
  std::optional<VFInfo> CallerInfo = CompilationUtils::demangleForVFABI(Caller->getName());
  // A kernel variant bears the kernel's plain name by now, so its size comes from the first entry
  // of its own attribute.
  if (!CallerInfo) {
    StringRef Own = Caller->getFnAttribute("vector-variants").getValueAsString();
    CallerInfo = CompilationUtils::demangleForVFABI(Own.split(',').first);
  }
  if (!CallerInfo)
    return {"", 0};
  unsigned Size = VectorizerUtils::getVFLength(*CallerInfo);
  SmallVector<StringRef, 8> Candidates;
  getCallSiteOrFuncAttrSG(Call, "vector-variants").split(Candidates, ',');
  // The first entry of the right length wins, so the order of the list decides between a masked
  // and an unmasked variant. For a caller of size 16, "_ZGVbN8v_g,_ZGVbN16v_g" selects the second
  // entry.
  for (StringRef Candidate : Candidates)
    if (std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Candidate))
      if (VectorizerUtils::getVFLength(*Info) == Size)
        return {Candidate.str(), Size};
  return {"", Size};
}

/// Lane 0's part of a vector result of `Size` lanes.
Value *generateExtractSubVectorSG(Value *V, unsigned Size, IRBuilderBase &Builder,
                                  const Twine &Name) {
  // With 16 lanes, a result of 32 elements has 2 per lane, and the mask {0, 1} takes lane 0's
  // pair.
  unsigned Part = cast<FixedVectorType>(V->getType())->getNumElements() / Size;
  SmallVector<int, 16> Mask;
  for (unsigned I = 0; I < Part; ++I)
    Mask.push_back(I);
  return Builder.CreateShuffleVector(V, Mask, Name);
}

/// `V` (a vector of K) repeated `Size` times.
Value *replicateVectorSG(Value *V, unsigned Size, IRBuilderBase &Builder, const Twine &Name) {
  unsigned K = cast<FixedVectorType>(V->getType())->getNumElements();
  // Lanes lie one after another in a wide vector: a pair repeated for 3 lanes uses the mask 0, 1,
  // 0, 1, 0, 1.
  SmallVector<int, 64> Mask;
  for (unsigned L = 0; L < Size; ++L)
    for (unsigned I = 0; I < K; ++I)
      Mask.push_back(I);
  return Builder.CreateShuffleVector(V, Mask, Name);
}

void storeVectorByVecElement(Value *Storage, Value *Vector, Type *ElemVecTy, unsigned Size,
                             IRBuilderBase &Builder) {
  auto *A = cast<AllocaInst>(Storage);
  auto *VecTy = cast<FixedVectorType>(ElemVecTy);
  unsigned K = VecTy->getNumElements();
  const DataLayout &DL = A->getDataLayout();
  // Element J of lane L is at L * K + J in the packed vector, but slots in memory may be padded.
  // With three i32 per lane, lane 1 starts at element 3, byte 12 if packed, while its slot usually
  // starts at byte 16. Hence the element-by-element copy.
  for (unsigned L = 0; L < Size; ++L)
    for (unsigned J = 0; J < K; ++J) {
      Value *Elem = Builder.CreateExtractElement(Vector, Builder.getInt32(L * K + J));
      Value *Addr = Builder.CreateGEP(A->getAllocatedType(), A,
                                      {Builder.getInt32(0), Builder.getInt32(L),
                                       Builder.getInt32(J)});
      Builder.CreateAlignedStore(Elem, Addr, DL.getABITypeAlign(Elem->getType()));
    }
}

Value *loadVectorByVecElement(Value *Storage, Type *ElemVecTy, unsigned Size,
                              IRBuilderBase &Builder) {
  auto *A = cast<AllocaInst>(Storage);
  auto *VecTy = cast<FixedVectorType>(promoted(ElemVecTy));
  unsigned K = VecTy->getNumElements();
  Type *Elem = VecTy->getElementType();
  // The undefined start value does not survive, because the loops insert each of the K * Size
  // elements.
  Value *Result = UndefValue::get(FixedVectorType::get(Elem, K * Size));
  for (unsigned L = 0; L < Size; ++L)
    for (unsigned J = 0; J < K; ++J) {
      Value *Addr = Builder.CreateGEP(A->getAllocatedType(), A,
                                      {Builder.getInt32(0), Builder.getInt32(L),
                                       Builder.getInt32(J)});
      Result = Builder.CreateInsertElement(Result, Builder.CreateLoad(Elem, Addr),
                                           Builder.getInt32(L * K + J));
    }
  return Result;
}

} // namespace

void SGValueWidenPass::collectWideCalls(Module &) {
  // Only calls located in variants count. An original function keeps its scalar calls.
  SmallPtrSet<Function *, 16> Variants;
  for (auto &[F, Set] : WidenedFuncs)
    Variants.insert(Set.begin(), Set.end());
  for (Function *F : FuncsToWiden)
    for (User *U : F->users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Variants.contains(Call->getFunction()))
          WideCalls.insert(Call);
}

// Returns an address through which all lanes can be accessed together, or null when their layout
// in memory is not that of one packed vector. Callers then copy element by element.
Value *SGValueWidenPass::getVectorValuePtr(Value *V, unsigned Size, Instruction *InsertPt) {
  auto *X = cast<AllocaInst>(WideStorage[V]);
  IRBuilder<> Builder(InsertPt);
  if (auto *A = dyn_cast<AllocaInst>(V)) {
    unsigned N = cast<ConstantInt>(A->getArraySize())->getZExtValue();
    // A vector of indices makes the GEP yield a vector of pointers, one to each lane's object.
    // With N = 4 and 4 lanes the offsets are 0, 4, 8, 12.
    SmallVector<Constant *, 64> Offsets;
    for (unsigned L = 0; L < Size; ++L)
      Offsets.push_back(Builder.getInt32(L * N));
    return Builder.CreateGEP(X->getAllocatedType(), X, {Zero, ConstantVector::get(Offsets)});
  }
  // Array slots can be accessed as one vector if they leave no gaps, as with two floats per lane.
  // A count that is not a power of two, such as 3, brings padding.
  if (isa<ArrayType>(X->getAllocatedType())) {
    auto *VecTy = dyn_cast<FixedVectorType>(V->getType());
    if (!VecTy || !isPowerOf2_32(VecTy->getNumElements()))
      return nullptr;
  }
  return X;
}

Value *SGValueWidenPass::getVectorValue(Value *V, unsigned Size, Instruction *InsertPt) {
  IRBuilder<> Builder(InsertPt);
  // For a stack object the value wanted is its address in each lane, not the contents of the
  // slots.
  if (isa<AllocaInst>(V) && WideStorage.count(V))
    return getVectorValuePtr(V, Size, InsertPt);
  Type *WideTy = SGHelper::getVectorType(V->getType(), Size);
  if (WideStorage.count(V)) {
    if (Value *Ptr = getVectorValuePtr(V, Size, InsertPt))
      return Builder.CreateLoad(WideTy, Ptr);
    return loadVectorByVecElement(WideStorage[V], V->getType(), Size, Builder);
  }
  // A parameter that the widened function already receives for all lanes is used whole, without
  // going through storage.
  if (Value *Whole = ParamLaneValues.lookup(V))
    return SGHelper::createZExtOrTruncProxy(Whole, WideTy, Builder);
  // What remains has no value per lane and is repeated for each of them, after a load if it lives
  // in a uniform variable.
  Value *Scalar = V;
  if (Value *Uniform = UniformStorage.lookup(V))
    Scalar = Builder.CreateLoad(V->getType(), Uniform);
  if (V->getType()->isVectorTy())
    return replicateVectorSG(Scalar, Size, Builder, "splat." + V->getName());
  return SGHelper::createZExtOrTruncProxy(Builder.CreateVectorSplat(Size, Scalar), WideTy,
                                          Builder);
}

void SGValueWidenPass::setVectorValue(Value *Vec, Value *V, unsigned Size,
                                      Instruction *InsertPt) {
  IRBuilder<> Builder(InsertPt);
  // The lanes of a uniform result agree, so lane 0's part stands for them all.
  if (Value *Uniform = UniformStorage.lookup(V)) {
    Value *Lane0 = V->getType()->isVectorTy()
                       ? generateExtractSubVectorSG(Vec, Size, Builder, "extract.sub.")
                       : Builder.CreateExtractElement(Vec, Builder.getInt32(0));
    Builder.CreateStore(SGHelper::createZExtOrTruncProxy(Lane0, V->getType(), Builder),
                        Uniform);
    return;
  }
  if (Value *Ptr = getVectorValuePtr(V, Size, InsertPt)) {
    Builder.CreateStore(Vec, Ptr);
    return;
  }
  storeVectorByVecElement(WideStorage[V], Vec, promoted(V->getType()), Size, Builder);
}

// Replaces each collected call by one call of the matching variant, gathering its arguments from
// storage and spreading its result back. A failed call is reported and skipped, so one run can
// report several problems.
bool SGValueWidenPass::widenCalls() {
  bool Ok = true;
  SetVector<Function *> FuncsWithSync = Utils.getAllFunctionsWithSynchronization();
  for (Instruction *WideCall : WideCalls) {
    auto *I = cast<CallInst>(WideCall);
    auto [VariantName, Size] = selectVariantAndEmuSize(I);
    std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(VariantName);
    Function *W = Info ? I->getModule()->getFunction(Info->VectorName) : nullptr;
    if (!W) {
      I->getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + sourceName(*I->getFunction()) + "\": Unimplemented function(s): " +
          I->getCalledOperand()->getName() + " with vectorization width " + Twine(Size)));
      Ok = false;
      ToErase.push_back(I);
      continue;
    }
    Instruction *ArgPt = I, *ResPt = I;
    // A variant with barriers is called between two barriers. Arguments are gathered ahead of the
    // one before the call, and the result is stored behind the one after it, leaving nothing else
    // inside the bracket.
    if (FuncsWithSync.contains(W)) {
      ArgPt = I->getPrevNode();
      Instruction *Next = I->getNextNode();
      ResPt = Next ? Next->getNextNode() : nullptr;
      if (!ArgPt || !ResPt) {
        I->getContext().diagnose(OptimizationErrorDiagInfo(
            "Function \"" + sourceName(*I->getFunction()) +
            "\": a call of a function with barriers lacks its barrier bracket"));
        Ok = false;
        ToErase.push_back(I);
        continue;
      }
    }
    ArrayRef<VFParameter> Params = Info->Shape.Parameters;
    SmallVector<Value *, 8> Args;
    IRBuilder<> Builder(ArgPt);
    for (unsigned Pos = 0; Pos < I->arg_size(); ++Pos) {
      Value *A = I->getArgOperand(Pos);
      Value *Arg;
      if (Pos < Params.size() && VectorizerUtils::VFParamIsUniform(Params[Pos])) {
        if (Value *Uniform = UniformStorage.lookup(A))
          Arg = Builder.CreateLoad(A->getType(), Uniform);
        else if (Value *Storage = WideStorage.lookup(A)) {
          // Lane 0's value; for a stack object, lane 0's slot.
          auto *X = cast<AllocaInst>(Storage);
          Value *Slot = Builder.CreateGEP(X->getAllocatedType(), X, {Zero, Zero});
          Arg = isa<AllocaInst>(A)
                    ? Builder.CreatePointerCast(Slot, A->getType())
                    : SGHelper::createZExtOrTruncProxy(
                          Builder.CreateLoad(slotType(X), Slot), A->getType(), Builder);
        } else {
          Arg = A;
        }
      } else {
        Arg = getVectorValue(A, Size, ArgPt);
      }
      // Integer elements may differ in width between the storage and the variant's signature. The
      // bound keeps surplus arguments from indexing past the parameter list; the check below then
      // rejects them.
      if (Args.size() < W->arg_size())
        Arg = SGHelper::createZExtOrTruncProxy(
            Arg, W->getFunctionType()->getParamType(Args.size()), Builder);
      Args.push_back(Arg);
    }
    // The mask follows the ordinary arguments. It depends on the sub-group's actual size, which
    // can be smaller than Size for the last sub-group of a work-group.
    if (VectorizerUtils::VFIsMasked(*Info)) {
      CallInst *SGSize = Helper.createGetSubGroupSize(ArgPt);
      // Lanes compared as i32, as the sub-group loops' own mask is.
      Args.push_back(LoopUtils::generateRemainderMask(Size, SGSize, ArgPt, Builder.getInt32Ty()));
    }
    // The variant was found by name alone, so its signature is compared before the call is built;
    // a mismatch would make invalid IR.
    bool Fits = Args.size() == W->arg_size();
    for (unsigned Pos = 0; Fits && Pos < Args.size(); ++Pos)
      Fits = Args[Pos]->getType() == W->getFunctionType()->getParamType(Pos);
    if (!Fits) {
      I->getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + sourceName(*I->getFunction()) + "\": the vector variant " +
          W->getName() + " does not take the arguments of its call"));
      Ok = false;
      ToErase.push_back(I);
      continue;
    }
    CallInst *NewCall = CallInst::Create(W, Args, "", I->getIterator());
    NewCall->setCallingConv(I->getCallingConv());
    NewCall->setDebugLoc(I->getDebugLoc());
    // A call without storage has no users that need its result.
    if (UniformStorage.count(I) || WideStorage.count(I))
      setVectorValue(NewCall, I, Size, ResPt);
    // The old call releases its operands but stays in place until run erases it. A later wide call
    // may take it as an argument and look up its storage by this pointer.
    I->dropAllReferences();
    ToErase.push_back(I);
  }
  return Ok;
}
