/*
 * Joins the vector plan of a main loop with the plans of its peel and remainder loops into one
 * control flow graph. createPlans lists the loops with the last one to run first, and emitSkeleton
 * follows that list, putting an adapter block in place of each loop but the main one and building
 * merge blocks and trip count tests around them. mergeVPlans then swaps the adapters for the real
 * plan bodies. Values pass between loops through phis in the merge blocks, matched by merge id.
 * canMerge must accept a scenario first, as the later steps rely on what it checks.
 */
#include "Vectorizer/VPlanCFGMerger.h"
#include "Vectorizer/MaskedModeLoopCreator.h"

#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPLiveInOutCreator.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "planner/Planner.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"

#include <deque>

namespace llvm {
namespace vpo {

bool EmitPushPopVF = false;

static cl::opt<bool, true> EmitPushPopVFOpt("vplan-enable-pushvf", cl::location(EmitPushPopVF),
                                            cl::Hidden,
                                            cl::desc("Emit pushvf and popvf VPInstrucitons."));

static cl::opt<bool> PeelForSafety("vplan-peel-for-safety", cl::init(false), cl::Hidden,
                                   cl::desc("flag to emit peel for safety (e.g. in search loops)"));

namespace {

/// The block of `P` without successors, or null.
VPBasicBlock *findExitBlock(VPlan &P) {
  for (VPBasicBlock &BB : P)
    if (BB.getNumSuccessors() == 0)
      return &BB;
  return nullptr;
}

/// Builds the two-block plan of a scalar peel or remainder loop: the scalar
/// loop instruction and one live-out per crossing value, then an exit block.
template <typename PlanTy, typename ScalarLoopTy, typename LiveOutTy>
std::unique_ptr<VPlan> buildScalarPlan(VPlanVector &Main, Loop *L, bool IsPeel) {
  // The plan shares the main plan's externals, so a merge id means the same in both, and live-ins
  // and live-outs can be matched when the plans are joined.
  auto P = std::make_unique<PlanTy>(Main.getExternals(), Main.getUnlinkedInstructions());
  P->setName(Main.getName() + (IsPeel ? ".ScalarPeel" : ".ScalarRemainder"));
  P->setVPlanDA(std::make_unique<DivergenceAnalysisScalar>());
  P->setPrintingEnabled(Main.isPrintingEnabled());
  LLVMContext &Ctx = Main.getLLVMContext();
  auto *Body = new VPBasicBlock(VPlanUtils::createUniqueName(IsPeel ? "PeelBlk" : "RemBlk"),
                                &Ctx);
  auto *Exit = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), &Ctx);
  P->insertAtBack(Body);
  P->insertAtBack(Exit);

  auto *ScalarLoop = new ScalarLoopTy(Ctx, L);
  ScalarLoop->setName("orig.loop");
  Body->insert(Body->end(), ScalarLoop);

  const ScalarInOutList *InOuts = Main.getExternals().getScalarLoopInOuts(L);
  DenseMap<int, VPValue *> LiveOutVals;
  VPLiveInOutCreator Creator(*P);
  if (InOuts) {
    // Live-ins are created before the loop over the entries, which looks them up by merge id. A
    // source loop without recorded values has a null list and gets neither live-ins nor live-outs.
    Creator.createLiveInsForScalarVPlan(*InOuts, Main.getNumLiveInValues());
    for (const auto &Entry : *InOuts) {
      const ScalarInOutDescr &D = *Entry.second;
      // A remainder starts each header phi at its live-in value; a peel
      // starts where the source loop starts.
      if (!IsPeel && D.Phi && D.StartOpNum >= 0)
        if (VPValue *In = P->getLiveInValue(D.MergeId))
          ScalarLoop->addLiveIn(In, &D.Phi->getOperandUse(D.StartOpNum));
      if (!D.LiveOut)
        continue;
      auto *Out = new LiveOutTy(D.LiveOut->getType(), ScalarLoop, D.LiveOut);
      Out->setName("orig.liveout");
      Body->insert(Body->end(), Out);
      LiveOutVals[static_cast<int>(D.MergeId)] = Out;
    }
    Creator.createLiveOutsForScalarVPlan(*InOuts, Main.getNumLiveOutValues(), LiveOutVals);
  }
  Body->setTerminator(Exit);
  Exit->setTerminator();
  // The exit label: the latch branch's operand that leaves the loop.
  if (BasicBlock *Latch = L ? L->getLoopLatch() : nullptr)
    if (auto *Br = dyn_cast<BranchInst>(Latch->getTerminator()); Br && Br->isConditional()) {
      // LLVM stores a conditional branch as condition, false target, true target. For br i1 %c,
      // label %header, label %exit, operand 1 is %exit, so ExitOp is 1; with the targets swapped,
      // operand 1 is the header and the exit is operand 2.
      unsigned ExitOp = Br->getOperand(1) == L->getHeader() ? 2 : 1;
      ScalarLoop->addLiveIn(Exit, &Br->getOperandUse(ExitOp));
    }
  cast<VPlanScalar>(*P).setNeedCloneOrigLoop(false);
  return P;
}

} // namespace

// Fills List with the last loop to run at the front: a scalar remainder, a vector remainder, main
// and a peel stand in just this order. emitSkeleton depends on it, and finds the loop that runs
// right after main directly before main in the list.
void VPlanCFGMerger::createPlans(VPlanner &Planner, const SingleLoopVecScenario &Scen,
                                 CfgMergerPlanList &List, Loop *L, VPlanVector &BestPlan,
                                 VPAnalysesFactoryBase &Factory,
                                 VPlanVector *VectorRemainder) {
  assert(List.empty() && "the descriptor list is filled once");
  SmallPtrSet<VPlan *, 4> Used;
  VPlanVector *MainPlan = Scen.Main.Kind == AuxLoopDescr::NonMasked
                              ? &BestPlan
                              : Planner.getMaskedVPlanForVF(Scen.Main.VF);
  assert(MainPlan && "the scenario's main loop has a plan");
  Used.insert(MainPlan);
  unsigned MainVF = Scen.Main.VF, MainUF = Scen.MainUF;

  if (Scen.Peel.Kind == AuxLoopDescr::Scalar) {
    VPlan *Peel = Planner.addAuxiliaryVPlan(
        buildScalarPlan<VPlanScalarPeel, VPScalarPeel, VPOrigLiveOutPeel>(BestPlan, L, true));
    // Peel and scalar remainder are both made from the source loop L. When both are present the
    // peel is told to clone it, while the remainder's flag stays false from buildScalarPlan.
    cast<VPlanScalar>(Peel)->setNeedCloneOrigLoop(Scen.hasScalarRemainder());
    // The maximum recorded for a scalar peel is one less than the main factor: 7 for a factor of
    // 8.
    List.push_front({CfgMergerPlanDescr::Peel, 1, 1, false, MainVF - 1, Peel});
  } else if (Scen.Peel.Kind == AuxLoopDescr::Masked) {
    VPlanVector *Peel = Planner.getMaskedVPlanForVF(Scen.Peel.VF);
    assert(Peel && "the masked peel has a plan");
    if (Used.count(Peel))
      Peel = cast<VPlanVector>(Planner.addAuxiliaryVPlan(
          Peel->clone(Factory, VPlanVector::CloneDA)));
    List.push_front({CfgMergerPlanDescr::Peel, Scen.Peel.VF, 1, true, 1, Peel});
    Used.insert(Peel);
  }

  uint64_t MainMaxTC = 0;
  if (VPLoopInfo *LI = MainPlan->getVPLoopInfo(); LI && !LI->empty()) {
    TripCountInfo TC = (*LI->begin())->getTripCountInfo();
    uint64_t Step = uint64_t(MainVF) * MainUF;
    // An estimated trip count gives no bound, so the maximum then stays 0. With a known count of
    // 100 and a step of 8 * 2 the main loop runs 6 times; a count of 10 is below the step and
    // gives 1.
    if (!TC.IsEstimated && Step != 0)
      MainMaxTC = TC.TripCount < Step ? 1 : TC.TripCount / Step;
  }
  List.push_front({CfgMergerPlanDescr::Main, MainVF, MainUF,
                   MainPlan->getVPlanKind() == VPlan::MaskedKind, MainMaxTC, MainPlan});

  for (const AuxLoopDescr &R : Scen.Remainders) {
    if (R.Kind == AuxLoopDescr::Scalar) {
      VPlan *Rem = Planner.addAuxiliaryVPlan(
          buildScalarPlan<VPlanScalarRemainder, VPScalarRemainder, VPOrigLiveOutRemainder>(
              BestPlan, L, false));
      // The maximum recorded here is one less than a main step: 15 for factor 8 and unroll 2.
      List.push_front(
          {CfgMergerPlanDescr::Remainder, 1, 1, false, uint64_t(MainVF) * MainUF - 1, Rem});
      continue;
    }
    bool Masked = R.Kind == AuxLoopDescr::Masked;
    VPlanVector *Rem = Masked             ? Planner.getMaskedVPlanForVF(R.VF)
                       : VectorRemainder ? VectorRemainder
                                         : Planner.getVPlanForVF(R.VF);
    assert(Rem && "the vector remainder has a plan");
    // One plan object cannot be merged twice: a plan already placed is
    // copied.
    if (Used.count(Rem))
      Rem = cast<VPlanVector>(Planner.addAuxiliaryVPlan(
          Rem->clone(Factory, VPlanVector::CloneDA)));
    uint64_t Step = uint64_t(MainVF) * MainUF;
    // For a main step of 16 and a remainder factor of 4, a plain vector remainder gets 15 / 4 = 3
    // and a masked one 16 / 4 = 4. A peel adds one to either.
    uint64_t MaxTC = (Masked ? Step : Step - 1) / R.VF + (Scen.hasPeel() ? 1 : 0);
    // Vector remainders run right after the main loop.
    auto MainIt = llvm::find_if(List, [](const CfgMergerPlanDescr &D) { return D.isMain(); });
    List.insert(MainIt, {CfgMergerPlanDescr::Remainder, R.VF, 1, Masked, MaxTC, Rem});
    Used.insert(Rem);
  }
}

