//===- WRegionUtils.cpp - Queries over region trees -----------------------===//

#include "WRegionInfo/WRegionUtils.h"

#include "Utils/ClauseSpecifier.h"
#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRStack.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Casting.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;

// Turns a sequence of directive calls into a tree of region nodes and answers questions about that
// tree. A begin directive makes a node, which is linked below the region on top of the stack and
// pushed; its end directive completes the node and pops it, so calls must arrive in nesting order.
// The queries then walk parents or children and look up clause items, relying on the links and
// clauses set during construction. The collection of values for outlining also writes its results
// back into the node.
static cl::opt<bool> ParseTileAsInterchange(
    "vpo-paropt-parse-tile-as-interchange", cl::init(false), cl::Hidden,
    cl::desc("Experimental: parse TILE construct as INTERCHANGE construct."));

bool vpo::parseTileAsInterchange() { return ParseTileAsInterchange; }

using K = WRegionNode;

//===----------------------------------------------------------------------===//
// Diagnostics
//===----------------------------------------------------------------------===//

void WRegionUtils::reportError(const Instruction *Directive, const Twine &Message) {
  // The directive must already sit in a function, since that function supplies both the context
  // and the subject of the diagnostic. When the context's handler returns, control comes back to
  // the caller, which needs its own failure path.
  const Function &F = *Directive->getFunction();
  F.getContext().diagnose(
      DiagnosticInfoUnsupported(F, Message, Directive->getDebugLoc(), DS_Error));
}

// For errors with no instruction to point at; the diagnostic carries an empty location.
void WRegionUtils::reportError(const Function &F, const Twine &Message) {
  F.getContext().diagnose(DiagnosticInfoUnsupported(F, Message, DiagnosticLocation(), DS_Error));
}

void WRegionUtils::reportUnclosedRegion(const WRegionNode &W) {
  // The entry directive serves twice, as the place of the error and as the source of the name
  // shown in it.
  const Instruction *Entry = W.getEntryDirective();
  reportError(Entry, Twine("the begin directive \"") + VPOAnalysisUtils::getDirectiveString(Entry) +
                         "\" is not closed by its end directive");
}

// The list is emptied after the deletes because it would otherwise hold dangling pointers. Callers
// must drop their own pointers to these nodes as well.
void WRegionUtils::clearGraph(WRContainerImpl &Graph) {
  for (WRegionNode *W : Graph)
    delete W;
  Graph.clear();
}

//===----------------------------------------------------------------------===//
// Graph construction
//===----------------------------------------------------------------------===//

bool WRegionUtils::nowaitLookahead(BasicBlock *BB) {
  // The clause is read straight from the call because createWRegion must choose the node class
  // before the node can parse its clauses. The taskwait has to be the first instruction of the
  // block; a null or empty block gives false.
  auto *Call = dyn_cast_or_null<CallBase>(BB && !BB->empty() ? &BB->front() : nullptr);
  if (!Call)
    return false;
  // The search starts at bundle 1, so a call with one bundle or none gives false. The first nowait
  // bundle found settles the answer.
  for (unsigned I = 1, E = Call->getNumOperandBundles(); I < E; ++I) {
    const OperandBundleUse Bundle = Call->getOperandBundleAt(I);
    if (ClauseSpecifier(Bundle.getTagName()).getId() != QUAL_OMP_NOWAIT)
      continue;
    // A nowait without an argument counts as set; with a constant argument, 1 gives true and 0
    // gives false.
    if (Bundle.Inputs.empty())
      return true;
    auto *C = dyn_cast<ConstantInt>(Bundle.Inputs[0].get());
    if (!C) {
      reportError(Call, "the nowait clause of a taskwait is not a constant integer");
      // After the error the directive is treated as a taskwait without nowait, so createWRegion
      // still builds a node.
      return false;
    }
    return C->isOne();
  }
  return false;
}

