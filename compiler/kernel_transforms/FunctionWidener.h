//===- FunctionWidener.h - Vector variants of emulated functions -*- C++ -*-===//
//
// Makes the vector variants that sub-group emulation calls in place of
// scalar functions: one per entry of a function's "vector-variants", found
// in the module or cloned from the function. In a clone, vector parameters
// carry one element (or sub-vector) per lane and every use reads the current
// lane's part; every return writes the lane's result into "w.ret", which is
// returned whole.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_FUNCTIONWIDENER_H
#define ZEMYX_KERNEL_TRANSFORMS_FUNCTIONWIDENER_H

#include "Utils/BarrierUtils.h"
#include "Utils/SGHelper.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

namespace llvm {

struct VFInfo;

class FunctionWidener {
public:
  using VariantMap = MapVector<Function *, SetVector<Function *>>;

  /// Finds or makes every variant of every function of `Funcs`; records the
  /// variants of each function in `WidenedFuncs` and each per-lane element
  /// of a vector parameter, with the whole parameter, in `ParamLaneValues`.
  /// False after an optimisation error was reported.
  bool run(SetVector<Function *> &Funcs, VariantMap &WidenedFuncs,
           DenseMap<Value *, Value *> &ParamLaneValues);

private:
  void removeByValAttr(Function &F);
  /// Null (after an error) when a parameter or the result cannot be widened.
  Function *cloneFunction(Function &F, const VFInfo &Info, ValueToValueMapTy &VMap);
  void expandVectorParameters(Function *Variant, const VFInfo &Info,
                              ValueToValueMapTy &VMap,
                              DenseMap<Value *, Value *> &ParamLaneValues);
  void expandReturn(Function *Variant, bool IsSync);
  bool isWideCall(Instruction *I) const;
  Instruction *getInsertPoint(Instruction *User, Value *V);

  SGHelper Helper;
  BarrierUtils Utils;
  SetVector<Function *> FuncsToWiden;
  SetVector<Function *> FuncsWithSync;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_FUNCTIONWIDENER_H
