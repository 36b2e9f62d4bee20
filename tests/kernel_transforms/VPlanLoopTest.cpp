//===- VPlanLoopTest.cpp - Plan loops, trip counts and latch conditions ---===//

#include "VPlanFixtures.h"

#include "llvm/IR/Metadata.h"

#include "OptReportBuilder.h"

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// Pre -> H (self latch) -> Exit, with an induction in H:
///   Pre:  init = InductionInit x; step = InductionInitStep 1
///   H:    iv = phi [init, Pre], [next, H]; next = add iv, step
///         latch condition made by the test; br cond, H, Exit
class VPlanLoops : public VPlanTest {
protected:
  std::unique_ptr<VPlanNonMasked> P = makePlan();
  VPValue *X = def("x", I32);
  VPValue *N = def("n", I32);
  VPBasicBlock *Pre = block(*P, "Pre");
  VPBasicBlock *H = block(*P, "H");
  VPBasicBlock *Exit = block(*P, "Exit");
  VPInstruction *Init = nullptr, *Step = nullptr, *Next = nullptr;
  VPPHINode *IV = nullptr;
  VPBuilder B{H};

  void SetUp() override {
    VPBuilder PreB(Pre);
    Init = PreB.createInstruction(VPInstruction::InductionInit, I32, {X}, "init");
    Step = PreB.createInstruction(VPInstruction::InductionInitStep, I32,
                                  {constant(1)}, "step");
    Pre->setTerminator(H);
    IV = B.createPhiInstruction(I32, "iv");
    Next = B.createAdd(IV, Step, "next");
    IV->addIncoming(Init, Pre);
    IV->addIncoming(Next, H);
    Exit->setTerminator();
  }
  /// Ends H with a branch on `Cond` and computes the loop.
  VPLoop &loopWithLatchCondition(VPValue *Cond) {
    H->setTerminator(H, Exit, Cond);
    VPLoopInfo &LI = P->computeVPLoopInfo();
    return *LI.getLoopFor(H);
  }
};

TEST(VPlanTripCounts, EstimatesFollowMinimumAndMaximum) {
  struct Row {
    uint64_t Min, Max, Count;
    bool UsedDefault;
  } Rows[] = {
      {0, 100, 100, false},  {10, 100, 55, false},        {0, 1000, 319, true},
      {16, 1000, 16, false}, {0, 318, 318, false},         {0, 319, 319, true},
      {UINT64_MAX, 300, UINT64_MAX / 2 + 150, false},
  };
  for (const Row &R : Rows) {
    TripCountInfo TC{R.Min, R.Max, 0, true, false};
    TC.calculateEstimatedTripCount();
    EXPECT_EQ(TC.TripCount, R.Count) << R.Min << ".." << R.Max;
    EXPECT_EQ(TC.UsedDefault, R.UsedDefault) << R.Min << ".." << R.Max;
  }
  // A known count is never replaced.
  TripCountInfo Exact = TripCountInfo::getExact(7);
  Exact.calculateEstimatedTripCount();
  EXPECT_EQ(Exact.TripCount, 7u);
  EXPECT_FALSE(Exact.IsEstimated);
}

TEST_F(VPlanLoops, TripCountsLiveOnTheLatch) {
  VPLoop &L = loopWithLatchCondition(B.createCmpInst(CmpInst::ICMP_SLT, Next, N));
  TripCountInfo None = L.getTripCountInfo();
  EXPECT_EQ(None, (TripCountInfo{0, 4294967295u, 319, true, true}));
  L.setTripCountInfo(TripCountInfo{4, 100, 52, true, false});
  EXPECT_EQ(L.getTripCountInfo(), (TripCountInfo{4, 100, 52, true, false}));
  EXPECT_NE(H->getTripCountInfo(), nullptr);
  L.updateTripCountInfo(TripCountInfo::getExact(9));
  EXPECT_EQ(L.getTripCountInfo().TripCount, 9u);
}

