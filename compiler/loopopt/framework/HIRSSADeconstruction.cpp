//===- HIRSSADeconstruction.cpp - Variables out of phis -------------------===//

#include "HIRSSADeconstruction.h"

#include "HIRRegionIdentification.h"
#include "HIRSCCFormation.h"
#include "IRRegion.h"
#include "ScopedScalarEvolution.h"

#include "Utils/VPOAnalysisUtils.h"
#include "andersen/AndersensAA.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// Turns the phis of each region into variables by inserting ssa_copy calls and attaching metadata
// markers, while the phis themselves stay. For each region, run indexes its components, gives a
// root copy to those that lack a substitutable root, splits blocks at the region's entry and exit,
// adds live-out phis for straight-line code and then handles the phis. The splits have to come
// before the live-out phis, which need a successor entered from the exit alone. A phi in a
// component takes the name of the component's root, and another phi takes its own. Cached scalar
// evolution results are dropped wherever a marker, a redirected use or a split makes them stale.
enum class CopyType : unsigned { LiveIn = 0, LiveOut = 1, Root = 2 };

class HIRSSADeconstruction {
public:
  HIRSSADeconstruction(Function &F, DominatorTree &DT, LoopInfo &LI,
                       HIRRegionIdentification &RI, HIRSCCFormation &SCCF)
      : F(F), DT(DT), LI(LI), RI(RI), SE(RI.getScopedSE()), SCCF(SCCF) {}

  /// True when the function changed.
  bool run();

private:
  using SCC = HIRSCCFormation::SCC;

  void processRegion(unsigned Index);
  void insertRootCopies();
  /// Step 3; false when the live-out phis of straight-line code are not
  /// made for this region.
  bool normalizeEntryAndExit(unsigned Index);
  void splitNonLoopRegionExit(unsigned Index, Instruction *At);
  /// A loop region's exit: the edge from the exit block to a successor
  /// that other blocks enter too is split.
  void splitEdgeToSuccessor();
  void addNonLoopLiveOutPhis();
  void processPhis();
  void processSCC(SCC &C, PHINode *FoundThrough);
  bool processPhiLiveins(PHINode *Phi, const SCC *C, StringRef Name);
  void processLiveouts(Instruction *I, const SCC *C, StringRef Name);
  bool hasAlternatePathToPhi(const PHINode *Phi, BasicBlock *From) const;
  bool needsCopiesForAllUses(PHINode *Phi, const Loop *L);
  bool isUseOutsideLoop(const Instruction *User, const Loop *L) const;
  bool hasNonSCEVableUses(Instruction *I, Instruction *User, Instruction *&End) const;
  Instruction *findLiveInInsertionPoint(PHINode *Phi, BasicBlock *BB, Value *V) const;

  std::string constructName(Value *V);
  CallInst *createCopy(Value *V, StringRef Name, CopyType Kind);
  void attachMarker(Instruction *I, HIRLiveKind Kind, StringRef Name = StringRef());
  bool isMember(const SCC *C, const Value *V) const;
  void forgetValue(Value *V) { SE.forgetValue(V); }
  /// Splitting a block can move an exiting block's terminator: the counts
  /// of the loops around it are asked again.
  void forgetLoopsAround(BasicBlock *BB) { SE.forgetLoopNest(LI.getLoopFor(BB)); }

  Function &F;
  DominatorTree &DT;
  LoopInfo &LI;
  HIRRegionIdentification &RI;
  ScopedScalarEvolution &SE;
  // Updated in place: a component without a substitutable root receives its root copy here.
  HIRSCCFormation &SCCF;
  bool Modified = false;
  IRRegion *CurRegion = nullptr;
  // Runs on across regions, so generated names of different regions get different numbers.
  unsigned NameCounter = 0;
  /// Blocks made by edge splitting in the current region, in creation order.
  SmallSetVector<BasicBlock *, 8> SplitBlocks;
  /// The members of each component of the current region.
  DenseMap<const SCC *, SmallPtrSet<const Value *, 8>> MemberSets;
  /// The first component of the current region that holds each member.
  DenseMap<const Value *, SCC *> ComponentOf;
};

// Goes in index order, because making the exit of one region can replace the entry block of the
// next, which must be read after that.
bool HIRSSADeconstruction::run() {
  registerHIRMDKinds(F.getContext());
  for (unsigned Index = 0, E = RI.getNumRegions(); Index != E; ++Index)
    processRegion(Index);
  return Modified;
}

