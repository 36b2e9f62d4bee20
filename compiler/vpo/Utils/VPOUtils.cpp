//===- VPOUtils.cpp - Editing directive regions ---------------------------===//

#include "Utils/VPOUtils.h"
#include "Utils/ClauseSpecifier.h"
#include "Utils/IntrinsicUtils.h"
#include "Utils/VPOAnalysisUtils.h"
#include "OptimizationDiagInfo.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/DomTreeUpdater.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// A directive call whose only bundle is `Dir`, before `InsertBefore`, with
/// its debug location.
CallInst *CreateBeginDirectiveCall(int Dir, Instruction *InsertBefore, const Twine &Name) {
  Module &M = *InsertBefore->getModule();
  OperandBundleDef Bundle(VPOAnalysisUtils::getDirectiveString(Dir).str(), ArrayRef<Value *>());
  CallInst *Begin = CallInst::Create(IntrinsicUtils::getDirectiveEntryFunction(M), {}, {Bundle},
                                     Name, InsertBefore->getIterator());
  Begin->setDebugLoc(InsertBefore->getDebugLoc());
  return Begin;
}

/// The exit call that closes `Begin`, before `InsertBefore`.
CallInst *CreateEndDirectiveCall(CallInst *Begin, Instruction *InsertBefore, const Twine &Name) {
  Module &M = *InsertBefore->getModule();
  // The end id comes from the tag on `Begin` itself, so the two calls pair up. `Begin` must carry
  // a begin directive: any other id maps to -1, which has no directive string.
  const int End =
      VPOAnalysisUtils::getMatchingEndDirective(VPOAnalysisUtils::getDirectiveID(Begin));
  OperandBundleDef Bundle(VPOAnalysisUtils::getDirectiveString(End).str(), ArrayRef<Value *>());
  // Passing `Begin` as the argument makes the exit a user of its token. That use is the only link
  // between the two calls, and getEndRegionDir and entryOf follow it in either direction.
  return CallInst::Create(IntrinsicUtils::getDirectiveExitFunction(M), {Begin}, {Bundle}, Name,
                          InsertBefore->getIterator());
}

/// The entry call an exit call closes, when its token is one.
const Instruction *entryOf(const Instruction *Exit) {
  const auto *Call = cast<CallInst>(Exit);
  if (Call->arg_size() == 0)
    return nullptr;
  // The operand may be a constant instead of a call: stripDirectives leaves poison here when it
  // erases the entry but not the exit. The result is then null.
  const auto *Entry = dyn_cast<Instruction>(Call->getArgOperand(0));
  bool IsEntry = false;
  return Entry && VPOAnalysisUtils::isRegionDirective(Entry, &IsEntry) && IsEntry ? Entry
                                                                                  : nullptr;
}

/// Erases a SIMD or memory-motion guard begin whose end is gone; a SIMD one
/// is reported.
bool fixUnreachableDirectiveEnd(Instruction *I) {
  // An unused token means that no exit call refers to this begin any more. Other directives with
  // an unused token are left alone.
  const int Id = VPOAnalysisUtils::getDirectiveID(I);
  if ((Id != DIR_OMP_SIMD && Id != DIR_VPO_GUARD_MEM_MOTION) || !I->use_empty())
    return false;
  if (Id == DIR_OMP_SIMD) {
    BasicBlock *BB = I->getParent();
    DebugLoc Loc;
    // The report uses the first debug location found in the block, which may belong to an
    // instruction other than the directive. Without one, the message asks for the debug option.
    for (Instruction &Other : *BB)
      if (Other.getDebugLoc()) {
        Loc = Other.getDebugLoc();
        break;
      }
    DiagnosticInfoOptimizationFailure Failure("openmp", "SimdExitUnreachable",
                                              DiagnosticLocation(Loc), BB);
    Failure << "OpenMP simd loop does not have a reachable exit.";
    if (!Loc)
      Failure << " : Enable debug option for location information.";
    BB->getContext().diagnose(Failure);
  }
  // The token has no users, so the call can go without a replacement. After a true result the
  // caller must not touch `I` again.
  I->eraseFromParent();
  return true;
}

