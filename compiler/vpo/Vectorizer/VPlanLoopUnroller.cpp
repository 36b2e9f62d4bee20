//===- VPlanLoopUnroller.cpp - Plan-level loop unrolling ------------------===//

#include "Vectorizer/VPlanLoopUnroller.h"

#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPInstruction.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPCloneUtils.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructionUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;

// Unrolls the plan's first top-level loop in place and decides which reductions get one
// accumulator per copy. run() records the users after the loop, clones the header-to-latch blocks
// UF - 1 times, and chains the copies so that the original latch's branch ends up on the last one.
// An ordinary header PHI is threaded through the copies, while a partial-sum PHI gets sibling PHIs
// whose results are combined in the exit block. The value maps filled by cloning link these steps,
// and the recorded users are redirected late, once the final values exist.
static cl::opt<bool> EnablePartialSums("vplan-enable-partial-sums", cl::init(true), cl::Hidden,
                                       cl::desc("Enable partial sum optimization in loop "
                                                "unroller"));

// Splitting a reduction reorders its operations, so each opcode is accepted only where that is
// allowed. Integer and bitwise operations need no flag; floating-point ones need the reassoc flag,
// which is read from the update instruction and not from the final. A null final, or the option
// turned off, gives false.
bool LoopUnroller::isPartialSumReductionCandidate(const VPReductionFinal *RF) {
  if (!EnablePartialSums || !RF)
    return false;
  switch (RF->getBinOpcode()) {
  case Instruction::Add:
  case Instruction::Sub:
  case Instruction::Mul:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
    return true;
  case Instruction::FAdd:
  case Instruction::FSub:
  case Instruction::FMul: {
    auto *Op = RF->getNumOperands() ? dyn_cast<VPInstruction>(RF->getOperand(0)) : nullptr;
    // Through the loop-closed phi of the update.
    if (auto *Phi = dyn_cast_or_null<VPPHINode>(Op); Phi && Phi->getNumIncomingValues() == 1)
      Op = dyn_cast<VPInstruction>(Phi->getIncomingValue(0u));
    return Op && Op->hasFastMathFlags() && Op->getFastMathFlags().allowReassoc();
  }
  case VPInstruction::SMax:
  case VPInstruction::UMax:
  case VPInstruction::FMax:
  case VPInstruction::SMin:
  case VPInstruction::UMin:
  case VPInstruction::FMin:
    if (any_of(RF->users(), [](const VPUser *U) { return isa<VPInstruction>(U); }))
      return false;
    return RF->getNumOperands() != 4 || RF->getOperand(2) == nullptr;
  default:
    return false;
  }
}

namespace {

/// (update value, initial value) of a header phi with incoming values `A`
/// and `B`; either may be null.
std::pair<VPInstruction *, VPValue *> getHeaderPhiOperands(const VPLoop &L, VPValue *A,
                                                           VPValue *B) {
  // Only a live-out instruction is taken as the update, so an update without users after the loop
  // yields a null pair and the caller has to find it another way. Two incoming values that both
  // lie inside the loop are ambiguous and give nulls too.
  auto *IA = dyn_cast_or_null<VPInstruction>(A);
  auto *IB = dyn_cast_or_null<VPInstruction>(B);
  auto Inside = [&](const VPInstruction *I) { return I && L.contains(I->getParent()); };
  auto LiveOut = [&](const VPInstruction *I) { return I && L.isLiveOut(I); };
  auto ByInitial = [&](VPInstruction *Initial,
                       VPInstruction *Update) -> std::pair<VPInstruction *, VPValue *> {
    if (Inside(Initial))
      return {nullptr, nullptr};
    return {Update, Initial};
  };
  if (LiveOut(IA)) {
    if (Inside(IB))
      return LiveOut(IB) ? ByInitial(IA, IB) : std::pair<VPInstruction *, VPValue *>();
    return {IA, B};
  }
  if (LiveOut(IB)) {
    if (!A)
      return {IB, nullptr};
    if (IA)
      return ByInitial(IA, IB);
    // An initial value that is not a plan instruction lies outside.
    return {IB, A};
  }
  return {nullptr, nullptr};
}

/// The back-edge value of `P`: its incoming value from inside `L`.
VPValue *getBackedgeValue(const VPLoop &L, const VPPHINode &P) {
  for (unsigned I = 0, E = P.getNumIncomingValues(); I < E; ++I)
    if (L.contains(P.getIncomingBlock(I)))
      return P.getIncomingValue(I);
  return nullptr;
}

Intrinsic::ID getCombineIntrinsic(unsigned Opcode) {
  return Intrinsic::ID(getMinMaxIntrinsic(Opcode));
}

/// Partials of a subtraction were subtracted from their own start: they
/// add up.
unsigned getCombineOpcode(unsigned Opcode) {
  // With start 10 and inputs 1, 2, 3, 4 in two copies, the partials are 10 - 1 - 3 = 6 and 0 - 2 -
  // 4 = -6. Adding them gives 0, as 10 - 10 does; subtracting them would give 12.
  if (Opcode == Instruction::Sub)
    return Instruction::Add;
  if (Opcode == Instruction::FSub)
    return Instruction::FAdd;
  return Opcode;
}

// What step 7 needs to join one reduction. Values starts with the original update, followed by the
// update of each copy in chain order; Init is the shared starting value of the added accumulators.
struct PSumCandidate {
  unsigned Opcode = 0;
  VPReductionInit *Init = nullptr;
  Type *Ty = nullptr;
  std::optional<FastMathFlags> FMF;
  SmallVector<VPValue *, 4> Values;
};

} // namespace

