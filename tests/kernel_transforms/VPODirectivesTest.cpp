// The directive vocabulary, the queries on directive calls, the bundle
// editors and the small IR helpers the region model shares.

#include "IRFixtures.h"

#include "LoopOptLimiter.h"
#include "Utils/ClauseSpecifier.h"
#include "Utils/Directives.h"
#include "Utils/GeneralUtils.h"
#include "Utils/IntrinsicUtils.h"
#include "Utils/VPOAnalysisUtils.h"
#include "Utils/VPOUtils.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/DiagnosticPrinter.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/TargetParser/Triple.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;
using VAU = VPOAnalysisUtils;

namespace {

// The IR parser wants functions declared before a module is valid, so these two go in front of
// each test body. The entry call yields the token that the matching exit call takes, and that use
// ties the two together.
const char *const DirectiveDecls = "declare token @llvm.directive.region.entry()\n"
                                   "declare void @llvm.directive.region.exit(token)\n";

// The module refers to `C`, so the context must outlive it; the tests declare the context first
// for that reason. The result is null when the text does not parse.
std::unique_ptr<Module> parseWithDirectives(LLVMContext &C, StringRef Body) {
  return parseIR(C, std::string(X86Layout) + DirectiveDecls + Body.str());
}

/// The instruction named `Name` in `F`.
Instruction *named(Function &F, StringRef Name) {
  for (Instruction &I : instructions(F))
    if (I.getName() == Name)
      return &I;
  // Records the failure here and returns null, so a misspelled name is reported by its text.
  // Callers that go on to use the pointer rely on the name being there.
  ADD_FAILURE() << "no instruction " << Name.str();
  return nullptr;
}

// The cast requires that the name exists and belongs to a call.
CallInst *namedCall(Function &F, StringRef Name) { return cast<CallInst>(named(F, Name)); }

// Keeps the order of the bundles, which matters: the first one is taken as the directive and those
// after it as its clauses.
std::vector<std::string> bundleTags(const CallInst *CI) {
  std::vector<std::string> Tags;
  for (unsigned B = 0; B < CI->getNumOperandBundles(); ++B)
    Tags.push_back(CI->getOperandBundleAt(B).getTagName().str());
  return Tags;
}

// ---------------------------------------------------------------- tables

TEST(DirectiveTables, StringsAreSortedAndIdsRoundTrip) {
  // Strictly ascending order also rules out duplicates. The first string has no predecessor, so
  // the inner loop starts at 1.
  for (ArrayRef<StringRef> Strings : {Directives::DirectiveStrings(), Directives::ClauseStrings()})
    for (size_t I = 1; I < Strings.size(); ++I)
      EXPECT_LT(Strings[I - 1].compare(Strings[I]), 0) << Strings[I].str();
  // Pins the table sizes. Ids are positions in these tables, so an added string shifts the ids
  // after it and the numbers used throughout these tests.
  EXPECT_EQ(Directives::DirectiveStrings().size(), 101u);
  EXPECT_EQ(Directives::ClauseStrings().size(), 163u);
  // Each id must come back from its own string, which holds only if no two ids share a string.
  for (int Id = 0; Id < DIRECTIVE_COUNT; ++Id)
    EXPECT_EQ(VAU::getDirectiveID(VAU::getDirectiveString(Id)), Id);
  for (int Id = 0; Id < CLAUSE_COUNT; ++Id)
    EXPECT_EQ(VAU::getClauseID(VAU::getClauseString(Id)), Id);
  // Spot ids from the numbering.
  EXPECT_EQ(VAU::getDirectiveID("DIR.OMP.SIMD"), 68);
  EXPECT_EQ(VAU::getDirectiveID("DIR.PRAGMA.BLOCK_LOOP"), 87);
  EXPECT_EQ(VAU::getDirectiveID("DIR.VPO.AUTO.VEC"), 95);
  EXPECT_EQ(VAU::getClauseID("QUAL.EXT.DO.CONCURRENT"), 0);
  EXPECT_EQ(VAU::getClauseID("QUAL.OMP.PRIVATE"), 118);
  // The last of the 163 clause ids.
  EXPECT_EQ(VAU::getClauseID("QUAL.PRAGMA.ARRAY"), 162);
}

TEST(DirectiveTables, UnknownLookupsGiveNothingAndAddNothing) {
  // The local hides the class of the same name in ordinary lookup, but a name in front of `::` is
  // looked up as a type or namespace, so the qualified calls in this test still reach the class.
  const size_t Directives = Directives::DirectiveIDs().size();
  const size_t Clauses = Directives::ClauseIDs().size();
  // Two rounds, so that an entry added by a failed lookup in the first would be found by the
  // second and change its answer.
  for (int Round = 0; Round < 2; ++Round) {
    EXPECT_EQ(VAU::getDirectiveString(200), "");
    EXPECT_EQ(VAU::getClauseString(-5), "");
    // 101 and 163 are the first ids past the end of their tables.
    EXPECT_EQ(IntrinsicUtils::getDirectiveString(101), "");
    EXPECT_EQ(IntrinsicUtils::getClauseString(163), "");
    EXPECT_EQ(VAU::getDirectiveID("DIR.OMP.NOTHING"), -1);
    EXPECT_EQ(VAU::getClauseID("QUAL.OMP.NOTHING"), -1);
    EXPECT_FALSE(VAU::isOpenMPDirective(StringRef("DIR.OMP.SIMD.1")));
  }
  // A lookup through a map's subscript operator would have inserted the unknown names; equal sizes
  // show that this does not happen.
  EXPECT_EQ(Directives::DirectiveIDs().size(), Directives);
  EXPECT_EQ(Directives::ClauseIDs().size(), Clauses);
  // Clause lookups cut at the first colon; directive lookups do not.
  EXPECT_EQ(VAU::getClauseID("QUAL.OMP.PRIVATE:TYPED.BYREF"), 118);
  EXPECT_TRUE(VAU::isOpenMPClause("QUAL.OMP.MAP.TOFROM:ALWAYS"));
  EXPECT_FALSE(VAU::isOpenMPClause("QUAL.OMP.LINEAR.VAL"));
  // The directive lookup compares the whole text, so a colon and what follows it make the name
  // unknown.
  EXPECT_EQ(VAU::getDirectiveID("DIR.OMP.SIMD:X"), -1);
}

TEST(DirectiveTables, BeginsPairWithTheirEnds) {
  int Pairs = 0;
  for (int Id = 0; Id < DIRECTIVE_COUNT; ++Id) {
    const int End = VAU::getMatchingEndDirective(Id);
    // Ends and directives without a partner answer -1 and are skipped; the count after the loop
    // makes sure that not too many are.
    if (End == -1)
      continue;
    ++Pairs;
    // At most two splits, so the rest of a longer name stays in one piece: `DIR.OMP.TARGET.DATA`
    // becomes `DIR`, `OMP` and `TARGET.DATA`, and the expected end is `DIR.OMP.END.TARGET.DATA`.
    SmallVector<StringRef, 4> Parts;
    VAU::getDirectiveString(Id).split(Parts, '.', 2);
    std::string Expected = (Parts[0] + "." + Parts[1] + ".END").str();
    if (Parts.size() > 2)
      Expected += ("." + Parts[2]).str();
    EXPECT_EQ(VAU::getDirectiveString(End), Expected);
  }
  // 50 pairs take up 100 of the 101 ids; the one left over is an id without a partner.
  EXPECT_EQ(Pairs, 50);
  EXPECT_EQ(VAU::getDirectiveString(VAU::getMatchingEndDirective(DIR_OMP_TARGET_DATA)),
            "DIR.OMP.END.TARGET.DATA");
  EXPECT_EQ(VAU::getDirectiveString(VAU::getMatchingEndDirective(DIR_PRAGMA_IVDEP)),
            "DIR.PRAGMA.END.IVDEP");
  // A valid id with no matching end, unlike 101 and -1, which lie outside the table. An end
  // directive has no end of its own either.
  EXPECT_EQ(VAU::getMatchingEndDirective(83), -1);
  EXPECT_EQ(VAU::getMatchingEndDirective(101), -1);
  EXPECT_EQ(VAU::getMatchingEndDirective(-1), -1);
  EXPECT_EQ(VAU::getMatchingEndDirective(DIR_OMP_END_SIMD), -1);
}

TEST(DirectiveTables, ClauseOperandClasses) {
  // Indexed by the class itself, so each answer in the loop has to be 0, 1 or 2.
  int Count[3] = {0, 0, 0};
  // Stops one short of the last id, 162, which is checked by itself below. The three counts add up
  // accordingly: 47 + 21 + 94 = 162.
  for (int Id = 0; Id < CLAUSE_COUNT - 1; ++Id)
    ++Count[VAU::getClauseType(Id)];
  EXPECT_EQ(Count[0], 47);
  EXPECT_EQ(Count[1], 21);
  EXPECT_EQ(Count[2], 94);
  EXPECT_EQ(VAU::getClauseType(QUAL_OMP_SIMDLEN), 1);
  EXPECT_EQ(VAU::getClauseType(QUAL_OMP_NUM_TEAMS), 2);
  EXPECT_EQ(VAU::getClauseType(QUAL_OMP_NOWAIT), 1);
  EXPECT_EQ(VAU::getClauseType(QUAL_OMP_MERGEABLE), 0);
  EXPECT_EQ(VAU::getClauseType(162), 2);
  // An id outside the table falls into class 2, the same as the last clause.
  EXPECT_EQ(VAU::getClauseType(-1), 2);
}

TEST(DirectiveTables, NamesForMessages) {
  EXPECT_EQ(VAU::getOmpDirectiveName(60), "PARALLEL.LOOP");
  EXPECT_EQ(VAU::getOmpDirectiveName(DIR_PRAGMA_IVDEP), "MA.IVDEP");
  EXPECT_EQ(VAU::getOmpDirectiveName(-1), "");
  EXPECT_EQ(VAU::getOmpClauseName(34), "DEPEND.SINK");
  EXPECT_EQ(VAU::getOmpClauseName(49), "FIRSTPRIVATE");
  // Several clauses are reported under a family name, so different ids can give the same text: the
  // depend forms here, `TO` as `MAP`, the schedule kinds as `SCHEDULE`. `DEPEND.SINK` above keeps
  // its full name.
  EXPECT_EQ(VAU::getOmpClauseName(QUAL_OMP_DEPARRAY), "DEPEND");
  EXPECT_EQ(VAU::getOmpClauseName(QUAL_OMP_DEPEND_OUT), "DEPEND");
  EXPECT_EQ(VAU::getOmpClauseName(QUAL_OMP_TO), "MAP");
  EXPECT_EQ(VAU::getOmpClauseName(QUAL_OMP_REDUCTION_UDR), "REDUCTION");
  EXPECT_EQ(VAU::getOmpClauseName(QUAL_OMP_DIST_SCHEDULE_STATIC), "SCHEDULE");
  EXPECT_EQ(VAU::getOmpClauseName(200), "");
  EXPECT_EQ(VAU::getReductionOpName(125), "ADD");
  EXPECT_EQ(VAU::getReductionOpName(QUAL_OMP_REDUCTION_NEQV), "NEQV");
  // Adds the typed modifier to the clause text. The clause lookup cuts at the colon, so the result
  // still maps to id 118.
  EXPECT_EQ(VAU::getTypedClauseString(118), "QUAL.OMP.PRIVATE:TYPED");

  int Entries = 0;
  for (int Id = 0; Id < DIRECTIVE_COUNT; ++Id) {
    const StringRef C = VAU::getOmpDirectiveSourceName(Id, false);
    const StringRef Fortran = VAU::getOmpDirectiveSourceName(Id, true);
    // Counts distinct spellings per directive: one if C and Fortran agree on a name that is not
    // empty, otherwise one for each language that has a name. `parallel` adds 1; the loop
    // directive, `for` and `do`, adds 2.
    Entries += C == Fortran ? !C.empty() : !C.empty() + !Fortran.empty();
  }
  EXPECT_EQ(Entries, 45);
  EXPECT_EQ(VAU::getOmpDirectiveSourceName(DIR_OMP_LOOP, false), "for");
  EXPECT_EQ(VAU::getOmpDirectiveSourceName(DIR_OMP_LOOP, true), "do");
  EXPECT_EQ(VAU::getOmpDirectiveSourceName(DIR_OMP_PARALLEL, true), "parallel");
  EXPECT_EQ(VAU::getOmpDirectiveSourceName(DIR_OMP_PARALLEL, false), "parallel");
  EXPECT_EQ(VAU::getOmpDirectiveSourceName(DIR_OMP_CANCELLATION_POINT, false),
            "cancellation point");
  // A directive can be known and still have no source name; this one, the ends and ids outside the
  // table give an empty text.
  EXPECT_EQ(VAU::getOmpDirectiveSourceName(DIR_OMP_SECTION, false), "");
  EXPECT_EQ(VAU::getOmpDirectiveSourceName(DIR_OMP_END_PARALLEL, false), "");
  EXPECT_EQ(VAU::getOmpDirectiveSourceName(200, false), "");
}

TEST(DirectiveTables, DirectiveAndClauseSets) {
  struct Set {
    const char *Name;
    // The queries are overloaded for ids, strings and instructions; the pointer type selects the
    // overload that takes an id.
    bool (*Contains)(int);
    int Size;
  } Sets[] = {
      {"begin", VAU::isBeginDirective, 37},
      {"end", VAU::isEndDirective, 38},
      {"stand-alone begin", VAU::isStandAloneBeginDirective, 14},
      {"stand-alone end", VAU::isStandAloneEndDirective, 13},
      {"begin loop", VAU::isBeginLoopDirective, 16},
      {"end loop", VAU::isEndLoopDirective, 17},
      {"outlined", VAU::isBeginDirectiveOfRegionsNeedingOutlining, 9},
      {"private", VAU::supportsPrivateClause, 16},
  };
  for (const Set &S : Sets) {
    int Size = 0;
    // Goes two ids past each end of the table, so a query that accepts an id outside it makes the
    // count too large.
    for (int Id = -2; Id < DIRECTIVE_COUNT + 2; ++Id)
      Size += S.Contains(Id);
    EXPECT_EQ(Size, S.Size) << S.Name;
  }
  // Each id is in at least one of the four begin/end sets; only END.SCAN
  // is in two.
  for (int Id = 0; Id < DIRECTIVE_COUNT; ++Id) {
    // Adds the four answers as 0 or 1. The sizes above agree with the result: 37 + 38 + 14 + 13 =
    // 102, one more than the 101 ids, because END.SCAN is counted twice.
    const int In = VAU::isBeginDirective(Id) + VAU::isEndDirective(Id) +
                   VAU::isStandAloneBeginDirective(Id) + VAU::isStandAloneEndDirective(Id);
    EXPECT_EQ(In, Id == DIR_OMP_END_SCAN ? 2 : 1) << VAU::getDirectiveString(Id).str();
  }
  // Ends are exactly the pairs of the begins, plus END.SCAN; loop ends
  // the pairs of loop begins, plus END.UNROLL.
  for (int Id = 0; Id < DIRECTIVE_COUNT; ++Id) {
    const int End = VAU::getMatchingEndDirective(Id);
    if (VAU::isBeginDirective(Id)) {
      // This shows one direction, that the partner of a begin is an end. The sizes checked above
      // give the other: 38 ends for 37 begins leaves room for one extra end.
      EXPECT_TRUE(VAU::isEndDirective(End));
    }
    if (VAU::isBeginLoopDirective(Id)) {
      // The same argument for loops: 17 loop ends for 16 loop begins.
      EXPECT_TRUE(VAU::isEndLoopDirective(End));
    }
  }
  // Unroll opens a region but is not a loop begin, while its end is a loop end. Code that pairs
  // loop brackets must expect such an end without a loop begin; the bracket test below has that
  // case.
  EXPECT_TRUE(VAU::isBeginDirective(DIR_OMP_UNROLL));
  EXPECT_FALSE(VAU::isBeginLoopDirective(DIR_OMP_UNROLL));
  EXPECT_TRUE(VAU::isEndLoopDirective(DIR_OMP_END_UNROLL));
  EXPECT_TRUE(VAU::isBeginDirectiveOfRegionsNeedingOutlining("DIR.OMP.TEAMS"));
  EXPECT_FALSE(VAU::isBeginDirectiveOfRegionsNeedingOutlining("DIR.OMP.SIMD"));

  struct ClauseFamily {
    bool (*Contains)(int);
    // Plain numbers rather than enumerators, so a shift in the numbering shows up here as well.
    // The families are not contiguous: the schedule set starts with 43 and goes on at 139.
    std::set<int> Ids;
  } Families[] = {
      {VAU::isScheduleClause, {43, 139, 140, 141, 142, 143}},
      {VAU::isMapClause, {51, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 152}},
      {VAU::isReductionClause, {125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137}},
      {VAU::isInReductionClause, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72}},
      {VAU::isBindClause, {4, 5, 6}},
  };
  // Runs from -1 through the first id past the table; both must be in no family.
  for (const ClauseFamily &Family : Families)
    for (int Id = -1; Id <= CLAUSE_COUNT; ++Id)
      EXPECT_EQ(Family.Contains(Id), Family.Ids.count(Id) == 1) << Id;
}

