//===- OMPConstructsInSimd.cpp - OpenMP constructs a SIMD loop refuses ----===//

#include "planner/OMPConstructsInSimd.h"

#include "Utils/Directives.h"
#include "Utils/VPOAnalysisUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"

namespace llvm {
namespace vpo {

namespace {

/// The OpenMP run-time functions a SIMD loop may call.
constexpr StringLiteral AllowedRuntimeCalls[] = {
    "__kmpc_atomic_compare_exchange", "__kmpc_atomic_fixed4_add", "__kmpc_atomic_float8_add",
    "__kmpc_atomic_load", "__kmpc_atomic_store"};

/// Whether `Name` is one of the OpenMP run-time functions: the "__kmpc_"
/// entry points, but for the two that are not constructs.
bool isOpenMPRuntimeFunction(StringRef Name) {
  return Name.starts_with("__kmpc_") && Name != "__kmpc_end" && Name != "__kmpc_free_shared";
}

} // namespace

bool isInvalidOMPConstructInSIMD(const CallBase &Call) {
  if (const Function *Callee = Call.getCalledFunction()) {
    StringRef Name = Callee->getName();
    if (isOpenMPRuntimeFunction(Name))
      return !is_contained(AllowedRuntimeCalls, Name);
  }
  bool IsEntry = false;
  if (!VPOAnalysisUtils::isRegionDirective(&Call, &IsEntry) || !IsEntry)
    return false;
  int Id = VPOAnalysisUtils::getRegionDirectiveID(&Call);
  if (!VPOAnalysisUtils::isBeginDirective(Id) && !VPOAnalysisUtils::isStandAloneBeginDirective(Id))
    return false;
  switch (Id) {
  case DIR_OMP_ATOMIC:
  case DIR_OMP_SCAN:
  case DIR_OMP_SIMD:
    return false;
  case DIR_OMP_ORDERED:
    for (unsigned I = 0, E = Call.getNumOperandBundles(); I != E; ++I)
      if (Call.getOperandBundleAt(I).getTagName() == "QUAL.OMP.ORDERED.SIMD")
        return false;
    return true;
  default:
    return true;
  }
}

bool hasInvalidOMPConstructInSIMD(const Loop &L) {
  for (BasicBlock *BB : L.blocks())
    for (Instruction &I : *BB)
      if (auto *Call = dyn_cast<CallBase>(&I); Call && isInvalidOMPConstructInSIMD(*Call))
        return true;
  return false;
}

} // namespace vpo
} // namespace llvm
