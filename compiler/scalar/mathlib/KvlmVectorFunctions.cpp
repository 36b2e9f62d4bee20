//===- KvlmVectorFunctions.cpp - Vector forms for the vectorisers ---------===//

#include "KvlmVectorFunctions.h"

#include "codegen/VectorMathTiers.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

// The same data is included twice. Each time one macro emits rows and the other expands to
// nothing, so a single list fills both tables. Both macros must be defined at each include, and
// undefined afterwards so that they can take their other meaning.
#define ZEMYX_KVLM_VECTOR_FUNCTION(scalar, vector, lanes, masked, bits, prefix)                    \
  {scalar, vector, lanes, masked, bits, prefix},
#define ZEMYX_KVLM_OPENCL_BOUND(scalar, ulps)
const KvlmVectorFunction VectorFunctions[] = {
#include "KvlmVectorFunctions.inc"
};
#undef ZEMYX_KVLM_VECTOR_FUNCTION
#undef ZEMYX_KVLM_OPENCL_BOUND

struct OpenCLBound {
  const char *Scalar;
  float Ulps;
};
#define ZEMYX_KVLM_VECTOR_FUNCTION(scalar, vector, lanes, masked, bits, prefix)
#define ZEMYX_KVLM_OPENCL_BOUND(scalar, ulps) {scalar, ulps},
const OpenCLBound OpenCLBounds[] = {
#include "KvlmVectorFunctions.inc"
};
#undef ZEMYX_KVLM_VECTOR_FUNCTION
#undef ZEMYX_KVLM_OPENCL_BOUND

} // namespace

ArrayRef<KvlmVectorFunction> llvm::getKvlmVectorFunctions() { return VectorFunctions; }

void llvm::addKvlmVectorizableFunctions(TargetLibraryInfoImpl &TLII, StringRef Tier,
                                        bool WithIntrinsics) {
  // Width and convention both come from the tier: a width taken from
  // elsewhere would register forms the tier's library lacks, or calls in
  // another tier's convention.
  const unsigned MaxBits = getVectorMathRegisterBits(Tier);
  const unsigned CallingConv = getVectorMathCallingConv(Tier);
  SmallVector<VecDesc, 256> Descs;
  // With a MaxBits of 256 an unmasked 8-lane float form (256 bits) passes and a 16-lane one (512
  // bits) does not. At 512 the unmasked 16-lane form passes but its masked twin is still dropped.
  for (const KvlmVectorFunction &F : VectorFunctions)
    if (F.Bits <= MaxBits && !(F.Masked && F.Bits >= 512) &&
        (WithIntrinsics || !F.Scalar.starts_with("llvm.")))
      Descs.emplace_back(F.Scalar, F.Vector, ElementCount::getFixed(F.Lanes), F.Masked,
                         F.VABIPrefix, CallingConv);
  // VecDesc keeps references to the names, not copies, so their text must outlive TLII; the static
  // table sees to that.
  TLII.addVectorizableFunctions(Descs);
}

std::optional<float> llvm::getOpenCLMaxError(StringRef Name) {
  // Built on the first lookup only. A scalar name listed twice keeps its last bound.
  static const StringMap<float> Bounds = [] {
    StringMap<float> Map;
    for (const OpenCLBound &B : OpenCLBounds)
      Map[B.Scalar] = B.Ulps;
    return Map;
  }();
  auto Found = Bounds.find(Name);
  if (Found == Bounds.end())
    return std::nullopt;
  return Found->second;
}

bool llvm::addOpenCLAccuracyAttributes(CallInst &Call, StringRef ScalarName) {
  std::optional<float> Bound = getOpenCLMaxError(ScalarName);
  if (!Bound)
    return false;
  std::string Text;
  // "%g" drops trailing zeros: a bound of 4.0 is written "4" and 0.5 stays "0.5".
  raw_string_ostream(Text) << format("%g", *Bound);
  Call.addFnAttr(Attribute::get(Call.getContext(), "zor-max-error", Text));
  Call.addFnAttr(Attribute::get(Call.getContext(), "zor-use-kvlm", "true"));
  return true;
}
