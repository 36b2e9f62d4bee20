//===- PtrTypeAnalyzerImpl.h - The pointer-type analyzer's tables -*- C++ -*-===//
//
// Shared by the analyzer's queries and by its instruction visitor, which
// fills the tables during run.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_PTRTYPEANALYZERIMPL_H
#define ZEMYX_DTRANS_PTRTYPEANALYZERIMPL_H

#include "DTransLibraryInfo.h"
#include "PtrTypeAnalyzer.h"
#include "RecentSlots.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/Allocator.h"

#include <memory>
#include <vector>

namespace llvm {

class IntegerType;
class Instruction;

namespace dtransOP {

class DTransArrayType;
class DTransAtomicType;
class DTransPointerType;

/// The storage a type set's types live in. A set one type larger than
/// another appends to its buffer when the buffer ends where the set does,
/// so a line of sets grown one type at a time costs one buffer.
struct ValueTypeInfo::TypeAliasSet::Buffer {
  DTransType **Data = nullptr;
  uint32_t Used = 0;
  uint32_t Capacity = 0;
  /// Position of each type, kept once the buffer holds more than a few:
  /// a set of size N holds a type when its position is below N.
  DenseMap<DTransType *, uint32_t> Index;
};

/// Finds or makes the records' sets, and keeps them until the analyzer is
/// destroyed. The records themselves are dropped without their
/// destructors: they own nothing.
class RecordArena {
public:
  using SharedTypes = ValueTypeInfo::TypeAliasSet::Shared;
  using ElementPointeeSet = ValueTypeInfo::ElementPointeeSet;

  /// S (null: the empty set) with Ty added last; S itself when Ty is in
  /// it. A set of one type is made for growing only.
  const SharedTypes *withType(const SharedTypes *S, DTransType *Ty);
  /// S with (Ty, Loc) added in its place; S itself when the key is in it.
  const ElementPointeeSet *withPointee(const ElementPointeeSet *S, DTransType *Ty,
                                       const ValueTypeInfo::PointeeLoc &Loc);

  /// A record's own copy of S, which only that record changes.
  const ElementPointeeSet *makeOwned(const ElementPointeeSet &S);
  /// (Ty, Loc) added to a set made by makeOwned; false when it was there.
  bool insertOwned(const ElementPointeeSet *Owned, DTransType *Ty,
                   const ValueTypeInfo::PointeeLoc &Loc);

  /// Sets holding more types than this find a type through the index.
  static constexpr uint32_t SearchLimit = 8;
  /// Element-pointee sets are shared up to this size; a record whose set
  /// grows past it gets its own, so that a set grown one entry at a time
  /// does not leave a set of every size behind.
  static constexpr size_t SharedPointeeLimit = 8;

private:
  const SharedTypes *grow(const SharedTypes *S, DTransType *Ty);
  const ElementPointeeSet *grow(const ElementPointeeSet *S,
                                ElementPointeeSet::const_iterator Pos, DTransType *Ty,
                                const ValueTypeInfo::PointeeLoc &Loc);

  // The additions last asked, by a hash of the question: most are asked
  // again a few instructions later, and a hit here costs a fraction of a
  // probe of the tables below.
  struct RecentType {
    const SharedTypes *From = nullptr;
    DTransType *Ty = nullptr;
    const SharedTypes *To = nullptr;
  };
  struct RecentPointee {
    const ElementPointeeSet *From = nullptr;
    DTransType *Ty = nullptr;
    uint64_t IndexOrOffset = 0;
    uint32_t Kind = 0;
    const ElementPointeeSet *To = nullptr;
  };
  static constexpr size_t RecentAdditions = 1024;
  static size_t recentSlot(const void *A, const void *B, uint64_t C) {
    uint64_t H = (reinterpret_cast<uintptr_t>(A) >> 4) * 0x9E3779B97F4A7C15ULL;
    H ^= (reinterpret_cast<uintptr_t>(B) >> 4) + C * 0xC2B2AE3D27D4EB4FULL;
    return (H ^ (H >> 29)) & (RecentAdditions - 1);
  }
  RecentType RecentTypes[RecentAdditions];
  RecentPointee RecentPointees[RecentAdditions];

