//===- VPInstructionCost.h - The vectoriser's cost number -------*- C++ -*-===//
//
// A signed 64-bit fixed-point number with 6 fraction bits (a cost of 1 is
// stored as 64), so fractional costs add up exactly, and a state: valid,
// unknown (no cost can be given) or invalid. An operation with an invalid
// operand is invalid, one with an unknown operand unknown (unless invalid);
// overflow makes a cost invalid. Comparisons look at the values only.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPINSTRUCTIONCOST_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPINSTRUCTIONCOST_H

#include "llvm/ADT/APFixedPoint.h"

namespace llvm {

class InstructionCost;
class raw_ostream;

namespace vpo {

class VPInstructionCost {
public:
  enum CostState : unsigned { Valid = 0, Unknown = 1, Invalid = 2 };

  /// The fraction bits of the raw value: a cost of 1 is 1 << FractionBits.
  static constexpr int FractionBits = 6;

  /// 64 bits, `FractionBits` of them fraction bits, signed, not saturating.
  static FixedPointSemantics getSemantics() {
    return FixedPointSemantics(64, FixedPointSemantics::Lsb{-FractionBits},
                               /*IsSigned=*/true, /*IsSaturated=*/false,
                               /*HasUnsignedPadding=*/false);
  }

  VPInstructionCost() = default;
  // Every int and unsigned fits: |V| * 64 < 2^38.
  VPInstructionCost(int V) : Raw(int64_t(V) * (int64_t(1) << FractionBits)) {}
  VPInstructionCost(unsigned V) : Raw(int64_t(V) * (int64_t(1) << FractionBits)) {}
  VPInstructionCost(unsigned long V);
  /// Not representable (also NaN): invalid.
  VPInstructionCost(float V);
  /// An invalid cost stays invalid.
  VPInstructionCost(const InstructionCost &C);

  static VPInstructionCost getUnknown();
  static VPInstructionCost getInvalid();

  CostState getState() const { return State; }
  bool isValid() const { return State == Valid; }
  bool isUnknown() const { return State == Unknown; }
  bool isInvalid() const { return State == Invalid; }
  APFixedPoint getValue() const;
  /// The value in units of 1/64.
  int64_t getRawValue() const { return Raw; }
  float getFloatValue() const;

  VPInstructionCost &operator+=(const VPInstructionCost &O) {
    if (State != Valid || O.State != Valid)
      return mergeStates(O);
    int64_t R;
    // On overflow the value stays as it was.
    if (__builtin_add_overflow(Raw, O.Raw, &R))
      State = Invalid;
    else
      Raw = R;
    return *this;
  }
  VPInstructionCost &operator-=(const VPInstructionCost &O) {
    if (State != Valid || O.State != Valid)
      return mergeStates(O);
    int64_t R;
    // On overflow the value stays as it was.
    if (__builtin_sub_overflow(Raw, O.Raw, &R))
      State = Invalid;
    else
      Raw = R;
    return *this;
  }
  VPInstructionCost &operator*=(const VPInstructionCost &O);
  /// A zero divisor makes the result invalid.
  VPInstructionCost &operator/=(const VPInstructionCost &O);

  friend VPInstructionCost operator+(VPInstructionCost A,
                                     const VPInstructionCost &B) {
    return A += B;
  }
  friend VPInstructionCost operator-(VPInstructionCost A,
                                     const VPInstructionCost &B) {
    return A -= B;
  }
  friend VPInstructionCost operator*(VPInstructionCost A,
                                     const VPInstructionCost &B) {
    return A *= B;
  }
  friend VPInstructionCost operator/(VPInstructionCost A,
                                     const VPInstructionCost &B) {
    return A /= B;
  }

  bool operator<(const VPInstructionCost &O) const { return Raw < O.Raw; }
  bool operator>=(const VPInstructionCost &O) const { return !(*this < O); }

  /// The value in decimal, or "Unknown" / "Invalid".
  void print(raw_ostream &OS) const;

private:
  enum class Operation { Mul, Div };
  /// The state rules for operands that are not both valid; the value
  /// stays as it was.
  VPInstructionCost &mergeStates(const VPInstructionCost &O);
  VPInstructionCost &combine(const VPInstructionCost &O, Operation Op);

  /// The value in the semantics above, as its raw integer.
  int64_t Raw = 0;
  CostState State = Valid;
};

raw_ostream &operator<<(raw_ostream &OS, const VPInstructionCost &C);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPINSTRUCTIONCOST_H
