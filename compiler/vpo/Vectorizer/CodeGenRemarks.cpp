//===- CodeGenRemarks.cpp - What the generated code does, for the report --===//

#include "Vectorizer/CodeGenRemarks.h"
#include "Vectorizer/VPlanVLSTransform.h"

#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructionUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "OptReportOptions.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

// Counts and remarks what the emitted vector code will do, for the optimization report. A single
// walk in run() visits the plan's blocks and hands each instruction of interest to a collector,
// together with the statistics of the loop holding its block, or Own when there is none. Two
// pieces of state steer the collectors: Masked, recomputed for every block, and the vector factor,
// which run() tracks through the push and pop instructions. The collectors read Masked as run()
// last left it, so their answers depend on the walk having reached the instruction's block.
extern cl::opt<bool> EnableBlendWithSafeValue;

namespace {

constexpr OptReportVerbosity::Level RemarkLevel = OptReportVerbosity::High;

/// "[ file (line, column) ] " of the access, or of the instruction that
/// computes its address when the access has no location.
std::string locationOf(const VPlanVector &Plan, const VPLoadStoreInst &LSI) {
  DebugLoc Loc = LSI.getDebugLocation();
  if (!Loc)
    if (const auto *Addr = dyn_cast<VPInstruction>(LSI.getPointerOperand()))
      Loc = Addr->getDebugLocation();
  if (!Loc)
    return "[dbg info n/a]";
  // Without a module there are no report options to ask, and the path is not requested as
  // absolute.
  bool Absolute = Plan.getModule() && OptReportOptions::shouldPrintAbsolutePaths(*Plan.getModule());
  return "[ " + OptReportOptions::formatDebugLoc(Loc, Absolute) + " ] ";
}

/// The access can be emitted as vector code: a plain (neither atomic nor
/// volatile) access of a type that makes vector elements.
bool isVectorizableAccess(const VPLoadStoreInst &LSI) {
  if (!LSI.isSimple())
    return false;
  Type *T = LSI.getValueType();
  // A value that is already a vector is judged by its element type, since widening it makes a
  // longer vector of the same elements. Void is let through as well.
  if (auto *VT = dyn_cast<VectorType>(T))
    return VT->getElementType()->isSingleValueType();
  return T->isVoidTy() || VectorType::isValidElementType(T);
}

// When the plan holds no scalar/vector analysis, every instruction counts as needing vector code,
// so accesses and divisions are still looked at instead of dropping out of the report.
bool needsVectorCode(const VPlanVector &Plan, const VPInstruction &I) {
  const ScalVecAnalysisBase *SVA = Plan.getVPlanSVA();
  return !SVA || SVA->instNeedsVectorCode(&I);
}

} // namespace

void CodeGenRemarks::run(VPlanVector *Plan, unsigned InitialVF) {
  VPBasicBlock *Entry = Plan->getEntryBlock();
  if (!Entry)
    return;
  VPLoopInfo *VPLI = Plan->getVPLoopInfo();
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  SmallVector<unsigned, 4> VFs;
  unsigned VF = InitialVF;
  // Reverse post-order reaches a block after its predecessors, back edges aside, so a factor push
  // is met before the code it governs. The factor stack is kept across blocks for that reason.
  for (VPBasicBlock *BB : ReversePostOrderTraversal<VPBasicBlock *>(Entry)) {
    // The predicate of one block must not leak into the next. Until a Pred instruction is met, the
    // block counts as unmasked.
    Masked = false;
    VPLoop *L = VPLI ? VPLI->getLoopFor(BB) : nullptr;
    OptReportStatsTracker &Stats = L ? Plan->getOptRptStatsForLoop(L) : Own;
    for (VPInstruction &I : *BB) {
      switch (I.getOpcode()) {
      case Instruction::UDiv:
      case Instruction::SDiv:
      case Instruction::URem:
      case Instruction::SRem:
        collectDivRemRemarks(Plan, Stats, I);
        break;
      case Instruction::Call:
        collectCallRemarks(Plan, Stats, I);
        break;
      case Instruction::ExtractElement:
      case Instruction::InsertElement:
        collectExtractInsertElementRemarks(Plan, Stats, I);
        break;
      case VPInstruction::Pred:
        // A uniform predicate is the same for every lane and needs no mask; it even clears the
        // flag. With no divergence analysis, nothing counts as masked.
        Masked = DA && I.getNumOperands() && DA->isDivergent(*I.getOperand(0));
        break;
      case VPInstruction::PushVF:
        VF = cast<VPPushVF>(I).getVF();
        VFs.push_back(VF);
        break;
      case VPInstruction::PopVF:
        if (!VFs.empty())
          VFs.pop_back();
        // Popping returns to the enclosing factor, not straight to the initial one. With InitialVF
        // 1, pushes of 8 and 4 followed by two pops give 8, 4, 8 and 1. A pop without a push
        // leaves the initial factor.
        VF = VFs.empty() ? InitialVF : VFs.back();
        break;
      case VPInstruction::VLSLoad:
      case VPInstruction::VLSStore:
      case VPInstruction::VLSGather:
      case VPInstruction::VLSScatter:
        collectVLSLdStStats(Stats, I, VF);
        break;
      case VPInstruction::TransformLibraryCall:
        ++Stats.VectorizedMathLibCalls;
        break;
      default:
        if (const auto *LSI = dyn_cast<VPLoadStoreInst>(&I))
          collectLoadStoreRemarks(Plan, Stats, *LSI, VF);
        break;
      }
    }
  }
}