/// Splits before `I`; the new block is named `Name`, ".", and the next
/// value of `Counter`.
void splitBB(Instruction *I, DominatorTree *DT, LoopInfo *LI, StringRef Name, unsigned &Counter) {
  BasicBlock *Old = I->getParent();
  // Taken before the split, because afterwards `I` heads the new block and has no previous
  // instruction.
  Instruction *Previous = I->getPrevNode();
  BasicBlock *New = SplitBlock(Old, I->getIterator(), DT, LI);
  New->setName(Name + "." + Twine(++Counter));
  // SplitBlock gives the new branch the location of `I`. The branch now ends the code before `I`,
  // so it takes that code's location; if `I` was first in its block, the branch keeps the one it
  // got.
  if (Previous)
    Old->getTerminator()->setDebugLoc(Previous->getDebugLoc());
}

} // namespace

// The present bundles are copied first and the requested ones appended, so bundle 0, which holds
// the directive string, keeps its place. Callers must go on with the returned call, which is `CI`
// itself only when nothing was requested.
CallInst *VPOUtils::addOperandBundlesInCall(CallInst *CI, ArrayRef<BundleRequest> Bundles) {
  if (Bundles.empty())
    return CI;
  SmallVector<OperandBundleDef, 8> All;
  CI->getOperandBundlesAsDefs(All);
  for (const BundleRequest &Request : Bundles)
    All.emplace_back(Request.first.str(), Request.second);
  return IntrinsicUtils::rebuildCallWithBundles(CI, All, /*NotifyInlineReports=*/true);
}

// Compares whole tags, so "X" does not remove "X:TYPED". To remove a clause by its id, use
// removeOpenMPClausesFromCall.
CallInst *VPOUtils::removeOperandBundlesFromCall(CallInst *CI, ArrayRef<StringRef> Tags) {
  return IntrinsicUtils::removeOperandBundlesFromCall(
      CI, [Tags](const OperandBundleDef &B) { return is_contained(Tags, B.getTag()); });
}

CallInst *VPOUtils::removeOpenMPClausesFromCall(CallInst *CI, ArrayRef<int> ClauseIds) {
  return IntrinsicUtils::removeOperandBundlesFromCall(CI, [ClauseIds](const OperandBundleDef &B) {
    // The vocabulary test comes first, so that a tag that is no OpenMP clause is kept and does not
    // reach ClauseSpecifier.
    return VPOAnalysisUtils::isOpenMPClause(B.getTag()) &&
           is_contained(ClauseIds, ClauseSpecifier(B.getTag()).getId());
  });
}

// Appends copies of the selected bundles of `Src` to those of `Dst`; `Src` is only read. `Select`
// is also asked about bundle 0 of `Src`, its directive string, so it must refuse that tag unless a
// copy is wanted.
CallInst *VPOUtils::copyAndTransformOperandBundlesIf(CallInst *Dst, CallInst *Src,
                                                     std::function<bool(StringRef)> Select,
                                                     std::function<StringRef(StringRef)> Rename) {
  SmallVector<OperandBundleDef, 8> All;
  Dst->getOperandBundlesAsDefs(All);
  const size_t Own = All.size();
  for (unsigned B = 0, E = Src->getNumOperandBundles(); B != E; ++B) {
    OperandBundleUse Bundle = Src->getOperandBundleAt(B);
    if (!Select(Bundle.getTagName()))
      continue;
    All.emplace_back(Rename(Bundle.getTagName()).str(),
                     SmallVector<Value *, 4>(Bundle.Inputs.begin(), Bundle.Inputs.end()));
  }
  // Nothing was selected, so `Dst` stays valid and no call is rebuilt.
  if (All.size() == Own)
    return Dst;
  return IntrinsicUtils::rebuildCallWithBundles(Dst, All, /*NotifyInlineReports=*/true);
}

// Calling this twice adds one guard: the second call finds the first begin at the top of the
// header. The loop needs a single latch. The header dominates it, so the token is defined on every
// path to the exit call.
CallInst *VPOUtils::getOrCreateLoopGuardForMemMotion(Loop *L) {
  Instruction *First = &*L->getHeader()->getFirstNonPHIIt();
  if (VPOAnalysisUtils::getDirectiveID(First) == DIR_VPO_GUARD_MEM_MOTION)
    return cast<CallInst>(First);
  CallInst *Begin = CreateBeginDirectiveCall(DIR_VPO_GUARD_MEM_MOTION, First, "guard.start");
  // The guard ends before the latch compare, leaving the compare and the branch outside. If the
  // latch does not branch on a compare, the guard ends right before its terminator.
  Instruction *Compare = L->getLatchCmpInst();
  CreateEndDirectiveCall(Begin, Compare ? Compare : L->getLoopLatch()->getTerminator(), "");
  return Begin;
}

