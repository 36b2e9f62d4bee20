//===- VPlan.cpp - Plans: candidate forms of one loop ---------------------===//

#include "Vectorizer/VPlan/VPlan.h"

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/StoreForwardAnalysis.h"
#include "Vectorizer/Analysis/VPSOAAnalysis.h"
#include "Vectorizer/Analysis/VPlanNoCostInstAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/Analysis/VPlanValueTracking.h"
#include "Vectorizer/VPlanAssumptionCache.h"

#include "Vectorizer/VPlan/VPCloneUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Debug.h"
#include "llvm/Support/ErrorHandling.h"

#include <limits>

using namespace llvm;
using namespace llvm::vpo;

// Builds, copies and tears down plans, and runs the analyses a vector plan holds. A copy is made
// in dependence order: live-ins, body, live-outs, then scalar evolution, trees, loops, value
// tracking and at last divergence. Live-ins and live-outs sit in lists indexed by merge id, where
// a slot may be null. Analyses are kept until they are reset or replaced, so code that changes a
// plan must see to it that they are computed again. The destructor unhooks every use between the
// plan and values outside it before the members are destroyed.
static cl::opt<bool> EnableScalVecAnalysis(
    "vplan-enable-scalvec-analysis", cl::init(true), cl::Hidden,
    cl::desc("Enable analysis to compute scalar/vector nature of instructions "
             "in VPlan."));

VPUnlinkedInstructions::~VPUnlinkedInstructions() = default;

// Takes ownership of `I`. It must have dropped its operands because the list may outlive the
// values it read, whose user lists would otherwise still name it.
void VPUnlinkedInstructions::add(VPInstruction *I) {
  assert(!I->getParent() && I->getNumOperands() == 0 &&
         "only unlinked instructions without operands are kept");
  Instructions.emplace_back(I);
}

// Compares addresses in a linear search and never reads through `I`.
bool VPUnlinkedInstructions::contains(const VPInstruction *I) const {
  return any_of(Instructions, [I](const auto &Kept) { return Kept.get() == I; });
}

VPlan::VPlan(VPlanKind Kind, VPExternalValues &Externals,
             VPUnlinkedInstructions &Unlinked)
    : Kind(Kind), Externals(Externals), Unlinked(Unlinked), AM(*this) {
  Blocks.Owner = this;
}

VPlan::~VPlan() {
  // Drop every use the plan's users make, one pruning per used value, so a
  // value read by all of them (a shared constant) is not searched once per
  // use. Every dying user is marked before the first value is pruned; then
  // one walk over them prunes a user's operands, lets it forget them and,
  // for an instruction, prunes its own users and detaches the users outside
  // the plan (external uses) that remain.
  SmallVector<VPUser *, 64> Dying;
  auto MarkDying = [&Dying](VPUser *U) {
    U->DyingUser = true;
    Dying.push_back(U);
  };
  for (VPBasicBlock &BB : Blocks)
    for (VPInstruction &I : BB) {
      VPlanUtils::prefetchRecordsAhead(&I);
      MarkDying(&I);
    }
  // Splits Dying in two: indices below this are instructions, those from here on are live-outs.
  const size_t NumInstructions = Dying.size();
  for (auto &LO : LiveOuts)
    if (LO)
      MarkDying(LO.get());

  // Values that outlive the plan get their mark back at the end.
  SmallVector<VPValue *, 64> Pruned;
  // The mark makes each value's list be filtered once. A constant read by 1000 dying instructions
  // costs one pass over its list instead of up to 1000 searches.
  auto Prune = [&Pruned](VPValue *V) {
    if (V->UsersPruned)
      return;
    V->UsersPruned = true;
    // A value that is itself a dying user needs no reset, as its mark goes with it. Constants,
    // live-ins and blocks are among those recorded here.
    if (!V->DyingUser)
      Pruned.push_back(V);
    erase_if(V->Users, [](VPUser *User) { return User->DyingUser; });
  };
  // Each round removes one use, last entry first, until the list is empty. It relies on the user
  // still holding `V` in some slot.
  auto Detach = [](VPValue &V) {
    while (V.hasUsers()) {
      VPUser *U = V.Users.back();
      ArrayRef<VPValue *> Ops = U->operands();
      unsigned Slot = find(Ops, &V) - Ops.begin();
      if (auto *Use = dyn_cast<VPExternalUse>(U))
        Use->removeOperandAndUnderlying(Slot);
      else
        U->removeOperand(Slot);
    }
  };
  for (size_t K = 0; K != Dying.size(); ++K) {
    VPUser *U = Dying[K];
    VPlanUtils::prefetchRecordsAhead(U);
    // The operands must be pruned before they are forgotten, since the slots are the only way from
    // the user to these values.
    for (VPValue *Op : U->operands())
      Prune(Op);
    U->forgetOperands();
    if (K < NumInstructions) {
      // Pruning has to come before Detach: a dying user that has already forgotten its operands
      // holds this value in no slot, so the search for the slot would fail.
      Prune(U);
      Detach(*U);
    }
  }
  // A mark left on a shared constant would make the next plan's destructor skip it, and its user
  // list would keep pointers to deleted instructions.
  for (VPValue *V : Pruned)
    V->UsersPruned = false;

  // Blocks and live-ins can also be read from outside the plan. Their user lists must be empty
  // before the members are destroyed, since a value's destructor asserts that.
  for (VPBasicBlock &BB : Blocks)
    Detach(BB);
  for (auto &LI : LiveIns)
    if (LI)
      Detach(*LI);
}

