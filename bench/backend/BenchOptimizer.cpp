// The kernel pipeline against LLVM's own O2: twenty OpenCL C kernels of a
// few hundred lines (barriers, math, integer and branchy code), compiled by
// the front end once; each run optimises a fresh copy of one kernel's module
// with the default pipeline, with the hand-assembled one (pass-manager type
// 1), each also with -cl-opt-disable, and with plain default<O2>. Goals over
// the set: either pipeline within 3x plain O2, -cl-opt-disable no slower
// than plain O2. No built-in library is imported
// (calls stay declarations), so the figures leave import and inlining of
// built-ins out. The pipeline extensions (vectoriser block, report passes)
// are measured on the same O2 builds with them on and off, both with the
// back end's tuning options (LLVM's own vectorisers off): goal, at most 10%
// more. Code generation of each kernel after O2 runs with the machine
// registered as the JIT registers it (our IR passes in LLVM's X86 pipeline)
// and as a machine nobody registered: goal, our passes at most 5% more.
// LLVM options for a run come from ZEMYX_BENCH_LLVM_OPTIONS (the
// optimisation report: once with "-zemyx-opt-report=high", once without).
// With ZEMYX_BENCH_DUMP_IR=<directory> each optimising row also writes the
// module its first run made to <directory>/<set>_<road>_<kernel>.ll (the
// set "corpus" or "milestone", the road by its number), so that the final IR of two builds of the compiler can be diffed
// (scripts/compare-final-ir.sh). With "-time-passes" the process prints
// the passes' times summed over all its runs when it exits. BM_MilestonePipeline/<kernel>/<on> runs
// the default pipeline over the milestone kernels (bench/support/
// MilestoneKernels.h) with the vectoriser off (0) and on (1).
// The option-gated scalar passes, BM_GatedScalarPasses/<kernel>/<setting>:
// on the default pipeline, setting 0 has every gate off (global promotion
// too); 1 opens "enable-npm-dtrans"; 2 opens "enable-non-lto-global-var-opt"
// (global promotion, with the points-to analysis on); 3 is "loopopt" with
// the streaming-store buffering as its stand-in, 4 the same with the pass,
// 5 with the pass and the run-time streaming routine allowed. The function
// recogniser and the loop attributes run only before a link-time
// optimisation, which the back end's own builds never are: 6 and 7 are the
// O2 build with the extensions as a pre-link build, without and with
// "enable-npm-dtrans". Goal: 1 and 2 at most 3% over 0, 4 and 5 over 3, 7
// over 6.
// The points-to analysis is measured on the default pipeline with
// "enable-andersen" on (its default) and off: goal, at most 5% more per
// kernel.
// The scalar passes of the default road are measured against their
// stand-ins (BM_*StandInScalarPasses): the default and type-1 pipelines at
// most 2% slower with them; with "unprofitable-aggressive-speculation"
// (BM_DefaultUnprofitableSpeculation, every two-way branch a candidate) at
// most 10%.
// The loop optimiser's clean-up passes (loop-carried CSE) are measured on
// the default pipeline with "loopopt" set (BM_LoopOptCleanupPasses) against
// the same road with their stand-ins (BM_LoopOptStandInCleanupPasses): goal,
// at most 5% of the optimiser's time per kernel. The two passes alone on a
// generated block of chained additions and subtractions of loads (an
// unrolled kernel), BM_CleanupPassesOnChain/10000 and /20000: goal, twice
// the block at most 2.5x the time.
// The report passes (tree set-up, IR emitter, tight-loop emitter) against
// pipelines without them (BM_*StandInReportPasses): with the report off, at
// most 1% slower. With ZEMYX_BENCH_LLVM_OPTIONS="-zemyx-opt-report=high
// -zemyx-opt-report-meta-tree", the set-up pass alone on each front-end
// module (BM_ReportSetup) is at most 3% of BM_DefaultPipeline, and on a
// generated function of n blocks (BM_ReportSetupLongFunction/<n>/<cached>)
// doubling n at most doubles its time, plus 20%.
// The loop optimiser's framework without transforms on the corpus, which has
// no loops of its own (BM_LoopOptFrameworkOnly against BM_DefaultPipeline):
// at most 10% over it.
// The vectoriser ("vplan-vec") against its stand-in on the vectoriser's road
// (BM_TypeOneVectorRoadStandInVectorizer against BM_TypeOneVectorRoad), and
// the vectoriser, the math-library replacement and the tier cloning
// together against their stand-ins on the default pipeline
// (BM_DefaultStandInKernelPasses against BM_DefaultPipeline). The vector
// road's own passes (clones, variants, rebinding, masks) with the
// vectoriser's stand-in, which gives every lane loop up as the vectoriser
// gives up one it cannot take, against the closed road, on both pipelines
// (BM_VectorRoadPlumbing): goal, at most 1.25x.

