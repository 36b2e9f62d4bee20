//===- DriverLLVM.cpp - "vplan-vec": the explicit vectoriser pass ---------===//

#include "Vectorizer/DriverLLVM.h"

#include "Analysis/WRegionCollection.h"
#include "Analysis/WRegionInfo.h"
#include "OptReportDiag.h"
#include "OptReportStatsTracker.h"
#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/VPlanAlignmentAnalysis.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/CodeGenLLVM.h"
#include "Vectorizer/LaneWrapVersioning.h"
#include "Vectorizer/SVACodeGenLLVM.h"
#include "Vectorizer/CodeGenRemarks.h"
#include "Vectorizer/VPLiveInOutCreator.h"
#include "Vectorizer/VPlanAllZeroBypass.h"
#include "Vectorizer/VPlanByValTransform.h"
#include "Vectorizer/VPlanCFGMerger.h"
#include "Vectorizer/VPlanConflictIdioms.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/VPlanVLSTransform.h"
#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/ReductionOptimizer.h"
#include "Vectorizer/VPlanTransformLibraryCalls.h"
#include "Vectorizer/ZemyxVPMemRefTransform.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "planner/OMPConstructsInSimd.h"
#include "planner/VPlannerLLVM.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "WRegionInfo/WRegionKinds.h"
#include "andersen/AndersensAA.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/ScopeExit.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/DemandedBits.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/LoopAccessAnalysis.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/LoopIterator.h"
#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/PatternMatch.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/LoopUtils.h"
#include "llvm/Transforms/Vectorize/LoopVectorizationLegality.h"

