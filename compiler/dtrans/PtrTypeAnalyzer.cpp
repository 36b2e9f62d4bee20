//===- PtrTypeAnalyzer.cpp - Records and queries of the pointer types -----===//

#include "PtrTypeAnalyzer.h"

#include "DTransTypeManager.h"
#include "DTransTypes.h"
#include "PtrTypeAnalyzerImpl.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Operator.h"

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

bool isAggregate(const DTransType *Ty) { return Ty && (Ty->isStructTy() || Ty->isArrayTy()); }

DTransType *pointeeOf(const DTransType *Ty) {
  auto *Pointer = dyn_cast_or_null<DTransPointerType>(Ty);
  return Pointer ? Pointer->getPointerElementType() : nullptr;
}

/// Field 0 of a struct, the element of an array or vector; null otherwise.
DTransType *elementZeroOf(const DTransType *Ty) {
  if (auto *Struct = dyn_cast<DTransStructType>(Ty))
    return Struct->getNumFields() ? Struct->getFieldType(0) : nullptr;
  if (auto *Sequential = dyn_cast<DTransSequentialType>(Ty))
    return Sequential->getElementType();
  return nullptr;
}

} // namespace

//===----------------------------------------------------------------------===//
// ValueTypeInfo
//===----------------------------------------------------------------------===//

size_t ValueTypeInfo::TypeAliasSet::Shared::count(DTransType *Ty) const {
  if (Size <= RecordArena::SearchLimit)
    return llvm::is_contained(ArrayRef<DTransType *>(Types, Size), Ty);
  auto It = Buf->Index.find(Ty);
  return It != Buf->Index.end() && It->second < Size;
}

const ValueTypeInfo::TypeAliasSet::Shared *RecordArena::withType(const SharedTypes *S,
                                                                 DTransType *Ty) {
  RecentType &Recent = RecentTypes[recentSlot(S, Ty, 0)];
  if (Recent.From == S && Recent.Ty == Ty)
    return Recent.To;
  auto [It, New] = NextTypes.try_emplace({S, Ty}, nullptr);
  if (New)
    It->second = S && S->count(Ty) ? S : grow(S, Ty);
  Recent = {S, Ty, It->second};
  return It->second;
}

const ValueTypeInfo::TypeAliasSet::Shared *RecordArena::grow(const SharedTypes *S,
                                                             DTransType *Ty) {
  const uint32_t Size = S ? S->Size : 0;
  ValueTypeInfo::TypeAliasSet::Buffer *Buf = S ? S->Buf : nullptr;
  if (!Buf || Buf->Used != Size || Buf->Used == Buf->Capacity) {
    // Another set grew from this buffer's end already, or it is full.
    Buf = new (Buffers.Allocate()) ValueTypeInfo::TypeAliasSet::Buffer();
    Buf->Capacity = std::max<uint32_t>(4, 2 * (Size + 1));
    Buf->Data = TypeArrays.Allocate<DTransType *>(Buf->Capacity);
    if (S)
      std::copy(S->Types, S->Types + Size, Buf->Data);
    Buf->Used = Size;
  }
  Buf->Data[Buf->Used++] = Ty;
  if (Buf->Used > SearchLimit) {
    if (Buf->Index.empty())
      for (uint32_t I = 0; I != Buf->Used; ++I)
        Buf->Index.try_emplace(Buf->Data[I], I);
    else
      Buf->Index.try_emplace(Ty, Buf->Used - 1);
  }
  auto *Next = new (TypeSets.Allocate()) SharedTypes();
  Next->Types = Buf->Data;
  Next->Buf = Buf;
  Next->Size = Size + 1;
  Next->PtrToAggregateCount =
      (S ? S->PtrToAggregateCount : 0) + isAggregate(pointeeOf(Ty));
  Next->AggregateCount = (S ? S->AggregateCount : 0) + Ty->isAggregateBased();
  return Next;
}

