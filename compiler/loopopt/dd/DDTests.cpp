//===- DDTests.cpp - Dependence tests of pairs of HIR references ----------===//
//
// Memory references are tested on their byte addresses. Each address is
// linearised into a constant, one byte coefficient per loop level and the
// loop-invariant blob terms; the blob terms must cancel between the two
// references, or nothing is proved. Two accesses overlap when
//
//   sum_L a_L x_L - sum_L b_L y_L + c  lies in  [-(SrcSize - 1), DstSize - 1]
//
// where x are the source's normalised IVs, y the destination's, and the
// common levels share one loop. The test explores the directions of the
// common levels hierarchically; every partial assignment is checked with
// the extreme values of the sum over its region of iterations (exact for the
// real relaxation, the vertices of each level's triangle) and with the gcd
// of the coefficients under that assignment. All arithmetic is 128-bit and
// checked: an overflow keeps the assignment feasible.
//
//===----------------------------------------------------------------------===//

#include "dd/DDTests.h"

#include "BlobDDRef.h"
#include "CanonExprUtils.h"
#include "DDRefUtils.h"
#include "BlobUtils.h"
#include "HLDDNode.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "RegDDRef.h"
#include "framework/HIRFramework.h"
#include "framework/HIRSymbaseAssignment.h"
#include "framework/LoopCarriedAlias.h"

#include "llvm/ADT/ScopeExit.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Argument.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::loopopt;

static cl::opt<bool> AssumeLoopFusion("hir-dd-test-assume-loop-fusion", cl::init(false),
                                      cl::Hidden,
                                      cl::desc("Demand Driven DD test invoked from Loop Fusion"));

static cl::opt<VaryingBaseMode> VaryingBaseHandling(
    "hir-dd-test-varying-base-mode", cl::init(QueryLoopCarried), cl::ReallyHidden,
    cl::desc("Influence how we use AA when encountering pointers with varying bases"),
    cl::values(clEnumValN(QueryAlias, "query-alias",
                          "Query the alias() interface, possibly incorrectly"),
               clEnumValN(AssumeAlias, "assume-alias", "Conservatively assume MayAlias"),
               clEnumValN(QueryLoopCarried, "query-loopcarried",
                          "Query the loopCarriedAlias() interface")));

namespace {
enum LoopCarriedDepMode : unsigned { NoAssumption = 0, InnermostLoops = 1, AllLoops = 2 };
} // namespace

static cl::opt<LoopCarriedDepMode> AssumeNoLoopCarriedDep(
    "hir-dd-test-assume-no-loop-carried-dep", cl::init(NoAssumption), cl::Hidden,
    cl::desc("Assumes that no loop carried dependencies exist for certain loops according to "
             "mode"),
    cl::values(clEnumValN(NoAssumption, "0", "No assumptions about loop carried dependencies"),
               clEnumValN(InnermostLoops, "1",
                          "Assumes no loop carried dependencies exist for all innermost loops"),
               clEnumValN(AllLoops, "2",
                          "Assumes no loop carried dependencies exist for all loops")));

static cl::opt<bool> SkipLinRefsTest("hir-dd-test-skip-lin-refs-test", cl::init(false),
                                     cl::Hidden, cl::desc("Skip linearized refs test"));

const char *llvm::loopopt::getDVKindName(DVKind K) {
  static const char *const Names[] = {"0", "<", "=", "<=", ">", "<>", ">=", "*"};
  return Names[K & ALL];
}

bool DirectionVector::isIndepFromLevel(unsigned L) const {
  if (size() < L || (*this)[L - 1] == NONE)
    return true;
  for (unsigned I = 1; I < L; ++I)
    if (!((*this)[I - 1] & EQ))
      return true;
  return false;
}

void DirectionVector::setAsInput(unsigned Start, unsigned End) {
  resize(End, NONE);
  for (unsigned L = 1; L <= End; ++L)
    (*this)[L - 1] = L < Start ? EQ : ALL;
}

bool DirectionVector::isEQ() const {
  return llvm::all_of(*this, [](DVKind K) { return K == EQ; });
}

void DirectionVector::print(raw_ostream &OS, bool ShowLevels) const {
  if (empty() || front() == NONE) {
    OS << "nil\n";
    return;
  }
  OS << "(";
  for (unsigned I = 0; I < size(); ++I) {
    if (I)
      OS << " ";
    if (ShowLevels)
      OS << I + 1 << ": ";
    OS << getDVKindName((*this)[I]);
  }
  OS << ") ";
}

void DistanceVector::print(raw_ostream &OS) const {
  OS << "(";
  for (unsigned I = 0; I < size(); ++I) {
    if (I)
      OS << " ";
    if ((*this)[I] == UnknownDistance)
      OS << "?";
    else
      OS << (*this)[I];
  }
  OS << ") ";
}

int64_t DDTest::mapDVToDist(DVKind K, unsigned L, const Dependences &D) {
  if (K == EQ)
    return 0;
  if (K == NE || K == ALL)
    return UnknownDistance;
  const CanonExpr *Dist = L >= 1 && L <= MaxLoopNestLevel ? D.DV[L - 1].Distance : nullptr;
  int64_t C = 0;
  if (!Dist || !Dist->isIntConstant(&C) || C == INT64_MIN)
    return UnknownDistance;
  if (K & LT)
    return C < 0 ? -C : C;
  if (K & GT)
    return C < 0 ? C : -C;
  return UnknownDistance;
}

DDTest::DDTest(AAResults &AA, HLNodeUtils &HNU, bool ReuseLevels)
    : AA(AA), HNU(HNU), ReuseLevels(ReuseLevels) {}

DDTest::~DDTest() { clearPool(); }

void DDTest::clearPool() {
  for (CanonExpr *CE : Pool)
    CE->getCanonExprUtils().destroy(CE);
  Pool.clear();
}

CanonExpr *DDTest::createPoolConstant(const DDRef *Ref, int64_t Value) {
  CanonExprUtils &CEU = Ref->getCanonExprUtils();
  CanonExpr *CE = CEU.createCanonExpr(Type::getInt64Ty(CEU.getContext()), 0, Value);
  Pool.push_back(CE);
  return CE;
}

static const HLLoop *loopOf(const DDRef *Ref) {
  return Ref->getHLDDNode() ? Ref->getLexicalParentLoop() : nullptr;
}

void DDTest::establishNestingLevels(const DDRef *Src, const DDRef *Dst) {
  clearPool();
  if (ReuseLevels && SrcLevels != 0)
    return;
  SrcLoop = loopOf(Src);
  DstLoop = loopOf(Dst);
  LCALoop = SrcLoop && DstLoop ? HLNodeUtils::getLowestCommonAncestorLoop(SrcLoop, DstLoop)
                               : nullptr;
  SrcLevels = SrcLoop ? SrcLoop->getNestingLevel() : 0;
  DstLevels = DstLoop ? DstLoop->getNestingLevel() : 0;
  if (FusionLevel != 0 && SrcLevels == DstLevels && SrcLevels == FusionLevel)
    SrcLoop = DstLoop;
  CommonLevels = LCALoop ? LCALoop->getNestingLevel() : 0;
  NoCommonLoop = CommonLevels == 0;
  MaxLevels = SrcLevels + DstLevels - CommonLevels;
  DeeperLoop = SrcLevels > DstLevels ? SrcLoop : DstLoop;
  NumLevels = CommonLevels ? CommonLevels : 1;
  if (FusionLevel != 0 && DeeperLoop)
    NumLevels = DeeperLoop->getNestingLevel();
  if (SrcLevels + DstLevels == CommonLevels)
    MaxLevels = 1;
}

//===----------------------------------------------------------------------===//
// Checked 128-bit arithmetic and the linear form of a byte address.
//===----------------------------------------------------------------------===//

namespace {

using Int = __int128;

bool mulOK(Int A, Int B, Int &Out) { return !__builtin_mul_overflow(A, B, &Out); }
bool addOK(Int A, Int B, Int &Out) { return !__builtin_add_overflow(A, B, &Out); }

Int absInt(Int V) { return V < 0 ? -V : V; }

Int gcdInt(Int A, Int B) {
  A = absInt(A);
  B = absInt(B);
  while (B != 0) {
    Int T = A % B;
    A = B;
    B = T;
  }
  return A;
}

Int floorDiv(Int A, Int B) {
  Int Q = A / B;
  if ((A % B != 0) && ((A < 0) != (B < 0)))
    --Q;
  return Q;
}
Int ceilDiv(Int A, Int B) { return -floorDiv(-A, B); }

/// The iterations of one normalised loop: IV values 0..Upper, or from 0 on
/// without end.
struct IVRange {
  bool Bounded = false;
  Int Upper = 0;
};

/// A byte address: Const + sum of IV[L] x i_L + sum of blob terms.
struct LinearAddress {
  Int Const = 0;
  Int IV[MaxLoopNestLevel] = {};
  SmallVector<std::pair<unsigned, Int>, 2> Blobs;
};

/// The IV ranges of the loops around a reference, level 1 first; false when
/// a loop is not normalised.
bool collectRanges(const HLLoop *Inner, IVRange (&Out)[MaxLoopNestLevel], bool &NoIterations) {
  for (const HLLoop *L = Inner; L; L = L->getParentLoop()) {
    unsigned Level = L->getNestingLevel();
    if (Level < 1 || Level > MaxLoopNestLevel || !L->isNormalized())
      return false;
    IVRange &R = Out[Level - 1];
    uint64_t Trip = 0;
    if (!L->isUnknown() && L->isConstTripLoop(&Trip)) {
      if (Trip == 0)
        NoIterations = true;
      R.Bounded = true;
      R.Upper = static_cast<Int>(Trip) - 1;
    }
  }
  return true;
}

/// The smallest and largest value of an expression's numerator over the
/// ranges; false when it is unbounded or a term is not a plain IV term.
bool numeratorRange(const CanonExpr *CE, const IVRange (&Ranges)[MaxLoopNestLevel], Int &Min,
                    Int &Max) {
  if (CE->hasBlob())
    return false;
  Min = Max = CE->getConstant();
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L) {
    int64_t C = CE->getIVConstCoeff(L);
    if (C == 0)
      continue;
    if (CE->hasIVBlobCoeff(L) || !Ranges[L - 1].Bounded)
      return false;
    Int Term;
    if (!mulOK(C, Ranges[L - 1].Upper, Term))
      return false;
    if (!addOK(Min, Term < 0 ? Term : 0, Min) || !addOK(Max, Term > 0 ? Term : 0, Max))
      return false;
  }
  return true;
}

/// Whether the index's value is its numerator exactly, with no wrap in the
/// source type and no lossy cast.
bool indexIsExact(const CanonExpr *CE, const IVRange (&Ranges)[MaxLoopNestLevel]) {
  Type *SrcTy = CE->getSrcType(), *DstTy = CE->getDestType();
  if (!SrcTy->isIntegerTy() || !DstTy->isIntegerTy())
    return false;
  unsigned SrcBits = SrcTy->getIntegerBitWidth(), DstBits = DstTy->getIntegerBitWidth();
  if (DstBits < SrcBits || SrcBits > 64)
    return false;
  bool Zext = SrcTy != DstTy && !CE->isSExtFlag();
  if (SrcBits == 64 && !Zext)
    return true;
  Int Min, Max;
  if (!numeratorRange(CE, Ranges, Min, Max))
    return false;
  if (Zext)
    return Min >= 0 && Max <= ((Int(1) << SrcBits) - 1);
  Int Half = Int(1) << (SrcBits - 1);
  return Min >= -Half && Max <= Half - 1;
}

/// The byte offset of a path of structure fields, or false.
bool fieldOffset(Type *Ty, const DataLayout &DL, ArrayRef<unsigned> Offsets, Int &Out) {
  Out = 0;
  for (unsigned Offset : Offsets) {
    auto *ST = dyn_cast_or_null<StructType>(Ty);
    if (!ST || Offset >= ST->getNumElements())
      return false;
    Out += static_cast<Int>(DL.getStructLayout(ST)->getElementOffset(Offset));
    Ty = ST->getElementType(Offset);
  }
  return true;
}

