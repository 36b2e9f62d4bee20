//===- HIRTempCleanup.cpp - Fold single-use loads and live-out copies -----===//

#include "framework/HIRTempCleanup.h"

#include "BlobDDRef.h"
#include "BlobUtils.h"
#include "CanonExpr.h"
#include "HLGoto.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLabel.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "RegDDRef.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/IRRegion.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::loopopt;

static cl::opt<bool> DisableHIRTempCleanup("disable-hir-temp-cleanup", cl::init(false),
                                           cl::Hidden, cl::desc("Disable HIR temp cleanup"));

namespace {

/// One candidate definition: a live-out copy or a load.
struct TempInfo {
  HLInst *DefInst;
  bool IsLoad;
  /// The temp blob of the definition's lvalue; for a copy, the temp blob it
  /// copies (the rvalue, or the base of a self address-of rvalue).
  unsigned TempIndex;
  unsigned RvalTempIndex = 0;
  /// A copy: the instruction of the same innermost loop that redefines the
  /// copied temp after the copy.
  HLInst *RvalDefInst = nullptr;
  HLLoop *ParentLoop;
  /// A load: its one accepted use; a copy: the latest use rewritten.
  RegDDRef *UseRef = nullptr;
  /// Uses in loops that do not hold the copy, not rewritten yet.
  SmallVector<RegDDRef *, 8> DeferredUses;
  bool Substitutable = true;
  bool IsValid = true;
  bool IsLiveOut = false;

  TempInfo(HLInst *Def, bool IsLoad, unsigned TempIndex)
      : DefInst(Def), IsLoad(IsLoad), TempIndex(TempIndex),
        ParentLoop(Def->getLexicalParentLoop()) {}

  unsigned getSymbase() const { return DefInst->getLvalDDRef()->getSymbase(); }
  RegDDRef *getRval() const { return DefInst->getRvalDDRef(); }
};

/// The loop a reference lies in: the node itself when it is a loop.
HLLoop *getUseLoop(const RegDDRef *R) {
  HLNode *N = const_cast<HLDDNode *>(R->getHLDDNode());
  if (auto *L = dyn_cast<HLLoop>(N))
    return L;
  return N->getLexicalParentLoop();
}

unsigned getTopSortNum(const RegDDRef *R) { return R->getHLDDNode()->getTopSortNum(); }

/// The reference is the temp itself.
bool isExactlyTemp(const RegDDRef *R, unsigned TempIndex) {
  return R->isSelfBlob() && R->getSingleCanonExpr()->getSingleBlobIndex() == TempIndex;
}

bool isIndirectCallee(const HLDDNode *N, const RegDDRef *R) {
  auto *I = dyn_cast<HLInst>(N);
  if (!I || !I->isIndirectCallInst())
    return false;
  // The called pointer is the last regular operand.
  return I->getNumOperands() && I->getOperandDDRef(I->getNumOperands() - 1) == R;
}

class TempSubstituter {
public:
  explicit TempSubstituter(HIRFramework &HIR) : HIR(HIR), HNU(*HIR.getHLNodeUtilsPtr()) {}

  /// Cleans one region; true when it changed.
  bool run(HLRegion *Reg) {
    CurRegion = Reg;
    MovedRvalDefs.clear();
    RemoveEmptyNodes = false;
    Changed = false;
    walk(Reg);
    commit();
    Candidates.clear();
    ByTemp.clear();
    ByDef.clear();
    KillActive.clear();
    if (RemoveEmptyNodes)
      HNU.removeEmptyNodes(Reg, false);
    return Changed;
  }

private:
  // --- The walk -----------------------------------------------------------

  void walkRange(HLNodeList::iterator B, HLNodeList::iterator E) {
    // Only nodes already visited move while walking: the snapshot holds.
    SmallVector<HLNode *, 16> Nodes;
    for (; B != E; ++B)
      Nodes.push_back(&*B);
    for (HLNode *N : Nodes)
      walk(N);
  }

