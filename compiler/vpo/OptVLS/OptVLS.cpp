//===- OptVLS.cpp - Grouping of neighbouring strided accesses -------------===//

#include "OptVLS.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>
#include <atomic>

using namespace llvm;

namespace OptVLS {

namespace {

// Process-wide numbering; builds on several threads may interleave, so the
// numbers are unique per thread at best and never serve as keys.
std::atomic<int32_t> NextMemrefId{1};
// Source of instruction ids, starting at 1. OVLSConverter keys its values by these ids, so two
// instructions of one sequence must not share a number.
std::atomic<uint64_t> NextInstructionId{1};

using Wide = __int128;

/// |Value| without overflow (|INT64_MIN| = 2^63).
uint64_t magnitude(int64_t Value) {
  return Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
}

// From's address minus To's. An unknown distance reads as 0, so callers can't tell it from equal
// addresses.
int64_t distanceOrZero(const OVLSMemref &From, const OVLSMemref &To) {
  return From.getConstDistanceFrom(To).value_or(0);
}

// A candidate access with its byte distance from the set's first entry, which itself stands at 0.
// Sets hold one access kind, type and masking, and are later cut into groups by formGroups.
struct SetEntry {
  OVLSMemref *Mrf;
  int64_t Distance;
};
using AdjacentSet = OVLSVector<SetEntry>;

// Decides whether Mrf can join Set, writing Distance only on success. Kind, masking and type must
// match the leader's, and the distance to the leader must be constant, since all later arithmetic
// is relative to it.
bool setAccepts(const AdjacentSet &Set, const OVLSMemref &Mrf, bool StoreMode, int64_t &Distance) {
  const OVLSMemref &Leader = *Set.front().Mrf;
  if (Mrf.getAccessKind() != Leader.getAccessKind() || Mrf.isMasked() != Leader.isMasked() ||
      Mrf.getType() != Leader.getType())
    return false;
  std::optional<int64_t> D = Mrf.getConstDistanceFrom(Leader);
  if (!D)
    return false;
  std::optional<int64_t> Stride = Leader.getConstStride();
  // For stores, masked accesses and negative strides, members must lie less than one stride apart.
  // With stride 16, an access 16 bytes away touches in one lane what another member touches in the
  // next lane, so it is refused. A constant stride of 0 refuses all company. Unmasked loads with a
  // non-negative stride skip this test.
  if (Stride && (isStoreKind(Leader.getAccessKind()) || Leader.isMasked() || *Stride < 0)) {
    uint64_t Limit = magnitude(*Stride);
    for (const SetEntry &Member : Set) {
      std::optional<int64_t> FromMember = Mrf.getConstDistanceFrom(*Member.Mrf);
      if (FromMember && magnitude(*FromMember) >= Limit)
        return false;
    }
  }
  // Two stores of one set must not share bytes, because the wide store can keep one value per
  // byte. With 4-byte elements, a distance of 2 is refused and 4 is accepted. The subtraction is
  // widened since two 64-bit distances can differ by more than 64 bits hold.
  if (StoreMode) {
    Wide ByteSize = Leader.getType().getElementByteSize();
    for (const SetEntry &Member : Set) {
      Wide Apart = Wide(*D) - Member.Distance;
      if ((Apart < 0 ? -Apart : Apart) < ByteSize)
        return false;
    }
  }
  Distance = *D;
  return true;
}

// First fit: the access goes to the earliest set that accepts it, otherwise it starts a new set as
// leader. The visiting order therefore decides both the sets and their leaders.
void splitMrfsStep(OVLSMemref *Mrf, std::vector<AdjacentSet> &Sets, bool StoreMode) {
  for (AdjacentSet &Set : Sets) {
    int64_t Distance = 0;
    if (setAccepts(Set, *Mrf, StoreMode, Distance)) {
      Set.push_back({Mrf, Distance});
      return;
    }
  }
  Sets.emplace_back();
  Sets.back().push_back({Mrf, 0});
}

// Sorts by increasing address before publishing the group, as computeByteAccessMask and the
// generators take the front member as the lowest address. The stable sort keeps accesses at equal
// addresses in set order.
void closeGroup(OVLSGroup *Group, OVLSVector<OVLSGroup *> &Grps) {
  std::stable_sort(Group->members().begin(), Group->members().end(),
                   [](const OVLSMemref *A, const OVLSMemref *B) {
                     return distanceOrZero(*B, *A) > 0;
                   });
  Grps.push_back(Group);
}

// Cuts a set greedily into groups, walking it in set order. A group's insert point is the access
// that opened it, and Low and High track the smallest and largest member distance, still measured
// from the set's leader. An access that can't join closes the current group for good; later
// accesses are tried against the new group alone.
void formGroups(const AdjacentSet &Set, OVLSVector<OVLSGroup *> &Grps, uint32_t VectorLength,
                OVLSMap<OVLSMemref *, OVLSGroup *> *Map) {
  OVLSMemref *Leader = Set.front().Mrf;
  auto Open = [&](OVLSMemref *InsertPoint) {
    return InsertPoint->getContext().create<OVLSGroup>(InsertPoint->getContext(), InsertPoint,
                                                       VectorLength, InsertPoint->getAccessKind());
  };
  OVLSGroup *Group = Open(Leader);
  Wide Low = 0, High = 0;
  for (const SetEntry &Entry : Set) {
    OVLSMemref &M = *Entry.Mrf;
    Wide D = Entry.Distance;
    Wide B = M.getType().getElementByteSize();
    const OVLSMemref &InsertPoint = *Group->getInsertPoint();
    // Loads are gathered at an insert point that dominates them, stores at one that post-dominates
    // them. The two size tests keep the whole span within VectorLength: with length 16, 4-byte
    // elements, Low 0 and High 8, distance 12 joins (12 - 0 + 4 = 16) while 16 would need 20 bytes
    // and opens a new group. Distance -4 also joins, as 8 + 4 + 4 = 16.
    bool Joins = M.canMoveTo(InsertPoint) &&
                 (isLoadKind(M.getAccessKind()) ? InsertPoint.dominates(M)
                                                : InsertPoint.postDominates(M)) &&
                 High - D + B <= Wide(VectorLength) && D - Low + B <= Wide(VectorLength);
    // An empty group takes its first access even when the tests fail, so an element wider than
    // VectorLength still ends up in a group of its own.
    if (!Joins && !Group->members().empty()) {
      closeGroup(Group, Grps);
      Group = Open(&M);
      Low = High = D;
    }
    Group->members().push_back(&M);
    Low = std::min(Low, D);
    High = std::max(High, D);
    if (Map)
      Map->insert({&M, Group});
  }
  closeGroup(Group, Grps);
}

} // namespace

// The bump allocator releases memory without running destructors, so they are called here by hand
// while the memory is still alive. Objects such as groups and loads own vectors or APInts that may
// hold heap memory.
OVLSContext::~OVLSContext() {
  for (OVLSStorage *Object : Objects)
    Object->~OVLSStorage();
}

OVLSMemref::OVLSMemref(OVLSContext &Context, OVLSMemrefKind Kind, OVLSType Type,
                       OVLSAccessKind AccessKind)
    : Context(Context), Kind(Kind), Id(NextMemrefId.fetch_add(1, std::memory_order_relaxed)),
      Type(Type), AccessKind(AccessKind) {}

std::optional<int64_t> OVLSGroup::getConstStride() const {
  if (Members.empty())
    return std::nullopt;
  return Members.front()->getConstStride();
}

// The width runs from the first member's start to the last member's end, so members must already
// be sorted. Four 4-byte members at 0, 4, 8 and 12 give 16 set bits; two at 0 and 8 give 12 bits
// with bits 4 to 7 clear.
APInt OVLSGroup::computeByteAccessMask() const {
  if (Members.empty())
    return APInt(0u, uint64_t(0));
  const OVLSMemref &First = *Members.front();
  const OVLSMemref &Last = *Members.back();
  Wide Width = Wide(distanceOrZero(Last, First)) + Last.getType().getElementByteSize();
  // Checked before the APInt is built, so a huge distance never sizes an allocation. Callers read
  // a zero-width mask as failure.
  if (Width <= 0 || Width > MaxByteAccessMaskBits)
    return APInt(0u, uint64_t(0));
  APInt Mask(unsigned(Width), 0);
  for (const OVLSMemref *Member : Members) {
    uint32_t Bytes = Member->getType().getElementByteSize();
    if (Bytes == 0)
      continue;
    Wide From = distanceOrZero(*Member, First);
    if (From < 0 || From + Bytes > Width)
      return APInt(0u, uint64_t(0));
    Mask.setBits(unsigned(From), unsigned(From + Bytes));
  }
  return Mask;
}

OVLSUndef *OVLSUndef::create(OVLSContext &Context, OVLSType Type) {
  return Context.create<OVLSUndef>(Context, Type);
}

OVLSAddress *OVLSAddress::create(const OVLSMemref &Base, int64_t Offset) {
  return Base.getContext().create<OVLSAddress>(Base, Offset);
}

OVLSInstruction::OVLSInstruction(OVLSContext &Context, OperationCode Code, OVLSType Type)
    : OVLSOperand(Context, OK_Instruction, Type), Code(Code),
      Id(NextInstructionId.fetch_add(1, std::memory_order_relaxed)) {}

OVLSLoad *OVLSLoad::create(OVLSType Type, OVLSAddress &Address, const APInt &ElementMask) {
  return Address.getContext().create<OVLSLoad>(Type, Address, ElementMask);
}

// The address operand is retyped along with the load, so an OVLSAddress shared by several
// instructions changes for all of them.
void OVLSLoad::setTypeAndMask(OVLSType Type, const APInt &Mask) {
  setType(Type);
  Address.setType(Type);
  ElementMask = Mask;
}

OVLSStore *OVLSStore::create(OVLSOperand &Value, OVLSAddress &Address, const APInt &ElementMask) {
  return Value.getContext().create<OVLSStore>(Value, Address, ElementMask);
}

// Retypes the store and its address; the stored operand keeps its own type.
void OVLSStore::setTypeAndMask(OVLSType Type, const APInt &Mask) {
  setType(Type);
  Address.setType(Type);
  ElementMask = Mask;
}

// MaskData must hold as many entries as MaskType has elements. They are copied into the arena, so
// the caller's array may be temporary.
OVLSShuffle *OVLSShuffle::create(OVLSOperand &First, OVLSOperand &Second, OVLSType MaskType,
                                 const int32_t *MaskData) {
  OVLSContext &Context = First.getContext();
  OVLSConstant *Mask = Context.create<OVLSConstant>(
      Context, MaskType, ArrayRef<int32_t>(MaskData, MaskType.getNumElements()));
  return Context.create<OVLSShuffle>(First, Second, *Mask);
}

// Appends to Lanes without clearing it, so callers pass an empty vector to get the bare mask.
void OVLSShuffle::getShuffleMask(SmallVectorImpl<int> &Lanes) const {
  for (int32_t Lane : Mask.getLanes())
    Lanes.push_back(Lane);
}

void OptVLSInterface::getGroups(const OVLSVector<OVLSMemref *> &Mrfs,
                                OVLSVector<OVLSGroup *> &Grps, uint32_t VectorLength,
                                OVLSMap<OVLSMemref *, OVLSGroup *> *MemrefToGroupMap) {
  if (Mrfs.empty())
    return;
  std::vector<AdjacentSet> Sets;
  // Loads are visited in program order, so a set's leader is its earliest load, the natural place
  // to which the others are hoisted.
  for (OVLSMemref *Mrf : Mrfs)
    if (isLoadKind(Mrf->getAccessKind()))
      splitMrfsStep(Mrf, Sets, /*StoreMode=*/false);
  size_t LoadSets = Sets.size();
  std::vector<AdjacentSet> StoreSets;
  // Stores are visited backwards, making the latest store the leader, since the others must sink
  // to it. Accesses of neither kind get no group and no map entry.
  for (auto It = Mrfs.rbegin(); It != Mrfs.rend(); ++It)
    if (isStoreKind((*It)->getAccessKind()))
      splitMrfsStep(*It, StoreSets, /*StoreMode=*/true);
  (void)LoadSets;
  for (const AdjacentSet &Set : Sets)
    formGroups(Set, Grps, VectorLength, MemrefToGroupMap);
  for (const AdjacentSet &Set : StoreSets)
    formGroups(Set, Grps, VectorLength, MemrefToGroupMap);
}

//===----------------------------------------------------------------------===//
// Sequences
//===----------------------------------------------------------------------===//

namespace {

OVLSShuffle *shuffle(OVLSOperand &First, OVLSOperand &Second, std::initializer_list<int32_t> Mask) {
  return OVLSShuffle::create(First, Second, OVLSType(32, uint32_t(Mask.size())), Mask.begin());
}

} // namespace

void OptVLSInterface::genSeqLoadStride16Packed8xi32(const OVLSGroup &Group,
                                                    OVLSVector<OVLSInstruction *> &Insts,
                                                    OVLSMap<OVLSMemref *, OVLSInstruction *> *Map) {
  const OVLSMemref &First = *Group.getFirstMember();
  OVLSInstruction *L[8];
  for (int I = 0; I < 8; ++I)
    L[I] = OVLSLoad::create(OVLSType(32, 4), *OVLSAddress::create(First, 16 * I), APInt(4, 0xF));
  OVLSInstruction *C[4];
  for (int I = 0; I < 4; ++I)
    C[I] = shuffle(*L[I], *L[I + 4], {0, 1, 2, 3, 4, 5, 6, 7});
  OVLSInstruction *P = shuffle(*C[0], *C[1], {0, 1, 9, 8, 4, 5, 13, 12});
  OVLSInstruction *Q = shuffle(*C[3], *C[2], {1, 0, 8, 9, 5, 4, 12, 13});
  OVLSInstruction *R0 = shuffle(*P, *Q, {0, 3, 10, 9, 4, 7, 14, 13});
  OVLSInstruction *R1 = shuffle(*P, *Q, {1, 2, 11, 8, 5, 6, 15, 12});
  OVLSInstruction *P2 = shuffle(*C[0], *C[1], {2, 3, 11, 10, 6, 7, 15, 14});
  OVLSInstruction *Q2 = shuffle(*C[3], *C[2], {3, 2, 10, 11, 7, 6, 14, 15});
  OVLSInstruction *R2 = shuffle(*P2, *Q2, {0, 3, 10, 9, 4, 7, 14, 13});
  OVLSInstruction *R3 = shuffle(*P2, *Q2, {1, 2, 11, 8, 5, 6, 15, 12});
  // Appended with operands ahead of their users, the order the converter relies on.
  Insts.append(std::begin(L), std::end(L));
  Insts.append(std::begin(C), std::end(C));
  Insts.append({P, Q, R0, R1, P2, Q2, R2, R3});
  if (!Map)
    return;
  OVLSInstruction *R[4] = {R0, R1, R2, R3};
  // The distance in elements selects the result: a member 8 bytes from the first gets R[2]. Loads
  // from the same address share one result.
  for (OVLSMemref *Member : Group.getMembers())
    Map->insert({Member, R[distanceOrZero(*Member, First) / 4]});
}

// Transposes eight lanes of eight 16-bit members in three rounds of interleaving, after which D[K]
// holds the member 2 * K bytes from the first.
void OptVLSInterface::genSeqLoadStride16Packed8xi16(const OVLSGroup &Group,
                                                    OVLSVector<OVLSInstruction *> &Insts,
                                                    OVLSMap<OVLSMemref *, OVLSInstruction *> *Map) {
  const OVLSMemref &First = *Group.getFirstMember();
  OVLSInstruction *L[8], *A[8], *B[8], *D[8];
  for (int I = 0; I < 8; ++I)
    L[I] = OVLSLoad::create(OVLSType(16, 8), *OVLSAddress::create(First, 16 * I), APInt(8, 0xFF));
  // Pairs neighbouring lanes: A[0] holds members 0 to 3 of lanes 0 and 1, A[1] members 4 to 7 of
  // the same lanes.
  for (int I = 0; I < 4; ++I) {
    A[2 * I] = shuffle(*L[2 * I], *L[2 * I + 1], {0, 8, 1, 9, 2, 10, 3, 11});
    A[2 * I + 1] = shuffle(*L[2 * I], *L[2 * I + 1], {4, 12, 5, 13, 6, 14, 7, 15});
  }
  // Joins lane pairs covering the same members. B[0] takes A[0] and A[2], giving members 0 and 1
  // for lanes 0 to 3; B[2] holds those members for lanes 4 to 7.
  static constexpr int Pairs[4][2] = {{0, 2}, {4, 6}, {1, 3}, {5, 7}};
  for (int I = 0; I < 4; ++I) {
    B[2 * I] = shuffle(*A[Pairs[I][0]], *A[Pairs[I][1]], {0, 1, 8, 9, 2, 3, 10, 11});
    B[2 * I + 1] = shuffle(*A[Pairs[I][0]], *A[Pairs[I][1]], {4, 5, 12, 13, 6, 7, 14, 15});
  }
  // Joins the lower and upper four lanes. B[0] and B[2] yield D[0] and D[1], the complete members
  // 0 and 1.
  static constexpr int Halves[4][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}};
  for (int I = 0; I < 4; ++I) {
    D[2 * I] = shuffle(*B[Halves[I][0]], *B[Halves[I][1]], {0, 1, 2, 3, 8, 9, 10, 11});
    D[2 * I + 1] = shuffle(*B[Halves[I][0]], *B[Halves[I][1]], {4, 5, 6, 7, 12, 13, 14, 15});
  }
  Insts.append(std::begin(L), std::end(L));
  Insts.append(std::begin(A), std::end(A));
  Insts.append(std::begin(B), std::end(B));
  Insts.append(std::begin(D), std::end(D));
  if (!Map)
    return;
  for (OVLSMemref *Member : Group.getMembers())
    Map->insert({Member, D[distanceOrZero(*Member, First) / 2]});
}

