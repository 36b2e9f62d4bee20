//===- VPVectorShape.cpp - How a value varies across lanes ----------------===//

#include "Vectorizer/VPlan/VPVectorShape.h"

#include "Vectorizer/VPlan/VPExternalValues.h"

#include "llvm/IR/Constants.h"

using namespace llvm;
using namespace llvm::vpo;

// Compares and joins shapes by the numeric value of their strides. Both operations read strides
// through getConstantStride, so a stride that is no integer constant, or does not fit in 64 signed
// bits, counts as unknown and never matches another.
std::optional<int64_t> VPVectorShape::getConstantStride() const {
  auto *C = dyn_cast_or_null<VPConstantInt>(Stride);
  if (!C)
    return std::nullopt;
  const APInt &V = C->getConstantInt()->getValue();
  // getSExtValue needs a value that fits: an i128 5 passes, while an i128 2^63 takes 65 signed
  // bits and is refused.
  if (!V.isSignedIntN(64))
    return std::nullopt;
  return V.getSExtValue();
}

VPVectorShape VPVectorShape::joinShapes(VPVectorShape A, VPVectorShape B) {
  if (A.isUndefined())
    return {B.Kind, B.Stride};
  if (B.isUndefined())
    return {A.Kind, A.Stride};
  if (A.isSOAShape() != B.isSOAShape())
    return {Undefined};
  if (A.Kind != SOAStrided && B.Kind != SOAStrided) {
    std::optional<int64_t> SA = A.getConstantStride();
    std::optional<int64_t> SB = B.getConstantStride();
    if (SA && SB && *SA == *SB) {
      // The join is not symmetric: Strided 8 with UnitStride 8 gives Strided 8, the same two
      // swapped give UnitStride 8.
      switch (A.Kind) {
      case UnitStride:
      case Uniform:
      case SOAUnitStride:
        return {A.Kind, A.Stride};
      default:
        return {Strided, A.Stride};
      }
    }
  }
  return {A.isSOAShape() ? SOARandom : Random};
}

bool VPVectorShape::shapesHaveSameStride(VPVectorShape A, VPVectorShape B) {
  if (A.isSOAShape() != B.isSOAShape() || A.Kind == SOAStrided ||
      B.Kind == SOAStrided)
    return false;
  std::optional<int64_t> SA = A.getConstantStride();
  std::optional<int64_t> SB = B.getConstantStride();
  return SA && SB && *SA == *SB;
}
