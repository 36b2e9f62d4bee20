// The dependence tests: the value types and their printing, and the answers
// for pairs of memory references of small generated nests, checked against
// a brute-force enumeration of every pair of iterations whose accessed bytes
// overlap. Nests are built through the framework from IR as the pipeline
// builds them.

#include "LoopOptTestSupport.h"

#include "BlobDDRef.h"
#include "CanonExprUtils.h"
#include "DDRefUtils.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "RegDDRef.h"
#include "dd/DDTests.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRPrinter.h"
#include "framework/HIRSSADeconstruction.h"
#include "framework/HIRSymbaseAssignment.h"

#include <llvm/ADT/StringSwitch.h>
#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/FormattedStream.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/Utils/LCSSA.h>
#include <llvm/Transforms/Utils/LoopSimplify.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// S is returned without flushing OS, which relies on raw_string_ostream writing straight through
// to its string. The expected texts in the tests therefore hold the printer's exact output,
// including the space after the closing parenthesis.
std::string text(const DirectionVector &V, bool ShowLevels = false) {
  std::string S;
  raw_string_ostream OS(S);
  V.print(OS, ShowLevels);
  return S;
}

DirectionVector dv(std::initializer_list<DVKind> Kinds) { return DirectionVector(Kinds); }

// A vector is independent from level L when some level before L excludes EQ, because the
// dependence is then carried by an outer loop. For (= < *) at level 3 the prefix is (= <) and its
// second entry has no EQ bit, so the answer is true. At level 1 the prefix is empty, so (< *) is
// not independent there.
TEST(DDTestTypes, IndependenceFromALevel) {
  struct Case {
    DirectionVector V;
    unsigned Level;
    bool Indep;
  } Cases[] = {
      {dv({EQ, LT, ALL}), 3, true},  // level 2 carries it
      {dv({EQ, EQ, ALL}), 3, false},
      {dv({EQ, ALL}), 3, true},      // too short
      {dv({LT, ALL}), 1, false},
      {dv({NONE}), 1, true},
      {dv({LE, ALL}), 2, false},     // LE keeps the EQ bit
      {dv({GT, ALL}), 2, true},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(C.V.isIndepFromLevel(C.Level), C.Indep) << text(C.V) << " at " << C.Level;
}

TEST(DDTestTypes, InputVectorsPrintingAndDistances) {
  DirectionVector V;
  // The first argument is the level where ALL begins and the second is the length. Levels before
  // the start become EQ, so (2, 4) gives one EQ and three ALL. The same object is filled again
  // below with nine levels, which also checks that a second call replaces the old contents and
  // length.
  V.setAsInput(2, 4);
  EXPECT_EQ(text(V), "(= * * *) ");
  V.setAsInput(1, 9);
  EXPECT_EQ(text(V), "(* * * * * * * * *) ");
  // A vector without levels counts as EQ, as does one in which every level is exactly EQ. LE does
  // not qualify although it contains the EQ bit, because it also admits LT.
  EXPECT_TRUE(DirectionVector().isEQ());
  EXPECT_TRUE(dv({EQ, EQ}).isEQ());
  EXPECT_FALSE(dv({EQ, LE}).isEQ());

  EXPECT_EQ(text(dv({LT, EQ})), "(< =) ");
  EXPECT_EQ(text(dv({LT, EQ}), true), "(1: < 2: =) ");
  // NONE in the first level stands for the whole vector: the levels after it are not printed and
  // the text ends in a newline instead of a space. Later tests compare against this exact "nil"
  // form to recognise an edge that does not exist.
  EXPECT_EQ(text(dv({NONE, LT})), "nil\n");
  EXPECT_EQ(text(dv({LE, GT, NE, GE, ALL})), "(<= > <> >= *) ");
  DistanceVector D{3, UnknownDistance};
  std::string S;
  raw_string_ostream OS(S);
  D.print(OS);
  EXPECT_EQ(S, "(3 ?) ");

  // Reversal swaps the LT and GT bits and keeps EQ, so applying it twice must give the kind back.
  // NONE, EQ, NE and ALL are symmetric and map to themselves.
  for (DVKind K : {NONE, LT, EQ, LE, GT, NE, GE, ALL})
    EXPECT_EQ(reverseDVKind(reverseDVKind(K)), K);
  EXPECT_EQ(reverseDVKind(LE), GE);
  EXPECT_EQ(reverseDVKind(LT), GT);
  EXPECT_EQ(reverseDVKind(NE), NE);
}

// mapDVToDist takes the size of the distance from the stored expression and its sign from the
// direction. A stored +3 with GE gives -3, and a stored -3 with LE gives 3. EQ gives 0 whatever is
// stored, while ALL and NE fix no sign and so give UnknownDistance.
TEST(DDTestTypes, DistancesFromDirections) {
  zemyx_test::AnalysedModule AM("define void @f() {\n  ret void\n}\n");
  ASSERT_TRUE(AM.ok());
  HIRFramework HIRF(AM.fn("f"), AM.get<ScalarEvolutionAnalysis>("f"));
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  Type *I64 = Type::getInt64Ty(AM.fn("f").getContext());
  CanonExpr *Plus3 = CEU.createCanonExpr(I64, 0, 3), *Minus3 = CEU.createCanonExpr(I64, 0, -3);
  CanonExpr *Min = CEU.createCanonExpr(I64, 0, INT64_MIN);
  CanonExpr *NotConst = CEU.createCanonExpr(I64, 0, 1);
  NotConst->addIV(1, 0, 1);
  // Five levels without references are enough, since only the stored distances are read. DV is
  // indexed from 0 and levels count from 1, so DV[2] with INT64_MIN is level 3, whose magnitude
  // has no 64-bit value. Level 4 holds a distance that is not constant, and level 5 is left
  // without one.
  Dependences D(nullptr, nullptr, 5);
  D.DV[0].Distance = Plus3;
  D.DV[1].Distance = Minus3;
  D.DV[2].Distance = Min;
  D.DV[3].Distance = NotConst;
  struct Case {
    DVKind K;
    unsigned Level;
    int64_t Expected;
  } Cases[] = {
      {GE, 1, -3}, {GE, 2, -3}, {LE, 1, 3}, {LE, 2, 3}, {LT, 2, 3}, {GT, 1, -3},
      {EQ, 4, 0},  {EQ, 5, 0},  {ALL, 1, UnknownDistance}, {NE, 1, UnknownDistance},
      {LT, 3, UnknownDistance}, {LT, 4, UnknownDistance}, {LT, 5, UnknownDistance},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(DDTest::mapDVToDist(C.K, C.Level, D), C.Expected)
        << getDVKindName(C.K) << " at " << C.Level;
  for (CanonExpr *CE : {Plus3, Minus3, Min, NotConst})
    CEU.destroy(CE);
}

//===----------------------------------------------------------------------===//
// Generated nests.
//===----------------------------------------------------------------------===//

enum ElemKind { I32, I64, Float, Float3, Pair };
// AllocSize is the step from one element to the next, and AccessSize is the number of bytes a load
// or store touches. They differ for the three-float vector, which steps by 16 but touches 12, and
// for the struct, which steps by 8 while one field takes 4. Strides must use the first and overlap
// checks the second.
struct ElemInfo {
  const char *IRType;
  const char *StoreValue;
  int64_t AllocSize;
  int64_t AccessSize;
};
// Indexed by ElemKind, so the rows must stay in the order of that enumeration. StoreValue has to
// be a valid IR constant for the type that is stored, which for the struct row is the i32 field
// and not the struct.
const ElemInfo Elems[] = {
    {"i32", "1", 4, 4},
    {"i64", "1", 8, 8},
    {"float", "1.0", 4, 4},
    {"<3 x float>", "zeroinitializer", 16, 12},
    {"%pair", "1", 8, 4}, // one i32 field of struct {int x, y;}
};

struct LoopDesc {
  // Must be at least 1. The generated loops test at the bottom for equality with the end value, so
  // the body runs once before the first test and a zero would be stepped over.
  int Trip = 1;
  bool Reversed = false; // the IV counts down from Trip - 1
};

/// One access: element kind, shape (dimension extents, innermost last; a
/// row extent of 0 is the symbolic N), and one subscript per dimension as
/// coefficients per loop level and a constant.
struct AccessDesc {
  bool Store = false;
  unsigned Group = 0; // the sibling loop (0 or 1) when the nest has two
  ElemKind Elem = I32;
  unsigned Field = 0;
  // Holds one entry fewer than Consts, because the outermost dimension has no extent of its own.
  // Only the last entry may be 0: hasSymbolicRow looks there, and arrayType leaves a zero extent
  // out of the type.
  std::vector<int64_t> Extents;                // dims 2..n, outermost first
  // Each dimension needs a coefficient for every loop level of the nest, zeros included, since
  // functionIR and byteOffset index it by level without checking its length. With two siblings
  // there is one level.
  std::vector<std::vector<int64_t>> Coeffs;    // per dimension, per level
  std::vector<int64_t> Consts;                 // per dimension
  bool Narrow = false; // subscript computed in i32 and sign-extended
  // Added after any sign extension of a narrow subscript, so the N term itself is computed in 64
  // bits. byteOffset applies it at the same point.
  int64_t NCoeff = 0;  // the last subscript adds NCoeff x N
};

struct NestDesc {
  std::vector<LoopDesc> Loops; // levels 1..depth (both siblings when Siblings)
  bool Siblings = false;       // two depth-1 loops at level 1
  std::vector<AccessDesc> Accesses;
  /// N is at least GuardNAbove + 1.
  std::optional<int64_t> GuardNAbove;
  /// A loop property of the innermost loop ("llvm.loop.vectorize.ivdep_loop").
  std::string InnerLoopProperty;
};

/// The values of N the enumeration tries: around the inner trip count, or
/// just above the guard.
std::vector<int64_t> nValues(const NestDesc &N) {
  // The maximum emitted by functionIR makes N at least the guard plus 1, so smaller values cannot
  // occur and must not be enumerated. For a guard of 4 the values tried are 5, 6 and 9.
  if (N.GuardNAbove)
    return {*N.GuardNAbove + 1, *N.GuardNAbove + 2, *N.GuardNAbove + 5};
  // An inner trip count of 4 gives N = 3, 4 and 5, that is rows shorter than, equal to and longer
  // than the inner loop's range. An overlap at any one of them is enough to refute a claim of
  // independence, as the tester has to answer for every N.
  int64_t Inner = N.Loops.back().Trip;
  return {Inner - 1, Inner, Inner + 1};
}

/// The LLVM type of the array the access indexes.
std::string arrayType(const AccessDesc &A) {
  // Wraps the element from the innermost extent outwards, hence the reverse walk. Extents {6, 8}
  // of i32 first give [8 x i32] and then [6 x [8 x i32]]. The outermost dimension is not part of
  // the type: the first index of the getelementptr steps over whole values of it.
  std::string T = Elems[A.Elem].IRType;
  for (auto It = A.Extents.rbegin(); It != A.Extents.rend(); ++It)
    if (*It != 0) {
      std::string Outer;
      raw_string_ostream OS(Outer);
      OS << "[" << *It << " x " << T << "]";
      T = std::move(Outer);
    }
  return T;
}

bool hasSymbolicRow(const AccessDesc &A) {
  return !A.Extents.empty() && A.Extents.back() == 0;
}

/// The types and declarations the nests' functions use.
const std::string ModulePrefix =
    "%pair = type { i32, i32 }\ndeclare i64 @llvm.smax.i64(i64, i64)\n";

/// The function text of a nest.
std::string functionIR(const NestDesc &N, const std::string &Name) {
  std::string S;
  raw_string_ostream OS(S);
  // Every checked access goes through %A, while %Out only receives loaded values. Declaring both
  // noalias keeps the stores to %Out apart from the accesses under test. With a guard the
  // parameter is called %Nin, which leaves the name %N free for the maximum.
  OS << "define void @" << Name << "(ptr noalias %A, ptr noalias %Out, i64 "
     << (N.GuardNAbove ? "%Nin" : "%N") << ") {\nentry:\n";
  unsigned Groups = N.Siblings ? 2 : 1;
  unsigned Depth = N.Siblings ? 1 : N.Loops.size();
  std::string Prev = "entry";
  // A guard above the loops would stay outside their region; a maximum
  // keeps the bound in N's own value range.
  if (N.GuardNAbove)
    OS << "  %N = call i64 @llvm.smax.i64(i64 %Nin, i64 " << *N.GuardNAbove + 1 << ")\n";
  OS << "  br label %g0l0\n";
  for (unsigned G = 0; G < Groups; ++G) {
    std::string P = "g" + std::to_string(G);
    for (unsigned L = 0; L < Depth; ++L) {
      // Loops means two things: with siblings the entry belongs to the group, otherwise to the
      // level. The same selection is repeated at the latches and in iterations and values, and all
      // of them have to agree.
      const LoopDesc &LD = N.Loops[N.Siblings ? G : L];
      // The block that enters this header from outside: the function entry for the first outermost
      // loop, the latch of the first sibling for the second one, and the parent's header for an
      // inner loop. The phi must name exactly this predecessor or the IR does not verify.
      std::string From = L == 0 ? (G == 0 ? "entry" : "g0l0.latch") : P + "l" + std::to_string(L - 1);
      OS << P << "l" << L << ":\n";
      OS << "  %" << P << "iv" << L << " = phi i64 [ " << (LD.Reversed ? LD.Trip - 1 : 0)
         << ", %" << From << " ], [ %" << P << "iv" << L << ".n, %" << P << "l" << L
         << ".latch ]\n";
      if (L + 1 < Depth)
        OS << "  br label %" << P << "l" << L + 1 << "\n";
    }
    // The body: the accesses of this group, in order.
    for (unsigned I = 0; I < N.Accesses.size(); ++I) {
      const AccessDesc &A = N.Accesses[I];
      if (A.Group != G)
        continue;
      std::vector<std::string> Subs;
      for (unsigned D = 0; D < A.Consts.size(); ++D) {
        // The subscript is accumulated starting from the constant as a literal. For 3 + 2*i in
        // access 0 this emits a0d0t0m = mul of the induction variable by 2, then a0d0t0 = add of 3
        // and a0d0t0m, and Acc moves on to that name for the next term.
        std::string Acc = std::to_string(A.Consts[D]);
        const char *Ty = A.Narrow ? "i32" : "i64";
        std::string Pre = "%a" + std::to_string(I) + "d" + std::to_string(D);
        unsigned Term = 0;
        for (unsigned L = 0; L < Depth; ++L) {
          int64_t C = A.Coeffs[D][L];
          if (C == 0)
            continue;
          std::string IV = "%" + P + "iv" + std::to_string(L);
          // The 64-bit induction variable is cut to i32 before the multiplication, so the whole
          // sum is computed in the narrow type and extended once at the end. That places a sign
          // extension around the subscript, a form the tester has to see through.
          if (A.Narrow) {
            OS << "  " << Pre << "t" << Term << "n = trunc i64 " << IV << " to i32\n";
            IV = Pre + "t" + std::to_string(Term) + "n";
          }
          OS << "  " << Pre << "t" << Term << "m = mul nsw " << Ty << " " << IV << ", " << C
             << "\n";
          OS << "  " << Pre << "t" << Term << " = add nsw " << Ty << " " << Acc << ", " << Pre
             << "t" << Term << "m\n";
          Acc = Pre + "t" + std::to_string(Term);
          ++Term;
        }
        if (A.Narrow) {
          OS << "  " << Pre << "x = sext i32 " << Acc << " to i64\n";
          Acc = Pre + "x";
        } else if (Term == 0) {
          // Without any term Acc is still a literal, and adding 0 turns it into a named value. A
          // narrow constant gets its name from the sext above instead.
          OS << "  " << Pre << "x = add i64 " << Acc << ", 0\n";
          Acc = Pre + "x";
        }
        if (A.NCoeff != 0 && D + 1 == A.Consts.size()) {
          OS << "  " << Pre << "nm = mul nsw i64 %N, " << A.NCoeff << "\n";
          OS << "  " << Pre << "n = add nsw i64 " << Acc << ", " << Pre << "nm\n";
          Acc = Pre + "n";
        }
        Subs.push_back(Acc);
      }
      std::string Ptr = "%p" + std::to_string(I);
      std::string Field = A.Elem == Pair ? ", i32 " + std::to_string(A.Field) : "";
      if (hasSymbolicRow(A)) {
        // idx = s_row x N + s_col over the elements; rows above stay constant-sized.
        std::string Lin = "%a" + std::to_string(I) + "lin";
        // The row and column are the last two subscripts. A symbolic extent implies at least two
        // dimensions, which keeps this unsigned subtraction from wrapping.
        unsigned R = Subs.size() - 2;
        OS << "  " << Lin << "m = mul nsw i64 " << Subs[R] << ", %N\n";
        OS << "  " << Lin << " = add nsw i64 " << Lin << "m, " << Subs[R + 1] << "\n";
        // With extents {6, 0} the type is [6 x i32], and the indices are the outermost subscript
        // followed by the linear index. The address is then 24 times the first plus 4 times the
        // second. byteOffset repeats this layout, so the two have to change together.
        OS << "  " << Ptr << " = getelementptr inbounds " << arrayType(A) << ", ptr %A";
        for (unsigned D = 0; D < R; ++D)
          OS << ", i64 " << Subs[D];
        OS << ", i64 " << Lin << Field << "\n";
      } else {
        OS << "  " << Ptr << " = getelementptr inbounds " << arrayType(A) << ", ptr %A";
        for (const std::string &Sub : Subs)
          OS << ", i64 " << Sub;
        OS << Field << "\n";
      }
      const char *Ty = A.Elem == Pair ? "i32" : Elems[A.Elem].IRType;
      if (A.Store)
        OS << "  store " << Ty << " " << Elems[A.Elem].StoreValue << ", ptr " << Ptr << "\n";
      else
        OS << "  %v" << I << " = load " << Ty << ", ptr " << Ptr << "\n"
           << "  store " << Ty << " %v" << I << ", ptr %Out\n";
    }
    // Latches are closed from the innermost loop outwards, each one leaving to the latch of its
    // parent. The outermost latch leaves to the second sibling if there is one, otherwise to the
    // function's exit.
    for (int L = Depth - 1; L >= 0; --L) {
      const LoopDesc &LD = N.Loops[N.Siblings ? G : L];
      std::string IV = "%" + P + "iv" + std::to_string(L);
      // Terminates whichever block is still open at this point: the body for the innermost loop,
      // or the ".pre" block written by the previous round for the others.
      OS << "  br label %" << P << "l" << L << ".latch\n";
      OS << P << "l" << L << ".latch:\n";
      // A loop that counts down adds -1, which wraps as an unsigned addition, so nuw would make
      // its value poison. Only nsw is claimed there.
      OS << "  " << IV << ".n = " << (LD.Reversed ? "add nsw i64 " : "add nuw nsw i64 ") << IV
         << ", " << (LD.Reversed ? -1 : 1) << "\n";
      // A loop counting up stops when the next value equals Trip, one counting down when it equals
      // -1. With Trip 4 and Reversed the values are 3, 2, 1, 0 and the next value -1 ends the
      // loop, so both kinds run Trip times.
      OS << "  " << IV << ".c = icmp eq i64 " << IV << ".n, " << (LD.Reversed ? -1 : LD.Trip)
         << "\n";
      std::string Exit = L > 0 ? P + "l" + std::to_string(L - 1) + ".latch"
                               : (G + 1 < Groups ? "g1l0" : "exit");
      // An inner loop leaves through its own ".pre" block instead of jumping straight to the
      // parent's latch, which gives every inner loop an exit block that nothing else branches to.
      OS << "  br i1 " << IV << ".c, label %" << (L > 0 ? Exit + ".pre" : Exit) << ", label %"
         << P << "l" << L;
      // The metadata sits on the back edge of the innermost loop only. Each sibling refers to the
      // node numbered after its group.
      if (!N.InnerLoopProperty.empty() && L + 1 == static_cast<int>(Depth))
        OS << ", !llvm.loop !" << G;
      OS << "\n";
      if (L > 0)
        OS << Exit << ".pre:\n";
    }
  }
  OS << "exit:\n  ret void\n}\n";
  // The self-referring loop nodes take the first numbers and their property nodes follow. One
  // group uses !0 and !1, two groups use !0 and !1 with properties !2 and !3. Metadata numbers are
  // shared by a whole module, so a module can hold only one function with a loop property.
  if (!N.InnerLoopProperty.empty())
    for (unsigned G = 0; G < Groups; ++G)
      OS << "!" << G << " = distinct !{!" << G << ", !" << Groups + G << "}\n!" << Groups + G
         << " = !{!\"" << N.InnerLoopProperty << "\"}\n";
  return S;
}

/// The byte offset of access A at the IV values V (per level of its group).
int64_t byteOffset(const AccessDesc &A, const std::vector<int64_t> &V, int64_t N) {
  // An independent model of the addresses functionIR computes, on plain integers. The brute-force
  // comparison means something only while both agree on the order of the steps: constant and
  // terms, narrowing, the N term, the strides and the field offset.
  std::vector<int64_t> Subs;
  for (unsigned D = 0; D < A.Consts.size(); ++D) {
    int64_t S = A.Consts[D];
    for (unsigned L = 0; L < V.size(); ++L)
      S += A.Coeffs[D][L] * V[L];
    if (A.Narrow)
      S = static_cast<int32_t>(S);
    if (D + 1 == A.Consts.size())
      S += A.NCoeff * N;
    Subs.push_back(S);
  }
  const ElemInfo &E = Elems[A.Elem];
  int64_t Offset = A.Elem == Pair ? 4 * A.Field : 0;
  // Strides of the dimensions, innermost last.
  std::vector<int64_t> Strides(Subs.size());
  // Strides are built from the innermost dimension outwards. Extents {6, 8} of i32 give 4, then
  // 32, then 192. A symbolic extent counts as 1 here, because N is missing from the IR type and
  // enters through the linear index instead.
  int64_t Stride = E.AllocSize;
  for (int D = Subs.size() - 1; D >= 0; --D) {
    Strides[D] = Stride;
    if (D > 0)
      Stride *= A.Extents[D - 1] != 0 ? A.Extents[D - 1] : 1;
  }
  // The row and column are folded into one element index before scaling. For i32, row 1, column 2
  // and N = 5 the index is 7 and the offset 28. A column at or beyond N simply lands in a later
  // row, which is the overlap the tester must not exclude.
  if (hasSymbolicRow(A)) {
    unsigned R = Subs.size() - 2;
    int64_t Lin = Subs[R] * N + Subs[R + 1];
    for (unsigned D = 0; D < R; ++D)
      Offset += Subs[D] * Strides[D] / 1;
    // The outer dimensions stride over rows whose size is constant in IR
    // (the element type); the row dimension is linear in N.
    return Offset + Lin * E.AllocSize;
  }
  for (unsigned D = 0; D < Subs.size(); ++D)
    Offset += Subs[D] * Strides[D];
  return Offset;
}

/// Every iteration vector (per level, in iteration order) of a group.
std::vector<std::vector<int64_t>> iterations(const NestDesc &N, unsigned Group) {
  // Begins with one empty prefix and extends every prefix by each iteration of the next level, so
  // the outermost level varies slowest. Trips 2 and 3 yield (0,0), (0,1), (0,2), (1,0) and so on.
  // The entries count iterations from 0, whichever way the loop runs.
  std::vector<std::vector<int64_t>> Out{{}};
  unsigned Depth = N.Siblings ? 1 : N.Loops.size();
  for (unsigned L = 0; L < Depth; ++L) {
    const LoopDesc &LD = N.Loops[N.Siblings ? Group : L];
    std::vector<std::vector<int64_t>> Next;
    for (auto &Prefix : Out)
      for (int64_t K = 0; K < LD.Trip; ++K) {
        Next.push_back(Prefix);
        Next.back().push_back(K);
      }
    Out = std::move(Next);
  }
  return Out;
}

// Turns iteration numbers into the values of the induction variables. In a reversed loop of 10
// iterations, iteration 0 has the value 9. Addresses need these values, while distances and
// directions are measured on the iteration numbers K.
std::vector<int64_t> values(const NestDesc &N, unsigned Group, const std::vector<int64_t> &K) {
  std::vector<int64_t> V = K;
  for (unsigned L = 0; L < K.size(); ++L) {
    const LoopDesc &LD = N.Loops[N.Siblings ? Group : L];
    if (LD.Reversed)
      V[L] = LD.Trip - 1 - K[L];
  }
  return V;
}

/// The distance vectors (destination minus source iteration, per common
/// level) of every pair of overlapping accesses of Src and Dst, over the
/// given values of N; `Any` is set when any pair overlaps.
struct Enumeration {
  std::set<std::vector<int64_t>> Distances;
  bool Any = false;
  /// Per common level: every overlap has the source or the destination in
  /// the level's first (last) iteration; the sums of the two iterations.
  std::vector<bool> AllTouchFirst, AllTouchLast;
  // One set of sums per common level. If the source and destination iterations of every overlap
  // add up to the same number, the dependences all cross one middle point, which is what a
  // Splitable mark claims.
  std::vector<std::set<int64_t>> Sums;
  /// The distances of the overlaps in which neither side runs the first
  /// iteration of the innermost common level.
  std::set<std::vector<int64_t>> AfterPeelingFirst;
};
/// With Fused, two sibling loops count as one common level.
Enumeration enumerate(const NestDesc &N, unsigned Src, unsigned Dst,
                      const std::vector<int64_t> &NValues, bool Fused = false) {
  // Tries every source iteration against every destination iteration for each N, so the cost grows
  // with the square of the iteration count. The generated nests keep their trip counts small for
  // this to stay practical.
  Enumeration E;
  const AccessDesc &A = N.Accesses[Src], &B = N.Accesses[Dst];
  // Siblings share no level unless both accesses are in the same loop or the caller asks for the
  // fused view. With no common level the distance vectors are empty and only Any carries
  // information.
  unsigned Common = N.Siblings ? (A.Group == B.Group || Fused ? 1 : 0) : N.Loops.size();
  auto IA = iterations(N, A.Group), IB = iterations(N, B.Group);
  const int64_t SA = Elems[A.Elem].AccessSize, SB = Elems[B.Elem].AccessSize;
  // Both start out true and are cleared by the first overlap that contradicts them. Without any
  // overlap they stay true, so they may be read only when Any is set.
  E.AllTouchFirst.assign(Common, true);
  E.AllTouchLast.assign(Common, true);
  E.Sums.resize(Common);
  for (int64_t NV : NValues)
    for (auto &KA : IA) {
      int64_t OA = byteOffset(A, values(N, A.Group, KA), NV);
      for (auto &KB : IB) {
        // An access in one iteration is not paired with itself. Two different accesses in the same
        // iteration are kept, since they can form a loop-independent dependence.
        if (Src == Dst && KA == KB)
          continue;
        int64_t OB = byteOffset(B, values(N, B.Group, KB), NV);
        // The accesses are half-open byte ranges. A 4-byte access at offset 4 and an 8-byte access
        // at 0 overlap because 4 < 8 and 0 < 8, while ranges that only touch at an end do not.
        if (!(OA < OB + SB && OB < OA + SA))
          continue;
        E.Any = true;
        std::vector<int64_t> D;
        for (unsigned L = 0; L < Common; ++L) {
          D.push_back(KB[L] - KA[L]);
          int64_t Last = N.Loops[N.Siblings ? A.Group : L].Trip - 1;
          E.AllTouchFirst[L] = E.AllTouchFirst[L] && (KA[L] == 0 || KB[L] == 0);
          E.AllTouchLast[L] = E.AllTouchLast[L] && (KA[L] == Last || KB[L] == Last);
          E.Sums[L].insert(KA[L] + KB[L]);
        }
        // Peeling is modelled for the innermost common level alone: an overlap is kept when both
        // sides run after its first iteration. checkPair uses this set when the edges are reported
        // for the peeled loop.
        if (Common == 0 || (KA[Common - 1] != 0 && KB[Common - 1] != 0))
          E.AfterPeelingFirst.insert(D);
        E.Distances.insert(D);
      }
    }
  return E;
}

// Distances are destination minus source, so a positive one means that the source runs in an
// earlier iteration, which is LT.
DVKind directionOf(int64_t Distance) { return Distance > 0 ? LT : (Distance < 0 ? GT : EQ); }

/// A module of generated functions through the framework.
class BuiltNests {
public:
  // Parses the IR, prepares the functions n0 to n(Count-1) and builds a framework for each. If
  // parsing fails it returns at once, with Frameworks empty and Throttle null, so callers must
  // check ok() before they use hir, aa or accesses.
  BuiltNests(const std::string &IR, unsigned Count) : AM(IR), Throttle(nullptr) {
    if (!AM.ok())
      return;
    auto &Opts = cl::getRegisteredOptions();
    // Throttling is switched off through the global option registry and affects the whole process
    // until the destructor restores it. The cast is unchecked and relies on the option being
    // registered as a cl::opt<bool>.
    if (auto *O = static_cast<cl::opt<bool> *>(Opts.lookup("hir-cost-model-throttling"))) {
      Throttle = O;
      OldThrottle = O->getValue();
      O->setValue(false);
    }
    FunctionAnalysisManager &FAM = AM.fam();
    FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
    for (unsigned I = 0; I < Count; ++I) {
      Function &F = AM.fn((Twine("n") + Twine(I)).str());
      // The loops must be in simplified and closed SSA form before SSA deconstruction, and all
      // three passes change the function. The analyses below are requested after this run so that
      // they describe the function as the framework will see it.
      FunctionPassManager FPM;
      FPM.addPass(LoopSimplifyPass());
      FPM.addPass(LCSSAPass());
      FPM.addPass(HIRSSADeconstructionPass());
      FPM.run(F, FAM);
      AAResults &AA = FAM.getResult<AAManager>(F);
      Frameworks.push_back(std::make_unique<HIRFramework>(
          F, FAM.getResult<DominatorTreeAnalysis>(F), FAM.getResult<PostDominatorTreeAnalysis>(F),
          FAM.getResult<LoopAnalysis>(F), AA, FAM.getResult<HIRRegionIdentificationAnalysis>(F),
          FAM.getResult<HIRSCCFormationAnalysis>(F), HIRFrameworkAnalysisProvider()));
      // Points into the analysis manager's cached result. It stays usable as long as AM lives and
      // nothing invalidates the analyses of this function, so no further pass may run on it.
      AAs.push_back(&AA);
    }
  }
  // The frameworks are destroyed while the option still has the value they were built with, and
  // only then is the old value put back.
  ~BuiltNests() {
    Frameworks.clear();
    if (Throttle)
      Throttle->setValue(OldThrottle);
  }
  bool ok() const { return AM.ok(); }
  HIRFramework &hir(unsigned I) { return *Frameworks[I]; }
  AAResults &aa(unsigned I) { return *AAs[I]; }

  /// The memory reference of each access (by the names of its load or of
  /// its store's pointer), null when the framework built none.
  std::vector<RegDDRef *> accesses(unsigned I, unsigned Count) {
    // The result is indexed by access number, not by order in the program. An entry stays null
    // when no matching node is found, so callers test each one before use.
    std::vector<RegDDRef *> Out(Count, nullptr);
    for (HLRegion *Reg : Frameworks[I]->getRegions())
      HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                             [&](HLNode *Node) {
                               auto *H = dyn_cast<HLInst>(Node);
                               if (!H)
                                 return true;
                               Instruction *Inst = H->getLLVMInstruction();
                               StringRef Ptr;
                               RegDDRef *Ref = nullptr;
                               // A store's memory reference is its left-hand side and a load's is
                               // its right-hand side. The pointer's IR name is what ties either of
                               // them back to the access number.
                               if (auto *S = dyn_cast<StoreInst>(Inst)) {
                                 Ptr = S->getPointerOperand()->getName();
                                 Ref = H->getLvalDDRef();
                               } else if (auto *L = dyn_cast<LoadInst>(Inst)) {
                                 Ptr = L->getPointerOperand()->getName();
                                 Ref = H->getRvalDDRef();
                               }
                               unsigned Index = 0;
                               // getAsInteger returns true on failure, hence the negation. The
                               // name "p2" loses its prefix and gives index 2, while "Out" has no
                               // such prefix and is ignored, as are names like "pa" whose rest is
                               // no number.
                               if (Ref && Ref->isMemRef() && Ptr.consume_front("p") &&
                                   !Ptr.getAsInteger(10, Index) && Index < Count)
                                 Out[Index] = Ref;
                               return true;
                             });
    return Out;
  }

private:
  // Declared first so that it is destroyed last: the frameworks and the AAResults pointers below
  // refer to the module and the analyses that it holds.
  zemyx_test::AnalysedModule AM;
  cl::opt<bool> *Throttle;
  bool OldThrottle = false;
  std::vector<std::unique_ptr<HIRFramework>> Frameworks;
  std::vector<AAResults *> AAs;
};

/// The checks of one pair against the enumeration; Failures collects the
/// messages.
void checkPair(DDTest &T, RegDDRef *Src, RegDDRef *Dst, const Enumeration &E, unsigned Common,
               std::string &Failures) {
  // Tests soundness, not precision. An answer fails only if it excludes an overlap that the
  // enumeration found or makes a claim the overlaps contradict, so ALL at every level passes.
  // Exact answers are the business of the table tests.
  DirectionVector Input;
  Input.setAsInput(1, MaxLoopNestLevel);
  auto Fail = [&](const std::string &What) { Failures += What + "\n"; };
  auto Tuple = [](const std::vector<int64_t> &D) {
    std::string S = "(";
    for (int64_t X : D)
      S += std::to_string(X) + " ";
    return S + ")";
  };
  for (bool Building : {false, true}) {
    std::unique_ptr<Dependences> R = T.depends(Src, Dst, Input, Building);
    // Null is a claim of independence, so a single overlap for any tried N refutes it. If nothing
    // overlaps there is also nothing to compare level by level.
    if (!R) {
      if (E.Any)
        Fail(std::string("null result, yet they overlap") + (Building ? " (graph)" : ""));
      continue;
    }
    if (R->Levels < Common) {
      Fail("too few levels");
      continue;
    }
    for (auto &D : E.Distances)
      for (unsigned L = 1; L <= Common; ++L) {
        // A reversed result describes the pair with source and destination exchanged, so the
        // enumerated distance changes sign before it is compared. An overlap at distance -3 must
        // then be covered by LT, and a constant distance in the result must be 3.
        int64_t Dist = R->Reversed ? -D[L - 1] : D[L - 1];
        // Direction kinds are bit sets, so LE covers both LT and EQ. Coverage is therefore a bit
        // test and not an equality.
        if (!(R->getDirection(L) & directionOf(Dist)))
          Fail("tuple " + Tuple(D) + " lost at level " + std::to_string(L) +
               (Building ? " (graph)" : ""));
        int64_t C = 0;
        if (const CanonExpr *CE = R->getDistance(L))
          if (CE->isIntConstant(&C) && C != Dist)
            Fail("distance " + std::to_string(C) + " but " + Tuple(D) + " at level " +
                 std::to_string(L));
      }
    // Peeling and splitting claims hold for every overlap.
    for (unsigned L = 1; L <= Common && E.Any; ++L) {
      // The peel and split marks are checked only when something overlaps. Without an overlap the
      // first two flags are true by default, but the set of sums is empty and would wrongly fail
      // the size test.
      const Dependences::DVEntry &Entry = R->DV[L - 1];
      if (Entry.PeelFirst && !E.AllTouchFirst[L - 1])
        Fail("PeelFirst at level " + std::to_string(L) + ", yet a dependence avoids it");
      if (Entry.PeelLast && !E.AllTouchLast[L - 1])
        Fail("PeelLast at level " + std::to_string(L) + ", yet a dependence avoids it");
      if (Entry.Splitable && E.Sums[L - 1].size() != 1)
        Fail("Splitable at level " + std::to_string(L) + ", yet the dependences cross no one "
             "middle");
    }
  }
  DirectionVectorInfo Info;
  // The second interface returns up to two edges, one from Src to Dst and one from Dst to Src.
  // Returning false means that neither exists, which any overlap contradicts.
  if (!T.findDependencies(Src, Dst, Input, Info)) {
    if (E.Any)
      Fail("no edges, yet they overlap");
    return;
  }
  auto Covers = [&](const DirectionVector &V, const DistanceVector &Dist,
                    const std::vector<int64_t> &D, bool Reverse) {
    // An empty vector, or one whose first level is NONE, stands for a missing edge and covers
    // nothing.
    if (V.empty() || V[0] == NONE)
      return false;
    for (unsigned L = 1; L <= Common; ++L) {
      // The backward edge runs from Dst to Src, so its entries are compared with the negated
      // distance. A known distance has to match exactly, not just in sign.
      int64_t X = Reverse ? -D[L - 1] : D[L - 1];
      if (!(V[L - 1] & directionOf(X)))
        return false;
      if (Dist[L - 1] != UnknownDistance && Dist[L - 1] != X)
        return false;
    }
    return true;
  };
  // With FirstIterPeelingRemovesDep the edges describe the loop after its
  // first iteration is peeled.
  for (auto &D : Info.FirstIterPeelingRemovesDep ? E.AfterPeelingFirst : E.Distances) {
    // Without a common level there are no entries to compare. That an edge exists at all was
    // already established by the return value above.
    if (Common == 0)
      break;
    if (!Covers(Info.ForwardDV, Info.ForwardDist, D, false) &&
        !Covers(Info.BackwardDV, Info.BackwardDist, D, true))
      Fail("tuple " + Tuple(D) + " in neither edge: forward " + text(Info.ForwardDV) +
           " backward " + text(Info.BackwardDV));
  }
}

/// A random nest of the brute-force family.
NestDesc randomNest(std::mt19937 &Rng) {
  // Pick includes both ends. Each call consumes random numbers, so adding or reordering one
  // changes every nest that follows for the same seed. The standard leaves the algorithm of
  // uniform_int_distribution open, so the nests of a seed can also differ between standard
  // libraries.
  auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  NestDesc N;
  N.Siblings = Pick(0, 5) == 0;
  // This is the number of Loops entries, not the nesting depth: two siblings need two entries
  // although each access then sees a single level, which is what LoopLevels below holds.
  unsigned Depth = N.Siblings ? 2 : Pick(1, 3);
  for (unsigned L = 0; L < Depth; ++L) {
    LoopDesc LD;
    // Sibling loops of a few iterations would each get a region of their
    // own, and pairs across regions are never asked.
    LD.Trip = N.Siblings ? Pick(20, 27) : Pick(1, 7);
    LD.Reversed = Pick(0, 4) == 0;
    N.Loops.push_back(LD);
  }
  unsigned LoopLevels = N.Siblings ? 1 : Depth;
  // One shape and two element kinds of the same size family on the base.
  unsigned Dims = Pick(1, 3);
  std::vector<int64_t> Extents;
  bool Symbolic = Dims >= 2 && Pick(0, 3) == 0;
  for (unsigned D = 1; D < Dims; ++D)
    Extents.push_back(Symbolic && D + 1 == Dims ? 0 : Pick(2, 8));
  ElemKind Kinds[2] = {static_cast<ElemKind>(Pick(0, 4)), static_cast<ElemKind>(Pick(0, 4))};
  // Half the symbolic rows are guarded by an N longer than any column
  // index, and their columns then mostly stay inside the row.
  bool Guarded = Symbolic && Pick(0, 1);
  // In a nest without siblings the largest column index is 3 * 6 + 8 = 26: coefficient 3, last
  // iteration 6 of a 7-trip loop, constant 8. A guard of 26 or 27 makes N at least 27, so a column
  // built by the restricted branch below stays inside its row.
  if (Guarded)
    N.GuardNAbove = 3 * 6 + 8 + Pick(0, 1);
  unsigned Count = Pick(2, 4);
  for (unsigned I = 0; I < Count; ++I) {
    AccessDesc A;
    // The first access is always a store, so every nest has at least one pair worth asking about:
    // two loads are skipped by the sweep.
    A.Store = I == 0 || Pick(0, 1);
    A.Group = N.Siblings ? Pick(0, 1) : 0;
    A.Elem = Kinds[Pick(0, 3) == 0 ? 1 : 0];
    A.Field = A.Elem == Pair ? Pick(0, 1) : 0;
    A.Extents = Extents;
    A.Narrow = Pick(0, 7) == 0;
    for (unsigned D = 0; D < Dims; ++D) {
      std::vector<int64_t> C(LoopLevels, 0);
      // Three columns out of four under a guard get one positive coefficient and a constant that
      // is not negative, which keeps the index at 0 or above. The remaining ones fall through to
      // arbitrary terms and may leave the row.
      if (Guarded && D + 1 == Dims && Pick(0, 3) != 0) {
        C[Pick(0, LoopLevels - 1)] = Pick(1, 3);
        A.Coeffs.push_back(C);
        A.Consts.push_back(Pick(0, 8));
        continue;
      }
      for (unsigned L = 0; L < LoopLevels; ++L)
        C[L] = Pick(0, 2) == 0 ? 0 : Pick(-3, 3);
      A.Coeffs.push_back(C);
      A.Consts.push_back(Pick(-8, 8));
    }
    N.Accesses.push_back(A);
  }
  return N;
}

/// What the sweep saw the tester claim, so that it is not vacuous.
struct SweepClaims {
  // Summed over all seeds. A tester that answered ALL everywhere would pass checkPair, so these
  // counters show that it really proved, marked or narrowed something.
  unsigned Pairs = 0;
  unsigned Independent = 0;
  unsigned PeelOrSplit = 0;  // results with a peel or split mark
  unsigned SymbolicRows = 0; // narrowed pairs of two symbolic-row accesses
  unsigned Fused = 0;        // narrowed fusion queries
};

/// Builds and checks Count random nests from Seed.
void sweep(unsigned Seed, unsigned Count, SweepClaims &Claims) {
  std::mt19937 Rng(Seed);
  std::vector<NestDesc> Nests;
  std::string IR = ModulePrefix;
  for (unsigned I = 0; I < Count; ++I) {
    Nests.push_back(randomNest(Rng));
    IR += functionIR(Nests.back(), (Twine("n") + Twine(I)).str());
  }
  // The benchmark's generated nests (bench/support/dd-generated-nests.ll)
  // are the first seed's module, written here on request.
  if (const char *Path = std::getenv("ZEMYX_DD_WRITE_NESTS"); Path && Seed == 1) {
    // The file is written before the module is built, so the text is available even when parsing
    // it fails.
    std::error_code EC;
    raw_fd_ostream Out(Path, EC);
    EXPECT_FALSE(EC) << Path;
    Out << "; Generated nests of the dependence-test sweep (seed 1, " << Count << " nests).\n"
        << IR;
  }
  BuiltNests B(IR, Count);
  EXPECT_TRUE(B.ok());
  if (!B.ok())
    return;
  for (unsigned I = 0; I < Count; ++I) {
    const NestDesc &N = Nests[I];
    std::vector<RegDDRef *> Refs = B.accesses(I, N.Accesses.size());
    HLNodeUtils &HNU = *B.hir(I).getHLNodeUtilsPtr();
    DDTest T(B.aa(I), HNU, false);
    // Visits ordered pairs, including each access with itself, so every two accesses are tested in
    // both roles. One DDTest serves the whole function, which also exercises its state being set
    // up anew for each pair.
    for (unsigned S = 0; S < Refs.size(); ++S)
      for (unsigned D = 0; D < Refs.size(); ++D) {
        // Skips references that were not found, pairs of two loads, and pairs in different
        // regions.
        if (!Refs[S] || !Refs[D] || (!N.Accesses[S].Store && !N.Accesses[D].Store) ||
            Refs[S]->getHLDDNode()->getParentRegion() != Refs[D]->getHLDDNode()->getParentRegion())
          continue;
        Enumeration E = enumerate(N, S, D, nValues(N));
        unsigned Common = N.Siblings ? (N.Accesses[S].Group == N.Accesses[D].Group ? 1 : 0)
                                     : N.Loops.size();
        std::string Failures;
        checkPair(T, Refs[S], Refs[D], E, Common, Failures);
        if (N.Siblings && Common == 0) {
          // Asked for loop fusion, the two loops are one level.
          Enumeration F = enumerate(N, S, D, nValues(N), true);
          DirectionVector Input;
          Input.setAsInput(1, MaxLoopNestLevel);
          // The trailing argument asks the tester to treat level 1 of the two siblings as one
          // loop. The result is compared with the fused enumeration, whose distance vectors have
          // exactly one entry.
          std::unique_ptr<Dependences> R = T.depends(Refs[S], Refs[D], Input, false, 1);
          if (!R && F.Any)
            Failures += "fusion query: null result, yet they overlap\n";
          for (auto &Dist : R ? F.Distances : std::set<std::vector<int64_t>>())
            if (!(R->getDirection(1) & directionOf(Dist[0])))
              Failures += "fusion query: distance " + std::to_string(Dist[0]) + " lost\n";
          Claims.Fused += R && R->getDirection(1) != ALL;
        }
        DirectionVector Input;
        Input.setAsInput(1, MaxLoopNestLevel);
        // Asks again without graph building just to count claims, as checkPair keeps its results
        // to itself. The returned directions here are those of the unreversed query form.
        std::unique_ptr<Dependences> R = T.depends(Refs[S], Refs[D], Input, false);
        ++Claims.Pairs;
        if (!R) {
          ++Claims.Independent;
        } else {
          bool Marked = false, Narrowed = false;
          for (unsigned L = 1; L <= R->Levels; ++L) {
            Marked |= R->DV[L - 1].PeelFirst || R->DV[L - 1].PeelLast || R->DV[L - 1].Splitable;
            Narrowed |= R->getDirection(L) != ALL;
          }
          Claims.PeelOrSplit += Marked;
          // Counts a result only if both accesses have symbolic rows, some level is narrower than
          // ALL and the pair shares a loop. This shows that rows of unknown length are split and
          // not merely given up on.
          Claims.SymbolicRows += Narrowed && hasSymbolicRow(N.Accesses[S]) &&
                                 hasSymbolicRow(N.Accesses[D]) && Common != 0;
        }
        // Stops at the first failing pair and prints the function with it, so the nest can be
        // reproduced on its own. Going on would bury that under follow-up messages.
        if (!Failures.empty()) {
          ADD_FAILURE() << "seed " << Seed << " nest " << I << " pair " << S << "->" << D << ":\n"
                        << Failures << functionIR(N, (Twine("n") + Twine(I)).str());
          return;
        }
      }
  }
}

TEST(DDTestBruteForce, GeneratedNestsAgreeWithEnumeration) {
  unsigned Count = 60;
  // Sets the number of nests per seed; text that is not a number reads as 0 and is raised to 1.
  // The minimum counts checked at the end are tuned to larger sweeps: with 1 nest per seed there
  // are at most 4 * 16 = 64 pairs.
  if (const char *Env = std::getenv("ZEMYX_DD_SWEEP"))
    Count = std::max(1, std::atoi(Env));
  SweepClaims Claims;
  for (unsigned Seed : {1u, 2u, 3u, 4u}) {
    sweep(Seed, Count, Claims);
    if (HasFailure())
      return;
  }
  EXPECT_GT(Claims.Pairs, 100u);
  EXPECT_GT(Claims.Independent, 10u) << "independence is proved somewhere";
  EXPECT_GT(Claims.PeelOrSplit, 0u) << "peeling or splitting is claimed somewhere";
  EXPECT_GT(Claims.SymbolicRows, 0u) << "symbolic rows are narrowed somewhere";
  EXPECT_GT(Claims.Fused, 0u) << "fusion queries are narrowed somewhere";
}

} // namespace

