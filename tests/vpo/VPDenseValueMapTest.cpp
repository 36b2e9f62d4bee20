//===- VPDenseValueMapTest.cpp - Tables indexed by plan value numbers -----===//
//
// The numbers a plan gives its instructions are only hints for the dense
// tables of the divergence and scalar/vector analyses and of plan copies:
// instructions numbered by another plan, numbers that collide and values
// that are no instructions must give the answers a plain map gives. The
// generated loops mix straight lane arithmetic, divergent diamonds, inner
// loops with lane-dependent exits and calls with SIMD variants; the same
// loop is imported twice, once with fresh numbers and once with numbers
// scrambled beforehand, and every answer is compared.
//
//===----------------------------------------------------------------------===//

#include "ImportedPlanSupport.h"
#include "PlanCopySupport.h"

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPDenseValueMap.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// `Groups` groups of lane arithmetic, a divergent diamond, an inner loop
/// whose exit depends on the lane, and a call with SIMD variants.
std::string generatedLoop(unsigned Groups) {
  std::string IR = R"(
declare i16 @llvm.vplan.laneid()
declare float @g(float) "vector-variants"="_ZGVbN4v_g,_ZGVbM4v_g,_ZGVdN8v_g,_ZGVdM8v_g"
define void @f(ptr %a, ptr %u, i64 %n) "target-features"="+avx2" {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %x0 = sext i16 %lane to i64
)";
  std::string Prev = "loop";
  for (unsigned G = 0; G < Groups; ++G) {
    std::string S = std::to_string(G), X = "%x" + S, Next = "%x" + std::to_string(G + 1);
    IR += "  %m" + S + " = mul i64 " + X + ", 3\n";
    IR += "  %p" + S + " = getelementptr float, ptr %a, i64 %m" + S + "\n";
    IR += "  %v" + S + " = load float, ptr %p" + S + "\n";
    IR += "  %q" + S + " = getelementptr float, ptr %a, i64 " + X + "\n";
    IR += "  %c" + S + " = call float @g(float %v" + S + ")\n";
    IR += "  store float %c" + S + ", ptr %q" + S + "\n";
    IR += "  %k" + S + " = load float, ptr %u\n";
    IR += "  %cc" + S + " = icmp eq i64 " + X + ", %n\n";
    IR += "  br i1 %cc" + S + ", label %t" + S + ", label %j" + S + "\n";
    IR += "t" + S + ":\n  %y" + S + " = add i64 " + X + ", 1\n  br label %j" + S + "\n";
    IR += "j" + S + ":\n  %z" + S + " = phi i64 [%y" + S + ", %t" + S + "], [" + X + ", %" + Prev +
          "]\n  br label %in" + S + "\n";
    IR += "in" + S + ":\n  %r" + S + " = phi i64 [0, %j" + S + "], [%rn" + S + ", %in" + S + "]\n";
    IR += "  %rn" + S + " = add nuw nsw i64 %r" + S + ", 1\n";
    IR += "  %ic" + S + " = icmp ult i64 %rn" + S + ", %x0\n";
    IR += "  br i1 %ic" + S + ", label %in" + S + ", label %out" + S + "\n";
    IR += "out" + S + ":\n  " + Next + " = add i64 %z" + S + ", %rn" + S + "\n";
    Prev = "out" + S;
  }
  IR += R"(  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";
  return IR;
}

/// One import of the loop with the analyses a plan copy needs.
struct GeneratedPlan : vpo_test::AnalysedPlan {
  /// `Scramble` numbers the instructions before any analysis does: in
  /// reverse order, alternately by two other plans, so numbers collide.
  GeneratedPlan(Module &M, bool Scramble) {
    importLoop(M, *M.getFunction("f"), /*OwnAssumptions=*/false);
    if (Scramble) {
      VPlanNonMasked Other1(*Externals, Unlinked), Other2(*Externals, Unlinked);
      std::vector<VPInstruction *> All = instructions();
      for (size_t K = All.size(); K-- > 0;)
        (K % 2 ? Other1 : Other2).getDenseNumber(*All[K]);
    }
    populate(M);
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
    Plan->computeDA();
  }
  std::vector<VPInstruction *> instructions() const { return instructionsOf(*Plan); }
  static std::vector<VPInstruction *> instructionsOf(VPlanVector &P) {
    std::vector<VPInstruction *> All;
    for (VPBasicBlock &BB : P)
      for (VPInstruction &I : BB)
        All.push_back(&I);
    return All;
  }
};

