//===- HIRVerifier.cpp - Consistency of a function's HIR ------------------===//

#include "framework/HIRVerifier.h"

#include "BlobDDRef.h"
#include "CanonExpr.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeVisitor.h"
#include "HLSwitch.h"
#include "RegDDRef.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <array>

using namespace llvm;
using namespace llvm::loopopt;

// Checks a function's HIR region by region, in two walks. The first tests the shape of the tree:
// registration, repeated numbers, parents and goto targets. The second goes through the same
// region in program order, remembers the latest definition of each temp, and marks per-level bit
// sets that are judged and cleared as each loop closes. Both report through one error counter, and
// the message reads the current region, so the shape walk, which sets it, has to run first for
// each region.
static cl::opt<bool>
    VerifyQuality("hir-verify-quality", cl::init(false), cl::Hidden,
                  cl::desc("Verify quality of HIR (default=false), whether attributes are not too "
                           "conservative"));
// On by default because a hit is a correctness error: the temp would be taken as unchanging in a
// loop that redefines it. The quality option only finds lost precision.
static cl::opt<bool> VerifyCFDefLevel(
    "hir-verify-cf-def-level", cl::init(true), cl::Hidden,
    cl::desc("Verify consistency of control-flow-related def-level attribute (default=true)"));

namespace {
class HIRVerifierImpl {
public:
  HIRVerifierImpl(const HIRFramework &HIR, raw_ostream &OS)
      : HNU(*HIR.getHLNodeUtilsPtr()), OS(OS) {}

  void verifyRegion(HLRegion *Reg);
  unsigned getNumErrors() const { return NumErrors; }

  void fail(StringRef Check, const HLNode *N);
  void verifyNode(HLNode *N);

  HLNodeUtils &HNU;
  raw_ostream &OS;
  HLRegion *CurRegion = nullptr;
  // Shared by all regions of one run, region nodes included, so a number repeated in a different
  // region is also reported.
  DenseSet<unsigned> SeenNodes;
  unsigned NumErrors = 0;
};

/// The temps defined and used per loop level, compared with the loops'
/// live-in and live-out sets and with the references' defined-at levels.
/// Bit s - 1 of a vector stands for symbase s.
class DefUseChecker : public HLNodeVisitor<DefUseChecker> {
public:
  using HLNodeVisitor<DefUseChecker>::visit;
  using HLNodeVisitor<DefUseChecker>::postVisit;

  // Index L of each array stands for loop level L + 1. Symbase 0 has no bit, and the highest valid
  // symbase is MaxSymbase itself.
  DefUseChecker(HIRVerifierImpl &V, unsigned MaxSymbase) : V(V) {
    for (unsigned L = 0; L < MaxLoopNestLevel; ++L) {
      UsedInLoop[L].resize(MaxSymbase);
      UsedAtDefLevel[L].resize(MaxSymbase);
      DefinedInLoop[L].resize(MaxSymbase);
    }
  }

  // Definitions from an earlier region must not be paired with uses in this one. The bit sets need
  // no clearing here, since closing a loop clears its level.
  void visit(HLRegion *) { LastDefs.clear(); }
  void postVisit(HLRegion *Reg);
  void visit(HLLoop *L) { visitDDNode(L); }
  void postVisit(HLLoop *L);
  void visit(HLIf *N) { visitDDNode(N); }
  void visit(HLSwitch *N) { visitDDNode(N); }
  void visit(HLInst *N) { visitDDNode(N); }

private:
  void visitDDNode(HLDDNode *N);
  void recordRef(const DDRef *Ref, bool IsLval, unsigned Lv);
  void checkLoopLiveinLiveout(unsigned Symbase, HLDDNode *N, HLLoop *UseLoop);
  bool inRange(unsigned Symbase) const {
    return Symbase > 0 && Symbase <= DefinedInLoop[0].size();
  }

  HIRVerifierImpl &V;
  SmallDenseMap<unsigned, HLDDNode *, 64> LastDefs;
  std::array<BitVector, MaxLoopNestLevel> UsedInLoop;
  std::array<BitVector, MaxLoopNestLevel> UsedAtDefLevel;
  std::array<BitVector, MaxLoopNestLevel> DefinedInLoop;
};
} // namespace

