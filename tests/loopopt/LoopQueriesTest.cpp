// Queries over loops built directly through the node and expression
// utilities: value ranges of expressions, wraparound, known predicates and
// byte strides, with a brute-force check that enumerates small nests.
#include "DDRefUtils.h"
#include "HIRLoopStatistics.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeUtilsOptions.h"
#include "HLRegion.h"
#include "LoopOptTestSupport.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRSSADeconstruction.h"
#include "framework/IRRegion.h"

#include <llvm/ADT/APInt.h>
#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Transforms/Utils/LCSSA.h>
#include <llvm/Transforms/Utils/LoopSimplify.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// n lies in [1, 100]; s in [-4, 95]; y is unknown.
const char *NestIR = R"(
declare i64 @get()

define void @f(ptr %A, i64 %y, i64 %x) {
entry:
  %n = call i64 @get(), !range !0
  %s = call i64 @get(), !range !1
  br label %next

next:
  ret void
}

!0 = !{i64 1, i64 101}
!1 = !{i64 -4, i64 96}
)";

/// One region over the entry block; every named value is a live-in temp.
struct Nest {
  Nest(zemyx_test::AnalysedModule &AM) : F(&AM.fn("f")) {
    FW = std::make_unique<HIRFramework>(*F, AM.get<ScalarEvolutionAnalysis>("f"));
    IRReg = std::make_unique<IRRegion>(&F->getEntryBlock(), nullptr, IRRegion::BBlockList{},
                                       IRRegion::BBlockList{}, ArrayRef<const Loop *>{},
                                       OptReport(), false, true);
    HNU = std::make_unique<HLNodeUtils>(*FW);
    Reg = HNU->createHLRegion(*IRReg);
    auto AddSelf = [&](Value *V) {
      RegDDRef *Ref = ddru().createSelfBlobRef(V);
      Self[V->getName().str()] = Ref;
      IRReg->addLiveInTemp(Ref->getSymbase(), V);
    };
    for (Argument &A : F->args())
      AddSelf(&A);
    for (Instruction &I : F->getEntryBlock())
      if (I.hasName())
        AddSelf(&I);
  }
  ~Nest() {
    HNU.reset();
    FW.reset();
  }
  DDRefUtils &ddru() { return FW->getDDRefUtils(); }
  CanonExprUtils &ceu() { return FW->getCanonExprUtils(); }
  Type *ty(unsigned Bits) { return Type::getIntNTy(F->getContext(), Bits); }
  unsigned blob(const char *Name) {
    return Self[Name]->getSingleCanonExpr()->getSingleBlobIndex();
  }
  CanonExpr *constant(int64_t V, unsigned Bits = 64) {
    return ceu().createCanonExpr(ty(Bits), 0, V);
  }
  /// Coeff x blob + Const of i64.
  CanonExpr *blobExpr(const char *Name, int64_t Coeff = 1, int64_t Const = 0) {
    CanonExpr *CE = constant(Const);
    CE->addBlob(blob(Name), Coeff);
    return CE;
  }
  RegDDRef *ref(CanonExpr *CE) {
    RegDDRef *R = ddru().createScalarRegDDRef(CE->isIntConstant() ? ConstantSymbase
                                                                  : GenericRvalSymbase,
                                              CE);
    R->makeConsistent({}, 0);
    return R;
  }
  /// DO i = Lower, Upper, Stride appended to Parent (the region when null).
  HLLoop *loop(HLNode *Parent, CanonExpr *Lower, CanonExpr *Upper, int64_t Stride = 1,
               bool NSW = true, HLIf *Ztt = nullptr) {
    HLLoop *L = HNU->createHLLoop(Ztt, ref(Lower), ref(Upper),
                                  ddru().createConstDDRef(Lower->getDestType(), Stride), 1);
    L->setNSW(NSW);
    HNU->insertAsLastChild(Parent ? Parent : Reg, L);
    return L;
  }
  HLLoop *loop(HLNode *Parent, int64_t Lower, int64_t Upper, int64_t Stride = 1,
               bool NSW = true) {
    return loop(Parent, constant(Lower), constant(Upper), Stride, NSW);
  }
  /// A position in Parent: a copy of 0 appended to it.
  HLInst *use(HLNode *Parent) {
    HLInst *I = HNU->createCopyInst(ddru().createConstDDRef(ty(64), 0), "u");
    HNU->insertAsLastChild(Parent, I);
    return I;
  }
  HLIf *guard(CmpInst::Predicate P, CanonExpr *L, CanonExpr *R) {
    return HNU->createHLIf(HLPredicate(P), ref(L), ref(R));
  }
  /// An expression of Src bits cast to Dest bits: sum of Coeffs[k] x i(k+1).
  CanonExpr *ivExpr(std::initializer_list<int64_t> Coeffs, int64_t Const = 0,
                    unsigned Src = 64, unsigned Dest = 64, bool SExt = false) {
    CanonExpr *CE = ceu().createExtCanonExpr(ty(Src), ty(Dest), SExt, 0, Const);
    unsigned Level = 1;
    for (int64_t C : Coeffs)
      CE->addIV(Level++, 0, C);
    return CE;
  }

  Function *F;
  std::unique_ptr<HIRFramework> FW;
  std::unique_ptr<IRRegion> IRReg;
  std::unique_ptr<HLNodeUtils> HNU;
  HLRegion *Reg = nullptr;
  std::map<std::string, RegDDRef *> Self;
};

class LoopQueries : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(AM.ok()); }
  zemyx_test::AnalysedModule AM{NestIR};
};

std::optional<int64_t> minOf(const CanonExpr *CE, const HLNode *N, bool Exact = false) {
  int64_t V;
  if (HLNodeUtils::getMinMaxValueImpl(CE, N, true, Exact, V))
    return V;
  return std::nullopt;
}
std::optional<int64_t> maxOf(const CanonExpr *CE, const HLNode *N, bool Exact = false) {
  int64_t V;
  if (HLNodeUtils::getMinMaxValueImpl(CE, N, false, Exact, V))
    return V;
  return std::nullopt;
}

TEST_F(LoopQueries, BoundsOfExpressionsInALoopOverARangedBlob) {
  Nest T(AM);
  // DO i1 = 0, n - 1 with n in [1, 100].
  HLLoop *L = T.loop(nullptr, T.constant(0), T.blobExpr("n", 1, -1));
  HLInst *At = T.use(L);
  CanonExpr *E = T.ivExpr({2}, 1);
  EXPECT_EQ(maxOf(E, At), 199);
  EXPECT_EQ(minOf(E, At), 1);
  EXPECT_TRUE(HLNodeUtils::isKnownPositive(E, At));
  EXPECT_FALSE(HLNodeUtils::isKnownNegative(E, At));
  // The upper bound of the normalised loop is at least 0 in its body.
  int64_t V;
  EXPECT_EQ(HLNodeUtils::getMinMaxBlobValue(T.blob("n"), At, V), HLNodeUtils::MinMaxBlobLower);
  EXPECT_EQ(V, 1);
  // Blob terms and exact queries.
  EXPECT_EQ(maxOf(T.blobExpr("n", -3, 2), At), -1);
  EXPECT_EQ(minOf(T.blobExpr("n", -3, 2), At), -298);
  EXPECT_EQ(minOf(E, At, true), std::nullopt) << "the loop's bound has a blob";
  // Outside the region's invariant values nothing is claimed: y is unknown.
  EXPECT_EQ(maxOf(T.blobExpr("y"), At), std::nullopt);
  // A null position answers only for constants.
  EXPECT_EQ(maxOf(T.constant(7), nullptr), 7);
  EXPECT_EQ(maxOf(E, nullptr), std::nullopt);
}

TEST_F(LoopQueries, GuardsBoundBlobs) {
  struct Case {
    const char *Name;
    CmpInst::Predicate Pred;
    int64_t K;
    bool BlobOnLeft;
    bool InElse;
    HLNodeUtils::MinMaxBlobKind Kind;
    int64_t Val;
  };
  const Case Cases[] = {
      {"n > 5", CmpInst::ICMP_SGT, 5, true, false, HLNodeUtils::MinMaxBlobLower, 6},
      {"n == 7", CmpInst::ICMP_EQ, 7, true, false, HLNodeUtils::MinMaxBlobExact, 7},
      {"else of n < 3", CmpInst::ICMP_SLT, 3, true, true, HLNodeUtils::MinMaxBlobLower, 3},
      {"10 > n", CmpInst::ICMP_SGT, 10, false, false, HLNodeUtils::MinMaxBlobUpper, 9},
      {"n <= 40", CmpInst::ICMP_SLE, 40, true, false, HLNodeUtils::MinMaxBlobUpper, 40},
      {"unsigned n > 5 says nothing", CmpInst::ICMP_UGT, 5, true, false,
       HLNodeUtils::MinMaxBlobUnknown, 0},
      {"else of n == 7 says nothing", CmpInst::ICMP_EQ, 7, true, true,
       HLNodeUtils::MinMaxBlobUnknown, 0},
      {"n > INT64_MAX does not wrap to a bound", CmpInst::ICMP_SGT, INT64_MAX, true, false,
       HLNodeUtils::MinMaxBlobUnknown, 0},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLIf *If = C.BlobOnLeft ? T.guard(C.Pred, T.blobExpr("n"), T.constant(C.K))
                            : T.guard(C.Pred, T.constant(C.K), T.blobExpr("n"));
    T.HNU->insertAsLastChild(T.Reg, If);
    HLInst *At = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 0), "u");
    T.HNU->insertAsLastChild(If, At, !C.InElse);
    int64_t V = 0;
    EXPECT_EQ(HLNodeUtils::getMinMaxBlobValue(T.blob("n"), At, V), C.Kind) << C.Name;
    if (C.Kind != HLNodeUtils::MinMaxBlobUnknown) {
      EXPECT_EQ(V, C.Val) << C.Name;
    }
    // The if itself learns nothing from its own condition.
    EXPECT_EQ(HLNodeUtils::getMinMaxBlobValue(T.blob("n"), If, V),
              HLNodeUtils::MinMaxBlobUnknown)
        << C.Name;
  }
  // Two guards of a Ztt: the first that says something decides.
  Nest T(AM);
  HLIf *Ztt = T.guard(CmpInst::ICMP_SGT, T.blobExpr("y"), T.constant(5));
  HLLoop *L = T.loop(nullptr, T.constant(0), T.blobExpr("y", 1, -1), 1, true, Ztt);
  HLInst *At = T.use(L);
  int64_t V;
  EXPECT_EQ(HLNodeUtils::getMinMaxBlobValue(T.blob("y"), At, V), HLNodeUtils::MinMaxBlobLower);
  EXPECT_EQ(V, 6);
  EXPECT_EQ(minOf(T.ivExpr({1}), At), 0);
}

TEST_F(LoopQueries, UnprovableBoundsDecline) {
  // Each row: the loop DO i1 = Lower, Upper, Stride (NSW as given), the
  // expression at its body, and the minimum and maximum claimed.
  enum Bound { Const, BlobN2, BlobS, BlobX, BlobY1 };
  struct Case {
    const char *Name;
    Bound LowerKind;
    int64_t Lower, Upper, Stride;
    bool NSW;
    uint64_t LegalMax;
    std::function<CanonExpr *(Nest &)> Expr;
    std::optional<int64_t> Min, Max;
  };
  const Case Cases[] = {
      {"IV bound 2^32", Const, 0, 4294967296LL, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}); }, std::nullopt, std::nullopt},
      {"IV bound 2^32 - 1", Const, 0, 4294967295LL, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}); }, 0, 4294967295LL},
      {"300 in 8 bits", Const, 0, 299, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}, 1, 8, 8); }, std::nullopt, std::nullopt},
      {"constant 300 in 8 bits", Const, 0, 9, 1, true, 0,
       [](Nest &T) { return T.constant(300, 8); }, std::nullopt, std::nullopt},
      {"a truncation that keeps the value", Const, 0, 99, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}, 0, 64, 8); }, 0, 99},
      {"a zero extension of a negative value", Const, 0, 10, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}, -5, 8, 64); }, std::nullopt, std::nullopt},
      {"a sign extension of a negative value", Const, 0, 10, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}, -5, 8, 64, true); }, -5, 5},
      {"a wrapping product", Const, 0, 10, 1, true, 0,
       [](Nest &T) { return T.ivExpr({INT64_MAX}); }, std::nullopt, std::nullopt},
      {"a wrapping sum", Const, 0, 10, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}, INT64_MAX); }, std::nullopt, std::nullopt},
      {"a sum below INT64_MIN", Const, 0, 10, 1, true, 0,
       [](Nest &T) { return T.ivExpr({-1}, INT64_MIN); }, std::nullopt, std::nullopt},
      {"a coefficient of INT64_MIN", Const, 0, 10, 1, true, 0,
       [](Nest &T) { return T.ivExpr({INT64_MIN}); }, std::nullopt, std::nullopt},
      {"INT64_MIN alone", Const, 0, 10, 1, true, 0,
       [](Nest &T) { return T.constant(INT64_MIN); }, INT64_MIN, INT64_MIN},
      {"INT64_MIN halved, signed", Const, 0, 10, 1, true, 0,
       [](Nest &T) {
         CanonExpr *E = T.ivExpr({}, INT64_MIN);
         E->setDenominator(2);
         E->setDivisionType(true);
         return E;
       },
       INT64_MIN / 2, INT64_MIN / 2},
      {"an unsigned division of a negative value", Const, 0, 10, 1, true, 0,
       [](Nest &T) {
         CanonExpr *E = T.ivExpr({1}, -4);
         E->setDenominator(2);
         return E;
       },
       std::nullopt, std::nullopt},
      {"a signed division truncates", Const, 0, 10, 1, true, 0,
       [](Nest &T) {
         CanonExpr *E = T.ivExpr({1}, -5);
         E->setDenominator(2);
         E->setDivisionType(true);
         return E;
       },
       -2, 2},
      {"a symbolic lower bound bounded below", BlobN2, 0, 200, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}); }, 3, 200},
      {"a lower bound that may be negative", BlobS, 0, 200, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}); }, std::nullopt, std::nullopt},
      {"an unknown lower bound is not 0", BlobX, 0, 200, 1, true, 0,
       [](Nest &T) { return T.ivExpr({1}); }, std::nullopt, 200},
      {"an unsigned IV up to an unknown bound may read negative", Const, 0, 0, 1, false, 0,
       [](Nest &T) { return T.ivExpr({1}); }, std::nullopt, std::nullopt},
      {"an unsigned IV with a proven trip count", Const, 0, 0, 1, false, 50,
       [](Nest &T) { return T.ivExpr({1}); }, 0, 49},
      {"a stride of 3", Const, 2, 11, 3, true, 0, [](Nest &T) { return T.ivExpr({1}); }, 2,
       11},
      {"a negative stride", Const, 10, 0, -1, true, 0, [](Nest &T) { return T.ivExpr({1}); },
       std::nullopt, std::nullopt},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    CanonExpr *Lower = C.LowerKind == BlobN2  ? T.blobExpr("n", 1, 2)
                       : C.LowerKind == BlobS ? T.blobExpr("s")
                       : C.LowerKind == BlobX ? T.blobExpr("x")
                                              : T.constant(C.Lower);
    CanonExpr *Upper = C.NSW || C.Upper ? T.constant(C.Upper) : T.blobExpr("y", 1, -1);
    HLLoop *L = T.loop(nullptr, Lower, Upper, C.Stride, C.NSW);
    L->setLegalMaxTripCount(C.LegalMax);
    HLInst *At = T.use(L);
    CanonExpr *E = C.Expr(T);
    EXPECT_EQ(minOf(E, At), C.Min) << C.Name;
    EXPECT_EQ(maxOf(E, At), C.Max) << C.Name;
  }
}