// ---------------------------------------------------------- clause tags

TEST(ClauseSpecifierTest, TagsParseIntoClauseAndModifiers) {
  using M = ClauseModifier;
  struct Row {
    const char *Tag;
    // Found from the text before the first colon; -1 when that text is no clause.
    int Id;
    const char *Base;
    // The text after the colon as written, unknown words included. It is empty when there is no
    // colon and also when there are two.
    const char *Modifiers;
    // What an unmatched word does depends on the clause. In an init clause `X` sets PreferType and
    // in a defaultmap clause `BYREF` sets Scalar, whereas a general clause such as shared drops
    // `WHATEVER`. An empty modifier text still counts as one word, so a bare trailing colon sets a
    // flag on init and schedule clauses.
    std::vector<M> Flags;
  } Rows[] = {
      {"QUAL.OMP.PRIVATE:TYPED", 118, "QUAL.OMP.PRIVATE", "TYPED", {M::Typed}},
      {"QUAL.OMP.MAP.TOFROM:ALWAYS.CLOSE", 91, "QUAL.OMP.MAP.TOFROM", "ALWAYS.CLOSE",
       {M::Always, M::Close}},
      {"QUAL.OMP.INIT:TARGET.TARGETSYNC.X", 59, "QUAL.OMP.INIT", "TARGET.TARGETSYNC.X",
       {M::Target, M::TargetSync, M::PreferType}},
      // The empty modifier string is one empty element.
      {"QUAL.OMP.INIT:", 59, "QUAL.OMP.INIT", "", {M::PreferType}},
      {"QUAL.OMP.SCHEDULE.STATIC:", 143, "QUAL.OMP.SCHEDULE.STATIC", "", {M::Simd}},
      {"QUAL.OMP.SCHEDULE.DYNAMIC:MONOTONIC.NONMONOTONIC", 140, "QUAL.OMP.SCHEDULE.DYNAMIC",
       "MONOTONIC.NONMONOTONIC", {M::Monotonic, M::NonMonotonic}},
      {"QUAL.OMP.SCHEDULE.STATIC", 143, "QUAL.OMP.SCHEDULE.STATIC", "", {}},
      {"QUAL.OMP.DEFAULTMAP.TO:POINTER.BYREF", 28, "QUAL.OMP.DEFAULTMAP.TO", "POINTER.BYREF",
       {M::Pointer, M::Scalar}},
      // General clauses know no defaultmap words and skip unknown ones.
      {"QUAL.OMP.SHARED:POINTER.BYREF.WHATEVER..TEAMS", 144, "QUAL.OMP.SHARED",
       "POINTER.BYREF.WHATEVER..TEAMS", {M::ByRef, M::Teams}},
      // Two colons: no modifier is read.
      {"QUAL.OMP.PRIVATE:BYREF:TYPED", 118, "QUAL.OMP.PRIVATE", "", {}},
      {"QUAL.OMP.LINEAR.VAL:IV", 77, "QUAL.OMP.LINEAR.VAL", "IV", {M::IV}},
      {"QUAL.OMP.NOT.A.CLAUSE:BYREF", -1, "QUAL.OMP.NOT.A.CLAUSE", "BYREF", {M::ByRef}},
      // Exact, case-sensitive texts; repeats accumulate.
      {"QUAL.OMP.FIRSTPRIVATE:typed.TYPED.TYPED", 49, "QUAL.OMP.FIRSTPRIVATE",
       "typed.TYPED.TYPED", {M::Typed}},
      {"QUAL.OMP.REDUCTION.ADD:INSCAN.CMPLX.KERNEL_ARG", 125, "QUAL.OMP.REDUCTION.ADD",
       "INSCAN.CMPLX.KERNEL_ARG", {M::Inscan, M::Complex, M::KernelArg}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Tag);
    const ClauseSpecifier S(R.Tag);
    EXPECT_EQ(S.getFullName(), R.Tag);
    EXPECT_EQ(S.getBaseName(), R.Base);
    EXPECT_EQ(S.getModifierString(), R.Modifiers);
    EXPECT_EQ(S.getId(), R.Id);
    // Each of the 43 flags is tested, not just the expected ones, so a flag set by mistake fails
    // too.
    for (unsigned Bit = 0; Bit < 43; ++Bit) {
      const M Flag = static_cast<M>(Bit);
      const bool Expected = std::find(R.Flags.begin(), R.Flags.end(), Flag) != R.Flags.end();
      EXPECT_EQ(S.has(Flag), Expected) << "bit " << Bit;
    }
  }
  // The named getters must agree with the flags they stand for.
  EXPECT_TRUE(ClauseSpecifier("QUAL.OMP.PRIVATE:TYPED").getIsTyped());
  EXPECT_FALSE(ClauseSpecifier("QUAL.OMP.PRIVATE:TYPED").getIsByRef());
}

