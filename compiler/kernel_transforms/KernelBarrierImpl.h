//===- KernelBarrierImpl.h - The barrier transformation, one run -*- C++ -*-===//
//
// State of one run of the barrier transformation. Its steps live in three
// sources: the driver, the work-item loops and the special-buffer addressing
// (BarrierPass.cpp); values and private variables that cross barriers
// (BarrierPassValues.cpp); calls, work-item ids and buffer sizes
// (BarrierPassCalls.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_KERNELBARRIERIMPL_H
#define ZEMYX_KERNEL_TRANSFORMS_KERNELBARRIERIMPL_H

#include "DataPerBarrierPass.h"
#include "DataPerValuePass.h"
#include "Utils/BarrierUtils.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/ValueHandle.h"

#include <array>
#include <optional>

namespace llvm {

class AllocaInst;
class BarrierRegionInfo;
class RegionInfo;
class ConstantInt;
class DominatorTree;
class GlobalVariable;
class IndirectCallInfo;
class MemorySSA;

/// Per-call state of one synchronising function.
struct BarrierKeyValues {
  Function *TheFunction = nullptr;
  /// Dimensions iterated: "max_wg_dimensions", 3 when absent.
  unsigned NumDims = 3;
  /// "pLocalIds", or the "local.ids" argument of a patched function; null in
  /// thread-local mode.
  Value *LocalIds = nullptr;
  std::array<Value *, 3> LocalIdPtrs{};
  /// "pCurrBarrier": the id of the barrier that started the current region.
  AllocaInst *CurrBarrierPtr = nullptr;
  /// "pSB".
  Value *SpecialBufferPtr = nullptr;
  /// "pCurrSBIndex": byte offset of the current work-item's record.
  AllocaInst *CurrSBIndexPtr = nullptr;
  ConstantInt *StrideValue = nullptr;
  ConstantInt *VectorWidthValue = nullptr;
  /// The group size per dimension that every launch fixes (a kernel's
  /// required size, also for its vector forms), 0 where it is a run-time
  /// value.
  std::array<uint64_t, 3> FixedLocalSizes{};
};

class KernelBarrierImpl {
public:
  using DominatorTreeGetter = function_ref<DominatorTree &(Function &)>;
  using MemorySSAGetter = function_ref<MemorySSA &(Function &)>;

  KernelBarrierImpl(DataPerBarrier *DPB, DataPerValue *DPV,
                    IndirectCallInfo *ICI, DominatorTreeGetter GetDT,
                    MemorySSAGetter GetMSSA);

  /// Whether the module changed.
  bool run(Module &M);

private:
  using SyncList = SmallVector<std::pair<ConstantInt *, BasicBlock *>, 4>;

  // Driver, work-item loops, addressing (BarrierPass.cpp).
  bool reportUnsupported(Module &M, const BarrierUtils::FuncSet &SyncFuncs);
  void createBarrierKeyValues(Function *F);
  unsigned computeNumDim(Function *F);
  std::array<uint64_t, 3> computeFixedLocalSizes(Function *F);
  /// The local size of dimension `Dim` of the current function before
  /// `InsertBefore`: the fixed one, or a query.
  Value *getLatchLocalSize(unsigned Dim, Instruction *InsertBefore);
  /// The dimensions of the current function's work-item loops, innermost
  /// first.
  SmallVector<unsigned, 3> getLatchOrder() const;
  void setCurrentFunction(Function *F);
  void runOnFunction(Function &F);
  void replaceSyncInstructions();
  void createBarrierLatch(BasicBlock *Pre, BasicBlock *Next,
                          const SyncList &List, ConstantInt *Id,
                          const DebugLoc &Loc);
  BasicBlock *createLatchNesting(unsigned Dim, BasicBlock *B,
                                 BasicBlock *Dispatch, Value *Step,
                                 const DebugLoc &Loc);
  Value *createGetLocalId(unsigned Dim, IRBuilderBase &Builder);
  Value *createGetPtrToLocalId(unsigned Dim);
  Value *getAddressInSpecialBuffer(uint64_t Offset, Instruction *Before,
                                   const DebugLoc *Loc);
  void deduplicateCurrSBIndexInsts(Function &F);
  bool eraseAllToRemoveInstructions();
  void moveLeftOverAllocasToEntry(Function &F);
  /// Gives a vector form whose group size is a run-time value more bodies:
  /// one for the groups of one vector step (the width in dimension 0, 1 in
  /// the other dimensions iterated), and one for each small whole number of
  /// steps; true when it did.
  bool copyForOneStepGroups(Function &F);
  /// A body for groups of `Steps` vector steps (Steps >= 2) cloned from
  /// `Blocks`, whose entry is `Body`: its entry block, or null when the body
  /// does not take that form (nothing is left of the attempt).
  BasicBlock *copyForSteps(Function &F, ArrayRef<BasicBlock *> Blocks, BasicBlock *Body,
                           unsigned Steps);

