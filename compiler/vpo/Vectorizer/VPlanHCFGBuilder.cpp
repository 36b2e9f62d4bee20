//===- VPlanHCFGBuilder.cpp - The initial plan of a SIMD loop -------------===//

#include "Vectorizer/VPlanHCFGBuilder.h"

#include "Vectorizer/Legality.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntitiesConverter.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/StringSwitch.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

// Imports one LLVM IR loop into a plan and then attaches what legality found out about it. The
// work has two phases. While the plain import is alive, its value maps help turn legality's
// reductions, inductions and privates into converter objects; once the dominator tree and the plan
// loops exist, those converters pass the entities to the plan. In between, each plan loop is
// matched with its source loop, where one is found, and gets trip counts from scalar evolution or
// loop metadata. The first phase must finish before the maps go away, and the second needs the
// analyzed loops.
static cl::opt<bool> PrintLegality("vplan-print-legality", cl::init(false), cl::Hidden,
                                   cl::desc("Print SIMD clause data structure details in VPlan "
                                            "legality."));

// Keeps plain pointers to all it is given, including the two trees and caches passed by reference,
// so these must outlive the builder.
VPlanHCFGBuilder::VPlanHCFGBuilder(Loop *L, LoopInfo *LI, const DataLayout &,
                                   const WRNVecLoopNode *WRL, VPlanVector *Plan,
                                   LegalityLLVM *Legal, AssumptionCache &AC,
                                   const DominatorTree &DT, ScalarEvolution *SE,
                                   BlockFrequencyInfo *BFI)
    : TheLoop(L), LI(LI), BFI(BFI), WRLp(WRL), Plan(Plan), Legal(Legal), SE(SE), DT(&DT),
      AC(&AC) {}

VPlanHCFGBuilder::~VPlanHCFGBuilder() = default;

// Valid only while buildPlainCFG runs its conversion step; `PlainBuilder` is null before and after
// that.
VPValue *VPlanHCFGBuilder::getOrCreateVPOperand(Value *V) {
  return PlainBuilder->getOrCreateVPOperand(V);
}

VPInstruction *VPlanHCFGBuilder::createDetachedVPInstruction(Instruction *I) {
  return PlainBuilder->createDetachedVPInstruction(I);
}

bool VPlanHCFGBuilder::buildHierarchicalCFG() {
  // The plain import registers the loop's assumptions in it.
  Plan->setVPlanAssumptionCache(
      std::make_unique<VPlanAssumptionCache>(AC, const_cast<DominatorTree *>(DT)));
  // Carries the descriptors from the plain import to passEntitiesToVPlan, because the plan loops
  // they belong to are not known yet when they are read.
  ConvertersTy Converters;
  if (!buildPlainCFG(Converters))
    return false;
  // Loop analysis takes the dominator tree as input, so the tree has to come first.
  Plan->computeDT();
  Plan->setVPLoopInfo(std::make_unique<VPLoopInfo>());
  VPLoopInfo *VPLI = Plan->getVPLoopInfo();
  VPLI->analyze(*Plan->getDT());
  populateVPLoopMetadata(VPLI);
  passEntitiesToVPlan(Converters);
  if (!VPLI->empty()) {
    VPLoopEntityList *List = Plan->getOrCreateLoopEntities(*VPLI->begin());
    // The overflow was noticed during the import, before an entity list existed to record it in.
    if (LinearStepOverflow)
      List->setImportingError(VPLoopEntityList::LinearStepOverflow);
    List->replaceDuplicateInductionPHIs();
  }
  Plan->computePDT();
  return true;
}

bool VPlanHCFGBuilder::buildPlainCFG(ConvertersTy &Converters) {
  VPlanLoopCFGBuilder Builder(Plan, TheLoop, LI, BFI,
                              Plan->getVPlanAssumptionCache());
  // The builder lives on this stack frame, so the pointer is published just for the conversion and
  // cleared before the frame ends.
  PlainBuilder = &Builder;
  Builder.buildCFG();
  convertEntityDescriptors(Converters);
  PlainBuilder = nullptr;
  return true;
}