// Records one temp occurrence in the bit sets. Memory references fall out at the first test; the
// temps inside them arrive through the caller's blob loop.
void DefUseChecker::recordRef(const DDRef *Ref, bool IsLval, unsigned Lv) {
  if (!Ref->isTerminalRef() || !(IsLval || Ref->isSelfBlob()))
    return;
  unsigned S = Ref->getSymbase();
  if (!inRange(S))
    return;
  Lv = std::min(Lv, MaxLoopNestLevel);
  if (IsLval) {
    // A definition counts for the innermost loop and for each loop around it, so closing an inner
    // loop needs no merge into the outer sets.
    for (unsigned L = 1; L <= Lv; ++L)
      DefinedInLoop[L - 1].set(S - 1);
    return;
  }
  // A non-linear temp is taken as defined at the level of its use, so it claims invariance in no
  // loop and the loop below marks nothing.
  unsigned D = Ref->getDefinedAtLevel();
  if (D == NonLinearLevel)
    D = Lv;
  // The temp claims to be invariant in the levels deeper than D. With D = 1 and Lv = 3, levels 2
  // and 3 are marked here and level 1 in UsedAtDefLevel; with D = 0, levels 1 to 3 are marked here
  // and nothing there.
  for (unsigned L = D + 1; L <= Lv; ++L)
    UsedInLoop[L - 1].set(S - 1);
  if (D > 0 && D <= MaxLoopNestLevel)
    UsedAtDefLevel[D - 1].set(S - 1);
}

void DefUseChecker::visitDDNode(HLDDNode *N) {
  unsigned Lv = N->getNodeLevel();
  for (RegDDRef *Ref : N->ddrefs()) {
    if (!Ref)
      continue;
    recordRef(Ref, Ref->isLval(), Lv);
    for (auto It = Ref->blob_begin(), E = Ref->blob_end(); It != E; ++It)
      recordRef(*It, false, Lv);
  }

  // A loop's own operands count as uses inside that loop, so a temp in its bounds must be live
  // into the loop itself.
  HLLoop *UseLoop = isa<HLLoop>(N) ? cast<HLLoop>(N) : N->getLexicalParentLoop();
  if (UseLoop) {
    for (RegDDRef *Ref : N->op_ddrefs()) {
      if (!Ref || Ref->isLval())
        continue;
      if (Ref->isSelfBlob()) {
        checkLoopLiveinLiveout(Ref->getSymbase(), N, UseLoop);
        continue;
      }
      for (auto It = Ref->blob_begin(), E = Ref->blob_end(); It != E; ++It)
        checkLoopLiveinLiveout((*It)->getSymbase(), N, UseLoop);
    }
  }

  // Updated only after the uses were checked, so in t = t + 1 the read is paired with the earlier
  // definition. A store defines no temp and is left out.
  if (RegDDRef *Lval = N->getLvalDDRef())
    if (!Lval->isMemRef())
      LastDefs[Lval->getSymbase()] = N;
}

// Pairs a use with the latest definition seen in the walk, then climbs from both sides to their
// common loop. If no definition was seen, DefLoop stays null and only the live-in side has loops
// to climb.
void DefUseChecker::checkLoopLiveinLiveout(unsigned Symbase, HLDDNode *N, HLLoop *UseLoop) {
  HLLoop *DefLoop = nullptr;
  auto It = LastDefs.find(Symbase);
  if (It != LastDefs.end()) {
    HLNode *Def = It->second;
    if (Def == N)
      return;
    HLNode *Common = HLNodeUtils::getLexicalLowestCommonAncestorParent(Def, N);
    // Definitions and uses on different branches do not reach each other
    // along the walk's order.
    auto ChildOf = [&](HLNode *X) {
      // Climbs to the direct child of the common ancestor, the node whose branch or case can be
      // asked for.
      while (X && X->getParent() != Common)
        X = X->getParent();
      return X;
    };
    if (auto *If = dyn_cast_or_null<HLIf>(Common)) {
      if (If->isThenChild(ChildOf(Def)) != If->isThenChild(ChildOf(N)))
        return;
    } else if (auto *Sw = dyn_cast_or_null<HLSwitch>(Common)) {
      if (Sw->getChildCaseNum(ChildOf(Def)) != Sw->getChildCaseNum(ChildOf(N)))
        return;
    }
    DefLoop = Def->getLexicalParentLoop();
  }
  // For a definition in loop B and a use in loop C, both directly inside loop A, the common loop
  // is A: C needs the temp live in, B needs it live out, and A is not tested.
  HLLoop *Common = HLNodeUtils::getLowestCommonAncestorLoop(DefLoop, UseLoop);
  for (HLLoop *L = UseLoop; L && L != Common; L = L->getParentLoop())
    if (!L->isLiveIn(Symbase)) {
      std::string Check = "temp ";
      Check += std::to_string(Symbase);
      Check += " missing from the live-in set of loop <";
      Check += std::to_string(L->getNumber());
      Check += ">";
      V.fail(Check, N);
    }
  for (HLLoop *L = DefLoop; L && L != Common; L = L->getParentLoop())
    if (!L->isLiveOut(Symbase)) {
      std::string Check = "temp ";
      Check += std::to_string(Symbase);
      Check += " missing from the live-out set of loop <";
      Check += std::to_string(L->getNumber());
      Check += ">";
      V.fail(Check, N);
    }
}

