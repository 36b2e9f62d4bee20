//===- Catalogue.h - Built-in tables from the family list --------*- C++ -*-===//
//
// The rows of the family list (BuiltinFamilies.def) as the catalogue
// generator reads them, and what it makes of them: the keeper's built-in
// name table, the vector-variant candidates, the alias table, and the checks
// of all of them against the built library. A row the generator cannot take
// is a SourceError naming the row's line; the generator reports it and fails
// the build.
//
//===----------------------------------------------------------------------===//

#pragma once

#include "builtin_names/FunctionDescriptor.h"
#include "builtin_names/ParameterType.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/raw_ostream.h"

#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace BuiltinCatalogue {

/// A BIF_KEEPER row: one signature for every name, element type (a mangling
/// code) and length.
struct KeeperRow {
  int line;
  const char *family;
  const char *names;
  const char *returns; ///< a type code, or "?" where marks leave every entry to others
  const char *parameters;
  const char *types;
  const char *lengths;
  const char *tag; ///< "" for plain rows, "masked", or the tag of a tagged row
};

/// A mark: entries of its families (all when empty) that one of its
/// patterns matches are provided by the work it names, not by the library.
struct Mark {
  int line;
  const char *mark;
  const char *families;
  const char *patterns;
};

/// The number of name-table entries of a family, and what the library's
/// definitions of them promise ("pure", "memory", "any", then "name:kind"
/// for functions that differ).
struct FamilyCount {
  int line;
  const char *family;
  size_t count;
  const char *attributes = "any";
};

/// A BIF_VARIANTS row: vector variants of scalar built-ins.
struct VariantRow {
  int line;
  const char *family;
  const char *names;
  const char *parameters;
  const char *types;
  const char *lengths;
  const char *codings;
  const char *forms;
  const char *vls;
  const char *call;
};

/// A BIF_VARIANT_FAMILIES row: unmangled built-in names with vector
/// variants, their mask kinds ("MN" both, "M" masked only, "N" unmasked
/// only) and their call kind.
struct VariantFamilies {
  int line;
  const char *forms;
  const char *call;
  const char *names;
};

/// Everything the family list holds for the catalogue.
struct Source {
  llvm::ArrayRef<KeeperRow> keeperRows;
  llvm::ArrayRef<Mark> keeperMarks;
  llvm::ArrayRef<const char *> runtimeFunctions;
  /// Blank-separated names of the functions whose bodies the tier files
  /// hold; the shared file holds every other body.
  llvm::ArrayRef<const char *> tierFunctions;
  llvm::ArrayRef<FamilyCount> familyCounts;
  llvm::ArrayRef<VariantRow> variantRows;
  llvm::ArrayRef<Mark> variantMarks;
  llvm::ArrayRef<VariantFamilies> variantFamilies;
  llvm::ArrayRef<std::pair<const char *, const char *>> aliasRows;
  llvm::ArrayRef<const char *> sortAliasPrefixes;
};

/// The rows of BuiltinFamilies.def.
const Source &familyList();

/// A row the generator cannot take (line 0: no single row is to blame).
class SourceError : public std::runtime_error {
public:
  SourceError(int line, const std::string &message);
  int line() const { return errorLine; }

private:
  int errorLine;
};

/// One entry of the name table.
struct Entry {
  std::string function;
  std::string mangled;
  const char *family;
  int line;
  const char *tag;
  llvm::reflection::FunctionDescriptor descriptor;
  llvm::reflection::RefParamType returns; ///< null: not described
};

/// The LLVM type a spir64 function returns for `type` ("<4 x float>",
/// "i1", "void").
std::string llvmTypeText(const llvm::reflection::RefParamType &type);

/// A run of the name table holding one cache line, [begin, end).
struct CacheLine {
  std::string key;
  unsigned begin, end;
};

/// The keeper's name table: the conversion block, then every other entry
/// by function name; each cache line one run.
struct NameTable {
  std::vector<Entry> entries;
  std::vector<CacheLine> lines; ///< sorted by key
  size_t functions = 0;
  size_t conversions = 0;
};

/// The name table of `source`. Throws SourceError for a row it cannot read,
/// a signature listed twice, a family count off or a split cache line.
NameTable buildNameTable(const Source &source);

/// The figures the keeper's table must have: 27,568 entries, 1,696
/// function names, 926 cache lines. Throws SourceError otherwise.
void checkNameTableFigures(const NameTable &table);

/// One vector variant: the scalar name, the call kind, the variant string
/// and the vector function's name.
struct Variant {
  std::string scalar;
  std::string call;
  std::string descriptor;
  std::string vector;
  bool sameTypeMask; ///< masked with a vector of the first varying type
  const char *family;
  int line;
};

/// Every variant the BIF_VARIANTS rows describe. Throws SourceError for a
/// row it cannot read, a masked vector name off the naming rule, and a
/// variant listed twice.
std::vector<Variant> variantCandidates(const Source &source);