// Makes the node for a directive that begins a region and returns null for other ids, which
// updateWRGraph takes as a sign to look for an end directive. The new node has no owner until the
// caller links it into the tree.
WRegionNode *WRegionUtils::createWRegion(int DirId, BasicBlock *BB, LoopInfo *LI,
                                         unsigned NestingLevel, CallInst *Call) {
  WRegionNode *W = nullptr;
  switch (DirId) {
  case DIR_OMP_ATOMIC: W = new WRNAtomicNode(BB); break;
  case DIR_OMP_BARRIER: W = new WRNBarrierNode(BB); break;
  // Both cancel directives share one class; the flag tells them apart, and hasCancelConstruct
  // depends on that difference.
  case DIR_OMP_CANCEL: W = new WRNCancelNode(BB, false); break;
  case DIR_OMP_CANCELLATION_POINT: W = new WRNCancelNode(BB, true); break;
  case DIR_OMP_CRITICAL: W = new WRNCriticalNode(BB); break;
  case DIR_OMP_DISPATCH: W = new WRNDispatchNode(BB); break;
  case DIR_OMP_DISTRIBUTE: W = new WRNDistributeNode(BB, LI); break;
  case DIR_OMP_DISTRIBUTE_PARLOOP: W = new WRNDistributeParLoopNode(BB, LI); break;
  case DIR_OMP_FLUSH: W = new WRNFlushNode(BB); break;
  case DIR_OMP_GENERICLOOP: W = new WRNGenericLoopNode(BB, LI); break;
  case DIR_OMP_INTERCHANGE: W = new WRNInterchangeNode(BB, LI); break;
  case DIR_OMP_INTEROP: W = new WRNInteropNode(BB); break;
  case DIR_OMP_LOOP: W = new WRNWksLoopNode(BB, LI); break;
  // Masked and master share a class, so only the directive id stored below keeps them distinct.
  case DIR_OMP_MASKED:
  case DIR_OMP_MASTER: W = new WRNMaskedNode(BB); break;
  case DIR_OMP_ORDERED: W = new WRNOrderedNode(BB); break;
  case DIR_OMP_PARALLEL: W = new WRNParallelNode(BB); break;
  case DIR_OMP_PARALLEL_LOOP: W = new WRNParallelLoopNode(BB, LI); break;
  case DIR_OMP_PARALLEL_SECTIONS: W = new WRNParallelSectionsNode(BB, LI); break;
  case DIR_OMP_PARALLEL_WORKSHARE: W = new WRNParallelWorkshareNode(BB, LI); break;
  case DIR_OMP_PREFETCH: W = new WRNPrefetchNode(BB); break;
  case DIR_OMP_SCAN: W = new WRNScanNode(BB); break;
  case DIR_OMP_SCOPE: W = new WRNScopeNode(BB); break;
  case DIR_OMP_SECTIONS: W = new WRNSectionsNode(BB, LI); break;
  case DIR_OMP_SIMD: W = new WRNVecLoopNode(BB, LI, false); break;
  case DIR_OMP_SINGLE: W = new WRNSingleNode(BB); break;
  case DIR_OMP_STRIPE: W = new WRNStripeNode(BB, LI); break;
  case DIR_OMP_TARGET: W = new WRNTargetNode(BB); break;
  case DIR_OMP_TARGET_DATA: W = new WRNTargetDataNode(BB); break;
  case DIR_OMP_TARGET_ENTER_DATA: W = new WRNTargetEnterDataNode(BB); break;
  case DIR_OMP_TARGET_EXIT_DATA: W = new WRNTargetExitDataNode(BB); break;
  case DIR_OMP_TARGET_UPDATE: W = new WRNTargetUpdateNode(BB); break;
  case DIR_OMP_TARGET_VARIANT_DISPATCH: W = new WRNTargetVariantNode(BB); break;
  case DIR_OMP_TASK: W = new WRNTaskNode(BB); break;
  case DIR_OMP_TASKGROUP: W = new WRNTaskgroupNode(BB); break;
  case DIR_OMP_TASKLOOP: W = new WRNTaskloopNode(BB, LI); break;
  case DIR_OMP_TASKWAIT:
    // A taskwait with nowait becomes a task node. DirId changes with it so that the stored id
    // agrees with the node's class, and the flag keeps its origin visible.
    if (nowaitLookahead(BB)) {
      W = new WRNTaskNode(BB);
      W->setIsTaskwaitNowaitTask(true);
      DirId = DIR_OMP_TASK;
    } else {
      W = new WRNTaskwaitNode(BB);
    }
    break;
  case DIR_OMP_TASKYIELD: W = new WRNTaskyieldNode(BB); break;
  case DIR_OMP_TEAMS: W = new WRNTeamsNode(BB); break;
  case DIR_OMP_TILE:
    // When the option is on, the id is rewritten along with the class, so later code sees an
    // interchange in both places.
    if (parseTileAsInterchange()) {
      W = new WRNInterchangeNode(BB, LI);
      DirId = DIR_OMP_INTERCHANGE;
    } else {
      W = new WRNTileNode(BB, LI);
    }
    break;
  case DIR_OMP_UNROLL: W = new WRNUnrollNode(BB, LI); break;
  case DIR_OMP_WORKSHARE: W = new WRNWorkshareNode(BB, LI); break;
  case DIR_VPO_AUTO_VEC:
  case DIR_VPO_SLP_ANALYZE: W = new WRNVecLoopNode(BB, LI, true); break;
  case DIR_VPO_GUARD_MEM_MOTION: W = new WRNGuardMemMotionNode(BB); break;
  default: return nullptr;
  }
  W->setLevel(NestingLevel);
  W->setDirID(DirId);
  // The clause parser takes no argument, so the entry directive is stored before it runs.
  W->setEntryDirective(Call);
  W->getClausesFromOperandBundles();
  return W;
}

