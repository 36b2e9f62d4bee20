//===- PlannerLLVM.cpp - The planner of SIMD loops in LLVM IR -------------===//

#include "planner/PlannerLLVM.h"

#include "OptReportDiag.h"
#include "Utils/Directives.h"
#include "Utils/VPOAnalysisUtils.h"
#include "Vectorizer/Driver.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlanVerifier.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

namespace llvm {
namespace vpo {

namespace {

/// The loop-ID property named `Name`, or null.
const MDNode *findProperty(const MDNode *LoopID, StringRef Name) {
  if (!LoopID)
    return nullptr;
  // Operand 0 of a loop ID is the node itself, so the search starts at operand 1. Entries that are
  // null, empty or not headed by a string, such as debug locations, are passed over. With
  // duplicates the first match is returned.
  for (const MDOperand &Op : drop_begin(LoopID->operands()))
    if (auto *Node = dyn_cast_or_null<MDNode>(Op.get()))
      if (Node->getNumOperands() > 0)
        if (auto *Key = dyn_cast_or_null<MDString>(Node->getOperand(0).get()))
          if (Key->getString() == Name)
            return Node;
  return nullptr;
}

/// true for `Yes`, false for `No`, unset for neither; `Yes` wins.
std::optional<bool> readPair(const MDNode *LoopID, StringRef Yes, StringRef No) {
  // Only the presence of the property counts; a value stored after its name is not read.
  if (findProperty(LoopID, Yes))
    return true;
  if (findProperty(LoopID, No))
    return false;
  return std::nullopt;
}

/// The OpenMP run-time functions a SIMD loop may call.
constexpr StringLiteral AllowedRuntimeCalls[] = {
    "__kmpc_atomic_compare_exchange", "__kmpc_atomic_fixed4_add", "__kmpc_atomic_float8_add",
    "__kmpc_atomic_load", "__kmpc_atomic_store"};

/// Whether `Name` is one of the OpenMP run-time functions: the "__kmpc_"
/// entry points, but for the two that are not constructs.
bool isOpenMPRuntimeFunction(StringRef Name) {
  return Name.starts_with("__kmpc_") && Name != "__kmpc_end" && Name != "__kmpc_free_shared";
}

} // namespace

// A null `LoopID` is fine: each lookup then finds nothing, which leaves the optional fields unset
// and `DynAlign` equal to `PeelingOn`.
LoopVectorPragmas LoopVectorPragmas::read(const MDNode *LoopID, bool PeelingOn) {
  LoopVectorPragmas P;
  P.VectorLength = findProperty(LoopID, "llvm.loop.zemyx.vector.vectorlength");
  P.VecRemainder = readPair(LoopID, "llvm.loop.zemyx.vector.vecremainder",
                            "llvm.loop.zemyx.vector.novecremainder");
  P.VecAlign =
      readPair(LoopID, "llvm.loop.zemyx.vector.aligned", "llvm.loop.zemyx.vector.unaligned");
  P.DynAlign = readPair(LoopID, "llvm.loop.zemyx.vector.dynamic_align",
                        "llvm.loop.zemyx.vector.nodynamic_align")
                   .value_or(PeelingOn);
  P.NonTemporal = findProperty(LoopID, "llvm.loop.zemyx.vector.nontemporal") != nullptr;
  // This must follow the `DynAlign` read above, since it overrides even an explicit
  // nodynamic_align.
  if (P.NonTemporal)
    P.DynAlign = true;
  // Disable is tested first, so it beats a count on the same loop. With neither property the
  // factor stays unset, which is distinct from 0.
  if (findProperty(LoopID, "llvm.loop.unroll.disable")) {
    P.UnrollFactor = 0;
  } else if (const MDNode *Count = findProperty(LoopID, "llvm.loop.unroll.count")) {
    // The count needs exactly a name and a constant integer: a node holding
    // "llvm.loop.unroll.count" and i32 4 gives 4. A value needing more than 32 bits, such as
    // 4294967296, is ignored rather than truncated.
    if (Count->getNumOperands() == 2)
      if (auto *C = mdconst::dyn_extract_or_null<ConstantInt>(Count->getOperand(1)))
        if (C->getValue().isIntN(32))
          P.UnrollFactor = unsigned(C->getZExtValue());
  }
  return P;
}

void VPlannerLLVM::readLoopMetadata() {
  Pragmas = LoopVectorPragmas::read(TheLoop->getLoopID(),
                                    VPlanEnablePeelingOpt && VPlanEnableGeneralPeelingOpt);
  setLoopVectorLengthMD(Pragmas.VectorLength);
  setVecRemainderPragma(Pragmas.VecRemainder);
  setDynAlignEnabled(Pragmas.DynAlign);
  setForcedUF(Pragmas.UnrollFactor);
}

std::shared_ptr<VPlanVector>
VPlannerLLVM::buildInitialVPlan(VPExternalValues &Externals, VPUnlinkedInstructions &Unlinked,
                                StringRef Name, AssumptionCache &AC, ScalarEvolution &SE,
                                DominatorTree &DT, const DataLayout &DL) {
  // The plan's control flow is made of branches only: a loop that kept a
  // switch, an indirect branch or an invoke (development modes take loops
  // the structural checks did not see) has no plan.
  for (BasicBlock *BB : TheLoop->blocks())
    if (!isa<BranchInst>(BB->getTerminator()))
      return nullptr;
  auto Plan = std::make_shared<VPlanNonMasked>(Externals, Unlinked);
  Plan->setName(Name);
  // The analyses are attached before the builder runs on the plan. They are passed as plain
  // addresses, so the plan does not own them.
  Plan->getAnalysisManager().setSourceAnalyses(VPSourceAnalyses{&DT, &DL, &SE, &AC, TheLoop});
  VPlanHCFGBuilder Builder(TheLoop, LI, DL, WRLp, Plan.get(), Legal, AC, DT, &SE, BFI);
  if (!Builder.buildHierarchicalCFG())
    return nullptr;
  VPlanVerifierLLVM::verify(Plan.get(), TheLoop, VPlanVerifier::CompareLoopCounts);
  return Plan;
}

bool VPlannerLLVM::buildInitialVPlans(VPExternalValues &Externals,
                                      VPUnlinkedInstructions &Unlinked, StringRef Name,
                                      AssumptionCache &AC, ScalarEvolution &SE,
                                      DominatorTree &DT, const DataLayout &DL, bool IsLegal) {
  // The range is tested before any plan is built, so a rejected loop costs no import.
  if (!isLoopInVecRange()) {
    Bailout.BailoutLevel = OptReportVerbosity::Medium;
    Bailout.BailoutRemark = OptRemark::get(Context, OptRemarkID::Remark15332, AuxRemarkID::Aux3);
    return false;
  }
  std::shared_ptr<VPlanVector> Plan =
      buildInitialVPlan(Externals, Unlinked, Name, AC, SE, DT, DL);
  if (!Plan)
    return false;
  setDefaultVectorFactors(Plan.get());
  // The order of the tests matters: `front()` is valid only once `VFs` is known not to be empty,
  // and a leading factor of 0 stops planning before the plan is checked.
  if (VFs.empty() || VFs.front() == 0 || !checkInitialVPlan(*Plan, IsLegal))
    return false;
  // Ownership moves to the map last, as the steps above still use `Plan`.
  populateVPlansMap(std::move(Plan));
  return true;
}

bool VPlannerLLVM::isInvalidOMPConstructInSIMD(const CallBase &Call,
                                               const TargetLibraryInfo *) {
  // An indirect call has no callee here and goes on to the directive test.
  if (const Function *Callee = Call.getCalledFunction()) {
    StringRef Name = Callee->getName();
    // For a run-time function the name alone decides: "__kmpc_atomic_load" is accepted,
    // "__kmpc_barrier" is invalid. "__kmpc_end" is not counted as one and falls through.
    if (isOpenMPRuntimeFunction(Name))
      return !is_contained(AllowedRuntimeCalls, Name);
  }
  bool IsEntry = false;
  // Ordinary calls and the closing directive of a region are accepted here, so a construct is
  // judged once, at its entry.
  if (!VPOAnalysisUtils::isRegionDirective(&Call, &IsEntry) || !IsEntry)
    return false;
  int Id = VPOAnalysisUtils::getRegionDirectiveID(&Call);
  if (!VPOAnalysisUtils::isBeginDirective(Id) && !VPOAnalysisUtils::isStandAloneBeginDirective(Id))
    return false;
  switch (Id) {
  case DIR_OMP_ATOMIC:
  case DIR_OMP_SCAN:
  case DIR_OMP_SIMD:
    return false;
  case DIR_OMP_ORDERED:
    // An ordered region is accepted only if one of its operand bundles carries the SIMD tag;
    // without it the region is invalid.
    for (unsigned I = 0, E = Call.getNumOperandBundles(); I != E; ++I)
      if (Call.getOperandBundleAt(I).getTagName() == "QUAL.OMP.ORDERED.SIMD")
        return false;
    return true;
  // Directives are rejected unless listed above, so a newly supported one needs its own case.
  default:
    return true;
  }
}

bool VPlannerLLVM::checkOMPConstructs(const TargetLibraryInfo *TLI) {
  // `blocks()` also covers the blocks of nested loops, so a construct in an inner loop rejects
  // this one too.
  for (BasicBlock *BB : TheLoop->blocks())
    for (Instruction &I : *BB) {
      // A fence is recorded but does not reject the loop. Since the scan stops at the first
      // invalid construct, `HasFence` covers the whole loop only when this method returns true.
      if (isa<FenceInst>(I))
        HasFence = true;
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call || !isInvalidOMPConstructInSIMD(*Call, TLI))
        continue;
      Bailout.BailoutLevel = OptReportVerbosity::Medium;
      Bailout.BailoutRemark =
          OptRemark::get(Context, OptRemarkID::Remark15436, AuxRemarkID::Aux16);
      return false;
    }
  return true;
}

Function *VPlannerLLVM::getFunction() const { return TheLoop->getHeader()->getParent(); }

} // namespace vpo
} // namespace llvm