/// The address of R past its base, or false when some part is not a
/// constant-stride linear expression of invariant blobs.
bool linearize(const RegDDRef *R, const IVRange (&Ranges)[MaxLoopNestLevel],
               const DataLayout &DL, LinearAddress &Out) {
  for (unsigned D = 1; D <= R->getNumDimensions(); ++D) {
    const CanonExpr *Index = R->getDimensionIndex(D);
    int64_t Stride = 0, Lower = 0;
    if (!R->getDimensionStride(D)->isIntConstant(&Stride) ||
        !R->getDimensionLower(D)->isIntConstant(&Lower))
      return false;
    if (Index->isNonLinear() || Index->getDenominator() != 1 || Index->hasIVBlobCoeffs() ||
        (Index->hasBlob() && Index->getDefinedAtLevel() != 0) || !indexIsExact(Index, Ranges))
      return false;
    Int Term;
    for (unsigned L = 1; L <= MaxLoopNestLevel; ++L)
      if (int64_t C = Index->getIVConstCoeff(L))
        if (!mulOK(C, Stride, Term) || !addOK(Out.IV[L - 1], Term, Out.IV[L - 1]))
          return false;
    for (auto It = Index->blob_begin(); It != Index->blob_end(); ++It) {
      if (!mulOK(It->Coeff, Stride, Term))
        return false;
      auto Slot = llvm::find_if(Out.Blobs, [&](auto &B) { return B.first == It->BlobIndex; });
      if (Slot == Out.Blobs.end())
        Out.Blobs.push_back({It->BlobIndex, Term});
      else if (!addOK(Slot->second, Term, Slot->second))
        return false;
    }
    Int Offset;
    if (!mulOK(Int(Index->getConstant()) - Lower, Stride, Term) ||
        !addOK(Out.Const, Term, Out.Const) ||
        !fieldOffset(R->getDimensionElementType(D), DL, R->getTrailingStructOffsets(D), Offset) ||
        !addOK(Out.Const, Offset, Out.Const))
      return false;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// The bounded solver.
//===----------------------------------------------------------------------===//

/// One end of the range of a sum: a value or no bound.
struct End {
  Int V = 0;
  bool Inf = false;
};

/// The range of a sum of terms; `Overflow` keeps everything possible.
struct SumRange {
  End Min, Max;
  bool Overflow = false;

  void addPoint(Int Lo, Int Hi) {
    if (!Min.Inf && !addOK(Min.V, Lo, Min.V))
      Overflow = true;
    if (!Max.Inf && !addOK(Max.V, Hi, Max.V))
      Overflow = true;
  }
};

/// The variables of one level: source coefficient A (of x), destination
/// coefficient B (of y), the IV range, and which sides have the loop.
struct LevelTerm {
  Int A = 0, B = 0;
  IVRange Range;
  bool Common = false;
};

/// Adds the range of f(x, y) = A x - B y over the level's region for the
/// direction K (one of LT, EQ, GT or ALL for a common level; ignored
/// otherwise); false when the region is empty.
bool addLevel(const LevelTerm &T, DVKind K, SumRange &S) {
  const Int U = T.Range.Upper;
  const bool Bounded = T.Range.Bounded;
  if (Bounded && U < 0)
    return false;
  SmallVector<std::pair<Int, Int>, 4> Points; // vertices (x, y)
  SmallVector<std::pair<Int, Int>, 2> Rays;   // unbounded directions
  if (!T.Common) {
    // A single-sided loop: x (or y) in [0, U], the other side 0.
    bool IsSrc = T.A != 0 || T.B == 0;
    Points.push_back({0, 0});
    if (Bounded)
      Points.push_back(IsSrc ? std::pair<Int, Int>{U, 0} : std::pair<Int, Int>{0, U});
    else
      Rays.push_back(IsSrc ? std::pair<Int, Int>{1, 0} : std::pair<Int, Int>{0, 1});
  } else {
    switch (K) {
    case EQ:
      Points.push_back({0, 0});
      if (Bounded)
        Points.push_back({U, U});
      else
        Rays.push_back({1, 1});
      break;
    case LT:
      if (Bounded && U < 1)
        return false;
      Points.push_back({0, 1});
      if (Bounded) {
        Points.push_back({0, U});
        Points.push_back({U - 1, U});
      } else {
        Rays.push_back({0, 1});
        Rays.push_back({1, 1});
      }
      break;
    case GT:
      if (Bounded && U < 1)
        return false;
      Points.push_back({1, 0});
      if (Bounded) {
        Points.push_back({U, 0});
        Points.push_back({U, U - 1});
      } else {
        Rays.push_back({1, 0});
        Rays.push_back({1, 1});
      }
      break;
    default:
      Points.push_back({0, 0});
      if (Bounded) {
        Points.push_back({U, 0});
        Points.push_back({0, U});
        Points.push_back({U, U});
      } else {
        Rays.push_back({1, 0});
        Rays.push_back({0, 1});
      }
      break;
    }
  }
  auto Value = [&](std::pair<Int, Int> P, Int &Out) {
    Int X, Y;
    return mulOK(T.A, P.first, X) && mulOK(T.B, P.second, Y) && !__builtin_sub_overflow(X, Y, &Out);
  };
  Int Lo = 0, Hi = 0;
  for (unsigned I = 0; I < Points.size(); ++I) {
    Int V;
    if (!Value(Points[I], V)) {
      S.Overflow = true;
      return true;
    }
    if (I == 0 || V < Lo)
      Lo = V;
    if (I == 0 || V > Hi)
      Hi = V;
  }
  S.addPoint(Lo, Hi);
  for (auto Ray : Rays) {
    Int V = T.A * Ray.first - T.B * Ray.second;
    if (V > 0)
      S.Max.Inf = true;
    if (V < 0)
      S.Min.Inf = true;
  }
  return true;
}

/// The dependence equation of one pair with the ranges of its levels.
class Equation {
public:
  // Levels 1..MaxLoopNestLevel of the source side, then the destination's
  // own levels.
  SmallVector<LevelTerm, 2 * MaxLoopNestLevel> Terms;
  unsigned NumCommon = 0;
  Int C = 0;  // constant of source minus destination
  Int Lo = 0; // the difference must lie in [Lo, Hi]
  Int Hi = 0;

  /// Whether the directions Dirs of the common levels (ALL for a level not
  /// yet chosen) leave a possible solution.
  bool feasible(ArrayRef<DVKind> Dirs) const {
    SumRange S;
    Int Gcd = 0, Shift = 0;
    for (unsigned I = 0; I < Terms.size(); ++I) {
      const LevelTerm &T = Terms[I];
      DVKind K = I < NumCommon ? Dirs[I] : ALL;
      if (!addLevel(T, K, S))
        return false;
      if (T.A == 0 && T.B == 0)
        continue;
      if (!T.Common) {
        Gcd = gcdInt(Gcd, T.A != 0 ? T.A : T.B);
        continue;
      }
      // x < y is y = x + 1 + t, x > y is x = y + 1 + t with t >= 0.
      switch (K) {
      case EQ:
        Gcd = gcdInt(Gcd, T.A - T.B);
        break;
      case LT:
        Gcd = gcdInt(gcdInt(Gcd, T.A - T.B), T.B);
        Shift -= T.B;
        break;
      case GT:
        Gcd = gcdInt(gcdInt(Gcd, T.A - T.B), T.A);
        Shift += T.A;
        break;
      default:
        Gcd = gcdInt(gcdInt(Gcd, T.A), T.B);
        break;
      }
    }
    if (S.Overflow)
      return true;
    // Is there a value v of the variable part with Lo <= v + C <= Hi?
    Int Low, High;
    if (__builtin_sub_overflow(Lo, C, &Low) || __builtin_sub_overflow(Hi, C, &High))
      return true;
    if ((!S.Max.Inf && S.Max.V < Low) || (!S.Min.Inf && S.Min.V > High))
      return false;
    Int GLow, GHigh;
    if (__builtin_sub_overflow(Low, Shift, &GLow) || __builtin_sub_overflow(High, Shift, &GHigh))
      return true;
    if (Gcd == 0)
      return GLow <= 0 && 0 <= GHigh;
    return floorDiv(GHigh, Gcd) * Gcd >= GLow;
  }
};

/// Hierarchical search of the common levels' directions; Masks collects the
/// directions of every feasible full assignment.
class DirectionSearch {
public:
  DirectionSearch(const Equation &E) : E(E), Dirs(E.NumCommon, ALL), Masks(E.NumCommon, NONE) {}

  bool run() {
    visit(0);
    return Found;
  }
  ArrayRef<uint8_t> masks() const { return Masks; }

private:
  void visit(unsigned Level) {
    if (!E.feasible(Dirs))
      return;
    if (Level == E.NumCommon || Budget == 0) {
      Found = true;
      for (unsigned I = 0; I < E.NumCommon; ++I)
        Masks[I] |= I < Level ? Dirs[I] : ALL;
      return;
    }
    --Budget;
    const LevelTerm &T = E.Terms[Level];
    if (T.A == 0 && T.B == 0) {
      // Neither subscript uses this loop: any order its iterations allow.
      Dirs[Level] = T.Range.Bounded && T.Range.Upper == 0 ? EQ : ALL;
      visit(Level + 1);
      Dirs[Level] = ALL;
      return;
    }
    for (DVKind K : {LT, EQ, GT}) {
      Dirs[Level] = K;
      visit(Level + 1);
    }
    Dirs[Level] = ALL;
  }

  const Equation &E;
  SmallVector<DVKind, MaxLoopNestLevel> Dirs;
  SmallVector<uint8_t, MaxLoopNestLevel> Masks;
  unsigned Budget = 4096;
  bool Found = false;
};

bool isConstantGlobalBase(const RegDDRef *R) {
  Value *V = R->getTempBaseValue();
  auto *GV = V ? dyn_cast<GlobalVariable>(V->stripPointerCasts()) : nullptr;
  return GV && GV->isConstant();
}

bool isMemoryRef(const DDRef *R) {
  auto *Reg = dyn_cast<RegDDRef>(R);
  return Reg && Reg->isMemRef() && !Reg->isAddressOf();
}

bool isFakeRef(const RegDDRef *R) {
  const HLDDNode *N = R->getHLDDNode();
  return N && N->isFake(R);
}

} // namespace

/// The equation of two coefficient tables (per level, bytes or elements)
/// over the pair's loops; false when a coefficient belongs to a level that
/// is not around its reference.
static bool buildEquation(const Int (&SrcIV)[MaxLoopNestLevel], const Int (&DstIV)[MaxLoopNestLevel],
                          const IVRange (&SrcRanges)[MaxLoopNestLevel],
                          const IVRange (&DstRanges)[MaxLoopNestLevel], unsigned Common,
                          unsigned SrcLevels, unsigned DstLevels, Equation &E) {
  E.NumCommon = Common;
  for (unsigned L = 1; L <= Common; ++L) {
    LevelTerm T;
    T.A = SrcIV[L - 1];
    T.B = DstIV[L - 1];
    T.Range = SrcRanges[L - 1];
    T.Common = true;
    E.Terms.push_back(T);
  }
  for (unsigned L = Common + 1; L <= MaxLoopNestLevel; ++L) {
    if (L <= SrcLevels) {
      LevelTerm T;
      T.A = SrcIV[L - 1];
      T.Range = SrcRanges[L - 1];
      E.Terms.push_back(T);
    } else if (SrcIV[L - 1] != 0) {
      return false;
    }
    if (L <= DstLevels) {
      LevelTerm T;
      T.B = DstIV[L - 1];
      T.Range = DstRanges[L - 1];
      E.Terms.push_back(T);
    } else if (DstIV[L - 1] != 0) {
      return false;
    }
  }
  return true;
}

/// The integers v with A v in [Lo, Hi] (A != 0), as [First, Last].
static void multiplesIn(Int A, Int Lo, Int Hi, Int &First, Int &Last) {
  First = A > 0 ? ceilDiv(Lo, A) : ceilDiv(Hi, A);
  Last = A > 0 ? floorDiv(Hi, A) : floorDiv(Lo, A);
}

/// When a single term of a common level is left, the equation may confine
/// the dependence: to the first or the last iteration of one side (peeling
/// that iteration removes it), or to pairs of iterations whose sum is one
/// value s (they cross the middle s / 2, where the loop can be split).
static void markPeelAndSplit(const Equation &E, Dependences &D) {
  const LevelTerm *Only = nullptr;
  unsigned Level = 0;
  for (unsigned I = 0; I < E.Terms.size(); ++I) {
    const LevelTerm &T = E.Terms[I];
    if (T.A == 0 && T.B == 0)
      continue;
    if (Only || !T.Common)
      return;
    Only = &T;
    Level = I + 1;
  }
  if (!Only || Level > D.Levels)
    return;
  const IVRange &R = Only->Range;
  Int First, Last;
  if (Only->A == 0 || Only->B == 0) {
    // a v + C in [Lo, Hi] for the one side's IV v.
    Int A = Only->A != 0 ? Only->A : -Only->B;
    multiplesIn(A, E.Lo - E.C, E.Hi - E.C, First, Last);
    if (First < 0)
      First = 0;
    if (R.Bounded && Last > R.Upper)
      Last = R.Upper;
    if (First != Last || (R.Bounded && R.Upper == 0))
      return;
    if (First == 0)
      D.DV[Level - 1].PeelFirst = 1;
    else if (R.Bounded && First == R.Upper)
      D.DV[Level - 1].PeelLast = 1;
    return;
  }
  if (Only->A != -Only->B)
    return;
  // a (x + y) + C in [Lo, Hi]: one sum s strictly between the pair of
  // first and the pair of last iterations.
  multiplesIn(Only->A, E.Lo - E.C, E.Hi - E.C, First, Last);
  if (First == Last && First > 0 && (!R.Bounded || First < 2 * R.Upper))
    D.DV[Level - 1].Splitable = 1;
}

/// Narrows D to the directions and distances the equation allows; false
/// when it has no solution. Distances are made by MakeConstant.
static bool applyEquation(const Equation &E, function_ref<CanonExpr *(int64_t)> MakeConstant,
                          Dependences &D) {
  DirectionSearch Search(E);
  if (!Search.run())
    return false;
  ArrayRef<uint8_t> Masks = Search.masks();
  for (unsigned L = 1; L <= E.NumCommon; ++L) {
    DVKind K = static_cast<DVKind>(D.getDirection(L) & Masks[L - 1]);
    if (K == NONE)
      return false;
    D.setDirection(L, K);
    if (E.Terms[L - 1].A != 0 || E.Terms[L - 1].B != 0)
      D.DV[L - 1].Scalar = 0;
  }
  // A constant distance at level L: every other term cancels (equal
  // coefficients at levels that are exactly EQ, nothing elsewhere) and
  // A (x - y) + C in [Lo, Hi] holds for a single k = y - x.
  for (unsigned L = 1; L <= E.NumCommon; ++L) {
    const LevelTerm &T = E.Terms[L - 1];
    if (T.A == 0 || T.A != T.B)
      continue;
    bool Rest = true;
    for (unsigned I = 0; I < E.Terms.size() && Rest; ++I) {
      if (I == L - 1)
        continue;
      const LevelTerm &O = E.Terms[I];
      if (O.A == 0 && O.B == 0)
        continue;
      Rest = O.Common && O.A == O.B && D.getDirection(I + 1) == EQ;
    }
    if (!Rest)
      continue;
    // A k in [C - Hi, C - Lo].
    Int First = E.C - E.Hi, Last = E.C - E.Lo;
    Int KMin = T.A > 0 ? ceilDiv(First, T.A) : ceilDiv(Last, T.A);
    Int KMax = T.A > 0 ? floorDiv(Last, T.A) : floorDiv(First, T.A);
    if (KMin > KMax)
      return false;
    if (KMin != KMax || KMin <= INT64_MIN || KMin > INT64_MAX)
      continue;
    int64_t K = static_cast<int64_t>(KMin);
    DVKind Sign = K > 0 ? LT : (K < 0 ? GT : EQ);
    DVKind Narrowed = static_cast<DVKind>(D.getDirection(L) & Sign);
    if (Narrowed == NONE)
      return false;
    D.setDirection(L, Narrowed);
    int64_t Old = 0;
    if (D.DV[L - 1].Distance && D.DV[L - 1].Distance->isIntConstant(&Old)) {
      if (Old != K)
        return false;
      continue;
    }
    D.DV[L - 1].Distance = MakeConstant(K);
  }
  markPeelAndSplit(E, D);
  return true;
}

/// Whether every dimension below the highest of R stays inside its extent,
/// so that two references of this shape overlap only with equal indices.
static bool dimensionsInBounds(const RegDDRef *R, const IVRange (&Ranges)[MaxLoopNestLevel]) {
  for (unsigned Dim = 1; Dim < R->getNumDimensions(); ++Dim) {
    unsigned Elements = R->getNumDimensionElements(Dim);
    int64_t Lower = 0;
    Int Min, Max;
    if (Elements == 0 || !R->getDimensionLower(Dim)->isIntConstant(&Lower) ||
        !numeratorRange(R->getDimensionIndex(Dim), Ranges, Min, Max) || Min - Lower < 0 ||
        Max - Lower >= Elements)
      return false;
  }
  return true;
}

/// The equation Src(x) = Dst(y) of two subscripts in their own units;
/// false when a coefficient is symbolic or the blob terms may not cancel.
static bool subscriptEquation(const CanonExpr *SI, const CanonExpr *DI,
                              const IVRange (&SrcRanges)[MaxLoopNestLevel],
                              const IVRange (&DstRanges)[MaxLoopNestLevel], unsigned Common,
                              unsigned SrcLevels, unsigned DstLevels, Equation &E,
                              bool CheckExact = true) {
  if (SI->isNonLinear() || DI->isNonLinear() || SI->getDenominator() != 1 ||
      DI->getDenominator() != 1 || SI->hasIVBlobCoeffs() || DI->hasIVBlobCoeffs() ||
      (CheckExact && (!indexIsExact(SI, SrcRanges) || !indexIsExact(DI, DstRanges))))
    return false;
  // Blob terms cancel only when they keep one value over the whole nest
  // and there is a common loop (no code runs between the references).
  if (SI->hasBlob() || DI->hasBlob()) {
    if (Common == 0 || SI->getDefinedAtLevel() != 0 || DI->getDefinedAtLevel() != 0 ||
        SI->numBlobs() != DI->numBlobs())
      return false;
    for (auto It = SI->blob_begin(); It != SI->blob_end(); ++It)
      if (DI->getBlobCoeff(It->BlobIndex) != It->Coeff)
        return false;
  }
  Int SrcIV[MaxLoopNestLevel] = {}, DstIV[MaxLoopNestLevel] = {};
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L) {
    SrcIV[L - 1] = SI->getIVConstCoeff(L);
    DstIV[L - 1] = DI->getIVConstCoeff(L);
  }
  if (!buildEquation(SrcIV, DstIV, SrcRanges, DstRanges, Common, SrcLevels, DstLevels, E))
    return false;
  E.C = Int(SI->getConstant()) - DI->getConstant();
  return true;
}

