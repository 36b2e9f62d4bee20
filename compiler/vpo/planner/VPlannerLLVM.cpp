//===- VPlannerLLVM.cpp - Planner of loops in LLVM IR ---------------------===//

#include "planner/VPlannerLLVM.h"

#include "planner/OMPConstructsInSimd.h"

#include "Vectorizer/CodeGenLLVM.h"
#include "Vectorizer/Driver.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPLiveInOutCreator.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanConflictIdioms.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPInstruction.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlanLoopExitCanon.h"
#include "Vectorizer/VPlanVerifier.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

static cl::opt<bool> EnableVConflictIdioms(
    "vplan-enable-vconflict-idioms", cl::init(false), cl::Hidden,
    cl::desc("Recognise memory updates a[idx[i]] op= v whose lanes may address one "
             "element, and vectorise them with conflict detection"));

namespace {

/// The loop-ID entry named `Name`, or null.
const MDNode *findLoopProperty(const Loop &L, StringRef Name) {
  const MDNode *LoopID = L.getLoopID();
  if (!LoopID)
    return nullptr;
  for (const MDOperand &Op : drop_begin(LoopID->operands()))
    if (auto *Node = dyn_cast_or_null<MDNode>(Op.get()))
      if (Node->getNumOperands() > 0)
        if (auto *Key = dyn_cast_or_null<MDString>(Node->getOperand(0).get()))
          if (Key->getString() == Name)
            return Node;
  return nullptr;
}

/// True for `Yes`, false for `No`, nothing when the loop carries neither.
std::optional<bool> readPragmaPair(const Loop &L, StringRef Yes, StringRef No) {
  if (findLoopProperty(L, Yes))
    return true;
  if (findLoopProperty(L, No))
    return false;
  return std::nullopt;
}

} // namespace

VPlannerLLVM::VPlannerLLVM(WRNVecLoopNode *WRLp, Loop *L, LoopInfo *LI, Function &F,
                           const TargetTransformInfo &TTI, const TargetLibraryInfo *TLI,
                           DominatorTree &DT, LegalityLLVM *Legal, bool CountsUnnormalisedLoops)
    : VPlanner(WRLp, TTI, F.getContext(), TLI), Region(WRLp), TheLoop(L), LI(LI), F(F), DT(DT),
      Legal(Legal), CountsUnnormalisedLoops(CountsUnnormalisedLoops) {}

void VPlannerLLVM::readLoopMetadata() {
  if (!TheLoop)
    return setForcedUF(std::nullopt);
  const Loop &L = *TheLoop;
  setLoopVectorLengthMD(findLoopProperty(L, "llvm.loop.zemyx.vector.vectorlength"));
  VecRemainderPragma = readPragmaPair(L, "llvm.loop.zemyx.vector.vecremainder",
                                      "llvm.loop.zemyx.vector.novecremainder");
  VecAlignPragma =
      readPragmaPair(L, "llvm.loop.zemyx.vector.aligned", "llvm.loop.zemyx.vector.unaligned");
  // Dynamic peeling: the pragma, else the driver's two peeling switches.
  setEnableGeneralPeeling(VPlanEnableGeneralPeelingOpt);
  DynAlignEnabled = VPlanEnablePeelingOpt && VPlanEnableGeneralPeelingOpt;
  if (std::optional<bool> DynAlign = readPragmaPair(L, "llvm.loop.zemyx.vector.dynamic_align",
                                                    "llvm.loop.zemyx.vector.nodynamic_align"))
    DynAlignEnabled = *DynAlign;
  if (findLoopProperty(L, "llvm.loop.zemyx.vector.nontemporal")) {
    NontemporalPragma = true;
    DynAlignEnabled = true;
  }
  std::optional<unsigned> PragmaUF;
  if (findLoopProperty(L, "llvm.loop.unroll.disable"))
    PragmaUF = 0;
  else if (const MDNode *Count = findLoopProperty(L, "llvm.loop.unroll.count"))
    if (Count->getNumOperands() == 2)
      if (auto *C = mdconst::dyn_extract_or_null<ConstantInt>(Count->getOperand(1)))
        if (C->getValue().isIntN(32))
          PragmaUF = unsigned(C->getZExtValue());
  setForcedUF(PragmaUF);
}

