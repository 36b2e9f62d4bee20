//===- FamilyList.cpp - The rows of BuiltinFamilies.def ------------------===//

#include "Catalogue.h"

namespace BuiltinCatalogue {
namespace {

// Builds the constant tables of the built-in families by including BuiltinFamilies.def again for
// each table, with only that table's row macros defined here beforehand. The tables keep the order
// of the rows in that file, and one Source gathers them, which familyList() hands out by
// reference. Where a row begins with __LINE__, the macro expands inside the .def, so the number
// stored is the row's line there and not a line of this file.
const KeeperRow keeperRows[] = {
#define BIF_KEEPER(family, names, returns, parameters, types, lengths)                            \
  {__LINE__, #family, names, returns, parameters, types, lengths, ""},
#define BIF_KEEPER_MASKED(family, names, returns, parameters, types, lengths)                     \
  {__LINE__, #family, names, returns, parameters, types, lengths, "masked"},
#define BIF_KEEPER_TAGGED(tag, family, names, returns, parameters, types, lengths)                \
  {__LINE__, #family, names, returns, parameters, types, lengths, #tag},
#include "BuiltinFamilies.def"
};

const Mark keeperMarks[] = {
#define BIF_KEEPER_MARK(mark, families, patterns) {__LINE__, #mark, families, patterns},
#include "BuiltinFamilies.def"
};

const char *const runtimeFunctions[] = {
#define BIF_KEEPER_RUNTIME(name) #name,
#include "BuiltinFamilies.def"
};

// Unlike the runtime names above, which are stringised from a bare word, these rows supply their
// own string expression.
const char *const tierFunctions[] = {
#define BIF_KEEPER_TIER(names) names,
#include "BuiltinFamilies.def"
};

const FamilyCount familyCounts[] = {
#define BIF_KEEPER_FAMILY(family, count, attributes) {__LINE__, #family, count, attributes},
#include "BuiltinFamilies.def"
};

const VariantRow variantRows[] = {
#define BIF_VARIANTS(family, names, parameters, types, lengths, codings, forms, vls, call)         \
  {__LINE__, #family, names, parameters, types, lengths, codings, forms, vls, call},
#include "BuiltinFamilies.def"
};

const Mark variantMarks[] = {
#define BIF_VARIANTS_MARK(mark, families, patterns) {__LINE__, #mark, families, patterns},
#include "BuiltinFamilies.def"
};

const VariantFamilies variantFamilies[] = {
#define BIF_VARIANT_FAMILIES(forms, call, names) {__LINE__, forms, call, names},
#include "BuiltinFamilies.def"
};

const std::pair<const char *, const char *> aliasRows[] = {
#define BIF_ALIAS(alias, canonical) {alias, canonical},
#include "BuiltinFamilies.def"
};

const char *const sortAliasPrefixes[] = {
#define BIF_SORT_ALIAS_PREFIX(prefix) prefix,
#include "BuiltinFamilies.def"
};

// The initialisers are positional: their order has to follow the members of Source, and a new
// table needs its place in both.
const Source rows = {keeperRows,   keeperMarks,     runtimeFunctions, tierFunctions,
                     familyCounts, variantRows,     variantMarks,     variantFamilies,
                     aliasRows,    sortAliasPrefixes};

} // namespace

const Source &familyList() { return rows; }

} // namespace BuiltinCatalogue
