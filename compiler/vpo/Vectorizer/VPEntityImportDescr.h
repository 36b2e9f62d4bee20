//===- VPEntityImportDescr.h - Records between legality and loop entities -*- C++ -*-===//
//
// An import descriptor holds one legality entry in terms of plan values.
// Each is driven once: checkParentVPLoop, tryToCompleteByVPlan when
// incomplete, isDuplicate, then passToVPlan, which registers the entity in
// the plan loop's entity list. A descriptor that cannot be completed clears
// its import flag and registers nothing.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPENTITYIMPORTDESCR_H
#define ZEMYX_VPO_VECTORIZER_VPENTITYIMPORTDESCR_H

#include "Vectorizer/VPLoopEntities.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallPtrSet.h"

namespace llvm {
namespace vpo {

class VPEntityImportDescr {
public:
  struct AliasRecord {
    VPValue *Start = nullptr;
    SmallVector<VPInstruction *, 4> Updates;
  };

  VPEntityImportDescr() = default;
  VPEntityImportDescr(const VPEntityImportDescr &) = delete;
  VPEntityImportDescr &operator=(const VPEntityImportDescr &) = delete;
  /// Frees the alias copies that were never handed to an entity.
  virtual ~VPEntityImportDescr();

  /// The base test: the memory is already an entity's memory.
  virtual bool isDuplicate(const VPlanVector *Plan, const VPLoop *L) const;
  virtual void clear();

  void checkParentVPLoop(const VPLoop *) const {}

  void setAlias(VPValue *Start, ArrayRef<VPInstruction *> Updates);
  bool hasAlias() const { return HasAlias; }
  const AliasRecord &getAlias() const { return *Alias; }

  /// Whether `V` has a real use in `L` or its preheader; casts, detached
  /// alias copies and marker intrinsics are looked through or ignored.
  static bool hasRealUserInLoop(VPValue *V, const VPLoop *L, const VPEntityAliasMap &Aliases);
  /// Sets the import and memory-only flags from the uses of `V`; true when a
  /// load, store or call in `L` uses the memory.
  bool findMemoryUses(VPValue *V, const VPLoop *L);

  VPValue *Memory = nullptr;
  bool MemOnly = false;
  bool Importing = true;
  std::optional<AliasRecord> Alias;
  bool HasAlias = false;
  SmallVector<VPInstruction *, 4> UpdateVPInsts;
  VPEntityAliasMap MemoryAliases;
  std::optional<unsigned> HIROperandIndex;

protected:
  /// The aliases move into the entity; the descriptor no longer frees them.
  VPEntityAliasMap takeAliases() {
    VPEntityAliasMap Taken = std::move(MemoryAliases);
    MemoryAliases.clear();
    return Taken;
  }
  void freeAliases();
};

class ReductionDescr : public VPEntityImportDescr {
public:
  bool isIncomplete() const {
    return !ReductionPhi || !Start || !RecurType || !LoopExit;
  }
  void tryToCompleteByVPlan(VPlanVector *Plan, const VPLoop *L);
  bool isDuplicate(const VPlanVector *Plan, const VPLoop *L) const override;
  void passToVPlan(VPlanVector *Plan, const VPLoop *L);
  void clear() override;

  bool replaceOrigWithAlias();
  VPInstruction *getLoopExitVPInstr(const VPLoop *L);
  VPInstruction *getLastNonheaderPHIUser(VPInstruction *I, const VPLoop *L);

  VPInstruction *ReductionPhi = nullptr;
  VPValue *Start = nullptr;
  VPInstruction *LoopExit = nullptr;
  RecurKind Kind = RecurKind::None;
  Type *RecurType = nullptr;
  bool Signed = false;
  VPValue *ParentLink = nullptr;
  bool LinearIndex = false;
  std::optional<InscanReductionKind> InscanKind;
  SmallVector<VPValue *, 4> LinkedVPValues;
  Function *Combiner = nullptr, *Initializer = nullptr, *Ctor = nullptr, *Dtor = nullptr;
  bool IsComplex = false;
  Type *F90DVElementType = nullptr;
  bool FurtherFlag = false;

private:
  void switchToAlias();
  FastMathFlags findFastMathFlags() const;
};

class InductionDescr : public VPEntityImportDescr {
public:
  bool isIncomplete() const { return !InductionPhi || !UpdateInst || (!Step && !StepSCEV); }
  void tryToCompleteByVPlan(VPlanVector *Plan, const VPLoop *L);
  bool isDuplicate(const VPlanVector *Plan, const VPLoop *L) const override;
  void passToVPlan(VPlanVector *Plan, const VPLoop *L);
  void clear() override;

  bool inductionNeedsCloseForm(const VPLoop *L) const;
  bool hasUserOfIndIncrement(VPInstruction *I, SmallPtrSetImpl<VPInstruction *> &Visited,
                             const VPLoop *L) const;

  VPInstruction *InductionPhi = nullptr;
  VPInduction::InductionKind Kind = InductionDescriptor::IK_NoInduction;
  VPValue *Start = nullptr;
  Type *StartType = nullptr;
  VPValue *Step = nullptr;
  int StepMultiplier = 1;
  Type *StepType = nullptr;
  const SCEV *StepSCEV = nullptr;
  VPValue *StartConst = nullptr;
  VPValue *EndConst = nullptr;
  VPInstruction *UpdateInst = nullptr;
  unsigned Opcode = 0;
  bool IsLinear = false;
  bool IsIV = false;
};

class PrivateDescr : public VPEntityImportDescr {
public:
  bool isIncomplete() const { return !RegisterValue; }
  void tryToCompleteByVPlan(VPlanVector *Plan, const VPLoop *L);
  void passToVPlan(VPlanVector *Plan, const VPLoop *L);
  void clear() override;
  /// Refines the kind from the register value; false when the private must
  /// not be registered.
  bool updateKind(VPLoopEntityList *List);

  Type *PrivType = nullptr;
  VPInstruction *RegisterValue = nullptr;
  bool IsConditional = false;
  bool IsLast = false;
  bool IsExplicit = false;
  bool IsF90 = false;
  Type *F90DVElementType = nullptr;
  Function *Ctor = nullptr, *Dtor = nullptr, *CopyAssign = nullptr;
  unsigned Tag = 0;
};

/// Filled by the loop optimiser's front end only.
class CompressExpandIdiomDescr : public VPEntityImportDescr {
public:
  bool isIncomplete() const { return Incomplete; }
  void tryToCompleteByVPlan(VPlanVector *Plan, const VPLoop *L);
  void passToVPlan(VPlanVector *Plan, const VPLoop *L);
  void clear() override;

  SmallVector<VPInstruction *, 4> Increments;
  SmallVector<VPLoadStoreInst *, 4> Stores;
  SmallVector<VPLoadStoreInst *, 4> Loads;
  SmallVector<VPInstruction *, 4> Indices;
  int64_t TotalStride = 0;
  VPPHINode *RecurrentPhi = nullptr;
  VPValue *LiveIn = nullptr;
  VPPHINode *LiveOut = nullptr;
  bool Incomplete = true;

private:
  bool checkIncrement(VPInstruction *I, const VPLoop *L);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPENTITYIMPORTDESCR_H
