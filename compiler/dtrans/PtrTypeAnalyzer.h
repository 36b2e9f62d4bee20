//===- PtrTypeAnalyzer.h - Declared and usage types of pointer values -*- C++ -*-===//
//
// With opaque pointers a value does not say what it points to. The analyzer
// recovers, for every value that carries a pointer, the DTrans types it is
// declared as (metadata, allocas, globals, signatures) and the types it is
// used as (loads, stores, address computations, calls), and which aggregate
// elements it points into. It changes no IR. One analyzer is built per
// module analysis, run once, then only queried; it owns every record it
// hands out.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_PTRTYPEANALYZER_H
#define ZEMYX_DTRANS_PTRTYPEANALYZER_H

#include "DTransAllocation.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Compiler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <algorithm>
#include <atomic>
#include <utility>

namespace llvm {

class CallBase;
class DataLayout;
class Function;
class GEPOperator;
class LLVMContext;
class Module;
class TargetLibraryInfo;
class User;
class Value;

namespace dtransOP {

class DTransStructType;
class DTransType;
class DTransTypeManager;
class PtrTypeAnalyzerImpl;
class TypeMetadataReader;
class RecordArena;

/// The declared and usage types of one value (or of one use of a constant
/// such as null, which can mean a different type at every place).
class ValueTypeInfo {
public:
  enum ValueAnalysisType : uint32_t { VAT_Declared = 0, VAT_Usage = 1 };
  enum AnalysisState : uint32_t { NotAnalyzed = 0, PartiallyAnalyzed = 1, CompletelyAnalyzed = 2 };

  /// Where inside an aggregate the value points.
  struct PointeeLoc {
    enum PointeeLocKind : uint32_t { PLK_Field = 0, PLK_ByteOffset = 1, PLK_UnknownOffset = 2 };
    using PathEntry = std::pair<DTransType *, uint64_t>;

    /// Nearly every path is empty: an empty one is a null pointer, so an
    /// entry stays small and copying it allocates nothing.
    class PathList {
    public:
      using const_iterator = const PathEntry *;
      PathList() = default;
      PathList(const PathList &Other) { *this = Other; }
      PathList(PathList &&) = default;
      PathList &operator=(const PathList &Other) {
        if (this != &Other)
          assign(Other.begin(), Other.end());
        return *this;
      }
      PathList &operator=(PathList &&) = default;

      void assign(const_iterator First, const_iterator Last) {
        if (First == Last) {
          Entries.reset();
          return;
        }
        Entries = std::make_unique<SmallVector<PathEntry, 2>>(First, Last);
      }
      void append(const_iterator First, const_iterator Last) {
        if (First == Last)
          return;
        if (!Entries)
          Entries = std::make_unique<SmallVector<PathEntry, 2>>();
        Entries->append(First, Last);
      }
      const_iterator begin() const { return Entries ? Entries->begin() : nullptr; }
      const_iterator end() const { return Entries ? Entries->end() : nullptr; }
      size_t size() const { return Entries ? Entries->size() : 0; }
      bool empty() const { return !Entries || Entries->empty(); }

    private:
      std::unique_ptr<SmallVector<PathEntry, 2>> Entries;
    };

    PointeeLocKind Kind = PLK_Field;
    /// Field or element number, byte offset, or 0 for an unknown offset.
    uint64_t IndexOrOffset = 0;
    /// Innermost first: the enclosing aggregates and the indices taken to
    /// reach this entry's aggregate. Not part of the set's key.
    PathList Path;
  };
  using ElementPointee = std::pair<DTransType *, PointeeLoc>;