const ValueTypeInfo::ElementPointeeSet *
RecordArena::withPointee(const ElementPointeeSet *S, DTransType *Ty,
                         const ValueTypeInfo::PointeeLoc &Loc) {
  if (!Loc.Path.empty()) {
    auto [Pos, Found] = S->find(Ty, Loc);
    return Found ? S : grow(S, Pos, Ty, Loc);
  }
  const auto Kind = static_cast<uint32_t>(Loc.Kind);
  RecentPointee &Recent = RecentPointees[recentSlot(S, Ty, Loc.IndexOrOffset * 4 + Kind)];
  if (Recent.From == S && Recent.Ty == Ty && Recent.IndexOrOffset == Loc.IndexOrOffset &&
      Recent.Kind == Kind)
    return Recent.To;
  auto [It, New] = NextPointees.try_emplace({S, Ty, Loc.IndexOrOffset, Kind}, nullptr);
  if (New) {
    auto [Pos, Found] = S->find(Ty, Loc);
    It->second = Found ? S : grow(S, Pos, Ty, Loc);
  }
  Recent = {S, Ty, Loc.IndexOrOffset, Kind, It->second};
  return It->second;
}

const ValueTypeInfo::ElementPointeeSet *
RecordArena::grow(const ElementPointeeSet *S, ElementPointeeSet::const_iterator Pos,
                  DTransType *Ty, const ValueTypeInfo::PointeeLoc &Loc) {
  auto *Next = new (PointeeSets.Allocate()) ElementPointeeSet();
  Next->Entries.reserve(S->size() + 1);
  Next->Entries.append(S->begin(), Pos);
  Next->Entries.emplace_back(Ty, Loc);
  Next->Entries.append(Pos, S->end());
  return Next;
}

const ValueTypeInfo::ElementPointeeSet *RecordArena::makeOwned(const ElementPointeeSet &S) {
  auto *Owned = new (PointeeSets.Allocate()) ElementPointeeSet();
  Owned->Entries = S.Entries;
  return Owned;
}

bool RecordArena::insertOwned(const ElementPointeeSet *Owned, DTransType *Ty,
                              const ValueTypeInfo::PointeeLoc &Loc) {
  // Made by makeOwned for one record, which alone reaches it.
  auto *Set = const_cast<ElementPointeeSet *>(Owned);
  auto [Pos, Found] = Set->find(Ty, Loc);
  if (Found)
    return false;
  Set->Entries.insert(Set->Entries.begin() + (Pos - Set->begin()),
                      ValueTypeInfo::ElementPointee(Ty, Loc));
  return true;
}

const ValueTypeInfo::ElementPointeeSet ValueTypeInfo::NoPointees;

ValueTypeInfo::ValueTypeInfo() = default;

RecordArena &ValueTypeInfo::arena() {
  if (!Arena) {
    Arena = new RecordArena();
    OwnsArena = true;
  }
  return *Arena;
}

ValueTypeInfo::ValueTypeInfo(RecordArena *Arena) : Arena(Arena) {}

// A record is a cache line: the walks read one per value.
static_assert(sizeof(ValueTypeInfo) == 64, "a record fills one cache line");

ValueTypeInfo::~ValueTypeInfo() {
  if (OwnsArena)
    delete Arena;
}

bool ValueTypeInfo::insertType(TypeAliasSet &Set, DTransType *Ty) {
  if (LLVM_LIKELY(!Set.Spilled)) {
    if (Set.Size == 0) {
      Set.One = Ty;
      Set.Size = 1;
      Set.OnePtrToAggregate = isAggregate(pointeeOf(Ty));
      Set.OneAggregate = Ty->isAggregateBased();
      return true;
    }
    if (Set.One == Ty)
      return false;
    RecordArena &A = arena();
    Set.Many = A.withType(A.withType(nullptr, Set.One), Ty);
    Set.Spilled = true;
    Set.Size = 2;
    return true;
  }
  // Most additions to a set of a few types repeat one of them: a look at
  // the types answers those without asking the arena, which would give the
  // same set back.
  if (Set.Size <= RecordArena::SearchLimit &&
      is_contained(ArrayRef<DTransType *>(Set.Many->Types, Set.Size), Ty))
    return false;
  const TypeAliasSet::Shared *Next = arena().withType(Set.Many, Ty);
  if (Next == Set.Many)
    return false;
  Set.Many = Next;
  Set.Size = Next->Size;
  return true;
}

