//===- DDUtils.cpp - Dependence questions of the loop transforms ----------===//

#include "dd/DDUtils.h"

#include "BlobDDRef.h"
#include "BlobUtils.h"
#include "DDRefUtils.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeVisitor.h"
#include "RegDDRef.h"
#include "dd/HIRDDAnalysis.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;
using namespace llvm::loopopt;

// Answers dependence questions for loop transforms and carries out one of them: making a two-loop
// nest perfect by sinking the instructions around the inner loop into it. Perfecting runs in
// strict order: gather candidates into shared lists, check the pre-loop ones, check the post-loop
// ones, and only then move nodes and repair live sets and linearity. For permutation, a visitor
// walks the nest and records direction vectors that could forbid reordering its levels. The
// legality query then tests a proposed move of one loop level against such vectors. The remaining
// helpers read edges of a dependence graph supplied by the caller.
SafeReductionInfoStandIn::~SafeReductionInfoStandIn() = default;

static HLNode *nodeOf(const DDRef *Ref) { return const_cast<HLDDNode *>(Ref->getHLDDNode()); }

// A BlobDDRef is never a write here: only a RegDDRef that is an lval answers true, so any other
// reference counts as a read.
static bool isWrite(const DDRef *Ref) {
  const auto *R = dyn_cast<RegDDRef>(Ref);
  return R && R->isLval();
}

static bool isStoreInst(const HLInst *I) { return isa<StoreInst>(I->getLLVMInstruction()); }
static bool isLoadInst(const HLInst *I) { return isa<LoadInst>(I->getLLVMInstruction()); }

/// Ref has an OUTPUT edge, incoming or outgoing.
static bool isRedefined(const RegDDRef *Ref, const DDGraph &G) {
  for (const DDEdge *E : G.incoming(Ref))
    if (E->isOutput())
      return true;
  for (const DDEdge *E : G.outgoing(Ref))
    if (E->isOutput())
      return true;
  return false;
}

// Looks for t = t + Step or t = Step + t among the direct children of L; instructions nested under
// an if or an inner loop are not seen. The add must carry the reassoc flag, because a caller that
// rewrites it as a function of the iteration number changes the order of the additions.
void DDUtils::populateFPInductions(const HLLoop *L, const DDGraph &G,
                                   SmallVectorImpl<FPInductionInfo> &Out) {
  auto *ML = const_cast<HLLoop *>(L);
  for (auto It = ML->child_begin(), E = ML->child_end(); It != E; ++It) {
    auto *I = dyn_cast<HLInst>(&*It);
    if (!I)
      continue;
    auto *FAdd = dyn_cast_or_null<BinaryOperator>(I->getLLVMInstruction());
    if (!FAdd || FAdd->getOpcode() != Instruction::FAdd || !FAdd->hasAllowReassoc())
      continue;
    // Operand 0 is the result, so a binary add has at least three operands, and 1 and 2 are its
    // inputs. A result in memory is rejected; the pattern is for temps.
    RegDDRef *Lval = I->getLvalDDRef();
    if (!Lval || Lval->isMemRef() || I->getNumOperands() < 3)
      continue;
    RegDDRef *Step = nullptr;
    if (DDRefUtils::areEqual(I->getDDRef(1), Lval))
      Step = I->getDDRef(2);
    else if (DDRefUtils::areEqual(I->getDDRef(2), Lval))
      Step = I->getDDRef(1);
    // Step has to keep one value for the whole loop, otherwise the temp does not advance by a
    // fixed amount per iteration.
    if (!Step || Step->isMemRef() ||
        !Step->isStructurallyInvariantAtLevel(L->getNestingLevel(), false))
      continue;
    // An output edge means another write of the temp may interfere, and then this add alone does
    // not determine its value.
    if (isRedefined(Lval, G))
      continue;
    Out.push_back({I, Step});
  }
}

// Counts edges out of Ref that end at a read anywhere inside L, nested loops included. Edges are
// counted, not distinct statements. With MaxUses 2, the third such edge ends the search with
// false; with MaxUses 0, the first does.
bool DDUtils::maxUsesInLoop(const RegDDRef *Ref, const HLLoop *L, DDGraph G, unsigned MaxUses) {
  unsigned Uses = 0;
  for (const DDEdge *E : G.outgoing(Ref)) {
    const DDRef *Sink = E->getSink();
    const HLNode *N = nodeOf(Sink);
    if (!N || !HLNodeUtils::contains(L, N) || isWrite(Sink))
      continue;
    if (++Uses > MaxUses)
      return false;
  }
  return true;
}