/// Whether the loop optimiser's form makes a region of directive `Id`.
static bool makesHIRRegion(int Id) {
  // This list must stay in step with createWRegionHIR. If a directive made a region there but were
  // absent here, its end would be ignored and the region would stay on the stack.
  switch (Id) {
  case DIR_OMP_PARALLEL_LOOP:
  case DIR_OMP_SIMD:
  case DIR_VPO_AUTO_VEC:
  case DIR_VPO_SLP_ANALYZE:
  case DIR_VPO_GUARD_MEM_MOTION:
    return true;
  default:
    return false;
  }
}

// Handles one call of the walk. It returns false only for an end directive that closes nothing or
// the wrong region; calls that are of no interest return true so that the walk goes on. A non-null
// H selects the HIR form, otherwise BB and LI describe the region.
bool WRegionUtils::updateWRGraph(IntrinsicInst *Call, WRegionListTy *Graph,
                                 WRStack<WRegionNode *> &Stack, LoopInfo *LI, DominatorTree *DT,
                                 BasicBlock *BB, loopopt::HLNode *H) {
  if (!Call)
    return true;
  StringRef DirString = VPOAnalysisUtils::getDirectiveString(Call);
  if (!VPOAnalysisUtils::isOpenMPDirective(DirString))
    return true;
  const int Id = VPOAnalysisUtils::getDirectiveID(DirString);
  if (Id == DIR_OMP_END_SECTION || Id == DIR_OMP_SECTION ||
      (Id >= DIR_PRAGMA_BLOCK_LOOP && Id <= DIR_PRAGMA_PREFETCH_LOOP))
    return true;

  // The stack size before the push is the nesting level: an outermost region gets 0, a region
  // directly inside it 1.
  WRegionNode *W = H ? createWRegionHIR(Id, H, Stack.size(), Call)
                     : createWRegion(Id, BB, LI, Stack.size(), Call);
  if (W) {
    // Only outermost regions enter Graph; the others are reached through their parents.
    if (Stack.empty()) {
      Graph->push_back(W);
    } else {
      WRegionNode *P = Stack.top();
      // A teams region directly inside a target takes over the limits kept on the target. This
      // runs after the teams node has parsed its own clauses, so a value from the target replaces
      // its own, and value and type are copied together.
      if (P->getWRegionKindID() == K::WRN_KIND_WRNTargetNode &&
          W->getWRegionKindID() == K::WRN_KIND_WRNTeamsNode) {
        if (P->getThreadLimitOnTeams()) {
          W->setThreadLimit(P->getThreadLimitOnTeams());
          W->setThreadLimitType(P->getThreadLimitOnTeamsType());
        }
        if (P->getNumTeams()) {
          W->setNumTeams(P->getNumTeams());
          W->setNumTeamsType(P->getNumTeamsType());
        }
      }
      P->addChild(W);
    }
    // Each new region is pushed, even one that can hold no code, so each needs its end directive
    // to come off the stack again.
    Stack.push(W);
    return true;
  }

  // What is left is either an end directive or a directive that has no node class; the latter is
  // passed over.
  if (!VPOAnalysisUtils::isEndDirective(Id) && !VPOAnalysisUtils::isStandAloneEndDirective(Id))
    return true;
  // An end directive takes the token of the begin it closes. Over HIR the
  // begin of another directive made no region, so its end closes none.
  auto *Begin = Call->arg_size() >= 1 ? dyn_cast<Instruction>(Call->getArgOperand(0)) : nullptr;
  if (H && Begin) {
    const int BeginId = VPOAnalysisUtils::getDirectiveID(Begin);
    if ((VPOAnalysisUtils::isBeginDirective(BeginId) ||
         VPOAnalysisUtils::isStandAloneBeginDirective(BeginId)) &&
        !makesHIRRegion(BeginId))
      return true;
  }
  if (Stack.empty()) {
    reportError(Call, Twine("the end directive \"") + DirString + "\" closes no open region");
    return false;
  }
  WRegionNode *T = Stack.top();
  // The end must close the innermost open region.
  if (Begin != T->getEntryDirective()) {
    reportError(Call, Twine("the end directive \"") + DirString +
                          "\" does not close the innermost open region \"" +
                          VPOAnalysisUtils::getDirectiveString(T->getEntryDirective()) + "\"");
    // The stack is left untouched on a mismatch, so the open region remains on it for the caller
    // to deal with.
    return false;
  }
  // The dominator tree is used only on the IR path; over HIR the end node is merely recorded.
  if (H)
    T->setExitHLNode(H);
  else
    T->finalize(Call, DT);
  Stack.pop();
  return true;
}

