// Canonical expressions and their factory: the term and count invariants,
// IV merging into blobs, level shifts, temp replacement, multiplication,
// simplification, stand-alone conversion, addition rules, substitution,
// equality, order and constant distances.
#include "CanonExpr.h"
#include "CanonExprUtils.h"
#include "LoopOptTestSupport.h"
#include "framework/HIRFramework.h"

#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/IR/Constants.h>

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// The body is empty because the tests need only the arguments, which SetUp turns into temp blobs.
// `%c` (i8) and `%n` (i64) supply blobs of other widths than the i32 ones, for the width and
// type-mismatch cases.
const char *ExprIR = R"(
define void @f(i32 %b, i32 %t, i32 %u, i8 %c, i64 %n) {
  ret void
}
)";

class CanonExprs : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test sees the
    // null F, SE or type pointers.
    ASSERT_TRUE(AM.ok());
    F = &AM.fn("f");
    SE = &AM.get<ScalarEvolutionAnalysis>("f");
    HIRF = std::make_unique<HIRFramework>(*F, *SE);
    I8 = Type::getInt8Ty(F->getContext());
    I32 = Type::getInt32Ty(F->getContext());
    I64 = Type::getInt64Ty(F->getContext());
    // Each argument gets its own symbase, counted up in argument order. `%b` comes first and gets
    // 3, the number QueriesAndBlobCollection passes again when it builds a self blob for that
    // argument.
    unsigned Symbase = 3;
    for (Argument &A : F->args())
      Temp[A.getName().str()] = blob(&A, Symbase++);
  }
  unsigned blob(Value *V, unsigned Symbase) {
    // Index 0 stands for "no blob" throughout these tests, so the result reads as a missing blob
    // if createBlob does not set it.
    unsigned Index = 0;
    HIRF->getBlobUtils().createBlob(V, Symbase, true, &Index);
    return Index;
  }
  const SCEV *scev(unsigned Index) { return HIRF->getBlobUtils().getBlob(Index); }
  CanonExprUtils &ceu() { return HIRF->getCanonExprUtils(); }
  /// Coeff x i_L terms, blob terms, constant, denominator.
  CanonExpr *make(Type *Ty, std::initializer_list<std::tuple<unsigned, unsigned, int64_t>> IVs,
                  std::initializer_list<std::pair<unsigned, int64_t>> Blobs, int64_t Const,
                  int64_t Denom = 1, bool Signed = false) {
    // An IV triple is level, blob index, coefficient, while a blob pair is index, coefficient. For
    // example `{{1, 0, 2}, {2, B, 5}}, {{T, 3}}, 7` is 2 x i1 + 5 x b x i2 + 3 x t + 7. The terms
    // go in through addIV and addBlob, so they belong to the numerator over Denom, and a repeated
    // level merges with the term already there.
    CanonExpr *CE = ceu().createCanonExpr(Ty, 0, Const, Denom, Signed);
    for (auto [L, B, C] : IVs)
      CE->addIV(L, B, C);
    for (auto [B, C] : Blobs)
      CE->addBlob(B, C);
    // The factory keeps ownership, so tests may drop the pointer without destroying it.
    return CE;
  }

  // Declared before HIRF and so destroyed after it: the framework is built on the function and the
  // analysis that this module holds.
  zemyx_test::AnalysedModule AM{ExprIR};
  Function *F = nullptr;
  ScalarEvolution *SE = nullptr;
  std::unique_ptr<HIRFramework> HIRF;
  Type *I8 = nullptr, *I32 = nullptr, *I64 = nullptr;
  // Indexing with a name that ExprIR does not declare inserts 0, which reads as "no blob", so a
  // misspelt name quietly builds a term with a constant factor.
  std::map<std::string, unsigned> Temp;
};

TEST_F(CanonExprs, IVTermsKeepTheirCount) {
  CanonExpr *CE = make(I32, {{1, 0, 1}}, {}, 0);
  CE->addIV(2, 0, 3);
  // The second 3 x i2 lands on the same level, so the coefficient becomes 6 and the count stays at
  // 2.
  CE->addIV(2, 0, 3);
  EXPECT_EQ(CE->getNumIVs(), 2u);
  EXPECT_EQ(CE->getIVConstCoeff(2), 6);
  // 6 - 6 cancels the term. The count must drop with it and the blob slot must read 0, or later
  // queries would see an IV that is no longer there.
  CE->addIV(2, 0, -6);
  EXPECT_EQ(CE->getNumIVs(), 1u);
  EXPECT_FALSE(CE->hasIV(2));
  EXPECT_EQ(CE->getIVBlobCoeff(2), 0u);
  // Storing 0 removes the term instead of leaving a counted empty entry.
  CE->setIVConstCoeff(1, 0);
  EXPECT_EQ(CE->getNumIVs(), 0u);
  // Levels start at 1, so 0 is the answer when there is no IV at all.
  EXPECT_EQ(CE->getOutermostIVLevel(), 0u);
  CE->setIVCoeff(4, Temp["b"], 2);
  CE->setIVCoeff(7, 0, 1);
  // Outermost is the smallest level number and innermost the largest. The gap at levels 5 and 6
  // must not end the search early.
  EXPECT_EQ(CE->getOutermostIVLevel(), 4u);
  EXPECT_EQ(CE->getInnermostIVLevel(), 7u);
  EXPECT_EQ(CE->numIVBlobCoeffs(), 1u);
  CE->verify();
}

