//===- KernelPassStandIns.h - Kernel passes not built yet -------*- C++ -*-===//
//
// Stand-ins for the pipeline passes listed in KernelPassStandIns.def. Each
// class is the pass's name with "StandIn" appended and registers under the
// pass's own pipeline name, so that pipelines and their order stay as they
// will be once the pass exists.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_KERNELPASSSTANDINS_H
#define ZEMYX_KERNEL_TRANSFORMS_KERNELPASSSTANDINS_H

#include "StandInPassMixin.h"

#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Transforms/Scalar/LoopPassManager.h"

namespace llvm {

// Turns entries of the pass list into pass classes: the macros below give one class shape per kind
// of entry, and including the list at the end expands them inside namespace llvm. The no-op shapes
// return PreservedAnalyses::all(), so running them changes nothing and cached analyses stay valid,
// while MODULE_STAND_IN leaves the body of run to a source file. The macros must be defined before
// the list is included. These expansions take NAME but do not use it.
#define MODULE_NO_OP_STAND_IN(CLASS, NAME)                                     \
  class CLASS##StandIn : public StandInPassMixin<CLASS##StandIn> {             \
  public:                                                                      \
    PreservedAnalyses run(Module &, ModuleAnalysisManager &) {                 \
      return PreservedAnalyses::all();                                         \
    }                                                                          \
  };
// The pass managers tell a pass's level from the signature of run, so a function pass needs a
// shape of its own although the body is the same.
#define FUNCTION_NO_OP_STAND_IN(CLASS, NAME)                                   \
  class CLASS##StandIn : public StandInPassMixin<CLASS##StandIn> {             \
  public:                                                                      \
    PreservedAnalyses run(Function &, FunctionAnalysisManager &) {             \
      return PreservedAnalyses::all();                                         \
    }                                                                          \
  };
// The updater is left untouched, so the loop pass manager sees neither a deleted nor an added
// loop.
#define LOOP_NO_OP_STAND_IN(CLASS, NAME)                                       \
  class CLASS##StandIn : public StandInPassMixin<CLASS##StandIn> {             \
  public:                                                                      \
    PreservedAnalyses run(Loop &, LoopAnalysisManager &,                       \
                          LoopStandardAnalysisResults &, LPMUpdater &) {       \
      return PreservedAnalyses::all();                                         \
    }                                                                          \
  };
// Run is only declared, so a class made by this macro needs exactly one definition of it in a
// source file, or its use fails at link time.
#define MODULE_STAND_IN(CLASS, NAME)                                           \
  class CLASS##StandIn : public StandInPassMixin<CLASS##StandIn> {             \
  public:                                                                      \
    PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);              \
  };
// The empty Result is enough for the analysis manager to compute and cache. The address of Key
// identifies the analysis, and KernelPassStandIns.cpp defines it by expanding the same list with
// this macro redefined.
#define MODULE_ANALYSIS_STAND_IN(CLASS, NAME)                                  \
  class CLASS##StandIn : public AnalysisInfoMixin<CLASS##StandIn> {            \
    friend AnalysisInfoMixin<CLASS##StandIn>;                                  \
    static AnalysisKey Key;                                                    \
                                                                               \
  public:                                                                      \
    struct Result {};                                                          \
    Result run(Module &, ModuleAnalysisManager &) { return {}; }               \
  };
#include "KernelPassStandIns.def"

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_KERNELPASSSTANDINS_H