bool WRegionUtils::supportsRegDDRefs(int ClauseId) {
  return VPOAnalysisUtils::isReductionClause(ClauseId) || ClauseId == QUAL_OMP_LASTPRIVATE ||
         ClauseId == QUAL_OMP_LINEAR || ClauseId == QUAL_OMP_PRIVATE ||
         ClauseId == QUAL_OMP_FIRSTPRIVATE;
}

unsigned WRegionUtils::getDefaultAS(const Module *M) {
  return VPOAnalysisUtils::isTargetSPIRV(M) ? 4 : 0;
}

//===----------------------------------------------------------------------===//
// Clause membership
//===----------------------------------------------------------------------===//

template <typename ItemTy> static ItemTy *firstWithOrig(const Clause<ItemTy> &C, Value *V) {
  // Matches by pointer identity and returns the first hit, so a value listed twice yields its
  // earlier item. A cast of V is a different value and does not match.
  for (ItemTy *I : C)
    if (I->getOrig() == V)
      return I;
  return nullptr;
}

PrivateItem *WRegionUtils::wrnSeenAsPrivate(WRegionNode *W, Value *V) {
  return firstWithOrig(W->getPriv(), V);
}
FirstprivateItem *WRegionUtils::wrnSeenAsFirstprivate(WRegionNode *W, Value *V) {
  return firstWithOrig(W->getFpriv(), V);
}
LastprivateItem *WRegionUtils::wrnSeenAsLastprivate(WRegionNode *W, Value *V) {
  return firstWithOrig(W->getLpriv(), V);
}
SharedItem *WRegionUtils::wrnSeenAsShared(WRegionNode *W, Value *V) {
  return firstWithOrig(W->getShared(), V);
}
ReductionItem *WRegionUtils::wrnSeenAsReduction(WRegionNode *W, Value *V) {
  return firstWithOrig(W->getRed(), V);
}

MapItem *WRegionUtils::wrnSeenAsMap(WRegionNode *W, Value *V) {
  for (MapItem *M : W->getMap()) {
    if (M->getOrig() == V)
      return M;
    // An item without an original value is recognised by the base pointers of its chain, and a
    // match on any link will do. Items that have an original value are judged by that alone.
    if (!M->getOrig())
      for (const MapAggrTy *Link : M->getMapChain())
        if (Link->BasePtr == V)
          return M;
  }
  return nullptr;
}

/// The user-search of `findUsersInRegion` from `V`.
static bool findUsers(WRegionNode *W, Value *V, SmallVectorImpl<Instruction *> *Users,
                      bool ExcludeEntryDirective, SmallPtrSetImpl<ConstantExpr *> *ConstantExprs) {
  bool Found = false;
  // A user is visited once per use, so an instruction that uses V in two operands is appended to
  // Users twice.
  for (User *U : V->users()) {
    if (auto *I = dyn_cast<Instruction>(U)) {
      if (ExcludeEntryDirective && I == W->getEntryDirective())
        continue;
      if (!is_contained(W->getBBSet(), I->getParent()))
        continue;
      // Without an output list only the yes or no matters, so the first hit ends the search.
      if (!Users)
        return true;
      Users->push_back(I);
      Found = true;
    } else if (auto *CE = dyn_cast<ConstantExpr>(U)) {
      // The expression is noted before its own users are examined, so the set may hold expressions
      // that no instruction of the region uses.
      if (ConstantExprs)
        ConstantExprs->insert(CE);
      // A constant expression belongs to no block, so whether it counts depends on the
      // instructions that use it, possibly through further expressions.
      if (findUsers(W, CE, Users, ExcludeEntryDirective, ConstantExprs)) {
        if (!Users)
          return true;
        Found = true;
      }
    }
  }
  return Found;
}

