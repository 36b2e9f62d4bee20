// Loop massaging on imported loops: afterwards every canonicalised loop is
// left from its latch only, the plan is still in SSA form (PHIs name exactly
// their block's predecessors, every operand dominates its use), and the
// early exits of the outermost loop carry their exit conditions.

#include "ImportedPlanSupport.h"

#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlanLoopExitCanon.h"
#include "planner/Planner.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace llvm;
using namespace llvm::vpo;
using vpo_test::PlanOf;

// The outer loop of each function is left from its latch only; its inner
// loops take the shapes massaging rewrites.
const char *const LoopsIR = R"(
define void @while_loop(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  br label %ih
ih:
  %j = phi i32 [ 0, %oh ], [ %j.next, %ib ]
  %c = icmp slt i32 %j, %n
  br i1 %c, label %ib, label %iexit
ib:
  %j.next = add i32 %j, 1
  br label %ih
iexit:
  %j.lcssa = phi i32 [ %j, %ih ]
  store i32 %j.lcssa, ptr %p
  br label %olatch
olatch:
  %i.next = add i32 %i, 1
  %oc = icmp slt i32 %i.next, 16
  br i1 %oc, label %oh, label %exit
exit:
  ret void
}

define void @header_break(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  br label %ih
ih:
  %j = phi i32 [ 0, %oh ], [ %j.next, %il ]
  %brk = icmp eq i32 %j, %n
  br i1 %brk, label %iexit, label %il
il:
  %j.next = add i32 %j, 1
  %ic = icmp slt i32 %j.next, 37
  br i1 %ic, label %ih, label %iexit
iexit:
  %jl = phi i32 [ %j, %ih ], [ %j.next, %il ]
  store i32 %jl, ptr %p
  br label %olatch
olatch:
  %i.next = add i32 %i, 1
  %oc = icmp slt i32 %i.next, 16
  br i1 %oc, label %oh, label %exit
exit:
  ret void
}

define void @three_exits(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  br label %ih
ih:
  %j = phi i32 [ 0, %oh ], [ %j.next, %il ]
  %b1 = icmp eq i32 %j, %n
  br i1 %b1, label %ex1, label %ib
ib:
  %t = mul i32 %j, %n
  %b2 = icmp sgt i32 %t, 100
  br i1 %b2, label %ex2, label %il
il:
  %j.next = add i32 %j, 1
  %ic = icmp slt i32 %j.next, 37
  br i1 %ic, label %ih, label %iexit
ex1:
  store i32 -1, ptr %p
  br label %olatch
ex2:
  %t.lcssa = phi i32 [ %t, %ib ]
  store i32 %t.lcssa, ptr %p
  br label %olatch
iexit:
  %jn.lcssa = phi i32 [ %j.next, %il ]
  store i32 %jn.lcssa, ptr %p
  br label %olatch
olatch:
  %i.next = add i32 %i, 1
  %oc = icmp slt i32 %i.next, 16
  br i1 %oc, label %oh, label %exit
exit:
  ret void
}

define void @shared_exit(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  br label %ih
ih:
  %j = phi i32 [ 0, %oh ], [ %j.next, %il ]
  %b1 = icmp eq i32 %j, %n
  br i1 %b1, label %found, label %ib
ib:
  %t = mul i32 %j, %n
  %b2 = icmp sgt i32 %t, 100
  br i1 %b2, label %found, label %il
il:
  %j.next = add i32 %j, 1
  %ic = icmp slt i32 %j.next, 37
  br i1 %ic, label %ih, label %iexit
found:
  %f = phi i32 [ %j, %ih ], [ %t, %ib ]
  store i32 %f, ptr %p
  br label %olatch
iexit:
  br label %olatch
olatch:
  %i.next = add i32 %i, 1
  %oc = icmp slt i32 %i.next, 16
  br i1 %oc, label %oh, label %exit
exit:
  ret void
}

define void @while_two_exits(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  br label %ih
ih:
  %j = phi i32 [ 0, %oh ], [ %j.next, %ib ]
  %c = icmp slt i32 %j, %n
  br i1 %c, label %ib0, label %ex1
ib0:
  %v = add i32 %j, %i
  %b = icmp eq i32 %v, 9
  br i1 %b, label %ex2, label %ib
ib:
  %j.next = add i32 %j, 1
  br label %ih
ex1:
  br label %olatch
ex2:
  %v.lcssa = phi i32 [ %v, %ib0 ]
  store i32 %v.lcssa, ptr %p
  br label %olatch
olatch:
  %i.next = add i32 %i, 1
  %oc = icmp slt i32 %i.next, 16
  br i1 %oc, label %oh, label %exit
exit:
  ret void
}

