// Value check of the canonical-expression algebra: random expressions over
// i8/i16/i32/i64 (IVs at several levels, blobs over function arguments,
// denominators, signed and unsigned division, casts) are evaluated by a
// reference evaluator of the expression formula (wrapping numerator,
// truncating division, cast) with a small scalar-evolution evaluator for
// the blobs. Every operation that answers success must keep the value on
// every sampled point; a refusal must leave the operands unchanged.
//
// A quotient is only defined where its numerator, computed exactly from the
// 64-bit coefficients, does not wrap (the division of the source program
// was done on the mathematical value), so points where an expression with a
// denominator wraps are not compared.
//
// ZEMYX_CANONEXPR_SWEEP sets the number of rounds (the long sweep).
#include "CanonExpr.h"
#include "CanonExprUtils.h"
#include "LoopOptTestSupport.h"
#include "framework/HIRFramework.h"

#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/IR/Constants.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// SetUp reads three blobs of each type to build the compound ones, so each width needs at least
// three arguments.
const char *ValueIR = R"(
define void @vals(i8 %a8, i8 %b8, i8 %c8, i16 %a16, i16 %b16, i16 %c16,
                  i32 %a32, i32 %b32, i32 %c32, i64 %a64, i64 %b64, i64 %c64) {
  ret void
}
)";

// Random IVs use levels 1 to 4 only. Few levels make it likely that two expressions share an IV,
// so that terms merge and cancel.
constexpr unsigned MaxTestLevel = 4;

struct Point {
  DenseMap<const Value *, APInt> Args;
  // Indexed by loop level, so slot 0 is unused. Values are 64-bit and are cut down to the
  // expression's width by evalCE.
  uint64_t IV[MaxLoopNestLevel + 1] = {};
};

// Evaluates recursively with wrapping arithmetic at the width of each node. nullopt means "no
// value here" and passes up through the operands, so an unsupported node or a division by zero
// drops the point instead of failing the test.
std::optional<APInt> evalSCEV(const SCEV *S, const Point &P) {
  unsigned W = S->getType()->getIntegerBitWidth();
  if (const auto *C = dyn_cast<SCEVConstant>(S))
    return C->getAPInt();
  if (const auto *U = dyn_cast<SCEVUnknown>(S)) {
    auto It = P.Args.find(U->getValue());
    if (It != P.Args.end())
      return It->second;
    if (const auto *CI = dyn_cast<ConstantInt>(U->getValue()))
      return CI->getValue();
    return std::nullopt;
  }
  if (const auto *Cast = dyn_cast<SCEVCastExpr>(S)) {
    std::optional<APInt> V = evalSCEV(Cast->getOperand(), P);
    if (!V)
      return std::nullopt;
    switch (S->getSCEVType()) {
    case scTruncate:
      return V->trunc(W);
    case scZeroExtend:
      return V->zext(W);
    case scSignExtend:
      return V->sext(W);
    default:
      return std::nullopt;
    }
  }
  if (const auto *D = dyn_cast<SCEVUDivExpr>(S)) {
    std::optional<APInt> L = evalSCEV(D->getLHS(), P), R = evalSCEV(D->getRHS(), P);
    if (!L || !R || R->isZero())
      return std::nullopt;
    return L->udiv(*R);
  }
  // A recurrence depends on a loop iteration, which evaluation at a Point does not model.
  if (isa<SCEVAddRecExpr>(S) || S->operands().empty())
    return std::nullopt;
  std::optional<APInt> Acc;
  for (const SCEV *Op : S->operands()) {
    std::optional<APInt> V = evalSCEV(Op, P);
    if (!V)
      return std::nullopt;
    // The first operand seeds the result, so no neutral element is needed. For min and max it
    // would depend on width and signedness.
    if (!Acc) {
      Acc = *V;
      continue;
    }
    switch (S->getSCEVType()) {
    case scAddExpr:
      *Acc += *V;
      break;
    case scMulExpr:
      *Acc *= *V;
      break;
    case scSMaxExpr:
      Acc = APIntOps::smax(*Acc, *V);
      break;
    case scUMaxExpr:
      Acc = APIntOps::umax(*Acc, *V);
      break;
    case scSMinExpr:
      Acc = APIntOps::smin(*Acc, *V);
      break;
    case scUMinExpr:
    // The sequential form differs from the plain one only in how poison spreads. The values here
    // are plain numbers, so both are the same minimum.
    case scSequentialUMinExpr:
      Acc = APIntOps::umin(*Acc, *V);
      break;
    default:
      return std::nullopt;
    }
  }
  return Acc;
}