// The per-region tables are rebuilt first, since the live-in and live-out steps ask them who
// belongs to a component.
void HIRSSADeconstruction::processRegion(unsigned Index) {
  CurRegion = &*(RI.begin() + Index);
  SE.setScopeOfRegion(CurRegion->getOutermostLoops());
  MemberSets.clear();
  ComponentOf.clear();
  for (auto It = SCCF.begin(CurRegion), E = SCCF.end(CurRegion); It != E; ++It) {
    // Keyed by the component's address, which holds because this pass changes components in place
    // and adds or removes none.
    MemberSets[&*It].insert(It->Nodes.begin(), It->Nodes.end());
    for (const Instruction *N : It->Nodes)
      ComponentOf.try_emplace(N, &*It);
  }
  // Root copies go before the terminator of the function's entry block. A function-level region
  // that starts there is then split at that terminator, which leaves the copies above its new
  // entry.
  insertRootCopies();
  if (normalizeEntryAndExit(Index))
    addNonLoopLiveOutPhis();
  processPhis();
  // The new blocks join only now. Until here processPhis visits them after the region's own
  // blocks, and the live-in step asks for both sets.
  for (BasicBlock *BB : SplitBlocks)
    CurRegion->addBBlock(BB);
  SplitBlocks.clear();
  SE.setCurrentLoop(nullptr);
}

// Returns the name shared by the copies and markers of one variable. With the counter at 0, an
// unnamed phi becomes "hir.de.ssa.copy0" and a second call returns that same name, since the value
// then has one.
std::string HIRSSADeconstruction::constructName(Value *V) {
  if (V->hasName())
    return V->getName().str();
  std::string Name = "hir.de.ssa.copy";
  Name += std::to_string(NameCounter++);
  // The value takes the name, so that every later copy and marker of the
  // same variable agrees with this one.
  if (!isa<Constant>(V)) {
    V->setName(Name);
    // Read back instead of returning the local string, because setName adds a suffix when the
    // function already uses that name.
    return V->getName().str();
  }
  return Name;
}

// Returns a call that is in no block yet; the caller must insert it. For a variable "x", a live-in
// copy is called "x.in" and its marker holds the text "x.de.ssa".
CallInst *HIRSSADeconstruction::createCopy(Value *V, StringRef Name, CopyType Kind) {
  Function *Copy =
      Intrinsic::getOrInsertDeclaration(F.getParent(), Intrinsic::ssa_copy, {V->getType()});
  // Indexed by the enum's value, so both orders must agree: LiveOut is 1 and selects ".out".
  static constexpr StringLiteral Suffixes[] = {".in", ".out", ".root"};
  std::string CopyName = Name.str();
  CopyName += Suffixes[static_cast<unsigned>(Kind)];
  CallInst *Call = CallInst::Create(Copy, {V}, CopyName);
  if (auto *I = dyn_cast<Instruction>(V))
    Call->setDebugLoc(I->getDebugLoc());
  // Only live-in copies carry the variable's name in their marker. Root copies share the live-out
  // marker and differ from live-out copies in their suffix.
  if (Kind == CopyType::LiveIn)
    attachMarker(Call, HIRLiveKind::LiveIn, Name);
  else
    attachMarker(Call, HIRLiveKind::LiveOut);
  return Call;
}

// The name is used for live-in markers only; for the other kinds an empty node is enough, as its
// presence is the message. Marking an instruction again with the same kind replaces the node.
void HIRSSADeconstruction::attachMarker(Instruction *I, HIRLiveKind Kind, StringRef Name) {
  LLVMContext &Context = F.getContext();
  MDNode *Node;
  if (Kind == HIRLiveKind::LiveIn) {
    std::string Text = Name.str();
    Text += ".de.ssa";
    Node = MDNode::get(Context, MDString::get(Context, Text));
  } else {
    Node = MDNode::get(Context, {});
  }
  I->setMetadata(getHIRMDKindID(Context, Kind), Node);
}

// A null component has no members, so callers can pass null for a phi that stands alone.
bool HIRSSADeconstruction::isMember(const SCC *C, const Value *V) const {
  if (!C)
    return false;
  auto It = MemberSets.find(C);
  return It != MemberSets.end() && It->second.contains(V);
}

void HIRSSADeconstruction::insertRootCopies() {
  Instruction *EntryTerm = F.getEntryBlock().getTerminator();
  for (auto It = SCCF.begin(CurRegion), E = SCCF.end(CurRegion); It != E; ++It) {
    if (It->SubstitutableRoot)
      continue;
    const std::string Name = constructName(It->Root);
    // The operand is undef rather than a member, so the copy depends on no definition and can
    // stand above the whole component.
    CallInst *Copy = createCopy(UndefValue::get(It->Root->getType()), Name, CopyType::Root);
    // The entry block dominates every reachable block, so the copy is available to all members.
    Copy->insertBefore(EntryTerm->getIterator());
    It->SubstitutableRoot = Copy;
    Modified = true;
  }
}