// The tests run from cheapest outcome to most detailed: scalar code gives nothing, an access that
// cannot be widened or is uniform gives one instruction remark, and the rest is counted as gather,
// scatter or unit stride.
void CodeGenRemarks::collectLoadStoreRemarks(VPlanVector *Plan, OptReportStatsTracker &Stats,
                                             const VPLoadStoreInst &LSI, unsigned VF) {
  if (!needsVectorCode(*Plan, LSI))
    return;
  if (!isVectorizableAccess(LSI)) {
    Stats.InstructionRemarks.emplace_back(Context, OptRemarkID::Remark15563, RemarkLevel);
    return;
  }
  bool Load = LSI.isLoadLike();
  std::string Location = locationOf(*Plan, LSI);
  const auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan->getVPlanDA());
  // An access uniform at one factor may not be uniform at a larger one, so the question is asked
  // for the factor in force here.
  if (DA && DA->isUniformLoadStoreForVF(&LSI, VF)) {
    Stats.InstructionRemarks.emplace_back(Context, OptRemarkID::Remark15614, RemarkLevel,
                                          StringRef(Load ? "Load" : "Store"), Location);
    return;
  }
  // Outside every loop the walk stops before the counters and general remarks; only the two
  // instruction remarks above can land in Own.
  if (&Stats == &Own)
    return;
  bool Reversed = false;
  bool Unit = DA && DA->isUnitStrideLoadStore(&LSI, Reversed);
  StringRef MaskWord = Masked ? "masked" : "unmasked";
  // Without a full DivergenceAnalysis no stride is known, and the access is counted as a gather or
  // scatter. Reversed is filled by the query but not used: a backward unit stride is counted like
  // a forward one.
  if (!Unit) {
    int32_t &Counter = Load ? (Masked ? Stats.MaskedGathers : Stats.UnmaskedGathers)
                            : (Masked ? Stats.MaskedScatters : Stats.UnmaskedScatters);
    ++Counter;
    Stats.GeneralRemarks.emplace_back(Context,
                                      Load ? OptRemarkID::Remark15328 : OptRemarkID::Remark15329,
                                      RemarkLevel, MaskWord, Location);
    return;
  }
  const DataLayout &DL = Plan->getModule()->getDataLayout();
  // At factor 4 a 4-byte element makes a 16-byte vector: an alignment of 16 counts as aligned, one
  // of 8 as unaligned.
  uint64_t Size = DL.getTypeAllocSize(LSI.getValueType()).getFixedValue();
  // The guaranteed alignment covers a whole vector of the access.
  bool Aligned = LSI.getAlignment().value() >= uint64_t(VF) * Size;
  int32_t &Counter =
      Masked ? (Aligned ? (Load ? Stats.MaskedAlignedUnitStrideLoads
                                : Stats.MaskedAlignedUnitStrideStores)
                        : (Load ? Stats.MaskedUnalignedUnitStrideLoads
                                : Stats.MaskedUnalignedUnitStrideStores))
             : (Aligned ? (Load ? Stats.UnmaskedAlignedUnitStrideLoads
                                : Stats.UnmaskedAlignedUnitStrideStores)
                        : (Load ? Stats.UnmaskedUnalignedUnitStrideLoads
                                : Stats.UnmaskedUnalignedUnitStrideStores));
  ++Counter;
  Stats.GeneralRemarks.emplace_back(Context,
                                    Aligned ? OptRemarkID::Remark15388 : OptRemarkID::Remark15389,
                                    RemarkLevel, MaskWord, StringRef(Load ? "load" : "store"),
                                    Location);
}

