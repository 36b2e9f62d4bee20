// The metadata form of the inline report: the tuples made from functions and
// calls, their shared field tuples, the readers on untrusted tuples, and the
// builder that keeps the tuples current through decisions, new calls and
// deletions.

#include "inline_report/InlineReportBuilder.h"
#include "inline_report/MDInliningReport.h"

#include <gtest/gtest.h>
#include <llvm/ADT/APInt.h>
#include <llvm/ADT/SmallString.h>
#include <llvm/Analysis/InlineCost.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <tbb/task_arena.h>

#include <string>
#include <thread>

using namespace llvm;
using namespace llvm::InlineReportTypes;

namespace {

// Checks the inline report kept as metadata by making tuples from the functions and calls of one
// small module and reading their operands back as text. The fixture parses that module anew for
// each test; attachReports gives the defined functions and their calls reports and fills the
// module's list, which the builder tests then change through decisions, new calls, deletions and
// index lookups. A report outlives its call or function but loses its attachment, so tests fetch
// the tuple first and erase afterwards.
constexpr uint32_t MDLevel = MetadataForm | 0x40F858;

// Tests address the calls of caller by position: 0 is the direct call with a debug location, 1 the
// indirect call, 2 the intrinsic and 3 the suppressed call of ext. Reordering them, or the
// functions, changes expected positions. The source file name differs from the debug info's file
// name, so a check can tell which of the two was read.
const char *const ModuleText = R"(
source_filename = "dir/mod.c"
declare float @llvm.sqrt.f32(float)
declare void @ext()

define internal void @callee() {
  call void @ext()
  ret void
}
define linkonce_odr void @odr() "zemyx-lang"="fortran" {
  ret void
}
define weak_odr void @weak() "zemyx-lang"="Fortran" {
  ret void
}
define available_externally void @avail() {
  ret void
}
define private void @priv() {
  ret void
}
define void @empty() !InlRpt.Suppress !{} {
  ret void
}
define void @caller(ptr %fp, float %x) {
  call void @callee(), !dbg !10
  call void %fp()
  %s = call float @llvm.sqrt.f32(float %x)
  call void @ext(), !InlRpt.Suppress !{}
  ret void
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "b.c", directory: "/src")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!5 = distinct !DISubprogram(name: "caller", scope: !1, file: !1, line: 1, type: !6, unit: !0, spFlags: DISPFlagDefinition)
!6 = !DISubroutineType(types: !7)
!7 = !{}
!10 = !DILocation(line: 12, column: 7, scope: !5)
)";

// Turns an operand into text without trusting its shape: null, a bare string and a one-string
// tuple each give their own result, and anything else gives a marker, so a wrong shape fails a
// comparison instead of a cast. The label stays in the text, as in "isDead: 0". Op must be within
// the tuple, since getOperand does not check it in release builds.
std::string fieldText(const MDNode *Report, unsigned Op) {
  const Metadata *MD = Report->getOperand(Op).get();
  if (!MD)
    return "<null>";
  if (const auto *S = dyn_cast<MDString>(MD))
    return S->getString().str();
  const auto *Field = dyn_cast<MDTuple>(MD);
  if (!Field || Field->getNumOperands() != 1 || !isa<MDString>(Field->getOperand(0)))
    return "<not a field>";
  return cast<MDString>(Field->getOperand(0))->getString().str();
}

// The printed form includes attachments and named metadata, so comparing two snapshots also
// catches changes to the reports.
std::string printed(const Module &M) {
  std::string Text;
  raw_string_ostream OS(Text);
  M.print(OS, nullptr);
  return Text;
}

// Googletest makes a new fixture object for each test, so metadata changed by one test cannot
// reach another.
class MDInliningReport : public ::testing::Test {
protected:
  void SetUp() override {
    SMDiagnostic Error;
    M = parseAssemblyString(ModuleText, Error, Context);
    // On a parse error M is null. A fatal failure in SetUp keeps the test body, which dereferences
    // M, from running.
    ASSERT_TRUE(M) << Error.getMessage().str();
  }

  /// The reports the setup pass would make: every call of every function
  /// with a body, then the function, in module order.
  void attachReports(uint32_t Level) {
    NamedMDNode *List = getOrInsertModuleReportList(*M);
    for (Function &F : *M) {
      // Declarations get no report here. Later tests count on ext and the intrinsic having none.
      if (F.isDeclaration())
        continue;
      std::vector<MDTuple *> Calls;
      for (Instruction &I : instructions(F)) {
        auto *CB = dyn_cast<CallBase>(&I);
        if (!CB)
          continue;
        // Report is a handle on a tuple owned by the context, so it may go out of scope once the
        // tuple is attached. NinlrNotTested is the reason later read back as 44.
        CallSiteInliningReport Report(CB, nullptr, NinlrNotTested, Level, false);
        CB->setMetadata(getCallSiteReportKind(Context), Report.get());
        Calls.push_back(Report.get());
      }
      // The function's report takes the call reports as its list, so they have to exist first.
      // With no calls the vector is empty and the list operand stays null.
      FunctionInliningReport Report(&F, &Calls, false, false, false);
      F.setMetadata(getFunctionReportKind(Context), Report.get());
      // The position in this list is the function's index. The seven defined functions take 0 to
      // 6, with callee at 0 and caller at 6.
      List->addOperand(Report.get());
    }
  }