VPlanCFGMerger::VPlanCFGMerger(VPlanVector &Plan) : Plan(Plan) {}

// Answers whether createPlans and the skeleton can handle the scenario, looking things up through
// a temporary merger. The later steps only assert or assume what is tested here, such as a vector
// trip count in the main plan or a scalar remainder beside a peel.
bool VPlanCFGMerger::canMerge(const SingleLoopVecScenario &Scen, VPlanVector &Plan,
                              VPlanner &Planner) {
  if (Scen.isMainMasked())
    return false;
  // A masked peel is the masked plan of the main factor, one masked
  // iteration below the peel count (its latch excludes the bound); a
  // masked remainder beside it runs a copy of that plan.
  if (Scen.Peel.Kind == AuxLoopDescr::Masked) {
    VPlanVector *Peel = Planner.getMaskedVPlanForVF(Scen.Peel.VF);
    VPLoopInfo *PeelLI = Peel ? Peel->getVPLoopInfo() : nullptr;
    if (!Peel || Peel->getVPlanKind() != VPlan::MaskedKind || Scen.Peel.VF != Scen.Main.VF ||
        !PeelLI || PeelLI->empty() ||
        !MaskedModeLoopCreator::getMaskedTripCount(**PeelLI->begin()))
      return false;
  }
  VPlanCFGMerger Probe(Plan);
  // The bound of the whole loop is taken from an operand of this trip count, so the skeleton
  // cannot be built without it.
  if (!Probe.findVectorUB(Plan))
    return false;
  for (const AuxLoopDescr &R : Scen.Remainders) {
    // A masked remainder runs whatever the loops before it leave, from the
    // counter they stop at: after the main loop, which may start where a
    // peel stopped.
    if (R.Kind == AuxLoopDescr::Masked) {
      VPlanVector *Rem = Planner.getMaskedVPlanForVF(R.VF);
      VPLoopInfo *RemLI = Rem ? Rem->getVPLoopInfo() : nullptr;
      if (!Rem || Rem->getVPlanKind() != VPlan::MaskedKind || !RemLI ||
          RemLI->empty() || !MaskedModeLoopCreator::getMaskedTripCount(**RemLI->begin()))
        return false;
      continue;
    }
    // A vector remainder leaves up to VF - 1 iterations to a scalar one.
    if (R.Kind == AuxLoopDescr::NonMasked) {
      VPlanVector *Rem = Planner.getVPlanForVF(R.VF);
      if (!Rem || !Probe.findVectorUB(*Rem) || !Scen.hasScalarRemainder())
        return false;
    }
  }
  if (!Scen.hasPeel())
    return true;
  // The peel needs its variant, and a scalar remainder to take the
  // iterations a failed check or a large peel count leaves.
  const VPlanPeelingVariant *V = Plan.getPreferredPeeling(Scen.Main.VF);
  if (!V || (V->getKind() != StaticPeeling && V->getKind() != DynamicPeeling) ||
      !Scen.hasScalarRemainder())
    return false;
  // The peel count is the main loop's start and the peel's bound: the
  // source loop must count from zero.
  int StartId = Probe.getMainIVStartMergeId();
  if (StartId < 0)
    return false;
  // A main plan whose live-ins are back at their source values cannot
  // start a reduction or another recurrence where the peel stopped: then
  // only the counter may cross from the peel.
  if (!isa<VPLiveInValue>(Probe.findMainIVInit()->getOperand(0)))
    for (unsigned Id = 0, N = Plan.getNumLiveOutValues(); Id != N; ++Id)
      if (Plan.getLiveOutValue(Id) && int(Id) != StartId)
        return false;
  auto *Start =
      dyn_cast_or_null<VPConstant>(Plan.getExternals().getOriginalIncomingValue(StartId));
  if (!Start || !Start->getConstant()->isNullValue())
    return false;
  // A count of zero or less is refused because insertPeelCntAndChecks converts it to unsigned and,
  // for an inclusive latch, subtracts 1 from it.
  if (auto *Static = dyn_cast<VPlanStaticPeeling>(V); Static && Static->getPeelCount() <= 0)
    return false;
  // The invariant gives the base pointer and the data layout gives the width of its integer form;
  // the emitted peel count needs both.
  if (auto *Dyn = dyn_cast<VPlanDynamicPeeling>(V))
    if (!Dyn->getInvariant() || !Plan.getDataLayout())
      return false;
  return true;
}

// Does the whole merge in one call. emitSkeleton must come first, since mergeVPlans reads the
// adapter and merge blocks that it leaves in the list.
void VPlanCFGMerger::createMergedCFG(const SingleLoopVecScenario &Scen,
                                     CfgMergerPlanList &List) {
  VF = Scen.Main.VF;
  UF = Scen.MainUF;
  emitSkeleton(Scen, List);
  mergeVPlans(List);
}

void VPlanCFGMerger::emitSkeleton(const SingleLoopVecScenario &Scen, CfgMergerPlanList &List) {
  Plan.clearSVA();
  VF = Scen.Main.VF;
  UF = Scen.MainUF;
  // Both thresholds are read deep in the skeleton; a value of 0 switches off the test that goes
  // with it.
  MinPeelTC = Scen.MinPeelTC;
  MaskedRemTCThreshold = Scen.MaskedRemTCThreshold;
  emitSkeleton(List);
}

// The order is fixed. Shapes and values are taken over while the auxiliary blocks are still in
// their own plans, because mergeVPlanBodies moves those blocks out and erases the adapters. The
// dominator trees come last, once the edges no longer change.
void VPlanCFGMerger::mergeVPlans(CfgMergerPlanList &List) {
  copyDA(List);
  updateVPlansIncomings(List);
  mergeVPlanBodies(List);
  // What a vector plan's live-outs carry is used directly.
  for (const CfgMergerPlanDescr &D : List) {
    if (!isa<VPlanVector>(D.Plan))
      continue;
    for (unsigned Id = 0, N = D.Plan->getNumLiveOutValues(); Id != N; ++Id) {
      VPLiveOutValue *Out = D.Plan->getLiveOutValue(Id);
      if (!Out)
        continue;
      // Copied, because replaceUsesOfWith changes the user list during the walk. External uses
      // keep the live-out itself.
      SmallVector<VPUser *, 4> Users(Out->users());
      for (VPUser *U : Users)
        if (!isa<VPExternalUse>(U))
          U->replaceUsesOfWith(Out, Out->getValue());
    }
  }
  // Comes after the replacement above and after dropUnreadFinalJoins in the skeleton: only then is
  // a scalar loop's value that no join reads left with its live-out as the one user, which is what
  // the function looks for.
  dropUnreadScalarLiveOuts(List);
  Plan.setMergedCFG();
  Plan.clearSVA();
  Plan.computeDT();
  Plan.computePDT();
}