#include "LongFunction.h"
#include "MilestoneKernels.h"
#include "OptReportOptions.h"
#include "OptReportSetupPass.h"
#include "PipelineCorpusModules.h"

#include "IPORegistry.h"
#include "ZemyxCodeGenExtension.h"
#include "codegen/ZemyxCodeGenOptions.h"
#include "compiler/ExtendedPassBuilder.h"
#include "compiler/OptimizerLTO.h"
#include "compiler/OptimizerOCL.h"
#include "compiler/PipelineOptions.h"
#include "compiler/PipelinePassRegistry.h"
#include "Zemyx_AddSubReassociate.h"
#include "Zemyx_LoopCarriedCSE.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/PassTimingInfo.h>
#include <llvm/MC/MCContext.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/Timer.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

using Corpus = BenchSupport::PipelineCorpusModules;

/// The corpus, once the options of ZEMYX_BENCH_LLVM_OPTIONS are set.
Corpus& TheCorpus() {
  static Corpus& corpus = []() -> Corpus& {
    const char* argv[] = {"backend_bench"};
    const bool parsed = llvm::cl::ParseCommandLineOptions(1, argv, "", &llvm::errs(), nullptr,
                                                          "ZEMYX_BENCH_LLVM_OPTIONS");
    Corpus& modules = Corpus::get();
    if (!parsed)
      modules.error = "bad ZEMYX_BENCH_LLVM_OPTIONS";
    // "-time-passes" sums every run's passes; nothing prints the timers of
    // a process that never shuts LLVM down.
    if (llvm::TimePassesIsEnabled)
      std::atexit([] { llvm::TimerGroup::printAll(llvm::errs()); });
    return modules;
  }();
  return corpus;
}

enum class Road {
  Default,
  DefaultWithoutAndersen,
  /// The default pipeline with the vectoriser off (transpose size 1).
  DefaultVectorizerOff,
  OptDisable,
  TypeOne,
  TypeOneOptDisable,
  PlainO2,
  ExtendedO2,
  ExtendedO2Off,
  DefaultStandInScalarPasses,
  TypeOneStandInScalarPasses,
  DefaultUnprofitableSpeculation,
  /// The hand-assembled pipeline with the vectoriser's road open (mode
  /// auto): kernels cloned into lane loops, which the vectoriser widens.
  TypeOneVectorRoad,
  TypeOneVectorRoadStandInVectorizer,
  DefaultStandInKernelPasses,
  LoopOptCleanupPasses,
  LoopOptStandInCleanupPasses,
  DefaultStandInReportPasses,
  TypeOneStandInReportPasses,
  GatesOff,
  GateNPMDTrans,
  GateGlobalVarOpt,
  GateLoopOptStandInStreamingStores,
  GateLoopOptStreamingStores,
  GateLoopOptStreamingStoresAllowed,
  PreLinkO2,
  PreLinkO2NPMDTrans,
  /// The default pipeline with "loopopt-framework-only": region
  /// identification, SSA deconstruction, the framework and its code
  /// generator's clean-up of unchanged regions.
  LoopOptFrameworkOnly,
  // The roads below come last, so that the numbers of the final IR dumps of
  // the roads above stay those of earlier builds.
  /// The hand-assembled pipeline with the vectoriser's road closed
  /// (transpose size 1).
  TypeOneVectorRoadClosed,
  /// The default pipeline with the vectoriser's road open and the
  /// vectoriser's stand-in, which declines every lane loop: the clones,
  /// variants, rebinding and masks alone.
  DefaultVectorRoadStandInVectorizer,
  /// The same with nothing in the vectoriser's place: the clones stay lane
  /// loops and are kept (a road no build takes, and whose kernels with
  /// barriers would be wrong; for comparison only).
  DefaultVectorRoadLaneLoopsLeft,
  TypeOneVectorRoadLaneLoopsLeft
};

bool isGateRoad(Road road) {
  return road == Road::GatesOff || road == Road::GateNPMDTrans ||
         road == Road::GateGlobalVarOpt || road == Road::GateLoopOptStandInStreamingStores ||
         road == Road::GateLoopOptStreamingStores ||
         road == Road::GateLoopOptStreamingStoresAllowed || road == Road::PreLinkO2 ||
         road == Road::PreLinkO2NPMDTrans;
}