  // Counts calls from 0 in instruction order, intrinsics included, and returns null past the last
  // one. The count is taken anew each time, so erasing a call shifts the ones behind it; the
  // deletion test therefore works from position 2 down to 0. The named function must exist, as it
  // is dereferenced unchecked.
  CallBase *callIn(StringRef Function, unsigned N) {
    unsigned Seen = 0;
    for (Instruction &I : instructions(*M->getFunction(Function)))
      if (auto *CB = dyn_cast<CallBase>(&I))
        if (Seen++ == N)
          return CB;
    return nullptr;
  }

  // Must stay ahead of M, so that the module is destroyed before the context that owns its types
  // and metadata.
  LLVMContext Context;
  std::unique_ptr<Module> M;
};

TEST_F(MDInliningReport, FunctionReportsFromFunctions) {
  struct Row {
    const char *Name;
    const char *Linkage;
    const char *Language;
    const char *Suppress;
  };
  // Internal and private linkage both give L, linkonce_odr gives O and available_externally X,
  // while weak_odr shares A with external linkage. The two language rows differ only in the
  // capital letter of the attribute value. The row for ext is the one declaration, so both values
  // of the declaration flag are covered.
  const Row Rows[] = {
      {"callee", "L", "C", "0"}, {"odr", "O", "F", "0"},   {"weak", "A", "C", "0"},
      {"avail", "X", "C", "0"},  {"priv", "L", "C", "0"},  {"empty", "A", "C", "1"},
      {"caller", "A", "C", "0"}, {"ext", "A", "C", "0"},
  };
  for (const Row &R : Rows) {
    Function *F = M->getFunction(R.Name);
    FunctionInliningReport Report(F, nullptr, false, false, false);
    MDTuple *T = Report.get();
    ASSERT_TRUE(isFunctionReport(T)) << R.Name;
    // A distinct tuple is not merged with another of equal content, so each function keeps a
    // report whose operands can be replaced on their own.
    EXPECT_TRUE(T->isDistinct());
    EXPECT_EQ(Report.getName(), R.Name);
    EXPECT_EQ(fieldText(T, FMDIR_Linkage), std::string("linkage: ") + R.Linkage) << R.Name;
    EXPECT_EQ(fieldText(T, FMDIR_Language), std::string("language: ") + R.Language) << R.Name;
    EXPECT_EQ(fieldText(T, FMDIR_SuppressPrint), std::string("isSuppressPrint: ") + R.Suppress)
        << R.Name;
    EXPECT_EQ(fieldText(T, FMDIR_IsDeclaration),
              std::string("isDeclaration: ") + (F->isDeclaration() ? "1" : "0"));
    EXPECT_EQ(fieldText(T, FMDIR_ModuleName), "moduleName: dir/mod.c");
    // No calls: no list. No summaries until compaction.
    EXPECT_EQ(fieldText(T, FMDIR_CSs), "<null>");
    EXPECT_EQ(fieldText(T, FMDIR_SummaryIndices), "<null>");
    EXPECT_EQ(fieldText(T, FMDIR_SummaryCounts), "<null>");
    EXPECT_EQ(fieldText(T, FMDIR_IsPrinted), "isPrinted: 0");
    EXPECT_EQ(fieldText(T, FMDIR_CloneInfo), "cloneInfo: ");
  }
  // Later refreshes read the language of the function, where only the exact
  // attribute value means Fortran.
  EXPECT_EQ(getLanguageStr(M->getFunction("odr")), "F");
  EXPECT_EQ(getLanguageStr(M->getFunction("weak")), "C");

  // An empty vector is treated like the null pointer above: the operand stays null instead of
  // pointing to a list without entries.
  std::vector<MDTuple *> None;
  FunctionInliningReport Empty(M->getFunction("caller"), &None, false, false, false);
  EXPECT_EQ(fieldText(Empty.get(), FMDIR_CSs), "<null>");
}

