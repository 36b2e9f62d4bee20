// Report handles over metadata: fields, remarks, loop IDs, legacy links and
// copies; the tree form's suites (TreeForm*) run in a process of their own
// with the tree form on.

#include "OptReportTestSupport.h"

#include "OptReportBuilder.h"
#include "OptReportOptions.h"
#include "OptReportVerifier.h"

#include "LLVMFatalErrorRecovery.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace OptReportTest;

namespace {

// Reads the key of a field, which is the first operand of its tuple. A null operand or one that is
// not a tuple, such as a location, gives null. The tuple must have at least one operand.
MDString *keyOf(const MDOperand &Operand) {
  auto *Tuple = dyn_cast_or_null<MDTuple>(Operand.get());
  return Tuple ? dyn_cast<MDString>(Tuple->getOperand(0)) : nullptr;
}

TEST(OptReport, TitlesAndNamesAreFieldsInTheOrderOfTheirFirstSetting) {
  LLVMContext Context;
  OptReport R = OptReport::createEmptyOptReport(Context);
  // Reports are edited in place, so each needs a node of its own. Two equal uniqued nodes would be
  // one and the same node, and a change to one report would show in the other.
  ASSERT_TRUE(R.getNode()->isDistinct());
  // The single operand is the tag. A missing title field reads as "LOOP" and a missing name field
  // as no name.
  EXPECT_EQ(R.getNode()->getNumOperands(), 1u);
  EXPECT_EQ(R.title(), "LOOP");
  EXPECT_FALSE(R.name());

  R.setTitle("FUNCTION REPORT");
  R.setName(StringRef("f"));
  // Tag, title and name make three.
  EXPECT_EQ(R.getNode()->getNumOperands(), 3u);
  // A second title replaces the first in its slot.
  R.setTitle("MODULE REPORT");
  ASSERT_EQ(R.getNode()->getNumOperands(), 3u);
  EXPECT_EQ(keyOf(R.getNode()->getOperand(1))->getString(), OptReport::TitleKey);
  EXPECT_EQ(R.title(), "MODULE REPORT");
  EXPECT_EQ(R.name(), StringRef("f"));

  // "LOOP" is no title: the field goes.
  R.setTitle("LOOP");
  // The tag and the name remain. The title reads as "LOOP" again because that is the value for a
  // missing field.
  EXPECT_EQ(R.getNode()->getNumOperands(), 2u);
  EXPECT_EQ(R.title(), "LOOP");
  R.setName(std::nullopt);
  EXPECT_EQ(R.getNode()->getNumOperands(), 1u);
  EXPECT_FALSE(R.name());
}

TEST(OptReport, EqualRemarksAndEqualRemarkListsAreSharedTuples) {
  LLVMContext Context;
  OptReport A = OptReport::createEmptyOptReport(Context);
  OptReport B = OptReport::createEmptyOptReport(Context);
  // A literal and a std::string with the same characters become the same metadata string. The
  // remark tuples and the lists around them are uniqued, so the two reports end up pointing to the
  // same list, as the pointer comparison below shows.
  A.addRemark(OptRemark::get(Context, OptRemarkID::Remark15305, "4"));
  B.addRemark(OptRemark::get(Context, OptRemarkID::Remark15305, std::string("4")));
  ASSERT_EQ(A.getNode()->getNumOperands(), 2u);
  EXPECT_EQ(A.getNode()->getOperand(1).get(), B.getNode()->getOperand(1).get());
  EXPECT_EQ(*A.remarks().begin(), *B.remarks().begin());

  // Remarks keep their order; origins are a list of their own.
  A.addRemark(remark(Context, 15300));
  A.addOrigin(remark(Context, 25436));
  EXPECT_EQ(remarkIDs(A), (std::vector<unsigned>{15305, 15300}));
  // The origin 25436 is absent from the remark list above and is found only here.
  ASSERT_EQ(range_size(A.origin()), 1u);
  EXPECT_EQ((*A.origin().begin()).getRemarkID(), 25436u);
  EXPECT_TRUE(A.hasMessagesShallow());
  EXPECT_FALSE(OptReport::createEmptyOptReport(Context).hasMessagesShallow());
}

TEST(OptReport, RemarkArgumentsByKind) {
  LLVMContext Context;
  SmallString<8> Small("s");
  OptRemark R = OptRemark::get(Context, OptRemarkID::Remark15328, "text", StringRef("ref"),
                               Small, 7u, -1, AuxRemarkID::Aux4, AuxRemarkID::Aux1,
                               static_cast<AuxRemarkID>(2));
  // Nine operands are the remark's ID and its eight arguments. These indices leave out the tag,
  // which is operand 0 of the underlying node, so index 1 here is operand 2 there.
  ASSERT_EQ(R.getNumOperands(), 9u);
  EXPECT_EQ(R.getRemarkID(), 15328u);
  auto text = [&](unsigned I) { return cast<MDString>(R.getOperand(I))->getString(); };
  auto integer = [&](unsigned I) {
    return mdconst::extract<ConstantInt>(R.getOperand(I))->getValue();
  };
  EXPECT_EQ(text(1), "text");
  EXPECT_EQ(text(2), "ref");
  EXPECT_EQ(text(3), "s");
  // Integers are stored as 32-bit constants. The sign is not recorded, so the reader chooses
  // between zero and sign extension.
  EXPECT_EQ(integer(4).getBitWidth(), 32u);
  EXPECT_EQ(integer(4).getZExtValue(), 7u);
  EXPECT_EQ(integer(5).getSExtValue(), -1);
  // Auxiliary IDs are stored as the text they stand for, not as numbers, so a reader of the
  // metadata needs no table for them.
  EXPECT_EQ(text(6), "simd loop");
  EXPECT_EQ(text(7), "");
  EXPECT_EQ(text(8), ""); // no auxiliary text 2
  EXPECT_EQ(R.getNode()->getOperand(0).get(), MDString::get(Context, OptRemark::Tag));
}

TEST(OptReport, LoopIDs) {
  LLVMContext Context;
  OptReport R = OptReport::createEmptyOptReport(Context);
  // An ordinary loop hint, used below to see that metadata other than reports survives.
  MDNode *Hint = MDNode::get(Context, MDString::get(Context, "llvm.loop.mustprogress"));

  // Both functions accept a null loop ID, which is what a loop without metadata has.
  EXPECT_FALSE(OptReport::findOptReportInLoopID(nullptr));
  EXPECT_EQ(OptReport::eraseOptReportFromLoopID(nullptr, Context), nullptr);

  // A loop ID's first operand is the node itself, which LLVM requires. The new ID therefore has
  // two operands, itself and the report.
  MDNode *Alone = OptReport::addOptReportToLoopID(nullptr, R, Context);
  ASSERT_EQ(Alone->getNumOperands(), 2u);
  EXPECT_EQ(Alone->getOperand(0).get(), Alone);
  EXPECT_EQ(OptReport::findOptReportInLoopID(Alone), R);
  // Erasing the last report leaves nothing worth a loop ID.
  EXPECT_EQ(OptReport::eraseOptReportFromLoopID(Alone, Context), nullptr);

  // A node cannot name itself while it is being created, so the slot is made null and filled in
  // afterwards.
  MDNode *HintsOnly = MDNode::getDistinct(Context, {nullptr, Hint});
  HintsOnly->replaceOperandWith(0, HintsOnly);
  EXPECT_FALSE(OptReport::findOptReportInLoopID(HintsOnly));
  MDNode *WithReport = OptReport::addOptReportToLoopID(HintsOnly, R, Context);
  ASSERT_EQ(WithReport->getNumOperands(), 3u);
  EXPECT_EQ(WithReport->getOperand(0).get(), WithReport);
  EXPECT_EQ(WithReport->getOperand(1).get(), Hint);
  EXPECT_EQ(OptReport::findOptReportInLoopID(WithReport), R);
  // The result must refer to itself, not to the loop ID it was made from; a copied first operand
  // would not be a valid loop ID.
  MDNode *Erased = OptReport::eraseOptReportFromLoopID(WithReport, Context);
  ASSERT_NE(Erased, nullptr);
  ASSERT_EQ(Erased->getNumOperands(), 2u);
  EXPECT_EQ(Erased->getOperand(0).get(), Erased);
  EXPECT_EQ(Erased->getOperand(1).get(), Hint);

  // A second report joins the first; erasing drops both.
  OptReport Other = OptReport::createEmptyOptReport(Context);
  // WithReport still holds its report after the erasure above, which returned another node. The
  // count here is therefore four: the self operand, the hint and two reports. Lookup gives the
  // first report, and erasing leaves 4 - 2 = 2 operands.
  MDNode *Two = OptReport::addOptReportToLoopID(WithReport, Other, Context);
  EXPECT_EQ(Two->getNumOperands(), 4u);
  EXPECT_EQ(OptReport::findOptReportInLoopID(Two), R);
  EXPECT_EQ(OptReport::eraseOptReportFromLoopID(Two, Context)->getNumOperands(), 2u);
  // Only a self operand: nothing to keep.
  MDNode *Self = MDNode::getDistinct(Context, {nullptr});
  Self->replaceOperandWith(0, Self);
  EXPECT_EQ(OptReport::eraseOptReportFromLoopID(Self, Context), nullptr);
}

TEST(OptReport, LegacyChildrenAndSiblings) {
  LLVMContext Context;
  OptReport P = OptReport::createEmptyOptReport(Context);
  OptReport A = OptReport::createEmptyOptReport(Context);
  OptReport B = OptReport::createEmptyOptReport(Context);
  OptReport C = OptReport::createEmptyOptReport(Context);
  // The parent links to its first child, and later children join the end of that child's sibling
  // chain. This gives P to A, then A to B to C.
  P.addChild(A);
  P.addChild(B);
  P.addChild(C);
  EXPECT_EQ(P.firstChild(), A);
  EXPECT_EQ(A.nextSibling(), B);
  EXPECT_EQ(B.nextSibling(), C);
  EXPECT_FALSE(C.nextSibling());

  // Links that would close the chain into a cycle are not made.
  C.addSibling(A);
  B.addSibling(A);
  P.addChild(B);
  EXPECT_FALSE(C.nextSibling());
  // D is put in front of the chain. Linking C to D would close the cycle only through A and B, so
  // the check has to follow the whole chain, not just compare the two ends.
  OptReport D = OptReport::createEmptyOptReport(Context);
  D.addSibling(A); // D -> A -> B -> C
  C.addSibling(D); // would make C -> D -> A -> ... -> C
  EXPECT_FALSE(C.nextSibling());

  // Cuts the link from B to C; the link from A to B belongs to A and stays.
  B.eraseSiblings();
  EXPECT_FALSE(B.nextSibling());
  EXPECT_EQ(A.nextSibling(), B);
}

TEST(OptReport, LegacyCopyHasNewNodesAndNoSiblingOfItsOwn) {
  Locations L;
  LLVMContext &Context = L.context();
  OptReport P = OptReport::createEmptyOptReport(Context);
  P.setTitle("FUNCTION REPORT");
  P.setName(StringRef("f"));
  P.setDebugLoc(L.at(3, 1));
  P.addOrigin(remark(Context, 15301));
  P.addRemark(remark(Context, 15300));
  OptReport First = OptReport::createEmptyOptReport(Context);
  First.addRemark(remark(Context, 25436));
  OptReport GrandChild = OptReport::createEmptyOptReport(Context);
  GrandChild.addRemark(remark(Context, 25018));
  First.addChild(GrandChild);
  OptReport Second = OptReport::createEmptyOptReport(Context);
  Second.addRemark(remark(Context, 15305));
  P.addChild(First);
  P.addChild(Second);
  // This sibling belongs to P's place among other reports, not to P's content, so the copy must
  // not have it.
  P.addSibling(OptReport::createEmptyOptReport(Context));

  OptReport Copy = P.copy();
  ASSERT_TRUE(Copy);
  EXPECT_NE(Copy, P);
  EXPECT_EQ(Copy.title(), "FUNCTION REPORT");
  EXPECT_FALSE(Copy.name()); // the name is not copied
  // The location is a pointer to a shared debug node, so the copy refers to the same one. The
  // reports themselves get new nodes at each level.
  EXPECT_EQ(Copy.debugLoc(), L.at(3, 1));
  EXPECT_EQ(remarkIDs(Copy), remarkIDs(P));
  EXPECT_EQ(range_size(Copy.origin()), 1u);
  EXPECT_FALSE(Copy.nextSibling());
  OptReport CopiedFirst = Copy.firstChild();
  ASSERT_TRUE(CopiedFirst);
  EXPECT_NE(CopiedFirst, First);
  EXPECT_EQ(remarkIDs(CopiedFirst), std::vector<unsigned>{25436});
  ASSERT_TRUE(CopiedFirst.firstChild());
  EXPECT_NE(CopiedFirst.firstChild(), GrandChild);
  EXPECT_EQ(remarkIDs(CopiedFirst.firstChild()), std::vector<unsigned>{25018});
  // Sibling links below the root are part of the copied content and are rebuilt among the new
  // nodes, unlike the root's own.
  OptReport CopiedSecond = CopiedFirst.nextSibling();
  ASSERT_TRUE(CopiedSecond);
  EXPECT_NE(CopiedSecond, Second);
  EXPECT_EQ(remarkIDs(CopiedSecond), std::vector<unsigned>{15305});
  EXPECT_FALSE(CopiedSecond.nextSibling());

  // Shallow copies: without remarks, or with them, never with children.
  EXPECT_TRUE(remarkIDs(P.copyEmptyShallow()).empty());
  EXPECT_FALSE(P.copyShallow().firstChild());
  EXPECT_EQ(remarkIDs(P.copyShallow()), remarkIDs(P));
  EXPECT_FALSE(OptReport().copy());
  EXPECT_FALSE(OptReport().copyShallow());
}

TEST(OptReport, LegacyDebugLocationIsTheFirstLocationField) {
  Locations L;
  OptReport R = OptReport::createEmptyOptReport(L.context());
  EXPECT_EQ(R.debugLoc(), nullptr);
  // In the legacy form a second location is added as another field and does not replace the first:
  // tag + 2 locations = 3 operands. Reading stops at the first, so (3, 1) stays in effect.
  R.setDebugLoc(L.at(3, 1));
  R.setDebugLoc(L.at(4, 2));
  EXPECT_EQ(R.getNode()->getNumOperands(), 3u);
  EXPECT_EQ(R.debugLoc(), L.at(3, 1));
}

// The cycle check of addChild ends the build in LLVM's fatal-error handler;
// the back end's recovery turns it into a failed build, and the next build
// (here, in a fresh context) works.
TEST(OptReport, AChildOfItselfFailsThroughFatalErrorRecovery) {
  std::string Reason;
  {
    // The inner block ends the life of this context before the second build starts, so nothing of
    // the failed build is reused.
    LLVMContext Context;
    OptReport R = OptReport::createEmptyOptReport(Context);
    EXPECT_FALSE(Zemyx::OpenCL::Utils::RunWithFatalErrorRecovery([&] { R.addChild(R); }, Reason));
  }
  EXPECT_NE(Reason.find("Found a parent/child cycle when generating opt-report. Proceeding "
                        "will cause an infinite loop."),
            std::string::npos)
      << Reason;
  LLVMContext Context;
  OptReport P = OptReport::createEmptyOptReport(Context);
  OptReport C = OptReport::createEmptyOptReport(Context);
  EXPECT_TRUE(Zemyx::OpenCL::Utils::RunWithFatalErrorRecovery([&] { P.addChild(C); }, Reason));
  EXPECT_EQ(P.firstChild(), C);
}

// Report metadata from outside is not trusted: every piece of it goes, the
// rest of the module stays as it was.
TEST(OptReport, EraseAllOptReportsLeavesNoReportAndKeepsLoopHints) {
  LLVMContext Context;
  // Reports sit in each place the erasure has to visit: the module's named metadata, a function,
  // an instruction and loop IDs. The loop IDs cover three cases: !1 holds a hint and a report, !4
  // only a report, !5 only a hint. The reports also form a sibling cycle, so an erasure that
  // followed the links without a stop would not end.
  auto M = parse(R"(
declare void @g()
define void @f(i1 %c) !zemyx.optreport !10 {
entry:
  call void @g(), !zemyx.optreport !10
  br label %a
a:
  br i1 %c, label %a, label %b, !llvm.loop !1
b:
  br i1 %c, label %b, label %d, !llvm.loop !4
d:
  br i1 %c, label %d, label %e, !llvm.loop !5
e:
  ret void
}
!zemyx.module.optreport = !{!10}
!1 = distinct !{!1, !2, !10}
!2 = !{!"llvm.loop.mustprogress"}
!4 = distinct !{!4, !11}
!5 = distinct !{!5, !2}
; A sibling cycle and a remark whose ID is a string.
!10 = distinct !{!"zemyx.optreport", !12, !13}
!11 = distinct !{!"zemyx.optreport", !14}
!12 = !{!"zemyx.optreport.next_sibling", !11}
!13 = !{!"zemyx.optreport.remarks", !15}
!14 = !{!"zemyx.optreport.next_sibling", !10}
!15 = !{!"zemyx.optreport.remark", !"15300"}
)",
                 Context);
  ASSERT_TRUE(M);
  // The result says whether anything was removed: true here, false for the second call at the end.
  EXPECT_TRUE(OptReport::eraseAllOptReports(*M));
  // The LLVM verifier returns true for a broken module, so false is the good outcome.
  EXPECT_FALSE(verifyModule(*M, &errs()));
  std::string Text;
  raw_string_ostream(Text) << *M;
  EXPECT_EQ(Text.find("zemyx.optreport"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("zemyx.module.optreport"), std::string::npos) << Text;
  Function &F = *M->getFunction("f");
  // The cast gives the last return the same type as the others; a bare nullptr would make the
  // lambda's deduced return types disagree.
  auto loopIDOf = [&](StringRef Block) {
    for (BasicBlock &BB : F)
      if (BB.getName() == Block)
        return BB.getTerminator()->getMetadata(LLVMContext::MD_loop);
    return static_cast<MDNode *>(nullptr);
  };
  MDNode *First = loopIDOf("a");
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->getOperand(0).get(), First);
  // The self operand and the hint; the report was the third.
  EXPECT_EQ(First->getNumOperands(), 2u);
  // A loop ID that held only the report is gone; one without a report is
  // the same node.
  EXPECT_EQ(loopIDOf("b"), nullptr);
  EXPECT_EQ(loopIDOf("d")->getNumOperands(), 2u);
  EXPECT_FALSE(OptReport::eraseAllOptReports(*M));
}

