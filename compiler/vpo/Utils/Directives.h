//===- Directives.h - Directive and clause ids ------------------*- C++ -*-===//
//
// Directive regions travel through the optimiser as calls of
// "llvm.directive.region.entry" / "llvm.directive.region.exit" whose first
// operand bundle names the directive and whose later bundles are its clauses.
// This file numbers the directive and clause strings of Directives.def and
// keeps the tables from id to string and back. Ids are plain ints in
// interfaces; -1 stands for a string that is in neither table.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_UTILS_DIRECTIVES_H
#define ZEMYX_VPO_UTILS_DIRECTIVES_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {

enum OMP_DIRECTIVES : int {
#define DIRECTIVE(ENUM, STRING) ENUM,
#include "Utils/Directives.def"
  DIRECTIVE_COUNT
};

enum OMP_CLAUSES : int {
#define CLAUSE(ENUM, STRING) ENUM,
#include "Utils/Directives.def"
  CLAUSE_COUNT
};

/// The four tables of the vocabulary, filled on first use and read-only
/// afterwards; lookups never insert.
struct Directives {
  /// Id to directive string (DIRECTIVE_COUNT entries).
  static ArrayRef<StringRef> DirectiveStrings();
  /// Id to clause string (CLAUSE_COUNT entries).
  static ArrayRef<StringRef> ClauseStrings();
  /// Directive string to id, the inverse of DirectiveStrings.
  static const StringMap<int> &DirectiveIDs();
  /// Clause string to id, the inverse of ClauseStrings.
  static const StringMap<int> &ClauseIDs();
};

} // namespace llvm

#endif // ZEMYX_VPO_UTILS_DIRECTIVES_H