/// Kind, stride and period of every instruction of `P`, in plan order.
std::string shapesOf(VPlanVector &P) {
  auto &DA = *cast<DivergenceAnalysis>(P.getVPlanDA());
  std::string Out;
  for (VPInstruction *I : GeneratedPlan::instructionsOf(P)) {
    VPVectorShape S = DA.getVectorShape(*I);
    Out += std::to_string(S.getShapeKind());
    Out += '/';
    Out += std::to_string(S.getPeriod());
    if (std::optional<int64_t> St = S.getConstantStride()) {
      Out += '/';
      Out += std::to_string(*St);
    }
    Out += DA.hasVectorShape(*I) ? "+ " : "- ";
  }
  return Out;
}

/// The loop post-order and, for every branch, its join blocks and divergent
/// loop exits, as block indices in plan order; counts the branches with
/// joins and those with divergent exits.
std::string joinsOf(VPlanVector &P, unsigned &Joining, unsigned &Exiting) {
  Joining = Exiting = 0;
  DenseMap<const VPBasicBlock *, unsigned> Index;
  for (VPBasicBlock &BB : P)
    Index.try_emplace(&BB, Index.size());
  SyncDependenceAnalysisImpl SDA(*P.getDT(), *P.getPDT(), *P.getVPLoopInfo());
  std::string Out;
  for (const VPBasicBlock *BB : SDA.getLoopPostOrder())
    Out += std::to_string(Index.lookup(BB)) + ",";
  auto Sorted = [&](const SmallPtrSetImpl<const VPBasicBlock *> &Set) {
    std::vector<unsigned> Ids;
    for (const VPBasicBlock *BB : Set)
      Ids.push_back(Index.lookup(BB));
    llvm::sort(Ids);
    std::string Text;
    for (unsigned Id : Ids)
      Text += std::to_string(Id) + ",";
    return Text;
  };
  for (VPBasicBlock &BB : P)
    if (const VPInstruction *Term = BB.getTerminator()) {
      const ControlDivergenceDesc &Desc = SDA.getJoinBlocks(*Term);
      Joining += !Desc.JoinDivBlocks.empty();
      Exiting += !Desc.LoopDivBlocks.empty();
      Out += " " + std::to_string(Index.lookup(&BB)) + ":" + Sorted(Desc.JoinDivBlocks) + "/" +
             Sorted(Desc.LoopDivBlocks);
    }
  return Out;
}

/// The three records and the sets of the scalar/vector analysis, per
/// instruction in plan order.
std::string svaOf(VPlanVector &P, unsigned VF) {
  CallVecDecisions(P).runForVF(VF, nullptr, nullptr);
  P.runSVA(VF);
  ScalVecAnalysisBase &SVA = *P.getVPlanSVA();
  std::string Out;
  for (VPInstruction *I : GeneratedPlan::instructionsOf(P)) {
    const ScalVecAnalysisBase::VPInstSVABits *R = SVA.getInstructionBits(I);
    if (!R) {
      Out += "none ";
      continue;
    }
    Out += std::to_string(R->InstBits.getRaw());
    Out += std::to_string(R->RetValBits.getRaw());
    for (SVABits B : R->OperandBits)
      Out += std::to_string(B.getRaw());
    Out += SVA.instWillBeSerialized(I) ? "s" : "";
    Out += SVA.instNeedsBroadcast(I) ? "b " : " ";
  }
  return Out;
}

class DenseNumbers : public ::testing::Test {
protected:
  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(generatedLoop(300), Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
  }
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
};