// Gives the region an entry of its own and, where it has straight-line code, an exit whose
// successor can hold live-out phis.
bool HIRSSADeconstruction::normalizeEntryAndExit(unsigned Index) {
  IRRegion &R = *CurRegion;
  BasicBlock *Entry = R.getEntryBBlock();
  auto splitEntryAt = [&](BasicBlock::iterator At) {
    forgetLoopsAround(Entry);
    // SplitBlock keeps what precedes the split point in the old block and returns the lower part,
    // so the region's entry has to move to the returned block.
    BasicBlock *New = SplitBlock(Entry, At, &DT, &LI);
    R.replaceEntryBBlock(New);
    Entry = New;
    Modified = true;
  };

  if (R.isFunctionLevel()) {
    // Only the terminator moves to the new entry; the other instructions of the old entry block
    // end up above the region.
    splitEntryAt(Entry->getTerminator()->getIterator());
    return false;
  }
  // Live-out phis are made for values of non-loop blocks only, so a region without such blocks has
  // no work left here.
  if (R.getNonLoopBBlocks().empty())
    return false;

  if (R.isLoopMaterializationCandidate()) {
    // The phis stay behind in the old block, so the region starts with the first ordinary
    // instruction.
    splitEntryAt(Entry->getFirstNonPHIIt());
    Instruction *Term = R.getExitBBlock()->getTerminator();
    auto *Br = dyn_cast<BranchInst>(Term);
    Instruction *Cond = nullptr;
    if (Br && Br->isConditional())
      Cond = dyn_cast<Instruction>(Br->getCondition());
    // A condition directly before its branch leaves the region together with it. A condition
    // placed higher stays inside, because a split there would also move the instructions between
    // the two.
    if (Cond && Cond->getParent() == Term->getParent() && Cond->getNextNode() == Term)
      splitNonLoopRegionExit(Index, Cond);
    else
      splitNonLoopRegionExit(Index, nullptr);
    return true;
  }

  if (llvm::is_contained(R.getNonLoopBBlocks(), Entry)) {
    if (Instruction *Dir = vpo::VPOAnalysisUtils::getBeginDirective(Entry)) {
      BasicBlock *PrevSucc = Index ? (RI.begin() + (Index - 1))->getSuccBBlock() : nullptr;
      // No split is needed when the directive already heads its block, unless that is the
      // function's entry or the block the preceding region leaves to. In the last case the split
      // keeps a block between the two regions.
      if (Dir != &Entry->front() || Entry == &F.getEntryBlock() || Entry == PrevSucc)
        splitEntryAt(Dir->getIterator());
      // An exit block inside one of the region's loops is not split: the
      // part after the split point would take the loop's latch out of the
      // region, which then reads the loop's body as straight-line code. The
      // directive's region then ends past this one, and the exit is made
      // as a loop region's exit is.
      const BasicBlock *Exit = R.getExitBBlock();
      if (Exit && !llvm::is_contained(R.getNonLoopBBlocks(), Exit)) {
        splitEdgeToSuccessor();
        return true;
      }
      // The cut goes right after the end directive. If only the terminator follows, the null split
      // point leaves it to the callee to decide whether a split is needed.
      Instruction *At = nullptr;
      if (Instruction *End = vpo::VPOAnalysisUtils::getEndRegionDir(Dir))
        if (Instruction *Next = End->getNextNode(); Next && !Next->isTerminator())
          At = Next;
      splitNonLoopRegionExit(Index, At);
      return true;
    }
    splitEntryAt(Entry->getFirstNonPHIIt());
  }
  splitEdgeToSuccessor();
  return true;
}

void HIRSSADeconstruction::splitEdgeToSuccessor() {
  IRRegion &R = *CurRegion;

  BasicBlock *Succ = R.getSuccBBlock();
  // With a single incoming edge, the top of the successor already runs only after the exit, and
  // live-out phis can go there directly.
  if (!Succ || !Succ->hasNPredecessorsOrMore(2))
    return;
  // The exit and the successor can lie in different loops, so the counts of both nests are dropped
  // before the edge changes.
  forgetLoopsAround(R.getExitBBlock());
  forgetLoopsAround(Succ);
  if (SplitEdge(R.getExitBBlock(), Succ, &DT, &LI))
    Modified = true;
}

