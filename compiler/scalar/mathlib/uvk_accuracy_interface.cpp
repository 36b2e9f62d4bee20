//===- uvk_accuracy_interface.cpp - Math accuracy attributes --------------===//
//
// Parsing of the accuracy attributes and building of the request record
// that catalogue rows are matched against.
//
//===----------------------------------------------------------------------===//

#include "uvk_accuracy_interface.h"
#include "uvk_accuracy_request.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace libuvk_attr {

namespace {

// Sorted: looked up by binary search; the index is the attribute's type.
const char *const valid_attributes_names[] = {
    "absolute-error",    "accuracy-bits",    "accuracy-bits-128", "accuracy-bits-16",
    "accuracy-bits-32",  "accuracy-bits-64", "accuracy-bits-80",  "arch-consistency",
    "domain-exclusion",  "force-dynamic",    "fusa",              "isa-set",
    "max-error",         "precision",        "use-kvlm",          "valid-status-bits",
    "zmm-low",
};
// The table's index doubles as the enum value below, so this count, the table and AttributeType
// have to change together.
constexpr int NumAttributes = sizeof(valid_attributes_names) / sizeof(valid_attributes_names[0]);

// Values from 0 up repeat the table's order, because the index found by the search is stored
// directly as the type. A new name goes into its strcmp position in the table and the same
// position here; "accuracy-bits-128" precedes "accuracy-bits-16" because '2' sorts before '6'.
enum AttributeType : int {
  AttrEmptyName = -1,
  AttrUnknown = -3,
  AttrAbsoluteError = 0,
  AttrAccuracyBits,
  AttrAccuracyBits128,
  AttrAccuracyBits16,
  AttrAccuracyBits32,
  AttrAccuracyBits64,
  AttrAccuracyBits80,
  AttrArchConsistency,
  AttrDomainExclusion,
  AttrForceDynamic,
  AttrFusa,
  AttrIsaSet,
  AttrMaxError,
  AttrPrecision,
  AttrUseKvlm,
  AttrValidStatusBits,
  AttrZmmLow,
};

// Indexed by the ISA-set number.
const char *const isa_set_names[NumIsaSets] = {
    "all",  "x87",  "sse",         "sse2",        "sse3",
    "ssse3", "sse41", "sse42",     "avx",         "avx2",
    "accelavx512", "mainavx512", "mainavx512zmmlow", "mainavx512plus",
};

// Serves both as the exclusive upper bound of the correctly rounded class and as the error that
// "high" asks for; 0.6 is not below itself, so "high" lands in ClassHigh.
constexpr float HighThreshold = 0.6f;

/// Binary search over a sorted table of C strings.
int UVK_ATTR_get_name_index(const char *name, const char *const *table, int count) {
  if (!name || !*name)
    return AttrEmptyName;
  // With the 17 attribute names, "isa-set" probes indexes 8, 12, 10 and then 11, where it matches.
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int cmp = std::strcmp(name, table[mid]);
    if (cmp == 0)
      return mid;
    if (cmp < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return AttrUnknown;
}

/// The attribute's value: a float, an integer, or the text.
struct FunctionAttributeType {
  // Tells which union member was written; attrUpdateFuncDescription must read that same member.
  int type;
  bool valid; ///< false when the value does not parse
  union {
    float f;
    int i;
    const char *s;
  } value;
};

// The whole text has to be a number, so "1.5x" fails. strtod also accepts "nan" and "inf", which
// is why applyMaxError has to deal with NaN itself.
bool parseFloat(const char *text, float &out) {
  if (!text || !*text)
    return false;
  char *end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0')
    return false;
  // Out-of-range values saturate, as a float conversion would.
  out = static_cast<float>(v);
  return true;
}

bool parseInt(const char *text, int &out) {
  if (!text || !*text)
    return false;
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // The limits matter where long is wider than int; where both have the same size, ERANGE alone
  // catches overflow. On failure `out` is left untouched.
  if (end == text || *end != '\0' || errno == ERANGE ||
      v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  out = static_cast<int>(v);
  return true;
}

int parseIsaSet(const char *text) {
  for (int i = 0; i < NumIsaSets; ++i)
    if (text && std::strcmp(text, isa_set_names[i]) == 0)
      return i;
  // Differs from IsaForcedDynamic (-1), so an unknown set name cannot be mistaken for a forced
  // dynamic request.
  return -2;
}

FunctionAttributeType attrExternal2InternalAttr(const ZorAttr &attr) {
  FunctionAttributeType out{};
  out.type = UVK_ATTR_get_name_index(attr.name, valid_attributes_names, NumAttributes);
  out.valid = true;
  switch (out.type) {
  case AttrAbsoluteError:
  case AttrAccuracyBits:
  case AttrAccuracyBits128:
  case AttrAccuracyBits16:
  case AttrAccuracyBits32:
  case AttrAccuracyBits64:
  case AttrAccuracyBits80:
  case AttrMaxError:
    out.valid = parseFloat(attr.value, out.value.f);
    break;
  case AttrArchConsistency:
  case AttrForceDynamic:
  case AttrFusa:
  case AttrUseKvlm:
  case AttrValidStatusBits:
  case AttrZmmLow:
    // Only the exact text "true" gives 1. Null or other text gives 0 and stays valid, so such an
    // attribute still overwrites an earlier "true".
    out.value.i = attr.value && std::strcmp(attr.value, "true") == 0;
    break;
  case AttrDomainExclusion:
    out.valid = parseInt(attr.value, out.value.i);
    break;
  case AttrIsaSet:
    // An unknown name is not marked invalid: it reaches attrUpdateFuncDescription, which turns it
    // into IsaAll.
    out.value.i = parseIsaSet(attr.value);
    break;
  case AttrPrecision:
    // Null becomes an empty string because the update step passes this pointer to strcmp; it then
    // matches no precision word and changes nothing.
    out.value.s = attr.value ? attr.value : "";
    break;
  default:
    out.valid = false;
    break;
  }
  return out;
}

// Counts fraction bits without the leading integer bit, so single gives 23, not 24. Integer and
// unknown kinds give 0, which attrBits2Ulps tests for.
int mantissaBits(int kind) {
  switch (kind) {
  case PrecisionSingle:
  case PrecisionComplexSingle:
    return 23;
  case PrecisionDouble:
  case PrecisionComplexDouble:
    return 52;
  case PrecisionExtended:
  case PrecisionComplexExtended:
    return 63;
  case PrecisionQuad:
  case PrecisionComplexQuad:
    return 112;
  case PrecisionHalf:
  case PrecisionComplexHalf:
    return 10;
  default:
    return 0;
  }
}

/// The width an "accuracy-bits-<N>" attribute applies to.
int accuracyBitsWidth(int kind) {
  switch (kind) {
  case PrecisionHalf:
  case PrecisionComplexHalf:
    return 16;
  case PrecisionSingle:
  case PrecisionComplexSingle:
    return 32;
  case PrecisionDouble:
  case PrecisionComplexDouble:
    return 64;
  case PrecisionExtended:
  case PrecisionComplexExtended:
    return 80;
  case PrecisionQuad:
  case PrecisionComplexQuad:
    return 128;
  default:
    return 0;
  }
}

// The error at which ClassMedium ends and ClassLow begins. Complex, extended and quad kinds take
// the default, which leaves them a medium band of just 4 to 5 ulps.
float lowThreshold(int kind) {
  switch (kind) {
  case PrecisionDouble:
    return 67108864.0f; // 2^26
  case PrecisionSingle:
    return 4096.0f;
  case PrecisionHalf:
    return 32.0f;
  default:
    return 5.0f;
  }
}

/// 2^e for the integral exponents the conversion meets (exact).
float UVK_ATTR_exp2f(float e) { return std::exp2f(e); }

// Derives the class from the error bound. For double, 0.5 gives correctly rounded, 1 high, 4
// medium and 67108864 low, since each bound belongs to the looser class. Once arch consistency is
// set, neither the error nor the class changes here.
void applyMaxError(FunctionDescriptionType &request, float v) {
  if (request.arch_consistency)
    return;
  // Reference is sticky: a later "high" or max-error replaces the number but not the class.
  if (request.accuracy_class == ClassReference) {
    request.max_error = v;
    return;
  }
  // NaN fails every comparison below, so without this test it would fall through to ClassLow.
  if (std::isnan(v) || v < 0)
    return;
  request.max_error = v;
  if (v < HighThreshold)
    request.accuracy_class = ClassCorrectlyRounded;
  else if (v < 4.0f)
    request.accuracy_class = ClassHigh;
  else if (v < lowThreshold(request.precision))
    request.accuracy_class = ClassMedium;
  else
    request.accuracy_class = ClassLow;
}

// For double, 50 bits become 2^(52-50) = 4 ulps and so ClassMedium. The bits are recorded even
// when applyMaxError then ignores the error.
void applyAccuracyBits(FunctionDescriptionType &request, float bits) {
  request.accuracy_bits = bits;
  applyMaxError(request, attrBits2Ulps(bits, request.precision));
}

void attrUpdateFuncDescription(FunctionDescriptionType &request, const FunctionAttributeType &attr) {
  if (!attr.valid)
    return;
  const int kind = request.precision;
  switch (attr.type) {
  case AttrPrecision: {
    const char *text = attr.value.s;
    float value;
    if (std::strcmp(text, "reference") == 0) {
      // Has to be set before applyMaxError runs, so that the call takes its reference branch and
      // does not derive ClassHigh from 0.6.
      request.accuracy_class = ClassReference;
      value = HighThreshold;
    } else if (std::strcmp(text, "high") == 0) {
      value = HighThreshold;
    } else if (std::strcmp(text, "medium") == 0) {
      value = 4.0f;
    } else if (std::strcmp(text, "low") == 0) {
      // Equal to the bound that applyMaxError compares against, hence ClassLow for every kind.
      value = lowThreshold(kind);
    } else {
      return;
    }
    applyMaxError(request, value);
    return;
  }
  case AttrMaxError:
    applyMaxError(request, attr.value.f);
    return;
  case AttrAccuracyBits:
    applyAccuracyBits(request, attr.value.f);
    return;
  case AttrAccuracyBits16:
  case AttrAccuracyBits32:
  case AttrAccuracyBits64:
  case AttrAccuracyBits80:
  case AttrAccuracyBits128: {
    // In table order: "-128", "-16", "-32", "-64", "-80".
    static const int widths[] = {128, 16, 32, 64, 80};
    const int width = widths[attr.type - AttrAccuracyBits128];
    // A list may carry one value per width; a double request takes just the "-64" one. Integer
    // kinds have width 0 and match none.
    if (width == accuracyBitsWidth(kind))
      applyAccuracyBits(request, attr.value.f);
    return;
  }
  case AttrArchConsistency:
    request.arch_consistency = attr.value.i;
    // Later max-error and accuracy-bits attributes then leave this class in place, because
    // applyMaxError returns at once.
    if (attr.value.i)
      request.accuracy_class = ClassArchConsistent;
    return;
  case AttrAbsoluteError:
    // Only the absolute-error field: it takes no part in row matching.
    if (!request.arch_consistency)
      request.absolute_error = attr.value.f;
    return;
  case AttrDomainExclusion:
    request.domain_exclusion = attr.value.i;
    return;
  case AttrFusa:
    request.fusa = attr.value.i;
    return;
  case AttrValidStatusBits:
    request.valid_status_bits = attr.value.i;
    return;
  case AttrUseKvlm:
    request.use_kvlm = attr.value.i;
    return;
  case AttrZmmLow:
    request.zmm_low = attr.value.i;
    return;
  case AttrForceDynamic:
    // True discards an isa-set given earlier. False undoes only a forced state, so an explicitly
    // chosen set survives it.
    if (attr.value.i)
      request.isa_set = IsaForcedDynamic;
    else if (request.isa_set == IsaForcedDynamic)
      request.isa_set = IsaAll;
    return;
  case AttrIsaSet:
    // Forced dynamic wins over isa-set in whichever order the two appear.
    if (request.isa_set == IsaForcedDynamic)
      return;
    // Keeps isa_set usable as an index into the variants.
    request.isa_set = attr.value.i >= 0 && attr.value.i < NumIsaSets ? attr.value.i : IsaAll;
    return;
  default:
    return;
  }
}

} // namespace

bool isValidZORAttributeName(llvm::StringRef name) {
  if (name.empty())
    return false;
  // Compares by length, since a StringRef need not end in a null byte as the strcmp search
  // requires.
  for (const char *valid : valid_attributes_names)
    if (name == valid)
      return true;
  return false;
}

// For single, 22 bits give 2^(23-22) = 2 ulps and 24 bits give 0.5.
float attrBits2Ulps(float bits, int kind) {
  const int mantissa = mantissaBits(kind);
  if (!mantissa)
    return 0.0f;
  return UVK_ATTR_exp2f(static_cast<float>(mantissa) - bits);
}

int attrMapPrecisionStr2Enum(char letter) {
  switch (letter) {
  case 's':
    return PrecisionSingle;
  case 'd':
    return PrecisionDouble;
  case 'l':
    return PrecisionExtended;
  case 'q':
    return PrecisionQuad;
  case 'i':
    return PrecisionInt32;
  case 'u':
    return PrecisionUInt32;
  case 'c':
    return PrecisionComplexSingle;
  case 'z':
    return PrecisionComplexDouble;
  case 'x':
    return PrecisionComplexExtended;
  case 'w':
    return PrecisionComplexQuad;
  case 'h':
    return PrecisionHalf;
  case 'k':
    return PrecisionComplexHalf;
  default:
    return PrecisionUnknown;
  }
}

// Value initialisation zeroes the flags and variant pointers; the fields set below are those whose
// neutral value is not zero, or that are stated for clarity. With no attributes the request asks
// for correct rounding on any ISA set.
FunctionDescriptionType initialRequest(int precision) {
  FunctionDescriptionType request{};
  request.base_name = nullptr;
  request.ordinal = static_cast<unsigned>(-1);
  request.precision = precision;
  request.accuracy_class = ClassCorrectlyRounded;
  request.isa_set = IsaAll;
  // Negative: not given.
  request.max_error = -3.14f;
  request.absolute_error = -6.28f;
  request.accuracy_bits = -1.57f;
  request.domain_exclusion = ~0;
  return request;
}

// List order matters: of two max-error values the later one wins, and one placed after
// arch-consistency is ignored.
void applyAttributes(FunctionDescriptionType &request, const ZorAttr *attributes) {
  for (const ZorAttr *attr = attributes; attr; attr = attr->next)
    attrUpdateFuncDescription(request, attrExternal2InternalAttr(*attr));
}

// Has to follow applyAttributes, or a "fusa" or "reference" attribute would undo these rules. The
// Win32 OS value covers 64-bit Windows too. Only the class is lowered; max_error keeps its value.
void applyPlatformRules(FunctionDescriptionType &request, llvm::Triple::ArchType arch,
                        llvm::Triple::OSType os) {
  if (os == llvm::Triple::Win32 || arch == llvm::Triple::x86) {
    request.fusa = 0;
    if (request.accuracy_class == ClassReference)
      request.accuracy_class = ClassHigh;
  }
}

FunctionDescriptionType buildRequest(int precision, const ZorAttr *attributes,
                                     llvm::Triple::ArchType arch, llvm::Triple::OSType os) {
  FunctionDescriptionType request = initialRequest(precision);
  applyAttributes(request, attributes);
  applyPlatformRules(request, arch, os);
  return request;
}

} // namespace libuvk_attr
