//===- DeduceMaxWGDimPass.cpp - Work-group dimensions a kernel uses -------===//

#include "DeduceMaxWGDimPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "KernelIndirectCallAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <optional>

using namespace llvm;

namespace {

/// The largest dimension the kernel's work-item ids use, -1 for none; no
/// value when the kernel must keep all three dimensions.
std::optional<int> deduce(Function *Kernel, CallGraph &CG,
                          const IndirectCallInfo &ICI) {
  static const std::string globalId = CompilationUtils::mangledGetGID();
  static const std::string localId = CompilationUtils::mangledGetLID();
  SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(Kernel);
  if (internal.KernelHasSubgroups.hasValue() && internal.KernelHasSubgroups.get())
    return std::nullopt;

  int max = -1;
  SmallVector<Function *, 8> work{Kernel};
  SmallPtrSet<Function *, 8> visited{Kernel};
  while (!work.empty()) {
    Function *F = work.pop_back_val();
    for (CallGraphNode *node : depth_first(CG[F])) {
      for (const CallGraphNode::CallRecord &record : *node) {
        CallBase *call = CompilationUtils::getCallSite(record);
        if (!call)
          continue;
        Function *callee = record.second->getFunction();
        if (!callee) {
          for (Function *target : ICI.getIndirectlyCallableFunctions())
            if (target->getFunctionType() == call->getFunctionType() &&
                visited.insert(target).second)
              work.push_back(target);
          continue;
        }
        StringRef name = callee->getName();
        if (CompilationUtils::isWorkGroupBuiltin(name))
          return std::nullopt;
        if (name != globalId && name != localId)
          continue;
        auto *dim = call->arg_size() == 1
                        ? dyn_cast<ConstantInt>(call->getArgOperand(0))
                        : nullptr;
        if (!dim)
          return std::nullopt;
        // Dimensions are unsigned; 2 already keeps all three.
        max = std::max(max, dim->getValue().uge(2) ? 2
                                                   : static_cast<int>(dim->getZExtValue()));
      }
    }
  }
  if (max >= 2)
    return std::nullopt;
  return max;
}

} // namespace

PreservedAnalyses DeduceMaxWGDimPass::run(Module &M, ModuleAnalysisManager &MAM) {
  RuntimeService &RTS = MAM.getResult<BuiltinLibInfoAnalysis>(M).getRuntimeService();
  CallGraph &CG = MAM.getResult<CallGraphAnalysis>(M);
  IndirectCallInfo &ICI = MAM.getResult<KernelIndirectCallAnalysis>(M);
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();

  LoopUtils::FuncSet excluded;
  LoopUtils::fillAtomicBuiltinUsers(M, RTS, excluded);
  LoopUtils::fillWorkItemPipeBuiltinUsers(M, excluded);
  LoopUtils::fillPrintfs(M, excluded);

  for (Function *kernel : CompilationUtils::getAllKernels(M)) {
    if (kernel->isDeclaration() || kernel->hasOptNone() ||
        excluded.contains(kernel))
      continue;
    std::optional<int> max = deduce(kernel, CG, ICI);
    if (!max)
      continue;
    int dimensions = *max + 1;
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI(kernel).MaxWGDimensions.set(
        dimensions);
    OptimizationRemarkEmitter &ORE =
        FAM.getResult<OptimizationRemarkEmitterAnalysis>(*kernel);
    ORE.emit([&] {
      return OptimizationRemark("sycl-kernel-deduce-max-dim", "MaxWGDimension",
                                kernel)
             << "max work-group dimension of kernel " << kernel->getName()
             << " is deduced to " << std::to_string(dimensions);
    });
  }
  return PreservedAnalyses::all();
}
