//===- DTransSafetyAnalyzer.cpp - Layout safety of a whole program --------===//
//
// The result, the driver with its stops and post-processing, the setting and
// propagation of conditions, globals and their initialisers, address
// computations, base/padded pairs and the instruction visitor's dispatch with
// the rules of the simple instructions.
//
//===----------------------------------------------------------------------===//

#include "DTransSafetyAnalyzer.h"

#include "DTransAllocCollector.h"
#include "DTransAllocation.h"
#include "DTransBadCastingAnalyzerOP.h"
#include "DTransCommon.h"
#include "DTransImmutableAnalysis.h"
#include "DTransMetadataNames.h"
#include "DTransTypeManager.h"
#include "DTransTypeUtils.h"
#include "DTransTypes.h"
#include "DTransUtils.h"
#include "DTransWholeProgramAnswers.h"
#include "PtrTypeAnalyzer.h"
#include "RecentAnswers.h"
#include "RecentSlots.h"
#include "SideBySideUses.h"
#include "TypeMetadataReader.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/AbstractCallSite.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/InstVisitor.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;
using namespace llvm::dtrans;

static cl::opt<bool> DTransUseBlockFreq(
    "dtrans-use-block-freq", cl::init(false), cl::Hidden,
    cl::desc("Use BlockFrequencyInfo counters instead of static instruction counts for field "
             "frequency info"));

static cl::opt<bool> DTransTestPaddedStructsAnalyzer(
    "dtrans-test-padded-structs-analyzer", cl::init(false), cl::Hidden,
    cl::desc("Force merging padded structures with base structures even if the safety checks "
             "didn't pass"));

static cl::opt<bool> DTransRememberConditionWalks(
    "dtrans-remember-condition-walks", cl::init(true), cl::Hidden,
    cl::desc("Skip a condition walk over the types that the visit already made"));

static cl::opt<bool> DTransCRuleTwinIndex(
    "dtrans-crule-twin-index", cl::init(true), cl::Hidden,
    cl::desc("Look for a type's C-compatible twin only among the types of its shape"));

AnalysisKey DTransSafetyAnalyzer::Key;

namespace {

using VAT = ValueTypeInfo::ValueAnalysisType;
using PLK = ValueTypeInfo::PointeeLoc;

/// The related-type conditions and the conditions they stand for.
constexpr std::pair<SafetyData, SafetyData> RelatedToBase[] = {
    {BadCastingRelatedTypes, BadCasting},
    {BadMemFuncManipulationRelatedTypes, BadMemFuncManipulation},
    {UnsafePointerArithmeticRelatedTypes, UnsafePointerArithmetic},
    {MismatchedElementAccessRelatedTypes, MismatchedElementAccess},
    {AmbiguousPointerMergeRelatedTypes, AmbiguousPointerMerge},
    {UnsafePointerStoreRelatedTypes, UnsafePointerStore},
};
constexpr SafetyData RelatedKeyMask = 0x181E000000000ULL;

/// Conditions under which array entries cannot be trusted.
constexpr SafetyData ArrayEntryBlockers = 0x8000100BC327BDF7ULL;

DTransType *stripPointersAndVectors(DTransType *T) {
  while (T && (T->isPointerTy() || T->isVectorTy()))
    T = T->isPointerTy() ? T->getPointerElementType() : T->getVectorElementType();
  return T;
}

DTransType *stripPointers(DTransType *T) {
  while (T && T->isPointerTy())
    T = T->getPointerElementType();
  return T;
}

DTransType *stripArrays(DTransType *T) {
  while (T && T->isArrayTy())
    T = T->getArrayElementType();
  return T;
}

DTransType *pointeeOf(DTransType *T) {
  return T && T->isPointerTy() ? T->getPointerElementType() : nullptr;
}

/// Pointer, array and vector levels removed: a structure whose body is
/// known.
bool isTypeOfInterest(DTransType *T) {
  while (T && (T->isPointerTy() || T->isArrayTy() || T->isVectorTy()))
    T = T->isPointerTy() ? T->getPointerElementType()
        : T->isArrayTy() ? T->getArrayElementType()
                         : T->getVectorElementType();
  auto *S = dyn_cast_if_present<DTransStructType>(T);
  return S && !S->isOpaque();
}

/// Every candidate type of every field (one per field unless the metadata
/// disagreed about a field).
template <typename Fn> void forEachFieldType(DTransStructType *S, Fn F) {
  for (const DTransFieldMember &M : S->elements())
    for (DTransType *T : M.types())
      if (T)
        F(T);
}

/// Pointer to a pointer to a function without parameters, variadic,
/// returning an integer.
inline bool isVTableType(DTransType *T) {
  auto *Fn = dyn_cast_if_present<DTransFunctionType>(pointeeOf(pointeeOf(T)));
  if (!Fn || Fn->getNumArgs() != 0 || !Fn->isVarArg())
    return false;
  DTransType *Ret = Fn->getReturnType();
  return Ret && Ret->isAtomicTy() && Ret->getLLVMType()->isIntegerTy();
}

bool isUnhandledRecord(const ValueTypeInfo *R) {
  return R && R->isOrDependsOnUnhandled();
}

const ValueTypeInfo::TypeAliasSet &aliasesOf(const ValueTypeInfo &R) {
  return R.getTypeAliases(ValueTypeInfo::VAT_Usage);
}

const ValueTypeInfo::ElementPointeeSet &pointeesOf(const ValueTypeInfo &R) {
  return R.getElementPointees(ValueTypeInfo::VAT_Usage);
}

bool hasPointerInfo(const ValueTypeInfo *R) {
  return R && (!aliasesOf(*R).empty() || !pointeesOf(*R).empty());
}

bool mayBeAggregatePointer(const ValueTypeInfo *R) {
  return R && R->getNumAggregateAliases(ValueTypeInfo::VAT_Usage) != 0;
}

bool isUndefPoisonOrZero(const Constant *C) {
  return isa<UndefValue>(C) || isa<ConstantAggregateZero>(C);
}

/// An answer per callee and caller's library info, worked out once: the
/// callees met last are answered from a small table before the map is
/// probed.
template <class Answer> class CalleeAnswers {
public:
  using Key = std::pair<const Function *, const TargetLibraryInfo *>;
  using Table = RecentAnswers<Key, Answer, 64, FirstAddressSlot>;
  template <class Compute>
  typename Table::Result get(const Function *F, const TargetLibraryInfo &TLI, Compute WorkOut) {
    return Recent.get({F, &TLI}, [&] {
      auto [It, New] = Known.try_emplace({F, &TLI});
      if (New)
        It->second = WorkOut();
      return It->second;
    });
  }

private:
  DenseMap<Key, Answer> Known;
  Table Recent;
};

//===----------------------------------------------------------------------===//
// The instruction visitor
//===----------------------------------------------------------------------===//

class DTransSafetyInstVisitor : public InstVisitor<DTransSafetyInstVisitor> {
public:
  DTransSafetyInstVisitor(const DataLayout &DL, DTransSafetyInfo::GetTLIFn GetTLI,
                          DTransSafetyInfo::GetBFIFn GetBFI, DTransSafetyInfo &Info,
                          PtrTypeAnalyzer &PTA, DTransBadCastingAnalyzerOP &BCA,
                          DTransTypeManager &TM, TypeMetadataReader &Reader)
      : DL(DL), GetTLI(std::move(GetTLI)), GetBFI(std::move(GetBFI)), Info(Info), PTA(PTA),
        BCA(BCA), TM(TM), Reader(Reader) {
    LLVMContext &Ctx = TM.getContext();
    I8 = TM.getOrCreateAtomicType(Type::getInt8Ty(Ctx));
    I8Ptr = TM.getOrCreatePointerType(I8);
    IntPtrTy = DL.getIntPtrType(Ctx, 0);
    DIntPtr = TM.getOrCreateAtomicType(IntPtrTy);
    DIntPtrPtr = TM.getOrCreatePointerType(DIntPtr);
    DevirtCallKind = Ctx.getMDKindID("_Zemyx.Devirt.Call");
    TypeMDKind = Ctx.getMDKindID(DTransTypeMDKind);
  }

  void visitModule(Module &M);
  /// Visits F's instructions in order; After(I, Own, Call) runs as soon as
  /// I is seen, with I's record when I is a value or a call (else null) and
  /// I as a call when it is one (else null).
  /// (A template, so that the step runs inline in the walk.)
  template <typename AfterFn> void visitFunctionBody(Function &F, AfterFn &&After);

  // Dispatch.
  void visitReturnInst(ReturnInst &I);
  void visitCallBase(CallBase &I);
  void visitBinaryOperator(BinaryOperator &I);
  void visitAllocaInst(AllocaInst &I);
  void visitLoadInst(LoadInst &I);
  void visitStoreInst(StoreInst &I);
  void visitGetElementPtrInst(GetElementPtrInst &I) { analyzeGEPOperator(cast<GEPOperator>(&I)); }
  void visitPtrToIntInst(PtrToIntInst &I);
  void visitIntToPtrInst(IntToPtrInst &I);
  void visitPHINode(PHINode &I);
  void visitSelectInst(SelectInst &I);
  void visitResumeInst(ResumeInst &) {}
  void visitBitCastInst(BitCastInst &) {}
  void visitICmpInst(ICmpInst &) {}
  void visitExtractValueInst(ExtractValueInst &) {}
  void visitInsertValueInst(InsertValueInst &) {}
  void visitLandingPadInst(LandingPadInst &) {}
  void visitFreezeInst(FreezeInst &) {}
  /// visitInstruction's rule, asked only of the one operand that may carry
  /// a pointer: the others are blocks, and an i1 condition can come from a
  /// pointer only through ptrtoint. A branch has no record of its own.
  void visitBranchInst(BranchInst &I) {
    if (I.isConditional() && isa<PtrToIntOperator>(I.getCondition()))
      unhandledUseOfRecord(recordOf(&I, 0));
  }
  void visitInstruction(Instruction &I);

private:
  /// The pointer-type record of V: the instructions' records come in walk
  /// order with the function, and every answer stays true (records are
  /// never removed), so the last ones found are kept by a hash of their
  /// value and only the others are looked up.
  LLVM_ATTRIBUTE_ALWAYS_INLINE ValueTypeInfo *recordOf(const Value *V) {
    if (ValueTypeInfo **Kept = WalkRecords.find(V))
      return *Kept;
    return recordOfAsked(V);
  }
  /// recordOf's look-up when its answer is not kept, made and kept out of
  /// line (as dominantTypeOfAsked). A constant datum is not kept: its
  /// records are its uses' own.
  LLVM_ATTRIBUTE_NOINLINE ValueTypeInfo *recordOfAsked(const Value *V) {
    ValueTypeInfo *R = PTA.getValueTypeInfo(V);
    if (!isa<ConstantData>(V))
      WalkRecords.insert(V, R);
    return R;
  }
  /// recordOf(V), where V is mostly the instruction being visited, whose
  /// record the walk holds already.
  LLVM_ATTRIBUTE_ALWAYS_INLINE ValueTypeInfo *currentRecordOr(const Value *V) {
    return V == Current ? CurrentRecord : recordOf(V);
  }
  /// The instruction visitFunctionBody visits, and its record.
  const Instruction *Current = nullptr;
  ValueTypeInfo *CurrentRecord = nullptr;
  /// For a constant-data operand the record of that use; otherwise the
  /// record of the operand value.
  LLVM_ATTRIBUTE_ALWAYS_INLINE ValueTypeInfo *recordOf(const User *U, unsigned OperandNo) {
    if (OperandNo >= U->getNumOperands())
      return nullptr;
    return recordOfOperand(U, OperandNo, U->getOperand(OperandNo));
  }
  /// recordOf(U, OperandNo) when the caller read the operand, Operand,
  /// already.
  LLVM_ATTRIBUTE_ALWAYS_INLINE ValueTypeInfo *recordOfOperand(const User *U, unsigned OperandNo,
                                                              const Value *Operand) {
    // The table holds no constant datum, so it is asked before the operand
    // is read: an operand made long before is seldom in cache.
    if (ValueTypeInfo **Kept = WalkRecords.find(Operand))
      return *Kept;
    if (isa<ConstantData>(Operand))
      return PTA.getValueTypeInfo(U, OperandNo);
    return recordOfAsked(Operand);
  }
  /// The rule of loads walks the load's users, made later and seldom in
  /// cache: the first user is asked for before the rule starts, so that its
  /// miss overlaps the rule's other work.
  static void askForFirstUser(const Instruction &I) {
    // The use is fetched, not read: reading the user it names would wait
    // here for the very miss the fetch is to overlap. A user's own operands
    // lie just before it, so the use's lines bring the user's first ones.
    if (!I.use_empty()) {
      const char *Use = reinterpret_cast<const char *>(&*I.use_begin());
      __builtin_prefetch(Use);
      __builtin_prefetch(Use + 64);
    }
  }
  /// The walk's table is larger than the pointer-type walk's: an operand
  /// is often a value made thousands of instructions earlier in a long
  /// function, and a probe of the table of all records misses the caches.
  /// A function's instructions are made one after another, so their low
  /// address bits alone spread them over the slots.
  RecentAnswers<const Value *, ValueTypeInfo *, 4096> WalkRecords;

  /// Info.getTypeInfo(T), the answers found last kept by a hash of the
  /// type: a type info, once made, stays for the whole walk. No info is not
  /// kept, as one may be made later.
  LLVM_ATTRIBUTE_ALWAYS_INLINE TypeInfo *typeInfoOf(const DTransType *T) {
    if (TypeInfo **Kept = RecentTypeInfos.find(T))
      return *Kept;
    return typeInfoOfAsked(T);
  }
  /// typeInfoOf's look-up when its answer is not kept, out of line (as
  /// dominantTypeOfAsked); no info is not kept.
  LLVM_ATTRIBUTE_NOINLINE TypeInfo *typeInfoOfAsked(const DTransType *T) {
    TypeInfo *TI = Info.getTypeInfo(T);
    if (TI)
      RecentTypeInfos.insert(T, TI);
    return TI;
  }
  /// (An empty slot answers no info for no type, as Info does.)
  RecentAnswers<const DTransType *, TypeInfo *, 64> RecentTypeInfos;
  /// PTA.getDominantAggregateUsageType(R): it reads only R's usage type
  /// set, which is immutable and shared, so the answers found last are kept
  /// by the set.
  LLVM_ATTRIBUTE_ALWAYS_INLINE DTransType *dominantUsageOf(ValueTypeInfo &R) {
    const void *Set = reinterpret_cast<const void *>(R.getTypeAliases(VAT::VAT_Usage).word());
    if (DTransType **Kept = RecentDominants.find(Set))
      return *Kept;
    return dominantUsageOfAsked(R, Set);
  }
  /// dominantUsageOf's question when its answer is not kept, out of line
  /// (as dominantTypeOfAsked).
  LLVM_ATTRIBUTE_NOINLINE DTransType *dominantUsageOfAsked(ValueTypeInfo &R, const void *Set) {
    DTransType *T = PTA.getDominantAggregateUsageType(R);
    RecentDominants.insert(Set, T);
    return T;
  }
  /// (An empty slot answers no type for the empty set, which holds no
  /// aggregate.)
  RecentAnswers<const void *, DTransType *, 64> RecentDominants;
  /// The IR structure of SI's type, or null: the answers found last are
  /// kept by the info, whose type stays for the whole walk.
  LLVM_ATTRIBUTE_ALWAYS_INLINE StructType *irStructOf(StructInfo *SI) {
    return RecentIRStructs.get(
        SI, [&] { return dyn_cast_if_present<StructType>(SI->getType().getLLVMType()); });
  }
  RecentAnswers<const StructInfo *, StructType *, 64> RecentIRStructs;
  /// PTA.getDominantType(R, Kind): it reads only R's set of Kind and
  /// whether R's usage set holds an aggregate, so the answers found last
  /// are kept by those. A set's entry sits next to the one for the other
  /// kind.
  LLVM_ATTRIBUTE_ALWAYS_INLINE DTransType *dominantTypeOf(ValueTypeInfo &R, VAT Kind) {
    const DominantOfKindKey Key{
        R.getTypeAliases(Kind).word(),
        uint32_t(Kind) | (R.getNumAggregateAliases(VAT::VAT_Usage) != 0 ? 2U : 0U)};
    if (DTransType **Kept = RecentDominantsOfKind.find(Key))
      return *Kept;
    return dominantTypeOfAsked(R, Kind, Key);
  }
  struct DominantOfKindKey {
    uintptr_t Set = 0;
    /// The kind, and 2 when the usage set holds an aggregate.
    uint32_t Tag = 0;
    bool operator==(const DominantOfKindKey &) const = default;
  };
  /// A set's slot is next to the one for the other kind. (An empty slot
  /// answers no type for the empty set of the first kind.)
  struct DominantOfKindSlot {
    template <size_t Entries> static size_t of(const DominantOfKindKey &K) {
      return AddressSlot::of<Entries>(reinterpret_cast<const void *>(K.Set)) ^ (K.Tag & 1);
    }
  };
  RecentAnswers<DominantOfKindKey, DTransType *, 64, DominantOfKindSlot> RecentDominantsOfKind;
  /// dominantTypeOf's question when its answer is not kept, answered and
  /// kept out of line: a kept answer then costs the callers no registers
  /// saved for a call they do not make.
  LLVM_ATTRIBUTE_NOINLINE DTransType *dominantTypeOfAsked(ValueTypeInfo &R, VAT Kind,
                                                          DominantOfKindKey Key) {
    DTransType *T = PTA.getDominantType(R, Kind);
    RecentDominantsOfKind.insert(Key, T);
    return T;
  }

  // Setting conditions.
  /// The reason and the value that caused a setting serve diagnostics only.
  void setBaseTypeInfoSafetyData(DTransType *T, SafetyData C, const Value * = nullptr) {
    Info.setBaseTypeInfoSafetyData(T, C);
  }
  void setAliasedOrPointeeTypeSafetyData(const ValueTypeInfo *R, SafetyData C, bool OnAliases,
                                         bool OnPointees);
  void setOnAliases(const ValueTypeInfo *R, SafetyData C) {
    setAliasedOrPointeeTypeSafetyData(R, C, true, false);
  }
  void setOnAliasesAndPointees(const ValueTypeInfo *R, SafetyData C) {
    setAliasedOrPointeeTypeSafetyData(R, C, true, true);
  }
  void setOnPointees(const ValueTypeInfo *R, SafetyData C) {
    setAliasedOrPointeeTypeSafetyData(R, C, false, true);
  }
  void markUnusableIfUnhandled(const ValueTypeInfo *R, const Value *V) {
    if (isUnhandledRecord(R))
      Info.setUnhandledPtrSeen(V);
  }
  bool isPossiblePtrValue(const Value *V) const;
  void unhandledUseOfRecord(const ValueTypeInfo *R);

  // Module level.
  void analyzeStructureType(StructInfo &S);
  void analyzeGlobalVariable(GlobalVariable &G);
  void analyzeConstantExpr(ConstantExpr *CE);
  bool checkInitializer(GlobalVariable &G, DTransType *T, Constant *C);
  void checkElement(GlobalVariable &G, DTransType *T, Constant *C);
  void compareSignatures(DTransFunctionType *F, DTransFunctionType *G);
  void setBadCastingIfOfInterest(DTransType *T);

  // Address computations.
  void analyzeGEPOperator(GEPOperator *G);
  /// Whether G's address is used other than by loads and stores, looking
  /// through casts. Out of line: it is asked only of a field address whose
  /// field is not yet marked.
  LLVM_ATTRIBUTE_NOINLINE bool hasComplexUse(const GEPOperator *G);
  /// A user other than a load or store of G or of a cast reached from G
  /// through casts. Out of line: few field addresses are cast.
  LLVM_ATTRIBUTE_NOINLINE bool hasComplexUseThroughCasts(const GEPOperator *G);
  bool hasIncompatibleAggregateDecl(DTransType *T, ValueTypeInfo *R);
  /// hasIncompatibleAggregateDecl of a record whose declared set, not
  /// empty, is Declared.
  bool hasIncompatibleAggregateDeclOf(DTransType *T, const ValueTypeInfo::TypeAliasSet &Declared);
  /// The answers of hasIncompatibleAggregateDecl found last, by the
  /// declared set and the type (an empty set is never asked).
  struct IncompatibleKey {
    uintptr_t Set = 0;
    const DTransType *T = nullptr;
    bool operator==(const IncompatibleKey &) const = default;
  };
  struct IncompatibleSlot {
    template <size_t Entries> static size_t of(const IncompatibleKey &K) {
      return AddressSlot::of<Entries>(reinterpret_cast<const void *>(K.Set)) ^
             (AddressSlot::of<Entries>(K.T) >> 1);
    }
  };
  RecentAnswers<IncompatibleKey, bool, 64, IncompatibleSlot> RecentIncompatibles;
  /// hasIncompatibleAggregateDecl's question when its answer is not kept;
  /// Key is (Declared, T).
  LLVM_ATTRIBUTE_NOINLINE bool
  hasIncompatibleAggregateDeclAsked(DTransType *T, IncompatibleKey Key,
                                    const ValueTypeInfo::TypeAliasSet &Declared);
  /// TM's simple type of an IR type, or null. The answers found last are
  /// kept by the IR type, but not for structures: whether one is simple
  /// depends on the structures TM holds, and the reader adds some as it
  /// meets them.
  DTransType *simpleTypeOf(Type *Ty) {
    // A structure's answer is never kept: it is not found.
    if (DTransType **Kept = RecentSimpleTypes.find(Ty))
      return *Kept;
    return simpleTypeOfAsked(Ty);
  }
  RecentAnswers<const Type *, DTransType *, 16> RecentSimpleTypes;
  /// simpleTypeOf's question when its answer is not kept, out of line (as
  /// dominantTypeOfAsked); kept unless Ty is a structure.
  LLVM_ATTRIBUTE_NOINLINE DTransType *simpleTypeOfAsked(Type *Ty) {
    DTransType *T = TM.isSimpleType(Ty) ? TM.getOrCreateSimpleType(Ty) : nullptr;
    if (!Ty->isStructTy())
      RecentSimpleTypes.insert(Ty, T);
    return T;
  }
  void analyzeAndCollectArrayConstantEntries(GEPOperator *G, StructInfo &S, unsigned Field);
  DTransType *getEnclosingParentDeclType(ValueTypeInfo *R);
  bool allAliasesAreZeroElement(DTransType *T, const ValueTypeInfo::TypeAliasSet &Set);
  bool isByteFlattenedGEPForRelatedTypes(GEPOperator *G, ValueTypeInfo *R);
  bool isStoringDataInNextEntry(StoreInst *St, Value *V, Value *P, ValueTypeInfo *R);

  /// The rule of a phi or a select, whose merged values (every incoming
  /// value of a phi; the two selected values of a select) are read only
  /// when it merges integers: a phi's operands are held apart from it,
  /// and are seldom in cache.
  void analyzeSelectOrPhi(Instruction &I);

  /// What a write of whole objects leaves in their fields.
  enum FieldWriteType { FWT_ZeroValue = 0, FWT_UnknownValue = 1, FWT_CopiedValue = 2 };

  // Loads and stores.
  enum MismatchKind { MEA_Base, MEA_Pending, MEA_Related };
  DTransType *getLoadStoreValueType(const Value *V, ValueTypeInfo *R, VAT Kind);
  StructInfo *structOfWholeAccess(DTransType *D);
  void markNestedFieldsUnknown(DTransType *FT, Instruction &I);
  void markUnsafePointerStore(DTransType *FT, ValueTypeInfo *VI, ValueTypeInfo *PI, StoreInst &S);
  /// The info of the structure field N of S holds by value (through arrays),
  /// when it has fields.
  StructInfo *nestedStructInfo(StructInfo *S, unsigned N);
  /// Most fields hold no structure: they are answered here, before the set
  /// of structures entered is made.
  std::tuple<StructInfo *, unsigned, bool> getDeepestNestedField(StructInfo *SI, unsigned F) {
    if (F >= SI->getNumFields() || !nestedStructInfo(SI, F))
      return {SI, F, false};
    return getDeepestNestedFieldSlow(SI, F);
  }
  std::tuple<StructInfo *, unsigned, bool> getDeepestNestedFieldSlow(StructInfo *SI, unsigned F);
  void collectReadInfo(LoadInst &L, StructInfo *SI, unsigned F, bool Simple, bool Nested);
  void collectWriteInfo(StoreInst &S, StructInfo *SI, unsigned F, Value *V, bool Whole,
                        bool Nested);
  void analyzeIndirectArrays(FieldInfo &F, Instruction *I);
  /// The walks analyzeIndirectArrays asked for, in the order asked, with
  /// the first use of each value (read while the value was in cache). Only
  /// these walks add a field's indirect-array values, and nothing reads
  /// them, or changes a use list, during the function's walk: the walks
  /// wait for its end, where the use lines of the walks to come are
  /// fetched while one is made.
  struct IndirectArrayWalk {
    FieldInfo *Field;
    Instruction *Pointer;
    const Use *First;
  };
  SmallVector<IndirectArrayWalk, 0> IndirectArrayWalks;
  void walkIndirectArrays();
  /// The constants stored through G, an address one index from Base.
  void recordIndirectArrayStores(FieldInfo &F, GetElementPtrInst *G, Value *Base);
  /// analyzeIndirectArrays over the casts of I, whose own users are done.
  void analyzeIndirectArrayCasts(FieldInfo &F, Instruction *I);
  void setFieldMismatchedElementAccess(DTransType *T, uint64_t Bits, DTransType *FT, unsigned F,
                                       MismatchKind Kind);
  bool isElementLoadStoreTypeCompatible(DTransType *FT, DTransType *T);
  bool areLoadStoreTypesCompatible(DTransType *FT, ValueTypeInfo *VI, Value *V,
                                   ValueTypeInfo &PI);
  bool areLoadStoresWithRelatedTypes(DTransType *FT, ValueTypeInfo *VI, ValueTypeInfo &PI);
  /// One copy for loads and one for stores (IsStore): each tests only
  /// what its kind can be.
  template <bool IsStore>
  void analyzeElementLoadOrStore(Instruction &I, ValueTypeInfo &PI, ValueTypeInfo *VI);

  // memset.
  void analyzeMemset(MemSetInst &M);
  void createMemsetCallInfo(Instruction &M, DTransType *T, const MemfuncRegion &R);
  void markFieldsComplexUse(DTransType *T, unsigned First, unsigned Last);
  void processBadMemFuncSize(Instruction &M, DTransType *T);
  void markStructFieldsWritten(TypeInfo *TI, unsigned First, unsigned Last, Instruction &M,
                               FieldWriteType W, bool Descend);
  bool analyzeMemfuncStructureMemberParam(Instruction &M, DTransStructType *S, unsigned F,
                                          uint64_t Pad, Value *L, MemfuncRegionList &List,
                                          FieldWriteType W);
  void recordMemsetRegions(Instruction &M, const MemfuncRegionList &List);
  bool isSimpleStructureMember(const ValueTypeInfo *VI, DTransStructType *&S, unsigned &F,
                               uint64_t &Pad);
  bool isSizeOfStructOrZeroElement(Value *L, DTransType *T);

  // memcpy and memmove.
  void analyzeMemcpyOrMemmove(MemTransferInst &M);
  void createMemcpyOrMemmoveCallInfo(Instruction &M, DTransType *T,
                                     MemfuncCallInfo::MemfuncKind K, const MemfuncRegion &Dst,
                                     const MemfuncRegion &Src);
  void markStructFieldReaders(StructInfo *SI, unsigned First, unsigned Last, Function *F,
                              bool Descend);
  void markAllFieldsWrittenUnknown(Instruction &M, ValueTypeInfo *R);
  /// Every field of every structure the record may point to or into, and of
  /// the structures nested in them, gets `F` as a reader.
  void markAllFieldReaders(ValueTypeInfo *R, Function *F);
  void markMemfuncFailure(ValueTypeInfo *R, SafetyData C, Instruction &M);
  bool memFuncIsHandlingRelatedTypes(DTransType *T1, DTransType *T2, Value *L);
  void recordCopyRegions(Instruction &M, MemfuncCallInfo::MemfuncKind K,
                         const MemfuncRegionList &List);

