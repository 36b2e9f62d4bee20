// Loop massaging on imported loops: afterwards every canonicalised loop is
// left from its latch only, the plan is still in SSA form (PHIs name exactly
// their block's predecessors, every operand dominates its use), and the
// early exits of the outermost loop carry their exit conditions.

#include "ImportedPlanSupport.h"

#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanLoopExitCanon.h"
#include "Vectorizer/VPlanTransformEarlyExitLoop.h"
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

define void @two_to_latch_exit(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  br label %ih
ih:
  %j = phi i32 [ 0, %oh ], [ %j.next, %il ]
  %b1 = icmp eq i32 %j, %n
  br i1 %b1, label %iexit, label %ib
ib:
  %t = mul i32 %j, %n
  %b2 = icmp sgt i32 %t, 100
  br i1 %b2, label %iexit, label %il
il:
  %j.next = add i32 %j, 1
  %ic = icmp slt i32 %j.next, 37
  br i1 %ic, label %ih, label %iexit
iexit:
  %r = phi i32 [ %j, %ih ], [ %t, %ib ], [ %j.next, %il ]
  store i32 %r, ptr %p
  br label %olatch
olatch:
  %i.next = add i32 %i, 1
  %oc = icmp slt i32 %i.next, 16
  br i1 %oc, label %oh, label %exit
exit:
  ret void
}

define void @mixed_exits(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  br label %ih
ih:
  %j = phi i32 [ 0, %oh ], [ %j.next, %il ]
  %b1 = icmp eq i32 %j, %n
  br i1 %b1, label %iexit, label %ib
ib:
  %t = mul i32 %j, %n
  %b2 = icmp sgt i32 %t, 100
  br i1 %b2, label %ex2, label %il
il:
  %j.next = add i32 %j, 1
  %ic = icmp slt i32 %j.next, 37
  br i1 %ic, label %ih, label %iexit
iexit:
  %r = phi i32 [ %j, %ih ], [ %j.next, %il ]
  store i32 %r, ptr %p
  br label %olatch
ex2:
  store i32 %t, ptr %p
  br label %olatch
olatch:
  %i.next = add i32 %i, 1
  %oc = icmp slt i32 %i.next, 16
  br i1 %oc, label %oh, label %exit
exit:
  ret void
}

; The inner loop's exit is also entered when the loop is skipped.
define void @exit_entered_from_outside(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  %skip = icmp eq i32 %i, %n
  br i1 %skip, label %iexit, label %ih
ih:
  %j = phi i32 [ 0, %oh ], [ %j.next, %il ]
  %b1 = icmp eq i32 %j, %n
  br i1 %b1, label %iexit, label %il
il:
  %j.next = add i32 %j, 1
  %ic = icmp slt i32 %j.next, 37
  br i1 %ic, label %ih, label %iexit
iexit:
  %r = phi i32 [ -1, %oh ], [ %j, %ih ], [ %j.next, %il ]
  store i32 %r, ptr %p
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
  %v.big = phi i32 [ %v, %b ]
  store i32 %v.big, ptr %a
  br label %done
done:
  ret void
}

; Search loops of one early exit; the second leaves on the latch's true
; edge.
define void @find(ptr %a, i32 %key, i32 %n) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr i32, ptr %a, i32 %i
  %v = load i32, ptr %pa
  %hit = icmp eq i32 %v, %key
  br i1 %hit, label %found, label %latch
latch:
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %h, label %done.latch
done.latch:
  br label %done
found:
  %i.found = phi i32 [ %i, %h ]
  store i32 %i.found, ptr %a
  br label %done
done:
  ret void
}

define void @find_rev(ptr %a, i32 %key, i32 %n) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr i32, ptr %a, i32 %i
  %v = load i32, ptr %pa
  %hit = icmp eq i32 %v, %key
  br i1 %hit, label %found, label %latch
latch:
  %i.next = add i32 %i, 1
  %stop = icmp sge i32 %i.next, %n
  br i1 %stop, label %done.latch, label %h
done.latch:
  br label %done
found:
  br label %done
done:
  ret void
}