// Hands out numbers on first request. Other kinds of values get 0 unless a number was already
// stored, and so do new instructions once the counter reaches its maximum, which is never given
// out. A number set earlier, even by another plan, is returned unchanged.
unsigned VPlan::getDenseNumber(const VPValue &V) const {
  if (V.DenseNumber || !isa<VPInstruction>(V) ||
      NextDenseNumber == std::numeric_limits<unsigned>::max())
    return V.DenseNumber;
  V.DenseNumber = NextDenseNumber++;
  return V.DenseNumber;
}

unsigned llvm::vpo::getPlanDenseNumber(const VPlan &Plan, const VPValue &V) {
  return Plan.getDenseNumber(V);
}

unsigned llvm::vpo::getPlanDenseNumberBound(const VPlan &Plan) {
  return Plan.getDenseNumberBound();
}

LLVMContext &VPlan::getLLVMContext() const {
  assert(getModule() && "the plan's externals have no module");
  return getModule()->getContext();
}

const DataLayout *VPlan::getDataLayout() const {
  return getModule() ? &getModule()->getDataLayout() : nullptr;
}

void VPlan::insertAtBack(VPBasicBlock *BB) {
  assert(!BB->getParent() && "the block is already in a plan");
  Blocks.push_back(BB);
}

// Numbers blocks from 0 in list order. Raising the epoch shows holders of old numbers that these
// have changed, and valid dominator trees are told at once because they refer to blocks by number.
void VPlan::renumberBlocks() {
  NextBlockNumber = 0;
  for (VPBasicBlock &BB : Blocks)
    BB.Number = NextBlockNumber++;
  ++BlockNumberEpoch;
  if (VPDominatorTree *Tree = getDT(); Tree && Tree->isValid())
    Tree->updateBlockNumbers();
  if (VPPostDominatorTree *Tree = getPDT(); Tree && Tree->isValid())
    Tree->updateBlockNumbers();
}

// The constant's type is the integer type of `Value`'s width: a 32-bit 5 becomes an i32 5. Needs a
// module, through getLLVMContext.
VPConstant *VPlan::getVPConstant(const APInt &Value) {
  return getVPConstant(ConstantInt::get(getLLVMContext(), Value));
}

VPMetadataAsValue *VPlan::getVPMetadataAsValue(Metadata *MD) {
  return Externals.getVPMetadataAsValue(
      MetadataAsValue::get(getLLVMContext(), MD));
}

// Appends without looking at the merge id. getLiveInValue looks up by index, so it finds the value
// under its id only when the list had exactly that many entries before.
void VPlan::addLiveInValue(std::unique_ptr<VPLiveInValue> V) {
  LiveIns.push_back(std::move(V));
}

void VPlan::addLiveOutValue(std::unique_ptr<VPLiveOutValue> V) {
  LiveOuts.push_back(std::move(V));
}

// Shrinking deletes values from the last one back; growing adds null slots. From 5 to 3, entries 4
// and 3 go; from 2 to 4, entries 2 and 3 are null. Values below `N` stay.
template <typename ListT> static void resizeValueList(ListT &List, unsigned N) {
  while (List.size() > N)
    List.pop_back();
  List.resize(N);
}