define void @nested_break(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  br label %mh
mh:
  %m = phi i32 [ 0, %oh ], [ %m.next, %mlatch ]
  br label %kh
kh:
  %k = phi i32 [ 0, %mh ], [ %k.next, %kl ]
  %s = add i32 %m, %k
  %hit = icmp eq i32 %s, %n
  br i1 %hit, label %found, label %kl
kl:
  %k.next = add i32 %k, 1
  %kc = icmp slt i32 %k.next, 5
  br i1 %kc, label %kh, label %mlatch
mlatch:
  %m.next = add i32 %m, 1
  %mc = icmp slt i32 %m.next, 7
  br i1 %mc, label %mh, label %mexit
found:
  %s.lcssa = phi i32 [ %s, %kh ]
  store i32 %s.lcssa, ptr %p
  br label %olatch
mexit:
  br label %olatch
olatch:
  %i.next = add i32 %i, 1
  %oc = icmp slt i32 %i.next, 16
  br i1 %oc, label %oh, label %exit
exit:
  ret void
}

; A search loop: one exit on the true edge, one on the false edge, and the
; latch exit.
define void @search(ptr %a, i32 %n) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr i32, ptr %a, i32 %i
  %v = load i32, ptr %pa
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %found.neg, label %b
b:
  %small = icmp ult i32 %v, 1000
  br i1 %small, label %latch, label %found.big, !prof !0
latch:
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %h, label %done.latch
done.latch:
  br label %done
found.neg:
  %i.neg = phi i32 [ %i, %h ]
  store i32 %i.neg, ptr %a
  br label %done
found.big:
  store i32 %v, ptr %a
  br label %done
done:
  ret void
}

!0 = !{!"branch_weights", i32 100, i32 1}
)";

class LoopExitCanon : public ::testing::Test {
protected:
  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(LoopsIR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
  }

  std::unique_ptr<PlanOf> import(StringRef Name) {
    auto P = std::make_unique<PlanOf>(*M, Name);
    P->Plan->computeDT();
    P->Plan->computeVPLoopInfo();
    P->Plan->computePDT();
    return P;
  }

  /// PHIs name each predecessor exactly once and nothing else, and every
  /// instruction operand dominates its use (a PHI's at its incoming block's
  /// end).
  static void expectSSA(VPlanVector &Plan) {
    Plan.computeDT();
    VPDominatorTree &DT = *Plan.getDT();
    for (VPBasicBlock &BB : Plan) {
      SmallVector<VPBasicBlock *, 4> Preds = BB.getPredecessors();
      for (VPInstruction &I : BB) {
        if (auto *Phi = dyn_cast<VPPHINode>(&I)) {
          EXPECT_EQ(Phi->getNumIncomingValues(), Preds.size())
              << Phi->getName().str() << " in " << BB.getName().str();
          for (unsigned K = 0, E = Phi->getNumIncomingValues(); K != E; ++K) {
            VPBasicBlock *In = Phi->getIncomingBlock(K);
            EXPECT_TRUE(is_contained(Preds, In))
                << Phi->getName().str() << " names " << In->getName().str();
            auto *Def = dyn_cast<VPInstruction>(Phi->getIncomingValue(K));
            if (Def && DT.getNode(In)) {
              EXPECT_TRUE(DT.dominates(Def->getParent(), In))
                  << Def->getName().str() << " reaches " << Phi->getName().str();
            }
          }
          continue;
        }
        for (VPValue *Op : I.operands())
          if (auto *Def = dyn_cast<VPInstruction>(Op)) {
            EXPECT_TRUE(DT.dominates(Def, &I))
                << Def->getName().str() << " used by " << I.getName().str() << " in "
                << BB.getName().str();
          }
      }
    }
  }

  static unsigned count(VPlan &Plan, unsigned Opcode) {
    unsigned N = 0;
    for (VPBasicBlock &BB : Plan)
      for (VPInstruction &I : BB)
        N += I.getOpcode() == Opcode;
    return N;
  }

  LLVMContext Ctx;
  std::unique_ptr<Module> M;
};

