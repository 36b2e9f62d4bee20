//===- VPlanAnalysesFactory.cpp - Per-plan analyses of one IR flavour -----===//

#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"

#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/Analysis/VPlanValueTracking.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/ScalarEvolution.h"

using namespace llvm;
using namespace llvm::vpo;

// Gives a vector plan the scalar evolution and value tracking it lacks and leaves existing ones in
// place. Scalar evolution has to come first, because value tracking is constructed from it.
VPAnalysesFactoryBase::~VPAnalysesFactoryBase() = default;

void VPAnalysesFactoryBase::populateVPlanAnalyses(VPlanVector &Plan) {
  if (!Plan.getVPSE()) {
    Plan.setVPSE(createVPSE());
    // Runs only for a scalar evolution created just now; a plan that already had one keeps the
    // address expressions it holds.
    for (VPBasicBlock &BB : Plan)
      for (VPInstruction &I : BB)
        if (auto *M = dyn_cast<VPLoadStoreInst>(&I))
          M->setAddressSCEV(Plan.getVPSE()->computeAddressSCEV(*M));
  }
  if (!Plan.getVPVT()) {
    // An outdated dominator tree is passed on as null rather than used.
    VPDominatorTree *VPDT = Plan.getDT() && Plan.getDT()->isValid() ? Plan.getDT() : nullptr;
    Plan.setVPVT(createVPVT(Plan.getVPSE(), Plan.getVPlanAssumptionCache(), VPDT));
  }
}

VPAnalysesFactory::VPAnalysesFactory(ScalarEvolution &SE, Loop *MainLoop,
                                     DominatorTree *DT, const DataLayout &DL)
    : SE(SE), MainLoop(MainLoop), DT(DT), DL(DL) {}

std::unique_ptr<VPlanScalarEvolution> VPAnalysesFactory::createVPSE() {
  return std::make_unique<VPlanScalarEvolutionLLVM>(
      SE, MainLoop, SE.getContext(), DL);
}

std::unique_ptr<VPlanValueTracking>
VPAnalysesFactory::createVPVT(VPlanScalarEvolution *VPSE, VPlanAssumptionCache *AC,
                              VPDominatorTree *VPDT) {
  // Needs the scalar evolution of the LLVM IR flavour, as createVPSE makes it; the result is
  // dereferenced, so null is not accepted.
  return std::make_unique<VPlanValueTrackingLLVM>(
      *cast<VPlanScalarEvolutionLLVM>(VPSE), DL, AC, DT, VPDT);
}
