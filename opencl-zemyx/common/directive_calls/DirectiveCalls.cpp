//===- DirectiveCalls.cpp - Directive calls in IR -------------------------===//

#include "DirectiveCalls.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

/// The callee of a call of one of the directive functions, or null.
const Function *directiveCallee(const Instruction *I, bool *IsEntry) {
  const auto *Call = dyn_cast_or_null<CallInst>(I);
  if (!Call)
    return nullptr;
  const Function *Callee = Call->getCalledFunction();
  if (!Callee || !Callee->isIntrinsic())
    return nullptr;
  const StringRef Name = Callee->getName();
  const bool Entry = Name == directive_calls::DirectiveEntryName;
  if (!Entry && Name != directive_calls::DirectiveExitName)
    return nullptr;
  if (IsEntry)
    *IsEntry = Entry;
  return Callee;
}

} // namespace

bool directive_calls::isRegionDirective(const Instruction *I, bool *IsEntry) {
  return directiveCallee(I, IsEntry) != nullptr;
}

StringRef directive_calls::getRegionDirectiveString(const Instruction *I, bool *IsEntry) {
  if (!directiveCallee(I, IsEntry))
    return StringRef();
  const auto *Call = cast<CallInst>(I);
  if (Call->getNumOperandBundles() == 0)
    return StringRef();
  return Call->getOperandBundleAt(0).getTagName();
}

bool directive_calls::isBeginDirectiveOfRegionsNeedingOutlining(StringRef DirString) {
  static constexpr StringLiteral Outlined[] = {
      "DIR.OMP.PARALLEL",        "DIR.OMP.PARALLEL.LOOP", "DIR.OMP.PARALLEL.SECTIONS",
      "DIR.OMP.PARALLEL.WORKSHARE", "DIR.OMP.DISTRIBUTE.PARLOOP", "DIR.OMP.TARGET",
      "DIR.OMP.TASK",            "DIR.OMP.TASKLOOP",      "DIR.OMP.TEAMS"};
  return is_contained(Outlined, DirString);
}

bool directive_calls::seenOnJumpToEndIfClause(Value *V) {
  auto *AI = dyn_cast_or_null<AllocaInst>(V);
  if (!AI || !AI->getAllocatedType()->isIntegerTy(1))
    return false;
  for (User *U : AI->users()) {
    auto *I = dyn_cast<Instruction>(U);
    if (!I)
      return false;
    if (isa<LoadInst>(I) || isa<CastInst>(I))
      continue;
    auto *Call = dyn_cast<CallInst>(I);
    if (!Call)
      return false;
    if (!isRegionDirective(Call) || Call->getNumOperandBundles() == 0)
      continue;
    for (unsigned B = 0, E = Call->getNumOperandBundles(); B != E; ++B) {
      OperandBundleUse Bundle = Call->getOperandBundleAt(B);
      if (Bundle.getTagName() == "QUAL.OMP.JUMP.TO.END.IF" && !Bundle.Inputs.empty() &&
          Bundle.Inputs[0] == AI)
        return true;
    }
    return false;
  }
  return false;
}

bool directive_calls::mayHaveOpenmpDirective(const Function &F) {
  const Attribute A = F.getFnAttribute(MayHaveOpenmpDirectiveAttr);
  return A.isStringAttribute() && A.getValueAsString() == "true";
}
