// Divergence analysis and sync dependence on imported SIMD loops: the join
// blocks of divergent branches, the shape tables, the marking and update
// rules, incremental updates against a fresh computation, and the cases the
// printer cannot show (loop-closed form, the vector trip count, clones,
// plans without loops, unreachable blocks), and the strides that loads and
// stores of the loop optimiser's IR take from their memory references.

#include "WRegionTestSupport.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanSyncDependenceAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "DDRefUtils.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "RegDDRef.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace llvm;
using namespace llvm::vpo;
using wregion_test::fatalReason;

namespace {

using Kind = VPVectorShape::ShapeKind;

constexpr const char *IR = R"(
declare i16 @llvm.vplan.laneid()

define void @diamond(ptr %a, i64 %n, i64 %x, i64 %y) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %two = mul i64 %l, 2
  %p = getelementptr i32, ptr %a, i64 %two
  %v = load i32, ptr %p
  %cond = icmp eq i64 %l, %x
  %ucond = icmp eq i64 %x, %y
  br i1 %cond, label %then, label %merge
then:
  %t = add i64 %l, %x
  br i1 %ucond, label %then2, label %merge
then2:
  br label %merge
merge:
  %m = phi i64 [%t, %then], [%x, %loop], [%y, %then2]
  %s = select i1 %ucond, i64 %two, i64 %l
  %q = getelementptr i32, ptr %a, i64 %m
  store i32 %v, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @inner_exit(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %after2]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  br label %inner
inner:
  %j = phi i64 [0, %loop], [%j.next, %inner]
  %j.next = add nuw nsw i64 %j, 1
  %ic = icmp ult i64 %j.next, %l
  br i1 %ic, label %inner, label %after
after:
  %j.out = phi i64 [%j.next, %inner]
  %j.use = add i64 %j.next, 1
  br label %after2
after2:
  %j.late = add i64 %j.next, 2
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @late_branch(i64 %n, i64 %x, i64 %y) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %merge]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %uc = icmp eq i64 %x, %y
  br i1 %uc, label %then, label %merge
then:
  br label %merge
merge:
  %m = phi i64 [%x, %then], [%y, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @region_exit(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %l
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

declare i64 @uniform_ret(i64) "opencl-vec-uniform-return"

define void @call_uniform(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %ur = call i64 @uniform_ret(i64 %l)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

/// One imported loop with its plan, trees and a computed analysis.
struct ImportedLoop {
  LLVMContext &Ctx;
  Module &M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;

  ImportedLoop(Module &M, StringRef Name, unsigned VF = 16)
      : Ctx(M.getContext()), M(M) {
    Function &F = *M.getFunction(Name);
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    Externals = std::make_unique<VPExternalValues>(&M);
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *LI->begin(),
                                                    LI.get(), nullptr);
    Builder->buildCFG();
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
    Plan->computeDA();
  }
  ~ImportedLoop() {
    Builder.reset();
    Plan.reset();
  }
  DivergenceAnalysis &da() { return *cast<DivergenceAnalysis>(Plan->getVPlanDA()); }
  VPInstruction *value(StringRef Name) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name)
          return &I;
    ADD_FAILURE() << "no value " << Name.str();
    return nullptr;
  }
  VPBasicBlock *block(StringRef OrigName) {
    for (VPBasicBlock &BB : *Plan)
      if (BB.getOriginalBB() && BB.getOriginalBB()->getName() == OrigName)
        return &BB;
    ADD_FAILURE() << "no block " << OrigName.str();
    return nullptr;
  }
  /// Kind and constant stride of every instruction, in plan order.
  std::string shapes(const DivergenceAnalysis &DA) {
    std::string Out;
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB) {
        VPVectorShape S = DA.getVectorShape(I);
        Out += I.getName().str() + ":" + std::to_string(S.getShapeKind());
        if (std::optional<int64_t> St = S.getConstantStride()) {
          Out += "/";
          Out += std::to_string(*St);
        }
        Out += " ";
      }
    return Out;
  }
  /// A fresh analysis of the plan as it is now.
  DivergenceAnalysis &freshAnalysis() {
    Fresh = std::make_unique<DivergenceAnalysis>(da().getLargestVF());
    Plan->computeDT();
    Plan->computePDT();
    VPLoopInfo &PLI = Plan->computeVPLoopInfo();
    Fresh->compute(Plan.get(), *PLI.begin(), &PLI, nullptr, *Plan->getDT(),
                   *Plan->getPDT(), false);
    return *Fresh;
  }
  std::unique_ptr<DivergenceAnalysis> Fresh;
};

struct Divergence : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
  }
};

// --- Sync dependence --------------------------------------------------------

TEST_F(Divergence, SyncDependenceJoinsDiamondsAndExitsLoopsAtTheirExits) {
  ImportedLoop L(*M, "diamond");
  VPlanNonMasked &P = *L.Plan;
  SyncDependenceAnalysisImpl SDA(*P.getDT(), *P.getPDT(), *P.getVPLoopInfo());
  // An unconditional branch: the one empty descriptor.
  const ControlDivergenceDesc &Empty =
      SDA.getJoinBlocks(*L.block("then2")->getTerminator());
  EXPECT_EQ(&Empty, &SyncDependenceAnalysisImpl::EmptyDivergenceDesc);

  // The diamond in the loop body joins at its merge block only.
  const VPInstruction &Br = *L.block("loop")->getTerminator();
  const ControlDivergenceDesc &Desc = SDA.getJoinBlocks(Br);
  EXPECT_EQ(Desc.JoinDivBlocks.size(), 1u);
  EXPECT_TRUE(Desc.JoinDivBlocks.contains(L.block("merge")));
  EXPECT_TRUE(Desc.LoopDivBlocks.empty());
  EXPECT_EQ(&SDA.getJoinBlocks(Br), &Desc);
  // The nested branch joins at the merge too.
  const ControlDivergenceDesc &Nested =
      SDA.getJoinBlocks(*L.block("then")->getTerminator());
  EXPECT_TRUE(Nested.JoinDivBlocks.contains(L.block("merge")));
  EXPECT_TRUE(Nested.LoopDivBlocks.empty());
}

TEST_F(Divergence, SyncDependenceADivergentLatchExitsTheLoopWithoutInnerJoins) {
  ImportedLoop L(*M, "inner_exit");
  VPlanNonMasked &P = *L.Plan;
  SyncDependenceAnalysisImpl SDA(*P.getDT(), *P.getPDT(), *P.getVPLoopInfo());
  const ControlDivergenceDesc &Desc =
      SDA.getJoinBlocks(*L.block("inner")->getTerminator());
  EXPECT_TRUE(Desc.LoopDivBlocks.contains(L.block("after")));
  const VPLoop *Inner = P.getVPLoopInfo()->getLoopFor(L.block("inner"));
  for (const VPBasicBlock *J : Desc.JoinDivBlocks)
    EXPECT_FALSE(Inner->contains(J)) << J->getName().str();
}

TEST_F(Divergence, SyncDependencePostOrderPutsExitsThenTheHeaderThenTheLoop) {
  for (StringRef Fn : {"diamond", "inner_exit"}) {
    ImportedLoop L(*M, Fn);
    VPlanNonMasked &P = *L.Plan;
    SyncDependenceAnalysisImpl SDA(*P.getDT(), *P.getPDT(), *P.getVPLoopInfo());
    for (VPBasicBlock &BB : P)
      EXPECT_GE(SDA.getPosition(&BB), 0) << BB.getName().str();
    for (const VPLoop *Loop : P.getVPLoopInfo()->getLoopsInPreorder()) {
      int H = SDA.getPosition(Loop->getHeader());
      for (const VPBasicBlock *BB : Loop->blocks())
        if (BB != Loop->getHeader()) {
          EXPECT_GT(SDA.getPosition(BB), H) << Fn.str() << " " << BB->getName().str();
        }
      SmallVector<VPBasicBlock *, 4> Exits;
      Loop->getExitBlocks(Exits);
      for (const VPBasicBlock *X : Exits)
        EXPECT_LT(SDA.getPosition(X), H) << Fn.str() << " " << X->getName().str();
    }
  }
}