//===----------------------------------------------------------------------===//
// The table of edge cases: exact answers on small nests.
//===----------------------------------------------------------------------===//

namespace {

/// An access of i32 A[...] with one subscript per dimension, each given as
/// {coefficient of level 1, level 2, ..., constant}.
AccessDesc access(bool Store, std::vector<std::vector<int64_t>> Subs,
                  std::vector<int64_t> Extents = {}, ElemKind Elem = I32, unsigned Field = 0) {
  // The last number of each subscript is its constant and the ones before it are the coefficients
  // by level. In a two-level nest {1, 0, 3} means i + 3, so every subscript needs exactly one
  // number more than the nest has levels.
  AccessDesc A;
  A.Store = Store;
  A.Elem = Elem;
  A.Field = Field;
  A.Extents = Extents;
  for (auto &S : Subs) {
    A.Consts.push_back(S.back());
    A.Coeffs.push_back(std::vector<int64_t>(S.begin(), S.end() - 1));
  }
  return A;
}

NestDesc nest(std::vector<int> Trips, std::vector<AccessDesc> Accesses) {
  NestDesc N;
  for (int T : Trips)
    N.Loops.push_back({T, false});
  N.Accesses = std::move(Accesses);
  return N;
}

// Doubles as the actual result and the expectation. An empty Dist or Marks in an expectation means
// that it is not compared, while Null, DV and both flags are compared whenever a result exists.
struct Answer {
  bool Null = false;
  std::string DV;   // the printed directions at the result's levels
  std::string Dist; // the printed constant distances ("?" none), or empty
  bool Reversed = false;
  bool LoopIndependent = false;
  /// Per level "F" (PeelFirst), "L" (PeelLast), "S" (Splitable) or "-";
  /// compared when expected.
  std::string Marks;
};

/// Sets a registered option of type T for the lifetime of the object.
template <typename T> class OptionValue {
public:
  // T must be the exact type the option was registered with, because the cast from the registry
  // entry is unchecked. An unknown name is reported and leaves Opt null, and the destructor then
  // has nothing to restore.
  OptionValue(const char *Name, T Value) {
    Opt = static_cast<cl::opt<T> *>(cl::getRegisteredOptions().lookup(Name));
    EXPECT_NE(Opt, nullptr) << Name;
    if (Opt) {
      Old = Opt->getValue();
      Opt->setValue(Value);
    }
  }
  ~OptionValue() {
    if (Opt)
      Opt->setValue(Old);
  }

private:
  cl::opt<T> *Opt = nullptr;
  T Old{};
};

/// An option of an enumeration type given on the command line for the
/// lifetime of the object, then set back.
class ParsedOption {
public:
  // The old value is not read: Reset has to spell out the argument that restores the default. Both
  // strings pass through the normal command-line parser, so no type of the option is needed here.
  ParsedOption(std::string Set, std::string Reset) : Reset(std::move(Reset)) { parse(Set); }
  ~ParsedOption() { parse(Reset); }

private:
  static void parse(const std::string &Arg) {
    const char *Argv[] = {"dd", Arg.c_str()};
    EXPECT_TRUE(cl::ParseCommandLineOptions(2, Argv, "", &errs())) << Arg;
  }
  std::string Reset;
};

/// The answer for access S against access D of the function n0 of IR,
/// whose accesses go through the pointers %p0, %p1, ...
Answer answerForIR(const std::string &IR, unsigned Count, unsigned S, unsigned D, bool Building,
                   const DirectionVector *InputDV = nullptr) {
  // Everything is copied into the Answer as text and flags, because the references and expressions
  // belong to the frameworks of B and end with this call.
  BuiltNests B(IR, 1);
  Answer A;
  // The default Answer is not null and has empty directions, so it matches neither an expected
  // independence nor any expected direction text, and a row whose IR does not parse fails.
  if (!B.ok())
    return A;
  std::vector<RegDDRef *> Refs = B.accesses(0, Count);
  EXPECT_TRUE(Refs[S] && Refs[D]);
  if (!Refs[S] || !Refs[D])
    return A;
  // Dependences are asked within one region.
  EXPECT_EQ(Refs[S]->getHLDDNode()->getParentRegion(), Refs[D]->getHLDDNode()->getParentRegion());
  DDTest T(B.aa(0), *B.hir(0).getHLNodeUtilsPtr(), false);
  DirectionVector Input;
  Input.setAsInput(1, MaxLoopNestLevel);
  std::unique_ptr<Dependences> R =
      T.depends(Refs[S], Refs[D], InputDV ? *InputDV : Input, Building);
  if (!R) {
    A.Null = true;
    return A;
  }
  DirectionVector V;
  DistanceVector Dist;
  for (unsigned L = 1; L <= R->Levels; ++L) {
    const Dependences::DVEntry &E = R->DV[L - 1];
    // One character per level, with PeelFirst shown before PeelLast and both before Splitable. A
    // level with several marks shows only the first of these.
    A.Marks += E.PeelFirst ? "F" : (E.PeelLast ? "L" : (E.Splitable ? "S" : "-"));
    V.push_back(R->getDirection(L));
    // A level without a constant distance keeps this value and prints as "?", so the text has an
    // entry for every level.
    int64_t C = UnknownDistance;
    if (const CanonExpr *CE = R->getDistance(L))
      CE->isIntConstant(&C);
    Dist.push_back(C);
  }
  A.DV = text(V);
  raw_string_ostream OS(A.Dist);
  Dist.print(OS);
  A.Reversed = R->Reversed;
  A.LoopIndependent = R->LoopIndependent;
  return A;
}

Answer answerFor(const NestDesc &N, unsigned S, unsigned D, bool Building,
                 const DirectionVector *InputDV = nullptr) {
  return answerForIR(ModulePrefix + functionIR(N, "n0"), N.Accesses.size(), S,
                     D, Building, InputDV);
}

struct TableRow {
  const char *Name;
  NestDesc Nest;
  unsigned Src, Dst;
  bool Building;
  Answer Expected;
  /// The input directions, all ALL when empty.
  DirectionVector Input = {};
};

void checkTable(ArrayRef<TableRow> Rows) {
  for (const TableRow &Row : Rows) {
    SCOPED_TRACE(Row.Name);
    Answer A = answerFor(Row.Nest, Row.Src, Row.Dst, Row.Building,
                         Row.Input.empty() ? nullptr : &Row.Input);
    // Every row is also sound against the enumeration.
    Enumeration E = enumerate(Row.Nest, Row.Src, Row.Dst,
                              Row.Nest.GuardNAbove ? nValues(Row.Nest)
                                                   : std::vector<int64_t>{Row.Nest.Loops.back().Trip});
    EXPECT_EQ(A.Null, Row.Expected.Null);
    // Once either side is null there are no directions to compare. The enumeration is consulted
    // here, so a row whose expectation itself claimed a false independence would still fail.
    if (A.Null || Row.Expected.Null) {
      EXPECT_FALSE(A.Null && E.Any) << "overlapping accesses declared independent";
      continue;
    }
    EXPECT_EQ(A.DV, Row.Expected.DV);
    if (!Row.Expected.Dist.empty()) {
      EXPECT_EQ(A.Dist, Row.Expected.Dist);
    }
    EXPECT_EQ(A.Reversed, Row.Expected.Reversed);
    EXPECT_EQ(A.LoopIndependent, Row.Expected.LoopIndependent);
    if (!Row.Expected.Marks.empty()) {
      EXPECT_EQ(A.Marks, Row.Expected.Marks);
    }
  }
}

Answer none() {
  Answer A;
  A.Null = true;
  return A;
}
Answer dir(const char *DV, const char *Dist = "", bool Reversed = false, bool LI = false,
           const char *Marks = "") {
  return Answer{false, DV, Dist, Reversed, LI, Marks};
}
Answer marked(const char *DV, const char *Marks) { return dir(DV, "", false, false, Marks); }

NestDesc guarded(NestDesc N, int64_t Above) {
  N.GuardNAbove = Above;
  return N;
}

// Directions are read from source to destination. For A[i] against A[i+3] the destination touches
// element e at iteration e - 3, so the distance is -3 and the direction GT. For A[i] against
// A[9-i] the two iterations add up to 9, which is odd, so they are never equal and EQ drops out.
// While building, GT is turned into LT and Reversed is set.
TEST(DDTestTable, SingleLoopSubscripts) {
  checkTable({
      {"A[i] / A[i+3]: the destination runs 3 iterations earlier",
       nest({10}, {access(true, {{1, 0}}), access(false, {{1, 3}})}), 0, 1, false,
       dir("(>) ", "(-3) ")},
      {"A[2i] / A[2i+1]: never the same element",
       nest({10}, {access(true, {{2, 0}}), access(false, {{2, 1}})}), 0, 1, false, none()},
      {"A[i] / A[i+100] with upper bound 50: beyond the loop",
       nest({51}, {access(true, {{1, 0}}), access(false, {{1, 100}})}), 0, 1, false, none()},
      {"A[i] / A[5] with upper bound 5: the source comes last or equal; peel the last",
       nest({6}, {access(true, {{1, 0}}), access(false, {{0, 5}})}), 0, 1, false,
       dir("(>=) ", "", false, false, "L")},
      {"A[i] / A[0]: forward only; peel the first",
       nest({6}, {access(true, {{1, 0}}), access(false, {{0, 0}})}), 0, 1, false,
       dir("(<=) ", "", false, false, "F")},
      {"A[5] / A[i] with upper bound 9: neither end", 
       nest({10}, {access(true, {{0, 5}}), access(false, {{1, 0}})}), 0, 1, false,
       marked("(*) ", "-")},
      {"A[i] / A[9-i]: the iterations cross the middle, an odd sum drops EQ",
       nest({10}, {access(true, {{1, 0}}), access(false, {{-1, 9}})}), 0, 1, false,
       marked("(<>) ", "S")},
      {"A[i] / A[8-i]: they meet in the middle", 
       nest({10}, {access(true, {{1, 0}}), access(false, {{-1, 8}})}), 0, 1, false,
       marked("(*) ", "S")},
      {"A[i] / A[i]: loop independent",
       nest({6}, {access(true, {{1, 0}}), access(false, {{1, 0}})}), 0, 1, false,
       dir("(=) ", "", false, true)},
      {"A[i] with itself: no dependence", nest({6}, {access(true, {{1, 0}})}), 0, 0, false,
       none()},
      {"A[2] with itself in a loop: every other iteration",
       nest({6}, {access(true, {{0, 2}})}), 0, 0, false, dir("(*) ")},
      {"A[i+3] / A[i] while building the graph keeps LT",
       nest({10}, {access(true, {{1, 3}}), access(false, {{1, 0}})}), 0, 1, true,
       dir("(<) ", "(3) ")},
      {"A[i] / A[i+3] while building the graph comes back reversed",
       nest({10}, {access(true, {{1, 0}}), access(false, {{1, 3}})}), 0, 1, true,
       dir("(<) ", "(3) ", true)},
      {"a trip count of one leaves only EQ",
       nest({1}, {access(true, {{0, 2}}), access(false, {{0, 2}})}), 0, 1, false,
       dir("(=) ", "", false, true)},
  });
}

// For 3i against 6j+1 the gcd 3 does not divide 1. For 3i+2j against i+2j-1 equal i would need
// 2i+1 to be an even number, so only EQ goes at the outer level. With rows of 4, A[i][4] is
// A[i+1][0], so the outer level cannot be pinned to EQ; with rows of 8 the index j+1 is at most 4
// and stays in its row.
TEST(DDTestTable, SeveralLoopsAndShapes) {
  checkTable({
      {"A[3i] / A[6j+1]: no integer solution",
       nest({5, 5}, {access(true, {{3, 0, 0}}), access(false, {{0, 6, 1}})}), 0, 1, false,
       none()},
      {"A[2i+4j] / A[2i+4j+1]: the gcd divides no constant",
       nest({5, 5}, {access(true, {{2, 4, 0}}), access(false, {{2, 4, 1}})}), 0, 1, false,
       none()},
      {"A[i+j] / A[i+j+200] with bounds 50: beyond reach",
       nest({51, 51}, {access(true, {{1, 1, 0}}), access(false, {{1, 1, 200}})}), 0, 1, false,
       none()},
      {"A[3i+2j] / A[i+2j-1]: no solution with equal i",
       nest({6, 6}, {access(true, {{3, 2, 0}}), access(false, {{1, 2, -1}})}), 0, 1, false,
       dir("(<> *) ")},
      {"A[i][j+1] / A[i+1][j] while building: (GT, LT) turned around",
       nest({4, 4}, {access(true, {{1, 0, 0}, {0, 1, 1}}, {8}),
                     access(false, {{1, 0, 1}, {0, 1, 0}}, {8})}),
       0, 1, true, dir("(< >) ", "(1 -1) ", true)},
      {"A[i][j] / A[i][j+1] with rows as long as the loop",
       nest({4, 4}, {access(true, {{1, 0, 0}, {0, 1, 0}}, {4}),
                     access(false, {{1, 0, 0}, {0, 1, 1}}, {4})}),
       0, 1, false, dir("(>= <>) ")},
      {"A[i][j] / A[i][j+1] with longer rows",
       nest({4, 4}, {access(true, {{1, 0, 0}, {0, 1, 0}}, {8}),
                     access(false, {{1, 0, 0}, {0, 1, 1}}, {8})}),
       0, 1, false, dir("(= >) ", "(0 -1) ")},
      {"A[i*N+j] / A[i*N+j+1] with a symbolic row: nothing proved, nothing narrowed",
       nest({4, 4}, {access(true, {{1, 0, 0}, {0, 1, 0}}, {0}),
                     access(false, {{1, 0, 0}, {0, 1, 1}}, {0})}),
       0, 1, false, dir("(* *) ")},
      {"s[i].x / s[i].y: fields never overlap",
       nest({6}, {access(true, {{1, 0}}, {}, Pair, 0), access(false, {{1, 0}}, {}, Pair, 1)}), 0,
       1, false, none()},
      {"int A[i] / long A[i]: the wider access overlaps the next element",
       nest({6}, {access(true, {{1, 0}}), access(false, {{1, 0}}, {}, I64)}), 0, 1, false,
       dir("(>=) ")},
  });
}

// Subscripts coupled through a loop: the constraint a single-loop pair puts
// on it is substituted into the pairs of several loops.
TEST(DDTestTable, CoupledSubscriptsPropagateTheirConstraints) {
  // In the second row the first subscript gives i' = i - 1 and the second j' = j. The third then
  // needs i + j = i + j - 1, which is impossible. In the last row the substitution leaves j' = j -
  // i + 2, which still depends on i, so the level stays ALL with no constant distance.
  checkTable({
      {"A[i][i+j] / A[i][i+j+1]: distance 0 at i leaves j a distance of its own",
       nest({4, 4}, {access(true, {{1, 0, 0}, {1, 1, 0}}, {8}),
                     access(false, {{1, 0, 0}, {1, 1, 1}}, {8})}),
       0, 1, false, dir("(= >) ", "(0 -1) ")},
      {"A[i][j][i+j] / A[i+1][j][i+j]: distance -1 at i gives j +1 in the last pair",
       nest({4, 4}, {access(true, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {6, 8}),
                     access(false, {{1, 0, 1}, {0, 1, 0}, {1, 1, 0}}, {6, 8})}),
       0, 1, false, none()},
      {"A[i][i][i+j] / A[4-i][i][j+2]: the point (2, 2) at i makes j equal",
       nest({5, 5}, {access(true, {{1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {6, 16}),
                     access(false, {{-1, 0, 4}, {1, 0, 0}, {0, 1, 2}}, {6, 16})}),
       0, 1, false, dir("(= =) ", "", false, true)},
      {"A[i][2i][j] / A[i][2i+1][j]: the single-loop pairs disagree",
       nest({4, 4}, {access(true, {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {10, 4}),
                     access(false, {{1, 0, 0}, {2, 0, 1}, {0, 1, 0}}, {10, 4})}),
       0, 1, false, none()},
      {"A[i][j+i] / A[i+1][j+2i]: after the substitution j's distance still follows i",
       nest({4, 4}, {access(true, {{1, 0, 0}, {1, 1, 0}}, {16}),
                     access(false, {{1, 0, 1}, {2, 1, 0}}, {16})}),
       0, 1, false, dir("(> *) ", "(-1 ?) ")},
  });
}

// Two loops with no common loop: a distance alone does not separate the
// references; their extents over every iteration must.
TEST(DDTestTable, SiblingLoopsCompareExtents) {
  // Puts the second access into the second loop. Both loops are at level 1 but share no
  // iterations, so a constant offset between the subscripts says nothing by itself.
  auto Siblings = [](int T1, int T2, AccessDesc A, AccessDesc B) {
    NestDesc N;
    N.Siblings = true;
    N.Loops = {{T1, false}, {T2, false}};
    B.Group = 1;
    N.Accesses = {A, B};
    return N;
  };
  // The first loop covers elements 99 down to 0 and the second 149 down to 50, so they share 50 to
  // 99. With negative coefficients the lowest element belongs to the last iteration, and the
  // extents have to be ordered accordingly.
  NestDesc Reversed = Siblings(100, 100, access(true, {{-1, 99}}), access(false, {{-1, 149}}));
  checkTable({
      {"s[i].x / s[j+50].x of 100 iterations overlap",
       Siblings(100, 100, access(true, {{1, 0}}, {}, Pair), access(false, {{1, 50}}, {}, Pair)), 0,
       1, false, dir("(*) ")},
      {"a[2i] / a[2j+100] overlap",
       Siblings(100, 100, access(true, {{2, 0}}), access(false, {{2, 100}})), 0, 1, false,
       dir("(*) ")},
      {"a[99-i] / a[149-j] overlap", Reversed, 0, 1, false,
       dir("(*) ")},
      {"a[i] / a[j+100] are apart",
       Siblings(100, 100, access(true, {{1, 0}}), access(false, {{1, 100}})), 0, 1, false,
       none()},
  });
}

// Bases chosen inside the loop from distinct objects: only the
// loop-carried query may separate them, and "assume-alias" never does.
const char *VaryingBasesIR = R"(
define void @n0(ptr noalias %A, ptr noalias %A2, ptr noalias %B, ptr noalias %B2, ptr noalias %Out) {
entry:
  br label %l0
l0:
  %i = phi i64 [ 0, %entry ], [ %i.n, %l0 ]
  %odd = trunc i64 %i to i1
  %b1 = select i1 %odd, ptr %A, ptr %A2
  %b2 = select i1 %odd, ptr %B, ptr %B2
  %b3 = select i1 %odd, ptr %A2, ptr %B
  %p0 = getelementptr inbounds i32, ptr %b1, i64 %i
  store i32 1, ptr %p0
  %p1 = getelementptr inbounds i32, ptr %b2, i64 %i
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  %p2 = getelementptr inbounds i32, ptr %b3, i64 %i
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  %i.n = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.n, 10
  br i1 %c, label %exit, label %l0
exit:
  ret void
}
)";

// Reference 0 uses A in odd iterations and A2 in even ones, reference 2 uses A2 in odd and B in
// even ones. Within one iteration the two objects differ, but an odd and an even iteration can
// both reach A2. Only a query limited to one iteration may therefore separate them.
TEST(DDTestAlias, VaryingBasesFollowTheirMode) {
  BuiltNests B(VaryingBasesIR, 1);
  ASSERT_TRUE(B.ok());
  std::vector<RegDDRef *> Refs = B.accesses(0, 3);
  ASSERT_TRUE(Refs[0] && Refs[1] && Refs[2]);
  ASSERT_GE(Refs[0]->getBaseCE()->getDefinedAtLevel(), 1u) << "the bases vary in the loop";
  DDTest T(B.aa(0), *B.hir(0).getHLNodeUtilsPtr(), false);
  DirectionVector Input;
  Input.setAsInput(1, MaxLoopNestLevel);
  T.depends(Refs[0], Refs[1], Input, false); // sets the pair's loops
  struct Case {
    const char *Mode;
    bool ApartObjects; // A or A2 against B or B2
    bool SharedObject; // A or A2 against A2 or B
  } Cases[] = {
      {"query-loopcarried", true, false},
      {"query-alias", true, true}, // within one iteration the two selects agree
      {"assume-alias", false, false},
  };
  // The mode is changed and put back in each round, so an early exit or a failed expectation
  // cannot leak it into another test. A reference against itself is the control: no mode may
  // separate it.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Mode);
    ParsedOption Mode(std::string("-hir-dd-test-varying-base-mode=") + C.Mode,
                      "-hir-dd-test-varying-base-mode=query-loopcarried");
    EXPECT_EQ(T.queryAAIndep(Refs[0], Refs[1], 1), C.ApartObjects);
    EXPECT_EQ(T.queryAAIndep(Refs[0], Refs[2], 1), C.SharedObject);
    EXPECT_FALSE(T.queryAAIndep(Refs[0], Refs[0], 1)) << "a reference with itself";
  }
}

// A(j, j) against A(j + 1, j + 1) of a Fortran array whose second
// dimension has the stride zero: the addresses are 4 j and 4 (j + 1).
std::string zeroStrideIR(bool Fortran) {
  // The two nested subscript calls form one two-dimensional access. The inner call has stride 0
  // and adds nothing whatever the index is, and the outer one has stride 4. The parameter changes
  // only the function attribute, so any difference between the two answers comes from the
  // language.
  std::string Subscript = "call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64";
  return std::string("declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, "
                     "i64, i64) #0\n") +
         "define void @n0(ptr noalias %A, ptr noalias %Out) " +
         (Fortran ? "\"zemyx-lang\"=\"fortran\" " : "") + R"({
entry:
  br label %l0
l0:
  %i = phi i64 [ 0, %entry ], [ %i.n, %l0.latch ]
  br label %l1
l1:
  %j = phi i64 [ 0, %l0 ], [ %j.n, %l1 ]
  %r0 = )" + Subscript + R"((i8 1, i64 0, i64 0, ptr elementtype(i32) %A, i64 %j, i64 0)
  %p0 = )" + Subscript + R"((i8 0, i64 0, i64 4, ptr elementtype(i32) %r0, i64 %j, i64 0)
  store i32 1, ptr %p0
  %j1 = add nsw i64 %j, 1
  %r1 = )" + Subscript + R"((i8 1, i64 0, i64 0, ptr elementtype(i32) %A, i64 %j1, i64 0)
  %p1 = )" + Subscript + R"((i8 0, i64 0, i64 4, ptr elementtype(i32) %r1, i64 %j1, i64 0)
  %v = load i32, ptr %p1
  store i32 %v, ptr %Out
  %j.n = add nuw nsw i64 %j, 1
  %j.c = icmp eq i64 %j.n, 8
  br i1 %j.c, label %l0.latch, label %l1
l0.latch:
  %i.n = add nuw nsw i64 %i, 1
  %i.c = icmp eq i64 %i.n, 8
  br i1 %i.c, label %exit, label %l0
exit:
  ret void
}
attributes #0 = { nounwind willreturn speculatable memory(none) }
)";
}

