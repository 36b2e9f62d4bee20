// The vocabulary both inline report forms share: the effective level, the
// calls left out of the report, the file text of a call site, the readers of
// metadata operands, the cross-file test and the reason table.

#include "inline_report/InlineReportTypes.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

using namespace llvm;
using namespace llvm::InlineReportTypes;

namespace {

// Each row gives the option, the forced metadata form, the verbosity and the phase mask, then the
// expected level and whether it came from the optimisation report.
TEST(InlineReportLevel, PresetsAndForcedMetadataForm) {
  struct Row {
    unsigned Option;
    bool Force;
    unsigned Verbosity;
    uint32_t Phases;
    uint32_t Level;
    // True in the rows where the verbosity is not 0 and the phase mask contains 2. It does not
    // depend on the level: it holds for an explicit option of 0x59 and for verbosity 7, whose
    // level stays 0.
    bool FromOptReport;
  };
  const Row Rows[] = {
      {0, false, 0, 0, 0, false},
      {0, false, 1, 2, 0x200019, true},
      {0, false, 2, 2, 0x602819, true},
      {0, false, 3, 2, 0x40F859, true},
      {0, false, 2, 0x2 | 0x4, 0x602819, true},
      // Phases without ipo: no report.
      {0, false, 2, 0x4 | 0x80, 0, false},
      // Presets apply only when the option is 0.
      {0x59, false, 3, 2, 0x59, true},
      {0x200019, true, 0, 0, (0x200019 & ~0x1u) | 0x80, false},
      {0, true, 0, 0, 0x80, false},
      // An unknown verbosity keeps 0.
      {0, false, 7, 2, 0, true},
  };
  for (const Row &R : Rows) {
    const InlineReportLevel L = computeInlineReportLevel(R.Option, R.Force, R.Verbosity, R.Phases);
    EXPECT_EQ(L.Level, R.Level) << R.Option << " " << R.Verbosity << " " << R.Phases;
    EXPECT_EQ(L.FromOptReport, R.FromOptReport) << R.Option << " " << R.Verbosity;
  }
  // The form switch clears bit 0x1 and leaves 0x80 set. The forced row does the same: 0x200019
  // loses 0x1 to become 0x200018, and adding 0x80 gives 0x200098.
  EXPECT_EQ(switchToMetadataForm(0x81), 0x80u);
}

class InlineReportModule : public ::testing::Test {
protected:
  // One module serves all the tests of the fixture: caller holds the calls to classify, two of
  // them with debug locations, and the srcmodule strings give caller and same the ID 7, other the
  // ID 8 and unmarked none.
  void SetUp() override {
    SMDiagnostic Error;
    M = parseAssemblyString(R"(
source_filename = "dir/mod.c"
declare void @llvm.assume(i1)
declare float @llvm.sqrt.f32(float)
declare void @llvm.lifetime.start.p0(ptr)
declare ptr @llvm.zemyx.subscript.p0.i64(i8, i64, i64, ptr, i64)
declare void @ext()

define void @caller(ptr %fp, float %x) !srcmodule !20 !dbg !5 {
  call void @llvm.assume(i1 true)
  %s = call float @llvm.sqrt.f32(float %x), !dbg !10
  %a = alloca i32
  call void @llvm.lifetime.start.p0(ptr %a)
  %g = call ptr @llvm.zemyx.subscript.p0.i64(i8 0, i64 0, i64 4, ptr %a, i64 0)
  call void %fp(), !dbg !11
  call void @ext()
  ret void
}
define void @same() !srcmodule !20 {
  ret void
}
define void @other() !srcmodule !21 {
  ret void
}
define void @unmarked() {
  ret void
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "./a/b.c", directory: "/src")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!5 = distinct !DISubprogram(name: "caller", scope: !1, file: !1, line: 1, type: !6, unit: !0, spFlags: DISPFlagDefinition)
!6 = !DISubroutineType(types: !7)
!7 = !{}
!9 = !DILocalVariable(name: "v", scope: !5, file: !1, line: 2, type: !12)
!10 = !DILocation(line: 2, column: 1, scope: !5)
!11 = !DILocation(line: 3, column: 1, scope: !5)
!12 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!20 = !{!"SourceModuleID: 7"}
!21 = !{!"SourceModuleID: 8"}
)",
                            Error, Context);
    ASSERT_TRUE(M) << Error.getMessage().str();
  }