  /// Unique on (type, kind, index or offset); within one type fields come
  /// before the other kinds.
  struct ElementPointeeLess {
    bool operator()(const ElementPointee &A, const ElementPointee &B) const {
      if (A.first != B.first)
        return std::less<DTransType *>()(A.first, B.first);
      if (A.second.Kind != B.second.Kind)
        return A.second.Kind < B.second.Kind;
      return A.second.IndexOrOffset < B.second.IndexOrOffset;
    }
  };
  /// Insertion-ordered, so that every rule that walks a set sees the same
  /// order from run to run. Nearly every set holds one type, kept in place.
  /// A larger one is immutable and shared: adding a type moves the set to
  /// the one a type larger, which the record's arena finds or makes once.
  /// Most records hold one of a few sets, so a copy never allocates and an
  /// addition seen before is a lookup.
  class TypeAliasSet {
  public:
    using const_iterator = DTransType *const *;
    struct Buffer;
    /// A set of two or more types, shared by every record that holds it.
    struct Shared {
      /// A prefix of Buf's types: a set and the sets grown from it share
      /// one buffer as long as they grow in a line.
      DTransType *const *Types = nullptr;
      Buffer *Buf = nullptr;
      uint32_t Size = 0;
      uint32_t PtrToAggregateCount = 0;
      uint32_t AggregateCount = 0;
      size_t count(DTransType *Ty) const;
      /// The set's dominant aggregate type, found at its first query and
      /// kept, as the set never changes: 0 until then, else the type's
      /// address with the low bit set (1 alone: no dominant type). Queries
      /// from several threads may each find it; they store the same value.
      mutable std::atomic<uintptr_t> Dominant{0};
    };

    size_t count(DTransType *Ty) const {
      if (!Spilled)
        return Size != 0 && One == Ty;
      return Many->count(Ty);
    }
    const_iterator begin() const { return Spilled ? Many->Types : &One; }
    const_iterator end() const { return begin() + Size; }
    DTransType *front() const { return *begin(); }
    size_t size() const { return Size; }
    bool empty() const { return Size == 0; }
    /// Ty is the set's one type.
    bool isOnly(const DTransType *Ty) const { return !Spilled && Size == 1 && One == Ty; }
    unsigned getNumPtrToAggregate() const {
      return Spilled ? Many->PtrToAggregateCount : OnePtrToAggregate;
    }
    unsigned getNumAggregate() const { return Spilled ? Many->AggregateCount : OneAggregate; }
    /// The shared set of two or more types; null for a set held in place.
    const Shared *shared() const { return Spilled ? Many : nullptr; }
    /// Every type of Other is in this set, known without a search: the
    /// same set, an empty Other, or two shared sets of which Other's types
    /// begin this one's buffer run (a set grown from another keeps its
    /// types in front). False says nothing.
    bool holdsWithoutSearch(const TypeAliasSet &Other) const {
      if (Other.Size == 0 || word() == Other.word())
        return true;
      return Spilled && Other.Spilled && Other.Many->Types == Many->Types &&
             Other.Size <= Size;
    }
    /// The set's one type (null when empty) or its shared set: tells two
    /// sets apart.
    uintptr_t word() const {
      return Spilled ? reinterpret_cast<uintptr_t>(Many) : reinterpret_cast<uintptr_t>(One);
    }

  private:
    friend class ValueTypeInfo;
    union {
      DTransType *One = nullptr;
      const Shared *Many;
    };
    uint32_t Size = 0;
    bool Spilled = false;
    bool OnePtrToAggregate = false;
    bool OneAggregate = false;
  };