// Finds the memory reference from which Ref's base pointer was loaded. The result is non-null only
// if the base pointer blob has exactly one incoming edge and its source is a load that dominates
// Ref. With two reaching sources the pointer could come from either, so the answer is null, as it
// is with no edge at all.
RegDDRef *DDUtils::getSingleBasePtrLoadRef(const DDGraph &G, const RegDDRef *Ref) {
  const unsigned Base = Ref->getBasePtrBlobIndex();
  const BlobDDRef *B = Base ? Ref->getBlobDDRef(Base) : nullptr;
  if (!B)
    return nullptr;
  RegDDRef *Candidate = nullptr;
  bool First = true;
  // The second trip through this loop gives up at once, so Candidate is returned only after a
  // single edge.
  for (const DDEdge *E : G.incoming(B)) {
    if (!First)
      return nullptr;
    First = false;
    auto *Def = dyn_cast_or_null<HLInst>(nodeOf(E->getSrc()));
    if (!Def || !isLoadInst(Def) || !HLNodeUtils::dominates(Def, nodeOf(Ref)))
      return nullptr;
    Candidate = Def->getRvalDDRef();
  }
  return Candidate;
}

/// Calls Fn on every edge of Ref whose other end lies directly in L, with
/// that end.
template <typename FnTy>
static void forEachEdgeToLoop(const DDGraph &G, const DDRef *Ref, const HLLoop *L, FnTy Fn) {
  // Lexical parent equal to L excludes nodes in loops nested inside L; a reference without a node
  // never matches.
  auto DirectlyIn = [&](const DDRef *Other) {
    const HLNode *N = nodeOf(Other);
    return N && N->getLexicalParentLoop() == L;
  };
  for (const DDEdge *E : G.outgoing(Ref))
    if (DirectlyIn(E->getSink()))
      Fn(E->getSink());
  for (const DDEdge *E : G.incoming(Ref))
    if (DirectlyIn(E->getSrc()))
      Fn(E->getSrc());
}

bool DDUtils::anyEdgeToLoop(DDGraph G, const DDRef *Ref, HLLoop *L) {
  bool Any = false;
  forEachEdgeToLoop(G, Ref, L, [&](const DDRef *) { Any = true; });
  return Any;
}

// Adds to LvalEnds and RvalEnds without resetting them, so a caller can total several references
// and must initialise both. An edge to a write in L raises the first, an edge to a read raises the
// second.
bool DDUtils::countEdgeToLoop(DDGraph G, const DDRef *Ref, HLLoop *L, unsigned &LvalEnds,
                              unsigned &RvalEnds) {
  bool Any = false;
  forEachEdgeToLoop(G, Ref, L, [&](const DDRef *Other) {
    Any = true;
    ++(isWrite(Other) ? LvalEnds : RvalEnds);
  });
  return Any;
}

// Once a temp is defined inside a loop, its readers can no longer treat it as linear. Follows the
// flow edges out of each instruction's result and marks the reading expressions non-linear. Stores
// are skipped because they define no temp.
void DDUtils::updateDDRefsLinearity(SmallVectorImpl<HLInst *> &Insts, DDGraph G) {
  for (HLInst *I : Insts) {
    if (isStoreInst(I))
      continue;
    RegDDRef *Lval = I->getLvalDDRef();
    if (!Lval)
      continue;
    for (const DDEdge *E : G.outgoing(Lval)) {
      if (!E->isFlow())
        continue;
      DDRef *Sink = E->getSink();
      if (CanonExpr *CE = Sink->getSingleCanonExpr())
        CE->setNonLinear();
      if (auto *B = dyn_cast<BlobDDRef>(Sink))
        if (RegDDRef *Parent = B->getParentDDRef()) {
          // The new definition level is the depth of the loop that holds the reader now, or 0
          // outside loops. The level is read from the node's current position, so instructions
          // must be moved before this runs.
          const HLLoop *Loop = nodeOf(Sink)->getParentLoop();
          Parent->updateDefLevel(Loop ? Loop->getNestingLevel() : 0);
        }
    }
  }
}

/// The live-set repair for one temp that the moved instruction reads.
static void updateSinkedRvalLiveinsLiveouts(unsigned Symbase, HLLoop *L, bool FromPreLoop) {
  const HLLoop *O = L->getParentLoop();
  // A temp that enters the outer loop from outside must now also enter L, since its reader sits
  // there.
  if (O->isLiveIn(Symbase))
    L->addLiveInTemp(Symbase);
  // An instruction that came from after the loop was a reason for the temp to leave L. With the
  // reader inside, the temp stays live out of L only if it also leaves the outer loop.
  if (!FromPreLoop && !O->isLiveOut(Symbase))
    L->removeLiveOutTemp(Symbase);
}