TEST_F(Divergence, LoopAndBlockAnswersHoldAfterTheWalkAndFollowLaterLoopEdits) {
  // The walk answers loop questions from the sync dependence analysis'
  // block table and keeps its block marks in a table of its own: both must
  // agree with the loop info, and the marks must outlive the walk.
  ImportedLoop L(*M, "inner_exit");
  VPlanNonMasked &P = *L.Plan;
  VPLoopInfo &PLI = *P.getVPLoopInfo();
  SyncDependenceAnalysisImpl SDA(*P.getDT(), *P.getPDT(), PLI);
  for (VPBasicBlock &BB : P)
    EXPECT_EQ(SDA.getLoopFor(&BB), PLI.getLoopFor(&BB)) << BB.getName().str();

  DivergenceAnalysis &DA = L.da();
  VPBasicBlock *After = L.block("after"), *After2 = L.block("after2");
  EXPECT_TRUE(DA.isJoinDivergent(*After));
  EXPECT_TRUE(DA.isDivergentLoopExit(*After));
  EXPECT_FALSE(DA.isDivergentLoopExit(*After2));
  EXPECT_FALSE(DA.isJoinDivergent(*L.block("loop")));
  EXPECT_TRUE(DA.isDivergentLoop(PLI.getLoopFor(L.block("inner"))));
  EXPECT_TRUE(DA.isTemporalDivergent(*After2, *L.value("j.next")));

  // Once the walk is over the loop info answers: a block it now places in
  // the inner loop sees the inner loop's values as they are.
  VPLoop *Inner = PLI.getLoopFor(L.block("inner"));
  PLI.changeLoopFor(After2, Inner);
  Inner->addBlockEntry(After2);
  EXPECT_FALSE(DA.isTemporalDivergent(*After2, *L.value("j.next")));
  Inner->removeBlockFromLoop(After2);
  PLI.changeLoopFor(After2, Inner->getParentLoop());
  EXPECT_TRUE(DA.isTemporalDivergent(*After2, *L.value("j.next")));

  // A diamond's merge is join-divergent, the blocks around it are not. The
  // marks stay with the blocks when the merge moves to the end of the plan
  // (keeping its number), when the plan then renumbers (it takes the last
  // number), and when it leaves the plan and comes back with a new one.
  ImportedLoop D(*M, "diamond");
  VPBasicBlock *Merge = D.block("merge");
  auto ExpectOnlyMergeJoins = [&](const char *When) {
    for (VPBasicBlock &BB : *D.Plan)
      EXPECT_EQ(D.da().isJoinDivergent(BB), &BB == Merge) << When << " " << BB.getName().str();
  };
  ExpectOnlyMergeJoins("after the walk");
  unsigned OldNumber = Merge->getNumber();
  auto &Blocks = D.Plan->getBlockList();
  Blocks.splice(Blocks.end(), Blocks, Merge->getIterator());
  EXPECT_EQ(Merge->getNumber(), OldNumber);
  ExpectOnlyMergeJoins("moved to the end");
  D.Plan->renumberBlocks();
  EXPECT_NE(Merge->getNumber(), OldNumber);
  ExpectOnlyMergeJoins("renumbered");
  OldNumber = Merge->getNumber();
  Blocks.remove(Merge);
  Blocks.push_back(Merge);
  EXPECT_NE(Merge->getNumber(), OldNumber);
  ExpectOnlyMergeJoins("back with a new number");
}

// --- Tables -----------------------------------------------------------------

std::string table(const ShapeTables::Row *T) {
  std::ostringstream OS;
  for (unsigned R = 0; R < 10; ++R) {
    for (unsigned C = 0; C < 10; ++C)
      OS << (C ? " " : "") << unsigned(T[R][C]);
    OS << "\n";
  }
  return OS.str();
}

TEST(DivergenceTables, TheFiveConversionTablesHoldTheirRows) {
  const char *Arith6to9 = "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
                          "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n";
  EXPECT_EQ(table(ShapeTables::MulConversion),
            std::string("0 4 3 3 4 9 0 0 0 0\n4 4 4 4 4 9 0 0 0 0\n"
                        "3 4 4 4 4 9 0 0 0 0\n3 4 4 4 4 9 0 0 0 0\n"
                        "4 4 4 4 4 9 0 0 0 0\n9 9 9 9 9 9 0 0 0 0\n") +
                Arith6to9);
  EXPECT_EQ(table(ShapeTables::AddConversion),
            std::string("0 4 2 3 4 9 0 0 0 0\n4 4 4 4 4 9 0 0 0 0\n"
                        "2 4 3 3 4 9 0 0 0 0\n3 4 3 3 4 9 0 0 0 0\n"
                        "4 4 4 4 4 9 0 0 0 0\n9 9 9 9 9 9 0 0 0 0\n") +
                Arith6to9);
  EXPECT_EQ(table(ShapeTables::SubConversion),
            std::string("0 4 3 4 4 9 0 0 0 0\n4 4 4 4 4 9 0 0 0 0\n"
                        "2 4 4 4 4 9 0 0 0 0\n3 4 4 4 4 9 0 0 0 0\n"
                        "4 4 4 4 4 9 0 0 0 0\n9 9 9 9 9 9 0 0 0 0\n") +
                Arith6to9);
  EXPECT_EQ(table(ShapeTables::SelectConversion),
            "0 4 3 3 4 9 9 9 9 9\n4 4 4 4 4 9 9 9 9 9\n3 4 2 3 4 9 9 9 9 9\n"
            "3 4 3 3 4 9 9 9 9 9\n4 4 4 4 4 9 9 9 9 9\n9 9 9 9 9 5 6 7 8 9\n"
            "9 9 9 9 9 6 6 7 8 9\n9 9 9 9 9 7 7 7 8 9\n9 9 9 9 9 8 8 8 8 9\n"
            "9 9 9 9 9 9 9 9 9 9\n");
  EXPECT_EQ(table(ShapeTables::GepConversion),
            "0 1 3 3 4 9 0 0 0 0\n4 4 4 4 4 9 0 0 0 0\n3 4 4 4 4 9 0 0 0 0\n"
            "3 4 4 4 4 9 0 0 0 0\n4 4 4 4 4 9 0 0 0 0\n5 7 6 7 7 9 0 0 0 0\n"
            "6 7 6 7 7 9 0 0 0 0\n7 7 7 7 7 9 0 0 0 0\n8 8 8 8 8 9 0 0 0 0\n"
            "9 9 9 9 9 9 0 0 0 0\n");
}

// --- Marks and stored shapes ------------------------------------------------

TEST_F(Divergence, MarkDivergentKeepsStridedKindsAndRandomisesTheRest) {
  ImportedLoop L(*M, "diamond");
  DivergenceAnalysis &DA = L.da();
  VPValue *V = L.value("t");
  VPValue *C4 = DA.getConstantInt(4);
  struct Row {
    VPVectorShape Before;
    Kind After;
    std::optional<int64_t> Stride;
  } Rows[] = {
      {VPVectorShape(VPVectorShape::Strided, C4), VPVectorShape::Strided, 4},
      {VPVectorShape(VPVectorShape::UnitStride, DA.getConstantInt(1)),
       VPVectorShape::UnitStride, 1},
      {VPVectorShape(VPVectorShape::SOAUnitStride, C4), VPVectorShape::SOAUnitStride, 4},
      {VPVectorShape(VPVectorShape::Periodic, nullptr, 4), VPVectorShape::Random, {}},
      {VPVectorShape(VPVectorShape::SOARandom), VPVectorShape::SOARandom, {}},
      {DA.getUniformVectorShape(), VPVectorShape::Random, {}},
  };
  for (const Row &R : Rows) {
    DA.updateVectorShape(V, VPVectorShape(VPVectorShape::SOAConverted));
    DA.updateVectorShape(V, R.Before);
    DA.markDivergent(*V);
    EXPECT_EQ(DA.getVectorShape(*V).getShapeKind(), R.After) << R.Before.getShapeKind();
    EXPECT_EQ(DA.getVectorShape(*V).getConstantStride(), R.Stride);
  }
  DA.markUniform(*V);
  EXPECT_FALSE(DA.isDivergent(*V));
  EXPECT_EQ(DA.getVectorShape(*V).getConstantStride(), 0);
}