/// The exact value of a blob, with the arguments taken signed or unsigned:
/// arithmetic nodes exactly, other nodes as their wrapped value.
std::optional<APInt> evalSCEVExact(const SCEV *S, const Point &P, bool Signed, unsigned Wide) {
  auto Extend = [&](const APInt &V) { return Signed ? V.sext(Wide) : V.zext(Wide); };
  // Constants are sign-extended even for unsigned division. Otherwise the factor -1 in an i8 blob
  // a - b would count as 255, and the exact value would seem to wrap where a - b does not.
  if (const auto *C = dyn_cast<SCEVConstant>(S))
    return C->getAPInt().sext(Wide);
  if (isa<SCEVAddExpr>(S) || isa<SCEVMulExpr>(S)) {
    APInt Acc(Wide, isa<SCEVAddExpr>(S) ? 0 : 1);
    for (const SCEV *Op : S->operands()) {
      std::optional<APInt> V = evalSCEVExact(Op, P, Signed, Wide);
      if (!V)
        return std::nullopt;
      Acc = isa<SCEVAddExpr>(S) ? Acc + *V : Acc * *V;
    }
    return Acc;
  }
  // Casts, divisions, minima and maxima have no exact counterpart here, so their wrapped result is
  // widened as it is.
  std::optional<APInt> V = evalSCEV(S, P);
  if (!V)
    return std::nullopt;
  return Extend(*V);
}

/// The value of the expression at P; nullopt where it is not defined (a
/// blob divides by zero, or a quotient's numerator wraps).
std::optional<APInt> evalCE(const CanonExpr *CE, const Point &P, BlobUtils &BU) {
  Type *Src = CE->getSrcType(), *Dest = CE->getDestType();
  if (!Src->isIntegerTy() || !Dest->isIntegerTy())
    return std::nullopt;
  unsigned W = Src->getIntegerBitWidth();
  bool Signed = CE->isSignedDiv();
  constexpr unsigned Wide = 256;
  // Two sums run side by side. N wraps at the source width and gives the result; NW is the exact
  // numerator and only decides whether a quotient is defined.
  APInt N(W, 0), NW(Wide, 0);
  auto Add = [&](int64_t Coeff, unsigned Blob, std::optional<uint64_t> IV) -> bool {
    // The flags take the coefficient as signed and allow bits to be cut off: 255 in i8 becomes -1.
    // NW keeps the full 255.
    APInt C(W, static_cast<uint64_t>(Coeff), true, true);
    APInt T = C, TW = APInt(64, static_cast<uint64_t>(Coeff), true).sext(Wide);
    if (Blob) {
      std::optional<APInt> B = evalSCEV(BU.getBlob(Blob), P);
      std::optional<APInt> BW = evalSCEVExact(BU.getBlob(Blob), P, Signed, Wide);
      if (!B || !BW || B->getBitWidth() != W)
        return false;
      T *= *B;
      TW *= *BW;
    }
    if (IV) {
      T *= APInt(W, *IV, false, true);
      // The exact sum takes the IV as unsigned. A substituted -1 therefore counts as 2^64 - 1 and
      // normally makes a quotient's numerator wrap, so such points are skipped when there is a
      // denominator.
      TW *= APInt(Wide, *IV);
    }
    N += T;
    NW += TW;
    return true;
  };
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L)
    if (CE->hasIV(L) && !Add(CE->getIVConstCoeff(L), CE->getIVBlobCoeff(L), P.IV[L]))
      return std::nullopt;
  for (auto It = CE->blob_begin(); It != CE->blob_end(); ++It)
    if (!Add(It->Coeff, It->BlobIndex, std::nullopt))
      return std::nullopt;
  // The result can be ignored: without a blob, Add cannot fail.
  Add(CE->getConstant(), 0, std::nullopt);
  if (CE->getDenominator() != 1) {
    // The denominator has to survive the cut to the source width. As zero or, for signed division,
    // as a negative number it would divide by something else than the expression says.
    APInt D(W, static_cast<uint64_t>(CE->getDenominator()), false, true);
    if (D.isZero() || (Signed && D.isNegative()))
      return std::nullopt;
    // For i8 a numerator of 130 wraps if signed but fits if unsigned, while -1 fits if signed and
    // counts as wrapping if unsigned.
    bool Wraps = Signed ? !NW.isSignedIntN(W) : (NW.isNegative() || !NW.isIntN(W));
    if (Wraps)
      return std::nullopt;
    N = Signed ? N.sdiv(D) : N.udiv(D);
  }
  // The cast comes last, after the division, and is chosen by the widths. The sign-extension flag
  // matters only when widening.
  unsigned DW = Dest->getIntegerBitWidth();
  if (DW < W)
    return N.trunc(DW);
  if (DW > W)
    return CE->isSExtFlag() ? N.sext(DW) : N.zext(DW);
  return N;
}

