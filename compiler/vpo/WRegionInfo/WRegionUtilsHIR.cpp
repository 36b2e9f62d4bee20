//===- WRegionUtilsHIR.cpp - Region graphs over the loop optimiser's form -===//
//
// The loop optimiser keeps the directive calls of the regions it builds as
// HIR instructions beside the loops they govern. The build walks every HIR
// region in program order with the same region stack as the LLVM IR build;
// a region that can govern a loop takes the first loop met while it is the
// innermost open region.
//
//===----------------------------------------------------------------------===//

#include "WRegionInfo/WRegionUtils.h"

#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRStack.h"
#include "WRegionInfo/WRegionKinds.h"

#include "HLNodeVisitor.h"
#include "framework/HIRFramework.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"

#include <limits>

using namespace llvm;
using namespace llvm::vpo;

WRegionNode *WRegionUtils::createWRegionHIR(int DirId, loopopt::HLNode *H, unsigned NestingLevel,
                                            IntrinsicInst *Call) {
  WRegionNode *W = nullptr;
  switch (DirId) {
  case DIR_OMP_PARALLEL_LOOP: W = new WRNParallelLoopNode(H); break;
  case DIR_OMP_SIMD: W = new WRNVecLoopNode(H, false); break;
  case DIR_VPO_AUTO_VEC:
  case DIR_VPO_SLP_ANALYZE: W = new WRNVecLoopNode(H, true); break;
  case DIR_VPO_GUARD_MEM_MOTION: W = new WRNGuardMemMotionNode(H); break;
  default: return nullptr;
  }
  W->setLevel(NestingLevel);
  W->setDirID(DirId);
  W->setEntryDirective(Call);
  W->getClausesFromOperandBundles(Call, dyn_cast<loopopt::HLInst>(H));
  return W;
}

namespace {

/// The integer of loop property `Name` (its first operand), or 0; also 0
/// for a value wider than 64 bits, whose low word alone would pass for it.
uint64_t loopPropertyValue(const loopopt::HLLoop &L, StringRef Name) {
  const MDNode *Property = L.getLoopStringMetadata(Name);
  if (!Property || Property->getNumOperands() < 2)
    return 0;
  const auto *C = mdconst::dyn_extract<ConstantInt>(Property->getOperand(1));
  return C && C->getValue().getActiveBits() <= 64 ? C->getZExtValue() : 0;
}

/// Feeds every directive call of the HIR to the graph builder and gives
/// each open loop region the first loop inside it.
class HIRVisitor final : public loopopt::HLNodeVisitor<HIRVisitor> {
public:
  using loopopt::HLNodeVisitor<HIRVisitor>::visit;

  explicit HIRVisitor(WRegionUtils::WRegionListTy &Graph) : Graph(Graph) {}

  void visit(loopopt::HLInst *I) {
    auto *Call = dyn_cast<IntrinsicInst>(I->getLLVMInstruction());
    if (!Call)
      return;
    if (!WRegionUtils::updateWRGraph(Call, &Graph, Stack, nullptr, nullptr, nullptr, I))
      Failed = true;
  }

  void visit(loopopt::HLLoop *L) {
    if (Stack.empty())
      return;
    WRegionNode *W = Stack.top();
    if (!(W->getAttributes() & WRegionNode::IsOmpLoop) || W->getHLLoop())
      return;
    W->setHLLoop(L);
    if (W->getWRegionKindID() != WRegionNode::WRN_KIND_WRNVecLoopNode)
      return;
    W->setHasVectorAlways(L->getLoopStringMetadata("llvm.loop.vectorize.ignore_profitability") !=
                          nullptr);
    // Our HIR loop records no vectorisation width of its own: the loop's
    // metadata is the only source. A width no int holds is no width.
    const uint64_t Width = loopPropertyValue(*L, "llvm.loop.vectorize.width");
    if (Width && Width <= uint64_t(std::numeric_limits<int>::max()))
      W->setSimdlen(static_cast<int>(Width));
  }

  bool isDone() const { return Failed; }

  /// Whether the walk met broken nesting or left a region open.
  bool failed() const { return Failed || !Stack.empty(); }
  WRStack<WRegionNode *> &getStack() { return Stack; }

private:
  WRegionUtils::WRegionListTy &Graph;
  WRStack<WRegionNode *> Stack;
  bool Failed = false;
};

} // namespace

std::unique_ptr<WRegionUtils::WRContainerImpl>
WRegionUtils::buildWRGraphFromHIR(loopopt::HIRFramework &HIRF) {
  auto Graph = std::make_unique<WRContainerImpl>();
  HIRVisitor V(*Graph);
  if (loopopt::HLNodeUtils *HNU = HIRF.getHLNodeUtilsPtr())
    HNU->visitAll(V);
  if (!V.failed())
    return Graph;
  if (!V.isDone())
    reportUnclosedRegion(*V.getStack().top());
  clearGraph(*Graph);
  return Graph;
}
