//===- VPlanTest.cpp - Plans, their analyses and their printed form -------===//

#include "VPlanFixtures.h"

#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"

#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Metadata.h"

#include <fstream>
#include <sstream>
#include <thread>

using namespace llvm;
using namespace llvm::vpo;

namespace {

using VPlans = VPlanTest;
using VPlanPrinting = VPlanTest;

// The numeric kinds matter here: 0 and 1 are the scalar plans, 2 and 3 the vector plans, and isa
// on the two base classes must split them at that point. The loop also pins the defaults of a
// freshly built plan.
TEST_F(VPlans, KindsAndClassTests) {
  VPlanScalarPeel Peel(Ext, Unlinked);
  VPlanScalarRemainder Remainder(Ext, Unlinked);
  VPlanMasked Masked(Ext, Unlinked);
  VPlanNonMasked NonMasked(Ext, Unlinked);
  struct Row {
    VPlan *P;
    unsigned Kind;
    bool Scalar, Vector;
  } Rows[] = {{&Peel, 0, true, false},
              {&Remainder, 1, true, false},
              {&Masked, 2, false, true},
              {&NonMasked, 3, false, true}};
  for (const Row &R : Rows) {
    EXPECT_EQ(R.P->getVPlanKind(), R.Kind);
    EXPECT_EQ(isa<VPlanScalar>(R.P), R.Scalar);
    EXPECT_EQ(isa<VPlanVector>(R.P), R.Vector);
    EXPECT_TRUE(R.P->isPrintingEnabled());
    EXPECT_FALSE(R.P->isMergedCFG());
    EXPECT_EQ(R.P->getVectorVariantKind(), VPlan::NotVectorVariant);
    EXPECT_EQ(&R.P->getExternals(), &Ext);
  }
  EXPECT_TRUE(isa<VPlanScalarPeel>(&Peel));
  EXPECT_FALSE(isa<VPlanScalarPeel>(&Remainder));
  EXPECT_TRUE(isa<VPlanMasked>(&Masked));
  EXPECT_FALSE(isa<VPlanMasked>(&NonMasked));
}

TEST_F(VPlans, ScalarPlansFindTheirLoopInstruction) {
  VPlanScalarRemainder P(Ext, Unlinked);
  VPBasicBlock *BB = block(P, "BB");
  VPBuilder B(BB);
  B.createNot(def("x", I32));
  // The block already holds a Not, so the search must look for a loop instruction and return null
  // when there is none, not just take the first instruction.
  EXPECT_EQ(P.getScalarLoopInst(), nullptr);
  auto *Loop = B.create<VPScalarRemainder>("", Ctx, nullptr);
  // The flag is set through the plan after the loop instruction exists, and both the instruction
  // and the plan must then report it.
  P.setNeedCloneOrigLoop(true);
  EXPECT_EQ(P.getScalarLoopInst(), Loop);
  EXPECT_TRUE(Loop->getNeedCloneOrigLoop());
  EXPECT_TRUE(P.getNeedCloneOrigLoop());
}

// The two-block chain gives each tree one clear answer: A dominates B, and B post-dominates A. The
// callbacks append to a shared list, which is cleared between computations so that each check sees
// only its own events.
TEST_F(VPlans, ComputingATreeCallsTheCallbacksInOrder) {
  auto P = makePlan();
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *Bb = block(*P, "B");
  A->setTerminator(Bb);
  Bb->setTerminator();
  std::vector<std::string> Calls;
  VPAnalysisManager &AM = P->getAnalysisManager();
  for (unsigned Kind : {VPAnalysisBase::DominatorTreeKind,
                        VPAnalysisBase::PostDominatorTreeKind}) {
    auto Record = [&Calls](const char *Event) {
      // The returned callback runs long after Record has returned, so it holds its own copy of the
      // Event pointer, while Calls is the list of the test itself.
      return [&Calls, Event](const VPlan &, const VPAnalysisManager::AnalysisInfo &I) {
        Calls.push_back(std::string(Event) + " " + I.Name.str() + " " +
                        std::to_string(I.Kind));
      };
    };
    AM.addCreationCallback(Kind, Record("create"));
    AM.addBeforeInvalidationCallback(Kind, Record("before"));
    AM.addAfterInvalidationCallback(Kind, Record("after"));
  }
  P->computeDT();
  // Both invalidation callbacks run even on the first computation, before a tree exists, and the
  // creation callback comes last.
  EXPECT_EQ(Calls, (std::vector<std::string>{"before VPDominatorTree 1",
                                             "after VPDominatorTree 1",
                                             "create VPDominatorTree 1"}));
  ASSERT_NE(P->getDT(), nullptr);
  EXPECT_TRUE(P->getDT()->isValid());
  EXPECT_TRUE(P->getDT()->dominates(A, Bb));
  Calls.clear();
  P->computeDT();
  // A second computation invalidates again but reports no creation, so a creation callback cannot
  // be used to learn of every recomputation.
  EXPECT_EQ(Calls, (std::vector<std::string>{"before VPDominatorTree 1",
                                             "after VPDominatorTree 1"}));
  Calls.clear();
  P->computePDT();
  // The post-dominator tree is still new here, so it gets its own creation event, and no event of
  // the dominator tree appears.
  EXPECT_EQ(Calls, (std::vector<std::string>{"before VPPostDominatorTree 2",
                                             "after VPPostDominatorTree 2",
                                             "create VPPostDominatorTree 2"}));
  EXPECT_TRUE(P->getPDT()->dominates(Bb, A));
}

TEST_F(VPlans, ClonedLiveValuesKeepTheirIndicesAndHoles) {
  auto Src = makePlan("src");
  VPValue *V = def("v", I32);
  // Three slots are allocated but only index 2 is filled, so slots 0 and 1 stay null. The copy
  // must keep the size and the holes, because an index identifies a live-in.
  Src->allocateLiveInValues(3);
  Src->setLiveInValue(std::make_unique<VPLiveInValue>(2, F32));
  // No slots are allocated for live-outs. The merge ID 1 alone leads to a list of two, which the
  // copy must match.
  Src->setLiveOutValue(std::make_unique<VPLiveOutValue>(1, V));
  auto Copy = makePlan("copy");
  VPValueMapper Mapper;
  Copy->cloneLiveInValues(*Src, Mapper);
  Copy->cloneLiveOutValues(*Src, Mapper);
  ASSERT_EQ(Copy->getNumLiveInValues(), 3u);
  EXPECT_EQ(Copy->getLiveInValue(0), nullptr);
  EXPECT_EQ(Copy->getLiveInValue(2)->getType(), F32);
  EXPECT_EQ(Mapper.lookup(Src->getLiveInValue(2)), Copy->getLiveInValue(2));
  ASSERT_EQ(Copy->getNumLiveOutValues(), 2u);
  // V is defined outside both plans and has no entry in the mapper, so the cloned live-out refers
  // to the same V.
  EXPECT_EQ(Copy->getLiveOutValue(1)->getValue(), V);
  EXPECT_EQ(Copy->getLiveOutValue(1)->getMergeId(), 1u);
  EXPECT_EQ(Mapper.lookup(Src->getLiveOutValue(1)), Copy->getLiveOutValue(1));
}

// Constants and external definitions belong to the registry and outlive a plan. A destroyed plan
// must therefore remove its instructions from their user lists, or those lists would keep dangling
// pointers. The surviving plan shows that its own use is left alone.
TEST_F(VPlans, DestroyingAPlanKeepsTheSharedValuesConsistent) {
  VPConstant *Shared = constant(5);
  VPValue *Def = def("d", I32);
  auto Survivor = makePlan("survivor");
  VPInstruction *Kept = VPBuilder(block(*Survivor, "BB")).createAdd(Shared, Def);
  {
    auto P = makePlan();
    VPBasicBlock *A = block(*P, "A");
    VPBasicBlock *Bb = block(*P, "B");
    VPBuilder B(A);
    VPInstruction *Prev = B.createAdd(Shared, Def);
    // Each add uses the one before it and the constant, so the plan holds 101 adds that use
    // Shared, and many instructions are both a user and an operand when it is torn down.
    for (int I = 0; I != 100; ++I)
      Prev = B.createAdd(Prev, Shared);
    A->setTerminator(Bb);
    VPBuilder(Bb).createNot(Prev);
    // The edges back to A and to the block itself form cycles, so destruction cannot count on an
    // order in which each block goes before its predecessors.
    Bb->setTerminator(A, Bb, def("c", I1));
    VPInstruction *Unused = VPBuilder(A, A->begin()).createNot(Def);
    A->eraseInstruction(Unused);
    // The live-out is one more user of the last add, this time one that is not an instruction in a
    // block.
    P->setLiveOutValue(std::make_unique<VPLiveOutValue>(0, Prev));
    P->computeDT();
    P->computePDT();
    P->computeVPLoopInfo();
  }
  EXPECT_EQ(Shared->getNumUsers(), 1u);
  EXPECT_EQ(Shared->users()[0], Kept);
  EXPECT_EQ(Def->getNumUsers(), 1u);
  // The erased instruction stays in the shared list, without operands.
  EXPECT_EQ(Unlinked.size(), 1u);
}

/// Builds and destroys plans in a context of its own.
void buildAndDestroyPlans(unsigned Rounds) {
  // An LLVMContext must not be used by two threads at once, so each thread has its own. In the
  // loop, the registry and the unlinked list are declared before the plan because they must
  // outlive it.
  LLVMContext Ctx;
  Module M("thread", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  for (unsigned R = 0; R != Rounds; ++R) {
    VPExternalValues Ext(&M);
    VPUnlinkedInstructions Unlinked;
    VPlanNonMasked P(Ext, Unlinked);
    VPConstant *One = P.getVPConstant(ConstantInt::get(I32, 1));
    // The unique name is requested with nothing but a prefix, no plan or context, so this is a
    // call the two threads make side by side.
    VPBasicBlock *Pre = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), &Ctx);
    P.insertAtBack(Pre);
    VPBasicBlock *H = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), &Ctx);
    P.insertAtBack(H);
    VPBasicBlock *Exit = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), &Ctx);
    P.insertAtBack(Exit);
    Exit->setTerminator();
    Pre->setTerminator(H);
    VPBuilder B(H);
    VPPHINode *IV = B.createPhiInstruction(I32);
    VPInstruction *Next = B.createAdd(IV, One);
    // The phi gets its incoming values only now because Next, which uses the phi, has to exist
    // first.
    IV->addIncoming(One, Pre);
    IV->addIncoming(Next, H);
    H->setTerminator(H, Exit, B.createCmpInst(CmpInst::ICMP_SLT, Next, One));
    VPLoopInfo &LI = P.computeVPLoopInfo();
    P.computePDT();
    // H is header and latch of a one-block loop, so the split happens inside the loop. The loop
    // info and the post-dominator tree are computed beforehand because they are passed in.
    VPBlockUtils::splitBlockEnd(H, &LI, P.getDT(), P.getPDT());
    std::string S;
    raw_string_ostream OS(S);
    P.print(OS);
  }
}

