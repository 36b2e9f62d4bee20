//===- HIRSpecialRegions.cpp - Function-level and materialisation regions -===//
//
// A function-level region covers the whole function so that transforms
// across all loops see them together; it replaces the loop regions. A
// loop-materialisation region is one straight-line block with repeated
// adjacent loads or stores that the loop optimiser may roll into a loop; such
// regions are placed among the loop regions in control-flow order.
//
//===----------------------------------------------------------------------===//

#include "HIRGenerability.h"
#include "HIRRegionIdentification.h"

#include "OptReportOptions.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::loopopt;

// Tests whether a function or block suits a special region and adds the regions to IRRegions. Two
// pattern tests, for strided heap memory and for short loops over local arrays, and a generability
// test only answer yes or no; a separate method appends the function-level region. For
// materialisation, one method scans the blocks, matches neighbouring accesses through the helpers
// and inserts a region for each accepted block. It reads IRRegions and RegionBBlocks, so the loop
// regions must be formed before it, and it does nothing while this option is off.
static cl::opt<bool> AllowLoopMaterializationRegions(
    "hir-allow-loop-materialization-regions", cl::init(false), cl::Hidden,
    cl::desc("Option to allow formation of regions for loop materialization"));

static cl::opt<unsigned> LoopMaterializationBBSize(
    "hir-loop-materialization-bb-size", cl::init(50), cl::Hidden,
    cl::desc("Threshold for number of instructions allowed in the basic block which may be a "
             "loop materialization candidate"));

// At 10000 blocks the position is still searched for; from 10001 on, new regions go to the end of
// the list, which saves the reachability queries.
static cl::opt<unsigned> LexicalInsertionFuncSizeThreshold(
    "hir-region-lexical-insertion-func-size-threshold", cl::init(10000), cl::Hidden,
    cl::desc("Threshold for number of basic blocks allowed in the function when we try lexical "
             "insertion of materialized regions"));