TEST_F(LoopQueries, ExactBoundsNeedConstantRectangularLoops) {
  Nest T(AM);
  HLLoop *Outer = T.loop(nullptr, 0, 9);
  HLLoop *Inner = T.loop(Outer, 2, 5);
  HLInst *At = T.use(Inner);
  CanonExpr *E = T.ivExpr({3, -1}, 1);
  EXPECT_EQ(minOf(E, At, true), -4);
  EXPECT_EQ(maxOf(E, At, true), 26);
  // A triangular inner loop: i2 <= i1 makes i2 - i1 at most 0, not 9.
  Nest U(AM);
  HLLoop *O2 = U.loop(nullptr, 0, 9);
  HLLoop *I2 = U.loop(O2, U.constant(0), U.ivExpr({1}));
  HLInst *At2 = U.use(I2);
  CanonExpr *D = U.ivExpr({-1, 1});
  EXPECT_EQ(maxOf(D, At2, true), std::nullopt);
  EXPECT_EQ(maxOf(D, At2), 9) << "a bound, not the exact value";
  // A symbolic lower bound declines an exact query.
  Nest W(AM);
  HLLoop *L3 = W.loop(nullptr, W.blobExpr("n"), W.constant(200));
  EXPECT_EQ(minOf(W.ivExpr({1}), W.use(L3), true), std::nullopt);
}

TEST_F(LoopQueries, Wraparound) {
  struct Case {
    const char *Name;
    unsigned Src, Dest;
    bool SExt;
    bool SymbolicUpper; // DO i1 = 0, y - 1 instead of 0, 299.
    bool NSW;
    bool Expected;
  };
  const Case Cases[] = {
      {"zext from 8 bits up to 299", 8, 64, false, false, true, true},
      {"zext from 16 bits up to 299", 16, 64, false, false, true, false},
      {"zext from 32 bits, unknown maximum", 32, 64, false, true, true, false},
      {"zext from 8 bits, unknown maximum", 8, 64, false, true, true, true},
      {"sext from 8 bits of an unsigned IV up to 299", 8, 64, true, false, false, true},
      {"sext from 16 bits of an unsigned IV up to 299", 16, 64, true, false, false, false},
      {"sext from 8 bits of a wide IV that does not wrap", 8, 64, true, false, true, true},
      {"no cast", 64, 64, false, false, true, false},
      {"a truncation without a trip count", 64, 8, false, false, true, true},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLLoop *L = T.loop(nullptr, T.constant(0),
                       C.SymbolicUpper ? T.blobExpr("y", 1, -1) : T.constant(299), 1, C.NSW);
    HLInst *At = T.use(L);
    CanonExpr *E = T.ivExpr({1}, 0, C.Src, C.Dest, C.SExt);
    EXPECT_EQ(HLNodeUtils::mayWraparound(E, 1, At, false), C.Expected) << C.Name;
    EXPECT_FALSE(HLNodeUtils::mayWraparound(E, 2, At, false)) << C.Name << ": no IV there";
  }
  // A truncated IV is judged by the proven trip count of its loop.
  Nest T(AM);
  HLLoop *L = T.loop(nullptr, T.constant(0), T.blobExpr("y", 1, -1));
  HLInst *At = T.use(L);
  CanonExpr *E = T.ivExpr({1}, 0, 64, 8);
  L->setLegalMaxTripCount(128);
  EXPECT_FALSE(HLNodeUtils::mayWraparound(E, 1, At, false));
  L->setLegalMaxTripCount(129);
  EXPECT_TRUE(HLNodeUtils::mayWraparound(E, 1, At, false));
  // The lone IV of a narrow loop that does not wrap is trusted.
  HLLoop *Narrow = T.loop(nullptr, T.constant(0, 8), T.blobExpr("y", 1, -1));
  Narrow->setIVType(T.ty(8));
  EXPECT_FALSE(HLNodeUtils::mayWraparound(T.ivExpr({1}, 0, 8, 64, true), 1, T.use(Narrow), false));
  EXPECT_TRUE(HLNodeUtils::mayWraparound(T.ivExpr({2}, 0, 8, 64, true), 1, T.use(Narrow), false));
  // Wide zero extensions may be assumed not to wrap.
  CanonExpr *Z = T.ivExpr({1}, -1, 32, 64);
  EXPECT_TRUE(HLNodeUtils::mayWraparound(Z, 1, At, false));
  EXPECT_FALSE(HLNodeUtils::mayWraparound(Z, 1, At, true));
}

TEST_F(LoopQueries, KnownPredicates) {
  Nest T(AM);
  struct Case {
    const char *Name;
    CanonExpr *A;
    CmpInst::Predicate Pred;
    CanonExpr *B;
    std::optional<bool> Expected;
  };
  CanonExpr *Wide = T.ceu().createCanonExpr(T.ty(128), 0, -1);
  const Case Cases[] = {
      {"3 <u -1 in 8 bits", T.constant(3, 8), CmpInst::ICMP_ULT, T.constant(-1, 8), true},
      {"3 <s -1 in 8 bits", T.constant(3, 8), CmpInst::ICMP_SLT, T.constant(-1, 8), false},
      {"-1 == 255 in 8 bits", T.constant(-1, 8), CmpInst::ICMP_EQ, T.constant(255, 8), true},
      {"x <= x", T.blobExpr("x"), CmpInst::ICMP_SLE, T.blobExpr("x"), true},
      {"x < x", T.blobExpr("x"), CmpInst::ICMP_SLT, T.blobExpr("x"), false},
      {"x != y", T.blobExpr("x"), CmpInst::ICMP_NE, T.blobExpr("y"), std::nullopt},
      {"always false", T.blobExpr("x"), CmpInst::FCMP_FALSE, T.blobExpr("y"), false},
      {"constants wider than 64 bits", Wide, CmpInst::ICMP_EQ, Wide->clone(), std::nullopt},
      {"a cast constant", T.ivExpr({}, 3, 8, 64), CmpInst::ICMP_EQ, T.constant(3),
       std::nullopt},
  };
  for (const Case &C : Cases) {
    bool R = false;
    bool Known = HLNodeUtils::isKnownPredicate(C.A, C.Pred, C.B, &R);
    EXPECT_EQ(Known, C.Expected.has_value()) << C.Name;
    if (Known && C.Expected) {
      EXPECT_EQ(R, *C.Expected) << C.Name;
    }
  }
  EXPECT_EQ(HLNodeUtils::getPredicateResult(APInt(8, 200), CmpInst::ICMP_SGT, APInt(8, 1)),
            false);
  RegDDRef *F = T.ddru().createConstDDRef(ConstantFP::get(Type::getFloatTy(T.F->getContext()), 1.0));
  EXPECT_EQ(HLNodeUtils::getMinMaxPredKind(F, true, true), CmpInst::FCMP_OLE);
  EXPECT_EQ(HLNodeUtils::getMinMaxPredKind(F, true, false), CmpInst::FCMP_ULE);
  EXPECT_EQ(HLNodeUtils::getMinMaxPredKind(T.Self["x"], false, true), CmpInst::ICMP_ULE);
}

/// A load of A[Index] over elements of ElemBits, appended to Parent.
RegDDRef *load(Nest &T, HLNode *Parent, CanonExpr *Index, unsigned ElemBits = 32) {
  RegDDRef *R = T.ddru().createMemRef(T.ty(ElemBits), T.blob("A"), 0);
  R->addDimension(Index);
  R->makeConsistent({}, 0);
  T.HNU->insertAsLastChild(Parent, T.HNU->createLoad(R, "ld"));
  return R;
}

TEST_F(LoopQueries, ByteStrides) {
  struct Case {
    const char *Name;
    int64_t Step;
    std::function<CanonExpr *(Nest &)> Index;
    std::optional<int64_t> Stride;
  };
  const Case Cases[] = {
      {"A[2i + 1]", 1, [](Nest &T) { return T.ivExpr({2}, 1); }, 8},
      {"A[n - i]", 1,
       [](Nest &T) {
         CanonExpr *E = T.blobExpr("n");
         E->addIV(1, 0, -1);
         return E;
       },
       -4},
      {"A[i] by 3", 3, [](Nest &T) { return T.ivExpr({1}); }, 12},
      {"A[i x n]", 1,
       [](Nest &T) {
         CanonExpr *E = T.ivExpr({});
         E->addIV(1, T.blob("n"), 1);
         return E;
       },
       std::nullopt},
      {"A[i / 2]", 1,
       [](Nest &T) {
         CanonExpr *E = T.ivExpr({1});
         E->setDenominator(2);
         return E;
       },
       std::nullopt},
      {"A[zext i8 i] up to 299 wraps", 1, [](Nest &T) { return T.ivExpr({1}, 0, 8, 64); },
       std::nullopt},
      {"a stride that overflows", 1, [](Nest &T) { return T.ivExpr({INT64_MAX / 2}); },
       std::nullopt},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLLoop *L = T.loop(nullptr, 0, 299, C.Step);
    RegDDRef *R = load(T, L, C.Index(T));
    int64_t S = 0;
    bool OK = R->getConstStrideAtLevel(1, &S);
    EXPECT_EQ(OK, C.Stride.has_value()) << C.Name;
    if (OK && C.Stride) {
      EXPECT_EQ(S, *C.Stride) << C.Name;
    }
  }
  Nest T(AM);
  HLLoop *L = T.loop(nullptr, 0, 99);
  CanonExpr *NMinusI = T.blobExpr("n");
  NMinusI->addIV(1, 0, -1);
  bool IsNegative = false;
  EXPECT_TRUE(load(T, L, NMinusI)->isUnitStride(1, IsNegative));
  EXPECT_TRUE(IsNegative);
  EXPECT_FALSE(load(T, L, T.ivExpr({2}))->isUnitStride(1, IsNegative));
  // Outside the loop of the level: stride 0, as a 1-bit constant.
  RegDDRef *Outside = load(T, T.Reg, T.constant(3));
  int64_t S = -1;
  EXPECT_TRUE(Outside->getConstStrideAtLevel(1, &S));
  EXPECT_EQ(S, 0);
  CanonExpr *Zero = Outside->getStrideAtLevel(1);
  ASSERT_NE(Zero, nullptr);
  EXPECT_TRUE(Zero->isZero());
  EXPECT_TRUE(Zero->getDestType()->isIntegerTy(1));
  // A[i x n]: no constant stride, the expression 4 x n.
  CanonExpr *INTimes = T.ivExpr({});
  INTimes->addIV(1, T.blob("n"), 1);
  RegDDRef *Scaled = load(T, L, INTimes);
  EXPECT_FALSE(Scaled->getConstStrideAtLevel(1, nullptr));
  CanonExpr *Expr = Scaled->getStrideAtLevel(1);
  ASSERT_NE(Expr, nullptr);
  EXPECT_EQ(Expr->getBlobCoeff(T.blob("n")), 4);
  EXPECT_EQ(Expr->getConstant(), 0);
  CanonExpr *Const = load(T, L, T.ivExpr({2}, 1))->getStrideAtLevel(1);
  ASSERT_NE(Const, nullptr);
  EXPECT_TRUE(Const->isIntConstant(&S));
  EXPECT_EQ(S, 8);
  // A reference defined in the loop has no stride there.
  RegDDRef *Variant = load(T, L, T.ivExpr({1}));
  Variant->getBlobDDRef(T.blob("A"))->setDefinedAtLevel(NonLinearLevel);
  EXPECT_FALSE(Variant->getConstStrideAtLevel(1, &S));
  EXPECT_EQ(Variant->getStrideAtLevel(1), nullptr);
}

} // namespace

