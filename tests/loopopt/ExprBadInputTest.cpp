// Bad input to the expression and reference layer: invalid blob indices,
// INT64_MIN constants and denominators, wide integers, vector types and
// memory references without dimensions, base or sized element type. Each
// answers without a crash and without losing a value.
#include "DDRefUtils.h"
#include "LoopOptTestSupport.h"
#include "framework/HIRFramework.h"

#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/IR/Constants.h>

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

const char *BadIR = R"(
%opaque = type opaque
define void @f(i32 %t, <4 x i32> %v, ptr %p) {
  ret void
}
)";

class ExprBadInput : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(AM.ok());
    F = &AM.fn("f");
    HIRF = std::make_unique<HIRFramework>(*F, AM.get<ScalarEvolutionAnalysis>("f"));
    I32 = Type::getInt32Ty(F->getContext());
    I64 = Type::getInt64Ty(F->getContext());
  }
  CanonExprUtils &ceu() { return HIRF->getCanonExprUtils(); }
  zemyx_test::AnalysedModule AM{BadIR};
  Function *F = nullptr;
  std::unique_ptr<HIRFramework> HIRF;
  Type *I32 = nullptr, *I64 = nullptr;
};

#ifdef NDEBUG
// Debug builds assert on these; release builds answer without reading past
// the table.
TEST_F(ExprBadInput, InvalidBlobIndicesReadNothing) {
  HIRBlobTable &Table = HIRF->getBlobTable();
  EXPECT_EQ(Table.getBlob(0), nullptr);
  EXPECT_EQ(Table.getBlob(1), nullptr);
  EXPECT_EQ(Table.getTempBlobSymbase(0), 0u);
  unsigned Out = 9;
  int64_t K = 0;
  EXPECT_FALSE(Table.replaceTempBlob(0, 1, nullptr, Out, K));
  EXPECT_EQ(Out, 0u);
  CanonExpr *CE = ceu().createCanonExpr(I32, 0, 3, 0);
  EXPECT_EQ(CE->getDenominator(), 1);
  CE->setDenominator(INT64_MIN);
  EXPECT_EQ(CE->getDenominator(), 1);
  EXPECT_FALSE(CE->replaceTempBlob(0, 5));
  EXPECT_FALSE(CE->multiplyByBlob(0));
  EXPECT_EQ(CE->getConstant(), 3);
}
#endif

TEST_F(ExprBadInput, Int64MinWrapsAsDocumented) {
  CanonExpr *Min = ceu().createCanonExpr(I64, 0, INT64_MIN);
  ASSERT_TRUE(Min->canMultiplyNumeratorByConstant(-1));
  Min->multiplyNumeratorByConstant(-1);
  EXPECT_EQ(Min->getConstant(), INT64_MIN);
  // A negative denominator of INT64_MIN + 1 flips a numerator of INT64_MIN.
  CanonExpr *Flip = ceu().createCanonExpr(I64, 0, INT64_MIN, INT64_MIN + 1, true);
  EXPECT_EQ(Flip->getDenominator(), INT64_MAX);
  EXPECT_EQ(Flip->getConstant(), INT64_MIN);
  CanonExpr *A = ceu().createCanonExpr(I64, 0, 1);
  A->addIV(1, 0, INT64_MIN);
  A->addIV(1, 0, INT64_MIN);
  EXPECT_FALSE(A->hasIV(1));
  EXPECT_EQ(A->getNumIVs(), 0u);
  // gcd and lcm of the extremes.
  EXPECT_EQ(CanonExprUtils::lcm(INT64_MAX, 2), 0);
  EXPECT_EQ(CanonExprUtils::gcd(INT64_MIN, 6), 2);
  CanonExpr *Q = ceu().createCanonExpr(I64, 0, 0, 4, true);
  Q->addIV(1, 0, INT64_MIN);
  Q->addIV(2, 0, 8);
  Q->simplify(true);
  EXPECT_EQ(Q->getDenominator(), 1);
  EXPECT_EQ(Q->getIVConstCoeff(1), INT64_MIN / 4);
  EXPECT_EQ(Q->getIVConstCoeff(2), 2);
}

