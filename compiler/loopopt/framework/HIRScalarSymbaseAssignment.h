//===- HIRScalarSymbaseAssignment.h - Symbases of scalar temps -*- C++ -*-===//
//
// Scalar symbase assignment gives every scalar temp of a region an alias
// class. Symbase 1 belongs to the constants; this header holds the test that
// decides which values are constants in that sense (and so are never temps).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRSCALARSYMBASEASSIGNMENT_H
#define ZEMYX_LOOPOPT_HIRSCALARSYMBASEASSIGNMENT_H

namespace llvm {

class Value;

namespace loopopt {

class HIRScalarSymbaseAssignment {
public:
  /// True for constant data and constant aggregates (arrays, structures and
  /// vectors of constants, undef, poison, zero aggregates, data sequences,
  /// integers, floating-point values, target-none, null pointers and none
  /// tokens). Globals, functions, constant expressions and block addresses
  /// are temps, as is every non-constant.
  static bool isConstant(const Value *V);
};

} // namespace loopopt
} // namespace llvm

#endif