namespace {

/// A generated loop: DO i = Lower, Upper, Step where each bound is a
/// constant, n + C, or the enclosing IV + C.
struct GenBound {
  enum Kind { Const, BlobN, OuterIV } K = Const;
  int64_t C = 0;
};
struct GenLoop {
  GenBound Lower, Upper;
  int64_t Step = 1;
  bool NSW = true;
  std::optional<int64_t> ZttMinN; // Ztt n > ZttMinN.
};
struct GenExpr {
  unsigned Src = 64, Dest = 64;
  bool SExt = false;
  int64_t Coeffs[3] = {0, 0, 0};
  int64_t BlobCoeff = 0;
  int64_t Const = 0;
  int64_t Denom = 1;
  bool SignedDiv = false;
};

int64_t wrapSigned(int64_t V, unsigned Bits) {
  if (Bits >= 64)
    return V;
  uint64_t Mask = (uint64_t(1) << Bits) - 1;
  uint64_t U = uint64_t(V) & Mask;
  return (U >> (Bits - 1)) ? int64_t(U | ~Mask) : int64_t(U);
}
uint64_t wrapUnsigned(int64_t V, unsigned Bits) {
  return Bits >= 64 ? uint64_t(V) : uint64_t(V) & ((uint64_t(1) << Bits) - 1);
}

/// The value of the expression as the HIR defines it, or none when the
/// mathematical numerator leaves 64 bits.
std::optional<int64_t> evaluate(const GenExpr &E, const int64_t *IVs, unsigned Depth, int64_t N,
                                __int128 *Numerator = nullptr) {
  __int128 Sum = E.Const + __int128(E.BlobCoeff) * N;
  for (unsigned K = 0; K < Depth; ++K)
    Sum += __int128(E.Coeffs[K]) * IVs[K];
  if (Numerator)
    *Numerator = Sum;
  if (Sum > INT64_MAX || Sum < INT64_MIN)
    return std::nullopt;
  int64_t V = wrapSigned(int64_t(Sum), E.Src);
  if (E.Denom != 1)
    V = E.SignedDiv ? V / E.Denom : int64_t(wrapUnsigned(V, E.Src) / uint64_t(E.Denom));
  if (E.Dest > E.Src)
    return E.SExt ? V : int64_t(wrapUnsigned(V, E.Src));
  return wrapSigned(V, E.Dest);
}

} // namespace

TEST_F(LoopQueries, EnumerationNeverContradictsAClaim) {
  std::mt19937 Rng(20261228);
  auto Pick = [&](int64_t Lo, int64_t Hi) {
    return std::uniform_int_distribution<int64_t>(Lo, Hi)(Rng);
  };
  const unsigned Widths[] = {8, 16, 32, 64};
  unsigned Claims = 0;
  for (unsigned Round = 0; Round < 300; ++Round) {
    unsigned Depth = unsigned(Pick(1, 3));
    GenLoop Loops[3];
    for (unsigned K = 0; K < Depth; ++K) {
      GenLoop &G = Loops[K];
      G.NSW = Pick(0, 3) != 0;
      // Bounds of unsigned IVs stay non-negative so that the signed
      // enumeration below is their meaning.
      int64_t MinC = G.NSW ? -3 : 0;
      G.Lower.C = Pick(MinC, 3);
      G.Upper.K = GenBound::Kind(Pick(0, K ? 2 : 1));
      G.Upper.C = G.Upper.K == GenBound::Const ? Pick(G.NSW ? -2 : 0, 12) : Pick(G.NSW ? -3 : 0, 3);
      if (Pick(0, 3) == 0)
        G.Lower = {GenBound::BlobN, Pick(MinC, 2)};
      G.Step = Pick(0, 2) ? 1 : Pick(2, 3);
      if (Pick(0, 3) == 0)
        G.ZttMinN = Pick(0, 60);
    }
    GenExpr E;
    E.Src = Widths[Pick(0, 3)];
    E.Dest = Widths[Pick(0, 3)];
    E.SExt = Pick(0, 1);
    for (unsigned K = 0; K < Depth; ++K)
      E.Coeffs[K] = Pick(-3, 3) * (Pick(0, 5) ? 1 : 40);
    if (E.Src == 64)
      E.BlobCoeff = Pick(-2, 2);
    E.Const = Pick(-10, 10) * (Pick(0, 5) ? 1 : 30);
    if (Pick(0, 3) == 0) {
      E.Denom = Pick(2, 3);
      E.SignedDiv = Pick(0, 1);
    }
    std::optional<int64_t> IfMinN;
    if (Pick(0, 4) == 0)
      IfMinN = Pick(0, 50);

    Nest T(AM);
    auto BoundExpr = [&](const GenBound &B, unsigned K) {
      if (B.K == GenBound::BlobN)
        return T.blobExpr("n", 1, B.C);
      if (B.K == GenBound::OuterIV) {
        CanonExpr *CE = T.constant(B.C);
        CE->addIV(K, 0, 1);
        return CE;
      }
      return T.constant(B.C);
    };
    HLNode *Parent = T.Reg;
    if (IfMinN) {
      HLIf *If = T.guard(CmpInst::ICMP_SGT, T.blobExpr("n"), T.constant(*IfMinN));
      T.HNU->insertAsLastChild(T.Reg, If);
      Parent = If;
    }
    HLLoop *Inner = nullptr;
    for (unsigned K = 0; K < Depth; ++K) {
      const GenLoop &G = Loops[K];
      HLIf *Ztt = G.ZttMinN ? T.guard(CmpInst::ICMP_SGT, T.blobExpr("n"), T.constant(*G.ZttMinN))
                            : nullptr;
      HLLoop *L = T.HNU->createHLLoop(Ztt, T.ref(BoundExpr(G.Lower, K)),
                                      T.ref(BoundExpr(G.Upper, K)),
                                      T.ddru().createConstDDRef(T.ty(64), G.Step), 1);
      L->setNSW(G.NSW);
      if (Parent == T.Reg || isa<HLLoop>(Parent))
        T.HNU->insertAsLastChild(Parent, L);
      else
        T.HNU->insertAsLastChild(cast<HLIf>(Parent), L, true);
      Parent = Inner = L;
    }
    HLInst *At = T.use(Inner);
    CanonExpr *CE = T.ceu().createExtCanonExpr(T.ty(E.Src), T.ty(E.Dest), E.SExt, 0, E.Const,
                                               E.Denom, E.SignedDiv);
    for (unsigned K = 0; K < Depth; ++K)
      CE->addIV(K + 1, 0, E.Coeffs[K]);
    if (E.BlobCoeff)
      CE->addBlob(T.blob("n"), E.BlobCoeff);
    RegDDRef *Ref = nullptr;
    if (E.Dest == 64 || E.Src == E.Dest)
      Ref = load(T, Inner, CE->clone());

    std::optional<int64_t> Min = minOf(CE, At), Max = maxOf(CE, At);
    std::optional<int64_t> ExactMin = minOf(CE, At, true), ExactMax = maxOf(CE, At, true);
    bool NoWrap[3];
    std::optional<int64_t> Stride[3];
    for (unsigned K = 0; K < Depth; ++K) {
      NoWrap[K] = !HLNodeUtils::mayWraparound(CE, K + 1, At, false);
      int64_t S;
      if (Ref && Ref->getConstStrideAtLevel(K + 1, &S))
        Stride[K] = S;
    }
    Claims += Min.has_value() + Max.has_value() + Stride[0].has_value();
    // Sign claims, and predicates against the same expression shifted by a
    // constant (read as signed 64-bit values, so only for 64-bit results).
    const bool Positive = HLNodeUtils::isKnownPositive(CE, At),
               NonNegative = HLNodeUtils::isKnownNonNegative(CE, At),
               Negative = HLNodeUtils::isKnownNegative(CE, At),
               NonPositive = HLNodeUtils::isKnownNonPositive(CE, At),
               NonZero = HLNodeUtils::isKnownNonZero(CE, At);
    Claims += Positive + NonNegative + Negative + NonPositive + NonZero;
    struct PredClaim {
      CmpInst::Predicate Pred;
      int64_t K;
      bool Result;
    };
    std::vector<PredClaim> Preds;
    if (E.Dest == 64)
      for (CmpInst::Predicate P : {CmpInst::ICMP_SLT, CmpInst::ICMP_SLE, CmpInst::ICMP_SGT,
                                   CmpInst::ICMP_SGE, CmpInst::ICMP_EQ, CmpInst::ICMP_NE})
        for (int64_t K : {int64_t(0), int64_t(1), int64_t(-3)}) {
          CanonExpr *Shifted = CE->clone();
          Shifted->setConstant(E.Const + K);
          bool R = false;
          if (HLNodeUtils::isKnownPredicate(CE, P, Shifted, &R))
            Preds.push_back({P, K, R});
        }
    Claims += Preds.size();

    // Enumerate n over its range and every iteration of the nest.
    std::optional<int64_t> SeenMin, SeenMax;
    std::string What = "round " + std::to_string(Round);
    for (int64_t N = 1; N <= 100; ++N) {
      if (IfMinN && !(N > *IfMinN))
        continue;
      int64_t IVs[3] = {0, 0, 0};
      std::function<void(unsigned)> Run = [&](unsigned K) {
        if (K == Depth) {
          std::optional<int64_t> V = evaluate(E, IVs, Depth, N);
          if (!V) {
            EXPECT_FALSE(Min || Max) << What << ": a bound of an overflowing value";
            return;
          }
          SeenMin = SeenMin ? std::min(*SeenMin, *V) : *V;
          SeenMax = SeenMax ? std::max(*SeenMax, *V) : *V;
          if (Min) {
            EXPECT_LE(*Min, *V) << What << " n=" << N;
          }
          if (Max) {
            EXPECT_GE(*Max, *V) << What << " n=" << N;
          }
          EXPECT_TRUE(!Positive || *V > 0) << What << " n=" << N << ": positive";
          EXPECT_TRUE(!NonNegative || *V >= 0) << What << " n=" << N << ": non-negative";
          EXPECT_TRUE(!Negative || *V < 0) << What << " n=" << N << ": negative";
          EXPECT_TRUE(!NonPositive || *V <= 0) << What << " n=" << N << ": non-positive";
          EXPECT_TRUE(!NonZero || *V != 0) << What << " n=" << N << ": non-zero";
          for (const PredClaim &P : Preds) {
            GenExpr Shifted = E;
            Shifted.Const += P.K;
            std::optional<int64_t> W = evaluate(Shifted, IVs, Depth, N);
            if (!W)
              continue;
            bool Holds = ICmpInst::compare(APInt(64, uint64_t(*V), true),
                                           APInt(64, uint64_t(*W), true), P.Pred);
            EXPECT_EQ(Holds, P.Result) << What << " n=" << N << ": predicate " << P.Pred
                                       << " against itself plus " << P.K;
          }
          for (unsigned L = 0; L < Depth; ++L) {
            if (NoWrap[L] && E.Src != E.Dest) {
              __int128 Num;
              evaluate(E, IVs, Depth, N, &Num);
              bool Fits = E.Dest < E.Src ? true
                          : E.SExt       ? Num == wrapSigned(int64_t(Num), E.Src)
                                         : Num >= 0 && uint64_t(Num) == wrapUnsigned(int64_t(Num), E.Src);
              if (E.Dest > E.Src && E.Coeffs[L] != 0) {
                EXPECT_TRUE(Fits) << What << ": wraps at level " << L + 1;
              }
            }
            if (!Stride[L])
              continue;
            // The next iteration at level L, the others unchanged.
            int64_t Next[3] = {IVs[0], IVs[1], IVs[2]};
            Next[L] += Loops[L].Step;
            std::optional<int64_t> W = evaluate(E, Next, Depth, N);
            int64_t Upper = Loops[L].Upper.K == GenBound::BlobN     ? N + Loops[L].Upper.C
                            : Loops[L].Upper.K == GenBound::OuterIV ? IVs[L - 1] + Loops[L].Upper.C
                                                                    : Loops[L].Upper.C;
            if (Next[L] > Upper)
              continue;
            ASSERT_TRUE(W) << What;
            EXPECT_EQ(4 * (*W - *V), *Stride[L]) << What << ": stride at level " << L + 1;
          }
          return;
        }
        const GenLoop &G = Loops[K];
        if (G.ZttMinN && !(N > *G.ZttMinN))
          return;
        auto Value = [&](const GenBound &B) {
          return B.K == GenBound::BlobN     ? N + B.C
                 : B.K == GenBound::OuterIV ? IVs[K - 1] + B.C
                                            : B.C;
        };
        for (int64_t I = Value(G.Lower), U = Value(G.Upper); I <= U; I += G.Step) {
          IVs[K] = I;
          Run(K + 1);
        }
      };
      Run(0);
    }
    if (ExactMin && SeenMin) {
      EXPECT_EQ(*ExactMin, *SeenMin) << What;
    }
    if (ExactMax && SeenMax) {
      EXPECT_EQ(*ExactMax, *SeenMax) << What;
    }
    if (HasFailure())
      break;
  }
  // The generator reaches claims, not only declines.
  EXPECT_GT(Claims, 100u);
}

namespace {

/// A loop ID holding the given properties: a name alone, or a name with
/// an integer of the given width.
struct Prop {
  const char *Name;
  std::optional<uint64_t> Value;
  unsigned Bits = 32;
};
MDNode *loopID(LLVMContext &Ctx, std::initializer_list<Prop> Props) {
  SmallVector<Metadata *, 4> Ops{nullptr};
  for (const Prop &P : Props) {
    SmallVector<Metadata *, 2> Node{MDString::get(Ctx, P.Name)};
    if (P.Value)
      Node.push_back(ConstantAsMetadata::get(
          ConstantInt::get(Type::getIntNTy(Ctx, P.Bits), *P.Value)));
    Ops.push_back(MDNode::get(Ctx, Node));
  }
  MDNode *ID = MDNode::getDistinct(Ctx, Ops);
  ID->replaceOperandWith(0, ID);
  return ID;
}

unsigned lowValueForTest(const HLLoop *L, const char *Name) {
  MDNode *MD = L->getLoopStringMetadata(Name);
  if (!MD || MD->getNumOperands() < 2)
    return ~0u;
  return unsigned(mdconst::extract<ConstantInt>(MD->getOperand(1))->getZExtValue());
}

} // namespace

