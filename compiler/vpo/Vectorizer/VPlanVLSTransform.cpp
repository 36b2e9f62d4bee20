//===- VPlanVLSTransform.cpp - Shape of a strided-access group ------------===//

#include "Vectorizer/VPlanVLSTransform.h"

#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlanCFGMerger.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "planner/Planner.h"
#include "planner/ZemyxVPlanCostModel.h"

#include "OptReportOptions.h"
#include "OptReportStatsTracker.h"

#include "llvm/ADT/ScopeExit.h"
#include "llvm/ADT/bit.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;
using namespace OptVLS;

// Groups of neighbouring strided or indexed accesses are replaced by one wide load or store with
// per-member extracts or inserts. Constructing a VLSTransform runs check(), which also fills in
// the group's geometry, and then computeShape(), so the shape is valid only while there is no
// failure reason. run() then emits the wide access at the group's insertion point and puts the
// replaced accesses into a deletion set shared by all groups of the plan. applyVLSTransform()
// decides group by group, with or without a cost model, and erases that set at the end.
// applyVLSTransformToMergerPlan() is the entry for a plan of the merged CFG and refreshes the
// analysis first.
static cl::opt<bool> UnitStridedVLS("vplan-unit-strided-vls", cl::init(true), cl::Hidden,
                                    cl::desc("Enable unit-strided VLS groups"));
static cl::opt<bool> IndexedVLS("vplan-indexed-vls", cl::init(true), cl::Hidden,
                                cl::desc("Enable indexed VLS groups"));
static cl::opt<bool> AllowVLSGaps("vplan-allow-vls-gaps", cl::init(true), cl::Hidden,
                                  cl::desc("Allow gaps in VLS groups"));
static cl::opt<bool> RemPeelVLS("vplan-rem-peel-vls", cl::init(true), cl::Hidden,
                                cl::desc("Enable VLS transform for peel/remainder loops"));
static cl::opt<bool> LimitCMUse(
    "vplan-limit-cm-use", cl::init(true), cl::Hidden,
    cl::desc("Limit cost model use during VLS transform to unit stride groups or groups with "
             "access gaps. Switch affects only main vector loop."));
static cl::opt<bool> UseCMMainVLS("vplan-use-cm-main-vls", cl::init(true), cl::Hidden,
                                  cl::desc("Use cost model during VLS transform for main loop"));
static cl::opt<bool>
    UseCMRemPeelVLS("vplan-use-cm-rem-peel-vls", cl::init(true), cl::Hidden,
                    cl::desc("Use cost model during VLS transform for peel/remainder loops"));
static cl::opt<bool>
    SingleElementVLS("vplan-single-element-vls", cl::init(true), cl::Hidden,
                     cl::desc("Apply VLS transformation to single-element groups"));

namespace {

/// The largest stride in bytes a group's byte mask may describe.
constexpr uint64_t MaxStrideBytes = 64;

// The cast is unchecked: the groups must come from the plan's own analysis, whose memrefs are
// VPVLSMemref objects.
const VPVLSMemref &planMemref(const OVLSMemref &Memref) {
  return static_cast<const VPVLSMemref &>(Memref);
}

Type *valueType(const OVLSMemref &Memref) {
  return planMemref(Memref).getInstruction()->getValueType();
}

// The negation is done on unsigned values, so the smallest int64_t gives 2^63 instead of
// overflowing.
uint64_t magnitude(int64_t Value) {
  return Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
}

} // namespace

VLSTransform::VLSTransform(OVLSGroup *Group, VPlanVector &Plan, unsigned VF)
    : Group(Group), Plan(Plan), DL(*Plan.getDataLayout()), VF(VF) {
  // computeShape() reads Granularity, GroupSize and GroupStride, which check() sets on its way to
  // success; after a failure they may be unset.
  FailureReason = check();
  if (!FailureReason)
    computeShape();
}

// The pair is the stride in elements and the bytes left over: a stride of 12 bytes over 4-byte
// elements gives {3, 0}, one of 10 bytes gives {2, 2}. A stride that is not constant counts as 0,
// and an element size of 0 avoids the division.
std::pair<int64_t, int64_t> VLSTransform::computeInterleaveFactor(const OVLSMemref &Memref) {
  int64_t Bytes = Memref.getType().getElementByteSize();
  int64_t MemrefStride = Memref.getConstStride().value_or(0);
  if (Bytes == 0)
    return {0, MemrefStride};
  return {MemrefStride / Bytes, MemrefStride % Bytes};
}

