//===- PtrTypeAnalyzerInstVisitor.cpp - Filling the pointer-type records ---===//
//
// One demand-driven walk of the module: every value is analysed once, with
// the values it depends on collected first on an explicit stack, and with
// the types its users imply collected by a breadth-first walk over users.
// Nothing here recurses on the shape of the IR, so chains of any length are
// safe on a small thread stack.
//
//===----------------------------------------------------------------------===//

#include "DTransAllocCollector.h"
#include "DTransAnnotator.h"
#include "DTransMetadataNames.h"
#include "DTransTypeManager.h"
#include "DTransTypes.h"
#include "DTransUtils.h"
#include "PtrTypeAnalyzerImpl.h"
#include "SideBySideUses.h"
#include "TypeMetadataReader.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/Statistic.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MathExtras.h"

#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <type_traits>

using namespace llvm;
using namespace llvm::dtransOP;

#define DEBUG_TYPE "dtrans-ptrtypes"

// Counted in every build: a chain of casts must cost the walks an entry per
// link, once.
ALWAYS_ENABLED_STATISTIC(NumInferEntries, "Entries the walks for inference from uses kept");

static cl::opt<bool> DTransPTAShortCollections(
    "dtrans-pta-short-collections", cl::init(true), cl::Hidden,
    cl::desc("Collect a value's dependencies without the task stack while each step "
             "adds nothing to it"));

static cl::opt<bool> DTransPTAKeptAnswers(
    "dtrans-pta-kept-answers", cl::init(true), cl::Hidden,
    cl::desc("Answer an address computation, phi or select from the answer kept for the same "
             "shape and operand types"));

static cl::opt<bool> DTransPTAKeptWalks(
    "dtrans-pta-kept-walks", cl::init(true), cl::Hidden,
    cl::desc("Keep the entries a walk for inference from uses read below a cast, for the "
             "walks that meet the cast later"));

namespace {

using VAT = ValueTypeInfo::ValueAnalysisType;
constexpr VAT Declared = ValueTypeInfo::VAT_Declared;
constexpr VAT Usage = ValueTypeInfo::VAT_Usage;

enum DerefType { DRT_Dereference = 0, DRT_Same = 1, DRT_AddressOf = 2 };
enum DepKind { DK_Analyze = 0, DK_Infer = 1 };

bool isAggregate(const DTransType *Ty) { return Ty && (Ty->isStructTy() || Ty->isArrayTy()); }

DTransType *pointeeOf(const DTransType *Ty) {
  auto *Pointer = dyn_cast_or_null<DTransPointerType>(Ty);
  return Pointer ? Pointer->getPointerElementType() : nullptr;
}

DTransType *elementZeroOf(const DTransType *Ty) {
  if (auto *Struct = dyn_cast<DTransStructType>(Ty))
    return Struct->getNumFields() ? Struct->getFieldType(0) : nullptr;
  if (auto *Sequential = dyn_cast<DTransSequentialType>(Ty))
    return Sequential->getElementType();
  return nullptr;
}

/// Pointers and the scalar types most values have are answered here,
/// inline; the rest (arrays, vectors, literal structs, functions) by the
/// full test.
LLVM_ATTRIBUTE_ALWAYS_INLINE bool containsPointer(Type *Ty) {
  if (Ty->isPointerTy())
    return true;
  if (Ty->isIntegerTy() || Ty->isFloatingPointTy() || Ty->isVoidTy())
    return false;
  return dtrans::hasPointerType(Ty);
}

/// A constant integer index (a splat vector counts); its sign-extended
/// value goes to Out.
bool constantIndex(const Value *V, int64_t &Out) {
  const ConstantInt *C = dyn_cast<ConstantInt>(V);
  if (!C)
    if (auto *Vector = dyn_cast<Constant>(V))
      if (Vector->getType()->isVectorTy())
        C = dyn_cast_or_null<ConstantInt>(Vector->getSplatValue());
  if (!C || C->getBitWidth() > 64)
    return false;
  Out = C->getSExtValue();
  return true;
}

/// The types the users of one value imply for it: insertion-ordered and
/// unique. Nearly every set holds one or two types, in place; a larger one
/// moves to storage of its table's, and past IndexFrom types also gets an
/// index there, so that a test stays constant time however large it grows.
/// Trivially destructible: the table drops its sets with their storage.
class InferredTypes {
public:
  using Index = DenseSet<DTransType *>;
  /// The storage a table's sets grow in, and their indices.
  struct Storage {
    /// In large slabs: a large module fills dozens of the default size.
    BumpPtrAllocatorImpl<MallocAllocator, 65536> Arrays;
    std::vector<std::unique_ptr<Index>> Indices;
  };

  InferredTypes() = default;
  InferredTypes(const InferredTypes &) = delete;
  InferredTypes &operator=(const InferredTypes &) = delete;
  size_t size() const { return Size; }
  DTransType *operator[](size_t I) const { return Types[I]; }
  /// Ty added last; false when it was there.
  bool insert(DTransType *Ty, Storage &Store) {
    if (LLVM_UNLIKELY(Found != nullptr)) {
      if (!Found->insert(Ty).second)
        return false;
    } else {
      for (uint32_t I = 0; I != Size; ++I)
        if (Types[I] == Ty)
          return false;
    }
    if (LLVM_UNLIKELY(Size == Capacity))
      grow(Store);
    Types[Size++] = Ty;
    if (LLVM_UNLIKELY(Size == IndexFrom && !Found))
      makeIndex(Store);
    return true;
  }

private:
  LLVM_ATTRIBUTE_NOINLINE void grow(Storage &Store) {
    const uint32_t NewCapacity = 2 * Capacity;
    auto *NewTypes = Store.Arrays.Allocate<DTransType *>(NewCapacity);
    std::copy(Types, Types + Size, NewTypes);
    Types = NewTypes;
    Capacity = NewCapacity;
  }
  LLVM_ATTRIBUTE_NOINLINE void makeIndex(Storage &Store) {
    Store.Indices.push_back(std::make_unique<Index>(Types, Types + Size));
    Found = Store.Indices.back().get();
  }
  static constexpr uint32_t InPlace = 2;
  static constexpr uint32_t IndexFrom = 8;
  DTransType **Types = InPlaceTypes;
  uint32_t Size = 0;
  uint32_t Capacity = InPlace;
  Index *Found = nullptr;
  DTransType *InPlaceTypes[InPlace];
};
static_assert(std::is_trivially_destructible_v<InferredTypes>, "sets are dropped with their store");

/// The inferred sets by value. One probe finds a set or the slot for a
/// new one (sets are never removed); the sets themselves never move, so a
/// pointer to one stays true while the table grows.
class InferredTable {
public:
  InferredTable() = default;
  InferredTable(const InferredTable &) = delete;
  InferredTable &operator=(const InferredTable &) = delete;

  InferredTypes *find(const Value *V) const {
    if (Count == 0)
      return nullptr;
    for (size_t I = slotOf(V);; I = (I + 1) & Mask) {
      const Entry &E = Slots[I];
      if (E.V == V)
        return E.Set;
      if (!E.V)
        return nullptr;
    }
  }
  InferredTypes *findOrMake(const Value *V) {
    if (LLVM_UNLIKELY(4 * (Count + 1) > 3 * NumSlots))
      grow(Count + 1);
    for (size_t I = slotOf(V);; I = (I + 1) & Mask) {
      Entry &E = Slots[I];
      if (E.V == V)
        return E.Set;
      if (!E.V) {
        ++Count;
        E.V = V;
        E.Set = new (Store.Arrays.Allocate<InferredTypes>()) InferredTypes();
        return E.Set;
      }
    }
  }
  void reserve(size_t Values) {
    if (4 * Values > 3 * NumSlots)
      grow(Values);
  }
  /// Where the sets live and grow.
  InferredTypes::Storage Store;

private:
  struct Entry {
    const Value *V;
    InferredTypes *Set;
  };
  size_t slotOf(const Value *V) const {
    return size_t((reinterpret_cast<uintptr_t>(V) * 0x9E3779B97F4A7C15ULL) >> Shift);
  }
  LLVM_ATTRIBUTE_NOINLINE void grow(size_t Values) {
    size_t Size = 64;
    while (4 * Values > 3 * Size)
      Size *= 2;
    std::unique_ptr<Entry[]> Old = std::move(Slots);
    const size_t OldSize = NumSlots;
    Slots = std::make_unique<Entry[]>(Size);
    NumSlots = Size;
    Mask = Size - 1;
    Shift = 64 - Log2_64(Size);
    for (size_t I = 0; I != OldSize; ++I) {
      if (!Old[I].V)
        continue;
      size_t J = slotOf(Old[I].V);
      while (Slots[J].V)
        J = (J + 1) & Mask;
      Slots[J] = Old[I];
    }
  }
  std::unique_ptr<Entry[]> Slots;
  size_t NumSlots = 0;
  size_t Mask = 0;
  unsigned Shift = 64;
  size_t Count = 0;
};

struct DepEntry {
  Value *First;
  Value *Second;
  DepKind Kind;
};

/// The swap loops of partial pointer copies: two pointer phis of one block
/// stepped by one element, each loaded (in i8 or i32 pieces) and stored in
/// place of the other, in a loop that counts down. Pure IR. A swap is found
/// from either of its phis, the same one from both: each phi has one load,
/// and its store names the other phi's load. So looking at the phis alone
/// finds what looking at every such load would.
class PartialPointerFinder {
public:
  /// The phis and steps of F's swaps go to Out.
  void findSwaps(Function &F, SmallVectorImpl<Value *> &Out);

private:
  struct Uses {
    LoadInst *Load = nullptr;
    StoreInst *Store = nullptr;
    GetElementPtrInst *GEP = nullptr;
  };
  void visit(PHINode &P, SmallVectorImpl<Value *> &Out);
  static GetElementPtrInst *incrementOf(PHINode *P);
  static bool isDecrementOf(Value *V, Value *Of);
  static bool countsDown(BasicBlock *B);
  static bool threeUses(PHINode *P, GetElementPtrInst *Increment, Uses &Out);

  /// Phis of the swaps found in the function being looked at.
  SmallPtrSet<PHINode *, 8> Done;
};

// The pointer phi p of block B: two incoming values, the one from B a
// one-index GEP of p by the constant 1.
GetElementPtrInst *PartialPointerFinder::incrementOf(PHINode *P) {
  if (!P || P->getNumIncomingValues() != 2)
    return nullptr;
  BasicBlock *B = P->getParent();
  int Index = P->getBasicBlockIndex(B);
  if (Index < 0)
    return nullptr;
  auto *GEP = dyn_cast<GetElementPtrInst>(P->getIncomingValue(Index));
  if (!GEP || GEP->getNumIndices() != 1 || !GEP->hasAllConstantIndices() ||
      GEP->getPointerOperand() != P)
    return nullptr;
  auto *One = dyn_cast<ConstantInt>(GEP->getOperand(1));
  return One && One->isOne() ? GEP : nullptr;
}

bool PartialPointerFinder::isDecrementOf(Value *V, Value *Of) {
  auto *Add = dyn_cast<BinaryOperator>(V);
  if (!Add || Add->getOpcode() != Instruction::Add)
    return false;
  for (unsigned I = 0; I != 2; ++I) {
    auto *C = dyn_cast<ConstantInt>(Add->getOperand(I));
    if (C && C->isMinusOne() && Add->getOperand(1 - I) == Of)
      return true;
  }
  return false;
}

bool PartialPointerFinder::countsDown(BasicBlock *B) {
  auto *Branch = dyn_cast<BranchInst>(B->getTerminator());
  auto *Compare = Branch && Branch->isConditional() ? dyn_cast<ICmpInst>(Branch->getCondition())
                                                    : nullptr;
  if (!Compare)
    return false;
  const CmpInst::Predicate Pred = Compare->getPredicate();
  auto *C = dyn_cast<ConstantInt>(Compare->getOperand(1));
  if ((Pred != CmpInst::ICMP_SGT && Pred != CmpInst::ICMP_UGT) || !C ||
      !(C->isZero() || C->isOne()))
    return false;
  Value *X = Compare->getOperand(0);
  if (C->isOne()) {
    auto *Phi = dyn_cast<PHINode>(X);
    if (!Phi || Phi->getParent() != B || Phi->getBasicBlockIndex(B) < 0)
      return false;
    return isDecrementOf(Phi->getIncomingValueForBlock(B), Phi);
  }
  auto *Add = dyn_cast<BinaryOperator>(X);
  if (!Add)
    return false;
  for (Value *Operand : Add->operands()) {
    auto *Phi = dyn_cast<PHINode>(Operand);
    if (Phi && Phi->getParent() == B && Phi->getBasicBlockIndex(B) >= 0 &&
        Phi->getIncomingValueForBlock(B) == X && isDecrementOf(X, Phi))
      return true;
  }
  return false;
}

bool PartialPointerFinder::threeUses(PHINode *P, GetElementPtrInst *Increment, Uses &Out) {
  if (!P->hasNUses(3))
    return false;
  for (User *U : P->users()) {
    if (auto *L = dyn_cast<LoadInst>(U); L && !Out.Load)
      Out.Load = L;
    else if (auto *S = dyn_cast<StoreInst>(U); S && !Out.Store)
      Out.Store = S;
    else if (auto *G = dyn_cast<GetElementPtrInst>(U); G && !Out.GEP)
      Out.GEP = G;
  }
  return Out.Load && Out.Store && Out.GEP && Out.GEP == Increment && Out.GEP->hasOneUse() &&
         *Out.GEP->user_begin() == P && Out.Load->hasOneUse() &&
         Out.Store->getPointerOperand() == P;
}

void PartialPointerFinder::findSwaps(Function &F, SmallVectorImpl<Value *> &Out) {
  Done.clear();
  for (BasicBlock &B : F)
    for (PHINode &P : B.phis())
      if (P.getType()->isPointerTy() && !Done.count(&P))
        visit(P, Out);
}

void PartialPointerFinder::visit(PHINode &Phi, SmallVectorImpl<Value *> &Out) {
  PHINode *P = &Phi;
  GetElementPtrInst *G1 = incrementOf(P);
  if (!G1 || !countsDown(P->getParent()))
    return;
  Uses PU;
  if (!threeUses(P, G1, PU) ||
      !(PU.Load->getType()->isIntegerTy(8) || PU.Load->getType()->isIntegerTy(32)))
    return;
  auto *L2 = dyn_cast<LoadInst>(PU.Store->getValueOperand());
  auto *Q = L2 ? dyn_cast<PHINode>(L2->getPointerOperand()) : nullptr;
  GetElementPtrInst *G2 = incrementOf(Q);
  if (!G2 || Q->getParent() != P->getParent() || Q == P)
    return;
  auto *S2 = dyn_cast<StoreInst>(*PU.Load->user_begin());
  if (!S2 || S2->getValueOperand() != PU.Load || S2->getPointerOperand() != Q)
    return;
  Uses QU;
  if (!threeUses(Q, G2, QU))
    return;
  Done.insert(P);
  Done.insert(Q);
  Out.append({P, Q, G1, G2});
}

/// Entries made once and kept for the whole run, found by open addressing
/// with linear probing, at most a quarter full so that nearly every probe
/// is one slot; a null slot is empty. An Entry's hash() is the hash a
/// look-up of its key starts from.
template <typename Entry> class ProbedEntries {
public:
  /// The entry for which IsKey holds, probing from the slot of Hash; null
  /// when there is none.
  template <typename IsKeyFn>
  LLVM_ATTRIBUTE_ALWAYS_INLINE Entry *find(size_t Hash, IsKeyFn IsKey) const {
    const size_t Mask = Slots.size() - 1;
    for (size_t Slot = Hash & Mask;; Slot = (Slot + 1) & Mask)
      if (Entry *Found = Slots[Slot]; !Found || IsKey(*Found))
        return Found;
  }
  /// Adds E, whose key the table does not hold.
  void add(Entry *E) {
    if (4 * (Count + 1) > Slots.size()) {
      std::vector<Entry *> Old(2 * Slots.size(), nullptr);
      Old.swap(Slots);
      for (Entry *Kept : Old)
        if (Kept)
          place(Kept);
    }
    place(E);
    ++Count;
  }

private:
  void place(Entry *E) {
    const size_t Mask = Slots.size() - 1;
    size_t Slot = E->hash() & Mask;
    while (Slots[Slot])
      Slot = (Slot + 1) & Mask;
    Slots[Slot] = E;
  }
  /// Never empty, so that a probe needs no test of its size.
  std::vector<Entry *> Slots = std::vector<Entry *>(16, nullptr);
  size_t Count = 0;
};

class PtrTypeAnalyzerInstVisitor {
public:
  PtrTypeAnalyzerInstVisitor(PtrTypeAnalyzerImpl &Impl, DTransAllocCollector &Collector)
      : Impl(Impl), TM(Impl.TM), Reader(Impl.Reader), Library(Impl.Library), DL(Impl.DL),
        Collector(Collector) {
    DevirtCallKind = TM.getContext().getMDKindID("_Zemyx.Devirt.Call");
    // An instruction can carry an annotation only once its kind is known
    // to the context (a kind is made by name, and never forgotten): until
    // then no instruction is asked for one, and the kind is not made here.
    SmallVector<StringRef, 64> Kinds;
    TM.getContext().getMDKindNames(Kinds);
    const bool AnnotationsPossible =
        is_contained(Kinds, StringRef(dtransOP::DTransTypeAnnotationMDKind));
    SlowNotes = AnnotationsPossible ? SN_Annotations : 0;
    AnnotationKind = AnnotationsPossible
                         ? TM.getContext().getMDKindID(dtransOP::DTransTypeAnnotationMDKind)
                         : 0;
    LandingPadTy = TM.getOrCreateLiteralStructType(
        TM.getContext(), {Impl.DTransI8Ptr, TM.getOrCreateAtomicType(Type::getInt32Ty(TM.getContext()))});
  }

  /// Room in the tables the walk fills for a module of about Values
  /// values, in the proportions of the generated programs: about one value
  /// in seven gets an inferred set, one in 18 is an allocation call, one
  /// in 26 an address computation with a byte-flattened entry and one in
  /// 44 with a flattened one, one in 28 a kept answer, one in 65 a load or
  /// store asked whether it reaches itself. A table that grows moves to
  /// new storage each time; by time, the moves and the pieces they leave
  /// in the heap cost more than their instructions show.
  void reserveTables(size_t Values) {
    Inferred.reserve(Values / 6);
    Impl.AllocKinds.reserve(Values / 16);
    Impl.ByteFlattenedGEPs.reserve(Values / 24);
    Impl.FlattenedGEPs.reserve(Values / 40);
    SelfLoadStoreCache.reserve(Values / 48);
    // The answers' slots are at most half full.
    if (KeepAnswers)
      AnswerSlots.resize(std::max<size_t>(256, PowerOf2Ceil(2 * (Values / 28))));
  }
  void visitModule(Module &M);
  void visitFunction(Function &F);
  /// I's record when the visit analysed I itself (the table's record of
  /// I), else null: the caller looks for it then.
  ValueTypeInfo *visitInstruction(Instruction &I);

private:
  ValueTypeInfo *record(const Value *V) { return Impl.getOrCreateValueTypeInfo(V); }
  /// Only a use of constant data has a record of its own, kept apart.
  LLVM_ATTRIBUTE_ALWAYS_INLINE ValueTypeInfo *useRecord(const User *U, unsigned N) {
    const Value *Operand = U->getOperand(N);
    if (LLVM_LIKELY(!isa<ConstantData>(Operand)))
      return Impl.getOrCreateValueTypeInfo(Operand);
    return Impl.getOrCreateValueTypeInfo(U, N);
  }
  /// The manager's pointer types never change: the last few asked are
  /// answered from a small table before its map is probed.
  LLVM_ATTRIBUTE_ALWAYS_INLINE DTransPointerType *pointerTo(DTransType *Ty) {
    if (!Ty)
      return nullptr;
    const size_t Slot = recentPointerSlot(Ty);
    if (RecentPointers[Slot].Element == Ty)
      return RecentPointers[Slot].Pointer;
    return pointerFromManager(Ty, Slot);
  }
  /// pointerTo of a type not in its slot of the small table.
  LLVM_ATTRIBUTE_NOINLINE DTransPointerType *pointerFromManager(DTransType *Ty, size_t Slot) {
    RecentPointers[Slot] = {Ty, TM.getOrCreatePointerType(Ty)};
    return RecentPointers[Slot].Pointer;
  }
  /// Cached per LLVM type: the manager finds structs by name. No rule of
  /// the walk creates a struct that was not simple before.
  DTransType *simpleType(Type *Ty) { return simpleTypes(Ty).first; }
  /// The pointer to simpleType(Ty), or null.
  DTransPointerType *simplePointerType(Type *Ty) { return simpleTypes(Ty).second; }
  LLVM_ATTRIBUTE_ALWAYS_INLINE std::pair<DTransType *, DTransPointerType *> simpleTypes(Type *Ty) {
    // Most instructions have one of a few types: the last ones asked are
    // answered from a small table, inline, before the map is probed.
    const size_t Slot = recentPointerSlot(Ty);
    if (RecentSimpleTypes[Slot].Ty == Ty)
      return RecentSimpleTypes[Slot].Types;
    return simpleTypesFromMap(Ty, Slot);
  }
  /// simpleTypes of a type not in its slot of the small table.
  LLVM_ATTRIBUTE_NOINLINE std::pair<DTransType *, DTransPointerType *>
  simpleTypesFromMap(Type *Ty, size_t Slot) {
    auto &Recent = RecentSimpleTypes[Slot];
    auto [It, New] = SimpleTypes.try_emplace(Ty, nullptr, nullptr);
    if (New && TM.isSimpleType(Ty)) {
      DTransType *Simple = TM.getOrCreateSimpleType(Ty);
      It->second = {Simple, pointerTo(Simple)};
    }
    Recent = {Ty, It->second};
    return It->second;
  }

