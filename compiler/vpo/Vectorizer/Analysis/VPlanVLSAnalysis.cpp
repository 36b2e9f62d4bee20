//===- VPlanVLSAnalysis.cpp - Strided-access groups of plans --------------===//

#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"

#include "Vectorizer/MaskedModeLoopCreator.h"
#include "Vectorizer/VPOTargetQueries.h"

#include "Utils/VPOUtils.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;
using namespace OptVLS;

// Finds the loads and stores of a plan that step by a constant number of bytes per iteration and
// hands them to OptVLS for grouping. getOVLSMemrefs drives this: collectMemrefs walks the blocks,
// createVLSMemref filters each access, and the resulting references are cached per plan so that
// another vector factor needs only a regrouping. The reference classes answer questions about
// order, distance and movability from the plan's dominator trees and address expressions. In
// masked plans an access takes part only if its block's predicate is proven to stay within the
// loop's lane mask.
static cl::opt<VPlanVLSLevelVariant> VPlanVLSLevel(
    "vplan-vls-level", cl::init(VPlanVLSAuto), cl::Hidden,
    cl::desc("Level of VLS optimization in VPlan"),
    cl::values(clEnumValN(VPlanVLSNever, "never", "Disable OptVLS in VPlan"),
               clEnumValN(VPlanVLSAuto, "auto", "Run OptVLS only for select targets"),
               clEnumValN(VPlanVLSAlways, "always",
                          "Always run OptVLS during loop vectorization")));

// Consulted only by limitVLSForAVX512, and there only when Limited is set, which requires the auto
// level.
static cl::opt<bool> VPlanLimitedVLS(
    "vplan-limited-vls", cl::init(true), cl::Hidden,
    cl::desc("Limited strided-access group formation on the first 512-bit tier"));

VPlanVLSLevelVariant llvm::vpo::getVPlanVLSLevel() { return VPlanVLSLevel; }