TEST_F(LoopQueries, ConstantTripCountsInTheIVWidth) {
  struct Case {
    const char *Name;
    unsigned Bits;
    int64_t Lower, Upper, Step;
    bool NSW;
    std::optional<uint64_t> Count;
  };
  const Case Cases[] = {
      {"DO 0, 9", 64, 0, 9, 1, true, 10},
      {"DO 2, 11, 3", 64, 2, 11, 3, true, 4},
      {"DO 2, 10, 3", 64, 2, 10, 3, true, 3},
      {"DO 0, -2 without signed wrap", 64, 0, -2, 1, true, 0},
      {"DO 0, -2 unsigned", 64, 0, -2, 1, false, std::nullopt},
      {"DO 5, 3", 64, 5, 3, 1, true, 0},
      {"DO 0, 200 in 8 bits, signed", 8, 0, 200, 1, true, 0},
      {"DO 0, 200 in 8 bits, unsigned", 8, 0, 200, 1, false, std::nullopt},
      {"DO 0, 100 in 8 bits, unsigned", 8, 0, 100, 1, false, 101},
      {"DO -5, 3 in 8 bits, unsigned", 8, -5, 3, 1, false, std::nullopt},
      {"DO -5, 3 in 8 bits, signed", 8, -5, 3, 1, true, 9},
      {"DO 0, -1 over all of 64 bits", 64, 0, -1, 1, false, std::nullopt},
      {"DO 0, INT64_MAX", 64, 0, INT64_MAX, 1, false, uint64_t(1) << 63},
      {"DO INT64_MIN, INT64_MAX", 64, INT64_MIN, INT64_MAX, 1, true, std::nullopt},
      {"a step of 0", 64, 0, 9, 0, true, std::nullopt},
      {"a negative step", 64, 9, 0, -1, true, std::nullopt},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLLoop *L = T.loop(nullptr, T.constant(C.Lower, C.Bits), T.constant(C.Upper, C.Bits),
                       C.Step, C.NSW);
    uint64_t TC = 12345;
    bool Known = L->isConstTripLoop(&TC);
    EXPECT_EQ(Known, C.Count.has_value()) << C.Name;
    if (Known && C.Count) {
      EXPECT_EQ(TC, *C.Count) << C.Name;
    }
  }
  Nest T(AM);
  // DO i = n, n + 9: the distance is constant.
  HLLoop *Shifted = T.loop(nullptr, T.blobExpr("n"), T.blobExpr("n", 1, 9));
  uint64_t TC = 0;
  EXPECT_TRUE(Shifted->isConstTripLoop(&TC));
  EXPECT_EQ(TC, 10u);
  EXPECT_FALSE(T.HNU->createUnknownHLLoop(T.ty(64), 1)->isConstTripLoop());
  // DO i = n / 2, (n + 4) / 2 with a truncating division runs twice at
  // n = -1 and three times at n = 0: no constant count.
  auto Halved = [&](int64_t Const) {
    CanonExpr *E = T.blobExpr("n", 1, Const);
    E->setDenominator(2);
    E->setDivisionType(true);
    return E;
  };
  EXPECT_FALSE(T.loop(nullptr, Halved(0), Halved(4))->isConstTripLoop());
}

TEST_F(LoopQueries, TripCountExpressionsAndZeroTripTests) {
  Nest T(AM);
  HLLoop *Ten = T.loop(nullptr, 0, 9);
  int64_t V = 0;
  CanonExpr *TenCE = Ten->getTripCountCanonExpr();
  ASSERT_NE(TenCE, nullptr);
  EXPECT_TRUE(TenCE->isIntConstant(&V));
  EXPECT_EQ(V, 10);
  EXPECT_TRUE(Ten->isNormalized());
  Ten->createZtt(false, true);
  EXPECT_FALSE(Ten->hasZtt()) << "a constant trip count needs no test";

  HLLoop *Four = T.loop(nullptr, 2, 11, 3);
  CanonExpr *FourCE = Four->getTripCountCanonExpr();
  ASSERT_NE(FourCE, nullptr);
  EXPECT_TRUE(FourCE->isIntConstant(&V));
  EXPECT_EQ(V, 4);
  EXPECT_FALSE(Four->isNormalized());

  // DO i = 0, n - 1: n iterations, guarded by 0 < n.
  HLLoop *N = T.loop(nullptr, T.constant(0), T.blobExpr("n", 1, -1));
  CanonExpr *NCE = N->getTripCountCanonExpr();
  ASSERT_NE(NCE, nullptr);
  EXPECT_TRUE(NCE->isStandAloneBlob());
  EXPECT_EQ(NCE->getSingleBlobIndex(), T.blob("n"));
  RegDDRef *NRef = N->getTripCountDDRef();
  ASSERT_NE(NRef, nullptr);
  EXPECT_EQ(NRef->getSingleCanonExpr()->getSingleBlobIndex(), T.blob("n"));
  N->createZtt(false, true);
  ASSERT_TRUE(N->hasZtt());
  const HLPredicate &P = *N->getZtt()->pred_begin();
  EXPECT_EQ(P.Kind, CmpInst::ICMP_SLT);
  EXPECT_TRUE(N->getZttPredicateOperandDDRef(&P, true)->getSingleCanonExpr()->isZero());
  const CanonExpr *RHS = N->getZttPredicateOperandDDRef(&P, false)->getSingleCanonExpr();
  EXPECT_TRUE(RHS->isStandAloneBlob());
  EXPECT_EQ(RHS->getSingleBlobIndex(), T.blob("n"));
  EXPECT_EQ(N->getNumOperands(), 5u);
  // The test is not known from its operands; n < n would be.
  EXPECT_FALSE(N->isKnownZttPredicate());

  HLLoop *Unknown = T.HNU->createUnknownHLLoop(T.ty(64), 1);
  EXPECT_EQ(Unknown->getTripCountCanonExpr(), nullptr);

  // DO i = 0, n / 2 runs once at n = -1, where (n + 2) / 2 truncates to 0:
  // a signed division declines, an unsigned one folds.
  for (bool Signed : {true, false}) {
    CanonExpr *Half = T.blobExpr("n");
    Half->setDenominator(2);
    Half->setDivisionType(Signed);
    CanonExpr *Count = T.loop(nullptr, T.constant(0), Half)->getTripCountCanonExpr();
    EXPECT_EQ(Count != nullptr, !Signed) << (Signed ? "signed" : "unsigned");
  }
  EXPECT_EQ(Unknown->getTripCountDDRef(), nullptr);
  EXPECT_TRUE(Unknown->isNormalized());
  T.HNU->destroy(Unknown);

  // Zero-trip tests known from constants, from equal operands, or from an
  // equal condition above.
  struct Case {
    const char *Name;
    CmpInst::Predicate Pred;
    std::function<CanonExpr *(Nest &)> L, R;
    bool UnderEqualIf;
    std::optional<bool> Expected;
  };
  auto C3 = [](Nest &T) { return T.constant(3); };
  auto C5 = [](Nest &T) { return T.constant(5); };
  auto BN = [](Nest &T) { return T.blobExpr("n"); };
  const Case Cases[] = {
      {"3 < 5", CmpInst::ICMP_SLT, C3, C5, false, true},
      {"5 < 3", CmpInst::ICMP_SLT, C5, C3, false, false},
      {"n < n", CmpInst::ICMP_SLT, BN, BN, false, false},
      {"n < 5", CmpInst::ICMP_SLT, BN, C5, false, std::nullopt},
      {"n < 5 under if (n < 5)", CmpInst::ICMP_SLT, BN, C5, true, true},
  };
  for (const Case &C : Cases) {
    Nest U(AM);
    HLNode *Parent = U.Reg;
    if (C.UnderEqualIf) {
      HLIf *If = U.guard(C.Pred, C.L(U), C.R(U));
      U.HNU->insertAsLastChild(U.Reg, If);
      Parent = If;
    }
    HLLoop *L = U.HNU->createHLLoop(U.guard(C.Pred, C.L(U), C.R(U)), U.ref(U.constant(0)),
                                    U.ref(U.blobExpr("y")), U.ddru().createConstDDRef(U.ty(64), 1),
                                    1);
    if (auto *If = dyn_cast<HLIf>(Parent))
      U.HNU->insertAsLastChild(If, L, true);
    else
      U.HNU->insertAsLastChild(U.Reg, L);
    bool IsTrue = !C.Expected.value_or(true);
    EXPECT_EQ(L->isKnownZttPredicate(&IsTrue), C.Expected.has_value()) << C.Name;
    if (C.Expected) {
      EXPECT_EQ(IsTrue, *C.Expected) << C.Name;
    }
  }
}

// Loops whose step is not a constant, and unknown loops: every count,
// bound and stride declines; a step that is not a constant also keeps the
// loop out of the normal form, and the declining rewrites leave it as it
// was. Only a loop without signed wrap rules out a count equal to the IV's
// range.
TEST_F(LoopQueries, VariableStepsAndUnknownLoopsDecline) {
  struct Case {
    const char *Name;
    std::function<HLLoop *(Nest &)> Make;
  };
  const Case Cases[] = {
      {"DO i = 0, 99, n",
       [](Nest &T) {
         HLLoop *L = T.HNU->createHLLoop(nullptr, T.ref(T.constant(0)), T.ref(T.constant(99)),
                                         T.ref(T.blobExpr("n")), 1);
         L->setNSW(true);
         T.HNU->insertAsLastChild(T.Reg, L);
         return L;
       }},
      {"DO i = 0, y, s (s may be 0 or negative)",
       [](Nest &T) {
         HLLoop *L = T.HNU->createHLLoop(nullptr, T.ref(T.constant(0)), T.ref(T.blobExpr("y")),
                                         T.ref(T.blobExpr("s")), 1);
         T.HNU->insertAsLastChild(T.Reg, L);
         return L;
       }},
      {"an unknown loop",
       [](Nest &T) {
         HLLoop *L = T.HNU->createUnknownHLLoop(T.ty(64), 1);
         T.HNU->insertAsLastChild(T.Reg, L);
         return L;
       }},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLLoop *L = C.Make(T);
    RegDDRef *Ref = load(T, L, T.ivExpr({1}));
    T.HNU->initTopSortNum();
    std::string Before;
    raw_string_ostream(Before) << L->getNumOperands() << L->isNormalized();
    uint64_t TC = 77;
    EXPECT_FALSE(L->isConstTripLoop(&TC)) << C.Name;
    EXPECT_EQ(L->getTripCountCanonExpr(), nullptr) << C.Name;
    EXPECT_EQ(L->getTripCountDDRef(), nullptr) << C.Name;
    EXPECT_EQ(L->isNormalized(), L->isUnknown()) << C.Name;
    EXPECT_FALSE(L->hasLikelySmallTripCount()) << C.Name;
    EXPECT_EQ(L->canTripCountEqualIVTypeRangeSize(), !L->isNSW()) << C.Name;
    int64_t Stride = 5;
    EXPECT_FALSE(Ref->getConstStrideAtLevel(1, &Stride)) << C.Name;
    bool IsNegative = false;
    EXPECT_FALSE(Ref->isUnitStride(1, IsNegative)) << C.Name;
    int64_t V = 0;
    EXPECT_FALSE(HLNodeUtils::getMaxValue(Ref->getDimensionIndex(1), Ref->getHLDDNode(), V))
        << C.Name;
    if (!L->isUnknown()) {
      EXPECT_EQ(L->peelFirstIteration(true), nullptr) << C.Name;
      EXPECT_FALSE(L->normalize()) << C.Name;
    }
    std::string After;
    raw_string_ostream(After) << L->getNumOperands() << L->isNormalized();
    EXPECT_EQ(Before, After) << C.Name;
    EXPECT_EQ(Ref->getDimensionIndex(1)->getIVConstCoeff(1), 1) << C.Name << ": body untouched";
  }
}

TEST_F(LoopQueries, LikelyTripCountsAndStripmining) {
  Nest T(AM);
  EXPECT_TRUE(T.loop(nullptr, 0, 15)->hasLikelySmallTripCount());
  EXPECT_FALSE(T.loop(nullptr, 0, 16)->hasLikelySmallTripCount());
  EXPECT_TRUE(T.loop(nullptr, 0, 16)->hasLikelySmallTripCount(17));
  HLLoop *Sym = T.loop(nullptr, T.constant(0), T.blobExpr("y"));
  EXPECT_FALSE(Sym->hasLikelySmallTripCount());
  Sym->setMaxTripCountEstimate(12);
  EXPECT_TRUE(Sym->hasLikelySmallTripCount());
  Sym->setMaxTripCountEstimate(0);
  Sym->setPragmaBasedAverageTripCount(10);
  EXPECT_TRUE(Sym->hasLikelySmallTripCount());
  EXPECT_TRUE(Sym->hasLikelyTripCountGreaterThan(9));
  EXPECT_FALSE(Sym->hasLikelyTripCountGreaterThan(10));
  EXPECT_TRUE(Sym->hasLikelyTripCountGreaterThan(0));
  EXPECT_TRUE(T.loop(nullptr, 0, 9)->hasLikelyTripCountGreaterThan(9));
  EXPECT_FALSE(T.loop(nullptr, 0, 9)->hasLikelyTripCountGreaterThan(10));

  // Strip-mining: a small constant count always; level 9 never needs a
  // tenth level.
  EXPECT_TRUE(T.loop(nullptr, 0, 7)->canStripmine(8, false));
  EXPECT_FALSE(T.loop(nullptr, 0, 7)->isStripmineRequired(8));
  EXPECT_TRUE(Sym->isStripmineRequired(8));
  EXPECT_TRUE(Sym->canStripmine(8, false));
  HLNode *Parent = T.Reg;
  HLLoop *Deepest = nullptr;
  for (unsigned Level = 1; Level <= 9; ++Level)
    Parent = Deepest = Level < 9 ? T.loop(Parent, 0, 3)
                                 : T.loop(Parent, T.constant(0), T.blobExpr("y"));
  ASSERT_EQ(Deepest->getNestingLevel(), 9u);
  EXPECT_FALSE(Deepest->canStripmine(8, true));
}