void VPlan::allocateLiveInValues(unsigned N) { resizeValueList(LiveIns, N); }

void VPlan::allocateLiveOutValues(unsigned N) { resizeValueList(LiveOuts, N); }

/// Stores `V` at its merge id, growing the list and deleting a value there.
template <typename ListT, typename ValueT>
static void storeAtMergeId(ListT &List, std::unique_ptr<ValueT> V) {
  unsigned Id = V->getMergeId();
  // Id 4 stored in a list of 2 makes it 5 long, with slots 2 and 3 null.
  if (Id >= List.size())
    List.resize(Id + 1);
  List[Id] = std::move(V);
}

void VPlan::setLiveInValue(std::unique_ptr<VPLiveInValue> V) {
  storeAtMergeId(LiveIns, std::move(V));
}

void VPlan::setLiveOutValue(std::unique_ptr<VPLiveOutValue> V) {
  storeAtMergeId(LiveOuts, std::move(V));
}

// Null both for an id past the end and for a slot that was never filled.
VPLiveInValue *VPlan::getLiveInValue(unsigned MergeId) const {
  return MergeId < LiveIns.size() ? LiveIns[MergeId].get() : nullptr;
}

VPLiveOutValue *VPlan::getLiveOutValue(unsigned MergeId) const {
  return MergeId < LiveOuts.size() ? LiveOuts[MergeId].get() : nullptr;
}

/// `List` as long as `Src`, with `Make(Old)` at the index of every value of
/// `Src`, each registered in `Mapper`.
template <typename ListT, typename MakeT>
static void cloneValueList(ListT &List, const ListT &Src, VPValueMapper &Mapper,
                           MakeT Make) {
  resizeValueList(List, Src.size());
  for (const auto &Old : Src) {
    if (!Old)
      continue;
    auto New = Make(*Old);
    // Has to come before the move, which leaves `New` empty. The mapper keeps the bare pointer,
    // and the list then owns the value.
    Mapper.registerClone(Old.get(), New.get());
    storeAtMergeId(List, std::move(New));
  }
}

void VPlan::cloneLiveInValues(const VPlan &Src, VPValueMapper &Mapper) {
  cloneValueList(LiveIns, Src.LiveIns, Mapper, [](const VPLiveInValue &Old) {
    return std::make_unique<VPLiveInValue>(Old.getMergeId(), Old.getType());
  });
}

void VPlan::cloneLiveOutValues(const VPlan &Src, VPValueMapper &Mapper) {
  // remapValue looks up the copy of the value each live-out reads, so the plan body must have been
  // cloned through the same mapper before.
  cloneValueList(LiveOuts, Src.LiveOuts, Mapper, [&Mapper](const VPLiveOutValue &Old) {
    return std::make_unique<VPLiveOutValue>(Old.getMergeId(),
                                            Mapper.remapValue(Old.getValue()));
  });
}

void VPlan::print(raw_ostream &OS) const { VPlanPrinter(OS).print(*this); }

LLVM_DUMP_METHOD void VPlan::dump() const { print(dbgs()); }

void VPlanScalar::setNeedCloneOrigLoop(bool Flag) {
  NeedCloneOrigLoop = Flag;
  if (VPScalarLoopBase *Loop = getScalarLoopInst())
    Loop->setNeedCloneOrigLoop(Flag);
}

// Returns the first such instruction in block order, or null after a walk over the whole plan.
VPScalarLoopBase *VPlanScalar::getScalarLoopInst() const {
  for (const VPBasicBlock &BB : *this)
    for (const VPInstruction &I : BB)
      if (auto *Loop = dyn_cast<VPScalarLoopBase>(&I))
        return const_cast<VPScalarLoopBase *>(Loop);
  return nullptr;
}

void VPlan::setVPlanDA(std::unique_ptr<DivergenceAnalysisBase> NewDA) {
  DA = std::move(NewDA);
}

VPlanVector::VPlanVector(VPlanKind Kind, VPExternalValues &Externals,
                         VPUnlinkedInstructions &Unlinked)
    : VPlan(Kind, Externals, Unlinked) {}

// Runs before the base destructor takes the instructions apart, so the analyses go while the
// records they describe still exist.
VPlanVector::~VPlanVector() {
  SFwdA.reset();
  NCIA.reset();
  SVA.reset();
  // Value tracking reads the scalar evolution and the assumption cache.
  VPVT.reset();
  VPSE.reset();
  LoopInfo.reset();
  AssumptionCache.reset();
}