bool isLoopOptGateRoad(Road road) {
  return road == Road::GateLoopOptStandInStreamingStores ||
         road == Road::GateLoopOptStreamingStores ||
         road == Road::GateLoopOptStreamingStoresAllowed;
}

/// The default registry with the streaming-store buffering as its stand-in.
const llvm::PipelinePassRegistry& StreamingStoreStandIn() {
  static const llvm::PipelinePassRegistry registry =
      llvm::PipelinePassRegistry::withStandInsFor({"unaligned-nontemporal"});
  return registry;
}

/// The default registry with the loop optimiser's clean-up passes as
/// stand-ins.
const llvm::PipelinePassRegistry& CleanupStandIns() {
  static const llvm::PipelinePassRegistry registry =
      llvm::PipelinePassRegistry::withStandInsFor({"loop-carried-cse", "addsub-reassoc"});
  return registry;
}

/// The default registry with the scalar passes' stand-ins.
const llvm::PipelinePassRegistry& ScalarStandIns() {
  static const llvm::PipelinePassRegistry registry =
      llvm::PipelinePassRegistry::withStandInsFor(llvm::PipelinePassRegistry::getScalarPassNames());
  return registry;
}

/// The default registry without the report passes: the emitters' stand-ins
/// and no tree set-up.
const llvm::PipelinePassRegistry& ReportStandIns() {
  static const llvm::PipelinePassRegistry registry = [] {
    const llvm::StringRef names[] = {"zemyx-ir-optreport-emitter", "tight-loop-emitter"};
    llvm::PipelinePassRegistry standIns = llvm::PipelinePassRegistry::withStandInsFor(names);
    standIns.registerModulePass("zemyx-opt-report-setup",
                                [](llvm::ModulePassManager&, const llvm::PipelinePassArgs&) {});
    return standIns;
  }();
  return registry;
}

/// The default registry with the vectoriser's stand-in.
const llvm::PipelinePassRegistry& VectorizerStandIn() {
  static const llvm::PipelinePassRegistry registry =
      llvm::PipelinePassRegistry::withStandInsFor({"vplan-vec"});
  return registry;
}

/// The default registry with nothing in the vectoriser's place: the clones
/// stay lane loops, neither widened nor given up.
const llvm::PipelinePassRegistry& LaneLoopsLeft() {
  static const llvm::PipelinePassRegistry registry = [] {
    llvm::PipelinePassRegistry left = llvm::PipelinePassRegistry::withStandInsFor({"vplan-vec"});
    left.registerFunctionPass(
        "vplan-vec", [](llvm::FunctionPassManager&, const llvm::PipelinePassArgs&) {},
        llvm::PipelineInsertionPoint::Anywhere, /*IsStandIn=*/true);
    return left;
  }();
  return registry;
}

/// The default registry with the stand-ins of the vectoriser, the
/// math-library replacement and the tier cloning.
const llvm::PipelinePassRegistry& KernelPassStandIns() {
  static const llvm::PipelinePassRegistry registry = llvm::PipelinePassRegistry::withStandInsFor(
      {"vplan-vec", "replace-with-math-library-functions", "auto-cpu-clone"});
  return registry;
}

/// Sets a boolean option of the passes for the life of the object.
class ScopedOption {
public:
  ScopedOption(llvm::StringRef name, bool value) {
    auto it = llvm::cl::getRegisteredOptions().find(name);
    if (it == llvm::cl::getRegisteredOptions().end())
      return;
    option = static_cast<llvm::cl::opt<bool>*>(it->second);
    saved = option->getValue();
    option->setValue(value);
  }
  ~ScopedOption() {
    if (option)
      option->setValue(saved);
  }

private:
  llvm::cl::opt<bool>* option = nullptr;
  bool saved = false;
};

/// Writes `module` to ZEMYX_BENCH_DUMP_IR's directory under `name`.
void DumpFinalIR(const std::string& name, const llvm::Module& module) {
  const char* directory = std::getenv("ZEMYX_BENCH_DUMP_IR");
  if (!directory || !*directory)
    return;
  std::error_code error;
  llvm::raw_fd_ostream out(std::string(directory) + "/" + name + ".ll", error);
  if (!error)
    module.print(out, nullptr);
}

