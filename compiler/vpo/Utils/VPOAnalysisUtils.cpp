//===- VPOAnalysisUtils.cpp - Directive vocabulary and queries ------------===//

#include "Utils/VPOAnalysisUtils.h"
#include "Utils/ClauseSpecifier.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <array>
#include <initializer_list>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// A set of ids as a bit mask: membership is one test.
template <int Size> class IdSet {
public:
  // Runs at compile time for the tables below. Id 70 sets bit 6 of word 1. Each id must lie in [0,
  // Size), since nothing is checked here.
  constexpr IdSet(std::initializer_list<int> Ids) {
    for (int Id : Ids)
      Words[Id / 64] |= uint64_t(1) << (Id % 64);
  }
  // The range test comes first, so -1 and other ids outside the vocabulary are simply not members.
  // The queries below rely on this and pass ids on unchecked.
  constexpr bool contains(int Id) const {
    return Id >= 0 && Id < Size && ((Words[Id / 64] >> (Id % 64)) & 1);
  }

private:
  // Rounded up to whole words: a size of 130 takes three.
  std::array<uint64_t, (Size + 63) / 64> Words{};
};

using DirectiveSet = IdSet<DIRECTIVE_COUNT>;
using ClauseSet = IdSet<CLAUSE_COUNT>;

// Directives that open a region around code. Those that stand alone are kept in a separate set,
// and the two do not overlap, so `isBeginDirective` is false for a barrier.
constexpr DirectiveSet BeginDirectives = {
    DIR_OMP_ATOMIC,          DIR_OMP_CRITICAL,
    DIR_OMP_DISPATCH,        DIR_OMP_DISTRIBUTE,
    DIR_OMP_DISTRIBUTE_PARLOOP, DIR_OMP_GENERICLOOP,
    DIR_OMP_INTERCHANGE,     DIR_OMP_LOOP,
    DIR_OMP_MASKED,          DIR_OMP_MASTER,
    DIR_OMP_ORDERED,         DIR_OMP_PARALLEL,
    DIR_OMP_PARALLEL_LOOP,   DIR_OMP_PARALLEL_SECTIONS,
    DIR_OMP_PARALLEL_WORKSHARE, DIR_OMP_SCOPE,
    DIR_OMP_SECTIONS,        DIR_OMP_SIMD,
    DIR_OMP_SINGLE,          DIR_OMP_STRIPE,
    DIR_OMP_TARGET,          DIR_OMP_TARGET_DATA,
    DIR_OMP_TARGET_VARIANT_DISPATCH, DIR_OMP_TASK,
    DIR_OMP_TASKGROUP,       DIR_OMP_TASKLOOP,
    DIR_OMP_TEAMS,           DIR_OMP_TILE,
    DIR_OMP_UNROLL,          DIR_OMP_WORKSHARE,
    DIR_PRAGMA_BLOCK_LOOP,   DIR_PRAGMA_DISTRIBUTE_POINT,
    DIR_PRAGMA_IVDEP,        DIR_PRAGMA_PREFETCH_LOOP,
    DIR_VPO_AUTO_VEC,        DIR_VPO_GUARD_MEM_MOTION,
    DIR_VPO_SLP_ANALYZE};

constexpr DirectiveSet EndDirectives = {
    DIR_OMP_END_ATOMIC,          DIR_OMP_END_CRITICAL,
    DIR_OMP_END_DISPATCH,        DIR_OMP_END_DISTRIBUTE,
    DIR_OMP_END_DISTRIBUTE_PARLOOP, DIR_OMP_END_GENERICLOOP,
    DIR_OMP_END_INTERCHANGE,     DIR_OMP_END_LOOP,
    DIR_OMP_END_MASKED,          DIR_OMP_END_MASTER,
    DIR_OMP_END_ORDERED,         DIR_OMP_END_PARALLEL,
    DIR_OMP_END_PARALLEL_LOOP,   DIR_OMP_END_PARALLEL_SECTIONS,
    DIR_OMP_END_PARALLEL_WORKSHARE, DIR_OMP_END_SCAN,
    DIR_OMP_END_SCOPE,           DIR_OMP_END_SECTIONS,
    DIR_OMP_END_SIMD,            DIR_OMP_END_SINGLE,
    DIR_OMP_END_STRIPE,          DIR_OMP_END_TARGET,
    DIR_OMP_END_TARGET_DATA,     DIR_OMP_END_TARGET_VARIANT_DISPATCH,
    DIR_OMP_END_TASK,            DIR_OMP_END_TASKGROUP,
    DIR_OMP_END_TASKLOOP,        DIR_OMP_END_TEAMS,
    DIR_OMP_END_TILE,            DIR_OMP_END_UNROLL,
    DIR_OMP_END_WORKSHARE,       DIR_PRAGMA_END_BLOCK_LOOP,
    DIR_PRAGMA_END_DISTRIBUTE_POINT, DIR_PRAGMA_END_IVDEP,
    DIR_PRAGMA_END_PREFETCH_LOOP, DIR_VPO_END_AUTO_VEC,
    DIR_VPO_END_GUARD_MEM_MOTION, DIR_VPO_END_SLP_ANALYZE};