  /// An ordered set kept as a sorted vector: most values point into one
  /// element or none. Immutable and shared like a type set.
  class ElementPointeeSet {
  public:
    using const_iterator = const ElementPointee *;
    size_t count(const ElementPointee &P) const {
      auto *It = std::lower_bound(Entries.begin(), Entries.end(), P, ElementPointeeLess());
      return It != Entries.end() && !ElementPointeeLess()(P, *It);
    }
    const_iterator begin() const { return Entries.begin(); }
    const_iterator end() const { return Entries.end(); }
    size_t size() const { return Entries.size(); }
    bool empty() const { return Entries.empty(); }
    /// The set's one entry has the key (Ty, Loc).
    bool isOnly(const DTransType *Ty, const PointeeLoc &Loc) const {
      return Entries.size() == 1 && Entries.front().first == Ty &&
             Entries.front().second.Kind == Loc.Kind &&
             Entries.front().second.IndexOrOffset == Loc.IndexOrOffset;
    }
    /// Where (Ty, Loc) is or would go, and whether it is there.
    std::pair<const_iterator, bool> find(const DTransType *Ty, const PointeeLoc &Loc) const {
      auto Below = [Ty, &Loc](const ElementPointee &E) {
        if (E.first != Ty)
          return std::less<const DTransType *>()(E.first, Ty);
        if (E.second.Kind != Loc.Kind)
          return E.second.Kind < Loc.Kind;
        return E.second.IndexOrOffset < Loc.IndexOrOffset;
      };
      auto *It = std::partition_point(Entries.begin(), Entries.end(), Below);
      return {It, It != Entries.end() && It->first == Ty && It->second.Kind == Loc.Kind &&
                      It->second.IndexOrOffset == Loc.IndexOrOffset};
    }

  private:
    friend class RecordArena;
    SmallVector<ElementPointee, 1> Entries;
  };

  /// A record without an arena makes its sets in one of its own, made
  /// with its first type or pointee.
  ValueTypeInfo();
  /// A record whose sets are found or made in Arena, which outlives it.
  explicit ValueTypeInfo(RecordArena *Arena);
  ValueTypeInfo(const ValueTypeInfo &) = delete;
  ValueTypeInfo &operator=(const ValueTypeInfo &) = delete;
  ~ValueTypeInfo();