TEST_F(MDInliningReport, CallSiteReportsFromCalls) {
  // Of these three calls only the first has a debug location, and only the last carries the
  // suppress attachment. The null second argument leaves the list of inner calls null.
  CallSiteInliningReport Direct(callIn("caller", 0), nullptr, NinlrNotTested, MDLevel, false);
  CallSiteInliningReport Indirect(callIn("caller", 1), nullptr, NinlrNotTested, MDLevel, false);
  CallSiteInliningReport Suppressed(callIn("caller", 3), nullptr, NinlrExtern, MDLevel, false);
  MDTuple *D = Direct.get();
  ASSERT_TRUE(isCallSiteReport(D));
  EXPECT_EQ(fieldText(D, CSMDIR_CalleeName), "name: callee");
  EXPECT_EQ(fieldText(D, CSMDIR_LineAndCol), "line: 12 col: 7");
  EXPECT_EQ(fieldText(D, CSMDIR_CSs), "<null>");
  EXPECT_EQ(fieldText(D, CSMDIR_IsInlined), "isInlined: 0");
  EXPECT_EQ(fieldText(D, CSMDIR_Reason), "reason: 44");
  // Values before any cost is recorded: -1 for the costs and the threshold, and the largest 32-bit
  // int for the early-exit pair. The checks on decisions further down rely on these to show that a
  // field was left alone.
  EXPECT_EQ(fieldText(D, CSMDIR_InlineCost), "inlineCost: -1");
  EXPECT_EQ(fieldText(D, CSMDIR_OuterInlineCost), "outerInlineCost: -1");
  EXPECT_EQ(fieldText(D, CSMDIR_InlineThreshold), "inlineThreshold: -1");
  EXPECT_EQ(fieldText(D, CSMDIR_EarlyExitCost), "earlyExitCost: 2147483647");
  EXPECT_EQ(fieldText(D, CSMDIR_EarlyExitThreshold), "earlyExitThreshold: 2147483647");
  EXPECT_EQ(fieldText(D, CSMDIR_ModuleName), "moduleName: dir/mod.c");
  EXPECT_EQ(fieldText(D, CSMDIR_CBPairCost), "CBPairCost: -1");
  EXPECT_EQ(fieldText(D, CSMDIR_ICSMethod), "icsMethod: 0");
  // Reads as empty text without a label, unlike its neighbours, which write their label even for a
  // default value.
  EXPECT_EQ(fieldText(D, CSMDIR_BrokerTargetName), "");
  EXPECT_EQ(fieldText(D, CSMDIR_HasInlineAttr), "hasInlineAttr: 0");
  EXPECT_EQ(fieldText(D, CSMDIR_IsCrossFile), "isCrossFile: 0");
  EXPECT_EQ(fieldText(D, CSMDIR_SuppressPrint), "isSuppressPrint: 0");
  // Both start at a value the call does not have, so an output the reader failed to write would
  // show.
  unsigned Line = 99;
  unsigned Col = 99;
  EXPECT_TRUE(Direct.getLineAndCol(&Line, &Col));
  EXPECT_EQ(Line, 12u);
  EXPECT_EQ(Col, 7u);
  EXPECT_EQ(Direct.getModuleName(), "dir/mod.c");

  EXPECT_EQ(fieldText(Indirect.get(), CSMDIR_CalleeName), "name: ");
  // getName returns the text behind the label, so an indirect call gives an empty name although
  // its field is not empty.
  EXPECT_EQ(Indirect.getName(), "");
  EXPECT_EQ(fieldText(Indirect.get(), CSMDIR_LineAndCol), "line: 0 col: 0");
  EXPECT_EQ(fieldText(Suppressed.get(), CSMDIR_SuppressPrint), "isSuppressPrint: 1");
  EXPECT_TRUE(Suppressed.isSuppressed());
  EXPECT_EQ(fieldText(Suppressed.get(), CSMDIR_Reason), "reason: 53");

  // The file text follows the level.
  CallSiteInliningReport WithFile(callIn("caller", 0), nullptr, NinlrNotTested,
                                  MetadataForm | ShowFileName, false);
  // The call's debug location names b.c, yet the report takes the module's source file name.
  EXPECT_EQ(WithFile.getFileName(), "dir/mod.c");
}

// Reports are distinct, but their field tuples are uniqued: equal text in one context is one node,
// which many reports may point to. The pointer comparisons below check this sharing.
TEST_F(MDInliningReport, EqualTextsShareFieldsAndChangesStayLocal) {
  Function *F = M->getFunction("caller");
  FunctionInliningReport A(F, nullptr, false, false, false);
  FunctionInliningReport B(F, nullptr, false, false, false);
  ASSERT_NE(A.get(), B.get());
  for (unsigned Op : {FMDIR_Name, FMDIR_IsDead, FMDIR_Linkage, FMDIR_IsPrinted})
    EXPECT_EQ(A.get()->getOperand(Op).get(), B.get()->getOperand(Op).get()) << Op;
  // Changes a field by pointing the operand at another tuple. Editing the shared tuple in place
  // would also mark B as dead.
  setFunctionReportField(A.get(), FMDIR_IsDead, "1");
  EXPECT_EQ(fieldText(A.get(), FMDIR_IsDead), "isDead: 1");
  EXPECT_EQ(fieldText(B.get(), FMDIR_IsDead), "isDead: 0");
  EXPECT_NE(A.get()->getOperand(FMDIR_IsDead).get(), B.get()->getOperand(FMDIR_IsDead).get());
}

// A field scope hands out the tuples of its own context only, and the
// numbers it writes read as a Twine writes them.
TEST_F(MDInliningReport, FieldScopeKeepsToItsContext) {
  LLVMContext Other;
  // Made before any scope exists, these two are the reference nodes. Since fields are uniqued per
  // context, equal text must lead to the same pointer whether or not a scope is active, and
  // whichever overload wrote the number.
  MDTuple *Plain = makeReportField(Context, "inlineCost: ", Twine(-1));
  MDTuple *OtherPlain = makeReportField(Other, "inlineCost: ", Twine(-1));
  ReportFieldScope Scope(Context);
  EXPECT_EQ(makeReportField(Context, "inlineCost: ", int64_t(-1)), Plain);
  EXPECT_EQ(makeReportField(Other, "inlineCost: ", int64_t(-1)), OtherPlain);
  EXPECT_EQ(&makeReportField(Other, "isDead: ", "1")->getContext(), &Other);
  {
    // A nested scope on the other context. While it is active, both contexts must still get their
    // own tuples, the outer scope's context included.
    ReportFieldScope Inner(Other);
    EXPECT_EQ(makeReportField(Other, "inlineCost: ", int64_t(-1)), OtherPlain);
    EXPECT_EQ(makeReportField(Context, "inlineCost: ", int64_t(-1)), Plain);
  }
  // Covers zero, the 32-bit minimum, the largest unsigned 32-bit value and both ends of the 64-bit
  // range. INT64_MIN matters because its magnitude does not fit in int64_t, so negating it before
  // writing the digits would overflow.
  for (int64_t V : {int64_t(0), int64_t(7), int64_t(-2147483647 - 1), int64_t(INT64_MIN),
                    int64_t(INT64_MAX), int64_t(4294967295)}) {
    SmallString<32> Expected("reason: ");
    Twine(V).toVector(Expected);
    EXPECT_EQ(getOpStr(makeReportField(Context, "reason: ", V), StringRef()), Expected.str());
  }
  EXPECT_EQ(makeLineAndColumn(Context, 12, 7)->getString(), "line: 12 col: 7");
}