  // Arithmetic.
  void arithmeticOnPointers(BinaryOperator &I);
  void analyzePointerDifference(BinaryOperator &I);
  void analyzeBitTest(BinaryOperator &I);

  // Calls.
  void analyzeCall(CallBase &Call);
  void analyzeAllocationCall(CallBase &Call, AllocKind K, const TargetLibraryInfo &TLI);
  void analyzeFreeCall(CallBase &Call, FreeKind K, const TargetLibraryInfo &TLI);
  void populateCallInfo(ValueTypeInfo &R, CallInfo *CI);
  void markAllFieldsWritten(TypeInfo *TI, Instruction &I, FieldWriteType W);
  bool isValidAllocationSize(CallBase &Call, AllocKind K, DTransType *T,
                             const TargetLibraryInfo &TLI);
  bool sizeOfAllocSiteIsLegalForRelatedTypes(CallBase &Call, AllocKind K,
                                             const TargetLibraryInfo &TLI);
  bool subForAllocIsGuarded(CallBase &Call, AllocKind K, uint64_t S,
                            const TargetLibraryInfo &TLI) const;
  DTransType *getPossibleDominantTypeFromVal(Value *V, uint64_t S);
  bool isValidDivision(const BinaryOperator *Div, const Value *Dividend, uint64_t S) const;
  /// getAllocSizeArgs of an allocation call: the size and count indices.
  std::pair<unsigned, unsigned> allocSizeArgs(const CallBase &Call, AllocKind K,
                                              const TargetLibraryInfo &TLI) const;
  uint64_t accessWeight(const Instruction &I) const;
  std::optional<uint64_t> elementSize(DTransType *T) const;
  void analyzeCallbacks(CallBase &Call, Function *Broker, SmallPtrSetImpl<const Value *> &Special);
  void markFieldAddressTaken(const ValueTypeInfo *R, SafetyData C, const Value *V);
  void markFieldAddressTakenOn(DTransType *Agg, uint64_t Field, SafetyData C, const Value *V);
  void markLeadingCharactersAccessed(DTransType *D, Instruction &I);
  bool isExternalAddressTakenFunction(const Function *F);
  bool callMayReachAnyType(CallBase &Call, DTransFunctionType *CallFT);
  bool mayHaveDistinctCompatibleCType(DTransType *T);
  /// What a call's rules read of the callee alone: the same at each of its
  /// calls (nothing in the walk changes a record or a function).
  struct CalleeFacts {
    /// The library function the callee is, for the caller's library info.
    std::optional<LibFunc> Library;
    /// Defined here and not exported.
    bool LocallyDefined = false;
    /// The callee carries callback metadata.
    bool Callbacks = false;
    /// The function type of the callee's declared type, or null.
    DTransFunctionType *Declared = nullptr;
  };
  const CalleeFacts &calleeFacts(const Function &F, const TargetLibraryInfo &TLI);
  /// DTransAllocCollector::isDummyFuncWithThisAndIntArgs, whose first test
  /// (a callee whose one block throws and ends unreachable) reads only the
  /// callee: it is made once per callee, and a function pointer that is
  /// loaded, chosen or passed in names none.
  /// Called is Call's called operand, Direct the same when it is a
  /// function (else null).
  bool isDummyCall(CallBase &Call, const Value *Called, Function *Direct,
                   const TargetLibraryInfo &TLI) {
    if (isa<LoadInst>(Called) || isa<PHINode>(Called) || isa<SelectInst>(Called) ||
        isa<Argument>(Called))
      return false;
    if (Function *F = Direct) {
      auto WorkOut = [&] { return dtrans::isDummyFuncWithUnreachable(&Call, TLI); };
      if (!DummyCallees.get(F, TLI, WorkOut))
        return false;
    }
    return DTransAllocCollector::isDummyFuncWithThisAndIntArgs(&Call, TLI, Reader);
  }
  CalleeAnswers<bool> DummyCallees;

  /// The library info of Call's function: during a function's walk it is
  /// asked once, at the first call that needs it.
  const TargetLibraryInfo &callerTLI(const CallBase &Call) {
    if (!Walked)
      return GetTLI(*Call.getFunction());
    if (!WalkedTLI)
      WalkedTLI = &GetTLI(*Walked);
    return *WalkedTLI;
  }
  /// The function whose body is walked, and its library info once asked.
  Function *Walked = nullptr;
  const TargetLibraryInfo *WalkedTLI = nullptr;