// The inverse transpose for stores. It needs exactly four members, sorted by address, as it
// indexes them directly.
void OptVLSInterface::genSeqStoreStride16Packed8xi32(const OVLSGroup &Group,
                                                     OVLSVector<OVLSInstruction *> &Insts) {
  const OVLSMemref &First = *Group.getFirstMember();
  OVLSOperand *V[4];
  // As shuffle operands these addresses mean the members' values, and the offset 4 * J tells the
  // converter to take slice J of the interleaving shuffle's inputs.
  for (int J = 0; J < 4; ++J)
    V[J] = OVLSAddress::create(*Group.getMembers()[J], 4 * J);
  // F0 pairs a and b for lanes 0, 1, 4 and 5, and F1 does so for c and d. F2 then holds a0 b0 c0
  // d0 a4 b4 c4 d4, that is lanes 0 and 4; F3 holds lanes 1 and 5, Y2 lanes 2 and 6, Y3 lanes 3
  // and 7.
  OVLSInstruction *F0 = shuffle(*V[0], *V[1], {0, 8, 1, 9, 4, 12, 5, 13});
  OVLSInstruction *F1 = shuffle(*V[2], *V[3], {0, 8, 1, 9, 4, 12, 5, 13});
  OVLSInstruction *F2 = shuffle(*F0, *F1, {0, 1, 8, 9, 4, 5, 12, 13});
  OVLSInstruction *F3 = shuffle(*F0, *F1, {2, 3, 10, 11, 6, 7, 14, 15});
  OVLSInstruction *Y0 = shuffle(*V[0], *V[1], {2, 10, 3, 11, 6, 14, 7, 15});
  OVLSInstruction *Y1 = shuffle(*V[2], *V[3], {2, 10, 3, 11, 6, 14, 7, 15});
  OVLSInstruction *Y2 = shuffle(*Y0, *Y1, {0, 1, 8, 9, 4, 5, 12, 13});
  OVLSInstruction *Y3 = shuffle(*Y0, *Y1, {2, 3, 10, 11, 6, 7, 14, 15});
  OVLSInstruction *Sources[4] = {F2, F3, Y2, Y3};
  OVLSInstruction *W[8];
  // W[K] is the 16-byte record of lane K. K = 5 takes the upper half of Sources[1], which is F3,
  // and is stored at offset 80.
  for (int K = 0; K < 8; ++K) {
    OVLSInstruction &Source = *Sources[K % 4];
    if (K < 4)
      W[K] = shuffle(Source, Source, {0, 1, 2, 3});
    else
      W[K] = shuffle(Source, Source, {4, 5, 6, 7});
  }
  Insts.append({F0, F1, F2, F3, Y0, Y1, Y2, Y3});
  Insts.append(std::begin(W), std::end(W));
  for (int K = 0; K < 8; ++K)
    Insts.push_back(OVLSStore::create(*W[K], *OVLSAddress::create(First, 16 * K), APInt(4, 0xF)));
}