TEST_F(ExprBadInput, WideIntegersAndVectors) {
  Type *I128 = Type::getInt128Ty(F->getContext());
  APInt Big = APInt::getSignedMaxValue(128);
  CanonExpr *Wide = ceu().createCanonExpr(I128, Big);
  ASSERT_TRUE(Wide->isStandAloneBlob());
  ConstantInt *CI = nullptr;
  EXPECT_TRUE(BlobUtils::isConstantLargeIntBlob(
      HIRF->getBlobUtils().getBlob(Wide->getSingleBlobIndex()), &CI));
  EXPECT_EQ(CI->getValue(), Big);
  RegDDRef *WideRef = HIRF->getDDRefUtils().createConstDDRef(ConstantInt::get(I128, Big));
  EXPECT_TRUE(WideRef->isConstant());
  EXPECT_FALSE(WideRef->getSingleCanonExpr()->isIntConstant());

  auto *V4 = FixedVectorType::get(I32, 4);
  CanonExpr *Splat = ceu().createCanonExpr(V4, 0, 7);
  int64_t K = 0;
  EXPECT_TRUE(Splat->isIntConstantSplat(&K));
  EXPECT_EQ(K, 7);
  EXPECT_FALSE(Splat->isIntConstant());
  Constant *C = nullptr;
  ASSERT_TRUE(Splat->isIntVectorConstant(&C));
  EXPECT_EQ(C, ConstantVector::getSplat(ElementCount::getFixed(4), ConstantInt::get(I32, 7)));
  // A vector expression multiplies only by a blob of its own type.
  unsigned T = 0, V = 0;
  HIRF->getBlobUtils().createBlob(F->getArg(0), 3, true, &T);
  HIRF->getBlobUtils().createBlob(F->getArg(1), 4, true, &V);
  CanonExpr *Vec = ceu().createStandAloneBlobCanonExpr(V, 0);
  EXPECT_FALSE(Vec->multiplyByBlob(T));
  EXPECT_TRUE(Vec->isStandAloneBlob());
  EXPECT_FALSE(Vec->convertToStandAloneBlobOrConstant());
  // Undef, poison and metadata are constants, never temps.
  for (Value *X : {static_cast<Value *>(UndefValue::get(I32)),
                   static_cast<Value *>(PoisonValue::get(I32)),
                   static_cast<Value *>(MetadataAsValue::get(F->getContext(),
                                                             MDString::get(F->getContext(), "m")))}) {
    CanonExpr *CE = ceu().createConstStandAloneBlobCanonExpr(X);
    EXPECT_FALSE(CE->isSelfBlob());
    SmallVector<unsigned, 2> Temps;
    CE->collectTempBlobIndices(Temps);
    EXPECT_TRUE(Temps.empty());
  }
}

TEST_F(ExprBadInput, OddMemoryReferences) {
  DDRefUtils &DDRU = HIRF->getDDRefUtils();
  unsigned P = 0;
  HIRF->getBlobUtils().createBlob(F->getArg(2), 5, true, &P);
  // No dimension.
  RegDDRef *Bare = DDRU.createMemRef(I32, P, 0, 20);
  EXPECT_EQ(Bare->getNumDimensions(), 0u);
  EXPECT_TRUE(DDRefUtils::areEqual(Bare, Bare->clone()));
  int64_t D = 1;
  EXPECT_TRUE(DDRefUtils::getConstByteDistance(Bare, Bare->clone(), &D));
  EXPECT_EQ(D, 0);
  // No base at all.
  RegDDRef *NoBase = DDRU.createRegDDRef(21);
  NoBase->addDimension(ceu().createCanonExpr(I64));
  EXPECT_EQ(NoBase->getBaseValue(), nullptr);
  EXPECT_EQ(NoBase->getDestType(), nullptr);
  EXPECT_FALSE(DDRefUtils::haveEqualBaseAndShape(NoBase, NoBase->clone(), false));
  // An unsized element type gives a zero stride.
  StructType *Opaque = StructType::getTypeByName(F->getContext(), "opaque");
  ASSERT_NE(Opaque, nullptr);
  RegDDRef *Unsized = DDRU.createMemRef(Opaque, P, 0, 22);
  Unsized->addDimension(ceu().createCanonExpr(I64, 0, 3));
  int64_t S = 9;
  EXPECT_TRUE(Unsized->hasConstDimensionStride(1, &S));
  EXPECT_EQ(S, 0);
  EXPECT_EQ(ceu().getTypeSizeInBytes(Opaque), 0u);
  // Removing a dimension that does not exist changes nothing (release).
#ifdef NDEBUG
  Unsized->removeDimension(4);
  EXPECT_EQ(Unsized->getNumDimensions(), 1u);
#endif
}

} // namespace