TEST(OptReport, LatchesSharingALoopIDStillShareOne) {
  LLVMContext Context;
  // LLVM takes a loop ID as the loop's only if all of its latches carry the same node. Both
  // latches here share !1, so its replacement has to be made once and used for both; a new
  // distinct node for each latch would lose the loop's metadata.
  auto M = parse(R"(
define void @f(i1 %c) {
entry:
  br label %h
h:
  br i1 %c, label %l1, label %l2
l1:
  br i1 %c, label %h, label %x, !llvm.loop !1
l2:
  br i1 %c, label %h, label %x, !llvm.loop !1
x:
  ret void
}
!1 = distinct !{!1, !2, !3}
!2 = !{!"llvm.loop.mustprogress"}
!3 = distinct !{!"zemyx.optreport"}
)",
                 Context);
  ASSERT_TRUE(M);
  ASSERT_TRUE(OptReport::eraseAllOptReports(*M));
  Function &F = *M->getFunction("f");
  SmallVector<MDNode *, 2> IDs;
  for (BasicBlock &BB : F)
    if (MDNode *ID = BB.getTerminator()->getMetadata(LLVMContext::MD_loop))
      IDs.push_back(ID);
  ASSERT_EQ(IDs.size(), 2u);
  EXPECT_EQ(IDs[0], IDs[1]);
  EXPECT_EQ(IDs[0]->getNumOperands(), 2u);
}