// Keeps L's live-in and live-out sets correct for one instruction sunk into it, using the parent
// loop's sets as the reference. FromPreLoop tells which side it came from, because that decides
// which entries become stale. Does nothing if L has no parent loop.
void DDUtils::updateLiveinsLiveoutsForSinkedInst(HLLoop *L, HLInst *I, bool FromPreLoop) {
  const HLLoop *O = L->getParentLoop();
  if (!O)
    return;
  for (RegDDRef *R : I->op_ddrefs()) {
    if (!R)
      continue;
    if (R->isLval() && !R->isMemRef()) {
      const unsigned S = R->getSymbase();
      // The temp is now defined in L, so if the outer loop hands it on, it must first leave L.
      if (O->isLiveOut(S))
        L->addLiveOutTemp(S);
      // A definition that used to precede L made the temp live into it. With the definition inside
      // L, that entry holds only if the temp also enters the outer loop.
      if (FromPreLoop && !O->isLiveIn(S))
        L->removeLiveInTemp(S);
    } else if (R->isSelfBlob()) {
      updateSinkedRvalLiveinsLiveouts(R->getSymbase(), L, FromPreLoop);
    } else {
      for (auto It = R->blob_begin(), E = R->blob_end(); It != E; ++It)
        updateSinkedRvalLiveinsLiveouts((*It)->getSymbase(), L, FromPreLoop);
    }
  }
}

void DDUtils::gatherTempRegDDRefSymbases(const SmallVectorImpl<HLInst *> &Insts,
                                         SmallSet<unsigned, 16> &Symbases) {
  for (HLInst *I : Insts)
    for (RegDDRef *R : I->op_ddrefs())
      if (R && R->isTerminalRef())
        Symbases.insert(R->getSymbase());
}

//===----------------------------------------------------------------------===//
// Perfect loop nests.
//===----------------------------------------------------------------------===//

namespace {
// State passed through the gather, check and move steps. PreLoopInsts and PostLoopInsts hold the
// instructions to sink, while PreLoopStores stay before the loop, so nothing sunk may depend on
// running ahead of them. ExemptPostLoopStores are write-backs already proven together with their
// load or copy.
struct PerfectNestLists {
  SmallVector<HLInst *, 8> PreLoopInsts;
  SmallVector<HLInst *, 8> PostLoopInsts;
  SmallVector<HLInst *, 8> ExemptPostLoopStores;
  SmallPtrSet<HLInst *, 4> PreLoopStores;
  SmallPtrSet<HLInst *, 4> PreLoopCopies;
  SmallPtrSet<HLInst *, 4> MatchedPostLoopStores;
  /// The post-loop store B = t of each copy t = x that goes through B.
  SmallDenseMap<HLInst *, HLInst *, 4> WriteBackOfCopy;
};
} // namespace

/// Whether Ref, or a temp its address or value reads, has an edge directly
/// in L. A moved instruction must see the values it saw before.
static bool anyEdgeOfRefOrBlobsToLoop(const DDGraph &G, const RegDDRef *Ref, HLLoop *L) {
  if (DDUtils::anyEdgeToLoop(G, Ref, L))
    return true;
  for (auto It = Ref->blob_begin(), E = Ref->blob_end(); It != E; ++It)
    if (DDUtils::anyEdgeToLoop(G, *It, L))
      return true;
  return false;
}

// Sees only the stores gathered so far, so a copy matches a store that precedes it, as in B = x
// followed by t = x.
static bool hasMatchedPreLoopStoreInst(const HLInst *Copy, const PerfectNestLists &Lists) {
  for (HLInst *Store : Lists.PreLoopStores)
    if (DDRefUtils::areEqual(Store->getRvalDDRef(), Copy->getRvalDDRef()))
      return true;
  return false;
}

static bool hasMatchedTmpInitializationInst(const HLInst *Store, const PerfectNestLists &Lists) {
  for (HLInst *Copy : Lists.PreLoopCopies)
    if (Copy->getLvalDDRef()->getSymbase() == Store->getRvalDDRef()->getSymbase())
      return true;
  return false;
}

/// IsInnerLoopNode: C is a preheader node of the inner loop, not a node of
/// the outer body.
template <bool IsInnerLoopNode>
static bool gatherPreloopInsts(HLNode *C, HLLoop *InnerLoop, const DDGraph &G,
                               bool AllowPreLoopStores, PerfectNestLists &Lists) {
  // Anything that is not a plain instruction, such as an if, makes the nest impossible to perfect.
  auto *I = dyn_cast<HLInst>(C);
  if (!I)
    return false;
  // An accepted store is not added to PreLoopInsts: it keeps its place before the loop. That
  // requires that its location and the temps in its address have no edge to the inner loop.
  if (AllowPreLoopStores && isStoreInst(I)) {
    if (anyEdgeOfRefOrBlobsToLoop(G, I->getLvalDDRef(), InnerLoop))
      return false;
    Lists.PreLoopStores.insert(I);
    return true;
  }
  // A copy qualifies if its source is constant or equals the value of an earlier pre-loop store.
  // Whether it is really sunk is decided later, when a matching store after the loop is looked
  // for.
  if (I->isCopyInst()) {
    if (!I->getRvalDDRef()->isConstant() && !hasMatchedPreLoopStoreInst(I, Lists))
      return false;
    Lists.PreLoopCopies.insert(I);
    Lists.PreLoopInsts.push_back(I);
    return true;
  }
  if (!isLoadInst(I))
    return false;
  // With a zero-trip test the inner loop may be skipped. A load from the outer body would then not
  // run once it is sunk, and a temp that is live out of the outer loop would lose its value.
  // Preheader nodes are exempt because they already run only when the loop does.
  if (!IsInnerLoopNode && InnerLoop->hasZtt() &&
      InnerLoop->getParentLoop()->isLiveOut(I->getLvalDDRef()->getSymbase()))
    return false;
  if (anyEdgeOfRefOrBlobsToLoop(G, I->getRvalDDRef(), InnerLoop))
    return false;
  Lists.PreLoopInsts.push_back(I);
  return true;
}