// From 4j = 4(j' + 1) follows j' = j - 1, hence GT at the inner level. The outer loop appears in
// no subscript, so any two of its iterations meet and it stays ALL.
TEST(DDTestAlias, FortranZeroStrideLeavesItsLoopsOpen) {
  // The byte addresses alone give the exact answer; in Fortran a zero
  // stride makes every loop of the subscripts ALL.
  EXPECT_EQ(answerForIR(zeroStrideIR(false), 2, 0, 1, false).DV, "(* >) ");
  EXPECT_EQ(answerForIR(zeroStrideIR(true), 2, 0, 1, false).DV, "(* *) ");
}

TEST(DDTestAlias, BadOptionValuesAreReportedNotFatal) {
  for (const char *Arg : {"-hir-dd-test-varying-base-mode=sometimes",
                          "-hir-dd-test-assume-no-loop-carried-dep=3"}) {
    // The value's error goes to LLVM's own stream; the parse fails and the
    // options keep their values.
    const char *Argv[] = {"dd", Arg};
    std::string Message;
    raw_string_ostream OS(Message);
    EXPECT_FALSE(cl::ParseCommandLineOptions(2, Argv, "", &OS)) << Arg;
  }
  // Reads the option's stored value after the rejected text. It is the default because the other
  // tests in this file that set the mode restore it through ParsedOption.
  auto *Mode = static_cast<cl::opt<VaryingBaseMode> *>(
      cl::getRegisteredOptions().lookup("hir-dd-test-varying-base-mode"));
  ASSERT_NE(Mode, nullptr);
  EXPECT_EQ(Mode->getValue(), QueryLoopCarried);
}

