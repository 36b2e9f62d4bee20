//===- VPlanTransformLibraryCalls.h - Vector-friendly library calls -*- C++ -*-===//
//
// Library calls whose scalar interface does not match their vector forms
// are rewritten in the chosen plan: the sincos family returns its results
// through pointers, the sincos intrinsic returns an aggregate, and some
// functions take as several scalars what their vector form takes packed.
// They become value-returning calls with explicit extractions and stores.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANTRANSFORMLIBRARYCALLS_H
#define ZEMYX_VPO_VECTORIZER_VPLANTRANSFORMLIBRARYCALLS_H

#include "Vectorizer/VPlan/VPBuilder.h"

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {

class TargetLibraryInfo;

namespace vpo {

class DivergenceAnalysisBase;
class VPlanVector;

class VPlanTransformLibraryCalls {
public:
  /// `NeedsArgRepacking` answers, for the name of the vector library
  /// function a call was decided for, whether it takes its arguments
  /// packed into one vector.
  VPlanTransformLibraryCalls(VPlanVector &Plan, const TargetLibraryInfo *TLI,
                             function_ref<bool(StringRef)> NeedsArgRepacking);

  /// The three rewrites in order: sincos calls, the sincos intrinsic,
  /// calls whose arguments are repacked.
  void transform();

  /// The names `isSincosLikeLibFunc` recognises.
  static bool isSincosLikeLibFunc(StringRef Name);

private:
  void transformSincosCalls();
  void transformSincosIntrin();
  void transformCallsWithArgRepacking();

  VPlanVector &Plan;
  DivergenceAnalysisBase *DA;
  VPBuilder Builder;
  const TargetLibraryInfo *TLI;
  function_ref<bool(StringRef)> NeedsArgRepacking;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANTRANSFORMLIBRARYCALLS_H