TEST_F(LoopQueries, PragmasOfTheLoopID) {
  constexpr unsigned GenUnrollOn = 1 << 0, UnrollOn = 1 << 1, GenUnrollOff = 1 << 2,
                     FullOn = 1 << 3, FullOff = 1 << 4, JamOn = 1 << 5, JamOff = 1 << 6,
                     VecOff = 1 << 7, VecOn = 1 << 8, IVDep = 1 << 9, FusionOff = 1 << 10;
  struct Case {
    const char *Name;
    std::initializer_list<Prop> Props;
    uint64_t TripCount; // 0: a symbolic count.
    unsigned Expected;
  };
  const uint64_t Big = (uint64_t(1) << 32) + 8;
  const Case Cases[] = {
      {"none", {}, 10, 0},
      {"no pragma and no iteration", {}, 0, 0},
      {"unroll.enable", {{"llvm.loop.unroll.enable", {}}}, 0, GenUnrollOn | UnrollOn},
      {"unroll.disable", {{"llvm.loop.unroll.disable", {}}}, 10, GenUnrollOff | FullOff},
      {"unroll.runtime.disable", {{"llvm.loop.unroll.runtime.disable", {}}}, 10, GenUnrollOff},
      {"unroll.full", {{"llvm.loop.unroll.full", {}}}, 10, GenUnrollOff | FullOn | UnrollOn},
      {"unroll.full, symbolic", {{"llvm.loop.unroll.full", {}}}, 0, GenUnrollOff},
      {"count 8, 8 iterations", {{"llvm.loop.unroll.count", 8}}, 8,
       GenUnrollOn | UnrollOn | FullOn},
      {"count 8, 9 iterations", {{"llvm.loop.unroll.count", 8}}, 9,
       GenUnrollOn | UnrollOn | FullOff},
      {"count 8, symbolic", {{"llvm.loop.unroll.count", 8}}, 0, GenUnrollOn | UnrollOn | FullOff},
      {"count 1", {{"llvm.loop.unroll.count", 1}}, 9, GenUnrollOff | FullOff},
      {"count 2^32 + 8 reads 8", {{"llvm.loop.unroll.count", Big, 64}}, 8,
       GenUnrollOn | UnrollOn | FullOn},
      {"unroll_and_jam.enable", {{"llvm.loop.unroll_and_jam.enable", {}}}, 10, JamOn},
      {"unroll_and_jam.disable", {{"llvm.loop.unroll_and_jam.disable", {}}}, 10, JamOff},
      {"unroll_and_jam.count 4", {{"llvm.loop.unroll_and_jam.count", 4}}, 10, JamOn},
      {"unroll_and_jam.count 1", {{"llvm.loop.unroll_and_jam.count", 1}}, 10, JamOff},
      {"vectorize.enable 1", {{"llvm.loop.vectorize.enable", 1, 1}}, 10, VecOn},
      {"vectorize.enable 0", {{"llvm.loop.vectorize.enable", 0, 1}}, 10, VecOff},
      {"vectorize.enable 2^32 is not 0", {{"llvm.loop.vectorize.enable", uint64_t(1) << 32, 64}},
       10, VecOn},
      {"vectorize.width 1", {{"llvm.loop.vectorize.width", 1}}, 10, VecOff},
      {"vectorize.width 4", {{"llvm.loop.vectorize.width", 4}}, 10, VecOn},
      {"vectorize.width 2^32 + 1 is not 1",
       {{"llvm.loop.vectorize.width", (uint64_t(1) << 32) + 1, 64}}, 10, VecOn},
      {"width 4 and enable 0", {{"llvm.loop.vectorize.width", 4}, {"llvm.loop.vectorize.enable", 0, 1}},
       10, VecOff},
      {"interleave.count alone", {{"llvm.loop.interleave.count", 2}}, 10, 0},
      {"ivdep_loop", {{"llvm.loop.vectorize.ivdep_loop", {}}}, 10, IVDep},
      {"ivdep_back", {{"llvm.loop.vectorize.ivdep_back", {}}}, 10, IVDep},
      {"fusion.disable", {{"llvm.loop.fusion.disable", {}}}, 10, FusionOff},
      {"loop counts say nothing of unrolling",
       {{"llvm.loop.zemyx.loopcount_minimum", 2},
        {"llvm.loop.zemyx.loopcount_maximum", 20},
        {"llvm.loop.zemyx.loopcount_average", 9},
        {"llvm.loop.parallel_accesses", {}}},
       10, 0},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLLoop *L = C.TripCount ? T.loop(nullptr, 0, int64_t(C.TripCount) - 1)
                            : T.loop(nullptr, T.constant(0), T.blobExpr("y"));
    if (C.Name == std::string("no pragma and no iteration"))
      L = T.loop(nullptr, 0, -1);
    if (C.Props.size())
      L->setLoopMetadata(loopID(T.F->getContext(), C.Props));
    unsigned Got = (L->hasGeneralUnrollEnablingPragma() ? GenUnrollOn : 0u) |
                   (L->hasUnrollEnablingPragma() ? UnrollOn : 0u) |
                   (L->hasGeneralUnrollDisablingPragma() ? GenUnrollOff : 0u) |
                   (L->hasCompleteUnrollEnablingPragma() ? FullOn : 0u) |
                   (L->hasCompleteUnrollDisablingPragma() ? FullOff : 0u) |
                   (L->hasUnrollAndJamEnablingPragma() ? JamOn : 0u) |
                   (L->hasUnrollAndJamDisablingPragma() ? JamOff : 0u) |
                   (L->hasVectorizeDisablingPragma() ? VecOff : 0u) |
                   (L->hasVectorizeEnablingPragma() ? VecOn : 0u) |
                   (L->hasVectorizeIVDepPragma() ? IVDep : 0u) |
                   (L->hasFusionDisablingPragma() ? FusionOff : 0u);
    if (C.Name == std::string("no pragma and no iteration")) {
      // No count node and no iteration: complete unrolling is asked for.
      EXPECT_EQ(Got, unsigned(FullOn | UnrollOn)) << C.Name;
      continue;
    }
    EXPECT_EQ(Got, C.Expected) << C.Name;
  }
}

TEST_F(LoopQueries, PragmaWriters) {
  Nest T(AM);
  LLVMContext &Ctx = T.F->getContext();
  HLLoop *L = T.loop(nullptr, 0, 99);
  L->setLoopMetadata(loopID(Ctx, {{"llvm.loop.unroll.count", 8}}));
  EXPECT_EQ(L->getUnrollPragmaCount(), 8u);
  // Removing the only pragma leaves no loop ID at all.
  L->addRemoveLoopMetadataImpl({}, "llvm.loop.unroll.count");
  EXPECT_EQ(L->getLoopMetadata(), nullptr);

  L->setLoopMetadata(loopID(Ctx, {{"llvm.loop.unroll.enable", {}},
                                  {"llvm.loop.unroll.count", 4},
                                  {"llvm.loop.fusion.disable", {}}}));
  L->markDoNotUnroll();
  EXPECT_EQ(L->getLoopStringMetadata("llvm.loop.unroll.enable"), nullptr);
  EXPECT_EQ(L->getLoopStringMetadata("llvm.loop.unroll.count"), nullptr);
  EXPECT_NE(L->getLoopStringMetadata("llvm.loop.unroll.disable"), nullptr);
  EXPECT_TRUE(L->hasFusionDisablingPragma());
  EXPECT_EQ(L->getLoopMetadata()->getOperand(0).get(), L->getLoopMetadata());
  L->markDoNotUnrollAndJam();
  EXPECT_TRUE(L->hasUnrollAndJamDisablingPragma());
  L->markDoNotVectorize();
  EXPECT_TRUE(L->hasVectorizeDisablingPragma());
  EXPECT_EQ(lowValueForTest(L, "llvm.loop.interleave.count"), 1u);
  L->markIVDepBack();
  EXPECT_TRUE(L->hasVectorizeIVDepPragma());

  unsigned N = 0;
  EXPECT_FALSE(L->getPragmaBasedMinimumTripCount(N));
  L->setPragmaBasedMinimumTripCount(7);
  L->setPragmaBasedMaximumTripCount(100);
  L->setPragmaBasedMaximumTripCount(90);
  L->dividePragmaBasedTripCount(4);
  EXPECT_TRUE(L->getPragmaBasedMinimumTripCount(N));
  EXPECT_EQ(N, 1u);
  EXPECT_TRUE(L->getPragmaBasedMaximumTripCount(N));
  EXPECT_EQ(N, 22u);
  EXPECT_FALSE(L->getPragmaBasedAverageTripCount(N));
  L->dividePragmaBasedTripCount(0);
  EXPECT_TRUE(L->getPragmaBasedMaximumTripCount(N));
  EXPECT_EQ(N, 22u) << "a factor of 0 changes nothing";
}

TEST_F(LoopQueries, DominanceOnTheTree) {
  // DO i { X; if (n > 5) { Y } } with a Ztt y > 0, then Q behind the loop.
  auto Build = [](Nest &T, bool WithZtt) {
    HLIf *Ztt = WithZtt ? T.guard(CmpInst::ICMP_SGT, T.blobExpr("y"), T.constant(0)) : nullptr;
    HLLoop *L = T.loop(nullptr, T.constant(0), T.blobExpr("y", 1, -1), 1, true, Ztt);
    HLInst *X = T.use(L);
    HLIf *If = T.guard(CmpInst::ICMP_SGT, T.blobExpr("n"), T.constant(5));
    T.HNU->insertAsLastChild(L, If);
    HLInst *Y = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 1), "y");
    T.HNU->insertAsLastChild(If, Y, true);
    HLInst *Q = T.use(T.Reg);
    T.HNU->initTopSortNum();
    return std::make_tuple(L, X, If, Y, Q);
  };
  {
    Nest T(AM);
    auto [L, X, If, Y, Q] = Build(T, true);
    EXPECT_TRUE(HLNodeUtils::dominates(X, X));
    EXPECT_FALSE(HLNodeUtils::strictlyDominates(X, X));
    EXPECT_TRUE(HLNodeUtils::postDominates(X, X));
    EXPECT_FALSE(HLNodeUtils::strictlyPostDominates(X, X));
    EXPECT_TRUE(HLNodeUtils::dominates(X, Y));
    EXPECT_TRUE(HLNodeUtils::dominates(X, If));
    EXPECT_FALSE(HLNodeUtils::dominates(Y, X)) << "order";
    EXPECT_TRUE(HLNodeUtils::postDominates(If, X));
    EXPECT_FALSE(HLNodeUtils::postDominates(Y, X));
    EXPECT_FALSE(HLNodeUtils::dominates(Y, Q)) << "Y is conditional";
    EXPECT_FALSE(HLNodeUtils::dominates(X, Q)) << "the Ztt may skip X";
    EXPECT_TRUE(HLNodeUtils::canAccessTogether(X, If));
    EXPECT_FALSE(HLNodeUtils::canAccessTogether(X, Y));
    EXPECT_TRUE(HLNodeUtils::isBetweenNodes(X, X, Y));
    EXPECT_TRUE(HLNodeUtils::isBetweenNodes(Y, X, Y));
    EXPECT_FALSE(HLNodeUtils::isBetweenNodes(Q, X, Y));
    // Q in a second loop under an equal Ztt.
    HLLoop *L2 = T.loop(nullptr, T.constant(0), T.blobExpr("y", 1, -1), 1, true,
                        T.guard(CmpInst::ICMP_SGT, T.blobExpr("y"), T.constant(0)));
    HLInst *Q2 = T.use(L2);
    EXPECT_TRUE(HLNodeUtils::dominates(X, Q2));
    HLLoop *L3 = T.loop(nullptr, T.constant(0), T.blobExpr("y", 1, -1), 1, true,
                        T.guard(CmpInst::ICMP_SGT, T.blobExpr("y"), T.constant(1)));
    EXPECT_FALSE(HLNodeUtils::dominates(X, T.use(L3)));
  }
  {
    // DO o { DO (ztt t > 0) { X }; t = n; DO (ztt t > 0) { Q } }: the tests
    // look alike but read different values of t.
    Nest T(AM);
    HLLoop *O = T.loop(nullptr, 0, 9);
    RegDDRef *Tmp = T.HNU->createTemp(T.ty(64), "t");
    auto Guard = [&] {
      return T.HNU->createHLIf(HLPredicate(CmpInst::ICMP_SGT), Tmp->clone(), T.ref(T.constant(0)));
    };
    HLLoop *L1 = T.loop(O, T.constant(0), T.blobExpr("y", 1, -1), 1, true, Guard());
    HLInst *X = T.use(L1);
    T.HNU->insertAsLastChild(O, T.HNU->createCopyInst(T.ref(T.blobExpr("n")), "t", Tmp->clone()));
    HLLoop *L2 = T.loop(O, T.constant(0), T.blobExpr("y", 1, -1), 1, true, Guard());
    HLInst *Q = T.use(L2);
    T.HNU->initTopSortNum();
    ASSERT_TRUE(HLNodeUtils::areEqualZttConditions(L1, L2));
    EXPECT_FALSE(HLNodeUtils::dominates(X, Q));
    EXPECT_FALSE(HLNodeUtils::postDominates(Q, X));
  }
  {
    Nest T(AM);
    auto [L, X, If, Y, Q] = Build(T, false);
    EXPECT_TRUE(HLNodeUtils::dominates(X, Q)) << "a loop without Ztt runs";
    EXPECT_TRUE(HLNodeUtils::postDominates(Q, X));
    // A goto in front of X into the range up to Q.
    HLLabel *Lbl = T.HNU->createHLLabel("l");
    T.HNU->insertBefore(Q, Lbl);
    HLGoto *G = T.HNU->createHLGoto(Lbl);
    T.HNU->insertAsFirstChild(L, G);
    EXPECT_FALSE(HLNodeUtils::dominates(X, Q));
    T.HNU->remove(G);
    EXPECT_TRUE(HLNodeUtils::dominates(X, Q));
    // A goto between X and Q that leaves the region.
    HLGoto *Out = T.HNU->createHLGoto(nullptr, &T.F->getEntryBlock());
    T.HNU->insertAsLastChild(If, Out, true);
    EXPECT_FALSE(HLNodeUtils::postDominates(Q, X));
    T.HNU->remove(Out);
    EXPECT_TRUE(HLNodeUtils::postDominates(Q, X));
    // A conditional return between X and Q: X still runs first, but Q may
    // not follow. A return after Q changes neither.
    HLInst *Ret = T.HNU->createHLInst(T.F->back().getTerminator());
    T.HNU->insertAsLastChild(If, Ret, true);
    T.HNU->initTopSortNum();
    EXPECT_FALSE(HLNodeUtils::postDominates(Q, X));
    EXPECT_TRUE(HLNodeUtils::dominates(X, Q));
    T.HNU->remove(Ret);
    T.HNU->insertAfter(Q, Ret);
    T.HNU->initTopSortNum();
    EXPECT_TRUE(HLNodeUtils::postDominates(Q, X));
    EXPECT_TRUE(HLNodeUtils::dominates(X, Q));
  }
  {
    // Switch cases: different cases never dominate each other, the default
    // case's nodes can.
    Nest T(AM);
    HLSwitch *Sw = T.HNU->createHLSwitch(T.ref(T.blobExpr("n")));
    Sw->addCase(T.ddru().createConstDDRef(T.ty(64), 1));
    Sw->addCase(T.ddru().createConstDDRef(T.ty(64), 2));
    T.HNU->insertAsLastChild(T.Reg, Sw);
    auto Make = [&](unsigned Case) {
      HLInst *I = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), Case), "c");
      if (Case)
        T.HNU->insertAsLastChild(Sw, I, Case);
      else
        T.HNU->insertAsLastDefaultChild(Sw, I);
      return I;
    };
    HLInst *C1 = Make(1), *C2 = Make(2), *D1 = Make(0), *D2 = Make(0);
    T.HNU->initTopSortNum();
    EXPECT_FALSE(HLNodeUtils::dominates(C1, C2));
    EXPECT_TRUE(HLNodeUtils::dominates(D1, D2));
    EXPECT_FALSE(HLNodeUtils::dominates(C2, D1));
  }
}