  // Driver.
  /// V's record, analysed to completion: most values asked for are
  /// complete already, and are answered here.
  ValueTypeInfo *analyzeValue(Value *V) {
    ValueTypeInfo *Info = record(V);
    if (Info->isCompletelyAnalyzed())
      return Info;
    return analyzeIncomplete(V, Info);
  }
  ValueTypeInfo *analyzeIncomplete(Value *V, ValueTypeInfo *Info);
  /// What the analysis of a value notes before its rule or collection:
  /// an address space other than 0, and the type its annotation gives.
  LLVM_ATTRIBUTE_ALWAYS_INLINE void noteAddressSpaceAndAnnotation(Value *V, ValueTypeInfo *Info);
  /// The analysis of V when its dependencies must be collected first.
  void analyzeCollected(Value *V);
  /// analyzeValue(&I) for the walk, I of opcode Opc: the operand test and
  /// the rule are Opc's, with no dispatch on the opcode again.
  template <unsigned Opc> LLVM_ATTRIBUTE_NOINLINE ValueTypeInfo *analyzeWalked(Instruction &I);
  /// onlyItselfToAnalyze(&I), I of opcode Opc.
  template <unsigned Opc> bool onlyItselfOf(Instruction &I);
  /// populatedOperandsDone for I of opcode Opc (true for the opcodes
  /// whose Populate step adds nothing).
  template <unsigned Opc, class DoneFn> static bool operandsDoneOf(Instruction &I, DoneFn Done);
  /// The rule of I, of opcode Opc (another opcode than those named in
  /// it: the rule of the rest).
  template <unsigned Opc> LLVM_ATTRIBUTE_ALWAYS_INLINE void ruleOf(Instruction &I, ValueTypeInfo *Info);
  /// The opcode that stands for every opcode without a rule of its own.
  static constexpr unsigned OtherOpcode = ~0u;
  /// The collection of a value met by a rule while another collection's
  /// entries are analysed, with a stack of its own.
  LLVM_ATTRIBUTE_NOINLINE void analyzeWithOwnStack(Value *V);
  void analyzeWithDependencies(Value *V);
  void analyzeValueImpl(Value *V, ValueTypeInfo *Info);
  /// The rule of V: inlined into the analysis of a value that needs no
  /// collection, the most common case; analyzeValueImpl for the others.
  LLVM_ATTRIBUTE_ALWAYS_INLINE void analyzeValueRule(Value *V, ValueTypeInfo *Info);
  void inferValueImpl(Value *X, Value *U);
  /// Only arguments and calls need a look at their signature; the test
  /// of the other kinds costs no call.
  bool inferNeeded(Value *V) {
    if (V == CallNeedingInference)
      return true;
    // A value without users has none to infer from: its collection would
    // hold the value alone, which is what its rule alone does.
    if (V->use_empty())
      return false;
    if (isa<Argument>(V) || isa<CallBase>(V))
      return inferNeededBySignature(V);
    return isa<BitCastOperator>(V) || isa<IntToPtrInst>(V);
  }
  bool inferNeededBySignature(Value *V);
  /// The last call the walk found to need inference: its collection asks
  /// again (a call's users and signature do not change).
  const Value *CallNeedingInference = nullptr;
  void populateInferStack(Value *V);
  /// The value the collection analyses beside an infer entry (U, X): the
  /// other operand of a store, or of a comparison unless it is constant
  /// data; null for any other user. U has at most two entries, one per
  /// operand, and the other entry's side value is X.
  static Value *inferSideValue(Value *U, Value *X);
  void buildDependencies(Value *V);
  /// A step of the dependency collection: the steps run in the order the
  /// rules' recursion would visit them, so the entries are pushed in the
  /// same order.
  enum DepTaskKind { AddThenPopulate, Populate, SequenceStep, SideAnalyze };
  struct DepTask {
    DepTaskKind Kind;
    Value *V;
    Value *X;
    unsigned Sequence;
  };
  /// Runs Tasks, the last first, and the tasks they push, to the end.
  void runDependencyTasks(SmallVectorImpl<DepTask> &Tasks);
  /// The collection of Root with the task stack alone.
  void buildDependenciesByTasks(Value *Root) {
    SmallVector<DepTask, 32> Tasks;
    Tasks.push_back({AddThenPopulate, Root, nullptr, 0});
    runDependencyTasks(Tasks);
  }
  /// True when the add of V would push nothing: V's record is complete.
  bool addsNothing(Value *V) const {
    const ValueTypeInfo *Info = Impl.getValueTypeInfo(V);
    return Info && Info->isCompletelyAnalyzed();
  }
  /// True when Done holds for every operand the Populate step of V adds
  /// (the operands onlyItselfToAnalyze asks about).
  template <class DoneFn> static bool populatedOperandsDone(Instruction *I, DoneFn Done);
  /// True when the Populate step of V pushes no entry and no task: every
  /// operand it adds has a complete record.
  bool populateAddsNothing(Value *V) {
    auto *I = dyn_cast<Instruction>(V);
    return !I || populatedOperandsDone(I, [this](Value *Operand) { return addsNothing(Operand); });
  }
  /// True when V's dependency collection would find nothing but V: no
  /// inference from its users, and every value it depends on complete.
  bool onlyItselfToAnalyze(Value *V);
  bool addDependencyImpl(Value *V, SmallVectorImpl<std::pair<Value *, Value *>> &Side);
  /// The part of addDependencyImpl after V's own entry, V needing
  /// inference: the infer walk from V and the entries it found.
  void addInferEntries(Value *V, SmallVectorImpl<std::pair<Value *, Value *>> &Side);
  /// Pushes the infer entries (U, X), in order, with the side values they
  /// name; `Met(U, W)` tells whether (U, W) is one of the entries.
  template <typename Entries, typename MetFn>
  void pushInferEntries(const Entries &Infer, MetFn Met,
                        SmallVectorImpl<std::pair<Value *, Value *>> &Side);
  /// addDependencyImpl of a collection's root, the stack empty. Most roots
  /// have a few users that the infer walk keeps but does not go past (a
  /// store, a comparison, a call taking the root), or goes past once (a
  /// load, an address computation, a ptrtoint, a select) to users it does
  /// not go past: their entries are pushed from a pass over the users and
  /// one over theirs, in the walk's order.
  bool addRootDependency(Value *Root, SmallVectorImpl<std::pair<Value *, Value *>> &Side);
  /// The most infer entries addRootDependency finds without the infer walk.
  static constexpr unsigned ShortRootEntries = 16;
  /// True when the infer walk, having kept the entry (U, X), goes on to
  /// the users of U.
  bool inferWalkFollows(User *U, Value *X) {
    if (isa<PtrToIntOperator>(U) || isa<IntToPtrInst>(U) || isa<BitCastOperator>(U) ||
        isa<PHINode>(U) || isa<SelectInst>(U))
      return true;
    if (auto *L = dyn_cast<LoadInst>(U))
      return !simpleType(L->getType());
    if (auto *GEP = dyn_cast<GEPOperator>(U))
      return GEP->getNumIndices() == 1 && !simpleType(GEP->getSourceElementType());
    if (auto *Call = dyn_cast<CallBase>(U))
      return Call->getCalledOperand() == X;
    return false;
  }
  /// True when the infer walk, having kept the entry (U, X), reads the
  /// users of U: it goes past U, and U's users were not read already by
  /// the walk of an earlier collection whose answer still holds.
  bool inferWalkDescends(User *U, Value *X) {
    if (!inferWalkFollows(U, X))
      return false;
    return UsersWalked.empty() || !answerLookedUp(U) || !usersAnswered(U);
  }
  /// Only the answers of bitcasts and inttoptrs are looked up: each is a
  /// collection of its own that reads its users, so the walks of the links
  /// of a chain of them (inttoptrs through their ptrtoints) would each walk
  /// the rest of the chain. Calls through a value, the other values the
  /// walk goes past that are collections of their own, have other users.
  static bool answerLookedUp(const Value *V) {
    return isa<BitCastInst>(V) || isa<IntToPtrInst>(V);
  }
  /// True when an earlier collection walked the users of U, and what they
  /// imply is in U's inferred set and can change no more than a walk again
  /// would change it: see usersPrivate, and WalkAnswer for how long the
  /// answer holds.
  bool usersAnswered(User *U);
  /// At the end of a collection: keeps the answers of its walks, for the
  /// values from WalkedBefore on in UsersBeingWalked, with the records read
  /// from ReadBefore on in RecordsRead and the users gone past from
  /// PassedBefore on in UsersPassed.
  LLVM_ATTRIBUTE_NOINLINE void keepWalks(size_t WalkedBefore, size_t ReadBefore,
                                         size_t PassedBefore);
  /// Notes that the walk read the users of V: at the end of the collection
  /// under way V has an answer, if its walks were private.
  void noteUsersRead(Value *V) {
    if (Keeping == KeepsNone || !usersPrivate(V)) {
      Keeping = KeepsNone;
      return;
    }
    Keeping = KeepsWalks;
    // Each value once, however many walks of the collections under way
    // read its users.
    auto [It, New] = UsersWalked.try_emplace(V, BeingWalked);
    if (!New) {
      if (It->second == BeingWalked)
        return;
      // The walk reads V's users again: V's answer is not used again.
      dropAnswer(It->second);
      It->second = BeingWalked;
    }
    UsersBeingWalked.push_back(V);
    // The users the walk goes past: V's answer holds while theirs do.
    for (User *U : V->users())
      if (inferWalkKeeps(U) && inferWalkFollows(U, V))
        UsersPassed.emplace_back(V, U);
  }
  /// True when the rules of the entries (U, V), U any user of V, write
  /// only V's inferred set, from U's or from what no later analysis
  /// changes, and when no rule of another entry writes V's: the rules of V's
  /// users read no record but a complete one of a value no walk reads the
  /// users of, or that of the other operand of a comparison, or V's own,
  /// whose size tells whether it grew. An inttoptr or an integer operation
  /// has no rule of its own for V; a ptrtoint reads V's record, and writes
  /// its own set and V's, and is private while it is stored nowhere (its
  /// rule would read the records of the places it is stored to). Phis and
  /// selects are written from their other operands' walks, and a call
  /// argument reads a record of the call: those users are not private.
  bool usersPrivate(Value *V);
  /// True when the entries the collection pushes for W, the other operand
  /// of a store or comparison met by a walk, analyse nothing the first time
  /// has not, now and later: W is constant data, or complete or an alloca
  /// (whose rule reads no other record), and the values its dependencies
  /// add are complete. A kept answer pushes them no more.
  bool sideValueSettled(Value *W) {
    if (!W || isa<ConstantData>(W))
      return true;
    return (isa<AllocaInst>(W) || addsNothing(W)) && populateAddsNothing(W);
  }
  /// True when no walk reads the users of V: an alloca or an address
  /// computation of other than one index.
  static bool neverWalked(const Value *V) {
    if (isa<AllocaInst>(V))
      return true;
    auto *GEP = dyn_cast<GetElementPtrInst>(V);
    return GEP && GEP->getNumIndices() != 1;
  }
  /// The record of Of a rule of the infer entry (U, X) reads, Info, noted
  /// when the answers of the collection's walks are kept: X's answer is
  /// kept only if the record holds as many types at the end of the
  /// collection, and holds while nothing analyses Of.
  ValueTypeInfo *readForInference(ValueTypeInfo *Info, Value *X, const Value *Of) {
    if (LLVM_UNLIKELY(Keeping == KeepsWalks))
      noteRecordRead(Info, X, Of);
    return Info;
  }
  /// readForInference of the record of U's operand N: a constant data
  /// operand's record is U's own (one per use), and U is what analysing
  /// changes it.
  ValueTypeInfo *readOperandForInference(User &U, unsigned N, Value *X) {
    Value *Operand = U.getOperand(N);
    return readForInference(Impl.getValueTypeInfo(&U, N), X,
                            isa<ConstantData>(Operand) ? &U : Operand);
  }
  LLVM_ATTRIBUTE_NOINLINE void noteRecordRead(const ValueTypeInfo *Info, Value *X, const Value *Of) {
    if (!Info)
      Keeping = KeepsNone;
    else
      RecordsRead.push_back({X, Of, Info, unsigned(Info->getTypeAliases(Usage).size())});
  }
  /// Notes that V is analysed, or an infer entry of the user V runs: the
  /// answers whose rules read the record of V or of one of its operands
  /// are checked again (a rule of V writes no other records than those).
  /// Only while an answer reads a record. The analysis of a value notes it
  /// with its annotation (noteAddressSpaceAndAnnotation), and a collection
  /// its entries before it analyses them: only a collection at the top
  /// checks or uses the answers.
  void noteTouched(const Value *V) {
    if (LLVM_UNLIKELY(SlowNotes & SN_Touched))
      Touched.push_back(V);
  }
  /// Checks again the answers that read the records of the values noted by
  /// noteTouched, and of their operands.
  void dropTouchedAnswers() {
    if (LLVM_UNLIKELY(!Touched.empty()))
      dropTouchedAnswersOf();
  }
  LLVM_ATTRIBUTE_NOINLINE void dropTouchedAnswersOf();
  void checkAnswersReading(const Value *V);
  /// True when every record the answer's rules read holds as many types.
  bool readsHold(unsigned Answer) const;
  void dropAnswer(unsigned Answer);
  /// False when the infer walk passes over the user U: its record is
  /// complete. An instruction of no value that is not a call (a store,
  /// most often) never has a record, and is not looked up.
  bool inferWalkKeeps(User *U) const {
    if (U->getType()->isVoidTy() && isa<Instruction>(U) && !isa<CallBase>(U))
      return true;
    const ValueTypeInfo *UR = Impl.getValueTypeInfo(U);
    return !UR || !UR->isCompletelyAnalyzed();
  }
  void pushEntry(Value *First, Value *Second, DepKind Kind) {
    // Made in place: a pushed entry never refers into the stack.
    Stack.emplace_back(First, Second, Kind);
    FirstsSeen |= firstsBit(First);
    if (StackIndexed || Stack.size() > IndexedStackSize)
      indexEntry(First, Second);
  }
  /// The bit of FirstsSeen that V sets as an entry's first value.
  static uint64_t firstsBit(const Value *V) {
    const auto Bits = reinterpret_cast<uintptr_t>(V);
    return uint64_t(1) << (((Bits >> 4) ^ (Bits >> 10)) & 63);
  }
  /// The indices brought up to date for the entry just pushed, or built
  /// once the stack has grown past a short one.
  void indexEntry(Value *First, Value *Second);
  void analyzeGVUsers(Module &M);
  void analyzeGVUsers(ArrayRef<Value *> Roots);
  void analyzeConstantExpr(ConstantExpr *CE);
  bool inferDTransTypeForGlobalVar(GlobalVariable &G);

  // Copies.
  bool propagate(ValueTypeInfo *From, ValueTypeInfo *To, bool DoDeclared, bool DoUsage,
                 DerefType D);
  DTransType *transform(DTransType *Ty, DerefType D);
  void propagateInferenceSet(Value *From, Value *To, DerefType D);
  using InferredSet = InferredTypes;
  void addInferredType(Value *V, DTransType *Ty) {
    if (!Ty)
      return;
    if (V == LastInferredValue)
      LastInferredSet->insert(Ty, Inferred.Store);
    else
      addInferredTypeElsewhere(V, Ty);
  }
  /// addInferredType for a value other than the last one's: the map is
  /// probed out of line, so that the common path saves no registers.
  LLVM_ATTRIBUTE_NOINLINE void addInferredTypeElsewhere(Value *V, DTransType *Ty);
  /// V's set, found or made, becomes the last one; the last one becomes
  /// the one before.
  InferredSet *inferredSetMadeLast(Value *V);
  /// V's inferred set; null when nothing was inferred for V yet.
  InferredSet *findInferred(Value *V) {
    if (V == LastInferredValue)
      return LastInferredSet;
    return findInferredElsewhere(V);
  }
  InferredSet *findInferredElsewhere(Value *V);
  /// V's inferred types added to one half of Info, V's own record.
  void addInferredTypes(Value *V, ValueTypeInfo *Info, VAT Kind) {
    const InferredSet *Found = findInferred(V);
    if (!Found)
      return;
    assert(Info == Impl.getValueTypeInfo(V) && "the types go to the value's own record");
    // The types added before are in that half still: a record only grows,
    // and a set only at its end.
    const InferredSet &Set = *Found;
    const uint32_t Size = Set.size();
    const bool Again = Kind == Usage && V == UsageGivenTo;
    for (uint32_t I = Again ? UsageGiven : 0; I < Size; ++I)
      Info->addTypeAlias(Kind, Set[I]);
    if (Kind == Usage) {
      UsageGivenTo = V;
      UsageGiven = Size;
    }
  }
  /// The value whose inferred types went to its record's usage half last,
  /// and how many: the rules of an infer stack add the set after each of
  /// its entries, most of them the same value's.
  const Value *UsageGivenTo = nullptr;
  uint32_t UsageGiven = 0;
  void inputMarks(ValueTypeInfo *Info, const ValueTypeInfo *Input) {
    if (!Input)
      return;
    if (Input->isUnhandled() || Input->dependsOnUnhandled())
      Info->setDependsOnUnhandled();
    if (!Input->isCompletelyAnalyzed() && Info != Input &&
        Info->getAnalysisState() != ValueTypeInfo::CompletelyAnalyzed)
      Info->setAnalysisState(ValueTypeInfo::PartiallyAnalyzed);
  }
  void copyWithMarks(ValueTypeInfo *From, ValueTypeInfo *To) {
    if (!From)
      return;
    propagate(From, To, true, true, DRT_Same);
    inputMarks(To, From);
  }

  // Return and argument types: (known, type).
  std::pair<bool, DTransType *> getCallReturnType(CallBase &Call);
  std::pair<bool, DTransType *> getFunctionReturnType(Function &F);
  /// What the argument rules read of a call's target: the callee, and the
  /// signature its metadata gives, read the first time an argument needs
  /// it (after the cheap exits) and then kept for the call's other
  /// arguments.
  struct CallTarget {
    explicit CallTarget(Function *Callee) : Callee(Callee) {}
    Function *Callee;
    bool TypeRead = false;
    DTransFunctionType *Type = nullptr;
  };
  DTransFunctionType *signatureOf(CallBase &Call, CallTarget &Target);
  std::pair<bool, DTransType *> getArgumentType(CallBase &Call, unsigned N, CallTarget &Target);
  bool isTypeOfInterest(Type *Ty);
  bool isValueOfInterest(Value *V);

  // Definition rules.
  void analyzeArgument(Argument &A, ValueTypeInfo *Info);
  void analyzeAllocaInst(AllocaInst &I, ValueTypeInfo *Info);
  void analyzeCallBase(CallBase &Call, ValueTypeInfo *Info);
  std::pair<dtrans::AllocKind, dtrans::FreeKind> allocAndFreeKinds(CallBase &Call);
  void analyzeLoadInst(LoadInst &L, ValueTypeInfo *Info);
  void visitStoreInst(StoreInst &S);
  void analyzeSelectOrPhi(Instruction &I, ArrayRef<Value *> Inputs, ValueTypeInfo *Info);
  void analyzeSelectOrPhiKept(Instruction &I, ArrayRef<Value *> Inputs, ValueTypeInfo *Info);
  void analyzeExtractValueInst(ExtractValueInst &I, ValueTypeInfo *Info);
  void analyzePtrToInt(PtrToIntOperator &P2I, ValueTypeInfo *Info);
  void analyzeBitCast(BitCastOperator &Cast, ValueTypeInfo *Info);
  void analyzeInsertValueInst(InsertValueInst &I, ValueTypeInfo *Info);

  // Address computations.
  void analyzeGetElementPtrOperator(GEPOperator &GEP, ValueTypeInfo *Info);
  void analyzeGetElementPtrKept(GEPOperator &GEP, ValueTypeInfo *Info);
  bool analyzeMultiIndex(GEPOperator &GEP, DTransType *T, ValueTypeInfo *Info);
  bool analyzeFlattened(GEPOperator &GEP, ValueTypeInfo *Src, int64_t C, ValueTypeInfo *Info);
  bool findFieldAtOffset(DTransStructType *S, uint64_t Offset, DTransStructType *&Found,
                         DTransType *&FoundTy, uint64_t &Field);
  unsigned analyzePotentialByteFlattenedGEPAccess(GEPOperator &GEP, ValueTypeInfo *Src,
                                                  ValueTypeInfo *Info);
  bool analyzePossibleOffsetAggregateAccess(GEPOperator &GEP, DTransType *Agg, uint64_t Offset,
                                            ValueTypeInfo *Target,
                                            SmallVectorImpl<std::pair<DTransType *, uint64_t>> &Path);
  void analyzeGEPAsBitcastEquivalent(GEPOperator &GEP, ValueTypeInfo *Info);

  // Inference rules.
  void inferLoadInst(Value *X, LoadInst &L);
  void inferStoreInst(Value *X, StoreInst &S);
  void inferGetElementPtr(Value *X, GEPOperator &GEP);
  void inferRetInst(Value *X, ReturnInst &R);
  void inferCall(Value *X, CallBase &Call);
  void inferICmpInst(Value *X, ICmpInst &C);
  void inferPtrToIntInst(Value *X, PtrToIntOperator &P2I);
  bool isSelfLoadStore(Instruction &I);
  /// isSelfLoadStore of I, which reads or writes W at P, a phi or select:
  /// the walk through phis and selects, out of line.
  LLVM_ATTRIBUTE_NOINLINE bool reachesItself(Instruction &I, Value *W, Value *P);
  /// Notes the element-zero accesses of I through Info's types of one
  /// half. Only a pointer to an aggregate can name one: a half without
  /// such a type is passed over without a call.
  void checkForElementZeroAccess(Instruction &I, Type *AccessTy, ValueTypeInfo *Info, VAT Kind) {
    if (Info->getTypeAliases(Kind).getNumPtrToAggregate() != 0)
      checkForElementZeroAccessOfAggregates(I, AccessTy, Info, Kind);
  }
  LLVM_ATTRIBUTE_NOINLINE void checkForElementZeroAccessOfAggregates(Instruction &I, Type *AccessTy,
                                                                     ValueTypeInfo *Info, VAT Kind);

  PtrTypeAnalyzerImpl &Impl;
  DTransTypeManager &TM;
  TypeMetadataReader &Reader;
  DTransLibraryInfo &Library;
  const DataLayout &DL;
  DTransAllocCollector &Collector;
  DTransStructType *LandingPadTy;
  unsigned DevirtCallKind;
  unsigned AnnotationKind;
  /// What the analysis of a value notes beside its address space, one bit
  /// each, tested at once: an annotation it may carry (only once the
  /// annotation kind is known to the context), and the value itself, for
  /// the kept walk answers (noteTouched).
  enum SlowNote : uint8_t { SN_Annotations = 1, SN_Touched = 2 };
  uint8_t SlowNotes = 0;