void VPlanCFGMerger::dropUnreadFinalJoins() {
  // The final merge joins every value that leaves the loops; one that
  // nothing after the loops reads gets no join. Left, the code after the
  // loops would carry it, and each later loop's scalar evolution would
  // work out this loop's exit count again to see through it.
  SmallVector<VPPHINode *, 4> Unread;
  for (VPInstruction &I : *FinalMerge)
    if (auto *Phi = dyn_cast<VPPHINode>(&I);
        Phi && Phi->getMergeId() != -1 && !Phi->hasUsers())
      Unread.push_back(Phi);
  for (VPPHINode *Phi : Unread)
    FinalMerge->eraseInstruction(Phi);
}

void VPlanCFGMerger::dropUnreadScalarLiveOuts(CfgMergerPlanList &List) {
  // A scalar loop's value no join reads any more is not brought out of it.
  for (const CfgMergerPlanDescr &D : List) {
    if (isa<VPlanVector>(D.Plan))
      continue;
    for (unsigned Id = 0, N = D.Plan->getNumLiveOutValues(); Id != N; ++Id) {
      VPLiveOutValue *Out = D.Plan->getLiveOutValue(Id);
      auto *Value = Out ? dyn_cast<VPInstruction>(Out->getValue()) : nullptr;
      if (!Value || !isa<VPOrigLiveOutPeel, VPOrigLiveOutRemainder>(Value) ||
          Value->getNumUsers() != 1 || !Value->getParent())
        continue;
      // The live-out is given undef first, so that the instruction has no user left when it is
      // erased. The live-out itself stays in the plan.
      Out->setOperand(0, Plan.getVPConstant(UndefValue::get(Value->getType())));
      Value->getParent()->eraseInstruction(Value);
    }
  }
}

// The main plan's divergence analysis has to know the shapes of instructions that are about to
// move in. Those of a scalar plan are marked uniform; those of a vector plan take the shape from
// their own analysis where it has one. A shape already known is left alone. Without a vector
// analysis on the main plan there is nothing to do.
void VPlanCFGMerger::copyDA(CfgMergerPlanList &List) {
  auto *MainDA = dyn_cast_or_null<DivergenceAnalysis>(Plan.getVPlanDA());
  if (!MainDA)
    return;
  for (const CfgMergerPlanDescr &D : List) {
    if (D.isMain())
      continue;
    auto *Vec = dyn_cast<VPlanVector>(D.Plan);
    auto *DA = Vec ? dyn_cast_or_null<DivergenceAnalysis>(Vec->getVPlanDA()) : nullptr;
    for (VPBasicBlock &BB : *D.Plan)
      for (VPInstruction &I : BB) {
        if (MainDA->hasVectorShape(I))
          continue;
        if (!Vec)
          MainDA->markUniform(I);
        else if (DA && DA->hasVectorShape(I))
          MainDA->updateVectorShape(&I, DA->getVectorShape(I));
      }
  }
}

// Pairs phis with live-ins by merge id, not by position: a phi with id 2 replaces the live-in with
// id 2. Values that are not phis, phis with a negative id and ids without a live-in are passed
// over.
void VPlanCFGMerger::updateVPlanLiveIns(VPlan &P, ArrayRef<VPValue *> Values) {
  for (VPValue *V : Values) {
    auto *Phi = dyn_cast<VPPHINode>(V);
    if (!Phi || Phi->getMergeId() < 0)
      continue;
    if (VPLiveInValue *In = P.getLiveInValue(unsigned(Phi->getMergeId())))
      In->replaceAllUsesWith(Phi);
  }
}

// The adapter is one value that stands for all results of its plan, so a phi reading it finds by
// its own merge id which live-out it wants. If the plan has no such live-out, the phi gets undef.
void VPlanCFGMerger::replaceAdapterUses(VPInstruction &Adapter, VPlan &P) {
  VPBasicBlock *Exit = findExitBlock(P);
  VPBasicBlock *AdapterBB = Adapter.getParent();
  SmallVector<VPUser *, 4> Users(Adapter.users());
  for (VPUser *U : Users) {
    auto *Phi = dyn_cast<VPPHINode>(U);
    if (!Phi)
      continue;
    VPValue *V = nullptr;
    if (Phi->getMergeId() >= 0)
      if (VPLiveOutValue *Out = P.getLiveOutValue(unsigned(Phi->getMergeId())))
        V = Out->getValue();
    if (!V)
      V = Plan.getVPConstant(UndefValue::get(Phi->getType()));
    // On the edge straight from the adapter block, the incoming block changes along with the
    // value, to the plan's exit. A phi can also have the adapter on an edge from a check block
    // after the loop; there the last call changes just the value.
    int Idx = Phi->getBlockIndex(AdapterBB);
    if (Idx >= 0 && Phi->getIncomingValue(unsigned(Idx)) == &Adapter) {
      Phi->setIncomingValue(unsigned(Idx), V);
      Phi->setIncomingBlock(unsigned(Idx), Exit);
    }
    Phi->replaceUsesOfWith(&Adapter, V);
  }
}

void VPlanCFGMerger::updateVPlansIncomings(CfgMergerPlanList &List) {
  auto Operands = [](VPInstruction &I) {
    SmallVector<VPValue *, 8> Ops(I.operands());
    return Ops;
  };
  for (CfgMergerPlanDescr &D : List) {
    if (D.isMain()) {
      // With a merge block in front, another loop may have run before main, and main's live-ins
      // become the phis of that block. Otherwise main runs first and gets its source start values
      // back.
      if (D.MergeBefore) {
        SmallVector<VPValue *, 8> Phis;
        for (VPInstruction &I : *D.MergeBefore)
          Phis.push_back(&I);
        updateVPlanLiveIns(Plan, Phis);
      } else {
        VPLiveInOutCreator(Plan).restoreLiveIns();
      }
      continue;
    }
    VPInstruction &Adapter = D.FirstBB->front();
    // The operands of a remainder's adapter are the phis in front of it, put there by
    // updateAdapterOperands. A peel runs first, so its live-ins go back to the source values.
    if (D.isRemainder())
      updateVPlanLiveIns(*D.Plan, Operands(Adapter));
    else
      VPLiveInOutCreator(*D.Plan).restoreLiveIns();
    replaceAdapterUses(Adapter, *D.Plan);
  }
}

// Replaces each adapter block by the blocks of its plan: splices them in front of it, points its
// predecessor at the plan's first block and the plan's exit at its successor, then erases it.
// First and exit are looked up before the splice, because the splice leaves the auxiliary plan
// without blocks.
void VPlanCFGMerger::mergeVPlanBodies(CfgMergerPlanList &List) {
  for (CfgMergerPlanDescr &D : List) {
    if (D.isMain())
      continue;
    VPBasicBlock *A = D.FirstBB;
    VPBasicBlock *Exit = findExitBlock(*D.Plan);
    VPBasicBlock *Pred = A->getSinglePredecessor();
    VPBasicBlock *Succ = A->getSingleSuccessor();
    assert(Pred && Succ && Exit && "an adapter block sits on one edge");
    VPBasicBlock *First = &D.Plan->front();
    Plan.getBlockList().splice(A->getIterator(), D.Plan->getBlockList());
    Pred->replaceSuccessor(A, First);
    Exit->setTerminator(Succ);
    // Phis after the adapter name the plan's exit as their incoming block
    // already (replaceAdapterUses); the adapter block goes.
    for (VPInstruction &I : *Succ)
      if (auto *Phi = dyn_cast<VPPHINode>(&I))
        if (int Idx = Phi->getBlockIndex(A); Idx >= 0)
          Phi->setIncomingBlock(unsigned(Idx), Exit);
    while (!A->empty())
      A->eraseInstruction(&A->back());
    Plan.getBlockList().erase(A);
    // The descriptor pointed at the adapter block, which is now erased; from here on it names the
    // real first and last block.
    D.FirstBB = First;
    D.LastBB = Exit;
    if (auto *Vec = dyn_cast<VPlanVector>(D.Plan))
      mergeLoopInfo(*Vec);
  }
}