/// Checks the candidates against the BIF_VARIANT_FAMILIES rows: the
/// unmangled names with variants are exactly those listed (432), each with
/// its mask kinds and call kind; the list holds 186 families with masked
/// and unmasked variants, 129 masked only, 117 unmasked only and 156 called
/// once. Throws SourceError otherwise.
void checkVariantFamilies(const Source &source, llvm::ArrayRef<Variant> candidates);

/// The alias table: every local-memory group sort to its global-memory
/// twin, then the BIF_ALIAS rows. Throws SourceError for a key listed twice
/// or a count other than 2,433.
std::vector<std::pair<std::string, std::string>> aliasTable(const Source &source);

/// Finds the mark of an entry or a variant and remembers which patterns
/// matched something: a pattern that matches nothing names work that has
/// landed, and its mark must shrink.
class MarkMatcher {
public:
  explicit MarkMatcher(llvm::ArrayRef<Mark> marks);

  /// The first mark whose families (all when empty) hold `family` and one
  /// of whose patterns, a glob over `text` or equal to `tag`, matches; null
  /// when none does.
  const Mark *match(llvm::StringRef family, llvm::StringRef text, llvm::StringRef tag = "");

  /// Throws SourceError, on the mark's line, for a pattern that matched
  /// nothing.
  void checkEveryPatternMatched() const;

private:
  struct Pattern {
    const Mark *mark;
    std::string glob;
    bool matched = false;
  };
  struct Compiled {
    const Mark *mark;
    std::vector<std::string> families;
    std::vector<size_t> patterns; ///< indexes into `patterns`
  };
  std::vector<Pattern> patterns;
  std::vector<Compiled> marks;
};

/// What the built library defines: the shared file's definitions and those
/// every tier file has.
using Definitions = std::set<std::string, std::less<>>;

/// What a definition of the library is: the type it returns (llvmTypeText's
/// form) and what its attributes promise.
struct Definition {
  std::string returns;
  bool readsNoMemory = false;
  bool argumentMemoryOnly = false;
  bool noUnwind = false;
  bool convergent = false;
  /// Where the library defines it: the shared file, every tier file, or at
  /// least one tier file.
  bool inShared = false, inEveryTier = false, inSomeTier = false;
  /// Every tier file that defines it marks its definition as the tier's own
  /// form of a shared function ("zemyx-tier-form").
  bool tierForm = false;
};

/// Each function the library defines.
using ReturnTypes = std::map<std::string, Definition, std::less<>>;

/// Entries of the name table against the library: an entry neither defined
/// (nor bound by the run-time table) nor marked, and a defined entry whose
/// definition returns another type than its row says, breaks its family's
/// attribute promise or lies in the wrong files (a tier function's in every
/// tier file and not the shared one, any other's in the shared file alone),
/// are written to `errors` with the row's line; a marked entry that the library defines
/// throws SourceError on the mark's line, as does a mark pattern that
/// matches no entry and an entry with an undescribed return type that no
/// mark holds. Counts per mark go to `out`. Returns the number of entries
/// written to `errors`.
size_t checkNameTable(const Source &source, const NameTable &table, const Definitions &defined,
                      const ReturnTypes &returnTypes, llvm::raw_ostream &out,
                      llvm::raw_ostream &errors);

/// OpenCL C declarations of the name table's entries that the library
/// provides (those no mark leaves to other work, outside the run-time
/// table) and that OpenCL C can spell, each with its row's return type: the
/// library's sources include them, so a body whose return type differs, or
/// a declaration that contradicts the compiler's own header, fails their
/// compile. Returns the number of declarations written.
size_t writeDeclarations(const Source &source, const NameTable &table, llvm::raw_ostream &out);

/// The vector-variant table as the build keeps it.
struct VariantTables {
  std::vector<Variant> rows;      ///< sorted by (scalar name, descriptor)
  std::set<std::string> masked;   ///< vector names of same-typed masked rows
};

/// The candidates against the library: a variant whose vector function the
/// library defines is kept; one it does not define is left out when a mark
/// names the work that provides it and is written to `errors` otherwise; a
/// marked variant the library defines, and a mark pattern that matches no
/// variant, throw SourceError on the mark's line. `generated` holds the
/// rows the process-wide table generates itself ((scalar name, variant
/// string) pairs, checked the same way and never kept). Counts per family
/// and mark, and the table's figures beside those of the full table, go to
/// `out`. `unresolved` receives the number of variants written to `errors`.
VariantTables checkVariants(const Source &source, llvm::ArrayRef<Variant> candidates,
                            llvm::ArrayRef<std::pair<std::string, std::string>> generated,
                            const Definitions &defined, llvm::raw_ostream &out,
                            llvm::raw_ostream &errors, size_t &unresolved);

/// The declarations of a header against the library and the family list:
/// each is defined by the library, and is an entry of the name table or,
/// by its unmangled name, an alias. Each miss goes to `errors`; returns
/// their number.
size_t checkDeclarations(const Source &source, const NameTable &table,
                         const std::set<std::string> &declared, const Definitions &defined,
                         llvm::raw_ostream &errors);

} // namespace BuiltinCatalogue
