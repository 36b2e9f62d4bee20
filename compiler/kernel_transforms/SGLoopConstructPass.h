//===- SGLoopConstructPass.h - Lane loops of emulated sub-groups -*- C++ -*-===//
//
// Last pass of sub-group emulation. Every region of an emulated function
// (from a dummy barrier, or from right after a sub-group barrier, to the
// next sub-group barrier) becomes a loop over the lanes of the sub-group,
// driven by the lane counter "sg.lid.ptr". Each region's loop has one latch
// and one exit: code reached from several sync points is copied per region,
// the barrier a lane reached is a phi of the latch, and the way out is
// picked after the last lane; such a loop is a form the loop vectoriser
// takes, and it is asked to (the emulated width, no interleaving). Where a
// copy cannot keep a value's definition ahead of its uses, the function
// keeps one loop per barrier, the region through which it was entered kept
// in "sg.loop.src.ptr" so that the latch goes back to the right header.
// Then every sub-group sync call goes, the sub-group local id becomes the
// lane counter (a trailing "sg.lid" parameter for helpers without regions of
// their own), work-item ids of dimension 0 gain the lane, and the emulated
// width is recorded. Stack objects (the lane slots among them) are marked
// apart from global, constant and local memory for alias analysis.
//
// A region of straight-line code that cannot trap, touches only each lane's
// own places in stack objects and defines nothing used past it runs every
// lane of the emulated size, those past a short sub-group's end included
// (only the masked sub-group calls read their places, and leave them out):
// its loop has a constant trip count. Where its lane slots are rows of one
// element per lane and every varying value has a vector form, the region is
// written as vector code instead and has no lane loop; the stack objects of
// such a function that only whole loads and stores reach then become values.
// A region that could be written so but also reaches global, constant or
// local memory is too, those accesses masked to the sub-group's own lanes;
// consecutive ones take plain loads and stores for a whole sub-group.
//
// Last, the lane counter and the region source leave memory: they become
// values (a phi of 0 and the incremented lane at every lane loop header, a
// phi of region ids where regions join). Left in memory, the barrier passes
// would give them a place in the work-item's special buffer beside the lane
// slots, whose lane-indexed stores no alias analysis tells apart from the
// counter: every lane would load and store the counter again. Neither value
// lives across a work-group barrier: a region loop ends before every
// work-group barrier and a new one starts after it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SGLOOPCONSTRUCTPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SGLOOPCONSTRUCTPASS_H

#include "Utils/SGHelper.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/ValueHandle.h"

#include <utility>

namespace llvm {

class AllocaInst;
class BasicBlock;
class SGSizeInfo;

/// "sycl-kernel-sg-emu-loop-construct".
class SGLoopConstructPass : public PassInfoMixin<SGLoopConstructPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M, const SGSizeInfo *SizeInfo);

  /// The sync points from which control reaches `I` without passing another.
  SetVector<Instruction *> findSyncPredecessors(Instruction *I);

private:
  void collectSyncInsts();
  /// False (after an error) when a function lacks the blocks above its
  /// first dummy barrier that hold the lane counter.
  bool createSGLoop();
  /// Lane loops of one latch and one exit for every region of `F`, blocks
  /// reached from several sync points copied per region; false, with `F`
  /// unchanged, when a region has another way out or a value of a shared
  /// block is used where a copy cannot reach.
  bool createSingleExitLoops(Function *F);
  void updateTIDCalls(Module &M);
  void hoistSGLIdCalls(Module &M);
  void resolveSGLIdCalls(Module &M);
  /// The lane counter and the region source of each emulated function as
  /// values instead of stack objects.
  void promoteLaneCounters();
  /// The stack objects of each function with regions written as vector
  /// code, as values where only whole loads and stores reach them (the lane
  /// slots those regions now read and write as vectors among them); then
  /// those regions' masked accesses of consecutive elements as plain ones
  /// for a whole sub-group.
  void promoteWideSlots();
  /// Each block outside the lane loops that is its predecessor's only
  /// successor, has no other predecessor and does not enter a lane loop,
  /// joined to it.
  void mergeStraightBlocks();
  void updateMetadata(Module &M);

  MapVector<Function *, SetVector<Instruction *>> FuncBarriers;
  MapVector<Function *, std::pair<AllocaInst *, AllocaInst *>> FuncAllocas;
  MapVector<Instruction *, SetVector<Instruction *>> SyncPreds;
  MapVector<Instruction *, unsigned> SyncIds;
  MapVector<BasicBlock *, BasicBlock *> SplitPreds;
  SetVector<Function *> FunctionsToEmulate;
  /// The functions with regions written as vector code, and the masked
  /// accesses of memory those regions make.
  MapVector<Function *, SmallVector<WeakVH, 8>> WidenedFunctions;
  SGHelper Helper;
  const SGSizeInfo *SizeInfo = nullptr;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SGLOOPCONSTRUCTPASS_H