/// Every field of an expression, for the unchanged-on-refusal check.
struct Snapshot {
  Type *Src, *Dest;
  bool IsSExt, IsSignedDiv;
  // The count is kept beside the list of IV entries, so an operation that leaves the entries alone
  // but spoils the count is noticed as well.
  unsigned Level, NumIVs;
  std::vector<std::pair<unsigned, int64_t>> IVs, Blobs;
  int64_t Const, Denom;
  explicit Snapshot(const CanonExpr *CE)
      : Src(CE->getSrcType()), Dest(CE->getDestType()), IsSExt(CE->isSExtFlag()),
        IsSignedDiv(CE->isSignedDiv()), Level(CE->getDefinedAtLevel()),
        NumIVs(CE->getNumIVs()), Const(CE->getConstant()), Denom(CE->getDenominator()) {
    for (auto It = CE->iv_begin(); It != CE->iv_end(); ++It)
      IVs.push_back({It->BlobIndex, It->Coeff});
    for (auto It = CE->blob_begin(); It != CE->blob_end(); ++It)
      Blobs.push_back({It->BlobIndex, It->Coeff});
  }
  // Blobs are compared by index, and the vectors by order too. A refusal may therefore not even
  // reorder terms or swap in an equal blob.
  bool operator==(const Snapshot &O) const {
    return Src == O.Src && Dest == O.Dest && IsSExt == O.IsSExt &&
           IsSignedDiv == O.IsSignedDiv && Level == O.Level && NumIVs == O.NumIVs &&
           IVs == O.IVs && Blobs == O.Blobs && Const == O.Const && Denom == O.Denom;
  }
};

// Writes, for example, 3*[b5]*i2 for an IV with a blob factor; b0 there means a constant factor.
// Callers build the text before they change the expression, so a failure shows the input.
std::string describe(const CanonExpr *CE) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "(";
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L)
    if (CE->hasIV(L))
      OS << CE->getIVConstCoeff(L) << "*[b" << CE->getIVBlobCoeff(L) << "]*i" << L << " + ";
  for (auto It = CE->blob_begin(); It != CE->blob_end(); ++It)
    OS << It->Coeff << "*b" << It->BlobIndex << " + ";
  OS << CE->getConstant() << ")/" << CE->getDenominator() << (CE->isSignedDiv() ? "s" : "u")
     << " " << *CE->getSrcType() << "->" << *CE->getDestType()
     << (CE->isSExtFlag() ? " sext" : "");
  return S;
}