/// The constraint a single-loop pair puts on its common level L; false
/// when the pair is not of that form.
static bool constraintOfPair(DDTest &T, const Subscript &P, unsigned L, DDTest::Constraint &C) {
  using K = DDTest::Constraint;
  const int64_t A = P.Src->getIVConstCoeff(L), B = P.Dst->getIVConstCoeff(L);
  const HLLoop *Loop = T.getSrcLoop() ? T.getSrcLoop()->getParentLoopAtLevel(L) : nullptr;
  if (!Loop || Loop->getNestingLevel() != L || A == INT64_MIN || B == INT64_MIN ||
      (A == 0 && B == 0))
    return false;
  const CanonExpr *SrcConst = T.getInvariant(P.Src), *DstConst = T.getInvariant(P.Dst);
  if (!SrcConst || !DstConst)
    return false;
  Type *Ty = SrcConst->getSrcType();
  auto Line = [&](int64_t LA, int64_t LB, const CanonExpr *Value) {
    if (!Value)
      return false;
    C.Kind = K::Line;
    C.A = T.getConstantWithType(Ty, LA);
    C.B = T.getConstantWithType(Ty, LB);
    C.C = Value;
    C.AssociatedLoop = Loop;
    return true;
  };
  if (A == B) {
    // a (y - x) = SrcConst - DstConst.
    CanonExpr *Delta = T.getMinus(SrcConst, DstConst);
    int64_t D = 0;
    if (!Delta)
      return false;
    if (Delta->isIntConstant(&D)) {
      if (A == -1 && D == INT64_MIN)
        return false;
      if (!DDTest::isRemainderZero(Delta, T.getConstantWithType(Delta->getSrcType(), A))) {
        C.Kind = K::Empty;
        C.AssociatedLoop = Loop;
        return true;
      }
      C.setDistance(T.getConstantWithType(Delta->getSrcType(), D / A), Loop, T);
      return true;
    }
    if (A == 1) {
      C.setDistance(Delta, Loop, T);
      return true;
    }
    return Line(A, -A, T.getNegative(Delta));
  }
  if (B == 0)
    return Line(A, 0, T.getMinus(DstConst, SrcConst));
  if (A == 0)
    return Line(0, B, T.getMinus(SrcConst, DstConst));
  return Line(A, -B, T.getMinus(DstConst, SrcConst));
}

/// The single common level of a pair's loops, or 0.
static unsigned singleCommonLevel(const SmallBitVector &Loops, unsigned Common) {
  int L = Loops.find_first();
  if (L <= 0 || Loops.count() != 1 || static_cast<unsigned>(L) > Common)
    return 0;
  return L;
}

/// Solves the subscript pairs one equation each; false on a proof of
/// independence. With Couple, the pairs that share loops first take the
/// constraints their single-loop pairs put on those loops: substituted
/// into a pair of several loops, they leave it fewer unknowns. Each
/// substituted equation follows from the original ones, so whatever it
/// rules out cannot happen.
static bool solvePairs(DDTest &T, SmallVectorImpl<Subscript> &Pairs,
                       const IVRange (&SrcRanges)[MaxLoopNestLevel],
                       const IVRange (&DstRanges)[MaxLoopNestLevel], unsigned Common,
                       unsigned SrcLevels, unsigned DstLevels, bool SkipBlobs, bool Couple,
                       function_ref<CanonExpr *(int64_t)> MakeConstant, Dependences &D) {
  using K = DDTest::Constraint;
  SmallVector<unsigned, 4> Exact;
  for (unsigned I = 0; I < Pairs.size(); ++I) {
    const Subscript &P = Pairs[I];
    Equation E;
    if ((SkipBlobs && (P.Src->hasBlob() || P.Dst->hasBlob())) ||
        !subscriptEquation(P.Src, P.Dst, SrcRanges, DstRanges, Common, SrcLevels, DstLevels, E))
      continue;
    Exact.push_back(I);
  }
  if (Couple && Exact.size() >= 2) {
    SmallVector<SmallBitVector, 4> Loops(Exact.size());
    SmallVector<unsigned, 4> Group(Exact.size());
    for (unsigned I = 0; I < Exact.size(); ++I) {
      Subscript &P = Pairs[Exact[I]];
      P.Classification = T.classifyPair(P.Src, nullptr, P.Dst, nullptr, Loops[I]);
      Group[I] = I;
    }
    // Pairs sharing a loop, directly or through others, form one group.
    for (bool Merged = true; Merged;) {
      Merged = false;
      for (unsigned I = 0; I < Exact.size(); ++I)
        for (unsigned J = I + 1; J < Exact.size(); ++J)
          if (Group[I] != Group[J] && Loops[I].anyCommon(Loops[J])) {
            unsigned From = std::max(Group[I], Group[J]), To = std::min(Group[I], Group[J]);
            for (unsigned &G : Group)
              if (G == From)
                G = To;
            Merged = true;
          }
    }
    for (unsigned Root = 0; Root < Exact.size(); ++Root) {
      SmallVector<unsigned, 4> Members;
      SmallBitVector GroupLoops;
      for (unsigned I = 0; I < Exact.size(); ++I)
        if (Group[I] == Root && Loops[I].any()) {
          Members.push_back(I);
          GroupLoops.resize(std::max(GroupLoops.size(), Loops[I].size()));
          GroupLoops |= Loops[I];
        }
      if (Members.size() < 2)
        continue;
      SmallVector<K, 4> Constraints(MaxLoopNestLevel + 1);
      for (K &C : Constraints)
        C.Kind = K::Any;
      SmallBitVector Constrained(MaxLoopNestLevel + 1);
      SmallVector<unsigned, 4> Sivs, Mivs;
      for (unsigned I : Members)
        (singleCommonLevel(Loops[I], Common) ? Sivs : Mivs).push_back(I);
      while (!Sivs.empty()) {
        bool Changed = false;
        for (unsigned I : Sivs) {
          unsigned L = singleCommonLevel(Loops[I], Common);
          K New;
          if (!constraintOfPair(T, Pairs[Exact[I]], L, New))
            continue;
          if (New.Kind == K::Empty)
            return false;
          Constrained.set(L);
          if (!T.intersectConstraints(&Constraints[L], &New))
            continue;
          if (Constraints[L].Kind == K::Empty)
            return false;
          Changed = true;
        }
        Sivs.clear();
        if (!Changed)
          break;
        for (unsigned &I : Mivs) {
          Subscript &P = Pairs[Exact[I]];
          if (!T.propagate(P.Src, P.Dst, GroupLoops, Constraints, D.Consistent))
            continue;
          P.Classification = T.classifyPair(P.Src, nullptr, P.Dst, nullptr, Loops[I]);
          if (singleCommonLevel(Loops[I], Common)) {
            Sivs.push_back(I);
            I = ~0u;
          }
        }
        llvm::erase(Mivs, ~0u);
      }
      for (int L = Constrained.find_first(); L > 0; L = Constrained.find_next(L)) {
        Dependences::DVEntry &Entry = D.DV[L - 1];
        if (static_cast<unsigned>(L) > D.Levels)
          continue;
        Dependences::DVEntry Narrowed = Entry;
        T.updateDirection(Narrowed, Constraints[L]);
        if (Narrowed.Direction == NONE)
          return false;
        Entry.Direction = Narrowed.Direction;
        Entry.Scalar = 0;
        int64_t Dist = 0;
        if (!Entry.Distance && Narrowed.Distance && Narrowed.Distance->isIntConstant(&Dist))
          Entry.Distance = MakeConstant(Dist);
      }
    }
  }
  for (unsigned I : Exact) {
    const Subscript &P = Pairs[I];
    Equation E;
    if (!subscriptEquation(P.Src, P.Dst, SrcRanges, DstRanges, Common, SrcLevels, DstLevels, E,
                           false))
      continue;
    if (!applyEquation(E, MakeConstant, D))
      return false;
  }
  return true;
}

/// Whether a memory access of R touches exactly one element of its first
/// dimension at a time: a constant stride at least as large as the access.
static bool accessesWholeElements(const RegDDRef *Src, const RegDDRef *Dst) {
  int64_t Stride = 0, Other = 0;
  CanonExprUtils &CEU = Src->getCanonExprUtils();
  uint64_t Size = CEU.getTypeStoreSizeInBytes(Src->getDestType());
  return Src->getNumDimensions() == Dst->getNumDimensions() &&
         Src->getDestType() == Dst->getDestType() &&
         DDRefUtils::haveEqualBaseAndShape(Src, Dst, true) &&
         Src->hasConstDimensionStride(1, &Stride) && Dst->hasConstDimensionStride(1, &Other) &&
         Stride == Other && Stride != 0 && Stride != INT64_MIN && Size != 0 &&
         Size <= static_cast<uint64_t>(Stride < 0 ? -Stride : Stride) &&
         DDRefUtils::compareOffsets(Src, Dst, 1) == 0;
}

bool DDTest::isDelinearizeCandidate(const RegDDRef *Ref) {
  for (unsigned Dim = 1; Dim <= Ref->getNumDimensions(); ++Dim) {
    const CanonExpr *CE = Ref->getDimensionIndex(Dim);
    unsigned Blobs = CE->numIVBlobCoeffs();
    if (Blobs >= 1 && Blobs + 1 <= CE->getNumIVs())
      return true;
  }
  return false;
}

/// Whether 0 <= E <= Size - 1 holds wherever Node runs, Size the blob of
/// a dimension's extent.
static bool staysInExtent(const CanonExpr *E, unsigned SizeBlob, Type *SizeTy,
                          const HLNode *Node) {
  int64_t MinE = 0, MaxE = 0, MinSize = 0;
  return Node && !E->hasCast() && E->getSrcType() == SizeTy && !E->hasBlob() &&
         !E->hasIVBlobCoeffs() && E->getDenominator() == 1 &&
         HLNodeUtils::getMinValue(E, Node, MinE) && MinE >= 0 &&
         HLNodeUtils::getMaxValue(E, Node, MaxE) &&
         HLNodeUtils::getMinBlobValue(SizeBlob, Node, MinSize) && MaxE < MinSize;
}