TEST(OptReport, AUniquedReportFromOutsideIsNotEdited) {
  LLVMContext Context;
  // MDTuple::get returns a uniqued node, which stands for all equal tuples in the context. Reading
  // it as a report works; editing it ends in the fatal-error handler, since a change would reach
  // each user of that node.
  MDTuple *Uniqued = MDTuple::get(Context, {MDString::get(Context, OptReport::Tag)});
  OptReport R = OptReport::fromMetadata(Uniqued);
  ASSERT_TRUE(R);
  EXPECT_EQ(R.title(), "LOOP");
  std::string Reason;
  EXPECT_FALSE(Zemyx::OpenCL::Utils::RunWithFatalErrorRecovery(
      [&] { R.addRemark(remark(Context, 15300)); }, Reason));
  EXPECT_NE(Reason.find("not distinct"), std::string::npos) << Reason;
}

// A function's report that holds a loop's report holds its location, which
// LLVM's verifier refuses in a function attachment; the report-aware
// verification takes it and leaves the module as it was.
TEST(OptReport, ModulesWithReportsVerifyThroughTheReportAwareVerifier) {
  LLVMContext Context;
  // Attached after parsing: the reader would strip the debug information of
  // a module its verifier refuses.
  auto M = parse(withDebugInfo(R"(
declare void @g()
define void @f() !dbg !4 {
  call void @g()
  ret void
}
)"),
                 Context);
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  OptReport Function = OptReport::createEmptyOptReport(Context);
  OptReport Loop = OptReport::createEmptyOptReport(Context);
  // The scope is the function's own subprogram, so the location itself is in order and the
  // attachment is what the plain verifier objects to.
  Loop.setDebugLoc(DILocation::get(Context, 3, 1, F.getSubprogram()));
  Function.addChild(Loop);
  F.setMetadata(OptReport::Tag, Function.getNode());
  // The same report hangs on an instruction too, so the unchanged text below covers both kinds of
  // attachment.
  F.getEntryBlock().front().setMetadata(OptReport::Tag, Function.getNode());
  std::string Before;
  raw_string_ostream(Before) << *M;
  // True means refused and false means accepted, so these two calls show the two verifiers
  // disagreeing about one module.
  EXPECT_TRUE(verifyModule(*M));
  std::string Errors;
  raw_string_ostream ErrorStream(Errors);
  EXPECT_FALSE(verifyModuleWithOptReports(*M, &ErrorStream)) << Errors;
  std::string After;
  raw_string_ostream(After) << *M;
  EXPECT_EQ(Before, After);

  // Everything else is checked as before.
  F.getEntryBlock().getTerminator()->eraseFromParent();
  EXPECT_TRUE(verifyModuleWithOptReports(*M));
  // The attachment has to be in place after a failed verification too, not just after a successful
  // one.
  EXPECT_EQ(F.getMetadata(OptReport::Tag), Function.getNode());
  EXPECT_EQ(M->getNamedMetadata("zemyx.optreport.verifying"), nullptr);
}