  // Values that cross barriers (BarrierPassValues.cpp).
  void fixSpecialValues();
  void recordDerivedAllocaUses(Instruction *V);
  /// Where the barrier regions of a function begin, for placing private
  /// variables' addresses.
  struct VariablePlacement {
    DenseMap<BasicBlock *, Instruction *> SyncBegins;
    DominatorTree *DT = nullptr;
    BarrierRegionInfo *Regions = nullptr;
    RegionInfo *SESE = nullptr;
  };
  void fixAllocaAndDbg(Function &F);
  Instruction *addressPointFor(const VariablePlacement &Place, Value *V,
                               BasicBlock *Header, ArrayRef<Instruction *> Users);
  void fixCrossBarrierValues(Function &F);
  Value *reloadSpecialValue(Instruction *V, Type *SlotTy, Instruction *Before,
                            const DebugLoc &Loc);

  // Calls, work-item ids, buffer sizes (BarrierPassCalls.cpp).
  void fixCallInstruction(CallInst *CI, Function *Callee);
  /// Each work-item's result of the direct call `CI` of `Callee`, from the
  /// callee's return-value slot.
  void reloadCallResult(CallInst *CI, Function *Callee);
  void fixIndirectCallInstruction(CallInst *CI, ArrayRef<Function *> Callees);
  void fixNonInlineFunction(Function *F);
  void fixArgumentUsage(Argument *Arg);
  void fixReturnValue(Value *RV, uint64_t Offset, Instruction *Before);
  /// Makes `F`, which calls through pointers may reach, fail its work-group
  /// when it is entered without a special buffer.
  void failWithoutBarrierState(Function &F);
  /// The region's first point after the call's dummy barrier.
  Instruction *getAfterCallPoint(CallInst *CI);
  void updateStructureStride(Module &M, const BarrierUtils::FuncSet &SyncFuncs);
  void calculatePrivateSize(Module &M, const BarrierUtils::FuncSet &SyncFuncs,
                            DenseMap<Function *, size_t> &Total);
  void calculateDirectPrivateSize(Module &M,
                                  const BarrierUtils::FuncSet &SyncFuncs,
                                  DenseMap<Function *, size_t> &Direct);
  size_t getCalculatedPrivateSize(Function *F,
                                  DenseMap<Function *, size_t> &Total);
  bool fixSynclessTIDUsers(Module &M, const BarrierUtils::FuncSet &SyncFuncs);
  bool fixGetWIIdFunctions(Module &M);
  Value *resolveGetLocalIDCall(CallInst *C);
  /// Makes `F` current for id resolution; false when it has no local ids.
  bool setCurrentForIds(Function *F);

  BarrierUtils Utils;
  DataPerBarrier *DPB;
  DataPerValue *DPV;
  IndirectCallInfo *ICI;
  DominatorTreeGetter GetDT;
  MemorySSAGetter GetMSSA;

  IntegerType *SizeTTy = nullptr;
  IntegerType *I32Ty = nullptr;
  ArrayType *LocalIdArrayTy = nullptr;
  ConstantInt *ConstZero = nullptr;
  ConstantInt *ConstOne = nullptr;
  bool UseTLSGlobals = false;
  /// The kernels' sub-group construction mode (0, 1, 2, or -1: linear).
  int SGConstructionMode = 0;
  /// The module's kernels, found once per run.
  SetVector<Function *> Kernels;
  GlobalVariable *LocalIdsGlobal = nullptr;
  std::array<Value *, 3> TLSLocalIdPtrs{};

  MapVector<Function *, BarrierKeyValues> FunctionKeyValues;
  Function *CurrFunction = nullptr;
  BarrierKeyValues *CurrKeyValues = nullptr;
  SetVector<Instruction *> CurrSyncInsts;
  SmallVector<Instruction *, 16> CurrSpecialValues;
  SmallVector<AllocaInst *, 16> CurrAllocaValues;
  /// For a private variable of the special buffer: the blocks that use a
  /// pointer cast from it but not the variable itself (the first such
  /// pointer's). Its debug cell is set again at their start.
  DenseMap<AllocaInst *, SmallVector<BasicBlock *, 4>> AllocaUseBlocks;
  SmallVector<Instruction *, 16> CurrUniformValues;
  DenseMap<BasicBlock *, BasicBlock *> SyncBlockPred;
  SmallVector<Instruction *, 32> InstsToRemove;
  DenseMap<Function *, SmallVector<Instruction *, 16>> SBIndexLoads;
  DenseMap<Function *, DenseMap<BasicBlock *, BasicBlock *>> SplitBlocks;
  DenseMap<Function *, size_t> AddedPrivateSize;
  /// Per function, the conditional branch of every work-item latch beside
  /// the dimension it steps; its false successor leaves the loop.
  DenseMap<Function *, SmallVector<std::pair<WeakVH, unsigned>, 8>> LatchBranches;
  /// Per function, each reload of a value from its special-buffer slot
  /// beside the value (after its 1-bit widening, the reload's truncation).
  DenseMap<Function *, SmallVector<std::pair<WeakTrackingVH, WeakTrackingVH>, 16>>
      SlotReloads;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_KERNELBARRIERIMPL_H