bool OptVLSInterface::getSequencePredefined(const OVLSGroup &Group,
                                            OVLSVector<OVLSInstruction *> &Insts,
                                            OVLSMap<OVLSMemref *, OVLSInstruction *> *Map) {
  const OVLSMemref *First = Group.getFirstMember();
  if (!First || Group.getConstStride() != std::optional<int64_t>(16))
    return false;
  // The members must fill all 16 bytes of the stride, because the fixed sequences access the whole
  // block without gaps.
  APInt Mask = Group.computeByteAccessMask();
  if (Mask.getBitWidth() != 16 || !Mask.isAllOnes())
    return false;
  // The generators pick each member's values by its distance in elements.
  for (const OVLSMemref *Member : Group.getMembers()) {
    uint32_t Bytes = Member->getType().getElementByteSize();
    // A 4-byte load at distance 2 can sit in a full mask, yet dividing by the element size would
    // give it the wrong result vector, so the group is refused.
    if (Bytes == 0 || distanceOrZero(*Member, *First) % Bytes != 0)
      return false;
  }
  OVLSType Type = First->getType();
  OVLSAccessKind Kind = First->getAccessKind();
  if (Type == OVLSType(32, 8) && Kind == OVLSAK_StridedLoad) {
    genSeqLoadStride16Packed8xi32(Group, Insts, Map);
    return true;
  }
  if (Type == OVLSType(16, 8) && Kind == OVLSAK_StridedLoad) {
    genSeqLoadStride16Packed8xi16(Group, Insts, Map);
    return true;
  }
  // Stores never overlap within a group, so a full mask means four members.
  if (Type == OVLSType(32, 8) && Kind == OVLSAK_StridedStore && Group.size() == 4) {
    genSeqStoreStride16Packed8xi32(Group, Insts);
    return true;
  }
  return false;
}

