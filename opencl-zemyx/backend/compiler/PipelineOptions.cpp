/*
 * Registers the pipeline extension switches as LLVM command-line options and copies their values
 * into a plain PipelineOptions record. Registration happens in static constructors when the
 * library loads, parsing comes later, and fromCommandLine has to run after that to see what was
 * set. The option objects are private to this code, so other code gets the values through the
 * record. LLVM requires option names to be unique in the process, so a new name must not repeat
 * one registered elsewhere.
 */
#include "compiler/PipelineOptions.h"

#include <llvm/Support/CommandLine.h>

using namespace llvm;

namespace {

// Leaving the option out and giving it bare are different: without it the mode is None, "-loopopt"
// alone gives Full through the empty-string value, and "-loopopt=1" gives LightWeight.
// ValueOptional is what makes the bare form legal.
cl::opt<LoopOptMode> RunLoopOpts(
    "loopopt", cl::init(LoopOptMode::None), cl::Hidden, cl::ValueOptional,
    cl::desc("Runs loop optimization passes"),
    cl::values(clEnumValN(LoopOptMode::None, "0", "Disable loopopt passes"),
               clEnumValN(LoopOptMode::LightWeight, "1",
                          "Enable lightweight loopopt(minimal passes)"),
               clEnumValN(LoopOptMode::Full, "2", "Enable all loopopt passes"),
               // The bare option selects every pass.
               clEnumValN(LoopOptMode::Full, "", "")));

cl::opt<bool> RunLoopOptFrameworkOnly(
    "loopopt-framework-only", cl::init(false), cl::Hidden,
    cl::desc("Enables loopopt framework without any transformation passes"));

// A plain number without a range check here: any unsigned value parses and is passed on as given,
// so code reading it has to cope with values above 2.
cl::opt<unsigned> RunVPOOpt("vpoopt", cl::init(2), cl::Hidden, cl::desc("Runs all VPO passes"));

// LLVM's number parser accepts prefixed bases, so a mask can be written in hexadecimal:
// "-paropt=0x3" gives 3.
cl::opt<unsigned> RunVPOParopt("paropt", cl::init(0), cl::Hidden,
                               cl::desc("Run VPO Paropt Pass"));

// On by default, so giving the bare option changes nothing; turning it off takes
// "-vplan-driver=false" or "=0". The same holds for the other boolean options that start as true.
cl::opt<bool> EnableVPlanDriver("vplan-driver", cl::init(true), cl::Hidden,
                                cl::desc("Enable VPlan Driver"));

// Independent of "vplan-driver": switching one off leaves the other as it was.
cl::opt<bool> EnableVPlanDriverHIR("vplan-driver-hir", cl::init(true), cl::Hidden,
                                   cl::desc("Enable VPlan Driver"));

cl::opt<bool> RunPreLoopOptVPOPasses("pre-loopopt-vpo-passes", cl::init(false), cl::Hidden,
                                     cl::desc("Run VPO passes before loopot"));

cl::opt<bool> RunPostLoopOptVPOPasses("post-loopopt-vpo-passes", cl::init(true), cl::Hidden,
                                      cl::desc("Run VPO passes after loopot"));

cl::opt<bool> EnableVecCloneOpt("enable-vec-clone", cl::init(true), cl::Hidden,
                             cl::desc("Run Vector Function Cloning"));

// Off by default; for a boolean option the bare form "-enable-ax" is enough to turn it on.
cl::opt<bool> EnableAXOpt("enable-ax", cl::init(false), cl::Hidden,
                         cl::desc("Enable Auto CPU Dispatch"));

cl::opt<bool> EnableLocalDataReorderingOpt("enable-local-data-reordering", cl::init(false),
                                          cl::Hidden,
                                          cl::desc("Enable local data reordering pass"));

// Accepted for the command lines that give it; nothing reads it.
cl::opt<bool> EnableGlobalDataReorderingOpt("enable-global-data-reordering", cl::init(false),
                                           cl::Hidden,
                                           cl::desc("Enable global data reordering pass"));

cl::opt<bool> RunVecOpt("vecopt", cl::init(false), cl::Hidden, cl::desc("Run VPO Vecopt Pass"));

cl::opt<bool> EnableO0VectorizationOpt("enable-o0-vectorization", cl::init(false), cl::Hidden,
                                    cl::desc("Enable vectorization at O0 optimization level"));

cl::opt<bool> EnableDeviceSIMDOpt("enable-device-simd", cl::init(false), cl::Hidden,
                               cl::desc("Enable VPlan vectorzer for SIMD on device"));

cl::opt<bool> ConvertToSubsBeforeLoopOptOpt(
    "convert-to-subs-before-loopopt", cl::init(false), cl::Hidden,
    cl::desc("Enables conversion of GEPs to subscripts before loopopt"));

// Unlike "loopopt", this has no ValueOptional and no empty value, so the mode has to be spelled
// out: "-throughput-opt=2" gives MultipleJob, and the bare form is rejected.
cl::opt<ThroughputMode> ThroughputModeOpt(
    "throughput-opt", cl::init(ThroughputMode::None), cl::Hidden,
    cl::desc("Specifies if compiler should optimize for throughput performance"),
    cl::values(clEnumValN(ThroughputMode::None, "0", "No mode speficied"),
               clEnumValN(ThroughputMode::SingleJob, "1",
                          "Assume application will run a single copy"),
               clEnumValN(ThroughputMode::MultipleJob, "2",
                          "Assume application will run multiple copies")));

// The three switches that follow have separate defaults: shared privatisation and target inlining
// start on, fuse and collapse starts off. None of them changes "paropt", which starts at 0.
cl::opt<bool> EnableVPOParoptSharedPrivatizationOpt(
    "enable-vpo-paropt-shared-privatization", cl::init(true), cl::Hidden,
    cl::desc("Enable VPO Paropt Shared Privatization pass."));

cl::opt<bool> EnableVPOParoptLoopFuseCollapseOpt(
    "enable-vpo-paropt-loop-fuse-collapse", cl::init(false), cl::Hidden,
    cl::desc("Enable VPO Paropt Loop Fuse and Collapse pass."));

cl::opt<bool> EnableVPOParoptTargetInlineOpt("enable-vpo-paropt-target-inline", cl::init(true),
                                          cl::Hidden,
                                          cl::desc("Enable VPO Paropt Target Inline pass."));

cl::opt<bool> EnableAndersenOpt("enable-andersen", cl::init(true), cl::Hidden,
                                cl::desc("Enable Andersen's Alias Analysis"));

// Set independently of "enable-andersen"; no combination is checked or corrected here, so the code
// that reads the record has to decide what the pair means.
cl::opt<bool> EnableNonLTOGlobalVarOptOpt(
    "enable-non-lto-global-var-opt", cl::init(true), cl::Hidden,
    cl::desc("Enable register promotion for global vars outside of the LTO."));

cl::opt<bool> EnableNPMDTransOpt("enable-npm-dtrans", cl::init(false), cl::Hidden,
                              cl::desc("Enable DTrans optimizations"));

cl::opt<bool> EnableTbaaPropOpt("enable-tbaa-prop", cl::init(true), cl::Hidden,
                                cl::desc("Enable Tbaa Propagation"));

cl::opt<bool> EnableStdContainerOptOpt("enable-std-container-opt", cl::init(true), cl::Hidden,
                                       cl::desc("Enable std::container alias metadata"));

cl::opt<bool> EnableArgNoAliasPropOpt("enable-arg-noalias-prop", cl::init(true), cl::Hidden,
                                      cl::desc("Enable noalias propagation for function arguments."));

cl::opt<bool> EnableLoadCoalescingOpt("enable-load-coalescing", cl::init(true), cl::Hidden,
                                      cl::desc("Enable load coalescing"));

cl::opt<bool> EnableFremIntRemOpt("enable-frem-int-rem", cl::init(false), cl::Hidden,
                                  cl::desc("Compute remainders of integral floating-point "
                                           "values with integer arithmetic"));

} // namespace