std::shared_ptr<VPlanVector>
VPlannerLLVM::buildInitialVPlan(VPExternalValues &Ext, VPUnlinkedInstructions &Unlinked,
                                std::string Name, AssumptionCache &AC, ScalarEvolution *SE) {
  if (!TheLoop || !Legal || !Region || !SE)
    return nullptr;
  auto Plan = std::make_shared<VPlanNonMasked>(Ext, Unlinked);
  const DataLayout &DL = F.getParent()->getDataLayout();
  Plan->setName(Name);
  Plan->getAnalysisManager().setSourceAnalyses(VPSourceAnalyses{&DT, &DL, SE, &AC, TheLoop});
  VPlanHCFGBuilder Builder(TheLoop, LI, DL, Region, Plan.get(), Legal, AC, DT, SE, nullptr);
  if (!Builder.buildHierarchicalCFG())
    return nullptr;
#if !defined(NDEBUG) || defined(ZEMYX_VPLAN_CHECKING)
  // Only builds whose verifier can fail walk the plan for it.
  verifyPlan(Plan.get(), VPlanVerifier::CompareLoopCounts);
#endif
  setVPlanFlagsFromFunction(Plan.get(), &F, TheLoop->getParentLoop() != nullptr);
  // Without conflict detection, such an update stays a gather and a
  // scatter, which a SIMD loop's directive allows.
  if (EnableVConflictIdioms)
    emitVConflictIdioms(*Plan, *TheLoop, *SE);
  // A loop left from its body as well as from its latch, which legality
  // admits only with early-exit loops enabled, is planned as an early-exit
  // loop.
  SmallVector<BasicBlock *, 4> Exiting;
  TheLoop->getExitingBlocks(Exiting);
  if (EarlyExitLoopsEnabled && Exiting.size() > 1)
    Plan->setIsEarlyExitLoop();
  return Plan;
}

/// Makes the latch of `L` leave when the vector loop's counter reaches
/// `TripCount`, the vector trip count. The counter is the loop's own
/// normalised induction, whose increment `Inc` the latch compares; without
/// one it is "vector.loop.iv", counting from 0 by `Step` (which the code
/// generator multiplies by VF). `Exclusive` tells whether the loop goes on
/// only while the increment is below the count, rather than at most it.
/// The old test goes when nothing else reads it. `SignedReach` tells
/// whether the counter stays within its type's signed range.
static void emitVectorLoopIV(VPlanVector &Plan, VPLoop &L, VPValue *TripCount, VPValue *Step,
                             VPInstruction *Inc, bool Exclusive, bool SignedReach) {
  VPBasicBlock *Preheader = L.getLoopPreheader();
  VPBasicBlock *Header = L.getHeader();
  VPBasicBlock *Latch = L.getLoopLatch();
  VPBranchInst *Br = Latch->getTerminator();
  VPBuilder LB(Latch, Latch->terminator());
  const bool SourceCounter = Inc != nullptr;
  if (!Inc) {
    Type *Ty = TripCount->getType();
    VPBuilder H(Header, Header->begin());
    VPPHINode *IV = H.createPhiInstruction(Ty, "vector.loop.iv");
    Inc = LB.createAdd(IV, Step, "vector.loop.iv.next");
    for (VPBasicBlock *Pred : Header->getPredecessors())
      IV->addIncoming(Pred == Preheader ? static_cast<VPValue *>(Plan.getVPConstant(
                                              ConstantInt::get(Ty, 0)))
                                        : Inc,
                      Pred);
  }
  auto *Old = Br->isConditional() ? dyn_cast<VPInstruction>(Br->getCondition()) : nullptr;
  const bool HeaderFirst = Br->getSuccessor(0) == Header;
  CmpInst::Predicate Pred = HeaderFirst ? (Exclusive ? CmpInst::ICMP_ULT : CmpInst::ICMP_ULE)
                                        : (Exclusive ? CmpInst::ICMP_UGE : CmpInst::ICMP_UGT);
  // A source counter tested for equality may run its type's whole range,
  // its bound 0 standing for 2^bits iterations: the vector counter then
  // wraps to the vector trip count 0 at its last step, which only an
  // equality test sees, and its increment keeps the source's wrap flags.
  auto *OldCmp = dyn_cast_or_null<VPCmpInst>(Old);
  if (SourceCounter && OldCmp && CmpInst::isEquality(OldCmp->getPredicate())) {
    Pred = HeaderFirst ? CmpInst::ICMP_NE : CmpInst::ICMP_EQ;
  } else {
    // The counter never passes the vector trip count.
    Inc->setHasNoUnsignedWrap(true);
    if (SignedReach)
      Inc->setHasNoSignedWrap(true);
  }
  VPCmpInst *Exit = LB.createCmpInst(Pred, Inc, TripCount, "vector.loop.exitcond");
  if (Br->getNumSuccessors() < 2)
    return;
  Br->setCondition(Exit);
  if (!Old)
    return;
  Exit->setDebugLocation(Old->getDebugLocation());
  if (Old->getNumUsers() == 0)
    Old->getParent()->eraseInstruction(Old);
}