  InferredTable Inferred;
  /// The value whose set was found or made last, and that set: the rules
  /// of one infer stack add to and read the same value's set many times
  /// in a row. A set never moves and is never removed, so the pair stays
  /// true.
  const Value *LastInferredValue = nullptr;
  InferredSet *LastInferredSet = nullptr;
  /// The value and set that were the last before them: a store's rule
  /// adds to its value's set and its address's set in turn.
  const Value *PreviousInferredValue = nullptr;
  InferredSet *PreviousInferredSet = nullptr;
  DenseMap<Instruction *, bool> SelfLoadStoreCache;
  /// getFunctionReturnType of the functions returning a pointer.
  DenseMap<const Function *, DTransType *> ReturnTypes;
  /// The signature the metadata gives each direct callee (signatureOf).
  DenseMap<const Function *, DTransFunctionType *> CalleeSignatures;
  /// The last call getCallReturnType answered, and its answer.
  const CallBase *LastReturnTypeCall = nullptr;
  std::pair<bool, DTransType *> LastReturnType{false, nullptr};
  /// The type the metadata of a call gives it, read once for the rules of
  /// one call: its return, then its arguments ask for it.
  DTransType *callTypeFromMD(const CallBase &Call) {
    if (LastCallWithType != &Call) {
      LastCallWithType = &Call;
      LastCallType = Reader.getDTransTypeFromMD(&Call);
    }
    return LastCallType;
  }
  const CallBase *LastCallWithType = nullptr;
  DTransType *LastCallType = nullptr;
  DenseMap<Type *, std::pair<DTransType *, DTransPointerType *>> SimpleTypes;
  // Small direct-mapped tables in front of SimpleTypes and of the
  // manager's pointer types; an entry is true once written.
  struct RecentSimple {
    Type *Ty = nullptr;
    std::pair<DTransType *, DTransPointerType *> Types{nullptr, nullptr};
  };
  struct RecentPointer {
    DTransType *Element = nullptr;
    DTransPointerType *Pointer = nullptr;
  };
  static constexpr size_t RecentTypes = 256;
  static size_t recentPointerSlot(const void *Ty) {
    const auto Bits = reinterpret_cast<uintptr_t>(Ty);
    return ((Bits >> 4) ^ (Bits >> 12)) & (RecentTypes - 1);
  }
  RecentSimple RecentSimpleTypes[RecentTypes];
  RecentPointer RecentPointers[RecentTypes];
  struct CallKinds {
    bool Known = false;
    std::pair<dtrans::AllocKind, dtrans::FreeKind> Kinds;
  };
  /// Per callee and library info: for invokes and other calls, then plain
  /// calls. A null callee stands for the calls that reach no function.
  DenseMap<std::pair<const Function *, const TargetLibraryInfo *>, std::array<CallKinds, 2>>
      CallKindsByCallee;
  /// Copies of the answers of CallKindsByCallee met last, by callee (a
  /// program calls a few functions many times); a half is true once known.
  struct RecentCallKinds {
    const Function *Callee = nullptr;
    const TargetLibraryInfo *TLI = nullptr;
    std::array<CallKinds, 2> Kinds;
  };
  static constexpr size_t RecentCallees = 32;
  RecentCallKinds RecentCallKindsByCallee[RecentCallees];
  /// The caller whose library info was asked last, and that info.
  const Function *LastCaller = nullptr;
  const TargetLibraryInfo *LastCallerTLI = nullptr;
  /// The function a call reaches through casts and aliases: the rules of
  /// one call ask for it several times, and the last answer is kept.
  Function *calledFunction(const CallBase &Call) {
    if (LastCalledFunctionCall != &Call) {
      LastCalledFunctionCall = &Call;
      LastCalledFunction = dtrans::getCalledFunction(Call);
    }
    return LastCalledFunction;
  }
  const CallBase *LastCalledFunctionCall = nullptr;
  Function *LastCalledFunction = nullptr;

  // The dependency stack of the current analyzeValue, with the indices
  // that its tests need without scanning it.
  SmallVector<DepEntry, 16> Stack;
  // A short stack is searched in place; past IndexedStackSize entries the
  // maps are built and then kept up to date by every push.
  static constexpr size_t IndexedStackSize = 32;
  bool StackIndexed = false;
  // A bit per first value pushed since the collection began (a value's
  // bit may be shared): most values asked for were never pushed, and a
  // clear bit answers them without a search.
  uint64_t FirstsSeen = 0;
  DenseMap<Value *, unsigned> LastIndexAsFirst;
  DenseMap<Value *, unsigned> FirstIndexAsSecond;
  /// Forgets the indices of the stack's entries. Erasing the stack's keys
  /// costs what the stack holds; clearing would visit every bucket of the
  /// maps.
  void dropStackIndex() {
    if (!StackIndexed)
      return;
    for (const DepEntry &Entry : Stack) {
      LastIndexAsFirst.erase(Entry.First);
      if (Entry.Second)
        FirstIndexAsSecond.erase(Entry.Second);
    }
    StackIndexed = false;
  }
  /// Most values asked for were never pushed: their clear bit answers
  /// without a call.
  std::optional<unsigned> lastIndexAsFirst(Value *V) const {
    if (!(FirstsSeen & firstsBit(V)))
      return std::nullopt;
    return lastIndexAsFirstSearched(V);
  }
  std::optional<unsigned> lastIndexAsFirstSearched(Value *V) const;
  std::optional<unsigned> firstIndexAsSecond(Value *X) const;
  /// The collections under way: past the first, a collection has a stack
  /// of its own.
  unsigned AnalyzeDepth = 0;
  // The infer stack of the current populateInferStack. Most hold a few
  // entries: those are searched in place, and clearing them frees nothing.
  SmallSetVector<std::pair<Value *, Value *>, 16> InferStack;
  /// The answer of a walk that read the users of a value, in a collection
  /// whose entries were all analysed since: a later walk keeps the entry
  /// of such a user but does not read its users again, which would only
  /// repeat entries already analysed (each link of a chain of casts would
  /// walk the rest of the chain again). Every entry below the value has run
  /// and found what it finds; the answer holds while the records the rules
  /// of the value's users read hold as many types as they did then, and
  /// the answers of the users the walk went past hold. A record grows only
  /// while a rule analyses its value or a user of it (noteTouched): only
  /// then are its answers checked again. Once dropped, an answer is never
  /// valid again.
  struct WalkAnswer {
    bool Valid = true;
    /// The records the rules read, a range of KeptReads.
    unsigned ReadsBegin = 0, ReadsEnd = 0;
    /// The answers of the values whose walks went past this one's value
    /// and used this answer.
    SmallVector<unsigned, 1> Users;
  };
  /// The records read for the answers, with the number of usage types each
  /// held then.
  SmallVector<std::pair<const ValueTypeInfo *, unsigned>, 16> KeptReads;
  std::vector<WalkAnswer> Answers;
  /// The value whose users a walk read, to its answer in Answers, or to
  /// BeingWalked while its collection is under way.
  DenseMap<const Value *, unsigned> UsersWalked;
  static constexpr unsigned BeingWalked = ~0u;
  /// The answers that read each value's record, as a list in GuardLinks:
  /// (answer, next link), ~0u ending it.
  DenseMap<const Value *, unsigned> GuardsByValue;
  SmallVector<std::pair<unsigned, unsigned>, 0> GuardLinks;
  void guard(const Value *V, unsigned Answer) {
    SlowNotes |= SN_Touched;
    auto [It, New] = GuardsByValue.try_emplace(V, unsigned(GuardLinks.size()));
    GuardLinks.emplace_back(Answer, New ? ~0u : It->second);
    It->second = unsigned(GuardLinks.size() - 1);
  }
  /// The values analysed since the answers were last checked.
  SmallVector<const Value *, 16> Touched;
  /// The values whose users the walks of the collections under way read,
  /// those of a nested collection after its outer one's.
  SmallVector<Value *, 16> UsersBeingWalked;
  /// The users those walks went past, by the value they went past them from.
  SmallVector<std::pair<Value *, User *>, 16> UsersPassed;
  /// A record read by the rules of the collections under way: by an entry
  /// of X, the record of Of, and the number of usage types it held then.
  struct RecordRead {
    const Value *X;
    const Value *Of;
    const ValueTypeInfo *Info;
    unsigned Size;
  };
  SmallVector<RecordRead, 16> RecordsRead;
  /// Whether the answers of the collection under way's walks are kept:
  /// once a walk goes past a user its answer is, unless a walk met a user
  /// that is not private, or a rule read a record it could not note.
  enum KeepState : uint8_t { KeepsNothing, KeepsWalks, KeepsNone };
  KeepState Keeping = KeepsNothing;
  PartialPointerFinder SwapFinder;
  SmallVector<Value *, 8> PartialPointers;