void VPlanCFGMerger::mergeLoopInfo(VPlanVector &P) {
  VPLoopInfo *From = P.getVPLoopInfo();
  VPLoopInfo *To = Plan.getVPLoopInfo();
  if (!From || !To)
    return;
  VPExternalValues &Ext = Plan.getExternals();
  DenseMap<const VPLoop *, VPLoop *> NewLoops;
  // Preorder visits a parent before its children, so the parent's new loop is already in NewLoops
  // when a child looks it up.
  for (VPLoop *L : From->getLoopsInPreorder()) {
    VPLoop *New = To->AllocateLoop(L);
    if (VPLoop *Parent = L->getParentLoop())
      NewLoops.lookup(Parent)->addChildLoop(New);
    else
      To->addTopLevelLoop(New);
    NewLoops[L] = New;
    if (std::optional<bool> N = L->hasNormalizedInduction())
      New->setNormalizedInduction(*N, L->getNormalizedInductionFlag());
    New->setExclusiveUpperBound(L->hasExclusiveUpperBound());
    New->setDescriptorKind(L->getDescriptorKind());
    Ext.setOptRptStatsForLoop(New, Ext.getOrCreateOptRptStatsForLoop(L));
    // A block is added only from its innermost loop, since addBasicBlockToLoop enters it in the
    // parent loops as well; adding it again from a parent would list it twice.
    for (VPBasicBlock *BB : L->blocks())
      if (From->getLoopFor(BB) == L)
        New->addBasicBlockToLoop(BB, *To);
  }
}

void VPlanCFGMerger::markUniform(VPInstruction *I) {
  if (auto *DA = Plan.getVPlanDA(); DA && DA->getAnalysisKind() == DivergenceAnalysisBase::VectorKind)
    DA->markUniform(*I);
}

// Searches the preheader of the plan's first loop and then upwards along single predecessors; Seen
// ends the walk on a cycle. The answer is cached, null included, so the first call must come when
// the trip count is in place. Later calls still find it after the skeleton has changed the blocks
// around it.
VPVectorTripCountCalculation *VPlanCFGMerger::findVectorUB(VPlan &P) {
  auto It = VectorTCCache.find(&P);
  if (It != VectorTCCache.end())
    return It->second;
  VPVectorTripCountCalculation *Found = nullptr;
  auto *Vec = dyn_cast<VPlanVector>(&P);
  VPLoopInfo *LI = Vec ? Vec->getVPLoopInfo() : nullptr;
  VPBasicBlock *BB = LI && !LI->empty() ? (*LI->begin())->getLoopPreheader() : nullptr;
  SmallPtrSet<VPBasicBlock *, 8> Seen;
  while (BB && !Found && Seen.insert(BB).second) {
    for (VPInstruction &I : *BB)
      if ((Found = dyn_cast<VPVectorTripCountCalculation>(&I)))
        break;
    BB = BB->getSinglePredecessor();
  }
  VectorTCCache[&P] = Found;
  return Found;
}

void VPlanCFGMerger::updateOrigUB() {
  VPVectorTripCountCalculation *VTC = findVectorUB(Plan);
  assert(VTC && "a non-masked main plan has a vector trip count");
  // Operand 0 is the scalar iteration count that the vector trip count is worked out from. The
  // checks between the loops compare against it.
  OrigUB = VTC->getOperand(0);
}

// Puts a push at the very start of the plan and the pop just before the exit's terminator, so the
// code in between is bracketed by its own factors. A pair added later to the same plan encloses
// the earlier one.
void VPlanCFGMerger::insertPushPopVF(VPlan &P, unsigned PVF, unsigned PUF) {
  LLVMContext &Ctx = P.getLLVMContext();
  auto *Push = new VPPushVF(Ctx, PVF, PUF);
  Push->setName("pushvf");
  VPBasicBlock &First = P.front();
  First.insert(First.begin(), Push);
  auto *Pop = new VPInstruction(VPInstruction::PopVF, Type::getVoidTy(Ctx), {});
  if (VPBasicBlock *Exit = findExitBlock(P))
    Exit->addInstruction(Pop, Exit->getTerminator());
  if (auto *DA = P.getVPlanDA(); DA && DA->getAnalysisKind() == DivergenceAnalysisBase::VectorKind) {
    DA->markUniform(*Push);
    DA->markUniform(*Pop);
  }
}

VPBasicBlock *VPlanCFGMerger::findFirstNonEmptyBB() const {
  VPBasicBlock *BB = &Plan.front();
  // A block of size 1 holds just its branch. The walk also ends at a block without a single
  // successor, so the result is never null.
  while (BB->size() <= 1 && BB->getSingleSuccessor())
    BB = BB->getSingleSuccessor();
  return BB;
}

// A merge block holds merge phis and its branch, nothing else. Any other instruction, or a phi
// with merge id -1, makes it an ordinary block, and the upward walk in updateMergeBlockIncomings
// goes on past it.
bool VPlanCFGMerger::isMergeBlock(const VPBasicBlock &BB) {
  if (BB.empty() || VPBasicBlock::isBranchInst(&BB.front()))
    return false;
  for (const VPInstruction &I : BB) {
    if (VPBasicBlock::isBranchInst(&I))
      continue;
    auto *Phi = dyn_cast<VPPHINode>(&I);
    if (!Phi || Phi->getMergeId() == -1)
      return false;
  }
  return true;
}

VPPHINode *VPlanCFGMerger::findMergePhi(VPBasicBlock &BB, int MergeId) {
  for (VPInstruction &I : BB)
    if (auto *Phi = dyn_cast<VPPHINode>(&I); Phi && Phi->getMergeId() == MergeId)
      return Phi;
  return nullptr;
}

// Adds one phi, still without incoming values, for each live-out of the main plan. The phis take
// over the live-outs' merge ids, so the same id names the same source value in each merge block.
void VPlanCFGMerger::createMergePhis(VPBasicBlock *BB) {
  for (unsigned Id = 0, N = Plan.getNumLiveOutValues(); Id != N; ++Id) {
    VPLiveOutValue *Out = Plan.getLiveOutValue(Id);
    if (!Out)
      continue;
    auto *Phi = new VPPHINode(Out->getValue()->getType());
    Phi->setMergeId(static_cast<int>(Out->getMergeId()));
    BB->addInstruction(Phi, BB->getTerminator());
    markUniform(Phi);
  }
}

VPBasicBlock *VPlanCFGMerger::createMergeBlockBefore(VPBasicBlock *BB) {
  auto *New = new VPBasicBlock(VPlanUtils::createUniqueName("merge.blk"), &Plan);
  VPBlockUtils::insertBlockBefore(New, BB);
  createMergePhis(New);
  return New;
}

// The adapter block holds the place of D's plan until mergeVPlanBodies. Before fixes where the
// block is put and Succ where it branches; the two can differ for a masked remainder, which leaves
// for the final merge.
VPBasicBlock *VPlanCFGMerger::createAdapterBB(CfgMergerPlanDescr &D, VPBasicBlock *Before,
                                              VPBasicBlock *Succ) {
  auto *BB = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), &Plan);
  VPBlockUtils::insertBlockBefore(BB, Before);
  BB->setTerminator(Succ);
  VPlanAdapter *Adapter = D.isPeel() ? new VPlanPeelAdapter(*D.Plan) : new VPlanAdapter(*D.Plan);
  Adapter->setName(D.isPeel() ? "vplan.peel.adapter" : "vplan.adapter");
  BB->addInstruction(Adapter, BB->getTerminator());
  markUniform(Adapter);
  return BB;
}

// Hooks the values that enter a loop to its adapter, where updateVPlansIncomings finds them again.
// The adapter must be the first instruction of its block.
void VPlanCFGMerger::updateAdapterOperands(VPBasicBlock *AdapterBB, VPBasicBlock *MergeBB) {
  VPInstruction &Adapter = AdapterBB->front();
  assert(isa<VPlanAdapter>(&Adapter) && "an adapter block starts with its adapter");
  for (VPInstruction &I : *MergeBB)
    if (auto *Phi = dyn_cast<VPPHINode>(&I))
      Adapter.addOperand(Phi);
}