// Every inner loop ends up with one exiting block, its latch, and one exit
// block; the plan stays in SSA form; the outer loop is not touched.
TEST_F(LoopExitCanon, InnerLoopsGetOneLatchExit) {
  struct Row {
    const char *Function;
    unsigned ExitIds; // incoming entries of the innermost "exit.id.phi"; 0: none
    unsigned Dispatch; // compares of the exit id after the loops
  };
  const Row Rows[] = {
      {"while_loop", 0, 0},  {"header_break", 2, 0},   {"three_exits", 3, 2},
      {"shared_exit", 2, 1}, {"while_two_exits", 3, 1}, {"nested_break", 2, 2},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Function);
    auto P = import(R.Function);
    VPlanVector &Plan = *P->Plan;
    VPLoop *Outer = *Plan.getVPLoopInfo()->begin();
    VPBasicBlock *OuterLatch = Outer->getLoopLatch();
    VPlanner::EarlyTransforms::doLoopMassaging(&Plan);

    VPLoopInfo &LI = Plan.computeVPLoopInfo();
    Outer = *LI.begin();
    EXPECT_EQ(Outer->getLoopLatch(), OuterLatch);
    for (VPLoop *L : Outer->getLoopsInPreorder()) {
      if (L == Outer)
        continue;
      VPBasicBlock *Latch = L->getLoopLatch();
      ASSERT_TRUE(Latch);
      EXPECT_TRUE(Latch->getName().starts_with("new.loop.latch"));
      EXPECT_EQ(L->getExitingBlock(), Latch);
      EXPECT_TRUE(L->getExitBlock());
    }
    expectSSA(Plan);

    unsigned Ids = 0, Compares = 0;
    for (VPBasicBlock &BB : Plan)
      for (VPInstruction &I : BB) {
        if (I.getOrigName() == "exit.id.phi" && !Ids)
          Ids = cast<VPPHINode>(&I)->getNumIncomingValues();
        if (BB.getName().starts_with("cascaded.if.block") && isa<VPCmpInst>(&I))
          ++Compares;
      }
    EXPECT_EQ(Ids, R.ExitIds);
    EXPECT_EQ(Compares, R.Dispatch);
    EXPECT_EQ(count(Plan, VPInstruction::EarlyExitCond), 0u);
  }
}

// Massaging off leaves every loop as it is.
TEST_F(LoopExitCanon, MassagingOffKeepsTheLoops) {
  auto P = import("three_exits");
  size_t Blocks = P->Plan->size();
  bool Saved = LoopMassagingEnabled;
  LoopMassagingEnabled = false;
  VPlanner::EarlyTransforms::doLoopMassaging(P->Plan.get());
  LoopMassagingEnabled = Saved;
  EXPECT_EQ(P->Plan->size(), Blocks);
}

// A loop with one exit edge, from its latch, is not touched by either
// rewrite.
TEST_F(LoopExitCanon, SingleExitLoopUnchanged) {
  auto P = import("while_loop");
  VPLoop *Outer = *P->Plan->getVPLoopInfo()->begin();
  std::string Before;
  raw_string_ostream BeforeOS(Before);
  P->Plan->print(BeforeOS);
  singleExitWhileLoopCanonicalization(Outer);
  mergeLoopExits(Outer, true);
  std::string After;
  raw_string_ostream AfterOS(After);
  P->Plan->print(AfterOS);
  EXPECT_EQ(Before, After);
}

// The outermost loop's early exits: with the option, each body exit's
// condition becomes a VPEarlyExitCond that is true when the loop is left;
// an exit on the false edge is negated ("early.exit.cond.canon") and its
// branch swapped. The values used after the loop reach it through the
// latch; without the option the outermost loop keeps its exits.
TEST_F(LoopExitCanon, EarlyExitsOfTheOutermostLoop) {
  for (bool Enabled : {false, true}) {
    SCOPED_TRACE(Enabled);
    auto P = import("search");
    VPlanVector &Plan = *P->Plan;
    size_t Blocks = Plan.size();
    bool Saved = EarlyExitLoopsEnabled;
    EarlyExitLoopsEnabled = Enabled;
    VPlanner::EarlyTransforms::doLoopMassaging(&Plan);
    EarlyExitLoopsEnabled = Saved;
    if (!Enabled) {
      EXPECT_EQ(Plan.size(), Blocks);
      EXPECT_EQ(count(Plan, VPInstruction::EarlyExitCond), 0u);
      continue;
    }
    EXPECT_EQ(count(Plan, VPInstruction::EarlyExitCond), 2u);
    expectSSA(Plan);
    VPLoop *L = *Plan.computeVPLoopInfo().begin();
    EXPECT_EQ(L->getExitingBlock(), L->getLoopLatch());

    VPBasicBlock *H = P->block("h");
    VPBasicBlock *B = P->block("b");
    auto *HCond = cast<VPEarlyExitCond>(H->getCondBit());
    EXPECT_EQ(HCond->getOperand(0), P->value("neg"));
    EXPECT_TRUE(H->getSuccessor(0)->getName().starts_with("intermediate.bb"));
    auto *BCond = cast<VPEarlyExitCond>(B->getCondBit());
    EXPECT_EQ(BCond->getOrigName(), "early.exit.cond");
    auto *Not = cast<VPInstruction>(BCond->getOperand(0));
    EXPECT_EQ(Not->getOpcode(), VPInstruction::Not);
    EXPECT_EQ(Not->getOrigName(), "early.exit.cond.canon");
    EXPECT_EQ(Not->getOperand(0), P->value("small"));
    EXPECT_TRUE(B->getSuccessor(0)->getName().starts_with("intermediate.bb"));
    EXPECT_EQ(B->getSuccessor(1), P->block("latch"));
    EXPECT_EQ(B->getTerminator()->getBranchWeights(), nullptr);
  }
}

} // namespace