TEST_F(DenseNumbers, ScrambledNumbersGiveTheSameShapesCodeFormsAndCopies) {
  GeneratedPlan Fresh(*M, /*Scramble=*/false), Scrambled(*M, /*Scramble=*/true);
  ASSERT_GT(Fresh.instructions().size(), 4000u);
  std::string Shapes = shapesOf(*Fresh.Plan);
  EXPECT_EQ(Shapes, shapesOf(*Scrambled.Plan));
  unsigned Joining, Exiting, Unused;
  std::string Joins = joinsOf(*Fresh.Plan, Joining, Exiting);
  EXPECT_EQ(Joins, joinsOf(*Scrambled.Plan, Unused, Unused));
  // Every diamond joins and every inner loop has a divergent exit.
  EXPECT_GE(Joining, 300u);
  EXPECT_GE(Exiting, 300u);
  // Lane-dependent shapes exist, so the comparison is not over uniforms.
  EXPECT_NE(Shapes.find("4/1"), std::string::npos);
  EXPECT_NE(Shapes.find("3/1/4"), std::string::npos);
  for (unsigned VF : {4u, 8u, 16u})
    EXPECT_EQ(svaOf(*Fresh.Plan, VF), svaOf(*Scrambled.Plan, VF)) << "VF " << VF;

  // Copies with the shapes copied and recomputed, from either original.
  for (auto Kind : {VPlanVector::CloneDA, VPlanVector::RecomputeDA}) {
    std::unique_ptr<VPlanVector> A = Fresh.Plan->clone(*Fresh.Factory, Kind);
    std::unique_ptr<VPlanVector> B = Scrambled.Plan->clone(*Scrambled.Factory, Kind);
    std::string CopyShapes = shapesOf(*A);
    EXPECT_EQ(CopyShapes, shapesOf(*B)) << "update-da " << Kind;
    EXPECT_EQ(svaOf(*A, 8), svaOf(*B, 8)) << "update-da " << Kind;
    EXPECT_EQ(svaOf(*A, 8), svaOf(*Fresh.Plan, 8)) << "update-da " << Kind;
    // Recomputed on a copy: the original's shapes, periods included.
    if (Kind == VPlanVector::RecomputeDA) {
      EXPECT_EQ(CopyShapes, Shapes);
    }
  }
}

// The one-walk copy against the block-by-block copy and its remapping pass,
// over fresh and colliding numbers: operands, phi blocks and every user
// list in the same order. Copies carry their originals' numbers where those
// are the plan's own, and numbers stay unique in the copy.
TEST_F(DenseNumbers, PlanCopiesComeOutAsBlockCopiesUseForUse) {
  for (bool Scramble : {false, true}) {
    SCOPED_TRACE(Scramble ? "scrambled" : "fresh");
    GeneratedPlan P(*M, Scramble);
    std::string Expected = vpo_test::describeUses(*vpo_test::copyBlockByBlock(*P.Plan));
    for (auto Kind : {VPlanVector::CloneDA, VPlanVector::RecomputeDA, VPlanVector::NoDA}) {
      std::unique_ptr<VPlanVector> Copy = P.Plan->clone(*P.Factory, Kind);
      EXPECT_EQ(vpo_test::describeUses(*Copy), Expected) << "update-da " << Kind;
      std::vector<VPInstruction *> Old = P.instructions();
      std::vector<VPInstruction *> New = GeneratedPlan::instructionsOf(*Copy);
      ASSERT_EQ(Old.size(), New.size());
      DenseMap<unsigned, const VPInstruction *> Holder;
      for (size_t K = 0; K != New.size(); ++K) {
        unsigned N = Copy->getDenseNumber(*New[K]);
        if (!Scramble) {
          EXPECT_EQ(N, Old[K]->getDenseNumber()) << New[K]->getName().str();
        }
        EXPECT_TRUE(Holder.try_emplace(N, New[K]).second)
            << "number " << N << " given twice, to " << New[K]->getName().str();
      }
      // An instruction made in the copy gets a number of its own.
      VPBasicBlock &Last = Copy->back();
      VPValue *One = Copy->getVPConstant(APInt(64, 1));
      VPInstruction *Made = new VPInstruction(Instruction::Add, One->getType(), {One, One});
      Last.insert(Last.begin(), Made);
      EXPECT_FALSE(Holder.count(Copy->getDenseNumber(*Made)));
    }
  }
}

