//===- VPOAnalysisUtils.h - Directive vocabulary and queries ----*- C++ -*-===//
//
// Read-only questions on directive and clause ids, on the directive calls in
// IR and on the regions they bracket. A directive call is a call of
// "llvm.directive.region.entry" (a begin, returning a token) or
// "llvm.directive.region.exit" (an end, taking it) with at least one operand
// bundle; the tag of bundle 0 is its directive string. Lookups never fail
// loudly: unknown strings give -1 and unknown ids an empty string.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_UTILS_VPOANALYSISUTILS_H
#define ZEMYX_VPO_UTILS_VPOANALYSISUTILS_H

#include "DirectiveCalls.h"
#include "Utils/Directives.h"

#include "llvm/ADT/StringRef.h"

#include <functional>
#include <string>

namespace llvm {

class AllocaInst;
class BasicBlock;
class Function;
class Instruction;
class Loop;
class Module;
class StoreInst;
class Value;

namespace vpo {

/// The names of the two directive functions.
using directive_calls::DirectiveEntryName;
using directive_calls::DirectiveExitName;
/// The marker that records the element size of a pointer argument.
inline constexpr StringLiteral ElementSizeMarkerName = "llvm.zemyx.directive.elementsize";
/// The function attribute saying whether a function may hold directives.
using directive_calls::MayHaveOpenmpDirectiveAttr;

class VPOAnalysisUtils {
public:
  // Strings and ids.
  static StringRef getDirectiveString(int Id);
  static StringRef getClauseString(int Id);
  static int getDirectiveID(StringRef DirString);
  static bool isOpenMPDirective(StringRef DirString);
  /// The text is cut at its first colon before the lookup.
  static int getClauseID(StringRef ClauseString);
  static bool isOpenMPClause(StringRef ClauseString);
  /// The clause string followed by ":TYPED".
  static std::string getTypedClauseString(int Id);
  /// The directive string without "DIR.OMP." ("PARALLEL.LOOP" for 60).
  static StringRef getOmpDirectiveName(int Id);
  /// The clause's family name for messages ("MAP", "REDUCTION", ...), else
  /// the clause string without "QUAL.OMP.".
  static StringRef getOmpClauseName(int Id);
  /// "ADD" for "QUAL.OMP.REDUCTION.ADD"; meant for the reduction clauses.
  static StringRef getReductionOpName(int Id);
  /// The construct name in source terms ("parallel for" / "parallel do").
  static StringRef getOmpDirectiveSourceName(int Id, bool IsFortran);
  /// The end directive that closes a begin; -1 for any other id.
  static int getMatchingEndDirective(int Id);
  /// 0: the clause takes no operand, 1: one, 2: a list.
  static int getClauseType(int Id);

  // Directive sets. An id outside the tables is in none.
  static bool isBeginDirective(int Id);
  static bool isEndDirective(int Id);
  static bool isStandAloneBeginDirective(int Id);
  static bool isStandAloneEndDirective(int Id);
  static bool isBeginLoopDirective(int Id);
  static bool isEndLoopDirective(int Id);
  static bool isBeginDirectiveOfRegionsNeedingOutlining(int Id);
  static bool isBeginDirectiveOfRegionsNeedingOutlining(StringRef DirString);
  static bool supportsPrivateClause(int Id);

  // Clause families.
  static bool isScheduleClause(int Id);
  static bool isMapClause(int Id);
  static bool isReductionClause(int Id);
  static bool isInReductionClause(int Id);
  static bool isBindClause(int Id);

  // Directive calls.
  /// A call of either directive function, whatever its bundles; `IsEntry`
  /// says which. `I` may be null.
  static bool isRegionDirective(const Instruction *I, bool *IsEntry = nullptr);
  /// The tag of bundle 0 of a directive call; empty for anything else.
  static StringRef getRegionDirectiveString(const Instruction *I, bool *IsEntry = nullptr);
  static StringRef getDirectiveString(const Instruction *I);
  static int getRegionDirectiveID(const Instruction *I, bool *IsEntry = nullptr);
  static int getDirectiveID(const Instruction *I);
  static bool isOpenMPDirective(const Instruction *I);
  static bool isBeginDirective(const Instruction *I);
  static bool isEndDirective(const Instruction *I);
  static bool isBeginLoopDirective(const Instruction *I);
  static bool isEndLoopDirective(const Instruction *I);
  static bool supportsPrivateClause(const Instruction *I);
  static bool isBeginOrEndDirective(const Instruction *I);
  static bool isBeginOrEndDirective(const BasicBlock *BB);

  /// The first user of a begin call's token (its end directive); null when
  /// the token has no user or the user is no instruction.
  static Instruction *getEndRegionDir(Instruction *Begin);
  static BasicBlock *getEndRegionDirBB(Instruction *Begin);
  /// The first directive call of `BB` when it is an entry call; null
  /// otherwise.
  static Instruction *getBeginDirective(BasicBlock *BB);
  /// The directive calls that bracket `L`: the entry call closest before
  /// the preheader's branch (along single predecessors), and the exit call
  /// first in the unique exit block (along single successors), each when
  /// `Filter` accepts it.
  static Instruction *getBeginLoopDirective(const Loop &L,
                                            std::function<bool(Instruction *)> Filter);
  static Instruction *getEndLoopDirective(const Loop &L,
                                          std::function<bool(Instruction *)> Filter);
  /// Whether `BB` has the one-directive-per-block shape: a directive call
  /// only first, with nothing but the terminator after it, and a begin
  /// closed by its own end. `Flag` has no effect.
  static bool verifyBB(BasicBlock &BB, bool Flag = false);

  // Clause questions.
  /// `V` is the i1 flag of a "QUAL.OMP.JUMP.TO.END.IF" clause.
  static bool seenOnJumpToEndIfClause(Value *V);
  /// Whether the inliner may hoist `AI` out of its function.
  static bool hoistableByInliner(AllocaInst &AI);
  static bool mayHaveOpenmpDirective(const Function &F);
  /// The module's triple is 32- or 64-bit SPIR (not SPIR-V).
  static bool isTargetSPIRV(const Module *M);

  // Values.
  /// A direct call of the function named exactly `Name`.
  static bool isCallOfName(const Instruction *I, StringRef Name);
  /// A call of the element-size marker, in any of its overloaded forms
  /// ("llvm.zemyx.directive.elementsize.p1" for a global pointer).
  static bool isElementSizeMarker(const Instruction *I);
  /// The alloca `V` is, through casts; null otherwise.
  static AllocaInst *findAllocaInst(Value *V);
  /// The only store among the users of `V`, when it stores to `V`.
  static StoreInst *getSingleStoreUserOf(Value *V);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_UTILS_VPOANALYSISUTILS_H