namespace {

// The cast is unchecked: every reference that reaches this analysis must be a VPVLSMemref.
const VPVLSMemref &asPlanMemref(const OVLSMemref &Memref) {
  return static_cast<const VPVLSMemref &>(Memref);
}

// Only a VPlanVector carries address expressions; for other plans the result is null, which the
// callers turn into "no constant stride" or "no constant distance".
const VPlanScalarEvolution *scalarEvolutionOf(const VPInstruction &Inst) {
  const auto *Plan = dyn_cast_or_null<VPlanVector>(Inst.getPlan());
  return Plan ? Plan->getVPSE() : nullptr;
}

/// Position of `Inst` in its block.
size_t positionOf(const VPInstruction &Inst) {
  size_t Position = 0;
  for (const VPInstruction &I : *Inst.getParent()) {
    if (&I == &Inst)
      return Position;
    ++Position;
  }
  return Position;
}

/// Constant `A - B` of two address expressions.
std::optional<int64_t> constantDifference(const VPlanScalarEvolution *PlanSE, VPlanSCEV *A,
                                          VPlanSCEV *B) {
  if (!PlanSE || !A || !B)
    return std::nullopt;
  // The queries are non-const members, hence the cast. A failed subtraction yields null, which
  // isIntConstant answers with false in the LLVM flavour.
  auto &SE = const_cast<VPlanScalarEvolution &>(*PlanSE);
  int64_t Value = 0;
  if (!SE.isIntConstant(SE.getMinusExpr(A, B), Value))
    return std::nullopt;
  return Value;
}

// Negates in unsigned arithmetic, so that the smallest int64_t gives 2^63 instead of overflowing.
uint64_t magnitude(int64_t Value) {
  return Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
}

/// A scalar, or a fixed vector of whole-byte scalars, whose consecutive
/// values leave no gap (a three-element vector padded to four does not
/// qualify).
bool isGaplessValue(const DataLayout &DL, Type *Ty) {
  if (!Ty)
    return false;
  Type *Element = Ty;
  if (auto *Vector = dyn_cast<FixedVectorType>(Ty)) {
    Element = Vector->getElementType();
    if (Element->isPointerTy() || DL.getTypeSizeInBits(Element).getFixedValue() % 8 != 0)
      return false;
  }
  if (!(Element->isIntegerTy() || Element->isFloatingPointTy() || Element->isPointerTy()))
    return false;
  // Padding shows up as an allocation size above the value size: an i24 holds 24 bits but usually
  // occupies 32, so it is refused.
  return DL.getTypeAllocSizeInBits(Ty) == DL.getTypeSizeInBits(Ty);
}

/// The lane mask of a masked-mode loop: the header's test of the
/// induction against the bound that the latch's all-zero check tests with
/// the induction's next value. Null when `L` has no such test.
const VPValue *laneMaskOf(const VPLoop &L) {
  const VPValue *Bound = MaskedModeLoopCreator::getMaskedTripCount(L);
  if (!Bound)
    return nullptr;
  // The unchecked casts rely on getMaskedTripCount having recognised the latch: its condition is
  // an instruction whose first operand is the compare against the bound.
  const auto *AllZero = cast<VPInstruction>(L.getLoopLatch()->getTerminator()->getCondition());
  const auto *LatchTest = cast<VPCmpInst>(AllZero->getOperand(0));
  const VPValue *Next = LatchTest->getOperand(0);
  const VPBasicBlock *Header = L.getHeader();
  for (const VPInstruction &I : *Header) {
    const auto *Test = dyn_cast<VPCmpInst>(&I);
    // Predicate and bound must both match the latch's compare, so that the header's test asks the
    // same question one step earlier. The PHI check below then ties the two together: the tested
    // PHI must receive the latch's Next value.
    if (!Test || Test->getPredicate() != LatchTest->getPredicate() ||
        Test->getOperand(1) != Bound)
      continue;
    const auto *Phi = dyn_cast<VPPHINode>(Test->getOperand(0));
    if (!Phi || Phi->getParent() != Header)
      continue;
    for (unsigned K = 0, E = Phi->getNumIncomingValues(); K < E; ++K)
      if (Phi->getIncomingValue(K) == Next)
        return Test;
  }
  return nullptr;
}

/// Whether every lane that `V` sets is one that `Mask`, a value of the
/// loop's header, sets in the same iteration. Values carried from an
/// earlier iteration (the header's PHIs) do not qualify: the lane mask
/// shrinks from one iteration to the next.
bool impliesLaneMask(const VPValue *V, const VPValue *Mask, const VPBasicBlock *Header,
                     unsigned Depth = 0) {
  if (V == Mask)
    return true;
  // An all-zero mask sets no lane and so implies any mask; other constants do not qualify.
  if (const auto *C = dyn_cast<VPConstant>(V))
    return C->getConstant()->isNullValue();
  const auto *I = dyn_cast<VPInstruction>(V);
  // The depth limit ends the recursion on PHI cycles and long chains. Giving up means false, which
  // merely keeps an access out of the groups.
  if (!I || Depth > 32)
    return false;
  auto Implies = [&](const VPValue *Operand) {
    return impliesLaneMask(Operand, Mask, Header, Depth + 1);
  };
  switch (I->getOpcode()) {
  // An And sets only lanes that all its operands set, so one qualifying operand is enough; an Or
  // sets the lanes of each operand, so all of them must qualify.
  case Instruction::And:
    return any_of(I->operands(), Implies);
  case Instruction::Or:
    return all_of(I->operands(), Implies);
  // F must qualify by itself. T may set any lane if C qualifies, since T is read only where C is
  // set: select(Mask, X, 0) passes for any X.
  case Instruction::Select:
    // C ? T : F sets a lane of F where C is clear, of T where it is set.
    return Implies(I->getOperand(2)) && (Implies(I->getOperand(1)) || Implies(I->getOperand(0)));
  case Instruction::PHI:
    return I->getParent() != Header && all_of(I->operands(), Implies);
  default:
    return false;
  }
}

} // namespace

//===----------------------------------------------------------------------===//
// References
//===----------------------------------------------------------------------===//

bool VPVLSMemref::dominates(const OVLSMemref &Other) const {
  const VPLoadStoreInst &That = *asPlanMemref(Other).Inst;
  if (Inst == &That)
    return true;
  if (Inst->getPlan() != That.getPlan() || !Inst->getPlan())
    return false;
  // Across blocks the plan's tree decides, and a missing tree counts as "does not dominate".
  // Within a block the order of instructions decides.
  if (Inst->getParent() != That.getParent()) {
    VPDominatorTree *DT = Inst->getPlan()->getDT();
    return DT && DT->dominates(Inst->getParent(), That.getParent());
  }
  if (isa<VPPHINode>(Inst) && isa<VPPHINode>(That))
    return false;
  return positionOf(*Inst) < positionOf(That);
}