// The value a merge phi takes on a path where no loop has run yet: the source start value, or
// undef for an id that has none.
VPValue *VPlanCFGMerger::getEntryValue(unsigned MergeId, Type *Ty) {
  if (VPValue *V = Plan.getExternals().getOriginalIncomingValue(MergeId))
    return V;
  return Plan.getVPConstant(UndefValue::get(Ty));
}

// Fills the phis of MergeBB for the edge from Pred, a block on the way down from loop D. The walk
// goes up from Pred until it meets either a merge block, whose phi with the same id is passed on,
// or the last block of D, whose adapter or live-out is used. Phis that already have a value for
// Pred are left alone, so a repeated call adds nothing.
void VPlanCFGMerger::updateMergeBlockIncomings(const CfgMergerPlanDescr &D,
                                               VPBasicBlock *MergeBB, VPBasicBlock *Pred) {
  VPBasicBlock *Walk = Pred;
  while (Walk != D.LastBB && !isMergeBlock(*Walk)) {
    VPBasicBlock *Up = Walk->getSinglePredecessor();
    assert(Up && "the walk reaches the loop or a merge block");
    Walk = Up;
  }
  VPInstruction *Adapter = D.isMain() ? nullptr : &D.LastBB->front();
  for (VPInstruction &I : *MergeBB) {
    auto *Phi = dyn_cast<VPPHINode>(&I);
    if (!Phi || Phi->getBlockIndex(Pred) >= 0)
      continue;
    VPValue *In = nullptr;
    if (Walk != D.LastBB)
      In = findMergePhi(*Walk, Phi->getMergeId());
    else if (Adapter)
      In = Adapter;
    else if (VPLiveOutValue *Out = Plan.getLiveOutValue(Phi->getMergeId()))
      In = Out->getValue();
    if (!In)
      In = Plan.getVPConstant(UndefValue::get(Phi->getType()));
    Phi->addIncoming(In, Pred);
  }
}

// The counterpart for an edge taken before any loop has run, as from the checks ahead of the peel:
// the phis get the source start values.
void VPlanCFGMerger::updateMergeBlockIncomingsEntry(VPBasicBlock *MergeBB, VPBasicBlock *Pred) {
  for (VPInstruction &I : *MergeBB)
    if (auto *Phi = dyn_cast<VPPHINode>(&I); Phi && Phi->getBlockIndex(Pred) < 0)
      Phi->addIncoming(getEntryValue(Phi->getMergeId(), Phi->getType()), Pred);
}

VPBasicBlock *VPlanCFGMerger::createCheckBlock(const Twine &Name, VPBasicBlock *Before) {
  auto *BB = new VPBasicBlock(VPlanUtils::createUniqueName(Name.str()), &Plan);
  VPBlockUtils::insertBlockBefore(BB, Before);
  return BB;
}

// Works out P's vector trip count in a block of the main plan, from the bound of the whole loop.
// Another plan's count depends on that plan's own factor, so its copy stands between a push and a
// pop of PVF; the main plan's copy needs none.
VPInstruction *VPlanCFGMerger::insertVectorUBInst(VPlan &P, VPBasicBlock *BB, unsigned PVF) {
  VPBuilder Builder(BB, BB->terminator());
  bool Other = &P != &Plan;
  if (Other)
    markUniform(Builder.insert(new VPPushVF(Plan.getLLVMContext(), PVF, 1)));
  VPInstruction *TC = findVectorUB(P)->clone();
  TC->setOperand(0, OrigUB);
  Builder.insert(TC);
  markUniform(TC);
  if (Other)
    markUniform(Builder.insert(new VPInstruction(
        VPInstruction::PopVF, Type::getVoidTy(Plan.getLLVMContext()), {})));
  return TC;
}

// Decides after loop D whether the next loop has work. Take a bound of 98, a main step of 16 and a
// vector remainder of factor 4: both trip counts are 96, so the remainder is skipped through
// Next.MergeAfter. With a bound of 100 the remainder's count is 100 against 96, and it runs. For a
// scalar or masked loop, which can take the iterations down to the last, the plain bound is
// compared instead.
void VPlanCFGMerger::createTCCheckAfter(CfgMergerPlanDescr &D, CfgMergerPlanDescr &Next) {
  auto *BB = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), &Plan);
  VPBlockUtils::insertBlockAfter(BB, D.LastBB);
  VPValue *ThisTC = D.Plan == &Plan ? static_cast<VPValue *>(findVectorUB(Plan))
                                    : insertVectorUBInst(*D.Plan, BB, D.VF);
  VPValue *NextTC = OrigUB;
  if (auto *NextVec = dyn_cast<VPlanVector>(Next.Plan);
      NextVec && !Next.IsMasked && NextVec->getVPlanKind() == VPlan::NonMaskedKind)
    NextTC = insertVectorUBInst(*Next.Plan, BB, Next.VF);
  updateMergeBlockIncomings(D, Next.MergeBefore, BB);
  VPBuilder Builder(BB, BB->terminator());
  auto *Cmp = Builder.createCmpInst(CmpInst::ICMP_EQ, NextTC, ThisTC, "remtc.check");
  markUniform(Cmp);
  BB->setTerminator(Next.MergeAfter, Next.MergeBefore, Cmp);
  updateMergeBlockIncomings(D, Next.MergeAfter, BB);
}

// True when the peel and one vector step together go past the bound. With a peel of 3 and a step
// of 16, a bound of 18 gives 19 > 18 and the vector loop is skipped; a bound of 19 is just enough.
VPValue *VPlanCFGMerger::createPeelCntVFUFCheck(VPBuilder &Builder, unsigned PVF,
                                                unsigned PUF, const Twine &Name) {
  Type *Ty = OrigUB->getType();
  VPValue *Count = Builder.createZExtOrTrunc(PeelCount, Ty);
  if (auto *I = dyn_cast<VPInstruction>(Count); I && Count != PeelCount)
    markUniform(I);
  VPValue *Step = Plan.getVPConstant(ConstantInt::get(Ty, uint64_t(PVF) * PUF));
  VPInstruction *Add = Builder.createAdd(Count, Step);
  markUniform(Add);
  VPCmpInst *Cmp = Builder.createCmpInst(CmpInst::ICMP_UGT, Add, OrigUB, Name);
  markUniform(Cmp);
  return Cmp;
}

// Branches to Skip when not even one vector step fits, otherwise to Run. For a bound of 10 and a
// step of 16 the vector trip count is 0. Peel serves only as a flag: when it is set the sum test
// is joined in by an Or, since a bound can hold a full step and still be too small once the peel
// has run.
VPBasicBlock *VPlanCFGMerger::createTopTest(VPlan &P, VPBasicBlock *Before, VPBasicBlock *Skip,
                                            VPBasicBlock *Run, VPlan *Peel, unsigned PVF,
                                            unsigned PUF) {
  VPBasicBlock *BB = createCheckBlock("BB", Before);
  // The copy of the vector trip count is 0 for a count past the reach of a
  // narrow counter: the vector loop is skipped, with a peel or without.
  VPInstruction *TC = insertVectorUBInst(P, BB, PVF);
  VPBuilder Builder(BB, BB->terminator());
  VPValue *Past =
      Peel ? createPeelCntVFUFCheck(Builder, PVF, PUF, "peel.vec.tc.check") : nullptr;
  VPValue *Zero = Plan.getVPConstant(Constant::getNullValue(OrigUB->getType()));
  VPInstruction *Cond = Builder.createCmpInst(CmpInst::ICMP_EQ, Zero, TC, "vec.tc.check");
  markUniform(Cond);
  if (Past) {
    Cond = Builder.createNaryOp(Instruction::Or, Cond->getType(), {Past, Cond}, nullptr,
                                "peel.vec.tc.skip");
    markUniform(Cond);
  }
  BB->setTerminator(Skip, Run, Cond);
  return BB;
}