template <bool IsInnerLoopNode>
static bool gatherPostloopInsts(HLNode *C, HLLoop *InnerLoop, PerfectNestLists &Lists) {
  auto *I = dyn_cast<HLInst>(C);
  // Only stores may follow the loop. One from the outer body also runs when the zero-trip test
  // skips the inner loop, so sinking it under that test would lose the write; a postexit node has
  // no such problem.
  if (!I || !isStoreInst(I) || (!IsInnerLoopNode && InnerLoop->hasZtt()))
    return false;
  Lists.PostLoopInsts.push_back(I);
  if (hasMatchedTmpInitializationInst(I, Lists))
    Lists.MatchedPostLoopStores.insert(I);
  return true;
}

// Walks the outer body in order, choosing the pre-loop or post-loop rules by whether InnerLoop has
// been passed, then handles its preheader and postexit. False means the nest has some other loop
// or an unsupported node; nothing has been moved at that point, but Lists may be partly filled.
static bool enablePerfectLPGatherPrePostInsts(HLLoop *InnerLoop, const DDGraph &G,
                                              bool AllowPreLoopStores, PerfectNestLists &Lists) {
  HLLoop *O = InnerLoop->getParentLoop();
  bool SeenLoop = false;
  for (auto It = O->child_begin(), E = O->child_end(); It != E; ++It) {
    HLNode *C = &*It;
    if (isa<HLLoop>(C)) {
      if (SeenLoop || C != InnerLoop)
        return false;
      SeenLoop = true;
      continue;
    }
    if (!(SeenLoop ? gatherPostloopInsts<false>(C, InnerLoop, Lists)
                   : gatherPreloopInsts<false>(C, InnerLoop, G, AllowPreLoopStores, Lists)))
      return false;
  }
  if (!SeenLoop)
    return false;
  for (auto It = InnerLoop->pre_begin(), E = InnerLoop->pre_end(); It != E; ++It)
    if (!gatherPreloopInsts<true>(&*It, InnerLoop, G, AllowPreLoopStores, Lists))
      return false;
  for (auto It = InnerLoop->post_begin(), E = InnerLoop->post_end(); It != E; ++It)
    if (!gatherPostloopInsts<true>(&*It, InnerLoop, Lists))
      return false;
  return true;
}

static HLInst *findPostLoopStoreInst(const PerfectNestLists &Lists, unsigned Symbase) {
  for (HLInst *Store : Lists.MatchedPostLoopStores)
    if (Store->getRvalDDRef()->getSymbase() == Symbase)
      return Store;
  return nullptr;
}

// Levels count from 1 while the vector counts from 0. A level outside the vector yields ALL, which
// fails the caller's test for EQ and so errs towards rejection.
static unsigned directionAt(const DDEdge *E, unsigned Level) {
  const DirectionVector &DV = E->getDV();
  return Level >= 1 && Level <= DV.size() ? DV[Level - 1] : ALL;
}