void VPlanVector::runSVA(unsigned VF) {
  if (!EnableScalVecAnalysis)
    return;
  // An analysis is reused only if it was computed in the open scope, is of the vector kind and
  // accepts the new VF. In one scope, runSVA(4) builds it and runSVA(8) tries to adapt it; after
  // runSVA(1) has put the scalar kind in place, the next vector VF builds anew.
  if (VF != 1 && UnchangedScopes && SVAComputedInScope)
    if (auto *Vector = dyn_cast_or_null<ScalVecAnalysis>(SVA.get());
        Vector && Vector->recomputeForVF(VF))
      return;
  if (VF == 1)
    SVA = std::make_unique<ScalVecAnalysisScalar>();
  else
    SVA = std::make_unique<ScalVecAnalysis>(VF);
  SVA->compute(this);
  SVAComputedInScope = UnchangedScopes != 0;
}

void VPlanVector::clearSVA() {
  CallVecDecisions(*this).reset();
  SVA.reset();
  SVAComputedInScope = false;
}

void VPlanUnchangedScope::add(VPlanVector &Plan) {
  // An analysis computed before the scope opened may describe an older
  // form of the plan.
  if (Plan.UnchangedScopes++ == 0) {
    Plan.SVAComputedInScope = false;
    Plan.DecisionsInScope = {};
  }
  Plans.push_back(&Plan);
}

// Reads every plan added, so those plans must outlive the scope. A plan added twice is counted
// twice and released twice.
VPlanUnchangedScope::~VPlanUnchangedScope() {
  for (VPlanVector *Plan : Plans)
    if (--Plan->UnchangedScopes == 0) {
      Plan->SVAComputedInScope = false;
      Plan->DecisionsInScope = {};
    }
}

void VPlanVector::runNCIA() {
  // A result already present is kept as it is, even if the plan has changed since it was made.
  if (NCIA)
    return;
  NCIA = std::make_unique<VPlanNoCostInstAnalysis>();
  NCIA->analyze(*this);
}

void VPlanVector::setVPlanAssumptionCache(std::unique_ptr<VPlanAssumptionCache> AC) {
  AssumptionCache = std::move(AC);
}
void VPlanVector::setVPSE(std::unique_ptr<VPlanScalarEvolution> SE) {
  VPSE = std::move(SE);
}
void VPlanVector::setVPVT(std::unique_ptr<VPlanValueTracking> VT) {
  VPVT = std::move(VT);
}

void VPlanVector::computeDA() {
  // Remembered before computeDT makes the tree valid again: loop info built from the earlier tree
  // must be rebuilt too, even though it exists.
  bool TreesWereValid = getDT() && getDT()->isValid();
  if (!TreesWereValid)
    computeDT();
  if (!getPDT() || !getPDT()->isValid())
    computePDT();
  if (!LoopInfo || !TreesWereValid)
    computeVPLoopInfo();
#if !defined(NDEBUG) || defined(ZEMYX_VPLAN_CHECKING)
  {
    // Stale trees miss join blocks: the held ones must equal fresh ones.
    VPDominatorTree FreshDT;
    FreshDT.computeAnalysis(*this);
    VPPostDominatorTree FreshPDT;
    FreshPDT.computeAnalysis(*this);
    // compare returns true when the trees differ.
    if (getDT()->compare(FreshDT) || getPDT()->compare(FreshPDT))
      report_fatal_error("plan dominator trees are stale at divergence analysis");
    // Stale loop info places blocks in the wrong loops (temporal divergence
    // seen where there is none, or missed): each block must be in the loop
    // the fresh tree gives, at the same depth.
    VPLoopInfo FreshLI;
    FreshLI.analyze(FreshDT);
    for (VPBasicBlock &BB : *this) {
      const VPLoop *Held = LoopInfo->getLoopFor(&BB), *Fresh = FreshLI.getLoopFor(&BB);
      // The two loop infos own separate loop objects, so loops are matched by header and depth and
      // not by address. A block outside all loops counts as null and depth 0.
      if ((Held ? Held->getHeader() : nullptr) != (Fresh ? Fresh->getHeader() : nullptr) ||
          (Held ? Held->getLoopDepth() : 0) != (Fresh ? Fresh->getLoopDepth() : 0))
        report_fatal_error("plan loop info is stale at divergence analysis");
    }
  }
#endif
  auto *VecDA = dyn_cast_or_null<DivergenceAnalysis>(getVPlanDA());
  assert(VecDA && "the planner gives a vector plan its divergence analysis");
  if (!VecDA) {
    // Largest VF 1: no periodic shape can be proven.
    setVPlanDA(std::make_unique<DivergenceAnalysis>(1));
    VecDA = cast<DivergenceAnalysis>(getVPlanDA());
  }
  // Null for a plan without loops. Divergence is still computed then, but the private array steps
  // are skipped.
  VPLoop *Outermost = LoopInfo->empty() ? nullptr : *LoopInfo->begin();
  // Byte-offset addresses of private arrays take their element form first,
  // so that the shapes and the layout rules see element indices.
  if (SOAAnalysis && Outermost)
    VPSOAAnalysis::rewriteByteOffsetAddresses(*this, *Outermost);
  VecDA->compute(this, Outermost, LoopInfo.get(), VPVT.get(), *getDT(), *getPDT(),
                 /*IsLCSSA=*/false);
  if (!SOAAnalysis || !Outermost)
    return;
  // The layout analysis runs on the shapes just computed and fills SOAVars; the shapes are then
  // computed again with that set, as the arrays chosen change the shapes of what is derived from
  // them.
  SmallPtrSet<VPInstruction *, 8> SOAVars;
  VPSOAAnalysis(this, Outermost).doSOAAnalysis(SOAVars);
  VecDA->recomputeShapes(SOAVars, /*RecomputeAll=*/true, /*Verify=*/true);
}