TEST_F(MDInliningReport, LineAndColumnReadsOnlyFourPieces) {
  struct Row {
    const char *Text;
    bool Result;
    unsigned Line;
    unsigned Col;
  };
  // Line and Col start at 5 and 6, so those numbers in a row mean that the output was left alone.
  // The doubled space adds an empty fifth piece, which refuses the whole text. With four pieces
  // the read succeeds even if a number is unusable: 4294967296 is one more than an unsigned holds,
  // so the line stays 5 while the column becomes 3.
  const Row Rows[] = {
      {"line: 12 col: 7", true, 12, 7},
      {"line: 12", false, 5, 6},
      {"line:  12 col: 7", false, 5, 6},
      {"line: 4294967296 col: 3", true, 5, 3},
      {"line: x col: -1", true, 5, 6},
      {"", false, 5, 6},
  };
  for (const Row &R : Rows) {
    CallSiteInliningReport Report(callIn("caller", 0), nullptr, NinlrNotTested, MDLevel, false);
    Report.get()->replaceOperandWith(CSMDIR_LineAndCol, MDString::get(Context, R.Text));
    unsigned Line = 5;
    unsigned Col = 6;
    EXPECT_EQ(Report.getLineAndCol(&Line, &Col), R.Result) << R.Text;
    EXPECT_EQ(Line, R.Line) << R.Text;
    EXPECT_EQ(Col, R.Col) << R.Text;
  }
  // A tuple of another arity never qualifies, nor a field tuple in place of
  // the bare string.
  MDTuple *Short = MDTuple::getDistinct(Context, {MDString::get(Context, "line: 1 col: 2")});
  unsigned Line = 5;
  // Both outputs point to the same variable, which is enough here because a refused read must
  // write neither.
  EXPECT_FALSE(CallSiteInliningReport(Short).getLineAndCol(&Line, &Line));
  CallSiteInliningReport Field(callIn("caller", 0), nullptr, NinlrNotTested, MDLevel, false);
  Field.get()->replaceOperandWith(CSMDIR_LineAndCol,
                                  makeReportField(Context, "", "line: 1 col: 2"));
  EXPECT_FALSE(Field.getLineAndCol(&Line, &Line));
  EXPECT_EQ(Line, 5u);
}

TEST_F(MDInliningReport, ReadersRefuseForeignTuples) {
  CallSiteInliningReport Call(callIn("caller", 0), nullptr, NinlrNotTested, MDLevel, false);
  // Has the name of a call-site report but none of its fields. The name alone does not qualify:
  // the list reader drops this tuple, and reads past its single operand return the default.
  MDTuple *Tag = MDTuple::get(Context, {MDString::get(Context, CallSiteInliningReportName)});
  SmallVector<Metadata *, 22> Ops;
  for (const MDOperand &Op : Call.get()->operands())
    Ops.push_back(Op.get());
  // Holds exactly the operands of the real report but is uniqued. It is refused for that alone, so
  // code that rebuilds a report has to use getDistinct.
  MDTuple *Uniqued = MDTuple::get(Context, Ops);
  FunctionInliningReport Function(M->getFunction("caller"), nullptr, false, false, false);
  // A list holding a function report, a bare string, a uniqued copy and a
  // null keeps only its call-site report.
  MDTuple *List = MDTuple::getDistinct(
      Context, {MDString::get(Context, CallSitesInliningReportName), Function.get(),
                MDString::get(Context, "x"), Uniqued, nullptr, Call.get(), Tag});
  std::vector<MDTuple *> Reports = getCallSiteListReports(List);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0], Call.get());
  // A report is not itself a list, so passing one gives an empty vector, the same answer as for
  // null.
  EXPECT_TRUE(getCallSiteListReports(Function.get()).empty());
  EXPECT_TRUE(getCallSiteListReports(nullptr).empty());
  EXPECT_FALSE(isCallSiteReport(Uniqued));
  EXPECT_FALSE(isFunctionReport(Call.get()));
  // Non-string fields read as the default; out-of-range operands too.
  Call.get()->replaceOperandWith(CSMDIR_Reason, Function.get());
  EXPECT_EQ(getCallSiteReportVal(Call.get(), CSMDIR_Reason, -3), -3);
  Call.get()->replaceOperandWith(CSMDIR_Reason, nullptr);
  EXPECT_EQ(getCallSiteReportVal(Call.get(), CSMDIR_Reason, -3), -3);
  EXPECT_EQ(getReportVal(Tag, 7, "reason: ", 9), 9);
  EXPECT_EQ(getFunctionReportStr(Tag, 40), "");
  EXPECT_EQ(InliningReport(Tag).getName(), "");
  // Setters leave tuples of other kinds alone.
  setCallSiteReportField(Function.get(), CSMDIR_Reason, "3");
  // Operand 4 of a function report is its dead flag, still as it was created.
  EXPECT_EQ(fieldText(Function.get(), 4), "isDead: 0");
}