// Directives without a body of their own. They still come as an entry and an exit call, except
// "DIR.OMP.THREADPRIVATE", which has no end.
constexpr DirectiveSet StandAloneBeginDirectives = {
    DIR_OMP_BARRIER,           DIR_OMP_CANCEL,
    DIR_OMP_CANCELLATION_POINT, DIR_OMP_FLUSH,
    DIR_OMP_INTEROP,           DIR_OMP_PREFETCH,
    DIR_OMP_SCAN,              DIR_OMP_SECTION,
    DIR_OMP_TARGET_ENTER_DATA, DIR_OMP_TARGET_EXIT_DATA,
    DIR_OMP_TARGET_UPDATE,     DIR_OMP_TASKWAIT,
    DIR_OMP_TASKYIELD,         DIR_OMP_THREADPRIVATE};

constexpr DirectiveSet StandAloneEndDirectives = {
    DIR_OMP_END_BARRIER,           DIR_OMP_END_CANCEL,
    DIR_OMP_END_CANCELLATION_POINT, DIR_OMP_END_FLUSH,
    DIR_OMP_END_INTEROP,           DIR_OMP_END_PREFETCH,
    DIR_OMP_END_SCAN,              DIR_OMP_END_SECTION,
    DIR_OMP_END_TARGET_ENTER_DATA, DIR_OMP_END_TARGET_EXIT_DATA,
    DIR_OMP_END_TARGET_UPDATE,     DIR_OMP_END_TASKWAIT,
    DIR_OMP_END_TASKYIELD};

// The begins that apply to a loop. Each is in `BeginDirectives` as well, so a new loop directive
// has to be added to both sets.
constexpr DirectiveSet BeginLoopDirectives = {
    DIR_OMP_DISTRIBUTE,    DIR_OMP_DISTRIBUTE_PARLOOP, DIR_OMP_GENERICLOOP,
    DIR_OMP_INTERCHANGE,   DIR_OMP_LOOP,               DIR_OMP_PARALLEL_LOOP,
    DIR_OMP_SIMD,          DIR_OMP_STRIPE,             DIR_OMP_TASKLOOP,
    DIR_OMP_TILE,          DIR_PRAGMA_BLOCK_LOOP,      DIR_PRAGMA_DISTRIBUTE_POINT,
    DIR_PRAGMA_IVDEP,      DIR_PRAGMA_PREFETCH_LOOP,   DIR_VPO_AUTO_VEC,
    DIR_VPO_SLP_ANALYZE};

constexpr DirectiveSet EndLoopDirectives = {
    DIR_OMP_END_DISTRIBUTE,  DIR_OMP_END_DISTRIBUTE_PARLOOP, DIR_OMP_END_GENERICLOOP,
    DIR_OMP_END_INTERCHANGE, DIR_OMP_END_LOOP,               DIR_OMP_END_PARALLEL_LOOP,
    DIR_OMP_END_SIMD,        DIR_OMP_END_STRIPE,             DIR_OMP_END_TASKLOOP,
    DIR_OMP_END_TILE,        DIR_OMP_END_UNROLL,             DIR_PRAGMA_END_BLOCK_LOOP,
    DIR_PRAGMA_END_DISTRIBUTE_POINT, DIR_PRAGMA_END_IVDEP,   DIR_PRAGMA_END_PREFETCH_LOOP,
    DIR_VPO_END_AUTO_VEC,    DIR_VPO_END_SLP_ANALYZE};

// Begins that may carry a private clause. The set is independent of the loop sets: it holds
// parallel and task, which are no loop directives, and leaves out loop transformations such as
// tile.
constexpr DirectiveSet PrivateClauseDirectives = {
    DIR_OMP_DISTRIBUTE,    DIR_OMP_DISTRIBUTE_PARLOOP, DIR_OMP_GENERICLOOP,
    DIR_OMP_LOOP,          DIR_OMP_PARALLEL,           DIR_OMP_PARALLEL_LOOP,
    DIR_OMP_PARALLEL_SECTIONS, DIR_OMP_PARALLEL_WORKSHARE, DIR_OMP_SCOPE,
    DIR_OMP_SECTIONS,      DIR_OMP_SIMD,               DIR_OMP_SINGLE,
    DIR_OMP_TARGET,        DIR_OMP_TASK,               DIR_OMP_TASKLOOP,
    DIR_OMP_TEAMS};