//===----------------------------------------------------------------------===//
// The tree form (own process, -zemyx-opt-report-meta-tree)
//===----------------------------------------------------------------------===//

class TreeForm : public ::testing::Test {
protected:
  // No test here sets the option, so a process started without it stops at this check instead of
  // testing the legacy form.
  void SetUp() override { ASSERT_TRUE(OptReportOptions::shouldUseMetadataTree()); }
  // An ID of 0 means a report without any remark.
  OptReport report(unsigned RemarkID = 0) {
    OptReport R = OptReport::createEmptyOptReport(L.context());
    if (RemarkID)
      R.addRemark(remark(L.context(), RemarkID));
    return R;
  }
  // Copies the handles into a vector, so a list taken before a move is not affected by it.
  static std::vector<OptReport> childrenOf(OptReport R) {
    std::vector<OptReport> Children;
    for (OptReport C : R.children())
      Children.push_back(C);
    return Children;
  }

  // Owns the context in which the reports of a test live, so the reports are usable for the length
  // of one test.
  Locations L;
};

TEST_F(TreeForm, OperandLayout) {
  OptReport R = report();
  // An empty report in the tree form starts with three operands: the tag and two slots that are
  // null until used. Slot 1 is the location. Code that counts operands must not assume the legacy
  // form's single tag.
  ASSERT_EQ(R.getNode()->getNumOperands(), 3u);
  EXPECT_EQ(R.title(), "LOOP");
  EXPECT_EQ(R.getNode()->getOperand(1).get(), nullptr);
  EXPECT_EQ(R.getNode()->getOperand(2).get(), nullptr);
  EXPECT_TRUE(R.children().empty());

  OptReport C1 = report(15300), C2 = report();
  // A child with a title: the parent's field lookup must never take it.
  C2.setTitle("CHILD");
  R.setDebugLoc(L.at(10, 5));
  // The remark is set between the two children on purpose. C2 must still land directly after C1,
  // in front of the remark list, which gives 3 slots + 2 children + 1 field = 6 operands.
  C1.moveAsLastChildDeep(R);
  R.addRemark(remark(L.context(), 25436));
  C2.moveAsLastChildDeep(R);
  MDTuple &Node = *R.getNode();
  ASSERT_EQ(Node.getNumOperands(), 6u);
  EXPECT_EQ(Node.getOperand(1).get(), L.at(10, 5));
  EXPECT_EQ(Node.getOperand(2).get(), nullptr);
  EXPECT_EQ(Node.getOperand(3).get(), C1.getNode());
  EXPECT_EQ(Node.getOperand(4).get(), C2.getNode());
  EXPECT_EQ(keyOf(Node.getOperand(5))->getString(), OptReport::RemarksKey);
  EXPECT_EQ(childrenOf(R), (std::vector<OptReport>{C1, C2}));
  EXPECT_EQ(C1.parent(), R);
  EXPECT_EQ(R.debugLoc(), L.at(10, 5));
  EXPECT_EQ(remarkIDs(R), std::vector<unsigned>{25436});
  EXPECT_EQ(R.title(), "LOOP");
  EXPECT_EQ(C2.title(), "CHILD");
  // Fields set later go after the children.
  R.setTitle("FUNCTION REPORT");
  // Fields are found by their key and not by a fixed index, so it does not matter that this one
  // was added behind the children.
  EXPECT_EQ(R.title(), "FUNCTION REPORT");
  EXPECT_EQ(childrenOf(R).size(), 2u);
}