//===----------------------------------------------------------------------===//
// The builder
//===----------------------------------------------------------------------===//

TEST_F(MDInliningReport, BuilderWithoutMetadataFormChangesNothing) {
  attachReports(MDLevel);
  // The level lacks MetadataForm, so the builder must stay passive even though the module already
  // carries reports.
  InlineReportBuilder Builder(0x40F859, false);
  // Taken before the extra function is made. That function is erased again before the comparison,
  // so the texts match only if the builder left no trace in the attachments, the reports or the
  // module's list.
  const std::string Before = printed(*M);
  Function *F = Function::Create(M->getFunction("ext")->getFunctionType(),
                                 GlobalValue::ExternalLinkage, "made", *M);
  BasicBlock *BB = BasicBlock::Create(Context, "entry", F);
  CallInst *New = CallInst::Create(M->getFunction("callee"), {}, "", BB);
  ReturnInst::Create(Context, BB);
  Builder.addFunction(F);
  Builder.addCallSite(New);
  EXPECT_EQ(getFunctionReport(F), nullptr);
  EXPECT_EQ(getCallSiteReport(New), nullptr);
  // This call does have a report, so the removal below would change its reason and attachment if
  // the builder were active.
  CallBase *Old = callIn("caller", 0);
  Builder.removeCallBaseReference(Old, NinlrDeadCode);
  Builder.removeFunctionReference(M->getFunction("callee"));
  F->eraseFromParent();
  EXPECT_EQ(printed(*M), Before);
  // Watching still works: a watched call that vanishes leaves no entry.
  Builder.addCallback(Old);
  EXPECT_TRUE(Builder.isWatched(Old));
  Old->eraseFromParent();
  EXPECT_FALSE(Builder.isWatched(Old));
  // Null is accepted. The test asks no more than that the call returns.
  Builder.addCallback(nullptr);
}

TEST_F(MDInliningReport, DecisionsWriteTheirOperands) {
  attachReports(MDLevel);
  struct Row {
    unsigned Before;
    unsigned Written;
    unsigned After;
  };
  // Reason 75 never replaces a reason against inlining.
  const Row Rows[] = {{62, 75, 62}, {3, 75, 75}, {0, 75, 75}, {105, 75, 105}, {62, 81, 81}};
  CallBase *CB = callIn("caller", 0);
  // Writing a reason replaces an operand of this tuple and not the attachment, so one pointer
  // serves for the whole loop.
  MDTuple *Report = getCallSiteReport(CB);
  ASSERT_NE(Report, nullptr);
  // Each row sets the starting reason directly and then writes through the call. Writing 75 over
  // 62 leaves 62, but writing 81 over 62 gives 81, so an earlier refusal is kept against 75 and
  // not against other reasons.
  for (const Row &R : Rows) {
    setCallSiteReportField(Report, CSMDIR_Reason, Twine(R.Before));
    setMDReasonNotInlined(CB, static_cast<InlineReason>(R.Written));
    EXPECT_EQ(getCallSiteReportVal(Report, CSMDIR_Reason), R.After) << R.Before;
  }
  // An unreadable reason counts as 0.
  Report->replaceOperandWith(CSMDIR_Reason, nullptr);
  // NinlrNotAlwaysInline is 75, so this matches the third row, where 75 replaces 0.
  setMDReasonNotInlined(CB, NinlrNotAlwaysInline);
  EXPECT_EQ(getCallSiteReportVal(Report, CSMDIR_Reason), 75);

  // Cost-benefit: operands 13 to 15, cost and threshold untouched.
  CallBase *Pair = callIn("caller", 1);
  MDTuple *PairReport = getCallSiteReport(Pair);
  setMDReasonNotInlined(Pair, NinlrNotProfitable,
                        InlineCost::getNever("no", CostBenefitPair(APInt(128, 17), APInt(128, 23))));
  EXPECT_EQ(fieldText(PairReport, CSMDIR_Reason), "reason: 81");
  EXPECT_EQ(fieldText(PairReport, CSMDIR_IsCostBenefit), "isCostBenefit: 1");
  EXPECT_EQ(fieldText(PairReport, CSMDIR_CBPairCost), "CBPairCost: 17");
  EXPECT_EQ(fieldText(PairReport, CSMDIR_CBPairBenefit), "CBPairBenefit: 23");
  // LLVM asserts when a cost made by getNever or getAlways is asked for its number, so for such a
  // cost only the pair can be written. The -1 from creation therefore remains.
  EXPECT_EQ(fieldText(PairReport, CSMDIR_InlineCost), "inlineCost: -1");
  EXPECT_EQ(fieldText(PairReport, CSMDIR_InlineThreshold), "inlineThreshold: -1");
  // A pair too wide for the field is limited, not wrapped.
  setMDReasonNotInlined(
      Pair, NinlrNotProfitable,
      InlineCost::getNever("no", CostBenefitPair(APInt::getAllOnes(128), APInt(128, 1))));
  EXPECT_EQ(fieldText(PairReport, CSMDIR_CBPairCost), "CBPairCost: 9223372036854775807");
  setMDReasonIsInlined(
      Pair, InlrProfitable,
      InlineCost::getAlways("yes", CostBenefitPair(APInt::getAllOnes(128), APInt(128, 1))));
  // The limit depends on the decision. The same all-ones value became 2^63 - 1, the signed
  // maximum, for the refusal above and becomes 2^64 - 1, the unsigned maximum, for an inlined
  // call.
  EXPECT_EQ(fieldText(PairReport, CSMDIR_CBPairCost), "CBPairCost: 18446744073709551615");

  // "Always": the reason only.
  CallBase *Always = callIn("caller", 2);
  MDTuple *AlwaysReport = getCallSiteReport(Always);
  // Kept as read before the decision, so the later check compares against the actual earlier text.
  const std::string Untouched = fieldText(AlwaysReport, CSMDIR_InlineCost);
  setMDReasonIsInlined(Always, InlrAlwaysInline, InlineCost::getAlways("always"));
  EXPECT_EQ(fieldText(AlwaysReport, CSMDIR_Reason), "reason: 3");
  EXPECT_EQ(fieldText(AlwaysReport, CSMDIR_InlineCost), Untouched);
  EXPECT_EQ(fieldText(AlwaysReport, CSMDIR_InlineThreshold), "inlineThreshold: -1");

  // A measured refusal: cost, threshold and the early-exit pair.
  setMDReasonNotInlined(Always, NinlrNotProfitable, InlineCost::get(400, 225), {{260, 225}});
  EXPECT_EQ(fieldText(AlwaysReport, CSMDIR_InlineCost), "inlineCost: 400");
  EXPECT_EQ(fieldText(AlwaysReport, CSMDIR_InlineThreshold), "inlineThreshold: 225");
  EXPECT_EQ(fieldText(AlwaysReport, CSMDIR_EarlyExitCost), "earlyExitCost: 260");
  EXPECT_EQ(fieldText(AlwaysReport, CSMDIR_EarlyExitThreshold), "earlyExitThreshold: 225");
  // A later decision overwrites the numbers of an earlier one: 10 replaces 400 in the same report.
  setMDReasonIsInlined(Always, InlrProfitable, InlineCost::get(10, 225));
  EXPECT_EQ(fieldText(AlwaysReport, CSMDIR_InlineCost), "inlineCost: 10");
}