TEST_F(Divergence, UpdateVectorShapeStoresOnlyRealChanges) {
  ImportedLoop L(*M, "diamond");
  DivergenceAnalysis &DA = L.da();
  VPValue *V = L.value("t");
  auto S = [&](Kind K, std::optional<int64_t> St = {}, unsigned P = 1) {
    return VPVectorShape(K, St ? DA.getConstantInt(*St) : nullptr, P);
  };
  struct Row {
    VPVectorShape From, To;
    bool Stored;
    std::optional<int64_t> StrideAfter;
  } Rows[] = {
      {S(VPVectorShape::Random), S(VPVectorShape::Random), false, {}},
      {S(VPVectorShape::Strided, 4), S(VPVectorShape::Strided, 8), true, 8},
      // Losing the stride is a change (a kept 4 would be a wrong stride);
      // gaining one is not.
      {S(VPVectorShape::Strided, 4), S(VPVectorShape::Strided), true, {}},
      {S(VPVectorShape::Strided), S(VPVectorShape::Strided, 4), false, {}},
      {S(VPVectorShape::Strided, 4), S(VPVectorShape::Strided, 4), false, 4},
      {S(VPVectorShape::SOAStrided, 4), S(VPVectorShape::SOAStrided, 8), false, 4},
      {S(VPVectorShape::Periodic, {}, 4), S(VPVectorShape::Periodic, {}, 8), false, {}},
      {S(VPVectorShape::Uniform, 0), S(VPVectorShape::UnitStride, 1), true, 1},
  };
  for (const Row &R : Rows) {
    DA.updateVectorShape(V, S(VPVectorShape::SOAConverted));
    ASSERT_TRUE(DA.updateVectorShape(V, R.From));
    EXPECT_EQ(DA.updateVectorShape(V, R.To), R.Stored)
        << R.From.getShapeKind() << " -> " << R.To.getShapeKind();
    EXPECT_EQ(DA.getVectorShape(*V).getConstantStride(), R.StrideAfter);
  }
  // A value never computed is Undefined, and that counts as divergent.
  VPInstruction *Fresh = L.Plan->front().getTerminator();
  DivergenceAnalysis Empty(4);
  EXPECT_TRUE(Empty.getVectorShape(*Fresh).isUndefined());
  EXPECT_TRUE(Empty.isDivergent(*Fresh));
  EXPECT_FALSE(Empty.updateVectorShape(Fresh, VPVectorShape(VPVectorShape::Undefined)));
}

TEST_F(Divergence, UnitStrideAccessesNeedPaddingFreeElementsOfThePointerStride) {
  ImportedLoop L(*M, "diamond");
  DivergenceAnalysis &DA = L.da();
  auto *Load = cast<VPLoadStoreInst>(L.value("v"));
  VPValue *Ptr = Load->getPointerOperand();
  Type *I32 = Type::getInt32Ty(Ctx), *FP80 = Type::getX86_FP80Ty(Ctx);
  struct Row {
    VPVectorShape Shape;
    Type *AccessTy;
    bool Unit, Reversed;
  } Rows[] = {
      {DA.getStridedVectorShape(4), I32, true, false},
      {DA.getStridedVectorShape(-4), I32, true, true},
      {DA.getStridedVectorShape(8), I32, false, false},
      {VPVectorShape(VPVectorShape::UnitStride, DA.getConstantInt(1)), I32, false, false},
      {DA.getStridedVectorShape(16), FP80, false, false},
      {VPVectorShape(VPVectorShape::SOAUnitStride, DA.getConstantInt(4)), I32, true, false},
      {VPVectorShape(VPVectorShape::Strided), I32, false, false},
  };
  for (const Row &R : Rows) {
    DA.updateVectorShape(Ptr, VPVectorShape(VPVectorShape::SOAConverted));
    DA.updateVectorShape(Ptr, R.Shape);
    bool Reversed = true;
    EXPECT_EQ(DA.isUnitStridePtr(Ptr, R.AccessTy, Reversed), R.Unit)
        << R.Shape.getShapeKind();
    EXPECT_EQ(Reversed, R.Reversed);
  }
  // A reversed access is unit stride only while reverse access is allowed.
  DA.updateVectorShape(Ptr, DA.getUniformVectorShape());
  DA.updateVectorShape(Ptr, DA.getStridedVectorShape(-4));
  bool Reversed = false;
  EXPECT_TRUE(DA.isUnitStrideLoadStore(Load, Reversed));
  Load->setReverseAccessAllowed(false);
  EXPECT_FALSE(DA.isUnitStrideLoadStore(Load, Reversed));
  DA.updateVectorShape(Ptr, DA.getStridedVectorShape(4));
  EXPECT_TRUE(DA.isUnitStrideLoadStore(Load, Reversed));
}

// Loop-optimiser plans address with subscripts: the dimension's byte
// stride scales the index stride only when it is a whole number of
// elements; any other stride (a 5-byte stride over i32 would otherwise read
// as unit stride), a variable stride or a varying lower bound is Random.
TEST_F(Divergence, SubscriptsScaleTheIndexStrideOnlyByWholeElements) {
  ImportedLoop L(*M, "diamond");
  DivergenceAnalysis &DA = L.da();
  auto *Load = cast<VPLoadStoreInst>(L.value("v"));
  VPValue *Base = cast<VPInstruction>(Load->getPointerOperand())->getOperand(0);
  VPValue *Lane = L.value("l"), *Two = L.value("two");
  Type *I32 = Type::getInt32Ty(Ctx);
  auto Bytes = [&](int64_t N) { return L.Plan->getVPConstant(APInt(64, N, true)); };
  struct Row {
    const char *What;
    VPValue *Index, *Stride, *LowerBound;
    Kind Expected;
    std::optional<int64_t> Stride2;
  } Rows[] = {
      {"one element", Lane, Bytes(4), Bytes(0), Kind::Strided, 4},
      {"two elements", Lane, Bytes(8), Bytes(0), Kind::Strided, 8},
      {"three elements, index stride 2", Two, Bytes(12), Bytes(0), Kind::Strided, 24},
      {"minus one element", Lane, Bytes(-4), Bytes(0), Kind::Strided, -4},
      {"no bytes", Lane, Bytes(0), Bytes(0), Kind::Uniform, 0},
      {"five bytes", Lane, Bytes(5), Bytes(0), Kind::Random, std::nullopt},
      {"half an element", Lane, Bytes(2), Bytes(0), Kind::Random, std::nullopt},
      {"a variable stride", Lane, L.value("t"), Bytes(0), Kind::Random, std::nullopt},
      {"a varying lower bound", Lane, Bytes(4), Lane, Kind::Random, std::nullopt},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    VPSubscriptInst::DimInfo D;
    D.LowerBound = R.LowerBound;
    D.StrideInBytes = R.Stride;
    D.Index = R.Index;
    D.DimType = ArrayType::get(I32, 64);
    D.DimElementType = I32;
    auto *S = new VPSubscriptInst(Base->getType(), Base, {D});
    Load->getParent()->addInstruction(S, Load);
    DA.updateDivergence(*S);
    VPVectorShape Shape = DA.getVectorShape(*S);
    EXPECT_EQ(Shape.getShapeKind(), R.Expected);
    if (R.Stride2) {
      EXPECT_EQ(Shape.getConstantStride(), R.Stride2);
    }
  }
}

