//===- VPlanVLSTransform.cpp - Shape of a strided-access group ------------===//

#include "Vectorizer/VPlanVLSTransform.h"

#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/bit.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;
using namespace OptVLS;

static cl::opt<bool> UnitStridedVLS("vplan-unit-strided-vls", cl::init(true), cl::Hidden,
                                    cl::desc("Enable unit-strided VLS groups"));
static cl::opt<bool> IndexedVLS("vplan-indexed-vls", cl::init(true), cl::Hidden,
                                cl::desc("Enable indexed VLS groups"));
static cl::opt<bool> AllowVLSGaps("vplan-allow-vls-gaps", cl::init(true), cl::Hidden,
                                  cl::desc("Allow gaps in VLS groups"));
static cl::opt<bool>
    SingleElementVLS("vplan-single-element-vls", cl::init(true), cl::Hidden,
                     cl::desc("Apply VLS transformation to single-element groups"));

namespace {

/// The largest stride in bytes a group's byte mask may describe.
constexpr uint64_t MaxStrideBytes = 64;

const VPVLSMemref &planMemref(const OVLSMemref &Memref) {
  return static_cast<const VPVLSMemref &>(Memref);
}

Type *valueType(const OVLSMemref &Memref) {
  return planMemref(Memref).getInstruction()->getValueType();
}

uint64_t magnitude(int64_t Value) {
  return Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
}

} // namespace

VLSTransform::VLSTransform(OVLSGroup *Group, VPlanVector &Plan, unsigned VF)
    : Group(Group), Plan(Plan), DL(*Plan.getDataLayout()), VF(VF) {
  FailureReason = check();
  if (!FailureReason)
    computeShape();
}

std::pair<int64_t, int64_t> VLSTransform::computeInterleaveFactor(const OVLSMemref &Memref) {
  int64_t Bytes = Memref.getType().getElementByteSize();
  int64_t MemrefStride = Memref.getConstStride().value_or(0);
  if (Bytes == 0)
    return {0, MemrefStride};
  return {MemrefStride / Bytes, MemrefStride % Bytes};
}

const char *VLSTransform::check() {
  const OVLSVector<OVLSMemref *> &Members = Group->getMembers();
  if (Members.empty() || !Group->getInsertPoint())
    return "Group doesn't contain enough elments (at least 2).";
  InsertPointMemref = &planMemref(*Group->getInsertPoint());
  InsertPoint = InsertPointMemref->getInstruction();
  FirstMember = planMemref(*Members.front()).getInstruction();
  Stride = Group->getConstStride().value_or(0);
  uint64_t InsertPointBytes = DL.getTypeStoreSize(InsertPoint->getValueType()).getFixedValue();
  bool Single = Members.size() < 2;
  if (!(Single && SingleElementVLS)) {
    if (Single)
      return "Group doesn't contain enough elments (at least 2).";
    TypeSize First = DL.getTypeSizeInBits(valueType(*Members.front()));
    for (const OVLSMemref *Member : Members)
      if (DL.getTypeSizeInBits(valueType(*Member)) != First)
        return "We don't handle groups with elements of different sizes.";
    for (const OVLSMemref *Member : Members) {
      std::optional<int64_t> D = Member->getConstDistanceFrom(*Group->getInsertPoint());
      if (!D || InsertPointBytes == 0 || magnitude(*D) % InsertPointBytes != 0)
        return "Memref distance is not a multiple of element size.";
    }
  }
  bool Indexed = Group->getAccessKind() == OVLSAK_IndexedLoad ||
                 Group->getAccessKind() == OVLSAK_IndexedStore;
  bool UnitStrided = false;
  if (Indexed) {
    if (!IndexedVLS)
      return "Failing to transform OVLSGroup: Indexed loads/stores are not supported.";
    if (Members.size() != 2)
      return "Indexed VLS unsupported for groups not of 2 elements.";
    std::optional<int64_t> Apart = Members[1]->getConstDistanceFrom(*Members[0]);
    if (!Apart || uint64_t(*Apart) != Members[0]->getType().getElementByteSize())
      return "Indexed VLS unsupported for not adjacent memrefs.";
  } else {
    for (const OVLSMemref *Member : Members) {
      uint64_t Bytes = DL.getTypeStoreSize(valueType(*Member)).getFixedValue();
      if (Bytes == 0 || magnitude(Stride) % Bytes != 0)
        return "Stride not a multiple of element size, skipping.";
    }
    if (magnitude(Stride) > MaxStrideBytes)
      return "HIR only supports up to 64 bits in mask, skipping.";
    UnitStrided = magnitude(Stride) == InsertPointBytes;
    if (UnitStrided) {
      if (!UnitStridedVLS)
        return "Leader is unit-strided.";
      if (Members.size() < 2)
        return "Unit-strided VLS disabled for groups of less than 2 elements.";
      for (const OVLSMemref *Member : Members)
        if (!planMemref(*Member).getInstruction()->isLoadLike())
          return "Unit-strided VLS disabled for stores.";
    }
  }
  for (const OVLSMemref *Member : Members)
    if (valueType(*Member)->isAggregateType())
      return "Aggregate type in the group.";

  // The shape decides the remaining checks.
  Granularity = valueType(*Members.front());
  for (const OVLSMemref *Member : Members) {
    Type *T = valueType(*Member);
    TypeSize Current = DL.getTypeSizeInBits(Granularity), Size = DL.getTypeSizeInBits(T);
    if (Size < Current)
      Granularity = T;
    else if (Size == Current &&
             (T->isIntegerTy() ||
              (Granularity->isVectorTy() &&
               DL.getTypeAllocSize(T) == DL.getTypeAllocSize(Granularity))))
      Granularity = T;
  }
  if (Granularity->isVectorTy())
    Granularity = Type::getIntNTy(Granularity->getContext(),
                                  unsigned(DL.getTypeSizeInBits(Granularity).getFixedValue()));
  if (Granularity->isPointerTy()) {
    unsigned AddressSpace = Granularity->getPointerAddressSpace();
    for (const OVLSMemref *Member : Members) {
      Type *T = valueType(*Member);
      if (T->isPointerTy() && T->getPointerAddressSpace() != AddressSpace) {
        Granularity = DL.getIntPtrType(Granularity);
        break;
      }
    }
  }
  uint64_t GranularityBits = DL.getTypeSizeInBits(Granularity).getFixedValue();
  ByteMask = Group->computeByteAccessMask();
  if (GranularityBits < 8 || GranularityBits % 8 != 0 || ByteMask.getBitWidth() == 0)
    return "Failing to transform OVLSGroup: groups with gaps are not supported.";
  GroupSize = unsigned(ByteMask.getBitWidth() / (GranularityBits / 8));
  GroupStride = Indexed ? int64_t(GroupSize) : Stride * 8 / int64_t(GranularityBits);
  uint64_t AbsoluteStride = magnitude(GroupStride);
  if (GroupStride < 0 && GroupSize != AbsoluteStride)
    return "Failing to transform OVLSGroup: negative stride group and abs(stride) != size.";
  if (!AllowVLSGaps && (!ByteMask.isAllOnes() || GroupSize < AbsoluteStride))
    return "Failing to transform OVLSGroup: groups with gaps are not supported.";
  if (GroupSize != AbsoluteStride && InsertPointMemref->isMasked())
    return "Failing to transform OVLSGroup: unexpected masked access for stride != size";
  (void)UnitStrided;
  return nullptr;
}