// `ClauseSpecifier` also uses this set to choose the modifier family, so adding a clause here
// changes how its modifiers are read.
constexpr ClauseSet ScheduleClauses = {
    QUAL_OMP_DIST_SCHEDULE_STATIC, QUAL_OMP_SCHEDULE_AUTO,    QUAL_OMP_SCHEDULE_DYNAMIC,
    QUAL_OMP_SCHEDULE_GUIDED,      QUAL_OMP_SCHEDULE_RUNTIME, QUAL_OMP_SCHEDULE_STATIC};

// The plain to and from clauses count as map clauses too, so `getOmpClauseName` reports them as
// "MAP".
constexpr ClauseSet MapClauses = {
    QUAL_OMP_FROM,           QUAL_OMP_MAP,               QUAL_OMP_MAP_ALLOC,
    QUAL_OMP_MAP_ALWAYS_ALLOC, QUAL_OMP_MAP_ALWAYS_DELETE, QUAL_OMP_MAP_ALWAYS_FROM,
    QUAL_OMP_MAP_ALWAYS_RELEASE, QUAL_OMP_MAP_ALWAYS_TO, QUAL_OMP_MAP_ALWAYS_TOFROM,
    QUAL_OMP_MAP_DELETE,     QUAL_OMP_MAP_FROM,          QUAL_OMP_MAP_RELEASE,
    QUAL_OMP_MAP_TO,         QUAL_OMP_MAP_TOFROM,        QUAL_OMP_TO};

/// Clauses that take no operand, and those that take exactly one; every
/// other clause takes a list.
constexpr ClauseSet NoOperandClauses = {
    QUAL_EXT_DO_CONCURRENT,   QUAL_OMP_BIND_PARALLEL,     QUAL_OMP_BIND_TEAMS,
    QUAL_OMP_BIND_THREAD,     QUAL_OMP_CANCEL_LOOP,       QUAL_OMP_CANCEL_PARALLEL,
    QUAL_OMP_CANCEL_SECTIONS, QUAL_OMP_CANCEL_TASKGROUP,  QUAL_OMP_CAPTURE,
    QUAL_OMP_CAPTURE_SEQ_CST, QUAL_OMP_DEFAULT_FIRSTPRIVATE, QUAL_OMP_DEFAULT_NONE,
    QUAL_OMP_DEFAULT_PRIVATE, QUAL_OMP_DEFAULT_SHARED,    QUAL_OMP_DEFAULTMAP_ALLOC,
    QUAL_OMP_DEFAULTMAP_DEFAULT, QUAL_OMP_DEFAULTMAP_FIRSTPRIVATE, QUAL_OMP_DEFAULTMAP_FROM,
    QUAL_OMP_DEFAULTMAP_NONE, QUAL_OMP_DEFAULTMAP_PRESENT, QUAL_OMP_DEFAULTMAP_TO,
    QUAL_OMP_DEFAULTMAP_TOFROM, QUAL_OMP_DEVICE_TYPE_ANY, QUAL_OMP_DEVICE_TYPE_HOST,
    QUAL_OMP_DEVICE_TYPE_NOHOST, QUAL_OMP_FULL,           QUAL_OMP_IMPLICIT,
    QUAL_OMP_MERGEABLE,       QUAL_OMP_NOGROUP,           QUAL_OMP_OFFLOAD_HAS_TEAMS_REDUCTION,
    QUAL_OMP_OFFLOAD_KNOWN_NDRANGE, QUAL_OMP_ORDER_CONCURRENT, QUAL_OMP_ORDERED_SIMD,
    QUAL_OMP_ORDERED_THREADS, QUAL_OMP_PERFECTLY_NESTED,  QUAL_OMP_PROC_BIND_CLOSE,
    QUAL_OMP_PROC_BIND_MASTER, QUAL_OMP_PROC_BIND_PRIMARY, QUAL_OMP_PROC_BIND_SPREAD,
    QUAL_OMP_READ,            QUAL_OMP_READ_SEQ_CST,      QUAL_OMP_TARGET_TASK,
    QUAL_OMP_UNTIED,          QUAL_OMP_UPDATE,            QUAL_OMP_UPDATE_SEQ_CST,
    QUAL_OMP_WRITE,           QUAL_OMP_WRITE_SEQ_CST};