bool ValueTypeInfo::addNewTypeAlias(ValueAnalysisType Kind, DTransType *Ty) {
  if (!Ty || !(Ty->isPointerTy() || Ty->isStructTy() || Ty->isArrayTy() || Ty->isVectorTy()))
    return false;
  // Every declared type is also a usage type: a type already declared
  // needs no second search, and the first type of a record is the same
  // set of one in both halves.
  if (Kind == VAT_Declared && Aliases[VAT_Declared].empty() && Aliases[VAT_Usage].empty()) {
    // Both halves are set as insertType sets an empty set held in place,
    // member by member: a copy of one half into the other would read back,
    // in wide loads, bytes just stored in narrow ones, and wait for those
    // stores to reach the cache.
    if (LLVM_LIKELY(!Aliases[VAT_Declared].Spilled && !Aliases[VAT_Usage].Spilled)) {
      const bool PtrToAggregate = isAggregate(pointeeOf(Ty));
      const bool Aggregate = Ty->isAggregateBased();
      for (TypeAliasSet &Set : Aliases) {
        Set.One = Ty;
        Set.Size = 1;
        Set.OnePtrToAggregate = PtrToAggregate;
        Set.OneAggregate = Aggregate;
      }
      return true;
    }
    insertType(Aliases[VAT_Declared], Ty);
    Aliases[VAT_Usage] = Aliases[VAT_Declared];
    return true;
  }
  if (!insertType(Aliases[Kind], Ty))
    return false;
  if (Kind == VAT_Declared)
    insertType(Aliases[VAT_Usage], Ty);
  return true;
}

bool ValueTypeInfo::insertPointee(ValueAnalysisType Half, DTransType *Ty,
                                  const PointeeLoc &Loc) {
  if (LLVM_UNLIKELY(!Arena || OwnsPointees[Half] ||
                    Pointees[Half]->size() >= RecordArena::SharedPointeeLimit))
    return insertPointeeSlow(Half, Ty, Loc);
  const ElementPointeeSet *Next = Arena->withPointee(Pointees[Half], Ty, Loc);
  const bool New = Next != Pointees[Half];
  Pointees[Half] = Next;
  return New;
}

bool ValueTypeInfo::insertPointeeSlow(ValueAnalysisType Half, DTransType *Ty,
                                      const PointeeLoc &Loc) {
  RecordArena &A = arena();
  if (OwnsPointees[Half])
    return A.insertOwned(Pointees[Half], Ty, Loc);
  // The arena is there now: a set still small enough to share takes the
  // ordinary path.
  if (Pointees[Half]->size() < RecordArena::SharedPointeeLimit)
    return insertPointee(Half, Ty, Loc);
  if (Pointees[Half]->find(Ty, Loc).second)
    return false;
  Pointees[Half] = A.makeOwned(*Pointees[Half]);
  OwnsPointees[Half] = true;
  return A.insertOwned(Pointees[Half], Ty, Loc);
}

bool ValueTypeInfo::addElementPointeeImpl(ValueAnalysisType Kind, DTransType *Ty,
                                          const PointeeLoc &Loc) {
  if (!Ty)
    return false;
  // A repeat of a half's one entry: a declared entry went to the usage
  // half when it came, and entries are never removed.
  if (Pointees[Kind]->isOnly(Ty, Loc))
    return false;
  // Both halves holding one shared set (most often none yet) reach the
  // same set by the same addition: the usage half takes the declared
  // half's answer instead of asking again.
  const ElementPointeeSet *Before = Pointees[VAT_Declared];
  const bool Same = Kind == VAT_Declared && Before == Pointees[VAT_Usage] &&
                    !OwnsPointees[VAT_Declared] && !OwnsPointees[VAT_Usage];
  const bool New = insertPointee(Kind, Ty, Loc);
  if (Kind == VAT_Declared) {
    if (Same && !OwnsPointees[VAT_Declared])
      Pointees[VAT_Usage] = Pointees[VAT_Declared];
    else
      insertPointee(VAT_Usage, Ty, Loc);
  }
  return New;
}

void ValueTypeInfo::adoptPointees(ValueAnalysisType Half, const ValueTypeInfo &Src,
                                  ValueAnalysisType SrcHalf) {
  if (!Src.OwnsPointees[SrcHalf]) {
    Pointees[Half] = Src.Pointees[SrcHalf];
    return;
  }
  Pointees[Half] = arena().makeOwned(*Src.Pointees[SrcHalf]);
  OwnsPointees[Half] = true;
}