/// Whether the temp A, loaded from (or stored back to) M, can be defined
/// at the top of L instead of before it; W receives the store that writes
/// A back to M, when there is one.
static bool canMoveLoadIntoLoop(const RegDDRef *A, const RegDDRef *M, HLLoop *L,
                                const DDGraph &G, const PerfectNestLists &Lists, HLInst *S,
                                HLInst *&W) {
  W = nullptr;
  const HLLoop *O = L->getParentLoop();
  if (anyEdgeOfRefOrBlobsToLoop(G, M, L))
    return false;

  // The last later write of M's location outside L.
  const DDEdge *WE = nullptr;
  HLNode *WN = nullptr;
  bool MHasEdges = false;
  for (const DDEdge *E : G.outgoing(M)) {
    MHasEdges = true;
    HLNode *SinkNode = nodeOf(E->getSink());
    if (SinkNode->getLexicalParentLoop() == L)
      return false;
    // For a load, M is a read, so a later write shows as an anti edge. For a copy, M is the
    // write-back's lval, so a later write shows as an output edge.
    if (M->isLval() ? E->isOutput() : E->isAnti()) {
      // Pre-loop stores stay where they are. Given t = B; B = 0; loop, sinking the load past B = 0
      // would make t read 0 instead of the old value.
      if (auto *SinkInst = dyn_cast<HLInst>(SinkNode); SinkInst && Lists.PreLoopStores.count(SinkInst))
        return false;
      WE = E;
      WN = SinkNode;
    }
  }
  HLNode *C = MHasEdges ? WN : S;

  bool Redefined = false;
  const DDEdge *FE = nullptr;
  HLNode *FN = nullptr;
  for (const DDEdge *E : G.outgoing(A)) {
    HLNode *SinkNode = nodeOf(E->getSink());
    // The loop node itself reads the temp, for example in a bound, which is evaluated before
    // anything at the top of the body.
    if (SinkNode == L)
      return false;
    // One redefinition directly in L is tolerated, the reduction shape t = t + x. A second one, or
    // one located elsewhere, is rejected.
    if (E->isOutput()) {
      if (SinkNode->getParentLoop() != L || Redefined)
        return false;
      Redefined = true;
    } else if (E->isFlow() && SinkNode->getLexicalParentLoop() == O) {
      // A store that stays before the loop would read the temp before its new definition.
      if (auto *SinkInst = dyn_cast<HLInst>(SinkNode); SinkInst && Lists.PreLoopStores.count(SinkInst))
        return false;
      FE = E;
      FN = SinkNode;
    }
  }

  // If the loop changes the temp, sinking its load means reloading it on each iteration. That
  // works only if the changed value is also written back on each iteration, so the reader after
  // the loop and the write of M must be one and the same store.
  if (Redefined) {
    // No flow edge led to a reader after the loop, so look through the post-loop stores for one
    // whose value uses the temp. A use in a store's address is rejected.
    if (!FN) {
      unsigned Blob = A->isSelfBlob() ? A->getSingleCanonExpr()->getSingleBlobIndex()
                                      : A->getBlobUtils().findTempBlobIndex(A->getSymbase());
      if (Blob == 0)
        return false;
      for (HLInst *Post : Lists.PostLoopInsts) {
        if (const RegDDRef *Lval = Post->getLvalDDRef(); Lval && Lval->usesTempBlob(Blob))
          return false;
        if (const RegDDRef *Rval = Post->getRvalDDRef(); Rval && Rval->usesTempBlob(Blob))
          FN = Post;
      }
    }
    if (C != FN || (!S && !WE))
      return false;
    // Load, loop and write-back must belong to the same outer iteration, hence EQ at the level
    // just outside L.
    const unsigned OuterLevel = L->getNestingLevel() - 1;
    if ((FE && directionAt(FE, OuterLevel) != EQ) || (WE && directionAt(WE, OuterLevel) != EQ))
      return false;
  }
  if (!C)
    return true;
  auto *CI = dyn_cast<HLInst>(C);
  if (!CI || !CI->getLvalDDRef() || !CI->getRvalDDRef())
    return false;
  // The candidate must store this very temp to exactly the location M; otherwise the reload at the
  // top of the next iteration would see something else.
  if (!DDRefUtils::areEqual(CI->getLvalDDRef(), M) ||
      CI->getRvalDDRef()->getSymbase() != A->getSymbase())
    return false;
  W = CI;
  return true;
}

// Checks each gathered load or copy and reduces PreLoopInsts to those that will be sunk. It also
// fills ExemptPostLoopStores and WriteBackOfCopy, so it has to run before the post-loop check and
// before the rewrite.
static bool enablePerfectLPLegalityCheckPre(HLLoop *InnerLoop, const DDGraph &G,
                                            PerfectNestLists &Lists) {
  SmallVector<HLInst *, 8> Kept;
  for (HLInst *I : Lists.PreLoopInsts) {
    const RegDDRef *A = I->getLvalDDRef();
    const RegDDRef *M = I->getRvalDDRef();
    HLInst *S = nullptr;
    // A copy has no memory operand to reload from, so the location of its write-back takes that
    // role. Without a write-back the copy is dropped from the list and remains before the loop.
    if (Lists.PreLoopCopies.count(I)) {
      S = findPostLoopStoreInst(Lists, A->getSymbase());
      if (!S)
        continue; // stays before the loop
      M = S->getLvalDDRef();
      Lists.WriteBackOfCopy[I] = S;
    }
    HLInst *W = nullptr;
    if (!canMoveLoadIntoLoop(A, M, InnerLoop, G, Lists, S, W))
      return false;
    if (W)
      Lists.ExemptPostLoopStores.push_back(W);
    Kept.push_back(I);
  }
  Lists.PreLoopInsts = std::move(Kept);
  return true;
}

