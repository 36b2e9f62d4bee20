//===- DDTests.h - Dependence tests of pairs of HIR references ---*- C++ -*-===//
//
// The value types in which the dependence tester reports what it proved
// about a pair of references (direction and distance vectors, the result of
// one test, the vectors of the two possible graph edges), and the tester
// itself. Whatever the tester cannot prove is a possible dependence: a null
// result is returned only on a proof of independence.
//
// Directions compare the source iteration with the destination iteration at
// one loop level: LT means the source iteration comes earlier. Distances are
// destination minus source, in iterations of the level's loop.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_DD_DDTESTS_H
#define ZEMYX_LOOPOPT_DD_DDTESTS_H

#include "CanonExpr.h"

#include "llvm/ADT/APInt.h"
#include "llvm/ADT/SmallBitVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstrTypes.h"

#include <cstdint>
#include <memory>

namespace llvm {

class AAResults;
struct AAMDNodes;
class raw_ostream;

namespace loopopt {

class DDRef;
class HLLoop;
class HLNodeUtils;
class RegDDRef;

/// A set of orders between the source and the destination iteration at one
/// level: bit 1 less, bit 2 equal, bit 4 greater.
enum DVKind : uint8_t {
  NONE = 0,
  LT = 1,
  EQ = 2,
  LE = 3,
  GT = 4,
  NE = 5,
  GE = 6,
  ALL = 7,
};

/// The kind with its LT and GT bits swapped.
inline DVKind reverseDVKind(DVKind K) {
  return static_cast<DVKind>((K & EQ) | ((K & LT) << 2) | ((K & GT) >> 2));
}
/// "0", "<", "=", "<=", ">", "<>", ">=", "*".
const char *getDVKindName(DVKind K);

/// One direction per level, level 1 (outermost) at index 0.
class DirectionVector : public SmallVector<DVKind, MaxLoopNestLevel> {
public:
  using SmallVector::SmallVector;

  /// The loop at level L carries no dependence and is not needed to keep
  /// one: the vector is shorter than L, its level-L entry is NONE, or an
  /// outer level lacks the EQ bit.
  bool isIndepFromLevel(unsigned L) const;
  /// Resizes to End entries: EQ at levels 1..Start-1, ALL at Start..End.
  void setAsInput(unsigned Start, unsigned End);
  /// Every entry is EQ (also when empty).
  bool isEQ() const;
  /// "nil\n" when the first entry is NONE; otherwise "(" then the kinds
  /// (each after "<level>: " with ShowLevels) separated by " ", then ") ".
  void print(raw_ostream &OS, bool ShowLevels = false) const;
};

/// Unknown distance.
constexpr int64_t UnknownDistance = INT64_MIN;

/// One distance per level, level 1 at index 0; UnknownDistance is unknown.
class DistanceVector : public SmallVector<int64_t, MaxLoopNestLevel> {
public:
  using SmallVector::SmallVector;
  /// "(" then the distances ("?" when unknown) separated by " ", then ") ".
  void print(raw_ostream &OS) const;
};

/// The answer of one test of a reference pair.
struct Dependences {
  struct DVEntry {
    DVKind Direction = ALL;
    unsigned Scalar : 1;
    unsigned PeelFirst : 1;
    unsigned PeelLast : 1;
    unsigned Splitable : 1;
    /// Destination minus source as an expression; it belongs to the pool of
    /// the tester that produced it and lives until that tester's next query.
    CanonExpr *Distance = nullptr;
    DVEntry() : Scalar(1), PeelFirst(0), PeelLast(0), Splitable(0) {}
  };

  Dependences(const DDRef *Src, const DDRef *Dst, unsigned Levels)
      : Src(Src), Dst(Dst), Levels(Levels) {}

  /// The direction of level L (1-based).
  DVKind getDirection(unsigned L) const { return DV[L - 1].Direction; }
  void setDirection(unsigned L, DVKind K) { DV[L - 1].Direction = K; }
  const CanonExpr *getDistance(unsigned L) const { return DV[L - 1].Distance; }