TEST_F(CanonExprs, DifferentIVBlobFactorsMergeIntoOneBlob) {
  unsigned B = Temp["b"];
  // A level has room for one blob and one coefficient. 3 x i1 + 2 x b x i1 therefore cannot stay
  // as two terms: the whole factor 2 x b + 3 becomes a new blob with coefficient 1.
  CanonExpr *CE = make(I32, {{1, 0, 3}}, {}, 0);
  CE->addIV(1, B, 2);
  unsigned Merged = CE->getIVBlobCoeff(1);
  ASSERT_NE(Merged, 0u);
  EXPECT_EQ(CE->getIVConstCoeff(1), 1);
  // ScalarEvolution uniques its expressions, so comparing pointers is enough to compare the
  // structure.
  EXPECT_EQ(scev(Merged), SE->getAddExpr(SE->getMulExpr(SE->getConstant(I32, 2), scev(B)),
                                         SE->getConstant(I32, 3)));
  // (2 x b + 3) + (-2 x b) folds to the constant coefficient 3 ...
  CE->addIV(1, B, -2);
  EXPECT_EQ(CE->getIVBlobCoeff(1), 0u);
  EXPECT_EQ(CE->getIVConstCoeff(1), 3);
  EXPECT_EQ(CE->getNumIVs(), 1u);
  // ... and b x i1 + (-b x i1) written through different blobs folds to 0.
  CanonExpr *Z = make(I32, {{2, B, 1}}, {}, 0);
  // -b is a blob of its own with another index than b, so the cancellation cannot be seen from the
  // coefficients. It shows only once the two factors are added and fold to the constant 0.
  unsigned MinusB = 0;
  HIRF->getBlobUtils().createMulBlob(SE->getConstant(I32, -1, true), scev(B), true, &MinusB);
  Z->addIV(2, MinusB, 1);
  EXPECT_FALSE(Z->hasIV(2));
  EXPECT_EQ(Z->getNumIVs(), 0u);
}

TEST_F(CanonExprs, ConstructionNormalisesTheDenominator) {
  // The denominator is kept positive and its sign moves into the numerator: 5/-4 is stored as
  // -5/4.
  CanonExpr *CE = ceu().createCanonExpr(I32, 0, 5, -4, true);
  EXPECT_EQ(CE->getDenominator(), 4);
  EXPECT_EQ(CE->getConstant(), -5);
  CE->addIV(1, 0, 2);
  // The new denominator replaces the 4 and does not multiply it. Its sign flips each numerator
  // part, so 2 x i1 - 5 over -2 becomes -2 x i1 + 5 over 2.
  CE->setDenominator(-2);
  EXPECT_EQ(CE->getDenominator(), 2);
  EXPECT_EQ(CE->getIVConstCoeff(1), -2);
  EXPECT_EQ(CE->getConstant(), 5);
  // 2^100 does not fit the 64-bit constant field, so the value is held as a blob. INT64_MIN below
  // is the lowest value that still fits.
  CanonExpr *Wide = ceu().createCanonExpr(Type::getInt128Ty(F->getContext()),
                                          APInt(128, 1) << 100);
  EXPECT_TRUE(Wide->isStandAloneBlob());
  EXPECT_FALSE(Wide->isIntConstant());
  CanonExpr *Min = ceu().createCanonExpr(I64, APInt::getSignedMinValue(64));
  EXPECT_TRUE(Min->isIntConstant());
  EXPECT_EQ(Min->getConstant(), INT64_MIN);
}

