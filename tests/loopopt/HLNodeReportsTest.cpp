// Placement of loop optimisation reports while the HIR node tree changes:
// inserted and moved loops take their report to the place of the loop in the
// report tree, removal with report removal takes it out, and a node swapped
// out for the marker hands its place to what replaces the marker.
//
// The tree-form suites need "-zemyx-opt-report-meta-tree" and a verbosity
// above none; they run in a process of their own.

#include "LoopOptTestSupport.h"

#include "HLNodeUtils.h"
#include "OptReportOptions.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

const char *Fixture = "define void @f() {\nentry:\n  ret void\n}\n";

bool treeFormReportsOn() {
  return OptReportOptions::shouldUseMetadataTree() &&
         OptReportOptions::getVerbosity() != OptReportVerbosity::None;
}

class Reports : public ::testing::Test {
protected:
  Reports() : AM(Fixture) {
    Function &F = AM.fn("f");
    FW = std::make_unique<HIRFramework>(F, AM.get<ScalarEvolutionAnalysis>("f"));
    IRReg = std::make_unique<IRRegion>(&F.getEntryBlock(), nullptr, IRRegion::BBlockList{},
                                       IRRegion::BBlockList{}, ArrayRef<const Loop *>{},
                                       OptReport(), false, true);
    HNU = std::make_unique<HLNodeUtils>(*FW);
    Reg = HNU->createHLRegion(*IRReg);
  }

  OptReport report(const std::string &Title) {
    OptReport R = OptReport::createEmptyOptReport(FW->getContext());
    R.setTitle(Title);
    return R;
  }
  /// A loop with a report of that title.
  HLLoop *loop(const std::string &Title) {
    HLLoop *L = HNU->createHLLoop();
    L->setOptReport(report(Title));
    return L;
  }
  /// "T(child, child(...))" by titles.
  static std::string shape(OptReport R) {
    if (!R)
      return "<none>";
    std::string S = R.title().str();
    bool First = true;
    for (OptReport C : R.children()) {
      S += First ? "(" : ",";
      S += shape(C);
      First = false;
    }
    if (!First)
      S += ")";
    return S;
  }

  zemyx_test::AnalysedModule AM;
  std::unique_ptr<HIRFramework> FW;
  std::unique_ptr<IRRegion> IRReg;
  std::unique_ptr<HLNodeUtils> HNU;
  HLRegion *Reg;
};

class TreeFormHIRReports : public Reports {
protected:
  void SetUp() override {
    if (!treeFormReportsOn())
      GTEST_SKIP() << "needs tree-form reports and a verbosity above none";
  }
};

TEST_F(TreeFormHIRReports, InsertedLoopsTakeTheirPlaceInTheReportTree) {
  OptReport RR = report("HIR");
  Reg->setOptReport(RR);
  HLLoop *A = loop("A"), *B = loop("B"), *C = loop("C");
  HNU->insertAsLastChild(Reg, A);
  HNU->insertAsLastChild(Reg, B);
  HNU->insertAsLastChild(Reg, C);
  EXPECT_EQ(shape(RR), "HIR(A,B,C)");

  // Between two loops: after the lexical predecessor's report.
  HNU->insertAfter(A, loop("D"));
  EXPECT_EQ(shape(RR), "HIR(A,D,B,C)");
  // Into a loop body: below the loop's report.
  HNU->insertAsLastChild(B, loop("E"));
  EXPECT_EQ(shape(RR), "HIR(A,D,B(E),C)");
  // A loop in an if at the region front: before the lexical successor's.
  HLIf *If = HNU->createHLIf();
  HNU->insertAsLastChild(If, loop("F"), false);
  HNU->insertAsFirstChild(Reg, If);
  EXPECT_EQ(shape(RR), "HIR(F,A,D,B(E),C)");
  // In an inner if of a loop without report: the nearest enclosing report.
  HLLoop *Plain = HNU->createHLLoop();
  HNU->insertAsLastChild(B, Plain);
  HLIf *Inner = HNU->createHLIf();
  HNU->insertAsLastChild(Plain, Inner);
  HNU->insertAsLastChild(Inner, loop("G"), true);
  EXPECT_EQ(shape(RR), "HIR(F,A,D,B(E,G),C)");
  // A nest travels as one report: only the outer loop's is collected.
  HLLoop *N = loop("N"), *I = loop("I");
  I->getOptReport().moveAsLastChildDeep(N->getOptReport());
  HNU->insertAsLastChild(N, I);
  HNU->insertAfter(C, N);
  EXPECT_EQ(shape(RR), "HIR(F,A,D,B(E,G),C,N(I))");
  // Inserting into a detached tree places nothing.
  HLLoop *Detached = HNU->createHLLoop();
  HLLoop *X = loop("X");
  HNU->insertAsLastChild(Detached, X);
  EXPECT_FALSE(X->getOptReport().parent());
}