bool ValueTypeInfo::copyIntoEmpty(const ValueTypeInfo &From) {
  if (!hasNoTypesOrPointees())
    return false;
  // One by one, the usage half would get the declared types first, then
  // the other usage types in From's order: a copy of From's usage half
  // only when that half begins with the declared one.
  const TypeAliasSet &Declared = From.Aliases[VAT_Declared];
  const TypeAliasSet &Usage = From.Aliases[VAT_Usage];
  if (Declared.size() > Usage.size() ||
      !std::equal(Declared.begin(), Declared.end(), Usage.begin()))
    return false;
  if (From.Arena != Arena) {
    // Sets of another arena are not shared: they are made again here.
    for (ValueAnalysisType Half : {VAT_Declared, VAT_Usage}) {
      for (DTransType *T : From.Aliases[Half])
        addTypeAlias(Half, T);
      for (const ElementPointee &P : *From.Pointees[Half])
        addElementPointeeImpl(Half, P.first, P.second);
    }
    return true;
  }
  Aliases[VAT_Declared] = From.Aliases[VAT_Declared];
  Aliases[VAT_Usage] = From.Aliases[VAT_Usage];
  // An entry keeps the path it came with first: in the usage half the
  // declared entry's, as adding the declared half first gives it.
  const ElementPointeeSet *DeclaredPointees = From.Pointees[VAT_Declared];
  const ElementPointeeSet *UsagePointees = From.Pointees[VAT_Usage];
  adoptPointees(VAT_Declared, From, VAT_Declared);
  if (DeclaredPointees->empty() || DeclaredPointees == UsagePointees) {
    adoptPointees(VAT_Usage, From, VAT_Usage);
    return true;
  }
  adoptPointees(VAT_Usage, From, VAT_Declared);
  for (const ElementPointee &P : *UsagePointees)
    insertPointee(VAT_Usage, P.first, P.second);
  return true;
}

bool ValueTypeInfo::addElementPointee(ValueAnalysisType Kind, DTransType *Ty, uint64_t Index) {
  return addElementPointee(Kind, Ty, Index, {});
}

bool ValueTypeInfo::addElementPointee(ValueAnalysisType Kind, DTransType *Ty, uint64_t Index,
                                      ArrayRef<PointeeLoc::PathEntry> Path) {
  PointeeLoc Loc;
  Loc.Kind = PointeeLoc::PLK_Field;
  Loc.IndexOrOffset = Index;
  Loc.Path.append(Path.begin(), Path.end());
  return addElementPointeeImpl(Kind, Ty, Loc);
}

bool ValueTypeInfo::addElementPointeeByOffset(ValueAnalysisType Kind, DTransType *Ty,
                                              uint64_t Offset) {
  PointeeLoc Loc;
  Loc.Kind = PointeeLoc::PLK_ByteOffset;
  Loc.IndexOrOffset = Offset;
  return addElementPointeeImpl(Kind, Ty, Loc);
}

bool ValueTypeInfo::addElementPointeeUnknownOffset(ValueAnalysisType Kind, DTransType *Ty,
                                                   ArrayRef<PointeeLoc::PathEntry> Path) {
  PointeeLoc Loc;
  Loc.Kind = PointeeLoc::PLK_UnknownOffset;
  Loc.Path.append(Path.begin(), Path.end());
  return addElementPointeeImpl(Kind, Ty, Loc);
}

//===----------------------------------------------------------------------===//
// PtrTypeAnalyzerImpl
//===----------------------------------------------------------------------===//

PtrTypeAnalyzerImpl::PtrTypeAnalyzerImpl(LLVMContext &Ctx, DTransTypeManager &TM,
                                         TypeMetadataReader &Reader, const DataLayout &DL,
                                         GetTLIFn GetTLI)
    : TM(TM), Reader(Reader), DL(DL), GetTLI(GetTLI), Library(TM, GetTLI) {
  Int8Ty = Type::getInt8Ty(Ctx);
  IntPtrTy = Type::getIntNTy(Ctx, DL.getPointerSizeInBits(0));
  DTransI8 = TM.getOrCreateAtomicType(Int8Ty);
  DTransIntPtr = TM.getOrCreateAtomicType(IntPtrTy);
  DTransI8Ptr = TM.getOrCreatePointerType(DTransI8);
  DTransIntPtrPtr = TM.getOrCreatePointerType(DTransIntPtr);
}

void PtrTypeAnalyzerImpl::run(Module &M) { runPtrTypeAnalyzerVisitor(*this, M); }

ValueTypeInfo *PtrTypeAnalyzerImpl::getValueTypeInfo(const User *U, unsigned OperandNo,
                                                     bool Walking) const {
  if (OperandNo >= U->getNumOperands())
    return nullptr;
  const Value *Operand = U->getOperand(OperandNo);
  if (isa<ConstantData>(Operand))
    return ConstantUseRecords.lookup({U, OperandNo});
  return Walking ? getValueTypeInfo(Operand) : ValueRecords.lookup(Operand);
}