// The region's block set must be filled beforehand, since users are tested against it. Users and
// ConstantExprs may be null; results are added to what they already hold.
bool WRegionUtils::findUsersInRegion(WRegionNode *W, Value *V,
                                     SmallVectorImpl<Instruction *> *Users,
                                     bool ExcludeEntryDirective,
                                     SmallPtrSetImpl<ConstantExpr *> *ConstantExprs) {
  return findUsers(W, V, Users, ExcludeEntryDirective, ConstantExprs);
}

template <typename ItemTy> static bool anyDestructor(const Clause<ItemTy> &C) {
  for (const ItemTy *I : C)
    if (I->getDestructor())
      return true;
  return false;
}

bool WRegionUtils::needsDestructors(WRegionNode *W) {
  // Each canHave test guards the getter after it through short-circuit evaluation, so a clause is
  // read only from a region kind that supports it.
  return (W->canHavePrivate() && anyDestructor(W->getPriv())) ||
         (W->canHaveFirstprivate() && anyDestructor(W->getFpriv())) ||
         (W->canHaveLastprivate() && anyDestructor(W->getLpriv())) ||
         (W->canHaveReduction() && anyDestructor(W->getRed()));
}

bool WRegionUtils::needsImplicitBarrier(WRegionNode *W) {
  // The loop attribute alone gives the answer; the region's clauses are not consulted.
  return W->getAttributes() & K::IsOmpLoop;
}

bool WRegionUtils::hasCancelConstruct(WRegionNode *W) {
  if (!W->canHaveCancellationPoints())
    return false;
  // Recorded cancellation points settle the question at once. Otherwise only direct children are
  // checked, and there a cancellation point does not count as a cancel.
  if (!W->getCancellationPoints().empty())
    return true;
  for (WRegionNode *Child : W->getChildren())
    if (Child->getWRegionKindID() == K::WRN_KIND_WRNCancelNode &&
        !static_cast<WRNCancelNode *>(Child)->getIsCancellationPoint())
      return true;
  return false;
}

// The two reference counters are added to and never reset, so the caller must initialise them. For
// a parallel child that holds one generic loop with a reduction, the plain call returns 1 and
// leaves them alone; the recursive call returns 2 and raises each by 1.
int WRegionUtils::countParallelOrGenericLoop(const WRegionNode *W, int &GenericLoops,
                                             int &GenericLoopsWithReduction, bool Recursive) {
  int Count = 0;
  for (const WRegionNode *Child : W->getChildren()) {
    switch (Child->getWRegionKindID()) {
    case K::WRN_KIND_WRNParallelNode:
    case K::WRN_KIND_WRNParallelLoopNode:
    case K::WRN_KIND_WRNParallelSectionsNode:
    case K::WRN_KIND_WRNParallelWorkshareNode:
      ++Count;
      break;
    case K::WRN_KIND_WRNGenericLoopNode:
      ++Count;
      ++GenericLoops;
      if (!Child->getRed().empty())
        ++GenericLoopsWithReduction;
      break;
    default:
      break;
    }
    // Descends into children that were not counted themselves, as they may still enclose regions
    // that are.
    if (Recursive)
      Count += countParallelOrGenericLoop(Child, GenericLoops, GenericLoopsWithReduction, true);
  }
  return Count;
}

//===----------------------------------------------------------------------===//
// Ancestors and descendants
//===----------------------------------------------------------------------===//

WRegionNode *WRegionUtils::getParentRegion(const WRegionNode *W, unsigned Kind) {
  // The walk starts at the parent, so W never matches itself, and the nearest ancestor of the kind
  // wins.
  for (WRegionNode *P = W->getParent(); P; P = P->getParent())
    if (P->getWRegionKindID() == Kind)
      return P;
  return nullptr;
}

WRegionNode *WRegionUtils::getParentRegion(const WRegionNode *W,
                                           std::function<bool(const WRegionNode *)> Pred,
                                           std::function<bool(const WRegionNode *)> Continue) {
  for (WRegionNode *P = W->getParent(); P; P = P->getParent()) {
    // Pred is asked before Continue, so the region at which the walk stops is still a candidate
    // itself.
    if (Pred(P))
      return P;
    if (!Continue(P))
      return nullptr;
  }
  return nullptr;
}