// Asked for fusion, two sibling loops are one level: a[i] against a[j+1]
// meets the iteration before.
TEST(DDTestTable, FusionTreatsSiblingLoopsAsOne) {
  // Element e is written in iteration e and read in iteration e - 1. Seen as one loop, the read
  // comes one iteration before the write, so the distance from write to read is -1 and the
  // direction GT.
  NestDesc N;
  N.Siblings = true;
  N.Loops = {{100, false}, {100, false}};
  AccessDesc Next = access(false, {{1, 1}});
  Next.Group = 1;
  N.Accesses = {access(true, {{1, 0}}), Next};
  BuiltNests B(ModulePrefix + functionIR(N, "n0"), 1);
  ASSERT_TRUE(B.ok());
  std::vector<RegDDRef *> Refs = B.accesses(0, 2);
  ASSERT_TRUE(Refs[0] && Refs[1]);
  ASSERT_EQ(Refs[0]->getHLDDNode()->getParentRegion(), Refs[1]->getHLDDNode()->getParentRegion());
  DDTest T(B.aa(0), *B.hir(0).getHLNodeUtilsPtr(), false);
  DirectionVector Input;
  Input.setAsInput(1, MaxLoopNestLevel);
  std::unique_ptr<Dependences> R = T.depends(Refs[0], Refs[1], Input, false, 1);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->getDirection(1), GT);
  EXPECT_EQ(DDTest::mapDVToDist(GT, 1, *R), -1);
  R = T.depends(Refs[0], Refs[1], Input, false);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->getDirection(1), ALL) << "without fusion the loops share no level";

  DirectionVectorInfo Plain, Fused;
  // In the split form the GT result becomes a backward edge from the read to the write with LT and
  // distance 1, and there is no forward edge. Without fusion both directions have to be assumed.
  ASSERT_TRUE(T.findDependencies(Refs[0], Refs[1], Input, Plain));
  {
    // The block ends the option's lifetime before the texts are compared, so the switch covers
    // only the one query.
    OptionValue<bool> Fusion("hir-dd-test-assume-loop-fusion", true);
    ASSERT_TRUE(T.findDependencies(Refs[0], Refs[1], Input, Fused));
  }
  EXPECT_EQ(text(Plain.ForwardDV) + text(Plain.BackwardDV), "(*) (*) ");
  EXPECT_EQ(text(Fused.ForwardDV) + text(Fused.BackwardDV), "nil\n(<) ");
  EXPECT_EQ(Fused.BackwardDist, DistanceVector{1});
}

