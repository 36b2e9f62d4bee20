//===- VPInstructionCost.cpp - The vectoriser's cost number ---------------===//

#include "Vectorizer/Analysis/VPInstructionCost.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/Support/InstructionCost.h"
#include "llvm/Support/raw_ostream.h"

#include <cmath>

using namespace llvm;
using namespace llvm::vpo;

namespace {

constexpr int FractionBits = 6;

/// The raw value of `C` in units of 1/64.
int64_t rawOf(const APFixedPoint &C) { return C.getValue().getSExtValue(); }

/// `V` × 64 when it fits the 64 raw bits.
bool scaleToRaw(__int128 V, int64_t &Raw) {
  __int128 Scaled = V * (__int128(1) << FractionBits);
  if (Scaled < INT64_MIN || Scaled > INT64_MAX)
    return false;
  Raw = int64_t(Scaled);
  return true;
}

/// Floor of `N` / `D`, as the fixed-point operations round.
__int128 floorDiv(__int128 N, __int128 D) {
  __int128 Q = N / D;
  if ((N % D != 0) && ((N < 0) != (D < 0)))
    --Q;
  return Q;
}

} // namespace

VPInstructionCost::VPInstructionCost(const APSInt &V)
    : Value(0, getSemantics()), State(Valid) {
  int64_t Raw = 0;
  __int128 Wide = V.isSigned() ? __int128(V.getSExtValue()) : __int128(V.getZExtValue());
  if (!scaleToRaw(Wide, Raw))
    State = Invalid;
  else
    setRaw(Raw);
}

void VPInstructionCost::setRaw(int64_t Raw) {
  Value = APFixedPoint(APInt(64, uint64_t(Raw), /*isSigned=*/true), getSemantics());
}

VPInstructionCost::VPInstructionCost(int V)
    : VPInstructionCost(APSInt(APInt(32, V, /*isSigned=*/true), false)) {}

VPInstructionCost::VPInstructionCost(unsigned V)
    : VPInstructionCost(APSInt(APInt(32, V), /*isUnsigned=*/true)) {}

VPInstructionCost::VPInstructionCost(unsigned long V)
    : VPInstructionCost(APSInt(APInt(64, V), /*isUnsigned=*/true)) {}

VPInstructionCost::VPInstructionCost(float V)
    : Value(0, getSemantics()), State(Valid) {
  // The conversion clamps 2^57 without reporting it: check the range first.
  constexpr float Limit = 0x1p57f;
  if (!std::isfinite(V) || V >= Limit || V < -Limit) {
    State = Invalid;
    return;
  }
  bool Overflow = false;
  APFixedPoint Converted =
      APFixedPoint::getFromFloatValue(APFloat(V), getSemantics(), &Overflow);
  if (Overflow)
    State = Invalid;
  else
    Value = Converted;
}

VPInstructionCost::VPInstructionCost(const InstructionCost &C)
    : VPInstructionCost(0) {
  int64_t Raw = 0;
  if (!C.isValid() || !scaleToRaw(C.getValue(), Raw))
    State = Invalid;
  else
    setRaw(Raw);
}

VPInstructionCost VPInstructionCost::getUnknown() {
  VPInstructionCost C;
  C.State = Unknown;
  return C;
}

VPInstructionCost VPInstructionCost::getInvalid() {
  VPInstructionCost C;
  C.State = Invalid;
  return C;
}

float VPInstructionCost::getFloatValue() const {
  return Value.convertToFloat(APFloat::IEEEsingle()).convertToFloat();
}

VPInstructionCost &VPInstructionCost::combine(const VPInstructionCost &O,
                                              Operation Op) {
  if (O.State == Invalid) {
    State = Invalid;
    return *this;
  }
  if (O.State == Unknown) {
    if (State != Invalid)
      State = Unknown;
    return *this;
  }
  if (State != Valid)
    return *this;
  // Both values are in the one semantics: the raw 1/64 units are added,
  // multiplied and divided as integers, without heap use, rounding as
  // LLVM's fixed-point operations do.
  __int128 A = rawOf(Value), B = rawOf(O.Value), R = 0;
  switch (Op) {
  case Operation::Add:
    R = A + B;
    break;
  case Operation::Sub:
    R = A - B;
    break;
  case Operation::Mul:
    R = A * B;
    R = R >= 0 ? R >> FractionBits : -((-R + ((__int128(1) << FractionBits) - 1)) >> FractionBits);
    break;
  case Operation::Div:
    if (B == 0) {
      State = Invalid;
      return *this;
    }
    R = floorDiv(A * (__int128(1) << FractionBits), B);
    break;
  }
  if (R < INT64_MIN || R > INT64_MAX)
    State = Invalid;
  else
    setRaw(int64_t(R));
  return *this;
}

VPInstructionCost &VPInstructionCost::operator+=(const VPInstructionCost &O) {
  return combine(O, Operation::Add);
}

VPInstructionCost &VPInstructionCost::operator-=(const VPInstructionCost &O) {
  return combine(O, Operation::Sub);
}

VPInstructionCost &VPInstructionCost::operator*=(const VPInstructionCost &O) {
  return combine(O, Operation::Mul);
}

VPInstructionCost &VPInstructionCost::operator/=(const VPInstructionCost &O) {
  return combine(O, Operation::Div);
}

void VPInstructionCost::print(raw_ostream &OS) const {
  if (State == Unknown)
    OS << "Unknown";
  else if (State == Invalid)
    OS << "Invalid";
  else
    OS << Value.toString();
}

raw_ostream &llvm::vpo::operator<<(raw_ostream &OS, const VPInstructionCost &C) {
  C.print(OS);
  return OS;
}