TEST_F(Divergence, PeriodicAccessesAreUniformFromTheirPeriodOn) {
  ImportedLoop L(*M, "diamond");
  DivergenceAnalysis &DA = L.da();
  auto *Load = cast<VPLoadStoreInst>(L.value("v"));
  VPValue *Ptr = Load->getPointerOperand();
  DA.updateVectorShape(Ptr, VPVectorShape(VPVectorShape::Periodic, nullptr, 8));
  EXPECT_FALSE(DA.isUniformLoadStoreForVF(Load, 4));
  EXPECT_TRUE(DA.isUniformLoadStoreForVF(Load, 8));
  EXPECT_TRUE(DA.isUniformLoadStoreForVF(Load, 16));
  // Joins leave period 1, which says nothing of the period.
  VPVectorShape Joined = VPVectorShape::joinShapes(
      VPVectorShape(VPVectorShape::Undefined),
      VPVectorShape(VPVectorShape::Periodic, nullptr, 4));
  DA.updateVectorShape(Ptr, DA.getUniformVectorShape());
  DA.updateVectorShape(Ptr, Joined);
  EXPECT_FALSE(DA.isUniformLoadStoreForVF(Load, 16));
}

// --- Rules the printer cannot show --------------------------------------

TEST_F(Divergence, UniformReturnCallsAreUniformAndNeverStored) {
  ImportedLoop L(*M, "call_uniform");
  VPInstruction *Call = L.value("ur");
  EXPECT_FALSE(L.da().isDivergent(*Call));
  EXPECT_FALSE(L.da().hasVectorShape(*Call));
  SmallPtrSet<VPInstruction *, 1> Seeds;
  Seeds.insert(Call);
  L.da().recomputeShapes(Seeds);
  EXPECT_FALSE(L.da().hasVectorShape(*Call));
}

TEST_F(Divergence, ACompareWithTheVectorTripCountFeedingTheBackEdgeIsUniform) {
  ImportedLoop L(*M, "diamond");
  VPBasicBlock *Preheader = L.Plan->getVPLoopInfo()->begin()[0]->getLoopPreheader();
  ASSERT_NE(Preheader, nullptr);
  VPBuilder B(Preheader, Preheader->terminator());
  VPInstruction *VTC = B.createInstruction(VPInstruction::VectorTripCountCalculation,
                                           Type::getInt64Ty(Ctx), {});
  auto *Latch = cast<VPCmpInst>(L.value("c"));
  Latch->setOperand(0, L.value("l"));
  Latch->setOperand(1, VTC);
  // The same compare that feeds no branch.
  B.setInsertPoint(Latch);
  VPCmpInst *Other = B.createCmpInst(CmpInst::ICMP_ULT, L.value("l"), VTC);
  L.Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
  L.Plan->computeDA();
  EXPECT_FALSE(L.da().isDivergent(*Latch));
  EXPECT_TRUE(L.da().isDivergent(*Other));
  EXPECT_FALSE(L.da().isDivergent(*L.block("latch")->getTerminator()));
}

TEST_F(Divergence, LoopClosedModeSeesTemporalDivergenceOnlyInDivergentExits) {
  for (bool LCSSA : {false, true}) {
    ImportedLoop L(*M, "inner_exit");
    DivergenceAnalysis DA(16);
    VPLoopInfo &PLI = *L.Plan->getVPLoopInfo();
    DA.compute(L.Plan.get(), *PLI.begin(), &PLI, nullptr, *L.Plan->getDT(),
               *L.Plan->getPDT(), LCSSA);
    EXPECT_TRUE(DA.isDivergent(*L.value("j.out"))) << LCSSA;
    EXPECT_TRUE(DA.isDivergent(*L.value("j.use"))) << LCSSA;
    EXPECT_EQ(DA.isDivergent(*L.value("j.late")), !LCSSA);
    EXPECT_FALSE(DA.isDivergent(*L.value("j.next")));
    EXPECT_FALSE(DA.isDivergent(*L.value("i.next")));
  }
}

// The region loop's own exit depends on the lane, so it is a divergent
// loop; its values are still seen as they are after it: the region loop is
// the vector loop, whose lanes leave it together.
TEST_F(Divergence, RegionLoopValuesAreNeverTemporallyDivergent) {
  ImportedLoop L(*M, "region_exit");
  DivergenceAnalysis &DA = L.da();
  VPLoop *Region = *L.Plan->getVPLoopInfo()->begin();
  ASSERT_TRUE(DA.isDivergent(*L.value("c")));
  ASSERT_TRUE(DA.isDivergentLoop(Region));
  VPBasicBlock *After = nullptr;
  for (VPBasicBlock &BB : *L.Plan)
    if (!Region->contains(&BB) && BB.getNumPredecessors() && !BB.getNumSuccessors())
      After = &BB;
  ASSERT_NE(After, nullptr);
  VPInstruction *INext = L.value("i.next");
  EXPECT_FALSE(DA.isTemporalDivergent(*After, *INext));
  VPBuilder B(After, After->terminator());
  VPInstruction *Use = B.createAdd(INext, L.Plan->getVPConstant(APInt(64, 1)), "use");
  DA.updateDivergence(*Use);
  EXPECT_EQ(DA.getVectorShape(*Use).getShapeKind(), DA.getVectorShape(*INext).getShapeKind());
  EXPECT_FALSE(DA.isDivergent(*Use));
}

// The induction rule takes the whole 64-bit step (a 32-bit reading makes
// 2^32 + 1 unit stride and 2^32 + 4 a stride of 4); pointer steps scale by
// the start's stride, checked; wider steps, variable steps and overflowing
// products are Random.
TEST_F(Divergence, InductionStepsKeepAllTheirBitsAndOverflowIsRandom) {
  ImportedLoop L(*M, "diamond");
  DivergenceAnalysis &DA = L.da();
  VPlanNonMasked &P = *L.Plan;
  VPBasicBlock *Preheader = P.getVPLoopInfo()->begin()[0]->getLoopPreheader();
  ASSERT_NE(Preheader, nullptr);
  auto C64 = [&](int64_t V) { return P.getVPConstant(APInt(64, V, true)); };
  VPValue *A = L.value("p")->getOperand(0);         // uniform pointer
  VPValue *Two8 = L.value("p");                     // Strided 8
  VPValue *Scattered = L.value("q");                // Random
  VPValue *X = L.value("t")->getOperand(1);         // uniform, not a constant
  ASSERT_EQ(DA.getVectorShape(*Two8).getConstantStride(), 8);
  ASSERT_EQ(DA.getVectorShape(*Scattered).getShapeKind(), Kind::Random);
  struct Row {
    const char *What;
    VPValue *Start, *Step;
    unsigned Opcode;
    Kind Expected;
    std::optional<int64_t> Stride;
  } Rows[] = {
      {"step 1", C64(0), C64(1), Instruction::Add, Kind::UnitStride, 1},
      {"step -1", C64(0), C64(-1), Instruction::Add, Kind::UnitStride, -1},
      {"step 4", C64(0), C64(4), Instruction::Add, Kind::Strided, 4},
      {"step 2^32 + 1", C64(0), C64(4294967297), Instruction::Add, Kind::Strided, 4294967297},
      {"step 2^32 + 4", C64(0), C64(4294967300), Instruction::Add, Kind::Strided, 4294967300},
      {"step 2^40", C64(0), C64(int64_t(1) << 40), Instruction::Add, Kind::Strided,
       int64_t(1) << 40},
      {"step -2^63", C64(0), C64(INT64_MIN), Instruction::Add, Kind::Strided, INT64_MIN},
      {"a 128-bit step", P.getVPConstant(APInt(128, 0)), P.getVPConstant(APInt(128, 4)),
       Instruction::Add, Kind::Random, std::nullopt},
      {"a variable step", C64(0), X, Instruction::Add, Kind::Random, std::nullopt},
      {"pointer, uniform start, 2^32 + 4 bytes", A, C64(4294967300),
       Instruction::GetElementPtr, Kind::Strided, 4294967300},
      {"pointer, uniform start, -1 byte", A, C64(-1), Instruction::GetElementPtr,
       Kind::UnitStride, -1},
      {"pointer, start Strided 8, step 4", Two8, C64(4), Instruction::GetElementPtr,
       Kind::Strided, 32},
      {"pointer, start Strided 8, step 2^59", Two8, C64(int64_t(1) << 59),
       Instruction::GetElementPtr, Kind::Strided, int64_t(1) << 62},
      {"pointer, start Strided 8, step 2^61", Two8, C64(int64_t(1) << 61),
       Instruction::GetElementPtr, Kind::Random, std::nullopt},
      {"pointer, scattered start", Scattered, C64(4), Instruction::GetElementPtr, Kind::Random,
       std::nullopt},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    VPBuilder B(Preheader, Preheader->terminator());
    auto *Init = B.create<VPInductionInit>("init", R.Start, R.Step, nullptr, nullptr, R.Opcode);
    DA.updateDivergence(*Init);
    VPVectorShape S = DA.getVectorShape(*Init);
    EXPECT_EQ(S.getShapeKind(), R.Expected);
    EXPECT_EQ(S.getConstantStride(), R.Stride);
    Preheader->eraseInstruction(Init);
  }
}