TEST_F(MDInliningReport, NewCallsAndFunctionsJoinTheReport) {
  attachReports(MDLevel);
  InlineReportBuilder Builder(MDLevel, false);
  Function *Caller = M->getFunction("caller");
  MDTuple *CallerReport = getFunctionReport(Caller);
  const size_t Before = getCallSiteListReports(CallerReport->getOperand(FMDIR_CSs)).size();
  // Inserting ahead of the terminator keeps the block well formed and places the new calls behind
  // the four existing ones.
  IRBuilder<> B(Caller->getEntryBlock().getTerminator());
  struct Row {
    CallBase *Call;
    const char *Name;
    unsigned Reason;
  };
  Argument *Fp = Caller->getArg(0);
  // A braced list is evaluated from left to right, so the calls are created in table order. What
  // is called decides the reason: a function with a body, an intrinsic, a plain declaration or a
  // pointer. An intrinsic is a declaration too, so it has to be recognised before the external
  // case.
  const Row Rows[] = {
      {B.CreateCall(M->getFunction("callee")), "name: callee", NinlrNewlyCreated},
      {B.CreateCall(M->getFunction("llvm.sqrt.f32"), {Caller->getArg(1)}), "name: llvm.sqrt.f32",
       NinlrIntrinsic},
      {B.CreateCall(M->getFunction("ext")), "name: ext", NinlrExtern},
      {B.CreateCall(FunctionType::get(B.getVoidTy(), false), Fp), "name: ", NinlrIndirect},
  };
  for (const Row &R : Rows) {
    Builder.addCallSite(R.Call);
    MDTuple *Report = getCallSiteReport(R.Call);
    ASSERT_NE(Report, nullptr) << R.Name;
    EXPECT_EQ(fieldText(Report, CSMDIR_CalleeName), R.Name);
    EXPECT_EQ(getCallSiteReportVal(Report, CSMDIR_Reason), R.Reason) << R.Name;
    EXPECT_TRUE(Builder.isWatched(R.Call));
  }
  // The caller's list is a new tuple ending with the new calls, in order.
  std::vector<MDTuple *> After = getCallSiteListReports(CallerReport->getOperand(FMDIR_CSs));
  // caller starts with four listed calls, so the list now has eight and the new ones take
  // positions 4 to 7.
  ASSERT_EQ(After.size(), Before + 4);
  for (unsigned I = 0; I < 4; ++I)
    EXPECT_EQ(After[Before + I], getCallSiteReport(Rows[I].Call));

  // A new function: the next index, appended and attached; its calls join it.
  NamedMDNode *List = getOrInsertModuleReportList(*M);
  // Read before the function is added, the length is also the index it must get, since indices are
  // list positions counted from 0. Seven reports give index 7.
  const unsigned Length = List->getNumOperands();
  Function *F = Function::Create(M->getFunction("ext")->getFunctionType(),
                                 GlobalValue::InternalLinkage, "made", *M);
  BasicBlock *BB = BasicBlock::Create(Context, "entry", F);
  CallInst *Inner = CallInst::Create(M->getFunction("callee"), {}, "", BB);
  ReturnInst::Create(Context, BB);
  Builder.addFunction(F);
  ASSERT_NE(getFunctionReport(F), nullptr);
  EXPECT_EQ(List->getNumOperands(), Length + 1);
  EXPECT_EQ(List->getOperand(Length), getFunctionReport(F));
  EXPECT_EQ(Builder.getFunctionIndex(F), Length);
  // The body already contains a call, yet the list is null: addFunction does not collect calls,
  // and each one has to be passed to addCallSite.
  EXPECT_EQ(fieldText(getFunctionReport(F), FMDIR_CSs), "<null>");
  EXPECT_EQ(fieldText(getFunctionReport(F), FMDIR_Linkage), "linkage: L");
  // Comes after addFunction because the call is listed in its caller's report, which has to exist
  // by then. Loose, further down, shows the result without one.
  Builder.addCallSite(Inner);
  std::vector<MDTuple *> Inside = getCallSiteListReports(getFunctionReport(F)->getOperand(FMDIR_CSs));
  ASSERT_EQ(Inside.size(), 1u);
  EXPECT_EQ(Inside[0], getCallSiteReport(Inner));

  // A caller without a report: the call is reported, listed nowhere, not watched.
  Function *Plain = Function::Create(F->getFunctionType(), GlobalValue::ExternalLinkage, "plain", *M);
  BasicBlock *PB = BasicBlock::Create(Context, "entry", Plain);
  CallInst *Loose = CallInst::Create(M->getFunction("ext"), {}, "", PB);
  ReturnInst::Create(Context, PB);
  Builder.addCallSite(Loose);
  EXPECT_NE(getCallSiteReport(Loose), nullptr);
  EXPECT_FALSE(Builder.isWatched(Loose));

  // Compact from the start under AlwaysCompact.
  InlineReportBuilder Compact(MDLevel | AlwaysCompact, false);
  Function *G = Function::Create(F->getFunctionType(), GlobalValue::ExternalLinkage, "g", *M);
  // The function has no body and still receives a report.
  Compact.addFunction(G);
  EXPECT_EQ(fieldText(getFunctionReport(G), FMDIR_IsCompact), "isCompact: 1");
}

