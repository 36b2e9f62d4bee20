//===- VectorKernelEliminationPass.cpp - Drop vector kernels that do not pay -===//

#include "VectorKernelEliminationPass.h"
#include "WeightedInstCountAnalysis.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <limits>

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

namespace {

// Compares a scalar kernel with its vector kernel by cost per work-item and erases the vector one
// when the saving is too small. For each listed kernel, run adds the kernel's own weight to the
// weights of the defined functions it calls, does the same for the vector kernel, and divides that
// second sum by the vector width. Both sums come from WeightedInstCountAnalysis through one
// callback. Erasing also drops the scalar kernel's links to the vector kernel and the analysis
// results cached for it.
constexpr const char *PassName = "sycl-kernel-vec-kernel-elim";
/// The vector kernel must cost less than this share of the scalar one.
constexpr float Threshold = 0.92f;
constexpr int64_t MaxCost = std::numeric_limits<int32_t>::max();

/// A cost as an int: weights of kernels in deep loops overflow it, and a
/// wrapped or undefined conversion would make the decision arbitrary.
int64_t saturatingCost(float Cost) {
  // Written as a negated less-than so that NaN, for which every comparison is false, also ends up
  // at MaxCost instead of reaching the cast.
  if (!(Cost < static_cast<float>(MaxCost)))
    return MaxCost;
  if (Cost <= static_cast<float>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int64_t>(Cost);
}

} // namespace

// Looks one call level deep: what a callee itself calls is not added. Indirect calls and callees
// without a body contribute nothing.
int64_t VectorKernelEliminationPass::getCalleeCost(Function &F, GetCountFn GetCount) {
  const InstCountResult &Caller = GetCount(F);
  int64_t Sum = 0;
  for (Instruction &I : instructions(F)) {
    auto *Call = dyn_cast<CallInst>(&I);
    Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (!Callee || Callee->isDeclaration())
      continue;
    const float Cost = GetCount(*Callee).getWeight() * Caller.getBBProb(Call->getParent());
    // The addition is done in 64 bits on two values of at most INT32_MAX, so it cannot overflow
    // before the clamp.
    Sum = std::min(Sum + saturatingCost(Cost), MaxCost);
  }
  return Sum;
}

PreservedAnalyses VectorKernelEliminationPass::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  auto GetCount = [&FAM](Function &F) -> const InstCountResult & {
    return FAM.getResult<WeightedInstCountAnalysis>(F);
  };
  bool Changed = false;
  for (Function *Kernel : KernelList(&M).getList()) {
    if (!Kernel)
      continue;
    KernelMetadataAPI Metadata(Kernel);
    KernelInternalMetadataAPI Internal(Kernel);
    if ((Internal.KernelHasSubgroups.hasValue() && Internal.KernelHasSubgroups.get()) ||
        Metadata.hasVecLength() || !Internal.VectorizedKernel.hasValue())
      continue;
    Function *Vector = Internal.VectorizedKernel.get();
    if (!Vector || Vector->isDeclaration())
      continue;
    KernelInternalMetadataAPI VectorInternal(Vector);
    const int Width = VectorInternal.VectorizedWidth.hasValue()
                          ? VectorInternal.VectorizedWidth.get()
                          : 0;
    // Without a width the costs cannot be compared per work-item.
    if (Width <= 0)
      continue;

    const int64_t ScalarCost = saturatingCost(
        static_cast<float>(getCalleeCost(*Kernel, GetCount)) + GetCount(*Kernel).getWeight());
    // Dividing the whole sum by the width gives the cost of one lane. With width 8 and a scalar
    // cost of 1000, a vector total of 7200 gives 900, below 920, and is kept; 7600 gives 950 and
    // is not.
    const int64_t VectorCost = saturatingCost(
        (static_cast<float>(getCalleeCost(*Vector, GetCount)) + GetCount(*Vector).getWeight()) /
        static_cast<float>(Width));
    OptimizationRemarkEmitter &ORE = FAM.getResult<OptimizationRemarkEmitterAnalysis>(*Kernel);
    const std::string VectorName = Vector->getName().str();
    if (static_cast<float>(VectorCost) < static_cast<float>(ScalarCost) * Threshold) {
      ORE.emit([&] {
        return OptimizationRemark(PassName, "VectorKernelElimination", Kernel)
               << "vectorized kernel " << VectorName << " is kept.";
      });
      continue;
    }
    // Something other than the kernel metadata still refers to it.
    if (!Vector->use_empty())
      continue;
    ORE.emit([&] {
      return OptimizationRemark(PassName, "VectorKernelElimination", Kernel)
             << "vectorized kernel " << VectorName
             << " is eliminated. ScalarCost: " << std::to_string(ScalarCost)
             << ", VectorCost: " << std::to_string(VectorCost);
    });
    // Metadata references do not count as uses, so the use_empty test passes while
    // "vectorized_kernel" still names the function; that link has to be removed here.
    Kernel->removeFnAttr("vector-variants");
    Kernel->setMetadata("vectorized_kernel", nullptr);
    // Cached results are keyed by the function's address, so they must go while the function still
    // exists.
    FAM.clear(*Vector, Vector->getName());
    Vector->eraseFromParent();
    Changed = true;
  }
  return Changed ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
