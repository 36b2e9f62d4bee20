//===- WRegion.cpp - Work-region node -------------------------------------===//

#include "WRegionInfo/WRegion.h"

#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/ErrorHandling.h"

#include <array>
#include <initializer_list>

using namespace llvm;
using namespace llvm::vpo;

std::atomic<unsigned> WRegionNode::UniqueNum{0};

WRegionNode::WRegionNode(unsigned KindID, BasicBlock *EntryBB)
    : Number(UniqueNum.fetch_add(1, std::memory_order_relaxed) + 1), KindID(KindID),
      EntryBBlock(EntryBB) {}

WRegionNode::WRegionNode(unsigned KindID) : WRegionNode(KindID, nullptr) { IsFromHIR = true; }

WRegionNode::~WRegionNode() {
  for (WRegionNode *Child : Children)
    delete Child;
}

void WRegionNode::addChild(WRegionNode *W) {
  W->setParent(this);
  Children.push_back(W);
}

StringRef WRegionNode::getKindName(unsigned KindID) {
  static constexpr StringLiteral Names[] = {
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS) #CLASS,
#include "WRegionInfo/WRegionKinds.def"
  };
  return KindID < std::size(Names) ? StringRef(Names[KindID]) : StringRef();
}

/// Whether the function is written in the Fortran family; every function
/// this platform compiles is of the C family.
static bool isFortran(const Function *) { return false; }

StringRef WRegionNode::getSourceName() const {
  const Function *F = EntryBBlock ? EntryBBlock->getParent() : nullptr;
  return VPOAnalysisUtils::getOmpDirectiveSourceName(DirID, F && isFortran(F));
}

StringRef WRegionNode::errorClause(int ClauseId) {
  return VPOAnalysisUtils::getOmpClauseName(ClauseId);
}

void WRegionNode::fatalMember(const char *Member, int ClauseId) const {
  std::string Message = "work region ";
  Message += getKindName(KindID).str();
  Message += " has no ";
  Message += Member;
  if (ClauseId >= 0) {
    Message += ": clause ";
    Message += errorClause(ClauseId).str();
  }
  Message += " is not accepted by this construct";
  reportFatalInternalError(Twine(Message));
}