  // Answers kept by question. The address-computation rule and the phi
  // and select rule read nothing of their value but its shape and the
  // records of its operands: started on a record nothing was added to,
  // they leave the same records for every value that asks the same
  // question. The question holds the shape and the operands' records by
  // snapshot; the first value to ask runs the rule, the others are given
  // its answer.
  // Each answer lies in one block with its question's words right after
  // it, so that telling a question apart and taking its answer read
  // neighbouring memory: a hit reads the block's first line (its size,
  // flags and answer) and the words. What only an address computation's
  // answer has, and a hit reads only when the rule left it, follows the
  // words.
  struct KeptAddressPart {
    /// The address's record, when the address-computation rule changed it.
    ValueTypeInfo::Snapshot Base;
    FlattenedGEPElement Flattened;
    std::pair<DTransType *, uint64_t> ByteFlattened{nullptr, 0};
  };
  struct KeptAnswer {
    /// The question's words, which follow the answer.
    uint32_t Size = 0;
    /// False when the rule read more than its question holds.
    bool Valid = false;
    bool BaseChanged = false;
    bool HasFlattened = false;
    bool HasByteFlattened = false;
    ValueTypeInfo::Snapshot Result;
    const uintptr_t *words() const { return reinterpret_cast<const uintptr_t *>(this + 1); }
    /// An address computation's part, after the words.
    KeptAddressPart &addressPart() {
      return *reinterpret_cast<KeptAddressPart *>(reinterpret_cast<uintptr_t *>(this + 1) + Size);
    }
  };
  static_assert(alignof(KeptAddressPart) <= alignof(uintptr_t) &&
                    alignof(KeptAnswer) <= alignof(uintptr_t) &&
                    sizeof(KeptAnswer) % alignof(uintptr_t) == 0,
                "the parts of a block need no padding between them");
  /// A question's first word. An address computation's is its address's
  /// type (a type lies on an 8-byte boundary) with QK_AddressComputation
  /// set, and QK_OtherResultType too when its result is of another type,
  /// which follows; a phi's or select's is QK_SelectOrPhi alone.
  enum QuestionKind : uintptr_t {
    QK_AddressComputation = 1,
    QK_SelectOrPhi = 2,
    QK_OtherResultType = 4
  };
  /// What is known of Question: its kept answer; or, asked for the first
  /// time, a new entry for the caller to fill once the rule has run; or
  /// neither, when the question is not kept (its hash is another's).
  struct Lookup {
    KeptAnswer *Kept = nullptr;
    KeptAnswer *Fresh = nullptr;
  };
  Lookup findAnswer();
  /// findAnswer of a question of FixedSize words, or of QuestionSize
  /// words when FixedSize is 0.
  template <unsigned FixedSize> Lookup findAnswerOfSize();
  /// The rare paths of findAnswer, apart so that a kept answer is found
  /// without saving registers: the table grows first, or the question is
  /// new and its entry is made in Slot.
  LLVM_ATTRIBUTE_NOINLINE Lookup findAnswerAfterGrowing();
  LLVM_ATTRIBUTE_NOINLINE Lookup keepQuestion(size_t Slot, uint64_t Hash);
  /// The question being asked; one that would not fit is not kept.
  static constexpr unsigned MaxQuestionWords = 48;
  uintptr_t Question[MaxQuestionWords];
  unsigned QuestionSize = 0;
  /// The kept answers and their questions; never destroyed one by one.
  /// In large slabs: a large module fills dozens of the default size.
  BumpPtrAllocatorImpl<MallocAllocator, 65536> AnswerStore;
  size_t NumAnswers = 0;
  /// The kept answers by their question's hash: open addressing, at most
  /// half full, zero an empty slot.
  struct AnswerSlot {
    uint64_t Hash = 0;
    KeptAnswer *Kept = nullptr;
  };
  std::vector<AnswerSlot> AnswerSlots;
  void growAnswerSlots();
  /// The answers of the commonest address computations, an element of a
  /// struct or array the computation names with two indices: by the
  /// aggregate's LLVM type and the last index when it is a constant
  /// integer (null when it is not a constant). The rule reads nothing else
  /// of its value, and of the address's record only the marks its result
  /// copies: the result's types and pointees are the same for all, and the
  /// address gains the pointer to the aggregate as a usage type. Where the
  /// rule does more (an aggregate that is not simple, a field it cannot
  /// name, an i8 element that can make the computation a type-preserving
  /// cast), the entry says so.
  /// A module has a few dozen such keys and asks them thousands of times:
  /// they are found in a table of their own, by a multiplicative hash of
  /// the two words. The answers lie in AnswerStore and never move.
  struct FieldAnswer {
    Type *ST = nullptr;
    const ConstantInt *Last = nullptr;
    /// The address's usage type; null when the rule is run instead.
    DTransPointerType *Base = nullptr;
    /// The aggregate is not simple: the rule reads of the address's record
    /// only its declared types and its marks (see DeclaredAnswer).
    bool ByDeclared = false;
    /// The last shared usage set Base was added to, or found in: a shared
    /// set never changes, so an address holding it needs no addition.
    const ValueTypeInfo::TypeAliasSet::Shared *HeldBy = nullptr;
    /// The result's types and pointees, without marks.
    ValueTypeInfo::Snapshot Result;
    static size_t hashOf(const Type *ST, const ConstantInt *Last) {
      const uint64_t H = (uint64_t(reinterpret_cast<uintptr_t>(ST)) ^
                          uint64_t(reinterpret_cast<uintptr_t>(Last)) * 0xC2B2AE3D27D4EB4FULL) *
                         0x9E3779B97F4A7C15ULL;
      return size_t(H >> 32);
    }
    size_t hash() const { return hashOf(ST, Last); }
  };
  /// The entry for (ST, Last), made on first sight.
  LLVM_ATTRIBUTE_ALWAYS_INLINE FieldAnswer &fieldAnswer(Type *ST, const ConstantInt *Last) {
    FieldAnswer *Answer =
        FieldAnswers.find(FieldAnswer::hashOf(ST, Last), [&](const FieldAnswer &Kept) {
          return Kept.ST == ST && Kept.Last == Last;
        });
    return LLVM_LIKELY(Answer) ? *Answer : newFieldAnswer(ST, Last);
  }
  LLVM_ATTRIBUTE_NOINLINE FieldAnswer &newFieldAnswer(Type *ST, const ConstantInt *Last);
  ProbedEntries<FieldAnswer> FieldAnswers;
  /// The answers of a computation with two indices into an aggregate that
  /// is not simple (an array of pointers): the rule decodes the indices
  /// once for each declared type of the address, and of the address's
  /// record reads nothing else but its marks and state. By the aggregate's
  /// LLVM type, the last index (null when it is not a constant), the
  /// address's declared set (its snapshot word) and its marks and state:
  /// the result is the same for all, and the address gains at most the
  /// unhandled mark. An answer after which the address changed otherwise,
  /// or whose result cannot be kept, is not valid: the question is asked.
  struct DeclaredAnswer {
    Type *ST = nullptr;
    const ConstantInt *Last = nullptr;
    uintptr_t Declared = 0;
    uintptr_t MarksAndState = 0;
    bool Valid = false;
    bool AddressUnhandled = false;
    ValueTypeInfo::Snapshot Result;
    size_t hash() const {
      const uint64_t H = (uint64_t(reinterpret_cast<uintptr_t>(ST)) ^
                          uint64_t(reinterpret_cast<uintptr_t>(Last)) * 0xC2B2AE3D27D4EB4FULL ^
                          uint64_t(Declared) * 0x165667B19E3779F9ULL ^ uint64_t(MarksAndState)) *
                         0x9E3779B97F4A7C15ULL;
      return size_t(H >> 32);
    }
  };
  /// The computation analysed by its DeclaredAnswer, made on first sight
  /// by the rule; false when its answer is not valid, nothing changed.
  LLVM_ATTRIBUTE_NOINLINE bool analyzeByDeclaredTypes(GEPOperator &GEP, ValueTypeInfo *Info,
                                                      ValueTypeInfo *Src, Type *ST,
                                                      const ConstantInt *Last);
  ProbedEntries<DeclaredAnswer> DeclaredAnswers;
  /// Set when a rule reads its value itself (its users): such an answer
  /// is not kept.
  bool RuleReadValue = false;
  const bool KeepAnswers = DTransPTAKeptAnswers;
  const bool KeepWalks = DTransPTAKeptWalks;
};

//===----------------------------------------------------------------------===//
// Module objects
//===----------------------------------------------------------------------===//

void PtrTypeAnalyzerInstVisitor::visitModule(Module &M) {
  for (Function &F : M) {
    ValueTypeInfo *Info = record(&F);
    if (DTransType *Ty = Reader.getDTransTypeFromMD(&F))
      Impl.setDeclaredType(&F, pointerTo(Ty));
    else if (DTransType *Simple = simpleType(F.getFunctionType()))
      Impl.setDeclaredType(&F, pointerTo(Simple));
    else if (DTransFunctionType *Lib = Library.getDTransFunctionType(&F))
      Impl.setDeclaredType(&F, pointerTo(Lib));
    else if (!F.hasFnAttribute("processed-by-vpo"))
      Info->setUnhandled();
  }
  DTransPointerType *StreamPtr = Library.findIOPtrType(M);
  SmallVector<GlobalVariable *, 4> Deferred;
  for (GlobalVariable &G : M.globals()) {
    ValueTypeInfo *Info = record(&G);
    if (DTransType *Ty = Reader.getDTransTypeFromMD(&G)) {
      Impl.setDeclaredType(&G, pointerTo(Ty));
    } else if (DTransType *Simple = simpleType(G.getValueType())) {
      Impl.setDeclaredType(&G, pointerTo(Simple));
    } else if (G.isDeclaration() && (G.getName() == "stdout" || G.getName() == "stderr")) {
      if (StreamPtr)
        Impl.setDeclaredType(&G, pointerTo(StreamPtr));
    } else if (auto *Struct = dyn_cast<StructType>(G.getValueType());
               Struct && Struct->isLiteral()) {
      Deferred.push_back(&G);
    } else {
      Info->setUnhandled();
    }
  }
  for (GlobalIFunc &I : M.ifuncs())
    record(&I)->setUnhandled();
  analyzeGVUsers(M);
  for (GlobalVariable *G : Deferred)
    if (!inferDTransTypeForGlobalVar(*G))
      record(G)->setUnhandled();
}

/// The functions' and then the globals' users, a few roots at a time.
void PtrTypeAnalyzerInstVisitor::analyzeGVUsers(Module &M) {
  constexpr size_t RootsAtOnce = MaxSideBySideValues;
  SmallVector<Value *, RootsAtOnce> Roots;
  auto Add = [&](Value *Root) {
    Roots.push_back(Root);
    if (Roots.size() == RootsAtOnce) {
      analyzeGVUsers(Roots);
      Roots.clear();
    }
  };
  for (Function &F : M)
    Add(&F);
  for (GlobalVariable &G : M.globals())
    Add(&G);
  if (!Roots.empty())
    analyzeGVUsers(Roots);
}

/// Aliases and constant expressions over each root, breadth first, each
/// once, root by root. A root's use list is a chain of loads spread over the
/// whole module (a function's calls, a global's loads and stores), so the
/// roots' own lists are first walked side by side, one use of each in turn,
/// which lets their cache misses overlap; that walk keeps only the users the
/// breadth-first walk goes on with, in use order.
void PtrTypeAnalyzerInstVisitor::analyzeGVUsers(ArrayRef<Value *> Roots) {
  SmallVector<User *, 4> Firsts[MaxSideBySideValues];
  collectUsersSideBySide(Roots, Firsts,
                         [](User *U) { return isa<GlobalAlias>(U) || isa<ConstantExpr>(U); });

  SmallVector<Value *, 16> Work;
  SmallPtrSet<Value *, 16> Seen;
  for (unsigned R = 0; R != Roots.size(); ++R) {
    Value *Root = Roots[R];
    Work.assign({Root});
    Seen.clear();
    Seen.insert(Root);
    auto Visit = [&](Value *V, User *U) {
      if (auto *Alias = dyn_cast<GlobalAlias>(U)) {
        if (Alias->getAliasee() != V || !Seen.insert(Alias).second)
          return;
        ValueTypeInfo *Info = record(Alias);
        if (ValueTypeInfo *From = Impl.getValueTypeInfo(V))
          propagate(From, Info, true, true, DRT_Same);
        Info->setAnalysisState(ValueTypeInfo::CompletelyAnalyzed);
        Work.push_back(Alias);
      } else if (auto *CE = dyn_cast<ConstantExpr>(U)) {
        if (!Seen.insert(CE).second)
          return;
        analyzeConstantExpr(CE);
        Work.push_back(CE);
      }
    };
    for (User *U : Firsts[R])
      Visit(Root, U);
    for (size_t I = 1; I != Work.size(); ++I) {
      Value *V = Work[I];
      for (User *U : V->users())
        Visit(V, U);
    }
  }
}

void PtrTypeAnalyzerInstVisitor::analyzeConstantExpr(ConstantExpr *CE) {
  ValueTypeInfo *Info = record(CE);
  if (Info->isCompletelyAnalyzed())
    return;
  if (auto *GEP = dyn_cast<GEPOperator>(CE)) {
    analyzeGetElementPtrKept(*GEP, Info);
  } else if (isa<BitCastOperator>(CE)) {
    analyzeValue(CE);
  } else if (auto *P2I = dyn_cast<PtrToIntOperator>(CE)) {
    Value *Source = P2I->getOperand(0);
    if (isa<ConstantData>(Source)) {
      if (!CE->use_empty())
        Info->setUnhandled();
    } else {
      copyWithMarks(Impl.getValueTypeInfo(Source), Info);
    }
  } else {
    Info->setUnhandled();
  }
  Info->setAnalysisState(ValueTypeInfo::CompletelyAnalyzed);
}

bool PtrTypeAnalyzerInstVisitor::inferDTransTypeForGlobalVar(GlobalVariable &G) {
  auto *Struct = dyn_cast<StructType>(G.getValueType());
  if (!Struct || !Struct->isLiteral() || TypeMetadataReader::getDTransMDNode(G) ||
      !G.hasUniqueInitializer() || !G.hasDefinitiveInitializer())
    return false;
  auto *Init = dyn_cast<ConstantStruct>(G.getInitializer());
  if (!Init || Init->getNumOperands() != Struct->getNumElements())
    return false;
  SmallVector<DTransType *, 8> Fields;
  for (unsigned I = 0, E = Struct->getNumElements(); I != E; ++I) {
    Type *Element = Struct->getElementType(I);
    if (Element->isIntegerTy()) {
      Fields.push_back(TM.getOrCreateAtomicType(Element));
      continue;
    }
    if (auto *Inner = dyn_cast<StructType>(Element)) {
      if (Inner->getNumElements() != 1 || !Inner->getElementType(0)->isIntegerTy())
        return false;
      DTransType *Simple = simpleType(Inner);
      if (!Simple)
        return false;
      Fields.push_back(Simple);
      continue;
    }
    if (!Element->isPointerTy())
      return false;
    Value *Operand = Init->getOperand(I);
    if (isa<ConstantData>(Operand))
      return false;
    ValueTypeInfo *Info = Impl.getValueTypeInfo(Operand);
    if (!Info || !Info->isCompletelyAnalyzed() || Info->isUnhandled() ||
        Info->getTypeAliases(Declared).size() != 1)
      return false;
    Fields.push_back(*Info->getTypeAliases(Declared).begin());
  }
  Impl.setDeclaredType(&G, pointerTo(TM.getOrCreateLiteralStructType(G.getContext(), Fields)));
  return true;
}

//===----------------------------------------------------------------------===//
// Functions and instructions
//===----------------------------------------------------------------------===//

void PtrTypeAnalyzerInstVisitor::visitFunction(Function &F) {
  PartialPointers.clear();
  // A swap's two phis share a block: the reader's walk tells which
  // functions have no such pair, and those are not searched.
  if (Reader.mayHavePointerPhiPair(F))
    SwapFinder.findSwaps(F, PartialPointers);
  for (Value *V : PartialPointers)
    record(V)->setPartialPointerUse();
  for (Argument &A : F.args())
    if (containsPointer(A.getType()))
      analyzeValue(&A);
}

ValueTypeInfo *PtrTypeAnalyzerInstVisitor::visitInstruction(Instruction &I) {
  switch (I.getOpcode()) {
  case Instruction::Ret:
  case Instruction::Resume:
  case Instruction::ICmp:
  case Instruction::FCmp:
  // An integer condition and blocks: nothing that holds a pointer.
  case Instruction::Br:
  case Instruction::Switch:
  case Instruction::Unreachable:
    return nullptr;
#define ZEMYX_WALKED(Op)                                                                  \
  case Instruction::Op:                                                                    \
    return analyzeWalked<Instruction::Op>(I);
    ZEMYX_WALKED(Invoke)
    ZEMYX_WALKED(CallBr)
    ZEMYX_WALKED(Call)
    ZEMYX_WALKED(Alloca)
    ZEMYX_WALKED(Load)
    ZEMYX_WALKED(GetElementPtr)
    ZEMYX_WALKED(AtomicCmpXchg)
    ZEMYX_WALKED(AtomicRMW)
    ZEMYX_WALKED(PtrToInt)
    ZEMYX_WALKED(BitCast)
    ZEMYX_WALKED(PHI)
    ZEMYX_WALKED(Select)
    ZEMYX_WALKED(ExtractValue)
    ZEMYX_WALKED(InsertValue)
    ZEMYX_WALKED(LandingPad)
    ZEMYX_WALKED(Freeze)
#undef ZEMYX_WALKED
  case Instruction::IntToPtr: {
    ValueTypeInfo *Info = analyzeWalked<Instruction::IntToPtr>(I);
    if (Info->getTypeAliases(Usage).empty())
      Info->setUnhandled();
    return Info;
  }
  case Instruction::Store:
    noteTouched(&I);
    visitStoreInst(cast<StoreInst>(I));
    return nullptr;
  case Instruction::CatchPad:
    for (unsigned N = 0, E = I.getNumOperands(); N + 1 < E; ++N) {
      Value *Operand = I.getOperand(N);
      if (containsPointer(Operand->getType()) && !isa<ConstantData>(Operand))
        analyzeValue(Operand);
    }
    return nullptr;
  default:
    break;
  }
  if (isa<BinaryOperator>(I)) {
    if (I.getOpcode() == Instruction::Sub &&
        !(isa<ConstantData>(I.getOperand(0)) && isa<ConstantData>(I.getOperand(1))))
      return analyzeWalked<Instruction::Sub>(I);
    return nullptr;
  }
  if (containsPointer(I.getType()))
    record(&I)->setUnhandled();
  for (unsigned N = 0, E = I.getNumOperands(); N != E; ++N)
    if (containsPointer(I.getOperand(N)->getType()))
      useRecord(&I, N)->setUnhandled();
  return nullptr;
}

//===----------------------------------------------------------------------===//
// The analysis of one value
//===----------------------------------------------------------------------===//

inline void PtrTypeAnalyzerInstVisitor::noteAddressSpaceAndAnnotation(Value *V,
                                                                      ValueTypeInfo *Info) {
  if (auto *Pointer = dyn_cast<PointerType>(V->getType()); Pointer && Pointer->getAddressSpace())
    Impl.UnsupportedAddressSpaceSeen = true;
  if (LLVM_LIKELY(!SlowNotes))
    return;
  if (SlowNotes & SN_Touched)
    Touched.push_back(V);
  // The annotation reader looks the node up by name: only instructions
  // that carry a node of its kind are handed to it.
  if (!(SlowNotes & SN_Annotations))
    return;
  if (auto *I = dyn_cast<Instruction>(V);
      I && I->hasMetadataOtherThanDebugLoc() && I->getMetadata(AnnotationKind))
    if (auto Annotation = dtrans::DTransAnnotator::lookupDTransTypeAnnotation(*I)) {
      DTransType *Ty = simpleType(Annotation->first);
      for (unsigned L = 0; Ty && L != Annotation->second; ++L)
        Ty = pointerTo(Ty);
      Info->addTypeAlias(Usage, Ty);
    }
}

ValueTypeInfo *PtrTypeAnalyzerInstVisitor::analyzeIncomplete(Value *V, ValueTypeInfo *Info) {
  noteAddressSpaceAndAnnotation(V, Info);
  // Most values need no dependency collection: their rule runs here, and
  // the collection's machinery is entered only for the others.
  // The rule alone starts no collection: a collection its rule may need
  // (an annotation's operand) finds the stack as the rule found it, empty
  // when none is under way.
  if (onlyItselfToAnalyze(V)) {
    if (!Info->isCompletelyAnalyzed())
      analyzeValueRule(V, Info);
  } else {
    analyzeCollected(V);
  }
  // Records live in a bump allocator: the first lookup still holds.
  Info->setAnalysisState(ValueTypeInfo::CompletelyAnalyzed);
  return Info;
}

template <unsigned Opc>
ValueTypeInfo *PtrTypeAnalyzerInstVisitor::analyzeWalked(Instruction &I) {
  // analyzeValue and analyzeIncomplete, step by step.
  ValueTypeInfo *Info = record(&I);
  if (Info->isCompletelyAnalyzed())
    return Info;
  noteAddressSpaceAndAnnotation(&I, Info);
  if (onlyItselfOf<Opc>(I)) {
    if (!Info->isCompletelyAnalyzed())
      ruleOf<Opc>(I, Info);
  } else {
    analyzeCollected(&I);
  }
  Info->setAnalysisState(ValueTypeInfo::CompletelyAnalyzed);
  return Info;
}

void PtrTypeAnalyzerInstVisitor::analyzeCollected(Value *V) {
  if (AnalyzeDepth == 0) {
    // A rule below may analyse another value (an annotation's operand)
    // with a stack of its own; only then is the outer one set aside.
    ++AnalyzeDepth;
    analyzeWithDependencies(V);
    --AnalyzeDepth;
  } else {
    analyzeWithOwnStack(V);
  }
}

void PtrTypeAnalyzerInstVisitor::analyzeWithOwnStack(Value *V) {
  SmallVector<DepEntry, 16> SavedStack;
  DenseMap<Value *, unsigned> SavedLast, SavedFirst;
  bool SavedIndexed = false;
  uint64_t SavedFirsts = 0;
  std::swap(SavedStack, Stack);
  std::swap(SavedLast, LastIndexAsFirst);
  std::swap(SavedFirst, FirstIndexAsSecond);
  std::swap(SavedIndexed, StackIndexed);
  std::swap(SavedFirsts, FirstsSeen);
  ++AnalyzeDepth;
  analyzeWithDependencies(V);
  --AnalyzeDepth;
  std::swap(SavedStack, Stack);
  std::swap(SavedLast, LastIndexAsFirst);
  std::swap(SavedFirst, FirstIndexAsSecond);
  std::swap(SavedIndexed, StackIndexed);
  std::swap(SavedFirsts, FirstsSeen);
}

void PtrTypeAnalyzerInstVisitor::analyzeWithDependencies(Value *V) {
  // The stack is empty here (the last collection's entries were all
  // analysed, and a nested one starts with a stack of its own), so this
  // costs nothing: the bits start from what the stack holds.
  FirstsSeen = 0;
  for (const DepEntry &Entry : Stack)
    FirstsSeen |= firstsBit(Entry.First);
  const size_t WalkedBefore = UsersBeingWalked.size();
  const size_t ReadBefore = RecordsRead.size();
  const size_t PassedBefore = UsersPassed.size();
  const KeepState OuterKeeping = Keeping;
  Keeping = KeepsNothing;
  buildDependencies(V);
  // Only the collection reads the indices.
  dropStackIndex();
  // The answers are checked only by a collection at the top, before or
  // after its entries are analysed: noting them all now is noting each as
  // it is analysed.
  if (LLVM_UNLIKELY(SlowNotes & SN_Touched))
    for (const DepEntry &Entry : Stack)
      Touched.push_back(Entry.First);
  while (!Stack.empty()) {
    DepEntry Entry = Stack.pop_back_val();
    if (Entry.Kind == DK_Infer) {
      inferValueImpl(Entry.Second, Entry.First);
      continue;
    }
    if (isa<ConstantData>(Entry.First))
      continue;
    ValueTypeInfo *EntryInfo = record(Entry.First);
    if (!EntryInfo->isCompletelyAnalyzed())
      analyzeValueImpl(Entry.First, EntryInfo);
  }
  if (LLVM_UNLIKELY(UsersBeingWalked.size() != WalkedBefore || RecordsRead.size() != ReadBefore))
    keepWalks(WalkedBefore, ReadBefore, PassedBefore);
  Keeping = OuterKeeping;
}

void PtrTypeAnalyzerInstVisitor::keepWalks(size_t WalkedBefore, size_t ReadBefore,
                                           size_t PassedBefore) {
  // Every entry the walks pushed is analysed: what the users of the values
  // they went past imply is complete, and holds while the records read
  // hold. What was analysed up to here is what the walks' answers start
  // from.
  if (Keeping == KeepsWalks && AnalyzeDepth == 1) {
    dropTouchedAnswers();
    const unsigned First = unsigned(Answers.size());
    for (size_t I = WalkedBefore, E = UsersBeingWalked.size(); I != E; ++I) {
      UsersWalked[UsersBeingWalked[I]] = unsigned(Answers.size());
      Answers.emplace_back();
    }
    auto NewAnswer = [&](const Value *X) -> WalkAnswer * {
      auto It = UsersWalked.find(X);
      if (It == UsersWalked.end() || It->second == BeingWalked || It->second < First)
        return nullptr;
      return &Answers[It->second];
    };
    // A record that grew after a rule read it: the rule would find more.
    for (size_t I = ReadBefore, E = RecordsRead.size(); I != E; ++I) {
      const RecordRead &Read = RecordsRead[I];
      if (Read.Info->getTypeAliases(Usage).size() != Read.Size)
        if (WalkAnswer *A = NewAnswer(Read.X))
          A->Valid = false;
    }
    // An answer holds while those of the users its walk went past hold; an
    // outer collection's are not made yet.
    for (size_t I = PassedBefore, E = UsersPassed.size(); I != E; ++I) {
      auto [X, U] = UsersPassed[I];
      WalkAnswer *A = NewAnswer(X);
      if (!A)
        continue;
      auto It = UsersWalked.find(U);
      if (It == UsersWalked.end() || It->second == BeingWalked || !Answers[It->second].Valid)
        A->Valid = false;
      else
        Answers[It->second].Users.push_back(unsigned(A - Answers.data()));
    }
    for (unsigned I = First, E = unsigned(Answers.size()); I != E; ++I)
      if (!Answers[I].Valid) {
        Answers[I].Valid = true;
        dropAnswer(I);
      }
    // The reads of each answer that holds, together: RecordsRead is in the
    // order the entries ran, those of one value spread among others'.
    for (size_t I = ReadBefore, E = RecordsRead.size(); I != E; ++I)
      if (WalkAnswer *A = NewAnswer(RecordsRead[I].X); A && A->Valid)
        ++A->ReadsEnd;
    unsigned Next = unsigned(KeptReads.size());
    for (unsigned I = First, E = unsigned(Answers.size()); I != E; ++I) {
      const unsigned Size = Answers[I].ReadsEnd;
      Answers[I].ReadsBegin = Answers[I].ReadsEnd = Next;
      Next += Size;
    }
    KeptReads.resize(Next);
    for (size_t I = ReadBefore, E = RecordsRead.size(); I != E; ++I) {
      const RecordRead &Read = RecordsRead[I];
      WalkAnswer *A = NewAnswer(Read.X);
      if (!A || !A->Valid)
        continue;
      KeptReads[A->ReadsEnd++] = {Read.Info, Read.Size};
      guard(Read.Of, unsigned(A - Answers.data()));
    }
  } else {
    for (size_t I = WalkedBefore, E = UsersBeingWalked.size(); I != E; ++I)
      UsersWalked.erase(UsersBeingWalked[I]);
  }
  UsersBeingWalked.truncate(WalkedBefore);
  RecordsRead.truncate(ReadBefore);
  UsersPassed.truncate(PassedBefore);
}

void PtrTypeAnalyzerInstVisitor::dropTouchedAnswersOf() {
  // Touched grows only while answers read records; checking may drop the
  // last of them, and then nothing is noted.
  for (size_t I = 0; I != Touched.size(); ++I) {
    const Value *V = Touched[I];
    checkAnswersReading(V);
    if (const auto *U = dyn_cast<User>(V))
      for (const Value *Operand : U->operands())
        checkAnswersReading(Operand);
  }
  Touched.clear();
}

void PtrTypeAnalyzerInstVisitor::checkAnswersReading(const Value *V) {
  auto It = GuardsByValue.find(V);
  if (It == GuardsByValue.end())
    return;
  // The list keeps only the answers that still hold.
  unsigned *Prev = &It->second;
  for (unsigned Link = It->second; Link != ~0u; Link = GuardLinks[Link].second) {
    const unsigned A = GuardLinks[Link].first;
    if (Answers[A].Valid && !readsHold(A))
      dropAnswer(A);
    if (Answers[A].Valid) {
      *Prev = Link;
      Prev = &GuardLinks[Link].second;
    }
  }
  *Prev = ~0u;
  if (It->second != ~0u)
    return;
  GuardsByValue.erase(It);
  if (GuardsByValue.empty()) {
    GuardLinks.clear();
    SlowNotes &= ~SN_Touched;
  }
}

bool PtrTypeAnalyzerInstVisitor::readsHold(unsigned Answer) const {
  const WalkAnswer &A = Answers[Answer];
  for (unsigned I = A.ReadsBegin; I != A.ReadsEnd; ++I)
    if (KeptReads[I].first->getTypeAliases(Usage).size() != KeptReads[I].second)
      return false;
  return true;
}

void PtrTypeAnalyzerInstVisitor::dropAnswer(unsigned Answer) {
  SmallVector<unsigned, 8> Work{Answer};
  while (!Work.empty()) {
    WalkAnswer &A = Answers[Work.pop_back_val()];
    if (!A.Valid)
      continue;
    A.Valid = false;
    Work.append(A.Users.begin(), A.Users.end());
    A.Users.clear();
  }
}

bool PtrTypeAnalyzerInstVisitor::usersAnswered(User *U) {
  // A nested collection runs among the entries of the collection at the
  // top, before they are all analysed.
  if (AnalyzeDepth != 1 || !KeepWalks)
    return false;
  dropTouchedAnswers();
  auto It = UsersWalked.find(U);
  if (It == UsersWalked.end() || It->second == BeingWalked)
    return false;
  return Answers[It->second].Valid;
}

bool PtrTypeAnalyzerInstVisitor::usersPrivate(Value *V) {
  for (User *U : V->users()) {
    if (isa<BitCastInst>(U) || isa<ReturnInst>(U) || isa<IntToPtrInst>(U) ||
        isa<BinaryOperator>(U))
      continue;
    if (auto *P2I = dyn_cast<PtrToIntInst>(U)) {
      if (any_of(P2I->users(), [](const User *W) { return isa<StoreInst>(W); }))
        return false;
      continue;
    }
    if (auto *GEP = dyn_cast<GetElementPtrInst>(U)) {
      if (GEP->getPointerOperand() != V)
        return false;
      continue;
    }
    if (isa<LoadInst>(U))
      continue;
    if (auto *Call = dyn_cast<CallBase>(U)) {
      if (Call->getCalledOperand() != V || is_contained(Call->args(), V))
        return false;
      continue;
    }
    if (!isa<ICmpInst>(U) && !isa<StoreInst>(U))
      return false;
    if (!sideValueSettled(inferSideValue(U, V)))
      return false;
    auto *S = dyn_cast<StoreInst>(U);
    if (!S)
      continue;
    Value *Stored = S->getValueOperand();
    Value *Address = S->getPointerOperand();
    if (simpleType(Stored->getType()) || isSelfLoadStore(*S))
      continue;
    // The other operand's walk would write V's set: none walks it.
    if (Stored == V && Address == V)
      return false;
    if (!neverWalked(Stored == V ? Address : Stored))
      return false;
  }
  return true;
}

bool PtrTypeAnalyzerInstVisitor::onlyItselfToAnalyze(Value *V) {
  if (isa<ConstantData>(V) || inferNeeded(V))
    return false;
  auto *I = dyn_cast<Instruction>(V);
  if (!I)
    return true;
  // Constant data is pushed by the collection's Populate step but never
  // analysed.
  return populatedOperandsDone(I, [this](Value *Operand) {
    if (isa<ConstantData>(Operand))
      return true;
    ValueTypeInfo *Info = Impl.findValueTypeInfo(Operand);
    return Info && Info->isCompletelyAnalyzed();
  });
}

template <unsigned Opc> bool PtrTypeAnalyzerInstVisitor::onlyItselfOf(Instruction &I) {
  // inferNeeded, then the test of the operands.
  if constexpr (Opc == Instruction::Call || Opc == Instruction::Invoke ||
                Opc == Instruction::CallBr) {
    if (I.use_empty() || !inferNeededBySignature(&I))
      return true;
    CallNeedingInference = &I;
    return false;
  } else {
    // Bitcasts and inttoptrs always read their users: with none, the
    // operand is all there is.
    if constexpr (Opc == Instruction::BitCast || Opc == Instruction::IntToPtr)
      if (!I.use_empty())
        return false;
    return operandsDoneOf<Opc>(I, [this](Value *Operand) {
      if (isa<ConstantData>(Operand))
        return true;
      ValueTypeInfo *Info = Impl.findValueTypeInfo(Operand);
      return Info && Info->isCompletelyAnalyzed();
    });
  }
}

template <unsigned Opc, class DoneFn>
bool PtrTypeAnalyzerInstVisitor::operandsDoneOf(Instruction &I, DoneFn Done) {
  if constexpr (Opc == Instruction::Sub) {
    return Done(I.getOperand(0)) && Done(I.getOperand(1));
  } else if constexpr (Opc == Instruction::Load || Opc == Instruction::GetElementPtr ||
                       Opc == Instruction::PtrToInt || Opc == Instruction::IntToPtr ||
                       Opc == Instruction::BitCast || Opc == Instruction::ExtractValue ||
                       Opc == Instruction::Freeze) {
    return Done(I.getOperand(0));
  } else if constexpr (Opc == Instruction::InsertValue) {
    return Done(I.getOperand(1));
  } else if constexpr (Opc == Instruction::AtomicCmpXchg) {
    auto &CX = cast<AtomicCmpXchgInst>(I);
    return Done(CX.getPointerOperand()) &&
           (!CX.getCompareOperand()->getType()->isPointerTy() ||
            (Done(CX.getCompareOperand()) && Done(CX.getNewValOperand())));
  } else if constexpr (Opc == Instruction::AtomicRMW) {
    auto &RMW = cast<AtomicRMWInst>(I);
    return Done(RMW.getPointerOperand()) &&
           (!RMW.getValOperand()->getType()->isPointerTy() || Done(RMW.getValOperand()));
  } else if constexpr (Opc == Instruction::PHI) {
    for (Value *In : cast<PHINode>(I).incoming_values())
      if (In != &I && !Done(In))
        return false;
    return true;
  } else if constexpr (Opc == Instruction::Select) {
    auto &Select = cast<SelectInst>(I);
    return Done(Select.getTrueValue()) && Done(Select.getFalseValue());
  } else {
    return true;
  }
}

template <class DoneFn>
bool PtrTypeAnalyzerInstVisitor::populatedOperandsDone(Instruction *I, DoneFn Done) {
  switch (I->getOpcode()) {
#define ZEMYX_OPERANDS(Op)                                                                \
  case Instruction::Op:                                                                    \
    return operandsDoneOf<Instruction::Op>(*I, Done);
    ZEMYX_OPERANDS(Sub)
    ZEMYX_OPERANDS(Load)
    ZEMYX_OPERANDS(GetElementPtr)
    ZEMYX_OPERANDS(PtrToInt)
    ZEMYX_OPERANDS(IntToPtr)
    ZEMYX_OPERANDS(BitCast)
    ZEMYX_OPERANDS(ExtractValue)
    ZEMYX_OPERANDS(Freeze)
    ZEMYX_OPERANDS(InsertValue)
    ZEMYX_OPERANDS(AtomicCmpXchg)
    ZEMYX_OPERANDS(AtomicRMW)
    ZEMYX_OPERANDS(PHI)
    ZEMYX_OPERANDS(Select)
#undef ZEMYX_OPERANDS
  default:
    return true;
  }
}

void PtrTypeAnalyzerInstVisitor::indexEntry(Value *First, Value *Second) {
  const unsigned Index = Stack.size() - 1;
  if (StackIndexed) {
    LastIndexAsFirst[First] = Index;
    if (Second)
      FirstIndexAsSecond.try_emplace(Second, Index);
    return;
  }
  for (unsigned I = 0, E = Stack.size(); I != E; ++I) {
    LastIndexAsFirst[Stack[I].First] = I;
    if (Stack[I].Second)
      FirstIndexAsSecond.try_emplace(Stack[I].Second, I);
  }
  StackIndexed = true;
}

std::optional<unsigned> PtrTypeAnalyzerInstVisitor::lastIndexAsFirstSearched(Value *V) const {
  if (StackIndexed) {
    auto It = LastIndexAsFirst.find(V);
    return It == LastIndexAsFirst.end() ? std::nullopt : std::optional<unsigned>(It->second);
  }
  for (unsigned I = Stack.size(); I != 0; --I)
    if (Stack[I - 1].First == V)
      return I - 1;
  return std::nullopt;
}

std::optional<unsigned> PtrTypeAnalyzerInstVisitor::firstIndexAsSecond(Value *X) const {
  if (StackIndexed) {
    auto It = FirstIndexAsSecond.find(X);
    return It == FirstIndexAsSecond.end() ? std::nullopt : std::optional<unsigned>(It->second);
  }
  for (unsigned I = 0, E = Stack.size(); I != E; ++I)
    if (Stack[I].Second == X)
      return I;
  return std::nullopt;
}

bool PtrTypeAnalyzerInstVisitor::addDependencyImpl(
    Value *V, SmallVectorImpl<std::pair<Value *, Value *>> &Side) {
  if (ValueTypeInfo *Info = Impl.getValueTypeInfo(V); Info && Info->isCompletelyAnalyzed())
    return false;
  const bool Present = lastIndexAsFirst(V).has_value();
  pushEntry(V, nullptr, DK_Analyze);
  if (Present)
    return false;
  if (!inferNeeded(V))
    return true;
  addInferEntries(V, Side);
  return true;
}

void PtrTypeAnalyzerInstVisitor::addInferEntries(
    Value *V, SmallVectorImpl<std::pair<Value *, Value *>> &Side) {
  populateInferStack(V);
  pushInferEntries(
      InferStack, [&](Value *U, Value *W) { return InferStack.contains({U, W}); }, Side);
}

template <typename Entries, typename MetFn>
void PtrTypeAnalyzerInstVisitor::pushInferEntries(
    const Entries &Infer, MetFn Met, SmallVectorImpl<std::pair<Value *, Value *>> &Side) {
  for (const auto &[U, X] : Infer) {
    const bool UPresent = lastIndexAsFirst(U).has_value();
    pushEntry(U, X, DK_Infer);
    if (UPresent)
      continue;
    // A store or comparison met from X names its other operand W. When W
    // was met too (a later entry, as this is U's first), W names X.
    if (Value *W = inferSideValue(U, X)) {
      Side.emplace_back(W, X);
      if (W != X && Met(U, W))
        Side.emplace_back(X, X);
    }
  }
}

bool PtrTypeAnalyzerInstVisitor::addRootDependency(
    Value *Root, SmallVectorImpl<std::pair<Value *, Value *>> &Side) {
  assert(Stack.empty() && "a root's add starts its collection");
  if (ValueTypeInfo *Info = Impl.getValueTypeInfo(Root); Info && Info->isCompletelyAnalyzed())
    return false;
  pushEntry(Root, nullptr, DK_Analyze);
  if (!inferNeeded(Root))
    return true;
  // The infer walk's first two rounds: the root's users, then the users of
  // those the walk goes past, in the order the walk's queue takes them.
  // While no user of the second round leads the walk further, the infer
  // stack would hold exactly these (user, value) pairs, each once, in this
  // order; the entries it would push are pushed from here.
  // Left uninitialised: only the first NumEntries are read.
  struct InferEntry {
    User *U;
    Value *X;
  };
  InferEntry Entries[ShortRootEntries];
  unsigned NumEntries = 0;
  // The first-round users the walk goes past, by their index in Entries.
  uint8_t Followed[ShortRootEntries];
  unsigned NumFollowed = 0;
  auto Known = [&](User *U, Value *X) {
    for (unsigned I = 0; I != NumEntries; ++I)
      if (Entries[I].U == U && Entries[I].X == X)
        return true;
    return false;
  };
  for (User *U : Root->users()) {
    if (!inferWalkKeeps(U) || Known(U, Root))
      continue;
    if (NumEntries == ShortRootEntries) {
      addInferEntries(Root, Side);
      return true;
    }
    if (inferWalkDescends(U, Root))
      Followed[NumFollowed++] = uint8_t(NumEntries);
    Entries[NumEntries++] = {U, Root};
  }
  if (NumFollowed == 0) {
    // No user but the root itself can have been pushed before as a first
    // value, and a root using itself (in a block never reached) that the
    // walk does not go past is a call, which names no side value; and every
    // entry's second value is the root, so no side value names the root
    // from a second entry of its user.
    for (const auto &[U, X] : ArrayRef(Entries, NumEntries)) {
      pushEntry(U, X, DK_Infer);
      if (Value *W = inferSideValue(U, X))
        Side.emplace_back(W, X);
    }
    return true;
  }
  for (unsigned F = 0; F != NumFollowed; ++F) {
    User *X = Entries[Followed[F]].U;
    for (User *U : X->users()) {
      if (!inferWalkKeeps(U) || Known(U, X))
        continue;
      if (NumEntries == ShortRootEntries || inferWalkDescends(U, X)) {
        addInferEntries(Root, Side);
        return true;
      }
      Entries[NumEntries++] = {U, X};
    }
  }
  // As addInferEntries pushes the infer stack's entries.
  pushInferEntries(ArrayRef(Entries, NumEntries), Known, Side);
  // The walk went past a user: its answer is worth keeping, if it went
  // past a value whose answer is looked up (the root's is not: the root
  // is complete at the end of its collection, and no walk keeps it).
  bool PastLookedUp = false;
  for (unsigned F = 0; F != NumFollowed; ++F)
    PastLookedUp |= answerLookedUp(Entries[Followed[F]].U);
  if (PastLookedUp) {
    noteUsersRead(Root);
    for (unsigned F = 0; F != NumFollowed; ++F)
      noteUsersRead(Entries[Followed[F]].U);
  }
  return true;
}

// Most collections are of a call or an inttoptr whose users lead nowhere
// else: the root's add pushes the root and its infer entries, each side
// value of a store or comparison then pushes itself, and the Populate
// steps of the side values and of the root add nothing (the operands they
// would add are complete). Those steps run here in the order the task
// stack runs them (the root's add; the side tasks, the first found first,
// each followed by its Populate; the root's Populate last), and the task
// stack takes over, with the tasks it would hold then, from the first
// Populate step that may push something.
void PtrTypeAnalyzerInstVisitor::buildDependencies(Value *Root) {
  if (!DTransPTAShortCollections)
    return buildDependenciesByTasks(Root);
#ifndef NDEBUG
  const bool Check = Stack.empty();
  const uint64_t FirstsAtStart = FirstsSeen;
#endif
  SmallVector<std::pair<Value *, Value *>, 4> Side;
  const bool RootAdded =
      Stack.empty() ? addRootDependency(Root, Side) : addDependencyImpl(Root, Side);
  size_t K = 0;
  for (const size_t E = Side.size(); K != E; ++K) {
    auto [W, X] = Side[K];
    const std::optional<unsigned> Last = lastIndexAsFirst(W);
    const std::optional<unsigned> First = firstIndexAsSecond(X);
    const bool Above = Last && First && *Last > *First;
    pushEntry(W, nullptr, DK_Analyze);
    if (!Above && !populateAddsNothing(W))
      break;
  }
  if (K != Side.size() || (RootAdded && !populateAddsNothing(Root))) {
    SmallVector<DepTask, 32> Tasks;
    if (RootAdded)
      Tasks.push_back({Populate, Root, nullptr, 0});
    if (K != Side.size()) {
      for (size_t J = Side.size() - 1; J != K; --J)
        Tasks.push_back({SideAnalyze, Side[J].first, Side[J].second, 0});
      Tasks.push_back({Populate, Side[K].first, nullptr, 0});
    }
    runDependencyTasks(Tasks);
  }
#ifndef NDEBUG
  // The task stack alone pushes the same entries in the same order.
  if (Check) {
    const SmallVector<DepEntry, 16> Short(Stack.begin(), Stack.end());
    dropStackIndex();
    Stack.clear();
    FirstsSeen = FirstsAtStart;
    buildDependenciesByTasks(Root);
    assert(Stack.size() == Short.size() && "the short collection pushed another number of entries");
    for (size_t I = 0, E = Stack.size(); I != E; ++I)
      assert(Stack[I].First == Short[I].First && Stack[I].Second == Short[I].Second &&
             Stack[I].Kind == Short[I].Kind && "the short collection pushed another entry");
  }
#endif
}

void PtrTypeAnalyzerInstVisitor::runDependencyTasks(SmallVectorImpl<DepTask> &Tasks) {
  using Task = DepTask;
  struct Sequence {
    SmallVector<Value *, 4> Values;
    SmallVector<Value *, 4> Added;
    unsigned Next = 0;
  };
  SmallVector<Sequence, 8> Sequences;
  SmallVector<std::pair<Value *, Value *>, 4> Side;

  // Runs an add; Then is pushed to run after the side values it found.
  auto RunAdd = [&](Value *V, Task Then, bool PushThen) {
    Side.clear();
    const bool Result = addDependencyImpl(V, Side);
    if (PushThen && Result)
      Tasks.push_back(Then);
    for (const auto &[W, X] : reverse(Side))
      Tasks.push_back({SideAnalyze, W, X, 0});
    return Result;
  };
  auto StartSequence = [&](ArrayRef<Value *> Values) {
    Sequences.emplace_back();
    Sequences.back().Values.assign(Values.begin(), Values.end());
    Tasks.push_back({SequenceStep, nullptr, nullptr, unsigned(Sequences.size() - 1)});
  };

  while (!Tasks.empty()) {
    Task T = Tasks.pop_back_val();
    switch (T.Kind) {
    case AddThenPopulate:
      RunAdd(T.V, {Populate, T.V, nullptr, 0}, true);
      break;
    case SideAnalyze: {
      const std::optional<unsigned> Last = lastIndexAsFirst(T.V);
      const std::optional<unsigned> First = firstIndexAsSecond(T.X);
      const bool Above = Last && First && *Last > *First;
      pushEntry(T.V, nullptr, DK_Analyze);
      if (!Above)
        Tasks.push_back({Populate, T.V, nullptr, 0});
      break;
    }
    case SequenceStep: {
      Sequence &S = Sequences[T.Sequence];
      if (S.Next == S.Values.size()) {
        SmallVector<Value *, 4> Added = std::move(S.Added);
        Sequences.pop_back();
        for (Value *V : reverse(Added))
          Tasks.push_back({Populate, V, nullptr, 0});
        break;
      }
      Value *V = S.Values[S.Next++];
      Tasks.push_back({SequenceStep, nullptr, nullptr, T.Sequence});
      Side.clear();
      if (addDependencyImpl(V, Side))
        Sequences[T.Sequence].Added.push_back(V);
      for (const auto &[W, X] : reverse(Side))
        Tasks.push_back({SideAnalyze, W, X, 0});
      break;
    }
    case Populate: {
      auto *I = dyn_cast<Instruction>(T.V);
      if (!I)
        break;
      switch (I->getOpcode()) {
      case Instruction::Sub:
        Tasks.push_back({AddThenPopulate, I->getOperand(1), nullptr, 0});
        Tasks.push_back({AddThenPopulate, I->getOperand(0), nullptr, 0});
        break;
      case Instruction::Load:
      case Instruction::GetElementPtr:
      case Instruction::PtrToInt:
      case Instruction::IntToPtr:
      case Instruction::BitCast:
      case Instruction::ExtractValue:
      case Instruction::Freeze:
        Tasks.push_back({AddThenPopulate, I->getOperand(0), nullptr, 0});
        break;
      case Instruction::InsertValue:
        Tasks.push_back({AddThenPopulate, I->getOperand(1), nullptr, 0});
        break;
      case Instruction::AtomicCmpXchg: {
        auto *CX = cast<AtomicCmpXchgInst>(I);
        if (CX->getCompareOperand()->getType()->isPointerTy())
          StartSequence({CX->getCompareOperand(), CX->getNewValOperand()});
        Tasks.push_back({AddThenPopulate, CX->getPointerOperand(), nullptr, 0});
        break;
      }
      case Instruction::AtomicRMW: {
        auto *RMW = cast<AtomicRMWInst>(I);
        if (RMW->getValOperand()->getType()->isPointerTy())
          Tasks.push_back({AddThenPopulate, RMW->getValOperand(), nullptr, 0});
        Tasks.push_back({AddThenPopulate, RMW->getPointerOperand(), nullptr, 0});
        break;
      }
      case Instruction::PHI: {
        SmallSetVector<Value *, 4> Incoming;
        for (Value *In : cast<PHINode>(I)->incoming_values())
          if (In != I)
            Incoming.insert(In);
        StartSequence(Incoming.getArrayRef());
        break;
      }
      case Instruction::Select: {
        auto *Select = cast<SelectInst>(I);
        StartSequence({Select->getTrueValue(), Select->getFalseValue()});
        break;
      }
      default:
        break;
      }
      break;
    }
    }
  }
}

bool PtrTypeAnalyzerInstVisitor::inferNeededBySignature(Value *V) {
  if (auto *A = dyn_cast<Argument>(V)) {
    if (A->use_empty())
      return false;
    ValueTypeInfo *FR = Impl.getValueTypeInfo(A->getParent());
    if (!FR || FR->getTypeAliases(Declared).empty())
      return true;
    for (DTransType *T : FR->getTypeAliases(Declared))
      if (auto *FT = dyn_cast_or_null<DTransFunctionType>(pointeeOf(T)))
        if (A->getArgNo() < FT->getNumArgs() && FT->getArgType(A->getArgNo()) == Impl.DTransI8Ptr)
          return true;
    return false;
  }
  auto [Known, Ty] = getCallReturnType(*cast<CallBase>(V));
  return Known && Ty == Impl.DTransI8Ptr;
}

void PtrTypeAnalyzerInstVisitor::populateInferStack(Value *V) {
  InferStack.clear();
  SmallVector<Value *, 16> Queue{V};
  for (size_t Next = 0; Next != Queue.size(); ++Next) {
    Value *X = Queue[Next];
    for (User *U : X->users()) {
      if (!inferWalkKeeps(U) || !InferStack.insert({U, X}))
        continue;
      if (inferWalkDescends(U, X))
        Queue.push_back(U);
    }
  }
  NumInferEntries += InferStack.size();
  // A walk that went past no user is as short as a kept one, and only the
  // answers of some kinds are looked up: those of values a walk goes past.
  if (any_of(drop_begin(Queue), [](Value *X) { return answerLookedUp(X); }))
    for (Value *X : Queue)
      noteUsersRead(X);
}

Value *PtrTypeAnalyzerInstVisitor::inferSideValue(Value *U, Value *X) {
  if (auto *S = dyn_cast<StoreInst>(U))
    return S->getPointerOperand() == X ? S->getValueOperand() : S->getPointerOperand();
  if (auto *C = dyn_cast<ICmpInst>(U)) {
    Value *Other = C->getOperand(0) == X ? C->getOperand(1) : C->getOperand(0);
    return isa<ConstantData>(Other) ? nullptr : Other;
  }
  return nullptr;
}

template <unsigned Opc>
inline void PtrTypeAnalyzerInstVisitor::ruleOf(Instruction &I, ValueTypeInfo *Info) {
  if constexpr (Opc == Instruction::Call || Opc == Instruction::Invoke) {
    analyzeCallBase(cast<CallBase>(I), Info);
  } else if constexpr (Opc == Instruction::Sub) {
    auto *C = dyn_cast<ConstantInt>(I.getOperand(1));
    if (C && !isa<ConstantData>(I.getOperand(0)))
      copyWithMarks(Impl.getValueTypeInfo(I.getOperand(0)), Info);
  } else if constexpr (Opc == Instruction::Alloca) {
    analyzeAllocaInst(cast<AllocaInst>(I), Info);
  } else if constexpr (Opc == Instruction::Load) {
    analyzeLoadInst(cast<LoadInst>(I), Info);
  } else if constexpr (Opc == Instruction::GetElementPtr) {
    analyzeGetElementPtrKept(cast<GEPOperator>(I), Info);
  } else if constexpr (Opc == Instruction::AtomicCmpXchg || Opc == Instruction::AtomicRMW) {
    // Operand 0 is the address; operand 1 the compared (cmpxchg) or the
    // combined (atomicrmw) value, of the type the memory holds.
    Type *Ty = I.getOperand(1)->getType();
    if (Ty->isIntegerTy()) {
      useRecord(&I, 0)->addTypeAlias(Usage, pointerTo(TM.getOrCreateAtomicType(Ty)));
    } else {
      Info->setUnhandled();
      useRecord(&I, 0)->setUnhandled();
    }
  } else if constexpr (Opc == Instruction::PtrToInt) {
    analyzePtrToInt(cast<PtrToIntOperator>(I), Info);
  } else if constexpr (Opc == Instruction::IntToPtr) {
    Value *Source = I.getOperand(0);
    if (!isa<Constant>(Source))
      copyWithMarks(Impl.getValueTypeInfo(Source), Info);
    addInferredTypes(&I, Info, Usage);
  } else if constexpr (Opc == Instruction::BitCast) {
    analyzeBitCast(cast<BitCastOperator>(I), Info);
  } else if constexpr (Opc == Instruction::PHI) {
    auto &Phi = cast<PHINode>(I);
    SmallVector<Value *, 4> Inputs(Phi.incoming_values());
    analyzeSelectOrPhiKept(Phi, Inputs, Info);
  } else if constexpr (Opc == Instruction::Select) {
    auto &Select = cast<SelectInst>(I);
    analyzeSelectOrPhiKept(Select, {Select.getTrueValue(), Select.getFalseValue()}, Info);
  } else if constexpr (Opc == Instruction::ExtractValue) {
    analyzeExtractValueInst(cast<ExtractValueInst>(I), Info);
  } else if constexpr (Opc == Instruction::InsertValue) {
    analyzeInsertValueInst(cast<InsertValueInst>(I), Info);
  } else if constexpr (Opc == Instruction::Freeze) {
    copyWithMarks(Impl.getValueTypeInfo(&I, 0), Info);
  } else if constexpr (Opc == Instruction::LandingPad) {
    Info->addTypeAlias(Declared, LandingPadTy);
  } else {
    if (I.getType()->isPointerTy())
      Info->setUnhandled();
  }
}

inline void PtrTypeAnalyzerInstVisitor::analyzeValueRule(Value *V, ValueTypeInfo *Info) {
  // An instruction goes to its rule by opcode in one step; constant
  // expressions and arguments are told apart below.
  if (auto *I = dyn_cast<Instruction>(V)) {
    switch (I->getOpcode()) {
#define ZEMYX_RULE(Op)                                                                    \
  case Instruction::Op:                                                                    \
    return ruleOf<Instruction::Op>(*I, Info);
      ZEMYX_RULE(Call)
      ZEMYX_RULE(Invoke)
      ZEMYX_RULE(Sub)
      ZEMYX_RULE(Alloca)
      ZEMYX_RULE(Load)
      ZEMYX_RULE(GetElementPtr)
      ZEMYX_RULE(AtomicCmpXchg)
      ZEMYX_RULE(AtomicRMW)
      ZEMYX_RULE(PtrToInt)
      ZEMYX_RULE(IntToPtr)
      ZEMYX_RULE(BitCast)
      ZEMYX_RULE(PHI)
      ZEMYX_RULE(Select)
      ZEMYX_RULE(ExtractValue)
      ZEMYX_RULE(InsertValue)
      ZEMYX_RULE(Freeze)
      ZEMYX_RULE(LandingPad)
#undef ZEMYX_RULE
    default:
      return ruleOf<OtherOpcode>(*I, Info);
    }
  }
  if (auto *CE = dyn_cast<ConstantExpr>(V)) {
    if (CE->isCast() && isa<ConstantData>(CE->getOperand(0)))
      return;
    if (auto *GEP = dyn_cast<GEPOperator>(CE))
      return analyzeGetElementPtrKept(*GEP, Info);
    if (auto *P2I = dyn_cast<PtrToIntOperator>(CE))
      return analyzePtrToInt(*P2I, Info);
    if (auto *Cast = dyn_cast<BitCastOperator>(CE))
      return analyzeBitCast(*Cast, Info);
  } else if (auto *A = dyn_cast<Argument>(V)) {
    return analyzeArgument(*A, Info);
  }
  Info->setUnhandled();
}

void PtrTypeAnalyzerInstVisitor::analyzeValueImpl(Value *V, ValueTypeInfo *Info) {
  analyzeValueRule(V, Info);
}

void PtrTypeAnalyzerInstVisitor::analyzePtrToInt(PtrToIntOperator &P2I, ValueTypeInfo *Info) {
  Value *Source = P2I.getOperand(0);
  if (isa<ConstantData>(Source)) {
    if (!P2I.use_empty())
      Info->setUnhandled();
    return;
  }
  copyWithMarks(Impl.getValueTypeInfo(Source), Info);
}

void PtrTypeAnalyzerInstVisitor::analyzeBitCast(BitCastOperator &Cast, ValueTypeInfo *Info) {
  if (!containsPointer(Cast.getType()))
    return;
  copyWithMarks(Impl.getValueTypeInfo(&Cast, 0), Info);
  addInferredTypes(&Cast, Info, Usage);
}

void PtrTypeAnalyzerInstVisitor::inferValueImpl(Value *X, Value *U) {
  ValueTypeInfo *XR = record(X);
  if (XR->isPartialPointerUse())
    return;
  auto IsConstant = [](Value *V) { return isa<Constant>(V); };
  if (auto *GEP = dyn_cast<GEPOperator>(U))
    inferGetElementPtr(X, *GEP);
  else if (auto *Ret = dyn_cast<ReturnInst>(U))
    inferRetInst(X, *Ret);
  else if (auto *Call = dyn_cast<CallBase>(U))
    inferCall(X, *Call);
  else if (auto *L = dyn_cast<LoadInst>(U))
    inferLoadInst(X, *L);
  else if (auto *S = dyn_cast<StoreInst>(U))
    inferStoreInst(X, *S);
  else if (auto *P2I = dyn_cast<PtrToIntOperator>(U))
    inferPtrToIntInst(X, *P2I);
  else if (auto *C = dyn_cast<ICmpInst>(U))
    inferICmpInst(X, *C);
  else if (isa<BitCastInst>(U))
    propagateInferenceSet(U, X, DRT_Same);
  else if (auto *Phi = dyn_cast<PHINode>(U)) {
    propagateInferenceSet(U, X, DRT_Same);
    for (Value *In : Phi->incoming_values())
      if (!IsConstant(In) && In != X)
        propagateInferenceSet(U, In, DRT_Same);
  } else if (auto *Select = dyn_cast<SelectInst>(U)) {
    for (Value *In : {Select->getTrueValue(), Select->getFalseValue()})
      if (!IsConstant(In))
        propagateInferenceSet(U, In, DRT_Same);
  }
  addInferredTypes(X, record(X), Usage);
}

//===----------------------------------------------------------------------===//
// Copies
//===----------------------------------------------------------------------===//

PtrTypeAnalyzerInstVisitor::InferredSet *
PtrTypeAnalyzerInstVisitor::inferredSetMadeLast(Value *V) {
  InferredSet *Set;
  if (V == PreviousInferredValue) {
    Set = PreviousInferredSet;
  } else {
    Set = Inferred.findOrMake(V);
  }
  PreviousInferredValue = LastInferredValue;
  PreviousInferredSet = LastInferredSet;
  LastInferredValue = V;
  LastInferredSet = Set;
  return Set;
}

void PtrTypeAnalyzerInstVisitor::addInferredTypeElsewhere(Value *V, DTransType *Ty) {
  inferredSetMadeLast(V)->insert(Ty, Inferred.Store);
}

PtrTypeAnalyzerInstVisitor::InferredSet *
PtrTypeAnalyzerInstVisitor::findInferredElsewhere(Value *V) {
  if (V == PreviousInferredValue)
    return PreviousInferredSet;
  InferredSet *Found = Inferred.find(V);
  if (!Found)
    return nullptr;
  PreviousInferredValue = LastInferredValue;
  PreviousInferredSet = LastInferredSet;
  LastInferredValue = V;
  LastInferredSet = Found;
  return Found;
}

DTransType *PtrTypeAnalyzerInstVisitor::transform(DTransType *Ty, DerefType D) {
  switch (D) {
  case DRT_Dereference:
    return pointeeOf(Ty);
  case DRT_Same:
    return Ty;
  case DRT_AddressOf:
    return pointerTo(Ty);
  }
  return nullptr;
}

bool PtrTypeAnalyzerInstVisitor::propagate(ValueTypeInfo *From, ValueTypeInfo *To,
                                           bool DoDeclared, bool DoUsage, DerefType D) {
  if (!From || !To || From == To)
    return false;
  // Most copies go to a record that has nothing yet.
  if (D == DRT_Same && DoDeclared && DoUsage && To->copyIntoEmpty(*From))
    return !To->hasNoTypesOrPointees();
  bool Changed = false;
  for (VAT Kind : {Declared, Usage}) {
    if ((Kind == Declared && !DoDeclared) || (Kind == Usage && !DoUsage))
      continue;
    // From and To are different records: From's sets do not change here.
    // A set To already holds adds nothing (a declared type or entry To
    // holds is in its usage half too), and To often holds From's very set.
    const ValueTypeInfo::TypeAliasSet &Types = From->getTypeAliases(Kind);
    if (D != DRT_Same || !To->getTypeAliases(Kind).holdsWithoutSearch(Types))
      for (DTransType *T : Types)
        Changed |= To->addTypeAlias(Kind, transform(T, D));
    if (D != DRT_Same)
      continue;
    const ValueTypeInfo::ElementPointeeSet &Pointees = From->getElementPointees(Kind);
    if (&Pointees == &To->getElementPointees(Kind))
      continue;
    for (const ValueTypeInfo::ElementPointee &P : Pointees)
      Changed |= To->addElementPointeeImpl(Kind, P.first, P.second);
  }
  return Changed;
}

void PtrTypeAnalyzerInstVisitor::propagateInferenceSet(Value *From, Value *To, DerefType D) {
  if (From == To)
    return;
  const InferredSet *Types = findInferred(From);
  if (!Types)
    return;
  // The sets are apart from each other (From is not To) and never move:
  // adding to To's leaves From's as it is.
  for (size_t I = 0, E = Types->size(); I != E; ++I)
    addInferredType(To, transform((*Types)[I], D));
}

//===----------------------------------------------------------------------===//
// Signatures
//===----------------------------------------------------------------------===//

DTransFunctionType *PtrTypeAnalyzerInstVisitor::signatureOf(CallBase &Call, CallTarget &Target) {
  if (Target.TypeRead)
    return Target.Type;
  Target.TypeRead = true;
  if (!Target.Callee || Call.hasMetadata(DevirtCallKind)) {
    Target.Type = dyn_cast_or_null<DTransFunctionType>(callTypeFromMD(Call));
    return Target.Type;
  }
  // A callee's metadata is read once for all its calls.
  auto [It, New] = CalleeSignatures.try_emplace(Target.Callee, nullptr);
  if (New)
    It->second = dyn_cast_or_null<DTransFunctionType>(Reader.getDTransTypeFromMD(Target.Callee));
  Target.Type = It->second;
  return Target.Type;
}

std::pair<bool, DTransType *> PtrTypeAnalyzerInstVisitor::getFunctionReturnType(Function &F) {
  if (!containsPointer(F.getReturnType()))
    return {false, nullptr};
  // The answer reads only F's metadata and the library's signatures: each
  // call of F would read them again.
  auto [It, New] = ReturnTypes.try_emplace(&F, nullptr);
  if (!New)
    return {true, It->second};
  DTransType *Ty = nullptr;
  if (auto *FT = dyn_cast_or_null<DTransFunctionType>(Reader.getDTransTypeFromMD(&F)))
    Ty = FT->getReturnType();
  else
    Ty = Library.getFunctionReturnType(&F);
  // The reads reach neither this visitor nor its map: the slot still holds.
  It->second = Ty;
  return {true, Ty};
}

std::pair<bool, DTransType *> PtrTypeAnalyzerInstVisitor::getCallReturnType(CallBase &Call) {
  // The answer reads only the IR and the metadata, and a call's analysis
  // asks twice in a row: whether users must be read, then the rule itself.
  if (LastReturnTypeCall == &Call)
    return LastReturnType;
  std::pair<bool, DTransType *> Result{false, nullptr};
  if (!containsPointer(Call.getType()))
    Result = {false, nullptr};
  else if (Function *Callee = calledFunction(Call))
    Result = getFunctionReturnType(*Callee);
  else if (auto *FT = dyn_cast_or_null<DTransFunctionType>(callTypeFromMD(Call)))
    Result = {true, FT->getReturnType()};
  else
    Result = {true, nullptr};
  LastReturnTypeCall = &Call;
  LastReturnType = Result;
  return Result;
}

std::pair<bool, DTransType *>
PtrTypeAnalyzerInstVisitor::getArgumentType(CallBase &Call, unsigned N, CallTarget &Target) {
  if (N >= Call.arg_size() || !containsPointer(Call.getArgOperand(N)->getType()))
    return {false, nullptr};
  Function *Callee = Target.Callee;
  if (Callee && !Callee->isDeclaration() && Callee->arg_size() > N &&
      Callee->getArg(N)->use_empty())
    return {false, nullptr};
  auto FromFunctionType = [N](DTransFunctionType *FT) -> std::pair<bool, DTransType *> {
    if (N < FT->getNumArgs())
      return {true, FT->getArgType(N)};
    if (FT->isVarArg())
      return {false, nullptr};
    return {true, nullptr};
  };
  if (DTransFunctionType *FT = signatureOf(Call, Target))
    return FromFunctionType(FT);
  if (ValueTypeInfo *CR = Impl.getValueTypeInfo(Call.getCalledOperand())) {
    DTransFunctionType *Found = nullptr;
    unsigned Count = 0;
    for (DTransType *T : CR->getTypeAliases(Declared))
      if (auto *FT = dyn_cast_or_null<DTransFunctionType>(pointeeOf(T))) {
        Found = FT;
        ++Count;
      }
    if (Count == 1)
      return FromFunctionType(Found);
    if (Count > 1)
      return {true, nullptr};
  }
  if (!Callee)
    return {true, nullptr};
  if (DTransFunctionType *FT = Library.getDTransFunctionType(Callee))
    return FromFunctionType(FT);
  return {true, nullptr};
}

bool PtrTypeAnalyzerInstVisitor::isTypeOfInterest(Type *Ty) {
  while (true) {
    if (Ty->isPointerTy())
      return true;
    if (auto *Vector = dyn_cast<VectorType>(Ty))
      return Vector->getElementType()->isPointerTy();
    if (auto *Array = dyn_cast<ArrayType>(Ty)) {
      Ty = Array->getElementType();
      continue;
    }
    if (auto *Struct = dyn_cast<StructType>(Ty))
      return !Struct->isOpaque();
    return false;
  }
}

bool PtrTypeAnalyzerInstVisitor::isValueOfInterest(Value *V) {
  if (containsPointer(V->getType()))
    return true;
  if (isa<ConstantData>(V))
    return false;
  ValueTypeInfo *Info = Impl.getValueTypeInfo(V);
  return Info && (!Info->getTypeAliases(Usage).empty() || !Info->getElementPointees(Usage).empty());
}

//===----------------------------------------------------------------------===//
// Definition rules
//===----------------------------------------------------------------------===//

void PtrTypeAnalyzerInstVisitor::analyzeArgument(Argument &A, ValueTypeInfo *Info) {
  if (!containsPointer(A.getType()))
    return;
  Function *F = A.getParent();
  ValueTypeInfo *FR = record(F);
  const auto &FunctionTypes = FR->getTypeAliases(Declared);
  if (FunctionTypes.empty() && A.use_empty())
    return;
  if (FunctionTypes.size() == 1) {
    auto *FT = dyn_cast_or_null<DTransFunctionType>(pointeeOf(*FunctionTypes.begin()));
    DTransType *Param =
        FT && FT->getNumArgs() > A.getArgNo() ? FT->getArgType(A.getArgNo()) : nullptr;
    if (!Param) {
      Info->setUnhandled();
      return;
    }
    Info->addTypeAlias(Declared, Param);
    if (Param == Impl.DTransI8Ptr)
      addInferredTypes(&A, Info, Usage);
    return;
  }
  addInferredTypes(&A, Info, Usage);
  if (Info->getTypeAliases(Usage).size() == 1) {
    Info->addTypeAlias(Declared, *Info->getTypeAliases(Usage).begin());
    Info->setAnalysisState(ValueTypeInfo::CompletelyAnalyzed);
  } else if (F->hasFnAttribute("processed-by-vpo")) {
    Info->setAnalysisState(ValueTypeInfo::CompletelyAnalyzed);
    if (Info->getNumAggregateAliases(Usage))
      if (DTransType *Dominant = Impl.getDominantAggregateType(*Info, Usage))
        Info->addTypeAlias(Declared, Dominant);
  } else {
    Info->setUnhandled();
  }
}

void PtrTypeAnalyzerInstVisitor::analyzeAllocaInst(AllocaInst &I, ValueTypeInfo *Info) {
  if (DTransType *Ty = Reader.getDTransTypeFromMD(&I))
    Impl.setDeclaredType(&I, pointerTo(Ty));
  else if (DTransType *Simple = simpleType(I.getAllocatedType()))
    Impl.setDeclaredType(&I, pointerTo(Simple));
  else
    Info->setUnhandled();
}

void PtrTypeAnalyzerInstVisitor::analyzeCallBase(CallBase &Call, ValueTypeInfo *Info) {
  if (auto *Intrinsic = dyn_cast<IntrinsicInst>(&Call);
      Intrinsic && Intrinsic->getIntrinsicID() == Intrinsic::ptr_annotation) {
    Value *Annotated = Call.getArgOperand(0);
    if (!isa<ConstantData>(Annotated))
      copyWithMarks(analyzeValue(Annotated), Info);
    return;
  }
  auto [Known, RetTy] = getCallReturnType(Call);
  if (Known && RetTy) {
    Info->addTypeAlias(Declared, RetTy);
    if (RetTy == Impl.DTransI8Ptr)
      addInferredTypes(&Call, Info, Usage);
  } else if (Known) {
    Info->setUnhandled();
  }

  const auto [Alloc, Free] = allocAndFreeKinds(Call);
  // The tables answer the queries; the record hands the kinds to a walk.
  Info->setCallKinds(Alloc, Free);
  if (Free)
    Impl.FreeKinds[&Call] = Free;
  // A call returning a generic pointer took its inferred types as usage
  // types above; an allocation also declares them.
  if (Alloc) {
    Impl.AllocKinds[&Call] = Alloc;
    addInferredTypes(&Call, Info, Declared);
  }

  // The target is read once for all the call's pointer arguments.
  std::optional<CallTarget> Target;
  for (unsigned N = 0, E = Call.arg_size(); N != E; ++N) {
    Value *Arg = Call.getArgOperand(N);
    if (!containsPointer(Arg->getType()) || isa<Function>(Arg))
      continue;
    if (!Target)
      Target.emplace(calledFunction(Call));
    auto [ArgKnown, ArgTy] = getArgumentType(Call, N, *Target);
    if (!ArgKnown)
      continue;
    if (ArgTy)
      useRecord(&Call, N)->addTypeAlias(Usage, ArgTy);
    else
      useRecord(&Call, N)->setUnhandled();
  }
}

std::pair<dtrans::AllocKind, dtrans::FreeKind>
PtrTypeAnalyzerInstVisitor::allocAndFreeKinds(CallBase &Call) {
  // The library info of one caller is asked for each of its calls.
  const Function *Caller = Call.getFunction();
  if (Caller != LastCaller) {
    LastCaller = Caller;
    LastCallerTLI = &Impl.GetTLI(*Caller);
  }
  const TargetLibraryInfo &TLI = *LastCallerTLI;
  auto Compute = [&] {
    return std::make_pair(Collector.getAllocFnKind(&Call, TLI), Collector.getFreeFnKind(&Call, TLI));
  };
  // Beyond the callee and the caller's library info, the kinds read only
  // the call's own attributes, its argument count and whether it is a
  // plain call. A direct call without attributes, of its callee's own
  // non-variadic type, answers what every such call of that callee answers.
  // A call that reaches no function through casts and aliases, without
  // attributes, has neither a library function nor an allocation kind to
  // read: every such call answers the same.
  auto *Callee = dyn_cast<Function>(Call.getCalledOperand());
  if (!Call.getAttributes().isEmpty())
    return Compute();
  if (!Callee) {
    if (calledFunction(Call))
      return Compute();
  } else if (Call.getFunctionType() != Callee->getFunctionType() || Callee->isVarArg()) {
    return Compute();
  }
  const unsigned Plain = isa<CallInst>(Call) ? 1 : 0;
  RecentCallKinds &Recent =
      RecentCallKindsByCallee[recentPointerSlot(Callee) & (RecentCallees - 1)];
  if (Recent.Callee == Callee && Recent.TLI == &TLI && Recent.Kinds[Plain].Known)
    return Recent.Kinds[Plain].Kinds;
  CallKinds &Slot = CallKindsByCallee[{Callee, &TLI}][Plain];
  if (!Slot.Known)
    Slot = {true, Compute()};
  // The map's slots move as it grows: the small table keeps a copy.
  if (Recent.Callee != Callee || Recent.TLI != &TLI)
    Recent = {Callee, &TLI, {}};
  Recent.Kinds[Plain] = Slot;
  return Slot.Kinds;
}

void PtrTypeAnalyzerInstVisitor::analyzeLoadInst(LoadInst &L, ValueTypeInfo *Info) {
  ValueTypeInfo *Src = useRecord(&L, 0);
  Type *LT = L.getType();
  if (containsPointer(LT) || LT == Impl.IntPtrTy) {
    SmallVector<DTransType *, 2> PendingUsage;
    // A usage half that holds just the declared types (a record whose
    // types were all declared) adds nothing after them: each type the
    // declared half gives Info is a usage type of Info too, and each entry
    // and pending type repeats one given already.
    const ValueTypeInfo::TypeAliasSet &SrcDeclared = Src->getTypeAliases(Declared);
    const ValueTypeInfo::TypeAliasSet &SrcUsage = Src->getTypeAliases(Usage);
    const bool UsageRepeatsDeclared =
        Src != Info && SrcDeclared.size() == SrcUsage.size() && SrcDeclared.word() == SrcUsage.word();
    for (VAT Kind : {Declared, Usage}) {
      if (Kind == Usage && UsageRepeatsDeclared)
        break;
      // Only a load of itself (in unreachable code) writes the set it reads:
      // then the set is read from a copy.
      ArrayRef<DTransType *> Aliases(Src->getTypeAliases(Kind).begin(),
                                     Src->getTypeAliases(Kind).end());
      SmallVector<DTransType *, 4> Copy;
      if (Src == Info) {
        Copy.assign(Aliases.begin(), Aliases.end());
        Aliases = Copy;
      }
      for (DTransType *A : Aliases) {
        DTransType *P = pointeeOf(A);
        if (!P)
          continue;
        if (LT->isStructTy() || LT->isArrayTy() || !isAggregate(P) ||
            P->getNumContainedElements() == 0) {
          Info->addTypeAlias(Kind, P);
          continue;
        }
        DTransType *Cur = P;
        while (true) {
          DTransType *E = elementZeroOf(Cur);
          if (!E) {
            if (Cur->isStructTy())
              Src->addElementPointee(Usage, Cur, 0);
            break;
          }
          if (isAggregate(E)) {
            Cur = E;
            continue;
          }
          if (E->isPointerTy()) {
            Src->addElementPointee(Usage, Cur, 0);
            Info->addTypeAlias(Kind, E);
            PendingUsage.push_back(pointerTo(E));
          }
          break;
        }
      }
    }
    for (DTransType *T : PendingUsage)
      Src->addTypeAlias(Usage, T);
  }
  if (!Src->isPartialPointerUse() && !containsPointer(LT))
    Src->addTypeAlias(Usage, simplePointerType(LT));
  checkForElementZeroAccess(L, LT, Src, Declared);
  inputMarks(Info, Src);
}

void PtrTypeAnalyzerInstVisitor::visitStoreInst(StoreInst &S) {
  Value *P = S.getPointerOperand();
  Value *V = S.getValueOperand();
  if (isa<ConstantData>(P)) {
    useRecord(&S, 1)->setAnalysisState(ValueTypeInfo::CompletelyAnalyzed);
  } else {
    ValueTypeInfo *PR = analyzeValue(P);
    checkForElementZeroAccess(S, V->getType(), PR, Declared);
    if (!PR->isPartialPointerUse() && !containsPointer(V->getType()))
      PR->addTypeAlias(Usage, simplePointerType(V->getType()));
  }
  if (!(isa<ConstantPointerNull>(V) || (isa<PoisonValue>(V) && V->getType()->isPointerTy())))
    return;
  ValueTypeInfo *R0 = useRecord(&S, 0);
  ValueTypeInfo *PR = useRecord(&S, 1);
  SmallVector<std::pair<DTransType *, DTransType *>, 2> ElementZero;
  for (VAT Kind : {Declared, Usage}) {
    for (DTransType *A : PR->getTypeAliases(Kind)) {
      DTransType *T = pointeeOf(A);
      if (!T)
        continue;
      if (!isAggregate(T)) {
        R0->addTypeAlias(Kind, T);
        continue;
      }
      if (auto EZ = PtrTypeAnalyzer::getElementZeroType(T)) {
        R0->addTypeAlias(Kind, EZ->second);
        ElementZero.push_back(*EZ);
      } else {
        R0->setUnhandled();
      }
    }
  }
  for (const auto &[Aggregate, Zero] : ElementZero) {
    PR->addElementPointee(Usage, Aggregate, 0);
    PR->addTypeAlias(Usage, pointerTo(Zero));
  }
  R0->setAnalysisState(ValueTypeInfo::CompletelyAnalyzed);
}

//===----------------------------------------------------------------------===//
// Answers kept by question
//===----------------------------------------------------------------------===//

LLVM_ATTRIBUTE_ALWAYS_INLINE static uint64_t questionHash(const uintptr_t *Words,
                                                          unsigned Size) {
  // Two independent products, so that each word costs an add and a
  // multiply rather than a step of one long chain.
  uint64_t Even = 0, Odd = 0;
  unsigned I = 0;
  for (; I + 1 < Size; I += 2) {
    Even = (Even + Words[I]) * 0x9E3779B97F4A7C15ULL;
    Odd = (Odd + Words[I + 1]) * 0xC2B2AE3D27D4EB4FULL;
  }
  if (I != Size)
    Even = (Even + Words[I]) * 0x9E3779B97F4A7C15ULL;
  uint64_t Hash = Even ^ (Odd >> 29) ^ (Odd << 35);
  Hash ^= Hash >> 32;
  // Zero marks an empty slot.
  return Hash | 1;
}

template <unsigned FixedSize>
LLVM_ATTRIBUTE_ALWAYS_INLINE PtrTypeAnalyzerInstVisitor::Lookup
PtrTypeAnalyzerInstVisitor::findAnswerOfSize() {
  const unsigned Size = FixedSize ? FixedSize : QuestionSize;
  const uint64_t Hash = questionHash(Question, Size);
  const AnswerSlot *Slots = AnswerSlots.data();
  const size_t Mask = AnswerSlots.size() - 1;
  for (size_t Slot = Hash & Mask;; Slot = (Slot + 1) & Mask) {
    const AnswerSlot &Entry = Slots[Slot];
    if (Entry.Hash == Hash) {
      // Another question with the same hash keeps its place; this one is
      // answered by its rule every time.
      KeptAnswer *Kept = Entry.Kept;
      if (Kept->Size != Size)
        return {};
      // Nearly every match of hashes is a match of words: a size known
      // here is compared word by word with one branch at the end, any
      // other by the library, which takes several words at a time.
      const uintptr_t *Words = Kept->words();
      if (!FixedSize)
        return std::memcmp(Question, Words, Size * sizeof(uintptr_t)) ? Lookup{}
                                                                      : Lookup{Kept, nullptr};
      uintptr_t Differ = 0;
      for (unsigned I = 0; I != Size; ++I)
        Differ |= Question[I] ^ Words[I];
      return Differ ? Lookup{} : Lookup{Kept, nullptr};
    }
    if (Entry.Hash == 0)
      return keepQuestion(Slot, Hash);
  }
}

PtrTypeAnalyzerInstVisitor::Lookup PtrTypeAnalyzerInstVisitor::findAnswer() {
  if (LLVM_UNLIKELY(2 * (NumAnswers + 1) > AnswerSlots.size()))
    return findAnswerAfterGrowing();
  // The commonest sizes (an address computation of one or two indices, a
  // phi or select of two inputs) with the size a constant: the hash and
  // the compare unrolled, with no steps of their own.
  switch (QuestionSize) {
  case 8:
    return findAnswerOfSize<8>();
  case 9:
    return findAnswerOfSize<9>();
  case 11:
    return findAnswerOfSize<11>();
  default:
    return findAnswerOfSize<0>();
  }
}

PtrTypeAnalyzerInstVisitor::Lookup PtrTypeAnalyzerInstVisitor::findAnswerAfterGrowing() {
  growAnswerSlots();
  return findAnswer();
}

PtrTypeAnalyzerInstVisitor::Lookup PtrTypeAnalyzerInstVisitor::keepQuestion(size_t Slot,
                                                                            uint64_t Hash) {
  static_assert(std::is_trivially_destructible_v<KeptAnswer> &&
                    std::is_trivially_destructible_v<KeptAddressPart>,
                "answers are dropped with their store");
  const bool AddressComputation = Question[0] & QK_AddressComputation;
  void *Block = AnswerStore.Allocate(sizeof(KeptAnswer) + QuestionSize * sizeof(uintptr_t) +
                                         (AddressComputation ? sizeof(KeptAddressPart) : 0),
                                     alignof(KeptAnswer));
  auto *Kept = new (Block) KeptAnswer();
  Kept->Size = QuestionSize;
  std::copy(Question, Question + QuestionSize, reinterpret_cast<uintptr_t *>(Kept + 1));
  if (AddressComputation)
    new (&Kept->addressPart()) KeptAddressPart();
  AnswerSlots[Slot] = {Hash, Kept};
  ++NumAnswers;
  return {nullptr, Kept};
}

void PtrTypeAnalyzerInstVisitor::growAnswerSlots() {
  std::vector<AnswerSlot> Old(std::max<size_t>(256, 2 * AnswerSlots.size()));
  Old.swap(AnswerSlots);
  const size_t Mask = AnswerSlots.size() - 1;
  for (const AnswerSlot &Entry : Old) {
    if (Entry.Hash == 0)
      continue;
    size_t Slot = Entry.Hash & Mask;
    while (AnswerSlots[Slot].Hash != 0)
      Slot = (Slot + 1) & Mask;
    AnswerSlots[Slot] = Entry;
  }
}

void PtrTypeAnalyzerInstVisitor::analyzeSelectOrPhiKept(Instruction &I, ArrayRef<Value *> Inputs,
                                                        ValueTypeInfo *Info) {
  constexpr unsigned InputWords = ValueTypeInfo::SnapshotKeyWords;
  if (!KeepAnswers || !Info->isUntouched() || 1 + Inputs.size() * InputWords > MaxQuestionWords)
    return analyzeSelectOrPhi(I, Inputs, Info);
  // The rule skips constant data, treats aggregate globals apart and reads
  // every other input's record whole. An input of constant data is a zero
  // word; any other is its record's snapshot words, the first of them
  // (a type or a set of types, on an 8-byte boundary, or null) marked 1, or
  // 2 for an aggregate global. No other input begins with zero, so the
  // words tell the inputs and their count apart.
  static_assert(alignof(DTransType) >= 4 && alignof(ValueTypeInfo::TypeAliasSet::Shared) >= 4,
                "a type's or a set's address leaves room for the mark");
  uintptr_t *Out = Question;
  *Out++ = QK_SelectOrPhi;
  for (Value *In : Inputs) {
    if (isa<ConstantData>(In)) {
      *Out++ = 0;
      continue;
    }
    auto *G = dyn_cast<GlobalVariable>(In);
    const bool AggregateGlobal =
        G && (G->getValueType()->isStructTy() || G->getValueType()->isArrayTy());
    ValueTypeInfo *InInfo = record(In);
    if (InInfo == Info || !InInfo->snapshotKey(Out))
      return analyzeSelectOrPhi(I, Inputs, Info);
    *Out |= AggregateGlobal ? 2 : 1;
    Out += ValueTypeInfo::SnapshotKeyWords;
  }
  QuestionSize = unsigned(Out - Question);
  const Lookup Found = findAnswer();
  if (Found.Kept && Found.Kept->Valid) {
    Info->restoreSnapshot(Found.Kept->Result);
    return;
  }
  analyzeSelectOrPhi(I, Inputs, Info);
  if (!Found.Fresh)
    return;
  KeptAnswer &Kept = *Found.Fresh;
  Kept.Valid = Info->takeSnapshot(Kept.Result);
}

PtrTypeAnalyzerInstVisitor::FieldAnswer &
PtrTypeAnalyzerInstVisitor::newFieldAnswer(Type *ST, const ConstantInt *Last) {
  static_assert(std::is_trivially_destructible_v<FieldAnswer>,
                "answers are dropped with their store");
  auto *Made = new (AnswerStore.Allocate<FieldAnswer>()) FieldAnswer();
  Made->ST = ST;
  Made->Last = Last;
  FieldAnswers.add(Made);
  FieldAnswer &Answer = *Made;
  if (Last && Last->getBitWidth() > 64)
    return Answer;
  // As the multi-index rule reads a simple source type with two indices.
  const auto [Simple, SimplePointer] = simpleTypes(ST);
  Answer.ByDeclared = !Simple;
  const int64_t K = Last ? Last->getSExtValue() : 0;
  ValueTypeInfo Result(&Impl.getRecordArena());
  if (auto *Struct = dyn_cast_or_null<DTransStructType>(Simple)) {
    DTransType *Field = Last && K >= 0 && uint64_t(K) < Struct->getNumFields()
                            ? Struct->getFieldType(K)
                            : nullptr;
    DTransPointerType *FieldPointer = pointerTo(Field);
    if (!FieldPointer || FieldPointer == Impl.DTransI8Ptr)
      return Answer;
    Result.addTypeAlias(Declared, FieldPointer);
    Result.addElementPointee(Declared, Struct, uint64_t(K));
  } else if (auto *Array = dyn_cast_or_null<DTransArrayType>(Simple)) {
    DTransPointerType *ElementPointer = pointerTo(Array->getElementType());
    if (!ElementPointer || ElementPointer == Impl.DTransI8Ptr)
      return Answer;
    Result.addTypeAlias(Declared, ElementPointer);
    if (Last)
      Result.addElementPointee(Declared, Array, uint64_t(K));
    else
      Result.addElementPointeeUnknownOffset(Declared, Array, {});
  } else {
    return Answer;
  }
  if (Result.takeSnapshot(Answer.Result))
    Answer.Base = SimplePointer;
  return Answer;
}

bool PtrTypeAnalyzerInstVisitor::analyzeByDeclaredTypes(GEPOperator &GEP, ValueTypeInfo *Info,
                                                        ValueTypeInfo *Src, Type *ST,
                                                        const ConstantInt *Last) {
  static_assert(std::is_trivially_destructible_v<DeclaredAnswer>,
                "answers are dropped with their store");
  uintptr_t Before[ValueTypeInfo::SnapshotKeyWords];
  if (!Src->snapshotKey(Before))
    return false;
  DeclaredAnswer Key;
  Key.ST = ST;
  Key.Last = Last;
  Key.Declared = Before[ValueTypeInfo::SK_Declared];
  Key.MarksAndState = Before[ValueTypeInfo::SK_MarksAndState];
  if (const DeclaredAnswer *Kept =
          DeclaredAnswers.find(Key.hash(), [&](const DeclaredAnswer &Entry) {
            return Entry.ST == ST && Entry.Last == Last && Entry.Declared == Key.Declared &&
                   Entry.MarksAndState == Key.MarksAndState;
          })) {
    if (!Kept->Valid)
      return false;
    Info->restoreSnapshot(Kept->Result);
    if (Kept->AddressUnhandled)
      Src->setUnhandled();
    return true;
  }
  auto *Made = new (AnswerStore.Allocate<DeclaredAnswer>()) DeclaredAnswer(Key);
  DeclaredAnswers.add(Made);
  const bool WasUnhandled = Src->isUnhandled();
  analyzeGetElementPtrOperator(GEP, Info);
  // The address may have gained the unhandled mark, one bit of its marks'
  // word, and nothing else.
  uintptr_t After[ValueTypeInfo::SnapshotKeyWords];
  const bool SameSets = Src->snapshotKey(After) && std::equal(After, After + ValueTypeInfo::SK_MarksAndState, Before);
  const uintptr_t Changed = After[4] ^ Before[4];
  Made->AddressUnhandled = !WasUnhandled && Src->isUnhandled();
  Made->Valid = SameSets &&
                (Changed == 0 || (Made->AddressUnhandled && llvm::has_single_bit(Changed))) &&
                Info->takeSnapshot(Made->Result);
  return true;
}

void PtrTypeAnalyzerInstVisitor::analyzeGetElementPtrKept(GEPOperator &GEP, ValueTypeInfo *Info) {
  const unsigned NumIndices = GEP.getNumIndices();
  if (!KeepAnswers || 3 + NumIndices + ValueTypeInfo::SnapshotKeyWords > MaxQuestionWords ||
      !Info->isUntouched())
    return analyzeGetElementPtrOperator(GEP, Info);
  ValueTypeInfo *Src = useRecord(&GEP, 0);
  // An element of a struct or array the computation names: its answer
  // needs no question. The first index is not read by the rule.
  auto *Instruction = dyn_cast<GetElementPtrInst>(&GEP);
  Type *ST = Instruction ? Instruction->getSourceElementType() : GEP.getSourceElementType();
  if (NumIndices == 2 && (ST->isStructTy() || ST->isArrayTy()) &&
      GEP.getType()->isPointerTy() && Src != Info) {
    // A variable index is a null key; a constant other than an integer
    // (a splat, an expression) is left to the question.
    Value *LastIndex = GEP.getOperand(2);
    auto *Last = dyn_cast<ConstantInt>(LastIndex);
    FieldAnswer *Answer = Last || !isa<Constant>(LastIndex) ? &fieldAnswer(ST, Last) : nullptr;
    if (Answer && Answer->Base) {
      // The rule reads the address's marks before it adds its usage type.
      const bool Partial = !Src->isCompletelyAnalyzed();
      const bool DependsOnUnhandled = Src->isOrDependsOnUnhandled();
      if (const auto *Held = Src->getTypeAliases(Usage).shared(); !Held || Held != Answer->HeldBy) {
        Src->addTypeAlias(Usage, Answer->Base);
        if (const auto *Now = Src->getTypeAliases(Usage).shared())
          Answer->HeldBy = Now;
      }
      Info->restoreSnapshot(Answer->Result);
      if (Partial)
        Info->setAnalysisState(ValueTypeInfo::PartiallyAnalyzed);
      if (DependsOnUnhandled)
        Info->setDependsOnUnhandled();
      return;
    }
    if (Answer && Answer->ByDeclared && analyzeByDeclaredTypes(GEP, Info, Src, ST, Last))
      return;
  }
  // The rule reads the types, the constant indices (a select of two
  // constants only as a byte offset: such a question is not kept) and the
  // address's record.
  // The words are written through a local cursor, and the size is set
  // once the question is whole.
  // Most address computations give a value of their address's type: the
  // kind and the two types are one word then.
  uintptr_t *Out = Question;
  Type *AddressTy = GEP.getPointerOperandType();
  static_assert(alignof(Type) >= 8, "a type's address leaves room for the kind");
  if (Type *ResultTy = GEP.getType(); ResultTy == AddressTy) {
    *Out++ = reinterpret_cast<uintptr_t>(AddressTy) | QK_AddressComputation;
  } else {
    *Out++ = reinterpret_cast<uintptr_t>(AddressTy) | QK_AddressComputation | QK_OtherResultType;
    *Out++ = reinterpret_cast<uintptr_t>(ResultTy);
  }
  *Out++ = reinterpret_cast<uintptr_t>(ST);
  for (const Use &IndexUse : GEP.indices()) {
    Value *Index = IndexUse.get();
    if (isa<Constant>(Index)) {
      *Out++ = reinterpret_cast<uintptr_t>(Index);
      continue;
    }
    if (isa<SelectInst>(Index))
      return analyzeGetElementPtrOperator(GEP, Info);
    *Out++ = 0;
  }
  if (Src == Info || !Src->snapshotKey(Out))
    return analyzeGetElementPtrOperator(GEP, Info);
  QuestionSize = unsigned(Out - Question) + ValueTypeInfo::SnapshotKeyWords;
  const Lookup Found = findAnswer();
  if (KeptAnswer *Kept = Found.Kept; Kept && Kept->Valid) {
    Info->restoreSnapshot(Kept->Result);
    if (Kept->BaseChanged)
      Src->restoreSnapshot(Kept->addressPart().Base);
    if (LLVM_UNLIKELY(Kept->HasFlattened))
      Impl.FlattenedGEPs.try_emplace(&GEP, Kept->addressPart().Flattened);
    if (LLVM_UNLIKELY(Kept->HasByteFlattened))
      Impl.ByteFlattenedGEPs.try_emplace(&GEP, Kept->addressPart().ByteFlattened);
    return;
  }
  if (!Found.Fresh)
    return analyzeGetElementPtrOperator(GEP, Info);
  // An entry of the two tables made before for this address computation
  // would hide the rule's own entry: the answer is not kept then.
  const bool HadEntry = Impl.FlattenedGEPs.count(&GEP) || Impl.ByteFlattenedGEPs.count(&GEP);
  uintptr_t Before[ValueTypeInfo::SnapshotKeyWords];
  std::copy_n(&Question[QuestionSize - ValueTypeInfo::SnapshotKeyWords],
              ValueTypeInfo::SnapshotKeyWords, Before);
  RuleReadValue = false;
  analyzeGetElementPtrOperator(GEP, Info);
  KeptAnswer &Kept = *Found.Fresh;
  KeptAddressPart &Part = Kept.addressPart();
  Kept.Valid = !HadEntry && !RuleReadValue && Info->takeSnapshot(Kept.Result) &&
               Src->takeSnapshot(Part.Base);
  uintptr_t After[ValueTypeInfo::SnapshotKeyWords];
  Kept.BaseChanged = !Src->snapshotKey(After) ||
                     !std::equal(After, After + ValueTypeInfo::SnapshotKeyWords, Before);
  if (auto It = Impl.FlattenedGEPs.find(&GEP); It != Impl.FlattenedGEPs.end()) {
    Kept.HasFlattened = true;
    Part.Flattened = It->second;
  }
  if (auto It = Impl.ByteFlattenedGEPs.find(&GEP); It != Impl.ByteFlattenedGEPs.end()) {
    Kept.HasByteFlattened = true;
    Part.ByteFlattened = It->second;
  }
}

void PtrTypeAnalyzerInstVisitor::analyzeSelectOrPhi(Instruction &I, ArrayRef<Value *> Inputs,
                                                    ValueTypeInfo *Info) {
  SmallVector<GlobalVariable *, 2> Globals;
  bool CopiedAny = false;
  for (Value *In : Inputs) {
    if (isa<ConstantData>(In))
      continue;
    if (auto *G = dyn_cast<GlobalVariable>(In);
        G && (G->getValueType()->isStructTy() || G->getValueType()->isArrayTy())) {
      Globals.push_back(G);
      continue;
    }
    copyWithMarks(record(In), Info);
    CopiedAny = true;
  }
  SmallVector<DTransType *, 2> Remembered;
  SmallVector<ValueTypeInfo *, 2> Merged;
  for (GlobalVariable *G : Globals) {
    ValueTypeInfo *GR = record(G);
    bool Merge = true;
    DTransType *D = CopiedAny ? Impl.getDominantAggregateType(*GR, Declared) : nullptr;
    if (D && D->isPointerTy()) {
      SmallVector<DTransType *, 4> Aliases(Info->getTypeAliases(Usage).begin(),
                                           Info->getTypeAliases(Usage).end());
      for (DTransType *U : Aliases) {
        DTransType *Aggregate = nullptr;
        if (U != D && U->isPointerTy() &&
            Impl.isPointeeElementZeroAccess(pointeeOf(D), pointeeOf(U), &Aggregate)) {
          Remembered.push_back(Aggregate);
          Merge = false;
        }
      }
    }
    if (Merge)
      Merged.push_back(GR);
    if (GR->isUnhandled())
      Info->setDependsOnUnhandled();
  }
  for (ValueTypeInfo *GR : Merged)
    copyWithMarks(GR, Info);
  for (DTransType *Aggregate : Remembered)
    Info->addElementPointee(Usage, Aggregate, 0);
  (void)I;
}

void PtrTypeAnalyzerInstVisitor::analyzeExtractValueInst(ExtractValueInst &I,
                                                         ValueTypeInfo *Info) {
  if (!isTypeOfInterest(I.getType()))
    return;
  if (I.getNumIndices() != 1) {
    Info->setUnhandled();
    return;
  }
  const unsigned K = I.getIndices()[0];
  ValueTypeInfo *Src = useRecord(&I, 0);
  SmallVector<DTransType *, 4> Aliases(Src->getTypeAliases(Declared).begin(),
                                       Src->getTypeAliases(Declared).end());
  for (DTransType *A : Aliases) {
    if (auto *Struct = dyn_cast<DTransStructType>(A)) {
      if (K < Struct->getNumFields())
        for (DTransType *Candidate : Struct->getField(K).types())
          Info->addTypeAlias(Declared, Candidate);
    } else if (auto *Array = dyn_cast<DTransArrayType>(A)) {
      Info->addTypeAlias(Declared, Array->getElementType());
    }
  }
  inputMarks(Info, Src);
}

void PtrTypeAnalyzerInstVisitor::analyzeInsertValueInst(InsertValueInst &I,
                                                        ValueTypeInfo *Info) {
  Value *Inserted = I.getInsertedValueOperand();
  if (!isValueOfInterest(&I) && !isValueOfInterest(Inserted))
    return;
  auto OnlyReachesResume = [&I]() {
    SmallVector<Value *, 8> Work{&I};
    SmallPtrSet<Value *, 8> Seen{&I};
    while (!Work.empty()) {
      Value *V = Work.pop_back_val();
      for (User *U : V->users()) {
        if (isa<ResumeInst>(U))
          continue;
        if (!isa<PHINode>(U) && !isa<InsertValueInst>(U))
          return false;
        if (Seen.insert(U).second)
          Work.push_back(U);
      }
    }
    return true;
  };
  if (I.getNumIndices() == 1 && I.getType() == LandingPadTy->getLLVMType() &&
      OnlyReachesResume()) {
    Info->addTypeAlias(Declared, LandingPadTy);
    if (!isa<ConstantData>(Inserted)) {
      ValueTypeInfo *IR = record(Inserted);
      for (DTransType *U : IR->getTypeAliases(Usage))
        if (U->isPointerTy() && U != Impl.DTransI8Ptr) {
          IR->setUnhandled();
          Info->setUnhandled();
          break;
        }
    }
    return;
  }
  Info->setUnhandled();
}

//===----------------------------------------------------------------------===//
// Address computations
//===----------------------------------------------------------------------===//

void PtrTypeAnalyzerInstVisitor::analyzeGetElementPtrOperator(GEPOperator &GEP,
                                                              ValueTypeInfo *Info) {
  ValueTypeInfo *Src = useRecord(&GEP, 0);
  if (!Src->isCompletelyAnalyzed() && Info->getAnalysisState() != ValueTypeInfo::CompletelyAnalyzed)
    Info->setAnalysisState(ValueTypeInfo::PartiallyAnalyzed);
  if (Src->isUnhandled() || Src->dependsOnUnhandled())
    Info->setDependsOnUnhandled();
  Type *ST = GEP.getSourceElementType();
  const unsigned NumIndices = GEP.getNumIndices();

  [&] {
    if (NumIndices == 1 && ST->isIntegerTy(8)) {
      const unsigned Result = analyzePotentialByteFlattenedGEPAccess(GEP, Src, Info);
      if (Result == 2)
        return;
      Info->addTypeAlias(Declared, Impl.DTransI8Ptr);
      if (Result == 1)
        return;
    }
    const auto [Simple, SimplePointer] = simpleTypes(ST);
    const bool UsageAdded = !Src->isPartialPointerUse() && !GEP.getPointerOperandType()->isVectorTy();
    if (UsageAdded)
      Src->addTypeAlias(Usage, SimplePointer);
    if (NumIndices >= 2) {
      if (Simple) {
        if (!UsageAdded)
          Src->addTypeAlias(Usage, SimplePointer);
        if (!analyzeMultiIndex(GEP, Simple, Info)) {
          Src->setUnhandled();
          Info->setDependsOnUnhandled();
        }
        return;
      }
      bool AnySucceeded = false;
      bool Failed = false;
      SmallVector<DTransType *, 4> Aliases(Src->getTypeAliases(Declared).begin(),
                                           Src->getTypeAliases(Declared).end());
      for (DTransType *A : Aliases) {
        if (A == Impl.DTransI8Ptr)
          continue;
        if (!A->isPointerTy() || !analyzeMultiIndex(GEP, pointeeOf(A), Info)) {
          Failed = true;
          break;
        }
        AnySucceeded = true;
      }
      if (Failed || (!AnySucceeded && Src->isCompletelyAnalyzed())) {
        Src->setUnhandled();
        Info->setDependsOnUnhandled();
      }
      return;
    }
    int64_t C = 0;
    if (NumIndices == 1 && !ST->isStructTy() && !ST->isArrayTy() &&
        Src->getNumAggregateAliases(Usage) && constantIndex(GEP.getOperand(1), C) &&
        analyzeFlattened(GEP, Src, C, Info))
      return;
    propagate(Src, Info, true, true, DRT_Same);
  }();
  analyzeGEPAsBitcastEquivalent(GEP, Info);
}

bool PtrTypeAnalyzerInstVisitor::analyzeMultiIndex(GEPOperator &GEP, DTransType *T,
                                                   ValueTypeInfo *Info) {
  SmallVector<Value *, 4> Indices(GEP.indices());
  const size_t N = Indices.size();
  SmallVector<std::pair<DTransType *, uint64_t>, 4> Outer;
  DTransType *Cur = T;
  for (size_t I = 1; I + 1 < N; ++I) {
    int64_t Index = 0;
    const bool IsConstant = constantIndex(Indices[I], Index);
    if (auto *Sequential = dyn_cast_or_null<DTransSequentialType>(Cur)) {
      Outer.push_back({Cur, IsConstant ? uint64_t(Index) : 0});
      Cur = Sequential->getElementType();
    } else if (auto *Struct = dyn_cast_or_null<DTransStructType>(Cur)) {
      if (!IsConstant || Index < 0 || uint64_t(Index) >= Struct->getNumFields())
        return false;
      DTransType *Field = Struct->getFieldType(Index);
      if (!Field)
        return false;
      Outer.push_back({Cur, uint64_t(Index)});
      Cur = Field;
    } else {
      return false;
    }
  }
  DTransType *E = Cur;
  int64_t Last = 0;
  const bool LastConstant = constantIndex(Indices[N - 1], Last);
  if (auto *Struct = dyn_cast_or_null<DTransStructType>(E)) {
    if (LastConstant) {
      if (Last < 0 || uint64_t(Last) >= Struct->getNumFields())
        return false;
      DTransType *Field = Struct->getFieldType(Last);
      if (!Field)
        return false;
      Info->addTypeAlias(Declared, pointerTo(Field));
      Info->addElementPointee(Declared, Struct, Last);
      return true;
    }
    if (!Struct->getNumFields())
      return false;
    DTransType *Reached = Struct->getFieldType(0);
    while (Reached && Reached->getLLVMType() != GEP.getSourceElementType()) {
      if (!isAggregate(Reached))
        return false;
      Reached = elementZeroOf(Reached);
    }
    auto EZ = Reached ? PtrTypeAnalyzer::getElementZeroType(Reached) : std::nullopt;
    if (!EZ)
      return false;
    Info->addTypeAlias(Declared, pointerTo(EZ->second));
    Info->addElementPointee(Declared, Reached, 0);
    return true;
  }
  if (auto *Sequential = dyn_cast_or_null<DTransSequentialType>(E)) {
    Info->addTypeAlias(Declared, pointerTo(Sequential->getElementType()));
    SmallVector<std::pair<DTransType *, uint64_t>, 4> Path(Outer.rbegin(), Outer.rend());
    if (!LastConstant) {
      Info->addElementPointeeUnknownOffset(Declared, E, Path);
      return true;
    }
    if (N == 2) {
      Info->addElementPointee(Declared, E, uint64_t(Last));
      return true;
    }
    size_t Keep = 1;
    for (size_t J = N - 2; J >= 2; --J) {
      int64_t Index = 0;
      if (!constantIndex(Indices[J], Index) || Index != 0)
        break;
      ++Keep;
    }
    Path.truncate(std::min(Keep, Path.size()));
    Info->addElementPointee(Declared, E, uint64_t(Last), Path);
    return true;
  }
  return false;
}

bool PtrTypeAnalyzerInstVisitor::findFieldAtOffset(DTransStructType *S, uint64_t Offset,
                                                   DTransStructType *&Found,
                                                   DTransType *&FoundTy, uint64_t &Field) {
  while (true) {
    auto *LT = dyn_cast_or_null<StructType>(S->getLLVMType());
    if (!LT || !LT->isSized() || LT->getNumElements() != S->getNumFields())
      return false;
    const StructLayout *Layout = DL.getStructLayout(LT);
    if (Offset >= Layout->getSizeInBytes())
      return false;
    const unsigned Index = Layout->getElementContainingOffset(Offset);
    DTransType *FieldTy = Index < S->getNumFields() ? S->getFieldType(Index) : nullptr;
    const uint64_t Start = Layout->getElementOffset(Index);
    if (Offset == Start) {
      if (!FieldTy)
        return false;
      Found = S;
      FoundTy = FieldTy;
      Field = Index;
      return true;
    }
    if (!FieldTy)
      return false;
    Offset -= Start;
    if (auto *Inner = dyn_cast<DTransStructType>(FieldTy)) {
      S = Inner;
      continue;
    }
    if (!FieldTy->isArrayTy())
      return false;
    DTransType *Element = FieldTy;
    while (auto *Array = dyn_cast<DTransArrayType>(Element)) {
      Element = Array->getElementType();
      Type *ElementLT = Element->getLLVMType();
      if (!ElementLT || !ElementLT->isSized())
        return false;
      const uint64_t Size = DL.getTypeAllocSize(ElementLT).getKnownMinValue();
      if (Size == 0)
        return false;
      Offset %= Size;
    }
    if (auto *Inner = dyn_cast<DTransStructType>(Element)) {
      S = Inner;
      continue;
    }
    Found = S;
    FoundTy = Element;
    Field = Index;
    return true;
  }
}

bool PtrTypeAnalyzerInstVisitor::analyzeFlattened(GEPOperator &GEP, ValueTypeInfo *Src,
                                                  int64_t C, ValueTypeInfo *Info) {
  Type *ST = GEP.getSourceElementType();
  if (!ST->isSized() || DL.getTypeAllocSize(ST).isScalable())
    return false;
  const uint64_t Size = DL.getTypeAllocSize(ST).getFixedValue();
  int64_t Offset = 0;
  if (MulOverflow(C, int64_t(Size), Offset) || Offset <= 0)
    return false;
  bool Matched = false;
  SmallVector<DTransType *, 4> Aliases(Src->getTypeAliases(Usage).begin(),
                                       Src->getTypeAliases(Usage).end());
  for (DTransType *A : Aliases) {
    auto *S = dyn_cast_or_null<DTransStructType>(pointeeOf(A));
    Type *LT = S ? S->getLLVMType() : nullptr;
    if (!LT || !LT->isSized() || uint64_t(Offset) >= DL.getTypeAllocSize(LT).getFixedValue())
      continue;
    DTransStructType *Found = nullptr;
    DTransType *FoundTy = nullptr;
    uint64_t Field = 0;
    if (!findFieldAtOffset(S, uint64_t(Offset), Found, FoundTy, Field)) {
      Info->setUnhandled();
      continue;
    }
    Info->addTypeAlias(Declared, pointerTo(FoundTy));
    Info->addElementPointee(Declared, Found, Field);
    Impl.FlattenedGEPs.try_emplace(&GEP, FlattenedGEPElement{Found, Field, Size});
    Matched = true;
  }
  return Matched;
}

unsigned PtrTypeAnalyzerInstVisitor::analyzePotentialByteFlattenedGEPAccess(GEPOperator &GEP,
                                                                            ValueTypeInfo *Src,
                                                                            ValueTypeInfo *Info) {
  DTransType *AggregatePtr = nullptr;
  DTransType *ElementZeroView = nullptr;
  bool StructSeen = false;
  for (DTransType *A : Src->getTypeAliases(Declared)) {
    DTransType *P = pointeeOf(A);
    if (isAggregate(P)) {
      if (AggregatePtr)
        return 0;
      AggregatePtr = A;
      DTransType *Inner = P;
      while (auto *Sequential = dyn_cast<DTransSequentialType>(Inner))
        Inner = Sequential->getElementType();
      if (Inner->isStructTy())
        StructSeen = true;
    } else if (P && P->isPointerTy()) {
      if (ElementZeroView)
        return 0;
      ElementZeroView = A;
    }
  }
  if (!AggregatePtr)
    return 0;
  if (ElementZeroView && !Impl.isElementZeroAccess(AggregatePtr, ElementZeroView))
    return 0;

  SmallVector<int64_t, 2> Offsets;
  APInt Offset(DL.getIndexSizeInBits(GEP.getPointerAddressSpace()), 0);
  if (GEP.accumulateConstantOffset(DL, Offset)) {
    if (Offset.getSignificantBits() <= 64)
      Offsets.push_back(Offset.getSExtValue());
  } else if (auto *Select = dyn_cast<SelectInst>(GEP.getOperand(1))) {
    int64_t A = 0, B = 0;
    if (constantIndex(Select->getTrueValue(), A) && constantIndex(Select->getFalseValue(), B))
      Offsets.append({A, B});
  }
  auto Unresolved = [&]() -> unsigned {
    if (!StructSeen)
      return 0;
    Info->setUnresolvedByteFlattenedGEP();
    return 1;
  };
  if (Offsets.empty() || any_of(Offsets, [](int64_t O) { return O < 0; }))
    return Unresolved();

  DTransArrayType *CharArray = nullptr;
  if (Impl.isPtrToCharArray(*Src, &CharArray)) {
    for (int64_t O : Offsets)
      Info->addElementPointee(Usage, CharArray, uint64_t(O));
    return 2;
  }

  ValueTypeInfo Temporary(&Impl.getRecordArena());
  SmallVector<std::pair<DTransType *, uint64_t>, 4> Path;
  SmallVector<DTransType *, 4> Aliases(Src->getTypeAliases(Usage).begin(),
                                       Src->getTypeAliases(Usage).end());
  for (DTransType *A : Aliases) {
    DTransType *P = pointeeOf(A);
    if (!isAggregate(P))
      continue;
    for (int64_t O : Offsets)
      if (!analyzePossibleOffsetAggregateAccess(GEP, P, uint64_t(O), &Temporary, Path)) {
        Info->setUnresolvedByteFlattenedGEP();
        return 1;
      }
  }
  propagate(&Temporary, Info, true, true, DRT_Same);
  for (const auto &Entry : Path)
    Impl.ByteFlattenedGEPs.try_emplace(&GEP, Entry);
  return 2;
}

bool PtrTypeAnalyzerInstVisitor::analyzePossibleOffsetAggregateAccess(
    GEPOperator &GEP, DTransType *Agg, uint64_t Offset, ValueTypeInfo *Target,
    SmallVectorImpl<std::pair<DTransType *, uint64_t>> &Path) {
  while (true) {
    Type *LT = Agg->getLLVMType();
    if (!LT || !LT->isSized() || !(LT->isStructTy() || LT->isArrayTy()))
      return false;
    if (auto *Struct = dyn_cast<DTransStructType>(Agg)) {
      auto *ST = cast<StructType>(LT);
      if (ST->getNumElements() != Struct->getNumFields())
        return false;
      const StructLayout *Layout = DL.getStructLayout(ST);
      if (Offset >= Layout->getSizeInBytes())
        return false;
      const unsigned Index = Layout->getElementContainingOffset(Offset);
      DTransType *Field = Struct->getFieldType(Index);
      if (!Field)
        return false;
      const uint64_t Start = Layout->getElementOffset(Index);
      if (Offset == Start) {
        Path.push_back({Struct, Index});
        Target->addElementPointee(Declared, Struct, Index);
        Target->addTypeAlias(Declared, pointerTo(Field));
        return true;
      }
      if (isAggregate(Field)) {
        Agg = Field;
        Offset -= Start;
        continue;
      }
      RuleReadValue = true;
      if (!dtrans::valueOnlyUsedForMemset(&GEP))
        return false;
      Target->addElementPointeeByOffset(Declared, Struct, Offset);
      return true;
    }
    auto *Array = cast<DTransArrayType>(Agg);
    Type *ElementLT = Array->getElementType()->getLLVMType();
    if (!ElementLT || !ElementLT->isSized())
      return false;
    const uint64_t Size = DL.getTypeAllocSize(ElementLT).getKnownMinValue();
    if (Size == 0)
      return false;
    if (Offset % Size) {
      Agg = Array->getElementType();
      Offset %= Size;
      continue;
    }
    Path.push_back({Array, Offset / Size});
    Target->addElementPointee(Declared, Array, Offset / Size);
    Target->addTypeAlias(Declared, pointerTo(Array->getElementType()));
    return true;
  }
}

void PtrTypeAnalyzerInstVisitor::analyzeGEPAsBitcastEquivalent(GEPOperator &GEP,
                                                               ValueTypeInfo *Info) {
  const unsigned NumIndices = GEP.getNumIndices();
  if (NumIndices == 1)
    return;
  if (NumIndices >= 2)
    for (unsigned I = 2; I <= NumIndices; ++I) {
      int64_t Index = 0;
      if (constantIndex(GEP.getOperand(I), Index) && Index != 0)
        return;
    }
  if (!Info->getTypeAliases(Declared).count(Impl.DTransI8Ptr))
    return;
  ValueTypeInfo *PR = Impl.getValueTypeInfo(&GEP, 0);
  if (!PR)
    return;
  SmallVector<DTransType *, 4> Aliases(PR->getTypeAliases(Declared).begin(),
                                       PR->getTypeAliases(Declared).end());
  for (DTransType *A : Aliases)
    Info->addTypeAlias(Declared, A);
  if (!PR->isCompletelyAnalyzed() && Info->getAnalysisState() != ValueTypeInfo::CompletelyAnalyzed)
    Info->setAnalysisState(ValueTypeInfo::PartiallyAnalyzed);
}

//===----------------------------------------------------------------------===//
// Inference from uses
//===----------------------------------------------------------------------===//

// These rules read records and write only the inferred sets: a record's
// types are read in place.

void PtrTypeAnalyzerInstVisitor::inferLoadInst(Value *X, LoadInst &L) {
  if (DTransPointerType *SimplePointer = simplePointerType(L.getType())) {
    addInferredType(L.getPointerOperand(), SimplePointer);
    return;
  }
  if (L.getPointerOperand() != X || isSelfLoadStore(L))
    return;
  propagateInferenceSet(&L, X, DRT_AddressOf);
}

void PtrTypeAnalyzerInstVisitor::inferStoreInst(Value *X, StoreInst &S) {
  Value *V = S.getValueOperand();
  Value *P = S.getPointerOperand();
  if (const auto [Simple, SimplePointer] = simpleTypes(V->getType()); Simple) {
    addInferredType(V, Simple);
    addInferredType(P, SimplePointer);
    return;
  }
  if (isSelfLoadStore(S))
    return;
  if (X == V) {
    if (ValueTypeInfo *PR = readOperandForInference(S, 1, X)) {
      const ValueTypeInfo::TypeAliasSet &Aliases = PR->getTypeAliases(Usage);
      for (DTransType *A : Aliases) {
        DTransType *T = pointeeOf(A);
        if (!T)
          continue;
        if (isAggregate(T))
          if (auto EZ = PtrTypeAnalyzer::getElementZeroType(T); EZ && EZ->second->isPointerTy())
            T = EZ->second;
        if (T->isPointerTy()) {
          addInferredType(V, T);
          addInferredType(P, A);
        }
      }
    }
  }
  if (X == P) {
    if (!isa<ConstantData>(V)) {
      if (ValueTypeInfo *VR = readForInference(Impl.getValueTypeInfo(V), X, V)) {
        const ValueTypeInfo::TypeAliasSet &Aliases = VR->getTypeAliases(Usage);
        for (DTransType *T : Aliases) {
          addInferredType(V, T);
          addInferredType(P, pointerTo(T));
        }
      }
    } else if (ValueTypeInfo *PR = readForInference(Impl.getValueTypeInfo(P), X, P)) {
      const ValueTypeInfo::TypeAliasSet &Aliases = PR->getTypeAliases(Usage);
      for (DTransType *T : Aliases)
        addInferredType(X, T);
    }
  }
}

void PtrTypeAnalyzerInstVisitor::inferGetElementPtr(Value *X, GEPOperator &GEP) {
  if (GEP.getPointerOperand() != X)
    return;
  if (DTransPointerType *SimplePointer = simplePointerType(GEP.getSourceElementType())) {
    addInferredType(X, SimplePointer);
    return;
  }
  if (GEP.getNumIndices() == 1)
    propagateInferenceSet(&GEP, X, DRT_Same);
}

void PtrTypeAnalyzerInstVisitor::inferRetInst(Value *X, ReturnInst &R) {
  auto [Known, Ty] = getFunctionReturnType(*R.getFunction());
  if (Known && Ty)
    addInferredType(X, Ty);
}

void PtrTypeAnalyzerInstVisitor::inferCall(Value *X, CallBase &Call) {
  if (Call.getCalledOperand() == X) {
    DTransType *FT = nullptr;
    if (Function *Callee = calledFunction(Call))
      FT = Reader.getDTransTypeFromMD(Callee);
    else
      FT = callTypeFromMD(Call);
    if (FT)
      addInferredType(X, pointerTo(FT));
    return;
  }
  std::optional<CallTarget> Target;
  for (unsigned N = 0, E = Call.arg_size(); N != E; ++N) {
    if (Call.getArgOperand(N) != X)
      continue;
    if (!Target)
      Target.emplace(calledFunction(Call));
    auto [Known, Ty] = getArgumentType(Call, N, *Target);
    if (Known) {
      if (Ty)
        addInferredType(X, Ty);
      continue;
    }
    if (ValueTypeInfo *R = Impl.getValueTypeInfo(&Call, N)) {
      const ValueTypeInfo::TypeAliasSet &Aliases = R->getTypeAliases(Usage);
      for (DTransType *T : Aliases)
        if (T->isPointerTy())
          addInferredType(X, T);
    }
  }
}

void PtrTypeAnalyzerInstVisitor::inferICmpInst(Value *X, ICmpInst &C) {
  Value *Other = C.getOperand(0) == X ? C.getOperand(1) : C.getOperand(0);
  if (Other == X || isa<ConstantData>(Other))
    return;
  if (ValueTypeInfo *R = readForInference(Impl.getValueTypeInfo(Other), X, Other)) {
    const ValueTypeInfo::TypeAliasSet &Aliases = R->getTypeAliases(Usage);
    for (DTransType *T : Aliases)
      addInferredType(X, T);
  }
}

void PtrTypeAnalyzerInstVisitor::inferPtrToIntInst(Value *X, PtrToIntOperator &P2I) {
  for (User *U : P2I.users()) {
    auto *S = dyn_cast<StoreInst>(U);
    if (!S || S->getValueOperand() != &P2I)
      continue;
    ValueTypeInfo *R = Impl.getValueTypeInfo(S, 1);
    if (!R)
      continue;
    const ValueTypeInfo::TypeAliasSet &Aliases = R->getTypeAliases(Usage);
    for (DTransType *A : Aliases) {
      DTransType *T = pointeeOf(A);
      if (!T)
        continue;
      if (T->isPointerTy())
        addInferredType(&P2I, T);
      else if (auto EZ = isAggregate(T) ? PtrTypeAnalyzer::getElementZeroType(T) : std::nullopt;
               EZ && EZ->second->isPointerTy())
        addInferredType(&P2I, EZ->second);
    }
  }
  if (ValueTypeInfo *R = readOperandForInference(P2I, 0, X)) {
    const ValueTypeInfo::TypeAliasSet &Aliases = R->getTypeAliases(Usage);
    for (DTransType *T : Aliases)
      if (T->isPointerTy())
        addInferredType(&P2I, T);
  }
  propagateInferenceSet(&P2I, X, DRT_Same);
}

bool PtrTypeAnalyzerInstVisitor::isSelfLoadStore(Instruction &I) {
  Value *W = nullptr;
  Value *P = nullptr;
  if (auto *S = dyn_cast<StoreInst>(&I)) {
    W = S->getValueOperand();
    P = S->getPointerOperand();
  } else if (auto *L = dyn_cast<LoadInst>(&I)) {
    W = L;
    P = L->getPointerOperand();
  } else {
    return false;
  }
  // Only phis and selects lead further: any other address is the walk's
  // only value.
  if (!isa<PHINode>(P) && !isa<SelectInst>(P))
    return P == W;
  return reachesItself(I, W, P);
}

bool PtrTypeAnalyzerInstVisitor::reachesItself(Instruction &I, Value *W, Value *P) {
  auto [It, New] = SelfLoadStoreCache.try_emplace(&I, false);
  if (!New)
    return It->second;
  SmallVector<Value *, 8> Work{P};
  SmallPtrSet<Value *, 8> Seen{P};
  bool Self = false;
  while (!Work.empty() && !Self) {
    Value *V = Work.pop_back_val();
    if (V == W) {
      Self = true;
      break;
    }
    SmallVector<Value *, 4> Next;
    if (auto *Phi = dyn_cast<PHINode>(V))
      Next.append(Phi->op_begin(), Phi->op_end());
    else if (auto *Select = dyn_cast<SelectInst>(V))
      Next.append({Select->getTrueValue(), Select->getFalseValue()});
    for (Value *N : Next)
      if (Seen.insert(N).second)
        Work.push_back(N);
  }
  // The walk reads no table: the slot still holds.
  It->second = Self;
  return Self;
}

void PtrTypeAnalyzerInstVisitor::checkForElementZeroAccessOfAggregates(Instruction &I,
                                                                       Type *AccessTy,
                                                                       ValueTypeInfo *Info,
                                                                       VAT Kind) {
  // Only the element-zero table changes here, never a record's sets.
  for (DTransType *A : Info->getTypeAliases(Kind)) {
    DTransType *P = pointeeOf(A);
    if (!isAggregate(P) || P->getNumContainedElements() == 0)
      continue;
    DTransType *Cur = P;
    uint32_t Depth = 0;
    while (true) {
      DTransType *E = elementZeroOf(Cur);
      if (!E)
        break;
      ++Depth;
      if (isAggregate(E)) {
        Cur = E;
        continue;
      }
      if (AccessTy->isPointerTy() || AccessTy == Impl.IntPtrTy || E->getLLVMType() == AccessTy)
        Impl.addElementZeroPointer(&I, P, Depth);
      break;
    }
  }
}

} // namespace