// ---------------------------------------------------------- queries

TEST(DirectiveQueries, DirectiveCallsAndTheirIds) {
  // Declared before the module so that it is destroyed after it.
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
declare void @other()
define void @f(i32 %x) {
  %bare = call token @llvm.directive.region.entry()
  %odd = call token @llvm.directive.region.entry() [ "DIR.UNKNOWN"() ]
  %simd = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE"(i32 %x) ]
  call void @llvm.directive.region.exit(token %simd) [ "DIR.OMP.END.SIMD"() ]
  call void @other()
  %add = add i32 %x, 1
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  Instruction *Bare = named(F, "bare");
  bool IsEntry = false;
  // The called function makes this a directive call; no bundle is needed. The id and the text come
  // from the first bundle, so for this call they are -1 and empty.
  EXPECT_TRUE(VAU::isRegionDirective(Bare, &IsEntry));
  EXPECT_TRUE(IsEntry);
  EXPECT_EQ(VAU::getDirectiveID(Bare), -1);
  EXPECT_FALSE(VAU::isOpenMPDirective(Bare));
  EXPECT_EQ(VAU::getRegionDirectiveString(Bare), "");
  EXPECT_TRUE(IntrinsicUtils::isDirective(Bare));

  // The text is returned as written even when the table does not know it; the id is then -1. Code
  // that needs a known directive has to test the id.
  EXPECT_EQ(VAU::getDirectiveString(named(F, "odd")), "DIR.UNKNOWN");
  EXPECT_EQ(VAU::getDirectiveID(named(F, "odd")), -1);

  auto *Simd = namedCall(F, "simd");
  EXPECT_EQ(VAU::getRegionDirectiveID(Simd, &IsEntry), DIR_OMP_SIMD);
  EXPECT_TRUE(IsEntry);
  EXPECT_TRUE(VAU::isBeginDirective(Simd));
  EXPECT_TRUE(VAU::isBeginLoopDirective(Simd));
  EXPECT_TRUE(VAU::supportsPrivateClause(Simd));
  // Found through the token: the exit call is a user of the begin's result.
  Instruction *End = VAU::getEndRegionDir(Simd);
  ASSERT_TRUE(End);
  EXPECT_EQ(VAU::getRegionDirectiveID(End, &IsEntry), DIR_OMP_END_SIMD);
  // The flag is written on both outcomes, so the earlier true is replaced.
  EXPECT_FALSE(IsEntry);
  EXPECT_TRUE(VAU::isEndDirective(End));
  EXPECT_TRUE(VAU::isBeginOrEndDirective(End));
  EXPECT_TRUE(VPOUtils::hasOpenMPClause(Simd, QUAL_OMP_PRIVATE));
  EXPECT_FALSE(VPOUtils::hasOpenMPClause(Simd, QUAL_OMP_SHARED));
  // The private clause lists `%x`, which is argument 0. The end call has no such clause and
  // answers false for the same value.
  EXPECT_TRUE(IntrinsicUtils::isValueUsedBySimdPrivateClause(Simd, F.getArg(0)));
  EXPECT_FALSE(IntrinsicUtils::isValueUsedBySimdPrivateClause(End, F.getArg(0)));

  // Not directive calls: another call, a non-call, nothing.
  for (Instruction &I : instructions(F)) {
    // `getCalledFunction` gives null for indirect calls; the calls in this body are all direct, so
    // it can be dereferenced.
    if (I.getName() == "add" || isa<ReturnInst>(I) ||
        (isa<CallInst>(I) && cast<CallInst>(I).getCalledFunction()->getName() == "other")) {
      EXPECT_FALSE(VAU::isRegionDirective(&I));
      EXPECT_EQ(VAU::getDirectiveID(&I), -1);
    }
  }
  EXPECT_FALSE(VAU::isRegionDirective(nullptr));
  // The cast picks the overload for instructions, as a bare null would fit more than one. Null is
  // allowed and counts as no directive.
  EXPECT_EQ(VAU::getDirectiveID(static_cast<Instruction *>(nullptr)), -1);
  // A begin nobody closes has no end.
  EXPECT_EQ(VAU::getEndRegionDir(named(F, "odd")), nullptr);
  // No exit call uses this token, so there is neither an end nor a block holding one.
  EXPECT_EQ(VAU::getEndRegionDirBB(named(F, "odd")), nullptr);
}

TEST(DirectiveQueries, ClauseSearchesNeverReportTheDirectiveBundle) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
define void @f() {
  %t = call token @llvm.directive.region.entry() [ "QUAL.OMP.PRIVATE"() ]
  ret void
}
)");
  ASSERT_TRUE(M);
  // The first bundle is taken as the directive by its place, whatever its tag says. The search
  // starts behind it, so a clause tag in first place is not found.
  EXPECT_FALSE(VPOUtils::hasOpenMPClause(namedCall(*M->getFunction("f"), "t"), QUAL_OMP_PRIVATE));
}