TEST_F(CanonExprs, Simplifies) {
  unsigned B = Temp["b"];
  // The blob coefficient is the one of b. In the first row the gcd of 4, 8, 6 and 2 is 2, which
  // removes the denominator. With the constant 1 the gcd is 1 and nothing changes. In the last row
  // 6, 3 and 9 share 3, which leaves (2 x i1 + 1)/3.
  struct Case {
    const char *Name;
    std::initializer_list<std::tuple<unsigned, unsigned, int64_t>> IVs;
    std::initializer_list<std::pair<unsigned, int64_t>> Blobs;
    int64_t Const, Denom;
    bool Signed;
    int64_t WantIV1, WantBlob, WantConst, WantDenom;
  } Cases[] = {
      {"signed gcd", {{1, 0, 4}}, {{B, 8}}, 6, 2, true, 2, 4, 3, 1},
      {"unsigned kept", {{1, 0, 4}}, {{B, 8}}, 6, 2, false, 4, 8, 6, 2},
      {"constant one kept", {{1, 0, 4}}, {{B, 8}}, 1, 2, true, 4, 8, 1, 2},
      {"partial gcd", {{1, 0, 6}}, {}, 3, 9, true, 2, 0, 1, 3},
  };
  for (const Case &C : Cases) {
    CanonExpr *CE = make(I32, C.IVs, C.Blobs, C.Const, C.Denom, C.Signed);
    // The second argument withholds permission to reduce unsigned quotients. Such a reduction
    // changes the value where the numerator wraps: in i32 with i1 = 2^30, 4 x i1 wraps to 0 and
    // 0/2 is 0, while 2 x i1 is 2^31.
    CE->simplify(true, false, false);
    EXPECT_EQ(CE->getIVConstCoeff(1), C.WantIV1) << C.Name;
    EXPECT_EQ(CE->getBlobCoeff(B), C.WantBlob) << C.Name;
    EXPECT_EQ(CE->getConstant(), C.WantConst) << C.Name;
    EXPECT_EQ(CE->getDenominator(), C.WantDenom) << C.Name;
  }
  // The constant is first taken in its type, then divided. For i8, -7 is 249 as an unsigned number
  // and 249/2 gives 124, while the signed division truncates -3.5 to -3. 300 is 44 modulo 256, and
  // the low 32 bits of INT64_MIN are 0.
  struct ConstCase {
    Type *Ty;
    int64_t Const, Denom;
    bool Signed;
    int64_t Want;
  } Consts[] = {
      {I8, 7, 2, false, 3},   {I8, -7, 2, true, -3}, {I8, -7, 2, false, 124},
      {I8, 300, 1, false, 44}, {I32, INT64_MIN, 1, true, 0},
  };
  for (const ConstCase &C : Consts) {
    CanonExpr *CE = ceu().createCanonExpr(C.Ty, 0, C.Const, C.Denom, C.Signed);
    CE->simplify(true, false, false);
    EXPECT_EQ(CE->getConstant(), C.Want) << C.Const << "/" << C.Denom;
    EXPECT_EQ(CE->getDenominator(), 1);
  }
  // A constant cast folds into the destination type.
  CanonExpr *Cast = ceu().createExtCanonExpr(I8, I32, false, 0, -1);
  Cast->simplify(true);
  EXPECT_EQ(Cast->getConstant(), 255);
  EXPECT_EQ(Cast->getSrcType(), I32);
  CanonExpr *SCast = ceu().createExtCanonExpr(I8, I32, true, 0, -1);
  SCast->simplify(true);
  EXPECT_EQ(SCast->getConstant(), -1);
}