/// Optimises fresh copies of `module`, by default the corpus kernel
/// state.range(0); `corpusKernel` names the corpus kernel `module` is, for
/// the dump.
void Optimise(benchmark::State& state, Road road, const llvm::Module* module = nullptr,
              int64_t corpusKernel = -1) {
  Corpus& corpus = TheCorpus();
  if (!corpus.error.empty()) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  const llvm::Module& original = module ? *module : *corpus.modules[state.range(0)];
  // The option is read when a build makes its pipeline; restored after.
  auto* andersen = static_cast<llvm::cl::opt<bool>*>(
      llvm::cl::getRegisteredOptions()["enable-andersen"]);
  const bool andersenBefore = andersen->getValue();
  andersen->setValue(road != Road::DefaultWithoutAndersen);
  ScopedOption unprofitable("unprofitable-aggressive-speculation",
                            road == Road::DefaultUnprofitableSpeculation);
  std::optional<ScopedOption> frameworkOnly;
  if (road == Road::LoopOptFrameworkOnly)
    frameworkOnly.emplace("loopopt-framework-only", true);
  auto* loopopt = static_cast<llvm::cl::opt<llvm::LoopOptMode>*>(
      llvm::cl::getRegisteredOptions()["loopopt"]);
  const llvm::LoopOptMode loopoptBefore = loopopt->getValue();
  if (road == Road::LoopOptCleanupPasses || road == Road::LoopOptStandInCleanupPasses ||
      isLoopOptGateRoad(road))
    loopopt->setValue(llvm::LoopOptMode::Full);
  else if (isGateRoad(road))
    loopopt->setValue(llvm::LoopOptMode::None);
  // The gate roads fix every gate; the other roads keep what
  // ZEMYX_BENCH_LLVM_OPTIONS set.
  std::optional<ScopedOption> dtrans;
  std::optional<ScopedOption> globalVarOpt;
  if (isGateRoad(road)) {
    dtrans.emplace("enable-npm-dtrans", road == Road::GateNPMDTrans);
    globalVarOpt.emplace("enable-non-lto-global-var-opt", road == Road::GateGlobalVarOpt);
  }
  bool dumped = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(original);
    state.ResumeTiming();
    const bool preLink = road == Road::PreLinkO2 || road == Road::PreLinkO2NPMDTrans;
    if (road == Road::PlainO2 || road == Road::ExtendedO2 || road == Road::ExtendedO2Off ||
        preLink) {
      llvm::LoopAnalysisManager loops;
      llvm::FunctionAnalysisManager functions;
      llvm::CGSCCAnalysisManager cgscc;
      llvm::ModuleAnalysisManager modules;
      const llvm::PipelineTuningOptions tuning =
          road == Road::PlainO2 ? llvm::PipelineTuningOptions() : Optimizer::kernelTuningOptions();
      llvm::PassBuilder builder(corpus.machine.get(), tuning);
      // The analyses the extensions require.
      if (road != Road::PlainO2)
        llvm::registerIPOPasses(builder, corpus.machine.get());
      builder.registerModuleAnalyses(modules);
      builder.registerCGSCCAnalyses(cgscc);
      builder.registerFunctionAnalyses(functions);
      builder.registerLoopAnalyses(loops);
      builder.crossRegisterProxies(loops, functions, cgscc, modules);
      if (road == Road::PlainO2) {
        builder.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2).run(*copy, modules);
      } else {
        // The back end's builds clone no vector functions.
        llvm::PipelineOptions options;
        options.EnableVecClone = false;
        options.EnableNPMDTrans = road == Road::PreLinkO2NPMDTrans;
        llvm::ExtendedPassBuilder extended(builder, tuning, corpus.machine.get(), options,
                                           llvm::PipelinePassRegistry::getDefault(), {},
                                           road == Road::ExtendedO2 || preLink);
        extended.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2,
                                               preLink ? llvm::ThinOrFullLTOPhase::FullLTOPreLink
                                                       : llvm::ThinOrFullLTOPhase::None)
            .run(*copy, modules);
      }
    } else {
      llvm::SmallVector<llvm::Module*, 2> builtins;
      zemyx::OptimizerConfig config;
      config.m_TargetMachine = corpus.machine.get();
      config.m_DisableOpt = road == Road::OptDisable || road == Road::TypeOneOptDisable;
      if (road == Road::DefaultVectorizerOff)
        config.m_TransposeSize = 1;
      if (road == Road::DefaultStandInScalarPasses || road == Road::TypeOneStandInScalarPasses)
        config.m_PassRegistry = &ScalarStandIns();
      if (road == Road::LoopOptStandInCleanupPasses)
        config.m_PassRegistry = &CleanupStandIns();
      if (road == Road::DefaultStandInReportPasses || road == Road::TypeOneStandInReportPasses)
        config.m_PassRegistry = &ReportStandIns();
      if (road == Road::GateLoopOptStandInStreamingStores)
        config.m_PassRegistry = &StreamingStoreStandIn();
      if (road == Road::TypeOneVectorRoadStandInVectorizer ||
          road == Road::DefaultVectorRoadStandInVectorizer)
        config.m_PassRegistry = &VectorizerStandIn();
      if (road == Road::DefaultVectorRoadLaneLoopsLeft || road == Road::TypeOneVectorRoadLaneLoopsLeft)
        config.m_PassRegistry = &LaneLoopsLeft();
      if (road == Road::DefaultStandInKernelPasses)
        config.m_PassRegistry = &KernelPassStandIns();
      config.m_LibVHQAllowed = road == Road::GateLoopOptStreamingStoresAllowed;
      std::string log;
      llvm::raw_string_ostream stream(log);
      std::unique_ptr<Optimizer> optimizer;
      if (road == Road::TypeOneVectorRoad || road == Road::TypeOneVectorRoadStandInVectorizer ||
          road == Road::TypeOneVectorRoadClosed ||
          road == Road::TypeOneVectorRoadLaneLoopsLeft) {
        OCLPipelineSwitches switches = OCLPipelineSwitches::fromCommandLine();
        switches.TransposeSize = road == Road::TypeOneVectorRoadClosed ? 1 : -1;
        optimizer = std::make_unique<OptimizerOCL>(*copy, builtins, config, switches);
      } else if (road == Road::TypeOne || road == Road::TypeOneOptDisable ||
                 road == Road::TypeOneStandInScalarPasses ||
                 road == Road::TypeOneStandInReportPasses)
        optimizer = std::make_unique<OptimizerOCL>(*copy, builtins, config);
      else
        optimizer = std::make_unique<OptimizerLTO>(*copy, builtins, config);
      optimizer->Optimize(stream);
      if (optimizer->hasFatalError())
        state.SkipWithError(log.c_str());
    }
    state.PauseTiming();
    if (!dumped)
      DumpFinalIR(std::string(module && corpusKernel < 0 ? "milestone_" : "corpus_") +
                      std::to_string(static_cast<int>(road)) + "_" +
                      std::to_string(corpusKernel < 0 ? state.range(0) : corpusKernel),
                  *copy);
    dumped = true;
    copy.reset();
    state.ResumeTiming();
  }
  andersen->setValue(andersenBefore);
  loopopt->setValue(loopoptBefore);
}