TEST_F(TreeForm, Navigation) {
  // A -> {B -> {C, D}, E}
  OptReport A = report(), B = report(), C = report(), D = report(), E = report();
  B.moveAsLastChildDeep(A);
  E.moveAsLastChildDeep(A);
  // D goes in first and C is then put in front of it, which gives the order C, D.
  D.moveAsFirstChildDeep(B);
  C.moveAsFirstChildDeep(B);
  EXPECT_EQ(childrenOf(B), (std::vector<OptReport>{C, D}));
  EXPECT_EQ(A.depth(), 0u);
  EXPECT_EQ(D.depth(), 2u);
  EXPECT_TRUE(D.isDescendantOf(A));
  // A report is not its own descendant, yet in deepestCommonAncestor it can be the answer itself:
  // B and its child D give B.
  EXPECT_FALSE(A.isDescendantOf(A));
  EXPECT_FALSE(E.isDescendantOf(B));
  EXPECT_EQ(C.deepestCommonAncestor(D), B);
  EXPECT_EQ(D.deepestCommonAncestor(E), A);
  EXPECT_EQ(B.deepestCommonAncestor(D), B);
  // The new report belongs to another tree, so there is no common ancestor and the result is null.
  EXPECT_FALSE(D.deepestCommonAncestor(report()));
  EXPECT_EQ(A.childBefore(E), B);
  EXPECT_FALSE(A.childBefore(B));
  EXPECT_EQ(A.childAfter(B), E);
  EXPECT_FALSE(A.childAfter(E));
  EXPECT_FALSE(A.childAfter(C)); // not a child of A

  // Moves E out of A's list and into B's in one step, so the caller does not have to remove it
  // first.
  E.moveBeforeDeep(C); // B -> {E, C, D}
  EXPECT_EQ(childrenOf(B), (std::vector<OptReport>{E, C, D}));
  EXPECT_EQ(childrenOf(A), std::vector<OptReport>{B});
  C.moveAfterDeep(D); // B -> {E, D, C}
  EXPECT_EQ(childrenOf(B), (std::vector<OptReport>{E, D, C}));
  // Moving a report before itself changes nothing; it must not drop out of the list on the way.
  D.moveBeforeDeep(D);
  EXPECT_EQ(childrenOf(B), (std::vector<OptReport>{E, D, C}));
  // Takes B out of A together with all that is under it, so B keeps its three children.
  B.removeDeep();
  EXPECT_FALSE(B.parent());
  EXPECT_TRUE(A.children().empty());
  EXPECT_EQ(childrenOf(B).size(), 3u);
}