// Cuts the exit block at the given instruction, which leaves the region with everything after it.
// With a null split point, at most the terminator is moved.
void HIRSSADeconstruction::splitNonLoopRegionExit(unsigned Index, Instruction *At) {
  BasicBlock *Exit = CurRegion->getExitBBlock();
  if (!Exit)
    return;
  // A split point only counts in the exit block: the end of a directive
  // whose region reaches past this one lies in a later block, and splitting
  // the exit there would move instructions of another block.
  if (At && At->getParent() != Exit)
    At = nullptr;
  Instruction *Term = Exit->getTerminator();
  if (!Term || Term->getNumSuccessors() == 0)
    return;
  // Without a split point, an exit whose one successor has no other incoming edge is already in
  // the wanted shape.
  if (!At && Term->getNumSuccessors() == 1 &&
      !Term->getSuccessor(0)->hasNPredecessorsOrMore(2))
    return;
  const bool Given = At != nullptr;
  forgetLoopsAround(Exit);
  BasicBlock *New = SplitBlock(Exit, (At ? At : Term)->getIterator(), &DT, &LI);
  Modified = true;
  if (!Given || Index + 1 >= RI.getNumRegions())
    return;
  // The next region may start in the very block that was just cut. Its entry then has to move
  // below the cut, or both regions would claim the same block.
  IRRegion &Next = *(RI.begin() + (Index + 1));
  if (Next.getEntryBBlock() != Exit)
    return;
  if (BasicBlock *Between = SplitEdge(Exit, New, &DT, &LI))
    Next.replaceEntryBBlock(Between);
}

// Gives each value of the region's straight-line code that is used beyond the successor's top one
// single-input phi there, and sends those uses to it.
void HIRSSADeconstruction::addNonLoopLiveOutPhis() {
  IRRegion &R = *CurRegion;
  BasicBlock *Exit = R.getExitBBlock();
  BasicBlock *Succ = R.getSuccBBlock();
  // A single-input phi at the successor's top stands for the value only
  // where the successor is entered from the exit alone.
  if (!Exit || !Succ || Succ->getSinglePredecessor() != Exit)
    return;
  SmallVector<BasicBlock *, 8> NonLoop;
  for (const BasicBlock *BB : R.getNonLoopBBlocks())
    NonLoop.push_back(const_cast<BasicBlock *>(BB));
  for (BasicBlock *BB : NonLoop) {
    for (Instruction &I : *BB) {
      // A phi can't have void or token type, and an unused value needs none.
      if (I.getType()->isVoidTy() || I.getType()->isTokenTy() || I.use_empty())
        continue;
      HIRLiveKind Kind = HIRLiveKind::LiveRange;
      // An address is marked Traceback when no operand is an instruction of the region and its
      // users just load or store its element type. An i32 address read by i32 loads qualifies; one
      // further i64 load, or a comparison of the address, makes it LiveRange. For a subscript call
      // the element type comes from argument 3, and without one the kind stays LiveRange.
      if (isa<GetElementPtrInst>(I) || isSubscriptCall(&I)) {
        Type *ElemTy = nullptr;
        if (auto *GEP = dyn_cast<GetElementPtrInst>(&I))
          ElemTy = GEP->getResultElementType();
        else
          ElemTy = cast<CallBase>(I).getParamElementType(3);
        const bool OperandsOutside = llvm::none_of(I.operands(), [&](const Value *Op) {
          const auto *OpI = dyn_cast<Instruction>(Op);
          return OpI && R.containsBBlock(OpI->getParent());
        });
        const bool OnlyAccesses = ElemTy && llvm::all_of(I.users(), [&](const User *U) {
          if (const auto *Load = dyn_cast<LoadInst>(U))
            return Load->getType() == ElemTy;
          if (const auto *Store = dyn_cast<StoreInst>(U))
            return Store->getValueOperand()->getType() == ElemTy;
          return false;
        });
        if (OperandsOutside && OnlyAccesses)
          Kind = HIRLiveKind::Traceback;
      }
      PHINode *LiveOutPhi = nullptr;
      // Copied first, because redirecting a use takes it out of the list being walked.
      SmallVector<Use *, 8> Uses;
      for (Use &U : I.uses())
        Uses.push_back(&U);
      for (Use *U : Uses) {
        auto *User = dyn_cast<Instruction>(U->getUser());
        if (!User || R.containsBBlock(User->getParent()))
          continue;
        // A phi reads its operand at the end of the incoming block, so that block must be
        // dominated, not the phi's own.
        BasicBlock *UseBB = User->getParent();
        if (auto *Phi = dyn_cast<PHINode>(User))
          UseBB = Phi->getIncomingBlock(*U);
        // Where the successor does not dominate the use, the new phi would not be available, so
        // the use keeps the original value.
        if (!DT.dominates(Succ, UseBB))
          continue;
        if (User == LiveOutPhi)
          continue;
        if (!LiveOutPhi) {
          LiveOutPhi = PHINode::Create(I.getType(), 1, "liveoutcopy");
          LiveOutPhi->insertBefore(Succ->begin());
          LiveOutPhi->addIncoming(&I, Exit);
          attachMarker(LiveOutPhi, Kind);
          forgetValue(LiveOutPhi);
          Modified = true;
          if (SE.isSCEVable(I.getType())) {
            // The expression is fetched before the value is forgotten. The predicate always
            // returns false, so the search walks the whole expression and collects the unknowns
            // defined in this block.
            const SCEV *Expr = SE.getSCEV(&I);
            forgetValue(&I);
            SmallVector<Value *, 4> Unknowns;
            SCEVExprContains(Expr, [&](const SCEV *S) {
              if (const auto *Unknown = dyn_cast<SCEVUnknown>(S))
                if (auto *UI = dyn_cast<Instruction>(Unknown->getValue());
                    UI && UI != &I && UI->getParent() == BB)
                  Unknowns.push_back(UI);
              return false;
            });
            for (Value *V : Unknowns)
              forgetValue(V);
          }
        }
        U->set(LiveOutPhi);
        forgetValue(User);
      }
    }
  }
}

