//===- LoopOptLimiter.cpp - Passes limited by the loop-optimiser pipeline -===//

#include "LoopOptLimiter.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/BasicBlock.h"

#include <optional>

using namespace llvm;

// Decides from a function's "loopopt-pipeline" attribute whether a pass with a given limiter may
// run, and prints limiters by name. The overload for IR units finds the function behind a loop and
// forwards to the one for functions. The loop optimiser's own check forwards there too for the
// three restricting limiters and answers the rest itself. No state is kept between calls.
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

namespace {

/// The function's "loopopt-pipeline" value; nothing when it has none.
std::optional<StringRef> loopOptPipelineOf(const Function &F) {
  const Attribute Pipeline = F.getFnAttribute("loopopt-pipeline");
  if (!Pipeline.isStringAttribute())
    return std::nullopt;
  return Pipeline.getValueAsString();
}

} // namespace

bool LimitingInstrumentation::shouldRun(LoopOptLimiter Limiter,
                                        const Function &F) {
  const std::optional<StringRef> Pipeline = loopOptPipelineOf(F);
  const bool Present = Pipeline.has_value();
  const StringRef Value = Pipeline.value_or(StringRef());
  switch (Limiter) {
  case LoopOptLimiter::FullLoopOpt:
    return Present && Value == "full";
  case LoopOptLimiter::LightLoopOpt:
    return Present && Value == "light";
  case LoopOptLimiter::LoopOpt:
    // `Present` matters here: a missing attribute yields an empty value, which also differs from
    // "none" and would let the pass run.
    return Present && Value != "none";
  case LoopOptLimiter::None:
  case LoopOptLimiter::NoLoopOpt:
    break;
  }
  return true;
}

bool llvm::doesLoopOptPipelineAllowToRun(LoopOptLimiter Limiter, const Function &F) {
  switch (Limiter) {
  case LoopOptLimiter::None:
    return true;
  case LoopOptLimiter::FullLoopOpt:
  case LoopOptLimiter::LightLoopOpt:
  case LoopOptLimiter::LoopOpt:
    return LimitingInstrumentation::shouldRun(Limiter, F);
  case LoopOptLimiter::NoLoopOpt:
    break;
  }
  const std::optional<StringRef> Pipeline = loopOptPipelineOf(F);
  // Stricter than `shouldRun` for `NoLoopOpt`: on a "light" function that returns true, this
  // false.
  return !Pipeline || *Pipeline == "none";
}

bool LimitingInstrumentation::shouldRun(LoopOptLimiter Limiter, Any IR) {
  // `any_cast` on a pointer gives null when the type differs, so each cast doubles as the test for
  // the kind of IR unit.
  if (const auto *F = llvm::any_cast<const Function *>(&IR))
    return shouldRun(Limiter, **F);
  if (const auto *L = llvm::any_cast<const Loop *>(&IR))
    if (const Function *F = (*L)->getHeader()->getParent())
      return shouldRun(Limiter, *F);
  return true;
}
