//===- LoopOptLimiter.h - Passes limited by the loop-optimiser pipeline -*- C++ -*-===//
//
// A function's "loopopt-pipeline" attribute ("none", "light", "full") says
// which of the loop optimiser's passes may run on it. Every pass of a
// pipeline carries a limiter; the check below decides, per function, whether
// the pass runs. LLVM's pass managers know no limiter, so a limited pass is
// added wrapped in LoopOptLimitedPass, which answers to the wrapped pass's
// name and prints as it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_LOOPOPTLIMITER_H
#define ZEMYX_KERNEL_TRANSFORMS_LOOPOPTLIMITER_H

#include "llvm/ADT/Any.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>

namespace llvm {

/// Which functions a pass runs on, by their "loopopt-pipeline" attribute.
enum class LoopOptLimiter : uint32_t {
  None = 0,         ///< every function
  NoLoopOpt = 1,    ///< every function (this check does not restrict it)
  FullLoopOpt = 2,  ///< functions whose attribute is "full"
  LightLoopOpt = 3, ///< functions whose attribute is "light"
  LoopOpt = 4,      ///< functions with the attribute, other than "none"
};

/// Prints "None", "No LoopOpt", "Full LoopOpt", "Light LoopOpt" or "LoopOpt";
/// a value above 4 prints as "None", which is how it behaves.
raw_ostream &operator<<(raw_ostream &OS, LoopOptLimiter Limiter);

/// The before-pass check of limited passes.
class LimitingInstrumentation {
public:
  /// Whether a pass carrying `Limiter` runs on `F`.
  static bool shouldRun(LoopOptLimiter Limiter, const Function &F);
  /// Whether a pass carrying `Limiter` runs on the IR unit `IR`: a function
  /// or a loop is checked through its function; a module or a call-graph SCC
  /// always runs.
  static bool shouldRun(LoopOptLimiter Limiter, Any IR);
};

/// The loop optimiser's own check of which functions a pass of `Limiter`
/// processes: limiter 1, and any value above 4, take only functions without
/// a loop-optimiser pipeline ("loopopt-pipeline" absent or "none"); the
/// others decide as LimitingInstrumentation does.
bool doesLoopOptPipelineAllowToRun(LoopOptLimiter Limiter, const Function &F);

/// `PassT` (a function pass) run only on the functions its limiter allows.
/// Skips are reported on `SkipLog` when one is given.
template <typename PassT>
class LoopOptLimitedPass : public PassInfoMixin<LoopOptLimitedPass<PassT>> {
public:
  LoopOptLimitedPass(PassT Pass, LoopOptLimiter Limiter,
                     raw_ostream *SkipLog = nullptr)
      : Pass(std::move(Pass)), Limiter(Limiter), SkipLog(SkipLog) {}

  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM) {
    if (!LimitingInstrumentation::shouldRun(Limiter, F)) {
      if (SkipLog)
        *SkipLog << "Skipping pass " << PassT::name() << " on " << F.getName()
                 << " due to incompatible " << Limiter << " limiter on pass\n";
      return PreservedAnalyses::all();
    }
    return Pass.run(F, AM);
  }

  static StringRef name() { return PassT::name(); }
  void printPipeline(raw_ostream &OS,
                     function_ref<StringRef(StringRef)> MapClassName2PassName) {
    Pass.printPipeline(OS, MapClassName2PassName);
  }

private:
  PassT Pass;
  LoopOptLimiter Limiter;
  raw_ostream *SkipLog;
};

/// Whether a pass with `Limiter` needs the wrapper: limiters 0 and 1, and
/// those above 4, let every function through.
inline bool isRestrictingLimiter(LoopOptLimiter Limiter) {
  return Limiter == LoopOptLimiter::FullLoopOpt ||
         Limiter == LoopOptLimiter::LightLoopOpt ||
         Limiter == LoopOptLimiter::LoopOpt;
}

/// Adds `Pass` to `FPM` under `Limiter`: wrapped when the limiter restricts
/// it, as it is otherwise.
template <typename PassT>
void addLimitedPass(FunctionPassManager &FPM, PassT Pass, LoopOptLimiter Limiter,
                    raw_ostream *SkipLog = nullptr) {
  if (isRestrictingLimiter(Limiter))
    FPM.addPass(LoopOptLimitedPass<PassT>(std::move(Pass), Limiter, SkipLog));
  else
    FPM.addPass(std::move(Pass));
}

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_LOOPOPTLIMITER_H
