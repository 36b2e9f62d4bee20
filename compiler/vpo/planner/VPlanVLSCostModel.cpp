//===- VPlanVLSCostModel.cpp - Target costs for strided groups ------------===//
//
// Also the plan cost model's answer to whether one strided-access group is
// cheaper as wide accesses and shuffles than as its members priced alone.
//
//===----------------------------------------------------------------------===//

#include "planner/VPlanVLSCostModel.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/VPlanVLSTransform.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/APInt.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Support/InstructionCost.h"

using namespace llvm;
using namespace llvm::vpo;
using namespace OptVLS;

namespace {

// Prices a strided group in two ways and compares the result with the sum of its members' separate
// costs. VPlanVLSCostModel turns single load, store and shuffle steps into target costs, and an
// object of it is handed to the OptVLS library for a group cost. The plan cost model then sets its
// own estimate of an interleaved access, or of a gather or scatter, against that figure. Its entry
// point swaps the peeling variant for the length of the query, so the pricing has to go through
// it. All target queries here ask for reciprocal throughput.
constexpr TargetTransformInfo::TargetCostKind Throughput = TargetTransformInfo::TCK_RecipThroughput;

// An invalid cost turns into 0 here, so callers can't tell it from a free operation.
int64_t costOrZero(InstructionCost C) { return C.isValid() ? C.getValue() : 0; }

// The kind test is what permits the downcast: a memref of another kind, or none, gives null, which
// callers must check.
const VPLoadStoreInst *instructionOf(const OVLSMemref *Memref) {
  if (!Memref || Memref->getKind() != OVLSMemref::VLSK_VPlanVLSClientMemref)
    return nullptr;
  return static_cast<const VPVLSMemref *>(Memref)->getInstruction();
}

/// Half as many elements of twice the width; null when the elements are
/// no integers or floating-point values, or their count is odd.
FixedVectorType *reshapeVecType2xWiderElTy(const DataLayout &DL, FixedVectorType *VT) {
  // Eight i32 or float elements become four i64: the result has integer elements even for
  // floating-point input, and its total width is unchanged.
  unsigned N = VT->getNumElements();
  Type *Elt = VT->getElementType();
  if (N % 2 != 0 || !(Elt->isIntegerTy() || Elt->isFloatingPointTy()))
    return nullptr;
  uint64_t Bits = DL.getTypeSizeInBits(Elt).getFixedValue();
  return FixedVectorType::get(IntegerType::get(VT->getContext(), unsigned(2 * Bits)), N / 2);
}

/// `Alignment` suffices for an aligned access of the whole vector.
bool isGoodAlignment(const DataLayout &DL, Type *VecTy, Align Alignment) {
  // Four floats need an alignment of at least 16 bytes.
  return Alignment.value() >= DL.getTypeStoreSize(VecTy).getFixedValue();
}

} // namespace

// Steps without an element size, shuffles with an empty mask and other operation codes cost 0.
// Loads and stores are priced as one vector of VF elements at alignment 1, so no alignment is
// assumed.
int64_t VPlanVLSCostModel::getInstructionCost(const OVLSInstruction &I) const {
  LLVMContext &Ctx = getContext();
  unsigned Bits = I.getType().getElementSize();
  if (Bits == 0)
    return 0;
  Type *Elt = IntegerType::get(Ctx, Bits);
  switch (I.getOperationCode()) {
  case OVLSInstruction::OC_Load:
  case OVLSInstruction::OC_Store:
    return costOrZero(getTTI().getMemoryOpCost(
        I.getOperationCode() == OVLSInstruction::OC_Load ? Instruction::Load : Instruction::Store,
        FixedVectorType::get(Elt, VF), Align(1), 0, Throughput));
  case OVLSInstruction::OC_Shuffle: {
    SmallVector<int, 32> Lanes;
    static_cast<const OVLSShuffle &>(I).getShuffleMask(Lanes);
    if (Lanes.empty())
      return 0;
    SmallVector<uint32_t, 32> Mask(Lanes.begin(), Lanes.end());
    // The vector type takes its length from the mask, not from VF.
    return getShuffleCost(Mask, FixedVectorType::get(Elt, unsigned(Mask.size())));
  }
  }
  return 0;
}