void VPlanVector::runSFwdA() {
  if (SFwdA)
    return;
  SFwdA = std::make_unique<StoreForwardAnalysis>(this);
  SFwdA->run();
}

// The copy has the same masked or non-masked kind and uses the same externals and list of unlinked
// instructions as this plan.
std::unique_ptr<VPlanVector> VPlanVector::clone(VPAnalysesFactoryBase &Factory,
                                                UpdateDAKind UpdateDA) {
  std::unique_ptr<VPlanVector> Copy;
  if (isa<VPlanMasked>(this))
    Copy = std::make_unique<VPlanMasked>(getExternals(), getUnlinkedInstructions());
  else
    Copy = std::make_unique<VPlanNonMasked>(getExternals(), getUnlinkedInstructions());
  Copy->setName(getName() + ".cloned");
  copyData(Factory, UpdateDA, *Copy);
  return Copy;
}

std::unique_ptr<VPlanMasked> VPlanNonMasked::cloneMasked(VPAnalysesFactoryBase &Factory,
                                                         UpdateDAKind UpdateDA) {
  auto Copy = std::make_unique<VPlanMasked>(getExternals(), getUnlinkedInstructions());
  Copy->setName(getName() + ".cloned.masked");
  copyData(Factory, UpdateDA, *Copy);
  return Copy;
}