// Mirrors dominates: within one block this access must come after the other one.
bool VPVLSMemref::postDominates(const OVLSMemref &Other) const {
  const VPLoadStoreInst &That = *asPlanMemref(Other).Inst;
  if (Inst == &That)
    return true;
  if (Inst->getPlan() != That.getPlan() || !Inst->getPlan())
    return false;
  if (Inst->getParent() != That.getParent()) {
    VPPostDominatorTree *PDT = Inst->getPlan()->getPDT();
    return PDT && PDT->dominates(Inst->getParent(), That.getParent());
  }
  if (isa<VPPHINode>(Inst) && isa<VPPHINode>(That))
    return false;
  return positionOf(That) < positionOf(*Inst);
}

std::optional<int64_t> VPVLSMemrefLLVM::getConstDistanceFrom(const OVLSMemref &Other) const {
  const VPLoadStoreInst &That = *asPlanMemref(Other).getInstruction();
  // Distances are given within one block only. The sign follows this minus Other: an access at
  // p+12 is 8 from one at p+4, and -8 the other way round.
  if (Inst->getParent() != That.getParent())
    return std::nullopt;
  return constantDifference(scalarEvolutionOf(*Inst), Inst->getAddressSCEV(),
                            That.getAddressSCEV());
}

bool VPVLSMemrefLLVM::isConstStride(const VPLoadStoreInst &Inst,
                                    const VPlanScalarEvolution *PlanSE,
                                    std::optional<int64_t> &Stride) {
  // Cleared first so that every failure leaves it empty; getConstStride relies on this and ignores
  // the returned bool. The stride is in bytes and may be negative.
  Stride.reset();
  if (!PlanSE || !Inst.getAddressSCEV())
    return false;
  std::optional<VPConstStepLinear> Linear = PlanSE->asConstStepLinear(Inst.getAddressSCEV());
  if (!Linear)
    return false;
  Stride = Linear->Step;
  return true;
}

std::optional<int64_t> VPVLSMemrefLLVM::getConstStride() const {
  std::optional<int64_t> Stride;
  isConstStride(*Inst, scalarEvolutionOf(*Inst), Stride);
  return Stride;
}

// Walks from this access towards To within their block and succeeds only if every instruction in
// between can be crossed. Loads are only moved up and stores only down, so a target on the other
// side is never met and the answer is false.
bool VPVLSMemrefLLVM::canMoveTo(const OVLSMemref &To) const {
  const VPLoadStoreInst &Target = *asPlanMemref(To).getInstruction();
  if (Inst == &Target)
    return true;
  if (Inst->getParent() != Target.getParent() || !Inst->getAddressSCEV())
    return false;
  std::optional<int64_t> Step = getConstStride();
  if (!Step)
    return false;
  const DataLayout *Layout = Inst->getPlan() ? Inst->getPlan()->getDataLayout() : nullptr;
  if (!Layout)
    return false;
  const DataLayout &DL = *Layout;
  uint64_t B = DL.getTypeStoreSize(Inst->getValueType()).getFixedValue();
  uint64_t StepBytes = magnitude(*Step);
  // With a step smaller than the access, neighbouring iterations overlap each other; refusing that
  // also keeps the subtraction below from wrapping.
  if (StepBytes < B)
    return false;
  uint64_t L = StepBytes - B;
  bool MovingLoad = Inst->isLoadLike();
  const VPlanScalarEvolution *PlanSE = scalarEvolutionOf(*Inst);

  auto Harmless = [&](const VPInstruction &I) {
    // The IR instruction is trusted to describe the plan instruction only while it is marked
    // valid. Anything else that is not a plan load or store blocks the move.
    if (const auto *IR = dyn_cast_or_null<Instruction>(I.getUnderlyingValue()))
      if (I.isUnderlyingIRValid() && !IR->mayHaveSideEffects() && !IR->mayReadFromMemory())
        return true;
    const auto *Memory = dyn_cast<VPLoadStoreInst>(&I);
    if (!Memory)
      return false;
    if (MovingLoad && Memory->isLoadLike())
      return true;
    std::optional<int64_t> D =
        constantDifference(PlanSE, Memory->getAddressSCEV(), Inst->getAddressSCEV());
    // A constant difference means both addresses advance by the same step. The window below also
    // assumes equal sizes, since B stands for both accesses.
    if (!D || DL.getTypeStoreSize(Memory->getValueType()).getFixedValue() != B)
      return false;
    // Within this window the two accesses are disjoint in every pair of iterations. With 4-byte
    // accesses and a step of 16, L is 12: distances 4, 8 and 12 pass, 0 overlaps in the same
    // iteration, and 14 would run into the next iteration's bytes at 16.
    uint64_t Apart = magnitude(*D);
    return B <= Apart && Apart <= L;
  };

  VPBasicBlock &Block = *Inst->getParent();
  if (MovingLoad) {
    auto It = Inst->getReverseIterator();
    for (++It; It != Block.rend(); ++It) {
      if (&*It == &Target)
        return true;
      if (!Harmless(*It))
        return false;
    }
  } else {
    auto It = Inst->getIterator();
    for (++It; It != Block.end(); ++It) {
      if (&*It == &Target)
        return true;
      if (!Harmless(*It))
        return false;
    }
  }
  return false;
}