TEST(DirectiveQueries, LoopBrackets) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
define void @loop(i32 %n, i1 %late) {
entry:
  %b = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.IVDEP"() ]
  br label %pre
pre:
  br label %header
header:
  %i = phi i32 [ 0, %pre ], [ %next, %header ]
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %header, label %exit
exit:
  br label %after
after:
  call void @llvm.directive.region.exit(token %b) [ "DIR.PRAGMA.END.IVDEP"() ]
  ret void
}
define void @unroll(i32 %n) {
entry:
  %b = call token @llvm.directive.region.entry() [ "DIR.OMP.UNROLL"() ]
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %next, %header ]
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %header, label %exit
exit:
  call void @llvm.directive.region.exit(token %b) [ "DIR.OMP.END.UNROLL"() ]
  ret void
}
define void @closed(i32 %n) {
entry:
  %b = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  call void @llvm.directive.region.exit(token %b) [ "DIR.OMP.END.SIMD"() ]
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %next, %header ]
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %header, label %exit
exit:
  ret void
}
)");
  ASSERT_TRUE(M);
  // The lambdas wrap overloaded queries; naming the parameter type selects the overload for
  // instructions.
  auto isBeginLoop = [](Instruction *I) { return VAU::isBeginLoopDirective(I); };
  auto isEndLoop = [](Instruction *I) { return VAU::isEndLoopDirective(I); };
  // In `loop` the begin lies one block above the preheader and the end one block past the exit, so
  // the search must walk in both directions. In `unroll` the begin is no loop begin but the end is
  // a loop end. In `closed` the region ends before the loop starts, so the loop belongs to no
  // region.
  struct Row {
    const char *Function;
    const char *Begin; // name of the expected begin, "" for none
    bool HasEnd;
  } Rows[] = {{"loop", "b", true}, {"unroll", "", true}, {"closed", "", false}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Function);
    Function &F = *M->getFunction(R.Function);
    DominatorTree DT(F);
    LoopInfo LI(DT);
    // Iterating LoopInfo yields the outermost loops. There has to be exactly one, because the next
    // statement dereferences the first.
    ASSERT_EQ(LI.end() - LI.begin(), 1);
    const Loop &L = **LI.begin();
    Instruction *Begin = VAU::getBeginLoopDirective(L, isBeginLoop);
    // For rows without a begin the answer must be null, not some other directive that was met on
    // the way.
    EXPECT_EQ(Begin, *R.Begin ? named(F, R.Begin) : nullptr);
    Instruction *End = VAU::getEndLoopDirective(L, isEndLoop);
    // Just the presence is compared, as exit calls give no value and so have no name to look up.
    EXPECT_EQ(End != nullptr, R.HasEnd);
  }
}

