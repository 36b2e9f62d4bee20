//===- PipelinePassStandIns.h - Pipeline passes not built yet ---*- C++ -*-===//
//
// Stand-ins for the passes listed in PipelinePassStandIns.def. Each class is
// the pass's name with "StandIn" appended, default-constructed, and changes
// nothing; the refusing ones report the constructs they would lower, the
// declining one gives up on the loops it would vectorise.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_PIPELINEPASSSTANDINS_H
#define ZEMYX_KERNEL_TRANSFORMS_PIPELINEPASSSTANDINS_H

#include "StandInPassMixin.h"

#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Transforms/Scalar/LoopPassManager.h"

#include <functional>

namespace llvm {

#define MODULE_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                          \
  class CLASS##StandIn : public StandInPassMixin<CLASS##StandIn> {             \
  public:                                                                      \
    PreservedAnalyses run(Module &, ModuleAnalysisManager &) {                 \
      return PreservedAnalyses::all();                                         \
    }                                                                          \
  };
#define FUNCTION_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                        \
  class CLASS##StandIn : public StandInPassMixin<CLASS##StandIn> {             \
  public:                                                                      \
    PreservedAnalyses run(Function &, FunctionAnalysisManager &) {             \
      return PreservedAnalyses::all();                                         \
    }                                                                          \
  };
#define FUNCTION_PIPELINE_REFUSING_STAND_IN(CLASS, NAME, FAMILY)               \
  class CLASS##StandIn : public StandInPassMixin<CLASS##StandIn> {             \
  public:                                                                      \
    PreservedAnalyses run(Function &F, FunctionAnalysisManager &);             \
  };
#define FUNCTION_PIPELINE_DECLINING_STAND_IN(CLASS, NAME, FAMILY)              \
  class CLASS##StandIn : public StandInPassMixin<CLASS##StandIn> {             \
  public:                                                                      \
    CLASS##StandIn() = default;                                                \
    /** `Declined` hears of every SIMD loop, with the bail-out kind 0. */      \
    explicit CLASS##StandIn(std::function<void(Function &, unsigned)> Declined) \
        : Declined(std::move(Declined)) {}                                     \
    PreservedAnalyses run(Function &F, FunctionAnalysisManager &);             \
                                                                               \
  private:                                                                     \
    std::function<void(Function &, unsigned)> Declined;                        \
  };
#define LOOP_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                            \
  class CLASS##StandIn : public StandInPassMixin<CLASS##StandIn> {             \
  public:                                                                      \
    PreservedAnalyses run(Loop &, LoopAnalysisManager &,                       \
                          LoopStandardAnalysisResults &, LPMUpdater &) {       \
      return PreservedAnalyses::all();                                         \
    }                                                                          \
  };
#define MODULE_ANALYSIS_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                 \
  class CLASS##StandIn : public AnalysisInfoMixin<CLASS##StandIn> {            \
  public:                                                                      \
    struct Result {                                                            \
      bool invalidate(Module &, const PreservedAnalyses &,                     \
                      ModuleAnalysisManager::Invalidator &) {                  \
        return false;                                                          \
      }                                                                        \
    };                                                                         \
    Result run(Module &, ModuleAnalysisManager &) { return {}; }               \
                                                                               \
  private:                                                                     \
    friend AnalysisInfoMixin<CLASS##StandIn>;                                  \
    static AnalysisKey Key;                                                    \
  };
#include "PipelinePassStandIns.def"

/// Stands in for the directive-region passes (directive model, vectoriser,
/// parallel regions), which are not built: reports a function that holds a
/// directive region as an optimisation error. The pipelines run it beside
/// the real subscript lowering, where the refusing stand-ins used to
/// refuse both constructs.
class DirectiveRegionLoweringStandIn : public PassInfoMixin<DirectiveRegionLoweringStandIn> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &);
};

/// A row of the stand-in table.
struct PipelineStandInRow {
  const char *ClassName; ///< the real pass's class
  const char *PassName;  ///< its registered name
  const char *Family;    ///< the family of passes it belongs to
  enum Kind { ModulePass, FunctionPass, LoopPass, ModuleAnalysis } IRKind;
};

/// Every row of PipelinePassStandIns.def, in its order.
ArrayRef<PipelineStandInRow> getPipelineStandInRows();

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_PIPELINEPASSSTANDINS_H