// A[i*N + j] against A[i*N + j + 1] in a 4 x 4 nest: the row N is split off
// only when both column indices provably stay below N.
NestDesc symbolicRows(std::vector<std::vector<int64_t>> SrcSubs,
                      std::vector<std::vector<int64_t>> DstSubs) {
  // The extent 0 makes the row length N. Both loops run 4 iterations, so plain columns lie in 0 to
  // 3.
  return nest({4, 4}, {access(true, SrcSubs, {0}), access(false, DstSubs, {0})});
}

TEST(DDTestTable, SymbolicRowsAreSplitWhenTheColumnsFit) {
  NestDesc Next = symbolicRows({{1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 1}});
  DirectionVector OuterEQ = dv({EQ, ALL});
  // A guard of 4 makes N at least 5, and the column j+1 is at most 4, so it fits. A guard of 3
  // allows N = 4, where column 4 is the first element of the next row. The linearised test has the
  // same limit: upper bound 3 plus distance 1 must be below N. For 2j+1 the largest column is 7
  // and N is at least 9.
  checkTable({
      {"N > 4: rows (i, i) and columns (j, j+1)", guarded(Next, 4), 0, 1, false,
       dir("(= >) ", "(0 -1) ")},
      {"N unknown: nothing proved", Next, 0, 1, false, dir("(* *) ")},
      {"N > 3 lets j+1 reach the next row", guarded(Next, 3), 0, 1, false, dir("(* *) ")},
      {"columns 2j / 2j+1 of one row never meet",
       guarded(symbolicRows({{1, 0, 0}, {0, 2, 0}}, {{1, 0, 0}, {0, 2, 1}}), 8), 0, 1, false,
       none()},
      {"rows i / i+1 with the same column: one row apart",
       guarded(symbolicRows({{1, 0, 0}, {0, 1, 0}}, {{1, 0, 1}, {0, 1, 0}}), 4), 0, 1, false,
       dir("(> =) ", "(-1 0) ")},
      {"a constant distance under an EQ outer level is left to the linearised test",
       guarded(Next, 4), 0, 1, false, dir("(= >) ", "(? -1) "), OuterEQ},
      {"the linearised test needs N > UB + |d|", guarded(Next, 3), 0, 1, false,
       dir("(= *) "), OuterEQ},
  });
  // Stays set until the end of the test. The two rows show that only the query with an EQ outer
  // level depends on the linearised test, while the one with open levels still gets its answer by
  // splitting the row.
  OptionValue<bool> Skip("hir-dd-test-skip-lin-refs-test", true);
  checkTable({
      {"with the linearised test skipped", guarded(Next, 4), 0, 1, false, dir("(= *) "),
       OuterEQ},
      {"delinearisation does not depend on it", guarded(Next, 4), 0, 1, false,
       dir("(= >) ", "(0 -1) ")},
  });
}

// A[i*N + j + x] against A[i*N + j + x + 1] with x read in the loop: the
// index is not linear, nothing is split or refined.
const char *NonLinearRowsIR = R"(
declare i64 @llvm.smax.i64(i64, i64)
define void @n0(ptr noalias %A, ptr noalias %Out, ptr noalias %X, i64 %Nin) {
entry:
  %N = call i64 @llvm.smax.i64(i64 %Nin, i64 100)
  br label %l0
l0:
  %i = phi i64 [ 0, %entry ], [ %i.n, %l0.latch ]
  br label %l1
l1:
  %j = phi i64 [ 0, %l0 ], [ %j.n, %l1 ]
  %xp = getelementptr inbounds i64, ptr %X, i64 %j
  %x = load i64, ptr %xp
  %r = mul nsw i64 %i, %N
  %c = add nsw i64 %r, %j
  %s0 = add nsw i64 %c, %x
  %p0 = getelementptr inbounds i32, ptr %A, i64 %s0
  store i32 1, ptr %p0
  %s1 = add nsw i64 %s0, 1
  %p1 = getelementptr inbounds i32, ptr %A, i64 %s1
  %v = load i32, ptr %p1
  store i32 %v, ptr %Out
  %j.n = add nuw nsw i64 %j, 1
  %j.c = icmp eq i64 %j.n, 4
  br i1 %j.c, label %l0.latch, label %l1
l0.latch:
  %i.n = add nuw nsw i64 %i, 1
  %i.c = icmp eq i64 %i.n, 4
  br i1 %i.c, label %exit, label %l0
exit:
  ret void
}
)";

// A[2N*i + j] against A[2N*i + j + N]: the subscripts differ by a blob, not
// a constant. Which outer and inner directions the pair takes depends on
// how far j reaches against N (with j < N none, with j < 2N both (=, >) and
// (>, <)), so neither level may be narrowed, and no single-direction answer
// such as (>, =) covers both.
const char *BlobApartRowsIR = R"(
define void @n0(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  %N2 = mul nsw i64 %N, 2
  br label %l0
l0:
  %i = phi i64 [ 0, %entry ], [ %i.n, %l0.latch ]
  br label %l1
l1:
  %j = phi i64 [ 0, %l0 ], [ %j.n, %l1 ]
  %r = mul nsw i64 %i, %N2
  %c = add nsw i64 %r, %j
  %p0 = getelementptr inbounds i32, ptr %A, i64 %c
  store i32 1, ptr %p0
  %s1 = add nsw i64 %c, %N
  %p1 = getelementptr inbounds i32, ptr %A, i64 %s1
  %v = load i32, ptr %p1
  store i32 %v, ptr %Out
  %j.n = add nuw nsw i64 %j, 1
  %j.c = icmp eq i64 %j.n, 8
  br i1 %j.c, label %l0.latch, label %l1
l0.latch:
  %i.n = add nuw nsw i64 %i, 1
  %i.c = icmp eq i64 %i.n, 4
  br i1 %i.c, label %exit, label %l0
exit:
  ret void
}
)";

/// The directions of a printed vector such as "(* <=) ".
std::vector<DVKind> parsedDirections(StringRef Text) {
  std::vector<DVKind> Kinds;
  SmallVector<StringRef, 4> Words;
  // Removes the trailing space first and then the parentheses, since the printed form ends in ")
  // ". Empty words are dropped. Any unknown word, including the "nil" of a missing vector, becomes
  // NONE and so covers no direction.
  Text.trim().trim("()").split(Words, ' ', -1, false);
  for (StringRef W : Words)
    Kinds.push_back(StringSwitch<DVKind>(W)
                        .Case("<", LT)
                        .Case("=", EQ)
                        .Case(">", GT)
                        .Case("<=", LE)
                        .Case(">=", GE)
                        .Case("<>", NE)
                        .Case("*", ALL)
                        .Default(NONE));
  return Kinds;
}

// Compares the answer with every instance computed from the address formula, not with one expected
// text, so a more precise correct answer also passes. For N = 2 the pair (0, 2) -> (0, 0) gives
// (=, >) and (1, 0) -> (0, 2) gives (>, <), so both levels need more than one direction.
TEST(DDTestTable, SubscriptsApartByABlobKeepTheirDirections) {
  const Answer A = answerForIR(BlobApartRowsIR, 2, 0, 1, false);
  ASSERT_FALSE(A.Null);
  const std::vector<DVKind> Kinds = parsedDirections(A.DV);
  ASSERT_EQ(Kinds.size(), 2u) << A.DV;
  auto order = [](int64_t S, int64_t D) { return S < D ? LT : (S == D ? EQ : GT); };
  // Every direction the accesses take, for rows shorter and longer than j's
  // reach, lies in the answer.
  unsigned Seen = 0;
  // The bounds 4 and 8 repeat the trip counts of the IR and have to change with them. N runs from
  // 1 to 9 so that j, which ends at 7, can span several rows or stay within one.
  for (int64_t N = 1; N <= 9; ++N)
    for (int64_t I1 = 0; I1 < 4; ++I1)
      for (int64_t J1 = 0; J1 < 8; ++J1)
        for (int64_t I2 = 0; I2 < 4; ++I2)
          for (int64_t J2 = 0; J2 < 8; ++J2) {
            if (2 * N * I1 + J1 != 2 * N * I2 + J2 + N)
              continue;
            ++Seen;
            EXPECT_TRUE((Kinds[0] & order(I1, I2)) && (Kinds[1] & order(J1, J2)))
                << A.DV << " lacks the instance (" << I1 << ", " << J1 << ") -> (" << I2 << ", "
                << J2 << ") at N = " << N;
          }
  // Guards against a formula that matches nothing, in which case the loops above would check no
  // instance at all.
  EXPECT_GT(Seen, 0u);
  EXPECT_NE(A.DV, "(> =) ");
}

// A[i] written and A[i+1] read in a loop that leaves when the value read is
// 0: no trip count, no upper bound.
const char *UnknownLoopIR = R"(
define void @n0(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.n, %loop ]
  %p0 = getelementptr inbounds i32, ptr %A, i64 %i
  store i32 1, ptr %p0
  %i1 = add nuw nsw i64 %i, 1
  %p1 = getelementptr inbounds i32, ptr %A, i64 %i1
  %v = load i32, ptr %p1
  %i.n = add nuw nsw i64 %i, 1
  %c = icmp eq i32 %v, 0
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
)";

/// Two sibling nests, nine loops deep, of two iterations per loop: the
/// first writes A[i9], the second reads A[j9]. The pair spans 18 levels.
std::string siblingNestsNineDeepIR() {
  // Headers are named h, latches l and induction variables iv, each with the nest and the depth,
  // as in h0_8 for the innermost header of the first nest. The pointers are again p0 and p1, so
  // that accesses finds them.
  std::string S = "define void @n0(ptr noalias %A, ptr noalias %Out, i64 %N) {\nentry:\n"
                  "  br label %h0_0\n";
  for (int K = 0; K < 2; ++K) {
    const std::string Nest = std::to_string(K);
    for (int D = 0; D < 9; ++D) {
      const std::string Id = Nest + "_" + std::to_string(D);
      // The entering block is the parent's header, or for the outermost loop either the function
      // entry or the latch of the first nest's outermost loop. The latter chains the two nests one
      // after the other.
      const std::string Pred = D ? "h" + Nest + "_" + std::to_string(D - 1)
                                 : (K ? std::string("l0_0") : std::string("entry"));
      S += "h" + Id + ":\n  %iv" + Id + " = phi i64 [ 0, %" + Pred + " ], [ %n" + Id +
           ", %l" + Id + " ]\n";
      S += D < 8 ? "  br label %h" + Nest + "_" + std::to_string(D + 1) + "\n"
                 : "  br label %body" + Nest + "\n";
    }
    S += "body" + Nest + ":\n  %p" + Nest + " = getelementptr inbounds i32, ptr %A, i64 %iv" +
         Nest + "_8\n";
    S += K ? "  %v = load i32, ptr %p1\n  store i32 %v, ptr %Out\n" : "  store i32 1, ptr %p0\n";
    S += "  br label %l" + Nest + "_8\n";
    for (int D = 8; D >= 0; --D) {
      const std::string Id = Nest + "_" + std::to_string(D);
      // Mirrors the entering edges: an inner latch leaves to its parent's latch, the first nest's
      // outermost latch to the header of the second nest, and the last one to the exit.
      const std::string Out = D ? "l" + Nest + "_" + std::to_string(D - 1)
                                : (K ? std::string("exit") : std::string("h1_0"));
      S += "l" + Id + ":\n  %n" + Id + " = add nuw nsw i64 %iv" + Id + ", 1\n  %c" + Id +
           " = icmp eq i64 %n" + Id + ", 2\n  br i1 %c" + Id + ", label %" + Out +
           ", label %h" + Id + "\n";
    }
  }
  return S + "exit:\n  ret void\n}\n";
}

TEST(DDTestTable, UnknownLoopsAndTheDeepestSiblingNests) {
  // The write of iteration i + 1 meets the read of iteration i.
  const Answer Unknown = answerForIR(UnknownLoopIR, 2, 0, 1, false);
  // The unknown loop has no upper bound to test against, so independence cannot come from the
  // range. The answer may be wider than GT, and only the presence of that bit is required.
  ASSERT_FALSE(Unknown.Null) << "a dependence of an unknown loop declared absent";
  const std::vector<DVKind> Kinds = parsedDirections(Unknown.DV);
  ASSERT_EQ(Kinds.size(), 1u) << Unknown.DV;
  EXPECT_TRUE(Kinds[0] & GT) << Unknown.DV;

  // Nothing in common: both nests reach every element, the pair depends.
  // One region holds both nests.
  ParsedOption WholeFunction("-hir-create-function-level-region=true",
                             "-hir-create-function-level-region=false");
  const Answer Deep = answerForIR(siblingNestsNineDeepIR(), 2, 0, 1, false);
  EXPECT_FALSE(Deep.Null) << "sibling nests of nine loops declared independent";
  // Asks in the other order and in graph-building form, so that both the straight and the
  // turned-around paths run at this depth.
  const Answer Back = answerForIR(siblingNestsNineDeepIR(), 2, 1, 0, true);
  EXPECT_FALSE(Back.Null);
}

// A two-level nest writing and reading A[j], then a loop writing A[k] and
// reading A[k+1].
const char *NestThenLoopIR = R"(
define void @n0(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %l0
l0:
  %i = phi i64 [ 0, %entry ], [ %i.n, %l0.latch ]
  br label %l1
l1:
  %j = phi i64 [ 0, %l0 ], [ %j.n, %l1 ]
  %p0 = getelementptr inbounds i32, ptr %A, i64 %j
  store i32 1, ptr %p0
  %p1 = getelementptr inbounds i32, ptr %A, i64 %j
  %v = load i32, ptr %p1
  store i32 %v, ptr %Out
  %j.n = add nuw nsw i64 %j, 1
  %j.c = icmp eq i64 %j.n, 4
  br i1 %j.c, label %l0.latch, label %l1
l0.latch:
  %i.n = add nuw nsw i64 %i, 1
  %i.c = icmp eq i64 %i.n, 4
  br i1 %i.c, label %mid, label %l0
mid:
  br label %l2
l2:
  %k = phi i64 [ 0, %mid ], [ %k.n, %l2 ]
  %p2 = getelementptr inbounds i32, ptr %A, i64 %k
  store i32 2, ptr %p2
  %k1 = add nuw nsw i64 %k, 1
  %p3 = getelementptr inbounds i32, ptr %A, i64 %k1
  %w = load i32, ptr %p3
  store i32 %w, ptr %Out
  %k.n = add nuw nsw i64 %k, 1
  %k.c = icmp eq i64 %k.n, 4
  br i1 %k.c, label %exit, label %l2
exit:
  ret void
}
)";

