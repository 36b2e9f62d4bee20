//===- VPODirectiveCleanupPass.cpp - Removing directives ------------------===//

#include "Transforms/VPODirectiveCleanupPass.h"
#include "Utils/VPOAnalysisUtils.h"
#include "Utils/VPOUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Scalar/SimplifyCFG.h"

using namespace llvm;
using namespace llvm::vpo;

static cl::opt<bool> DisableVPODirectiveCleanup("disable-vpo-directive-cleanup", cl::init(false),
                                                cl::Hidden,
                                                cl::desc("Disable VPO directive cleanup"));

namespace {

/// Erases the first fence of each block between a scan directive and its
/// end, walking single successors.
bool removeScanFence(ArrayRef<Instruction *> Scans) {
  SmallVector<std::pair<BasicBlock *, BasicBlock *>, 4> Ranges;
  for (Instruction *Scan : Scans)
    if (BasicBlock *End = VPOAnalysisUtils::getEndRegionDirBB(Scan))
      Ranges.emplace_back(Scan->getParent(), End);

  bool Changed = false;
  for (auto [ScanBlock, EndBlock] : Ranges) {
    SmallPtrSet<BasicBlock *, 8> Seen;
    for (BasicBlock *BB = ScanBlock->getSingleSuccessor();
         BB && BB != EndBlock && Seen.insert(BB).second; BB = BB->getSingleSuccessor()) {
      for (Instruction &I : *BB)
        if (isa<FenceInst>(I)) {
          I.eraseFromParent();
          Changed = true;
          break;
        }
    }
  }
  return Changed;
}

} // namespace

bool VPODirectiveCleanupPass::runImpl(Function &F) {
  if (DisableVPODirectiveCleanup)
    return false;
  // One walk finds what there is to remove; both kinds of call are of
  // reserved "llvm." names.
  SmallVector<Instruction *, 4> Scans;
  SmallVector<Instruction *, 4> ElementSizeMarkers;
  bool HasDirectives = false;
  for (Instruction &I : instructions(F)) {
    const auto *Call = dyn_cast<CallInst>(&I);
    const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (!Callee || !Callee->isIntrinsic())
      continue;
    if (VPOAnalysisUtils::isRegionDirective(&I)) {
      HasDirectives = true;
      if (VPOAnalysisUtils::getDirectiveID(&I) == DIR_OMP_SCAN)
        Scans.push_back(&I);
    } else if (VPOAnalysisUtils::isElementSizeMarker(&I)) {
      ElementSizeMarkers.push_back(&I);
    }
  }

  bool Changed = removeScanFence(Scans);
  for (Instruction *Marker : ElementSizeMarkers)
    Marker->eraseFromParent();
  Changed |= !ElementSizeMarkers.empty();
  if (HasDirectives)
    Changed |= VPOUtils::stripDirectives(F);
  VPOUtils::unsetMayHaveOpenmpDirectiveAttribute(F);
  if (!Changed || F.hasOptNone())
    return Changed;

  FunctionAnalysisManager FAM;
  FAM.registerPass([] { return PassInstrumentationAnalysis(); });
  FAM.registerPass([] { return DominatorTreeAnalysis(); });
  FAM.registerPass([] { return AssumptionAnalysis(); });
  FAM.registerPass([] { return TargetIRAnalysis(); });
  SimplifyCFGPass().run(F, FAM);
  return true;
}

PreservedAnalyses VPODirectiveCleanupPass::run(Function &F, FunctionAnalysisManager &) {
  if (!runImpl(F))
    return PreservedAnalyses::all();
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserve<GlobalsAA>();
  return PA;
}
