//===- VPVectorShape.h - How a value varies across lanes --------*- C++ -*-===//
//
// The shape of a plan value over the lanes of one vector iteration: a kind,
// an optional constant stride (a plan constant, never owned by the shape)
// and a period for periodic values. A value is divergent exactly when its
// shape is not uniform.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPVECTORSHAPE_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPVECTORSHAPE_H

#include <cstdint>
#include <optional>

namespace llvm {
namespace vpo {

class VPValue;

class VPVectorShape {
public:
  /// The numbers index the shape tables of the divergence rules.
  enum ShapeKind : unsigned {
    Uniform = 0,
    Periodic = 1,
    UnitStride = 2,
    Strided = 3,
    Random = 4,
    SOAUnitStride = 5,
    SOAStrided = 6,
    SOARandom = 7,
    SOAConverted = 8,
    Undefined = 9,
  };

  VPVectorShape() = default;
  VPVectorShape(ShapeKind Kind, VPValue *Stride = nullptr, unsigned Period = 1)
      : Stride(Stride), Kind(Kind), Period(Period) {}

  ShapeKind getShapeKind() const { return Kind; }
  VPValue *getStride() const { return Stride; }
  unsigned getPeriod() const { return Period; }

  bool isUniform() const { return Kind == Uniform; }
  bool isUndefined() const { return Kind == Undefined; }
  bool isDivergent() const { return Kind != Uniform; }
  /// The structure-of-arrays group: kinds 5 to 7.
  bool isSOAShape() const {
    return Kind == SOAUnitStride || Kind == SOAStrided || Kind == SOARandom;
  }
  bool isSOAUnitStride() const { return Kind == SOAUnitStride; }
  bool hasBeenSOAConverted() const { return Kind == SOAConverted; }
  /// The kinds that stay when a value is marked divergent.
  bool isAnyStrided() const {
    return Kind == UnitStride || Kind == Strided || Kind == SOAUnitStride ||
           Kind == SOAStrided;
  }

  /// The stride's value when it is an integer plan constant that fits in a
  /// signed 64-bit integer; any other stride counts as absent.
  std::optional<int64_t> getConstantStride() const;
  bool hasKnownStride() const { return getConstantStride().has_value(); }

  /// The least common shape; step 3 of the rules follows `A`'s kind.
  static VPVectorShape joinShapes(VPVectorShape A, VPVectorShape B);
  static bool shapesHaveSameStride(VPVectorShape A, VPVectorShape B);

  bool operator==(const VPVectorShape &O) const {
    return Kind == O.Kind && Stride == O.Stride && Period == O.Period;
  }

private:
  // The stride first: 16 bytes, not 24, in the analyses' per-value tables.
  VPValue *Stride = nullptr;
  ShapeKind Kind = Undefined;
  unsigned Period = 1;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPVECTORSHAPE_H