// Runs the cheap refusals first, then the fixed patterns, then synthesis for pairs of 64-bit loads
// with stride 16. The refusals come before anything is appended to Insts.
bool OptVLSInterface::getSequence(const OVLSGroup &Group, const OVLSCostModel &CostModel,
                                  OVLSVector<OVLSInstruction *> &Insts,
                                  OVLSMap<OVLSMemref *, OVLSInstruction *> *MemrefToInstMap) {
  if (Group.size() < 2)
    return false;
  if (!isPowerOf2_32(Group.getVectorLength()))
    return false;
  const OVLSMemref *First = Group.getFirstMember();
  std::optional<int64_t> Stride = First ? First->getConstStride() : std::nullopt;
  if (!Stride)
    return false;
  APInt Mask = Group.computeByteAccessMask();
  // isMask wants ones from bit 0 without holes, so a gap between members ends the attempt.
  if (Mask.getBitWidth() == 0 || !Mask.isMask())
    return false;
  // Widened so that adding 1 to the largest stride can't overflow. Zero and negative strides are
  // refused by this test as well.
  Wide Covered = Mask.getActiveBits();
  if (Wide(*Stride) + 1 < Covered)
    return false;
  if (getSequencePredefined(Group, Insts, MemrefToInstMap))
    return true;
  if (Group.size() != 2 || First->getType().getElementSize() != 64 ||
      !isLoadKind(Group.getAccessKind()) || *Stride != 16)
    return false;
  return synthesizeLoadSequence(Group, CostModel, Insts, MemrefToInstMap);
}

