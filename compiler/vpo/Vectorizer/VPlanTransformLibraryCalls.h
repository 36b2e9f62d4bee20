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

class FunctionType;
class TargetLibraryInfo;
class Type;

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

  /// The C library's sincos that OpenCL C's built-in sincos of a private
  /// result pointer stands for ("_Z6sincosfPf" is "sincosf"): it returns
  /// the sine and stores the cosine. Empty for other names.
  static StringRef getBuiltinSincosLibraryName(StringRef Name);

  /// The C library's sincos whose vector form a call of `Name` takes:
  /// OpenCL C's built-in sincos (above), or the sincos intrinsic of a
  /// float or a double ("llvm.sincos.f32" is "sincosf"), which returns the
  /// pair that vector form returns. Empty for other names.
  static StringRef getSincosLibraryName(StringRef Name);

  /// Whether every user of `Call` reads one element of its aggregate
  /// result: an extract-value of one index, or an extraction of the
  /// rewrite's.
  static bool hasOnlyElementUsers(const VPCallInstruction &Call);

  /// The vector-math library's form of `VF` lanes of a sincos-like
  /// function of angles of type `T`: the sines and the cosines as a pair of
  /// vectors; a masked form takes the lanes' mask last, as integers of
  /// `T`'s width.
  static FunctionType *getSincosVectorFunctionType(Type *T, unsigned VF, bool Masked);

private:
  void transformSincosCalls();
  void transformSincosIntrin();
  void transformCallsWithArgRepacking();

  VPlanVector &Plan;
  DivergenceAnalysisBase *DA;
  VPBuilder Builder;
  function_ref<bool(StringRef)> NeedsArgRepacking;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANTRANSFORMLIBRARYCALLS_H