int64_t VPlanVLSCostModel::getGatherScatterOpCost(const OVLSMemref &Memref) const {
  const VPLoadStoreInst *LSI = instructionOf(&Memref);
  if (!LSI)
    return 0;
  return costOrZero(getTTI().getMemoryOpCost(
      LSI->isLoadLike() ? Instruction::Load : Instruction::Store,
      widenedCostType(LSI->getValueType(), VF), Align(1), 0, Throughput));
}

// One load or store cost plus Factor - 1 two-source permutes: a factor of 3 adds two permutes. A
// factor of 0 or 1 has nothing to interleave and gives an invalid cost, which makes the group
// query below fail.
VPInstructionCost VPlanTTICostModel::getUnitStrideInterleaveCost(const VPLoadStoreInst *LSI,
                                                                 unsigned Factor,
                                                                 Type *GroupTy) {
  if (Factor <= 1)
    return VPInstructionCost::getInvalid();
  Type *Elt = GroupTy->getScalarType();
  VPInstructionCost Permute =
      getShuffle(TargetTransformInfo::SK_PermuteTwoSrc, widenedCostType(Elt, VF), 0, nullptr);
  return getLoadStoreCost(LSI, VF, false, Throughput) + VPInstructionCost(Factor - 1) * Permute;
}

bool VPlanTTICostModel::isProfitableVLSGroup(const OVLSGroup &Group, VPInstructionCost *Out) {
  if (!VLSA)
    return false;
  // Groups are priced without peeling, whatever the query around assumes.
  const VPlanPeelingVariant *Saved = PeelingVariant;
  // The member is shared state read by the cost queries. The pricing sits in its own function
  // because it has many early returns, and this way each of them passes the restore below.
  PeelingVariant = &VPlanNoPeeling::LoopObject;
  bool Profitable = isProfitableVLSGroupWithoutPeeling(Group, Out);
  PeelingVariant = Saved;
  return Profitable;
}