TEST_F(VPlanLoops, UnmaskedLatchFindsBoundsAndInduction) {
  VPCmpInst *Cmp = B.createCmpInst(CmpInst::ICMP_SLT, Next, N);
  VPLoop &L = loopWithLatchCondition(Cmp);
  EXPECT_EQ(L.getLatchComparison(), Cmp);
  auto [Kind, C, Inc] = L.classifyLatchCond();
  EXPECT_EQ(Kind, VPLoop::LatchCondPlain);
  EXPECT_EQ(C, Cmp);
  EXPECT_EQ(Inc, Next);
  EXPECT_EQ(L.getLoopUpperBound(), std::make_pair(N, Cmp));
  EXPECT_EQ(L.getOrigLowerBound(), X);
  EXPECT_EQ(L.getInductionPHI(), IV);
  EXPECT_EQ(L.getInductionInit(), Init);
  // The increment may also be the second operand.
  Cmp->setOperand(0, N);
  Cmp->setOperand(1, Next);
  EXPECT_EQ(L.getLoopUpperBound().first, N);
}

TEST_F(VPlanLoops, MaskedLatchReadsTheSubtractedBound) {
  VPInstruction *Sub = VPBuilder(Pre, Pre->terminator()).createSub(N, X, "rem");
  VPCmpInst *Cmp = B.createCmpInst(CmpInst::ICMP_ULT, Next, Sub);
  VPLoop &L = loopWithLatchCondition(B.createAllZeroCheck(Cmp));
  EXPECT_EQ(L.getLatchComparison(), Cmp);
  EXPECT_EQ(std::get<0>(L.classifyLatchCond()), VPLoop::LatchCondMasked);
  EXPECT_EQ(L.getLoopUpperBound().first, Sub);
  EXPECT_EQ(L.getLoopUpperBound(false, /*WantOperand=*/true).first, N);
  EXPECT_EQ(L.getOrigLowerBound(), X);
  EXPECT_EQ(L.getInductionPHI(), IV);
}

TEST_F(VPlanLoops, LatchComparisonsSeenThroughChecksAndMerges) {
  VPCmpInst *Cmp = B.createCmpInst(CmpInst::ICMP_SLT, Next, N);
  VPValue *True = P->getVPConstant(ConstantInt::getTrue(Ctx));
  auto PhiOf = [&](VPValue *A, VPValue *Bv) {
    VPPHINode *Phi = B.createPhiInstruction(I1);
    Phi->addIncoming(A, Pre);
    Phi->addIncoming(Bv, H);
    return Phi;
  };
  auto *Blend = B.create<VPBlendInst>("", I1);
  Blend->addIncoming(True, def("c0", I1));
  Blend->addIncoming(Cmp, def("c1", I1));
  auto *ThreeWay = B.create<VPBlendInst>("", I1);
  for (VPValue *V : {static_cast<VPValue *>(Cmp), True, True})
    ThreeWay->addIncoming(V, def("c", I1));
  struct Row {
    const char *What;
    VPValue *Cond;
    VPCmpInst *Expected;
  } Rows[] = {
      {"compare", Cmp, Cmp},
      {"all-zero check of a compare", B.createAllZeroCheck(Cmp), Cmp},
      {"all-zero check of a not of a compare", B.createAllZeroCheck(B.createNot(Cmp)),
       nullptr},
      {"all-zero check of a not of phi(compare, constant)",
       B.createAllZeroCheck(B.createNot(PhiOf(Cmp, True))), Cmp},
      {"bare not", B.createNot(Cmp), nullptr},
      {"phi(constant, compare)", PhiOf(True, Cmp), Cmp},
      {"phi(compare, compare)", PhiOf(Cmp, Cmp), nullptr},
      {"blend(constant, compare)", Blend, Cmp},
      {"three-way blend", ThreeWay, nullptr},
      {"definition", def("d", I1), nullptr},
  };
  for (const Row &R : Rows) {
    H->setTerminator(H, Exit, R.Cond);
    VPLoop &L = *P->computeVPLoopInfo().getLoopFor(H);
    EXPECT_EQ(L.getLatchComparison(), R.Expected) << R.What;
  }
}

TEST_F(VPlanLoops, LatchKindZeroWithoutAnIncrement) {
  VPLoop &L = loopWithLatchCondition(B.createCmpInst(CmpInst::ICMP_SLT, IV, N));
  EXPECT_EQ(L.classifyLatchCond(),
            std::make_tuple(VPLoop::LatchCondUnknown, nullptr, nullptr));
  EXPECT_EQ(L.getLoopUpperBound().first, nullptr);
  EXPECT_EQ(L.getInductionPHI(), nullptr);
  EXPECT_EQ(L.getOrigLowerBound(), nullptr);
}