TEST_F(CanonExprs, MultiplicationRules) {
  CanonExpr *CE = make(I32, {{1, 0, 2}}, {{Temp["b"], 3}}, 4, 3, true);
  CE->setDefinedAtLevel(2);
  // Zero has one form: the denominator 3 returns to 1 and the level 2 to 0, besides the loss of
  // the terms.
  CE->multiplyNumeratorByConstant(0);
  EXPECT_EQ(CE->getDenominator(), 1);
  EXPECT_EQ(CE->getDefinedAtLevel(), 0u);
  EXPECT_TRUE(CE->isZero());

  // A factor may move below a cast or a division only where the value survives. For the i8 sext,
  // negating -128 wraps back to -128, while negating the widened value gives 128. For the zext, -1
  // x 1 becomes 2^32 - 1 instead of -1. Signed division truncates towards zero, so -(x/2) equals
  // (-x)/2. Unsigned division has no such symmetry.
  CanonExpr *S8 = ceu().createExtCanonExpr(I8, I32, true);
  S8->addIV(1, 0, 1);
  CanonExpr *S32 = ceu().createExtCanonExpr(I32, I64, true);
  S32->addIV(1, 0, 1);
  CanonExpr *Z = ceu().createExtCanonExpr(I32, I64, false);
  Z->addIV(1, 0, 1);
  CanonExpr *Udiv = make(I32, {{1, 0, 1}}, {}, 0, 2, false);
  CanonExpr *Sdiv = make(I32, {{1, 0, 1}}, {}, 0, 2, true);
  struct Case {
    const char *Name;
    CanonExpr *CE;
    int64_t C;
    bool Can;
  } Cases[] = {
      {"sext i8 by -1", S8, -1, false}, {"sext i32 by -1", S32, -1, true},
      {"zext by -1", Z, -1, false},     {"sext by 2", S32, 2, false},
      {"udiv by -1", Udiv, -1, false},  {"sdiv by -1", Sdiv, -1, true},
      {"udiv by 2", Udiv, 2, false},    {"sext by 1", S8, 1, true},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(C.CE->canMultiplyNumeratorByConstant(C.C), C.Can) << C.Name;

  // A 64-bit product that wraps to 0 drops only that term.
  CanonExpr *W = make(I64, {{1, 0, int64_t(1) << 62}}, {{Temp["n"], 3}}, 1);
  W->multiplyNumeratorByConstant(4);
  EXPECT_FALSE(W->hasIV(1));
  EXPECT_EQ(W->getBlobCoeff(Temp["n"]), 12);
  EXPECT_EQ(W->getConstant(), 4);
  W->verify();
}

TEST_F(CanonExprs, ConvertsToAStandAloneBlob) {
  unsigned B = Temp["b"];
  CanonExpr *CE = make(I32, {}, {{B, 2}}, 4);
  ASSERT_TRUE(CE->convertToStandAloneBlobOrConstant());
  ASSERT_TRUE(CE->isStandAloneBlob());
  EXPECT_EQ(scev(CE->getSingleBlobIndex()),
            SE->getAddExpr(SE->getMulExpr(SE->getConstant(I32, 2), scev(B)), SE->getConstant(I32, 4)));
  // ScalarEvolution has an unsigned division node but no signed one, so b/2 signed cannot be
  // written as a blob. The refusal must keep the denominator.
  CanonExpr *Signed = make(I32, {}, {{B, 1}}, 0, 2, true);
  EXPECT_FALSE(Signed->convertToStandAloneBlobOrConstant());
  EXPECT_EQ(Signed->getDenominator(), 2);
  CanonExpr *WithIV = make(I32, {{1, 0, 1}}, {}, 0);
  EXPECT_FALSE(WithIV->convertToStandAloneBlobOrConstant());
  // Division and cast both fold: 9/2 is 4 in i8, then 4 is widened to i32 and the source type
  // follows.
  CanonExpr *Const = ceu().createExtCanonExpr(I8, I32, false, 0, 9, 2, false);
  ASSERT_TRUE(Const->convertToStandAloneBlobOrConstant());
  EXPECT_TRUE(Const->isIntConstant());
  EXPECT_EQ(Const->getConstant(), 4);
  EXPECT_EQ(Const->getSrcType(), I32);
  // The extension goes around the whole sum. sext(b + 1) and sext(b) + 1 differ where the i32 sum
  // wraps: for b = 2^31 - 1 the first is -2^31 and the second 2^31.
  CanonExpr *Casted = make(I32, {}, {{B, 1}}, 1);
  ASSERT_TRUE(Casted->convertToCastedStandAloneBlobOrConstant(I64, true));
  EXPECT_EQ(Casted->getSrcType(), I64);
  EXPECT_EQ(scev(Casted->getSingleBlobIndex()),
            SE->getSignExtendExpr(SE->getAddExpr(scev(B), SE->getConstant(I32, 1)), I64));
}

TEST_F(CanonExprs, ReplacesTemps) {
  unsigned T = Temp["t"], U = Temp["u"];
  // t x i1 + t with t := 0 loses both terms.
  CanonExpr *CE = make(I32, {{1, T, 1}}, {{T, 1}}, 0);
  EXPECT_TRUE(CE->replaceTempBlobByConstant(T, 0, true));
  EXPECT_EQ(CE->getNumIVs(), 0u);
  EXPECT_FALSE(CE->hasBlob());
  EXPECT_TRUE(CE->isZero());
  // A blob holding the temp is rebuilt; the terms stay sorted and merged.
  unsigned TU = 0;
  HIRF->getBlobUtils().createAddBlob(scev(T), scev(U), true, &TU);
  // R is 3 x (t + u) x i2 + 2 x u + (t + u) + 1. With t := u the blob t + u becomes u + u, which
  // has another index than u. The terms 2 x u and 1 x (u + u) therefore stay apart and are not
  // folded into 4 x u.
  CanonExpr *R = make(I32, {{2, TU, 3}}, {{U, 2}, {TU, 1}}, 1);
  EXPECT_TRUE(R->replaceTempBlob(T, U));
  unsigned UU = HIRF->getBlobUtils().findBlob(SE->getAddExpr(scev(U), scev(U)));
  ASSERT_NE(UU, 0u);
  EXPECT_EQ(R->getIVBlobCoeff(2), UU);
  EXPECT_EQ(R->getBlobCoeff(UU), 1);
  EXPECT_EQ(R->getBlobCoeff(U), 2);
  R->verify();
  // After the first call no t is left, and finding nothing to replace is answered with false.
  EXPECT_FALSE(R->replaceTempBlob(T, U));
  // A replacement of another type cannot enter a blob: nothing changes.
  CanonExpr *Typed = make(I32, {}, {{TU, 1}}, 0);
  EXPECT_FALSE(Typed->replaceTempBlob(T, Temp["n"]));
  EXPECT_EQ(Typed->getBlobCoeff(TU), 1);
}

TEST_F(CanonExprs, ShiftsLevels) {
  CanonExpr *CE = make(I32, {{3, 0, 1}, {5, Temp["b"], 2}}, {}, 0);
  // IVs at level 3 and deeper move out by one level, so i3 becomes i2 and i5 becomes i4. The blob
  // factor must travel with its coefficient. promoteIVs(2) undoes the move.
  CE->demoteIVs(3);
  EXPECT_EQ(CE->getIVConstCoeff(2), 1);
  EXPECT_EQ(CE->getIVConstCoeff(4), 2);
  EXPECT_EQ(CE->getIVBlobCoeff(4), Temp["b"]);
  EXPECT_EQ(CE->getNumIVs(), 2u);
  CE->promoteIVs(2);
  EXPECT_EQ(CE->getIVConstCoeff(3), 1);
  EXPECT_EQ(CE->getIVConstCoeff(5), 2);
  EXPECT_FALSE(CE->hasIV(2));
  CE->setIVCoeff(9, 0, 4);
  // Shifting from level 10 lands on level 9, where 4 x i9 stands. That term is lost, and the count
  // must go from 3 back to 2.
  CE->demoteIVs(10);
  EXPECT_FALSE(CE->hasIV(9));
  EXPECT_EQ(CE->getNumIVs(), 2u);
  CE->verify();

  // i1 := i1 + 3 adds 3 x coefficient to the IV's blob term or constant.
  CanonExpr *S = make(I32, {{1, 0, 2}, {2, Temp["b"], 5}}, {}, 1);
  // 2 x (i1 + 3) adds 6 to the constant 1. 5 x b x (i2 - 1) adds -5 x b as a blob term, since the
  // IV's factor is not a constant. The IV coefficients stay as they are.
  S->shift(1, 3);
  S->shift(2, -1);
  EXPECT_EQ(S->getConstant(), 7);
  EXPECT_EQ(S->getBlobCoeff(Temp["b"]), -5);
  EXPECT_EQ(S->getIVConstCoeff(1), 2);
}

TEST_F(CanonExprs, ReplacesAnIVByAConstantModuloTheType) {
  CanonExpr *CE = make(I8, {{1, 0, 1}}, {}, 0);
  // -1 is kept in signed form and not as 255.
  CE->replaceIVByConstant(1, -1);
  EXPECT_EQ(CE->getConstant(), -1);
  CanonExpr *Big = make(I8, {{1, 0, 2}}, {}, 0);
  // 2 x 257 is 514, which is 2 modulo 256. Below, 256 is 0 in i8, so the c blob must vanish
  // together with its IV.
  Big->replaceIVByConstant(1, 257);
  EXPECT_EQ(Big->getConstant(), 2);
  CanonExpr *Zero = make(I8, {{1, Temp["c"], 2}}, {}, 0);
  Zero->replaceIVByConstant(1, 256);
  EXPECT_FALSE(Zero->hasBlob());
  EXPECT_EQ(Zero->getNumIVs(), 0u);
}

TEST_F(CanonExprs, AdditionRules) {
  unsigned B = Temp["b"];
  CanonExpr *HalfSigned = make(I32, {{1, 0, 1}}, {}, 1, 2, true);
  CanonExpr *ThirdSigned = make(I32, {}, {{B, 1}}, 0, 3, true);
  CanonExpr *HalfUnsigned = make(I32, {{1, 0, 1}}, {}, 1, 2, false);
  CanonExpr *Plain = make(I32, {}, {{B, 1}}, 2);
  CanonExpr *Zero = ceu().createCanonExpr(I32);
  CanonExpr *ZExt = ceu().createExtCanonExpr(I8, I32, false);
  ZExt->addIV(1, 0, 1);
  CanonExpr *Five64 = ceu().createCanonExpr(I64, 0, 5);
  CanonExpr *Huge64 = ceu().createCanonExpr(I64, 0, int64_t(1) << 40);
  CanonExpr *Big1 = make(I32, {{1, 0, 1}}, {}, 0, int64_t(1) << 40, false);
  CanonExpr *Big2 = make(I32, {{1, 0, 1}}, {}, 0, (int64_t(1) << 40) + 1, false);
  // Two quotients: 1/2 + 1/2 is 0, but (1 + 1)/2 is 1. A signed quotient plus a whole number: -1/2
  // + 1 is 1, but (-1 + 2)/2 is 0. For an unsigned quotient (x + 2)/2 does equal x/2 + 1 while the
  // numerator does not wrap, so that pair is allowed. Relaxed accepts a constant of another type
  // if its value fits: 5 fits i32, 2^40 does not.
  struct Case {
    const char *Name;
    CanonExpr *A, *B;
    bool Relaxed, Can;
  } Cases[] = {
      // Two quotients never merge: the truncating divisions would change.
      {"signed halves and thirds", HalfSigned, ThirdSigned, false, false},
      {"unsigned and signed", HalfUnsigned, ThirdSigned, false, false},
      {"signed quotient and plain", HalfSigned, Plain, false, false},
      {"plain and signed quotient", Plain, HalfSigned, false, false},
      {"unsigned quotient and plain", HalfUnsigned, Plain, false, true},
      {"plain and unsigned quotient", Plain, HalfUnsigned, false, true},
      {"zero always", HalfSigned, Zero, false, true},
      {"zext strict", Plain, ZExt, false, false},
      {"zext as addend relaxed", ZExt, Plain, false, false},
      {"64-bit 5 relaxed", Plain, Five64, true, true},
      {"64-bit 5 strict", Plain, Five64, false, false},
      {"64-bit 2^40 relaxed", Plain, Huge64, true, false},
      {"lcm overflow", Big1, Big2, false, false},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(CanonExprUtils::canAdd(C.A, C.B, C.Relaxed), C.Can) << C.Name;

  // The two numbers are coprime, so their lcm is about 2^80. 0 reports the overflow, since no lcm
  // of positive numbers is 0.
  EXPECT_EQ(CanonExprUtils::lcm(int64_t(1) << 40, (int64_t(1) << 40) + 1), 0);
  EXPECT_EQ(CanonExprUtils::lcm(4, 6), 12);
  EXPECT_EQ(CanonExprUtils::gcd(12, 18), 6);

  // Plain + unsigned quotient: the plain side is brought onto the
  // denominator and takes the division kind.
  CanonExpr *Sum = CanonExprUtils::cloneAndAdd(Plain, HalfUnsigned);
  ASSERT_NE(Sum, nullptr);
  EXPECT_EQ(Sum->getDenominator(), 2);
  EXPECT_FALSE(Sum->isSignedDiv());
  EXPECT_EQ(Sum->getBlobCoeff(B), 2);
  EXPECT_EQ(Sum->getIVConstCoeff(1), 1);
  EXPECT_EQ(Sum->getConstant(), 5);

  // A refused subtraction leaves the subtrahend intact.
  CanonExpr *Copy = HalfSigned->clone();
  EXPECT_FALSE(CanonExprUtils::subtract(Plain, HalfSigned));
  EXPECT_TRUE(CanonExprUtils::areEqual(Copy, HalfSigned));
  // The same object is passed as both operands.
  CanonExpr *Diff = CanonExprUtils::cloneAndSubtract(Plain, Plain);
  ASSERT_NE(Diff, nullptr);
  EXPECT_TRUE(Diff->isZero());
}

TEST_F(CanonExprs, ReplacesAnIVByAnExpression) {
  unsigned B = Temp["b"];
  CanonExpr *BPlus3 = make(I32, {}, {{B, 1}}, 3);
  CanonExpr *A = make(I32, {{1, 0, 2}}, {}, 1);
  // 2 x (b + 3) + 1 is 2 x b + 7.
  ASSERT_TRUE(CanonExprUtils::replaceIVByCanonExpr(A, 1, BPlus3));
  EXPECT_EQ(A->getNumIVs(), 0u);
  EXPECT_EQ(A->getBlobCoeff(B), 2);
  EXPECT_EQ(A->getConstant(), 7);

  CanonExpr *Half = make(I32, {{1, 0, 1}}, {}, 1, 2, true);
  CanonExpr *JustB = make(I32, {}, {{B, 1}}, 0);
  // A replacement without a denominator goes straight into the numerator: (i1 + 1)/2 becomes (b +
  // 1)/2, and the kind of division is kept.
  ASSERT_TRUE(CanonExprUtils::replaceIVByCanonExpr(Half, 1, JustB));
  EXPECT_EQ(Half->getBlobCoeff(B), 1);
  EXPECT_EQ(Half->getConstant(), 1);
  EXPECT_EQ(Half->getDenominator(), 2);
  EXPECT_TRUE(Half->isSignedDiv());

  CanonExpr *Twice = make(I32, {{1, 0, 2}}, {}, 0);
  // The factor 2 may not be pulled into the signed quotient: with b = 0, 2 x ((b + 1)/2) is 0,
  // while (2 x b + 2)/2 is 1.
  CanonExpr *SignedHalfB = make(I32, {}, {{B, 1}}, 1, 2, true);
  CanonExpr *Before = Twice->clone();
  EXPECT_FALSE(CanonExprUtils::canReplaceIVByCanonExpr(Twice, 1, SignedHalfB));
  EXPECT_FALSE(CanonExprUtils::replaceIVByCanonExpr(Twice, 1, SignedHalfB));
  EXPECT_TRUE(CanonExprUtils::areEqual(Twice, Before));
  // An unsigned quotient is substituted as one blob.
  CanonExpr *UnsignedHalfB = make(I32, {}, {{B, 1}}, 1, 2, false);
  // This reuses Twice, which works only because the refusal above left it at 2 x i1.
  ASSERT_TRUE(CanonExprUtils::replaceIVByCanonExpr(Twice, 1, UnsignedHalfB));
  EXPECT_EQ(Twice->numBlobs(), 1u);
  EXPECT_EQ(Twice->blob_begin()->Coeff, 2);
}

TEST_F(CanonExprs, ReplacesAStandAloneBlob) {
  unsigned B = Temp["b"], T = Temp["t"];
  CanonExpr *A = make(I32, {{1, 0, 1}}, {{B, 3}}, 0, 2, false);
  CanonExpr *R = make(I32, {{2, 0, 1}}, {{T, 1}}, 1);
  ASSERT_TRUE(CanonExprUtils::replaceStandAloneBlobByCanonExpr(A, B, R));
  // (i1 + 3 x b)/2 with b := i2 + t + 1 is (i1 + 3 x i2 + 3 x t + 3)/2.
  EXPECT_EQ(A->getDenominator(), 2);
  EXPECT_EQ(A->getIVConstCoeff(2), 3);
  EXPECT_EQ(A->getBlobCoeff(T), 3);
  EXPECT_EQ(A->getConstant(), 3);
  EXPECT_EQ(A->getBlobCoeff(B), 0);
  // A blob that also sits in an IV factor cannot be replaced.
  CanonExpr *Factor = make(I32, {{1, B, 1}}, {{B, 1}}, 0);
  EXPECT_FALSE(CanonExprUtils::canReplaceStandAloneBlobByCanonExpr(Factor, B, R));
}

TEST_F(CanonExprs, EqualityAndOrder) {
  unsigned B = Temp["b"];
  CanonExpr *OneIV = make(I32, {{1, 0, 1}}, {}, 0);
  CanonExpr *TwoIVs = make(I32, {{1, 0, 1}, {2, 0, 1}}, {}, 0);
  CanonExpr *Level3 = make(I32, {{1, 0, 1}}, {{B, 1}}, 0);
  // Level3 and Level10 have the same terms and differ only in their definition level.
  Level3->setDefinedAtLevel(3);
  CanonExpr *Level10 = Level3->clone();
  Level10->setDefinedAtLevel(NonLinearLevel);
  // This overload answers "goes before", as a sort needs: fewer IVs come first, then the deeper
  // definition level, and an expression never goes before itself.
  EXPECT_TRUE(CanonExprUtils::compare(OneIV, TwoIVs));
  EXPECT_FALSE(CanonExprUtils::compare(TwoIVs, OneIV));
  EXPECT_TRUE(CanonExprUtils::compare(Level10, Level3));
  EXPECT_FALSE(CanonExprUtils::compare(Level3, Level10));
  EXPECT_FALSE(CanonExprUtils::compare(OneIV, OneIV));
  EXPECT_FALSE(CanonExprUtils::areEqual(Level3, Level10));
  // The last flag leaves the definition level out of the comparison. The one before it, used
  // below, leaves out the type.
  EXPECT_TRUE(CanonExprUtils::areEqual(Level3, Level10, false, true));
  CanonExpr *Wide = make(I64, {{1, 0, 1}}, {}, 0);
  EXPECT_FALSE(CanonExprUtils::areEqual(OneIV, Wide));
  EXPECT_TRUE(CanonExprUtils::areEqual(OneIV, Wide, true));
  // The overload for types is a three-way comparison with a signed result, ordered here by width.
  EXPECT_LT(CanonExprUtils::compare(I8, I32), 0);
  EXPECT_GT(CanonExprUtils::compare(I64, I32), 0);
  EXPECT_EQ(CanonExprUtils::compare(I32, I32), 0);
  // Recursive structures terminate.
  StructType *S1 = StructType::create(F->getContext(), "s1");
  StructType *S2 = StructType::create(F->getContext(), "s2");
  // Both bodies are alike, so the order has to come from something else that tells the two types
  // apart. It must also be antisymmetric, or sorting by it would be inconsistent.
  S1->setBody({PointerType::get(F->getContext(), 0), I32});
  S2->setBody({PointerType::get(F->getContext(), 0), I32});
  EXPECT_NE(CanonExprUtils::compare(S1, S2), 0);
  EXPECT_EQ(CanonExprUtils::compare(S1, S2), -CanonExprUtils::compare(S2, S1));
}

TEST_F(CanonExprs, ConstantDistances) {
  unsigned B = Temp["b"];
  // The distance must be the same for every i1. 9 - 3 = 6 is a multiple of the denominator, so the
  // distance is 3. With 8 - 3 = 5 it varies: i1 = 0 gives 4 - 1 = 3, i1 = 1 gives 4 - 2 = 2.
  struct Case {
    const char *Name;
    CanonExpr *A, *B;
    bool Ok;
    int64_t Distance;
  } Cases[] = {
      {"(i1+9)/2 - (i1+3)/2", make(I32, {{1, 0, 1}}, {}, 9, 2), make(I32, {{1, 0, 1}}, {}, 3, 2),
       true, 3},
      {"(i1+8)/2 - (i1+3)/2", make(I32, {{1, 0, 1}}, {}, 8, 2), make(I32, {{1, 0, 1}}, {}, 3, 2),
       false, 0},
      {"different IVs", make(I32, {{1, 0, 1}}, {}, 9), make(I32, {{1, 0, 2}}, {}, 3), false, 0},
      {"INT64 overflow", make(I64, {}, {}, INT64_MAX), make(I64, {}, {}, -1), false, 0},
  };
  for (const Case &C : Cases) {
    int64_t D = 0;
    EXPECT_EQ(CanonExprUtils::getConstDistance(C.A, C.B, &D), C.Ok) << C.Name;
    if (C.Ok) {
      EXPECT_EQ(D, C.Distance) << C.Name;
    }
  }
  // The distance is the difference divided by the IV factor times the step, and it must divide
  // evenly. 4/(2 x 1) is 2, and 3/2 is refused. In the blob case 8 x b - 4 x b over 2 x b x 2 is
  // 1, because b cancels.
  struct IterCase {
    const char *Name;
    CanonExpr *A, *B;
    int64_t Step;
    bool Ok;
    int64_t Distance;
  } Iters[] = {
      {"2i1+7 vs 2i1+3", make(I32, {{1, 0, 2}}, {}, 7), make(I32, {{1, 0, 2}}, {}, 3), 1, true, 2},
      {"2i1+6 vs 2i1+3", make(I32, {{1, 0, 2}}, {}, 6), make(I32, {{1, 0, 2}}, {}, 3), 1, false, 0},
      {"blob factor", make(I32, {{1, B, 2}}, {{B, 8}}, 1), make(I32, {{1, B, 2}}, {{B, 4}}, 1), 2,
       true, 1},
      {"no IV", make(I32, {}, {{B, 1}}, 1), make(I32, {}, {{B, 1}}, 1), 1, true, 0},
  };
  for (const IterCase &C : Iters) {
    int64_t D = 0;
    // The clones catch a query that changes its operands on the way to the answer.
    CanonExpr *A0 = C.A->clone(), *B0 = C.B->clone();
    EXPECT_EQ(CanonExprUtils::getConstIterationDistance(C.A, C.B, 1, C.Step, &D), C.Ok) << C.Name;
    if (C.Ok) {
      EXPECT_EQ(D, C.Distance) << C.Name;
    }
    EXPECT_TRUE(CanonExprUtils::areEqual(A0, C.A)) << C.Name;
    EXPECT_TRUE(CanonExprUtils::areEqual(B0, C.B)) << C.Name;
  }
}

TEST_F(CanonExprs, QueriesAndBlobCollection) {
  unsigned B = Temp["b"], T = Temp["t"];
  unsigned TB = 0;
  HIRF->getBlobUtils().createMulBlob(scev(T), scev(B), true, &TB);
  // CE is (t x b) x i2 + b, so b occurs alone and again inside the product blob.
  CanonExpr *CE = make(I32, {{2, TB, 1}}, {{B, 1}}, 0);
  SmallVector<unsigned, 4> Blobs, Temps;
  CE->collectBlobIndices(Blobs);
  EXPECT_EQ(Blobs, (SmallVector<unsigned, 4>{std::min(B, TB), std::max(B, TB)}));
  // Products are taken apart into their temps, and b is reported once although it occurs twice.
  // Both lists come back in ascending index order.
  CE->collectTempBlobIndices(Temps);
  EXPECT_EQ(Temps, (SmallVector<unsigned, 4>{std::min(B, T), std::max(B, T)}));
  EXPECT_TRUE(CE->containsTempBlob(T));
  EXPECT_FALSE(CE->containsTempBlob(Temp["u"]));
  // Being a blob term is not enough: b also sits inside the product, so replacing the term alone
  // would miss a use.
  EXPECT_FALSE(CE->containsStandAloneBlob(B));
  CanonExpr *Alone = make(I32, {{1, 0, 1}}, {{B, 1}}, 4);
  EXPECT_TRUE(Alone->containsStandAloneBlob(B));
  // The i2 term varies in loop 2 and also across the outer loop 1, but not in loop 3 inside it.
  // With the flag, level 1 passes, there being no i1 term.
  EXPECT_TRUE(CE->isInvariantAtLevel(3));
  EXPECT_FALSE(CE->isInvariantAtLevel(2));
  EXPECT_FALSE(CE->isInvariantAtLevel(1));
  EXPECT_TRUE(CE->isInvariantAtLevel(1, true));
  CE->setNonLinear();
  EXPECT_FALSE(CE->isInvariantAtLevel(3));

  CanonExpr *Self = ceu().createSelfBlobCanonExpr(F->getArg(0), 3);
  EXPECT_TRUE(Self->isSelfBlob());
  EXPECT_TRUE(Self->isUnitaryBlob());
  EXPECT_EQ(Self->getDefinedAtLevel(), NonLinearLevel);
  CanonExpr *IV = make(I32, {{4, 0, 1}}, {}, 0);
  unsigned L = 0;
  EXPECT_TRUE(IV->isStandAloneIV(false, &L));
  EXPECT_EQ(L, 4u);
  CanonExpr *Undef = ceu().createConstStandAloneBlobCanonExpr(UndefValue::get(I32));
  EXPECT_TRUE(Undef->isStandAloneUndefBlob());
  EXPECT_TRUE(Undef->containsUndef());
  CanonExpr *Null = ceu().createCanonExpr(PointerType::get(F->getContext(), 0));
  EXPECT_TRUE(Null->isNull());
  // 2 x i1 + (t x b) x i2 + b + 7, with the constant: 1 (coefficient) +
  // 1 (product blob) + 1 (join) + 1 (join blobs) + 1 (constant).
  CanonExpr *Ops = make(I32, {{1, 0, 2}, {2, TB, 1}}, {{B, 1}}, 7);
  EXPECT_EQ(Ops->getNumOperations(), 5u);
}

TEST_F(CanonExprs, TheFactoryFreesWhatItOwns) {
  size_t Before = ceu().getNumCanonExprs();
  CanonExpr *A = make(I32, {{1, 0, 1}}, {}, 0);
  {
    // The smart pointer hands the clone back to the factory at the end of the scope, so the count
    // falls by one without an explicit destroy.
    CanonExprPtr Owned(A->clone());
    EXPECT_EQ(ceu().getNumCanonExprs(), Before + 2);
  }
  EXPECT_EQ(ceu().getNumCanonExprs(), Before + 1);
  ceu().destroy(A);
  EXPECT_EQ(ceu().getNumCanonExprs(), Before);
  // Whatever is left is freed with the framework (checked under ASan).
  make(I32, {{1, Temp["b"], 1}}, {{Temp["t"], 1}}, 0);
}

} // namespace