// Accepts only a two-input PHI whose initial value is a VPReductionInit not meant for an inscan
// reduction. The first final found among the users of the update, or of a single-input PHI outside
// the loop that forwards it, decides the answer.
VPReductionFinal *LoopUnroller::getPartialSumReducFinal(const VPLoop &L, const VPPHINode &P) {
  if (!EnablePartialSums || P.getNumIncomingValues() != 2)
    return nullptr;
  auto [U, I] = getHeaderPhiOperands(L, P.getIncomingValue(0u), P.getIncomingValue(1u));
  auto *Init = dyn_cast_or_null<VPReductionInit>(I);
  if (!U || !Init || Init->isForInscan())
    return nullptr;
  // The final may read the update through the exit's loop-closed phi.
  SmallVector<VPValue *, 4> Values{U};
  for (VPUser *User : U->users())
    if (auto *Phi = dyn_cast<VPPHINode>(User);
        Phi && Phi->getNumIncomingValues() == 1 && !L.contains(Phi->getParent()))
      Values.push_back(Phi);
  for (VPValue *V : Values)
    for (VPUser *User : V->users())
      if (auto *RF = dyn_cast<VPReductionFinal>(User))
        return isPartialSumReductionCandidate(RF) ? RF : nullptr;
  return nullptr;
}