TEST_F(TreeForm, RemoveShallowMovesTheChildrenIntoTheParentInPlace) {
  // A -> {P, B -> {C, D}, Q}
  OptReport A = report(), P = report(), B = report(), C = report(), D = report(), Q = report();
  // The loop variable is a copy of the handle, but copies refer to the same node, so the move
  // takes effect on P, B and Q themselves.
  for (OptReport R : {P, B, Q})
    R.moveAsLastChildDeep(A);
  for (OptReport R : {C, D})
    R.moveAsLastChildDeep(B);
  // The children take B's own place between P and Q, in their order, and are not added at the end.
  // B is left without parent and children.
  B.removeShallow();
  EXPECT_EQ(childrenOf(A), (std::vector<OptReport>{P, C, D, Q}));
  EXPECT_EQ(C.parent(), A);
  EXPECT_EQ(D.parent(), A);
  EXPECT_FALSE(B.parent());
  EXPECT_TRUE(B.children().empty());
}

TEST_F(TreeForm, CollapseHandsTheRemarksToTheParent) {
  OptReport A = report(15300), B = report(25436), C = report();
  B.addOrigin(remark(L.context(), 15301));
  B.moveAsLastChildDeep(A);
  C.moveAsLastChildDeep(B);
  // B's remarks go behind those A has already, giving 15300, 25436. B's origin is not handed on,
  // and its child C takes B's place under A.
  B.collapse();
  EXPECT_EQ(remarkIDs(A), (std::vector<unsigned>{15300, 25436}));
  EXPECT_TRUE(A.origin().empty());
  EXPECT_EQ(childrenOf(A), std::vector<OptReport>{C});
}

