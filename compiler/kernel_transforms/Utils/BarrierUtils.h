//===- BarrierUtils.h - Synchronisation points of a kernel module -*- C++ -*-===//
//
// The one place that knows which calls synchronise the work-items of a group
// and how to make the calls the barrier passes insert. Three kinds of call:
// a barrier (`barrier(uint)`, `work_group_barrier(uint)` and
// `work_group_barrier(uint, memory_scope)`), a dummy barrier (a call of
// "dummy_barrier.", which makes no work-item wait: code that ends at one runs
// once per group) and a device barrier, which is collected apart. Barriers
// and dummy barriers are the synchronisation instructions.
//
// An object is bound to one module by `init`; most answers are computed on
// first request and describe the module as it was then, until the next
// `init`.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_BARRIERUTILS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_BARRIERUTILS_H

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"

#include <cstdint>
#include <utility>

namespace llvm {

class BasicBlock;
class CallInst;
class Function;
class Instruction;
class IntegerType;
class Module;
class PHINode;
class Value;

/// What a call is to the barrier passes.
enum class SyncType : uint32_t { None = 0, Barrier = 1, DummyBarrier = 2 };

/// Families of work-group built-ins for getWGCallInstructions.
enum CALL_BI_TYPE : uint32_t {
  CALL_BI_TYPE_WG = 0,
  CALL_BI_TYPE_WG_ASYNC_OR_PIPE = 1,
  CALL_BI_TYPE_WG_SORT = 2
};

/// Name of the dummy barrier the barrier passes place.
constexpr StringLiteral DummyBarrierName = "dummy_barrier.";

class BarrierUtils {
public:
  using InstSet = SetVector<Instruction *>;
  using FuncSet = SetVector<Function *>;
  using InstVector = SmallVector<Instruction *, 8>;
  using CallVector = SmallVector<CallInst *, 8>;
  /// A range of instructions of one function, possibly over several blocks;
  /// begin == end when empty.
  using InstRange = std::pair<inst_iterator, inst_iterator>;

  /// Binds the object to `M` and forgets every cached answer and
  /// declaration; the width map of getAllKernelsWithBarrier is kept.
  void init(Module *M);

  SyncType getSyncType(Instruction *I);
  bool isBarrierCall(Instruction *I);
  bool isDummyBarrierCall(Instruction *I);
  /// Barriers in order (users of `barrier(uint)`, then of both
  /// `work_group_barrier` forms), then dummy barriers; this order numbers
  /// the barrier ids.
  InstVector getAllSynchronizeInstructions();
  /// The functions of getAllSynchronizeInstructions, in that order.
  FuncSet getAllFunctionsWithSynchronization();
  /// Those of them marked "recursive_call".
  FuncSet getRecursiveFunctionsWithSync();
  /// Synchronising functions that lie on a cycle of calls, marked or not.
  FuncSet getSyncFunctionsOnCallCycles();
  CallVector getDeviceBarrierCallInsts();
  CallVector getWGCallInstructions(CALL_BI_TYPE Type);
  /// Inserts every call of the module function `Name` into `Set`.
  void findAllUsesOfFunc(StringRef Name, InstSet &Set);

  /// Each kernel followed by its "vectorized_kernel", when there is one.
  static SmallVector<Function *, 8>
  getAllKernelsAndVectorizedCounterparts(ArrayRef<Function *> Kernels);
  /// Kernels (and vector counterparts) without "no_barrier_path" true.
  /// Records the vector width of every kernel for
  /// getFunctionVectorizationWidth.
  SmallVector<Function *, 8> getAllKernelsWithBarrier();
  /// The recorded width, else the "widened-size" attribute (0 when it is not
  /// a 32-bit decimal number), else "vectorized_width", else 1.
  unsigned getFunctionVectorizationWidth(const Function *F) const;