// Makes up to two tests in front of the main loop. T1 skips main alone; T2, placed ahead of it for
// a plain vector remainder, skips both. With a main step of 16 and a remainder factor of 4, a
// bound of 10 passes T2 and goes round main at T1 to the remainder, while a bound of 3 goes from
// T2 straight to what follows the remainder. Without a remainder nothing could take the skipped
// iterations, so no test is made.
void VPlanCFGMerger::createTCCheckBeforeMain(CfgMergerPlanDescr *P, CfgMergerPlanDescr &M,
                                             CfgMergerPlanDescr *R, CfgMergerPlanDescr *S) {
  if (!R || M.IsMasked)
    return;
  VPlan *PeelPlan = P ? P->Plan : nullptr;
  VPBasicBlock *T1 =
      createTopTest(Plan, M.FirstBB, M.MergeAfter, M.FirstBB, PeelPlan, M.VF, M.UF);
  // After a peel, the edge that skips main carries what the peel left; without one, it carries the
  // source start values.
  if (P)
    updateMergeBlockIncomings(*P, M.MergeAfter, T1);
  else
    updateMergeBlockIncomingsEntry(M.MergeAfter, T1);
  if (R->IsMasked || !isa<VPlanVector>(R->Plan))
    return;
  VPBasicBlock *Skip = S ? S->MergeBefore : R->MergeAfter;
  VPBasicBlock *T2 = createTopTest(*R->Plan, T1, Skip, T1, PeelPlan, R->VF, 1);
  if (P)
    updateMergeBlockIncomings(*P, Skip, T2);
  else
    updateMergeBlockIncomingsEntry(Skip, T2);
}

// Sends the run to Target when fewer than MaskedRemTCThreshold iterations are left. IV is the
// counter where the loops before stopped: a bound of 100 and a counter of 97 leave 3. A null IV
// means that no loop has run, and the whole bound is compared.
VPBasicBlock *VPlanCFGMerger::createMaskedRemTCCheck(VPBasicBlock *Before, VPBasicBlock *Target,
                                                     VPValue *IV) {
  VPBasicBlock *BB = createCheckBlock("BB", Before);
  VPBuilder Builder(BB, BB->terminator());
  VPValue *Left = OrigUB;
  if (IV) {
    VPInstruction *Sub = Builder.createSub(OrigUB, IV);
    markUniform(Sub);
    Left = Sub;
  }
  VPValue *Threshold =
      Plan.getVPConstant(ConstantInt::get(OrigUB->getType(), MaskedRemTCThreshold));
  VPCmpInst *Cmp = Builder.createCmpInst(CmpInst::ICMP_ULT, Left, Threshold);
  markUniform(Cmp);
  BB->setTerminator(Target, Before, Cmp);
  return BB;
}

VPInductionInit *VPlanCFGMerger::findMainIVInit() const {
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *Init = dyn_cast<VPInductionInit>(&I); Init && Init->isMainLoopIV())
        return Init;
  return nullptr;
}

int VPlanCFGMerger::getMainIVStartMergeId() const {
  VPInductionInit *Init = findMainIVInit();
  if (!Init)
    return -1;
  // While the counter's start is still a live-in, the id of that live-in is the answer.
  if (auto *In = dyn_cast<VPLiveInValue>(Init->getOperand(0)))
    return static_cast<int>(In->getMergeId());
  // Live-ins already back at their source values: the counter's merge id
  // is that of its final.
  for (unsigned Id = 0, N = Plan.getNumLiveOutValues(); Id != N; ++Id)
    if (VPLiveOutValue *Out = Plan.getLiveOutValue(Id))
      if (auto *Final = dyn_cast<VPInductionFinal>(Out->getValue()); Final && Final->isMainLoopIV())
        return static_cast<int>(Out->getMergeId());
  return -1;
}

VPValue *VPlanCFGMerger::emitPeelBasePtr(const VPlanDynamicPeeling &Peeling,
                                         VPBuilder &Builder) {
  const SCEV *Expr = VPlanScalarEvolutionLLVM::toSCEV(Peeling.getInvariant());
  // The base address is invariant in the loop, so it can be worked out in a check block ahead of
  // it.
  auto *Base = Builder.create<VPInvSCEVWrapper>("peel.base.ptr", Expr->getType(),
                                                Peeling.getInvariant());
  markUniform(Base);
  return Base;
}

VPBasicBlock *VPlanCFGMerger::createPeelPtrCheck(const VPlanDynamicPeeling &Peeling,
                                                 VPBasicBlock *Before, VPBasicBlock *OnFailure,
                                                 VPValue *&BasePtr) {
  VPBasicBlock *L = createCheckBlock("peel.checkl", Before);
  VPBuilder Builder(L, L->terminator());
  // Handed back to the caller, so that emitDynamicPeelCount, whose block runs after this one, uses
  // the same value instead of computing the pointer again.
  BasePtr = emitPeelBasePtr(Peeling, Builder);
  Type *IntPtrTy = Plan.getDataLayout()->getIntPtrType(Plan.getLLVMContext(), 0);
  VPInstruction *Int = Builder.createInstruction(Instruction::PtrToInt, IntPtrTy, {BasePtr});
  markUniform(Int);
  // For a step alignment of 4 the mask is 3. An address of 4098 leaves 2 under it, and moving on
  // by multiples of 4 cannot clear that, so the run goes to OnFailure. An address of 4100 leaves 0
  // and goes on to Before.
  uint64_t LowMask = Peeling.getStepAlignment().value() - 1;
  VPInstruction *And = Builder.createInstruction(
      Instruction::And, IntPtrTy, {Int, Plan.getVPConstant(ConstantInt::get(IntPtrTy, LowMask))},
      "peel.lowbit.and");
  markUniform(And);
  VPCmpInst *Cmp = Builder.createCmpInst(
      CmpInst::ICMP_EQ, Plan.getVPConstant(ConstantInt::get(IntPtrTy, 0)), And,
      "peel.lowbitzero.check");
  markUniform(Cmp);
  L->setTerminator(Before, OnFailure, Cmp);
  updateMergeBlockIncomingsEntry(OnFailure, L);
  return L;
}

// Computes address / step alignment * multiplier, modulo target alignment / step alignment. With
// alignments 4 and 32, multiplier 7 and address 4120, that is 1030 * 7 = 7210, and modulo 8 this
// gives 2: two iterations of 4 bytes reach 4128, a multiple of 32. The modulus is a power of two,
// so a product that wraps still gives the same remainder.
VPValue *VPlanCFGMerger::emitDynamicPeelCount(const VPlanDynamicPeeling &Peeling,
                                              VPValue *BasePtr, VPBuilder &Builder) {
  if (!BasePtr)
    BasePtr = emitPeelBasePtr(Peeling, Builder);
  Type *IntPtrTy = Plan.getDataLayout()->getIntPtrType(Plan.getLLVMContext(), 0);
  unsigned TZ = Log2(Peeling.getStepAlignment());
  unsigned A = Log2(Peeling.getTargetAlignment());
  auto Const = [&](uint64_t V) { return Plan.getVPConstant(ConstantInt::get(IntPtrTy, V)); };
  auto Make = [&](unsigned Opcode, VPValue *X, VPValue *Y, const Twine &Name) {
    VPInstruction *I = Builder.createInstruction(Opcode, IntPtrTy, {X, Y}, Name);
    markUniform(I);
    return I;
  };
  VPInstruction *Int = Builder.createInstruction(Instruction::PtrToInt, IntPtrTy, {BasePtr},
                                                 "baseptr.int");
  markUniform(Int);
  VPInstruction *Quotient = Make(Instruction::UDiv, Int, Const(uint64_t(1) << TZ), "quotient");
  VPInstruction *QMul =
      Make(Instruction::Mul, Quotient, Const(uint64_t(Peeling.getMultiplier())), "qmultiplier");
  VPInstruction *Rem = Make(Instruction::URem, QMul, Const(uint64_t(1) << (A - TZ)), "");
  VPValue *Count = Builder.createIntCast(Rem, OrigUB->getType());
  if (Count != Rem) {
    Count->setName("peel.count");
    markUniform(cast<VPInstruction>(Count));
  }
  return Count;
}