TEST_F(DenseNumbers, CopiedShapesEqualRecomputedOnesButForPeriods) {
  GeneratedPlan P(*M, /*Scramble=*/false);
  std::unique_ptr<VPlanVector> Copied = P.Plan->clone(*P.Factory, VPlanVector::CloneDA);
  std::unique_ptr<VPlanVector> Recomputed = P.Plan->clone(*P.Factory, VPlanVector::RecomputeDA);
  auto &C = *cast<DivergenceAnalysis>(Copied->getVPlanDA());
  auto &R = *cast<DivergenceAnalysis>(Recomputed->getVPlanDA());
  std::vector<VPInstruction *> CI = GeneratedPlan::instructionsOf(*Copied);
  std::vector<VPInstruction *> RI = GeneratedPlan::instructionsOf(*Recomputed);
  ASSERT_EQ(CI.size(), RI.size());
  for (size_t K = 0; K != CI.size(); ++K) {
    VPVectorShape A = C.getVectorShape(*CI[K]), B = R.getVectorShape(*RI[K]);
    EXPECT_EQ(A.getShapeKind(), B.getShapeKind()) << CI[K]->getName().str();
    EXPECT_EQ(A.getConstantStride(), B.getConstantStride()) << CI[K]->getName().str();
    EXPECT_EQ(C.hasVectorShape(*CI[K]), R.hasVectorShape(*RI[K])) << CI[K]->getName().str();
  }
}

/// Every block of `P` has a number below the plan's bound that no other
/// block has; the plan's trees equal fresh ones and find each block's own
/// node under its number.
void expectNumbersAndTrees(VPlan &P, const std::string &After) {
  SCOPED_TRACE(After);
  std::vector<const VPBasicBlock *> Holder(P.getMaxBlockNumber());
  for (VPBasicBlock &BB : P) {
    unsigned N = BB.getNumber();
    ASSERT_LT(N, P.getMaxBlockNumber()) << BB.getName().str();
    EXPECT_EQ(Holder[N], nullptr) << "number " << N << " given twice";
    Holder[N] = &BB;
  }
  VPDominatorTree FreshDT;
  FreshDT.recalculate(P);
  VPPostDominatorTree FreshPDT;
  FreshPDT.recalculate(P);
  EXPECT_FALSE(P.getDT()->compare(FreshDT));
  EXPECT_FALSE(P.getPDT()->compare(FreshPDT));
  for (VPBasicBlock &BB : P) {
    for (const VPDomTreeBase *T : {static_cast<const VPDomTreeBase *>(P.getDT()),
                                   static_cast<const VPDomTreeBase *>(&FreshDT)}) {
      if (const VPDomTreeNode *N = T->getNode(&BB)) {
        EXPECT_EQ(N->getBlock(), &BB);
      }
    }
    if (const VPDomTreeNode *N = P.getPDT()->getNode(&BB)) {
      EXPECT_EQ(N->getBlock(), &BB);
    }
    EXPECT_EQ(P.getDT()->getNode(&BB) != nullptr, FreshDT.getNode(&BB) != nullptr)
        << BB.getName().str();
  }
}

/// No number above the plan's blocks, and with `InListOrder` blocks
/// numbered 0, 1, ... down the list (an import places the preheader first
/// after making the loop's blocks).
void expectDense(const VPlan &P, const std::string &What, bool InListOrder) {
  EXPECT_EQ(P.getMaxBlockNumber(), P.size()) << What;
  unsigned Expected = 0;
  for (const VPBasicBlock &BB : P) {
    if (InListOrder) {
      EXPECT_EQ(BB.getNumber(), Expected) << What << ": " << BB.getName().str();
    }
    ++Expected;
  }
}