namespace {
using K = WRegionNode;

struct TraitRow {
  uint32_t Trait;
  uint64_t Kinds;
};

constexpr uint64_t kinds(std::initializer_list<unsigned> List) {
  uint64_t Mask = 0;
  for (unsigned Kind : List)
    Mask |= uint64_t(1) << Kind;
  return Mask;
}

/// The kinds each predicate answers true for.
constexpr TraitRow TraitRows[] = {
    {K::Pred_canHavePrivate,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode,
      K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNWksLoopNode, K::WRN_KIND_WRNSectionsNode,
      K::WRN_KIND_WRNDistributeNode, K::WRN_KIND_WRNSingleNode, K::WRN_KIND_WRNScopeNode})},
    {K::Pred_canHaveFirstprivate,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode,
      K::WRN_KIND_WRNWksLoopNode, K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNDistributeNode,
      K::WRN_KIND_WRNSingleNode, K::WRN_KIND_WRNScopeNode, K::WRN_KIND_WRNTileNode,
      K::WRN_KIND_WRNStripeNode})},
    {K::Pred_canHaveLastprivate,
     kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNParallelSectionsNode,
      K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTaskloopNode,
      K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNDistributeNode})},
    {K::Pred_canHaveShared,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTaskNode,
      K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode})},
    {K::Pred_canHaveReduction,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode,
      K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode,
      K::WRN_KIND_WRNWksLoopNode, K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNTaskgroupNode,
      K::WRN_KIND_WRNScopeNode})},
    {K::Pred_canHaveReductionTask,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNScopeNode})},
    {K::Pred_canHaveReductionInscan, kinds({K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode})},
    {K::Pred_canHaveInReduction, kinds({K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode})},
    {K::Pred_canHaveCopyin,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNDistributeParLoopNode})},
    {K::Pred_canHaveLinear,
     kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNDistributeParLoopNode,
      K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNWksLoopNode})},
    {K::Pred_canHaveSchedule,
     kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNDistributeParLoopNode,
      K::WRN_KIND_WRNWksLoopNode})},
    {K::Pred_canHaveCollapse,
     kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNDistributeParLoopNode,
      K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode,
      K::WRN_KIND_WRNWksLoopNode, K::WRN_KIND_WRNDistributeNode})},
    {K::Pred_canHaveOrderedTripCounts, kinds({K::WRN_KIND_WRNParallelLoopNode, K::WRN_KIND_WRNWksLoopNode})},
    {K::Pred_canHaveLivein,
     kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTaskNode,
      K::WRN_KIND_WRNGenericLoopNode, K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNInterchangeNode, K::WRN_KIND_WRNTileNode, K::WRN_KIND_WRNStripeNode,
      K::WRN_KIND_WRNGuardMemMotionNode})},
    {K::Pred_canHaveUseDevicePtr, kinds({K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTargetVariantNode})},
    {K::Pred_canHaveIsDevicePtr, kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNDispatchNode})},
    {K::Pred_canHaveSubdevice,
     kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTargetEnterDataNode,
      K::WRN_KIND_WRNTargetExitDataNode, K::WRN_KIND_WRNTargetUpdateNode,
      K::WRN_KIND_WRNTargetVariantNode, K::WRN_KIND_WRNDispatchNode})},
    {K::Pred_canHaveDepend,
     kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNTargetEnterDataNode,
      K::WRN_KIND_WRNTargetExitDataNode, K::WRN_KIND_WRNTargetUpdateNode, K::WRN_KIND_WRNTaskNode,
      K::WRN_KIND_WRNTaskwaitNode, K::WRN_KIND_WRNInteropNode})},
    {K::Pred_canHaveAffinity, kinds({K::WRN_KIND_WRNTaskNode})},
    {K::Pred_canHaveIf,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTargetEnterDataNode,
      K::WRN_KIND_WRNTargetExitDataNode, K::WRN_KIND_WRNTargetUpdateNode, K::WRN_KIND_WRNTaskNode,
      K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNVecLoopNode, K::WRN_KIND_WRNCancelNode})},
    {K::Pred_canHaveNowait,
     kinds({K::WRN_KIND_WRNTargetNode, K::WRN_KIND_WRNTargetEnterDataNode,
      K::WRN_KIND_WRNTargetExitDataNode, K::WRN_KIND_WRNTargetUpdateNode,
      K::WRN_KIND_WRNTargetVariantNode, K::WRN_KIND_WRNDispatchNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNWorkshareNode, K::WRN_KIND_WRNSingleNode,
      K::WRN_KIND_WRNScopeNode})},
    {K::Pred_canHaveCancellationPoints,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode})},
    {K::Pred_canHaveInclusive, kinds({K::WRN_KIND_WRNScanNode})},
    {K::Pred_canHaveExclusive, kinds({K::WRN_KIND_WRNScanNode})},
    {K::Pred_canHaveData, kinds({K::WRN_KIND_WRNPrefetchNode})},
    {K::Pred_needsOutlining,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTargetDataNode, K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode})},
    {K::Pred_canHaveAllocate,
     kinds({K::WRN_KIND_WRNParallelNode, K::WRN_KIND_WRNParallelLoopNode,
      K::WRN_KIND_WRNParallelSectionsNode, K::WRN_KIND_WRNParallelWorkshareNode,
      K::WRN_KIND_WRNTeamsNode, K::WRN_KIND_WRNDistributeParLoopNode, K::WRN_KIND_WRNTargetNode,
      K::WRN_KIND_WRNTaskNode, K::WRN_KIND_WRNTaskloopNode, K::WRN_KIND_WRNWksLoopNode,
      K::WRN_KIND_WRNSectionsNode, K::WRN_KIND_WRNDistributeNode, K::WRN_KIND_WRNSingleNode,
      K::WRN_KIND_WRNTaskgroupNode, K::WRN_KIND_WRNScopeNode})},
};

constexpr std::array<uint32_t, K::WRN_KIND_COUNT> buildKindTraits() {
  std::array<uint32_t, K::WRN_KIND_COUNT> Traits{};
  for (const TraitRow &Row : TraitRows)
    for (unsigned Kind = 0; Kind < K::WRN_KIND_COUNT; ++Kind)
      if (Row.Kinds & (uint64_t(1) << Kind))
        Traits[Kind] |= Row.Trait;
  return Traits;
}
} // namespace

constinit const std::array<uint32_t, WRegionNode::WRN_KIND_COUNT> WRegionNode::KindTraitBits =
    buildKindTraits();

bool WRegionNode::canHaveNowait() const {
  if (KindID == WRN_KIND_WRNTaskNode)
    return getIsTargetTask();
  return kindHas(Pred_canHaveNowait);
}
