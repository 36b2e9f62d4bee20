//===- DataPerBarrierPass.h - Barrier ids and barrier predecessors -*- C++ -*-===//
//
// Numbers every synchronisation instruction of a module (the barrier id the
// barrier transformation dispatches on), groups them by function, and
// records for each which synchronisation instructions can be the last one
// executed before it and which blocks can follow it. Expects every
// synchronisation instruction to begin its block.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_DATAPERBARRIERPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_DATAPERBARRIERPASS_H

#include "Utils/BarrierUtils.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {

class DataPerBarrier {
public:
  struct BarrierData {
    uint32_t Id = 0;
    SyncType Type = SyncType::None;
  };
  using InstSet = SetVector<Instruction *>;
  using BlockSet = SetVector<BasicBlock *>;
  /// The barrier predecessors of one synchronisation instruction.
  using BarrierRelated = InstSet;

  explicit DataPerBarrier(Module &M);

  bool hasSyncInstruction(Function *F) const;
  /// Every block from which `BB` can be reached (`BB` itself only on a
  /// cycle); computed on first request and kept.
  const BlockSet &getPredecessors(BasicBlock *BB);

  /// `F`'s synchronisation instructions, in id order; empty for a function
  /// without any.
  const InstSet &getSyncInstructions(Function *F) const;
  const BarrierData &getBarrierData(Instruction *I) const;
  /// The blocks reachable from the block of a synchronisation instruction,
  /// that block included, in discovery order.
  const BlockSet &getSuccessors(BasicBlock *BB) const;
  const BarrierRelated &getBarrierPredecessors(Instruction *I) const;

  void print(raw_ostream &OS) const;

private:
  void initSynchronizeData();
  void runOnFunction(Function &F);
  void findSuccessors(BasicBlock *BB);
  void findBarrierPredecessors(Instruction *I);

  BarrierUtils m_utils;
  MapVector<Function *, InstSet> m_syncPerFunction;
  MapVector<Instruction *, BarrierData> m_dataPerInst;
  MapVector<BasicBlock *, BlockSet> m_predecessors;
  MapVector<BasicBlock *, BlockSet> m_successors;
  MapVector<Instruction *, BarrierRelated> m_barrierPredecessors;
};

/// "sycl-kernel-data-per-barrier-analysis".
class DataPerBarrierAnalysis : public AnalysisInfoMixin<DataPerBarrierAnalysis> {
  friend AnalysisInfoMixin<DataPerBarrierAnalysis>;
  static AnalysisKey Key;

public:
  using Result = DataPerBarrier;
  Result run(Module &M, ModuleAnalysisManager &) { return DataPerBarrier(M); }
};

/// "print<sycl-kernel-data-per-barrier-analysis>".
class DataPerBarrierPrinter : public PassInfoMixin<DataPerBarrierPrinter> {
public:
  explicit DataPerBarrierPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_DATAPERBARRIERPASS_H