// Privates the structure-of-arrays layout takes (both flags, set by hand
// here): the allocation is SOAUnitStride by element, an address with an
// index equal in all lanes keeps that, one with the lane as index steps by
// one element (SOAStrided), and any other index is SOARandom. One flag, or
// a type that is no array, leaves the plain per-lane copy.
TEST_F(Divergence, SOAPrivatesWithTheirFlagsSetByHand) {
  ImportedLoop L(*M, "diamond");
  VPlanNonMasked &P = *L.Plan;
  VPBasicBlock *Preheader = P.getVPLoopInfo()->begin()[0]->getLoopPreheader();
  VPBasicBlock *Body = L.block("loop");
  Type *F32 = Type::getFloatTy(Ctx), *Arr = ArrayType::get(F32, 8);
  PointerType *Ptr = PointerType::get(Ctx, 0);
  auto Private = [&](Type *Ty, bool Safe, bool Profitable) {
    auto *Priv = new VPAllocatePrivate(Ptr, Ty, Align(4), 7);
    Priv->setSOASafe(Safe);
    Priv->setSOAProfitable(Profitable);
    Preheader->insert(Preheader->begin(), Priv);
    return Priv;
  };
  VPAllocatePrivate *SOA = Private(Arr, true, true);
  VPAllocatePrivate *SafeOnly = Private(Arr, true, false);
  VPAllocatePrivate *Scalar = Private(F32, true, true);
  VPValue *Zero = P.getVPConstant(APInt(64, 0));
  VPValue *X = L.value("t")->getOperand(1), *Lane = L.value("l"), *Two = L.value("two"),
          *Scattered = L.value("m");
  auto Gep = [&](VPValue *Base, ArrayRef<VPValue *> Indices) {
    auto *G = new VPGEPInstruction(Arr, F32, Ptr, Base, Indices);
    Body->addInstruction(G, Body->getTerminator());
    return G;
  };
  VPGEPInstruction *Uniform = Gep(SOA, {Zero, X});
  VPGEPInstruction *PerLane = Gep(SOA, {Zero, Lane});
  VPGEPInstruction *Twice = Gep(SOA, {Zero, Two});
  VPGEPInstruction *Random = Gep(SOA, {Zero, Scattered});
  VPGEPInstruction *Middle = Gep(SOA, {Lane, X});
  auto *OfStrided = new VPGEPInstruction(F32, F32, Ptr, PerLane, {X});
  Body->addInstruction(OfStrided, Body->getTerminator());
  P.setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
  P.computeDA();
  DivergenceAnalysis &DA = L.da();
  struct Row {
    const char *What;
    VPValue *V;
    Kind Expected;
    std::optional<int64_t> Stride;
  } Rows[] = {
      {"the allocation", SOA, Kind::SOAUnitStride, 4},
      {"uniform index", Uniform, Kind::SOAUnitStride, 4},
      {"per-lane index", PerLane, Kind::SOAStrided, 4},
      {"index Strided 2", Twice, Kind::SOARandom, std::nullopt},
      {"scattered index", Random, Kind::SOARandom, std::nullopt},
      {"per-lane middle index", Middle, Kind::SOARandom, std::nullopt},
      {"address of a strided address", OfStrided, Kind::SOAStrided, std::nullopt},
      {"safe, not profitable", SafeOnly, Kind::Strided, 32},
      {"no array", Scalar, Kind::Strided, 4},
  };
  for (const Row &R : Rows) {
    VPVectorShape S = DA.getVectorShape(*R.V);
    EXPECT_EQ(S.getShapeKind(), R.Expected) << R.What;
    EXPECT_EQ(S.getConstantStride(), R.Stride) << R.What;
  }
  EXPECT_TRUE(DA.isSOAUnitStride(Uniform));
  EXPECT_FALSE(DA.isSOAUnitStride(PerLane));
}

TEST_F(Divergence, APlanWithoutLoopsAndUnreachableBlocksComputeWithoutEntries) {
  VPExternalValues Externals(M.get());
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  auto *Entry = new VPBasicBlock("entry", &Plan);
  auto *Dead = new VPBasicBlock("dead", &Plan);
  Plan.insertAtBack(Entry);
  Plan.insertAtBack(Dead);
  Type *I64 = Type::getInt64Ty(Ctx);
  VPValue *One = Plan.getVPConstant(APInt(64, 1));
  VPBuilder B(Entry);
  VPInstruction *Sum = B.createAdd(One, One, "sum");
  Entry->setTerminator();
  B.setInsertPoint(Dead);
  VPInstruction *Unreached = B.createAdd(Sum, One, "unreached");
  VPPHINode *Phi = B.createPhiInstruction(I64, "undefs");
  (void)Phi;
  Dead->setTerminator(Entry, Dead, B.createCmpInst(CmpInst::ICMP_EQ, Unreached, One));
  Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(8));
  Plan.computeDA();
  auto &DA = *cast<DivergenceAnalysis>(Plan.getVPlanDA());
  EXPECT_EQ(DA.getRegionLoop(), nullptr);
  EXPECT_FALSE(DA.isDivergent(*Sum));
  EXPECT_TRUE(DA.getVectorShape(*Unreached).isUndefined());
  // Seeds in the unreachable block change nothing either.
  SmallPtrSet<VPInstruction *, 2> Seeds;
  Seeds.insert(Sum);
  DA.recomputeShapes(Seeds);
  EXPECT_TRUE(DA.getVectorShape(*Unreached).isUndefined());
}

TEST(DivergenceScalar, AnswersUniformAndRefusesMarks) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  VPExternalValues Externals(&M);
  VPValue *C = Externals.getVPConstant(ConstantInt::get(Type::getInt32Ty(Ctx), 3));
  DivergenceAnalysisScalar DA;
  EXPECT_FALSE(DA.isDivergent(*C));
  EXPECT_TRUE(DA.getVectorShape(*C).isUniform());