  // Finds the first matching call in caller's entry block, or returns null. Names match as
  // prefixes because intrinsics carry type suffixes, so "llvm.sqrt" finds llvm.sqrt.f32. An empty
  // name asks for the call without a known callee, the one through %fp.
  CallBase *callOf(StringRef Name) {
    for (Instruction &I : M->getFunction("caller")->getEntryBlock()) {
      auto *CB = dyn_cast<CallBase>(&I);
      if (!CB)
        continue;
      Function *Callee = CB->getCalledFunction();
      if (Name.empty() ? !Callee : (Callee && Callee->getName().starts_with(Name)))
        return CB;
    }
    return nullptr;
  }

  LLVMContext Context;
  // Declared after Context so that it is destroyed first; a module must not outlive its context.
  std::unique_ptr<Module> M;
};

// The rows isolate single bits. Adding 0x200 to 0x200019 brings llvm.assume back into the report,
// and adding 0x200000 to 0x19 drops llvm.sqrt. The direct call of ext and the indirect call are
// kept.
TEST_F(InlineReportModule, SkipsIntrinsicCallsByLevel) {
  struct Row {
    const char *Callee;
    uint32_t Level;
    bool Skipped;
  };
  const Row Rows[] = {
      {"llvm.assume", 0x19, true},
      {"llvm.assume", 0x200019, true},
      {"llvm.assume", 0x200219, false},
      {"llvm.sqrt", 0x19, false},
      {"llvm.sqrt", 0x200019, true},
      {"llvm.lifetime.start", 0x19, true},
      {"llvm.zemyx.subscript", 0x19, true},
      {"ext", 0x200019, false},
      {"", 0x200019, false},
  };
  for (const Row &R : Rows) {
    CallBase *CB = callOf(R.Callee);
    // Stops the test before a missing call would be passed on as null.
    ASSERT_NE(CB, nullptr) << R.Callee;
    EXPECT_EQ(shouldSkipCallBase(CB, R.Level), R.Skipped) << R.Callee << " " << R.Level;
  }
}

TEST_F(InlineReportModule, FileTextOfCallSites) {
  // This location leads to the file "./a/b.c" in directory "/src". The absolute form joins the two
  // without the "./", giving /src/a/b.c, while the short form keeps just b.c.
  const DILocation *DL = callOf("llvm.sqrt")->getDebugLoc().get();
  struct Row {
    uint32_t Level;
    bool WithLocation;
    const char *Text;
  };
  const Row Rows[] = {
      {FileFromDebugInfo | AbsolutePaths, true, "/src/a/b.c"},
      {FileFromDebugInfo, true, "b.c"},
      // Without the debug-info bit: the module's source file name.
      {ShowFileName, true, "dir/mod.c"},
      {ShowFileName, false, "dir/mod.c"},
      {FileFromDebugInfo, false, ""},
      {0, true, ""},
  };
  // The location is null in the rows without one. The debug-info form then gives an empty text and
  // does not fall back to the module's name.
  for (const Row &R : Rows)
    EXPECT_EQ(getInlineFileAndDirectoryName(R.Level, M.get(), R.WithLocation ? DL : nullptr,
                                            false),
              R.Text)
        << R.Level;
  // In the optimisation-report mode the module's name is never printed.
  EXPECT_EQ(getInlineFileAndDirectoryName(ShowFileName, M.get(), nullptr, true), "");
}

// Both functions need an ID before a call counts as cross-file: 7 against 7 is not, 7 against 8
// is, and a function without an ID gives false, even against itself.
TEST_F(InlineReportModule, CrossFileByModuleID) {
  Function *Caller = M->getFunction("caller");
  EXPECT_FALSE(callIsCrossFile(Caller, M->getFunction("same")));
  EXPECT_TRUE(callIsCrossFile(Caller, M->getFunction("other")));
  EXPECT_FALSE(callIsCrossFile(Caller, M->getFunction("unmarked")));
  EXPECT_FALSE(callIsCrossFile(M->getFunction("unmarked"), M->getFunction("unmarked")));
}