TEST(DirectiveQueries, BlockShape) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
define void @f() {
alone:
  %p = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
  br label %extra
extra:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %x = add i32 1, 2
  br label %late
late:
  %y = add i32 1, 2
  %q = call token @llvm.directive.region.entry() [ "DIR.OMP.SINGLE"() ]
  br label %wrongend
wrongend:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.TASK"() ]
  br label %plain
plain:
  %z = add i32 1, 2
  br label %ends
ends:
  call void @llvm.directive.region.exit(token %p) [ "DIR.OMP.END.PARALLEL"() ]
  br label %ends2
ends2:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.directive.region.exit(token %q) [ "DIR.OMP.END.SINGLE"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.TASKWAIT"() ]
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  // A block may hold no directive, or one that stands first with nothing but the terminator after
  // it. `extra` has an instruction behind its directive, `late` one in front, and `ends2` holds
  // several ends. `wrongend` looks right by itself but its token is closed by the end of another
  // directive.
  std::map<std::string, bool> Expected = {{"alone", true},   {"extra", false}, {"late", false},
                                          {"wrongend", false}, {"plain", true}, {"ends", true},
                                          {"ends2", false}};
  // Looks each label up with `at`, which throws for a label missing from the table, so a new block
  // cannot go unchecked.
  for (BasicBlock &BB : F)
    EXPECT_EQ(VAU::verifyBB(BB, true), Expected.at(BB.getName().str())) << BB.getName().str();
  EXPECT_TRUE(VAU::isBeginOrEndDirective(&F.getEntryBlock()));
}

TEST(DirectiveQueries, TargetsAndFunctionMarks) {
  LLVMContext C;
  struct Row {
    const char *Triple;
    bool SPIR;
  } Rows[] = {{"spir64-unknown-unknown", true}, {"spir-unknown-unknown", true},
              {"spirv64-unknown-unknown", false}, {"x86_64-pc-linux", false}, {"", false}};
  for (const Row &R : Rows) {
    Module M("m", C);
    // The last row leaves the triple unset.
    if (*R.Triple)
      M.setTargetTriple(Triple(R.Triple));
    // Matches the `spir` and `spir64` triples; `spirv64` is not one of them, despite the name of
    // the query.
    EXPECT_EQ(VAU::isTargetSPIRV(&M), R.SPIR) << R.Triple;
  }
  // A missing module is accepted and counts as another target.
  EXPECT_FALSE(VAU::isTargetSPIRV(nullptr));

  auto M = parseIR(C, R"(
define void @yes() "may-have-openmp-directive"="true" { ret void }
define void @no() "may-have-openmp-directive"="false" { ret void }
define void @none() { ret void }
)");
  ASSERT_TRUE(M);
  // Just the value "true" counts; an attribute that is present with "false" is the same as none.
  EXPECT_TRUE(VAU::mayHaveOpenmpDirective(*M->getFunction("yes")));
  EXPECT_FALSE(VAU::mayHaveOpenmpDirective(*M->getFunction("no")));
  EXPECT_FALSE(VAU::mayHaveOpenmpDirective(*M->getFunction("none")));
  Function &Yes = *M->getFunction("yes");
  // Returns whether it changed the function. The attribute is set to "false" rather than removed,
  // so a second call finds nothing to do, and a function that lacks the attribute does not gain
  // one.
  EXPECT_TRUE(VPOUtils::unsetMayHaveOpenmpDirectiveAttribute(Yes));
  EXPECT_EQ(Yes.getFnAttribute(MayHaveOpenmpDirectiveAttr).getValueAsString(), "false");
  EXPECT_FALSE(VPOUtils::unsetMayHaveOpenmpDirectiveAttribute(Yes));
  EXPECT_FALSE(VPOUtils::unsetMayHaveOpenmpDirectiveAttribute(*M->getFunction("none")));
  EXPECT_FALSE(M->getFunction("none")->hasFnAttribute(MayHaveOpenmpDirectiveAttr));
}

TEST(DirectiveQueries, JumpToEndFlagsAndHoisting) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
define void @f(i32 %n) {
  %flag = alloca i1
  %other = alloca i1
  %addr = alloca i32
  %dyn = alloca i32, i32 %n
  %free = alloca i32
  %l = load volatile i1, ptr %flag
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"(), "QUAL.OMP.JUMP.TO.END.IF"(ptr %flag), "QUAL.OMP.OPERAND.ADDR"(ptr @n.addr, ptr %addr) ]
  %u = call token @llvm.directive.region.entry() [ "DIR.OMP.SINGLE"(), "QUAL.OMP.JUMP.TO.END.IF"(ptr %other) ]
  store i1 true, ptr %other
  call void @llvm.directive.region.exit(token %u) [ "DIR.OMP.END.SINGLE"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.PARALLEL"() ]
  ret void
}
@n.addr = global i32 0
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  // Uses are visited newest first. The directive call follows the volatile load in the text, so
  // the clause is the first use met and the load behind it does not matter.
  EXPECT_TRUE(VAU::seenOnJumpToEndIfClause(named(F, "flag")));
  // A store comes first in the use list (the newest use): the search stops.
  EXPECT_FALSE(VAU::seenOnJumpToEndIfClause(named(F, "other")));
  // Being listed in another clause of the same directive is not enough.
  EXPECT_FALSE(VAU::seenOnJumpToEndIfClause(named(F, "addr")));
  // An alloca must stay where it is when a directive clause refers to it as a jump flag or an
  // operand address, or when its size is no constant, as for `%dyn`.
  EXPECT_FALSE(VAU::hoistableByInliner(*cast<AllocaInst>(named(F, "flag"))));
  EXPECT_FALSE(VAU::hoistableByInliner(*cast<AllocaInst>(named(F, "addr"))));
  EXPECT_FALSE(VAU::hoistableByInliner(*cast<AllocaInst>(named(F, "dyn"))));
  // The store that ends the search above does not make this alloca hoistable: its use in the
  // clause still counts here.
  EXPECT_FALSE(VAU::hoistableByInliner(*cast<AllocaInst>(named(F, "other"))));
  // A constant size and no uses: nothing ties it to its place.
  EXPECT_TRUE(VAU::hoistableByInliner(*cast<AllocaInst>(named(F, "free"))));
}

// The region around a point: a scan pair passed on the way, and a region
// closed before the point, do not hide the region that is open.
TEST(DirectiveQueries, EnclosingRegions) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
define void @f() {
entry:
  %par = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
  br label %simd
simd:
  %simd.t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %scan = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"() ]
  call void @llvm.directive.region.exit(token %scan) [ "DIR.OMP.END.SCAN"() ]
  %in.simd = add i32 1, 2
  br label %closed
closed:
  %single = call token @llvm.directive.region.entry() [ "DIR.OMP.SINGLE"() ]
  br label %single.body
single.body:
  %in.single = add i32 1, 2
  br label %single.end
single.end:
  call void @llvm.directive.region.exit(token %single) [ "DIR.OMP.END.SINGLE"() ]
  br label %after
after:
  %in.simd.again = add i32 1, 2
  call void @llvm.directive.region.exit(token %simd.t) [ "DIR.OMP.END.SIMD"() ]
  %in.par = add i32 1, 2
  call void @llvm.directive.region.exit(token %par) [ "DIR.OMP.END.PARALLEL"() ]
  %outside = add i32 1, 2
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  // Handed to the instruction queries below; the block queries further down do without it.
  DominatorTree DT(F);
  // The walk starts above the given instruction and goes up, skipping each region whose end it
  // passes. From `%in.par` it first meets the end of the simd region, so the simd begin is skipped
  // and the parallel one found. From `%outside` the parallel region is closed too and nothing is
  // left. A begin does not enclose itself, hence no region for `par`.
  struct Row {
    const char *At;
    const char *Region; // "" for none
  } Rows[] = {{"in.simd", "simd.t"},   {"in.single", "single"}, {"in.simd.again", "simd.t"},
              {"in.par", "par"},       {"outside", ""},          {"par", ""}};
  for (const Row &R : Rows) {
    Instruction *Found = VPOUtils::enclosingBeginDirective(named(F, R.At), &DT);
    EXPECT_EQ(Found, *R.Region ? named(F, R.Region) : nullptr) << R.At;
  }
  // By block: the single region closed before "after" is skipped.
  auto block = [&F](StringRef Name) {
    for (BasicBlock &BB : F)
      if (BB.getName() == Name)
        return &BB;
    // The cast gives this return the same type as the one above; a lambda without a declared
    // return type needs them to agree.
    return static_cast<BasicBlock *>(nullptr);
  };
  EXPECT_EQ(VPOUtils::enclosingBeginDirective(block("after")), named(F, "simd.t"));
  // A block that starts with the end of a region still belongs to that region.
  EXPECT_EQ(VPOUtils::enclosingBeginDirective(block("single.end")), named(F, "single"));
  EXPECT_EQ(VPOUtils::enclosingBeginDirective(block("single.body")), named(F, "single"));
  // By block, a begin inside the block itself is the answer, unlike the query by instruction,
  // which leaves out the begin it starts from.
  EXPECT_EQ(VPOUtils::enclosingBeginDirective(block("simd")), named(F, "simd.t"));
}

// ---------------------------------------------------------- bundle edits

TEST(BundleEditing, RemovalKeepsWhatItShould) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
define void @f(ptr %a, ptr %b) {
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"(), "QUAL.OMP.PRIVATE"(ptr %a), "QUAL.OMP.PRIVATE:TYPED"(ptr %b, i32 0, i32 1), "QUAL.OMP.FIRSTPRIVATE"(ptr %a), "QUAL.OMP.SHARED"(ptr %b) ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.PARALLEL"() ]
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  CallInst *Dir = namedCall(F, "t");

  // Nothing matches: the same call, untouched.
  EXPECT_EQ(VPOUtils::removeOpenMPClausesFromCall(Dir, {QUAL_OMP_LASTPRIVATE}), Dir);
  // An unchanged call comes back as the same pointer, so callers can compare pointers to see
  // whether anything was done. A null predicate selects nothing.
  EXPECT_EQ(VPOUtils::removeOperandBundlesFromCall(Dir, {"QUAL.OMP.NOTHING"}), Dir);
  EXPECT_EQ(IntrinsicUtils::removeOperandBundlesFromCall(Dir, nullptr), Dir);
  EXPECT_EQ(Dir->getName(), "t");

  // Bundles are fixed when a call is created, so removal builds a new call and the returned
  // pointer must replace the old one. Clauses are matched by id, with the modifiers cut off, so
  // one id takes out both the plain and the typed private clause.
  Dir = VPOUtils::removeOpenMPClausesFromCall(Dir, {QUAL_OMP_PRIVATE});
  EXPECT_EQ(bundleTags(Dir), (std::vector<std::string>{"DIR.OMP.PARALLEL", "QUAL.OMP.FIRSTPRIVATE",
                                                        "QUAL.OMP.SHARED"}));
  EXPECT_EQ(Dir->getName(), "t");
  // The exit call follows the new token.
  EXPECT_EQ(VAU::getEndRegionDir(Dir)->getOperand(0), Dir);

  // No private clause is left, so nothing goes; the firstprivate clause for the same value is not
  // touched.
  Dir = IntrinsicUtils::removePrivateClauseForValue(Dir, F.getArg(0));
  EXPECT_EQ(Dir->getNumOperandBundles(), 3u);
  // A predicate may take the directive bundle too.
  Dir = IntrinsicUtils::removeOperandBundlesFromCall(
      Dir, [](const OperandBundleDef &B) { return B.getTag() == "DIR.OMP.PARALLEL"; });
  // With the directive bundle gone the first clause moves to its place, where the queries would
  // read it as the directive.
  EXPECT_EQ(bundleTags(Dir),
            (std::vector<std::string>{"QUAL.OMP.FIRSTPRIVATE", "QUAL.OMP.SHARED"}));
  EXPECT_MODULE_VALID(*M);
}