namespace llvm {
namespace vpo {

static cl::opt<bool> OptimizeMaskedUniformStores(
    "vplan-optimize-masked-uniform-stores", cl::init(true), cl::Hidden,
    cl::desc("Store a uniform value to a uniform address under a mask once, behind a test "
             "of the mask"));

static cl::opt<bool> PrintAfterDopeVectors(
    "vplan-print-after-dope-vectors", cl::init(false), cl::Hidden,
    cl::desc("Print the plans whose dope-vector buffer requests were rewritten"));

namespace {

/// "simd loop" for an explicit SIMD region, else "loop".
AuxRemarkID loopKindWord(const WRNVecLoopNode *WRLp) {
  return WRLp && !WRLp->getIsAutoVec() ? AuxRemarkID::Aux4 : AuxRemarkID::Aux3;
}

/// Whether a retreating edge of L's blocks goes to a block that is not the
/// header of a loop around its source.
bool isIrreducibleCFG(Loop *L, LoopInfo *LI) {
  LoopBlocksDFS DFS(L);
  DFS.perform(LI);
  SmallPtrSet<const BasicBlock *, 32> Visited;
  for (BasicBlock *BB : make_range(DFS.beginRPO(), DFS.endRPO())) {
    Visited.insert(BB);
    for (BasicBlock *Succ : successors(BB)) {
      if (!Visited.count(Succ))
        continue;
      bool ToHeader = false;
      for (Loop *Around = LI->getLoopFor(BB); Around && !ToHeader;
           Around = Around->getParentLoop())
        ToHeader = Around->getHeader() == Succ;
      if (!ToHeader)
        return true;
    }
  }
  return false;
}

/// Whether `V` is known never to be the largest value of its type, signed
/// or unsigned. The largest signed value has one sign bit: a value with
/// more, such as a narrower one sign-extended (or that plus one), is
/// below it; neither its range nor its known bits tell that.
bool isKnownBelowMax(const Value *V, bool Signed, const DataLayout &DL) {
  if (Signed && ComputeNumSignBits(V, DL) > 1)
    return true;
  ConstantRange Range = computeConstantRange(V, Signed).intersectWith(
      ConstantRange::fromKnownBits(computeKnownBits(V, DL), Signed));
  unsigned Bits = V->getType()->getIntegerBitWidth();
  return !Range.contains(Signed ? APInt::getSignedMaxValue(Bits) : APInt::getMaxValue(Bits));
}

/// A latch that tests the header PHI of a unit-step counter, `phi < bound`,
/// is made to test the counter's increment, `phi + 1 < bound + 1`: the
/// planner counts a loop by the increment it compares. Scalar clean-ups give
/// the first form (they rewrite `i + 1 < 8` into `i < 7`). The compare keeps
/// its predicate, its operand order and the branch its sense. Only a test
/// that goes on while `phi <, <=, != bound` is rewritten, and only when the
/// PHI can never reach the largest value of the compare's type (nor of the
/// increment's no-wrap flags) at a test: then neither `phi + 1` nor the new
/// bound wraps. Returns whether the loop changed.
bool canonicalizeLatchCompare(Loop *L, const DominatorTree &DT) {
  using namespace PatternMatch;
  const DataLayout &DL = L->getHeader()->getDataLayout();
  BasicBlock *Latch = L->getLoopLatch();
  BasicBlock *Preheader = L->getLoopPreheader();
  auto *Br = Latch ? dyn_cast<BranchInst>(Latch->getTerminator()) : nullptr;
  auto *Cmp = Br && Br->isConditional() ? dyn_cast<ICmpInst>(Br->getCondition()) : nullptr;
  if (!Cmp || !Preheader || !Cmp->getOperand(0)->getType()->isIntegerTy())
    return false;
  unsigned PhiOp = 0;
  PHINode *Phi = nullptr;
  for (unsigned Op = 0; Op < 2 && !Phi; ++Op)
    if (auto *P = dyn_cast<PHINode>(Cmp->getOperand(Op));
        P && P->getParent() == L->getHeader() && P->getNumIncomingValues() == 2 &&
        P->getBasicBlockIndex(Latch) >= 0 && P->getBasicBlockIndex(Preheader) >= 0) {
      Phi = P;
      PhiOp = Op;
    }
  if (!Phi)
    return false;
  Value *Bound = Cmp->getOperand(1 - PhiOp);
  if (!L->isLoopInvariant(Bound))
    return false;
  auto *Inc = dyn_cast<BinaryOperator>(Phi->getIncomingValueForBlock(Latch));
  if (!Inc || Inc->getOpcode() != Instruction::Add || !L->contains(Inc) ||
      !match(Inc, m_c_Add(m_Specific(Phi), m_One())) || !DT.dominates(Inc, Cmp))
    return false;
  // The loop goes on while `phi Pred bound` holds.
  CmpInst::Predicate Pred = PhiOp == 0 ? Cmp->getPredicate() : Cmp->getSwappedPredicate();
  if (Br->getSuccessor(0) != L->getHeader())
    Pred = CmpInst::getInversePredicate(Pred);
  const bool Signed = CmpInst::isSigned(Pred);
  Value *Init = Phi->getIncomingValueForBlock(Preheader);
  // The values the PHI holds at a test that leaves the loop: its first
  // value, or the first past the bound (the bound itself, or bound + 1).
  SmallVector<const Value *, 2> ExitValues{Init};
  bool NeedsBoundPlusTwo = false;
  switch (Pred) {
  case CmpInst::ICMP_NE:
    ExitValues.clear();
    break;
  case CmpInst::ICMP_ULT:
  case CmpInst::ICMP_SLT:
    break;
  case CmpInst::ICMP_ULE:
  case CmpInst::ICMP_SLE:
    NeedsBoundPlusTwo = true;
    break;
  default:
    return false;
  }
  // bound + 1 (and bound + 2 for <=) stays in range; for != both signs,
  // since the compare has none.
  for (bool S : {false, true}) {
    if (Pred != CmpInst::ICMP_NE && S != Signed)
      continue;
    if (!isKnownBelowMax(Bound, S, DL))
      return false;
  }
  IRBuilder<> B(Preheader->getTerminator());
  const bool Unordered = Pred == CmpInst::ICMP_NE;
  Value *NewBound = B.CreateAdd(Bound, ConstantInt::get(Bound->getType(), 1), "",
                                /*HasNUW=*/Unordered || !Signed,
                                /*HasNSW=*/Unordered || Signed);
  auto DropNewBound = [NewBound] {
    if (auto *I = dyn_cast<Instruction>(NewBound))
      I->eraseFromParent();
  };
  if (NeedsBoundPlusTwo && !isKnownBelowMax(NewBound, Signed, DL)) {
    DropNewBound();
    return false;
  }
  // At any test the PHI is an exit value or below the bound; the exit
  // values must be below every largest value the compare or the
  // increment's flags care about.
  if (Pred != CmpInst::ICMP_NE)
    ExitValues.push_back(NeedsBoundPlusTwo ? NewBound : Bound);
  for (const Value *V : ExitValues)
    if ((Pred != CmpInst::ICMP_NE && !isKnownBelowMax(V, Signed, DL)) ||
        (Inc->hasNoUnsignedWrap() && !isKnownBelowMax(V, false, DL)) ||
        (Inc->hasNoSignedWrap() && !isKnownBelowMax(V, true, DL))) {
      DropNewBound();
      return false;
    }
  auto *NewCmp = new ICmpInst(Cmp->getIterator(), Cmp->getPredicate(),
                              PhiOp == 0 ? static_cast<Value *>(Inc) : NewBound,
                              PhiOp == 0 ? NewBound : static_cast<Value *>(Inc),
                              Cmp->getName() + ".inc");
  Br->setCondition(NewCmp);
  if (Cmp->use_empty())
    Cmp->eraseFromParent();
  return true;
}

/// A latch that goes on while its counter's increment is at most an
/// invariant bound, `inc <= bound`, is made to go on while `inc < bound + 1`:
/// the vector loop leaves when its increment reaches the vector trip count,
/// which only an exclusive bound gives. The two tests agree for every
/// value of the increment when `bound + 1` does not wrap in the compare's
/// sign, so only a bound known below the largest value is rewritten. The
/// compare keeps its operand order and the branch its sense. Returns
/// whether the loop changed.
bool makeLatchCompareStrict(Loop *L) {
  using namespace PatternMatch;
  const DataLayout &DL = L->getHeader()->getDataLayout();
  BasicBlock *Latch = L->getLoopLatch();
  BasicBlock *Preheader = L->getLoopPreheader();
  auto *Br = Latch ? dyn_cast<BranchInst>(Latch->getTerminator()) : nullptr;
  auto *Cmp = Br && Br->isConditional() ? dyn_cast<ICmpInst>(Br->getCondition()) : nullptr;
  if (!Cmp || !Cmp->hasOneUse() || !Preheader ||
      !Cmp->getOperand(0)->getType()->isIntegerTy())
    return false;
  // The increment of a header PHI by one, on either side.
  auto IsIncrement = [&](Value *V) {
    Value *Phi = nullptr;
    auto *Inc = dyn_cast<BinaryOperator>(V);
    return Inc && L->contains(Inc) && match(Inc, m_c_Add(m_Value(Phi), m_One())) &&
           isa<PHINode>(Phi) && cast<PHINode>(Phi)->getParent() == L->getHeader() &&
           cast<PHINode>(Phi)->getIncomingValueForBlock(Latch) == Inc;
  };
  unsigned IncOp = 0;
  if (!IsIncrement(Cmp->getOperand(0))) {
    if (!IsIncrement(Cmp->getOperand(1)))
      return false;
    IncOp = 1;
  }
  Value *Bound = Cmp->getOperand(1 - IncOp);
  if (!L->isLoopInvariant(Bound))
    return false;
  // The loop goes on while `inc Pred bound` holds.
  const bool HeaderFirst = Br->getSuccessor(0) == L->getHeader();
  CmpInst::Predicate Pred = IncOp == 0 ? Cmp->getPredicate() : Cmp->getSwappedPredicate();
  if (!HeaderFirst)
    Pred = CmpInst::getInversePredicate(Pred);
  if (Pred != CmpInst::ICMP_ULE && Pred != CmpInst::ICMP_SLE)
    return false;
  const bool Signed = Pred == CmpInst::ICMP_SLE;
  if (!isKnownBelowMax(Bound, Signed, DL))
    return false;
  IRBuilder<> B(Preheader->getTerminator());
  Value *NewBound = B.CreateAdd(Bound, ConstantInt::get(Bound->getType(), 1), "",
                                /*HasNUW=*/!Signed, /*HasNSW=*/Signed);
  // The strict test written back in the compare's own shape.
  CmpInst::Predicate Written = Signed ? CmpInst::ICMP_SLT : CmpInst::ICMP_ULT;
  if (!HeaderFirst)
    Written = CmpInst::getInversePredicate(Written);
  if (IncOp == 1)
    Written = CmpInst::getSwappedPredicate(Written);
  Value *Inc = Cmp->getOperand(IncOp);
  auto *NewCmp = new ICmpInst(Cmp->getIterator(), Written, IncOp == 0 ? Inc : NewBound,
                              IncOp == 0 ? NewBound : Inc);
  NewCmp->takeName(Cmp);
  Br->setCondition(NewCmp);
  Cmp->eraseFromParent();
  return true;
}

} // namespace

bool DriverLLVMImpl::runImpl(Function &F, LoopInfo *LIIn, ScalarEvolution *SEIn,
                             DominatorTree *DTIn, AssumptionCache *ACIn, AAResults *AAIn,
                             DemandedBits *DBIn, LoopAccessInfoManager *LAIsIn,
                             OptimizationRemarkEmitter *OREIn, WRegionInfo *WRIn,
                             TargetTransformInfo *TTIIn, TargetLibraryInfo *TLIIn,
                             BlockFrequencyInfo *BFIIn, ProfileSummaryInfo *,
                             VecErrorHandlerTy Handler) {
  LI = LIIn;
  SE = SEIn;
  DT = DTIn;
  AC = ACIn;
  AA = AAIn;
  DB = DBIn;
  LAIs = LAIsIn;
  ORE = OREIn;
  WR = WRIn;
  TTI = TTIIn;
  TLI = TLIIn;
  BFI = BFIIn;
  VecErrorHandler = std::move(Handler);
  // The peeling switches are read where they are used, never copied: builds
  // run on several threads.
  Report = OptReportBuilder(F.getContext(), OptReportPhase::Vec);
  return processFunction(F);
}

bool DriverLLVMImpl::isVPlanCandidate(Function &F, LoopHandle Lp) {
  Loop *L = cast<Loop *>(Lp);
  if (!L->isInnermost() || !LAIs)
    return false;
  PredicatedScalarEvolution PSE(*SE, *L);
  LoopVectorizeHints Hints(L, /*InterleaveOnlyWhenForced=*/true, *ORE, TTI);
  LoopVectorizationRequirements Requirements;
  LoopVectorizationLegality Legal(L, PSE, DT, TTI, TLI, &F, *LAIs, LI, ORE, &Requirements,
                                  &Hints, DB, AC, /*AllowRuntimeSCEVChecks=*/false, AA);
  if (!Legal.canVectorize(/*UseVPlanNativePath=*/false) || !Legal.getPrimaryInduction())
    return false;
  const RuntimePointerChecking *Checks = LAIs->getInfo(*L).getRuntimePointerChecking();
  return !Checks || !Checks->Need;
}

bool DriverLLVMImpl::isInnermost(LoopHandle Lp) { return cast<Loop *>(Lp)->isInnermost(); }

int DriverLLVMImpl::getIRKind() const { return WRegionCollection::LLVMIR; }

bool DriverLLVMImpl::hasDedicatedAndUniqueExits(Loop *L, WRNVecLoopNode *WRLp) {
  if (!L->hasDedicatedExits()) {
    setBailoutRemark(OptReportVerbosity::Medium, OptRemarkID::Remark15436, AuxRemarkID::Aux17);
    return false;
  }
  if (!L->getUniqueExitBlock()) {
    setBailoutRemark(OptReportVerbosity::Medium, OptRemarkID::Remark15520, loopKindWord(WRLp));
    return false;
  }
  return true;
}

bool DriverLLVMImpl::isSupportedRec(Loop *L, WRNVecLoopNode *WRLp) {
  // Loop massaging gives inner loops a single exit.
  if (LoopMassagingEnabled)
    return true;
  if (!hasDedicatedAndUniqueExits(L, WRLp))
    return false;
  for (Loop *Sub : *L)
    if (!isSupportedRec(Sub, WRLp))
      return false;
  return true;
}

bool DriverLLVMImpl::isSupported(LoopHandle Lp, WRNVecLoopNode *WRLp) {
  Loop *L = cast<Loop *>(Lp);
  if (!hasDedicatedAndUniqueExits(L, WRLp) || !isSupportedRec(L, WRLp))
    return false;
  if (isIrreducibleCFG(L, LI)) {
    setBailoutRemark(OptReportVerbosity::Medium, OptRemarkID::Remark15522, loopKindWord(WRLp),
                     StringRef(" 5.0"));
    return false;
  }
  for (BasicBlock *BB : L->blocks())
    if (!isa<BranchInst>(BB->getTerminator())) {
      setBailoutRemark(OptReportVerbosity::Medium, OptRemarkID::Remark15535, loopKindWord(WRLp));
      return false;
    }
  return true;
}

void DriverLLVMImpl::collectAllLoops(SmallVectorImpl<LoopHandle> &Loops) {
  for (Loop *Top : *LI)
    for (Loop *L : depth_first(Top))
      Loops.push_back(L);
}

LoopHandle DriverLLVMImpl::getLoopFromWRN(WRNVecLoopNode *WRLp) {
  return WRLp->getTheLoop<Loop>();
}

DriverImpl::LoopToVectorize DriverLLVMImpl::createLoopDescr(LoopHandle Lp,
                                                            WRNVecLoopNode *WRLp) {
  return {Lp, WRLp, cast<Loop *>(Lp)->getHeader()};
}

LoopHandle DriverLLVMImpl::findLoop(const LoopToVectorize &Entry) {
  Loop *L = LI->getLoopFor(Entry.Header);
  return L && L->getHeader() == Entry.Header ? L : nullptr;
}

bool DriverLLVMImpl::adjustAndProcessLoop(Function &F, LoopToVectorize &Entry) {
  // An earlier loop's processing may have changed the loop nest: the loop
  // is the one whose header the entry names, if any still is.
  Loop *L = cast<Loop *>(findLoop(Entry));
  if (!L)
    return false;
  bool Changed = false;
  if (NestedSimdStrategy == frominside)
    Changed = formLCSSARecursively(*L, *DT, LI, SE);
  // The PHI's test becomes the increment's, and an inclusive bound an
  // exclusive one.
  const bool Canonical = canonicalizeLatchCompare(L, *DT);
  if (makeLatchCompareStrict(L) || Canonical) {
    Changed = true;
    SE->forgetLoop(L);
  }
  // Steps whose extended narrow values wrap between lanes run their lanes
  // one at a time.
  if (versionLaneWraps(*L, *LI, *DT, *SE)) {
    Changed = true;
    if (LAIs)
      LAIs->clear();
  }
  if (!VPlanForceBuild && !isSupported(L, Entry.WRLp)) {
    bailout(nullptr, L, Entry.WRLp, BailoutRemark);
    return Changed;
  }
  return processLoop(L, F, Entry.WRLp) || Changed;
}

/// `OldID` without the attributes named `Name`…, with !{!"Name", i32 1}.
static MDNode *loopIDWithAttribute(LLVMContext &Context, MDNode *OldID, const char *Name) {
  MDNode *Attr = MDNode::get(
      Context, {MDString::get(Context, Name),
                ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Context), 1))});
  return makePostTransformationMetadata(Context, OldID, {Name}, {Attr});
}