bool DDTest::tryDelinearize(const RegDDRef *Src, const RegDDRef *Dst,
                            const DirectionVector &InputDV, SmallVectorImpl<Subscript> &Pairs,
                            bool BuildingGraph) {
  if (Src->getDefinedAtLevel() == NonLinearLevel || Dst->getDefinedAtLevel() == NonLinearLevel ||
      NumLevels == 0 || !accessesWholeElements(Src, Dst))
    return false;
  Type *ZeroTy = nullptr;
  if (Pairs.size() == 2) {
    auto GlobalBase = [](const RegDDRef *R) {
      Value *V = R->getTempBaseValue();
      return V && isa<GlobalVariable>(V->stripPointerCasts());
    };
    if (!GlobalBase(Src) || !GlobalBase(Dst) || !Pairs[1].Src->isZero() || !Pairs[1].Dst->isZero())
      return false;
    ZeroTy = Pairs[1].Src->getSrcType();
  } else if (Pairs.size() != 1) {
    return false;
  }
  const CanonExpr *S1 = Pairs[0].Src, *D1 = Pairs[0].Dst;
  if (S1->getDenominator() != 1 || D1->getDenominator() != 1)
    return false;
  if (BuildingGraph && (!isDelinearizeCandidate(Src) || !isDelinearizeCandidate(Dst)))
    return false;
  // Two subscripts a constant distance apart under EQ outer levels are left
  // to the linearised test.
  unsigned Deeper = DeeperLoop ? DeeperLoop->getNestingLevel() : NumLevels;
  bool AllowConstDistance = true;
  for (unsigned L = 1; L < Deeper; ++L)
    if (L > InputDV.size() || InputDV[L - 1] != EQ)
      AllowConstDistance = false;
  int64_t Distance = 0;
  if (AllowConstDistance && CanonExprUtils::getConstDistance(S1, D1, &Distance))
    return false;

  // Both references in one call: their dimensions share one set of sizes.
  DDRefUtils &DRU = Src->getDDRefUtils();
  SmallVector<RegDDRef *, 2> Split;
  SmallVector<const SCEV *, 4> Sizes;
  const RegDDRef *Refs[] = {Src, Dst};
  if (!DRU.delinearizeRefs(Refs, Split, &Sizes))
    return false;
  scope_exit Destroy([&] {
    for (RegDDRef *R : Split)
      DRU.destroy(R);
  });
  if (Split.size() != 2)
    return false;
  const unsigned Kept = Src->getNumDimensions() - 1;
  const unsigned Dims = Split[0]->getNumDimensions() - Kept;
  if (Split[0]->getNumDimensions() <= Kept + 1 ||
      Split[1]->getNumDimensions() != Split[0]->getNumDimensions() || Sizes.size() < Dims)
    return false;
  BlobUtils &BU = Src->getBlobUtils();
  // Every dimension below the highest of the split stays inside its
  // extent in both references, so that equal addresses mean equal indices;
  // each dimension uses the IV of one level, the same in both.
  for (unsigned Side = 0; Side < 2; ++Side) {
    const RegDDRef *R = Split[Side];
    const HLNode *Node = Refs[Side]->getHLDDNode();
    for (unsigned Dim = 1; Dim <= Dims; ++Dim) {
      const CanonExpr *E = R->getDimensionIndex(Dim);
      if (E->getNumIVs() > 1 || (Dim == 1 && E->getNumIVs() != 1))
        return false;
      const CanonExpr *Other = Split[1 - Side]->getDimensionIndex(Dim);
      if (E->hasIV() && Other->hasIV() &&
          E->getInnermostIVLevel() != Other->getInnermostIVLevel())
        return false;
      if (Dim == Dims)
        continue;
      const SCEV *Extent = Sizes[Dims - Dim - 1];
      unsigned Blob = BU.findOrInsertBlob(Extent);
      if (!Blob || !staysInExtent(E, Blob, Extent->getType(), Node))
        return false;
    }
  }
  Pairs.clear();
  for (unsigned Dim = 1; Dim <= Dims; ++Dim) {
    CanonExpr *SE = Split[0]->getDimensionIndex(Dim)->clone();
    CanonExpr *DE = Split[1]->getDimensionIndex(Dim)->clone();
    Pool.push_back(SE);
    Pool.push_back(DE);
    Pairs.push_back({SE, DE});
  }
  if (ZeroTy) {
    CanonExprUtils &CEU = Src->getCanonExprUtils();
    CanonExpr *Zero = CEU.createCanonExpr(ZeroTy, 0, 0);
    Pool.push_back(Zero);
    Pairs.push_back({Zero, Zero});
  }
  return true;
}

void DDTest::refineLinearizedMIVtest(const CanonExpr *Src, const CanonExpr *Dst, Dependences &D,
                                     const RegDDRef *SrcRef, const RegDDRef *DstRef) {
  if (SkipLinRefsTest || !LCALoop || !LCALoop->isInnermost() || FusionLevel != 0 ||
      !accessesWholeElements(SrcRef, DstRef))
    return;
  for (unsigned Dim = 2; Dim <= SrcRef->getNumDimensions(); ++Dim)
    if (!SrcRef->getDimensionIndex(Dim)->isZero() || !DstRef->getDimensionIndex(Dim)->isZero())
      return;
  const unsigned N = NumLevels;
  if (N != LCALoop->getNestingLevel())
    return;
  for (unsigned L = 1; L < N; ++L)
    if (D.getDirection(L) != ALL)
      return;
  if (D.getDirection(N) != NE && D.getDirection(N) != ALL)
    return;
  // Terms cancel only when their values are the same in every iteration.
  if (Src->getDefinedAtLevel() != 0 || Dst->getDefinedAtLevel() != 0)
    return;
  const int64_t C = Src->getIVConstCoeff(N);
  if (Src->hasIVBlobCoeff(N) || Dst->hasIVBlobCoeff(N) || C != Dst->getIVConstCoeff(N) ||
      (C != 1 && C != -1) || Src->hasCast() || Dst->hasCast() || Src->getDenominator() != 1 ||
      Dst->getDenominator() != 1)
    return;
  CanonExpr *Diff = CanonExprUtils::cloneAndSubtract(Src, Dst);
  if (!Diff)
    return;
  Pool.push_back(Diff);
  int64_t DConst = 0;
  if (!Diff->isIntConstant(&DConst) || DConst == INT64_MIN)
    return;
  // Equal subscripts but for d: K (i - i') + c (j - j') + d = 0 for the one
  // outer term K i. When K > UB + |d|, the inner part cannot reach K and
  // i = i', j' - j = d c.
  unsigned Outer = 0;
  for (unsigned L = 1; L < N; ++L) {
    if (!Src->hasIV(L))
      continue;
    if (Outer)
      return;
    Outer = L;
  }
  if (!Outer || !LCALoop->isNormalized() || LCALoop->isUnknown() || !LCALoop->getUpperDDRef())
    return;
  // The smallest outer coefficient against the largest inner reach.
  const HLNode *Node = SrcRef->getHLDDNode();
  unsigned OuterBlob = Src->getIVBlobCoeff(Outer);
  int64_t OuterConst = Src->getIVConstCoeff(Outer), MinBlob = 1, MaxUpper = 0;
  const CanonExpr *Upper = LCALoop->getUpperDDRef()->getSingleCanonExpr();
  if (OuterConst <= 0 || (OuterBlob && !HLNodeUtils::getMinBlobValue(OuterBlob, Node, MinBlob)) ||
      MinBlob <= 0 || !HLNodeUtils::getMaxValue(Upper, Node, MaxUpper))
    return;
  Int MinCoeff = Int(OuterConst) * MinBlob;
  Int AbsD = DConst < 0 ? -Int(DConst) : Int(DConst);
  if (MinCoeff <= Int(MaxUpper) + AbsD)
    return;
  const int64_t Dist = DConst * C;
  DVKind Narrowed = Dist == 0 ? EQ : (Dist == 1 ? LT : (Dist == -1 ? GT : NONE));
  if (Narrowed == NONE)
    return;
  D.setDirection(N, static_cast<DVKind>(D.getDirection(N) & Narrowed));
  D.DV[N - 1].Distance = createPoolConstant(SrcRef, Dist);
}

/// The subscript pairs of the two references' dimensions after
/// delinearisation, each an exact equation; false on a proof of
/// independence.
bool DDTest::testSubscriptPairs(const RegDDRef *Src, const RegDDRef *Dst,
                                const DirectionVector &InputDV, bool BuildingGraph,
                                Dependences &D) {
  if (FusionLevel != 0 || Src->getNumDimensions() != Dst->getNumDimensions())
    return true;
  SmallVector<Subscript, 4> Pairs;
  for (unsigned Dim = 1; Dim <= Src->getNumDimensions(); ++Dim)
    Pairs.push_back({Src->getDimensionIndex(Dim), Dst->getDimensionIndex(Dim)});
  if (!tryDelinearize(Src, Dst, InputDV, Pairs, BuildingGraph)) {
    if (Pairs.size() >= 1)
      refineLinearizedMIVtest(Pairs[0].Src, Pairs[0].Dst, D, Src, Dst);
    return true;
  }
  IVRange SrcRanges[MaxLoopNestLevel], DstRanges[MaxLoopNestLevel];
  bool NoIterations = false;
  if (!collectRanges(SrcLoop, SrcRanges, NoIterations) ||
      !collectRanges(DstLoop, DstRanges, NoIterations))
    return true;
  auto MakeConstant = [&](int64_t K) { return createPoolConstant(Src, K); };
  return solvePairs(*this, Pairs, SrcRanges, DstRanges, CommonLevels, SrcLevels, DstLevels, false,
                    true, MakeConstant, D);
}

bool DDTest::testMemRefs(const RegDDRef *Src, const RegDDRef *Dst,
                         const DirectionVector &InputDV, bool BuildingGraph, Dependences &D) {
  // A fusion query treats the two sibling loops at FusionLevel as one loop
  // running the iterations of both.
  unsigned Common = CommonLevels;
  if (FusionLevel != 0) {
    if (CommonLevels + 1 != FusionLevel || SrcLevels < FusionLevel || DstLevels < FusionLevel ||
        FusionLevel > MaxLoopNestLevel)
      return true;
    Common = FusionLevel;
  }
  if (isFakeRef(Src) || isFakeRef(Dst))
    return true;
  const CanonExpr *SrcBase = Src->getBaseCE(), *DstBase = Dst->getBaseCE();
  if (!SrcBase || !DstBase || SrcBase->getDefinedAtLevel() != 0 ||
      !CanonExprUtils::areEqual(SrcBase, DstBase, true))
    return true;

  IVRange SrcRanges[MaxLoopNestLevel], DstRanges[MaxLoopNestLevel];
  bool NoIterations = false;
  if (!collectRanges(loopOf(Src), SrcRanges, NoIterations) ||
      !collectRanges(DstLoop, DstRanges, NoIterations))
    return true;
  if (NoIterations)
    return false;
  // The equation's ranges: the fused level spans both loops' iterations.
  IVRange EqSrcRanges[MaxLoopNestLevel], EqDstRanges[MaxLoopNestLevel];
  std::copy(std::begin(SrcRanges), std::end(SrcRanges), EqSrcRanges);
  std::copy(std::begin(DstRanges), std::end(DstRanges), EqDstRanges);
  if (FusionLevel != 0) {
    IVRange &S = EqSrcRanges[FusionLevel - 1], &T = EqDstRanges[FusionLevel - 1];
    IVRange Hull;
    Hull.Bounded = S.Bounded && T.Bounded;
    Hull.Upper = std::max(S.Upper, T.Upper);
    S = T = Hull;
  }

  CanonExprUtils &CEU = Src->getCanonExprUtils();
  const DataLayout &DL = CEU.getDataLayout();
  uint64_t SrcSize = CEU.getTypeStoreSizeInBytes(Src->getDestType());
  uint64_t DstSize = CEU.getTypeStoreSizeInBytes(Dst->getDestType());
  if (SrcSize == 0 || DstSize == 0)
    return true;

  LinearAddress SA, DA;
  if (!linearize(Src, SrcRanges, DL, SA) || !linearize(Dst, DstRanges, DL, DA))
    return testSubscriptPairs(Src, Dst, InputDV, BuildingGraph, D);
  // The invariant blob terms must cancel.
  auto SameBlobs = [](const LinearAddress &X, const LinearAddress &Y) {
    for (auto &B : X.Blobs) {
      if (B.second == 0)
        continue;
      auto It = llvm::find_if(Y.Blobs, [&](auto &O) { return O.first == B.first; });
      if (It == Y.Blobs.end() || It->second != B.second)
        return false;
    }
    return true;
  };
  if (!SameBlobs(SA, DA) || !SameBlobs(DA, SA))
    return true;
  // Without a common loop, code of the region between the two references
  // may give a temp a new value: only values fixed for the whole function
  // cancel.
  if (NoCommonLoop) {
    Value *Base = Src->getBaseValue();
    if (!SA.Blobs.empty() || !DA.Blobs.empty() || !Base ||
        !(isa<Argument>(Base) || isa<GlobalValue>(Base)))
      return true;
  }

  auto MakeConstant = [&](int64_t K) { return createPoolConstant(Src, K); };
  Equation E;
  if (!buildEquation(SA.IV, DA.IV, EqSrcRanges, EqDstRanges, Common, SrcLevels, DstLevels, E) ||
      __builtin_sub_overflow(SA.Const, DA.Const, &E.C))
    return true;
  E.Lo = -static_cast<Int>(SrcSize - 1);
  E.Hi = static_cast<Int>(DstSize - 1);
  if (!applyEquation(E, MakeConstant, D))
    return false;

  // References of one shape whose lower dimensions stay in bounds overlap
  // only where every index is equal: each dimension is an exact equation.
  unsigned Dims = Src->getNumDimensions();
  if (Dims < 2 || Dims != Dst->getNumDimensions() || SrcSize != DstSize ||
      !DDRefUtils::haveEqualBaseAndShape(Src, Dst, true) || !dimensionsInBounds(Src, SrcRanges) ||
      !dimensionsInBounds(Dst, DstRanges))
    return true;
  Int Previous = 0;
  for (unsigned Dim = 1; Dim <= Dims; ++Dim) {
    int64_t Stride = 0;
    if (!Src->getDimensionStride(Dim)->isIntConstant(&Stride) ||
        DDRefUtils::compareOffsets(Src, Dst, Dim) != 0)
      return true;
    Int Abs = absInt(Stride);
    if ((Dim == 1 && Abs < static_cast<Int>(SrcSize)) ||
        (Dim > 1 && Abs < Previous * Src->getNumDimensionElements(Dim - 1)))
      return true;
    Previous = Abs;
  }
  SmallVector<Subscript, 4> Pairs;
  for (unsigned Dim = 1; Dim <= Dims; ++Dim)
    Pairs.push_back({Src->getDimensionIndex(Dim), Dst->getDimensionIndex(Dim)});
  return solvePairs(*this, Pairs, EqSrcRanges, EqDstRanges, Common, SrcLevels, DstLevels, true,
                    FusionLevel == 0, MakeConstant, D);
}

//===----------------------------------------------------------------------===//
// The expression toolkit.
//===----------------------------------------------------------------------===//

/// Simplifies a pooled result; a division keeps its rounding only for a
/// numerator known non-negative.
static void simplifyResult(CanonExpr *CE, const HLLoop *Context) {
  if (CE->getDenominator() != 1 && !HLNodeUtils::isKnownNonNegative(CE, Context))
    return;
  CE->simplify(false);
}

CanonExpr *DDTest::getAdd(const CanonExpr *X, const CanonExpr *Y) {
  if (!X || !Y)
    return nullptr;
  CanonExpr *R = CanonExprUtils::cloneAndAdd(X, Y, true);
  if (!R)
    return nullptr;
  Pool.push_back(R);
  simplifyResult(R, DeeperLoop);
  return R;
}

CanonExpr *DDTest::getMinus(const CanonExpr *X, const CanonExpr *Y) {
  if (!X || !Y)
    return nullptr;
  CanonExpr *R = CanonExprUtils::cloneAndSubtract(X, Y, true);
  if (!R)
    return nullptr;
  Pool.push_back(R);
  simplifyResult(R, DeeperLoop);
  return R;
}

