//===- Zemyx_LoopCarriedCSE.cpp - Values computed one iteration late -----===//

#include "Zemyx_LoopCarriedCSE.h"

#include "andersen/AndersensAA.h"

#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace {

/// The PHI `V` when it is a PHI of `Header`.
PHINode *headerPhi(Value *V, BasicBlock *Header) {
  auto *Phi = dyn_cast<PHINode>(V);
  return Phi && Phi->getParent() == Header ? Phi : nullptr;
}

/// A header PHI the rewrite can take: one preheader and one latch entry.
/// A latch that reaches the header over several edges gives more entries,
/// and the new PHI would miss one of them.
bool hasTwoEntries(const PHINode *Phi) { return Phi->getNumIncomingValues() == 2; }

/// The latch value and the preheader value of the two-entry PHI `Phi`.
std::pair<Value *, Value *> latchAndPreheaderValues(PHINode *Phi, BasicBlock *Latch) {
  if (Phi->getIncomingBlock(0) == Latch)
    return {Phi->getIncomingValue(0), Phi->getIncomingValue(1)};
  return {Phi->getIncomingValue(1), Phi->getIncomingValue(0)};
}

/// The operand of `I` that is not `V` (operand 0 unless that one is `V`).
Value *otherOperand(Instruction *I, Value *V) {
  return I->getOperand(0) == V ? I->getOperand(1) : I->getOperand(0);
}

class LoopCarriedCSE {
public:
  LoopCarriedCSE(Loop &L, const DominatorTree &DT)
      : Header(L.getHeader()), Preheader(L.getLoopPreheader()), Latch(L.getLoopLatch()), DT(DT) {}

  /// Rewrites the header's PHIs until none gains; true when one did.
  bool run();

private:
  bool tryPhi(PHINode *P1);

  BasicBlock *Header;
  BasicBlock *Preheader;
  BasicBlock *Latch;
  const DominatorTree &DT;
};

bool LoopCarriedCSE::run() {
  bool Changed = false;
  for (bool Again = true; Again;) {
    Again = false;
    for (PHINode &P1 : Header->phis())
      if (tryPhi(&P1)) {
        Changed = Again = true;
        break;
      }
  }
  return Changed;
}

bool LoopCarriedCSE::tryPhi(PHINode *P1) {
  if (!P1->hasOneUse() || !hasTwoEntries(P1))
    return false;
  auto *U = dyn_cast<BinaryOperator>(P1->user_back());
  if (!U)
    return false;
  const unsigned Opcode = U->getOpcode();
  Value *Other = otherOperand(U, P1);

  PHINode *P2 = nullptr;
  bool Swapped = false;
  Instruction *Replaced = U;
  // The forms that reassociate: the last operation of the chain, the value
  // that takes the place of the operand the new PHI absorbs, and the use
  // that receives it.
  Instruction *ChainEnd = nullptr;
  Value *Reattached = nullptr;
  Use *Repointed = nullptr;

  if (PHINode *Direct = headerPhi(Other, Header)) {
    P2 = Direct;
    Swapped = U->getOperand(1) == P1;
  } else {
    if (!U->isAssociative())
      return false;
    // Upward: (P1 op c) op ... op P2.
    for (Instruction *W = U; W->hasOneUse();) {
      auto *X = dyn_cast<BinaryOperator>(W->user_back());
      if (!X || X->getOpcode() != Opcode || !X->isAssociative())
        break;
      if (PHINode *Y = headerPhi(otherOperand(X, W), Header)) {
        P2 = Y;
        ChainEnd = X;
        Reattached = Other;
        for (Use &PhiUse : P2->uses())
          if (PhiUse.getUser() == X) {
            Repointed = &PhiUse;
            break;
          }
        break;
      }
      W = X;
    }
    // Downward: P1 op (c op ... P2).
    if (!P2) {
      BinaryOperator *BO = nullptr;
      P2 = findSecondHeaderPhiInDef(Other, Opcode, Header, 0, BO);
      if (!P2)
        return false;
      ChainEnd = U;
      Replaced = BO;
      Reattached = otherOperand(BO, P2);
      Repointed = &U->getOperandUse(U->getOperand(0) == P1 ? 0 : 1);
    }
  }
  if (P2 == P1 || !hasTwoEntries(P2))
    return false;

  auto [ALatch, APre] = latchAndPreheaderValues(P1, Latch);
  auto [BLatch, BPre] = latchAndPreheaderValues(P2, Latch);
  const auto *FPO = dyn_cast<FPMathOperator>(U);
  BinaryOperator *M = findMatchedLatchBinOp(ALatch, BLatch, FPO, Opcode, Swapped, Latch, DT);
  if (!M)
    return false;
  if (ChainEnd) {
    // M must survive the rewrite of the chain as it is.
    for (Instruction *I = Replaced;; I = I->user_back()) {
      if (I == M)
        return false;
      if (I == ChainEnd || !I->hasOneUse())
        break;
    }
  }

  // The first iteration's value is computed before the loop, where the
  // original computed it only if the body reached it: a division must not
  // be able to trap there.
  auto *Init = BinaryOperator::Create(static_cast<Instruction::BinaryOps>(Opcode),
                                      Swapped ? BPre : APre, Swapped ? APre : BPre);
  if (!isSafeToSpeculativelyExecute(Init, Preheader->getTerminator(), nullptr, &DT)) {
    Init->deleteValue();
    return false;
  }
  Init->insertBefore(Preheader->getTerminator()->getIterator());

  PHINode *Carried = PHINode::Create(P1->getType(), 2, P1->getName() + ".lccse", P1->getIterator());
  Carried->addIncoming(Init, Preheader);
  Carried->addIncoming(M, Latch);
  const bool P2HadOneUse = P2->hasOneUse();

  if (ChainEnd) {
    Repointed->set(Reattached);
    if (Replaced->getOpcode() == Instruction::Add || Replaced->getOpcode() == Instruction::Sub ||
        Replaced->getOpcode() == Instruction::Mul || Replaced->getOpcode() == Instruction::Shl)
      removeNoWrapFlags(Replaced, ChainEnd);
  }
  // M now stands for U's value: it must not be poison where U was not.
  M->andIRFlags(U);

  Replaced->replaceAllUsesWith(Carried);
  Replaced->eraseFromParent();
  P1->dropAllReferences();
  P1->eraseFromParent();
  if (P2HadOneUse) {
    P2->dropAllReferences();
    P2->eraseFromParent();
  }
  return true;
}

} // namespace