void DriverLLVMImpl::setLoopTypeMD(LoopHandle Lp, const char *Name) {
  Loop *L = cast<Loop *>(Lp);
  if (!L)
    return;
  L->setLoopID(loopIDWithAttribute(L->getHeader()->getContext(), L->getLoopID(), Name));
}

/// The planner `preLegalityInit` made for the loop.
static VPlannerLLVM &llvmPlanner(ProcessLoopManager &M) {
  return static_cast<VPlannerLLVM &>(*M.Planner);
}

void DriverLLVMImpl::preLegalityInit(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                                     WRNVecLoopNode *WRLp) {
  Loop *L = cast<Loop *>(Lp);
  // Scalar evolution is made afresh for every loop: an earlier loop's
  // vector code invalidates what the pass's result knew.
  M.SE = std::make_unique<ScalarEvolution>(F, *TLI, *AC, *DT, *LI);
  M.PSE = std::make_unique<PredicatedScalarEvolution>(*M.SE, *L);
  M.Legal = std::make_unique<LegalityLLVM>(L, *M.PSE, &F, &F.getContext());
  M.ReportBuilder = std::make_unique<OptReportBuilder>(Report);
  M.TargetQueries = std::make_unique<VPOTargetQueries>(F, *TTI, TLI);
  M.VLSA = std::make_unique<VPlanVLSAnalysisLLVM>(F.getDataLayout(), TTI, M.TargetQueries.get());
  M.Planner = std::make_unique<VPlannerLLVM>(WRLp, L, LI, F, *TTI, TLI, *DT, M.Legal.get(),
                                             /*CountsUnnormalisedLoops=*/true);
  M.Planner->setVLSAnalysis(M.VLSA.get());
}

bool DriverLLVMImpl::checkLegality(ProcessLoopManager &M, WRNVecLoopNode *WRLp) {
  return M.Legal->canVectorize(*DT, WRLp);
}

const VPlanBailoutRemark &DriverLLVMImpl::getLegalityBailoutRemark(ProcessLoopManager &M) {
  return M.Legal->getBailoutRemark();
}

bool DriverLLVMImpl::buildInitialVPlans(ProcessLoopManager &M, LoopHandle Lp,
                                        const std::string &Name, bool IsLegal) {
  Loop *L = cast<Loop *>(Lp);
  // The plan's control flow is made of branches only: a loop that kept a
  // switch, an indirect branch or an invoke (development modes take loops
  // the structural checks did not see) has no plan.
  for (BasicBlock *BB : L->blocks())
    if (!isa<BranchInst>(BB->getTerminator()))
      return false;
  if (hasInvalidOMPConstructInSIMD(*L)) {
    M.BodyRemark.BailoutLevel = OptReportVerbosity::Medium;
    M.BodyRemark.BailoutRemark =
        OptRemark::get(Report.getContext(), OptRemarkID::Remark15436, AuxRemarkID::Aux16);
    return false;
  }
  M.Factory = std::make_unique<VPAnalysesFactory>(*M.SE, L, DT, *DL);
  return M.Planner->buildInitialVPlans(L->getHeader()->getModule(), Name, *AC, *M.Factory,
                                       M.SE.get(), IsLegal || DisableCodeGen);
}

bool DriverLLVMImpl::processVConflict(ProcessLoopManager &M, LoopHandle, Function &F,
                                      WRNVecLoopNode *) {
  // Several factors may share one plan: each plan is processed once.
  SmallPtrSet<VPlanVector *, 2> Done;
  for (const auto &Entry : M.Planner->getVPlans())
    if (VPlanVector *Plan = Entry.second.MainPlan.get(); Plan && Done.insert(Plan).second)
      if (!processVConflictIdiom(*Plan, F))
        return false;
  return true;
}

bool DriverLLVMImpl::bailout(ProcessLoopManager *, LoopHandle Lp, WRNVecLoopNode *,
                             const VPlanBailoutRemark &Remark) {
  Loop *L = cast<Loop *>(Lp);
  OptRemark R = Remark.BailoutRemark;
  OptReportVerbosity::Level Level = Remark.BailoutLevel;
  // A step that gave up without saying why, and the generic remark of the
  // development modes, are reported as "not vectorized" with no reason.
  if (!R || (Level == OptReportVerbosity::High &&
             R.getRemarkID() == unsigned(OptRemarkID::Remark15436))) {
    R = OptRemark::get(Report.getContext(), OptRemarkID::Remark15436, StringRef());
    Level = OptReportVerbosity::Medium;
  }
  Report(*L, *LI).addRemark(Level, R);
  if (VecErrorHandler)
    VecErrorHandler(L->getHeader()->getParent(), VecErrorKind::Bailout);
  return false;
}