namespace {

bool isReportTreeOn() {
  return OptReportOptions::getVerbosity() != 0 && OptReportOptions::shouldUseMetadataTree();
}

/// Whether `Alloc`'s memory is reached only through constant strides other
/// than the accessed element's size, and at least once so.
bool hasStridedLoadsAndStores(const CallInst *Alloc, ScalarEvolution &SE) {
  const DataLayout &DL = Alloc->getModule()->getDataLayout();
  SmallVector<const Instruction *, 16> Worklist;
  SmallPtrSet<const Instruction *, 32> Visited;
  Worklist.push_back(Alloc);
  bool FoundStrided = false;
  while (!Worklist.empty()) {
    const Instruction *P = Worklist.pop_back_val();
    // Phis can lead back to an address already seen, and this ends such cycles.
    if (!Visited.insert(P).second)
      continue;
    for (const User *U : P->users()) {
      const auto *UI = dyn_cast<Instruction>(U);
      if (!UI)
        continue;
      if (isa<GetElementPtrInst>(UI) || isSubscriptCall(UI) || isa<PHINode>(UI)) {
        Worklist.push_back(UI);
        continue;
      }
      Type *AccessTy = nullptr;
      if (const auto *Load = dyn_cast<LoadInst>(UI)) {
        AccessTy = Load->getType();
      } else if (const auto *Store = dyn_cast<StoreInst>(UI)) {
        // Once the pointer itself is stored, memory can be accessed through a reloaded copy that
        // this walk does not follow.
        if (Store->getValueOperand() == P)
          return false;
        AccessTy = Store->getValueOperand()->getType();
      } else {
        continue;
      }
      if (!SE.isSCEVable(P->getType()))
        return false;
      // The address must advance by a constant in a loop; an invariant address or a step known
      // only at run time rejects the whole allocation.
      const auto *Rec = dyn_cast<SCEVAddRecExpr>(SE.getSCEV(const_cast<Instruction *>(P)));
      if (!Rec || !Rec->isAffine())
        return false;
      const auto *Step = dyn_cast<SCEVConstant>(Rec->getStepRecurrence(SE));
      if (!Step)
        return false;
      const uint64_t Size = DL.getTypeAllocSize(AccessTy).getFixedValue();
      // A descending walk counts like an ascending one. For a 4-byte element, a step of 4 or -4
      // rejects the allocation, while 16 counts as strided.
      if (Step->getAPInt().abs() == Size)
        return false;
      FoundStrided = true;
    }
  }
  return FoundStrided;
}

// True when A lies exactly Dist bytes above B. Order matters: p+8 and p+4 match for 4, but swapped
// the difference is -4, which reads as a huge unsigned number. A difference that does not fold to
// a constant fails, and the width test keeps getZExtValue within its 64 bits.
bool haveExpectedDistance(const Value *A, const Value *B, ScalarEvolution &SE, uint64_t Dist) {
  if (!SE.isSCEVable(A->getType()) || A->getType() != B->getType())
    return false;
  const SCEV *Diff =
      SE.getMinusSCEV(SE.getSCEV(const_cast<Value *>(A)), SE.getSCEV(const_cast<Value *>(B)));
  const auto *C = dyn_cast<SCEVConstant>(Diff);
  return C && C->getAPInt().getBitWidth() <= 64 && C->getAPInt().getZExtValue() == Dist;
}

// Two uses are allowed if one instruction has both, as in x * x. A third use, a second user, a
// call or a user in another block gives null.
const Instruction *getSingleUserInSameBBlock(const Instruction *I, const BasicBlock *B) {
  const Instruction *User = nullptr;
  unsigned Uses = 0;
  for (const Use &U : I->uses()) {
    const auto *UI = cast<Instruction>(U.getUser());
    if (User && UI != User)
      return nullptr;
    User = UI;
    if (++Uses > 2)
      return nullptr;
  }
  if (!User || User->getParent() != B || isa<CallInst>(User))
    return nullptr;
  return User;
}

// The last struct or array stepped into decides. Field 1 of element i in an array of structs goes
// array, struct, scalar and gives true; element 2 of an array field goes struct, array, scalar and
// gives false.
bool isTrailingStructFieldAccess(const Value *V) {
  if (const auto *Cast = dyn_cast<BitCastOperator>(V))
    V = Cast->getOperand(0);
  const auto *GEP = dyn_cast<GEPOperator>(V);
  if (!GEP)
    return false;
  bool Answer = false;
  for (gep_type_iterator It = gep_type_begin(GEP), E = gep_type_end(GEP); It != E; ++It) {
    Type *Selected = It.getIndexedType();
    if (Selected->isStructTy())
      Answer = true;
    else if (Selected->isArrayTy())
      Answer = false;
  }
  return Answer;
}

// For stores the argument order matters, as X must write one element above Y. For other
// instructions the operands are not compared, so a match shows likeness, not equal work.
bool sameShape(const Instruction *X, const Instruction *Y, ScalarEvolution &SE,
               const DataLayout &DL) {
  if (X->getOpcode() != Y->getOpcode())
    return false;
  if (const auto *SX = dyn_cast<StoreInst>(X)) {
    const auto *SY = cast<StoreInst>(Y);
    const uint64_t Size = DL.getTypeAllocSize(SX->getValueOperand()->getType()).getFixedValue();
    return haveExpectedDistance(SX->getPointerOperand(), SY->getPointerOperand(), SE, Size);
  }
  return X->getType() == Y->getType();
}

// Looks for a fill: the same value stored one element above an earlier store. After a 4-byte store
// to p, one to p+4 matches, while one to p+8 does not and is recorded for later stores.
bool foundMatchingStores(const StoreInst *S, SmallVectorImpl<const StoreInst *> &Stores,
                         ScalarEvolution &SE, const DataLayout &DL) {
  if (isTrailingStructFieldAccess(S->getPointerOperand()))
    return false;
  const uint64_t Size = DL.getTypeAllocSize(S->getValueOperand()->getType()).getFixedValue();
  for (const StoreInst *E : Stores)
    if (E->getValueOperand() == S->getValueOperand() &&
        E->getPointerOperandType() == S->getPointerOperandType() &&
        haveExpectedDistance(S->getPointerOperand(), E->getPointerOperand(), SE, Size))
      return true;
  Stores.push_back(S);
  return false;
}

// Looks for two loads one element apart whose results are used alike. A load with no suitable
// single user, or from a struct field, is not recorded, so later loads cannot match it either.
bool foundMatchingLoads(const LoadInst *L,
                        SmallVectorImpl<std::pair<const LoadInst *, const Instruction *>> &Loads,
                        ScalarEvolution &SE, const DataLayout &DL) {
  const Instruction *U = getSingleUserInSameBBlock(L, L->getParent());
  if (!U || isTrailingStructFieldAccess(L->getPointerOperand()))
    return false;
  const uint64_t Size = DL.getTypeAllocSize(L->getType()).getFixedValue();
  for (const auto &[E, EU] : Loads) {
    if (E->getType() != L->getType() ||
        !haveExpectedDistance(L->getPointerOperand(), E->getPointerOperand(), SE, Size))
      continue;
    // For stores this also demands that the destination advances, as in a[0] = b[0]; a[1] = b[1].
    if (!sameShape(U, EU, SE, DL))
      continue;
    // The second case is two loads feeding one instruction, as in b[0] + b[1].
    if (isa<StoreInst>(U) || U == EU)
      return true;
    // Otherwise the users are compared one step further on, which covers a[0] = b[0] * k followed
    // by a[1] = b[1] * k.
    const Instruction *UU = getSingleUserInSameBBlock(U, L->getParent());
    const Instruction *EUU = getSingleUserInSameBBlock(EU, L->getParent());
    if (UU && EUU && sameShape(UU, EUU, SE, DL))
      return true;
  }
  Loads.push_back({L, U});
  return false;
}

bool isLoopMaterializationCandidate(const BasicBlock &B, ScalarEvolution &SE) {
  // The terminator is not counted: with a limit of 50, a block with 49 other instructions is
  // examined and one with 50 is not.
  if (B.size() - 1 >= LoopMaterializationBBSize)
    return false;
  const DataLayout &DL = B.getModule()->getDataLayout();
  SmallVector<std::pair<const LoadInst *, const Instruction *>, 8> Loads;
  SmallVector<const StoreInst *, 8> Stores;
  for (const Instruction &I : B) {
    if (const auto *Load = dyn_cast<LoadInst>(&I)) {
      if (foundMatchingLoads(Load, Loads, SE, DL))
        return true;
    } else if (const auto *Store = dyn_cast<StoreInst>(&I)) {
      if (foundMatchingStores(Store, Stores, SE, DL))
        return true;
    } else if (isa<CallInst>(I)) {
      // A call may touch the same memory, so accesses before it are not paired with accesses after
      // it.
      Loads.clear();
      Stores.clear();
    }
  }
  return false;
}

} // namespace