// Must share no clause with the set above: `getClauseType` asks that one first, and a clause in
// both would count as taking no operand.
constexpr ClauseSet OneOperandClauses = {
    QUAL_OMP_COLLAPSE,  QUAL_OMP_DESTROY,    QUAL_OMP_DEVICE,      QUAL_OMP_FILTER,
    QUAL_OMP_FINAL,     QUAL_OMP_GRAINSIZE,  QUAL_OMP_HINT,        QUAL_OMP_IF,
    QUAL_OMP_NAME,      QUAL_OMP_NOCONTEXT,  QUAL_OMP_NOVARIANTS,  QUAL_OMP_NOWAIT,
    QUAL_OMP_NUM_TASKS, QUAL_OMP_NUM_THREADS, QUAL_OMP_OFFLOAD_ENTRY_IDX, QUAL_OMP_PARTIAL,
    QUAL_OMP_PRIORITY,  QUAL_OMP_SAFELEN,    QUAL_OMP_SIMDLEN,     QUAL_OMP_SUB_GROUP_SIZE,
    QUAL_OMP_USE};

// Guards the direct indexing of the tables; the -1 of an unknown string fails it.
bool inDirectiveRange(int Id) { return Id >= 0 && Id < DIRECTIVE_COUNT; }
bool inClauseRange(int Id) { return Id >= 0 && Id < CLAUSE_COUNT; }

/// The end directive of each begin: "END." after the second component.
/// Every directive without an "END." component has one, but
/// "DIR.OMP.THREADPRIVATE".
const std::array<int, DIRECTIVE_COUNT> &matchingEnds() {
  // Built once on first use, since it needs the string-to-id map, which is itself filled at run
  // time.
  static const std::array<int, DIRECTIVE_COUNT> Ends = [] {
    std::array<int, DIRECTIVE_COUNT> Table;
    // -1 stays in place for the directives that the loop skips.
    Table.fill(-1);
    for (auto [Id, String] : enumerate(Directives::DirectiveStrings())) {
      SmallVector<StringRef, 6> Parts;
      String.split(Parts, '.');
      // "END" is compared with whole components, so a longer word that merely contains it does not
      // count.
      if (is_contained(Parts, "END") || Id == DIR_OMP_THREADPRIVATE)
        continue;
      // For "DIR.OMP.SIMD" the first two parts and their two dots take 3 + 3 + 2 = 8 characters,
      // leaving "SIMD" and so "DIR.OMP.END.SIMD". The pieces joined by `+` are temporaries, so the
      // result is turned into a string within the same statement. Every string that gets here
      // needs at least two components.
      const std::string End = (Parts[0] + "." + Parts[1] + ".END." +
                               String.drop_front(Parts[0].size() + Parts[1].size() + 2))
                                  .str();
      // Should the composed string not be in the vocabulary, the lookup gives -1, the same value
      // as for a directive without an end.
      Table[Id] = VPOAnalysisUtils::getDirectiveID(End);
    }
    return Table;
  }();
  return Ends;
}

/// Construct names by directive for any language, the C family and
/// Fortran.
struct SourceNames {
  // Either `Any` is set, or `C` and `Fortran` are set as a pair. Directives without a name leave
  // all three empty.
  StringRef Any, C, Fortran;
};