  /// Only pointer, struct, array and vector types are accepted. A declared
  /// type also goes to the usage half. True when the type was new.
  bool addTypeAlias(ValueAnalysisType Kind, DTransType *Ty) {
    // Most repeats are of a half's one type, which was accepted before.
    if (Ty && Aliases[Kind].isOnly(Ty))
      return false;
    return addNewTypeAlias(Kind, Ty);
  }
  bool addElementPointee(ValueAnalysisType Kind, DTransType *Ty, uint64_t Index);
  bool addElementPointee(ValueAnalysisType Kind, DTransType *Ty, uint64_t Index,
                         ArrayRef<PointeeLoc::PathEntry> Path);
  bool addElementPointeeByOffset(ValueAnalysisType Kind, DTransType *Ty, uint64_t Offset);
  bool addElementPointeeUnknownOffset(ValueAnalysisType Kind, DTransType *Ty,
                                      ArrayRef<PointeeLoc::PathEntry> Path);
  bool addElementPointeeImpl(ValueAnalysisType Kind, DTransType *Ty, const PointeeLoc &Loc);
  /// Both halves of From's types and element pointees added to this
  /// record, which has none yet, as adding them one by one (declared
  /// half first) would leave them, without the searches. False, and
  /// nothing changed, when this record has types or pointees already or
  /// the one-by-one order would differ from a copy.
  bool copyIntoEmpty(const ValueTypeInfo &From);
  /// What a record holds but its arena: its sets by identity and its
  /// marks. Only a record whose element-pointee sets are shared can be
  /// taken: a shared set never changes, so two records with equal
  /// snapshots hold the same, and a record given a snapshot holds what
  /// the record it was taken from held then.
  struct Snapshot {
    TypeAliasSet Aliases[2];
    const ElementPointeeSet *Pointees[2] = {nullptr, nullptr};
    uint32_t Marks = 0;
    AnalysisState State = NotAnalyzed;
  };
  /// The words of a snapshot that tell two records apart (a set held in
  /// place is its one type or null, any other its shared set), written to
  /// Out; false when a half's element pointees are this record's own.
  /// The words in their order: the sets first, the marks and state last.
  enum SnapshotKeyWord : unsigned {
    SK_Declared,
    SK_Usage,
    SK_DeclaredPointees,
    SK_UsagePointees,
    SK_MarksAndState
  };
  static constexpr unsigned SnapshotKeyWords = SK_MarksAndState + 1;
  bool snapshotKey(uintptr_t *Out) const {
    if (OwnsPointees[VAT_Declared] || OwnsPointees[VAT_Usage])
      return false;
    Out[SK_Declared] = Aliases[VAT_Declared].word();
    Out[SK_Usage] = Aliases[VAT_Usage].word();
    Out[SK_DeclaredPointees] = reinterpret_cast<uintptr_t>(Pointees[VAT_Declared]);
    Out[SK_UsagePointees] = reinterpret_cast<uintptr_t>(Pointees[VAT_Usage]);
    Out[SK_MarksAndState] = Marks | uintptr_t(State) << 8;
    return true;
  }
  /// False, and Out unchanged, when a half's element pointees are this
  /// record's own.
  bool takeSnapshot(Snapshot &Out) const {
    if (OwnsPointees[VAT_Declared] || OwnsPointees[VAT_Usage])
      return false;
    Out.Aliases[VAT_Declared] = Aliases[VAT_Declared];
    Out.Aliases[VAT_Usage] = Aliases[VAT_Usage];
    Out.Pointees[VAT_Declared] = Pointees[VAT_Declared];
    Out.Pointees[VAT_Usage] = Pointees[VAT_Usage];
    Out.Marks = Marks;
    Out.State = AnalysisState(State);
    return true;
  }
  /// This record, of the arena the snapshot's sets were made in, becomes
  /// what the snapshot holds.
  void restoreSnapshot(const Snapshot &S) {
    Aliases[VAT_Declared] = S.Aliases[VAT_Declared];
    Aliases[VAT_Usage] = S.Aliases[VAT_Usage];
    Pointees[VAT_Declared] = S.Pointees[VAT_Declared];
    Pointees[VAT_Usage] = S.Pointees[VAT_Usage];
    OwnsPointees[VAT_Declared] = OwnsPointees[VAT_Usage] = false;
    Marks = uint8_t(S.Marks);
    State = S.State;
  }
  /// Nothing was ever added to or marked on this record.
  bool isUntouched() const {
    return hasNoTypesOrPointees() && !OwnsPointees[VAT_Declared] && !OwnsPointees[VAT_Usage] &&
           Marks == 0 && State == NotAnalyzed;
  }
  bool hasNoTypesOrPointees() const {
    return Aliases[VAT_Declared].empty() && Aliases[VAT_Usage].empty() &&
           Pointees[VAT_Declared]->empty() && Pointees[VAT_Usage]->empty();
  }

  bool canPointTo(DTransType *Ty, ValueAnalysisType Kind = VAT_Usage) const {
    return Aliases[Kind].count(Ty) != 0;
  }
  bool isCompletelyAnalyzed() const { return State == CompletelyAnalyzed; }

  const TypeAliasSet &getTypeAliases(ValueAnalysisType Kind) const { return Aliases[Kind]; }
  const ElementPointeeSet &getElementPointees(ValueAnalysisType Kind) const {
    return *Pointees[Kind];
  }
  unsigned getNumPtrToAggregateAliases(ValueAnalysisType Kind) const {
    return Aliases[Kind].getNumPtrToAggregate();
  }
  unsigned getNumAggregateAliases(ValueAnalysisType Kind) const {
    return Aliases[Kind].getNumAggregate();
  }

