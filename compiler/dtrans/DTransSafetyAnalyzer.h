//===- DTransSafetyAnalyzer.h - Layout safety of a whole program -*- C++ -*-===//
//
// The module analysis "dtrans-safetyanalyzer" decides, per structure type of
// a whole program, which layout transforms would be safe. It owns the type
// manager, the metadata reader and the pointer-type analyzer of its run,
// walks the module once, and keeps per type a set of safety conditions and
// per field the facts (readers, writers, constant values, allocation
// function) that the field mod/ref and immutable-value results are made of.
// Consumers ask useDTransSafetyAnalysis() first: when it is false nothing
// in the result may be used.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSSAFETYANALYZER_H
#define ZEMYX_DTRANS_DTRANSSAFETYANALYZER_H

#include "DTransSafetyData.h"
#include "RecentAnswers.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace llvm {

class BlockFrequencyInfo;
class CallBase;
class DTransImmutableInfo;
class GEPOperator;
class StructType;
class TargetLibraryInfo;
class raw_ostream;

namespace dtransOP {

class DTransStructType;
class DTransType;
class DTransTypeManager;
class ValueTypeInfo;
class PtrTypeAnalyzer;
class TypeMetadataReader;

/// The base/padded structure pairs of a type manager: a structure X and a
/// structure "X.base" that lacks X's trailing i8 padding array.
class DTransRelatedTypesUtils {
public:
  explicit DTransRelatedTypesUtils(DTransTypeManager &TM);

  DTransStructType *getRelatedTypeFor(const DTransType *T) const;
  bool hasRelatedTypes() const { return !Related.empty(); }

  static DTransStructType *collectRelatedDTransType(DTransStructType *T, DTransTypeManager &TM);
  static bool isPadded(const DTransStructType *A, const DTransStructType *B);

private:
  DenseMap<const DTransType *, DTransStructType *> Related;
};

class DTransSafetyInfo {
public:
  using GetTLIFn = std::function<const TargetLibraryInfo &(const Function &)>;
  using GetBFIFn = std::function<BlockFrequencyInfo *(Function &)>;

  /// Why the analysis did not run to its end (or that it did).
  enum class StopReason {
    NotRun,
    NoTypeMetadata,
    NotWholeProgram,
    LibrarySupportNotAllowed,
    UnsupportedAddressSpace,
    Completed,
  };

  DTransSafetyInfo();
  ~DTransSafetyInfo();
  DTransSafetyInfo(DTransSafetyInfo &&);
  DTransSafetyInfo &operator=(DTransSafetyInfo &&);

  /// Fills the result once, given the two whole-program answers.
  void analyzeModule(Module &M, GetTLIFn GetTLI, bool WholeProgramSafe,
                     bool LibVHQAllowedEverywhere, DTransImmutableInfo *Immutable,
                     GetBFIFn GetBFI);

  /// The analysis ran to its end and met no unhandled pointer.
  bool useDTransSafetyAnalysis() const { return AnalysisRan && !UnhandledPtrSeen; }
  StopReason getStopReason() const { return Stop; }
  /// The first value whose pointer record could not be analysed.
  const Value *getFirstUnhandledValue() const { return FirstUnhandled; }
  bool sawUnhandledPointer() const { return UnhandledPtrSeen; }
  void setUnhandledPtrSeen(const Value *V);

  /// The transform is ruled out for the type.
  bool testSafetyData(const dtrans::TypeInfo *TI, uint32_t Transform) const;

  dtrans::TypeInfo *getTypeInfo(const DTransType *Ty) const;
  dtrans::StructInfo *getStructInfo(StructType *ST) const;
  dtrans::TypeInfo *getOrCreateTypeInfo(DTransType *Ty);