void BM_DefaultPipeline(benchmark::State& state) { Optimise(state, Road::Default); }
void BM_DefaultPipelineWithoutAndersen(benchmark::State& state) {
  Optimise(state, Road::DefaultWithoutAndersen);
}
void BM_OptDisablePipeline(benchmark::State& state) { Optimise(state, Road::OptDisable); }
void BM_TypeOnePipeline(benchmark::State& state) { Optimise(state, Road::TypeOne); }
void BM_TypeOneOptDisablePipeline(benchmark::State& state) {
  Optimise(state, Road::TypeOneOptDisable);
}
void BM_TypeOneVectorRoad(benchmark::State& state) { Optimise(state, Road::TypeOneVectorRoad); }
void BM_PlainO2(benchmark::State& state) { Optimise(state, Road::PlainO2); }

BENCHMARK(BM_DefaultPipeline)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

/// The milestone kernels compiled in the corpus's context, once.
const std::vector<std::unique_ptr<llvm::Module>>& MilestoneModules(std::string& error) {
  static std::string firstError;
  static const std::vector<std::unique_ptr<llvm::Module>> modules = [] {
    std::vector<std::unique_ptr<llvm::Module>> made;
    Corpus& corpus = TheCorpus();
    if (!corpus.error.empty()) {
      firstError = corpus.error;
      return made;
    }
    for (const BenchSupport::MilestoneKernel& kernel : BenchSupport::kMilestoneKernels) {
      made.push_back(
          BenchSupport::FrontEndModule(kernel.source, corpus.context, *corpus.machine, firstError));
      if (!made.back()) {
        made.clear();
        break;
      }
    }
    return made;
  }();
  error = firstError;
  return modules;
}

