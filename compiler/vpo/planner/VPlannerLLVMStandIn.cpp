//===- VPlannerLLVMStandIn.cpp - Planner of loops in LLVM IR -------------===//

#include "planner/VPlannerLLVMStandIn.h"

#include "Vectorizer/Driver.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPLiveInOutCreator.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstruction.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlanVerifier.h"
#include "Vectorizer/VectorTripCountStandIn.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

namespace llvm {
namespace vpo {

namespace {

/// The loop-ID entry named `Name`, or null.
const MDNode *findLoopProperty(const Loop &L, StringRef Name) {
  const MDNode *LoopID = L.getLoopID();
  if (!LoopID)
    return nullptr;
  // The first operand of a loop ID is the node itself, which keeps the ID distinct, so the search
  // starts at the second. The operands may also be null or hold nodes that don't start with a
  // string, such as debug locations; the checked casts pass over them. The first entry with the
  // name wins.
  for (const MDOperand &Op : drop_begin(LoopID->operands()))
    if (auto *Node = dyn_cast_or_null<MDNode>(Op.get()))
      if (Node->getNumOperands() > 0)
        if (auto *Key = dyn_cast_or_null<MDString>(Node->getOperand(0).get()))
          if (Key->getString() == Name)
            return Node;
  return nullptr;
}

/// True for `Yes`, false for `No`, nothing when the loop carries neither.
std::optional<bool> readPragmaPair(const Loop &L, StringRef Yes, StringRef No) {
  // `Yes` is looked up first, so it wins on a loop that carries both names.
  if (findLoopProperty(L, Yes))
    return true;
  if (findLoopProperty(L, No))
    return false;
  return std::nullopt;
}

} // namespace

// `L`, `Legal` and `WRLp` may be null: `buildInitialVPlan` then gives no plan.
VPlannerLLVMStandIn::VPlannerLLVMStandIn(WRNVecLoopNode *WRLp, Loop *L, LoopInfo *LI,
                                         Function &F, const TargetTransformInfo &TTI,
                                         const TargetLibraryInfo *TLI, DominatorTree &DT,
                                         LegalityLLVM *Legal)
    : VPlanner(WRLp, TTI, F.getContext(), TLI), Region(WRLp), TheLoop(L), LI(LI), F(F), DT(DT),
      Legal(Legal) {}

void VPlannerLLVMStandIn::readLoopMetadata() {
  if (!TheLoop)
    return setForcedUF(std::nullopt);
  const Loop &L = *TheLoop;
  setLoopVectorLengthMD(findLoopProperty(L, "llvm.loop.zemyx.vector.vectorlength"));
  VecRemainderPragma = readPragmaPair(L, "llvm.loop.zemyx.vector.vecremainder",
                                      "llvm.loop.zemyx.vector.novecremainder");
  VecAlignPragma =
      readPragmaPair(L, "llvm.loop.zemyx.vector.aligned", "llvm.loop.zemyx.vector.unaligned");
  // Dynamic peeling: the pragma, else the driver's two peeling switches.
  setEnableGeneralPeeling(VPlanEnableGeneralPeelingOpt);
  DynAlignEnabled = VPlanEnablePeelingOpt && VPlanEnableGeneralPeelingOpt;
  if (std::optional<bool> DynAlign = readPragmaPair(L, "llvm.loop.zemyx.vector.dynamic_align",
                                                    "llvm.loop.zemyx.vector.nodynamic_align"))
    DynAlignEnabled = *DynAlign;
  if (findLoopProperty(L, "llvm.loop.zemyx.vector.nontemporal")) {
    NontemporalPragma = true;
    DynAlignEnabled = true;
  }
  // Empty means no request, while 0 records that unrolling is disabled; the disable entry is
  // tested first and hides a count. A count is taken only from a name and value pair whose
  // constant fits 32 bits: an i64 4 gives 4, while an i64 of 2^32 needs 33 bits and is ignored
  // rather than truncated to 0, which would read as disabled.
  std::optional<unsigned> PragmaUF;
  if (findLoopProperty(L, "llvm.loop.unroll.disable"))
    PragmaUF = 0;
  else if (const MDNode *Count = findLoopProperty(L, "llvm.loop.unroll.count"))
    if (Count->getNumOperands() == 2)
      if (auto *C = mdconst::dyn_extract_or_null<ConstantInt>(Count->getOperand(1)))
        if (C->getValue().isIntN(32))
          PragmaUF = unsigned(C->getZExtValue());
  setForcedUF(PragmaUF);
}

std::shared_ptr<VPlanVector>
VPlannerLLVMStandIn::buildInitialVPlan(VPExternalValues &Ext, VPUnlinkedInstructions &Unlinked,
                                       std::string Name, AssumptionCache &AC,
                                       ScalarEvolution *SE) {
  if (!TheLoop || !Legal || !Region || !SE)
    return nullptr;
  auto Plan = std::make_shared<VPlanNonMasked>(Ext, Unlinked);
  const DataLayout &DL = F.getParent()->getDataLayout();
  Plan->setName(Name);
  // Set before the builder runs. These are addresses of the caller's analyses, so they must stay
  // alive while the plan may consult them.
  Plan->getAnalysisManager().setSourceAnalyses(VPSourceAnalyses{&DT, &DL, SE, &AC, TheLoop});
  VPlanHCFGBuilder Builder(TheLoop, LI, DL, Region, Plan.get(), Legal, AC, DT, SE, nullptr);
  // A failed build drops the partly filled plan, and the caller sees null.
  if (!Builder.buildHierarchicalCFG())
    return nullptr;
#if !defined(NDEBUG) || defined(ZEMYX_VPLAN_CHECKING)
  // Only builds whose verifier can fail walk the plan for it.
  VPlanVerifierLLVM::verify(Plan.get(), TheLoop, VPlanVerifier::CompareLoopCounts);
#endif
  // The last argument is true when the source loop is nested in another loop.
  setVPlanFlagsFromFunction(Plan.get(), &F, TheLoop->getParentLoop() != nullptr);
  return Plan;
}

void VPlannerLLVMStandIn::emitVecSpecifics(VPlanVector *Plan) {
  // Clears the answer of an earlier plan, which would otherwise survive a plan with no loop or
  // with an induction that is not normalised.
  NormalizedInduction.reset();
  if (VPLoopInfo *VPLI = Plan->getVPLoopInfo(); VPLI && !VPLI->empty()) {
    bool IsStrict = false;
    // Only the first top-level loop is examined. Three outcomes are kept apart: empty for not
    // normalised, false for normalised with a non-strict latch test, true for a strict one.
    bool Normalized = hasLoopNormalizedInduction(*VPLI->begin(), IsStrict);
    if (Normalized)
      NormalizedInduction = IsStrict;
    // Selection reads it from the loop: peeling and vector remainders are
    // priced only for a loop counted by a normalised induction.
    (*VPLI->begin())->setNormalizedInduction(Normalized, IsStrict);
  }
  // Runs for a plan without loops too, and after the loop's induction flags are set.
  insertVectorTripCountStandIn(*Plan);
}

void VPlannerLLVMStandIn::createLiveInOutLists(VPlanVector &Plan) {
  VPLiveInOutCreator(Plan).createInOutValues(TheLoop);
}

// Accepts every body and only notes fences. `HasFences` is set but not cleared here, so a fence
// found in one call stays recorded through later ones.
bool VPlannerLLVMStandIn::canProcessLoopBody(const VPlanVector &, const VPLoop &Loop) {
  for (const VPBasicBlock *BB : Loop.blocks())
    for (const VPInstruction &I : *BB)
      if (I.getOpcode() == Instruction::Fence)
        HasFences = true;
  return true;
}

} // namespace vpo
} // namespace llvm