  const DataLayout &DL;
  DTransSafetyInfo::GetTLIFn GetTLI;
  DTransSafetyInfo::GetBFIFn GetBFI;
  DTransSafetyInfo &Info;
  PtrTypeAnalyzer &PTA;
  DTransBadCastingAnalyzerOP &BCA;
  DTransTypeManager &TM;
  TypeMetadataReader &Reader;
  BlockFrequencyInfo *BFI = nullptr;
  DTransType *I8 = nullptr;
  DTransType *I8Ptr = nullptr;
  Type *IntPtrTy = nullptr;
  DTransType *DIntPtr = nullptr;
  DTransType *DIntPtrPtr = nullptr;
  /// The kind of the devirtualised-call marker, found once by its name.
  unsigned DevirtCallKind = 0;
  /// The language's out-of-bounds rule, read once: it holds for the walk.
  const bool OutOfBoundsOK = getLangRuleOutOfBoundsOK();
  /// The kind of the type metadata the reader decodes.
  unsigned TypeMDKind = 0;
  /// The reader's function type of an indirect call, by what it reads: the
  /// call's type node and its function type (the node must fit it).
  DenseMap<std::pair<const MDNode *, const FunctionType *>, DTransFunctionType *> IndirectCallTypes;
  /// Node is the call's type node (its TypeMDKind attachment).
  DTransFunctionType *indirectCallType(CallBase &Call, const MDNode *Node) {
    const FunctionType *FnTy = Call.getFunctionType();
    // Most indirect calls carry one of a few nodes: the answers found last
    // are kept by the node. (A call always has a function type, so an
    // empty slot is never asked.)
    return RecentIndirectCallTypes.get({Node, FnTy}, [&] {
      auto [It, New] = IndirectCallTypes.try_emplace({Node, FnTy});
      if (New)
        It->second = dyn_cast_if_present<DTransFunctionType>(Reader.getDTransTypeFromMD(&Call));
      return It->second;
    });
  }
  RecentAnswers<std::pair<const MDNode *, const FunctionType *>, DTransFunctionType *, 16,
                FirstAddressSlot>
      RecentIndirectCallTypes;
  Module *Mod = nullptr;
  SmallPtrSet<const Function *, 8> ExternalAddressTaken;
  bool ExternalAddressTakenBuilt = false;
  /// elementSize of each type asked: a type's IR type and the data layout
  /// do not change during the walk, and most allocation calls ask for a
  /// few types.
  mutable DenseMap<DTransType *, std::optional<uint64_t>> ElementSizes;
  /// allocSizeArgs of the allocation call met last: an allocation's rules
  /// ask for its size and count up to three times, and the answer needs a
  /// library look-up of the callee.
  struct AllocSizeArgsCall {
    const CallBase *Call = nullptr;
    AllocKind Kind = dtrans::NotAllocation;
    const TargetLibraryInfo *TLI = nullptr;
    bool operator==(const AllocSizeArgsCall &) const = default;
  };
  struct OneSlot {
    template <size_t Entries, typename KeyT> static size_t of(const KeyT &) { return 0; }
  };
  mutable RecentAnswers<AllocSizeArgsCall, std::pair<unsigned, unsigned>, 1, OneSlot>
      LastAllocSizeArgs;
  /// getAllocSizeArgs by what it reads of a call: the callee, the call's
  /// attributes (allocsize and nobuiltin may be set at the call site), the
  /// kind and the library info. Most allocations call one of a few
  /// functions.
  using AllocSizeArgsKey =
      std::tuple<const Function *, const void *, const TargetLibraryInfo *, unsigned>;
  mutable DenseMap<AllocSizeArgsKey, std::pair<unsigned, unsigned>> AllocSizeArgsByCallee;
  /// The answers of AllocSizeArgsByCallee found last, by the callee (every
  /// key has a library info, so an empty slot is never asked).
  mutable RecentAnswers<AllocSizeArgsKey, std::pair<unsigned, unsigned>, 8, FirstAddressSlot>
      RecentAllocSizeArgsByCallee;
  /// The null value of each field type a whole-object clear writes: the
  /// constant is the same at every clear, and a clear writes every field.
  DenseMap<Type *, Constant *> NullValues;
  /// The fields a whole-object write of a type marked last in a function,
  /// by function, type and kind of write: marking them again only adds to
  /// their frequencies, every other mark being set already. The list holds
  /// while no type info is made (a new one could be nested in the type).
  struct WrittenFields {
    size_t TypeInfoCount = ~size_t(0);
    SmallVector<FieldInfo *, 8> Fields;
  };
  using WholeWriteKey = std::tuple<const Function *, TypeInfo *, unsigned>;
  DenseMap<WholeWriteKey, WrittenFields> WholeWrites;
  /// The entries of WholeWrites found last, by type and kind of write
  /// (every key has a function, so an empty slot is never asked).
  struct WholeWriteSlot {
    template <size_t Entries> static size_t of(const WholeWriteKey &K) {
      return recentSlot<Entries, 11>(std::get<1>(K)) ^ std::get<2>(K);
    }
  };
  RecentAnswers<WholeWriteKey, WrittenFields *, 16, WholeWriteSlot> RecentWholeWrites;
  /// calleeFacts per callee and caller's library info: the library name
  /// look-up and prototype check, the metadata and the record are the same
  /// at every call of a callee.
  CalleeAnswers<CalleeFacts> CalleeFactsOf;
  /// mayHaveDistinctCompatibleCType's index of the types with a type info
  /// by their C-rule shape: the first `CRuleIndexed` of them, in the order
  /// the safety info made them. Types of different shapes are never
  /// C-compatible; a pointer whose pointee is unknown may be compatible
  /// with any pointer.
  DenseMap<uint64_t, SmallVector<DTransType *, 2>> CRuleShapes;
  SmallVector<DTransType *, 2> CRuleAnyPointers;
  size_t CRuleIndexed = 0;
};

//===- Setting and propagating conditions ---------------------------------===//

void DTransSafetyInstVisitor::setAliasedOrPointeeTypeSafetyData(const ValueTypeInfo *R,
                                                                SafetyData C, bool OnAliases,
                                                                bool OnPointees) {
  if (!R)
    return;
  // The sets are walked in place: setting a condition can create type
  // infos but never changes a record (nothing in the walk does).
  if (OnAliases)
    for (DTransType *A : aliasesOf(*R))
      setBaseTypeInfoSafetyData(A, C);
  if (OnPointees)
    for (const auto &P : pointeesOf(*R))
      setBaseTypeInfoSafetyData(P.first, C);
}

bool DTransSafetyInstVisitor::isPossiblePtrValue(const Value *V) const {
  if (dtrans::hasPointerType(V->getType()))
    return true;
  if (isa<PtrToIntOperator>(V))
    return true;
  return (isa<LoadInst>(V) || isa<PHINode>(V) || isa<SelectInst>(V)) &&
         V->getType() == IntPtrTy;
}

void DTransSafetyInstVisitor::unhandledUseOfRecord(const ValueTypeInfo *R) {
  if (mayBeAggregatePointer(R) || (R && !pointeesOf(*R).empty()))
    setOnAliasesAndPointees(R, UnhandledUse);
}

void DTransSafetyInstVisitor::visitInstruction(Instruction &I) {
  // Calls have their own rule, and an instruction of no value that is not
  // a call never has a record (a switch, an unreachable, a fence).
  if (!I.getType()->isVoidTy())
    unhandledUseOfRecord(currentRecordOr(&I));
  for (unsigned N = 0, E = I.getNumOperands(); N != E; ++N)
    if (isPossiblePtrValue(I.getOperand(N)))
      unhandledUseOfRecord(recordOf(&I, N));
}

//===- Module level -------------------------------------------------------===//

void DTransSafetyInstVisitor::visitModule(Module &M) {
  Mod = &M;
  const std::vector<DTransType *> Types(TM.types().begin(), TM.types().end());
  for (DTransType *T : Types)
    Info.getOrCreateTypeInfo(T);
  SmallVector<StructInfo *, 32> Structs;
  for (auto &Entry : Info.typeInfos())
    if (auto *SI = dyn_cast<StructInfo>(Entry.second.get()))
      Structs.push_back(SI);
  for (StructInfo *SI : Structs)
    analyzeStructureType(*SI);
  // A global's use list is a chain of loads spread over the whole module
  // (its loads and stores), of which only the constant expressions are
  // analysed: the lists of a group of globals are walked side by side, one
  // use of each in turn, so that their cache misses overlap, and each
  // global's expressions are kept in use order for its turn. Nothing in the
  // analysis adds a use.
  constexpr unsigned Group = MaxSideBySideValues;
  SmallVector<GlobalVariable *, Group> Globals;
  SmallVector<User *, 4> Exprs[Group];
  auto AnalyzeGroup = [&] {
    for (unsigned N = 0; N != Globals.size(); ++N)
      Exprs[N].clear();
    collectUsersSideBySide(ArrayRef<GlobalVariable *>(Globals), Exprs,
                           [](User *U) { return isa<ConstantExpr>(U); });
    for (unsigned N = 0; N != Globals.size(); ++N) {
      analyzeGlobalVariable(*Globals[N]);
      for (User *CE : Exprs[N])
        analyzeConstantExpr(cast<ConstantExpr>(CE));
    }
    Globals.clear();
  };
  for (GlobalVariable &G : M.globals()) {
    Globals.push_back(&G);
    if (Globals.size() == Group)
      AnalyzeGroup();
  }
  AnalyzeGroup();
}

void DTransSafetyInstVisitor::analyzeStructureType(StructInfo &S) {
  auto *ST = cast<DTransStructType>(S.getDTransType());
  if (ST->getNumFields() == 0) {
    S.setSafetyData(NoFields);
    return;
  }
  if (auto *Last = dyn_cast_if_present<DTransArrayType>(ST->getFieldType(ST->getNumFields() - 1)))
    if (Last->getNumElements() == 0)
      S.setSafetyData(ZeroSizedArrayAtEnd);
  forEachFieldType(ST, [&](DTransType *FT) {
    DTransType *Inner = FT;
    while (Inner->isArrayTy() || Inner->isVectorTy())
      Inner = Inner->isArrayTy() ? Inner->getArrayElementType() : Inner->getVectorElementType();
    if (Inner->isStructTy()) {
      S.setSafetyData(ContainsNestedStruct);
      Info.getOrCreateTypeInfo(Inner)->setSafetyData(NestedInStruct);
    }
    if (DTransType *P = pointeeOf(FT)) {
      if (P->isFunctionTy())
        S.setSafetyData(HasFunctionPointer);
      else if (P->isPointerTy() && isVTableType(FT))
        S.setSafetyData(HasVTablePointer);
    }
  });
}

void DTransSafetyInstVisitor::analyzeGlobalVariable(GlobalVariable &G) {
  if (G.isDeclaration())
    return;
  ValueTypeInfo *R = recordOf(&G);
  if (!R || R->isUnhandled()) {
    Info.setUnhandledPtrSeen(&G);
    if (!R)
      return;
  }
  if (!G.hasLocalLinkage() || G.isThreadLocal()) {
    setOnAliases(R, UnhandledUse);
    return;
  }
  Constant *C = G.getInitializer();
  // Read in place: nothing in the walk changes a record.
  const ValueTypeInfo::TypeAliasSet &Declared = R->getTypeAliases(VAT::VAT_Declared);
  for (DTransType *A : Declared) {
    DTransType *V = pointeeOf(A);
    if (!V)
      continue;
    if (DTransType *Fn = pointeeOf(V); Fn && Fn->isFunctionTy()) {
      if (!isa<ConstantPointerNull>(C))
        checkInitializer(G, V, C);
      continue;
    }
    if (!isTypeOfInterest(V))
      continue;
    if (V->isPointerTy()) {
      setBaseTypeInfoSafetyData(A, GlobalPointer, &G);
      continue;
    }
    if (V->isVectorTy()) {
      setBaseTypeInfoSafetyData(A, UnhandledUse, &G);
      continue;
    }
    if (V->isArrayTy()) {
      setBaseTypeInfoSafetyData(V, GlobalArrayOfType, &G);
      DTransType *B = stripArrays(V);
      if (B->isVectorTy()) {
        setBaseTypeInfoSafetyData(A, UnhandledUse, &G);
        continue;
      }
      if (B->isPointerTy()) {
        setBaseTypeInfoSafetyData(B, GlobalPointer, &G);
        if (!isUndefPoisonOrZero(C)) {
          auto *AT = cast<DTransArrayType>(V);
          for (uint64_t I = 0, E = AT->getNumElements(); I != E; ++I) {
            Constant *Elem = C->getAggregateElement(I);
            if (!Elem)
              break;
            checkElement(G, AT->getElementType(), Elem);
          }
        }
        continue;
      }
    }
    // A structure, or an array of structures.
    setBaseTypeInfoSafetyData(A, GlobalInstance, &G);
    if (!checkInitializer(G, V, C))
      setBaseTypeInfoSafetyData(A, UnhandledUse, &G);
    if (!isUndefPoisonOrZero(C))
      setBaseTypeInfoSafetyData(A, HasInitializerList, &G);
  }
}

void DTransSafetyInstVisitor::analyzeConstantExpr(ConstantExpr *Root) {
  SmallVector<ConstantExpr *, 8> Work{Root};
  SmallPtrSet<ConstantExpr *, 8> Seen{Root};
  while (!Work.empty()) {
    ConstantExpr *CE = Work.pop_back_val();
    if (auto *GEP = dyn_cast<GEPOperator>(CE))
      analyzeGEPOperator(GEP);
    else if (CE->getOpcode() != Instruction::BitCast)
      if (ValueTypeInfo *R = recordOf(CE))
        setOnAliases(R, UnhandledUse);
    for (User *U : CE->users())
      if (auto *Next = dyn_cast<ConstantExpr>(U))
        if (Seen.insert(Next).second)
          Work.push_back(Next);
  }
}

bool DTransSafetyInstVisitor::checkInitializer(GlobalVariable &G, DTransType *T, Constant *C) {
  if (!C || isa<UndefValue>(C))
    return true;
  if (auto *ST = dyn_cast<DTransStructType>(T)) {
    auto *S = dyn_cast_if_present<StructInfo>(Info.getOrCreateTypeInfo(ST));
    if (!S)
      return true;
    if (!isa<ConstantAggregateZero>(C) && C->getNumOperands() != S->getNumFields())
      return false;
    for (unsigned I = 0, E = S->getNumFields(); I != E; ++I) {
      FieldInfo &F = S->getField(I);
      Constant *Ci = C->getAggregateElement(I);
      DTransType *FT = F.getDTransType();
      Type *FIR = F.getType().getLLVMType();
      if (FT && FIR && (FIR->isStructTy() || FIR->isArrayTy())) {
        if (Ci)
          checkInitializer(G, FT, Ci);
      } else if (!Ci || !FT) {
        F.setValueSetIncomplete();
      } else {
        F.processNewSingleValue(Ci);
        checkElement(G, FT, Ci);
      }
      if (!Ci || !isa<ConstantPointerNull>(Ci))
        S->updateSingleAllocFuncToBottom(I);
    }
    return true;
  }
  if (auto *AT = dyn_cast<DTransArrayType>(T)) {
    if (!isa<ConstantAggregateZero>(C) && !isa<ConstantArray>(C))
      return false;
    DTransType *ET = AT->getElementType();
    const bool Aggregate = ET->isStructTy() || ET->isArrayTy();
    // Every element of a zero initialiser is the same constant.
    const uint64_t N = isa<ConstantAggregateZero>(C) ? std::min<uint64_t>(1, AT->getNumElements())
                                                      : AT->getNumElements();
    for (uint64_t I = 0; I != N; ++I) {
      Constant *Elem = C->getAggregateElement(I);
      if (!Elem)
        break;
      if (Aggregate)
        checkInitializer(G, ET, Elem);
      else
        checkElement(G, ET, Elem);
    }
    return true;
  }
  if (auto *F = dyn_cast_if_present<DTransFunctionType>(pointeeOf(T))) {
    DTransFunctionType *Other = nullptr;
    if (isa<Function>(C) || isa<GlobalAlias>(C) || isa<GlobalIFunc>(C) ||
        isa<GlobalVariable>(C))
      if (ValueTypeInfo *RC = recordOf(C)) {
        const auto &Decl = RC->getTypeAliases(VAT::VAT_Declared);
        if (!Decl.empty())
          Other = dyn_cast_if_present<DTransFunctionType>(pointeeOf(Decl.front()));
      }
    if (!Other || !F->compare(*Other))
      compareSignatures(F, Other);
  }
  return true;
}

void DTransSafetyInstVisitor::setBadCastingIfOfInterest(DTransType *T) {
  if (T && isTypeOfInterest(T))
    setBaseTypeInfoSafetyData(T, BadCasting);
}

void DTransSafetyInstVisitor::compareSignatures(DTransFunctionType *F, DTransFunctionType *G) {
  auto All = [&](DTransFunctionType *Fn) {
    setBadCastingIfOfInterest(Fn->getReturnType());
    for (DTransType *P : Fn->args())
      setBadCastingIfOfInterest(P);
  };
  if (!G) {
    All(F);
    return;
  }
  if (F->getNumArgs() != G->getNumArgs()) {
    All(F);
    All(G);
    return;
  }
  if (F->getReturnType() && F->getReturnType() != G->getReturnType()) {
    setBadCastingIfOfInterest(F->getReturnType());
    setBadCastingIfOfInterest(G->getReturnType());
  }
  for (uint64_t I = 0, E = F->getNumArgs(); I != E; ++I)
    if (F->getArgType(I) && F->getArgType(I) != G->getArgType(I)) {
      setBadCastingIfOfInterest(F->getArgType(I));
      setBadCastingIfOfInterest(G->getArgType(I));
    }
}

void DTransSafetyInstVisitor::checkElement(GlobalVariable &G, DTransType *T, Constant *C) {
  if (C->isNullValue())
    return;
  if (auto *GEP = dyn_cast<GEPOperator>(C))
    if (ValueTypeInfo *RG = recordOf(GEP))
      if (dominantTypeOf(*RG, VAT::VAT_Declared) == T)
        return;
  Value *Stripped = C->getType()->isPointerTy() ? C->stripPointerCasts() : C;
  if (!isa<Function>(Stripped) && !isa<GlobalIFunc>(Stripped) && !isa<GlobalVariable>(Stripped))
    return;
  ValueTypeInfo *RC = recordOf(Stripped);
  if (RC && RC->getNumAggregateAliases(VAT::VAT_Usage) != 0) {
    DTransType *D = dominantTypeOf(*RC, VAT::VAT_Declared);
    if (D == T)
      return;
    DTransType *DP = pointeeOf(D);
    if (T && T->isPointerTy() && DP && DP->isArrayTy() &&
        DP->getArrayElementType() == T->getPointerElementType())
      return;
    setOnAliases(RC, BadCasting);
  } else {
    DTransType *Base = T;
    while (Base && (Base->isPointerTy() || Base->isArrayTy()))
      Base = Base->isPointerTy() ? Base->getPointerElementType() : Base->getArrayElementType();
    if (!Base || !Base->isStructTy())
      return;
  }
  setOnAliases(recordOf(&G), UnsafePointerStore);
}

//===- Address computations -----------------------------------------------===//

bool DTransSafetyInstVisitor::hasComplexUse(const GEPOperator *G) {
  // Most field addresses are only loaded from and stored to: their own
  // users are looked at first, and the casts are walked only when one
  // of them is a cast.
  bool Cast = false;
  for (const User *U : G->users()) {
    if (isa<LoadInst>(U) || isa<StoreInst>(U))
      continue;
    if (!isa<CastInst>(U))
      return true;
    Cast = true;
  }
  return Cast && hasComplexUseThroughCasts(G);
}

bool DTransSafetyInstVisitor::hasComplexUseThroughCasts(const GEPOperator *G) {
  SmallVector<const Value *, 8> Work{G};
  SmallPtrSet<const Value *, 8> Seen{G};
  while (!Work.empty()) {
    const Value *V = Work.pop_back_val();
    for (const User *U : V->users()) {
      if (isa<LoadInst>(U) || isa<StoreInst>(U))
        continue;
      if (!isa<CastInst>(U))
        return true;
      if (Seen.insert(U).second)
        Work.push_back(U);
    }
  }
  return false;
}

void DTransSafetyInstVisitor::analyzeGEPOperator(GEPOperator *G) {
  ValueTypeInfo *R = recordOfOperand(G, 0, G->getPointerOperand());
  if (!R) {
    Info.setUnhandledPtrSeen(G);
    return;
  }
  if (isUnhandledRecord(R)) {
    Info.setUnhandledPtrSeen(G->getPointerOperand());
    setOnAliases(R, UnhandledUse);
    return;
  }
  ValueTypeInfo *GR = currentRecordOr(G);
  if (GR && GR->hasUnresolvedByteFlattenedGEP()) {
    bool Related = false;
    if (G->hasOneUse())
      if (auto *St = dyn_cast<StoreInst>(*G->user_begin()))
        Related = St->getValueOperand() == G &&
                  isStoringDataInNextEntry(St, G, St->getPointerOperand(),
                                           recordOf(St, 1));
    Related = Related || isByteFlattenedGEPForRelatedTypes(G, R);
    setOnAliases(R, Related ? UnsafePointerArithmeticRelatedTypes : UnsafePointerArithmetic);
    return;
  }
  // A record without element pointees has nothing to mark: the table of
  // flattened addresses is only asked for the others, and only for one
  // index over a scalar, the one shape it holds.
  if (GR && !pointeesOf(*GR).empty() && G->getNumIndices() == 1 &&
      !G->getSourceElementType()->isAggregateType() && PTA.getFlattenedGEPElement(G))
    setOnPointees(GR, UnhandledUse);
  if (!mayBeAggregatePointer(R))
    return;
  if (!dominantUsageOf(*R))
    setOnAliases(R, AmbiguousGEPBase);
  if (R->getNumAggregateAliases(VAT::VAT_Usage) > 1 &&
      TM.isSimpleType(G->getSourceElementType()) &&
      hasIncompatibleAggregateDecl(TM.getOrCreateSimpleType(G->getSourceElementType()), R))
    setOnAliases(R, AmbiguousGEPBase);
  if (!GR || pointeesOf(*GR).empty())
    return;

  // Pointees all at fields have none at an unknown offset: such a set goes
  // to the complex-use and array-entry steps, any other to the last one.
  bool AllFields = true;
  for (const auto &P : pointeesOf(*GR))
    AllFields &= P.second.Kind == PLK::PLK_Field;
  if (!AllFields) {
    // The set is read in place: setting a condition never changes a record.
    if (OutOfBoundsOK)
      for (const auto &P : pointeesOf(*GR))
        if (P.second.Kind == PLK::PLK_UnknownOffset) {
          setBaseTypeInfoSafetyData(P.first, UnsafePointerArithmetic, G);
          for (const auto &Entry : P.second.Path)
            setBaseTypeInfoSafetyData(Entry.first, UnsafePointerArithmetic, G);
        }
    return;
  }
  // Complex use: the field address is used other than by loads and stores.
  // A field keeps the mark once set, and most fields get it early: the
  // users, made later and seldom in cache, are walked only while a field
  // of the set is still unmarked.
  auto FieldOf = [&](const ValueTypeInfo::ElementPointee &P) -> FieldInfo * {
    auto *SI = dyn_cast_if_present<StructInfo>(typeInfoOf(P.first));
    return SI && P.second.IndexOrOffset < SI->getNumFields()
               ? &SI->getField(P.second.IndexOrOffset)
               : nullptr;
  };
  bool Unmarked = false;
  for (const auto &P : pointeesOf(*GR))
    if (FieldInfo *F = FieldOf(P))
      Unmarked |= !F->hasComplexUse();
  if (Unmarked && hasComplexUse(G))
    for (const auto &P : pointeesOf(*GR))
      if (FieldInfo *F = FieldOf(P))
        F->setComplexUse();

  // Array entries are only collected under the out-of-bounds rule's "no".
  if (!OutOfBoundsOK && pointeesOf(*GR).size() == 1) {
    const auto &P = *pointeesOf(*GR).begin();
    if (auto *SI = dyn_cast_if_present<StructInfo>(typeInfoOf(P.first)))
      if (P.second.IndexOrOffset < SI->getNumFields())
        analyzeAndCollectArrayConstantEntries(G, *SI, P.second.IndexOrOffset);
  }
}

bool DTransSafetyInstVisitor::hasIncompatibleAggregateDecl(DTransType *T, ValueTypeInfo *R) {
  if (!R || R->getTypeAliases(VAT::VAT_Declared).empty())
    return true;
  // The answer reads only T and R's declared set, which never changes.
  const IncompatibleKey Key{R->getTypeAliases(VAT::VAT_Declared).word(), T};
  if (bool *Kept = RecentIncompatibles.find(Key))
    return *Kept;
  // Asked and kept out of line (as dominantTypeOfAsked).
  return hasIncompatibleAggregateDeclAsked(T, Key, R->getTypeAliases(VAT::VAT_Declared));
}

bool DTransSafetyInstVisitor::hasIncompatibleAggregateDeclAsked(
    DTransType *T, IncompatibleKey Key, const ValueTypeInfo::TypeAliasSet &Declared) {
  const bool Incompatible = hasIncompatibleAggregateDeclOf(T, Declared);
  RecentIncompatibles.insert(Key, Incompatible);
  return Incompatible;
}

bool DTransSafetyInstVisitor::hasIncompatibleAggregateDeclOf(
    DTransType *T, const ValueTypeInfo::TypeAliasSet &Declared) {
  bool FoundCompatible = false;
  for (DTransType *A : Declared) {
    if (!A->isPointerTy())
      return true;
    DTransType *Base = stripPointers(A);
    if (!Base->isStructTy() && !Base->isArrayTy())
      continue;
    DTransType *E = A->getPointerElementType();
    const bool Compatible = T && E &&
                            (E == T || (E->isPointerTy() && T == DIntPtr) ||
                             PTA.isPointeeElementZeroAccess(E, T));
    if (!Compatible)
      return true;
    FoundCompatible = true;
  }
  return !FoundCompatible && T && (T->isStructTy() || T->isArrayTy());
}

void DTransSafetyInstVisitor::analyzeAndCollectArrayConstantEntries(GEPOperator *G,
                                                                    StructInfo &S,
                                                                    unsigned Field) {
  FieldInfo &F = S.getField(Field);
  if (OutOfBoundsOK || !F.mayBeArrayWithConstantEntries())
    return;
  auto ConstZero = [](Value *V) {
    auto *C = dyn_cast<ConstantInt>(V);
    return C && C->isZero();
  };
  Value *B = G;
  if (G->hasOneUse() && G->getNumIndices() == 2 && isa<ConstantInt>(G->getOperand(1)) &&
      isa<ConstantInt>(G->getOperand(2)) && ConstZero(G->getOperand(1))) {
    auto *Inner = dyn_cast<GEPOperator>(*G->user_begin());
    auto *FT = dyn_cast_if_present<DTransStructType>(F.getDTransType());
    if (Inner && all_of(Inner->indices(), [&](Value *V) { return ConstZero(V); }) && FT &&
        FT->getNumFields() == 1 && FT->getFieldType(0) && FT->getFieldType(0)->isArrayTy())
      B = Inner;
  }
  for (User *U : B->users()) {
    if (U->use_empty())
      continue;
    auto *UG = dyn_cast<GetElementPtrInst>(U);
    if (!UG || UG->getPointerOperand() != B || UG->getNumIndices() != 2 ||
        (isa<ConstantInt>(UG->getOperand(1)) && !ConstZero(UG->getOperand(1)))) {
      F.disableArrayConstantEntries();
      return;
    }
    Value *X = UG->getOperand(2);
    const bool AllConstant = isa<Constant>(UG->getOperand(1)) && isa<Constant>(X);
    bool SawStore = false;
    Constant *Stored = nullptr;
    for (User *UU : UG->users()) {
      if (isa<LoadInst>(UU))
        continue;
      auto *St = dyn_cast<StoreInst>(UU);
      if (!St || St->getPointerOperand() != UG) {
        F.disableArrayConstantEntries();
        return;
      }
      if (!AllConstant) {
        F.disableArrayConstantEntries();
        return;
      }
      Constant *V = dyn_cast<Constant>(St->getValueOperand());
      if (!SawStore)
        Stored = V;
      else if (Stored != V)
        Stored = nullptr;
      SawStore = true;
    }
    if (!SawStore)
      continue;
    if (!isa<Constant>(X)) {
      F.disableArrayConstantEntries();
      return;
    }
    F.addNewArrayConstantEntry(cast<Constant>(X), Stored);
    if (!F.mayBeArrayWithConstantEntries())
      return;
  }
}

DTransType *DTransSafetyInstVisitor::getEnclosingParentDeclType(ValueTypeInfo *R) {
  if (!R || !R->isCompletelyAnalyzed())
    return nullptr;
  const auto &Decl = R->getTypeAliases(VAT::VAT_Declared);
  const auto &Use = R->getTypeAliases(VAT::VAT_Usage);
  if (Decl.empty() || Use.empty())
    return nullptr;
  DTransType *T = nullptr;
  if (Decl.size() == 1) {
    T = Decl.front();
  } else {
    for (DTransType *A : Decl)
      if (allAliasesAreZeroElement(A, Decl)) {
        if (T)
          return nullptr;
        T = A;
      }
    if (!T)
      return nullptr;
  }
  return allAliasesAreZeroElement(T, Use) ? T : nullptr;
}

bool DTransSafetyInstVisitor::allAliasesAreZeroElement(DTransType *T,
                                                       const ValueTypeInfo::TypeAliasSet &Set) {
  auto *S0 = dyn_cast_if_present<DTransStructType>(pointeeOf(T));
  if (!S0)
    return false;
  SmallPtrSet<DTransType *, 4> Collected;
  for (DTransType *A : Set) {
    if (A == T)
      continue;
    if (!A->isPointerTy())
      return false;
    DTransType *P = A->getPointerElementType();
    if (A == I8Ptr || P == S0)
      continue;
    if (!P->isArrayTy() && !P->isStructTy())
      return false;
    TypeInfo *TI = Info.getTypeInfo(P);
    if (!TI)
      return false;
    if (auto *SI = dyn_cast<StructInfo>(TI))
      if (StructInfo *Rel = SI->getRelatedType())
        if (Collected.count(Rel->getDTransType()))
          continue;
    Collected.insert(P);
  }
  if (Collected.empty())
    return false;
  SmallPtrSet<DTransType *, 4> Marked;
  SmallPtrSet<DTransType *, 8> Seen;
  DTransType *Cur = S0;
  while (Cur && Seen.insert(Cur).second) {
    if (Collected.count(Cur))
      Marked.insert(Cur);
    if (auto *SI = dyn_cast_if_present<StructInfo>(Info.getTypeInfo(Cur)))
      if (StructInfo *Rel = SI->getRelatedType())
        if (Collected.count(Rel->getDTransType()))
          Marked.insert(Rel->getDTransType());
    if (auto *ST = dyn_cast<DTransStructType>(Cur))
      Cur = ST->getNumFields() ? ST->getFieldType(0) : nullptr;
    else if (Cur->isArrayTy())
      Cur = Cur->getArrayElementType();
    else
      Cur = nullptr;
  }
  return Marked.size() == Collected.size();
}

bool DTransSafetyInstVisitor::isByteFlattenedGEPForRelatedTypes(GEPOperator *G,
                                                                ValueTypeInfo *R) {
  if (G->getNumIndices() != 1 || dominantUsageOf(*R))
    return false;
  auto *Idx = dyn_cast<ConstantInt>(G->getOperand(1));
  if (!Idx || Idx->isNegative() || Idx->isZero())
    return false;
  auto *S = dyn_cast_if_present<DTransStructType>(pointeeOf(getEnclosingParentDeclType(R)));
  auto *ST = S ? dyn_cast_if_present<StructType>(S->getLLVMType()) : nullptr;
  if (!ST || !ST->isSized())
    return false;
  uint64_t Offset = Idx->getZExtValue();
  if (Offset >= DL.getTypeAllocSize(ST).getFixedValue())
    return false;
  while (true) {
    const StructLayout *SL = DL.getStructLayout(ST);
    if (Offset >= SL->getSizeInBytes())
      return false;
    const unsigned Field = SL->getElementContainingOffset(Offset);
    const uint64_t Start = SL->getElementOffset(Field);
    if (Start == Offset)
      return true;
    ST = dyn_cast<StructType>(ST->getElementType(Field));
    if (!ST)
      return false;
    Offset -= Start;
  }
}

bool DTransSafetyInstVisitor::isStoringDataInNextEntry(StoreInst *St, Value *V, Value *P,
                                                       ValueTypeInfo *R) {
  if (OutOfBoundsOK || !R || St->getValueOperand() != V)
    return false;
  auto *G = dyn_cast<GEPOperator>(V);
  if (!G || G->getNumIndices() != 1)
    return false;
  auto *Mul = dyn_cast<BinaryOperator>(G->getOperand(1));
  if (!Mul || Mul->getOpcode() != Instruction::Mul)
    return false;
  auto *C = dyn_cast<ConstantInt>(Mul->getOperand(0));
  Value *Other = Mul->getOperand(1);
  if (!C) {
    C = dyn_cast<ConstantInt>(Mul->getOperand(1));
    Other = Mul->getOperand(0);
  }
  if (!C || isa<Constant>(Other))
    return false;
  auto *Ld = dyn_cast<LoadInst>(G->getPointerOperand());
  if (!Ld || Ld->getPointerOperand() != P)
    return false;
  ValueTypeInfo *LR = recordOf(Ld);
  DTransType *Dom = LR ? dominantUsageOf(*LR) : nullptr;
  auto *Elem = dyn_cast_if_present<DTransStructType>(pointeeOf(Dom));
  Type *ElemIR = Elem ? Elem->getLLVMType() : nullptr;
  if (!ElemIR || !ElemIR->isSized() ||
      DL.getTypeAllocSize(ElemIR).getFixedValue() != C->getZExtValue())
    return false;
  if (pointeesOf(*R).size() != 1)
    return false;
  const auto &Pt = *pointeesOf(*R).begin();
  auto *T = dyn_cast<DTransStructType>(Pt.first);
  if (!T || Pt.second.Kind != PLK::PLK_Field || Pt.second.IndexOrOffset + 1 >= T->getNumFields())
    return false;
  for (unsigned I = 0, E = T->getNumFields(); I != E; ++I)
    if (T->getFieldType(I) != Dom)
      return false;
  return true;
}

//===- Simple instruction rules -------------------------------------------===//

template <typename AfterFn>
void DTransSafetyInstVisitor::visitFunctionBody(Function &F, AfterFn &&After) {
  BFI = (!F.isDeclaration() && DTransUseBlockFreq && GetBFI) ? GetBFI(F) : nullptr;
  Walked = &F;
  WalkedTLI = nullptr;
  // The pointer-type walk met F's instructions in this order.
  ArrayRef<ValueTypeInfo *> Listed = PTA.getInstructionRecordsInWalkOrder(F);
  // The listed record of the instruction after the one visited: it is read
  // one step ahead, for the fetch below and then for its own visit.
  size_t Next = 0;
  ValueTypeInfo *NextListed = Listed.empty() ? nullptr : Listed[0];
  for (BasicBlock &BB : F)
    // The rules change no block: the step to the next instruction is taken
    // once, for the loop and the fetch below (getNextNode would read the
    // block again to find the list's end).
    for (BasicBlock::iterator It = BB.begin(), End = BB.end(); It != End;) {
      Instruction &I = *It;
      ++It;
      // The next instruction, the operands laid out before it and its
      // record are fetched while this one's rules run: the pointer-type
      // walk went through every other function since it read them. (A
      // null record is fetched harmlessly.) So is the slot of the walk's
      // table the next instruction's record is written to: the table is
      // larger than the first-level cache, and the instructions of a
      // function take its slots in turn.
      if (It != End) {
        const Instruction *NextI = &*It;
        __builtin_prefetch(NextI);
        __builtin_prefetch(reinterpret_cast<const char *>(NextI) - 64);
        __builtin_prefetch(&WalkRecords.slotOf(NextI), 1);
      }
      // Only values and calls have a record of their own: a store, a
      // branch or a return is not looked up.
      ValueTypeInfo *Own = NextListed;
      ++Next;
      NextListed = Next < Listed.size() ? Listed[Next] : nullptr;
      __builtin_prefetch(NextListed);
      // A listed record is that of a value or a call (no other instruction
      // has one): only an instruction listed without one is asked what it
      // is, and looked up when it is a value or a call.
      bool IsValueOrCall = true;
      if (!Own) {
        IsValueOrCall = !I.getType()->isVoidTy() || isa<CallBase>(I);
        if (IsValueOrCall)
          Own = PTA.getValueTypeInfo(&I);
      }
      assert((!I.getType()->isVoidTy() || isa<CallBase>(I) || !IsValueOrCall) &&
             "only values and calls have records");
      // The record recordOf(&I) answers, kept for the visit: an
      // instruction of no value that is not a call is not looked up.
      Current = nullptr;
      if (IsValueOrCall) {
        WalkRecords.insert(&I, Own);
        Current = &I;
        CurrentRecord = Own;
      }
      // The kinds met most go to their rules directly (where the visitor's
      // dispatch would take them too): the dispatch's own frame, which
      // holds the rules it inlines, is paid only by the others. The call
      // case names the call for After.
      CallBase *Call = nullptr;
      switch (I.getOpcode()) {
      case Instruction::Load:
        askForFirstUser(I);
        visitLoadInst(cast<LoadInst>(I));
        break;
      case Instruction::Store:
        visitStoreInst(cast<StoreInst>(I));
        break;
      case Instruction::GetElementPtr:
        analyzeGEPOperator(cast<GEPOperator>(&I));
        break;
      // Every call, intrinsics included, ends at visitCallBase.
      case Instruction::Call:
      case Instruction::Invoke:
      case Instruction::CallBr:
        Call = cast<CallBase>(&I);
        visitCallBase(*Call);
        break;
      case Instruction::ICmp:
        break;
      case Instruction::Br:
        visitBranchInst(cast<BranchInst>(I));
        break;
      // A subtraction's rule is the pointer difference's (visitBinaryOperator).
      case Instruction::Sub:
        analyzePointerDifference(cast<BinaryOperator>(I));
        break;
      case Instruction::PHI:
        visitPHINode(cast<PHINode>(I));
        break;
      case Instruction::Select:
        visitSelectInst(cast<SelectInst>(I));
        break;
      case Instruction::Alloca:
        visitAllocaInst(cast<AllocaInst>(I));
        break;
      case Instruction::PtrToInt:
        visitPtrToIntInst(cast<PtrToIntInst>(I));
        break;
      case Instruction::IntToPtr:
        visitIntToPtrInst(cast<IntToPtrInst>(I));
        break;
      default:
        if (auto *Binary = dyn_cast<BinaryOperator>(&I))
          visitBinaryOperator(*Binary);
        else
          visit(I);
        break;
      }
      After(I, Own, Call);
    }
  assert((Listed.empty() || Next == Listed.size()) && "the walk lists every instruction");
  walkIndirectArrays();
  Walked = nullptr;
}

void DTransSafetyInstVisitor::visitCallBase(CallBase &I) {
  if (auto *Callee = dyn_cast<Function>(I.getCalledOperand()))
    if (isa<CallInst>(I) && Callee->getIntrinsicID() != Intrinsic::not_intrinsic &&
        Callee->getFunctionType() == I.getFunctionType()) {
      switch (Callee->getIntrinsicID()) {
      case Intrinsic::dbg_declare:
      case Intrinsic::dbg_value:
      case Intrinsic::lifetime_start:
      case Intrinsic::lifetime_end:
      case Intrinsic::ptr_annotation:
      case Intrinsic::var_annotation:
        return;
      case Intrinsic::memcpy:
      case Intrinsic::memmove:
        analyzeMemcpyOrMemmove(cast<MemTransferInst>(I));
        return;
      case Intrinsic::memset:
        analyzeMemset(cast<MemSetInst>(I));
        return;
      default:
        for (unsigned N = 0, E = I.arg_size(); N != E; ++N) {
          const ValueTypeInfo *R = recordOf(&I, N);
          if (hasPointerInfo(R))
            setOnAliasesAndPointees(R, UnhandledUse);
        }
        return;
      }
    }
  analyzeCall(I);
}

//===- Calls and arguments ------------------------------------------------===//

/// The called function through pointer casts and aliases that cannot be
/// replaced at link time.
Function *calledFunctionOf(const CallBase &Call) {
  // Most calls name their function: nothing to strip. A pointer loaded,
  // chosen or passed in is no cast: it names none.
  Value *Called = Call.getCalledOperand();
  if (auto *Direct = dyn_cast<Function>(Called))
    return Direct;
  if (isa<LoadInst>(Called) || isa<PHINode>(Called) || isa<SelectInst>(Called) ||
      isa<Argument>(Called))
    return nullptr;
  const Value *V = Called->stripPointerCasts();
  if (auto *A = dyn_cast<GlobalAlias>(V)) {
    if (A->isInterposable())
      return nullptr;
    V = A->getAliaseeObject();
  }
  return const_cast<Function *>(dyn_cast_if_present<Function>(V));
}

/// Library functions whose variadic arguments are read or written as
/// character strings.
bool isCharacterVarArgLibFunc(LibFunc LF) {
  switch (LF) {
  case LibFunc_fprintf:
  case LibFunc_fscanf:
  case LibFunc_printf:
  case LibFunc_scanf:
  case LibFunc_snprintf:
  case LibFunc_sprintf:
  case LibFunc_sscanf:
  case LibFunc_vfprintf:
  case LibFunc_vprintf:
  case LibFunc_dunder_isoc99_scanf:
  case LibFunc_dunder_isoc99_sscanf:
    return true;
  default:
    return false;
  }
}

bool isIntegerType(const DTransType *T) {
  return T->isAtomicTy() && T->getLLVMType() && T->getLLVMType()->isIntegerTy();
}

bool isFloatType(const DTransType *T) {
  return T->isAtomicTy() && T->getLLVMType() && T->getLLVMType()->isFloatingPointTy();
}

bool isFieldlessStruct(const DTransType *T) {
  auto *S = dyn_cast<DTransStructType>(T);
  return S && S->getNumFields() == 0;
}

/// The pointees met behind pointers, and the aggregate pairs already
/// compared. Any incompatible pair ends the whole test, so a pair met again
/// was either found compatible or is still being compared (metadata may
/// make a structure hold itself): both answer compatible, and structures
/// that hold the next level several times are compared once per pair, not
/// once per path.
struct CRuleVisited {
  SmallPtrSet<const DTransType *, 16> Pointees;
  SmallDenseSet<std::tuple<const DTransType *, const DTransType *, unsigned>, 8> Aggregates;
  bool count(const DTransType *T) const { return Pointees.count(T) != 0; }
  void insert(const DTransType *T) { Pointees.insert(T); }
};

bool typesMayBeCRuleCompatibleX(DTransType *A, DTransType *B, CRuleVisited &Visited,
                                bool IgnorePointees);

/// Both pointers.
bool pointeesMayBeCRuleCompatible(DTransType *A, DTransType *B, CRuleVisited &Visited,
                                  bool IgnorePointees) {
  if (IgnorePointees)
    return true;
  DTransType *PA = A->getPointerElementType(), *PB = B->getPointerElementType();
  if (!PA || !PB)
    return true;
  if ((PA->isFunctionTy() && isFieldlessStruct(PB)) ||
      (PB->isFunctionTy() && isFieldlessStruct(PA)))
    return true;
  auto SameKind = [&](auto Is) { return Is(PA) == Is(PB); };
  if (!SameKind([](DTransType *T) { return T->isArrayTy(); }) ||
      !SameKind([](DTransType *T) { return T->isStructTy(); }) ||
      !SameKind([](DTransType *T) { return T->isFunctionTy(); }))
    return false;
  if (PA->isArrayTy() || PA->isStructTy() || PA->isFunctionTy()) {
    if (Visited.count(PA) || Visited.count(PB))
      return true;
    Visited.insert(PA);
    Visited.insert(PB);
  }
  return typesMayBeCRuleCompatibleX(PA, PB, Visited, false);
}

bool typesMayBeCRuleCompatibleX(DTransType *A, DTransType *B, CRuleVisited &Visited,
                                bool IgnorePointees) {
  while (true) {
    // A type the metadata left unknown may be anything. Structurally equal
    // types pass every rule below, so only identity is tested here.
    if (!A || !B || A == B)
      return true;
    if ((A->isFunctionTy() && isFieldlessStruct(B)) ||
        (B->isFunctionTy() && isFieldlessStruct(A)))
      return true;
    if (isIntegerType(A) || isIntegerType(B))
      return isIntegerType(A) && isIntegerType(B);
    if (isFloatType(A) || isFloatType(B))
      return isFloatType(A) && isFloatType(B);
    if (A->isPointerTy() || B->isPointerTy())
      return A->isPointerTy() && B->isPointerTy() &&
             pointeesMayBeCRuleCompatible(A, B, Visited, IgnorePointees);
    // Counts that differ end the test at once: a pair found incompatible
    // is never met again, so they are tested before the pair is recorded.
    if (A->isArrayTy() || B->isArrayTy()) {
      auto *AA = dyn_cast<DTransArrayType>(A), *AB = dyn_cast<DTransArrayType>(B);
      if (!AA || !AB || AA->getNumElements() != AB->getNumElements())
        return false;
    }
    if (!A->isFunctionTy() && !B->isFunctionTy() && (A->isStructTy() || B->isStructTy())) {
      auto *SA = dyn_cast<DTransStructType>(A), *SB = dyn_cast<DTransStructType>(B);
      if (!SA || !SB || SA->getNumFields() != SB->getNumFields())
        return false;
    }
    if ((A->isFunctionTy() || A->isArrayTy() || A->isStructTy()) &&
        !Visited.Aggregates.insert({A, B, unsigned(IgnorePointees)}).second)
      return true;
    if (A->isFunctionTy() || B->isFunctionTy()) {
      auto *FA = dyn_cast<DTransFunctionType>(A), *FB = dyn_cast<DTransFunctionType>(B);
      if (!FA || !FB ||
          !typesMayBeCRuleCompatibleX(FA->getReturnType(), FB->getReturnType(), Visited,
                                      IgnorePointees))
        return false;
      for (unsigned I = 0, E = std::min(FA->getNumArgs(), FB->getNumArgs()); I != E; ++I)
        if (!typesMayBeCRuleCompatibleX(FA->getArgType(I), FB->getArgType(I), Visited,
                                        IgnorePointees))
          return false;
      return true;
    }
    if (A->isArrayTy() || B->isArrayTy()) {
      auto *AA = dyn_cast<DTransArrayType>(A), *AB = dyn_cast<DTransArrayType>(B);
      if (!AA || !AB || AA->getNumElements() != AB->getNumElements())
        return false;
      A = AA->getElementType();
      B = AB->getElementType();
      continue;
    }
    if (A->isStructTy() || B->isStructTy()) {
      auto *SA = dyn_cast<DTransStructType>(A), *SB = dyn_cast<DTransStructType>(B);
      if (!SA || !SB || SA->getNumFields() != SB->getNumFields())
        return false;
      for (unsigned I = 0, E = SA->getNumFields(); I != E; ++I)
        if (!typesMayBeCRuleCompatibleX(SA->getFieldType(I), SB->getFieldType(I), Visited,
                                        IgnorePointees))
          return false;
      return true;
    }
    return true;
  }
}

} // namespace

bool llvm::dtransOP::typesMayBeCRuleCompatible(DTransType *A, DTransType *B,
                                               bool IgnorePointees) {
  CRuleVisited Visited;
  return typesMayBeCRuleCompatibleX(A, B, Visited, IgnorePointees);
}

