//===- DTransBadCastingAnalyzerOP.h - The data-pointer object idiom -*- C++ -*-===//
//
// A hand-written object: a structure whose field 0 is a byte pointer to a
// separately allocated object of one type T, and whose other fields are
// function pointers to methods that take that byte pointer first and use it
// as a T pointer. Loads and stores of field 0 look like bad casts; the
// safety visitor records them as pending conditions, and this analyzer
// decides after the walk whether the idiom holds: the pending bits then
// become the base conditions, conditional ones (safe only in the functions
// listed), or nothing.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSBADCASTINGANALYZEROP_H
#define ZEMYX_DTRANS_DTRANSBADCASTINGANALYZEROP_H

#include "DTransSafetyData.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace llvm {

class BasicBlock;
class CallBase;
class Function;
class GEPOperator;
class Instruction;
class LLVMContext;
class LoadInst;
class Module;
class StoreInst;
class StructType;
class TargetLibraryInfo;
class Type;
class Value;

namespace dtransOP {

class DTransSafetyInfo;
class DTransStructType;
class DTransType;
class DTransTypeManager;
class PtrTypeAnalyzer;

class DTransBadCastingAnalyzerOP {
public:
  using GetTLIFn = std::function<const TargetLibraryInfo &(const Function &)>;

  DTransBadCastingAnalyzerOP(LLVMContext &Ctx, DTransSafetyInfo &Info, PtrTypeAnalyzer &PTA,
                             DTransTypeManager &TM, GetTLIFn GetTLI, Module &M);

  /// Chooses the candidate structure, or gives up when there is none.
  void analyzeBeforeVisit();
  /// Called by the visitor for every field read and write it records.
  void analyzeLoad(dtrans::FieldInfo &F, LoadInst &L);
  void analyzeStore(dtrans::FieldInfo &F, StoreInst &S);
  /// A store through a pointer to the candidate without an address
  /// computation writes field 0 where the idiom cannot see it.
  void analyzeUnindexedStore(StoreInst &S);

  /// I loads field 0 of the candidate through an address computation.
  bool isCandidateLoad(const Instruction *I) const;
  /// I is a store recorded as an allocation store.
  bool isAllocStore(const Instruction *I) const;

  void setSawBadCasting(Instruction *) {}
  void setSawUnsafePointerStore(Instruction *) {}
  void setSawMismatchedElementAccess(Instruction *) {}

  /// Settles the pending conditions; false when the idiom was not proved.
  bool analyzeAfterVisit();
  void getConditionalFunctions(SetVector<Function *> &Out) const;
  /// Every type info whose conditions meet Test and that holds no
  /// UnhandledUse loses Clear and gains Set, without propagation.
  void applySafetyCheckToCandidate(dtrans::SafetyData Test, dtrans::SafetyData Clear,
                                   dtrans::SafetyData Set);

  bool gaveUp() const { return GaveUp; }
  DTransStructType *getCandidate() const { return Candidate; }

private:
  StructType *candidateIRType() const;
  bool isCandidateFieldZero(const dtrans::FieldInfo &F) const;
  StructType *indexedStruct(const GEPOperator *G) const;
  bool matchesCandidate(const Value *Address) const;
  bool matchesFieldZero(const Value *Address) const;
  /// The null-compared load of field 0 that B's conditional branch tests,
  /// with the successors taken when it is not null and when it is.
  struct Guard {
    const LoadInst *Load = nullptr;
    BasicBlock *NonNull = nullptr;
    BasicBlock *Null = nullptr;
  };
  bool getSpecialGuard(const BasicBlock *B, Guard &G) const;
  bool isSpecialGuardBlock(const BasicBlock *B) const {
    Guard G;
    return getSpecialGuard(B, G);
  }
  bool isAllocationCall(const Value *V) const;
  bool isFreeLikeCall(const CallBase *Call) const;
  /// The one source element type over which the allocation V is used, with
  /// S's own use skipped; null when V is not such an allocation.
  Type *allocationUsedOverOneType(const Value *V, const StoreInst *S, bool AcceptPhis) const;
  /// F's argument 0 is used only by free-like calls and by address
  /// computations over one type, returned in T0 (null when there is none).
  bool isMethodArgumentUsedAsOneType(const Function *F, Type *&T0) const;
  bool isConditionalAllocStore(const StoreInst &S) const;
  Type *findAllocationTypeByStoreSearch(StoreInst &S, GEPOperator *G) const;
  Type *allocationTypeStoredAt(const Instruction &I, StructType *Indexed) const;
  bool loadPassesAtOnce(LoadInst &L, GEPOperator *G) const;
  void inspectUserBlock(Instruction *U, const BasicBlock *B);
  void recordAllocStore(StoreInst &S, bool Conditional, Type *T);
  void giveUp() { GaveUp = true; }
  /// Takes Steps from the searches' budget; false once it is spent.
  bool spend(uint64_t Steps) const;
  bool candidateLoadsUseOnlyAllocationType() const;
  void turnPendingInto(bool Conditional);

  DTransSafetyInfo &Info;
  PtrTypeAnalyzer &PTA;
  DTransTypeManager &TM;
  GetTLIFn GetTLI;
  Module &M;
  bool GaveUp = false;
  DTransStructType *Candidate = nullptr;
  MapVector<StoreInst *, std::pair<bool, Type *>> AllocStores;
  SmallPtrSet<StoreInst *, 16> PotentialAllocStores;
  SetVector<Function *> ConditionalLoadFunctions;
  /// Loads of field 0 whose value's aggregate uses are checked against the
  /// allocation type after the walk.
  SmallVector<LoadInst *, 16> CandidateLoads;
  static constexpr uint64_t SearchBudgetPerInstruction = 128;
  mutable uint64_t Budget = 0;
  mutable const dtrans::FieldInfo *CandidateFieldZero = nullptr;
  Type *IRI8 = nullptr;
  DTransType *I8 = nullptr;
  DTransType *I8Ptr = nullptr;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSBADCASTINGANALYZEROP_H
