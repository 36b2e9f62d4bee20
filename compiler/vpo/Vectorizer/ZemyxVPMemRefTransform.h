//===- ZemyxVPMemRefTransform.h - Per-lane addresses into SOA privates -*- C++ -*-===//
//
// A private laid out as structure of arrays keeps lane L's copy of an
// element next to lane L+1's. An address into it that is not unit-stride
// per lane is rewritten into an explicit per-lane address: the element's
// row, indexed by the constant step vector <0, 1, ..., VF-1>.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ZEMYXVPMEMREFTRANSFORM_H
#define ZEMYX_VPO_VECTORIZER_ZEMYXVPMEMREFTRANSFORM_H

#include "Vectorizer/VPlan/VPBuilder.h"

namespace llvm {
namespace vpo {

class DivergenceAnalysis;
class VPlanVector;

class VPMemRefTransform {
public:
  explicit VPMemRefTransform(VPlanVector &Plan);

  /// Rewrites the strided and random structure-of-arrays addresses of the
  /// plan's loads and stores for code generation at `VF`.
  void transformSOAGEPs(unsigned VF);

private:
  VPlanVector &Plan;
  DivergenceAnalysis *DA;
  unsigned VF = 0;
  VPBuilder Builder;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ZEMYXVPMEMREFTRANSFORM_H
