//===- FixtureMathCatalogue.cpp - The tests' hand-written catalogue -------===//
//
// A few base names of each kind, in the form of the full libraries' tables:
// rows of one name adjacent in the order low, medium, high, arch-consistent,
// reference (class 5 first), variant columns filled by the width of the
// entry point. The tests select it by name ("fixture-catalogue" of the
// mapping pass); the program never does.
//
//===----------------------------------------------------------------------===//

#include "MathLibraryCatalogue.h"

using namespace libuvk_attr;

namespace {

constexpr float Big = 1e30f;
constexpr float LowDouble = 67108864.0f; // 2^26

// Columns 0 and 7-13 of a row; columns 1-6 are empty in every table.
#define COLS(c0, c7, c8, c9, c10, c11, c12, c13)                              \
  { c0, "", "", "", "", "", "", c7, c8, c9, c10, c11, c12, c13 }
// A variant of every ISA column from 7 (up to 128 bits).
#define COLS128(n) COLS(n, n "_c1", n "_a2", n "_a3", n "_e4", n "_a4", n "_a3", n "_a3")
// Columns 8 to 13 (256 bits).
#define COLS256(n) COLS(n, "", n "_a2", n "_a3", n "_e4", n "_a4", n "_a3", n "_a3")
// Columns 10 to 13 (512 bits).
#define COLS512(n) COLS(n, "", "", "", n "_e4", n "_a4", n "_c6", n "_c6")
// One name in every supported column (reference rows).
#define SAME128(n) COLS(n, n, n, n, n, n, n, n)
#define SAME256(n) COLS(n, "", n, n, n, n, n, n)

// base, ordinal, precision, class, isa, max error, absolute error, bits,
// domain exclusion, arch-consistency, valid-status-bits, use-kvlm, zmm-low,
// fusa, variants.
const FunctionDescriptionType Kvlm64[] = {
    // The telling rows: each accuracy class of a 1-lane double, a 512-bit row.
    {"__kvlm_acos1", 0, PrecisionDouble, ClassLow, 0, LowDouble, Big, 26, 0, 0, 0, 1, 0, 1,
     COLS128("__kvlm_acos1_ep")},
    {"__kvlm_acos1", 1, PrecisionDouble, ClassMedium, 0, 4.0f, Big, 50, 0, 0, 0, 1, 0, 1,
     COLS128("__kvlm_acos1")},
    {"__kvlm_acos1", 2, PrecisionDouble, ClassHigh, 0, 0.6f, Big, 52, 0, 0, 0, 1, 0, 1,
     COLS128("__kvlm_acos1_ha")},
    {"__kvlm_acos1", 3, PrecisionDouble, ClassArchConsistent, 0, 0.6f, Big, 52, 0, 1, 0, 1, 0, 1,
     COLS128("__kvlm_acos1_br")},
    {"__kvlm_acos1", 4, PrecisionDouble, ClassReference, 0, 0.5f, Big, 53, 0, 1, 0, 1, 0, 1,
     SAME128("__kvlm_acos1_rf_c0")},
    {"__kvlm_acos8", 5, PrecisionDouble, ClassMedium, 0, 4.0f, Big, 50, 0, 0, 0, 1, 0, 1,
     COLS512("__kvlm_acos8")},
    {"__kvlm_acos8", 6, PrecisionDouble, ClassHigh, 0, 0.6f, Big, 52, 0, 0, 0, 1, 0, 1,
     COLS512("__kvlm_acos8_ha")},
    {"__kvlm_ceil2", 7, PrecisionDouble, ClassCorrectlyRounded, 0, 0.5f, Big, 53, 0, 1, 0, 1, 0, 1,
     COLS128("__kvlm_ceil2")},
    {"__kvlm_ceil2", 8, PrecisionDouble, ClassReference, 0, 0.5f, Big, 53, 0, 1, 0, 1, 0, 1,
     SAME128("__kvlm_ceil2_rf_c0")},
    {"__kvlm_sin1", 9, PrecisionDouble, ClassMedium, 0, 4.0f, Big, 50, 0, 0, 0, 1, 0, 1,
     COLS128("__kvlm_sin1")},
    {"__kvlm_sin1", 10, PrecisionDouble, ClassHigh, 0, 0.6f, Big, 52, 0, 0, 0, 1, 0, 1,
     COLS128("__kvlm_sin1_ha")},
    {"__kvlm_sin4", 11, PrecisionDouble, ClassLow, 0, LowDouble, Big, 26, 0, 0, 0, 1, 0, 1,
     COLS256("__kvlm_sin4_ep")},
    {"__kvlm_sin4", 12, PrecisionDouble, ClassMedium, 0, 4.0f, Big, 50, 0, 0, 0, 1, 0, 1,
     COLS256("__kvlm_sin4")},
    {"__kvlm_sin4", 13, PrecisionDouble, ClassHigh, 0, 0.6f, Big, 52, 0, 0, 0, 1, 0, 1,
     COLS256("__kvlm_sin4_ha")},
    {"__kvlm_sin4", 14, PrecisionDouble, ClassReference, 0, 0.5f, Big, 53, 0, 1, 0, 1, 0, 1,
     SAME256("__kvlm_sin4_rf_a2")},
    // Float sine: high only at 1 and 16 lanes, masked forms at 8 and 16.
    {"__kvlm_sinf1", 15, PrecisionSingle, ClassMedium, 0, 4.0f, Big, 21, 0, 0, 0, 1, 0, 1,
     COLS128("__kvlm_sinf1")},
    {"__kvlm_sinf1", 16, PrecisionSingle, ClassHigh, 0, 0.6f, Big, 23, 0, 0, 0, 1, 0, 1,
     COLS128("__kvlm_sinf1_ha")},
    {"__kvlm_sinf4", 17, PrecisionSingle, ClassMedium, 0, 4.0f, Big, 21, 0, 0, 0, 1, 0, 1,
     COLS128("__kvlm_sinf4")},
    {"__kvlm_sinf8", 18, PrecisionSingle, ClassMedium, 0, 4.0f, Big, 21, 0, 0, 0, 1, 0, 1,
     COLS256("__kvlm_sinf8")},
    {"__kvlm_sinf8_mask", 19, PrecisionSingle, ClassMedium, 0, 4.0f, Big, 21, 0, 0, 0, 1, 0, 1,
     COLS256("__kvlm_sinf8_mask")},
    {"__kvlm_sinf16", 20, PrecisionSingle, ClassMedium, 0, 4.0f, Big, 21, 0, 0, 0, 1, 0, 1,
     COLS512("__kvlm_sinf16")},
    {"__kvlm_sinf16", 21, PrecisionSingle, ClassHigh, 0, 0.6f, Big, 23, 0, 0, 0, 1, 0, 1,
     COLS512("__kvlm_sinf16_ha")},
    {"__kvlm_sinf16_mask", 22, PrecisionSingle, ClassMedium, 0, 4.0f, Big, 21, 0, 0, 0, 1, 0, 1,
     COLS512("__kvlm_sinf16_mask")},
    {"__kvlm_sinf16_mask", 22, PrecisionSingle, ClassHigh, 0, 0.6f, Big, 23, 0, 0, 0, 1, 0, 1,
     COLS512("__kvlm_sinf16_ha_mask")},
    // Power and cube root of 8 floats, for the cube-root rewrite.
    {"__kvlm_powf8", 23, PrecisionSingle, ClassMedium, 0, 4.0f, Big, 21, 0, 0, 0, 1, 0, 1,
     COLS256("__kvlm_powf8")},
    {"__kvlm_cbrtf8", 24, PrecisionSingle, ClassMedium, 0, 4.0f, Big, 21, 0, 0, 0, 1, 0, 1,
     COLS256("__kvlm_cbrtf8")},
    // Complex float absolute value: four complex lanes of 64 bits.
    {"__kvlm_cabsf4", 25, PrecisionComplexSingle, ClassMedium, 0, 4.0f, Big, 21, 0, 0, 0, 1, 0, 0,
     COLS256("__kvlm_cabsf4")},
    // Signed division of four 32-bit integers (128 bits: code a2 up to column 13).
    {"__kvlm_idiv4", 26, PrecisionInt32, ClassCorrectlyRounded, 0, 0.5f, Big, 53, 0, 1, 0, 1, 0, 0,
     COLS("__kvlm_idiv4", "", "__kvlm_idiv4_a2", "__kvlm_idiv4_a2", "__kvlm_idiv4_a2",
          "__kvlm_idiv4_a2", "__kvlm_idiv4_a2", "__kvlm_idiv4_a2")},
};

// 32-bit x86: no column 7, codes b2, d3, b4.
#define COLS32_256(n) COLS(n, "", n "_b2", n "_d3", n "_f4", n "_b4", n "_d3", n "_d3")
const FunctionDescriptionType Kvlm32[] = {
    {"__kvlm_sin4", 0, PrecisionDouble, ClassMedium, 0, 4.0f, Big, 50, 0, 0, 0, 1, 0, 0,
     COLS32_256("__kvlm_sin4")},
    {"__kvlm_sin4", 1, PrecisionDouble, ClassHigh, 0, 0.6f, Big, 52, 0, 0, 0, 1, 0, 0,
     COLS32_256("__kvlm_sin4_ha")},
    {"__kvlm_sin4", 2, PrecisionDouble, ClassReference, 0, 0.5f, Big, 53, 0, 1, 0, 1, 0, 0,
     COLS("__kvlm_sin4_rf_b2", "", "__kvlm_sin4_rf_b2", "__kvlm_sin4_rf_b2", "__kvlm_sin4_rf_b2",
          "__kvlm_sin4_rf_b2", "__kvlm_sin4_rf_b2", "__kvlm_sin4_rf_b2")},
};

// Scalar names with ISA-specialised variants; column 13 is null.
#define LIBM_COLS(c0, c9, c11, c12) {c0, "", "", "", "", "", "", "", "", c9, "", c11, c12, nullptr}
const FunctionDescriptionType Libm64[] = {
    {"sin", 0, PrecisionDouble, ClassReference, 0, 0.6f, Big, 52, 0, 0, 1, 0, 0, 1,
     LIBM_COLS("__libm_sin_rf", "", "", "")},
    {"sin", 1, PrecisionDouble, ClassHigh, 0, 0.6f, Big, 52, 0, 0, 1, 0, 0, 1,
     LIBM_COLS("__libm_sin_c0", "__libm_sin_a3", "__libm_sin_a4", "__libm_sin_a3")},
    {"sinf", 2, PrecisionSingle, ClassHigh, 0, 0.6f, Big, 23, 0, 0, 1, 0, 0, 1,
     LIBM_COLS("__libm_sinf_c0", "__libm_sinf_a3", "", "__libm_sinf_a3")},
};

const FunctionDescriptionType Libm32[] = {
    {"empty_function", 0, PrecisionDouble, ClassHigh, 0, 0.6f, Big, 52, 0, 0, 1, 0, 0, 0,
     LIBM_COLS("", "", "", "")},
};

// Sorted by name.
const LibmDescriptionType Descriptions[] = {
    {"__libm_sse2_sincos", "d", "false", "__libm_sse2_sincos", "__libm_sse2_sincos", "",
     "__libm_sse2_sincos"},
    {"acos", "d", "true", "acos", "acos", "__bwr_acos", "acos"},
    {"cos", "d", "true", "cos", "cos", "__bwr_cos", "cos"},
    {"pow", "d", "true", "pow", "pow", "__bwr_pow", "pow"},
    {"powf", "s", "true", "powf", "powf", "__bwr_powf", "powf"},
    {"sin", "d", "true", "sin", "sin", "__bwr_sin", "sin"},
    {"sincos", "d", "true", "sincos", "sincos", "__bwr_sincos", "sincos"},
    {"sincosf", "s", "true", "sincosf", "sincosf", "__bwr_sincosf", "sincosf"},
    {"sinf", "s", "true", "sinf", "sinf", "__bwr_sinf", "sinf"},
    {"sqrtf", "s", "true", "sqrtf", "sqrtf", "", "sqrtf"},
    {"tgamma", "d", "false", "tgamma", "tgamma", "", "tgamma"},
};

} // namespace

const MathLibraryCatalogue &MathLibraryCatalogue::fixture() {
  static const MathLibraryCatalogue Catalogue(Kvlm64, Kvlm32, Libm64, Libm32, Descriptions);
  return Catalogue;
}