// Builds a full sequence just to price it. Its instructions live in the group's arena until the
// context dies, so repeated calls grow the arena.
int64_t OptVLSInterface::getGroupCost(const OVLSGroup &Group, const OVLSCostModel &CostModel) {
  OVLSVector<OVLSInstruction *> Insts;
  if (!getSequence(Group, CostModel, Insts))
    return UnknownCost;
  int64_t Sum = 0;
  for (const OVLSInstruction *Inst : Insts) {
    int64_t Cost = CostModel.getInstructionCost(*Inst);
    // UnknownCost is the largest int64_t, so it must be caught before the addition. A sum that
    // overflows is reported as unknown too.
    if (Cost == UnknownCost)
      return UnknownCost;
    if (__builtin_add_overflow(Sum, Cost, &Sum))
      return UnknownCost;
  }
  return Sum;
}

//===----------------------------------------------------------------------===//
// Shuffle costs
//===----------------------------------------------------------------------===//

namespace {

constexpr uint32_t FreeLane = 0xFFFFFFFFu;

} // namespace

// Accepts one half of the first operand moved to the lower lanes with the upper lanes free. For
// four lanes, with X free, these are 0 1 X X and 2 3 X X.
bool OVLSCostModel::isExtractSubvectorMask(ArrayRef<uint32_t> Mask) {
  size_t N = Mask.size();
  if (N < 2 || !isPowerOf2_64(N))
    return false;
  if (Mask[0] != 0 && Mask[0] != N / 2)
    return false;
  for (size_t I = 0; I < N; ++I) {
    if (I < N / 2 ? Mask[I] != Mask[0] + I : Mask[I] != FreeLane)
      return false;
  }
  return true;
}

