#pragma once

// LLVM's standard per-module and O0 pipelines with the compiler's own
// extensions: the loop optimiser, the explicit vectoriser with vector-function
// cloning, parallel-region lowering and the report emitters. LLVM's builders
// cannot be patched, so this builder assembles the pipelines itself: LLVM's
// preparatory passes and callbacks, LLVM's module simplification pipeline
// (the extensions join it at its early-simplification extension point),
// then its own copy of LLVM 22's module optimisation stage and O0 pipeline
// with the extensions in place. With the extensions off it builds exactly
// what LLVM's builders build.

#include "compiler/PipelineOptions.h"
#include "compiler/PipelinePassRegistry.h"

#include <llvm/IR/PassManager.h>
#include <llvm/Passes/OptimizationLevel.h>
#include <llvm/Passes/PassBuilder.h>

#include <optional>
#include <string>
#include <vector>

namespace llvm {

class TargetMachine;

/// Pass-builder flags the extensions read; the kernel pipelines leave them
/// clear.
struct PassBuilderExtensionState {
  /// No loop optimiser; the vectoriser block shrinks to directive clean-up.
  bool DisableLoopOptAndVPO = false;
  /// The O0 pipeline gets the framework's inliner.
  bool OptimizeSYCLFramework = false;
  /// The optimisation function pipeline gets no vectoriser block.
  bool SkipLoopOptAndVPOBlock = false;
  /// Data-layout transforms run: the builder takes it from
  /// "enable-npm-dtrans" when it is constructed.
  bool DTransEnabled = false;
  /// With DTransEnabled, module simplification marks the data-layout
  /// class shapes' methods for the inliner ("dtrans-force-inline-op").
  bool DTransForceInline = false;
  /// A link-time build follows: module optimisation declares the C math
  /// functions of the math intrinsics where it would run the loop optimiser
  /// and the vectoriser block.
  bool PrepareForLTO = false;
};

class ExtendedPassBuilder {
public:
  /// `PB` must have been made with `PTO` and, when given, `TM`; it must
  /// outlive every pipeline build of this object, and this object must
  /// outlive `PB`'s own builds, whose early-simplification callbacks it
  /// registers when `EnableExtensions` is set. `SkipLog` receives the
  /// functions that limited passes skip (the verbose pass-manager log).
  ExtendedPassBuilder(PassBuilder &PB, const PipelineTuningOptions &PTO, TargetMachine *TM,
                      const PipelineOptions &Options, const PipelinePassRegistry &Registry,
                      PassBuilderExtensionState State = {}, bool EnableExtensions = true,
                      raw_ostream *SkipLog = nullptr);
  ExtendedPassBuilder(const ExtendedPassBuilder &) = delete;
  ExtendedPassBuilder &operator=(const ExtendedPassBuilder &) = delete;

  ModulePassManager buildPerModuleDefaultPipeline(OptimizationLevel Level,
                                                  ThinOrFullLTOPhase Phase);
  ModulePassManager buildModuleOptimizationPipeline(OptimizationLevel Level,
                                                    ThinOrFullLTOPhase Phase);
  ModulePassManager buildO0DefaultPipeline(OptimizationLevel Level, ThinOrFullLTOPhase Phase);

  /// LLVM's default alias pipeline (the target's early results; basic,
  /// scoped no-alias and type-based; globals when global analyses are on;
  /// the target's), with the points-to result behind type-based when
  /// `Options.EnableAndersen` is set.
  static AAManager buildDefaultAAPipeline(TargetMachine *TM, const PipelineOptions &Options);

  void addLoopOptAndAssociatedVPOPasses(ModulePassManager &MPM, FunctionPassManager &FPM,
                                        OptimizationLevel Level, bool ExtendedMode);
  void addLoopOptPasses(ModulePassManager &MPM, FunctionPassManager &FPM,
                        OptimizationLevel Level, bool ExtendedMode);
  void addLoopOptCleanupPasses(FunctionPassManager &FPM, OptimizationLevel Level);
  void addVPlanVectorizer(ModulePassManager &MPM, FunctionPassManager &FPM,
                          OptimizationLevel Level);
  bool addVectozerAtO0(ModulePassManager &MPM, FunctionPassManager &FPM,
                       OptimizationLevel Level);
  void addVPOPreparePasses(FunctionPassManager &FPM);
  void addVPOPasses(ModulePassManager &MPM, FunctionPassManager &FPM, OptimizationLevel Level,
                    bool IsO0, bool CleanupFirst);
  void addOptReportEmitterPasses(ModulePassManager &MPM, OptimizationLevel Level,
                                 bool IsThinPreLink);
  void addDefaultSYCLFrameworkOptimizationPipeline(ModulePassManager &MPM);

  /// The O0 pipeline's value for the vectoriser's "run at O0" setting, when
  /// the build set one.
  std::optional<bool> getRunForO0() const { return RunForO0; }

  /// What the build hands the vectoriser ("vplan-vec"): the module kind,
  /// vectorisation at O0 and the error hook. Set before the pipeline is
  /// built; the O0 pipeline's own "run at O0" value, when it has one, is
  /// added to the second flag.
  void setVectorizerArgs(const PipelinePassArgs &Args) { VectorizerArgs = Args; }

  /// One text per option whose passes, in the pipelines built so far, are
  /// all stand-ins: "-paropt has no effect yet: parallel-region lowering is
  /// not built".
  std::vector<std::string> getInertOptionWarnings() const;

private:
  /// The passes an option brings in, for the inert-option warnings.
  enum class Road { None, LoopOpt, ParOpt, VecOpt };

  void addModule(ModulePassManager &MPM, PipelineInsertionPoint Point, StringRef Name,
                 const PipelinePassArgs &Args = {});
  void addFunction(FunctionPassManager &FPM, PipelineInsertionPoint Point, StringRef Name,
                   const PipelinePassArgs &Args = {});
  void noteRoad(PipelineInsertionPoint Point, StringRef Name);
  /// "tbaa-prop", or with "enable-tbaa-prop" off "cleanup-fakeloads".
  void addTbaaPropagation(FunctionPassManager &FPM, PipelineInsertionPoint Point,
                          OptimizationLevel Level);
  /// `Name` at `Point` with limiter `Limiter` and the verify flag's value
  /// in the arguments: a loop-optimiser pass.
  void addHIR(FunctionPassManager &FPM, StringRef Name, LoopOptLimiter Limiter,
              PipelinePassArgs Args = {});
  /// The early-simplification additions (parallel-region set-up, the
  /// loop-optimiser marker, lowering before and after the early inliner).
  void addModuleSimplificationExtensions(ModulePassManager &MPM, OptimizationLevel Level,
                                         ThinOrFullLTOPhase Phase);
  void addVectorPasses(OptimizationLevel Level, FunctionPassManager &FPM,
                       ThinOrFullLTOPhase Phase);
  void addInstCombinePass(FunctionPassManager &FPM, bool EnableUpCasting,
                          bool EnableCanonicalizeSwap);
  bool loopOptEnabled(OptimizationLevel Level) const;

  PassBuilder &PB;
  const PipelineTuningOptions PTO;
  TargetMachine *TM;
  const PipelineOptions Options;
  const PipelinePassRegistry &Registry;
  PassBuilderExtensionState State;
  const bool EnableExtensions;
  raw_ostream *SkipLog;

  bool BuildingO0 = false;
  /// Per road: a stand-in was added, a built pass was added.
  bool RoadHasStandIn[4] = {};
  bool RoadHasPass[4] = {};
  std::optional<bool> RunForO0;
  PipelinePassArgs VectorizerArgs;
};

} // namespace llvm
