// The blob table and the blob utilities over a parsed function with a real
// scalar evolution: numbering, find-or-insert, the temp map, created blobs,
// range bounds, temp replacement, classification and operation counts.
#include "BlobUtils.h"
#include "LoopOptTestSupport.h"
#include "framework/HIRFramework.h"
#include "framework/HIRScalarSymbaseAssignment.h"

#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// Renders a value through its own stream operator; the tests use it to name the failing case when
// a table-driven expectation does not hold.
template <typename T> std::string str(const T &X) {
  std::string S;
  raw_string_ostream OS(S);
  OS << X;
  return S;
}

// The masks set the ranges that the bound tests rely on: small lies in [0, 100], big in [0,
// 100000], and w in [0, 40005], so neg lies in [-40000, 5]. The phis differ in how often 7
// arrives: two of three edges for p3, one of three for p, and the sole edge for two. Changing a
// mask or an incoming value changes expected results further down.
const char *BlobIR = R"(
@g = global i32 0
@cg = constant [4 x i32] [i32 1, i32 2, i32 3, i32 4]

define void @f(i32 %t, i32 %u, i32 %v, i1 %c1, i1 %c2) {
entry:
  %small = and i32 %t, 100
  %big = and i32 %t, 100000
  %w = and i32 %u, 40005
  %neg = sub i32 %w, 40000
  %q4 = udiv i32 %t, 4
  %qb = udiv i32 %t, %u
  %q0 = udiv i32 %t, 0
  %x = sext i32 %t to i64
  br i1 %c1, label %a, label %j
a:
  br i1 %c2, label %j, label %b
b:
  br label %j
j:
  %p3 = phi i32 [ 7, %entry ], [ 7, %a ], [ %t, %b ]
  ret void
}

define void @phis(i32 %t, i32 %u, i1 %c1, i1 %c2) {
entry:
  br i1 %c1, label %a, label %j
a:
  br i1 %c2, label %j, label %b
b:
  br label %j
j:
  %p = phi i32 [ 7, %entry ], [ %t, %a ], [ %u, %b ]
  br label %k
k:
  %two = phi i32 [ 7, %j ]
  ret void
}
)";

// Gives each test its own parsed module and framework over function f, so blob numbering starts
// afresh and no test depends on blobs that another one inserted.
class BlobTable : public ::testing::Test {
protected:
  // A failed parse is a fatal failure here, and googletest then skips the test body, so the tests
  // can use F, SE and HIRF without checking them.
  void SetUp() override {
    ASSERT_TRUE(AM.ok());
    F = &AM.fn("f");
    SE = &AM.get<ScalarEvolutionAnalysis>("f");
    HIRF = std::make_unique<HIRFramework>(*F, *SE);
  }
  // Looks through the arguments first and then the instructions of f alone; values of phis are not
  // found. An unknown name records a non-fatal failure and returns null, so the caller carries on
  // with a null value.
  Value *val(StringRef Name) {
    for (Argument &A : F->args())
      if (A.getName() == Name)
        return &A;
    for (Instruction &I : instructions(*F))
      if (I.getName() == Name)
        return &I;
    ADD_FAILURE() << Name.str();
    return nullptr;
  }
  // Wraps the value as an opaque leaf, even where scalar evolution could express it through its
  // operands. Scalar evolution uniques its expressions, so repeated calls for one name give the
  // same pointer and the tests may compare pointers.
  const SCEV *unknown(StringRef Name) { return SE->getUnknown(val(Name)); }
  // Unlike unknown(), this lets scalar evolution analyse the definition, so q4 becomes a division
  // expression and neg a sum with a usable range.
  const SCEV *scev(StringRef Name) { return SE->getSCEV(val(Name)); }
  HIRBlobTable &table() { return HIRF->getBlobTable(); }
  BlobUtils &bu() { return HIRF->getBlobUtils(); }

  // Declared before HIRF so that it is destroyed after it: the framework is built from references
  // to a function and an analysis that come from this module.
  zemyx_test::AnalysedModule AM{BlobIR};
  Function *F = nullptr;
  ScalarEvolution *SE = nullptr;
  std::unique_ptr<HIRFramework> HIRF;
};