// A record made here keeps all it owns in the arena, so its destructor has
// nothing to do: the records are dropped without one, and the arena then
// destroys what they held.
PtrTypeAnalyzerImpl::~PtrTypeAnalyzerImpl() {
  ::operator delete(RecordStorage);
}

void PtrTypeAnalyzerImpl::reserveRecords(size_t Count) {
  if (RecordBlock || Count == 0 || !ValueRecords.empty() || !ConstantUseRecords.empty())
    return;
  static_assert(RecordAlignment % alignof(RecordTable::Entry) == 0 &&
                    RecordAlignment % alignof(ValueTypeInfo) == 0,
                "the block's parts are aligned for what they hold");
  const size_t RecordBytes = alignTo(Count * sizeof(ValueTypeInfo), RecordAlignment);
  const size_t Slots = RecordTable::slotsFor(Count);
  // Aligned by hand: an aligned allocation leaves split-off pieces around
  // the block that change how the allocator reuses the heap.
  RecordStorage = ::operator new(RecordBytes + Slots * sizeof(RecordTable::Entry) +
                                 RecordAlignment - 1);
  char *Block = reinterpret_cast<char *>(
      alignTo(reinterpret_cast<uintptr_t>(RecordStorage), RecordAlignment));
  RecordBlock = reinterpret_cast<ValueTypeInfo *>(Block);
  RecordBlockSize = Count;
  ValueRecords.useStorage(reinterpret_cast<RecordTable::Entry *>(Block + RecordBytes), Count);
}

inline ValueTypeInfo *PtrTypeAnalyzerImpl::makeRecord() {
  void *Storage = RecordBlockUsed != RecordBlockSize ? &RecordBlock[RecordBlockUsed++]
                                                     : RecordAllocator.Allocate<ValueTypeInfo>();
  return new (Storage) ValueTypeInfo(&Arena);
}

void PtrTypeAnalyzerImpl::RecordTable::setSlots(Entry *NewSlots, size_t Size) {
  Slots = NewSlots;
  NumSlots = Size;
  Mask = Size - 1;
  Shift = 64 - (Log2_64(Size) - GroupBits);
  GrowAt = 3 * Size / 4;
}

void PtrTypeAnalyzerImpl::RecordTable::useStorage(Entry *Storage, size_t Values) {
  assert(Count == 0 && !Slots && "a table starts on given storage only when it has none");
  const size_t Size = slotsFor(Values);
  // Four slots a step (a table has a power of two of them, at least two
  // groups): the slots of a large module are a good part of a small
  // analysis's stores.
  static_assert((size_t(2) << GroupBits) % 4 == 0, "a table's slots come in fours");
  for (Entry *Slot = Storage, *End = Storage + Size; Slot != End; Slot += 4) {
    Slot[0] = Entry{nullptr, nullptr};
    Slot[1] = Entry{nullptr, nullptr};
    Slot[2] = Entry{nullptr, nullptr};
    Slot[3] = Entry{nullptr, nullptr};
  }
  setSlots(Storage, Size);
}

void PtrTypeAnalyzerImpl::RecordTable::grow(size_t Values) {
  const size_t Size = slotsFor(Values);
  // The old slots stay until every entry has moved (a caller's storage is
  // the caller's to free).
  std::unique_ptr<Entry[]> OldOwned(new Entry[Size]());
  OldOwned.swap(OwnSlots);
  const Entry *Old = Slots;
  const size_t OldSize = NumSlots;
  setSlots(OwnSlots.get(), Size);
  for (size_t J = 0; J != OldSize; ++J) {
    const Entry &E = Old[J];
    if (!E.V)
      continue;
    size_t I = slotOf(E.V);
    while (Slots[I].V)
      I = (I + 1) & Mask;
    Slots[I] = E;
  }
}

ValueTypeInfo *PtrTypeAnalyzerImpl::getOrCreateRecordSlow(const Value *V, RecentRecord &Seen) {
  // Readers skip the look-up for these (getValueTypeInfo).
  assert(!(isa<Instruction>(V) && V->getType()->isVoidTy() && !isa<CallBase>(V)) &&
         "an instruction of no value that is not a call gets no record");
  // The common path calls nothing, and so saves no registers: a table
  // that must grow first, or a record past the block, goes the rare way.
  ValueTypeInfo **Slot = ValueRecords.findOrInsertWithoutGrowing(V);
  if (LLVM_UNLIKELY(!Slot))
    return getOrCreateRecordRarely(V, Seen);
  if (!*Slot) {
    if (LLVM_UNLIKELY(RecordBlockUsed == RecordBlockSize))
      return makeRecordPastBlock(V, *Slot, Seen);
    *Slot = new (&RecordBlock[RecordBlockUsed++]) ValueTypeInfo(&Arena);
  }
  Seen = {V, *Slot};
  return *Slot;
}