void VPlanHCFGBuilder::convertEntityDescriptors(ConvertersTy &Converters) {
  auto Reductions = std::make_unique<ReductionConverter>(Plan);
  auto Inductions = std::make_unique<InductionConverter>(Plan);
  auto Privates = std::make_unique<PrivateConverter>(Plan);

  ReductionListCvt AutoCvt(*this);
  ExplicitReductionListCvt ExplicitCvt(*this);
  InMemoryReductionListCvt InMemoryCvt(*this);
  UDRListCvt UDRCvt(*this);
  Reductions->createDescrList(
      TheLoop, std::make_pair(std::cref(Legal->getAutoReductions()), std::ref(AutoCvt)),
      std::make_pair(std::cref(Legal->getExplicitReductions()), std::ref(ExplicitCvt)),
      std::make_pair(std::cref(Legal->getInMemoryReductions()), std::ref(InMemoryCvt)),
      std::make_pair(std::cref(Legal->getUserDefinedReductions()), std::ref(UDRCvt)));

  InductionListCvt InductionCvt(*this, Plan, SE);
  LinearListCvt LinearCvt(*this, Plan);
  Inductions->createDescrList(
      TheLoop, std::make_pair(std::cref(Legal->getInductionPhis()), std::ref(InductionCvt)),
      std::make_pair(std::cref(Legal->getLinears()), std::ref(LinearCvt)));
  // Read after createDescrList, which is the call that hands the linear clauses to `LinearCvt`.
  LinearStepOverflow = LinearCvt.hasStepOverflow();

  PrivatesListCvt PrivateCvt(*this);
  Privates->createDescrList(
      TheLoop, std::make_pair(std::cref(Legal->getPrivates()), std::ref(PrivateCvt)));

  Converters.push_back(std::move(Reductions));
  Converters.push_back(std::move(Inductions));
  Converters.push_back(std::move(Privates));
}

TripCountInfo VPlanHCFGBuilder::readIRLoopMetadata(MDNode *LoopID) {
  TripCountInfo Info{0, UINT32_MAX, 0, true, false};
  if (!LoopID)
    return Info;
  // A loop ID's first operand is normally the ID itself; it has no string as its first operand and
  // drops out at the name check.
  for (const MDOperand &Op : LoopID->operands()) {
    auto *Node = dyn_cast_if_present<MDNode>(Op.get());
    if (!Node || Node->getNumOperands() == 0)
      continue;
    auto *Name = dyn_cast_if_present<MDString>(Node->getOperand(0).get());
    if (!Name)
      continue;
    // When an entry is repeated, the last one with an integer count wins. Counts are read as
    // unsigned, so an i32 -1 becomes 4294967295.
    uint64_t *Field = StringSwitch<uint64_t *>(Name->getString())
                          .Case("llvm.loop.zemyx.loopcount_maximum", &Info.MaxTripCount)
                          .Case("llvm.loop.zemyx.loopcount_minimum", &Info.MinTripCount)
                          .Case("llvm.loop.zemyx.loopcount_average", &Info.TripCount)
                          .Default(nullptr);
    if (!Field)
      continue;
    // Loop IDs come from application bitcode: an entry without an integer
    // count is skipped.
    ConstantInt *Count =
        Node->getNumOperands() > 1 ? mdconst::dyn_extract_or_null<ConstantInt>(Node->getOperand(1))
                                   : nullptr;
    if (!Count)
      continue;
    *Field = Count->getValue().zextOrTrunc(64).getZExtValue();
  }
  return Info;
}

void VPlanHCFGBuilder::populateVPLoopMetadata(VPLoopInfo *VPLInfo) {
  for (VPLoop *VPL : VPLInfo->getLoopsInPreorder()) {
    VPBasicBlock *Latch = VPL->getLoopLatch();
    // The latch's source block identifies the source loop; with no such block, the trip counts
    // rest on metadata alone.
    Loop *L = Latch && Latch->getOriginalBB() ? LI->getLoopFor(Latch->getOriginalBB()) : nullptr;
    VPL->setOrigLoop(L);
    if (L)
      if (DebugLoc Loc = L->getStartLoc())
        VPL->setDebugLoc(Loc);
    // Scalar evolution answers 0 when it knows no constant count, which selects the metadata path.
    unsigned Exact = L && SE ? SE->getSmallConstantTripCount(L) : 0;
    TripCountInfo Info;
    if (Exact) {
      Info = TripCountInfo::getExact(Exact);
    } else {
      Info = readIRLoopMetadata(VPL->getLoopID());
      // The tighter bound wins: a metadata maximum of 100 and a computed one of 64 give 64. It is
      // applied before the estimate is calculated.
      if (unsigned Max = L && SE ? SE->getSmallConstantMaxTripCount(L) : 0)
        Info.MaxTripCount = std::min<uint64_t>(Info.MaxTripCount, Max);
      Info.calculateEstimatedTripCount();
    }
    VPL->setTripCountInfo(Info);
  }
}

// Runs the converters in the order they were pushed: reductions, inductions, privates.
void VPlanHCFGBuilder::passEntitiesToVPlan(ConvertersTy &Converters) {
  Loop2VPLoopMapper Mapper(TheLoop, Plan);
  for (auto &Converter : Converters)
    Converter->passToVPlan(Plan, Mapper);
}

} // namespace vpo
} // namespace llvm
