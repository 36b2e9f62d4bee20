//===- SGHelper.h - Sub-group synchronisation points ------------*- C++ -*-===//
//
// The toolbox of sub-group emulation. It knows the two kinds of sub-group
// synchronisation point:
//  - a sub-group barrier, a call of `sub_group_barrier(uint)` or
//    `sub_group_barrier(uint, memory_scope)`, ends an emulation region: every
//    lane finishes the code before it before any lane goes on;
//  - a dummy sub-group barrier, a call of "dummy_sg_barrier", starts one: the
//    code after it runs once per lane.
// It keeps per-function lists of both, creates and removes them, and creates
// calls of get_sub_group_size and get_sub_group_local_id.
//
// After `initialize` the lists hold exactly the calls of the module; from then
// on they change only through the helper's own insert and remove operations.
// A pass that adds or erases synchronisation calls by other means, or clones
// functions, calls `initialize` again.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_SGHELPER_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_SGHELPER_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {

class CallInst;
class ConstantInt;
class Function;
class IRBuilderBase;
class Instruction;
class LLVMContext;
class Module;
class Type;
class Value;

/// Name of the dummy sub-group barrier.
constexpr StringLiteral DummySGBarrierName = "dummy_sg_barrier";

class SGHelper {
public:
  using FuncSet = SetVector<Function *>;
  using InstSet = SetVector<Instruction *>;

  SGHelper() = default;

  /// Forgets everything, then records the module and collects its sub-group
  /// barriers and dummy barriers.
  void initialize(Module &Mod);
  /// Clears every member; the helper is uninitialised afterwards.
  void invalidate();
  bool isInitialized() const { return Initialized; }

  /// The live barrier list of `F`; an empty entry is made for a function
  /// without barriers.
  InstSet &getBarriersForFunction(Function *F) { return Barriers[F]; }
  /// The live dummy-barrier list of `F`; an empty entry is made when missing.
  InstSet &getDummyBarriersForFunction(Function *F) { return DummyBarriers[F]; }
  /// The barriers of `F`, then its dummy barriers.
  InstSet getSyncInstsForFunction(Function *F) const;
  /// Functions holding a sub-group barrier. Only grows between two
  /// `initialize` calls: removing barriers does not shrink it.
  const FuncSet &getAllSyncFunctions() const { return SyncFunctions; }
  /// The functions holding dummy barriers, in the order they were found:
  /// those the emulation rewrites.
  FuncSet getAllFunctionsNeedEmulation() const;
  /// The first dummy barrier of `F` in instruction order, or null.
  Instruction *getFirstDummyBarrier(Function *F) const;

  /// Each call leaves its function's list and is erased.
  void removeBarriers(ArrayRef<Instruction *> Insts);
  void removeDummyBarriers(ArrayRef<Instruction *> Insts);

  /// An unnamed `sub_group_barrier(1)` call, not inserted anywhere.
  CallInst *createBarrierCall();
  /// A barrier before `I`, with `I`'s debug location, recorded.
  CallInst *insertBarrierBefore(Instruction *I);
  /// An unnamed "dummy_sg_barrier" call, not inserted anywhere.
  CallInst *createDummyBarrierCall();
  /// A dummy barrier before or right after `I`, recorded; no debug location.
  CallInst *insertDummyBarrierBefore(Instruction *I);
  CallInst *insertDummyBarrierAfter(Instruction *I);

  /// A get_sub_group_size call named "sg.size." before `I`, with `I`'s debug
  /// location.
  CallInst *createGetSubGroupSize(Instruction *I);
  /// A get_sub_group_local_id call named "sg.lid." before `I`, with `I`'s
  /// debug location.
  CallInst *createGetSubGroupLId(Instruction *I);

  ConstantInt *getConstZero() const { return ConstZero; }
  ConstantInt *getConstOne() const { return ConstOne; }

  /// A direct call (callee type equal to the call's) of one of the two
  /// sub-group barrier built-ins.
  static bool isBarrier(const Instruction *I);
  /// A direct call of "dummy_sg_barrier".
  static bool isDummyBarrier(const Instruction *I);
  static bool isSyncCall(const Instruction *I) {
    return isDummyBarrier(I) || isBarrier(I);
  }

  /// An integer vector whose element width is not a multiple of 8 gets the
  /// next multiple (<4 x i1> becomes <4 x i8>); any other type is kept.
  static Type *getPromotedIntVecType(Type *T);
  /// `N` elements of `T`, or `N`*K elements of E when `T` is <K x E>; then
  /// promoted as `getPromotedIntVecType` does. Null when `T` cannot be a
  /// vector element (an array or a structure).
  static Type *getVectorType(Type *T, unsigned N);
  /// A zero-extend-or-truncate of `V` to `Ty` when both scalar types are
  /// integers; otherwise `V` itself.
  static Value *createZExtOrTruncProxy(Value *V, Type *Ty, IRBuilderBase &Builder);

private:
  void findBarriers();
  void findDummyBarriers();
  Function *getOrCreateDeclaration(Function *&Cached, StringRef Name, Type *Result,
                                   ArrayRef<Type *> Params);

  Module *M = nullptr;
  LLVMContext *Ctx = nullptr;
  Function *BarrierFunc = nullptr;
  Function *DummyBarrierFunc = nullptr;
  Type *VoidTy = nullptr;
  Type *Int32Ty = nullptr;
  ConstantInt *BarrierArg = nullptr;
  FuncSet SyncFunctions;
  MapVector<Function *, InstSet> Barriers;
  MapVector<Function *, InstSet> DummyBarriers;
  Function *GetSGSizeFunc = nullptr;
  Function *GetSGLIdFunc = nullptr;
  ConstantInt *ConstZero = nullptr;
  ConstantInt *ConstOne = nullptr;
  bool Initialized = false;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_SGHELPER_H