void VPlanVector::copyData(VPAnalysesFactoryBase &Factory, UpdateDAKind UpdateDA,
                           VPlanVector &NewPlan) {
  // Instructions map through a table indexed by this plan's numbers, which
  // the copies take too; the map keeps the few other values (blocks,
  // live-ins and live-outs, copied scopes).
  VPValueMapper::MapTy Map;
  VPDenseValueMap<VPValue *> InstTable;
  VPValueMapper Mapper(Map);
  Mapper.setInstructionTable(&InstTable);
  // Live-ins come first because instructions of the body read them, and live-outs last because
  // they read instructions. Each step finds the copies its predecessors registered in Mapper.
  NewPlan.cloneLiveInValues(*this, Mapper);
  VPCloneUtils::clonePlanBody(*this, NewPlan, Mapper);
  NewPlan.cloneLiveOutValues(*this, Mapper);

  if (FullLinearization)
    NewPlan.FullLinearization = true;
  if (EarlyExit)
    NewPlan.EarlyExit = true;
  if (SOAAnalysis)
    NewPlan.SOAAnalysis = true;
  // What the source loop is stays true of the copy; what was done to this
  // plan (a tree conflict kept, plans merged into it) and the variant kind,
  // which the planner sets on the plans it builds, do not carry over.
  NewPlan.setHIRNestingLevel(getHIRNestingLevel());
  NewPlan.setPrintingEnabled(isPrintingEnabled());
  NewPlan.setIsNestedLoop(isNestedLoop());
  NewPlan.setIdsMayWrapInStep(idsMayWrapInStep());
  if (hasCompressExpand())
    NewPlan.setHasCompressExpand();

  if (const std::optional<VPSourceAnalyses> &Source = getAnalysisManager().getSourceAnalyses())
    NewPlan.getAnalysisManager().setSourceAnalyses(*Source);
  // The factory may give no scalar evolution, in which case no address is computed. Otherwise the
  // addresses come from the copy's own evolution and not from the source's.
  NewPlan.setVPSE(Factory.createVPSE());
  if (VPlanScalarEvolution *SE = NewPlan.getVPSE())
    for (VPBasicBlock &BB : NewPlan)
      for (VPInstruction &I : BB) {
        VPlanUtils::prefetchRecordsAhead(&I);
        if (auto *Mem = dyn_cast<VPLoadStoreInst>(&I))
          Mem->setAddressSCEV(SE->computeAddressSCEV(*Mem));
      }
  // Cloned only now, since Mapper has to know the copied instructions the assumptions refer to.
  if (AssumptionCache)
    NewPlan.setVPlanAssumptionCache(AssumptionCache->clone(Mapper));

  // The dominator tree is needed by the loop info and by value tracking, which also takes the
  // scalar evolution and assumption cache set above.
  NewPlan.computeDT();
  NewPlan.computePDT();
  NewPlan.computeVPLoopInfo();
  NewPlan.setVPVT(Factory.createVPVT(NewPlan.getVPSE(), NewPlan.getVPlanAssumptionCache(),
                                     NewPlan.getDT()));
  if (LoopInfo) {
    SmallVector<VPLoop *, 4> Old = LoopInfo->getLoopsInPreorder();
    SmallVector<VPLoop *, 4> New = NewPlan.LoopInfo->getLoopsInPreorder();
    // The copied body has the same loop structure, so the loops pair up by their place in
    // preorder. The smaller count bounds the walk should the two differ.
    for (size_t L = 0, E = std::min(Old.size(), New.size()); L != E; ++L)
      New[L]->copyLoopDataFrom(*Old[L]);
    if (!Old.empty() && !New.empty()) {
      if (std::optional<bool> Norm = Old.front()->hasNormalizedInduction())
        New.front()->setNormalizedInduction(*Norm, Old.front()->getNormalizedInductionFlag());
      New.front()->setExclusiveUpperBound(Old.front()->hasExclusiveUpperBound());
    }
  }

  if (UpdateDA == NoDA)
    return;
  auto *OldDA = dyn_cast_or_null<DivergenceAnalysis>(getVPlanDA());
  // The analysis object is put in place before either branch, as both work on the one the copy
  // holds. It takes over the source's largest VF, or 1 when the source has none.
  NewPlan.setVPlanDA(std::make_unique<DivergenceAnalysis>(OldDA ? OldDA->getLargestVF() : 1));
  // Shapes are carried over through the two value maps filled during cloning. Without a source
  // analysis there is nothing to carry over, so even CloneDA computes from scratch.
  if (UpdateDA == CloneDA && OldDA) {
    OldDA->cloneDAData(&NewPlan, Map, &InstTable);
    cast<DivergenceAnalysis>(NewPlan.getVPlanDA())->setShapesCopied();
  } else {
    NewPlan.computeDA();
  }
}

// Replaces the held loop info, so loop pointers taken from the former one are dangling after this
// call.
VPLoopInfo &VPlanVector::computeVPLoopInfo() {
  if (!getDT() || !getDT()->isValid())
    computeDT();
  LoopInfo = std::make_unique<VPLoopInfo>();
  LoopInfo->analyze(*getDT());
  return *LoopInfo;
}

// Only a variant stored for exactly this VF counts; one for 8 is not found when asking for 16.
const VPlanPeelingVariant *VPlanVector::getPreferredPeeling(unsigned VF) const {
  auto It = PeelingVariants.find(VF);
  return It == PeelingVariants.end() ? nullptr : It->second.get();
}

// Takes ownership and deletes a variant stored earlier for the same VF. Storing null reads back
// like having none.
void VPlanVector::setPreferredPeeling(unsigned VF,
                                      std::unique_ptr<VPlanPeelingVariant> Variant) {
  PeelingVariants[VF] = std::move(Variant);
}