  void walk(HLNode *N) {
    switch (N->getHLNodeID()) {
    case HLNode::HLRegionVal:
      return walkRange(cast<HLRegion>(N)->getChildren().begin(),
                       cast<HLRegion>(N)->getChildren().end());
    case HLNode::HLLoopVal: {
      auto *L = cast<HLLoop>(N);
      walkRange(L->pre_begin(), L->pre_end());
      visitUses(L);
      walkRange(L->child_begin(), L->child_end());
      walkRange(L->post_begin(), L->post_end());
      return;
    }
    case HLNode::HLIfVal: {
      auto *If = cast<HLIf>(N);
      visitUses(If);
      walkRange(If->then_begin(), If->then_end());
      walkRange(If->else_begin(), If->else_end());
      return;
    }
    case HLNode::HLSwitchVal: {
      auto *Sw = cast<HLSwitch>(N);
      visitUses(Sw);
      for (unsigned C = 1, E = Sw->getNumCases(); C <= E; ++C)
        walkRange(Sw->case_child_begin(C), Sw->case_child_end(C));
      walkRange(Sw->case_child_begin(0), Sw->case_child_end(0));
      return;
    }
    case HLNode::HLGotoVal:
      return visitGoto(cast<HLGoto>(N));
    case HLNode::HLLabelVal:
      return;
    default: {
      auto *I = cast<HLInst>(N);
      visitUses(I);
      visitKills(I);
      addCandidate(I);
      return;
    }
    }
  }

  /// A jump out of a loop takes away the place a live-out load without a
  /// use could move to.
  void visitGoto(HLGoto *G) {
    if (!G->getLexicalParentLoop())
      return;
    HLLabel *Target = G->getTargetLabel();
    for (TempInfo &C : Candidates) {
      if (!C.IsValid || !C.IsLoad || !C.IsLiveOut || C.UseRef)
        continue;
      if (!Target ||
          (C.ParentLoop && C.ParentLoop->getMaxTopSortNum() < Target->getTopSortNum()))
        C.IsValid = false;
    }
  }

  // --- Uses ---------------------------------------------------------------

  /// The candidates, in creation order, whose temp `R` may use: a superset
  /// of those for which `usesTempBlob` holds.
  void candidatesUsedBy(const RegDDRef *R, SmallVectorImpl<unsigned> &Out) {
    Out.clear();
    SmallVector<unsigned, 8> Temps;
    R->collectTempBlobIndices(Temps);
    for (auto It = R->blob_begin(), E = R->blob_end(); It != E; ++It)
      Temps.push_back((*It)->getBlobIndex());
    if (R->isSelfBlob())
      Temps.push_back(R->getSingleCanonExpr()->getSingleBlobIndex());
    for (unsigned T : Temps) {
      auto It = ByTemp.find(T);
      if (It != ByTemp.end())
        Out.append(It->second.begin(), It->second.end());
    }
    llvm::sort(Out);
    Out.erase(std::unique(Out.begin(), Out.end()), Out.end());
  }

  void visitUses(HLDDNode *N) {
    SmallVector<unsigned, 8> Positions;
    for (RegDDRef *R : N->ddrefs()) {
      if (!R || (N->isLval(R) && !R->isMemRef()))
        continue;
      candidatesUsedBy(R, Positions);
      for (unsigned Pos : Positions) {
        TempInfo &C = Candidates[Pos];
        if (!C.IsValid || !R->usesTempBlob(C.TempIndex))
          continue;
        if (C.IsLoad)
          visitLoadUse(C, N, R);
        else
          visitCopyUse(C, N, R);
        if (isExactlyTemp(R, C.TempIndex))
          break;
      }
    }
  }

  void visitLoadUse(TempInfo &C, HLDDNode *N, RegDDRef *R) {
    bool Exact = isExactlyTemp(R, C.TempIndex);
    // A fake reference or a mask stands for no value the memory reference
    // could take the place of.
    bool Accept = !C.UseRef && C.Substitutable && !N->isFake(R) && R != N->getMaskDDRef() &&
                  (Exact || (R->isSelfAddressOf(false) &&
                             R->getBasePtrBlobIndex() == C.TempIndex)) &&
                  !isa<HLLoop>(N) && N->getLexicalParentLoop() == C.ParentLoop &&
                  !isIndirectCallee(N, R);
    if (Accept && C.IsLiveOut) {
      auto *U = dyn_cast<HLInst>(N);
      Accept = Exact && U && U->isCopyInst() && U->getLvalBlobIndex() &&
               U->getParent() == C.DefInst->getParent();
    }
    if (!Accept) {
      C.IsValid = false;
      return;
    }
    C.UseRef = R;
  }