class CanonExprValues : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(AM.ok());
    F = &AM.fn("vals");
    SE = &AM.get<ScalarEvolutionAnalysis>("vals");
    HIRF = std::make_unique<HIRFramework>(*F, *SE);
    unsigned Symbase = 3;
    for (Argument &A : F->args()) {
      unsigned Index = 0;
      HIRF->getBlobUtils().createBlob(&A, Symbase++, true, &Index);
      // Temps holds only plain arguments, the ones that can be replaced. Blobs starts with the
      // same indices and also receives the compound ones below.
      Temps[A.getType()].push_back(Index);
      Blobs[A.getType()].push_back(Index);
    }
    BlobUtils &BU = HIRF->getBlobUtils();
    for (auto &[Ty, List] : Temps) {
      // The compound blobs are a x b, a + c, b/3 and smax(a, b). They reuse the arguments, so
      // replacing a temp also has to rebuild blobs that contain it.
      const SCEV *A = BU.getBlob(List[0]), *B = BU.getBlob(List[1]), *C = BU.getBlob(List[2]);
      unsigned I = 0;
      BU.createMulBlob(A, B, true, &I);
      Blobs[Ty].push_back(I);
      BU.createAddBlob(A, C, true, &I);
      Blobs[Ty].push_back(I);
      BU.createUDivBlob(B, SE->getConstant(Ty, 3), true, &I);
      Blobs[Ty].push_back(I);
      BU.createSMaxBlob(A, B, true, &I);
      Blobs[Ty].push_back(I);
    }
    for (Argument &A : F->args())
      Types.push_back(A.getType());
    // std::unique removes only neighbours, so the twelve argument types must be sorted first to
    // leave the four distinct ones.
    llvm::sort(Types);
    Types.erase(std::unique(Types.begin(), Types.end()), Types.end());
  }

  // Draws from 0 to N - 1. N must not be 0, as N - 1 would wrap to the largest value; pick
  // therefore needs a non-empty vector.
  uint64_t rnd(uint64_t N) { return std::uniform_int_distribution<uint64_t>(0, N - 1)(Rng); }
  bool chance(unsigned Percent) { return rnd(100) < Percent; }
  template <typename T> const T &pick(const std::vector<T> &V) { return V[rnd(V.size())]; }
  int64_t coefficient() {
    // The larger entries sit on the i8 limits: 127 and -128 just fit as signed, 255 is -1. One
    // draw in five outside quotient rounds is a full 64-bit number, so coefficients also exceed
    // the narrower types.
    static const int64_t Small[] = {1, -1, 2, -2, 3, 5, -7, 64, 127, -128, 255};
    static const int64_t Tiny[] = {1, -1, 2, -2, 3, 5, -7};
    if (QuotientRound)
      return Tiny[rnd(std::size(Tiny))];
    if (chance(80))
      return Small[rnd(std::size(Small))];
    return static_cast<int64_t>(Rng());
  }

  CanonExpr *randomExpr(Type *Ty, bool AllowCast = true, bool AllowDenom = true) {
    Type *Dest = Ty;
    bool SExt = false;
    // The destination may turn out to be Ty again, or narrower, so this also yields plain
    // expressions and truncations.
    if (AllowCast && chance(25)) {
      Dest = pick(Types);
      SExt = chance(50);
    }
    int64_t Denom = 1;
    bool Signed = chance(50);
    if (AllowDenom && QuotientRound && chance(60)) {
      static const int64_t Ds[] = {2, 3, 4, 7};
      Denom = Ds[rnd(4)];
    }
    CanonExprUtils &CEU = HIRF->getCanonExprUtils();
    // In quotient rounds the constant lies between -20 and 20, to keep the numerator within i8 as
    // often as possible.
    int64_t Const = chance(70) ? (QuotientRound ? static_cast<int64_t>(rnd(41)) - 20 : coefficient())
                               : 0;
    CanonExpr *CE = CEU.createExtCanonExpr(Ty, Dest, SExt, 0, Const, Denom, Signed);
    // One draw a statement, the last argument first: a call's arguments come
    // in no fixed order.
    for (unsigned K = rnd(3); K > 0; --K) {
      // Up to two IV terms are drawn, and both may hit the same level, which exercises merging of
      // factors and cancellation.
      const int64_t Coeff = coefficient();
      const unsigned Blob = chance(30) ? pick(Blobs[Ty]) : 0;
      CE->addIV(1 + rnd(MaxTestLevel), Blob, Coeff);
    }
    for (unsigned K = rnd(3); K > 0; --K) {
      const int64_t Coeff = coefficient();
      CE->addBlob(pick(Blobs[Ty]), Coeff);
    }
    CE->simplifyConstant();
    return CE;
  }

  Point randomPoint() {
    Point P;
    // Small IVs run from 0 to 12 and are never negative, as for normalised loops. Outside quotient
    // rounds one in five is a full 64-bit number.
    for (unsigned L = 1; L <= MaxLoopNestLevel; ++L)
      P.IV[L] = chance(80) || QuotientRound ? rnd(13) : Rng();
    for (Argument &A : F->args()) {
      // Small arguments run from -10 to 10. Larger ones are cut to the argument's width.
      unsigned W = A.getType()->getIntegerBitWidth();
      int64_t V = chance(60) || QuotientRound ? static_cast<int64_t>(rnd(21)) - 10
                                               : static_cast<int64_t>(Rng());
      P.Args[&A] = APInt(W, static_cast<uint64_t>(V), true, true);
    }
    return P;
  }

  /// Compares Got(P) with Want(P) over sampled points.
  template <typename GotFn, typename WantFn>
  void compare(const char *Op, const std::string &What, GotFn Got, WantFn Want) {
    for (unsigned K = 0; K < 24; ++K) {
      Point P = randomPoint();
      // Want is asked first, since it says whether the original has a value here at all. Got may
      // also be undefined, because a rewritten numerator can wrap where the original does not;
      // such a point is skipped and not counted.
      std::optional<APInt> W = Want(P);
      if (!W)
        continue;
      std::optional<APInt> G = Got(P);
      if (!G)
        continue;
      // Only points that were really compared are counted. The test checks these counts at the
      // end.
      ++Compared[Op];
      if (G->getBitWidth() != W->getBitWidth() || *G != *W) {
        ADD_FAILURE() << Op << ": " << What << " got " << toString(*G, 10, true) << " want "
                      << toString(*W, 10, true);
        // One failing point is enough, and the others would only repeat the message.
        return;
      }
    }
  }

  void expectUnchanged(const char *Op, const CanonExpr *CE, const Snapshot &Before,
                       const std::string &What) {
    EXPECT_TRUE(Snapshot(CE) == Before) << Op << " refused but changed " << What;
  }

  // Meant for indices from Temps. A compound blob is not a SCEVUnknown, and the cast would assert.
  Argument *argOf(unsigned BlobIndex) {
    return cast<Argument>(cast<SCEVUnknown>(HIRF->getBlobUtils().getBlob(BlobIndex))->getValue());
  }

  void round();

  // Declared before HIRF, so that the framework is destroyed before the function and the analysis
  // it refers to.
  zemyx_test::AnalysedModule AM{ValueIR};
  Function *F = nullptr;
  ScalarEvolution *SE = nullptr;
  std::unique_ptr<HIRFramework> HIRF;
  std::map<Type *, std::vector<unsigned>> Temps, Blobs;
  std::vector<Type *> Types;
  // The fixed seed makes a failing round come back on the next run with the same number of rounds.
  std::mt19937_64 Rng{20261228};
  /// Rounds with quotients keep coefficients and values small, so that the
  /// numerators of their expressions do not wrap; the other rounds have no
  /// quotient and wrap freely.
  bool QuotientRound = false;
  std::map<std::string, unsigned> Compared;
};

