//===- VPInstructionCost.cpp - The vectoriser's cost number ---------------===//

#include "Vectorizer/Analysis/VPInstructionCost.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/bit.h"
#include "llvm/Support/InstructionCost.h"
#include "llvm/Support/raw_ostream.h"

#include <cmath>
#include <cstdint>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// `V` × 64 when it fits the 64 raw bits.
bool scaleToRaw(__int128 V, int64_t &Raw) {
  __int128 Scaled = V * (__int128(1) << VPInstructionCost::FractionBits);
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

VPInstructionCost::VPInstructionCost(unsigned long V) {
  int64_t Scaled = 0;
  if (!scaleToRaw(__int128(V), Scaled))
    State = Invalid;
  else
    Raw = Scaled;
}

APFixedPoint VPInstructionCost::getValue() const {
  return APFixedPoint(APInt(64, uint64_t(Raw), /*isSigned=*/true), getSemantics());
}

VPInstructionCost::VPInstructionCost(float V) {
  // The conversion clamps 2^57 without reporting it: check the range first.
  constexpr float Limit = 0x1p57f;
  if (!std::isfinite(V) || V >= Limit || V < -Limit) {
    State = Invalid;
    return;
  }
  // The conversion goes through arbitrary-precision numbers, and pricing
  // converts the same few constants (a call's default cost) again and
  // again: the last one converted on this thread is kept. Keyed by the
  // bits, so that -0 and +0 stay apart.
  struct Converted {
    uint32_t Bits = 0;
    bool Filled = false;
    VPInstructionCost Cost;
  };
  thread_local Converted Last;
  const uint32_t Bits = bit_cast<uint32_t>(V);
  if (Last.Filled && Last.Bits == Bits) {
    *this = Last.Cost;
    return;
  }
  bool Overflow = false;
  APFixedPoint Value = APFixedPoint::getFromFloatValue(APFloat(V), getSemantics(), &Overflow);
  if (Overflow)
    State = Invalid;
  else
    Raw = Value.getValue().getSExtValue();
  Last = {Bits, true, *this};
}

VPInstructionCost::VPInstructionCost(const InstructionCost &C) {
  int64_t Scaled = 0;
  if (!C.isValid() || !scaleToRaw(C.getValue(), Scaled))
    State = Invalid;
  else
    Raw = Scaled;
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
  return getValue().convertToFloat(APFloat::IEEEsingle()).convertToFloat();
}

VPInstructionCost &VPInstructionCost::mergeStates(const VPInstructionCost &O) {
  if (O.State == Invalid)
    State = Invalid;
  else if (O.State == Unknown && State != Invalid)
    State = Unknown;
  return *this;
}

VPInstructionCost &VPInstructionCost::combine(const VPInstructionCost &O,
                                              Operation Op) {
  if (State != Valid || O.State != Valid)
    return mergeStates(O);
  // Both values are in the one semantics: the raw 1/64 units are
  // multiplied and divided as integers, without heap use, rounding as
  // LLVM's fixed-point operations do.
  __int128 A = Raw, B = O.Raw, R = 0;
  switch (Op) {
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
    Raw = int64_t(R);
  return *this;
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
    OS << getValue().toString();
}

raw_ostream &llvm::vpo::operator<<(raw_ostream &OS, const VPInstructionCost &C) {
  C.print(OS);
  return OS;
}