// Nothing is asserted: a problem would show as a crash or as a report from a thread checker. Both
// threads must be joined, since destroying a joinable std::thread ends the program.
TEST(VPlanThreads, TwoThreadsBuildAndDestroyPlans) {
  std::thread First(buildAndDestroyPlans, 50), Second(buildAndDestroyPlans, 50);
  First.join();
  Second.join();
}

// --- The printed form -----------------------------------------------------

/// A loop plan with the parts the printer shows: externals, phis, flags,
/// compares, weights, a loop ID, a trip count, unnamed values and an
/// unnamed block.
std::unique_ptr<VPlanNonMasked>
buildGoldenPlan(function_ref<VPValue *(StringRef, Type *)> Def, LLVMContext &Ctx,
                VPExternalValues &Ext, VPUnlinkedInstructions &Unlinked) {
  Type *I32 = Type::getInt32Ty(Ctx);
  Type *F32 = Type::getFloatTy(Ctx);
  Type *Ptr = PointerType::get(Ctx, 0);
  auto P = std::make_unique<VPlanNonMasked>(Ext, Unlinked);
  P->setName("golden");
  // External values come from the callback, so a caller can build the same plan on another
  // registry.
  VPValue *N = Def("n", I32);
  VPValue *A = Def("a", Ptr);
  auto *Pre = new VPBasicBlock("BB0", &Ctx);
  auto *H = new VPBasicBlock("BB1", &Ctx);
  auto *Exit = new VPBasicBlock("", &Ctx);
  for (VPBasicBlock *BB : {Pre, H, Exit})
    P->insertAtBack(BB);
  VPConstant *Zero = P->getVPConstant(ConstantInt::get(I32, 0));
  VPConstant *One = P->getVPConstant(ConstantInt::get(I32, 1));

  VPBuilder PreB(Pre);
  VPInstruction *Step =
      PreB.createInstruction(VPInstruction::InductionInitStep, I32, {One}, "step");
  Pre->setTerminator(H);
  Pre->setFrequency(1);

  VPBuilder B(H);
  VPPHINode *IV = B.createPhiInstruction(I32, "iv");
  VPPHINode *Sum = B.createPhiInstruction(F32);
  VPGEPInstruction *Addr = B.createGEP(F32, F32, A, {IV});
  Addr->setIsInBounds(true);
  VPLoadStoreInst *Load = B.createLoad(F32, Addr, nullptr, "x");
  VPInstruction *Acc = B.createInstruction(Instruction::FAdd, F32, {Sum, Load});
  Acc->setFastMathFlags(FastMathFlags::getFast());
  VPInstruction *Next = B.createAdd(IV, Step, "iv.next");
  Next->setHasNoSignedWrap(true);
  VPCmpInst *Cmp = B.createCmpInst(CmpInst::ICMP_SLT, Next, N, "cmp");
  IV->addIncoming(Zero, Pre);
  IV->addIncoming(Next, H);
  Sum->addIncoming(P->getVPConstant(ConstantFP::get(F32, 0.0)), Pre);
  Sum->addIncoming(Acc, H);
  H->setTerminator(H, Exit, Cmp);
  H->setFrequency(100);
  VPBranchInst *Latch = H->getTerminator();
  // Weights follow the successor order, H and then Exit. They agree with the frequencies: of 100
  // runs of H, 99 branch back and one leaves.
  Latch->setBranchWeights(MDBuilder(Ctx).createBranchWeights(99, 1));
  MDNode *ID = MDNode::getDistinct(
      Ctx, {nullptr, MDNode::get(Ctx, MDString::get(Ctx, "llvm.loop.mustprogress"))});
  // A node cannot name itself while it is being created, so the first operand starts as null and
  // is replaced here. LLVM expects a loop ID to be distinct and to have itself as first operand.
  ID->replaceOperandWith(0, ID);
  Latch->setLoopMetadata(ID);

  VPBuilder ExitB(Exit);
  VPPHINode *Result = ExitB.createPhiInstruction(F32, "sum.lcssa");
  Result->addIncoming(Acc, H);
  ExitB.createStore(Result, A);
  Exit->setTerminator();
  Exit->setFrequency(1);

  VPExternalUse *Use = Ext.createVPExternalUseNoIR(F32);
  Use->addOperand(Result);
  P->setLiveInValue(std::make_unique<VPLiveInValue>(0, I32));
  P->setLiveOutValue(std::make_unique<VPLiveOutValue>(0, Result));

  VPLoop &L = *P->computeVPLoopInfo().getLoopFor(H);
  L.setTripCountInfo(TripCountInfo{0, 100, 0, true, false});
  // TC is a copy, so the estimate calculated on it reaches the loop only through the second
  // setTripCountInfo.
  TripCountInfo TC = L.getTripCountInfo();
  TC.calculateEstimatedTripCount();
  L.setTripCountInfo(TC);
  return P;
}