// Puts one guard before the scan directive and one after it, leaving the scan region between them
// uncovered. The loop must contain a scan begin whose token has a user, and its latch must exist
// and have a single predecessor; the results are used without a check.
std::pair<CallInst *, CallInst *> VPOUtils::createInscanLoopGuardForMemMotion(Loop *L) {
  BasicBlock *Header = L->getHeader();
  BasicBlock *Body = Header;
  if (auto *Branch = dyn_cast<BranchInst>(Header->getTerminator());
      Branch && Branch->isConditional()) {
    BasicBlock *First = Branch->getSuccessor(0), *Second = Branch->getSuccessor(1);
    const bool FirstIn = L->contains(First), SecondIn = L->contains(Second);
    // When the header tests for loop exit, the body is the successor inside the loop: for a branch
    // to (exit, body), `FirstIn` is false and `SecondIn` true, giving the second. If both
    // successors are inside, the branch is no exit test and the guard starts in the header.
    Body = FirstIn && SecondIn ? Header : SecondIn && !FirstIn ? Second : First;
  }

  CallInst *Scan = nullptr;
  for (BasicBlock *BB : L->blocks()) {
    for (Instruction &I : *BB)
      if (VPOAnalysisUtils::getDirectiveID(&I) == DIR_OMP_SCAN) {
        Scan = cast<CallInst>(&I);
        break;
      }
    if (Scan)
      break;
  }
  BasicBlock *ScanEndBlock = VPOAnalysisUtils::getEndRegionDirBB(Scan);

  CallInst *PreScan = CreateBeginDirectiveCall(DIR_VPO_GUARD_MEM_MOTION, &*Body->getFirstNonPHIIt(),
                                               "pre.scan.guard.start");
  CreateEndDirectiveCall(PreScan, Scan, "");
  // Inserted before the terminator of the block that holds the scan's end, hence after that end.
  // If this is also the block before the latch, the exit call below still lands after this begin,
  // as both go directly before the same terminator.
  CallInst *PostScan = CreateBeginDirectiveCall(
      DIR_VPO_GUARD_MEM_MOTION, ScanEndBlock->getTerminator(), "post.scan.guard.start");
  CreateEndDirectiveCall(PostScan, L->getLoopLatch()->getSinglePredecessor()->getTerminator(), "");
  return {PreScan, PostScan};
}

bool VPOUtils::stripDirectives(BasicBlock &BB, ArrayRef<int> Ids) {
  // Collected first, since erasing a call while walking the block would invalidate the iterator.
  SmallVector<Instruction *, 8> Calls;
  for (Instruction &I : BB) {
    if (!VPOAnalysisUtils::isRegionDirective(&I))
      continue;
    // An empty `Ids` selects every call of the two directive functions, even one without bundles.
    if (Ids.empty() || is_contained(Ids, VPOAnalysisUtils::getDirectiveID(&I)))
      Calls.push_back(&I);
  }
  for (Instruction *I : Calls) {
    // An entry's token may still be used by an exit that is erased later, lies in another block or
    // is not in `Ids`. Poison takes its place, so the entry can be erased without leaving a
    // dangling use.
    if (I->getType()->isTokenTy())
      I->replaceAllUsesWith(PoisonValue::get(I->getType()));
    I->eraseFromParent();
  }
  return !Calls.empty();
}

bool VPOUtils::stripDirectives(Function &F, ArrayRef<int> Ids) {
  bool Changed = false;
  for (BasicBlock &BB : F)
    Changed |= stripDirectives(BB, Ids);
  return Changed;
}

bool VPOUtils::unsetMayHaveOpenmpDirectiveAttribute(Function &F) {
  const Attribute A = F.getFnAttribute(MayHaveOpenmpDirectiveAttr);
  // A function without the attribute is left without it. Only a value other than "false" is
  // overwritten and reported as a change.
  if (!A.isStringAttribute() || A.getValueAsString() == "false")
    return false;
  F.addFnAttr(MayHaveOpenmpDirectiveAttr, "false");
  return true;
}