#if defined(NDEBUG) && !defined(ZEMYX_VPLAN_CHECKING)
  DA.markDivergent(*C);
  DA.markUniform(*C);
  EXPECT_FALSE(DA.isDivergent(*C));
#else
  // A caller that marks or updates a scalar plan took it for a vector one.
  EXPECT_NE(fatalReason([&] { DA.markDivergent(*C); }).find("scalar plans are not marked"),
            std::string::npos);
  EXPECT_NE(fatalReason([&] { DA.markUniform(*C); }).find("scalar plans are not marked"),
            std::string::npos);
  VPValue *Lane = Externals.getVPConstant(ConstantInt::get(Type::getInt32Ty(Ctx), 0));
  EXPECT_NE(fatalReason([&] { DA.updateDivergence(*Lane); }).find("scalar plans are not updated"),
            std::string::npos);
  EXPECT_FALSE(DA.isDivergent(*C));
#endif
}

// --- Incremental updates --------------------------------------------------

// A full recomputation on the analysis that computed the plan starts from
// the same worklist as a fresh one: every reachable instruction once, in
// reverse post-order, and a value pushed again only behind the walk. So it
// pops as often as a fresh analysis and ends with its shapes, joins and
// divergent exits.
TEST_F(Divergence, RecomputingEverythingPopsAndEndsAsAFreshAnalysis) {
  for (const char *Fixture : {"diamond", "inner_exit", "late_branch", "call_uniform"}) {
    SCOPED_TRACE(Fixture);
    ImportedLoop L(*M, Fixture);
    DivergenceAnalysis &DA = L.da();
    uint64_t FirstPops = DA.getNumWorklistPops();
    size_t Instructions = 0;
    for (VPBasicBlock &BB : *L.Plan)
      Instructions += BB.size();
    EXPECT_GE(FirstPops, Instructions);
    // Every fixture has a loop-carried phi, revisited once its back-edge
    // value has a shape, and nothing more than that revisits.
    EXPECT_LE(FirstPops, Instructions + 4);
    std::string FreshShapes = L.shapes(DA);
    SmallPtrSet<VPInstruction *, 1> Seeds;
    Seeds.insert(L.value("l"));
    DA.recomputeShapes(Seeds, /*RecomputeAll=*/true);
    EXPECT_EQ(DA.getNumWorklistPops() - FirstPops, FirstPops);
    EXPECT_EQ(L.shapes(DA), FreshShapes);
    // After the walk an instruction without a worklist entry is no longer
    // taken as queued: new instructions reach their new users.
    VPInstruction *Lane = L.value("l");
    VPBuilder B(Lane->getParent(), Lane->getParent()->terminator());
    VPValue *One = L.Plan->getVPConstant(APInt(64, 1));
    VPInstruction *Next = B.createAdd(Lane, One, "next");
    VPInstruction *After = B.createAdd(Next, One, "after");
    DA.updateDivergence(*Next);
    EXPECT_EQ(DA.getVectorShape(*After).getShapeKind(), VPVectorShape::UnitStride);
    After->getParent()->eraseInstruction(After);
    Next->getParent()->eraseInstruction(Next);
    // The fresh analysis rebuilds the plan's trees: DA is not asked again.
    DivergenceAnalysis &Fresh = L.freshAnalysis();
    EXPECT_EQ(Fresh.getNumWorklistPops(), FirstPops);
    for (VPBasicBlock &BB : *L.Plan) {
      EXPECT_EQ(DA.isJoinDivergent(BB), Fresh.isJoinDivergent(BB)) << BB.getName().str();
      EXPECT_EQ(DA.isDivergentLoopExit(BB), Fresh.isDivergentLoopExit(BB))
          << BB.getName().str();
    }
  }
}

TEST_F(Divergence, EmptySeedsChangeNothingEvenWithRecomputeAll) {
  ImportedLoop L(*M, "diamond");
  L.da().updateVectorShape(L.value("t"), L.da().getStridedVectorShape(12));
  std::string Before = L.shapes(L.da());
  SmallPtrSet<VPInstruction *, 1> None;
  L.da().recomputeShapes(None, /*RecomputeAll=*/true);
  EXPECT_EQ(L.shapes(L.da()), Before);
}

// Whether `Inc` claims nothing that `Fresh` does not: the same shape, or a
// less precise one (Random, or the same kind without its stride).
bool noMorePrecise(const VPVectorShape &Inc, const VPVectorShape &Fresh) {
  if (Inc.getShapeKind() == VPVectorShape::Random ||
      Inc.getShapeKind() == VPVectorShape::SOARandom)
    return true;
  if (Inc.getShapeKind() != Fresh.getShapeKind())
    return false;
  return !Inc.getConstantStride() ||
         Inc.getConstantStride() == Fresh.getConstantStride();
}

// Random edits of imported plans: operands replaced by other values of the
// same type that dominate the use, and new instructions inserted; after
// updateDivergence on every edited instruction no shape claims more than a
// fresh computation gives. Blocks once found divergent stay divergent, so
// an edit that removes divergence may leave shapes less precise, never
// more; an edit that only adds divergence leaves exactly the fresh shapes.
TEST_F(Divergence, IncrementalUpdatesMatchAFreshComputation) {
  std::mt19937 Rng(81);
  for (StringRef Fn : {"diamond", "inner_exit"}) {
    for (unsigned Round = 0; Round < 40; ++Round) {
      ImportedLoop L(*M, Fn, 1u << (Round % 5));
      DivergenceAnalysis &DA = L.da();
      SmallVector<VPInstruction *, 32> Edit;
      for (VPBasicBlock &BB : *L.Plan)
        for (VPInstruction &I : BB)
          if (Instruction::isBinaryOp(I.getOpcode()) || isa<VPCmpInst>(I) ||
              I.getOpcode() == Instruction::Select ||
              I.getOpcode() == Instruction::GetElementPtr)
            Edit.push_back(&I);
      // Even rounds only bring in Random operands: divergence only grows.
      bool AddsOnlyDivergence = Round % 2 == 0;
      for (unsigned N = 0; N < 3; ++N) {
        VPInstruction *I = Edit[Rng() % Edit.size()];
        unsigned Op = Rng() % I->getNumOperands();
        VPValue *Old = I->getOperand(Op);
        // Candidates: earlier instructions of the same block, or constants.
        SmallVector<VPValue *, 8> Cands;
        for (VPInstruction &J : *I->getParent()) {
          if (&J == I)
            break;
          if (J.getType() == Old->getType() &&
              (!AddsOnlyDivergence ||
               DA.getVectorShape(J).getShapeKind() == VPVectorShape::Random))
            Cands.push_back(&J);
        }
        if (Old->getType()->isIntegerTy(64) && !AddsOnlyDivergence) {
          Cands.push_back(L.Plan->getVPConstant(APInt(64, Rng() % 5)));
          if (Rng() % 2) {
            // Insert a multiplication of a dominating value before I.
            VPBuilder B(I->getParent(), I->getIterator());
            VPValue *Src = Cands[Rng() % Cands.size()];
            VPInstruction *New = B.createNaryOp(
                Instruction::Mul, Src->getType(),
                {Src, L.Plan->getVPConstant(APInt(64, 1 + Rng() % 4))});
            DA.updateDivergence(*New);
            Cands.push_back(New);
          }
        }
        if (Cands.empty())
          continue;
        I->setOperand(Op, Cands[Rng() % Cands.size()]);
        DA.updateDivergence(*I);
      }
      DivergenceAnalysis &Fresh = L.freshAnalysis();
      for (VPBasicBlock &BB : *L.Plan)
        for (VPInstruction &I : BB)
          EXPECT_TRUE(noMorePrecise(DA.getVectorShape(I), Fresh.getVectorShape(I)))
              << Fn.str() << " round " << Round << " " << I.getName().str() << ": "
              << DA.getVectorShape(I).getShapeKind() << " vs "
              << Fresh.getVectorShape(I).getShapeKind();
      if (!AddsOnlyDivergence)
        continue;
      EXPECT_EQ(L.shapes(DA), L.shapes(Fresh)) << Fn.str() << " round " << Round;
    }
  }
}

