//===- KvlmNaming.h - Names of the generated vector-math entry points -*- C++ -*-===//
//
// How the catalogue generated from the vector-math data file names its
// entry points, and which tier library exports each name. Shared by the
// generator (which writes the catalogue and the tier libraries) and the
// compiler (which checks that a call it leaves names an export of its
// tier), so the two cannot drift apart. Plain C++: the generator links no
// compiler library.
//
// A row of width W bits (vector length times element width) names, in
//   column 0        the generic entry point "__kvlm_<stem><VL><acc>[_mask]",
//   columns 8, 9    (W <= 256) that name + "_a2" (AVX) and "_a3" (AVX2),
//   columns 11-13   that name + "_a4", except "_a3" in columns 12 and 13
//                   for W <= 256,
// and no other column. <acc> is "" (medium, correctly rounded), "_ep"
// (low), "_ha" (high), "_br" (arch-consistent) or "_rf" (reference).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_KVLMNAMING_H
#define ZEMYX_SCALAR_MATHLIB_KVLMNAMING_H

#include <string_view>

namespace libuvk_attr {
namespace kvlm_naming {

constexpr int NumColumns = 14;

/// The dispatch-code suffix of column `column` for a row of `widthBits`;
/// null when the column names no variant (column 0 has no suffix: "").
constexpr const char *columnSuffix(int column, unsigned widthBits) {
  const bool narrow = widthBits <= 256;
  switch (column) {
  case 0:
    return "";
  case 8:
    return narrow ? "_a2" : nullptr;
  case 9:
    return narrow ? "_a3" : nullptr;
  case 11:
    return "_a4";
  case 12:
  case 13:
    return narrow ? "_a3" : "_a4";
  default:
    return nullptr;
  }
}

/// Register width in bits of a tier's library; 0 for an unknown tier.
constexpr unsigned tierRegisterBits(std::string_view tier) {
  if (tier == "a1")
    return 128;
  if (tier == "a2" || tier == "a3")
    return 256;
  if (tier == "a4" || tier == "a5")
    return 512;
  return 0;
}

/// Whether the library of `tier` exports the name of column `column` of a
/// row of `widthBits`: generic names wherever the registers are wide
/// enough, and the variants of the ISA sets a lookup at that tier can ask
/// for ("avx" at a2; "avx2" at a3 and, for calls that prefer AVX2, on the
/// AVX-512 tiers; the AVX-512 sets at a4 and a5).
constexpr bool tierExportsColumn(std::string_view tier, int column, unsigned widthBits) {
  const unsigned registerBits = tierRegisterBits(tier);
  if (!registerBits || widthBits > registerBits || !columnSuffix(column, widthBits))
    return false;
  switch (column) {
  case 0:
    return true;
  case 8:
    return tier == "a2";
  case 9:
    return tier == "a3" || registerBits == 512;
  case 11:
    return registerBits == 512;
  case 12:
  case 13:
    return widthBits <= 256 ? tier == "a3" || registerBits == 512 : registerBits == 512;
  default:
    return false;
  }
}

/// The accuracy suffix of a class (0 medium ... 5 correctly rounded).
constexpr const char *classSuffix(int accuracyClass) {
  switch (accuracyClass) {
  case 1:
    return "_ep";
  case 2:
    return "_br";
  case 3:
    return "_ha";
  case 4:
    return "_rf";
  default:
    return "";
  }
}

} // namespace kvlm_naming
} // namespace libuvk_attr

#endif // ZEMYX_SCALAR_MATHLIB_KVLMNAMING_H