bool DriverLLVMImpl::lowerBestPlan(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                                   WRNVecLoopNode *WRLp) {
  // A loop the generator cannot lower takes the bail-out: reported, and
  // the error hook drops a SIMD clone, so that its scalar kernel runs.
  auto Decline = [&] { return bailout(&M, Lp, WRLp, VPlanBailoutRemark()); };
  Loop *L = cast<Loop *>(Lp);
  LoopTargetQueries = M.TargetQueries.get();
  scope_exit ForgetQueries([this] { LoopTargetQueries = nullptr; });
  ScalarPeelRemarks.clear();
  MaskedPeelGroupRemarks.clear();
  // What the generator lowers of the selected scenario: an unmasked main
  // loop, unrolled by the scenario's factor, without a peel loop.
  const SingleLoopVecScenario &Scenario = M.Planner->getVecScenario();
  if (Scenario.isMainMasked())
    return lowerMaskedMain(M, L, F, WRLp);
  unsigned VF = Scenario.Main.Kind == AuxLoopDescr::NonMasked ? Scenario.Main.VF : 0;
  // A scalar main loop keeps the reason selection recorded.
  if (VF < 2)
    return bailout(&M, Lp, WRLp, M.Planner->getBailoutRemark());
  const unsigned UF = std::max(Scenario.MainUF, 1u);
  VPlanVector *Plan = M.Planner->getBestVPlan();
  if (!Plan)
    return Decline();
  // Without a remainder loop the vector loop must cover the iterations
  // exactly: a normalised induction with an exclusive bound and an
  // exact trip count that the factor divides. A loop whose induction is not
  // normalised is counted by a vector-loop counter of the plan's own.
  VPlannerLLVM *LLVMPlanner = &llvmPlanner(M);
  std::optional<bool> Normalized = LLVMPlanner->getNormalizedInduction();
  VPLoopInfo *VPLI = Plan->getVPLoopInfo();
  if (!(Normalized && *Normalized) && !LLVMPlanner->hasOwnVectorLoopIV())
    return Decline();
  if (!VPLI || VPLI->empty())
    return Decline();
  TripCountInfo TC = (*VPLI->begin())->getTripCountInfo();
  const uint64_t Step = uint64_t(VF) * UF;
  // A known count below one vector iteration would only ever run the
  // remainder, and so would any count of a counter whose signed range one
  // vector iteration passes: the vector code is not made.
  if (!TC.IsEstimated && TC.TripCount < Step)
    return Decline();
  for (const VPBasicBlock &BB : *Plan)
    for (const VPInstruction &I : BB)
      if (auto *VTC = dyn_cast<VPVectorTripCountCalculation>(&I)) {
        Type *CountTy = VTC->getType();
        if (CountTy->isIntegerTy() && CountTy->getIntegerBitWidth() < 64 &&
            Step > APInt::getSignedMaxValue(CountTy->getIntegerBitWidth()).getZExtValue())
          return Decline();
      }
  // The loops the generator lowers of the scenario: a peel in front of the
  // main loop, or one non-masked vector remainder after it; a scalar
  // remainder always comes last. A masked remainder leaves its iterations
  // to the scalar one unless the generator runs it (below).
  SingleLoopVecScenario Merged = Scenario;
  Merged.MainUF = UF;
  std::optional<unsigned> VecRemVF;
  for (const AuxLoopDescr &R : Scenario.Remainders)
    if (R.Kind == AuxLoopDescr::NonMasked && !VecRemVF)
      VecRemVF = R.VF;
  auto KeepScalarRemaindersOnly = [&] {
    erase_if(Merged.Remainders,
             [](const AuxLoopDescr &R) { return R.Kind != AuxLoopDescr::Scalar; });
    Merged.MaskedRemTCThreshold = 0;
    if (!Merged.hasScalarRemainder())
      Merged.addScalarRemainder();
  };
  KeepScalarRemaindersOnly();
  bool Exact = !TC.IsEstimated && TC.TripCount != 0 && TC.TripCount % Step == 0;
  // The vector loop sends counts beyond its counter's signed reach
  // straight to the loops after it, which would then count past the
  // counter's range in a masked loop: a narrow counter needs counts
  // within the reach, and then the masked loop runs less than a vector
  // step.
  auto CountsFitMaskedCounter = [&] {
    unsigned Bits = 64;
    for (const VPBasicBlock &BB : *Plan)
      for (const VPInstruction &I : BB)
        if (isa<VPVectorTripCountCalculation>(&I) && I.getType()->isIntegerTy())
          Bits = std::min(Bits, I.getType()->getIntegerBitWidth());
    if (Bits >= 64)
      return true;
    const SCEV *MaxBTC = M.PSE->getSE()->getConstantMaxBackedgeTakenCount(L);
    if (!isa<SCEVConstant>(MaxBTC))
      return false;
    const APInt &Max = cast<SCEVConstant>(MaxBTC)->getAPInt();
    uint64_t Reach = APInt::getSignedMaxValue(Bits).getZExtValue();
    return Max.getActiveBits() < 64 && Max.getZExtValue() < Reach;
  };
  // A masked loop decides its calls under its mask at the main factor and
  // copies their by-value arguments for its own lanes; one whose calls
  // would run lanes past the bound, or have no lowering, is not made. The
  // masked plan that serves the peel and the remainder is decided and
  // copied for once.
  SmallPtrSet<VPlanVector *, 2> ByValCopied;
  SmallDenseMap<const VPlanVector *, bool, 2> CallsDecided;
  auto CallsRunUnderMask = [&](VPlanVector &Masked) {
    if (auto Known = CallsDecided.find(&Masked); Known != CallsDecided.end())
      return Known->second;
    Masked.setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
    Masked.computeDA();
    const bool Runs = CallVecDecisions(Masked).runForVF(VF, TLI, TTI) &&
                      prepareByValArgs(Masked, VF, ByValCopied) &&
                      CodeGenLLVM::canCallUnderMask(Masked, VF, TLI);
    CallsDecided[&Masked] = Runs;
    return Runs;
  };
  // A masked peel runs the planner's masked plan of the main factor under
  // the peel count.
  VPlanVector *MaskedPeel = nullptr;
  if (Merged.Peel.Kind == AuxLoopDescr::Masked) {
    MaskedPeel = M.Planner->getMaskedVPlanForVF(VF);
    if (!MaskedPeel || Plan->hasTreeConflict() || !CodeGenLLVM::canRunMasked(*MaskedPeel) ||
        !CountsFitMaskedCounter() || !CallsRunUnderMask(*MaskedPeel))
      MaskedPeel = nullptr;
  }
  // A peel the generator cannot make is left out: the vector code does
  // not count on the alignment it would give. With a peel, the remainder
  // runs whatever the peel and the vector loop leave.
  if (Merged.hasPeel() &&
      (!CodeGenLLVM::canEmitScalarRemainder(*Plan, *L, *M.PSE) ||
       !CodeGenLLVM::canMergeScalarRemainder(*Plan, *L) ||
       (Merged.Peel.Kind == AuxLoopDescr::Masked ? !MaskedPeel
                                                 : !CodeGenLLVM::canEmitScalarPeel(*L)) ||
       !VPlanCFGMerger::canMerge(Merged, *Plan, *M.Planner))) {
    Merged.Peel = {AuxLoopDescr::None, 0};
    Merged.MinPeelTC = 0;
  }
  if (Merged.Peel.Kind == AuxLoopDescr::Masked) {
    MaskedPeel->setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
    MaskedPeel->computeDA();
  }
  // The vector remainder runs a copy of the plan made now, before the main
  // plan is prepared for its factor and unrolled, and prepared for its own.
  VPlanVector *VecRemPlan = nullptr;
  // Tree conflicts are lowered in the main plan alone.
  if (VecRemVF && *VecRemVF >= 2 && !Exact && !Merged.hasPeel() &&
      !Plan->hasTreeConflict() &&
      CodeGenLLVM::canEmitScalarRemainder(*Plan, *L, *M.PSE) &&
      CodeGenLLVM::canMergeScalarRemainder(*Plan, *L) &&
      CodeGenLLVM::canRunAtAnotherFactor(*Plan)) {
    SingleLoopVecScenario WithVecRem = Merged;
    WithVecRem.Remainders.insert(WithVecRem.Remainders.begin(),
                                 {AuxLoopDescr::NonMasked, *VecRemVF});
    if (VPlanCFGMerger::canMerge(WithVecRem, *Plan, *M.Planner)) {
      std::unique_ptr<VPlanVector> Copy = Plan->clone(*M.Factory, VPlanVector::CloneDA);
      Copy->setVPlanDA(std::make_unique<DivergenceAnalysis>(*VecRemVF));
      Copy->computeDA();
      // Its calls are decided at its own factor, by-value arguments
      // copied for its own lanes; a call with no form the generator can
      // call there leaves the iterations to the scalar remainder.
      SmallPtrSet<VPlanVector *, 1> Copied;
      if (CallVecDecisions(*Copy).runForVF(*VecRemVF, TLI, TTI) &&
          prepareByValArgs(*Copy, *VecRemVF, Copied) &&
          CodeGenLLVM::canLowerCallsAt(*Copy, *VecRemVF, TLI)) {
        keepPrivatesPerLaneWhereNeeded(*Copy, *VecRemVF);
        VecRemPlan = cast<VPlanVector>(M.Planner->addAuxiliaryVPlan(std::move(Copy)));
        Merged = std::move(WithVecRem);
      }
    }
  }
  // A masked remainder of the main factor runs what the vector loop
  // leaves under a lane mask, in the planner's masked plan; the scalar
  // remainder after it, when selection kept one, takes the counts below
  // its threshold. One the generator cannot run leaves the iterations to
  // the scalar remainder.
  VPlanVector *MaskedRemPlan = nullptr;
  const bool MaskedRemainderChosen = !Scenario.Remainders.empty() &&
                                     Scenario.Remainders.front().Kind == AuxLoopDescr::Masked &&
                                     Scenario.Remainders.front().VF == VF;
  if (MaskedRemainderChosen && !VecRemPlan && (!Exact || Merged.hasPeel()) &&
      !Plan->hasTreeConflict() &&
      CodeGenLLVM::canEmitScalarRemainder(*Plan, *L, *M.PSE) &&
      CodeGenLLVM::canMergeScalarRemainder(*Plan, *L) && CountsFitMaskedCounter())
    if (VPlanVector *Masked = M.Planner->getMaskedVPlanForVF(VF);
        Masked && CodeGenLLVM::canRunMasked(*Masked) && CallsRunUnderMask(*Masked)) {
      SingleLoopVecScenario WithMasked = Merged;
      WithMasked.Remainders = Scenario.Remainders;
      WithMasked.MaskedRemTCThreshold =
          Scenario.hasScalarRemainder() ? Scenario.MaskedRemTCThreshold : 0;
      // A peel's checks send counts too short for it, or for a vector step
      // after it, to a scalar remainder, which then follows the masked one.
      if (WithMasked.hasPeel() && !WithMasked.hasScalarRemainder())
        WithMasked.addScalarRemainder();
      if (VPlanCFGMerger::canMerge(WithMasked, *Plan, *M.Planner)) {
        Masked->setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
        Masked->computeDA();
        keepPrivatesPerLaneWhereNeeded(*Masked, VF);
        MaskedRemPlan = Masked;
        Merged = std::move(WithMasked);
      }
    }
  if (Exact && !Merged.hasPeel())
    Merged.Remainders.clear();
  // Otherwise the source loop runs the iterations the vector loop leaves,
  // when selection chose a remainder.
  bool NeedsRemainder = !Exact || Merged.hasPeel();
  if (NeedsRemainder &&
      ((!Merged.hasScalarRemainder() && !MaskedRemPlan) ||
       !CodeGenLLVM::canEmitScalarRemainder(*Plan, *L, *M.PSE)))
    return Decline();
  // The selected plan is predicated; its analyses are made for this factor.
  Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
  Plan->computeDA();
  keepPrivatesPerLaneWhereNeeded(*Plan, VF);
  // A peel's values reach the main loop through its live-ins, which the
  // merge connects; without a peel they are the source values.
  if (!Merged.hasPeel())
    VPLiveInOutCreator(*Plan).restoreLiveIns();
  // Preparation: all-zero bypasses, private copies of by-value arguments,
  // then the main loop unrolled with partial sums. What they add (the
  // bypass branches, the copies' memcpy calls, the copied body) is
  // analysed again with the rest. The bypasses' cost model prices the plan
  // as the calls were just decided, at the same factor: in one unchanged
  // scope it keeps those decisions, and the scope ends before a bypass is
  // inserted.
  VPlanAllZeroBypass::AllZeroBypassRegionsTy BypassRegions;
  {
    VPlanUnchangedScope Deciding(*Plan);
    CallVecDecisions(*Plan).runForVF(VF, TLI, TTI);
    M.Planner->collectAllZeroBypasses(Plan, VF, BypassRegions);
  }
  const bool Bypassed = !BypassRegions.empty();
  if (Bypassed)
    VPlanAllZeroBypass(*Plan).insertAllZeroBypasses(BypassRegions);
  const bool ByVal = enableByValTransform();
  if (ByVal)
    VPlanByValTransform(*Plan, VF, TLI, TTI).transformByValArgs();
  // Neighbouring strided accesses become wide accesses plus shuffles, in
  // the main loop before it is unrolled, in the vector remainders and in
  // the masked peel.
  // One masked plan may run both the peel and the masked remainder: the
  // merge copies it for the remainder, and the plan's own report is the
  // peel's. The remainder's report is then written on its loop after the
  // merge, with what its grouping said.
  const bool SharedMaskedPlan =
      Merged.Peel.Kind == AuxLoopDescr::Masked && MaskedRemPlan && MaskedPeel == MaskedRemPlan;
  SmallVector<OptReportStatsTracker::RemarkRecord, 4> MaskedRemGroupRemarks;
  {
    if (Bypassed || ByVal) {
      Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
      Plan->computeDA();
    }
    Plan->computeDT();
    Plan->computePDT();
    CfgMergerPlanDescr Main;
    Main.Kind = CfgMergerPlanDescr::Main;
    Main.VF = VF;
    Main.UF = UF;
    Main.Plan = Plan;
    captureOptReportRemarks(Main, WRLp, nullptr);
    applyVLSTransformToMergerPlan(*M.Planner, Main);
    // Groups `D`'s plan; what the grouping says of it goes to `Remarks`
    // instead of the plan's report.
    auto GroupAndTakeRemarks = [&](const CfgMergerPlanDescr &D,
                                   SmallVectorImpl<OptReportStatsTracker::RemarkRecord> &Remarks) {
      auto *Aux = cast<VPlanVector>(D.Plan);
      VPLoopInfo *VPLI = Aux->getVPLoopInfo();
      OptReportStatsTracker *Stats =
          VPLI && !VPLI->empty() ? &Aux->getOptRptStatsForLoop(*VPLI->begin()) : nullptr;
      const size_t Before = Stats ? Stats->GeneralRemarks.size() : 0;
      applyVLSTransformToMergerPlan(*M.Planner, D);
      if (!Stats)
        return;
      auto Added = Stats->GeneralRemarks.begin() + Before;
      Remarks.append(Added, Stats->GeneralRemarks.end());
      Stats->GeneralRemarks.erase(Added, Stats->GeneralRemarks.end());
    };
    for (VPlanVector *Remainder : {VecRemPlan, MaskedRemPlan}) {
      if (!Remainder)
        continue;
      Remainder->computeDT();
      Remainder->computePDT();
      CfgMergerPlanDescr Rem;
      Rem.Kind = CfgMergerPlanDescr::Remainder;
      Rem.VF = Remainder == VecRemPlan ? *VecRemVF : VF;
      Rem.IsMasked = Remainder == MaskedRemPlan;
      Rem.Plan = Remainder;
      if (Rem.IsMasked && SharedMaskedPlan) {
        GroupAndTakeRemarks(Rem, MaskedRemGroupRemarks);
        MaskedPeelGroupRemarks = MaskedRemGroupRemarks;
        continue;
      }
      captureOptReportRemarks(Rem, WRLp, nullptr);
      applyVLSTransformToMergerPlan(*M.Planner, Rem);
    }
    // The masked peel runs the masked plan under the peel count. Its
    // loop's report is written when the peel is final: what the grouping
    // says of it waits until then.
    if (Merged.Peel.Kind == AuxLoopDescr::Masked && !SharedMaskedPlan) {
      MaskedPeel->computeDT();
      MaskedPeel->computePDT();
      CfgMergerPlanDescr Peel;
      Peel.Kind = CfgMergerPlanDescr::Peel;
      Peel.VF = VF;
      Peel.IsMasked = true;
      Peel.Plan = MaskedPeel;
      GroupAndTakeRemarks(Peel, MaskedPeelGroupRemarks);
    }
  }
  // The planner unrolls by the scenario's factor and tells LLVM's
  // unroller that the source loop, and so every loop made from it, is
  // unrolled already; a loop that then stays scalar is not (below). The
  // grouping keeps the shapes of what it makes: only the unrolled copies
  // are new to the analysis.
  MDNode *LoopIDBeforeUnroll = L->getLoopID();
  const bool Unrolled = M.Planner->unroll(*Plan);
  if (Unrolled) {
    Plan->computeDT();
    Plan->computePDT();
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
    Plan->computeDA();
  }
  if (auto *NonMasked = dyn_cast<VPlanNonMasked>(Plan))
    singleIterationOptimization(M, *NonMasked, VF, UF, F);
  if (Bypassed || ByVal || Unrolled)
    CallVecDecisions(*Plan).runForVF(VF, TLI, TTI);
  // Updates that differ between lanes of one index are combined in loops of
  // their own, now that the factor is known.
  if (Plan->hasTreeConflict() && lowerTreeConflictsToDoublePermuteTreeReduction(*Plan, VF, F)) {
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
    Plan->computeDA();
    CallVecDecisions(*Plan).runForVF(VF, TLI, TTI);
  }
  // The lanes' dope-vector data buffers are made only for data of some
  // size.
  for (VPlanVector *P : {Plan, VecRemPlan, MaskedRemPlan})
    if (P && preprocessDopeVectorInstructions(P) && PrintAfterDopeVectors)
      P->print(errs());
  // A uniform store under a mask becomes one store behind a test of the
  // mask, in the main loop and in the vector remainders.
  if (OptimizeMaskedUniformStores)
    for (VPlanVector *P : {Plan, VecRemPlan, MaskedRemPlan})
      if (P)
        optimizeMaskedUniformStores(*P);
  // The scenario's loops become one plan: the checks, the main loop, and
  // the source loop as the scalar remainder, with the values crossing
  // between them. A count the factors divide needs no remainder. A loop
  // whose remainder cannot start from what crosses keeps the generator's
  // own checks and resumes.
  if (!NeedsRemainder)
    Merged.Remainders.clear();
  // Preparation may have left a peel nothing can start from.
  if (Merged.hasPeel() && !VPlanCFGMerger::canMerge(Merged, *Plan, *M.Planner)) {
    Merged.Peel = {AuxLoopDescr::None, 0};
    Merged.MinPeelTC = 0;
  }
  if ((VecRemPlan || MaskedRemPlan) && !VPlanCFGMerger::canMerge(Merged, *Plan, *M.Planner)) {
    KeepScalarRemaindersOnly();
    VecRemPlan = MaskedRemPlan = nullptr;
  }
  if ((!NeedsRemainder || CodeGenLLVM::canMergeScalarRemainder(*Plan, *L)) &&
      VPlanCFGMerger::canMerge(Merged, *Plan, *M.Planner)) {
    // The peel is final here: the main loop's unit-stride accesses learn
    // the alignment it gives them, unless a path enters the main loop
    // without it (a minimum profitable count, a peel for another access).
    if (Merged.hasPeel())
      if (const VPlanPeelingVariant *Guaranteed =
              M.Planner->getGuaranteedPeeling(Plan->getPreferredPeeling(VF), nullptr))
        VPlanAlignmentAnalysis::propagateAlignment(Plan, TTI, VF, Guaranteed);
    LLVMPlanner->createMergerVPlans(*M.Factory, Merged, VecRemPlan);
    const CfgMergerPlanList &Loops = LLVMPlanner->getMergerVPlans();
    // The peel's remarks: its vector plan's are merged with its loops, a
    // scalar peel's wait for the loop the generator copies.
    if (Merged.hasPeel() && Report.isOptReportOn())
      for (const CfgMergerPlanDescr &D : Loops)
        if (D.isPeel())
          recordPeelRemarks(*M.Planner, D, *Plan, VF, WRLp);
    if (SharedMaskedPlan && Report.isOptReportOn())
      for (const CfgMergerPlanDescr &D : Loops)
        if (D.isRemainder() && D.IsMasked)
          if (VPLoopInfo *VPLI = cast<VPlanVector>(D.Plan)->getVPLoopInfo();
              VPLI && !VPLI->empty()) {
            captureOptReportRemarks(D, WRLp, nullptr);
            cast<VPlanVector>(D.Plan)
                ->getOptRptStatsForLoop(*VPLI->begin())
                .GeneralRemarks.append(MaskedRemGroupRemarks.begin(),
                                       MaskedRemGroupRemarks.end());
          }
    LLVMPlanner->emitPeelRemainderVPLoops(Merged);
    // Accumulators stay vectors from the main loop into a vector or
    // masked remainder and are reduced once; with only scalar loops around
    // the main loop there is nothing to join, and a scalar remainder
    // behind a masked one's threshold needs the main loop's scalar, which
    // stops the optimizer.
    ReductionOptimizer(*Plan).run();
    // The merge drops the plan's scalar/vector analysis and, with it, the
    // call decisions: both are made again over the merged plan.
    CallVecDecisions(*Plan).runForVF(VF, TLI, TTI);
  }
  if (emitVectorCode(M, L, F, *Plan, VF, UF, NeedsRemainder && !Plan->isMergedCFG()))
    return true;
  if (Unrolled)
    L->setLoopID(LoopIDBeforeUnroll);
  return false;
}