namespace {

const DTransSafetyInstVisitor::CalleeFacts &
DTransSafetyInstVisitor::calleeFacts(const Function &F, const TargetLibraryInfo &TLI) {
  auto WorkOut = [&] {
    CalleeFacts Facts;
    LibFunc Known;
    if (TLI.getLibFunc(F, Known) && TLI.has(Known))
      Facts.Library = Known;
    Facts.LocallyDefined =
        !F.isDeclaration() && F.getDLLStorageClass() != GlobalValue::DLLExportStorageClass;
    Facts.Callbacks = F.hasMetadata(LLVMContext::MD_callback);
    if (ValueTypeInfo *R = recordOf(&F))
      Facts.Declared = dyn_cast_if_present<DTransFunctionType>(
          pointeeOf(dominantTypeOf(*R, VAT::VAT_Declared)));
    return Facts;
  };
  return CalleeFactsOf.get(&F, TLI, WorkOut);
}

bool DTransSafetyInstVisitor::isExternalAddressTakenFunction(const Function *F) {
  if (!ExternalAddressTakenBuilt) {
    ExternalAddressTakenBuilt = true;
    if (Mod)
      for (const Function &G : *Mod)
        if (G.isDeclaration() && G.hasAddressTaken())
          ExternalAddressTaken.insert(&G);
  }
  return ExternalAddressTaken.count(F) != 0;
}

namespace {

/// The C-rule shape of a type: types of different shapes are never
/// compatible (see typesMayBeCRuleCompatibleX). The kind of the type, the
/// kind of a pointer's pointee, and the element or field count of an array
/// or structure (of the pointee, for a pointer); a function and a structure
/// without fields are one kind. None for a pointer whose pointee is
/// unknown, which may be compatible with any pointer.
std::optional<uint64_t> cRuleShape(const DTransType *T) {
  enum : uint64_t { Integer = 1, Float, Pointer, FunctionOrEmpty, Array, Struct, Other };
  auto Kind = [](const DTransType *T) -> std::pair<uint64_t, uint64_t> {
    if (isIntegerType(T))
      return {Integer, 0};
    if (isFloatType(T))
      return {Float, 0};
    if (T->isPointerTy())
      return {Pointer, 0};
    if (T->isFunctionTy() || isFieldlessStruct(T))
      return {FunctionOrEmpty, 0};
    if (auto *A = dyn_cast<DTransArrayType>(T))
      return {Array, A->getNumElements()};
    if (auto *S = dyn_cast<DTransStructType>(T))
      return {Struct, S->getNumFields()};
    return {Other, 0};
  };
  auto [K, N] = Kind(T);
  if (K != Pointer)
    return K | N << 8;
  const DTransType *P = T->getPointerElementType();
  if (!P)
    return std::nullopt;
  auto [PK, PN] = Kind(P);
  return K | PK << 4 | PN << 8;
}

} // namespace

bool DTransSafetyInstVisitor::mayHaveDistinctCompatibleCType(DTransType *T) {
  TypeInfo *TI = Info.getTypeInfo(T);
  if (!TI)
    return true;
  if (TI->getCRuleTypeKind() != TypeInfo::CRT_Unknown)
    return TI->getCRuleTypeKind() == TypeInfo::CRT_Yes;
  auto Answer = [&](bool Yes) {
    TI->setCRuleTypeKind(Yes ? TypeInfo::CRT_Yes : TypeInfo::CRT_No);
    return Yes;
  };
  auto Twin = [&](DTransType *Other) {
    return Other && Other != T && typesMayBeCRuleCompatible(T, Other, false);
  };
  const std::optional<uint64_t> Shape = cRuleShape(T);
  if (!DTransCRuleTwinIndex || !Shape) {
    for (auto &Entry : Info.typeInfos())
      if (Twin(Entry.second->getDTransType()))
        return Answer(true);
    return Answer(false);
  }
  // The types made since the last query join the index.
  const auto &All = Info.typeInfos();
  for (auto It = All.begin() + CRuleIndexed, E = All.end(); It != E; ++It, ++CRuleIndexed) {
    DTransType *Other = It->second->getDTransType();
    if (!Other)
      continue;
    if (std::optional<uint64_t> S = cRuleShape(Other))
      CRuleShapes[*S].push_back(Other);
    else
      CRuleAnyPointers.push_back(Other);
  }
  if (auto It = CRuleShapes.find(*Shape); It != CRuleShapes.end())
    for (DTransType *Other : It->second)
      if (Twin(Other))
        return Answer(true);
  if (T->isPointerTy())
    for (DTransType *Other : CRuleAnyPointers)
      if (Twin(Other))
        return Answer(true);
  return Answer(false);
}

// Whether an indirect call must be assumed to reach a function of any type:
// it may reach an external function whose parameters the analysis cannot
// see unless no such function has a C-compatible signature.
bool DTransSafetyInstVisitor::callMayReachAnyType(CallBase &Call, DTransFunctionType *CallFT) {
  if (Info.hasFortranCode() || !dtrans::DTransUseCRuleCompat)
    return true;
  if (isa<Function>(Call.getCalledOperand()))
    return false;
  if (!CallFT || CallFT->getNumArgs() != Call.arg_size())
    return true;
  isExternalAddressTakenFunction(nullptr);
  for (const Function *G : ExternalAddressTaken) {
    const size_t N = G->arg_size();
    if (N != Call.arg_size() && !(G->isVarArg() && N <= Call.arg_size()))
      continue;
    DTransFunctionType *GFT = nullptr;
    if (ValueTypeInfo *GR = recordOf(G))
      GFT = dyn_cast_if_present<DTransFunctionType>(
          pointeeOf(dominantTypeOf(*GR, VAT::VAT_Declared)));
    if (!GFT)
      return true;
    bool All = true;
    for (unsigned I = 0, E = std::min<unsigned>(GFT->getNumArgs(), CallFT->getNumArgs());
         I != E && All; ++I)
      All = typesMayBeCRuleCompatible(CallFT->getArgType(I), GFT->getArgType(I), false);
    if (All)
      return true;
  }
  return false;
}

void DTransSafetyInstVisitor::markFieldAddressTakenOn(DTransType *Agg, uint64_t Field,
                                                      SafetyData C, const Value *V) {
  setBaseTypeInfoSafetyData(Agg, C, V);
  if (auto *SI = dyn_cast_if_present<StructInfo>(typeInfoOf(Agg)))
    if (Field < SI->getNumFields())
      SI->getField(Field).setAddressTaken();
}

void DTransSafetyInstVisitor::markFieldAddressTaken(const ValueTypeInfo *R, SafetyData C,
                                                    const Value *V) {
  if (!R)
    return;
  // Setting a condition creates and changes type infos, never a record:
  // the record's set holds still while it is walked.
  for (const auto &[Agg, Loc] : pointeesOf(*R)) {
    if (isa_and_present<StructInfo>(typeInfoOf(Agg))) {
      // Marking the field sets the condition on the structure first; a
      // second setting at once would walk the same types again and find
      // each already set.
      if (Loc.Kind == PLK::PLK_Field)
        markFieldAddressTakenOn(Agg, Loc.IndexOrOffset, C, V);
      else
        setBaseTypeInfoSafetyData(Agg, C, V);
      continue;
    }
    // An element of an array: whichever element it is, the structure that
    // holds the array has handed out the address of that field.
    for (const auto &[Outer, Index] : Loc.Path)
      if (isa_and_present<StructInfo>(typeInfoOf(Outer))) {
        markFieldAddressTakenOn(Outer, Index, C, V);
        break;
      }
  }
}

// A library function given a structure as a character string reads and may
// write the characters that lead the structure: the first field at each
// level of nesting.
void DTransSafetyInstVisitor::markLeadingCharactersAccessed(DTransType *D, Instruction &I) {
  SmallPtrSet<DTransType *, 4> Seen;
  DTransType *T = stripArrays(pointeeOf(D));
  while (auto *ST = dyn_cast_if_present<DTransStructType>(T)) {
    auto *SI = dyn_cast_if_present<StructInfo>(Info.getTypeInfo(ST));
    if (!Seen.insert(ST).second || !SI || SI->getNumFields() == 0)
      return;
    FieldInfo &F = SI->getField(0);
    F.setRead(I);
    F.setWritten(I);
    F.setValueSetIncomplete();
    F.disableArrayConstantEntries();
    SI->updateSingleAllocFuncToBottom(0);
    T = stripArrays(F.getDTransType());
  }
}

void DTransSafetyInstVisitor::analyzeCallbacks(CallBase &Call, Function *Broker,
                                               SmallPtrSetImpl<const Value *> &Special) {
  if (!Broker || !Broker->hasMetadata(LLVMContext::MD_callback))
    return;
  SmallVector<const Use *, 2> Uses;
  AbstractCallSite::getCallbackUses(Call, Uses);
  for (const Use *U : Uses) {
    AbstractCallSite ACS(U);
    if (!ACS || !ACS.isCallbackCall())
      continue;
    // An encoding that names an operand the call does not have is ignored:
    // the broker's arguments are then treated as passed to the broker.
    bool Valid = true;
    for (unsigned I = 0, E = ACS.getNumArgOperands(); I != E && Valid; ++I)
      Valid = ACS.getCallArgOperandNo(I) < static_cast<int>(Call.arg_size());
    if (!Valid)
      continue;
    Special.insert(U->get());
    Function *Target = ACS.getCalledFunction();
    for (unsigned I = 0, E = ACS.getNumArgOperands(); I != E; ++I) {
      const int No = ACS.getCallArgOperandNo(I);
      if (No < 0)
        continue;
      Special.insert(Call.getArgOperand(No));
      ValueTypeInfo *AR = recordOf(&Call, No);
      if (!AR)
        continue;
      markUnusableIfUnhandled(AR, Call.getArgOperand(No));
      if (!Target || Target->isDeclaration() || I >= Target->arg_size()) {
        setOnAliases(AR, UnhandledUse);
        continue;
      }
      ValueTypeInfo *PR = recordOf(Target->getArg(I));
      DTransType *DA = dominantTypeOf(*AR, VAT::VAT_Usage);
      if (!PR) {
        setOnAliases(AR, UnhandledUse);
        if (!DA)
          setOnAliases(AR, MismatchedArgument);
        continue;
      }
      DTransType *DP = dominantTypeOf(*PR, VAT::VAT_Usage);
      if (!DP || DA != DP) {
        setOnAliases(AR, MismatchedArgument);
        setOnAliases(PR, MismatchedArgument);
      }
    }
  }
}

void DTransSafetyInstVisitor::analyzeCall(CallBase &Call) {
  const TargetLibraryInfo &TLI = callerTLI(Call);
  SmallPtrSet<const Value *, 8> Special;
  // The walk holds the call's record, which carries its kinds.
  const auto [AK, FK] = PTA.getCallKinds(&Call, currentRecordOr(&Call));
  const bool Allocation = AK != dtrans::NotAllocation;
  if (Allocation) {
    analyzeAllocationCall(Call, AK, TLI);
    auto [SizeArg, CountArg] = allocSizeArgs(Call, AK, TLI);
    dtrans::collectSpecialAllocArgs(AK, &Call, SizeArg, CountArg, Special);
  }
  if (FK != dtrans::NotFree) {
    analyzeFreeCall(Call, FK, TLI);
    dtrans::collectSpecialFreeArgs(FK, &Call, Special, TLI);
  }
  // The called operand is read once: most calls name their function.
  Value *const Called = Call.getCalledOperand();
  Function *const Direct = dyn_cast<Function>(Called);
  const bool Dummy = isDummyCall(Call, Called, Direct, TLI);
  if (Dummy)
    for (const Value *A : Call.args())
      Special.insert(A);

  Function *Callee = Direct ? Direct : calledFunctionOf(Call);
  static constexpr CalleeFacts NoCallee{};
  const CalleeFacts &Facts = Callee ? calleeFacts(*Callee, TLI) : NoCallee;
  const bool LocallyDefined = Facts.LocallyDefined;
  // CallBase::isIndirectCall, without a call out of line.
  const bool Indirect = !isa<Constant>(Called) && !isa<InlineAsm>(Called);
  const bool Library = Facts.Library.has_value();
  const LibFunc LF = Library ? *Facts.Library : NotLibFunc;
  const bool External = !LocallyDefined || Library;
  const bool Invoke = isa<InvokeInst>(Call);

  if (!Call.getType()->isVoidTy()) {
    ValueTypeInfo *RR = currentRecordOr(&Call);
    markUnusableIfUnhandled(RR, &Call);
    if (mayBeAggregatePointer(RR)) {
      if (Invoke)
        setOnAliases(RR, CppNewDeleteOrInvoke);
      if (!Dummy && !Allocation && dominantTypeOf(*RR, VAT::VAT_Declared) == I8Ptr)
        setOnAliases(RR, BadCasting);
      if (External && !Allocation)
        setOnAliases(RR, LibraryFunctionUse);
    }
  }

  // The argument count needs the call's bundles: it is read once.
  const unsigned NumArgs = Call.arg_size();
  // The attachments are read once, for the devirtualised-call mark and an
  // indirect call's type node.
  bool Devirtualized = false;
  const MDNode *TypeNode = nullptr;
  if (Call.hasMetadataOtherThanDebugLoc()) {
    SmallVector<std::pair<unsigned, MDNode *>, 4> Attached;
    Call.getAllMetadataOtherThanDebugLoc(Attached);
    for (const auto &[Kind, Node] : Attached) {
      Devirtualized |= Kind == DevirtCallKind;
      if (Kind == TypeMDKind)
        TypeNode = Node;
    }
  }
  if (Devirtualized && NumArgs != 0)
    Special.insert(Call.getArgOperand(0));
  bool AllSpecial = Special.empty() ? NumArgs == 0 : true;
  for (unsigned I = 0; I != NumArgs && AllSpecial; ++I)
    AllSpecial = Special.count(Call.getArgOperand(I)) != 0;
  if (AllSpecial)
    return;

  // A callee reached through a cast of another function type passes its
  // arguments to parameters the metadata does not describe.
  DTransFunctionType *FT = nullptr;
  if (Callee) {
    if (Callee->getFunctionType() == Call.getFunctionType())
      FT = Facts.Declared;
  } else {
    FT = indirectCallType(Call, TypeNode);
  }

  if (Facts.Callbacks)
    analyzeCallbacks(Call, Callee, Special);

  std::optional<bool> ReachesAnyType;
  for (unsigned I = 0; I != NumArgs; ++I) {
    Value *Arg = Call.getArgOperand(I);
    // An argument is an operand of the same number.
    ValueTypeInfo *R = recordOfOperand(&Call, I, Arg);
    if (!Special.empty() && Special.count(Arg)) {
      markUnusableIfUnhandled(R, Arg);
      continue;
    }
    if (!R)
      continue;
    if (isUnhandledRecord(R)) {
      Info.setUnhandledPtrSeen(Arg);
      setOnAliases(R, UnhandledUse);
    }
    if (!pointeesOf(*R).empty())
      markFieldAddressTaken(R, FieldAddressPassed, &Call);
    if (!FT) {
      setOnAliases(R, UnhandledUse);
      continue;
    }
    const bool InParams = I < FT->getNumArgs();
    DTransType *P = InParams ? FT->getArgType(I) : nullptr;
    if (InParams && !P) {
      setOnAliases(R, UnhandledUse);
      continue;
    }
    if (!mayBeAggregatePointer(R))
      continue;
    if (Invoke)
      setOnAliases(R, CppNewDeleteOrInvoke);
    DTransType *D = dominantUsageOf(*R);

    if (External) {
      if (!D)
        setOnAliases(R, BadCasting);
      if (Indirect) {
        if (!ReachesAnyType)
          ReachesAnyType = callMayReachAnyType(Call, FT);
        for (DTransType *T : aliasesOf(*R))
          if (*ReachesAnyType || mayHaveDistinctCompatibleCType(T))
            setBaseTypeInfoSafetyData(T, GenericPointerEscape, &Call);
        continue;
      }
      if (Library) {
        DTransType *Expected = InParams ? P : (isCharacterVarArgLibFunc(LF) ? I8Ptr : nullptr);
        if (Expected == I8Ptr && D && PTA.isElementZeroAccess(D, Expected)) {
          markLeadingCharactersAccessed(D, Call);
          continue;
        }
        if (InParams && isTypeOfInterest(P))
          setOnAliases(R, LibraryFunctionUse);
      }
      setOnAliases(R, GenericPointerEscape);
      continue;
    }

    // A locally defined function: its body shows how the parameter is used.
    if (!InParams) {
      setOnAliases(R, UnhandledUse);
      continue;
    }
    Argument *Param = I < Callee->arg_size() ? Callee->getArg(I) : nullptr;
    if (!Param) {
      setOnAliases(R, UnhandledUse);
      continue;
    }
    if (Param->use_empty())
      continue;
    if (Param->getType() == IntPtrTy) {
      setOnAliases(R, GenericPointerEscape);
      continue;
    }
    if (P == I8Ptr) {
      ValueTypeInfo *PR = recordOf(Param);
      DTransType *DP = PR ? dominantTypeOf(*PR, VAT::VAT_Usage) : nullptr;
      if (!D || D != DP) {
        setOnAliases(R, MismatchedArgument);
        setOnAliases(PR, MismatchedArgument);
      }
      continue;
    }
    if (!D)
      setOnAliases(R, getEnclosingParentDeclType(R) ? BadCastingRelatedTypes : BadCasting);
  }
}

//===- Allocation and deallocation calls ----------------------------------===//

std::pair<unsigned, unsigned>
DTransSafetyInstVisitor::allocSizeArgs(const CallBase &Call, AllocKind K,
                                       const TargetLibraryInfo &TLI) const {
  return LastAllocSizeArgs.get({&Call, K, &TLI}, [&] {
    const AllocSizeArgsKey Key{dtrans::getCalledFunction(Call),
                               Call.getAttributes().getRawPointer(), &TLI,
                               static_cast<unsigned>(K)};
    return RecentAllocSizeArgsByCallee.get(Key, [&] {
      auto [It, New] = AllocSizeArgsByCallee.try_emplace(Key);
      if (New) {
        unsigned SizeArg = dtrans::NoArgument, CountArg = dtrans::NoArgument;
        dtrans::getAllocSizeArgs(K, &Call, SizeArg, CountArg, TLI);
        It->second = {SizeArg, CountArg};
      }
      return It->second;
    });
  });
}

uint64_t DTransSafetyInstVisitor::accessWeight(const Instruction &I) const {
  if (!BFI)
    return 1;
  return BFI->getBlockFreq(I.getParent()).getFrequency();
}

std::optional<uint64_t> DTransSafetyInstVisitor::elementSize(DTransType *T) const {
  if (!T)
    return std::nullopt;
  auto [It, New] = ElementSizes.try_emplace(T);
  if (!New)
    return It->second;
  Type *IR = T->getLLVMType();
  if (!IR || !IR->isSized())
    return std::nullopt;
  TypeSize Size = DL.getTypeAllocSize(IR);
  if (!Size.isScalable())
    It->second = Size.getFixedValue();
  return It->second;
}

void DTransSafetyInstVisitor::populateCallInfo(ValueTypeInfo &R, CallInfo *CI) {
  CI->setAnalyzed(true);
  if (!mayBeAggregatePointer(&R))
    return;
  CI->setAliasesToAggregateType(true);
  for (DTransType *A : aliasesOf(R))
    if (DTransType *P = pointeeOf(A); P && isTypeOfInterest(P))
      CI->elementTypes().push_back(AbstractType(P));
}

void DTransSafetyInstVisitor::markAllFieldsWritten(TypeInfo *Root, Instruction &I,
                                                   FieldWriteType W) {
  const std::tuple<const Function *, TypeInfo *, unsigned> Key{I.getFunction(), Root,
                                                               unsigned(W)};
  WrittenFields &Known = *RecentWholeWrites.get(Key, [&] {
    auto [It, New] = WholeWrites.try_emplace(Key);
    // A new entry may have moved the others.
    if (New)
      RecentWholeWrites.clear();
    return &It->second;
  });
  const size_t TypeInfoCount = Info.typeInfos().size();
  if (Known.TypeInfoCount == TypeInfoCount) {
    const uint64_t Weight = accessWeight(I);
    for (FieldInfo *F : Known.Fields)
      F->addFrequency(Weight);
    return;
  }
  Known.TypeInfoCount = TypeInfoCount;
  Known.Fields.clear();
  // A work list: structures nest deeply. Each structure is marked once,
  // also when metadata that does not fit the IR would make it hold itself.
  SmallVector<TypeInfo *, 8> Work{Root};
  SmallPtrSet<StructInfo *, 8> Seen;
  while (!Work.empty()) {
    TypeInfo *TI = Work.pop_back_val();
    while (auto *AI = dyn_cast_if_present<ArrayInfo>(TI))
      TI = AI->getElementInfo();
    auto *SI = dyn_cast_if_present<StructInfo>(TI);
    if (!SI || !Seen.insert(SI).second)
      continue;
    for (unsigned N = 0, E = SI->getNumFields(); N != E; ++N) {
      FieldInfo &F = SI->getField(N);
      Known.Fields.push_back(&F);
      F.setWritten(I);
      F.addFrequency(accessWeight(I));
      switch (W) {
      case FWT_ZeroValue:
        if (Type *FT = F.getType().getLLVMType(); FT && FT->isFirstClassType()) {
          Constant *&Null = NullValues[FT];
          if (!Null)
            Null = Constant::getNullValue(FT);
          F.processNewSingleValue(Null);
        } else {
          F.setValueSetIncomplete();
        }
        break;
      case FWT_UnknownValue:
        SI->updateSingleAllocFuncToBottom(N);
        F.setValueSetIncomplete();
        break;
      case FWT_CopiedValue:
        SI->updateSingleAllocFuncToBottom(N);
        break;
      }
      if (DTransType *FT = F.getDTransType())
        if (FT->isStructTy() || FT->isArrayTy())
          Work.push_back(typeInfoOf(FT));
    }
  }
}

void DTransSafetyInstVisitor::analyzeAllocationCall(CallBase &Call, AllocKind K,
                                                    const TargetLibraryInfo &TLI) {
  ValueTypeInfo *R = currentRecordOr(&Call);
  markUnusableIfUnhandled(R, &Call);
  if (K == dtrans::Calloc && mayBeAggregatePointer(R)) {
    for (DTransType *A : aliasesOf(*R))
      if (DTransType *P = pointeeOf(A))
        markAllFieldsWritten(typeInfoOf(P), Call, FWT_ZeroValue);
  }
  CallInfo *CI = Info.getCallInfoManager().createAllocCallInfo(&Call, K);
  if (!R)
    return;
  populateCallInfo(*R, CI);
  if (!mayBeAggregatePointer(R))
    return;
  if (K == dtrans::NewLike)
    setOnAliases(R, CppNewDeleteOrInvoke);
  DTransType *T = dominantUsageOf(*R);
  if (!T) {
    setOnAliases(R, sizeOfAllocSiteIsLegalForRelatedTypes(Call, K, TLI) ? BadCastingRelatedTypes
                                                                          : BadCasting);
    return;
  }
  if (T->isStructTy() || T->isArrayTy())
    if (auto Zero = PtrTypeAnalyzer::getElementZeroType(T))
      T = Zero->second;
  if (!T->isPointerTy()) {
    setOnAliasesAndPointees(R, UnhandledUse);
    return;
  }
  // isValidAllocationSize works out the pointee's size itself.
  if (isValidAllocationSize(Call, K, T, TLI))
    return;
  setBaseTypeInfoSafetyData(T, AllocSizeMismatch, &Call);
}

void DTransSafetyInstVisitor::analyzeFreeCall(CallBase &Call, FreeKind K,
                                              const TargetLibraryInfo &TLI) {
  CallInfo *CI = Info.getCallInfoManager().createFreeCallInfo(&Call, K);
  unsigned PtrArg = dtrans::NoArgument;
  dtrans::getFreePtrArg(K, &Call, PtrArg, TLI);
  ValueTypeInfo *R = PtrArg < Call.arg_size() ? recordOf(&Call, PtrArg) : nullptr;
  if (!R || aliasesOf(*R).empty())
    return;
  markUnusableIfUnhandled(R, Call.getArgOperand(PtrArg));
  if (K == dtrans::Delete)
    setOnAliases(R, CppNewDeleteOrInvoke);
  populateCallInfo(*R, CI);
}

bool DTransSafetyInstVisitor::isValidAllocationSize(CallBase &Call, AllocKind K, DTransType *T,
                                                    const TargetLibraryInfo &TLI) {
  DTransType *E = pointeeOf(T);
  if (!E)
    return false;
  if (E->isPointerTy())
    return true;
  std::optional<uint64_t> S = elementSize(E);
  if (!S)
    return false;
  auto [SizeArg, CountArg] = allocSizeArgs(Call, K, TLI);
  Value *Size = SizeArg < Call.arg_size() ? Call.getArgOperand(SizeArg) : nullptr;
  Value *Count = CountArg < Call.arg_size() ? Call.getArgOperand(CountArg) : nullptr;
  if (!Size)
    return false;
  if (dtrans::isValueMultipleOfSize(Size, *S) || dtrans::isValueMultipleOfSize(Count, *S))
    return true;
  if (auto *AT = dyn_cast<DTransArrayType>(E); AT && Count) {
    const uint64_t N = AT->getNumElements();
    if (std::optional<uint64_t> S1 = elementSize(AT->getElementType())) {
      if ((dtrans::isValueMultipleOfSize(Size, *S1) && dtrans::isValueMultipleOfSize(Count, N)) ||
          (dtrans::isValueMultipleOfSize(Count, *S1) && dtrans::isValueMultipleOfSize(Size, N)))
        return true;
    }
  }
  if (dtrans::isValueConstant(Size))
    return false;
  TypeInfo *ETI = Info.getTypeInfo(E);
  const bool ZeroSizedAtEnd = ETI && ETI->testSafetyData(ZeroSizedArrayAtEnd);
  if (dtrans::traceNonConstantValue(Size, *S, ZeroSizedAtEnd)) {
    setBaseTypeInfoSafetyData(E, AllocSizeNotMultiple, &Call);
    return true;
  }
  return subForAllocIsGuarded(Call, K, *S, TLI);
}

bool DTransSafetyInstVisitor::isValidDivision(const BinaryOperator *Div, const Value *Dividend,
                                              uint64_t S) const {
  if (!Div || (Div->getOpcode() != Instruction::UDiv && Div->getOpcode() != Instruction::SDiv))
    return false;
  return Div->isExact() && Div->getOperand(0) == Dividend &&
         dtrans::isValueMultipleOfSize(Div->getOperand(1), S);
}

bool DTransSafetyInstVisitor::subForAllocIsGuarded(CallBase &Call, AllocKind K, uint64_t S,
                                                   const TargetLibraryInfo &TLI) const {
  if (S == 0)
    return false;
  const unsigned SizeArg = allocSizeArgs(Call, K, TLI).first;
  auto *Sub = SizeArg < Call.arg_size() ? dyn_cast<BinaryOperator>(Call.getArgOperand(SizeArg))
                                         : nullptr;
  if (!Sub || Sub->getOpcode() != Instruction::Sub)
    return false;
  bool Proved = false;
  for (const User *U : Sub->users()) {
    if (U == &Call)
      continue;
    auto *Div = dyn_cast<BinaryOperator>(U);
    if (Proved || !isValidDivision(Div, Sub, S))
      return false;
    bool ZeroTest = false, BoundTest = false;
    for (const User *DU : Div->users()) {
      auto *Cmp = dyn_cast<ICmpInst>(DU);
      if (!Cmp)
        continue;
      const bool DivFirst = Cmp->getOperand(0) == Div;
      auto *C = dyn_cast<ConstantInt>(Cmp->getOperand(DivFirst ? 1 : 0));
      if (!C || C->isNegative())
        return false;
      if (C->isZero())
        ZeroTest = Cmp->getPredicate() == ICmpInst::ICMP_EQ;
      else
        BoundTest = (Cmp->getPredicate() == ICmpInst::ICMP_ULT && DivFirst) ||
                    (Cmp->getPredicate() == ICmpInst::ICMP_UGT && !DivFirst);
    }
    Proved = ZeroTest && BoundTest;
  }
  return Proved;
}

DTransType *DTransSafetyInstVisitor::getPossibleDominantTypeFromVal(Value *V, uint64_t S) {
  auto *Sel = dyn_cast<SelectInst>(V);
  if (!Sel)
    return nullptr;
  const bool TrueConst = isa<ConstantInt>(Sel->getTrueValue());
  const bool FalseConst = isa<ConstantInt>(Sel->getFalseValue());
  if (TrueConst == FalseConst)
    return nullptr;
  auto *Add = dyn_cast<BinaryOperator>(TrueConst ? Sel->getFalseValue() : Sel->getTrueValue());
  if (!Add || Add->getOpcode() != Instruction::Add)
    return nullptr;
  BinaryOperator *Div = nullptr;
  for (Value *Op : Add->operands())
    if (auto *B = dyn_cast<BinaryOperator>(Op); B && isValidDivision(B, B->getOperand(0), S)) {
      if (Div)
        return nullptr;
      Div = B;
    }
  auto *Sub = Div ? dyn_cast<BinaryOperator>(Div->getOperand(0)) : nullptr;
  if (!Sub || Sub->getOpcode() != Instruction::Sub)
    return nullptr;
  ValueTypeInfo *A = recordOf(Sub->getOperand(0));
  ValueTypeInfo *B = recordOf(Sub->getOperand(1));
  if (!A || !B)
    return nullptr;
  DTransType *DA = dominantUsageOf(*A);
  if (!DA || DA != dominantUsageOf(*B) || !DA->isPointerTy())
    return nullptr;
  return DA;
}

bool DTransSafetyInstVisitor::sizeOfAllocSiteIsLegalForRelatedTypes(CallBase &Call, AllocKind K,
                                                                     const TargetLibraryInfo &TLI) {
  const unsigned SizeArg = allocSizeArgs(Call, K, TLI).first;
  Value *Size = SizeArg < Call.arg_size() ? Call.getArgOperand(SizeArg) : nullptr;
  ValueTypeInfo *R = currentRecordOr(&Call);
  if (!Size || !R || !R->isCompletelyAnalyzed() || dominantUsageOf(*R))
    return false;
  DTransType *Candidate = nullptr;
  uint64_t Constant = 0;
  if (dtrans::isValueConstant(Size, &Constant)) {
    DTransType *Parent = getEnclosingParentDeclType(R);
    auto *S = dyn_cast_if_present<DTransStructType>(pointeeOf(Parent));
    std::optional<uint64_t> SS = S ? elementSize(S) : std::nullopt;
    if (!SS || *SS != Constant)
      return false;
    Candidate = Parent;
  } else if (auto *BO = dyn_cast<BinaryOperator>(Size)) {
    Value *L = BO->getOperand(0), *Rt = BO->getOperand(1);
    uint64_t CL = 0, CR = 0;
    const bool LC = dtrans::isValueConstant(L, &CL), RC = dtrans::isValueConstant(Rt, &CR);
    DTransType *T = nullptr;
    std::optional<uint64_t> Remembered;
    if (LC && RC)
      return false;
    if (LC || RC) {
      Value *X = LC ? Rt : L;
      Remembered = LC ? CL : CR;
      ValueTypeInfo *XR = recordOf(X);
      T = XR ? dominantUsageOf(*XR) : nullptr;
      if (!T)
        T = getPossibleDominantTypeFromVal(X, *Remembered);
    } else {
      ValueTypeInfo *A = recordOf(L), *B = recordOf(Rt);
      if (!A || !B)
        return false;
      T = dominantUsageOf(*A);
      if (T != dominantUsageOf(*B))
        return false;
    }
    if (!T || !T->isPointerTy())
      return false;
    auto *S = dyn_cast<DTransStructType>(T->getPointerElementType());
    std::optional<uint64_t> Z = S ? elementSize(S) : std::nullopt;
    if (!Z)
      return false;
    bool Legal = false;
    if (BO->getOpcode() == Instruction::Sub)
      Legal = subForAllocIsGuarded(Call, K, *Z, TLI);
    else if (BO->getOpcode() == Instruction::Mul && Remembered)
      Legal = *Remembered == *Z;
    if (!Legal)
      return false;
    Candidate = T;
  } else {
    return false;
  }
  const auto &Decl = R->getTypeAliases(VAT::VAT_Declared);
  const auto &Use = aliasesOf(*R);
  if (!is_contained(Decl, Candidate) || !is_contained(Use, Candidate))
    return false;
  return allAliasesAreZeroElement(Candidate, Decl) && allAliasesAreZeroElement(Candidate, Use);
}

//===- Arithmetic on pointer values ---------------------------------------===//

void DTransSafetyInstVisitor::visitBinaryOperator(BinaryOperator &I) {
  switch (I.getOpcode()) {
  case Instruction::Sub:
    analyzePointerDifference(I);
    return;
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
    analyzeBitTest(I);
    return;
  default:
    arithmeticOnPointers(I);
    return;
  }
}

void DTransSafetyInstVisitor::arithmeticOnPointers(BinaryOperator &I) {
  for (Value *Op : I.operands()) {
    ValueTypeInfo *R = recordOf(Op);
    markUnusableIfUnhandled(R, Op);
    if (hasPointerInfo(R))
      setOnAliasesAndPointees(R, UnhandledUse);
  }
}

void DTransSafetyInstVisitor::analyzePointerDifference(BinaryOperator &I) {
  Value *const Op0 = I.getOperand(0), *const Op1 = I.getOperand(1);
  ValueTypeInfo *L = recordOfOperand(&I, 0, Op0);
  ValueTypeInfo *R = recordOfOperand(&I, 1, Op1);
  markUnusableIfUnhandled(L, Op0);
  markUnusableIfUnhandled(R, Op1);
  if (!hasPointerInfo(L)) {
    if (!hasPointerInfo(R))
      return;
    if (!L) {
      setOnAliasesAndPointees(R, UnsafePointerArithmetic);
      return;
    }
  } else if (!R) {
    // (L - C) - Q: a difference of L and Q taken in two steps.
    DTransType *DL0 = dominantUsageOf(*L);
    auto *Next = I.hasOneUse() ? dyn_cast<BinaryOperator>(*I.user_begin()) : nullptr;
    if (isa<ConstantInt>(I.getOperand(1)) && Next && Next->getOpcode() == Instruction::Sub &&
        Next->getOperand(0) == &I && DL0 && DL0->isPointerTy() &&
        DL0->getPointerElementType()->isPointerTy())
      R = recordOf(Next, 1);
    if (!R) {
      setOnAliasesAndPointees(L, UnsafePointerArithmetic);
      return;
    }
  }
  if ((L && !pointeesOf(*L).empty()) || (R && !pointeesOf(*R).empty())) {
    setOnPointees(L, UnsafePointerArithmetic);
    setOnPointees(R, UnsafePointerArithmetic);
    return;
  }
  const bool AggL = mayBeAggregatePointer(L), AggR = mayBeAggregatePointer(R);
  if (AggL != AggR) {
    setOnAliases(L, UnsafePointerArithmetic);
    setOnAliases(R, UnsafePointerArithmetic);
    return;
  }
  if (!AggL)
    return;
  DTransType *D1 = dominantUsageOf(*L);
  DTransType *D2 = dominantUsageOf(*R);
  if (!D1 || D1 != D2) {
    setOnAliases(L, UnsafePointerArithmetic);
    setOnAliases(R, UnsafePointerArithmetic);
    return;
  }
  if (!D1->isPointerTy()) {
    setOnAliases(L, UnhandledUse);
    return;
  }
  DTransType *Elem = D1->getPointerElementType();
  if (Elem->isPointerTy())
    return;
  std::optional<uint64_t> S = elementSize(Elem);
  const bool OnlyCounted = S && all_of(I.users(), [&](User *U) {
    if (auto *Div = dyn_cast<BinaryOperator>(U))
      return (Div->getOpcode() == Instruction::UDiv || Div->getOpcode() == Instruction::SDiv) &&
             Div->getOperand(0) == &I && dtrans::isValueMultipleOfSize(Div->getOperand(1), *S);
    auto *Call = dyn_cast<CallBase>(U);
    return Call && PTA.getAllocationCallKind(Call) == dtrans::NewLike;
  });
  if (OnlyCounted) {
    Info.addPtrSubMapping(&I, Elem);
    return;
  }
  setOnAliases(L, UnsafePointerArithmetic);
  setOnAliases(R, UnsafePointerArithmetic);
}

void DTransSafetyInstVisitor::analyzeBitTest(BinaryOperator &I) {
  ValueTypeInfo *A = recordOf(I.getOperand(0));
  ValueTypeInfo *B = recordOf(I.getOperand(1));
  if (!hasPointerInfo(A) && !hasPointerInfo(B))
    return;
  auto InstAndConstant = [](const User *U) {
    return (isa<Instruction>(U->getOperand(0)) && isa<ConstantInt>(U->getOperand(1))) ||
           (isa<ConstantInt>(U->getOperand(0)) && isa<Instruction>(U->getOperand(1)));
  };
  ValueTypeInfo *WithInfo = hasPointerInfo(A) ? A : B;
  if (!InstAndConstant(&I) || !pointeesOf(*WithInfo).empty() || isUnhandledRecord(WithInfo)) {
    arithmeticOnPointers(I);
    return;
  }
  // Every value computed from the bits may only be masked further or
  // compared with constants.
  SmallVector<const Instruction *, 8> Work{&I};
  SmallPtrSet<const Instruction *, 8> Seen{&I};
  while (!Work.empty()) {
    const Instruction *V = Work.pop_back_val();
    const unsigned Op = V->getOpcode();
    if ((Op != Instruction::And && Op != Instruction::Or && Op != Instruction::Xor) ||
        !InstAndConstant(V)) {
      arithmeticOnPointers(I);
      return;
    }
    for (const User *U : V->users()) {
      if (auto *Cmp = dyn_cast<ICmpInst>(U)) {
        if (!InstAndConstant(Cmp)) {
          arithmeticOnPointers(I);
          return;
        }
        continue;
      }
      auto *BO = dyn_cast<BinaryOperator>(U);
      if (!BO) {
        arithmeticOnPointers(I);
        return;
      }
      if (Seen.insert(BO).second)
        Work.push_back(BO);
    }
  }
}

//===- Loads and stores ---------------------------------------------------===//

DTransType *DTransSafetyInstVisitor::getLoadStoreValueType(const Value *V, ValueTypeInfo *R,
                                                          VAT Kind) {
  if (hasPointerInfo(R)) {
    if (Kind == VAT::VAT_Usage)
      return dominantTypeOf(*R, VAT::VAT_Usage);
    if (!R->getTypeAliases(VAT::VAT_Declared).empty())
      return dominantTypeOf(*R, VAT::VAT_Declared);
    return aliasesOf(*R).size() == 1 ? *aliasesOf(*R).begin() : nullptr;
  }
  return simpleTypeOf(V->getType());
}

/// A pointer to a pointer.
bool isPtrToPtrType(const DTransType *T) {
  return T && T->isPointerTy() && T->getPointerElementType() &&
         T->getPointerElementType()->isPointerTy();
}

/// A pointer to a structure or an array.
bool isPtrToAggregate(const DTransType *T) {
  DTransType *P = T && T->isPointerTy() ? T->getPointerElementType() : nullptr;
  return P && (P->isStructTy() || P->isArrayTy());
}

bool hasPtrToAggregateAlias(const ValueTypeInfo *R) {
  return R && R->getNumPtrToAggregateAliases(VAT::VAT_Usage) != 0;
}

void DTransSafetyInstVisitor::visitLoadInst(LoadInst &L) {
  Value *P = L.getPointerOperand();
  // The table holds no constant datum: a pointer whose record is kept is
  // none, and the pointer itself, made long before and seldom in cache, is
  // read only when its record is not kept.
  ValueTypeInfo **Kept = WalkRecords.find(P);
  if (!Kept && isa<ConstantData>(P))
    return;
  ValueTypeInfo *PI = Kept ? *Kept : recordOfAsked(P);
  ValueTypeInfo *LI = currentRecordOr(&L);
  if (!PI) {
    Info.setUnhandledPtrSeen(P);
    setOnAliasesAndPointees(LI, UnhandledUse);
    return;
  }
  if (isUnhandledRecord(PI) || isUnhandledRecord(LI)) {
    Info.setUnhandledPtrSeen(isUnhandledRecord(PI) ? P : &L);
    setOnAliasesAndPointees(PI, UnhandledUse);
    setOnAliasesAndPointees(LI, UnhandledUse);
    return;
  }
  if (!pointeesOf(*PI).empty()) {
    analyzeElementLoadOrStore<false>(L, *PI, LI);
    return;
  }
  if (!mayBeAggregatePointer(PI) && !mayBeAggregatePointer(LI))
    return;
  // The record's set, read in place: nothing in the walk changes a record.
  const ValueTypeInfo::TypeAliasSet &PAliases = aliasesOf(*PI);
  if (L.isVolatile())
    for (DTransType *T : PAliases)
      if (!isPtrToPtrType(T))
        setBaseTypeInfoSafetyData(T, VolatileAccess, &L);
  DTransType *VT = getLoadStoreValueType(&L, LI, VAT::VAT_Usage);
  auto BadCastBoth = [&] {
    setOnAliases(PI, BadCasting);
    setOnAliases(LI, BadCasting);
  };
  if (!VT) {
    BadCastBoth();
    return;
  }
  DTransType *D = dominantUsageOf(*PI);
  bool ReadAll = false;
  bool Mismatch = false;
  if (PI->getNumPtrToAggregateAliases(VAT::VAT_Usage) != 0) {
    if (VT->isStructTy()) {
      setBaseTypeInfoSafetyData(VT, WholeStructureAccess, &L);
      if (!D)
        return;
      ReadAll = true;
    } else if (!D || !PTA.isPointeeElementZeroAccess(pointeeOf(D), VT)) {
      BadCastBoth();
      Mismatch = true;
    }
  } else if (!mayBeAggregatePointer(PI)) {
    BadCastBoth();
    Mismatch = true;
  } else {
    const bool Accepted =
        D && D->isPointerTy() && (pointeeOf(D) == VT || PI->isPartialPointerUse()) &&
        (PI->getNumAggregateAliases(VAT::VAT_Usage) <= 1 || !hasIncompatibleAggregateDecl(D, PI));
    if (!Accepted || (!PI->isPartialPointerUse() && !mayBeAggregatePointer(LI))) {
      BadCastBoth();
      Mismatch = true;
    }
  }
  if (Mismatch) {
    const uint64_t Bits = DL.getTypeSizeInBits(L.getType()).getKnownMinValue();
    for (DTransType *T : PAliases)
      if (!isPtrToPtrType(T))
        setFieldMismatchedElementAccess(T, Bits, VT, 0, MEA_Base);
    return;
  }
  StructInfo *SI = structOfWholeAccess(D);
  if (!SI)
    return;
  collectReadInfo(L, SI, 0, ReadAll, true);
  if (ReadAll)
    for (FieldInfo &F : SI->fields()) {
      F.setRead(L);
      F.setValueUsed();
      F.addFrequency(accessWeight(L));
    }
}

StructInfo *DTransSafetyInstVisitor::structOfWholeAccess(DTransType *D) {
  if (!D || isPtrToPtrType(D))
    return nullptr;
  DTransType *E = pointeeOf(D);
  if (DTransType *Inner = stripArrays(E); Inner && Inner->isStructTy())
    E = Inner;
  auto *SI = dyn_cast_if_present<StructInfo>(typeInfoOf(E));
  return SI && SI->getNumFields() ? SI : nullptr;
}

void DTransSafetyInstVisitor::visitStoreInst(StoreInst &S) {
  Value *V = S.getValueOperand();
  Value *P = S.getPointerOperand();
  ValueTypeInfo *PI = recordOfOperand(&S, 1, P);
  ValueTypeInfo *VI = recordOfOperand(&S, 0, V);
  if (!PI) {
    if (!isa<ConstantData>(P))
      Info.setUnhandledPtrSeen(P);
    setOnAliasesAndPointees(VI, UnhandledUse);
    return;
  }
  if (isUnhandledRecord(PI) || isUnhandledRecord(VI)) {
    Info.setUnhandledPtrSeen(isUnhandledRecord(PI) ? P : V);
    setOnAliasesAndPointees(PI, UnhandledUse);
    setOnAliasesAndPointees(VI, UnhandledUse);
    return;
  }
  if (VI) {
    if (mayBeAggregatePointer(VI) && !mayBeAggregatePointer(PI) &&
        aliasesOf(*PI).count(DIntPtrPtr))
      setOnAliases(VI, GenericPointerEscape);
    if (!pointeesOf(*VI).empty())
      markFieldAddressTaken(VI, FieldAddressStored, &S);
  }
  if (!pointeesOf(*PI).empty()) {
    analyzeElementLoadOrStore<true>(S, *PI, VI);
    return;
  }
  BCA.analyzeUnindexedStore(S);
  if (!mayBeAggregatePointer(PI) && !mayBeAggregatePointer(VI))
    return;
  if (S.isVolatile()) {
    for (DTransType *T : aliasesOf(*PI))
      if (!isPtrToPtrType(T))
        setBaseTypeInfoSafetyData(T, VolatileAccess, &S);
  }
  DTransType *D = dominantUsageOf(*PI);
  DTransType *VT = getLoadStoreValueType(V, VI, VAT::VAT_Declared);
  auto BadCastBoth = [&] {
    setOnAliases(PI, BadCasting);
    setOnAliases(VI, BadCasting);
  };
  if (!VT) {
    if (hasPtrToAggregateAlias(PI) || hasPtrToAggregateAlias(VI)) {
      setOnAliases(PI, UnsafePointerStore);
      setOnAliases(VI, UnsafePointerStore);
    }
    BadCastBoth();
    return;
  }
  bool Accepted = false;
  bool Whole = false;
  if (!D || D->isPointerTy()) {
    if (mayBeAggregatePointer(PI) && !hasPtrToAggregateAlias(PI)) {
      Accepted = D && (pointeeOf(D) == VT || PI->isPartialPointerUse()) &&
                 (PI->getNumAggregateAliases(VAT::VAT_Usage) <= 1 ||
                  !hasIncompatibleAggregateDecl(D, PI)) &&
                 (VI || PI->isPartialPointerUse());
    } else if (hasPtrToAggregateAlias(PI)) {
      DTransType *E = pointeeOf(D);
      if (E && V->getType()->isStructTy() && V->getType() == E->getLLVMType()) {
        setBaseTypeInfoSafetyData(VT, WholeStructureAccess, &S);
        Accepted = Whole = true;
      } else {
        Accepted = E && PTA.isPointeeElementZeroAccess(E, VT);
      }
    } else {
      if (!VI || !mayBeAggregatePointer(VI)) {
        if (!D)
          return;
        Accepted = true;
      }
    }
  }
  if (!Accepted) {
    markUnsafePointerStore(nullptr, VI, PI, S);
    BadCastBoth();
    return;
  }
  StructInfo *SI = structOfWholeAccess(D);
  if (!SI)
    return;
  collectWriteInfo(S, SI, 0, V, Whole, true);
  if (Whole)
    for (unsigned N = 0, E = SI->getNumFields(); N != E; ++N) {
      FieldInfo &F = SI->getField(N);
      F.setWritten(S);
      F.addFrequency(accessWeight(S));
      F.setValueSetIncomplete();
      SI->updateSingleAllocFuncToBottom(N);
    }
}

// The fields of structures nested by value in a field written whole get
// values that are not tracked.
void DTransSafetyInstVisitor::markNestedFieldsUnknown(DTransType *FT, Instruction &I) {
  if (FT && (FT->isStructTy() || FT->isArrayTy()))
    markAllFieldsWritten(typeInfoOf(FT), I, FWT_UnknownValue);
}

void DTransSafetyInstVisitor::markUnsafePointerStore(DTransType *FT, ValueTypeInfo *VI,
                                                     ValueTypeInfo *PI, StoreInst &) {
  const bool X = isPtrToAggregate(FT) || hasPtrToAggregateAlias(PI);
  if (VI) {
    if (X || hasPtrToAggregateAlias(VI)) {
      setOnAliasesAndPointees(VI, UnsafePointerStore);
      setOnAliasesAndPointees(PI, UnsafePointerStore);
    }
    return;
  }
  if (X)
    setOnAliasesAndPointees(PI, UnsafePointerStore);
}

StructInfo *DTransSafetyInstVisitor::nestedStructInfo(StructInfo *S, unsigned N) {
  DTransType *Inner = stripArrays(S->getField(N).getDTransType());
  auto *Next =
      Inner && Inner->isStructTy() ? dyn_cast_if_present<StructInfo>(typeInfoOf(Inner)) : nullptr;
  return Next && Next->getNumFields() != 0 ? Next : nullptr;
}

std::tuple<StructInfo *, unsigned, bool>
DTransSafetyInstVisitor::getDeepestNestedFieldSlow(StructInfo *SI, unsigned F) {
  bool Nested = false;
  // Metadata may describe a structure that holds itself by value: each
  // structure is entered once.
  SmallPtrSet<StructInfo *, 8> Seen{SI};
  while (F < SI->getNumFields()) {
    StructInfo *Next = nestedStructInfo(SI, F);
    if (!Next || !Seen.insert(Next).second)
      break;
    SI = Next;
    F = 0;
    Nested = true;
  }
  return {SI, F, Nested};
}

void DTransSafetyInstVisitor::collectReadInfo(LoadInst &L, StructInfo *SI, unsigned F,
                                              bool Simple, bool Nested) {
  if (F >= SI->getNumFields())
    return;
  if (Simple) {
    FieldInfo &Fld = SI->getField(F);
    Fld.setRead(L);
    Fld.setValueUsed();
    Fld.addFrequency(accessWeight(L));
    return;
  }
  auto [SI2, F2, Deep] = getDeepestNestedField(SI, F);
  FieldInfo &Fld = SI2->getField(F2);
  Fld.setRead(L);
  analyzeIndirectArrays(Fld, &L);
  BCA.analyzeLoad(Fld, L);
  Fld.addFrequency(accessWeight(L));
  if (StructType *ST = irStructOf(SI2))
    Info.addLoadMapping(&L, {ST, F2});
  if (Deep || Nested)
    Fld.setNestedElementAccess();
  // A field whose value is used stays so: the walk over the load's users
  // is only asked while the field may still be unused.
  if (Fld.isValueUnused() && !dtrans::isLoadedValueUnused(&L, L.getPointerOperand()))
    Fld.setValueUsed();
}

void DTransSafetyInstVisitor::collectWriteInfo(StoreInst &S, StructInfo *SI, unsigned F, Value *V,
                                               bool Whole, bool Nested) {
  if (Whole) {
    for (unsigned N = 0, E = SI->getNumFields(); N != E; ++N) {
      FieldInfo &Fld = SI->getField(N);
      Fld.setWritten(S);
      Fld.addFrequency(accessWeight(S));
      Fld.setValueSetIncomplete();
      SI->updateSingleAllocFuncToBottom(N);
      markNestedFieldsUnknown(Fld.getDTransType(), S);
    }
    return;
  }
  if (F >= SI->getNumFields())
    return;
  auto [SI2, F2, Deep] = getDeepestNestedField(SI, F);
  FieldInfo &Fld = SI2->getField(F2);
  Fld.setWritten(S);
  Fld.addFrequency(accessWeight(S));
  if (StructType *ST = irStructOf(SI2))
    Info.addStoreMapping(&S, {ST, F2});
  auto *Sel = dyn_cast<SelectInst>(V);
  if (Sel && isa<Constant>(Sel->getTrueValue()) && isa<Constant>(Sel->getFalseValue())) {
    Fld.processNewSingleValue(cast<Constant>(Sel->getTrueValue()));
    Fld.processNewSingleValue(cast<Constant>(Sel->getFalseValue()));
    Fld.addFrequency(accessWeight(S));
  } else if (auto *C = dyn_cast<Constant>(V)) {
    Fld.processNewSingleValue(C);
  } else {
    Fld.setValueSetIncomplete();
  }
  if (auto *VI = dyn_cast<Instruction>(V))
    analyzeIndirectArrays(Fld, VI);
  BCA.analyzeStore(Fld, S);
  if (Deep || Nested)
    Fld.setNestedElementAccess();
  if (isa<ConstantPointerNull>(V))
    return;
  auto *Call = dyn_cast<CallBase>(V);
  Function *Allocator = Call ? dyn_cast<Function>(Call->getCalledOperand()) : nullptr;
  // The stored call was mostly visited just before: its record, which
  // carries its kinds, is at hand.
  if (Allocator && PTA.getCallKinds(Call, recordOf(Call)).first != dtrans::NotAllocation)
    SI2->updateNewSingleAllocFunc(F2, Allocator);
  else
    SI2->updateSingleAllocFuncToBottom(F2);
}

void DTransSafetyInstVisitor::analyzeIndirectArrays(FieldInfo &F, Instruction *I) {
  // Only a pointer, or a bit cast of one, can be a GEP's base: the users of
  // any other value need no walk.
  if (!I->getType()->isPtrOrPtrVectorTy() || I->use_empty())
    return;
  IndirectArrayWalks.push_back({&F, I, &*I->use_begin()});
}

void DTransSafetyInstVisitor::walkIndirectArrays() {
  // How many walks ahead the first use is fetched: a walk mostly meets one
  // to three users.
  constexpr size_t Ahead = 4;
  for (size_t N = 0, E = IndirectArrayWalks.size(); N != E; ++N) {
    if (N + Ahead < E) {
      const char *Use = reinterpret_cast<const char *>(IndirectArrayWalks[N + Ahead].First);
      __builtin_prefetch(Use);
      __builtin_prefetch(Use + 64);
    }
    const auto [F, I, First] = IndirectArrayWalks[N];
    // The value's own users are walked first, in place; the casts among
    // them are walked after, in the order a walk of all of them would take.
    bool Casts = false;
    for (const Use *U = First; U; U = U->getNext()) {
      if (auto *G = dyn_cast<GetElementPtrInst>(U->getUser()))
        recordIndirectArrayStores(*F, G, I);
      else
        Casts |= isa<BitCastInst>(U->getUser());
    }
    if (Casts)
      analyzeIndirectArrayCasts(*F, I);
  }
  IndirectArrayWalks.clear();
}

void DTransSafetyInstVisitor::recordIndirectArrayStores(FieldInfo &F, GetElementPtrInst *G,
                                                        Value *Base) {
  if (G->getNumOperands() != 2 || G->getPointerOperand() != Base)
    return;
  for (User *GU : G->users())
    if (auto *St = dyn_cast<StoreInst>(GU); St && St->getPointerOperand() == G)
      if (auto *C = dyn_cast<Constant>(St->getValueOperand()))
        F.processNewSingleIAValue(C);
}

void DTransSafetyInstVisitor::analyzeIndirectArrayCasts(FieldInfo &F, Instruction *I) {
  SmallVector<Value *, 4> Work;
  SmallPtrSet<Value *, 4> Seen{I};
  for (User *U : I->users())
    if (isa<BitCastInst>(U) && Seen.insert(U).second)
      Work.push_back(U);
  while (!Work.empty()) {
    Value *V = Work.pop_back_val();
    for (User *U : V->users()) {
      if (auto *G = dyn_cast<GetElementPtrInst>(U))
        recordIndirectArrayStores(F, G, V);
      else if (isa<BitCastInst>(U) && Seen.insert(U).second)
        Work.push_back(U);
    }
  }
}

void DTransSafetyInstVisitor::setFieldMismatchedElementAccess(DTransType *T, uint64_t Bits,
                                                              DTransType *FT, unsigned F,
                                                              MismatchKind Kind) {
  SafetyData C = 0;
  switch (Kind) {
  case MEA_Base:
    C = MismatchedElementAccess;
    break;
  case MEA_Pending:
    C = MismatchedElementAccessPending;
    break;
  case MEA_Related:
    C = MismatchedElementAccessRelatedTypes;
    break;
  }
  if (OutOfBoundsOK) {
    setBaseTypeInfoSafetyData(T, C);
  } else {
    Info.setBaseTypeInfoSafetyDataAlone(T, C);
    if (FT)
      setBaseTypeInfoSafetyData(FT, C);
  }
  DTransType *B = stripPointers(T);
  if (B && B->isArrayTy()) {
    B = stripArrays(B);
    F = 0;
  }
  auto *SI = dyn_cast_if_present<StructInfo>(typeInfoOf(B));
  if (!SI || SI->getNumFields() == 0)
    return;
  if (!OutOfBoundsOK && F < SI->getNumFields()) {
    Type *FIR = SI->getField(F).getType().getLLVMType();
    if (FIR && FIR->isSized() && DL.getTypeSizeInBits(FIR).getKnownMinValue() >= Bits) {
      SI->getField(F).setMismatchedAccess();
      return;
    }
  }
  for (FieldInfo &Fld : SI->fields())
    Fld.setMismatchedAccess();
}

bool DTransSafetyInstVisitor::isElementLoadStoreTypeCompatible(DTransType *FT, DTransType *T) {
  if (!FT || !T)
    return false;
  if (FT == T)
    return true;
  if (FT == DIntPtr && T->isPointerTy())
    return true;
  if (FT->isPointerTy()) {
    if (T == I8Ptr || T == DIntPtr)
      return true;
    if (auto *A = dyn_cast_if_present<DTransArrayType>(pointeeOf(T)))
      if (A->getElementType() == FT->getPointerElementType())
        return true;
  }
  return PTA.isPointeeElementZeroAccess(FT, T);
}

bool DTransSafetyInstVisitor::areLoadStoreTypesCompatible(DTransType *FT, ValueTypeInfo *VI,
                                                          Value *V, ValueTypeInfo &PI) {
  if (hasPointerInfo(VI)) {
    if (FT->isPointerTy() && isa<ConstantPointerNull>(V))
      return true;
    if (mayBeAggregatePointer(VI)) {
      DTransType *D = dominantUsageOf(*VI);
      return D &&
             (VI->getNumAggregateAliases(VAT::VAT_Usage) < 2 ||
              !hasIncompatibleAggregateDecl(FT, &PI)) &&
             isElementLoadStoreTypeCompatible(FT, D);
    }
    if (mayBeAggregatePointer(&PI)) {
      DTransType *X = pointeeOf(dominantUsageOf(PI));
      if (!X || (!X->isStructTy() && !X->isArrayTy()))
        return false;
      return FT == X || PTA.isPointeeElementZeroAccess(X, FT);
    }
    return all_of(aliasesOf(*VI),
                  [&](DTransType *T) { return isElementLoadStoreTypeCompatible(FT, T); });
  }
  if (FT->isPointerTy() || PTA.isPtrToPtr(PI))
    return false;
  if (FT->isStructTy() || FT->isArrayTy())
    return true;
  Type *FIR = FT->getLLVMType();
  if (!FIR || !FIR->isSized() || !V->getType()->isSized())
    return false;
  const TypeSize A = DL.getTypeSizeInBits(V->getType()), B = DL.getTypeSizeInBits(FIR);
  return A.isScalable() == B.isScalable() &&
         divideCeil(A.getKnownMinValue(), 8) == divideCeil(B.getKnownMinValue(), 8);
}

bool DTransSafetyInstVisitor::areLoadStoresWithRelatedTypes(DTransType *FT, ValueTypeInfo *VI,
                                                            ValueTypeInfo &PI) {
  if (!FT || !FT->isPointerTy() || !FT->getPointerElementType()->isStructTy())
    return false;
  if (!hasPointerInfo(VI) || !hasPointerInfo(&PI) || dominantUsageOf(*VI) ||
      getEnclosingParentDeclType(VI) != FT)
    return false;
  DTransType *D = dominantUsageOf(PI);
  return D && D->isPointerTy() && D->getPointerElementType() == FT;
}

template <bool IsStore>
void DTransSafetyInstVisitor::analyzeElementLoadOrStore(Instruction &I, ValueTypeInfo &PI,
                                                        ValueTypeInfo *VI) {
  auto *St = IsStore ? cast<StoreInst>(&I) : nullptr;
  auto *Ld = IsStore ? nullptr : cast<LoadInst>(&I);
  Value *V = St ? St->getValueOperand() : &I;
  Value *P = St ? St->getPointerOperand() : Ld->getPointerOperand();
  const bool Volatile = St ? St->isVolatile() : Ld->isVolatile();
  // The pointees are read in place: nothing in the walk changes a record.
  for (const auto &[A, Loc] : pointeesOf(PI)) {
    if (Volatile)
      setBaseTypeInfoSafetyData(A, VolatileAccess, &I);
    if (Loc.Kind == PLK::PLK_ByteOffset) {
      setBaseTypeInfoSafetyData(A, UnhandledUse, &I);
      continue;
    }
    DTransType *FT = nullptr;
    unsigned F = 0;
    if (auto *AS = dyn_cast<DTransStructType>(A)) {
      if (Loc.Kind == PLK::PLK_Field && Loc.IndexOrOffset < AS->getNumFields()) {
        F = Loc.IndexOrOffset;
        FT = AS->getFieldType(F);
      }
    } else if (A->isArrayTy()) {
      FT = A->getArrayElementType();
    } else if (A->isVectorTy()) {
      FT = A->getVectorElementType();
    }
    if (!FT) {
      setBaseTypeInfoSafetyData(A, UnhandledUse, &I);
      continue;
    }
    // A whole nested structure read or written.
    const bool WholeNested = FT->isStructTy() && FT->getLLVMType() == V->getType();
    if (WholeNested) {
      setBaseTypeInfoSafetyData(FT, WholeStructureAccess, &I);
      if (auto *NS = dyn_cast_if_present<StructInfo>(typeInfoOf(FT)))
        for (FieldInfo &Fld : NS->fields()) {
          if (St) {
            Fld.setWritten(I);
            Fld.setValueSetIncomplete();
            NS->updateSingleAllocFuncToBottom(&Fld - NS->fields().begin());
            markNestedFieldsUnknown(Fld.getDTransType(), I);
          } else {
            Fld.setRead(I);
            Fld.setValueUsed();
          }
          Fld.addFrequency(accessWeight(I));
        }
    }
    DTransType *SType = A;
    unsigned SField = F;
    if (A->isArrayTy()) {
      SType = stripArrays(A);
      SField = 0;
    }
    if (auto *SI = dyn_cast_if_present<StructInfo>(typeInfoOf(SType))) {
      if (St)
        collectWriteInfo(*St, SI, SField, V, WholeNested, A->isArrayTy());
      else
        collectReadInfo(*Ld, SI, SField, WholeNested, A->isArrayTy());
    }

    DTransType *VT = getLoadStoreValueType(V, VI, St ? VAT::VAT_Declared : VAT::VAT_Usage);
    bool Compatible = false, Incompatible = false, Related = false;
    if (VT) {
      if (isVTableType(FT)) {
        Incompatible = !VI || mayBeAggregatePointer(VI);
        Compatible = !Incompatible;
      } else if (isElementLoadStoreTypeCompatible(FT, VT)) {
        if (areLoadStoreTypesCompatible(FT, VI, V, PI))
          Compatible = true;
        else if (areLoadStoresWithRelatedTypes(FT, VI, PI) ||
                 (St && isStoringDataInNextEntry(St, V, P, &PI)))
          Related = true;
        else
          Incompatible = true;
      } else {
        auto Agg = [](DTransType *T) { return T && (T->isStructTy() || T->isArrayTy()); };
        const bool Plain =
            (FT->isPointerTy() && VT == DIntPtrPtr && !Agg(pointeeOf(FT))) ||
            (FT->isPointerTy() && VT->isPointerTy() && !Agg(pointeeOf(FT)) &&
             !Agg(pointeeOf(VT))) ||
            (!FT->isPointerTy() && !VT->isPointerTy());
        Incompatible = !Plain;
      }
      if (St && VI && VT->isPointerTy()) {
        if (isStoringDataInNextEntry(St, V, P, &PI)) {
          Related = true;
          Compatible = false;
        } else if (!isPtrToAggregate(VT) && isPtrToAggregate(FT)) {
          Incompatible = true;
          Compatible = false;
        } else if (isPtrToAggregate(VT) &&
                   hasIncompatibleAggregateDecl(VT->getPointerElementType(), VI)) {
          Incompatible = true;
          Compatible = false;
        }
      }
    } else if (areLoadStoresWithRelatedTypes(FT, VI, PI)) {
      Related = true;
    } else {
      Incompatible = true;
    }

    // The bad-casting analyzer may still prove the data-pointer idiom for
    // these; the conditions stay pending until it has seen the module. A
    // compatible access is neither related nor incompatible, and sets
    // nothing: the analyzer is not asked.
    const bool Candidate =
        !Compatible && (BCA.isCandidateLoad(&I) || BCA.isAllocStore(&I));
    auto SetOnElement = [&](SafetyData C) {
      if (FT->isPointerTy() && V->getType()->isPointerTy()) {
        Info.setBaseTypeInfoSafetyDataCascadeOnly(A, C);
        setBaseTypeInfoSafetyData(FT, C, &I);
      } else {
        setBaseTypeInfoSafetyData(A, C, &I);
      }
      if (VI) {
        setOnAliases(VI, C);
        if (Candidate)
          BCA.setSawBadCasting(&I);
      }
    };
    if (Incompatible || (Related && Candidate)) {
      SetOnElement(Candidate ? BadCastingPending : BadCasting);
      Related = false;
    } else if (Related) {
      SetOnElement(BadCastingRelatedTypes);
    }
    if (Compatible)
      continue;
    if (St) {
      const SafetyData C = Candidate ? UnsafePointerStorePending
                           : Related ? UnsafePointerStoreRelatedTypes
                                     : UnsafePointerStore;
      if (VI) {
        if (hasPtrToAggregateAlias(VI) || isPtrToAggregate(FT)) {
          setOnAliases(VI, C);
          setBaseTypeInfoSafetyData(FT, C, &I);
          if (Candidate)
            BCA.setSawUnsafePointerStore(&I);
        }
      } else if (isPtrToAggregate(FT)) {
        setBaseTypeInfoSafetyData(FT, C, &I);
        if (Candidate)
          BCA.setSawUnsafePointerStore(&I);
      }
    }
    const uint64_t Bits =
        V->getType()->isSized() ? DL.getTypeSizeInBits(V->getType()).getKnownMinValue() : 0;
    if (Candidate)
      BCA.setSawMismatchedElementAccess(&I);
    setFieldMismatchedElementAccess(A, Bits, FT, F,
                                    Candidate ? MEA_Pending
                                    : Related ? MEA_Related
                                              : MEA_Base);
  }
}

//===- memset -------------------------------------------------------------===//

void DTransSafetyInstVisitor::createMemsetCallInfo(Instruction &M, DTransType *T,
                                                   const MemfuncRegion &R) {
  MemfuncCallInfo *CI =
      Info.getCallInfoManager().createMemfuncCallInfo(&M, MemfuncCallInfo::Memset, R);
  CI->setAliasesToAggregateType(true);
  CI->setAnalyzed(true);
  CI->elementTypes().push_back(AbstractType(T));
  if (!R.IsCompleteAggregate)
    markFieldsComplexUse(T, R.FirstField, R.LastField);
}

void DTransSafetyInstVisitor::markFieldsComplexUse(DTransType *T, unsigned First,
                                                   unsigned Last) {
  if (auto *SI = dyn_cast_if_present<StructInfo>(Info.getTypeInfo(T)))
    for (unsigned I = First; I <= Last && I < SI->getNumFields(); ++I)
      SI->getField(I).setComplexUse();
}

void DTransSafetyInstVisitor::processBadMemFuncSize(Instruction &M, DTransType *T) {
  markAllFieldsWritten(Info.getTypeInfo(T), M, FWT_UnknownValue);
}

void DTransSafetyInstVisitor::markStructFieldsWritten(TypeInfo *TI, unsigned First, unsigned Last,
                                                      Instruction &M, FieldWriteType W,
                                                      bool Descend) {
  auto *SI = dyn_cast_if_present<StructInfo>(TI);
  if (!SI)
    return;
  for (unsigned I = First; I <= Last && I < SI->getNumFields(); ++I) {
    FieldInfo &F = SI->getField(I);
    F.setWritten(M);
    F.addFrequency(accessWeight(M));
    if (W == FWT_ZeroValue) {
      if (Type *FT = F.getType().getLLVMType(); FT && FT->isFirstClassType())
        F.processNewSingleValue(Constant::getNullValue(FT));
      else
        F.setValueSetIncomplete();
    } else {
      SI->updateSingleAllocFuncToBottom(I);
      if (W == FWT_UnknownValue)
        F.setValueSetIncomplete();
    }
    if (I != Last || Descend)
      if (DTransType *FT = F.getDTransType(); FT && (FT->isStructTy() || FT->isArrayTy()))
        markAllFieldsWritten(Info.getTypeInfo(FT), M, W);
  }
}

bool DTransSafetyInstVisitor::analyzeMemfuncStructureMemberParam(
    Instruction &M, DTransStructType *S, unsigned F, uint64_t Pad, Value *L,
    MemfuncRegionList &List, FieldWriteType W) {
  List.clear();
  if (!analyzePartialStructUse(DL, S, F, Pad, L, true, List)) {
    setBaseTypeInfoSafetyData(S, BadMemFuncSize, &M);
    processBadMemFuncSize(M, S);
    return false;
  }
  // Every entry descends into its last field: the order of the entries
  // never leaves a nested structure's fields unmarked.
  for (auto &[ES, R] : List) {
    if (!R.IsCompleteAggregate)
      setBaseTypeInfoSafetyData(ES, MemFuncPartialWrite, &M);
    markStructFieldsWritten(Info.getTypeInfo(ES), R.FirstField, R.LastField, M, W, true);
  }
  return true;
}

void DTransSafetyInstVisitor::recordMemsetRegions(Instruction &M, const MemfuncRegionList &List) {
  for (auto &[ES, R] : List) {
    createMemsetCallInfo(M, ES, R);
    if (List.size() > 1)
      setBaseTypeInfoSafetyData(ES, MultiStructMemFunc, &M);
  }
}

bool DTransSafetyInstVisitor::isSimpleStructureMember(const ValueTypeInfo *VI,
                                                      DTransStructType *&S, unsigned &F,
                                                      uint64_t &Pad) {
  if (!VI || pointeesOf(*VI).size() != 1)
    return false;
  const auto &[A, Loc] = *pointeesOf(*VI).begin();
  Pad = 0;
  if (Loc.Kind == PLK::PLK_UnknownOffset)
    return false;
  if (Loc.Kind == PLK::PLK_Field) {
    if (auto *AS = dyn_cast<DTransStructType>(A)) {
      if (Loc.IndexOrOffset >= AS->getNumFields())
        return false;
      S = AS;
      F = Loc.IndexOrOffset;
      return true;
    }
    if (!A->isArrayTy() || Loc.IndexOrOffset != 0)
      return false;
    for (const auto &[Outer, Index] : Loc.Path)
      if (auto *OS = dyn_cast<DTransStructType>(Outer)) {
        if (Index >= OS->getNumFields())
          return false;
        S = OS;
        F = Index;
        return true;
      }
    return false;
  }
  auto *AS = dyn_cast<DTransStructType>(A);
  auto *ST = AS ? dyn_cast_if_present<StructType>(AS->getLLVMType()) : nullptr;
  if (!ST || !ST->isSized() || ST->getNumElements() == 0)
    return false;
  const StructLayout *SL = DL.getStructLayout(ST);
  const uint64_t B = Loc.IndexOrOffset;
  if (B >= SL->getSizeInBytes())
    return false;
  unsigned I = SL->getElementContainingOffset(B);
  uint64_t O = SL->getElementOffset(I);
  if (O < B) {
    const uint64_t FieldBytes = DL.getTypeStoreSize(ST->getElementType(I)).getFixedValue();
    if (B < O + FieldBytes || I + 1 >= ST->getNumElements())
      return false;
    ++I;
    O = SL->getElementOffset(I);
  }
  S = AS;
  F = I;
  Pad = O - B;
  return true;
}

bool DTransSafetyInstVisitor::isSizeOfStructOrZeroElement(Value *L, DTransType *T) {
  if (dtrans::isValueEqualToSize(L, 0) || !T)
    return false;
  auto *S = dyn_cast<DTransStructType>(T->isPointerTy() ? T->getPointerElementType() : T);
  std::optional<uint64_t> Size = S ? elementSize(S) : std::nullopt;
  if (!Size || *Size == 0)
    return false;
  if (dtrans::isValueEqualToSize(L, *Size))
    return true;
  SmallPtrSet<DTransStructType *, 8> Seen;
  while (S && Seen.insert(S).second) {
    MemfuncRegionList List;
    if (analyzePartialStructUse(DL, S, 0, 0, L, false, List))
      return true;
    S = S->getNumFields() ? dyn_cast_if_present<DTransStructType>(S->getFieldType(0)) : nullptr;
  }
  return false;
}

void DTransSafetyInstVisitor::analyzeMemset(MemSetInst &M) {
  Value *D = M.getDest();
  Value *L = M.getLength();
  if (isa<ConstantData>(D) || dtrans::isValueEqualToSize(L, 0))
    return;
  ValueTypeInfo *DI = recordOf(&M, 0);
  if (!DI) {
    Info.setUnhandledPtrSeen(D);
    return;
  }
  if (isUnhandledRecord(DI)) {
    Info.setUnhandledPtrSeen(D);
    setOnAliasesAndPointees(DI, UnhandledUse);
    return;
  }
  auto *Fill = dyn_cast<ConstantInt>(M.getValue());
  const FieldWriteType W = Fill && Fill->isZero() ? FWT_ZeroValue : FWT_UnknownValue;
  // Every structure the destination may be gets untracked values.
  auto WriteAllUnknown = [&] { markAllFieldsWrittenUnknown(M, DI); };
  MemfuncRegionList List;
  if (mayBeAggregatePointer(DI) && pointeesOf(*DI).empty()) {
    if (!hasPtrToAggregateAlias(DI))
      return;
    DTransType *T = dominantUsageOf(*DI);
    if (!T || !T->isPointerTy()) {
      DTransType *Parent = getEnclosingParentDeclType(DI);
      setOnAliases(DI, Parent && isSizeOfStructOrZeroElement(L, Parent)
                           ? BadMemFuncManipulationRelatedTypes
                           : MultipleElementPointees);
      WriteAllUnknown();
      return;
    }
    DTransType *E = T->getPointerElementType();
    std::optional<uint64_t> Size = elementSize(E);
    if (Size && dtrans::isValueMultipleOfSize(L, *Size)) {
      markAllFieldsWritten(Info.getTypeInfo(E), M, W);
      MemfuncRegion Complete;
      Complete.IsCompleteAggregate = true;
      createMemsetCallInfo(M, E, Complete);
      return;
    }
    if (auto *ES = dyn_cast<DTransStructType>(E);
        ES && analyzeMemfuncStructureMemberParam(M, ES, 0, 0, L, List, W)) {
      recordMemsetRegions(M, List);
      return;
    }
    setOnAliasesAndPointees(DI, BadMemFuncSize);
    processBadMemFuncSize(M, E);
    return;
  }
  if (pointeesOf(*DI).empty())
    return;
  DTransStructType *S = nullptr;
  unsigned F = 0;
  uint64_t Pad = 0;
  if (isSimpleStructureMember(DI, S, F, Pad)) {
    if (analyzeMemfuncStructureMemberParam(M, S, F, Pad, L, List, W))
      recordMemsetRegions(M, List);
    return;
  }
  const bool One = pointeesOf(*DI).size() == 1;
  const SafetyData C = One ? BadMemFuncSize : MultipleElementPointees;
  if (One)
    processBadMemFuncSize(M, pointeesOf(*DI).begin()->first);
  else
    WriteAllUnknown();
  SmallVector<DTransType *, 4> PathStructs;
  for (const auto &[A, Loc] : pointeesOf(*DI))
    if (A->isArrayTy())
      for (const auto &Entry : Loc.Path)
        if (Entry.first->isStructTy())
          PathStructs.push_back(Entry.first);
  setOnPointees(DI, C);
  for (DTransType *T : PathStructs)
    setBaseTypeInfoSafetyData(T, C, &M);
}

//===- memcpy and memmove -------------------------------------------------===//

void DTransSafetyInstVisitor::createMemcpyOrMemmoveCallInfo(Instruction &M, DTransType *T,
                                                            MemfuncCallInfo::MemfuncKind K,
                                                            const MemfuncRegion &Dst,
                                                            const MemfuncRegion &Src) {
  MemfuncCallInfo *CI = Info.getCallInfoManager().createMemfuncCallInfo(&M, K, Dst, Src);
  CI->setAliasesToAggregateType(true);
  CI->setAnalyzed(true);
  CI->elementTypes().push_back(AbstractType(T));
  if (!Dst.IsCompleteAggregate)
    markFieldsComplexUse(T, Dst.FirstField, Dst.LastField);
}

void DTransSafetyInstVisitor::markStructFieldReaders(StructInfo *SI, unsigned First,
                                                     unsigned Last, Function *F, bool Descend) {
  SmallVector<std::tuple<StructInfo *, unsigned, unsigned, bool>, 8> Work{
      {SI, First, Last, Descend}};
  SmallPtrSet<StructInfo *, 8> Seen;
  while (!Work.empty()) {
    auto [S, A, B, D] = Work.pop_back_val();
    if (!S)
      continue;
    for (unsigned I = A; I <= B && I < S->getNumFields(); ++I) {
      S->getField(I).addReader(F);
      if (I == B && !D)
        continue;
      DTransType *FT = stripArrays(S->getField(I).getDTransType());
      auto *N = FT ? dyn_cast_if_present<StructInfo>(Info.getTypeInfo(FT)) : nullptr;
      if (N && N->getNumFields() && Seen.insert(N).second)
        Work.push_back({N, 0, N->getNumFields() - 1, true});
    }
  }
}

/// The types `R` may point to: the pointees of its aliases, then the
/// pointees its element accesses name.
static SmallVector<DTransType *, 4> pointedToTypes(ValueTypeInfo &R) {
  SmallVector<DTransType *, 4> Targets;
  for (DTransType *A : aliasesOf(R))
    if (DTransType *P = pointeeOf(A))
      Targets.push_back(P);
  for (const auto &P : pointeesOf(R))
    Targets.push_back(P.first);
  return Targets;
}

void DTransSafetyInstVisitor::markAllFieldsWrittenUnknown(Instruction &M, ValueTypeInfo *R) {
  if (!R)
    return;
  for (DTransType *T : pointedToTypes(*R))
    markAllFieldsWritten(Info.getTypeInfo(T), M, FWT_UnknownValue);
}

void DTransSafetyInstVisitor::markAllFieldReaders(ValueTypeInfo *R, Function *F) {
  for (DTransType *T : pointedToTypes(*R))
    if (auto *SI = dyn_cast_if_present<StructInfo>(Info.getTypeInfo(stripArrays(T))))
      if (SI->getNumFields())
        markStructFieldReaders(SI, 0, SI->getNumFields() - 1, F, true);
}

void DTransSafetyInstVisitor::markMemfuncFailure(ValueTypeInfo *R, SafetyData C,
                                                 Instruction &M) {
  if (!R)
    return;
  SmallVector<DTransType *, 4> Targets;
  for (const auto &[A, Loc] : pointeesOf(*R)) {
    Targets.push_back(A);
    if (OutOfBoundsOK && A->isArrayTy())
      for (const auto &Entry : Loc.Path)
        if (Entry.first->isStructTy())
          Targets.push_back(Entry.first);
  }
  for (DTransType *T : Targets)
    setBaseTypeInfoSafetyData(T, C, &M);
}

bool DTransSafetyInstVisitor::memFuncIsHandlingRelatedTypes(DTransType *T1, DTransType *T2,
                                                            Value *L) {
  auto InfoOf = [&](DTransType *T) {
    return dyn_cast_if_present<StructInfo>(
        Info.getTypeInfo(T && T->isPointerTy() ? T->getPointerElementType() : nullptr));
  };
  StructInfo *I1 = InfoOf(T1), *I2 = InfoOf(T2);
  if (!I1 || !I2 || !T1->getPointerElementType()->isStructTy() ||
      !T2->getPointerElementType()->isStructTy())
    return false;
  auto InPair = [](StructInfo *S) {
    return S->getRelatedType() && (S->getABIPaddingRole() == StructInfo::RoleBase ||
                                   S->getABIPaddingRole() == StructInfo::RolePadded);
  };
  // The one outside a pair must lead, through first fields, to the partner
  // of the one inside it.
  auto Leads = [&](StructInfo *From, StructInfo *To) {
    DTransType *T = From->getDTransType();
    SmallPtrSet<DTransType *, 8> Seen;
    while (auto *S = dyn_cast_if_present<DTransStructType>(T)) {
      if (T == To->getDTransType())
        return true;
      if (!Seen.insert(T).second || S->getNumFields() == 0)
        return false;
      T = S->getFieldType(0);
    }
    return false;
  };
  if (InPair(I1) != InPair(I2)) {
    StructInfo *&Out = InPair(I1) ? I2 : I1;
    StructInfo *In = InPair(I1) ? I1 : I2;
    if (!Leads(Out, In->getRelatedType()))
      return false;
    Out = In->getRelatedType();
  }
  if (!InPair(I1) || !InPair(I2) || I1->getRelatedType() != I2 || I2->getRelatedType() != I1)
    return false;
  StructInfo *B = I1->getABIPaddingRole() == StructInfo::RoleBase   ? I1
                  : I2->getABIPaddingRole() == StructInfo::RoleBase ? I2
                                                                     : nullptr;
  std::optional<uint64_t> Size = B ? elementSize(B->getDTransType()) : std::nullopt;
  return Size && dtrans::isValueEqualToSize(L, *Size);
}

void DTransSafetyInstVisitor::recordCopyRegions(Instruction &M, MemfuncCallInfo::MemfuncKind K,
                                                const MemfuncRegionList &List) {
  Function *F = M.getFunction();
  for (unsigned N = 0; N != List.size(); ++N) {
    auto &[ES, R] = List[N];
    createMemcpyOrMemmoveCallInfo(M, ES, K, R, R);
    // Every entry descends, as for memset.
    markStructFieldReaders(dyn_cast_if_present<StructInfo>(Info.getTypeInfo(ES)), R.FirstField,
                           R.LastField, F, true);
    if (List.size() > 1)
      setBaseTypeInfoSafetyData(ES, MultiStructMemFunc, &M);
  }
}

void DTransSafetyInstVisitor::analyzeMemcpyOrMemmove(MemTransferInst &M) {
  Value *D = M.getDest(), *S = M.getSource(), *L = M.getLength();
  if (isa<ConstantData>(D) || isa<ConstantData>(S))
    return;
  const auto K = M.getIntrinsicID() == Intrinsic::memmove ? MemfuncCallInfo::Memmove
                                                           : MemfuncCallInfo::Memcpy;
  ValueTypeInfo *DI = recordOf(&M, 0);
  ValueTypeInfo *SI = recordOf(&M, 1);
  if (!DI || !SI || isUnhandledRecord(DI) || isUnhandledRecord(SI)) {
    Info.setUnhandledPtrSeen(!DI || isUnhandledRecord(DI) ? D : S);
    setOnAliasesAndPointees(DI, UnhandledUse);
    setOnAliasesAndPointees(SI, UnhandledUse);
    return;
  }
  Function *F = M.getFunction();
  auto Interesting = [&](ValueTypeInfo *R) {
    return mayBeAggregatePointer(R) || !pointeesOf(*R).empty();
  };
  const bool DInt = Interesting(DI), SInt = Interesting(SI);
  if (!DInt && !SInt)
    return;
  auto BadBoth = [&](SafetyData C) {
    setOnAliasesAndPointees(DI, C);
    setOnAliasesAndPointees(SI, C);
  };
  if (DInt != SInt) {
    BadBoth(BadMemFuncManipulation);
    markAllFieldsWrittenUnknown(M, DI);
    return;
  }
  const bool DP = !pointeesOf(*DI).empty(), SP = !pointeesOf(*SI).empty();
  MemfuncRegionList List;
  MemfuncRegion Complete;
  Complete.IsCompleteAggregate = true;
  if (!DP && !SP) {
    if (!hasPtrToAggregateAlias(DI) && !hasPtrToAggregateAlias(SI))
      return;
    DTransType *T1 = dominantUsageOf(*DI);
    DTransType *T2 = dominantUsageOf(*SI);
    // A copy between the members of a base/padded pair leaves both usable
    // for the field mod/ref analysis: the source's fields are read.
    if (T1 && T2 && T1->isPointerTy() && T2->isPointerTy() && T1 != T2) {
      const SafetyData C = memFuncIsHandlingRelatedTypes(T1, T2, L)
                               ? BadMemFuncManipulationRelatedTypes
                               : BadMemFuncManipulation;
      setOnAliases(DI, C);
      setOnAliases(SI, C);
      markAllFieldsWrittenUnknown(M, DI);
      if (C == BadMemFuncManipulationRelatedTypes)
        markAllFieldReaders(SI, F);
      return;
    }
    if (!T1 || !T2 || !T1->isPointerTy() || !T2->isPointerTy()) {
      DTransType *Parent = getEnclosingParentDeclType(DI);
      const SafetyData C = Parent && Parent == getEnclosingParentDeclType(SI) &&
                                   Parent->isPointerTy() && isSizeOfStructOrZeroElement(L, Parent)
                               ? BadMemFuncManipulationRelatedTypes
                               : MultipleElementPointees;
      setOnAliases(DI, C);
      setOnAliases(SI, C);
      markAllFieldsWrittenUnknown(M, DI);
      if (C == BadMemFuncManipulationRelatedTypes)
        markAllFieldReaders(SI, F);
      return;
    }
    DTransType *E = T1->getPointerElementType();
    std::optional<uint64_t> Size = elementSize(E);
    if (!Size) {
      setOnAliases(DI, BadMemFuncManipulation);
      setOnAliases(SI, BadMemFuncManipulation);
      markAllFieldsWrittenUnknown(M, DI);
      return;
    }
    if (dtrans::isValueMultipleOfSize(L, *Size)) {
      markAllFieldsWritten(Info.getTypeInfo(E), M, FWT_CopiedValue);
      createMemcpyOrMemmoveCallInfo(M, E, K, Complete, Complete);
      if (auto *EI = dyn_cast_if_present<StructInfo>(Info.getTypeInfo(E));
          EI && EI->getNumFields())
        markStructFieldReaders(EI, 0, EI->getNumFields() - 1, F, true);
      return;
    }
    if (auto *ES = dyn_cast<DTransStructType>(E);
        ES && analyzeMemfuncStructureMemberParam(M, ES, 0, 0, L, List, FWT_CopiedValue)) {
      recordCopyRegions(M, K, List);
      return;
    }
    BadBoth(BadMemFuncSize);
    processBadMemFuncSize(M, E);
    return;
  }
  if (DP != SP) {
    // A field copied to or from a whole object of the field's type.
    ValueTypeInfo *FieldSide = DP ? DI : SI;
    DTransStructType *St = nullptr;
    unsigned Fld = 0;
    uint64_t Pad = 0;
    uint64_t Len = 0;
    DTransType *FT = nullptr;
    bool OK = dominantUsageOf(*DI) == dominantUsageOf(*SI) &&
              dtrans::isValueConstant(L, &Len) &&
              isSimpleStructureMember(FieldSide, St, Fld, Pad) && Pad == 0;
    if (OK) {
      FT = St->getFieldType(Fld);
      Type *FIR = FT ? FT->getLLVMType() : nullptr;
      OK = FIR && FIR->isSized() &&
           divideCeil(DL.getTypeSizeInBits(FIR).getKnownMinValue(), 8) == Len;
    }
    if (!OK) {
      BadBoth(BadMemFuncManipulation);
      markMemfuncFailure(DI, BadMemFuncManipulation, M);
      markMemfuncFailure(SI, BadMemFuncManipulation, M);
      markAllFieldsWrittenUnknown(M, DI);
      return;
    }
    createMemcpyOrMemmoveCallInfo(M, FT, K, Complete, Complete);
    auto *SInfo = dyn_cast_if_present<StructInfo>(Info.getTypeInfo(St));
    auto *FInfo = dyn_cast_if_present<StructInfo>(Info.getTypeInfo(FT));
    if (DP) {
      markStructFieldsWritten(SInfo, Fld, Fld, M, FWT_CopiedValue, true);
      if (FInfo && FInfo->getNumFields())
        markStructFieldReaders(FInfo, 0, FInfo->getNumFields() - 1, F, true);
    } else {
      markAllFieldsWritten(Info.getTypeInfo(FT), M, FWT_CopiedValue);
      markStructFieldReaders(SInfo, Fld, Fld, F, true);
    }
    return;
  }
  // Both sides point into objects.
  if (pointeesOf(*DI).size() > 1) {
    markMemfuncFailure(DI, MultipleElementPointees, M);
    markMemfuncFailure(SI, BadMemFuncManipulation, M);
    markAllFieldsWrittenUnknown(M, DI);
    return;
  }
  if (pointeesOf(*SI).size() > 1) {
    markMemfuncFailure(SI, MultipleElementPointees, M);
    markMemfuncFailure(DI, BadMemFuncManipulation, M);
    // The destination is one field: its values now come from elsewhere.
    markAllFieldsWrittenUnknown(M, DI);
    return;
  }
  DTransStructType *S1 = nullptr, *S2 = nullptr;
  unsigned F1 = 0, F2 = 0;
  uint64_t P1 = 0, P2 = 0;
  const bool Simple1 = isSimpleStructureMember(DI, S1, F1, P1);
  const bool Simple2 = isSimpleStructureMember(SI, S2, F2, P2);
  if (!Simple1 || !Simple2) {
    markMemfuncFailure(DI, Simple1 ? BadMemFuncManipulation : BadMemFuncSize, M);
    markMemfuncFailure(SI, Simple1 ? BadMemFuncSize : BadMemFuncManipulation, M);
    markAllFieldsWrittenUnknown(M, DI);
    return;
  }
  if (S1 != S2 || F1 != F2 || P1 != P2) {
    markMemfuncFailure(DI, BadMemFuncManipulation, M);
    markMemfuncFailure(SI, BadMemFuncManipulation, M);
    markAllFieldsWrittenUnknown(M, DI);
    return;
  }
  if (analyzeMemfuncStructureMemberParam(M, S1, F1, P1, L, List, FWT_CopiedValue)) {
    recordCopyRegions(M, K, List);
    return;
  }
  markMemfuncFailure(DI, BadMemFuncSize, M);
  processBadMemFuncSize(M, S1);
}

void DTransSafetyInstVisitor::visitAllocaInst(AllocaInst &I) {
  ValueTypeInfo *R = currentRecordOr(&I);
  if (!R)
    return;
  if (R->isUnhandled())
    Info.setUnhandledPtrSeen(&I);
  // Read in place: nothing in the walk changes a record.
  for (DTransType *T : R->getTypeAliases(VAT::VAT_Declared)) {
    DTransType *A = pointeeOf(T);
    if (!A)
      continue;
    if (A->isArrayTy()) {
      DTransType *Inner = stripArrays(A);
      if (Inner->isVectorTy())
        setBaseTypeInfoSafetyData(T, UnhandledUse, &I);
      else if (Inner->isPointerTy())
        setBaseTypeInfoSafetyData(Inner, LocalPointer, &I);
      else
        setBaseTypeInfoSafetyData(T, LocalInstance, &I);
    } else if (A->isVectorTy()) {
      setBaseTypeInfoSafetyData(T, UnhandledUse, &I);
    } else if (A->isPointerTy()) {
      setBaseTypeInfoSafetyData(T, LocalPointer, &I);
    } else {
      setBaseTypeInfoSafetyData(T, LocalInstance, &I);
    }
  }
}

void DTransSafetyInstVisitor::visitReturnInst(ReturnInst &I) {
  Value *V = I.getReturnValue();
  if (!V || isa<ConstantData>(V))
    return;
  Function *F = I.getFunction();
  DTransType *R = nullptr;
  if (TM.isSimpleType(V->getType()))
    R = TM.getOrCreateSimpleType(V->getType());
  else if (auto *FT = dyn_cast_if_present<DTransFunctionType>(Reader.getDTransTypeFromMD(F)))
    R = FT->getReturnType();
  if (R)
    if (DTransType *Base = stripArrays(R); Base->isStructTy())
      setBaseTypeInfoSafetyData(Base, WholeStructureAccess, &I);
  const bool PossiblePtr = V->getType()->isPtrOrPtrVectorTy() || isa<PtrToIntOperator>(V) ||
                           ((isa<LoadInst>(V) || isa<PHINode>(V) || isa<SelectInst>(V)) &&
                            V->getType() == IntPtrTy);
  if (!PossiblePtr)
    return;
  ValueTypeInfo *Rec = recordOf(&I, 0);
  if (!Rec)
    return;
  if (isUnhandledRecord(Rec)) {
    Info.setUnhandledPtrSeen(V);
    setOnAliasesAndPointees(Rec, UnhandledUse);
    return;
  }
  if (!hasPointerInfo(Rec))
    return;
  if (!R) {
    setOnAliases(Rec, UnhandledUse);
    return;
  }
  bool Differs = false;
  for (const auto &P : pointeesOf(*Rec)) {
    if (P.second.Kind != PLK::PLK_Field)
      continue;
    auto *SI = dyn_cast_if_present<StructInfo>(Info.getTypeInfo(P.first));
    if (!SI || P.second.IndexOrOffset >= SI->getNumFields())
      continue;
    setBaseTypeInfoSafetyData(P.first, FieldAddressReturned, &I);
    FieldInfo &Fld = SI->getField(P.second.IndexOrOffset);
    Fld.setAddressTaken();
    DTransType *FT = Fld.getDTransType();
    if (!FT || TM.getOrCreatePointerType(FT) != R)
      Differs = true;
  }
  if (Differs) {
    setOnAliasesAndPointees(Rec, BadCasting);
    setBaseTypeInfoSafetyData(R, BadCasting, &I);
  }
  if (!mayBeAggregatePointer(Rec))
    return;
  DTransType *D = dominantUsageOf(*Rec);
  if (!D) {
    DTransType *Parent = getEnclosingParentDeclType(Rec);
    if (Parent && Parent == R) {
      setOnAliasesAndPointees(Rec, BadCastingRelatedTypes);
      setBaseTypeInfoSafetyData(R, BadCastingRelatedTypes, &I);
      return;
    }
    setOnAliases(Rec, BadCasting);
  }
  if (R != I8Ptr && R != DIntPtr) {
    if (R == D)
      return;
    setOnAliasesAndPointees(Rec, BadCasting);
    setBaseTypeInfoSafetyData(R, BadCasting, &I);
    return;
  }
  if (F->hasFnAttribute("zemyx-mempool-destructor"))
    return;
  setOnAliases(Rec, GenericPointerEscape);
}

void DTransSafetyInstVisitor::visitPtrToIntInst(PtrToIntInst &I) {
  ValueTypeInfo *R = currentRecordOr(&I);
  if (!R)
    R = recordOfOperand(&I, 0, I.getOperand(0));
  markUnusableIfUnhandled(R, &I);
  if (!R)
    return;
  if (I.getType() != IntPtrTy)
    setOnAliases(R, BadCasting);
  if (mayBeAggregatePointer(R) && !dominantUsageOf(*R))
    setOnAliases(R, BadCasting);
}

void DTransSafetyInstVisitor::visitIntToPtrInst(IntToPtrInst &I) {
  ValueTypeInfo *R = currentRecordOr(&I);
  markUnusableIfUnhandled(R, &I);
  setOnAliasesAndPointees(R, BadCasting);
}

void DTransSafetyInstVisitor::visitPHINode(PHINode &I) { analyzeSelectOrPhi(I); }

void DTransSafetyInstVisitor::visitSelectInst(SelectInst &I) { analyzeSelectOrPhi(I); }

void DTransSafetyInstVisitor::analyzeSelectOrPhi(Instruction &I) {
  ValueTypeInfo *R = currentRecordOr(&I);
  if (!hasPointerInfo(R))
    return;
  markUnusableIfUnhandled(R, &I);
  if (!mayBeAggregatePointer(R))
    return;
  if (!dominantUsageOf(*R))
    setOnAliases(R, getEnclosingParentDeclType(R) ? AmbiguousPointerMergeRelatedTypes
                                                   : AmbiguousPointerMerge);
  if (I.getType()->isPointerTy())
    return;
  auto *Phi = dyn_cast<PHINode>(&I);
  const ArrayRef<Use> Incoming =
      Phi ? ArrayRef<Use>(Phi->op_begin(), Phi->op_end())
          : ArrayRef<Use>(cast<SelectInst>(I).op_begin() + 1, cast<SelectInst>(I).op_end());
  for (const Use &U : Incoming)
    if (isa<ConstantData>(U.get()) || !mayBeAggregatePointer(recordOf(U.get()))) {
      setOnAliases(R, AmbiguousPointerMerge);
      return;
    }
}

} // namespace