// Block numbers index the dominator trees' nodes and the divergence
// analysis' block tables: over an imported plan of diamonds and inner loops
// they stay unique through splits, inserted blocks (trees updated in place),
// blocks taken out or moved to another plan, copies and renumbering, and
// the trees stay those a fresh computation gives.
TEST_F(DenseNumbers, BlockNumbersStayUniqueAndTreesRightAcrossEdits) {
  GeneratedPlan P(*M, /*Scramble=*/false);
  VPlanVector &Plan = *P.Plan;
  expectDense(Plan, "import", /*InListOrder=*/false);
  expectNumbersAndTrees(Plan, "import");
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  VPDominatorTree *DT = Plan.getDT();
  VPPostDominatorTree *PDT = Plan.getPDT();
  std::vector<VPBasicBlock *> Forks;
  for (VPBasicBlock &BB : Plan)
    if (BB.getNumSuccessors() == 2)
      Forks.push_back(&BB);
  ASSERT_GE(Forks.size(), 600u);

  // Edits that keep the trees up to date themselves.
  const std::pair<const char *, std::function<void(VPBasicBlock *)>> InPlace[] = {
      {"splitBlockBegin", [&](VPBasicBlock *B) { VPBlockUtils::splitBlockBegin(B, LI, DT, PDT); }},
      {"splitBlockEnd", [&](VPBasicBlock *B) { VPBlockUtils::splitBlockEnd(B, LI, DT, PDT); }},
      {"splitEdge",
       [&](VPBasicBlock *B) {
         VPBlockUtils::splitEdge(B, B->getSuccessor(1), "edge", LI, DT, PDT);
       }},
      {"insertBlockAfter",
       [&](VPBasicBlock *B) {
         VPBlockUtils::insertBlockAfter(new VPBasicBlock("after", &Ctx),
                                        B->getSuccessor(0), LI, DT, PDT);
       }},
  };
  size_t K = 0;
  for (const auto &[Name, Edit] : InPlace) {
    // Early, middle and late blocks: new numbers lie above all the trees
    // have seen.
    for (size_t At : {K, Forks.size() / 2 + K, Forks.size() - 1 - K})
      Edit(Forks[At]);
    ++K;
    expectNumbersAndTrees(Plan, Name);
  }

  // A block taken out gives its number up for good: a later block does
  // not alias it in tables made before.
  auto *Loose = new VPBasicBlock("loose", &Ctx);
  Plan.insertAtBack(Loose);
  Loose->setTerminator();
  unsigned LooseNumber = Loose->getNumber();
  Plan.computeDT();
  Plan.computePDT();
  expectNumbersAndTrees(Plan, "an unreachable block added");
  Plan.getBlockList().remove(Loose);
  EXPECT_EQ(Loose->getNumber(), VPBasicBlock::NoNumber);
  Plan.computePDT();
  expectNumbersAndTrees(Plan, "the block taken out");

  // Moved into another plan and back: a number of the plan it is in.
  VPlanNonMasked Other(*P.Externals, P.Unlinked);
  Other.insertAtBack(new VPBasicBlock("first", &Ctx));
  Other.insertAtBack(Loose);
  EXPECT_EQ(Loose->getNumber(), 1u);
  Plan.getBlockList().splice(Plan.end(), Other.getBlockList(), Loose->getIterator());
  EXPECT_GT(Loose->getNumber(), LooseNumber);
  EXPECT_EQ(Loose->getNumber(), Plan.getMaxBlockNumber() - 1);
  Plan.computeDT();
  Plan.computePDT();
  expectNumbersAndTrees(Plan, "a block moved in from another plan");
  Plan.getBlockList().remove(Loose);
  delete Loose;
  Plan.computePDT();

  // Renumbering: dense again; the held trees follow without a recompute.
  unsigned Epoch = Plan.getBlockNumberEpoch();
  ASSERT_GT(Plan.getMaxBlockNumber(), Plan.size());
  Plan.renumberBlocks();
  EXPECT_NE(Plan.getBlockNumberEpoch(), Epoch);
  expectDense(Plan, "renumbered", /*InListOrder=*/true);
  expectNumbersAndTrees(Plan, "renumbered");
  VPBlockUtils::splitBlockEnd(Forks[1], LI, DT, PDT);
  expectNumbersAndTrees(Plan, "a split after renumbering");

  // Copies number their blocks densely, in list order (the original is no
  // longer dense after the split); the original keeps its numbers.
  std::vector<unsigned> Before;
  for (VPBasicBlock &BB : Plan)
    Before.push_back(BB.getNumber());
  for (auto Kind : {VPlanVector::CloneDA, VPlanVector::RecomputeDA, VPlanVector::NoDA}) {
    std::unique_ptr<VPlanVector> Copy = Plan.clone(*P.Factory, Kind);
    std::string What = "copy, update-da " + std::to_string(Kind);
    expectDense(*Copy, What, /*InListOrder=*/true);
    if (!Copy->getDT() || !Copy->getDT()->isValid())
      Copy->computeDT();
    if (!Copy->getPDT() || !Copy->getPDT()->isValid())
      Copy->computePDT();
    expectNumbersAndTrees(*Copy, What);
  }
  std::vector<unsigned> After;
  for (VPBasicBlock &BB : Plan)
    After.push_back(BB.getNumber());
  EXPECT_EQ(Before, After);
}

