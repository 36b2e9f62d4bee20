#pragma once

// The options that steer the pipeline extensions (loop optimiser, vectoriser
// block, parallel regions), registered once when the library is loaded and
// set through the back end's LLVM option string. A build takes a snapshot
// of them when it builds its pipeline.

namespace llvm {

/// "loopopt": which loop-optimiser passes run.
enum class LoopOptMode : unsigned { None = 0, LightWeight = 1, Full = 2 };

/// "throughput-opt": how many copies of the application are assumed to run.
enum class ThroughputMode : unsigned { None = 0, SingleJob = 1, MultipleJob = 2 };

/// The option values one pipeline is built with; default-constructed, the
/// options' defaults.
struct PipelineOptions {
  LoopOptMode LoopOpt = LoopOptMode::None;
  bool LoopOptFrameworkOnly = false;
  /// 0 no vectoriser or parallel regions; 1 parallel regions before the
  /// inliner; 2 after an extra early inliner pass.
  unsigned VPOOpt = 2;
  /// Bit mask; 0 turns parallel-region lowering off.
  unsigned ParOpt = 0;
  bool VPlanDriver = true;
  bool VPlanDriverHIR = true;
  bool PreLoopOptVPOPasses = false;
  bool PostLoopOptVPOPasses = true;
  bool EnableVecClone = true;
  bool VecOpt = false;
  bool EnableO0Vectorization = false;
  bool EnableDeviceSIMD = false;
  bool ConvertToSubsBeforeLoopOpt = false;
  ThroughputMode Throughput = ThroughputMode::None;
  bool EnableVPOParoptSharedPrivatization = true;
  bool EnableVPOParoptLoopFuseCollapse = false;
  bool EnableVPOParoptTargetInline = true;
  /// "enable-npm-dtrans": the pass builder's DTransEnabled.
  bool EnableNPMDTrans = false;
  /// "enable-andersen": the points-to analysis joins the alias pipeline and
  /// is required at the start of module optimisation.
  bool EnableAndersen = true;
  /// "enable-non-lto-global-var-opt": with the points-to analysis, globals
  /// that one function alone uses become its stack slots.
  bool EnableNonLTOGlobalVarOpt = true;
  /// "enable-tbaa-prop": TBAA propagation, else only fake-load clean-up.
  bool EnableTbaaProp = true;
  /// "enable-std-container-opt": container markers become alias cliques,
  /// else they are only removed.
  bool EnableStdContainerOpt = true;
  /// "enable-ax": processor dispatch of the functions that request it, at
  /// speed level 2 and above outside the ThinLTO pre-link phase.
  bool EnableAX = false;
  /// "enable-local-data-reordering": sections named by profile heat for
  /// internal globals, before the report emitters of module optimisation.
  bool EnableLocalDataReordering = false;
  /// "enable-load-coalescing": consecutive loads merge after the SLP
  /// vectoriser.
  bool EnableLoadCoalescing = true;
  /// "enable-arg-noalias-prop": from level 2, argument promotion, scalar
  /// replacement and noalias propagation for internal functions' arguments.
  bool EnableArgNoAliasProp = true;
  /// "enable-frem-int-rem": remainders of integral values in integer
  /// arithmetic, at the peephole points.
  bool EnableFremIntRem = false;

  /// The values of the command line now.
  static PipelineOptions fromCommandLine();
};

} // namespace llvm