const std::array<SourceNames, DIRECTIVE_COUNT> &sourceNames() {
  // Built on first use and indexed by directive id. Ids not mentioned below, such as those of the
  // end directives, keep empty names.
  static const std::array<SourceNames, DIRECTIVE_COUNT> Names = [] {
    std::array<SourceNames, DIRECTIVE_COUNT> Table{};
    auto any = [&](int Id, StringRef Name) { Table[Id].Any = Name; };
    // Leaves `Any` empty on purpose, because `getOmpDirectiveSourceName` looks at the language
    // only when `Any` is empty.
    auto byLanguage = [&](int Id, StringRef C, StringRef Fortran) {
      Table[Id].C = C;
      Table[Id].Fortran = Fortran;
    };
    any(DIR_OMP_PARALLEL, "parallel");
    byLanguage(DIR_OMP_PARALLEL_LOOP, "parallel for", "parallel do");
    any(DIR_OMP_PARALLEL_SECTIONS, "parallel sections");
    any(DIR_OMP_PARALLEL_WORKSHARE, "parallel workshare");
    any(DIR_OMP_TEAMS, "teams");
    byLanguage(DIR_OMP_DISTRIBUTE_PARLOOP, "distribute parallel for", "distribute parallel do");
    any(DIR_OMP_TARGET, "target");
    any(DIR_OMP_TARGET_DATA, "target data");
    any(DIR_OMP_TARGET_ENTER_DATA, "target enter data");
    any(DIR_OMP_TARGET_EXIT_DATA, "target exit data");
    any(DIR_OMP_TARGET_UPDATE, "target update");
    any(DIR_OMP_TARGET_VARIANT_DISPATCH, "target variant dispatch");
    any(DIR_OMP_DISPATCH, "dispatch");
    any(DIR_OMP_TASK, "task");
    any(DIR_OMP_TASKLOOP, "taskloop");
    any(DIR_OMP_SIMD, "simd");
    byLanguage(DIR_OMP_LOOP, "for", "do");
    any(DIR_OMP_SECTIONS, "sections");
    any(DIR_OMP_GENERICLOOP, "loop");
    any(DIR_OMP_WORKSHARE, "workshare");
    any(DIR_OMP_DISTRIBUTE, "distribute");
    any(DIR_OMP_INTERCHANGE, "interchange");
    any(DIR_OMP_STRIPE, "stripe");
    any(DIR_OMP_TILE, "tile");
    any(DIR_OMP_UNROLL, "unroll");
    any(DIR_OMP_ATOMIC, "atomic");
    any(DIR_OMP_BARRIER, "barrier");
    any(DIR_OMP_CANCEL, "cancel");
    any(DIR_OMP_CRITICAL, "critical");
    any(DIR_OMP_FLUSH, "flush");
    any(DIR_OMP_PREFETCH, "prefetch");
    any(DIR_OMP_INTEROP, "interop");
    any(DIR_OMP_ORDERED, "ordered");
    any(DIR_OMP_MASKED, "masked");
    any(DIR_OMP_SINGLE, "single");
    any(DIR_OMP_TASKGROUP, "taskgroup");
    any(DIR_OMP_TASKWAIT, "taskwait");
    any(DIR_OMP_TASKYIELD, "taskyield");
    any(DIR_OMP_SCOPE, "scope");
    any(DIR_OMP_SCAN, "scan");
    any(DIR_OMP_CANCELLATION_POINT, "cancellation point");
    any(DIR_OMP_MASTER, "master");
    return Table;
  }();
  return Names;
}


} // namespace

StringRef VPOAnalysisUtils::getDirectiveString(int Id) {
  // The result points into the static string table, so callers may keep it. An id out of range
  // gives an empty string.
  return inDirectiveRange(Id) ? Directives::DirectiveStrings()[Id] : StringRef();
}

StringRef VPOAnalysisUtils::getClauseString(int Id) {
  return inClauseRange(Id) ? Directives::ClauseStrings()[Id] : StringRef();
}

int VPOAnalysisUtils::getDirectiveID(StringRef DirString) {
  const StringMap<int> &Ids = Directives::DirectiveIDs();
  // `find` leaves the shared map unchanged on a miss, where `operator[]` is not even available on
  // a const map. The whole string has to match.
  auto It = Ids.find(DirString);
  return It == Ids.end() ? -1 : It->second;
}

bool VPOAnalysisUtils::isOpenMPDirective(StringRef DirString) {
  return getDirectiveID(DirString) != -1;
}

int VPOAnalysisUtils::getClauseID(StringRef ClauseString) {
  const StringMap<int> &Ids = Directives::ClauseIDs();
  // Modifiers are cut off before the lookup: "QUAL.OMP.PRIVATE:TYPED" is looked up as
  // "QUAL.OMP.PRIVATE". Directive strings get no such treatment.
  auto It = Ids.find(ClauseString.take_until([](char C) { return C == ':'; }));
  return It == Ids.end() ? -1 : It->second;
}

bool VPOAnalysisUtils::isOpenMPClause(StringRef ClauseString) {
  return getClauseID(ClauseString) != -1;
}

std::string VPOAnalysisUtils::getTypedClauseString(int Id) {
  // The id is not checked: one out of range contributes an empty string and leaves just ":TYPED".
  return (getClauseString(Id) + ":TYPED").str();
}

StringRef VPOAnalysisUtils::getOmpDirectiveName(int Id) {
  const StringRef String = getDirectiveString(Id);
  // Eight is the length of "DIR.OMP.", so "DIR.OMP.SIMD" gives "SIMD" and "DIR.OMP.END.SIMD" gives
  // "END.SIMD". The prefix is dropped by length and not compared. A string of eight characters or
  // fewer gives an empty name.
  return String.size() > 8 ? String.drop_front(8) : StringRef();
}