// A file that cannot be opened yields an empty string, so a missing fixture shows up as a text
// mismatch and not as an error about the file.
std::string readFile(const std::string &Path) {
  std::ifstream In(Path);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

TEST_F(VPlanPrinting, MatchesTheGoldenText) {
  auto Def = [this](StringRef Name, Type *Ty) -> VPValue * { return def(Name, Ty); };
  struct Row {
    const char *File;
    VPlanPrinter::Options Opts;
  } Rows[] = {{"vplan-loop.txt", {false, false}},
              {"vplan-loop-freq-liveinout.txt", {true, true}}};
  // One plan is printed three times, so printing must leave it unchanged, or the last comparison
  // with the first file would fail.
  auto P = buildGoldenPlan(Def, Ctx, Ext, Unlinked);
  for (const Row &R : Rows) {
    std::string S;
    raw_string_ostream OS(S);
    VPlanPrinter(OS, R.Opts).print(*P);
    EXPECT_EQ(S, readFile(std::string(ZEMYX_KT_FIXTURES_DIR) + "/" + R.File)) << S;
  }
  // The default options are off.
  std::string Default = text(*P);
  EXPECT_EQ(Default, readFile(std::string(ZEMYX_KT_FIXTURES_DIR) + "/vplan-loop.txt"));
}

TEST_F(VPlanPrinting, CyclicMetadataEnds) {
  auto P = makePlan();
  VPBasicBlock *H = block(*P, "H");
  H->setTerminator(H);
  // A loop ID that names itself, and two nodes that name each other.
  MDNode *A = MDNode::getDistinct(Ctx, {nullptr});
  MDNode *B = MDNode::getDistinct(Ctx, {A});
  // This closes the cycle from A to B and back to A. The printer writes the loop ID's reference to
  // itself as !self, but A and B have no such mark, so the nesting has to be cut off with "..." at
  // some depth.
  A->replaceOperandWith(0, B);
  MDNode *ID = MDNode::getDistinct(Ctx, {nullptr, A});
  ID->replaceOperandWith(0, ID);
  H->getTerminator()->setLoopMetadata(ID);
  std::string S = text(*P);
  EXPECT_NE(S.find("!llvm.loop !{!self, !{!{!{!{!{!{!{!{...}}}}}}}}}"), std::string::npos)
      << S;
}

TEST_F(VPlanPrinting, IsTheSameForTheSamePlanBuiltTwice) {
  auto Def = [this](StringRef Name, Type *Ty) -> VPValue * { return def(Name, Ty); };
  std::string First = text(*buildGoldenPlan(Def, Ctx, Ext, Unlinked));
  VPExternalValues OtherExt(M.get());
  VPUnlinkedInstructions OtherUnlinked;
  // The arguments belong to no function, so this vector owns them. Holding them by unique_ptr
  // keeps their addresses stable while the vector grows, which matters because the registry was
  // given raw pointers.
  std::vector<std::unique_ptr<Argument>> Args;
  auto OtherDef = [&](StringRef Name, Type *Ty) -> VPValue * {
    Args.push_back(std::make_unique<Argument>(Ty, Name));
    return OtherExt.getVPExternalDef(Args.back().get());
  };
  std::string Second =
      text(*buildGoldenPlan(OtherDef, Ctx, OtherExt, OtherUnlinked));
  // The first registry holds both uses of the first build.
  EXPECT_NE(First.find("[0] float external-use float %vp.sum.lcssa"), std::string::npos);
  // An address in the text would differ from run to run and make the golden files useless.
  EXPECT_EQ(Second.find("0x"), std::string::npos);
  // Only the text from the first block onwards is compared, and what is printed ahead of it is
  // left out. Unnamed values and the unnamed block must come out alike too, so their printed names
  // may not depend on what was built earlier. If "BB0:" were missing, substr would throw rather
  // than compare two empty strings.
  EXPECT_EQ(First.substr(First.find("BB0:")), Second.substr(Second.find("BB0:")));
}

} // namespace