// Emits the tests ahead of the peel, which run in the order peel.check.tc, peel.checkl,
// peel.checkz, peel.checkv. A short loop or a peel count of zero goes on towards the main loop
// without the peel; a base pointer that cannot be aligned, or a bound too small for the peel plus
// a vector step, goes to the scalar remainder. With static peeling only the last test is made.
void VPlanCFGMerger::insertPeelCntAndChecks(CfgMergerPlanDescr &P,
                                            VPBasicBlock *ScalarRemMerge) {
  assert(ScalarRemMerge && "canMerge wants a scalar remainder with a peel");
  Type *Ty = OrigUB->getType();
  // 1-2. The peel count and the check whether any peel iteration runs.
  VPBasicBlock *Z = createCheckBlock("peel.checkz", P.FirstBB);
  const VPlanPeelingVariant *Variant = Plan.getPreferredPeeling(VF);
  assert(Variant && "the main plan has a peeling variant for its VF");
  VPValue *UBOfPeel = nullptr;
  auto *Dyn = dyn_cast<VPlanDynamicPeeling>(Variant);
  if (!Dyn) {
    uint64_t Count = static_cast<uint64_t>(cast<VPlanStaticPeeling>(Variant)->getPeelCount());
    PeelCount = Plan.getVPConstant(ConstantInt::get(Ty, Count));
    UBOfPeel = PeelCount;
  } else {
    // 3. A base pointer whose low bits no peel count can clear skips the
    // peel and the main loop. A vector remainder after main reads the peel
    // count, which this edge does not define: the scalar remainder takes
    // the whole loop.
    VPBasicBlock *L = nullptr;
    VPValue *BasePtr = nullptr;
    // The pointer test is needed only when the memory reference is not already known to be aligned
    // to the step.
    if (Dyn->getMemref()->getAlignmentLog2() < Log2(Dyn->getStepAlignment()))
      L = createPeelPtrCheck(*Dyn, Z, ScalarRemMerge, BasePtr);
    // 4.
    VPBuilder Builder(Z, Z->terminator());
    PeelCount = emitDynamicPeelCount(*Dyn, BasePtr, Builder);
    UBOfPeel = PeelCount;
    VPCmpInst *Zero = Builder.createCmpInst(
        CmpInst::ICMP_EQ, Plan.getVPConstant(Constant::getNullValue(Ty)), PeelCount,
        "peel.zero.check");
    markUniform(Zero);
    Z->setTerminator(P.MergeAfter, P.FirstBB, Zero);
    updateMergeBlockIncomingsEntry(P.MergeAfter, Z);
    // 5. Too few iterations for the peel to pay off: straight to main.
    if (MinPeelTC != 0 && !PeelForSafety) {
      VPBasicBlock *TC = createCheckBlock("peel.check.tc", L ? L : Z);
      VPBuilder TCBuilder(TC, TC->terminator());
      VPCmpInst *Cmp = TCBuilder.createCmpInst(CmpInst::ICMP_ULT, OrigUB,
                                               Plan.getVPConstant(ConstantInt::get(Ty, MinPeelTC)));
      markUniform(Cmp);
      TC->setTerminator(P.MergeAfter, L ? L : Z, Cmp);
      updateMergeBlockIncomingsEntry(P.MergeAfter, TC);
    }
  }
  // 6. The peel loop's bound.
  // The flag is set by the planners; a loop without it tells by its latch.
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  bool Exclusive = true;
  if (LI && !LI->empty() && !(*LI->begin())->hasExclusiveUpperBound())
    Exclusive = !(*LI->begin())->includesUpperBound();
  // An inclusive latch tests against the last index: a peel count of 3 runs 0, 1 and 2, so the
  // bound becomes 2. A count of zero does not get as far as the peel with its wrapped bound:
  // canMerge refuses it for static peeling, and a dynamic one has left at peel.checkz.
  if (!Exclusive) {
    if (Dyn) {
      auto *Def = cast<VPInstruction>(PeelCount);
      VPBuilder Builder(Def->getParent(), std::next(Def->getIterator()));
      VPInstruction *Sub = Builder.createSub(PeelCount, Plan.getVPConstant(ConstantInt::get(Ty, 1)));
      markUniform(Sub);
      UBOfPeel = Sub;
    } else {
      uint64_t Count = cast<ConstantInt>(cast<VPConstant>(PeelCount)->getConstant())->getZExtValue();
      UBOfPeel = Plan.getVPConstant(ConstantInt::get(Ty, Count - 1));
    }
  }
  // A masked peel runs its lanes below the peel's bound: its lane test and
  // its latch test count to it, from its start at 0, in place of its own
  // count ("norm.ub").
  if (P.IsMasked)
    if (VPLoopInfo *PLI = cast<VPlanVector>(P.Plan)->getVPLoopInfo(); PLI && !PLI->empty())
      if (auto *Count = dyn_cast_or_null<VPInstruction>(
              MaskedModeLoopCreator::getMaskedTripCount(**PLI->begin())))
        Count->replaceAllUsesWith(UBOfPeel);
  // The adapter carries the bound for the peel's plan, which is still separate from the main plan
  // at this point.
  cast<VPlanPeelAdapter>(P.FirstBB->front()).setUpperBound(UBOfPeel);
  updateMergeBlockIncomings(P, P.MergeAfter, P.LastBB);
  // 7. Too few iterations for a whole vector step after the peel: all to
  // the scalar remainder.
  VPBasicBlock *V = createCheckBlock("peel.checkv", P.FirstBB);
  VPBuilder Builder(V, V->terminator());
  // This test runs before the peel and needs the count as computed, so it is built before
  // PeelCount is changed below.
  VPValue *Cond = createPeelCntVFUFCheck(Builder, VF, UF, "");
  V->setTerminator(ScalarRemMerge, P.FirstBB, Cond);
  updateMergeBlockIncomingsEntry(ScalarRemMerge, V);
  // 8. From here on the count is the number of iterations the peel ran.
  if (Dyn)
    PeelCount = findMergePhi(*P.MergeAfter, getMainIVStartMergeId());
}

// Connects the readers after the loops to the final merge, pairing phis and external uses by merge
// id. Must run before dropUnreadFinalJoins, which would otherwise find no reader for these phis.
void VPlanCFGMerger::updateExternalUsesOperands(VPBasicBlock *FinalMergeBB) {
  VPExternalValues &Ext = Plan.getExternals();
  for (VPInstruction &I : *FinalMergeBB) {
    auto *Phi = dyn_cast<VPPHINode>(&I);
    if (!Phi)
      continue;
    VPExternalUse *Use = Ext.getExternalUse(static_cast<unsigned>(Phi->getMergeId()));
    if (!Use || !Use->getUnderlyingValue())
      continue;
    if (Use->getNumOperands() != 0)
      Use->setOperand(0, Phi);
    else
      Use->addOperand(Phi);
  }
}

// The checks in front of the loops read the bound, so its definition has to come before them. It
// is moved to the plan's first non-empty block together with the instructions it is computed from;
// the search stops at phis, which stay in their blocks. A bound that is not an instruction needs
// no move.
void VPlanCFGMerger::moveOrigUBToBegin() {
  auto *UBInst = dyn_cast<VPInstruction>(OrigUB);
  if (!UBInst)
    return;
  SetVector<VPInstruction *> Collected;
  std::deque<VPInstruction *> Work{UBInst};
  while (!Work.empty()) {
    VPInstruction *I = Work.front();
    Work.pop_front();
    if (!Collected.insert(I))
      continue;
    for (VPValue *Op : I->operands())
      if (auto *OpI = dyn_cast<VPInstruction>(Op); OpI && !isa<VPPHINode>(OpI))
        Work.push_back(OpI);
  }
  VPBasicBlock *Dest = findFirstNonEmptyBB();
  VPInstruction *InsertBefore = Dest->getFirstNonPhi();
  // The bound was collected first, so walking backwards moves it last.
  for (VPInstruction *I : reverse(Collected)) {
    if (I == InsertBefore)
      continue;
    I->getParent()->removeInstruction(I);
    Dest->addInstruction(I, InsertBefore);
  }
}