; The early exit leaves to the latch's exit block: no dispatch.
define void @find_same_exit(ptr %a, i32 %key, i32 %n) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr i32, ptr %a, i32 %i
  %v = load i32, ptr %pa
  %hit = icmp eq i32 %v, %key
  br i1 %hit, label %done.latch, label %latch
latch:
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %h, label %done.latch
done.latch:
  br label %done
done:
  ret void
}

; A while loop left from a block that does not dominate its latch.
define void @while_offheader(ptr %p, i32 %n) {
entry:
  br label %oh
oh:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  br label %ih
ih:
  %j = phi i32 [ 0, %oh ], [ %j.next, %il ]
  %par = and i32 %j, 1
  %odd = icmp eq i32 %par, 1
  br i1 %odd, label %ia, label %ib
ia:
  %w = mul i32 %j, %n
  %q = icmp sgt i32 %w, 50
  br i1 %q, label %iexit, label %il
ib:
  br label %il
il:
  %j.next = add i32 %j, 1
  br label %ih
iexit:
  %wl = phi i32 [ %w, %ia ]
  store i32 %wl, ptr %p
  br label %olatch
olatch:
  %i.next = add i32 %i, 1
  %oc = icmp slt i32 %i.next, 16
  br i1 %oc, label %oh, label %exit
exit:
  ret void
}

; A break out of three loops at once.
define void @deep_break(ptr %p, i32 %n) {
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
  br label %zh
zh:
  %z = phi i32 [ 0, %kh ], [ %z.next, %zl ]
  %s = add i32 %m, %z
  %hit = icmp eq i32 %s, %n
  br i1 %hit, label %found, label %zl
zl:
  %z.next = add i32 %z, 1
  %zc = icmp slt i32 %z.next, 3
  br i1 %zc, label %zh, label %kl
kl:
  %k.next = add i32 %k, 1
  %kc = icmp slt i32 %k.next, 5
  br i1 %kc, label %kh, label %mlatch
mlatch:
  %m.next = add i32 %m, 1
  %mc = icmp slt i32 %m.next, 7
  br i1 %mc, label %mh, label %mexit
found:
  store i32 %s, ptr %p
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

!0 = !{!"branch_weights", i32 100, i32 1}
)";

