//===- IntrinsicUtils.cpp - Rebuilding directive calls --------------------===//

#include "Utils/IntrinsicUtils.h"
#include "Utils/ClauseSpecifier.h"
#include "Utils/VPOAnalysisUtils.h"
#include "InlineReportHooks.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Rebuilds directive calls with a changed bundle list. The editing functions copy the bundles into
// a vector, change that copy and hand it to `rebuildCallWithBundles`, which creates the new call,
// moves everything over and erases the old one. After an edit the old pointer is dangling, so
// callers must go on with the returned call. Bundle 0 names the directive, and the clause loops
// start after it.
SmallVector<OperandBundleDef, 8> bundlesOf(const CallInst *CI) {
  SmallVector<OperandBundleDef, 8> Bundles;
  CI->getOperandBundlesAsDefs(Bundles);
  return Bundles;
}

} // namespace

StringRef IntrinsicUtils::getDirectiveString(int Id) {
  return VPOAnalysisUtils::getDirectiveString(Id);
}

StringRef IntrinsicUtils::getClauseString(int Id) { return VPOAnalysisUtils::getClauseString(Id); }

bool IntrinsicUtils::isDirective(const Instruction *I) {
  return VPOAnalysisUtils::isRegionDirective(I);
}

FunctionCallee IntrinsicUtils::getDirectiveEntryFunction(Module &M) {
  return M.getOrInsertFunction(DirectiveEntryName, Type::getTokenTy(M.getContext()));
}

FunctionCallee IntrinsicUtils::getDirectiveExitFunction(Module &M) {
  LLVMContext &C = M.getContext();
  return M.getOrInsertFunction(DirectiveExitName, Type::getVoidTy(C), Type::getTokenTy(C));
}

CallInst *IntrinsicUtils::rebuildCallWithBundles(CallInst *CI, ArrayRef<OperandBundleDef> Bundles,
                                                 bool NotifyInlineReports) {
  SmallVector<Value *, 4> Args(CI->args());
  CallInst *New = CallInst::Create(CI->getFunctionType(), CI->getCalledOperand(), Args, Bundles,
                                   "", CI->getIterator());
  // The name is taken while the old call still exists; copying it would make LLVM add a suffix to
  // keep names unique.
  New->takeName(CI);
  New->setCallingConv(CI->getCallingConv());
  New->setAttributes(CI->getAttributes());
  New->setDebugLoc(CI->getDebugLoc());
  // Fast-math flags exist only on floating-point operations, and copying them for any other call
  // would assert.
  if (isa<FPMathOperator>(CI))
    New->copyFastMathFlags(CI);
  SmallVector<std::pair<unsigned, MDNode *>, 4> Metadata;
  CI->getAllMetadataOtherThanDebugLoc(Metadata);
  for (auto [Kind, Node] : Metadata)
    New->setMetadata(Kind, Node);
  // The reports are told while both calls are still valid, before the old one is erased.
  if (NotifyInlineReports)
    InlineReportHooks::replaceCallBaseWithCallBase(CI, New);
  // For an entry call this moves the exit's token operand to the new call. Erasing a call that
  // still has uses would assert.
  CI->replaceAllUsesWith(New);
  CI->eraseFromParent();
  return New;
}

CallInst *IntrinsicUtils::removeOperandBundlesFromCall(
    CallInst *CI, function_ref<bool(const OperandBundleDef &)> Pred) {
  if (!Pred)
    return CI;
  SmallVector<OperandBundleDef, 8> Bundles = bundlesOf(CI);
  const size_t Before = Bundles.size();
  llvm::erase_if(Bundles, [&](const OperandBundleDef &B) { return Pred(B); });
  // An equal count means that nothing was dropped, so the original call stays in place.
  if (Bundles.size() == Before)
    return CI;
  return rebuildCallWithBundles(CI, Bundles, /*NotifyInlineReports=*/true);
}

CallInst *IntrinsicUtils::removePrivateClauseForValue(CallInst *CI, const Value *V) {
  return removeOperandBundlesFromCall(CI, [V](const OperandBundleDef &B) {
    // Comparing ids and not tags also catches tags with modifiers, such as
    // "QUAL.OMP.PRIVATE:TYPED". The size test guards the read of the first operand.
    return ClauseSpecifier(B.getTag()).getId() == QUAL_OMP_PRIVATE && B.input_size() > 0 &&
           *B.input_begin() == V;
  });
}

CallInst *IntrinsicUtils::replaceOperandBundlesInCall(CallInst *CI,
                                                      ArrayRef<OperandBundleDef> Bundles) {
  return rebuildCallWithBundles(CI, Bundles, /*NotifyInlineReports=*/false);
}

CallInst *IntrinsicUtils::replaceFirstBundleOperandsInDirectiveIf(
    CallInst *Dir, SmallDenseMap<Value *, Value *, 8> &Map,
    function_ref<bool(const OperandBundleDef &)> Pred) {
  // With fewer than two bundles there is no clause to edit.
  if (Map.empty() || Dir->getNumOperandBundles() < 2)
    return Dir;
  SmallVector<OperandBundleDef, 8> Bundles = bundlesOf(Dir);
  bool Changed = false;
  for (OperandBundleDef &Bundle : drop_begin(Bundles)) {
    if (!VPOAnalysisUtils::isOpenMPClause(Bundle.getTag()) || Bundle.input_size() == 0)
      continue;
    auto It = Map.find(*Bundle.input_begin());
    // `Pred` is asked only about clauses whose first operand is in the map; a null `Pred` accepts
    // them all.
    if (It == Map.end() || (Pred && !Pred(Bundle)))
      continue;
    SmallVector<Value *, 4> Inputs(Bundle.inputs());
    Inputs[0] = It->second;
    // The full tag, modifiers included, and the remaining operands are kept: with a mapped to b,
    // (a, i32 0) becomes (b, i32 0).
    Bundle = OperandBundleDef(Bundle.getTag().str(), Inputs);
    Changed = true;
  }
  // All changes are collected first, so the call is rebuilt at most once.
  return Changed ? replaceOperandBundlesInCall(Dir, Bundles) : Dir;
}

CallInst *IntrinsicUtils::createSimdDirectiveEnd(Module &M, CallInst *Begin) {
  OperandBundleDef End(VPOAnalysisUtils::getDirectiveString(DIR_OMP_END_SIMD).str(),
                       ArrayRef<Value *>());
  // Taking the begin's token as argument is what ties the two calls together: `getEndRegionDir`
  // finds the end through that use.
  return CallInst::Create(getDirectiveExitFunction(M), {Begin}, {End});
}

bool IntrinsicUtils::isValueUsedBySimdPrivateClause(const Instruction *Dir, const Value *V) {
  // Anything but a simd begin leaves here, so the cast below sees a directive call.
  if (VPOAnalysisUtils::getDirectiveID(Dir) != DIR_OMP_SIMD)
    return false;
  const auto *Call = cast<CallInst>(Dir);
  for (unsigned B = 1, E = Call->getNumOperandBundles(); B < E; ++B) {
    OperandBundleUse Bundle = Call->getOperandBundleAt(B);
    if (ClauseSpecifier(Bundle.getTagName()).getId() == QUAL_OMP_PRIVATE &&
        !Bundle.Inputs.empty() && Bundle.Inputs[0] == V)
      return true;
  }
  return false;
}
