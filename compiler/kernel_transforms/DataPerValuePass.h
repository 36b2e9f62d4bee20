//===- DataPerValuePass.h - Values kept across barriers, and their slots -*- C++ -*-===//
//
// When the work-items of a group run one after another on one thread, a
// value computed before a synchronisation point and used after it must be
// kept for every work-item, and so must every private variable (alloca).
// They live in the special buffer: one record per work-item, all records of
// one layout, the record of a work-item at a multiple of the stride. This
// analysis decides what is kept and how (a slot per work-item, or once for
// the group), and lays out the record: each slot's offset, its alignment and
// the stride.
//
// A synchronising function and every function that calls it share one
// record, so that their slots never overlap.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_DATAPERVALUEPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_DATAPERVALUEPASS_H

#include "DataPerBarrierPass.h"
#include "Utils/BarrierUtils.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/EquivalenceClasses.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {

class AllocaInst;
class BarrierRegionInfo;
class CallGraph;
class DataLayout;
class IndirectCallInfo;
class WIRelatedValue;

class DataPerValue {
public:
  /// One record layout: the running offset, the largest slot alignment and,
  /// once the analysis is done, the stride (bytes).
  struct SpecialBufferData {
    uint64_t CurrentOffset = 0;
    uint32_t MaxAlignment = 0;
    uint64_t BufferTotalSize = 0;
  };
  /// What isSpecialValue answers.
  enum ValueKind : unsigned { None = 0, Special = 2, Uniform = 3 };
  using InstVector = SmallVector<Instruction *, 8>;
  using AllocaVector = SmallVector<AllocaInst *, 8>;
  using UseSet = SetVector<Use *>;
  using CrossBarrierUses = MapVector<Instruction *, UseSet>;

  DataPerValue(Module &M, DataPerBarrier &DPB, WIRelatedValue &WRV,
               IndirectCallInfo &ICI, CallGraph &CG,
               FunctionAnalysisManager &FAM);

  /// The record of `F`'s class; created zeroed on first request.
  SpecialBufferData &getSpecialBufferData(Function *F);

  const AllocaVector &getAllocaValues(Function *F) const;
  const InstVector &getSpecialValues(Function *F) const;
  const InstVector &getUniformValues(Function *F) const;
  const CrossBarrierUses &getCrossBarrierUses(Function *F) const;
  /// Keys are instructions, arguments (special arguments) and functions
  /// (the return-value slot).
  bool hasOffset(const Value *V) const { return m_slots.count(V); }
  uint64_t getOffset(const Value *V) const;
  /// The slot holds 1-bit data widened to 32 bits per lane.
  bool isOneBitValue(const Value *V) const { return m_oneBitValues.contains(V); }
  /// Allocas of synchronising functions whose element count is not a
  /// constant: no record can hold them.
  const SetVector<AllocaInst *> &getVariableLengthAllocas() const {
    return m_variableLengthAllocas;
  }
  /// Synchronising functions with a value, variable, argument or result of
  /// scalable size to keep: no record can hold it.
  const SetVector<Function *> &getFunctionsWithScalableSlots() const {
    return m_scalableSlots;
  }

  ValueKind isSpecialValue(Instruction *I, bool IsWIRelated);
  bool crossesBarrier(Use &U, BarrierRegionInfo &RI);

  /// Built over the barrier and work-item analyses: gone with them.
  bool invalidate(Module &M, const PreservedAnalyses &PA,
                  ModuleAnalysisManager::Invalidator &Inv);

  void print(raw_ostream &OS) const;

private:
  struct Slot {
    uint64_t Offset = 0;
    uint64_t Size = 0;
    uint32_t Alignment = 0;
  };

  Slot computeSlot(Value *V, Type *T, unsigned Alignment, SpecialBufferData &R);
  void calculateConnectedGraph(Module &M);
  void runOnFunction(Function &F, BarrierRegionInfo *RI);
  SmallPtrSet<AllocaInst *, 8> collectLeadingDummyRegionAllocas(Function &F);
  void collectCrossBarrierUses(Instruction *I, BarrierRegionInfo &RI);
  void calculateOffsets(Function &F);
  SmallVector<Function *, 8> sortSyncFunctions(Module &M, CallGraph &CG,
                                               const BarrierUtils::FuncSet &Funcs);
  void markSpecialArguments(Function *F);
  SmallVector<CallBase *, 8> getCallSites(Function *F, bool DirectOfType) const;
  Function *getLeader(Function *F);

  BarrierUtils m_utils;
  const DataPerBarrier::InstSet *m_syncInsts = nullptr;
  const DataLayout *m_dataLayout = nullptr;
  DataPerBarrier &m_dataPerBarrier;
  WIRelatedValue &m_wiRelated;
  IndirectCallInfo &m_indirectCalls;

  MapVector<Function *, AllocaVector> m_allocaValues;
  MapVector<Function *, InstVector> m_specialValues;
  MapVector<Function *, InstVector> m_uniformValues;
  SetVector<Instruction *> m_returnedAcrossBarrier;
  DenseMap<const Value *, Slot> m_slots;
  SetVector<const Value *> m_oneBitValues;
  EquivalenceClasses<Function *> m_connected;
  MapVector<Function *, SpecialBufferData> m_records;
  MapVector<Function *, CrossBarrierUses> m_crossBarrierUses;
  SetVector<AllocaInst *> m_variableLengthAllocas;
  SetVector<Function *> m_scalableSlots;
  Module *m_module = nullptr;
};

/// "sycl-kernel-data-per-value-analysis".
class DataPerValueAnalysis : public AnalysisInfoMixin<DataPerValueAnalysis> {
  friend AnalysisInfoMixin<DataPerValueAnalysis>;
  static AnalysisKey Key;

public:
  using Result = DataPerValue;
  Result run(Module &M, ModuleAnalysisManager &MAM);
};

/// "print<sycl-kernel-data-per-value-analysis>".
class DataPerValuePrinter : public PassInfoMixin<DataPerValuePrinter> {
public:
  explicit DataPerValuePrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_DATAPERVALUEPASS_H