//===----------------------------------------------------------------------===//
// The analysis
//===----------------------------------------------------------------------===//

VPlanVLSAnalysis::VPlanVLSAnalysis(const DataLayout &DL, const TargetTransformInfo *TTI,
                                   const VPOTargetQueries *Target)
    : DL(DL), TTI(TTI), Target(Target),
      Limited(getVPlanVLSLevel() == VPlanVLSAuto && Target && Target->isAdvancedOptEnabled(4)) {}

bool VPlanVLSAnalysis::hasTargetSpecificShuffleMasks() const {
  return Target && Target->hasTargetSpecificShuffleMasks();
}

VPlanVLSAnalysis::~VPlanVLSAnalysis() = default;

const VPlanVLSAnalysis::VLSInfo *VPlanVLSAnalysis::getVLSInfo(const VPlan &Plan) const {
  auto It = Plans.find(&Plan);
  return It == Plans.end() ? nullptr : It->second.get();
}

// The map is keyed by reference, so finding an instruction takes a linear search. Null means that
// the plan was not analysed, or that the access has no reference or no group.
OVLSGroup *VPlanVLSAnalysis::getGroupsFor(const VPlan &Plan, const VPLoadStoreInst &Inst) const {
  const VLSInfo *Info = getVLSInfo(Plan);
  if (!Info)
    return nullptr;
  for (const auto &[Memref, Group] : Info->MemrefToGroup)
    if (static_cast<const VPVLSMemref *>(Memref)->getInstruction() == &Inst)
      return Group;
  return nullptr;
}

void VPlanVLSAnalysis::getOVLSMemrefs(const VPlan &Plan, unsigned VF, bool Force) {
  std::unique_ptr<VLSInfo> &Entry = Plans[&Plan];
  // Without Force an existing entry is reused, even an empty one: going from VF 4 to 8 only
  // restamps the element counts. References point at plan instructions, so pass Force once the
  // plan's memory accesses have changed.
  if (Entry && !Force) {
    for (OVLSMemref *Memref : Entry->Memrefs)
      Memref->setNumElements(VF);
    // The old groups and map were formed for the previous element count and must go before
    // getGroups fills them again.
    Entry->Groups.clear();
    Entry->MemrefToGroup.clear();
  } else {
    if (!Entry)
      Entry = std::make_unique<VLSInfo>();
    Entry->Memrefs.clear();
    Entry->Groups.clear();
    Entry->MemrefToGroup.clear();
    collectMemrefs(Entry->Memrefs, Plan, VF);
  }
  OptVLSInterface::getGroups(Entry->Memrefs, Entry->Groups, VectorLength, &Entry->MemrefToGroup);
}