StringRef VPOAnalysisUtils::getOmpClauseName(int Id) {
  // Related clauses share one family name, and these tests have to come before the general case
  // below. This one needs the depend clauses to stay contiguous in Directives.def.
  if (Id >= QUAL_OMP_DEPARRAY && Id <= QUAL_OMP_DEPEND_OUT)
    return "DEPEND";
  if (isMapClause(Id))
    return "MAP";
  if (isReductionClause(Id))
    return "REDUCTION";
  if (isScheduleClause(Id))
    return "SCHEDULE";
  const StringRef String = getClauseString(Id);
  // Nine is the length of "QUAL.OMP.", so "QUAL.OMP.PRIVATE" gives "PRIVATE".
  return String.size() > 9 ? String.drop_front(9) : StringRef();
}

StringRef VPOAnalysisUtils::getReductionOpName(int Id) {
  const StringRef String = getClauseString(Id);
  // Nineteen is the length of "QUAL.OMP.REDUCTION.", which leaves the operator. The id is expected
  // to be that of a reduction clause: this is not checked, and another long clause string would be
  // cut at the same place.
  return String.size() > 19 ? String.drop_front(19) : StringRef();
}

StringRef VPOAnalysisUtils::getOmpDirectiveSourceName(int Id, bool IsFortran) {
  if (!inDirectiveRange(Id))
    return StringRef();
  const SourceNames &Names = sourceNames()[Id];
  // A name common to all languages wins. For `DIR_OMP_LOOP` there is none, so the result is "do"
  // for Fortran and "for" otherwise.
  if (!Names.Any.empty())
    return Names.Any;
  return IsFortran ? Names.Fortran : Names.C;
}

int VPOAnalysisUtils::getMatchingEndDirective(int Id) {
  // Gives -1 for an id out of range, for an end directive and for "DIR.OMP.THREADPRIVATE".
  return inDirectiveRange(Id) ? matchingEnds()[Id] : -1;
}

// Returns 0 for no operand, 1 for exactly one and 2 for a list. Whatever is in neither set counts
// as a list, an unknown id of -1 included.
int VPOAnalysisUtils::getClauseType(int Id) {
  if (NoOperandClauses.contains(Id))
    return 0;
  if (OneOperandClauses.contains(Id))
    return 1;
  return 2;
}

bool VPOAnalysisUtils::isBeginDirective(int Id) { return BeginDirectives.contains(Id); }
bool VPOAnalysisUtils::isEndDirective(int Id) { return EndDirectives.contains(Id); }
bool VPOAnalysisUtils::isStandAloneBeginDirective(int Id) {
  return StandAloneBeginDirectives.contains(Id);
}
bool VPOAnalysisUtils::isStandAloneEndDirective(int Id) {
  return StandAloneEndDirectives.contains(Id);
}
bool VPOAnalysisUtils::isBeginLoopDirective(int Id) { return BeginLoopDirectives.contains(Id); }
bool VPOAnalysisUtils::isEndLoopDirective(int Id) { return EndLoopDirectives.contains(Id); }
bool VPOAnalysisUtils::isBeginDirectiveOfRegionsNeedingOutlining(int Id) {
  // Goes through the string because the list of such directives is kept by string in
  // `directive_calls`.
  return isBeginDirectiveOfRegionsNeedingOutlining(getDirectiveString(Id));
}
bool VPOAnalysisUtils::isBeginDirectiveOfRegionsNeedingOutlining(StringRef DirString) {
  return directive_calls::isBeginDirectiveOfRegionsNeedingOutlining(DirString);
}
bool VPOAnalysisUtils::supportsPrivateClause(int Id) {
  return PrivateClauseDirectives.contains(Id);
}

bool VPOAnalysisUtils::isScheduleClause(int Id) { return ScheduleClauses.contains(Id); }
bool VPOAnalysisUtils::isMapClause(int Id) { return MapClauses.contains(Id); }
// Tests a range of ids, so the reduction clauses must stay contiguous in Directives.def, with ADD
// first and UDR last. A clause inserted between them would count as a reduction.
bool VPOAnalysisUtils::isReductionClause(int Id) {
  return Id >= QUAL_OMP_REDUCTION_ADD && Id <= QUAL_OMP_REDUCTION_UDR;
}
// In-reductions form a range of their own with the same ordering rule, and are tested apart from
// the plain reductions.
bool VPOAnalysisUtils::isInReductionClause(int Id) {
  return Id >= QUAL_OMP_INREDUCTION_ADD && Id <= QUAL_OMP_INREDUCTION_UDR;
}
// Also a range: the bind clauses have to stay together, from PARALLEL to THREAD.
bool VPOAnalysisUtils::isBindClause(int Id) {
  return Id >= QUAL_OMP_BIND_PARALLEL && Id <= QUAL_OMP_BIND_THREAD;
}

