//===- LoadCoalescing.h - Consecutive loads as one wide load ----*- C++ -*-===//
//
// Replaces a run of loads from consecutive addresses inside one basic block
// by one wide vector load and one extraction per replaced load, when the
// target's costs say it pays and the block's instructions can be reordered
// so that the loads become adjacent without breaking a dependence. It mainly
// merges the vector loads the SLP vectoriser leaves behind.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_LOADCOALESCING_H
#define ZEMYX_IPO_PASSES_LOADCOALESCING_H

#include "analyses/BasicBlockMemRefAnalysis.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>
#include <memory>

namespace llvm {

class AAResults;
class FixedVectorType;
class Instruction;
class LoadInst;
class ScalarEvolution;
class TargetTransformInfo;

namespace vpo {
/// A load, a store, or any other instruction that may access memory.
bool isMemoryInst(const Instruction *I);
/// A writes and B reads, A reads and B writes, or both write.
bool isMemoryDependency(const Instruction *A, const Instruction *B);
/// The location of a load or store; one without a pointer otherwise.
MemoryLocation getLocation(const Instruction *I);
} // namespace vpo

namespace vpmemrefanalysis {

/// One candidate group: loads in bucket order (ascending offset).
class MemInstGroup {
public:
  MemInstGroup(const DataLayout &DL, uint64_t MaxBits) : DL(DL), MaxBits(MaxBits) {}

  /// Adds L when it fits in `MaxBits` and has the first member's element
  /// type.
  bool tryInsert(LoadInst *L);
  bool contains(Instruction *I) const { return Members.contains(I); }
  bool isCoalescingLoadsProfitable(const TargetTransformInfo *TTI) const;
  /// The element type of the first member, `TotalBits` / `ElementBits` wide.
  FixedVectorType *getWideType() const;

  ArrayRef<Instruction *> members() const { return Members.getArrayRef(); }
  size_t size() const { return Members.size(); }
  uint64_t totalBits() const { return TotalBits; }

private:
  SmallSetVector<Instruction *, 8> Members;
  uint64_t TotalBits = 0;
  uint64_t ElementBits = 0;
  const DataLayout &DL;
  uint64_t MaxBits;
  uint64_t NumElements = 0;
};

/// The dependences among the instructions from a group's first to its last
/// member in the block.
class GroupDependenceGraph {
public:
  struct NodeEntry {
    SmallVector<Instruction *, 4> Defs;
    unsigned UnschedSuccs = 0;
  };

  GroupDependenceGraph(BasicBlock *BB, AAResults *AA) : BB(BB), AA(AA) {}

  /// False when the group spans more than the scheduling distance.
  bool buildDAG(const MemInstGroup &G);
  bool collectPos(const MemInstGroup &G);
  void getDefs(Instruction *I, SmallSetVector<Instruction *, 8> &Defs);
  unsigned getUnschedSuccsSafe(const Instruction *I) const;

  NodeEntry &entry(Instruction *I) { return Nodes[I]; }
  ArrayRef<Instruction *> initialReady() const { return InitialReady; }

private:
  Instruction *Top = nullptr;
  Instruction *Bottom = nullptr;
  DenseMap<const Instruction *, unsigned> Positions;
  SmallVector<Instruction *, 16> InitialReady;
  BasicBlock *BB;
  AAResults *AA;
  SmallDenseMap<const Instruction *, NodeEntry, 4> Nodes;
};

/// Orders a group's range bottom-up so that its members end up adjacent.
class Scheduler {
public:
  Scheduler(BasicBlock *BB, AAResults *AA) : BB(BB), DAG(BB, AA) {}

  bool trySchedule(const MemInstGroup &G);
  /// Moves the range into the reverse of the scheduling order.
  void applySchedule();
  Instruction *popNonBundleReady(const MemInstGroup &G);
  void scheduleReadyInstruction(Instruction *I);

private:
  [[maybe_unused]] BasicBlock *BB;
  GroupDependenceGraph DAG;
  SmallSetVector<Instruction *, 16> ReadyList;
  /// Bottom first.
  SmallSetVector<Instruction *, 16> Schedule;
};

/// The worker of one function.
class LoadCoalescing {
public:
  LoadCoalescing(Function &F, ScalarEvolution &SE, TargetTransformInfo *TTI, AAResults *AA);
  ~LoadCoalescing();

  bool run();
  bool createGroupsAndGenerateCode(BasicBlock *BB);
  using MemberIterator = const MemRefBucketMember<LoadInst> *;
  bool buildMaximalGroup(ArrayRef<MemRefBucketMember<LoadInst>> Members, MemberIterator &It,
                         MemInstGroup &G);
  void codeGen(const MemInstGroup &G);

private:
  Function &F;
  const DataLayout &DL;
  ScalarEvolution &SE;
  TargetTransformInfo *TTI;
  AAResults *AA;
  BasicBlockMemRefAnalysis MemRefs;
  std::unique_ptr<Scheduler> BlockScheduler;
  uint64_t MaxVecRegSize = 0;
  uint64_t MinVecRegSize = 0;
};

} // namespace vpmemrefanalysis

class LoadCoalescingPass : public PassInfoMixin<LoadCoalescingPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  bool runImpl(Function *F, ScalarEvolution *SE, TargetTransformInfo *TTI, AAResults *AA);
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_LOADCOALESCING_H