CanonExpr *DDTest::getNegative(const CanonExpr *X) {
  if (!X)
    return nullptr;
  CanonExpr *R = CanonExprUtils::cloneAndNegate(X);
  if (R)
    Pool.push_back(R);
  return R;
}

CanonExpr *DDTest::getConstantWithType(Type *Ty, int64_t V) {
  CanonExpr *R = HNU.getCanonExprUtils().createCanonExpr(Ty, 0, V);
  Pool.push_back(R);
  return R;
}

CanonExpr *DDTest::getMulExpr(const CanonExpr *X, const CanonExpr *Y, bool AllowBlob) {
  if (!X || !Y)
    return nullptr;
  // The utilities' product wraps silently: every term is checked first.
  auto ByConstant = [&](const CanonExpr *O, int64_t C) -> CanonExpr * {
    int64_t Out;
    if (__builtin_mul_overflow(O->getConstant(), C, &Out))
      return nullptr;
    for (unsigned L = 1; L <= MaxLoopNestLevel; ++L)
      if (__builtin_mul_overflow(O->getIVConstCoeff(L), C, &Out))
        return nullptr;
    for (auto It = O->blob_begin(); It != O->blob_end(); ++It)
      if (__builtin_mul_overflow(It->Coeff, C, &Out))
        return nullptr;
    CanonExpr *R = O->clone();
    Pool.push_back(R);
    return R->multiplyByConstant(C) ? R : nullptr;
  };
  int64_t C = 0;
  if (Y->isIntConstant(&C))
    return ByConstant(X, C);
  if (X->isIntConstant(&C))
    return ByConstant(Y, C);
  if (!AllowBlob)
    return nullptr;
  // A factor k b + f: one blob term, no IVs.
  auto IsFactor = [](const CanonExpr *E) {
    return !E->hasIV() && E->numBlobs() == 1 && E->getDenominator() == 1;
  };
  const CanonExpr *Factor = IsFactor(Y) ? Y : (IsFactor(X) ? X : nullptr);
  if (!Factor)
    return nullptr;
  const CanonExpr *Other = Factor == Y ? X : Y;
  if (Other->getSrcType() != Factor->getSrcType())
    return nullptr;
  unsigned Blob = Factor->blob_begin()->BlobIndex;
  int64_t K = Factor->blob_begin()->Coeff, F = Factor->getConstant();
  CanonExpr *Blobbed = Other->clone();
  Pool.push_back(Blobbed);
  if (!Blobbed->multiplyByBlob(Blob))
    return nullptr;
  Blobbed = ByConstant(Blobbed, K);
  if (!Blobbed)
    return nullptr;
  if (F == 0)
    return Blobbed;
  CanonExpr *Rest = ByConstant(Other, F);
  return Rest ? getAdd(Blobbed, Rest) : nullptr;
}

const CanonExpr *DDTest::getSMaxExpr(const CanonExpr *X, const CanonExpr *Y) {
  int64_t D = 0;
  if (!X || !Y || !CanonExprUtils::getConstDistance(X, Y, &D))
    return nullptr;
  return D >= 1 ? X : Y;
}

const CanonExpr *DDTest::getSMinExpr(const CanonExpr *X, const CanonExpr *Y) {
  int64_t D = 0;
  if (!X || !Y || !CanonExprUtils::getConstDistance(X, Y, &D))
    return nullptr;
  return D < 0 ? X : Y;
}

CanonExpr *DDTest::getConstantfromAPInt(Type *Ty, const APInt &V) {
  if (V.getSignificantBits() > 64)
    return nullptr;
  return getConstantWithType(Ty, V.getSExtValue());
}

const CanonExpr *DDTest::getPositivePart(const CanonExpr *X) {
  return X ? getSMaxExpr(X, getConstantWithType(X->getSrcType(), 0)) : nullptr;
}

const CanonExpr *DDTest::getNegativePart(const CanonExpr *X) {
  return X ? getSMinExpr(X, getConstantWithType(X->getSrcType(), 0)) : nullptr;
}

/// The truncating quotient and remainder of two values of one width; false
/// for a zero divisor or the one quotient that overflows.
static bool truncatingDivision(const APInt &A, const APInt &B, APInt &Q, APInt &R) {
  if (A.getBitWidth() != B.getBitWidth() || B.isZero() ||
      (A.isMinSignedValue() && B.isAllOnes()))
    return false;
  APInt::sdivrem(A, B, Q, R);
  return true;
}

bool DDTest::floorOfQuotient(const APInt &A, const APInt &B, APInt &Out) {
  APInt Q, R;
  if (!truncatingDivision(A, B, Q, R))
    return false;
  // A quotient rounded towards zero is one too large when it is negative
  // and inexact; it cannot be the least value then.
  if (!R.isZero() && (A.isNegative() != B.isNegative()))
    --Q;
  Out = Q;
  return true;
}

bool DDTest::ceilingOfQuotient(const APInt &A, const APInt &B, APInt &Out) {
  APInt Q, R;
  if (!truncatingDivision(A, B, Q, R))
    return false;
  if (!R.isZero() && (A.isNegative() == B.isNegative()))
    ++Q;
  Out = Q;
  return true;
}

bool DDTest::isRemainderZero(const CanonExpr *X, const CanonExpr *Y) {
  int64_t A = 0, B = 0;
  if (!X || !Y || !X->isIntConstant(&A) || !Y->isIntConstant(&B) || B == 0)
    return false;
  return B == -1 || A % B == 0;
}

CanonExpr *DDTest::getUDivExpr(const CanonExpr *X, const CanonExpr *Y) {
  int64_t A = 0, B = 0;
  if (!X || !Y || !X->isIntConstant(&A) || !Y->isIntConstant(&B) ||
      !CanonExprUtils::isTypeEqual(X, Y, false) || B == 0 || (A == INT64_MIN && B == -1))
    return nullptr;
  return getConstantWithType(X->getSrcType(), A / B);
}

CanonExpr *DDTest::getInvariant(const CanonExpr *X) {
  if (!X)
    return nullptr;
  CanonExpr *R = X->clone();
  Pool.push_back(R);
  R->clearIVs();
  simplifyResult(R, DeeperLoop);
  return R;
}

CanonExpr *DDTest::getCoeff(const CanonExpr *X, unsigned N, bool) {
  if (!X)
    return nullptr;
  CanonExpr *R = X->getCanonExprUtils().createExtCanonExpr(X->getSrcType(), X->getDestType(),
                                                           X->isSExtFlag());
  Pool.push_back(R);
  unsigned Seen = 0;
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L) {
    if (!X->hasIV(L) || ++Seen != N)
      continue;
    unsigned Blob = X->getIVBlobCoeff(L);
    if (Blob)
      R->addBlob(Blob, X->getIVConstCoeff(L));
    else
      R->setConstant(X->getIVConstCoeff(L));
    break;
  }
  return R;
}

const HLLoop *DDTest::getLoop(const CanonExpr *X, const HLLoop *Scope) {
  if (!X || !Scope || !X->hasIV())
    return nullptr;
  return Scope->getParentLoopAtLevel(X->getInnermostIVLevel());
}

const HLLoop *DDTest::getFirstLoop(const CanonExpr *X, const HLLoop *Scope) {
  if (!X || !Scope || !X->hasIV())
    return nullptr;
  return Scope->getParentLoopAtLevel(X->getOutermostIVLevel());
}

const HLLoop *DDTest::getSecondLoop(const CanonExpr *X, const HLLoop *Scope) {
  if (!X)
    return nullptr;
  unsigned Second = 0, Seen = 0;
  for (unsigned L = 1; L <= MaxLoopNestLevel && !Second; ++L)
    if (X->hasIV(L) && ++Seen == 2)
      Second = L;
  for (const HLLoop *L = Scope; L && Second; L = L->getParentLoop())
    if (L->getNestingLevel() == Second)
      return L;
  return nullptr;
}

/// k b + c: no IVs, one blob term, no division.
static bool isSingleBlobTerm(const CanonExpr *X, unsigned &Blob, int64_t &K) {
  if (X->hasIV() || X->numBlobs() != 1 || X->getDenominator() != 1)
    return false;
  Blob = X->blob_begin()->BlobIndex;
  K = X->blob_begin()->Coeff;
  return true;
}

const CanonExpr *DDTest::stripExt(const CanonExpr *X, bool AllowSExt, bool AllowZExt) {
  unsigned Blob = 0;
  int64_t K = 0;
  if (!X || X->hasCast() || !isSingleBlobTerm(X, Blob, K))
    return X;
  const int64_t C = X->getConstant();
  BlobUtils &BU = X->getBlobUtils();
  const SCEV *E = nullptr;
  bool SExt = false;
  if (AllowSExt && BlobUtils::isSignExtendBlob(BU.getBlob(Blob), &E)) {
    SExt = true;
  } else if (!(AllowZExt && C >= 0 && K >= 0 &&
               BlobUtils::isZeroExtendBlob(BU.getBlob(Blob), &E))) {
    return X;
  }
  // m e' inside the extension folds m into the coefficient; the product
  // must not wrap in the narrow type, or the extension would not commute.
  if (auto *Mul = dyn_cast<SCEVMulExpr>(E)) {
    auto *M = dyn_cast<SCEVConstant>(Mul->getOperand(0));
    int64_t KM = 0;
    if (Mul->getNumOperands() == 2 && M && M->getAPInt().getSignificantBits() <= 64 &&
        (SExt ? Mul->hasNoSignedWrap() : Mul->hasNoUnsignedWrap()) &&
        !__builtin_mul_overflow(K, M->getAPInt().getSExtValue(), &KM) && (SExt || KM >= 0)) {
      K = KM;
      E = Mul->getOperand(1);
    }
  }
  auto *NarrowTy = dyn_cast<IntegerType>(E->getType());
  if (!NarrowTy || !ConstantInt::isValueValidForType(NarrowTy, C))
    return X;
  unsigned Index = BU.findOrInsertBlob(E);
  if (!Index)
    return X;
  CanonExpr *R = X->getCanonExprUtils().createStandAloneBlobCanonExpr(Index, 0);
  if (!R)
    return X;
  Pool.push_back(R);
  R->setBlobCoeff(Index, K);
  R->setConstant(C);
  return R;
}

const CanonExpr *DDTest::addExt(const CanonExpr *X) {
  unsigned Blob = 0;
  int64_t K = 0;
  // Only a lone blob: k b computed in the narrow type may wrap, and then
  // its extension is not k times the extended blob.
  if (!X || !X->hasCast() || X->getConstant() != 0 || !isSingleBlobTerm(X, Blob, K) || K != 1 ||
      !(X->isSExt() || X->isZExt()))
    return X;
  BlobUtils &BU = X->getBlobUtils();
  unsigned Index = 0;
  BU.createCastBlob(BU.getBlob(Blob), X->isSExt(), X->getDestType(), true, &Index);
  if (!Index)
    return X;
  CanonExpr *R = X->getCanonExprUtils().createStandAloneBlobCanonExpr(Index, 0);
  if (!R)
    return X;
  Pool.push_back(R);
  return R;
}

/// The value of an integer constant expression after its cast.
static bool constantValue(const CanonExpr *X, APInt &Out) {
  int64_t V = 0;
  auto *SrcTy = dyn_cast<IntegerType>(X->getSrcType());
  auto *DstTy = dyn_cast<IntegerType>(X->getDestType());
  if (!X->isIntConstant(&V) || !SrcTy || !DstTy || SrcTy->getBitWidth() > 64)
    return false;
  APInt Src(SrcTy->getBitWidth(), static_cast<uint64_t>(V), true);
  Out = X->isZExt() ? Src.zextOrTrunc(DstTy->getBitWidth()) : Src.sextOrTrunc(DstTy->getBitWidth());
  return true;
}

bool DDTest::isKnownPredicateImpl(CmpInst::Predicate P, const CanonExpr *X,
                                  const CanonExpr *Y) {
  if (!X || !Y)
    return false;
  if (X->isIntConstant() && Y->isIntConstant()) {
    bool Known = false;
    if (!X->hasCast() && !Y->hasCast() && X->getSrcType() == Y->getSrcType())
      return HLNodeUtils::isKnownPredicate(X, P, Y, &Known) && Known;
    // Compared in the wider of the two types, as signed values.
    APInt A, B;
    if (!constantValue(X, A) || !constantValue(Y, B))
      return false;
    unsigned Bits = std::max(A.getBitWidth(), B.getBitWidth());
    return HLNodeUtils::getPredicateResult(A.sext(Bits), P, B.sext(Bits));
  }
  CanonExpr *D = getMinus(X, Y);
  if (!D)
    return false;
  switch (P) {
  case CmpInst::ICMP_EQ:
    return D->isZero();
  case CmpInst::ICMP_NE:
    return HLNodeUtils::isKnownNonZero(D, DeeperLoop);
  case CmpInst::ICMP_SGT:
    return HLNodeUtils::isKnownPositive(D, DeeperLoop);
  case CmpInst::ICMP_SGE:
    return HLNodeUtils::isKnownNonNegative(D, DeeperLoop);
  case CmpInst::ICMP_SLT:
    return HLNodeUtils::isKnownNegative(D, DeeperLoop);
  case CmpInst::ICMP_SLE:
    return HLNodeUtils::isKnownNonPositive(D, DeeperLoop);
  default:
    return false;
  }
}

bool DDTest::isKnownPredicate(CmpInst::Predicate P, const CanonExpr *X, const CanonExpr *Y) {
  if (isKnownPredicateImpl(P, X, Y))
    return true;
  if (P == CmpInst::ICMP_EQ || P == CmpInst::ICMP_NE || !X || !Y)
    return false;
  // Without the extensions: a zero extension may only be dropped from the
  // side that must be the larger (it never makes a value smaller).
  const bool Signed = CmpInst::isSigned(P);
  const bool XLarger = P == CmpInst::ICMP_SGT || P == CmpInst::ICMP_SGE;
  const bool YLarger = P == CmpInst::ICMP_SLT || P == CmpInst::ICMP_SLE;
  const CanonExpr *XS = stripExt(X, Signed, !Signed || XLarger);
  const CanonExpr *YS = stripExt(Y, Signed, !Signed || YLarger);
  if ((XS != X || YS != Y) && isKnownPredicateImpl(P, XS, YS))
    return true;
  // The expression's own extension folded into its blob.
  const CanonExpr *XE = addExt(XS), *YE = addExt(YS);
  return (XE != XS || YE != YS) && isKnownPredicateImpl(P, XE, YE);
}