PHINode *llvm::findSecondHeaderPhiInDef(Value *V, unsigned Opcode, BasicBlock *Header,
                                        unsigned Depth, BinaryOperator *&BO) {
  while (true) {
    if (++Depth == 5)
      return nullptr;
    BO = dyn_cast<BinaryOperator>(V);
    if (!BO || !BO->isAssociative() || !BO->hasOneUse() || BO->getOpcode() != Opcode)
      return nullptr;
    if (PHINode *Phi = headerPhi(BO->getOperand(0), Header))
      return Phi;
    if (PHINode *Phi = headerPhi(BO->getOperand(1), Header))
      return Phi;
    BinaryOperator *Current = BO;
    if (PHINode *Phi = findSecondHeaderPhiInDef(Current->getOperand(0), Opcode, Header, Depth, BO))
      return Phi;
    V = Current->getOperand(1);
  }
}

BinaryOperator *llvm::findMatchedLatchBinOp(Value *A, Value *B, const FPMathOperator *FPO,
                                            unsigned Opcode, bool Swapped, BasicBlock *Latch,
                                            const DominatorTree &DT) {
  for (User *Candidate : A->users()) {
    auto *M = dyn_cast<BinaryOperator>(Candidate);
    if (!M || M->getOpcode() != Opcode)
      continue;
    if (FPO)
      if (const auto *MFP = dyn_cast<FPMathOperator>(M))
        if (FPO->isFast() != MFP->isFast())
          continue;
    if (otherOperand(M, A) != B)
      continue;
    if (!M->isCommutative() && (M->getOperand(1) == A) != Swapped)
      continue;
    if (!DT.dominates(M->getParent(), Latch))
      continue;
    return M;
  }
  return nullptr;
}

void llvm::removeNoWrapFlags(Instruction *From, Instruction *To) {
  for (Instruction *I = From;;) {
    if (isa<OverflowingBinaryOperator>(I)) {
      I->setHasNoSignedWrap(false);
      I->setHasNoUnsignedWrap(false);
    }
    if (I == To || !I->hasOneUse())
      return;
    I = cast<Instruction>(I->user_back());
  }
}

bool LoopCarriedCSEPass::runImpl(LoopInfo &LI, DominatorTree &DT) {
  bool Changed = false;
  for (Loop *L : LI.getLoopsInPreorder())
    if (L->isInnermost() && L->getLoopPreheader() && L->getLoopLatch())
      Changed |= LoopCarriedCSE(*L, DT).run();
  return Changed;
}

PreservedAnalyses LoopCarriedCSEPass::run(Function &F, FunctionAnalysisManager &FAM) {
  LoopInfo &LI = FAM.getResult<LoopAnalysis>(F);
  DominatorTree &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  if (!runImpl(LI, DT))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<LoopAnalysis>();
  PA.preserve<DominatorTreeAnalysis>();
  PA.preserve<GlobalsAA>();
  // The new phis carry results of binary operators, never pointers.
  PA.preserve<AndersensAA>();
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