TEST_F(LoopQueries, ContainmentBranchesAndGotos) {
  Nest T(AM);
  HLLoop *L = T.loop(nullptr, 0, 9);
  HLInst *Pre = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 1), "p");
  T.HNU->insertAsLastPreheaderNode(L, Pre);
  HLInst *Post = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 2), "q");
  T.HNU->insertAsLastPostexitNode(L, Post);
  HLInst *Body = T.use(L);
  HLIf *If = T.guard(CmpInst::ICMP_SGT, T.blobExpr("y"), T.constant(1));
  T.HNU->insertAsLastChild(L, If);
  HLInst *Then = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 3), "t");
  HLInst *Then2 = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 4), "t");
  HLInst *Else = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 5), "e");
  T.HNU->insertAsLastChild(If, Then, true);
  T.HNU->insertAsLastChild(If, Then2, true);
  T.HNU->insertAsLastChild(If, Else, false);
  HLInst *After = T.use(T.Reg);
  T.HNU->initTopSortNum();

  // Preheader and postexit count as outside unless asked; both ways of
  // deciding agree, also for an unnumbered node.
  for (bool Walk : {false, true}) {
    EXPECT_FALSE(HLNodeUtils::contains(L, Pre, false, Walk));
    EXPECT_TRUE(HLNodeUtils::contains(L, Pre, true, Walk));
    EXPECT_FALSE(HLNodeUtils::contains(L, Post, false, Walk));
    EXPECT_TRUE(HLNodeUtils::contains(L, Then, false, Walk));
    EXPECT_TRUE(HLNodeUtils::contains(L, L, false, Walk)) << "a node contains itself";
    EXPECT_FALSE(HLNodeUtils::contains(L, After, false, Walk));
    EXPECT_FALSE(HLNodeUtils::contains(L, nullptr, false, Walk));
  }
  HLInst *Fresh = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 6), "f");
  T.HNU->insertAsLastChild(If, Fresh, false);
  EXPECT_TRUE(HLNodeUtils::contains(L, Fresh, false)) << "unnumbered: by parents";

  struct Pair {
    const char *Name;
    const HLNode *A, *B;
    bool Same;
  };
  const Pair Pairs[] = {
      {"then and then", Then, Then2, true},   {"then and else", Then, Else, false},
      {"body and if", Body, If, true},        {"preheader and body", Pre, Body, false},
      {"preheader and postexit", Pre, Post, false}, {"two parents", Then, Body, false},
      {"region level", L, After, true},
  };
  for (const Pair &P : Pairs)
    EXPECT_EQ(HLNodeUtils::areUnderSameParentAndCase(P.A, P.B), P.Same) << P.Name;

  // Gotos on all branches: both branches must end in one, nested ifs and
  // switch cases (the default included) alike.
  EXPECT_FALSE(HLNodeUtils::hasGotoOnAllBranches(If));
  T.HNU->insertAsLastChild(If, T.HNU->createHLGoto(nullptr, &T.F->getEntryBlock()), true);
  EXPECT_FALSE(HLNodeUtils::hasGotoOnAllBranches(If)) << "the else branch does not jump";
  HLIf *Inner = T.guard(CmpInst::ICMP_SGT, T.blobExpr("x"), T.constant(0));
  T.HNU->insertAsLastChild(If, Inner, false);
  T.HNU->insertAsLastChild(Inner, T.HNU->createHLGoto(nullptr, &T.F->getEntryBlock()), true);
  EXPECT_FALSE(HLNodeUtils::hasGotoOnAllBranches(If)) << "the nested if has no else";
  T.HNU->insertAsLastChild(Inner, T.HNU->createHLGoto(nullptr, &T.F->getEntryBlock()), false);
  EXPECT_TRUE(HLNodeUtils::hasGotoOnAllBranches(If));
  EXPECT_FALSE(HLNodeUtils::hasGotoOnAllBranches(Body));
  HLSwitch *Sw = T.HNU->createHLSwitch(T.ref(T.blobExpr("n")));
  Sw->addCase(T.ddru().createConstDDRef(T.ty(64), 1));
  T.HNU->insertAsLastChild(T.Reg, Sw);
  T.HNU->insertAsLastChild(Sw, T.HNU->createHLGoto(nullptr, &T.F->getEntryBlock()), 1);
  EXPECT_FALSE(HLNodeUtils::hasGotoOnAllBranches(Sw)) << "empty default case";
  T.HNU->insertAsLastDefaultChild(Sw, T.HNU->createHLGoto(nullptr, &T.F->getEntryBlock()));
  EXPECT_TRUE(HLNodeUtils::hasGotoOnAllBranches(Sw));
}

/// A store of `Value` to the 2-D array A[10][10] of i32 at [i_Row][i_Col];
/// the stores of one array share a symbase.
HLInst *matrixStore(Nest &T, HLNode *Parent, unsigned Row, unsigned Col, int64_t Value,
                    unsigned Symbase = 40) {
  Type *Arr = ArrayType::get(ArrayType::get(T.ty(32), 10), 10);
  RegDDRef *R = T.ddru().createMemRef(Arr, T.blob("A"), 0, Symbase);
  auto IV = [&](unsigned Level) {
    CanonExpr *E = T.constant(0);
    E->addIV(Level, 0, 1);
    return E;
  };
  R->addDimension(T.constant(0));
  R->addDimension(IV(Row));
  R->addDimension(IV(Col));
  R->makeConsistent({}, 0);
  HLInst *St = T.HNU->createStore(T.ddru().createConstDDRef(T.ty(32), Value), "st", R);
  T.HNU->insertAsLastChild(Parent, St);
  return St;
}

TEST_F(LoopQueries, IdentityMatrixStores) {
  struct Case {
    const char *Name;
    int64_t InnerUpper;
    int64_t DiagValue;
    bool DiagBeforeInner;
    unsigned ZeroSymbase;
    bool Found;
  };
  const Case Cases[] = {
      {"A[i][j] = 0 then A[i][i] = 1", 9, 1, false, 40, true},
      {"the diagonal is written before the zeros", 9, 1, true, 40, false},
      {"the diagonal stores 2", 9, 2, false, 40, false},
      {"unequal trip counts", 8, 1, false, 40, false},
      {"the zeros go to another array", 9, 1, false, 41, false},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLLoop *Outer = T.loop(nullptr, 0, 9);
    if (C.DiagBeforeInner)
      matrixStore(T, Outer, 1, 1, C.DiagValue);
    HLLoop *Inner = T.loop(Outer, 0, C.InnerUpper);
    matrixStore(T, Inner, 1, 2, 0, C.ZeroSymbase);
    HLInst *Diag = C.DiagBeforeInner ? nullptr : matrixStore(T, Outer, 1, 1, C.DiagValue);
    T.HNU->initTopSortNum();
    SmallVector<const RegDDRef *, 2> Refs{nullptr};
    HLNodeUtils::findInner2DIdentityMatrix(nullptr, Inner, Refs);
    EXPECT_EQ(Refs.size(), C.Found ? 1u : 0u) << C.Name;
    if (C.Found && !Refs.empty()) {
      EXPECT_EQ(Refs.front(), Diag->getLvalDDRef()) << C.Name;
    }
  }
}

TEST_F(LoopQueries, ContiguousGroups) {
  // {A[2i], A[2i + 1]} of i32 fill the stride 8 of the loop.
  struct Case {
    const char *Name;
    std::vector<int64_t> Offsets;
    std::optional<int64_t> RegisterBits;
    bool Expected;
  };
  const Case Cases[] = {
      {"pair, 128-bit register", {0, 1}, 128, true},
      {"pair, 32-bit register", {0, 1}, 32, false},
      {"a repeated member is skipped", {0, 0, 1}, 128, true},
      {"a gap", {0, 2}, 128, false},
      {"one member", {0}, 128, false},
      {"no register", {0, 1}, 0, false},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLLoop *L = T.loop(nullptr, 0, 99);
    std::vector<const RegDDRef *> Group;
    for (int64_t Off : C.Offsets)
      Group.push_back(load(T, L, T.ivExpr({2}, Off)));
    EXPECT_EQ(DDRefUtils::isGroupAccessingContiguousMemory(
                  Group, [](const RegDDRef *) { return true; }, L, nullptr, false,
                  C.RegisterBits, false),
              C.Expected)
        << C.Name;
  }
  // Members answering the predicate unlike the first are left out: a store
  // between the two loads does not break the pair.
  Nest T(AM);
  HLLoop *L = T.loop(nullptr, 0, 99);
  const RegDDRef *A = load(T, L, T.ivExpr({2}));
  const RegDDRef *Other = load(T, L, T.ivExpr({2}, 5));
  const RegDDRef *B = load(T, L, T.ivExpr({2}, 1));
  std::vector<const RegDDRef *> Group{A, Other, B};
  auto NotOther = [&](const RegDDRef *R) { return R != Other; };
  EXPECT_TRUE(DDRefUtils::isGroupAccessingContiguousMemory(Group, NotOther, L, nullptr, false,
                                                           128, false));
  // A[i]: a stride of one element is no group.
  std::vector<const RegDDRef *> Unit{load(T, L, T.ivExpr({1})), load(T, L, T.ivExpr({1}, 1))};
  EXPECT_FALSE(DDRefUtils::isGroupAccessingContiguousMemory(
      Unit, [](const RegDDRef *) { return true; }, L, nullptr, false, 128, false));
}

TEST_F(LoopQueries, PerfectNestsAndLifetimeRuns) {
  struct Case {
    const char *Name;
    unsigned Depth;         // Loops in the nest.
    unsigned ExtraAtInner;  // Instructions beside the innermost loop.
    unsigned ExtraAtOuter;  // Instructions beside a non-innermost loop.
    bool InnerPreheader;
    bool AskNear;
    bool Expected;
    std::optional<bool> Near;
  };
  const Case Cases[] = {
      {"DO i { DO j { S } }", 2, 0, 0, false, false, true, std::nullopt},
      {"DO i { DO j { S } }, flag asked", 2, 0, 0, false, true, true, false},
      {"DO i { T; DO j { S } }", 2, 1, 0, false, false, false, std::nullopt},
      {"DO i { T; DO j { S } }, flag asked", 2, 1, 0, false, true, false, true},
      {"five beside the loop", 2, 5, 0, false, true, false, true},
      {"six beside the loop", 2, 6, 0, false, true, false, std::nullopt},
      {"DO i { T; DO j { DO k { S } } }", 3, 0, 1, false, true, false, std::nullopt},
      {"three deep", 3, 0, 0, false, false, true, std::nullopt},
      {"an innermost preheader", 2, 0, 0, true, false, false, std::nullopt},
      {"an innermost preheader, flag asked", 2, 0, 0, true, true, false, true},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLLoop *Outer = T.loop(nullptr, 0, 9);
    HLLoop *Cur = Outer;
    std::vector<HLLoop *> Loops{Outer};
    for (unsigned D = 1; D < C.Depth; ++D) {
      unsigned Extra = D + 1 == C.Depth ? C.ExtraAtInner : (D == 1 ? C.ExtraAtOuter : 0);
      for (unsigned K = 0; K < Extra; ++K)
        T.use(Cur);
      Cur = T.loop(Cur, 0, 9);
      Loops.push_back(Cur);
    }
    T.use(Cur);
    if (C.InnerPreheader)
      T.HNU->insertAsLastPreheaderNode(
          Cur, T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 0), "p"));
    const HLLoop *Innermost = nullptr;
    bool Near = !C.Near.value_or(false);
    bool Got = HLNodeUtils::isPerfectLoopNest(Outer, &Innermost, false, C.AskNear ? &Near : nullptr);
    EXPECT_EQ(Got, C.Expected) << C.Name;
    if (C.Near) {
      EXPECT_EQ(Near, *C.Near) << C.Name;
      EXPECT_EQ(Innermost, Cur) << C.Name;
    } else if (!C.Expected) {
      EXPECT_EQ(Innermost, nullptr) << C.Name << ": untouched";
    }
  }
  // A triangular inner loop needs the permission.
  Nest T(AM);
  HLLoop *Outer = T.loop(nullptr, 0, 9);
  HLLoop *Tri = T.loop(Outer, T.constant(0), T.ivExpr({1}));
  T.use(Tri);
  EXPECT_FALSE(HLNodeUtils::isPerfectLoopNest(Outer));
  EXPECT_TRUE(HLNodeUtils::isPerfectLoopNest(Outer, nullptr, true));
  EXPECT_EQ(HLNodeUtils::getHighestAncestorForPerfectLoopNest(Tri), nullptr);

  // 49 and 50 lifetime starts.
  Function *Start = Intrinsic::getOrInsertDeclaration(T.F->getParent(), Intrinsic::lifetime_start,
                                                      {PointerType::get(T.F->getContext(), 0)});
  for (unsigned N : {49u, 50u}) {
    HLLoop *L = T.loop(nullptr, 0, 9);
    for (unsigned K = 0; K < N; ++K)
      T.HNU->insertAsLastChild(
          L, T.HNU->createCall(Start->getFunctionType(), Start, {T.Self["A"]->clone()}).first);
    EXPECT_EQ(HLNodeUtils::hasManyLifeTimeIntrinsics(L), N == 50) << N;
  }
}

