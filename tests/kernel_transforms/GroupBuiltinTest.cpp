//===- GroupBuiltinTest.cpp - Identities of the work-group collectives ----===//
//
// The accumulator of every collective starts from its operation's identity:
// folding any value of the element type into it gives that value back. One
// table over collective × element type, each scalar and as an 8-lane vector
// (a splat of the scalar identity).
//
//===----------------------------------------------------------------------===//

#include "GroupBuiltinPass.h"
#include "ReflectionBuilders.h"
#include "builtin_names/NameMangleAPI.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <functional>

using namespace llvm;
using namespace reflection_builders;

namespace {

// One row supplies all that a test needs to declare a collective for an element type: Kind goes
// into the mangled name, MakeType gives the IR type, Name labels failures. MakeType takes the
// context because LLVM types belong to one, and each test creates its own.
struct ElementCase {
  TypePrimitiveEnum Kind;
  const char *Name;
  std::function<Type *(LLVMContext &)> MakeType;
  // IR integer types carry no sign (uchar and char are both i8), so the integer min and max checks
  // read it from here. Floating rows never have it read.
  bool Signed;
};

const ElementCase Elements[] = {
    {PRIMITIVE_UCHAR, "uchar", [](LLVMContext &C) { return Type::getInt8Ty(C); }, false},
    {PRIMITIVE_CHAR, "char", [](LLVMContext &C) { return Type::getInt8Ty(C); }, true},
    {PRIMITIVE_USHORT, "ushort", [](LLVMContext &C) { return Type::getInt16Ty(C); }, false},
    {PRIMITIVE_SHORT, "short", [](LLVMContext &C) { return Type::getInt16Ty(C); }, true},
    {PRIMITIVE_UINT, "uint", [](LLVMContext &C) { return Type::getInt32Ty(C); }, false},
    {PRIMITIVE_INT, "int", [](LLVMContext &C) { return Type::getInt32Ty(C); }, true},
    {PRIMITIVE_ULONG, "ulong", [](LLVMContext &C) { return Type::getInt64Ty(C); }, false},
    {PRIMITIVE_LONG, "long", [](LLVMContext &C) { return Type::getInt64Ty(C); }, true},
    {PRIMITIVE_HALF, "half", [](LLVMContext &C) { return Type::getHalfTy(C); }, true},
    {PRIMITIVE_FLOAT, "float", [](LLVMContext &C) { return Type::getFloatTy(C); }, true},
    {PRIMITIVE_DOUBLE, "double", [](LLVMContext &C) { return Type::getDoubleTy(C); }, true},
};

enum class Op { Add, Mul, Min, Max, And, Or, Xor, LogicalAnd, LogicalOr, LogicalXor };

struct CollectiveCase {
  const char *Name;
  Op Operation;
  // Set for operations with no floating form; the table test then skips the half, float and double
  // rows.
  bool IntegerOnly;
};

const CollectiveCase Collectives[] = {
    {"work_group_reduce_add", Op::Add, false},
    {"work_group_reduce_mul", Op::Mul, false},
    {"work_group_reduce_min", Op::Min, false},
    {"work_group_reduce_max", Op::Max, false},
    {"work_group_reduce_bitwise_and", Op::And, true},
    {"work_group_reduce_bitwise_or", Op::Or, true},
    {"work_group_reduce_bitwise_xor", Op::Xor, true},
    {"work_group_reduce_logical_and", Op::LogicalAnd, true},
    {"work_group_reduce_logical_or", Op::LogicalOr, true},
    {"work_group_reduce_logical_xor", Op::LogicalXor, true},
    {"work_group_scan_inclusive_add", Op::Add, false},
    {"work_group_scan_inclusive_mul", Op::Mul, false},
    {"work_group_scan_inclusive_min", Op::Min, false},
    {"work_group_scan_inclusive_max", Op::Max, false},
    {"work_group_scan_inclusive_bitwise_and", Op::And, true},
    {"work_group_scan_inclusive_bitwise_or", Op::Or, true},
    {"work_group_scan_inclusive_bitwise_xor", Op::Xor, true},
    {"work_group_scan_exclusive_add", Op::Add, false},
    {"work_group_scan_exclusive_mul", Op::Mul, false},
    {"work_group_scan_exclusive_min", Op::Min, false},
    {"work_group_scan_exclusive_max", Op::Max, false},
    {"work_group_scan_exclusive_bitwise_and", Op::And, true},
    {"work_group_scan_exclusive_bitwise_or", Op::Or, true},
    {"work_group_scan_exclusive_bitwise_xor", Op::Xor, true},
};

/// Values of every corner of an integer type.
std::vector<APInt> integerSamples(unsigned Bits) {
  // At 8 bits these are 0, 1, 0xFF, 0x80, 0x7F and 0x5A. The signed and unsigned extremes expose
  // an identity chosen for the wrong sign: 127 as the uchar minimum's identity would turn 255 into
  // 127. implicitTrunc allows the 64-bit pattern to be cut to narrower widths.
  return {APInt(Bits, 0),
          APInt(Bits, 1),
          APInt::getAllOnes(Bits),
          APInt::getSignedMinValue(Bits),
          APInt::getSignedMaxValue(Bits),
          APInt(Bits, 0x5A5A5A5A5A5A5A5Aull, /*isSigned=*/false, /*implicitTrunc=*/true)};
}

// The infinities matter for min and max: starting min from the largest finite value would lose
// +infinity. NaN and negative zero are left out because the fold need not return them bit for bit:
// minnum(+inf, NaN) is +inf, and +0 + -0 is +0. 1.5 and -3.25 are exact even in half.
std::vector<APFloat> floatSamples(const fltSemantics &S) {
  return {APFloat::getInf(S, true),      APFloat::getInf(S, false),
          APFloat::getLargest(S, true),  APFloat::getLargest(S, false),
          APFloat::getSmallest(S, true), APFloat(S, "1.5"),
          APFloat(S, "-3.25"),           APFloat::getZero(S, false)};
}

/// `Identity` folded with every sample gives the sample back.
void expectIdentity(Op Operation, const ElementCase &E, Constant *Identity) {
  // The constant's own kind picks the branch, not the table row.
  if (auto *floating = dyn_cast<ConstantFP>(Identity)) {
    APFloat id = floating->getValueAPF();
    for (const APFloat &x : floatSamples(id.getSemantics())) {
      // add and multiply change their object in place, so each sample starts from a fresh copy of
      // the identity.
      APFloat r = id;
      switch (Operation) {
      case Op::Add:
        r.add(x, APFloat::rmNearestTiesToEven);
        break;
      case Op::Mul:
        r.multiply(x, APFloat::rmNearestTiesToEven);
        break;
      case Op::Min:
        r = minnum(id, x);
        break;
      case Op::Max:
        r = maxnum(id, x);
        break;
      default:
        FAIL() << "no floating form";
      }
      // Bitwise equality also tells +0 from -0, which an ordinary floating comparison treats as
      // equal.
      EXPECT_TRUE(r.bitwiseIsEqual(x)) << E.Name;
    }
    return;
  }
  auto *integer = dyn_cast<ConstantInt>(Identity);
  // A fatal failure leaves only this function; the calling test carries on with its next check.
  ASSERT_NE(integer, nullptr) << E.Name;
  APInt id = integer->getValue();
  for (const APInt &x : integerSamples(id.getBitWidth())) {
    switch (Operation) {
    case Op::Add:
      EXPECT_EQ(id + x, x) << E.Name;
      break;
    case Op::Mul:
      EXPECT_EQ(id * x, x) << E.Name;
      break;
    case Op::Min:
      // APInt has no sign of its own, so the comparison must be chosen. For uchar, umin(255, 1) is
      // 1 as required, while smin would read 255 as -1 and keep it.
      EXPECT_EQ(E.Signed ? APIntOps::smin(id, x) : APIntOps::umin(id, x), x) << E.Name;
      break;
    case Op::Max:
      EXPECT_EQ(E.Signed ? APIntOps::smax(id, x) : APIntOps::umax(id, x), x) << E.Name;
      break;
    case Op::And:
      EXPECT_EQ(id & x, x) << E.Name;
      break;
    case Op::Or:
      EXPECT_EQ(id | x, x) << E.Name;
      break;
    case Op::Xor:
      EXPECT_EQ(id ^ x, x) << E.Name;
      break;
    case Op::LogicalAnd:
      // Logical operations compare truth values, not bits: with an identity of 1, the sample 0x5A
      // needs only to stay true.
      EXPECT_EQ(!id.isZero() && !x.isZero(), !x.isZero()) << E.Name;
      break;
    // Or and xor agree when one side is false, so one fold check serves both; the zero check below
    // pins that condition.
    case Op::LogicalOr:
    case Op::LogicalXor:
      EXPECT_EQ(!id.isZero() || !x.isZero(), !x.isZero()) << E.Name;
      EXPECT_TRUE(id.isZero()) << E.Name;
      break;
    }
  }
}

// Creates a bodiless, non-variadic function owned by M. LLVM renames a function whose name is
// already taken in the module, so callers sharing a module need distinct names for the mangled
// spelling to survive.
Function *declare(Module &M, const std::string &Name, Type *Result, ArrayRef<Type *> Params) {
  return Function::Create(FunctionType::get(Result, Params, false), GlobalValue::ExternalLinkage,
                          Name, M);
}

TEST(GroupBuiltinIdentity, EveryCollectiveOfEveryElementTypeScalarAndEightLanes) {
  LLVMContext context;
  Module M("identities", context);
  for (const CollectiveCase &C : Collectives)
    for (const ElementCase &E : Elements) {
      // Relies on the enum placing half, float and double at or after PRIMITIVE_HALF and every
      // integer kind before it.
      if (C.IntegerOnly && E.Kind >= PRIMITIVE_HALF)
        continue;
      SCOPED_TRACE(std::string(C.Name) + "(" + E.Name + ")");
      Type *element = E.MakeType(context);
      // The mangled name is what separates signed from unsigned here, as both declare the same IR
      // signature.
      Function *scalar = declare(M, NameMangleAPI::mangle(desc(C.Name, {prim(E.Kind)})),
                                 element, {element});
      Constant *identity = GroupBuiltinPass::getInitializationValue(scalar);
      ASSERT_EQ(identity->getType(), element);
      expectIdentity(C.Operation, E, identity);

      Type *vector = FixedVectorType::get(element, 8);
      Function *wide = declare(M, NameMangleAPI::mangle(desc(C.Name, {vec(prim(E.Kind), 8)})),
                               vector, {vector});
      Constant *splat = GroupBuiltinPass::getInitializationValue(wide);
      ASSERT_EQ(splat->getType(), vector);
      // getSplatValue gives null when lanes differ, and LLVM uniques constants within a context,
      // so pointer equality means equal values. The scalar was already folded against the samples,
      // so the lanes need no second fold.
      EXPECT_EQ(splat->getSplatValue(), identity);
    }
}

// all starts true, any false; a broadcast's accumulator (what a source
// outside the group leaves) starts at zero of its type.
TEST(GroupBuiltinIdentity, VotesAndBroadcasts) {
  LLVMContext context;
  Module M("identities", context);
  Type *i32 = Type::getInt32Ty(context);
  Type *i64 = Type::getInt64Ty(context);
  // The mangled names are written out by hand: 14 is the length of work_group_all and the final i
  // is the int parameter.
  Function *all = declare(M, "_Z14work_group_alli", i32, {i32});
  Function *any = declare(M, "_Z14work_group_anyi", i32, {i32});
  EXPECT_EQ(GroupBuiltinPass::getInitializationValue(all), ConstantInt::get(i32, 1));
  EXPECT_EQ(GroupBuiltinPass::getInitializationValue(any), ConstantInt::get(i32, 0));
  for (const ElementCase &E : Elements) {
    SCOPED_TRACE(E.Name);
    Type *element = E.MakeType(context);
    // The ulong in the mangled name matches the i64 index parameter.
    Function *broadcast = declare(
        M, NameMangleAPI::mangle(desc("work_group_broadcast", {prim(E.Kind), prim(PRIMITIVE_ULONG)})),
        element, {element, i64});
    Constant *identity = GroupBuiltinPass::getInitializationValue(broadcast);
    EXPECT_TRUE(identity->isNullValue());
    if (auto *floating = dyn_cast<ConstantFP>(identity)) {
      EXPECT_FALSE(floating->isNegative());
    }
  }
}

} // namespace