//===----------------------------------------------------------------------===//
// Base and padded pairs
//===----------------------------------------------------------------------===//

bool DTransRelatedTypesUtils::isPadded(const DTransStructType *A, const DTransStructType *B) {
  if (!A || !B || A->isLiteralStruct() || B->isLiteralStruct())
    return false;
  const unsigned NA = A->getNumFields(), NB = B->getNumFields();
  if (NA == 0 || NB == 0 || (NA != NB + 1 && NB != NA + 1))
    return false;
  const DTransStructType *P = NA > NB ? A : B;
  const DTransStructType *Bs = NA > NB ? B : A;
  auto *Last = dyn_cast_if_present<DTransArrayType>(P->getFieldType(P->getNumFields() - 1));
  DTransType *LastElem = Last ? Last->getElementType() : nullptr;
  if (!LastElem || !LastElem->isAtomicTy() || !LastElem->getLLVMType()->isIntegerTy(8))
    return false;
  std::string BaseName = P->getName().str();
  BaseName += ".base";
  if (Bs->getName() != BaseName)
    return false;
  for (unsigned I = 0; I != Bs->getNumFields(); ++I) {
    DTransType *X = Bs->getFieldType(I), *Y = P->getFieldType(I);
    if (!X || !Y || !X->compare(*Y))
      return false;
  }
  return true;
}

