//===- Driver.cpp - The explicit vectoriser's IR-neutral driver -----------===//

#include "Vectorizer/Driver.h"

#include "Analysis/WRegionCollection.h"
#include "Analysis/WRegionInfo.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/MaskedModeLoopCreator.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "planner/Planner.h"
#include "planner/TransformAll.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlanAllZeroBypass.h"
#include "Vectorizer/VPlanLoweringStandIn.h"
#include "Vectorizer/VPlanCFGMerger.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "OptReportOptions.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>

namespace llvm {
namespace vpo {

// Drives explicit vectorization of one function, from finding its loops to lowering the chosen
// plan. processFunction picks a mode: the standard one gathers loops from the region graph, while
// the two stress modes gather them from the function itself and pass no region. processLoop then
// sets up the state of a single loop, and processMarkedLoop takes it through legality, plan
// building, plan selection and lowering, in that order, giving up at the first step that fails.
// The remaining methods rewrite plans before lowering or add remarks and profile data for the
// plans that result. The variables here hold the option values that steer these steps.
bool DisableCodeGen = false;
bool ReportLoopNumber = false;
bool EnableOuterLoopHIR = true;
bool VPlanConstrStressTest = false;
bool VPlanForceBuild = false;
unsigned VPlanVectCand = 0;
bool VPlanEnablePeelingOpt = false;
bool VPlanEnablePeelingHIROpt = true;
bool VPlanEnableGeneralPeelingOpt = true;
bool VPlanEnableGeneralPeelingHIROpt = true;

namespace {

// These options store into the variables above through cl::location and give no cl::init, so each
// variable's initializer is the option's default. Change the default there, not here.
cl::opt<bool, true> DisableCodeGenOpt(
    "disable-vplan-codegen", cl::location(DisableCodeGen), cl::Hidden,
    cl::desc("Disable VPO codegen, when true, the pass stops at VPlan creation"));
cl::opt<bool, true> ReportLoopNumberOpt(
    "vplan-report-loop-number", cl::location(ReportLoopNumber), cl::Hidden,
    cl::desc("Print vectorizer's internal loop number in the opt report"));
cl::opt<bool, true> EnableOuterLoopHIROpt(
    "enable-vplan-outer-loop-hir", cl::location(EnableOuterLoopHIR), cl::Hidden,
    cl::desc("Enable vectorization of outer loops in VPlan HIR path"));
cl::opt<bool, true> VPlanConstrStressTestOpt(
    "vpo-vplan-build-stress-test", cl::location(VPlanConstrStressTest),
    cl::desc("Construct VPlan for every loop (stress testing)"));
// Read only by the construction stress mode, through stressOnlyInnermost().
cl::opt<bool> VPlanStressOnlyInnermost(
    "vplan-build-stress-only-innermost", cl::init(false), cl::Hidden,
    cl::desc("When stress testing is enable, construct VPlan only for innermost loops"));
cl::opt<bool, true> VPlanForceBuildOpt(
    "vplan-force-build", cl::location(VPlanForceBuild), cl::Hidden,
    cl::desc("Construct VPlan even if loop is not supported (only for development)"));
cl::opt<unsigned, true> VPlanVectCandOpt(
    "vplan-build-vect-candidates", cl::location(VPlanVectCand), cl::Hidden,
    cl::desc("Construct VPlan for vectorization candidates (CG stress testing)"));
cl::opt<bool, true> VPlanEnablePeelingOptOpt(
    "vplan-enable-peeling", cl::location(VPlanEnablePeelingOpt), cl::Hidden,
    cl::desc("Enable generation of peel loops to improve alignment of memory accesses"));
cl::opt<bool, true> VPlanEnablePeelingHIROptOpt(
    "vplan-enable-peeling-hir", cl::location(VPlanEnablePeelingHIROpt), cl::Hidden,
    cl::desc("Enable generation of peel loops to improve alignment of memory accesses in HIR "
             "path"));
cl::opt<bool, true> VPlanEnableGeneralPeelingOptOpt(
    "vplan-enable-general-peeling", cl::location(VPlanEnableGeneralPeelingOpt), cl::Hidden,
    cl::desc("Enable peeling in general. When true this effectively enables static peeling, "
             "dynamic peeling needs an additional switch (-vplan-enable-peeling) to be "
             "enabled. When false disables any peeling. Pragma [no]dynamic_align always "
             "overrides both switches."));
cl::opt<bool, true> VPlanEnableGeneralPeelingHIROptOpt(
    "vplan-enable-general-peeling-hir", cl::location(VPlanEnableGeneralPeelingHIROpt),
    cl::Hidden,
    cl::desc("Enable peeling in general for HIR path. When true this effectively enables "
             "static peeling, dynamic peeling needs an additional switch "
             "(-vplan-enable-peeling-hir) to be enabled. When false disables any peeling. "
             "Pragma [no]dynamic_align always overrides both switches."));
cl::opt<bool> VPlanByValTransformLLVM("vplan-byval-transform-llvm", cl::init(true), cl::Hidden,
                                      cl::desc("Transform vector byval args for LLVM."));
cl::opt<bool> VPlanEnableMaskedVariant("vplan-enable-masked-variant", cl::init(true),
                                       cl::Hidden,
                                       cl::desc("Create masked-mode twins of the plans"));

} // namespace

// The options behind these three functions are local to this translation unit; code elsewhere asks
// through the functions.
bool stressOnlyInnermost() { return VPlanStressOnlyInnermost; }
bool byValTransformEnabled() { return VPlanByValTransformLLVM; }
bool maskedVariantOptionEnabled() { return VPlanEnableMaskedVariant; }

ProcessLoopManager::ProcessLoopManager() = default;
ProcessLoopManager::~ProcessLoopManager() = default;

DriverImpl::DriverImpl() = default;
DriverImpl::~DriverImpl() = default;

// Returns whether the function was changed. Candidate mode is tested first and so wins when both
// stress options are given; the data layout is set before any mode runs.
bool DriverImpl::processFunction(Function &F) {
  // Nothing is vectorised on a target without vector registers.
  unsigned VectorClass = TTI->getRegisterClassForType(/*Vector=*/true);
  if (TTI->getNumberOfRegisters(VectorClass) == 0)
    return false;
  DL = &F.getParent()->getDataLayout();
  if (VPlanVectCand)
    return runCGStressTestMode(F);
  if (VPlanConstrStressTest)
    return runConstructStressTestMode(F);
  return runStandardMode(F);
}

// Decides whether a plan can get a masked-mode twin. It reads the plan without changing it, and
// any structure it does not recognise means no. The nonempty factor list it insists on is also
// what lets the minimum and maximum be dereferenced further down.
bool DriverImpl::qualifiesForMaskedModeVPlan(const VPlanVector &Plan, ArrayRef<unsigned> VFs) {
  if (Plan.isEarlyExitLoop() || Plan.getVectorVariantKind() != VPlan::NotVectorVariant)
    return false;
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (!VPLI || VPLI->empty() || VFs.empty())
    return false;
  VPLoop *L = *VPLI->begin();
  VPBasicBlock *Latch = L->getLoopLatch();
  // A latch needs at least two instructions, the exit condition and the branch; this also makes
  // the step back from the terminator below valid.
  if (!Latch || Latch->size() < 2)
    return false;
  VPBranchInst *Branch = Latch->getTerminator();
  // The condition must be the instruction directly before the branch. A condition computed
  // earlier, or in another block, disqualifies the plan.
  if (!Branch || !Branch->getCondition() ||
      Branch->getCondition() != &*std::next(Latch->rbegin()))
    return false;
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB) {
      unsigned Opcode = I.getOpcode();
      if (Opcode == VPInstruction::GeneralMemOptConflict)
        return false;
      // Unconditional private finals are a problem only when the private is itself a vector;
      // scalar ones do not stop the twin.
      if ((Opcode == VPInstruction::PrivateFinalUncond ||
           Opcode == VPInstruction::PrivateFinalUncondMem) &&
          I.getType()->isVectorTy())
        return false;
    }
  // An exact power-of-two trip count above the smallest factor and up to the largest disqualifies
  // the loop. With factors 4, 8 and 16, an exact count of 8 is refused, while 4, 12 and 32 pass,
  // as does an estimated 8.
  TripCountInfo TC = L->getTripCountInfo();
  const auto [MinVF, MaxVF] = std::minmax_element(VFs.begin(), VFs.end());
  if (!TC.IsEstimated && isPowerOf2_64(TC.TripCount) && TC.TripCount > *MinVF &&
      TC.TripCount <= *MaxVF)
    return false;
  return true;
}

// Replaces a masked store of a uniform value to a uniform address by one unmasked store behind a
// branch. All active lanes would write the same value to the same place, so a single store does
// the same job, provided it is skipped when no lane is active.
void DriverImpl::optimizeMaskedUniformStores(VPlanVector &Plan) {
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  if (!DA)
    return;
  // Collected first, because the splitting below moves instructions between blocks and would upset
  // the walk. Only stores that are neither atomic nor volatile qualify.
  SmallVector<VPLoadStoreInst *, 4> Stores;
  for (VPBasicBlock &BB : Plan) {
    if (!BB.getBlockPredicate())
      continue;
    for (VPInstruction &I : BB)
      if (auto *S = dyn_cast<VPLoadStoreInst>(&I);
          S && S->getOpcode() == Instruction::Store && S->isSimple() &&
          !DA->isDivergent(*S->getOperand(0)) &&
          !DA->isDivergent(*S->getPointerOperand()))
        Stores.push_back(S);
  }
  if (Stores.empty())
    return;
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  VPlanAllZeroBypass Bypass(Plan);
  VPBuilder Builder;
  for (VPLoadStoreInst *S : Stores) {
    // B keeps what came before the store and tests the mask; the store
    // alone in C has no predicate and so no mask; D, with what followed
    // it, is under the mask again.
    VPBasicBlock *B = S->getParent();
    // Parent and mask are read afresh for each store: when a block holds two, splitting for the
    // first has already moved the second into D, which is why D is given the predicate again.
    VPValue *Mask = B->getPredicate();
    VPBasicBlock *C = VPBlockUtils::splitBlock(B, S->getIterator(), LI);
    VPBasicBlock *D = VPBlockUtils::splitBlock(C, std::next(S->getIterator()), LI);
    Builder.setInsertPoint(D, D->begin());
    VPInstruction *Pred = Builder.createPred(Mask);
    D->setBlockPredicate(Pred);
    // The analysis ran before this instruction existed, so its shape has to be added by hand.
    DA->updateDivergence(*Pred);
    Bypass.insertAllZeroBranch(B, C, C, D, Mask, /*UpdateDomTrees=*/false);
  }
  // The trees were left stale during the loop and are rebuilt once for all stores. The
  // scalar/vector decisions are dropped because they predate the new instructions.
  Plan.computeDT();
  Plan.computePDT();
  Plan.clearSVA();
}

// Expands each request for a private array buffer into explicit code: a size test, then an
// allocation whose address is stored into the descriptor. Returns whether the plan held such a
// request.
bool DriverImpl::preprocessDopeVectorInstructions(VPlanVector *Plan) {
  // The requests are gathered before any block is split or any request erased, since both would
  // disturb the walk.
  SmallVector<VPF90DVPrivateInit *, 2> Requests;
  for (VPBasicBlock &BB : *Plan)
    for (VPInstruction &I : BB)
      if (auto *R = dyn_cast<VPF90DVPrivateInit>(&I))
        Requests.push_back(R);
  if (Requests.empty())
    return false;
  DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  VPLoopInfo *LI = Plan->getVPLoopInfo();
  const DataLayout &DL = *Plan->getDataLayout();
  VPBuilder Builder;
  for (VPF90DVPrivateInit *R : Requests) {
    // B computes the count and the test, C allocates and stores, D holds
    // what followed the request.
    VPValue *Size = R->getOperand(0);
    VPValue *DV = R->getOperand(1);
    Type *E = R->getElementType();
    VPBasicBlock *B = R->getParent();
    // The first split puts the request at the head of C, the second moves all that follows it to
    // D, leaving the request alone between them.
    VPBasicBlock *C = VPBlockUtils::splitBlock(B, R->getIterator(), LI);
    VPBasicBlock *D = VPBlockUtils::splitBlock(C, std::next(R->getIterator()), LI);
    Builder.setInsertPoint(B->getTerminator());
    Builder.setCurrentDebugLocation(R->getDebugLocation());
    Type *SizeTy = Size->getType();
    // Turns bytes into elements: 80 bytes of an 8-byte element type give 10. It is computed ahead
    // of the test, but the result is used only in C.
    VPInstruction *Count = Builder.createNaryOp(
        Instruction::UDiv, SizeTy,
        {Size, Plan->getVPConstant(ConstantInt::get(SizeTy, DL.getTypeAllocSize(E).getFixedValue()))});
    // The comparison is signed, so a size of zero or below skips both the allocation and the
    // store.
    VPCmpInst *IsAllocated = Builder.createCmpInst(
        CmpInst::ICMP_SGT, Size, Plan->getVPConstant(ConstantInt::get(SizeTy, 0)), "is.allocated");
    if (DA) {
      // The count goes first, followed by the test; both need a shape before the divergence of the
      // test can be asked for.
      DA->updateDivergence(*Count);
      DA->updateDivergence(*IsAllocated);
      // Every lane's copy was given the original's shape, so the run-time
      // answered every lane the same size: the lanes take one branch, the
      // one of lane 0's answer.
      if (DA->isDivergent(*IsAllocated)) {
        DA->markUniform(*Count);
        DA->markUniform(*IsAllocated);
      }
    }
    // Replaces the plain fall-through left by the split: C when there is something to allocate, D
    // otherwise.
    B->setTerminator(C, D, IsAllocated);
    Builder.setInsertPoint(C, C->begin());
    auto *Buffer = Builder.create<VPAllocateDVBuffer>(
        ".array.buffer", PointerType::get(Plan->getLLVMContext(), 0), E, DL.getPrefTypeAlign(E),
        Count);
    VPLoadStoreInst *Store = Builder.createStore(Buffer, DV, nullptr, "store");
    Store->setAlignment(DL.getABITypeAlign(Buffer->getType()));
    if (DA) {
      // Each lane gets a buffer of its own, so the address differs between lanes and the store of
      // it cannot be treated as uniform.
      DA->markDivergent(*Buffer);
      DA->markDivergent(*Store);
    }
    // The request is erased last, after its operands, element type and position have been used.
    C->eraseInstruction(R);
  }
  Plan->computeDT();
  Plan->computePDT();
  Plan->clearSVA();
  return true;
}

// Registers a masked-mode twin for every qualifying plan. Several factors may share a plan, so
// Seen makes sure it is taken once. Factor 1 and plans that already have a twin are passed over.
void DriverImpl::generateMaskedModeVPlans(VPlanner &Planner, VPAnalysesFactoryBase &Factory) {
  SmallPtrSet<const VPlanVector *, 2> Seen;
  // The map is not changed while it is walked: the twins are registered
  // after.
  SmallVector<VPlanNonMasked *, 2> Qualifying;
  for (const auto &[VF, Pair] : Planner.getVPlans()) {
    auto *Plan = dyn_cast_or_null<VPlanNonMasked>(Pair.MainPlan.get());
    if (VF == 1 || !Plan || Pair.MaskedModePlan || !Seen.insert(Plan).second)
      continue;
    VPLoopInfo *VPLI = Plan->getVPLoopInfo();
    // The answer has three states: an unknown one, as for a plan without loops, is treated like a
    // no.
    std::optional<bool> Normalized =
        VPLI && !VPLI->empty() ? (*VPLI->begin())->hasNormalizedInduction() : std::nullopt;
    if (Normalized && *Normalized &&
        qualifiesForMaskedModeVPlan(*Plan, Planner.getVectorFactors()))
      Qualifying.push_back(Plan);
  }
  // The creator makes no masked plan of a loop without the shape it
  // rewrites (null: the plan keeps none).
  for (VPlanNonMasked *Plan : Qualifying)
    Planner.setMaskedModeVPlan(*Plan, MaskedModeLoopCreator(*Plan, Factory).createMaskedModeLoop());
}

// Collects the loops of the region graph according to the nesting strategy, then processes them in
// list order. Returns whether any loop changed the function.
bool DriverImpl::runStandardMode(Function &F) {
  WR->buildWRGraph(getIRKind());
  // The two flags encode the strategy: innermost descends and never takes a loop with nested
  // regions, frominside descends and may take both, and any other strategy stays on the outer
  // level.
  DescendIntoNested = NestedSimdStrategy == innermost || NestedSimdStrategy == frominside;
  TakeOuterWithNested = NestedSimdStrategy != innermost;
  // The list is complete before any loop changes.
  SmallVector<LoopToVectorize, 8> Loops;
  if (WRegionCollection::WRContainerImpl *Graph = WR->getWRGraph())
    for (WRegionNode *Node : *Graph)
      addLoopsToVectorize(Node, Loops);
  bool Changed = false;
  for (LoopToVectorize &Entry : Loops)
    Changed |= adjustAndProcessLoop(F, Entry);
  return Changed;
}

/// Whether `Node` is a SIMD region with a linear, private or reduction
/// clause.
static bool hasSimdClauses(const WRegionNode *Node) {
  // The kind check is what makes the static_cast below valid.
  if (Node->getWRegionKindID() != WRegionNode::WRN_KIND_WRNVecLoopNode)
    return false;
  const auto *Simd = static_cast<const WRNVecLoopNode *>(Node);
  return !Simd->getLinear().empty() || !Simd->getPriv().empty() || !Simd->getRed().empty();
}

// Adds the loop of a region, and depending on the strategy those nested in it. Children are
// visited before the parent is added, so inner loops come earlier in the list.
void DriverImpl::addLoopsToVectorize(WRegionNode *Node, SmallVectorImpl<LoopToVectorize> &List) {
  if (Node->getWRegionKindID() != WRegionNode::WRN_KIND_WRNVecLoopNode)
    return;
  auto *Simd = static_cast<WRNVecLoopNode *>(Node);
  LoopHandle Lp = getLoopFromWRN(Simd);
  clearBailoutRemark();
  // A region without a loop ends the descent; its children are not visited.
  if (!Lp)
    return;
  const auto &Children = Node->getChildren();
  if (DescendIntoNested)
    for (WRegionNode *Child : Children)
      addLoopsToVectorize(Child, List);
  // An outer loop is taken only if none of its direct children has such clauses. Under frominside,
  // a child with a reduction is listed alone, while a child without clauses is listed first and
  // its parent after it.
  if (!Children.empty() && (!TakeOuterWithNested || any_of(Children, hasSimdClauses)))
    return;
  List.push_back(createLoopDescr(Lp, Simd));
}

// Builds plans for the loops of the function without regions. processMarkedLoop stops before
// lowering in this mode, so the handles collected up front can be used as they are.
bool DriverImpl::runConstructStressTestMode(Function &F) {
  IsStandardMode = false;
  SmallVector<LoopHandle, 8> Loops;
  collectAllLoops(Loops);
  bool Changed = false;
  for (LoopHandle Lp : Loops) {
    clearBailoutRemark();
    if (stressOnlyInnermost() && !isInnermost(Lp))
      continue;
    // The force option is tested first and skips the support check altogether.
    if (VPlanForceBuild || isSupported(Lp, nullptr))
      Changed |= processLoop(Lp, F, nullptr);
  }
  return Changed;
}

// Runs the whole pipeline, lowering included, on loops that isVPlanCandidate accepts. No region is
// passed, so none of them counts as explicit SIMD.
bool DriverImpl::runCGStressTestMode(Function &F) {
  IsStandardMode = false;
  SmallVector<LoopHandle, 8> Loops;
  collectAllLoops(Loops);
  // Lowering a loop makes the loop information anew: the others are found
  // again by their headers.
  SmallVector<LoopToVectorize, 8> Entries;
  for (LoopHandle Lp : Loops)
    Entries.push_back(createLoopDescr(Lp, nullptr));
  bool Changed = false;
  for (const LoopToVectorize &Entry : Entries) {
    clearBailoutRemark();
    // The lookup may find nothing after an earlier loop was lowered; that loop is then skipped.
    LoopHandle Lp = findLoop(Entry);
    if (Lp && isVPlanCandidate(F, Lp))
      Changed |= processLoop(Lp, F, nullptr);
  }
  return Changed;
}

// Handles one loop, with a null region in the stress modes. Returns whether the function changed,
// which is not the same as whether the loop was vectorized.
bool DriverImpl::processLoop(LoopHandle Lp, Function &F, WRNVecLoopNode *WRLp) {
  // fetch_add returns the value before the addition, so adding 1 gives the number just taken.
  // Relaxed order is enough because only distinct numbers are needed. A loop refused below still
  // uses one up.
  OrderNumber = VPlanner::VPlanOrderNumber.fetch_add(1, std::memory_order_relaxed) + 1;
  IsExplicitSimd = WRLp && !WRLp->getIsAutoVec();
  // Holds the working state of this loop only and is destroyed on return, along with the plans it
  // owns.
  ProcessLoopManager M;
  if (!preLegalityChecks(M, Lp, F, WRLp))
    return false;
  // The loop's metadata changes here, whether or not the loop is then
  // vectorised: the function has changed from this point on.
  bool SetLoopType = IsExplicitSimd && !WRLp->getIsDoConcurrent();
  if (SetLoopType)
    setLoopTypeMD(Lp, "llvm.loop.vectorize.enable");
  // The processing call comes first so that it always runs; the metadata change then makes the
  // result true even if the loop was given up.
  return processMarkedLoop(M, Lp, F, WRLp) || SetLoopType;
}

// Takes the loop through the steps whose order matters: the planner is created by the
// initialization, legality decides whether plans are built, and selection needs the built plans.
// An illegal loop let through for a development mode always leaves at one of the two stops below,
// before selection and lowering.
bool DriverImpl::processMarkedLoop(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                                   WRNVecLoopNode *WRLp) {
  preLegalityInit(M, Lp, F, WRLp);
  M.Planner->setOrderNumber(OrderNumber);
  bool IsLegal = checkLegality(M, WRLp);
  // The two development modes build plans for illegal loops too.
  if (!IsLegal && !VPlanConstrStressTest && !DisableCodeGen)
    return bailout(&M, Lp, WRLp, getLegalityBailoutRemark(M));
  checkDescriptorAliases(M, Lp, WRLp);
  M.Planner->readLoopMetadata();
  if (!prePlannerChecks(M, Lp, WRLp))
    return false;
  // A remark recorded while the loop body was built is preferred, being closer to the cause;
  // without one, the planner's own is used.
  if (!buildInitialVPlans(M, Lp, std::string(), IsLegal))
    return bailout(&M, Lp, WRLp,
                   M.BodyRemark.BailoutRemark ? M.BodyRemark : M.Planner->getBailoutRemark());
  // Stops with a remark once the plans are built, ahead of conflict processing.
  if (VPlanConstrStressTest) {
    setBailoutRemark(OptReportVerbosity::High, OptRemarkID::Remark15436, StringRef());
    return bailout(&M, Lp, WRLp, BailoutRemark);
  }
  if (!processVConflict(M, Lp, F, WRLp))
    return false;
  // This stop comes later than the stress one, so conflict processing is still exercised with code
  // generation off.
  if (DisableCodeGen) {
    setBailoutRemark(OptReportVerbosity::High, OptRemarkID::Remark15436, StringRef());
    return bailout(&M, Lp, WRLp, BailoutRemark);
  }
  selectBestPlan(M);
  return lowerBestPlan(M, Lp, F, WRLp);
}

// Relies on the scenario selectBestPlan() left in the planner; the loop, function and region are
// not used here.
bool DriverImpl::lowerBestPlan(ProcessLoopManager &M, LoopHandle, Function &, WRNVecLoopNode *) {
  return VPlanLoweringStandIn::lowerBestPlan(*M.Planner);
}

// Transforms the candidate plans and then lets the planner choose. Masked twins are made before
// the predication transforms, so the plan map handed to those already contains them.
void DriverImpl::selectBestPlan(ProcessLoopManager &M) {
  M.Planner->transformSinCos();
  if (maskedVariantsEnabled() && M.Factory) {
    generateMaskedModeVPlans(*M.Planner, *M.Factory);
    // Collected first and dropped afterwards, so that the map is not modified while it is walked.
    // Dropping a twin leaves its main plan in place.
    SmallVector<const VPlanVector *, 2> Unusable;
    for (const auto &[VF, Pair] : M.Planner->getVPlans())
      if (Pair.MaskedModePlan && !canLowerMaskedModeVPlan(*Pair.MaskedModePlan))
        Unusable.push_back(Pair.MainPlan.get());
    for (const VPlanVector *Main : Unusable)
      M.Planner->setMaskedModeVPlan(*Main, nullptr);
  }
  {
    TransformAll::VPlanMap Map(M.Planner->getVPlans());
    TransformAll::predicationTransforms(Map);
  }
  // The scenario stays in the planner for code generation; until the loop
  // is lowered it remains scalar.
  M.Planner->selectBestPlan();
}

// Routes a merged plan to the remarks for its role. It does nothing with the report off or for a
// plan that is not a vector plan, such as a scalar remainder. Variant matters only for a peel
// loop.
void DriverImpl::captureOptReportRemarks(const CfgMergerPlanDescr &D, WRNVecLoopNode *WRLp,
                                         const VPlanPeelingVariant *Variant) {
  if (!Report.isOptReportOn() || !isa_and_nonnull<VPlanVector>(D.Plan))
    return;
  if (D.isMain())
    addOptReportRemarksForMainPlan(WRLp, D);
  else if (D.isPeel())
    addOptReportRemarksForVecPeel(D, Variant);
  else
    addOptReportRemarksForVecRemainder(D);
}

/// The statistics of the outermost loop of `D`'s vector plan, or null.
static OptReportStatsTracker *outermostLoopStats(const CfgMergerPlanDescr &D) {
  auto *Plan = dyn_cast_or_null<VPlanVector>(D.Plan);
  VPLoopInfo *VPLI = Plan ? Plan->getVPLoopInfo() : nullptr;
  // A plan without loops has nowhere to put remarks, and the callers then add none.
  if (!VPLI || VPLI->empty())
    return nullptr;
  return &Plan->getOptRptStatsForLoop(*VPLI->begin());
}

void DriverImpl::addOptReportRemarksForMainPlan(WRNVecLoopNode *WRLp,
                                                const CfgMergerPlanDescr &D) {
  OptReportStatsTracker *Stats = outermostLoopStats(D);
  if (!Stats)
    return;
  LLVMContext &Context = Report.getContext();
  auto &General = Stats->GeneralRemarks;
  const bool ExplicitSimd = WRLp && !WRLp->getIsAutoVec();
  // A loop the user did not size, on a target that could take wider
  // vectors than the narrow ones chosen.
  if ((!WRLp || (ExplicitSimd && WRLp->getSafelen() == 0 && WRLp->getSimdlen() == 0)) &&
      TTI->getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue() <=
          256 &&
      LoopTargetQueries && LoopTargetQueries->isAdvancedOptEnabled(4))
    General.emplace_back(Context, OptRemarkID::Remark15569, OptReportVerbosity::High);
  // A null region is reported like an automatically vectorized loop. The remarks are appended in
  // the order in which they are to be read.
  General.emplace_back(Context,
                       ExplicitSimd ? OptRemarkID::Remark15301 : OptRemarkID::Remark15300,
                       OptReportVerbosity::Low);
  if (ReportLoopNumber)
    General.emplace_back(Context, OptRemarkID::Remark15595, OptReportVerbosity::Low,
                         StringRef(std::to_string(OrderNumber)));
  General.emplace_back(Context, OptRemarkID::Remark15305, OptReportVerbosity::Low,
                       StringRef(std::to_string(D.VF)));
  // An unroll factor of 1 is not worth a line.
  if (D.UF >= 2)
    General.emplace_back(Context, OptRemarkID::Remark15399, OptReportVerbosity::Low,
                         StringRef(std::to_string(D.UF)));
  // Zero stands for no remark; any other value is the remark number itself.
  if (unsigned ID = cast<VPlanVector>(D.Plan)->getUnrollFactorRemarkID())
    General.emplace_back(Context, OptRemarkID(ID), OptReportVerbosity::Medium);
}

// Marks the loop as a vectorized peel loop, gives its own factor, which may differ from the main
// loop's, and appends how the peeling was decided.
void DriverImpl::addOptReportRemarksForVecPeel(const CfgMergerPlanDescr &D,
                                               const VPlanPeelingVariant *Variant) {
  OptReportStatsTracker *Stats = outermostLoopStats(D);
  if (!Stats)
    return;
  LLVMContext &Context = Report.getContext();
  Stats->OriginRemarks.emplace_back(Context, OptRemarkID::Remark25518);
  auto &General = Stats->GeneralRemarks;
  General.emplace_back(Context, OptRemarkID::Remark15437, OptReportVerbosity::Low);
  General.emplace_back(Context, OptRemarkID::Remark15305, OptReportVerbosity::Low,
                       StringRef(std::to_string(D.VF)));
  addPeelingRemarks(Context, Variant, General);
}

void DriverImpl::addOptReportRemarksForVecRemainder(const CfgMergerPlanDescr &D) {
  OptReportStatsTracker *Stats = outermostLoopStats(D);
  if (!Stats)
    return;
  LLVMContext &Context = Report.getContext();
  Stats->OriginRemarks.emplace_back(Context, OptRemarkID::Remark25519);
  // Masked and unmasked remainders have separate messages.
  Stats->GeneralRemarks.emplace_back(Context,
                                     D.IsMasked ? OptRemarkID::Remark15440
                                                : OptRemarkID::Remark15439,
                                     OptReportVerbosity::Low);
  Stats->GeneralRemarks.emplace_back(Context, OptRemarkID::Remark15305, OptReportVerbosity::Low,
                                     StringRef(std::to_string(D.VF)));
}

// Multiplies the duplication factor in debug locations, so that a sample taken in vector code
// counts for all the scalar iterations it covers. It does nothing unless the function wants debug
// info for profiling, or when flow-sensitive discriminators are enabled.
void DriverImpl::adjustProfileData(Function &F, VPlanVector &Plan, unsigned VF, unsigned UF) {
  if (!F.shouldEmitDebugInfoForProfiling() || EnableFSDiscriminator)
    return;
  VPBasicBlock *Entry = Plan.getEntryBlock();
  if (!Entry)
    return;
  // Outside every push the merged plan's blocks run once; a plan without
  // pushes runs all at its own factors.
  const bool Merged = Plan.isMergedCFG();
  SmallVector<std::pair<unsigned, unsigned>, 4> Factors;
  // Gives the factors in force: the innermost push, or the defaults when none is open.
  auto Current = [&] {
    if (!Factors.empty())
      return Factors.back();
    return Merged ? std::pair<unsigned, unsigned>(1, 1) : std::pair(VF, UF);
  };
  // Predecessors come first, so pushes and pops are met in the order in which they nest, and the
  // stack can carry over from block to block.
  for (VPBasicBlock *BB : ReversePostOrderTraversal<VPBasicBlock *>(Entry))
    for (VPInstruction &I : *BB) {
      if (auto *Push = dyn_cast<VPPushVF>(&I)) {
        Factors.push_back({Push->getVF(), Push->getUF()});
        continue;
      }
      if (I.getOpcode() == VPInstruction::PopVF) {
        if (!Factors.empty())
          Factors.pop_back();
        continue;
      }
      const DebugLoc &Loc = I.getDebugLocation();
      if (!Loc)
        continue;
      auto [IVF, IUF] = Current();
      // Inside a push of VF 8 and UF 2 the factor is 16. If the discriminator cannot encode the
      // product, no location comes back and the old one stays.
      if (std::optional<const DILocation *> Scaled =
              Loc->cloneByMultiplyingDuplicationFactor(IVF * IUF))
        I.setDebugLocation(*Scaled);
    }
}

// Explains a peel loop: the kind of peeling, the largest number of iterations peeled, and for
// dynamic peeling the access it aligns. A null variant adds nothing.
void DriverImpl::addPeelingRemarks(LLVMContext &Context, const VPlanPeelingVariant *Variant,
                                   SmallVectorImpl<OptReportStatsTracker::RemarkRecord> &To) {
  if (!Variant)
    return;
  // The comparison relies on the order of the kinds: whatever follows StaticPeeling gets the other
  // remark.
  To.emplace_back(Context,
                  Variant->getKind() > StaticPeeling ? OptRemarkID::Remark15576
                                                     : OptRemarkID::Remark15575,
                  OptReportVerbosity::High);
  To.emplace_back(Context, OptRemarkID::Remark15577, OptReportVerbosity::High,
                  StringRef(std::to_string(Variant->maxPeelCount())));
  const auto *Dynamic = dyn_cast<VPlanDynamicPeeling>(Variant);
  const VPLoadStoreInst *Memref = Dynamic ? Dynamic->getMemref() : nullptr;
  // Dynamic peeling need not name an access. One without operands is left out too, since
  // getNameAndDbgLoc() reads its pointer operand.
  if (!Memref || Memref->getNumOperands() == 0)
    return;
  To.emplace_back(Context, OptRemarkID::Remark15606, OptReportVerbosity::High,
                  StringRef(getNameAndDbgLoc(Memref)),
                  StringRef(Memref->getOpcode() == Instruction::Load ? "load" : "store"));
}

std::string DriverImpl::getNameAndDbgLoc(const VPLoadStoreInst *Memref) {
  DebugLoc Loc = Memref->getDebugLocation();
  // Without a position of its own, the access is where its address is
  // computed.
  if (const auto *Addr = dyn_cast<VPInstruction>(Memref->getPointerOperand());
      Addr && Addr->getDebugLocation())
    Loc = Addr->getDebugLocation();
  if (!Loc)
    return "[dbg info n/a]";
  // The module is reached through the block and its plan, either of which may be missing; the path
  // is then not requested as absolute.
  const Module *M = Memref->getParent() && Memref->getParent()->getParent()
                        ? Memref->getParent()->getParent()->getModule()
                        : nullptr;
  bool Absolute = M && OptReportOptions::shouldPrintAbsolutePaths(*M);
  return "[ " + OptReportOptions::formatDebugLoc(Loc, Absolute) + " ] ";
}

} // namespace vpo
} // namespace llvm