  void visitCopyUse(TempInfo &C, HLDDNode *N, RegDDRef *R) {
    if (!C.Substitutable) {
      C.IsValid = false;
      return;
    }
    if (C.RvalDefInst) {
      if (movedUseBeforeRvalDef(C, N) || movedRvalDefAfterUse(C, N)) {
        substituteInUseNode(C, R);
        C.UseRef = R;
      } else {
        C.IsValid = false;
      }
      return;
    }
    HLLoop *UseParent = N->getLexicalParentLoop();
    if (isa<HLLoop>(N) || (UseParent && !HLNodeUtils::contains(UseParent, C.DefInst, false))) {
      C.DeferredUses.push_back(R);
      return;
    }
    substituteInUseNode(C, R);
    C.UseRef = R;
  }

  // --- Kills --------------------------------------------------------------

  /// Whether `I` may write the memory `Load` reads.
  static bool conflicts(HLInst *I, const TempInfo &Load, bool Limited) {
    if (!Limited)
      return true;
    unsigned Symbase = Load.getRval()->getSymbase();
    if (isa<CallInst>(I->getLLVMInstruction())) {
      for (RegDDRef *F : I->fake_ddrefs())
        if (I->isFakeLval(F) && F->getSymbase() == Symbase)
          return true;
      return false;
    }
    const RegDDRef *L = I->getLvalDDRef();
    return L && L->getSymbase() == Symbase;
  }

  void killLoad(TempInfo &C, HLInst *I) {
    if (C.UseRef && getTopSortNum(C.UseRef) > I->getTopSortNum())
      C.IsValid = false;
    else
      C.Substitutable = false;
  }

  void visitKills(HLInst *I) {
    Instruction *Inst = I->getLLVMInstruction();
    bool W = Inst->mayWriteToMemory();
    bool Limited = true;
    if (W) {
      if (auto *Call = dyn_cast<CallInst>(Inst)) {
        if (Call->onlyAccessesInaccessibleMemory())
          W = false;
        else
          Limited = Call->onlyAccessesArgMemory();
      } else if (!isa<StoreInst>(Inst)) {
        // Atomics write what their lvalue does not name.
        Limited = false;
      }
    }
    unsigned T = I->getLvalBlobIndex();
    if (!T && !W)
      return;
    // Loads that kills can no longer change leave the list: one with its
    // use (unless live out), one that may not take a use any more.
    llvm::erase_if(KillActive, [&](unsigned Pos) {
      const TempInfo &C = Candidates[Pos];
      return !C.IsValid ||
             (C.IsLoad && (C.UseRef ? !C.IsLiveOut : !C.Substitutable));
    });
    for (unsigned Pos : KillActive) {
      TempInfo &C = Candidates[Pos];
      if (!C.IsValid)
        continue;
      if (C.IsLoad && W) {
        if (conflicts(I, C, Limited))
          killLoad(C, I);
        continue;
      }
      if (!T)
        continue;
      if (C.getRval()->usesTempBlob(T)) {
        if (C.IsLoad) {
          killLoad(C, I);
        } else if (!C.Substitutable) {
          close(C, I);
        } else if (C.RvalDefInst) {
          C.RvalDefInst = nullptr;
          close(C, I);
        } else if (C.ParentLoop && !C.ParentLoop->isLiveOut(C.getSymbase()) &&
                   C.ParentLoop->isInnermost() && C.ParentLoop == I->getLexicalParentLoop()) {
          C.RvalDefInst = I;
        } else {
          close(C, I);
        }
        continue;
      }
      if (C.IsLoad && C.IsLiveOut && C.UseRef && C.UseRef->getHLDDNode() != I) {
        auto *U = dyn_cast<HLInst>(C.UseRef->getHLDDNode());
        if (U && U->getLvalBlobIndex() == T)
          C.IsValid = false;
      }
    }
  }

  /// The copied temp changes: no further use may read it in the copy's place.
  void close(TempInfo &C, HLInst *I) {
    C.Substitutable = false;
    processInnerLoopUses(C, I->getLexicalParentLoop());
    if (C.UseRef)
      if (HLLoop *UseLoop = getUseLoop(C.UseRef)) {
        const HLLoop *Stop = HLNodeUtils::getLowestCommonAncestorLoop(UseLoop, C.ParentLoop);
        for (HLLoop *L = C.ParentLoop; L && L != Stop; L = L->getParentLoop())
          L->addLiveOutTemp(rvalSymbase(C));
      }
    if (CurRegion->isLiveOut(C.getSymbase()))
      C.IsValid = false;
  }

