//===- uvk_accuracy_interface.h - Math accuracy attributes --------*- C++ -*-===//
//
// Answers, for a math function name and a list of accuracy attributes, which
// entry point of the vector-math library (names beginning "__kvlm_") or of
// the scalar math library satisfies them. The libraries are described by a
// constant catalogue (MathLibraryCatalogue); nothing here does I/O, and
// every call works on its own request record.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_UVK_ACCURACY_INTERFACE_H
#define ZEMYX_SCALAR_MATHLIB_UVK_ACCURACY_INTERFACE_H

#include "llvm/ADT/StringRef.h"
#include "llvm/TargetParser/Triple.h"

#include <optional>

namespace libuvk_attr {

class MathLibraryCatalogue;

/// One accuracy attribute: its name without the "zor-" prefix and its value.
/// The caller owns the list.
struct ZorAttr {
  const char *name;
  const char *value;
  const ZorAttr *next;
};

/// Precision kinds, from the catalogue's one-letter codes.
enum PrecisionEnum : int {
  PrecisionUnknown = -1,
  PrecisionSingle = 0,
  PrecisionDouble = 1,
  PrecisionExtended = 2,
  PrecisionQuad = 3,
  PrecisionInt8 = 4,
  PrecisionUInt8 = 5,
  PrecisionInt16 = 6,
  PrecisionUInt16 = 7,
  PrecisionInt32 = 8,
  PrecisionUInt32 = 9,
  PrecisionInt64 = 10,
  PrecisionUInt64 = 11,
  PrecisionComplexSingle = 12,
  PrecisionComplexDouble = 13,
  PrecisionComplexExtended = 14,
  PrecisionComplexQuad = 15,
  PrecisionHalf = 16,
  PrecisionComplexHalf = 17,
};

/// Accuracy classes of a description.
enum AccuracyClass : int {
  ClassMedium = 0,         ///< up to 4 ulps
  ClassLow = 1,            ///< "_ep"
  ClassArchConsistent = 2, ///< "_br"; scalar names "__bwr_"
  ClassHigh = 3,           ///< "_ha"
  ClassReference = 4,      ///< "_rf"
  ClassCorrectlyRounded = 5,
};

/// ISA sets; an index into a description's variant names.
enum IsaSet : int {
  IsaForcedDynamic = -1,
  IsaAll = 0,
  IsaX87 = 1,
  IsaSSE = 2,
  IsaSSE2 = 3,
  IsaSSE3 = 4,
  IsaSSSE3 = 5,
  IsaSSE41 = 6,
  IsaSSE42 = 7,
  IsaAVX = 8,
  IsaAVX2 = 9,
  IsaAccelAVX512 = 10,
  IsaMainAVX512 = 11,
  IsaMainAVX512ZmmLow = 12,
  IsaMainAVX512Plus = 13,
};

constexpr int NumIsaSets = 14;

/// A catalogue row, or a request (fields 1 and 15 unused then).
struct FunctionDescriptionType {
  const char *base_name;
  unsigned ordinal;
  int precision;
  int accuracy_class;
  int isa_set;
  float max_error;
  float absolute_error;
  float accuracy_bits;
  int domain_exclusion;
  int arch_consistency;
  int valid_status_bits;
  int use_kvlm;
  int zmm_low;
  int fusa;
  /// Column 0: the generic entry point; the others the entry points for
  /// that ISA set. "" means no such variant, null that the table does not
  /// serve this ISA set at all.
  const char *variants[NumIsaSets];
};

/// A row of the scalar library's description table: name, precision
/// letter, fusa-capable ("true"/"false"), then the names for the classes
/// medium, low, arch-consistent and high.
struct LibmDescriptionType {
  const char *name;
  const char *precision;
  const char *fusa_capable;
  const char *medium;
  const char *low;
  const char *arch_consistent;
  const char *high;
};

struct ZorFuncSelectionResult {
  const char *name;  ///< lives in the catalogue's tables
  bool is_generic;   ///< column 0, or a description-table name
};

/// The entry point for `name` under `attributes` on `arch`/`os`, from
/// `catalogue` (the generated one when null); empty when none fits.
std::optional<ZorFuncSelectionResult>
get_library_function(const char *name, const ZorAttr *attributes,
                     llvm::Triple::ArchType arch, llvm::Triple::OSType os,
                     const MathLibraryCatalogue *catalogue = nullptr);

/// True when `name` is a row of the description table.
bool is_libm_function(const char *name, const MathLibraryCatalogue *catalogue = nullptr);

/// True for the 17 attribute names (without "zor-").
bool isValidZORAttributeName(llvm::StringRef name);

/// The request `get_library_function` matches rows against, after its
/// first three steps (attributes applied, platform rules): for tests and
/// for callers that want to know the accuracy class asked for. `precision`
/// is the request's precision kind.
FunctionDescriptionType buildRequest(int precision, const ZorAttr *attributes,
                                     llvm::Triple::ArchType arch, llvm::Triple::OSType os);

/// 2^(mantissa bits of `kind` - bits); 0 for kinds without mantissa bits.
float attrBits2Ulps(float bits, int kind);

/// The precision kind of a one-letter code.
int attrMapPrecisionStr2Enum(char letter);

} // namespace libuvk_attr

#endif // ZEMYX_SCALAR_MATHLIB_UVK_ACCURACY_INTERFACE_H