DTransStructType *DTransRelatedTypesUtils::collectRelatedDTransType(DTransStructType *T,
                                                                    DTransTypeManager &TM) {
  if (!T || T->isLiteralStruct() || !T->hasName())
    return nullptr;
  StringRef Name = T->getName();
  std::string Candidate;
  if (Name.ends_with(".base")) {
    Candidate = Name.drop_back(5).str();
  } else {
    Candidate = Name.str();
    Candidate += ".base";
  }
  DTransStructType *Other = TM.getStructType(Candidate);
  return isPadded(T, Other) ? Other : nullptr;
}

DTransRelatedTypesUtils::DTransRelatedTypesUtils(DTransTypeManager &TM) {
  const std::vector<DTransType *> Types(TM.types().begin(), TM.types().end());
  for (DTransType *T : Types) {
    auto *S = dyn_cast<DTransStructType>(T);
    if (!S || Related.count(S) || !S->getLLVMType() || !S->getLLVMType()->isStructTy())
      continue;
    if (DTransStructType *R = collectRelatedDTransType(S, TM)) {
      Related[S] = R;
      Related[R] = S;
    }
  }
}

DTransStructType *DTransRelatedTypesUtils::getRelatedTypeFor(const DTransType *T) const {
  auto It = Related.find(T);
  return It == Related.end() ? nullptr : It->second;
}