// Recognises the second operand's lower half replacing one half of the first. For four lanes, 0 1
// 4 5 sets Index to 1 and 4 5 2 3 sets it to 0, with SubLength 2. Free lanes don't match, and the
// outputs stay untouched on false.
bool OVLSCostModel::isInsertSubvectorMask(ArrayRef<uint32_t> Mask, int &Index, int &SubLength) {
  size_t N = Mask.size();
  if (N < 2 || N % 2 != 0)
    return false;
  size_t H = N / 2;
  bool UpperFromSecond = true, LowerFromSecond = true;
  for (size_t I = 0; I < H; ++I) {
    UpperFromSecond &= Mask[I] == I && Mask[H + I] == N + I;
    LowerFromSecond &= Mask[I] == N + I && Mask[H + I] == H + I;
  }
  if (!UpperFromSecond && !LowerFromSecond)
    return false;
  Index = UpperFromSecond ? 1 : 0;
  SubLength = int(H);
  return true;
}

// Lanes stay in place and alternate between the operands: 0 5 2 7 or 4 1 6 3 for four lanes. Free
// lanes fit both patterns, so an entirely free mask passes.
bool OVLSCostModel::isAlternateVectorMask(ArrayRef<uint32_t> Mask) {
  size_t N = Mask.size();
  bool EvenFirst = true, EvenSecond = true;
  for (size_t I = 0; I < N; ++I) {
    if (Mask[I] == FreeLane)
      continue;
    bool Even = I % 2 == 0;
    EvenFirst &= Mask[I] == (Even ? I : N + I);
    EvenSecond &= Mask[I] == (Even ? N + I : I);
  }
  return EvenFirst || EvenSecond;
}