bool WRegionUtils::hasLexicalParentTarget(const WRegionNode *W) {
  return getParentRegion(W, K::WRN_KIND_WRNTargetNode) != nullptr;
}

bool WRegionUtils::hasParentTarget(const WRegionNode *W) {
  if (const Instruction *Entry = W->getEntryDirective()) {
    const Function *F = Entry->getFunction();
    // Code in a function declared for the target counts as inside a target even when no enclosing
    // region is one.
    if (F->hasFnAttribute("target.declare") || F->hasFnAttribute("openmp-target-declare"))
      return true;
  }
  return hasLexicalParentTarget(W);
}

bool WRegionUtils::containsWRNsWith(WRegionNode *W, std::function<bool(WRegionNode *)> Pred,
                                    bool Recursive) {
  // Seeded with the children, so W itself is not tested. Entries are taken from the back, so Pred
  // should not depend on the order of visits.
  SmallVector<WRegionNode *, 32> Work(W->getChildren().begin(), W->getChildren().end());
  while (!Work.empty()) {
    WRegionNode *X = Work.pop_back_val();
    if (Pred(X))
      return true;
    if (Recursive)
      Work.append(X->getChildren().begin(), X->getChildren().end());
  }
  return false;
}

bool WRegionUtils::hasAncestorWRNWith(WRegionNode *W, std::function<bool(WRegionNode *)> Pred) {
  for (WRegionNode *P = W->getParent(); P; P = P->getParent())
    if (Pred(P))
      return true;
  return false;
}

bool WRegionUtils::isOrHasAncestorWRNWith(WRegionNode *W,
                                          std::function<bool(WRegionNode *)> Pred) {
  return Pred(W) || hasAncestorWRNWith(W, Pred);
}

/// `L`, then `Depth` times its first sub-loop; null when one is missing.
static Loop *descend(Loop *L, unsigned Depth) {
  for (; L && Depth; --Depth)
    L = L->getSubLoops().empty() ? nullptr : L->getSubLoops().front();
  return L;
}

// Both loop nests are descended by the same Depth and compared by Loop pointer, so both regions
// must have been built from the same LoopInfo. Only direct children are considered.
WRNVecLoopNode *WRegionUtils::getEnclosedSimdForSameLoop(WRegionNode *W, unsigned Depth) {
  Loop *Mine = descend(W->getWRNLoopInfo().getLoop(), Depth);
  for (WRegionNode *Child : W->getChildren()) {
    if (Child->getWRegionKindID() != K::WRN_KIND_WRNVecLoopNode)
      continue;
    if (descend(Child->getWRNLoopInfo().getLoop(), Depth) == Mine)
      return static_cast<WRNVecLoopNode *>(Child);
  }
  return nullptr;
}

// Appends to Out without clearing it, in preorder: an outer vector loop comes before those nested
// in it.
void WRegionUtils::collectVecLoopRegions(ArrayRef<WRegionNode *> Roots,
                                         SmallVectorImpl<WRNVecLoopNode *> &Out) {
  for (WRegionNode *W : Roots) {
    if (W->getWRegionKindID() == K::WRN_KIND_WRNVecLoopNode)
      Out.push_back(static_cast<WRNVecLoopNode *>(W));
    collectVecLoopRegions(W->getChildren(), Out);
  }
}