TEST(BundleEditing, RebuiltCallKeepsItsPropertiesButNotTheTailMarker) {
  LLVMContext C;
  // `!4` and `!7` come from the debug info appended at the end, so the metadata numbers used in
  // this text must not collide with the ones defined there.
  auto M = parseWithDirectives(C, std::string(R"(
define void @f(ptr %a) !dbg !4 {
  %t = tail call fastcc token @llvm.directive.region.entry() #0 [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE"(ptr %a) ], !dbg !7, !extra !8
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ], !dbg !7
  ret void, !dbg !7
}
attributes #0 = { nounwind }
!8 = !{!"kept"}
)") + debugInfoFor("f"));
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  CallInst *Old = namedCall(F, "t");
  // Read before the edit, because the old call is replaced by the new one and must not be used
  // afterwards.
  const DebugLoc Loc = Old->getDebugLoc();
  MDNode *Extra = Old->getMetadata("extra");
  // One pass has to carry over name, calling convention, attributes, debug location and other
  // metadata; a newly created call starts without them.
  CallInst *New = VPOUtils::removeOpenMPClausesFromCall(Old, {QUAL_OMP_PRIVATE});
  EXPECT_EQ(New->getName(), "t");
  EXPECT_EQ(New->getCallingConv(), CallingConv::Fast);
  EXPECT_TRUE(New->hasFnAttr(Attribute::NoUnwind));
  EXPECT_EQ(New->getDebugLoc(), Loc);
  EXPECT_EQ(New->getMetadata("extra"), Extra);
  // The original is marked `tail`; the rebuilt call is not.
  EXPECT_FALSE(New->isTailCall());

  // Adding bundles appends them; an empty request changes nothing.
  EXPECT_EQ(VPOUtils::addOperandBundlesInCall(New, {}), New);
  // Needs a name of its own: the ArrayRef below refers to this variable and does not copy it.
  Value *A = F.getArg(0);
  New = VPOUtils::addOperandBundlesInCall(
      New, {{"QUAL.OMP.SHARED", ArrayRef<Value *>(A)}, {"QUAL.OMP.NOWAIT", {}}});
  // New bundles go behind the existing ones, which keeps the directive in first place.
  EXPECT_EQ(bundleTags(New),
            (std::vector<std::string>{"DIR.OMP.SIMD", "QUAL.OMP.SHARED", "QUAL.OMP.NOWAIT"}));
  EXPECT_EQ(New->getMetadata("extra"), Extra);

  // Bundles copied from another call, renamed.
  CallInst *End = cast<CallInst>(VAU::getEndRegionDir(New));
  // The first argument is the call that receives the bundles, the second the one they are read
  // from. The filter sees the original tags and keeps the source's directive bundle out; the
  // second function then names the copies.
  CallInst *Copied = VPOUtils::copyAndTransformOperandBundlesIf(
      End, New, [](StringRef Tag) { return Tag.starts_with("QUAL."); },
      [](StringRef Tag) { return Tag == "QUAL.OMP.SHARED" ? "QUAL.OMP.FIRSTPRIVATE" : Tag; });
  EXPECT_EQ(bundleTags(Copied), (std::vector<std::string>{"DIR.OMP.END.SIMD",
                                                           "QUAL.OMP.FIRSTPRIVATE",
                                                           "QUAL.OMP.NOWAIT"}));
  // When the filter selects nothing the receiving call is returned unchanged.
  EXPECT_EQ(VPOUtils::copyAndTransformOperandBundlesIf(
                Copied, New, [](StringRef) { return false; }, [](StringRef T) { return T; }),
            Copied);
  EXPECT_MODULE_VALID(*M);
}

TEST(BundleEditing, FirstOperandsReplacedThroughAMap) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
define void @f(ptr %a, ptr %b, ptr %c) {
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"(), "QUAL.OMP.SHARED"(ptr %a, ptr %a), "QUAL.OMP.NOWAIT"(), "QUAL.OMP.PRIVATE"(ptr %a), "NOT.A.CLAUSE"(ptr %a) ]
  %bare = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"(ptr %a) ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.PARALLEL"() ]
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  Value *A = F.getArg(0), *B = F.getArg(1);
  CallInst *Dir = namedCall(F, "t");
  // Maps old values to new ones; a value without an entry stays as it is.
  SmallDenseMap<Value *, Value *, 8> Map;
  EXPECT_EQ(IntrinsicUtils::replaceFirstBundleOperandsInDirectiveIf(Dir, Map, nullptr), Dir);
  Map[A] = B;
  CallInst *Bare = namedCall(F, "bare");
  // The one use of `%a` in this call is in the directive bundle, which is not considered, so no
  // new call is built.
  EXPECT_EQ(IntrinsicUtils::replaceFirstBundleOperandsInDirectiveIf(Bare, Map, nullptr), Bare);
  auto sharedOnly = [](const OperandBundleDef &Bundle) {
    return Bundle.getTag() == "QUAL.OMP.SHARED";
  };
  CallInst *New = IntrinsicUtils::replaceFirstBundleOperandsInDirectiveIf(Dir, Map, sharedOnly);
  ASSERT_NE(New, Dir);
  // Bundle indexes follow the text: 0 is the directive, 1 shared, 2 nowait, 3 private and 4 the
  // unknown tag.
  OperandBundleUse Shared = New->getOperandBundleAt(1);
  EXPECT_EQ(Shared.Inputs[0], B);
  // Just the first operand is replaced; the second stays although it is the same value and in the
  // map.
  EXPECT_EQ(Shared.Inputs[1], A);
  EXPECT_EQ(New->getOperandBundleAt(3).Inputs[0], A);
  EXPECT_EQ(New->getOperandBundleAt(4).Inputs[0], A);
  // A null predicate means every clause here, whereas for bundle removal it means none. Nowait has
  // no operands and must pass through without being read.
  New = IntrinsicUtils::replaceFirstBundleOperandsInDirectiveIf(New, Map, nullptr);
  EXPECT_EQ(New->getOperandBundleAt(3).Inputs[0], B);
  EXPECT_EQ(New->getOperandBundleAt(4).Inputs[0], A) << "a tag that is no clause is kept";
  EXPECT_MODULE_VALID(*M);
}

TEST(BundleEditing, StrippingDirectives) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
define void @f() {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %u = call token @llvm.directive.region.entry() [ "DIR.OMP.SINGLE"() ]
  br label %next
next:
  call void @llvm.directive.region.exit(token %u) [ "DIR.OMP.END.SINGLE"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %odd = call token @llvm.directive.region.entry()
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  BasicBlock &Entry = F.getEntryBlock();
  // Returns whether anything was removed; this block has no parallel directive.
  EXPECT_FALSE(VPOUtils::stripDirectives(Entry, {DIR_OMP_PARALLEL}));
  EXPECT_TRUE(VPOUtils::stripDirectives(Entry, {DIR_OMP_SIMD}));
  // The exit in the next block now closes a poison token.
  for (Instruction &I : instructions(F))
    if (VAU::getDirectiveID(&I) == DIR_OMP_END_SIMD) {
      // Stripping one block leaves the exit in the other block in place. A token operand cannot
      // simply disappear, so poison takes the place of the deleted begin's result.
      EXPECT_TRUE(isa<PoisonValue>(cast<CallInst>(I).getArgOperand(0)));
    }
  // The directive that was not listed keeps its tie to its end.
  EXPECT_EQ(VAU::getDirectiveID(VAU::getEndRegionDir(named(F, "u"))), DIR_OMP_END_SINGLE);
  EXPECT_MODULE_VALID(*M);
  // The whole function: every call of the two functions, with or without
  // a known tag.
  EXPECT_TRUE(VPOUtils::stripDirectives(F));
  // Also covers the call without a bundle, which has no id and so could not be picked by a list of
  // ids.
  for (Instruction &I : instructions(F))
    EXPECT_FALSE(VAU::isRegionDirective(&I));
  // Nothing is left, so a second run reports no change.
  EXPECT_FALSE(VPOUtils::stripDirectives(F));
  EXPECT_MODULE_VALID(*M);
}

TEST(BundleEditing, LeftoverDirectivesAreReportedByFunction) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
declare void @llvm.zemyx.directive.elementsize(ptr, i64)
declare void @llvm.zemyx.directive.elementsize.p1(ptr addrspace(1), i64)
declare void @llvm.zemyx.directive.elementsizes(ptr, i64)
define void @left(ptr %p) {
  call void @llvm.zemyx.directive.elementsize(ptr %p, i64 4)
  ret void
}
define void @kept() {
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  ret void
}
define void @global(ptr addrspace(1) %p) {
  call void @llvm.zemyx.directive.elementsize.p1(ptr addrspace(1) %p, i64 4)
  ret void
}
define void @clean(ptr %p) {
  call void @llvm.zemyx.directive.elementsizes(ptr %p, i64 4)
  ret void
}
)");
  ASSERT_TRUE(M);
  // Filled by the handler below and must live as long as the handler can be called.
  std::vector<std::string> Errors;
  // The handler is a plain function pointer, so the lambda captures nothing and gets the vector
  // through the context argument instead.
  C.setDiagnosticHandlerCallBack(
      [](const DiagnosticInfo *DI, void *Context) {
        std::string Text;
        raw_string_ostream Stream(Text);
        DiagnosticPrinterRawOStream Printer(Stream);
        DI->print(Printer);
        static_cast<std::vector<std::string> *>(Context)->push_back(Text);
      },
      &Errors);
  // One error per offending function, in module order. The `.p1` form counts because it is the
  // same intrinsic with a type suffix; `elementsizes` in `@clean` is a different name that merely
  // begins with the same text.
  EXPECT_TRUE(VPOUtils::diagnoseRemainingDirectives(*M));
  // Stops here if the number is wrong, since the messages are indexed next.
  ASSERT_EQ(Errors.size(), 3u);
  EXPECT_NE(Errors[0].find("\"left\""), std::string::npos) << Errors[0];
  EXPECT_NE(Errors[1].find("\"kept\""), std::string::npos) << Errors[1];
  EXPECT_NE(Errors[2].find("\"global\""), std::string::npos) << Errors[2];
  // Deleting the bodies turns the three functions into declarations, so just `@clean` still has
  // code to look at.
  for (const char *Name : {"left", "kept", "global"})
    M->getFunction(Name)->deleteBody();
  Errors.clear();
  EXPECT_FALSE(VPOUtils::diagnoseRemainingDirectives(*M));
  EXPECT_TRUE(Errors.empty());
}