void HIRSSADeconstruction::processPhis() {
  // A component can have phis in several blocks; it is handled once, at the first of them that is
  // reached.
  SmallPtrSet<const SCC *, 8> Handled;
  SmallVector<BasicBlock *, 32> Blocks;
  for (const BasicBlock *BB : CurRegion->getBBlocks())
    Blocks.push_back(const_cast<BasicBlock *>(BB));
  // Splitting an edge in loop-closed form can make a block with phis of
  // its own (the loop's exiting edges gathered before a phi's block): those
  // blocks join the region, and their phis are deconstructed after the
  // region's own.
  for (size_t K = 0; K < Blocks.size() + SplitBlocks.size(); ++K) {
    // The loop bound is read again on each round, as handling a phi can add split blocks. With 5
    // region blocks, K = 5 takes the first split block.
    BasicBlock *BB = K < Blocks.size() ? Blocks[K] : SplitBlocks[K - Blocks.size()];
    // Collected up front, since the live-in step can split edges into this block and rewrite its
    // phis.
    SmallVector<PHINode *, 8> Phis;
    for (PHINode &Phi : BB->phis())
      Phis.push_back(&Phi);
    for (PHINode *Phi : Phis) {
      if (SCC *Found = ComponentOf.lookup(Phi)) {
        if (Handled.insert(Found).second)
          processSCC(*Found, Phi);
        continue;
      }
      // A single-entry phi of an instruction merges nothing and merely passes that value on, so it
      // gets no variable.
      if (Phi->getNumIncomingValues() == 1 && isa<Instruction>(Phi->getIncomingValue(0)))
        continue;
      const std::string Name = constructName(Phi);
      attachMarker(Phi, HIRLiveKind::LiveIn, Name);
      Modified = true;
      // With no component, each incoming value from the region's blocks gets a copy, even one
      // computed from the phi itself.
      processPhiLiveins(Phi, nullptr, Name);
      processLiveouts(Phi, nullptr, Name);
    }
  }
}

void HIRSSADeconstruction::processSCC(SCC &C, PHINode *FoundThrough) {
  const std::string Name = constructName(C.Root);
  const bool SCEVable = SE.isSCEVable(FoundThrough->getType());
  bool AnyLiveIn = false;
  bool Decided = false;
  bool NonPhiLiveOuts = false;
  // Copied: processing may add the root copy's users, never members.
  const HIRSCCFormation::NodeTy Nodes = C.Nodes;
  for (Instruction *N : Nodes) {
    if (auto *Phi = dyn_cast<PHINode>(N)) {
      // A single-entry phi inside a component merges no versions, so it needs no assignment on its
      // incoming edge.
      if (Phi->getNumIncomingValues() > 1)
        AnyLiveIn |= processPhiLiveins(Phi, &C, Name);
      processLiveouts(Phi, &C, Name);
      if (!RI.isHeaderPhi(Phi) && SCEVable) {
        attachMarker(Phi, HIRLiveKind::LiveRange);
        forgetValue(Phi);
        Modified = true;
      }
      continue;
    }
    if (!Decided) {
      Decided = true;
      // One answer serves all non-phi members: with two or more of them, each sees another. A
      // header phi and an add give false, as do two header phis and an add; a header phi and two
      // adds give true.
      NonPhiLiveOuts =
          Nodes.size() > 2 && llvm::any_of(Nodes, [&](const Instruction *Other) {
            if (Other == N)
              return false;
            if (const auto *Phi = dyn_cast<PHINode>(Other))
              return !RI.isHeaderPhi(Phi);
            return true;
          });
    }
    if (NonPhiLiveOuts)
      processLiveouts(N, &C, Name);
    if (SCEVable) {
      attachMarker(N, HIRLiveKind::LiveRange);
      forgetValue(N);
      Modified = true;
    }
  }
  // The root becomes a live-in variable only if some copy assigns it. If all incoming values are
  // members or come from outside the region, no copy was made.
  if (AnyLiveIn) {
    attachMarker(C.Root, HIRLiveKind::LiveIn, Name);
    Modified = true;
  }
}