TEST_F(LoopQueries, LoopStatisticsCountInLexicalOrder) {
  Nest T(AM);
  Function *Start = Intrinsic::getOrInsertDeclaration(T.F->getParent(), Intrinsic::lifetime_start,
                                                      {PointerType::get(T.F->getContext(), 0)});
  FunctionCallee User = T.F->getParent()->getOrInsertFunction(
      "user", FunctionType::get(Type::getVoidTy(T.F->getContext()), false));
  // DO i { goto L; if { call user } ; L: ; DO j { lifetime.start; copy } ;
  //        unknown loop { H: ; if { goto H } } }
  HLLoop *Outer = T.loop(nullptr, 0, 9);
  HLLabel *L = T.HNU->createHLLabel("L");
  HLGoto *G = T.HNU->createHLGoto(L);
  T.HNU->insertAsLastChild(Outer, G);
  HLIf *If = T.guard(CmpInst::ICMP_SGT, T.blobExpr("n"), T.constant(5));
  T.HNU->insertAsLastChild(Outer, If);
  T.HNU->insertAsLastChild(If, T.HNU->createCall(User, {}).first, true);
  T.HNU->insertAsLastChild(Outer, L);
  HLLoop *Inner = T.loop(Outer, 0, 3);
  T.HNU->insertAsLastChild(Inner, T.HNU->createCall(Start->getFunctionType(), Start,
                                                    {T.Self["A"]->clone()})
                                      .first);
  T.use(Inner);
  HLLoop *Unknown = T.HNU->createUnknownHLLoop(T.ty(64), 1);
  T.HNU->insertAsLastChild(Outer, Unknown);
  HLLabel *H = T.HNU->createHLLabel("H");
  T.HNU->insertAsLastChild(Unknown, H);
  HLIf *Bottom = T.guard(CmpInst::ICMP_SGT, T.blobExpr("n"), T.constant(5));
  T.HNU->insertAsLastChild(Unknown, Bottom);
  T.HNU->insertAsLastChild(Bottom, T.HNU->createHLGoto(H), true);
  T.HNU->initTopSortNum();

  HIRLoopStatistics LS;
  const LoopStatistics &Total = LS.getTotalStatisticsImpl(Outer);
  EXPECT_EQ(Total.NumLabels, 1u) << "the header label does not count";
  ASSERT_EQ(Total.Gotos.size(), 1u) << "the back edge does not count";
  EXPECT_EQ(Total.Gotos[0], G);
  EXPECT_EQ(Total.NumIfs, 2u);
  EXPECT_EQ(Total.NumChildLoops, 2u);
  EXPECT_EQ(Total.NumUserCalls, 1u);
  EXPECT_EQ(Total.NumIntrinsics, 1u) << "copies are not calls";
  const LoopStatistics &Self = LS.getSelfStatisticsImpl(Outer);
  EXPECT_EQ(Self.NumIntrinsics, 0u) << "nested loops are not entered";
  EXPECT_EQ(Self.NumChildLoops, 2u);
  EXPECT_EQ(Self.NumUserCalls, 1u);
  EXPECT_EQ(&LS.getTotalStatisticsImpl(Outer), &Total) << "cached";
  // A change of the inner body drops the records around it.
  T.HNU->insertAsLastChild(Inner, T.HNU->createCall(User, {}).first);
  LS.markLoopBodyModified(Inner);
  EXPECT_EQ(LS.getTotalStatisticsImpl(Outer).NumUserCalls, 2u);
  EXPECT_EQ(LS.getSelfStatisticsImpl(Outer).NumUserCalls, 1u);
  EXPECT_EQ(LS.getTotalStatisticsImpl(T.Reg).NumChildLoops, 3u);
}

TEST_F(LoopQueries, IdiomShapes) {
  // Fastest subscripts that move with another level.
  struct Case {
    const char *Name;
    std::function<CanonExpr *(Nest &)> Index;
    bool NonLinearStoreFirst;
    bool Expected;
  };
  const Case Cases[] = {
      {"A[i2]", [](Nest &T) { return T.ivExpr({0, 1}); }, false, false},
      {"A[i1]", [](Nest &T) { return T.ivExpr({1}); }, false, true},
      {"A[3 x i1 + i2]", [](Nest &T) { return T.ivExpr({3, 1}); }, false, true},
      {"A[i1] after a non-linear store", [](Nest &T) { return T.ivExpr({1}); }, true, false},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLLoop *Outer = T.loop(nullptr, 0, 9);
    HLLoop *Inner = T.loop(Outer, 0, 9);
    if (C.NonLinearStoreFirst) {
      CanonExpr *Index = T.blobExpr("x");
      Index->setNonLinear();
      RegDDRef *Dst = T.ddru().createMemRef(T.ty(32), T.blob("A"), 0);
      Dst->addDimension(Index);
      T.HNU->insertAsLastChild(
          Inner, T.HNU->createStore(T.ddru().createConstDDRef(T.ty(32), 0), "st", Dst));
    }
    load(T, Inner, C.Index(T));
    EXPECT_EQ(HLNodeUtils::hasNonUnitStrideRefs(Inner), C.Expected) << C.Name;
  }

  // A reduction temp t live through both loops of DO i { DO j { t = t + 1 } }.
  Nest T(AM);
  HLLoop *Outer = T.loop(nullptr, 0, 9);
  HLLoop *Inner = T.loop(Outer, 0, 9);
  RegDDRef *Acc = T.Self["x"];
  unsigned S = Acc->getSymbase();
  for (HLLoop *L : {Outer, Inner}) {
    L->addLiveInTemp(S);
    L->addLiveOutTemp(S);
  }
  T.HNU->insertAsLastChild(Inner, T.HNU->createCopyInst(Acc->clone(), "t", Acc->clone()));
  EXPECT_EQ(HLNodeUtils::getOutermostLoopForLoopnestReduction(Acc, Inner), Outer);
  // A use of t in the outer body outside the inner loop ends the nest.
  T.HNU->insertAsLastChild(Outer, T.HNU->createCopyInst(Acc->clone(), "u"));
  EXPECT_EQ(HLNodeUtils::getOutermostLoopForLoopnestReduction(Acc, Inner), Inner);
  Nest U(AM);
  HLLoop *O2 = U.loop(nullptr, 0, 9);
  HLLoop *I2 = U.loop(O2, 0, 9);
  EXPECT_EQ(HLNodeUtils::getOutermostLoopForLoopnestReduction(U.Self["x"], I2), I2)
      << "not live through the outer loop";
}

TEST_F(LoopQueries, RedundantNodeRemoval) {
  auto Copy = [](Nest &T, HLNode *Parent, int64_t V, RegDDRef *Lval = nullptr) {
    HLInst *I = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), V), "c", Lval);
    if (auto *If = dyn_cast<HLIf>(Parent))
      T.HNU->insertAsLastChild(If, I, V != 2);
    else
      T.HNU->insertAsLastChild(Parent, I);
    return I;
  };
  // if (K < 5) { A } else { B }: the branch that runs takes the if's place.
  for (int64_t K : {3, 7}) {
    Nest T(AM);
    HLIf *If = T.guard(CmpInst::ICMP_SLT, T.constant(K), T.constant(5));
    T.HNU->insertAsLastChild(T.Reg, If);
    HLInst *A = Copy(T, If, 1), *B = Copy(T, If, 2);
    T.HNU->initTopSortNum();
    EXPECT_TRUE(T.HNU->removeRedundantNodes(T.Reg, false));
    EXPECT_FALSE(If->isAttached());
    EXPECT_EQ(A->isAttached(), K < 5);
    EXPECT_EQ(B->isAttached(), K >= 5);
    EXPECT_EQ(&T.Reg->getChildren().front(), K < 5 ? A : B);
  }

  // One loop per row; the row says what its body holds.
  enum Body { TempNotLiveOut, TempLiveOut, Store, Goto, KnownFalseZtt, NoIteration, Unknown };
  struct Case {
    const char *Name;
    Body What;
    bool Disabled;
    bool Stays;
  };
  const Case Cases[] = {
      {"a temp nobody reads", TempNotLiveOut, false, false},
      {"a temp nobody reads, removal disabled", TempNotLiveOut, true, true},
      {"a temp live out", TempLiveOut, false, true},
      {"a store", Store, false, true},
      {"a goto", Goto, false, true},
      {"a zero-trip test known false", KnownFalseZtt, false, false},
      {"no iteration", NoIteration, false, false},
      {"an unknown loop", Unknown, false, true},
  };
  for (const Case &C : Cases) {
    Nest T(AM);
    HLIf *Ztt = C.What == KnownFalseZtt ? T.guard(CmpInst::ICMP_SLT, T.constant(5), T.constant(3))
                                        : nullptr;
    HLLoop *L;
    if (C.What == Unknown) {
      L = T.HNU->createUnknownHLLoop(T.ty(64), 1);
      T.HNU->insertAsLastChild(T.Reg, L);
    } else {
      L = T.loop(nullptr, T.constant(0), C.What == NoIteration ? T.constant(-1) : T.blobExpr("y"),
                 1, true, Ztt);
    }
    HLInst *Pre = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 9), "p");
    T.HNU->insertAsLastPreheaderNode(L, Pre);
    RegDDRef *Tmp = T.Self["x"]->clone();
    if (C.What == Store) {
      RegDDRef *Dst = T.ddru().createMemRef(T.ty(32), T.blob("A"), 0);
      Dst->addDimension(T.ivExpr({1}));
      T.HNU->insertAsLastChild(
          L, T.HNU->createStore(T.ddru().createConstDDRef(T.ty(32), 0), "st", Dst));
    } else if (C.What == Goto) {
      HLLabel *Lbl = T.HNU->createHLLabel("after");
      T.HNU->insertAsLastChild(T.Reg, Lbl);
      T.HNU->insertAsLastChild(L, T.HNU->createHLGoto(Lbl));
    } else {
      Copy(T, L, 4, Tmp);
    }
    if (C.What == TempLiveOut)
      L->addLiveOutTemp(Tmp->getSymbase());
    T.HNU->initTopSortNum();
    DisableAggressiveRedundantLoopRemoval = C.Disabled;
    T.HNU->removeRedundantNodes(T.Reg, false);
    DisableAggressiveRedundantLoopRemoval = false;
    EXPECT_EQ(L->isAttached(), C.Stays) << C.Name;
    // The preheader runs before the loop whether it ran or not, except
    // under a zero-trip test that is known false.
    EXPECT_EQ(Pre->isAttached(), C.What != KnownFalseZtt) << C.Name;
  }

  {
    // An effect-free loop under a test that is not known: its preheader
    // stays under that test.
    Nest T(AM);
    HLLoop *L = T.loop(nullptr, T.constant(0), T.blobExpr("y"), 1, true,
                       T.guard(CmpInst::ICMP_SGT, T.blobExpr("y"), T.constant(0)));
    HLInst *Pre = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 9), "p");
    T.HNU->insertAsLastPreheaderNode(L, Pre);
    Copy(T, L, 4, T.Self["x"]->clone());
    T.HNU->initTopSortNum();
    EXPECT_TRUE(T.HNU->removeRedundantNodes(T.Reg, false));
    EXPECT_FALSE(L->isAttached());
    ASSERT_TRUE(Pre->isAttached());
    EXPECT_TRUE(isa<HLIf>(Pre->getParent()));
  }
  {
    // The empty-node walk keeps the same guard.
    Nest T(AM);
    HLLoop *L = T.loop(nullptr, T.constant(0), T.blobExpr("y"), 1, true,
                       T.guard(CmpInst::ICMP_SGT, T.blobExpr("y"), T.constant(0)));
    HLInst *Post = T.HNU->createCopyInst(T.ddru().createConstDDRef(T.ty(64), 9), "p");
    T.HNU->insertAsLastPostexitNode(L, Post);
    T.HNU->initTopSortNum();
    EXPECT_TRUE(T.HNU->removeEmptyNodes(T.Reg, false));
    EXPECT_FALSE(L->isAttached());
    ASSERT_TRUE(Post->isAttached());
    EXPECT_TRUE(isa<HLIf>(Post->getParent()));
  }

  {
    // DO i { DO j { x = 4 } postexit: A[i] = 0 }: the inner loop goes, its
    // postexit's store keeps the outer loop.
    Nest T(AM);
    HLLoop *Outer = T.loop(nullptr, T.constant(0), T.blobExpr("y"));
    HLLoop *Inner = T.loop(Outer, T.constant(0), T.blobExpr("y"));
    Copy(T, Inner, 4, T.Self["x"]->clone());
    RegDDRef *Dst = T.ddru().createMemRef(T.ty(32), T.blob("A"), 0);
    Dst->addDimension(T.ivExpr({1}));
    HLInst *St = T.HNU->createStore(T.ddru().createConstDDRef(T.ty(32), 0), "st", Dst);
    T.HNU->insertAsFirstPostexitNode(Inner, St);
    T.HNU->initTopSortNum();
    EXPECT_TRUE(T.HNU->removeRedundantNodes(T.Reg, false));
    EXPECT_FALSE(Inner->isAttached());
    EXPECT_TRUE(St->isAttached());
    EXPECT_TRUE(Outer->isAttached());
    EXPECT_EQ(St->getParentLoop(), Outer);
  }

  // Lifetime markers around nothing go, around an access they stay.
  Function *Start = Intrinsic::getOrInsertDeclaration(AM.fn("f").getParent(),
                                                      Intrinsic::lifetime_start,
                                                      {PointerType::get(AM.fn("f").getContext(), 0)});
  Function *End = Intrinsic::getOrInsertDeclaration(AM.fn("f").getParent(), Intrinsic::lifetime_end,
                                                    {PointerType::get(AM.fn("f").getContext(), 0)});
  for (bool Access : {false, true}) {
    Nest T(AM);
    auto Marker = [&](Function *Fn) {
      HLInst *I = T.HNU->createCall(Fn->getFunctionType(), Fn, {T.Self["A"]->clone()}).first;
      T.HNU->insertAsLastChild(T.Reg, I);
      return I;
    };
    HLInst *S = Marker(Start);
    if (Access)
      load(T, T.Reg, T.constant(0));
    HLInst *E = Marker(End);
    T.HNU->initTopSortNum();
    T.HNU->removeRedundantNodes(T.Reg, false);
    EXPECT_EQ(S->isAttached(), Access);
    EXPECT_EQ(E->isAttached(), Access);
  }
  // A pair split over the branches of an if, or with a goto between that
  // may skip the end, stays.
  for (bool Split : {true, false}) {
    Nest T(AM);
    auto Marker = [&](Function *Fn) {
      return T.HNU->createCall(Fn->getFunctionType(), Fn, {T.Self["A"]->clone()}).first;
    };
    HLIf *If = T.guard(CmpInst::ICMP_SGT, T.blobExpr("n"), T.constant(5));
    HLInst *S = Marker(Start), *E = Marker(End);
    if (Split) {
      T.HNU->insertAsLastChild(T.Reg, If);
      T.HNU->insertAsLastChild(If, S, true);
      T.HNU->insertAsLastChild(If, E, false);
    } else {
      T.HNU->insertAsLastChild(T.Reg, S);
      T.HNU->insertAsLastChild(T.Reg, If);
      T.HNU->insertAsLastChild(T.Reg, E);
      HLLabel *Lbl = T.HNU->createHLLabel("skip");
      T.HNU->insertAsLastChild(T.Reg, Lbl);
      T.HNU->insertAsLastChild(If, T.HNU->createHLGoto(Lbl), true);
    }
    T.HNU->initTopSortNum();
    T.HNU->removeRedundantNodes(T.Reg, false);
    EXPECT_TRUE(S->isAttached()) << (Split ? "split" : "goto");
    EXPECT_TRUE(E->isAttached()) << (Split ? "split" : "goto");
  }

  // Emptied parents go too when asked.
  for (bool Parents : {false, true}) {
    Nest T(AM);
    HLIf *If = T.guard(CmpInst::ICMP_SGT, T.blobExpr("n"), T.constant(5));
    T.HNU->insertAsLastChild(T.Reg, If);
    HLLoop *L = T.HNU->createHLLoop(nullptr, T.ref(T.constant(0)), T.ref(T.blobExpr("y")),
                                    T.ddru().createConstDDRef(T.ty(64), 1), 1);
    T.HNU->insertAsLastChild(If, L, true);
    Copy(T, L, 4, T.Self["x"]->clone());
    T.HNU->initTopSortNum();
    EXPECT_TRUE(T.HNU->removeRedundantNodes(L, Parents));
    EXPECT_FALSE(L->isAttached());
    EXPECT_EQ(If->isAttached(), !Parents);
  }
}

