//===- SGValueWidenPass.h - Per-lane storage for emulated sub-groups -*- C++ -*-===//
//
// Makes one variant of every function that needs sub-group emulation per
// emulation size. In a variant all lanes of a sub-group run on one thread,
// region by region: every value defined in one region and used in another,
// and every stack object, gets one slot per lane ("w."), values that are the
// same in every lane one slot ("u."; queries of the work-item's ids and sizes
// are called again where they are used instead), and every call of a
// sub-group built-in
// or of another emulated function becomes one call of its vector variant,
// fed from and writing back to those slots. Kernels are replaced by their
// variant under their own name.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SGVALUEWIDENPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SGVALUEWIDENPASS_H

#include "FunctionWidener.h"
#include "Utils/BarrierUtils.h"
#include "Utils/SGHelper.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class AllocaInst;
class CallInst;
class ConstantInt;
class DominatorTree;

/// "sycl-kernel-sg-emu-value-widen".
class SGValueWidenPass : public PassInfoMixin<SGValueWidenPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  void prepareBlocks(Function &Variant);
  void runOnFunction(Function &F, const unsigned &Size, DominatorTree &DT);
  bool isCrossBarrier(Instruction *I, const SetVector<Instruction *> &SyncInsts);
  bool isWIRelated(Value *V);
  void widenAlloca(Instruction *Alloca, Instruction *InsertPt, unsigned Size,
                   DominatorTree &DT);
  void widenValue(Instruction *V, Instruction *InsertPt, unsigned Size, DominatorTree &DT);
  /// Every use of `Query` outside its block calls it again right before the
  /// use instead of reading a lane slot.
  void recomputeAtUses(CallInst *Query, DominatorTree &DT);
  void hoistUniformValue(Instruction *V, Instruction *InsertPt, DominatorTree &DT);
  Instruction *getInsertPoint(Instruction *User, Value *V, DominatorTree &DT);
  void setWIValue(Value *V);
  Value *getWIValue(Instruction *User, Value *V, DominatorTree &DT);
  Value *getWIOffset(Instruction *InsertPt, Value *Storage);
  void writeDebugPointers(const SetVector<Instruction *> &SyncInsts);
  bool isWideCall(const Instruction *I) const { return WideCalls.contains(I); }

  // Wide calls.
  void collectWideCalls(Module &M);
  bool widenCalls();
  Value *getVectorValue(Value *V, unsigned Size, Instruction *InsertPt);
  Value *getVectorValuePtr(Value *V, unsigned Size, Instruction *InsertPt);
  void setVectorValue(Value *Vector, Value *Scalar, unsigned Size, Instruction *InsertPt);

  SGHelper Helper;
  BarrierUtils Utils;
  ConstantInt *Zero = nullptr;
  SetVector<Instruction *> WideCalls;
  SetVector<Function *> FuncsToWiden;
  FunctionWidener::VariantMap WidenedFuncs;
  DenseMap<Function *, BasicBlock *> ExcludedBlock;
  DenseMap<Function *, BasicBlock *> StorageBlock;
  DenseMap<Value *, Value *> WideStorage;
  DenseMap<Value *, Value *> ParamLaneValues;
  DenseMap<Value *, Value *> UniformStorage;
  MapVector<AllocaInst *, AllocaInst *> DebugPtrAllocas;
  SmallVector<Instruction *, 32> ToErase;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SGVALUEWIDENPASS_H
