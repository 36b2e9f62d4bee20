//===- KvlmVectorFunctions.h - Vector forms for the vectorisers ---*- C++ -*-===//
//
// The vector-math library's vector forms of scalar math functions and
// intrinsics, and the accuracy OpenCL asks of each scalar function; both
// generated from the vector-math data file with the catalogue, so a
// vectorised call always names a base name the mapping knows.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_KVLMVECTORFUNCTIONS_H
#define ZEMYX_SCALAR_MATHLIB_KVLMVECTORFUNCTIONS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <optional>

namespace llvm {

class CallInst;
class TargetLibraryInfoImpl;

/// One vector form: the scalar function or intrinsic ("sinf",
/// "llvm.sin.f32"), the generic vector-math name ("__kvlm_sinf8"), its
/// lanes, whether it takes a mask, its width in bits and the prefix of its
/// vector-function ABI string.
struct KvlmVectorFunction {
  StringRef Scalar;
  StringRef Vector;
  unsigned Lanes;
  bool Masked;
  unsigned Bits;
  StringRef VABIPrefix;
};

/// Every vector form of the data file.
ArrayRef<KvlmVectorFunction> getKvlmVectorFunctions();

/// Registers with `TLII` the forms the library of tier `Tier` ("a1" ...
/// "a5") has: those no wider than its registers, called under its
/// vector-math convention; nothing for an unknown tier. Masked forms of
/// 512 bits and more take (source, mask, arguments), which the
/// vector-function ABI does not describe; only the narrower masked forms,
/// whose mask comes last, are registered. Without `WithIntrinsics` only the
/// C library's names are: intrinsic calls then keep their vector
/// intrinsics, which the target lowers to instructions where it has them.
void addKvlmVectorizableFunctions(TargetLibraryInfoImpl &TLII, StringRef Tier,
                                  bool WithIntrinsics = true);

/// OpenCL C 3.0's full-profile bound in ulps of scalar function `Name`
/// ("sinf", "pow"); 0.5 for correctly rounded ones; none when the data
/// file does not have the function.
std::optional<float> getOpenCLMaxError(StringRef Name);

/// Gives a vector-math call a vectoriser made for scalar function
/// `ScalarName` in an OpenCL C or SPIR-V module the accuracy OpenCL asks
/// ("zor-max-error") and the vector-math library ("zor-use-kvlm"="true").
/// False, and nothing added, when the bound is not known.
bool addOpenCLAccuracyAttributes(CallInst &Call, StringRef ScalarName);

} // namespace llvm

#endif // ZEMYX_SCALAR_MATHLIB_KVLMVECTORFUNCTIONS_H