void LoopUnroller::run() {
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (UF < 2 || !VPLI || VPLI->empty())
    return;
  VPLoop &L = **VPLI->begin();
  VPBasicBlock *H = L.getHeader();
  VPBasicBlock *T = L.getLoopLatch();
  VPBasicBlock *X = L.getUniqueExitBlock();
  if (!H || !T || !X || !T->getTerminator())
    return;
  auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan.getVPlanDA());

  // 1. Values used after the loop.
  SmallVector<std::pair<VPUser *, VPValue *>, 8> LiveOutUsers;
  MapVector<VPUser *, VPValue *> ExternalUseMap;
  // Collected before cloning, so the lists hold neither the copies nor the combining instructions
  // added later, and step 8 does not redirect those.
  for (VPBasicBlock *BB : L.blocks())
    for (VPInstruction &I : *BB)
      for (VPUser *U : I.users()) {
        if (auto *UI = dyn_cast<VPInstruction>(U)) {
          if (!L.contains(UI->getParent()))
            LiveOutUsers.push_back({UI, &I});
        } else if (isa<VPExternalUse>(U)) {
          ExternalUseMap[U] = &I;
        }
      }

  // 2. The vector trip count counts trips of the unrolled loop. A latch
  // compare with the bound first (n > i.next) has it as operand 0.
  if (auto *C = dyn_cast_or_null<VPInstruction>(T->getCondBit()))
    for (unsigned Op = C->getNumOperands() > 1 ? 2 : 0; Op-- > 0;)
      if (auto *VTC = dyn_cast<VPVectorTripCountCalculation>(C->getOperand(Op))) {
        // Scaled and not overwritten, so a factor already present is kept: 2 with UF 4 becomes 8.
        // Operand 1 is tried before operand 0, and the first match ends the search.
        VTC->setUF(VTC->getUF() * UF);
        break;
      }

  // The header phis and their update values, before any copy.
  SmallVector<VPPHINode *, 8> Phis;
  DenseMap<VPPHINode *, VPValue *> Updates;
  for (VPInstruction &I : H->phis()) {
    auto *P = cast<VPPHINode>(&I);
    Phis.push_back(P);
    // getBackedgeValue recognises the back edge by a block inside L, so this has to run before
    // step 5 points the PHIs at copied latches, which join the loop only in step 6.
    VPValue *U = P->getNumIncomingValues() == 2
                     ? getHeaderPhiOperands(L, P->getIncomingValue(0u), P->getIncomingValue(1u))
                           .first
                     : nullptr;
    // A phi whose update is not used after the loop still carries it.
    Updates[P] = U ? U : getBackedgeValue(L, *P);
  }

  // 3. The copies of the body.
  std::vector<VPValueMapper::MapTy> Maps(UF - 1);
  for (unsigned K = 0; K + 1 < UF; ++K)
    VPCloneUtils::cloneBlocksRange(H, T, Maps[K], DA, "cloned.");

  // 4. Partial sums.
  MapVector<VPPHINode *, PSumCandidate> Candidates;
  if (EnablePartialSums)
    for (VPPHINode *P : Phis) {
      VPReductionFinal *RF = getPartialSumReducFinal(L, *P);
      if (!RF)
        continue;
      auto [U, I] = getHeaderPhiOperands(L, P->getIncomingValue(0u), P->getIncomingValue(1u));
      auto *Init = cast<VPReductionInit>(I);
      VPBuilder B;
      B.setInsertPoint(Init);
      // UseStart is false so that the reduction's own start enters through the original PHI alone;
      // a sum starting at 10 with four accumulators would otherwise count it four times. The added
      // accumulators of this reduction share this one init.
      auto *NewInit = B.insert(new VPReductionInit(Init->getOperand(0), /*UseStart=*/false,
                                                   Init->isForInscan(), Init->isComplex(),
                                                   Init->getReductionFlag()));
      NewInit->setIsPartialSumInit();
      if (DA)
        DA->markDivergent(*NewInit);
      PSumCandidate C;
      C.Opcode = RF->getBinOpcode();
      C.Init = NewInit;
      C.Ty = RF->getType();
      if (RF->hasFastMathFlags() && RF->getFastMathFlags().any())
        C.FMF = RF->getFastMathFlags();
      C.Values.push_back(U);
      Candidates[P] = std::move(C);
    }

  // 5. Chain the copies.
  VPBasicBlock *Prev = T;
  VPBasicBlock *LastLatch = cast<VPBasicBlock>(Maps.back()[T]);
  DenseMap<VPPHINode *, VPValue *> Last;
  for (VPValueMapper::MapTy &MapK : Maps) {
    VPValueMapper M(MapK);
    auto *HK = cast<VPBasicBlock>(M.lookup(H));
    auto *TK = cast<VPBasicBlock>(M.lookup(T));
    SmallVector<VPInstruction *, 8> Dead;
    for (VPInstruction &I : HK->phis())
      Dead.push_back(&I);
    for (VPPHINode *P : Phis) {
      VPValue *U = Updates[P];
      if (!Last.count(P))
        Last[P] = U;
      // The back-edge entry moves from the previous latch to this copy's, and after the last round
      // it names LastLatch.
      if (int Idx = P->getBlockIndex(Prev); Idx >= 0)
        P->setIncomingBlock(unsigned(Idx), TK);
      auto It = Candidates.find(P);
      if (It == Candidates.end()) {
        // Uses of the PHI in this copy become uses of the preceding copy's update. With UF 3, the
        // first copy reads the original update and the second reads the first copy's; the entry in
        // ExternalUseMap later gives the PHI the second copy's update over the back edge.
        M.registerClone(P, Last[P]);
        Last[P] = U ? M.lookup(U) : nullptr;
        if (U)
          ExternalUseMap[P] = U;
        continue;
      }
      VPBuilder B;
      // The accumulator sits in the original header, where an unrolled iteration begins, and the
      // copy reads it in place of the PHI. P is not entered in ExternalUseMap, so it keeps the
      // original update and remains the first partial.
      B.setInsertPoint(P);
      VPPHINode *Acc = B.createPhiInstruction(P->getType(), P->getName() + ".psum");
      Acc->addIncoming(It->second.Init, It->second.Init->getParent());
      Acc->addIncoming(M.lookup(U), LastLatch);
      if (DA)
        DA->markDivergent(*Acc);
      M.registerClone(P, Acc);
      It->second.Values.push_back(M.lookup(U));
    }
    for (VPInstruction *I : Dead)
      HK->eraseInstruction(I);
    for (VPBasicBlock *BB : L.blocks())
      M.remapOperands(*BB);
    VPBranchInst *PrevBr = Prev->getTerminator();
    // The latch branch is handed on before Prev is overwritten, which would lose its successors
    // and condition. With UF 3, T goes to the first copy, that copy's latch to the second, and the
    // second's latch goes back to H or out to X.
    SmallVector<VPBasicBlock *, 2> Succs = Prev->getSuccessors();
    if (Succs.size() == 2)
      TK->setTerminator(Succs[0], Succs[1], Prev->getCondBit());
    else if (PrevBr)
      TK->setTerminator(Succs.empty() ? nullptr : Succs[0]);
    Prev->setTerminator(HK);
    Prev = TK;
  }
  // The exit is now reached from the last copy's latch.
  for (VPInstruction &I : X->phis()) {
    auto *Phi = cast<VPPHINode>(&I);
    if (int Idx = Phi->getBlockIndex(T); Idx >= 0)
      Phi->setIncomingBlock(unsigned(Idx), LastLatch);
  }

  // 6. The copied blocks belong to the loop.
  SmallVector<VPBasicBlock *, 16> Original(L.blocks().begin(), L.blocks().end());
  for (VPValueMapper::MapTy &MapK : Maps)
    for (VPBasicBlock *BB : Original)
      if (auto *Copy = dyn_cast_or_null<VPBasicBlock>(MapK.lookup(BB)))
        L.addBasicBlockToLoop(Copy, *VPLI);

  // 7. Combine the partial sums after the loop, pairwise.
  VPValueMapper Final(Maps.back());
  SmallPtrSet<VPUser *, 4> Erased;
  for (auto &[P, C] : Candidates) {
    SmallVector<VPValue *, 4> V = C.Values;
    // Loop-closed phis of the update give way to the combined value.
    SmallVector<VPPHINode *, 2> Closing;
    for (VPUser *User : C.Values.front()->users())
      if (auto *Phi = dyn_cast<VPPHINode>(User);
          Phi && Phi->getParent() == X && Phi->getNumIncomingValues() == 1)
        Closing.push_back(Phi);
    VPBuilder B;
    B.setInsertPointFirstNonPhi(X);
    Intrinsic::ID ID = getCombineIntrinsic(C.Opcode);
    // Five partials a, b, c, d, e become ab, cd, e, then abcd, e, then one value; an odd one waits
    // for the next round.
    while (V.size() >= 2) {
      SmallVector<VPValue *, 4> Next;
      for (size_t J = 0; J + 1 < V.size(); J += 2) {
        VPInstruction *Comb;
        if (ID != Intrinsic::not_intrinsic) {
          Function *Fn = Intrinsic::getOrInsertDeclaration(Plan.getModule(), ID, {C.Ty});
          Comb = B.createCall(Fn, {V[J], V[J + 1]});
        } else {
          Comb = B.createNaryOp(getCombineOpcode(C.Opcode), C.Ty, {V[J], V[J + 1]});
        }
        if (C.FMF && Comb->hasFastMathFlags())
          Comb->setFastMathFlags(*C.FMF);
        if (DA)
          DA->markDivergent(*Comb);
        Next.push_back(Comb);
      }
      if (V.size() % 2)
        Next.push_back(V.back());
      V = std::move(Next);
    }
    // Replaces the last copy's update in the map by the combined result, so step 8 gives the users
    // after the loop the whole reduction and not just its last partial.
    Final.registerClone(C.Values.front(), V.front());
    for (VPPHINode *Phi : Closing) {
      Phi->replaceAllUsesWith(V.front());
      // LiveOutUsers may still hold this PHI, so step 8 consults the set before it touches a
      // pointer to an erased instruction.
      Erased.insert(Phi);
      X->eraseInstruction(Phi);
    }
  }

  // 8. Users after the loop read the last copy's values.
  for (auto &[User, Value] : ExternalUseMap)
    if (VPValue *New = Final.lookup(Value))
      User->replaceUsesOfWith(Value, New);
  for (auto &[User, Value] : LiveOutUsers)
    if (VPValue *New = Erased.count(User) ? nullptr : Final.lookup(Value))
      User->replaceUsesOfWith(Value, New);

  // 9. The last latch tests the last copy's condition.
  if (VPValue *Cond = Prev->getCondBit())
    if (VPValue *New = Final.lookup(Cond)) {
      // The condition was handed from latch to latch unchanged, so without this step the last
      // latch would test the original body's value.
      SmallVector<VPBasicBlock *, 2> Succs = Prev->getSuccessors();
      if (Succs.size() == 2)
        Prev->setTerminator(Succs[0], Succs[1], New);
    }

  // 10. The scalar/vector analysis describes the old body.
  Plan.clearSVA();
}