bool DriverLLVMImpl::emitVectorCode(ProcessLoopManager &M, Loop *L, Function &F,
                                    VPlanVector &Plan, unsigned VF, unsigned UF,
                                    bool OwnRemainder) {
  const bool FollowScalVec = isSVACodeGenEnabled();
  // Structure-of-arrays privates get per-lane addresses once the shapes
  // describe the final body. The rewrite drops the scalar/vector analysis
  // and with it the call decisions: they are made again.
  if (Plan.isSOAAnalysisEnabled()) {
    VPMemRefTransform(Plan).transformSOAGEPs(VF);
    CallVecDecisions(Plan).runForVF(VF, TLI, TTI);
  }
  // A widened call that needs the 512-bit registers lets the function use
  // them, on a tier that otherwise keeps to narrower ones; a loop that
  // stays scalar after all gives that back.
  const Attribute WidthBefore = F.getFnAttribute("min-legal-vector-width");
  llvmPlanner(M).checkZmmUsage(Plan);
  {
    // The loop's target queries, made before legality, answer here too.
    if (!M.TargetQueries)
      M.TargetQueries = std::make_unique<VPOTargetQueries>(F, *TTI, TLI);
    const VPOTargetQueries &Queries = *M.TargetQueries;
    VPlanTransformLibraryCalls(Plan, TLI, [&](StringRef VecFn) {
      return Queries.doesVectorFuncNeedArgRepacking(VecFn);
    }).transform();
  }
  Plan.runSVA(VF);
  if (FollowScalVec ? !SVACodeGenLLVM::canGenerateCode(Plan, VF, *L, TLI)
                    : !CodeGenLLVM::canGenerateCode(Plan, VF, *L, TLI)) {
    if (WidthBefore.isValid())
      F.addFnAttr(WidthBefore);
    return bailout(&M, L, nullptr, VPlanBailoutRemark());
  }
  // The report's summary of what the vector code does; without a report
  // nothing walks the plan.
  if (Report.isOptReportOn())
    CodeGenRemarks(F.getContext()).run(&Plan, VF);
  BasicBlock *SourceHeader = L->getHeader();
  BasicBlock *SourceLatch = L->getLoopLatch();
  MDNode *SourceLoopID = L->getLoopID();
  adjustProfileData(F, Plan, VF, UF);
  std::unique_ptr<CodeGenLLVM> CG =
      FollowScalVec ? std::make_unique<SVACodeGenLLVM>(L, F.getContext(), *M.PSE, LI, DT, TLI,
                                                        TTI, VF, UF, M.Legal.get(), &Plan)
                    : std::make_unique<CodeGenLLVM>(L, F.getContext(), *M.PSE, LI, DT, TLI, TTI,
                                                     VF, UF, M.Legal.get(), &Plan);
  CG->setTargetQueries(*M.TargetQueries);
  llvmPlanner(M).executeBestPlan(*CG, VF, UF, OwnRemainder);
  if (CG->hasFailed()) {
    // The generator met what the pre-flight walk should have refused: the
    // function's code is not to run. The error hook drops a SIMD clone, so
    // that its scalar kernel runs; without a hook the build fails.
    if (VecErrorHandler)
      VecErrorHandler(&F, VecErrorKind::Fatal);
    else
      F.getContext().diagnose(DiagnosticInfoGeneric(
          Twine("vector code generation of ") + F.getName() + " failed: " + CG->getFailure(),
          DS_Error));
    return true;
  }
  markVectorisedLoops(*CG, SourceHeader, SourceLatch, SourceLoopID);
  // The source loop's `Loop` went with the loop info the generator made
  // again: the loops are found by their headers.
  emitLoopReports(F, Plan, *CG, SourceHeader);
  emitVectorizedRemark(F, Plan, *CG, VF);
  return true;
}