// The table against a plain map, under random inserts, erasures, lookups,
// plan changes and clears, over instructions with own, foreign, colliding
// and no numbers, and values that are no instructions.
TEST_F(DenseNumbers, TableAnswersAsAPlainMap) {
  GeneratedPlan P(*M, /*Scramble=*/false);
  std::vector<const VPValue *> Keys;
  for (VPInstruction *I : P.instructions())
    Keys.push_back(I);
  // Without numbers yet: half of them get numbers of a second plan first.
  VPlanNonMasked Other(*P.Externals, P.Unlinked);
  std::vector<std::unique_ptr<VPInstruction>> Loose;
  for (unsigned K = 0; K < 64; ++K) {
    Loose.push_back(std::make_unique<VPInstruction>(Instruction::Add, Type::getInt64Ty(Ctx),
                                                    ArrayRef<VPValue *>()));
    if (K % 2)
      Other.getDenseNumber(*Loose.back());
    Keys.push_back(Loose.back().get());
  }
  for (VPBasicBlock &BB : *P.Plan)
    Keys.push_back(&BB);
  Keys.push_back(P.Plan->getVPConstant(APInt(64, 7)));

  std::mt19937 Rng(81);
  VPDenseValueMap<unsigned> Table;
  DenseMap<const VPValue *, unsigned> Plain;
  const VPlan *Plans[] = {nullptr, P.Plan.get(), &Other};
  for (unsigned Step = 0; Step < 200000; ++Step) {
    const VPValue *K = Keys[Rng() % Keys.size()];
    switch (Rng() % 16) {
    case 0:
      if (Rng() % 64 == 0) {
        Table.setPlan(Plans[Rng() % 3]);
        Table.reserveForPlan();
      }
      break;
    case 1:
      if (Rng() % 512 == 0) {
        Table.clear();
        Plain.clear();
      }
      break;
    case 2:
    case 3:
      ASSERT_EQ(Table.erase(K), Plain.erase(K) != 0) << "step " << Step;
      break;
    case 4:
    case 5:
    case 6:
    case 7: {
      unsigned V = Rng();
      auto [Slot, New] = Table.insert(K);
      ASSERT_EQ(New, !Plain.count(K)) << "step " << Step;
      *Slot = V;
      Plain[K] = V;
      break;
    }
    default: {
      const unsigned *Found = Table.find(K);
      auto It = Plain.find(K);
      ASSERT_EQ(Found != nullptr, It != Plain.end()) << "step " << Step;
      if (Found) {
        ASSERT_EQ(*Found, It->second) << "step " << Step;
      }
    }
    }
    ASSERT_EQ(Table.size(), Plain.size()) << "step " << Step;
  }
  size_t Seen = 0;
  Table.forEach([&](const VPValue *K, unsigned V, unsigned Slot) {
    ++Seen;
    EXPECT_EQ(Plain.lookup(K), V);
    if (Slot) {
      EXPECT_EQ(Table.findInSlot(Slot, K), Table.find(K));
    }
  });
  EXPECT_EQ(Seen, Plain.size());
}

} // namespace