// Index 0 is kept free to mean "not found", which is why valid indices begin at 1 and why a failed
// lookup can be told from the first blob.
TEST_F(BlobTable, NumbersFromOneAndFindsEachBlobOnce) {
  EXPECT_FALSE(table().isBlobIndexValid(0));
  EXPECT_FALSE(table().isBlobIndexValid(1));
  unsigned T = table().findOrInsertBlob(unknown("t"), 3);
  EXPECT_EQ(T, 1u);
  EXPECT_TRUE(table().isBlobIndexValid(1));
  EXPECT_FALSE(table().isBlobIndexValid(2));
  EXPECT_EQ(table().findOrInsertBlob(unknown("t"), 3), T);
  EXPECT_EQ(table().getNumBlobs(), 1u);
  EXPECT_EQ(table().getBlob(T), unknown("t"));
  EXPECT_EQ(table().findBlob(unknown("u")), 0u);
  EXPECT_EQ(table().findTempBlobSymbase(unknown("t")), 3u);
  EXPECT_EQ(table().findTempBlobSymbase(unknown("u")), 0u);

  // A second SCEV under a recorded symbase gets its own entry; the temp map
  // keeps the first.
  unsigned Other = table().findOrInsertBlob(unknown("u"), 3);
  EXPECT_EQ(Other, 2u);
  EXPECT_EQ(table().findTempBlobIndex(3), T);
  EXPECT_EQ(table().findTempBlobIndex(4), 0u);
  // Symbases 1 and 2 are never temps.
  table().findOrInsertBlob(unknown("v"), 2);
  EXPECT_EQ(table().findTempBlobIndex(2), 0u);

  // With t at index 1 and u at index 2, the list u, small, t maps to 2, 0, 1: the result keeps the
  // input order, and a blob that was not inserted leaves a 0 in its place instead of being
  // dropped.
  SmallVector<const SCEV *, 3> Blobs = {unknown("u"), unknown("small"), unknown("t")};
  SmallVector<unsigned, 3> Indices;
  table().mapBlobsToIndices(Blobs, Indices);
  EXPECT_EQ(Indices, (SmallVector<unsigned, 3>{2, 0, 1}));
}

// Swaps the expression stored under an index. Whoever holds the index then sees the new blob,
// while a lookup by the old expression fails.
TEST_F(BlobTable, ReKeyingKeepsTheIndex) {
  unsigned T = table().findOrInsertBlob(unknown("t"), 3);
  // With the fourth argument true the call returns the symbase, here 3, and not the index; the
  // last argument is the expression that takes the place of t.
  EXPECT_EQ(table().findOrInsertBlobImpl(unknown("t"), 0, false, true, unknown("u")), 3u);
  EXPECT_EQ(table().getBlob(T), unknown("u"));
  EXPECT_EQ(table().findBlob(unknown("u")), T);
  EXPECT_EQ(table().findBlob(unknown("t")), 0u);
  // v is absent and the third argument is false, so the result is 0 even though a symbase of 5 is
  // passed.
  EXPECT_EQ(table().findOrInsertBlobImpl(unknown("v"), 5, false, false, nullptr), 0u);
}

// Checks which symbase a created blob receives: 1 if it folds to a constant, as 3 x 4 = 12 does,
// and 0 if it stays an expression, as t + u does.
TEST_F(BlobTable, CreatedBlobsTakeTheConstantOrExpressionSymbase) {
  Type *I32 = Type::getInt32Ty(F->getContext());
  unsigned I3 = 0, I4 = 0, Prod = 0, Sum = 0;
  const SCEV *C3 = table().createBlob(3, I32, true, &I3);
  const SCEV *C4 = table().createBlob(4, I32, true, &I4);
  const SCEV *P = table().createMulBlob(C3, C4, true, &Prod);
  EXPECT_EQ(cast<SCEVConstant>(P)->getAPInt(), 12);
  EXPECT_EQ(table().getTempBlobSymbase(Prod), 1u);
  table().createAddBlob(unknown("t"), unknown("u"), true, &Sum);
  EXPECT_EQ(table().getTempBlobSymbase(Sum), 0u);
  // Without Insert the table is untouched.
  unsigned Before = table().getNumBlobs();
  table().createSMaxBlob(unknown("t"), unknown("v"), false, nullptr);
  EXPECT_EQ(table().getNumBlobs(), Before);
  // The index out-pointer may be null.
  table().createUMinBlob(unknown("t"), unknown("v"), true, nullptr);
  EXPECT_EQ(table().getNumBlobs(), Before + 1);

  Type *I64 = Type::getInt64Ty(F->getContext());
  // The flag chooses between sign and zero extension only when the cast widens; narrowing
  // truncates whatever the flag says, and a cast to the blob's own type returns the blob itself.
  EXPECT_TRUE(isa<SCEVSignExtendExpr>(table().createCastBlob(unknown("t"), true, I64, false, nullptr)));
  EXPECT_TRUE(isa<SCEVZeroExtendExpr>(table().createCastBlob(unknown("t"), false, I64, false, nullptr)));
  // x has to be the opaque leaf here. Its analysed form is the sign extension of t, and truncating
  // that to i32 would fold back to t and leave no truncation to check.
  EXPECT_TRUE(isa<SCEVTruncateExpr>(
      table().createCastBlob(unknown("x"), true, I32, false, nullptr)));
  EXPECT_EQ(table().createCastBlob(unknown("t"), true, I32, false, nullptr), unknown("t"));
}