void BM_MilestonePipeline(benchmark::State& state) {
  std::string error;
  const std::vector<std::unique_ptr<llvm::Module>>& modules = MilestoneModules(error);
  if (modules.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  Optimise(state, state.range(1) ? Road::Default : Road::DefaultVectorizerOff,
           modules[state.range(0)].get());
  state.SetLabel(BenchSupport::kMilestoneKernels[state.range(0)].name);
}
BENCHMARK(BM_MilestonePipeline)
    ->ArgsProduct({benchmark::CreateDenseRange(0, BenchSupport::kMilestoneKernelCount - 1, 1),
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultPipelineWithoutAndersen)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptDisablePipeline)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeOnePipeline)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeOneOptDisablePipeline)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeOneVectorRoad)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
void BM_TypeOneVectorRoadStandInVectorizer(benchmark::State& state) {
  Optimise(state, Road::TypeOneVectorRoadStandInVectorizer);
}
void BM_DefaultStandInKernelPasses(benchmark::State& state) {
  Optimise(state, Road::DefaultStandInKernelPasses);
}
BENCHMARK(BM_TypeOneVectorRoadStandInVectorizer)->DenseRange(0, 19)
    ->Unit(benchmark::kMillisecond);
// "BM_VectorRoadPlumbing/<road>/<kernel>": the cost of the vector road
// without the vectoriser's own, against the road closed (transpose size 1):
// open with the vectoriser's stand-in, which gives up every lane loop
// through the build's error hook as the vectoriser gives up one it cannot
// take, so that the clones go after it as declined ones do (the only
// outcome besides widening a build has); and, for comparison, open with
// nothing in the vectoriser's place, so that the clones stay lane loops and
// the choice between vector and scalar kernel keeps them (their loop counts
// half a body per lane), and every later pass works on two bodies, of which
// a lane loop holding barriers is no kernel the road can run. Roads 0
// (closed), 1 (stand-in) and 2 (lane loops left) on the default pipeline,
// 3, 4 and 5 on the hand-assembled one; the roads of a kernel one after the
// other (the first argument varies fastest), so that a busy machine weighs
// on them alike. Goal: road 1 at most 1.25x road 0 and road 4 at most 1.25x
// road 3, summed over the kernels.
void BM_VectorRoadPlumbing(benchmark::State& state) {
  static const Road roads[] = {
      Road::DefaultVectorizerOff,           Road::DefaultVectorRoadStandInVectorizer,
      Road::DefaultVectorRoadLaneLoopsLeft, Road::TypeOneVectorRoadClosed,
      Road::TypeOneVectorRoadStandInVectorizer, Road::TypeOneVectorRoadLaneLoopsLeft};
  Corpus& corpus = TheCorpus();
  if (!corpus.error.empty() || corpus.modules.size() <= static_cast<size_t>(state.range(1))) {
    state.SkipWithError(corpus.error.empty() ? "no such corpus kernel" : corpus.error.c_str());
    return;
  }
  Optimise(state, roads[state.range(0)], corpus.modules[state.range(1)].get(), state.range(1));
}
BENCHMARK(BM_VectorRoadPlumbing)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, benchmark::CreateDenseRange(0, 19, 1)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultStandInKernelPasses)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainO2)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
void BM_O2WithExtensions(benchmark::State& state) { Optimise(state, Road::ExtendedO2); }
void BM_O2WithoutExtensions(benchmark::State& state) { Optimise(state, Road::ExtendedO2Off); }
BENCHMARK(BM_O2WithExtensions)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_O2WithoutExtensions)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

/// The corpus kernel `index` after plain O2, made once.
const llvm::Module* OptimisedKernel(size_t index) {
  static std::vector<std::unique_ptr<llvm::Module>> optimised;
  Corpus& corpus = TheCorpus();
  if (optimised.empty())
    for (const std::unique_ptr<llvm::Module>& module : corpus.modules) {
      std::unique_ptr<llvm::Module> copy = llvm::CloneModule(*module);
      llvm::LoopAnalysisManager loops;
      llvm::FunctionAnalysisManager functions;
      llvm::CGSCCAnalysisManager cgscc;
      llvm::ModuleAnalysisManager modules;
      llvm::PassBuilder builder(corpus.machine.get());
      builder.registerModuleAnalyses(modules);
      builder.registerCGSCCAnalyses(cgscc);
      builder.registerFunctionAnalyses(functions);
      builder.registerLoopAnalyses(loops);
      builder.crossRegisterProxies(loops, functions, cgscc, modules);
      builder.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2).run(*copy, modules);
      optimised.push_back(std::move(copy));
    }
  return index < optimised.size() ? optimised[index].get() : nullptr;
}

