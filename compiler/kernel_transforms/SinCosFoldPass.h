//===- SinCosFoldPass.h - sin and cos of one angle as one sincos -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SINCOSFOLDPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SINCOSFOLDPASS_H

#include "Utils/ParameterType.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class CallInst;
class RuntimeService;
class Value;

/// A sine and a cosine call of one argument in one block, or one of them
/// while its partner is looked for.
struct SinCosPairData {
  CallInst *Sin = nullptr;
  CallInst *Cos = nullptr;
  /// native_sin and native_cos pair with each other only.
  bool IsNative = false;
  /// The first parameter of the demangled callee: the angle's type.
  reflection::RefParamType ParamType;
};

using SinCosPairMap = MapVector<Value *, SmallVector<SinCosPairData, 1>>;

/// "sycl-kernel-sin-cos-fold": sin(x) and cos(x) (or native_sin and
/// native_cos) in one block become one call of the library's sincos (or
/// native_sincos), which returns the sine and stores the cosine. Needs the
/// module's built-in analysis in the cache; without it, or without the
/// library function, the calls stay.
class SinCosFoldPass : public PassInfoMixin<SinCosFoldPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  /// True when a pair was folded.
  bool runImpl(Function &F, const RuntimeService &Runtime);

private:
  void collectSinCosPairs(Function &F, SinCosPairMap &Pairs);
  bool foldSinCosPairs(Function &F, SinCosPairMap &Pairs, const RuntimeService &Runtime);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SINCOSFOLDPASS_H