void llvm::dtransOP::runPtrTypeAnalyzerVisitor(PtrTypeAnalyzerImpl &Impl, Module &M) {
  // The tables are sized for the values that can get a record of their
  // own. For the instructions among them the metadata reader's walk
  // counted those with a result and the calls, a close bound (a table
  // sized for every instruction, stores and branches too, would be about
  // twice as large, and each lookup would miss the cache more often);
  // without that count the tables grow as records are made.
  size_t Values = M.global_size();
  for (Function &F : M)
    Values += 1 + F.arg_size();
  Values += Impl.Reader.getInstructionValueCount(M);
  Impl.reserveRecords(Values);
  Impl.Library.initialize(M);
  DTransAllocCollector Collector(Impl.Reader, Impl.GetTLI);
  Collector.populateAllocDeallocTable(M);
  PtrTypeAnalyzerInstVisitor Visitor(Impl, Collector);
  Visitor.reserveTables(Values);
  Visitor.visitModule(M);
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    Visitor.visitFunction(F);
    Impl.beginWalkOrder(F);
    for (BasicBlock &B : F)
      for (Instruction &I : B) {
        // The next instruction, and the operands laid out before it, are
        // fetched while this one's rules run: the walk is the first to
        // read them since the metadata reader's walk, and a visit takes
        // longer than the fetch.
        if (const Instruction *Next = I.getNextNode()) {
          __builtin_prefetch(Next);
          __builtin_prefetch(reinterpret_cast<const char *>(Next) - 64);
        }
        Impl.noteWalked(I, Visitor.visitInstruction(I));
      }
  }
  Impl.finishWalkOrder();
}