/// Code generation to an object, as the JIT's compiler does it.
void GenerateCode(benchmark::State& state, bool ourPasses) {
  Corpus& corpus = TheCorpus();
  if (!corpus.error.empty()) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  llvm::installZemyxCodeGenExtension();
  const llvm::Module& original = *OptimisedKernel(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(original);
    state.ResumeTiming();
    std::optional<llvm::ZemyxCodeGenMachines::Scope> scope;
    if (ourPasses)
      scope.emplace(*corpus.machine, llvm::ZemyxCodeGenOptions::fromCommandLine());
    llvm::SmallVector<char, 0> object;
    llvm::raw_svector_ostream out(object);
    llvm::legacy::PassManager passes;
    llvm::MCContext* context = nullptr;
    if (corpus.machine->addPassesToEmitMC(passes, context, out)) {
      state.SkipWithError("no object emission");
      return;
    }
    passes.run(*copy);
    benchmark::DoNotOptimize(object.data());
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
}

// "BM_CodeGen/<kernel>/<ours>": each kernel without and with our passes in
// turn, so that a busy machine weighs on both alike.
void BM_CodeGen(benchmark::State& state) { GenerateCode(state, state.range(1) != 0); }
BENCHMARK(BM_CodeGen)->ArgsProduct({benchmark::CreateDenseRange(0, 19, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);
void BM_DefaultStandInScalarPasses(benchmark::State& state) {
  Optimise(state, Road::DefaultStandInScalarPasses);
}
void BM_TypeOneStandInScalarPasses(benchmark::State& state) {
  Optimise(state, Road::TypeOneStandInScalarPasses);
}
void BM_DefaultUnprofitableSpeculation(benchmark::State& state) {
  Optimise(state, Road::DefaultUnprofitableSpeculation);
}
BENCHMARK(BM_DefaultStandInScalarPasses)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeOneStandInScalarPasses)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultUnprofitableSpeculation)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

void BM_LoopOptCleanupPasses(benchmark::State& state) {
  Optimise(state, Road::LoopOptCleanupPasses);
}
void BM_LoopOptStandInCleanupPasses(benchmark::State& state) {
  Optimise(state, Road::LoopOptStandInCleanupPasses);
}
BENCHMARK(BM_LoopOptCleanupPasses)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
void BM_LoopOptFrameworkOnly(benchmark::State& state) {
  Optimise(state, Road::LoopOptFrameworkOnly);
}
BENCHMARK(BM_LoopOptFrameworkOnly)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

void BM_GatedScalarPasses(benchmark::State& state) {
  static constexpr Road kSettings[] = {Road::GatesOff,
                                       Road::GateNPMDTrans,
                                       Road::GateGlobalVarOpt,
                                       Road::GateLoopOptStandInStreamingStores,
                                       Road::GateLoopOptStreamingStores,
                                       Road::GateLoopOptStreamingStoresAllowed,
                                       Road::PreLinkO2,
                                       Road::PreLinkO2NPMDTrans};
  Optimise(state, kSettings[state.range(1)]);
}
// Kernel outer, setting inner: each kernel's settings run in turn, so that a
// busy machine weighs on all alike.
BENCHMARK(BM_GatedScalarPasses)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 19, 1), benchmark::CreateDenseRange(0, 7, 1)})
    ->Unit(benchmark::kMillisecond);

/// One block of `count` i64 additions and subtractions of loads, chained.
std::unique_ptr<llvm::Module> ChainModule(llvm::LLVMContext& context, int count) {
  auto module = std::make_unique<llvm::Module>("chain", context);
  llvm::IRBuilder<> builder(context);
  llvm::Type* i64 = builder.getInt64Ty();
  auto* function = llvm::Function::Create(
      llvm::FunctionType::get(i64, {builder.getPtrTy()}, false),
      llvm::GlobalValue::ExternalLinkage, "chain", *module);
  builder.SetInsertPoint(llvm::BasicBlock::Create(context, "entry", function));
  llvm::Value* sum = builder.getInt64(1);
  for (int i = 0; i < count; ++i) {
    llvm::Value* address = builder.CreateConstGEP1_64(i64, function->getArg(0), i % 64);
    llvm::Value* value = builder.CreateLoad(i64, address);
    sum = i % 3 == 0 ? builder.CreateSub(sum, value) : builder.CreateAdd(sum, value);
  }
  builder.CreateRet(sum);
  return module;
}