// A is the reference for the whole round: each operation works on a clone, and A is evaluated to
// get the wanted value. Val keeps a raw pointer to its expression, so a clone may be destroyed
// only after the comparison that uses it.
void CanonExprValues::round() {
  QuotientRound = chance(40);
  CanonExprUtils &CEU = HIRF->getCanonExprUtils();
  BlobUtils &BU = HIRF->getBlobUtils();
  Type *Ty = pick(Types);
  CanonExpr *A = randomExpr(Ty);
  auto Val = [&](const CanonExpr *CE) {
    return [&BU, CE](const Point &P) { return evalCE(CE, P, BU); };
  };
  std::string What = describe(A);
  unsigned DW = A->getDestType()->getIntegerBitWidth();

  // Addition and subtraction of an operand of the same source type.
  for (bool Relaxed : {false, true}) {
    CanonExpr *B = randomExpr(Ty, /*AllowCast=*/chance(30));
    std::string Pair = What + " and " + describe(B);
    Snapshot SA(A), SB(B);
    // With casts the operands may have different destination widths, and APInt arithmetic needs
    // equal ones. Such pairs still go through the operations and the unchanged checks, only
    // without a value comparison.
    bool Comparable = !A->hasCast() && !B->hasCast();
    if (CanonExpr *Sum = CEU.cloneAndAdd(A, B, Relaxed)) {
      if (Comparable)
        compare("add", Pair, Val(Sum), [&](const Point &P) -> std::optional<APInt> {
          auto X = evalCE(A, P, BU), Y = evalCE(B, P, BU);
          if (!X || !Y)
            return std::nullopt;
          return *X + *Y;
        });
      CEU.destroy(Sum);
    }
    if (CanonExpr *Diff = CEU.cloneAndSubtract(A, B, Relaxed)) {
      if (Comparable)
        compare("subtract", Pair, Val(Diff), [&](const Point &P) -> std::optional<APInt> {
          auto X = evalCE(A, P, BU), Y = evalCE(B, P, BU);
          if (!X || !Y)
            return std::nullopt;
          return *X - *Y;
        });
      CEU.destroy(Diff);
    }
    // The in-place forms run on a clone of A, so the snapshot of A serves for the clone too.
    CanonExpr *InPlace = A->clone();
    if (!CEU.add(InPlace, B, Relaxed))
      expectUnchanged("add", InPlace, SA, Pair);
    CEU.destroy(InPlace);
    InPlace = A->clone();
    if (!CEU.subtract(InPlace, B, Relaxed))
      expectUnchanged("subtract", InPlace, SA, Pair);
    CEU.destroy(InPlace);
    // The right operand must stay intact after success as well as after refusal, even if
    // subtraction negates it for a while.
    expectUnchanged("add/subtract", B, SB, Pair);
    CEU.destroy(B);
  }

  for (unsigned L = 1; L <= MaxTestLevel; ++L) {
    if (!A->hasIV(L))
      continue;
    // An IV by a constant.
    int64_t K = chance(50) || QuotientRound ? static_cast<int64_t>(rnd(20)) - 5
                                            : static_cast<int64_t>(Rng());
    CanonExpr *C = A->clone();
    C->replaceIVByConstant(L, K);
    // The wanted value is the original expression at a point whose i_L has been set to K, so the
    // check does not rely on any rewriting.
    compare("replaceIVByConstant", What, Val(C), [&](const Point &P) {
      Point Q = P;
      Q.IV[L] = static_cast<uint64_t>(K);
      return evalCE(A, Q, BU);
    });
    CEU.destroy(C);
    // An IV by i_L + Amount.
    C = A->clone();
    int64_t Amount = static_cast<int64_t>(rnd(9)) - 4;
    C->shift(L, Amount);
    compare("shift", What, Val(C), [&](const Point &P) {
      Point Q = P;
      // Unsigned addition wraps modulo 2^64, and a negative Amount works by two's complement: 0 -
      // 4 becomes 2^64 - 4, which is -4 again at the expression's width.
      Q.IV[L] = P.IV[L] + static_cast<uint64_t>(Amount);
      return evalCE(A, Q, BU);
    });
    CEU.destroy(C);
    // An IV by an expression of the same type.
    CanonExpr *R = randomExpr(Ty, false);
    R->removeIV(L);
    C = A->clone();
    Snapshot SC(C);
    std::string Sub = What + " with i" + std::to_string(L) + " := " + describe(R);
    if (CEU.replaceIVByCanonExpr(C, L, R)) {
      compare("replaceIVByCanonExpr", Sub, Val(C), [&](const Point &P) -> std::optional<APInt> {
        std::optional<APInt> RV = evalCE(R, P, BU);
        if (!RV)
          return std::nullopt;
        Point Q = P;
        // Zero extension does no harm without a denominator: -1 in i8 becomes 255, which evalCE
        // cuts back to -1. With a denominator the exact numerator becomes too large and the point
        // is normally dropped.
        Q.IV[L] = RV->getZExtValue();
        return evalCE(A, Q, BU);
      });
    } else {
      expectUnchanged("replaceIVByCanonExpr", C, SC, Sub);
    }
    CEU.destroy(C);
    CEU.destroy(R);
  }

  // A temp by another blob of its type, and by a constant.
  {
    unsigned T = pick(Temps[Ty]);
    // N may contain T itself, as in a := a x b. The wanted value sets the argument once to N's
    // value at the old point, so an operation that replaces again inside the inserted blob would
    // be caught.
    unsigned N = pick(Blobs[Ty]);
    Argument *TA = argOf(T);
    CanonExpr *C = A->clone();
    Snapshot SC(C);
    std::string Sub = What + " with b" + std::to_string(T) + " := b" + std::to_string(N);
    // False covers both cases, a temp that does not occur and a replacement that was refused.
    // Either way nothing may have changed.
    if (C->replaceTempBlob(T, N)) {
      compare("replaceTempBlob", Sub, Val(C), [&](const Point &P) -> std::optional<APInt> {
        std::optional<APInt> NV = evalSCEV(BU.getBlob(N), P);
        if (!NV)
          return std::nullopt;
        Point Q = P;
        Q.Args[TA] = *NV;
        return evalCE(A, Q, BU);
      });
    } else {
      expectUnchanged("replaceTempBlob", C, SC, Sub);
    }
    CEU.destroy(C);
    int64_t V = chance(50) || QuotientRound ? static_cast<int64_t>(rnd(11)) - 5
                                            : static_cast<int64_t>(Rng());
    C = A->clone();
    bool Simplify = chance(50);
    // The answer is not needed here: if the temp does not occur, setting its argument does not
    // change the wanted value either.
    C->replaceTempBlobByConstant(T, V, Simplify);
    compare("replaceTempBlobByConstant", What, Val(C), [&](const Point &P) {
      Point Q = P;
      Q.Args[TA] = APInt(TA->getType()->getIntegerBitWidth(), static_cast<uint64_t>(V), true, true);
      return evalCE(A, Q, BU);
    });
    CEU.destroy(C);
  }

  // Multiplication by a constant and by a blob.
  {
    int64_t K = coefficient();
    CanonExpr *C = A->clone();
    Snapshot SC(C);
    if (C->multiplyByConstant(K)) {
      compare("multiplyByConstant", What + " x " + std::to_string(K), Val(C),
              [&](const Point &P) -> std::optional<APInt> {
                std::optional<APInt> X = evalCE(A, P, BU);
                if (!X)
                  return std::nullopt;
                // The product is taken at the destination width, after the cast. Moving the factor
                // below a widening cast is therefore caught if the narrower product wraps
                // differently.
                return *X * APInt(DW, static_cast<uint64_t>(K), true, true);
              });
    } else {
      expectUnchanged("multiplyByConstant", C, SC, What);
    }
    CEU.destroy(C);

    // The blob has the destination type, because it multiplies the result of the cast.
    unsigned B = pick(Blobs[A->getDestType()]);
    C = A->clone();
    bool Ok = C->multiplyByBlob(B);
    compare(Ok ? "multiplyByBlob" : "multiplyByBlob refused", What + " x b" + std::to_string(B),
            Val(C), [&](const Point &P) -> std::optional<APInt> {
              std::optional<APInt> X = evalCE(A, P, BU), Y = evalSCEV(BU.getBlob(B), P);
              if (!X || !Y)
                return std::nullopt;
              // A refusal may already have made the expression one blob.
              return Ok ? *X * *Y : *X;
            });
    CEU.destroy(C);
  }

  // Rewrites that keep the value.
  {
    CanonExpr *C = A->clone();
    // With AllowUnsigned, (4 x i1 + 6)/2 may become 2 x i1 + 3 for unsigned division too. The
    // values agree where the numerator does not wrap, and evalCE gives a quotient a value only
    // there.
    bool FoldCast = chance(50), AllowUnsigned = chance(50);
    C->simplify(FoldCast, AllowUnsigned, false);
    compare("simplify", What, Val(C), Val(A));
    CEU.destroy(C);
    C = A->clone();
    Snapshot SC(C);
    if (C->convertToStandAloneBlobOrConstant())
      compare("convertToStandAloneBlobOrConstant", What, Val(C), Val(A));
    else
      expectUnchanged("convertToStandAloneBlobOrConstant", C, SC, What);
    CEU.destroy(C);
    // Negation may be refused with a null result, which is skipped.
    if (CanonExpr *Neg = CEU.cloneAndNegate(A)) {
      compare("cloneAndNegate", What, Val(Neg), [&](const Point &P) -> std::optional<APInt> {
        std::optional<APInt> X = evalCE(A, P, BU);
        if (!X)
          return std::nullopt;
        return -*X;
      });
      CEU.destroy(Neg);
    }
  }
  CEU.destroy(A);
}