// Returns null when the group can be rewritten, otherwise the reason it cannot. The tests are
// ordered, because later ones use what earlier ones established, such as nonzero sizes before a
// modulo and Granularity before GroupSize.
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
  // A single access has no partner to compare sizes and distances with, so with the option on it
  // skips these tests.
  if (!(Single && SingleElementVLS)) {
    if (Single)
      return "Group doesn't contain enough elments (at least 2).";
    TypeSize First = DL.getTypeSizeInBits(valueType(*Members.front()));
    for (const OVLSMemref *Member : Members)
      if (DL.getTypeSizeInBits(valueType(*Member)) != First)
        return "We don't handle groups with elements of different sizes.";
    for (const OVLSMemref *Member : Members) {
      // Rewriting expresses distances as whole elements of the insertion point's type, so a
      // distance such as 6 bytes between 4-byte values cannot be used.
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
    // The second member must start exactly where the first ends. A negative distance becomes a
    // huge unsigned value and fails the comparison as well.
    std::optional<int64_t> Apart = Members[1]->getConstDistanceFrom(*Members[0]);
    if (!Apart || uint64_t(*Apart) != Members[0]->getType().getElementByteSize())
      return "Indexed VLS unsupported for not adjacent memrefs.";
  } else {
    // The stride is later counted in whole elements: 12 bytes works for a 4-byte member, 10 bytes
    // does not.
    for (const OVLSMemref *Member : Members) {
      uint64_t Bytes = DL.getTypeStoreSize(valueType(*Member)).getFixedValue();
      if (Bytes == 0 || magnitude(Stride) % Bytes != 0)
        return "Stride not a multiple of element size, skipping.";
    }
    if (magnitude(Stride) > MaxStrideBytes)
      return "HIR only supports up to 64 bits in mask, skipping.";
    // The stride equals one element here, so the records of successive lanes overlap.
    UnitStrided = magnitude(Stride) == InsertPointBytes;
    if (UnitStrided) {
      if (!UnitStridedVLS)
        return "Leader is unit-strided.";
      if (Members.size() < 2)
        return "Unit-strided VLS disabled for groups of less than 2 elements.";
      // With a[i] and a[i+1], the second element of lane 0 is the first element of lane 1. Reading
      // it for both lanes is harmless, but stores from two lanes would compete for the same
      // element, so groups of loads alone pass.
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
  // The smallest member type becomes the element type of the wide vector. At equal size an integer
  // wins over other types, so float and i32 members give i32 in whichever order they come.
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
  // The wide vector needs scalar elements, so a vector type is replaced by an integer of its full
  // width: <2 x float> becomes i64.
  if (Granularity->isVectorTy())
    Granularity = Type::getIntNTy(Granularity->getContext(),
                                  unsigned(DL.getTypeSizeInBits(Granularity).getFixedValue()));
  // Pointers of different address spaces cannot share one pointer element type, so such a group is
  // carried as integers of pointer width.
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
  // The byte mask can describe only elements made of whole bytes, which excludes types such as i1.
  // An empty mask means the accessed bytes could not be laid out.
  if (GranularityBits < 8 || GranularityBits % 8 != 0 || ByteMask.getBitWidth() == 0)
    return "Failing to transform OVLSGroup: groups with gaps are not supported.";
  // From here on sizes are in elements: a 12-byte mask with i32 elements gives a GroupSize of 3,
  // and a stride of 16 bytes gives a GroupStride of 4. The records of an indexed group lie back to
  // back in the wide vector, so their stride is their size.
  GroupSize = unsigned(ByteMask.getBitWidth() / (GranularityBits / 8));
  GroupStride = Indexed ? int64_t(GroupSize) : Stride * 8 / int64_t(GranularityBits);
  uint64_t AbsoluteStride = magnitude(GroupStride);
  // reverseLanes() and the address adjustment use GroupSize as the distance between lanes, which
  // holds for a negative stride only if records neither overlap nor leave gaps.
  if (GroupStride < 0 && GroupSize != AbsoluteStride)
    return "Failing to transform OVLSGroup: negative stride group and abs(stride) != size.";
  // Gaps can lie inside a record, as clear bits of the mask, or between records, when the stride
  // exceeds the record's size.
  if (!AllowVLSGaps && (!ByteMask.isAllOnes() || GroupSize < AbsoluteStride))
    return "Failing to transform OVLSGroup: groups with gaps are not supported.";
  if (GroupSize != AbsoluteStride && InsertPointMemref->isMasked())
    return "Failing to transform OVLSGroup: unexpected masked access for stride != size";
  // The wide access takes the lane mask in lane order, while a negative
  // stride lays the lanes out in reverse: masked, it would read and write
  // the records of other lanes than the mask's.
  if (GroupStride < 0 && InsertPointMemref->isMasked())
    return "Failing to transform OVLSGroup: negative stride group with masked accesses.";
  (void)UnitStrided;
  return nullptr;
}

// Picks the number of elements of the wide vector from VF and the group's geometry. The count is
// rounded up, so the vector may have tail elements that belong to no lane.
void VLSTransform::computeShape() {
  bool Indexed = Group->getAccessKind() == OVLSAK_IndexedLoad ||
                 Group->getAccessKind() == OVLSAK_IndexedStore;
  uint64_t AbsoluteStride = magnitude(GroupStride);
  uint64_t Elements;
  if (Indexed) {
    // For 4 lanes of a pair this is 8 elements; 3 lanes would give 6, rounded up to 8.
    Elements = bit_ceil(uint64_t(VF) * AbsoluteStride);
  } else {
    // The last lane needs just its record, not a full stride: 4 lanes of 3 elements at stride 4
    // span 16 + 3 - 4 = 15 elements, rounded up to 16 below. Adding before subtracting keeps the
    // unsigned value from wrapping.
    Elements = uint64_t(VF) * AbsoluteStride + GroupSize - AbsoluteStride;
    uint64_t InsertPointBytes =
        DL.getTypeStoreSize(InsertPoint->getValueType()).getFixedValue();
    // Overlapping unit-strided records are rounded to a multiple of VF instead of a power of two:
    // 8 lanes of 2 elements at stride 1 span 9 elements and get 16. The test on VF avoids a
    // division by zero.
    if (magnitude(Stride) == InsertPointBytes && VF != 0)
      Elements = (Elements + VF - 1) / VF * VF;
    else
      Elements = bit_ceil(Elements);
  }
  WideType = FixedVectorType::get(Granularity, unsigned(Elements));
}

// Returns the quotient and the remainder in bits: an i64 value in a vector of i32 gives {2, 0}. If
// the element type has size 0, the whole value is reported as remainder.
std::pair<unsigned, unsigned> llvm::vpo::getNumGroupEltsPerValue(const DataLayout &DL,
                                                                 const FixedVectorType *WideTy,
                                                                 Type *ValueTy) {
  uint64_t ValueBits = DL.getTypeSizeInBits(ValueTy).getFixedValue();
  uint64_t ElementBits = DL.getTypeSizeInBits(WideTy->getElementType()).getFixedValue();
  if (ElementBits == 0)
    return {0, unsigned(ValueBits)};
  return {unsigned(ValueBits / ElementBits), unsigned(ValueBits % ElementBits)};
}

// Marks the wide vector's elements that some lane accesses, and returns whether any is left
// unmarked, that is, whether the access needs a mask at all. With 4 lanes of 3 elements at stride
// 3 in a 16-element vector, elements 0 to 11 are set, 12 to 15 are not, and the result is true.
bool llvm::vpo::getVLSLoadStoreMask(SmallVectorImpl<bool> &Mask, unsigned VF,
                                    const FixedVectorType *WideTy, unsigned GroupSize,
                                    unsigned Stride, const APInt &ByteMask) {
  unsigned Elements = WideTy->getNumElements();
  Mask.assign(Elements, false);
  // An empty record accesses nothing, and returning here also avoids dividing by GroupSize.
  if (GroupSize == 0)
    return Elements != 0;
  unsigned BytesPerElement = ByteMask.getBitWidth() / GroupSize;
  for (unsigned E = 0; E < GroupSize; ++E) {
    // The first byte of an element stands for the whole element in the byte mask.
    uint64_t FirstByte = uint64_t(E) * BytesPerElement;
    if (FirstByte >= ByteMask.getBitWidth() || !ByteMask[unsigned(FirstByte)])
      continue;
    for (unsigned Lane = 0; Lane < VF; ++Lane) {
      uint64_t Index = E + uint64_t(Stride) * Lane;
      // A lane's element beyond the vector is dropped instead of written out of bounds.
      if (Index < Elements)
        Mask[Index] = true;
    }
  }
  return llvm::is_contained(Mask, false);
}

// Maps each accessed element to the lane that owns it, so that a per-lane mask can be widened by a
// shuffle. At stride 3, elements 0 to 2 select lane 0 and elements 3 to 5 lane 1. Elements that
// are not accessed get Fill, which has to be an i32 constant because a constant vector has one
// element type. A stride of 0 gives Fill everywhere and avoids the division.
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

//===----------------------------------------------------------------------===//
// Rewriting
//===----------------------------------------------------------------------===//

namespace {

bool isIndexedKind(OVLSAccessKind Kind) {
  return Kind == OVLSAK_IndexedLoad || Kind == OVLSAK_IndexedStore;
}

VPVLSLoadStoreBase::GroupGeometry geometryOf(const VLSTransform &T, unsigned NumMembers,
                                             const VPLoadStoreInst &First) {
  VPVLSLoadStoreBase::GroupGeometry Geometry;
  Geometry.GroupSize = T.getGroupSize();
  // The distance between lanes is passed as a magnitude with its sign kept separately.
  Geometry.DistanceMagnitude = unsigned(magnitude(T.getGroupStride()));
  Geometry.NegativeDistance = T.getGroupStride() < 0;
  Geometry.AlignLog2 = First.getAlignmentLog2();
  // LaneMask receives the byte mask of one record, with one bit per byte and not one per vector
  // lane.
  Geometry.LaneMask = T.getByteMask();
  Geometry.NumMembers = NumMembers;
  return Geometry;
}

/// Whether anything reads the remarks: without a report none is made.
bool reportOn() { return OptReportOptions::getVerbosity() != OptReportVerbosity::None; }

/// The access's name and, when known, its source position.
std::string nameAndDebugLocation(const VPLoadStoreInst &I) {
  std::string Text;
  raw_string_ostream OS(Text);
  const Value *Orig = I.getUnderlyingValue();
  const Value *Pointer = nullptr;
  if (const auto *Load = dyn_cast_or_null<LoadInst>(Orig))
    Pointer = Load->getPointerOperand();
  else if (const auto *Store = dyn_cast_or_null<StoreInst>(Orig))
    Pointer = Store->getPointerOperand();
  // The name of the accessed pointer is preferred, then that of the IR instruction, then that of
  // the plan's instruction, so remarks name a variable where possible.
  if (Pointer && Pointer->hasName())
    OS << Pointer->getName();
  else if (Orig && Orig->hasName())
    OS << Orig->getName();
  else
    OS << I.getName();
  if (const DebugLoc &Loc = I.getDebugLocation())
    OS << " [" << Loc->getFilename() << ':' << Loc.getLine() << ':' << Loc.getCol() << ']';
  return Text;
}

} // namespace

template <typename... ArgTs> void VLSTransform::addRemark(unsigned ID, const ArgTs &...Args) {
  if (!reportOn())
    return;
  // Remarks belong to the loop around the insertion point. If the plan has no loop info or the
  // access is outside loops, the remark is dropped.
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  VPLoop *Loop = LI ? LI->getLoopFor(InsertPoint->getParent()) : nullptr;
  if (!Loop)
    return;
  Plan.getOptRptStatsForLoop(Loop).GeneralRemarks.emplace_back(
      Plan.getLLVMContext(), OptRemarkID(ID), OptReportVerbosity::High, Args...);
}

// Gives the member's position within a record, in elements of the wide vector. A float 8 bytes
// after the first member is at 8 / 4 * 1 = 2. A value narrower than an element has a count of 0
// per value, which is raised to 1.
unsigned VLSTransform::elementOffset(const OVLSMemref &Member, unsigned ElementsPerValue) const {
  int64_t Distance = Member.getConstDistanceFrom(*Group->getFirstMember()).value_or(0);
  uint64_t Bytes = DL.getTypeStoreSize(valueType(Member)).getFixedValue();
  return Bytes == 0 ? 0 : unsigned(uint64_t(Distance) / Bytes * std::max(1u, ElementsPerValue));
}

// Converts between a member's type and the group's element type without changing bits. A bitcast
// cannot turn a pointer into a non-pointer or back, so these cases go through an integer of the
// same width: a pointer becomes a double by ptrtoint to i64 and then a bitcast. Equal types return
// V itself, so the result need not be a new instruction.
VPValue *VLSTransform::createCast(VPBuilder &Builder, VPValue *V, Type *Ty) {
  Type *From = V->getType();
  if (From == Ty)
    return V;
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  auto Make = [&](unsigned Opcode, VPValue *Operand, Type *To) -> VPValue * {
    VPInstruction *Cast = Builder.createInstruction(Opcode, To, {Operand});
    // Intermediate casts are registered as well, since Make is used for every step.
    if (DA)
      DA->updateDivergence(*Cast);
    return Cast;
  };
  LLVMContext &Context = Ty->getContext();
  if (From->isPointerTy()) {
    if (Ty->isIntegerTy())
      return Make(Instruction::PtrToInt, V, Ty);
    Type *Int = Type::getIntNTy(Context, unsigned(DL.getTypeSizeInBits(Ty).getFixedValue()));
    return Make(Instruction::BitCast, Make(Instruction::PtrToInt, V, Int), Ty);
  }
  if (Ty->isPointerTy()) {
    VPValue *Int = V;
    if (!From->isIntegerTy())
      Int = Make(Instruction::BitCast, V,
                 Type::getIntNTy(Context, unsigned(DL.getTypeSizeInBits(From).getFixedValue())));
    return Make(Instruction::IntToPtr, Int, Ty);
  }
  return Make(Instruction::BitCast, V, Ty);
}

// With 4 lanes of 2 elements the mask is 6, 7, 4, 5, 2, 3, 0, 1. Applying it twice restores the
// order, so loads use it after the access and stores before it.
VPValue *VLSTransform::reverseLanes(VPBuilder &Builder, VPValue *Wide) {
  // Lane group VF-1-i moves to position i; elements of a group keep their
  // order.
  SmallVector<int, 32> Mask;
  for (unsigned Lane = 0; Lane < VF; ++Lane)
    for (unsigned E = 0; E < GroupSize; ++E)
      Mask.push_back(int((VF - 1 - Lane) * GroupSize + E));
  // Tail elements added by rounding belong to no lane and get -1, an undefined shuffle element.
  // With 4 lanes of 3 elements, that is the last 4 of 16.
  Mask.resize(WideType->getNumElements(), -1);
  auto *Shuffle = Builder.create<VPShuffleInst>(Wide->getName() + ".reverse", WideType, Wide,
                                                Wide, Mask);
  if (DivergenceAnalysisBase *DA = Plan.getVPlanDA())
    DA->markUniform(*Shuffle);
  return Shuffle;
}

// The wide access stands for all members, so its metadata may claim only what holds for each of
// them. Starting from the first member, every further one weakens the node, and a kind that one
// member lacks ends up as null.
void VLSTransform::setMemOpProperties(VPInstruction &Wide) {
  auto &Access = cast<VPVLSLoadStoreBase>(Wide);
  static constexpr unsigned Kinds[] = {LLVMContext::MD_tbaa,       LLVMContext::MD_alias_scope,
                                       LLVMContext::MD_noalias,    LLVMContext::MD_fpmath,
                                       LLVMContext::MD_nontemporal, LLVMContext::MD_invariant_load};
  const OVLSVector<OVLSMemref *> &Members = Group->getMembers();
  for (unsigned Kind : Kinds) {
    MDNode *Node = planMemref(*Members.front()).getInstruction()->getMetadata(Kind);
    for (size_t I = 1; I < Members.size(); ++I) {
      MDNode *Other = planMemref(*Members[I]).getInstruction()->getMetadata(Kind);
      switch (Kind) {
      case LLVMContext::MD_tbaa:
        // Type and alias-scope information is merged to the nearest description covering both
        // accesses, and the precision to the looser bound. The other kinds keep the operands that
        // both nodes share.
        Node = MDNode::getMostGenericTBAA(Node, Other);
        break;
      case LLVMContext::MD_alias_scope:
        Node = MDNode::getMostGenericAliasScope(Node, Other);
        break;
      case LLVMContext::MD_fpmath:
        Node = MDNode::getMostGenericFPMath(Node, Other);
        break;
      default:
        Node = MDNode::intersect(Node, Other);
        break;
      }
    }
    Access.setMetadata(Kind, Node);
  }
}

// One wide access is built at the insertion point, and each member becomes an extract from it,
// cast back to the member's type. The member loads stay in their blocks without users until
// applyVLSTransform() erases them.
void VLSTransform::processLoadGroup(VLSDeletionSet &ToDelete, bool Indexed) {
  auto *Insert = const_cast<VPLoadStoreInst *>(InsertPoint);
  VPBuilder Builder(Insert->getParent(), Insert->getIterator());
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  // The insertion point's own pointer is the base because it is certain to be defined there;
  // another member's address may be computed later.
  VPValue *Base = Insert->getPointerOperand();
  Type *Int64 = Type::getInt64Ty(Granularity->getContext());
  if (!Indexed) {
    uint64_t InsertPointBytes = DL.getTypeStoreSize(Insert->getValueType()).getFixedValue();
    // The wide access starts at the group's first member. If the insertion point's member lies 8
    // bytes after it and has 4-byte values, the base moves by -2 elements.
    int64_t Distance =
        Group->getInsertPoint()->getConstDistanceFrom(*Group->getFirstMember()).value_or(0);
    if (Distance != 0 && InsertPointBytes != 0) {
      int64_t Elements = Distance / int64_t(InsertPointBytes);
      VPInstruction *Offset = Builder.createGEP(
          Insert->getValueType(), Insert->getValueType(), Base,
          {Plan.getVPConstant(ConstantInt::get(Int64, uint64_t(-Elements)))});
      Offset->setName(Base->getName() + ".group.base.offset");
      Base = Offset;
    }
    // With a negative stride lane 0 has the highest address, so the access must start at the
    // record of the last lane. For 4 lanes of 2 elements that is 6 elements below the base.
    if (GroupStride < 0) {
      VPInstruction *Adjust = Builder.createGEP(
          Granularity, Granularity, Base,
          {Plan.getVPConstant(ConstantInt::get(
              Int64, uint64_t(-int64_t(uint64_t(VF - 1) * GroupSize))))});
      Adjust->setName(Base->getName() + ".reverse.adjust");
      Base = Adjust;
    }
  }
  // Indexed groups pass the base pointer as it is and become a gather; the offsets above apply to
  // strided groups.
  auto *Load = Builder.create<VPVLSLoad>(
      Indexed ? "vls.gather" : "vls.load", Indexed ? VPInstruction::VLSGather : VPInstruction::VLSLoad,
      WideType, Base, geometryOf(*this, unsigned(Group->size()), *FirstMember));
  if (DA)
    DA->markUniform(*Load);
  setMemOpProperties(*Load);
  if (Indexed)
    addRemark(15613, "gather", int(GroupSize), "gather");
  else
    addRemark(15597, "load", int(GroupSize), "loads", int(GroupStride));
  VPValue *Wide = Load;
  // Memory order is the reverse of lane order here. Swapping the records back lets the extracts
  // below find lane 0 first.
  if (!Indexed && GroupStride < 0)
    Wide = reverseLanes(Builder, Load);
  int Number = 0;
  for (OVLSMemref *Member : Group->getMembers()) {
    auto *Inst = const_cast<VPLoadStoreInst *>(planMemref(*Member).getInstruction());
    Type *MemberTy = Inst->getValueType();
    // A value may cover several elements of the wide vector; it is then extracted as a short
    // vector and cast to the member's type as a whole.
    unsigned PerValue = getNumGroupEltsPerValue(DL, WideType, MemberTy).first;
    Type *ElementTy =
        PerValue > 1 ? FixedVectorType::get(Granularity, PerValue) : Granularity;
    auto *Extract = Builder.create<VPVLSExtract>(
        Inst->getName(), ElementTy, Wide, elementOffset(*Member, PerValue),
        unsigned(magnitude(GroupStride)), GroupStride < 0, GroupSize);
    if (DA)
      DA->updateDivergence(*Extract);
    VPValue *Result = createCast(Builder, Extract, MemberTy);
    // If no cast was needed, Result is the extract itself, which then receives the member's debug
    // location.
    if (auto *Cast = dyn_cast<VPInstruction>(Result))
      Cast->setDebugLocation(Inst->getDebugLocation());
    // The test is repeated outside addRemark() so that the name's text is not built when no report
    // is wanted.
    if (reportOn())
      addRemark(15598, ++Number, nameAndDebugLocation(*Inst));
    // Users are moved at once, so groups rewritten later see the new values, for example in their
    // addresses. Only the erasing is postponed.
    Inst->replaceAllUsesWith(Result);
    ToDelete.insert(Inst);
  }
  addRemark(15600);
}

// This mirrors the load case: the members' values are cast to the element type and collected in
// one vector, which a single access then writes. Everything is emitted at the insertion point, so
// the values of all members must be defined before it.
void VLSTransform::processStoreGroup(VLSDeletionSet &ToDelete, bool Indexed) {
  auto *Insert = const_cast<VPLoadStoreInst *>(InsertPoint);
  VPBuilder Builder(Insert->getParent(), Insert->getIterator());
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  // Elements that no member fills stay undefined. The byte mask in the access's geometry records
  // which ones those are.
  VPValue *Wide = Plan.getVPConstant(UndefValue::get(WideType));
  if (Indexed)
    addRemark(15613, "scatter", int(GroupSize), "scatter");
  else
    addRemark(15597, "store", int(GroupSize), "stores", int(GroupStride));
  int Number = 0;
  for (OVLSMemref *Member : Group->getMembers()) {
    auto *Inst = const_cast<VPLoadStoreInst *>(planMemref(*Member).getInstruction());
    Type *MemberTy = Inst->getValueType();
    unsigned PerValue = getNumGroupEltsPerValue(DL, WideType, MemberTy).first;
    Type *ElementTy =
        PerValue > 1 ? FixedVectorType::get(Granularity, PerValue) : Granularity;
    VPValue *Value = createCast(Builder, Inst->getValueOperand(), ElementTy);
    // Each insert takes the previous vector and returns a new one, so Wide must be carried along
    // the chain. For a[2*i] = x and a[2*i+1] = y the offsets are 0 and 1.
    auto *InsertInst = Builder.create<VPVLSInsert>(
        "vls.insert", Wide, Value, elementOffset(*Member, PerValue),
        unsigned(magnitude(GroupStride)), GroupStride < 0, GroupSize);
    if (DA)
      DA->markUniform(*InsertInst);
    Wide = InsertInst;
    if (reportOn())
      addRemark(15599, ++Number, nameAndDebugLocation(*Inst));
    ToDelete.insert(Inst);
  }
  addRemark(15600);
  // The first member's pointer is already the start of the record, so unlike the load no base
  // offset is needed. It has to be defined at the insertion point.
  VPValue *Pointer = const_cast<VPLoadStoreInst *>(FirstMember)->getPointerOperand();
  if (!Indexed && GroupStride < 0) {
    // The vector was filled in lane order, while memory holds the last lane's record first. The
    // data is reversed and the address moved down by (VF - 1) * GroupSize elements; doing just one
    // of the two would write records to the wrong lanes' addresses.
    Wide = reverseLanes(Builder, Wide);
    VPInstruction *Adjust = Builder.createGEP(
        Granularity, Granularity, Pointer,
        {Plan.getVPConstant(ConstantInt::get(Type::getInt64Ty(Granularity->getContext()),
                                             uint64_t(-int64_t(uint64_t(VF - 1) * GroupSize))))});
    Adjust->setName(Pointer->getName() + ".reverse.adjust");
    Pointer = Adjust;
  }
  auto *Store = Builder.create<VPVLSStore>(
      Indexed ? "vls.scatter" : "vls.store",
      Indexed ? VPInstruction::VLSScatter : VPInstruction::VLSStore, Wide, Pointer,
      geometryOf(*this, unsigned(Group->size()), *FirstMember));
  setMemOpProperties(*Store);
  if (DA)
    DA->markDivergent(*Store);
}

// Returns whether the group was rewritten. A group that failed check() or has another access kind
// leaves the plan and ToDelete unchanged.
bool VLSTransform::run(VLSDeletionSet &ToDelete) {
  if (FailureReason)
    return false;
  switch (Group->getAccessKind()) {
  case OVLSAK_StridedLoad:
  case OVLSAK_IndexedLoad:
    processLoadGroup(ToDelete, isIndexedKind(Group->getAccessKind()));
    return true;
  case OVLSAK_StridedStore:
  case OVLSAK_IndexedStore:
    processStoreGroup(ToDelete, isIndexedKind(Group->getAccessKind()));
    return true;
  default:
    return false;
  }
}

// Without a cost model each group that passes check() is rewritten. With one, LimitCostModel
// restricts the question to groups that have gaps, are indexed or are unit-strided, and the others
// are rewritten without asking.
void llvm::vpo::applyVLSTransform(VPlanVector &Plan, VPlanVLSAnalysis &Analysis, unsigned VF,
                                  VPlanCostModelInterface *CostModel,
                                  bool LimitCostModel) {
  const VPlanVLSAnalysis::VLSInfo *Info = Analysis.getVLSInfo(Plan);
  if (!Info)
    return;
  // The set is shared by all groups and emptied only after the last one, because the groups of
  // Info still refer to the original accesses while the loop runs.
  VLSDeletionSet ToDelete;
  for (OVLSGroup *Group : Info->Groups) {
    VLSTransform Transform(Group, Plan, VF);
    if (Transform.getFailureReason())
      continue;
    bool Run = !CostModel;
    if (CostModel && !LimitCostModel) {
      Run = CostModel->isProfitableVLSGroup(*Group, nullptr);
    } else if (CostModel) {
      const VPLoadStoreInst &InsertPoint = *Transform.getInsertPoint();
      uint64_t Bytes = Plan.getDataLayout()
                           ->getTypeStoreSize(InsertPoint.getValueType())
                           .getFixedValue();
      // Two floats at a stride of 8 bytes are plain: the mask is full, 2 <= 2, and 8 differs from
      // the 4 bytes of one value. A single float at that stride has a record of 1 element and a
      // stride of 2, so the cost model is asked.
      bool Plain = !isIndexedKind(Group->getAccessKind()) && Transform.getByteMask().isAllOnes() &&
                   magnitude(Transform.getGroupStride()) <= Transform.getGroupSize() &&
                   magnitude(Transform.getStride()) != Bytes;
      Run = Plain || CostModel->isProfitableVLSGroup(*Group, nullptr);
    }
    if (Run)
      Transform.run(ToDelete);
  }
  // Operands with side effects keep their effect: only instructions without
  // side effects follow the replaced accesses.
  while (!ToDelete.empty()) {
    VPInstruction *Dead = ToDelete.pop_back_val();
    Dead->invalidateUnderlyingIR();
    // The operands are noted before the erase, since they cannot be read from the instruction
    // afterwards.
    SmallVector<VPInstruction *, 4> Operands;
    for (VPValue *Operand : Dead->operands())
      if (auto *I = dyn_cast<VPInstruction>(Operand))
        Operands.push_back(I);
    Dead->getParent()->eraseInstruction(Dead);
    // Address computations that served just the replaced accesses lose their last user here and
    // are erased in turn, and so on up the chain. An operand with another user stays.
    for (VPInstruction *Operand : Operands)
      if (Operand->getNumUsers() == 0 && Operand->getParent() && !Operand->mayHaveSideEffects())
        ToDelete.insert(Operand);
  }
}

// Brings the analysis up to date for one plan of the merged CFG, chooses how the cost model is
// used, and applies the rewrite. Main loops and peel or remainder loops are controlled by separate
// options.
void llvm::vpo::applyVLSTransformToMergerPlan(VPlanner &Planner, const CfgMergerPlanDescr &Descr) {
  VPlanVLSAnalysis *Analysis = Planner.getVLSAnalysis();
  if (!Analysis || !Descr.Plan)
    return;
  const bool Auxiliary = !Descr.isMain();
  if (Auxiliary && !RemPeelVLS)
    return;
  auto *Plan = dyn_cast<VPlanVector>(Descr.Plan);
  // With fewer than 2 lanes there is nothing to combine across iterations.
  if (!Plan || Descr.VF < 2)
    return;
  // The references made while the factor was chosen may name accesses
  // that later preparation moved, predicated or erased: they are made
  // again from the plan as it is now.
  Analysis->getOVLSMemrefs(*Plan, Descr.VF, /*Force=*/true);
  // The rewritten plan's references name erased accesses: a later request
  // starts afresh.
  scope_exit Forget([&] { Analysis->forgetPlan(*Plan); });
  // Most loops have no group: no cost model is built for them.
  const VPlanVLSAnalysis::VLSInfo *Info = Analysis->getVLSInfo(*Plan);
  // This exit also passes through Forget, so the references made above are dropped even if nothing
  // is rewritten.
  if (!Info || Info->Groups.empty())
    return;
  // Any one of these is enough to skip the cost model: the level that forces the transform, or the
  // switch for this kind of loop being off.
  const bool WithoutCostModel = getVPlanVLSLevel() == VPlanVLSAlways ||
                                (Auxiliary && !UseCMRemPeelVLS) || (!Auxiliary && !UseCMMainVLS);
  if (WithoutCostModel) {
    applyVLSTransform(*Plan, *Analysis, Descr.VF, nullptr, false);
    return;
  }
  std::unique_ptr<VPlanCostModelInterface> CostModel =
      Planner.createCostModel(Plan, Descr.VF, Descr.UF);
  // The limited use of the cost model applies to the main loop alone; for peel and remainder loops
  // every group that passes check() is put to it.
  applyVLSTransform(*Plan, *Analysis, Descr.VF, CostModel.get(), LimitCMUse && !Auxiliary);
}