  BumpPtrAllocator TypeArrays;
  SpecificBumpPtrAllocator<ValueTypeInfo::TypeAliasSet::Buffer> Buffers;
  SpecificBumpPtrAllocator<SharedTypes> TypeSets;
  SpecificBumpPtrAllocator<ElementPointeeSet> PointeeSets;
  // Every addition asked before, with its answer; an entry with a path is
  // not kept (the path is part of what the new set holds).
  DenseMap<std::pair<const SharedTypes *, DTransType *>, const SharedTypes *> NextTypes;
  DenseMap<std::tuple<const ElementPointeeSet *, DTransType *, uint64_t, uint32_t>,
           const ElementPointeeSet *>
      NextPointees;
};

/// The aggregate whose element zero a load or store reaches, and how many
/// element-zero steps lie between.
struct ElementZeroInfo {
  DTransType *Aggregate = nullptr;
  uint32_t Depth = 0;
};

class PtrTypeAnalyzerImpl {
public:
  using GetTLIFn = PtrTypeAnalyzer::GetTLIFn;

  PtrTypeAnalyzerImpl(LLVMContext &Ctx, DTransTypeManager &TM, TypeMetadataReader &Reader,
                      const DataLayout &DL, GetTLIFn GetTLI);

  void run(Module &M);

  /// A record found a moment ago is answered in place; the table is
  /// probed out of line.
  ValueTypeInfo *getValueTypeInfo(const Value *V) const {
    const RecentRecord &Slot = Recent[recentRecordSlot(V)];
    return Slot.V == V ? Slot.Info : ValueRecords.lookup(V);
  }
  /// The record of U's operand OperandNo. Walking: the walk asks, and a
  /// record it found a moment ago is answered in place; otherwise the
  /// table is asked at once.
  ValueTypeInfo *getValueTypeInfo(const User *U, unsigned OperandNo, bool Walking = true) const;
  /// The walk's lookup: a record found in the table is also kept at hand
  /// for the lookups that follow (most are of the same value, by the rule
  /// that runs next).
  ValueTypeInfo *findValueTypeInfo(const Value *V) {
    RecentRecord &Slot = Recent[recentRecordSlot(V)];
    if (Slot.V == V)
      return Slot.Info;
    ValueTypeInfo *Info = ValueRecords.lookup(V);
    if (Info)
      Slot = {V, Info};
    return Info;
  }
  ValueTypeInfo *getOrCreateValueTypeInfo(const Value *V) {
    RecentRecord &Seen = Recent[recentRecordSlot(V)];
    return Seen.V == V ? Seen.Info : getOrCreateRecordSlow(V, Seen);
  }
  ValueTypeInfo *getOrCreateValueTypeInfo(const User *U, unsigned OperandNo);
  /// Room for about Count records in one block, made before the first,
  /// and the table's slots for them in the same block.
  void reserveRecords(size_t Count);
  /// Where the records' sets are found or made.
  RecordArena &getRecordArena() { return Arena; }
  /// A declared alias, and the record is complete.
  void setDeclaredType(const Value *V, DTransType *Ty);

  /// The walk of F's blocks begins: what noteWalked gets next is F's.
  void beginWalkOrder(const Function &F);
  /// I, the next instruction of the walk, has been visited: its record
  /// takes the next place of F's list. Own is the record the visit gave
  /// back (I's, or null); without it, the record the visit left at hand
  /// (or null). The table is not probed: whoever reads the list looks up
  /// what is null.
  void noteWalked(const Instruction &I, ValueTypeInfo *Own) {
    if (!Own) {
      const RecentRecord &Slot = Recent[recentRecordSlot(&I)];
      Own = Slot.V == &I ? Slot.Info : nullptr;
    }
    WalkRecords.push_back(Own);
  }
  /// Every function walked.
  void finishWalkOrder();
  ArrayRef<ValueTypeInfo *> getWalkRecords(const Function &F) const {
    auto It = WalkSpans.find(&F);
    if (It == WalkSpans.end())
      return {};
    return ArrayRef<ValueTypeInfo *>(WalkRecords).slice(It->second.first, It->second.second);
  }

