//===- DirectiveCalls.h - Directive calls in IR ------------------*- C++ -*-===//
//
// A directive call is a call of "llvm.directive.region.entry" (a region's
// begin, returning a token) or "llvm.directive.region.exit" (its end, taking
// the token); the tag of its operand bundle 0 is its directive string and
// the other bundles are its clauses. These are the questions on such calls
// that need no directive table.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_COMMON_DIRECTIVECALLS_H
#define ZEMYX_COMMON_DIRECTIVECALLS_H

#include "llvm/ADT/StringRef.h"

namespace llvm {

class Function;
class Instruction;
class Value;

namespace directive_calls {

/// The names of the two directive functions.
inline constexpr StringLiteral DirectiveEntryName = "llvm.directive.region.entry";
inline constexpr StringLiteral DirectiveExitName = "llvm.directive.region.exit";
/// The function attribute saying whether a function may hold directives.
inline constexpr StringLiteral MayHaveOpenmpDirectiveAttr = "may-have-openmp-directive";

/// A call of either directive function, whatever its bundles; `IsEntry`
/// says which. `I` may be null.
bool isRegionDirective(const Instruction *I, bool *IsEntry = nullptr);
/// The tag of bundle 0 of a directive call; empty for anything else.
StringRef getRegionDirectiveString(const Instruction *I, bool *IsEntry = nullptr);
/// The directive begins a region that parallel-region lowering outlines.
bool isBeginDirectiveOfRegionsNeedingOutlining(StringRef DirString);
/// `V` is the i1 flag of a "QUAL.OMP.JUMP.TO.END.IF" clause: an alloca
/// whose first directive user (loads, casts and other calls skipped) names
/// it in that clause.
bool seenOnJumpToEndIfClause(Value *V);
/// F carries "may-have-openmp-directive"="true".
bool mayHaveOpenmpDirective(const Function &F);

} // namespace directive_calls
} // namespace llvm

#endif // ZEMYX_COMMON_DIRECTIVECALLS_H
