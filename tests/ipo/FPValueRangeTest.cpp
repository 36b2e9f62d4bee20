// The floating-point range domain (union, product, remainder, the 64-bit
// test) and the fixed point with its widening and its iteration bound.

#include "analyses/FPValueRange.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <cmath>
#include <string>

using namespace llvm;

namespace {

// Combines floating-point ranges and compares their printed form with the expected text, then runs
// the analysis on small functions. The first tests need no IR: they build ranges with the two
// helpers below and check the operations, the flags and the bit-width test. The later ones parse a
// function, look a value up by name and ask for its range under a given iteration bound. They
// cover a loop that needs widening and a chain too long to follow by recursion.
const fltSemantics &Double = APFloat::IEEEdouble();

// The two flags say that NaN or an infinity is possible beside the interval. Bounds that span
// everything, -Inf to +Inf, come back as unknown and not as a range.
FPValueRange range(double Lo, double Hi, bool NaN = false, bool Inf = false) {
  return FPValueRange::createConstantOrConstantRange(APFloat(Lo), APFloat(Hi), NaN, Inf);
}

FPValueRange constant(double V, bool NaN = false, bool Inf = false) {
  return FPValueRange::createConstant(APFloat(V), NaN, Inf);
}

// Comparing text checks the kind, the bounds and the flags together, as in "[1, 2] nan inf".
std::string text(const FPValueRange &R) {
  std::string S;
  raw_string_ostream OS(S);
  R.print(OS);
  return S;
}

TEST(FPValueRange, MergeMultiplyAndModGiveThePartsBounds) {
  // Unknown has no bounds but still has flags: with both false, merging it with a constant that
  // may be infinite prints "unknown inf", not "unknown nan inf".
  const FPValueRange Unknown = FPValueRange::createUnknown(false, false, Double);
  // Empty adds nothing to a merge, but a product with it is empty again, since there is no value
  // to multiply.
  const FPValueRange Empty = FPValueRange::createEmpty(Double);
  const FPValueRange Undef = FPValueRange::createUndef(false, false, Double);
  // A product takes the extremes of the four corner products: [-2,3] x [4,5] gives -8, -10, 12 and
  // 15, hence [-10, 15]. NaN is added when an infinity can meet a zero. A remainder is bounded by
  // the largest divisor magnitude, 7 for [-7,2], and can be NaN because that divisor may be 0.
  struct Row {
    const char *What;
    FPValueRange Result;
    const char *Expected;
  } Rows[] = {
      {"[1,2] u 5", FPValueRange::merge(range(1, 2), constant(5)), "[1, 5]"},
      {"3 u 3", FPValueRange::merge(constant(3), constant(3)), "constant 3"},
      {"empty u [1,2]", FPValueRange::merge(Empty, range(1, 2)), "[1, 2]"},
      {"undef u 4 nan", FPValueRange::merge(Undef, constant(4, true)), "constant 4 nan"},
      {"unknown u 1", FPValueRange::merge(Unknown, constant(1, false, true)), "unknown inf"},
      {"NaN u [1,2]",
       FPValueRange::merge(FPValueRange::createEmptyOrSpecialConstant(true, false, Double),
                           range(1, 2)),
       "[1, 2] nan"},
      {"[-2,3] x [4,5]", FPValueRange::multiply(range(-2, 3), range(4, 5)), "[-10, 15]"},
      {"2 x [-1,3]", FPValueRange::multiply(constant(2), range(-1, 3)), "[-2, 6]"},
      {"inf-able x 0-able",
       FPValueRange::multiply(range(1, 2, false, true), range(-1, 1)), "[-2, 2] nan inf"},
      {"1e308 x 10", FPValueRange::multiply(constant(1e308), constant(10)), "constant +Inf inf"},
      {"empty x 1", FPValueRange::multiply(Empty, constant(1)), "empty"},
      {"unknown x 1", FPValueRange::multiply(Unknown, constant(1)), "unknown"},
      {"x mod [-7,2]", FPValueRange::mod(range(100, 200), range(-7, 2)), "[-7, 7] nan"},
      {"x mod -3", FPValueRange::mod(range(-1, 1), constant(-3)), "[-3, 3]"},
      {"inf-able mod 3", FPValueRange::mod(range(0, 1, false, true), constant(3)), "[-3, 3] nan"},
      // The remainder by an infinity is the dividend: not bounded by the divisor.
      {"x mod inf-able", FPValueRange::mod(range(0, 1e30), range(1, 2, false, true)), "unknown"},
      {"-inf..+inf", range(-INFINITY, INFINITY), "unknown"},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(text(R.Result), R.Expected) << R.What;
}

TEST(FPValueRange, FlagsContainmentAndZero) {
  EXPECT_TRUE(range(1, 5).contains(range(2, 3)));
  EXPECT_FALSE(range(1, 5).contains(range(2, 6)));
  // Containment covers the flags as well: 3 lies in [1,5], but the possible NaN does not until the
  // outer range has the flag too.
  EXPECT_FALSE(range(1, 5).contains(constant(3, true)));
  EXPECT_TRUE(range(1, 5, true).contains(constant(3, true)));
  EXPECT_TRUE(range(-1, 1).getMaybeZero());
  EXPECT_TRUE(range(0, 1).getMaybeZero());
  EXPECT_FALSE(range(1, 2).getMaybeZero());
  EXPECT_TRUE(constant(-0.0).isZero());
  // isZero is a statement about every possible value, so a zero that may also be NaN does not
  // qualify. The sign of zero makes no difference.
  EXPECT_FALSE(constant(0.0, true).isZero());
  // Clearing NaN from the constant NaN leaves nothing; setting it on empty
  // gives the NaN.
  const FPValueRange NaN = FPValueRange::createEmptyOrSpecialConstant(true, false, Double);
  EXPECT_EQ(text(NaN.setMaybeNaN(false)), "empty");
  EXPECT_EQ(text(FPValueRange::createEmpty(Double).setMaybeInfinity(true)), "constant +Inf inf");
  FastMathFlags NoNaNs;
  NoNaNs.setNoNaNs();
  // Clearing the flag gave empty above. Here the result is undef, because under nnan a NaN operand
  // has no defined value. The next line shows that bounds and the infinity flag are kept.
  EXPECT_EQ(text(NaN.applyFastMathFlags(NoNaNs)), "undef");
  EXPECT_EQ(text(range(1, 2, true, true).applyFastMathFlags(NoNaNs)), "[1, 2] inf");
}

// The answer has three states: an unknown range gives no value rather than false. For 64 bits the
// lower limit -2^63 is accepted and 2^63 refused; 9223372036854774784 is 2^63 - 1024, the largest
// double below it.
TEST(FPValueRange, InBitRange) {
  struct Row {
    FPValueRange Range;
    std::optional<bool> Expected;
  } Rows[] = {
      {range(0, 1e30), false},
      {range(-5.5, 7.25), true},
      {FPValueRange::createUnknown(true, true, Double), std::nullopt},
      {FPValueRange::createEmpty(Double), true},
      {FPValueRange::createUndef(false, false, Double), true},
      {constant(-9223372036854775808.0), true},
      {constant(9223372036854775808.0), false},
      {range(-9223372036854775808.0, 9223372036854774784.0), true},
      {constant(NAN, true), false},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(R.Range.isInBitRange(64), R.Expected) << text(R.Range);
  // The largest value itself is refused when integral.
  EXPECT_EQ(constant(127).isInBitRange(8), std::optional<bool>(false));
  EXPECT_EQ(constant(126.5).isInBitRange(8), std::optional<bool>(true));
}

struct Fixture {
  explicit Fixture(const char *IR) {
    SMDiagnostic Error;
    M = parseAssemblyString(IR, Error, Context);
    EXPECT_TRUE(M) << Error.getMessage().str();
  }
  // Searches the instructions of @f only, so the function needs that name and its arguments cannot
  // be looked up.
  Value *value(StringRef Name) {
    for (Instruction &I : instructions(*M->getFunction("f")))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  }
  LLVMContext Context;
  std::unique_ptr<Module> M;
};

// A phi doubled each round: merged with the range open upwards at its fourth
// widening, after which it no longer changes.
const char *const GrowingPhi = R"(
define double @f(i1 %c) {
entry:
  br label %loop
loop:
  %p = phi double [ 1.0, %entry ], [ %q, %loop ]
  %q = fmul double %p, 2.0
  br i1 %c, label %loop, label %exit
exit:
  ret double %p
}
)";

TEST(FPValueRangeAnalysis, APhiIsWidenedAndAnUnsettledOneIsUnknown) {
  Fixture F(GrowingPhi);
  {
    // %p starts as 1, then becomes [1,2], [1,4] and so on. Without widening, doubling would need
    // about 1024 rounds to leave the finite doubles; opening the upper bound settles it within 12.
    FPValueRangeAnalysis Analysis(nullptr, 12);
    EXPECT_EQ(text(Analysis.computeRange(F.value("p"))), "[1, +Inf] inf");
  }
  {
    // Four widenings need more rounds than two.
    FPValueRangeAnalysis Analysis(nullptr, 2);
    // When the rounds run out, the half-grown interval would be wrong to report, so the result is
    // unknown with both flags set.
    EXPECT_EQ(text(Analysis.computeRange(F.value("p"))), "unknown nan inf");
  }
}

TEST(FPValueRangeAnalysis, LongChainsSettleWithoutDeepRecursion) {
  // 5000 products of a conversion by 1.0: far deeper than a first visit
  // recurses; the rounds finish the chain or give up with unknown.
  std::string IR = "define double @f(i8 %i) {\n  %v0 = sitofp i8 %i to double\n";
  constexpr int Length = 5000;
  for (int I = 1; I <= Length; ++I) {
    IR += "  %v";
    IR += std::to_string(I);
    IR += " = fmul double %v";
    IR += std::to_string(I - 1);
    IR += ", 1.0\n";
  }
  std::string Last = "v";
  Last += std::to_string(Length);
  IR += "  ret double %";
  IR += Last;
  IR += "\n}\n";
  Fixture F(IR.c_str());
  FPValueRangeAnalysis Analysis(nullptr, 12);
  EXPECT_EQ(text(Analysis.computeRange(F.value(Last))), "unknown nan inf");
  // A second analysis, so nothing kept from the long chain can help. An i8 converts to [-128,
  // 127], and forty products by 1.0 leave the bounds as they are.
  FPValueRangeAnalysis Short(nullptr, 12);
  EXPECT_EQ(text(Short.computeRange(F.value("v40"))), "[-128, 127]");
}

} // namespace
