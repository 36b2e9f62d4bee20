// The text layout of reports: the legacy printers of OptReportUtils, and the
// tree form's printers and module report (TreeForm* suites, in processes of
// their own with the tree form and the report on).

#include "OptReportTestSupport.h"

#include "OptReportBuilder.h"
#include "OptReportOptions.h"
#include "OptReportUtils.h"

#include "llvm/IR/DebugLoc.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace OptReportTest;

namespace {

// Shows the layout rules in one text: a blank line before each header, none before a footer, four
// spaces for each level, and remarks one level deeper than their loop. The legacy printer and the
// tree form's printDeep are both compared with it, so a change of layout has to be made in both.
const char *const ExampleText = "\n"
                                "LOOP BEGIN at a.c (3, 1)\n"
                                "    remark #15300: LOOP WAS VECTORIZED\n"
                                "\n"
                                "    LOOP BEGIN at a.c (4, 3)\n"
                                "        remark #25436: Loop completely unrolled by 4\n"
                                "    LOOP END\n"
                                "LOOP END\n";

/// The loop of the example and its inner loop's report, unlinked.
struct Example {
  // The two reports stay unlinked because the forms link them differently: the legacy test calls
  // addChild, the tree form test moveAsLastChildDeep.
  explicit Example(Locations &L) {
    LLVMContext &Context = L.context();
    Outer = OptReport::createEmptyOptReport(Context);
    Outer.setDebugLoc(L.at(3, 1));
    Outer.addRemark(remark(Context, 15300));
    Inner = OptReport::createEmptyOptReport(Context);
    Inner.setDebugLoc(L.at(4, 3));
    // The 4 is the message's argument and appears at the end of "completely unrolled by 4".
    Inner.addRemark(OptRemark::get(Context, OptRemarkID::Remark25436, 4));
  }
  OptReport Outer, Inner;
};

// Runs a printer on a string stream and returns what it wrote. The text is returned while the
// stream still exists, so this relies on raw_string_ostream writing straight into the string.
template <typename Print> std::string printed(Print &&P) {
  std::string Text;
  raw_string_ostream OS(Text);
  P(OS);
  return Text;
}

TEST(OptReportUtils, PrintsTheLegacyExampleByteForByte) {
  Locations L;
  Example E(L);
  E.Outer.addChild(E.Inner);
  EXPECT_EQ(printed([&](raw_ostream &OS) {
              OptReportUtils::printEnclosedOptReport(OS, 0, E.Outer, false);
            }),
            ExampleText);
  // Absolute names join the scope's directory.
  EXPECT_EQ(printed([&](raw_ostream &OS) {
              // The empty fallback plays no part, since the inner report has a location. The flag
              // turns "a.c" into "/src/a.c".
              OptReportUtils::printNodeHeaderAndOrigin(OS, 0, E.Inner, DebugLoc(), true);
            }),
            "\nLOOP BEGIN at /src/a.c (4, 3)\n");
}

TEST(OptReportUtils, HeadersFootersOriginsAndRemarks) {
  Locations L;
  LLVMContext &Context = L.context();
  const DebugLoc Fallback(L.at(10, 5));
  // The texts are produced while the table is being initialised; the loop at the end only compares
  // them. A printer that crashes therefore stops the test before any row is checked.
  struct Row {
    const char *What;
    std::string Text, Expected;
  } Rows[] = {
      {"a null report with a fallback location",
       printed([&](raw_ostream &OS) {
         OptReportUtils::printNodeHeaderAndOrigin(OS, 1, OptReport(), Fallback, false);
       }),
       "\n    LOOP BEGIN at a.c (10, 5)\n"},
      {"a null report, no location",
       printed([&](raw_ostream &OS) {
         // A null report takes the title LOOP in its header and its footer alike, so the pair
         // still matches.
         OptReportUtils::printNodeHeaderAndOrigin(OS, 0, OptReport(), DebugLoc(), false);
         OptReportUtils::printNodeFooter(OS, 0, OptReport());
       }),
       "\nLOOP BEGIN\nLOOP END\n"},
      {"the report's own location wins, origins follow",
       printed([&](raw_ostream &OS) {
         // Level 1 gives four spaces. The report's location (2, 7) is used although the fallback
         // (10, 5) is passed too, and the origin stands in angle brackets at the header's own
         // indentation, without its number.
         OptReport R = OptReport::createEmptyOptReport(Context);
         R.setTitle("FUNCTION REPORT");
         R.setDebugLoc(L.at(2, 7));
         R.addOrigin(remark(Context, 25491));
         OptReportUtils::printNodeHeaderAndOrigin(OS, 1, R, Fallback, false);
       }),
       "\n    FUNCTION REPORT BEGIN at a.c (2, 7)\n    <Remainder loop>\n"},
      {"remarks whose arguments do not match, an ID printed unsigned",
       printed([&](raw_ostream &OS) {
         // A message that cannot be filled in, or an ID without a known message, still prints its
         // number, the colon and the space after it. Printing goes on with the next remark.
         OptReport R = OptReport::createEmptyOptReport(Context);
         R.addRemark(OptRemark::get(Context, OptRemarkID::Remark15305, 4));
         R.addRemark(remark(Context, 4294967295u));
         OptReportUtils::printOptReport(OS, 1, R, false);
       }),
       "    remark #15305: \n    remark #4294967295: \n"},
      {"printNodeHeader ends without a line break",
       printed([&](raw_ostream &OS) { OptReportUtils::printNodeHeader(OS, 2, OptReport()); }),
       "\n        LOOP BEGIN"},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(R.Text, R.Expected) << R.What;
}

TEST(OptReportUtils, SiblingChainsPrintWithoutRecursionAndCyclesPrintOnce) {
  Locations L;
  LLVMContext &Context = L.context();
  // Enough siblings that a printer using one stack frame for each would risk running out of stack.
  constexpr unsigned Count = 100000;
  OptReport Function = OptReport::createEmptyOptReport(Context);
  Function.setTitle("FUNCTION REPORT");
  OptReport Last;
  std::string Expected = "\nFUNCTION REPORT BEGIN\n";
  for (unsigned I = 0; I != Count; ++I) {
    OptReport Loop = OptReport::createEmptyOptReport(Context);
    Loop.setDebugLoc(L.at(I + 1, 1));
    Loop.addRemark(remark(Context, 15300));
    // Last is null in the first round, so the first loop becomes the function's child. Each later
    // loop is linked to the one before it, which makes a single chain of 100000 reports.
    if (Last)
      Last.addSibling(Loop);
    else
      Function.addChild(Loop);
    Last = Loop;
    Expected += "\n    LOOP BEGIN at a.c (" + std::to_string(I + 1) +
                ", 1)\n        remark #15300: LOOP WAS VECTORIZED\n    LOOP END\n";
  }
  Expected += "FUNCTION REPORT END\n";
  EXPECT_EQ(printed([&](raw_ostream &OS) {
              OptReportUtils::printEnclosedOptReport(OS, 0, Function, false);
            }),
            Expected);

  // A -> B -> A, and a child that is its own grandparent: each report once.
  OptReport A = OptReport::createEmptyOptReport(Context);
  OptReport B = OptReport::createEmptyOptReport(Context);
  A.setTitle("A");
  B.setTitle("B");
  // The links are pushed onto the nodes directly because addSibling does not make links that close
  // a cycle. Metadata read from elsewhere can still contain one, and the printer has to come to an
  // end on it.
  A.getNode()->push_back(
      MDTuple::get(Context, {MDString::get(Context, OptReport::NextSiblingKey), B.getNode()}));
  B.getNode()->push_back(
      MDTuple::get(Context, {MDString::get(Context, OptReport::NextSiblingKey), A.getNode()}));
  B.getNode()->push_back(
      MDTuple::get(Context, {MDString::get(Context, OptReport::FirstChildKey), A.getNode()}));
  // B follows A at the same level as its sibling. Both ways from B back to A are skipped, because
  // A has been printed already.
  EXPECT_EQ(printed([&](raw_ostream &OS) {
              OptReportUtils::printEnclosedOptReport(OS, 0, A, false);
            }),
            "\nA BEGIN\nA END\n\nB BEGIN\nB END\n");
}

//===----------------------------------------------------------------------===//
// The tree form (own processes, -zemyx-opt-report-meta-tree and the report
// on for all phases, or for the ipo phase only)
//===----------------------------------------------------------------------===//

class TreeFormPrint : public ::testing::Test {
protected:
  // The option is process-wide and no test here sets it. If the process was started without it,
  // each case stops here instead of running its checks against the legacy form.
  void SetUp() override { ASSERT_TRUE(OptReportOptions::shouldUseMetadataTree()); }
};

TEST_F(TreeFormPrint, PrintDeepAndShallowFollowTheLayout) {
  Locations L;
  Example E(L);
  E.Inner.moveAsLastChildDeep(E.Outer);
  EXPECT_EQ(printed([&](raw_ostream &OS) { E.Outer.printDeep(OS, 0, false); }), ExampleText);
  // The inner loop is left out and the text moves in by one level; apart from that the layout is
  // the one of printDeep.
  EXPECT_EQ(printed([&](raw_ostream &OS) { E.Outer.printShallow(OS, 1, false); }),
            "\n    LOOP BEGIN at a.c (3, 1)\n        remark #15300: LOOP WAS VECTORIZED\n"
            "    LOOP END\n");
  // A null report is printed as a placeholder at the requested indentation, 2 levels or eight
  // spaces, and needs no check by the caller.
  EXPECT_EQ(printed([&](raw_ostream &OS) { OptReport().printDeep(OS, 2, false); }),
            "        <none>\n");
  OptRemark Origin = remark(L.context(), 25491);
  EXPECT_EQ(printed([&](raw_ostream &OS) { Origin.printAsOrigin(OS, 1); }),
            "    <Remainder loop>\n");
}

/// A module whose report holds function reports built by the tests.
class TreeFormModule : public TreeFormPrint {
protected:
  void SetUp() override {
    TreeFormPrint::SetUp();
    // The second function has a mangled name, so the headings show whether names are demangled:
    // its report is headed foo(int).
    M = parse(withDebugInfo("define void @f() !dbg !4 { ret void }\n"
                            "define void @_Z3fooi(i32) { ret void }"),
              Context);
    ASSERT_TRUE(M);
  }
  // Hangs a function report under the module report, which is created by the first call and
  // returned again by later ones. With Named false the name field is left out altogether, which
  // the module printer shows as <unknown>.
  OptReport functionReport(StringRef Name, bool Named = true) {
    OptReport R = OptReport::createEmptyOptReport(Context);
    R.setTitle("FUNCTION REPORT");
    if (Named)
      R.setName(Name);
    R.moveAsLastChildDeep(Builder(*M).getOrCreateOptReport());
    return R;
  }
  // Returns the new loop so that calls can be nested: the inner call's result is the parent for
  // the outer one.
  OptReport loopUnder(OptReport Parent, unsigned RemarkID) {
    OptReport R = OptReport::createEmptyOptReport(Context);
    R.addRemark(remark(Context, RemarkID));
    R.moveAsLastChildDeep(Parent);
    return R;
  }
  std::string emitted() {
    return printed([&](raw_ostream &OS) { emitModuleOptReport(OS, *M); });
  }

  // Declared before the module so that it is destroyed after it.
  LLVMContext Context;
  std::unique_ptr<Module> M;
  OptReportBuilder Builder{Context, OptReportPhase::Loop};
};

const char *const Separator = "=================================================================\n\n";

TEST_F(TreeFormModule, FunctionsAreHeadedAndSeparated) {
  ASSERT_TRUE(OptReportOptions::isOptReportOn(OptReportPhase::Loop));
  EXPECT_EQ(emitted(), "");
  // An empty module report must print nothing, just like a module without any report.
  OptReport ModuleReport = Builder(*M).getOrCreateOptReport();
  EXPECT_EQ(emitted(), "");

  // This function has no remark of its own, so it gets no FUNCTION REPORT block and its loops
  // start at the left margin under the heading.
  OptReport F = functionReport("f");
  loopUnder(loopUnder(F, 15300), 25436); // 25436 without its argument
  functionReport("", /*Named=*/false);
  OptReport Foo = functionReport("_Z3fooi");
  // One remark is enough for the FUNCTION REPORT block to appear.
  Foo.addRemark(remark(Context, 15347));
  EXPECT_EQ(emitted(), std::string("Begin optimization report for: f\n"
                                   "\nLOOP BEGIN\n    remark #15300: LOOP WAS VECTORIZED\n"
                                   "\n    LOOP BEGIN\n        remark #25436: \n    LOOP END\nLOOP END\n") +
                           Separator + "Begin optimization report for: <unknown>\n" + Separator +
                           "Begin optimization report for: foo(int)\n"
                           "\nFUNCTION REPORT BEGIN\n    remark #15347: FUNCTION WAS "
                           "VECTORIZED\nFUNCTION REPORT END\n" +
                           Separator);
  // The handle taken before the functions were added still refers to the module's report, so the
  // remark shows up in the next output. The search with position 0 checks that the text starts
  // with the module block, ahead of the first function.
  ModuleReport.addRemark(remark(Context, 99999));
  EXPECT_EQ(emitted().rfind("\nMODULE REPORT BEGIN\n    remark #99999: Dummy remark for "
                            "testing\nMODULE REPORT END\nBegin optimization report for: f\n",
                            0),
            0u);
}

TEST_F(TreeFormModule, AHundredThousandLoopsPrintInOrder) {
  ASSERT_TRUE(OptReportOptions::isOptReportOn(OptReportPhase::Loop));
  OptReport F = functionReport("f");
  constexpr unsigned Count = 100000;
  // Neighbouring loops carry different remarks, 99999 for even and 15300 for odd numbers, so that
  // two swapped loops would change the text.
  for (unsigned I = 0; I != Count; ++I)
    loopUnder(F, I % 2 ? 15300 : 99999);
  const std::string Text = emitted();
  std::string Expected = "Begin optimization report for: f\n";
  for (unsigned I = 0; I != Count; ++I)
    Expected += I % 2 ? "\nLOOP BEGIN\n    remark #15300: LOOP WAS VECTORIZED\nLOOP END\n"
                      : "\nLOOP BEGIN\n    remark #99999: Dummy remark for testing\nLOOP END\n";
  // Compared as a plain condition so that a failure does not print both long texts.
  EXPECT_TRUE(Text == Expected + Separator);
}

// Own process: only the ipo phase is asked for. Functions keep their headers,
// messages and separators; loops are not printed.
class TreeFormIpoOnly : public TreeFormModule {};

TEST_F(TreeFormIpoOnly, PrintsFunctionsWithoutLoops) {
  // These guards check how the process was started. With the loop phase on as well, the loop below
  // would be printed and the expected text would be wrong.
  ASSERT_TRUE(OptReportOptions::isOptReportOn(OptReportPhase::IPO));
  ASSERT_FALSE(OptReportOptions::isOptReportOn(OptReportPhase::Loop));
  ASSERT_FALSE(OptReportOptions::isOptReportOn(OptReportPhase::Vec));
  OptReport F = functionReport("f");
  F.addRemark(remark(Context, 99999));
  // This loop has a remark, yet nothing of it may appear in the output.
  loopUnder(F, 15300);
  // Without remarks or printed loops this function still gets its heading and its separator.
  functionReport("_Z3fooi");
  EXPECT_EQ(emitted(), std::string("Begin optimization report for: f\n"
                                   "\nFUNCTION REPORT BEGIN\n    remark #99999: Dummy remark "
                                   "for testing\nFUNCTION REPORT END\n") +
                           Separator + "Begin optimization report for: foo(int)\n" + Separator);
}

} // namespace