// The prefix is optional, so "12" reads like "reason: 12". Text that yields no number, such as
// "name: x" or a bare prefix, leaves the output variable as it was.
TEST(InlineReportOperands, PrefixedValues) {
  LLVMContext Context;
  struct Row {
    const char *Text;
    int64_t Expected;
  };
  const Row Rows[] = {
      {"reason: 12", 12}, {"12", 12}, {"reason: -3", -3}, {"name: x", 99}, {"reason: ", 99},
  };
  for (const Row &R : Rows) {
    // 99 is in no row's text, so finding it afterwards proves that the reader did not write to the
    // variable.
    int64_t Value = 99;
    getOpVal(MDString::get(Context, R.Text), "reason: ", Value);
    EXPECT_EQ(Value, R.Expected) << R.Text;
    // Reset so that the second form, the same string wrapped in a node, cannot pass on the value
    // read by the first.
    Value = 99;
    getOpVal(MDNode::get(Context, {MDString::get(Context, R.Text)}), "reason: ", Value);
    EXPECT_EQ(Value, R.Expected) << R.Text;
  }
  EXPECT_EQ(getOpStr(MDString::get(Context, "name: f"), "name: "), "f");
  EXPECT_EQ(getOpStr(nullptr, "name: "), "");
}

// The table is indexed by the reason's number, so an entry inserted in the middle shifts all later
// ones. The rows sample both sides of several changes of kind, such as 35 and 36 or 80 and 81.
TEST(InlineReasonTable, KindsAndGroups) {
  struct Row {
    unsigned Reason;
    InlinePrtType Kind;
    bool HasText;
  };
  const Row Rows[] = {
      {0, InlPrtNone, false},     {1, InlPrtNone, false},      {2, InlPrtSimple, true},
      {8, InlPrtCost, true},      {35, InlPrtCost, true},      {36, InlPrtSimple, true},
      {41, InlPrtCost, true},     {42, InlPrtNone, false},     {43, InlPrtNone, false},
      {44, InlPrtSimple, true},   {48, InlPrtCost, true},      {50, InlPrtDeleted, false},
      {53, InlPrtSpecial, false}, {54, InlPrtSpecial, true},   {61, InlPrtSpecial, true},
      {64, InlPrtCost, true},     {76, InlPrtSimple, true},    {80, InlPrtSimple, true},
      {81, InlPrtCost, true},     {101, InlPrtDeleted, true},  {103, InlPrtSpecial, true},
      {104, InlPrtDeleted, true}, {105, InlPrtSpecial, true},  {106, InlPrtNone, false},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(InlineReasonText[R.Reason].Type, R.Kind) << R.Reason;
    // Having a message is independent of the kind: 50 and 101 are both InlPrtDeleted, but just 101
    // has a text.
    EXPECT_EQ(InlineReasonText[R.Reason].Message != nullptr, R.HasText) << R.Reason;
  }
  EXPECT_STREQ(InlineReasonText[80].Message, "Callee has a call to caller");
  // NinlrFirst and NinlrLast are markers around the range and do not count as reasons themselves.
  EXPECT_FALSE(IsNotInlinedReason(NinlrFirst));
  EXPECT_TRUE(IsNotInlinedReason(NinlrNotTested));
  EXPECT_TRUE(IsNotInlinedReason(NinlrBrokerFunction));
  EXPECT_FALSE(IsNotInlinedReason(NinlrLast));
}

TEST(InlineReportPrinting, OptionValuesAndIndent) {
  std::string Text;
  raw_string_ostream OS(Text);
  // Each level is three spaces wide, so a count of 2 gives six.
  printIndentCount(OS, 2);
  EXPECT_EQ(Text, "      ");
  // The stream appends straight to Text, so clearing the string is enough to start the next
  // comparison from empty.
  Text.clear();
  printOptionValues(OS, true);
  // The whole block is compared exactly, including the two-space indents, the empty line before
  // the end marker and the one after it.
  EXPECT_EQ(Text, "---- Begin Inlining Option Values ----\n"
                  "Option Values:\n"
                  "  inline-threshold: 225\n"
                  "  inlinehint-threshold: 325\n"
                  "  inlinecold-threshold: 45\n"
                  "  inlineoptsize-threshold: 50\n"
                  "\n"
                  "---- End Inlining Option Values ----\n\n");
}

} // namespace