// Tells whether a copy at the end of From could run on a way to the phi other than the direct
// edge. If From branches to the phi's block and to X, and X goes on to the phi's block, the answer
// is true: the copy would also run on the way through X, where the phi takes another value.
bool HIRSSADeconstruction::hasAlternatePathToPhi(const PHINode *Phi, BasicBlock *From) const {
  const BasicBlock *PhiBB = Phi->getParent();
  const Loop *L = LI.getLoopFor(PhiBB);
  SmallVector<BasicBlock *, 8> Worklist{From};
  SmallPtrSet<BasicBlock *, 8> Seen{From};
  while (!Worklist.empty()) {
    BasicBlock *Current = Worklist.pop_back_val();
    for (BasicBlock *S : successors(Current)) {
      if (S == PhiBB) {
        if (Current != From)
          return true;
        continue;
      }
      // Passing the loop header would start another iteration, so the search stops there. When the
      // phi is in no loop, nothing is followed and the answer is false.
      if (!L || S == L->getHeader())
        continue;
      const Loop *SL = LI.getLoopFor(S);
      if (!SL)
        continue;
      // An inner loop counts as another path at once, without checking that it leads to the phi.
      if (SL != L && L->contains(SL))
        return true;
      if (SL == L && Seen.insert(S).second)
        Worklist.push_back(S);
    }
  }
  return false;
}

// Normally picks the latch's or predecessor's terminator. In a latch, the copy for a non-linear
// phi moves above live-in copies already placed there, if those are linear in this loop or
// constant. With "load, i.in, br" and i.in stepping in this loop, it lands between the load and
// i.in.
Instruction *HIRSSADeconstruction::findLiveInInsertionPoint(PHINode *Phi, BasicBlock *BB,
                                                            Value *V) const {
  Instruction *At = BB->getTerminator();
  if (!SE.isSCEVable(Phi->getType()) || SCCF.isConsideredLinear(Phi))
    return At;
  const Loop *BBLoop = LI.getLoopFor(BB);
  if (!BBLoop || BBLoop->getLoopLatch() != BB)
    return At;
  while (At != &BB->front()) {
    auto *Prev = dyn_cast<CallInst>(At->getPrevNode());
    // Stopping at V keeps the copy below the definition of its own operand.
    if (!Prev || Prev == V || !getHIRMetadata(Prev, HIRLiveKind::LiveIn) ||
        !SE.isSCEVable(Prev->getType()) || Prev->arg_size() != 1)
      break;
    // A copy of a header phi reads that phi's variable; moving above it could assign the variable
    // before it has been read.
    if (const auto *Copied = dyn_cast<PHINode>(Prev->getArgOperand(0)))
      if (RI.isHeaderPhi(Copied))
        break;
    bool Movable;
    if (SCCF.isConsideredLinear(Prev)) {
      const auto *Rec = dyn_cast<SCEVAddRecExpr>(SE.getSCEVAtScope(Prev, BBLoop));
      Movable = Rec && Rec->getLoop() == BBLoop;
    } else {
      Movable = isa<SCEVConstant>(SE.getSCEV(Prev));
    }
    if (!Movable)
      break;
    At = Prev;
  }
  return At;
}

// Places a copy at the end of each incoming block in the region whose value is not a member, and
// returns whether there was one. Values arriving from outside the region get none.
bool HIRSSADeconstruction::processPhiLiveins(PHINode *Phi, const SCC *C, StringRef Name) {
  bool Inserted = false;
  for (unsigned N = 0; N != Phi->getNumIncomingValues(); ++N) {
    BasicBlock *BB = Phi->getIncomingBlock(N);
    Value *V = Phi->getIncomingValue(N);
    if (!CurRegion->containsBBlock(BB) && !SplitBlocks.contains(BB))
      continue;
    if (isa<Instruction>(V) && isMember(C, V))
      continue;
    if (hasAlternatePathToPhi(Phi, BB)) {
      CriticalEdgeSplittingOptions Options(&DT, &LI);
      Options.setPreserveLCSSA();
      // Keeping loop-closed form can split the phi's block too, when it is
      // a loop exit: the block that then gathers the loop's exiting edges
      // lies between region blocks and belongs to the region as well.
      BasicBlock *Dest = Phi->getParent();
      SmallPtrSet<BasicBlock *, 8> PredsBefore(pred_begin(Dest), pred_end(Dest));
      if (BasicBlock *New = SplitCriticalEdge(BB, Dest, Options)) {
        // The new block runs only when this edge is taken, so the copy can't affect the other
        // path.
        BB = New;
        SplitBlocks.insert(New);
        for (BasicBlock *Pred : predecessors(Dest))
          if (!PredsBefore.contains(Pred) && !CurRegion->containsBBlock(Pred))
            SplitBlocks.insert(Pred);
        Modified = true;
      }
    }
    // The phi's incoming value is left as it is. The copy has no users and is tied to the variable
    // by the name in its marker.
    CallInst *Copy = createCopy(V, Name, CopyType::LiveIn);
    Copy->insertBefore(findLiveInInsertionPoint(Phi, BB, V)->getIterator());
    Inserted = true;
    Modified = true;
  }
  return Inserted;
}