// Runs once the whole body has been walked, so the sets for this level are complete.
void DefUseChecker::postVisit(HLLoop *L) {
  unsigned E = L->getNestingLevel();
  if (E == 0 || E > MaxLoopNestLevel)
    return;
  auto Report = [&](const BitVector &Bits, StringRef What) {
    for (unsigned B : Bits.set_bits()) {
      std::string Check = "temp ";
      Check += std::to_string(B + 1);
      Check += What;
      V.fail(Check, L);
    }
  };
  if (VerifyCFDefLevel) {
    BitVector Bad = UsedInLoop[E - 1];
    Bad &= DefinedInLoop[E - 1];
    Report(Bad, " used below its defined-at level but defined in the loop");
  }
  if (VerifyQuality) {
    // Resetting by another vector clears the bits set there, which leaves temps used at this level
    // without a definition in the loop.
    BitVector Bad = UsedAtDefLevel[E - 1];
    Bad.reset(DefinedInLoop[E - 1]);
    Report(Bad, " defined at the loop's level but never defined in it");
  }
  // The next loop at this level shares these vectors and must start with them empty.
  UsedInLoop[E - 1].reset();
  UsedAtDefLevel[E - 1].reset();
  DefinedInLoop[E - 1].reset();
}

void DefUseChecker::postVisit(HLRegion *Reg) {
  for (const auto &[Symbase, Insts] : Reg->getIRRegion().getLiveOuts()) {
    (void)Insts;
    // A live-out temp with no recorded definition in the region puts no demand on its loops.
    // Otherwise each loop around the last definition must list it.
    auto It = LastDefs.find(Symbase);
    if (It == LastDefs.end())
      continue;
    for (HLLoop *L = It->second->getLexicalParentLoop(); L; L = L->getParentLoop())
      if (!L->isLiveOut(Symbase)) {
        std::string Check = "region live-out temp ";
        Check += std::to_string(Symbase);
        Check += " missing from the live-out set of loop <";
        Check += std::to_string(L->getNumber());
        Check += ">";
        V.fail(Check, It->second);
      }
  }
}

// CurRegion must be set. A full line reads: HIR verifier: temp 7 missing from the live-in set of
// loop <12> in region 1 at node <15>.
void HIRVerifierImpl::fail(StringRef Check, const HLNode *N) {
  ++NumErrors;
  std::string Msg;
  raw_string_ostream MS(Msg);
  MS << "HIR verifier: " << Check << " in region " << CurRegion->getIndex() << " at node <"
     << N->getNumber() << ">";
  OS << Msg << "\n";
}

void HIRVerifierImpl::verifyNode(HLNode *N) {
  if (!HNU.isRegistered(N)) {
    fail("unregistered node", N);
    // Later checks are skipped for an unregistered node, and its number is not entered in
    // SeenNodes.
    return;
  }
  if (!SeenNodes.insert(N->getNumber()).second)
    fail("node seen twice", N);
  if (N->getParentRegion() != CurRegion)
    fail("node outside its region", N);
  if (auto *G = dyn_cast<HLGoto>(N)) {
    if (HLLabel *T = G->getTargetLabel()) {
      if (!HNU.isRegistered(T) || T->getParentRegion() != CurRegion)
        fail("goto to a label outside the region", N);
    } else if (!G->getTargetBBlock()) {
      // A goto may lack a label when it leaves for a basic block; having neither is the error.
      fail("goto without a target", N);
    }
  }
  N->verify();
}

void HIRVerifierImpl::verifyRegion(HLRegion *Reg) {
  CurRegion = Reg;
  if (!SeenNodes.insert(Reg->getNumber()).second)
    fail("node seen twice", Reg);
  // The walk visits children after their parent; a child whose parent
  // pointer disagrees with the list that holds it is a broken link.
  HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                         [&](HLNode *N) {
                           verifyNode(N);
                           return true;
                         });
  for (HLNode &Child : Reg->getChildren())
    if (Child.getParent() != Reg)
      fail("child with another parent", &Child);
}

bool HIRVerifier::verifyAll(const HIRFramework &HIR, raw_ostream &OS) {
  // Without node utilities there is no HIR to walk, which counts as success.
  if (!HIR.getHLNodeUtilsPtr())
    return true;
  HIRVerifierImpl Impl(HIR, OS);
  DefUseChecker DefUse(Impl, HIR.getMaxSymbase());
  for (HLRegion *Reg : HIR.getRegions()) {
    Impl.verifyRegion(Reg);
    DefUse.visitRecursively(Reg);
  }
  return Impl.getNumErrors() == 0;
}
