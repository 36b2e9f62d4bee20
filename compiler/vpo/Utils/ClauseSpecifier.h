//===- ClauseSpecifier.h - A parsed clause bundle tag -----------*- C++ -*-===//
//
// A clause bundle tag is the clause string, optionally followed by ":" and
// dot-separated modifiers ("QUAL.OMP.PRIVATE:TYPED"). The specifier splits
// it into the base clause, its id and the modifier flags of
// ClauseModifiers.def. It refers to the tag's text and must not outlive it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_UTILS_CLAUSESPECIFIER_H
#define ZEMYX_VPO_UTILS_CLAUSESPECIFIER_H

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {
namespace vpo {

/// The modifier flags; the value is 32 × (word − 1) + bit.
enum class ClauseModifier : unsigned {
#define MODIFIER(NAME, WORD, BIT, FAMILY, TEXT) NAME = 32 * (WORD - 1) + BIT,
#include "Utils/ClauseModifiers.def"
};

class ClauseSpecifier {
public:
  explicit ClauseSpecifier(StringRef Tag);

  StringRef getFullName() const { return FullName; }
  /// The text before the first colon (the whole tag without one).
  StringRef getBaseName() const { return BaseName; }
  /// The text after the colon when the tag has exactly one; empty otherwise.
  StringRef getModifierString() const { return ModifierString; }
  /// The clause id of the base name ("QUAL.OMP.LINEAR.VAL" reads as
  /// "QUAL.OMP.LINEAR"); -1 when it is in no table.
  int getId() const { return Id; }

  bool has(ClauseModifier M) const {
    const unsigned Bit = static_cast<unsigned>(M);
    return Bit < 32 ? (FirstModifiers >> Bit) & 1 : (SecondModifiers >> (Bit - 32)) & 1;
  }
#define MODIFIER(NAME, WORD, BIT, FAMILY, TEXT)                                \
  bool getIs##NAME() const { return has(ClauseModifier::NAME); }
#include "Utils/ClauseModifiers.def"

private:
  void set(ClauseModifier M);

  StringRef FullName;
  StringRef BaseName;
  StringRef ModifierString;
  int32_t Id = -1;
  uint32_t FirstModifiers = 0;
  /// Bits 0 to 10; the upper five belong to nothing.
  uint16_t SecondModifiers = 0;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_UTILS_CLAUSESPECIFIER_H
