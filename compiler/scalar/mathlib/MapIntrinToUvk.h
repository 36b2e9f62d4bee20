//===- MapIntrinToUvk.h - Math calls bound to the math libraries --*- C++ -*-===//
//
// Binds the math calls of a function to entry points of the scalar math
// library or of the vector-math library ("__kvlm_..."), chosen by the
// calls' accuracy attributes ("zor-...") and the target's instruction set,
// and rewrites vector-math calls to the vector lengths the library offers
// on the target (splitting, widening, mask conversion, scalarisation).
// Also turns vector integer division and remainder and vector frem into
// library calls (outside OpenCL C and SPIR-V modules), and a vector power
// with exponent one third into a cube root. Acts on x86 targets only.
//
// Every vector-math call and declaration it makes carries the calling
// convention of the tier's vector-math library.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_MAPINTRINTOUVK_H
#define ZEMYX_SCALAR_MATHLIB_MAPINTRINTOUVK_H

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"

#include <optional>

namespace libuvk_attr {
class MathLibraryCatalogue;
}

namespace llvm {

class FunctionPass;
class PassRegistry;
class TargetMachine;
class TargetTransformInfo;

/// The ISA-set name of the target's math-library variants for `F`: "all",
/// "sse42", "avx", "avx2", "mainavx512" (AVX-512 with 512-bit registers in
/// use), "mainavx512zmmlow" (AVX-512, narrower registers preferred); none
/// without an x86 machine.
std::optional<StringRef> getISASetForUVKFunctions(const TargetMachine *TM, const Function &F,
                                                  const TargetTransformInfo &TTI);

namespace vpo {

class MapIntrinToUvkPass : public PassInfoMixin<MapIntrinToUvkPass> {
public:
  /// `TM` may be null (no instruction set: calls are scalarised or left).
  /// `Catalogue` null: the program's.
  explicit MapIntrinToUvkPass(const TargetMachine *TM = nullptr,
                              const libuvk_attr::MathLibraryCatalogue *Catalogue = nullptr)
      : m_TM(TM), m_Catalogue(Catalogue) {}

  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

private:
  const TargetMachine *m_TM;
  const libuvk_attr::MathLibraryCatalogue *m_Catalogue;
};

} // namespace vpo

/// The legacy pass ("uvk-trans") the code generator runs.
FunctionPass *createMapIntrinToUvkPass();
void initializeMapIntrinToUvkPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_SCALAR_MATHLIB_MAPINTRINTOUVK_H