void BM_CleanupPassesOnChain(benchmark::State& state) {
  llvm::LLVMContext context;
  std::unique_ptr<llvm::Module> original = ChainModule(context, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(*original);
    llvm::PassBuilder builder;
    llvm::LoopAnalysisManager loops;
    llvm::FunctionAnalysisManager functions;
    llvm::CGSCCAnalysisManager cgscc;
    llvm::ModuleAnalysisManager modules;
    builder.registerModuleAnalyses(modules);
    builder.registerCGSCCAnalyses(cgscc);
    builder.registerFunctionAnalyses(functions);
    builder.registerLoopAnalyses(loops);
    builder.crossRegisterProxies(loops, functions, cgscc, modules);
    llvm::FunctionPassManager passes;
    passes.addPass(llvm::LoopCarriedCSEPass());
    passes.addPass(llvm::AddSubReassociatePass());
    state.ResumeTiming();
    passes.run(*copy->getFunction("chain"), functions);
    state.PauseTiming();
    functions.clear();
    copy.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CleanupPassesOnChain)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopOptStandInCleanupPasses)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);


void BM_DefaultStandInReportPasses(benchmark::State& state) {
  Optimise(state, Road::DefaultStandInReportPasses);
}
void BM_TypeOneStandInReportPasses(benchmark::State& state) {
  Optimise(state, Road::TypeOneStandInReportPasses);
}
BENCHMARK(BM_DefaultStandInReportPasses)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeOneStandInReportPasses)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

/// The report tree's set-up alone over fresh copies of `original`; with
/// `cachedAnalyses` the dominator trees and loops it reads are made before
/// the clock runs. With `analysesOnly` the clock runs over making them, and
/// the pass does not run.
void RunReportSetup(benchmark::State& state, const llvm::Module& original,
                    bool cachedAnalyses = false, bool analysesOnly = false) {
  if (!llvm::OptReportOptions::shouldUseMetadataTree() ||
      llvm::OptReportOptions::getVerbosity() == llvm::OptReportVerbosity::None) {
    state.SkipWithError("needs ZEMYX_BENCH_LLVM_OPTIONS=\"-zemyx-opt-report=high "
                        "-zemyx-opt-report-meta-tree\"");
    return;
  }
  struct Managers {
    llvm::LoopAnalysisManager loops;
    llvm::FunctionAnalysisManager functions;
    llvm::CGSCCAnalysisManager cgscc;
    llvm::ModuleAnalysisManager modules;
  };
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(original);
    auto managers = std::make_unique<Managers>();
    llvm::PassBuilder builder;
    builder.registerModuleAnalyses(managers->modules);
    builder.registerCGSCCAnalyses(managers->cgscc);
    builder.registerFunctionAnalyses(managers->functions);
    builder.registerLoopAnalyses(managers->loops);
    builder.crossRegisterProxies(managers->loops, managers->functions, managers->cgscc,
                                 managers->modules);
    if (analysesOnly)
      state.ResumeTiming();
    if (cachedAnalyses || analysesOnly) {
      managers->modules.getResult<llvm::FunctionAnalysisManagerModuleProxy>(*copy);
      for (llvm::Function& f : *copy)
        if (!f.isDeclaration()) {
          managers->functions.getResult<llvm::DominatorTreeAnalysis>(f);
          managers->functions.getResult<llvm::LoopAnalysis>(f);
        }
    }
    if (!analysesOnly) {
      state.ResumeTiming();
      llvm::OptReportSetupPass().run(*copy, managers->modules);
    }
    // The analyses outlive the pass in a pipeline: freeing them, and the
    // module, is not the pass's time.
    state.PauseTiming();
    managers.reset();
    copy.reset();
    state.ResumeTiming();
  }
}

void BM_ReportSetup(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  if (!corpus.error.empty()) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  RunReportSetup(state, *corpus.modules[state.range(0)]);
}
BENCHMARK(BM_ReportSetup)->DenseRange(0, 19)->Unit(benchmark::kMicrosecond);

void BM_ReportSetupLongFunction(benchmark::State& state) {
  TheCorpus();
  llvm::LLVMContext context;
  llvm::Module module("long", context);
  // Two blocks per diamond and a few for the loops: about n blocks.
  BenchSupport::BuildLongFunction(module, "long", static_cast<unsigned>(state.range(0) / 2), 100,
                                  500);
  RunReportSetup(state, module, state.range(1) == 1, state.range(1) == 2);
  state.counters["blocks"] = static_cast<double>(module.getFunction("long")->size());
}
// "BM_ReportSetupLongFunction/<n>/<cached>": 1 leaves the dominator tree
// and the loops out, which the pass shares with every other; 2 times only
// making them (the part of /0 that is LLVM's).
BENCHMARK(BM_ReportSetupLongFunction)
    ->ArgsProduct({{6250, 12500, 25000, 50000, 100000, 200000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