TEST_F(MDInliningReport, DeletedCallsAndFunctionsStayListed) {
  attachReports(MDLevel);
  InlineReportBuilder Builder(MDLevel, false);
  Function *Caller = M->getFunction("caller");
  MDTuple *CallerReport = getFunctionReport(Caller);
  // Holds the tuples themselves, so the comparison after the deletions can ask for the same
  // reports in the same order.
  std::vector<MDTuple *> Listed = getCallSiteListReports(CallerReport->getOperand(FMDIR_CSs));
  for (Instruction &I : instructions(*Caller))
    if (auto *CB = dyn_cast<CallBase>(&I))
      Builder.addCallback(CB);

  // Erased by a pass that says so: reason 104, no attachment, still listed.
  CallBase *Dead = callIn("caller", 2);
  // Fetched first because the removal detaches it; afterwards only the caller's list still leads
  // to this tuple.
  MDTuple *DeadReport = getCallSiteReport(Dead);
  // Has to precede the erasure. It also ends the watch, so no callback runs when the call is
  // erased and the reason stays 104 instead of becoming 50.
  Builder.removeCallBaseReference(Dead, NinlrDeadCode);
  EXPECT_EQ(getCallSiteReport(Dead), nullptr);
  EXPECT_FALSE(Builder.isWatched(Dead));
  Dead->eraseFromParent();
  EXPECT_EQ(fieldText(DeadReport, CSMDIR_Reason), "reason: 104");

  // Erased without notice: the callback gives reason 50.
  CallBase *Vanished = callIn("caller", 1);
  MDTuple *VanishedReport = getCallSiteReport(Vanished);
  // Puts the call among the calls of a running update. Erasing it must null this slot, or the
  // builder would later follow a pointer to a freed call.
  Builder.getActiveInlinedCalls().push_back(Vanished);
  Vanished->eraseFromParent();
  EXPECT_EQ(fieldText(VanishedReport, CSMDIR_Reason), "reason: 50");
  EXPECT_EQ(Builder.getActiveInlinedCalls().back(), nullptr);

  // The call being inlined keeps its report untouched.
  CallBase *Active = callIn("caller", 0);
  MDTuple *ActiveReport = getCallSiteReport(Active);
  Builder.setActiveCallBase(Active);
  Builder.removeCallBaseReference(Active, NinlrDeadCode);
  EXPECT_EQ(getCallSiteReport(Active), ActiveReport);
  EXPECT_EQ(fieldText(ActiveReport, CSMDIR_Reason), "reason: 44");
  Builder.setActiveCallBase(nullptr);

  // Two of the four calls are gone by now, but their reports keep their places.
  EXPECT_EQ(getCallSiteListReports(CallerReport->getOperand(FMDIR_CSs)), Listed);

  // A deleted function: "isDead: " 1, its list entry stays, its index goes.
  NamedMDNode *List = getOrInsertModuleReportList(*M);
  const unsigned Length = List->getNumOperands();
  Function *Callee = M->getFunction("callee");
  MDTuple *CalleeReport = getFunctionReport(Callee);
  // Looked up while the function is alive, because the lookup needs the Function itself. Later
  // checks use the number.
  const unsigned Index = Builder.getFunctionIndex(Callee);
  EXPECT_EQ(List->getOperand(Index), CalleeReport);
  Builder.addCallback(Callee);
  // The call in caller still uses the function, and LLVM does not allow a value to be destroyed
  // while it has uses, so they are pointed at poison first.
  Callee->replaceAllUsesWith(PoisonValue::get(Callee->getType()));
  Callee->eraseFromParent();
  EXPECT_EQ(fieldText(CalleeReport, FMDIR_IsDead), "isDead: 1");
  EXPECT_EQ(List->getNumOperands(), Length);
  EXPECT_EQ(List->getOperand(Index), CalleeReport);
  // The name still finds the entry.
  EXPECT_EQ(Builder.searchForFunctionName(M.get(), "callee"), Index);
  // An unknown name gives the list's length, one past the last entry, so a result has to be
  // compared with the length before it is used as a position.
  EXPECT_EQ(Builder.searchForFunctionName(M.get(), "nowhere"), Length);

  // A pass that discards a function says so first.
  Function *Odr = M->getFunction("odr");
  MDTuple *OdrReport = getFunctionReport(Odr);
  Builder.removeFunctionReference(Odr);
  // The function itself is still in the module. The flag follows the announcement and not the
  // deletion.
  EXPECT_EQ(fieldText(OdrReport, FMDIR_IsDead), "isDead: 1");
}