// The return value and the bound are separate results. For big the maximum of 100000 is too large
// for sixteen bits, so the call returns false yet still writes 100000; the minimum of neg, -40000,
// behaves the same way.
TEST_F(BlobTable, RangeBoundsFitInSixteenBits) {
  struct Case {
    const char *Value;
    bool Max;
    bool Known;
    int64_t Bound;
  } Cases[] = {
      {"small", true, true, 100},    {"big", true, false, 100000},
      {"small", false, true, 0},     {"neg", false, false, -40000},
      {"neg", true, true, 5},
  };
  for (const Case &C : Cases) {
    // A value that no case expects, so a call that leaves the output unwritten fails the
    // comparison below.
    int64_t V = 12345678;
    const SCEV *S = scev(C.Value);
    bool Known = C.Max ? table().getMaxBlobValue(S, V) : table().getMinBlobValue(S, V);
    EXPECT_EQ(Known, C.Known) << C.Value << (C.Max ? " max" : " min");
    EXPECT_EQ(V, C.Bound) << C.Value << (C.Max ? " max" : " min");
  }
  int64_t V = 99;
  EXPECT_FALSE(table().getMaxBlobValue(unknown("t"), V));
  EXPECT_FALSE(table().getMinBlobValue(unknown("t"), V));
  const SCEV *UMax = SE->getUMaxExpr(unknown("t"), unknown("u"));
  // Guards the premise of the next checks: as the signed range is full, the lower bound of 0
  // cannot have come from it.
  ASSERT_TRUE(SE->getSignedRange(UMax).isFullSet());
  EXPECT_TRUE(table().getMinBlobValue(UMax, V));
  EXPECT_EQ(V, 0);
  EXPECT_FALSE(table().getMaxBlobValue(UMax, V));
}

// A replacement has three outcomes: true with a nonzero index for a new blob, true with index 0
// and the value in K for a constant, and false with the original index when nothing was replaced.
TEST_F(BlobTable, ReplacesATempInsideABlob) {
  Type *I32 = Type::getInt32Ty(F->getContext());
  unsigned T = table().findOrInsertBlob(unknown("t"), 3);
  unsigned U = table().findOrInsertBlob(unknown("u"), 4);
  unsigned TU = 0;
  table().createMulBlob(unknown("t"), unknown("u"), true, &TU);
  // Starts at an index that is not in the table, so the checks on Out cannot pass on a leftover
  // initial value.
  unsigned Out = 77;
  int64_t K = 0;

  // t x u with t := 5 is the new blob 5 x u.
  ASSERT_TRUE(table().replaceTempBlobByConstant(TU, T, 5, Out, K));
  ASSERT_NE(Out, 0u);
  EXPECT_NE(Out, TU);
  EXPECT_EQ(table().getBlob(Out), SE->getMulExpr(SE->getConstant(I32, 5), unknown("u")));
  EXPECT_EQ(table().getTempBlobSymbase(Out), 0u);
  // t itself with t := 5 is the constant 5.
  ASSERT_TRUE(table().replaceTempBlobByConstant(T, T, 5, Out, K));
  // Index 0 is what tells the caller to read K. K alone would not do, since 0 is itself a possible
  // constant, as the t := 0 case shows.
  EXPECT_EQ(Out, 0u);
  EXPECT_EQ(K, 5);
  // A blob without the temp is unchanged.
  EXPECT_FALSE(table().replaceTempBlobByConstant(U, T, 5, Out, K));
  EXPECT_EQ(Out, U);
  // t x u with t := 0 folds to the constant 0.
  ASSERT_TRUE(table().replaceTempBlobByConstant(TU, T, 0, Out, K));
  EXPECT_EQ(Out, 0u);
  EXPECT_EQ(K, 0);
  // t x u with t := u is u x u.
  ASSERT_TRUE(table().replaceTempBlob(TU, T, unknown("u"), Out, K));
  EXPECT_EQ(table().getBlob(Out), SE->getMulExpr(unknown("u"), unknown("u")));
  // A replacement of another type cannot go inside a blob.
  EXPECT_FALSE(table().replaceTempBlob(TU, T, unknown("x"), Out, K));
  // x is i64 while the product is i32, so the call reports failure and hands back the index of the
  // untouched product.
  EXPECT_EQ(Out, TU);
}

