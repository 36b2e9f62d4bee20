// The thunks' structural edits, with the report on (own process,
// -zemyx-opt-report=low). Gating, first remarks and lost loops are the lit
// tests' (lit/OptReportTest).

#include "OptReportTestSupport.h"

#include "OptReportBuilder.h"
#include "OptReportOptions.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace OptReportTest;

namespace {

/// @f: two loops; @g: none.
class ReportOn : public ::testing::Test {
protected:
  // The tests depend on low verbosity, so a process started without that option stops here instead
  // of failing later in confusing ways.
  void SetUp() override {
    ASSERT_EQ(OptReportOptions::getVerbosity(), OptReportVerbosity::Low);
    // Each loop is a single block that branches to itself. The first has no loop ID and the second
    // already has one with a hint, which covers both starting points for attaching a report.
    M = parse(R"(
define void @f(i1 %c) {
entry:
  br label %first
first:
  br i1 %c, label %first, label %second
second:
  br i1 %c, label %second, label %exit, !llvm.loop !0
exit:
  ret void
}
define void @g() {
  ret void
}
!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.mustprogress"}
)",
              Context);
    ASSERT_TRUE(M);
    F = M->getFunction("f");
    // LoopInfo is computed from the dominator tree, so the tree has to be calculated first.
    DT.recalculate(*F);
    LI.analyze(DT);
    // Top-level loops are kept in reverse program order.
    ASSERT_EQ(LI.getTopLevelLoops().size(), 2u);
    Second = LI.getTopLevelLoops()[0];
    First = LI.getTopLevelLoops()[1];
  }
  // Makes a report that belongs to no loop or function yet. Its single remark ID serves to
  // recognise it after it has been linked or copied.
  OptReport report(unsigned RemarkID) {
    OptReport R = OptReport::createEmptyOptReport(Context);
    R.addRemark(remark(Context, RemarkID));
    return R;
  }

  // Declared before the module, which lives in this context and so must be destroyed first.
  LLVMContext Context;
  std::unique_ptr<Module> M;
  Function *F = nullptr;
  DominatorTree DT;
  LoopInfo LI;
  Loop *First = nullptr, *Second = nullptr;
  OptReportBuilder Builder{Context, OptReportPhase::Loop};
};

TEST_F(ReportOn, RemarksGoToTheObjectsReport) {
  Builder(*First, LI).addRemark(OptReportVerbosity::Low, remark(Context, 15300));
  // Above the low verbosity in force, so this remark is dropped and 15300 remains alone.
  Builder(*First, LI).addRemark(OptReportVerbosity::Medium, OptRemarkID::Remark15301);
  OptReport R = OptReportTraits<Loop>::getOptReport({*First, LI});
  ASSERT_TRUE(R);
  EXPECT_EQ(remarkIDs(R), std::vector<unsigned>{15300});
  // A loop without a loop ID gets one holding only the report.
  ASSERT_NE(First->getLoopID(), nullptr);
  // Two operands: the reference to itself that a loop ID starts with, and the report.
  EXPECT_EQ(First->getLoopID()->getNumOperands(), 2u);
  EXPECT_EQ(Builder(*First, LI).getOrCreateOptReport(), R);
  // The second loop's hint stays beside its report.
  Builder(*Second, LI).addOrigin(OptRemarkID::Remark25491);
  ASSERT_EQ(Second->getLoopID()->getNumOperands(), 3u);
  // Metadata nodes with equal content are uniqued within a context, so comparing pointers is
  // enough.
  EXPECT_EQ(Second->getLoopID()->getOperand(1).get(),
            MDNode::get(Context, MDString::get(Context, "llvm.loop.mustprogress")));
  OptReportTraits<Loop>::eraseOptReport({*First, LI});
  // Without the report only the self-reference would be left, so the whole ID goes. The second
  // loop keeps its ID because of the hint, with 3 - 1 = 2 operands.
  EXPECT_EQ(First->getLoopID(), nullptr);
  OptReportTraits<Loop>::eraseOptReport({*Second, LI});
  EXPECT_EQ(Second->getLoopID()->getNumOperands(), 2u);
}

// Siblings form a chain that starts at the loop's report: here first loop, A, B. Moving hangs the
// chain as a whole on the second loop's report, which is created for it, and the link from A to B
// survives.
TEST_F(ReportOn, SiblingsMoveFromLoopToLoop) {
  OptReport A = report(15300), B = report(15301);
  Builder(*First, LI).addSibling(A).addSibling(B);
  OptReport FirstReport = OptReportTraits<Loop>::getOptReport({*First, LI});
  ASSERT_EQ(FirstReport.nextSibling(), A);
  ASSERT_EQ(A.nextSibling(), B);
  Builder(*First, LI).moveSiblingsTo({*Second, LI});
  // The handle taken before the move sees the change, so the report is edited in place.
  EXPECT_FALSE(FirstReport.nextSibling());
  OptReport SecondReport = OptReportTraits<Loop>::getOptReport({*Second, LI});
  ASSERT_TRUE(SecondReport);
  EXPECT_EQ(SecondReport.nextSibling(), A);
  EXPECT_EQ(A.nextSibling(), B);
  // Nothing to move: nothing happens.
  Builder(*First, LI).moveSiblingsTo({*Second, LI});
  EXPECT_EQ(SecondReport.nextSibling(), A);
}

TEST_F(ReportOn, FunctionChildrenAreCopiedAndReportsMove) {
  Function &G = *M->getFunction("g");
  OptReport A = report(15300), B = report(15301);
  Builder(*F).addChild(A).addChild(B);
  Builder(*F).copyChildrenTo(G);
  OptReport GReport = OptReportTraits<Function>::getOptReport(G);
  ASSERT_TRUE(GReport);
  EXPECT_EQ(GReport.title(), "FUNCTION REPORT");
  OptReport CopyA = GReport.firstChild();
  ASSERT_TRUE(CopyA);
  // A copy is a node of its own with the same remarks. The sibling chain is copied along, so B is
  // checked in the same way.
  EXPECT_NE(CopyA, A);
  EXPECT_EQ(remarkIDs(CopyA), std::vector<unsigned>{15300});
  ASSERT_TRUE(CopyA.nextSibling());
  EXPECT_NE(CopyA.nextSibling(), B);
  EXPECT_EQ(remarkIDs(CopyA.nextSibling()), std::vector<unsigned>{15301});

  // The loop's report becomes @g's; the loop is left without one.
  Builder(*First, LI).addRemark(OptReportVerbosity::Low, OptRemarkID::Remark25491);
  OptReport LoopReport = OptReportTraits<Loop>::getOptReport({*First, LI});
  Builder(*First, LI).moveOptReportTo<Function>(G);
  // The function already had a report, the one with the copied children. After the move the loop's
  // report stands in its place, as the very same node and not a copy.
  EXPECT_EQ(OptReportTraits<Function>::getOptReport(G), LoopReport);
  EXPECT_FALSE(OptReportTraits<Loop>::getOptReport({*First, LI}));
}

} // namespace
