//===- VPlanByValTransform.h - Private copies of by-value arguments -*- C++ -*-===//
//
// A call widened with a vector variant passes every lane its own arguments;
// an argument passed by value is the address of memory the callee owns a
// copy of, so each lane gets a private copy, filled right before the call.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANBYVALTRANSFORM_H
#define ZEMYX_VPO_VECTORIZER_VPLANBYVALTRANSFORM_H

namespace llvm {

class TargetLibraryInfo;
class TargetTransformInfo;

namespace vpo {

class VPlanVector;

class VPlanByValTransform {
public:
  VPlanByValTransform(VPlanVector &Plan, unsigned VF, const TargetLibraryInfo *TLI,
                      const TargetTransformInfo *TTI)
      : Plan(Plan), VF(VF), TLI(TLI), TTI(TTI) {}

  /// Gives every by-value argument of the plan's vector-variant calls a
  /// private copy.
  void transformByValArgs();

private:
  VPlanVector &Plan;
  unsigned VF;
  const TargetLibraryInfo *TLI;
  const TargetTransformInfo *TTI;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANBYVALTRANSFORM_H