TEST_F(MDInliningReport, IndexTableFollowsTheModuleList) {
  attachReports(MDLevel);
  NamedMDNode *List = getOrInsertModuleReportList(*M);
  // A foreign entry first: positions still count it, and it names nothing.
  std::vector<MDNode *> Entries(List->op_begin(), List->op_end());
  // Named metadata has no insertion at the front, so the entries are copied, the list is emptied,
  // and everything is appended again behind the foreign entry.
  List->clearOperands();
  List->addOperand(MDTuple::getDistinct(Context, {MDString::get(Context, "junk")}));
  for (MDNode *Entry : Entries)
    List->addOperand(Entry);
  InlineReportBuilder Builder(MDLevel, false);
  // Starts behind the foreign entry at 0. The reports have moved up by one, so callee is found at
  // 1 and caller at 7. Lookup by name and lookup by function must agree.
  for (unsigned I = 1; I < List->getNumOperands(); ++I) {
    StringRef Name = InliningReport(cast<MDTuple>(List->getOperand(I))).getName();
    EXPECT_EQ(Builder.getFunctionIndexByName(M.get(), Name), I) << Name.str();
    EXPECT_EQ(Builder.getFunctionIndex(M->getFunction(Name)), I) << Name.str();
  }
  // A reported function missing from the list is appended.
  Function *F = M->getFunction("ext");
  FunctionInliningReport Report(F, nullptr, false, false, false);
  // Attaches the report without listing it, which is the state the next lookup has to handle.
  F->setMetadata(getFunctionReportKind(Context), Report.get());
  const unsigned Length = List->getNumOperands();
  // This lookup can change the module: finding a report that is not listed, it appends it. One
  // foreign entry and seven reports make the length 8, so ext gets index 8.
  EXPECT_EQ(Builder.getFunctionIndex(F), Length);
  EXPECT_EQ(List->getOperand(Length), Report.get());
  // Both functions need a report. ext has just been given one and caller has had one from the
  // start, but the intrinsic was passed over as a declaration.
  EXPECT_TRUE(Builder.hasFunctionMetadata(F, M->getFunction("caller")));
  EXPECT_FALSE(Builder.hasFunctionMetadata(F, M->getFunction("llvm.sqrt.f32")));

  // A second module on the same builder does not see the first one's table.
  LLVMContext Other;
  SMDiagnostic Error;
  // The same text in another context gives equal names with no reports attached, so only a table
  // kept from the first module could still answer with a position there.
  std::unique_ptr<Module> N = parseAssemblyString(ModuleText, Error, Other);
  ASSERT_TRUE(N);
  EXPECT_EQ(Builder.getFunctionIndexByName(N.get(), "caller"), 0u);
}

TEST_F(MDInliningReport, ThreadBuilderFollowsTheLevelAndEndsWithThePipeline) {
  // The option is 0 here: the builder answers, inert.
  resetMDInlineReport();
  InlineReportBuilder *Builder = getMDInlineReport();
  ASSERT_NE(Builder, nullptr);
  EXPECT_FALSE(Builder->isMDIREnabled());
  // Repeated calls on a thread return the same object until a reset, so watches and indices last
  // from one pass to the next.
  EXPECT_EQ(getMDInlineReport(), Builder);

  // A builder watching a module's values, reset on its thread, leaves the
  // module free to die on another.
  attachReports(MDLevel);
  // The watches are value handles, which work although this builder writes no reports. They are
  // what ties the builder to the module in this test.
  Builder->addCallback(callIn("caller", 0));
  Builder->addCallback(M->getFunction("caller"));
  // Must run on this thread and before the module is handed over, because the builder belongs to
  // the thread. Builder is not used after this.
  resetMDInlineReport();
  // Leaves M null, so the fixture has no module left to destroy. The context stays with the
  // fixture and outlives the thread, which is joined at once.
  std::unique_ptr<Module> Owned = std::move(M);
  std::thread([&] { Owned.reset(); }).join();
  tbb::task_arena Arena(2);
  // The arena may run this on the calling thread or on a worker. Either way the thread gets a
  // builder on demand, and with the option at 0 it is inert.
  Arena.execute([] { EXPECT_FALSE(getMDInlineReport()->isMDIREnabled()); });
}

} // namespace
