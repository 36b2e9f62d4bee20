//===- Directives.cpp - Directive and clause ids --------------------------===//

#include "Utils/Directives.h"

#include "llvm/ADT/STLExtras.h"

using namespace llvm;

namespace {

// Expands Directives.def once for directives and once for clauses into arrays whose index is the
// id, matching the enums of the header. The maps from string to id are built by inverting those
// arrays on the first call and are shared by all later callers.
constexpr StringRef DirectiveList[] = {
#define DIRECTIVE(ENUM, STRING) STRING,
#include "Utils/Directives.def"
};
static_assert(std::size(DirectiveList) == DIRECTIVE_COUNT);

constexpr StringRef ClauseList[] = {
#define CLAUSE(ENUM, STRING) STRING,
#include "Utils/Directives.def"
};
static_assert(std::size(ClauseList) == CLAUSE_COUNT);

StringMap<int> invert(ArrayRef<StringRef> Strings) {
  StringMap<int> Ids(Strings.size());
  // The position in the array becomes the id; for a repeated string `try_emplace` would keep the
  // first.
  for (auto [Id, String] : enumerate(Strings))
    Ids.try_emplace(String, static_cast<int>(Id));
  return Ids;
}

} // namespace

ArrayRef<StringRef> Directives::DirectiveStrings() { return DirectiveList; }

ArrayRef<StringRef> Directives::ClauseStrings() { return ClauseList; }

const StringMap<int> &Directives::DirectiveIDs() {
  static const StringMap<int> Ids = invert(DirectiveList);
  return Ids;
}

const StringMap<int> &Directives::ClauseIDs() {
  static const StringMap<int> Ids = invert(ClauseList);
  return Ids;
}