  const DDRef *Src;
  const DDRef *Dst;
  unsigned Levels;
  bool LoopIndependent = false;
  bool Consistent = true;
  bool Reversed = false;
  DVEntry DV[MaxLoopNestLevel];
};

/// The vectors of the forward (source to destination) and backward
/// (destination to source, in that edge's orientation) graph edges.
struct DirectionVectorInfo {
  DirectionVector ForwardDV;
  DirectionVector BackwardDV;
  DistanceVector ForwardDist;
  DistanceVector BackwardDist;
  bool DominatedTempRead = false;
  bool FirstIterPeelingRemovesDep = false;
};

/// One pair of subscripts, the source's and the destination's, of one
/// dimension.
struct Subscript {
  enum ClassificationKind : uint8_t { ZIV = 0, SIV = 1, RDIV = 2, MIV = 3, NonLinear = 4 };
  const CanonExpr *Src = nullptr;
  const CanonExpr *Dst = nullptr;
  ClassificationKind Classification = ZIV;
};

class DDTest {
public:
  /// What a single-loop test learned about the source iteration x and the
  /// destination iteration y of one loop.
  struct Constraint {
    enum KindTy : uint32_t { Empty = 0, Point = 1, Distance = 2, Line = 3, Any = 4 };
    /// y - x = D: the line x - y = -D.
    void setDistance(const CanonExpr *D, const HLLoop *Loop, DDTest &Pool);

    KindTy Kind = Empty;
    /// A x + B y = C; a point keeps x in A and y in B.
    const CanonExpr *A = nullptr;
    const CanonExpr *B = nullptr;
    const CanonExpr *C = nullptr;
    const HLLoop *AssociatedLoop = nullptr;
  };
  /// X := X intersected with Y (never a point); true when X changed.
  bool intersectConstraints(Constraint *X, const Constraint *Y);
  /// Narrows a level's direction and distance to a constraint.
  void updateDirection(Dependences::DVEntry &Level, const Constraint &C);
  /// Substitutes the constraints of the levels in Loops into the subscript
  /// pair Src = Dst (new pooled expressions); true when the pair changed.
  /// Consistent is cleared when a level's IV is left on one side only.
  bool propagate(const CanonExpr *&Src, const CanonExpr *&Dst, SmallBitVector &Loops,
                 SmallVectorImpl<Constraint> &Constraints, bool &Consistent);
  /// y = x + D: the source's a x becomes a y - a D, moved to the
  /// destination.
  bool propagateDistance(const CanonExpr *&Src, const CanonExpr *&Dst, Constraint &C,
                         bool &Consistent);
  /// A x + B y = C: a side with a constant IV loses it, or the pair is
  /// multiplied by A and x eliminated.
  bool propagateLine(const CanonExpr *&Src, const CanonExpr *&Dst, Constraint &C,
                     bool &Consistent);
  /// x = X, y = Y: both IVs become constants.
  bool propagatePoint(const CanonExpr *&Src, const CanonExpr *&Dst, Constraint &C);

  DDTest(AAResults &AA, HLNodeUtils &HNU, bool ReuseLevels);
  DDTest(const DDTest &) = delete;
  DDTest &operator=(const DDTest &) = delete;
  ~DDTest();

  /// Null when no dependence can exist; otherwise the directions (each
  /// intersected with InputDV) and distances at the result's levels.
  /// BuildingGraph turns the vector around when its first significant level
  /// is GT, GE or ALL (Reversed). A non-zero FusionLevel asks for the level
  /// of two sibling loops about to be fused.
  std::unique_ptr<Dependences> depends(const DDRef *Src, const DDRef *Dst,
                                       const DirectionVector &InputDV, bool BuildingGraph,
                                       unsigned FusionLevel = 0);

  /// The graph builder's entry: false when no edge is needed; otherwise the
  /// vectors of the forward and backward edges in Out. Src comes no later
  /// than Dst in topological order.
  bool findDependencies(DDRef *Src, DDRef *Dst, const DirectionVector &InputDV,
                        DirectionVectorInfo &Out);

  /// Per-query set-up: empties the expression pool and finds the loops and
  /// levels of the pair.
  void establishNestingLevels(const DDRef *Src, const DDRef *Dst);

  /// The distance of level L as a number for the direction K.
  static int64_t mapDVToDist(DVKind K, unsigned L, const Dependences &D);

  void splitDVForForwardBackwardEdge(DirectionVector &Fwd, DirectionVector &Bwd, unsigned N,
                                     bool = false) const;
  void setDVForPeelFirstAndReversed(DirectionVector &Fwd, DirectionVector &Bwd,
                                    const Dependences &R, unsigned N);
  void populateDistanceVector(const DirectionVector &Fwd, const DirectionVector &Bwd,
                              const Dependences &R, DistanceVector &FwdDist,
                              DistanceVector &BwdDist);

