//===- SetVectorizationFactorPass.cpp - Record each kernel's VF -----------===//

#include "SetVectorizationFactorPass.h"
#include "VFAnalysis.h"
#include "metadata/KernelMetadataAPI.h"

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

// Transfers the per-kernel results of a VFAnalysisInfo into kernel metadata through the static
// runImpl, which run feeds either from an analysis built on the spot or from the manager's cached
// one.
bool SetVectorizationFactorPass::runImpl(Module &M, const VFAnalysisInfo &Info) {
  bool HasKernels = false;
  for (Function *Kernel : KernelList(&M).getList()) {
    if (!Kernel)
      continue;
    HasKernels = true;
    KernelInternalMetadataAPI Internal(Kernel);
    Internal.RecommendedVL.set(static_cast<int>(Info.getVF(Kernel)));
    // A size of 0 means no emulation; both fields then keep whatever the kernel already had.
    if (unsigned Size = Info.getSubgroupEmulationSize(Kernel)) {
      Internal.SubgroupEmuSize.set(static_cast<int>(Size));
      Internal.NoBarrierPath.set(false);
    }
  }
  return HasKernels;
}

PreservedAnalyses SetVectorizationFactorPass::run(Module &M, ModuleAnalysisManager &MAM) {
  if (m_scalarRoad) {
    // This result is local and never enters the analysis manager, so a later VFAnalysis query does
    // not see the forced factor of 1.
    VFAnalysisInfo Info(m_ISA, /*ScalarRoad=*/true);
    Info.analyzeModule(M, [](Function &) { return 1u; });
    runImpl(M, Info);
  } else {
    runImpl(M, MAM.getResult<VFAnalysis>(M));
  }
  return PreservedAnalyses::all();
}