TEST(BundleEditing, JumpToEndBranchesAreRemoved) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
declare void @work()
define void @f() {
entry:
  %flag = alloca i1
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"(), "QUAL.OMP.JUMP.TO.END.IF"(ptr %flag) ]
  %l = load volatile i1, ptr %flag
  %c = icmp ne i1 %l, false
  br i1 %c, label %end, label %body
body:
  call void @work()
  br label %end
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.PARALLEL"() ]
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  // Passed in so that the edit can keep it up to date; it is verified after the change.
  DominatorTree DT(F);
  // The wrapper below refers to this object, so it has to be declared first and live longer.
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  // The flag load, the compare and the conditional branch lead from the begin to the end of the
  // region. Once the jump is gone they have no purpose, and neither do the clause and the flag's
  // alloca.
  EXPECT_TRUE(VPOUtils::removeBranchesFromBeginToEndDirective(F, &TLI, &DT));
  auto *Branch = cast<BranchInst>(F.getEntryBlock().getTerminator());
  ASSERT_TRUE(Branch->isUnconditional());
  // Of the two targets the one into the region's body must remain; keeping `end` would skip the
  // work.
  EXPECT_EQ(Branch->getSuccessor(0)->getName(), "body");
  // The alloca stood in front of it, so finding the directive first also shows that the alloca is
  // gone.
  CallInst *Dir = cast<CallInst>(&*F.getEntryBlock().begin());
  EXPECT_EQ(bundleTags(Dir), std::vector<std::string>{"DIR.OMP.PARALLEL"});
  // The load is volatile and would survive ordinary dead-code removal, so the function has to
  // delete it explicitly.
  for (Instruction &I : instructions(F))
    EXPECT_FALSE(isa<AllocaInst>(I) || isa<LoadInst>(I));
  // The edge from `entry` to `end` was removed, which changes the immediate dominator of `end`
  // from `entry` to `body`.
  EXPECT_TRUE(DT.verify());
  EXPECT_MODULE_VALID(*M);
  // Without the clause there is nothing to match on a second run.
  EXPECT_FALSE(VPOUtils::removeBranchesFromBeginToEndDirective(F, &TLI, &DT));
}

TEST(BundleEditing, MemoryMotionGuards) {
  LLVMContext C;
  auto M = parseWithDirectives(C, R"(
declare void @work(i32)
define void @plain(i32 %n) {
entry:
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  call void @work(i32 %i)
  br label %latch
latch:
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %header, label %exit
exit:
  ret void
}
define void @scan(i32 %n) {
entry:
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  call void @work(i32 1)
  br label %scan.begin
scan.begin:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"() ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  br label %post
post:
  call void @work(i32 2)
  br label %latch
latch:
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %header, label %exit
exit:
  ret void
}
)");
  ASSERT_TRUE(M);
  for (const char *Name : {"plain", "scan"}) {
    Function &F = *M->getFunction(Name);
    DominatorTree DT(F);
    LoopInfo LI(DT);
    // Each function has a single loop, so the first one is the one wanted.
    Loop *L = *LI.begin();
    if (StringRef(Name) == "plain") {
      // The guard is an ordinary directive pair laid around the loop body.
      CallInst *Guard = VPOUtils::getOrCreateLoopGuardForMemMotion(L);
      EXPECT_EQ(Guard->getName(), "guard.start");
      EXPECT_EQ(VAU::getDirectiveID(Guard), DIR_VPO_GUARD_MEM_MOTION);
      EXPECT_EQ(VAU::getDirectiveID(VAU::getEndRegionDir(Guard)), DIR_VPO_END_GUARD_MEM_MOTION);
      // The end goes directly in front of the latch compare, so the body and the increment are
      // inside the guard while the loop test is outside.
      EXPECT_EQ(VAU::getEndRegionDir(Guard)->getNextNode(), L->getLatchCmpInst());
      // A second request returns the guard already in the loop instead of nesting another one.
      EXPECT_EQ(VPOUtils::getOrCreateLoopGuardForMemMotion(L), Guard);
    } else {
      // A scan directive splits the body into two halves, and each half gets its own guard so that
      // neither spans the scan.
      auto [Pre, Post] = VPOUtils::createInscanLoopGuardForMemMotion(L);
      EXPECT_EQ(Pre->getName(), "pre.scan.guard.start");
      EXPECT_EQ(Post->getName(), "post.scan.guard.start");
      EXPECT_EQ(Pre->getParent()->getName(), "header");
      // The first guard closes directly before the scan begin.
      EXPECT_EQ(VAU::getEndRegionDir(Pre)->getNextNode(), named(F, "s"));
      // The second guard opens in the block that holds the end of the scan and closes in `post`,
      // ahead of the latch.
      EXPECT_EQ(Post->getParent()->getName(), "scan.end");
      EXPECT_EQ(VAU::getEndRegionDirBB(Post)->getName(), "post");
    }
  }
  EXPECT_MODULE_VALID(*M);
}

// ---------------------------------------------------------- IR helpers