CanonExpr *DDTest::collectUpperBound(const HLLoop *L, bool Strict) {
  if (!L || L->isUnknown() || !L->getUpperDDRef())
    return nullptr;
  const CanonExpr *U = L->getUpperDDRef()->getSingleCanonExpr();
  auto Fallback = [&]() -> CanonExpr * {
    if (Strict)
      return nullptr;
    CanonExpr *R = U->clone();
    Pool.push_back(R);
    return R;
  };
  if (U->isIntConstant()) {
    CanonExpr *R = U->clone();
    Pool.push_back(R);
    return R;
  }
  const uint64_t M = L->getLegalMaxTripCount();
  int64_t Lower = 0, Step = 0;
  if (M == 0 || M > uint64_t(INT64_MAX) || !L->getLowerDDRef() ||
      !L->getLowerDDRef()->getSingleCanonExpr()->isIntConstant(&Lower))
    return Fallback();
  if (L->getStrideDDRef())
    L->getStrideDDRef()->getSingleCanonExpr()->isIntConstant(&Step);
  Int V = Int(M) * Step + Lower;
  if (V == 0 || V - 1 < INT64_MIN || V - 1 > INT64_MAX)
    return Fallback();
  // Without a request, the legal maximum is not an upper bound.
  if (!Strict)
    return Fallback();
  return getConstantWithType(U->getDestType(), static_cast<int64_t>(V - 1));
}

Subscript::ClassificationKind DDTest::classifyPair(const CanonExpr *Src, const HLLoop *,
                                                   const CanonExpr *Dst, const HLLoop *,
                                                   SmallBitVector &Loops) {
  SmallBitVector SrcLoops(MaxLevels + 1), DstLoops(MaxLevels + 1);
  Loops = SmallBitVector(MaxLevels + 1);
  if (Src->isNonLinear() || Src->getDenominator() != 1)
    return Subscript::NonLinear;
  for (unsigned L = 1; L <= MaxLoopNestLevel && L <= MaxLevels; ++L)
    if (Src->getIVConstCoeff(L) != 0)
      SrcLoops.set(L);
  if (Dst->isNonLinear() || Dst->getDenominator() != 1)
    return Subscript::NonLinear;
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L) {
    if (Dst->getIVConstCoeff(L) == 0)
      continue;
    unsigned Bit = L > NumLevels ? L + SrcLevels - NumLevels : L;
    if (Bit <= MaxLevels)
      DstLoops.set(Bit);
  }
  Loops = SrcLoops;
  Loops |= DstLoops;
  switch (Loops.count()) {
  case 0:
    return Subscript::ZIV;
  case 1:
    return Subscript::SIV;
  case 2:
    if (SrcLoops.none() || DstLoops.none() || (SrcLoops.count() == 1 && DstLoops.count() == 1))
      return Subscript::RDIV;
    return Subscript::MIV;
  default:
    return Subscript::MIV;
  }
}

bool DDTest::findGCD(unsigned Bits, const APInt &AM, const APInt &BM, const APInt &Delta,
                     APInt &G, APInt &X, APInt &Y) {
  // 128-bit work on 64-bit values: an overflow or a zero pair claims
  // nothing (there may be a solution).
  const Int A = AM.getSExtValue(), B = BM.getSExtValue(), D = Delta.getSExtValue();
  Int G0 = absInt(A), G1 = absInt(B), A0 = 1, A1 = 0, B0 = 0, B1 = 1;
  if (G1 == 0) {
    std::swap(G0, G1);
    std::swap(A0, A1);
    std::swap(B0, B1);
  }
  if (G1 == 0)
    return false;
  for (Int R = G0 % G1; R != 0; R = G0 % G1) {
    Int Q = G0 / G1;
    Int A2 = A0 - Q * A1, B2 = B0 - Q * B1;
    A0 = A1;
    A1 = A2;
    B0 = B1;
    B1 = B2;
    G0 = G1;
    G1 = R;
  }
  if (G1 > INT64_MAX)
    return false;
  G = APInt(Bits, static_cast<uint64_t>(static_cast<int64_t>(G1)), true);
  if (D % G1 != 0)
    return true;
  Int Q = D / G1;
  Int XV = (A < 0 ? -A1 : A1) * Q, YV = (B < 0 ? B1 : -B1) * Q;
  if (XV < INT64_MIN || XV > INT64_MAX || YV < INT64_MIN || YV > INT64_MAX)
    return false;
  X = APInt(Bits, static_cast<uint64_t>(static_cast<int64_t>(XV)), true);
  Y = APInt(Bits, static_cast<uint64_t>(static_cast<int64_t>(YV)), true);
  return false;
}

//===----------------------------------------------------------------------===//
// Constraints.
//===----------------------------------------------------------------------===//

void DDTest::Constraint::setDistance(const CanonExpr *D, const HLLoop *Loop, DDTest &T) {
  CanonExpr *One = D->getCanonExprUtils().createExtCanonExpr(D->getSrcType(), D->getDestType(),
                                                             D->isSExtFlag());
  One->setConstant(1);
  T.Pool.push_back(One);
  Kind = Distance;
  A = One;
  B = T.getNegative(One);
  C = T.getNegative(D);
  AssociatedLoop = Loop;
}

bool DDTest::intersectConstraints(Constraint *X, const Constraint *Y) {
  using K = Constraint;
  if (Y->Kind == K::Any || X->Kind == K::Empty)
    return false;
  if (X->Kind == K::Any) {
    *X = *Y;
    return true;
  }
  if (Y->Kind == K::Empty) {
    X->Kind = K::Empty;
    return true;
  }
  auto MakeEmpty = [&] {
    X->Kind = K::Empty;
    return true;
  };
  if (X->Kind == K::Distance && Y->Kind == K::Distance) {
    if (!X->C || !Y->C)
      return false;
    const CanonExpr *Dx = getNegative(X->C), *Dy = getNegative(Y->C);
    if (isKnownPredicate(CmpInst::ICMP_EQ, Dx, Dy))
      return false;
    if (isKnownPredicate(CmpInst::ICMP_NE, Dx, Dy))
      return MakeEmpty();
    if (Dy && Dy->isIntConstant()) {
      *X = *Y;
      return true;
    }
    return false;
  }
  if (X->Kind == K::Point) {
    CanonExpr *Sum = getAdd(getMulExpr(Y->A, X->A, true), getMulExpr(Y->B, X->B, true));
    if (!Sum || isKnownPredicate(CmpInst::ICMP_EQ, Sum, Y->C) ||
        !isKnownPredicate(CmpInst::ICMP_NE, Sum, Y->C))
      return false;
    return MakeEmpty();
  }
  // Two lines; a distance is its line.
  CanonExpr *Prod1 = getMulExpr(X->A, Y->B, true), *Prod2 = getMulExpr(X->B, Y->A, true);
  if (!Prod1 || !Prod2)
    return false;
  if (isKnownPredicate(CmpInst::ICMP_EQ, Prod1, Prod2)) {
    CanonExpr *P1 = getMulExpr(X->C, Y->B, true), *P2 = getMulExpr(X->B, Y->C, true);
    if (!P1 || !P2 || isKnownPredicate(CmpInst::ICMP_EQ, P1, P2) ||
        !isKnownPredicate(CmpInst::ICMP_NE, P1, P2))
      return false;
    return MakeEmpty();
  }
  if (!isKnownPredicate(CmpInst::ICMP_NE, Prod1, Prod2))
    return false;
  int64_t C1B2, C1A2, C2B1, C2A1, A1B2, A2B1;
  auto Const = [](const CanonExpr *E, int64_t &V) { return E && E->isIntConstant(&V); };
  if (!Const(getMulExpr(X->C, Y->B, true), C1B2) || !Const(getMulExpr(X->C, Y->A, true), C1A2) ||
      !Const(getMulExpr(Y->C, X->B, true), C2B1) || !Const(getMulExpr(Y->C, X->A, true), C2A1) ||
      !Const(Prod1, A1B2) || !Const(getMulExpr(Y->A, X->B, true), A2B1))
    return false;
  Int XTop = Int(C1B2) - C2B1, XBot = Int(A1B2) - A2B1;
  Int YTop = Int(C1A2) - C2A1, YBot = Int(A2B1) - A1B2;
  if (XBot == 0 || YBot == 0)
    return false;
  if (XTop % XBot != 0 || YTop % YBot != 0)
    return MakeEmpty();
  Int XQ = XTop / XBot, YQ = YTop / YBot;
  if (XQ < 0 || YQ < 0 || XQ > INT64_MAX || YQ > INT64_MAX)
    return MakeEmpty();
  int64_t Upper = 0;
  const CanonExpr *Bound = collectUpperBound(X->AssociatedLoop, true);
  if (Bound && Bound->isIntConstant(&Upper) && (Int(Upper) < XQ || Int(Upper) < YQ))
    return MakeEmpty();
  Type *Ty = Prod1->getSrcType();
  X->Kind = K::Point;
  X->A = getConstantWithType(Ty, static_cast<int64_t>(XQ));
  X->B = getConstantWithType(Ty, static_cast<int64_t>(YQ));
  X->C = nullptr;
  return true;
}

/// Adds (Blob, Coeff) to X's level-L coefficient; false when the blobs
/// differ or the sum overflows.
static bool addIVChecked(CanonExpr *X, unsigned L, unsigned Blob, int64_t Coeff) {
  if (Coeff == 0)
    return true;
  int64_t Old = X->getIVConstCoeff(L), Sum = 0;
  if (Old != 0 && X->getIVBlobCoeff(L) != Blob)
    return false;
  if (__builtin_add_overflow(Old, Coeff, &Sum))
    return false;
  if (Sum == 0)
    X->removeIV(L);
  else
    X->setIVCoeff(L, Blob, Sum);
  return true;
}

CanonExpr *DDTest::getCheckedAdd(const CanonExpr *X, const CanonExpr *Y) {
  if (!X || !Y)
    return nullptr;
  int64_t Out = 0;
  if (__builtin_add_overflow(X->getConstant(), Y->getConstant(), &Out))
    return nullptr;
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L)
    if (__builtin_add_overflow(X->getIVConstCoeff(L), Y->getIVConstCoeff(L), &Out))
      return nullptr;
  for (auto It = Y->blob_begin(); It != Y->blob_end(); ++It)
    if (__builtin_add_overflow(X->getBlobCoeff(It->BlobIndex), It->Coeff, &Out))
      return nullptr;
  return getAdd(X, Y);
}

/// V times the constant A and, when Blob is not 0, times that blob.
CanonExpr *DDTest::getScaledByCoeff(const CanonExpr *V, int64_t A, unsigned Blob) {
  if (!V)
    return nullptr;
  CanonExpr *R = getMulExpr(V, getConstantWithType(V->getSrcType(), A), false);
  if (!R || !Blob)
    return R;
  CanonExpr *B = V->getCanonExprUtils().createStandAloneBlobCanonExpr(Blob, 0);
  if (!B)
    return nullptr;
  Pool.push_back(B);
  return getMulExpr(R, B, true);
}

/// The level whose IV a constraint is about; 0 when it has no loop.
static unsigned constraintLevel(const DDTest::Constraint &C) {
  return C.AssociatedLoop ? C.AssociatedLoop->getNestingLevel() : 0;
}

/// A term that is a constant or one blob times a constant: (blob, coeff).
static bool asCoeff(const CanonExpr *E, unsigned &Blob, int64_t &Coeff) {
  if (!E || E->hasIV() || E->getDenominator() != 1)
    return false;
  if (E->isIntConstant(&Coeff)) {
    Blob = 0;
    return true;
  }
  if (E->numBlobs() != 1 || E->getConstant() != 0)
    return false;
  Blob = E->blob_begin()->BlobIndex;
  Coeff = E->blob_begin()->Coeff;
  return true;
}

bool DDTest::propagate(const CanonExpr *&Src, const CanonExpr *&Dst, SmallBitVector &Loops,
                       SmallVectorImpl<Constraint> &Constraints, bool &Consistent) {
  bool Result = false;
  for (int L = Loops.find_first(); L >= 0; L = Loops.find_next(L)) {
    if (static_cast<unsigned>(L) >= Constraints.size())
      break;
    Constraint &C = Constraints[L];
    switch (C.Kind) {
    case Constraint::Distance:
      Result |= propagateDistance(Src, Dst, C, Consistent);
      break;
    case Constraint::Line:
      Result |= propagateLine(Src, Dst, C, Consistent);
      break;
    case Constraint::Point:
      Result |= propagatePoint(Src, Dst, C);
      break;
    default:
      break;
    }
  }
  return Result;
}

bool DDTest::propagateDistance(const CanonExpr *&Src, const CanonExpr *&Dst, Constraint &C,
                               bool &Consistent) {
  const unsigned K = constraintLevel(C);
  if (!K || K > MaxLoopNestLevel || !C.C)
    return false;
  unsigned B = 0;
  int64_t A = 0;
  Src->getIVCoeff(K, &B, &A);
  if (A == 0 || A == INT64_MIN)
    return false;
  // y = x + D: a x is a y - a D.
  CanonExpr *D = getNegative(C.C);
  CanonExpr *T = getScaledByCoeff(D, -A, B);
  if (!T || T->hasIV() || T->numBlobs() >= 2)
    return false;
  CanonExpr *NewSrc = getCheckedAdd(Src, T);
  if (!NewSrc)
    return false;
  NewSrc->removeIV(K);
  CanonExpr *NewDst = Dst->clone();
  Pool.push_back(NewDst);
  if (!addIVChecked(NewDst, K, B, -A))
    return false;
  if (NewDst->hasIV(K))
    Consistent = false;
  Src = NewSrc;
  Dst = NewDst;
  return true;
}