bool HIRRegionIdentification::hasStridedLocalHeapAllocation(Function &F) {
  for (Instruction &I : instructions(F)) {
    auto *Call = dyn_cast<CallInst>(&I);
    if (!Call)
      continue;
    const Function *Callee = Call->getCalledFunction();
    // An indirect call has no Callee, and a call through a different function type is not taken
    // for the library function.
    if (!Callee || Callee->getName() != "malloc" ||
        Callee->getFunctionType() != Call->getFunctionType())
      continue;
    if (!Call->hasFnAttr("local-scope-heap-alloc") &&
        !Callee->hasFnAttribute("local-scope-heap-alloc"))
      continue;
    if (Call->arg_size() == 0 || !isa<ConstantInt>(Call->getArgOperand(0)))
      continue;
    if (hasStridedLoadsAndStores(Call, ScopedSE->getUnscopedSE()))
      return true;
  }
  return false;
}

// Each i32 access must use a GEP directly on one alloca, which the first such access fixes in
// Base. Loads of i8 are counted without a check of their address. Base is local to the call, so
// different loops may use different allocas.
bool HIRRegionIdentification::isLoopConcatenationCandidate(BasicBlock *Header) {
  unsigned Loads = 0, StoreCount = 0;
  const AllocaInst *Base = nullptr;
  auto checkAddress = [&Base](const Value *Address) {
    const auto *GEP = dyn_cast<GetElementPtrInst>(Address);
    const auto *Alloca = GEP ? dyn_cast<AllocaInst>(GEP->getPointerOperand()) : nullptr;
    if (!Alloca || (Base && Base != Alloca))
      return false;
    Base = Alloca;
    return true;
  };
  for (Instruction &I : *Header) {
    if (I.isTerminator())
      break;
    if (auto *Load = dyn_cast<LoadInst>(&I)) {
      if (Load->getType()->isIntegerTy(8)) {
        ++Loads;
      } else if (Load->getType()->isIntegerTy(32)) {
        ++Loads;
        if (!checkAddress(Load->getPointerOperand()))
          return false;
      } else {
        return false;
      }
    } else if (auto *Store = dyn_cast<StoreInst>(&I)) {
      if (!Store->getValueOperand()->getType()->isIntegerTy(32) ||
          !checkAddress(Store->getPointerOperand()))
        return false;
      ++StoreCount;
    } else if (!I.getType()->isIntegerTy() && !I.getType()->isPointerTy()) {
      // Other instructions must yield an integer or a pointer, which rules out floating-point
      // results and calls that return nothing.
      return false;
    }
  }
  // Either count is enough: four loads with one store pass, as do six loads with four stores, but
  // three of each fail.
  return StoreCount == 4 || Loads == 4;
}