void VLSTransform::computeShape() {
  bool Indexed = Group->getAccessKind() == OVLSAK_IndexedLoad ||
                 Group->getAccessKind() == OVLSAK_IndexedStore;
  uint64_t AbsoluteStride = magnitude(GroupStride);
  uint64_t Elements;
  if (Indexed) {
    Elements = bit_ceil(uint64_t(VF) * AbsoluteStride);
  } else {
    Elements = uint64_t(VF) * AbsoluteStride + GroupSize - AbsoluteStride;
    uint64_t InsertPointBytes =
        DL.getTypeStoreSize(InsertPoint->getValueType()).getFixedValue();
    if (magnitude(Stride) == InsertPointBytes && VF != 0)
      Elements = (Elements + VF - 1) / VF * VF;
    else
      Elements = bit_ceil(Elements);
  }
  WideType = FixedVectorType::get(Granularity, unsigned(Elements));
}

std::pair<unsigned, unsigned> llvm::vpo::getNumGroupEltsPerValue(const DataLayout &DL,
                                                                 const FixedVectorType *WideTy,
                                                                 Type *ValueTy) {
  uint64_t ValueBits = DL.getTypeSizeInBits(ValueTy).getFixedValue();
  uint64_t ElementBits = DL.getTypeSizeInBits(WideTy->getElementType()).getFixedValue();
  if (ElementBits == 0)
    return {0, unsigned(ValueBits)};
  return {unsigned(ValueBits / ElementBits), unsigned(ValueBits % ElementBits)};
}

bool llvm::vpo::getVLSLoadStoreMask(SmallVectorImpl<bool> &Mask, unsigned VF,
                                    const FixedVectorType *WideTy, unsigned GroupSize,
                                    unsigned Stride, const APInt &ByteMask) {
  unsigned Elements = WideTy->getNumElements();
  Mask.assign(Elements, false);
  if (GroupSize == 0)
    return Elements != 0;
  unsigned BytesPerElement = ByteMask.getBitWidth() / GroupSize;
  for (unsigned E = 0; E < GroupSize; ++E) {
    uint64_t FirstByte = uint64_t(E) * BytesPerElement;
    if (FirstByte >= ByteMask.getBitWidth() || !ByteMask[unsigned(FirstByte)])
      continue;
    for (unsigned Lane = 0; Lane < VF; ++Lane) {
      uint64_t Index = E + uint64_t(Stride) * Lane;
      if (Index < Elements)
        Mask[Index] = true;
    }
  }
  return llvm::is_contained(Mask, false);
}

Constant *llvm::vpo::getVLSLoadStoreShuffleMask(ArrayRef<bool> Mask, Constant *Fill,
                                               unsigned Stride) {
  LLVMContext &Context = Fill->getContext();
  SmallVector<Constant *, 32> Lanes;
  for (size_t I = 0; I < Mask.size(); ++I)
    Lanes.push_back(Mask[I] && Stride != 0
                        ? ConstantInt::get(Type::getInt32Ty(Context), I / Stride)
                        : Fill);
  return ConstantVector::get(Lanes);
}
