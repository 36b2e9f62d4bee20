//===- VecCloneFactory.h - The body of one SIMD variant ---------*- C++ -*-===//
//
// Builds one variant of a scalar function: the scalar body becomes the body
// of a loop over the lanes, in a "DIR.OMP.SIMD" region:
//
//   entry                 lane buffers, argument memory, argument stores
//   simd.begin.region     the region's entry directive
//   simd.loop.preheader   reloads of uniform and linear arguments
//   simd.loop.header      "index", the lane's values (and the mask test)
//   ... the body ...
//   simd.loop.latch       "indvar", "vl.cond", back edge
//   simd.end.region       the region's exit directive
//   return                the returned vector, read from its buffer
//
// A vector argument is stored to a buffer and each use reads the lane's
// element; uniform and linear arguments live in memory named by the
// region's clauses, linear ones recomputed per lane from the index. Lanes
// whose bits do not fill their allocation (i1, i24, x86_fp80) are held in
// the buffers as the integer of their allocation size, so that the
// vector's store and the lane's read agree on where each lane is.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECCLONE_VECCLONEFACTORY_H
#define ZEMYX_VPO_VECCLONE_VECCLONEFACTORY_H

#include "VecClone/VecCloneImpl.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Value.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <memory>
#include <string>

namespace llvm {

class AllocaInst;
class Argument;
class BasicBlock;
class CallInst;
class Function;
class Instruction;
class Module;
class PHINode;
class Type;
class Value;

namespace vpo {

class VectorVariantLegalizer;

class VecCloneImpl::Factory {
public:
  Factory(VecCloneImpl *Parent, Module &M, const DataLayout &DL, Function &F,
          const VFInfo &Info, ArrayRef<Value *> ElementSizes, VectorVariantLegalizer &Legalizer);
  ~Factory();

  /// Why `Info` has no defined clone of `F` (empty when it has one):
  /// parameters that do not match, types that do not widen, steps that are
  /// no uniform integer, pointer steps or uval pointees without a size,
  /// uval pointees that do not fill their allocation, more than 128 lanes
  /// or lane buffers above 64 KiB.
  static std::string whyNotBuildable(const Function &F, const VFInfo &Info,
                                     ArrayRef<Value *> ElementSizes);

  /// The clone; null when the target cannot pass the variant (nothing is
  /// declared then).
  Function *run();

private:
  bool cloneFunction();
  void unifyReturns();
  void splitEntryIntoLoop();
  void splitLoopIntoReturn();
  void createPhiAndBackedgeForLoop();
  AllocaInst *widenVectorArgumentsAndReturn();
  void processUniformArgs();
  void processLinearArgs();
  void updateReturnBlockInstructions();
  /// The block that masked-off lanes go through to the latch.
  BasicBlock *insertSplitForMaskedVariant(AllocaInst *MaskBuffer);
  /// Moves the store of the lane's result into the latch, where it writes
  /// every lane, the masked-off ones an undefined value.
  void storeResultOnEveryLane(BasicBlock *Else);
  CallInst *insertBeginRegion();
  void insertEndRegion(CallInst *Entry);
  void disableLoopUnrolling();

  /// A buffer of `Ty` at the start of the entry block, after the others.
  AllocaInst *createBuffer(Type *Ty, const Twine &Name, unsigned AddressSpace);
  /// Reads the lane's element of `Buffer` at every body use of `Body`.
  void updateVectorArgumentUses(Value *Body, Type *ScalarType, Type *ElementType,
                                AllocaInst *Buffer, MaybeAlign Alignment);
  /// Stores `Arg` (its chunks) to `Buffer`; a packed mask is unpacked.
  void storeChunks(unsigned Logical, AllocaInst *Buffer);
  /// The memory of a uniform or linear argument, and its reload.
  std::pair<Value *, Value *> getOrCreateArgMemory(Argument *Arg, unsigned Param);
  /// The lane's value of a linear argument at `InsertBefore`.
  Value *generateStrideForArgument(Value *V, unsigned Param, Instruction *InsertBefore,
                                   Value *Step);
  /// Where a value used by `User` must be computed.
  Instruction *insertionPointFor(Use &U);

  VecCloneImpl *Parent;
  Module &M;
  const DataLayout &DL;
  Function &F;
  const VFInfo &Info;
  ArrayRef<Value *> ElementSizes;
  VectorVariantLegalizer &Legalizer;
  const unsigned VF;

  Function *Clone = nullptr;
  BasicBlock *EntryBlock = nullptr;
  BasicBlock *LoopHeader = nullptr;
  BasicBlock *LoopPreheader = nullptr;
  BasicBlock *LoopLatch = nullptr;
  BasicBlock *ReturnBlock = nullptr;
  PHINode *Index = nullptr;
  AllocaInst *ReturnBuffer = nullptr;
  /// The store of the lane's result into `ReturnBuffer`.
  StoreInst *ReturnStore = nullptr;
  Type *MaskElementType = nullptr;

  SmallVector<Type *, 8> LogicalArgTypes;
  Type *LogicalReturnType = nullptr;
  SmallVector<unsigned, 8> ArgChunks;
  unsigned ReturnChunks = 1;
  /// The clone's arguments of each logical argument.
  SmallVector<SmallVector<Argument *, 2>, 8> ChunkArgs;
  /// What each argument of `F` stands for in the cloned body: the clone's
  /// argument, or for a widened one a placeholder of the scalar type that
  /// the lane reads replace.
  SmallVector<Value *, 8> BodyArgs;
  SmallVector<unique_value, 4> Placeholders;

  SetVector<AllocaInst *> EntryAllocas;
  /// Clone argument to (its memory, its reload).
  MapVector<Value *, std::pair<Value *, Value *>> UniformMap;
  /// Argument memory to the step operand of its linear clause.
  MapVector<Value *, Value *> LinearMap;
  ValueToValueMapTy VMap;
  Instruction *LastBuffer = nullptr;
  Instruction *LastReload = nullptr;
  /// The first instruction of the scalar body in the loop header.
  Instruction *BodyStart = nullptr;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECCLONE_VECCLONEFACTORY_H
