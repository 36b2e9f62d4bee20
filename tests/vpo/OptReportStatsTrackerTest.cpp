// What the statistics of a vectorised loop put into the loop's report, and
// from which verbosity: records from their own level, the framing remarks
// and counts at high only; and the headings a function variant's report
// gets instead of the loop's.

#include "OptReportStatsTracker.h"

#include "ReportVerbosityScope.h"

#include "OptReportDiag.h"
#include "OptReportOptions.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;


namespace {

using vpo_test::ReportVerbosity;

// Renders a remark as its numeric id, a space and its formatted text, for example "15305
// vectorization support: vector length 8", so one vector comparison checks ids, arguments and
// order together.
std::vector<std::string> messages(OptReport::RemarkRange Range) {
  std::vector<std::string> Out;
  for (OptRemark R : Range)
    Out.push_back(std::to_string(R.getRemarkID()) + " " + formatRemarkMessage(R));
  return Out;
}

// Holds a function whose one loop is a single block that branches back to itself. The member order
// matters: LoopInfo is built from the dominator tree and that from a function in the module, so
// destruction in reverse order drops users first.
struct LoopFixture {
  LLVMContext Context;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;

  LoopFixture() {
    SMDiagnostic Err;
    M = parseAssemblyString(R"(
define void @f(i1 %c) {
entry:
  br label %loop
loop:
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)",
                            Err, Context);
    EXPECT_TRUE(M) << Err.getMessage().str();
    Function &F = *M->getFunction("f");
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
  }
  // The first top-level loop, which here is the only loop.
  Loop &loop() { return **LI->begin(); }
  // Looks the loop ID up at the time of the call, so it shows what emitRemarks attached only when
  // called after it. The result tests false when the loop has no report.
  OptReport report() { return OptReport::findOptReportInLoopID(loop().getLoopID()); }
};

// Fills the record lists the tests look at, with levels low, low and medium among the general
// remarks, so that raising the verbosity one step changes the output.
OptReportStatsTracker sampleTracker(LLVMContext &C) {
  OptReportStatsTracker T;
  // Recorded at high and with an argument, yet the test expects it at low verbosity too and
  // without the word "dropped".
  T.OriginRemarks.emplace_back(C, OptRemarkID::Remark25519, OptReportVerbosity::High,
                               StringRef("dropped"));
  T.GeneralRemarks.emplace_back(C, OptRemarkID::Remark15301, OptReportVerbosity::Low);
  T.GeneralRemarks.emplace_back(C, OptRemarkID::Remark15305, OptReportVerbosity::Low,
                                StringRef("8"));
  T.GeneralRemarks.emplace_back(C, OptRemarkID::Remark15399, OptReportVerbosity::Medium,
                                StringRef("2"));
  // Counters that are left alone print no line, so from the counts only loads: 1 and gathers: 3
  // are expected.
  T.UnmaskedAlignedUnitStrideLoads = 1;
  // A gather count brings two lines: the count itself, 15458, and the explanation 15567.
  T.MaskedGathers = 3;
  // Built without a level. It is expected at high only, after the end of the memory reference
  // summary.
  T.ClosingRemarks.emplace_back(C, OptRemarkID::Remark15437);
  return T;
}

TEST(OptReportStatsTracker, WritesEachRecordFromItsLevelAndTheSummariesAtHighOnly) {
  const std::vector<std::string> General = {"15301 SIMD LOOP WAS VECTORIZED",
                                            "15305 vectorization support: vector length 8"};
  struct Case {
    const char *Level;
    std::vector<std::string> Remarks;
  } Cases[] = {
      {"low", General},
      {"medium", {General[0], General[1], "15399 vectorization support: unroll factor 2"}},
      {"high",
       {General[0], General[1], "15399 vectorization support: unroll factor 2",
        "15475 --- begin vector loop cost summary ---",
        "15488 --- end vector loop cost summary ---",
        "15447 --- begin vector loop memory reference summary ---",
        "15448 unmasked aligned unit stride loads: 1 ",
        "15458 masked indexed (or gather) loads: 3 ",
        "15567 Gathers are generated due to non-unit stride index of the corresponding loads.",
        "15474 --- end vector loop memory reference summary ---",
        "15437 peel loop was vectorized"}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Level);
    // Made before anything is emitted, and anew for each row, so the level is in force for the
    // whole of the iteration.
    ReportVerbosity Verbosity(C.Level);
    LoopFixture Fx;
    OptReportBuilder Builder(Fx.Context, OptReportPhase::Vec);
    sampleTracker(Fx.Context).emitRemarks(Builder, Fx.loop(), *Fx.LI);
    OptReport R = Fx.report();
    ASSERT_TRUE(R);
    // Compares the whole list, so a remark that is extra, absent or out of order fails the row.
    EXPECT_EQ(messages(R.remarks()), C.Remarks);
    // The origin is written from its id alone.
    EXPECT_EQ(messages(R.origin()),
              std::vector<std::string>{"25519 Remainder loop for vectorization"});
  }
}

// With no records and all counts unset, high still prints both pairs of begin and end lines with
// nothing between them.
TEST(OptReportStatsTracker, EmptyTrackerGetsOnlyTheFramingAtHigh) {
  {
    ReportVerbosity Verbosity("high");
    LoopFixture Fx;
    OptReportStatsTracker().emitRemarks(OptReportBuilder(Fx.Context, OptReportPhase::Vec),
                                        Fx.loop(), *Fx.LI);
    EXPECT_EQ(messages(Fx.report().remarks()),
              (std::vector<std::string>{
                  "15475 --- begin vector loop cost summary ---",
                  "15488 --- end vector loop cost summary ---",
                  "15447 --- begin vector loop memory reference summary ---",
                  "15474 --- end vector loop memory reference summary ---"}));
  }
  {
    ReportVerbosity Verbosity("medium");
    LoopFixture Fx;
    OptReportStatsTracker().emitRemarks(OptReportBuilder(Fx.Context, OptReportPhase::Vec),
                                        Fx.loop(), *Fx.LI);
    // At medium nothing is written, and then the loop has no report at all, as opposed to an empty
    // one.
    EXPECT_FALSE(Fx.report());
  }
}

// Translates a hand-built loop report: 15300 becomes 15347, and the four summary frames 15475,
// 15488, 15447 and 15474 become 15601 to 15604 in that order.
TEST(OptReportStatsTracker, FunctionVariantReportGetsFunctionHeadings) {
  LLVMContext Context;
  OptReportBuilder Builder(Context, OptReportPhase::Vec);
  OptReport Loop = OptReport::createEmptyOptReport(Context);
  for (OptRemarkID ID : {OptRemarkID::Remark15300, OptRemarkID::Remark15475,
                         OptRemarkID::Remark15488, OptRemarkID::Remark15447,
                         OptRemarkID::Remark15474})
    Loop.addRemark(OptRemark::get(Context, ID));
  // This remark does not reach the function's report, while 15305 with the same argument is copied
  // unchanged, so the length 16 appears there once.
  Loop.addRemark(OptRemark::get(Context, OptRemarkID::Remark15570, StringRef("16")));
  Loop.addRemark(OptRemark::get(Context, OptRemarkID::Remark15305, StringRef("16")));
  OptReport Function = OptReport::createEmptyOptReport(Context);
  copyVecCloneFuncOptReport(Function, Loop, Builder);
  EXPECT_EQ(messages(Function.remarks()),
            (std::vector<std::string>{
                "15347 FUNCTION WAS VECTORIZED",
                "15601 --- begin vector function cost summary ---",
                "15602 --- end vector function cost summary ---",
                "15603 --- begin vector function memory reference summary ---",
                "15604 --- end vector function memory reference summary ---",
                "15305 vectorization support: vector length 16"}));
}

} // namespace
