//===- HLRegion.h - Root node of one HIR region -----------------*- C++ -*-===//

#ifndef ZEMYX_LOOPOPT_HLREGION_H
#define ZEMYX_LOOPOPT_HLREGION_H

#include "HLNode.h"

#include "OptReport.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {

class AllocaInst;
class BasicBlock;
class DbgVariableRecord;
class Value;

namespace loopopt {

class IRRegion;

class HLRegion final : public HLNode {
public:
  static bool classof(const HLNode *N) { return N->getHLNodeID() == HLRegionVal; }

  HLNode *getFirstChild() { return Children.empty() ? nullptr : &Children.front(); }
  HLNode *getLastChild() { return Children.empty() ? nullptr : &Children.back(); }
  HLNodeList &getChildren() { return Children; }
  const HLNodeList &getChildren() const { return Children; }
  bool hasChildren() const { return !Children.empty(); }
  IRRegion &getIRRegion() const { return IRReg; }
  unsigned getIndex() const { return Index; }
  bool isModified() const { return IsModified; }
  void setModified() { IsModified = true; }
  /// The region's optimisation report, or null.
  OptReport getOptReport() const { return Report; }
  void setOptReport(OptReport R) { Report = R; }
  /// The region's report takes the place of the IR region's report in the
  /// report tree; nothing without a region report.
  void replaceIROptReport();
  /// Collapses the IR region's report into its surroundings.
  void collapseIROptReport();

  bool isLiveIn(unsigned Symbase) const;
  bool isLiveOut(unsigned Symbase) const;
  /// Nothing changes when the symbase is live in already.
  void addLiveInTemp(unsigned Symbase, const Value *V);
  bool containsBBlock(const BasicBlock *BB) const;
  /// The debug variable records of the temps of the region, by symbase.
  using DebugRecordMap = SmallDenseMap<unsigned, SmallVector<DbgVariableRecord *, 2>, 4>;
  const DebugRecordMap &getDebugRecords() const { return DebugRecords; }
  void addDebugRecord(unsigned Symbase, DbgVariableRecord *R) { DebugRecords[Symbase].push_back(R); }
  /// The symbase's temp flows into the region with its own value.
  bool isInvariant(unsigned Symbase) const;
  /// The region lies in a loop of the function, or the function's CFG may
  /// be irreducible: control can come back to the region's entry. True
  /// when the framework has no loop information.
  bool canBeReentered() const;
  /// The body ends in a `ret` or `unreachable`.
  bool exitsFunction() const;
  /// Every use of the alloca's memory outside markers and annotations lies
  /// in the region; with `AllowStores`, stores into it may lie outside.
  bool containsAllDereferences(const AllocaInst *Alloca, bool AllowStores) const;

  /// Regions are never cloned.
  HLNode *cloneImpl(HLGotoList *, HLLabelMap *, HLNodeMapper *) const override;
  HLNode *clone(HLNodeMapper *Mapper = nullptr) const override;
  void print(formatted_raw_ostream &, unsigned, bool) const override {}

private:
  friend class HLNodeUtils;
  HLRegion(HLNodeUtils &Owner, IRRegion &IRReg, unsigned Index);

  bool IsModified = false;
  IRRegion &IRReg;
  HLNodeList Children;
  OptReport Report;
  unsigned Index;
  DebugRecordMap DebugRecords;
};

} // namespace loopopt
} // namespace llvm

#endif