// The expression is u x t + smax(v, 3) + t. The constant is not a temp and t occurs twice, so
// three temps are expected.
TEST_F(BlobTable, CollectsTempsInTraversalOrder) {
  const SCEV *S = SE->getAddExpr(
      SE->getMulExpr(unknown("u"), unknown("t")),
      SE->getSMaxExpr(unknown("v"), SE->getConstant(Type::getInt32Ty(F->getContext()), 3)));
  SmallVector<const SCEV *, 4> Temps;
  table().collectTempBlobs(SE->getAddExpr(S, unknown("t")), Temps);
  // Equal pointers are adjacent only after sorting, which the duplicate search below needs; a copy
  // is sorted and Temps keeps its order.
  SmallVector<const SCEV *, 4> Sorted(Temps);
  EXPECT_EQ(Temps.size(), 3u);
  llvm::sort(Sorted);
  EXPECT_TRUE(std::adjacent_find(Sorted.begin(), Sorted.end()) == Sorted.end());
  EXPECT_TRUE(table().contains(S, unknown("v")));
  EXPECT_TRUE(table().contains(S, S));
  EXPECT_FALSE(table().contains(unknown("t"), unknown("u")));
}

// A temp index can be made from a symbase alone only if a source supplies the scalar for it. Here
// symbase 7 stands for u and any other symbase has no scalar, so 8 yields 0.
TEST_F(BlobTable, FindOrInsertTempNeedsABaseScalar) {
  struct Source : HIRBaseScalarSource {
    Value *V;
    explicit Source(Value *V) : V(V) {}
    Value *getBaseScalar(unsigned Symbase) const override { return Symbase == 7 ? V : nullptr; }
  } Bases(val("u"));
  // A second framework with a blob table of its own. Bases is declared first and so outlives the
  // framework that is given its address.
  HIRFramework WithBases(*F, *SE, &Bases);
  HIRBlobTable &Table = WithBases.getBlobTable();
  EXPECT_EQ(Table.findOrInsertTempBlobIndex(8), 0u);
  unsigned I = Table.findOrInsertTempBlobIndex(7);
  EXPECT_EQ(Table.getBlob(I), unknown("u"));
  EXPECT_EQ(Table.findOrInsertTempBlobIndex(7), I);
  // The fixture's framework was built without a source, so the symbase that worked above gives 0
  // here.
  EXPECT_EQ(table().findOrInsertTempBlobIndex(7), 0u);
}