// Builds the merged control flow around the main plan, from the last loop to run up to the first.
// Each turn creates the block a loop occupies, then the tests and phi values after it, then the
// merge block before it, which the next turn uses as its target.
void VPlanCFGMerger::emitSkeleton(CfgMergerPlanList &List) {
  // 1. The exit of the main plan, its upper bound, its own VF region.
  VPBasicBlock *Exit = findExitBlock(Plan);
  assert(Exit && "the main plan has an exit");
  updateOrigUB();
  // This is the inner region, around the main plan's own blocks. The second call near the end of
  // the function adds the outer one, when new blocks stand before and after these.
  insertPushPopVF(Plan, VF, UF);

  // 2. The final merge, where every loop's values meet.
  FinalMerge = VPBlockUtils::splitBlockEnd(Exit);
  FinalMerge->setName("final.merge");
  createMergePhis(FinalMerge);
  // Current is the block that the next loop in the list runs on into. It starts at the final merge
  // and moves up with each loop.
  VPBasicBlock *Current = FinalMerge;

  // 3. Last-executed loop first.
  auto IsVectorRem = [](const CfgMergerPlanDescr &D) {
    auto *Vec = dyn_cast<VPlanVector>(D.Plan);
    return D.isRemainder() && !D.IsMasked && Vec &&
           Vec->getVPlanKind() == VPlan::NonMaskedKind;
  };
  auto MainIt = llvm::find_if(List, [](const CfgMergerPlanDescr &D) { return D.isMain(); });
  assert(MainIt != List.end() && "the list holds the main loop");
  // The loop run right after main, and the one after it when that one is a
  // vector remainder.
  CfgMergerPlanDescr *AfterMainR = MainIt == List.begin() ? nullptr : &*std::prev(MainIt);
  CfgMergerPlanDescr *AfterMainS = nullptr;
  if (AfterMainR && IsVectorRem(*AfterMainR) && std::prev(MainIt) != List.begin())
    AfterMainS = &*std::prev(MainIt, 2);
  VPBasicBlock *ScalarRemMerge = nullptr, *LastScalarMerge = nullptr;
  for (auto It = List.begin(), E = List.end(); It != E; ++It) {
    CfgMergerPlanDescr &D = *It;
    bool IsFirst = It == List.begin();
    bool IsLast = std::next(It) == E;
    if (D.isMain()) {
      D.FirstBB = findFirstNonEmptyBB();
      D.LastBB = Exit;
      D.MergeAfter = Current;
    } else {
      // A masked remainder finishes whatever is left, so it leaves for the final merge; other
      // loops go on to the merge block of the loop that follows.
      VPBasicBlock *Succ = IsFirst || (D.IsMasked && D.isRemainder()) ? FinalMerge : Current;
      D.FirstBB = D.LastBB = createAdapterBB(D, Current, Succ);
      D.MergeAfter = Succ;
      insertPushPopVF(*D.Plan, D.VF, 1);
    }

    // Wiring after the loop.
    if (IsFirst) {
      // The last loop to run has no loop after it, so it needs no trip count test.
      updateMergeBlockIncomings(D, D.MergeAfter, D.LastBB);
    } else if (D.isPeel()) {
      // Remainders stand earlier in the list, so ScalarRemMerge is set by now. The order of these
      // two calls matters: the tests before main read the peel count as insertPeelCntAndChecks
      // leaves it.
      insertPeelCntAndChecks(D, ScalarRemMerge);
      createTCCheckBeforeMain(&D, *MainIt, AfterMainR, AfterMainS);
      if (auto *Count = dyn_cast<VPConstant>(PeelCount)) {
        if (VPInductionInit *Init = findMainIVInit()) {
          // The start keeps the induction's own type.
          uint64_t N = cast<ConstantInt>(Count->getConstant())->getZExtValue();
          Init->replaceStartValue(
              Plan.getVPConstant(ConstantInt::get(Init->getOperand(0)->getType(), N)));
        }
      } else if (VPInductionInit *Init = findMainIVInit();
                 Init && PeelCount && !isa<VPLiveInValue>(Init->getOperand(0))) {
        // The counter starts where the peel stopped.
        Init->replaceStartValue(PeelCount);
      }
    } else if (D.isMain() || IsVectorRem(D)) {
      CfgMergerPlanDescr &Next = *std::prev(It);
      createTCCheckAfter(D, Next);
      // From here on a vector remainder's own trip count reads the bound of the merged loop, which
      // also makes it one of the users of OrigUB that step 8 looks for.
      findVectorUB(*D.Plan)->setOperand(0, OrigUB);
      if (!D.isMain()) {
        // The values the vector remainder leaves meet in their own block
        // before the check.
        VPBasicBlock *Check = D.LastBB->getSingleSuccessor();
        auto *M = new VPBasicBlock(VPlanUtils::createUniqueName("merge.blk"), &Plan);
        VPBlockUtils::insertBlockAfter(M, D.LastBB);
        createMergePhis(M);
        VPInstruction *Adapter = &D.LastBB->front();
        for (VPInstruction &I : *M)
          if (auto *Phi = dyn_cast<VPPHINode>(&I))
            Phi->addIncoming(Adapter, D.LastBB);
        for (VPBasicBlock *Target : {Next.MergeBefore, Next.MergeAfter})
          for (VPInstruction &I : *Target) {
            // Edges from the check have carried the remainder's adapter so far. They switch to the
            // phi in M with the same id, because the check can also be reached on a path where the
            // remainder did not run.
            auto *Phi = dyn_cast<VPPHINode>(&I);
            int Idx = Phi ? Phi->getBlockIndex(Check) : -1;
            if (Idx >= 0 && Phi->getIncomingValue(unsigned(Idx)) == Adapter)
              Phi->setIncomingValue(unsigned(Idx), findMergePhi(*M, Phi->getMergeId()));
          }
        // The check after the preceding loop branches to MergeAfter when this remainder has
        // nothing to do, so M joins the paths with and without it.
        D.MergeAfter = M;
      }
    } else {
      updateMergeBlockIncomings(D, D.MergeAfter, D.LastBB);
    }

    // Wiring before the loop.
    if (IsLast) {
      // Main is the first loop to run here. With a peel in the scenario these tests are made in
      // the peel's turn instead.
      if (D.isMain())
        createTCCheckBeforeMain(nullptr, D, AfterMainR, AfterMainS);
      continue;
    }
    // The loop that runs before this one, handled in the next turn, takes this merge block as its
    // target. The first loop to run gets none.
    D.MergeBefore = Current = createMergeBlockBefore(D.FirstBB);
    if (D.isMain())
      continue;
    updateAdapterOperands(D.FirstBB, D.MergeBefore);
    // Keeps the first match in the list, which is the latest to run among the scalar and masked
    // remainders. The peel checks send the run there when neither peel nor main can start.
    if (!ScalarRemMerge && D.isRemainder() && !IsVectorRem(D))
      ScalarRemMerge = D.MergeBefore;
    if (!D.isRemainder())
      continue;
    if (!isa<VPlanVector>(D.Plan))
      LastScalarMerge = D.MergeBefore;
    else if (D.IsMasked && !IsFirst && MaskedRemTCThreshold != 0 && LastScalarMerge) {
      // The phi gives the counter where the loops before stopped, so the test sees the iterations
      // left rather than the whole bound.
      VPPHINode *IV = findMergePhi(*D.MergeBefore, getMainIVStartMergeId());
      VPBasicBlock *Check = createMaskedRemTCCheck(D.FirstBB, LastScalarMerge, IV);
      updateMergeBlockIncomings(D, LastScalarMerge, Check);
    }
  }

  // 4. Too few iterations for the masked remainder: all to the scalar one.
  if (MaskedRemTCThreshold != 0 && LastScalarMerge) {
    // The check stands before the loop that runs first, so there is no counter to subtract and the
    // scalar loop starts from the source values.
    VPBasicBlock *First = List.back().FirstBB;
    VPBasicBlock *Check = createMaskedRemTCCheck(First, LastScalarMerge, nullptr);
    updateMergeBlockIncomingsEntry(LastScalarMerge, Check);
  }

  // 5-7.
  updateExternalUsesOperands(FinalMerge);
  dropUnreadFinalJoins();
  insertPushPopVF(Plan, VF, UF);
  moveOrigUBToBegin();

  // 8. The vector trip counts count from the end of the peel.
  if (PeelCount) {
    // Done last so that the copies made for the checks are covered too: insertVectorUBInst gives
    // them OrigUB as operand 0, so they turn up among its users.
    SmallVector<VPVectorTripCountCalculation *, 4> TCs;
    for (VPUser *U : OrigUB->users())
      if (auto *TC = dyn_cast<VPVectorTripCountCalculation>(U))
        TCs.push_back(TC);
    for (VPVectorTripCountCalculation *TC : TCs) {
      VPBuilder Builder(TC->getParent(), TC->getIterator());
      VPValue *Count = Builder.createIntCast(PeelCount, OrigUB->getType());
      if (auto *I = dyn_cast<VPInstruction>(Count); I && Count != PeelCount)
        markUniform(I);
      TC->addOperand(Count);
    }
  }
}

} // namespace vpo
} // namespace llvm