// Walks backwards from `I` to the top of its block, then through the immediate dominators, so the
// result dominates `I`. For "entry A, entry B, exit B, I" the walk meets exit B first and marks B
// closed, skips entry B and returns A.
Instruction *VPOUtils::enclosingBeginDirective(Instruction *I, DominatorTree *DT) {
  // Regions whose exit lies between their entry and `I` are closed.
  SmallPtrSet<const Instruction *, 8> Closed;
  BasicBlock *BB = I->getParent();
  Instruction *From = I;
  while (BB) {
    // The range starts one before `From`, so a directive does not enclose itself. In the
    // dominating blocks it is the terminator that is skipped.
    for (Instruction &Candidate :
         make_range(std::next(From->getReverseIterator()), BB->rend())) {
      bool IsEntry = false;
      if (!VPOAnalysisUtils::isRegionDirective(&Candidate, &IsEntry))
        continue;
      if (!IsEntry) {
        if (const Instruction *Entry = entryOf(&Candidate))
          Closed.insert(Entry);
      } else if (!Closed.contains(&Candidate) &&
                 VPOAnalysisUtils::isBeginDirective(&Candidate)) {
        return &Candidate;
      }
    }
    // An unreachable block has no tree node; the walk then ends with null.
    DomTreeNode *Node = DT->getNode(BB);
    DomTreeNode *Idom = Node ? Node->getIDom() : nullptr;
    BB = Idom ? Idom->getBlock() : nullptr;
    if (BB)
      From = BB->getTerminator();
  }
  return nullptr;
}

// Searches backwards over predecessors, without a dominator tree. It looks at the first directive
// call of each block only, so it relies on the shape CFGRestructuring makes, with one directive
// per block. A block whose first directive is an entry counts as inside that region, so `BB` can
// yield its own.
Instruction *VPOUtils::enclosingBeginDirective(BasicBlock *BB) {
  SmallVector<BasicBlock *, 16> Stack{BB};
  SmallPtrSet<BasicBlock *, 16> Visited{BB};
  auto pushPredecessors = [&](BasicBlock *Of) {
    for (BasicBlock *Pred : predecessors(Of))
      if (Visited.insert(Pred).second)
        Stack.push_back(Pred);
  };
  while (!Stack.empty()) {
    BasicBlock *Current = Stack.pop_back_val();
    Instruction *First = nullptr;
    for (Instruction &I : *Current)
      if (VPOAnalysisUtils::isRegionDirective(&I)) {
        First = &I;
        break;
      }
    bool IsEntry = false;
    if (First && VPOAnalysisUtils::isRegionDirective(First, &IsEntry) && IsEntry)
      return First;
    // An exit before `BB` closes its region: the search goes on before its
    // entry. `BB`'s own exit ends the region `BB` is in.
    const Instruction *Entry = First && Current != BB ? entryOf(First) : nullptr;
    // Marking the entry's block as visited keeps the closed entry from being returned through
    // another path. With P (entry A), Q (entry B), R (exit B) and then `BB`, the search meets exit
    // B in R, jumps to the predecessors of Q and returns A from P.
    if (Entry && Visited.insert(const_cast<BasicBlock *>(Entry->getParent())).second)
      pushPredecessors(const_cast<BasicBlock *>(Entry->getParent()));
    else if (!Entry)
      pushPredecessors(Current);
  }
  return nullptr;
}

bool VPOUtils::hasOpenMPClause(const CallBase *Dir, int ClauseId) {
  // Runs from the last bundle down to 1, leaving out bundle 0, the directive string. With 3
  // bundles `B` is 2, then 1; with 0 or 1 bundles the body does not run.
  for (unsigned B = Dir->getNumOperandBundles(); B-- > 1;) {
    const StringRef Tag = Dir->getOperandBundleAt(B).getTagName();
    if (VPOAnalysisUtils::isOpenMPClause(Tag) && ClauseSpecifier(Tag).getId() == ClauseId)
      return true;
  }
  return false;
}