  void processInnerLoopUses(TempInfo &C, HLLoop *L) {
    RegDDRef *Last = nullptr;
    for (RegDDRef *R : C.DeferredUses) {
      if (!L || C.Substitutable ||
          HLNodeUtils::getLowestCommonAncestorLoop(L, getUseLoop(R)) == C.ParentLoop) {
        substituteInUseNode(C, R);
        Last = R;
      } else {
        C.IsValid = false;
      }
    }
    C.DeferredUses.clear();
    if (Last && (!C.UseRef || getTopSortNum(Last) > getTopSortNum(C.UseRef)))
      C.UseRef = Last;
  }

  // --- New candidates -----------------------------------------------------

  void addCandidate(HLInst *I) {
    unsigned TempIndex = I->getLvalBlobIndex();
    if (!TempIndex)
      return;
    if (HIR.isLiveoutCopy(I)) {
      RegDDRef *Rval = I->getRvalDDRef();
      if (!Rval || I->getLvalDDRef()->isMemRef())
        return;
      unsigned RvalIndex = 0;
      if (Rval->isSelfBlob())
        RvalIndex = Rval->getSingleCanonExpr()->getSingleBlobIndex();
      else if (Rval->isSelfAddressOf(false))
        RvalIndex = Rval->getBasePtrBlobIndex();
      // Only a temp can stand for the copy in the live sets.
      if (!RvalIndex || !BlobUtils::isTempBlob(HIR.getBlobUtils().getBlob(RvalIndex)))
        return;
      TempInfo C(I, false, TempIndex);
      C.RvalTempIndex = RvalIndex;
      push(std::move(C));
      return;
    }
    auto *Load = dyn_cast<LoadInst>(I->getLLVMInstruction());
    if (!Load || !Load->isSimple() || I->getLvalDDRef()->isMemRef() || !I->getRvalDDRef() ||
        !I->getRvalDDRef()->isMemRef())
      return;
    HLLoop *Parent = I->getLexicalParentLoop();
    if (Parent && Parent->hasDistributePoint())
      return;
    TempInfo C(I, true, TempIndex);
    unsigned Symbase = C.getSymbase();
    C.IsLiveOut = Parent ? Parent->isLiveOut(Symbase) : CurRegion->isLiveOut(Symbase);
    if (C.IsLiveOut && Parent && Parent->isUnknown())
      C.IsValid = false;
    push(std::move(C));
  }

  void push(TempInfo C) {
    const unsigned Pos = Candidates.size();
    ByTemp[C.TempIndex].push_back(Pos);
    ByDef[C.DefInst] = Pos;
    KillActive.push_back(Pos);
    Candidates.push_back(std::move(C));
  }

  // --- Moving -------------------------------------------------------------

  static bool canMoveNode(const HLNode *N) {
    auto *I = dyn_cast<HLInst>(N);
    if (!I)
      return false;
    if (isa<CallInst>(I->getLLVMInstruction()) && !I->isCopyInst())
      return false;
    for (const RegDDRef *R : I->ddrefs())
      if (R && R->isMemRef() && !R->isAddressOf())
        return false;
    return true;
  }

  /// Whether `N` uses temp `TempIndex` or defines a temp that `Of` uses.
  static bool blocksMove(HLNode *N, unsigned TempIndex, const HLInst *Of) {
    auto *I = dyn_cast<HLInst>(N);
    if (!I)
      return true;
    if (TempIndex && I->usesTempBlob(TempIndex))
      return true;
    unsigned Def = I->getLvalBlobIndex();
    return Def && Of->usesTempBlob(Def);
  }

  bool movedUseBeforeRvalDef(TempInfo &C, HLDDNode *N) {
    auto *U = dyn_cast<HLInst>(N);
    HLInst *D = C.RvalDefInst;
    if (!U || !canMoveNode(U) || !HLNodeUtils::areUnderSameParentAndCase(U, D))
      return false;
    if (U->getTopSortNum() < D->getTopSortNum())
      return true;
    unsigned UDef = U->getLvalBlobIndex();
    for (HLNode *X = D; X != U; X = X->getNextNode())
      if (!X || blocksMove(X, UDef, U))
        return false;
    HNU.moveBefore(D, U);
    return true;
  }