  bool isUnhandled() const { return Marks & M_Unhandled; }
  void setUnhandled() { Marks |= M_Unhandled; }
  bool dependsOnUnhandled() const { return Marks & M_DependsOnUnhandled; }
  void setDependsOnUnhandled() { Marks |= M_DependsOnUnhandled; }
  /// isUnhandled() || dependsOnUnhandled(), in one test of the marks.
  bool isOrDependsOnUnhandled() const { return Marks & (M_Unhandled | M_DependsOnUnhandled); }
  bool hasUnresolvedByteFlattenedGEP() const { return Marks & M_UnresolvedByteFlattenedGEP; }
  void setUnresolvedByteFlattenedGEP() { Marks |= M_UnresolvedByteFlattenedGEP; }
  bool isPartialPointerUse() const { return Marks & M_PartialPointerUse; }
  void setPartialPointerUse() { Marks |= M_PartialPointerUse; }
  AnalysisState getAnalysisState() const { return AnalysisState(State); }
  void setAnalysisState(AnalysisState S) { State = S; }

  /// The allocation and free kinds of a call, as the call's rule found
  /// them: kept with the call's record, so that a walk that holds the
  /// record reads them without a look-up. Not a part of what the record
  /// says of types: a snapshot neither takes nor restores them.
  void setCallKinds(dtrans::AllocKind Alloc, dtrans::FreeKind Free) {
    static_assert(unsigned(dtrans::Delete) < CK_Known, "a free kind leaves the known bit");
    CallAlloc = Alloc;
    CallFree = uint8_t(Free | CK_Known);
  }
  /// The call's rule has given this record its kinds.
  bool hasCallKinds() const { return CallFree & CK_Known; }
  dtrans::AllocKind getCallAllocKind() const { return dtrans::AllocKind(CallAlloc); }
  dtrans::FreeKind getCallFreeKind() const { return dtrans::FreeKind(CallFree & ~CK_Known); }

private:
  bool addNewTypeAlias(ValueAnalysisType Kind, DTransType *Ty);
  /// Ty added to Set; false when it was there.
  bool insertType(TypeAliasSet &Set, DTransType *Ty);
  /// (Ty, Loc) added to the half's element pointees; false when it was there.
  bool insertPointee(ValueAnalysisType Half, DTransType *Ty, const PointeeLoc &Loc);
  bool insertPointeeSlow(ValueAnalysisType Half, DTransType *Ty, const PointeeLoc &Loc);
  /// The half gets Src's half SrcHalf: the same set, or a copy of one Src owns.
  void adoptPointees(ValueAnalysisType Half, const ValueTypeInfo &Src, ValueAnalysisType SrcHalf);
  RecordArena &arena();
  enum MarkBits : uint8_t {
    M_Unhandled = 1,
    M_DependsOnUnhandled = 2,
    M_UnresolvedByteFlattenedGEP = 4,
    M_PartialPointerUse = 8,
  };

  static const ElementPointeeSet NoPointees;

  TypeAliasSet Aliases[2];
  const ElementPointeeSet *Pointees[2] = {&NoPointees, &NoPointees};
  RecordArena *Arena = nullptr;
  /// Arena is this record's own, made with its first type or pointee.
  bool OwnsArena = false;
  /// The half's element-pointee set is this record's alone and grows in
  /// place: a set this large is seldom shared.
  bool OwnsPointees[2] = {false, false};
  /// The four flags, as MarkBits.
  uint8_t Marks = 0;
  /// An AnalysisState, in two bytes: with the call kinds the record keeps
  /// its size, and its last word is all fields, which a new record gets in
  /// one store.
  uint16_t State = NotAnalyzed;
  /// A call's kinds: its AllocKind, and its FreeKind with CK_Known once
  /// the call's rule set them.
  static constexpr uint8_t CK_Known = 0x80;
  uint8_t CallAlloc = dtrans::NotAllocation;
  uint8_t CallFree = dtrans::NotFree;
};

/// The element an i64-style flattened address computation lands on.
struct FlattenedGEPElement {
  DTransStructType *Struct = nullptr;
  uint64_t Field = 0;
  uint64_t ElementSize = 0;
};

class PtrTypeAnalyzer {
public:
  using GetTLIFn = std::function<const TargetLibraryInfo &(const Function &)>;

