//===- search.cpp - Catalogue search of the accuracy interface ------------===//

#include "MathLibraryCatalogue.h"
#include "uvk_accuracy_interface.h"
#include "uvk_accuracy_request.h"

#include <cstring>
#include <string>

namespace libuvk_attr {

namespace {

const MathLibraryCatalogue &catalogueOr(const MathLibraryCatalogue *catalogue) {
  return catalogue ? *catalogue : MathLibraryCatalogue::generated();
}

bool inIsaRange(int isa) { return isa >= IsaForcedDynamic && isa < NumIsaSets; }

bool kvlmMatchFuncDescriptions(const FunctionDescriptionType &request,
                               const FunctionDescriptionType &row) {
  if (!inIsaRange(request.isa_set) || !inIsaRange(row.isa_set))
    return false;
  if (row.max_error > request.max_error)
    return false;
  if ((row.domain_exclusion & ~request.domain_exclusion) != 0)
    return false;
  if (row.arch_consistency < request.arch_consistency ||
      row.valid_status_bits < request.valid_status_bits || row.use_kvlm < request.use_kvlm ||
      row.fusa < request.fusa)
    return false;
  return row.accuracy_class == request.accuracy_class ||
         (row.accuracy_class != ClassReference && request.accuracy_class != ClassReference);
}

/// -4 when fusa is asked for and the row is not fusa-capable.
int libmGetNameIndex(const MathLibraryCatalogue &catalogue, const char *name, bool fusa) {
  int index = catalogue.descriptionIndex(name);
  if (index < 0)
    return index;
  if (fusa && std::strcmp(catalogue.descriptions()[index].fusa_capable, "true") != 0)
    return -4;
  return index;
}

int libmGetFuncPrecision(const MathLibraryCatalogue &catalogue, const char *name) {
  int index = catalogue.descriptionIndex(name);
  if (index < 0)
    return PrecisionUnknown;
  const char *letter = catalogue.descriptions()[index].precision;
  return letter && *letter ? attrMapPrecisionStr2Enum(*letter) : PrecisionUnknown;
}

bool nonEmpty(const char *name) { return name && *name; }

/// Step 7: the first matching row that yields a name.
std::optional<ZorFuncSelectionResult> searchRows(llvm::ArrayRef<FunctionDescriptionType> rows,
                                                 FunctionDescriptionType &request, bool isKvlm) {
  for (const FunctionDescriptionType &row : rows) {
    if (!kvlmMatchFuncDescriptions(request, row))
      continue;
    int column;
    if (request.isa_set == IsaMainAVX512) {
      if (request.zmm_low)
        request.isa_set = IsaMainAVX512ZmmLow;
      column = request.isa_set;
    } else if (request.isa_set == IsaForcedDynamic) {
      request.isa_set = IsaAll;
      column = IsaAll;
    } else if (request.isa_set >= NumIsaSets) {
      return std::nullopt;
    } else {
      column = request.isa_set;
    }
    const char *selected = row.variants[column];
    if (!selected)
      return std::nullopt;
    if (!request.fusa) {
      if (nonEmpty(selected)) {
        if (column == IsaSSE42) {
          if (nonEmpty(row.variants[0]))
            return ZorFuncSelectionResult{row.variants[0], false};
          continue;
        }
        return ZorFuncSelectionResult{selected, column == 0};
      }
      if (nonEmpty(row.variants[0]))
        return ZorFuncSelectionResult{row.variants[0], true};
      continue;
    }
    const bool skipSelected =
        column == IsaAVX || column == IsaAVX2 || column == IsaMainAVX512ZmmLow;
    if (!skipSelected && nonEmpty(selected))
      return ZorFuncSelectionResult{selected, column == 0};
    if (isKvlm)
      continue;
    for (int below = 0; below < column; ++below)
      if (nonEmpty(row.variants[below]))
        return ZorFuncSelectionResult{row.variants[below], below == 0};
  }
  return std::nullopt;
}

} // namespace

bool is_libm_function(const char *name, const MathLibraryCatalogue *catalogue) {
  return name && catalogueOr(catalogue).descriptionIndex(name) >= 0;
}

std::optional<ZorFuncSelectionResult>
get_library_function(const char *name, const ZorAttr *attributes, llvm::Triple::ArchType arch,
                     llvm::Triple::OSType os, const MathLibraryCatalogue *catalogue) {
  if (!name)
    return std::nullopt;
  const MathLibraryCatalogue &cat = catalogueOr(catalogue);
  const bool is32 = arch == llvm::Triple::x86;
  const CatalogueTable kvlmTable = is32 ? CatalogueTable::Kvlm32 : CatalogueTable::Kvlm64;
  const CatalogueTable libmTable = is32 ? CatalogueTable::Libm32 : CatalogueTable::Libm64;

  // Step 1: the rows of the name, or the description table only.
  bool isKvlm = std::strstr(name, "kvlm") != nullptr;
  llvm::ArrayRef<FunctionDescriptionType> rows = cat.rowsOf(isKvlm ? kvlmTable : libmTable, name);
  bool descriptionOnly = false;
  int precision;
  if (!rows.empty()) {
    precision = rows.front().precision;
  } else if (isKvlm) {
    return std::nullopt;
  } else {
    precision = libmGetFuncPrecision(cat, name);
    if (cat.descriptionIndex(name) < 0)
      return std::nullopt;
    descriptionOnly = true;
  }

  // Steps 2 and 3.
  FunctionDescriptionType request = initialRequest(precision);
  applyAttributes(request, attributes);
  applyPlatformRules(request, arch, os);

  // Step 4: the path.
  bool searchTable = isKvlm;
  if (!isKvlm) {
    if (request.use_kvlm) {
      std::string kvlmName = "__kvlm_";
      kvlmName.append(name, strnlen(name, 100));
      kvlmName += '1';
      llvm::ArrayRef<FunctionDescriptionType> kvlmRows = cat.rowsOf(kvlmTable, kvlmName);
      if (kvlmRows.empty() || kvlmRows.front().precision != request.precision)
        return std::nullopt;
      rows = kvlmRows;
      isKvlm = true;
      searchTable = true;
    } else {
      searchTable = !descriptionOnly &&
                    (request.fusa || request.accuracy_class == ClassReference ||
                     (request.isa_set != IsaAll && request.accuracy_class != ClassArchConsistent));
    }
  }

  // Step 5: 32-bit integer functions are exact.
  if (request.precision == PrecisionInt32 || request.precision == PrecisionUInt32) {
    request.accuracy_class = ClassCorrectlyRounded;
    request.max_error = 0.5f;
    request.absolute_error = 1e30f;
    request.accuracy_bits = 53;
    request.domain_exclusion = 0;
    request.arch_consistency = 1;
  }

  if (searchTable)
    return searchRows(rows, request, isKvlm);

  // Step 6: the description table.
  int index = libmGetNameIndex(cat, name, request.fusa);
  if (index < 0 || request.accuracy_class > ClassHigh)
    return std::nullopt;
  const LibmDescriptionType &row = cat.descriptions()[index];
  const char *columns[] = {row.medium, row.low, row.arch_consistent, row.high};
  const char *chosen = request.fusa && request.accuracy_class == ClassArchConsistent
                           ? row.medium
                           : columns[request.accuracy_class];
  if (!nonEmpty(chosen))
    return std::nullopt;
  return ZorFuncSelectionResult{chosen, true};
}

} // namespace libuvk_attr