bool HIRRegionIdentification::isLoopConcatenationCandidate() const {
  if (OptLevel < 3)
    return false;
  const auto &Top = LI->getTopLevelLoops();
  if (Top.size() != 4 && Top.size() != 16)
    return false;
  for (const Loop *L : Top) {
    if (L->getNumBlocks() != 1 || ScopedSE->hasDeepExitTest(*L))
      return false;
    // A backedge taken 3 times means four iterations. An unknown count is not a SCEVConstant and
    // fails too.
    const auto *C = dyn_cast<SCEVConstant>(SE->getBackedgeTakenCount(L));
    if (!C || C->getAPInt() != 3)
      return false;
  }
  for (auto It = Top.begin(), E = Top.end(); It != E; ++It)
    if (!isLoopConcatenationCandidate((*It)->getHeader()))
      return false;
  return true;
}

bool HIRRegionIdentification::canFormFunctionLevelRegion(Function &F) {
  if (!areBBlocksGenerable(F))
    return false;
  SmallVector<const Loop *, 8> TopLevel(LI->begin(), LI->end());
  // The scope covers all top-level loops before the first loop is tested, because the region would
  // span them together. It is not restored on return.
  ScopedSE->setScopeOverUnchangedIR(TopLevel);
  for (const Loop *L : LI->getLoopsInPreorder()) {
    unsigned Depth = L->getLoopDepth();
    // Set afresh for each loop and not read afterwards, so an unknown loop is refused only when
    // the call itself returns false.
    bool IsUnknownLoop = false;
    if (!isSelfGenerable(*L, Depth, /*AssumeGenerable=*/true, IsUnknownLoop))
      return false;
  }
  return true;
}

// Appends one region with all blocks in function order and leaves existing entries in place.
// Unlike a materialisation region, it is built with a null second block and an empty second block
// list.
void HIRRegionIdentification::createFunctionLevelRegion(Function &F) {
  IRRegion::BBlockList BBlocks;
  for (BasicBlock &BB : F)
    BBlocks.push_back(&BB);
  OptReport Report;
  if (isReportTreeOn()) {
    OptReport Root = OptReport::fromMetadata(F.getMetadata(OptReport::Tag));
    // The children of the function's current report are collected and then grouped under the new
    // HIR report, so they stay in the tree. Without a root, the HIR report is still created.
    OptReport::TreeGrouper Grouper(Root);
    if (Root)
      Grouper.addChildrenOf(Root);
    Report = OptReport::createEmptyOptReport(F.getContext());
    Report.setTitle("HIR");
    Grouper.groupUnder(Report);
  }
  SmallVector<const Loop *, 8> TopLevel(LI->begin(), LI->end());
  IRRegions.emplace_back(&F.getEntryBlock(), nullptr, BBlocks, IRRegion::BBlockList(), TopLevel,
                         Report, /*IsLoopMaterializationCandidate=*/false,
                         /*IsFunctionLevel=*/true);
}

