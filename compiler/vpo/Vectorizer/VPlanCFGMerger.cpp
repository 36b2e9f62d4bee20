#include "Vectorizer/VPlanCFGMerger.h"

#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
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
#include "llvm/IR/Constants.h"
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

/// Builds the two-block plan of a scalar peel or remainder loop: the scalar
/// loop instruction and one live-out per crossing value, then an exit block.
template <typename PlanTy, typename ScalarLoopTy, typename LiveOutTy>
std::unique_ptr<VPlan> buildScalarPlan(VPlanVector &Main, Loop *L, bool IsPeel) {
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
      unsigned ExitOp = Br->getOperand(1) == L->getHeader() ? 2 : 1;
      ScalarLoop->addLiveIn(Exit, &Br->getOperandUse(ExitOp));
    }
  cast<VPlanScalar>(*P).setNeedCloneOrigLoop(false);
  return P;
}

} // namespace

void VPlanCFGMerger::createPlans(VPlanner &Planner, const SingleLoopVecScenario &Scen,
                                 CfgMergerPlanList &List, Loop *L, VPlanVector &BestPlan,
                                 VPAnalysesFactoryBase &Factory) {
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
    cast<VPlanScalar>(Peel)->setNeedCloneOrigLoop(Scen.hasScalarRemainder());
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
      List.push_front(
          {CfgMergerPlanDescr::Remainder, 1, 1, false, uint64_t(MainVF) * MainUF - 1, Rem});
      continue;
    }
    bool Masked = R.Kind == AuxLoopDescr::Masked;
    VPlanVector *Rem = Masked ? Planner.getMaskedVPlanForVF(R.VF) : Planner.getVPlanForVF(R.VF);
    assert(Rem && "the vector remainder has a plan");
    // One plan object cannot be merged twice: a plan already placed is
    // copied.
    if (Used.count(Rem))
      Rem = cast<VPlanVector>(Planner.addAuxiliaryVPlan(
          Rem->clone(Factory, VPlanVector::CloneDA)));
    uint64_t Step = uint64_t(MainVF) * MainUF;
    uint64_t MaxTC = (Masked ? Step : Step - 1) / R.VF + (Scen.hasPeel() ? 1 : 0);
    // Vector remainders run right after the main loop.
    auto MainIt = llvm::find_if(List, [](const CfgMergerPlanDescr &D) { return D.isMain(); });
    List.insert(MainIt, {CfgMergerPlanDescr::Remainder, R.VF, 1, Masked, MaxTC, Rem});
    Used.insert(Rem);
  }
}

VPlanCFGMerger::VPlanCFGMerger(VPlanVector &Plan) : Plan(Plan) {}

bool VPlanCFGMerger::canMerge(const SingleLoopVecScenario &Scen, VPlanVector &Plan) {
  if (Scen.hasPeel() || Scen.isMainMasked())
    return false;
  for (const AuxLoopDescr &R : Scen.Remainders)
    if (R.Kind != AuxLoopDescr::Scalar)
      return false;
  VPlanCFGMerger Probe(Plan);
  return Probe.findVectorUB(Plan) != nullptr;
}

void VPlanCFGMerger::createMergedCFG(const SingleLoopVecScenario &Scen,
                                     CfgMergerPlanList &List) {
  VF = Scen.Main.VF;
  UF = Scen.MainUF;
  emitSkeleton(List);
  Plan.setMergedCFG();
}

void VPlanCFGMerger::markUniform(VPInstruction *I) {
  if (auto *DA = Plan.getVPlanDA(); DA && DA->getAnalysisKind() == DivergenceAnalysisBase::VectorKind)
    DA->markUniform(*I);
}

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
  OrigUB = VTC->getOperand(0);
}

void VPlanCFGMerger::insertPushPopVF(VPlan &P, unsigned PVF, unsigned PUF) {
  LLVMContext &Ctx = P.getLLVMContext();
  auto *Push = new VPPushVF(Ctx, PVF, PUF);
  Push->setName("pushvf");
  VPBasicBlock &First = P.front();
  First.insert(First.begin(), Push);
  auto *Pop = new VPInstruction(VPInstruction::PopVF, Type::getVoidTy(Ctx), {});
  for (VPBasicBlock &BB : P)
    if (BB.getNumSuccessors() == 0) {
      BB.addInstruction(Pop, BB.getTerminator());
      break;
    }
  if (auto *DA = P.getVPlanDA(); DA && DA->getAnalysisKind() == DivergenceAnalysisBase::VectorKind) {
    DA->markUniform(*Push);
    DA->markUniform(*Pop);
  }
}

VPBasicBlock *VPlanCFGMerger::findFirstNonEmptyBB() const {
  VPBasicBlock *BB = &Plan.front();
  while (BB->size() <= 1 && BB->getSingleSuccessor())
    BB = BB->getSingleSuccessor();
  return BB;
}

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

void VPlanCFGMerger::updateAdapterOperands(VPBasicBlock *AdapterBB, VPBasicBlock *MergeBB) {
  VPInstruction &Adapter = AdapterBB->front();
  assert(isa<VPlanAdapter>(&Adapter) && "an adapter block starts with its adapter");
  for (VPInstruction &I : *MergeBB)
    if (auto *Phi = dyn_cast<VPPHINode>(&I))
      Adapter.addOperand(Phi);
}