  bool movedRvalDefAfterUse(TempInfo &C, HLDDNode *N) {
    auto *U = dyn_cast<HLInst>(N);
    HLInst *D = C.RvalDefInst;
    if (!U || !canMoveNode(D) || !HLNodeUtils::areUnderSameParentAndCase(U, D))
      return false;
    if (U->getTopSortNum() < D->getTopSortNum())
      return true;
    unsigned DDef = D->getLvalBlobIndex();
    for (HLNode *X = D->getNextNode();; X = X->getNextNode()) {
      if (!X || blocksMove(X, DDef, D))
        return false;
      if (X == U)
        break;
    }
    HNU.moveAfter(U, D);
    MovedRvalDefs.insert(D);
    return true;
  }

  // --- Rewriting ----------------------------------------------------------

  unsigned rvalSymbase(const TempInfo &C) const {
    return HIR.getBlobUtils().getTempBlobSymbase(C.RvalTempIndex);
  }

  /// The use reads the copied temp instead of the copy.
  void substituteInUseNode(TempInfo &C, RegDDRef *R) {
    unsigned A = C.TempIndex, E = C.RvalTempIndex;
    R->replaceTempBlob(A, E);
    R->makeConsistent({}, NonLinearLevel);
    HLDDNode *N = R->getHLDDNode();
    if (auto *I = dyn_cast<HLInst>(N))
      if (RegDDRef *L = I->getLvalDDRef(); L && L != R && L->isTerminalRef()) {
        if (HIR.getBlobUtils().getTempBlobSymbase(E) == L->getSymbase())
          L->makeSelfBlob();
        else
          L->replaceTempBlob(A, E, true);
      }
    HLLoop *UseLoop = getUseLoop(R);
    const HLLoop *Stop = HLNodeUtils::getLowestCommonAncestorLoop(UseLoop, C.ParentLoop);
    for (HLLoop *L = UseLoop; L && L != Stop; L = L->getParentLoop()) {
      L->addLiveInTemp(rvalSymbase(C));
      L->removeLiveInTemp(C.getSymbase());
    }
    // The copied temp has one use more than its own candidate saw: a load
    // of it may no longer fold, a copy of it no longer go. A candidate whose
    // own operands changed watched the writes of the old ones.
    if (auto It = ByTemp.find(E); It != ByTemp.end())
      for (unsigned Pos : It->second)
        if (&Candidates[Pos] != &C)
          Candidates[Pos].IsValid = false;
    if (auto *I = dyn_cast<HLInst>(N))
      if (auto It = ByDef.find(I); It != ByDef.end() && &Candidates[It->second] != &C)
        Candidates[It->second].IsValid = false;
    Changed = true;
  }

  void replaceLiveOut(HLLoop *From, const HLLoop *Stop, unsigned Old, unsigned New) {
    for (HLLoop *L = From; L && L != Stop; L = L->getParentLoop()) {
      if (!L->isLiveOut(Old))
        continue;
      L->removeLiveOutTemp(Old);
      L->addLiveOutTemp(New);
    }
  }

  void commitLoad(TempInfo &C) {
    HLInst *Def = C.DefInst;
    if (!C.UseRef) {
      if (C.IsLiveOut)
        return;
      HNU.remove(Def);
      Changed = true;
      return;
    }
    auto *U = cast<HLDDNode>(C.UseRef->getHLDDNode());
    auto *UI = dyn_cast<HLInst>(U);
    if (UI && (MovedRvalDefs.contains(UI) || CopyDefs.contains(UI)))
      return;
    for (HLInst *D : MovedRvalDefs) {
      unsigned DT = D->getTopSortNum();
      unsigned DDef = D->getLvalBlobIndex();
      if (DT > Def->getTopSortNum() && DT < U->getTopSortNum() && DDef &&
          Def->usesTempBlob(DDef))
        return;
    }
    RegDDRef *Lval;
    if (UI && UI->isCopyInst()) {
      Lval = UI->removeLvalDDRef();
      if (C.IsLiveOut) {
        unsigned Old = C.getSymbase(), New = Lval->getSymbase();
        if (CurRegion->isLiveOut(Old))
          CurRegion->getIRRegion().replaceLiveOutTemp(Old, New);
        replaceLiveOut(C.ParentLoop, nullptr, Old, New);
      }
      Def->setLvalDDRef(Lval);
      HNU.moveBefore(UI, Def);
      HNU.remove(UI);
    } else {
      RegDDRef *Mem = Def->removeRvalDDRef();
      U->replaceOperandDDRef(C.UseRef, Mem);
      Mem->makeConsistent({}, NonLinearLevel);
      HNU.remove(Def);
      Lval = UI ? UI->getLvalDDRef() : nullptr;
    }
    if (Lval && Lval->isTerminalRef() && Lval->usesTempBlob(C.TempIndex, nullptr, true))
      Lval->makeSelfBlob();
    Changed = true;
  }