void DriverLLVMImpl::singleIterationOptimization(ProcessLoopManager &M, VPlanNonMasked &Plan,
                                                 unsigned VF, unsigned UF, Function &F) {
  const auto *BTC = dyn_cast<SCEVConstant>(M.PSE->getBackedgeTakenCount());
  if (!BTC || BTC->getAPInt().getActiveBits() > 64 ||
      BTC->getAPInt().getZExtValue() + 1 != uint64_t(VF) * UF)
    return;
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (!VPLI || VPLI->empty())
    return;
  VPLoop *Main = *VPLI->begin();
  VPBasicBlock *Latch = Main->getLoopLatch();
  VPBranchInst *Br = Latch ? Latch->getTerminator() : nullptr;
  if (!Br || !Br->isConditional())
    return;
  // The branch leaves the loop whichever way it is written.
  LLVMContext &Context = F.getContext();
  Br->setCondition(Plan.getVPConstant(Br->getSuccessor(0) == Main->getHeader()
                                          ? ConstantInt::getFalse(Context)
                                          : ConstantInt::getTrue(Context)));
}

void DriverLLVMImpl::markVectorisedLoops(CodeGenLLVM &CG, BasicBlock *SourceHeader,
                                         BasicBlock *SourceLatch, MDNode *SourceLoopID) {
  if (!IsExplicitSimd)
    return;
  Loop *Main = CG.getMainLoop();
  if (Main)
    setLoopTypeMD(Main, "llvm.loop.isvectorized");
  if (Loop *Source = LI->getLoopFor(SourceHeader)) {
    if (Source->getHeader() == SourceHeader && Source != Main)
      setLoopTypeMD(Source, "llvm.loop.isvectorized");
    return;
  }
  // A source loop the vector code runs in full is left unreachable, so the
  // loop information does not hold it; its latch still carries the mark, so
  // that nothing vectorises it again while it lives.
  if (!SourceLatch)
    return;
  Instruction *Back = SourceLatch->getTerminator();
  if (!Back || !is_contained(successors(SourceLatch), SourceHeader))
    return;
  Back->setMetadata(LLVMContext::MD_loop,
                    loopIDWithAttribute(SourceHeader->getContext(), SourceLoopID,
                                        "llvm.loop.isvectorized"));
}