TEST_F(TreeFormHIRReports, AMovedLoopsReportFollowsIt) {
  OptReport RR = report("HIR");
  Reg->setOptReport(RR);
  HLLoop *A = loop("A"), *B = loop("B"), *C = loop("C"), *E = loop("E");
  HNU->insertAsLastChild(Reg, A);
  HNU->insertAsLastChild(Reg, B);
  HNU->insertAsLastChild(Reg, C);
  HNU->insertAsLastChild(B, E);
  ASSERT_EQ(shape(RR), "HIR(A,B(E),C)");

  HNU->moveAsLastChild(A, C);
  EXPECT_EQ(shape(RR), "HIR(A(C),B(E))");
  HNU->moveBefore(A, E);
  EXPECT_EQ(shape(RR), "HIR(E,A(C),B)");
  HNU->moveAfter(B, C);
  EXPECT_EQ(shape(RR), "HIR(E,A,B,C)");
  // A range with an if between two loops keeps the lexical order.
  HLIf *If = HNU->createHLIf();
  HNU->insertAfter(B, If);
  HNU->moveAsLastChild(If, E, true);
  EXPECT_EQ(shape(RR), "HIR(A,B,E,C)");
  HNU->moveAsFirstChildren(C, HLNodeUtils::iterator(B), std::next(HLNodeUtils::iterator(If)));
  EXPECT_EQ(shape(RR), "HIR(A,C(B,E))");
}

TEST_F(TreeFormHIRReports, RemoveReportsTakesTheReportsOutWithTheirSubtrees) {
  OptReport RR = report("HIR");
  Reg->setOptReport(RR);
  HLLoop *A = loop("A"), *B = loop("B"), *C = loop("C"), *E = loop("E");
  HNU->insertAsLastChild(Reg, A);
  HNU->insertAsLastChild(Reg, B);
  HNU->insertAsLastChild(Reg, C);
  HNU->insertAsLastChild(B, E);

  HNU->remove(C);
  EXPECT_EQ(shape(RR), "HIR(A,B(E),C)") << "kept without report removal";
  HNU->remove(B, true);
  EXPECT_EQ(shape(RR), "HIR(A,C)");
  EXPECT_EQ(shape(B->getOptReport()), "B(E)");
  EXPECT_FALSE(B->getOptReport().parent());
  // A replaced loop keeps its report unless asked; the new loop goes before
  // it, the lexical successor while both are in the tree.
  HLLoop *D = loop("D");
  HNU->replace(A, D);
  EXPECT_EQ(shape(RR), "HIR(D,A,C)");
  HLLoop *F = loop("F");
  HNU->replace(D, F, true);
  EXPECT_EQ(shape(RR), "HIR(F,A,C)");
  // Erase leaves the report in the tree.
  HNU->erase(F);
  EXPECT_EQ(shape(RR), "HIR(F,A,C)");
}

TEST_F(TreeFormHIRReports, MarkerOutAndBackKeepsANestsReportsInPlace) {
  // The nest's report hangs between reports of loops outside the region;
  // the region has no report, so nothing in the tree would find the place.
  OptReport P = report("P");
  report("X").moveAsLastChildDeep(P);
  HLLoop *N = loop("N"), *I = loop("I");
  N->getOptReport().moveAsLastChildDeep(P);
  I->getOptReport().moveAsLastChildDeep(N->getOptReport());
  report("Y").moveAsLastChildDeep(P);
  HNU->insertAsLastChild(Reg, HNU->createHLLabel("before"));
  HNU->insertAsLastChild(Reg, N);
  HNU->insertAsLastChild(N, I);
  HNU->insertAsLastChild(Reg, HNU->createHLLabel("after"));
  ASSERT_EQ(shape(P), "P(X,N(I),Y)");

  HLNode *M = HNU->getOrCreateMarkerNode();
  HNU->replace(N, M, true);
  EXPECT_EQ(shape(P), "P(X,Y)");
  HNU->replace(M, N);
  EXPECT_EQ(shape(P), "P(X,N(I),Y)");
  EXPECT_EQ(N->getParent(), Reg);

  // A new nest in a range takes the old one's place.
  HNU->replace(N, M, true);
  HLNodeList New;
  New.push_back(*loop("N1"));
  New.push_back(*loop("N2"));
  HNU->replace(M, New.begin(), New.end());
  EXPECT_EQ(shape(P), "P(X,N1,N2,Y)");

  // The saved place is used once: with no report around it in the region a
  // new loop's report finds no place and stays out of the tree.
  HLNode *Before = Reg->getFirstChild();
  HNU->remove(Before->getNextNode(), Before->getNextNode()->getNextNode(), true);
  EXPECT_EQ(shape(P), "P(X,Y)");
  HLLoop *Z = loop("Z");
  HNU->insertAfter(Before, Z);
  EXPECT_FALSE(Z->getOptReport().parent());
  EXPECT_EQ(shape(P), "P(X,Y)");
}

TEST_F(Reports, NothingIsPlacedWithoutTreeFormReports) {
  if (treeFormReportsOn())
    GTEST_SKIP() << "checks the report-off behaviour";
  OptReport RR = report("HIR");
  Reg->setOptReport(RR);
  HLLoop *A = loop("A"), *B = loop("B");
  HNU->insertAsLastChild(Reg, A);
  HNU->insertAsLastChild(Reg, B);
  EXPECT_EQ(shape(RR), "HIR");
  EXPECT_EQ(RR.firstChild(), OptReport());
  HNU->remove(B, true);
  EXPECT_EQ(shape(B->getOptReport()), "B");
  // A loop made from bounds has no report of its own.
  EXPECT_FALSE(HNU->createHLLoop(nullptr, nullptr, nullptr, nullptr, 1)->getOptReport());
}

} // namespace