  void commitCopy(TempInfo &C) {
    if (!C.DeferredUses.empty()) {
      RegDDRef *Last = C.DeferredUses.back();
      for (RegDDRef *R : C.DeferredUses)
        substituteInUseNode(C, R);
      C.DeferredUses.clear();
      if (!C.UseRef || getTopSortNum(Last) > getTopSortNum(C.UseRef))
        C.UseRef = Last;
    }
    unsigned A = C.getSymbase(), E = rvalSymbase(C);
    if (CurRegion->isLiveOut(A)) {
      CurRegion->getIRRegion().replaceLiveOutTemp(A, E);
      for (HLLoop *L = C.ParentLoop; L; L = L->getParentLoop()) {
        L->removeLiveOutTemp(A);
        L->addLiveOutTemp(E);
      }
    } else if (C.UseRef) {
      HLLoop *UseLoop = getUseLoop(C.UseRef);
      const HLLoop *Stop =
          UseLoop ? HLNodeUtils::getLowestCommonAncestorLoop(UseLoop, C.ParentLoop) : nullptr;
      for (HLLoop *L = C.ParentLoop; L && L != Stop; L = L->getParentLoop()) {
        L->removeLiveOutTemp(A);
        L->addLiveOutTemp(E);
      }
    }
    HNU.remove(C.DefInst);
    Changed = true;
  }

  void commit() {
    // A copy that goes itself takes no load's destination.
    CopyDefs.clear();
    for (TempInfo &C : Candidates)
      if (C.IsValid && !C.IsLoad)
        CopyDefs.insert(C.DefInst);
    for (TempInfo &C : Candidates) {
      if (!C.IsValid || !C.DefInst->isAttached())
        continue;
      HLNode *P = C.DefInst->getParent();
      if (C.IsLoad)
        commitLoad(C);
      else
        commitCopy(C);
      if (auto *L = dyn_cast<HLLoop>(P)) {
        if (L->child_begin() == L->child_end())
          RemoveEmptyNodes = true;
      } else if (auto *If = dyn_cast<HLIf>(P)) {
        if (!If->hasThenChildren() && !If->hasElseChildren())
          RemoveEmptyNodes = true;
      }
    }
  }

  HIRFramework &HIR;
  HLNodeUtils &HNU;
  HLRegion *CurRegion = nullptr;
  SmallVector<TempInfo, 32> Candidates;
  /// Candidate positions by temp blob and by definition; the candidates
  /// kills may still change.
  DenseMap<unsigned, SmallVector<unsigned, 1>> ByTemp;
  DenseMap<const HLInst *, unsigned> ByDef;
  SmallVector<unsigned, 32> KillActive;
  SmallPtrSet<HLInst *, 8> MovedRvalDefs;
  SmallPtrSet<HLInst *, 8> CopyDefs;
  bool RemoveEmptyNodes = false;
  bool Changed = false;
};

} // namespace

PreservedAnalyses HIRTempCleanupPass::runImpl(Function &, FunctionAnalysisManager &,
                                              HIRFramework &HIR) {
  if (DisableHIRTempCleanup || !HIR.getHLNodeUtilsPtr())
    return PreservedAnalyses::all();
  TempSubstituter TS(HIR);
  for (HLRegion *Reg : HIR.getRegions())
    TS.run(Reg);
  return PreservedAnalyses::all();
}

PreservedAnalyses HIRTempCleanupPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (DisableHIRTempCleanup)
    return PreservedAnalyses::all();
  return runImpl(F, FAM, FAM.getResult<HIRFrameworkAnalysis>(F).get());
}