  /// Whether alias analysis proves that the two locations cannot overlap
  /// for the loops from Level inward.
  bool queryAAIndep(const RegDDRef *Src, const RegDDRef *Dst, unsigned Level);
  /// Drops from Tags the no-alias scopes declared in LCALoop and its
  /// parents down to Level: they hold only within one of their iterations.
  void removeLCALevelNoAliasScopes(AAMDNodes &Tags, unsigned Level);

  /// The adjustments of every result: sunk instructions, ivdep pragmas,
  /// Fortran zero strides and the user's loop-carried assumption.
  void adjustDV(Dependences &D, bool EqualBaseAndShape, const RegDDRef *Src,
                const RegDDRef *Dst);
  /// True when some common loop has an ivdep pragma.
  bool adjustDVforIVDEP(Dependences &D, bool EqualBaseAndShape, const RegDDRef *Src,
                        const RegDDRef *Dst);
  /// Whether the dependence at Level rests on symbolic terms (assumed,
  /// not proved).
  bool isAssumedDependence(const RegDDRef *Src, const RegDDRef *Dst, bool Flag,
                           unsigned Level) const;
  void adjustForZeroStride(Dependences &D, const RegDDRef *Src, const RegDDRef *Dst) const;
  void setStarAtIVLevel(const CanonExpr *X, Dependences &D) const;

  /// Replaces the one-dimensional pair in Pairs by one pair per dimension
  /// of a common parametric shape, when every dimension below the highest
  /// provably stays inside its extent; the new subscripts live in the pool.
  bool tryDelinearize(const RegDDRef *Src, const RegDDRef *Dst, const DirectionVector &InputDV,
                      SmallVectorImpl<Subscript> &Pairs, bool BuildingGraph);
  /// Some dimension has an IV with a blob coefficient beside IVs without.
  static bool isDelinearizeCandidate(const RegDDRef *Ref);
  /// Narrows the innermost level of two one-dimensional subscripts that
  /// differ by a constant, when their one outer IV term steps over the
  /// whole inner loop.
  void refineLinearizedMIVtest(const CanonExpr *Src, const CanonExpr *Dst, Dependences &D,
                               const RegDDRef *SrcRef, const RegDDRef *DstRef);

