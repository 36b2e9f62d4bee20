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
#include "Vectorizer/VectorTripCountStandIn.h"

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

/// A counter of its own for a loop whose induction is not normalised (it
/// starts elsewhere than 0, say): "vector.loop.iv" counts from 0 by the
/// step the code generator multiplies by VF, and the latch leaves when its
/// increment reaches the vector trip count of the source loop's trip
/// count. The old test goes when nothing else reads it. Returns whether it
/// was made.
static bool emitVectorLoopIV(VPlanVector &Plan, VPLoop &L, Loop *TheLoop, Type *Ty) {
  VPBasicBlock *Preheader = L.getLoopPreheader();
  VPBasicBlock *Header = L.getHeader();
  VPBasicBlock *Latch = L.getLoopLatch();
  if (!Preheader || !Latch || !Ty || !Ty->isIntegerTy() || L.getExitingBlock() != Latch)
    return false;
  auto *Br = dyn_cast_or_null<VPBranchInst>(&*Latch->terminator());
  if (!Br || !Br->isConditional())
    return false;
  VPBuilder B(Preheader, Preheader->terminator());
  auto *Step = B.create<VPInductionInitStep>("VF", Plan.getVPConstant(ConstantInt::get(Ty, 1)),
                                             Instruction::Add);
  auto *TripCount = B.create<VPOrigTripCountCalculation>("orig.trip.count", Ty, TheLoop, &L);
  auto *VTC = B.create<VPVectorTripCountCalculation>("vector.trip.count", TripCount);
  VPBuilder H(Header, Header->begin());
  VPPHINode *IV = H.createPhiInstruction(Ty, "vector.loop.iv");
  VPBuilder LB(Latch, Latch->terminator());
  VPInstruction *Next = LB.createAdd(IV, Step, "vector.loop.iv.next");
  Next->setHasNoUnsignedWrap(true);
  Next->setHasNoSignedWrap(true);
  for (VPBasicBlock *Pred : Header->getPredecessors())
    IV->addIncoming(Pred == Preheader ? static_cast<VPValue *>(Plan.getVPConstant(
                                            ConstantInt::get(Ty, 0)))
                                      : Next,
                    Pred);
  const bool HeaderFirst = Br->getSuccessor(0) == Header;
  VPCmpInst *Exit = LB.createCmpInst(HeaderFirst ? CmpInst::ICMP_ULT : CmpInst::ICMP_UGE, Next,
                                     VTC, "vector.loop.exitcond");
  auto *Old = dyn_cast<VPInstruction>(Br->getCondition());
  if (Old)
    Exit->setDebugLocation(Old->getDebugLocation());
  Br->setCondition(Exit);
  if (Old && Old->getNumUsers() == 0)
    Old->getParent()->eraseInstruction(Old);
  return true;
}

void VPlannerLLVM::emitVecSpecifics(VPlanVector *Plan) {
  NormalizedInduction.reset();
  OwnVectorLoopIV = false;
  VPLoopInfo *VPLI = Plan->getVPLoopInfo();
  if (!VPLI || VPLI->empty())
    return;
  VPLoop *L = *VPLI->begin();
  bool IsStrict = false;
  bool Normalized = hasLoopNormalizedInduction(L, IsStrict);
  if (Normalized)
    NormalizedInduction = IsStrict;
  // Selection reads it from the loop: peeling and vector remainders are
  // priced only for a loop counted by a normalised induction.
  L->setNormalizedInduction(Normalized, IsStrict);
  if (Normalized || !CountsUnnormalisedLoops) {
    insertVectorTripCountStandIn(*Plan);
    return;
  }
  // The source loop's trip count is its exit count plus one, in the
  // widest induction's type; a loop whose count is unknown keeps its
  // scalar form.
  const auto &Source = Plan->getAnalysisManager().getSourceAnalyses();
  ScalarEvolution *SE = Source ? Source->SE : nullptr;
  if (!SE || isa<SCEVCouldNotCompute>(SE->getBackedgeTakenCount(TheLoop)))
    return;
  Type *Ty = Legal ? Legal->getWidestInductionType() : nullptr;
  OwnVectorLoopIV = emitVectorLoopIV(*Plan, *L, TheLoop, Ty);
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