TEST_F(Divergence, ACopiedAnalysisPropagatesANewDivergentBranchOnDemand) {
  ImportedLoop L(*M, "late_branch");
  DivergenceAnalysis Source(16);
  VPLoopInfo &PLI = *L.Plan->getVPLoopInfo();
  Source.compute(L.Plan.get(), *PLI.begin(), &PLI, nullptr, *L.Plan->getDT(),
                 *L.Plan->getPDT(), false);
  EXPECT_FALSE(Source.isDivergent(*L.value("m")));
  DenseMap<VPValue *, VPValue *> Identity;
  for (VPBasicBlock &BB : *L.Plan) {
    Identity[&BB] = &BB;
    for (VPInstruction &I : BB)
      Identity[&I] = &I;
  }
  L.Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
  Source.cloneDAData(L.Plan.get(), Identity);
  DivergenceAnalysis &Copy = L.da();
  Copy.setShapesCopied();
  EXPECT_EQ(L.shapes(Copy), L.shapes(Source));
  // The copy has no sync dependence analysis; the branch turns divergent.
  VPBranchInst *Br = L.block("loop")->getTerminator();
  VPBuilder B(Br->getParent(), Br->getIterator());
  VPCmpInst *Cond = B.createCmpInst(CmpInst::ICMP_EQ, L.value("l"), L.value("uc")->getOperand(0));
  Br->setCondition(Cond);
  Copy.updateDivergence(*Cond);
  EXPECT_TRUE(Copy.isDivergent(*Br));
  EXPECT_TRUE(Copy.isJoinDivergent(*L.block("merge")));
  EXPECT_TRUE(Copy.isDivergent(*L.value("m")));
}

// --- Verification ----------------------------------------------------------

TEST_F(Divergence, VerificationNamesAStaleShape) {
#if defined(NDEBUG) && !defined(ZEMYX_VPLAN_CHECKING)
  GTEST_SKIP() << "no checking in this build";
#else
  auto *Opt = static_cast<cl::opt<bool> *>(cl::getRegisteredOptions().lookup("vplan-verify-da"));
  ASSERT_NE(Opt, nullptr);
  ImportedLoop L(*M, "diamond");
  Opt->setValue(true);
  VPInstruction *T = L.value("t");
  SmallPtrSet<VPInstruction *, 1> Seeds;
  Seeds.insert(L.value("two"));
  std::string Clean = fatalReason([&] { L.da().recomputeShapes(Seeds, false, true); });
  L.da().updateVectorShape(T, L.da().getStridedVectorShape(12));
  std::string Reason = fatalReason([&] { L.da().recomputeShapes(Seeds, false, true); });
  Opt->setValue(false);
  EXPECT_TRUE(Clean.empty()) << Clean;
  EXPECT_NE(Reason.find("vp.t"), std::string::npos) << Reason;
#endif
}

} // namespace

namespace {

// A cycle that is no loop (two entries) and a header reached from two
// outside blocks: the post-order lists every block once and the analysis
// ends.
TEST(DivergenceIrreducible, CyclesWithoutLoopsAndTwiceEnteredLoopsEnd) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  VPExternalValues Externals(&M);
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  auto Block = [&](const char *Name) {
    auto *BB = new VPBasicBlock(Name, &Plan);
    Plan.insertAtBack(BB);
    return BB;
  };
  VPBasicBlock *Entry = Block("entry"), *A = Block("a"), *B = Block("b"),
               *Pre1 = Block("pre1"), *Pre2 = Block("pre2"), *H = Block("h"),
               *Exit = Block("exit");
  Type *I32 = Type::getInt32Ty(Ctx);
  VPValue *Zero = Plan.getVPConstant(APInt(32, 0));
  VPBuilder Bld(Entry);
  auto *Lane = Bld.create<VPInductionInit>("lane", Zero, Plan.getVPConstant(APInt(32, 1)),
                                           nullptr, nullptr, Instruction::Add);
  VPCmpInst *C = Bld.createCmpInst(CmpInst::ICMP_EQ, Lane, Zero);
  Entry->setTerminator(A, B, C);
  A->setTerminator(B, Pre1, C);
  B->setTerminator(A, Pre2, C);
  Pre1->setTerminator(H);
  Pre2->setTerminator(H);
  Bld.setInsertPoint(H);
  VPPHINode *Phi = Bld.createPhiInstruction(I32, "phi");
  Phi->addIncoming(Zero, Pre1);
  Phi->addIncoming(Lane, Pre2);
  H->setTerminator(H, Exit, C);
  Exit->setTerminator();
  Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(8));
  Plan.computeDA();
  SyncDependenceAnalysisImpl SDA(*Plan.getDT(), *Plan.getPDT(), *Plan.getVPLoopInfo());
  EXPECT_EQ(SDA.getLoopPostOrder().size(), Plan.size());
  for (VPBasicBlock &BB : Plan)
    EXPECT_GE(SDA.getPosition(&BB), 0) << BB.getName().str();
  auto &DA = *cast<DivergenceAnalysis>(Plan.getVPlanDA());
  EXPECT_TRUE(DA.isDivergent(*Phi));
  EXPECT_FALSE(SDA.getJoinBlocks(*Entry->getTerminator()).JoinDivBlocks.empty());
}

// Trees that are right and loop info that is not: a block moved into the
// inner loop by hand would hide the temporal divergence of the inner loop's
// values there.
TEST_F(Divergence, StaleLoopInfoAtDivergenceAnalysisStopsTheBuild) {
#if defined(NDEBUG) && !defined(ZEMYX_VPLAN_CHECKING)
  GTEST_SKIP() << "no checking in this build";
#else
  ImportedLoop L(*M, "inner_exit");
  VPLoopInfo &PLI = *L.Plan->getVPLoopInfo();
  VPBasicBlock *After2 = L.block("after2");
  VPLoop *Inner = PLI.getLoopFor(L.block("inner"));
  PLI.changeLoopFor(After2, Inner);
  Inner->addBlockEntry(After2);
  std::string Reason = fatalReason([&] { L.Plan->computeDA(); });
  EXPECT_NE(Reason.find("loop info is stale"), std::string::npos) << Reason;
  Inner->removeBlockFromLoop(After2);
  PLI.changeLoopFor(After2, Inner->getParentLoop());
  EXPECT_EQ(fatalReason([&] { L.Plan->computeDA(); }), "");
#endif
}

TEST(DivergenceTrees, StaleTreesAtDivergenceAnalysisStopTheBuild) {
#if defined(NDEBUG) && !defined(ZEMYX_VPLAN_CHECKING)
  GTEST_SKIP() << "no checking in this build";
#else
  LLVMContext Ctx;
  Module M("m", Ctx);
  VPExternalValues Externals(&M);
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  auto *Entry = new VPBasicBlock("entry", &Plan), *Then = new VPBasicBlock("then", &Plan),
       *Join = new VPBasicBlock("join", &Plan);
  Plan.insertAtBack(Entry);
  Plan.insertAtBack(Then);
  Plan.insertAtBack(Join);
  VPValue *True = Plan.getVPConstant(APInt(1, 1));
  Entry->setTerminator(Then, Join, True);
  Then->setTerminator(Join);
  Join->setTerminator();
  Plan.computeDT();
  Plan.computePDT();
  // The edge to the join goes; the trees still say it is there.
  Entry->setTerminator(Then);
  Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(8));
  std::string Reason = fatalReason([&] { Plan.computeDA(); });
  EXPECT_NE(Reason.find("stale"), std::string::npos) << Reason;
  // Fresh trees pass.
  Plan.computeDT();
  Plan.computePDT();
  EXPECT_EQ(fatalReason([&] { Plan.computeDA(); }), "");
