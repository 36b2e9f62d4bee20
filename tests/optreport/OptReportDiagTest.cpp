// The message tables and the formatting of remark messages.

#include "OptReportTestSupport.h"

#include "OptReportDiag.h"

#include <gtest/gtest.h>

#include <set>

using namespace llvm;
using namespace OptReportTest;

namespace {

// One row of a message table, as it is written in the .def file.
struct TableEntry {
  unsigned ID;
  const char *Text;
};

// The .def file is included twice, each time with a different macro, to collect the main and the
// auxiliary messages. The expected texts thus come from the table's own source, so the loops below
// test the lookup, while the literal strings test the wording.
constexpr TableEntry MainTable[] = {
#define OPT_REPORT_DIAG(ID, FORMAT) {ID, FORMAT},
#include "OptReportDiag.def"
};
constexpr TableEntry AuxTable[] = {
#define OPT_REPORT_AUX_DIAG(ID, TEXT) {ID, TEXT},
#include "OptReportDiag.def"
};

TEST(OptReportDiag, TablesHoldEveryIDOnceAndLookUpTheirTexts) {
  // Exact totals, so adding or removing a message means changing the number here as well.
  EXPECT_EQ(std::size(MainTable), 456u);
  EXPECT_EQ(std::size(AuxTable), 28u);
  std::set<unsigned> Seen;
  for (const TableEntry &E : MainTable) {
    // insert reports false in second for a value that is already in the set, which reveals a
    // duplicate ID.
    EXPECT_TRUE(Seen.insert(E.ID).second) << E.ID;
    EXPECT_STREQ(OptReportDiag::getMsg(E.ID), E.Text) << E.ID;
  }
  // Main and auxiliary IDs are looked up separately, so a number may occur in both tables.
  Seen.clear();
  for (const TableEntry &E : AuxTable) {
    EXPECT_TRUE(Seen.insert(E.ID).second) << E.ID;
    EXPECT_STREQ(OptReportAuxDiag::getMsg(static_cast<AuxRemarkID>(E.ID)), E.Text) << E.ID;
  }
  // Texts are kept as they are, misspellings included.
  EXPECT_STREQ(OptReportDiag::getMsg(OptRemarkID::Remark15563),
               "Load/store instruction was serilalized due to operating on non-vectorizable "
               "types.");
  EXPECT_STREQ(OptReportDiag::getMsg(15376), "%s was not vectorized: safelen(1) is specififed");
  EXPECT_STREQ(OptReportDiag::getMsg(15335),
               "%s was not vectorized: vectorization possible but seems inefficient. Use "
               "vector always directive or -vec-threshold0 to override ");
  EXPECT_STREQ(OptReportDiag::getMsg(30012),
               "\"%s\"%s has an implicit clause \"map(%s)\" because %s at line:[%d:%d]");
  EXPECT_STREQ(OptReportDiag::getMsg(99999), "Dummy remark for testing");
  // An ID without an entry yields null, whether it falls in a gap, below the table or at the top
  // of the unsigned range.
  EXPECT_EQ(OptReportDiag::getMsg(15583), nullptr);
  EXPECT_EQ(OptReportDiag::getMsg(0), nullptr);
  EXPECT_EQ(OptReportDiag::getMsg(4294967295u), nullptr);
  EXPECT_STREQ(OptReportAuxDiag::getMsg(AuxRemarkID::Aux0),
               "Internal error: invalid auxiliary remark");
  EXPECT_STREQ(OptReportAuxDiag::getMsg(AuxRemarkID::Aux1), "");
  EXPECT_EQ(OptReportAuxDiag::getMsg(static_cast<AuxRemarkID>(2)), nullptr);
  EXPECT_STREQ(OptReportAuxDiag::getMsg(AuxRemarkID::Aux10004), "\"this\" is referenced");
}

// A message is produced only if the arguments fit the format in kind and order. One that is
// missing or of the wrong kind empties the whole message, while surplus ones are ignored.
TEST(OptReportDiag, FormattingTakesTheArgumentsInOrder) {
  LLVMContext Context;
  auto format = [&](OptRemark R) { return formatRemarkMessage(R); };
  // The cast lets the rows use plain numbers, including IDs that the table does not have.
  auto get = [&](unsigned ID, auto... Args) {
    return OptRemark::get(Context, static_cast<OptRemarkID>(ID), Args...);
  };
  struct Row {
    const char *What;
    OptRemark Remark;
    std::string Expected;
  } Rows[] = {
      {"no arguments", get(15300), "LOOP WAS VECTORIZED"},
      {"an integer", get(25436, 4), "Loop completely unrolled by 4"},
      {"texts", get(15328, "indirect", "x[i]"),
       "vectorization support: indirect gather load: x[i]"},
      {"a text where an integer goes", get(25436, "4"), ""},
      {"an integer where a text goes", get(15305, 4), ""},
      {"an argument short", get(15328, "indirect"), ""},
      {"extra arguments", get(15300, "extra", 5), "LOOP WAS VECTORIZED"},
      {"4294967295 as %d", get(25436, 4294967295u), "Loop completely unrolled by -1"},
      {"an auxiliary text", get(15304, AuxRemarkID::Aux4),
       "simd loop was not vectorized: non-vectorizable loop instance from multiversioning"},
      {"an ID the table lacks", get(15583, "x"), ""},
      {"ID 0", get(0), ""},
      {"several integers", get(30013, "a", "b", 3, 7),
       "\"a\" has an implicit clause \"firstprivate(b)\" because it is a scalar variable "
       "referenced at line:[3:7]"},
  };
  // Adding the row's description to a failure tells which case broke.
  for (const Row &R : Rows)
    EXPECT_EQ(format(R.Remark), R.Expected) << R.What;
  EXPECT_EQ(format(OptRemark()), "");
  // The line break and the space before the prototype stay.
  const std::string Message = format(get(15507, "v", "f", 2, "p"));
  EXPECT_EQ(Message, "Incorrect parameter type of vector variant 'v' of function 'f' at "
                     "position 2.\n The correct prototype is: 'p'.");
}

// Remarks read from IR need not have been made by OptRemark::get: the
// message of one whose arguments are of the wrong kind or number is empty,
// and integers of any width are read.
TEST(OptReportDiag, RemarksFromIRAreReadWhateverTheirShape) {
  LLVMContext Context;
  // The first number is 2^64 + 5 and the second 2^100 + 15300, both too wide for 64 bits. The
  // other nodes cover narrow integers, an ID that is a string, absent or null, and arguments that
  // are neither text nor integer.
  auto M = parse(R"(
!r = !{!0, !1, !2, !3, !4, !5, !6, !7, !8}
!0 = !{!"zemyx.optreport.remark", i32 25436, i128 18446744073709551621}
!1 = !{!"zemyx.optreport.remark", i128 1267650600228229401496703220676}
!2 = !{!"zemyx.optreport.remark", i8 -1}
!3 = !{!"zemyx.optreport.remark", !"15300"}
!4 = !{!"zemyx.optreport.remark"}
!5 = !{!"zemyx.optreport.remark", i32 25436, i8 -2}
!6 = !{!"zemyx.optreport.remark", i32 25436, !{}}
!7 = !{!"zemyx.optreport.remark", i32 25436, float 1.0}
!8 = !{!"zemyx.optreport.remark", null, i32 1}
)",
                 Context);
  ASSERT_TRUE(M);
  NamedMDNode *Remarks = M->getNamedMetadata("r");
  auto at = [&](unsigned I) { return OptRemark(Remarks->getOperand(I)); };
  // In the order of the operands of !r, since the loop below pairs them by index.
  struct Row {
    unsigned ID;
    // An unusable ID reads as 0. Narrow integers are widened differently: the i8 -1 used as an ID
    // becomes 255, while the i8 -2 used as an argument keeps its sign. A bad argument empties the
    // message but leaves the ID readable.
    std::string Message;
  } Rows[] = {
      // The low 64 bits of 2^64 + 5, then the low 32 bits.
      {25436, "Loop completely unrolled by 5"},
      // The low 32 bits of the 128-bit ID 2^100 + 15300.
      {15300, "LOOP WAS VECTORIZED"},
      {0xFFu, ""},
      {0, ""},
      {0, ""},
      {25436, "Loop completely unrolled by -2"},
      {25436, ""},
      {25436, ""},
      {0, ""},
  };
  for (unsigned I = 0; I != std::size(Rows); ++I) {
    EXPECT_EQ(at(I).getRemarkID(), Rows[I].ID) << I;
    EXPECT_EQ(formatRemarkMessage(at(I)), Rows[I].Message) << I;
  }
}

// These calls pass the format directly, so the remark supplies only the arguments: the text t,
// then the integer 3.
TEST(OptReportDiag, PercentSignsOfAFormat) {
  LLVMContext Context;
  OptRemark Text = OptRemark::get(Context, OptRemarkID::Remark99999, "t", 3);
  // The doubled sign prints one % and uses up no argument, so %s still gets the first one.
  EXPECT_EQ(formatRemarkMessage("100%% of %s", Text), "100% of t");
  // A % that ends the format takes a text.
  EXPECT_EQ(formatRemarkMessage("ends in %", Text), "ends in t");
  // The format needs two texts, one for %s and one for the closing %, but the remark has just one.
  EXPECT_EQ(formatRemarkMessage("%s%", OptRemark::get(Context, OptRemarkID::Remark99999, "t")), "");
  // Any conversion but %d takes a text.
  EXPECT_EQ(formatRemarkMessage("%x", Text), "t");
  // The first argument is a text, and the integer behind it is not searched for, so the message is
  // empty.
  EXPECT_EQ(formatRemarkMessage("%d", Text), "");
  EXPECT_EQ(formatRemarkMessage("", Text), "");
}

} // namespace