VPValue *VPlanCFGMerger::getEntryValue(unsigned MergeId, Type *Ty) {
  if (VPValue *V = Plan.getExternals().getOriginalIncomingValue(MergeId))
    return V;
  return Plan.getVPConstant(UndefValue::get(Ty));
}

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

void VPlanCFGMerger::updateMergeBlockIncomingsEntry(VPBasicBlock *MergeBB, VPBasicBlock *Pred) {
  for (VPInstruction &I : *MergeBB)
    if (auto *Phi = dyn_cast<VPPHINode>(&I); Phi && Phi->getBlockIndex(Pred) < 0)
      Phi->addIncoming(getEntryValue(Phi->getMergeId(), Phi->getType()), Pred);
}

void VPlanCFGMerger::createTCCheckAfter(CfgMergerPlanDescr &D, CfgMergerPlanDescr &Next) {
  auto *BB = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), &Plan);
  VPBlockUtils::insertBlockAfter(BB, D.LastBB);
  VPValue *ThisTC = findVectorUB(*D.Plan);
  VPValue *NextTC = OrigUB;
  updateMergeBlockIncomings(D, Next.MergeBefore, BB);
  VPBuilder Builder(BB, BB->terminator());
  auto *Cmp = Builder.createCmpInst(CmpInst::ICMP_EQ, NextTC, ThisTC, "remtc.check");
  markUniform(Cmp);
  BB->setTerminator(Next.MergeAfter, Next.MergeBefore, Cmp);
  updateMergeBlockIncomings(D, Next.MergeAfter, BB);
}

VPBasicBlock *VPlanCFGMerger::createTopTest(VPlan &P, VPBasicBlock *Before, VPBasicBlock *Skip,
                                            VPBasicBlock *Run) {
  auto *BB = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), &Plan);
  VPBlockUtils::insertBlockBefore(BB, Before);
  VPBuilder Builder(BB, BB->terminator());
  VPInstruction *TC = findVectorUB(P)->clone();
  TC->setOperand(0, OrigUB);
  Builder.insert(TC);
  markUniform(TC);
  VPValue *Zero = Plan.getVPConstant(Constant::getNullValue(OrigUB->getType()));
  auto *Cmp = Builder.createCmpInst(CmpInst::ICMP_EQ, Zero, TC, "vec.tc.check");
  markUniform(Cmp);
  BB->setTerminator(Skip, Run, Cmp);
  return BB;
}

void VPlanCFGMerger::createTCCheckBeforeMain(CfgMergerPlanDescr &M, CfgMergerPlanDescr *R) {
  if (!R || M.IsMasked)
    return;
  VPBasicBlock *T1 = createTopTest(Plan, M.FirstBB, M.MergeAfter, M.FirstBB);
  updateMergeBlockIncomingsEntry(M.MergeAfter, T1);
}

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
  for (VPInstruction *I : reverse(Collected)) {
    if (I == InsertBefore)
      continue;
    I->getParent()->removeInstruction(I);
    Dest->addInstruction(I, InsertBefore);
  }
}

void VPlanCFGMerger::emitSkeleton(CfgMergerPlanList &List) {
  // 1. The exit of the main plan, its upper bound, its own VF region.
  VPBasicBlock *Exit = nullptr;
  for (VPBasicBlock &BB : Plan)
    if (BB.getNumSuccessors() == 0) {
      Exit = &BB;
      break;
    }
  assert(Exit && "the main plan has an exit");
  updateOrigUB();
  insertPushPopVF(Plan, VF, UF);

  // 2. The final merge, where every loop's values meet.
  FinalMerge = VPBlockUtils::splitBlockEnd(Exit);
  FinalMerge->setName("final.merge");
  createMergePhis(FinalMerge);
  VPBasicBlock *Current = FinalMerge;

  // 3. Last-executed loop first.
  for (auto It = List.begin(), E = List.end(); It != E; ++It) {
    CfgMergerPlanDescr &D = *It;
    bool IsFirst = It == List.begin();
    bool IsLast = std::next(It) == E;
    if (D.isMain()) {
      D.FirstBB = findFirstNonEmptyBB();
      D.LastBB = Exit;
      D.MergeAfter = Current;
    } else {
      VPBasicBlock *Succ = IsFirst || D.IsMasked ? FinalMerge : Current;
      D.FirstBB = D.LastBB = createAdapterBB(D, Current, Succ);
      D.MergeAfter = Succ;
      insertPushPopVF(*D.Plan, D.VF, 1);
    }

    // Wiring after the loop.
    if (IsFirst)
      updateMergeBlockIncomings(D, D.MergeAfter, D.LastBB);
    else if (D.isMain())
      createTCCheckAfter(D, *std::prev(It));
    else if (D.isRemainder())
      updateMergeBlockIncomings(D, D.MergeAfter, D.LastBB);

    // Wiring before the loop.
    if (IsLast) {
      if (D.isMain())
        createTCCheckBeforeMain(D, IsFirst ? nullptr : &*std::prev(It));
      continue;
    }
    D.MergeBefore = Current = createMergeBlockBefore(D.FirstBB);
    if (!D.isMain())
      updateAdapterOperands(D.FirstBB, D.MergeBefore);
  }

  // 5-7.
  updateExternalUsesOperands(FinalMerge);
  insertPushPopVF(Plan, VF, UF);
  moveOrigUBToBegin();
}

} // namespace vpo
} // namespace llvm