#endif
}

// --- Strides from the loop optimiser's memory references -------------------

constexpr const char *ScatterIR = R"(
declare i16 @llvm.vplan.laneid()

define void @scatter(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %sq = mul i64 %l, %l
  %p = getelementptr i32, ptr %a, i64 %sq
  %v = load i32, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @scatter_nest(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %sq = mul i64 %l, %l
  %p = getelementptr i32, ptr %a, i64 %sq
  %v = load i32, ptr %p
  br label %inner
inner:
  %j = phi i64 [0, %loop], [%j.next, %inner]
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp ult i64 %j.next, %n
  br i1 %jc, label %inner, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

/// The loop optimiser's form of one loop over the function's entry block:
/// DO i1 = 0, 99 with loads of %a at an index built by the caller.
struct HIRLoopNest {
  explicit HIRLoopNest(Function &F)
      : TLII(Triple(F.getParent()->getTargetTriple())), TLI(TLII), AC(F), DT(F), LI(DT), SE(F, TLI, AC, DT, LI) {
    using namespace loopopt;
    FW = std::make_unique<HIRFramework>(F, SE);
    IRReg = std::make_unique<IRRegion>(&F.getEntryBlock(), nullptr, IRRegion::BBlockList{},
                                       IRRegion::BBlockList{}, ArrayRef<const Loop *>{},
                                       OptReport(), false, true);
    HNU = std::make_unique<HLNodeUtils>(*FW);
    Reg = HNU->createHLRegion(*IRReg);
    auto LiveIn = [&](Argument *A) {
      RegDDRef *Self = FW->getDDRefUtils().createSelfBlobRef(A);
      IRReg->addLiveInTemp(Self->getSymbase(), A);
      return Self->getSingleCanonExpr()->getSingleBlobIndex();
    };
    BaseBlob = LiveIn(F.getArg(0));
    NBlob = LiveIn(F.getArg(1));
    CanonExprUtils &CEU = FW->getCanonExprUtils();
    I64 = Type::getInt64Ty(F.getContext());
    auto Ref = [&](int64_t V) {
      return FW->getDDRefUtils().createScalarRegDDRef(ConstantSymbase,
                                                       CEU.createCanonExpr(I64, 0, V));
    };
    Lp = HNU->createHLLoop(nullptr, Ref(0), Ref(99),
                             FW->getDDRefUtils().createConstDDRef(I64, 1), 1);
    Lp->setNSW(true);
    HNU->insertAsLastChild(Reg, Lp);
  }
  ~HIRLoopNest() {
    HNU.reset();
    FW.reset();
  }
  /// Coeff x i1 + Const of i64; Coeff x %n x i1 + Const when `TimesN`.
  loopopt::CanonExpr *iv(int64_t Coeff, int64_t Const, bool TimesN) {
    loopopt::CanonExpr *CE = FW->getCanonExprUtils().createCanonExpr(I64, 0, Const);
    CE->addIV(1, TimesN ? NBlob : 0, Coeff);
    return CE;
  }
  /// A load of the i32 element of %a at `Index`, appended to the loop.
  loopopt::HLInst *load(loopopt::CanonExpr *Index) {
    loopopt::RegDDRef *R =
        FW->getDDRefUtils().createMemRef(Type::getInt32Ty(I64->getContext()), BaseBlob, 0);
    R->addDimension(Index);
    R->makeConsistent({}, 0);
    loopopt::HLInst *I = HNU->createLoad(R, "ld");
    HNU->insertAsLastChild(Lp, I);
    return I;
  }

  TargetLibraryInfoImpl TLII;
  TargetLibraryInfo TLI;
  AssumptionCache AC;
  DominatorTree DT;
  LoopInfo LI;
  ScalarEvolution SE;
  std::unique_ptr<loopopt::HIRFramework> FW;
  std::unique_ptr<loopopt::IRRegion> IRReg;
  std::unique_ptr<loopopt::HLNodeUtils> HNU;
  loopopt::HLRegion *Reg = nullptr;
  loopopt::HLLoop *Lp = nullptr;
  unsigned BaseBlob = 0, NBlob = 0;
  Type *I64 = nullptr;
};

// A scattered load whose HIR memory reference steps by a constant number of
// bytes per iteration becomes Strided by that many bytes; without HIR data,
// with an address computation, with no constant step, with its HIR data no
// longer valid, or in a loop that holds another loop it stays Random. The
// memory reference comes from the operand descriptor, else from the HIR
// instruction's right-hand reference. Users of the pointer are not revisited.
TEST(DivergenceHIRStrides, ConstantStepsOfMemoryReferencesMakeScatteredPointersStrided) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(ScatterIR, Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  enum class Link { None, WithOperand, InstOnly, AddressOf, Invalidated };
  struct Case {
    const char *Name;
    const char *Function;
    int64_t Coeff; // of i1 in the index
    bool TimesN;   // the coefficient is also multiplied by %n
    Link How;
    Kind Expected;
    std::optional<int64_t> Stride;
  };
  const Case Cases[] = {
      {"operand's reference, 2 x i1 + 1", "scatter", 2, false, Link::WithOperand,
       Kind::Strided, 8},
      {"instruction's reference, -i1 + 1", "scatter", -1, false, Link::InstOnly,
       Kind::Strided, -4},
      {"no HIR data", "scatter", 2, false, Link::None, Kind::Random, std::nullopt},
      {"an address computation", "scatter", 2, false, Link::AddressOf, Kind::Random,
       std::nullopt},
      {"a step that is not constant, %n x i1 + 1", "scatter", 1, true, Link::WithOperand,
       Kind::Random, std::nullopt},
      {"HIR data no longer valid", "scatter", 2, false, Link::Invalidated, Kind::Random,
       std::nullopt},
      {"region loop with an inner loop", "scatter_nest", 2, false, Link::WithOperand,
       Kind::Random, std::nullopt},
  };
  for (const Case &C : Cases) {
    ImportedLoop L(*M, C.Function);
    VPInstruction *Ptr = L.value("p");
    VPInstruction *Load = L.value("v");
    ASSERT_EQ(L.da().getVectorShape(*Ptr).getShapeKind(), Kind::Random) << C.Name;
    HIRLoopNest H(*M->getFunction(C.Function));
    loopopt::HLInst *HInst = H.load(H.iv(C.Coeff, 1, C.TimesN));
    loopopt::RegDDRef *Ref = HInst->getRvalDDRef();
    ASSERT_NE(Ref, nullptr) << C.Name;
    if (C.How == Link::AddressOf)
      Ref->setAddressOf(true);
    if (C.How != Link::None) {
      HIRSpecificsData &Data = Load->getHIRData();
      auto Own = std::make_unique<VPInstDataHIR>();
      Own->NodeWord = reinterpret_cast<uintptr_t>(HInst) | VPInstDataHIR::ValidBit;
      Data.setOwnData(std::move(Own));
      if (C.How != Link::InstOnly)
        Data.setOperand(std::make_unique<VPBlob>(Ref));
    }
    if (C.How == Link::Invalidated)
      Load->invalidateUnderlyingIR();
    DivergenceAnalysis &DA = L.freshAnalysis();
    VPVectorShape S = DA.getVectorShape(*Ptr);
    EXPECT_EQ(S.getShapeKind(), C.Expected) << C.Name;
    EXPECT_EQ(S.getConstantStride(), C.Stride) << C.Name;
    // The loaded value keeps the shape the rules give it.
    EXPECT_EQ(DA.getVectorShape(*Load).getShapeKind(), Kind::Random) << C.Name;
  }
}

} // namespace