// Counts a call by the way it will be widened. Only serialized calls can also leave a remark,
// because only they carry a reason for not becoming a vector call.
void CodeGenRemarks::collectCallRemarks(VPlanVector *, OptReportStatsTracker &Stats,
                                        const VPInstruction &I) {
  const auto &Call = cast<VPCallInstruction>(I);
  switch (Call.getVectorizationScenario()) {
  case VPCallInstruction::LibraryFunc:
    ++Stats.VectorizedMathLibCalls;
    break;
  case VPCallInstruction::VectorVariant:
  case VPCallInstruction::UnmaskedVectorVariant:
    ++Stats.VectorFunctionCalls;
    break;
  case VPCallInstruction::TrivialVectorIntrinsic:
    ++Stats.VectorizedIntrinsicCalls;
    break;
  case VPCallInstruction::Serialization: {
    // Lifetime markers have no work to serialize, so they must not inflate the count.
    if (Call.isLifetimeStartOrEndIntrinsic())
      break;
    ++Stats.SerializedCalls;
    // A zero reason means none was recorded; the call is counted but not remarked. Otherwise the
    // value is itself the remark number. An indirect call has no callee name to add.
    unsigned Reason = Call.getVecProperties().Remark;
    if (!Reason)
      break;
    if (Function *F = Call.getCalledFunction())
      Stats.InstructionRemarks.emplace_back(Context, OptRemarkID(Reason), RemarkLevel,
                                            F->getName());
    else
      Stats.InstructionRemarks.emplace_back(Context, OptRemarkID(Reason), RemarkLevel);
    break;
  }
  default:
    break;
  }
}

// Remarks a division or remainder only where the mask matters: vector code, in a masked block,
// with the safe-value blend option off.
void CodeGenRemarks::collectDivRemRemarks(VPlanVector *Plan, OptReportStatsTracker &Stats,
                                          const VPInstruction &I) {
  if (!needsVectorCode(*Plan, I) || !Masked || EnableBlendWithSafeValue)
    return;
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  // Nothing is remarked when the divisor is safe to speculate, or when the result is the same in
  // all lanes. A missing divergence analysis counts as not divergent.
  if (isDivisorSpeculationSafeForDivRem(I.getOpcode(), I.getOperand(1)) ||
      !(DA && DA->isDivergent(I)))
    return;
  Stats.InstructionRemarks.emplace_back(Context, OptRemarkID::Remark15566, RemarkLevel);
}

void CodeGenRemarks::collectExtractInsertElementRemarks(VPlanVector *, OptReportStatsTracker &Stats,
                                                        const VPInstruction &I) {
  // The index is operand 1 of an extract (vector, index) and operand 2 of an insert (vector,
  // element, index).
  unsigned Index = I.getOpcode() == Instruction::ExtractElement ? 1 : 2;
  if (I.getNumOperands() <= Index)
    return;
  // A constant integer index names its element at compile time, so only a variable index earns a
  // remark.
  if (const auto *C = dyn_cast<VPConstant>(I.getOperand(Index)); C && isa<ConstantInt>(C->getConstant()))
    return;
  Stats.InstructionRemarks.emplace_back(
      Context, Masked ? OptRemarkID::Remark15565 : OptRemarkID::Remark15564, RemarkLevel);
}

// The block's mask settles the answer at once. Otherwise the group's own layout decides, and
// anything without a fixed-width wide vector counts as unmasked.
bool CodeGenRemarks::isVLSLoadStoreMasked(unsigned VF, const VPInstruction &I) {
  if (Masked)
    return true;
  const auto *Group = dyn_cast<VPVLSLoadStoreBase>(&I);
  if (!Group)
    return false;
  // A load produces the wide vector as its result, while a store takes it as operand 0.
  Type *Wide = isa<VPVLSLoad>(Group) ? I.getType() : I.getOperand(0)->getType();
  auto *WideTy = dyn_cast<FixedVectorType>(Wide);
  if (!WideTy)
    return false;
  const VPVLSLoadStoreBase::GroupGeometry &G = Group->getGeometry();
  SmallVector<bool, 64> Mask;
  // Only the yes or no answer is wanted; the mask built on the way is dropped.
  return getVLSLoadStoreMask(Mask, VF, WideTy, G.GroupSize, G.DistanceMagnitude, G.LaneMask);
}

void CodeGenRemarks::collectVLSLdStStats(OptReportStatsTracker &Stats, const VPInstruction &I,
                                         unsigned VF) {
  const auto *Group = dyn_cast<VPVLSLoadStoreBase>(&I);
  if (!Group)
    return;
  bool GroupMasked = isVLSLoadStoreMasked(VF, I);
  // A group is counted by its members, so a single wide load standing for three original loads
  // adds 3.
  int32_t Members = int32_t(Group->getGeometry().NumMembers);
  if (isa<VPVLSLoad>(Group))
    (GroupMasked ? Stats.MaskedVLSLoads : Stats.UnmaskedVLSLoads) += Members;
  else
    (GroupMasked ? Stats.MaskedVLSStores : Stats.UnmaskedVLSStores) += Members;
}

} // namespace vpo
} // namespace llvm