// Reads each option through its conversion to the stored value. The result is an independent copy,
// so parsing more options later does not alter a record already taken. A new switch needs three
// matching edits: the option, the field and an assignment here; without the assignment the option
// still parses, but the field keeps its default.
PipelineOptions PipelineOptions::fromCommandLine() {
  PipelineOptions options;
  // The defaults are written twice, in cl::init and in the record's field initialisers, and have
  // to agree. Otherwise a default-constructed record would describe a different pipeline from an
  // empty command line.
  options.LoopOpt = RunLoopOpts;
  options.LoopOptFrameworkOnly = RunLoopOptFrameworkOnly;
  options.VPOOpt = RunVPOOpt;
  options.ParOpt = RunVPOParopt;
  options.VPlanDriver = EnableVPlanDriver;
  options.VPlanDriverHIR = EnableVPlanDriverHIR;
  options.PreLoopOptVPOPasses = RunPreLoopOptVPOPasses;
  options.PostLoopOptVPOPasses = RunPostLoopOptVPOPasses;
  options.EnableVecClone = EnableVecCloneOpt;
  options.VecOpt = RunVecOpt;
  options.EnableO0Vectorization = EnableO0VectorizationOpt;
  options.EnableDeviceSIMD = EnableDeviceSIMDOpt;
  options.ConvertToSubsBeforeLoopOpt = ConvertToSubsBeforeLoopOptOpt;
  options.Throughput = ThroughputModeOpt;
  options.EnableVPOParoptSharedPrivatization = EnableVPOParoptSharedPrivatizationOpt;
  options.EnableVPOParoptLoopFuseCollapse = EnableVPOParoptLoopFuseCollapseOpt;
  options.EnableVPOParoptTargetInline = EnableVPOParoptTargetInlineOpt;
  // The option variables mostly carry an extra "Opt" to tell them from the fields of the same
  // name; here "enable-npm-dtrans" reaches EnableNPMDTrans.
  options.EnableNPMDTrans = EnableNPMDTransOpt;
  options.EnableAndersen = EnableAndersenOpt;
  options.EnableNonLTOGlobalVarOpt = EnableNonLTOGlobalVarOptOpt;
  options.EnableTbaaProp = EnableTbaaPropOpt;
  options.EnableStdContainerOpt = EnableStdContainerOptOpt;
  options.EnableAX = EnableAXOpt;
  options.EnableLocalDataReordering = EnableLocalDataReorderingOpt;
  options.EnableLoadCoalescing = EnableLoadCoalescingOpt;
  options.EnableArgNoAliasProp = EnableArgNoAliasPropOpt;
  options.EnableFremIntRem = EnableFremIntRemOpt;
  return options;
}
