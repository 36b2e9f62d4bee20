//===- PragmaOmpSimdIfPass.cpp - SIMD regions versioned on their if -------===//

#include "Transforms/PragmaOmpSimdIfPass.h"

#include "Utils/ClauseSpecifier.h"
#include "Utils/VPOAnalysisUtils.h"
#include "Utils/VPOUtils.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"

#include <utility>

using namespace llvm;
using namespace llvm::vpo;

bool PragmaOmpSimdIfImpl::runImpl(Function &F, DominatorTree *DT, LoopInfo *LI) {
  const int SimdId = VPOAnalysisUtils::getDirectiveID("DIR.OMP.SIMD");
  const int IfId = VPOAnalysisUtils::getClauseID("QUAL.OMP.IF");
  const int SimdlenId = VPOAnalysisUtils::getClauseID("QUAL.OMP.SIMDLEN");

  SmallVector<std::pair<CallInst *, Value *>, 4> Directives;
  for (BasicBlock *BB : depth_first(&F.getEntryBlock()))
    for (Instruction &I : *BB) {
      auto *Call = dyn_cast<CallInst>(&I);
      if (!Call || VPOAnalysisUtils::getDirectiveID(Call) != SimdId)
        continue;
      // The first bundle names the directive.
      for (unsigned B = 1, E = Call->getNumOperandBundles(); B < E; ++B) {
        OperandBundleUse Bundle = Call->getOperandBundleAt(B);
        if (ClauseSpecifier(Bundle.getTagName()).getId() != IfId || Bundle.Inputs.empty())
          continue;
        Directives.push_back({Call, Bundle.Inputs[0].get()});
        break;
      }
    }

  for (auto It = Directives.rbegin(); It != Directives.rend(); ++It) {
    auto [Directive, Cond] = *It;
    BasicBlock *Exit = VPOAnalysisUtils::getEndRegionDirBB(Directive);
    CallInst *Unconditional = VPOUtils::removeOpenMPClausesFromCall(Directive, {IfId});
    SmallVector<BasicBlock *, 16> Blocks;
    ValueToValueMapTy VMap;
    VPOUtils::singleRegionMultiVersioning(Unconditional->getParent(), Exit, Blocks, VMap, Cond,
                                          DT, LI);
    auto *Copy = cast<CallInst>(VMap[Unconditional]);
    Copy = VPOUtils::removeOpenMPClausesFromCall(Copy, {SimdlenId});
    Value *One = ConstantInt::get(Type::getInt32Ty(F.getContext()), 1);
    VPOUtils::addOperandBundlesInCall(Copy, {{"QUAL.OMP.SIMDLEN", ArrayRef<Value *>(One)}});
  }
  return !Directives.empty();
}

PreservedAnalyses PragmaOmpSimdIfPass::run(Function &F, FunctionAnalysisManager &FAM) {
  auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  auto &LI = FAM.getResult<LoopAnalysis>(F);
  if (!PragmaOmpSimdIfImpl().runImpl(F, &DT, &LI))
    return PreservedAnalyses::all();
  return PreservedAnalyses::none();
}