// For four lanes the accepted masks are 0 4 2 6 and 1 5 3 7. A free lane matches neither.
bool OVLSCostModel::isInterleaveMask(ArrayRef<uint32_t> Mask) {
  size_t N = Mask.size();
  if (N == 0)
    return true;
  bool Low = true, High = true;
  for (size_t I = 0; I < N; ++I) {
    bool Even = I % 2 == 0;
    Low &= Mask[I] == (Even ? I : I + N - 1);
    High &= Mask[I] == (Even ? I + 1 : I + N);
  }
  return Low || High;
}

// Tries the mask classes in a fixed order and asks the target about the first that fits. The order
// matters for short masks: with two lanes, 1 X is both an extract and a reverse, and is priced as
// an extract.
int64_t OVLSCostModel::getShuffleCost(ArrayRef<uint32_t> Mask, VectorType *VecTy) const {
  size_t N = Mask.size();
  // The fallback charges 2 per used lane, so 0 4 2 6 costs 8 on a target without the interleave
  // masks.
  auto NonFreeCost = [&] {
    return int64_t(2 * std::count_if(Mask.begin(), Mask.end(),
                                     [](uint32_t Lane) { return Lane != FreeLane; }));
  };
  if (N < 2 || !VecTy)
    return NonFreeCost();
  auto Answer = [](InstructionCost Cost) -> int64_t {
    std::optional<InstructionCost::CostType> Value = Cost.getValue();
    return Cost.isValid() && Value ? int64_t(*Value) : 0;
  };
  constexpr TargetTransformInfo::TargetCostKind Kind = TargetTransformInfo::TCK_RecipThroughput;
  Type *Element = VecTy->getElementType();
  auto *Fixed = dyn_cast<FixedVectorType>(VecTy);
  if (isExtractSubvectorMask(Mask) && Fixed && Fixed->getNumElements() >= 2) {
    auto *SubTy = FixedVectorType::get(Element, Fixed->getNumElements() / 2);
    return Answer(TTI.getShuffleCost(TargetTransformInfo::SK_ExtractSubvector, SubTy, VecTy, {},
                                     Kind, Mask[0] == 0 ? 0 : 1, SubTy));
  }
  int Index = 0, SubLength = 0;
  if (isInsertSubvectorMask(Mask, Index, SubLength)) {
    auto *SubTy = FixedVectorType::get(Element, unsigned(SubLength));
    return Answer(TTI.getShuffleCost(TargetTransformInfo::SK_InsertSubvector, VecTy, SubTy, {},
                                     Kind, Index, SubTy));
  }
  if (TargetSpecificMasks && isInterleaveMask(Mask)) {
    SmallVector<int, 16> Lanes(Mask.begin(), Mask.end());
    return Answer(
        TTI.getShuffleCost(TargetTransformInfo::SK_PermuteTwoSrc, VecTy, VecTy, Lanes, Kind));
  }
  // Free lanes match, so 3 X 1 0 counts as a reverse, and so does a mask whose lanes are all free.
  bool Reverse = true;
  for (size_t I = 0; I < N; ++I)
    Reverse &= Mask[I] == FreeLane || Mask[I] == N - 1 - I;
  if (Reverse)
    return Answer(TTI.getShuffleCost(TargetTransformInfo::SK_Reverse, VecTy, VecTy, {}, Kind));
  if (isAlternateVectorMask(Mask))
    return Answer(TTI.getShuffleCost(TargetTransformInfo::SK_Select, VecTy, VecTy, {}, Kind));
  return NonFreeCost();
}

} // namespace OptVLS