TEST(GeneralUtilsTest, BlocksLoopsAndNextInstructions) {
  LLVMContext C;
  auto M = parseIR(C, std::string(X86Layout) + R"(
define void @diamond(i1 %c, i32 %n) {
entry:
  br i1 %c, label %then, label %else
then:
  br label %exit
else:
  br label %exit
exit:
  br label %pre
pre:
  br label %header
header:
  %i = phi i32 [ 0, %pre ], [ %next, %header ]
  %next = add i32 %i, 1
  %more = icmp slt i32 %next, %n
  br i1 %more, label %header, label %done
done:
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("diamond");
  // Lookup by label; the subscript would insert a null entry for a misspelled one, so the labels
  // must match the text above.
  std::map<std::string, BasicBlock *> Blocks;
  for (BasicBlock &BB : F)
    Blocks[BB.getName().str()] = &BB;
  SmallVector<BasicBlock *, 8> Set;
  GeneralUtils::collectBBSet(Blocks["entry"], Blocks["exit"], Set);
  std::vector<std::string> Names;
  for (BasicBlock *BB : Set)
    Names.push_back(BB->getName().str());
  // Both ends are included, each block appears once although `exit` is reached along two paths,
  // and the walk does not go past `exit` into `pre`.
  EXPECT_EQ(Names, (std::vector<std::string>{"entry", "then", "else", "exit"}));
  Set.clear();
  GeneralUtils::collectBBSet(Blocks["then"], Blocks["then"], Set);
  // With the same block as start and end the list has two entries, not one, so its length is no
  // count of distinct blocks in that case.
  EXPECT_EQ(Set.size(), 2u);

  DominatorTree DT(F);
  LoopInfo LI(DT);
  // The merge block of the diamond stops that path; from past it the
  // header is found.
  EXPECT_EQ(GeneralUtils::getLoopFromLoopInfo(&LI, &DT, Blocks["entry"], Blocks["done"]),
            nullptr);
  EXPECT_EQ(GeneralUtils::getLoopFromLoopInfo(&LI, &DT, Blocks["pre"], Blocks["done"]),
            LI.getLoopFor(Blocks["header"]));
  // The stop block is the header itself, so the search ends before it can report the loop.
  EXPECT_EQ(GeneralUtils::getLoopFromLoopInfo(&LI, &DT, Blocks["pre"], Blocks["header"]),
            nullptr);

  // A terminator has no next instruction in its block; the answer is the first instruction of the
  // only successor.
  EXPECT_EQ(GeneralUtils::nextUniqueInstruction(Blocks["then"]->getTerminator()),
            &Blocks["exit"]->front());
  EXPECT_EQ(GeneralUtils::nextUniqueInstruction(&Blocks["header"]->front()),
            Blocks["header"]->front().getNextNode());
}

TEST(GeneralUtilsTest, ItemsTypesAndConstants) {
  LLVMContext C;
  auto M = parseIR(C, std::string(X86Layout) + R"(
@g = global [4 x i32] zeroinitializer
define void @f(i32 %x) {
  %a = alloca float, i32 3
  %cast = addrspacecast ptr %a to ptr addrspace(4)
  %p = getelementptr i32, ptr @g, i32 1
  store ptr %a, ptr %p
  store i32 %x, ptr %a
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  GlobalVariable *G = M->getGlobalVariable("g");
  // Built as a constant expression, so it is a constant around the global and not an instruction
  // like `%cast`.
  Constant *CastOfGlobal = ConstantExpr::getAddrSpaceCast(G, PointerType::get(C, 4));
  EXPECT_TRUE(GeneralUtils::isOMPItemGlobalVAR(G));
  // A cast of a global still counts as the global, while `%p`, an instruction that computes an
  // address inside `@g`, does not.
  EXPECT_TRUE(GeneralUtils::isOMPItemGlobalVAR(CastOfGlobal));
  EXPECT_FALSE(GeneralUtils::isOMPItemGlobalVAR(named(F, "a")));
  EXPECT_FALSE(GeneralUtils::isOMPItemGlobalVAR(named(F, "p")));
  EXPECT_TRUE(GeneralUtils::isOMPItemLocalVAR(named(F, "a")));
  EXPECT_FALSE(GeneralUtils::isOMPItemLocalVAR(F.getArg(0)));
  EXPECT_FALSE(GeneralUtils::isOMPItemLocalVAR(G));

  // Looks through the address-space cast to the alloca, so type and count come from `alloca float,
  // i32 3`.
  auto [Ty, Count] =
      GeneralUtils::getOMPItemLocalVARPointerTypeAndNumElem(named(F, "cast"), nullptr);
  EXPECT_TRUE(Ty->isFloatTy());
  EXPECT_EQ(cast<ConstantInt>(Count)->getZExtValue(), 3u);
  // `%p` does not lead to an alloca, so the type passed in is returned with a count of one.
  auto [Default, One] =
      GeneralUtils::getOMPItemLocalVARPointerTypeAndNumElem(named(F, "p"), Type::getInt8Ty(C));
  EXPECT_TRUE(Default->isIntegerTy(8));
  EXPECT_TRUE(cast<ConstantInt>(One)->isOne());

  EXPECT_TRUE(GeneralUtils::getSizeTTy(M.get())->isIntegerTy(64));
  Module Small("small", C);
  // A layout with 32-bit pointers; the size type follows the data layout, not the host.
  Small.setDataLayout("e-p:32:32");
  EXPECT_TRUE(GeneralUtils::getSizeTTy(&Small)->isIntegerTy(32));
  EXPECT_TRUE(GeneralUtils::getSizeTTy(&F)->isIntegerTy(64));

  // A floating-point value is cut towards zero for an integer type: 2.7 gives 2, not 3.
  auto *Two = dyn_cast<ConstantInt>(
      GeneralUtils::getConstantValue<double>(Type::getInt32Ty(C), C, 2.7));
  ASSERT_TRUE(Two);
  EXPECT_EQ(Two->getSExtValue(), 2);
  auto *Half =
      dyn_cast<ConstantFP>(GeneralUtils::getConstantValue<double>(Type::getHalfTy(C), C, 2.7));
  ASSERT_TRUE(Half);
  bool LosesInfo = false;
  APFloat Expected(2.7);
  // 2.7 has no exact half-precision form, so the expected value is rounded the same way and
  // compared bit by bit. `convert` requires the last argument; its value is not used here.
  Expected.convert(APFloat::IEEEhalf(), APFloat::rmNearestTiesToEven, &LosesInfo);
  EXPECT_TRUE(Half->getValueAPF().bitwiseIsEqual(Expected));
  // A type that is neither integer nor floating point gives null, which callers have to test for.
  EXPECT_EQ(GeneralUtils::getConstantValue<double>(PointerType::get(C, 0), C, 2.7), nullptr);
  auto *MinusOne =
      cast<ConstantInt>(GeneralUtils::getConstantValue<int>(Type::getInt8Ty(C), C, -1));
  EXPECT_TRUE(MinusOne->isMinusOne());
  auto *Truncated =
      cast<ConstantInt>(GeneralUtils::getConstantValue<int>(Type::getInt8Ty(C), C, 300));
  // The value wraps to the width of the type: 300 = 256 + 44, so 44 remains in 8 bits.
  EXPECT_EQ(Truncated->getZExtValue(), 300u & 0xff);
  EXPECT_TRUE(isa<ConstantFP>(GeneralUtils::getConstantValue<int>(Type::getFloatTy(C), C, 3)));

  // The alloca is stored somewhere: it has no single store user, although
  // one store writes to it.
  EXPECT_EQ(VAU::getSingleStoreUserOf(named(F, "a")), nullptr);
  // `%p` is used once, as the address of the store that follows it.
  EXPECT_EQ(VAU::getSingleStoreUserOf(named(F, "p")), named(F, "p")->getNextNode());
  EXPECT_EQ(VAU::getSingleStoreUserOf(nullptr), nullptr);
  EXPECT_EQ(VAU::findAllocaInst(named(F, "cast")), named(F, "a"));
  // The address computation starts from a global, so there is no alloca to find.
  EXPECT_EQ(VAU::findAllocaInst(named(F, "p")), nullptr);
  EXPECT_FALSE(VAU::isCallOfName(nullptr, "f"));
}

TEST(GeneralUtilsTest, ConstantExpressionsBecomeInstructions) {
  LLVMContext C;
  auto M = parseIR(C, std::string(X86Layout) + R"(
@g = global i32 0
define i64 @f(i1 %c) {
entry:
  br i1 %c, label %a, label %b
a:
  br label %b
b:
  %p = phi i64 [ ptrtoint (ptr addrspace(4) addrspacecast (ptr @g to ptr addrspace(4)) to i64), %a ], [ 0, %entry ]
  %q = add i64 %p, ptrtoint (ptr @g to i64)
  ret i64 %q
}
define i64 @twice(i32 %s) {
entry:
  switch i32 %s, label %join [ i32 0, label %join
                               i32 1, label %join ]
join:
  %p = phi i64 [ ptrtoint (ptr @g to i64), %entry ], [ ptrtoint (ptr @g to i64), %entry ], [ ptrtoint (ptr @g to i64), %entry ]
  ret i64 %p
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  // Receives the created instructions. The calls add to it, so it is cleared between cases.
  SmallVector<Instruction *, 4> New;
  // An instruction cannot be placed in front of a PHI, and the value has to be available on the
  // incoming edge. The new instructions therefore go into the predecessor `a`, not into the block
  // of the PHI.
  GeneralUtils::breakExpressions(named(F, "p"), &New);
  ASSERT_EQ(New.size(), 2u) << "a cast of a cast becomes two instructions";
  for (Instruction *I : New)
    EXPECT_EQ(I->getParent()->getName(), "a");
  // An empty list given as a filter means that no expression may be broken; leaving the argument
  // out means that all may.
  SmallPtrSet<ConstantExpr *, 2> Only;
  New.clear();
  GeneralUtils::breakExpressions(named(F, "q"), &New, &Only);
  EXPECT_TRUE(New.empty()) << "expressions not listed stay";
  GeneralUtils::breakExpressions(named(F, "q"), &New);
  ASSERT_EQ(New.size(), 1u);
  // For a user that is no PHI the new instruction stands directly in front of it.
  EXPECT_EQ(New[0]->getNextNode(), named(F, "q"));
  EXPECT_MODULE_VALID(*M);

  // A PHI with two entries from one block gets one instruction for both.
  New.clear();
  // The switch reaches `join` over three edges from `entry`, so the PHI has three entries for one
  // block. They must all hold the same value, so three separate instructions would make the module
  // invalid.
  GeneralUtils::breakExpressions(named(*M->getFunction("twice"), "p"), &New);
  EXPECT_EQ(New.size(), 1u);
  EXPECT_MODULE_VALID(*M);
}

TEST(LoopOptPipelineLimiter, LoopOptimiserCheck) {
  LLVMContext C;
  auto M = parseIR(C, R"(
define void @absent() { ret void }
define void @none() "loopopt-pipeline"="none" { ret void }
define void @light() "loopopt-pipeline"="light" { ret void }
define void @full() "loopopt-pipeline"="full" { ret void }
)");
  ASSERT_TRUE(M);
  struct Row {
    // Kept as a number and cast to the enumeration in the loop, so the row with 9 can show what a
    // value unlike the others does: it behaves as 1.
    uint32_t Limiter;
    // Function names in module order. A function without the attribute is treated like one marked
    // "none": the two appear together in each row or not at all.
    const char *Allowed;
  } Rows[] = {{0, "absent none light full"}, {1, "absent none"}, {2, "full"},
              {3, "light"}, {4, "light full"}, {9, "absent none"}};
  for (const Row &R : Rows) {
    // Collects the accepted functions into one string, so a failure shows the whole set at once. A
    // space goes in front of each name but the first.
    std::string Allowed;
    for (Function &F : *M)
      if (doesLoopOptPipelineAllowToRun(static_cast<LoopOptLimiter>(R.Limiter), F))
        Allowed += (Twine(Allowed.empty() ? "" : " ") + F.getName()).str();
    EXPECT_EQ(Allowed, R.Allowed) << "limiter " << R.Limiter;
  }
}

} // namespace