// LLVM classes globals, functions and constant expressions as constants too, so a plain type test
// would not separate them from literals; the last four cases pin down that they count as
// non-constant, like an argument.
TEST(ScalarSymbaseConstants, GlobalsAndConstantExpressionsAreTemps) {
  zemyx_test::AnalysedModule AM(BlobIR);
  ASSERT_TRUE(AM.ok());
  LLVMContext &Ctx = AM.module().getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  GlobalVariable *G = AM.module().getGlobalVariable("g");
  Constant *Vec = ConstantVector::get({ConstantInt::get(I32, 1), ConstantInt::get(I32, 2)});
  struct Case {
    Value *V;
    bool IsConstant;
  } Cases[] = {
      {ConstantInt::get(I32, 4), true},
      {ConstantFP::get(Type::getFloatTy(Ctx), 1.5), true},
      {UndefValue::get(I32), true},
      {PoisonValue::get(I32), true},
      {ConstantPointerNull::get(PointerType::get(Ctx, 0)), true},
      {ConstantAggregateZero::get(FixedVectorType::get(I32, 4)), true},
      {Vec, true},
      {ConstantTokenNone::get(Ctx), true},
      {G, false},
      {&AM.fn("f"), false},
      {ConstantExpr::getPtrToInt(G, I32), false},
      {AM.fn("f").getArg(0), false},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(HIRScalarSymbaseAssignment::isConstant(C.V), C.IsConstant) << str(*C.V);
}

// Undef, metadata and the wide integer are all wrapped as opaque leaves like t, so the predicates
// must look at the wrapped value and not just at the kind of expression.
TEST_F(BlobTable, ClassifiesBlobs) {
  LLVMContext &Ctx = F->getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  const SCEV *Undef = SE->getUnknown(UndefValue::get(I32));
  // 2^100 does not fit the int64_t through which isConstantIntBlob reports its value, hence the
  // separate predicate for large integers.
  const SCEV *Big = SE->getUnknown(ConstantInt::get(Type::getInt128Ty(Ctx), APInt(128, 1) << 100));
  const SCEV *Md = SE->getUnknown(MetadataAsValue::get(Ctx, MDString::get(Ctx, "m")));
  const SCEV *Glob = SE->getUnknown(AM.module().getGlobalVariable("g"));
  const SCEV *ZExt = SE->getZeroExtendExpr(unknown("t"), Type::getInt64Ty(Ctx));
  EXPECT_TRUE(BlobUtils::isTempBlob(unknown("t")));
  EXPECT_TRUE(BlobUtils::isTempBlob(Glob));
  EXPECT_FALSE(BlobUtils::isTempBlob(Undef));
  EXPECT_FALSE(BlobUtils::isTempBlob(Md));
  EXPECT_TRUE(BlobUtils::isMetadataBlob(Md));
  EXPECT_TRUE(BlobUtils::isUndefBlob(Undef));
  EXPECT_TRUE(BlobUtils::isConstantLargeIntBlob(Big));
  EXPECT_FALSE(BlobUtils::isConstantIntBlob(Big));
  int64_t K = 0;
  EXPECT_TRUE(BlobUtils::isConstantIntBlob(SE->getConstant(I32, -9, true), &K));
  EXPECT_EQ(K, -9);
  EXPECT_TRUE(BlobUtils::isInstBlob(unknown("small")));
  EXPECT_TRUE(BlobUtils::isGuaranteedProperLinear(unknown("t")));
  EXPECT_FALSE(BlobUtils::isNestedBlob(unknown("t")));
  EXPECT_FALSE(BlobUtils::isNestedBlob(SE->getConstant(I32, 3)));
  EXPECT_TRUE(BlobUtils::isNestedBlob(ZExt));
  const SCEV *Op = nullptr;
  EXPECT_TRUE(BlobUtils::isZeroExtendBlob(ZExt, &Op));
  EXPECT_EQ(Op, unknown("t"));
  EXPECT_FALSE(BlobUtils::isSignExtendBlob(ZExt));
  EXPECT_TRUE(BlobUtils::containsUndef(SE->getAddExpr(unknown("t"), Undef)));
  EXPECT_FALSE(BlobUtils::containsUndef(ZExt));
  // A nonzero constant divisor rules out division by zero; the variable divisor u in qb does not,
  // and neither does a literal 0, which scalar evolution leaves as an unfolded division.
  EXPECT_FALSE(BlobUtils::mayContainUDivByZero(scev("q4")));
  EXPECT_TRUE(BlobUtils::mayContainUDivByZero(scev("qb")));
  EXPECT_TRUE(BlobUtils::mayContainUDivByZero(SE->getUDivExpr(unknown("t"), SE->getConstant(I32, 0))));
  EXPECT_EQ(BlobUtils::getTempOrUndefBlobValue(Undef), UndefValue::get(I32));
  EXPECT_EQ(BlobUtils::getTempBlobValue(Undef), nullptr);

  unsigned T = table().findOrInsertBlob(unknown("t"), 3);
  unsigned Z = table().findOrInsertBlob(ZExt, 0);
  // u itself is not inserted in this test, so the extension has an index but its operand has none
  // and the lookup gives 0. A blob that is not an extension, such as t, gives its own index.
  unsigned ZU = table().findOrInsertBlob(SE->getZeroExtendExpr(unknown("u"), Type::getInt64Ty(Ctx)), 0);
  EXPECT_EQ(bu().getUnderlyingExtBlobIndex(Z), T);
  EXPECT_EQ(bu().getUnderlyingExtBlobIndex(ZU), 0u);
  EXPECT_EQ(bu().getUnderlyingExtBlobIndex(T), T);
}

// An n-ary node counts as one operation fewer than its operands, so t + u + v is 2, and nested
// nodes add up: t / (u x v) is 1 + 1. A cast counts as 1 and a leaf as 0.
TEST_F(BlobTable, CountsOperations) {
  Type *I64 = Type::getInt64Ty(F->getContext());
  const SCEV *T = unknown("t"), *U = unknown("u"), *V = unknown("v");
  struct Case {
    const SCEV *S;
    unsigned Ops;
  } Cases[] = {
      {SE->getAddExpr(T, U, V), 2},
      {SE->getUDivExpr(T, SE->getMulExpr(U, V)), 2},
      {SE->getSignExtendExpr(T, I64), 1},
      {T, 0},
      {SE->getUMinExpr(T, U, /*Sequential=*/true), 1},
      {SE->getSMaxExpr(T, SE->getAddExpr(U, V)), 2},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(BlobUtils::getNumOperations(C.S, nullptr), C.Ops) << str(*C.S);
}

// A constant has to arrive on more than one edge to be picked: 7 wins in p3 with two of three
// edges, but not in p with one of three, nor in two, where it is the only incoming value. An
// argument is no phi and gives false.
TEST_F(BlobTable, MostProbableConstantOfAPhi) {
  int64_t K = 0;
  EXPECT_TRUE(BlobUtils::getTempBlobMostProbableConstValue(unknown("p3"), K));
  EXPECT_EQ(K, 7);
  // SE was computed for f, not for this function; that suffices because the phis are only wrapped
  // as leaves and not analysed.
  Function &G = AM.fn("phis");
  auto phi = [&](StringRef Name) -> Value * {
    for (Instruction &I : instructions(G))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  };
  EXPECT_FALSE(BlobUtils::getTempBlobMostProbableConstValue(SE->getUnknown(phi("p")), K));
  EXPECT_FALSE(BlobUtils::getTempBlobMostProbableConstValue(SE->getUnknown(phi("two")), K));
  EXPECT_FALSE(BlobUtils::getTempBlobMostProbableConstValue(unknown("t"), K));
}

TEST_F(BlobTable, ReplicatesConstantsAndNumbersGlobals) {
  LLVMContext &Ctx = F->getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  Constant *V = ConstantVector::get({ConstantInt::get(I32, 1), ConstantInt::get(I32, 2)});
  unsigned Index = 0;
  // The count is of whole copies, so <1, 2> repeated 3 times has six elements. LLVM uniques
  // constants, which makes the pointer comparison with Expected valid.
  const SCEV *R = bu().createReplicatedConstantBlob(V, 3, true, &Index);
  Constant *Expected = ConstantDataVector::get(Ctx, ArrayRef<uint32_t>{1, 2, 1, 2, 1, 2});
  EXPECT_EQ(cast<SCEVUnknown>(R)->getValue(), Expected);
  EXPECT_EQ(table().getTempBlobSymbase(Index), 1u);

  GlobalVariable *G = AM.module().getGlobalVariable("g");
  GlobalVariable *CG = AM.module().getGlobalVariable("cg");
  // Read before a global is inserted, because each new global takes the next free symbase: g gets
  // Max + 1 and cg Max + 2.
  unsigned Max = HIRF->getMaxSymbase();
  unsigned GI = 0, CI = 0, CI2 = 0;
  bu().createGlobalVarBlob(G, true, &GI);
  EXPECT_EQ(table().getTempBlobSymbase(GI), Max + 1);
  bu().createConstGlobalObjectBlob(CG, true, &CI);
  EXPECT_EQ(table().getTempBlobSymbase(CI), Max + 2);
  // Asking again for cg finds the existing entry and uses up no symbase, so the maximum stays at
  // Max + 2.
  bu().createConstGlobalObjectBlob(CG, true, &CI2);
  EXPECT_EQ(CI2, CI);
  EXPECT_EQ(HIRF->getMaxSymbase(), Max + 2);
}

} // namespace
