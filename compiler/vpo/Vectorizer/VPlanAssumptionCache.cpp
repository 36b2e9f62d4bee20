//===- VPlanAssumptionCache.cpp - Assumptions about plan values -----------===//

#include "Vectorizer/VPlanAssumptionCache.h"

#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

namespace llvm {
namespace vpo {

void getOperandBundles(const VPCallInstruction &Call, SmallVectorImpl<VPOperandBundle> &Out) {
  const CallInst *CI = Call.getUnderlyingCallInst();
  if (!CI)
    return;
  ArrayRef<VPValue *> Ops = Call.operands();
  for (unsigned I = 0, E = CI->getNumOperandBundles(); I != E; ++I) {
    const CallBase::BundleOpInfo &B = CI->bundle_op_info_begin()[I];
    // A plan call keeps its LLVM call's operand order; a shorter operand
    // list (a call made without bundle operands) gives empty inputs.
    ArrayRef<VPValue *> Inputs;
    if (B.End <= Ops.size())
      Inputs = Ops.slice(B.Begin, B.End - B.Begin);
    Out.push_back({B.Tag->getKey(), Inputs});
  }
}

void VPlanAssumptionCache::insertAssume(const VPValue *V, AssumeTy Assume, unsigned Index) {
  ResultElem Elem{Assume, Index};
  if (is_contained(AssumeHandles, Elem))
    return;
  AssumeHandles.push_back(Elem);
  if (!isa<VPConstant>(V))
    AffectedValues[V].push_back(Elem);
}

void VPlanAssumptionCache::registerAssumption(const VPCallInstruction &Call) {
  SmallVector<VPOperandBundle, 2> Bundles;
  getOperandBundles(Call, Bundles);
  for (unsigned I = 0, E = Bundles.size(); I != E; ++I)
    if (!Bundles[I].Inputs.empty() && Bundles[I].Tag != "ignore")
      insertAssume(Bundles[I].Inputs.front(), &Call, I);
  insertAssume(Call.getOperand(0), &Call, ConditionIndex);
}

ArrayRef<VPlanAssumptionCache::ResultElem>
VPlanAssumptionCache::assumptionsFor(const VPValue *V) const {
  auto It = AffectedValues.find(V);
  if (It == AffectedValues.end())
    return {};
  return It->second;
}

std::unique_ptr<VPlanAssumptionCache>
VPlanAssumptionCache::clone(const VPValueMapper &Mapper) const {
  auto Copy = std::make_unique<VPlanAssumptionCache>(AC, DT);
  for (const auto &[V, Elems] : AffectedValues)
    if (VPValue *New = Mapper.lookup(V))
      for (const ResultElem &E : Elems)
        Copy->insertAssume(New, E.Assume, E.Index);
  // Handles carry over as they are, so pairs of constants stay listed.
  for (const ResultElem &E : AssumeHandles)
    if (!is_contained(Copy->AssumeHandles, E))
      Copy->AssumeHandles.push_back(E);
  return Copy;
}

SmallVector<std::pair<AssumeInst *, unsigned>, 2>
VPlanAssumptionCache::externalAssumptionsOf(const Value *IRV) const {
  SmallVector<std::pair<AssumeInst *, unsigned>, 2> Result;
  if (!AC)
    return Result;
  for (AssumptionCache::ResultElem &E : AC->assumptionsFor(IRV))
    if (auto *A = dyn_cast_or_null<AssumeInst>(E.Assume))
      Result.push_back({A, E.Index});
  return Result;
}

} // namespace vpo
} // namespace llvm