/// Whether scalar evolution counts the iterations of `L` otherwise than
/// the exclusive bound `Bound` that its latch compares a normalised
/// induction's increment with. The bound counts them when it is the trip
/// count, or is 0 where the loop runs once (no vector iteration then: the
/// remainder runs it). A signed bound below 1 of a loop that runs once,
/// `i + 1 < n`, is no count: read as unsigned it would send the loop into
/// the vector code. A loop scalar evolution cannot count is not told apart.
static bool isBoundNotTheTripCount(const VPValue *Bound, const Loop &L, ScalarEvolution &SE) {
  const SCEV *BTC = SE.getBackedgeTakenCount(&L);
  if (isa<SCEVCouldNotCompute>(BTC))
    return false;
  Value *IR = isa<VPConstant>(Bound) ? cast<VPConstant>(Bound)->getConstant()
                                     : Bound->getUnderlyingValue();
  if (!IR || !SE.isSCEVable(IR->getType()) ||
      SE.getTypeSizeInBits(IR->getType()) != SE.getTypeSizeInBits(BTC->getType()))
    return true;
  const SCEV *Count = SE.getSCEV(IR);
  const SCEV *TripCount = SE.getAddExpr(BTC, SE.getOne(BTC->getType()));
  return Count != TripCount && SE.getUMaxExpr(Count, SE.getOne(Count->getType())) != TripCount;
}

/// Whether the vector counter of `L`, of type `Ty`, stays within its
/// signed range. A count known only at run time passes a test in front of
/// the vector loop that refuses counts past that range (the reach of the
/// trip-count checks); a constant count that the vector factor divides
/// reaches the loop with no test, so a constant count past the range
/// (an 8-bit counter running 128 to 255 times) would wrap the counter in
/// the signed sense at its last step.
static bool staysWithinSignedReach(const Loop *L, ScalarEvolution *SE, const Type *Ty) {
  if (!L || !SE || !Ty->isIntegerTy() || Ty->getIntegerBitWidth() > 32)
    return true;
  const uint64_t Count = SE->getSmallConstantTripCount(L);
  return Count == 0 || Count <= (uint64_t(1) << (Ty->getIntegerBitWidth() - 1)) - 1;
}

