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

  /// 64 bits, 6 of them fraction bits, signed, not saturating.
  static FixedPointSemantics getSemantics() {
    return FixedPointSemantics(64, FixedPointSemantics::Lsb{-6},
                               /*IsSigned=*/true, /*IsSaturated=*/false,
                               /*HasUnsignedPadding=*/false);
  }

  VPInstructionCost() : VPInstructionCost(0) {}
  VPInstructionCost(int V);
  VPInstructionCost(unsigned V);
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
  const APFixedPoint &getValue() const { return Value; }
  float getFloatValue() const;

  VPInstructionCost &operator+=(const VPInstructionCost &O);
  VPInstructionCost &operator-=(const VPInstructionCost &O);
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

  bool operator<(const VPInstructionCost &O) const { return Value < O.Value; }
  bool operator>=(const VPInstructionCost &O) const { return !(*this < O); }

  /// The value in decimal, or "Unknown" / "Invalid".
  void print(raw_ostream &OS) const;

private:
  enum class Operation { Add, Sub, Mul, Div };
  VPInstructionCost(const APSInt &V);
  void setRaw(int64_t Raw);
  VPInstructionCost &combine(const VPInstructionCost &O, Operation Op);

  APFixedPoint Value;
  CostState State;
};

raw_ostream &operator<<(raw_ostream &OS, const VPInstructionCost &C);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPINSTRUCTIONCOST_H
