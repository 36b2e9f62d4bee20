//===- VPInstructionCost.cpp - The vectoriser's cost number ---------------===//

#include "Vectorizer/Analysis/VPInstructionCost.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/Support/InstructionCost.h"
#include "llvm/Support/raw_ostream.h"

#include <cmath>

using namespace llvm;
using namespace llvm::vpo;

VPInstructionCost::VPInstructionCost(const APSInt &V)
    : Value(0, getSemantics()), State(Valid) {
  bool Overflow = false;
  APFixedPoint Converted = APFixedPoint::getFromIntValue(V, getSemantics(), &Overflow);
  if (Overflow)
    State = Invalid;
  else
    Value = Converted;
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
  if (!C.isValid()) {
    State = Invalid;
    return;
  }
  *this = VPInstructionCost(
      APSInt(APInt(64, static_cast<uint64_t>(C.getValue()), /*isSigned=*/true),
             false));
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
  if (Op == Operation::Div && !O.Value.getBoolValue()) {
    State = Invalid;
    return *this;
  }
  bool Overflow = false;
  APFixedPoint Result = [&] {
    switch (Op) {
    case Operation::Add:
      return Value.add(O.Value, &Overflow);
    case Operation::Sub:
      return Value.sub(O.Value, &Overflow);
    case Operation::Mul:
      return Value.mul(O.Value, &Overflow);
    case Operation::Div:
      break;
    }
    return Value.div(O.Value, &Overflow);
  }();
  bool Narrowed = false;
  APFixedPoint InOwnSemantics = Result.convert(getSemantics(), &Narrowed);
  if (Overflow || Narrowed)
    State = Invalid;
  else
    Value = InOwnSemantics;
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