namespace {

void revertSafetyDataToOriginal(TypeInfo &TI, SafetyData Mask) {
  for (const auto &[Key, Base] : RelatedToBase)
    if ((Mask & Key) && TI.testSafetyData(Key | UnhandledUse)) {
      TI.resetSafetyData(Key);
      TI.setSafetyData(Base);
    }
}

/// Whether a padded structure's padding field was used in a way that the
/// pair cannot explain.
bool hasInvalidPaddedField(const StructInfo *P) {
  if (!P)
    return true;
  if (!P->hasPaddedField())
    return false;
  const FieldInfo &Pad = P->getField(P->getNumFields() - 1);
  if (Pad.getPaddingState() == FieldInfo::NotPadding)
    return false;
  if (P->testSafetyData(UnhandledUse | BadMemFuncManipulation))
    return true;
  if (Pad.isRead() || Pad.hasComplexUse() || Pad.isAddressTaken())
    return true;
  if ((Pad.isWritten() || Pad.getAllocFuncState() != FieldInfo::AFTop) &&
      !P->testSafetyData(BadMemFuncManipulationRelatedTypes))
    return true;
  return false;
}

void disableArraysWithConstantEntriesData(StructInfo &S) {
  for (FieldInfo &F : S.fields())
    if (F.isFieldAnArrayWithConstEntries())
      F.disableArrayConstantEntries();
}

void analyzeFieldsWithArrayConstantEntries(StructInfo &B, StructInfo &P) {
  for (unsigned I = 0, E = std::min(B.getNumFields(), P.getNumFields()); I != E; ++I) {
    FieldInfo &FB = B.getField(I), &FP = P.getField(I);
    const bool MB = FB.mayBeArrayWithConstantEntries(), MP = FP.mayBeArrayWithConstantEntries();
    if (!MB && !MP)
      continue;
    if (MB && MP) {
      SmallVector<std::pair<Constant *, Constant *>, 4> FromB(FB.arrayConstantEntries().begin(),
                                                              FB.arrayConstantEntries().end());
      for (auto &[K, V] : FromB)
        FP.addNewArrayConstantEntry(K, V);
      SmallVector<std::pair<Constant *, Constant *>, 4> FromP(FP.arrayConstantEntries().begin(),
                                                              FP.arrayConstantEntries().end());
      for (auto &[K, V] : FromP)
        FB.addNewArrayConstantEntry(K, V);
      continue;
    }
    FB.disableArrayConstantEntries();
    FP.disableArrayConstantEntries();
  }
}

} // namespace

//===----------------------------------------------------------------------===//
// The result
//===----------------------------------------------------------------------===//

DTransSafetyInfo::DTransSafetyInfo() = default;
DTransSafetyInfo::~DTransSafetyInfo() { reset(); }
DTransSafetyInfo::DTransSafetyInfo(DTransSafetyInfo &&) = default;
DTransSafetyInfo &DTransSafetyInfo::operator=(DTransSafetyInfo &&) = default;

void DTransSafetyInfo::reset() {
  TypeInfos.clear();
  CallInfos.reset();
  decltype(PendingFieldMappings)().swap(PendingFieldMappings);
  LoadFieldMap.clear();
  StoreFieldMap.clear();
  MultiMapped.clear();
  PtrSubMap.clear();
  VisitedCalls = VisitedCallList();
  VisitedCallsOf = nullptr;
  ConditionalFunctions.clear();
  RTU.reset();
  forgetWalks();
  WalksRemembered = false;
  PTA.reset();
  Reader.reset();
  TM.reset();
  UnhandledPtrSeen = false;
  AnalysisRan = false;
  MaxTotalFrequency = 0;
  FirstUnhandled = nullptr;
  Stop = StopReason::NotRun;
}

void DTransSafetyInfo::setUnhandledPtrSeen(const Value *V) {
  if (!UnhandledPtrSeen)
    FirstUnhandled = V;
  UnhandledPtrSeen = true;
}

bool DTransSafetyInfo::testSafetyData(const TypeInfo *TI, uint32_t Transform) const {
  return TI && TI->testSafetyData(getConditionsForTransform(Transform, getLangRuleOutOfBoundsOK()) |
                                  UnhandledUse);
}

TypeInfo *DTransSafetyInfo::getTypeInfo(const DTransType *Ty) const {
  auto It = TypeInfos.find(Ty);
  return It == TypeInfos.end() ? nullptr : It->second.get();
}

StructInfo *DTransSafetyInfo::getStructInfo(StructType *ST) const {
  if (!TM || !ST || !ST->hasName())
    return nullptr;
  return dyn_cast_if_present<StructInfo>(getTypeInfo(TM->getStructType(ST->getName())));
}

// Infos of types nested by value are made first (the nesting bounds the
// recursion); the pointee of a pointer is made afterwards from a worklist,
// so that cycles and long chains through pointers end without deep stacks.
TypeInfo *DTransSafetyInfo::createTypeInfo(DTransType *Root) {
  SmallVector<DTransType *, 8> Pointees;
  std::function<TypeInfo *(DTransType *)> Make = [&](DTransType *T) -> TypeInfo * {
    if (TypeInfo *Existing = getTypeInfo(T))
      return Existing;
    std::unique_ptr<TypeInfo> New;
    if (auto *A = dyn_cast<DTransArrayType>(T)) {
      TypeInfo *Elem = A->getElementType() ? Make(A->getElementType()) : nullptr;
      if (TypeInfo *Existing = getTypeInfo(T))
        return Existing;
      New = std::make_unique<ArrayInfo>(T, Elem, A->getNumElements());
    } else if (auto *S = dyn_cast<DTransStructType>(T)) {
      for (const DTransFieldMember &M : S->elements())
        for (DTransType *FT : M.types())
          if (FT)
            Make(FT);
      if (TypeInfo *Existing = getTypeInfo(T))
        return Existing;
      New = std::make_unique<StructInfo>(T);
    } else if (auto *P = dyn_cast<DTransPointerType>(T)) {
      New = std::make_unique<TypeInfo>(T, TypeInfo::PointerInfo);
      if (P->getPointerElementType())
        Pointees.push_back(P->getPointerElementType());
    } else {
      New = std::make_unique<TypeInfo>(T, TypeInfo::NonAggregateInfo);
    }
    TypeInfo *Raw = New.get();
    TypeInfos.insert({T, std::move(New)});
    linkRelatedTypes(T);
    return Raw;
  };
  TypeInfo *Result = Make(Root);
  while (!Pointees.empty())
    Make(Pointees.pop_back_val());
  return Result;
}

void DTransSafetyInfo::linkRelatedTypes(DTransType *T, TypeInfo *TI) {
  if (!RTU)
    return;
  DTransStructType *R = RTU->getRelatedTypeFor(T);
  if (!R)
    return;
  auto *S1 = dyn_cast_if_present<StructInfo>(TI ? TI : getTypeInfo(T));
  // A pair is linked once; a pair broken later stays broken.
  if (!S1 || S1->getRelatedType() || S1->getABIPaddingRole() != StructInfo::RoleNone)
    return;
  TypeInfo *RI = getTypeInfo(R);
  // Making R's info links the pair from R's side.
  if (!RI)
    RI = createTypeInfo(R);
  auto *S2 = dyn_cast_if_present<StructInfo>(RI);
  if (S1->getRelatedType() || !S2 || S2->getRelatedType() ||
      S2->getABIPaddingRole() != StructInfo::RoleNone)
    return;
  S1->setRelatedType(S2);
  S2->setRelatedType(S1);
  forgetWalks();
  StructInfo *Padded = S1->getNumFields() == S2->getNumFields() + 1 ? S1 : S2;
  StructInfo *Base = Padded == S1 ? S2 : S1;
  FieldInfo &Pad = Padded->getField(Padded->getNumFields() - 1);
  if (Pad.getPaddingState() != FieldInfo::PaddingUnusable)
    Pad.setPaddingState(FieldInfo::PaddingCandidate);
  Padded->setAsABIPaddingPaddedStructure();
  Base->setAsABIPaddingBaseStructure();
}

void DTransSafetyInfo::forgetWalks() {
  Walks.clear();
  RecentWalks.clear();
  RecentSettings.clear();
  ++WalksForgotten;
}

void DTransSafetyInfo::setBaseTypeInfoSafetyDataAlone(DTransType *T, SafetyData C) {
  for (SafetyData Rest = C; Rest; Rest &= Rest - 1)
    setBaseTypeInfoSafetyDataImpl(T, Rest & -Rest, false, false);
}

void DTransSafetyInfo::setBaseTypeInfoSafetyDataCascadeOnly(DTransType *T, SafetyData C) {
  for (SafetyData Rest = C; Rest; Rest &= Rest - 1) {
    const SafetyData Bit = Rest & -Rest;
    setBaseTypeInfoSafetyDataImpl(T, Bit, isCascadingSafetyCondition(Bit), false);
  }
}

void DTransSafetyInfo::setBaseTypeInfoSafetyDataAgain(DTransType *T, SafetyData C) {
  const unsigned Forgotten = WalksForgotten;
  // The propagation classes are those of each single condition.
  for (SafetyData Rest = C; Rest; Rest &= Rest - 1) {
    const SafetyData Bit = Rest & -Rest;
    setBaseTypeInfoSafetyDataImpl(T, Bit, isCascadingSafetyCondition(Bit),
                                  isPointerCarriedSafetyCondition(Bit));
  }
  // A pair linked during the walks emptied the tables, and the walks made
  // before it are not remembered: then the setting is not either.
  if (WalksRemembered && Forgotten == WalksForgotten)
    RecentSettings.insert({T, C}, NoAnswer());
}

// A worklist rather than recursion: long chains of structures through
// pointer fields must not deepen the stack. A type is expanded once per
// setting; the already-set test ends the walk through pointer cycles.
void DTransSafetyInfo::setBaseTypeInfoSafetyDataImpl(DTransType *T, SafetyData C, bool Cascade,
                                                     bool Carry) {
  struct Item {
    DTransType *Ty;
    bool Cascade;
    bool ThroughPointer;
  };
  // The root's walk is the same from every pointer or vector of it.
  DTransType *Root = stripPointersAndVectors(T);
  if (!Root || !(Root->isStructTy() || Root->isArrayTy()))
    return;
  if (WalksRemembered) {
    const unsigned Flags = unsigned(Cascade) * 2 + unsigned(Carry);
    if (RecentWalks.testAndInsert({Root, C, Flags}))
      return;
    if (!Walks.insert({Root, {C, Flags}}).second)
      return;
  }
  const bool Related = isRelatedTypeSafetyCondition(C);
  SmallVector<Item, 16> Work{{Root, Cascade, false}};
  SmallPtrSet<DTransType *, 16> Expanded;
  while (!Work.empty()) {
    Item It = Work.pop_back_val();
    DTransType *B = stripPointersAndVectors(It.Ty);
    if (!B || !(B->isStructTy() || B->isArrayTy()))
      continue;
    TypeInfo *TI = getOrCreateTypeInfo(B);
    if (It.ThroughPointer && TI->testSafetyData(C | UnhandledUse))
      continue;
    TI->setSafetyData(C);
    if (Related)
      if (auto *SI = dyn_cast<StructInfo>(TI))
        if (StructInfo *R = SI->getRelatedType())
          if (!R->testSafetyData(C | UnhandledUse))
            Work.push_back({R->getDTransType(), It.Cascade, false});
    if (!It.Cascade || !Expanded.insert(B).second)
      continue;
    auto Propagate = [&](DTransType *E) {
      if (!isTypeOfInterest(E))
        return;
      if (!E->isPointerTy())
        Work.push_back({E, true, false});
      else if (Carry)
        Work.push_back({stripPointers(E), true, true});
    };
    if (B->isArrayTy())
      Propagate(B->getArrayElementType());
    else
      forEachFieldType(cast<DTransStructType>(B), Propagate);
  }
}

TypeInfo *DTransSafetyInfo::getOrCreateTypeInfo(DTransType *Ty) {
  if (!Ty)
    return nullptr;
  if (TypeInfo *TI = getTypeInfo(Ty)) {
    linkRelatedTypes(Ty, TI);
    return TI;
  }
  return createTypeInfo(Ty);
}

std::pair<DTransType *, uint64_t>
DTransSafetyInfo::getByteFlattenedGEPElement(const GEPOperator *GEP) const {
  return PTA ? PTA->getByteFlattenedGEPElement(GEP) : std::pair<DTransType *, uint64_t>();
}

std::optional<std::pair<StructType *, uint64_t>>
DTransSafetyInfo::getStructField(const GEPOperator *GEP) const {
  for (const Use &Idx : GEP->indices())
    if (!isa<ConstantInt>(Idx))
      return std::nullopt;
  if (GEP->getNumIndices() == 1) {
    auto [Agg, Elem] = getByteFlattenedGEPElement(GEP);
    auto *S = dyn_cast_if_present<DTransStructType>(Agg);
    auto *ST = S ? dyn_cast_if_present<StructType>(S->getLLVMType()) : nullptr;
    if (!ST)
      return std::nullopt;
    return std::make_pair(ST, Elem);
  }
  auto *ST = dyn_cast<StructType>(GEP->getSourceElementType());
  if (!ST || !cast<ConstantInt>(GEP->getOperand(1))->isZero())
    return std::nullopt;
  for (unsigned I = 2, E = GEP->getNumOperands(); I != E; ++I) {
    const uint64_t Field = cast<ConstantInt>(GEP->getOperand(I))->getLimitedValue();
    if (!ST || Field >= ST->getNumElements())
      return std::nullopt;
    if (I + 1 == E)
      return std::make_pair(ST, Field);
    ST = dyn_cast<StructType>(ST->getElementType(Field));
  }
  return std::nullopt;
}

namespace {

/// What a map holds for an instruction mapped more than once: no field.
constexpr std::pair<StructType *, uint64_t> MappedTwice{nullptr, ~uint64_t(0)};

void addMapping(DenseMap<Instruction *, std::pair<StructType *, uint64_t>> &Map,
                SmallPtrSetImpl<Instruction *> &Twice, Instruction *I,
                std::pair<StructType *, uint64_t> Field) {
  // One probe: a second mapping replaces the first by the mark, which
  // stays.
  auto [It, New] = Map.try_emplace(I, Field);
  if (New || It->second == MappedTwice)
    return;
  It->second = MappedTwice;
  Twice.insert(I);
}

std::optional<std::pair<StructType *, uint64_t>>
findMapping(const DenseMap<Instruction *, std::pair<StructType *, uint64_t>> &Map,
            Instruction *I) {
  auto It = Map.find(I);
  if (It == Map.end() || It->second == MappedTwice)
    return std::nullopt;
  return It->second;
}

/// F was written in Fortran ("zemyx-lang"="fortran").
bool isFortran(const Function &F) {
  const Attribute A = F.getFnAttribute("zemyx-lang");
  return A.isStringAttribute() && A.getValueAsString() == "fortran";
}

} // namespace

void DTransSafetyInfo::applyFieldMappings() const {
  if (PendingFieldMappings.empty())
    return;
  size_t Loads = 0;
  for (const FieldMapping &E : PendingFieldMappings)
    Loads += E.Load;
  LoadFieldMap.reserve(LoadFieldMap.size() + Loads);
  StoreFieldMap.reserve(StoreFieldMap.size() + PendingFieldMappings.size() - Loads);
  for (const FieldMapping &E : PendingFieldMappings)
    addMapping(E.Load ? LoadFieldMap : StoreFieldMap, MultiMapped, E.I, E.Field);
  decltype(PendingFieldMappings)().swap(PendingFieldMappings);
}

std::optional<std::pair<StructType *, uint64_t>>
DTransSafetyInfo::getLoadMapping(Instruction *I) const {
  applyFieldMappings();
  return findMapping(LoadFieldMap, I);
}

std::optional<std::pair<StructType *, uint64_t>>
DTransSafetyInfo::getStoreMapping(Instruction *I) const {
  applyFieldMappings();
  return findMapping(StoreFieldMap, I);
}

bool DTransSafetyInfo::invalidate(Module &, const PreservedAnalyses &PA,
                                  ModuleAnalysisManager::Invalidator &) {
  auto PAC = PA.getChecker<DTransSafetyAnalyzer>();
  return !PAC.preserved() && !PAC.preservedSet<AllAnalysesOn<Module>>();
}

