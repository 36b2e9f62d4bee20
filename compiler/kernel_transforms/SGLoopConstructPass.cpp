//===- SGLoopConstructPass.cpp - Lane loops of emulated sub-groups --------===//

#include "SGLoopConstructPass.h"

#include "OptimizationDiagInfo.h"
#include "SGSizeAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/Analysis/VectorUtils.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Operator.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/PromoteMemToReg.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <algorithm>
#include <memory>
#include <optional>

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
  promoteWideSlots();
  mergeStraightBlocks();
  updateMetadata(M);
  return true;
}

// Splitting at every sync point and closing each region leaves chains of
// blocks that only branch to the next, five or so per sub-group call; every
// later pass would go over them until the CFG is simplified after inlining.
// The barrier passes split again at the sync points that remain.
void SGLoopConstructPass::mergeStraightBlocks() {
  for (Function *F : FunctionsToEmulate) {
    DominatorTree DT(*F);
    LoopInfo LI(DT);
    // The lane loops and the blocks that enter them keep their shape.
    auto entersLoop = [&LI](BasicBlock &BB) {
      return any_of(successors(&BB), [&](BasicBlock *S) { return LI.isLoopHeader(S); });
    };
    SmallVector<BasicBlock *, 64> Blocks;
    for (BasicBlock &BB : *F)
      if (&BB != &F->getEntryBlock() && !LI.getLoopFor(&BB) && !entersLoop(BB))
        Blocks.push_back(&BB);
    for (BasicBlock *BB : Blocks)
      MergeBlockIntoPredecessor(BB);
  }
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

  SmallPtrSet<Function *, 8> SingleExit;
  for (auto &[F, Barriers] : FuncBarriers)
    if (createSingleExitLoops(F))
      SingleExit.insert(F);

  for (auto &[I, Id] : SyncIds) {
    BasicBlock *Prev = SplitPreds[I->getParent()];
    auto [LId, Src] = FuncAllocas[I->getFunction()];
    IRBuilder<> Builder(Prev->getTerminator());
    if (SGHelper::isDummyBarrier(I)) {
      Builder.CreateStore(ConstantInt::get(I32, 0), LId);
      Builder.CreateStore(ConstantInt::get(I32, Id), Src);
      continue;
    }
    if (SingleExit.contains(I->getFunction()))
      continue;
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

namespace {

/// Asks the loop vectoriser for the lanes of a loop at once, one lane per
/// element of the smallest emulated size, without interleaving.
MDNode *laneLoopHints(LLVMContext &Ctx, const SGSizeInfo::SizeSet &Sizes) {
  IntegerType *I32 = Type::getInt32Ty(Ctx);
  unsigned Width = Sizes.empty() ? 1 : *Sizes.begin();
  Metadata *Hints[] = {
      nullptr,
      MDNode::get(Ctx, {MDString::get(Ctx, "llvm.loop.vectorize.enable"),
                        ConstantAsMetadata::get(ConstantInt::getTrue(Ctx))}),
      MDNode::get(Ctx, {MDString::get(Ctx, "llvm.loop.vectorize.width"),
                        ConstantAsMetadata::get(ConstantInt::get(I32, Width))}),
      MDNode::get(Ctx, {MDString::get(Ctx, "llvm.loop.interleave.count"),
                        ConstantAsMetadata::get(ConstantInt::get(I32, 1))})};
  MDNode *Loop = MDNode::getDistinct(Ctx, Hints);
  Loop->replaceOperandWith(0, Loop);
  return Loop;
}

/// For each block of a region (its header first), the blocks of the region
/// that come before it on every way from the header, as bits in the order
/// of `Blocks`.
DenseMap<BasicBlock *, BitVector> regionDominators(ArrayRef<BasicBlock *> Blocks) {
  DenseMap<BasicBlock *, unsigned> Index;
  for (unsigned K = 0; K < Blocks.size(); ++K)
    Index[Blocks[K]] = K;
  DenseMap<BasicBlock *, BitVector> Dom;
  for (unsigned K = 0; K < Blocks.size(); ++K) {
    Dom[Blocks[K]] = BitVector(Blocks.size(), K != 0);
    if (K == 0)
      Dom[Blocks[K]].set(0);
  }
  for (bool Changed = true; Changed;) {
    Changed = false;
    for (unsigned K = 1; K < Blocks.size(); ++K) {
      BitVector New(Blocks.size(), true);
      for (BasicBlock *P : predecessors(Blocks[K]))
        if (auto It = Index.find(P); It != Index.end())
          New &= Dom[P];
      New.set(K);
      if (New != Dom[Blocks[K]]) {
        Dom[Blocks[K]] = std::move(New);
        Changed = true;
      }
    }
  }
  return Dom;
}

/// Tells alias analysis that the function's stack objects (the lane slots
/// among them) and its global, constant and local memory never overlap,
/// which OpenCL's address spaces guarantee: a lane loop's accesses need no
/// overlap checks to run as vectors.
void markPrivateApart(Function &F) {
  LLVMContext &Ctx = F.getContext();
  MDBuilder MDB(Ctx);
  MDNode *Domain = MDB.createAnonymousAliasScopeDomain("sg.lanes");
  MDNode *Scope = MDB.createAnonymousAliasScope(Domain, "sg.private");
  MDNode *Scopes = MDNode::get(Ctx, {Scope});
  for (Instruction &I : instructions(F)) {
    Value *Ptr = getLoadStorePointerOperand(&I);
    if (!Ptr)
      continue;
    unsigned AS = Ptr->getType()->getPointerAddressSpace();
    if (AS == 0 && isa<AllocaInst>(getUnderlyingObject(Ptr)))
      I.setMetadata(LLVMContext::MD_alias_scope,
                    MDNode::concatenate(I.getMetadata(LLVMContext::MD_alias_scope), Scopes));
    else if (AS == 1 || AS == 2 || AS == 3)
      I.setMetadata(LLVMContext::MD_noalias,
                    MDNode::concatenate(I.getMetadata(LLVMContext::MD_noalias), Scopes));
  }
}

/// The lane of a get_sub_group_local_id call, possibly widened.
bool isLaneId(const Value *V, const Function *LaneId) {
  if (isa<ZExtInst>(V) || isa<SExtInst>(V))
    V = cast<CastInst>(V)->getOperand(0);
  auto *Call = dyn_cast<CallInst>(V);
  return LaneId && Call && Call->getCalledOperand() == LaneId;
}

/// The alias and type information of memory access `From` on `To`, which
/// replaces it.
void copyAccessMetadata(Instruction &To, const Instruction &From) {
  To.copyMetadata(From, {LLVMContext::MD_alias_scope, LLVMContext::MD_noalias,
                         LLVMContext::MD_tbaa});
}

/// A stack access of a lane: the object, and the byte offset of lane l's
/// place as Offset + l * Stride.
struct LaneAccess {
  AllocaInst *Object;
  int64_t Offset;
  int64_t Stride;
};

/// `Ptr` as a lane access: constant offsets and the lane times a constant
/// on a private stack object; nothing else.
std::optional<LaneAccess> laneAccess(const Value *Ptr, const Function *LaneId,
                                     const DataLayout &DL) {
  if (Ptr->getType()->getPointerAddressSpace() != 0)
    return std::nullopt;
  const unsigned Bits = DL.getIndexTypeSizeInBits(Ptr->getType());
  APInt Offset(Bits, 0), Stride(Bits, 0);
  const Value *Lane = nullptr;
  while (auto *GEP = dyn_cast<GEPOperator>(Ptr)) {
    SmallMapVector<Value *, APInt, 4> Variables;
    APInt Constant(Bits, 0);
    if (!GEP->collectOffset(DL, Bits, Variables, Constant))
      return std::nullopt;
    Offset += Constant;
    for (auto &[V, Scale] : Variables) {
      const Value *Base = isa<CastInst>(V) ? cast<CastInst>(V)->getOperand(0) : V;
      if (!isLaneId(V, LaneId) || (Lane && Lane != Base))
        return std::nullopt;
      Lane = Base;
      Stride += Scale;
    }
    Ptr = GEP->getPointerOperand();
  }
  auto *Object = dyn_cast<AllocaInst>(const_cast<Value *>(Ptr));
  if (!Object || Offset.getSignificantBits() > 32 || Stride.getSignificantBits() > 32)
    return std::nullopt;
  return LaneAccess{Object, Offset.getSExtValue(), Stride.getSExtValue()};
}

/// Whether an access of `Size` bytes stays inside its object for every lane
/// below `Lanes`; with `OwnPlace`, also that no two lanes share a byte.
bool fitsEveryLane(const LaneAccess &A, uint64_t Size, unsigned Lanes, bool OwnPlace,
                   const DataLayout &DL) {
  std::optional<TypeSize> Bytes = A.Object->getAllocationSize(DL);
  if (!Bytes || Bytes->isScalable())
    return false;
  const int64_t Last = A.Offset + A.Stride * int64_t(Lanes - 1);
  const uint64_t Step = A.Stride < 0 ? uint64_t(-A.Stride) : uint64_t(A.Stride);
  if (OwnPlace && Step < Size)
    return false;
  return std::min(A.Offset, Last) >= 0 &&
         uint64_t(std::max(A.Offset, Last)) + Size <= Bytes->getFixedValue();
}

/// The work-item built-ins a region may call for every lane.
struct LaneBuiltins {
  explicit LaneBuiltins(const Module &M)
      : LaneId(M.getFunction(CompilationUtils::mangledGetSubGroupLocalId())),
        Size(M.getFunction(CompilationUtils::mangledGetSubGroupSize())),
        GlobalId(M.getFunction(CompilationUtils::mangledGetGID())),
        LocalId(M.getFunction(CompilationUtils::mangledGetLID())) {
    using namespace CompilationUtils;
    for (const std::string &Name :
         {mangledGetGlobalSize(), mangledGetLocalSize(), mangledGetEnqueuedLocalSize(),
          mangledGetGroupID(), mangledGetNumGroups(), mangledGetGlobalOffset(),
          mangledGetMaxSubGroupSize(), mangledNumSubGroups(), mangledGetSubGroupId(),
          mangledEnqueuedNumSubGroups()})
      if (const Function *F = M.getFunction(Name))
        SameForAll.insert(F);
  }
  bool isSize(const Instruction &I) const {
    auto *Call = dyn_cast<CallInst>(&I);
    return Size && Call && Call->getCalledOperand() == Size;
  }
  /// A get_global_id or get_local_id call of a constant dimension, or a
  /// query whose answer is the same for every lane of a sub-group (sizes,
  /// group ids, offsets, the sub-group's id and counts).
  bool isWorkItemId(const Instruction &I) const {
    auto *Call = dyn_cast<CallInst>(&I);
    if (!Call || !all_of(Call->args(), [](const Use &A) { return isa<Constant>(A.get()); }))
      return false;
    const Value *Callee = Call->getCalledOperand();
    if (isId(Callee))
      return Call->arg_size() == 1 && isa<ConstantInt>(Call->getArgOperand(0));
    return SameForAll.contains(dyn_cast<Function>(Callee));
  }
  /// Such a call of dimension 0, which the lane is added to later: lane l's
  /// id is the call's value plus l.
  bool isLaneWorkItemId(const Instruction &I) const {
    auto *Call = dyn_cast<CallInst>(&I);
    if (!Call || Call->arg_size() != 1)
      return false;
    auto *Dim = dyn_cast<ConstantInt>(Call->getArgOperand(0));
    return isId(Call->getCalledOperand()) && Dim && Dim->isZero();
  }
  /// get_global_id or get_local_id.
  bool isId(const Value *Callee) const {
    return (GlobalId && Callee == GlobalId) || (LocalId && Callee == LocalId);
  }
  const Function *LaneId;
  const Function *Size;
  const Function *GlobalId;
  const Function *LocalId;
  SmallPtrSet<const Function *, 16> SameForAll;
};

/// Global, constant and local memory: what a masked vector access may reach
/// for the sub-group's own lanes.
bool isSharedMemory(const Value *Ptr) {
  const unsigned AS = Ptr->getType()->getPointerAddressSpace();
  return AS == 1 || AS == 2 || AS == 3;
}

/// How the lanes of a region may run.
enum class LaneRun {
  /// One after another, the sub-group's own lanes (a lane loop).
  Apart,
  /// Every lane of the emulated size, those past a short sub-group's end
  /// included: straight-line code that cannot trap, reads only stack
  /// objects, writes only each lane's own place in them and defines nothing
  /// used past the region (there the last lane's value would be seen). Its
  /// lane loop has the emulated size as trip count, which the loop vectoriser
  /// turns into vector code with no remainder loop; the extra lanes' places
  /// are never read but by the masked sub-group calls, which leave them out.
  Every,
  /// As `Every`, but the region also reads or writes global, constant or
  /// local memory or asks for the work-item ids: it can run only as vector
  /// code whose accesses of that memory leave out the lanes past the
  /// sub-group's end (see `RegionWidener`).
  Masked,
};

LaneRun laneRun(ArrayRef<BasicBlock *> Blocks, unsigned Lanes, const LaneBuiltins &Builtins,
                const DataLayout &DL) {
  SmallPtrSet<BasicBlock *, 8> InRegion(Blocks.begin(), Blocks.end());
  bool NeedsMask = false;
  for (BasicBlock *X : Blocks)
    for (Instruction &I : *X) {
      if (any_of(I.users(), [&](const User *U) {
            return !InRegion.contains(cast<Instruction>(U)->getParent());
          }))
        return LaneRun::Apart;
      if (auto *Branch = dyn_cast<BranchInst>(&I)) {
        if (Branch->isConditional())
          return LaneRun::Apart;
        continue;
      }
      if (SGHelper::isSyncCall(&I) || I.isLifetimeStartOrEnd() ||
          isLaneId(&I, Builtins.LaneId) || Builtins.isSize(I))
        continue;
      if (Builtins.isWorkItemId(I)) {
        NeedsMask = true;
        continue;
      }
      if (isa<LoadInst>(I) || isa<StoreInst>(I)) {
        const Value *Ptr = getLoadStorePointerOperand(&I);
        const bool Simple = isa<LoadInst>(I) ? cast<LoadInst>(I).isSimple()
                                             : cast<StoreInst>(I).isSimple();
        if (Simple && isSharedMemory(Ptr)) {
          NeedsMask = true;
          continue;
        }
        std::optional<LaneAccess> A = laneAccess(Ptr, Builtins.LaneId, DL);
        if (!Simple || !A ||
            !fitsEveryLane(*A, DL.getTypeStoreSize(getLoadStoreType(&I)), Lanes,
                           /*OwnPlace=*/isa<StoreInst>(I), DL))
          return LaneRun::Apart;
        continue;
      }
      if (isa<PHINode>(I) || !isSafeToSpeculativelyExecute(&I))
        return LaneRun::Apart;
    }
  return NeedsMask ? LaneRun::Masked : LaneRun::Every;
}

/// Rewrites a region that every lane may run (see `LaneRun`) as one
/// pass of vector code, lane l in element l, so that it needs no lane loop:
/// when every value that varies by lane is a scalar built by an operation
/// that has a vector form, and every object the lanes write or read per lane
/// is accessed as consecutive elements, one per lane, at one place. Such objects then hold whole
/// vectors, which promotion keeps in registers. Values that are the same
/// for every lane stay scalar and are computed once.
///
/// Given the sub-group's size (`SubGroupSize` makes the call before an
/// instruction), a region may also access global, constant and local memory
/// at addresses that vary by lane: as masked gathers and scatters of the
/// sub-group's own lanes. Such memory at
/// one address for all lanes is read once, and written once when every lane
/// writes the same value. The ids of dimension 0 then vary by lane too.
class RegionWidener {
public:
  RegionWidener(ArrayRef<BasicBlock *> Blocks, unsigned Lanes, const LaneBuiltins &Builtins,
                const DataLayout &DL,
                function_ref<Value *(Instruction *)> SubGroupSize = nullptr)
      : Blocks(Blocks), Lanes(Lanes), DL(DL), Builtins(Builtins), SubGroupSize(SubGroupSize) {}

  bool widen() {
    if (!analyse())
      return false;
    rewrite();
    return true;
  }

  /// The gathers and scatters `widen` made (those it later found unused are
  /// gone).
  ArrayRef<WeakVH> maskedAccesses() const { return MaskedAccesses; }

private:
  static bool isLaneScalar(Type *T) {
    return T->isIntegerTy() || T->isFloatingPointTy() || T->isPointerTy();
  }

  bool varies(const Value *V) const {
    auto *I = dyn_cast<Instruction>(V);
    return I && Varying.contains(I);
  }

  /// An intrinsic that works element by element on operands of its result's
  /// type (fmuladd, fabs, the minima and maxima, ...).
  static bool isElementwise(const Instruction &I) {
    auto *Call = dyn_cast<IntrinsicInst>(&I);
    return Call && isTriviallyVectorizable(Call->getIntrinsicID()) &&
           all_of(Call->args(), [&](const Use &A) { return A->getType() == I.getType(); });
  }

  /// Whether every lane may load or store a `T` in one element of a vector.
  bool fillsBytes(Type *T) const {
    return isLaneScalar(T) && DL.getTypeSizeInBits(T) == 8 * DL.getTypeAllocSize(T);
  }

  /// A load or store of global, constant or local memory.
  bool analyseShared(Instruction &I) {
    Value *Ptr = getLoadStorePointerOperand(&I);
    if (!varies(Ptr)) {
      // One place for all lanes: read once; written once, and only with
      // one value.
      if (auto *Store = dyn_cast<StoreInst>(&I))
        return !varies(Store->getValueOperand());
      return true;
    }
    Type *T = getLoadStoreType(&I);
    if (!fillsBytes(T))
      return false;
    Masked.insert(&I);
    if (isa<LoadInst>(I))
      Varying.insert(&I);
    return true;
  }

  bool analyse() {
    // Per object: its per-lane place (offset, type), or none when the lanes
    // only read one shared place of it.
    DenseMap<AllocaInst *, std::pair<int64_t, Type *>> Rows;
    SmallPtrSet<AllocaInst *, 8> Shared;
    for (BasicBlock *X : Blocks)
      for (Instruction &I : *X) {
        if (I.isTerminator() || SGHelper::isSyncCall(&I) || I.isLifetimeStartOrEnd() ||
            Builtins.isSize(I))
          continue;
        if ((isLaneId(&I, Builtins.LaneId) && !isa<CastInst>(I)) ||
            (SubGroupSize && Builtins.isLaneWorkItemId(I))) {
          Varying.insert(&I);
          continue;
        }
        if (Builtins.isWorkItemId(I)) {
          // The other dimensions are the same for all lanes.
          if (!SubGroupSize)
            return false;
          continue;
        }
        if ((isa<LoadInst>(I) || isa<StoreInst>(I)) && SubGroupSize &&
            isSharedMemory(getLoadStorePointerOperand(&I))) {
          if (!analyseShared(I))
            return false;
          continue;
        }
        if (isa<LoadInst>(I) || isa<StoreInst>(I)) {
          Type *T = getLoadStoreType(&I);
          std::optional<LaneAccess> Access =
              laneAccess(getLoadStorePointerOperand(&I), Builtins.LaneId, DL);
          if (!Access)
            return false;
          const LaneAccess &A = *Access;
          Accesses[&I] = A;
          if (A.Stride == 0) {
            // A place all lanes read (a stored one has failed the region
            // test): a uniform load.
            if (Rows.count(A.Object))
              return false;
            Shared.insert(A.Object);
            continue;
          }
          // A row of S elements in memory is one vector only for types that
          // fill their bytes (an i1 vector packs bits).
          if (!fillsBytes(T) || uint64_t(A.Stride) != DL.getTypeAllocSize(T) ||
              Shared.contains(A.Object))
            return false;
          auto [It, New] = Rows.try_emplace(A.Object, A.Offset, T);
          if (!New && It->second != std::make_pair(A.Offset, T))
            return false;
          if (isa<LoadInst>(I))
            Varying.insert(&I);
          continue;
        }
        if (none_of(I.operands(), [&](const Use &U) { return varies(U.get()); }))
          continue;
        if (!isLaneScalar(I.getType()) ||
            any_of(I.operands(), [](const Use &U) { return U->getType()->isVectorTy(); }))
          return false;
        if (!isa<BinaryOperator>(I) && !isa<UnaryOperator>(I) && !isa<CastInst>(I) &&
            !isa<CmpInst>(I) && !isa<SelectInst>(I) && !isa<FreezeInst>(I) &&
            !isa<GetElementPtrInst>(I) && !isElementwise(I))
          return false;
        Varying.insert(&I);
      }
    return true;
  }

  /// The lanes of the sub-group, made once at the top of the region.
  Value *laneMask() {
    if (Mask)
      return Mask;
    BasicBlock *Header = Blocks.front();
    Instruction *At = &*Header->getFirstNonPHIIt();
    if (SGHelper::isSyncCall(At))
      At = At->getNextNode();
    IRBuilder<> Builder(At);
    Builder.SetCurrentDebugLocation(At->getDebugLoc());
    // The form of the masks the sub-group calls get, so that one serves all:
    // lanes compared as i32 (a sub-group has at most 64), one compare in a
    // register where i64 lanes take two and their join.
    Mask = LoopUtils::generateRemainderMaskBits(Lanes, SubGroupSize(At), Builder,
                                                Header->getModule(), "lane.mask",
                                                Builder.getInt32Ty());
    return Mask;
  }

  /// A masked access of the lanes' own addresses in shared memory (a
  /// gather or scatter; consecutive ones become loads and stores once the
  /// lane slots are values, see `loadConsecutiveLanes`).
  Value *widenShared(Instruction &I, IRBuilder<> &Builder) {
    Value *Addresses = Wide[getLoadStorePointerOperand(&I)];
    const Align Alignment = getLoadStoreAlignment(&I);
    Instruction *Access;
    if (isa<LoadInst>(I)) {
      // The lanes past the end read zero, not poison: the masked sub-group
      // calls leave them out, and nothing else may see them.
      auto *VT = FixedVectorType::get(I.getType(), Lanes);
      Access = Builder.CreateMaskedGather(VT, Addresses, Alignment, laneMask(),
                                          Constant::getNullValue(VT));
    } else {
      Value *Stored = vectorOf(cast<StoreInst>(I).getValueOperand(), Builder);
      Access = Builder.CreateMaskedScatter(Stored, Addresses, Alignment, laneMask());
    }
    copyAccessMetadata(*Access, I);
    MaskedAccesses.push_back(Access);
    return Access;
  }

  Value *vectorOf(Value *V, IRBuilder<> &Builder) {
    if (auto It = Wide.find(V); It != Wide.end())
      return It->second;
    return Builder.CreateVectorSplat(Lanes, V);
  }

  /// Where the row of the lanes that `I` loads or stores starts.
  Value *rowAddress(Instruction &I, IRBuilder<> &Builder) {
    const LaneAccess &A = Accesses.find(&I)->second;
    return A.Offset ? Builder.CreateConstInBoundsGEP1_64(Builder.getInt8Ty(), A.Object, A.Offset)
                    : static_cast<Value *>(A.Object);
  }

  Value *widenOne(Instruction &I, IRBuilder<> &Builder) {
    if (Masked.contains(&I))
      return widenShared(I, Builder);
    if (auto *Load = dyn_cast<LoadInst>(&I)) {
      LoadInst *Row = Builder.CreateAlignedLoad(VectorType::get(I.getType(), Lanes, false),
                                                rowAddress(I, Builder),
                                                Load->getAlign());
      copyAccessMetadata(*Row, I);
      return Row;
    }
    if (auto *Call = dyn_cast<IntrinsicInst>(&I)) {
      SmallVector<Value *, 3> Args;
      for (Use &A : Call->args())
        Args.push_back(vectorOf(A.get(), Builder));
      return Builder.CreateIntrinsic(Call->getIntrinsicID(),
                                     {FixedVectorType::get(I.getType(), Lanes)}, Args);
    }
    if (isa<CallInst>(I)) // The lane id: element l holds l.
      return Builder.CreateStepVector(FixedVectorType::get(I.getType(), Lanes));
    auto Op = [&](unsigned K) { return vectorOf(I.getOperand(K), Builder); };
    Value *V = nullptr;
    if (auto *Bin = dyn_cast<BinaryOperator>(&I))
      V = Builder.CreateBinOp(Bin->getOpcode(), Op(0), Op(1));
    else if (auto *Un = dyn_cast<UnaryOperator>(&I))
      V = Builder.CreateUnOp(Un->getOpcode(), Op(0));
    else if (auto *Cast = dyn_cast<CastInst>(&I))
      V = Builder.CreateCast(Cast->getOpcode(), Op(0),
                             VectorType::get(I.getType(), Lanes, false));
    else if (auto *Cmp = dyn_cast<CmpInst>(&I))
      V = Builder.CreateCmp(Cmp->getPredicate(), Op(0), Op(1));
    else if (auto *Sel = dyn_cast<SelectInst>(&I))
      V = Builder.CreateSelect(varies(Sel->getCondition()) ? Op(0) : Sel->getCondition(), Op(1),
                               Op(2));
    else if (isa<FreezeInst>(I))
      V = Builder.CreateFreeze(Op(0));
    else {
      auto *GEP = cast<GetElementPtrInst>(&I);
      SmallVector<Value *, 4> Indices;
      for (Use &U : GEP->indices())
        Indices.push_back(varies(U.get()) ? Wide[U.get()] : U.get());
      Value *Base = GEP->getPointerOperand();
      V = Builder.CreateGEP(GEP->getSourceElementType(), varies(Base) ? Wide[Base] : Base,
                            Indices, "", GEP->getNoWrapFlags());
    }
    if (auto *New = dyn_cast<Instruction>(V))
      New->copyIRFlags(&I);
    return V;
  }

  void rewrite() {
    SmallVector<Instruction *, 32> Dead;
    for (BasicBlock *X : Blocks)
      for (Instruction &I : *X) {
        auto *Store = dyn_cast<StoreInst>(&I);
        const bool SharedStore = Store && Masked.contains(Store);
        auto Access = Store ? Accesses.find(Store) : Accesses.end();
        const bool PerLane = Access != Accesses.end() && Access->second.Stride != 0;
        if (!Varying.contains(&I) && !PerLane && !SharedStore)
          continue;
        if (Builtins.isLaneWorkItemId(I)) {
          // The call stays: it gives lane 0's id once the lane is added.
          IRBuilder<> After(I.getNextNode());
          After.SetCurrentDebugLocation(I.getDebugLoc());
          Wide[&I] = After.CreateAdd(After.CreateVectorSplat(Lanes, &I),
                                     After.CreateStepVector(FixedVectorType::get(I.getType(), Lanes)),
                                     I.getName() + ".lanes");
          continue;
        }
        IRBuilder<> Builder(&I);
        Builder.SetCurrentDebugLocation(I.getDebugLoc());
        if (SharedStore) {
          widenShared(I, Builder);
        } else if (PerLane) {
          StoreInst *Row = Builder.CreateAlignedStore(
              vectorOf(Store->getValueOperand(), Builder),
              rowAddress(I, Builder), Store->getAlign());
          copyAccessMetadata(*Row, I);
        } else {
          Value *V = widenOne(I, Builder);
          Wide[&I] = V;
          // Lane ids and what follows from them alone fold to constants.
          if (auto *New = dyn_cast<Instruction>(V)) {
            New->takeName(&I);
            Made.push_back(New);
          }
        }
        Dead.push_back(&I);
      }
    for (Instruction *I : reverse(Dead)) {
      I->replaceAllUsesWith(PoisonValue::get(I->getType()));
      I->eraseFromParent();
    }
    // Vector forms only the scalar addresses used (the loads and stores now
    // address their rows directly) would keep the rows from promotion.
    for (Instruction *I : reverse(Made))
      if (I->use_empty())
        I->eraseFromParent();
  }

  ArrayRef<BasicBlock *> Blocks;
  const unsigned Lanes;
  const DataLayout &DL;
  const LaneBuiltins &Builtins;
  function_ref<Value *(Instruction *)> SubGroupSize;
  /// The lane access of every load and store of the region's stack objects.
  DenseMap<Instruction *, LaneAccess> Accesses;
  /// The loads and stores of shared memory at addresses that vary by lane.
  SmallPtrSet<Instruction *, 8> Masked;
  SmallVector<WeakVH, 8> MaskedAccesses;
  Value *Mask = nullptr;
  SmallPtrSet<Instruction *, 32> Varying;
  DenseMap<Value *, Value *> Wide;
  SmallVector<Instruction *, 32> Made;
};

} // namespace

bool SGLoopConstructPass::createSingleExitLoops(Function *F) {
  // A region: the blocks reached from its sync point without passing
  // another, and the barriers that end it.
  struct Region {
    Instruction *Source;
    SmallVector<BasicBlock *, 8> Blocks;
    SetVector<Instruction *> Exits;
  };
  SmallVector<Region, 8> Regions;
  for (auto &[I, Id] : SyncIds) {
    if (I->getFunction() != F)
      continue;
    Region R{I, {}, {}};
    bool Open = false;
    SmallPtrSet<BasicBlock *, 16> Seen{I->getParent()};
    SmallVector<BasicBlock *, 16> Work{I->getParent()};
    while (!Work.empty()) {
      BasicBlock *X = Work.pop_back_val();
      R.Blocks.push_back(X);
      if (succ_empty(X))
        Open = true;
      for (BasicBlock *S : successors(X)) {
        Instruction *Head = &S->front();
        if (SGHelper::isSyncCall(Head)) {
          if (SGHelper::isDummyBarrier(Head) || !SyncIds.count(Head))
            Open = true;
          else
            R.Exits.insert(Head);
        } else if (Seen.insert(S).second) {
          Work.push_back(S);
        }
      }
    }
    // Code that reaches no barrier runs once, outside any lane loop.
    if (R.Exits.empty())
      continue;
    // A region that also leaves through a return or into another region
    // without a barrier keeps the dispatching form.
    if (Open)
      return false;
    Regions.push_back(std::move(R));
  }
  if (Regions.empty())
    return false;

  // Blocks reached from several sync points get one copy per region, and a
  // lane's pass through a region starts again at its header: a value of a
  // region block may be used only where its definition comes first on every
  // way from the header through the region, or, outside the regions, when
  // its region is the only one leading to the one barrier it ends at.
  DenseMap<BasicBlock *, SmallVector<unsigned, 2>> In;
  for (unsigned R = 0; R < Regions.size(); ++R)
    for (BasicBlock *X : Regions[R].Blocks)
      In[X].push_back(R);
  SmallVector<DenseMap<BasicBlock *, BitVector>, 8> Dominators(Regions.size());
  for (unsigned R = 0; R < Regions.size(); ++R)
    Dominators[R] = regionDominators(Regions[R].Blocks);
  DenseMap<Instruction *, unsigned> Entering;
  for (Region &R : Regions)
    for (Instruction *B : R.Exits)
      ++Entering[B];
  auto Dominates = [&](unsigned R, BasicBlock *Def, BasicBlock *At) {
    const SmallVector<BasicBlock *, 8> &Blocks = Regions[R].Blocks;
    unsigned Index = std::find(Blocks.begin(), Blocks.end(), Def) - Blocks.begin();
    return Dominators[R].lookup(At).test(Index);
  };
  for (auto &[X, Rs] : In)
    for (Instruction &Def : *X)
      for (Use &U : Def.uses()) {
        auto *User = cast<Instruction>(U.getUser());
        BasicBlock *At = User->getParent();
        if (auto *Phi = dyn_cast<PHINode>(User))
          At = Phi->getIncomingBlock(U);
        auto It = In.find(At);
        if (It == In.end()) {
          if (Rs.size() != 1 || Regions[Rs[0]].Exits.size() != 1 ||
              Entering[Regions[Rs[0]].Exits.front()] != 1)
            return false;
          continue;
        }
        for (unsigned R : It->second)
          if (!is_contained(Rs, R) || !Dominates(R, X, At))
            return false;
      }

  DenseMap<BasicBlock *, unsigned> Owner;
  for (unsigned R = 0; R < Regions.size(); ++R)
    for (BasicBlock *X : Regions[R].Blocks)
      Owner.try_emplace(X, R);
  // Every copy is taken from the blocks as they were before any region's
  // blocks were remapped: a copy of a block that another region had already
  // pointed at its own copies would keep those references.
  SmallVector<std::unique_ptr<ValueToValueMapTy>, 8> VMaps;
  for (unsigned R = 0; R < Regions.size(); ++R) {
    VMaps.push_back(std::make_unique<ValueToValueMapTy>());
    ValueToValueMapTy &VMap = *VMaps.back();
    for (BasicBlock *&X : Regions[R].Blocks)
      if (Owner[X] != R) {
        BasicBlock *Copy = CloneBasicBlock(X, VMap, ".sg", F);
        VMap[X] = Copy;
        X = Copy;
      }
  }
  // The region's own blocks, copies and originals, now refer to the
  // region's copies.
  for (unsigned R = 0; R < Regions.size(); ++R) {
    ValueToValueMapTy &VMap = *VMaps[R];
    if (VMap.empty())
      continue;
    for (BasicBlock *X : Regions[R].Blocks)
      for (Instruction &Inst : *X) {
        RemapInstruction(&Inst, VMap, RF_NoModuleLevelChanges | RF_IgnoreMissingLocals);
        RemapDbgRecordRange(F->getParent(), Inst.getDbgRecordRange(), VMap,
                            RF_NoModuleLevelChanges | RF_IgnoreMissingLocals);
      }
  }
  for (Region &R : Regions)
    for (BasicBlock *X : R.Blocks) {
      SmallPtrSet<BasicBlock *, 4> Preds(pred_begin(X), pred_end(X));
      for (PHINode &Phi : X->phis())
        Phi.removeIncomingValueIf(
            [&](unsigned K) { return !Preds.contains(Phi.getIncomingBlock(K)); },
            /*DeletePHIIfEmpty=*/false);
    }

  // One latch per region: the barrier a lane reached picks the way out
  // once the last lane is done, so the lane loop has one exit.
  LLVMContext &Ctx = F->getContext();
  IntegerType *I32 = Type::getInt32Ty(Ctx);
  auto [LId, Src] = FuncAllocas[F];
  DenseMap<Instruction *, BasicBlock *> Entries;
  auto EntryOf = [&](Instruction *B) {
    BasicBlock *&Entry = Entries[B];
    if (!Entry) {
      Entry = BasicBlock::Create(Ctx, "sg.loop.exit.", F, B->getParent());
      IRBuilder<> AtEntry(Entry);
      AtEntry.CreateStore(ConstantInt::get(I32, 0), LId);
      AtEntry.CreateStore(ConstantInt::get(I32, SyncIds[B]), Src);
      AtEntry.CreateBr(B->getParent());
    }
    return Entry;
  };
  const SGSizeInfo::SizeSet &Sizes = SizeInfo->getEmuSizes(F);
  const LaneBuiltins Builtins(*F->getParent());
  const DataLayout &DL = F->getDataLayout();
  auto SubGroupSize = [&](Instruction *Before) -> Value * {
    return Helper.createGetSubGroupSize(Before);
  };
  for (Region &R : Regions) {
    const LaneRun Run =
        Sizes.size() == 1 ? laneRun(R.Blocks, *Sizes.begin(), Builtins, DL) : LaneRun::Apart;
    // Without debug information, whose per-lane variables need the lanes
    // apart, such a region becomes vector code and needs no lane loop; so
    // does one that also reaches shared memory, its accesses masked to the
    // sub-group's lanes.
    std::optional<RegionWidener> Widener;
    if (Run != LaneRun::Apart && !F->getSubprogram())
      Widener.emplace(R.Blocks, *Sizes.begin(), Builtins, DL,
                      Run == LaneRun::Masked ? function_ref<Value *(Instruction *)>(SubGroupSize)
                                             : nullptr);
    if (Widener && Widener->widen()) {
      append_range(WidenedFunctions[F], Widener->maskedAccesses());
      for (BasicBlock *X : R.Blocks) {
        Instruction *Term = X->getTerminator();
        for (unsigned S = 0; S < Term->getNumSuccessors(); ++S)
          if (Instruction *Head = &Term->getSuccessor(S)->front(); R.Exits.contains(Head))
            Term->setSuccessor(S, EntryOf(Head));
      }
      continue;
    }
    BasicBlock *Header = R.Source->getParent();
    Header->setName("sg.loop.header.");
    BasicBlock *Latch = BasicBlock::Create(Ctx, "sg.loop.latch.", F, R.Exits.front()->getParent());
    IRBuilder<> AtLatch(Latch);
    AtLatch.SetCurrentDebugLocation(R.Exits.front()->getDebugLoc());
    PHINode *Dest = R.Exits.size() > 1 ? AtLatch.CreatePHI(I32, 2, "sg.loop.dest.") : nullptr;
    LoadInst *Lane = AtLatch.CreateLoad(I32, LId, "sg.lid.");
    Value *Next = AtLatch.CreateAdd(Lane, ConstantInt::get(I32, 1), "sg.lid.inc.",
                                    /*HasNUW=*/true, /*HasNSW=*/true);
    AtLatch.CreateStore(Next, LId);
    Value *Size = Run == LaneRun::Every ? static_cast<Value *>(ConstantInt::get(I32, *Sizes.begin()))
                            : Helper.createGetSubGroupSize(Lane);
    BasicBlock *Out = EntryOf(R.Exits.front());
    if (Dest) {
      Out = BasicBlock::Create(Ctx, "sg.loop.dispatch.", F, R.Exits.front()->getParent());
      IRBuilder<> AtOut(Out);
      AtOut.SetCurrentDebugLocation(R.Exits.front()->getDebugLoc());
      SwitchInst *Switch = AtOut.CreateSwitch(Dest, EntryOf(R.Exits.front()), R.Exits.size() - 1);
      for (Instruction *B : drop_begin(R.Exits))
        Switch->addCase(ConstantInt::get(I32, SyncIds[B]), EntryOf(B));
    }
    BranchInst *Back = AtLatch.CreateCondBr(AtLatch.CreateICmpNE(Next, Size), Header, Out);
    Back->setMetadata(LLVMContext::MD_loop, laneLoopHints(Ctx, Sizes));
    for (BasicBlock *X : R.Blocks) {
      Instruction *Term = X->getTerminator();
      for (unsigned S = 0; S < Term->getNumSuccessors(); ++S) {
        Instruction *Head = &Term->getSuccessor(S)->front();
        if (!R.Exits.contains(Head))
          continue;
        Term->setSuccessor(S, Latch);
        if (Dest)
          Dest->addIncoming(ConstantInt::get(I32, SyncIds[Head]), X);
      }
    }
  }
  markPrivateApart(*F);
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

namespace {

/// Whether element l of integer vector `V` is element 0's plus l.
bool stepsByOne(const Value *V) {
  if (auto *C = dyn_cast<ConstantDataVector>(V)) {
    for (unsigned L = 0; L < C->getNumElements(); ++L)
      if (C->getElementAsAPInt(L) != L)
        return false;
    return true;
  }
  auto *B = dyn_cast<BinaryOperator>(V);
  if (!B)
    return false;
  if (B->getOpcode() == Instruction::Add)
    return (stepsByOne(B->getOperand(0)) && getSplatValue(B->getOperand(1))) ||
           (getSplatValue(B->getOperand(0)) && stepsByOne(B->getOperand(1)));
  return B->getOpcode() == Instruction::Sub && stepsByOne(B->getOperand(0)) &&
         getSplatValue(B->getOperand(1));
}

/// Lane 0's address when lane l's address in `Ptrs` is lane 0's plus l
/// elements of `T`: a vector address of one base and an index that steps by
/// one element of T's size.
Value *consecutiveStart(Value *Ptrs, Type *T, Instruction *Before) {
  auto *GEP = dyn_cast<GetElementPtrInst>(Ptrs);
  if (!GEP || GEP->getNumIndices() != 1 || GEP->getPointerOperand()->getType()->isVectorTy())
    return nullptr;
  const DataLayout &DL = GEP->getDataLayout();
  Value *Index = GEP->getOperand(1);
  if (!Index->getType()->isVectorTy() ||
      !Index->getType()->getScalarType()->isIntegerTy(
          DL.getIndexSizeInBits(GEP->getPointerAddressSpace())) ||
      !GEP->getSourceElementType()->isSized() ||
      DL.getTypeAllocSize(GEP->getSourceElementType()) != DL.getTypeAllocSize(T) ||
      !stepsByOne(Index))
    return nullptr;
  IRBuilder<> Builder(Before);
  return Builder.CreateGEP(GEP->getSourceElementType(), GEP->getPointerOperand(),
                           Builder.CreateExtractElement(Index, uint64_t(0)), "",
                           GEP->getNoWrapFlags());
}

/// The masked gathers and scatters of F's widened regions (`Accesses`) whose
/// addresses are consecutive elements, as they are once the lane slots that
/// carried the addresses are values, become plain loads and stores for a
/// whole sub-group and masked ones for a short one.
void loadConsecutiveLanes(Function &F, ArrayRef<WeakVH> Accesses) {
  SmallPtrSet<const Value *, 8> Made;
  for (const WeakVH &Access : Accesses)
    if (Access)
      Made.insert(Access);
  // In the function's order, which names the blocks made for them.
  SmallVector<IntrinsicInst *, 8> InOrder;
  for (Instruction &I : instructions(F))
    if (Made.contains(&I))
      InOrder.push_back(cast<IntrinsicInst>(&I));
  for (IntrinsicInst *Call : InOrder) {
    const bool Gather = Call->getIntrinsicID() == Intrinsic::masked_gather;
    Value *Ptrs = Call->getArgOperand(Gather ? 0 : 1);
    Value *Mask = Call->getArgOperand(Gather ? 1 : 2);
    Type *VT = Gather ? Call->getType() : Call->getArgOperand(0)->getType();
    Value *Start = consecutiveStart(Ptrs, VT->getScalarType(), Call);
    if (!Start)
      continue;
    const Align Alignment = Call->getParamAlign(Gather ? 0 : 1).valueOrOne();
    auto Copy = [&](Instruction *Access) {
      copyAccessMetadata(*Access, *Call);
      return Access;
    };
    // A whole sub-group loads and stores its vector as it is: masked
    // accesses cost several times plain ones on some processors.
    IRBuilder<> Builder(Call);
    Builder.SetCurrentDebugLocation(Call->getDebugLoc());
    Value *Bits =
        Builder.CreateBitCast(Mask, Builder.getIntNTy(cast<FixedVectorType>(VT)->getNumElements()));
    Value *Whole =
        Builder.CreateICmpEQ(Bits, Constant::getAllOnesValue(Bits->getType()), "lanes.all");
    Instruction *WholeTerm, *PartTerm;
    SplitBlockAndInsertIfThenElse(Whole, Call->getIterator(), &WholeTerm, &PartTerm,
                                  MDBuilder(F.getContext()).createLikelyBranchWeights());
    WholeTerm->getParent()->setName("lanes.whole");
    PartTerm->getParent()->setName("lanes.part");
    Call->getParent()->setName("lanes.join");
    IRBuilder<> AtWhole(WholeTerm), AtPart(PartTerm);
    AtWhole.SetCurrentDebugLocation(Call->getDebugLoc());
    AtPart.SetCurrentDebugLocation(Call->getDebugLoc());
    if (Gather) {
      Instruction *All = Copy(AtWhole.CreateAlignedLoad(VT, Start, Alignment));
      Instruction *Part =
          Copy(AtPart.CreateMaskedLoad(VT, Start, Alignment, Mask, Call->getArgOperand(2)));
      IRBuilder<> AtJoin(Call);
      PHINode *Loaded = AtJoin.CreatePHI(VT, 2);
      Loaded->addIncoming(All, All->getParent());
      Loaded->addIncoming(Part, Part->getParent());
      Loaded->takeName(Call);
      Call->replaceAllUsesWith(Loaded);
    } else {
      Value *Stored = Call->getArgOperand(0);
      Copy(AtWhole.CreateAlignedStore(Stored, Start, Alignment));
      Copy(AtPart.CreateMaskedStore(Stored, Start, Alignment, Mask));
    }
    Call->eraseFromParent();
  }
}

} // namespace

void SGLoopConstructPass::promoteWideSlots() {
  for (auto &[F, MaskedAccesses] : WidenedFunctions) {
    SmallVector<AllocaInst *, 16> Promotable;
    for (Instruction &I : instructions(*F))
      if (auto *A = dyn_cast<AllocaInst>(&I); A && isAllocaPromotable(A))
        Promotable.push_back(A);
    if (!Promotable.empty()) {
      DominatorTree DT(*F);
      PromoteMemToReg(Promotable, DT);
    }
    loadConsecutiveLanes(*F, MaskedAccesses);
  }
  WidenedFunctions.clear();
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