TEST_F(TreeForm, ReplaceDeepTakesTheSlotAndOrphansTheReplaced) {
  OptReport A = report(), X = report(), Y = report(), B = report(), Z = report();
  X.moveAsLastChildDeep(A);
  Y.moveAsLastChildDeep(A);
  Z.moveAsLastChildDeep(B);
  // The receiver is the report that moves in and the argument is the one that gives way. B brings
  // its child Z along and takes X's position in front of Y.
  B.replaceDeep(X);
  EXPECT_EQ(childrenOf(A), (std::vector<OptReport>{B, Y}));
  EXPECT_EQ(B.parent(), A);
  EXPECT_FALSE(X.parent());
  EXPECT_EQ(childrenOf(B), std::vector<OptReport>{Z});
  // Replacing a report by itself must leave the tree as it is.
  B.replaceDeep(B);
  EXPECT_EQ(childrenOf(A), (std::vector<OptReport>{B, Y}));
}

TEST_F(TreeForm, CopyDeepCopiesASubtreeReachedTwiceOnce) {
  // R -> {S -> {T}}
  OptReport R = report(15300), S = report(25436), T = report(15305);
  R.setTitle("FUNCTION REPORT");
  S.setDebugLoc(L.at(4, 3));
  S.moveAsLastChildDeep(R);
  T.moveAsLastChildDeep(S);
  ValueToValueMapTy VMap;
  EXPECT_FALSE(S.getMappedReport(VMap));
  // S is copied on its own first, then again as part of R with the same map. The second copy finds
  // S in the map, uses the existing copy and gives it the copy of R as parent.
  OptReport SCopy = S.copyDeep(VMap);
  OptReport RCopy = R.copyDeep(VMap);
  ASSERT_TRUE(SCopy && RCopy);
  EXPECT_NE(SCopy, S);
  EXPECT_EQ(R.getMappedReport(VMap), RCopy);
  EXPECT_EQ(S.getMappedReport(VMap), SCopy);
  // R's copy holds the one copy of S, which holds the one copy of T.
  EXPECT_EQ(childrenOf(RCopy), std::vector<OptReport>{SCopy});
  EXPECT_EQ(SCopy.parent(), RCopy);
  ASSERT_EQ(childrenOf(SCopy).size(), 1u);
  EXPECT_EQ(childrenOf(SCopy)[0], T.getMappedReport(VMap));
  EXPECT_EQ(RCopy.title(), "FUNCTION REPORT");
  EXPECT_EQ(SCopy.debugLoc(), L.at(4, 3));
  EXPECT_EQ(remarkIDs(SCopy), std::vector<unsigned>{25436});
  // The original tree is untouched.
  EXPECT_EQ(childrenOf(R), std::vector<OptReport>{S});
  EXPECT_EQ(S.parent(), R);

  // A fresh map is needed: with the old one, the reports would count as copied already and their
  // full copies would turn up here.
  ValueToValueMapTy Empty;
  // Keeps the shape of the tree but leaves out the remarks at each level, not just at the root.
  OptReport Bare = R.copyEmptyDeep(Empty);
  EXPECT_TRUE(remarkIDs(Bare).empty());
  ASSERT_EQ(childrenOf(Bare).size(), 1u);
  EXPECT_TRUE(remarkIDs(childrenOf(Bare)[0]).empty());
  EXPECT_FALSE(OptReport().copyDeep(Empty));
}