TEST_F(CanonExprValues, SuccessfulOperationsKeepTheValue) {
  unsigned Rounds = 400;
  // Text that is not a number is read as 0 rounds. The test then fails at the end, because no
  // operation has been compared.
  if (const char *Env = std::getenv("ZEMYX_CANONEXPR_SWEEP"))
    Rounds = static_cast<unsigned>(std::strtoul(Env, nullptr, 10));
  // Each round destroys what it creates, so the count must return to this value. A forgotten
  // destroy, or an operation that leaves a temporary expression in the factory, shows up as a
  // difference.
  size_t Live = HIRF->getCanonExprUtils().getNumCanonExprs();
  // The loop stops after the first round with a failure, so the output is not flooded by later
  // ones.
  for (unsigned I = 0; I < Rounds && !HasFailure(); ++I)
    round();
  EXPECT_EQ(HIRF->getCanonExprUtils().getNumCanonExprs(), Live);
  // Every operation was compared on some points, so no check is vacuous.
  for (const char *Op : {"add", "subtract", "replaceIVByConstant", "shift",
                         "replaceIVByCanonExpr", "replaceTempBlob", "replaceTempBlobByConstant",
                         "multiplyByConstant", "multiplyByBlob", "simplify",
                         "convertToStandAloneBlobOrConstant", "cloneAndNegate"})
    EXPECT_GT(Compared[Op], 0u) << Op;
}

} // namespace