  /// `work_group_barrier(CLK_LOCAL_MEM_FENCE)` before `InsertBefore`.
  CallInst *createBarrier(Instruction *InsertBefore);
  /// A dummy barrier before `InsertBefore`, or nowhere when it is null.
  CallInst *createDummyBarrier(Instruction *InsertBefore);
  /// "pSB", the special-buffer pointer.
  CallInst *createGetSpecialBuffer(Instruction *InsertBefore);
  /// "BaseGlobalId_<d>": the global id of the group's first work-item.
  CallInst *createGetBaseGlobalId(Value *Dim, Instruction *InsertBefore);
  Value *createGetLocalId(unsigned Dim, IRBuilderBase &Builder);
  Value *createGetGlobalId(unsigned Dim, IRBuilderBase &Builder);
  Value *createGetLocalSize(unsigned Dim, Instruction *InsertBefore);
  /// (id2 * size1 + id1) * size0 + id0.
  Value *createGetLocalIdLinearResult(IRBuilderBase &Builder);
  /// size2 * size1 * size0.
  Value *createGetLocalSizeLinearResult(IRBuilderBase &Builder);
  /// A call of the copy companion of the sort `SortCall`.
  CallInst *createWorkGroupSortCopyBuiltin(Module &M, IRBuilderBase &Builder,
                                           CallInst *SortCall, bool Direction,
                                           Value *LinearId, Value *TotalSize);
  /// Multiplies the sort's argument `ArgIndex` by the group size.
  void replaceSortSizeWithTotalSize(IRBuilderBase &Builder, CallInst *SortCall,
                                    unsigned ArgIndex, Value *TotalSize);
  CallInst *createDeviceBarrierWithWGCount(Value *GroupCount,
                                           IRBuilderBase &Builder);

  CallVector getAllGetLocalId();
  CallVector getAllGetGlobalId();

  /// The blocks whose edges into `Phi`'s block carry `V`.
  SmallVector<BasicBlock *, 4> findBasicBlocksOfPhiNode(Value *V,
                                                         PHINode *Phi);

  /// A direct call, of matching type, of a barrier or the dummy barrier;
  /// needs no bound module.
  static bool isBarrierOrDummyBarrierCall(Value *V);
  /// Walking back from `UseBlock` without entering `DefBlock`, some block
  /// begins with a member of `Barriers`.
  static bool isCrossedByBarrier(const InstSet &Barriers, BasicBlock *UseBlock,
                                 BasicBlock *DefBlock);
  /// The range from the first dummy barrier of `F` through the second, when
  /// no barrier comes first.
  InstRange findDummyRegion(Function &F);

  Module *getModule() const { return m_module; }
  IntegerType *getSizeTTy() const { return m_sizeTTy; }

private:
  void computeSyncSets();
  Function *getOrCreateDeclaration(Function *&Cache, StringRef Name,
                                   Type *Ret, ArrayRef<Type *> Params,
                                   bool ReadNone);
  Value *createLocalSizeAt(unsigned Dim, Instruction *InsertBefore,
                           IRBuilderBase *Builder);

  Module *m_module = nullptr;
  unsigned m_sizeTBits = 64;
  IntegerType *m_i32Ty = nullptr;
  IntegerType *m_sizeTTy = nullptr;
  IntegerType *m_i8Ty = nullptr;

  Function *m_barrierFunc = nullptr;
  Function *m_dummyBarrierFunc = nullptr;
  Function *m_specialBufferFunc = nullptr;
  Function *m_localSizeFunc = nullptr;
  Function *m_globalIdFunc = nullptr;
  Function *m_deviceBarrierFunc = nullptr;
  Function *m_localIdFunc = nullptr;
  Function *m_baseGlobalIdFunc = nullptr;

  InstSet m_barriers;
  InstSet m_dummyBarriers;
  bool m_syncComputed = false;
  CallVector m_localIdCalls;
  bool m_localIdComputed = false;
  CallVector m_globalIdCalls;
  bool m_globalIdComputed = false;
  MapVector<const Function *, unsigned> m_vectorizationWidths;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_BARRIERUTILS_H