TEST_F(TreeForm, NewReportsOfModulesFunctionsAndLoopsCarryTheirTraits) {
  LLVMContext &Context = L.context();
  Module &M = L.module();
  OptReportBuilder Builder(Context, OptReportPhase::Loop);
  OptReport MR = Builder(M).getOrCreateOptReport();
  EXPECT_EQ(MR.title(), "MODULE REPORT");
  EXPECT_EQ(MR.name(), StringRef(M.getModuleIdentifier()));
  // A second request returns the same report and does not add another one.
  EXPECT_EQ(Builder(M).getOrCreateOptReport(), MR);
  ASSERT_NE(M.getNamedMetadata(OptReport::ModuleReportName), nullptr);
  Function &F = *M.getFunction("f");
  OptReport FR = Builder(F).getOrCreateOptReport();
  EXPECT_EQ(FR.title(), "FUNCTION REPORT");
  EXPECT_EQ(FR.name(), StringRef("f"));
  EXPECT_EQ(F.getMetadata(OptReport::Tag), FR.getNode());
  // Erasing removes the named metadata itself, so a lookup afterwards gives null and not an empty
  // list.
  OptReportTraits<Module>::eraseOptReport(M);
  EXPECT_EQ(M.getNamedMetadata(OptReport::ModuleReportName), nullptr);
}

} // namespace

TEST_F(TreeForm, GrouperMovesTheSpanOfAddedBranchesUnderANewParent) {
  // P -> {C1, C2, C3, C4 -> {G}, C5}
  OptReport P = report(), G = report(), N = report();
  std::vector<OptReport> C;
  // The vector counts from 0 and the sketch above from 1, so C[1] is C2 and C[3] is C4.
  for (int I = 0; I != 5; ++I) {
    C.push_back(report());
    C.back().moveAsLastChildDeep(P);
  }
  G.moveAsLastChildDeep(C[3]);
  OptReport::TreeGrouper Grouper(P);
  Grouper.addDescendant(C[1]);
  // A grandchild widens the span to its branch.
  Grouper.addDescendant(G);
  // The span runs from C[1] to C[3], the branch that holds G. C[2] lies between them and moves
  // along although it was not added. N takes the place where the span began, and G stays under
  // C[3].
  Grouper.groupUnder(N);
  EXPECT_EQ(childrenOf(P), (std::vector<OptReport>{C[0], N, C[4]}));
  EXPECT_EQ(childrenOf(N), (std::vector<OptReport>{C[1], C[2], C[3]}));
  EXPECT_EQ(N.parent(), P);
  EXPECT_EQ(C[2].parent(), N);
  EXPECT_EQ(G.parent(), C[3]);
}

TEST_F(TreeForm, GrouperClimbsToTheDeepestCommonAncestor) {
  // R -> {X, A -> {A1, A2}, B -> {B1}}
  OptReport R = report(), X = report(), A = report(), A1 = report(), A2 = report(), B = report(),
            B1 = report(), N = report();
  for (OptReport Child : {X, A, B})
    Child.moveAsLastChildDeep(R);
  A1.moveAsLastChildDeep(A);
  A2.moveAsLastChildDeep(A);
  B1.moveAsLastChildDeep(B);
  OptReport::TreeGrouper Grouper(R);
  Grouper.addDescendant(A2);
  Grouper.addDescendant(B1);
  // A2 and B1 first meet at R, so the span is made of R's children A and B. Whole branches move:
  // A1 goes along with A and keeps its place in it.
  Grouper.groupUnder(N);
  EXPECT_EQ(childrenOf(R), (std::vector<OptReport>{X, N}));
  EXPECT_EQ(childrenOf(N), (std::vector<OptReport>{A, B}));
  EXPECT_EQ(childrenOf(A), (std::vector<OptReport>{A1, A2}));
}

TEST_F(TreeForm, GrouperOfAllChildrenOrOfNothing) {
  OptReport P = report(), C1 = report(), C2 = report(), N = report(), M = report(), K = report();
  C1.moveAsLastChildDeep(P);
  C2.moveAsLastChildDeep(P);
  OptReport::TreeGrouper All(P);
  // Adds each child of P, so the span is the full list and N becomes P's single child.
  All.addChildrenOf(P);
  All.groupUnder(N);
  EXPECT_EQ(childrenOf(P), (std::vector<OptReport>{N}));
  EXPECT_EQ(childrenOf(N), (std::vector<OptReport>{C1, C2}));
  // With nothing added the new report goes last; a grouper over no report
  // moves nothing.
  OptReport::TreeGrouper Nothing(P);
  Nothing.groupUnder(M);
  EXPECT_EQ(childrenOf(P), (std::vector<OptReport>{N, M}));
  OptReport::TreeGrouper Null(nullptr);
  Null.addDescendant(C1);
  // K stays without a parent, and C1 is still where the first grouping put it.
  Null.groupUnder(K);
  EXPECT_FALSE(K.parent());
  EXPECT_EQ(C1.parent(), N);
}