// Finds the first index that keeps control-flow order for B, normally that of the first region B
// can reach. With no regions the result is 0.
unsigned HIRRegionIdentification::getLexicalInsertionPos(const BasicBlock *B) const {
  SmallPtrSet<const BasicBlock *, 1> None;
  SmallPtrSet<const BasicBlock *, 1> FromB;
  FromB.insert(B);
  for (unsigned K = 0, E = IRRegions.size(); K != E; ++K) {
    const BasicBlock *Entry = IRRegions[K].getEntryBBlock();
    if (isReachableFrom(Entry, None, FromB))
      return K;
    if (K == 0)
      continue;
    SmallPtrSet<const BasicBlock *, 1> EndAtEntry;
    EndAtEntry.insert(Entry);
    SmallPtrSet<const BasicBlock *, 1> FromPrevious;
    FromPrevious.insert(IRRegions[K - 1].getEntryBBlock());
    SmallPtrSet<const BasicBlock *, 1> FromEntry;
    FromEntry.insert(Entry);
    // Handles parallel paths. With region 0 above a branch, region 1 in one arm and B in the
    // other, B is reached from region 0 without passing region 1, and not from region 1, so it
    // goes to index 1.
    if (isReachableFrom(B, EndAtEntry, FromPrevious) && !isReachableFrom(B, None, FromEntry))
      return K;
  }
  return IRRegions.size();
}

void HIRRegionIdentification::formRegionsForLoopMaterialization(Function &F) {
  if (!AllowLoopMaterializationRegions)
    return;
  const unsigned NumBlocks = F.size();
  for (BasicBlock &B : F) {
    // A block already in a region must be left out, or it would belong to two. The pattern match
    // is last, so it runs only on blocks that pass the other tests.
    if (RegionBBlocks.contains(&B) || !isGenerable(&B, nullptr) ||
        !DT->isReachableFromEntry(&B) || !isLoopMaterializationCandidate(B, *SE))
      continue;
    if (&B == &F.getEntryBlock() &&
        llvm::any_of(B, [](const Instruction &I) { return isa<AllocaInst>(I); }))
      continue;
    // Regions inserted in earlier rounds are in the list, so the search also orders the new
    // regions among themselves.
    const unsigned Pos =
        NumBlocks > LexicalInsertionFuncSizeThreshold ? IRRegions.size() : getLexicalInsertionPos(&B);
    OptReport Report;
    if (isReportTreeOn()) {
      OptReport Root = OptReport::fromMetadata(F.getMetadata(OptReport::Tag));
      // Reports follow the order of the regions: one at the end becomes the last child, any other
      // goes just before the report of the region now at Pos. With no root, or no parent for that
      // report, Report stays as constructed.
      if (Pos == IRRegions.size()) {
        if (Root) {
          Report = OptReport::createEmptyOptReport(F.getContext());
          Report.setTitle("HIR");
          Report.moveAsLastChildDeep(Root);
        }
      } else if (OptReport Next = IRRegions[Pos].getOptReport(); Next && Next.parent()) {
        Report = OptReport::createEmptyOptReport(F.getContext());
        Report.setTitle("HIR");
        Report.moveBeforeDeep(Next);
      }
    }
    IRRegion::BBlockList Blocks{&B};
    // This shifts the region at Pos and those after it, so Next has to be read before the
    // insertion.
    IRRegions.insert(IRRegions.begin() + Pos,
                     IRRegion(&B, &B, Blocks, Blocks, {}, Report,
                              /*IsLoopMaterializationCandidate=*/true,
                              /*IsFunctionLevel=*/false));
    MaterializationBBlocks.insert(&B);
  }
}