// Out is written only when the answer is true; on false the caller's value stays as it was.
bool VPlanTTICostModel::isProfitableVLSGroupWithoutPeeling(const OVLSGroup &Group,
                                                           VPInstructionCost *Out) {
  const VPLoadStoreInst *I = instructionOf(Group.getFirstMember());
  if (!I)
    return false;
  // The check only reads the group.
  VLSTransform Transform(const_cast<OVLSGroup *>(&Group), *Plan, VF);
  if (Transform.getFailureReason() || !Transform.getGranularity())
    return false;
  Type *G = Transform.getGranularity();

  const VPlanVLSCostModel Library(*TTI, Plan->getLLVMContext(), VF,
                                  VLSA->hasTargetSpecificShuffleMasks());
  int64_t LibraryCost = OptVLSInterface::getGroupCost(Group, Library);
  VPInstructionCost C = LibraryCost == UnknownCost ? VPInstructionCost::getInvalid()
                                                   : VPInstructionCost(uint64_t(LibraryCost));
  // A negative value would have become a huge unsigned cost in the conversion above, so it counts
  // as unknown too.
  if (LibraryCost < 0)
    C = VPInstructionCost::getInvalid();

  const bool Predicated = I->getParent() && I->getParent()->getPredicate();
  const Align Alignment = getMemInstAlignment(I);
  const unsigned Opcode = I->isLoadLike() ? Instruction::Load : Instruction::Store;
  const OVLSAccessKind Kind = Group.getAccessKind();
  // The library's figure matters only to strided loads and stores; this branch overwrites it.
  if (Kind != OVLSAK_StridedLoad && Kind != OVLSAK_StridedStore) {
    // Two neighbouring members per lane: one gather or scatter of elements
    // of twice the width, with the lanes put in place by permutes.
    auto *Wide = dyn_cast<FixedVectorType>(widenedCostType(I->getValueType(), 2 * VF));
    // For i32 members at VF 4, Wide is eight i32 and D four i64, so each lane's pair moves as one
    // element.
    FixedVectorType *D = Wide ? reshapeVecType2xWiderElTy(*DL, Wide) : nullptr;
    if (!D)
      return false;
    C = getGatherScatterOpCost(Opcode, D, getLoadStoreIndexSize(I), VF >= 2 && Predicated,
                               Alignment, I->getPointerAddressSpace());
    // A store pays for one two-source permute, a load for two single-source ones.
    if (Opcode == Instruction::Store)
      C += getShuffle(TargetTransformInfo::SK_PermuteTwoSrc, D);
    else
      C += VPInstructionCost(2) * getShuffle(TargetTransformInfo::SK_PermuteSingleSrc, D);
  } else {
    const int64_t H = VLSTransform::computeInterleaveFactor(*Group.getFirstMember()).first;
    // Negating in unsigned arithmetic keeps the most negative value from overflowing.
    const uint64_t AbsH = H < 0 ? uint64_t(0) - uint64_t(H) : uint64_t(H);
    const APInt Mask = Group.computeByteAccessMask();
    const uint64_t B = Mask.getBitWidth();
    const uint64_t S = DL->getTypeStoreSize(G->getScalarType()).getFixedValue();
    if (S == 0 || B == 0 || AbsH == 0)
      return false;
    const uint64_t K = B / S;
    // The mask has a bit per byte, so K is its span in elements. With 4-byte elements, a 12-byte
    // mask and a stride of 4, K is 3 and F is 4; at VF 8 the wide vector has 32 scalar elements.
    const uint64_t F = std::max(AbsH, K);
    uint64_t Elements = F * VF;
    if (auto *GV = dyn_cast<FixedVectorType>(G))
      Elements *= GV->getNumElements();
    // The bound also keeps the count within the unsigned that the vector type takes.
    if (Elements == 0 || Elements > (1u << 16))
      return false;
    auto *WideTy = FixedVectorType::get(G->getScalarType(), unsigned(Elements));
    SmallVector<unsigned, 8> Indices;
    // Only the first byte of each element is tested: bytes 0 to 3 and 8 to 11 set give indices 0
    // and 2.
    for (uint64_t J = 0; J < B; J += S)
      if (Mask[unsigned(J)])
        Indices.push_back(unsigned(J / S));
    SmallVector<bool, 64> LaneMask;
    bool GapMask = false;
    if (getVLSLoadStoreMask(LaneMask, VF, WideTy, unsigned(K), unsigned(AbsH), Mask)) {
      bool SeenZero = false;
      // A gap is a set lane after a clear one: 1,0,1,0 has one, while 1,1,0,0 does not, as clear
      // lanes at the end alone don't count.
      for (bool Set : LaneMask) {
        SeenZero |= !Set;
        if (Set && SeenZero) {
          GapMask = true;
          break;
        }
      }
    }
    VPInstructionCost A;
    // Adjacent, unmasked and well-aligned accesses are priced as plain ones plus permutes. A
    // single index gives an invalid cost here and so rejects the group.
    if (AbsH == 1 && !Predicated && !GapMask &&
        isGoodAlignment(*DL, widenedCostType(I->getValueType(), VF), Alignment))
      A = getUnitStrideInterleaveCost(I, unsigned(Indices.size()), G);
    else
      A = VPInstructionCost(TTI->getInterleavedMemoryOpCost(
          Opcode, WideTy, unsigned(F), Indices, Alignment, I->getPointerAddressSpace(),
          Throughput, Predicated, GapMask));
    // The cheaper estimate wins, but an invalid A replaces even a valid library cost, and the
    // check below then returns false.
    if (!C.isValid() || !A.isValid() || A < C)
      C = A;
  }
  if (!C.isValid())
    return false;

  VPInstructionCost Separate(0);
  for (const OVLSMemref *Member : Group.getMembers()) {
    const VPLoadStoreInst *M = instructionOf(Member);
    if (!M)
      return false;
    // Each member is priced at its own alignment, since members may differ from the first one.
    Separate += getLoadStoreCost(M, getMemInstAlignment(M), VF, false, Throughput);
  }
  // The group must be strictly cheaper, so a tie keeps the members separate.
  if (!Separate.isValid() || !(C < Separate))
    return false;
  if (Out)
    *Out = C;
  return true;
}

// Tells whether the group can be transformed at AtVF, not whether that pays off: no cost is
// compared. The wide type is passed on even when the transform reports a failure, so the flag has
// to be read first.
std::pair<bool, FixedVectorType *>
VPlanTTICostModel::isOptimizedVLSGroupMember(const VPLoadStoreInst *I, unsigned AtVF) {
  if (!VLSA)
    return {false, nullptr};
  OVLSGroup *Group = VLSA->getGroupsFor(*Plan, *I);
  if (!Group)
    return {false, nullptr};
  VLSTransform Transform(Group, *Plan, AtVF);
  return {Transform.getFailureReason() == nullptr, Transform.getWideType()};
}