// Each test gets a fresh fixture, so it works on its own parse of LoopsIR. A test takes one
// function through import(), which returns a plan with its analyses computed, runs the massaging
// or a single rewrite on it, and then checks the result by block and instruction names. The static
// helpers expectSSA() and count() work on a plan as it stands, so they can be called before or
// after a rewrite.
class LoopExitCanon : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so the bodies can use M without
    // testing it for null.
    SMDiagnostic Err;
    M = parseAssemblyString(LoopsIR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
  }

  // The loops are found from the dominator tree, so computeDT() comes before computeVPLoopInfo().
  // The plan reads M, so a test that brings a module of its own has to build its PlanOf itself, as
  // FortyExits does.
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
    // The tree is computed anew, since a rewrite may have added blocks and moved edges after the
    // last one was built. This replaces the tree held by the plan, also for the caller.
    Plan.computeDT();
    VPDominatorTree &DT = *Plan.getDT();
    for (VPBasicBlock &BB : Plan) {
      SmallVector<VPBasicBlock *, 4> Preds = BB.getPredecessors();
      for (VPInstruction &I : BB) {
        if (auto *Phi = dyn_cast<VPPHINode>(&I)) {
          // A rewrite that adds an edge and forgets a PHI shows up here: two entries in a block of
          // three predecessors fail. An entry left over from a removed edge fails the membership
          // check below.
          EXPECT_EQ(Phi->getNumIncomingValues(), Preds.size())
              << Phi->getName().str() << " in " << BB.getName().str();
          for (unsigned K = 0, E = Phi->getNumIncomingValues(); K != E; ++K) {
            VPBasicBlock *In = Phi->getIncomingBlock(K);
            EXPECT_TRUE(is_contained(Preds, In))
                << Phi->getName().str() << " names " << In->getName().str();
            auto *Def = dyn_cast<VPInstruction>(Phi->getIncomingValue(K));
            // Constants, such as the 0 that %j starts from, and function arguments are not
            // instructions and need no dominance. An incoming block without a node in the tree is
            // passed over, as dominance says nothing about it.
            if (Def && DT.getNode(In)) {
              // A PHI reads its operand at the end of the incoming block, so comparing blocks is
              // enough. A block dominates itself, so %j.next defined in %il and coming in from %il
              // is accepted.
              EXPECT_TRUE(DT.dominates(Def->getParent(), In))
                  << Def->getName().str() << " reaches " << Phi->getName().str();
            }
          }
          // PHIs must not reach the operand check below: the header PHI %j uses %j.next, which is
          // defined later in the loop and does not dominate it.
          continue;
        }
        for (VPValue *Op : I.operands())
          if (auto *Def = dyn_cast<VPInstruction>(Op)) {
            // This form compares instructions rather than blocks, so inside one block the
            // definition must also stand before its use.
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
  // In three_exits the inner loop leaves for ex1, ex2 and iexit: three entries in the id PHI and
  // two compares, one fewer than there are exit blocks. In two_to_latch_exit three edges all lead
  // to iexit, so there are three entries but nothing to tell apart, hence 0 compares. One break
  // leaves two loops in nested_break and three in deep_break, which expect 2 and 3 compares.
  const Row Rows[] = {
      {"while_loop", 0, 0},  {"header_break", 2, 0},   {"three_exits", 3, 2},
      {"shared_exit", 2, 1}, {"while_two_exits", 3, 1}, {"nested_break", 2, 2},
      {"two_to_latch_exit", 3, 0},  {"mixed_exits", 3, 1},
      {"while_offheader", 0, 0},    {"deep_break", 2, 3},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Function);
    auto P = import(R.Function);
    VPlanVector &Plan = *P->Plan;
    VPLoop *Outer = *Plan.getVPLoopInfo()->begin();
    // The latch is noted as a block before the rewrite, because blocks can be compared across it
    // while the loop objects are fetched again afterwards.
    VPBasicBlock *OuterLatch = Outer->getLoopLatch();
    VPlanner::EarlyTransforms::doLoopMassaging(&Plan);

    // The massaging changes blocks and edges, so the loops are computed anew and Outer is read
    // again from the new result before it is used.
    VPLoopInfo &LI = Plan.computeVPLoopInfo();
    Outer = *LI.begin();
    EXPECT_EQ(Outer->getLoopLatch(), OuterLatch);
    for (VPLoop *L : Outer->getLoopsInPreorder()) {
      // The preorder walk starts with the outer loop itself, which keeps its own latch and would
      // fail the name check below.
      if (L == Outer)
        continue;
      VPBasicBlock *Latch = L->getLoopLatch();
      ASSERT_TRUE(Latch);
      // Even a loop that already had a latch exit, such as header_break with its block il, must
      // end in a newly made latch. Only the start of the name is compared, so several new latches
      // in one plan may differ in their endings.
      EXPECT_TRUE(Latch->getName().starts_with("new.loop.latch"));
      EXPECT_EQ(L->getExitingBlock(), Latch);
      // getExitBlock() gives a block when the loop has a single exit block and null otherwise, so
      // this also proves that the exits were merged.
      EXPECT_TRUE(L->getExitBlock());
    }
    expectSSA(Plan);

    unsigned Ids = 0, Compares = 0;
    for (VPBasicBlock &BB : Plan)
      for (VPInstruction &I : BB) {
        // The first id PHI in the plan's block order is the one measured; once Ids is set, later
        // ones, such as those of enclosing loops, are ignored.
        if (I.getOrigName() == "exit.id.phi" && !Ids)
          Ids = cast<VPPHINode>(&I)->getNumIncomingValues();
        // Compares are counted by the block they stand in, so the loops' own conditions, such as
        // %b1 or %ic, do not add to the number.
        if (BB.getName().starts_with("cascaded.if.block") && isa<VPCmpInst>(&I))
          ++Compares;
      }
    EXPECT_EQ(Ids, R.ExitIds);
    EXPECT_EQ(Compares, R.Dispatch);
    // Exits of inner loops are turned into ids and compares. Early exit conditions belong to the
    // outermost loop, and here that loop has no exit but its latch's.
    EXPECT_EQ(count(Plan, VPInstruction::EarlyExitCond), 0u);
  }
}

// A long chain: an inner loop left through 40 exit blocks of its own, each
// reading the value computed where it leaves, plus its latch's exit. Every
// exit gets its id and its compare, in order.
TEST_F(LoopExitCanon, FortyExits) {
  // Blocks b0 to b39 can each leave the loop and b40 is the latch, so there are 41 exit blocks and
  // 40 compares expected.
  constexpr unsigned N = 40;
  std::string IR;
  raw_string_ostream OS(IR);
  OS << "define void @many(ptr %p, i32 %n) {\nentry:\n  br label %oh\n"
     << "oh:\n  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]\n  br label %b0\n";
  // For K = 2 this prints b2, which computes %v2 = %j + 2, compares it with %n and goes to x2 or
  // on to b3; x2 stores %v2 through its own PHI. The false edge of b39 leads to b40, the latch
  // printed after the loop.
  for (unsigned K = 0; K != N; ++K) {
    OS << "b" << K << ":\n";
    // A PHI has to come first in its block, so it is printed before the add. It may name %j.next
    // and b40 ahead of their definitions, which textual IR allows.
    if (K == 0)
      OS << "  %j = phi i32 [ 0, %oh ], [ %j.next, %b" << N << " ]\n";
    OS << "  %v" << K << " = add i32 %j, " << K << "\n"
       << "  %c" << K << " = icmp eq i32 %v" << K << ", %n\n"
       << "  br i1 %c" << K << ", label %x" << K << ", label %b" << K + 1 << "\n"
       << "x" << K << ":\n  %l" << K << " = phi i32 [ %v" << K << ", %b" << K << " ]\n"
       << "  store i32 %l" << K << ", ptr %p\n  br label %olatch\n";
  }
  OS << "b" << N << ":\n  %j.next = add i32 %j, 1\n"
     << "  %jc = icmp slt i32 %j.next, 100\n  br i1 %jc, label %b0, label %jexit\n"
     << "jexit:\n  br label %olatch\n"
     << "olatch:\n  %i.next = add i32 %i, 1\n  %oc = icmp slt i32 %i.next, 16\n"
     << "  br i1 %oc, label %oh, label %exit\nexit:\n  ret void\n}\n";
  SMDiagnostic Err;
  // The module is parsed into the fixture's context, which outlives it. P is declared after Many,
  // so the plan is destroyed before the module it was imported from.
  std::unique_ptr<Module> Many = parseAssemblyString(IR, Err, Ctx);
  ASSERT_TRUE(Many) << Err.getMessage().str();
  PlanOf P(*Many, "many");
  P.Plan->computeDT();
  P.Plan->computeVPLoopInfo();
  VPlanner::EarlyTransforms::doLoopMassaging(P.Plan.get());
  expectSSA(*P.Plan);
  // This takes the first loop inside the first outermost loop; the function has just one of each.
  VPLoop *Inner = *(*P.Plan->computeVPLoopInfo().begin())->begin();
  EXPECT_EQ(Inner->getExitingBlock(), Inner->getLoopLatch());
  // Reads the id that a dispatch block compares with: operand 1 of the compare its branch tests.
  // The casts assert that shape, so a dispatch block of another form stops the test instead of
  // giving a wrong id.
  auto IdTested = [](VPBasicBlock *Dispatch) {
    auto *Cmp = cast<VPCmpInst>(Dispatch->getCondBit());
    return cast<ConstantInt>(cast<VPConstant>(Cmp->getOperand(1))->getConstant())
        ->getZExtValue();
  };
  // The chain tests the ids in order and sends each to its own exit.
  unsigned Chain = 0;
  for (VPBasicBlock &BB : *P.Plan)
    if (BB.getName().starts_with("cascaded.if.block")) {
      // Chain is raised before it is compared, so the first dispatch block must test 1 and the
      // last 40. This checks the order in which the plan lists the blocks; the loop below checks
      // where each test leads.
      EXPECT_EQ(IdTested(&BB), ++Chain);
    }
  EXPECT_EQ(Chain, N);
  for (unsigned K = 0; K != N; ++K) {
    std::string Exit = "x";
    Exit += std::to_string(K);
    // A null result would mean that an exit is entered from several blocks or from none; the
    // checks below need the one dispatch block in front of it.
    VPBasicBlock *Dispatch = P.block(Exit)->getSinglePredecessor();
    ASSERT_TRUE(Dispatch);
    // The exit must be on the true edge of its compare: x0 is taken for id 1 and x39 for id 40.
    // jexit, the latch's exit, has no compare of its own.
    EXPECT_EQ(Dispatch->getSuccessor(0), P.block(Exit));
    EXPECT_EQ(IdTested(Dispatch), K + 1);
  }
}

// An exit block that is also entered from outside the loop would need its
// PHIs split between the paths: the loop keeps its shape, and the planner
// keeps such a loop scalar.
TEST_F(LoopExitCanon, AnExitEnteredFromOutsideKeepsItsLoop) {
  auto P = import("exit_entered_from_outside");
  size_t Blocks = P->Plan->size();
  VPlanner::EarlyTransforms::doLoopMassaging(P->Plan.get());
  // A merged latch, an intermediate block or a dispatch block would each raise the count, so an
  // equal count shows that no such block was added. Here iexit is also entered from oh, which
  // brings the -1 into its PHI.
  EXPECT_EQ(P->Plan->size(), Blocks);
  expectSSA(*P->Plan);
}

// Massaging off leaves every loop as it is.
TEST_F(LoopExitCanon, MassagingOffKeepsTheLoops) {
  auto P = import("three_exits");
  size_t Blocks = P->Plan->size();
  // The switch is shared by the whole process, so its former value is put back right after the
  // run, before the check. The same function is rewritten in InnerLoopsGetOneLatchExit, which
  // makes the unchanged block count here an effect of the switch.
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
  // The outer loop is the one handed to the rewrites; the inner while loop of this function would
  // be changed by the massaging.
  VPLoop *Outer = *P->Plan->getVPLoopInfo()->begin();
  std::string Before;
  raw_string_ostream BeforeOS(Before);
  // The printed plan is compared rather than its block count, so a renamed, moved or replaced
  // instruction would show up too.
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
    // The plan is imported anew in each round, because the enabled round changes it.
    auto P = import("search");
    VPlanVector &Plan = *P->Plan;
    size_t Blocks = Plan.size();
    bool Saved = EarlyExitLoopsEnabled;
    EarlyExitLoopsEnabled = Enabled;
    VPlanner::EarlyTransforms::doLoopMassaging(&Plan);
    EarlyExitLoopsEnabled = Saved;
    if (!Enabled) {
      // The search loop is the outermost and the sole loop of its function, so with the option off
      // there is nothing left to rewrite.
      EXPECT_EQ(Plan.size(), Blocks);
      EXPECT_EQ(count(Plan, VPInstruction::EarlyExitCond), 0u);
      continue;
    }
    // One condition each for h, which leaves to found.neg, and b, which leaves to found.big. The
    // latch's exit gets none.
    EXPECT_EQ(count(Plan, VPInstruction::EarlyExitCond), 2u);
    expectSSA(Plan);
    VPLoop *L = *Plan.computeVPLoopInfo().begin();
    EXPECT_EQ(L->getExitingBlock(), L->getLoopLatch());

    VPBasicBlock *H = P->block("h");
    VPBasicBlock *B = P->block("b");
    auto *HCond = cast<VPEarlyExitCond>(H->getCondBit());
    // h leaves on its true edge, so %neg already means "leave" and is used without a Not.
    EXPECT_EQ(HCond->getOperand(0), P->value("neg"));
    EXPECT_TRUE(H->getSuccessor(0)->getName().starts_with("intermediate.bb"));
    auto *BCond = cast<VPEarlyExitCond>(B->getCondBit());
    EXPECT_EQ(BCond->getOrigName(), "early.exit.cond");
    auto *Not = cast<VPInstruction>(BCond->getOperand(0));
    // b stays in the loop while %small is true, so the condition is turned: for a value of 5000,
    // %small is false, the Not is true and the loop is left. With the branch swapped, successor 0
    // is the leaving side, as it is in h.
    EXPECT_EQ(Not->getOpcode(), VPInstruction::Not);
    EXPECT_EQ(Not->getOrigName(), "early.exit.cond.canon");
    EXPECT_EQ(Not->getOperand(0), P->value("small"));
    EXPECT_TRUE(B->getSuccessor(0)->getName().starts_with("intermediate.bb"));
    EXPECT_EQ(B->getSuccessor(1), P->block("latch"));
    // The source branch carries weights of 100 to 1 for staying. After the swap the same pair
    // would favour the exit, so the new branch must not keep it.
    EXPECT_EQ(B->getTerminator()->getBranchWeights(), nullptr);
  }
}