ValueTypeInfo *PtrTypeAnalyzerImpl::getOrCreateRecordRarely(const Value *V, RecentRecord &Seen) {
  ValueTypeInfo *&Slot = ValueRecords.findOrInsert(V);
  if (!Slot)
    Slot = makeRecord();
  Seen = {V, Slot};
  return Slot;
}

ValueTypeInfo *PtrTypeAnalyzerImpl::makeRecordPastBlock(const Value *V, ValueTypeInfo *&Slot,
                                                        RecentRecord &Seen) {
  Slot = makeRecord();
  Seen = {V, Slot};
  return Slot;
}

ValueTypeInfo *PtrTypeAnalyzerImpl::getOrCreateValueTypeInfo(const User *U, unsigned OperandNo) {
  const Value *Operand = U->getOperand(OperandNo);
  if (!isa<ConstantData>(Operand))
    return getOrCreateValueTypeInfo(Operand);
  ValueTypeInfo *&Slot = ConstantUseRecords[{U, OperandNo}];
  if (!Slot)
    Slot = makeRecord();
  return Slot;
}

void PtrTypeAnalyzerImpl::beginWalkOrder(const Function &F) {
  if (WalkRecords.empty())
    WalkRecords.reserve(RecordBlockSize + RecordBlockSize / 2);
  finishWalkOrder();
  // No other function's span is made while F's is filled, so the map does
  // not move it.
  WalkSpan = &WalkSpans[&F];
  WalkSpan->first = static_cast<uint32_t>(WalkRecords.size());
}

void PtrTypeAnalyzerImpl::finishWalkOrder() {
  if (WalkSpan)
    WalkSpan->second = static_cast<uint32_t>(WalkRecords.size()) - WalkSpan->first;
  WalkSpan = nullptr;
}

void PtrTypeAnalyzerImpl::setDeclaredType(const Value *V, DTransType *Ty) {
  ValueTypeInfo *Info = getOrCreateValueTypeInfo(V);
  Info->addTypeAlias(ValueTypeInfo::VAT_Declared, Ty);
  Info->setAnalysisState(ValueTypeInfo::CompletelyAnalyzed);
}

bool PtrTypeAnalyzerImpl::isElementZeroAccess(DTransType *A, DTransType *B) const {
  DTransType *PA = pointeeOf(A);
  DTransType *PB = pointeeOf(B);
  return PA && PB && isPointeeElementZeroAccess(PA, PB);
}

bool PtrTypeAnalyzerImpl::isPointeeElementZeroAccess(DTransType *P, DTransType *Q,
                                                     DTransType **Agg) const {
  // Descends by value (step over nested aggregates) in a loop; a pointer
  // element continues one pointer level down on both sides, which ends.
  while (P && Q) {
    if (!(P->isStructTy() || P->isArrayTy() || P->isVectorTy()))
      return false;
    DTransType *E = elementZeroOf(P);
    if (!E)
      return false;
    if (E->compare(*Q)) {
      if (Agg)
        *Agg = P;
      return true;
    }
    if (E->isPointerTy() && Q->isPointerTy()) {
      DTransType *EP = E;
      DTransType *QP = Q;
      while (EP->isPointerTy() && QP->isPointerTy()) {
        EP = pointeeOf(EP);
        QP = pointeeOf(QP);
      }
      auto *Atomic = dyn_cast<DTransAtomicType>(QP);
      if (Atomic && Atomic->getLLVMType()->isIntegerTy(8)) {
        if (Agg)
          *Agg = P;
        return true;
      }
    }
    if (isAggregate(E)) {
      P = E;
      continue;
    }
    if (isAggregate(pointeeOf(E)) && Q->isPointerTy()) {
      P = pointeeOf(E);
      Q = pointeeOf(Q);
      continue;
    }
    return false;
  }
  return false;
}

bool PtrTypeAnalyzerImpl::isCharOrIntPtrBased(DTransType *T) const {
  DTransType *Base = T;
  while (DTransType *Pointee = pointeeOf(Base))
    Base = Pointee;
  if (isAggregate(Base))
    return false;
  auto *Atomic = dyn_cast<DTransAtomicType>(Base);
  return Atomic && (Atomic->getLLVMType() == Int8Ty || Atomic->getLLVMType() == IntPtrTy);
}