// A tester that reuses levels keeps the loops of its first pair, as a graph
// build of one perfect nest asks; one that does not takes each pair's own.
TEST(DDTestTable, ReusedLevelsAreTheFirstPairs) {
  BuiltNests B(NestThenLoopIR, 1);
  ASSERT_TRUE(B.ok());
  std::vector<RegDDRef *> Refs = B.accesses(0, 4);
  for (RegDDRef *Ref : Refs)
    ASSERT_NE(Ref, nullptr);
  DirectionVector Input;
  Input.setAsInput(1, MaxLoopNestLevel);
  // The order of the two queries matters. The two-level pair comes first, so a reusing tester
  // still reports 2 levels for the pair in the single loop, while the other one reports 1. Each
  // round needs its own tester, since the levels are remembered inside it.
  for (bool Reuse : {false, true}) {
    SCOPED_TRACE(Reuse ? "reused" : "own levels");
    DDTest T(B.aa(0), *B.hir(0).getHLNodeUtilsPtr(), Reuse);
    std::unique_ptr<Dependences> Nest = T.depends(Refs[0], Refs[1], Input, false);
    ASSERT_TRUE(Nest);
    EXPECT_EQ(Nest->Levels, 2u);
    std::unique_ptr<Dependences> Loop = T.depends(Refs[2], Refs[3], Input, false);
    ASSERT_TRUE(Loop);
    EXPECT_EQ(Loop->Levels, Reuse ? 2u : 1u);
  }
}

// A[i] written, then a call that may touch all of A, and a read of a
// constant table.
const char *CallAndConstantIR = R"(
@C = internal constant [8 x i32] [i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8]
declare void @touch(ptr)
define void @n0(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.n, %loop ]
  %p0 = getelementptr inbounds i32, ptr %A, i64 %i
  store i32 1, ptr %p0
  call void @touch(ptr %A)
  %p1 = getelementptr inbounds [8 x i32], ptr @C, i64 0, i64 %i
  %v = load i32, ptr %p1
  store i32 %v, ptr %Out
  %i.n = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.n, 8
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
)";

// What a call may touch is described by its fake references: against a
// real access they prove nothing, whatever their subscripts say. A read of
// a constant table depends on nothing.
TEST(DDTestTable, FakeReferencesNeverProveIndependence) {
  BuiltNests B(CallAndConstantIR, 1);
  ASSERT_TRUE(B.ok());
  std::vector<RegDDRef *> Refs = B.accesses(0, 2);
  ASSERT_TRUE(Refs[0] && Refs[1]);
  std::vector<RegDDRef *> Fakes;
  // Fake references hang on the call's node and are not its operands, so accesses does not report
  // them. They are collected by a walk of their own, restricted to the memory references.
  for (HLRegion *Reg : B.hir(0).getRegions())
    HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                           [&](HLNode *Node) {
                             if (auto *H = dyn_cast<HLInst>(Node))
                               for (RegDDRef *Fake : H->fake_ddrefs())
                                 if (Fake->isMemRef())
                                   Fakes.push_back(Fake);
                             return true;
                           });
  ASSERT_FALSE(Fakes.empty()) << "the call has no fake reference";
  DirectionVector Input;
  Input.setAsInput(1, MaxLoopNestLevel);
  DDTest T(B.aa(0), *B.hir(0).getHLNodeUtilsPtr(), false);
  for (RegDDRef *Fake : Fakes)
    for (bool Building : {false, true}) {
      std::unique_ptr<Dependences> R = T.depends(Refs[0], Fake, Input, Building);
      ASSERT_TRUE(R) << "a store and a call's fake reference declared independent";
      EXPECT_EQ(R->getDirection(1), ALL);
    }
  // The load reads an internal constant that nothing can write, so the pair is independent even
  // though both references use the same subscript i.
  EXPECT_FALSE(T.depends(Refs[0], Refs[1], Input, false));
}

// N is at least 100 and j at most 3, so without x the columns would fit and the row could be
// split. The loaded x makes the column unbounded. An EQ given on input is handed back unchanged,
// which is not a refinement.
TEST(DDTestTable, NonLinearRowsAreNeitherSplitNorRefined) {
  DirectionVector OuterEQ = dv({EQ, ALL});
  EXPECT_EQ(answerForIR(NonLinearRowsIR, 2, 0, 1, false).DV, "(* *) ");
  EXPECT_EQ(answerForIR(NonLinearRowsIR, 2, 0, 1, false, &OuterEQ).DV, "(= *) ");
}

// A[i] against A[i + N]: a distance that rests on N.
NestDesc symbolicDistance(const char *Property) {
  // The distance is -N, whose sign is unknown, so without a property the tester must answer ALL.
  // That makes any narrower answer attributable to the property.
  AccessDesc Plus = access(false, {{1, 0}});
  Plus.NCoeff = 1;
  NestDesc N = nest({10}, {access(true, {{1, 0}}), Plus});
  N.InnerLoopProperty = Property;
  return N;
}

// The first property promises that the store is not overtaken by the load from an earlier
// iteration, which leaves LE with the store as source and GE with the load as source. The loop
// property removes the carried dependence completely and leaves EQ.
TEST(DDTestTable, PragmasAndAssumptions) {
  NestDesc Constant = nest({10}, {access(true, {{1, 0}}), access(false, {{1, 3}})});
  Constant.InnerLoopProperty = "llvm.loop.vectorize.ivdep_back";
  checkTable({
      {"A[i] / A[i+N]", symbolicDistance(""), 0, 1, false, dir("(*) ")},
      {"ivdep: the store runs first", symbolicDistance("llvm.loop.vectorize.ivdep_back"), 0, 1,
       false, dir("(<=) ")},
      {"ivdep, the load as the source", symbolicDistance("llvm.loop.vectorize.ivdep_back"), 1, 0,
       false, dir("(>=) ")},
      {"ivdep loop: no carried dependence",
       symbolicDistance("llvm.loop.vectorize.ivdep_loop"), 0, 1, false, dir("(=) ")},
      {"ivdep leaves a proved distance", Constant, 0, 1, false, dir("(>) ", "(-3) ")},
  });
  NestDesc Rows = symbolicRows({{1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 1}});
  // The same element is written in every iteration of both loops. Even the strongest mode must
  // keep this dependence, because a single invariant address really is shared between iterations.
  NestDesc Self = nest({6, 6}, {access(true, {{0, 0, 2}})});
  {
    ParsedOption Mode("-hir-dd-test-assume-no-loop-carried-dep=2",
                      "-hir-dd-test-assume-no-loop-carried-dep=0");
    checkTable({
        {"mode 2: every common level", Rows, 0, 1, false, dir("(= =) ")},
        {"mode 2 keeps one invariant reference against itself", Self, 0, 0, false,
         dir("(* *) ")},
    });
  }
  {
    ParsedOption Mode("-hir-dd-test-assume-no-loop-carried-dep=1",
                      "-hir-dd-test-assume-no-loop-carried-dep=0");
    checkTable({{"mode 1: the innermost loop", Rows, 0, 1, false, dir("(* =) ")}});
  }
}


} // namespace

namespace {

// The temp under test is the reduction s. Its update s.n feeds two later stores, and the test
// finds the three nodes through the names s.n, pb and pc, so these must not be renamed on one side
// only.
const char *TempIR = R"(
define void @n0(ptr noalias %A, ptr noalias %B, ptr noalias %C, ptr noalias %Out) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.n, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s.n, %loop ]
  %pa = getelementptr inbounds i32, ptr %A, i64 %i
  %x = load i32, ptr %pa
  %s.n = add i32 %s, %x
  %y = mul i32 %s.n, 3
  %pb = getelementptr inbounds i32, ptr %B, i64 %i
  store i32 %y, ptr %pb
  %z = mul i32 %s.n, 5
  %pc = getelementptr inbounds i32, ptr %C, i64 %i
  store i32 %z, ptr %pc
  %i.n = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.n, 10
  br i1 %c, label %exit, label %loop
exit:
  store i32 %s.n, ptr %Out
  ret void
}
)";

// Temps get their vectors from dominance and liveness: a reduction's update
// t = t + x, later reads of t, and two reads.
TEST(DDTestEdges, TempsFollowDominance) {
  BuiltNests B(TempIR, 1);
  ASSERT_TRUE(B.ok());
  HLInst *Update = nullptr, *Read1 = nullptr, *Read2 = nullptr;
  for (HLRegion *Reg : B.hir(0).getRegions())
    HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                           [&](HLNode *N) {
                             if (auto *H = dyn_cast<HLInst>(N)) {
                               Instruction *I = H->getLLVMInstruction();
                               StringRef Name = I->getName();
                               // A store produces no value and has no name, so the name of its
                               // pointer identifies it instead.
                               if (auto *St = dyn_cast<StoreInst>(I))
                                 Name = St->getPointerOperand()->getName();
                               if (Name == "s.n")
                                 Update = H;
                               else if (Name == "pb")
                                 Read1 = H;
                               else if (Name == "pc")
                                 Read2 = H;
                             }
                             return true;
                           });
  ASSERT_TRUE(Update && Read1 && Read2);
  RegDDRef *Write = Update->getLvalDDRef();
  ASSERT_TRUE(Write && Write->isTerminalRef());
  // The read of the temp: a self-blob operand or a blob inside one.
  auto ReadOf = [&](HLInst *H) -> DDRef * {
    // Finds the operand of H that reads the temp written by Update. The left-hand side and memory
    // references are passed over. A match is either the operand itself or a blob inside a larger
    // expression such as 3 * s.n, and both are recognised by the symbase they share with the
    // write.
    for (RegDDRef *R : H->ddrefs()) {
      if (!R || R == H->getLvalDDRef() || R->isMemRef())
        continue;
      if (R->getSymbase() == Write->getSymbase())
        return R;
      for (auto It = R->blob_begin(); It != R->blob_end(); ++It)
        if ((*It)->getSymbase() == Write->getSymbase())
          return *It;
    }
    return nullptr;
  };
  DDRef *SelfRead = ReadOf(Update), *Later1 = ReadOf(Read1), *Later2 = ReadOf(Read2);
  ASSERT_TRUE(SelfRead && Later1 && Later2);

  DDTest T(B.aa(0), *B.hir(0).getHLNodeUtilsPtr(), false);
  DirectionVector Input;
  Input.setAsInput(1, MaxLoopNestLevel);
  DirectionVectorInfo Info;
  // t = t + x with the write as source: the read of the next iteration.
  ASSERT_TRUE(T.findDependencies(Write, SelfRead, Input, Info));
  // The value written in iteration i is read as the old sum in iteration i + 1, which is the
  // forward LT edge. Within one iteration the read comes before the write, which is the backward
  // EQ edge.
  EXPECT_EQ(text(Info.ForwardDV), "(<) ");
  EXPECT_EQ(text(Info.BackwardDV), "(=) ");
  EXPECT_FALSE(Info.DominatedTempRead);
  // A dominated later read sees the value of its own iteration.
  ASSERT_TRUE(T.findDependencies(Write, Later1, Input, Info));
  EXPECT_EQ(text(Info.ForwardDV), "(=) ");
  EXPECT_EQ(text(Info.BackwardDV), "nil\n");
  EXPECT_TRUE(Info.DominatedTempRead);
  // Two reads need no edge.
  EXPECT_FALSE(T.findDependencies(Later1, Later2, Input, Info));
}

// Memory results split into the two edges as the graph builder needs them.
TEST(DDTestEdges, MemoryResultsSplit) {
  // Forward is the edge from the first to the second access and Backward the opposite one. For
  // A[i] against A[5] the directions are GE: the EQ part stays forward, and the GT part becomes LT
  // once the edge is turned around. A ForwardDistance of UnknownDistance means that the distance
  // is not compared.
  struct Case {
    const char *Name;
    NestDesc Nest;
    const char *Forward, *Backward;
    int64_t ForwardDistance;
  } Cases[] = {
      {"A[i] / A[2]: both ways", nest({6}, {access(true, {{1, 0}}), access(false, {{0, 2}})}),
       "(*) ", "(*) ", UnknownDistance},
      {"A[i] / A[0]: forward only", nest({6}, {access(true, {{1, 0}}), access(false, {{0, 0}})}),
       "(<=) ", "nil\n", UnknownDistance},
      {"A[i] / A[5]: a normalised GE", nest({6}, {access(true, {{1, 0}}), access(false, {{0, 5}})}),
       "(=) ", "(<) ", 0},
      {"A[i+2] / A[i]: distance 2 forward",
       nest({6}, {access(true, {{1, 2}}), access(false, {{1, 0}})}), "(<) ", "nil\n", 2},
      {"A[i] / A[i+2]: distance 2 backward",
       nest({6}, {access(true, {{1, 0}}), access(false, {{1, 2}})}), "nil\n", "(<) ",
       UnknownDistance},
      {"read A[0][j] before write A[i][j]: the same iteration runs the read first",
       nest({4, 4}, {access(false, {{0, 0, 0}, {0, 1, 0}}, {4}),
                     access(true, {{1, 0, 0}, {0, 1, 0}}, {4})}),
       "(= =) ", "(< =) ", 0},
      {"A[16-2j] / A[16] under an outer loop: the source is the side pinned to j = 0",
       nest({5, 5}, {access(true, {{0, -2, 16}}), access(false, {{0, 0, 16}})}), "(* <=) ",
       "(* >=) ", UnknownDistance},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    BuiltNests B(ModulePrefix + functionIR(C.Nest, "n0"), 1);
    ASSERT_TRUE(B.ok());
    std::vector<RegDDRef *> Refs = B.accesses(0, 2);
    ASSERT_TRUE(Refs[0] && Refs[1]);
    DDTest T(B.aa(0), *B.hir(0).getHLNodeUtilsPtr(), false);
    DirectionVector Input;
    Input.setAsInput(1, MaxLoopNestLevel);
    DirectionVectorInfo Info;
    ASSERT_TRUE(T.findDependencies(Refs[0], Refs[1], Input, Info));
    EXPECT_EQ(text(Info.ForwardDV), C.Forward);
    EXPECT_EQ(text(Info.BackwardDV), C.Backward);
    if (C.ForwardDistance != UnknownDistance) {
      EXPECT_EQ(Info.ForwardDist[0], C.ForwardDistance);
    }
    // Applies to rows whose only edge is a backward LT. The expected 2 is written out here and
    // belongs to the one such row, A[i] against A[i+2], so a new row of this form with another
    // distance needs its own expectation.
    if (StringRef(C.Backward) == "(<) " && StringRef(C.Forward) == "nil\n") {
      EXPECT_EQ(Info.BackwardDist[0], 2);
    }
  }
}

} // namespace

namespace {

/// Every answer of every memory and temp pair of each region of a module,
/// as text.
std::string answersOfModule(StringRef IR, unsigned &Pairs) {
  // Prepares the functions with the same pass sequence as BuiltNests, but for every function with
  // a body and without touching the throttling option. The caller has to set that option before
  // and restore it afterwards.
  zemyx_test::AnalysedModule AM(IR);
  EXPECT_TRUE(AM.ok());
  if (!AM.ok())
    return "";
  FunctionAnalysisManager &FAM = AM.fam();
  FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
  std::string Out;
  raw_string_ostream OS(Out);
  for (Function &F : AM.module()) {
    if (F.isDeclaration())
      continue;
    FunctionPassManager FPM;
    FPM.addPass(LoopSimplifyPass());
    FPM.addPass(LCSSAPass());
    FPM.addPass(HIRSSADeconstructionPass());
    FPM.run(F, FAM);
    AAResults &AA = FAM.getResult<AAManager>(F);
    HIRFramework HIR(F, FAM.getResult<DominatorTreeAnalysis>(F),
                     FAM.getResult<PostDominatorTreeAnalysis>(F), FAM.getResult<LoopAnalysis>(F),
                     AA, FAM.getResult<HIRRegionIdentificationAnalysis>(F),
                     FAM.getResult<HIRSCCFormationAnalysis>(F), HIRFrameworkAnalysisProvider());
    for (HLRegion *Reg : HIR.getRegions()) {
      std::vector<DDRef *> Refs;
      HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                             [&](HLNode *N) {
                               if (auto *D = dyn_cast<HLDDNode>(N))
                                 for (RegDDRef *R : D->ddrefs()) {
                                   if (!R)
                                     continue;
                                   // Collects memory references and operands that are a plain
                                   // temp, and then every blob used inside an expression. The
                                   // result is in walk order, which gives each reference a stable
                                   // number within its region.
                                   if (R->isMemRef() || R->isSelfBlob())
                                     Refs.push_back(R);
                                   for (auto It = R->blob_begin(); It != R->blob_end(); ++It)
                                     Refs.push_back(*It);
                                 }
                               return true;
                             });
      DDTest T(AA, *HIR.getHLNodeUtilsPtr(), false);
      DirectionVector Input;
      Input.setAsInput(1, MaxLoopNestLevel);
      // Starts at A, so each unordered pair is asked once and every reference is also asked
      // against itself.
      for (size_t A = 0; A < Refs.size(); ++A)
        for (size_t B = A; B < Refs.size(); ++B) {
          // References with different symbases cannot touch the same storage as far as the
          // framework is concerned, and those at or below GenericRvalSymbase are plain values.
          // Neither kind is asked or counted.
          if (Refs[A]->getSymbase() != Refs[B]->getSymbase() ||
              Refs[A]->getSymbase() <= GenericRvalSymbase)
            continue;
          ++Pairs;
          DirectionVectorInfo Info;
          // The line starts with the function and the two positions in walk order, which do not
          // depend on addresses. Two runs can therefore be compared as plain text.
          OS << F.getName() << " " << A << ":" << B << " ";
          if (!T.findDependencies(Refs[A], Refs[B], Input, Info)) {
            OS << "none\n";
            continue;
          }
          Info.ForwardDV.print(OS);
          Info.ForwardDist.print(OS);
          Info.BackwardDV.print(OS);
          Info.BackwardDist.print(OS);
          OS << Info.DominatedTempRead << "\n";
        }
    }
  }
  return Out;
}

// The loop-nest kernels: every pair of each region through the graph
// builder's entry, twice, with the same answers.
TEST(DDTestKernels, EveryPairOfTheLoopNestKernels) {
  SmallString<256> Path(ZEMYX_LOOPOPT_KERNELS_DIR);
  Path += "/loopnests.ll";
  auto Buffer = MemoryBuffer::getFile(Path);
  ASSERT_TRUE(bool(Buffer));
  auto &Opts = cl::getRegisteredOptions();
  auto *Throttle = static_cast<cl::opt<bool> *>(Opts.lookup("hir-cost-model-throttling"));
  ASSERT_TRUE(Throttle);
  bool Old = Throttle->getValue();
  // Set and restored by hand around both runs. No assertion stands between the two calls, so an
  // early return cannot leave the option changed.
  Throttle->setValue(false);
  unsigned Pairs = 0, Again = 0;
  std::string First = answersOfModule((*Buffer)->getBuffer(), Pairs);
  std::string Second = answersOfModule((*Buffer)->getBuffer(), Again);
  Throttle->setValue(Old);
  // No reference answers are stored. The test shows that all pairs can be processed and that a
  // second, freshly built module gives the same text, which a dependence on pointer order or
  // leftover state would break.
  EXPECT_EQ(First, Second);
  EXPECT_EQ(Pairs, Again);
  EXPECT_GT(Pairs, 100u);
}

} // namespace