bool DDTest::propagateLine(const CanonExpr *&Src, const CanonExpr *&Dst, Constraint &C,
                           bool &Consistent) {
  const unsigned K = constraintLevel(C);
  if (!K || K > MaxLoopNestLevel || !C.A || !C.B || !C.C)
    return false;
  int64_t A = 0, B = 0, Value = 0;
  const bool AConst = C.A->isIntConstant(&A), BConst = C.B->isIntConstant(&B),
             CConst = C.C->isIntConstant(&Value);
  unsigned Blob = 0;
  int64_t Coeff = 0;
  CanonExpr *NewSrc = nullptr, *NewDst = nullptr;
  auto Quotient = [&](int64_t Divisor, int64_t &H) {
    if (Divisor == 0 || (Value == INT64_MIN && Divisor == -1))
      return false;
    H = Value / Divisor;
    return true;
  };
  int64_t H = 0;
  // x = C / A on the source: its term at level K becomes that constant.
  auto sourceTermBecomesQuotient = [&] {
    if (!AConst || !CConst || !Quotient(A, H))
      return false;
    Src->getIVCoeff(K, &Blob, &Coeff);
    if (Coeff == 0)
      return false;
    NewSrc = getCheckedAdd(Src, getScaledByCoeff(getConstantWithType(Src->getSrcType(), H),
                                                 Coeff, Blob));
    if (!NewSrc)
      return false;
    NewSrc->removeIV(K);
    return true;
  };
  if (C.A->isZero()) {
    // y = C / B: the destination's term becomes a constant on the source.
    if (!BConst || !CConst || !Quotient(B, H))
      return false;
    Dst->getIVCoeff(K, &Blob, &Coeff);
    if (Coeff == 0 || Coeff == INT64_MIN)
      return false;
    NewSrc = getCheckedAdd(Src, getScaledByCoeff(getConstantWithType(Src->getSrcType(), H),
                                                 -Coeff, Blob));
    if (!NewSrc)
      return false;
    NewDst = Dst->clone();
    Pool.push_back(NewDst);
    NewDst->removeIV(K);
    if (NewSrc->hasIV(K))
      Consistent = false;
  } else if (C.B->isZero()) {
    // x = C / A.
    if (!sourceTermBecomesQuotient())
      return false;
    if (Dst->hasIV(K))
      Consistent = false;
    Src = NewSrc;
    return true;
  } else if (isKnownPredicate(CmpInst::ICMP_EQ, C.A, C.B)) {
    // x + y = C / A: a x is a h - a y.
    if (!sourceTermBecomesQuotient())
      return false;
    NewDst = Dst->clone();
    Pool.push_back(NewDst);
    if (!addIVChecked(NewDst, K, Blob, Coeff))
      return false;
    if (NewDst->hasIV(K))
      Consistent = false;
  } else {
    // Both sides times A: A a x is a C - a B y.
    Src->getIVCoeff(K, &Blob, &Coeff);
    if (Coeff == 0)
      return false;
    CanonExpr *SA = getMulExpr(Src, C.A, true), *DA = getMulExpr(Dst, C.A, true);
    CanonExpr *CK = getScaledByCoeff(C.C, Coeff, Blob);
    if (!SA || !DA || !CK)
      return false;
    NewSrc = getCheckedAdd(SA, CK);
    if (!NewSrc)
      return false;
    NewSrc->removeIV(K);
    unsigned BKBlob = 0;
    int64_t BKCoeff = 0;
    if (!asCoeff(getScaledByCoeff(C.B, Coeff, Blob), BKBlob, BKCoeff) ||
        !addIVChecked(DA, K, BKBlob, BKCoeff))
      return false;
    NewDst = DA;
    if (NewDst->hasIV(K))
      Consistent = false;
  }
  Src = NewSrc;
  Dst = NewDst;
  return true;
}

bool DDTest::propagatePoint(const CanonExpr *&Src, const CanonExpr *&Dst, Constraint &C) {
  const unsigned K = constraintLevel(C);
  if (!K || K > MaxLoopNestLevel || !C.A || !C.B)
    return false;
  unsigned SrcBlob = 0, DstBlob = 0;
  int64_t SrcCoeff = 0, DstCoeff = 0;
  Src->getIVCoeff(K, &SrcBlob, &SrcCoeff);
  Dst->getIVCoeff(K, &DstBlob, &DstCoeff);
  if (DstCoeff == INT64_MIN || (SrcCoeff == 0 && DstCoeff == 0))
    return false;
  // a X on the source, and the destination's a' Y moved over to it.
  CanonExpr *NewSrc = getCheckedAdd(Src, getScaledByCoeff(C.A, SrcCoeff, SrcBlob));
  NewSrc = getCheckedAdd(NewSrc, getScaledByCoeff(C.B, -DstCoeff, DstBlob));
  if (!NewSrc)
    return false;
  NewSrc->removeIV(K);
  CanonExpr *NewDst = Dst->clone();
  Pool.push_back(NewDst);
  NewDst->removeIV(K);
  Src = NewSrc;
  Dst = NewDst;
  return true;
}

void DDTest::updateDirection(Dependences::DVEntry &Level, const Constraint &C) {
  if (C.Kind == Constraint::Any)
    return;
  Level.Scalar = 0;
  if (C.Kind == Constraint::Distance) {
    CanonExpr *D = getNegative(C.C);
    Level.Distance = D;
    unsigned New = ALL;
    if (!D)
      return;
    if (HLNodeUtils::isKnownNonPositive(D, DeeperLoop))
      New &= ~LT;
    if (HLNodeUtils::isKnownNonZero(D, DeeperLoop))
      New &= ~EQ;
    if (HLNodeUtils::isKnownNonNegative(D, DeeperLoop))
      New &= ~GT;
    Level.Direction = static_cast<DVKind>(Level.Direction & New);
    return;
  }
  Level.Distance = nullptr;
  if (C.Kind == Constraint::Line)
    return;
  unsigned New = ALL;
  if (C.Kind == Constraint::Point) {
    if (isKnownPredicate(CmpInst::ICMP_NE, C.B, C.A))
      New &= ~EQ;
    if (isKnownPredicate(CmpInst::ICMP_SLE, C.B, C.A))
      New &= ~LT;
    if (isKnownPredicate(CmpInst::ICMP_SGE, C.B, C.A))
      New &= ~GT;
  } else {
    New = NONE;
  }
  Level.Direction = static_cast<DVKind>(Level.Direction & New);
}

//===----------------------------------------------------------------------===//
// Alias queries and adjustments of every result.
//===----------------------------------------------------------------------===//

void DDTest::removeLCALevelNoAliasScopes(AAMDNodes &Tags, unsigned Level) {
  SmallPtrSet<const MDNode *, 4> Scopes;
  if (CommonLevels >= Level)
    for (const HLLoop *L = LCALoop; L && L->getNestingLevel() >= Level; L = L->getParentLoop())
      for (const MDNode *List : L->getNoAliasScopeDecls())
        for (const MDOperand &Entry : List->operands())
          if (auto *Scope = dyn_cast_or_null<MDNode>(Entry.get()))
            if (Scope->getNumOperands() != 0)
              if (auto *First = dyn_cast_or_null<MDNode>(Scope->getOperand(0).get()))
                Scopes.insert(First);
  DDRefUtils::removeNoAliasScopes(Tags, Scopes);
}

bool DDTest::queryAAIndep(const RegDDRef *Src, const RegDDRef *Dst, unsigned Level) {
  if (Src == Dst)
    return false;
  // Building a location only caches a dummy address instruction. The
  // location of a reference that varies is its underlying object, which
  // the reference may also address below: an inbounds index into a pointer
  // argument can be negative.
  MemoryLocation SrcLoc = const_cast<RegDDRef *>(Src)->getMemoryLocation();
  MemoryLocation DstLoc = const_cast<RegDDRef *>(Dst)->getMemoryLocation();
  if (!SrcLoc.Ptr || !DstLoc.Ptr)
    return false;
  for (MemoryLocation *Loc : {&SrcLoc, &DstLoc})
    if (!Loc->Size.isPrecise())
      Loc->Size = LocationSize::beforeOrAfterPointer();
  removeLCALevelNoAliasScopes(SrcLoc.AATags, Level);
  removeLCALevelNoAliasScopes(DstLoc.AATags, Level);
  if (Src->isStructurallyInvariantAtLevel(Level, false) ||
      Dst->isStructurallyInvariantAtLevel(Level, false))
    return AA.alias(SrcLoc, DstLoc) == AliasResult::NoAlias;
  const CanonExpr *SrcBase = Src->getBaseCE(), *DstBase = Dst->getBaseCE();
  if (SrcBase && DstBase && SrcBase->getDefinedAtLevel() >= Level &&
      DstBase->getDefinedAtLevel() >= Level) {
    switch (VaryingBaseHandling) {
    case QueryLoopCarried:
      return loopCarriedAlias(AA, SrcLoc, DstLoc) == AliasResult::NoAlias;
    case QueryAlias:
      return AA.alias(SrcLoc, DstLoc) == AliasResult::NoAlias;
    case AssumeAlias:
      return false;
    }
  }
  return AA.alias(SrcLoc, DstLoc) == AliasResult::NoAlias;
}

bool DDTest::isAssumedDependence(const RegDDRef *Src, const RegDDRef *Dst, bool Flag,
                                 unsigned Level) const {
  if (!Flag || Src->getDefinedAtLevel() == NonLinearLevel ||
      Dst->getDefinedAtLevel() == NonLinearLevel)
    return true;
  for (unsigned Dim = 1; Dim <= Src->getNumDimensions(); ++Dim) {
    const CanonExpr *SI = Src->getDimensionIndex(Dim);
    const CanonExpr *DI = Dim <= Dst->getNumDimensions() ? Dst->getDimensionIndex(Dim) : nullptr;
    if (!DI)
      return true;
    if (!SI->hasIV(Level) && !DI->hasIV(Level))
      continue;
    if (SI->hasIVBlobCoeff(Level) || DI->hasIVBlobCoeff(Level))
      return true;
    CanonExpr *Diff = CanonExprUtils::cloneAndSubtract(SI, DI);
    if (!Diff)
      return true;
    bool Symbolic = Diff->hasBlob() || Diff->hasIVBlobCoeffs();
    Diff->getCanonExprUtils().destroy(Diff);
    if (Symbolic)
      return true;
  }
  return false;
}

bool DDTest::adjustDVforIVDEP(Dependences &D, bool EqualBaseAndShape, const RegDDRef *Src,
                              const RegDDRef *Dst) {
  const HLDDNode *SN = Src->getHLDDNode(), *DN = Dst->getHLDDNode();
  if (!SN || !DN)
    return false;
  // The order the pragma keeps: the source's iteration first when it runs
  // first in the body.
  DVKind Kept;
  if (SN == DN)
    Kept = Src->isLval() ? GE : LE;
  else
    Kept = SN->getTopSortNum() < DN->getTopSortNum() ? LE : GE;
  bool Seen = false;
  const HLLoop *Loop = LCALoop;
  for (unsigned Level = CommonLevels; Level >= 1 && Loop; --Level, Loop = Loop->getParentLoop()) {
    if (Level > D.Levels || !Loop->hasVectorizeIVDepPragma())
      continue;
    Seen = true;
    const bool LoopForm = Loop->getLoopStringMetadata("llvm.loop.vectorize.ivdep_loop");
    DVKind K = D.getDirection(Level);
    if (EqualBaseAndShape) {
      if (LoopForm)
        K = static_cast<DVKind>(K & EQ);
      else if (mapDVToDist(K, Level, D) == UnknownDistance &&
               isAssumedDependence(Src, Dst, true, Level))
        K = static_cast<DVKind>(K & Kept);
    } else {
      K = static_cast<DVKind>(K & (LoopForm ? EQ : Kept));
    }
    D.setDirection(Level, K);
  }
  return Seen;
}

void DDTest::setStarAtIVLevel(const CanonExpr *X, Dependences &D) const {
  for (unsigned L = 1; L <= D.Levels && L <= MaxLoopNestLevel; ++L)
    if (X->getIVConstCoeff(L) != 0)
      D.setDirection(L, ALL);
}

void DDTest::adjustForZeroStride(Dependences &D, const RegDDRef *Src, const RegDDRef *Dst) const {
  for (unsigned Dim = 1; Dim <= Src->getNumDimensions(); ++Dim) {
    int64_t Stride = 1;
    bool Const = Dim <= Dst->getNumDimensions() && Dst->hasConstDimensionStride(Dim, &Stride);
    if (!Const)
      Const = Src->hasConstDimensionStride(Dim, &Stride);
    if (!Const || Stride != 0)
      continue;
    const CanonExpr *SI = Src->getDimensionIndex(Dim);
    const CanonExpr *DI = Dim <= Dst->getNumDimensions() ? Dst->getDimensionIndex(Dim) : nullptr;
    if (DI && !SI->isNonLinear() && !DI->isNonLinear()) {
      setStarAtIVLevel(SI, D);
      setStarAtIVLevel(DI, D);
      continue;
    }
    for (unsigned L = 1; L <= D.Levels; ++L)
      D.setDirection(L, ALL);
    return;
  }
}

void DDTest::adjustDV(Dependences &D, bool EqualBaseAndShape, const RegDDRef *Src,
                      const RegDDRef *Dst) {
  auto *SrcInst = dyn_cast_or_null<HLInst>(Src->getHLDDNode());
  auto *DstInst = dyn_cast_or_null<HLInst>(Dst->getHLDDNode());
  // Instructions sunk into an innermost loop to make a perfect nest keep
  // the order they had outside it.
  if (SrcInst && DstInst && SrcInst->isSinked() && DstInst->isSinked() && LCALoop &&
      LCALoop->isInnermost()) {
    const HLLoop *Parent = SrcInst->getParentLoop();
    unsigned L = LCALoop->getNestingLevel();
    if (Parent && Parent == DstInst->getParentLoop() && Parent->isInnermost() &&
        Parent->hasPerfectNestSinking() && L <= D.Levels && D.getDirection(L) == ALL)
      D.setDirection(L, EQ);
  }
  adjustDVforIVDEP(D, EqualBaseAndShape, Src, Dst);
  if (!isMemoryRef(Src))
    return;
  if (isFortran(HNU.getFunction()) && EqualBaseAndShape && !isFakeRef(Src) && !isFakeRef(Dst))
    adjustForZeroStride(D, Src, Dst);
  // Two instances of one invariant reference: the assumption below holds
  // only when the first runs exactly as often as the second.
  if (SrcInst && DstInst && DDRefUtils::areEqual(Src, Dst, false) &&
      (CommonLevels == 0 || Src->isStructurallyInvariantAtLevel(CommonLevels)) &&
      !(HLNodeUtils::strictlyDominates(SrcInst, DstInst) &&
        HLNodeUtils::strictlyPostDominates(SrcInst, DstInst)))
    return;
  switch (AssumeNoLoopCarriedDep) {
  case NoAssumption:
    break;
  case InnermostLoops:
    if (LCALoop && LCALoop->isInnermost()) {
      unsigned L = LCALoop->getNestingLevel();
      if (L <= D.Levels && D.getDirection(L) == ALL)
        D.setDirection(L, EQ);
    }
    break;
  case AllLoops:
    for (unsigned L = 1; L <= CommonLevels && L <= D.Levels; ++L)
      if (D.getDirection(L) == ALL)
        D.setDirection(L, EQ);
    break;
  }
}