DTransType *PtrTypeAnalyzerImpl::getDominantAggregateType(
    ValueTypeInfo &Info, ValueTypeInfo::ValueAnalysisType Kind) const {
  if (Info.getNumAggregateAliases(ValueTypeInfo::VAT_Usage) == 0)
    return nullptr;
  // Most sets hold one type, which is its own dominant type unless it is
  // a pointer to characters or pointer-sized integers.
  const ValueTypeInfo::TypeAliasSet &Aliases = Info.getTypeAliases(Kind);
  if (Aliases.size() == 1) {
    DTransType *T = Aliases.front();
    return isCharOrIntPtrBased(T) ? nullptr : T;
  }
  return getDominantOfMany(Aliases);
}

LLVM_ATTRIBUTE_NOINLINE DTransType *
PtrTypeAnalyzerImpl::getDominantOfMany(const ValueTypeInfo::TypeAliasSet &Aliases) const {
  const ValueTypeInfo::TypeAliasSet::Shared *Set = Aliases.shared();
  if (!Set)
    return findDominantOfMany(Aliases);
  if (const uintptr_t Known = Set->Dominant.load(std::memory_order_relaxed))
    return reinterpret_cast<DTransType *>(Known & ~uintptr_t(1));
  DTransType *Result = findDominantOfMany(Aliases);
  Set->Dominant.store(reinterpret_cast<uintptr_t>(Result) | 1, std::memory_order_relaxed);
  return Result;
}

DTransType *
PtrTypeAnalyzerImpl::findDominantOfMany(const ValueTypeInfo::TypeAliasSet &Aliases) const {
  DTransType *Result = nullptr;
  for (DTransType *T : Aliases) {
    if (isCharOrIntPtrBased(T))
      continue;
    if (!Result) {
      Result = T;
      continue;
    }
    if (isElementZeroAccess(Result, T))
      continue;
    if (isElementZeroAccess(T, Result)) {
      Result = T;
      continue;
    }
    DTransType *RP = pointeeOf(Result);
    DTransType *TP = pointeeOf(T);
    if (RP && TP && RP->isPointerTy() && TP->isPointerTy()) {
      if (isElementZeroAccess(RP, TP))
        continue;
      if (isElementZeroAccess(TP, RP)) {
        Result = T;
        continue;
      }
    }
    return nullptr;
  }
  return Result;
}

DTransType *PtrTypeAnalyzerImpl::getDominantType(ValueTypeInfo &Info,
                                                 ValueTypeInfo::ValueAnalysisType Kind) const {
  if (Info.getNumAggregateAliases(Kind) != 0)
    return getDominantAggregateType(Info, Kind);
  DTransType *Other = nullptr;
  bool SawI8Ptr = false;
  bool SawIntPtrPtr = false;
  for (DTransType *T : Info.getTypeAliases(Kind)) {
    if (T == DTransI8Ptr) {
      SawI8Ptr = true;
      continue;
    }
    if (T == DTransIntPtrPtr) {
      SawIntPtrPtr = true;
      continue;
    }
    if (Other)
      return nullptr;
    Other = T;
  }
  if (Other)
    return Other;
  if (SawIntPtrPtr)
    return DTransIntPtrPtr;
  return SawI8Ptr ? DTransI8Ptr : nullptr;
}

bool PtrTypeAnalyzerImpl::isPtrToCharArray(ValueTypeInfo &Info, DTransArrayType **Array) const {
  auto IsCharArray = [this](DTransType *T) {
    auto *A = dyn_cast_or_null<DTransArrayType>(T);
    auto *E = A ? dyn_cast<DTransAtomicType>(A->getElementType()) : nullptr;
    return E && E->getLLVMType() == Int8Ty ? A : nullptr;
  };
  if (DTransType *Dominant = getDominantAggregateType(Info, ValueTypeInfo::VAT_Usage)) {
    DTransArrayType *A = IsCharArray(pointeeOf(Dominant));
    if (A && Array)
      *Array = A;
    return A != nullptr;
  }
  for (const ValueTypeInfo::ElementPointee &P :
       Info.getElementPointees(ValueTypeInfo::VAT_Usage))
    if (DTransArrayType *A = IsCharArray(P.first)) {
      if (Array)
        *Array = A;
      return true;
    }
  return false;
}

