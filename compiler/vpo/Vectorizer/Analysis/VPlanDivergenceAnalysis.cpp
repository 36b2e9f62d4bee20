//===- VPlanDivergenceAnalysis.cpp - Vector shapes of plan values ---------===//

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"

#include "Vectorizer/Analysis/VPlanValueTracking.h"
#include "Vectorizer/LaneWrapVersioning.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "HLInst.h"
#include "HLLoop.h"
#include "RegDDRef.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CheckedArithmetic.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MathExtras.h"

#include <tuple>

using namespace llvm;
using namespace llvm::vpo;

static cl::opt<bool> IgnoreIntegerOverflow(
    "vplan-da-ignore-integer-overflow", cl::init(true), cl::Hidden,
    cl::desc("Allow VPlan's divergence analysis to ignore integer overflow "
             "checks."));
static cl::opt<bool> EnableAndOptimization(
    "vplan-da-enable-and-optimization", cl::init(false), cl::Hidden,
    cl::desc("Allow VPlan's divergence analysis to enable 'and' clamping "
             "optimization."));
static cl::opt<bool> EnableZExtOptimization(
    "vplan-da-enable-zext-optimization", cl::init(false), cl::Hidden,
    cl::desc("Allow VPlan's divergence analysis to enable 'zext' optimization "
             "by ignoring wrapping behavior."));
static cl::opt<bool>
    VerifyDA("vplan-verify-da", cl::init(false), cl::Hidden,
             cl::desc("Run sanity-check on VPlan divergence analysis"));

using Kind = VPVectorShape::ShapeKind;
using VPVectorShape::ShapeKind::Uniform, VPVectorShape::ShapeKind::Periodic,
    VPVectorShape::ShapeKind::UnitStride, VPVectorShape::ShapeKind::Strided,
    VPVectorShape::ShapeKind::Random, VPVectorShape::ShapeKind::SOAUnitStride,
    VPVectorShape::ShapeKind::SOAStrided, VPVectorShape::ShapeKind::SOARandom,
    VPVectorShape::ShapeKind::SOAConverted, VPVectorShape::ShapeKind::Undefined;