TEST_F(VPlanLoops, TwoLatchesMeanNoLatchQueries) {
  // H -> {A, Exit}; A -> {H, B}; B -> H: the loop has latches A and B.
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *Bb = block(*P, "B");
  VPValue *C = def("c", I1);
  H->setTerminator(A, Exit, B.createCmpInst(CmpInst::ICMP_SLT, Next, N));
  A->setTerminator(H, Bb, C);
  Bb->setTerminator(H);
  VPLoop &L = *P->computeVPLoopInfo().getLoopFor(H);
  ASSERT_EQ(L.getNumBackEdges(), 2u);
  EXPECT_EQ(L.getLatchComparison(), nullptr);
  EXPECT_EQ(std::get<0>(L.classifyLatchCond()), VPLoop::LatchCondUnknown);
  L.setTripCountInfo(TripCountInfo::getExact(5));
  EXPECT_EQ(L.getTripCountInfo().TripCount, 319u);
  EXPECT_EQ(L.getLoopID(), nullptr);
}

TEST_F(VPlanLoops, LoopIDsAreSelfReferencingNodes) {
  VPLoop &L = loopWithLatchCondition(B.createCmpInst(CmpInst::ICMP_SLT, Next, N));
  MDNode *Plain = MDNode::get(Ctx, MDString::get(Ctx, "llvm.loop.mustprogress"));
  H->getTerminator()->setLoopMetadata(Plain);
  EXPECT_EQ(L.getLoopID(), nullptr);
  MDNode *ID = MDNode::getDistinct(Ctx, {nullptr, Plain});
  ID->replaceOperandWith(0, ID);
  H->getTerminator()->setLoopMetadata(ID);
  EXPECT_EQ(L.getLoopID(), ID);
}

TEST_F(VPlanLoops, LiveOutsAndLoopClosedForm) {
  VPLoop &L = loopWithLatchCondition(B.createCmpInst(CmpInst::ICMP_SLT, Next, N));
  EXPECT_FALSE(L.isLiveOut(Next));
  EXPECT_TRUE(L.isLCSSAForm());

  // An exit phi reading the value from the loop keeps the form.
  VPBuilder ExitB(Exit, Exit->begin());
  VPPHINode *Closing = ExitB.createPhiInstruction(I32, "next.lcssa");
  Closing->addIncoming(Next, H);
  EXPECT_TRUE(L.isLiveOut(Next));
  EXPECT_TRUE(L.isLCSSAForm());
  EXPECT_FALSE(L.isLiveOut(Closing));

  // A direct use outside, and a use by an external use, break it.
  VPInstruction *Outside = ExitB.createNot(Next);
  EXPECT_FALSE(L.isLCSSAForm());
  Outside->setOperand(0, Closing);
  EXPECT_TRUE(L.isLCSSAForm());
  VPExternalUse *Use = Ext.createVPExternalUseNoIR(I32);
  Use->addOperand(IV);
  EXPECT_TRUE(L.isLiveOut(IV));
  EXPECT_FALSE(L.isLCSSAForm());
  // Used from outside the loop only by an external use, but sitting outside
  // the loop itself: the loop's form does not depend on it.
  Use->setOperand(0, Closing);
  EXPECT_TRUE(L.isLCSSAForm());
  P->addLiveOutValue(std::make_unique<VPLiveOutValue>(0, Step));
  EXPECT_FALSE(L.isLiveOut(Step));
}

TEST_F(VPlanLoops, DefinitionsOutsideTheLoop) {
  VPLoop &L = loopWithLatchCondition(B.createCmpInst(CmpInst::ICMP_SLT, Next, N));
  VPLiveInValue LiveIn(0, I32);
  struct Row {
    const char *What;
    const VPValue *V;
    bool Outside;
  } Rows[] = {{"constant", constant(3), false},   {"external def", X, true},
              {"live-in", &LiveIn, true},           {"preheader instruction", Init, true},
              {"loop instruction", Next, false},    {"block", Pre, false}};
  for (const Row &R : Rows)
    EXPECT_EQ(L.isDefOutside(R.V), R.Outside) << R.What;
}