void VPlannerLLVM::emitVecSpecifics(VPlanVector *Plan) {
  NormalizedInduction.reset();
  OwnVectorLoopIV = false;
  VPLoopInfo *VPLI = Plan->getVPLoopInfo();
  if (!VPLI || VPLI->empty())
    return;
  VPLoop *L = *VPLI->begin();
  VPBasicBlock *Preheader = L->getLoopPreheader();
  const auto &Source = Plan->getAnalysisManager().getSourceAnalyses();
  ScalarEvolution *SE = Source ? Source->SE : nullptr;
  bool IsStrict = false;
  bool Normalized = hasLoopNormalizedInduction(L, IsStrict);
  auto [Bound, Cmp] = L->getLoopUpperBound();
  // An exclusive bound that is not the trip count would count the vector
  // loop wrongly: such a loop is counted as one whose induction is not
  // normalised, when the driver counts those.
  if (Normalized && IsStrict && Bound && CountsUnnormalisedLoops && SE && TheLoop &&
      isBoundNotTheTripCount(Bound, *TheLoop, *SE)) {
    Normalized = false;
    IsStrict = true;
  }
  if (Normalized)
    NormalizedInduction = IsStrict;
  // Selection reads it from the loop: peeling and vector remainders are
  // priced only for a loop counted by a normalised induction.
  L->setNormalizedInduction(Normalized, IsStrict);
  if (!Preheader)
    return;
  VPBuilder B(Preheader, Preheader->terminator());
  if (Normalized) {
    // The loop's own counter counts the vector loop: the latch compares
    // its increment with the vector trip count of the bound.
    L->setExclusiveUpperBound(IsStrict);
    if (!Cmp)
      Cmp = cast<VPCmpInst>(L->getLoopLatch()->getTerminator()->getCondition());
    // The increment is the operand that is not the bound: without one, the
    // operand defined in the loop.
    unsigned IncOp = Bound ? Cmp->getOperand(0) == Bound : L->isDefOutside(Cmp->getOperand(0));
    auto *Inc = cast<VPInstruction>(Cmp->getOperand(IncOp));
    VPValue *TripCount = Bound;
    if (!TripCount)
      TripCount =
          B.create<VPOrigTripCountCalculation>("orig.trip.count", Inc->getType(), TheLoop, L);
    // The instruction's own class: the unroller and the cost model read its
    // unroll factor.
    auto *VTC = B.create<VPVectorTripCountCalculation>("vector.trip.count", TripCount);
    emitVectorLoopIV(*Plan, *L, VTC, /*Step=*/nullptr, Inc, IsStrict,
                     staysWithinSignedReach(TheLoop, SE, Inc->getType()));
    return;
  }
  if (!CountsUnnormalisedLoops) {
    // The latch keeps the source counter, tested against the vector trip
    // count of its bound: the shape the masked-mode loop is made from.
    if (!Bound || !(isa<VPConstant>(Bound) || L->isDefOutside(Bound)))
      return;
    auto *Inc = cast<VPInstruction>(Cmp->getOperand(Cmp->getOperand(0) == Bound));
    auto IsUnitStep = [](const VPValue *V) {
      auto *Step = dyn_cast<VPInductionInitStep>(V);
      auto *One = Step ? dyn_cast<VPConstantInt>(Step->getOperand(0)) : nullptr;
      return One && One->getZExtValue() == 1;
    };
    if (none_of(Inc->operands(), IsUnitStep))
      return;
    const bool Exclusive = !L->includesUpperBound();
    auto *VTC = B.create<VPVectorTripCountCalculation>("vector.trip.count", Bound);
    L->setExclusiveUpperBound(Exclusive);
    emitVectorLoopIV(*Plan, *L, VTC, /*Step=*/nullptr, Inc, Exclusive,
                     staysWithinSignedReach(TheLoop, SE, Inc->getType()));
    return;
  }
  // A counter of its own for a loop whose induction is not normalised (it
  // starts elsewhere than 0, say): the source loop's trip count is its exit
  // count plus one, in the widest induction's type; a loop whose count is
  // unknown, or that leaves elsewhere than at its latch, keeps its scalar
  // form.
  if (!SE || isa<SCEVCouldNotCompute>(SE->getBackedgeTakenCount(TheLoop)))
    return;
  Type *Ty = Legal ? Legal->getWidestInductionType() : nullptr;
  VPBasicBlock *Latch = L->getLoopLatch();
  VPBranchInst *Br = Latch ? Latch->getTerminator() : nullptr;
  if (!Ty || !Ty->isIntegerTy() || !Br || !Br->isConditional() || L->getExitingBlock() != Latch)
    return;
  auto *Step = B.create<VPInductionInitStep>("VF", Plan->getVPConstant(ConstantInt::get(Ty, 1)),
                                             Instruction::Add);
  auto *TripCount = B.create<VPOrigTripCountCalculation>("orig.trip.count", Ty, TheLoop, L);
  auto *VTC = B.create<VPVectorTripCountCalculation>("vector.trip.count", TripCount);
  L->setExclusiveUpperBound(true);
  emitVectorLoopIV(*Plan, *L, VTC, Step, /*Inc=*/nullptr, /*Exclusive=*/true,
                   staysWithinSignedReach(TheLoop, SE, Ty));
  OwnVectorLoopIV = true;
}

void VPlannerLLVM::createLiveInOutLists(VPlanVector &Plan) {
  VPLiveInOutCreator(Plan).createInOutValues(TheLoop);
}