// A store without a proven partner must be independent of the inner loop, since after sinking it
// runs on each iteration. Neither its location nor its address temps may have an edge there, and
// its value may not flow from there.
static bool enablePerfectLPLegalityCheckPost(HLLoop *InnerLoop, const DDGraph &G,
                                             const PerfectNestLists &Lists) {
  for (HLInst *P : Lists.PostLoopInsts) {
    if (is_contained(Lists.ExemptPostLoopStores, P))
      continue;
    if (anyEdgeOfRefOrBlobsToLoop(G, P->getLvalDDRef(), InnerLoop))
      return false;
    // The stored value, and the temps it is computed from, must not come
    // from the inner loop.
    auto FlowFromLoop = [&](const DDRef *Ref) {
      for (const DDEdge *E : G.incoming(Ref))
        if (E->isFlow() && nodeOf(E->getSrc())->getLexicalParentLoop() == InnerLoop)
          return true;
      return false;
    };
    const RegDDRef *Rval = P->getRvalDDRef();
    if (FlowFromLoop(Rval))
      return false;
    for (auto It = Rval->blob_begin(), E = Rval->blob_end(); It != E; ++It)
      if (FlowFromLoop(*It))
        return false;
  }
  return true;
}

// Returns true if the nest was rewritten. The checks finish before the first change, so false
// leaves the loops as they were. On success, SinkedTempSymbases gains the temps of the sunk
// instructions; entries already in it are kept.
bool DDUtils::enablePerfectLoopNest(HLLoop *InnerLoop, DDGraph G,
                                    SmallSet<unsigned, 16> &SinkedTempSymbases,
                                    bool AllowPreLoopStores) {
  if (!InnerLoop || !InnerLoop->getParentLoop())
    return false;
  PerfectNestLists Lists;
  if (!enablePerfectLPGatherPrePostInsts(InnerLoop, G, AllowPreLoopStores, Lists) ||
      !enablePerfectLPLegalityCheckPre(InnerLoop, G, Lists) ||
      !enablePerfectLPLegalityCheckPost(InnerLoop, G, Lists))
    return false;

  HLNodeUtils &HNU = InnerLoop->getHLNodeUtils();
  // From last to first, each inserted at the front: program order is kept.
  for (auto It = Lists.PreLoopInsts.rbegin(); It != Lists.PreLoopInsts.rend(); ++It) {
    HLInst *I = *It;
    // For example, t = 0; loop { t = t + A[j] }; B[i] = t becomes B[i] = 0; loop { t = B[i]; t = t
    // + A[j]; B[i] = t }. The lookup finds an entry because the pre-loop check kept only copies
    // that have a write-back.
    if (Lists.PreLoopCopies.count(I)) {
      // t = x with the write-back B = t after the loop: B = x before the
      // loop, and t = B at the top of it.
      HLInst *WriteBack = Lists.WriteBackOfCopy.lookup(I);
      HLInst *Store = HNU.createStore(I->getRvalDDRef()->clone(), "Store",
                                      WriteBack->getLvalDDRef()->clone());
      HNU.insertBefore(InnerLoop, Store);
      updateLiveinsLiveoutsForSinkedInst(InnerLoop, Store, true);
      RegDDRef *Temp = I->getLvalDDRef()->clone();
      Temp->makeSelfBlob();
      HLInst *Load = HNU.createLoad(WriteBack->getLvalDDRef()->clone(), "Load", Temp);
      HNU.insertAsFirstChild(InnerLoop, Load);
      HNU.remove(I);
      *It = Load;
    } else {
      HNU.moveAsFirstChild(InnerLoop, I);
    }
    updateLiveinsLiveoutsForSinkedInst(InnerLoop, *It, true);
    (*It)->setIsSinked(true);
  }
  for (HLInst *P : Lists.PostLoopInsts) {
    HNU.moveAsLastChild(InnerLoop, P);
    P->setIsSinked(true);
    updateLiveinsLiveoutsForSinkedInst(InnerLoop, P, false);
  }
  SmallVector<HLInst *, 8> Pre(Lists.PreLoopInsts.begin(), Lists.PreLoopInsts.end());
  SmallVector<HLInst *, 8> Post(Lists.PostLoopInsts.begin(), Lists.PostLoopInsts.end());
  // Runs after the moves because the new definition levels are taken from where the readers now
  // stand.
  updateDDRefsLinearity(Pre, G);
  updateDDRefsLinearity(Post, G);
  gatherTempRegDDRefSymbases(Pre, SinkedTempSymbases);
  gatherTempRegDDRefSymbases(Post, SinkedTempSymbases);
  InnerLoop->setHasPerfectNestSinking(true);
  return true;
}

//===----------------------------------------------------------------------===//
// Permutation legality.
//===----------------------------------------------------------------------===//