  /// Sets C on the aggregate T names (pointer and vector levels stripped)
  /// and spreads it by the classes of each of its conditions: into nested
  /// types, through pointer fields, to the other member of a pair.
  void setBaseTypeInfoSafetyData(DTransType *T, dtrans::SafetyData C) {
    if (WalksRemembered && RecentSettings.contains({T, C}))
      return;
    setBaseTypeInfoSafetyDataAgain(T, C);
  }
  /// The same without spreading into other types.
  void setBaseTypeInfoSafetyDataAlone(DTransType *T, dtrans::SafetyData C);
  /// The same spreading into nested types only, not through pointers.
  void setBaseTypeInfoSafetyDataCascadeOnly(DTransType *T, dtrans::SafetyData C);

  std::pair<DTransType *, uint64_t> getByteFlattenedGEPElement(const GEPOperator *GEP) const;
  std::optional<std::pair<StructType *, uint64_t>> getStructField(const GEPOperator *GEP) const;

  /// A load or store reads or writes field Field.second of Field.first. An
  /// instruction mapped twice has no field and is listed as multiply mapped.
  /// The mappings are kept in the order made and go into the tables only
  /// when one is asked for: the walk makes thousands, and most results are
  /// never asked.
  void addLoadMapping(Instruction *Load, std::pair<StructType *, uint64_t> Field) {
    PendingFieldMappings.push_back({Load, Field, true});
  }
  void addStoreMapping(Instruction *Store, std::pair<StructType *, uint64_t> Field) {
    PendingFieldMappings.push_back({Store, Field, false});
  }
  std::optional<std::pair<StructType *, uint64_t>> getLoadMapping(Instruction *I) const;
  std::optional<std::pair<StructType *, uint64_t>> getStoreMapping(Instruction *I) const;
  const SmallPtrSetImpl<Instruction *> &multipleMappedInstructions() const {
    applyFieldMappings();
    return MultiMapped;
  }

  /// A difference of two pointers that is only used to count elements,
  /// with the element type.
  void addPtrSubMapping(const Instruction *Sub, DTransType *Element) {
    PtrSubMap[Sub] = Element;
  }
  DTransType *getPtrSubMapping(const Instruction *Sub) const { return PtrSubMap.lookup(Sub); }
  const MapVector<const Instruction *, DTransType *> &ptrSubMappings() const {
    return PtrSubMap;
  }

  /// Sums every structure's field frequencies (saturating) into its total,
  /// and the largest total into the result; the last step of the analysis.
  void computeTotalFrequencies();
  uint64_t getMaxTotalFrequency() const { return MaxTotalFrequency; }
  bool hasFortranCode() const { return HasFortran; }

  /// In creation order.
  const MapVector<const DTransType *, std::unique_ptr<dtrans::TypeInfo>> &typeInfos() const {
    return TypeInfos;
  }
  dtrans::CallInfoManager &getCallInfoManager() { return CallInfos; }
  const dtrans::CallInfoManager &getCallInfoManager() const { return CallInfos; }
  const SetVector<Function *> &conditionalFunctions() const { return ConditionalFunctions; }
  /// The calls the visitor met, function after function in module order,
  /// each function's in block order: those of Functions[I] are
  /// Calls[Begin[I]] up to Calls[Begin[I + 1]]. For the field mod/ref
  /// analyzer, which would otherwise walk every instruction again.
  struct VisitedCallList {
    std::vector<Function *> Functions;
    std::vector<CallBase *> Calls;
    std::vector<unsigned> Begin;
  };
  /// Null unless the visitor walked M.
  const VisitedCallList *visitedCalls(const Module &M) const {
    return VisitedCallsOf == &M ? &VisitedCalls : nullptr;
  }

  DTransTypeManager *getTypeManager() const { return TM.get(); }
  TypeMetadataReader *getTypeMetadataReader() const { return Reader.get(); }
  PtrTypeAnalyzer *getPtrTypeAnalyzer() const { return PTA.get(); }
  DTransRelatedTypesUtils *getRelatedTypesUtils() const { return RTU.get(); }