void VPlannerLLVM::markLoopUnrolled(VPlanVector &) {
  // The plan's unrolling has unrolled the source loop's iterations: LLVM's
  // unroller is told to leave the loop alone.
  if (TheLoop)
    TheLoop->setLoopAlreadyUnrolled();
}

bool VPlannerLLVM::canCodeGenLower(const VPInstruction &I, unsigned) const {
  // The vector code generator has no lowering of an early exit's lanes.
  // Conflict idioms reach it lowered (after the choice of factor, for tree
  // conflicts).
  switch (I.getOpcode()) {
  case VPInstruction::GeneralMemOptConflict:
  case VPInstruction::EarlyExitCond:
  case VPInstruction::EarlyExitExecMask:
  case VPInstruction::EarlyExitLane:
  case VPInstruction::EarlyExitID:
  case VPInstruction::SelectValOrLane:
    return false;
  default:
    return true;
  }
}

Function *VPlannerLLVM::getFunction() const {
  return TheLoop ? TheLoop->getHeader()->getParent() : &F;
}

void VPlannerLLVM::verifyPlan(const VPlanVector *Plan, unsigned Flags) const {
  VPlanVerifierLLVM::verify(Plan, TheLoop, Flags);
}

bool VPlannerLLVM::isInvalidOMPConstructInSIMD(const VPCallInstruction &Call) const {
  const CallInst *IRCall = Call.getUnderlyingCallInst();
  return Call.getCalledFunction() && IRCall && vpo::isInvalidOMPConstructInSIMD(*IRCall);
}

bool VPlannerLLVM::canProcessLoopBody(const VPlanVector &Plan, const VPLoop &Loop) {
  if (EnableAllLiveOuts) {
    // Every body passes, but a fence still keeps the loop scalar: its
    // lanes' accesses would move across it.
    for (const VPBasicBlock *BB : Loop.blocks())
      for (const VPInstruction &I : *BB)
        if (I.getOpcode() == Instruction::Fence)
          HasFences = true;
    return true;
  }
  const VPLoopEntityList *Entities = Plan.getLoopEntities(&Loop);
  if (!Entities)
    return refuse();
  // A recurrence of vector values would need vectors of vectors.
  auto IsVector = [](const VPLoopEntity &E) {
    Type *T = E.getAllocatedType();
    return T && T->isVectorTy();
  };
  if (any_of(Entities->reductions(), IsVector) || any_of(Entities->inductions(), IsVector)) {
    setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15573, AuxRemarkID::Aux3);
    return false;
  }
  for (const VPBasicBlock *BB : Loop.blocks())
    for (const VPInstruction &I : *BB) {
      // A value leaving the loop needs the entity that says what its
      // lanes' values become after it.
      if (!Entities->getReduction(&I) && !Entities->getInduction(&I) &&
          !Entities->getPrivate(&I) && Loop.isLiveOut(&I)) {
        setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15572, AuxRemarkID::Aux3);
        return false;
      }
      if (auto *Call = dyn_cast<VPCallInstruction>(&I);
          Call && isInvalidOMPConstructInSIMD(*Call)) {
        setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15436, AuxRemarkID::Aux16);
        return false;
      }
      if (I.getOpcode() == Instruction::Fence)
        HasFences = true;
    }
  return true;
}

void VPlannerLLVM::createMergerVPlans(VPAnalysesFactoryBase &Factory,
                                      const SingleLoopVecScenario &Scen,
                                      VPlanVector *VectorRemainder) {
  MergerVPlans.clear();
  VPlanCFGMerger::createPlans(*this, Scen, MergerVPlans, TheLoop, *getBestVPlan(), Factory,
                              VectorRemainder);
}

void VPlannerLLVM::emitPeelRemainderVPLoops(const SingleLoopVecScenario &Scen) {
  VPlanCFGMerger(*getBestVPlan()).createMergedCFG(Scen, MergerVPlans);
}

void VPlannerLLVM::executeBestPlan(CodeGenLLVM &CG, unsigned VF, unsigned UF,
                                   bool OwnRemainder) {
  CG.createEmptyLoop();
  if (OwnRemainder)
    CG.requestScalarRemainder();
  VPTransformState State;
  State.VF = VF;
  State.UF = UF;
  CG.generateCodeForVPlan(State);
  CG.finalizeLoop();
}

} // namespace vpo
} // namespace llvm