  // The expression toolkit. Results are pooled (they live until the next
  // query); null means the result cannot be represented.
  CanonExpr *getAdd(const CanonExpr *X, const CanonExpr *Y);
  CanonExpr *getMinus(const CanonExpr *X, const CanonExpr *Y);
  CanonExpr *getNegative(const CanonExpr *X);
  CanonExpr *getConstantWithType(Type *Ty, int64_t V);
  /// X times Y: by a constant factor, or with AllowBlob by a factor k b + f
  /// free of IVs.
  CanonExpr *getMulExpr(const CanonExpr *X, const CanonExpr *Y, bool AllowBlob);
  /// The larger (smaller) operand when they are a constant apart; no new
  /// expression.
  const CanonExpr *getSMaxExpr(const CanonExpr *X, const CanonExpr *Y);
  const CanonExpr *getSMinExpr(const CanonExpr *X, const CanonExpr *Y);
  /// The constant V (null when it needs more than 64 bits).
  CanonExpr *getConstantfromAPInt(Type *Ty, const APInt &V);
  /// max(X, 0) and min(X, 0) when X is a constant distance from 0.
  const CanonExpr *getPositivePart(const CanonExpr *X);
  const CanonExpr *getNegativePart(const CanonExpr *X);
  /// A / B rounded towards minus (plus) infinity; false for a zero divisor
  /// or the least value divided by -1.
  static bool floorOfQuotient(const APInt &A, const APInt &B, APInt &Out);
  static bool ceilingOfQuotient(const APInt &A, const APInt &B, APInt &Out);
  /// Both integer constants and X srem Y is 0.
  static bool isRemainderZero(const CanonExpr *X, const CanonExpr *Y);
  /// The signed larger and smaller of two values of one width.
  static const APInt &maxAPInt(const APInt &A, const APInt &B) { return A.sge(B) ? A : B; }
  static const APInt &minAPInt(const APInt &A, const APInt &B) { return A.slt(B) ? A : B; }
  /// The constant X / Y (signed) of two constants of one type; null for
  /// anything else, a zero divisor or a quotient that does not fit.
  CanonExpr *getUDivExpr(const CanonExpr *X, const CanonExpr *Y);
  /// X without its IV terms.
  CanonExpr *getInvariant(const CanonExpr *X);
  /// The coefficient (constant times its blob) of X's N-th IV present,
  /// counted from level 1, with X's types; zero when there is none.
  CanonExpr *getCoeff(const CanonExpr *X, unsigned N, bool = false);
  /// The loop around Scope at the level of X's innermost (outermost) IV,
  /// and the one at the level of its second IV; null when there is none.
  static const HLLoop *getLoop(const CanonExpr *X, const HLLoop *Scope);
  static const HLLoop *getFirstLoop(const CanonExpr *X, const HLLoop *Scope);
  static const HLLoop *getSecondLoop(const CanonExpr *X, const HLLoop *Scope);
  /// k ext(e) + c with no cast of its own as k e + c in e's type (a
  /// constant factor of e joins k), when c fits that type; X otherwise.
  /// A zero extension needs k, c >= 0.
  const CanonExpr *stripExt(const CanonExpr *X, bool AllowSExt, bool AllowZExt);
  /// An extended lone blob as the blob of its extension; X otherwise.
  const CanonExpr *addExt(const CanonExpr *X);
  /// Whether X P Y is known, through their difference with DeeperLoop as
  /// the context (EQ, NE and the signed predicates); the ordering
  /// predicates retry without the operands' extensions.
  bool isKnownPredicate(CmpInst::Predicate P, const CanonExpr *X, const CanonExpr *Y);
  bool isKnownPredicateImpl(CmpInst::Predicate P, const CanonExpr *X, const CanonExpr *Y);
  /// The last value of L's IV: the constant bound, or with Strict only a
  /// constant from the loop's legal maximum trip count; null when unknown.
  CanonExpr *collectUpperBound(const HLLoop *L, bool Strict);
  /// The class of a subscript pair by the loops it uses, which go to Loops
  /// (bits 1..MaxLevels, destination-only levels after the source's).
  Subscript::ClassificationKind classifyPair(const CanonExpr *Src, const HLLoop *SrcScope,
                                             const CanonExpr *Dst, const HLLoop *DstScope,
                                             SmallBitVector &Loops);
  /// Extended Euclid: G = gcd(|AM|, |BM|) and a solution AM X - BM Y =
  /// Delta; true when there is none (or on overflow, false: maybe one).
  static bool findGCD(unsigned Bits, const APInt &AM, const APInt &BM, const APInt &Delta,
                      APInt &G, APInt &X, APInt &Y);

  unsigned getNumLevels() const { return NumLevels; }
  unsigned getCommonLevels() const { return CommonLevels; }
  const HLLoop *getSrcLoop() const { return SrcLoop; }
  const HLLoop *getDstLoop() const { return DstLoop; }

private:
  void clearPool();
  /// X + Y, null when a coefficient of the sum would overflow.
  CanonExpr *getCheckedAdd(const CanonExpr *X, const CanonExpr *Y);
  /// V times the constant A and, when Blob is not 0, times that blob.
  CanonExpr *getScaledByCoeff(const CanonExpr *V, int64_t A, unsigned Blob);
  /// A pooled integer constant.
  CanonExpr *createPoolConstant(const DDRef *Ref, int64_t Value);
  /// The subscript tests of two memory references; false on a proof of
  /// independence. Levels it cannot decide keep their directions.
  bool testMemRefs(const RegDDRef *Src, const RegDDRef *Dst, const DirectionVector &InputDV,
                   bool BuildingGraph, Dependences &D);
  /// The tests of the references' subscripts dimension by dimension, after
  /// delinearisation; false on a proof of independence.
  bool testSubscriptPairs(const RegDDRef *Src, const RegDDRef *Dst, const DirectionVector &InputDV,
                          bool BuildingGraph, Dependences &D);

  AAResults &AA;
  HLNodeUtils &HNU;
  SmallVector<CanonExpr *, 10> Pool;
  unsigned NumLevels = 0;
  unsigned CommonLevels = 0;
  unsigned SrcLevels = 0;
  unsigned DstLevels = 0;
  unsigned MaxLevels = 0;
  unsigned FusionLevel = 0;
  bool NoCommonLoop = true;
  const HLLoop *SrcLoop = nullptr;
  const HLLoop *DstLoop = nullptr;
  const HLLoop *DeeperLoop = nullptr;
  const HLLoop *LCALoop = nullptr;
  bool ReuseLevels;
};

} // namespace loopopt
} // namespace llvm

#endif