  /// Releases everything and clears both flags.
  void reset();

  bool invalidate(Module &M, const PreservedAnalyses &PA, ModuleAnalysisManager::Invalidator &);

private:
  dtrans::TypeInfo *createTypeInfo(DTransType *Ty);
  /// setBaseTypeInfoSafetyData of a setting not met a moment ago.
  LLVM_ATTRIBUTE_NOINLINE void setBaseTypeInfoSafetyDataAgain(DTransType *T, dtrans::SafetyData C);
  void setBaseTypeInfoSafetyDataImpl(DTransType *T, dtrans::SafetyData C, bool Cascade,
                                     bool Carry);
  /// TI, when given, is Ty's info, already found.
  void linkRelatedTypes(DTransType *Ty, dtrans::TypeInfo *TI = nullptr);
  /// The per-function state of the call sub-graph step.
  struct CallGraphMarks;
  /// The call sub-graph step, made during the visitor's walk: for a
  /// function's arguments as the walk enters it, then for each instruction
  /// as soon as the visitor has seen it, while the instruction and its
  /// operands are still in the cache. The step reads only the pointer-type
  /// records and the type infos visitModule made, which the visitor does not
  /// change, and makes its updates in the same order as a walk of its own
  /// after the visitor's, so its results are the same.
  ///
  /// Within one function the order of the updates does not matter: all of
  /// them are for the same owner, and each type is updated once (Marked).
  /// So the constants among the operands, which the type-metadata reader's
  /// walk listed (Constants, every use), are marked as the function is
  /// entered; without that list each instruction's operands are scanned.
  void startCallGraphInfo(Function &F, ArrayRef<const Constant *> Constants,
                          CallGraphMarks &Marks);
  void markCallGraphConstant(const Constant *C, CallGraphMarks &Marks);
  void collectCallGraphInfo(Instruction &I, ValueTypeInfo *Own, CallGraphMarks &Marks);
  void markCallGraphRecord(ValueTypeInfo *R, CallGraphMarks &Marks);
  void markCallGraphAliases(const ValueTypeInfo &R, CallGraphMarks &Marks);
  void setBaseTypeCallGraph(Function *F, DTransType *T);
  void setBaseTypeCallGraph(DTransStructType *Owner, DTransType *T,
                            SmallPtrSetImpl<DTransType *> &Marked);
  void updateSubGraphNode(Function *F, DTransStructType *S);
  /// The update for a function whose first parameter points to Owner (null
  /// when it does not point to a structure).
  void updateSubGraphNode(DTransStructType *Owner, DTransStructType *S);
  DTransStructType *callSubGraphOwnerOf(Function *F);
  void postProcessArraysWithConstantEntries();
  void postProcessRelatedTypesAnalysis();
  void postProcessFieldValueInfo();