// Looks through single-entry phis, since such a phi inside the loop may only hand the value on to
// a user beyond it. The visited set ends the walk if these phis form a cycle.
bool HIRSSADeconstruction::isUseOutsideLoop(const Instruction *User, const Loop *L) const {
  SmallVector<const Instruction *, 8> Worklist{User};
  SmallPtrSet<const Instruction *, 8> Seen;
  while (!Worklist.empty()) {
    const Instruction *X = Worklist.pop_back_val();
    if (!Seen.insert(X).second)
      continue;
    if (!L->contains(X->getParent()))
      return true;
    const auto *Phi = dyn_cast<PHINode>(X);
    if (!Phi || Phi->getNumIncomingValues() != 1)
      continue;
    for (const llvm::User *U : Phi->users())
      if (const auto *UI = dyn_cast<Instruction>(U))
        Worklist.push_back(UI);
  }
  return false;
}

// Decides whether uses inside the loop must read a copy too, because the phi's variable may be
// reassigned before they read it. This holds if a non-affine phi of the same block is fed from
// this one, if a phi in an exit block within the region depends on it, or if the loop's trip count
// can't be computed.
bool HIRSSADeconstruction::needsCopiesForAllUses(PHINode *I, const Loop *L) {
  const bool ISCEVable = SE.isSCEVable(I->getType());
  const SCEV *IExpr = ISCEVable ? SE.getSCEV(I) : nullptr;
  const auto *IRec = dyn_cast_or_null<SCEVAddRecExpr>(IExpr);
  for (PHINode &Q : I->getParent()->phis()) {
    const bool QSCEVable = SE.isSCEVable(Q.getType());
    if (QSCEVable) {
      const auto *QRec = dyn_cast<SCEVAddRecExpr>(SE.getSCEV(&Q));
      if (QRec && QRec->isAffine())
        continue;
    }
    for (Value *In : Q.incoming_values()) {
      auto *X = dyn_cast<Instruction>(In);
      if (!X || LI.getLoopFor(X->getParent()) != L)
        continue;
      if (X == I)
        return true;
      if (!ISCEVable || !QSCEVable || !SE.isSCEVable(X->getType()))
        continue;
      const SCEV *AtScope = SE.getSCEVAtScope(X, L);
      // Expressions are uniqued, so comparing pointers is enough to find the phi's own expression
      // inside another.
      if (SCEVExprContains(AtScope, [&](const SCEV *S) { return S == IExpr; }))
        return true;
      if (IRec && containsLoopAddRecurrence(AtScope, L)) {
        const auto *XRec = dyn_cast<SCEVAddRecExpr>(AtScope);
        // A recurrence of lower order does not count as derived from the phi: for {0,+,1,+,1} with
        // 3 operands, an incoming {1,+,1} with 2 is passed over, while one with 3 requires the
        // copies.
        if (!(XRec && XRec->getNumOperands() < IRec->getNumOperands()))
          return true;
      }
    }
  }
  if (ISCEVable && I->getParent() == L->getHeader()) {
    SmallVector<BasicBlock *, 4> Exits;
    L->getUniqueExitBlocks(Exits);
    const SCEV *IUnknown = SE.getUnscopedSE().getUnknown(I);
    for (BasicBlock *Exit : Exits) {
      if (!CurRegion->containsBBlock(Exit))
        continue;
      for (PHINode &P : Exit->phis())
        for (Value *In : P.incoming_values()) {
          auto *X = dyn_cast<Instruction>(In);
          if (!X || !SE.isSCEVable(X->getType()))
            continue;
          if (SCEVExprContains(SE.getSCEV(X), [&](const SCEV *S) { return S == IUnknown; }))
            return true;
        }
    }
  }
  SE.setCurrentLoop(L);
  const SCEV *Count = SE.getBackedgeTakenCount(L);
  SE.setCurrentLoop(nullptr);
  return isa<SCEVCouldNotCompute>(Count);
}