// Gives each OpenMP directive a block of its own, followed by an unconditional branch. For an
// outlined begin D in "a; D; b", the first split separates a from D, the second leaves a block
// with just a branch before D, and the third moves b out.
bool VPOUtils::CFGRestructuring(Function &F, DominatorTree *DT, LoopInfo *LI) {
  // Collected up front, because the loop below splits blocks and erases calls.
  SmallVector<Instruction *, 16> Directives;
  for (Instruction &I : instructions(F))
    if (VPOAnalysisUtils::isRegionDirective(&I))
      Directives.push_back(&I);

  bool Changed = false;
  unsigned Counter = 0;
  for (Instruction *I : Directives) {
    if (fixUnreachableDirectiveEnd(I)) {
      Changed = true;
      continue;
    }
    const StringRef Name = VPOAnalysisUtils::getDirectiveString(I);
    if (!VPOAnalysisUtils::isOpenMPDirective(Name))
      continue;
    BasicBlock *BB = I->getParent();
    // A directive in first place still needs the split when its block has several predecessors:
    // the old block then gathers them and the directive's block has one. The entry block is split
    // too, so that the directive is not in it.
    if (BB->isEntryBlock() || &BB->front() != I || BB->hasNPredecessorsOrMore(2)) {
      splitBB(I, DT, LI, Name, Counter);
      Changed = true;
    }
    // `I` is first in its block by now, so this split leaves an empty block before it, holding
    // only a branch.
    if (VPOAnalysisUtils::isBeginDirectiveOfRegionsNeedingOutlining(Name)) {
      splitBB(I, DT, LI, Name, Counter);
      Changed = true;
    }
    Instruction *Next = I->getNextNode();
    auto *Branch = dyn_cast<BranchInst>(Next);
    if (!Branch || Branch->isConditional()) {
      splitBB(Next, DT, LI, Name, Counter);
      Changed = true;
    }
  }
  return Changed;
}

// Folds the branches on each jump flag as if the flag were false, so the edge taken for true
// disappears, and then drops the clauses. Dominator tree updates are queued and applied by the
// flush at the end.
bool VPOUtils::removeBranchesFromBeginToEndDirective(Function &F, const TargetLibraryInfo *TLI,
                                                     DominatorTree *DT) {
  DomTreeUpdater DTU(DT, DomTreeUpdater::UpdateStrategy::Lazy);
  // The clauses are removed only after the main loop: removal can replace a call, while
  // `Directives` and the bundle walk still hold pointers to the old ones.
  SmallVector<CallInst *, 8> Handled;
  SmallPtrSet<const Instruction *, 8> HandledSet;
  SmallVector<CallInst *, 16> Directives;
  for (Instruction &I : instructions(F))
    if (VPOAnalysisUtils::isOpenMPDirective(&I))
      Directives.push_back(cast<CallInst>(&I));

  for (CallInst *D : Directives) {
    for (unsigned B = 0, E = D->getNumOperandBundles(); B != E; ++B) {
      OperandBundleUse Bundle = D->getOperandBundleAt(B);
      if (Bundle.getTagName() != "QUAL.OMP.JUMP.TO.END.IF" || Bundle.Inputs.empty())
        continue;
      Value *Flag = Bundle.Inputs[0];
      bool KeptAlive = false;
      LoadInst *FlagLoad = nullptr;
      SmallSetVector<Instruction *, 8> ToErase;
      for (User *U : Flag->users()) {
        auto *UserInst = dyn_cast<Instruction>(U);
        if (!UserInst || UserInst == D)
          continue;
        if (VPOAnalysisUtils::isRegionDirective(UserInst)) {
          // Another directive that has not been handled yet still needs the flag. When two
          // directives share one, the first leaves it in place and the second erases it.
          KeptAlive |= !HandledSet.contains(UserInst);
        } else if (auto *Load = dyn_cast<LoadInst>(UserInst)) {
          if (!FlagLoad) {
            FlagLoad = Load;
            ToErase.insert(Load);
          }
        } else if (isa<IntrinsicInst>(UserInst)) {
          ToErase.insert(UserInst);
        } else if (isa<CastInst>(UserInst)) {
          // A cast's users are queued before the cast, and the set keeps insertion order, so they
          // are erased first. Erasing waits until the walk over the flag's users is done, as it
          // would change that list.
          for (User *CastUser : UserInst->users())
            if (auto *CastUserInst = dyn_cast<Instruction>(CastUser))
              ToErase.insert(CastUserInst);
          ToErase.insert(UserInst);
        }
      }
      BasicBlock *LoadBlock = FlagLoad ? FlagLoad->getParent() : nullptr;
      // The loaded value must be an i1 to be replaced by false. This has to come before the erase
      // loop, which would otherwise put poison into the branch condition.
      if (FlagLoad)
        FlagLoad->replaceAllUsesWith(ConstantInt::getFalse(F.getContext()));
      for (Instruction *I : ToErase) {
        if (!I->getType()->isVoidTy())
          I->replaceAllUsesWith(PoisonValue::get(I->getType()));
        I->eraseFromParent();
      }
      // A flag that is not an instruction, such as an argument, stays. The clause on `D` holds
      // undef from here until it is removed below.
      if (auto *FlagInst = dyn_cast<Instruction>(Flag); FlagInst && !KeptAlive) {
        FlagInst->replaceAllUsesWith(UndefValue::get(Flag->getType()));
        FlagInst->eraseFromParent();
      }
      if (LoadBlock) {
        // Folds what was computed from the constant, such as a compare, so that the terminator
        // sees a constant condition and can lose its dead edge.
        SimplifyInstructionsInBlock(LoadBlock, TLI);
        ConstantFoldTerminator(LoadBlock, /*DeleteDeadConditions=*/true, TLI, &DTU);
      }
      if (HandledSet.insert(D).second)
        Handled.push_back(D);
    }
  }

  for (CallInst *D : Handled)
    removeOperandBundlesFromCall(D, {"QUAL.OMP.JUMP.TO.END.IF"});
  DTU.flush();
  return !Handled.empty();
}