void VPlanVLSAnalysis::collectMemrefs(OVLSVector<OVLSMemref *> &Memrefs, const VPlan &Plan,
                                      unsigned VF) {
  switch (getVPlanVLSLevel()) {
  case VPlanVLSNever:
    // Leaves the list empty, so the grouping that follows has no references to work on.
    return;
  case VPlanVLSAlways:
    break;
  case VPlanVLSAuto:
    // Without target queries the generic target answers: profitable, but
    // not aggressively.
    if (!Limited &&
        !(Target && Target->isVPlanVLSProfitable() && Target->isAggressiveVLSProfitable()))
      return;
    break;
  }
  const auto *Vector = dyn_cast<VPlanVector>(&Plan);
  // When this is null, createVLSMemref finds no constant stride and no reference is made.
  const VPlanScalarEvolution *PlanSE = Vector ? Vector->getVPSE() : nullptr;
  auto *Entry = const_cast<VPlan &>(Plan).getEntryBlock();
  if (!Entry)
    return;
  // A masked-mode loop runs its lanes below the bound only, through the
  // predicates of its body's blocks. A group is masked as its block is:
  // only accesses whose block predicate keeps lanes past the bound off get
  // a reference, or a wide access would touch those lanes' records.
  const VPLoop *MaskedLoop = nullptr;
  const VPValue *LaneMask = nullptr;
  if (const auto *MaskedPlan = dyn_cast<VPlanMasked>(&Plan)) {
    VPLoopInfo *VPLI = const_cast<VPlanMasked *>(MaskedPlan)->getVPLoopInfo();
    // The lane mask belongs to one loop, so a masked plan whose loop list does not hold exactly
    // one entry gets no references.
    if (!VPLI || VPLI->empty() || std::next(VPLI->begin()) != VPLI->end())
      return;
    MaskedLoop = *VPLI->begin();
    LaneMask = laneMaskOf(*MaskedLoop);
    if (!LaneMask)
      return;
  }
  auto RunsUnderLaneMask = [&](const VPBasicBlock &Block) {
    if (!MaskedLoop)
      return true;
    const VPValue *Predicate = Block.getPredicate();
    // Blocks outside the loop and blocks without a predicate are skipped, because nothing there is
    // known to switch off the lanes past the bound.
    return MaskedLoop->contains(&Block) && Predicate &&
           impliesLaneMask(Predicate, LaneMask, MaskedLoop->getHeader());
  };
  for (VPBasicBlock *Block : depth_first(Entry)) {
    if (!RunsUnderLaneMask(*Block))
      continue;
    // The mask applies from the block's predicate on.
    bool PastPredicate = !MaskedLoop;
    for (const VPInstruction &I : *Block) {
      // In a masked plan, accesses placed before the block's predicate instruction are passed
      // over.
      PastPredicate = PastPredicate || &I == Block->getBlockPredicate();
      const auto *Memory = dyn_cast<VPLoadStoreInst>(&I);
      if (!PastPredicate || !Memory || !isGaplessValue(DL, Memory->getValueType()))
        continue;
      OVLSMemref *Memref = createVLSMemref(*Memory, VF, PlanSE);
      // An element as large as the whole vector leaves no room for a neighbour, so it is not
      // offered for grouping.
      if (Memref && Memref->getType().getElementByteSize() < VectorLength)
        Memrefs.push_back(Memref);
    }
  }
}

bool VPlanVLSAnalysis::limitVLSForAVX512(int64_t StrideInElements,
                                         const VPLoadStoreInst &Inst) const {
  // Answers true to refuse the access. A stride of exactly 2 elements, such as 16 bytes over
  // 8-byte values, is always allowed. Others are refused outright with the option off, and only in
  // predicated blocks with it on.
  if (!Limited || StrideInElements == 2)
    return false;
  if (!VPlanLimitedVLS)
    return true;
  return Inst.getParent() && Inst.getParent()->getPredicate() != nullptr;
}

OVLSMemref *VPlanVLSAnalysisLLVM::createVLSMemref(const VPLoadStoreInst &Inst, unsigned VF,
                                                  const VPlanScalarEvolution *PlanSE) {
  OVLSAccessKind Kind = Inst.isLoadLike() ? OVLSAK_StridedLoad : OVLSAK_StridedStore;
  Type *ValueType = Inst.getValueType();
  uint64_t ElementBits = DL.getTypeAllocSizeInBits(ValueType);
  // The size is narrowed to 32 bits for OVLSType below, so larger values are refused rather than
  // cut.
  if (ElementBits == 0 || ElementBits > UINT32_MAX)
    return nullptr;
  // Both the plan's own flags and the underlying IR instruction, if there is one, must show a
  // plain access.
  if (!Inst.isSimple() ||
      isVolatileOrAtomic(dyn_cast_or_null<Instruction>(Inst.getUnderlyingValue())))
    return nullptr;
  std::optional<int64_t> Stride;
  if (!VPVLSMemrefLLVM::isConstStride(Inst, PlanSE, Stride))
    return nullptr;
  int64_t ElementBytes = int64_t(ElementBits / 8);
  // The zero test has to come first, as it guards the division that turns the byte stride into
  // elements.
  if (ElementBytes == 0 || limitVLSForAVX512(*Stride / ElementBytes, Inst))
    return nullptr;
  // Records whether the block is predicated, so that the reference is marked as masked like its
  // block.
  bool Masked = Inst.getParent() && Inst.getParent()->getPredicate() != nullptr;
  return Context.create<VPVLSMemrefLLVM>(Context, OVLSType(uint32_t(ElementBits), VF), Kind,
                                         Inst, Masked);
}