  bool isElementZeroAccess(DTransType *A, DTransType *B) const;
  /// Agg, when given, receives the aggregate at which Q matched.
  bool isPointeeElementZeroAccess(DTransType *P, DTransType *Q, DTransType **Agg = nullptr) const;
  DTransType *getDominantType(ValueTypeInfo &Info, ValueTypeInfo::ValueAnalysisType Kind) const;
  DTransType *getDominantAggregateType(ValueTypeInfo &Info,
                                       ValueTypeInfo::ValueAnalysisType Kind) const;
  bool isPtrToCharArray(ValueTypeInfo &Info, DTransArrayType **Array) const;
  /// T reaches an i8 or a pointer-sized integer through pointers alone.
  bool isCharOrIntPtrBased(DTransType *T) const;
  void addElementZeroPointer(const Instruction *I, DTransType *Aggregate, uint32_t Depth);

  DTransTypeManager &TM;
  TypeMetadataReader &Reader;
  const DataLayout &DL;
  GetTLIFn GetTLI;
  DTransLibraryInfo Library;

  /// The record of every value: one probe finds a record or the slot for
  /// a new one, where a general map would also pass over removed entries
  /// (records are never removed) and test its growth on every lookup.
  class RecordTable {
  public:
    /// Trivial, so that a table's slots are made empty (zero) in one
    /// stroke instead of one by one.
    struct Entry {
      const Value *V;
      ValueTypeInfo *Info;
    };
    RecordTable() = default;
    RecordTable(const RecordTable &) = delete;
    RecordTable &operator=(const RecordTable &) = delete;

    ValueTypeInfo *lookup(const Value *V) const {
      if (!Slots)
        return nullptr;
      for (size_t I = slotOf(V);; I = (I + 1) & Mask) {
        const Entry &E = Slots[I];
        if (E.V == V)
          return E.Info;
        if (!E.V)
          return nullptr;
      }
    }
    /// V's slot, made empty (null) when V has none yet.
    ValueTypeInfo *&findOrInsert(const Value *V) {
      if (Count + 1 > GrowAt)
        grow(Count + 1);
      return *findOrInsertWithoutGrowing(V);
    }
    /// findOrInsert when the table need not grow first; null when it must.
    ValueTypeInfo **findOrInsertWithoutGrowing(const Value *V) {
      if (Count + 1 > GrowAt)
        return nullptr;
      for (size_t I = slotOf(V);; I = (I + 1) & Mask) {
        Entry &E = Slots[I];
        if (E.V == V)
          return &E.Info;
        if (!E.V) {
          ++Count;
          E.V = V;
          return &E.Info;
        }
      }
    }
    /// Room for Values entries without growing.
    void reserve(size_t Values) {
      if (4 * Values > 3 * NumSlots)
        grow(Values);
    }
    /// The slots a table needs for Values entries without growing.
    static size_t slotsFor(size_t Values) {
      // At least two groups, so that a group's number has a bit.
      size_t Size = size_t(2) << GroupBits;
      while (4 * Values > 3 * Size)
        Size *= 2;
      return Size;
    }
    /// An empty table starts on Storage, slotsFor(Values) entries that the
    /// caller keeps until the table is destroyed; growing past them moves
    /// the table to storage of its own.
    void useStorage(Entry *Storage, size_t Values);
    bool empty() const { return Count == 0; }
    size_t size() const { return Count; }
    /// Every entry, in no particular order.
    template <class Fn> void forEach(Fn F) const {
      for (size_t I = 0; I != NumSlots; ++I)
        if (const Entry &E = Slots[I]; E.V)
          F(E.V, E.Info);
    }

