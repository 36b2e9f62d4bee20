//===- VPlanShapeCostTest.cpp - Vector shapes and the cost value ----------===//

#include "VPlanFixtures.h"

#include "Vectorizer/Analysis/VPInstructionCost.h"
#include "Vectorizer/VPlan/VPVectorShape.h"

#include "llvm/Support/InstructionCost.h"

#include <cmath>

using namespace llvm;
using namespace llvm::vpo;

namespace {

using VPlanShapes = VPlanTest;
using Shape = VPVectorShape;

// Both orders are joined because the result can depend on which shape comes first. In the non-SOA
// rows with equal constant strides, the first shape gives the kind and the stride, except that a
// first shape of Random with stride 1 becomes Strided. Strides 0 and 1 differ, so Uniform with
// UnitStride gives Random. Among the SOA pairs, only two SOAUnitStride shapes of the same stride
// keep their kind.
TEST_F(VPlanShapes, JoinsFollowTheFirstShapeOnEqualStrides) {
  VPValue *One = constant(1, I64);
  VPValue *Zero = constant(0, I64);
  VPValue *Eight = constant(8, I64);
  VPValue *Four = constant(4, I64);
  VPValue *WideOne = Ext.getVPConstant(ConstantInt::get(Type::getInt128Ty(Ctx), 1));
  // The low 64 bits of 2^64 + 1 are 1, so a comparison cut to 64 bits would mistake this stride
  // for One and answer Strided instead of Random.
  VPValue *Wrapped = Ext.getVPConstant(
      ConstantInt::get(Ctx, APInt(128, 1) + APInt(128, 1).shl(64)));
  // An external definition has no constant value, so the same pointer on both sides still does not
  // count as an equal stride.
  VPValue *NotAnInt = def("s", I64);
  struct Row {
    const char *What;
    Shape A, B;
    Shape Join, Swapped;
  } Rows[] = {
      {"undefined with periodic", {Shape::Undefined}, {Shape::Periodic, nullptr, 4},
       {Shape::Periodic}, {Shape::Periodic}},
      {"unit stride with strided", {Shape::UnitStride, One}, {Shape::Strided, One},
       {Shape::UnitStride, One}, {Shape::Strided, One}},
      {"uniform with unit stride", {Shape::Uniform, Zero}, {Shape::UnitStride, One},
       {Shape::Random}, {Shape::Random}},
      {"uniform with uniform", {Shape::Uniform, Zero}, {Shape::Uniform, Zero},
       {Shape::Uniform, Zero}, {Shape::Uniform, Zero}},
      {"random with a stride", {Shape::Random, One}, {Shape::UnitStride, One},
       {Shape::Strided, One}, {Shape::UnitStride, One}},
      {"SOA with uniform", {Shape::SOAUnitStride, Eight}, {Shape::Uniform, Zero},
       {Shape::Undefined}, {Shape::Undefined}},
      {"SOA strides differ", {Shape::SOAUnitStride, Eight}, {Shape::SOAUnitStride, Four},
       {Shape::SOARandom}, {Shape::SOARandom}},
      {"SOA strides equal", {Shape::SOAUnitStride, Eight}, {Shape::SOAUnitStride, Eight},
       {Shape::SOAUnitStride, Eight}, {Shape::SOAUnitStride, Eight}},
      {"two SOA strided", {Shape::SOAStrided, One}, {Shape::SOAStrided, One},
       {Shape::SOARandom}, {Shape::SOARandom}},
      {"converted counts as not SOA", {Shape::SOAConverted}, {Shape::Random},
       {Shape::Random}, {Shape::Random}},
      {"wide one equals one", {Shape::Strided, WideOne}, {Shape::Strided, One},
       {Shape::Strided, WideOne}, {Shape::Strided, One}},
      {"2^64 + 1 is no stride", {Shape::Strided, Wrapped}, {Shape::Strided, One},
       {Shape::Random}, {Shape::Random}},
      {"a stride that is no constant", {Shape::Strided, NotAnInt},
       {Shape::Strided, NotAnInt}, {Shape::Random}, {Shape::Random}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    EXPECT_TRUE(Shape::joinShapes(R.A, R.B) == R.Join);
    EXPECT_TRUE(Shape::joinShapes(R.B, R.A) == R.Swapped);
  }
}

// The relation is symmetric but not reflexive: two Random shapes without a stride, or two
// SOAStrided shapes of stride 1, do not have the same stride even though the two sides are
// identical.
TEST_F(VPlanShapes, SameStrideNeedsComparableConstantStrides) {
  VPValue *One = constant(1, I64);
  VPValue *MinusOne = constant(-1, I64);
  VPValue *WideOne = Ext.getVPConstant(ConstantInt::get(Type::getInt128Ty(Ctx), 1));
  struct Row {
    const char *What;
    Shape A, B;
    bool Same;
  } Rows[] = {
      {"two random", {Shape::Random}, {Shape::Random}, false},
      {"equal strides", {Shape::UnitStride, One}, {Shape::Strided, One}, true},
      {"i128 one and i64 one", {Shape::Strided, WideOne}, {Shape::Strided, One}, true},
      {"opposite strides", {Shape::UnitStride, One}, {Shape::UnitStride, MinusOne}, false},
      {"SOA and not", {Shape::SOAUnitStride, One}, {Shape::Strided, One}, false},
      {"SOA strided", {Shape::SOAStrided, One}, {Shape::SOAStrided, One}, false},
      {"two SOA unit strides", {Shape::SOAUnitStride, One}, {Shape::SOAUnitStride, One},
       true},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(Shape::shapesHaveSameStride(R.A, R.B), R.Same) << R.What;
    EXPECT_EQ(Shape::shapesHaveSameStride(R.B, R.A), R.Same) << R.What;
  }
  // Strides are signed, which is what keeps 1 and -1 apart in the opposite strides row.
  EXPECT_EQ(Shape(Shape::UnitStride, MinusOne).getConstantStride(), -1);
  EXPECT_TRUE(Shape().isUndefined());
  EXPECT_TRUE(Shape().isDivergent());
  EXPECT_FALSE(Shape(Shape::Uniform).isDivergent());
  // The checks below use the numeric values of the enum, so adding or reordering kinds means
  // updating these literals. Kind 7 is an SOA shape that is not strided.
  for (unsigned K = Shape::Uniform; K <= Shape::Undefined; ++K) {
    Shape S(static_cast<Shape::ShapeKind>(K));
    EXPECT_EQ(S.isSOAShape(), K >= 5 && K <= 7) << K;
    EXPECT_EQ(S.isAnyStrided(), K == 2 || K == 3 || K == 5 || K == 6) << K;
  }
}

using Cost = VPInstructionCost;

// Returns the fixed-point number, in which 64 stands for a cost of one. It reads the value
// whatever the state is, so the tests also use it on unknown and invalid costs.
int64_t raw(const Cost &C) { return C.getValue().getValue().getSExtValue(); }

// A cost is stored multiplied by 2^6, so 3 becomes 192 and 0.5 becomes 32. Fractions that are
// multiples of 1/64, such as 1.25 (raw 80), survive the round trip exactly.
TEST(VPlanCost, ValuesAreFixedPointWithSixFractionBits) {
  EXPECT_EQ(raw(Cost(3)), 192);
  EXPECT_TRUE(Cost(3) < Cost(4));
  EXPECT_TRUE(Cost(3).isValid());
  EXPECT_EQ(raw(Cost()), 0);
  EXPECT_EQ(raw(Cost(0.5f)), 32);
  EXPECT_EQ(raw(Cost(7u)), 448);
  EXPECT_EQ(raw(Cost(1ul << 20)), int64_t(1) << 26);
  EXPECT_EQ(raw(Cost(-2)), -128);
  EXPECT_EQ(Cost(1.25f).getFloatValue(), 1.25f);
  for (int V : {INT32_MAX, INT32_MIN})
    EXPECT_TRUE(Cost(V).isValid()) << V;
  // 2^57 times 64 is 2^63, one more than an int64_t can hold. One less gives 2^63 - 64, which
  // still fits.
  EXPECT_TRUE(Cost(1ul << 57).isInvalid());
  EXPECT_TRUE(Cost((1ul << 57) - 1).isValid());
  EXPECT_TRUE(Cost(std::nanf("")).isInvalid());
  EXPECT_TRUE(Cost(1e30f).isInvalid());
  for (float F : {INFINITY, -INFINITY, 0x1p57f, -0x1p58f})
    EXPECT_TRUE(Cost(F).isInvalid()) << F;
  // The range is not symmetric: -2^57 scales to exactly INT64_MIN and is valid, while +2^57 is
  // not.
  EXPECT_TRUE(Cost(-0x1p57f).isValid());
  EXPECT_EQ(raw(Cost(0x1p56f)), int64_t(1) << 62);
  Cost Quarter = Cost(1.0f) - Cost(0.75f);
  EXPECT_TRUE(Quarter.isValid());
  EXPECT_EQ(raw(Quarter), 16);
  EXPECT_TRUE(Cost(InstructionCost::getInvalid()).isInvalid());
  EXPECT_EQ(raw(Cost(InstructionCost(5))), 320);
}

// In these rows Invalid wins over Unknown and Unknown wins over Valid, on whichever side the
// operand stands.
TEST(VPlanCost, StatesCombineAsTheRulesSay) {
  Cost Valid(2), Unknown = Cost::getUnknown(), Invalid = Cost::getInvalid();
  struct Row {
    const char *What;
    Cost Result;
    Cost::CostState State;
  } Rows[] = {
      {"valid + invalid", Valid + Invalid, Cost::Invalid},
      {"invalid + valid", Invalid + Valid, Cost::Invalid},
      {"valid + unknown", Valid + Unknown, Cost::Unknown},
      {"unknown + valid", Unknown + Valid, Cost::Unknown},
      {"unknown - invalid", Unknown - Invalid, Cost::Invalid},
      {"invalid - unknown", Invalid - Unknown, Cost::Invalid},
      {"valid - unknown", Valid - Unknown, Cost::Unknown},
      {"valid * unknown", Valid * Unknown, Cost::Unknown},
      {"unknown / invalid", Unknown / Invalid, Cost::Invalid},
      {"valid / valid", Valid / Valid, Cost::Valid},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(R.Result.getState(), R.State) << R.What;
  // An invalid left operand keeps its value.
  Cost Left(9);
  Left += Invalid;
  EXPECT_EQ(raw(Left), 9 * 64);
  // Once a cost is invalid, adding a valid cost changes neither its value nor its state, so the
  // raw value stays 576.
  Left += Cost(1);
  EXPECT_EQ(raw(Left), 9 * 64);
  EXPECT_TRUE(Left.isInvalid());
}

TEST(VPlanCost, ArithmeticIsExactAndOverflowIsInvalid) {
  EXPECT_EQ(raw(Cost(3) + Cost(4)), 7 * 64);
  EXPECT_EQ(raw(Cost(3) - Cost(4)), -64);
  EXPECT_EQ(raw(Cost(3) * Cost(4)), 12 * 64);
  // A product has to be scaled back once: 32 * 32 is 1024, and 1024 / 64 is 16, or 0.25. A
  // quotient is scaled up first: 192 * 64 / 128 is 96, or 1.5.
  EXPECT_EQ(raw(Cost(0.5f) * Cost(0.5f)), 16);
  EXPECT_EQ(raw(Cost(3) / Cost(2)), 96);
  // 0.1 is no multiple of 1/64, so it is rounded when converted. Comparing with ten times the
  // rounded value shows that the additions bring in no further error.
  Cost Acc(0);
  for (int I = 0; I != 10; ++I)
    Acc += Cost(0.1f);
  EXPECT_EQ(raw(Acc), 10 * raw(Cost(0.1f)));
  // The raw value is 2^62, so doubling it gives 2^63 and just overflows.
  Cost Big(1ul << 56);
  ASSERT_TRUE(Big.isValid());
  EXPECT_TRUE((Big + Big).isInvalid());
  EXPECT_TRUE((Cost(-1) * Big - Big - Big).isInvalid());
  // A sum or difference that overflows keeps the left value, not a wrapped
  // one: comparisons still read it. The lowest raw value is reachable.
  Cost Up = Big;
  Up += Big;
  EXPECT_TRUE(Up.isInvalid());
  EXPECT_EQ(raw(Up), raw(Big));
  EXPECT_TRUE(Cost(0) < Up);
  // The raw factors -64 and 2^62 multiply to -2^68 before scaling back, which does not fit in 64
  // bits, yet the result -2^62 does and must be valid.
  Cost Down = Cost(-1) * Big;
  Down -= Big;
  ASSERT_TRUE(Down.isValid());
  EXPECT_EQ(Down.getRawValue(), INT64_MIN);
  Down -= Cost(1);
  EXPECT_TRUE(Down.isInvalid());
  EXPECT_EQ(raw(Down), INT64_MIN);
  EXPECT_TRUE((Big * Cost(2)).isInvalid());
  EXPECT_TRUE((Cost(1) / Cost(0)).isInvalid());
  EXPECT_TRUE((Cost(0) / Cost(0)).isInvalid());
  EXPECT_TRUE((Cost(0.5f) / (Cost(1) - Cost(1))).isInvalid());
  // The quotient is too small for six fraction bits and becomes zero, which is a valid cost,
  // unlike the result of a division by zero.
  EXPECT_TRUE((Cost(1) / Cost(1ul << 56) * Cost(0)).isValid());
}

// Costs of equal value but different state are ordered neither way, so >= holds in both
// directions. Code that must tell them apart has to ask for the state.
TEST(VPlanCost, ComparisonsLookAtValuesOnly) {
  Cost Valid(5), Unknown = Cost(5) + Cost::getUnknown();
  Cost SameValueInvalid = Cost(5);
  SameValueInvalid += Cost::getInvalid();
  for (const Cost &Other : {Unknown, SameValueInvalid}) {
    EXPECT_FALSE(Valid < Other);
    EXPECT_FALSE(Other < Valid);
    EXPECT_TRUE(Valid >= Other);
    EXPECT_TRUE(Other >= Valid);
  }
  EXPECT_FALSE(Cost(1) >= Cost(2));
  EXPECT_TRUE(Cost::getInvalid() < Cost(5));
  Cost Three = Cost(3) + Cost::getUnknown();
  EXPECT_TRUE(Three.isUnknown());
  EXPECT_EQ(raw(Three), 3 * 64);
  std::string S;
  raw_string_ostream OS(S);
  // Only a valid cost prints its number; the other two print the name of their state.
  OS << Cost(1.5f) << ' ' << Cost::getUnknown() << ' ' << Cost::getInvalid();
  EXPECT_EQ(S, "1.5 Unknown Invalid");
}

} // namespace