// Small counted loops of narrow and wide IVs, negative starts, steps above 1
// and a count-down loop, parsed as a kernel would be.
const char *CountedLoopsIR = R"(
define void @narrow(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i8 [ -5, %entry ], [ %i.next, %loop ]
  %x = sext i8 %i to i64
  %p = getelementptr inbounds i32, ptr %a, i64 %x
  store i32 1, ptr %p
  %i.next = add nsw i8 %i, 1
  %c = icmp slt i8 %i.next, 4
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
define void @stepped(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 2, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 1, ptr %p
  %i.next = add nuw nsw i64 %i, 3
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
define void @down(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 200, %entry ], [ %i.next, %loop ]
  %x = zext i32 %i to i64
  %p = getelementptr inbounds i32, ptr %a, i64 %x
  store i32 1, ptr %p
  %i.next = add nsw i32 %i, -7
  %c = icmp sgt i32 %i.next, -30
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
define void @unsigned8(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i8 [ 10, %entry ], [ %i.next, %loop ]
  %x = zext i8 %i to i64
  %p = getelementptr inbounds i32, ptr %a, i64 %x
  store i32 1, ptr %p
  %i.next = add nuw i8 %i, 1
  %c = icmp ult i8 %i.next, 250
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

// Differential on the parsed loop-nest kernels: every constant trip count
// the HIR claims agrees with scalar evolution's count of the same loop, and
// every claimed IV maximum lies below the claimed count.
TEST(LoopQueriesKernels, TripCountsAgreeWithScalarEvolution) {
  SmallString<256> Path(ZEMYX_LOOPOPT_KERNELS_DIR);
  Path += "/loopnests.ll";
  auto Buffer = MemoryBuffer::getFile(Path);
  ASSERT_TRUE(bool(Buffer));
  unsigned Compared = 0;
  for (StringRef Text : {(*Buffer)->getBuffer(), StringRef(CountedLoopsIR)}) {
    zemyx_test::AnalysedModule AM(Text);
    ASSERT_TRUE(AM.ok());
    FunctionAnalysisManager &FAM = AM.fam();
    FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
    for (Function &F : AM.module()) {
      if (F.isDeclaration())
        continue;
      SCOPED_TRACE(F.getName().str());
      FunctionPassManager FPM;
      FPM.addPass(LoopSimplifyPass());
      FPM.addPass(LCSSAPass());
      FPM.addPass(HIRSSADeconstructionPass());
      FPM.run(F, FAM);
      auto HIR = std::make_unique<HIRFramework>(
          F, FAM.getResult<DominatorTreeAnalysis>(F), FAM.getResult<PostDominatorTreeAnalysis>(F),
          FAM.getResult<LoopAnalysis>(F), FAM.getResult<AAManager>(F),
          FAM.getResult<HIRRegionIdentificationAnalysis>(F),
          FAM.getResult<HIRSCCFormationAnalysis>(F), HIRFrameworkAnalysisProvider());
      ScalarEvolution &SE = FAM.getResult<ScalarEvolutionAnalysis>(F);
      for (HLRegion *Reg : HIR->getRegions())
        HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                               [&](HLNode *N) {
                                 auto *L = dyn_cast<HLLoop>(N);
                                 uint64_t TC = 0;
                                 if (!L || !L->getOrigLoop())
                                   return true;
                                 bool Const = L->isConstTripLoop(&TC);
                                 unsigned SETC = SE.getSmallConstantTripCount(L->getOrigLoop());
                                 if (Const && SETC) {
                                   ++Compared;
                                   EXPECT_EQ(TC, SETC) << "loop at level " << L->getNestingLevel();
                                 }
                                 // Scalar evolution's largest count bounds the IV too.
                                 if (!Const)
                                   TC = SE.getSmallConstantMaxTripCount(L->getOrigLoop());
                                 if (!L->hasChildren())
                                   return true;
                                 CanonExpr *IV = L->getCanonExprUtils().createCanonExpr(
                                     L->getIVType(), 0, 0);
                                 IV->addIV(L->getNestingLevel(), 0, 1);
                                 int64_t Max;
                                 if (HLNodeUtils::getMaxValue(IV, &*L->child_begin(), Max)) {
                                   ++Compared;
                                   EXPECT_GE(Max, 0);
                                   if (TC > 0) {
                                     EXPECT_LT(uint64_t(Max), TC)
                                         << "level " << L->getNestingLevel();
                                   }
                                 }
                                 L->getCanonExprUtils().destroy(IV);
                                 return true;
                               });
      FAM.invalidate(F, PreservedAnalyses::none());
      FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
    }
  }
  EXPECT_GT(Compared, 0u);
}

namespace {

// Builds the HIR of every function of Text the way the loop optimiser's
// entry does and hands each function, its framework and scalar evolution on.
void withKernelHIR(StringRef Text,
                   function_ref<void(Function &, HIRFramework &, ScalarEvolution &)> Visit) {
  zemyx_test::AnalysedModule AM(Text);
  ASSERT_TRUE(AM.ok());
  FunctionAnalysisManager &FAM = AM.fam();
  FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
  for (Function &F : AM.module()) {
    if (F.isDeclaration())
      continue;
    SCOPED_TRACE(F.getName().str());
    FunctionPassManager FPM;
    FPM.addPass(LoopSimplifyPass());
    FPM.addPass(LCSSAPass());
    FPM.addPass(HIRSSADeconstructionPass());
    FPM.run(F, FAM);
    auto HIR = std::make_unique<HIRFramework>(
        F, FAM.getResult<DominatorTreeAnalysis>(F), FAM.getResult<PostDominatorTreeAnalysis>(F),
        FAM.getResult<LoopAnalysis>(F), FAM.getResult<AAManager>(F),
        FAM.getResult<HIRRegionIdentificationAnalysis>(F),
        FAM.getResult<HIRSCCFormationAnalysis>(F), HIRFrameworkAnalysisProvider());
    Visit(F, *HIR, FAM.getResult<ScalarEvolutionAnalysis>(F));
    HIR.reset();
    FAM.invalidate(F, PreservedAnalyses::none());
    FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
  }
}

// The step of Address in loop L as scalar evolution sees it: 0 when the
// address does not vary in L, none when it varies but not as a constant
// step of an add-recurrence.
std::optional<int64_t> scevStepIn(ScalarEvolution &SE, const SCEV *Address, const Loop *L) {
  for (const SCEV *S = Address;;) {
    if (SE.isLoopInvariant(S, L))
      return 0;
    const auto *Rec = dyn_cast<SCEVAddRecExpr>(S);
    if (!Rec)
      return std::nullopt;
    if (Rec->getLoop() == L) {
      if (!Rec->isAffine())
        return std::nullopt;
      const auto *Step = dyn_cast<SCEVConstant>(Rec->getStepRecurrence(SE));
      if (!Step || Step->getAPInt().getSignificantBits() > 64)
        return std::nullopt;
      return Step->getAPInt().getSExtValue();
    }
    S = Rec->getStart();
  }
}

} // namespace

// Differential on real kernels: wherever the HIR claims a constant byte
// stride of a load or store at a level and scalar evolution sees the
// address as an add-recurrence of that loop with a constant step, the two
// agree. The kernels of the front end's fixtures and the loop-nest kernels.
TEST(LoopQueriesKernels, ByteStridesAgreeWithAddressRecurrences) {
  std::vector<std::string> Paths{std::string(ZEMYX_LOOPOPT_KERNELS_DIR) + "/loopnests.ll"};
  std::error_code EC;
  for (sys::fs::directory_iterator It(ZEMYX_LOOPOPT_CLANG22_DIR, EC), End; It != End && !EC;
       It.increment(EC))
    if (StringRef(It->path()).ends_with(".ll"))
      Paths.push_back(It->path());
  std::sort(Paths.begin() + 1, Paths.end());
  unsigned Compared = 0, Claimed = 0, Nonzero = 0;
  for (const std::string &Path : Paths) {
    SCOPED_TRACE(Path);
    auto Buffer = MemoryBuffer::getFile(Path);
    ASSERT_TRUE(bool(Buffer));
    withKernelHIR((*Buffer)->getBuffer(), [&](Function &, HIRFramework &HIR,
                                              ScalarEvolution &SE) {
      for (HLRegion *Reg : HIR.getRegions())
        HLNodeUtils::walkRange(
            Reg, Reg->getChildren().begin(), Reg->getChildren().end(), [&](HLNode *N) {
              auto *I = dyn_cast<HLInst>(N);
              if (!I || !I->getLLVMInstruction() || !I->getParentLoop())
                return true;
              Instruction *Orig = I->getLLVMInstruction();
              Value *Address = getLoadStorePointerOperand(Orig);
              RegDDRef *Ref = isa<LoadInst>(Orig)    ? I->getRvalDDRef()
                              : isa<StoreInst>(Orig) ? I->getLvalDDRef()
                                                     : nullptr;
              if (!Address || !Ref || !Ref->isMemRef())
                return true;
              const SCEV *AddressSCEV = SE.getSCEV(Address);
              for (unsigned Level = 1; Level <= I->getNodeLevel(); ++Level) {
                const HLLoop *L = I->getParentLoopAtLevel(Level);
                int64_t Stride = 0;
                if (!L || !L->getOrigLoop() || !Ref->getConstStrideAtLevel(Level, &Stride))
                  continue;
                ++Claimed;
                std::optional<int64_t> Step = scevStepIn(SE, AddressSCEV, L->getOrigLoop());
                if (!Step)
                  continue;
                ++Compared;
                Nonzero += Stride != 0;
                std::string Where;
                raw_string_ostream OS(Where);
                OS << "level " << Level << " of" << *Orig << ": " << *AddressSCEV;
                EXPECT_EQ(Stride, *Step) << Where;
              }
              return true;
            });
    });
  }
  EXPECT_GE(Compared, 10u) << Claimed << " claims, " << Nonzero << " not zero";
  EXPECT_GE(Nonzero, 5u);
}