//===- Call sub-graphs ----------------------------------------------------===//

namespace {

using ReachMisses = SmallDenseSet<std::pair<const DTransType *, unsigned>, 16>;

bool reachesWithin(DTransType *A, DTransType *B, unsigned Depth, ReachMisses &Misses) {
  if (Depth <= 1 || !A)
    return false;
  if (A == B && A->isStructTy())
    return true;
  // Any hit ends the whole search, so a type met again at the same depth
  // is a miss: wide structures whose fields share types are walked once.
  if (!Misses.insert({A, Depth}).second)
    return false;
  if (auto *S = dyn_cast<DTransStructType>(A)) {
    for (unsigned I = 0, E = S->getNumFields(); I != E; ++I)
      if (reachesWithin(S->getFieldType(I), B, Depth - 1, Misses))
        return true;
    return false;
  }
  if (A->isArrayTy())
    return reachesWithin(A->getArrayElementType(), B, Depth - 1, Misses);
  if (A->isPointerTy())
    return reachesWithin(A->getPointerElementType(), B, Depth - 1, Misses);
  return false;
}

/// B lies inside A within Depth steps (a field, an array element or a
/// pointee each take one).
bool reachesWithin(DTransType *A, DTransType *B, unsigned Depth) {
  ReachMisses Misses;
  return reachesWithin(A, B, Depth, Misses);
}

} // namespace

DTransStructType *DTransSafetyInfo::callSubGraphOwnerOf(Function *F) {
  auto *FT = F ? dyn_cast_if_present<DTransFunctionType>(Reader->getDTransTypeFromMD(F))
               : nullptr;
  DTransType *First = FT && FT->getNumArgs() ? FT->getArgType(0) : nullptr;
  auto *E = dyn_cast_if_present<DTransStructType>(
      First && First->isPointerTy() ? First->getPointerElementType() : nullptr);
  return E && isa_and_present<StructType>(E->getLLVMType()) ? E : nullptr;
}

void DTransSafetyInfo::updateSubGraphNode(Function *F, DTransStructType *S) {
  updateSubGraphNode(callSubGraphOwnerOf(F), S);
}

void DTransSafetyInfo::updateSubGraphNode(DTransStructType *E, DTransStructType *S) {
  auto *SI = dyn_cast_if_present<StructInfo>(getTypeInfo(S));
  if (!SI || SI->isCallSubGraphBottom())
    return;
  if (!E || !reachesWithin(E, S, 5)) {
    SI->setCallSubGraphBottom();
    return;
  }
  auto *EIR = cast<StructType>(E->getLLVMType());
  StructType *Root = SI->getCallSubGraphRoot();
  if (!Root) {
    SI->setCallSubGraphRoot(EIR);
    return;
  }
  DTransStructType *PD = Root->hasName() ? TM->getStructType(Root->getName()) : nullptr;
  if (PD && reachesWithin(E, PD, 5))
    SI->setCallSubGraphRoot(EIR);
  else if (!PD || !reachesWithin(PD, E, 5))
    SI->setCallSubGraphBottom();
}

void DTransSafetyInfo::setBaseTypeCallGraph(Function *F, DTransType *T) {
  SmallPtrSet<DTransType *, 8> Marked;
  setBaseTypeCallGraph(callSubGraphOwnerOf(F), T, Marked);
}

void DTransSafetyInfo::setBaseTypeCallGraph(DTransStructType *Owner, DTransType *T,
                                            SmallPtrSetImpl<DTransType *> &Marked) {
  // A work list: structures nest deeply. Pointer fields are not followed.
  SmallVector<DTransType *, 8> Work{T};
  while (!Work.empty()) {
    DTransType *X = Work.pop_back_val();
    if (!X || !isTypeOfInterest(X) || !Marked.insert(X).second)
      continue;
    if (auto *S = dyn_cast<DTransStructType>(X)) {
      updateSubGraphNode(Owner, S);
      for (unsigned I = S->getNumFields(); I-- != 0;)
        Work.push_back(S->getFieldType(I));
    } else if (X->isArrayTy()) {
      Work.push_back(X->getArrayElementType());
    }
  }
}

// All updates for one function use the same owner, and after the first one
// a structure's root is either bottom, that owner, or an owner that holds it
// and that it does not hold: the same update again changes nothing. So each
// type is marked once per function, not once per use.
struct DTransSafetyInfo::CallGraphMarks {
  /// The structure the function's first parameter points to, or null.
  DTransStructType *Owner = nullptr;
  SmallPtrSet<DTransType *, 16> Marked;
  // The aliases met in the current function. What an alias leads to reads
  // only the alias and Marked, which only grows: an alias met again has
  // nothing left to mark, and most records of a function share a few.
  SmallDenseSet<DTransType *, 16> Considered;
  // For the same reason each argument and constant operand is marked once
  // per function: an argument when it has a use, a constant at its first
  // use. (Past a few entries a set of this kind is hashed; a larger inline
  // buffer would be searched one entry at a time at every operand.)
  SmallPtrSet<const Constant *, 4> SeenConstants;
  // The aliases and constants met last, by a hash of their address: most
  // repeat one met a few instructions before, which is in its set already,
  // and a hit here skips the probe. An alias set of several types whose
  // every type was considered is kept with the aliases, by its shared set.
  // Emptied with the sets at each function.
  RecentKeys<const void *, 128> RecentAliases;
  RecentKeys<const void *, 128> RecentConstants;
};

inline void DTransSafetyInfo::markCallGraphRecord(ValueTypeInfo *R, CallGraphMarks &S) {
  if (!R)
    return;
  // Only the aliases are marked. Most records of a function share a few
  // sets: a set of one type is its type, which is marked once, and a
  // larger set met before in this function has nothing left to mark.
  const ValueTypeInfo::TypeAliasSet &Aliases = aliasesOf(*R);
  const void *Set = reinterpret_cast<const void *>(Aliases.word());
  if (Set && !S.RecentAliases.contains(Set))
    markCallGraphAliases(*R, S);
}

void DTransSafetyInfo::markCallGraphAliases(const ValueTypeInfo &R, CallGraphMarks &S) {
  const ValueTypeInfo::TypeAliasSet &Aliases = aliasesOf(R);
  const void *Set = reinterpret_cast<const void *>(Aliases.word());
  // Marking changes type infos only, never the record's set.
  for (DTransType *A : Aliases) {
    if (S.RecentAliases.testAndInsert(A))
      continue;
    if (!S.Considered.insert(A).second)
      continue;
    DTransType *X = stripPointers(A);
    if (X && (X->isStructTy() || X->isArrayTy()) && !S.Marked.count(X) && isTypeOfInterest(A))
      setBaseTypeCallGraph(S.Owner, X, S.Marked);
  }
  // Every alias of the set is considered now.
  S.RecentAliases.insert(Set, NoAnswer());
}

void DTransSafetyInfo::startCallGraphInfo(Function &F, ArrayRef<const Constant *> Constants,
                                          CallGraphMarks &S) {
  S.Marked.clear();
  S.Considered.clear();
  S.SeenConstants.clear();
  S.RecentAliases.clear();
  S.RecentConstants.clear();
  S.Owner = callSubGraphOwnerOf(&F);
  for (Argument &A : F.args())
    if (!A.use_empty())
      markCallGraphRecord(PTA->getValueTypeInfo(&A), S);
  for (const Constant *C : Constants)
    markCallGraphConstant(C, S);
}

inline void DTransSafetyInfo::markCallGraphConstant(const Constant *C, CallGraphMarks &S) {
  if (S.RecentConstants.testAndInsert(C))
    return;
  if (S.SeenConstants.insert(C).second)
    markCallGraphRecord(PTA->getValueTypeInfo(C), S);
}

inline void DTransSafetyInfo::collectCallGraphInfo(Instruction &I, ValueTypeInfo *Own,
                                                   CallGraphMarks &S) {
  // Only values and calls get a record of their own (Own): a store, a
  // branch or a return has none.
  markCallGraphRecord(Own, S);
  // Constant data never has a record of its own (its records are per use),
  // so it is not looked up.
  for (Value *Op : I.operands()) {
    // Among the value kinds the constants come first, constant data
    // leading them: one comparison tells a constant that is not data.
    static_assert(Value::ConstantFirstVal == 0 && Value::ConstantDataFirstVal == 0 &&
                      Value::ConstantAggregateFirstVal == Value::ConstantDataLastVal + 1,
                  "constant data leads the constants");
    if (unsigned(Op->getValueID()) - Value::ConstantAggregateFirstVal >
        unsigned(Value::ConstantLastVal - Value::ConstantAggregateFirstVal))
      continue;
    markCallGraphConstant(cast<Constant>(Op), S);
  }
}

void DTransSafetyInfo::analyzeModule(Module &M, GetTLIFn GetTLI, bool WholeProgramSafe,
                                     bool LibVHQAllowedEverywhere, DTransImmutableInfo *Immutable,
                                     GetBFIFn GetBFI) {
  VisitedCalls = VisitedCallList();
  VisitedCallsOf = nullptr;
  TM = std::make_unique<DTransTypeManager>(M.getContext());
  Reader = std::make_unique<TypeMetadataReader>(*TM);
  // The reader's walk passes every operand: the call sub-graph step takes
  // the constants among them from it.
  Reader->keepOperandConstants();
  // Nothing else reads them: an analysis that stops before the step frees
  // them as it stops.
  auto Stopped = [&](StopReason Why) {
    Stop = Why;
    Reader->releaseOperandConstants();
  };
  if (!Reader->initialize(M))
    return Stopped(StopReason::NoTypeMetadata);
  if (!WholeProgramSafe)
    return Stopped(StopReason::NotWholeProgram);
  if (!LibVHQAllowedEverywhere)
    return Stopped(StopReason::LibrarySupportNotAllowed);
  PTA = std::make_unique<PtrTypeAnalyzer>(M.getContext(), *TM, *Reader, M.getDataLayout(),
                                          GetTLI);
  PTA->run(M);
  if (PTA->getUnsupportedAddressSpaceSeen())
    return Stopped(StopReason::UnsupportedAddressSpace);
  RTU = std::make_unique<DTransRelatedTypesUtils>(*TM);
  // Nearly every allocation and free gets a record: room for them at once.
  CallInfos.reserve(PTA->getAllocationAndFreeCallCount());
  {
    DTransBadCastingAnalyzerOP BCA(M.getContext(), *this, *PTA, *TM, GetTLI, M);
    DTransSafetyInstVisitor Visitor(M.getDataLayout(), GetTLI, GetBFI, *this, *PTA, BCA, *TM,
                                    *Reader);
    for (Function &F : M)
      HasFortran |= isFortran(F);
    BCA.analyzeBeforeVisit();
    // Until the bad-casting analyzer's after-visit step nothing removes a
    // condition or breaks a pair.
    WalksRemembered = DTransRememberConditionWalks;
    Visitor.visitModule(M);
    CallGraphMarks Marks;
    // Nothing has changed M since the reader walked it.
    const OperandConstantList *Operands = Reader->getOperandConstants(M);
    assert((!Operands || Operands->FunctionBegin.size() == M.size() + 1) &&
           "the reader's walk lists every function");
    // One walk of F's body, the call sub-graph step marking what Mark(I,
    // Own) takes of each instruction; a function object, so that each
    // form of the step is inlined in its own copy of the walk.
    auto WalkFunction = [&](Function &F, ArrayRef<const Constant *> Constants, auto &&Mark) {
      VisitedCalls.Functions.push_back(&F);
      VisitedCalls.Begin.push_back(VisitedCalls.Calls.size());
      startCallGraphInfo(F, Constants, Marks);
      Visitor.visitFunctionBody(F, [&](Instruction &I, ValueTypeInfo *Own, CallBase *Call) {
        Mark(I, Own);
        if (Call)
          VisitedCalls.Calls.push_back(Call);
      });
    };
    size_t FunctionNo = 0;
    for (Function &F : M) {
      if (Operands) {
        // The constants were given to startCallGraphInfo: only the records.
        const uint32_t Begin = Operands->FunctionBegin[FunctionNo];
        WalkFunction(F,
                     ArrayRef<const Constant *>(Operands->Constants)
                         .slice(Begin, Operands->FunctionBegin[FunctionNo + 1] - Begin),
                     [&](Instruction &, ValueTypeInfo *Own) { markCallGraphRecord(Own, Marks); });
      } else {
        WalkFunction(F, {}, [&](Instruction &I, ValueTypeInfo *Own) {
          collectCallGraphInfo(I, Own, Marks);
        });
      }
      ++FunctionNo;
    }
    Reader->releaseOperandConstants();
    VisitedCalls.Begin.push_back(VisitedCalls.Calls.size());
    VisitedCallsOf = &M;
    WalksRemembered = false;
    // The table is not needed again: its buckets go with it.
    decltype(Walks)().swap(Walks);
    forgetWalks();
    BCA.analyzeAfterVisit();
    BCA.getConditionalFunctions(ConditionalFunctions);
  }
  postProcessArraysWithConstantEntries();
  postProcessRelatedTypesAnalysis();
  postProcessFieldValueInfo();
  AnalysisRan = true;
  Stop = StopReason::Completed;
  if (Immutable)
    for (auto &Entry : TypeInfos) {
      auto *SI = dyn_cast<StructInfo>(Entry.second.get());
      auto *ST = SI ? dyn_cast_if_present<StructType>(SI->getType().getLLVMType()) : nullptr;
      if (!ST)
        continue;
      for (unsigned I = 0, E = SI->getNumFields(); I != E; ++I) {
        const FieldInfo &F = SI->getField(I);
        SmallVector<Constant *, 4> Values(F.values().begin(), F.values().end());
        SmallVector<Constant *, 4> IAValues(F.indirectArrayValues().begin(),
                                            F.indirectArrayValues().end());
        SmallVector<DTransImmutableInfo::ArrayEntry, 4> Entries(
            F.arrayConstantEntries().begin(), F.arrayConstantEntries().end());
        Immutable->addStructFieldInfo(ST, I, Values, IAValues, Entries);
      }
    }
  computeTotalFrequencies();
}

void DTransSafetyInfo::computeTotalFrequencies() {
  const uint64_t Max = std::numeric_limits<uint64_t>::max();
  MaxTotalFrequency = 0;
  for (auto &Entry : TypeInfos)
    if (auto *SI = dyn_cast<StructInfo>(Entry.second.get())) {
      uint64_t Total = 0;
      for (const FieldInfo &F : SI->fields())
        Total = F.getFrequency() > Max - Total ? Max : Total + F.getFrequency();
      SI->setTotalFrequency(Total);
      MaxTotalFrequency = std::max(MaxTotalFrequency, Total);
    }
}

void DTransSafetyInfo::postProcessArraysWithConstantEntries() {
  if (getLangRuleOutOfBoundsOK())
    return;
  for (auto &Entry : TypeInfos)
    if (auto *SI = dyn_cast<StructInfo>(Entry.second.get()))
      for (FieldInfo &F : SI->fields())
        if (F.isFieldAnArrayWithConstEntries() &&
            (SI->testSafetyData(ArrayEntryBlockers) || F.isRead() || F.isAddressTaken() ||
             F.isNestedElementAccess() || (F.isWritten() && F.getModRefState() != 0)))
          F.disableArrayConstantEntries();
}

void DTransSafetyInfo::postProcessRelatedTypesAnalysis() {
  if (!RTU || !RTU->hasRelatedTypes())
    return;
  // Confirm or break every pair.
  for (auto &Entry : TypeInfos) {
    auto *S = dyn_cast<StructInfo>(Entry.second.get());
    if (!S || !S->getRelatedType() ||
        S->testSafetyData(UnhandledUse | PaddedStructOfPair | BaseStructOfPair))
      continue;
    StructInfo *Other = S->getRelatedType();
    StructInfo *P = S->getABIPaddingRole() == StructInfo::RolePadded &&
                            Other->getABIPaddingRole() == StructInfo::RoleBase
                        ? S
                        : Other;
    StructInfo *B = P == S ? Other : S;
    const bool PMarked = P->testSafetyData(RelatedKeyMask | UnhandledUse);
    const bool BMarked = B->testSafetyData(RelatedKeyMask | UnhandledUse);
    const bool Fails = hasInvalidPaddedField(P) || PMarked != BMarked;
    if (Fails) {
      if (P->getNumFields())
        P->getField(P->getNumFields() - 1).setPaddingState(FieldInfo::PaddingUnusable);
      if (!DTransTestPaddedStructsAnalyzer) {
        P->unsetRelatedType();
        revertSafetyDataToOriginal(*P, RelatedKeyMask);
        revertSafetyDataToOriginal(*B, RelatedKeyMask);
        disableArraysWithConstantEntriesData(*P);
        disableArraysWithConstantEntriesData(*B);
        continue;
      }
    }
    P->setSafetyData(PaddedStructOfPair);
    B->setSafetyData(BaseStructOfPair);
    analyzeFieldsWithArrayConstantEntries(*B, *P);
  }

  // Related-type conditions that a structure of the element-zero chain
  // already holds in their base form are turned back everywhere the
  // structure reaches.
  SmallVector<StructInfo *, 16> Structs;
  for (auto &Entry : TypeInfos)
    if (auto *S = dyn_cast<StructInfo>(Entry.second.get()))
      if (S->testSafetyData(RelatedKeyMask | UnhandledUse))
        Structs.push_back(S);
  for (StructInfo *S : Structs) {
    SafetyData Result = 0;
    SmallPtrSet<DTransType *, 8> Chain;
    DTransType *Cur = S->getDTransType();
    while (true) {
      auto *ST = dyn_cast_if_present<DTransStructType>(Cur);
      if (!ST)
        break;
      if (ST->getNumFields() == 0 || !Chain.insert(ST).second) {
        Result = RelatedKeyMask;
        break;
      }
      if (TypeInfo *TI = getTypeInfo(ST))
        for (const auto &[Key, Base] : RelatedToBase)
          if (TI->testSafetyData(Base | UnhandledUse))
            Result |= Key;
      if (Result == RelatedKeyMask)
        break;
      Cur = ST->getFieldType(0);
    }
    if (!Result)
      continue;
    // Every type reachable from S (and its partner) once.
    SmallVector<DTransType *, 16> Work{S->getDTransType()};
    if (StructInfo *R = S->getRelatedType())
      Work.push_back(R->getDTransType());
    SmallPtrSet<DTransType *, 16> Seen(Work.begin(), Work.end());
    while (!Work.empty()) {
      DTransType *T = Work.pop_back_val();
      if (TypeInfo *TI = getTypeInfo(T))
        revertSafetyDataToOriginal(*TI, Result);
      auto Push = [&](DTransType *N) {
        if (N && Seen.insert(N).second)
          Work.push_back(N);
      };
      if (auto *ST = dyn_cast<DTransStructType>(T)) {
        for (const DTransFieldMember &M : ST->elements())
          for (DTransType *FT : M.types())
            Push(FT);
      } else if (T->isArrayTy()) {
        Push(T->getArrayElementType());
      } else if (T->isVectorTy()) {
        Push(T->getVectorElementType());
      } else if (T->isPointerTy()) {
        Push(T->getPointerElementType());
      }
    }
  }
}

void DTransSafetyInfo::postProcessFieldValueInfo() {
  const bool OOB = getLangRuleOutOfBoundsOK();
  for (auto &Entry : TypeInfos) {
    auto *SI = dyn_cast<StructInfo>(Entry.second.get());
    if (!SI)
      continue;
    const bool V = testSafetyData(SI, FieldValueTransform);
    const bool A = testSafetyData(SI, FieldAllocFunctionTransform);
    for (unsigned I = 0, E = SI->getNumFields(); I != E; ++I) {
      FieldInfo &F = SI->getField(I);
      if (F.getPaddingState() == FieldInfo::PaddingCandidate)
        continue;
      Type *FT = F.getType().getLLVMType();
      const bool Agg = FT && (FT->isStructTy() || FT->isArrayTy());
      const bool Escaped = F.isAddressTaken() && !OOB;
      if (V || Agg || Escaped)
        F.setValueSetIncomplete();
      if (A || Agg || Escaped)
        SI->updateSingleAllocFuncToBottom(I);
    }
  }
}

//===----------------------------------------------------------------------===//
// The analysis and its printer
//===----------------------------------------------------------------------===//

DTransSafetyInfo DTransSafetyAnalyzer::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  const WholeProgramAnswers WP = DTransWholeProgramAnswersAnalysis::get(M, MAM);
  DTransImmutableInfo &Immutable = MAM.getResult<DTransImmutableAnalysis>(M);
  DTransSafetyInfo Result;
  Result.analyzeModule(
      M,
      [&FAM](const Function &F) -> const TargetLibraryInfo & {
        return FAM.getResult<TargetLibraryAnalysis>(const_cast<Function &>(F));
      },
      WP.WholeProgramSafe, WP.LibVHQAllowedEverywhere, &Immutable,
      [&FAM](Function &F) -> BlockFrequencyInfo * {
        return &FAM.getResult<BlockFrequencyAnalysis>(F);
      });
  return Result;
}

namespace {

std::string typeText(const DTransType *T) {
  std::string S;
  raw_string_ostream OS(S);
  if (T)
    OS << *T;
  else
    OS << "<null>";
  return S;
}

std::string valueText(const Value *V) {
  std::string S;
  raw_string_ostream OS(S);
  if (!V)
    return "<none>";
  if (V->hasName())
    OS << (isa<GlobalValue>(V) ? "@" : "%") << V->getName();
  else
    V->printAsOperand(OS, false);
  return S;
}

void printConditions(raw_ostream &OS, SafetyData SD) {
  if (!SD) {
    OS << " none";
    return;
  }
  for (unsigned Bit = 0; Bit != 64; ++Bit)
    if (SD >> Bit & 1)
      OS << ' ' << getSafetyConditionName(Bit);
}

void printConstantSet(raw_ostream &OS, const ConstantSet &Set) {
  ListSeparator Sep(", ");
  OS << '[';
  for (Constant *C : Set) {
    OS << Sep;
    C->printAsOperand(OS, true);
  }
  OS << ']';
}

template <typename SetT> void printFunctions(raw_ostream &OS, const SetT &Set) {
  std::vector<std::string> Names;
  for (Function *F : Set)
    Names.push_back(F->getName().str());
  llvm::sort(Names);
  ListSeparator Sep(", ");
  OS << '[';
  for (auto &N : Names)
    OS << Sep << '@' << N;
  OS << ']';
}

const char *const RoleNames[] = {"none", "base", "padded", "invalid"};
const char *const AllocStateNames[] = {"top", "single", "bottom"};
const char *const PaddingNames[] = {"candidate", "unusable", "not padding"};
const char *const CallKindNames[] = {"alloc", "free", "memfunc"};

} // namespace

void llvm::dtransOP::printDTransSafetyInfo(const DTransSafetyInfo &Info, raw_ostream &OS) {
  OS << "dtrans-safety: ";
  switch (Info.getStopReason()) {
  case DTransSafetyInfo::StopReason::NotRun:
    OS << "not run\n";
    return;
  case DTransSafetyInfo::StopReason::NoTypeMetadata:
    OS << "stopped: no type metadata\n";
    return;
  case DTransSafetyInfo::StopReason::NotWholeProgram:
    OS << "stopped: not whole-program safe\n";
    return;
  case DTransSafetyInfo::StopReason::LibrarySupportNotAllowed:
    OS << "stopped: library support not allowed everywhere\n";
    return;
  case DTransSafetyInfo::StopReason::UnsupportedAddressSpace:
    OS << "stopped: unsupported address space\n";
    return;
  case DTransSafetyInfo::StopReason::Completed:
    break;
  }
  OS << "completed\n";
  OS << "useDTransSafetyAnalysis: " << (Info.useDTransSafetyAnalysis() ? "true" : "false");
  if (Info.sawUnhandledPointer())
    OS << " (unhandled pointer: " << valueText(Info.getFirstUnhandledValue()) << ")";
  OS << "\nmax total frequency: " << Info.getMaxTotalFrequency() << "\n";
  if (!Info.conditionalFunctions().empty()) {
    OS << "conditional functions: ";
    printFunctions(OS, Info.conditionalFunctions());
    OS << "\n";
  }

  // Aggregates by their text, so that the output does not depend on the
  // order in which types were created.
  std::vector<std::pair<std::string, const TypeInfo *>> Aggregates;
  for (auto &Entry : Info.typeInfos()) {
    const TypeInfo *TI = Entry.second.get();
    if (TI->getKind() == TypeInfo::StructInfo || TI->getKind() == TypeInfo::ArrayInfo)
      Aggregates.emplace_back(typeText(TI->getDTransType()), TI);
  }
  llvm::sort(Aggregates, [](auto &A, auto &B) { return A.first < B.first; });
  for (auto &[Name, TI] : Aggregates) {
    OS << "type " << Name << ":";
    printConditions(OS, TI->getSafetyData());
    OS << "\n";
    const auto *SI = dyn_cast<StructInfo>(TI);
    if (!SI)
      continue;
    OS << "  role: " << RoleNames[SI->getABIPaddingRole()];
    if (SI->getRelatedType())
      OS << ", related: " << typeText(SI->getRelatedType()->getDTransType());
    OS << ", total frequency: " << SI->getTotalFrequency();
    if (SI->isCallSubGraphBottom())
      OS << ", call graph: bottom";
    else if (StructType *Root = SI->getCallSubGraphRoot())
      OS << ", call graph: %" << Root->getName();
    OS << "\n";
    for (unsigned I = 0, E = SI->getNumFields(); I != E; ++I) {
      const FieldInfo &F = SI->getField(I);
      OS << "  field " << I << " " << typeText(F.getDTransType()) << ":";
      if (F.isRead())
        OS << " read";
      if (F.isWritten())
        OS << " written";
      if (!F.isValueUnused())
        OS << " value-used";
      if (F.hasComplexUse())
        OS << " complex-use";
      if (F.isAddressTaken())
        OS << " address-taken";
      if (F.isMismatchedAccess())
        OS << " mismatched-access";
      if (F.isNestedElementAccess())
        OS << " nested-element-access";
      OS << "\n    values (" << (F.isValueSetComplete() ? "complete" : "incomplete") << "): ";
      printConstantSet(OS, F.values());
      if (!F.indirectArrayValues().empty()) {
        OS << "\n    indirect-array values: ";
        printConstantSet(OS, F.indirectArrayValues());
      }
      OS << "\n    alloc function: " << AllocStateNames[F.getAllocFuncState()];
      if (F.getSingleAllocFunction())
        OS << " @" << F.getSingleAllocFunction()->getName();
      OS << ", frequency: " << F.getFrequency()
         << ", padding: " << PaddingNames[F.getPaddingState()] << "\n    readers: ";
      printFunctions(OS, F.readers());
      OS << ", writers: ";
      printFunctions(OS, F.writers());
      OS << "\n";
      if (F.mayBeArrayWithConstantEntries() || !F.arrayConstantEntries().empty()) {
        OS << "    array entries" << (F.mayBeArrayWithConstantEntries() ? "" : " (disabled)")
           << ":";
        for (auto &[K, V] : F.arrayConstantEntries()) {
          OS << ' ' << cast<ConstantInt>(K)->getValue() << '=';
          if (V)
            V->printAsOperand(OS, false);
          else
            OS << "?";
        }
        OS << "\n";
      }
    }
  }
  for (auto &[I, T] : Info.ptrSubMappings()) {
    OS << "pointer difference of " << typeText(T) << ":";
    I->print(OS);
    OS << "\n";
  }
  for (auto &[I, Infos] : Info.getCallInfoManager().infos())
    for (auto &CI : Infos) {
      OS << "call info " << CallKindNames[CI->getCallInfoKind()] << " kind "
         << CI->getKindValue() << ":";
      I->print(OS);
      OS << "\n";
    }
}

PreservedAnalyses DTransSafetyPrinterPass::run(Module &M, ModuleAnalysisManager &MAM) {
  printDTransSafetyInfo(MAM.getResult<DTransSafetyAnalyzer>(M), OS);
  return PreservedAnalyses::all();
}