bool VPOUtils::diagnoseRemainingDirectives(Module &M) {
  bool Found = false;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F))
      if (VPOAnalysisUtils::isRegionDirective(&I) ||
          VPOAnalysisUtils::isElementSizeMarker(&I)) {
        // One report per function is enough: the scan of this function stops here, and the next
        // functions are still checked.
        M.getContext().diagnose(OptimizationErrorDiagInfo(
            "Function \"" + F.getName() +
            "\": directive region calls remain before code generation"));
        Found = true;
        break;
      }
  }
  return Found;
}

bool llvm::vpo::isVolatileOrAtomic(const Instruction *I) {
  if (!I)
    return false;
  // Covers fences, atomicrmw and cmpxchg as well as atomic loads and stores, so below only plain
  // loads, stores and memory intrinsics are asked whether they are volatile.
  if (I->isAtomic())
    return true;
  if (const auto *Load = dyn_cast<LoadInst>(I))
    return Load->isVolatile();
  if (const auto *Store = dyn_cast<StoreInst>(I))
    return Store->isVolatile();
  if (const auto *Intrinsic = dyn_cast<MemIntrinsic>(I))
    return Intrinsic->isVolatile();
  return false;
}

// Clones the region and branches on `Cond`: true runs the original blocks, false the clones, and
// both continue in one block after the region. `Cond` must be available at the end of the PHI
// nodes of `Entry`, because every later instruction there moves into the region.
void VPOUtils::singleRegionMultiVersioning(BasicBlock *Entry, BasicBlock *Exit,
                                           SmallVectorImpl<BasicBlock *> &Blocks,
                                           ValueToValueMapTy &VMap, Value *Cond,
                                           DominatorTree *DT, LoopInfo *LI) {
  Function *F = Entry->getParent();
  // The region's first block starts at its first instruction after the
  // PHI nodes, which stay in the block before it; its last block ends right
  // after the end directive.
  Instruction *EndDirective = nullptr;
  for (Instruction &I : *Exit)
    if (VPOAnalysisUtils::isRegionDirective(&I)) {
      bool IsEntry = false;
      VPOAnalysisUtils::isRegionDirective(&I, &IsEntry);
      if (!IsEntry)
        EndDirective = &I;
    }
  // Noted before the split. For a one-block region the end directive moves into the new block, so
  // `Exit` has to follow it.
  const bool SameBlock = Entry == Exit;
  BasicBlock *Before = Entry;
  BasicBlock *RegionEntry =
      SplitBlock(Entry, Entry->getFirstNonPHIIt(), static_cast<DominatorTree *>(nullptr), nullptr,
                 nullptr, Entry->getName() + ".region");
  if (SameBlock)
    Exit = RegionEntry;
  BasicBlock *After =
      SplitBlock(Exit, EndDirective ? std::next(EndDirective->getIterator()) : Exit->getTerminator()->getIterator(),
                 static_cast<DominatorTree *>(nullptr), nullptr, nullptr, Exit->getName() + ".after");

  // An empty `Blocks` is filled with what can be reached from the region's first block without
  // going past `Exit`, and the caller gets the list back.
  if (Blocks.empty()) {
    SmallPtrSet<BasicBlock *, 16> Seen;
    SmallVector<BasicBlock *, 16> Stack{RegionEntry};
    Seen.insert(RegionEntry);
    while (!Stack.empty()) {
      BasicBlock *BB = Stack.pop_back_val();
      Blocks.push_back(BB);
      if (BB == Exit)
        continue;
      for (BasicBlock *Succ : successors(BB))
        if (Succ != After && Seen.insert(Succ).second)
          Stack.push_back(Succ);
    }
  }
  SmallPtrSet<BasicBlock *, 16> InRegion(Blocks.begin(), Blocks.end());

  SmallVector<BasicBlock *, 16> Clones;
  for (BasicBlock *BB : Blocks) {
    BasicBlock *Clone = CloneBasicBlock(BB, VMap, ".clone", F);
    // CloneBasicBlock maps the instructions but not the block. Without this entry the cloned
    // branches would lead back into the original region. Remapping waits until every block is
    // mapped, since a branch may go to a block cloned later.
    VMap[BB] = Clone;
    Clones.push_back(Clone);
  }
  remapInstructionsInBlocks(Clones, VMap);

  // Region values used after the region meet their copies in PHI nodes.
  for (BasicBlock *BB : Blocks)
    for (Instruction &I : *BB) {
      SmallVector<Use *, 4> Outside;
      for (Use &U : I.uses()) {
        auto *User = cast<Instruction>(U.getUser());
        BasicBlock *UseBB = User->getParent();
        // A PHI node uses its value on the incoming edge, so the block that edge comes from
        // decides whether the use is outside.
        if (auto *Phi = dyn_cast<PHINode>(User))
          UseBB = Phi->getIncomingBlock(U);
        if (!InRegion.contains(UseBB) && !is_contained(Clones, UseBB))
          Outside.push_back(&U);
      }
      // Tokens cannot go through PHI nodes, so their uses are left as they are.
      if (Outside.empty() || I.getType()->isTokenTy())
        continue;
      // The block after the region has two predecessors, `Exit` and its clone. A region value x
      // used later becomes x.ver, which is x coming from `Exit` and the copy of x coming from the
      // clone.
      PHINode *Phi = PHINode::Create(I.getType(), 2, I.getName() + ".ver", After->begin());
      Phi->addIncoming(&I, Exit);
      Phi->addIncoming(VMap[&I], cast<BasicBlock>(VMap[Exit]));
      for (Use *U : Outside)
        U->set(Phi);
    }

  // Replaces the unconditional branch left by the split with the choice between the two versions.
  Before->getTerminator()->eraseFromParent();
  BranchInst::Create(RegionEntry, cast<BasicBlock>(VMap[RegionEntry]), Cond, Before);
  // The splits above were given no tree, so it is recomputed for the whole function. The loop info
  // is rebuilt from it, so a caller passing `LI` must pass `DT` too.
  if (DT)
    DT->recalculate(*F);
  // A new loop info whole, in memory of its own (see the code generator's
  // rebuild).
  if (LI && DT)
    *LI = LoopInfo(*DT);
}