namespace {
/// Walks a nest and records the direction vectors that can forbid a
/// permutation of its levels OutmostLevel..InnermostLevel.
template <typename OutTy>
class CollectDDInfoForPermute : public HLNodeVisitor<CollectDDInfoForPermute<OutTy>> {
public:
  CollectDDInfoForPermute(const HLLoop *Loop, unsigned InnermostLevel, HIRDDAnalysis &DDA,
                          const SafeReductionInfoStandIn &SRA, const SmallSet<unsigned, 16> *SBs,
                          bool RefineDVs, OutTy &Out, SmallVectorImpl<const DDEdge *> *Edges)
      : Loop(Loop), OutmostLevel(Loop->getNestingLevel()), InnermostLevel(InnermostLevel),
        DDA(DDA), G(DDA.getGraph(Loop)), SRA(SRA), SBs(SBs), RefineDVs(RefineDVs), Out(Out),
        Edges(Edges) {
    // Old results in Out are discarded, but Edges is not cleared. If the caller passes it empty,
    // Edges[i] is the edge behind Out[i].
    Out.clear();
  }

  using HLNodeVisitor<CollectDDInfoForPermute<OutTy>>::visit;
  void visit(HLLoop *L) { visitNode(L); }
  void visit(HLIf *I) { visitNode(I); }
  void visit(HLSwitch *S) { visitNode(S); }
  void visit(HLInst *I) { visitNode(I); }

private:
  // Visits outgoing edges only, so an edge is met at its source. References of a safe reduction
  // that are temps are left out, as they should not block a permutation; memory references are
  // followed regardless.
  void visitNode(HLDDNode *N) {
    auto *I = dyn_cast<HLInst>(N);
    const bool Safe = I && SRA.isSafeReduction(I);
    for (RegDDRef *Ref : N->ddrefs()) {
      if (!Ref)
        continue;
      const bool ReductionRef = Safe && SRA.isReductionRef(Ref);
      if (Ref->isMemRef() || countsAsTemp(Ref->getSymbase(), ReductionRef))
        visitEdges(Ref);
      // Edges out of a temp's uses inside an expression start at its blob
      // references.
      for (auto It = Ref->blob_begin(), E = Ref->blob_end(); It != E; ++It)
        if (countsAsTemp((*It)->getSymbase(), ReductionRef))
          visitEdges(*It);
    }
  }

  // A null SBs means that every temp counts; otherwise only the listed symbases do.
  bool countsAsTemp(unsigned Symbase, bool ReductionRef) const {
    return (!SBs || SBs->count(Symbase)) && !ReductionRef;
  }

  void visitEdges(const DDRef *Ref) {
    for (const DDEdge *E : G.outgoing(Ref))
      visitEdge(E);
  }

  void visitEdge(const DDEdge *E) {
    // An all-equal vector is not carried by any loop, so reordering levels cannot reverse it.
    if (E->getDV().isEQ() || E->getDV().isIndepFromLevel(OutmostLevel))
      return;
    DirectionVector V = E->getDV();
    if (RefineDVs) {
      RefinedDependence R = DDA.refineDV(E, OutmostLevel, InnermostLevel, false);
      if (R.Independent)
        return;
      if (R.Refined) {
        // Refinement can narrow the vector enough for it to pass the same early test that the
        // original failed.
        if (R.DV.isEQ() || R.DV.isIndepFromLevel(OutmostLevel))
          return;
        V = R.DV;
      }
    }
    if (OutmostLevel > InnermostLevel)
      return;
    // Levels the pair's loops do not reach could be anything.
    if (V.size() < InnermostLevel)
      V.resize(InnermostLevel, ALL);

    // ALL followed by LT or LE hides a reversed case. (*, <) includes (>, <), which read from the
    // other end is (<, >), and that is what gets recorded. Likewise (*, <=) becomes (<, >=).
    bool Recorded = false;
    unsigned Pending = 0;
    for (unsigned L = OutmostLevel; L <= InnermostLevel && !Recorded; ++L) {
      const DVKind K = V[L - 1];
      if (K == ALL) {
        Pending = L;
      } else if ((K == LT || K == LE) && Pending) {
        V[L - 1] = K == LT ? GT : GE;
        V[Pending - 1] = LT;
        Recorded = true;
      }
    }
    // Otherwise a vector matters only if a level that may be < is followed by one that may be >.
    // (<, =, >) is kept, since moving the third level outermost would put > in front; (<, <) is
    // dropped, since no order of its levels can lead with >.
    if (!Recorded) {
      unsigned First = 0;
      for (unsigned L = OutmostLevel; L <= InnermostLevel && !First; ++L)
        if (V[L - 1] & LT)
          First = L;
      for (unsigned L = First + 1; First && L <= InnermostLevel && !Recorded; ++L)
        Recorded = (V[L - 1] & GT) != 0;
      if (!Recorded)
        return;
    }
    record(V, E);
  }