  private:
    /// A context allocates values in runs, in about the order the walk
    /// meets them. Each 4 KiB page of addresses owns a group of 64
    /// neighbouring slots, placed by a full mix of the page number, and a
    /// value takes the slot of its 64-byte line in the page: the values of
    /// one page share 16 cache lines of the table, which the walk reads
    /// one after another, instead of a line per value anywhere in a table
    /// larger than the cache. A full group goes on into the next.
    static constexpr unsigned GroupBits = 6;
    size_t slotOf(const Value *V) const {
      const auto Address = reinterpret_cast<uintptr_t>(V);
      const size_t Group = size_t(((Address >> 12) * 0x9E3779B97F4A7C15ULL) >> Shift)
                           << GroupBits;
      return Group | ((Address >> (12 - GroupBits)) & ((size_t(1) << GroupBits) - 1));
    }
    void grow(size_t Values);
    void setSlots(Entry *NewSlots, size_t Size);
    Entry *Slots = nullptr;
    /// The slots when the table made them (null while on a caller's).
    std::unique_ptr<Entry[]> OwnSlots;
    size_t NumSlots = 0;
    size_t Mask = 0;
    /// 64 less the bits of a group's number.
    unsigned Shift = 64;
    size_t Count = 0;
    /// The most entries the table holds before it grows: three quarters
    /// of its slots.
    size_t GrowAt = 0;
  };
  RecordTable ValueRecords;
  /// The records of the walked functions' instructions in walk order, one
  /// entry per instruction, and each function's part of it (first, size).
  std::vector<ValueTypeInfo *> WalkRecords;
  DenseMap<const Function *, std::pair<uint32_t, uint32_t>> WalkSpans;
  /// The span the walk is filling.
  std::pair<uint32_t, uint32_t> *WalkSpan = nullptr;
  DenseMap<std::pair<const User *, unsigned>, ValueTypeInfo *> ConstantUseRecords;
  DenseMap<const GEPOperator *, std::pair<DTransType *, uint64_t>> ByteFlattenedGEPs;
  DenseMap<const GEPOperator *, FlattenedGEPElement> FlattenedGEPs;
  DenseMap<const CallBase *, dtrans::AllocKind> AllocKinds;
  DenseMap<const CallBase *, dtrans::FreeKind> FreeKinds;
  DenseMap<const Instruction *, ElementZeroInfo> ElementZeroAccesses;

  IntegerType *Int8Ty;
  IntegerType *IntPtrTy;
  DTransAtomicType *DTransI8;
  DTransAtomicType *DTransIntPtr;
  DTransPointerType *DTransI8Ptr;
  DTransPointerType *DTransIntPtrPtr;
  bool UnsupportedAddressSpaceSeen = false;

  ~PtrTypeAnalyzerImpl();
  PtrTypeAnalyzerImpl(const PtrTypeAnalyzerImpl &) = delete;
  PtrTypeAnalyzerImpl &operator=(const PtrTypeAnalyzerImpl &) = delete;

private:
  /// getDominantAggregateType of a set of several types, kept with a
  /// shared set once found.
  DTransType *getDominantOfMany(const ValueTypeInfo::TypeAliasSet &Aliases) const;
  DTransType *findDominantOfMany(const ValueTypeInfo::TypeAliasSet &Aliases) const;
  ValueTypeInfo *makeRecord();
  ValueTypeInfo *getOrCreateRecordSlow(const Value *V, RecentRecord &Seen);
  /// getOrCreateRecordSlow when the table grows first, and the record of
  /// V's new slot when the block is used up: apart, so that the common
  /// path calls nothing.
  LLVM_ATTRIBUTE_NOINLINE ValueTypeInfo *getOrCreateRecordRarely(const Value *V,
                                                                 RecentRecord &Seen);
  LLVM_ATTRIBUTE_NOINLINE ValueTypeInfo *makeRecordPastBlock(const Value *V, ValueTypeInfo *&Slot,
                                                             RecentRecord &Seen);

  // The records last found or made by the walk, by a hash of their value:
  // most lookups are of a value met a few instructions earlier, and a hit
  // here costs a fraction of a probe of the large table. Records are never
  // removed, so an entry stays true. Only the walk (getOrCreate, find) writes
  // the table; the queries only read it, so that a finished analyzer can
  // be queried from several threads at once. On whole cache lines, so that
  // no entry straddles two whatever the members before it.
  alignas(64) RecentRecord Recent[RecentRecordCount];

  // What the records own; the records themselves are never destroyed.
  RecordArena Arena;
  // The records of a walk and the slots of the table that finds them: one
  // block sized from the module, its records on whole cache lines; past
  // it, slabs (and the table's own slots). The C library's allocator gives
  // the top of its heap back to the system once the free memory there is
  // more than twice the largest block it has mapped on its own; the next
  // analysis then faults all of it in again. With most of what the
  // analysis holds in this one block, a teardown stays well under that.
  static constexpr size_t RecordAlignment = 64;
  /// What was allocated for the block (null: no block).
  void *RecordStorage = nullptr;
  ValueTypeInfo *RecordBlock = nullptr;
  size_t RecordBlockSize = 0;
  size_t RecordBlockUsed = 0;
  BumpPtrAllocator RecordAllocator;
};

/// Runs the analysis of a module; lives only during run.
void runPtrTypeAnalyzerVisitor(PtrTypeAnalyzerImpl &Impl, Module &M);

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_PTRTYPEANALYZERIMPL_H
