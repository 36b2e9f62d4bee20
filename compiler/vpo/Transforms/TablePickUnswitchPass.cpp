//===- TablePickUnswitchPass.cpp - Loops versioned on a table pick --------===//

#include "Transforms/TablePickUnswitchPass.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/LoopUtils.h"
#include "llvm/Transforms/Utils/Local.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

using namespace llvm;
using namespace llvm::vpo;

/// With false, a table pick stays a branch in every iteration, for
/// comparing the two.
static cl::opt<bool> PickUnswitch(
    "vplan-indirect-call-pick-unswitch", cl::init(true), cl::Hidden,
    cl::desc("Version the loops holding a table pick on its invariant condition"));

/// Versioning doubles the loop: only loops up to this many instructions are.
static cl::opt<unsigned> PickUnswitchMaxSize(
    "vplan-indirect-call-pick-unswitch-size", cl::init(256), cl::Hidden,
    cl::desc("The largest loop, in instructions, versioned on a table pick"));

namespace {

/// Whether `L` may be cloned with one copy entered by a branch before it:
/// the conditions LLVM's unswitching of non-trivial conditions sets.
bool canVersion(const Loop &L) {
  if (!L.isInnermost() || !L.isLoopSimplifyForm() || !L.isSafeToClone())
    return false;
  unsigned Size = 0;
  for (BasicBlock *BB : L.blocks()) {
    Size += BB->sizeWithoutDebug();
    if (Size > PickUnswitchMaxSize)
      return false;
    for (Instruction &I : *BB) {
      if (I.getType()->isTokenTy() && I.isUsedOutsideOfBlock(BB))
        return false;
      if (auto *CB = dyn_cast<CallBase>(&I); CB && CB->isConvergent())
        return false;
    }
  }
  return true;
}

/// `Cond` is `Value` wherever the copy `L` uses it; its branches on it go
/// straight to their side.
void foldIn(Loop &L, Value *Cond, bool Value) {
  Constant *C = ConstantInt::getBool(Cond->getContext(), Value);
  Cond->replaceUsesWithIf(C, [&L](Use &U) {
    auto *I = dyn_cast<Instruction>(U.getUser());
    return I && L.contains(I->getParent());
  });
  SmallVector<BasicBlock *, 16> Blocks(L.blocks());
  for (BasicBlock *BB : Blocks)
    ConstantFoldTerminator(BB);
}

/// Two copies of `L`: the loop itself, entered when `Cond` holds, and a
/// clone entered otherwise, from a branch at the end of the preheader.
void versionLoop(Function &F, Loop &L, Value *Cond, DominatorTree &DT, LoopInfo &LI,
                 AssumptionCache &AC) {
  formLCSSA(L, DT, &LI, nullptr);
  BasicBlock *Check = L.getLoopPreheader();
  BasicBlock *Header = L.getHeader();
  BasicBlock *TruePreheader = SplitBlock(Check, Check->getTerminator(), &DT, &LI, nullptr,
                                         Header->getName() + ".ph");
  ValueToValueMapTy VMap;
  SmallVector<BasicBlock *, 16> Blocks;
  Loop *Clone = cloneLoopWithPreheader(TruePreheader, Check, &L, VMap, ".pick.false", &LI, &DT,
                                       Blocks);
  remapInstructionsInBlocks(Blocks, VMap);

  // In loop-closed form every value leaving the loop goes through a PHI
  // of an exit block, and the clone leaves to the same blocks.
  SmallVector<BasicBlock *, 4> Exits;
  L.getUniqueExitBlocks(Exits);
  for (BasicBlock *Exit : Exits)
    for (PHINode &P : Exit->phis())
      for (unsigned I = 0, E = P.getNumIncomingValues(); I != E; ++I) {
        BasicBlock *From = P.getIncomingBlock(I);
        if (!L.contains(From))
          continue;
        Value *V = P.getIncomingValue(I);
        if (auto Mapped = VMap.find(V); Mapped != VMap.end())
          V = Mapped->second;
        P.addIncoming(V, cast<BasicBlock>(VMap[From]));
      }

  // The loop may not reach the branch in every run: a condition that may be
  // poison is frozen before it is branched on outside.
  Instruction *Term = Check->getTerminator();
  Value *Taken = Cond;
  if (!isGuaranteedNotToBeUndefOrPoison(Cond, &AC, Term, &DT))
    Taken = new FreezeInst(Cond, Cond->getName() + ".fr", Term->getIterator());
  BranchInst::Create(TruePreheader, Clone->getLoopPreheader(), Taken, Term->getIterator());
  Term->eraseFromParent();

  foldIn(L, Cond, true);
  foldIn(*Clone, Cond, false);
  DT.recalculate(F);
}

} // namespace

PreservedAnalyses TablePickUnswitchPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (!PickUnswitch || F.hasOptSize())
    return PreservedAnalyses::all();
  unsigned PickKind = F.getContext().getMDKindID(TablePickMetadataName);
  SmallVector<BranchInst *, 4> Picks;
  for (BasicBlock &BB : F)
    if (auto *BI = dyn_cast<BranchInst>(BB.getTerminator());
        BI && BI->isConditional() && BI->getMetadata(PickKind))
      Picks.push_back(BI);
  if (Picks.empty())
    return PreservedAnalyses::all();

  auto &LI = AM.getResult<LoopAnalysis>(F);
  auto &DT = AM.getResult<DominatorTreeAnalysis>(F);
  auto &AC = AM.getResult<AssumptionAnalysis>(F);
  // One versioning per loop, on the first pick whose condition the loop
  // does not change.
  SmallVector<std::pair<Loop *, Value *>, 4> Versions;
  SmallPtrSet<Loop *, 4> Seen;
  for (BranchInst *BI : Picks) {
    Loop *L = LI.getLoopFor(BI->getParent());
    Value *Cond = BI->getCondition();
    if (!L || isa<Constant>(Cond) || !L->isLoopInvariant(Cond) || !Seen.insert(L).second ||
        !canVersion(*L))
      continue;
    Versions.push_back({L, Cond});
  }
  if (Versions.empty())
    return PreservedAnalyses::all();
  for (auto [L, Cond] : Versions)
    versionLoop(F, *L, Cond, DT, LI, AC);
  removeUnreachableBlocks(F);
  return PreservedAnalyses::none();
}
