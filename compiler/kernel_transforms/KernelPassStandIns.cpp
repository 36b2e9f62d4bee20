//===- KernelPassStandIns.cpp - Kernel passes not built yet ---------------===//

#include "KernelPassStandIns.h"
#include "OptimizationDiagInfo.h"
#include "Utils/BuiltinNameMatch.h"
#include "Utils/CompilationUtils.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VectorizerUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

#define MODULE_ANALYSIS_STAND_IN(CLASS, NAME) AnalysisKey CLASS##StandIn::Key;
#include "KernelPassStandIns.def"

namespace {

void reportUnsupported(const Function &F, StringRef Construct) {
  F.getContext().diagnose(OptimizationErrorDiagInfo(
      "Function \"" + F.getName() + "\": " + Construct + " is not supported yet"));
}

/// Reports once every defined function that calls a function `Matches`
/// accepts. True when one was reported.
template <class Predicate>
bool refuseCallers(Module &M, StringRef Construct, Predicate Matches) {
  bool Reported = false;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      Function *Callee = Call ? Call->getCalledFunction() : nullptr;
      if (Callee && Matches(*Callee)) {
        reportUnsupported(F, Construct);
        Reported = true;
        break;
      }
    }
  }
  return Reported;
}

/// The defined functions reachable from `Root` through direct calls, `Root`
/// included.
SmallPtrSet<Function *, 16> reachableFrom(Function *Root) {
  SmallPtrSet<Function *, 16> Reached{Root};
  SmallVector<Function *, 16> Work{Root};
  while (!Work.empty()) {
    Function *F = Work.pop_back_val();
    for (Instruction &I : instructions(*F))
      if (auto *Call = dyn_cast<CallBase>(&I))
        if (Function *Callee = Call->getCalledFunction())
          if (!Callee->isDeclaration() && Reached.insert(Callee).second)
            Work.push_back(Callee);
  }
  return Reached;
}

bool isMatrixIntrinsic(const Function &F) {
  return F.getName().starts_with("llvm.experimental.matrix.");
}

PreservedAnalyses refuseMatrixCalls(Module &M) {
  refuseCallers(M, "joint-matrix code", isMatrixIntrinsic);
  return PreservedAnalyses::all();
}

} // namespace

PreservedAnalyses ResolveMatrixFillPassStandIn::run(Module &M, ModuleAnalysisManager &) {
  return refuseMatrixCalls(M);
}

PreservedAnalyses ResolveMatrixWISlicePassStandIn::run(Module &M,
                                                       ModuleAnalysisManager &) {
  return refuseMatrixCalls(M);
}

PreservedAnalyses ResolveMatrixLayoutPassStandIn::run(Module &M, ModuleAnalysisManager &) {
  return refuseMatrixCalls(M);
}

PreservedAnalyses MatrixLoadPairCombinePassStandIn::run(Module &,
                                                        ModuleAnalysisManager &) {
  return PreservedAnalyses::all();
}

namespace {

/// Lanes of an emulated sub-group on an instruction set without a required
/// size: one vector register of 32-bit lanes.
unsigned defaultEmulationSize() {
  switch (CompilationUtils::getVectorVariantISAOverride().value_or(VFISAKind::SSE)) {
  case VFISAKind::AVX512:
    return 16;
  case VFISAKind::AVX2:
    return 8;
  default:
    return 4;
  }
}

/// The smallest vector length ("zemyx_vec_len_hint", else
/// "zemyx_reqd_sub_group_size") of the kernel and the functions it reaches;
/// 0 when none has one.
unsigned vectorLength(Function *Kernel) {
  unsigned Length = 0;
  for (Function *F : reachableFrom(Kernel)) {
    SYCLKernelMetadataAPI::KernelMetadataAPI Metadata(F);
    int L = Metadata.VecLenHint.hasValue()        ? Metadata.VecLenHint.get()
            : Metadata.ReqdSubGroupSize.hasValue() ? Metadata.ReqdSubGroupSize.get()
                                                   : 0;
    if (L > 0 && (Length == 0 || unsigned(L) < Length))
      Length = L;
  }
  return Length;
}

} // namespace

PreservedAnalyses SetVectorizationFactorPassStandIn::run(Module &M,
                                                         ModuleAnalysisManager &) {
  // Every kernel runs one work-item per lane: width 1. A kernel with
  // sub-groups has them emulated at its vector length, or at the
  // instruction set's default size.
  LLVMContext &Ctx = M.getContext();
  for (Function *Kernel : CompilationUtils::getAllKernels(M)) {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI Internal(Kernel);
    SYCLKernelMetadataAPI::KernelMetadataAPI Metadata(Kernel);
    Internal.RecommendedVL.set(1);
    auto Refuse = [&](const Twine &Tail) {
      Ctx.diagnose(OptimizationErrorDiagInfo("kernel \"" + Kernel->getName() + "\": " + Tail));
    };
    if (Metadata.VecLenHint.hasValue() && Metadata.ReqdSubGroupSize.hasValue() &&
        Metadata.VecLenHint.get() != Metadata.ReqdSubGroupSize.get())
      Refuse("Conflicting CL_CONFIG_CPU_VECTORIZER_MODE, zemyx_vec_len_hint and "
             "zemyx_reqd_sub_group_size are specified");
    bool HasSubGroups = Internal.KernelHasSubgroups.hasValue() && Internal.KernelHasSubgroups.get();
    if (!HasSubGroups)
      continue;
    if (Metadata.ReqdSubGroupSize.hasValue() && Metadata.ReqdSubGroupSize.get() == 1)
      Refuse("Required subgroup size can't be 1 for subgroup calls");
    if (!SYCLEnableSubGroupEmulation) {
      Refuse("Subgroup calls in scalar function can't be resolved");
      continue;
    }
    unsigned Length = vectorLength(Kernel);
    unsigned Size = Length >= 2 ? Length : defaultEmulationSize();
    // The sub-group built-ins have vector forms at these sizes only.
    if (!isPowerOf2_32(Size)) {
      Refuse("Vectorization width " + Twine(Size) + " is not a power of 2");
      continue;
    }
    if (Size < 4 || Size > 64) {
      Refuse("Unimplemented function(s): sub-group built-ins with vectorization width " +
             Twine(Size));
      continue;
    }
    Internal.SubgroupEmuSize.set(Size);
    Internal.NoBarrierPath.set(false);
  }
  // Only metadata changes.
  return PreservedAnalyses::all();
}

PreservedAnalyses IndirectCallLoweringStandIn::run(Module &M, ModuleAnalysisManager &) {
  refuseCallers(M, "__zemyx_indirect_call", [](const Function &F) {
    return F.getName() == "__zemyx_indirect_call";
  });
  return PreservedAnalyses::all();
}