void DriverLLVMImpl::keepPrivatesPerLaneWhereNeeded(VPlanVector &Plan, unsigned VF) const {
  // A private array whose rows of lanes' elements the generator cannot
  // serve (its address compared, stored or passed to a call, an access of
  // another size) keeps the loop's privates one per lane.
  if (Plan.isSOAAnalysisEnabled() && !CodeGenLLVM::canLayOutSOAPrivates(Plan)) {
    CodeGenLLVM::dropSOALayout(Plan);
    Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
    Plan.computeDA();
  }
}

bool DriverLLVMImpl::prepareByValArgs(VPlanVector &Plan, unsigned VF,
                                      SmallPtrSetImpl<VPlanVector *> &Copied) const {
  if (!enableByValTransform() || !Copied.insert(&Plan).second)
    return true;
  // The copies and their memcpy calls are analysed and decided with the
  // rest of the plan.
  VPlanByValTransform(Plan, VF, TLI, TTI).transformByValArgs();
  Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
  Plan.computeDA();
  return CallVecDecisions(Plan).runForVF(VF, TLI, TTI);
}

bool DriverLLVMImpl::canLowerMaskedModeVPlan(const VPlanVector &Masked) const {
  return CodeGenLLVM::canRunMasked(Masked);
}

/// Whether the counter of the masked loop `Plan` of `L` at `VF` lanes holds
/// every count the loop may run. Its last increment's lanes reach the last
/// count rounded down to `VF`, plus 2 `VF` - 1, and the increment wraps in
/// neither sense: a counter narrower than 64 bits needs a maximum count
/// from scalar evolution that keeps those lanes within its signed range. A
/// masked main loop chosen for a count estimated below `VF` (a pragma's
/// average) may run any count of its counter's type.
static bool maskedCounterHoldsCount(VPlanVector &Plan, Loop &L, ScalarEvolution &SE,
                                    unsigned VF) {
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  VPBasicBlock *Latch = VPLI && !VPLI->empty() ? (*VPLI->begin())->getLoopLatch() : nullptr;
  auto *AZ = Latch ? dyn_cast_or_null<VPInstruction>(Latch->getCondBit()) : nullptr;
  auto *Cmp = AZ && AZ->getOpcode() == VPInstruction::AllZeroCheck
                  ? dyn_cast<VPCmpInst>(AZ->getOperand(0))
                  : nullptr;
  Type *Ty = Cmp ? Cmp->getOperand(0)->getType()->getScalarType() : nullptr;
  if (!Ty || !Ty->isIntegerTy())
    return false;
  const unsigned Bits = Ty->getIntegerBitWidth();
  if (Bits >= 64)
    return true;
  const auto *MaxBTC = dyn_cast<SCEVConstant>(SE.getConstantMaxBackedgeTakenCount(&L));
  if (!MaxBTC || MaxBTC->getAPInt().getActiveBits() > 32)
    return false;
  const uint64_t LastStart = MaxBTC->getAPInt().getZExtValue() / VF * VF;
  return LastStart + 2 * uint64_t(VF) - 1 <= APInt::getSignedMaxValue(Bits).getZExtValue();
}

bool DriverLLVMImpl::lowerMaskedMain(ProcessLoopManager &M, Loop *L, Function &F,
                                     WRNVecLoopNode *WRLp) {
  // The masked loop runs every iteration itself: no checks, no remainder.
  const unsigned VF = M.Planner->getVecScenario().Main.VF;
  VPlanVector *Plan = M.Planner->getBestVPlan();
  if (VF < 2 || !Plan || !CodeGenLLVM::canRunMasked(*Plan) ||
      !maskedCounterHoldsCount(*Plan, *L, *M.PSE->getSE(), VF))
    return bailout(&M, L, WRLp, VPlanBailoutRemark());
  Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(VF));
  Plan->computeDA();
  keepPrivatesPerLaneWhereNeeded(*Plan, VF);
  VPLiveInOutCreator(*Plan).restoreLiveIns();
  // Its calls run the lanes its mask keeps, by-value arguments copied for
  // each lane, or it stays scalar.
  SmallPtrSet<VPlanVector *, 1> Copied;
  if (!CallVecDecisions(*Plan).runForVF(VF, TLI, TTI) || !prepareByValArgs(*Plan, VF, Copied) ||
      !CodeGenLLVM::canCallUnderMask(*Plan, VF, TLI))
    return bailout(&M, L, WRLp, VPlanBailoutRemark());
  if (preprocessDopeVectorInstructions(Plan) && PrintAfterDopeVectors)
    Plan->print(errs());
  if (OptimizeMaskedUniformStores)
    optimizeMaskedUniformStores(*Plan);
  CfgMergerPlanDescr Main;
  Main.Kind = CfgMergerPlanDescr::Main;
  Main.VF = VF;
  Main.IsMasked = true;
  Main.Plan = Plan;
  captureOptReportRemarks(Main, WRLp, nullptr);
  return emitVectorCode(M, L, F, *Plan, VF, 1, /*OwnRemainder=*/false);
}

