//===- VPlanAnalysesFactory.h - Per-plan analyses of one IR flavour -*- C++ -*-===//
//
// Creates the scalar evolution and value tracking of a vector plan for the
// IR the plan was built from, and stores every load's and store's address
// expression in it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANANALYSESFACTORY_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANANALYSESFACTORY_H

#include <memory>

namespace llvm {

class DataLayout;
class DominatorTree;
class LLVMContext;
class Loop;
class ScalarEvolution;

namespace vpo {

class VPDominatorTree;
class VPlanAssumptionCache;
class VPlanScalarEvolution;
class VPlanValueTracking;
class VPlanVector;

class VPAnalysesFactoryBase {
public:
  virtual ~VPAnalysesFactoryBase();
  virtual std::unique_ptr<VPlanScalarEvolution> createVPSE() = 0;
  virtual std::unique_ptr<VPlanValueTracking>
  createVPVT(VPlanScalarEvolution *VPSE, VPlanAssumptionCache *AC,
             VPDominatorTree *VPDT) = 0;

  /// Creates the plan's missing scalar evolution (then the address
  /// expressions of its loads and stores) and value tracking.
  void populateVPlanAnalyses(VPlanVector &Plan);
};

/// Plans built from LLVM IR.
class VPAnalysesFactory final : public VPAnalysesFactoryBase {
public:
  VPAnalysesFactory(ScalarEvolution &SE, Loop *MainLoop, DominatorTree *DT,
                    const DataLayout &DL);
  std::unique_ptr<VPlanScalarEvolution> createVPSE() override;
  std::unique_ptr<VPlanValueTracking>
  createVPVT(VPlanScalarEvolution *VPSE, VPlanAssumptionCache *AC,
             VPDominatorTree *VPDT) override;

private:
  ScalarEvolution &SE;
  Loop *MainLoop;
  DominatorTree *DT;
  const DataLayout &DL;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANANALYSESFACTORY_H