namespace llvm {
namespace vpo {
namespace ShapeTables {
// clang-format off
#define R(a, b, c, d, e, f, g, h, i, j)                                        \
  { Kind(a), Kind(b), Kind(c), Kind(d), Kind(e), Kind(f), Kind(g), Kind(h),    \
    Kind(i), Kind(j) }
#define ZERO_ROW R(0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
const Row MulConversion[10] = {
  R(0, 4, 3, 3, 4, 9, 0, 0, 0, 0),
  R(4, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(3, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(3, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(4, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(9, 9, 9, 9, 9, 9, 0, 0, 0, 0),
  ZERO_ROW, ZERO_ROW, ZERO_ROW, ZERO_ROW,
};
const Row AddConversion[10] = {
  R(0, 4, 2, 3, 4, 9, 0, 0, 0, 0),
  R(4, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(2, 4, 3, 3, 4, 9, 0, 0, 0, 0),
  R(3, 4, 3, 3, 4, 9, 0, 0, 0, 0),
  R(4, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(9, 9, 9, 9, 9, 9, 0, 0, 0, 0),
  ZERO_ROW, ZERO_ROW, ZERO_ROW, ZERO_ROW,
};
const Row SubConversion[10] = {
  R(0, 4, 3, 4, 4, 9, 0, 0, 0, 0),
  R(4, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(2, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(3, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(4, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(9, 9, 9, 9, 9, 9, 0, 0, 0, 0),
  ZERO_ROW, ZERO_ROW, ZERO_ROW, ZERO_ROW,
};
const Row SelectConversion[10] = {
  R(0, 4, 3, 3, 4, 9, 9, 9, 9, 9),
  R(4, 4, 4, 4, 4, 9, 9, 9, 9, 9),
  R(3, 4, 2, 3, 4, 9, 9, 9, 9, 9),
  R(3, 4, 3, 3, 4, 9, 9, 9, 9, 9),
  R(4, 4, 4, 4, 4, 9, 9, 9, 9, 9),
  R(9, 9, 9, 9, 9, 5, 6, 7, 8, 9),
  R(9, 9, 9, 9, 9, 6, 6, 7, 8, 9),
  R(9, 9, 9, 9, 9, 7, 7, 7, 8, 9),
  R(9, 9, 9, 9, 9, 8, 8, 8, 8, 9),
  R(9, 9, 9, 9, 9, 9, 9, 9, 9, 9),
};
const Row GepConversion[10] = {
  R(0, 1, 3, 3, 4, 9, 0, 0, 0, 0),
  R(4, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(3, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(3, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(4, 4, 4, 4, 4, 9, 0, 0, 0, 0),
  R(5, 7, 6, 7, 7, 9, 0, 0, 0, 0),
  R(6, 7, 6, 7, 7, 9, 0, 0, 0, 0),
  R(7, 7, 7, 7, 7, 9, 0, 0, 0, 0),
  R(8, 8, 8, 8, 8, 9, 0, 0, 0, 0),
  R(9, 9, 9, 9, 9, 9, 0, 0, 0, 0),
};
#undef ZERO_ROW
#undef R
// clang-format on
} // namespace ShapeTables
} // namespace vpo
} // namespace llvm

using namespace llvm::vpo::ShapeTables;

namespace {

Kind lookup(const Row *Table, VPVectorShape A, VPVectorShape B) {
  return Table[A.getShapeKind()][B.getShapeKind()];
}

bool isUndefOrPoison(const VPValue *V) {
  auto *C = dyn_cast<VPConstant>(V);
  return C && isa<UndefValue>(C->getConstant());
}

/// Both signed and unsigned bounds of `Bits`-wide values.
bool fitsInInteger(unsigned Bits, const APInt &Min, const APInt &Max) {
  auto AsInt64 = [](const APInt &V) {
    return V.getBitWidth() <= 64 ? V.getSExtValue()
                                 : static_cast<int64_t>(V.extractBitsAsZExtValue(64, 0));
  };
  int64_t Lo = AsInt64(Min), Hi = AsInt64(Max);
  switch (Bits) {
  case 8:
    return Lo >= INT8_MIN && Hi <= INT8_MAX;
  case 16:
    return Lo >= INT16_MIN && Hi <= INT16_MAX;
  case 32:
    return Lo >= INT32_MIN && Hi <= INT32_MAX;
  case 64:
    return true;
  default:
    return false;
  }
}

bool hasBothWrapFlags(const VPInstruction *I) {
  return I->getOperatorKind() == VPInstruction::OverflowingBinaryOperatorKind &&
         I->hasNoSignedWrap() && I->hasNoUnsignedWrap();
}

/// `shl nsw (sext V), K` of a 32-bit V to a wider integer, by at most the
/// bits above V's: the sign extension of V shifted by K, the value the
/// shift pair `ashr (shl (ext V), C), C - K` stands for (see
/// computeVectorShapeForNarrowShift). InstCombine writes the pair so once
/// it knows the shift into the top bits does not wrap, as it does when the
/// product of the extension carries no-signed-wrap; the shift then is the
/// product V * 2^K, with room to spare, negative lanes included.
bool isShiftOfSignExtendedInt32(const VPInstruction *I, int64_t K) {
  if (I->getOperatorKind() != VPInstruction::OverflowingBinaryOperatorKind ||
      !I->hasNoSignedWrap() || !I->getType()->isIntegerTy())
    return false;
  unsigned Width = I->getType()->getIntegerBitWidth();
  if (Width <= 32 || Width > 64 || K > int64_t(Width) - 32)
    return false;
  auto *Ext = dyn_cast<VPInstruction>(I->getOperand(0));
  return Ext && Ext->getOpcode() == Instruction::SExt &&
         Ext->getOperand(0)->getType()->isIntegerTy(32);
}

bool isKindWithStride(Kind K) {
  return K == Uniform || K == UnitStride || K == Strided ||
         K == SOAUnitStride || K == SOAStrided;
}

} // namespace

DivergenceAnalysisBase::~DivergenceAnalysisBase() = default;

// Scalar peel and remainder plans are uniform throughout: a caller that
// marks or updates one has taken it for a vector plan. Checking builds stop
// there; release builds ignore the call.
static void refuseScalarPlanChange([[maybe_unused]] const char *What) {
#if !defined(NDEBUG) || defined(ZEMYX_VPLAN_CHECKING)
  report_fatal_error(Twine("scalar plans are not ") + What);
#endif
}

void DivergenceAnalysisScalar::markUniform(const VPValue &) {
  refuseScalarPlanChange("marked");
}
void DivergenceAnalysisScalar::markDivergent(const VPValue &) {
  refuseScalarPlanChange("marked");
}
void DivergenceAnalysisScalar::updateDivergence(VPValue &) {
  refuseScalarPlanChange("updated");
}

DivergenceAnalysis::DivergenceAnalysis(unsigned LargestVF)
    : DivergenceAnalysisBase(VectorKind), LargestVF(LargestVF) {}

DivergenceAnalysis::~DivergenceAnalysis() = default;

VPValue *DivergenceAnalysis::getConstantInt(int64_t Val) const {
  if (!Plan)
    return nullptr;
  return Plan->getVPConstant(APInt(64, static_cast<uint64_t>(Val), true));
}

VPVectorShape DivergenceAnalysis::getUniformVectorShape() const {
  if (!ZeroStride || ZeroStridePlan != Plan) {
    ZeroStride = getConstantInt(0);
    ZeroStridePlan = Plan;
  }
  return VPVectorShape(Uniform, ZeroStride);
}

VPVectorShape DivergenceAnalysis::getStridedVectorShape(int64_t S) const {
  return VPVectorShape(Strided, getConstantInt(S));
}

VPVectorShape DivergenceAnalysis::makeShape(Kind K,
                                            std::optional<APInt> Stride) const {
  if (K == Uniform)
    return getUniformVectorShape();
  if (!isKindWithStride(K) || !Stride)
    return VPVectorShape(K);
  if (!Stride->isSignedIntN(64))
    return VPVectorShape(Random);
  return VPVectorShape(K, getConstantInt(Stride->getSExtValue()));
}

bool DivergenceAnalysis::getConstantIntVal(const VPValue *V, int64_t &Val) {
  auto *C = dyn_cast_or_null<VPConstantInt>(V);
  if (!C || C->getConstantInt()->getBitWidth() > 64)
    return false;
  Val = C->getConstantInt()->getSExtValue();
  return true;
}

uint64_t DivergenceAnalysis::getTypeSizeInBytes(Type *Ty) const {
  return Plan->getDataLayout()->getTypeAllocSize(Ty).getFixedValue();
}

bool DivergenceAnalysis::isAlwaysUniform(const VPValue &V) const {
  if (isa<VPConstant>(V) || isa<VPExternalDef>(V) || isa<VPMetadataAsValue>(V) ||
      isa<VPLiveInValue>(V) || isa<VPRegion>(V))
    return true;
  if (V.getType() && V.getType()->isLabelTy())
    return true;
  if (auto *Call = dyn_cast<VPCallInstruction>(&V))
    return Call->hasFnAttr("opencl-vec-uniform-return");
  return false;
}

VPVectorShape DivergenceAnalysis::getVectorShape(const VPValue &V) const {
  if (isAlwaysUniform(V))
    return getUniformVectorShape();
  const VPVectorShape *S = VectorShapes.find(&V);
  return S ? *S : VPVectorShape(Undefined);
}

bool DivergenceAnalysis::isDivergent(const VPValue &V) const {
  return !isAlwaysUniform(V) && !getVectorShape(V).isUniform();
}

bool DivergenceAnalysis::updateVectorShape(const VPValue *V, VPVectorShape S) {
  VPVectorShape *Held = VectorShapes.find(V);
  VPVectorShape Cur = Held ? *Held : VPVectorShape(Undefined);
  if (Cur.isUndefined() && S.isUndefined())
    return false;
  if (Cur.getShapeKind() == S.getShapeKind()) {
    if (S.getShapeKind() == SOAStrided)
      return false;
    // Losing a known stride is a change: keeping it would claim a stride
    // the operands no longer give (an edited `mul` by a uniform unknown).
    // Gaining one is not, so the fixpoint only moves towards less precise
    // strides and terminates.
    std::optional<int64_t> A = Cur.getConstantStride(), B = S.getConstantStride();
    if (!A || (B && *A == *B))
      return false;
  }
  if (Held)
    *Held = S;
  else
    VectorShapes[V] = S;
  return true;
}

void DivergenceAnalysis::markUniform(const VPValue &V) {
  updateVectorShape(&V, getUniformVectorShape());
}

void DivergenceAnalysis::markDivergent(const VPValue &V) {
  VPVectorShape S = getVectorShape(V);
  if (S.isAnyStrided())
    return;
  updateVectorShape(&V, VPVectorShape(S.isSOAShape() ? SOARandom : Random));
}

bool DivergenceAnalysis::isSOAShape(const VPValue *V) const {
  return getVectorShape(*V).isSOAShape();
}

bool DivergenceAnalysis::isSOAUnitStride(const VPValue *V) const {
  return !V->getType()->isVectorTy() && getVectorShape(*V).isSOAUnitStride();
}

bool DivergenceAnalysis::hasBeenSOAConverted(const VPValue *V) const {
  return getVectorShape(*V).hasBeenSOAConverted();
}

bool DivergenceAnalysis::isUnitStridePtr(const VPValue *Ptr, Type *AccessTy,
                                         bool &IsNegOneStride) const {
  IsNegOneStride = false;
  if (Ptr->getType()->isVectorTy())
    return false;
  VPVectorShape S = getVectorShape(*Ptr);
  if (S.isSOAUnitStride())
    return true;
  // The shape first: most pointers are not strided, and the layout
  // questions below cost more.
  if (S.getShapeKind() != Strided)
    return false;
  const DataLayout &DL = *Plan->getDataLayout();
  if (!AccessTy->isSized() ||
      DL.getTypeAllocSizeInBits(AccessTy) != DL.getTypeSizeInBits(AccessTy))
    return false;
  std::optional<int64_t> Stride = S.getConstantStride();
  if (!Stride)
    return false;
  uint64_t Size = DL.getTypeAllocSize(AccessTy).getFixedValue();
  uint64_t Magnitude = *Stride < 0 ? 0 - static_cast<uint64_t>(*Stride)
                                   : static_cast<uint64_t>(*Stride);
  if (Magnitude != Size)
    return false;
  IsNegOneStride = *Stride < 0;
  return true;
}

bool DivergenceAnalysis::isUnitStridePtr(const VPValue *Ptr,
                                         Type *AccessTy) const {
  bool IsNegOneStride;
  return isUnitStridePtr(Ptr, AccessTy, IsNegOneStride);
}

bool DivergenceAnalysis::isUnitStrideLoadStore(const VPLoadStoreInst *I,
                                               bool &IsNegOneStride) const {
  if (!isUnitStridePtr(I->getPointerOperand(), I->getValueType(),
                       IsNegOneStride))
    return false;
  return !IsNegOneStride || I->isReverseAccessAllowed();
}

bool DivergenceAnalysis::isUniformLoadStoreForVF(const VPLoadStoreInst *I,
                                                 unsigned VF) const {
  VPVectorShape S = getVectorShape(*I->getPointerOperand());
  // A period of 1 is what joins and clones leave: the period is unknown.
  return S.getShapeKind() == Periodic && S.getPeriod() >= 2 &&
         VF >= S.getPeriod();
}

bool DivergenceAnalysis::isReachable(const VPBasicBlock *BB) const {
  return !DT || !BB || DT->getNode(BB);
}

bool DivergenceAnalysis::isTemporalDivergent(const VPBasicBlock &ObservingBlock,
                                             const VPValue &V) const {
  auto *I = dyn_cast<VPInstruction>(&V);
  // A value seen in its own block is inside its own loop, and without a
  // divergent loop (exit) no value is temporally divergent: both answers
  // come before the loop look-ups, hashed per block.
  if (!I || !LI || !I->getParent() || I->getParent() == &ObservingBlock ||
      (IsLCSSA ? !hasAnyBlockMark(ExitMark) : DivergentLoops.empty()))
    return false;
  const VPLoop *L = getLoopFor(I->getParent());
  if (!L || (!IsLCSSA && L == RegionLoop))
    return false;
  // The observing block's loop once, then membership up its nest; the
  // loops' block sets are hashed, and the region loop's is the whole plan.
  const VPLoop *ObservingLoop = getLoopFor(&ObservingBlock);
  if (contains(L, ObservingLoop))
    return false;
  if (IsLCSSA)
    return hasBlockMark(ExitMark, &ObservingBlock);
  for (; L && L != RegionLoop; L = L->getParentLoop()) {
    if (contains(L, ObservingLoop))
      return false;
    if (DivergentLoops.contains(L))
      return true;
  }
  return false;
}

const VPLoop *DivergenceAnalysis::getLoopFor(const VPBasicBlock *BB) const {
  if (LoopTableFresh && BB->getParent() == Plan)
    return SDA->getLoopFor(BB);
  return LI->getLoopFor(BB);
}

unsigned char *DivergenceAnalysis::getMarkSlot(const VPBasicBlock *BB) const {
  if (MarksByNumber.empty() || BB->getParent() != MarksPlan ||
      MarksPlan->getBlockNumberEpoch() != MarksEpoch)
    return nullptr;
  unsigned Number = BB->getNumber();
  return Number < MarksByNumber.size() ? &MarksByNumber[Number] : nullptr;
}

bool DivergenceAnalysis::addBlockMark(BlockMark M, const VPBasicBlock *BB) {
  unsigned char *Slot = getMarkSlot(BB);
  if (Slot && (*Slot & M))
    return false;
  if (!LoopTableFresh || !Slot) {
    // A block the table cannot answer for may have been marked under
    // another number.
    if (!Slot && !TableMarks.empty())
      moveTableMarksToSets();
    return getMarkSet(M).insert(BB).second;
  }
  if (getMarkSet(M).contains(BB))
    return false;
  *Slot |= M;
  TableMarks.emplace_back(BB, M);
  ++NumTableMarks[M - 1];
  return true;
}

bool DivergenceAnalysis::hasBlockMark(BlockMark M, const VPBasicBlock *BB) const {
  const unsigned char *Slot = getMarkSlot(BB);
  if (Slot && (*Slot & M))
    return true;
  if (!Slot && !TableMarks.empty())
    moveTableMarksToSets();
  return getMarkSet(M).contains(BB);
}

void DivergenceAnalysis::moveTableMarksToSets() const {
  DivergentJoinBlocks.reserve(DivergentJoinBlocks.size() + NumTableMarks[0]);
  DivergentLoopExits.reserve(DivergentLoopExits.size() + NumTableMarks[1]);
  for (auto [BB, M] : TableMarks)
    getMarkSet(M).insert(BB);
  TableMarks.clear();
  NumTableMarks[0] = NumTableMarks[1] = 0;
  MarksByNumber.clear();
  MarksByNumber.shrink_to_fit();
}

bool DivergenceAnalysis::contains(const VPLoop *L, const VPLoop *Inner) {
  for (; Inner; Inner = Inner->getParentLoop())
    if (Inner == L)
      return true;
  return false;
}

VPVectorShape DivergenceAnalysis::getObservedShape(const VPBasicBlock &Block,
                                                   const VPValue &V) const {
  if (isTemporalDivergent(Block, V))
    return VPVectorShape(Random);
  return getVectorShape(V);
}

bool DivergenceAnalysis::isSweepBlock(const VPBasicBlock *BB) const {
  unsigned Number = BB->getParent() == Plan ? BB->getNumber() : ~0u;
  return Number < SweepBlocks.size() ? SweepBlocks[Number]
                                     : OtherSweepBlocks.contains(BB);
}

void DivergenceAnalysis::pushToWorklist(const VPInstruction &I) {
  bool *Queued = OnWorklist.find(&I);
  if (!Queued) {
    // During the sweep an instruction without an entry is one the sweep
    // has yet to reach, so it is queued already; unless its block is not
    // on the sweep's way at all.
    if (SweepBlock && (I.getParent() == SweepBlock || isSweepBlock(I.getParent())))
      return;
    Queued = OnWorklist.insert(&I).first;
  }
  if (*Queued)
    return;
  *Queued = true;
  Worklist.push_back(&I);
}

void DivergenceAnalysis::pushUsers(const VPValue &V) {
  for (const VPUser *U : V.users())
    if (auto *I = dyn_cast<VPInstruction>(U))
      pushToWorklist(*I);
}

void DivergenceAnalysis::pushReadersThrough(const VPInstruction &I) {
  // A zero extension of a trunc and a shift pair read the operand of the
  // trunc or of the shl (and a shift pair that of an extension below it):
  // they must see its changes even when the instruction between keeps its
  // own shape.
  unsigned Opcode = I.getOpcode();
  for (const VPUser *U : I.users()) {
    auto *UI = dyn_cast<VPInstruction>(U);
    if (!UI)
      continue;
    unsigned UserOpcode = UI->getOpcode();
    if ((Opcode == Instruction::Trunc && UserOpcode == Instruction::ZExt) ||
        (Opcode == Instruction::Shl &&
         (UserOpcode == Instruction::AShr || UserOpcode == Instruction::LShr)) ||
        ((Opcode == Instruction::SExt || Opcode == Instruction::ZExt) &&
         UserOpcode == Instruction::Shl))
      pushToWorklist(*UI);
  }
}

void DivergenceAnalysis::pushPhis(const VPBasicBlock &BB, bool OnlyUniform) {
  for (const VPInstruction &I : BB)
    if (isa<VPPHINode>(I) && (!OnlyUniform || !isDivergent(I)))
      pushToWorklist(I);
}

void DivergenceAnalysis::sweepInRPO() {
  rebuildInductionInitPointers();
  VPBasicBlock *Entry = Plan->getEntryBlock();
  if (!Entry)
    return;
  // Every instruction starts on the worklist, in reverse post-order. The
  // sweep pops that initial list without building it: an instruction the
  // sweep has not reached has no worklist entry yet and counts as queued,
  // so only the values pushed again behind it go into the queue, in the
  // order a full list would have taken them. The tables number the
  // instructions in the order of this walk, which the fixpoint then
  // follows, so both read their slots in sequence.
  VectorShapes.setPlan(Plan);
  OnWorklist.setPlan(Plan);
  OnWorklist.clear();
  VectorShapes.reserveForPlan();
  OnWorklist.reserveForPlan();
  SweepBlocks.assign(Plan->getMaxBlockNumber(), false);
  OtherSweepBlocks.clear();
  SmallVector<VPBasicBlock *, 64> PostOrder;
  PostOrder.reserve(Plan->size());
  computePostOrder(Entry, PostOrder);
  PlanHasHIRData = false;
  for (VPBasicBlock *BB : reverse(PostOrder)) {
    SweepBlock = BB;
    bool Reachable = isReachable(BB);
    for (VPInstruction &I : *BB) {
      VPlanUtils::prefetchRecordsAhead(&I);
      PlanHasHIRData |= I.hasHIRData();
      OnWorklist.insert(&I);
      ++NumWorklistPops;
      if (Reachable && !isAlwaysUniform(I))
        visit(I);
    }
  }
  SweepBlock = nullptr;
  SweepBlocks.clear();
  OtherSweepBlocks.clear();
  drainWorklist();
}

void DivergenceAnalysis::computePostOrder(VPBasicBlock *Entry,
                                          SmallVectorImpl<VPBasicBlock *> &PostOrder) {
  // LLVM's post-order: successors in order, each block after all the blocks
  // it reaches first. Its iterators carry the whole stack, which a range
  // copies; on a chain of blocks the stack is as deep as the plan.
  using Frame = std::tuple<VPBasicBlock *, VPBasicBlock::succ_iterator,
                           VPBasicBlock::succ_iterator>;
  SmallVector<Frame, 32> Stack;
  auto FirstVisit = [this](const VPBasicBlock *BB) {
    unsigned Number = BB->getParent() == Plan ? BB->getNumber() : ~0u;
    if (Number >= SweepBlocks.size())
      return OtherSweepBlocks.insert(BB).second;
    if (SweepBlocks[Number])
      return false;
    SweepBlocks[Number] = true;
    return true;
  };
  FirstVisit(Entry);
  Stack.emplace_back(Entry, Entry->succ_begin(), Entry->succ_end());
  while (!Stack.empty()) {
    auto &[BB, Next, End] = Stack.back();
    if (Next == End) {
      PostOrder.push_back(BB);
      Stack.pop_back();
      continue;
    }
    VPBasicBlock *Succ = *Next++;
    if (FirstVisit(Succ))
      Stack.emplace_back(Succ, Succ->succ_begin(), Succ->succ_end());
  }
}

void DivergenceAnalysis::rebuildInductionInitPointers() {
  InductionInitPtrs.clear();
  VPBasicBlock *Preheader = RegionLoop ? RegionLoop->getLoopPreheader() : nullptr;
  if (!Preheader)
    return;
  for (VPInstruction &I : *Preheader) {
    auto *Init = dyn_cast<VPInductionInit>(&I);
    if (!Init)
      continue;
    for (VPUser *U : Init->users()) {
      auto *Store = dyn_cast<VPInstruction>(U);
      if (Store && Store->getOpcode() == Instruction::Store &&
          Store->getParent() == Preheader) {
        InductionInitPtrs[Store->getOperand(1)] = Init;
        break;
      }
    }
  }
}

void DivergenceAnalysis::visit(const VPInstruction &I) {
  VPVectorShape S = computeVectorShape(&I);
  if (!updateVectorShape(&I, S)) {
    pushReadersThrough(I);
    return;
  }
  pushUsers(I);
  if (I.isBranch() && !S.isUniform())
    propagateBranchDivergence(I);
}

void DivergenceAnalysis::drainWorklist() {
  while (!Worklist.empty()) {
    const VPInstruction *I = Worklist.front();
    Worklist.pop_front();
    *OnWorklist.find(I) = false;
    ++NumWorklistPops;
    if (isAlwaysUniform(*I) || !isReachable(I->getParent()))
      continue;
    visit(*I);
  }
}

void DivergenceAnalysis::ensureSyncDependence() {
  if (SDA)
    return;
  // A cloned analysis has neither trees nor a sync dependence analysis:
  // build them from the plan's current state.
  if (!Plan->getDT() || !Plan->getDT()->isValid())
    Plan->computeDT();
  if (!Plan->getPDT() || !Plan->getPDT()->isValid())
    Plan->computePDT();
  if (!Plan->getVPLoopInfo())
    Plan->computeVPLoopInfo();
  DT = Plan->getDT();
  PDT = Plan->getPDT();
  LI = Plan->getVPLoopInfo();
  SDA = std::make_unique<SyncDependenceAnalysisImpl>(*DT, *PDT, *LI);
}

void DivergenceAnalysis::propagateBranchDivergence(const VPInstruction &Term) {
  ensureSyncDependence();
  const VPBasicBlock *B = Term.getParent();
  const ControlDivergenceDesc &Desc = SDA->getJoinBlocks(Term);
  // Asked only for a branch that makes its loop divergent.
  const VPLoop *L = Desc.LoopDivBlocks.empty() ? nullptr : getLoopFor(B);
  for (const VPBasicBlock *J : Desc.JoinDivBlocks)
    if (addBlockMark(JoinMark, J))
      pushPhis(*J, /*OnlyUniform=*/true);
  for (const VPBasicBlock *X : Desc.LoopDivBlocks) {
    if (!addBlockMark(JoinMark, X))
      continue;
    pushPhis(*X, /*OnlyUniform=*/true);
    addBlockMark(ExitMark, X);
    if (L && DivergentLoops.insert(L).second && !IsLCSSA)
      taintLoopLiveOuts(*L);
  }
}

void DivergenceAnalysis::taintLoopLiveOuts(const VPLoop &L) {
  // The values of L (and of its inner loops) now look random after L: their
  // users outside L, inside the region loop, are recomputed. Every such
  // user lies on a path from an exit of L; walking the users instead of the
  // blocks after the exits keeps a chain of divergent loops linear. Loop
  // membership comes from the sync dependence analysis' block table: the
  // region loop's block set is as large as the plan, and hashing into it is
  // a miss per user. After the plan is edited the loop info answers.
  auto IsIn = [this](const VPBasicBlock *BB, const VPLoop *Loop) {
    return LoopTableFresh ? contains(Loop, getLoopFor(BB)) : Loop->contains(BB);
  };
  for (const VPBasicBlock *BB : L.blocks())
    for (const VPInstruction &I : *BB)
      for (const VPUser *U : I.users()) {
        auto *UI = dyn_cast<VPInstruction>(U);
        const VPBasicBlock *UB = UI ? UI->getParent() : nullptr;
        if (!UB || IsIn(UB, &L) || (RegionLoop && !IsIn(UB, RegionLoop)) ||
            isAlwaysUniform(*UI))
          continue;
        pushToWorklist(*UI);
      }
}

void DivergenceAnalysis::compute(VPlanVector *P, VPLoop *Region,
                                 VPLoopInfo *LoopInfo,
                                 VPlanValueTracking *Tracking,
                                 VPDominatorTree &DomTree,
                                 VPPostDominatorTree &PostDomTree, bool LCSSA) {
  Plan = P;
  IdsMayWrapInStep = P->idsMayWrapInStep();
  RegionLoop = Region;
  LI = LoopInfo;
  VT = Tracking;
  DT = &DomTree;
  PDT = &PostDomTree;
  IsLCSSA = LCSSA;
  SDA = std::make_unique<SyncDependenceAnalysisImpl>(DomTree, PostDomTree,
                                                     *LoopInfo);
  // The plan does not change while the shapes are computed: until then the
  // sync dependence analysis' block table answers loop questions, and the
  // walk's block marks go to a table by the block numbers of now.
  if (!TableMarks.empty())
    moveTableMarksToSets();
  MarksByNumber.assign(P->getMaxBlockNumber(), 0);
  MarksPlan = P;
  MarksEpoch = P->getBlockNumberEpoch();
  LoopTableFresh = true;
  sweepInRPO();
  LoopTableFresh = false;
  if (VerifyDA)
    verifyVectorShapes();
  // After the check: the rules alone give these pointers Random.
  improveStrideUsingIR();
}

/// The HIR instruction a plan instruction stands for, when its HIR data
/// names one.
static const loopopt::HLInst *getHIRInst(const VPInstruction &I) {
  const VPInstDataHIR *Data = I.getHIRData().getInstData();
  // The node's pointer with flags in its low three bits; below 8, flags only.
  if (!Data || Data->NodeWord < 8)
    return nullptr;
  auto *Node = reinterpret_cast<const loopopt::HLNode *>(Data->NodeWord & ~uintptr_t(7));
  return dyn_cast<loopopt::HLInst>(Node);
}

/// The memory reference of the instruction's HIR operand, else the
/// right-hand reference of its HIR instruction; null when neither is a
/// memory reference or the one found is an address computation.
static const loopopt::RegDDRef *getHIRMemRef(const VPInstruction &I,
                                             const loopopt::HLInst &HInst) {
  const loopopt::RegDDRef *Ref = nullptr;
  if (const auto *Blob = dyn_cast_or_null<VPBlob>(I.getHIRData().getOperand()))
    if (const loopopt::DDRef *R = Blob->getRef())
      Ref = dyn_cast<loopopt::RegDDRef>(R);
  if (!Ref || !Ref->isMemRef())
    Ref = HInst.getRvalDDRef();
  if (!Ref || !Ref->isMemRef() || Ref->isAddressOf())
    return nullptr;
  return Ref;
}

/// Nesting level of the nearest loop around `N`; 0 at region level.
static unsigned getParentLoopLevel(const loopopt::HLNode &N) {
  for (const loopopt::HLNode *P = N.getParent(); P; P = P->getParent())
    if (const auto *L = dyn_cast<loopopt::HLLoop>(P))
      return L->getNestingLevel();
  return 0;
}

void DivergenceAnalysis::improveStrideUsingIR() {
  // Plans of LLVM IR have no HIR instruction to ask.
  if (!PlanHasHIRData || !RegionLoop || !RegionLoop->isInnermost())
    return;
  for (const VPBasicBlock &BB : *Plan)
    for (const VPInstruction &I : BB) {
      switch (I.getOpcode()) {
      case Instruction::Load:
      case VPInstruction::ExpandLoad:
      case VPInstruction::ExpandLoadNonu:
      case Instruction::Store:
      case VPInstruction::CompressStore:
      case VPInstruction::CompressStoreNonu:
        break;
      default:
        continue;
      }
      const loopopt::HLInst *HInst = getHIRInst(I);
      if (!HInst)
        continue;
      const VPValue *Ptr = cast<VPLoadStoreInst>(I).getPointerOperand();
      if (getVectorShape(*Ptr).getShapeKind() != Random || !I.isUnderlyingIRValid())
        continue;
      const loopopt::RegDDRef *Ref = getHIRMemRef(I, *HInst);
      int64_t Stride = 0;
      if (Ref && Ref->getConstStrideAtLevel(getParentLoopLevel(*HInst), &Stride, nullptr,
                                            false, false))
        updateVectorShape(Ptr, getStridedVectorShape(Stride));
    }
}

void DivergenceAnalysis::updateDivergence(VPValue &V) {
  assert(isa<VPInstruction>(V) && "only instructions are updated");
  auto *I = dyn_cast<VPInstruction>(&V);
  if (!I)
    return;
  SmallPtrSet<VPInstruction *, 1> Seeds;
  Seeds.insert(I);
  recomputeShapes(Seeds);
}

void DivergenceAnalysis::recomputeShapes(
    const SmallPtrSetImpl<VPInstruction *> &Seeds, bool RecomputeAll,
    bool Verify) {
  if (Seeds.empty())
    return;
  // Only what is still queued has its flag set.
  for (const VPInstruction *I : Worklist)
    *OnWorklist.find(I) = false;
  Worklist.clear();
  if (RecomputeAll) {
    VectorShapes.clear();
    sweepInRPO();
  } else {
    for (VPInstruction *I : Seeds) {
      if (!isAlwaysUniform(*I)) {
        VPVectorShape S = computeVectorShape(I);
        updateVectorShape(I, S);
        if (I->isBranch() && !S.isUniform())
          propagateBranchDivergence(*I);
      }
      pushUsers(*I);
    }
    rebuildInductionInitPointers();
    drainWorklist();
  }
  if (Verify && VerifyDA)
    verifyVectorShapes();
}

void DivergenceAnalysis::verifyVectorShapes() {
  VPBasicBlock *Entry = Plan->getEntryBlock();
  if (!Entry)
    return;
#if !defined(NDEBUG) || defined(ZEMYX_VPLAN_CHECKING)
  // Every held shape must be what its rule gives on the final shapes.
  for (VPBasicBlock *BB : depth_first(Entry))
    for (const VPInstruction &I : *BB) {
      if (!VectorShapes.contains(&I))
        continue;
      VPVectorShape Fresh = computeVectorShape(&I);
      VPVectorShape Held = *VectorShapes.find(&I);
      // Stale is what the change rule would store: another kind, or a held
      // constant stride that the rule no longer gives.
      std::optional<int64_t> HeldStride = Held.getConstantStride();
      bool Stale = Fresh.getShapeKind() != Held.getShapeKind() ||
                   (HeldStride && Fresh.getShapeKind() != SOAStrided &&
                    Fresh.getConstantStride() != HeldStride);
      if (Stale) {
        std::string Msg = "divergence analysis holds a stale shape for '";
        Msg += I.getName().str();
        Msg += "'";
        report_fatal_error(Twine(Msg));
      }
    }
#else
  for (VPBasicBlock *BB : depth_first(Entry))
    (void)BB;
#endif
}

void DivergenceAnalysis::cloneVectorShapes(
    VPlanVector *NewPlan, DenseMap<VPValue *, VPValue *> &ValueMap,
    const VPDenseValueMap<VPValue *> *InstTable) {
  auto *NewDA = dyn_cast_or_null<DivergenceAnalysis>(NewPlan->getVPlanDA());
  if (!NewDA)
    return;
  NewDA->VectorShapes.setPlan(NewPlan);
  NewDA->OnWorklist.setPlan(NewPlan);
  // Held shapes in the order of their numbers. A whole-plan copy numbers
  // its instructions as their originals, so the copy's slots fill in order
  // (uncopied ones are numbered here, in the order the original was
  // analysed). A key is looked up before it is read: shapes of
  // instructions erased since they were computed stay in the table, never
  // in the instruction table or the map, which hold live values only. An
  // erased instruction's memory may hold a new instruction by now, which
  // they do send somewhere; a slotted entry is that value's only while the
  // value still carries the slot's number, which its plan gives once.
  // Values without a held shape give nothing (Undefined stores nothing;
  // always-uniform values never have a shape).
  NewDA->VectorShapes.reserveForPlan();
  auto Lookup = [&](VPValue *V) -> VPValue * {
    if (VPValue *const *Entry = InstTable ? InstTable->find(V) : nullptr)
      return *Entry;
    return ValueMap.lookup(V);
  };
  VPValue *LastStride = nullptr, *LastMapped = nullptr;
  VectorShapes.forEach([&](const VPValue *Old, const VPVectorShape &S, unsigned Slot) {
    auto *Key = const_cast<VPValue *>(Old);
    if (S.isUndefined())
      return;
    // Strides are a few constants: look each run of one up once.
    VPValue *Stride = S.getStride();
    if (Stride && Stride != LastStride) {
      LastStride = Stride;
      LastMapped = Lookup(Stride);
    }
    if (Stride && LastMapped)
      Stride = LastMapped;
    VPVectorShape Copied(S.getShapeKind(), Stride);
    // The copy of an original in its slot carries the slot's number: the
    // shape goes to the same slot, and neither record is read.
    if (VPValue *const *Entry = InstTable ? InstTable->findInSlot(Slot, Key) : nullptr) {
      *NewDA->VectorShapes.insertNumbered(*Entry, Slot).first = Copied;
      return;
    }
    VPValue *const *Side = InstTable ? InstTable->findInSideMap(Key) : nullptr;
    VPValue *New = Side ? *Side : ValueMap.lookup(Key);
    if (!New || (Slot && Key->getDenseNumber() != Slot) || isa<VPBasicBlock>(Old))
      return;
    NewDA->updateVectorShape(New, Copied);
  });
}

void DivergenceAnalysis::cloneDAData(VPlanVector *NewPlan,
                                     DenseMap<VPValue *, VPValue *> &ValueMap,
                                     const VPDenseValueMap<VPValue *> *InstTable) {
  auto *NewDA = dyn_cast_or_null<DivergenceAnalysis>(NewPlan->getVPlanDA());
  if (!NewDA)
    return;
  NewDA->Plan = NewPlan;
  auto MapBlock = [&](const VPBasicBlock *BB) {
    return cast<VPBasicBlock>(ValueMap.lookup(const_cast<VPBasicBlock *>(BB)));
  };
  moveTableMarksToSets();
  for (const VPBasicBlock *BB : DivergentLoopExits)
    NewDA->DivergentLoopExits.insert(MapBlock(BB));
  for (const VPBasicBlock *BB : DivergentJoinBlocks)
    NewDA->DivergentJoinBlocks.insert(MapBlock(BB));
  NewDA->LI = NewPlan->getVPLoopInfo();
  if (NewDA->LI)
    for (const VPLoop *L : DivergentLoops)
      NewDA->DivergentLoops.insert(NewDA->LI->getLoopFor(MapBlock(L->getHeader())));
  cloneVectorShapes(NewPlan, ValueMap, InstTable);
  NewDA->IsLCSSA = IsLCSSA;
}

//===----------------------------------------------------------------------===//
// Shape rules.
//===----------------------------------------------------------------------===//

VPVectorShape DivergenceAnalysis::computeVectorShape(const VPInstruction *I) {
  const VPBasicBlock &BB = *I->getParent();
  auto Observed = [&](unsigned Op) {
    return getObservedShape(BB, *I->getOperand(Op));
  };
  unsigned Opcode = I->getOpcode();
  switch (Opcode) {
  case Instruction::PHI:
    return computeVectorShapeForPhiNode(I);
  case Instruction::GetElementPtr:
  case VPInstruction::Subscript:
    return computeVectorShapeForMemAddrInst(I);
  case Instruction::Load:
    return computeVectorShapeForLoadInst(I);
  case Instruction::Store:
    return Observed(1);
  case Instruction::ICmp:
  case Instruction::FCmp:
    return computeVectorShapeForCmpInst(I);
  case Instruction::ExtractElement:
  case Instruction::InsertElement:
    return computeVectorShapeForInsertExtractInst(I);
  case Instruction::Br:
    return I->getNumOperands() == 3 ? Observed(2) : getUniformVectorShape();
  case Instruction::FNeg:
  case VPInstruction::Abs:
    return computeVectorShapeForUnaryInst(I);
  case Instruction::Call:
    return computeVectorShapeForCallInst(I);
  case Instruction::Select:
    return computeVectorShapeForSelectInst(I);
  case Instruction::ShuffleVector:
    return computeVectorShapeForShuffleVectorInst(I);
  case VPInstruction::Not:
  case VPInstruction::Pred:
  case VPInstruction::HIRCopy:
  case VPInstruction::EarlyExitCond:
  case VPInstruction::EarlyExitExecMask:
    return Observed(0);
  case VPInstruction::InductionInit:
    return computeVectorShapeForInductionInit(cast<VPInductionInit>(I));
  case VPInstruction::AllocatePrivate:
    return computeVectorShapeForAllocateInst(cast<VPAllocatePrivate>(I));
  case VPInstruction::ReductionInit:
    if (cast<VPReductionInit>(I)->isForInscan())
      return getUniformVectorShape();
    break;
  case VPInstruction::Blend:
    return joinOperandShapes(I);
  case VPInstruction::AllZeroCheck:
  case VPInstruction::InductionInitStep:
  case VPInstruction::InductionFinal:
  case VPInstruction::ReductionInitArray:
  case VPInstruction::ReductionFinal:
  case VPInstruction::ReductionFinalF90DV:
  case VPInstruction::ReductionFinalUDR:
  case VPInstruction::ReductionFinalInscan:
  case VPInstruction::ReductionFinalArray:
  case VPInstruction::ReductionFinalCmplx:
  case VPInstruction::OrigTripCountCalculation:
  case VPInstruction::VectorTripCountCalculation:
  case VPInstruction::ScalarRemainder:
  case VPInstruction::OrigLiveOutPeel:
  case VPInstruction::OrigLiveOutRemainder:
  case VPInstruction::PushVF:
  case VPInstruction::PopVF:
  case VPInstruction::VLSLoad:
  case VPInstruction::VLSStore:
  case VPInstruction::VLSGather:
  case VPInstruction::VLSScatter:
  case VPInstruction::VLSInsert:
  case VPInstruction::InvSCEVWrapper:
  case VPInstruction::PrivateFinalCond:
  case VPInstruction::PrivateFinalCondMem:
  case VPInstruction::PrivateFinalUncond:
  case VPInstruction::PrivateFinalUncondMem:
  case VPInstruction::PrivateFinalMasked:
  case VPInstruction::PrivateFinalMaskedMem:
  case VPInstruction::PrivateFinalArray:
  case VPInstruction::PrivateFinalArrayMasked:
  case VPInstruction::PrivateLastValueNonPOD:
  case VPInstruction::PrivateNonPODArrayCtor:
  case VPInstruction::PrivateNonPODArrayDtor:
  case VPInstruction::PrivateLastValueNonPODArray:
  case VPInstruction::PrivateLastValueNonPODArrayMasked:
  case VPInstruction::CompressExpandInit:
  case VPInstruction::CompressExpandFinal:
  case VPInstruction::CompressExpandIndexInc:
  case VPInstruction::CompressExpandActiveCount:
  case VPInstruction::PrivateLastValueNonPODMasked:
  case VPInstruction::ConflictInsn:
  case VPInstruction::ConvertMaskToInt:
  case VPInstruction::RunningInclusiveUDS:
  case VPInstruction::RunningExclusiveUDS:
  case VPInstruction::ExtractLastVectorLane:
  case VPInstruction::F90DVPrivateFinal:
  case VPInstruction::F90DVPrivateFinalMasked:
  case VPInstruction::EarlyExitLane:
  case VPInstruction::EarlyExitID:
  case VPInstruction::SelectValOrLane:
  // One lane's index, and the value read at it: a single scalar for all
  // lanes, whatever the mask and the vector read from.
  case VPInstruction::ActiveLane:
  case VPInstruction::ActiveLaneExtract:
    return getUniformVectorShape();
  default:
    break;
  }
  if (Instruction::isBinaryOp(Opcode))
    return computeVectorShapeForBinaryInst(I);
  if (Instruction::isCast(Opcode))
    return computeVectorShapeForCastInst(I);
  // Every other opcode, the reduction init and the dope-vector buffers
  // among them.
  return VPVectorShape(Random);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForPhiNode(
    const VPInstruction *I) {
  const VPBasicBlock &BB = *I->getParent();
  VPVectorShape Joined(Undefined);
  SmallPtrSet<const VPValue *, 4> Distinct;
  for (const VPValue *In : I->operands()) {
    Joined = VPVectorShape::joinShapes(Joined, getObservedShape(BB, *In));
    if (In != I && !isUndefOrPoison(In))
      Distinct.insert(In);
  }
  if (Distinct.size() >= 2 && hasBlockMark(JoinMark, &BB))
    return VPVectorShape(Joined.isSOAShape() ? SOARandom : Random);
  if (Joined.isUniform())
    return getUniformVectorShape();
  return Joined;
}

bool DivergenceAnalysis::isSafeToPropagateNonRandomShape(
    const VPInstruction *I) const {
  unsigned Opcode = I->getOpcode();
  if (Opcode != Instruction::Add && Opcode != Instruction::Sub &&
      Opcode != Instruction::Mul && Opcode != Instruction::Shl)
    return true;
  bool NSW = I->hasNoSignedWrap(), NUW = I->hasNoUnsignedWrap();
  if (NSW && NUW)
    return true;
  auto AllUsers = [&](auto Pred) {
    for (const VPUser *U : I->users()) {
      auto *UI = dyn_cast<VPInstruction>(U);
      if (!UI || !Pred(UI))
        return false;
    }
    return true;
  };
  auto CmpWith = [](const VPInstruction *UI, bool Signed) {
    auto *Cmp = dyn_cast<VPCmpInst>(UI);
    if (!Cmp || Cmp->getOpcode() != Instruction::ICmp)
      return false;
    CmpInst::Predicate P = Cmp->getPredicate();
    return Signed ? ICmpInst::isSigned(P) : ICmpInst::isUnsigned(P);
  };
  if (NUW && AllUsers([&](const VPInstruction *UI) {
        unsigned Op = UI->getOpcode();
        return Op == Instruction::UDiv || Op == Instruction::URem ||
               Op == Instruction::ZExt || Op == Instruction::UIToFP ||
               CmpWith(UI, false);
      }))
    return true;
  if (NSW && AllUsers([&](const VPInstruction *UI) {
        unsigned Op = UI->getOpcode();
        return Op == Instruction::SDiv || Op == Instruction::SRem ||
               Op == Instruction::SExt || Op == Instruction::SIToFP ||
               CmpWith(UI, true);
      }))
    return true;
  if (!VT || !I->getType()->isIntegerTy())
    return false;
  KnownBits Known = VT->getKnownBits(I, I, 1);
  if (Known.isUnknown() || Known.getBitWidth() == 0)
    return false;
  unsigned Width = I->getType()->getScalarSizeInBits();
  return fitsInInteger(Width, Known.getSignedMinValue(), Known.getSignedMaxValue()) &&
         fitsInInteger(Width, Known.getMinValue(), Known.getMaxValue());
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForBinaryInst(
    const VPInstruction *I) {
  const VPBasicBlock &BB = *I->getParent();
  unsigned Opcode = I->getOpcode();
  const VPValue *X = I->getOperand(0), *Y = I->getOperand(1);
  switch (Opcode) {
  case Instruction::Add:
  case Instruction::FAdd:
  case Instruction::Mul:
  case Instruction::FMul:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
    if (!isa<VPConstant>(Y))
      std::swap(X, Y);
    break;
  default:
    break;
  }
  VPVectorShape SX = getObservedShape(BB, *X), SY = getObservedShape(BB, *Y);
  if (SX.isUniform() && SY.isUniform())
    return getUniformVectorShape();
  // Constants wider than 64 bits would give strides that do not fit.
  for (const VPValue *Op : {X, Y})
    if (auto *C = dyn_cast<VPConstantInt>(Op);
        C && C->getConstantInt()->getBitWidth() > 64)
      return VPVectorShape(Random);
  if (!IgnoreIntegerOverflow && !isSafeToPropagateNonRandomShape(I))
    return VPVectorShape(Random);

  std::optional<int64_t> AX = SX.getConstantStride(), AY = SY.getConstantStride();
  // A stride that cannot be represented in the value's own width is no
  // stride of it.
  auto Finish = [&](Kind K, std::optional<int64_t> Stride, bool Overflow) {
    if (Overflow)
      return VPVectorShape(Random);
    if (Stride && I->getType()->isIntegerTy() &&
        I->getType()->getIntegerBitWidth() < 64 &&
        !isIntN(I->getType()->getIntegerBitWidth(), *Stride) && K != Uniform)
      return VPVectorShape(Random);
    return makeShape(K, Stride ? std::optional<APInt>(APInt(64, *Stride, true))
                               : std::nullopt);
  };

  switch (Opcode) {
  case Instruction::Add:
  case Instruction::FAdd: {
    Kind K = lookup(AddConversion, SX, SY);
    if (AX && AY) {
      std::optional<int64_t> Sum = checkedAdd<int64_t>(*AX, *AY);
      return Finish(K, Sum, !Sum);
    }
    return Finish(K, std::nullopt, false);
  }
  case Instruction::Xor: {
    // A complement is -1 - X, which wraps for no X in either signedness:
    // the subtraction's stride, negated. InstCombine writes n - 1 - i as
    // n + ~i, so this keeps reversed accesses linear. Any other mask
    // scatters the lanes.
    int64_t M;
    if (!getConstantIntVal(Y, M) || M != -1 || !I->getType()->isIntOrIntVectorTy())
      return VPVectorShape(Random);
    if (!AX)
      return Finish(lookup(SubConversion, SY, SX), std::nullopt, false);
    std::optional<int64_t> D = checkedSub<int64_t>(0, *AX);
    if (!D)
      return VPVectorShape(Random);
    Kind K = *D == 0 ? Uniform : (*D == 1 || *D == -1) ? UnitStride : Strided;
    return Finish(K, D, false);
  }
  case Instruction::Sub:
  case Instruction::FSub: {
    if (AX && AY) {
      std::optional<int64_t> D = checkedSub<int64_t>(*AX, *AY);
      if (!D)
        return VPVectorShape(Random);
      Kind K = *D == 0 ? Uniform : (*D == 1 || *D == -1) ? UnitStride : Strided;
      return Finish(K, D, false);
    }
    return Finish(lookup(SubConversion, SX, SY), std::nullopt, false);
  }
  case Instruction::Mul:
  case Instruction::FMul: {
    int64_t C;
    if (!getConstantIntVal(Y, C))
      return Finish(lookup(MulConversion, SX, SY), std::nullopt, false);
    if (C == 1)
      return SX;
    if (C == 0)
      return getUniformVectorShape();
    Kind K = lookup(MulConversion, SX, SY);
    if (!AX)
      return Finish(K, std::nullopt, false);
    std::optional<int64_t> P = checkedMul<int64_t>(C, *AX);
    return Finish(K, P, !P);
  }
  case Instruction::And: {
    int64_t M;
    bool HasMask = getConstantIntVal(Y, M);
    if (HasMask && EnableAndOptimization && M == 4294967295)
      return SX;
    if (HasMask && (SX.getShapeKind() == UnitStride || SX.isSOAUnitStride())) {
      uint64_t UM = static_cast<uint64_t>(M);
      if (((UM + 1) ^ UM) > UM) {
        uint32_t P = static_cast<uint32_t>(UM + 1);
        if (P >= 2 && P <= LargestVF)
          return VPVectorShape(Periodic, nullptr, P);
      }
    }
    return VPVectorShape(Random);
  }
  case Instruction::AShr:
  case Instruction::LShr:
    return computeVectorShapeForNarrowShift(I);
  case Instruction::Shl: {
    int64_t K;
    if (!getConstantIntVal(Y, K) || K < 0 || !AX ||
        !(hasBothWrapFlags(I) || isShiftOfSignExtendedInt32(I, K)))
      return VPVectorShape(Random);
    if (K >= 63 || (I->getType()->isIntegerTy() &&
                    static_cast<uint64_t>(K) >= I->getType()->getIntegerBitWidth()))
      return VPVectorShape(Random);
    std::optional<int64_t> P = checkedMul<int64_t>(*AX, int64_t(1) << K);
    return Finish(Strided, P, !P);
  }
  default:
    return VPVectorShape(Random);
  }
}

bool DivergenceAnalysis::isBoundedLaneInduction(const VPValue *V,
                                                bool *NonNegative) const {
  auto *Phi = dyn_cast<VPPHINode>(V);
  if (!Phi)
    return false;
  for (const VPValue *In : Phi->operands()) {
    auto *Init = dyn_cast<VPInductionInit>(In);
    int64_t Lo, Hi;
    if (!Init || !getConstantIntVal(Init->getStartVal(), Lo) ||
        !getConstantIntVal(Init->getEndVal(), Hi))
      continue;
    int64_t Min = std::min(Lo, Hi), Max = std::max(Lo, Hi);
    if (Min >= INT32_MIN && Max <= INT32_MAX) {
      if (NonNegative)
        *NonNegative = Min >= 0;
      return true;
    }
  }
  return false;
}

bool DivergenceAnalysis::isLaneIdSum(const VPValue *V, bool *Global) const {
  auto *I = dyn_cast<VPInstruction>(V);
  if (!I || I->getOpcode() != Instruction::Add || !I->getType()->isIntegerTy(32))
    return false;
  auto IsLane = [&](const VPValue *L) {
    auto *T = dyn_cast<VPInstruction>(L);
    if (T && T->getOpcode() == Instruction::Trunc)
      L = T->getOperand(0);
    return isBoundedLaneInduction(L);
  };
  for (unsigned K = 0; K < 2; ++K) {
    if (!IsLane(I->getOperand(1 - K)))
      continue;
    // The truncation, or the value of the step's first lane it gives, as
    // the plan imported it.
    const VPValue *Low = I->getOperand(K);
    auto *T = dyn_cast<VPInstruction>(Low);
    if (T && (T->getOpcode() != Instruction::Trunc ||
              !isa<VPExternalDef>(T->getOperand(0)) ||
              !isa_and_nonnull<CallInst>(T->getOperand(0)->getUnderlyingValue())))
      continue;
    if ((T || isa<VPExternalDef>(Low)) && isTruncatedIdCall(Low->getUnderlyingValue(), Global))
      return true;
  }
  return false;
}

bool DivergenceAnalysis::hasNoWrapBetweenLanes(const VPBasicBlock &BB, const VPValue *V,
                                               bool Signed, unsigned Depth) const {
  if (getObservedShape(BB, *V).isUniform())
    return true;
  bool NonNegative = false;
  if (isBoundedLaneInduction(V, &NonNegative))
    return Signed || NonNegative;
  // An induction's lanes (the lane id among them): start + lane * step for
  // the lanes of the widest step, all in range.
  if (auto *Init = dyn_cast<VPInductionInit>(V)) {
    int64_t Start, Step;
    if (Init->getBinOpcode() != Instruction::Add || !V->getType()->isIntegerTy() ||
        !getConstantIntVal(Init->getOperand(0), Start) ||
        !getConstantIntVal(Init->getOperand(1), Step))
      return false;
    std::optional<int64_t> Span = checkedMul<int64_t>(Step, int64_t(LargestVF) - 1);
    std::optional<int64_t> Last = Span ? checkedAdd<int64_t>(Start, *Span) : std::nullopt;
    unsigned Bits = V->getType()->getIntegerBitWidth();
    if (!Last || Bits > 64)
      return false;
    if (Signed)
      return Bits == 64 || (isIntN(Bits, Start) && isIntN(Bits, *Last));
    return Start >= 0 && *Last >= 0 && (Bits == 64 || (isUIntN(Bits, Start) && isUIntN(Bits, *Last)));
  }
  // The lane's id as the variant adds it up in 32 bits: the local id stays
  // below the largest group, the global id passes 2^31 inside no step the
  // work-group loops run whole.
  bool Global = false;
  if (isLaneIdSum(V, &Global))
    return !Global || !IdsMayWrapInStep;
  auto *I = dyn_cast<VPInstruction>(V);
  if (!I || Depth >= 8 || !I->getParent())
    return false;
  const VPBasicBlock &At = *I->getParent();
  auto HasFlag = [&] {
    return I->getOperatorKind() == VPInstruction::OverflowingBinaryOperatorKind &&
           (Signed ? I->hasNoSignedWrap() : I->hasNoUnsignedWrap());
  };
  // Without the flag, the operands' known bits may bound the result within
  // the type: then no lane wraps either.
  auto FitsByKnownBits = [&] {
    unsigned Width = I->getType()->getScalarSizeInBits();
    if (!VT || !I->getType()->isIntegerTy() || Width > 32)
      return false;
    KnownBits A = VT->getKnownBits(I->getOperand(0), I, 1);
    KnownBits B = VT->getKnownBits(I->getOperand(1), I, 1);
    if (A.getBitWidth() != Width || B.getBitWidth() != Width)
      return false;
    auto Value = [&](const APInt &V) {
      return Signed ? V.getSExtValue() : int64_t(V.getZExtValue());
    };
    int64_t ALo = Value(Signed ? A.getSignedMinValue() : A.getMinValue());
    int64_t AHi = Value(Signed ? A.getSignedMaxValue() : A.getMaxValue());
    int64_t BLo = Value(Signed ? B.getSignedMinValue() : B.getMinValue());
    int64_t BHi = Value(Signed ? B.getSignedMaxValue() : B.getMaxValue());
    const bool IsAdd = I->getOpcode() == Instruction::Add;
    int64_t Lo = IsAdd ? ALo + BLo : ALo - BHi, Hi = IsAdd ? AHi + BHi : AHi - BLo;
    return Signed ? isIntN(Width, Lo) && isIntN(Width, Hi)
                  : Lo >= 0 && isUIntN(Width, uint64_t(Hi));
  };
  switch (I->getOpcode()) {
  case Instruction::Add:
  case Instruction::Sub:
    return (HasFlag() || FitsByKnownBits()) &&
           hasNoWrapBetweenLanes(At, I->getOperand(0), Signed, Depth + 1) &&
           hasNoWrapBetweenLanes(At, I->getOperand(1), Signed, Depth + 1);
  case Instruction::Mul:
  case Instruction::Shl: {
    int64_t C;
    return HasFlag() && getConstantIntVal(I->getOperand(1), C) &&
           hasNoWrapBetweenLanes(At, I->getOperand(0), Signed, Depth + 1);
  }
  case Instruction::Xor: {
    // The complement -1 - X is as monotonic as X, in both signednesses.
    int64_t M;
    return getConstantIntVal(I->getOperand(1), M) && M == -1 &&
           hasNoWrapBetweenLanes(At, I->getOperand(0), Signed, Depth + 1);
  }
  case Instruction::SExt:
    // A negative lane next to a non-negative one wraps the unsigned view.
    return Signed && hasNoWrapBetweenLanes(At, I->getOperand(0), true, Depth + 1);
  case Instruction::ZExt:
    // Non-negative and narrower: no wrap in either signedness.
    return hasNoWrapBetweenLanes(At, I->getOperand(0), false, Depth + 1);
  case Instruction::Trunc:
    return I->getType()->getScalarSizeInBits() >= 32 &&
           isBoundedLaneInduction(I->getOperand(0), &NonNegative) && (Signed || NonNegative);
  default:
    return false;
  }
}

bool DivergenceAnalysis::extensionKeepsStride(const VPBasicBlock &BB, const VPValue *V,
                                              bool Signed) const {
  return hasNoWrapBetweenLanes(BB, V, Signed);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForNarrowShift(
    const VPInstruction *I) {
  // InstCombine writes sext(trunc X to i32) << K as ashr (shl X, C), C - K
  // with C the bits above the low 32, and zext(trunc X) << K with lshr. The
  // pair keeps what the trunc keeps: the bounded lane induction, whose
  // values fit in 32 bits, so the pair is X << K. It also keeps a 32-bit
  // value V extended to X's width: the pair gives back V, sign-extended and
  // shifted, which is what the sign extension of V is. The zero-extending
  // form equals X << K only for a non-negative induction.
  auto *Shl = dyn_cast<VPInstruction>(I->getOperand(0));
  int64_t C, D;
  if (!Shl || Shl->getOpcode() != Instruction::Shl || !Shl->getParent() ||
      !getConstantIntVal(Shl->getOperand(1), C) ||
      !getConstantIntVal(I->getOperand(1), D) || !I->getType()->isIntegerTy())
    return VPVectorShape(Random);
  unsigned Width = I->getType()->getIntegerBitWidth();
  if (Width <= 32 || Width > 64 || C != int64_t(Width) - 32 || D < 0 || D > C ||
      isTemporalDivergent(*I->getParent(), *Shl))
    return VPVectorShape(Random);
  const VPBasicBlock &ShlBB = *Shl->getParent();
  const VPValue *X = Shl->getOperand(0);
  bool NonNegative = false;
  VPVectorShape Narrow(Random);
  if (isBoundedLaneInduction(X, &NonNegative)) {
    if (I->getOpcode() == Instruction::LShr && !NonNegative)
      return VPVectorShape(Random);
    Narrow = getObservedShape(ShlBB, *X);
  } else {
    auto *Ext = dyn_cast<VPInstruction>(X);
    if (I->getOpcode() != Instruction::AShr || !Ext || !Ext->getParent() ||
        (Ext->getOpcode() != Instruction::SExt && Ext->getOpcode() != Instruction::ZExt) ||
        !Ext->getOperand(0)->getType()->isIntegerTy(32) ||
        isTemporalDivergent(ShlBB, *Ext) ||
        !extensionKeepsStride(*Ext->getParent(), Ext->getOperand(0), /*Signed=*/true))
      return VPVectorShape(Random);
    Narrow = getObservedShape(*Ext->getParent(), *Ext->getOperand(0));
  }
  if (Narrow.isUniform())
    return getUniformVectorShape();
  if (D == C)
    return Narrow;
  std::optional<int64_t> Stride = Narrow.getConstantStride();
  Kind K = Narrow.getShapeKind();
  if (!Stride || (K != UnitStride && K != Strided))
    return VPVectorShape(Random);
  std::optional<int64_t> Scaled = checkedMul<int64_t>(*Stride, int64_t(1) << (C - D));
  if (!Scaled || !isIntN(Width, *Scaled))
    return VPVectorShape(Random);
  return getStridedVectorShape(*Scaled);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForCastInst(
    const VPInstruction *I) {
  const VPValue *Op = I->getOperand(0);
  VPVectorShape S = getObservedShape(*I->getParent(), *Op);
  if (S.isUniform())
    return getUniformVectorShape();
  switch (I->getOpcode()) {
  case Instruction::Trunc:
    if (I->getType()->isIntegerTy(32) && isBoundedLaneInduction(Op))
      return S;
    return VPVectorShape(Random);
  case Instruction::ZExt:
    return computeVectorShapeForZExt(I);
  case Instruction::SExt:
    // Lanes on both sides of a wrap of the narrow value are 2^width apart
    // once extended.
    if (!extensionKeepsStride(*I->getParent(), Op, /*Signed=*/true))
      return VPVectorShape(Random);
    return S;
  case Instruction::FPToUI:
  case Instruction::FPToSI:
  case Instruction::UIToFP:
  case Instruction::SIToFP:
  case Instruction::PtrToInt:
  case Instruction::PtrToAddr:
  case Instruction::IntToPtr:
  case Instruction::AddrSpaceCast:
    return S;
  case Instruction::BitCast:
    if (Op->getType()->isPointerTy() || Op->getType() == I->getType())
      return S;
    return VPVectorShape(Random);
  default:
    return VPVectorShape(Random);
  }
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForZExt(
    const VPInstruction *I) {
  const VPValue *Op = I->getOperand(0);
  auto *T = dyn_cast<VPInstruction>(Op);
  if (T && T->getOpcode() == Instruction::Trunc && T->getNumUsers() == 1) {
    auto *X = dyn_cast<VPInstruction>(T->getOperand(0));
    if (X && X->getType() == I->getType() && T->getParent()) {
      VPVectorShape SX = getObservedShape(*T->getParent(), *X);
      unsigned Bits = T->getType()->getScalarSizeInBits();
      if ((SX.getShapeKind() == UnitStride || SX.isSOAUnitStride()) &&
          Bits < 32) {
        uint64_t P = uint64_t(1) << Bits;
        if (P >= 2 && P <= LargestVF)
          return VPVectorShape(Periodic, nullptr, static_cast<unsigned>(P));
      }
    }
  }
  if (EnableZExtOptimization && extensionKeepsStride(*I->getParent(), Op, /*Signed=*/false))
    return getObservedShape(*I->getParent(), *Op);
  return VPVectorShape(Random);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForCmpInst(
    const VPInstruction *I) {
  const VPBasicBlock &BB = *I->getParent();
  auto IsVectorTripCount = [](const VPValue *V) {
    auto *VI = dyn_cast<VPInstruction>(V);
    return VI && VI->getOpcode() == VPInstruction::VectorTripCountCalculation;
  };
  if (RegionLoop &&
      (IsVectorTripCount(I->getOperand(0)) || IsVectorTripCount(I->getOperand(1)))) {
    VPBasicBlock *Header = RegionLoop->getHeader();
    VPBasicBlock *Latch = RegionLoop->getLoopLatch();
    if (Latch)
      for (const VPUser *U : I->users()) {
        auto *Br = dyn_cast<VPBranchInst>(U);
        if (Br && Br->getParent() == Latch && is_contained(Br->operands(), Header))
          return getUniformVectorShape();
      }
  }
  if (getObservedShape(BB, *I->getOperand(0)).isUniform() &&
      getObservedShape(BB, *I->getOperand(1)).isUniform())
    return getUniformVectorShape();
  return VPVectorShape(Random);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForInsertExtractInst(
    const VPInstruction *I) {
  VPVectorShape S = VPVectorShape::joinShapes(getVectorShape(*I->getOperand(0)),
                                              getVectorShape(*I->getOperand(1)));
  return S.isUniform() ? getUniformVectorShape() : S;
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForUnaryInst(
    const VPInstruction *I) {
  if (getObservedShape(*I->getParent(), *I->getOperand(0)).isUniform())
    return getUniformVectorShape();
  return VPVectorShape(Random);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForCallInst(
    const VPInstruction *I) {
  auto *Call = cast<VPCallInstruction>(I);
  if ((!Call->getType()->isVoidTy() && Call->mayHaveSideEffects()) ||
      Call->hasFnAttr("opencl-vec-non-uniform-return"))
    return VPVectorShape(Random);
  for (unsigned A = 0, E = Call->getNumArgOperands(); A != E; ++A)
    if (!getObservedShape(*I->getParent(), *Call->getArgOperand(A)).isUniform())
      return VPVectorShape(Random);
  return getUniformVectorShape();
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForSelectInst(
    const VPInstruction *I) {
  const VPBasicBlock &BB = *I->getParent();
  const VPValue *Cond = I->getOperand(0);
  VPVectorShape ST = getObservedShape(BB, *I->getOperand(1));
  VPVectorShape SF = getObservedShape(BB, *I->getOperand(2));
  if (!getVectorShape(*Cond).isUniform())
    return VPVectorShape(Random);
  int64_t C;
  if (getConstantIntVal(Cond, C))
    return C != 0 ? ST : SF;
  Kind K = lookup(SelectConversion, ST, SF);
  if (K == Uniform)
    return getUniformVectorShape();
  if (K == UnitStride || K == Strided || K == SOAUnitStride || K == SOAStrided)
    return VPVectorShape(K, VPVectorShape::shapesHaveSameStride(ST, SF)
                                ? ST.getStride()
                                : nullptr);
  return VPVectorShape(K);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForShuffleVectorInst(
    const VPInstruction *I) {
  if (getVectorShape(*I->getOperand(0)).isUniform() &&
      getVectorShape(*I->getOperand(1)).isUniform())
    return getUniformVectorShape();
  return VPVectorShape(Random);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForInductionInit(
    const VPInductionInit *I) {
  VPValue *Step = I->getOperand(1);
  auto *StepC = dyn_cast<VPConstantInt>(Step);
  if (!StepC || StepC->getConstantInt()->getBitWidth() > 64)
    return VPVectorShape(Random);
  // The full step, never its low 32 bits: a wider step taken as 32 bits
  // would make scattered lanes look contiguous.
  int64_t StepVal = StepC->getConstantInt()->getSExtValue();
  int64_t A = StepVal;
  if (I->getType()->isPointerTy()) {
    VPVectorShape SS = getVectorShape(*I->getOperand(0));
    std::optional<int64_t> Base = SS.getConstantStride();
    if (SS.getShapeKind() == SOAStrided || !Base)
      return VPVectorShape(Random);
    std::optional<int64_t> P = checkedMul<int64_t>(SS.isUniform() ? 1 : *Base, StepVal);
    if (!P)
      return VPVectorShape(Random);
    A = *P;
  }
  if (A == 1 || A == -1)
    return VPVectorShape(UnitStride, I->getType()->isPointerTy()
                                         ? getConstantInt(A)
                                         : Step);
  return getStridedVectorShape(A);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForAllocateInst(
    const VPAllocatePrivate *I) {
  Type *Ty = I->getAllocatedType();
  const DataLayout &DL = *Plan->getDataLayout();
  if (I->isSOASafe() && I->isSOAProfitable() && Ty->isArrayTy())
    return VPVectorShape(SOAUnitStride,
                         getConstantInt(getTypeSizeInBytes(Ty->getArrayElementType())));
  uint64_t Size = getTypeSizeInBytes(Ty);
  // Over-aligned copies are padded apart unless the size is the alignment.
  if (I->getAlignment() > DL.getPrefTypeAlign(Ty) && Size != I->getAlignment().value())
    return VPVectorShape(Random);
  if (!isInt<63>(Size))
    return VPVectorShape(Random);
  return getStridedVectorShape(static_cast<int64_t>(Size));
}

VPVectorShape DivergenceAnalysis::joinOperandShapes(const VPInstruction *I) {
  VPVectorShape Joined(Undefined);
  for (unsigned Op = 0, E = I->getNumOperands(); Op < E; Op += 2)
    Joined = VPVectorShape::joinShapes(
        Joined, getObservedShape(*I->getParent(), *I->getOperand(Op)));
  return VPVectorShape(Joined.isSOAShape() ? SOARandom : Random);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForMemAddrInst(
    const VPInstruction *I) {
  const VPBasicBlock &BB = *I->getParent();
  const VPValue *Base = I->getOperand(0);
  VPVectorShape SB = getObservedShape(BB, *Base);
  auto *Subscript = dyn_cast<VPSubscriptInst>(I);
  if ((Subscript && Subscript->getNumDimensions() == 0) || I->getNumOperands() == 1)
    return SB;
  if (getVectorShape(*Base).isSOAShape())
    return computeVectorShapeForSOAGepInst(I);

  unsigned Last = I->getNumOperands() - 1;
  for (unsigned Op = 1; Op < Last; ++Op)
    if (!getVectorShape(*I->getOperand(Op)).isUniform())
      return VPVectorShape(Random);
  VPVectorShape SI = getObservedShape(BB, *I->getOperand(Last));
  // An index narrower than the address is sign-extended to it.
  const VPValue *Index = I->getOperand(Last);
  if (!SI.isUniform() && Index->getType()->isIntegerTy() &&
      Index->getType()->getIntegerBitWidth() < 64 &&
      !extensionKeepsStride(BB, Index, /*Signed=*/true))
    return VPVectorShape(Random);
  Type *ElemTy = Subscript ? Subscript->dim(0).DimElementType
                           : cast<VPGEPInstruction>(I)->getResultElementType();
  uint64_t E = getTypeSizeInBytes(ElemTy);

  if (Subscript) {
    VPSubscriptInst::DimInfo D = Subscript->dim(0);
    if (!D.StructOffsets.empty() && !SI.isUniform())
      return VPVectorShape(Random);
    auto *DimStride = dyn_cast_or_null<VPConstantInt>(D.StrideInBytes);
    if (!DimStride || !getObservedShape(BB, *D.LowerBound).isUniform())
      return VPVectorShape(Random);
    std::optional<int64_t> H = SI.getConstantStride();
    Kind SK = SI.getShapeKind();
    if ((SK == UnitStride || SK == Strided || SK == SOAUnitStride) && H) {
      if (E == 0)
        return getUniformVectorShape();
      // Only a dimension stride that is a whole number of elements scales
      // the index stride.
      int64_t DimBytes;
      if (!getConstantIntVal(DimStride, DimBytes) || DimBytes % int64_t(E) != 0)
        return VPVectorShape(Random);
      std::optional<int64_t> Scaled = checkedMul<int64_t>(*H, DimBytes / int64_t(E));
      if (!Scaled)
        return VPVectorShape(Random);
      SI = *Scaled == 0 ? getUniformVectorShape()
           : (*Scaled == 1 || *Scaled == -1)
               ? VPVectorShape(UnitStride, getConstantInt(*Scaled))
               : getStridedVectorShape(*Scaled);
    }
  }

  Kind K = lookup(GepConversion, SB, SI);
  if (K == Random)
    return VPVectorShape(Random);
  if (K == Periodic)
    return VPVectorShape(Periodic, nullptr, SI.getPeriod());
  std::optional<int64_t> A = SB.getConstantStride(), H = SI.getConstantStride();
  if (SB.getShapeKind() == SOAStrided || SI.getShapeKind() == SOAStrided || !A ||
      !H)
    return makeShape(K, std::nullopt);
  if (*H == 0)
    return makeShape(K, APInt(64, *A, true));
  std::optional<int64_t> P =
      E > uint64_t(INT64_MAX) ? std::nullopt : checkedMul<int64_t>(*H, int64_t(E));
  if (!P)
    return VPVectorShape(Random);
  return makeShape(K, APInt(64, *P, true));
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForSOAGepInst(
    const VPInstruction *I) {
  const VPBasicBlock &BB = *I->getParent();
  VPVectorShape SB = getObservedShape(BB, *I->getOperand(0));
  unsigned Last = I->getNumOperands() - 1;
  for (unsigned Op = 1; Op < Last; ++Op)
    if (!getVectorShape(*I->getOperand(Op)).isUniform())
      return VPVectorShape(SOARandom);
  VPVectorShape SI = getObservedShape(BB, *I->getOperand(Last));
  Kind K = lookup(GepConversion, SB, SI);
  if (K == SOARandom || K == SOAConverted)
    return VPVectorShape(K);
  Type *ElemTy = isa<VPSubscriptInst>(I)
                     ? cast<VPSubscriptInst>(I)->dim(0).DimElementType
                     : cast<VPGEPInstruction>(I)->getResultElementType();
  int64_t E = static_cast<int64_t>(getTypeSizeInBytes(ElemTy));
  std::optional<int64_t> A = SB.getConstantStride(), H = SI.getConstantStride();
  if (SB.getShapeKind() == SOAStrided || !A || SI.getShapeKind() == SOAStrided ||
      !H)
    return VPVectorShape(K);
  if (*H == 0)
    return VPVectorShape(K, getConstantInt(E));
  if (SB.isSOAUnitStride()) {
    std::optional<int64_t> P = checkedMul<int64_t>(*H, E);
    if (!P)
      return VPVectorShape(SOARandom);
    return VPVectorShape(SOAStrided, getConstantInt(*P));
  }
  return VPVectorShape(SOAStrided);
}

VPVectorShape DivergenceAnalysis::computeVectorShapeForLoadInst(
    const VPInstruction *I) {
  auto *Load = cast<VPLoadStoreInst>(I);
  auto *LLVMLoad = dyn_cast_or_null<LoadInst>(I->getUnderlyingValue());
  if (Load->isVolatile() || (LLVMLoad && LLVMLoad->isVolatile()))
    return VPVectorShape(Random);
  const VPValue *Ptr = Load->getPointerOperand();
  if (const VPInductionInit *Init = InductionInitPtrs.lookup(Ptr)) {
    VPVectorShape S = getObservedShape(*Init->getParent(), *Init);
    if ((S.getShapeKind() == UnitStride || S.getShapeKind() == Strided) &&
        S.hasKnownStride())
      return S;
  }
  VPVectorShape SP = getObservedShape(*I->getParent(), *Ptr);
  if (SP.isUniform())
    return SP;
  return VPVectorShape(Random);
}