void PtrTypeAnalyzerImpl::addElementZeroPointer(const Instruction *I, DTransType *Aggregate,
                                                uint32_t Depth) {
  auto [It, New] = ElementZeroAccesses.try_emplace(I, ElementZeroInfo{Aggregate, Depth});
  if (!New && (It->second.Aggregate != Aggregate || It->second.Depth != Depth))
    It->second = ElementZeroInfo{nullptr, 0};
}

//===----------------------------------------------------------------------===//
// PtrTypeAnalyzer
//===----------------------------------------------------------------------===//

PtrTypeAnalyzer::PtrTypeAnalyzer(LLVMContext &Ctx, DTransTypeManager &TM,
                                 TypeMetadataReader &Reader, const DataLayout &DL,
                                 GetTLIFn GetTLI)
    : Impl(std::make_unique<PtrTypeAnalyzerImpl>(Ctx, TM, Reader, DL, std::move(GetTLI))),
      AllocKinds(Impl->AllocKinds), FreeKinds(Impl->FreeKinds) {}

PtrTypeAnalyzer::~PtrTypeAnalyzer() = default;

void PtrTypeAnalyzer::run(Module &M) { Impl->run(M); }

// The table of recent records follows the walk, which has moved on by the
// time anyone asks: a query goes to the table of all records at once.
ValueTypeInfo *PtrTypeAnalyzer::getValueTypeInfo(const Value *V) const {
  return Impl->ValueRecords.lookup(V);
}

ArrayRef<ValueTypeInfo *> PtrTypeAnalyzer::getInstructionRecordsInWalkOrder(const Function &F) const {
  return Impl->getWalkRecords(F);
}

ValueTypeInfo *PtrTypeAnalyzer::getValueTypeInfo(const User *U, unsigned OperandNo) const {
  return Impl->getValueTypeInfo(U, OperandNo, /*Walking=*/false);
}

bool PtrTypeAnalyzer::isElementZeroAccess(DTransType *A, DTransType *B) const {
  return Impl->isElementZeroAccess(A, B);
}

bool PtrTypeAnalyzer::isPointeeElementZeroAccess(DTransType *P, DTransType *Q) const {
  return Impl->isPointeeElementZeroAccess(P, Q);
}

DTransType *PtrTypeAnalyzer::getDominantAggregateUsageType(ValueTypeInfo &Info) const {
  return Impl->getDominantAggregateType(Info, ValueTypeInfo::VAT_Usage);
}

DTransType *PtrTypeAnalyzer::getDominantType(ValueTypeInfo &Info,
                                             ValueTypeInfo::ValueAnalysisType Kind) const {
  return Impl->getDominantType(Info, Kind);
}

bool PtrTypeAnalyzer::isPtrToPtr(ValueTypeInfo &Info) const {
  DTransType *Dominant = getDominantAggregateUsageType(Info);
  DTransType *Pointee = pointeeOf(Dominant);
  return Pointee && Pointee->isPointerTy();
}

std::pair<DTransType *, uint64_t>
PtrTypeAnalyzer::getByteFlattenedGEPElement(const GEPOperator *GEP) const {
  auto It = Impl->ByteFlattenedGEPs.find(GEP);
  if (It == Impl->ByteFlattenedGEPs.end())
    return {nullptr, 0};
  return It->second;
}

std::optional<FlattenedGEPElement>
PtrTypeAnalyzer::getFlattenedGEPElement(const GEPOperator *GEP) const {
  // Only an address computation of one index over a scalar is flattened:
  // the others are not looked up.
  if (GEP->getNumIndices() != 1 || GEP->getSourceElementType()->isAggregateType())
    return std::nullopt;
  auto It = Impl->FlattenedGEPs.find(GEP);
  if (It == Impl->FlattenedGEPs.end())
    return std::nullopt;
  return It->second;
}

size_t PtrTypeAnalyzer::getAllocationAndFreeCallCount() const {
  return Impl->AllocKinds.size() + Impl->FreeKinds.size();
}

bool PtrTypeAnalyzer::getUnsupportedAddressSpaceSeen() const {
  return Impl->UnsupportedAddressSpaceSeen;
}

std::optional<std::pair<DTransType *, DTransType *>>
PtrTypeAnalyzer::getElementZeroType(DTransType *Ty) {
  if (!isAggregate(Ty))
    return std::nullopt;
  while (true) {
    DTransType *E = elementZeroOf(Ty);
    if (!E)
      return std::nullopt;
    if (!isAggregate(E))
      return std::make_pair(Ty, E);
    Ty = E;
  }
}