// Follows a chain of single users to see whether it ends in something that reads the value
// directly, such as a load, a store or a call that is not an intrinsic. End receives the last
// instruction reached, which the caller uses to look for members in between.
bool HIRSSADeconstruction::hasNonSCEVableUses(Instruction *I, Instruction *User,
                                              Instruction *&End) const {
  BasicBlock *BB = I->getParent();
  Instruction *X = User;
  // The walk follows single users forward in one block (a def precedes its
  // users there) and stops at a phi, so it ends.
  while (true) {
    if (X->getParent() != BB) {
      auto *Phi = dyn_cast<PHINode>(X);
      if (Phi && Phi->getParent() == BB->getSingleSuccessor() &&
          (!SE.isSCEVable(Phi->getType()) || !RI.isHeaderPhi(Phi))) {
        // A phi in the successor reads its operand at the end of this block, so the range to check
        // reaches to the terminator.
        End = BB->getTerminator();
        return true;
      }
      return false;
    }
    if (isa<PHINode>(X))
      return false;
    End = X;
    if (!isa<CmpInst>(X) && !SE.isSCEVable(X->getType()))
      return true;
    if (isa<LoadInst>(X))
      return true;
    if (const auto *Call = dyn_cast<CallInst>(X))
      if (!isa<IntrinsicInst>(Call))
        return true;
    if (!X->hasOneUser())
      return false;
    auto *Next = dyn_cast<Instruction>(*X->user_begin());
    if (!Next)
      return false;
    X = Next;
  }
}

// Sends the uses that must keep this version of the variable to one live-out copy. Without a
// component, only header phis are handled, and by default just their uses outside the loop; with
// one, uses by members are left alone.
void HIRSSADeconstruction::processLiveouts(Instruction *I, const SCC *C, StringRef Name) {
  SmallVector<Use *, 8> Selected;
  if (!C) {
    auto *Phi = cast<PHINode>(I);
    if (!RI.isHeaderPhi(Phi))
      return;
    const Loop *L = LI.getLoopFor(Phi->getParent());
    const bool All = !SCCF.isConsideredLinear(Phi) && needsCopiesForAllUses(Phi, L);
    for (Use &U : I->uses()) {
      auto *User = dyn_cast<Instruction>(U.getUser());
      if (User && (All || isUseOutsideLoop(User, L)))
        Selected.push_back(&U);
    }
  } else {
    for (Use &U : I->uses()) {
      auto *User = dyn_cast<Instruction>(U.getUser());
      if (!User || isMember(C, User))
        continue;
      Instruction *End = nullptr;
      if (hasNonSCEVableUses(I, User, End)) {
        // A direct read needs no copy unless another member assigns the variable first. If t1 and
        // t2 are members in that order, a store of t1 placed after t2 needs the copy, and one
        // placed before t2 does not.
        bool MemberBetween = false;
        if (End && End->getParent() == I->getParent())
          for (Instruction *X = I->getNextNode(); X && X != End; X = X->getNextNode())
            if (isMember(C, X)) {
              MemberBetween = true;
              break;
            }
        if (!MemberBetween)
          continue;
      }
      Selected.push_back(&U);
    }
  }
  if (Selected.empty())
    return;
  // Created after the uses were selected, so the copy's own operand is not among them and keeps
  // reading the original.
  CallInst *Copy = createCopy(I, Name, CopyType::LiveOut);
  if (isa<PHINode>(I))
    Copy->insertBefore(I->getParent()->getFirstInsertionPt());
  else
    Copy->insertAfter(I->getIterator());
  Modified = true;
  for (Use *U : Selected) {
    U->set(Copy);
    forgetValue(U->getUser());
  }
  forgetValue(Copy);
}

} // namespace

PreservedAnalyses HIRSSADeconstructionPass::run(Function &F, FunctionAnalysisManager &FAM) {
  // A pass manager without the loop optimiser's analyses has no regions.
  if (!FAM.isPassRegistered<HIRRegionIdentificationAnalysis>() ||
      !FAM.isPassRegistered<HIRSCCFormationAnalysis>()) {
    F.addFnAttr("hir_ssa_deconstructed");
    return PreservedAnalyses::all();
  }
  auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  auto &LI = FAM.getResult<LoopAnalysis>(F);
  auto &RI = FAM.getResult<HIRRegionIdentificationAnalysis>(F);
  auto &SCCF = FAM.getResult<HIRSCCFormationAnalysis>(F);
  const bool Changed = HIRSSADeconstruction(F, DT, LI, RI, SCCF).run();
  // Set even when nothing changed, so the attribute records that the pass ran, not that it found
  // work.
  F.addFnAttr("hir_ssa_deconstructed");
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  // The split calls update the dominator tree and loop info, while stale scalar evolution entries
  // were forgotten and the regions and components edited in place, so these results still describe
  // the function.
  PA.preserve<DominatorTreeAnalysis>();
  PA.preserve<LoopAnalysis>();
  PA.preserve<ScalarEvolutionAnalysis>();
  PA.preserve<HIRRegionIdentificationAnalysis>();
  PA.preserve<HIRSCCFormationAnalysis>();
  // Copies and single-entry phis stand for the values they copy.
  PA.preserve<AndersensAA>();
  PA.preserve<GlobalsAA>();
  return PA;
}