std::unique_ptr<Dependences> DDTest::depends(const DDRef *Src, const DDRef *Dst,
                                             const DirectionVector &InputDV,
                                             bool BuildingGraph, unsigned FusionLevelArg) {
  FusionLevel = FusionLevelArg;
  establishNestingLevels(Src, Dst);
  const bool SrcIsMem = isMemoryRef(Src), DstIsMem = isMemoryRef(Dst);
  bool EqualBaseAndShape = false;
  if (SrcIsMem && DstIsMem) {
    auto *S = cast<RegDDRef>(Src), *T = cast<RegDDRef>(Dst);
    if (isConstantGlobalBase(S) || isConstantGlobalBase(T))
      return nullptr;
    // Memory symbases name alias classes that never overlap.
    if (S->getSymbase() != T->getSymbase())
      return nullptr;
    // Alias analysis from the first level that the query leaves open.
    unsigned Level = 1;
    if (!BuildingGraph) {
      Level = NumLevels + 1;
      for (unsigned L = 1; L <= NumLevels; ++L)
        if (L > InputDV.size() || InputDV[L - 1] != EQ) {
          Level = L;
          break;
        }
    }
    if (queryAAIndep(S, T, Level))
      return nullptr;
    EqualBaseAndShape = DDRefUtils::haveEqualBaseAndShape(S, T, true);
  }
  if (NoCommonLoop && Src == Dst)
    return nullptr;

  auto D = std::make_unique<Dependences>(Src, Dst, NumLevels);
  if (NoCommonLoop && FusionLevel == 0 && (SrcLevels == 0 || DstLevels == 0))
    D->setDirection(1, EQ);
  if (!SrcIsMem || !DstIsMem)
    return D;
  auto *S = cast<RegDDRef>(Src), *T = cast<RegDDRef>(Dst);

  // Fortran dimensions whose stride may be zero or runs backwards.
  if (EqualBaseAndShape && isFortran(HNU.getFunction()) &&
      (S->anyVarDimStrideMayBeZero() || T->anyVarDimStrideMayBeZero() ||
       S->anyDimStrideReversed() || T->anyDimStrideReversed()))
    return D;

  // Different bases of one symbase: alias analysis may still separate the
  // inner levels.
  if (S->getBaseValue() != T->getBaseValue()) {
    bool Separated = false;
    for (unsigned L = 2; L <= D->Levels; ++L) {
      if (D->getDirection(L) == NONE)
        continue;
      if (Separated || queryAAIndep(S, T, L)) {
        D->setDirection(L, NONE);
        Separated = true;
      }
    }
    if (Separated) {
      adjustDV(*D, EqualBaseAndShape, S, T);
      return D;
    }
  }

  if (!testMemRefs(S, T, InputDV, BuildingGraph, *D))
    return nullptr;

  for (unsigned L = 1; L <= NumLevels; ++L) {
    DVKind In = L <= InputDV.size() ? InputDV[L - 1] : ALL;
    DVKind K = static_cast<DVKind>(D->getDirection(L) & In);
    if (K == NONE)
      return nullptr;
    D->setDirection(L, K);
  }
  if (CommonLevels != 0 || (SrcLevels == 0 && DstLevels == 0)) {
    bool AllEQ = true;
    for (unsigned L = 1; L <= NumLevels; ++L)
      AllEQ &= D->getDirection(L) == EQ;
    if (AllEQ) {
      D->LoopIndependent = true;
      if (Src == Dst)
        return nullptr;
    }
  }
  adjustDV(*D, EqualBaseAndShape, S, T);
  // An ivdep pragma may leave no direction at a level: the user rules the
  // dependence out.
  for (unsigned L = 1; L <= NumLevels; ++L)
    if (D->getDirection(L) == NONE)
      return nullptr;

  if (BuildingGraph) {
    bool Reverse = false;
    for (unsigned L = 1; L <= NumLevels; ++L) {
      DVKind K = D->getDirection(L);
      if (K == LT || K == LE)
        break;
      if (K == GT || K == GE || K == ALL) {
        Reverse = true;
        break;
      }
    }
    if (Reverse) {
      D->Reversed = true;
      for (unsigned L = 1; L <= NumLevels; ++L) {
        DVKind K = D->getDirection(L), R = reverseDVKind(K);
        D->setDirection(L, R);
        int64_t C = 0;
        if (R != K && D->DV[L - 1].Distance && D->DV[L - 1].Distance->isIntConstant(&C) &&
            C != INT64_MIN)
          D->DV[L - 1].Distance = createPoolConstant(Src, -C);
      }
    }
  }
  return D;
}

//===----------------------------------------------------------------------===//
// Edge vectors.
//===----------------------------------------------------------------------===//

void DDTest::splitDVForForwardBackwardEdge(DirectionVector &Fwd, DirectionVector &Bwd,
                                           unsigned N, bool) const {
  unsigned Later = 1; // the first level copied reversed
  bool LEMark = false, GEMark = false;
  for (unsigned L = 1; L <= N; ++L) {
    DVKind K = Fwd[L - 1];
    if (K == NONE || K == LT || K == EQ || K == GT) {
      Bwd[L - 1] = K;
      continue;
    }
    if (K == LE) {
      Bwd[L - 1] = EQ;
      LEMark = true;
    } else if (K == GE) {
      Fwd[L - 1] = EQ;
      Bwd[L - 1] = LE;
      GEMark = true;
    } else if (K == NE) {
      Fwd[L - 1] = LT;
      Bwd[L - 1] = LT;
    } else {
      Bwd[L - 1] = ALL;
    }
    Later = L + 1;
    break;
  }
  for (unsigned L = Later; L <= N; ++L) {
    Bwd[L - 1] = reverseDVKind(Fwd[L - 1]);
    if (LEMark && Bwd[L - 1] != EQ) {
      Bwd[L - 1] = static_cast<DVKind>(Bwd[L - 1] & ~GT);
      LEMark = false;
    }
    if (GEMark && Fwd[L - 1] != EQ) {
      Fwd[L - 1] = static_cast<DVKind>(Fwd[L - 1] & ~GT);
      GEMark = false;
    }
  }
}

void DDTest::setDVForPeelFirstAndReversed(DirectionVector &Fwd, DirectionVector &Bwd,
                                          const Dependences &R, unsigned N) {
  for (unsigned L = 1; L < N; ++L)
    Fwd[L - 1] = R.getDirection(L);
  Fwd[N - 1] = EQ;
  splitDVForForwardBackwardEdge(Fwd, Bwd, N);
  Bwd[N - 1] = LT;
}

void DDTest::populateDistanceVector(const DirectionVector &Fwd, const DirectionVector &Bwd,
                                    const Dependences &R, DistanceVector &FwdDist,
                                    DistanceVector &BwdDist) {
  for (unsigned L = 1; L <= R.Levels; ++L) {
    FwdDist[L - 1] = mapDVToDist(Fwd[L - 1], L, R);
    BwdDist[L - 1] = mapDVToDist(Bwd[L - 1], L, R);
  }
}

static bool isWrite(const DDRef *R) {
  auto *Reg = dyn_cast<RegDDRef>(R);
  return Reg && Reg->getHLDDNode() && Reg->isLval();
}

static const HLNode *nodeOf(const DDRef *R) { return R->getHLDDNode(); }

/// Within one iteration A runs before B: an earlier node, or in one node a
/// read before the write.
static bool runsFirstInOneIteration(const DDRef *A, const DDRef *B) {
  const HLNode *NA = nodeOf(A), *NB = nodeOf(B);
  if (NA == NB)
    return !isWrite(A) && isWrite(B);
  return NA->getTopSortNum() < NB->getTopSortNum();
}

static bool admitsAllEQ(const DirectionVector &DV) {
  return !DV.empty() && all_of(DV, [](DVKind K) { return (K & EQ) != 0; });
}

/// Takes the all-EQ instance out of a vector that admits it, where one
/// vector can say so: when a single level is not EQ, that level loses its
/// EQ bit. Otherwise the vector keeps it.
static void dropAllEQ(DirectionVector &DV) {
  unsigned Open = 0;
  for (unsigned L = 1; L <= DV.size(); ++L) {
    if (DV[L - 1] == EQ)
      continue;
    if (Open)
      return;
    Open = L;
  }
  if (Open)
    DV[Open - 1] = static_cast<DVKind>(DV[Open - 1] & ~EQ);
}

bool DDTest::findDependencies(DDRef *Src, DDRef *Dst, const DirectionVector &InputDV,
                              DirectionVectorInfo &Out) {
  std::unique_ptr<Dependences> R = depends(Src, Dst, InputDV, true, AssumeLoopFusion ? 1 : 0);
  if (!R)
    return false;
  const unsigned N = R->Levels;
  Out = DirectionVectorInfo();
  Out.ForwardDV.assign(N, NONE);
  Out.BackwardDV.assign(N, NONE);
  Out.ForwardDist.assign(N, 0);
  Out.BackwardDist.assign(N, 0);

  bool OneDirection = true;
  if (Src != Dst && N != 0) {
    bool SeenLT = false, SeenGT = false;
    OneDirection = false;
    bool Decided = false;
    for (unsigned L = 1; L <= N && !Decided; ++L) {
      DVKind K = R->getDirection(L);
      if ((K == LT && !SeenGT) || (K == GT && !SeenLT)) {
        OneDirection = Decided = true;
        break;
      }
      SeenLT |= (K & LT) != 0;
      SeenGT |= (K & GT) != 0;
      if (SeenLT && SeenGT)
        Decided = true;
    }
    if (!Decided)
      OneDirection = true;
  }

  auto Directions = [&](DirectionVector &V, bool Reverse) {
    for (unsigned L = 1; L <= N; ++L)
      V[L - 1] = Reverse ? reverseDVKind(R->getDirection(L)) : R->getDirection(L);
  };
  auto AllEQ = [&](DirectionVector &V) { V.assign(N, EQ); };
  auto Carried = [&](DirectionVector &V) {
    for (unsigned L = 1; L <= N; ++L)
      V[L - 1] = N == 1 ? LT : (L == 1 ? LE : ALL);
  };

  const bool Scalar = Src->isTerminalRef();
  if (Scalar) {
    const bool SrcW = isWrite(Src), DstW = isWrite(Dst);
    if (!SrcW && !DstW)
      return false;
    const HLNode *SN = nodeOf(Src), *DN = nodeOf(Dst);
    bool SrcFirst = SN == DN ? !(SrcW && !DstW) : SN->getTopSortNum() <= DN->getTopSortNum();
    const DDRef *First = SrcFirst ? Src : Dst;
    const DDRef *Second = SrcFirst ? Dst : Src;
    DirectionVector &FirstToSecond = SrcFirst ? Out.ForwardDV : Out.BackwardDV;
    DirectionVector &SecondToFirst = SrcFirst ? Out.BackwardDV : Out.ForwardDV;
    const bool FirstW = isWrite(First), SecondW = isWrite(Second);
    const bool Dominates = HLNodeUtils::dominates(nodeOf(First), nodeOf(Second));
    if (FirstW && !SecondW && SN != DN && Dominates) {
      AllEQ(FirstToSecond);
      Out.DominatedTempRead = true;
    } else if (FirstW != SecondW && SN == DN) {
      AllEQ(FirstToSecond);
      Carried(SecondToFirst);
    } else if (!FirstW && SecondW && Dominates) {
      AllEQ(FirstToSecond);
      Carried(SecondToFirst);
    } else if (FirstW && SecondW && Dominates) {
      AllEQ(FirstToSecond);
    } else if (FirstW != SecondW && !Dominates && LCALoop &&
               !LCALoop->isLiveIn(Src->getSymbase())) {
      AllEQ(FirstToSecond);
    }
  }

  const bool Done = N != 0 && (Out.ForwardDV[0] != NONE || Out.BackwardDV[0] != NONE);
  if (!Done) {
    const unsigned Inner = N;
    // Peeling removes the backward dependence when the destination meets
    // the source only in its first iteration of the innermost loop: the
    // vector was turned around at that level (the destination's iteration
    // is at most the source's) and every outer level is EQ. An outer level
    // that turned it around says nothing of which side is pinned.
    bool OuterEQ = true;
    for (unsigned L = 1; L < N; ++L)
      OuterEQ &= R->getDirection(L) == EQ;
    if (N != 0 && R->DV[Inner - 1].PeelFirst && R->Reversed && OuterEQ &&
        R->getDirection(Inner) == LE) {
      Out.FirstIterPeelingRemovesDep = true;
      setDVForPeelFirstAndReversed(Out.ForwardDV, Out.BackwardDV, *R, Inner);
    } else if (!OneDirection) {
      Directions(Out.ForwardDV, R->Reversed);
      splitDVForForwardBackwardEdge(Out.ForwardDV, Out.BackwardDV, N);
    } else if (R->LoopIndependent) {
      bool SrcAfter = !Scalar && runsFirstInOneIteration(Dst, Src);
      Directions(SrcAfter ? Out.BackwardDV : Out.ForwardDV, false);
    } else {
      // One orientation holds every instance but the one where both run in
      // the same iteration of every loop: that one goes from whichever
      // reference runs first in an iteration.
      DirectionVector &Kept = R->Reversed ? Out.BackwardDV : Out.ForwardDV;
      DirectionVector &Other = R->Reversed ? Out.ForwardDV : Out.BackwardDV;
      Directions(Kept, false);
      const DDRef *KeptFirst = R->Reversed ? Dst : Src, *KeptSecond = R->Reversed ? Src : Dst;
      if (!Scalar && admitsAllEQ(Kept) && (isWrite(Src) || isWrite(Dst)) &&
          runsFirstInOneIteration(KeptSecond, KeptFirst)) {
        AllEQ(Other);
        dropAllEQ(Kept);
      }
    }
  }
  populateDistanceVector(Out.ForwardDV, Out.BackwardDV, *R, Out.ForwardDist, Out.BackwardDist);
  return true;
}