  std::unique_ptr<DTransTypeManager> TM;
  std::unique_ptr<TypeMetadataReader> Reader;
  std::unique_ptr<PtrTypeAnalyzer> PTA;
  MapVector<const DTransType *, std::unique_ptr<dtrans::TypeInfo>> TypeInfos;
  dtrans::CallInfoManager CallInfos;
  struct FieldMapping {
    Instruction *I;
    std::pair<StructType *, uint64_t> Field;
    bool Load;
  };
  /// The mappings not yet in the tables, in the order made. The tables are
  /// filled from them at the first question, like any result a query works
  /// out on demand (one thread asks at a time).
  void applyFieldMappings() const;
  mutable std::vector<FieldMapping> PendingFieldMappings;
  mutable DenseMap<Instruction *, std::pair<StructType *, uint64_t>> LoadFieldMap;
  mutable DenseMap<Instruction *, std::pair<StructType *, uint64_t>> StoreFieldMap;
  mutable SmallPtrSet<Instruction *, 32> MultiMapped;
  MapVector<const Instruction *, DTransType *> PtrSubMap;
  VisitedCallList VisitedCalls;
  const Module *VisitedCallsOf = nullptr;
  uint64_t MaxTotalFrequency = 0;
  bool UnhandledPtrSeen = false;
  bool AnalysisRan = false;
  SetVector<Function *> ConditionalFunctions;
  bool HasFortran = false;
  std::unique_ptr<DTransRelatedTypesUtils> RTU;
  // The condition walks made during the visit, by (root, condition,
  // cascade, carry). There conditions are only added and pairs only
  // linked, so a walk made again sets nothing new unless a pair was linked
  // since: a walk is entered as it starts and a link empties the table, so
  // that a walk during which one was made is not kept either. Used only
  // while WalksRemembered is set.
  DenseSet<std::pair<const DTransType *, std::pair<dtrans::SafetyData, unsigned>>> Walks;
  bool WalksRemembered = false;
  // The walks entered last, by a hash of their key: most are asked for
  // again a few instructions later, and a hit here costs a fraction of a
  // probe of Walks. Every entry is in Walks too, and goes when it goes.
  struct RecentWalk {
    const DTransType *Root = nullptr;
    dtrans::SafetyData C = 0;
    unsigned Flags = 0;
    bool operator==(const RecentWalk &) const = default;
  };
  struct RecentWalkSlot {
    template <size_t Entries> static size_t of(const RecentWalk &W) {
      const auto Bits = reinterpret_cast<uintptr_t>(W.Root);
      return ((Bits >> 4) ^ (countr_zero(W.C) * 4 + W.Flags) * 0x9E37U) &
             (Entries - 1);
    }
  };
  RecentKeys<RecentWalk, 256, RecentWalkSlot> RecentWalks;
  // The settings of setBaseTypeInfoSafetyData made last, by a hash of the
  // type: while the walks are remembered, the same type and conditions
  // again make the same walks, each of which would end at once. Emptied
  // with Walks.
  struct RecentSetting {
    const DTransType *T = nullptr;
    dtrans::SafetyData C = 0;
    bool operator==(const RecentSetting &) const = default;
  };
  struct RecentSettingSlot {
    template <size_t Entries> static size_t of(const RecentSetting &S) {
      const auto Bits = reinterpret_cast<uintptr_t>(S.T);
      return ((Bits >> 4) ^ (S.C * 0x9E3779B97F4A7C15ULL >> 56)) & (Entries - 1);
    }
  };
  RecentKeys<RecentSetting, 256, RecentSettingSlot> RecentSettings;
  /// How many times Walks was emptied.
  unsigned WalksForgotten = 0;
  /// Empties Walks and the recent walks with it.
  void forgetWalks();
  StopReason Stop = StopReason::NotRun;
  const Value *FirstUnhandled = nullptr;
};

/// "dtrans-safetyanalyzer". No pipeline requests it; the field mod/ref
/// analyses do.
class DTransSafetyAnalyzer : public AnalysisInfoMixin<DTransSafetyAnalyzer> {
  friend AnalysisInfoMixin<DTransSafetyAnalyzer>;
  static AnalysisKey Key;

public:
  using Result = DTransSafetyInfo;
  Result run(Module &M, ModuleAnalysisManager &MAM);
};

/// "print<dtrans-safety>": the result in our text form.
class DTransSafetyPrinterPass : public PassInfoMixin<DTransSafetyPrinterPass> {
public:
  explicit DTransSafetyPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

/// Our text form of a result.
void printDTransSafetyInfo(const DTransSafetyInfo &Info, raw_ostream &OS);

/// Whether A and B may be the same type under C's compatibility rules
/// (integers of any width alike, structures field by field, pointers by
/// their pointees unless IgnorePointees). Types left unknown may be
/// anything.
bool typesMayBeCRuleCompatible(DTransType *A, DTransType *B, bool IgnorePointees);

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSSAFETYANALYZER_H