namespace {

/// The alignment a byte count promises: 0 promises nothing, and a count that
/// is not a power of two promises its largest power-of-two factor.
Align alignmentOf(unsigned Bytes) {
  assert((Bytes == 0 || isPowerOf2_32(Bytes)) && "alignment must be a power of two");
  // 16 has 4 trailing zero bits and gives 1 << 4 = 16. Zero needs its own case: its count is 32,
  // which would promise an alignment of 1 << 32.
  return Bytes == 0 ? Align(1) : Align(uint64_t(1) << llvm::countr_zero(Bytes));
}

} // namespace

CallInst *VPOUtils::createMaskedStoreCall(Value *Ptr, Value *Val, IRBuilderBase &B,
                                          unsigned Align, Value *Mask) {
  // The builder takes the value before the pointer, the reverse of this method's order. Both are
  // plain `Value *`, so a swap would still compile. The mask must not be null here.
  return B.CreateMaskedStore(Val, Ptr, alignmentOf(Align), Mask);
}

CallInst *VPOUtils::createMaskedScatterCall(Value *Ptrs, Value *Vals, IRBuilderBase &B,
                                            unsigned Align, Value *Mask) {
  // `Ptrs` is a vector of pointers with one lane per value, and the alignment holds for each
  // lane's address. Unlike the masked store, a null mask is accepted by the builder and means all
  // lanes.
  return B.CreateMaskedScatter(Vals, Ptrs, alignmentOf(Align), Mask);
}
