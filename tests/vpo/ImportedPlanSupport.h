// An imported SIMD loop for the tests of the per-plan analyses: the plain
// CFG of one loop of a parsed module, with dominator trees, loop info and a
// computed divergence analysis (lanes come from llvm.vplan.laneid).

#pragma once

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <memory>

namespace vpo_test {

using namespace llvm;
using namespace llvm::vpo;

/// An imported loop with its divergence analysis; `Predicated` blocks get
/// the named condition as their predicate.
struct PlanOf {
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;

  PlanOf(Module &M, StringRef Name, unsigned LargestVF = 16) {
    Function &F = *M.getFunction(Name);
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    Externals = std::make_unique<VPExternalValues>(&M);
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    Plan->setVPlanAssumptionCache(std::make_unique<VPlanAssumptionCache>(nullptr, nullptr));
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *LI->begin(), LI.get(),
                                                    nullptr, Plan->getVPlanAssumptionCache());
    Builder->buildCFG();
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(LargestVF));
    Plan->computeDA();
  }
  ~PlanOf() {
    Builder.reset();
    Plan.reset();
  }
  VPInstruction *value(StringRef Name) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name)
          return &I;
    ADD_FAILURE() << "no value " << Name.str();
    return nullptr;
  }
  /// The N-th instruction of `Opcode` in the block of `OrigBlock`.
  VPInstruction *nth(StringRef OrigBlock, unsigned Opcode, unsigned N = 0) {
    for (VPInstruction &I : *block(OrigBlock))
      if (I.getOpcode() == Opcode && N-- == 0)
        return &I;
    ADD_FAILURE() << "no such instruction in " << OrigBlock.str();
    return nullptr;
  }
  VPBasicBlock *block(StringRef OrigName) {
    for (VPBasicBlock &BB : *Plan)
      if (BB.getOriginalBB() && BB.getOriginalBB()->getName() == OrigName)
        return &BB;
    ADD_FAILURE() << "no block " << OrigName.str();
    return nullptr;
  }
  void predicate(StringRef Block, StringRef Cond) {
    VPBasicBlock *BB = block(Block);
    VPBuilder B;
    B.setInsertPointFirstNonPhi(BB);
    BB->setBlockPredicate(B.createPred(value(Cond)));
  }
  ScalVecAnalysis &run(unsigned VF) {
    CallVecDecisions(*Plan).runForVF(VF, nullptr, nullptr);
    Plan->runSVA(VF);
    return *cast<ScalVecAnalysis>(Plan->getVPlanSVA());
  }
};

/// An imported loop with scalar evolution and the plan analyses of the
/// factory. `importLoop` builds the plan and its dominator tree; the caller
/// computes what else the analyses need, then calls `populate`.
struct AnalysedPlan {
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;
  std::unique_ptr<AssumptionCache> AC;
  std::unique_ptr<ScalarEvolution> SE;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPAnalysesFactory> Factory;

  /// With `OwnAssumptions` the plan answers only from its own assume calls:
  /// the function's assumption cache would also answer for outside pointers.
  void importLoop(Module &M, Function &F, bool OwnAssumptions) {
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    TLII = std::make_unique<TargetLibraryInfoImpl>(M.getTargetTriple());
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
    AC = std::make_unique<AssumptionCache>(F);
    SE = std::make_unique<ScalarEvolution>(F, *TLI, *AC, *DT, *LI);
    Externals = std::make_unique<VPExternalValues>(&M);
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    if (OwnAssumptions) {
      auto Assumptions = std::make_unique<VPlanAssumptionCache>(nullptr, DT.get());
      VPlanLoopCFGBuilder Builder(Plan.get(), *LI->begin(), LI.get(), nullptr,
                                  Assumptions.get());
      Builder.buildCFG();
      Plan->setVPlanAssumptionCache(std::move(Assumptions));
    } else {
      VPlanLoopCFGBuilder Builder(Plan.get(), *LI->begin(), LI.get(), nullptr);
      Builder.buildCFG();
    }
    Plan->computeDT();
  }
  void populate(Module &M) {
    Factory = std::make_unique<VPAnalysesFactory>(*SE, *LI->begin(), DT.get(), M.getDataLayout());
    Factory->populateVPlanAnalyses(*Plan);
  }
  ~AnalysedPlan() { Plan.reset(); }
};

} // namespace vpo_test