// Records in the node the sizes, bounds, steps and similar operands of its clauses that are not
// pointers. Regions that are not outlined, or are of a kind not listed here, are left unchanged.
void WRegionUtils::collectNonPointerValuesToBeUsedInOutlinedRegion(WRegionNode *W) {
  const unsigned Kind = W->getWRegionKindID();
  if (!W->needsOutlining() ||
      (Kind != K::WRN_KIND_WRNParallelNode && Kind != K::WRN_KIND_WRNParallelLoopNode &&
       Kind != K::WRN_KIND_WRNParallelSectionsNode && Kind != K::WRN_KIND_WRNTeamsNode &&
       Kind != K::WRN_KIND_WRNDistributeParLoopNode && Kind != K::WRN_KIND_WRNTargetNode))
    return;
  // For teams and target each request is passed on, repeats included. For the other kinds Recorded
  // filters them: a size shared by two private items is added once for a parallel region, but
  // twice for teams.
  const bool RecordEveryRequest =
      Kind == K::WRN_KIND_WRNTeamsNode || Kind == K::WRN_KIND_WRNTargetNode;
  const bool IsTarget = Kind == K::WRN_KIND_WRNTargetNode;
  SmallPtrSet<Value *, 16> Recorded;
  auto Record = [&](Value *V) {
    if (RecordEveryRequest || Recorded.insert(V).second)
      W->addDirectlyUsedNonPointerValue(V);
  };
  // Null gives false, which lets the callers below pass optional operands without testing them
  // first.
  auto NonPointer = [](Value *V) { return V && !V->getType()->isPointerTy(); };
  auto Candidate = [&](Value *V) {
    // A constant is usable in any function, so it normally needs no recording.
    if (NonPointer(V) && !isa<Constant>(V))
      Record(V);
  };
  auto Sizes = [&](auto &C) {
    for (auto *I : C) {
      // On a target, the element count of a variable-length item is recorded even when it is a
      // constant; a constant count of 10 would be skipped for a parallel region.
      if (IsTarget && I->getIsVarLen() && NonPointer(I->getNumElements()))
        Record(I->getNumElements());
      else
        Candidate(I->getNumElements());
    }
  };

  if (W->canHavePrivate())
    Sizes(W->getPriv());
  if (W->canHaveFirstprivate())
    Sizes(W->getFpriv());
  if (W->canHaveReduction())
    for (ReductionItem *R : W->getRed()) {
      // The order of the tests matters: a typed item contributes its element count even if it is
      // also an array section. An untyped section contributes three operands per dimension, and
      // other items just their offset.
      if (R->getIsTyped()) {
        Candidate(R->getNumElements());
      } else if (R->getIsArraySection()) {
        for (const ArraySectionInfo::Dim &D : R->getArraySectionInfo().getArraySectionDims()) {
          Candidate(D.LowerBound);
          Candidate(D.Length);
          Candidate(D.Stride);
        }
      } else {
        Candidate(R->getArraySectionOffset());
      }
    }
  if (W->canHaveLastprivate())
    Sizes(W->getLpriv());
  if (W->canHaveLinear())
    for (LinearItem *L : W->getLinear())
      Candidate(L->getStep());
  if (W->canHaveIf())
    if (Value *If = W->getIf()) {
      // The block set must be filled before the search for users. The entry directive is excluded
      // because it holds the condition as a clause operand and would otherwise make each condition
      // look used.
      W->populateBBSet(false);
      if (findUsersInRegion(W, If, nullptr, true))
        Candidate(If);
    }
  if (W->canHaveOrderedTripCounts())
    for (Value *TC : W->getOrderedTripCounts())
      Candidate(TC);
  if (W->canHaveDistSchedule())
    Candidate(W->getDistSchedule().getChunkExpr());
  if (W->canHaveSchedule())
    Candidate(W->getSchedule().getChunkExpr());
}

AllocateItem *WRegionUtils::getAllocateItem(ItemTyped *I) {
  // The kind check is what makes each static_cast valid. Other kinds of item give null.
  switch (I->getKind()) {
  case ItemBase::IK_Private:
    return static_cast<PrivateItem *>(I)->getInAllocate();
  case ItemBase::IK_Firstprivate:
    return static_cast<FirstprivateItem *>(I)->getInAllocate();
  case ItemBase::IK_Lastprivate:
    return static_cast<LastprivateItem *>(I)->getInAllocate();
  case ItemBase::IK_Reduction:
    return static_cast<ReductionItem *>(I)->getInAllocate();
  default:
    return nullptr;
  }
}

bool WRegionUtils::isDistributeNode(const WRegionNode *W) {
  if (W->getWRegionKindID() == K::WRN_KIND_WRNDistributeNode)
    return true;
  // This kind can be handled as a plain distribute; its flag makes exactly one of this query and
  // isDistributeParLoopNode true.
  if (W->getWRegionKindID() == K::WRN_KIND_WRNDistributeParLoopNode)
    return W->getTreatDistributeParLoopAsDistribute();
  return false;
}

bool WRegionUtils::isDistributeParLoopNode(const WRegionNode *W) {
  return W->getWRegionKindID() == K::WRN_KIND_WRNDistributeParLoopNode &&
         !W->getTreatDistributeParLoopAsDistribute();
}

//===----------------------------------------------------------------------===//
// Scan regions
//===----------------------------------------------------------------------===//