namespace {

TEST(DDTestTypes, SplitIntoForwardAndBackward) {
  // The small nest serves only to construct a DDTest; the vectors under test are made up.
  BuiltNests B(ModulePrefix + functionIR(nest({2}, {access(true, {{1, 0}})}), "n0"),
               1);
  ASSERT_TRUE(B.ok());
  DDTest T(B.aa(0), *B.hir(0).getHLNodeUtilsPtr(), false);
  // The backward vector is the reversed input, and the first level that allows both orders is
  // shared out between the two edges. For (<= *) the forward edge keeps (<= *). The backward one
  // would be (>= *), and since it may not start with GT, EQ remains at level 1 and level 2 becomes
  // the LE of (= <=).
  struct Case {
    DirectionVector In, Fwd, Bwd;
  } Cases[] = {
      {dv({ALL}), dv({ALL}), dv({ALL})},
      {dv({LE}), dv({LE}), dv({EQ})},
      {dv({GE}), dv({EQ}), dv({LE})},
      {dv({NE}), dv({LT}), dv({LT})},
      {dv({EQ, ALL, LT}), dv({EQ, ALL, LT}), dv({EQ, ALL, GT})},
      {dv({LE, ALL}), dv({LE, ALL}), dv({EQ, LE})},
      {dv({GE, ALL}), dv({EQ, LE}), dv({LE, ALL})},
      {dv({LT, GT}), dv({LT, GT}), dv({GT, LT})}, // no split level
  };
  for (const Case &C : Cases) {
    // The forward vector starts as a copy of the input and is changed in place. The backward one
    // must already have the full length, so it is filled with NONE first.
    DirectionVector Fwd = C.In, Bwd(C.In.size(), NONE);
    T.splitDVForForwardBackwardEdge(Fwd, Bwd, C.In.size());
    EXPECT_EQ(text(Fwd), text(C.Fwd)) << text(C.In);
    EXPECT_EQ(text(Bwd), text(C.Bwd)) << text(C.In);
  }
}

} // namespace

//===----------------------------------------------------------------------===//
// The expression toolkit.
//===----------------------------------------------------------------------===//

namespace {

using Int128 = __int128;

// Loops i (level 1) and, inside it, the siblings j and k (level 2).
const char *ToolkitIR = R"(
define void @n0(ptr noalias %A, ptr noalias %Out, i64 %n, i64 %m, i32 %w) {
entry:
  br label %l0
l0:
  %i = phi i64 [ 0, %entry ], [ %i.n, %l0.latch ]
  br label %l1
l1:
  %j = phi i64 [ 0, %l0 ], [ %j.n, %l1 ]
  %s0 = add nsw i64 %i, %j
  %p0 = getelementptr inbounds i32, ptr %A, i64 %s0
  store i32 1, ptr %p0
  %j.n = add nuw nsw i64 %j, 1
  %j.c = icmp eq i64 %j.n, 100
  br i1 %j.c, label %l2.pre, label %l1
l2.pre:
  br label %l2
l2:
  %k = phi i64 [ 0, %l2.pre ], [ %k.n, %l2 ]
  %p1 = getelementptr inbounds i32, ptr %A, i64 %k
  %v = load i32, ptr %p1
  store i32 %v, ptr %Out
  %k.n = add nuw nsw i64 %k, 1
  %k.c = icmp eq i64 %k.n, 100
  br i1 %k.c, label %l0.latch, label %l2
l0.latch:
  %i.n = add nuw nsw i64 %i, 1
  %i.c = icmp eq i64 %i.n, 100
  br i1 %i.c, label %exit, label %l0
exit:
  ret void
}

; One loop of two iterations.
define void @n1(ptr noalias %A) {
entry:
  br label %l0
l0:
  %i = phi i64 [ 0, %entry ], [ %i.n, %l0 ]
  %p0 = getelementptr inbounds i32, ptr %A, i64 %i
  store i32 1, ptr %p0
  %i.n = add nuw nsw i64 %i, 1
  %i.c = icmp eq i64 %i.n, 2
  br i1 %i.c, label %exit, label %l0
exit:
  ret void
}
)";

// Gives the tests a tester, the blobs n, m and the variants of w, and helpers that build
// expressions and print them as text. Each test still has to call establishNestingLevels itself,
// because loops, bounds and level numbers depend on the pair it chooses.
class DDTestToolkit : public ::testing::Test {
protected:
  void SetUp() override {
    // Function 0 supplies the references and blobs used by all tests. Function 1, a loop of two
    // iterations, is needed only where a short loop bound decides the result.
    B = std::make_unique<BuiltNests>(ToolkitIR, 2);
    ASSERT_TRUE(B->ok());
    Refs = B->accesses(0, 2);
    ASSERT_TRUE(Refs[0] && Refs[1]);
    ASSERT_EQ(Refs[0]->getHLDDNode()->getParentRegion(),
              Refs[1]->getHLDDNode()->getParentRegion());
    T = std::make_unique<DDTest>(B->aa(0), *B->hir(0).getHLNodeUtilsPtr(), false);
    Function &F = B->hir(0).getFunction();
    ScalarEvolution &SE = B->hir(0).getSE();
    BlobUtils &BU = Refs[0]->getBlobUtils();
    // The argument numbers follow the signature of n0: 2 and 3 are the 64-bit n and m, and 4 is
    // the 32-bit w. The extensions of w are blobs of their own, so that sext(w) and zext(w) can be
    // told apart.
    NBlob = BU.findOrInsertBlob(SE.getSCEV(F.getArg(2)));
    MBlob = BU.findOrInsertBlob(SE.getSCEV(F.getArg(3)));
    const SCEV *W = SE.getSCEV(F.getArg(4));
    WBlob = BU.findOrInsertBlob(W);
    SExtW = BU.findOrInsertBlob(SE.getSignExtendExpr(W, Type::getInt64Ty(F.getContext())));
    ZExtW = BU.findOrInsertBlob(SE.getZeroExtendExpr(W, Type::getInt64Ty(F.getContext())));
    I64 = Type::getInt64Ty(F.getContext());
    I32 = Type::getInt32Ty(F.getContext());
  }
  // The expressions are released through utilities that belong to the framework, so this has to
  // happen while B is alive. The tester refers to the alias results and node utilities of B and
  // therefore goes before it as well.
  void TearDown() override {
    for (CanonExpr *CE : Made)
      CE->getCanonExprUtils().destroy(CE);
    T.reset();
    B.reset();
  }
  /// C + sum of (level, coefficient) IV terms + sum of (blob, coefficient).
  CanonExpr *expr(int64_t C, std::vector<std::pair<unsigned, int64_t>> IVs,
                  std::vector<std::pair<unsigned, int64_t>> Blobs = {}) {
    // Every expression is recorded in Made and freed in TearDown. A test may thus use it inline
    // and must not destroy it itself.
    CanonExpr *CE = Refs[0]->getCanonExprUtils().createCanonExpr(I64, 0, C);
    for (auto [L, K] : IVs)
      CE->addIV(L, 0, K);
    for (auto [Blob, K] : Blobs)
      CE->addBlob(Blob, K);
    Made.push_back(CE);
    return CE;
  }
  /// "C + K*iL + K*iL*blob + K*blob", blobs named n, m or by their SCEV.
  std::string str(const CanonExpr *CE) {
    // Prints a null result as text, so that an expected failure is compared like any other answer.
    // Types and denominators are not shown, and tests that care about them must check them
    // separately.
    if (!CE)
      return "null";
    BlobUtils &BU = Refs[0]->getBlobUtils();
    auto Blob = [&](unsigned Index) -> std::string {
      if (Index == NBlob)
        return "n";
      if (Index == MBlob)
        return "m";
      if (Index == WBlob)
        return "w";
      if (Index == SExtW)
        return "sext(w)";
      if (Index == ZExtW)
        return "zext(w)";
      std::string S;
      raw_string_ostream OS(S);
      OS << "(" << *BU.getBlob(Index) << ")";
      return S;
    };
    std::string S = std::to_string(CE->getConstant());
    for (unsigned L = 1; L <= MaxLoopNestLevel; ++L)
      if (int64_t K = CE->getIVConstCoeff(L))
        S += " + " + std::to_string(K) + "*i" + std::to_string(L) +
             (CE->hasIVBlobCoeff(L) ? "*" + Blob(CE->getIVBlobCoeff(L)) : "");
    for (auto It = CE->blob_begin(); It != CE->blob_end(); ++It)
      S += " + " + std::to_string(It->Coeff) + "*" + Blob(It->BlobIndex);
    return S;
  }

  std::unique_ptr<BuiltNests> B;
  std::vector<RegDDRef *> Refs;
  std::unique_ptr<DDTest> T;
  std::vector<CanonExpr *> Made;
  unsigned NBlob = 0, MBlob = 0, WBlob = 0, SExtW = 0, ZExtW = 0;
  Type *I64 = nullptr, *I32 = nullptr;
};

TEST_F(DDTestToolkit, ProductsMaximaAndPredicates) {
  // Chooses the pair whose loops give the induction variables their bounds. Here both sides are
  // the reference inside the j loop, so levels 1 and 2 are common and both run from 0 to 99.
  T->establishNestingLevels(Refs[0], Refs[0]);
  // (1 + m) * (3 + 2n) = 3 + 2n + 3m + 2nm. The product n*m cannot be a sum of existing blobs and
  // becomes a new one.
  CanonExpr *TwoNPlus3 = expr(3, {}, {{NBlob, 2}});
  EXPECT_EQ(str(T->getMulExpr(expr(1, {}, {{MBlob, 1}}), TwoNPlus3, true)),
            "3 + 2*n + 3*m + 2*((%n * %m))");
  // IV terms are multiplied too; their coefficient becomes one blob.
  EXPECT_EQ(str(T->getMulExpr(expr(1, {{1, 1}}), TwoNPlus3, true)),
            "3 + 1*i1*((3 + (2 * %n))) + 2*n");
  // With the flag off a product that needs a new blob is refused, whereas multiplying by the plain
  // constant -3 below works either way: (1 + 2i) * -3 = -3 - 6i.
  EXPECT_EQ(str(T->getMulExpr(expr(1, {{1, 1}}), TwoNPlus3, false)), "null");
  EXPECT_EQ(str(T->getMulExpr(expr(1, {{1, 1}}), expr(0, {{2, 1}}, {{NBlob, 1}}), true)), "null")
      << "no factor is a single blob free of IVs";
  EXPECT_EQ(str(T->getMulExpr(expr(1, {{1, 2}}), expr(-3, {}), false)), "-3 + -6*i1");
  EXPECT_EQ(str(T->getMulExpr(expr(1, {{1, 2}}), expr(INT64_MAX, {}), false)), "null")
      << "an overflowing product";

  CanonExpr *N = expr(0, {}, {{NBlob, 1}}), *NPlus2 = expr(2, {}, {{NBlob, 1}});
  // The comparison works because both differ by the constant 2, and the result is one of the
  // operands itself, not a copy. For n against m no order is known and the answer is null.
  EXPECT_EQ(T->getSMaxExpr(NPlus2, N), NPlus2);
  EXPECT_EQ(T->getSMaxExpr(N, NPlus2), NPlus2);
  EXPECT_EQ(T->getSMinExpr(NPlus2, N), N);
  EXPECT_EQ(T->getSMaxExpr(N, expr(0, {}, {{MBlob, 1}})), nullptr);

  EXPECT_TRUE(T->isKnownPredicate(CmpInst::ICMP_SGT, expr(1, {}, {{NBlob, 1}}), N));
  EXPECT_TRUE(T->isKnownPredicate(CmpInst::ICMP_NE, expr(1, {}, {{NBlob, 1}}), N));
  EXPECT_TRUE(T->isKnownPredicate(CmpInst::ICMP_EQ, expr(0, {}, {{NBlob, 1}}), N));
  EXPECT_FALSE(T->isKnownPredicate(CmpInst::ICMP_SGT, N, expr(0, {}, {{MBlob, 1}})));
  EXPECT_TRUE(T->isKnownPredicate(CmpInst::ICMP_SLT, expr(3, {}), expr(4, {})));
  // i1 runs 0..99 at the reference.
  EXPECT_TRUE(T->isKnownPredicate(CmpInst::ICMP_SLE, expr(0, {{1, 1}}), expr(99, {})));
  // The last iteration has i1 = 99, so i1 <= 99 holds throughout and i1 < 99 does not. Upper
  // bounds are inclusive, which is also why a trip count of 100 shows as 99 below.
  EXPECT_FALSE(T->isKnownPredicate(CmpInst::ICMP_SLT, expr(0, {{1, 1}}), expr(99, {})));

  EXPECT_EQ(str(T->collectUpperBound(T->getSrcLoop(), true)), "99");
  EXPECT_EQ(str(T->collectUpperBound(T->getSrcLoop(), false)), "99");
  EXPECT_EQ(T->collectUpperBound(nullptr, false), nullptr);
}

TEST_F(DDTestToolkit, QuotientsInvariantsCoefficientsAndLoops) {
  T->establishNestingLevels(Refs[0], Refs[0]);
  // The quotient is signed and truncated towards zero, whatever the name suggests: -7 / 2 gives
  // -3, where rounding down would give -4. Operands that are not both constants of the same type
  // give null, as does a zero divisor.
  EXPECT_EQ(str(T->getUDivExpr(expr(-7, {}), expr(2, {}))), "-3");
  EXPECT_EQ(str(T->getUDivExpr(expr(7, {}), expr(0, {}))), "null");
  EXPECT_EQ(str(T->getUDivExpr(expr(INT64_MIN, {}), expr(-1, {}))), "null")
      << "the one quotient 64 bits cannot hold";
  EXPECT_EQ(str(T->getUDivExpr(expr(7, {}, {{NBlob, 1}}), expr(2, {}))), "null");
  CanonExpr *Narrow = expr(2, {});
  Narrow->setSrcAndDestType(I32);
  EXPECT_EQ(str(T->getUDivExpr(expr(7, {}), Narrow)), "null") << "constants of two types";

  // Stands for 4 + 3*i1 - 2*m*i2 + 5*n. The invariant part drops both loop terms and keeps 5*n,
  // and the coefficient of i2 comes back as the expression -2*m and not as the bare number.
  CanonExpr *X = expr(4, {{1, 3}, {2, -2}}, {{NBlob, 5}});
  X->setIVBlobCoeff(2, MBlob);
  EXPECT_EQ(str(T->getInvariant(X)), "4 + 5*n");
  EXPECT_EQ(str(T->getCoeff(X, 1)), "3");
  EXPECT_EQ(str(T->getCoeff(X, 2)), "0 + -2*m");
  EXPECT_EQ(str(T->getCoeff(X, 3)), "0") << "no third IV";
  // The second argument counts the loop variables that are present and is not a loop level: in 1 +
  // 6*i2 the first one present is i2. Code that passes a level would read the wrong term in such
  // an expression.
  EXPECT_EQ(str(T->getCoeff(expr(1, {{2, 6}}), 1)), "6") << "counted from the first present";

  // A zero divisor gives false and not an error, and INT64_MIN by -1 gives true although its
  // quotient does not fit into 64 bits.
  EXPECT_TRUE(DDTest::isRemainderZero(expr(-12, {}), expr(4, {})));
  EXPECT_FALSE(DDTest::isRemainderZero(expr(13, {}), expr(4, {})));
  EXPECT_FALSE(DDTest::isRemainderZero(expr(13, {}), expr(0, {})));
  EXPECT_TRUE(DDTest::isRemainderZero(expr(INT64_MIN, {}), expr(-1, {})));
  EXPECT_FALSE(DDTest::isRemainderZero(expr(0, {}, {{NBlob, 4}}), expr(4, {})))
      << "a blob is no constant";
  EXPECT_EQ(str(T->getConstantfromAPInt(I64, APInt(64, -5, true))), "-5");
  EXPECT_EQ(str(T->getConstantfromAPInt(I64, APInt::getSignedMaxValue(128))), "null");
  // The positive part is max(x, 0) and the negative part min(x, 0), so -5 splits into 0 and -5.
  // For n neither can be chosen without knowing its sign, and the result is null.
  EXPECT_EQ(str(T->getPositivePart(expr(-5, {}))), "0");
  EXPECT_EQ(str(T->getNegativePart(expr(-5, {}))), "-5");
  EXPECT_EQ(str(T->getPositivePart(expr(0, {}, {{NBlob, 1}}))), "null") << "n's sign is unknown";

  const HLLoop *J = T->getSrcLoop(), *I = J->getParentLoop();
  EXPECT_EQ(DDTest::getLoop(X, J), J);
  EXPECT_EQ(DDTest::getFirstLoop(X, J), I);
  EXPECT_EQ(DDTest::getSecondLoop(X, J), J);
  EXPECT_EQ(DDTest::getLoop(expr(0, {{1, 1}}), J), I);
  EXPECT_EQ(DDTest::getSecondLoop(expr(0, {{1, 1}}), J), nullptr);
  EXPECT_EQ(DDTest::getLoop(expr(5, {}), J), nullptr);
}

