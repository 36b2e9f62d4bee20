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
bool removeScanFence(Function &F) {
  SmallVector<std::pair<BasicBlock *, BasicBlock *>, 4> Scans;
  for (Instruction &I : instructions(F))
    if (VPOAnalysisUtils::getDirectiveID(&I) == DIR_OMP_SCAN)
      if (BasicBlock *End = VPOAnalysisUtils::getEndRegionDirBB(&I))
        Scans.emplace_back(I.getParent(), End);

  bool Changed = false;
  for (auto [ScanBlock, EndBlock] : Scans) {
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

bool removeElementsizeIntrinsics(Function &F) {
  SmallVector<Instruction *, 4> Markers;
  for (Instruction &I : instructions(F))
    if (VPOAnalysisUtils::isCallOfName(&I, ElementSizeMarkerName))
      Markers.push_back(&I);
  for (Instruction *I : Markers)
    I->eraseFromParent();
  return !Markers.empty();
}

} // namespace

bool VPODirectiveCleanupPass::runImpl(Function &F) {
  if (DisableVPODirectiveCleanup)
    return false;
  bool Changed = removeScanFence(F);
  Changed |= removeElementsizeIntrinsics(F);
  Changed |= VPOUtils::stripDirectives(F);
  VPOUtils::unsetMayHaveOpenmpDirectiveAttribute(F);
  if (!Changed)
    return false;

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