template <typename ItemTy>
static ItemBase *findInscan(const Clause<ItemTy> &C, uint64_t Idx) {
  for (ItemTy *I : C)
    if (I->getInscanIdx() == Idx)
      return I;
  return nullptr;
}

// Looks up the clause item that carries the given index, trying reduction, inclusive and exclusive
// in that order. The shared index ties a reduction item of a loop to its counterpart on the scan
// region inside.
ItemBase *WRegionUtils::getClauseItemForInscanIdx(const WRegionNode *W, uint64_t Idx) {
  if (!W)
    return nullptr;
  if (W->canHaveReductionInscan())
    if (ItemBase *I = findInscan(W->getRed(), Idx))
      return I;
  if (W->canHaveInclusive())
    if (ItemBase *I = findInscan(W->getInclusive(), Idx))
      return I;
  if (W->canHaveExclusive())
    if (ItemBase *I = findInscan(W->getExclusive(), Idx))
      return I;
  return nullptr;
}

ReductionItem *WRegionUtils::getReductionItemForInclusiveExclusiveItem(const WRNScanNode *S,
                                                                       const ItemScan *I) {
  if (!S || !I)
    return nullptr;
  // The reduction is looked up on the scan's immediate parent. The cast turns a match from an
  // inclusive or exclusive clause into null.
  return dyn_cast_or_null<ReductionItem>(
      getClauseItemForInscanIdx(S->getParent(), I->getInscanIdx()));
}

ItemScan *WRegionUtils::getInclusiveExclusiveItemForReductionItem(const WRegionNode *W,
                                                                  const ReductionItem *R) {
  // An item that is not inscan is turned away first, so its index is never compared.
  if (!W || !R || !R->getIsInscan())
    return nullptr;
  // The first scan child decides; the search does not move on to a later one if the index is
  // absent there.
  for (const WRegionNode *Child : W->getChildren())
    if (Child->getWRegionKindID() == K::WRN_KIND_WRNScanNode)
      return dyn_cast_or_null<ItemScan>(getClauseItemForInscanIdx(Child, R->getInscanIdx()));
  return nullptr;
}

static bool hasAncestorOfKind(const WRegionNode *W, unsigned Kind) {
  return WRegionUtils::getParentRegion(W, Kind) != nullptr;
}

bool WRegionUtils::supportsLocalAtomicFreeReduction(const WRegionNode *W) {
  if (!hasAncestorOfKind(W, K::WRN_KIND_WRNTargetNode))
    return false;
  const uint16_t Attrs = W->getAttributes();
  // A region that is both parallel and a loop qualifies by its attributes, whatever its kind.
  if ((Attrs & K::IsPar) && (Attrs & K::IsOmpLoop))
    return true;
  switch (W->getWRegionKindID()) {
  case K::WRN_KIND_WRNGenericLoopNode: {
    // A generic loop is judged by the directive it was mapped to, so that mapping must be settled
    // before this query is made.
    const int Mapped = static_cast<const WRNGenericLoopNode *>(W)->getMappedDir();
    return Mapped == DIR_OMP_DISTRIBUTE_PARLOOP || Mapped == DIR_OMP_PARALLEL_LOOP;
  }
  case K::WRN_KIND_WRNWksLoopNode:
    // A worksharing loop qualifies only with a plain parallel region among its ancestors, at any
    // distance.
    return hasAncestorOfKind(W, K::WRN_KIND_WRNParallelNode);
  default:
    return W->getWRegionKindID() == K::WRN_KIND_WRNParallelNode;
  }
}

bool WRegionUtils::supportsGlobalAtomicFreeReduction(const WRegionNode *W) {
  // The target must be a proper ancestor, while the teams attribute must be on W itself.
  return hasAncestorOfKind(W, K::WRN_KIND_WRNTargetNode) && (W->getAttributes() & K::IsTeams);
}

bool WRegionUtils::skipOCLParLoopPartitioning(const WRegionNode *W) {
  auto IsParLoop = [](const WRegionNode *X) {
    return (X->getAttributes() & K::IsPar) && (X->getAttributes() & K::IsOmpLoop);
  };
  if (!IsParLoop(W))
    return false;
  // Looks for an outer parallel loop but goes no further than the nearest target. Of two such
  // loops nested in one target, the inner gives true and the outer false.
  return getParentRegion(W, IsParLoop, [](const WRegionNode *X) {
           return X->getWRegionKindID() != K::WRN_KIND_WRNTargetNode;
         }) != nullptr;
}