TEST_F(DDTestToolkit, ExtensionsAreStrippedOnlyWhereTheyCannotMislead) {
  T->establishNestingLevels(Refs[0], Refs[0]);
  // The two flags say whether sign and zero extensions may be stripped. When nothing may be
  // stripped the argument itself comes back, which the comparisons by pointer rely on.
  const CanonExpr *S = T->stripExt(expr(4, {}, {{SExtW, 3}}), true, false);
  EXPECT_EQ(str(S), "4 + 3*w");
  EXPECT_EQ(S->getSrcType(), I32);
  CanonExpr *Z = expr(4, {}, {{ZExtW, 3}});
  EXPECT_EQ(T->stripExt(Z, true, false), Z) << "zero extension not allowed";
  EXPECT_EQ(str(T->stripExt(Z, false, true)), "4 + 3*w");
  CanonExpr *ZNeg = expr(-4, {}, {{ZExtW, 3}});
  EXPECT_EQ(T->stripExt(ZNeg, false, true), ZNeg) << "a zero extension with a negative constant";
  CanonExpr *Wide = expr(int64_t(1) << 40, {}, {{SExtW, 1}});
  EXPECT_EQ(T->stripExt(Wide, true, true), Wide) << "the constant does not fit the narrow type";
  CanonExpr *WithIV = expr(0, {{1, 1}}, {{SExtW, 1}});
  EXPECT_EQ(T->stripExt(WithIV, true, true), WithIV);

  // sext(w) computed in i32 then extended: the extension folds into the blob.
  CanonExpr *Cast = Refs[0]->getCanonExprUtils().createExtCanonExpr(I32, I64, true);
  Made.push_back(Cast);
  Cast->addBlob(WBlob, 1);
  EXPECT_EQ(str(T->addExt(Cast)), "0 + 1*sext(w)");
  Cast->setBlobCoeff(WBlob, 2);
  EXPECT_EQ(T->addExt(Cast), Cast) << "2 w may wrap in i32";
  EXPECT_EQ(T->addExt(expr(0, {}, {{NBlob, 1}}))->numBlobs(), 1u);

  // Stripping turns both sides into w, which is sound for one direction only. If w is negative,
  // zext(w) is far above sext(w), so zext(w) + 1 > sext(w) holds for every w. The opposite claim
  // zext(w) < sext(w) + 1 fails for w = -1, where it reads 4294967295 < 0.
  struct Case {
    CmpInst::Predicate P;
    CanonExpr *X, *Y;
    bool Known;
    const char *Why;
  } Cases[] = {
      {CmpInst::ICMP_SGT, expr(1, {}, {{SExtW, 1}}), expr(0, {}, {{SExtW, 1}}), true,
       "sext(w) + 1 > sext(w): the difference is 1"},
      {CmpInst::ICMP_SGT, expr(1, {}, {{ZExtW, 1}}), expr(0, {}, {{SExtW, 1}}), true,
       "zext(w) + 1 > sext(w): both stripped, the larger side of a zero extension"},
      {CmpInst::ICMP_SLT, expr(0, {}, {{SExtW, 1}}), expr(1, {}, {{ZExtW, 1}}), true,
       "sext(w) < zext(w) + 1"},
      {CmpInst::ICMP_SLT, expr(0, {}, {{ZExtW, 1}}), expr(1, {}, {{SExtW, 1}}), false,
       "zext(w) < sext(w) + 1 fails for negative w"},
      {CmpInst::ICMP_SGE, expr(0, {}, {{SExtW, 1}}), expr(0, {}), false,
       "nothing is known of w's sign"},
      {CmpInst::ICMP_EQ, expr(0, {}, {{ZExtW, 1}}), expr(0, {}, {{SExtW, 1}}), false,
       "equality never strips"},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(T->isKnownPredicate(C.P, C.X, C.Y), C.Known) << C.Why;
  // Constants of two types compare by their values after the casts.
  CanonExpr *MinusOne = Refs[0]->getCanonExprUtils().createExtCanonExpr(I32, I64, false);
  Made.push_back(MinusOne);
  MinusOne->setConstant(-1);
  EXPECT_TRUE(T->isKnownPredicate(CmpInst::ICMP_SGT, MinusOne, expr(0, {})))
      << "zext of the i32 -1 is 4294967295";
  EXPECT_FALSE(T->isKnownPredicate(CmpInst::ICMP_SLT, MinusOne, expr(0, {})));
}

TEST_F(DDTestToolkit, ConstraintsPropagateIntoSubscriptPairs) {
  using C = DDTest::Constraint;
  T->establishNestingLevels(Refs[0], Refs[0]);
  const HLLoop *Inner = T->getSrcLoop(); // level 2
  // Describes A*x + B*y = Value, where x is the iteration of the source and y that of the
  // destination in the associated loop.
  auto LineOf = [&](int64_t A, int64_t B, int64_t Value) {
    C X;
    X.Kind = C::Line;
    X.A = expr(A, {});
    X.B = expr(B, {});
    X.C = expr(Value, {});
    X.AssociatedLoop = Inner;
    return X;
  };
  struct Case {
    const char *Name;
    C Constraint;
    CanonExpr *Src, *Dst;
    bool Changed;
    const char *NewSrc, *NewDst;
    bool Consistent;
  };
  C Distance2;
  Distance2.setDistance(expr(2, {}), Inner, *T);
  C Huge;
  Huge.setDistance(expr(INT64_MAX, {}), Inner, *T);
  C Point;
  Point.Kind = C::Point;
  Point.A = expr(2, {});
  Point.B = expr(3, {});
  Point.AssociatedLoop = Inner;
  // For y = x + 2 the source 3*i1 + x becomes 3*i1 + y - 2, and y moves to the other side, which
  // leaves -2 + 3*i1 against 5 + y. For 2x - 3y = 5 and a source of 1 + x both sides are doubled:
  // 2 + 2x = 7 + 3y, so 3y is taken from the doubled destination. Consistent turns false when the
  // loop's variable remains in the pair.
  Case Cases[] = {
      {"y = x + 2: x leaves the source, -x joins the destination", Distance2,
       expr(0, {{1, 3}, {2, 1}}), expr(5, {{2, 2}}), true, "-2 + 3*i1", "5 + 1*i2", false},
      {"y = x + 2 with no x in the source", Distance2, expr(0, {{1, 1}}), expr(0, {{2, 1}}),
       false, "0 + 1*i1", "0 + 1*i2", true},
      {"a product beyond 64 bits changes nothing", Huge, expr(0, {{2, 2}}), expr(0, {{2, 2}}),
       false, "0 + 2*i2", "0 + 2*i2", true},
      {"0x + 2y = 6: y = 3", LineOf(0, 2, 6), expr(0, {{1, 1}}), expr(1, {{2, 4}}), true,
       "-12 + 1*i1", "1", true},
      {"3x + 0y = 9: x = 3", LineOf(3, 0, 9), expr(1, {{2, 2}}), expr(0, {{2, 1}}), true, "7",
       "0 + 1*i2", false},
      {"2x + 2y = 8: x = 4 - y", LineOf(2, 2, 8), expr(0, {{2, 3}}), expr(0, {{1, 1}}), true,
       "12", "0 + 1*i1 + 3*i2", false},
      {"2x - 3y = 5: both sides times 2, x eliminated", LineOf(2, -3, 5), expr(1, {{2, 1}}),
       expr(0, {{1, 1}}), true, "7", "0 + 2*i1 + -3*i2", false},
      {"the point (2, 3)", Point, expr(0, {{1, 1}, {2, 2}}), expr(0, {{2, 5}}), true,
       "-11 + 1*i1", "0", true},
  };
  for (Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    const CanonExpr *Src = K.Src, *Dst = K.Dst;
    bool Consistent = true;
    SmallBitVector Loops(4);
    Loops.set(2);
    // Constraints and Loops are indexed by level, so entry 0 is unused. All entries except the one
    // under test are set to Any, which places no restriction on its loop.
    SmallVector<C, 4> Constraints(4);
    for (C &X : Constraints)
      X.Kind = C::Any;
    Constraints[2] = K.Constraint;
    EXPECT_EQ(T->propagate(Src, Dst, Loops, Constraints, Consistent), K.Changed);
    EXPECT_EQ(str(Src), K.NewSrc);
    EXPECT_EQ(str(Dst), K.NewDst);
    EXPECT_EQ(Consistent, K.Consistent);
    // When nothing can be substituted the original expressions must come back, not equal copies.
    // This includes the case where the product overflows half-way.
    if (!K.Changed) {
      EXPECT_EQ(Src, K.Src);
      EXPECT_EQ(Dst, K.Dst);
    }
  }
}

TEST_F(DDTestToolkit, PairsAreClassifiedByTheirLoops) {
  SmallBitVector Loops;
  // Both in the j loop: levels 1 and 2 are common.
  T->establishNestingLevels(Refs[0], Refs[0]);
  EXPECT_EQ(T->classifyPair(expr(0, {{1, 1}, {2, 1}}), nullptr, expr(0, {{1, 1}}), nullptr, Loops),
            Subscript::MIV);
  // The class depends on loop variables only. The symbolic n does not vary in the loops, so a
  // constant against n still counts as a pair without an index variable.
  EXPECT_EQ(T->classifyPair(expr(5, {}), nullptr, expr(0, {}, {{NBlob, 1}}), nullptr, Loops),
            Subscript::ZIV);
  EXPECT_EQ(T->classifyPair(expr(0, {{2, 1}}), nullptr, expr(3, {{2, 1}}), nullptr, Loops),
            Subscript::SIV);
  // A division makes the subscript unusable for the linear tests, even though the other side of
  // the pair is plain.
  CanonExpr *Halved = expr(0, {{2, 1}});
  Halved->setDenominator(2);
  EXPECT_EQ(T->classifyPair(Halved, nullptr, expr(0, {{2, 1}}), nullptr, Loops),
            Subscript::NonLinear);
  // j against k of the sibling loop: k is level 3 of the pair.
  T->establishNestingLevels(Refs[0], Refs[1]);
  // Both expressions name level 2 of their own nest, but the loops differ. The destination's loop
  // is renumbered to 3, so the set of loops has bits 2 and 3 and the pair is not mistaken for one
  // with a single common loop.
  EXPECT_EQ(T->classifyPair(expr(0, {{2, 1}}), nullptr, expr(0, {{2, 1}}), nullptr, Loops),
            Subscript::RDIV);
  EXPECT_TRUE(Loops.test(2) && Loops.test(3));
}

TEST_F(DDTestToolkit, ConstraintsIntersectAndNarrow) {
  using C = DDTest::Constraint;
  T->establishNestingLevels(Refs[0], Refs[0]);
  const HLLoop *Inner = T->getSrcLoop(); // bound 99
  auto Distance = [&](int64_t D) {
    C X;
    X.setDistance(expr(D, {}), Inner, *T);
    return X;
  };
  auto LineOf = [&](int64_t A, int64_t B, int64_t Value, const HLLoop *Loop) {
    C X;
    X.Kind = C::Line;
    X.A = expr(A, {});
    X.B = expr(B, {});
    X.C = expr(Value, {});
    X.AssociatedLoop = Loop;
    return X;
  };
  C X = Distance(2), Y = Distance(3);
  // The return value tells whether the first constraint changed, not whether it is satisfiable.
  // Two different distances contradict each other and leave it Empty, and two equal ones leave it
  // as it was.
  EXPECT_TRUE(T->intersectConstraints(&X, &Y));
  EXPECT_EQ(X.Kind, C::Empty);
  X = Distance(2);
  Y = Distance(2);
  EXPECT_FALSE(T->intersectConstraints(&X, &Y));
  EXPECT_EQ(X.Kind, C::Distance);
  C Anything;
  Anything.Kind = C::Any;
  EXPECT_TRUE(T->intersectConstraints(&Anything, &Y));
  EXPECT_EQ(Anything.Kind, C::Distance);

  // x + y = 4 and x - y = 0 meet at (2, 2), inside a loop bounded by 99.
  X = LineOf(1, 1, 4, Inner);
  // Adding the equations gives 2x = 4, so both iterations are 2. Y is the second operand and is
  // used again below as the same line.
  Y = LineOf(1, -1, 0, Inner);
  ASSERT_TRUE(T->intersectConstraints(&X, &Y));
  ASSERT_EQ(X.Kind, C::Point);
  EXPECT_EQ(str(X.A) + " " + str(X.B), "2 2");
  // The same lines about a loop of two iterations (bound 1): outside it.
  {
    // In the loop of two iterations the bound is 1, so the same intersection point (2, 2) lies
    // outside the iteration space and the result must be Empty and not a Point.
    std::vector<RegDDRef *> Short = B->accesses(1, 1);
    ASSERT_TRUE(Short[0]);
    DDTest T1(B->aa(1), *B->hir(1).getHLNodeUtilsPtr(), false);
    T1.establishNestingLevels(Short[0], Short[0]);
    const HLLoop *Two = T1.getSrcLoop();
    ASSERT_TRUE(Two);
    EXPECT_EQ(str(T1.collectUpperBound(Two, true)), "1");
    C Near = LineOf(1, 1, 4, Two), Across = LineOf(1, -1, 0, Two);
    EXPECT_TRUE(T1.intersectConstraints(&Near, &Across));
    EXPECT_EQ(Near.Kind, C::Empty);
  }
  // 2x + 2y = 3 and x - y = 0: no integer point.
  X = LineOf(2, 2, 3, Inner);
  // With x = y the first line reads 4x = 3, which has no whole solution, so the lines cross but no
  // pair of iterations does.
  EXPECT_TRUE(T->intersectConstraints(&X, &Y));
  EXPECT_EQ(X.Kind, C::Empty);
  // Parallel lines x + y = 4 and x + y = 5.
  X = LineOf(1, 1, 4, Inner);
  C Z = LineOf(1, 1, 5, Inner);
  EXPECT_TRUE(T->intersectConstraints(&X, &Z));
  EXPECT_EQ(X.Kind, C::Empty);

  // A point gives the source and destination iterations directly, so comparing them gives the
  // direction: (1, 3) means that the source runs first, which is LT.
  struct Case {
    int64_t X, Y;
    DVKind Expected;
  } Points[] = {{1, 3, LT}, {2, 2, EQ}, {3, 1, GT}};
  for (const Case &P : Points) {
    C Pt;
    Pt.Kind = C::Point;
    Pt.A = expr(P.X, {});
    Pt.B = expr(P.Y, {});
    Dependences::DVEntry E;
    T->updateDirection(E, Pt);
    EXPECT_EQ(E.Direction, P.Expected) << P.X << ", " << P.Y;
    EXPECT_EQ(E.Scalar, 0u);
  }
  Dependences::DVEntry E;
  // A distance sets both fields of the entry: -2 gives GT and is itself kept as the constant
  // distance.
  T->updateDirection(E, Distance(-2));
  EXPECT_EQ(E.Direction, GT);
  int64_t D = 0;
  ASSERT_TRUE(E.Distance && E.Distance->isIntConstant(&D));
  EXPECT_EQ(D, -2);
}

// Floor and ceiling differ from plain division only when there is a remainder, and the sign
// decides which way: -7 / 2 truncates to -3, which is the ceiling, while the floor is -4. A zero
// divisor and INT64_MIN / -1 have no result, and the output is then not looked at.
TEST(DDTestTypes, RoundedQuotients) {
  struct Case {
    int64_t A, B;
    bool Defined;
    int64_t Floor, Ceiling;
  } Cases[] = {
      {7, 2, true, 3, 4},          {-7, 2, true, -4, -3},       {7, -2, true, -4, -3},
      {-7, -2, true, 3, 4},        {6, 3, true, 2, 2},          {-6, 3, true, -2, -2},
      {0, 5, true, 0, 0},          {INT64_MIN, 2, true, INT64_MIN / 2, INT64_MIN / 2},
      {INT64_MIN, -1, false, 0, 0}, {5, 0, false, 0, 0},
      {INT64_MAX, -2, true, INT64_MAX / -2 - 1, INT64_MAX / -2},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::to_string(C.A) + " / " + std::to_string(C.B));
    APInt A(64, C.A, true), B(64, C.B, true), F(64, 0), Ce(64, 0);
    EXPECT_EQ(DDTest::floorOfQuotient(A, B, F), C.Defined);
    EXPECT_EQ(DDTest::ceilingOfQuotient(A, B, Ce), C.Defined);
    if (C.Defined) {
      EXPECT_EQ(F.getSExtValue(), C.Floor);
      EXPECT_EQ(Ce.getSExtValue(), C.Ceiling);
    }
  }
  APInt Minus(64, -3, true), Plus(64, 2, true);
  EXPECT_EQ(DDTest::maxAPInt(Minus, Plus).getSExtValue(), 2) << "compared as signed values";
  EXPECT_EQ(DDTest::minAPInt(Minus, Plus).getSExtValue(), -3);
}

// findGCD returns true when A*X - B*Y = Delta has no whole solution. For 6, 4 and 2 the gcd 2
// divides 2, and for Delta 3 it does not. With both operands INT64_MIN the gcd 2^63 does not fit
// into a signed 64-bit value, so the answer is "not disproved" with G = 0.
TEST(DDTestTypes, ExtendedEuclid) {
  struct Case {
    int64_t A, B, Delta;
    bool NoSolution;
    int64_t G;
  } Cases[] = {
      {6, 4, 2, false, 2}, {6, 4, 3, true, 2},   {-6, 4, 2, false, 2}, {3, 0, 9, false, 3},
      {0, 5, 4, true, 5},  {0, 0, 0, false, 0},  {INT64_MIN, 2, 1, true, 2},
      {INT64_MIN, INT64_MIN, 5, false, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::to_string(C.A) + " " + std::to_string(C.B) + " " + std::to_string(C.Delta));
    APInt G(64, 0), X(64, 0), Y(64, 0);
    EXPECT_EQ(DDTest::findGCD(64, APInt(64, C.A, true), APInt(64, C.B, true),
                              APInt(64, C.Delta, true), G, X, Y),
              C.NoSolution);
    EXPECT_EQ(G.getSExtValue(), C.G);
    if (!C.NoSolution && C.G != 0) {
      // Puts X and Y back into the equation. The products are formed in 128 bits so that a large
      // coefficient cannot wrap and hide a wrong solution.
      EXPECT_EQ(Int128(C.A) * X.getSExtValue() - Int128(C.B) * Y.getSExtValue(), Int128(C.Delta));
    }
  }
}

} // namespace
