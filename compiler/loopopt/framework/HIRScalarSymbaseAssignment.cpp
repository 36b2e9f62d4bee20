//===- HIRScalarSymbaseAssignment.cpp - Symbases of scalar temps ----------===//

#include "framework/HIRScalarSymbaseAssignment.h"

#include "llvm/IR/Constants.h"

using namespace llvm;
using namespace llvm::loopopt;

bool HIRScalarSymbaseAssignment::isConstant(const Value *V) {
  // ConstantData covers undef, poison, zero aggregates, data arrays and
  // vectors, integers, floating-point values, target-none, null pointers
  // and none tokens; ConstantAggregate the array, structure and vector
  // constants.
  return isa<ConstantData>(V) || isa<ConstantAggregate>(V);
}
