//===- LoopOptLimiter.cpp - Passes limited by the loop-optimiser pipeline -===//

#include "LoopOptLimiter.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/BasicBlock.h"

using namespace llvm;

raw_ostream &llvm::operator<<(raw_ostream &OS, LoopOptLimiter Limiter) {
  switch (Limiter) {
  case LoopOptLimiter::NoLoopOpt:
    return OS << "No LoopOpt";
  case LoopOptLimiter::FullLoopOpt:
    return OS << "Full LoopOpt";
  case LoopOptLimiter::LightLoopOpt:
    return OS << "Light LoopOpt";
  case LoopOptLimiter::LoopOpt:
    return OS << "LoopOpt";
  case LoopOptLimiter::None:
    break;
  }
  return OS << "None";
}

bool LimitingInstrumentation::shouldRun(LoopOptLimiter Limiter,
                                        const Function &F) {
  Attribute Pipeline = F.getFnAttribute("loopopt-pipeline");
  const bool Present = Pipeline.isStringAttribute();
  const StringRef Value = Present ? Pipeline.getValueAsString() : StringRef();
  switch (Limiter) {
  case LoopOptLimiter::FullLoopOpt:
    return Present && Value == "full";
  case LoopOptLimiter::LightLoopOpt:
    return Present && Value == "light";
  case LoopOptLimiter::LoopOpt:
    return Present && Value != "none";
  case LoopOptLimiter::None:
  case LoopOptLimiter::NoLoopOpt:
    break;
  }
  return true;
}

bool LimitingInstrumentation::shouldRun(LoopOptLimiter Limiter, Any IR) {
  if (const auto *F = llvm::any_cast<const Function *>(&IR))
    return shouldRun(Limiter, **F);
  if (const auto *L = llvm::any_cast<const Loop *>(&IR))
    if (const Function *F = (*L)->getHeader()->getParent())
      return shouldRun(Limiter, *F);
  return true;
}