  void record(const DirectionVector &V, const DDEdge *E) {
    // The element type of Out picks the form at compile time: a bare vector, or a vector paired
    // with a base pointer blob index. That index is nonzero only when source and sink are the same
    // memory reference, so 0 means no such base is known.
    if constexpr (std::is_same_v<typename OutTy::value_type, DirectionVector>) {
      Out.push_back(V);
    } else {
      unsigned Blob = 0;
      const auto *Src = dyn_cast<RegDDRef>(E->getSrc());
      const auto *Sink = dyn_cast<RegDDRef>(E->getSink());
      if (Src && Sink && Src->isMemRef() && !Src->isAddressOf() &&
          DDRefUtils::areEqual(Src, Sink))
        Blob = Src->getBasePtrBlobIndex();
      Out.push_back({V, Blob});
    }
    if (Edges)
      Edges->push_back(E);
  }

  const HLLoop *Loop;
  unsigned OutmostLevel;
  unsigned InnermostLevel;
  HIRDDAnalysis &DDA;
  DDGraph G;
  const SafeReductionInfoStandIn &SRA;
  const SmallSet<unsigned, 16> *SBs;
  bool RefineDVs;
  OutTy &Out;
  SmallVectorImpl<const DDEdge *> *Edges;
};
} // namespace

template <typename OutTy>
static void collectForPermute(OutTy &Out, const HLLoop *Loop, unsigned InnermostLevel,
                              HIRDDAnalysis &DDA, const SafeReductionInfoStandIn &SRA,
                              bool RefineDVs, const SmallSet<unsigned, 16> *SBs,
                              SmallVectorImpl<const DDEdge *> *Edges) {
  CollectDDInfoForPermute<OutTy> Collector(Loop, InnermostLevel, DDA, SRA, SBs, RefineDVs, Out,
                                           Edges);
  Collector.visitRecursively(const_cast<HLLoop *>(Loop));
}

void DDUtils::computeDVsForPermuteWithSBs(
    SmallVectorImpl<std::pair<DirectionVector, unsigned>> &Out, const HLLoop *Loop,
    unsigned InnermostLevel, HIRDDAnalysis &DDA, const SafeReductionInfoStandIn &SRA,
    bool RefineDVs, const SmallSet<unsigned, 16> *SBs, SmallVectorImpl<const DDEdge *> *Edges) {
  collectForPermute(Out, Loop, InnermostLevel, DDA, SRA, RefineDVs, SBs, Edges);
}

void DDUtils::computeDVsForPermuteWithSBs(SmallVectorImpl<DirectionVector> &Out,
                                          const HLLoop *Loop, unsigned InnermostLevel,
                                          HIRDDAnalysis &DDA, const SafeReductionInfoStandIn &SRA,
                                          bool RefineDVs, const SmallSet<unsigned, 16> *SBs,
                                          SmallVectorImpl<const DDEdge *> *Edges) {
  collectForPermute(Out, Loop, InnermostLevel, DDA, SRA, RefineDVs, SBs, Edges);
}

/// The direction of level L, ALL where the vector does not reach.
static DVKind kindAt(const DirectionVector &D, unsigned L) {
  return L >= 1 && L <= D.size() ? D[L - 1] : ALL;
}

// Tests moving the loop at SrcLevel to DstLevel while the levels between shift by one. A move is
// illegal if it could leave > as the leading direction, which would run the sink before its
// source.
static bool isLegalToShiftLoop(unsigned DstLevel, unsigned SrcLevel, unsigned OutmostLevel,
                               ArrayRef<DirectionVector> DVs) {
  const unsigned Min = std::min(DstLevel, SrcLevel);
  for (const DirectionVector &D : DVs) {
    bool CarriedOutside = false;
    // A definite < at an outer level the move does not touch already orders both ends. With levels
    // 2 and 3 swapped, (<, <, >) stays led by its first <. LE or ALL is not enough, because both
    // admit equality.
    for (unsigned L = OutmostLevel; L < Min && !CarriedOutside; ++L)
      CarriedOutside = kindAt(D, L) == LT;
    if (CarriedOutside)
      continue;
    if (DstLevel > SrcLevel) {
      // Moving inward matters only if the moved level may be <, since that is the direction that
      // stops protecting the levels it passes. For (<, >) and a move from 1 to 2, the result would
      // be (>, <), so the answer is false.
      if (!(kindAt(D, SrcLevel) & LT))
        continue;
      for (unsigned L = SrcLevel + 1; L <= DstLevel; ++L) {
        const DVKind K = kindAt(D, L);
        if (K == LT || K == LE)
          break;
        if (K & GT)
          return false;
      }
    } else if (kindAt(D, SrcLevel) & GT) {
      for (unsigned L = SrcLevel; L-- > DstLevel;)
        if (kindAt(D, L) & LT)
          return false;
    }
  }
  return true;
}

// Staying at the same level is legal whatever DVs holds, and an empty DVs permits any move.
bool DDUtils::isLegalForPermutation(unsigned DstLevel, unsigned SrcLevel, unsigned OutmostLevel,
                                    ArrayRef<DirectionVector> DVs) {
  return DstLevel == SrcLevel || isLegalToShiftLoop(DstLevel, SrcLevel, OutmostLevel, DVs);
}