bool VPOAnalysisUtils::isRegionDirective(const Instruction *I, bool *IsEntry) {
  return directive_calls::isRegionDirective(I, IsEntry);
}

StringRef VPOAnalysisUtils::getRegionDirectiveString(const Instruction *I, bool *IsEntry) {
  return directive_calls::getRegionDirectiveString(I, IsEntry);
}

StringRef VPOAnalysisUtils::getDirectiveString(const Instruction *I) {
  return getRegionDirectiveString(I);
}

int VPOAnalysisUtils::getRegionDirectiveID(const Instruction *I, bool *IsEntry) {
  const StringRef String = getRegionDirectiveString(I, IsEntry);
  // An empty string stands for an instruction that is no directive call. Such an instruction and a
  // directive call with an unknown string both end up as -1.
  return String.empty() ? -1 : getDirectiveID(String);
}

int VPOAnalysisUtils::getDirectiveID(const Instruction *I) { return getRegionDirectiveID(I); }

bool VPOAnalysisUtils::isOpenMPDirective(const Instruction *I) {
  return getDirectiveID(I) != -1;
}
// This and the following instruction overloads accept any instruction: one that is no directive
// has id -1, which is in no set.
bool VPOAnalysisUtils::isBeginDirective(const Instruction *I) {
  return isBeginDirective(getDirectiveID(I));
}
bool VPOAnalysisUtils::isEndDirective(const Instruction *I) {
  return isEndDirective(getDirectiveID(I));
}
bool VPOAnalysisUtils::isBeginLoopDirective(const Instruction *I) {
  return isBeginLoopDirective(getDirectiveID(I));
}
bool VPOAnalysisUtils::isEndLoopDirective(const Instruction *I) {
  return isEndLoopDirective(getDirectiveID(I));
}
bool VPOAnalysisUtils::supportsPrivateClause(const Instruction *I) {
  return supportsPrivateClause(getDirectiveID(I));
}
bool VPOAnalysisUtils::isBeginOrEndDirective(const Instruction *I) {
  // The id is read once and tested against both sets. Stand-alone begins are not in either of
  // them.
  const int Id = getDirectiveID(I);
  return isBeginDirective(Id) || isEndDirective(Id);
}
bool VPOAnalysisUtils::isBeginOrEndDirective(const BasicBlock *BB) {
  // Looks at the first instruction only, which is where `verifyBB` requires a directive to be.
  return !BB->empty() && isBeginOrEndDirective(&BB->front());
}

Instruction *VPOAnalysisUtils::getEndRegionDir(Instruction *Begin) {
  // A null begin and a begin whose token nobody uses both give null.
  if (!Begin || Begin->use_empty())
    return nullptr;
  // The exit call takes the entry's token as its argument, so the user of the begin is its end.
  // Only the first use is read, which relies on the begin having a single one, as `verifyBB`
  // demands.
  return dyn_cast<Instruction>(Begin->use_begin()->getUser());
}

BasicBlock *VPOAnalysisUtils::getEndRegionDirBB(Instruction *Begin) {
  Instruction *End = getEndRegionDir(Begin);
  return End ? End->getParent() : nullptr;
}

Instruction *VPOAnalysisUtils::getBeginDirective(BasicBlock *BB) {
  for (Instruction &I : *BB) {
    bool IsEntry = false;
    // The first directive call in the block decides: if it is an exit, the result is null even
    // when an entry follows.
    if (isRegionDirective(&I, &IsEntry))
      return IsEntry ? &I : nullptr;
  }
  return nullptr;
}

Instruction *
VPOAnalysisUtils::getBeginLoopDirective(const Loop &L,
                                        std::function<bool(Instruction *)> Filter) {
  // Climbs from the preheader through single predecessors. The set stops the walk should those
  // blocks form a cycle. A loop without a preheader gives null at once.
  SmallPtrSet<BasicBlock *, 8> Seen;
  for (BasicBlock *BB = L.getLoopPreheader(); BB && Seen.insert(BB).second;
       BB = BB->getSinglePredecessor()) {
    // Only blocks that end in a branch are searched; a switch or an invoke, for example, ends the
    // walk before the block is scanned.
    if (!isa_and_nonnull<BranchInst>(BB->getTerminator()))
      return nullptr;
    // Scanned backwards, because the directive nearest to the loop is the one that counts.
    for (Instruction &I : reverse(*BB)) {
      bool IsEntry = false;
      // The nearest directive settles the answer. An exit means that an earlier region closed
      // before the loop, and an entry that `Filter` refuses is not skipped in favour of one
      // further up. `Filter` is called without a test for an empty function.
      if (isRegionDirective(&I, &IsEntry))
        return IsEntry && Filter(&I) ? &I : nullptr;
    }
  }
  return nullptr;
}