// The vector form of a search loop: the exiting branch stays in the loop
// while "early.exit.exec.mask" holds, the latch goes on while no lane
// leaves ("ee.mask.is.zero", of the negated condition when the latch's
// first successor is the header), the induction's final value is taken at
// the first lane that left, a register private's at the last, both before
// the dispatch, which tests the chosen lane's exit id.
TEST_F(LoopExitCanon, EarlyExitLoopTransform) {
  struct Row {
    const char *Name;
    bool HeaderFirst; // the latch's successor 0 is the header
    bool Dispatch;    // the early exit has an exit block of its own
  };
  // find_rev has its latch's successors the other way round, and in find_same_exit both exits lead
  // to done.latch, so no id has to be tested after the loop.
  for (Row R : {Row{"find", true, true}, Row{"find_rev", false, true},
                Row{"find_same_exit", true, false}}) {
    const char *Name = R.Name;
    SCOPED_TRACE(Name);
    bool HeaderFirst = R.HeaderFirst;
    auto P = import(Name);
    VPlanVector &Plan = *P->Plan;
    Plan.setIsEarlyExitLoop();
    // The entity instructions the loop's import would have made: the
    // induction's step and the finals in the latch's exit block.
    VPBasicBlock *Entry = P->block("entry");
    // The step goes before the terminator of the entry block, where it dominates the whole loop
    // that uses it.
    VPBuilder B(Entry, Entry->terminator());
    VPConstant *One = Plan.getVPConstant(ConstantInt::get(Type::getInt32Ty(Ctx), 1));
    auto *Step = B.create<VPInductionInitStep>("i.step", One, Instruction::Add);
    VPInstruction *Next = P->value("i.next");
    // The operand is matched by identity, so this relies on the plan giving the same VPConstant
    // for the 1 in the increment as for One. Afterwards %i.next is %i plus i.step.
    Next->replaceUsesOfWith(One, Step);
    VPBasicBlock *Normal = P->block("done.latch");
    // The finals start in the latch's exit block, with one operand each. The checks further down
    // follow these same objects to their new place and to the lane operand they gain.
    B.setInsertPoint(Normal, Normal->terminator());
    auto *IndFinal = B.create<VPInductionFinal>("i.final", Next, Instruction::Add);
    VPInstruction *PrivFinal = B.createInstruction(VPInstruction::PrivateFinalUncond,
                                                   P->value("v")->getType(), {P->value("v")},
                                                   "v.priv.final");

    bool Saved = EarlyExitLoopsEnabled;
    EarlyExitLoopsEnabled = true;
    VPlanner::EarlyTransforms::doLoopMassaging(&Plan);
    EarlyExitLoopsEnabled = Saved;
    ASSERT_EQ(count(Plan, VPInstruction::EarlyExitCond), 1u);
    // The transform comes after a rewrite of the blocks, so the dominator tree and the loops are
    // brought up to date first. L is taken from this result and is used until the end of the
    // round.
    Plan.computeDT();
    Plan.computeVPLoopInfo();
    VPLoop *L = *Plan.getVPLoopInfo()->begin();
    VPBasicBlock *Latch = L->getLoopLatch();
    VPBasicBlock *X = L->getExitBlock();
    ASSERT_TRUE(X);
    EXPECT_EQ(X->getName().starts_with("cascaded.if.block"), R.Dispatch);
    // The id PHI is noted before the transform, which gives the dispatch compare another operand.
    // Without a dispatch no compare leads to the PHI, so it is looked up by name in the latch.
    VPValue *IdPhi = nullptr;
    if (R.Dispatch) {
      IdPhi = cast<VPCmpInst>(X->getCondBit())->getOperand(0);
    } else {
      EXPECT_EQ(X, Normal);
      for (VPInstruction &I : Latch->phis())
        if (I.getOrigName() == "exit.id.phi")
          IdPhi = &I;
    }
    ASSERT_TRUE(IdPhi);
    VPPHINode *IndPhi = findInductionPHI(L);
    ASSERT_TRUE(IndPhi);
    // Lanes that leave early keep the iteration they left in.
    auto *IndNext = dyn_cast<VPPHINode>(IndPhi->getIncomingValue(Latch));
    ASSERT_TRUE(IndNext);
    EXPECT_EQ(IndNext->getOrigName(), "i.next.ssa.phi");
    EXPECT_TRUE(is_contained(IndNext->operands(), Next));
    EXPECT_TRUE(is_contained(IndNext->operands(), IndPhi));

    VPlanTransformEarlyExitLoop(Plan).transform();
    EXPECT_EQ(count(Plan, VPInstruction::EarlyExitCond), 0u);
    expectSSA(Plan);

    VPBasicBlock *H = P->block("h");
    auto *Mask = dyn_cast<VPEarlyExitExecMask>(H->getCondBit());
    ASSERT_TRUE(Mask);
    EXPECT_EQ(Mask->getOrigName(), "early.exit.exec.mask");
    // The mask takes %hit itself, without a Not in between, and the true edge now leads to the old
    // latch. The massaging had put the leaving side on that edge.
    EXPECT_EQ(Mask->getOperand(0), P->value("hit"));
    EXPECT_EQ(H->getSuccessor(0), P->block("latch"));

    VPBranchInst *T = Latch->getTerminator();
    // The header must be successor 0 in every row, including find_rev, whose source latch names it
    // second. The check is true when no lane leaves, and then the loop goes on.
    EXPECT_EQ(T->getSuccessor(0), L->getHeader());
    auto *AllZero = cast<VPInstruction>(T->getCondition());
    EXPECT_EQ(AllZero->getOpcode(), VPInstruction::AllZeroCheck);
    EXPECT_EQ(AllZero->getOrigName(), "ee.mask.is.zero");
    auto *Leaves = cast<VPInstruction>(AllZero->getOperand(0));
    // With the header first, the latch condition means "go on" and has to be negated to mark the
    // lanes that leave. In find_rev the true edge was the exit, so the condition already marks
    // them and is used as it is.
    if (HeaderFirst) {
      EXPECT_EQ(Leaves->getOpcode(), VPInstruction::Not);
      EXPECT_EQ(Leaves->getOrigName(), "ee.latch.cond.canon");
    } else {
      EXPECT_EQ(Leaves->getOrigName(), "take.backedge.cond");
    }
    EXPECT_EQ(T->getBranchWeights(), nullptr);

    // X: the lane compares, the lane choices, the finals, then the exit id
    // and the dispatch compare, in this order.
    SmallVector<VPInstruction *, 12> Xs;
    for (VPInstruction &I : *X)
      Xs.push_back(&I);
    // Three lane instructions, two choices, two finals and the branch make 8; the exit id and its
    // compare make 10. The assertion also guards the fixed indices below.
    ASSERT_EQ(Xs.size(), R.Dispatch ? 10u : 8u);
    auto *Left = cast<VPCmpInst>(Xs[0]);
    EXPECT_EQ(Left->getPredicate(), CmpInst::ICMP_NE);
    // The operands form a chain from here: the id PHI feeds this compare, the compare feeds the
    // lane, and the lane feeds the next compare.
    EXPECT_EQ(Left->getOperand(0), IdPhi);
    auto *Lane = cast<VPEarlyExitLane>(Xs[1]);
    EXPECT_EQ(Lane->getOrigName(), "early.exit.lane");
    EXPECT_EQ(Lane->getOperand(0), Left);
    auto *Any = cast<VPCmpInst>(Xs[2]);
    EXPECT_EQ(Any->getOperand(0), Lane);
    auto *FirstLane = cast<VPSelectValOrLane>(Xs[3]);
    EXPECT_EQ(FirstLane->getOrigName(), "ee.or.first.lane");
    // The two choices are told apart by this flag: true for the first lane, false for the last.
    // The induction's final must get the former and the private's final the latter.
    EXPECT_TRUE(FirstLane->getSelectKind());
    auto *LastLane = cast<VPSelectValOrLane>(Xs[4]);
    EXPECT_EQ(LastLane->getOrigName(), "ee.or.last.lane");
    EXPECT_FALSE(LastLane->getSelectKind());
    // This is the very object made above, moved here and not copied, and now in its extracting
    // form.
    EXPECT_EQ(Xs[5], IndFinal);
    EXPECT_TRUE(IndFinal->isExtract());
    ASSERT_EQ(IndFinal->getNumOperands(), 2u);
    // The operand changes from %i.next to the latch PHI. An early exit bypasses the block that
    // computes %i.next, so that value does not dominate this block, while the PHI does.
    EXPECT_EQ(IndFinal->getOperand(0), IndNext);
    EXPECT_EQ(IndFinal->getOperand(1), FirstLane);
    EXPECT_EQ(Xs[6], PrivFinal);
    ASSERT_EQ(PrivFinal->getNumOperands(), 2u);
    EXPECT_EQ(PrivFinal->getOperand(1), LastLane);
    if (R.Dispatch) {
      auto *Id = cast<VPEarlyExitID>(Xs[7]);
      EXPECT_EQ(Id->getOrigName(), "early.exit.id");
      // The id is read from the PHI at one chosen lane, and the dispatch compare tests this single
      // id in place of the PHI.
      EXPECT_EQ(Id->getOperand(0), IdPhi);
      EXPECT_EQ(Id->getOperand(1), LastLane);
      EXPECT_EQ(Xs[8]->getOperand(0), Id);
      // Just the branch is left in done.latch, so both finals were moved out. Without a dispatch
      // done.latch is X itself, and the count above covers it.
      EXPECT_EQ(Normal->size(), 1u);
    }

    const OptReportStatsTracker &Stats = Plan.getOptRptStatsForLoop(L);
    // A successful transform leaves exactly one remark on the loop; the next test expects none
    // when nothing was changed.
    ASSERT_EQ(Stats.GeneralRemarks.size(), 1u);
    EXPECT_EQ(Stats.GeneralRemarks.front().Remark.getRemarkID(), 15594u);
  }
}

// A plan without an early exit is left as it is, with no remark.
TEST_F(LoopExitCanon, EarlyExitTransformWithoutEarlyExit) {
  auto P = import("three_exits");
  VPlanVector &Plan = *P->Plan;
  // The plan is marked as an early exit loop although it has no early exit condition: its outer
  // loop leaves from the latch, and the exits of its inner loop were merged. So the mark alone
  // must not cause a change.
  Plan.setIsEarlyExitLoop();
  VPlanner::EarlyTransforms::doLoopMassaging(&Plan);
  std::string Before;
  raw_string_ostream BeforeOS(Before);
  // The text is taken after the massaging, so a difference could come from the transform alone.
  Plan.print(BeforeOS);
  VPlanTransformEarlyExitLoop(Plan).transform();
  std::string After;
  raw_string_ostream AfterOS(After);
  Plan.print(AfterOS);
  EXPECT_EQ(Before, After);
  EXPECT_TRUE(Plan.getOptRptStatsForLoop(*Plan.getVPLoopInfo()->begin()).GeneralRemarks.empty());
}

} // namespace
