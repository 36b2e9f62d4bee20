//===- IndirectCallLowering.h - Calls through function-pointer tables -*- C++ -*-===//
//
// "sycl-kernel-indirect-call-lowering": the placeholder calls through which
// function pointers are called, `__zemyx_indirect_call...(table, args...)`,
// become calls of an address loaded from the callee's table of variants. A
// call with vector variants calls, with its scalar arguments, the scalar
// function that every table of the module keeps after its variants (entry
// n for a list of n names); when some table lacks it, the call calls the
// first masked variant with only lane 0 enabled (entry i of the table for
// the i-th name). A call without variants calls entry 0 with its scalar
// arguments. Calls of `__zemyx_create_simd_variant...` still present become
// the function they name.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_INDIRECTCALLLOWERING_H
#define ZEMYX_KERNEL_TRANSFORMS_INDIRECTCALLLOWERING_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/VFABIDemangler.h"

namespace llvm {

class DataLayout;
class Type;
class Value;

class IndirectCallLowering : public PassInfoMixin<IndirectCallLowering> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M);

  /// Replaces each `__zemyx_create_simd_variant...` call by its first
  /// argument; whether one was erased.
  static bool resolveZemyxCreateSIMDVariant(Module &M);
  /// The Vector Function ABI's characteristic type of a call of `V`.
  static Type *calcCharacteristicType(Type *RetTy, ArrayRef<Value *> Args, const VFInfo &V,
                                      const DataLayout &DL);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_INDIRECTCALLLOWERING_H