void DriverLLVMImpl::recordPeelRemarks(VPlanner &Planner, const CfgMergerPlanDescr &D,
                                       VPlanVector &MainPlan, unsigned VF,
                                       WRNVecLoopNode *WRLp) {
  const VPlanPeelingVariant *Variant = MainPlan.getPreferredPeeling(VF);
  OptRemarkID Skippable = OptRemarkID(0);
  Planner.getGuaranteedPeeling(Variant, &Skippable);
  LLVMContext &Context = Report.getContext();
  if (auto *Vec = dyn_cast<VPlanVector>(D.Plan)) {
    captureOptReportRemarks(D, WRLp, Variant);
    if (VPLoopInfo *VPLI = Vec->getVPLoopInfo(); VPLI && !VPLI->empty()) {
      auto &General = Vec->getOptRptStatsForLoop(*VPLI->begin()).GeneralRemarks;
      if (unsigned(Skippable) != 0)
        General.emplace_back(Context, Skippable, OptReportVerbosity::High);
      General.append(MaskedPeelGroupRemarks.begin(), MaskedPeelGroupRemarks.end());
    }
    MaskedPeelGroupRemarks.clear();
    return;
  }
  // A scalar peel: the remarks of the vector peel's table but its first two.
  addPeelingRemarks(Context, Variant, ScalarPeelRemarks);
  if (unsigned(Skippable) != 0)
    ScalarPeelRemarks.emplace_back(Context, Skippable, OptReportVerbosity::High);
}

void DriverLLVMImpl::emitLoopReports(Function &F, VPlanVector &Plan, CodeGenLLVM &CG,
                                     BasicBlock *SourceHeader) {
  if (!Report.isOptReportOn())
    return;
  Loop *Main = CG.getMainLoop();
  // The scalar loops are the source loop's: what was reported of it
  // before describes the vector loop now. The remainder is the source loop
  // itself when it survives, the peel a copy of it.
  auto ReportScalarLoop = [&](BasicBlock *Header, OptRemarkID Origin,
                              ArrayRef<OptReportStatsTracker::RemarkRecord> Remarks) {
    Loop *SL = Header ? LI->getLoopFor(Header) : nullptr;
    if (!SL || SL == Main || SL->getHeader() != Header)
      return;
    for (Loop *Sub : post_order(SL))
      OptReportTraits<Loop>::eraseOptReport({*Sub, *LI});
    OptReportThunk<Loop> Thunk = Report(*SL, *LI);
    Thunk.addOrigin(Origin);
    for (const OptReportStatsTracker::RemarkRecord &R : Remarks)
      Thunk.addRemark(R.Level, R.Remark);
  };
  ReportScalarLoop(CG.getScalarPeelHeader(), OptRemarkID::Remark25518, ScalarPeelRemarks);
  ReportScalarLoop(SourceHeader, OptRemarkID::Remark25519, {});
  // Each plan loop's statistics go to the loop emitted for it, inner
  // loops first.
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (!VPLI)
    return;
  // The plan loop's report replaces the one its IR loop inherited from the
  // source loop, which the source loop's other copies may share.
  auto EmitNest = [&](auto &Self, VPLoop *VL) -> void {
    for (VPLoop *Sub : *VL)
      Self(Self, Sub);
    BasicBlock *Header = CG.getEmittedBlock(VL->getHeader());
    Loop *IRLoop = Header ? LI->getLoopFor(Header) : nullptr;
    if (!IRLoop || IRLoop->getHeader() != Header)
      return;
    // A loop the merge made has no position of its own: the report takes
    // the emitted loop's.
    if (!VL->getDebugLoc())
      VL->setDebugLoc(IRLoop->getStartLoc());
    Plan.getOptRptStatsForLoop(VL).emitRemarks(Report, *VL, *VPLI);
    if (OptReport R = VL->getOptReport())
      OptReportTraits<Loop>::setOptReport({*IRLoop, *LI}, R);
  };
  for (VPLoop *Top : *VPLI)
    EmitNest(EmitNest, Top);
  // A vector variant's loop is the function: its report is the
  // function's.
  if (Main && Plan.getVectorVariantKind() != VPlan::NotVectorVariant)
    if (OptReport LoopReport = OptReportTraits<Loop>::getOptReport({*Main, *LI})) {
      copyVecCloneFuncOptReport(Report(F).getOrCreateOptReport(), LoopReport, Report);
      OptReportTraits<Loop>::eraseOptReport({*Main, *LI});
    }
}

void DriverLLVMImpl::emitVectorizedRemark(Function &F, const VPlanVector &Plan,
                                          const CodeGenLLVM &CG, unsigned VF) {
  Loop *Main = CG.getMainLoop();
  if (!IsStandardMode || !ORE || !Main)
    return;
  // The builder runs only when the remark is asked for.
  ORE->emit([&] {
    unsigned Gathers = 0, Scatters = 0;
    for (BasicBlock *BB : Main->blocks())
      for (Instruction &I : *BB)
        if (auto *Call = dyn_cast<CallInst>(&I))
          if (Function *Callee = Call->getCalledFunction();
              Callee && Callee->isIntrinsic() &&
              Callee->getFunctionType() == Call->getFunctionType()) {
            Gathers += Callee->getIntrinsicID() == Intrinsic::masked_gather;
            Scatters += Callee->getIntrinsicID() == Intrinsic::masked_scatter;
          }
    OptimizationRemark R("VPlan Vectorization", "Vectorized", &F);
    R << ore::NV("Remark", Plan.getVectorVariantKind() != VPlan::NotVectorVariant
                               ? "Kernel was "
                               : "Loop was ")
      << ore::NV("Remark", std::to_string(VF) + "-way vectorized");
    if (Gathers)
      R << ore::NV("Remark", std::to_string(Gathers) + " gathers");
    if (Scatters)
      R << ore::NV("Remark", std::to_string(Scatters) + " scatters");
    return R;
  });
}

VPlanDriverLLVMPass::VPlanDriverLLVMPass(bool RunForSycl, bool RunForO0,
                                         VecErrorHandlerTy VecErrorHandler)
    : RunForSycl(RunForSycl), RunForO0(RunForO0), VecErrorHandler(std::move(VecErrorHandler)),
      Impl(std::make_unique<DriverLLVMImpl>()) {}

VPlanDriverLLVMPass::VPlanDriverLLVMPass(const VPlanDriverLLVMPass &Other)
    : RunForSycl(Other.RunForSycl), RunForO0(Other.RunForO0),
      VecErrorHandler(Other.VecErrorHandler), Impl(std::make_unique<DriverLLVMImpl>()) {}

VPlanDriverLLVMPass::VPlanDriverLLVMPass(VPlanDriverLLVMPass &&) noexcept = default;
VPlanDriverLLVMPass::~VPlanDriverLLVMPass() = default;

PreservedAnalyses VPlanDriverLLVMPass::run(Function &F, FunctionAnalysisManager &FAM) {
  auto &SE = FAM.getResult<ScalarEvolutionAnalysis>(F);
  auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  auto &LI = FAM.getResult<LoopAnalysis>(F);
  auto &AC = FAM.getResult<AssumptionAnalysis>(F);
  auto &AA = FAM.getResult<AAManager>(F);
  auto &DB = FAM.getResult<DemandedBitsAnalysis>(F);
  auto &ORE = FAM.getResult<OptimizationRemarkEmitterAnalysis>(F);
  auto &TTI = FAM.getResult<TargetIRAnalysis>(F);
  auto &TLI = FAM.getResult<TargetLibraryAnalysis>(F);
  auto &WR = FAM.getResult<WRegionInfoAnalysis>(F);
  auto &BFI = FAM.getResult<BlockFrequencyAnalysis>(F);
  auto &LAIs = FAM.getResult<LoopAccessAnalysis>(F);
  if (!Impl->runImpl(F, &LI, &SE, &DT, &AC, &AA, &DB, &LAIs, &ORE, &WR, &TTI, &TLI, &BFI,
                     /*PSI=*/nullptr, VecErrorHandler))
    return PreservedAnalyses::all();
  // The vector loop is new code; the scalar loop and the values read after
  // the loop keep computing what they computed, now also from the vector
  // loop's equal results.
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserve<AndersensAA>();
  PA.preserve<GlobalsAA>();
  return PA;
}

void addVPlanDriverLLVMPass(FunctionPassManager &FPM, bool RunForSycl, bool RunForO0,
                            VecErrorHandlerTy VecErrorHandler) {
  if (RunForSycl || RunForO0)
    FPM.addPass(VPlanDriverLLVMRequiredPass(RunForSycl, RunForO0, std::move(VecErrorHandler)));
  else
    FPM.addPass(VPlanDriverLLVMPass(RunForSycl, RunForO0, std::move(VecErrorHandler)));
}

} // namespace vpo
} // namespace llvm