Instruction *
VPOAnalysisUtils::getEndLoopDirective(const Loop &L,
                                      std::function<bool(Instruction *)> Filter) {
  SmallPtrSet<BasicBlock *, 8> Seen;
  // Walks down from the loop's exit. A loop that leaves to several different blocks has no unique
  // exit block and gives null.
  for (BasicBlock *BB = L.getUniqueExitBlock(); BB && Seen.insert(BB).second;) {
    for (Instruction &I : *BB) {
      bool IsEntry = false;
      // The mirror of the search above: the first directive after the loop has to be an exit that
      // `Filter` accepts, and an entry there means that another region starts first.
      if (isRegionDirective(&I, &IsEntry))
        return !IsEntry && Filter(&I) ? &I : nullptr;
    }
    // Tested after the scan, unlike in `getBeginLoopDirective`, so an exit directive in a block
    // that ends in a return is still found.
    if (!isa_and_nonnull<BranchInst>(BB->getTerminator()))
      return nullptr;
    // Null at a conditional branch to different blocks, which ends the loop.
    BB = BB->getSingleSuccessor();
  }
  return nullptr;
}

// Checks the block layout that directives need: a directive call comes first in its block and
// shares it with nothing but one more instruction, the terminator in a well-formed block. A begin
// is also checked against its end. An empty block passes.
bool VPOAnalysisUtils::verifyBB(BasicBlock &BB, bool) {
  if (BB.empty())
    return true;
  Instruction &First = BB.front();
  if (isRegionDirective(&First)) {
    if (BB.size() != 2)
      return false;
    const int Id = getDirectiveID(&First);
    // End directives and directive calls with an unknown string are done here; the pairing is
    // checked from the begin's side.
    if (!isBeginDirective(Id) && !isStandAloneBeginDirective(Id))
      return true;
    // A second user of the token would make the matching end ambiguous for `getEndRegionDir`.
    if (!First.hasOneUse())
      return false;
    const auto *End = dyn_cast<Instruction>(First.use_begin()->getUser());
    const int EndId = getDirectiveID(End);
    if (!isEndDirective(EndId) && !isStandAloneEndDirective(EndId))
      return false;
    // Being some end directive is not enough: a simd begin needs "DIR.OMP.END.SIMD" and no other.
    return EndId == getMatchingEndDirective(Id);
  }
  // The first instruction is known to be no directive by now, so a directive anywhere after it
  // breaks the layout.
  for (Instruction &I : drop_begin(BB))
    if (isRegionDirective(&I))
      return false;
  return true;
}

bool VPOAnalysisUtils::seenOnJumpToEndIfClause(Value *V) {
  return directive_calls::seenOnJumpToEndIfClause(V);
}

bool VPOAnalysisUtils::hoistableByInliner(AllocaInst &AI) {
  // An alloca whose element count is computed at run time is refused: the count may not be
  // available at the place it would move to.
  if (!isa<ConstantInt>(AI.getArraySize()))
    return false;
  for (User *U : AI.users()) {
    const auto *Call = dyn_cast<CallInst>(U);
    // Loads, stores and other calls do not matter here; only uses in the bundles of region begins
    // can refuse the alloca.
    if (!Call || !isBeginDirective(Call))
      continue;
    // Bundle 0 names the directive, so the clauses start at 1.
    for (unsigned B = 1, E = Call->getNumOperandBundles(); B < E; ++B) {
      OperandBundleUse Bundle = Call->getOperandBundleAt(B);
      const int Id = ClauseSpecifier(Bundle.getTagName()).getId();
      // The position matters: this clause refuses the alloca as its second operand, whereas the
      // jump-to-end clause below refuses it as its first. The size tests come before the reads, so
      // shorter bundles are passed over.
      if (Id == QUAL_OMP_OPERAND_ADDR && Bundle.Inputs.size() > 1 && Bundle.Inputs[1] == &AI)
        return false;
      if (Id == QUAL_OMP_JUMP_TO_END_IF && !Bundle.Inputs.empty() && Bundle.Inputs[0] == &AI)
        return false;
    }
  }
  return true;
}

bool VPOAnalysisUtils::mayHaveOpenmpDirective(const Function &F) {
  return directive_calls::mayHaveOpenmpDirective(F);
}

bool VPOAnalysisUtils::isTargetSPIRV(const Module *M) {
  return M && M->getTargetTriple().isSPIR();
}