TEST_F(VPlanLoops, LoopDataAndSourceLoops) {
  VPLoop &L = loopWithLatchCondition(B.createCmpInst(CmpInst::ICMP_SLT, Next, N));
  EXPECT_EQ(L.getDescriptorKind(), 3u);
  EXPECT_FALSE(L.isCreated());
  EXPECT_FALSE(L.hasExclusiveUpperBound());
  EXPECT_FALSE(L.hasNormalizedInduction());
  EXPECT_EQ(H->getPredicatorHint(), 0);
  auto *Source = reinterpret_cast<Loop *>(uintptr_t(0x1000));
  L.setOrigLoop(Source);
  L.setDebugLoc(location());
  VPLoopInfo &LI = *P->getVPLoopInfo();
  VPLoop *Copy = LI.AllocateLoop(&L);
  EXPECT_EQ(Copy->getOrigLLVMLoop(), Source);
  EXPECT_EQ(Copy->getDebugLoc(), location());
  LI.invalidateUnderlyingLoops();
  EXPECT_TRUE(L.getOrigLoop().isNull());
  LI.destroy(Copy);
}

TEST_F(VPlanLoops, ReportsAreKeptInTheLoopWithItsLocation) {
  VPLoop &L = loopWithLatchCondition(B.createCmpInst(CmpInst::ICMP_SLT, Next, N));
  EXPECT_FALSE(L.getOptReport());
  L.setDebugLoc(location());
  OptReportBuilder Builder(Ctx, OptReportPhase::Vec);
  VPLoopInfo &LI = *P->getVPLoopInfo();
  OptReport R = Builder(L, LI).getOrCreateOptReport();
  ASSERT_TRUE(R);
  EXPECT_EQ(L.getOptReport(), R);
  EXPECT_EQ(R.debugLoc(), location().get());
  EXPECT_EQ(Builder(L, LI).getOrCreateOptReport(), R);
  OptReportTraits<VPLoop>::eraseOptReport({L, LI});
  EXPECT_FALSE(L.getOptReport());
}

/// E -> H1 (self loop) -> M -> H2 -> I (self loop) -> L2 -> H2 | X: two
/// top-level loops in program order, the second with an inner loop.
const CFGLayout TwoNests = {"two nests",
                            {{"E", {"H1"}},
                             {"H1", {"H1", "M"}},
                             {"M", {"H2"}},
                             {"H2", {"I"}},
                             {"I", {"I", "L2"}},
                             {"L2", {"H2", "X"}},
                             {"X", {}}}};

TEST_F(VPlanLoops, ReportsFindTheirParentAndTheLoopBefore) {
  auto Q = makePlan("nests");
  auto Blocks = buildCFG(*Q, TwoNests, def("c", I1));
  VPLoopInfo &LI = Q->computeVPLoopInfo();
  VPLoop &First = *LI.getLoopFor(Blocks.at("H1"));
  VPLoop &Second = *LI.getLoopFor(Blocks.at("H2"));
  VPLoop &Inner = *LI.getLoopFor(Blocks.at("I"));
  ASSERT_EQ(Inner.getParentLoop(), &Second);
  OptReportBuilder Builder(Ctx, OptReportPhase::Vec);
  using Traits = OptReportTraits<VPLoop>;
  EXPECT_FALSE(Traits::getOrCreateParentOptReport({First, LI}, Builder));
  EXPECT_FALSE(Traits::getOrCreatePrevOptReport({First, LI}, Builder));
  EXPECT_FALSE(Traits::getOrCreatePrevOptReport({Inner, LI}, Builder));
  OptReport Prev = Traits::getOrCreatePrevOptReport({Second, LI}, Builder);
  EXPECT_TRUE(Prev);
  EXPECT_EQ(First.getOptReport(), Prev);
  OptReport Parent = Traits::getOrCreateParentOptReport({Inner, LI}, Builder);
  EXPECT_EQ(Second.getOptReport(), Parent);
  std::vector<VPLoop *> Children;
  Traits::traverseChildNodesBackward({Second, LI}, [&](const auto &H) {
    Children.push_back(&H.first);
  });
  EXPECT_EQ(Children, std::vector<VPLoop *>{&Inner});

  // The printer lists the loops in program order, nested ones indented.
  std::string S = text(*Q);
  size_t AtFirst = S.find("Loop at depth 1: header H1");
  size_t AtSecond = S.find("Loop at depth 1: header H2");
  size_t AtInner = S.find("    Loop at depth 2: header I,");
  EXPECT_LT(AtFirst, AtSecond);
  EXPECT_LT(AtSecond, AtInner);
  EXPECT_NE(AtInner, std::string::npos);
}

} // namespace