  PtrTypeAnalyzer(LLVMContext &Ctx, DTransTypeManager &TM, TypeMetadataReader &Reader,
                  const DataLayout &DL, GetTLIFn GetTLI);
  ~PtrTypeAnalyzer();
  PtrTypeAnalyzer(const PtrTypeAnalyzer &) = delete;
  PtrTypeAnalyzer &operator=(const PtrTypeAnalyzer &) = delete;

  /// Fills every table; once per analyzer.
  void run(Module &M);

  /// The record of V; null when V was never analysed. An instruction of no
  /// value that is not a call (a store, a branch, a return) never has one:
  /// such an instruction is never an operand, and the walk makes a record
  /// of the instruction it visits only for values and calls.
  ValueTypeInfo *getValueTypeInfo(const Value *V) const;
  /// For a ConstantData operand the record of that use (null when none was
  /// made); otherwise the record of the operand value.
  ValueTypeInfo *getValueTypeInfo(const User *U, unsigned OperandNo) const;
  /// The records of F's instructions in the order a walk of F's blocks
  /// meets them, one entry per instruction: what getValueTypeInfo
  /// answers, or null where the analysis' own walk did not have the
  /// record at hand (the instruction may have one all the same). Empty
  /// for a function without a body. A walk that reads them by position
  /// looks up only what is null.
  ArrayRef<ValueTypeInfo *> getInstructionRecordsInWalkOrder(const Function &F) const;

  /// B points to the element zero of what A points to.
  bool isElementZeroAccess(DTransType *A, DTransType *B) const;
  bool isPointeeElementZeroAccess(DTransType *P, DTransType *Q) const;
  DTransType *getDominantAggregateUsageType(ValueTypeInfo &Info) const;
  DTransType *getDominantType(ValueTypeInfo &Info, ValueTypeInfo::ValueAnalysisType Kind) const;
  bool isPtrToPtr(ValueTypeInfo &Info) const;

  /// (aggregate, element) of a resolved i8 address computation, or
  /// (null, 0).
  std::pair<DTransType *, uint64_t> getByteFlattenedGEPElement(const GEPOperator *GEP) const;
  std::optional<FlattenedGEPElement> getFlattenedGEPElement(const GEPOperator *GEP) const;
  /// Asked at every call: answered here from the tables the walk filled.
  dtrans::AllocKind getAllocationCallKind(const CallBase *Call) const {
    return AllocKinds.lookup(Call);
  }
  dtrans::FreeKind getFreeCallKind(const CallBase *Call) const { return FreeKinds.lookup(Call); }
  /// Both kinds of Call, whose record is Own (getValueTypeInfo(Call), or
  /// null): read from the record where the call's rule kept them there,
  /// so that a walk holding the record probes no table.
  std::pair<dtrans::AllocKind, dtrans::FreeKind> getCallKinds(const CallBase *Call,
                                                             const ValueTypeInfo *Own) const {
    if (Own && Own->hasCallKinds())
      return {Own->getCallAllocKind(), Own->getCallFreeKind()};
    return {getAllocationCallKind(Call), getFreeCallKind(Call)};
  }
  /// The calls getAllocationCallKind or getFreeCallKind knows.
  size_t getAllocationAndFreeCallCount() const;
  bool getUnsupportedAddressSpaceSeen() const;

  /// (innermost aggregate, its element-zero type) of a struct or array,
  /// following field 0 through nested aggregates.
  static std::optional<std::pair<DTransType *, DTransType *>> getElementZeroType(DTransType *Ty);

  PtrTypeAnalyzerImpl &getImpl() const { return *Impl; }

private:
  std::unique_ptr<PtrTypeAnalyzerImpl> Impl;
  /// Impl's tables of allocation and free calls.
  const DenseMap<const CallBase *, dtrans::AllocKind> &AllocKinds;
  const DenseMap<const CallBase *, dtrans::FreeKind> &FreeKinds;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_PTRTYPEANALYZER_H
